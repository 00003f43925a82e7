// The preferences file of the plotting program (59 positional text lines) and the dialog
// that edits the preferences.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace grafel {

// Reads the file into the preferences and the start-up configuration; failed with the
// message of the first line that could not be read (values read before it stay).
void Read_Preferences_File(const std::string& path, bool& failed, std::string& message);
void Read_Preferences_Text(std::string_view text, bool& failed, std::string& message);
// The text of the file for the current settings.
std::string Preferences_Text();
// Writes the file (replaced whole); mode "local" writes into the current folder, any other
// the global file in HOME/.rvs (created when missing). error 0 when the file was written,
// -1 with "Unable to write setting file" otherwise.
void Write_Preferences_File(int& error, std::string& message, std::string_view mode);
// The global preferences file: HOME/.rvs/ and the settings-file name.
std::string Global_Preferences_Path();
// The dialog opens over the parent window when one is given (a window handle), else where
// dialogs open.
void Open_Preferences_Dialog(int parent = -1);
// The quick-view window as the Preferences dialog sees it (the window sets them when it
// opens): whether it is open, and its graph drawn again with its current limits.
struct QuickView_Link {
  std::function<bool()> Is_Open;
  std::function<void()> Redraw;
};
QuickView_Link& Preferences_QuickView();
void Register_Preferences_Dialogs();

}  // namespace grafel
