// The editor's resources: the menu of the main window, its tool bar, the main dialog and
// the About box (their ids in editor/frame/resource_ids.h); Register_Resources has each
// dialog module add its own dialogs to the table of editor/frame/dialog_table.
#pragma once

#include <vector>

#include "editor/frame/dialog_table.h"
#include "editor/frame/resource_ids.h"
#include "platform/kit/kit.h"

namespace cardel {

// Registers the menus, tool bars and every dialog of the editor (once per process).
void Register_Resources();
// Every control use of the editor's code, for the resource check of the tests.
std::vector<kit::Control_Use> Control_Uses();

}  // namespace cardel
