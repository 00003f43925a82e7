/*
 * Reading any path reports failure with a fixed message, and both dialog functions do nothing.
 */
#include "plot/preferences_file.h"

namespace grafel {

void Read_Preferences_File(const std::string& path, bool& failed, std::string& message) {
  (void)path;
  failed = true;
  message = "The preferences file is not read by this version";
}
void Open_Preferences_Dialog() {}
void Register_Preferences_Dialogs() {}

}  // namespace grafel
