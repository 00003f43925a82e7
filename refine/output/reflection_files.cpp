/*
 * Composes the lines of the reflection lists, the Fourier files and the time-of-flight resolution
 * template. The list functions take a phase and a row and return strings without writing;
 * Write_Lines then sends such strings to a unit. Heads and rows choose their layout separately, so
 * a caller must give both the same selector, the same refined flag and the same phase, whose
 * propagation vectors decide whether a vector column appears. The template functions write
 * directly and share one static state: open, then for each bank a block, its lines and its tail,
 * then close.
 */
#include "refine/output/reflection_files.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/microstructure_output.h"
#include "refine/reflections/export_files.h"
#include "refine/reflections/reflection_code.h"
#include "refine/base/run_clock.h"

namespace rivano {

namespace {

// The records of a line. read_back: a line the next run reads back in free form, value by
// value, where a value too wide for its field, or one that fills it after another, is written
// in the narrowest wider field that leads it by a blank (asterisks, or two numbers run
// together, would stop that reading); every value that fits keeps its columns.
void Put(std::vector<std::string>& out, std::string_view fmt, const fortio::Items& it, bool read_back = false) {
  auto recs = read_back ? fortio::Write_Blank_Led_Records(fmt, it.view()) : fortio::Write_Records(fmt, it.view());
  if (recs.empty()) recs.emplace_back();
  for (auto& r : recs) out.push_back(std::move(r));
}

// Gives exactly n characters, padding with blanks or cutting, so the text fills its A field and
// what follows stays in its columns.
std::string Cut(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

constexpr float kTwoPi = 6.2831855f;

// Unit 0 means no template is open. Last_D and Lines belong to the current bank and restart with
// each bank block.
struct Tof_Template_State {
  int Unit = 0;
  float Last_D = 0;
  int Lines = 0;
};
Tof_Template_State& Template() {
  static Tof_Template_State s;
  return s;
}

}  // namespace

std::vector<std::string> Phase_Reflection_Head(const Reflection_File_Phase& ph) {
  std::vector<std::string> out;
  Put(out, "(2(A,I3),1X,A20,A,F9.6,A,6F10.4)",
      fortio::Items(" Pattern#", ph.Pattern, " Phase No: ", ph.Number, Cut(ph.Name, 20), " Lambda: ", ph.Lambda1,
                    " CELL: ", ph.Cell[0], ph.Cell[1], ph.Cell[2], ph.Cell[3], ph.Cell[4], ph.Cell[5]));
  Put(out, "(2I8,F8.2,3A)",
      fortio::Items(ph.Reflections, ph.Numor, ph.Tsamp,
                    "  SPGr: ", ftext::Trimmed_Left(ftext::Trimmed_Nul(ph.Space_Group)),
                    "  <-- The number of effective reflections may be lower"));
  if (!ph.Kvec.empty()) {
    Put(out, "(A,I3)", fortio::Items(" Number of propagation vectors:", static_cast<int>(ph.Kvec.size())));
    // The vectors are numbered from 1 and written with read_back, so a wide value cannot run into
    // the one before it.
    for (std::size_t i = 0; i < ph.Kvec.size(); ++i)
      Put(out, "(I3,2X,3F10.5)", fortio::Items(static_cast<int>(i + 1), ph.Kvec[i][0], ph.Kvec[i][1], ph.Kvec[i][2]), true);
  }
  return out;
}

std::vector<std::string> Phase_Reflection_Row(const Reflection_File_Phase& ph, const Reflection_File_Row& r, float Q,
                                              float sigma_Q) {
  std::vector<std::string> out;
  // Rows whose c is not 1 give no line, so the number of lines can be below the Reflections count
  // in the head.
  if (r.c != 1) return out;
  // The floors keep zero and negative values out of the three-decimal fields. Because the constant
  // is the first argument of max, a NaN also becomes the floor.
  const float q = std::max(0.001f, Q), sq = std::max(0.002f, sigma_Q);
  if (!ph.Kvec.empty())
    Put(out, "(4I4,I5,2F15.3,2(1X,F12.4))", fortio::Items(r.h, r.k, r.l, r.Ivk, r.Mult, q, sq, r.Two_Theta, r.Hw), true);
  else
    Put(out, "(3I4,I5,2F15.3,2(1X,F12.4))", fortio::Items(r.h, r.k, r.l, r.Mult, q, sq, r.Two_Theta, r.Hw), true);
  return out;
}

std::vector<std::string> Save_File_Line(const Reflection_File_Row& r) {
  std::vector<std::string> out;
  // Unlike the other row functions this one does not look at c, so each row gives a line; the
  // observed intensity has the same 0.001 floor.
  Put(out, "(4I4,F14.3,F12.4,F12.6)",
      fortio::Items(r.h, r.k, r.l, r.Mult, std::max(0.001f, r.Iobs), r.Two_Theta, r.d));
  return out;
}

void Open_Tof_Template() {
  auto& t = Template();
  // A second call while the file is open changes nothing, which keeps the banks already written.
  // If the unit was closed elsewhere, the stale state is cleared and the file is started anew.
  if (t.Unit != 0 && units::Inquire_Unit(t.Unit).opened) return;
  t = Tof_Template_State{};
  const int unit = units::Free_Unit(40);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  // On failure Unit stays 0, so the run goes on with a message and the other template functions do
  // nothing.
  if (unit <= 0 || units::Open(unit, "TOF_irf_file.irf", o) != 0) {
    Write_Screen_Line(" => The time-of-flight resolution template TOF_irf_file.irf cannot be written");
    return;
  }
  t.Unit = unit;
  units::Write_Record(unit, "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  units::Write_Record(unit, "! To be used with function NPROF=9 in Rivano (Res=5)");
}

// The unit is checked at each call rather than trusting the stored number, so a unit closed
// elsewhere counts as no template.
int Tof_Template_Unit() {
  const auto& t = Template();
  return t.Unit != 0 && units::Inquire_Unit(t.Unit).opened ? t.Unit : 0;
}

void Write_Tof_Bank_Block(int n) {
  const int u = Tof_Template_Unit();
  // A bank outside 1 to 80 is skipped before the reset below, so the state of the bank before it
  // remains.
  if (u == 0 || n < 1 || n > 80) return;
  const auto& obs = Pattern_Readers()(n);
  const auto& inst = pcr::Inst(n);
  units::Write(u, "(A,I2)", "! ----------------------------------------------------  Bank", n);
  units::Write_Record(u, "!  Type of profile function: back-to-back expon * pseudo-Voigt");
  units::Write_Record(u, "NPROF   9");
  units::Write_Record(u, "!       Tof-min(us)       step      Tof-max(us)");
  units::Write(u, "(A,3F14.5)", "TOFRG", obs.THMIN, obs.STEP, obs.THMAX);
  units::Write_Record(u, "!             Zero        Dtt1              Dtt2");
  units::Write(u, "(A,3F14.5)", "ZD2TOF", pcr::PG().V(global_slot::Zero, n), inst.Dtt1_Total, inst.Dtt2_Total);
  units::Write_Record(u, "!     TOF-TWOTH of the bank");
  units::Write(u, "(A,F12.3)", "TWOTH", pcr::PG().V(global_slot::Bank_Angle, n));
  units::Write(u, "(A,I2)",
               "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern #", n);
  units::Write_Record(u, "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below");
  // Starting from 0 lets the first line of the new bank through for a d above 0.001, whatever d
  // the last bank ended on.
  Template().Last_D = 0;
  Template().Lines = 0;
}

void Write_Tof_Template_Line(float d, float sigma2, float gamma, float alpha, float beta, float shift) {
  const int u = Tof_Template_Unit();
  auto& t = Template();
  // Lines must come in rising d, and near-duplicates are dropped. After 1.0000, a d of 1.0005 is
  // skipped, and 1.0020 is written because it is compared with the last line written. The negated
  // test also drops a NaN.
  if (u == 0 || !(d - t.Last_D > 0.001f)) return;
  units::Write(u, "(F12.5,5F14.5)", d, sigma2, gamma, alpha, beta, shift);
  t.Last_D = d;
  ++t.Lines;
}

void Write_Tof_Bank_Tail(int) {
  const int u = Tof_Template_Unit();
  if (u == 0) return;
  // The number of points is known only once the lines are out, so it is written after the table,
  // and the text asks the user to move it.
  units::Write(u, "(A,I6,A)", "NPOINTS", Template().Lines,
               "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  units::Write_Record(u, "END");
}

void Close_Tof_Template() {
  const int u = Tof_Template_Unit();
  if (u != 0) units::Close(u);
  // The state is cleared even when no unit was open, so a later open starts fresh.
  Template() = Tof_Template_State{};
}

// Only Uni 0 gets a real header and Uni 1 a note; other values write nothing.
void Write_Microstructure_Head(int unit, int uni, int n, int p, const std::string& name) {
  if (uni == 1) {
    units::Write_Record(unit, "!   Microstructural analysis not available at present for T.O.F.");
  } else if (uni == 0) {
    Write_Mic_Header(unit, n, p, name, Pcr_Context().Code, Date_Time_Text);
  }
}

std::vector<std::string> Fourier_Phase_Lines(int fou, const Reflection_File_Phase& ph) {
  std::vector<std::string> out;
  // The SHELX reflection files (2 and 7) hold reflection lines only.
  if (fou != 0 && std::abs(fou) != 2 && fou != 7)
    Put(out, "(A,I3,1X,A30)", fortio::Items(" Phase no.: ", ph.Number, Cut(ph.Name, 30)));
  return out;
}

// Derives amplitudes from the row once, then lets fou pick the columns. Selectors 1, 2 and 7 print
// the row's stored Fobs and Sigma_F and do not use the derived values; the negative selectors and
// 3, 4 and 6 print the derived ones.
std::vector<std::string> Fourier_Row_Lines(int fou, const Reflection_File_Phase& ph, const Reflection_File_Row& r) {
  std::vector<std::string> out;
  if (fou == 0 || r.c != 1) return out;
  // A G of 0 is taken as 1, since every amplitude below is divided by it.
  const float G = ph.G != 0.0f ? ph.G : 1.0f;
  float Ff, Fm, sF, Ar = 0.0f, Ai = 0.0f;
  if (std::abs(ph.Jbt) == 2 || std::abs(ph.Jbt) == 3) {
    // For these Jbt values only the squared quantity FF is used: there are no separate real and
    // imaginary parts, so Ar and Ai stay 0, both amplitudes are equal and sigma starts at 0.
    Ff = std::sqrt(std::abs(r.FF / r.D)) / G;
    Fm = Ff;
    sF = 0.0f;
  } else {
    Ar = r.Asfa / G;
    Ai = r.Bsfa / G;
    // Fm is the modulus of the two parts: 3 and 4 give 5. Ff is the same modulus divided by D, and
    // sigma is Fm times the row's s.
    Fm = std::sqrt(Ar * Ar + Ai * Ai);
    Ff = Fm / r.D;
    sF = r.s * Fm;
  }
  // A reflection with practically no amplitude and no sigma gets sigma 1, so that it does not
  // appear as an exactly known zero.
  if (sF < 0.01f && Ff < 0.01f) sF = 1.0f;
  switch (fou) {
    // The phase in degrees, as the single-crystal files of these layouts give it.
    case 1:
      Put(out, "(3I5,4F10.4)", fortio::Items(r.h, r.k, r.l, r.Fcalc, r.Phi * 57.29578f, r.Fobs, r.Sigma_F));
      break;
    case -1:
      Put(out, "(3I5,4F10.4)", fortio::Items(r.h, r.k, r.l, Fm, r.Phi * 57.29578f, Ff, sF));
      break;
    case 2:
    case 7:
      out.push_back(Shelx_Hklf3_Line(r.h, r.k, r.l, r.Fobs, r.Sigma_F));
      break;
    case -2:
      out.push_back(Shelx_Hklf3_Line(r.h, r.k, r.l, Ff, sF));
      break;
    case 3:
    case -3:
      // 0.5 / d is sin(theta) / lambda by Bragg's law: d = 2 gives 0.25. A d of 0 prints 0.
      Put(out, "(3I4,3F12.4,F8.5)", fortio::Items(r.h, r.k, r.l, Ar, Ai, Ff, r.d != 0.0f ? 0.5f / r.d : 0.0f));
      break;
    case 4:
    case -4:
    case -6:
      Put(out, "(3I4,3F12.4)", fortio::Items(r.h, r.k, r.l, Ff, Fm, r.Phi * 57.29578f));
      break;
    case 6:
      // The amplitude is split into its real and imaginary parts. Phi is in radians, so it goes to
      // cos and sin directly, while the layouts that print a phase multiply it by 57.29578.
      Put(out, "(3I4,3F12.4)", fortio::Items(r.h, r.k, r.l, Ff * std::cos(r.Phi), Ff * std::sin(r.Phi), sF));
      break;
    default:
      break;
  }
  return out;
}

std::vector<std::string> Reflection_File_Head(int hkl, bool refined, const Reflection_File_Phase& ph) {
  std::vector<std::string> out;
  if (hkl == 0) return out;
  // This layout has a single heading line, so it leaves before the phase and cell lines the others
  // begin with.
  if (hkl == -2) {
    out.emplace_back(">  h   k   l          Fwhm         F2 ");
    return out;
  }
  Put(out, "(A,I3,1X,A15,1X,I6,A,I8,F8.2,A)",
      fortio::Items(">Phase no.: ", ph.Number, Cut(ph.Name, 15), ph.Reflections, " reflections, N&T: ", ph.Numor,
                    ph.Tsamp, "    (The # of eff. reflections may be lower)"));
  Put(out, "(A,6F12.5)",
      fortio::Items("!  SPGR: " + ftext::Trimmed_Left(ftext::Trimmed_Nul(ph.Space_Group)) + ";  CELL: ", ph.Cell[0],
                    ph.Cell[1], ph.Cell[2], ph.Cell[3], ph.Cell[4], ph.Cell[5]));
  const bool kv = !ph.Kvec.empty();
  // Writes the numbered vectors in the caller's format, as the two layouts that list them space
  // them differently.
  auto vectors = [&](const char* fmt) {
    for (std::size_t i = 0; i < ph.Kvec.size(); ++i)
      Put(out, fmt, fortio::Items(static_cast<int>(i + 1), ph.Kvec[i][0], ph.Kvec[i][1], ph.Kvec[i][2]));
  };
  switch (hkl) {
    case 1:
      // The refined flag selects a different set of columns, matched by the same test in
      // Reflection_File_Rows.
      out.emplace_back(refined ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic"
                               : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
      break;
    case 2:
      out.emplace_back("   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
      break;
    case 3:
    case -3:
      out.emplace_back("   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
      break;
    case 4:
      out.emplace_back(kv ? "(4i4,2f12.4,i4,3f8.0)" : "(3i4,2f12.4,i4,3f8.4)");
      Put(out, "(F8.4,A)", fortio::Items(ph.Lambda1, "   0   0"));
      if (kv) {
        Put(out, "(I4)", fortio::Items(static_cast<int>(ph.Kvec.size())));
        vectors("(I3,3F10.5)");
      }
      break;
    case 5:
      if (kv) {
        out.emplace_back("   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
        Put(out, "(A,I3)", fortio::Items(" Number of propagation vectors:", static_cast<int>(ph.Kvec.size())));
        vectors("(I3,2X,3F10.5)");
      } else {
        Put(out, "(A,F15.4)",
            fortio::Items("   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:",
                          ph.ATZ));
      }
      break;
    default:
      break;
  }
  return out;
}

std::vector<std::string> Reflection_File_Rows(int hkl, bool refined, bool tof, const Reflection_File_Phase& ph,
                                              const Reflection_File_Row& r) {
  std::vector<std::string> out;
  const bool kv = !ph.Kvec.empty();
  // Q = 2 pi / d, so d = 2 gives 3.14159; a d of 0 gives 0 rather than a division by zero.
  const float qr = r.d != 0.0f ? kTwoPi / r.d : 0.0f;
  // FF can be negative, so the root is taken of its absolute value and the sign is lost in this
  // column.
  const float sfa = std::sqrt(std::abs(r.FF));
  // Sigma is divided by LSK before it is printed next to FF; an LSK of 0 gives sigma 0.
  const float sig_lsk = r.LSK != 0.0f ? r.Sigma / r.LSK : 0.0f;
  switch (hkl) {
    case 1:
      // Refined rows are written whatever c is, with c itself as the first column, or Ivk and the
      // fractional indices Hr when there are propagation vectors. Unrefined rows need c = 1.
      if (refined) {
        if (kv)
          Put(out, tof ? "(I3,3F8.4,I8,F9.5,2F10.3,2F9.2)" : "(I3,3F8.4,I8,F9.5,F10.3,F10.6,2F9.2)",
              fortio::Items(r.Ivk, r.Hr[0], r.Hr[1], r.Hr[2], r.Mult, r.d, r.Two_Theta, r.Hw, r.Iobs, r.Icalc));
        else
          Put(out, tof ? "(I3,3I4,I6,F10.6,2F10.3,3F9.1)" : "(I3,3I4,I6,F10.6,F10.3,F10.6,3F12.1)",
              fortio::Items(r.c, r.h, r.k, r.l, r.Mult, r.d, r.Two_Theta, r.Hw, r.Iobs, r.Icalc, r.Iobs - r.Icalc));
      } else if (r.c == 1) {
        Put(out, "(3I4,I5,F13.2,F12.4,F12.4,2F10.6)",
            fortio::Items(r.h, r.k, r.l, r.Mult, r.Icalc, sfa, r.Two_Theta, r.d, qr));
      }
      break;
    case 2:
      if (r.c == 1)
        Put(out, "(3I4,I8,F10.5,F10.4,F10.5,F12.3,F12.3)",
            fortio::Items(r.h, r.k, r.l, r.Mult, r.d != 0.0f ? 0.5f / r.d : 0.0f, r.Two_Theta, r.Hw, r.FF, sig_lsk));
      break;
    case -2:
      if (r.c == 1) Put(out, "(3I4,F15.6,F15.4)", fortio::Items(r.h, r.k, r.l, r.Hw, r.FF));
      break;
    case 3:
    case -3:
      if (r.c == 1)
        Put(out, "(3I4,I8,3F12.4,F16.4,I5)",
            fortio::Items(r.h, r.k, r.l, r.Mult, r.Asfa, r.Bsfa, r.Two_Theta, r.Icalc, r.Icod));
      break;
    case 4:
      if (r.c == 1) {
        if (kv)
          Put(out, "(4I4,2F14.4,A)", fortio::Items(r.h, r.k, r.l, r.Ivk, r.FF, sig_lsk, "   1"));
        else
          Put(out, "(3I4,2F14.4,A)", fortio::Items(r.h, r.k, r.l, r.FF, sig_lsk, "   1"));
      }
      break;
    case 5:
      if (r.c == 1) {
        if (kv)
          Put(out, "(4I4,I5,F14.5,F14.4,2F14.5,F14.5)",
              fortio::Items(r.h, r.k, r.l, r.Ivk, r.Mult, sfa, r.Two_Theta, r.d, qr, r.FF));
        else
          Put(out, "(3I4,I5,F14.5,F14.4,2F14.6,F14.5)",
              fortio::Items(r.h, r.k, r.l, r.Mult, sfa, r.Two_Theta, r.d, qr, r.FF));
      }
      break;
    default:
      break;
  }
  return out;
}

// Gives d for reflection W of pattern n, both counted from 1, or 0 when either is out of range or
// the arrays are missing.
float Reflection_D_Spacing(int W, int n) {
  const auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.REFS.Allocated() || !ra.IREFS.Allocated() || W < 1 || W > ra.IREFS.Extent(0) || n < 1 ||
      n > ra.IREFS.Extent(1) || n > NPATT)
    return 0.0f;
  const float col4 = ra.REFS(W, 4, n);
  // For Uni other than 0, column 4 is already d. For Uni 0 it acts as sin squared of theta, and d
  // is lambda / (2 sin(theta)): with lambda 1.54 and column 4 at 0.0625 the sine is 0.25 and d is
  // 3.08.
  if (pcr::Pat(n).Uni != 0) return col4;
  const int c = Decode_Reflection_Code(ra.IREFS(W, n)).wavelength;
  // Only code 2 takes the second wavelength; any other code takes the first.
  const float lambda = pcr::Inst(n).Lambda[c == 2 ? 1 : 0];
  return col4 > 0.0f ? lambda / (2.0f * std::sqrt(col4)) : 0.0f;
}

void Write_Lines(int unit, const std::vector<std::string>& lines) {
  // A closed unit is skipped silently, so callers can pass the lines of an optional file without
  // testing whether it was opened.
  if (lines.empty() || !units::Inquire_Unit(unit).opened) return;
  for (const auto& l : lines) units::Write_Record(unit, l);
}

}  // namespace rivano
