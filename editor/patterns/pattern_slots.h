// The patterns of the editor's model: the slot a new pattern gets (the values of a new
// file's pattern), the numbering closed after a deletion, and the Patterns dialog (which
// deletes a pattern through the model's Delete_Pattern).
#pragma once

#include <vector>

#include "refine/pcr/pcr_model.h"

namespace cardel {

// Set by a deletion: the next save numbers the refined parameters 1, 2, ... again in their
// order (values that shared a number still share one), closing the gaps the deletion left.
bool& Renumber_On_Save();
void Close_Parameter_Number_Gaps();
// True when the numbers the model's codes give are not 1, 2, ... without a gap.
bool Parameter_Numbers_Have_Gaps();
// The refined values of the model: the parameter numbers their codes name (each once), and
// the values ticked for refinement that have no number yet (codes below 10), which the
// automatic numbering of the refinement program numbers after filling the holes between the
// others: then Numbered + Unnumbered parameters are refined.
struct Refined_Codes {
  int Numbered = 0, Unnumbered = 0;
};
Refined_Codes Count_Refined_Codes();
// Gives the values ticked for refinement without a number the next free numbers (after the
// highest one given), in the order of the file: the numbering of a file that numbers its
// codes itself (Aut 0). The first number given.
int Number_Unnumbered_Codes();
// The values of a phase in a pattern it does not contribute to are kept (in the file as
// comments) but refine nothing: a parameter number that only such values give is taken off
// them (each stays ticked, to be numbered again when the phase contributes), so that the
// numbers of the parameters refined close up. True when one was.
bool Drop_Numbers_Only_Kept();
// The parameter numbers of the values phase keeps for pattern q (which it does not contribute
// to) that no refined value of the model has: a save leaves a kept value only the numbers it
// shares with refined ones, so these tell that the file was numbered again since (as a run
// of automatic numbering does), and the values they tied are no longer tied.
std::vector<int> Kept_Numbers_Of_No_Refined_Value(int phase, int q);

// Remembers the slots of a new file's first pattern (called right after the model was
// reset for a new file).
void Capture_New_File_Slots();
// Gives pattern slot q the values of a new file's pattern: weight 1, its switches,
// instrument and range, the phases' profile values with their codes fixed, the phases not
// contributing, each phase's cell as in its first pattern.
void Fresh_Pattern_Slot(int q);

// A new file's phase 1 and its values in pattern 1 (empty before the first capture).
const rivano::Phase_Record& New_File_Phase();
const std::vector<float>& New_File_Phase_Values();

void Show_Patterns_Dialog();
// The data file, job, wavelengths, range and peak shape of pattern q.
void Show_Profile_Data_Dialog(int q);
void Register_Profile_Data_Dialogs();
// The kind of background of pattern q, and its excluded regions.
void Show_Background_Type_Dialog(int q);
void Show_Excluded_Regions_Dialog(int q);
void Register_Background_Type_Dialogs();
// The geometry, resolution function and corrections of pattern q.
void Show_Geometry_Dialog(int q);
void Register_Geometry_Dialogs();
// The editor of resolution files (menu Templates).
void Show_Irf_Editor();
void Register_Irf_Editor_Dialogs();
// The user-given scattering sets of pattern q.
void Show_Scattering_Sets_Dialog(int q);
void Register_Scattering_Dialogs();
void Register_Patterns_Dialogs();

}  // namespace cardel
