// The constant-wavelength peak fit and the peak file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/optim/lsq_types.h"
#include "platform/text/fixed_text.h"
#include "plot/fit/cw_peak_fit.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/ops/detection.h"
#include "plot/ops/profile_list.h"

namespace grafel {
namespace {

namespace fs = std::filesystem;

struct Recorder {
  std::vector<std::string> infos, errors, lines;
  int asked = 0;
  bool answer = false;
  CW_Fit_Hooks Hooks() {
    CW_Fit_Hooks h;
    h.info = [this](const std::string& m) { infos.push_back(m); };
    h.error = [this](const std::string& m) { errors.push_back(m); };
    h.info_window = [this](const std::string& m) { lines.push_back(m); };
    h.ask_continue = [this](const std::string&) {
      ++asked;
      return answer;
    };
    return h;
  }
};

gemlat::Diffraction_Pattern_Type Load_Xy(const std::string& path) {
  gemlat::Diffraction_Pattern_Type p;
  std::ifstream in(path);
  float x, y, v;
  while (in >> x >> y >> v) {
    p.x.push_back(x);
    p.y.push_back(y);
    p.sigma.push_back(v);
  }
  p.npts = static_cast<int>(p.x.size());
  ftext::Assign(p.title, "Synthetic doublets");
  ftext::Assign(p.scattering_variable, "2theta");
  return p;
}

// The set-up of the synthetic pattern: true values but for the starting offsets given.
void Setup_Doublets(float dpos, float fint, bool refine_shape = true) {
  Reset_Peak_Fit_Setup();
  Fit_Conditions() = gemlat::LSQ_Conditions_Type{};   // tests do not inherit an earlier fit's
  Peak_Fit_Setup& s = Fit_Setup();
  s.Lambda1 = 1.5406f;
  s.Lambda2 = 1.5444f;
  s.ratio = 0.5f;
  s.glb = {0.02f, -0.01f, 0.01f, 0.0f, 0.3f, 0.005f};
  const int c = refine_shape ? 1 : 0;
  // Z stays fixed: three widths determine U, V and W, not Z beside them.
  s.glb_code = {c, c, c, 0, c, c};
  s.glb[0] *= refine_shape ? 1.2f : 1.0f;
  s.glb[4] *= refine_shape ? 0.8f : 1.0f;
  s.Nbac = 3;
  const float bx[3] = {20, 30, 40}, by[3] = {100, 90, 80};
  for (int i = 1; i <= 3; ++i) s.bkg[static_cast<std::size_t>(i)] = {bx[i - 1], by[i - 1] + 5.0f, 1};
  const float pos[3] = {25, 30, 35}, in[3] = {1000, 2000, 1500};
  s.Npeak = 3;
  for (int k = 1; k <= 3; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    p = Fit_Peak_Type{};
    p.position = pos[k - 1] + dpos;
    p.intensity = in[k - 1] * fint;
    p.active = 1;
    p.codes = {1, 1, 0, 0, 0, 0};
  }
  Fit_Conditions().ncyc = 60;
  Fill_CW_Fit_Vector();
}

struct In_Temp {
  fs::path old, dir;
  explicit In_Temp(const char* name) : old(fs::current_path()), dir(fs::path(::testing::TempDir()) / name) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~In_Temp() { fs::current_path(old); }
};

std::string Slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ------------------------------------------------------------------ model

TEST(CWModel, DerivativesMatchCentralDifferences) {
  Setup_Doublets(0.0f, 1.0f);
  Peak_Fit_Setup& s = Fit_Setup();
  auto& v = Fit_Vector();
  // The asymmetric profile changes its quadrature at some lengths (a step in its value):
  // lengths and steps between two such changes.
  v.par_value[1] = 0.0213f;  // S_L
  v.par_value[2] = 0.0153f;  // D_L
  v.par_value[6] = 0.004f;  // Z
  v.par_value[s.Nbac + 10 + 2 - 1] = 0.01f;   // FWHM shift of peak 1
  CW_Fit_Model_State& st = CW_Model();
  st.Inst = 1;
  st.lambda_ratio = s.Lambda2 / s.Lambda1;
  st.asymmetry = true;
  st.dl_zero = false;
  st.nbac = s.Nbac;
  st.nact = 3;
  st.bkg_x = {0, 20, 30, 40};
  for (float x : {24.93f, 25.05f, 29.9f, 30.12f, 35.07f}) {
    float y0 = 0;
    Calc_CW_Profile_Point(1, x, y0, v, true);
    const std::vector<float> der(v.par_aux.begin(), v.par_aux.begin() + v.np);
    for (int k = 1; k <= v.np; ++k) {
      auto w = v;
      const float p = v.par_value[static_cast<std::size_t>(k - 1)];
      const bool position = k > s.Nbac + 9 && (k - s.Nbac - 10) % 4 == 0;
      const float h = position ? 2e-4f : (k == 2 || k == 3) ? 2e-5f : std::max(std::fabs(p) * 1e-3f, k <= 9 ? 2e-4f : 1e-3f);
      float yp = 0, ym = 0;
      w.par_value[static_cast<std::size_t>(k - 1)] = p + h;
      Calc_CW_Profile_Point(1, x, yp, w, false);
      w.par_value[static_cast<std::size_t>(k - 1)] = p - h;
      Calc_CW_Profile_Point(1, x, ym, w, false);
      const float num = (yp - ym) / (2 * h);
      // The asymmetric profile's value (lib/text, single precision) is rough on the scale of
      // these steps where its quadrature nodes cross the cut, so the central differences of
      // the two lengths and the position are held to 25% and 5% only (lib/text checks those
      // derivatives against a double-precision value); everything the fit adds on top
      // (widths, mixing, doublet, background) to 2%.
      const float rel = (k == 2 || k == 3) ? 0.25f : position ? 0.05f : 0.02f;
      EXPECT_NEAR(der[static_cast<std::size_t>(k - 1)], num, rel * std::fabs(num) + 0.05f)
          << "x " << x << " parameter " << k << " " << ftext::Trim(v.par_name[static_cast<std::size_t>(k - 1)]);
    }
  }
  // The pass over all points gives the same bits as the point model.
  {
    std::vector<float> xs = {24.93f, 25.05f, 29.9f, 30.12f, 35.07f, 22.0f}, yc, der;
    CW_Profile_Pass(xs, v, yc, &der);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      float y = 0;
      Calc_CW_Profile_Point(1, xs[i], y, v, true);
      EXPECT_EQ(yc[i], y) << xs[i];
      for (int k = 0; k < v.np; ++k)
        EXPECT_EQ(der[i * static_cast<std::size_t>(v.np) + static_cast<std::size_t>(k)], v.par_aux[static_cast<std::size_t>(k)]) << k;
    }
  }
  // A Z of 0 and a Caglioti width of 0 still have derivatives: the fit can move them.
  v.par_value[6] = 0.0f;
  float y = 0;
  Calc_CW_Profile_Point(1, 30.01f, y, v, true);
  EXPECT_NE(v.par_aux[6], 0.0f);
  v.par_value[6] = 0.1f;
  v.par_value[3] = v.par_value[4] = v.par_value[5] = 0.0f;
  Calc_CW_Profile_Point(1, 30.01f, y, v, true);
  EXPECT_NE(v.par_aux[5], 0.0f);
  EXPECT_TRUE(std::isfinite(v.par_aux[5]));
  // A negative Caglioti sum is noted, its width taken as 0.
  st.caglioti_negative = false;
  v.par_value[5] = -0.5f;
  Calc_CW_Profile_Point(1, 30.01f, y, v, true);
  EXPECT_TRUE(st.caglioti_negative);
  EXPECT_TRUE(std::isfinite(y));
}

TEST(CWModel, TchWidthsAndBrent) {
  // Reference values: scipy.optimize.brentq on the same two relations (xtol 1e-12).
  float HG = 0, HL = 0;
  ASSERT_TRUE(TCH_Widths(0.1f, 0.5f, HG, HL));
  EXPECT_NEAR(HL, 0.04221578f, 2e-6f);
  EXPECT_NEAR(HG, 0.07533391f, 2e-6f);
  EXPECT_FALSE(TCH_Widths(0.1f, 1.2f, HG, HL));
  EXPECT_FALSE(TCH_Widths(0.0f, 0.5f, HG, HL));
  bool br = true;
  Find_Root_Brent([](float x) { return x * x + 1; }, 0, 1, 1e-6f, br);
  EXPECT_FALSE(br);
  EXPECT_NEAR(Find_Root_Brent([](float x) { return x * x - 2; }, 0, 2, 1e-7f, br), std::sqrt(2.0f), 1e-6f);
  EXPECT_TRUE(br);
}

// ------------------------------------------------------------------ the fit

TEST(CWFit, RecoversTheSyntheticDoublets) {
  In_Temp t("rvs_cw_fit");
  auto pat = Load_Xy(std::string(RVS_TEST_DATA) + "/cw_doublet.xy");
  Setup_Doublets(0.03f, 0.9f);
  Fit_Setup().Create_Irf = true;
  Fit_Setup().Plot_Individual = true;
  Recorder r;
  int err = 0;
  Run_CW_Peak_Fit("doublets.xy", pat, err, r.Hooks());
  ASSERT_EQ(err, 0) << (r.errors.empty() ? "" : r.errors[0]);
  ASSERT_EQ(r.infos.size(), 1u);
  const auto& v = Fit_Vector();
  auto val = [&](int pos) { return v.par_value[static_cast<std::size_t>(pos - 1)]; };
  const float truth[6] = {0.02f, -0.01f, 0.01f, 0.0f, 0.3f, 0.005f};
  EXPECT_NE(r.infos[0].find("Convergence reached"), std::string::npos) << r.infos[0];
  // U and V move together (the three widths fix mostly their combination): they are held to
  // 0.5%, the others to 0.1%, in single precision at a chi-square of 0.
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(val(4 + k), truth[k], (k < 2 ? 5e-3f : 1e-3f) * std::max(std::fabs(truth[k]), 0.01f)) << k;
  const float pos[3] = {25, 30, 35}, in[3] = {1000, 2000, 1500};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(val(13 + 4 * k), pos[k], 1e-3f * pos[k]);
    EXPECT_NEAR(val(14 + 4 * k), in[k], 1e-3f * in[k]);
  }
  EXPECT_NEAR(val(10), 100.0f, 0.1f);
  // Files: listing, width table, the curves of the peaks and the peak file of the range.
  const std::string out = Slurp("doublets_pf.out");
  // The set-up section of the listing (everything before the results) is the committed one.
  const std::size_t head_end = out.find(" => Final   Chi2:");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_EQ(out.substr(0, head_end), Slurp(std::string(RVS_TEST_DATA) + "/doublets_pf_head.out"));
  EXPECT_NE(out.find("     --- PROGRAM: LINTRA (Embedded in Grafel-2006 ---"), std::string::npos);
  EXPECT_NE(out.find(" => Final   Chi2:"), std::string::npos);
  EXPECT_NE(out.find("FINAL LIST OF REFINED PARAMETERS"), std::string::npos);
  const std::string irf = Slurp("doublets_pf.irf");
  EXPECT_EQ(irf.substr(0, 20), "! Resolution functio");
  EXPECT_NE(irf.find("      3    <<<< Include number of points"), std::string::npos);
  EXPECT_TRUE(fs::exists("lintra_obscalc.xyy"));
  EXPECT_TRUE(fs::exists("doublets-0200-0400.pik"));
  // The widths of the table are those of the final values (peak 2 at 30 degrees).
  {
    const float th = 30.0f / 2 * 3.14159265f / 180;
    const float t2 = std::tan(th);
    const float H = std::sqrt((val(4) * t2 + val(5)) * t2 + val(6)) + val(7) / std::cos(th);
    float HG = 0, HL = 0;
    TCH_Widths(H, val(8) + val(9) * val(17), HG, HL);
    char line[64];
    std::snprintf(line, sizeof line, "%12.6f%12.6f", HG, HL);
    EXPECT_NE(irf.find(line), std::string::npos) << line;
  }
  // A second fit starts its iteration count and lowest chi-square afresh.
  const int first_iterations = Peak_Fit_Progress().iterations;
  EXPECT_GT(first_iterations, 0);
  Setup_Doublets(0.03f, 0.9f, false);
  Recorder r2;
  Run_CW_Peak_Fit("doublets.xy", pat, err, r2.Hooks());
  ASSERT_FALSE(r2.lines.empty());
  EXPECT_NE(r2.lines[0].find(" => Iteration number:      1"), std::string::npos) << r2.lines[0];
  // The width table is appended to, its header count as first written.
  const std::string irf2 = Slurp("doublets_pf.irf");
  EXPECT_EQ(irf2.find("<<<< Include"), irf.find("<<<< Include"));
}

// The individual peak curves of a fit: one further pattern per active peak, each the
// background plus that peak, together the calculated pattern; the table lintra_obscalc.xyy
// with one column per curve; the ticks and limits left for the plot. A second fit replaces
// the curves of the first; above 15 active peaks there are none.
TEST(CWFit, IndividualPeakCurvesTableAndTicks) {
  In_Temp t("rvs_cw_fit_individual");
  Profile_List& pl = Profiles();
  pl.nperfiles = 1;
  Profile(1) = Load_Xy(std::string(RVS_TEST_DATA) + "/cw_doublet.xy");
  ftext::Assign(Record(1).prf_file, "doublets.xy");
  Setup_Doublets(0.0f, 1.0f, false);
  Fit_Setup().Plot_Individual = true;
  Recorder r;
  int err = 0;
  Run_CW_Peak_Fit("doublets.xy", Profile(1), err, r.Hooks());
  ASSERT_EQ(err, 0);
  ASSERT_EQ(pl.nperfiles, 4);
  const auto& pat = Profile(1);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(ftext::Trim(Record(1 + k).prf_file), "Peak_number:  " + std::to_string(k));
  // Inside the range: background + the peaks' parts = the calculated value; outside: observed.
  auto curves_add_up = [&pat]() {
    const auto& bv = Fit_Vector().par_value;
    int inside = 0;
    for (int i = 0; i < pat.npts; ++i) {
      const auto u = static_cast<std::size_t>(i);
      const float x = pat.x[u];
      if (!(x > 20.0f && x < 40.0f)) {
        for (int k = 2; k <= 4; ++k) EXPECT_EQ(Profile(k).y[u], pat.y[u]) << x;
        continue;
      }
      ++inside;
      // The background between the fitted values at 20, 30 and 40 degrees.
      const float b = x <= 30.0f ? bv[9] + (bv[10] - bv[9]) * (x - 20.0f) / 10.0f : bv[10] + (bv[11] - bv[10]) * (x - 30.0f) / 10.0f;
      float sum = b;
      for (int k = 2; k <= 4; ++k) {
        EXPECT_GE(Profile(k).y[u], b - 0.05f) << x;
        sum += Profile(k).y[u] - b;
      }
      EXPECT_NEAR(sum, pat.ycalc[u], 1e-3f * std::max(1.0f, pat.ycalc[u])) << x;
    }
    EXPECT_EQ(inside, 999);
  };
  curves_add_up();
  // The table: x, observed, calculated, one column per peak, one line per point.
  std::ifstream table("lintra_obscalc.xyy");
  std::string line;
  int lines = 0;
  while (std::getline(table, line)) {
    ASSERT_EQ(line.size(), 12u * 6) << line;
    const auto u = static_cast<std::size_t>(lines);
    EXPECT_NEAR(std::stof(line.substr(0, 12)), pat.x[u], 1e-4f);
    EXPECT_NEAR(std::stof(line.substr(12, 12)), pat.y[u], 0.006f);
    EXPECT_NEAR(std::stof(line.substr(24, 12)), pat.ycalc[u], 0.006f * std::max(1.0f, pat.ycalc[u] / 1000));
    EXPECT_NEAR(std::stof(line.substr(60, 12)), Profile(4).y[u], 0.006f * std::max(1.0f, Profile(4).y[u] / 1000));
    ++lines;
  }
  EXPECT_EQ(lines, pat.npts);
  // The plot: ticks at the fitted positions, the limits from the fitted points.
  const Peak_Fit_Plot& fp = Fit_Plot();
  ASSERT_TRUE(fp.present);
  EXPECT_EQ(fp.curves, 4);
  ASSERT_EQ(fp.ticks.size(), 3u);
  EXPECT_EQ(fp.labels[1], "Peak #   2");
  EXPECT_NEAR(fp.ticks[1], 30.0f, 1e-3f);
  float lo = 1e30f, hi = -1e30f;
  for (int i = 0; i < pat.npts; ++i)
    if (pat.x[static_cast<std::size_t>(i)] > 20.0f && pat.x[static_cast<std::size_t>(i)] < 40.0f)
      for (float v : {pat.y[static_cast<std::size_t>(i)], pat.ycalc[static_cast<std::size_t>(i)]}) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  const float span = hi - lo;
  EXPECT_FLOAT_EQ(fp.lower, lo - 0.3f * span);
  EXPECT_FLOAT_EQ(fp.upper, hi + 0.05f * span);
  EXPECT_FLOAT_EQ(fp.diff_base, lo - 0.14f * span);
  EXPECT_NEAR(fp.tick_top, 0.14f * span * 18 / 28, 1e-3f * span);
  EXPECT_NEAR(fp.tick_bottom, 0.14f * span * 11 / 28, 1e-3f * span);

  // A second fit with one peak left out: two curves replace the three.
  Setup_Doublets(0.0f, 1.0f, false);
  Fit_Setup().Plot_Individual = true;
  Fit_Setup().peaks[2].active = 0;
  Fill_CW_Fit_Vector();
  Recorder r2;
  Run_CW_Peak_Fit("doublets.xy", Profile(1), err, r2.Hooks());
  ASSERT_EQ(err, 0);
  EXPECT_EQ(pl.nperfiles, 3);
  EXPECT_EQ(Fit_Plot().ticks.size(), 2u);
  EXPECT_NEAR(Fit_Plot().ticks[1], 35.0f, 1e-3f);

  // With axial asymmetry (S_L and D_L, or S_L alone, held fixed) the curves are the
  // asymmetric lines and still add up to the calculated pattern.
  for (const auto& [sl, dl] : {std::pair{0.0213f, 0.0153f}, std::pair{0.03f, 0.0f}}) {
    SCOPED_TRACE(sl);
    Setup_Doublets(0.0f, 1.0f, false);
    Fit_Setup().Plot_Individual = true;
    Fit_Setup().S_L = sl;
    Fit_Setup().D_L = dl;
    Fill_CW_Fit_Vector();
    Recorder ra;
    Run_CW_Peak_Fit("doublets.xy", Profile(1), err, ra.Hooks());
    ASSERT_EQ(err, 0);
    ASSERT_TRUE(CW_Model().asymmetry);
    ASSERT_EQ(pl.nperfiles, 4);
    curves_add_up();
  }

  // 16 active peaks: no curves, no table (the old one stays as it was), ticks still.
  fs::remove("lintra_obscalc.xyy");
  Setup_Doublets(0.0f, 1.0f, false);
  Peak_Fit_Setup& s = Fit_Setup();
  s.Plot_Individual = true;
  s.Npeak = 16;
  for (int k = 4; k <= 16; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    p = Fit_Peak_Type{};
    p.position = 20.5f + 1.2f * static_cast<float>(k - 4);
    p.intensity = 1.0f;
    p.active = 1;
  }
  Fill_CW_Fit_Vector();
  Recorder r3;
  Run_CW_Peak_Fit("doublets.xy", Profile(1), err, r3.Hooks());
  ASSERT_EQ(err, 0);
  EXPECT_EQ(pl.nperfiles, 1);
  EXPECT_FALSE(fs::exists("lintra_obscalc.xyy"));
  EXPECT_EQ(Fit_Plot().ticks.size(), 16u);
  Clear_Data_Profile(Profile(1));
  pl.nperfiles = 0;
}

TEST(CWFit, RefusalsAndLeftOutPoints) {
  In_Temp t("rvs_cw_fit_refusals");
  auto pat = Load_Xy(std::string(RVS_TEST_DATA) + "/cw_doublet.xy");
  // Points of variance 0 are left out and counted, never given an infinite weight.
  for (std::size_t i = 100; i < 110; ++i) pat.sigma[i] = 0.0f;
  Setup_Doublets(0.0f, 1.0f, false);
  Recorder r;
  int err = 0;
  Run_CW_Peak_Fit("zero.xy", pat, err, r.Hooks());
  ASSERT_EQ(err, 0);
  ASSERT_EQ(r.infos.size(), 1u);
  EXPECT_NE(r.infos[0].find("left out of the fit:    10"), std::string::npos) << r.infos[0];
  for (float y : Fit_Vector().par_value) ASSERT_TRUE(std::isfinite(y));
  // Fewer points than refined parameters: refused, the listing says why.
  auto few = pat;
  few.npts = 8;
  few.x = {20.5f, 21, 22, 23, 24, 25, 26, 27};
  few.x.resize(8);
  Setup_Doublets(0.0f, 1.0f, true);
  Recorder r2;
  Run_CW_Peak_Fit("few.xy", few, err, r2.Hooks());
  EXPECT_EQ(err, 1);
  ASSERT_EQ(r2.errors.size(), 1u);
  EXPECT_NE(r2.errors[0].find("not enough points"), std::string::npos);
  EXPECT_NE(Slurp("few_pf.out").find("fewer points than refined parameters"), std::string::npos);
  EXPECT_FALSE(fs::exists("few-0200-0400.pik"));
  // No background point: refused before anything is written.
  Fit_Setup().Nbac = 0;
  Recorder r3;
  Run_CW_Peak_Fit("nobkg.xy", pat, err, r3.Hooks());
  EXPECT_EQ(err, 1);
  EXPECT_FALSE(fs::exists("nobkg_pf.out"));
  // Peaks without width have no profile, so nothing would move: refused, not "converged".
  Setup_Doublets(0.0f, 1.0f, true);
  Fit_Setup().glb = {0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.005f};
  Fill_CW_Fit_Vector();
  Recorder r4;
  Run_CW_Peak_Fit("flat.xy", pat, err, r4.Hooks());
  EXPECT_EQ(err, 1);
  ASSERT_EQ(r4.errors.size(), 1u);
  EXPECT_EQ(r4.errors[0], "Peak #   1 has no width at its position (FWHM <= 0): give U, V, W or Z before fitting!");
  EXPECT_NE(Slurp("flat_pf.out").find(" => The fit is not possible: peak #   1 has no width (FWHM <= 0)"), std::string::npos);
  EXPECT_FALSE(fs::exists("flat-0200-0400.pik"));
}

// ------------------------------------------------------------------ peak files

TEST(PikFile, CwRoundTripAndName) {
  In_Temp t("rvs_pik_cw");
  Setup_Doublets(0.0f, 1.0f);
  Fit_Setup().Ang_init = 20.0f;
  Fit_Setup().Ang_fin = 40.0f;
  std::string name;
  ASSERT_TRUE(Write_CW_Pik_File(1.25f, "doublets.dat", "Synthetic doublets", &name));
  EXPECT_EQ(name, "doublets-0200-0400.pik");
  const std::string golden = Slurp(std::string(RVS_TEST_DATA) + "/doublets-0200-0400.pik");
  EXPECT_EQ(Slurp(name), golden);
  Reset_Peak_Fit_Setup();
  bool error = false;
  Read_Pik_File(name, error);
  ASSERT_FALSE(error);
  const auto& s = Fit_Setup();
  EXPECT_EQ(s.Npeak, 3);
  EXPECT_EQ(s.Nbac, 3);
  EXPECT_FLOAT_EQ(s.Lambda2, 1.5444f);
  EXPECT_FLOAT_EQ(s.glb[0], 0.024f);
  EXPECT_EQ(s.peaks[2].codes[1], 1);
  EXPECT_EQ(s.peaks[3].active, 1);
  EXPECT_TRUE(s.Pik_File_Read);
  EXPECT_EQ(Calc_Lists().npeaks, 3);
  // A file that cannot be written is reported, not taken as written.
  std::string why;
  EXPECT_FALSE(Write_CW_Pik_File(1.0f, "/nonexistent/dir/doublets.dat", "t", &name, &why));
  EXPECT_EQ(why, "Error writing the PIK file: /nonexistent/dir/doublets-0200-0400.pik");
  // Range naming: 10.05 to 119.99 with the factor 10; a last point beyond 180 takes 1.
  Fit_Setup().Ang_init = 10.05f;
  Fit_Setup().Ang_fin = 119.99f;
  Fit_Setup().bkg[3].x = 119.99f;
  EXPECT_EQ(CW_Pik_File_Name("a/pattern.dat"), "a/pattern-0100-1199.pik");
  Fit_Setup().bkg[3].x = 181.0f;
  Fit_Setup().Ang_fin = 181.0f;
  EXPECT_EQ(CW_Pik_File_Name("pattern"), "pattern-0010-0181.pik");
}

TEST(PikFile, TofFormNeverReplaces) {
  In_Temp t("rvs_pik_tof");
  Reset_Peak_Fit_Setup();
  Fit_Conditions() = gemlat::LSQ_Conditions_Type{};
  Fit_Conditions().ncyc = 30;
  auto& s = Fit_Setup();
  s.Ang_init = 5000;
  s.Ang_fin = 9000;
  s.d2tof = 6000.5f;
  s.Nbac = 2;
  s.bkg[1] = {5000, 10, 1};
  s.bkg[2] = {9000, 12, 0};
  s.Npeak = 1;
  s.peaks[1] = Fit_Peak_Type{};
  s.peaks[1].position = 7000;
  s.peaks[1].intensity = 55;
  s.peaks[1].codes = {1, 1, 1, 0, 0, 0};
  auto& v = Fit_Vector();
  v.np = 14;
  for (int k = 0; k < 6; ++k) v.par_value[static_cast<std::size_t>(k)] = 0.1f * (k + 1);
  v.par_value[6] = 10;
  v.par_value[7] = 12;
  std::string n1, n2;
  ASSERT_TRUE(Write_TOF_Pik_File(2.5e-7f, "bank1.dat", "TOF bank", &n1));
  ASSERT_TRUE(Write_TOF_Pik_File(2.5e-7f, "bank1.dat", "TOF bank", &n2));
  EXPECT_EQ(n1, "bank1.pik");
  EXPECT_EQ(n2, "bank1_01.pik");
  EXPECT_EQ(Slurp(n1), Slurp(std::string(RVS_TEST_DATA) + "/bank1.pik"));
  EXPECT_EQ(Slurp(n1), Slurp(n2));
  Reset_Peak_Fit_Setup();
  bool error = false;
  Read_Pik_File(n1, error);
  ASSERT_FALSE(error);
  EXPECT_FLOAT_EQ(Fit_Setup().d2tof, 6000.5f);
  EXPECT_EQ(Fit_Setup().peaks[1].codes[2], 1);
}

TEST(PikFile, ReadFailures) {
  In_Temp t("rvs_pik_bad");
  const std::string head = "title\n! Ang_init header\n";
  const std::string counts = "20 40 3 1 10 0 0 0 0 0 0 0\n1.54 1.54\n";
  const std::string glb = "0 0\n0.01 0\n0.01 0\n0.01 0\n0.01 0\n0.01 0\n0 0\n0.3 0\n0 0\n";
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"", "  => Error in pik input file at reading TITLE !"},
      {"! only comments\n", "  => Error in pik input file at reading TITLE !"},
      {head + "20 40 x\n", " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc !  (line 3 of bad.pik: value 3, 'x', is no integer)"},
      {head + "20 40 121 1 10 0 0 0 0 0 0 0\n1.5 1.5\n", " => Error: too many background parameters ! "},
      {head + "20 40 0 1 10 0 0 0 0 0 0 0\n1.5 1.5\n", " => Error: no background parameters ! "},
      {head + "20 40 3 301 10 0 0 0 0 0 0 0\n1.5 1.5\n", " => Error: too many peaks (at most 300) ! "},
      {head + "20 40 3 1 10 0 0 0 0 0 0 0\n1.5\n", " => Error at reading: Lambda1,Lambda2 or d2tof !  (line 4 of bad.pik: it ends before value 2)"},
      {head + counts + "\n", " => Error at reading Ka2/Ka1 ratio:  (line 5 of bad.pik: it ends before value 1)"},
      {head + counts + glb + "20 100 1\n30 90 1\n", " => Error at reading background parameter:  (the file bad.pik ends at its line 15)"},
      {head + counts + glb + "20 100 1\n30 90 1\n40 80 1\n25.0 1000 0 0 1 1\n",
       " => Error at reading peak parameter: 25.0 1000 0 0 1 1 (line 17 of bad.pik: it ends before value 7)"},
  };
  for (const auto& c : cases) {
    { std::ofstream("bad.pik") << c.text; }
    std::string shown;
    bool error = false;
    Read_Pik_File("bad.pik", error, &shown);
    EXPECT_TRUE(error) << c.text;
    EXPECT_EQ(shown, c.message) << c.text;
  }
  bool error = false;
  std::string shown;
  Read_Pik_File("missing.pik", error, &shown);
  EXPECT_EQ(shown, "ERROR opening the file: missing.pik");
  // Comments anywhere, a correlation threshold of 0 reads as 50, and the range grows to the
  // background points.
  { std::ofstream("good.pik") << head << "  ! a comment\n" << "22 38 3 1 10 0 0 0 0 0 0 0\n1.54 1.54\n" << glb
                              << "20 100 1\n30 90 1\n40 80 1\n25.0 1000 0 0 1 1 0 0\n"; }
  error = false;
  Read_Pik_File("good.pik", error, &shown);
  ASSERT_FALSE(error) << shown;
  EXPECT_EQ(Fit_Conditions().corrmax, 50);
  EXPECT_FLOAT_EQ(Fit_Setup().Ang_init, 20.0f);
  EXPECT_FLOAT_EQ(Fit_Setup().Ang_fin, 40.0f);
}

}  // namespace
}  // namespace grafel

#include "plot/fit/tof_peak_fit.h"

namespace grafel {
namespace {

void Setup_TOF(float dpos, float fint) {
  Reset_Peak_Fit_Setup();
  Fit_Conditions() = gemlat::LSQ_Conditions_Type{};
  Peak_Fit_Setup& s = Fit_Setup();
  s.Ang_init = 5000;
  s.Ang_fin = 9000;
  s.d2tof = 6000;
  s.glb = {0.1f * 1.2f, 0.03f * 0.9f, 0.0f, 40.0f * 1.1f, 5.0f, 0.0f};
  s.glb_code = {1, 1, 0, 1, 1, 0};
  s.Nbac = 2;
  s.bkg[1] = {5000, 52, 1};
  s.bkg[2] = {9000, 41, 1};
  const float pos[3] = {6000, 7200, 8100}, in[3] = {1000, 1500, 800};
  s.Npeak = 3;
  for (int k = 1; k <= 3; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    p = Fit_Peak_Type{};
    p.position = pos[k - 1] + dpos;
    p.intensity = in[k - 1] * fint;
    p.active = 1;
    p.codes = {1, 1, 0, 0, 0, 0};
  }
  Fit_Conditions().ncyc = 80;
  Fill_TOF_Fit_Vector();
}

TEST(TOFModel, DerivativesMatchCentralDifferences) {
  Setup_TOF(3.0f, 1.0f);
  auto& v = Fit_Vector();
  v.par_value[2] = 2.0f;    // Sig-2
  v.par_value[5] = 0.3f;    // eta: the pseudo-Voigt part in use
  v.par_value[8 + 6 + 2] = 4.0f;   // sigma shift of peak 2
  auto run = [&](const gemlat::LSQ_State_Vector_Type& w, float x, float& y, bool der) {
    auto copy = w;
    Calc_TOF_Profile_Point(1, x, y, copy, der);
    return copy;
  };
  // Run_TOF_Peak_Fit sets up the model; an empty pattern then stops it (no points).
  int err = 0;
  gemlat::Diffraction_Pattern_Type none;
  Recorder rr;
  In_Temp t("rvs_tof_der");
  auto saved = v;
  Run_TOF_Peak_Fit("none.dat", none, err, rr.Hooks());
  v = saved;
  for (float x : {5990.0f, 6004.0f, 7195.0f, 7230.0f, 8090.0f}) {
    float y0 = 0;
    const auto d = run(v, x, y0, true);
    for (int k = 1; k <= v.np; ++k) {
      auto w = v;
      const float p = v.par_value[static_cast<std::size_t>(k - 1)];
      const bool position = k > 8 && (k - 9) % 6 == 0;
      const float h = position ? 0.05f : std::max(std::fabs(p) * 1e-3f, 1e-3f);
      float yp = 0, ym = 0;
      w.par_value[static_cast<std::size_t>(k - 1)] = p + h;
      run(w, x, yp, false);
      w.par_value[static_cast<std::size_t>(k - 1)] = p - h;
      run(w, x, ym, false);
      const float num = (yp - ym) / (2 * h);
      EXPECT_NEAR(d.par_aux[static_cast<std::size_t>(k - 1)], num, 0.02f * std::fabs(num) + 2e-3f)
          << "x " << x << " parameter " << k << " " << ftext::Trim(v.par_name[static_cast<std::size_t>(k - 1)]);
    }
  }
}

TEST(TOFFit, RecoversTheSyntheticPeaks) {
  In_Temp t("rvs_tof_fit");
  auto pat = Load_Xy(std::string(RVS_TEST_DATA) + "/tof_b2b.xy");
  ftext::Assign(pat.scattering_variable, "tof");
  Setup_TOF(4.0f, 0.9f);
  Recorder r;
  int err = 0;
  ::testing::internal::CaptureStdout();
  Run_TOF_Peak_Fit("bank2.dat", pat, err, r.Hooks());
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << (r.errors.empty() ? "" : r.errors[0]);
  ASSERT_EQ(r.infos.size(), 1u);
  // The standard output: the initial chi-square, the routine's sentence, the final value.
  EXPECT_EQ(out.rfind(" => Initial Chi2:", 0), 0u) << out;
  EXPECT_NE(out.find("\n => Convergence reached"), std::string::npos) << out;
  EXPECT_NE(out.find("\n => Final   Chi2:"), std::string::npos) << out;
  // The plot record: one tick per peak at its fitted position, no individual curves.
  ASSERT_TRUE(Fit_Plot().present);
  EXPECT_EQ(Fit_Plot().curves, 1);
  ASSERT_EQ(Fit_Plot().ticks.size(), 3u);
  EXPECT_NEAR(Fit_Plot().ticks[2], 8100.0f, 8.0f);
  EXPECT_EQ(Fit_Plot().labels[0], "Peak #   1");
  EXPECT_NE(r.infos[0].find("Convergence reached"), std::string::npos) << r.infos[0];
  const auto& v = Fit_Vector();
  auto val = [&](int pos) { return v.par_value[static_cast<std::size_t>(pos - 1)]; };
  EXPECT_NEAR(val(1), 0.1f, 1e-4f);
  EXPECT_NEAR(val(2), 0.03f, 3e-5f);
  EXPECT_NEAR(val(4), 40.0f, 0.04f);
  EXPECT_NEAR(val(5), 5.0f, 0.05f);
  const float pos[3] = {6000, 7200, 8100}, in[3] = {1000, 1500, 800};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(val(9 + 6 * k), pos[k], 1e-3f * pos[k]);
    EXPECT_NEAR(val(10 + 6 * k), in[k], 1e-3f * in[k]);
  }
  EXPECT_NE(Slurp("bank2_pf.out").find("--- PROGRAM: Brisca ---"), std::string::npos);
  // Points of variance 0 are left out and said so; too few points are refused.
  auto zero = pat;
  for (std::size_t i = 300; i < 305; ++i) zero.sigma[i] = 0.0f;
  Setup_TOF(4.0f, 0.9f);
  Recorder rz;
  Run_TOF_Peak_Fit("zero.dat", zero, err, rz.Hooks());
  ASSERT_EQ(err, 0);
  EXPECT_NE(rz.infos[0].find("left out of the fit:     5"), std::string::npos) << rz.infos[0];
  auto few = pat;
  few.npts = 10;
  Setup_TOF(4.0f, 0.9f);
  Recorder rf;
  Run_TOF_Peak_Fit("few.dat", few, err, rf.Hooks());
  EXPECT_EQ(err, 1);
  // An alpha of 0 leaves the peaks without a profile: refused, not "converged".
  Setup_TOF(4.0f, 0.9f);
  Fit_Setup().glb[0] = 0.0f;
  Fill_TOF_Fit_Vector();
  Recorder ra;
  Run_TOF_Peak_Fit("noalpha.dat", pat, err, ra.Hooks());
  EXPECT_EQ(err, 1);
  ASSERT_EQ(ra.errors.size(), 1u);
  EXPECT_NE(ra.errors[0].find("Peak #   1 has no profile at its position"), std::string::npos) << ra.errors[0];
  EXPECT_FALSE(fs::exists("noalpha.pik"));
  Setup_TOF(4.0f, 0.9f);
  Run_TOF_Peak_Fit("bank2.dat", pat, err, r.Hooks());
  EXPECT_TRUE(fs::exists("bank2.pik"));
  EXPECT_FLOAT_EQ(Fit_Setup().peaks[2].position, val(15));
}

}  // namespace
}  // namespace grafel

#include "platform/kit/headless.h"
#include "plot/fit/cw_fit_dialog.h"

namespace grafel {
namespace {

TEST(CWFitDialog, ScriptedSetupAndFit) {
  kit::headless::Use();
  In_Temp t("rvs_cw_dialog");
  auto pat = Load_Xy(std::string(RVS_TEST_DATA) + "/cw_doublet.xy");
  Reset_Peak_Fit_Setup();
  // The plot's lists: a background line of two points and three selected peaks.
  Calculation_Lists& cl = Calc_Lists();
  cl = Calculation_Lists{};
  cl.nbkg_points = 2;
  cl.bkg_points[1] = {20.0f, 100.0f};
  cl.bkg_points[2] = {40.0f, 80.0f};
  cl.npeaks = 3;
  const float pos[3] = {25.02f, 29.98f, 35.01f};
  for (int k = 1; k <= 3; ++k) cl.peak_list[static_cast<std::size_t>(k)] = {pos[k - 1], 1000.0f, 95.0f};
  Peak_Fit_Setup& s = Fit_Setup();
  s.Lambda1 = 1.5406f;
  s.Lambda2 = 1.5444f;
  s.ratio = 0.5f;
  s.glb = {0.02f, -0.01f, 0.01f, 0.0f, 0.3f, 0.005f};
  s.glb_code = {1, 1, 1, 0, 1, 1};
  // With two background points, the list is rebuilt: the ends and the background under
  // the first and third peaks.
  kit::headless::Set_Script(
      "field 170 1612 60\n"
      "field 170 1622 1\n"
      "push 170 1718\n"
      "cell 170 1625 4 1 900\n"
      "cell 170 1625 4 2 1800\n"
      "cell 170 1625 4 3 1400\n"
      "push 170 1\n");
  bool cancelled = true;
  std::vector<std::string> errors;
  Setup_CW_Fit_Dialog(cancelled, [&](const std::string& m) { errors.push_back(m); });
  ASSERT_FALSE(cancelled) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(s.Nbac, 4);
  EXPECT_FLOAT_EQ(s.bkg[2].x, 25.02f);
  EXPECT_FLOAT_EQ(s.bkg[3].x, 35.01f);
  EXPECT_EQ(s.Inst, 1);
  EXPECT_TRUE(s.Create_Irf);
  EXPECT_EQ(Fit_Conditions().ncyc, 60);
  EXPECT_EQ(Fit_Vector().np, 4 + 4 * 3 + 9);
  Recorder r;
  int err = 0;
  Run_CW_Peak_Fit("scripted.xy", pat, err, r.Hooks());
  ASSERT_EQ(err, 0);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(Fit_Vector().par_value[static_cast<std::size_t>(14 + 4 * k - 1)], std::round(pos[k]), 2e-3f);
  EXPECT_TRUE(fs::exists("scripted_pf.irf"));
  EXPECT_TRUE(fs::exists("scripted-0200-0400.pik"));
  // No background line: refused before the dialog.
  cl.nbkg_points = 0;
  errors.clear();
  Setup_CW_Fit_Dialog(cancelled, [&](const std::string& m) { errors.push_back(m); });
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "ERROR: The background line is not yet selected!");
  // Cancel changes nothing.
  cl.nbkg_points = 2;
  const float before = s.bkg[2].x;
  kit::headless::Set_Script("push 170 2\n");
  Setup_CW_Fit_Dialog(cancelled, [&](const std::string& m) { errors.push_back(m); });
  EXPECT_TRUE(cancelled);
  EXPECT_FLOAT_EQ(s.bkg[2].x, before);
}

}  // namespace
}  // namespace grafel

#include "plot/fit/tof_fit_dialog.h"

namespace grafel {
namespace {

TEST(TOFFitDialog, CancelChangesNothingAndOkFits) {
  kit::headless::Use();
  In_Temp t("rvs_tof_dialog");
  auto pat = Load_Xy(std::string(RVS_TEST_DATA) + "/tof_b2b.xy");
  Setup_TOF(4.0f, 0.9f);
  Fit_Setup().d2tof = 6000;
  Calculation_Lists& cl = Calc_Lists();
  cl = Calculation_Lists{};
  cl.nbkg_points = 2;
  cl.bkg_points[1] = {5000.0f, 52.0f};
  cl.bkg_points[2] = {9000.0f, 41.0f};
  cl.npeaks = 3;
  const float pos[3] = {6004.0f, 7204.0f, 8104.0f};
  for (int k = 1; k <= 3; ++k) cl.peak_list[static_cast<std::size_t>(k)] = {pos[k - 1], 60.0f, 48.0f};
  // A detected peak list proposes a coefficient of 5000; Cancel keeps 6000 and the list.
  bool detected = true;
  kit::headless::Set_Script("push 178 2\n");
  bool error = false;
  std::vector<std::string> errors;
  Setup_TOF_Fit_Dialog(error, detected, [&](const std::string& m) { errors.push_back(m); });
  EXPECT_TRUE(error);
  EXPECT_FLOAT_EQ(Fit_Setup().d2tof, 6000.0f);
  EXPECT_EQ(cl.nbkg_points, 2);
  EXPECT_TRUE(detected);
  // OK with the coefficient typed again (a value below 10 becomes 6000).
  kit::headless::Set_Script("field 178 1631 5\nfield 178 1051 80\npush 178 1\n");
  Setup_TOF_Fit_Dialog(error, detected, [&](const std::string& m) { errors.push_back(m); });
  ASSERT_FALSE(error) << (errors.empty() ? "" : errors.back());
  EXPECT_FLOAT_EQ(Fit_Setup().d2tof, 6000.0f);
  EXPECT_EQ(Fit_Setup().Nbac, 3);   // the ends and the background under peak 1
  EXPECT_FALSE(detected);
  // The renewed list's Sig-1 estimate is a start value: put the true widths back.
  Fit_Setup().glb[3] = 44.0f;
  Fill_TOF_Fit_Vector();
  Recorder r;
  int err = 0;
  Run_TOF_Peak_Fit("dialog.dat", pat, err, r.Hooks());
  ASSERT_EQ(err, 0);
  EXPECT_NEAR(Fit_Vector().par_value[static_cast<std::size_t>(3 + 7 - 1)], 6000.0f, 1.0f);
  EXPECT_TRUE(fs::exists("dialog.pik"));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

TEST(CWFit, NoisyPeaksWithinTwoSigma) {
  In_Temp t("rvs_cw_noisy");
  auto pat = Load_Xy(std::string(RVS_TEST_DATA) + "/cw_doublet_noisy.xy");
  Setup_Doublets(0.03f, 0.9f);
  Recorder r;
  int err = 0;
  Run_CW_Peak_Fit("noisy.xy", pat, err, r.Hooks());
  ASSERT_EQ(err, 0);
  const auto& v = Fit_Vector();
  const float pos[3] = {25, 30, 35}, in[3] = {1000, 2000, 1500};
  for (int k = 0; k < 3; ++k) {
    const std::size_t p = static_cast<std::size_t>(12 + 4 * k), i = p + 1;
    EXPECT_LT(std::fabs(v.par_value[p] - pos[k]), 2 * v.par_sigma[p]) << k << " sigma " << v.par_sigma[p];
    EXPECT_LT(std::fabs(v.par_value[i] - in[k]), 2 * v.par_sigma[i]) << k << " sigma " << v.par_sigma[i];
  }
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

// "Load IRF file" in both dialogs: the values of the resolution file become the dialog's
// starting values; a cancelled choice blanks the name field, a file that cannot be read
// gives the reader's message and changes nothing.
TEST(FitDialogs, LoadIrfFileGivesStartingValues) {
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  In_Temp t("rvs_fit_dialog_irf");
  const std::string dir = fs::current_path().string() + "/";
  std::ofstream(dir + "cw.irf") << "Laboratory diffractometer ireso 8\n"
                                   "! comment\n"
                                   "JOBT XRAY\n"
                                   "WAVE 1.540560 1.544390 0.5200\n"
                                   "ASYM 0.0210 0.0150\n"
                                   "0.0110 -0.0120 0.0130 0.0040 0.2500 0.0060\n"
                                   "0.9 0.8 0.7 0.6 0.5 0.4\n";
  std::ofstream(dir + "tof.irf") << "Bank 1 ireso 3\n"
                                    "D2TOF 7012.5\n"
                                    "SIGMA 1.5 40.0 2.5\n"
                                    "ALFBE 0.1 0.02 0.5 0.3\n"
                                    "ALFBT 0.1 0.04 0.9 0.3\n";
  std::ofstream(dir + "empty.irf");
  Calculation_Lists& cl = Calc_Lists();

  // Constant wavelength.
  Reset_Peak_Fit_Setup();
  cl = Calculation_Lists{};
  cl.nbkg_points = 3;
  cl.bkg_points[1] = {20.0f, 100.0f};
  cl.bkg_points[2] = {30.0f, 90.0f};
  cl.bkg_points[3] = {40.0f, 80.0f};
  cl.npeaks = 1;
  cl.peak_list[1] = {30.0f, 1000.0f, 90.0f};
  Peak_Fit_Setup& s = Fit_Setup();
  s.Lambda1 = s.Lambda2 = 1.0f;
  s.glb = {1, 2, 3, 4, 5, 6};
  kit::headless::Set_Script("push 170 1050\nfile cancel\n"
                            "push 170 1050\nfile " + dir + "empty.irf\n"
                            "push 170 1050\nfile " + dir + "cw.irf\npush 170 1\n");
  bool cancelled = true;
  std::vector<std::string> errors;
  Setup_CW_Fit_Dialog(cancelled, [&](const std::string& m) { errors.push_back(m); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 170 1632 \"\""));
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 170 1632 \"" + dir + "cw.irf\""));
  // the chooser of the constant-wavelength fit is no time-of-flight one
  EXPECT_TRUE(kit::headless::Transcript_Contains("select file \"Grafel: Fitting Procedure\""));
  EXPECT_FALSE(kit::headless::Transcript_Contains("TOF"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error reading IRF File: " + dir + "empty.irf");
  EXPECT_FLOAT_EQ(s.Lambda1, 1.54056f);
  EXPECT_FLOAT_EQ(s.Lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(s.ratio, 0.52f);
  EXPECT_EQ(s.Inst, 1);
  EXPECT_FLOAT_EQ(s.S_L, 0.021f);
  EXPECT_FLOAT_EQ(s.D_L, 0.015f);
  // The first line of six numbers, in its order U, V, W, X, Eta0, Z.
  const std::array<float, 6> uvwzex = {0.011f, -0.012f, 0.013f, 0.006f, 0.25f, 0.004f};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.glb[k], uvwzex[k]) << k;

  // Time of flight: ALFBT's alpha (third) and beta (second) win over ALFBE's.
  Reset_Peak_Fit_Setup();
  cl = Calculation_Lists{};
  cl.nbkg_points = 3;
  cl.bkg_points[1] = {5000.0f, 50.0f};
  cl.bkg_points[2] = {7000.0f, 45.0f};
  cl.bkg_points[3] = {9000.0f, 40.0f};
  cl.npeaks = 1;
  cl.peak_list[1] = {7000.0f, 60.0f, 45.0f};
  Fit_Setup().d2tof = 6000;
  kit::headless::Set_Script("push 178 1050\nfile " + dir + "tof.irf\npush 178 1\n");
  bool error = true;
  bool detected = false;
  Setup_TOF_Fit_Dialog(error, detected, [&](const std::string& m) { errors.push_back(m); });
  ASSERT_FALSE(error);
  const Peak_Fit_Setup& u = Fit_Setup();
  EXPECT_FLOAT_EQ(u.d2tof, 7012.5f);
  EXPECT_FLOAT_EQ(u.glb[0], 0.9f);
  EXPECT_FLOAT_EQ(u.glb[1], 0.04f);
  EXPECT_FLOAT_EQ(u.glb[2], 1.5f);
  EXPECT_FLOAT_EQ(u.glb[3], 40.0f);
  EXPECT_FLOAT_EQ(u.glb[4], 2.5f);
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 178 1035 \"" + dir + "tof.irf\""));
  EXPECT_TRUE(kit::headless::Transcript_Contains("select file \"Grafel: TOF Fitting Procedure\""));
  // Cancel after a loaded file keeps the set-up as it was.
  kit::headless::Set_Script("push 178 1050\nfile " + dir + "cw.irf\npush 178 2\n");
  Setup_TOF_Fit_Dialog(error, detected, [&](const std::string& m) { errors.push_back(m); });
  EXPECT_TRUE(error);
  EXPECT_FLOAT_EQ(Fit_Setup().d2tof, 7012.5f);
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

// The lists of the plot the dialog tests open with: three background points, three peaks.
void Three_Points_Three_Peaks(float x0, float x1) {
  Calculation_Lists& cl = Calc_Lists();
  cl = Calculation_Lists{};
  cl.nbkg_points = 3;
  cl.bkg_points[1] = {x0, 100.0f};
  cl.bkg_points[2] = {(x0 + x1) / 2, 90.0f};
  cl.bkg_points[3] = {x1, 80.0f};
  cl.npeaks = 3;
  for (int k = 1; k <= 3; ++k)
    cl.peak_list[static_cast<std::size_t>(k)] = {x0 + (x1 - x0) * static_cast<float>(k) / 4, 1000.0f, 90.0f};
}

// A cell whose text is no number: a background row is fixed, a peak row leaves the fit, and a
// bad wavelength, profile or asymmetry row cancels the constant-wavelength dialog with its
// message and changes nothing; a bad global value keeps the time-of-flight dialog open.
TEST(FitDialogs, CellsThatAreNoNumbers) {
  kit::headless::Use();
  In_Temp t("rvs_fit_dialog_cells");
  Reset_Peak_Fit_Setup();
  Three_Points_Three_Peaks(20.0f, 40.0f);
  Fit_Setup().Lambda1 = 1.5406f;
  Fit_Setup().Lambda2 = 1.5444f;
  kit::headless::Set_Script("cell 170 1624 2 1 abc\ncell 170 1625 2 2 x25\npush 170 1\n");
  bool cancelled = true;
  std::vector<std::string> errors;
  auto collect = [&](const std::string& m) { errors.push_back(m); };
  Setup_CW_Fit_Dialog(cancelled, collect);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(errors, (std::vector<std::string>{" Error in the Background parameters on line:    1!",
                                              " Error in the Peak parameters on line:    2!"}));
  EXPECT_EQ(Fit_Setup().bkg[1].code, 0);
  EXPECT_FLOAT_EQ(Fit_Setup().bkg[1].y, 100.0f);
  EXPECT_EQ(Fit_Setup().peaks[2].active, 0);
  EXPECT_EQ(Active_Peaks(), 2);
  EXPECT_EQ(Fit_Vector().np, 3 + 4 * 2 + 9);

  struct Case {
    const char* cell;
    const char* message;
  };
  const Case cases[] = {{"cell 170 1614 2 1 1.54x", " Error in the wavelength fields!"},
                        {"cell 170 1615 5 1 w", " Errors in the Profiles parameters!"},
                        {"cell 170 1619 3 1 -", " Errors in the Asymmetry parameters!"}};
  for (const Case& c : cases) {
    Reset_Peak_Fit_Setup();
    Three_Points_Three_Peaks(20.0f, 40.0f);
    Fit_Setup().glb = {0.02f, -0.01f, 0.01f, 0.0f, 0.3f, 0.005f};
    const Peak_Fit_Setup before = Fit_Setup();
    errors.clear();
    kit::headless::Set_Script(std::string(c.cell) + "\ncell 170 1624 2 2 95\npush 170 1\n");
    Setup_CW_Fit_Dialog(cancelled, collect);
    EXPECT_TRUE(cancelled) << c.cell;
    EXPECT_EQ(errors, std::vector<std::string>{c.message}) << c.cell;
    EXPECT_EQ(Fit_Setup().glb, before.glb) << c.cell;
    EXPECT_FLOAT_EQ(Fit_Setup().bkg[2].y, before.bkg[2].y) << c.cell;
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  }

  // Time of flight: the dialog stays open after a bad global value; the display boxes set in
  // it are shown set by the next constant-wavelength dialog, whose OK keeps them.
  Reset_Peak_Fit_Setup();
  Three_Points_Three_Peaks(5000.0f, 9000.0f);
  Fit_Setup().d2tof = 6000;
  errors.clear();
  kit::headless::Set_Script("cell 178 1053 3 1 beta\npush 178 1\ncell 178 1053 3 1 0.25\n"
                            "field 178 1738 1\ncell 178 1630 4 3 ?\npush 178 1\n");
  bool error = true;
  bool detected = false;
  Setup_TOF_Fit_Dialog(error, detected, collect);
  ASSERT_FALSE(error);
  EXPECT_EQ(errors, (std::vector<std::string>{"Profiles values were undefined! Please check it!",
                                              " Error in the Peak parameters on line:    3!"}));
  EXPECT_FLOAT_EQ(Fit_Setup().glb[1], 0.25f);
  EXPECT_EQ(Fit_Setup().peaks[3].active, 0);
  EXPECT_TRUE(Fit_Setup().Plot_Individual);
  Three_Points_Three_Peaks(20.0f, 40.0f);
  kit::headless::Set_Script("push 170 1\n");
  Setup_CW_Fit_Dialog(cancelled, collect);
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(Fit_Setup().Plot_Individual);
  kit::headless::Set_Script("field 170 1738 0\npush 170 1\n");
  Setup_CW_Fit_Dialog(cancelled, collect);
  EXPECT_FALSE(Fit_Setup().Plot_Individual);
}

}  // namespace
}  // namespace grafel
