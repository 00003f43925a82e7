/*
 * Runs one dialog from showing to unloading, handing each message to the matching optional
 * handler, and builds dialog titles. The loop ends on an accepted OK, Cancel or a close request;
 * only the first returns true.
 */
#include "editor/frame/dialog_loop.h"

#include <cstdio>

#include "editor/frame/resource_ids.h"
#include "platform/kit/backend.h"
#include "platform/kit/message_windows.h"
#include "editor/frame/settings.h"

namespace cardel {

bool Run_Dialog(int id, const std::string& help_page, const Dialog_Events& events) {
  // Remembered so that a dialog run from another's handler restores the outer setting when it
  // ends.
  const bool was = kit::Message_Enabled(kit::Msg_Field_Changed);
  kit::WDialogSelect(id);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  bool accepted = false;
  for (bool open = true; open;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == kit::Msg_Close_Request && msg.win == id) break;
    // Buttons of owned pages are handled first, so numbers 1 and 2 on a page do not act as OK or
    // Cancel.
    if (kind == kit::Msg_Push_Button && msg.win != id && kit::Dialog_Owner(msg.win) == id) {
      kit::WDialogSelect(msg.win);
      if (events.button) events.button(msg.win, msg.value1);
    } else if (kind == kit::Msg_Tab_Changed && (msg.win == id || kit::Dialog_Owner(msg.win) == id)) {
      if (events.tab) events.tab(msg.value1, msg.value2);
    } else if (kind == kit::Msg_Push_Button && msg.win == id) {
      kit::WDialogSelect(id);
      if (msg.value1 == 1) {
        // Without an ok handler, OK closes at once.
        if (!events.ok || events.ok()) {
          accepted = true;
          open = false;
        }
      } else if (msg.value1 == 2) {
        open = false;
      } else if (msg.value1 == kHelpButton) {
        if (!help_page.empty()) kit::WHelpFile(Settings().Help_Folder + help_page);
      } else if (events.button) {
        events.button(id, msg.value1);
      }
    } else if (kind == kit::Msg_Field_Changed && (msg.win == id || kit::Dialog_Loaded(msg.win))) {
      kit::WDialogSelect(msg.win);
      if (events.field) events.field(msg);
    }
    // A handler may have selected another dialog, so this one is selected again if still loaded.
    if (kit::Dialog_Loaded(id)) kit::WDialogSelect(id);
  }
  kit::Message_Enable(kit::Msg_Field_Changed, was);
  kit::WDialogUnload(id);
  return accepted;
}

// Prefix "Profile " with phase 3 and pattern 2 gives "Profile Phase  3  Pattern 2". A number of 0
// or less omits its part; the remainders keep the fixed widths, so phase 103 shows as 3.
std::string Phase_Pattern_Title(const std::string& prefix, int phase, int pattern) {
  std::string t = prefix;
  char b[16];
  if (phase > 0) {
    std::snprintf(b, sizeof b, "%2d  ", phase % 100);
    t += "Phase " + std::string(b, 4);
  }
  if (pattern > 0) {
    std::snprintf(b, sizeof b, "%1d ", pattern % 10);
    t += "Pattern " + std::string(b, 2);
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

void Show_Not_Built_Dialog(int) { gemlat::Info_Message("Sorry! This option is under construction!"); }

}  // namespace cardel
