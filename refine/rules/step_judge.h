// How the cycles judge a step: a step that raised the weighted sum of squares (or whose sum is
// no finite number, or that took a scale to its floor) is undone and retried at 1/2 ... 1/16 of
// its length; one whose shortest retry costs little is kept over the kink of the sum it crosses,
// one that costs more is undone, and the run goes back to the values before it, holding the
// parameter that step moved most. Dum 2 judges the fall of the sum from cycle to cycle. The
// shifts of the last cycle, which no cycle computed with, are judged by the final pass in the
// same way, and a run whose end fits worse than the best values it had ends at those.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "refine/rules/cycle_model.h"

namespace rivano {

// The step control of the cycles: the solution whose shifts the last report applied (before
// the damping) with the Chi2 and the weighted sum at the values before them, and the
// parameters held (1) in every solution after a step that failed at every length, whether the
// last solution held any, and the last step that failed (of cycle failed_cycle).
struct Step_Control {
  Normal_Equations applied;
  bool have_applied = false;
  float chi2_before = 0.0f;
  Cycle_Objective objective_before;
  std::vector<char> hold;
  bool step_held = false;
  Normal_Equations failed_step;
  int failed_cycle = 0;
  // The scales at their floor before the step applied (Scales_At_Their_Floor).
  std::string floors_before;
  // A step that raised the sum at every length was kept, and no step has lowered the sum since
  // (the cycle driver clears it at a step that did not raise the sum).
  bool kept_over_rise = false;
  // The cycle whose values that step started from.
  int kept_from = 0;
};

// The widths were raised at cycle c (a new start from values where reflections had no width):
// the parameters held for steps that failed before it are free again, those steps having been
// taken where peaks were missing from the fit. True when any was held.
bool Release_Holds_After_Lift(Cycle_Outcome& out, Step_Control& s, int c);

// What the cycles do after the step control judged the previous step.
enum class Step_Verdict { Go_On, Pass_Failed, End_Cycles, Scale_Floored };

// Whether the step the cycles applied last took a scale to its floor where it was above it, so
// that its phase gives no intensity: a step beyond the scale's range, which the safeguard cut
// short, not the one the equations computed (whatever it did to Chi2, the background alone
// fitting the points better than peaks far from the observed ones).
bool Step_Took_A_Scale_To_Its_Floor(const Cycle_Model& m, const Step_Control& s);

// Step control at cycle c, whose first pass (chi2, objective) found the weighted sum of
// squares above that of the values before the previous shifts beyond its rounding. Those
// shifts are undone and the solution of their cycle is applied again halved, up to
// Max_Retries times, each time computing this cycle anew. The retried step is the solution
// itself, without the damping of oscillating shifts: halving some of its components and not
// others can leave a direction along which the sum does not fall, while the whole
// Gauss-Newton step, made short enough, lowers it wherever the derivatives hold. (A Marquardt
// factor on the diagonal would need the matrix of that cycle kept and solved again for every
// retry; halving needs no new solution.) When no retry lowers it, the shortest step is kept
// if it costs little (Kink_Rise), and undone otherwise (Go_Back_Before_The_Step). A kink is
// crossed once: where the step kept over it is followed by one that raises the sum at every
// length again, with no fall between, the sum rises along the steps themselves and the second
// is undone as one that costs more, with the step kept where the values before it are the
// best the run had. chi2 and
// objective become those of the values kept, prev_shift the shifts accepted; rose tells
// whether the sum still rose.
Step_Verdict Judge_Previous_Step(Cycle_Model& m, Cycle_Outcome& out, Step_Control& s, int c, int npar,
                                 std::vector<float>& prev_shift, const std::function<bool(int)>& profile_pass,
                                 float& chi2, Cycle_Objective& objective, bool& rose,
                                 const std::function<bool()>& floored);

// What Dum 2 finds of a cycle's weighted sum of squares against the previous cycle's: fallen
// beyond their rounding (or no previous cycle), risen beyond it, or level within it.
enum class Dum2_Verdict { Fell, Rose, Level };

Dum2_Verdict Judge_Chi2_Fall(const Cycle_Objective& now, const std::optional<Cycle_Objective>& before);

// Dum 2 at cycle c, whose weighted sum of squares (objective) the step of cycle c - 1 left within
// the rounding of that cycle's: the cycles end at the values of cycle c, with the deviations of
// its solution ne and no shift. They have converged where that solution moves every value by at
// most Eps times its deviation (or, the sum being level to its rounding, by at most a tenth of
// it) and no parameter is held; otherwise the run ends there without convergence and says why.
void End_Where_Chi2_Stopped_Falling(Cycle_Model& m, Cycle_Outcome& out, const Normal_Equations& ne, int c,
                                    const Cycle_Objective& objective);

// The values of the cycle of the lowest weighted sum of squares of the run, where the values
// that the run ends at (after the final pass: patterns) fit worse beyond the rounding than a
// final pass finds those (Swap_Best_Values; without it, than their cycle found them): the run
// goes back to them, with the deviations of their cycle's solution and a closing report, and
// says so, with the two sums compared. True when it did; otherwise the run keeps the values it
// reached, with their final pass.
// With any_lower, the run goes back to them wherever they fit better at all (parameters that
// swing around a point: their best state is the point of the swing the run ends at).
bool End_At_Lowest_Values(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                          const std::function<void()>& final_pass, bool any_lower = false);

// Parameters that swing around a point step from the values of each cycle to the other side of
// it: the point lies half way along the last step, where a rerun from the values written finds
// no step left that lowers the sum. The final pass judges the values there against those the
// last step reached (patterns: their profile) and the run takes the better, with a closing
// report of those. The retries made come back (1 for the half step kept, else 0).
int End_At_The_Centre_Of_The_Swing(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                                   const std::function<void()>& final_pass);

// The shifts of the last cycle, which no cycle computed with, judged by the final pass: when
// it finds the weighted sum of squares above the last cycle's beyond their rounding, they
// are undone and applied again halved, each retry judged by the final pass again, as a
// cycle's are; when none lowers it the run goes back to the values of the last cycle.
// final_pass computes the profile of the current values. The retries made come back.
// converged: the cycles converged, and the shifts judged are those that the converged cycle's
// report applied (Converged_Step). Where they raise the sum they are undone whole, without
// retries: the values written are then those at which the test of convergence was met, and a
// rerun from them takes the same step first (a part of it would leave values whose own step no
// test has seen).
int Judge_Last_Step(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                    const std::function<void()>& final_pass, bool swinging, bool converged = false);

// A run that went back to the values of its best cycle, whose own step raised the sum at every
// length tried, ends where no shorter step lowers Chi2: a rerun from those values tries that
// step first and fails as well, and the run says so as one that went back before a failed
// step does (not that it stopped short of a minimum).
void End_Where_The_Step_Failed(Cycle_Outcome& out);

// The closing report of the values the final pass computed (patterns: its profile): their Chi2
// and each powder pattern's agreement for the report of state `state`, with the deviations of the
// solution `step` and no shift (Close_At_Kept_Values).
void Close_On_Final_Pass(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                         const Normal_Equations& step, int cycle, int state);

// Two values of Chi2 that a closing line compares, written with the significant digits that
// tell them apart (five at least, nine at most), each led by a blank.
std::pair<std::string, std::string> Compared_Chi2_Texts(float a, float b);

}  // namespace rivano
