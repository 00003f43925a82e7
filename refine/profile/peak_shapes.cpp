/*
 * Evaluates peak profiles from one shared state record, reached everywhere through S(). A caller
 * sets the phase, distance, widths and shape values in that record, then asks for a value by shape
 * code; values, slopes and errors pass back through the same record. The Pearson VII shape also
 * needs Calc_Pearson7_Norm to have run for the phase and pattern, since its constants are stored
 * there and not rebuilt at each point. Failures set the error flag and return 0 or false, so the
 * caller has to look at the flag.
 */
#include "refine/profile/peak_shapes.h"

#include <cmath>
#include <cstdio>

#include "lib/math/general_maths.h"
#include "lib/peaks/axial_peak_shapes.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "refine/base/message_sink.h"

namespace rivano {

namespace {

constexpr float kFourLn2 = 2.7725887f;
constexpr float kGaussPeak = 0.93943727f;    // 2 sqrt(ln2/pi)
constexpr float kLorentzPeak = 0.63661975f;  // 2/pi
constexpr float kLn2 = 0.69314718f;
constexpr float kSqrtPi = 1.7724539f;

// Constant-initialised where the compiler can do it with the strings of the record (GCC;
// clang cannot with these library strings): the 67 KB are then not written at start, and
// a page is touched only when the run uses it.
#if defined(__clang__)
Peak_Shape_State run_state;
#else
constinit Peak_Shape_State run_state;
#endif

// The state a thread works on: the run's, or a thread's own copy during a parallel pass.
thread_local Peak_Shape_State* thread_state = nullptr;
// Each call looks the pointer up again, so a thread that switches state must not go on using a
// reference taken earlier.
inline Peak_Shape_State& S() { return thread_state != nullptr ? *thread_state : run_state; }

using gemlat::Gauss_Exp;

// Digamma function for x > 0: recurrence up to x >= 6, then the asymptotic series.
double Digamma(double x) {
  // Each step uses psi(x) = psi(x + 1) - 1/x. The smallest argument the tables pass is 0.1, which
  // takes six steps to reach 6.1, where the series is accurate.
  double r = 0.0;
  while (x < 6.0) {
    r -= 1.0 / x;
    x += 1.0;
  }
  const double f = 1.0 / (x * x);
  return r + std::log(x) - 0.5 / x -
         f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f / 132))));
}

// Entries run from m = 0.60 to m = 1.62. The derivative follows from d(ln Gamma)/dm = psi, which
// gives ratio * (psi(m) - psi(m - 0.5)). Starting above 0.5 keeps m - 0.5 off the pole of Gamma at
// 0.
struct Gamma_Ratio_Tables {
  std::array<float, 52> value{}, deriv{};
  Gamma_Ratio_Tables() {
    for (int j = 1; j <= 52; ++j) {
      const double m = 0.58 + 0.02 * j;
      const double r = std::tgamma(m) / std::tgamma(m - 0.5);
      value[j - 1] = static_cast<float>(r);
      deriv[j - 1] = static_cast<float>(r * (Digamma(m) - Digamma(m - 0.5)));
    }
  }
};

const Gamma_Ratio_Tables& Gamma_Tables() {
  // Built on the first call; C++ makes this initialisation safe when several threads arrive
  // together.
  static const Gamma_Ratio_Tables tables;
  return tables;
}

void Set_Error(const std::string& message) {
  Peak_Shape_State& st = S();
  st.Error = true;
  st.Error_Message = message;
}

// Interpolates linearly in the table, first between two columns and then along u = Delta/H. The
// located indices count from 1, so abscissa i is Shp_U[i - 1] and its upper neighbour is Shp_U[i].
float Numerical_Profile(float shp_var) {
  Peak_Shape_State& st = S();
  Profile_Work_Type& w = st.Profile_Work;
  const int nu = st.Shp_Nu, nv = st.Shp_Nv;
  if (nu < 2 || w.Fwhm == 0.0f) return 0.0f;
  int j = 1;
  float s = 0.0f;
  if (nv > 1) {
    j = gemlat::Locate_Real_N_At_Or_Below(st.Shp_V, nv, shp_var);
    if (j >= nv) {
      // Beyond the last column the last column is used as it stands.
      j = nv - 1;
      // With nv = 3 this gives j = 2 and s = 1, so column 3 takes the full weight while j + 1
      // stays inside the table.
      s = 1.0f;
    } else {
      s = (shp_var - st.Shp_V[j - 1]) / (st.Shp_V[j] - st.Shp_V[j - 1]);
    }
  }
  const float u = w.Delta / w.Fwhm;
  const int i = gemlat::Locate_Real_N_At_Or_Below(st.Shp_U, nu, u);
  // Past the last abscissa there is no interval to interpolate in, and the profile is taken as 0.
  if (i >= nu) return 0.0f;
  auto P = [&st](int ii, int jj) {
    return st.Shp_Table[static_cast<std::size_t>((jj - 1) * Shape_Table_U + (ii - 1))];
  };
  float a, b;
  if (nv > 1) {
    a = (1.0f - s) * P(i, j) + s * P(i, j + 1);
    b = (1.0f - s) * P(i + 1, j) + s * P(i + 1, j + 1);
  } else {
    a = P(i, 1);
    b = P(i + 1, 1);
  }
  const float J = (b - a) / (st.Shp_U[i] - st.Shp_U[i - 1]);
  const float F = a + (u - st.Shp_U[i - 1]) * J;
  // As t = u * u, the slope in t is J / (2u), divided by F for the logarithm. Near u = 0 or F = 0
  // the quotient would blow up, so the 0 set by Calc_Profile_Value stays.
  if (std::abs(u) > 1.0e-5f && F > 1.0e-5f) w.Dlog_Dt = -J / (2.0f * u * F);
  return F / w.Fwhm;
}

}  // namespace

Peak_Shape_State& Peak_Shapes() { return S(); }

void Use_Peak_Shapes(Peak_Shape_State* own) { thread_state = own; }

void Reset_Peak_Shapes() { S() = Peak_Shape_State{}; }

const std::array<float, 52>& P7_Gamma_Ratio() { return Gamma_Tables().value; }
const std::array<float, 52>& P7_Gamma_Ratio_Deriv() { return Gamma_Tables().deriv; }

bool Calc_Pearson7_Norm(int pattern) {
  Peak_Shape_State& st = S();
  const int ph = st.Profile_Work.Current_Phase;
  const float m = st.Shape_Eta(ph, pattern);
  // Written as a negated comparison so that NaN is refused too. On failure the stored P7 values
  // keep their former contents.
  if (!(m >= 0.6f) || !std::isfinite(m)) {
    char line[96];
    std::snprintf(line, sizeof line, "\n\n => Unacceptable M value in calculating Pearson VII function%6.2f\n\n",
                  static_cast<double>(m));
    st.Error_Listing = line;
    Set_Error(" Pearson VII M-value unacceptable!");
    return false;
  }
  const auto& g = P7_Gamma_Ratio();
  const auto& gd = P7_Gamma_Ratio_Deriv();
  // k recurrence steps bring m into [0.6, 1.6), the range of the table. A huge m would take
  // many steps for a function that is then a Gaussian to single precision: the steps are
  // capped, the ratio growing as sqrt(y) beyond.
  const float km = std::floor(m - 0.6f);
  const int k = km > 1.0e6f ? 1000000 : static_cast<int>(km);
  const float f = m - static_cast<float>(k);
  // For m = 3, k = 2 and f = 1.0, so jf = 21.0001, j = 21 and mj = 1.00. The extra 0.0001 keeps
  // rounding from dropping a node to the entry below, and the cap at 51 keeps g[j] within the 52
  // entries.
  const float jf = (f - 0.6f) / 0.02f + 1.0001f;
  const int j = jf < 1.0f ? 1 : (jf >= 51.0f ? 51 : static_cast<int>(jf));
  const float mj = 0.58f + 0.02f * static_cast<float>(j);
  float R = g[j - 1] + (g[j] - g[j - 1]) * (f - mj) / 0.02f;
  float Rd = gd[j - 1] + (gd[j] - gd[j - 1]) * (f - mj) / 0.02f;
  for (int i = 0; i < k; ++i) {
    const float y = f + static_cast<float>(i);
    const float h = y - 0.5f;
    // Differentiates R(y + 1) = R(y) * y / (y - 0.5), so it needs the old R and must come before R
    // is updated. For m = 3 the factors are 1/0.5 and 2/1.5.
    Rd = Rd * y / h - 0.5f * R / (h * h);
    R = R * y / h;
  }
  const float p = std::pow(2.0f, 1.0f / m);
  const float s2 = p - 1.0f;
  const float s = std::sqrt(s2);
  st.P7_S(ph, pattern) = s;
  st.P7_Q(ph, pattern) = kLn2 * p / (2.0f * s2);
  st.P7_A(ph, pattern) = kFourLn2 * p / m;
  st.P7_MC(ph, pattern) = 4.0f * m * s2;
  st.P7_C(ph, pattern) = 4.0f * s2;
  // The factor that gives unit area to (1 + 4 s2 t)^-m, still to be divided by H. At m = 1, s2 = 1
  // and R = 1/sqrt(pi), which gives the Lorentzian's 2/pi.
  st.P7_Norm(ph, pattern) = 2.0f * R * s / kSqrtPi;
  st.P7_Dlnorm(ph, pattern) = Rd / R - st.P7_Q(ph, pattern) / (m * m);
  return true;
}

float Calc_Profile_Value_Only(int pattern, int npr, float t, float shp_var) {
  Peak_Shape_State& st = S();
  const Profile_Work_Type& w = st.Profile_Work;
  switch (npr) {
    case 5:
      return Pseudo_Voigt_Value(st.Shape_Eta(w.Current_Phase, pattern), t) / w.Fwhm;
    case 7:
    case 12:
      // The position comes from X_Point and Peak_Pos here; t is not used, so both must be current.
      return gemlat::PV_Axial_Asymmetry_Value(st.Shape_Eta(w.Current_Phase, pattern), w.Fwhm, w.Asym_SL, w.Asym_DL,
                                              w.X_Point, w.Peak_Pos, w.Asym_Flag, w.Dl_Zero_Flag);
    default:
      return Calc_Profile_Value(pattern, npr, t, shp_var);
  }
}

float Calc_Profile_Value(int pattern, int npr, float t, float shp_var) {
  Peak_Shape_State& st = S();
  Profile_Work_Type& w = st.Profile_Work;
  // Cleared first because codes 7, 9, 10, 12 and 13 set no slope; without this they would leave
  // that of an earlier point.
  w.Dlog_Dt = 0.0f;
  const int ph = w.Current_Phase;
  const float H = w.Fwhm;
  switch (npr) {
    case 0:
      w.Dlog_Dt = kFourLn2;
      return kGaussPeak * Gauss_Exp(t) / H;
    case 1: {
      const float l = 1.0f + 4.0f * t;
      w.Dlog_Dt = 4.0f / l;
      return kLorentzPeak / (l * H);
    }
    case 2: {
      // The constant is 4(sqrt(2) - 1), so l squared is 2 at t = 0.25, the half-height point. Code
      // 3 does the same with exponent 1.5 and 4(2^(2/3) - 1).
      const float l = 1.0f + 1.6568543f * t;
      w.Dlog_Dt = 3.3137085f / l;
      return 0.81944966f / (l * l * H);
    }
    case 3: {
      const float l = 1.0f + 2.3496041f * t;
      w.Dlog_Dt = 3.5244062f / l;
      return 0.76642096f / (l * std::sqrt(l) * H);
    }
    case 4: {
      const float eta = st.Shape_Eta(ph, pattern);
      const float X = w.Triple_X, Y = w.Triple_Y, S = w.Triple_Sep;
      // c vanishes at Delta = -S and e at Delta = +S, so X weights the low-side peak and Y the
      // high-side one. The three weights add up to 1, which keeps the area.
      const float c = (w.Delta + S) / H, e = (w.Delta - S) / H;
      const float t1 = c * c, t2 = e * e;
      const float F = X * Pseudo_Voigt_Value(eta, t1) + (1.0f - X - Y) * Pseudo_Voigt_Value(eta, t) +
                      Y * Pseudo_Voigt_Value(eta, t2);
      const float D = X * Pseudo_Voigt_Deriv_T(eta, t1) +
                      (1.0f - X - Y) * Pseudo_Voigt_Deriv_T(eta, t) + Y * Pseudo_Voigt_Deriv_T(eta, t2);
      if (F != 0.0f) w.Dlog_Dt = D / F;
      return F / H;
    }
    case 5: {
      const float eta = st.Shape_Eta(ph, pattern);
      const float v = Pseudo_Voigt_Value(eta, t);
      if (v != 0.0f) w.Dlog_Dt = Pseudo_Voigt_Deriv_T(eta, t) / v;
      return v / H;
    }
    case 6: {
      const float m = st.Shape_Eta(ph, pattern);
      // C is worked out from the present m, while P7_MC and P7_Norm are stored values; after
      // Shape_Eta changes, Calc_Pearson7_Norm must run again or the two disagree.
      const float C = 4.0f * (std::pow(2.0f, 1.0f / m) - 1.0f);
      const float l = 1.0f + C * t;
      w.Dlog_Dt = st.P7_MC(ph, pattern) / l;
      return st.P7_Norm(ph, pattern) * std::pow(l, -m) / H;
    }
    case 7:
    case 12: {
      float value = 0.0f;
      gemlat::Calc_PV_Axial_Asymmetry(st.Shape_Eta(ph, pattern), H, w.Asym_SL, w.Asym_DL,
                                      w.X_Point, w.Peak_Pos, w.dOm_dT, w.dOm_dH, w.dOm_dEta,
                                      w.dOm_dSL, w.dOm_dDL, value, w.Asym_Flag, w.Dl_Zero_Flag);
      return value;
    }
    case 8:
      return Numerical_Profile(shp_var);
    case 9:
    case 10: {
      float value = 0.0f;
      gemlat::Calc_Back_To_Back_Gauss(w.Delta, w.Tof_Alpha, w.Tof_Beta, w.Tof_Hg, w.Tof_Eta, value);
      return value;
    }
    case 11: {
      const float el = st.Shape_Eta(ph, pattern), er = st.Shape_Eta_Right(ph, pattern);
      const float eta = w.Delta <= 0.0f ? el : er;
      const float L = 1.0f / (1.0f + 4.0f * t);
      const float G = Gauss_Exp(t);
      // N adds the areas of the two half-profiles, each with its own width and mixing. At eta = 1
      // the bracket is pi, and a half Lorentzian has area pi * H / 4. This holds only if t was
      // formed with the width of the side the point is on.
      const float N = 0.25f * ((1.0126586f * el + 2.128934f) * w.Fwhm +
                               (1.0126586f * er + 2.128934f) * w.Fwhm_Right);
      const float F = eta * L + (1.0f - eta) * G;
      if (std::abs(F) > 1.0e-6f) w.Dlog_Dt = (4.0f * eta * L * L + kFourLn2 * (1.0f - eta) * G) / F;
      return F / N;
    }
    case 13: {
      float value = 0.0f;
      // A pattern number outside the array gets a factor of 0 instead of reading past its ends.
      const float factor = pattern >= 1 && pattern <= Shape_Max_Patterns
                               ? st.Tof_Lambda_Factor[static_cast<std::size_t>(pattern - 1)]
                               : 0.0f;
      gemlat::Calc_Ikeda_Carpenter_Gauss(w.Delta, w.Tof_D, w.Tof_Alpha, w.Tof_Beta, w.Tof_Hg,
                                         w.Tof_Eta, w.Tof_Kappa, factor, value);
      return value;
    }
    default:
      Set_Error(" Illegal profile function request");
      return 0.0f;
  }
}

void Calc_Gauss_Lorentz_Fwhm(float H, float eta, float& HG, float& HL) {
  constexpr float kTwoOverPi = 0.63661975f;
  // phi is the width divided by the integral breadth: about 0.939 for eta = 0 and 2/pi for eta =
  // 1. Below 2/pi the square root further down would have a negative argument.
  float phi = 2.0f * (eta / 3.1415927f + (1.0f - eta) / 2.1289341f);
  if (phi < kTwoOverPi) {
    // eta > 1: no Voigt has this ratio; the widths of eta = 1 are given.
    phi = kTwoOverPi;
    // Every clamp is counted, but the line is written only when the count was 0. The count belongs
    // to the state in use, so a thread with its own copy counts separately.
    if (S().Gauss_Lorentz_Clamps++ == 0) {
      char line[96];
      std::snprintf(line, sizeof line,
                    " WARNING, pseudo-Voigt mixing above 1 (eta=%8.4f): Lorentzian widths used",
                    static_cast<double>(eta));
      Write_Screen_Line(line);
    }
  }
  const float beta = H / phi;
  HG = 2.0f * beta *
       (0.642f + 1.4187f * std::sqrt(phi - kTwoOverPi) - 2.2043f * phi + 1.8706f * phi * phi) /
       2.1289341f;
  HL = kTwoOverPi * beta * (2.0207f - 0.4803f * phi - 1.7756f * phi * phi);
  // The fitted polynomials miss zero slightly at the ends: at eta = 1 the Gaussian bracket comes
  // to about -0.003, which would be a negative width.
  if (HG < 0.0f) HG = 0.0f;
  if (HL < 0.0f) HL = 0.0f;
}

}  // namespace rivano
