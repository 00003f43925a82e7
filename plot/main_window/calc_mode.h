// The calculation mode of the main window: its commands (profile fitting, peak detection,
// background, spectral lines), the editing of its lists by mouse clicks, and the overlay that
// shows the lists over the graph.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/kit/kit.h"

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

// The fit start asks these for its set-up dialogs and fits; failed or a non-zero status ends
// the start silently. Tests replace them.
struct Fit_Start_Hooks {
  std::function<bool()> setup_cw, setup_tof;                            // true: set up, go on
  std::function<void(const std::string& file, int& status)> run_cw, run_tof;
  std::function<void()> spectral_settings;                              // the wavelength dialog
};
Fit_Start_Hooks& Fit_Hooks();
void Reset_Fit_Hooks();

// A click at (x, y) in plot units: edits the list of the calculation sub-mode.
void MouseClick_Peak(float x, float y, bool insert, bool del);
void MouseClick_Background(float x, float y, bool insert, bool del);
void MouseClick_FitPeak(float x, float y, bool tof);
void Calculation_Click(float x, float y);

// The overlay of sub-mode 1 within the axis limits, and the overlay of the current sub-mode
// within the view window (drawn on the window, not into the picture).
void Draw_Fitting_Overlay(float xmin, float xmax, float ymin, float ymax);
void Draw_Calculation_Overlay();

// The commands of the calculation and tools popups; false for any other command.
bool Calculation_Command(int cmd);
// The fit start of "Start/Repeat Refinement" from its step step (1 or 2).
void Start_Peak_Fit(int step = 1);

}  // namespace grafel
