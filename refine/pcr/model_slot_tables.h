// The control-file model's tables with one row per pattern, per phase or per atom, made
// known to the slot-table compactions so that removing a pattern or a phase moves every
// one of them. A table added to the model gets its line in model_slot_tables.cpp.
#pragma once

namespace rivano {

// Registers the model's tables of each kind that the registry does not hold (a second call
// adds nothing; the tables of a kind cleared since are registered again), and Nat as the
// atom count of each phase.
void Register_Model_Slot_Tables();

}  // namespace rivano
