// The detection commands of the Calculations menu: their dialogs (148 peaks and
// satellites, 149 background), the two calculation lists they fill and the sort that keeps
// the lists in ascending position.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "plot/ops/profile_list.h"

namespace grafel {

constexpr int Max_Peaks = 300;

struct Calculation_Lists {
  // rows 1..npeaks (row 0 unused): position, intensity, background under the peak
  std::array<std::array<float, 3>, Max_Peaks + 1> peak_list{};
  int npeaks = 0;
  // rows 1..nbkg_points: position, background value
  std::array<std::array<float, 2>, Max_Peaks + 1> bkg_points{};
  int nbkg_points = 0;
};
Calculation_Lists& Calc_Lists();

// The wavelengths the peak fitting starts from, set by the peak command from the peak type.
struct Fit_Wavelengths {
  float fit_lambda1 = 0.0f, fit_lambda2 = 0.0f, fit_ka_ratio = 0.0f;
};
Fit_Wavelengths& Fit_Lambdas();

// Reorders rows 1..n (1-based arrays) so that the keys ascend; the companions move with
// their keys. Rows j < k swap when keys(j) > keys(k); equal keys stay.
void Sort_Positions_Ascending(std::vector<float>& keys, std::vector<float>& companion1, int n,
                              std::vector<float>* companion2 = nullptr);

void Register_Detection_Dialogs();
// Each asks for its parameters, searches the first profile over xlow..xhigh and fills its
// list. failed stays set unless the list was replaced; message "Cancelled" is not shown.
void Auto_Detect_Peaks(float xlow, float xhigh, const std::string& xspace, bool& failed, std::string& message);
void Auto_Detect_Satellites(float xlow, float xhigh, const std::string& xspace, bool& failed, std::string& message);
void Auto_Detect_Background(float xlow, float xhigh, bool& failed, std::string& message);

}  // namespace grafel

namespace grafel {

// The tables the peak fitting starts from: rows 1..Max_Peaks of 18 fields (position,
// intensity, position flag, left half-height x, half-height intensity, FWHM, -, FWHM flag,
// ...); a true flag is -1. The range ends are x, intensity and flag.
struct Fit_Tables {
  std::array<std::array<float, 18>, Max_Peaks + 1> fit_peaks{};
  int nfit_peaks = 0;
  std::array<float, 3> fit_range_low{}, fit_range_high{};
};
Fit_Tables& Fit_Table();

// Builds the fit table from the detected peaks and background points of the first profile
// (running the peak detection first when there are no peaks); messages go to error or
// info. xlow..xhigh is the plotted range.
void Auto_Detect_Fit_Peaks(float xlow, float xhigh, const std::string& xspace,
                           const std::function<void(const std::string&)>& error,
                           const std::function<void(const std::string&)>& info);

}  // namespace grafel
