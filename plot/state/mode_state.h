// The state of the main window's modes that the profile list's reset clears with it: the
// switches of the calculation mode and the last steps of "Shift profiles".
#pragma once

#include <array>

namespace grafel {

struct Calc_Mode_State {
  bool Peaks_Detected = false;     // a detection's new peak list, not yet taken over by a fit set-up
  bool Fit_Peaks_Ready = false;    // the fit-peak table has been prepared
  bool Fit_Reset_Pending = true;   // the next Enable of the profile fitting empties its set-up
  bool FitDone = false;            // a peak fit has run: its set-up is not drawn
  // insert / delete switches of the peak and background lists
  bool Peak_Insert = false, Peak_Delete = false, Bkg_Insert = false, Bkg_Delete = false;
  bool SpectralLinesOn = false;
  std::array<int, 4> SpectralLineShown{};
  float Lambda_Kbeta = 0.0f;       // the third spectral wavelength of profile 1
};
Calc_Mode_State& Calc_State();

// The last steps in x and y of the shift of every profile.
float& Last_Step_X();
float& Last_Step_Y();
// The last shift steps back to 0 (with the profiles cleared).
void Reset_Shift_Steps();

}  // namespace grafel
