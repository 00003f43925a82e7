// Pattern and phase management: the number of patterns of the dynamic arrays, the copy of
// a pattern or a phase into the next free slot, and the removal of a phase from the model.
//
// Every operation returns whether it did its work; a refusal or a failure writes one line
// why and leaves the model as it was. None changes the model's counts (NPATT, Nph): the
// caller raises or lowers them after a success. The copies and removals move the tables
// registered with the slot tables (Register_Model_Slot_Tables registers the model's).
#pragma once

namespace rivano {

// Drops pattern k from the dynamic per-pattern arrays: every array with a pattern extent
// is allocated again with Num_Patterns - 1 pattern columns and keeps the columns of the
// other patterns in order; the weighting records and the phase codes of the NPATT slots
// keep their size and move their later patterns down. The memory total follows. With one
// pattern or none, or a k outside 1 .. Num_Patterns, it writes why and changes nothing;
// when the new arrays cannot be allocated the old ones stay as they were.
bool Decrease_Patterns(int k);

// One more pattern column in every dynamic per-pattern array (the new column has no defined
// content); refused at NPATT patterns; a failed allocation keeps every array as it was.
bool Increase_Patterns();

// Pattern p into the slot after the last pattern: every registered per-pattern table row
// and the column of every dynamic per-pattern array, after the arrays have their new
// column. Refused at NPATT patterns and for a p outside 1 .. Num_Patterns; nothing is copied
// when the arrays cannot be enlarged.
bool Copy_Pattern(int p);

// Removes phase k of the model's Nph: its atom range, the per-phase tables, then the atoms
// of the phase from the per-atom tables (the following atoms move down); the atoms of the
// later phases that hold a SASH record or a local frame are numbered again. With no phase
// in use, or a k outside 1 .. Nph, it writes why and changes nothing.
bool Delete_Phase(int k);

// Phase k into the row after the last phase, its atoms after the atoms of every phase (its
// SASH records and local frames after those of every phase).
// Refused at NPHT phases, above the atom limit, and for a k outside 1 .. Nph.
bool Copy_Phase(int k);

// Removes pattern k of the model's NPATT: from the dynamic per-pattern arrays through
// Decrease_Patterns when they hold its column (the arrays' count, Dimension_Limits'
// Num_Patterns, follows them) and then from the fixed per-pattern tables (rows k+1 .. NPATT
// move down by one, the last used row keeps its content); the plotted pattern follows its
// pattern. NPATT is not changed: the caller lowers it after a success. A k outside
// 1 .. NPATT, a model of one pattern, or arrays that cannot be made move nothing and give
// false.
bool Delete_Pattern(int k);

}  // namespace rivano
