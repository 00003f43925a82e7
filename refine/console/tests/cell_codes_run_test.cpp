// The cell is refined through its reciprocal metric: a run whose cell codes leave lengths or
// angles coded 0 free to move warns of it at its set-up, on the screen and in the listing,
// and those values do move; a cell whose codes span its metric gets no warning.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;
using console_tests::With_Field;

const std::string kCell = "!     a          b         c";

// The six cell values of the written control file (the line after the cell's comment line).
std::vector<double> Written_Cell(const std::string& text) {
  const std::size_t at = text.find(kCell);
  std::vector<double> v;
  if (at == std::string::npos) return v;
  std::istringstream in(text.substr(text.find('\n', at) + 1));
  for (double x; v.size() < 6 && in >> x;) v.push_back(x);
  return v;
}

struct Cell_Case {
  const char* name;
  fs::path dir;
  std::string code;
  std::string sim;                 // the calculation that makes the pattern (empty: the folder has it)
  std::vector<std::string> cell;   // the cell values of the start
  std::vector<std::string> codes;  // the six cell codes
  std::string count;               // the count of refined parameters
  std::string says;                // the warning (empty: none)
  std::vector<int> moving;         // the values coded 0 that the run moves (0 a .. 5 gamma)
};

class Cell_Codes_Run : public console_tests::In_Own_Folder<> {
 protected:
  Cell_Codes_Run() : In_Own_Folder("rivano_cell_codes_") {}
};

TEST_F(Cell_Codes_Run, WarnsOfValuesCodedZeroThatTheMetricMoves) {
  const fs::path rigid = fs::path(RVS_SOURCE_DIR) / "examples" / "rigid",
                 amphibole = fs::path(RVS_TEST_DATA) / "amphibole";
  const std::string head = " => WARNING: the cell of phase 1 in pattern 1 is refined through its reciprocal metric: ";
  const std::vector<std::string> rigid_cell = {"7.400000", "9.120000", "8.460000", "90.000000", "106.200000", "90.000000"};
  const Cell_Case cases[] = {
      {"rigid, a alone from 7.40", rigid, "rigid", "", rigid_cell, {"131.00", "0.00", "0.00", "0.00", "0.00", "0.00"}, "13",
       head + "with a coded and c and beta not, c and beta move too; code c and beta as well", {2, 4}},
      {"rigid, a and beta from 7.40", rigid, "rigid", "", rigid_cell, {"131.00", "0.00", "0.00", "0.00", "141.00", "0.00"},
       "14", head + "with a and beta coded and c not, c moves too; code c as well", {2}},
      {"rigid, a, c and beta from 7.40", rigid, "rigid", "", rigid_cell,
       {"131.00", "0.00", "151.00", "0.00", "141.00", "0.00"}, "15", "", {}},
      {"rigid, the example", rigid, "rigid", "", {}, {}, "", "", {}},
      {"C 2/m amphibole, a alone", amphibole, "amphibole", "amphibole_sim", {}, {}, "",
       head + "with a coded and c and beta not, c and beta move too; code c and beta as well", {4}},
  };
  std::vector<fs::path> dirs;
  std::vector<pid_t> pids;
  for (const Cell_Case& c : cases) {
    const fs::path d = dir_ / c.name;
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(c.dir))
      if (e.is_regular_file()) fs::copy_file(e.path(), d / e.path().filename());
    if (!c.sim.empty()) {
      ASSERT_EQ(Wait(Start(d, {c.sim})), 0) << Slurp(d / "console.txt");
      fs::copy_file(d / (c.sim + ".sim"), d / (c.code + ".dat"), fs::copy_options::overwrite_existing);
    }
    std::string text = Slurp(d / (c.code + ".pcr"));
    for (std::size_t k = 0; k < c.cell.size(); ++k) text = With_Field(text, kCell, static_cast<int>(k), c.cell[k]);
    // The codes are on the line after the values.
    for (std::size_t k = 0; k < c.codes.size(); ++k) {
      const std::size_t values = text.find('\n', text.find(kCell)) + 1;
      text = With_Field(text, text.substr(values, text.find('\n', values) - values), static_cast<int>(k), c.codes[k]);
    }
    if (!c.count.empty()) {
      const std::size_t end = text.find("    !Number of refined parameters");
      ASSERT_NE(end, std::string::npos);
      const std::size_t begin = text.rfind('\n', end) + 1;
      text.replace(begin, end - begin, "  " + c.count);
    }
    std::ofstream(d / (c.code + ".pcr"), std::ios::binary) << text;
    dirs.push_back(d);
    pids.push_back(Start(d, {c.code}));
  }
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const Cell_Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(dirs[i] / "console.txt");
    const std::string screen = Slurp(dirs[i] / "console.txt"), listing = Slurp(dirs[i] / (c.code + ".out"));
    const std::string written = Slurp(dirs[i] / (c.code + ".pcr"));
    if (c.says.empty()) {
      EXPECT_EQ(screen.find("reciprocal metric"), std::string::npos) << screen;
      EXPECT_EQ(listing.find("reciprocal metric"), std::string::npos);
    } else {
      EXPECT_NE(screen.find(c.says), std::string::npos) << screen;
      // In the listing, before the cycles.
      const std::size_t at = listing.find(c.says);
      EXPECT_NE(at, std::string::npos);
      EXPECT_LT(at, listing.find(" => CYCLE No.:"));
    }
    // The values coded 0 that the warning names move.
    const std::vector<double> start = Written_Cell(Slurp(c.dir / (c.code + ".pcr"))), end = Written_Cell(written);
    ASSERT_EQ(end.size(), 6u) << written;
    for (int k : c.moving) EXPECT_GT(std::fabs(end[static_cast<std::size_t>(k)] - start[static_cast<std::size_t>(k)]), 1.0e-5) << k;
  }
}

}  // namespace
