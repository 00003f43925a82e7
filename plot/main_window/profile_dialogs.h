// The transformation dialogs of the Profiles menu: offset/align, scaling X and Y (each by
// typed values or then by mouse), the shift of every profile by a step, the normalisation
// to one monitor, and the typed plot window.
#pragma once

#include <string>
#include <vector>

#include "plot/state/mode_state.h"

namespace grafel {

// The profiles the selection dialogs chose (index 1..nperfiles, 1 = chosen), handed to the
// mouse modes of offset and scaling.
std::vector<int>& Profile_Selection();

void Offset_Align_Profiles(bool& manual, std::vector<int>& selection, bool& failed, std::string& message);
void Scale_X_Profiles(bool& manual, std::vector<int>& selection, bool& failed, std::string& message);
void Scale_Y_Profiles(bool& manual, std::vector<int>& selection, bool& failed, std::string& message);
void Shift_Profiles(bool& failed, std::string& message);
void Normalize_Profiles_Monitor(bool& failed, std::string& message);
void Focus_Window_Dialog(bool& failed, std::string& message);

// The linear map of a scaling that keeps r fixed and takes p to n: x -> s x + o. False
// (with a message) when p = r, as no such map exists.
bool Scaling_Map(double r, double p, double n, double& s, double& o, std::string& message);

// Offsets, scalings by value (y when in_y) on profile k, excluded regions moved with x.
void Offset_Profile(int k, float dx, float dy);
void Scale_Profile(int k, bool in_y, double s, double o);

void Register_Profile_Dialogs();
// The commands 40149, 40124, 40115, 40141, 40026, 40036; false for any other.
bool Profile_Dialog_Command(int cmd);

}  // namespace grafel
