// Pattern and phase management: the number of patterns of the dynamic arrays, and the
// removal of a phase from the model.
#pragma once

namespace rivano {

// Drops pattern k from the dynamic per-pattern arrays: every array with a pattern extent
// is allocated again with Num_Patterns - 1 pattern columns and keeps the columns of the
// other patterns in order; the weighting records and the phase codes of the NPATT slots
// keep their size and move their later patterns down. The memory total follows. With one
// pattern or none, or a k outside 1 .. Num_Patterns, it writes why and changes nothing;
// when the new arrays cannot be allocated the old ones stay as they were. Num_Patterns is
// not changed: the caller lowers it.
void Decrease_Patterns(int k);

// Removes phase k: its atom range, the per-phase tables, then the atoms of the phase from
// the per-atom tables (the following atoms move down). With no phase in use it writes the
// error line and changes nothing. Num_Phases is not changed: the caller lowers it.
void Delete_Phase(int k);

}  // namespace rivano
