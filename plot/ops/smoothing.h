// Smoothing of profiles: the five-point polynomial filter and the Fourier low-pass window
// with the FFT under it, the two commands of the Smoothing submenu (dialog 140), and what
// the pattern operations share: their hooks into the program and the append of a new
// profile to the list.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "plot/ops/profile_list.h"

namespace grafel {

// What the operations' own message loops ask of the program.
struct Ops_Hooks {
  std::function<void()> expose;              // the stored plot picture back on the screen
  std::function<void()> refresh;             // the plot redrawn
  std::function<bool()> single_mode;         // the plot mode is "single"
  std::function<void(const std::string&)> error;   // the error box
  std::function<void(const std::string&)> info;    // a message box that goes on afterwards
};
Ops_Hooks& Operation_Hooks();

constexpr const char* Full_List_Message = "The maximum number of profiles has been attained!";
// Appends a deep copy of profile `from` (and its file record) as profile nperfiles + 1 and
// returns its number; 0 (nothing changed) when the list is full.
int Append_Copy_Of_Profile(int from);
// Sets the first 10 characters of the record's file_kind (blank padded).
void Set_Profile_Kind(Prf_Record& r, const std::string& kind);
// ymin and ymax from y (both 0 for an empty y).
void Set_Y_Limits(Diffraction_Pattern_Type& p);

// In place: w(i) = (12 (v(i-1) + v(i+1)) - 3 (v(i-2) + v(i+2)) + 17 v(i)) / 35 for the interior
// points from the unsmoothed values; the two end points of each side stay.
void Smooth_Savitzky_Golay5(std::span<float> v);
// In place on y(1..n): a low-pass window falling to zero at 2/pts cycles per point.
void Smooth_Fourier_Window(std::span<float> y, int n, float pts);
// data(1..n) as data[0..n-1]; n a power of two, at least 2. Forward (+1) gives F(0) and
// F(n/2) in the first two values and F(j), j = 1..n/2-1, as pairs after them, with
// F(j) = sum d(k) exp(+2 pi i j k / n); the inverse (-1) returns n/2 times the data.
void Real_FFT_Packed(std::span<float> data, int n, int isign);
// nn complex values as 2 nn reals (real part first); exponent sign +isign, no scaling.
void Complex_FFT_Radix2(std::span<float> data, int nn, int isign);

void Register_Smoothing_Dialog();
void Smooth_Profile_Polynomial();
void Smooth_Profile_Fourier();

}  // namespace grafel
