// The top-level dialogs of the shell that the main dialog's push buttons open (Refinement
// is declared in editor/refinement/refinement_dialogs.h, Output and Restraints in
// editor/restraints/restraints_dialogs.h).
#pragma once

#include <string>

namespace cardel {

// General (title, kind of job, optimisation) and its simulated-annealing options.
void Show_General_Dialog();
void Show_Annealing_Options_Dialog();
// The resources of the General dialogs.
void Register_General_Dialogs();

// The template of a simple calculation (imported: a structure was just imported).
void Show_Template_Dialog(bool imported);
void Register_Template_Dialogs();
// The kind a resolution file's first line names (-1 when the file cannot be read).
int Get_Irf_Resolution_Type(const std::string& name);

}  // namespace cardel
