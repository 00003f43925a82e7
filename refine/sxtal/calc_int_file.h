// The calculated integrated-intensity file of a single-crystal simulation: the run's code
// with ".int", in the layout the run reads as observations, so that a later run can take the
// calculated intensities (left in FOBS by the evaluation) as its data.
//
// Every row follows the format that line 2 announces: a phase with propagation vectors
// writes "(4i4,2f13.4,i3,4f8.4)" rows (h, k, l, vector, Gcalc, 0.1, code 1, extinction y,
// q) with the real indices after the announced fields, where a reader keeps them as the
// row's additional information; a phase without writes "(3i4,2f13.4,i3,4f8.4)" rows of the
// reflections with 0 < q < 1. Each phase has its own block (header and rows) of its own
// reflections, one after the other in the one file.
#pragma once

namespace rivano {

// The unit of the file while it is written (closed first: it may hold the observations).
inline constexpr int Calc_Int_Unit = 15;

// Rewrites CODE.int with the blocks of phases 1..p of pattern n, whole: the file is replaced
// only when it was written completely and every block has a row (an old file stays
// otherwise), and the unit is closed at the end. Called after each phase's evaluation, the
// last call leaves every phase. The final call (the run's final listing) says how many
// reflections of each phase the file leaves out and why, and stops the run when a phase has
// none to write.
void Write_Calc_Int_File(int p, int n, bool final_call = false);

}  // namespace rivano
