// The flipping-ratio example end to end: rivanoc simulates the flipping ratios of a MULT atom
// (Cry 4), the ratios with a standard deviation of 0.002 become the data of a refinement that
// goes back from a perturbed start to the true populations and exponent, the end of the run
// writes the spin-density grid, and two runs write the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;

class Flipping_Example : public console_tests::In_Own_Folder<> {
 protected:
  Flipping_Example() : In_Own_Folder("rivano_flip_") {}
  fs::path Copy(const std::string& sub, const std::vector<std::string>& files) {
    const fs::path to = dir_ / sub;
    fs::create_directories(to);
    for (const std::string& f : files)
      fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "flipping" / f, to / f, fs::copy_options::overwrite_existing);
    return to;
  }
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
};

// The listing and summary without the clock.
std::string Masked(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.find("Date:") != std::string::npos || line.find("CPU Time") != std::string::npos ||
        (line.size() > 8 && line.compare(line.size() - 8, 8, " minutes") == 0))
      line = "<clock>";
    out += line + "\n";
  }
  return out;
}

// The data rows of an integrated-intensity file (after its header of eight lines).
std::vector<std::string> Rows(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> rows;
  std::string l;
  for (int k = 0; std::getline(in, l); ++k)
    if (k >= 8) rows.push_back(l);
  return rows;
}

// The rows of the simulation's final listing: h k l and the sin(theta)/lambda column.
struct Flip_Row {
  int h = 0, k = 0, l = 0;
  double s = 0;
};
std::vector<Flip_Row> Listed_Ratios(const std::string& listing) {
  std::istringstream in(listing);
  std::vector<Flip_Row> rows;
  std::string l;
  while (std::getline(in, l) && l != " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:") {
  }
  std::getline(in, l);   // the column titles
  while (std::getline(in, l) && !l.empty()) {
    // (4I4,I6,8F12.4,A,2F14.5): sin(theta)/lambda is the field after the mark.
    if (l.size() < 150) break;
    Flip_Row r;
    std::istringstream f(l);
    f >> r.h >> r.k >> r.l;
    r.s = std::stod(l.substr(123, 14));
    rows.push_back(r);
  }
  return rows;
}

TEST_F(Flipping_Example, SimulatedRatiosRefineBackAndRepeat) {
  // The simulation makes the example's data: the same ratios as the file of the example,
  // whose standard deviations were set to 0.002.
  const fs::path sim = Copy("sim", {"flip_sim.pcr"});
  ASSERT_EQ(Run(sim, "flip_sim"), 0) << Slurp(sim / "console.txt");
  // Its cycle says what it calculates; a run of integrated intensities has no profile pass.
  EXPECT_NE(Slurp(sim / "console.txt").find("\n =>  Simulation of flipping ratios\n"), std::string::npos);
  EXPECT_EQ(Slurp(sim / "console.txt").find("Calculation of Yi"), std::string::npos);
  // Its listing gives each ratio's sin(theta)/lambda: |H| / 2 in the cubic cell a = 3.524.
  const std::vector<Flip_Row> listed = Listed_Ratios(Slurp(sim / "flip_sim.out"));
  ASSERT_EQ(listed.size(), 14u);   // the file keeps the 12 of them with q^2 below 1
  for (const Flip_Row& r : listed)
    EXPECT_NEAR(r.s, std::sqrt(r.h * r.h + r.k * r.k + r.l * r.l) / (2.0 * 3.524), 6e-6) << r.h << r.k << r.l;
  std::vector<std::string> made = Rows(Slurp(sim / "flip_sim.int"));
  const std::vector<std::string> kept = Rows(Slurp(fs::path(RVS_SOURCE_DIR) / "examples" / "flipping" / "flip.int"));
  ASSERT_EQ(made.size(), 12u);
  ASSERT_EQ(made.size(), kept.size());
  for (std::string& r : made) {
    const std::size_t at = r.find("      0.1000  1 ");
    ASSERT_NE(at, std::string::npos) << r;
    r.replace(at, 16, "      0.0020  1 ");
  }
  EXPECT_EQ(made, kept);
  // No ratio is 1: the multipole atom scatters.
  for (const std::string& r : kept) EXPECT_GT(std::fabs(std::stod(r.substr(12, 13)) - 1.0), 1e-3) << r;

  const fs::path a = Copy("a", {"flip.pcr", "flip.int"}), b = Copy("b", {"flip.pcr", "flip.int"});
  ASSERT_EQ(Run(a, "flip"), 0) << Slurp(a / "console.txt");
  ASSERT_EQ(Run(b, "flip"), 0) << Slurp(b / "console.txt");
  // The example's file holds the format that flipping ratios are read with: no warning.
  EXPECT_EQ(Slurp(a / "console.txt").find("WARNING"), std::string::npos) << Slurp(a / "console.txt");
  // A(00+) and Zed(s1) of the true model.
  const std::vector<double> truth = {0.6, 6.0};
  const std::vector<Refined> got = Refined_Parameters(Slurp(a / "flip.out"));
  ASSERT_EQ(got.size(), truth.size());
  for (std::size_t k = 0; k < truth.size(); ++k) {
    EXPECT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
    EXPECT_LE(std::abs(got[k].value - truth[k]), 4.0 * got[k].sigma)
        << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma << ", true " << truth[k];
  }
  EXPECT_NE(Slurp(a / "console.txt").find(" => Generating binary file with calculated spin density ..."), std::string::npos);
  EXPECT_NE(Slurp(a / "console.txt")
                .find("\n => Pattern:   1  flip\n =>  Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...\n"),
            std::string::npos);
  EXPECT_EQ(Slurp(a / "console.txt").find("Calculation of Yi"), std::string::npos);
  ASSERT_TRUE(fs::exists(a / "flip_dens.pgrid"));
  EXPECT_GT(fs::file_size(a / "flip_dens.pgrid"), 1000u);
  for (const char* f : {"flip.out", "flip.sum", "flip.pcr"})
    EXPECT_EQ(Masked(Slurp(a / f)), Masked(Slurp(b / f))) << f;
  EXPECT_EQ(Slurp(a / "flip_dens.pgrid"), Slurp(b / "flip_dens.pgrid"));
}

}  // namespace
