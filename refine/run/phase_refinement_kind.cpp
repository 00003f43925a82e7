/*
 * Reports what kind of refinement each phase undergoes, mostly from its Jbt code, with long
 * explanations in the listing and short lines carrying the phase number in the summary. The
 * functions are separate steps that the caller runs per phase, two of them also per pattern
 * because they read Irf. Three effects go beyond text: Str is cleared for integrated intensities,
 * the shared divergence-stop flag is cleared for fixed-scale profile matching, and an illegal Jbt
 * and Irf pair stops the run.
 */
#include "refine/run/phase_refinement_kind.h"

#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

void L(const std::string& text) { units::Write_Record(kListing, text); }
void S(const std::string& text) { units::Write_Record(kSummary, text); }
// Trailing blanks are trimmed before the number is added in a field of three, so a text ending in
// "phase:" or "phase: " gives the same "phase:  2" for phase 2.
std::string With_Phase(std::string_view text, int p) {
  return std::string(ftext::Trim(text)) + fortio::Format("(I3)", p);
}
void Both_With_Phase(std::string_view text, int p) {
  L(With_Phase(text, p));
  S(With_Phase(text, p));
}
// The listing gets the text, the summary the text with " for phase:" and the number.
void Kind(const std::string& text, int p) {
  L(text);
  S(With_Phase(text + " for phase:", p));
}
// Phases count from 1 and p is used unchecked, so every caller must pass the number of an existing
// phase. The reference is to the model's own record: writing through it changes the phase.
Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }

}  // namespace

// One state for the whole program, created on first use and kept between calls; what one phase
// changes in it holds for the phases that follow.
Refinement_Kind_State& Refinement_Kind_Data() {
  static Refinement_Kind_State state;
  return state;
}

void Write_Phase_Output_Request(int p) {
  const Phase_Record& ph = Ph(p);
  // Jvi counts only when More is nonzero; otherwise the phase has no output request to report.
  if (ph.More == 0) return;
  const char* text = nullptr;
  if (ph.Jvi == 1)
    text = " => Schakal File (*.sch) is output for phase:";
  else if (ph.Jvi == 2)
    text = " => STRUPLO File (*.sch) is output for phase:";
  else if (std::abs(ph.Jvi) == 11 || std::abs(ph.Jvi) == 12)
    text = " => Clusters of overlapped reflections is output for phase:";
  if (text) Both_With_Phase(text, p);
}

// Acts only when Irf of phase p in pattern n is 4 or -4. The sign matters just for the extra lines
// about partial structure factors.
void Write_Integrated_Intensity_Lines(int p, int n) {
  Phase_Record& ph = Ph(p);
  const int irf = ph.Irf[static_cast<std::size_t>(n - 1)];
  if (std::abs(irf) != 4) return;
  // Str belongs to the phase, not to the pattern, so one pattern with integrated intensities
  // clears it for the phase as a whole.
  ph.Str = 0;
  Both_With_Phase(" => Integrated intensities or Flipping Ratios as observations for phase: ", p);
  if (irf == -4) {
    L("    Partial Structure Factors, Fp=A+iB, read from file");
    S("    Partial Structure Factors, Fp=A+iB, read from file");
  }
}

// The tests are independent and not a chain, so a phase can collect several lines. A Jbt of 15
// with time-reversal operations gives the modulated line, the crystal and magnetic line and the
// time-reversal line. Jbt of 2 or 3, with either sign, has no line here and is left to
// Write_Profile_Matching_Lines.
void Write_Refinement_Kind_Lines(int p) {
  const Phase_Record& ph = Ph(p);
  const int jbt = ph.Jbt, ajbt = std::abs(jbt);
  if (jbt == 0) Kind(" => Crystal Structure Refinement", p);
  static const char* const kLayer[3] = {"along a: x-coordinates", "along b: y-coordinates", "along c: z-coordinates"};
  const int axis = Commands_Of(p).Layer_Axis;
  // Guards the lookup in kLayer, which has three entries: axis 1 takes the first. Any other value
  // means no layered-structure line.
  if (axis >= 1 && axis <= 3) {
    const std::string text = std::string(" => Layered structure ") + kLayer[axis - 1] +
                             " in Angstroms trasformed to fractional ";
    L(text);
    // The text already ends in a blank, so the phase suffix is added by hand; Kind would put a
    // second blank before it.
    S(With_Phase(text + "for phase:", p));
  }
  if (ajbt == 4) {
    L(" => Structural model: Rigid-Body refinement");
    Write_Rigid_Body_Banner(p);
    S(With_Phase(" => Rigid-Body refinement for phase:", p));
  }
  if (jbt == 6) Kind(" => Structural model: Refinement in terms of amplitudes of symmetry modes", p);
  if (jbt == -6)
    Kind(" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes", p);
  if (jbt == 1) Kind(" => Magnetic Structure Refinement", p);
  if (jbt == -1) Kind(" => Magnetic Structure Refinement (Spherical)", p);
  if (ajbt == 10 || ajbt == 15) {
    if (ajbt == 15) L(" => Modulated structure description");
    // The sign of Jbt chooses the description: -10 and -15 are the spherical variants, 10 and 15
    // the plain ones. Both sizes share these sentences.
    Kind(jbt < 0 ? " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"
                 : " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement",
         p);
  }
  if (ph.Hel == 1) {
    L(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
    L("    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
    S(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
  }
  if (ph.Hel == 2) {
    L(" => Multi Helical structure described in real space");
    L("    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)");
    L("    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
    L("    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)");
    L("    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
    S(" => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase ");
  }
  if (ajbt == 5) {
    L(" => Magnetic model provided by user");
    Write_Cone_Model_Comments(p);
    S(With_Phase(" => Magnetic model provided by user for phase:", p));
  }
  if ((ajbt == 10 || ajbt == 15) && Symmetry_Of(p).Time_Reversal_Count > 0)
    L(" => Time reversal operations used to describe magnetic symmetry");
}

// Does nothing for a pattern of integrated intensities, as told by the caller's flag; there
// neither the scale lines nor the check of Irf applies.
void Write_Profile_Matching_Lines(int p, int n, bool integrated_pattern) {
  if (integrated_pattern) return;
  const Phase_Record& ph = Ph(p);
  const int jbt = ph.Jbt;
  const int irf = ph.Irf[static_cast<std::size_t>(n - 1)];
  if (std::abs(jbt) == 2) {
    Kind(" => Profile Matching (fixed scale)", p);
    // The flag is shared by all phases and is not raised again here, so a single fixed-scale phase
    // is enough to clear it. The variable-scale case leaves it alone.
    Refinement_Kind_Data().Divergence_Stop_Allowed = false;
    if (jbt == 2) L(" => Input data if irf=2: Integrated Intensities");
    if (jbt == -2) L(" => Input data if irf=2: F(H)^2");
  }
  if (std::abs(jbt) == 3) {
    Kind(" => Profile Matching (variable scale)", p);
    if (jbt == 3) L(" => Input data if irf=2: Integrated Intensities");
    if (jbt == -3) L(" => Input data if irf=2: F(H)^2");
    // Variable-scale matching requires Irf 2 in this pattern: Jbt 3 with Irf 0 stops the run,
    // while Jbt 2 with Irf 0 passes. The two detail lines are written first because the box that
    // follows ends the run.
    if (irf != 2) {
      Write_Stop_Detail(fortio::Format("(A,I3)", "  Illegal JBT and IRF for phase:", p));
      Write_Stop_Detail("  If ABS(JBT)=3 then IRF must be = 2");
      Show_Stop_Warning_Box(" Illegal JBT and IRF ", true);
      return;
    }
  }
  // Not tied to profile matching: any phase with Irf 3 gets it, except one with Jbt 3 or -3, which
  // has already left above.
  if (irf == 3) L(" => Reflection list & partial structure factors read from file");
}

void Write_Phase_Counts(int p) {
  const Phase_Record& ph = Ph(p);
  L(fortio::Format("(A,I3)", " =>-------> Data for PHASE:", p));
  // For Jbt of 1 or 5, with either sign, the third count is the magnetic moment constraints (Mom);
  // every other phase, including the combined kinds 10 and 15, shows the angle constraints (Ang)
  // instead.
  if (std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5)
    L(fortio::Format("(A,I5,A,I5,A,I5)", " => Number of atoms: ", ph.Nat, " => Number   of   distance    constraints: ",
                     ph.Dis, " => Number of magnetic moment constraints: ", ph.Mom));
  else
    L(fortio::Format("(A,I5,A,I5,A,I5)", " => Number of atoms: ", ph.Nat, " => Number of distance  constraints: ", ph.Dis,
                     " => Number of angle     constraints: ", ph.Ang));
}

// Goes to the listing only; Write_Refinement_Kind_Lines calls it for Jbt 4 or -4 and then puts its
// own single line in the summary.
void Write_Rigid_Body_Banner(int p) {
  L(fortio::Format("(A,I3)", " ==>  Rigid Body constraints for phase ", p));
  L("==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==");
  L("     Written by the Rivano Suite developers, structure-refinement laboratory  ");
  L("                 See Rivano Manual for more informations");
  L("                 =========================================");
}

// Explains the atom parameters P6 to P10 to the reader of the listing, for Jbt 5 or -5. It is
// fixed text: apart from the phase number in the heading, nothing is taken from the phase.
void Write_Cone_Model_Comments(int p) {
  L(fortio::Format("(A,I3)", " ==> Comments on Magnetic Refinement of phase:", p));
  L("    Magnetic structure factor calculated for a conical");
  L("    structure following the reference:");
  L("");
  L("  -> Conical spiral structures: Phys. Rev. 126(2), 556 (1962)");
  L("");
  L("  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
  L("  -> P7 is the half-angle cone of the atom (degrees)");
  L("  -> P8 is the magnetic phase of the atom ");
  L("  -> P9    of the first atom correspond to Phi");
  L("  -> P10   of the first atom correspond to Theta");
  L("  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
  L("");
  L("   It is recommended to generate the reflections using L-1 as ");
  L("   Space group symbol and use for conical structures the value");
  L("   IRF=0 (Generates satellites+ fundamentals). For a pure helix");
  L("   IFR=-1 (only satellites are generated)");
  L("   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
  L("   ");
}

}  // namespace rivano
