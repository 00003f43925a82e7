// The dialogs of the editor's modules, registered with the main resources.
#pragma once

namespace cardel {

// Calls the resource registration of every dialog module.
void Register_Dialog_Modules();

}  // namespace cardel
