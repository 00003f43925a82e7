// The records of the least-squares cycles that the loop of cycles (refine/drive/cycle_driver.h)
// and the rules it follows (this folder) share: the model of a run as the loop sees it, with
// the hooks its caller fills, the weighted sum of squares a step is judged by, and the outcome
// of the cycles.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"
#include "refine/lsq/restraints.h"
#include "refine/lsq/value_bounds.h"
#include "refine/lsq/width_edges.h"

namespace rivano {
// A step from the values a run ends at that moves no value by more than this part of its
// deviation leaves them where a rerun from the control file written leaves them: the run
// stands at its minimum, as far as the rounding of the sum lets it be found.
inline constexpr float Still_Step = 0.1f;

// The weighted sum of squares of a pass and its rounding (Patterns_Objective, objective.h).
// A step is judged by the sum with every reflection calculated at the points its window reached
// in the pass of the step's base (Keep_Base_Windows, base_windows.h): a point that a window's
// edge crosses during the step does not make the sum jump.
struct Cycle_Objective {
  double Value = 0.0, Rounding = 0.0;
  // The sum on the windows of the base, where some pattern had them (On_Base).
  double On_Base_Windows = 0.0;
  bool On_Base = false;
  // The sum a step from the base is judged by.
  double Judged() const { return On_Base ? On_Base_Windows : Value; }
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
  int Cry = 0;                     // 0: a powder refinement (its profile pass says so)
  bool One_Pattern_Form = true;    // the control file has no NPATT keyword
  // The heading of the run, written at the start of every cycle after the cycle's number:
  // the control file's code, then a line for each pattern of the run refined.
  std::vector<std::string> Headings;
  std::vector<std::string> NAMPAR; // NAMPAR(k) at [k - 1]
  // The current value of every refined parameter (at [k - 1]): the reason of a singular matrix
  // names the values the cycles carried far from where they started. Without it none are named.
  std::function<std::vector<float>()> Refined_Values;
  std::vector<Cycle_Pattern>* Patterns = nullptr;
  // Fills the patterns' records from the current values, before each cycle.
  std::function<void(int cycle)> Prepare;
  // Restraints of the model (distances, angles, moments and linear restraints), added to
  // the normal equations of every cycle with the cycle's Chi2.
  Restraint_Model* Restraints = nullptr;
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
  // Whether the free intensities that the cycle computed with were the non-negative
  // least-squares ones of its profile (Solved: formed before the cycle; Optimal: the solution
  // reached; Gain: the part of the weighted residual sum that forming them took off the
  // intensities they replaced). With Conv_By_Shifts false a cycle converges only where they
  // were, and Gain is below Chi2_Tolerance: the intensities too have stopped moving.
  struct Free_Intensity_Check {
    bool Solved = false, Optimal = false;
    double Gain = 0.0;
  };
  std::function<Free_Intensity_Check()> Free_Intensity_Optimum;
  // With Conv_By_Shifts false: the relative change of Chi2 below which it has settled.
  float Chi2_Tolerance = 1.0e-4f;
  // After the profile pass of every pattern, before the restraints: couples the free
  // intensities into the normal equations of the cycle.
  std::function<void(Normal_Equations&)> Free_Intensity_Coupling;
  // After the cycle that reached convergence (which ends the cycles without the call
  // above): the live plot gets that cycle's picture.
  std::function<void(int cycle)> At_Convergence;
  // Before the report of the cycle that reached convergence is formed (its agreement sums and
  // its closing report): the end of the run gives that report in its place where the final pass
  // undoes the converged step, so that the run's closing report stands once.
  std::function<void()> Convergence_Report_Begins;
  // Called for every refined pattern as the global Chi2 is formed (after the profile pass
  // of the cycle, and again with the end code 123 on convergence): the pattern's agreement
  // sums for the report.
  std::function<void(const Cycle_Pattern&, int cycle, int end_code)> Pattern_Agreement;
  // Receive the condition value of each solution, and the global Chi2 and the weighted
  // residual sum of the patterns as each is formed.
  float* Condition = nullptr;
  float* Chi2 = nullptr;
  double* Weighted_Residual = nullptr;
  // Step control. A cycle whose weighted sum of squares (Patterns_Objective) comes out above
  // the previous cycle's beyond their rounding shows that the previous shifts went too far: they are undone (Restore_Values returns the values that
  // Save_Values kept just before the report applied them) and applied again halved, without
  // a report (Apply_Shifts), and the cycle is computed again; at most Max_Retries times, each
  // listed. Without the three hooks there is no step control. (Free intensities that the
  // report of the cycle took in stay: the shifts undone are those of the parameters.) With the
  // step control the shifts are not damped one by one (Damp_Oscillating_Shifts): the whole
  // step is what the retries shorten.
  std::function<void()> Save_Values, Restore_Values;
  // Where the run goes back to the values before a step to go on from them (or end at them):
  // after Restore_Values, the reflection lists and free intensities of profile matching that
  // Save_Values kept with them (those formed at the values of a step that ran off are no
  // intensities of these). A retry keeps the ones formed since: the intensities of its values
  // are formed anew from them.
  std::function<void()> Restore_Intensities;
  std::function<void(int cycle, const Normal_Equations& scaled)> Apply_Shifts;
  int Max_Retries = 4;
  // Whether the shifts applied are the corrections themselves (every relaxation factor 1): the
  // sum along a step is then the one the equations foresee, and a step where the sum fell
  // beyond what they foresaw measures how far short of its minimum the step stopped
  // (Step_Line).
  bool Unrelaxed_Shifts = false;
  // When no retry lowers the sum, the run goes back to the values before the step (the best
  // it had: every step it kept lowered the sum or left it within its rounding) and the cycles
  // end there; Apply_Shifts with no shift then gives them the deviations of that cycle's
  // solution. The listing block of the cycle whose step was retried shows the values of the
  // whole step: List_Kept_Values lists those the run goes on from (cycle: the one whose step
  // was retried; factor: the part of that step kept, 0 when the run went back to the values
  // before it).
  std::function<void(int cycle, float factor)> List_Kept_Values;
  // The values of the cycle whose weighted sum of squares is the lowest of the run so far
  // (kept before its report moves them, as Save_Values keeps them), and back to them: a run
  // whose last values fit worse than those ends at them (Run_Refinement_Cycles).
  std::function<void()> Keep_Best_Values, Restore_Best_Values;
  // Exchanges the current values with those Keep_Best_Values kept (twice: back again), and
  // whether the current values are those: the end of the run judges the best values by a pass
  // as the values it reached were judged (End_At_Lowest_Values).
  std::function<void()> Swap_Best_Values;
  std::function<bool()> At_Best_Values;
  // A step whose shortest retry raises the sum by no more than this part of it is kept and
  // the cycles go on from it: it crosses a kink of the sum (a reflection whose width is
  // clamped or unclamped, one that enters the window of a point) that the next step can
  // clear. A step that costs more is undone.
  double Kink_Rise = 0.02;
  // The refined parameters whose values stand at a bound that a safeguard keeps (a width
  // term at its floor, a scale at 1e-10, an extinction at 1e-5): each is held out of the
  // solution of a cycle while its step would carry it across again (Solve_Within_Bounds).
  // Without the hook none is held.
  std::function<std::vector<Value_At_Bound>()> Values_At_Bounds;
  // The reflections whose Gaussian width a solution would carry beyond its bounds
  // (Width_Edges_Crossed of width_edges.h): the step of each cycle is kept within them
  // (Solve_Within_Bounds). Without the hook the step is the free solution.
  std::function<std::vector<Width_Edge>(const Normal_Equations& solved)> Width_Edges;
  // Notes the squares of the widths of this cycle's pass, once a cycle before its solution
  // (Note_Width_Squares), into Width_Memory, which the hook Width_Edges reads; the cycle driver
  // sets its reach.
  std::function<void(float step)> Note_Widths;
  // Gives every reflection left with no width a width again: applies the corrections of
  // Widthless_Lift (width_edges.h) at cycle `cycle` with the deviations of `last`, the solution
  // of the cycle, and builds the records of the patterns at the values they give. Returns the
  // corrections, empty when there were none to make. With narrow, the reflections narrower than a
  // step of their pattern are widened so as well. Without the hook a claim at such values is only
  // denied.
  std::function<std::vector<float>(int cycle, const Normal_Equations& last, bool narrow)> Raise_Widths;
  // The probe of the clamped Gaussian squares at a claim (Edge_Probe_Lowers of claims.h): the
  // reflections clamped just beyond the edge of their squares (Shallow_Clamps of width_edges.h);
  // Try_Values applies a step (the deviations of the solution given) and builds the records of
  // the patterns at the values it gives, keeping those it started from; Undo_Try goes back to
  // them (back) or keeps the values tried. What a trial writes (its warnings on the screen and
  // in the listing) stays only where it is kept. Without the three hooks no claim is probed.
  std::function<std::vector<Width_Edge>()> Shallow_Clamps;
  std::function<void(int cycle, const Normal_Equations& step)> Try_Values;
  std::function<void(bool back)> Undo_Try;
  Width_Edge_Memory Width_Memory;
  // What the run built once from the values it started with, built again from the current
  // values before a claim of convergence or of a best state (Claim_Stands of claims.h): the
  // reflection list of every pattern, generated again for every phase. True when a list changed:
  // the records of the patterns are then built anew from the current values, ready for a pass.
  // Without the hook no list is built again.
  std::function<bool(int cycle)> Build_Again;
  // The directions along which the normal matrix of the last solution came out singular to its
  // rounding (Find_Null_Directions), found by the cycles: the reports give none of their
  // parameters a deviation (the hooks of the report clear them from the solution they are given).
  std::vector<Null_Direction> Null_Directions;
};

struct Cycle_Outcome {
  int Abnormal_End = 0;
  int Cycle_No = 0;              // NCY once converged
  int Cycles_Run = 0;            // the cycles that ran
  bool Converged = false;
  bool Nothing_To_Change = false;  // the last cycle refined nothing and moved no free intensity
  // With Conv_By_Shifts false, cycles that ended without convergence: what the last cycle's
  // test found unsettled.
  std::string Unsettled;
  float Chi2_Current = 0.0f, Chi2_Initial = 0.0f, Cond_Number = 0.0f;
  // The reduced Chi2 of the points the last solution fitted (Covariance_Chi2), by which its
  // inverse matrix was scaled into the covariance.
  float Covariance_Chi2 = 0.0f;
  double Weighted_Residual_Total = 0.0;
  Normal_Equations Last;           // the last solution (shifts and covariance)
  int Retries = 0;                 // cycles computed again with halved shifts, in all
  // The last cycle's weighted sum of squares stayed above the previous cycle's (beyond their
  // rounding) after every retry.
  bool Chi2_Rose = false;
  // The weighted sum of squares of the last cycle's pass (Patterns_Objective) and its rounding.
  double Objective = 0.0, Objective_Rounding = 0.0;
  int Clamped_Widths = 0;          // reflections with a fixed (clamped) HG in the last cycle
  int Widthless = 0;               // of those, the reflections with no width at all
  int Widths_Raised_At = 0;        // the cycle at which the run raised the widths of those (once a run)
  int Probe_Kept_At = 0;           // the last cycle, where its probe of the clamped squares kept its step
  // The cycles ended (last cycle, finish request) after a report that moved the values by
  // shifts whose Chi2 no cycle computed; false on convergence.
  bool Shifts_Applied = false;
  // No shorter step lowered the sum: the cycles ended at the values before the step, those
  // with which cycle Best_Cycle was computed, whose solution (Last) is that step. Best_Step
  // is its largest shift in deviations and Best_Parameter that parameter's number.
  bool Back_To_Best = false;
  int Best_Cycle = 0, Best_Parameter = 0;
  float Best_Step = 0.0f;
  // The parameters held at a bound of their values in the last solution (Hold_Values_At_Bounds),
  // with those bounds.
  std::vector<Value_At_Bound> Held_At_Bounds;
  // The squares of Gaussian widths at whose bound the last solution's step stopped, those
  // bounds, and how many of them were limits of the step (not squares held at their edge).
  int Width_Edges_Held = 0;
  std::vector<Width_Edge> Width_Edges_Bound;
  int Width_Limits_Held = 0;
  // The step of cycle Best_Cycle failed so, and the cycles went on from its values with
  // parameter Best_Parameter held until the others settled: that parameter ends at its value
  // of that cycle.
  bool Held = false;
  // The cycles ended with the values not held at their minimum (the step from them moving none
  // by a tenth of its deviation), not by running out.
  bool Held_Settled = false;
  // The parameters held, in the order the step control held them: each is held from cycle
  // Since on, at its value before the step of cycle Failed_Cycle, which moved it by Shift times
  // its deviation (the largest shift of that step) and raised the weighted sum of squares at
  // every length tried, by Rise at the shortest (Factor times the whole step).
  struct Held_Parameter {
    int k = 0, Since = 0, Failed_Cycle = 0;
    float Shift = 0.0f, Factor = 0.0f;
    double Rise = 0.0;
  };
  std::vector<Held_Parameter> Held_List;
  // With Dum 2, Chi2 stopped decreasing before the shifts settled: the warning that says so.
  std::string Level_Unsettled;
  // The step of every cycle's solution in deviations (VX(k) / sqrt|A(k,k)| at [k - 1]) and the
  // weighted sum of squares it was computed at.
  std::vector<std::vector<float>> Step_History;
  std::vector<Cycle_Objective> Objective_History;
  // Why the cycles ended abnormally (Abnormal_End 1), one line for the end of the run.
  std::string Stop_Reason;
  // The refined values at the start of the first cycle (Refined_Values) and the deviations of
  // the first solution: how far the cycles carried each value, for the reason of a singular
  // matrix.
  std::vector<float> Start_Values, Start_Deviations;
  // A test of convergence was met while the parameters swung around a point
  // (Swing_Denies_Convergence): the cycles ended there without convergence.
  bool Swing_At_Convergence = false;
  // The run ends at the centre of a swing: half way along the step of its last cycle.
  bool At_Swing_Centre = false;
  // On convergence by the loop's test: that cycle's solution, whose shifts (each within Eps times
  // its deviation) its report applied before the test. No cycle computed Chi2 with them: the
  // final pass of the run judges them (the convergence's report keeps no shift in Last).
  Normal_Equations Converged_Step;
  // The lowest weighted sum of squares of the run's cycles (Has_Best: Keep_Best_Values kept
  // its values), of cycle Lowest_Cycle, with its Chi2 and its solution (the deviations of
  // those values).
  // A final report (that of the last cycle, of convergence, or a closing one) was written.
  bool Final_Report = false;
  bool Has_Best = false;
  int Lowest_Cycle = 0;
  Cycle_Objective Lowest;
  float Lowest_Chi2 = 0.0f;
  Normal_Equations Lowest_Solution;
  // The cycles whose step raised the sum at every length tried (a step kept over a kink, or
  // undone): from the values of each, the least-squares step of a rerun fails as well.
  std::vector<int> Failed_At_Every_Length;
  // The reflections reaching each point are found again at every cycle (Ias 1, or since a
  // claim found those of the first cycle left behind by the peaks).
  bool Reorder = false;
  // A claim found the reflection lists changed at the values it was made of and the records were
  // built anew (Claim_Stands): Built_Anew is the weighted sum of squares of those values on them.
  // The step that led to them was computed on the old lists: the next cycle starts anew from them,
  // judging no step (the loop clears the flag), and the steps of the cycles before are forgotten.
  bool Lists_Built_Anew = false;
  Cycle_Objective Built_Anew;
  // The values the run went back to after the cycles would have stood at a minimum but for what
  // was built again at them (Judge_Last_Step): why they do not, for the end of the run.
  std::string Not_A_Minimum;
  // A claim was refused for reflections narrower than one step of their pattern.
  bool Refused_For_Narrow_Peaks = false;
};

// The name of parameter k (1..npar), trimmed; empty for a number without a name.
std::string Parameter_Name(const Cycle_Model& m, int k);

// A line of the cycles on the screen and in the listing.
void Say(const Cycle_Model& m, const std::string& line);

// True when the cycles end after their first pass, whatever the parameters: the job of the
// first pattern is a calculation (|Job| of 2 or more, 4 apart).
bool Cycles_End_After_First_Pass(const std::vector<Cycle_Pattern>& patterns);

// True when the cycles refine nothing and judge convergence by the shifts (no free
// intensity moves): the first cycle calculates the patterns at the values read, its report
// is the closing one, and no convergence is claimed.
bool Calculation_Only(const Cycle_Model& m, int npar);

}  // namespace rivano
