// The table of the editor's dialogs and control uses: each dialog module adds its own, the
// shell's resource registration hands the dialogs to the kit, and the tests' resource check
// reads the uses.
#pragma once

#include <vector>

#include "platform/kit/kit.h"

namespace cardel {

// Adds the dialogs and control uses of a module (called by the modules' registrations).
void Add_Dialogs(const std::vector<kit::Dialog_Resource>& dialogs);
void Add_Uses(const std::vector<kit::Control_Use>& uses);
// What the modules added so far.
const std::vector<kit::Dialog_Resource>& Dialog_Table();
const std::vector<kit::Control_Use>& Use_Table();

}  // namespace cardel
