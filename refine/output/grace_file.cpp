/*
 * Builds the text of a Grace project that plots one pattern, and writes it to an .agr file. The
 * text goes from page, fonts and colours to axes and set styles, and ends with four data sets:
 * observed, calculated, their difference drawn lower down, and the reflection positions. Counts
 * are first cut to what the shared arrays hold; intensity scale, tick spacing and decimals are
 * then worked out before any line is added. Style blocks and data blocks are tied together only by
 * the set number, so both must keep the same order. The text is complete before the file is
 * opened.
 */
#include "refine/output/grace_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/output/cif_values.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/resolution_file.h"
#include "refine/reflections/reflection_code.h"
#include "refine/base/run_clock.h"

namespace rivano {

namespace {

constexpr int Grace_Unit = 98;

// Rounds to the nearest whole number with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
// The argument must be finite and fit the result type, so the tick loops test for finite ranges
// before they call it.
long long Nint(double v) { return static_cast<long long>(v >= 0.0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5)); }

// Appends the settings of one axis; only the label and the major tick spacing differ between the
// two axes. The label is put between quotes as it stands, so it must not contain a quote itself.
// The spacing has a field of eight characters, which is why callers limit it to 99999999.
void Axis(std::vector<std::string>& o, const char* axis, const std::string& label, int major) {
  const std::string a = std::string("@    ") + axis + "  ";
  for (const std::string& s :
       {std::string("on"), std::string("type zero false"), std::string("offset 0.000000 , 0.000000"), std::string("bar on"),
        std::string("bar color 1"), std::string("bar linestyle 1"), std::string("bar linewidth 1.0"),
        "label \"" + label + "\"", std::string("label layout para"), std::string("label place auto"),
        std::string("label char size 1.0"), std::string("label font 0"), std::string("label color 1"),
        std::string("label place normal"), std::string("tick on"), fortio::Format("(A,I8)", "tick major", major),
        std::string("tick minor ticks 1"), std::string("tick default 6"), std::string("tick place rounded true"),
        std::string("tick in"), std::string("tick major size 1.000000"), std::string("tick major color 1"),
        std::string("tick major linewidth 1.0"), std::string("tick major linestyle 1"), std::string("tick major grid off"),
        std::string("tick minor color 1"), std::string("tick minor linewidth 1.0"), std::string("tick minor linestyle 1"),
        std::string("tick minor grid off"), std::string("tick minor size 0.500"), std::string("ticklabel on"),
        std::string("ticklabel format general"), std::string("ticklabel prec 5"), std::string("ticklabel formula \"\""),
        std::string("ticklabel append \"\""), std::string("ticklabel prepend \"\""), std::string("ticklabel angle 0"),
        std::string("ticklabel skip 0"), std::string("ticklabel stagger 0"), std::string("ticklabel place normal"),
        std::string("ticklabel offset auto"), std::string("ticklabel offset 0.000000 , 0.010000"),
        std::string("ticklabel start type auto"), std::string("ticklabel start 0.000000"),
        std::string("ticklabel stop type auto"), std::string("ticklabel stop 0.000000"),
        std::string("ticklabel char size 1.000000"), std::string("ticklabel font 0"), std::string("ticklabel color 1"),
        std::string("tick place both"), std::string("tick spec type none")})
    o.push_back(a + s);
}

// What differs between the four sets; the other properties are fixed in Set_Block. The sizes are
// text, so they reach the file with exactly the decimals given here.
struct Set_Style {
  int symbol;
  const char* size;
  // Used for the outline and the fill of the symbol; the joining line and the error bars have
  // their own colours.
  int colour;
  int symbol_char, line_type, line_colour, error_colour;
  const char* error_size;
  const char* comment;
  const char* legend;
};

// Appends the style of set s. The number must be the one used in the matching "@target G0.S" line,
// or the style applies to other data.
void Set_Block(std::vector<std::string>& o, int s, const Set_Style& st) {
  const std::string p = "@    s" + std::to_string(s) + " ";
  const std::string c = std::to_string(st.colour);
  for (const std::string& l :
       {std::string("hidden false"), std::string("type xy"), "symbol " + std::to_string(st.symbol),
        std::string("symbol size ") + st.size, "symbol color " + c, std::string("symbol pattern 1"), "symbol fill color " + c,
        std::string("symbol fill pattern 0"), std::string("symbol linewidth 1.0"), std::string("symbol linestyle 1"),
        "symbol char " + std::to_string(st.symbol_char), std::string("symbol char font 0"), std::string("symbol skip 0"),
        "line type " + std::to_string(st.line_type), std::string("line linestyle 1"), std::string("line linewidth 1.0"),
        "line color " + std::to_string(st.line_colour), std::string("line pattern 1"), std::string("baseline type 0"),
        std::string("baseline off"), std::string("dropline off"), std::string("fill type 0"), std::string("fill rule 0"),
        std::string("fill color 1"), std::string("fill pattern 1"), std::string("avalue off"), std::string("avalue type 2"),
        std::string("avalue char size 1.00"), std::string("avalue font 0"), std::string("avalue color 1"),
        std::string("avalue rot 0"), std::string("avalue format general"), std::string("avalue prec 3"),
        std::string("avalue prepend \"\""), std::string("avalue append \"\""), std::string("avalue offset 0.00 , 0.00"),
        std::string("errorbar on"), std::string("errorbar place both"), "errorbar color " + std::to_string(st.error_colour),
        std::string("errorbar pattern 1"), std::string("errorbar size ") + st.error_size, std::string("errorbar linewidth 1.0"),
        std::string("errorbar linestyle 1"), std::string("errorbar riser linewidth 1.0"),
        std::string("errorbar riser linestyle 1"), std::string("errorbar riser clip off"),
        std::string("errorbar riser clip length 0.10"), std::string("comment \"") + st.comment + "\"",
        std::string("legend  \"") + st.legend + "\""})
    o.push_back(p + l);
}

}  // namespace

// nref and np are the numbers of reflections and points the caller wants, and imax is the top of
// the intensity axis. imax also fixes the offset of the difference curve, the tick spacing, the
// decimals and the distance between the rows of reflection marks.
std::vector<std::string> Grace_File_Lines(int n, int nref, float imax, int np, const std::string& stamp) {
  std::vector<std::string> o;
  // A number out of range is moved to the nearest pattern instead of being refused, so 0 becomes
  // 1. This has to come first, since the lookups below use n.
  n = std::clamp(n, 1, NPATT);
  const auto& pat = pcr::Pat(n);
  const auto& inst = pcr::Inst(n);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  // The loops below index up to np, so it is cut to the rows present: 3000 points asked for with
  // 2500 rows gives 2500. Without the array, or without a column for n, it is 0 and the curves
  // have no rows.
  np = std::clamp(np, 0, pa.Y.Allocated() && n <= pa.Y.Extent(1) ? static_cast<int>(pa.Y.Extent(0)) : 0);
  nref = std::clamp(nref, 0, ra.IREFS.Allocated() && n <= ra.IREFS.Extent(1) ? static_cast<int>(ra.IREFS.Extent(0)) : 0);
  // An intensity maximum that is not a number cannot scale the graph: the curves' own
  // largest value stands for it.
  if (!std::isfinite(imax)) {
    // The search starts from 0 and skips values that are not finite, so the replacement is finite
    // and never negative.
    imax = 0.0f;
    for (int i = 1; i <= np; ++i) {
      if (std::isfinite(pa.Y(i, n))) imax = std::max(imax, pa.Y(i, n));
      if (std::isfinite(pa.YC(i, n))) imax = std::max(imax, pa.YC(i, n));
    }
    // The notice is written only if unit 7 is already open; otherwise the replacement is made
    // silently.
    if (units::Inquire_Unit(7).opened)
      units::Write_Record(7, " => Grace file: the intensity maximum of pattern " + std::to_string(n) +
                                 " is not a number; the largest intensity of its points is used");
  }
  const int uni = pat.Uni;
  const auto& ex = inst.Excluded;
  // The stated number of regions may exceed those stored or be negative; the loop takes the
  // smaller number, and none for a negative one.
  const int nex = std::min<int>(std::max(pat.Nex, 0), static_cast<int>(ex.size()));
  // Both limits belong to the region: with 10 to 20 excluded, points at exactly 10 and 20 are left
  // out as well.
  auto excluded = [&](float x) {
    for (int j = 0; j < nex; ++j)
      if (ex[static_cast<std::size_t>(j)][0] <= x && x <= ex[static_cast<std::size_t>(j)][1]) return true;
    return false;
  };
  // One difference per point, excluded ones included, so that d[i - 1] stays matched to point i in
  // the data loop.
  std::vector<float> d(static_cast<std::size_t>(np));
  float ymin = FLT_MAX;
  for (int i = 1; i <= np; ++i) {
    // The difference is lowered by a quarter of imax to keep it clear of the other curves. With
    // imax = 1000, an observed 520 and a calculated 500 give 20 - 250 = -230. An excluded point
    // counts as a difference of 0, here -250.
    const float v = (excluded(pa.TXV(i, n)) ? 0.0f : pa.Y(i, n) - pa.YC(i, n)) - 0.25f * imax;
    d[static_cast<std::size_t>(i - 1)] = v;
    // The lower edge of the graph comes from the lowered difference curve alone. Values that are
    // not finite are passed over so that they cannot spoil the minimum.
    if (std::isfinite(v)) ymin = std::min(ymin, v);
  }
  // One sixteenth of imax, the vertical distance between the mark rows of successive phases. The
  // clamp comes before the cast because converting a float beyond the range of int is undefined.
  const int t16 = static_cast<int>(std::clamp(std::trunc(imax * 0.0625f), -2.0e9f, 2.0e9f));
  const bool tof = uni == 1;
  // Decimals fall as the intensities grow, so that numbers keep fitting a field of 12 characters.
  // The limits belong to the next step: 999 gets 4 decimals, 1000 gets 3, and from a million on
  // there are none.
  const int fdig = imax < 1000.0f ? 4 : imax < 10000.0f ? 3 : imax < 100000.0f ? 2 : imax < 1000000.0f ? 1 : 0;
  // The first guess for the intensity ticks is a power of ten, 1000 for an imax of 9000; the
  // doubling loop below may enlarge it.
  long long dy = imax < 1000.0f ? 100 : imax < 10000.0f ? 1000 : imax < 100000.0f ? 10000 : imax < 1000000.0f ? 100000 : 1000000;
  // Outside time of flight this spacing is final, whatever the range.
  long long dx = 10;
  if (tof && np >= 1) {
    dx = 500;
    const double range = static_cast<double>(pa.TXV(np, n)) - pa.TXV(1, n);
    // For points from 1000 to 21000 the range is 20000: spacings of 500, 1000 and 2000 give 40, 20
    // and 10 steps, so the loop ends at 4000 with 5. The guard bounds the number of doublings.
    for (int guard = 0; guard < 62 && std::isfinite(range) && Nint(range / static_cast<double>(dx)) >= 10; ++guard) dx *= 2;
  }
  // The spacing doubles until fewer than ten steps cover the range; a range that is not a
  // finite number keeps the first spacing.
  const double yrange = static_cast<double>(imax) - (np >= 1 ? ymin : 0.0f);
  // With imax = 9000 and a lowest difference of -2250 the range is 11250. A spacing of 1000 gives
  // 11 steps and is doubled; 2000 gives 6 and is kept.
  for (int guard = 0; guard < 62 && std::isfinite(yrange) && Nint(yrange / static_cast<double>(dy)) >= 10; ++guard) dy *= 2;

  o.push_back("# Grace project file");
  o.push_back("#");
  o.push_back("@version 50110");
  for (const char* s : {"@page size 792, 612", "@page scroll 5%", "@page inout 5%", "@link page off"}) o.push_back(s);
  // A font's place in this list is its number in the file. The styles below use font 0, so
  // changing the first entry changes the text of the whole graph.
  const char* fonts[14] = {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic", "Helvetica", "Helvetica-Oblique",
                           "Helvetica-Bold", "Helvetica-BoldOblique", "Courier", "Courier-Oblique", "Courier-Bold",
                           "Courier-BoldOblique", "Symbol", "ZapfDingbats"};
  for (int f = 0; f < 14; ++f)
    o.push_back("@map font " + std::to_string(f) + " to \"" + fonts[f] + "\", \"" + fonts[f] + "\"");
  // The place in the table is the colour number used by the set styles: 1 is black for the
  // observed points, 2 red for the calculated curve, 4 blue for the difference and 15 green4 for
  // the reflection marks. Reordering the table recolours the graph.
  const struct {
    int r, g, b;
    const char* name;
  } colours[16] = {{255, 255, 255, "white"}, {0, 0, 0, "black"},       {255, 0, 0, "red"},       {0, 255, 0, "green"},
                   {0, 0, 255, "blue"},      {255, 255, 0, "yellow"},  {188, 143, 143, "brown"}, {220, 220, 220, "grey"},
                   {148, 0, 211, "violet"},  {0, 255, 255, "cyan"},    {255, 0, 255, "magenta"}, {255, 165, 0, "orange"},
                   {114, 33, 188, "indigo"}, {103, 7, 72, "maroon"},   {64, 224, 208, "turquoise"}, {0, 139, 0, "green4"}};
  for (int c = 0; c < 16; ++c)
    o.push_back("@map color " + std::to_string(c) + " to (" + std::to_string(colours[c].r) + ", " + std::to_string(colours[c].g) +
                ", " + std::to_string(colours[c].b) + "), \"" + colours[c].name + "\"");
  for (const char* s : {"@reference date 0", "@date wrap off", "@date wrap year 1950", "@default linewidth 1.0",
                        "@default linestyle 1", "@default color 1", "@default pattern 1", "@default font 0",
                        "@default char size 1.00", "@default symbol size 1.00", "@default sformat \"%.8g\"",
                        "@background color 0", "@page background fill on", "@timestamp off", "@timestamp 0.03, 0.03",
                        "@timestamp color 1", "@timestamp rot 0", "@timestamp font 0", "@timestamp char size 1.0"})
    o.push_back(s);
  // The stamp is stored in the project but not shown on the page, because "@timestamp off" stands
  // above.
  o.push_back("@timestamp def  \"" + ftext::Trimmed(stamp) + "\" ");
  for (int r = 0; r <= 4; ++r) {
    const std::string rr = "@r" + std::to_string(r);
    for (const std::string& s : {rr + " off", "@link r" + std::to_string(r) + " to g0", rr + " type above", rr + " linestyle 1",
                                 rr + " linewidth 1.0", rr + " color 1", rr + " line 0, 0, 0, 0"})
      o.push_back(s);
  }
  for (const char* s : {"@g0 on", "@g0 hidden false", "@g0 type XY", "@g0 stacked false", "@g0 bar hgap 0.000000",
                        "@g0 fixedpoint off", "@g0 fixedpoint type 0", "@g0 fixedpoint xy 0.000000, 0.000000",
                        "@g0 fixedpoint format general general", "@g0 fixedpoint prec 6, 6", "@with g0"})
    o.push_back(s);
  // The horizontal window runs from the first to the last point, so it relies on positions in
  // rising order. These two points count even when they lie in an excluded region.
  o.push_back(fortio::Format("(A,F14.5)", "@    world xmin ", np >= 1 ? pa.TXV(1, n) : 0.0f));
  o.push_back(fortio::Format("(A,F14.5)", "@    world xmax ", np >= 1 ? pa.TXV(np, n) : 0.0f));
  o.push_back(fortio::Format("(A,F14.2)", "@    world ymin ", ymin));
  // The window ends exactly at imax, so parts of the curves above the value passed in fall outside
  // the graph.
  o.push_back(fortio::Format("(A,F14.2)", "@    world ymax ", imax));
  for (const char* s : {"@    stack world 0, 0, 0, 0", "@    znorm 1", "@    view xmin 0.1500", "@    view xmax 1.1500",
                        "@    view ymin 0.1500", "@    view ymax 0.8500"})
    o.push_back(s);
  std::string title = ftext::Trimmed(pcr::H().Title);
  // The keyword is removed only at the very start of the title: "COMM Sample A" leaves " Sample
  // A", while a title with COMM further on is unchanged.
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  o.push_back("@    title \" " + title + " \" ");
  for (const char* s : {"@    title font 0", "@    title size 1.50000", "@    title color 1", "@    subtitle \"\"",
                        "@    subtitle font 0", "@    subtitle size 1.00", "@    subtitle color 1", "@    xaxes scale Normal",
                        "@    yaxes scale Normal", "@    xaxes invert off", "@    yaxes invert off"})
    o.push_back(s);
  // The cap is the largest whole number that fits the eight-character tick field in Axis; a wider
  // one could not be printed there.
  Axis(o, "xaxis", uni == 0 ? "2Theta (degrees)" : uni == 1 ? "T.O.F.(micro-seconds)" : "Energy(KeV)",
       static_cast<int>(std::min<long long>(dx, 99999999)));
  Axis(o, "yaxis", "Intensity (a. u.)", static_cast<int>(std::min<long long>(dy, 99999999)));
  o.push_back("@    altxaxis  off");
  o.push_back("@    altyaxis  off");
  for (const char* s : {"@    legend on", "@    legend loctype view", "@    legend 0.85, 0.8", "@    legend box color 1",
                        "@    legend box pattern 1", "@    legend box linewidth 1.0", "@    legend box linestyle 1",
                        "@    legend box fill color 0", "@    legend box fill pattern 1", "@    legend font 0",
                        "@    legend char size 1.000000", "@    legend color 1", "@    legend length 4", "@    legend vgap 1",
                        "@    legend hgap 1", "@    legend invert false", "@    frame type 0", "@    frame linestyle 1",
                        "@    frame linewidth 1.0", "@    frame color 1", "@    frame pattern 1",
                        "@    frame background color 0", "@    frame background pattern 0"})
    o.push_back(s);
  // Sets 0 and 3 have line type 0 and show symbols only, while sets 1 and 2 have symbol 0 and show
  // only a line. The set numbers here must follow the order of the data blocks below.
  Set_Block(o, 0, {1, "0.250000", 1, 65, 0, 1, 1, "1.000", "Cols 1:2", "Yobs"});
  Set_Block(o, 1, {0, "1.0000", 2, 65, 1, 2, 2, "1.000", "Cols 1:3", "Ycalc"});
  Set_Block(o, 2, {0, "1.0", 4, 65, 1, 4, 4, "1.0000", "Cols 1:4", "Yobs-Ycalc"});
  Set_Block(o, 3, {11, "1.000000", 15, 124, 0, 4, 15, "1.000", "Cols 1:2", "Bragg Pos."});

  // Time-of-flight positions are much larger numbers than angles, so they get 3 decimals instead
  // of 5 in the same width of 12.
  const int xw = tof ? 3 : 5;
  // Each of the three curves repeats the positions in its own block of x and y pairs.
  for (int s = 0; s <= 2; ++s) {
    o.push_back("@target G0.S" + std::to_string(s));
    o.push_back("@type xy");
    for (int i = 1; i <= np; ++i) {
      const float x = pa.TXV(i, n);
      // Excluded points are left out of the three curves alike. A set drawn as a line therefore
      // runs straight across the gap, from the last point before the region to the first one after
      // it.
      if (excluded(x)) continue;
      const float v = s == 0 ? pa.Y(i, n) : s == 1 ? pa.YC(i, n) : d[static_cast<std::size_t>(i - 1)];
      std::string row;
      Append_F_Field(row, x, 12, xw);
      // Without decimals the value goes through the F12.0 format instead of Append_F_Field.
      if (fdig >= 1)
        Append_F_Field(row, v, 12, fdig);
      else
        row += fortio::Format("(F12.0)", v);
      o.push_back(std::move(row));
    }
  }
  o.push_back("@target G0.S3");
  o.push_back("@type xy");
  // A pattern beyond those held by the parameter table has no shifts, so zero, p2 and p3 become 0
  // instead of being read past its end.
  const float zero =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::Zero, n) : 0.0f;
  const float p2 =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::SyCos, n) : 0.0f;
  const float p3 =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::SySin, n) : 0.0f;
  // The stored position t is moved by a shift s that depends on the reflection and a constant z,
  // so that the mark stands where the peak appears on the measured scale. The form of s depends on
  // uni.
  for (int k = 1; k <= nref; ++k) {
    const float t = ra.REFS(k, 2, n), dsp = ra.REFS(k, 4, n);
    float s = 0.0f, z = 0.0f;
    if (uni == 0) {
      // Degrees to radians, as t is in degrees here. With t = 60 and p2 = 0.1, the cosine term is
      // 0.1 * cos 60 = 0.05 in the shift form taken by Cos_Shift_Form, and 0.1 * cos 30 = 0.087
      // otherwise.
      const float r = t / 57.2958f;
      s = p2 * (pat.Cos_Shift_Form() ? std::cos(r) : std::cos(0.5f * r)) + p3 * std::sin(r);
      z = zero;
    } else if (uni == 1) {
      // With profile 10 the stored position is drawn unchanged. For the others a quadratic term in
      // d is added, so Dtt2_Total = -2 and d = 1.5 give -4.5, followed by the pattern's zero and
      // the one from the resolution file.
      if (pat.Npr != 10) {
        s = inst.Dtt2_Total * dsp * dsp;
        z = zero + Resolution_Files()(n).Tof.Zero_i;
      }
    } else if (dsp != 0.0f) {
      // For energy the term goes with the inverse square of d. The test above avoids a division by
      // zero: a reflection with d = 0 keeps s = 0.
      s = inst.Dtt2_Total / (dsp * dsp);
    }
    const float pos = t + s + z;
    // The test uses the shifted position, the one drawn, so a reflection can enter or leave an
    // excluded region through its shift.
    if (excluded(pos)) continue;
    const int p = Decode_Reflection_Code(ra.IREFS(k, n)).phase;
    // Marks of phase 1 lie at height 0 and later phases one step lower each: with imax = 1000 the
    // step is 62, so phases 2 and 3 lie at -62 and -124.
    o.push_back(fortio::Format(tof ? "(f12.3,i10)" : "(f12.5,i10)", pos, t16 * (1 - p)));
  }
  return o;
}

void Write_Grace_File(int n, int reflections, float largest, int points) {
  std::string d(10, ' '), t(10, ' ');
  // The stamp passed on below is Date_Time_Text, not d or t, and it is read only after this call.
  Get_Date_Time_Text(d, t);
  const std::vector<std::string> lines = Grace_File_Lines(n, reflections, largest, points, Date_Time_Text);
  std::string name = ftext::Trimmed(Pcr_Context().Code);
  // The pattern number enters the name only when the run has several patterns, which keeps their
  // files apart: a run code "abc" gives "abc_2.agr" for pattern 2, but plain "abc.agr" for a run
  // with one pattern.
  if (pcr::H().NPATT > 1) name += "_" + std::to_string(n);
  name += ".agr";
  units::Open_Options o;
  // A file of the same name from an earlier run is replaced, not extended.
  o.status = "replace";
  o.action = "write";
  // A nonzero result means that the open failed. The user sees a message on the screen, but the
  // caller is not told, as the function returns nothing.
  if (units::Open(Grace_Unit, name, o) != 0) {
    Write_Screen_Line(" => The Grace file " + name + " cannot be opened: it is not written");
    return;
  }
  units::Write_Records(Grace_Unit, lines);
  // Closing frees the unit, so the next pattern's file can be opened on the same number.
  units::Close(Grace_Unit);
}

}  // namespace rivano
