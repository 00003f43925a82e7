/*
 * Turns the numeric codes of a pattern header into fixed report sentences, sent to the listing,
 * the summary or both. Each writer checks the pattern number, reads the header or instrument
 * record through pcr, and picks its text by a switch or a chain of tests; a code with no text
 * mostly leaves no line. Some writers do more than report: they raise the caller's X-ray flag,
 * change Ppl or Ls3 in the pattern header, fill the Gauss-Legendre tables or stop the run. Their
 * order against code that reads those values therefore matters.
 */
#include "refine/run/pattern_texts.h"

#include <cstdlib>
#include <string>

#include "lib/peaks/axial_peak_shapes.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

namespace {

// Output unit numbers: Out writes to the listing, Sum to the summary, and Both to the two in that
// order.
constexpr int kListing = 7;
constexpr int kSummary = 8;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }
void Sum(const std::string& line) { units::Write_Record(kSummary, line); }
void Both(const std::string& line) {
  Out(line);
  Sum(line);
}
// Pattern numbers count from 1. The writers test this before they touch a pattern record, so a
// number outside 1..NPATT gives no output and no change.
bool Valid(int n) { return n >= 1 && n <= lim::NPATT; }

void Axial_Divergence_Note() {
  Out("    This function is convoluted with asymmetry due to axial ");
  Out("    divergence as formulated by: ");
  Out("    L.W. Finger and D.E. Cox, J. Appl. Cryst. 17, 47 (1984)");
  Out("    and using the method of:");
  Out("    L.W. Finger, D.E. Cox and A.P. Jephcoat, J. Appl. Cryst. 27, 892 (1994)");
  Out("    The calculation is adapted from the published routine PROFVAL of that paper,");
  Out("    as described by L.W. Finger, J. Appl. Cryst. 31, 111 (1998)");
}

// The tables are shared by all patterns and phases, so the ready flag keeps a second profile text
// from computing them again.
void Fill_Gauss_Legendre() {
  if (!gemlat::Gauss_Legendre_Ready) gemlat::Init_Gauss_Legendre_Tables();
}

// Shared by profile functions 5 and 12, which differ in the axial-divergence asymmetry that 12
// adds.
void Eta_Variable_Lines() {
  Out(" => Pseudo-Voigt function (ETA variable)");
  Out("                 X-parameter correspond to: ETA=ETA0+X*2theta");
  Out("                       pV(x)= ETA*L(x)+(1-ETA)*G(x)");
}

}  // namespace

// xray comes in with the caller's value and is only ever raised here, by Job 2. For any other job
// the geometry line depends on what the caller set before the call.
void Write_Radiation_Texts(int n, bool& xray) {
  if (!Valid(n) || pcr::H().Cry != 0) return;
  const Pattern_Header& p = pcr::Pat(n);
  if (p.Job == 2) {
    xray = true;
    Out(" => Pattern calculation, X-ray");
  }
  // Tested after the Job 2 step, so a calculated X-ray pattern gets its geometry line in the same
  // call.
  if (xray) {
    const char* geometry = nullptr;
    switch (p.Ilo) {
      case 0: geometry = "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"; break;
      case -1: geometry = "    Lorentz-Polarisation not applied: profile LP-corrected"; break;
      case 1: geometry = "    Flat plate with PSD"; break;
      case 2: geometry = "    Transmission Geometry (Flat Sample)"; break;
      case -2: geometry = "    Debye-Scherrer Geometry (X-rays)"; break;
      case 3: geometry = "    Synchrotron Debye-Scherrer Geometry"; break;
      default: break;
    }
    // An Ilo outside -2..3 leaves the pointer null, and no geometry is written.
    if (geometry) Both(geometry);
  }
  switch (p.Uni) {
    case 1: Both(" => Abcisa variable is T.O.F. in microsecs"); break;
    case 2: Both(" => Abcisa variable is Energy in Kev"); break;
    case 3: Both(" => Abcisa variable is Q in recipr. Angstr"); break;
    case 4: Both(" => Abcisa variable is S in recipr. Angstr"); break;
    default: break;
  }
  // The sign of Job is ignored in these two tests: 3 and -3 both give the neutron line, and 5 or
  // -5 both stop the run. A Job of 4 passes with neither.
  if (std::abs(p.Job) == 3) Out(" => Pattern calculation, Neutrons");
  if (std::abs(p.Job) >= 5) Show_Stop_Warning_Box(" Invalid JOBTYP ", true);
}

void Write_Preferred_Orientation_Text(int n) {
  if (!Valid(n)) return;
  switch (pcr::Pat(n).Nor) {
    case 1: Out(" => March-Dollase model for preferred orientation"); break;
    case 2: Out(" => Multi-axial March-Dollase model for preferred orientation"); break;
    case 3: Out(" => Multi-axial March-Dollase-Wright model for preferred orientation"); break;
    default: break;
  }
}

// Only code 0 has a sentence; any other Iwg leaves the report silent about weights.
void Write_Weights_Text(int n) {
  if (Valid(n) && pcr::Pat(n).Iwg == 0) Out(" => Conventional weights: w=1.0/Variance(yobs)");
}

void Write_Background_Text(int n) {
  if (!Valid(n)) return;
  Pattern_Header& p = pcr::Pat(n);
  // The sign of the background code is held apart from its size, so the signed code is rebuilt
  // here whatever sign Nba itself carries. With Nba 8 and Background_Sign -1 it becomes -8, which
  // selects splines between 8 points; with sign +1 it stays 8 and selects linear interpolation.
  const int nba = p.Background_Sign < 0 ? -std::abs(p.Nba) : std::abs(p.Nba);
  if (nba == 0) {
    Out(" => Background refined by polynomial function");
  } else if (nba == 1) {
    Out(" => Background read from file");
  } else if (nba == -1) {
    Out(" => Background refined by Debye-like and Polynomial functions");
  } else if (nba == -2) {
    Out(" => Background adjusted by Fourier filtering ");
    // The background file it writes is the run's: the control file keeps its own Ppl.
    Hold_Output_Flags(p);
    // Set after Hold_Output_Flags has been given the header, since the call could otherwise only
    // see the changed value. From here on Write_Plot_Option_Text reports the *.bac background file
    // for this pattern.
    p.Ppl = 2;
  } else if (nba == -3) {
    Out(" => Background adjusted by 12-terms polynomial function ");
  } else if (nba == -4) {
    Out(" => Background adjusted by 12/18-terms cosine Fourier series ");
  } else if (nba == -5) {
    Out(" => Background adjusted by 24-terms Chebychev polynomials ");
  } else if (nba <= -6) {
    // Codes -1 to -5 are taken by the methods above, so a spline background starts at 6 points.
    // The minus sign turns the code back into a count: -12 prints 12.
    Out(F("(A,I4,A)", " => Background interpolated by cubic splines between the ", -nba, " points given"));
  } else {
    // Reached only with 2 or more, because 0, 1 and every negative code have been handled; the
    // code is itself the number of points.
    Out(F("(A,I4,A)", " => Background linearly interpolated between the ", nba, " points given"));
  }
}

void Write_Profile_Function_Text(int n) {
  if (!Valid(n)) return;
  Write_Profile_Function_Text(n, pcr::Pat(n).Npr);
}

// npr is passed in so that a phase can have a function other than the pattern's Npr. The abscissa
// type still comes from pattern n, and it decides between the two texts of function 7. A number
// without a case writes nothing.
void Write_Profile_Function_Text(int n, int npr) {
  if (!Valid(n)) return;
  const Pattern_Header& p = pcr::Pat(n);
  switch (npr) {
    case 4:
      Out(" => Tripled pseudo-Voigt function (ETA unique)");
      Out("      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ");
      Out("          D = Shp1*tan(theta)      ");
      Out("      pV(x) = ETA*L(x)+(1-ETA)*G(x)");
      break;
    case 5: Eta_Variable_Lines(); break;
    case 6:
      Out(" => Normalized Pearson VII (m exponent variable)");
      Out("                 X and Y parameters correspond to:");
      Out("                m=m0+100*X/2theta+10000*Y/2theta**2 ");
      break;
    case 7:
      if (p.Uni == 1) {
        Out(" => T-C-H Pseudo-Voigt function for Time-of-flight");
        Out("    This function is supposedly appropriate for pulse-shaping TOF machines ");
      } else {
        Out(" => T-C-H Pseudo-Voigt function ");
        Axial_Divergence_Note();
      }
      Out("");
      // Stands after both branches, so function 7 has its tables ready for time-of-flight patterns
      // as well as for angular ones.
      Fill_Gauss_Legendre();
      break;
    case 8: Out(" => Numerical profile provided by user in file GLOBAL.SHP"); break;
    case 9:
    case 10:
      Out(" => T.O.F Profile Function #1 ");
      Out("    Decay double Exponential convoluted with pseudo-Voigt:");
      Out("    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ");
      Out("                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  ");
      break;
    case 11:
      Out(" => Split pseudo-Voigt function ");
      Out("    For x<=0 eta and FWHM (H) are different than for x>0");
      Out("     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)");
      Out("     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)");
      Out("   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}");
      Out("   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)");
      break;
    case 12:
      Eta_Variable_Lines();
      Axial_Divergence_Note();
      Out("");
      Fill_Gauss_Legendre();
      break;
    case 13:
      Out(" => T.O.F Profile Function #3 ");
      Out("    Ikeda-Carpenter function convoluted with pseudo-Voigt:");
      Out("    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  ");
      break;
    default: break;
  }
}

void Write_Plot_Option_Text(int n) {
  if (!Valid(n)) return;
  switch (pcr::Pat(n).Ppl) {
    case 1: Out(" => Generate line printer plot"); break;
    case 2: Out(" => Generate bacground file *.bac"); break;
    case 3: Out(" => Difference curve in file *.bac "); break;
    default: break;
  }
}

// Besides writing, this changes the pattern header in a one-phase run, so code that reads Ls3 sees
// a different value before and after the call.
void Write_Data_Format_Lines(int n) {
  if (!Valid(n)) return;
  Pattern_Header& p = pcr::Pat(n);
  const char* text = nullptr;
  switch (p.Ins) {
    case 0: text = " => Data supplied in free format for pattern:"; break;
    case 1: text = " => Data in R7A,R8B (KES) format for pattern:"; break;
    case 2: text = " => Data in R7B(KES) format, Step=0.2 in 2theta for pattern:"; break;
    case 3: text = " => Data in R7B,R52 format for pattern:"; break;
    case 4:
    case -4: text = " => Data in BNBL(Synchrotron) format for pattern:"; break;
    case 5: text = " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:"; break;
    case 6: text = " => Data in R7A,R8B format as prepared by R7A(R8B)SUM for pattern:"; break;
    case 7: text = " => Data in R6,R52L format for pattern:"; break;
    case 8: text = " => Data in DMC format at Wurenlingen for pattern:"; break;
    case 9: text = " => UXD data from Socabim Eva-2 Software for pattern:"; break;
    case 10: text = " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:"; break;
    case 11:
    case -11: text = " => Variable time data collection (format as LHPM) for pattern:"; break;
    case 12: text = " => Data read from GSAS file for pattern:"; break;
    default: break;
  }
  // A known format is announced in both outputs after a blank line. An unknown Ins is reported in
  // the summary alone, and the run goes on from here.
  if (text) {
    Both("");
    Both(F("(A,I3)", text, n));
  } else {
    Sum(F("(A,I3)", " => Invalid instr parameter for pattern:", n));
  }
  // Works on the header itself, not on a copy, and does so even when the format code was not
  // recognised.
  if (pcr::H().Nph == 1) p.Ls3 = 0;
  if (p.Ls2 == 1) Out(" => Print corrected data");
  if (std::abs(p.Ls2) == 4) Out(" => Plot pattern at each cycle");
  if (p.Ana == 1) Sum(" => Analysis of refinement at the end");
}

// Uni of 1 or more means an abscissa of time of flight, energy, Q or S, for which the block is
// left out entirely.
void Write_Wavelength_Block(int n) {
  if (!Valid(n) || pcr::Pat(n).Uni >= 1) return;
  const Pattern_Header& p = pcr::Pat(n);
  const Pattern_Instrument& in = pcr::Inst(n);
  Both(F("(A,2F8.5)", " => Wavelengths: ", in.Lambda[0], in.Lambda[1]));
  Both(F("(A,F8.4)", " => Alpha2/Alpha1 ratio: ", in.Weight[1]));
  if (in.Ratio_Sign == 1) Both(" => Different U,V,W parameters for Lambda(2) will be read");
  Both(F("(A,F8.4)", " => Cos(Monochromator angle)= ", in.Cthm));
  if (p.Ins == 4) Both(F("(A,F8.4)", " => Polarization= ", in.Rpolarz));
  Both(F("(A,F8.3,A)", " => Asymmetry correction for angles lower than ", in.AsyLim, " degrees"));
  Both(F("(A,2F8.4)", " => Absorption correction (AC), muR-eff = ", in.muR, in.muR2));
  // The small threshold treats a muR of practically zero as no absorption: the values above are
  // still printed, but no geometry formula is named. A muR of 0.5 with Iabscor 2 names the Hewat
  // formula.
  if (in.muR > 1.0e-6f) {
    switch (in.Iabscor) {
      case 1: Both(" => AC : Transmission geometry (STOE)"); break;
      case 2: Both(" => AC : Cylinder Debye-Scherrer (Hewat formula)"); break;
      case 4: Both(" => AC : Cylinder Debye-Scherrer (Sabine-Hunter-Sabine formula)"); break;
      default: break;
    }
  }
}

// Only reports the factor; no intensity is scaled here. The line needs the X-ray flag, a positive
// t0 and an Ilo of 0, 3 or -1, so flat-plate PSD (1) and transmission (2) geometries never get it.
void Write_Low_Angle_Line(int n, bool xray) {
  if (!Valid(n)) return;
  const float t0 = pcr::Inst(n).Sent0;
  const int ilo = pcr::Pat(n).Ilo;
  if (t0 > 0.0f && (ilo == 0 || ilo == 3 || ilo == -1) && xray)
    Out(F("(A,F8.2)", " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=", t0));
}

}  // namespace rivano
