// Energy_Profile: the calculated profile of an energy-dispersive powder pattern (fixed angle,
// abscissa in keV) in a least-squares cycle. The peak energy follows E = StE1/d + StE2/d^2 +
// Zero and the widths are polynomials in E1 = StE1/d. Calc_Peaks_Energy prepares each
// reflection once per cycle (position, widths, intensity, the sparse stored derivatives);
// Calc_Profile_Energy evaluates a point with the normalised shapes of the peak-shape module,
// the TCH pseudo-Voigt (shape 7) through the width-derivative factors.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "refine/profile/tof_profile.h"

namespace rivano {

enum class Energy_Slot : std::uint8_t {
  Scale, U, V, W, Cell_A, Cell_B, Cell_C, Cell_D, Cell_E, Cell_F, X, Y, Shape1, Xi, GauSiz, Count
};
inline constexpr std::size_t Energy_Slot_Count = static_cast<std::size_t>(Energy_Slot::Count);

struct Energy_Phase {
  int Npr = 7;                   // 0-3, 5, 6 or 7
  bool Active = true;
  int Jbt = 0;
  bool Shift_Model = false;
  bool Size_Active = false;      // a Lorentzian size model
  std::array<Refined_Term, Energy_Slot_Count> p{};
  std::array<Refined_Term, 15> Strain{};
  std::array<Refined_Term, 9> Size{};
  std::array<Refined_Term, 24> Shift{};
  std::vector<std::array<Refined_Term, 3>> Kvec;
  Refined_Term& operator[](Energy_Slot s) { return p[static_cast<std::size_t>(s)]; }
  const Refined_Term& operator[](Energy_Slot s) const { return p[static_cast<std::size_t>(s)]; }
};

struct Energy_Pattern {
  int Number = 1;                // pattern number of the shape module's per-phase arrays
  Refined_Term Zero, StE1, StE2;   // totals (control file plus resolution data)
  float Wdt = 8.0f;
  int Job = 0;
};

// The reflection record is the time-of-flight one: GGI and CCI are read.
using Energy_Reflection = Tof_Reflection;

struct Energy_Peak {
  bool Computed = false;
  // E0 in double, as the positions of the other kinds of pattern: the peak moves smoothly.
  double E0 = 0;
  float H = 0, HG = 0, HL = 0, Eta = 0, d = 0, Hss = 0, E1 = 0;
  float FF = 0, Intensity_Factor = 0;
  bool HG_Clamped = false;   // HG fixed at 1.0e-10: no derivative for the terms of HG^2
  bool HL_Clamped = false;   // HL fixed at 1.0e-10: no derivative for the terms of HL
  float HG2 = 0;             // HG^2 as its terms give it, before the clamp
  std::vector<Stored_Derivative> Stored;
};

struct Energy_Cycle_Flags {
  int hg_flag = 0, hl_flag = 0;
  int Other_Shape = 0;           // reflections of a shape the energy profile does not evaluate
  int No_Structure_Factor = 0;
};

// Job codes with a structure factor on an energy-dispersive pattern: 0, 4, +-2, +-3.
bool Energy_Job_Has_Intensity(int jbt);

double Energy_Peak_Position(const Energy_Peak& pk, const Energy_Pattern& pat);

void Calc_Peaks_Energy(int index, const Energy_Reflection& r, const Energy_Pattern& pat,
                       std::span<const Energy_Phase> phases, const Cw_Intensity_Function& intensity,
                       const Tof_Intensity_Factor& factor, bool derivatives, Energy_Peak& out,
                       Energy_Cycle_Flags& flags, int listing_unit = 7);

float Calc_Profile_Energy(float x, int first, int last, const Energy_Pattern& pat,
                          std::span<const Energy_Phase> phases, std::span<const Energy_Peak> peaks,
                          std::span<const Energy_Reflection> refl, std::span<float> deriv);

// Whether Calc_Profile_Energy calculates the peak at x (a point whose range of reflections
// holds it): the peak was computed, has a width, and x lies within Wdt widths of its position.
bool Energy_Peak_Reaches(float x, const Energy_Pattern& pat, const Energy_Peak& pk);
// The abscissae between which Energy_Peak_Reaches holds, to a part in a thousand of the
// window (first > second for a peak not computed or without a width).
std::pair<double, double> Energy_Window_Extent(const Energy_Pattern& pat, const Energy_Peak& pk);

}  // namespace rivano
