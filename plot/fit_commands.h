// The plotting program's peak-fit and numor commands of the main menu: start or repeat a
// fit (40150), load a peak file (40224), clear the fit (40146), open numor files (40212), a
// range of numors (40211) and view numor headers (40210).
#pragma once

namespace grafel {

// True when cmd is one of these commands (it has then run).
bool Fit_And_Numor_Command(int cmd);

}  // namespace grafel
