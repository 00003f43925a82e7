// Cycle_Driver: the loop of least-squares cycles of a run. Each cycle recomputes from the
// current values the peak data of every reflection, the reflections reaching each point,
// the calculated profile with its derivatives and the normal equations of every powder
// pattern; forms the global Chi2; tests divergence; adds the restraints; solves; hands the
// solution to the cycle results (which apply the shifts and report); and tests convergence.
//
// The patterns and the model's hooks are prepared records that the caller fills: the
// driver holds no physics of its own.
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
  std::function<void(Cycle_Pattern&)> Compute_Background;   // fills bk
  // Adds the background derivatives at point i (0-based) to deriv.
  std::function<void(int i, float x, std::span<float> deriv)> Background_Derivatives;
  Cw_Pattern Pat;
  std::vector<Cw_Phase> Phases;
  std::vector<Cw_Reflection> Refl;
  Cw_Intensity_Function Intensity;
  Cw_Angle_Factor Angle_Factor;
  // The intensity function may run for several reflections at once (constant wavelength):
  // the peak data are then computed on the run's threads. Peak_Pass, when set, is called
  // with true before such a pass and with false after it.
  bool Parallel_Peaks = false;
  std::function<void(bool begin)> Peak_Pass;
  Window_Pattern Windows;          // step, excluded regions, MaxOVERL
  // The optimised calculation modes (Road other than General): their records, refreshed
  // with the general ones; the general peaks are then left by the mode's peak routine.
  Mode_Records Mode;
  // Left by the cycle.
  std::vector<Cw_Peak> Peaks;
  std::vector<float> yc;
  Contribution_Table Table;
  int Npts_Calc = 0, Npts_Bragg = 0;
  double S = 0.0;                  // sum of w r^2 over the points used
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
  // The rows of the normal equations by point, kept by a pass when Keep_Rows (free
  // intensities): npar derivatives per point (a pass with derivatives), the weight with the
  // pattern's weight factor (0: a point without reflections or left out) and the residual.
  bool Keep_Rows = false;
  std::vector<float> Rows, Row_Weight, Row_Residual;
};

struct Cycle_Model {
  int npar = 0;
  int NCY = 1;
  float Eps = 0.1f;
  int Ias = 0;                     // 1: reorder the reflections every cycle
  int Dum = 0;                     // 2: stop when Chi2 rises
  int Mat = 0;                     // 2, 3: dumps of the normal equations
  int NPATT = 1;
  bool Conv_By_Shifts = true;
  int Listing_Unit = 7;
  int Threads = 0;                 // 0: Accumulation_Threads()
  std::vector<std::string> NAMPAR; // NAMPAR(k) at [k - 1]
  std::vector<Cycle_Pattern>* Patterns = nullptr;
  // Fills the patterns' records from the current values, before each cycle.
  std::function<void(int cycle)> Prepare;
  // Restraints of the model (distances, angles, moments and linear restraints), added with
  // the cycle's Chi2 before the hooks below.
  Restraint_Model* Restraints = nullptr;
  // Restraints, with the cycle's Chi2.
  std::function<void(Normal_Equations&, float chi2)> Soft_Restraints, Linear_Restraints;
  // The cycle results: applies the shifts in VX (the covariance in RJAC) and reports them.
  std::function<void(int cycle, int end_code, const Normal_Equations&)> Write_Cycle_Results;
  // After each cycle that did not converge: the front end's live plot and its stop and
  // finish requests (Run_Between_Cycles of the run driver). A cycle number raised above NCY
  // ends the cycles normally.
  std::function<void(int& cycle)> Between_Cycles;
  // How many free intensities (profile matching with a fixed scale) the report of the cycle
  // changed; without the hook none are counted. With Conv_By_Shifts false, a cycle that
  // refines nothing and changes no free intensity cannot change Chi2: it is not convergence.
  std::function<int()> Free_Intensities_Changed;
  // After the profile pass of every pattern, before the restraints: couples the free
  // intensities into the normal equations of the cycle.
  std::function<void(Normal_Equations&)> Free_Intensity_Coupling;
  // After the cycle that reached convergence (which ends the cycles without the call
  // above): the live plot gets that cycle's picture.
  std::function<void(int cycle)> At_Convergence;
  // Called for every refined pattern as the global Chi2 is formed (after the profile pass
  // of the cycle, and again with the end code 123 on convergence): the pattern's agreement
  // sums for the report.
  std::function<void(const Cycle_Pattern&, int cycle, int end_code)> Pattern_Agreement;
  // Receive the condition value of each solution, and the global Chi2 and the weighted
  // residual sum of the patterns as each is formed.
  float* Condition = nullptr;
  float* Chi2 = nullptr;
  double* Weighted_Residual = nullptr;
  // Step control. A cycle whose Chi2 comes out above the previous cycle's shows that the
  // previous shifts went too far: they are undone (Restore_Values returns the values that
  // Save_Values kept just before the report applied them) and applied again halved, without
  // a report (Apply_Shifts), and the cycle is computed again; at most Max_Retries times, each
  // listed. Without the three hooks there is no step control. (Free intensities that the
  // report of the cycle took in stay: the shifts undone are those of the parameters.)
  std::function<void()> Save_Values, Restore_Values;
  std::function<void(int cycle, const Normal_Equations& scaled)> Apply_Shifts;
  int Max_Retries = 4;
};

// Chi2 values within this margin of each other count as equal for the step control and the
// convergence test: the sums of a pass in single precision carry rounding of that size. The
// margin is relative, and for a Chi2 below 1 (a fit at the noise or better) taken of 1.
inline constexpr float Chi2_Rise_Margin = 1.0e-5f;
inline bool Chi2_Above(float chi2, float reference) {
  return chi2 > reference + Chi2_Rise_Margin * (reference > 1.0f ? reference : 1.0f);
}

struct Cycle_Outcome {
  int Abnormal_End = 0;
  int Cycle_No = 0;              // NCY once converged
  int Cycles_Run = 0;            // the cycles that ran
  bool Converged = false;
  bool Nothing_To_Change = false;  // the last cycle refined nothing and moved no free intensity
  float Chi2_Current = 0.0f, Chi2_Initial = 0.0f, Cond_Number = 0.0f;
  double Weighted_Residual_Total = 0.0;
  Normal_Equations Last;           // the last solution (shifts and covariance)
  int Retries = 0;                 // cycles computed again with halved shifts, in all
  // The last cycle's Chi2 stayed above the previous cycle's after every retry.
  bool Chi2_Rose = false;
  int Clamped_Widths = 0;          // reflections with a fixed (clamped) HG in the last cycle
  // The cycles ended (last cycle, finish request) after a report that moved the values by
  // shifts whose Chi2 no cycle computed; false on convergence.
  bool Shifts_Applied = false;
};

Cycle_Outcome Run_Refinement_Cycles(Cycle_Model& m);

// The global Chi2 of the patterns after a profile pass, sum over the refined patterns of
// W_PAT S / (Npts_Bragg - npar div NPATT), with no report.
float Patterns_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT);

// One profile pass of a pattern: peak data, contributing reflections (when `order`), the
// profile and, with derivatives, the pattern's observations added to ne.
void Calc_Pattern_Cycle(Cycle_Pattern& p, int npar, bool order, bool derivatives,
                        Normal_Equations* ne, int threads, int listing_unit);

// The intensity pass of an integrated-intensity pattern (with derivatives into ne when it is
// given and npar >= 1) and the silent agreement of its phases, whose Chi2 the global Chi2
// takes. False when the pass stopped the run.
bool Calc_Integrated_Pattern_Cycle(Cycle_Pattern& p, int npar, Normal_Equations* ne, int threads, int cycle);

// The Bragg intensity at point i (0-based, a point that reflections reach) of a pattern in an
// optimised calculation mode, from the peaks of its last profile pass, with the point's
// derivatives added to deriv (none when empty). buf is scratch.
float Calc_Mode_Point(const Cycle_Pattern& p, std::size_t i, std::vector<Pv_Profile_Reflection>& buf,
                      std::span<float> deriv);

}  // namespace rivano
