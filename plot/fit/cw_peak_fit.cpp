// The constant-wavelength peak fit.
#include "plot/fit/cw_peak_fit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>

#include "lib/optim/lm_fits.h"
#include "lib/optim/lsq_reports.h"
#include "platform/kit/message_windows.h"
#include "lib/peaks/axial_peak_shapes.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/ops/profile_list.h"

namespace grafel {

using gemlat::LSQ_State_Vector_Type;

// Fits a background line and pseudo-Voigt peaks with axial asymmetry to a constant-wavelength
// pattern by Levenberg-Marquardt. The code relies on one vector layout, counted from 1: nine
// global parameters, then the background heights, then four values for each active peak.
// Run_CW_Peak_Fit sets the model switches and selects the observations; the solver then calls
// CW_Fit_Residuals, which evaluates the model through CW_Profile_Pass. Line positions and widths
// are kept in tables derived from the vector, so Refill_Peak_Tables must run after values change.
// Model, observations and progress are function statics, so two fits cannot run side by side.
CW_Fit_Model_State& CW_Model() {
  static CW_Fit_Model_State s;
  return s;
}
// One shared record of accepted steps and the best chi2. Run_CW_Peak_Fit resets it before the
// solver starts, and CW_Fit_Residuals updates it.
Fit_Progress& Peak_Fit_Progress() {
  static Fit_Progress p;
  return p;
}

// The fit speaks to the user only through these functions, so a caller can replace the boxes
// without touching the calculation.
CW_Fit_Hooks Default_CW_Fit_Hooks() {
  CW_Fit_Hooks h;
  h.info = [](const std::string& m) { gemlat::Info_Message(m); };
  h.error = [](const std::string& m) { gemlat::Error_Message(m); };
  h.info_window = [](const std::string& m) { gemlat::Write_Info_Window(m); };
  // Only leaving the box with OK counts as a yes; any other way out ends the fit with the values
  // reached so far.
  h.ask_continue = [](const std::string& m) {
    gemlat::Show_Titled_Message(m, "Peak Fitting");
    return kit::Exit_Button() == kit::Exit_Ok;
  };
  return h;
}

namespace {

// Halving the angle and changing to radians are one factor: a 2theta of 90 degrees becomes 0.7854,
// which is a theta of 45 degrees.
constexpr float kDegToThetaRad = 3.14159265f / 360.0f;   // theta (radians) per degree of 2theta

// Parallel arrays with one entry per fitted point, counted from 0. The first three are the
// selected data; yc and bkg receive the calculated curve and its background.
struct Observations {
  int m = 0;
  std::vector<float> x, y, sigma, yc, bkg;
};
Observations& Obs() {
  static Observations o;
  return o;
}
// Scratch vector for the solver's trial values, so that Fit_Vector() is not disturbed by steps
// that may be rejected.
LSQ_State_Vector_Type& Work_Vector() {
  static LSQ_State_Vector_Type v;
  return v;
}

// Positions count from 1 as in the layout, while the arrays count from 0. D gives access to the
// derivative of the current point, kept in par_aux.
float V(const LSQ_State_Vector_Type& vs, int pos) { return vs.par_value[static_cast<std::size_t>(pos - 1)]; }
float& D(LSQ_State_Vector_Type& vs, int pos) { return vs.par_aux[static_cast<std::size_t>(pos - 1)]; }

// FWHM and eta laws at a line of 2theta p (degrees).
void Line_Widths(float p, float U, float Vv, float W, float Z, float eta0, float X, float shH, float shE,
                 CW_Fit_Model_State::Line& l) {
  const float th = p * kDegToThetaRad;
  const float t = std::tan(th), c = std::cos(th), sn = std::sin(th);
  // The squared Gaussian-like part of the width. With U = 0.02, V = -0.02 and W = 0.01 at 2theta =
  // 90, tan is 1, the sum is 0.01 and its root 0.1.
  const float s2 = (U * t + Vv) * t + W;
  // The flag stays set until the next run clears it. The root is then taken as 0, so that only
  // Z/cos and the peak's own shift are left to give a width.
  if (s2 < 0.0f) CW_Model().caglioti_negative = true;
  const float s = s2 > 0.0f ? std::sqrt(s2) : 0.0f;
  // Widths that start at 0 still move: the derivatives are taken at s >= 1e-4.
  const float se = std::max(s, 1.0e-4f);
  l.pos = p;
  // A negative shift can bring the width to 0 or below. Such a line is kept in the table but
  // In_Reach drops it from the profile.
  l.H = s + Z / c + shH;
  // The derivative of a square root divides by twice the root, which is why the floored value is
  // used here and the true one in the width.
  l.dU = t * t / (2.0f * se);
  l.dV = t / (2.0f * se);
  l.dW = 1.0f / (2.0f * se);
  l.dZ = 1.0f / c;
  // Once the sum is clamped to 0 the root no longer depends on the angle, so its slope is 0 there.
  const float ds_dth = s2 > 0.0f ? (2.0f * U * t + Vv) / (c * c) / (2.0f * se) : 0.0f;
  // Chain rule from theta in radians to the peak position in degrees of 2theta.
  l.dHpos = (ds_dth + Z * sn / (c * c)) * kDegToThetaRad;
  l.eta = X * p + eta0 + shE;
}

// Turns the current vector into line positions, widths, mixings and intensities. The tables are a
// cache: evaluating the model after a change of the vector without this call would use the old
// lines.
void Refill_Peak_Tables(const LSQ_State_Vector_Type& vs) {
  CW_Fit_Model_State& st = CW_Model();
  const float R = V(vs, 1);
  const float U = V(vs, 4), Vv = V(vs, 5), W = V(vs, 6), Z = V(vs, 7), eta0 = V(vs, 8), X = V(vs, 9);
  // Entry 0 is unused because peaks count from 1. Clearing both tables also removes lines of an
  // earlier fill that no longer apply.
  st.l1.assign(static_cast<std::size_t>(st.nact) + 1, {});
  st.l2.assign(static_cast<std::size_t>(st.nact) + 1, {});
  // A vector that ends before the first peak describes background only, and the tables stay empty.
  if (vs.np < st.nbac + 10) return;
  // These two instrument codes have a second wavelength; with others the second table stays
  // without lines.
  const bool doublet = st.Inst == 1 || st.Inst == 3;
  for (int k = 1; k <= st.nact; ++k) {
    // First vector position of peak k. With 3 background points the second peak starts at 3 + 10 +
    // 4 = 17: position, intensity, width shift, eta shift.
    const int b = st.nbac + 10 + 4 * (k - 1);
    if (b + 3 > vs.np) break;
    const float p = V(vs, b), I = V(vs, b + 1), shH = V(vs, b + 2), shE = V(vs, b + 3);
    auto& a = st.l1[static_cast<std::size_t>(k)];
    Line_Widths(p, U, Vv, W, Z, eta0, X, shH, shE, a);
    // The fitted intensity is the sum of both lines. With a ratio of 0.5, an intensity of 900
    // splits into 600 here and 300 for the second line.
    a.inten = I / (1.0f + R);
    a.present = true;
    a.dpos = 1.0f;
    if (!doublet) continue;
    const float th = p * kDegToThetaRad;
    // Bragg's law for the same lattice spacing: the sines of the two angles are in the ratio of
    // the wavelengths.
    const float s2 = st.lambda_ratio * std::sin(th);
    if (!(std::fabs(s2) < 1.0f)) continue;   // the K-alpha2 line lies beyond 180 degrees
    const float th2 = std::asin(s2);
    auto& d = st.l2[static_cast<std::size_t>(k)];
    // The factor turns theta in radians back into degrees of 2theta. Widths and mixing are worked
    // out anew at the second line's own angle, with the same two shifts.
    Line_Widths(114.59156f * th2, U, Vv, W, Z, eta0, X, shH, shE, d);
    d.inten = I * R / (1.0f + R);
    // How fast the second line moves when the refined position moves. It differs from 1 because
    // equal steps in sine are unequal steps in angle.
    d.dpos = st.lambda_ratio * std::cos(th) / std::cos(th2);
    d.present = true;
  }
}

// One line's profile at x with its derivatives; false when the point is out of its reach.
struct Shape {
  // The profile value, then its derivatives by position, width, eta, S_L and D_L.
  float P = 0, dp = 0, dH = 0, de = 0, dsl = 0, ddl = 0;
  bool eta_free = true;
};
// A line reaches the points within 40 widths of its position.
bool In_Reach(const CW_Fit_Model_State::Line& l, float x) {
  return l.present && l.H > 0.0f && std::fabs(2.0f * (x - l.pos) / l.H) < 80.0f;
}
bool Line_Shape(const CW_Fit_Model_State::Line& l, float x, float S_L, float D_L, Shape& s) {
  s = Shape{};
  if (!In_Reach(l, x)) return false;
  float eta = l.eta;
  // Eta is kept from going below 1e-6. At that floor it no longer follows its parameters, so its
  // derivative is set to 0 further down.
  if (eta < 1.0e-6f) {
    eta = 1.0e-6f;
    s.eta_free = false;
  }
  const CW_Fit_Model_State& st = CW_Model();
  gemlat::Calc_PV_Axial_Asymmetry(eta, l.H, S_L, D_L, x, l.pos, s.dp, s.dH, s.de, s.dsl, s.ddl, s.P, st.asymmetry,
                                  st.dl_zero);
  if (!s.eta_free) s.de = 0.0f;
  return true;
}

// The derivatives of one line (1 or 2) of the peak at pb, added into the slots slot(pos)
// gives: the peak's position, intensity and shifts, then the global parameters.
template <class Slot>
void Add_Line_Derivatives(Slot&& slot, const CW_Fit_Model_State::Line& l, const Shape& s, int line, int pb, float R,
                          float X, bool dl_zero) {
  // The shape has unit scale, so its derivatives are multiplied by the intensity of this line. The
  // caller must have zeroed the slots, since contributions of overlapping lines add up.
  const float a = l.inten;
  // The position moves the line, its width and its mixing.
  slot(pb) += a * (s.dp + s.dH * l.dHpos + s.de * X) * l.dpos;
  // The share of the total intensity that belongs to this line: 1/(1+R) for the first and R/(1+R)
  // for the second.
  slot(pb + 1) += (line == 1 ? 1.0f : R) / (1.0f + R) * s.P;
  slot(pb + 2) += a * s.dH;
  slot(pb + 3) += a * s.de;
  slot(4) += a * s.dH * l.dU;
  slot(5) += a * s.dH * l.dV;
  slot(6) += a * s.dH * l.dW;
  slot(7) += a * s.dH * l.dZ;
  slot(8) += a * s.de;
  // Eta is X times the angle plus Eta0, so its derivative by X is the position of this very line,
  // not the refined position of the peak.
  slot(9) += a * s.de * l.pos;
  slot(2) += a * s.dsl;
  // With D_L held at 0 its slot is left at 0.
  if (!dl_zero) slot(3) += a * s.ddl;
}

}  // namespace

// Model at a single point. The tables are refilled only for i = 1, so a sweep must begin with
// point 1, and a call with another i depends on the tables already matching the vector.
// Derivatives are left in the vector's par_aux, which is why it is not const.
void Calc_CW_Profile_Point(int i, float x, float& yc, LSQ_State_Vector_Type& vs, bool der, float* ycp,
                           float* background) {
  CW_Fit_Model_State& st = CW_Model();
  if (i == 1) Refill_Peak_Tables(vs);
  if (der)
    for (int k = 1; k <= vs.np; ++k) D(vs, k) = 0.0f;
  // Background by linear interpolation between the points.
  float b = 0.0f;
  const int nb = st.nbac;
  // One point means a constant background, whose derivative by its height is 1.
  if (nb == 1) {
    b = V(vs, 10);
    if (der) D(vs, 10) = 1.0f;
  } else if (nb >= 2) {
    // If no interval holds x, the first one is used and its line is extended. A point on a shared
    // boundary belongs to the interval on its left.
    int j = 1;
    for (int q = 1; q < nb; ++q)
      if (st.bkg_x[static_cast<std::size_t>(q)] <= x && x <= st.bkg_x[static_cast<std::size_t>(q) + 1]) {
        j = q;
        break;
      }
    const float x1 = st.bkg_x[static_cast<std::size_t>(j)], x2 = st.bkg_x[static_cast<std::size_t>(j) + 1];
    // Points at 10 and 20 with heights 100 and 200 give f = 0.25 and a background of 125 at x =
    // 12.5; the derivatives are 0.75 and 0.25. Two points at the same x give f = 0 instead of a
    // division by zero.
    const float f = x2 != x1 ? (x - x1) / (x2 - x1) : 0.0f;
    const float b1 = V(vs, 9 + j), b2 = V(vs, 10 + j);
    b = b1 + f * (b2 - b1);
    if (der) {
      D(vs, 9 + j) += 1.0f - f;
      D(vs, 10 + j) += f;
    }
  }
  if (background) *background = b;
  float peaks = 0.0f;
  if (vs.np >= st.nbac + 10) {
    // D_L is read as 0 when it is switched off, in agreement with the missing derivative.
    const float R = V(vs, 1), S_L = V(vs, 2), D_L = st.dl_zero ? 0.0f : V(vs, 3), X = V(vs, 9);
    for (int k = 1; k <= st.nact; ++k) {
      const int pb = st.nbac + 10 + 4 * (k - 1);
      if (pb + 3 > vs.np) break;
      const float I = V(vs, pb + 1);
      Shape s1, s2;
      const bool has1 = Line_Shape(st.l1[static_cast<std::size_t>(k)], x, S_L, D_L, s1);
      // For a single wavelength the second table holds no present line, so this is false and only
      // the first line counts.
      const bool has2 = Line_Shape(st.l2[static_cast<std::size_t>(k)], x, S_L, D_L, s2);
      for (int line = 1; line <= 2; ++line) {
        const bool has = line == 1 ? has1 : has2;
        if (!has) continue;
        const auto& l = line == 1 ? st.l1[static_cast<std::size_t>(k)] : st.l2[static_cast<std::size_t>(k)];
        const Shape& s = line == 1 ? s1 : s2;
        peaks += l.inten * s.P;
        if (!der) continue;
        Add_Line_Derivatives([&](int pos) -> float& { return D(vs, pos); }, l, s, line, pb, R, X, st.dl_zero);
      }
      // d/dR of I/(1+R) P1 + I R/(1+R) P2, also at R = 0.
      if (der && (st.Inst == 1 || st.Inst == 3))
        D(vs, 1) += I * ((has2 ? s2.P : 0.0f) - (has1 ? s1.P : 0.0f)) / ((1.0f + R) * (1.0f + R));
    }
  }
  // This output carries the peaks without the background.
  if (ycp) *ycp = peaks;
  yc = b + peaks;
}

// Same model as Calc_CW_Profile_Point, evaluated for a whole array at once; the solver uses this
// one and the final curve the other, so a change to the formula must be made in both. It refills
// the tables itself. The optional derivative array has one row of np values per point.
void CW_Profile_Pass(std::span<const float> x, LSQ_State_Vector_Type& vs, std::vector<float>& yc,
                     std::vector<float>* der, std::vector<float>* bkg) {
  CW_Fit_Model_State& st = CW_Model();
  const std::size_t m = x.size();
  const std::size_t np = static_cast<std::size_t>(vs.np);
  Refill_Peak_Tables(vs);
  std::vector<float> peaks(m, 0.0f), b(m, 0.0f);
  if (der) der->assign(m * np, 0.0f);
  // Maps point i (from 0) and vector position (from 1) to the flat array.
  auto Dp = [&](std::size_t i, int pos) -> float& { return (*der)[i * np + static_cast<std::size_t>(pos - 1)]; };
  // Background: the same interpolation as the point model.
  const int nb = st.nbac;
  for (std::size_t i = 0; i < m; ++i) {
    if (nb == 1) {
      b[i] = V(vs, 10);
      if (der) Dp(i, 10) = 1.0f;
    } else if (nb >= 2) {
      int j = 1;
      for (int q = 1; q < nb; ++q)
        if (st.bkg_x[static_cast<std::size_t>(q)] <= x[i] && x[i] <= st.bkg_x[static_cast<std::size_t>(q) + 1]) {
          j = q;
          break;
        }
      const float x1 = st.bkg_x[static_cast<std::size_t>(j)], x2 = st.bkg_x[static_cast<std::size_t>(j) + 1];
      const float f = x2 != x1 ? (x[i] - x1) / (x2 - x1) : 0.0f;
      const float b1 = V(vs, 9 + j), b2 = V(vs, 10 + j);
      b[i] = b1 + f * (b2 - b1);
      if (der) {
        Dp(i, 9 + j) += 1.0f - f;
        Dp(i, 10 + j) += f;
      }
    }
  }
  if (vs.np >= st.nbac + 10) {
    const float R = V(vs, 1), S_L = V(vs, 2), D_L = st.dl_zero ? 0.0f : V(vs, 3), X = V(vs, 9);
    const bool doublet = st.Inst == 1 || st.Inst == 3;
    // The lines are the outer loop and the points the inner one, so the first line's profile must
    // be remembered until the second is known: the ratio's derivative needs their difference.
    std::vector<float> P1(m, 0.0f);
    std::vector<char> has1(m, 0);
    for (int k = 1; k <= st.nact; ++k) {
      const int pb = st.nbac + 10 + 4 * (k - 1);
      if (pb + 3 > vs.np) break;
      const float I = V(vs, pb + 1);
      for (int line = 1; line <= 2; ++line) {
        const auto& l = line == 1 ? st.l1[static_cast<std::size_t>(k)] : st.l2[static_cast<std::size_t>(k)];
        // Points out of reach are not skipped by the loop, because the ratio term for the second
        // line is needed even where only the first line contributes.
        for (std::size_t i = 0; i < m; ++i) {
          Shape s;
          const bool has = Line_Shape(l, x[i], S_L, D_L, s);
          if (line == 1) {
            has1[i] = has;
            P1[i] = has ? s.P : 0.0f;
          }
          if (has) {
            peaks[i] += l.inten * s.P;
            if (der)
              Add_Line_Derivatives([&](int pos) -> float& { return Dp(i, pos); }, l, s, line, pb, R, X, st.dl_zero);
          }
          if (line == 2 && der && doublet)
            Dp(i, 1) += I * ((has ? s.P : 0.0f) - (has1[i] ? P1[i] : 0.0f)) / ((1.0f + R) * (1.0f + R));
        }
      }
    }
  }
  yc.assign(m, 0.0f);
  for (std::size_t i = 0; i < m; ++i) yc[i] = b[i] + peaks[i];
  if (bkg) *bkg = b;
}

// The solver's callback: mode 1 fills the weighted residuals, mode 2 their Jacobian. The vector
// handed in holds the free parameters only, in ascending order of position.
void CW_Fit_Residuals(int m, int n, std::span<float> x, std::span<float> fvec, gemlat::Matrix<float>& fjac, int& mode) {
  LSQ_State_Vector_Type& w = Work_Vector();
  // Starting from the full vector supplies the fixed parameters; the free ones are then
  // overwritten with the trial values.
  w = Fit_Vector();
  int j = 0;
  std::vector<int> free_pos;
  for (int k = 1; k <= w.np && j < n; ++k)
    if (w.par_code[static_cast<std::size_t>(k - 1)] != 0) {
      w.par_value[static_cast<std::size_t>(k - 1)] = x[static_cast<std::size_t>(j++)];
      // Remembers which vector position belongs to each Jacobian column.
      free_pos.push_back(k);
    }
  Observations& o = Obs();
  gemlat::LSQ_Conditions_Type& c = Fit_Conditions();
  if (mode == 1) {
    CW_Profile_Pass(std::span<const float>(o.x.data(), static_cast<std::size_t>(m)), w, o.yc, nullptr, &o.bkg);
    double chi = 0;
    for (int i = 1; i <= m; ++i) {
      // Observed minus calculated, in units of sigma. The Jacobian below carries a minus sign for
      // this reason; changing one without the other would turn the steps the wrong way.
      const float r = (o.y[static_cast<std::size_t>(i - 1)] - o.yc[static_cast<std::size_t>(i - 1)]) / o.sigma[static_cast<std::size_t>(i - 1)];
      fvec[static_cast<std::size_t>(i - 1)] = r;
      chi += static_cast<double>(r) * r;
    }
    // Reduced chi2: a sum of 980 from 500 points and 10 free parameters gives 2.0. The divisor is
    // kept at 1 or more.
    const float chi2 = static_cast<float>(chi / std::max(m - n, 1));
    Fit_Progress& p = Peak_Fit_Progress();
    // Only an evaluation at least as good as the best so far counts as an iteration, so trial
    // steps that worsen the fit are neither counted nor reported.
    if (chi2 <= p.best_chi2) {
      ++c.nfev;
      ++p.iterations;
      p.best_chi2 = chi2;
    }
  } else if (mode == 2) {
    // Local arrays, so the curve from the last residual call in the shared observations is not
    // overwritten.
    std::vector<float> yc, der;
    CW_Profile_Pass(std::span<const float>(o.x.data(), static_cast<std::size_t>(m)), w, yc, &der);
    const std::size_t np = static_cast<std::size_t>(w.np);
    for (int i = 1; i <= m; ++i)
      for (int q = 0; q < n && q < static_cast<int>(free_pos.size()); ++q)
        fjac(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(q)) =
            -der[static_cast<std::size_t>(i - 1) * np + static_cast<std::size_t>(free_pos[static_cast<std::size_t>(q)] - 1)] /
            o.sigma[static_cast<std::size_t>(i - 1)];
    ++c.njev;
  }
}

// Brent's method: interpolation steps with bisection as the fallback. Without a sign change
// between x1 and x2 it reports bracketed as false and returns x2, which is then no root.
float Find_Root_Brent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed) {
  constexpr int itmax = 100;
  constexpr float eps = 3.0e-8f;
  float a = x1, b = x2, c = x2, d = 0, e = 0;
  float fa = f(a), fb = f(b);
  // A function value of exactly 0 at one end counts as a bracket, and that end is found as the
  // root.
  bracketed = !((fa > 0 && fb > 0) || (fa < 0 && fb < 0));
  if (!bracketed) return b;
  float fc = fb;
  for (int it = 0; it < itmax; ++it) {
    // Keeps the root between b and c. When both have the same sign, c is moved back to the
    // previous point a.
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;
      fc = fa;
      e = d = b - a;
    }
    // Makes b the point with the smaller function value, since b is what gets returned.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const float tol1 = 2.0f * eps * std::fabs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (std::fabs(xm) <= tol1 || std::fabs(fb) < eps) return b;
    // Interpolation is tried only if the step before was large enough and the last one reduced the
    // function value.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float p, q;
      // With two distinct points the step comes from a secant, with three from inverse quadratic
      // interpolation.
      if (a == c) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        const float qq = fa / fc, r = fb / fc;
        p = s * (2.0f * xm * qq * (qq - r) - (b - a) * (r - 1.0f));
        q = (qq - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      // The step p/q is accepted only if it stays within three quarters of the way to c and is
      // less than half the step before last. Otherwise the interval is halved.
      if (2.0f * p < std::min(3.0f * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves by at least the tolerance, so that the search cannot stall on steps too small to
    // change b.
    b += std::fabs(d) > tol1 ? d : (xm >= 0 ? std::fabs(tol1) : -std::fabs(tol1));
    fb = f(b);
  }
  return b;
}

// Splits a total width and a mixing into the Gaussian and Lorentzian widths of the
// Thompson-Cox-Hastings pseudo-Voigt. It returns false with both at 0 if the width is below 1e-6
// or eta lies outside 1e-6 to 1.
bool TCH_Widths(float H, float eta, float& HG, float& HL) {
  HG = HL = 0;
  if (H < 1.0e-6f || eta > 1.0f || eta < 1.0e-6f) return false;
  bool br = false;
  // Solves the cubic for q = HL/H. For eta = 0.5 the root is about 0.422, so a total width of 0.2
  // has a Lorentzian part of about 0.084.
  const float q = Find_Root_Brent(
      [&](float q) { return eta - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q); }, 0.0f, 1.0f, 1.0e-6f, br);
  HL = q * H;
  const float hl = HL;
  // With HL known, the Gaussian width is the value between 0 and H whose combined fifth-power sum
  // gives back H.
  HG = Find_Root_Brent(
      [&](float g) {
        const double s = std::pow(g, 5) + 2.69269 * std::pow(g, 4) * hl + 2.42843 * std::pow(g, 3) * hl * hl +
                         4.47163 * g * g * std::pow(hl, 3) + 0.07842 * g * std::pow(hl, 4) + std::pow(hl, 5);
        return static_cast<float>(H - std::pow(s, 0.2));
      },
      0.0f, H, 1.0e-6f, br);
  return true;
}

void Set_CW_Parameter_Names(int nbac, int nact) {
  LSQ_State_Vector_Type& v = Fit_Vector();
  // Blanking the whole table first removes names left by an earlier fit with more parameters.
  for (auto& n : v.par_name) n.assign(40, ' ');
  auto put = [&](int pos, const std::string& s) {
    // Positions past the end of the table are dropped, so large counts do not write outside it.
    if (pos >= 1 && pos <= gemlat::LSQ_Max_Par) ftext::Assign(v.par_name[static_cast<std::size_t>(pos - 1)], s);
  };
  const char* g[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)", "U-Caglioti", "V-Caglioti",
                      "W-Caglioti",    "Z-parameter", "Eta0-PV",     "X-PV"};
  for (int k = 1; k <= 9; ++k) put(k, g[k - 1]);
  for (int i = 1; i <= nbac; ++i) put(9 + i, "background_" + std::to_string(i));
  for (int k = 1; k <= nact; ++k) {
    // Same base position as in Refill_Peak_Tables; the names are correct only while both follow
    // the one layout.
    const int b = nbac + 10 + 4 * (k - 1);
    put(b, "Bragg_Pos_" + std::to_string(k));
    put(b + 1, "Intensity_" + std::to_string(k));
    put(b + 2, "Shf_Gamma_" + std::to_string(k));
    put(b + 3, "Shf_EtaPV_" + std::to_string(k));
  }
}

namespace {

// A format can produce several records; they are joined with line breaks and no break at the end.
std::string F(std::string_view fmt, const fortio::Items& it) {
  auto r = fortio::Write_Records(fmt, it.view());
  std::string out;
  for (std::size_t k = 0; k < r.size(); ++k) out += (k ? "\n" : "") + r[k];
  return out;
}

std::string VS(float v, float s) {
  std::string t;
  gemlat::Format_Value_Sigma(v, s, t);
  return t;
}

}  // namespace

// Needs the set-up and the parameter vector filled beforehand. A refused fit sets error to 1 and
// returns before the pattern is changed. Output files that cannot be written are only reported
// through the hooks and leave error at 0.
void Run_CW_Peak_Fit(const std::string& file_name, gemlat::Diffraction_Pattern_Type& pattern, int& error,
                     const CW_Fit_Hooks& hooks) {
  error = 0;
  Peak_Fit_Setup& s = Fit_Setup();
  LSQ_State_Vector_Type& vs = Fit_Vector();
  gemlat::LSQ_Conditions_Type& c = Fit_Conditions();
  CW_Fit_Model_State& st = CW_Model();
  c.reached = false;
  // Clears the previous plot data at the start, so a refused fit does not show the curve of an
  // earlier one.
  Fit_Plot() = Peak_Fit_Plot{};
  c.corrmax = 70;
  c.tol = 1.0e-5f;
  float chi2 = 0.0f;
  const int nact = Active_Peaks();
  const std::string eol = "\n";
  // Must precede the reading of the first and last background points below.
  if (s.Nbac < 1 || s.Nbac > Max_Fit_Background) {
    hooks.error("The fit needs at least one background point!");
    error = 1;
    return;
  }
  s.Ang_init = s.bkg[1].x;
  s.Ang_fin = s.bkg[static_cast<std::size_t>(s.Nbac)].x;
  const std::string root = Fit_File_Root(file_name);
  // The model's switches and the vector size come first: the listing shows them.
  vs.np = s.Nbac + 4 * nact + 9;
  // With 5 background points and 3 active peaks the vector needs 5 + 12 + 9 = 26 places.
  if (vs.np > gemlat::LSQ_Max_Par) {
    hooks.error("Too many parameters for the fitting procedure!");
    error = 1;
    return;
  }
  // Without a second wavelength the ratio is set to 0 and fixed. This has to come before the free
  // parameters are counted, or a ticked ratio would be counted as one.
  if (s.Inst == 0 || s.Inst == 2) {
    vs.par_value[0] = 0.0f;
    vs.par_code[0] = 0;
  }
  c.nfree = 0;
  for (int k = 0; k < vs.np; ++k)
    if (vs.par_code[static_cast<std::size_t>(k)] != 0) ++c.nfree;
  st.Inst = s.Inst;
  // A first wavelength of 0 gives a ratio of 1 instead of a division by zero.
  st.lambda_ratio = s.Lambda1 != 0.0f ? s.Lambda2 / s.Lambda1 : 1.0f;
  // Decided from the sum of S_L and D_L, before a tiny D_L is set to exactly 0 below.
  st.asymmetry = vs.par_value[1] + vs.par_value[2] >= 1.0e-5f;
  st.dl_zero = false;
  if (vs.par_value[2] <= 1.0e-5f) {
    vs.par_value[2] = 0.0f;
    st.dl_zero = true;
  }
  st.nbac = s.Nbac;
  st.nact = nact;
  // Entry 0 is unused, as the background points count from 1.
  st.bkg_x.assign(static_cast<std::size_t>(s.Nbac) + 1, 0.0f);
  for (int i = 1; i <= s.Nbac; ++i) st.bkg_x[static_cast<std::size_t>(i)] = s.bkg[static_cast<std::size_t>(i)].x;
  st.caglioti_negative = false;

  // Listing: the set-up section.
  std::vector<std::string> L = {" ", " ", "            ------------------------------------ ",
                                "     --- PROGRAM: LINTRA (Embedded in Grafel-2006 ---",
                                "                (version 5.0 November - 2015) ",
                                "            ------------------------------------ ", "",
                                " => TITLE: " + std::string(ftext::Trim(pattern.title)), "",
                                " => 2Theta range, peaks and cycles read "};
  L.push_back(F("(A,1X,F12.6)", fortio::Items(" => 2Theta(init)    :", s.Ang_init)));
  L.push_back(F("(A,1X,F12.6)", fortio::Items(" => 2Theta(fin )    :", s.Ang_fin)));
  L.push_back(F("(A,1X,I5)", fortio::Items(" => Number of peaks :", nact)));
  L.push_back(F("(A,1X,I5)", fortio::Items(" => Number of background points :", s.Nbac)));
  L.push_back(F("(A,1X,I5)", fortio::Items(" => Number of cycles:", c.ncyc)));
  L.push_back(F("(A,2F14.6)", fortio::Items(" => Wave (A)               :", s.Lambda1, s.Lambda2)));
  L.push_back("");
  L.push_back(" => Global parameters                 Flag");
  auto gl = [&](const char* label, int pos) {
    L.push_back(F("(A,F14.6,I3)", fortio::Items(label, vs.par_value[static_cast<std::size_t>(pos - 1)],
                                                 static_cast<int>(vs.par_code[static_cast<std::size_t>(pos - 1)]))));
  };
  gl(" => Kalph2/Kalph1 ratio    :", 1);
  gl(" => Asymmetry parameter S_L:", 2);
  gl(" => Asymmetry parameter D_L:", 3);
  for (const char* t : {"", "      Profile Parameters for Pseudo-Voigt", "        pV(x) = ETA* L(x) + (1-ETA)* G(x)",
                        "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT", "    ETA  = Eta0 + X * 2T ", ""})
    L.push_back(t);
  const char* gnames[6] = {" => Parameter  U           :", " => Parameter  V           :", " => Parameter  W           :",
                           " => Parameter  Z           :", " => Parameter  Eta0        :", " => Parameter  X           :"};
  for (int k = 0; k < 6; ++k) gl(gnames[k], 4 + k);
  L.push_back("");
  L.push_back(" => Background parameters");
  L.push_back("      Scatt. Variable     Background  Flag");
  for (int i = 1; i <= s.Nbac; ++i)
    L.push_back(F("(2F18.4,I4)", fortio::Items(s.bkg[static_cast<std::size_t>(i)].x, vs.par_value[static_cast<std::size_t>(8 + i)],
                                                static_cast<int>(vs.par_code[static_cast<std::size_t>(8 + i)]))));
  L.push_back("");
  L.push_back("      Position      Intensity      D-Gamma         D-Eta          Flags");
  L.push_back("");
  for (int k = 1; k <= nact; ++k) {
    // Here b is an index from 0, one less than the vector position used in the model functions.
    const int b = s.Nbac + 10 + 4 * (k - 1) - 1;
    fortio::Items it(vs.par_value[static_cast<std::size_t>(b)], vs.par_value[static_cast<std::size_t>(b + 1)],
                     vs.par_value[static_cast<std::size_t>(b + 2)], vs.par_value[static_cast<std::size_t>(b + 3)]);
    for (int q = 0; q < 4; ++q) it.Add(static_cast<int>(vs.par_code[static_cast<std::size_t>(b + q)]));
    L.push_back(F("(F14.6,F14.2,2F14.6,5X,4I3)", it));
  }
  L.push_back("");
  L.push_back(F("(A,I4)", fortio::Items(" => Total number of refined parameters: ", c.nfree)));
  L.push_back("");

  // Also called on the refusals that follow, so the listing then shows the values the fit would
  // have started from.
  auto write_listing = [&](const std::vector<std::string>& lines) {
    std::string t;
    for (auto& l : lines) t += l + "\n";
    return Write_Whole_File(root + "_pf.out", t);
  };
  // Memory refused for the fit's work space: the listing holds its set-up, nothing is fitted,
  // and the parameters and the profiles stay as they were.
  const LSQ_State_Vector_Type vs_before = vs;
  // Taken after the model switches were applied and before the solver can change anything.
  const gemlat::LSQ_Conditions_Type c_before = c;
  auto refused = [&] {
    // The observations are dropped first, which gives memory back before the listing is put
    // together.
    Obs() = Observations{};
    vs = vs_before;
    c = c_before;
    write_listing(L);
    hooks.error("Error allocating Space for Fitting Procedure!");
    error = 1;
  };

  // Observations: points strictly inside the range; a point of variance 0 (or below) has no
  // weight and is left out.
  Observations& o = Obs();
  o = Observations{};
  // The count stated by the pattern is limited to the shorter of the two arrays, because the loops
  // below index both.
  const int npts = std::min<int>(pattern.npts, static_cast<int>(std::min({pattern.x.size(), pattern.y.size()})));
  int left_out = 0;
  // Any refused allocation in this block ends in the same message and restored state as one inside
  // the solver.
  try {
    left_out = Select_Fit_Points(pattern, s.Ang_init, s.Ang_fin, o.x, o.y, o.sigma);
    Probe_Fit_Space(o.x.size(), vs.np);
    o.m = static_cast<int>(o.x.size());
    o.yc.assign(o.x.size(), 0.0f);
    o.bkg.assign(o.x.size(), 0.0f);
  } catch (const std::bad_alloc&) {
    return refused();
  }
  if (left_out > 0)
    L.push_back(F("(A,I6,A)", fortio::Items(" => Points of variance 0 left out of the fit:", left_out, "")));
  // chi2/(m - n) needs more points than refined parameters.
  if (o.m <= c.nfree || c.nfree < 1) {
    L.push_back(" => The fit is not possible: fewer points than refined parameters");
    write_listing(L);
    hooks.error(fortio::Format("(A,I6,A,I5,A)", "The fit has", o.m, " points for", c.nfree,
                               " refined parameters: not enough points to fit!"));
    error = 1;
    return;
  }

  // A peak without width has no profile, and nothing moves it: the fit would stop at once
  // with its starting values and call that convergence.
  Refill_Peak_Tables(vs);
  // The test is written as a negated comparison so that a width that is not a number is refused as
  // well.
  for (int k = 1; k <= nact; ++k)
    if (!(st.l1[static_cast<std::size_t>(k)].H > 0.0f)) {
      L.push_back(F("(A,I4,A)", fortio::Items(" => The fit is not possible: peak #", k, " has no width (FWHM <= 0)")));
      write_listing(L);
      hooks.error(F("(A,I4,A)", fortio::Items("Peak #", k,
                                              " has no width at its position (FWHM <= 0): give U, V, W or Z before fitting!")));
      error = 1;
      return;
    }

  Fit_Progress& prog = Peak_Fit_Progress();
  prog = Fit_Progress{};
  c.nfev = c.njev = 0;
  std::string message(256, ' ');
  auto model = [&](int m, int n, std::span<float> x, std::span<float> fvec, gemlat::Matrix<float>& fjac, int& iflag) {
    // With flag 0 there is neither a residual nor a Jacobian to fill.
    if (iflag == 0) return;
    const int before = prog.iterations;
    CW_Fit_Residuals(m, n, x, fvec, fjac, iflag);
    // Reports only when the call above found a chi2 at least as good as the best so far.
    if (prog.iterations > before)
      hooks.info_window(F("(A,I6,A,F16.6)", fortio::Items(" => Iteration number: ", prog.iterations, "  Chi2=", prog.best_chi2)));
  };
  try {
    Busy_Fit([&] { gemlat::Levenberg_Marquardt_Der(model, o.m, c, vs, chi2, true, message); });
    if (!c.reached) {
      // Starts far above normal chi2 values so that the user is asked at least once. The loop ends
      // when a further round changes chi2 by no more than 1e-5, when the user declines, or on
      // convergence.
      float previous = 1.0e8f;
      while (std::fabs(previous - chi2) > c.tol) {
        previous = chi2;
        if (!hooks.ask_continue("Convergence not reached!. Do you want continue?")) break;
        Busy_Fit([&] { gemlat::Levenberg_Marquardt_Der(model, o.m, c, vs, chi2, true, message); });
        if (c.reached) break;
      }
    }
  } catch (const std::bad_alloc&) {
    return refused();
  }

  // Final evaluation at the final values: calculated curve, background and the widths the
  // resolution table takes.
  {
    // The curve left by the solver may belong to a rejected trial step, so it is calculated again.
    // Beginning at point 1 makes the model refill its tables from the final vector.
    for (int i = 1; i <= o.m; ++i) {
      float yc = 0, b = 0;
      Calc_CW_Profile_Point(i, o.x[static_cast<std::size_t>(i - 1)], yc, vs, false, nullptr, &b);
      o.yc[static_cast<std::size_t>(i - 1)] = yc;
      o.bkg[static_cast<std::size_t>(i - 1)] = b;
    }
  }
  std::string box = std::string(ftext::Trim(message)) + eol + F("(A,F15.5)", fortio::Items(" => Final   Chi2:", chi2));
  // The flag may come from a step in the middle of the fit, so the warning does not prove that the
  // final values give a negative sum.
  if (st.caglioti_negative) box += eol + " => Warning: the Caglioti sum (U tan^2 + V tan + W) went below 0 (taken as 0)";
  if (left_out > 0) box += eol + F("(A,I6)", fortio::Items(" => Points of variance 0 left out of the fit:", left_out));
  hooks.info(box);

  // Final values to the Info Window.
  {
    auto sv = [&](int pos) { return VS(vs.par_value[static_cast<std::size_t>(pos - 1)], vs.par_sigma[static_cast<std::size_t>(pos - 1)]); };
    for (const char* t : {"  ----------------------------------------", "  Final parameters and Standard Deviations",
                          "  ----------------------------------------", "  ", "  Global Profile Parameters:  "})
      hooks.info_window(t);
    const char* lab[9] = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ", "Asymmetry-2(D_L)   : ",
                          "  U-Caglioti       : ", "  V-Caglioti       : ", "  W-Caglioti       : ",
                          "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ", "X(Eta=Eta0+X 2Theta: "};
    for (int k = 1; k <= 9; ++k) hooks.info_window(std::string(lab[k - 1]) + sv(k));
    hooks.info_window(" ");
    hooks.info_window("  Background Parameters:");
    hooks.info_window("       2Theta        Background ");
    for (int i = 1; i <= s.Nbac; ++i)
      hooks.info_window(F("(F14.4,3X,A)", fortio::Items(s.bkg[static_cast<std::size_t>(i)].x, sv(9 + i))));
    float imax = 0;
    // The index counts from 0, so this expression is the intensity of peak k and not its position.
    for (int k = 1; k <= nact; ++k) imax = std::max(imax, vs.par_value[static_cast<std::size_t>(s.Nbac + 10 + 4 * (k - 1))]);
    float scale = 1.0f;
    if (imax > 10000.0f) {
      // A largest intensity of 50000 gives a factor of 0.2. It applies to the numbers shown here,
      // with their deviations, and not to the stored ones.
      scale = 10000.0f / imax;
      hooks.info_window(" ");
      hooks.info_window(F("(A,F12.7)", fortio::Items("  Scale factor applied to all integrated intensities:", scale)));
      hooks.info_window(" ");
    }
    hooks.info_window(" ");
    hooks.info_window("  Reflection Parameters:");
    hooks.info_window("            2Theta         Intensity        Shift-FWHM         Shift-Eta");
    for (int k = 1; k <= nact; ++k) {
      const int b = s.Nbac + 10 + 4 * (k - 1);
      auto f18 = [](const std::string& t) { return ftext::Adjustr(ftext::Fixed(ftext::Trim(t), 18)); };
      hooks.info_window(f18(sv(b)) + f18(VS(vs.par_value[static_cast<std::size_t>(b)] * scale, vs.par_sigma[static_cast<std::size_t>(b)] * scale)) +
                        f18(sv(b + 2)) + f18(sv(b + 3)));
    }
    // From now on the dialog keeps these peaks instead of taking them from the plot's list, and
    // shows their intensities without the height-to-area estimate.
    s.Fit_Results_Present = true;
  }

  // Listing: the results.
  L.push_back(F("(A,F15.5)", fortio::Items(" => Final   Chi2:", chi2)));
  Append_Marquardt_Report(chi2, o.m, o.x, o.y, o.yc, o.sigma, c, vs, L);
  if (!write_listing(L)) hooks.error("Error writing the file: " + root + "_pf.out");

  // Resolution table from the widths at the final values.
  if (s.Create_Irf) {
    const std::string irf = root + "_pf.irf";
    std::string t;
    // Only a new file gets the heading. An existing table is read in and the rows of this fit are
    // added behind its text.
    if (!std::filesystem::exists(irf)) {
      t += "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L\n";
      t += F("(5X,I3,A)", fortio::Items(nact, "    <<<< Include number of points in the following list")) + "\n";
    } else {
      units::Read_Whole_Text(irf, t);
    }
    Refill_Peak_Tables(vs);
    const float SL = vs.par_value[1], DL = vs.par_value[2];
    // One row per active peak, taken from its first line only. Asterisks stand in for the widths
    // where TCH_Widths cannot split them.
    for (int k = 1; k <= nact; ++k) {
      const auto& l = st.l1[static_cast<std::size_t>(k)];
      float HG = 0, HL = 0;
      if (!TCH_Widths(l.H, l.eta, HG, HL))
        t += F("(1X,F12.6,1X,2A,2F12.6)", fortio::Items(l.pos, "    ******", "    ******", SL, DL)) + "\n";
      else
        t += F("(1X,F12.6,1X,4F12.6)", fortio::Items(l.pos, HG, HL, SL, DL)) + "\n";
    }
    if (!Write_Whole_File(irf, t)) hooks.error("Error writing the file: " + irf);
  }

  // Calculated curve of the pattern: observed outside the range, fitted inside.
  pattern.ycalc.assign(pattern.y.begin(), pattern.y.end());
  {
    std::size_t q = 0;
    // Both lists run in the same order and the fitted points are a subset, so one walk with an
    // exact comparison pairs them. Points left out of the fit keep their observed value.
    for (int i = 0; i < npts && q < o.x.size(); ++i)
      if (pattern.x[static_cast<std::size_t>(i)] == o.x[q]) pattern.ycalc[static_cast<std::size_t>(i)] = o.yc[q++];
  }
  // The curves of an earlier fit's peaks go before this fit's take their place.
  Drop_Peak_Curves();
  // Counts the calculated curve; each peak curve that finds a free profile adds one.
  int ncurves = 1;
  if (s.Plot_Individual && nact <= 15) {
    std::vector<std::vector<float>> curves(static_cast<std::size_t>(nact));
    Refill_Peak_Tables(vs);
    // Without asymmetry the lines are plain pseudo-Voigts, as in the model.
    const float S_L = st.asymmetry ? vs.par_value[1] : 0.0f;
    const float D_L = st.asymmetry && !st.dl_zero ? vs.par_value[2] : 0.0f;
    std::vector<float> bk(static_cast<std::size_t>(npts), 0.0f);
    for (int i = 0; i < npts; ++i) {
      float yc = 0, b = 0;
      // The first point is passed as number 2 so that the tables, filled just above, are not built
      // again. The number has no other effect in the model.
      Calc_CW_Profile_Point(i + 1 == 1 ? 2 : i + 1, pattern.x[static_cast<std::size_t>(i)], yc, vs, false, nullptr, &b);
      bk[static_cast<std::size_t>(i)] = b;
    }
    for (int k = 1; k <= nact; ++k) {
      auto& cv = curves[static_cast<std::size_t>(k - 1)];
      // Outside the fit range a peak curve follows the observed data.
      cv.assign(pattern.y.begin(), pattern.y.begin() + npts);
      std::vector<float> inside_x;
      std::vector<std::size_t> idx;
      for (int i = 0; i < npts; ++i) {
        const float x = pattern.x[static_cast<std::size_t>(i)];
        if (x > s.Ang_init && x < s.Ang_fin) {
          inside_x.push_back(x);
          idx.push_back(static_cast<std::size_t>(i));
        }
      }
      // The background, then each line over the points within its reach, with the mixing
      // the model gives it, so that the curves together with the background make the
      // calculated pattern.
      for (std::size_t q = 0; q < idx.size(); ++q) cv[idx[q]] = bk[idx[q]];
      for (const auto* l : {&st.l1[static_cast<std::size_t>(k)], &st.l2[static_cast<std::size_t>(k)]}) {
        std::vector<float> reach_x;
        std::vector<std::size_t> reach_i;
        for (std::size_t q = 0; q < idx.size(); ++q)
          if (In_Reach(*l, inside_x[q])) {
            reach_x.push_back(inside_x[q]);
            reach_i.push_back(idx[q]);
          }
        // This also skips a second line that does not exist, since no point is within its reach.
        if (reach_x.empty()) continue;
        std::vector<float> values(reach_x.size());
        gemlat::Calc_PV_Axial_Asymmetry_Array(reach_x, values, l->pos, std::max(l->eta, 1.0e-6f), l->H, S_L, D_L);
        for (std::size_t q = 0; q < reach_i.size(); ++q) cv[reach_i[q]] += l->inten * values[q];
      }
    }
    Profile_List& pl = Profiles();
    // Stops when the profile list is full. The text file written below still receives the curves
    // of the remaining peaks.
    for (int k = 1; k <= nact && pl.nperfiles < Max_Profiles; ++k) {
      const int slot = ++pl.nperfiles;
      // The copy brings the x values and other data of the pattern; its intensities are then
      // replaced by the peak curve.
      Copy_Data_Profile(pattern, Profile(slot));
      Profile(slot).y = curves[static_cast<std::size_t>(k - 1)];
      ftext::Assign(Record(slot).prf_file, "Peak_number: " + fortio::Format("(I2)", k));
      ++ncurves;
    }
    std::string t;
    for (int i = 0; i < npts; ++i) {
      // Each line holds x, observed, calculated and then one column per peak, at most 18 numbers
      // with the limit of 15 peaks.
      fortio::Items it(pattern.x[static_cast<std::size_t>(i)], pattern.y[static_cast<std::size_t>(i)], pattern.ycalc[static_cast<std::size_t>(i)]);
      for (auto& cv : curves) it.Add(cv[static_cast<std::size_t>(i)]);
      t += F("(F12.4,200F12.2)", it) + "\n";
    }
    if (!Write_Whole_File("lintra_obscalc.xyy", t)) hooks.error("Error writing the file: lintra_obscalc.xyy");
  }

  {
    std::vector<float> ticks;
    // Index from 0 of the peak position, one below the intensity index used for the scale factor.
    for (int k = 1; k <= nact; ++k) ticks.push_back(vs.par_value[static_cast<std::size_t>(s.Nbac + 9 + 4 * (k - 1))]);
    Fill_Fit_Plot(s.Ang_init, s.Ang_fin, o.y, o.yc, ticks, ncurves);
  }

  // Write-back of the fitted values and the peak file.
  s.ratio = vs.par_value[0];
  s.S_L = vs.par_value[1];
  s.D_L = vs.par_value[2];
  // Indices 3 to 8 are the vector positions 4 to 9: U, V, W, Z, Eta0, X.
  for (int k = 0; k < 6; ++k) s.glb[static_cast<std::size_t>(k)] = vs.par_value[static_cast<std::size_t>(3 + k)];
  for (int i = 1; i <= s.Nbac; ++i) s.bkg[static_cast<std::size_t>(i)].y = vs.par_value[static_cast<std::size_t>(8 + i)];
  s.y_init = s.bkg[1].y;
  s.y_fin = s.bkg[static_cast<std::size_t>(s.Nbac)].y;
  // The vector holds active peaks only, so a separate counter walks through it. With 2 background
  // points and peaks 1 and 3 active, peak 1 is read from index 11 and peak 3 from index 15, while
  // peak 2 keeps its old values.
  for (int k = 1, a = 0; k <= s.Npeak; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    if (p.active <= 0) continue;
    const int b = s.Nbac + 10 + 4 * a++ - 1;
    p.position = vs.par_value[static_cast<std::size_t>(b)];
    p.intensity = vs.par_value[static_cast<std::size_t>(b + 1)];
    p.shift_width = vs.par_value[static_cast<std::size_t>(b + 2)];
    p.shift_eta = vs.par_value[static_cast<std::size_t>(b + 3)];
  }
  std::string pik_message;
  if (!Write_CW_Pik_File(chi2, file_name, std::string(ftext::Trim(pattern.title)), nullptr, &pik_message))
    hooks.error(pik_message);
}

}  // namespace grafel
