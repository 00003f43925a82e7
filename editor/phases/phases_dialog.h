// The phases of the editor's model: the Phases dialog (name, kind, weight coefficient of
// each phase; phases added and deleted), the removal of a phase from every per-phase item,
// and the slot a new phase gets.
#pragma once

namespace cardel {

// Removes phase k: its atoms leave the shared atom table (the later phases' atoms move up)
// and every per-phase item of the later phases moves down one slot. Nph is the caller's
// to lower.
void Delete_Model_Phase(int k);
// Phase slot k as a new file's phase: no atoms, its profile values with their codes
// fixed, contributing to pattern 1, no restraints or commands left from an earlier phase.
void Fresh_Phase_Slot(int k);

void Show_Phases_Dialog();
// The symmetry of phase f (of the kind jbt chosen in the Phases dialog).
void Show_Symmetry_Dialog(int f, int jbt);
void Register_Symmetry_Dialogs();
// How phase f enters each pattern.
void Show_Contribution_Dialog(int f);
void Register_Contribution_Dialogs();
void Register_Phases_Dialogs();

}  // namespace cardel
