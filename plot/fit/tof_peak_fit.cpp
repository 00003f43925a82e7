// The time-of-flight peak fit.
#include "plot/fit/tof_peak_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "lib/optim/lm_fits.h"
#include "lib/optim/lsq_reports.h"
#include "lib/text/text_utilities.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"

namespace grafel {

using gemlat::LSQ_State_Vector_Type;

namespace {

// Fits a sum of back-to-back exponential peaks on a piecewise linear background to time-of-flight
// data by least squares. The set-up is packed into one parameter vector: six global values, one
// per background point, then six per active peak. The run checks that vector, copies the geometry
// and the selected observations into the static state below, and hands a model callback to the
// Levenberg-Marquardt routine, which evaluates the profile point by point. The fitted values then
// go to the listing, the plot, the set-up and a peak file. The vector must be filled from the same
// set-up before a run, since both count active peaks in order.
struct TOF_State {
  int nbac = 0, nact = 0;
  float d2tof = 1;
  std::vector<float> bkg_x;   // 1-based
  struct Peak {
    float s2 = 0, dS0 = 0, dS1 = 0, dS2 = 0, dS2_dT = 0;
  };
  std::vector<Peak> peaks;
  bool pv = false;
  // Observations.
  std::vector<float> x, y, sigma, yc;
};
// One instance serves the whole process. The profile routine gets just a point and a vector and
// takes the rest from here, so a run must fill it first and two fits cannot overlap.
TOF_State& St() {
  static TOF_State s;
  return s;
}

// Positions count from 1, as in the listing and the names, while the arrays count from 0. V, C and
// D hide that difference.
float V(const LSQ_State_Vector_Type& vs, int pos) { return vs.par_value[static_cast<std::size_t>(pos - 1)]; }
int C(const LSQ_State_Vector_Type& vs, int pos) { return vs.par_code[static_cast<std::size_t>(pos - 1)]; }
// The Gaussian variance law at d: (sig-2 d^2 + sig-1) d^2 + sig-0.
float Variance_At(const LSQ_State_Vector_Type& vs, float d) { return (V(vs, 3) * d * d + V(vs, 4)) * d * d + V(vs, 5); }
// The auxiliary array of the vector holds the derivative of the current point with respect to each
// parameter. It is overwritten at the next point evaluated with derivatives.
float& D(LSQ_State_Vector_Type& vs, int pos) { return vs.par_aux[static_cast<std::size_t>(pos - 1)]; }

// Joins the formatted records with line breaks but adds none at the end; the listing writer adds
// that one.
std::string F(std::string_view fmt, const fortio::Items& it) {
  auto r = fortio::Write_Records(fmt, it.view());
  std::string out;
  for (std::size_t k = 0; k < r.size(); ++k) out += (k ? "\n" : "") + r[k];
  return out;
}

}  // namespace

// Names follow the packing of the vector. With 4 background points, positions 7 to 10 are the
// background, the first active peak has 11 to 16 and the second 17 to 22. The number in a peak's
// name counts active peaks, not rows of the dialog.
void Set_TOF_Parameter_Names(int nbac, int nact) {
  LSQ_State_Vector_Type& v = Fit_Vector();
  for (auto& n : v.par_name) n.assign(40, ' ');
  auto put = [&](int pos, const std::string& s) {
    if (pos >= 1 && pos <= gemlat::LSQ_Max_Par) ftext::Assign(v.par_name[static_cast<std::size_t>(pos - 1)], s);
  };
  const char* g[6] = {"Global-alpha", "Global-beta", "Global-Sig-2", "Global-Sig-1", "Global-Sig-0", "Global-eta"};
  for (int k = 1; k <= 6; ++k) put(k, g[k - 1]);
  for (int i = 1; i <= nbac; ++i) put(6 + i, "background_" + std::to_string(i));
  const char* p[6] = {"TOF___Pos_", "Intensity_", "Shf_Sigma_", "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};
  for (int k = 1; k <= nact; ++k)
    for (int q = 0; q < 6; ++q) put(nbac + 7 + 6 * (k - 1) + q, p[q] + std::to_string(k));
}

// Rebuilds the vector from nothing, so no values or standard deviations of an earlier fit remain
// in it.
void Fill_TOF_Fit_Vector() {
  Peak_Fit_Setup& s = Fit_Setup();
  LSQ_State_Vector_Type& v = Fit_Vector();
  v = LSQ_State_Vector_Type{};
  v.numbered_codes = false;
  auto put = [&](int pos, float value, int code) {
    if (pos < 1 || pos > gemlat::LSQ_Max_Par) return;
    v.par_value[static_cast<std::size_t>(pos - 1)] = value;
    // Codes are reduced to 0 or 1, as the profile routine tests for exactly 1 when it decides
    // whether eta is refined.
    v.par_code[static_cast<std::size_t>(pos - 1)] = static_cast<std::int16_t>(code != 0 ? 1 : 0);
  };
  for (int k = 0; k < 6; ++k) put(1 + k, s.glb[static_cast<std::size_t>(k)], s.glb_code[static_cast<std::size_t>(k)]);
  for (int i = 1; i <= s.Nbac; ++i) put(6 + i, s.bkg[static_cast<std::size_t>(i)].y, s.bkg[static_cast<std::size_t>(i)].code);
  int a = 0;
  for (int k = 1; k <= s.Npeak; ++k) {
    const Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    if (p.active <= 0) continue;
    // The counter moves on for active peaks only, which closes the gaps: if peaks 1 and 3 of three
    // are active, peak 3 takes the second block. The same counting is used after the fit to bring
    // the values back.
    const int b = s.Nbac + 7 + 6 * a++;
    const float vals[6] = {p.position, p.intensity, p.shift_width, p.shift_alpha, p.shift_beta, p.shift_eta};
    for (int q = 0; q < 6; ++q) put(b + q, vals[q], p.codes[static_cast<std::size_t>(q)]);
  }
  // The count is cut to the capacity of the vector here. The run computes it again uncut and
  // refuses a set-up that does not fit.
  v.np = std::min(6 + s.Nbac + 6 * a, gemlat::LSQ_Max_Par);
  Set_TOF_Parameter_Names(s.Nbac, a);
}

// Returns background plus peaks at x and, on request, the derivatives for all parameters, refined
// or not. Point 1 refreshes the quantities that depend on the parameters but not on x, so each new
// set of values must be evaluated from i = 1; starting elsewhere would use the variances of the
// previous set.
void Calc_TOF_Profile_Point(int i, float x, float& y, LSQ_State_Vector_Type& vs, bool der) {
  TOF_State& st = St();
  const int K = st.nact;
  if (i == 1) {
    // The Lorentzian part is needed when an eta is non-zero, but also when one is refined from
    // zero, since its derivative would otherwise be missing. One such peak switches it on for the
    // whole pattern.
    st.pv = std::fabs(V(vs, 6)) > 1.0e-5f || C(vs, 6) == 1;
    st.peaks.assign(static_cast<std::size_t>(K) + 1, {});
    for (int k = 1; k <= K; ++k) {
      const int j = st.nbac + 7 + 6 * (k - 1);
      if (j + 5 > vs.np) break;
      if (std::fabs(V(vs, j + 5)) > 1.0e-5f || C(vs, j + 5) == 1) st.pv = true;
      const float d = st.d2tof != 0.0f ? V(vs, j) / st.d2tof : 0.0f;
      auto& p = st.peaks[static_cast<std::size_t>(k)];
      // With a coefficient of 5000 a peak at 10000 has d = 2, so a Sig-1 of 7 alone gives a
      // variance of 28. The derivatives with respect to Sig-0, Sig-1 and Sig-2 are then 1, 4 and
      // 16.
      p.s2 = Variance_At(vs, d);
      // The variance moves with the position through d: its derivative goes to the position.
      p.dS2_dT = st.d2tof != 0.0f ? (4.0f * V(vs, 3) * d * d * d + 2.0f * V(vs, 4) * d) / st.d2tof : 0.0f;
      // For a vanishing or negative variance law the three derivatives stay zero, so such a peak
      // does not pull on the global sigma terms.
      if (p.s2 > 1.0e-4f) {
        p.dS0 = 1.0f;
        p.dS1 = d * d;
        p.dS2 = d * d * d * d;
      }
    }
  }
  // This is a switch of the peak shape library, not an argument, so it is set again at each point.
  gemlat::Use_Lorentzian = st.pv;
  if (der)
    for (int k = 1; k <= vs.np; ++k) D(vs, k) = 0.0f;
  float b = 0;
  if (st.nbac == 1) {
    b = V(vs, 7);
    if (der) D(vs, 7) = 1.0f;
  } else if (st.nbac >= 2) {
    // An x outside all the segments falls back to the first one and is extrapolated from it. An x
    // on a shared node takes the earlier segment, which gives the same value there.
    int c = 1;
    for (int q = 1; q < st.nbac; ++q)
      if (st.bkg_x[static_cast<std::size_t>(q)] <= x && x <= st.bkg_x[static_cast<std::size_t>(q) + 1]) {
        c = q;
        break;
      }
    const float x1 = st.bkg_x[static_cast<std::size_t>(c)], x2 = st.bkg_x[static_cast<std::size_t>(c) + 1];
    // Two nodes at the same x would divide by zero; the left value is used instead.
    const float g = x2 != x1 ? (x - x1) / (x2 - x1) : 0.0f;
    b = V(vs, 6 + c) + (V(vs, 7 + c) - V(vs, 6 + c)) * g;
    if (der) {
      // The background is linear in its two node values, so the weights are the derivatives.
      // Between nodes at 1000 and 2000, x = 1250 gives 0.75 to the left node and 0.25 to the
      // right.
      D(vs, 6 + c) += 1.0f - g;
      D(vs, 7 + c) += g;
    }
  }
  float sum = 0;
  for (int k = 1; k <= K; ++k) {
    const int j = st.nbac + 7 + 6 * (k - 1);
    if (j + 5 > vs.np) break;
    const auto& p = st.peaks[static_cast<std::size_t>(k)];
    const float dt = x - V(vs, j);
    const float alpha = V(vs, 1) + V(vs, j + 3), beta = V(vs, 2) + V(vs, j + 4);
    const float s2 = p.s2 + V(vs, j + 2);
    // The factor turns a Gaussian sigma into a full width at half maximum. A negative shift can
    // push the variance below zero during the fit, so its magnitude is used to keep the root
    // defined.
    const float H = 2.35482f * std::sqrt(std::fabs(s2));
    // Written as negated comparisons so that a NaN is rejected too. A skipped peak adds nothing to
    // the sum or to the derivatives.
    if (!(alpha > 0.0f) || !(beta > 0.0f) || !(H > 0.0f)) continue;
    // Far tails are skipped to save time. The rising side is limited by alpha and the falling side
    // by beta: with alpha 0.7, beta 0.3 and H = 10 the peak is computed from about 180 before its
    // position to about 219 after it.
    if (dt <= 0.0f ? std::fabs(dt) > 15.0f * (1.3862944f / alpha + H) : dt > 15.0f * (1.3862944f / beta + H)) continue;
    const float eta = V(vs, 6) + V(vs, j + 5);
    float om = 0;
    std::array<float, 6> d{};
    gemlat::Calc_Back_To_Back_Gauss(dt, alpha, beta, H, eta, om, d);
    const float I = V(vs, j + 1);
    sum += I * om;
    if (!der) continue;
    const float sg = s2 < 0.0f ? -1.0f : 1.0f;   // H follows |variance|
    const float ds2 = I * d[3] * sg;
    // The position acts twice: through dt, which falls as the position grows and so gives the
    // minus sign, and through d, which changes the variance.
    D(vs, j) += -I * d[2] + ds2 * p.dS2_dT;
    D(vs, j + 1) += om;
    D(vs, j + 2) += ds2;
    D(vs, j + 3) += I * d[0];
    D(vs, j + 4) += I * d[1];
    D(vs, j + 5) += I * d[5];
    // Alpha, beta and eta are each a global value plus a shift, so both parts have the same
    // derivative. The global ones add up over the peaks.
    D(vs, 1) += I * d[0];
    D(vs, 2) += I * d[1];
    D(vs, 6) += I * d[5];
    D(vs, 5) += ds2 * p.dS0;
    D(vs, 4) += ds2 * p.dS1;
    D(vs, 3) += ds2 * p.dS2;
  }
  y = b + sum;
}

// Error is 1 when the fit is refused before it yields a result. Reaching the end leaves it 0, even
// without convergence or when an output file cannot be written; those cases are reported through
// the hooks.
void Run_TOF_Peak_Fit(const std::string& file_name, gemlat::Diffraction_Pattern_Type& pattern, int& error,
                      const CW_Fit_Hooks& hooks) {
  error = 0;
  Peak_Fit_Setup& s = Fit_Setup();
  LSQ_State_Vector_Type& vs = Fit_Vector();
  gemlat::LSQ_Conditions_Type& c = Fit_Conditions();
  TOF_State& st = St();
  float chi2 = 0;
  c.reached = false;
  Fit_Plot() = Peak_Fit_Plot{};
  c.corrmax = 70;
  c.tol = 1.0e-5f;
  const int nact = Active_Peaks();
  if (s.Nbac < 1 || s.Nbac > Max_Fit_Background) {
    hooks.error("The fit needs at least one background point!");
    error = 1;
    return;
  }
  // The ends of the background are tied to the fit range, so that each selected point lies within
  // a segment. With a single point the background is constant and its x has no effect on the
  // profile.
  s.bkg[1].x = s.Ang_init;
  s.bkg[static_cast<std::size_t>(s.Nbac)].x = s.Ang_fin;
  const std::string root = Fit_File_Root(file_name);
  vs.np = 6 + s.Nbac + 6 * nact;
  if (vs.np > gemlat::LSQ_Max_Par) {
    hooks.error("Too many parameters for the TOF fitting procedure!");
    error = 1;
    return;
  }
  // Recounted from the codes in the vector; the model callback relies on the same rule to match
  // free values with positions.
  c.nfree = 0;
  for (int k = 0; k < vs.np; ++k)
    if (vs.par_code[static_cast<std::size_t>(k)] != 0) ++c.nfree;
  st.nbac = s.Nbac;
  st.nact = nact;
  st.d2tof = s.d2tof;
  st.bkg_x.assign(static_cast<std::size_t>(s.Nbac) + 1, 0.0f);
  for (int i = 1; i <= s.Nbac; ++i) st.bkg_x[static_cast<std::size_t>(i)] = s.bkg[static_cast<std::size_t>(i)].x;

  std::vector<std::string> L = {" ", "            ------------------------------------ ",
                                "                  --- PROGRAM: Brisca ---", "                 (version 4.0 June - 2015) ",
                                "            ------------------------------------ ", "", " => TITLE: " + pattern.title, "",
                                " => TOF range, peaks and cycles read "};
  L.push_back(F("(A,F14.3)", fortio::Items(" => TOF(init)       : ", s.Ang_init)));
  L.push_back(F("(A,F14.3)", fortio::Items(" => TOF(fin )       : ", s.Ang_fin)));
  L.push_back(F("(A,I5)", fortio::Items(" => Number of peaks : ", nact)));
  L.push_back(F("(A,I5)", fortio::Items(" => Number of background points : ", s.Nbac)));
  L.push_back(F("(A,I5)", fortio::Items(" => Number of cycles: ", c.ncyc)));
  L.push_back("");
  L.push_back(" => Global parameters          Flag");
  const char* gl[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ", " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (int k = 1; k <= 6; ++k) L.push_back(F("(A,F14.6,I3)", fortio::Items(gl[k - 1], V(vs, k), C(vs, k))));
  L.push_back("");
  L.push_back(" => Background parameters");
  L.push_back("      Scatt. Variable     Background  Flag");
  for (int i = 1; i <= s.Nbac; ++i) L.push_back(F("(2F18.4,I4)", fortio::Items(s.bkg[static_cast<std::size_t>(i)].x, V(vs, 6 + i), C(vs, 6 + i))));
  L.push_back("");
  L.push_back("    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  L.push_back("");
  for (int k = 1; k <= nact; ++k) {
    const int j = s.Nbac + 7 + 6 * (k - 1);
    fortio::Items it(V(vs, j), V(vs, j + 1), V(vs, j + 2), V(vs, j + 3), V(vs, j + 4), V(vs, j + 5));
    for (int q = 0; q < 6; ++q) it.Add(C(vs, j + q));
    L.push_back(F("(F14.6,F14.2,4F14.6,5X,6I2)", it));
  }
  L.push_back("");
  L.push_back(F("(A,I4)", fortio::Items(" => Total number of refined parameters: ", c.nfree)));
  L.push_back("");
  // Writes the complete file from the lines gathered so far. Refusals call it as well, so the
  // set-up can be read even when nothing was fitted.
  auto write_listing = [&]() {
    std::string t;
    for (auto& l : L) t += l + "\n";
    return Write_Whole_File(root + "_pf.out", t);
  };

  // Memory refused for the fit's work space: the listing holds its set-up, nothing is fitted,
  // and the parameters and the profiles stay as they were.
  const LSQ_State_Vector_Type vs_before = vs;
  const gemlat::LSQ_Conditions_Type c_before = c;
  // The copies are put back because the fit routine may already have changed the parameters and
  // the conditions when memory runs out.
  auto refused = [&] {
    st.x = {};
    st.y = {};
    st.sigma = {};
    st.yc = {};
    vs = vs_before;
    c = c_before;
    write_listing();
    hooks.error("Error allocating Space for TOF Fitting Procedure!");
    error = 1;
  };

  // Observations strictly inside the range; variance-0 points carry no weight: left out.
  const int npts = std::min<int>(pattern.npts, static_cast<int>(std::min(pattern.x.size(), pattern.y.size())));
  int left_out = 0;
  // The work space is requested before the first iteration, so that a shortage is met here rather
  // than in the middle of the fit.
  try {
    left_out = Select_Fit_Points(pattern, s.Ang_init, s.Ang_fin, st.x, st.y, st.sigma);
    Probe_Fit_Space(st.x.size(), vs.np);
    st.yc.assign(st.x.size(), 0.0f);
  } catch (const std::bad_alloc&) {
    return refused();
  }
  const int m = static_cast<int>(st.x.size());
  if (left_out > 0) L.push_back(F("(A,I6)", fortio::Items(" => Points of variance 0 left out of the fit:", left_out)));
  // Equality is refused too, since it leaves no degree of freedom: 20 points for 20 parameters
  // fail, 21 points pass.
  if (m <= c.nfree || c.nfree < 1) {
    L.push_back(" => The fit is not possible: fewer points than refined parameters");
    write_listing();
    hooks.error(fortio::Format("(A,I6,A,I5,A)", "The fit has", m, " points for", c.nfree,
                               " refined parameters: not enough points to fit!"));
    error = 1;
    return;
  }

  // A peak whose alpha, beta or width is not positive has no profile, and nothing moves
  // it: the fit would stop at once with its starting values and call that convergence.
  for (int k = 1; k <= nact; ++k) {
    const int j = s.Nbac + 7 + 6 * (k - 1);
    if (j + 5 > vs.np) break;
    const float d = st.d2tof != 0.0f ? V(vs, j) / st.d2tof : 0.0f;
    const float s2 = Variance_At(vs, d) + V(vs, j + 2);
    const float alpha = V(vs, 1) + V(vs, j + 3), beta = V(vs, 2) + V(vs, j + 4);
    if (alpha > 0.0f && beta > 0.0f && 2.35482f * std::sqrt(std::fabs(s2)) > 0.0f) continue;
    L.push_back(F("(A,I4,A)", fortio::Items(" => The fit is not possible: peak #", k, " has no profile")));
    write_listing();
    hooks.error(F("(A,I4,A)", fortio::Items("Peak #", k,
                                            " has no profile at its position (alpha, beta or sigma not positive): "
                                            "give them before fitting!")));
    error = 1;
    return;
  }

  Fit_Progress& prog = Peak_Fit_Progress();
  prog = Fit_Progress{};
  c.nfev = c.njev = 0;
  // Trial values go into this copy; the shared vector keeps its own until the fit routine updates
  // it.
  LSQ_State_Vector_Type work;
  // The fit routine asks for weighted residuals with flag 1 and for their derivatives with flag 2;
  // other flags are ignored.
  auto model = [&](int mm, int n, std::span<float> xv, std::span<float> fvec, gemlat::Matrix<float>& fjac, int& iflag) {
    if (iflag != 1 && iflag != 2) return;
    work = Fit_Vector();
    std::vector<int> freep;
    int q = 0;
    // Free values arrive packed in the order of their positions. With codes 1, 0, 1 the first goes
    // to position 1 and the second to position 3, and position 2 keeps its fixed value.
    for (int k = 1; k <= work.np && q < n; ++k)
      if (C(work, k) != 0) {
        work.par_value[static_cast<std::size_t>(k - 1)] = xv[static_cast<std::size_t>(q++)];
        freep.push_back(k);
      }
    if (iflag == 1) {
      double chi = 0;
      for (int i = 1; i <= mm; ++i) {
        float y = 0;
        Calc_TOF_Profile_Point(i, st.x[static_cast<std::size_t>(i - 1)], y, work);
        st.yc[static_cast<std::size_t>(i - 1)] = y;
        const float r = (st.y[static_cast<std::size_t>(i - 1)] - y) / st.sigma[static_cast<std::size_t>(i - 1)];
        fvec[static_cast<std::size_t>(i - 1)] = r;
        chi += static_cast<double>(r) * r;
      }
      const float x2 = static_cast<float>(chi / std::max(mm - n, 1));
      // Only trials at least as good as the best so far are counted and shown, so rejected steps
      // do not appear as iterations.
      if (x2 <= prog.best_chi2) {
        ++c.nfev;
        ++prog.iterations;
        prog.best_chi2 = x2;
        hooks.info_window(F("(A,I6,A,F16.6)", fortio::Items(" => Iteration number: ", prog.iterations, "  Chi2=", x2)));
      }
    } else {
      for (int i = 1; i <= mm; ++i) {
        float y = 0;
        Calc_TOF_Profile_Point(i, st.x[static_cast<std::size_t>(i - 1)], y, work, true);
        st.yc[static_cast<std::size_t>(i - 1)] = y;
        // The residual is observed minus calculated over sigma, hence the minus sign. Columns
        // follow the free parameters, in the same order as the values came in.
        for (std::size_t q2 = 0; q2 < freep.size(); ++q2)
          fjac(static_cast<std::size_t>(i - 1), q2) = -D(work, freep[q2]) / st.sigma[static_cast<std::size_t>(i - 1)];
      }
      ++c.njev;
    }
  };
  std::string message(256, ' ');
  try {
    Busy_Fit([&] { gemlat::Levenberg_Marquardt_Der(model, m, c, vs, chi2, true, message); });
    if (!c.reached) {
      // The large start value lets the loop begin. It ends on convergence, when the user declines,
      // or when another round changes chi-square by no more than the tolerance.
      float previous = 1.0e8f;
      while (std::fabs(previous - chi2) > c.tol) {
        previous = chi2;
        if (!hooks.ask_continue("Convergence not reached!. Do you want continue?")) break;
        Busy_Fit([&] { gemlat::Levenberg_Marquardt_Der(model, m, c, vs, chi2, true, message); });
        if (c.reached) break;
      }
    }
  } catch (const std::bad_alloc&) {
    return refused();
  }
  // The last trial evaluated may have been a rejected one, so the profile is computed again from
  // the final parameters.
  for (int i = 1; i <= m; ++i) Calc_TOF_Profile_Point(i, st.x[static_cast<std::size_t>(i - 1)], st.yc[static_cast<std::size_t>(i - 1)], vs);
  // The message is shown whole: a fit that did not converge has no initial chi-square part
  // to split off.
  std::string box = std::string(ftext::Trim(message)) + "\n" + F("(A,F15.5)", fortio::Items(" => Final   Chi2:", chi2));
  if (left_out > 0) box += "\n" + F("(A,I6)", fortio::Items(" => Points of variance 0 left out of the fit:", left_out));
  hooks.info(box);
  // The same on the standard output: the initial chi-square and the routine's sentence on
  // two lines when the message has both parts.
  {
    const std::string m(ftext::Trim(message));
    if (m.rfind("Initial Chi2:", 0) == 0 && m.size() > 30)
      std::printf(" => %s\n => %s\n", m.substr(0, 26).c_str(), std::string(ftext::Trim(ftext::Adjustl(m.substr(30)))).c_str());
    else
      std::printf(" => %s\n", m.c_str());
  }
  {
    auto sv = [&](int pos) {
      std::string t;
      gemlat::Format_Value_Sigma(V(vs, pos), vs.par_sigma[static_cast<std::size_t>(pos - 1)], t);
      return std::string(ftext::Trim(t));
    };
    for (const char* t : {"  ----------------------------------------", "  Final parameters and Standard Deviations",
                          "  ----------------------------------------", "  ", "  Global Profile Parameters:  "})
      hooks.info_window(t);
    const char* lab[6] = {"     Global-Alpha  : ", "     Global-Beta   : ", "        Sig-2      : ",
                          "        Sig-1      : ", "        Sig-0      : ", "  Eta (PV-function): "};
    for (int k = 1; k <= 6; ++k) hooks.info_window(std::string(lab[k - 1]) + sv(k));
    hooks.info_window(" ");
    hooks.info_window("  Background Parameters:");
    hooks.info_window("        TOF        Background ");
    for (int i = 1; i <= s.Nbac; ++i) hooks.info_window(F("(F14.4,3X,A)", fortio::Items(s.bkg[static_cast<std::size_t>(i)].x, sv(6 + i))));
    // If the strongest peak exceeds 10000, the printed intensities are scaled to bring it there:
    // 50000 gives a factor of 0.2, and 25000 is printed as 5000. The stored values are not scaled.
    float big = 10000.0f;
    for (int k = 1; k <= nact; ++k) big = std::max(big, V(vs, s.Nbac + 8 + 6 * (k - 1)));
    float scale = 1.0f;
    if (big > 10000.0f) {
      scale = 10000.0f / big;
      hooks.info_window(" ");
      hooks.info_window(F("(A,F12.7)", fortio::Items("  Scale factor applied to all integrated intensities:", scale)));
      hooks.info_window(" ");
    }
    hooks.info_window(" ");
    hooks.info_window("  Reflection Parameters:");
    hooks.info_window("         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta         Shift-eta");
    auto f18 = [](const std::string& t) { return ftext::Adjustr(ftext::Fixed(ftext::Trim(t), 18)); };
    for (int k = 1; k <= nact; ++k) {
      const int j = s.Nbac + 7 + 6 * (k - 1);
      std::string it;
      // The intensity is at position j + 1, so its standard deviation has the zero-based index j.
      gemlat::Format_Value_Sigma(V(vs, j + 1) * scale, vs.par_sigma[static_cast<std::size_t>(j)] * scale, it);
      hooks.info_window(f18(sv(j)) + f18(it) + f18(sv(j + 2)) + f18(sv(j + 3)) + f18(sv(j + 4)) + f18(sv(j + 5)));
    }
    s.Fit_Results_Present = true;
  }
  L.push_back(F("(A,F15.5)", fortio::Items(" => Final   Chi2:", chi2)));
  std::printf("%s\n", L.back().c_str());
  std::fflush(stdout);
  Append_Marquardt_Report(chi2, m, st.x, st.y, st.yc, st.sigma, c, vs, L);
  if (!write_listing()) hooks.error("Error writing the file: " + root + "_pf.out");
  // Points outside the fit keep the observed value as their calculated one, so they show no
  // difference.
  pattern.ycalc.assign(pattern.y.begin(), pattern.y.end());
  // Both x lists run in the same order and are matched by exact equality. Points left out are
  // passed over without advancing the second index.
  for (std::size_t i = 0, q = 0; i < static_cast<std::size_t>(npts) && q < st.x.size(); ++i)
    if (pattern.x[i] == st.x[q]) pattern.ycalc[i] = st.yc[q++];
  {
    Drop_Peak_Curves();
    std::vector<float> ticks;
    for (int k = 1; k <= nact; ++k) ticks.push_back(V(vs, s.Nbac + 7 + 6 * (k - 1)));
    Fill_Fit_Plot(s.Ang_init, s.Ang_fin, st.y, st.yc, ticks, 1);
  }
  for (int k = 0; k < 6; ++k) s.glb[static_cast<std::size_t>(k)] = V(vs, 1 + k);
  for (int i = 1; i <= s.Nbac; ++i) s.bkg[static_cast<std::size_t>(i)].y = V(vs, 6 + i);
  s.y_init = V(vs, 7);
  s.y_fin = V(vs, 6 + s.Nbac);
  // Walks the active peaks in packing order. Inactive ones keep their old values, and the active
  // flags must not have changed since the vector was filled.
  for (int k = 1, a = 0; k <= s.Npeak; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    if (p.active <= 0) continue;
    const int j = s.Nbac + 7 + 6 * a++;
    p.position = V(vs, j);
    p.intensity = V(vs, j + 1);
    p.shift_width = V(vs, j + 2);
    p.shift_alpha = V(vs, j + 3);
    p.shift_beta = V(vs, j + 4);
    p.shift_eta = V(vs, j + 5);
  }
  std::string msg;
  if (!Write_TOF_Pik_File(chi2, file_name, std::string(ftext::Trim(pattern.title)), nullptr, &msg)) hooks.error(msg);
}

}  // namespace grafel
