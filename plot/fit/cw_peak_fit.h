// The constant-wavelength peak fit: pseudo-Voigt peaks with axial-divergence asymmetry and
// an optional K-alpha doublet on a background interpolated linearly between the background
// points, fitted by Levenberg-Marquardt; widths follow the Caglioti law plus Z/cos(theta),
// the Lorentzian fraction eta = Eta0 + X 2theta, each peak with its own shifts of width and
// mixing. It writes the listing root_pf.out, optionally the width table root_pf.irf, the
// calculated curves and the peak file of the fitted values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lib/optim/lsq_types.h"
#include "lib/patterns/diffraction_patterns.h"

namespace grafel {

// What the fit says and asks of its user; by default the message boxes and the Info Window.
struct CW_Fit_Hooks {
  std::function<void(const std::string&)> info;          // information box
  std::function<void(const std::string&)> error;         // error box
  std::function<void(const std::string&)> info_window;   // one line of the Info Window
  std::function<bool(const std::string&)> ask_continue;  // Yes/No: true on Yes
};
CW_Fit_Hooks Default_CW_Fit_Hooks();

// The instrument switches and the per-fit observations of the model.
struct CW_Fit_Model_State {
  int Inst = 0;
  float lambda_ratio = 1.0f;   // Lambda2 / Lambda1
  bool asymmetry = false;
  bool dl_zero = false;
  int nbac = 0, nact = 0;
  std::vector<float> bkg_x;    // 1-based
  // Per active peak (1-based), Kalpha1 then Kalpha2: position, intensity factor, FWHM, eta,
  // dH/dU, dH/dV, dH/dW, dH/dZ, dH/dpos, d(2theta2)/d(2theta).
  struct Line {
    float pos = 0, inten = 0, H = 0, eta = 0, dU = 0, dV = 0, dW = 0, dZ = 0, dHpos = 0, dpos = 1;
    bool present = false;
  };
  std::vector<Line> l1, l2;
  bool caglioti_negative = false;   // a Caglioti sum below 0 met by the model
};
CW_Fit_Model_State& CW_Model();

// The model at one point: yc (background + peaks); with der the derivative slots (par_aux)
// of every parameter of vs; ycp receives the peak sum without background. With i = 1 the
// per-peak tables are first refilled from vs.
void Calc_CW_Profile_Point(int i, float x, float& yc, gemlat::LSQ_State_Vector_Type& vs, bool der = false,
                           float* ycp = nullptr, float* background = nullptr);

// The model over all points at once, line by line (the asymmetric profile keeps the geometry
// of one line between its points): the same values as Calc_CW_Profile_Point point by point.
// der, when given, receives the m x np derivatives row by row; bkg the backgrounds.
void CW_Profile_Pass(std::span<const float> x, gemlat::LSQ_State_Vector_Type& vs, std::vector<float>& yc,
                     std::vector<float>* der = nullptr, std::vector<float>* bkg = nullptr);

// The residual callback of the fit (mode 1 residuals, mode 2 Jacobian), on the module's
// observations.
void CW_Fit_Residuals(int m, int n, std::span<float> x, std::span<float> fvec, gemlat::Matrix<float>& fjac, int& mode);

// Brent's root of f on [a, b]; bracketed is false when f(a) and f(b) have the same sign.
float Find_Root_Brent(const std::function<float(float)>& f, float a, float b, float tol, bool& bracketed);
// The Thompson-Cox-Hastings widths of a pseudo-Voigt of FWHM H and mixing eta: Gaussian HG
// and Lorentzian HL; false when H or eta is out of range.
bool TCH_Widths(float H, float eta, float& HG, float& HL);

// Names of the parameter vector (blanks first).
void Set_CW_Parameter_Names(int nbac, int nact);

// Runs the whole fit on the pattern whose file is file_name. error becomes 1 when the fit
// cannot run (the message is shown).
void Run_CW_Peak_Fit(const std::string& file_name, gemlat::Diffraction_Pattern_Type& pattern, int& error,
                     const CW_Fit_Hooks& hooks = Default_CW_Fit_Hooks());

// Lowest chi-square shown and iteration count of the running fit (reset by every fit).
struct Fit_Progress {
  float best_chi2 = 1.0e30f;
  int iterations = 0;
};
Fit_Progress& Peak_Fit_Progress();

}  // namespace grafel
