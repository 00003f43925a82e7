// Why a column of the normal matrix came out empty: what the run itself did to leave a refined
// parameter without effect on any point, named for the stop of a singular matrix with what the
// user can do.
#pragma once

#include <string>
#include <vector>

#include "refine/rules/cycle_model.h"

namespace rivano {

// A refined value that the cycles carried far from where they started: parameter k, its value
// now and at the start, and by how much (Factor: the move over the larger of the start's size
// and its first deviation, or the start over what is left of it when the value shrank towards
// 0).
struct Ran_Away_Value {
  int k = 0;
  float Now = 0.0f, Start = 0.0f, Factor = 0.0f;
};

// The refined values whose Factor exceeds `beyond`, the farthest first (at most `most`): those
// of the parameters for which `which` holds (every one without it). Empty without the values
// the cycles started from (Cycle_Model::Refined_Values).
std::vector<Ran_Away_Value> Ran_Away_Values(const Cycle_Model& m, const Cycle_Outcome& out, float beyond, std::size_t most,
                                            bool (*which)(int k) = nullptr);

// Why no point depends on parameter k, whose column of the normal matrix came out empty at a
// cycle of the run, where the run itself emptied it (a text that begins with ": " and says what
// the user can do; empty where none of these holds):
// - a parameter without effect once another reached a limit: a phase whose scale a step made
//   negative and the safeguard fixed at its floor of 1.0e-10; a profile-matching phase whose
//   every free intensity is 0 (the non-negative least-squares intensities of a profile whose
//   peaks meet none of the observed ones);
// - a value run away: the phases give no intensity at any point of a pattern, because no
//   reflection reaches a point of its range (the zero or the cell carried the peaks out of it)
//   or because their intensities vanished (a displacement factor grown so large that the atoms
//   scatter nothing); the values carried far from their start are named;
// - a width run away: the Gaussian width of every reflection of a pattern clamped at 1.0e-10
//   (the square of each came out negative), which leaves its Gaussian width parameters without
//   effect; their values now and at the start are named.
std::string Empty_Column_Cause(const Cycle_Model& m, const Cycle_Outcome& out, int k);

// A refined parameter that the names of the listing leave blank: a value coded in the control
// file where the profile function of its phase has no use for it (Shape1 under Npr 7), named by
// the column of the file it was coded in, as "Shape1 of phase 1 in pattern 1"; empty where code
// k is no value of a phase in a pattern.
std::string Unnamed_Parameter(int k);

// The scales of the phases that stand at their floor of 1.0e-10 (a step made each negative
// and the safeguard fixed it there) and whose phase refines more than its scale there, so
// that the floor leaves those values without effect, as "the scale of phase p in pattern q
// (NAME)" joined; empty where none does. A scale that is the only value its phase refines is
// a value at its bound as any other, held there while the step would take it across.
std::string Scales_At_Their_Floor(const Cycle_Model& m);

}  // namespace rivano
