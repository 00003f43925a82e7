// The list dialogs of the Profiles menu: deleting ticked profiles, sorting all of them by
// temperature or a typed key, and choosing which profiles (and which curves of a profile
// file) are drawn.
#pragma once

namespace grafel {

void Delete_Profiles();
void Sort_Profiles_Dialog();
void ShowProfile_Config();
void Register_Profile_List_Dialogs();
// The commands 40037, 40025 and 40023; false for any other.
bool Profile_List_Command(int cmd);

}  // namespace grafel
