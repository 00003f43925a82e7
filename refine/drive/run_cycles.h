// The least-squares cycles of a run on the state the set-up prepared: the patterns' cycle
// records are built from the model, the cycles run, and the chi-squares are kept for the
// end of the run. Abnormal_End becomes 1 when the cycles end abnormally (singular matrix,
// unrecoverable divergence).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rivano {

struct Cycle_Summary {
  float Chi2_Initial = 0.0f, Chi2_Final = 0.0f;
  // The Chi2 of every point fitted at the values the run ends at (All_Points_Chi2), which the
  // closing lines give: the points do not change from pass to pass.
  float Chi2_All_Points = 0.0f;
  int Cycles_Done = 0;
  int Abnormal_End = 0;   // 1: the cycles ended abnormally and the run wrote no results
  bool Converged = false;
  int Retries = 0;        // cycles computed again with halved shifts
  // Chi2 rose at the end: the last cycle's Chi2 stayed above the previous one's after every
  // retry, or the final values (moved by the last shifts) give a Chi2 above the last cycle's.
  bool Chi2_Rising = false;
  float Chi2_Last_Cycle = 0.0f;   // the Chi2 of the last cycle computed
  int Clamped_Widths = 0;         // reflections with a fixed (clamped) HG in the last cycle
  // The reflections narrower than one step of their pattern at the end (Narrow_Peaks_Text).
  std::string Narrow_Widths;
  // The profile was computed once more after the cycles, from the values their shifts left
  // (not when no shift was applied: a calculation keeps the profile of its one pass).
  bool Final_Profile = false;
  // A refinement (or profile matching) whose cycles ended without convergence (their number,
  // a finish request): what its last cycle's test found unsettled.
  std::string Unsettled;
  bool Profile_Matching = false;   // the free intensities of profile matching decide with the shifts
  // No shorter step lowered the sum: the run went back to the values with which cycle
  // Best_Cycle was computed and ended there. Best_Step is the largest shift of that cycle's
  // solution in units of its deviation, of the parameter Best_Parameter: the step that a
  // rerun from the values written would try first.
  bool Back_To_Best = false;
  // The values the run ends at fit no worse (beyond the rounding) than those of any cycle: a
  // run that went back to the values before a failed step may have had better ones before a
  // step it kept over a kink of the sum.
  bool At_Lowest = true;
  // With Held the cycles went on from those values with Best_Parameter held, until the other
  // values settled: that parameter alone ends at its value of cycle Best_Cycle.
  bool Held = false;
  int Best_Cycle = 0;
  float Best_Step = 0.0f;
  std::string Best_Parameter;
  // The parameters held at the end (Held): each at its value before the step of cycle
  // Failed_Cycle, from cycle Since on; that step moved it by Shift times its deviation and
  // raised the weighted sum of squares by Rise at Factor times its length, the shortest tried.
  // Refined: the number of refined parameters.
  struct Held_Parameter {
    std::string Name;
    int Since = 0, Failed_Cycle = 0;
    float Shift = 0.0f, Factor = 0.0f;
    double Rise = 0.0;
  };
  std::vector<Held_Parameter> Held_List;
  int Refined = 0;
  // With parameters held, the cycles ran out before the others settled: the largest shift of
  // the last solution ("the shift of NAME was R times eps times its deviation"); empty where
  // they settled with those held.
  std::string Held_Unsettled;
  // With Dum 2, Chi2 stopped decreasing before the shifts settled: the warning that says so.
  std::string Level_Unsettled;
  // Parameters that swung around a point over the last Swing_Cycles cycles, each with the
  // largest of its steps in deviations there: the run ends at its best state, the values of
  // cycle Best_State_Cycle.
  struct Swinging_Parameter {
    std::string Name;
    float Amplitude = 0.0f;
  };
  std::vector<Swinging_Parameter> Swinging;
  int Swing_Cycles = 0, Best_State_Cycle = 0;
  // That best state is the centre of the swing: half way along the step of cycle
  // Best_State_Cycle.
  bool At_Swing_Centre = false;
  // Why the cycles ended abnormally, for the end of the run.
  std::string Stop_Reason;
  // The values the run reached at its end fitted worse than those of cycle Lowest_Cycle, the
  // best it had: the run went back to those and ended there.
  bool Ended_At_Lowest = false;
  int Lowest_Cycle = 0;
  // The refined values the last solution held at a bound that a safeguard keeps (their
  // least-squares step would have carried them across it): name and bound.
  std::vector<std::pair<std::string, float>> Held_At_Bounds;
  // The Gaussian widths (the variances of time of flight) held at their edge at the end, by
  // pattern and phase: a step carried the square of each into its clamp, and no step since took
  // it deeper (Width_Edge_Memory of refine/lsq/width_edges.h). Uni is the pattern's unit code.
  struct Widths_Held {
    int Pattern = 0, Phase = 0, Uni = 0, Reflections = 0;
  };
  std::vector<Widths_Held> Widths_At_Edges;
};
// The last run's; the run driver clears it before the cycles.
Cycle_Summary& Last_Cycle_Summary();

// Builds the cycle records of the run, runs the loop of cycles on them (Run_Cycle_Loop of
// cycle_driver.h) and keeps its summary in Last_Cycle_Summary().
void Run_Refinement_Cycles(int& Abnormal_End, int npar);

}  // namespace rivano
