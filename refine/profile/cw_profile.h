// Cw_Profile: the calculated profile of a constant-wavelength (2theta) powder pattern in a
// least-squares cycle. Calc_Peaks_Cw computes, once per reflection and cycle, what does not
// depend on the point: Bragg angle, position, widths, mixing, intensity and intensity
// factor (recomputed from the current angle), and the reflection's sparse list of stored
// derivatives, each tagged with the reflection quantity it acts on. Calc_Profile_Cw sums the
// reflections reaching a point, forms the point's derivative vector from the stored entries
// times the profile's logarithmic derivatives, and returns what the normal equations need.
//
// The routines work on prepared records that the cycle fills from the control-file model
// once per cycle (the refined values with their parameter numbers and multipliers).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "refine/profile/contributing_reflections.h"
#include "refine/profile/width_derivatives.h"

namespace rivano {

// A refinable value: its current value, its parameter number (0: not refined) and its
// multiplier.
struct Refined_Term {
  float value = 0.0f;
  int number = 0;
  float mult = 1.0f;
};

// The values of one phase in one pattern that the profile uses, by their control-file names.
enum class Cw_Slot : std::uint8_t {
  Scale, U, V, W, U2, V2, W2, GauSiz, X, Y, Shape1, Xi, Asy1, Asy2, Asy3, Asy4, SL, DL,
  Ur, Vr, Wr, Etar0, Xr, Zero_ph, SyCos_ph, SySin_ph, Cell_A, Cell_B, Cell_C, Cell_D, Cell_E,
  Cell_F, Count
};
inline constexpr std::size_t Cw_Slot_Count = static_cast<std::size_t>(Cw_Slot::Count);

struct Cw_Phase {
  int Npr = 0;                   // shape code 0..13
  int Jbt = 0;                   // job code: which structure factor gives the intensity
  bool Active = true;            // the phase contributes to the pattern
  bool Ph_Shift = false;         // the phase has its own zero and systematic shifts
  bool Shift_Model = false;      // hkl-dependent shifts
  bool Size_Active = false;      // a size model (or Str 2 or 3)
  int Axial_Size = 0;            // 0, or 1..3: size broadening along that reciprocal axis
  std::array<float, 3> Recip_Axes{};
  std::array<Refined_Term, Cw_Slot_Count> p{};
  std::array<Refined_Term, 15> Strain{};
  std::array<Refined_Term, 9> Size{};
  std::array<Refined_Term, 24> Shift{};
  // Propagation vectors (component values and parameters), vector L at [L - 1].
  std::vector<std::array<Refined_Term, 3>> Kvec;
  Refined_Term& operator[](Cw_Slot s) { return p[static_cast<std::size_t>(s)]; }
  const Refined_Term& operator[](Cw_Slot s) const { return p[static_cast<std::size_t>(s)]; }
};

struct Cw_Pattern {
  float Lambda1 = 1.5406f, Lambda2 = 1.5444f;
  bool Lambda2_UVW = false;      // separate U, V, W for the second wavelength
  bool Cos2theta_Shift = false;  // SyCos multiplies cos(2theta) instead of cos(theta)
  float AsyLim = 0.0f;           // asymmetry applies up to this angle (degrees)
  float Wdt = 8.0f;              // window half-width in widths
  Refined_Term Zero, SyCos, SySin, Lambda;
};

// Terms of one reflection from the microstructure and shift models (computed by their own
// routines): strain term S with dS/dp of the 15 strain slots, Lorentzian size term F_S with
// the 9 size derivatives, the anisotropic shift (degrees) with its 24 derivatives.
struct Cw_Microstructure {
  float S = 0.0f;
  std::array<float, 15> dS{};
  float FS = 0.0f;
  std::array<float, 9> dFS{};
  float dT = 0.0f;
  std::array<float, 24> ddT{};
};

// One reflection of the pattern (in the pattern's order).
struct Cw_Reflection {
  int Entry = 0;                 // its entry in the run's reflection arrays (0: none)
  int Phase = 1;                 // 1..16, index into the phase table + 1
  int K = 1;                     // wavelength 1 or 2
  int h = 0, k = 0, l = 0;
  int Kvec = 0;                  // propagation vector of a satellite (1-based), 0 for none
  float Multiplicity = 1.0f;
  // Instrumental terms from the pattern's resolution data (0 without): squared Gaussian
  // FWHM, Lorentzian FWHM and the two axial-divergence lengths.
  float GGI = 0.0f, CCI = 0.0f, SL_I = 0.0f, DL_I = 0.0f;
  Cw_Microstructure Micro;
  const std::array<Refined_Term, 5>* Special = nullptr;   // the five special values
  // The points the window of the peak reached in the last pass (Window) and in the pass the
  // step control of the cycles keeps as its base (Base_Window), with the reflection's place
  // in the base's order (-1: a reflection made since): they go with the reflection when the
  // reflections are ordered again.
  Point_Span Window, Base_Window;
  int Base_Index = -1;
  // The optimised calculation modes: the reflection list's intensity factor and the angle
  // factor at the reflection's position in the first pass that took it (0 until then). A
  // later pass takes that factor times the angle factor at its own position over this one,
  // so that a cell or wavelength the cycles move moves it as the general road's does.
  float List_Factor = 0.0f, List_Angle_Factor = 0.0f;
};

// A stored derivative: parameter number, d(quantity)/d(parameter) times the multiplier and
// the intensity, and the quantity.
struct Stored_Derivative {
  int number = 0;
  float value = 0.0f;
  Width_Factor quantity = Width_Factor::Intensity;
};

// What Calc_Peaks_Cw leaves for a reflection.
struct Cw_Peak {
  bool Computed = false;         // false: unreachable or inactive (nothing else written)
  // T_B in double: in single precision the Bragg angle moves in steps of its ulp (4e-6
  // degrees at 60), each a jump of the whole peak that the derivatives do not see.
  double T_B = 0;
  float H = 0, HG = 0, HL = 0, Eta = 0, d = 0;
  float Tan_Th = 0, Tan_2Th = 0, Cos_Th = 0, Sin_2Th = 0, Hss = 0;
  // The cosine and sine that weigh the systematic shifts at T_B (the cosine of 2theta or of
  // theta, as the pattern asks): taken once here, not again at every point of the profile.
  float Cos_Shift = 0, Sin_Shift = 0;
  // HG^2 came out negative and HG was fixed at 1.0e-10: the fixed width does not move with
  // the parameters of HG^2, whose derivatives through this reflection are then zero.
  bool HG_Clamped = false;
  // The same for the Lorentzian width HL (the high-side width of the split pseudo-Voigt),
  // fixed at 1.0e-10 when its sum came out negative: its terms get no derivative.
  bool HL_Clamped = false;
  // The square HG^2 as its terms give it, before the clamp.
  float HG2 = 0;
  float FF = 0;                  // intensity (squared structure factor times corrections)
  float Intensity_Factor = 0;    // multiplicity times the angle-dependent factors
  std::vector<Stored_Derivative> Stored;
};

// The intensity of a reflection (the squared structure factor times the preferred
// orientation and every other correction stored with it): returns it and appends the
// derivatives of that product to dI (parameter numbers with multipliers applied).
using Cw_Intensity_Function = std::function<float(int reflection, const Cw_Reflection& r,
                                                  float sin2th_over_l2,
                                                  std::vector<std::pair<int, float>>& dI)>;
// The scattering vector of a reflection in a phase: its indices plus the propagation vector
// (kv: that vector's terms, null for none) and 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl
// + F hk from the phase's metric terms.
struct Reflection_Vector {
  float h = 0.0f, k = 0.0f, l = 0.0f;
  const std::array<Refined_Term, 3>* kv = nullptr;
  std::array<float, 6> G{};   // the metric terms A .. F
  float Q = 0.0f;
  double Q_Double = 0.0;      // Q summed in double, for the Bragg angle
};
template <class Slot, class Phase>
Reflection_Vector Vector_Of(const Cw_Reflection& r, const Phase& ph) {
  Reflection_Vector v;
  v.h = static_cast<float>(r.h);
  v.k = static_cast<float>(r.k);
  v.l = static_cast<float>(r.l);
  if (r.Kvec >= 1 && static_cast<std::size_t>(r.Kvec) <= ph.Kvec.size()) {
    v.kv = &ph.Kvec[static_cast<std::size_t>(r.Kvec - 1)];
    v.h += (*v.kv)[0].value;
    v.k += (*v.kv)[1].value;
    v.l += (*v.kv)[2].value;
  }
  v.G = {ph[Slot::Cell_A].value, ph[Slot::Cell_B].value, ph[Slot::Cell_C].value,
         ph[Slot::Cell_D].value, ph[Slot::Cell_E].value, ph[Slot::Cell_F].value};
  const auto [A, B, C, D, E, F] = v.G;
  v.Q = A * v.h * v.h + B * v.k * v.k + C * v.l * v.l + D * v.k * v.l + E * v.h * v.l + F * v.h * v.k;
  const double h = v.h, k = v.k, l = v.l;
  v.Q_Double = static_cast<double>(A) * h * h + static_cast<double>(B) * k * k + static_cast<double>(C) * l * l +
               static_cast<double>(D) * k * l + static_cast<double>(E) * h * l + static_cast<double>(F) * h * k;
  return v;
}

// Appends value * multiplier of a refined term to a list of stored derivatives (entries of
// parameter number, value and quantity); fixed terms and zero entries are left out.
template <class Entry, class Quantity>
void Store_Derivative(std::vector<Entry>& out, const Refined_Term& r, float value, Quantity q) {
  if (r.number <= 0) return;
  const float v = value * r.mult;
  if (v != 0.0f) out.push_back({r.number, v, q});
}

// The intensity entries of a peak: the scale's, d(S I)/dS = I, and those of the intensity,
// S dI/dp for each entry of dI.
template <class Entry, class Quantity>
void Store_Intensity_Derivatives(std::vector<Entry>& out, const Refined_Term& scale, float I,
                                 const std::vector<std::pair<int, float>>& dI, Quantity q) {
  Store_Derivative(out, scale, I, q);
  for (const auto& [n, v] : dI)
    if (n > 0 && v != 0.0f) out.push_back({n, scale.value * v, q});
}

// The intensity of a reflection in a peak: from the intensity function (1 without one) when the
// phase's job has a structure factor on this road, else 0 (never what the reflection held from
// an earlier calculation), counted in no_structure_factor.
inline float Peak_Intensity(bool job_has_intensity, const Cw_Intensity_Function& intensity, int index,
                            const Cw_Reflection& r, float sin2th_over_l2, std::vector<std::pair<int, float>>& dI,
                            int& no_structure_factor) {
  if (!job_has_intensity) {
    ++no_structure_factor;
    return 0.0f;
  }
  return intensity ? intensity(index, r, sin2th_over_l2, dI) : 1.0f;
}

// The angle-dependent intensity factor (Lorentz-polarisation, absorption, ...) at the
// reflection's current Bragg angle.
using Cw_Angle_Factor = std::function<float(const Cw_Reflection& r, float sin_th, float cos_th,
                                            float two_theta)>;

struct Cw_Cycle_Flags {
  int hg_flag = 0, hl_flag = 0;  // -1 once a width had to be fixed
  int No_Structure_Factor = 0;   // reflections of a job code with no structure factor
};

// Whether the job code has a structure factor (or a free intensity) on a 2theta pattern.
// A reflection of any other code gets no intensity, never the one it held before.
bool Cw_Job_Has_Intensity(int jbt);

// Peak data of reflection `index` (0-based) of the pattern. phases[p - 1] is phase p.
// Writes the listing lines of fixed widths to `listing_unit` (0: none).
void Calc_Peaks_Cw(int index, const Cw_Reflection& r, const Cw_Pattern& pat,
                   std::span<const Cw_Phase> phases, const Cw_Intensity_Function& intensity,
                   const Cw_Angle_Factor& angle_factor, bool derivatives, Cw_Peak& out,
                   Cw_Cycle_Flags& flags, int listing_unit = 7);

// The point: its abscissa and the reflections [first, last] (0-based, inclusive; first >
// last for none) reaching it.
struct Cw_Point_Result {
  float yc = 0.0f;
};

// Sums the reflections at x into yc and, when deriv is not empty, adds the point's
// derivatives to deriv (1-based parameter v at deriv[v - 1]; not cleared here). pattern is
// the pattern number of the shape module's per-phase arrays.
Cw_Point_Result Calc_Profile_Cw(float x, int first, int last, int pattern, const Cw_Pattern& pat,
                                std::span<const Cw_Phase> phases,
                                std::span<const Cw_Reflection> refl, std::span<const Cw_Peak> peaks,
                                std::span<float> deriv);

// Whether Calc_Profile_Cw calculates the peak at x (a point whose range of reflections
// holds it): the peak was computed, and x lies within Wdt widths of its position (the
// high-side width on the high side of a split pseudo-Voigt).
bool Cw_Peak_Reaches(float x, const Cw_Pattern& pat, const Cw_Phase& ph, const Cw_Peak& pk);
// The abscissae between which Cw_Peak_Reaches holds, to a part in a thousand of the window
// (first > second for a peak not computed or without a width).
std::pair<double, double> Cw_Window_Extent(const Cw_Pattern& pat, const Cw_Phase& ph, const Cw_Peak& pk);

// The yc of Calc_Profile_Cw without derivatives (the same bits), for a pass of values alone:
// the axial pseudo-Voigts (shapes 7 and 12) are evaluated from the peaks' values without
// going through the shape module's work area; a point reached by another shape takes
// Calc_Profile_Cw.
Cw_Point_Result Calc_Profile_Cw_Value(float x, int first, int last, int pattern, const Cw_Pattern& pat,
                                      std::span<const Cw_Phase> phases, std::span<const Cw_Reflection> refl,
                                      std::span<const Cw_Peak> peaks);

}  // namespace rivano
