// The preferences file of the plotting program and the dialog that edits the preferences.
#pragma once

#include <string>

namespace grafel {

void Read_Preferences_File(const std::string& path, bool& failed, std::string& message);
void Open_Preferences_Dialog();
void Register_Preferences_Dialogs();

}  // namespace grafel
