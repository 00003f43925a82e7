// The plotting program's numor commands of the main menu: open numor files (40212), a
// range of numors (40211) and view numor headers (40210). Starting a fit (40150), loading a
// peak file (40224) and clearing the fit (40146) are commands of the calculation mode.
#pragma once

namespace grafel {

// True when cmd is one of these commands (it has then run).
bool Fit_And_Numor_Command(int cmd);

// The plot of a peak fit that has just ended: the fitted pattern shown as a refinement profile
// (observed points, calculated curve, difference curve and one row of ticks at the fitted
// peaks, labelled "Peak #" and the number), the individual peak curves beside it, within the
// fit's range and intensity limits. Nothing when no fit result waits to be shown.
void Show_Peak_Fit_Result();

}  // namespace grafel
