// The headless backend: what a user would do comes from an event script, and what the
// program shows is written to a transcript. It is the kit's default backend, so tests and
// CI need no display.
//
// Script lines (one action each; blank lines and lines starting with '#' are skipped):
//   menu <item> [win]                 a menu or tool-bar command (win 0 by default)
//   push <dialog> <button>            a push button of a dialog
//   field <dialog> <field> [text]     the user sets a field: the text for edits, 0/1 for
//                                     check boxes, 1 for a radio button, the item number
//                                     for menus and lists, the value for track bars
//   cell <dialog> <grid> <col> <row> <text>
//   enter <dialog> <grid> <col> <row>  the user moves into a grid cell
//   tab <dialog> <tab field> <page>   the user turns to another tab page (not to a page the
//                                     program disabled, whose fields take no input either:
//                                     the line is a fault that says so)
//   mouse down|up|move <win> <x> <y> [button [keys]]   pixels, y from the top; keys ctrl,
//                                     shift, ctrl+shift or none; a move reports the
//                                     buttons held since their scripted down
//   umouse down|up|move <win> <x> <y> [button [keys]]  graphics units of the window
//   focus <dialog> <from> <to>        the input focus leaves field from for field to (heard
//                                     only while the program has focus moves reported)
//   key <win> <code>
//   close <win> | close dialog <id>   a close request
//   expose <win>, resize <win> <w> <h>, timer <id>   (a split window's panes hear of a
//                                     resize of the window too)
//   box ok|cancel|yes|no|retry|abort|ignore     the answer to the next message box
//   file <name> | file cancel          the answer to the next file selector
//   files <folder>|<name>|<name>...    several files of one folder picked in a selector
//                                     with multiple selection (one name: its full path)
//   dir <path> | dir cancel            the answer to the next folder selector
//                                     (a relative name or folder of these three is taken in
//                                     the folder that was current when the script was set,
//                                     not where the program or its chooser went since)
//   colour <r> <g> <b> | colour cancel
//   edit close                         the user closes a modal editor (a text the user
//                                     changed asks first: a box line answers)
//   edit type <text>                   the user types at the end of the text window opened
//                                     last (\n a new line, \\ a backslash)
//   edit save                          File > Save of that text window
//   screen <width> <height>            the screen size from here on
//   snap <win> <name>                  a picture of the window as the user sees it (a
//                                     backend with windows writes it; noted only here)
//   snap dialog <id> <name>            the same of a dialog shown in a window of its own
//                                     (also while a modal text window is open)
// Where a line takes the id of a menu item, a dialog, a field or a tab page, a text in double
// quotes names it as the user reads it (case, the '&' of access keys, a closing "..." or ':'
// and a shortcut after a tab do not count):
//   menu "File > Open"                a menu command by its caption, with the popups above it
//                                     as far as needed to tell it apart; a tool-bar button by
//                                     its tip
//   push "Dialog title" "Calculate"   a loaded dialog by its title; a button, check box or
//                                     radio button by its text; an edit, list or grid by the
//                                     label written just before it in the dialog
//   field "Dialog title" "Radiation" "Neutrons"   a menu or list item by its text
//   tab <dialog> <tab field> "Page title"         a tab page by its dialog's caption
// A name that fits nothing, or several things, is a fault of the line, which names the ids.
// A message box with only an OK button is answered OK when the next line is not a box
// answer. Anything else that blocks needs its scripted answer: without it (or with a line
// of another kind next) the call fails with the transcript and never waits.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::headless {

// Makes the headless backend current and clears its script (not the transcript).
void Use();
// Set_Script and Load_Script take the current folder as the script's own (see file above).
void Set_Script(std::string_view text);        // replaces the remaining script
void Add_Script(std::string_view text);        // appends lines
bool Load_Script(std::string_view file);       // false when the file cannot be read
std::size_t Remaining_Lines();
// The transcript, one entry per line; "<- line" entries are the script lines consumed.
const std::vector<std::string>& Transcript_Lines();
std::string Transcript();
void Clear_Transcript();
bool Transcript_Contains(std::string_view text);
// What happens when a blocking call finds no scripted answer. The hook receives the reason
// and the transcript; when there is no hook, or it returns, the reason and the transcript
// go to standard error and the program stops with a failure status (osys::Stop_Program).
void Set_Starved_Hook(std::function<void(const std::string& reason, const std::string& transcript)> hook);
// A backend with windows driven by the same script: each script line of a user's action is
// first offered to the hook, which does it on its widgets as a user would and returns true,
// or returns false to leave it to the headless kit (which then does it and reports a line
// it cannot do as it always does). Blocking calls of such a backend take their answers from
// the script through Headless_Backend(). An empty hook ends this.
void Set_Line_Hook(std::function<bool(const std::string& line)> hook);

}  // namespace kit::headless
