// The Output and Box/Restraints dialogs that the main dialog's push buttons open.
#pragma once

namespace cardel {

// Output options of the job, the patterns and the phases.
void Show_Output_Dialog();
void Register_Output_Dialogs();

// Linear restraints and the soft restraints of each phase.
void Show_Restraints_Dialog();
void Register_Restraints_Dialogs();

}  // namespace cardel
