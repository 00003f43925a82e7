// The calculation mode of the main window: its commands (profile fitting, peak detection,
// background, spectral lines) and the editing of its lists by mouse clicks (the overlay that
// shows the lists over the graph is drawn by plot/drawing/calc_overlay).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/kit/kit.h"
#include "plot/state/mode_state.h"

namespace grafel {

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

// The commands of the calculation and tools popups; false for any other command.
bool Calculation_Command(int cmd);
// The fit start of "Start/Repeat Refinement" from its step step (1 or 2).
void Start_Peak_Fit(int step = 1);

}  // namespace grafel
