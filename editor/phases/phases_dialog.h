// The phases of the editor's model: the Phases dialog (name, kind, weight coefficient of
// each phase; phases added, and deleted through the model's Delete_Phase) and the slot a
// new phase gets.
#pragma once

namespace cardel {

// Phase slot k as a new file's phase: no atoms, its profile values with their codes
// fixed, contributing to pattern 1, no restraints, commands, symmetry operators or
// atom-section settings left from an earlier phase.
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
