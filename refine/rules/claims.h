// What the cycles claim of the values they end at: convergence, a minimum, the best state of a
// swing. Every claim is made through these, at the values it is made of, so that a rerun from
// the control file written finds what the claim says.
#pragma once

#include <string>
#include <vector>

#include "refine/rules/cycle_model.h"

namespace rivano {

// Parameters that swing around a point: over the last `window` cycles the weighted sum of
// squares fell by no more than `tolerance` of itself (beyond its rounding), while the steps of
// each parameter named changed sign at least twice, moved it by more than Still_Step times its
// deviation (Amplitude: the largest, in deviations) and went nowhere (their sum is at most half
// the sum of their sizes). The least squares cannot settle such parameters closer: a kink of the
// sum (widths clamped at HG^2 < 0, the free intensities formed anew) turns every step back.
struct Swing {
  bool Found = false;
  std::vector<int> Parameters;
  std::vector<float> Amplitude;
};
Swing Find_Swing(const Cycle_Outcome& out, int window, float tolerance);

// The cycles over which a swing is judged (Find_Swing): at a test of convergence and at the end
// of a run.
inline constexpr int Swing_Window = 6;

// Whether the cycles' last Swing_Window steps swing around a point (Find_Swing), so that a test
// of convergence met now is met at a quiet phase of the swing: the next cycles, and a rerun from
// the values written, move the values again by up to its amplitude. Such a cycle is no
// convergence; the run ends at its best state with the warning of the swing. When it finds one
// it says so on the screen and in the listing (cycle c, what the test found) and the outcome
// keeps it (Swing_At_Convergence).
bool Swing_Denies_Convergence(const Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& test);

// Whether a claim of convergence or of a best state made at cycle c (`claim`: what the cycles
// found, for the line that denies it) stands at the values it is made of: what the run built
// once from the values it started with is built again from these (the reflection list of every
// pattern, Cycle_Model::Build_Again; the reflections reaching each point and the range of each
// peak, found again where the cycle's pass took them from an earlier cycle, Ias 0). A list that
// changed (a reflection or a window came in or left) denies the claim whatever the sum: it is
// another problem, and its minimum is for a cycle on it to find; the records built anew get the
// profile of these values. Reflections found again reaching each point must give the weighted
// sum of squares of the cycle to m.Chi2_Tolerance of itself beyond their rounding (computed
// without derivatives into copies of the records). Where the claim does not stand the run says
// so on the screen and in the listing, the reflections are found again at every cycle from the
// next on (out.Reorder), the best values kept so far (judged on what is now built anew) are
// given up, and the cycles go on.
// Whether the reflection list of some pattern generated again at the values of cycle c is
// another (Cycle_Model::Build_Again): then the records are built anew, given the profile of
// these values, the steps so far forgotten, the reflections found reaching each point at every
// cycle from the next on and the best values kept so far dropped, and the run says so, after
// `what` (the opening of the line).
bool Lists_Built_Again(Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& what);

bool Claim_Stands(Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& claim);

// Whether the sum falls where the reflections clamped just beyond the edge of their Gaussian
// squares (m.Shallow_Clamps) are lifted out of their clamp, at a claim made at cycle c that
// stands otherwise. Their clamp gives them no derivative, so the equations of the cycle
// (`unsolved`, before their solution) cannot see it. The probe takes the least-squares step of
// those equations along which each such square reaches its Target just above its edge (from
// the values of the cycle's pass: the shifts of the cycle, out.Last, applied since, are taken
// off it); at those values the squares give their reflections derivatives again, and the
// solution of the equations of a pass there is the step tried from them, whole, else half or a
// quarter of it, at each length where it foresees a fall below the claim's sum beyond its
// tolerance (the reflections reaching each point found again at the values it gives). It is
// kept at the first length where the weighted sum of squares over every point falls below the
// cycle's beyond its tolerance and rounding: the run says so, the cycles go on from those
// values (the next cycle judged against their sum, out.Built_Anew) and true is returned; at the
// last cycle (m.NCY) none is left to go on, and the run ends at them without a claim
// (out.Probe_Kept_At). Otherwise the values and the patterns' records are left exactly as they
// were, and nothing the trials wrote stays (Cycle_Model::Undo_Try).
bool Edge_Probe_Lowers(Cycle_Model& m, Cycle_Outcome& out, int c, const Normal_Equations& unsolved, const std::string& claim);

// Why a run whose last claim did not stand (out.Lists_Built_Anew: its list generated again was
// another, or its widths were raised at that cycle) ends without one: no cycle was left to go on
// from what Claim_Stands built anew. Empty where the last cycle built nothing anew.
std::string End_Before_A_Cycle_On_What_Was_Built(const Cycle_Outcome& out);

// What the next two cycles would move parameter k by, in its deviations, as far as the steps of
// the last two solutions (Step_History) tell: where this step follows a larger one of the same
// sign, the shifts fall by rho (their ratio) a cycle, as where the free intensities formed before
// each cycle and the parameters refined with them take turns, and the next two move it by
// |step| (rho + rho^2); otherwise nothing (rho 0). A run judged by the change of Chi2 converges
// at the earliest in the second cycle of its rerun: a test met where those two would move a value
// beyond Still_Step is none, the rerun from the values written would move it so far.
float Tail_Of_The_Shifts(const Cycle_Outcome& out, int k, float& rho);

// The closing report (state Kept_Values_Report, or Converged_Report where the values stand at
// the minimum) of values a run ends at after it went back to values it had or kept part of
// its last step, with no shift and the deviations of the solution `step` of the cycle that
// computed them (or of which they keep a part); the outcome keeps that solution as the last.
void Close_At_Kept_Values(Cycle_Model& m, Cycle_Outcome& out, const Normal_Equations& step, int cycle, int state);
// The outcome records that the run went back to the values with which cycle `cycle` was
// computed, whose solution is `step`.
void Note_Back_To_Best(Cycle_Outcome& out, const Normal_Equations& step, int cycle);

// Whether the values a run ends at, after the final pass (patterns: its profile, with the free
// intensities of those values), stand at the minimum that a rerun from the control file
// written would reach: the last solution moves no value by more than a tenth of its
// deviation, and the final pass did not lower the weighted sum of squares below the last
// cycle's by more than `tolerance` of itself beyond their rounding.
bool End_Stands_At_Minimum(const Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns, float tolerance);

}  // namespace rivano
