// Profile matching with free intensities (Jbt 2, no atoms, scale fixed) on patterns that our
// own calculation made: a true model calculated with counting noise (<code>_sim.pcr, under
// five codes for five noises), the same model against that pattern with nothing refined
// (<code>_truth.pcr: the Rietveld fit at the truth) and the profile matching from perturbed
// starts (<code>.pcr: cell x 1.003, zero +0.03 or +5 microseconds, U x 1.3, V x 0.7,
// W x 1.3). The control files are written by scripts/make-profile-matching-cases.
//
// Every profile matching must reach the minimum and say so, with every refined value within
// four standard deviations of the truth, an Rwp no higher than the Rietveld fit at the truth,
// and the intensities of well-separated reflections within three standard deviations of the
// true ones (F2 of the reflection files: m |F|^2 x scale over m x scale, the scale being the
// same in both files).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Counting_Level;
using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

struct Pm_Case {
  std::string code;
  std::vector<double> truth;     // by parameter number
  // Positions of the reflections from sin(theta)/lambda: 2theta with the two wavelengths
  // (the second 0 for one), or time of flight Dtt1 d.
  double lambda1 = 0.0, lambda2 = 0.0, dtt1 = 0.0;
  double xmin = 0.0, xmax = 0.0;
  int min_separated = 5;         // the intensity check must see at least these reflections
  // Widths of the wider of two reflections between them for the intensity check (the
  // exponential tails of time-of-flight peaks and the Lorentzian part of a pseudo-Voigt reach
  // further than their widths say).
  double separation = 3.0;
  // The bound of the intensity check, in deviations from the truth.
  double max_intensity_z = 3.0;
  std::vector<int> seeds = {1, 2, 3, 4, 5};
};

void PrintTo(const Pm_Case& c, std::ostream* os) { *os << c.code; }

// The background levels of the truths as the counting weights reach them (Counting_Level).
std::vector<Pm_Case> Cases() {
  std::vector<Pm_Case> c;
  // Zero, 14 background points, U, V, W, a, c.
  c.push_back({"corundum_pm",
               {0.015, 2624.8706, 2646.0396, 2757.9592, 2707.0438, 2427.5665, 2188.7741, 2058.8962, 1963.7427, 1872.6196,
                1781.6923, 1690.7692, 1599.8462, 1508.9231, 1418.0, 0.06, -0.04, 0.03, 4.7589, 12.991},
               1.540560, 1.544390, 0.0, 10.0, 108.5, 8});
  for (std::size_t k = 1; k <= 14; ++k) c.back().truth[k] = Counting_Level(c.back().truth[k]);
  // Zero, 3 background coefficients, U, V, W, a.
  c.push_back({"y2o3_pm", {-0.010, Counting_Level(300.0), -25.0, 30.0, 0.078, -0.20, 0.25, 10.604}, 1.594, 0.0, 0.0, 10.0, 113.7, 8});
  // Monoclinic, a dense pattern of broad peaks: zero, 3 background coefficients, U, V, W, a, b,
  // c, beta. A single reflection stands three widths clear of all others: the intensity check
  // takes those two widths clear.
  c.push_back({"lapo4_pm", {-0.010, Counting_Level(300.0), -25.0, 30.0, 0.078, -0.20, 0.25, 6.8313, 7.0705, 6.5034, 103.27}, 1.594, 0.0,
               0.0, 10.0, 150.0, 3, 2.0});
  // Orthorhombic and pseudo-cubic, its reflections in close groups: zero, 3 background
  // coefficients, U, V, W, a, b, c.
  c.push_back({"catio3_pm", {-0.010, Counting_Level(320.0), -30.0, 40.0, 0.15, -0.30, 0.28, 5.4423, 7.6401, 5.3796}, 1.594, 0.0, 0.0,
               10.0, 150.0, 3});
  // Zero, 3 background coefficients, Sig-1, Sig-0, a, c.
  c.push_back({"rutile_tof_pm", {3.0, Counting_Level(1200.0), -200.0, 100.0, 40.0, 50.0, 4.5937, 2.9587}, 0.0, 0.0, 6000.0, 5000.0,
               15000.0, 8, 6.0});
  // Zero, 3 background coefficients, then U, V, W, a, c of corundum and of rutile.
  c.push_back({"two_phase_pm",
               {0.010, Counting_Level(200.0), -20.0, 25.0, 0.02, -0.015, 0.012, 4.7589, 12.991, 0.03, -0.02, 0.015, 4.5937, 2.9587},
               1.540560, 0.0, 0.0, 20.0, 94.0, 8, 5.0});
  return c;
}

// Rwp and Chi2 of the last reliability block over all non-excluded points of a summary.
std::pair<double, double> Rwp_Chi2(const std::string& summary) {
  const std::size_t block = summary.rfind("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS");
  if (block == std::string::npos) return {-1.0, -1.0};
  const std::size_t at = summary.find("Rwp:", block), chi = summary.find("Chi2:", block);
  if (at == std::string::npos || chi == std::string::npos) return {-1.0, -1.0};
  return {std::stod(summary.substr(at + 4, 12)), std::stod(summary.substr(chi + 5, 12))};
}

// The rows of a reflection file written with Hkl 2, by phase and indices: sin(theta)/lambda,
// the width, F2 and its deviation (the last two fields, twelve columns each: the position
// before them may fill its field).
struct Hkl_Row {
  double s = 0.0, hw = 0.0, f2 = 0.0, sf2 = 0.0;
};
using Hkl_Key = std::tuple<int, int, int, int>;
std::map<Hkl_Key, Hkl_Row> Read_Hkl(const fs::path& path) {
  std::map<Hkl_Key, Hkl_Row> rows;
  std::istringstream in(Slurp(path));
  std::string l;
  int phase = 0;
  while (std::getline(in, l)) {
    if (l.rfind(">Phase no.:", 0) == 0) {
      phase = std::stoi(l.substr(11, 4));
      continue;
    }
    if (phase == 0 || l.size() < 74 || l[0] == '!' || l.find("Mult") != std::string::npos) continue;
    int h = 0, k = 0, m = 0, mult = 0;
    std::istringstream head(l.substr(0, 20));
    if (!(head >> h >> k >> m >> mult)) continue;
    Hkl_Row r;
    r.s = std::stod(l.substr(20, 10));
    r.hw = std::stod(l.substr(40, 10));
    r.f2 = std::stod(l.substr(l.size() - 24, 12));
    r.sf2 = std::stod(l.substr(l.size() - 12, 12));
    rows[{phase, h, k, m}] = r;
  }
  return rows;
}

class Profile_Matching : public console_tests::In_Own_Folder<::testing::TestWithParam<Pm_Case>> {
 protected:
  Profile_Matching() : In_Own_Folder("rivano_pm_") {}
};

// The reflections that stand clear of every other one (both wavelengths, every phase) by
// the case's number of widths of the wider, and of the ends of the pattern by five widths, measured to ten
// per cent or better at the truth (a weak reflection's deviation in the file follows its
// intensity, and says nothing of how far an extraction may be off).
std::vector<Hkl_Key> Well_Separated(const Pm_Case& c, const std::map<Hkl_Key, Hkl_Row>& truth) {
  struct Peak {
    Hkl_Key key;
    double x, hw;
  };
  std::vector<Peak> peaks;
  auto position = [&](double s, double lambda) {
    if (c.dtt1 > 0.0) return c.dtt1 / (2.0 * s);
    const double a = lambda * s;
    return a < 1.0 ? 2.0 * std::asin(a) * 57.29577951308232 : 1.0e9;
  };
  for (const auto& [key, r] : truth) {
    peaks.push_back({key, position(r.s, c.lambda1), r.hw});
    if (c.lambda2 > 0.0) peaks.push_back({key, position(r.s, c.lambda2), r.hw});
  }
  std::vector<Hkl_Key> out;
  for (const auto& [key, r] : truth) {
    const double x = position(r.s, c.lambda1);
    if (x - 5.0 * r.hw < c.xmin || x + 5.0 * r.hw > c.xmax || !(r.sf2 <= 0.1 * r.f2)) continue;
    bool clear = true;
    for (const Peak& p : peaks)
      if (p.key != key && std::abs(p.x - x) < c.separation * std::max(p.hw, r.hw)) clear = false;
    if (clear) out.push_back(key);
  }
  return out;
}

TEST_P(Profile_Matching, ReachesTheMinimumWithTheTrueIntensities) {
  const Pm_Case& c = GetParam();
  const fs::path data = fs::path(RVS_TEST_DATA) / "profile_matching";
  std::vector<fs::path> dirs;
  std::vector<pid_t> pids;
  for (const int s : c.seeds) {
    const fs::path d = dir_ / ("noise_" + std::to_string(s));
    fs::create_directories(d);
    fs::copy_file(data / (c.code + "_sim.pcr"), d / ("noise_" + std::to_string(s) + ".pcr"));
    for (const std::string& suffix : {std::string(), std::string("_truth")}) fs::copy_file(data / (c.code + suffix + ".pcr"), d / (c.code + suffix + ".pcr"));
    dirs.push_back(d);
    pids.push_back(Start(d, {"noise_" + std::to_string(s)}));
  }
  std::vector<pid_t> truth_pids(dirs.size());
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const fs::path& d = dirs[i];
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "console.txt");
    const fs::path sim = d / ("noise_" + std::to_string(c.seeds[i]) + ".sim");
    fs::copy_file(sim, d / (c.code + ".dat"));
    fs::copy_file(sim, d / (c.code + "_truth.dat"));
    // Both runs write their screen to console.txt of their folder: the truth runs first.
    fs::create_directories(d / "truth");
    for (const std::string& name : {c.code + "_truth.pcr", c.code + "_truth.dat"}) fs::rename(d / name, d / "truth" / name);
    truth_pids[i] = Start(d / "truth", {c.code + "_truth"});
    pids[i] = Start(d, {c.code});
  }
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const int seed = c.seeds[i];
    SCOPED_TRACE("noise " + std::to_string(seed));
    const fs::path& d = dirs[i];
    ASSERT_EQ(Wait(truth_pids[i]), 0) << Slurp(d / "truth" / "console.txt");
    const int status = Wait(pids[i]);
    const std::string console = Slurp(d / "console.txt");
    ASSERT_EQ(status, 0) << console;
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;

    const std::string listing = Slurp(d / (c.code + ".out"));
    const std::vector<Refined> got = Refined_Parameters(listing);
    ASSERT_EQ(got.size(), c.truth.size());
    double zmax = 0.0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
      const double z = (got[k].value - c.truth[k]) / got[k].sigma;
      zmax = std::max(zmax, std::abs(z));
      EXPECT_LE(std::abs(z), 4.0) << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma
                                  << ", true " << c.truth[k];
    }

    const auto [rwp, chi2] = Rwp_Chi2(Slurp(d / (c.code + ".sum")));
    const auto [rwp_truth, chi2_truth] = Rwp_Chi2(Slurp(d / "truth" / (c.code + "_truth.sum")));
    ASSERT_GT(rwp, 0.0);
    ASSERT_GT(rwp_truth, 0.0);
    EXPECT_LE(rwp, rwp_truth);

    const std::map<Hkl_Key, Hkl_Row> truth = Read_Hkl(d / "truth" / (c.code + "_truth.hkl"));
    const std::map<Hkl_Key, Hkl_Row> fitted = Read_Hkl(d / (c.code + ".hkl"));
    int checked = 0;
    double imax = 0.0;
    for (const Hkl_Key& key : Well_Separated(c, truth)) {
      const auto f = fitted.find(key);
      ASSERT_NE(f, fitted.end()) << std::get<1>(key) << " " << std::get<2>(key) << " " << std::get<3>(key);
      ASSERT_GT(f->second.sf2, 0.0);
      const double z = (f->second.f2 - truth.at(key).f2) / f->second.sf2;
      imax = std::max(imax, std::abs(z));
      EXPECT_LE(std::abs(z), c.max_intensity_z) << "phase " << std::get<0>(key) << ", " << std::get<1>(key) << " " << std::get<2>(key)
                                  << " " << std::get<3>(key) << ": F2 " << f->second.f2 << " +/- " << f->second.sf2
                                  << ", true " << truth.at(key).f2;
      ++checked;
    }
    EXPECT_GE(checked, c.min_separated);
    // The figures of the case, for the record of the run.
    std::cout << "  " << c.code << " noise " << seed << ": Rwp " << rwp << " Chi2 " << chi2 << "; at the truth Rwp "
              << rwp_truth << " Chi2 " << chi2_truth << "; largest |refined - true|/sigma " << zmax << "; "
              << checked << " separated reflections, largest |F2 - true|/sigma " << imax << "\n";
  }
}

// The free intensities of one noise of a case: its pattern calculated under the code noise_1
// in `dir`, copied as the data file of each control file named.
class Free_Intensities : public console_tests::In_Own_Folder<> {
 protected:
  Free_Intensities() : In_Own_Folder("rivano_free_") {}
  void Calculate(const std::string& code, const std::vector<std::string>& runs) {
    const fs::path data = fs::path(RVS_TEST_DATA) / "profile_matching";
    fs::copy_file(data / (code + "_sim.pcr"), dir_ / "noise_1.pcr");
    ASSERT_EQ(Wait(Start(dir_, {"noise_1"})), 0) << Slurp(dir_ / "console.txt");
    for (const std::string& r : runs) {
      fs::copy_file(data / (r + ".pcr"), dir_ / (r + ".pcr"), fs::copy_options::overwrite_existing);
      fs::copy_file(dir_ / "noise_1.sim", dir_ / (r + ".dat"), fs::copy_options::overwrite_existing);
    }
  }
  // Runs `code` (its control file and data in dir_) on one thread and on seven, each in a folder
  // of its own, and expects the same files from both apart from the lines of the clock; returns
  // the two folders.
  std::vector<fs::path> Same_On_One_And_Seven_Threads(const std::string& code) {
    std::vector<fs::path> dirs;
    for (const char* threads : {"1", "7"}) {
      const fs::path d = dir_ / (code + "_threads_" + threads);
      fs::create_directories(d);
      for (const std::string& f : {code + ".pcr", code + ".dat"}) fs::copy_file(dir_ / f, d / f);
      ::setenv("RIVANO_THREADS", threads, 1);
      const int status = Wait(Start(d, {code}));
      ::unsetenv("RIVANO_THREADS");
      EXPECT_EQ(status, 0) << Slurp(d / "console.txt");
      dirs.push_back(d);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dirs[0])) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& f : {code + ".out", code + ".sum", code + ".prf", code + ".hkl"})
      EXPECT_TRUE(std::find(names.begin(), names.end(), f) != names.end()) << f;
    for (const std::string& f : names) {
      EXPECT_TRUE(fs::exists(dirs[1] / f)) << f;
      if (fs::exists(dirs[1] / f))
        EXPECT_TRUE(console_tests::Without_Clock(dirs[0] / f) == console_tests::Without_Clock(dirs[1] / f))
            << f << " differs at 7 threads";
    }
    return dirs;
  }
  // The screen of a run of `code` (exit status 0 expected).
  std::string Run(const std::string& code) {
    const int status = Wait(Start(dir_, {code}));
    std::string console = Slurp(dir_ / "console.txt");
    EXPECT_EQ(status, 0) << console;
    return console;
  }
};

// The lines " => R-Factors: Rp Rwp Chi2: ..." of a screen, one per cycle, then the closing ones.
std::vector<std::string> R_Factor_Lines(const std::string& console) {
  std::vector<std::string> out;
  std::istringstream in(console);
  std::string l;
  while (std::getline(in, l))
    if (l.find("=> R-Factors:") != std::string::npos) out.push_back(l);
  return out;
}
double Rwp_Of(const std::string& line) {
  std::istringstream in(line.substr(line.find("R-Factors:") + 10));
  double rp = 0.0, rwp = -1.0;
  in >> rp >> rwp;
  return rwp;
}

// Two cycles with nothing refined, from the true profile: the free intensities alone move.
// They start from estimates of the observed counts at each peak (Ka2 twins sharing their Ka1
// reflection's), far from what the observed profile gives; before the first cycle they are
// the least-squares intensities of that profile, so the first cycle's profile already fits as
// the true model does, and the second, from the intensities the first cycle's update gave, is
// no worse. The optimised calculation modes (Opt 1) take the
// intensities too.
TEST_F(Free_Intensities, TwoCyclesWithNothingRefinedChangeTheProfile) {
  ASSERT_NO_FATAL_FAILURE(Calculate("corundum_pm", {"corundum_pm_still", "corundum_pm_truth"}));
  const double truth = Rwp_Of(R_Factor_Lines(Run("corundum_pm_truth")).at(0));
  const std::string text = Slurp(dir_ / "corundum_pm_still.pcr");
  for (const int opt : {0, 1}) {
    SCOPED_TRACE("Opt " + std::to_string(opt));
    // Opt is the 18th value of the job line, the third line of the file.
    std::istringstream in(text);
    std::string out, l;
    for (int n = 1; std::getline(in, l); ++n) {
      if (n == 3) l.replace(l.size() - 5, 1, std::to_string(opt));
      out += l + "\n";
    }
    std::ofstream(dir_ / "corundum_pm_still.pcr", std::ios::binary) << out;
    const std::vector<std::string> r = R_Factor_Lines(Run("corundum_pm_still"));
    ASSERT_GE(r.size(), 2u);
    const double first = Rwp_Of(r[0]), second = Rwp_Of(r[1]);
    EXPECT_LT(std::abs(first - truth), 0.05 * truth) << r[0] << ", at the truth " << truth;
    EXPECT_LE(second, first) << r[0] << "\n" << r[1];
    EXPECT_LT(std::abs(second - truth), 0.05 * truth) << r[1] << ", at the truth " << truth;
  }
}

// F2 of every row of a reflection file (the last two fields are F2 and its deviation), by
// phase and indices.
std::map<Hkl_Key, Hkl_Row> Read_Hkl_F2(const fs::path& path) {
  std::map<Hkl_Key, Hkl_Row> rows;
  std::istringstream in(Slurp(path));
  std::string l;
  int phase = 0;
  while (std::getline(in, l)) {
    if (l.rfind(">Phase no.:", 0) == 0) phase = std::stoi(l.substr(11, 4));
    std::istringstream f(l);
    std::vector<std::string> t;
    for (std::string w; f >> w;) t.push_back(w);
    if (phase == 0 || t.size() < 9 || l[0] == '!') continue;
    try {
      Hkl_Row r;
      r.f2 = std::stod(t[t.size() - 2]);
      rows[{phase, std::stoi(t[0]), std::stoi(t[1]), std::stoi(t[2])}] = r;
    } catch (const std::exception&) {
    }
  }
  return rows;
}

// The pairs h k l / k h l of the truth's reflection file (at one position in corundum's R -3 c
// and apatite's P 63/m) in the files of the runs `free` (no atoms) and `atoms` (with atoms):
// each pair shared equally without atoms, in the truth's ratio with them. Returns the pairs
// seen.
int Check_Pairs(const fs::path& dir, const std::string& free_run, const std::string& atoms_run, const std::string& truth_run) {
  const std::map<Hkl_Key, Hkl_Row> free = Read_Hkl_F2(dir / (free_run + ".hkl"));
  const std::map<Hkl_Key, Hkl_Row> with_atoms = Read_Hkl_F2(dir / (atoms_run + ".hkl"));
  const std::map<Hkl_Key, Hkl_Row> calculated = Read_Hkl_F2(dir / (truth_run + ".hkl"));
  int pairs = 0;
  for (const auto& [key, row] : calculated) {
    const auto [p, h, k, l] = key;
    if (h >= k) continue;
    const Hkl_Key twin{p, k, h, l};
    if (!calculated.count(twin) || !free.count(key) || !free.count(twin) || !with_atoms.count(key) || !with_atoms.count(twin))
      continue;
    SCOPED_TRACE(std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l));
    ++pairs;
    const double a = free.at(key).f2, b = free.at(twin).f2;
    EXPECT_NEAR(a, b, 2.0e-3 * (a + b) + 0.002);
    const double ca = calculated.at(key).f2, cb = calculated.at(twin).f2;
    const double wa = with_atoms.at(key).f2, wb = with_atoms.at(twin).f2;
    // (A pair that the least squares leave without intensity has no ratio to keep.)
    if (ca + cb > 1.0 && wa + wb > 0.01 * (ca + cb)) {
      EXPECT_NEAR(wa / (wa + wb), ca / (ca + cb), 2.0e-3);
    }
  }
  return pairs;
}

// Reflections at one position cannot be told apart by the pattern: they share their intensity
// in the ratio they start with, equal without atoms, that of the squared structure factors of
// a phase that carries atoms (the truth's file). A phase with atoms starts from their squared
// structure factors, and its first cycle fits no worse than the calculation of the same model
// as a Rietveld phase: the free intensities of a cycle are the least-squares ones of its
// profile.
TEST_F(Free_Intensities, ReflectionsAtOnePositionKeepTheRatioTheyStartWith) {
  ASSERT_NO_FATAL_FAILURE(Calculate("corundum_pm", {"corundum_pm", "corundum_pm_atoms", "corundum_pm_truth"}));
  const std::string truth_console = Run("corundum_pm_truth");
  const std::vector<std::string> atoms = R_Factor_Lines(Run("corundum_pm_atoms"));
  const std::vector<std::string> truth = R_Factor_Lines(truth_console);
  ASSERT_FALSE(atoms.empty());
  ASSERT_FALSE(truth.empty());
  EXPECT_LE(Rwp_Of(atoms[0]), Rwp_Of(truth[0])) << atoms[0] << "\n" << truth[0];
  Run("corundum_pm");
  EXPECT_GE(Check_Pairs(dir_, "corundum_pm", "corundum_pm_atoms", "corundum_pm_truth"), 1);
}

// The same in Laue class 6/m, where every h k l with h and k apart has its k h l at its
// position: the profile matching at the truth, without atoms and with them.
TEST_F(Free_Intensities, PairsOfAHexagonalPhaseKeepTheirRatio) {
  ASSERT_NO_FATAL_FAILURE(Calculate("apatite_pm", {"apatite_pm_still", "apatite_pm_atoms", "apatite_pm_truth"}));
  for (const char* r : {"apatite_pm_still", "apatite_pm_atoms", "apatite_pm_truth"}) Run(r);
  EXPECT_GE(Check_Pairs(dir_, "apatite_pm_still", "apatite_pm_atoms", "apatite_pm_truth"), 50);
}

// With Opt 1 and a last phase with atoms the cycle report computes no R-factors, so the free
// intensities of the first phase cannot move; with nothing refined Chi2 stays as it is. The
// run says so once and never that it converged.
TEST_F(Free_Intensities, ChiSquaredThatCannotChangeIsNoConvergence) {
  ASSERT_NO_FATAL_FAILURE(Calculate("two_phase_pm", {"two_phase_pm_mixed"}));
  const std::string console = Run("two_phase_pm_mixed");
  EXPECT_EQ(console.find("Convergence reached"), std::string::npos) << console;
  const std::string said = "nothing is refined and no free intensity moved: Chi2 cannot change";
  const std::size_t at = console.find(said);
  ASSERT_NE(at, std::string::npos) << console;
  EXPECT_EQ(console.find(said, at + 1), std::string::npos);
  EXPECT_NE(Slurp(dir_ / "two_phase_pm_mixed.out").find(said), std::string::npos);
  const std::vector<std::string> r = R_Factor_Lines(console);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0], r[1]);
  EXPECT_EQ(r[1], r[2]);
}

// The two-phase profile matching from its perturbed start (the free intensities of both
// phases coupled into the cycles' equations, their overlaps factored) writes the same files on
// one thread and on seven, apart from the lines of the clock.
TEST_F(Free_Intensities, TwoPhaseRunIsTheSameAtOneAndSevenThreads) {
  ASSERT_NO_FATAL_FAILURE(Calculate("two_phase_pm", {"two_phase_pm"}));
  const std::vector<fs::path> dirs = Same_On_One_And_Seven_Threads("two_phase_pm");
  EXPECT_NE(Slurp(dirs[0] / "console.txt").find("Convergence reached at this CYCLE"), std::string::npos);
}

// Excluded regions over both ends of the pattern, round reflections whose tails reach outside
// (2 2 2, 4 4 0) and round whole peaks: the free intensity of a reflection in a region is fitted
// to its tails outside it (held at its start, those tails alone made Chi2 5.9), one wholly inside
// has no points and keeps its value, and the run ends where the whole pattern's does, the
// same on one thread and on seven.
TEST_F(Free_Intensities, ExcludedRegionsTakeOnlyTheirPoints) {
  ASSERT_NO_FATAL_FAILURE(Calculate("y2o3_pm", {"y2o3_pm", "y2o3_pm_excluded"}));
  const std::string whole = Run("y2o3_pm");
  const std::vector<std::string> r = R_Factor_Lines(whole);
  ASSERT_FALSE(r.empty());
  auto chi2 = [](const std::string& l) { return std::stod(l.substr(l.find("Chi2:") + 5, 10)); };
  const std::vector<fs::path> dirs = Same_On_One_And_Seven_Threads("y2o3_pm_excluded");
  const std::string console = Slurp(dirs[0] / "console.txt");
  EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  const std::vector<std::string> e = R_Factor_Lines(console);
  ASSERT_FALSE(e.empty());
  EXPECT_LT(chi2(e.back()), 1.1 * chi2(r.back())) << e.back() << "\n" << r.back();
  // Zero, 3 background coefficients, U, V, W, a: within four deviations of the truth.
  const std::vector<double> truth = {-0.010, Counting_Level(300.0), -25.0, 30.0, 0.078, -0.20, 0.25, 10.604};
  const std::vector<Refined> got = Refined_Parameters(Slurp(dirs[0] / "y2o3_pm_excluded.out"));
  ASSERT_EQ(got.size(), truth.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
    EXPECT_LE(std::abs(got[k].value - truth[k]) / got[k].sigma, 4.0)
        << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma << ", true " << truth[k];
  }
  const std::string hkl = Slurp(dirs[0] / "y2o3_pm_excluded.hkl");
  EXPECT_EQ(hkl.find("nan"), std::string::npos);
  EXPECT_EQ(hkl.find("*"), std::string::npos);
  // The reflections in the pattern's points are listed; 4 4 0 (in a region) is not.
  EXPECT_NE(hkl.find("\n   2   1   1      24"), std::string::npos) << hkl;
  EXPECT_EQ(hkl.find("\n   4   4   0"), std::string::npos) << hkl;
}

// The next run of a profile matching from the control file it wrote (Pcr 2: CODE.new, whose
// phase reads its reflections and intensities from the per-phase file CODE1.hkl, Irf 2) fits
// as the run did: the file lists the whole reflection list of the phase, those in the excluded
// regions and beyond the ends of the pattern too, and the reading keeps them (it lost 2 2 2
// and 4 4 0, whose tails outside their regions then stood unfitted: Chi2 22.3 for 1.01).
TEST_F(Free_Intensities, RunFromItsOwnFilesFitsAsItDid) {
  ASSERT_NO_FATAL_FAILURE(Calculate("y2o3_pm", {"y2o3_pm_excluded"}));
  // Pcr is the fifth value of the flag line, the fifth line of the file.
  std::istringstream in(Slurp(dir_ / "y2o3_pm_excluded.pcr"));
  std::string text, l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n == 5) l.replace(19, 1, "2");
    text += l + "\n";
  }
  std::ofstream(dir_ / "y2o3_pm_excluded.pcr", std::ios::binary) << text;
  const std::vector<std::string> first = R_Factor_Lines(Run("y2o3_pm_excluded"));
  ASSERT_FALSE(first.empty());
  const std::string phase_file = Slurp(dir_ / "y2o3_pm_excluded1.hkl");
  EXPECT_NE(phase_file.find("\n   4   4   0   12"), std::string::npos) << phase_file;
  const std::string generated = " => The number of reflections generated is:    130";
  ASSERT_NE(Slurp(dir_ / "y2o3_pm_excluded.out").find(generated), std::string::npos);
  fs::copy_file(dir_ / "y2o3_pm_excluded.new", dir_ / "again.pcr");
  fs::copy_file(dir_ / "y2o3_pm_excluded1.hkl", dir_ / "again1.hkl");
  fs::copy_file(dir_ / "y2o3_pm_excluded.dat", dir_ / "again.dat");
  const std::string console = Run("again");
  EXPECT_NE(Slurp(dir_ / "again.out").find("The Number of Reflections read for phase     1 and pattern#   1 is:    130"),
            std::string::npos);
  EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  const std::vector<std::string> again = R_Factor_Lines(console);
  ASSERT_FALSE(again.empty());
  auto chi2 = [](const std::string& s) { return std::stod(s.substr(s.find("Chi2:") + 5, 10)); };
  EXPECT_LT(chi2(again.front()), 1.02 * chi2(first.back())) << again.front() << "\n" << first.back();
  EXPECT_LT(chi2(again.back()), 1.02 * chi2(first.back())) << again.back() << "\n" << first.back();

  // The written control file copied without its reflection list: the stop says what Irf 2
  // asks for and how to do without the list.
  fs::copy_file(dir_ / "y2o3_pm_excluded.new", dir_ / "alone.pcr");
  fs::copy_file(dir_ / "y2o3_pm_excluded.dat", dir_ / "alone.dat");
  EXPECT_EQ(Wait(Start(dir_, {"alone"}, RIVANOC_PATH, {}, dir_ / "errors.txt")), 1);
  const std::string note = " => Irf 2: phase 1 reads its reflections from alone1.hkl: put that file beside the control "
                           "file, or set Irf 0 to generate them from the cell and the space group";
  EXPECT_NE(Slurp(dir_ / "console.txt").find(note), std::string::npos) << Slurp(dir_ / "console.txt");
  EXPECT_NE(Slurp(dir_ / "alone.out").find(note), std::string::npos);
  // With the stop where the user looks for it afterwards: standard error and the summary.
  EXPECT_NE(Slurp(dir_ / "errors.txt").find(note), std::string::npos) << Slurp(dir_ / "errors.txt");
  EXPECT_NE(Slurp(dir_ / "alone.sum").find(note), std::string::npos) << Slurp(dir_ / "alone.sum");
}

// A Rietveld phase switched to profile matching (Jbt 2) with the codes of its scale and its
// atoms left: the run cannot start, and the stop names each parameter no point depends on,
// with the value whose code it was, on standard error and in the summary as on the screen.
TEST_F(Free_Intensities, ProfileMatchingWithTheCodesOfItsAtomsNamesThem) {
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  for (const char* f : {"rutile.dat"}) fs::copy_file(ex / f, dir_ / f);
  const std::string text = console_tests::With_Field(Slurp(ex / "rutile.pcr"), "!Nat Dis Ang", 6, "2");
  ASSERT_NE(text, Slurp(ex / "rutile.pcr"));
  std::ofstream(dir_ / "rutile.pcr", std::ios::binary) << text;
  EXPECT_EQ(Wait(Start(dir_, {"rutile"}, RIVANOC_PATH, {}, dir_ / "errors.txt")), 1);
  const std::vector<std::string> named = {
      " => Parameter no.   6 is refined, but no point of the patterns depends on it: its code is that of the scale "
      "of phase 1, which a profile-matching phase (Jbt 2) keeps fixed; fix it, or number the codes again",
      " => Parameter no.  13 is refined, but no point of the patterns depends on it: its code is that of Biso of atom "
      "Ti of phase 1, and a profile-matching phase (Jbt 2) takes no atoms; fix it, or number the codes again"};
  for (const std::string& l : named) {
    EXPECT_NE(Slurp(dir_ / "errors.txt").find(l), std::string::npos) << Slurp(dir_ / "errors.txt");
    EXPECT_NE(Slurp(dir_ / "rutile.sum").find(l), std::string::npos);
  }
  EXPECT_NE(Slurp(dir_ / "rutile.out").find(" => Hole in the matrix!, element  12 in the Normal matrix is missing"),
            std::string::npos);
}

// The free intensities of a cycle are the least-squares ones of its profile, reached in the
// cycle they are formed: with the profile held at the truth (nothing refined) the first
// cycle's Chi2 is the run's, and the second cycle converges.
TEST_F(Free_Intensities, IntensitiesAtTheirOptimumInTheCycleTheyAreFormed) {
  ASSERT_NO_FATAL_FAILURE(Calculate("lapo4_pm", {"lapo4_pm_still"}));
  const std::string console = Run("lapo4_pm_still");
  const std::vector<std::string> r = R_Factor_Lines(console);
  ASSERT_GE(r.size(), 2u);
  auto chi2 = [](const std::string& l) { return std::stod(l.substr(l.find("Chi2:") + 5, 10)); };
  EXPECT_NEAR(chi2(r[0]), chi2(r[1]), 1.0e-3 * chi2(r[1])) << r[0] << "\n" << r[1];
  EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  EXPECT_EQ(r.size(), 3u) << console;   // two cycles and the closing lines
}

// The deviations of a profile matching are scaled by the reduced Chi2 of its points with the
// free intensities counted among what the fit took: they use up a good share of the degrees
// of freedom (about 410 intensities on the 2801 points of the LaPO4 case), so a model that
// fits to the noise, with the right variances, gives a weighted residual S well below
// N - P. The same fit on the same counts given twice the deviations' true size is scaled by
// that Chi2 once it is above 1: its deviations are those of the right variances times
// sqrt(min(chi2, 1)), chi2 = S / (N - P - m) of the right ones, m the reflections with an
// intensity whose peak reaches the pattern (those at zero give no column). Counted as no
// degree of freedom, m made them sqrt(S / (N - P)) = 0.92 times those. Both runs make the
// same 30 cycles (no convergence by the shifts): the fits are the same, their weights one
// factor apart.
TEST_F(Free_Intensities, DeviationsCountTheIntensitiesAmongTheDegreesOfFreedom) {
  ASSERT_NO_FATAL_FAILURE(Calculate("lapo4_pm", {}));
  std::istringstream sim(Slurp(dir_ / "noise_1.sim"));
  double x0 = 0.0, step = 0.0, x1 = 0.0;
  std::string head;
  std::getline(sim, head);
  std::istringstream(head) >> x0 >> step >> x1;
  std::vector<double> y;
  for (double v = 0.0; sim >> v;) y.push_back(v);
  ASSERT_EQ(y.size(), 2801u);
  std::string pcr = Slurp(fs::path(RVS_TEST_DATA) / "profile_matching" / "lapo4_pm.pcr");
  {
    // Ins 10 (the eleventh flag of the second flag line), 30 cycles with eps 1e-4.
    const std::string flags = "   0   0   1   0   0   0   0   0   0   1   0   0   0   2   0   0   0";
    const std::size_t at = pcr.find(flags);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, flags.size(), "   0   0   1   0   0   0   0   0   0   1  10   0   0   2   0   0   0");
    const std::size_t ncy = pcr.find("\n 60  0.10");
    ASSERT_NE(ncy, std::string::npos);
    pcr.replace(ncy, 10, "\n 30  0.0001");
  }
  auto run = [&](const std::string& name, double divide) {
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    std::ofstream(d / "lapo4_pm.pcr", std::ios::binary) << pcr;
    std::ofstream dat(d / "lapo4_pm.dat");
    dat << "XYDATA\nINTER 1 1 0\nTEMP 300\nLaPO4 noise 1\n counts, deviations\n of the counts\n";
    char line[80];
    for (std::size_t i = 0; i < y.size(); ++i) {
      std::snprintf(line, sizeof line, "%12.5f %14.4f %12.6f\n", x0 + step * static_cast<double>(i), y[i],
                    std::sqrt(std::max(y[i], 1.0)) / divide);
      dat << line;
    }
    dat.close();
    EXPECT_EQ(Wait(Start(d, {"lapo4_pm"})), 0) << Slurp(d / "console.txt");
    return d;
  };
  const fs::path right = run("right", 1.0), half = run("half", 2.0);
  const std::vector<Refined> a = Refined_Parameters(Slurp(right / "lapo4_pm.out"));
  const std::vector<Refined> b = Refined_Parameters(Slurp(half / "lapo4_pm.out"));
  ASSERT_EQ(a.size(), 11u);
  ASSERT_EQ(b.size(), a.size());
  // S and N - P from the summary's block of all points: " => N-P+C:" and its Chi2.
  const std::string sum = Slurp(right / "lapo4_pm.sum");
  const std::size_t block = sum.rfind("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS");
  ASSERT_NE(block, std::string::npos);
  const double dof = std::stod(sum.substr(sum.find("N-P+C:", block) + 6, 10));
  const double S = dof * std::stod(sum.substr(sum.find("Chi2:", block) + 5, 10));
  EXPECT_EQ(dof, 2790.0);
  // m from the reflection file (Hkl 2: 2theta and width in columns 31-50, F2 and its deviation
  // the last two fields): the reflections with F2 > 0 whose peak (Wdt 8 widths) reaches 10-150.
  int m = 0;
  std::istringstream hkl(Slurp(right / "lapo4_pm.hkl"));
  for (std::string l; std::getline(hkl, l);) {
    if (l.size() < 74 || l[0] == '!' || l[0] == '>' || l.find("Mult") != std::string::npos) continue;
    const double two_theta = std::stod(l.substr(30, 10)), width = std::stod(l.substr(40, 10));
    const double f2 = std::stod(l.substr(l.size() - 24, 12));
    m += f2 > 0.0 && two_theta + 8.0 * width > 10.0 && two_theta - 8.0 * width < 150.0;
  }
  EXPECT_GT(m, 350);
  EXPECT_LT(m, 480);
  const double chi2 = S / (dof - m);
  EXPECT_LT(S / dof, 0.9);
  EXPECT_NEAR(chi2, 1.0, 0.05);
  const double ratio = std::sqrt(std::min(chi2, 1.0));
  for (std::size_t k = 0; k < a.size(); ++k)
    EXPECT_NEAR(b[k].sigma / a[k].sigma, ratio, 0.004)
        << "parameter " << k + 1 << ": " << b[k].sigma << " against " << a[k].sigma << "; S " << S << ", N - P " << dof
        << ", m " << m;
}

// The LaPO4 profile matching from its perturbed start, and from that start with the true
// U, V, W or the true zero: each reaches the minimum within 40 cycles and says so, without a
// warning.
TEST_F(Free_Intensities, MonoclinicStartsConvergeWithinFortyCycles) {
  ASSERT_NO_FATAL_FAILURE(Calculate("lapo4_pm", {"lapo4_pm"}));
  const std::string start = Slurp(dir_ / "lapo4_pm.pcr");
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> runs = {
      {"as_given", {"", ""}},
      {"true_widths", {"   0.101400  -0.140000   0.325000", "   0.078000  -0.200000   0.250000"}},
      {"true_zero", {"  0.02000  11.0  0.00000", " -0.01000  11.0  0.00000"}}};
  std::vector<pid_t> pids;
  for (const auto& [name, change] : runs) {
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    std::string text = start;
    if (!change.first.empty()) {
      const std::size_t at = text.find(change.first);
      ASSERT_NE(at, std::string::npos) << change.first;
      text.replace(at, change.first.size(), change.second);
    }
    std::ofstream(d / "lapo4_pm.pcr", std::ios::binary) << text;
    fs::copy_file(dir_ / "lapo4_pm.dat", d / "lapo4_pm.dat");
    pids.push_back(Start(d, {"lapo4_pm"}));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].first);
    ASSERT_EQ(Wait(pids[i]), 0);
    const std::string console = Slurp(dir_ / runs[i].first / "console.txt");
    const std::string said = " =>  Convergence reached at this CYCLE !!!!: CYCLE No.";
    const std::size_t at = console.find(said);
    ASSERT_NE(at, std::string::npos) << console;
    EXPECT_LE(std::stoi(console.substr(at + said.size(), 6)), 40) << console;
    EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;
  }
}

// A run stopped by its number of cycles before the test of convergence is met says so, and
// why, and never that it converged.
TEST_F(Free_Intensities, StoppedBeforeTheMinimumSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(Calculate("lapo4_pm", {"lapo4_pm_user1"}));
  // Three cycles.
  const std::string text = Slurp(dir_ / "lapo4_pm_user1.pcr");
  const std::size_t at = text.find("\n100  0.10");
  ASSERT_NE(at, std::string::npos);
  std::string cut = text;
  cut.replace(at, 4, "\n  3");
  std::ofstream(dir_ / "lapo4_pm_user1.pcr", std::ios::binary) << cut;
  const std::string console = Run("lapo4_pm_user1");
  EXPECT_EQ(console.find("Convergence reached"), std::string::npos) << console;
  const std::string said = " => WARNING: the profile matching stopped after cycle   3 without reaching a minimum: ";
  EXPECT_NE(console.find(said), std::string::npos) << console;
  EXPECT_NE(Slurp(dir_ / "lapo4_pm_user1.sum").find(said), std::string::npos);
}

// A monoclinic and a triclinic case from a user's starts (every cell length 0.3 % off, each
// refined angle 0.1 degrees, the zero 0.03 degrees, U, V and W 30 %, a flat background at the
// mean count): every start reaches the minimum and says so, every refined value within three
// deviations of the truth, all at one Chi2 no higher than the truth's; and the per-phase
// reflection file gives from a start the intensities (Q) of the run started at the truth, its
// angle factors those of the final cell.
struct User_Case {
  std::string code;
  std::vector<double> truth;
  // The starts of the case (<code>_user<n>.pcr) that the test runs.
  std::vector<int> starts = {1, 2, 3, 4};
};
class User_Starts : public console_tests::In_Own_Folder<::testing::TestWithParam<User_Case>> {
 protected:
  User_Starts() : In_Own_Folder("rivano_user_") {}
};
void PrintTo(const User_Case& c, std::ostream* os) { *os << c.code; }

// The rows of a per-phase reflection file: indices, Q and its deviation.
std::map<std::tuple<int, int, int>, std::pair<double, double>> Read_Phase_Hkl(const fs::path& path) {
  std::map<std::tuple<int, int, int>, std::pair<double, double>> rows;
  std::istringstream in(Slurp(path));
  std::string l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n <= 2) continue;
    std::istringstream f(l);
    int h = 0, k = 0, m = 0, mult = 0;
    double q = 0.0, sq = 0.0;
    if (f >> h >> k >> m >> mult >> q >> sq) rows[{h, k, m}] = {q, sq};
  }
  return rows;
}

TEST_P(User_Starts, EveryStartReachesTheTruth) {
  const User_Case& c = GetParam();
  const fs::path data = fs::path(RVS_TEST_DATA) / "profile_matching";
  fs::copy_file(data / (c.code + "_sim.pcr"), dir_ / "noise_1.pcr");
  ASSERT_EQ(Wait(Start(dir_, {"noise_1"})), 0) << Slurp(dir_ / "console.txt");
  std::vector<std::string> runs = {c.code + "_truth"};
  for (const int s : c.starts) runs.push_back(c.code + "_user" + std::to_string(s));
  if (fs::exists(data / (c.code + "_from_truth.pcr"))) runs.push_back(c.code + "_from_truth");
  std::vector<pid_t> pids;
  for (const std::string& r : runs) {
    const fs::path d = dir_ / r;
    fs::create_directories(d);
    fs::copy_file(data / (r + ".pcr"), d / (r + ".pcr"));
    fs::copy_file(dir_ / "noise_1.sim", d / (r + ".dat"));
    pids.push_back(Start(d, {r}));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(Wait(pids[i]), 0) << Slurp(dir_ / runs[i] / "console.txt");
  const auto [rwp_truth, chi2_truth] = Rwp_Chi2(Slurp(dir_ / runs[0] / (runs[0] + ".sum")));
  ASSERT_GT(chi2_truth, 0.0);
  double chi2_first = 0.0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const std::string& r = runs[i];
    SCOPED_TRACE(r);
    const std::string console = Slurp(dir_ / r / "console.txt");
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;
    const std::vector<Refined> got = Refined_Parameters(Slurp(dir_ / r / (r + ".out")));
    ASSERT_EQ(got.size(), c.truth.size());
    double zmax = 0.0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
      const double z = (got[k].value - c.truth[k]) / got[k].sigma;
      zmax = std::max(zmax, std::abs(z));
      EXPECT_LE(std::abs(z), 3.0) << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma << ", true "
                                  << c.truth[k];
    }
    const auto [rwp, chi2] = Rwp_Chi2(Slurp(dir_ / r / (r + ".sum")));
    EXPECT_LE(chi2, chi2_truth);
    if (i == 1) chi2_first = chi2;
    EXPECT_NEAR(chi2, chi2_first, 0.01 * chi2_first);
    std::cout << "  " << r << ": Rwp " << rwp << " Chi2 " << chi2 << "; at the truth Rwp " << rwp_truth << " Chi2 " << chi2_truth
              << "; largest |refined - true|/sigma " << zmax << "\n";
  }
  if (runs.back() != c.code + "_from_truth") return;
  // Q of the per-phase file: from the first start as from the truth.
  const auto from_truth = Read_Phase_Hkl(dir_ / runs.back() / (runs.back() + "1.hkl"));
  const auto from_start = Read_Phase_Hkl(dir_ / runs[1] / (runs[1] + "1.hkl"));
  ASSERT_GT(from_truth.size(), 100u);
  int compared = 0;
  double worst = 0.0;
  for (const auto& [key, q] : from_truth) {
    const auto f = from_start.find(key);
    if (f == from_start.end() || !(q.second > 0.0) || q.first < 10.0 * q.second) continue;
    ++compared;
    worst = std::max(worst, std::abs(f->second.first - q.first) / q.second);
  }
  EXPECT_GT(compared, 50);
  EXPECT_LT(worst, 0.25) << "largest |Q(start) - Q(truth)| / sigma";
  std::cout << "  Q of " << compared << " strong reflections from the start against from the truth: largest difference "
            << worst << " sigma\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, User_Starts,
                         ::testing::Values(User_Case{"lapo4_pm", {-0.010, 300.0, -25.0, 30.0, 0.078, -0.20, 0.25, 6.8313, 7.0705,
                                                                   6.5034, 103.27}},
                                           User_Case{"triclinic_pm", {0.020, 250.0, -20.0, 25.0, 0.070, -0.18, 0.22, 5.1230,
                                                                       5.8320, 6.4710, 97.30, 103.80, 91.60}}),
                         [](const auto& info) { return info.param.code; });

// Profile matching from a cell whose lengths alone are off, the other values true: the list
// generated at the start cell holds none of the reflections that the refined cell brings
// into the range of the pattern (at 0.2 % too small six at the high angles of the Y2O3
// pattern, which ended at Chi2 1.079 where the list of the true cell reaches 1.071), and
// holds those that it takes out. The list is generated again when that happens, and the
// listing says so; every start then ends at the minimum of the run started from the true
// cell: "convergence reached" with the last cycle not raising Chi2, the same global Chi2,
// and the per-phase reflection files (the lists that the control file written reads next)
// with the same reflections.
std::vector<double> Global_Chi2_Values(const std::string& console) {
  std::vector<double> out;
  const std::string key = "Global user-weighted Chi2 (Bragg contrib.):";
  for (std::size_t at = console.find(key); at != std::string::npos; at = console.find(key, at + 1))
    out.push_back(std::stod(console.substr(at + key.size(), 14)));
  return out;
}

class List_Follows_Cell : public Free_Intensities, public ::testing::WithParamInterface<std::pair<std::string, int>> {};

TEST_P(List_Follows_Cell, FromStartsWithTheCellOff) {
  const std::string code = GetParam().first;
  const int phases = GetParam().second;
  const std::vector<std::string> starts = code == "y2o3_pm"      ? std::vector<std::string>{"997", "998", "1003"}
                                          : code == "two_phase_pm" ? std::vector<std::string>{"998", "1003"}
                                                                   : std::vector<std::string>{"997"};
  // The list of corundum at 0.998 of its cell holds the reflections of the true cell: nothing
  // need be generated again (a run whose cell passes beyond the true one on its way may
  // still do so twice, a reflection coming in and leaving again).
  auto regenerated = [&code](const std::string& f) { return !(code == "two_phase_pm" && f == "998"); };
  std::vector<std::string> runs = {code + "_cell1000"};
  for (const std::string& f : starts) runs.push_back(code + "_cell" + f);
  ASSERT_NO_FATAL_FAILURE(Calculate(code, runs));
  // Each run in a folder of its own, the reference (the true cell) first.
  std::vector<pid_t> pids;
  for (const std::string& r : runs) {
    fs::create_directories(dir_ / r);
    for (const char* ext : {".pcr", ".dat"}) fs::rename(dir_ / (r + ext), dir_ / r / (r + ext));
    pids.push_back(Start(dir_ / r, {r}));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(Wait(pids[i]), 0) << Slurp(dir_ / runs[i] / "console.txt");
  const std::string said = "the reflection list is generated again with the refined cell";
  const std::vector<double> reference = Global_Chi2_Values(Slurp(dir_ / runs[0] / "console.txt"));
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(Slurp(dir_ / runs[0] / (runs[0] + ".out")).find(said), std::string::npos);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const std::string& r = runs[i];
    SCOPED_TRACE(r);
    const std::string console = Slurp(dir_ / r / "console.txt");
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;
    if (regenerated(starts[i - 1])) {
      EXPECT_NE(Slurp(dir_ / r / (r + ".out")).find(" => Phase  1 in pattern#  1: " + said), std::string::npos);
    }
    const std::vector<double> chi2 = Global_Chi2_Values(console);
    ASSERT_GE(chi2.size(), 2u);
    EXPECT_LE(chi2.back(), chi2[chi2.size() - 2] * (1.0 + 1.0e-5)) << "the last cycle raised Chi2";
    EXPECT_NEAR(chi2.back(), reference.back(), 2.0e-4 * reference.back());
    for (int p = 1; p <= phases; ++p) {
      std::map<std::tuple<int, int, int>, std::pair<double, double>> got =
          Read_Phase_Hkl(dir_ / r / (r + std::to_string(p) + ".hkl"));
      const auto want = Read_Phase_Hkl(dir_ / runs[0] / (runs[0] + std::to_string(p) + ".hkl"));
      ASSERT_FALSE(want.empty());
      std::vector<std::tuple<int, int, int>> a, b;
      for (const auto& [k, v] : got) a.push_back(k);
      for (const auto& [k, v] : want) b.push_back(k);
      EXPECT_EQ(a, b) << "phase " << p << ": " << a.size() << " reflections, " << b.size() << " from the true cell";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, List_Follows_Cell,
                         ::testing::Values(std::make_pair(std::string("y2o3_pm"), 1), std::make_pair(std::string("two_phase_pm"), 2),
                                           std::make_pair(std::string("rutile_tof_pm"), 1)),
                         [](const auto& info) { return info.param.first; });


INSTANTIATE_TEST_SUITE_P(Cases, Profile_Matching, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.code; });

}  // namespace
