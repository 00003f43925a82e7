// The parts of a phase's profile block that depend on the abscissa, the profile function,
// the preferred-orientation model and the size and strain models.
#include "refine/model/profile_block_parts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

// Everything in these parts goes to the listing through this function, except the screen warning
// about negative X or Y. The overload below writes one record per string, so each list element is
// a line of its own.
void L(const std::string& text) { units::Write_Record(kListing, text); }
void L(std::initializer_list<const char*> lines) {
  for (const char* s : lines) L(std::string(s));
}

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

// The phase and pattern accessors take numbers counted from 1 and subtract 1 for the index without
// a range check, so callers must pass numbers that exist.
Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
Phase_Pattern_Parameter_Array& PP() { return Pcr_Model_State().Phase_Pattern_Parameters; }
const Pattern_Header& Pat(int n) { return Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)]; }
const Pattern_Instrument& Inst(int n) { return Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)]; }
int Npr_Of(int p, int n) { return Ph(p).Pp[static_cast<std::size_t>(n - 1)].Npr; }

// Values (or codes) of the slots first..first+count-1, each with the edit descriptor.
std::string Slots(int p, int n, int first, int count, const char* edit, bool values = true) {
  // The edited numbers are joined without separators; the field width in edit provides the
  // spacing. First 51 and count 3 gives slots 51, 52 and 53 on one line.
  std::string s;
  for (int k = first; k < first + count; ++k) s += F(edit, values ? PP().V(p, k, n) : PP().C(p, k, n));
  return s;
}

const char* const kReference1993 = "    Reference: J. Appl. Cryst. (1993), p. 527";
// sqrt(8 ln2) = 2.355 turns a standard deviation into a full width, 180/pi turns radians into
// degrees, and 1.E-03 means the strain is given in thousandths. Together P = 0.135 tan(theta), so
// 0.135 degrees at theta = 45.
const char* const kStrainP = "    with P = 180/pi sqrt(8 ln2) 1.E-03 tan(theta)";

// The Laue-class harmonics of the anisotropic size models 15-22: the second header line,
// the headers of the first and second rows and the number of coefficients in each.
struct Harmonic_Table {
  const char* second;
  const char* row1;
  int n1;
  const char* row2;
  // Must be 0 when row2 is null. Otherwise n1 and n2 have to match the number of headings in their
  // rows, since they set how many slots are printed below them.
  int n2;
};
// The table is ordered by model number, starting at 15: model 17 takes index 2, the cubic entry.
// The sign is ignored, and a null result is how the caller learns that a model has no harmonics.
const Harmonic_Table* Harmonics(int m) {
  static const std::array<Harmonic_Table, 8> kTables = {{
      {"    broadening for a monoclinic lattice (b-unique)",
       "    Y00        Y22+        Y22-       Y20         Y44+      Y44-", 6, "    Y42+       Y42-        Y40", 3},
      {"    broadening for a trigonal lattice (hexagonal setting)",
       "    Y00        Y20         Y40        Y43-        Y60       Y63", 6, "       Y66+", 1},
      {"    broadening for a cubic lattice", "    K00        K41         K61        K62         K81 ", 5, nullptr, 0},
      {"    broadening for an orthorhombic lattice ",
       "    Y00        Y20         Y22+       Y40         Y42+      Y44+", 6, nullptr, 0},
      {"    broadening for a hexagonal lattice ",
       "    Y00        Y20         Y40        Y60         Y66+      Y66-", 6, nullptr, 0},
      {"    broadening for a trigonal lattice (hexagonal setting)",
       "    Y00        Y20         Y40        Y43+        Y43- ", 5, nullptr, 0},
      {"    broadening for a tetragonal lattice ",
       "    Y00        Y20         Y40        Y44+        Y44-      Y60", 6, "    Y64+       Y64-", 2},
      {"    broadening for a triclinic lattice ",
       "    Y00        Y20         Y21+       Y21-        Y22+      Y22-", 6, nullptr, 0},
  }};
  const int a = std::abs(m);
  if (a < 15 || a > 22) return nullptr;
  return &kTables[static_cast<std::size_t>(a - 15)];
}

// The table pointer is used unchecked, so this may be called only for a model for which Harmonics
// returns an entry. Each heading row is followed by a line of values and a line of codes in the
// same columns.
void Harmonic_Coefficients(int p, int n, int m) {
  const Harmonic_Table* t = Harmonics(m);
  L(std::abs(m) == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                      : " => Coefficients of Spherical Harmonics for anisotropic size ");
  L(t->second);
  L(t->row1);
  L(Slots(p, n, 51, t->n1, "(F11.6)"));
  L(Slots(p, n, 51, t->n1, "(F11.4)", false));
  // The second row carries on where the first ended. For the monoclinic model the first row covers
  // slots 51 to 56 and the second, with three coefficients, 57 to 59.
  if (t->row2) {
    L(t->row2);
    L(Slots(p, n, 51 + t->n1, t->n2, "(F11.6)"));
    L(Slots(p, n, 51 + t->n1, t->n2, "(F11.4)", false));
  }
  L("");
}

// The magnitude of the negative model number is the number of conditions: m = -3 lists conditions
// 1 to 3, with their size parameters in slots Size_Base + 1 to Size_Base + 3.
void Size_Conditions(int p, int n, int m) {
  const Phase_Profile_Record& pr = Profile_Of(p);
  L(" => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
  for (int i = 1; i <= -m; ++i) {
    const Size_Condition_Line& c = pr.Size_Conditions[static_cast<std::size_t>(i - 1)];
    L(F("(F6.2,A,F6.2,A,F6.2,A,F6.2,A,F6.2,A,A,F12.5,A,F10.3,A,3I3)", c.n[0], " H + ", c.n[1], " K + ", c.n[2],
        " L = ", c.n[3], " n +/- ", c.n[4], " ; ", "   Size-param:", PP().V(p, phase_slot::Size_Base + i, n),
        "  Code: ", PP().C(p, phase_slot::Size_Base + i, n), "  Additional condition:", c.s[0], c.s[1], c.s[2]));
  }
}

}  // namespace

void Write_Tof_Profile_Lines(int p, int n) {
  // The cell printed is the one constrained for this pattern, not the phase's common cell.
  const auto& c = Ph(p).Constrained_Cell[static_cast<std::size_t>(n - 1)];
  auto v = [&](int s) { return PP().V(p, s, n); };
  L("");
  L(F("(A,G14.6)", " => Overall scale factor: ", v(1)));
  L(F("(A,F8.4)", " => T.O.F. Extinction parameter: ", v(17)));
  L(F("(A,F12.5)", " => Overall temperature factor: ", v(2)));
  L(F("(A,3F12.5)", " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", v(3), v(4), v(5)));
  L(F("(A,2F12.4)", " => T.O.F. <Unused> Xt,Yt parameters: ", v(15), v(16)));
  L(F("(A,2F12.5)", " => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ", v(34), v(51)));
  L(F("(A,3F12.5)", " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", v(46), v(47), v(48)));
  L(F("(A,2F12.5)", " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", v(49), v(50)));
  L(F("(A,6F9.4)", " => Direct cell parameters: ", c[0], c[1], c[2], c[3], c[4], c[5]));
  L(F("(A,2F8.4)", " => Preferred orientation parameters: ", v(12), v(13)));
  L(F("(A,4F12.5)", " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ", v(14), v(35), v(36),
      v(37)));
  L(F("(A,3F12.5)", " => Strain parameters s2,s1,s0: ", v(18), v(19), v(20)));
  L("");
  // Only profile function 10 prints slots 60 to 63; for the others the block ends with the blank
  // line above.
  if (Npr_Of(p, n) == 10)
    L(F("(A,4F12.5)", " => Thermal alpha0t,beta0t,alpha1t,beta1t (two-exponential moderator pulse formulation):",
        v(60), v(61), v(62), v(63)));
}

void Write_Further_Profile_Lines(int p, int n) {
  auto& pp = PP();
  const int npr = Npr_Of(p, n);
  const Pattern_Header& pat = Pat(n);
  // The half-widths for the second wavelength appear only when the pattern's Ratio_Sign is 1,
  // whatever the profile function.
  if (Inst(n).Ratio_Sign == 1)
    L(F("(A,3F10.5)", " => U2,V2,W2 for lambda(2) :", pp.V(p, phase_slot::Lambda2_Widths, n),
        pp.V(p, phase_slot::Lambda2_Widths + 1, n), pp.V(p, phase_slot::Lambda2_Widths + 2, n)));
  // The two Axial slots change meaning with the profile function: left and right Par for 11,
  // general shape parameters for 4, and S_L and D_L for 12 and for 7 with Uni 0. A change to those
  // slots has to consider all of these.
  if (npr == 11) {
    L(F("(A,3F10.5)", " => Split pV right halfwidth parameters Ur,Vr,Wr: ", pp.V(p, phase_slot::Right_Widths, n),
        pp.V(p, phase_slot::Right_Widths + 1, n), pp.V(p, phase_slot::Right_Widths + 2, n)));
    L(F("(A,2F10.5)", " => Split pV right EtaR0 and Xr parameters: ", pp.V(p, phase_slot::Right_Widths + 3, n),
        pp.V(p, phase_slot::Right_Widths + 4, n)));
    L(F("(A,2F10.5)", " => Left and right Par (FWHM ~ Par/tanT):", pp.V(p, phase_slot::Axial, n),
        pp.V(p, phase_slot::Axial + 1, n)));
  } else if (npr == 4) {
    L(F("(A,2F10.5)", " => Further shape parameters :", pp.V(p, phase_slot::Axial, n),
        pp.V(p, phase_slot::Axial + 1, n)));
  }
  if (npr == 12 || (npr == 7 && pat.Uni == 0)) {
    L(F("(A,2F10.5)", " => Further shape parameters (S_L and D_L):", pp.V(p, phase_slot::Axial, n),
        pp.V(p, phase_slot::Axial + 1, n)));
    L("    S_L is source width/detector distance");
    L("    D_L is detector width/detector distance");
  }
  // [bound: read-tch-xy]
  if (npr == 7 && (pp.V(p, phase_slot::X_Tan, n) < 0.0f || pp.V(p, phase_slot::Y_Cos, n) < 0.0f)) {
    // This changes the model, not just the report: X = -0.02 becomes 0.001, while a zero or
    // positive partner keeps its value. The profile block has already printed X and Y by then, so
    // the listing shows the values as entered and the screen tells of the change.
    Write_Screen_Line(" Input X and/or Y parameters negative!");
    Write_Screen_Line("                (value fixed at 0.001)");
    for (int s : {15, 16})
      if (pp.V(p, s, n) < 0.0f) pp.V(p, s, n) = 0.001f;
  }
  if (pat.Nor == 2 || pat.Nor == 3) {
    const auto& pq = Profile_Of(p).Pp[static_cast<std::size_t>(n - 1)];
    // The count is limited to the axes the record can hold, which keeps the loop below inside
    // Pref_hkl. The line with naxes still prints the number as given.
    const int naxes = std::clamp(pq.naxes, 0, static_cast<int>(pq.Pref_hkl.size()));
    L(" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
    L(F("(2I6)", pq.naxes, pq.N_Int_steps));
    L("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    for (int i = 1; i <= naxes; ++i) {
      const auto& ax = pq.Pref_hkl[static_cast<std::size_t>(i - 1)];
      // Each axis takes two neighbouring slots, the March-Dollase parameter and then its fraction:
      // axis 1 uses 85 and 86, axis 2 uses 87 and 88.
      const int md = 83 + 2 * i, fr = 84 + 2 * i;
      L(F("(3F6.2,F12.4,F9.3,F12.4,F9.3)", ax[0], ax[1], ax[2], pp.V(p, md, n), pp.C(p, md, n), pp.V(p, fr, n),
          pp.C(p, fr, n)));
    }
  }
}

void Write_Size_Model_Lines(int p, int n) {
  const Phase_Record& ph = Ph(p);
  // From Str 2 on, neither size nor strain lines are written. The profile block tests the same
  // condition before calling, but this check holds for any other caller too.
  if (ph.Str >= 2) return;
  const Phase_Profile_Record& pr = Profile_Of(p);
  const int m = pr.Size_Model;
  // Model 0 means no size model, so the heading and the description are skipped.
  if (m != 0) {
    L(F("(A,I3,A)", " => The ", m, "th model for size is used"));
    Write_Size_Model_Description(m);
  }
  // At most one detail block follows the description. Models 1 and -1 have an axis, -2 to -9 a
  // list of conditions, and 15 to 22 a coefficient table; the rest, such as 2 to 14, are complete
  // with their text.
  if (m == 1 || m == -1) {
    L(F("(A,3F8.4)", " => Platelet(1) or Needle(-1) axis: ", pr.Size_Axis[0], pr.Size_Axis[1], pr.Size_Axis[2]));
    L("");
  } else if (m >= -9 && m <= -2) {
    Size_Conditions(p, n, m);
  } else if (Harmonics(m)) {
    Harmonic_Coefficients(p, n, m);
  }
  const int s = pr.Strain_Model;
  // Strain lines need Str to be exactly 0. With Str 1 the size lines above are written and the
  // strain model is passed over.
  if (ph.Str == 0 && s != 0) {
    L(F("(A,I2,A)", " => The ", s, "th model for strain is used"));
    L("");
    Write_Strain_Model_Description(s);
    // Model 7 is the only strain model here that refers to a direction, so only it prints the
    // axis.
    if (s == 7) {
      L(F("(A,3F8.4)", " => Microstrain axis: ", pr.Strain_Axis[0], pr.Strain_Axis[1], pr.Strain_Axis[2]));
      L("");
    }
  }
}

void Write_Size_Model_Description(int m) {
  static const std::array<const char*, 6> kAxial = {"00L", "0K0", "H00", "HK0", "H0L", "0KL"};
  // The names are in model order: model 2 picks "00L", model 5 "HK0" and model 7 "0KL".
  if (m >= 2 && m <= 7) {
    L(std::string(" => Only ") + kAxial[static_cast<std::size_t>(m - 2)] + " reflections are broadened by size");
    return;
  }
  // These eight numbers share one text because they differ only in how many conditions the user
  // gives. Returning here leaves -1 and -14 as the only negative models the switch below handles.
  if (m >= -9 && m <= -2) {
    L({" =>  Broadening of Bragg reflections according to the expressions: ",
       "    HL(size) = SZ (0.360/pi^2) Lambda/CosTheta      (2theta space)",
       "    HL(size) = SZ (2.0/pi) d^5 Dtt1 1.E-03           (TOF space)",
       "    HL(size) = SZ 0.5 Dtt1/d 1.E-03                  (energy space)",
       "    SZ is refined for the reflections satisfying n1.H+n2.K+n3.L = n4. n + n5",
       "    (typical of antiphase domains)"});
    return;
  }
  switch (m) {
    // The texts of 1 and -1 differ in the angular factor. Along the axis (Phi = 0) the platelet
    // has its full anisotropic part e and the needle none; at right angles to it the roles are
    // swapped.
    case 1:
      L({" => Platelet-like size effect: Lorentzian FWHM",
         "    modelled as HL*cos(theta) = Y + e cos(Phi): Y isotropic, e anisotropic,",
         "    Phi the angle between [hkl] and the platelet axis [uvw]"});
      break;
    case -1:
      L({" => Needle-like size effect: Lorentzian FWHM",
         "    modelled as HL*cos(theta) = Y + e sin(Phi): Y isotropic, e anisotropic,",
         "    Phi the angle between [hkl] and the needle axis [uvw]"});
      break;
    case 8: L(" => Only satellites are broadened by size effects"); break;
    case 9: L(" => Only h=2n+1,k=2m+1 are broadened by size effects"); break;
    case 10: L(" => Only (H0L) wiht H+L=2n are broadened by size effects"); break;
    case 11: L(" => Only (HKL) with H<>K are broadened by size effects"); break;
    case 12: L(" => Only (HKL) with h=2n+1 are broadened by size effects"); break;
    case 13: L(" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"); break;
    case 14: L({" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 ", "are broadened by size effects"}); break;
    // Unlike the texts above, this one names the reflections that are not broadened. It is a
    // separate model and not a count of 14 conditions.
    case -14:
      L({" => Only (HKL) of the same parity are free ", "from broadening effects (Cu3Au-Antiphase Domains) "});
      break;
    // Models 15 to 22 are those whose coefficients Harmonic_Coefficients prints after this text. A
    // negative number such as -17 also gets that table, but it matches no case here and so has no
    // description.
    case 15:
      L({" => Lorentzian broadening for Monoclinic with b-axis up to",
         "    4th order (Laue class 2/m), Lorentzian component only",
         "    Coefficients: Y00, Y22+, Y22-, Y20, Y44+, Y44-, Y42+, Y42-, Y40", kReference1993});
      break;
    case 16:
      L({" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
         "    to 6th order, Laue class -3 m (hexagonal setting)",
         "    Coefficients: Y00, Y20, Y40, Y43-, Y60, Y63-, Y66+", kReference1993});
      break;
    case 17:
      // The rule for K62 is only told to the user; nothing here sets the coefficient to zero. K62
      // is the fourth coefficient, slot 54.
      L({" => Cubic Anisotropic Broadening using Cubic Harmonics up", "    to 8th order",
         "    Coefficients: K00, K41, K61, K62, K81",
         "    K62 = 0 for Laue class m -3 m (groups 207-230), no restriction for m -3 (groups 195-206)",
         kReference1993});
      break;
    case 18:
      L({" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
         "    to 4th order, Laue class mmm (groups 16-74)", "    Coefficients: Y00, Y20, Y22+, Y40, Y42+, Y44+",
         kReference1993});
      break;
    case 19:
      L({" => Hexagonal Anisotropic Broadening using Spherical Harmonics up", "    to 6th order",
         "    Coefficients: Y00, Y20, Y40, Y60, Y66+, Y66-",
         "    Y66- = 0 for 6/mmm (groups 177-194), no restriction for 6/m (groups 168-176)", kReference1993});
      break;
    case 20:
      L({" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
         "    Laue class -3 (groups 143-148), hexagonal setting", "    Coefficients: Y00, Y20, Y40, Y43-, Y43+",
         kReference1993});
      break;
    // The coefficients need two rows in the table: Y44- falls in slot 55 at the end of the first
    // group but one, and Y64+ and Y64- in slots 57 and 58.
    case 21:
      L({" => Tetragonal Anisotropic Broadening using Spherical Harmonics up", "    to 6th order",
         "    Coefficients: Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
         "    Y44- = 0 and Y64 = 0 for 4/mmm (groups 89-142), no restriction for 4/m (groups 75-88)",
         kReference1993});
      break;
    case 22:
      L({" => Triclinic Anisotropic Broadening using Spherical Harmonics up", "    to 2nd order",
         "    Coefficients: Y00, Y20, Y21+, Y21-, Y22+, Y22-", kReference1993});
      break;
    default: break;
  }
}

// The caller has already written the line with the model number, so a number without a case here
// leaves just that line and a blank one.
void Write_Strain_Model_Description(int n) {
  switch (n) {
    // Reflections with H = K stay sharp because the difference of squares vanishes. For H00 the
    // quotient H*H/(a*a)/SQ is 1 and the width is 2 P e.
    case 1:
      L({" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM = 2.0 P e ABS(H*H-K*K)/(a*a)/SQ", kStrainP});
      break;
    case 2: L({" => Strain along a-axis ", "    Gaussian FWHM = 2.0 P e H*H/(a*a)/SQ", kStrainP}); break;
    case 3:
      L({" => Strain along [110] in a monoclinic P112/m lattice ",
         "    Gaussian FWHM = P e {(H+K)/(a cos(gam/2))}^2/(2 SQ)", kStrainP});
      break;
    // The two directions add as squares. D2 vanishes for H = K and D1 for H = -K, so those
    // reflections each depend on one parameter alone.
    case 4:
      L({" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ", "    FWHM^2 = D1^2 + D2^2",
         "    D1 = P e1 {(H+K)/(a cos(gam/2))}^2/(2 SQ)", "    D2 = P e2 {(H-K)/(b sin(gam/2))}^2/(2 SQ)", kStrainP});
      break;
    case 5:
      L({" => Strain along a and/or b in an orthorrombic lattice ",
         "    FWHM^2 = 4 P^2 {sx^2 (h/a)^4 + sy^2 (k/b)^4 + 2 corr(ab) sx sy (h/a)^2 (k/b)^2}/SQ^2",
         "    Refined parameters: sx, sy, corr(ab)", kStrainP});
      break;
    case 6:
      L({" => Strain along a, b and c in an orthorrombic lattice ", "    corr(a,b) = corr(a,c) = -1, corr(b,c) = 0",
         "    FWHM^2 = 4 P^2 {sx^2 (h/a)^4 + sy^2 (k/b)^4 + sz^2 (l/c)^4}/SQ^2",
         "    Refined parameters: sx, sy, sz", kStrainP});
      break;
    // The width is largest for reflections along [S1,S2,S3] and falls to zero for those at right
    // angles to it.
    case 7:
      L({" => Uniaxial strain along a direction [S1,S2,S3] ",
         "    Gaussian FWHM = P E cos(Phi): E refined, Phi the angle between [hkl] and [S1,S2,S3]", kStrainP});
      break;
    case 8:
      L({" => Strain adapted for hexagonal lattices   ", "    3 parameters: Saa, Scc, Cac",
         "    SQ = A (h^2+k^2+hk) + C l^2", "    Var(SQ) = Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2",
         "    FW^2 = Var(SQ) (P/SQ)^2", kStrainP});
      break;
    // This is the one strain text without the line for P: its formula contains tan(theta)
    // directly.
    case 9:
      L({" => Strain adapted for compounds LaNi5-like. Formula by:  ", "    J. Less-Common Met. 129, 105-114 (1987)",
         "    4 parameters: Gaussian FWHM = Sqrt(Sum S(j)) tan(theta)", "    S(1) = Par(1)",
         "    S(2) = l^4/(h^2+k^2+l^2) Par(2)", "    S(3) = (h^2k^2+k^2l^2)/(h^2+k^2+l^2) Par(3)",
         "    S(4) = h^2k^2/(h^2+k^2+l^2) Par(4)"});
      break;
    // For h00 reflections the variance is Saa^2 h^4 and SQ is A h^2, so FW = P Saa/A for every
    // order h. The correlations matter only when at least two indices differ from zero.
    case 10:
      L({" => Strain adapted for Orthogonal lattices   ", "    6 parameters: Saa, Sbb, Scc, Cab, Cac, Cbc",
         "    SQ = A h^2 + B k^2 + C l^2", "    Var(SQ) = Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4",
         "            + 2 Saa Sbb Cab h^2 k^2 + 2 Saa Scc Cac h^2 l^2 + 2 Sbb Scc Cbc k^2 l^2",
         "    FW^2 = Var(SQ) (P/SQ)^2", kStrainP});
      break;
    // Compared with model 10, the hk term of the cell adds Sdd and its correlation Ccd with Scc.
    // Both drop out when h or k is 0; a 00l reflection depends on Scc alone, with FW = P Scc/C.
    case 11:
      L({" => Strain in Monoclinic lattices (001-> 2-fold axis)",
         "    8 parameters: Saa, Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd", "    SQ = A h^2 + B k^2 + C l^2 + D hk",
         "    Var(SQ) = Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2",
         "            + 2 Saa Sbb Cab h^2 k^2 + 2 Saa Scc Cac h^2 l^2 + 2 Sbb Scc Cbc k^2 l^2",
         "            + 2 Scc Sdd Ccd h k l^2", "    FW^2 = Var(SQ) (P/SQ)^2", kStrainP});
      break;
    default: break;
  }
}

}  // namespace rivano
