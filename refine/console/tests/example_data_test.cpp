// The shipped observations of the examples (and of the triclinic fixture of the threaded
// cycles) are what their calculation files give, the flipping ratios and the search example's
// intensities with the sigmas their files take: each `_sim.pcr` runs in a folder of its own and
// the file it writes must be the shipped one, byte for byte. A change of the calculation that
// moves a single count fails here, naming the file and the first value that moved;
// `scripts/make-example-data` makes them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Slurp;

// A file a calculation writes (made) and the shipped file that must hold the same bytes.
struct Made_As_Shipped {
  std::string made, shipped;
};

struct Calculation_Case {
  std::string folder;  // below the source tree
  std::string code;    // the calculation's control file, without .pcr
  // Data files the control file names, made empty before the run (a calculation of several
  // patterns names them but reads none).
  std::vector<std::string> named;
  std::vector<Made_As_Shipped> files;
};

// The place of the first word that differs between two texts, as "line L, word W: A against B"
// (or the lengths where one text is a beginning of the other).
std::string First_Difference(const std::string& made, const std::string& shipped) {
  std::istringstream a(made), b(shipped);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
    if (!ga || !gb) return ga == gb ? std::string("the line ends differ") : "one file ends at line " + std::to_string(line);
    if (la == lb) continue;
    std::istringstream wa(la), wb(lb);
    std::string xa, xb;
    for (int word = 1; wa >> xa; ++word) {
      if (!(wb >> xb)) xb = "(nothing)";
      if (xa != xb) return "line " + std::to_string(line) + ", word " + std::to_string(word) + ": " + xa + " against " + xb;
    }
    return "line " + std::to_string(line) + ": '" + la + "' against '" + lb + "'";
  }
}

// The ratios of the flipping example as the refinement reads them: the calculation's file
// with the pseudo-sigma 0.1 written 0.002 and the format line that reads the five reals after
// the code (see examples/README.md).
std::string As_Flipping_Example(const std::string& simulated) {
  std::istringstream in(simulated);
  std::string out, line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n == 2 && line == "(3i4,2f13.4,i3,4f8.4)") line = "(3i4,2f13.4,i3,4f8.4,1f8.0)";
    // 3i4 then f13.4 (the ratio): the pseudo-sigma is the f13.4 at columns 26-38.
    if (n > 8 && line.size() >= 38 && line.compare(25, 13, "       0.1000") == 0) line.replace(25, 13, "       0.0020");
    out += line + "\n";
  }
  return out;
}

// The integrated intensities of the search example as it ships them: the calculation's file
// with its column heading and, for the pseudo-sigma, 3 % of each F^2 and at least 0.5 (see
// examples/search/README.md).
std::string As_Search_Example(const std::string& calculated) {
  std::istringstream in(calculated);
  std::string out, line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n < 8) {
      out += line + "\n";
      continue;
    }
    if (n == 8) {
      out += "!  h   k   l        F^2        sigma  Cod Extinction(y) q(=sin^2(gam)\n";
      continue;
    }
    std::istringstream w(line);
    int h = 0, k = 0, l = 0, code = 0;
    double f2 = 0, pseudo = 0, y = 0, q = 0;
    if (!(w >> h >> k >> l >> f2 >> pseudo >> code >> y >> q)) return out + "(unread line: " + line + ")\n";
    char buf[128];
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%13.4f%13.4f%3d%8.4f%8.4f\n", h, k, l, f2, std::max(0.5, 0.03 * f2), code, y, q);
    out += buf;
  }
  return out;
}

class Example_Data : public console_tests::In_Own_Folder<> {
 protected:
  Example_Data() : In_Own_Folder("rivano_example_data_") {}
  // Runs the calculation of c in a folder of its own and gives that folder.
  fs::path Calculate(const Calculation_Case& c) {
    const fs::path from = fs::path(RVS_SOURCE_DIR) / c.folder;
    const fs::path d = dir_ / (c.code + "_run");
    fs::create_directories(d);
    fs::copy_file(from / (c.code + ".pcr"), d / (c.code + ".pcr"));
    for (const std::string& n : c.named) std::ofstream(d / n).flush();
    const int status = console_tests::Wait(console_tests::Start(d, {c.code}));
    EXPECT_EQ(status, 0) << c.folder << "/" << c.code << ".pcr\n" << Slurp(d / "console.txt");
    return d;
  }
};

TEST_F(Example_Data, EachShippedPatternIsWhatItsCalculationGives) {
  const std::vector<Calculation_Case> cases = {
      {"examples/rutile", "rutile_sim", {}, {{"rutile_sim.sim", "rutile.dat"}}},
      {"examples/perovskite", "perovskite_sim", {}, {{"perovskite_sim.sim", "perovskite.dat"}}},
      {"examples/joint", "joint_sim", {}, {{"joint_sim.sim", "joint_xray.dat"}}},
      {"examples/rigid", "rigid_sim", {}, {{"rigid_sim.sim", "rigid.dat"}}},
      {"examples/modes", "modes_sim", {}, {{"modes_sim.sim", "modes.dat"}}},
      {"examples/magnetic",
       "magnetic_sim",
       {"magnetic_neutron.dat", "magnetic_cu.dat", "magnetic_170.dat", "magnetic_180.dat"},
       {{"magnetic_sim_1.sim", "magnetic_neutron.dat"},
        {"magnetic_sim_2.sim", "magnetic_cu.dat"},
        {"magnetic_sim_3.sim", "magnetic_170.dat"},
        {"magnetic_sim_4.sim", "magnetic_180.dat"},
        {"magnetic_sim_4.bac", "magnetic_180.bac"}}},
      {"refine/console/tests/data/triclinic", "triclinic_sim", {}, {{"triclinic_sim.sim", "triclinic.dat"}}},
  };
  for (const Calculation_Case& c : cases) {
    const fs::path d = Calculate(c);
    for (const Made_As_Shipped& f : c.files) {
      const fs::path shipped = fs::path(RVS_SOURCE_DIR) / c.folder / f.shipped;
      ASSERT_TRUE(fs::exists(d / f.made)) << c.code << " wrote no " << f.made << "\n" << Slurp(d / "console.txt");
      const std::string made = Slurp(d / f.made), kept = Slurp(shipped);
      EXPECT_TRUE(made == kept) << c.folder << "/" << f.shipped << " is not what " << c.code
                                << ".pcr calculates (make it again with scripts/make-example-data): "
                                << First_Difference(made, kept);
    }
  }
  // The neutron pattern of the joint example is the perovskite example's.
  EXPECT_TRUE(Slurp(fs::path(RVS_SOURCE_DIR) / "examples/joint/joint_neutron.dat") ==
              Slurp(fs::path(RVS_SOURCE_DIR) / "examples/perovskite/perovskite.dat"));
  // The flipping ratios of the flipping example are those its simulation calculates.
  const Calculation_Case flip{"examples/flipping", "flip_sim", {}, {}};
  const fs::path d = Calculate(flip);
  const std::string made = As_Flipping_Example(Slurp(d / "flip_sim.int"));
  const std::string kept = Slurp(fs::path(RVS_SOURCE_DIR) / "examples/flipping/flip.int");
  EXPECT_TRUE(made == kept) << "examples/flipping/flip.int is not what flip_sim.pcr calculates: " << First_Difference(made, kept);
  // The intensities of the search example are those its true model calculates.
  const fs::path s = Calculate({"examples/search", "baso4_sim", {}, {}});
  const std::string searched = As_Search_Example(Slurp(s / "baso4_sim.int"));
  const std::string shipped = Slurp(fs::path(RVS_SOURCE_DIR) / "examples/search/baso4.int");
  EXPECT_TRUE(searched == shipped) << "examples/search/baso4.int is not what baso4_sim.pcr calculates: "
                                   << First_Difference(searched, shipped);
}

}  // namespace
