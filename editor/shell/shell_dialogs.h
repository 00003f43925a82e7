// The top-level dialogs that the main dialog's push buttons open.
#pragma once

#include <string>

namespace cardel {

// General (title, kind of job, optimisation) and its simulated-annealing options.
void Show_General_Dialog();
void Show_Annealing_Options_Dialog();
// The resources of the General dialogs.
void Register_General_Dialogs();

// Refinement: cycles, relaxation factors and the pages of patterns and phases.
void Show_Refinement_Dialog();
void Register_Refinement_Dialogs();

// Output options of the job, the patterns and the phases.
void Show_Output_Dialog();
void Register_Output_Dialogs();

// Linear restraints and the soft restraints of each phase.
void Show_Restraints_Dialog();
void Register_Restraints_Dialogs();

// The template of a simple calculation (imported: a structure was just imported).
void Show_Template_Dialog(bool imported);
void Register_Template_Dialogs();
// The kind a resolution file's first line names (-1 when the file cannot be read).
int Get_Irf_Resolution_Type(const std::string& name);

// A main-dialog command whose dialog this build does not hold: told so, nothing changes.
void Show_Not_Built_Dialog(int button);

}  // namespace cardel
