// Refinements whose values reach the bounds that the cycles keep them within, and whose widths
// reach the edges of their clamps, run by rivanoc as a child process.
//
// A value that a safeguard replaces by its bound (a negative isotropic extinction by 1e-5, a
// negative Y by 0.0001) is held there, out of the normal equations, while the step would take
// it across again: the other values then converge to the fit with it at the bound, which an
// independent weighted least-squares fit with it held gives (scripts/make-extinction-bound-cases,
// numpy and scipy; its numbers in data/extinction_bound/reference.txt), and the end of the run
// names it. A step that would take the Gaussian width of reflections across the edge of its
// clamp is solved again with those widths held at their edges: refinements started far from the
// true cell reach it (silicon from cells 0.3 % off with every value refined, rutile from 0.5 %).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

fs::path Data() { return fs::path(RVS_TEST_DATA); }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class Value_Bounds : public console_tests::In_Own_Folder<::testing::Test> {
 protected:
  Value_Bounds() : In_Own_Folder("rivano_value_bounds_") {}
};

// The independent fit of a case: the 13 values other than Ext1 with their deviations.
struct Held_Fit {
  std::string name;
  double e_free = 0.0;
  std::vector<std::pair<double, double>> values;
};

std::vector<Held_Fit> Reference() {
  std::vector<Held_Fit> out;
  std::istringstream in(Slurp(Data() / "extinction_bound" / "reference.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    Held_Fit f;
    double s = 0.0, chi2 = 0.0, se = 0.0;
    row >> f.name >> s >> chi2 >> f.e_free >> se;
    for (double v = 0.0, sv = 0.0; row >> v >> sv;) f.values.push_back({v, sv});
    out.push_back(f);
  }
  return out;
}

// CaTiO3 single-crystal data that a free fit would give a negative extinction (no extinction
// in the data: -0.25(36); intensities above the kinematic ones: -4.63(18)): from the example's
// perturbed start the extinction is replaced by 1e-5 once, then held there while the step would
// take it below; the run converges, its other values are those of the fit with Ext1 held at
// 1e-5 to a hundredth of their deviations, and its end names Ext1 at its bound. (Before, Ext1
// stayed in the equations and was replaced every cycle: 30 cycles without convergence, the
// scales 0.35 and 5 deviations from the held fit.)
TEST_F(Value_Bounds, ExtinctionHeldAtItsFloorGivesTheFitWithItThere) {
  const std::vector<Held_Fit> cases = Reference();
  ASSERT_EQ(cases.size(), 2u);
  for (const Held_Fit& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.e_free, 0.0);
    ASSERT_EQ(c.values.size(), 13u);
    const fs::path d = dir_ / c.name;
    fs::create_directories(d);
    fs::copy_file(Data() / "extinction_bound" / "catio3_bound.pcr", d / "catio3_sx.pcr");
    fs::copy_file(Data() / "extinction_bound" / (c.name + ".int"), d / "catio3_sx.int");
    ASSERT_EQ(Wait(Start(d, {"catio3_sx"})), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt"), listing = Slurp(d / "catio3_sx.out");
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_LE(Count(console, " Program is replacing Ext1 = "), 2) << console;
    const std::string named = " => Ext1 ends at its bound 0.10000E-04, held there";
    EXPECT_NE(console.find(named), std::string::npos) << console;
    EXPECT_NE(Slurp(d / "catio3_sx.sum").find(named), std::string::npos);
    const std::vector<Refined> got = Refined_Parameters(listing);
    ASSERT_EQ(got.size(), 14u);
    EXPECT_NEAR(got[13].value, 1.0e-5, 1.0e-10);
    for (std::size_t k = 0; k < 13; ++k)
      EXPECT_NEAR(got[k].value, c.values[k].first, 0.01 * c.values[k].second)
          << "parameter " << k + 1 << ": " << got[k].value << ", the held fit " << c.values[k].first << " +/- " << c.values[k].second;
  }
}

// Silicon with all 14 values refined (zero, five background terms, B, scale, U, V, W, X, Y, a)
// from cells 0.3 % too long and too short, and 0.15 % off: each run reaches the true cell and
// converges, with no parameter held for a step that failed at every length (before, three of
// the four stopped on a singular matrix at cycles 5 to 7: U, V, W had gone where every
// reflection's Gaussian width was clamped). Y, true 0, is held at its floor 0.0001 where the
// fit asks for less; where it ends there the end of the run says so.
TEST_F(Value_Bounds, SiliconFromFarCellsReachesTheTrueCell) {
  fs::copy_file(Data() / "silicon" / "si_sim.pcr", dir_ / "si_sim.pcr");
  ASSERT_EQ(Wait(Start(dir_, {"si_sim"})), 0) << Slurp(dir_ / "console.txt");
  const std::string start = Slurp(Data() / "silicon" / "si.pcr");
  for (const char* a : {"5.447200", "5.414607", "5.439046", "5.422754"}) {
    SCOPED_TRACE(a);
    const fs::path d = dir_ / a;
    fs::create_directories(d);
    fs::copy_file(dir_ / "si_sim.sim", d / "si.dat");
    std::ofstream(d / "si.pcr") << Replaced(start, "   5.447200   5.447200   5.447200",
                                            "   " + std::string(a) + "   " + a + "   " + a);
    ASSERT_EQ(Wait(Start(d, {"si"})), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_EQ(console.find("its step raised Chi2 at every length tried"), std::string::npos) << console;
    EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;
    const std::vector<Refined> got = Refined_Parameters(Slurp(d / "si.out"));
    ASSERT_EQ(got.size(), 14u);
    EXPECT_NEAR(got[13].value, 5.4309, 3.0 * got[13].sigma + 1e-6) << got[13].value << " +/- " << got[13].sigma;
    if (got[12].value == 0.0001f)
      EXPECT_NE(console.find(" => Y-cos_ph1_pat1 ends at its bound"), std::string::npos) << console;
  }
}

// The rutile example (14 values) from cells 0.3 % and 0.5 % too long (a = b, and c): the runs
// converge to the true cell (before, the first ran its 40 cycles to a Chi2 of 43 with 33
// reflections clamped, the second held B(O) at a negative value).
TEST_F(Value_Bounds, RutileFromFarCellsReachesTheTrueCell) {
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  std::string start = Replaced(Slurp(ex / "rutile.pcr"), "\n 20  0.01  1.00", "\n 40  0.01  1.00");
  for (const auto& [a, c] : {std::pair{"4.607481", "2.967576"}, std::pair{"4.616669", "2.973494"}}) {
    SCOPED_TRACE(a);
    const fs::path d = dir_ / a;
    fs::create_directories(d);
    fs::copy_file(ex / "rutile.dat", d / "rutile.dat");
    std::ofstream(d / "rutile.pcr") << Replaced(start, "   4.595500   4.595500   2.960000",
                                                "   " + std::string(a) + "   " + a + "   " + c);
    ASSERT_EQ(Wait(Start(d, {"rutile"})), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;
    const std::vector<Refined> got = Refined_Parameters(Slurp(d / "rutile.out"));
    ASSERT_EQ(got.size(), 14u);
    EXPECT_NEAR(got[9].value, 4.5937, 4.0 * got[9].sigma + 1e-6);
    EXPECT_NEAR(got[10].value, 2.9587, 4.0 * got[10].sigma + 1e-6);
  }
}

}  // namespace
