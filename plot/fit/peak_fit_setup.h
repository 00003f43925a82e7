// The peak-fit set-up shared by both peak fits, their dialogs and the peak file: the range,
// the instrument constants, the global profile values with their codes, the background
// points and the fit peak list (at most 300 peaks), with the least-squares state vector and
// conditions of the fits.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lib/optim/lsq_types.h"

namespace gemlat {
struct Diffraction_Pattern_Type;
}

namespace grafel {

constexpr int Max_Fit_Peaks = 300;
constexpr int Max_Fit_Background = 120;

// One peak of the fit peak list. The peak search fills the position, the height (in
// intensity), its width estimate (an FWHM, in fwhm_estimate) and the half-height intensity;
// the shifts it leaves at 0, so a fit starts from the global width and mixing laws.
struct Fit_Peak_Type {
  float position = 0;       // 2theta or time of flight
  float intensity = 0;      // integrated
  float fwhm_estimate = 0;  // the peak search's width estimate
  float shift_alpha = 0;    // time of flight
  float shift_beta = 0;     // time of flight
  float shift_width = 0;    // constant wavelength: FWHM shift; time of flight: sigma shift
  float shift_eta = 0;
  float half_height = 0;    // the peak search's half-height intensity
  int active = 0;           // the fits use peaks whose flag is positive
  // Constant wavelength: position, intensity, FWHM shift, eta shift; time of flight:
  // position, intensity, sigma, alpha, beta, eta.
  std::array<int, 6> codes{};
  std::array<float, 3> spare{};
};

struct Fit_Background_Point {
  float x = 0, y = 0;
  int code = 0;
};

struct Peak_Fit_Setup {
  std::string title = std::string(150, ' ');
  float Ang_init = 0, Ang_fin = 0;
  float y_init = 0, y_fin = 0;   // intensities at the range ends
  int Nbac = 0;
  int Npeak = 0;
  int Inte = 0, Inst = 0, Jobt = 0;
  float Lambda1 = 0, Lambda2 = 0;
  float ratio = 0;
  int ratio_code = 0;
  float S_L = 0, D_L = 0;
  int S_L_code = 0, D_L_code = 0;
  // Constant wavelength: U, V, W, Z, Eta0, X; time of flight: alpha, beta, sig-2, sig-1,
  // sig-0, eta.
  std::array<float, 6> glb{};
  std::array<int, 6> glb_code{};
  float d2tof = 0;
  std::vector<Fit_Background_Point> bkg = std::vector<Fit_Background_Point>(Max_Fit_Background + 1);   // 1-based
  std::vector<Fit_Peak_Type> peaks = std::vector<Fit_Peak_Type>(Max_Fit_Peaks + 1);                   // 1-based
  bool Pik_File_Read = false;
  bool Fit_Results_Present = false;
  // Dialog choices.
  bool Create_Irf = false, Create_Ipc = false, Plot_Individual = false, Save_Calculated = false;
  int Cycles_Entered = 0;
};

Peak_Fit_Setup& Fit_Setup();
gemlat::LSQ_State_Vector_Type& Fit_Vector();
gemlat::LSQ_Conditions_Type& Fit_Conditions();

// Clears the set-up and the vector (cycles back to 30), as a reset of the calculation data.
void Reset_Peak_Fit_Setup();

// Number of active peaks (flag > 0) among the first Npeak.
int Active_Peaks();

// Takes the peaks of the peak search's table into the fit peak list: position, height as
// intensity, the FWHM estimate and the half-height intensity; every shift 0, every peak taken
// active with its position and intensity refined. rows are (position, height, FWHM,
// half-height intensity).
void Take_Search_Peaks(const std::vector<std::array<float, 4>>& rows);

// The observations of a fit: the points of the pattern strictly inside (lo, hi) with a
// positive, finite variance, sigma its square root; x, y and sigma are replaced. Returns
// how many points inside the range were left out for their variance.
int Select_Fit_Points(const gemlat::Diffraction_Pattern_Type& pattern, float lo, float hi, std::vector<float>& x,
                      std::vector<float>& y, std::vector<float>& sigma);

// Appends to lines the library's closing report of a fit over the points x, y (sigmas
// sigma, weights 1/sigma^2) with calculated values yc: the report goes to a scratch unit
// and is read back record by record. Nothing is appended when no unit can be opened.
void Append_Marquardt_Report(float chi2, int nobs, const std::vector<float>& x, const std::vector<float>& y,
                             const std::vector<float>& yc, const std::vector<float>& sigma,
                             const gemlat::LSQ_Conditions_Type& c, const gemlat::LSQ_State_Vector_Type& vs,
                             std::vector<std::string>& lines);

// What a finished fit leaves for the plot: the fitted range, the limits of the intensity axis
// (the lowest and highest observed or calculated value of the fitted points, widened 30%
// below and 5% above), the zero of the difference curve 14% of the span below the lowest
// value, the one row of ticks in that band (from 11/28 to 18/28 of its height), one tick per
// active peak at its fitted position, and the number of patterns plotted (the fitted one and
// its individual peak curves).
struct Peak_Fit_Plot {
  bool present = false;
  float x1 = 0, x2 = 0;
  float lower = 0, upper = 0;
  float diff_base = 0, band = 0;
  float tick_top = 0, tick_bottom = 0;   // above diff_base
  std::vector<float> ticks;
  std::vector<std::string> labels;       // "Peak #" and the peak number (4 wide)
  int curves = 1;
};
Peak_Fit_Plot& Fit_Plot();
// The plot record from the observed and calculated values of the fitted points.
void Fill_Fit_Plot(float x1, float x2, const std::vector<float>& yobs, const std::vector<float>& ycalc,
                   const std::vector<float>& positions, int curves);

// Takes the individual peak curves of an earlier fit (profiles after the first whose file name
// begins "Peak_number:") off the end of the profile list.
void Drop_Peak_Curves();

// The "Load IRF file" button of both fit dialogs: the user picks a resolution file, its name
// goes into the edit field (blank when the choice is cancelled) and Read_Irf_File reads it,
// its messages shown by error. True when a file was read: Irf_Resolution holds its values.
// The chooser is titled for the fit it serves (tof: the time-of-flight one).
bool Load_Irf_For_Fit(int name_field, const std::function<void(const std::string&)>& error, bool tof);

// Runs the least-squares part of a fit under the busy cursor.
void Busy_Fit(const std::function<void()>& fit);

// The work space of a fit of `points` points and `parameters` parameters (its observations
// and the least-squares arrays, in bytes) before it is allocated. A fit catches the
// std::bad_alloc of a refused allocation, says so and keeps the set-up and the profiles as
// they were; a probe (tests) sees the size and may refuse it the same way.
void Probe_Fit_Space(std::size_t points, int parameters);
void Set_Fit_Space_Probe(std::function<void(std::size_t bytes)> probe);

}  // namespace grafel

namespace grafel {
// The parameter vector of the constant-wavelength fit from the set-up, as the fit dialog
// leaves it on OK: the doublet switch from the wavelengths, the globals, the background
// intensities, and the active peaks in list order, with their codes and names.
void Fill_CW_Fit_Vector();
}  // namespace grafel
