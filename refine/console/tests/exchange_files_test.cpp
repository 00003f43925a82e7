// The files rivanoc writes for other programs, from whole runs of the examples (copied with
// their output flags switched on) and of a time-of-flight calculation of our own: they carry
// the final model. The CIF, magnetic CIF and SHELX files are read by independent readers in
// scripts/check-exchange-files; these tests hold the reflection and orientation files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Slurp;

class Final_Model_Files : public console_tests::In_Own_Folder<> {
 protected:
  Final_Model_Files() : In_Own_Folder("rivano_exchange_") {}
  // A copy of an example folder (in `folder`, the code by default) with the flag line `from`
  // of its control file `code`.pcr replaced by `to`.
  fs::path Copy(const std::string& example, const std::string& code, const std::string& from, const std::string& to,
                const std::string& folder = "") {
    const fs::path d = dir_ / (folder.empty() ? code : folder);
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / example))
      fs::copy_file(e.path(), d / e.path().filename(), fs::copy_options::overwrite_existing);
    std::string text = Slurp(d / (code + ".pcr"));
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(d / (code + ".pcr"), std::ios::binary) << text;
    return d;
  }
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
};

// The whitespace-separated numbers of the lines of a file that start with three integers.
std::vector<std::vector<double>> Rows(const std::string& text) {
  std::vector<std::vector<double>> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    std::istringstream w(l);
    std::vector<double> v;
    std::string t;
    bool ok = true;
    while (w >> t) {
      try {
        std::size_t used = 0;
        v.push_back(std::stod(t, &used));
        ok = ok && used == t.size();
      } catch (...) {
        ok = false;
      }
    }
    if (ok && v.size() >= 4 && l.find('.') != std::string::npos && l.find('>') == std::string::npos) out.push_back(v);
  }
  return out;
}

const std::string Rutile_Flags = "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   1";

// Hkl 1 of a refinement: the D column of the refined cell, which the head gives (rutile
// 1 1 0 once had 3.249509 = 4.5955 / sqrt(2), the start cell), for both wavelengths.
TEST_F(Final_Model_Files, RefinedReflectionFileHasTheRefinedDSpacings) {
  const fs::path d = Copy("rutile", "rutile", Rutile_Flags,
                          "   0   0   1   0   1   0   0   0   0   1   0   0   0   1   0   0   1");
  ASSERT_EQ(Run(d, "rutile"), 0) << Slurp(d / "console.txt");
  const std::string hkl = Slurp(d / "rutile.hkl");
  const std::size_t at = hkl.find("CELL:");
  ASSERT_NE(at, std::string::npos) << hkl;
  double a = 0, b = 0, c = 0;
  std::istringstream(hkl.substr(at + 5)) >> a >> b >> c;
  EXPECT_GT(std::abs(a - 4.5955), 0.001);   // refined away from the start
  const auto rows = Rows(hkl);
  ASSERT_GT(rows.size(), 60u);
  for (const auto& r : rows) {
    // Code h k l Mult D 2T ...
    const double h = r[1], k = r[2], l = r[3];
    const double dcell = 1.0 / std::sqrt((h * h + k * k) / (a * a) + l * l / (c * c));
    EXPECT_NEAR(r[5], dcell, 2e-6 + 2e-6 * dcell) << h << " " << k << " " << l;
  }
}

// A single-crystal run with a reflection file: the observations of the final listing, one
// row each with F2obs, its deviation and F2calc (the file was once left empty), for
// monochromatic and for Laue data.
TEST_F(Final_Model_Files, SingleCrystalReflectionFileListsTheObservations) {
  const fs::path d = Copy("sxtal", "catio3_sx", "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0",
                          "   0   0   1   0   1   0   0   0   0   1   0   0   0   1   0   0   0");
  ASSERT_EQ(Run(d, "catio3_sx"), 0) << Slurp(d / "console.txt");
  const auto rows = Rows(Slurp(d / "catio3_sx.hkl"));
  EXPECT_EQ(rows.size(), 221u);
  // The first observation of the data file, 0 1 1 of code 1: F2obs and sigma as read.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][0], 0);
  EXPECT_EQ(rows[0][1], 1);
  EXPECT_EQ(rows[0][2], 1);
  const std::string data = Slurp(d / "catio3_sx.int");
  EXPECT_NE(data.find(std::to_string(rows[0][5]).substr(0, 6)), std::string::npos) << rows[0][5];
  for (const auto& r : rows) {
    EXPECT_GT(r[6], 0.0);                        // sigma
    EXPECT_LT(std::abs(r[5] - r[7]), 8.0 * r[6] + 0.1 * r[7]);   // F2obs near F2calc
  }
  // Laue data: the same list with the wavelength of each observation.
  const fs::path laue = dir_ / "laue";
  fs::create_directories(laue);
  const fs::path sxtal_data = fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data";
  for (const char* f : {"laue_set1.int", "laue_set2.int"}) fs::copy_file(sxtal_data / f, laue / f);
  std::string text = Slurp(sxtal_data / "sx_laue.pcr");
  const std::string from = "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0";
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "   0   0   1   0   1   0   0   0   0   0   0   0   0   1   0   0   0");
  std::ofstream(laue / "sx_laue.pcr", std::ios::binary) << text;
  ASSERT_EQ(Run(laue, "sx_laue"), 0) << Slurp(laue / "console.txt");
  const auto lrows = Rows(Slurp(laue / "sx_laue.hkl"));
  ASSERT_EQ(lrows.size(), 10u) << Slurp(laue / "sx_laue.hkl");
  EXPECT_EQ(lrows[0], (std::vector<double>{1, 2, 3, 0, 1, 100.0, 5.0, 47.3947, 0.2893, 1.2}));
}

// The position column of a time-of-flight reflection file is the reflection's time of
// flight: Zero + Dtt1 d + Dtt2 d^2 (Zero 3, Dtt1 6000, Dtt2 -1.5), not Dtt1 d alone.
TEST_F(Final_Model_Files, TimeOfFlightPositionIncludesZeroAndDtt2) {
  const fs::path d = dir_ / "tof";
  fs::create_directories(d);
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "exchange" / "tof_sim.pcr",
                d / "tof_sim.pcr");
  ASSERT_EQ(Run(d, "tof_sim"), 0) << Slurp(d / "console.txt");
  const auto rows = Rows(Slurp(d / "tof_sim.hkl"));
  ASSERT_GT(rows.size(), 30u);
  for (const auto& r : rows) {
    // h k l Mult Icalc F T d Q
    const double dsp = r[7];
    EXPECT_NEAR(r[6], 3.0 + 6000.0 * dsp - 1.5 * dsp * dsp, 0.01) << r[0] << " " << r[1] << " " << r[2];
  }
}

// The magnetic structure-factor file of a phase with a propagation vector lists d-spacings
// in angstroms (it once gave sin^2(theta), 0.00769 for d = 9.088): each at least lambda/2
// and that of the cell of the phase.
TEST_F(Final_Model_Files, MagneticStructureFactorFileGivesDSpacings) {
  const fs::path d = dir_ / "magnetic";
  fs::create_directories(d);
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "magnetic"))
    fs::copy_file(e.path(), d / e.path().filename());
  ASSERT_EQ(Run(d, "magnetic"), 0) << Slurp(d / "console.txt");
  const std::string text = Slurp(d / "magnetic3_1.hkl");
  std::vector<std::vector<double>> rows;
  for (const auto& r : Rows(text))
    if (r.size() >= 11) rows.push_back(r);   // not the lines of the propagation vector
  ASSERT_GT(rows.size(), 20u) << text.substr(0, 2000);
  // P -1, a 5.1 b 6.2 c 7.3, beta 101.5: 1/d^2 of the monoclinic cell.
  const double a = 5.1, b = 6.2, c = 7.3, beta = 101.5 * 3.14159265358979323846 / 180.0;
  const double s2 = std::sin(beta) * std::sin(beta);
  for (const auto& r : rows) {
    // h k l n Mult F2obs F2calc Qx Qy Qz d
    const double h = r[7], k = r[8], l = r[9];
    const double inv_d2 = (h * h / (a * a) + k * k * s2 / (b * b) + l * l / (c * c) - 2 * h * l * std::cos(beta) / (a * c)) / s2;
    EXPECT_NEAR(r[10], 1.0 / std::sqrt(inv_d2), 2e-5 + 2e-5 / std::sqrt(inv_d2)) << h << " " << k << " " << l;
    EXPECT_GE(r[10], 1.594 / 2.0);
  }
}

// A CIF of the run's name that the program did not write (the one a control file was made
// from) is kept as CODE.cif.bak before the run's CIF takes the name; a CIF of an earlier run
// is replaced without a backup.
TEST_F(Final_Model_Files, ForeignCifOfTheRunsNameIsKept) {
  const fs::path d = Copy("rutile", "rutile", Rutile_Flags,
                          "   0   0   1   0   1   0   0   0   0   1   0  -1   0   0   0   0   1");
  const std::string mine = "data_rutile\n_cell_length_a 4.5937\n_cell_length_b 4.5937\n_cell_length_c 2.9587\n";
  std::ofstream(d / "rutile.cif", std::ios::binary) << mine;
  ASSERT_EQ(Run(d, "rutile"), 0) << Slurp(d / "console.txt");
  EXPECT_EQ(Slurp(d / "rutile.cif.bak"), mine);
  EXPECT_NE(Slurp(d / "rutile.cif").find("Rivano-generated CIF"), std::string::npos);
  EXPECT_NE(Slurp(d / "console.txt").find("rutile.cif was not written by Rivano: it is kept as rutile.cif.bak"),
            std::string::npos)
      << Slurp(d / "console.txt");
  ASSERT_EQ(Run(d, "rutile"), 0) << Slurp(d / "console.txt");
  EXPECT_EQ(Slurp(d / "rutile.cif.bak"), mine);
  EXPECT_FALSE(fs::exists(d / "rutile.cif.bak2"));
}

// Fou 3 (A, B, |F|/D, sin(theta)/lambda) and Hkl 3 (A and B) of a refinement carry the
// structure factors of the final model, and Fou 1 their phases in degrees: once every F and
// every phase was 0.
TEST_F(Final_Model_Files, FourierAndReflectionFilesCarryTheStructureFactors) {
  const fs::path d3 = Copy("rutile", "rutile", Rutile_Flags,
                           "   0   0   1   0   1   0   0   0   0   1   0   0   0   3   3   0   1", "fou3");
  ASSERT_EQ(Run(d3, "rutile"), 0) << Slurp(d3 / "console.txt");
  const auto hkl = Rows(Slurp(d3 / "rutile.hkl")), fou = Rows(Slurp(d3 / "rutile.fou"));
  ASSERT_GT(hkl.size(), 30u);
  ASSERT_EQ(fou.size(), hkl.size());
  int negative = 0;
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    // h k l Mult A B 2T I code; h k l A B F s
    EXPECT_GT(std::hypot(hkl[i][4], hkl[i][5]), 0.5) << i;
    EXPECT_NEAR(fou[i][3], hkl[i][4], 1e-4);
    EXPECT_NEAR(fou[i][4], hkl[i][5], 1e-4);
    negative += hkl[i][4] < 0;
  }
  // 1 1 1, 2 1 0, 2 2 1, 3 2 0, 4 1 0 ... of rutile have A < 0: phases near 180 degrees.
  EXPECT_GE(negative, 9);
  const fs::path d1 = Copy("rutile", "rutile", Rutile_Flags,
                           "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   1   0   1", "fou1");
  ASSERT_EQ(Run(d1, "rutile"), 0) << Slurp(d1 / "console.txt");
  const auto one = Rows(Slurp(d1 / "rutile.fou"));
  ASSERT_EQ(one.size(), hkl.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    // h k l Fcalc phi(degrees) Fobs sigma(F)
    const double phi = std::atan2(hkl[i][5], hkl[i][4]), deg = 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(std::cos(one[i][4] * deg), std::cos(phi), 2e-4) << i;
    EXPECT_NEAR(std::sin(one[i][4] * deg), std::sin(phi), 2e-4) << i;
    EXPECT_GT(one[i][6], 0.0) << i;
  }
}

// The atom rows of a structure CIF (the site and the aniso loops) and of a SHELX file, which
// a model with its Biso codes cleared must give alike.
std::vector<std::string> Atom_Rows(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::string first;
    w >> first;
    if (first == "Fe" || first == "O1" || first == "O2") out.push_back(l);
  }
  return out;
}

// Atoms whose Biso share one code (Fe 11.00, O1 10.50 and O2 -11.00) each export their own
// Biso, not the value of the parameter (Fe's): the CIF and SHELX rows of the calculation are
// those of the same model without the codes. Refined, each gets its own deviation, the
// parameter's times its multiplier, as the summary lists it.
TEST_F(Final_Model_Files, AtomsThatShareABisoCodeExportTheirOwn) {
  const fs::path shared = dir_ / "shared", plain = dir_ / "plain";
  fs::create_directories(shared);
  fs::create_directories(plain);
  const std::string flags = "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   0   0   0";
  const std::string exports = "   0   0   1   0   0   0   0   0   0   1   0  -1   0   0   2   0   0";
  std::string pcr = Slurp(fs::path(RVS_TEST_DATA) / "aniso" / "tric_shared_sim.pcr");
  ASSERT_NE(pcr.find(flags), std::string::npos);
  pcr.replace(pcr.find(flags), flags.size(), exports);
  std::ofstream(shared / "tric.pcr", std::ios::binary) << pcr;
  std::string none = pcr;
  for (const std::string code : {"    11.00      0.00", "    10.50      0.00", "   -11.00      0.00"}) {
    ASSERT_NE(none.find(code), std::string::npos) << code;
    none.replace(none.find(code), code.size(), "     0.00      0.00");
  }
  std::ofstream(plain / "tric.pcr", std::ios::binary) << none;
  ASSERT_EQ(Run(shared, "tric"), 0) << Slurp(shared / "console.txt");
  ASSERT_EQ(Run(plain, "tric"), 0) << Slurp(plain / "console.txt");
  for (const char* file : {"tric.cif", "tric.ins"}) {
    const std::vector<std::string> rows = Atom_Rows(Slurp(shared / file));
    EXPECT_GE(rows.size(), 3u) << file;
    EXPECT_EQ(rows, Atom_Rows(Slurp(plain / file))) << file;
  }

  // Refined against the calculated pattern: O2 (multiplier -1) has Fe's deviation, its own Biso.
  const fs::path refined = dir_ / "refined";
  fs::create_directories(refined);
  fs::copy_file(shared / "tric.sim", refined / "tric.dat");
  std::string job = pcr;
  const std::string calc = "   2   7   1", ncy = "  1  0.10  1.00";
  ASSERT_NE(job.find(calc), std::string::npos);
  job.replace(job.find(calc), calc.size(), "   0   7   1");
  ASSERT_NE(job.find(ncy), std::string::npos);
  job.replace(job.find(ncy), ncy.size(), " 10  0.10  1.00");
  std::ofstream(refined / "tric.pcr", std::ios::binary) << job;
  ASSERT_EQ(Run(refined, "tric"), 0) << Slurp(refined / "console.txt");
  // " O2      0.70000(   0)  0.40000(   0)  0.60000(   0)  0.165(  8)  1.000(  0)    2"
  std::map<std::string, std::pair<double, double>> biso;
  for (const std::string& l : console_tests::Lines(Slurp(refined / "tric.sum"))) {
    std::istringstream w(l);
    std::string label;
    w >> label;
    if ((label != "Fe" && label != "O1" && label != "O2") || l.size() < 72 || l[59] != '(') continue;
    biso[label] = {std::stod(l.substr(53, 6)), std::stod(l.substr(60, 3)) * 1e-3};
  }
  ASSERT_EQ(biso.size(), 3u) << Slurp(refined / "tric.sum");
  EXPECT_NEAR(biso["O1"].second, 0.5 * biso["Fe"].second, 1.0e-3);
  const double eight_pi2 = 78.95683520871486;
  double u = 0, s = 0;
  for (const std::string& l : Atom_Rows(Slurp(refined / "tric.cif"))) {
    if (l.rfind(" O2 ", 0) != 0) continue;
    std::istringstream w(l);
    std::string label, x, y, z, us;
    w >> label >> x >> y >> z >> us;
    const std::size_t open = us.find('(');
    ASSERT_NE(open, std::string::npos) << l;
    u = std::stod(us.substr(0, open));
    const int digits = static_cast<int>(us.size() - us.find('.') - 1 - (us.size() - open));
    s = std::stod(us.substr(open + 1)) * std::pow(10.0, -digits);
  }
  EXPECT_NEAR(u * eight_pi2, biso["O2"].first, 0.001);
  EXPECT_NEAR(s * eight_pi2, biso["Fe"].second, 0.001);
}

}  // namespace
