// The rigid-body example end to end: rivanoc refines the ring (a TLS group) and its satellite
// group in a monoclinic cell from a perturbed start back to the true model, two runs write
// the same files, and a faulty group stops the run with its message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;

class Rigid_Example : public console_tests::In_Own_Folder<> {
 protected:
  Rigid_Example() : In_Own_Folder("rivano_rigid_") {}
  fs::path Copy(const std::string& sub) {
    const fs::path to = dir_ / sub;
    fs::create_directories(to);
    for (const char* f : {"rigid.pcr", "rigid.dat"})
      fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rigid" / f, to / f, fs::copy_options::overwrite_existing);
    return to;
  }
  static int Run(const fs::path& d) { return console_tests::Wait(console_tests::Start(d, {"rigid"})); }
};

// The listing, summary and profile file without the clock.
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

constexpr double kDeg = 3.14159265358979323846 / 180.0;

TEST_F(Rigid_Example, RefinesBackToTheTrueModelAndRepeats) {
  const fs::path a = Copy("a"), b = Copy("b");
  ASSERT_EQ(Run(a), 0) << Slurp(a / "console.txt");
  ASSERT_EQ(Run(b), 0) << Slurp(b / "console.txt");
  // Scale, group origin, theta, phi, chi, T11, T22, T33, L33 of the ring, chi of the satellite.
  const std::vector<double> truth = {0.005, 0.23, 0.41, 0.18, 62 * kDeg, 35 * kDeg, 15 * kDeg,
                                     0.025, 0.030, 0.020, 0.0025, 15 * kDeg};
  const std::vector<Refined> got = Refined_Parameters(Slurp(a / "rigid.out"));
  ASSERT_EQ(got.size(), truth.size());
  for (std::size_t k = 0; k < truth.size(); ++k) {
    EXPECT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
    EXPECT_LE(std::abs(got[k].value - truth[k]), 4.0 * got[k].sigma)
        << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma << ", true " << truth[k];
  }
  // The TLS values are named in the listing as in the control file.
  EXPECT_NE(Slurp(a / "rigid.out").find("Parameter number    8 : T11_ph1_pat1"), std::string::npos);
  // The summary reports the TLS values with their deviations (it once left them out): T11,
  // T22, T33 and L33 are parameters 8 to 11.
  {
    std::istringstream sum(Slurp(a / "rigid.sum"));
    std::map<std::string, std::pair<double, double>> tls;
    bool in = false;
    for (std::string line; std::getline(sum, line);) {
      if (line.find(" => TLS parameters  ==>") != std::string::npos) in = true;
      std::istringstream w(line);
      std::string name;
      double v = 0, sd = 0;
      if (in && (w >> name >> v >> sd)) tls[name] = {v, sd};
      if (in && line.find_first_not_of(' ') == std::string::npos && !tls.empty()) break;
    }
    ASSERT_EQ(tls.size(), 21u);
    const char* refined[4] = {"T11", "T22", "T33", "L33"};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(tls[refined[k]].first, got[7 + k].value, 2e-6) << refined[k];
      EXPECT_NEAR(tls[refined[k]].second, got[7 + k].sigma, 2e-6) << refined[k];
    }
    EXPECT_EQ(tls["T12"].second, 0.0);   // fixed
  }
  for (const char* ext : {".out", ".sum", ".prf", ".pcr", "1.ort"})
    EXPECT_EQ(Masked(Slurp(a / (std::string("rigid") + ext))), Masked(Slurp(b / (std::string("rigid") + ext)))) << ext;
  // The orientation file holds the final model: the ring atoms (with their TLS betas) about
  // the refined centre of the ring, and the satellite atoms. (It once kept the starting
  // values: a ring centred on 0.235 0.405 0.185.)
  const std::string ort = Slurp(a / "rigid1.ort");
  std::istringstream lines(ort);
  std::string l;
  int atoms = 0, betas = 0;
  double centre[3] = {0, 0, 0};
  while (std::getline(lines, l)) {
    if (l.rfind("BETA      ", 0) == 0) ++betas;
    if (l.rfind("ATOM      ", 0) != 0 || l.size() < 38) continue;
    if (++atoms > 6) continue;   // the ring's six carbon atoms
    for (int j = 0; j < 3; ++j) centre[j] += std::stod(l.substr(14 + 8 * j, 8)) / 6.0;
  }
  EXPECT_EQ(atoms, 8);
  EXPECT_EQ(betas, 8);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(centre[j], got[1 + j].value, 2e-5) << "ring centre " << j << "\n" << ort;
  // The refined model is written back, angles in degrees.
  EXPECT_NE(Slurp(a / "rigid.pcr").find("C1     C  "), std::string::npos);
}

// The reflections of the rigid-body phase are computed on several threads with the files of
// one thread, bit for bit.
TEST_F(Rigid_Example, ThreadsWriteTheFilesOfOneThread) {
  const fs::path one = Copy("one"), four = Copy("four");
  ::setenv("RIVANO_THREADS", "1", 1);
  ASSERT_EQ(Run(one), 0) << Slurp(one / "console.txt");
  ::setenv("RIVANO_THREADS", "4", 1);
  ASSERT_EQ(Run(four), 0) << Slurp(four / "console.txt");
  ::unsetenv("RIVANO_THREADS");
  for (const char* ext : {".out", ".prf", ".pcr"})
    EXPECT_EQ(Masked(Slurp(one / (std::string("rigid") + ext))), Masked(Slurp(four / (std::string("rigid") + ext)))) << ext;
}

// The calculation of the true model places its groups in the cycle (the control file gives
// the atoms at the origin, a centre of P 1 21/c 1): the sites of its CIF are those of the
// placed atoms, general positions, each fully occupied (it wrote 2.00000, the share of a
// site of 2 at the origin).
TEST_F(Rigid_Example, CalculationCifHasTheSitesOfThePlacedAtoms) {
  const fs::path d = dir_ / "sim";
  fs::create_directories(d);
  std::string text = Slurp(fs::path(RVS_SOURCE_DIR) / "examples" / "rigid" / "rigid_sim.pcr");
  const std::string flags = "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   0   0   0\n";
  const std::size_t at = text.find(flags);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, flags.size(), "   0   0   1   0   0   0   0   0   0   1   0  -1   0   0   0   0   0\n");   // Rpa -1
  std::ofstream(d / "rigid_sim.pcr", std::ios::binary) << text;
  ASSERT_EQ(console_tests::Wait(console_tests::Start(d, {"rigid_sim"})), 0) << Slurp(d / "console.txt");
  std::istringstream cif(Slurp(d / "rigid_sim.cif"));
  std::vector<std::string> occupancies;
  bool rows = false;
  for (std::string line; std::getline(cif, line);) {
    if (line == "    _atom_site_type_symbol") {
      rows = true;
      continue;
    }
    if (!rows) continue;
    std::istringstream w(line);
    std::vector<std::string> f;
    for (std::string t; w >> t;) f.push_back(t);
    if (f.size() != 8) break;
    occupancies.push_back(f[5]);
  }
  EXPECT_EQ(occupancies, std::vector<std::string>(8, "1.00000"));
}

// A satellite whose reference atom is not in its reference group stops the run with the
// group's message and a failure status, and the control file is kept as it was.
TEST_F(Rigid_Example, ASatelliteWithoutItsReferenceStops) {
  const fs::path d = Copy("bad");
  std::string text = Slurp(d / "rigid.pcr");
  const std::string from = "  1.36 90.0 0.0 0 0 0 18.0 1.0 1 0";
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "  1.36 90.0 0.0 0 0 0 18.0 8.0 1 0");
  std::ofstream(d / "rigid.pcr", std::ios::binary) << text;
  EXPECT_NE(Run(d), 0);
  const std::string out = Slurp(d / "console.txt");
  EXPECT_NE(out.find(" => The satellite group No 2 has not a reference group"), std::string::npos) << out;
  EXPECT_NE(out.find("Satellite group without ref. group"), std::string::npos) << out;
  EXPECT_EQ(Slurp(d / "rigid.pcr"), text);
}

// Both control files of the example read without fault, and what the writer makes of them
// reads back to the same text.
class Rigid_Example_Files : public rivano::testing::Pcr_Dir_Test {};

TEST_F(Rigid_Example_Files, ReadAndWrittenBack) {
  for (const char* name : {"rigid_sim.pcr", "rigid.pcr"}) {
    SCOPED_TRACE(name);
    const fs::path file = fs::path(RVS_SOURCE_DIR) / "examples" / "rigid" / name;
    const std::string text = Slurp(file);
    ASSERT_FALSE(text.empty()) << file;
    rivano::testing::Put_File("rigid.dat", "");
    rivano::Pcr_Context().Data_Name = file.stem().string();
    rivano::Pcr_Context().Data_Ext = ".dat";
    ASSERT_EQ(Read_Text(text), 0) << rivano::testing::Last_Msg();
    const std::string first = Text();
    ASSERT_EQ(Read_Text(first), 0) << first << rivano::testing::Last_Msg();
    EXPECT_EQ(Text(), first);
  }
}

}  // namespace
