// The standard deviations a refinement prints against the curvature of its own Chi2. The
// curvature is taken from the program's calculated patterns alone: the refined control file
// run with nothing refined (its codes set to 0) at the refined values and at values moved by
// a step, the profile file giving the calculated counts of every point. The deviation of a
// parameter is sqrt((A^-1)_kk max(chi2, 1)), A = J' W J the curvature matrix of the weighted
// residual (half its second derivatives), J the derivatives of the counts by central
// differences, W the weights 1/variance of the observed counts and chi2 the weighted residual
// over the points fitted less the parameters.
//
// The time-of-flight case (rutile on a bank at 145 degrees, scripts/make-perturbed-cases)
// has long times where the peaks stand far apart: many of its points are reached by the
// background alone. Its Chi2 over the points with Bragg contributions, the global Chi2 of the
// listing, is then well above the variance of the counts, and deviations scaled by it came
// out too large by its square root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Values_After;
using console_tests::Start;
using console_tests::Wait;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// A value of the control file: field `field` of the line `offset` lines after the first line
// that begins with `prefix`.
struct Location {
  std::string prefix;
  int offset = 0, field = 0;
};
// A refined parameter: where its values stand (two for a constrained pair) and its codes.
struct Parameter {
  std::string name;
  std::vector<Location> values, codes;
};

std::size_t Line_Of(const std::vector<std::string>& lines, const Location& at) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(at.prefix, 0) == 0) return i + static_cast<std::size_t>(at.offset);
  return lines.size();
}

bool Get(const std::vector<std::string>& lines, const Location& at, double& v) {
  const std::size_t i = Line_Of(lines, at);
  if (i >= lines.size()) return false;
  const std::vector<std::string> f = Fields(lines[i]);
  if (at.field >= static_cast<int>(f.size())) return false;
  v = std::stod(f[static_cast<std::size_t>(at.field)]);
  return true;
}

// The field replaced in place, the rest of the line as it stands (the prefixes that find the
// lines stay; the control file is read in free format, so a wider field does no harm).
bool Set(std::vector<std::string>& lines, const Location& at, const std::string& value) {
  const std::size_t i = Line_Of(lines, at);
  if (i >= lines.size()) return false;
  std::string& l = lines[i];
  std::size_t p = 0;
  for (int f = 0;; ++f) {
    p = l.find_first_not_of(' ', p);
    if (p == std::string::npos) return false;
    const std::size_t e = std::min(l.find(' ', p), l.size());
    if (f == at.field) {
      l.replace(p, e - p, value);
      return true;
    }
    p = e;
  }
}

std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// The refined control file with nothing refined: one cycle, every code of the parameters 0,
// no parameter counted, the profile file in the column layout (Prf 3).
std::vector<std::string> Evaluation(std::vector<std::string> lines, const std::vector<Parameter>& params) {
  EXPECT_TRUE(Set(lines, {"!NCY", 1, 0}, "1"));
  EXPECT_TRUE(Set(lines, {"!Ipr", 1, 9}, "3"));
  for (const Parameter& p : params)
    for (const Location& c : p.codes) EXPECT_TRUE(Set(lines, c, "0.0")) << p.name;
  for (std::string& l : lines)
    if (l.find("!Number of refined parameters") != std::string::npos) l = "   0    !Number of refined parameters";
  return lines;
}

struct Profile {
  std::vector<double> y, yc;
};

// The observed and calculated counts of the points of a profile file in the column layout.
Profile Read_Profile(const fs::path& path) {
  Profile p;
  bool points = false;
  for (const std::string& l : Lines(Slurp(path))) {
    if (!points) {
      points = l.find("Yobs") != std::string::npos;
      continue;
    }
    if (l.find('(') != std::string::npos) break;
    std::istringstream in(l);
    double x = 0.0, y = 0.0, yc = 0.0;
    if (!(in >> x >> y >> yc)) break;
    p.y.push_back(y);
    p.yc.push_back(yc);
  }
  return p;
}

// The profile of a control file: it is written as name.pcr in its own folder under dir beside
// a copy of the data file, and run.
Profile Calculate(const fs::path& dir, const std::string& name, const std::vector<std::string>& lines,
                  const fs::path& data) {
  const fs::path d = dir / name;
  fs::create_directories(d);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  std::ofstream(d / (name + ".pcr"), std::ios::binary) << text;
  fs::copy_file(data, d / (name + ".dat"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(Wait(Start(d, {name})), 0) << Slurp(d / "console.txt");
  return Read_Profile(d / (name + ".prf"));
}

// The weighted residual of a profile, the variance of a count being the count (1 for none).
double Residual(const Profile& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.y.size() && i < p.yc.size(); ++i)
    s += (p.y[i] - p.yc[i]) * (p.y[i] - p.yc[i]) / std::max(p.y[i], 1.0);
  return s;
}

// The inverse of a symmetric positive matrix (Gauss-Jordan with partial pivoting); false when
// it is singular.
bool Invert(std::vector<std::vector<double>>& a) {
  const std::size_t n = a.size();
  std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t piv = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (std::abs(a[i][k]) > std::abs(a[piv][k])) piv = i;
    if (!(std::abs(a[piv][k]) > 0.0)) return false;
    std::swap(a[k], a[piv]);
    std::swap(inv[k], inv[piv]);
    const double d = a[k][k];
    for (std::size_t j = 0; j < n; ++j) {
      a[k][j] /= d;
      inv[k][j] /= d;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      const double f = a[i][k];
      for (std::size_t j = 0; j < n; ++j) {
        a[i][j] -= f * a[k][j];
        inv[i][j] -= f * inv[k][j];
      }
    }
  }
  a = std::move(inv);
  return true;
}

Location At(const std::string& prefix, int offset, int field) { return {prefix, offset, field}; }

// The parameters of the time-of-flight case in the order of its codes.
std::vector<Parameter> Tof_Parameters() {
  const std::string bkg = "!   Background", ti = "Ti     Ti", o = "O      O", sig = "!     Sig-2", cell = "!     a ";
  return {{"Zero", {At("!    Zero", 1, 0)}, {At("!    Zero", 1, 1)}},
          {"Bck_0", {At(bkg, 1, 0)}, {At(bkg, 2, 0)}},
          {"Bck_1", {At(bkg, 1, 1)}, {At(bkg, 2, 1)}},
          {"Bck_2", {At(bkg, 1, 2)}, {At(bkg, 2, 2)}},
          {"Biso_Ti", {At(ti, 0, 5)}, {At(ti, 1, 3)}},
          {"X_O", {At(o, 0, 2), At(o, 0, 3)}, {At(o, 1, 0), At(o, 1, 1)}},
          {"Biso_O", {At(o, 0, 5)}, {At(o, 1, 3)}},
          {"Scale", {At("!  Scale", 1, 0)}, {At("!  Scale", 2, 0)}},
          {"Sig-1", {At(sig, 1, 1)}, {At(sig, 2, 1)}},
          {"Sig-0", {At(sig, 1, 2)}, {At(sig, 2, 2)}},
          {"Cell_A", {At(cell, 1, 0), At(cell, 1, 1)}, {At(cell, 2, 0), At(cell, 2, 1)}},
          {"Cell_C", {At(cell, 1, 2)}, {At(cell, 2, 2)}}};
}

// The parameters of the constant-wavelength X-ray example (examples/rutile) in the order of
// its codes.
std::vector<Parameter> Cw_Parameters() {
  const std::string bkg = "!   Background", ti = "Ti     Ti", o = "O      O", uvw = "!       U ", cell = "!     a ";
  return {{"Zero", {At("!  Zero", 1, 0)}, {At("!  Zero", 1, 1)}},
          {"Bck_0", {At(bkg, 1, 0)}, {At(bkg, 2, 0)}},
          {"Bck_1", {At(bkg, 1, 1)}, {At(bkg, 2, 1)}},
          {"Bck_2", {At(bkg, 1, 2)}, {At(bkg, 2, 2)}},
          {"Bck_3", {At(bkg, 1, 3)}, {At(bkg, 2, 3)}},
          {"Scale", {At("!  Scale", 1, 0)}, {At("!  Scale", 2, 0)}},
          {"U", {At(uvw, 1, 0)}, {At(uvw, 2, 0)}},
          {"V", {At(uvw, 1, 1)}, {At(uvw, 2, 1)}},
          {"W", {At(uvw, 1, 2)}, {At(uvw, 2, 2)}},
          {"Cell_A", {At(cell, 1, 0), At(cell, 1, 1)}, {At(cell, 2, 0), At(cell, 2, 1)}},
          {"Cell_C", {At(cell, 1, 2)}, {At(cell, 2, 2)}},
          {"X_O", {At(o, 0, 2), At(o, 0, 3)}, {At(o, 1, 0), At(o, 1, 1)}},
          {"Biso_Ti", {At(ti, 0, 5)}, {At(ti, 1, 3)}},
          {"Biso_O", {At(o, 0, 5)}, {At(o, 1, 3)}}};
}

class Deviations : public console_tests::In_Own_Folder<> {
 protected:
  Deviations() : In_Own_Folder("rivano_deviations_") {}
  // The time-of-flight pattern calculated with counting noise, as code.dat beside code.pcr
  // (the control files of the case) in dir_.
  void Calculate_Tof(const std::vector<std::string>& codes) {
    const fs::path data = fs::path(RVS_TEST_DATA) / "perturbed";
    fs::copy_file(data / "rutile_tof_sim.pcr", dir_ / "rutile_tof_sim.pcr");
    ASSERT_EQ(Wait(Start(dir_, {"rutile_tof_sim"})), 0) << Slurp(dir_ / "console.txt");
    for (const std::string& c : codes) {
      fs::copy_file(data / (c + ".pcr"), dir_ / (c + ".pcr"));
      fs::copy_file(dir_ / "rutile_tof_sim.sim", dir_ / (c + ".dat"));
    }
  }
  // Runs code (in dir_) to convergence and compares every deviation it prints with that of
  // the curvature of its Chi2 at the refined values, within `tolerance` of it.
  void Expect_Deviations_Of_The_Curvature(const std::string& code, const std::vector<Parameter>& params,
                                          double tolerance) {
    const int status = Wait(Start(dir_, {code}));
    const std::string console = Slurp(dir_ / "console.txt");
    ASSERT_EQ(status, 0) << console;
    ASSERT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    const std::vector<Refined> got = Refined_Parameters(Slurp(dir_ / (code + ".out")));
    ASSERT_EQ(got.size(), params.size());
    // The refined control file (Pcr 1: written over code.pcr) with nothing refined.
    const std::vector<std::string> refined = Evaluation(Lines(Slurp(dir_ / (code + ".pcr"))), params);
    const fs::path data = dir_ / (code + ".dat");
    const Profile at = Calculate(dir_, "at_minimum", refined, data);
    const std::size_t n = at.y.size(), np = params.size();
    ASSERT_GT(n, 100u);
    // The derivatives of the counts, each by a step of the parameter's printed deviation.
    std::vector<std::vector<double>> J(np);
    for (std::size_t k = 0; k < np; ++k) {
      const double h = got[k].sigma;
      std::vector<Profile> side;
      for (const double sign : {1.0, -1.0}) {
        std::vector<std::string> moved = refined;
        for (const Location& v : params[k].values) {
          double x = 0.0;
          ASSERT_TRUE(Get(refined, v, x)) << params[k].name;
          ASSERT_TRUE(Set(moved, v, Number(x + sign * h))) << params[k].name;
        }
        side.push_back(Calculate(dir_, "moved_" + std::to_string(k + 1) + (sign > 0 ? "_up" : "_down"), moved, data));
        ASSERT_EQ(side.back().yc.size(), n) << params[k].name;
      }
      J[k].resize(n);
      for (std::size_t i = 0; i < n; ++i) J[k][i] = (side[0].yc[i] - side[1].yc[i]) / (2.0 * h);
    }
    std::vector<std::vector<double>> A(np, std::vector<double>(np, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
      const double w = 1.0 / std::max(at.y[i], 1.0);
      for (std::size_t k = 0; k < np; ++k)
        for (std::size_t l = 0; l < np; ++l) A[k][l] += w * J[k][i] * J[l][i];
    }
    ASSERT_TRUE(Invert(A));
    const double chi2 = Residual(at) / static_cast<double>(n - np);
    for (std::size_t k = 0; k < np; ++k) {
      const double sigma = std::sqrt(A[k][k] * std::max(chi2, 1.0));
      EXPECT_NEAR(got[k].sigma / sigma, 1.0, tolerance)
          << params[k].name << ": printed " << got[k].sigma << ", from the curvature of Chi2 " << sigma;
    }
  }
};

// The issue's own measure: the scale refined alone. Its weighted residual S is a parabola in
// the scale, whose second difference over three calculations gives the curvature exactly;
// the deviation of the fit is sqrt(2 max(chi2, 1) / S'').
TEST_F(Deviations, TimeOfFlightScaleAloneIsThatOfTheCurvatureOfChi2) {
  ASSERT_NO_FATAL_FAILURE(Calculate_Tof({"rutile_tof_scale"}));
  const int status = Wait(Start(dir_, {"rutile_tof_scale"}));
  const std::string console = Slurp(dir_ / "console.txt");
  ASSERT_EQ(status, 0) << console;
  ASSERT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  const std::vector<Refined> got = Refined_Parameters(Slurp(dir_ / "rutile_tof_scale.out"));
  ASSERT_EQ(got.size(), 1u);
  // The case holds a good share of points without Bragg contributions: the Chi2 of the Bragg
  // points over their number alone would make the deviation more than 4 % too large.
  const std::vector<double> counts = Values_After(Slurp(dir_ / "rutile_tof_scale.sum"), "=> N-P+C:");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_LT(counts[1] / counts[0], 0.92) << counts[0] << " points, " << counts[1] << " with Bragg contributions";
  const std::vector<Parameter> scale = {{"Scale", {At("!  Scale", 1, 0)}, {At("!  Scale", 2, 0)}}};
  const std::vector<std::string> refined = Evaluation(Lines(Slurp(dir_ / "rutile_tof_scale.pcr")), scale);
  double s0 = 0.0;
  ASSERT_TRUE(Get(refined, scale[0].values[0], s0));
  const fs::path data = dir_ / "rutile_tof_scale.dat";
  const double h = 3.0 * got[0].sigma;
  std::vector<double> S;
  std::size_t n = 0;
  for (const double x : {s0 - h, s0, s0 + h}) {
    std::vector<std::string> l = refined;
    ASSERT_TRUE(Set(l, scale[0].values[0], Number(x)));
    const Profile p = Calculate(dir_, "scale_" + std::to_string(S.size()), l, data);
    n = p.y.size();
    S.push_back(Residual(p));
  }
  ASSERT_GT(n, 1000u);
  const double curvature = (S[0] - 2.0 * S[1] + S[2]) / (h * h);
  ASSERT_GT(curvature, 0.0);
  const double chi2 = S[1] / static_cast<double>(n - 1);
  const double sigma = std::sqrt(2.0 * std::max(chi2, 1.0) / curvature);
  EXPECT_NEAR(got[0].sigma / sigma, 1.0, 0.02) << "printed " << got[0].sigma << ", from the curvature " << sigma;
}

// Every parameter of the time-of-flight refinement from its perturbed start (12: zero,
// background, atoms, scale, widths, cell).
TEST_F(Deviations, TimeOfFlightRefinementIsThatOfTheCurvatureOfChi2) {
  ASSERT_NO_FATAL_FAILURE(Calculate_Tof({"rutile_tof"}));
  Expect_Deviations_Of_The_Curvature("rutile_tof", Tof_Parameters(), 0.02);
}

// The constant-wavelength X-ray example (Cu Ka1/Ka2, asymmetry, 14 parameters), whose low
// angles below the first reflection are reached by the background alone.
TEST_F(Deviations, ConstantWavelengthExampleIsThatOfTheCurvatureOfChi2) {
  const fs::path example = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  for (const char* f : {"rutile.pcr", "rutile.dat"}) fs::copy_file(example / f, dir_ / f);
  Expect_Deviations_Of_The_Curvature("rutile", Cw_Parameters(), 0.03);
}


// ---------------------------------------------------------------------------------------
// A joint refinement weighs its patterns by W_PAT: the fit is the minimum of the weighted
// sum W_1 S_1 + W_2 S_2 of the patterns' weighted residuals. Its deviations are the spread
// of that estimate: with A = sum_p g_p J_p' W_p J_p the curvature of the sum (g the weights
// relative to their mean), the covariance A^-1 (sum_p g_p^2 c_p J_p' W_p J_p) A^-1, c_p the
// reduced Chi2 of pattern p's own points (at least 1), which for weights alike is the plain
// A^-1 max(chi2, 1) with the run's reduced Chi2. The curvature alone, scaled by that Chi2,
// would make the deviation of a parameter one pattern determines follow the weight of that
// pattern, the data unchanged. The case is the joint example at its refined values, with the
// two scales and the cell refined (the cell shared by both patterns) and the neutron
// wavelength put 0.02 % off, so that the two patterns pull the cell apart and their weights
// decide where it ends.
class Joint_Weights : public console_tests::In_Own_Folder<> {
 protected:
  Joint_Weights() : In_Own_Folder("rivano_joint_weights_") {}

  struct Values {
    double s1 = 0.12437e-2, s2 = 2.7972, a = 5.442276, b = 7.640046, c = 5.379567;
  };
  static std::vector<double> As_List(const Values& v) { return {v.s1, v.s2, v.a, v.b, v.c}; }
  static Values From_List(const std::vector<double>& x) { return {x[0], x[1], x[2], x[3], x[4]}; }

  // The control file with the weights w, the values v, refined (the five codes) or evaluated
  // only (one cycle, no code, the profile files in the column layout).
  static std::string Control_File(const std::string& w, const Values& v, bool refined) {
    const std::string prf = refined ? "1" : "3";
    auto code = [refined](const char* c) { return std::string(refined ? c : "0.00"); };
    const std::string cell = "   " + Number(v.a) + "   " + Number(v.b) + "   " + Number(v.c) +
                             "  90.000000  90.000000  90.000000\n   " + code("31.00") + "   " + code("41.00") + "   " +
                             code("51.00") + "    0.00000    0.00000    0.00000\n";
    std::string t;
    t += "COMM perovskite CaTiO3: joint refinement, the weights of its patterns\n";
    t += "NPATT      2       1 1 <- Flags for patterns (1:refined, 0: excluded)\n";
    t += "W_PAT   " + w + "\n";
    t += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
    t += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    t += "   0   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1\n";
    t += "   1   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2\n";
    t += "!File names of data(patterns) files\njoint_xray.dat\njoint_neutron.dat\n!\n";
    t += "!Mat Pcr NLI Rpa Sym Sho\n   0   1   0   0   0   0\n";
    t += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n";
    t += "   0   0   1   0   0   0   " + prf + "   0   0   0   0  !-> Patt#: 1\n";
    t += "   0   0   1   0   0   0   " + prf + "   0   0   0   0  !-> Patt#: 2\n!\n";
    t += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1\n";
    t += " 1.540560 1.540560  0.00000   65.000 15.0000  0.0000  0.0000    0.00    0.0000  0.0000\n!\n";
    t += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 2\n";
    t += " 1.594320 1.594320  0.00000   80.000 15.0000  0.0000  0.0000    0.00    0.0000  0.0000\n!\n";
    t += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n " + std::string(refined ? "20" : " 1") + "  0.01  1.00  1.00  1.00  1.00\n";
    t += "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 1\n    10.0000   0.020000   120.0000   0.000   0.000\n";
    t += "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: 2\n     5.0000   0.050000   155.0000   0.000   0.000\n!\n";
    t += "   " + std::string(refined ? "5" : "0") + "    !Number of refined parameters\n!\n";
    t += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1\n";
    t += "  0.00966    0.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0\n";
    t += "!   Background coefficients/codes  for Pattern#  1\n";
    t += "     179.872     -26.015      27.441       0.925       0.000       0.000\n";
    t += "        0.00        0.00        0.00        0.00        0.00        0.00\n!\n";
    t += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 2\n";
    t += " -0.01077    0.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0\n";
    t += "!   Background coefficients/codes  for Pattern#  2\n";
    t += "     318.317     -32.679      38.974       3.237       0.000       0.000\n";
    t += "        0.00        0.00        0.00        0.00        0.00        0.00\n";
    t += "!-------------------------------------------------------------------------------\nCaTiO3 perovskite\n!\n";
    t += "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n   4   0   0   0   0   0   0        543.8368   0   0\n";
    t += "!Contributions (0/1) of this phase to the  2 patterns\n 1 1\n";
    t += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n   0   5    0      0      0\n";
    t += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1\n";
    t += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    t += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2\n   0   5    1      0      0\n";
    t += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  2\n";
    t += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n!\n";
    t += "P n m a                  <--Space group symbol\n";
    t += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    t += "Ca     Ca      0.00655  0.25000  0.99343  0.00000   0.50000   0   0   2    0\n";
    t += "                  0.00     0.00     0.00     0.00      0.00\n";
    t += "      0.00287  0.00156  0.00352  0.00000  0.00081   0.00000\n";
    t += "         0.00     0.00     0.00     0.00     0.00      0.00\n";
    t += "Ti     Ti      0.00000  0.00000  0.50000  0.33536   0.50000   0   0   0    0\n";
    t += "                  0.00     0.00     0.00     0.00      0.00\n";
    t += "O1     O       0.57139  0.25000  0.00857  0.58541   0.50000   0   0   0    0\n";
    t += "                  0.00     0.00     0.00     0.00      0.00\n";
    t += "O2     O       0.28953  0.03729  0.71079  0.61288   1.00000   0   0   0    0\n";
    t += "                  0.00     0.00     0.00     0.00      0.00\n";
    // The profile block of pattern p: scale (code), shape, U V W, the cell, no asymmetry.
    auto profile = [&](int p, double scale, const char* scale_code, const char* shape, const char* uvw) {
      t += "!-------> Profile Parameters for Pattern #  " + std::to_string(p) + "\n";
      t += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
      t += " " + Number(scale) + "   " + shape + "   0.00000   0.00000   0.00000   0.00000       0\n";
      t += "    " + code(scale_code) + "     0.000     0.000     0.000     0.000     0.000\n";
      t += "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
      t += std::string(uvw) + "   0.000000   0.000000   0.000000   0.000000    0\n";
      t += "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n";
      t += "!     a          b         c        alpha      beta       gamma      #Cell Info\n" + cell;
      t += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
      t += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00     0.00     0.00     0.00     0.00\n";
    };
    profile(1, v.s1, "11.00", "0.40000", "   0.010344  -0.006475   0.004144");
    profile(2, v.s2, "21.00", "0.10000", "   0.149513  -0.299798   0.281583");
    return t;
  }

  // A folder under dir_ with the example's two data files and the control file code.pcr.
  fs::path Folder(const std::string& name, const std::string& text, const std::string& code = "joint") {
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    for (const char* f : {"joint_xray.dat", "joint_neutron.dat"})
      fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "joint" / f, d / f);
    std::ofstream(d / (code + ".pcr"), std::ios::binary) << text;
    return d;
  }

  // The refined values and deviations of a run to convergence with the weights w.
  std::vector<Refined> Refine(const std::string& w) {
    const fs::path d = Folder("refine_" + std::to_string(++runs_), Control_File(w, Values{}, true));
    const int status = Wait(Start(d, {"joint"}));
    const std::string console = Slurp(d / "console.txt");
    EXPECT_EQ(status, 0) << console;
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    return Refined_Parameters(Slurp(d / "joint.out"));
  }

  // The calculated profiles of both patterns at the values x.
  std::array<Profile, 2> Evaluate(const std::vector<double>& x) {
    const fs::path d = Folder("evaluate_" + std::to_string(++runs_), Control_File("1 1", From_List(x), false));
    EXPECT_EQ(Wait(Start(d, {"joint"})), 0) << Slurp(d / "console.txt");
    return {Read_Profile(d / "joint_1.prf"), Read_Profile(d / "joint_2.prf")};
  }

  // At the refined values of a run: the Gauss-Newton step of the sum g_1 S_1 + g_2 S_2 (the
  // derivatives by central differences; g the weights
  // relative to their mean), the deviations of its curvature, sqrt((A^-1)_kk max(chi2, 1)),
  // chi2 the reduced Chi2 of the points fitted: the sum over the patterns of W_PAT (g over the
  // number of patterns) times the pattern's weighted residual over its points less its share
  // of the parameters, and the deviations of the spread of the estimate (spread), from
  // A^-1 (sum_p g_p^2 c_p J_p' W_p J_p) A^-1 with c_p = max(S_p / (N_p - share), 1).
  struct Curvature {
    std::vector<double> step, sigma, spread;
  };
  Curvature Curvature_At(const std::vector<Refined>& got, const std::array<double, 2>& g) {
    std::vector<double> x;
    for (const Refined& r : got) x.push_back(r.value);
    const std::array<Profile, 2> at = Evaluate(x);
    const std::size_t np = x.size();
    std::vector<std::array<std::vector<double>, 2>> J(np);
    for (std::size_t k = 0; k < np; ++k) {
      // Three deviations: the calculated counts are written with two decimals.
      const double h = 3.0 * got[k].sigma;
      std::vector<double> up = x, down = x;
      up[k] += h;
      down[k] -= h;
      const std::array<Profile, 2> pu = Evaluate(up), pd = Evaluate(down);
      for (std::size_t j = 0; j < 2; ++j) {
        J[k][j].resize(at[j].y.size());
        for (std::size_t i = 0; i < at[j].y.size(); ++i) J[k][j][i] = (pu[j].yc[i] - pd[j].yc[i]) / (2.0 * h);
      }
    }
    std::vector<std::vector<double>> A(np, std::vector<double>(np, 0.0)), M = A;
    std::vector<double> b(np, 0.0);
    double chi2 = 0.0;
    std::size_t n = 0;
    for (std::size_t j = 0; j < 2; ++j) {
      const double own = Residual(at[j]) / static_cast<double>(at[j].y.size() - np / 2);
      chi2 += g[j] / 2.0 * own;
      n += at[j].y.size();
      for (std::size_t i = 0; i < at[j].y.size(); ++i) {
        const double w = g[j] / std::max(at[j].y[i], 1.0), r = at[j].y[i] - at[j].yc[i];
        for (std::size_t k = 0; k < np; ++k) {
          b[k] += w * J[k][j][i] * r;
          for (std::size_t l = 0; l < np; ++l) {
            A[k][l] += w * J[k][j][i] * J[l][j][i];
            M[k][l] += g[j] * std::max(own, 1.0) * w * J[k][j][i] * J[l][j][i];
          }
        }
      }
    }
    EXPECT_GT(n, 8000u);
    EXPECT_TRUE(Invert(A));
    Curvature c;
    for (std::size_t k = 0; k < np; ++k) {
      double step = 0.0, spread = 0.0;
      for (std::size_t l = 0; l < np; ++l) {
        step += A[k][l] * b[l];
        for (std::size_t q = 0; q < np; ++q) spread += A[k][l] * M[l][q] * A[q][k];
      }
      c.step.push_back(step);
      c.sigma.push_back(std::sqrt(A[k][k] * std::max(chi2, 1.0)));
      c.spread.push_back(std::sqrt(spread));
    }
    return c;
  }

  int runs_ = 0;
};

TEST_F(Joint_Weights, FitIsTheMinimumOfTheWeightedSumAndDeviationsTheSpreadOfItsEstimate) {
  const char* names[] = {"Scale_pat1", "Scale_pat2", "Cell_A", "Cell_B", "Cell_C"};
  const std::vector<Refined> even = Refine("1 1"), heavy = Refine("2 1");
  ASSERT_EQ(even.size(), 5u);
  ASSERT_EQ(heavy.size(), 5u);
  // The X-ray pattern weighing twice the neutron one draws the shared cell towards its own.
  for (std::size_t k = 2; k < 5; ++k)
    EXPECT_GT(std::abs(heavy[k].value - even[k].value), 2.0 * heavy[k].sigma) << names[k];
  // Each run stands at the minimum of its own weighted sum (relative weights 1 and 1, 4/3
  // and 2/3); the weights 2 and 1 do not hold at the minimum of the even sum. The even run
  // has the deviations of its curvature, the heavy one those of the spread of its estimate,
  // which the curvature scaled by the run's Chi2 misses by more than 5 % on the scales (the
  // neutron scale, which the neutron pattern alone determines, 15 %).
  const Curvature c_heavy = Curvature_At(heavy, {4.0 / 3.0, 2.0 / 3.0});
  const Curvature c_even = Curvature_At(even, {1.0, 1.0});
  const Curvature c_cross = Curvature_At(even, {4.0 / 3.0, 2.0 / 3.0});
  double cross = 0.0;
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_LT(std::abs(c_heavy.step[k]), 0.2 * heavy[k].sigma) << names[k];
    EXPECT_LT(std::abs(c_even.step[k]), 0.2 * even[k].sigma) << names[k];
    cross = std::max(cross, std::abs(c_cross.step[k]) / even[k].sigma);
    EXPECT_NEAR(heavy[k].sigma / c_heavy.spread[k], 1.0, 0.02)
        << names[k] << ": printed " << heavy[k].sigma << ", from the spread " << c_heavy.spread[k];
    EXPECT_NEAR(even[k].sigma / c_even.sigma[k], 1.0, 0.02)
        << names[k] << ": printed " << even[k].sigma << ", from the curvature " << c_even.sigma[k];
  }
  EXPECT_GT(cross, 2.0);
}

// The joint example refined whole (35 parameters) with the weights 1 1 and 2 1: the zero,
// background and U, V, W of each pattern are determined by that pattern alone, whose data do
// not change with the weights, nor does the spread of their estimates (their values move by
// less than half a deviation through the shared structure). Their deviations keep within 3 %
// (what the shared parameters' correlations with them move); from the curvature alone
// scaled by the run's Chi2 they were 0.86 times (X-ray) and 1.22 times (neutron) those of
// the even weights.
// The same for a profile matching on the two patterns (tests/data/joint_pm: the phase
// without atoms, its scales fixed, every other value of the joint example refined, 19
// parameters, the reflection files with F2 and its deviation): every parameter belongs to one
// pattern but the shared cell, and each pattern has its own free intensities. Their
// deviations keep within 3 % between the weights 1 1 and 2 1 (F2 of the reflections above
// five deviations); the free intensities' took the pattern's weight into the variances of
// its counts, 0.88 and 1.21 times.
TEST_F(Joint_Weights, ProfileMatchingIntensitiesKeepTheirDeviationsWhateverTheWeights) {
  const std::string pcr = Slurp(fs::path(RVS_TEST_DATA) / "joint_pm" / "joint_pm.pcr");
  const std::string even_line = "W_PAT   1.000 1.000\n";
  const std::size_t at = pcr.find(even_line);
  ASSERT_NE(at, std::string::npos);
  struct Run_Result {
    std::vector<Refined> parameters;
    std::array<std::map<std::string, std::pair<double, double>>, 2> f2;   // by h k l: F2, deviation
  };
  auto refine = [&](const std::string& name, const std::string& w) {
    std::string text = pcr;
    text.replace(at, even_line.size(), "W_PAT   " + w + "\n");
    const fs::path d = Folder(name, text, "joint_pm");
    const std::string console = (Wait(Start(d, {"joint_pm"})), Slurp(d / "console.txt"));
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    Run_Result r;
    r.parameters = Refined_Parameters(Slurp(d / "joint_pm.out"));
    for (int n = 1; n <= 2; ++n) {
      std::istringstream in(Slurp(d / ("joint_pm_" + std::to_string(n) + ".hkl")));
      for (std::string l; std::getline(in, l);) {
        if (l.size() < 74 || l[0] == '!' || l[0] == '>' || l.find("Mult") != std::string::npos) continue;
        r.f2[static_cast<std::size_t>(n - 1)][l.substr(0, 12)] = {std::stod(l.substr(l.size() - 24, 12)),
                                                                  std::stod(l.substr(l.size() - 12))};
      }
    }
    return r;
  };
  const Run_Result even = refine("even", "1.000 1.000"), heavy = refine("heavy", "2.000 1.000");
  ASSERT_EQ(even.parameters.size(), 19u);
  ASSERT_EQ(heavy.parameters.size(), even.parameters.size());
  for (std::size_t k = 0; k < even.parameters.size(); ++k)
    EXPECT_NEAR(heavy.parameters[k].sigma / even.parameters[k].sigma, 1.0, 0.03) << "parameter " << k + 1;
  for (std::size_t n = 0; n < 2; ++n) {
    int strong = 0;
    for (const auto& [hkl, e] : even.f2[n]) {
      const auto h = heavy.f2[n].find(hkl);
      if (h == heavy.f2[n].end() || !(e.first > 5.0 * e.second)) continue;
      ++strong;
      EXPECT_NEAR(h->second.second / e.second, 1.0, 0.03)
          << "pattern " << n + 1 << ", " << hkl << ": " << h->second.second << " with the weights 2 1, " << e.second
          << " with 1 1";
    }
    EXPECT_GT(strong, 30) << "pattern " << n + 1;
  }
}

TEST_F(Joint_Weights, ParametersOfOnePatternKeepTheirDeviationsWhateverItsWeight) {
  const std::string example = Slurp(fs::path(RVS_SOURCE_DIR) / "examples" / "joint" / "joint.pcr");
  const std::string even_line = "W_PAT   1.000 1.000\n";
  const std::size_t at = example.find(even_line);
  ASSERT_NE(at, std::string::npos);
  auto refine = [&](const std::string& name, const std::string& w) {
    std::string text = example;
    text.replace(at, even_line.size(), "W_PAT   " + w + "\n");
    const fs::path d = Folder(name, text);
    EXPECT_EQ(Wait(Start(d, {"joint"})), 0) << Slurp(d / "console.txt");
    return Refined_Parameters(Slurp(d / "joint.out"));
  };
  const std::vector<Refined> even = refine("even", "1.000 1.000"), heavy = refine("heavy", "2.000 1.000");
  ASSERT_EQ(even.size(), 35u);
  ASSERT_EQ(heavy.size(), even.size());
  // Parameters 1-5 and 7-9: zero, background and U, V, W of the X-ray pattern; 27-31 and
  // 33-35 those of the neutron pattern.
  for (int k : {1, 2, 3, 4, 5, 7, 8, 9, 27, 28, 29, 30, 31, 33, 34, 35}) {
    const auto i = static_cast<std::size_t>(k - 1);
    EXPECT_NEAR(heavy[i].sigma / even[i].sigma, 1.0, 0.03)
        << "parameter " << k << ": " << heavy[i].sigma << " with the weights 2 1, " << even[i].sigma << " with 1 1";
    EXPECT_LT(std::abs(heavy[i].value - even[i].value), 0.5 * even[i].sigma) << "parameter " << k;
  }
}
}  // namespace
