// The selected profile written as a free-format pattern (.dat: start, step and end, then the
// intensities resampled on a constant step) or as an XYDATA file (.xys: x, intensity less a
// straight background, standard deviation) within an x window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace grafel {

// Where the commands' error messages go (the program's error box).
extern std::function<void(const std::string&)> Export_Error_Hook;

// The window range dialog of the XY export. Its number is its own: the numor progress
// dialog of the 2D window is 166, and one table holds the dialogs of every window.
inline constexpr int Dialog_Xys_Export = 199;

void Register_Export_Dialogs();
void Write_Dat_File();
void Write_Xys_File();

// The decimals of the .dat intensities for the largest resampled value: 4 up to 99, 3 up to
// 999, 2 up to 9999, else (and below 0) 1; the value rounded half away from zero.
int Dat_Decimals(float largest);
// The profile's intensities resampled on npts points from xmin to xmax (the spline through
// its points, the end slopes those of the first and last intervals).
std::vector<float> Resample_Constant_Step(const std::vector<float>& x, const std::vector<float>& y, int npts,
                                          float xmin, float xmax);

}  // namespace grafel
