// Tof_Profile: the calculated profile of a time-of-flight powder pattern in a least-squares
// cycle. Calc_Peaks_Tof computes, once per reflection and cycle, what does not depend on the
// point: d-spacing, the time of flight, the Gaussian variance and Lorentzian width, the rise
// and decay coefficients alpha and beta, the intensity, and the reflection's sparse list of
// stored derivatives, each tagged with the reflection quantity it acts on. Calc_Profile_Tof
// sums the reflections reaching a point with the back-to-back exponential, Ikeda-Carpenter
// or pseudo-Voigt shape and forms the point's derivative vector.
//
// Like the constant-wavelength profile, the routines work on prepared records that the cycle
// fills once per cycle from the model. Every width and exponential value of a phase is the
// phase's value plus the instrumental value of the pattern's resolution data.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "refine/profile/cw_profile.h"

namespace rivano {

// The values of one phase in one time-of-flight pattern, by their control-file names.
// Beta1 is Kappa for the Ikeda-Carpenter shape.
enum class Tof_Slot : std::uint8_t {
  Scale, Sig2, Sig1, Sig0, Cell_A, Cell_B, Cell_C, Cell_D, Cell_E, Cell_F, Alph0, Xi, Z1,
  Beta0, Alph1, Beta1, Gam2, Gam1, Gam0, LStr, Alph0t, Beta0t, Alph1t, Beta1t, Count
};
inline constexpr std::size_t Tof_Slot_Count = static_cast<std::size_t>(Tof_Slot::Count);

struct Tof_Phase {
  int Npr = 9;                   // 7, 9, 10 or 13
  bool Active = true;            // the phase contributes to the pattern
  int Jbt = 0;                   // job code: which structure factor gives the intensity
  bool Shift_Model = false;      // hkl-dependent shifts
  bool Size_Active = false;      // a size model
  int Axial_Size = 0;            // 0, or 1..3: size broadening along that reciprocal axis
  std::array<float, 3> Recip_Axes{};
  std::array<Refined_Term, Tof_Slot_Count> p{};
  std::array<Refined_Term, 15> Strain{};
  std::array<Refined_Term, 9> Size{};
  std::array<Refined_Term, 24> Shift{};
  std::vector<std::array<Refined_Term, 3>> Kvec;   // vector L at [L - 1]
  Refined_Term& operator[](Tof_Slot s) { return p[static_cast<std::size_t>(s)]; }
  const Refined_Term& operator[](Tof_Slot s) const { return p[static_cast<std::size_t>(s)]; }
};

struct Tof_Pattern {
  // Global parameters 1..8 (totals: control file plus resolution data).
  Refined_Term Zero, Dtt1, Dtt2, Ztherm, Dtt1t, Dtt2t, Xcross, Wcross;
  float Lambda_Factor = 0.0f;    // global 9: the wavelength is this times d
  float Res_Zero = 0.0f;         // the time-of-flight zero of the resolution data
  float Wdt = 8.0f;              // window half-width
  int Job = 0;                   // sign-free 2 or more: calculated only, no derivatives
};

// One reflection: the common record and the instrumental terms of the resolution data,
// added to alpha, beta, the position, the Gaussian variance and the Lorentzian width (the
// energy-dispersive profile reads the last two). Micro.dT is the anisotropic shift in the
// pattern's unit.
struct Tof_Reflection : Cw_Reflection {
  float ALFI = 0.0f, BETI = 0.0f, SL_I = 0.0f, GGI = 0.0f, CCI = 0.0f;
};

// What a stored derivative acts on.
enum class Tof_Quantity : std::uint8_t {
  Intensity, Position, Sigma2, Gamma, Strain, Xi, Alpha, Beta, Kappa, Count
};
inline constexpr std::size_t Tof_Quantity_Count = static_cast<std::size_t>(Tof_Quantity::Count);

// A stored entry: d(quantity)/d(parameter) times the multiplier, the scale and the
// intensity. A parameter may have several entries (the crossover moves the position and
// both exponentials).
struct Tof_Stored {
  int number = 0;
  float value = 0.0f;
  Tof_Quantity quantity = Tof_Quantity::Intensity;
};

struct Tof_Peak {
  bool Computed = false;         // false: contributes nothing at any point
  // T0 in double: in single precision a time of flight of 10^4 microseconds moves in steps of
  // 1e-3, each a jump of the whole peak that the derivatives do not see.
  double T0 = 0;
  float H = 0, Sigma2 = 0, Gamma = 0, Eta = 0, d = 0, Alpha = 0, Beta = 0, Hss = 0;
  float FF = 0;                  // squared structure factor times the corrections
  float Intensity_Factor = 0;    // the reflection's intensity factor (multiplicity, ...)
  // sigma^2 came out negative and was fixed at 1.0e-10: the fixed value does not move with
  // the terms of sigma^2, whose derivatives through this reflection are then zero.
  bool Sigma2_Clamped = false;
  float Sigma2_Sum = 0;          // sigma^2 as its terms give it, before the clamp
  std::vector<Tof_Stored> Stored;
};

// The intensity factor of a reflection at its current d-spacing; none: the multiplicity.
using Tof_Intensity_Factor = std::function<float(const Tof_Reflection& r, float d)>;

struct Tof_Cycle_Flags {
  int hg_flag = 0, hl_flag = 0;  // -1 once a width had to be fixed
  int Other_Shape = 0;           // reflections of a phase whose shape is not a time-of-flight one
  int No_Structure_Factor = 0;   // reflections of a job code with no structure factor here
};

// Whether the job code has a structure factor on a time-of-flight pattern.
bool Tof_Job_Has_Intensity(int jbt);

// The full time of flight of a peak of the phase.
double Tof_Peak_Position(const Tof_Peak& pk, const Tof_Pattern& pat, int npr);

// Peak data of reflection `index` (0-based). phases[p - 1] is phase p. The listing lines of
// fixed widths go to listing_unit (0: none).
void Calc_Peaks_Tof(int index, const Tof_Reflection& r, const Tof_Pattern& pat,
                    std::span<const Tof_Phase> phases, const Cw_Intensity_Function& intensity,
                    const Tof_Intensity_Factor& factor, bool derivatives, Tof_Peak& out,
                    Tof_Cycle_Flags& flags, int listing_unit = 7);

// The count at x from the reflections [first, last] (0-based, inclusive) and, when deriv is
// not empty, the point's derivatives added to deriv (parameter v at deriv[v - 1]).
float Calc_Profile_Tof(float x, int first, int last, const Tof_Pattern& pat,
                       std::span<const Tof_Phase> phases, std::span<const Tof_Peak> peaks,
                       std::span<const Tof_Reflection> refl, std::span<float> deriv);

}  // namespace rivano
