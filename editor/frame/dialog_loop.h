// The message loop that every dialog of the editor runs: the dialog is shown at the kit's
// default place with field-change messages on, and its events go to the dialog's handler
// until OK (push button 1) is accepted or Cancel (push button 2, or a close request) ends
// it. The help key (push button 9) opens the dialog's help page and the dialog stays.
#pragma once

#include <functional>
#include <string>

#include "platform/kit/kit.h"

namespace cardel {

struct Dialog_Events {
  // OK: true when the dialog may close (everything read and stored), false to stay open.
  std::function<bool()> ok;
  // Any other push button of the dialog or of one of its tab pages (the page's id).
  std::function<void(int dialog, int button)> button;
  // A tab control turned from one page to another (the pages' dialog ids).
  std::function<void(int left, int entered)> tab;
  // A field change (the kit's message: the field, and for grids the cells left and entered).
  std::function<void(const kit::Win_Message&)> field;
};

// Runs dialog `id` (loaded and filled by the caller) until it closes; unloads it. True
// when it closed by OK.
bool Run_Dialog(int id, const std::string& help_page, const Dialog_Events& events);

// The title of a dialog of one phase and/or one pattern: the prefix, then "Phase " with
// the number in a field of 4 (I2), then "Pattern " with the number in a field of 2 (I1).
std::string Phase_Pattern_Title(const std::string& prefix, int phase, int pattern);

// A main-dialog command whose dialog this build does not hold: told so, nothing changes.
void Show_Not_Built_Dialog(int button);

}  // namespace cardel
