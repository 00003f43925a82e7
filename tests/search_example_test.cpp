// The search example taken as far as its page takes it: the control file that the search
// writes for its best configuration, made a least-squares refinement by the two changes the
// page gives, refines to the true structure of the example's calculation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace fs = std::filesystem;

namespace {

using Vec = std::array<double, 3>;

program_test::Run_Outcome Rivanoc(const fs::path& folder, const std::vector<std::string>& args) {
  program_test::Run_Request r;
  r.argv = {(fs::path(RVS_BIN_DIR) / "rivanoc").string()};
  r.argv.insert(r.argv.end(), args.begin(), args.end());
  r.working_directory = folder.string();
  r.set = {{"HOME", (folder / "home").string()}, {"RIVANO", RVS_BUILD_DIR}};
  r.timeout_seconds = 120;
  return program_test::Run(r);
}

// The number after a label in a text, or NaN.
double Number_After(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  std::istringstream in(text.substr(at + label.size()));
  double v = std::nan("");
  in >> v;
  return v;
}

// x, y, z of the atom line of a control file that starts with the label.
Vec Position(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& l : lines) {
    std::istringstream in(l);
    std::string name, type;
    Vec x{};
    if (in >> name >> type >> x[0] >> x[1] >> x[2] && name == label) return x;
  }
  ADD_FAILURE() << "no atom " << label;
  return {};
}

// The atoms of the true model (baso4_sim.pcr): S and the four O of the group from its
// orientation and origin, as a rigid group places them (rotation Rz(phi) Ry(theta), each
// atom at r (sin t cos(chi + p), sin t sin(chi + p), cos t) in the group's frame), and Ba.
struct Truth {
  Vec S, Ba;
  std::array<Vec, 4> O;
};
Truth True_Structure() {
  const double d = 3.14159265358979323846 / 180.0, theta = 162.6 * d, phi = 42.1 * d, chi = 94.1 * d;
  const Vec cell{7.10, 8.60, 5.45}, origin{0.9556, 0.0174, 0.7441};
  const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  const double rot[3][3] = {{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, 0.0, ct}};
  const double corner[4][2] = {{0.0, 0.0}, {109.471, 0.0}, {109.471, 120.0}, {109.471, 240.0}};
  Truth t{origin, {0.0378, 0.7805, 0.3050}, {}};
  for (int k = 0; k < 4; ++k) {
    const double a = corner[k][0] * d, b = corner[k][1] * d;
    const Vec v{1.47 * std::sin(a) * std::cos(chi + b), 1.47 * std::sin(a) * std::sin(chi + b), 1.47 * std::cos(a)};
    for (int i = 0; i < 3; ++i)
      t.O[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
          (rot[i][0] * v[0] + rot[i][1] * v[1] + rot[i][2] * v[2]) / cell[static_cast<std::size_t>(i)] + origin[static_cast<std::size_t>(i)];
  }
  return t;
}

// x is the image of one of the positions under an operator of P 21 21 21, moved by shift,
// within tolerance (whole cells apart).
bool Image_Of(const Vec& x, const std::vector<Vec>& positions, const Vec& shift) {
  for (const Vec& p : positions)
    for (int op = 0; op < 4; ++op) {
      const Vec g = op == 0   ? p
                    : op == 1 ? Vec{-p[0] + 0.5, -p[1], p[2] + 0.5}
                    : op == 2 ? Vec{-p[0], p[1] + 0.5, -p[2] + 0.5}
                              : Vec{p[0] + 0.5, -p[1] + 0.5, -p[2]};
      bool same = true;
      for (int i = 0; i < 3; ++i) {
        double e = x[static_cast<std::size_t>(i)] - g[static_cast<std::size_t>(i)] - shift[static_cast<std::size_t>(i)];
        e -= std::round(e);
        same = same && std::fabs(e) < 5e-4;
      }
      if (same) return true;
    }
  return false;
}

TEST(Search_Example, TheRefinementOfTheBestConfigurationFindsTheTrueStructure) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("search_example_" + std::to_string(::getpid())) / "search";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder.parent_path());
  fs::copy(fs::path(RVS_SOURCE_DIR) / "examples/search", folder, fs::copy_options::recursive);
  fs::create_directories(folder / "home");
  const std::string page = program_test::Slurp((folder / "README.md").string());
  for (const char* said : {"`Cry` from 3 to 1", "`NCY` from 1 (a search runs no cycle of least squares) to\n   10.", "    rivanoc baso4_ls baso4\n"})
    EXPECT_NE(page.find(said), std::string::npos) << "the page no longer says " << said;

  const program_test::Run_Outcome search = Rivanoc(folder, {"baso4"});
  ASSERT_EQ(search.status, 0) << search.out << search.err;
  std::vector<std::string> lines = program_test::Lines(program_test::Slurp((folder / "baso4.pcr").string()));
  ASSERT_FALSE(lines.empty());
  // The two changes: Cry (the 15th number of the job line) and NCY (the first of its line).
  bool job = false, ncy = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    if (lines[i - 1].rfind("!Job", 0) == 0) {
      ASSERT_GE(w.size(), 15u);
      EXPECT_EQ(w[14], "3");
      w[14] = "1";
      std::string l;
      for (const std::string& x : w) l += std::string(x.size() < 4 ? 4 - x.size() : 1, ' ') + x;
      lines[i] = l;
      job = true;
    } else if (lines[i - 1].rfind("!NCY", 0) == 0) {
      EXPECT_EQ(w.at(0), "1");
      lines[i] = " 10" + lines[i].substr(lines[i].find('1') + 1);
      ncy = true;
    }
  }
  ASSERT_TRUE(job && ncy);
  {
    std::ofstream out(folder / "baso4_ls.pcr");
    for (const std::string& l : lines) out << l << "\n";
  }
  const program_test::Run_Outcome refined = Rivanoc(folder, {"baso4_ls", "baso4"});
  ASSERT_EQ(refined.status, 0) << refined.out << refined.err;
  EXPECT_NE(refined.out.find("Convergence reached"), std::string::npos) << refined.out;
  const std::string sum = program_test::Slurp((folder / "baso4_ls.sum").string());
  EXPECT_LT(Number_After(sum, "RF2 -factor :"), 0.01) << sum;
  // The refined scale, Sc1 of the refined control file.
  const std::string written = program_test::Slurp((folder / "baso4_ls.pcr").string());
  ASSERT_NE(written.find("!   Sc1"), std::string::npos) << written;
  EXPECT_NEAR(Number_After(written.substr(written.find("!   Sc1")), "\n"), 1.5, 1e-3) << written;

  // Every atom is an atom of the true structure, all in one origin of the group (the
  // true one moved by halves of the cell edges); the hand is the true one.
  const std::vector<std::string> model = program_test::Lines(program_test::Slurp((folder / "baso4_ls.pcr").string()));
  const Truth t = True_Structure();
  const std::vector<Vec> oxygens(t.O.begin(), t.O.end());
  bool found = false;
  for (int s = 0; s < 8 && !found; ++s) {
    const Vec shift{0.5 * (s & 1), 0.5 * ((s >> 1) & 1), 0.5 * ((s >> 2) & 1)};
    bool all = Image_Of(Position(model, "SO1"), {t.S}, shift) && Image_Of(Position(model, "Ba"), {t.Ba}, shift);
    for (const char* o : {"SO2", "SO3", "SO4", "SO5"}) all = all && Image_Of(Position(model, o), oxygens, shift);
    found = all;
  }
  EXPECT_TRUE(found) << program_test::Slurp((folder / "baso4_ls.pcr").string());
  fs::remove_all(folder.parent_path());
}

// The page's statistics of the seeds 1 to 40 are R-factors of F^2 over all 300 reflections
// of the file the search writes, not the screen's Sol#1 R-factor of the 60 reflections it
// scores: a seed of each kind of end (the structure, its mirror image, a false minimum)
// gives a written R-factor in the page's range of that kind and a Sol#1 R-factor in the
// range the page gives for the screen.
TEST(Search_Example, TheSeedStatisticsAreTheRFactorsOfTheWrittenFile) {
  const fs::path root = fs::path(::testing::TempDir()) / ("search_seeds_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const std::string page = program_test::Slurp((fs::path(RVS_SOURCE_DIR) / "examples/search/README.md").string());
  std::string flat;
  for (char c : page) flat += c == '\n' ? ' ' : c;
  EXPECT_NE(flat.find("12 end with R-factors below 1 % (the structure), 16 between 2.2 and 3.1 % and 12 between 11 and "
                      "52 %"),
            std::string::npos);
  EXPECT_NE(flat.find("These are the R-factors of F^2 over all 300 reflections that the run writes into `baso4.pcr` "
                      "(`Current R_Bragg for Pattern#  1:`); the screen's `Sol#: 1` R-factor scores the 60 reflections of "
                      "`Num_Ref` only, and for the same runs it gives 0.21 to 0.49 %, 1.2 to 1.8 % and 7.4 to 31 %."),
            std::string::npos);
  const struct {
    int seed;
    double file_lo, file_hi, screen_lo, screen_hi;
  } cases[] = {{19, 0.0, 1.0, 0.21, 0.49}, {5, 2.2, 3.1, 1.2, 1.8}, {3, 11.0, 52.0, 7.4, 31.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const fs::path folder = root / std::to_string(c.seed);
    fs::create_directories(folder / "home");
    for (const char* f : {"baso4.pcr", "baso4.int"}) fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples/search" / f, folder / f);
    // The seed: the last number of the line after the annealing settings' heading.
    std::vector<std::string> lines = program_test::Lines(program_test::Slurp((folder / "baso4.pcr").string()));
    bool set = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind("!  T_ini", 0) == 0) {
        std::string& l = lines[i + 1];
        l = l.substr(0, l.find_last_not_of(' ') + 1);
        l = l.substr(0, l.find_last_of(' ') + 1) + std::to_string(c.seed);
        set = true;
      }
    ASSERT_TRUE(set);
    {
      std::ofstream out(folder / "baso4.pcr");
      for (const std::string& l : lines) out << l << "\n";
    }
    const program_test::Run_Outcome run = Rivanoc(folder, {"baso4"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(program_test::Slurp((folder / "baso4.sum").string())
                  .find(" => Random numbers seeded with Seed_Random = " + std::string(10 - std::to_string(c.seed).size(), ' ') +
                        std::to_string(c.seed)),
              std::string::npos);
    const double file = Number_After(program_test::Slurp((folder / "baso4.pcr").string()), "Current R_Bragg for Pattern#  1:");
    const double screen = Number_After(run.out, " =>  Sol#: 1 <R-factor(F2)>:");
    EXPECT_GE(file, c.file_lo);
    EXPECT_LE(file, c.file_hi);
    EXPECT_GE(screen, c.screen_lo);
    EXPECT_LE(screen, c.screen_hi);
  }
  fs::remove_all(root);
}

}  // namespace
