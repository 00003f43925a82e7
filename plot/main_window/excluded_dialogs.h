// The excluded-region dialogs: the tree of every profile's regions with deletion and
// insertion (dialog 110), and the insertion of one range into the profiles ticked in a grid
// (dialog 121).
#pragma once

#include <string>

namespace grafel {

void Admin_Excluded_Regions();
// failed true with the message ("Cancelled" when the user cancelled).
void Insert_Excluded_Region_Dialog(float x1, float x2, bool& failed, std::string& message);
void Register_Excluded_Dialogs();
// The tree item of a profile (region 0) or of one of its regions.
int Region_Item_Id(int profile, int region);

}  // namespace grafel
