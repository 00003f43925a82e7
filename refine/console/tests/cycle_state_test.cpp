// What the cycles change and what is built from it: a refined cell moves the frames the
// rigid bodies are placed in, and the cell line written describes the metric the cycles
// refined, so a rerun from the written file starts where the run ended; the intensity
// factors of the optimised calculation modes follow the refined cell as the general road's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;

class Cycle_State : public console_tests::In_Own_Folder<> {
 protected:
  Cycle_State() : In_Own_Folder("rivano_cycle_state_") {}
  // The rigid example in its own folder, its control file changed by `edit`.
  fs::path Rigid(const std::string& sub, const std::vector<std::pair<std::string, std::string>>& edit) {
    const fs::path to = dir_ / sub;
    fs::create_directories(to);
    const fs::path from = fs::path(RVS_SOURCE_DIR) / "examples" / "rigid";
    fs::copy_file(from / "rigid.dat", to / "rigid.dat", fs::copy_options::overwrite_existing);
    std::string text = Slurp(from / "rigid.pcr");
    for (const auto& [old_text, new_text] : edit) {
      const std::size_t at = text.find(old_text);
      EXPECT_NE(at, std::string::npos) << old_text;
      if (at != std::string::npos) text.replace(at, old_text.size(), new_text);
    }
    std::ofstream(to / "rigid.pcr", std::ios::binary) << text;
    return to;
  }
  // Runs the control file of d and keeps the listing of the run as `keep`.
  static std::vector<Refined> Run(const fs::path& d, const std::string& keep) {
    EXPECT_EQ(console_tests::Wait(console_tests::Start(d, {"rigid"})), 0) << Slurp(d / "console.txt");
    const std::string out = Slurp(d / "rigid.out");
    std::ofstream(d / keep, std::ios::binary) << out;
    return Refined_Parameters(out);
  }
};

const char* kCellLine =
    "   7.350000   9.120000   8.460000  90.000000 106.200000  90.000000\n"
    "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000";

// The largest move of a value between two runs, in deviations of the first.
double Largest_Move(const std::vector<Refined>& a, const std::vector<Refined>& b, std::size_t n) {
  double worst = 0.0;
  for (std::size_t k = 0; k < n && k < a.size() && k < b.size(); ++k)
    worst = std::max(worst, std::abs(a[k].value - b[k].value) / std::max(a[k].sigma, 1e-30));
  return worst;
}

// The monoclinic rigid-body example from a cell 0.7 % too long in a. With the cell refined
// (a, b, c and beta) it reaches the end point of the shipped example (it stopped 2.6
// deviations away, the ring placed in the frames of the starting cell); with a alone the
// 1/d^2 term of a moves while the cross term a-c holds, and the cell line written is the
// cell of that metric (it kept beta and c as read, and the rerun moved values by 27
// deviations). Either way the rerun from the written file moves no value by a tenth of its
// deviation.
TEST_F(Cycle_State, RefinedCellOfRigidBodiesEndsWhereItsRerunStays) {
  const fs::path shipped = Rigid("shipped", {});
  const std::vector<Refined> end = Run(shipped, "first.out");
  ASSERT_EQ(end.size(), 12u);
  struct Case {
    const char* name;
    const char* codes;
    const char* count;
    bool reaches_shipped_end;
  };
  const Case cases[] = {
      {"whole_cell", "  131.00000  141.00000  151.00000    0.00000  161.00000    0.00000", "  16", true},
      {"a_alone", "  131.00000    0.00000    0.00000    0.00000    0.00000    0.00000", "  13", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = Rigid(c.name, {{kCellLine, std::string("   7.400000   9.120000   8.460000  90.000000 106.200000  90.000000\n") + c.codes},
                                      {"  12    !Number of refined parameters", std::string(c.count) + "    !Number of refined parameters"}});
    const std::vector<Refined> first = Run(d, "first.out");
    ASSERT_GE(first.size(), 13u);
    EXPECT_NE(Slurp(d / "first.out").find("Convergence reached"), std::string::npos);
    const std::vector<Refined> rerun = Run(d, "rerun.out");
    ASSERT_EQ(rerun.size(), first.size());
    EXPECT_LE(Largest_Move(first, rerun, first.size()), 0.1);
    if (c.reaches_shipped_end) {
      EXPECT_LE(Largest_Move(end, first, end.size()), 0.1);
      EXPECT_NEAR(first[12].value, 7.35, 3.0 * first[12].sigma);   // a
    }
  }
}

// The rutile example in an optimised calculation mode (Opt 1: the pseudo-Voigt mode) from a
// cell 0.3 % too long ends where the same mode ends from the true cell and where the general
// road ends from the same start, and its rerun from the written file stays there: the
// Lorentz-polarisation factor of each peak follows the refined cell (it stayed that of the
// starting cell, and Biso of Ti ended 1.5 deviations low).
TEST_F(Cycle_State, OptimisedModeFollowsTheRefinedCell) {
  const fs::path from = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  const std::string job = "\n   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
  const std::string optimised = "\n   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1   0\n";
  const std::string cell = "   4.595500   4.595500   2.960000  90.000000";
  const auto run = [&](const std::string& sub, bool opt, const std::string& start, bool rerun = false) {
    const fs::path d = dir_ / sub;
    if (!rerun) {
      fs::create_directories(d);
      fs::copy_file(from / "rutile.dat", d / "rutile.dat", fs::copy_options::overwrite_existing);
      std::string text = Slurp(from / "rutile.pcr");
      for (const auto& [old_text, new_text] : {std::pair{job, opt ? optimised : job}, std::pair{cell, start}}) {
        const std::size_t at = text.find(old_text);
        EXPECT_NE(at, std::string::npos) << old_text;
        if (at != std::string::npos) text.replace(at, old_text.size(), new_text);
      }
      std::ofstream(d / "rutile.pcr", std::ios::binary) << text;
    }
    EXPECT_EQ(console_tests::Wait(console_tests::Start(d, {"rutile"})), 0) << Slurp(d / "console.txt");
    const std::string out = Slurp(d / "rutile.out");
    if (opt) EXPECT_NE(out.find("CM_PSEUDO_VOIGT"), std::string::npos);
    return Refined_Parameters(out);
  };
  const std::string truth = "   4.593700   4.593700   2.958700  90.000000";
  const std::string longer = "   4.607500   4.607500   2.967500  90.000000";
  const std::vector<Refined> general = run("general", false, longer);
  ASSERT_EQ(general.size(), 14u);
  const std::vector<Refined> from_truth = run("from_truth", true, truth);
  const std::vector<Refined> from_longer = run("from_longer", true, longer);
  EXPECT_LE(Largest_Move(general, from_truth, general.size()), 0.1);
  EXPECT_LE(Largest_Move(general, from_longer, general.size()), 0.1);
  const std::vector<Refined> rerun = run("from_longer", true, longer, true);
  EXPECT_LE(Largest_Move(from_longer, rerun, from_longer.size()), 0.1);
}

// The magnetic example with the propagation vector (1/2, 0, 1/2) of its Fe phase refined
// in x: a single vector given with a positive Nvk, which the control file takes only when it
// is its own opposite, is held there, out of the normal equations, and named at the end of the
// run, so the file the run writes reads back and its rerun starts where the run ended (the vector was refined off the half of the lattice vector,
// and the rerun refused the file: "put Nvk=-1!").
TEST_F(Cycle_State, SingleVectorThatIsItsOwnOppositeReadsBack) {
  const fs::path from = fs::path(RVS_SOURCE_DIR) / "examples" / "magnetic";
  const fs::path d = dir_ / "magnetic";
  fs::create_directories(d);
  for (const auto& e : fs::directory_iterator(from))
    fs::copy_file(e.path(), d / e.path().filename(), fs::copy_options::overwrite_existing);
  std::string text = Slurp(from / "magnetic.pcr");
  const std::string vector = "   0.5000000   0.0000000   0.5000000          Propagation Vector  1\n";
  for (const auto& [old_text, new_text] :
       {std::pair<std::string, std::string>{vector + "    0.000000    0.000000    0.000000\n",
                                            vector + "  491.000000    0.000000    0.000000\n"},
        {"  48    !Number of refined parameters", "  49    !Number of refined parameters"}}) {
    const std::size_t at = text.find(old_text);
    ASSERT_NE(at, std::string::npos) << old_text;
    text.replace(at, old_text.size(), new_text);
  }
  std::ofstream(d / "magnetic.pcr", std::ios::binary) << text;
  const auto run = [&](const std::string& keep) {
    EXPECT_EQ(console_tests::Wait(console_tests::Start(d, {"magnetic"})), 0) << Slurp(d / "console.txt");
    const std::string out = Slurp(d / "magnetic.out");
    std::ofstream(d / keep, std::ios::binary) << out;
    EXPECT_EQ(Slurp(d / "console.txt").find("put Nvk=-1!"), std::string::npos);
    return Refined_Parameters(out);
  };
  const std::vector<Refined> first = run("first.out");
  ASSERT_EQ(first.size(), 49u);
  // Held at its value, out of the normal equations (the other values are the fit with it
  // there), and named at the end of the run.
  EXPECT_NE(Slurp(d / "first.out").find(" => Kx_1_ph3 ends at its bound 0.50000    , held there"), std::string::npos);
  EXPECT_NE(Slurp(d / "magnetic.sum").find(" => Kx_1_ph3 ends at its bound 0.50000    , held there"), std::string::npos);
  EXPECT_NE(Slurp(d / "magnetic.pcr").find(vector), std::string::npos);
  const std::vector<Refined> rerun = run("rerun.out");
  ASSERT_EQ(rerun.size(), first.size());
  // Parameters 47 and 48 belong to pattern 4, whose background the cycles filter from the
  // pattern: they move on a rerun of the shipped example as well.
  std::vector<Refined> a = first, b = rerun;
  a.erase(a.begin() + 46, a.begin() + 48);
  b.erase(b.begin() + 46, b.begin() + 48);
  EXPECT_LE(Largest_Move(a, b, a.size()), 0.1);
  EXPECT_DOUBLE_EQ(rerun[48].value, 0.5);   // the x component of the vector
}

// A joint run of the X-ray pattern of the joint example and single-crystal neutron
// intensities of the same phase: the powder pattern refines the cell from a start 0.07 % too
// long, the single-crystal pattern holds its own cell at that start. The phase's cell is the
// refined one: the structure file and the distance listing carry it (they carried the held
// cell, the pattern reported last), and the rerun from the written file starts where the run
// ended.
TEST_F(Cycle_State, JointRunKeepsTheCellThePowderRefined) {
  const fs::path d = dir_ / "joint_sx";
  fs::create_directories(d);
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data";
  const auto copy = [&](const fs::path& from, const std::string& to) {
    fs::copy_file(from, d / to, fs::copy_options::overwrite_existing);
  };
  copy(data / "joint_sx" / "joint_sx.pcr", "joint_sx.pcr");
  copy(data / "single_crystal" / "noise_1.int", "joint_sx.int");
  copy(fs::path(RVS_SOURCE_DIR) / "examples" / "joint" / "joint_xray.dat", "joint_xray.dat");
  const auto run = [&](const std::string& keep) {
    EXPECT_EQ(console_tests::Wait(console_tests::Start(d, {"joint_sx"})), 0) << Slurp(d / "console.txt");
    const std::string out = Slurp(d / "joint_sx.out");
    std::ofstream(d / keep, std::ios::binary) << out;
    EXPECT_NE(out.find("Convergence reached"), std::string::npos);
    return Refined_Parameters(out);
  };
  // The first number after `key` in the file.
  const auto number_after = [&](const std::string& file, const std::string& key) {
    const std::string text = Slurp(d / file);
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key << " in " << file;
    return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + key.size());
  };
  const std::vector<Refined> first = run("first.out");
  ASSERT_EQ(first.size(), 29u);
  const double a = first[9].value, b = first[10].value, c = first[11].value;   // parameters 10-12
  EXPECT_NEAR(a, 5.4423, 3.0 * first[9].sigma);
  EXPECT_GT(5.446 - a, 10.0 * first[9].sigma);   // it moved from the start
  EXPECT_NEAR(number_after("joint_sx_1.gmx", "Cell "), a, 1e-5);
  EXPECT_NEAR(number_after("joint_sx_1.dis", " a = "), a, 1e-4);
  EXPECT_NEAR(number_after("joint_sx_1.dis", " b = "), b, 1e-4);
  EXPECT_NEAR(number_after("joint_sx_1.dis", " c = "), c, 1e-4);
  const std::vector<Refined> rerun = run("rerun.out");
  ASSERT_EQ(rerun.size(), first.size());
  EXPECT_LE(Largest_Move(first, rerun, first.size()), 0.1);
}

}  // namespace
