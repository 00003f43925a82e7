// The Output dialog of the job, its patterns and its phases.
#include "editor/shell/resources.h"
#include "editor/shell/shell_dialogs.h"

namespace cardel {

void Register_Output_Dialogs() {}

void Show_Output_Dialog() { Show_Not_Built_Dialog(kButtonOutput); }

}  // namespace cardel
