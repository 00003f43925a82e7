// Position, widths, intensity factor and stored derivatives of one reflection of a
// constant-wavelength 2theta pattern in the pseudo-Voigt calculation modes: every phase has
// the Thompson-Cox-Hastings profile, with sample strain, size and anisotropic shift, the
// instrumental terms of the resolution file, satellites of propagation vectors and
// individually refined reflections. The profile routine evaluates the points from what is
// stored here.
//
// The routine works on records the caller prepares once per cycle (the phase in the
// pattern, the pattern) and on the reflection's own values; the intensity factor comes from
// the structure-factor member that the phase's description selects, called through a
// function the caller gives.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refine/profile/anisotropic_shift.h"
#include "refine/profile/size_broadening.h"
#include "refine/profile/strain_broadening.h"
#include "refine/profile/width_derivatives.h"
#include "refine/profile/intensity_corrections.h"
#include "refine/pcr/strf_dispatch.h"

namespace rivano {

// The members of one reflection, as the job-code table of the structure-factor family
// chooses them for every refinement road: `main` gives the intensity factor; `magnetic`,
// when not None, adds a magnetic part that is also kept apart (the background tail of the
// pattern). The two joint members give both parts at once. Held: profile matching, the
// reflection keeps the intensity factor it holds; a main None otherwise gives 0.
struct Strf_Plan {
  Strf_Member main = Strf_Member::None;
  Strf_Member magnetic = Strf_Member::None;
  bool Held = false;
  bool Keeps_Magnetic() const {
    return magnetic != Strf_Member::None || main == Strf_Member::Nuclear_Magnetic ||
           main == Strf_Member::Modes_Magnetic;
  }
};

// What selects the members: the job code and the magnetic description of the phase.
struct Strf_Description {
  int Jbt = 0, Isy = 0, Hel = 0, MagMat = 0, Nvk = 0;
  std::vector<int> Kvec_Magnetic;   // per propagation vector: 1 when it carries moments
};

// The members for a reflection of propagation-vector number ivk (0: a main reflection;
// for a magnetic space group the reflection's class code, which names no vector).
Strf_Plan Select_Strf_Members(const Strf_Description& d, int ivk);

// One call of a member: fc2 the intensity factor (the nuclear part for the joint members),
// fc2_mag the magnetic part of the joint members; deriv receives the derivatives.
struct Strf_Call {
  Strf_Member member = Strf_Member::None;
  int iref = 0;
  std::array<float, 3> hkl{};       // the reflection vector (with its propagation vector)
  std::array<int, 3> ihkl{};        // the integer indices
  int ivk = 0;
  float ss = 0;                     // (sin theta / lambda)^2
};
using Strf_Function = std::function<void(const Strf_Call& call, float& fc2, float& fc2_mag, std::span<float> deriv)>;

// A refined-parameter number with the multiplier of its code (the value itself is held
// elsewhere): a shift of parameter Number moves the value by Multiplier times the shift.
struct Refined_Code {
  int Number = 0;
  float Multiplier = 1;
  Refined_Code() = default;
  Refined_Code(int number, float multiplier = 1) : Number(number), Multiplier(multiplier) {}  // NOLINT: from a number
};

// One component of a propagation vector with its refined-parameter number and multiplier.
struct Kvec_Component {
  float Value = 0;
  int Number = 0;
  float Multiplier = 1;
};

// The phase in one pattern, as the cycle has it.
struct Pv_Phase {
  int Number = 1;                // the phase number, named in the listing
  int Npr = 7;                   // the basic modes: 5, 7 or 12
  bool Contributes = true;
  Strf_Description Description;
  Refined_Value Scale, U, V, W, U2, V2, W2, GauSiz, X, Y, Xi, S_L, D_L, Shape1;
  std::array<Refined_Value, 4> Asy{};   // Asy1 .. Asy4
  std::array<Refined_Value, 6> Cell{};  // Cell_A .. Cell_F
  std::array<Refined_Code, 15> Strain_Number{};  // P1 .. P15
  std::array<Refined_Code, 9> Size_Number{};     // Q1 .. Q9
  std::array<Refined_Code, 21> Shift_Number{};   // T1 .. T21 (values 64 .. 84)
  std::array<Refined_Code, 2> Shift_Number_1_2{};   // values 39 and 40 (also T1 and T2)
  int Str = 0, Size_Model = 0, ModS = 0;
  std::vector<std::array<Kvec_Component, 3>> Kvec;
  Strain_Model_Data Strain;
  Size_Model_Data Size;
  Shift_Model_Data Shift;
  PO_Settings PO;
};

struct Pv_Pattern {
  std::array<float, 2> Lambda{};
  bool Lambda2_Widths = false;   // a negative Ratio: Lambda2 reflections use U-Lam2 ..
  float AsyLim = 0;
  bool Displacement = false;     // Job 1 or 3, or Ilo 3 or -2
  Refined_Code Zero_Number, SyCos_Number, SySin_Number, Lambda_Number;
  int NPAR = 0;
};

// One reflection of the list.
struct Pv_Reflection {
  int iref = 1;
  int kk = 1;                      // wavelength index
  std::array<int, 3> hkl{};
  int ivk = 0;                     // IHKL
  float GGI = 0, CCI = 0;          // instrumental terms
  float FF = 0;                    // the intensity factor held (profile matching)
  float FHASEN = 0;                // its stored phase (shift model 2)
  bool Spec_Ref = false;           // its own corrections:
  std::array<Refined_Value, 5> Corr{};   // DHG2_ref, DHLo_ref, Shft_ref, DUS1_ref, DYG2_ref
};

struct Peak_Output {
  bool Computed = false;           // false beyond the wavelength's limit: nothing to store
  // Two_Theta in double, as the general profile's T_B: the peak moves smoothly.
  double Two_Theta = 0;
  float Fwhm = 0, d = 0, HG = 0, HL = 0, Eta = 0;
  float FF = 0, CORR = 1, Tan_Theta = 0, Tan_2Theta = 0, HSS = 0;
  bool Asym_Corrected = false;
  bool Has_Magnetic = false;       // Magnetic goes to the pattern's background tail
  float Magnetic = 0;
  bool HG_Negative = false, HL_Negative = false;
  float HG2 = 0;                   // HG^2 as its terms give it, before the clamp
  std::vector<std::string> Listing;   // lines for the run listing
  std::vector<float> DERSTO;       // NPAR entries
};

void Calc_Peaks_Cm_Pv(const Pv_Pattern& pat, const Pv_Phase& ph, const Pv_Reflection& r, const Strf_Function& strf,
                      Peak_Output& out);

// What each refined parameter of the phase (and of the reflection's own corrections) acts
// on, for the profile's chain rule: NPAR entries, Intensity for every parameter not named.
std::vector<Width_Factor> Pv_Width_Classes(const Pv_Pattern& pat, const Pv_Phase& ph, const Pv_Reflection* r = nullptr);

// Pieces shared by the peak routines of the basic and pseudo-Voigt modes.
namespace peak_detail {
struct Reflection_Angle {
  Metric_Matrix M{};    // the metric coefficients as a matrix
  float s = 0, q = 0;   // 1/d^2, lambda^2/4
  float sin2 = 0, cos2 = 0, t = 0, theta = 0, cs = 0, tan2t = 0;
  // 2theta in degrees from the metric summed in double (see Cw_Peak::T_B).
  double two_theta = 0;
};
// False beyond the wavelength's limit.
bool Angle_Of(const std::array<Refined_Value, 6>& cell, const std::array<float, 3>& h, float lambda,
              Reflection_Angle& a);
// The intensity factor by the plan's members; magnetic receives the part kept apart.
float Intensity_Of(const Strf_Plan& plan, const Strf_Call& call, float ff_held, const Strf_Function& strf,
                   std::span<float> deriv, float& magnetic);
// The entries of scale, cell, zero, systematic shifts, wavelength and asymmetry; two_theta is
// the reflection's stored position (degrees), at which the profile takes the systematic
// shifts.
void Common_Entries(const Pv_Pattern& pat, const Pv_Phase& ph, const Reflection_Angle& a,
                    const std::array<float, 3>& h, float I, bool asym, float two_theta, std::span<float> deriv);
PO_Reflection PO_Of(const Reflection_Angle& a, const std::array<float, 3>& h, float d, float I);
// The Gaussian parameters of the reflection's wavelength.
struct Gaussian_Set {
  const Refined_Value *U, *V, *W;
};
Gaussian_Set Gaussian_Of(const Pv_Pattern& pat, const Pv_Phase& ph, int kk);
// The listing line of a width fixed to 1.0e-10.
std::string Fixed_Width_Line(std::string_view what, float two_theta, int phase, std::string_view fix);
// The classes of the parameters both kinds of mode share: widths, cell, positions, asymmetry.
void Common_Classes(const Pv_Pattern& pat, const Pv_Phase& ph, std::vector<Width_Factor>& c);
}  // namespace peak_detail

// The pattern's values that place a peak at a point.
struct Pv_Profile_Pattern {
  float Zero = 0, SyCos = 0, SySin = 0;
  bool Displacement = false;
  float AsyLim = 0, Wdt = 8;
  int Job = 0;
};

// One reflection reaching the point: its peak, its phase, its width classes, its fixed
// intensity factor L and its instrumental S_L and D_L.
struct Pv_Profile_Reflection {
  const Peak_Output* Peak = nullptr;
  const Pv_Phase* Phase = nullptr;
  std::span<const Width_Factor> Classes;
  float L = 1, SL_I = 0, DL_I = 0;
};

// The calculated Bragg intensity at x of the reflections given, with the point's
// derivatives added to deriv (entry n-1 for parameter n; not cleared here, nothing added when
// empty or for |Job| >= 2). Every reflection has the TCH pseudo-Voigt with axial divergence.
float Calc_Profile_Cm_Pv(float x, const Pv_Profile_Pattern& pat, std::span<const Pv_Profile_Reflection> refl,
                         std::span<float> deriv);

// Whether the profiles of the optimised modes calculate the peak at x: it was computed, has a
// width, and x lies within Wdt widths of its position.
bool Mode_Peak_Reaches(float x, const Pv_Profile_Pattern& pat, const Peak_Output& pk);
// The abscissae between which Mode_Peak_Reaches holds, to a part in a thousand of the window
// (first > second for a peak not computed or without a width).
std::pair<double, double> Mode_Window_Extent(const Pv_Profile_Pattern& pat, const Peak_Output& pk);

namespace peak_detail {
// A peak at a point: its position, the distance to it and the Berar-Baldinozzi factor A with
// Fa, Fb and the slope of the asymmetry sum (0 when off or when A is clamped to 1.0e-4).
struct Point_Place {
  double pos = 0;   // the shifted position, in double; delta = x - pos is then rounded
  float delta = 0, z = 0;
  bool asym = false, clamped = false;
  float A = 1, Fa = 0, Fb = 0, slope = 0;
};
Point_Place Place_Of(float x, const Pv_Profile_Pattern& pat, const Peak_Output& pk, const Pv_Phase& ph);
// The peak's position with the pattern's zero and shifts, in double (Point_Place::pos).
double Shifted_Position_Of(const Pv_Profile_Pattern& pat, const Peak_Output& pk);
// Whether a point at the distance delta from a peak of width H lies within its window: the one
// test of the profiles and of Mode_Peak_Reaches.
inline bool In_Window(float delta, float H, float wdt) { return H > 0 && !(delta * delta / (H * H) > wdt * wdt); }
}  // namespace peak_detail

}  // namespace rivano
