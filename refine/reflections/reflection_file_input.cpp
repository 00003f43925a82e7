/*
 * Reads the reflection list of one phase from a file and appends its entries to the arrays of one
 * pattern. Range_Of sets the limits first, then the header is checked against the phase's
 * propagation vectors, and each reflection line becomes up to one entry per wavelength. New
 * entries go behind those counted for the lower phases, so these counts must be set beforehand.
 * Lines too short or with unusable indices are skipped and counted, while a refused number or a
 * wrong header stops the run. The count is stored and the arrays are sorted at the end.
 */
#include "refine/reflections/reflection_file_input.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/line_text.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

namespace {

constexpr int Hkl_Unit = 15;

void Listing(std::string_view s) { reader::Listing(s); }

// Closes the reflection file before stopping, so it is meant for failures after the file has been
// opened; the failed open itself calls reader::Stop directly.
[[noreturn]] void Fail(std::string_view box) {
  units::Close(Hkl_Unit);
  reader::Stop(box);
}

// smax limits sin(theta)/lambda, which is 1/(2d); lower and upper limit the position in the
// pattern's own units. rho0 is handed to each candidate entry as its Rho.
struct File_Range {
  float smax = 0, lower = 0, upper = 0, rho0 = 0;
};

int Pattern_Points(const Generation_Pattern& pat) {
  if (!pat.TXV.empty()) return static_cast<int>(pat.TXV.size());
  return static_cast<int>(pat.Y.size());
}

// Gives two cuts of different kinds: smax drops a whole line before its wavelengths are looked at,
// and lower and upper then decide on each wavelength's position.
File_Range Range_Of(const Reflection_File_Setup& s) {
  const Generation_Pattern& pat = s.Gen.Pattern;
  const Generation_Phase& ph = s.Gen.Phase;
  File_Range r;
  const float V = ph.Cell.Direct_Volume;
  const int npts = Pattern_Points(pat);
  // The mean step between the ends: 10 to 110 in 1001 points gives 0.1. With fewer than two points
  // there is no interval to divide, and the pattern's Step is used.
  const float delta = npts > 1 ? (pat.Xmax - pat.Xmin) / static_cast<float>(npts - 1) : pat.Step;
  // A limit of 0.001 or less counts as not given.
  const bool dmin = ph.Dmin_User > 0.001f;
  const float lam1 = pat.Lambda[0], lam2 = pat.Lambda[1];
  switch (pat.Uni) {
    case 0: {
      const float t = std::tan(pat.Xmax * 0.5f / 57.29578f);
      const auto& uvw = pat.UVW[0];
      // The squared width is a quadratic in tan(theta) at the upper end of the pattern. The
      // absolute value keeps the square root real when the coefficients make it negative.
      const float H2 = std::fabs(t * (uvw[0] * t + uvw[1]) + uvw[2]);
      // The margin is the width times Wdt, at most 10 degrees, so that wide-peak coefficients
      // cannot stretch the range without bound.
      float m = std::min(std::sqrt(H2) * pat.Wdt, 10.0f);
      // A profile-matching phase with free intensities keeps the reflections within the
      // margin of its generated list beyond both ends (a file it wrote lists them).
      const bool free = std::abs(ph.Jbt) == 2;
      if (free) m = Free_Intensity_Margin(pat, ph);
      // Half the margin is added because this is theta and not 2theta. For Xmax 100 and a margin
      // of 2, theta is 51 degrees and upper becomes 102. The cap, about 89.5 degrees, keeps theta
      // below 90.
      const float theta = std::min((pat.Xmax * 0.5f + m * 0.5f) / 57.29578f, 1.5620697f);
      r.smax = std::sin(theta) / lam1;
      r.upper = 2.0f * theta * 57.29578f;
      // Only a free-intensity phase gets a margin at the low end, and only if the result stays
      // above zero; otherwise the limit is Xmin.
      r.lower = free && pat.Xmin - m > 0.0f ? pat.Xmin - m : pat.Xmin;
      if (dmin) r.smax = std::min(r.smax, 0.5f / ph.Dmin_User);
      // A shorter second wavelength reaches a larger sin(theta)/lambda at the same angle. With 1.5
      // and 1.2 the limit grows by 1.25; without this, its last reflections would be dropped
      // before their position is computed.
      if (lam2 > 0.0f && lam2 < lam1) r.smax *= lam1 / lam2;
      r.rho0 = delta * V * 0.8772982f / (lam1 * lam1 * lam1);
      break;
    }
    case 1: {
      const float d1 = pat.Xmin / pat.Dtt1;
      // The lower end in d is moved down by an amount that grows with d. For Xmin 2750 and Dtt1
      // 5000, d1 is 0.55, d is 0.47 and lower becomes 2350.
      float d = d1 < 0.5f ? d1 - 0.05f : d1 < 0.6f ? d1 - 0.08f : d1 < 0.7f ? d1 - 0.1f : d1 - 0.15f;
      // The floor keeps d positive, since it divides just below.
      d = std::max(d, 0.1f);
      if (dmin) d = std::max(d, ph.Dmin_User);
      r.smax = 0.5f / d;
      r.lower = d * pat.Dtt1;
      r.upper = pat.Xmax;
      r.rho0 = delta * V * 12.566371f / pat.Dtt1;
      break;
    }
    case 2:
      // Position here is Dtt1/d, so Xmax/Dtt1 is the largest 1/d. The user's d limit is not
      // applied to smax in this case; the caller lowers upper instead.
      r.smax = 0.5f * pat.Xmax / pat.Dtt1;
      r.lower = pat.Xmin;
      r.upper = pat.Xmax;
      r.rho0 = delta * V * 12.566371f / pat.Dtt1;
      break;
    case 3:
    case 4:
      // Positions are proportional to sin(theta)/lambda: 12.566371 times it for Uni 3 and twice it
      // for Uni 4.
      r.smax = pat.Uni == 3 ? pat.Xmax / 12.566371f : pat.Xmax * 0.5f;
      r.lower = pat.Xmin;
      r.upper = pat.Xmax;
      break;
    default:
      // With a zero limit, a reflection with a positive sin(theta)/lambda is passed over.
      r.smax = 0.0f;
      break;
  }
  // A zero wavelength or Dtt1 can lead to an infinity or a NaN here. Comparing with a NaN is
  // false, so the test s > smax would let the whole file through; zero shuts it out.
  if (!std::isfinite(r.smax)) r.smax = 0.0f;
  if (!std::isfinite(r.rho0)) r.rho0 = 0.0f;
  return r;
}

// With Irf 1 these values of Jbt mean extra header records in the file, which Read_Reflection_List
// has to step over.
bool Magnetic_Job(int jbt) { return jbt == 1 || jbt == -1 || jbt == 10 || jbt == -10; }

// What a phase whose reflection file is not there can do: its Irf says to read the list (as
// a run writes CODEn.hkl and Irf 2 for a profile-matching phase, which a copy of the control
// file alone leaves behind); Irf 0 generates the reflections instead.
void Missing_Reflection_File_Note(int irf, int phase, const std::string& file) {
  if (irf < 1 || irf > 3) return;
  const std::string line = fortio::Format("(A,I0,A,I0,A)", " => Irf ", irf, ": phase ", phase, " reads its reflections from ") +
                           (file.empty() ? std::string("a file") : file) +
                           ": put that file beside the control file, or set Irf 0 to generate them from the cell and the "
                           "space group";
  // Kept with the stop that follows: on the screen now, at the end of the listing and the
  // summary and on standard error with the stop's own line.
  Write_Stop_Detail(line);
}

// The next record of the header part; its end stops the run.
std::string Header_Line(const std::string& file, int& line_no) {
  std::string line;
  const int rc = units::Read_Record(Hkl_Unit, line);
  if (rc > 0) reader::Unreadable_Line_Stop(Hkl_Unit, " Error reading the reflection file ");
  if (rc != 0) {
    Write_Stop_Detail(" => Unexpected end of the reflection file " + file);
    Fail(" Error reading the header of the reflection file ");
  }
  // Counted only after a successful read, and carried on into the reflection loop, so messages
  // give the line's place in the whole file, from 1.
  ++line_no;
  return line;
}

}  // namespace

// Returns silently, with the phase's count unchanged, when the pattern, the phase or the arrays
// are not there. Apart from the arrays and the count it may change setup.ATZ, when the header
// holds a value.
void Read_Reflection_List(Reflection_File_Setup& setup, int p, int max_reflt, int phase) {
  Generation_Setup& g = setup.Gen;
  const Generation_Pattern& pat = g.Pattern;
  const Generation_Phase& ph = g.Phase;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (p < 1 || p > NPATT || phase < 1 || phase > NPHT || !a.REFS.Allocated() || p > a.REFS.Extent(2)) return;
  // The caller's limit is cut to the size of the array, so the overflow tests below also protect
  // the storage.
  max_reflt = static_cast<int>(std::clamp<std::int64_t>(max_reflt, 0, a.REFS.Extent(0)));
  // Negative modes read as their positive forms.
  const int irf = std::abs(ph.Irf);

  // 1. Range.
  File_Range range = Range_Of(setup);
  if (ph.Dmin_User > 0.001f) {
    Listing(fortio::Format("(A,F14.6,A)", " => Reading of reflections limited by user to d > ", ph.Dmin_User,
                           " Angtroms"));
    if (pat.Uni == 0) {
      // Bragg's law at the smallest d: a wavelength of 1.54 and d of 1.0 give 2 asin(0.77), about
      // 100.7 degrees. The limit can only tighten the range.
      range.upper = std::min(range.upper, 2.0f * gemlat::Asind_sp(pat.Lambda[0] / (2.0f * ph.Dmin_User)));
      Listing(fortio::Format("(A,F14.6,A)", "                                2Theta(max) = ", range.upper, " degrees "));
    } else if (pat.Uni == 1) {
      range.lower = std::max(range.lower, ph.Dmin_User * pat.Dtt1);
      Listing(fortio::Format("(A,F14.6,A)", "                                T.O.F.(min) = ", range.lower,
                             " micro-seconds "));
    } else if (pat.Uni == 2) {
      range.upper = std::min(range.upper, pat.Dtt1 / ph.Dmin_User);
      Listing(fortio::Format("(A,F14.6,A)", "                                Energy(max) = ", range.upper, " KeV "));
    }
  }

  // 2. Numbering.
  Reflection_Counts& rc = Reflection_Count();
  int nb = 0;
  // With 120 and 80 reflections in phases 1 and 2, phase 3 starts at entry 201. nb is kept so that
  // the phase's own count can be taken at the end.
  for (int i = 1; i < phase; ++i) nb += rc(i, p);
  int n = nb;

  // 3. Opening.
  Listing("");
  Listing(" => Given Laue symmetry " + ftext::Fixed(ph.Group.Laue_Class, 5) + " Indices are read from file");
  Listing(" => Reflections file name: " + setup.File_Name);
  units::Open_Options opt;
  // "old" makes a missing file an error instead of creating an empty one.
  opt.status = "old";
  opt.action = "read";
  if (setup.File_Name.empty() || units::Open(Hkl_Unit, setup.File_Name, opt) != 0) {
    Missing_Reflection_File_Note(irf, phase, setup.File_Name);
    reader::Stop(" => Error opening the file " + setup.File_Name);
  }

  // 4. Header and propagation vectors.
  int line_no = 0;
  Header_Line(setup.File_Name, line_no);   // title
  std::string header = Header_Line(setup.File_Name, line_no);
  // One record starting with '!' may stand before the header proper; a second one would be taken
  // as the header.
  if (!header.empty() && header[0] == '!') header = Header_Line(setup.File_Name, line_no);
  const std::size_t at = header.find("ATZ:");
  if (at != std::string::npos) {
    float v = 0.0f;
    // A value that cannot be read or is not finite leaves the ATZ that the setup came with.
    if (fortio::Read_List(std::string_view(header).substr(at + 4), v).ok() && std::isfinite(v)) setup.ATZ = v;
  }
  const int nvk = static_cast<int>(ph.K.size());
  if (nvk > 0) {
    const std::string line = Header_Line(setup.File_Name, line_no);
    int count = -1;
    // The count is taken from columns 32 to 34. It must equal the phase's own number, because the
    // vector numbers on the reflection lines index ph.K.
    if (!fortio::Read(line, "(31X,I3)", count).ok() || count != nvk) {
      Write_Stop_Detail(" => Header: " + header);
      Fail(" Wrong number of k-vectors!! ");
    }
    // This record stands before the vectors, and a second one for the same phases follows them.
    // Leaving out either read would shift the header and send one of its records into the
    // reflection loop.
    if (irf == 1 && Magnetic_Job(ph.Jbt)) Header_Line(setup.File_Name, line_no);
    for (int j = 1; j <= nvk; ++j) {
      const std::string line = Header_Line(setup.File_Name, line_no);
      int idx = 0;
      float kx = 0, ky = 0, kz = 0;
      if (!fortio::Read_List(line, idx, kx, ky, kz).ok() || !std::isfinite(kx) || !std::isfinite(ky) ||
          !std::isfinite(kz)) {
        Write_Stop_Detail(fortio::Format("(A,I6,A)", " => Propagation vector line", line_no,
                                         " of the reflection file " + setup.File_Name + " cannot be read"));
        Fail(" Error reading the header of the reflection file ");
      }
      // A vector number outside 1..nvk falls back to the order of the lines. The values read serve
      // only this comparison: a difference gives a warning, and the phase's own vectors are used
      // below.
      const int v = idx >= 1 && idx <= nvk ? idx : j;
      const auto& kv = ph.K[static_cast<std::size_t>(v - 1)];
      if (std::fabs(kx - kv[0]) >= 1e-4f || std::fabs(ky - kv[1]) >= 1e-4f || std::fabs(kz - kv[2]) >= 1e-4f)
        Write_Screen_Line(fortio::Format("(A,I4)", " Warning! difference between read and supplied K-vectors:", idx) +
                          " (line " + std::to_string(line_no) + " of the reflection file " + setup.File_Name + ")");
    }
  }
  if (irf == 1 && Magnetic_Job(ph.Jbt)) Header_Line(setup.File_Name, line_no);

  // 5. The reflections.
  const bool two = std::fabs(pat.Lambda[1]) >= 0.001f && std::fabs(pat.Lambda[1] - pat.Lambda[0]) >= 1e-6f;


  bool zero_division = false;
  int bad_lines = 0;
  Extra_Values_Notes extra(setup.File_Name);
  std::string line;
  // A negative result is the end of the file and a positive one a read error. This rc hides the
  // counts of the same name until the loop ends.
  for (int rc; (rc = units::Read_Record(Hkl_Unit, line)) >= 0;) {
    if (rc > 0) reader::Unreadable_Line_Stop(Hkl_Unit, " Error reading the reflection file ");
    ++line_no;
    if (ftext::Trim(line).empty()) continue;
    // Declared inside the loop so that a value missing from one line cannot be inherited from the
    // line before.
    int h = 0, k = 0, l = 0, nk = 0, mult = 0;
    float I = 0, A = 0, B = 0, phs = 0;
    fortio::Targets t;
    // The order of the targets is the order of the columns. Irf 2 without propagation vectors
    // reads h, k, l, multiplicity and intensity, five values; with vectors, their number comes
    // fourth. The size of this list also tells extra.Line where surplus values begin.
    t.Add(h).Add(k).Add(l);
    if (nvk > 0) t.Add(nk);
    t.Add(mult);
    if (irf == 1 && setup.Sol == 1) t.Add(phs);
    if (irf == 2) t.Add(I);
    if (irf == 3) t.Add(A).Add(B);
    fortio::String_Source src(line);
    const fortio::Status status = fortio::Read_List_Each_Records(src, t.view());
    const bool read = status.ok();
    // A null or a slash before a value leaves it without one: the line is told as a line
    // that does not hold a reflection's numbers is.
    const bool no_value = status.iostat == fortio::Status::IOSTAT_NO_VALUE;
    const std::string no_value_why = no_value ? std::string(fortio::Refusal_Detail(status)) : std::string();
    // A value the rule for numbers refuses (no number, no finite one, a decimal comma) stops
    // the run naming the line, the value and the file: the reflection is not left out.
    if (const std::string_view refused = fortio::Refusal_Detail(status); !refused.empty() && !no_value) {
      std::string shown = ftext::Visible(ftext::Trimmed(line));
      if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
      const std::string w = fortio::Format("(A,I0,A)", " => Line ", line_no,
                                           " of the reflection file " + setup.File_Name + " cannot be read: ") +
                            ftext::Visible(refused) + ": '" + shown + "'";
      Write_Stop_Detail(w);
      Fail(" Error reading the reflection file ");
    }
    // The first reason that applies is the one reported. The test on nk also guards the indexing
    // of ph.K below; without vectors nk stays 0 and passes.
    const char* why = no_value ? no_value_why.c_str()
                      : !read ? "it does not hold the numbers of a reflection"
                      : !(std::isfinite(I) && std::isfinite(A) && std::isfinite(B) && std::isfinite(phs))
                          ? "a value of it is no finite number"
                      : nk < 0 || nk > nvk ? "it names a propagation vector the phase does not have"
                      : !Reflection_Indices_Fit(h, k, l) ? "its indices are out of range"
                                                         : nullptr;
    if (why) {
      // A line that does not read is reported and skipped: nothing of it, nor of the
      // line before, makes an entry.
      ++bad_lines;
      const std::string w = fortio::Format("(A,I8,A)", " => WARNING: line", line_no,
                                           " of the reflection file " + setup.File_Name +
                                               " cannot be read and is skipped: " + why);
      Listing(w);
      Write_Screen_Line(w);
      continue;
    }
    // The values after those of the reflection are passed over: a decimal comma shows there.
    // The intensities' file the program writes at the end of a profile matching gives each
    // reflection its deviation, position and width after the intensity read here: only a
    // number beyond those is told.
    extra.Line(line_no, line, t.view().size(), irf == 2 ? t.view().size() + 3 : 0);
    std::array<float, 3> v{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
    if (nk > 0)
      for (std::size_t c = 0; c < 3; ++c) v[c] += ph.K[static_cast<std::size_t>(nk - 1)][c];
    const float s = gemlat::Calc_SinTh_Lda(v, ph.Cell);
    if (s > range.smax) continue;
    // Room for two entries is asked for before the positions are known. With a limit of 1000 a
    // line is still taken at n = 998, and at 999 the run stops, even if the line would have added
    // only one entry.
    if (n > max_reflt - 2) {
      Write_Stop_Detail(fortio::Format("(A,I8)", " Too many reflections", max_reflt),
                        fortio::Format("(1X,I4,A)", max_reflt, "  Too many reflections"));
      Write_Screen_Line(fortio::Format("(A,I3)", " For pattern number: ", p));
      Fail(" Too many reflections ");
    }
    // Stays 0 when the first wavelength's position is out of range; the second then keeps its own
    // estimate.
    int first_wavelength = 0;
    for (int w = 1; w <= (two ? 2 : 1); ++w) {
      Entry_Candidate c;
      c.v = v;
      c.s = s;
      c.w = w;
      c.Rho = range.rho0;
      c.Ihkl = nk;
      // The position is worked out for slot n + 1, but n moves only after the range test, so a
      // rejected candidate leaves no gap.
      const Entry_Position pos = Reflection_Entry_Position(g, c, n + 1);
      if (!pos.Valid || pos.X > range.upper || pos.X < range.lower) continue;
      if (n + 1 > max_reflt) Fail(" Too many reflections ");
      ++n;
      Reflection_Code code = 0;
      // The indices were checked above and w is 1 or 2, so these fields fit the code.
      Encode_Reflection_Code({h, k, l, w, phase}, code);
      a.IREFS(n, p) = code;
      a.MLT(n, p) = mult;
      a.IHKL(n, p) = nk;
      Mark_Special_Reflection(ph, {h, k, l}, nk, n, p);
      const float lp = Fill_Reflection_Entry(g, c, pos, n, p, phase, zero_division, false);
      const float Lw = w == 1 ? 1.0f : setup.Ratio;
      const int jbt = ph.Jbt;
      const float scale = ph.P[1];
      auto divide = [&](float num, float den) {
        // A zero or non-finite divisor leaves the intensity as it is and raises the flag, which
        // gives one warning after the loop instead of one for each entry.
        if (den == 0.0f || !std::isfinite(den)) {
          zero_division = true;
          return num;
        }
        return num / den;
      };
      if (jbt == 2 || jbt == -2 || jbt == 3 || jbt == -3) {
        // Here the file's value is squared: 12 is stored as 144.
        if (jbt == -3 || (jbt == -2 && irf == 2)) a.FF(n, p) = I * I;
        const float corr = Reflection_PO_Correction(g, v, s, pos, w);
        // Stored before the branches below, which divide by it.
        a.CORR(n, p) = corr;
      } else if (irf == 2) {
        a.REFS(n, 3, p) = lp * I;
      }
      if (irf == 3) {
        a.ASFA(n, p) = A;
        a.BSFA(n, p) = B;
      }
      if (setup.Sol == 1 && irf == 1) a.FHASEN(n, p) = phs;
      const float m = static_cast<float>(mult);
      if (jbt == 3) {
        a.FF(n, p) = divide(I * Lw, m * lp * a.CORR(n, p));
      } else if (jbt == 2 && irf == 2) {
        // Undoes the factors between |F|^2 and an integrated intensity. I = 480, weight 1,
        // multiplicity 8, lp 2, scale 0.5 and CORR 1 give 60; the branch for Jbt 3 leaves the
        // scale out and would give 30.
        a.FF(n, p) = divide(I * Lw, m * lp * scale * a.CORR(n, p));
      } else if ((jbt == 2 || jbt == -2) && irf == 1) {
        const int i = Observed_Point_At(pat, pos.X);
        const auto at = [&](std::span<const float> col) {
          // The point number counts from 1, and a point past the end of a column reads as zero.
          return static_cast<std::size_t>(i) <= col.size() ? col[static_cast<std::size_t>(i - 1)] : 0.0f;
        };
        const float rho = pos.Density;
        // Irf 1 brings no intensity, so a starting value is made from the observed height above
        // background at the peak. The floor of 0.001 keeps it positive where the profile meets the
        // background.
        const float e = std::max(std::fabs(at(pat.Y) - at(pat.BK)) * a.REFS(n, 1, p) / std::max(rho, 1.0f), 0.001f);
        a.FF(n, p) = divide(e * Lw, m * lp * scale);
        // The second-wavelength twin shares the estimate of the first wavelength's entry.
        if (w == 2 && first_wavelength > 0) a.FF(n, p) = a.FF(first_wavelength, p);
      }
      if (w == 1) first_wavelength = n;
    }
  }

  // 6. End.
  rc(phase, p) = n - nb;
  if (zero_division)
    Listing(" => WARNING: zero scale, correction or multiplicity: the intensities of some reflections are taken"
            " as read");
  Listing("");
  Listing(fortio::Format("(A,I5,A,I3,A,I6)", " => The Number of Reflections read for phase ", phase,
                         " and pattern# ", p, " is: ", n - nb));
  extra.Finish();
  if (bad_lines > 0)
    Listing(fortio::Format("(A,I8,A)", " => ", bad_lines, " lines of the reflection file " + setup.File_Name + " were skipped"));
  units::Close(Hkl_Unit);
  // Until here the entries stand in file order; the sort comes after the last use of
  // first_wavelength, whose index would not survive a reordering.
  Sort_Reflection_Arrays(p, phase);
}

}  // namespace rivano
