// One profile pass of a powder pattern in the least-squares cycles: the pattern's prepared
// record (Cycle_Pattern), its peak data, the reflections reaching each point, the calculated
// profile and, with derivatives, its observations added to the normal equations. The cycle
// driver above runs these passes cycle after cycle.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "refine/lsq/normal_equations.h"
#include "refine/lsq/restraints.h"
#include "refine/profile/contributing_reflections.h"
#include "refine/profile/cw_profile.h"
#include "refine/profile/energy_profile.h"
#include "refine/profile/mode_records.h"

namespace rivano {

// One powder pattern in the cycles: constant wavelength (Uni 0: Pat, Phases, Refl, Peaks),
// time of flight (Uni 1) or energy dispersive (Uni 2) with their own records.
struct Cycle_Pattern {
  int Number = 1;                 // pattern number (1..80)
  bool Refined = true;            // the pattern's flag
  int Job = 0;                    // sign-free below 2: a measured pattern
  float W_PAT = 1.0f;             // weight of the pattern in the global Chi2
  float Weight_Factor = 1.0f;     // g of the normal equations (joint refinement)
  int Iwg = 0;                    // weighting scheme
  float Likelihood = 1.0f;        // fL of the likelihood weighting
  std::array<float, 4> Wght{};    // a, b, d, f of the weighting scheme 3
  std::vector<float> x, y, var, bk, iww;   // per point (iww empty: all 1)
  Point_Background Background;
  bool Recompute_Bkg = false;
  // Adds the background derivatives at point i (0-based) to deriv.
  std::function<void(int i, float x, std::span<float> deriv)> Background_Derivatives;
  Cw_Pattern Pat;
  std::vector<Cw_Phase> Phases;
  std::vector<Cw_Reflection> Refl;
  Cw_Intensity_Function Intensity;
  Cw_Angle_Factor Angle_Factor;
  // Whether the peak pass in progress keeps the derivatives of the intensities (set by
  // Calc_Pattern_Cycle): when not, the intensity function need not form them.
  bool Peak_Derivatives = true;
  // The intensity function may run for several reflections at once (constant wavelength):
  // the peak data are then computed on the run's threads. Peak_Pass, when set, is called
  // with true before such a pass and with false after it.
  bool Parallel_Peaks = false;
  std::function<void(bool begin)> Peak_Pass;
  Window_Pattern Windows;          // step, excluded regions, MaxOVERL, the usage checks
  // The output flags of the pattern that the ordering of the reflections in the cycles
  // reads: Ls3 not 0 lists the reflections in their new order (Reflection_Listing, which
  // the run sets, writes them to the unit), Ls2 1 lists the points.
  int Ls2 = 0, Ls3 = 0;
  std::function<void(const Cycle_Pattern&, int unit)> Reflection_Listing;
  // The optimised calculation modes (Road other than General): their records, refreshed
  // with the general ones; the general peaks are then left by the mode's peak routine.
  Mode_Records Mode;
  // Left by the cycle.
  std::vector<Cw_Peak> Peaks;
  std::vector<float> yc;
  Contribution_Table Table;
  // The position and widths of each reflection (in the order of the table) when the table was
  // built: a cycle that keeps the table (Ias 0) finds it again where the peaks outgrew it.
  std::vector<Window_Reflection> Table_Windows;
  int Npts_Calc = 0, Npts_Bragg = 0;
  double S = 0.0;                  // sum of w r^2 over the points used
  // The rounding of S: the calculated counts are formed in single precision, each to a few
  // units of its last place (S_Count_Rounding, relative) of the count it sums; the sum of the
  // squares of what that moves each point's w r^2 by (2 w r times it), whose root is the
  // spread of S between two evaluations that differ by less than that rounding.
  double S_Rounding2 = 0.0;
  // S with every reflection calculated at the points of its base window (Base_Windows:
  // Judge_Base_Windows), when some reflection has one; otherwise S (Has_Base_Windows false).
  double S_Base_Windows = 0.0;
  bool Has_Base_Windows = false;
  // The first and last reflection reaching each point in the pass kept as the base (in the
  // base's order of the reflections).
  std::vector<int> Base_First, Base_Last;
  // The table of the pass kept as the base, with its windows (Table_Windows): a step undone
  // goes back to it (Restore_Base_Tables).
  Contribution_Table Base_Table;
  std::vector<Window_Reflection> Base_Table_Windows;
  int Rejected_Weights = 0;        // points left out for an infinite weight
  Cw_Cycle_Flags Width_Flags;
  // Time-of-flight and energy-dispersive patterns. The reflections of both are Tof_Refl;
  // Tof_Factor gives their intensity factor (none: the multiplicity).
  int Uni = 0;
  // A single-crystal pattern (integrated intensities, not Laue data): its observations go
  // through the intensity pass instead of the profile; Twinned with twin domains.
  bool Integrated = false, Twinned = false;
  Tof_Pattern Tof;
  std::vector<Tof_Phase> Tof_Phases;
  Energy_Pattern Energy;
  std::vector<Energy_Phase> Energy_Phases;
  std::vector<Tof_Reflection> Tof_Refl;
  Tof_Intensity_Factor Tof_Factor;
  std::vector<Tof_Peak> Tof_Peaks;
  std::vector<Energy_Peak> Energy_Peaks;
  int Other_Shape = 0;             // reflections of a shape not for this kind of pattern
  int No_Structure_Factor = 0;     // reflections of a job code with no structure factor here
  int Clamped_Widths = 0;          // reflections whose HG^2 < 0 fixed HG at 1.0e-10 in the pass
  // Of those, the reflections left with no width at all (the clamped Gaussian was the whole of
  // it): their peaks are missing from the profile, and no derivative brings them back.
  int Widthless = 0;
  // The rows of the normal equations by point, kept by a pass when Keep_Rows (free
  // intensities): npar derivatives per point (a pass with derivatives), the weight with the
  // pattern's weight factor (0: a point without reflections or left out) and the residual.
  bool Keep_Rows = false;
  std::vector<float> Rows, Row_Weight, Row_Residual;
  // The free intensities that the coupling of the cycle eliminated from the pattern's
  // equations (0 without one): fitted with the parameters, they take up as many degrees of
  // freedom of the pattern's points.
  int Coupled_Intensities = 0;
  // In a fit whose patterns weigh unlike: the part of the cycle's normal matrix that this
  // pattern's observations added (npar x npar, with the coupling of its free intensities),
  // from which the covariance of the estimate is formed. Empty otherwise.
  std::vector<float> Normal_Part;
};

// The relative rounding of a calculated count in single precision (a few units of the last
// place of float), of which S_Rounding2 is formed.
// A whole width at or below this (in the units of the pattern's axis) is that of a clamped
// Gaussian alone (HG fixed at 1.0e-10): the reflection has no width.
inline constexpr float No_Width = 1.0e-6f;
inline constexpr double S_Count_Rounding = 4.0 * 5.96e-8;

// One profile pass of a pattern: peak data, contributing reflections (when `order`), the
// profile and, with derivatives, the pattern's observations added to ne. An ordering in a
// pass with a listing unit (the cycles' pass) says so on the screen, writes the listings of
// Ls3 and Ls2 and checks the usage of the asymmetry and preferred-orientation parameters
// (the table's status 3 or 4 then stops the cycles).
void Calc_Pattern_Cycle(Cycle_Pattern& p, int npar, bool order, bool derivatives,
                        Normal_Equations* ne, int threads, int listing_unit);

// The Bragg intensity at point i (0-based, a point that reflections reach) of a pattern in an
// optimised calculation mode, from the peaks of its last profile pass, with the point's
// derivatives added to deriv (none when empty). buf is scratch.
float Calc_Mode_Point(const Cycle_Pattern& p, std::size_t i, std::vector<Pv_Profile_Reflection>& buf,
                      std::span<float> deriv);

}  // namespace rivano
