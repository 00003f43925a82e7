// Sum, average and difference of profiles on identical abscissae: a new profile, a copy of
// the first operand with the combined intensities and their variances.
#pragma once

#include <string>

namespace grafel {

void Register_Sum_Dialogs();
// mode 0 sum, any other value average (dialog 141); status 0 done, -1 not done (message set;
// "Cancelled" is not shown).
void Sum_Average_Profiles(int mode, int& status, std::string& message);
// Profile A - profile B (dialog 139).
void Calc_Profile_Difference(int& status, std::string& message);

}  // namespace grafel
