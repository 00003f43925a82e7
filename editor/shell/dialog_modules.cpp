/*
 * Puts the registrations of the separate dialog modules behind one call, so that a caller needs
 * none of their headers; a new module joins with its header and its call here.
 */
#include "editor/shell/dialog_modules.h"

#include "editor/patterns/pattern_slots.h"
#include "editor/phases/phases_dialog.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/restraints/restraints_dialogs.h"
#include "editor/restraints/constraints.h"
#include "editor/shell/shell_dialogs.h"

namespace cardel {

void Register_Dialog_Modules() {
  Register_General_Dialogs();
  Register_Refinement_Dialogs();
  Register_Output_Dialogs();
  Register_Patterns_Dialogs();
  Register_Constraints_Dialogs();
  Register_Phases_Dialogs();
  Register_Restraints_Dialogs();
  Register_Template_Dialogs();
}

}  // namespace cardel
