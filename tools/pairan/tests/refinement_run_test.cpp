// Refinement runs of the pairan program as a child process: observed patterns made by the
// program's own calculation plus fixed-seed noise, refined from perturbed keyword files,
// come back to the true values within four standard deviations and write every result
// file; a rerun from the refined keyword file starts converged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A reproducible normal deviate: a 64-bit LCG and Box-Muller.
struct Noise {
  std::uint64_t state;
  double Uniform() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  }
  double Normal() {
    const double u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
};

class Refinement_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("refine_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), PAIRAN_PATH);
    osys::Run_Options opt;
    opt.working_directory = dir_.string();
    opt.stdin_file = "/dev/null";
    opt.stdout_file = (dir_ / "screen.txt").string();
    const osys::Run_Result r = osys::Run(args, opt);
    EXPECT_TRUE(r.started) << r.message;
    screen_ = Slurp(dir_ / "screen.txt");
    return r.exit_status;
  }
  // G(r) of code.gmx by the program's calculation: r and G.
  std::vector<std::pair<double, double>> Calculated(const std::string& code, const std::string& text) {
    std::ofstream(dir_ / (code + ".gmx")) << text;
    EXPECT_EQ(Run({code, "calcp"}), 0) << screen_;
    std::vector<std::pair<double, double>> g;
    std::istringstream in(Slurp(dir_ / (code + "_cmp_gr.dat")));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      double r, v, s;
      if (line.size() > 2 && line[0] == ' ' && (w >> r >> v >> s)) g.push_back({r, v});
    }
    return g;
  }
  void Write_Observed(const std::string& file, const std::vector<std::pair<double, double>>& g, double sigma,
                      std::uint64_t seed) {
    Noise noise{seed};
    std::ofstream out(dir_ / file);
    out << "# r  G(r)  sigma\n";
    char buf[96];
    for (const auto& [r, v] : g) {
      std::snprintf(buf, sizeof buf, "%10.5f %12.6f %10.5f\n", r, v + sigma * noise.Normal(), sigma);
      out << buf;
    }
  }
  // The final list of the listing: name -> (value, standard deviation).
  std::map<std::string, std::pair<double, double>> Final_List(const std::string& listing) {
    std::map<std::string, std::pair<double, double>> m;
    const std::size_t at = listing.rfind("FINAL LIST OF REFINED PARAMETERS");
    if (at == std::string::npos) return m;
    std::istringstream in(listing.substr(at));
    std::string line;
    while (std::getline(in, line)) {
      if (line.find("Final value of Chi2") != std::string::npos) break;
      std::istringstream w(line);
      std::string name;
      int n;
      double v, s;
      if (w >> name >> n >> v >> s) m[name] = {v, s};
    }
    return m;
  }
  void Expect_Truth(const std::map<std::string, std::pair<double, double>>& got,
                    const std::map<std::string, double>& truth) {
    for (const auto& [name, value] : truth) {
      ASSERT_TRUE(got.count(name)) << name;
      const auto [v, s] = got.at(name);
      EXPECT_GT(s, 0.0) << name;
      EXPECT_LE(std::fabs(v - value), 4.0 * s) << name << " " << v << " (" << s << ") against " << value;
    }
  }
  double Chi2(const std::string& listing) {
    const std::size_t at = listing.rfind("Final value of Chi2:");
    return at == std::string::npos ? -1.0 : std::stod(listing.substr(at + 20));
  }
  fs::path dir_;
  std::string screen_;
};

const char* kNi_True =
    "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nSCALE_FACTOR 1.0\nDAMP 0.03\n"
    "Cell  3.524 3.524 3.524 90 90 90\nSpgr  F m -3 m\nAtom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\n";

TEST_F(Refinement_Run, NickelComesBackToTheTruthAndARerunStartsConverged) {
  Write_Observed("ni_obs.dat", Calculated("ni_true", kNi_True), 0.05, 11);
  std::ofstream(dir_ / "ni.gmx")
      << "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE ni_obs.dat\nPDFFORMAT free\n"
         "SCALE_FACTOR 0.9\nDAMP 0.03\nCell  3.49 3.49 3.49 90 90 90\nSpgr  F m -3 m\n"
         "Atom  Ni1  Ni  0.0 0.0 0.0  0.55  1.0\n"
         "lsq_conditions\n maxfun 300\n tol 0.00001\nend\nGVARY Scalef\nGVARY cell\nVARY biso Ni1\n";
  ASSERT_EQ(Run({"ni"}), 0) << screen_;
  const std::string listing = Slurp(dir_ / "ni_pdf.out");
  EXPECT_NE(screen_.find("    Iteration:   1  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|): "), std::string::npos) << screen_;
  EXPECT_NE(listing.find(" => Iteration:   1  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|): "), std::string::npos);
  EXPECT_NE(screen_.find("Convergence reached"), std::string::npos) << screen_;
  const auto got = Final_List(listing);
  Expect_Truth(got, {{"Scalef_01", 1.0}, {"Cell-a_01", 3.524}, {"B_Ni1", 0.40}});
  // scipy.optimize.least_squares(method="lm") on the same data with a numpy G(r)
  // (tests/reference/fit_reference.py): the same minimum and deviations.
  const std::map<std::string, std::pair<double, double>> scipy = {
      {"Scalef_01", {1.0004861, 0.0003722}}, {"Cell-a_01", {3.5239972, 0.0000116}}, {"B_Ni1", {0.4001300, 0.0002169}}};
  for (const auto& [name, ref] : scipy) {
    ASSERT_TRUE(got.count(name)) << name;
    EXPECT_NEAR(got.at(name).first, ref.first, std::max(0.25 * ref.second, 1e-5)) << name;
    EXPECT_NEAR(got.at(name).second, ref.second, 0.1 * ref.second + 1e-5) << name;
  }
  const double chi2 = Chi2(listing);
  EXPECT_NEAR(chi2, 0.9989, 0.002);
  EXPECT_GT(chi2, 0.8);
  EXPECT_LT(chi2, 1.25);
  for (const char* f : {"ni.cif", "ni.vesta", "ni.prf", "ni_new.gmx"}) EXPECT_TRUE(fs::exists(dir_ / f)) << f;
  // The refined cell in the structure files.
  const std::string cif = Slurp(dir_ / "ni.cif");
  const std::size_t ca = cif.find("_cell_length_a");
  ASSERT_NE(ca, std::string::npos) << cif;
  EXPECT_NEAR(std::stod(cif.substr(ca + 14)), 3.524, 1e-3);
  const std::string refined = Slurp(dir_ / "ni_new.gmx");
  const std::size_t cl = refined.find("\nCell ");
  ASSERT_NE(cl, std::string::npos) << refined;
  EXPECT_NEAR(std::stod(refined.substr(cl + 6)), 3.524, 1e-3) << refined;

  // The refined keyword file starts at the minimum: its first Chi2 is the final one.
  ASSERT_EQ(Run({"ni_new"}), 0) << screen_;
  const std::string again = Slurp(dir_ / "ni_pdf.out");
  const std::size_t first = screen_.find("Chi2=");
  ASSERT_NE(first, std::string::npos) << screen_;
  const double start = std::stod(screen_.substr(first + 5));
  EXPECT_NEAR(start, chi2, 0.01 * chi2) << screen_;
  Expect_Truth(Final_List(again), {{"Scalef_01", 1.0}, {"Cell-a_01", 3.524}, {"B_Ni1", 0.40}});
}

// The refined keyword file is the model the run ended with: CaF2 in F m -3 m, its
// occupancies 1/48 and 1/24 fixed, are written 0.020833334 and 0.041666668 (the F/Ca ratio 2
// read back, where 0.02083 and 0.04167 gave 2.00048), and a rerun from it starts at the
// run's final Chi2 and ends there.
TEST_F(Refinement_Run, TheRefinedFileGivesBackTheValuesTheRunUsed) {
  const std::string structure =
      "Cell  CELL\nSpgr  F m -3 m\n"
      "Atom  Ca1  Ca  0.0 0.0 0.0  BCA  0.0208333333\nAtom  F1   F   0.25 0.25 0.25  BF  0.0416666667\n";
  auto with = [&](std::string t, const std::string& cell, const std::string& bca, const std::string& bf) {
    t.replace(t.find("CELL"), 4, cell);
    t.replace(t.find("BCA"), 3, bca);
    t.replace(t.find("BF"), 2, bf);
    return t;
  };
  Write_Observed("caf_obs.dat",
                 Calculated("caf_true", "TITLE  CaF2\nPDF_RANGE  1.5  0.01  12.0\nSCALE_FACTOR 1.0\nDAMP 0.03\n" +
                                            with(structure, "5.463 5.463 5.463 90 90 90", "0.50", "0.70")),
                 0.05, 5);
  std::ofstream(dir_ / "caf.gmx") << "TITLE  CaF2\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE caf_obs.dat\nPDFFORMAT free\n"
                                     "SCALE_FACTOR 0.9\nDAMP 0.03\n" +
                                         with(structure, "5.44 5.44 5.44 90 90 90", "0.60", "0.80") +
                                         "lsq_conditions\n maxfun 300\n tol 0.00001\nend\n"
                                         "GVARY Scalef\nGVARY cell\nVARY biso Ca1\nVARY biso F1\n";
  ASSERT_EQ(Run({"caf"}), 0) << screen_;
  const double chi2 = Chi2(Slurp(dir_ / "caf_pdf.out"));
  const std::string refined = Slurp(dir_ / "caf_new.gmx");
  EXPECT_NE(refined.find(" 0.020833334 "), std::string::npos) << refined;
  EXPECT_NE(refined.find(" 0.041666668 "), std::string::npos) << refined;
  ASSERT_EQ(Run({"caf_new"}), 0) << screen_;
  const std::size_t first = screen_.find("Chi2=");
  ASSERT_NE(first, std::string::npos) << screen_;
  EXPECT_NEAR(std::stod(screen_.substr(first + 5)), chi2, 1e-4) << screen_;
  EXPECT_NEAR(Chi2(Slurp(dir_ / "caf_pdf.out")), chi2, 1e-5);
}

// Qbroad enters the model as its square: a fit from a negative start ends on the negative
// side, and the run writes its magnitude. Started at -0.012 and at +0.012, the two runs list
// the same correlations and final values and write the same refined file: Qbroad 0.02, the
// value the observations were calculated with.
TEST_F(Refinement_Run, QbroadIsWrittenAsItsMagnitude) {
  Write_Observed("ni_obs.dat",
                 Calculated("ni_true", "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nSCALE_FACTOR 1.0\nDAMP 0.03\n"
                                       "BROAD 0.02\nCell  3.524 3.524 3.524 90 90 90\nSpgr  F m -3 m\n"
                                       "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\n"),
                 0.05, 11);
  auto run = [&](const std::string& code, const std::string& start) {
    std::ofstream(dir_ / (code + ".gmx"))
        << "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE ni_obs.dat\nPDFFORMAT free\n"
           "SCALE_FACTOR 0.95\nDAMP 0.03\nBROAD " + start + "\nCell  3.524 3.524 3.524 90 90 90\nSpgr  F m -3 m\n"
           "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\nlsq_conditions\n maxfun 300\n corrmax 0\nend\n"
           "GVARY Qbroad_01 Scalef_01\n";
    EXPECT_EQ(Run({code}), 0) << screen_;
    std::string listing = Slurp(dir_ / (code + "_pdf.out"));
    listing = listing.substr(std::min(listing.find(" => Correlation Matrix:"), listing.size()));
    return listing.substr(0, listing.find(" => CPU-time"));
  };
  const std::string from_positive = run("pos", "0.012"), from_negative = run("neg", "-0.012");
  ASSERT_NE(from_negative.find("Correlation:"), std::string::npos) << from_negative;
  EXPECT_EQ(from_negative, from_positive);
  const auto got = Final_List(from_negative);
  ASSERT_TRUE(got.count("Qbroad_01")) << from_negative;
  EXPECT_GT(got.at("Qbroad_01").first, 0.0);
  Expect_Truth(got, {{"Qbroad_01", 0.02}, {"Scalef_01", 1.0}});
  EXPECT_NE(from_negative.find("    3   Qbroad_01              0.2"), std::string::npos) << from_negative;
  EXPECT_EQ(Slurp(dir_ / "neg_new.gmx"), Slurp(dir_ / "pos_new.gmx"));
  EXPECT_NE(Slurp(dir_ / "neg_new.gmx").find("BROAD   0.0200"), std::string::npos) << Slurp(dir_ / "neg_new.gmx");
}

// The cubic length refined by its name moves b and c with it: its deviation is the one
// scipy finds for the whole cell on the same data (0.0000116), not that of a alone (three
// times larger), whether the line says Cell-a_01 or cell.
TEST_F(Refinement_Run, ANamedCubicLengthHasTheDeviationOfTheCell) {
  Write_Observed("ni_obs.dat", Calculated("ni_true", kNi_True), 0.05, 11);
  for (const char* gvary : {"GVARY Scalef_01 Cell-a_01\n", "GVARY Scalef\nGVARY cell\n"}) {
    SCOPED_TRACE(gvary);
    std::ofstream(dir_ / "ni.gmx")
        << "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE ni_obs.dat\nPDFFORMAT free\n"
           "SCALE_FACTOR 0.9\nDAMP 0.03\nCell  3.49 3.49 3.49 90 90 90\nSpgr  F m -3 m\n"
           "Atom  Ni1  Ni  0.0 0.0 0.0  0.55  1.0\n"
           "lsq_conditions\n maxfun 300\n tol 0.00001\nend\n"
        << gvary << "VARY biso Ni1\n";
    ASSERT_EQ(Run({"ni"}), 0) << screen_;
    // The refined keyword file gives the deviation in the digits of the value: 3.524021(12).
    const std::string refined = Slurp(dir_ / "ni_new.gmx");
    const std::size_t cl = refined.find("\nCell ");
    ASSERT_NE(cl, std::string::npos) << refined;
    std::istringstream w(refined.substr(cl + 6));
    std::string a;
    w >> a;
    const std::size_t open = a.find('('), dot = a.find('.');
    ASSERT_NE(open, std::string::npos) << a;
    const double sigma = std::stod(a.substr(open + 1)) * std::pow(10.0, -static_cast<double>(open - dot - 1));
    EXPECT_NEAR(std::stod(a), 3.5239972, 1.2e-5) << a;
    EXPECT_NEAR(sigma, 0.0000116, 0.0000015) << a;
  }
}

// Bismuth on rhombohedral axes (R -3 m:R, and its Hall symbol): a = b = c and
// alpha = beta = gamma, the length and the angle free. The cell word and the two entries
// named refine both to the truth from a cell 0.3 % long and 0.2 degree narrow, and the
// structure files and the refined keyword file hold the rhombohedral cell (not a = b, c
// as read, 90 90 120 of hexagonal axes).
TEST_F(Refinement_Run, ARhombohedralCellRefinesOnItsOwnAxes) {
  const std::string cell = "Cell 4.745877 4.745877 4.745877 57.23266 57.23266 57.23266\n";
  const std::string atom = "Atom Bi1 Bi 0.2339 0.2339 0.2339 0.50 1.0\n";
  Write_Observed("bi_obs.dat",
                 Calculated("bi_true", "PDF_RANGE 2.0 0.01 12.0\nSCALE_FACTOR 1.0\nDAMP 0.03\n" + cell + "Spgr R -3 m:R\n" + atom),
                 0.05, 23);
  struct Case {
    const char* symbol;
    const char* gvary;
  } cases[] = {{"R -3 m:R", "GVARY cell\n"}, {"-P 3* 2", "GVARY Cell-a_01 Cell-alpha_01\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + ", " + c.gvary);
    std::ofstream(dir_ / "bi.gmx") << "TITLE Bi\nPDF_RANGE 2.0 0.01 12.0\nPDFGETFILE bi_obs.dat\nPDFFORMAT free\n"
                                      "SCALE_FACTOR 0.95\nDAMP 0.03\nCell 4.76 4.76 4.76 57.0 57.0 57.0\nSpgr "
                                   << c.symbol << "\nAtom Bi1 Bi 0.2339 0.2339 0.2339 0.55 1.0\n"
                                   << "lsq_conditions\n maxfun 400\n tol 0.00001\nend\nGVARY Scalef\n" << c.gvary
                                   << "VARY biso Bi1\n";
    ASSERT_EQ(Run({"bi"}), 0) << screen_;
    EXPECT_EQ(screen_.find("is not refined"), std::string::npos) << screen_;
    EXPECT_NE(screen_.find("Convergence reached"), std::string::npos) << screen_;
    const std::string listing = Slurp(dir_ / "bi_pdf.out");
    Expect_Truth(Final_List(listing), {{"Scalef_01", 1.0}, {"Cell-a_01", 4.745877}, {"Cell-alpha_01", 57.23266}, {"B_Bi1", 0.50}});
    EXPECT_GT(Chi2(listing), 0.8);
    EXPECT_LT(Chi2(listing), 1.25);
    const auto got = Final_List(listing);
    const double a = got.at("Cell-a_01").first, alpha = got.at("Cell-alpha_01").first;
    // The refined keyword file: three equal lengths, three equal angles.
    const std::string refined = Slurp(dir_ / "bi_new.gmx");
    const std::size_t cl = refined.find("\nCell ");
    ASSERT_NE(cl, std::string::npos) << refined;
    std::istringstream w(refined.substr(cl + 6));
    for (int k = 0; k < 6; ++k) {
      std::string v;
      w >> v;
      EXPECT_NEAR(std::stod(v), k < 3 ? a : alpha, k < 3 ? 1e-5 : 1e-3) << k << ": " << refined.substr(cl, 100);
    }
    // The CIF of the phase: the same cell.
    const std::string cif = Slurp(dir_ / "bi.cif");
    const char* items[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                            "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (int k = 0; k < 6; ++k) {
      const std::size_t at = cif.find(items[k]);
      ASSERT_NE(at, std::string::npos) << items[k] << cif;
      EXPECT_NEAR(std::stod(cif.substr(at + std::string(items[k]).size())), k < 3 ? a : alpha, k < 3 ? 1e-5 : 1e-3)
          << items[k];
    }
    // A rerun from the refined file starts at the minimum.
    const double chi2 = Chi2(listing);
    ASSERT_EQ(Run({"bi_new"}), 0) << screen_;
    const std::size_t first = screen_.find("Chi2=");
    ASSERT_NE(first, std::string::npos) << screen_;
    EXPECT_NEAR(std::stod(screen_.substr(first + 5)), chi2, 0.01 * chi2) << screen_;
  }
}

// The keyword "new" also keeps a numbered copy of each refined keyword file, under the first
// free number: two runs give ni000.gmx and ni001.gmx beside ni_new.gmx, with its values.
TEST_F(Refinement_Run, NewKeepsANumberedCopyOfEachRefinedFile) {
  Write_Observed("ni_obs.dat", Calculated("ni_true", kNi_True), 0.05, 11);
  std::ofstream(dir_ / "ni.gmx")
      << "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE ni_obs.dat\nPDFFORMAT free\n"
         "SCALE_FACTOR 0.9\nDAMP 0.03\nCell  3.49 3.49 3.49 90 90 90\nSpgr  F m -3 m\n"
         "Atom  Ni1  Ni  0.0 0.0 0.0  0.55  1.0\nGVARY Scalef\nGVARY cell\n";
  ASSERT_EQ(Run({"ni", "new"}), 0) << screen_;
  ASSERT_TRUE(fs::exists(dir_ / "ni000.gmx"));
  EXPECT_FALSE(fs::exists(dir_ / "ni001.gmx"));
  const std::string copy = Slurp(dir_ / "ni000.gmx");
  const std::size_t cl = copy.find("\nCell ");
  ASSERT_NE(cl, std::string::npos) << copy;
  EXPECT_NEAR(std::stod(copy.substr(cl + 6)), 3.524, 1e-3) << copy;
  const std::string refined = Slurp(dir_ / "ni_new.gmx");
  EXPECT_EQ(copy.substr(cl), refined.substr(refined.find("\nCell "))) << copy << refined;
  ASSERT_EQ(Run({"ni", "new"}), 0) << screen_;
  EXPECT_TRUE(fs::exists(dir_ / "ni001.gmx"));
  EXPECT_EQ(Slurp(dir_ / "ni000.gmx"), copy);
  // Without the keyword no copy is written.
  ASSERT_EQ(Run({"ni"}), 0) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "ni002.gmx"));
}

// The nickel data of the test above as an XYSIGMA file (its "#" header skipped, three
// columns): the same minimum as scipy. With a loose tolerance each fit stops after a few
// steps, so the global iterations carry the refinement on: every one lowers Chi2 while it
// can, all of them run when they do, and the run stops at the first fit that gains
// nothing, at the minimum of a fit to full convergence.
TEST_F(Refinement_Run, XysigmaDataAndTheGlobalIterations) {
  Write_Observed("ni_obs.dat", Calculated("ni_true", kNi_True), 0.05, 11);
  const std::string job = "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE ni_obs.dat\nPDFFORMAT xysigma\n"
                          "SCALE_FACTOR 0.9\nDAMP 0.03\nCell  3.49 3.49 3.49 90 90 90\nSpgr  F m -3 m\n"
                          "Atom  Ni1  Ni  0.0 0.0 0.0  0.55  1.0\nGVARY Scalef\nGVARY cell\nVARY biso Ni1\n";
  auto fit = [&](int iterations, const char* tol) {
    std::ofstream(dir_ / "ni.gmx") << job << "GLOBAL_ITERATIONS " << iterations << "\nlsq_conditions\n maxfun 300\n tol "
                                   << tol << "\nend\n";
    EXPECT_EQ(Run({"ni"}), 0) << screen_;
    std::vector<double> chi2;
    for (std::size_t at = screen_.find(" -> Current Value of Chi2: "); at != std::string::npos;
         at = screen_.find(" -> Current Value of Chi2: ", at + 1))
      chi2.push_back(std::stod(screen_.substr(at + 27, 12)));
    return chi2;
  };
  const std::vector<double> converged = fit(1, "0.00001");
  ASSERT_EQ(converged.size(), 1u);
  EXPECT_NE(screen_.find(" => Reading the data G(r) (XYSIGMA) file ni_obs.dat\n"
                         " => Numer of lines read in the file 'ni_obs.dat' :  1052\n"
                         " => Data is limited to range:    1.500  12.000 for refinement\n"),
            std::string::npos)
      << screen_;
  EXPECT_NE(screen_.find(" => Total number of restraints:      0\n => Total number of free parameters:    3\n"
                         " => Applying Levenberg-Marquardt Fit procedure to  1051 G(r) points and      0 restraints for "
                         "GLOBAL ITERATION:    1\n"),
            std::string::npos)
      << screen_;
  std::string listing = Slurp(dir_ / "ni_pdf.out");
  EXPECT_NE(listing.find(" => Total number of free parameters:    3\n\n => Applying Levenberg-Marquardt Fit procedure to  "
                         "1051 G(r) points and      0 restraints for GLOBAL ITERATION:    1\n\n"),
            std::string::npos)
      << listing;
  // scipy's fit of the double-precision numpy model (tests/reference/fit_reference.py) ends at
  // Chi2 0.998898; the single-precision Gaussians of the program move the fifth digit.
  EXPECT_NE(listing.find(" -> Current Value of Chi2:  0.99892E+00    Number of calculated Gaussians:       2119\n"
                         " => Tikhonov regularization:"),
            std::string::npos)
      << listing;
  const auto reference = Final_List(listing);
  EXPECT_NEAR(reference.at("Cell-a_01").first, 3.5239972, 0.25 * 0.0000116);
  EXPECT_NEAR(reference.at("B_Ni1").first, 0.4001300, 0.25 * 0.0002169);

  const std::vector<double> four = fit(4, "0.1");
  ASSERT_EQ(four.size(), 4u) << screen_;
  for (std::size_t k = 1; k < four.size(); ++k) EXPECT_LT(four[k], four[k - 1]) << k;
  EXPECT_GT(four.back(), 1.1 * converged[0]);   // not yet at the minimum
  EXPECT_NE(screen_.find("GLOBAL ITERATION:    4\n"), std::string::npos);

  const std::vector<double> many = fit(30, "0.1");
  ASSERT_GE(many.size(), 5u) << screen_;
  ASSERT_LT(many.size(), 30u) << screen_;
  // (the last fits gain less than the five digits printed)
  for (std::size_t k = 1; k < many.size(); ++k) EXPECT_LE(many[k], many[k - 1]) << k;
  for (std::size_t k = 1; k < 4; ++k) EXPECT_LT(many[k], 0.99 * many[k - 1]) << k;
  EXPECT_NEAR(many.back(), converged[0], 1e-4 * converged[0]);
  listing = Slurp(dir_ / "ni_pdf.out");
  const auto got = Final_List(listing);
  for (const auto& [name, value] : reference) {
    ASSERT_TRUE(got.count(name)) << name;
    EXPECT_NEAR(got.at(name).first, value.first, 0.05 * value.second) << name;
  }
}

// Two phases: the observed pattern is the sum of the two phases' calculations, each scaled
// by its fraction, plus noise.
TEST_F(Refinement_Run, TwoPhasesComeBackToTheirFractionsCellsAndDisplacements) {
  const std::string grid = "PDF_RANGE  1.5  0.01  10.0\nDAMP 0.03\n";
  const auto ni = Calculated("ni_true", grid + "SCALE_FACTOR 0.6\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                                              "Atom Ni1 Ni 0 0 0 0.40 1.0\n");
  const auto cu = Calculated("cu_true", grid + "SCALE_FACTOR 0.4\nCell 3.615 3.615 3.615 90 90 90\nSpgr F m -3 m\n"
                                              "Atom Cu1 Cu 0 0 0 0.55 1.0\n");
  ASSERT_EQ(ni.size(), cu.size());
  std::vector<std::pair<double, double>> sum = ni;
  for (std::size_t k = 0; k < sum.size(); ++k) sum[k].second += cu[k].second;
  Write_Observed("mix_obs.dat", sum, 0.04, 29);
  std::ofstream(dir_ / "mix.gmx")
      << "PATTERN_1\nTITLE two metals\n" << grid
      << "PDFGETFILE mix_obs.dat\nPDFFORMAT free\nSCALE_FACTOR 1.05\nGVARY Scalef\n"
         "PHASE_1 0.5\nTITLE nickel\nCell 3.50 3.50 3.50 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.5 1.0\n"
         "GVARY xfract\nGVARY cell\nVARY biso Ni1\n"
         "PHASE_2 0.5\nTITLE copper\nCell 3.64 3.64 3.64 90 90 90\nSpgr F m -3 m\nAtom Cu1 Cu 0 0 0 0.45 1.0\n"
         "GVARY cell\nVARY biso Cu1\n"
         "lsq_conditions\n maxfun 500\n tol 0.00001\nend\n";
  ASSERT_EQ(Run({"mix"}), 0) << screen_;
  const std::string listing = Slurp(dir_ / "mix_pdf.out");
  EXPECT_NE(screen_.find("Convergence reached"), std::string::npos) << screen_;
  Expect_Truth(Final_List(listing), {{"Scalef_01", 1.0}, {"xfract_01", 0.6}, {"Cell-a_01", 3.524},
                                     {"Cell-a_02", 3.615}, {"B_Ni1", 0.40}, {"B_Cu1", 0.55}});
  const double chi2 = Chi2(listing);
  EXPECT_GT(chi2, 0.8);
  EXPECT_LT(chi2, 1.25);
  for (const char* f : {"mix.cif", "mix_ph02.cif", "mix.vesta", "mix.prf", "mix_new.gmx"})
    EXPECT_TRUE(fs::exists(dir_ / f)) << f;
  // The block of each phase's CIF: phase_ and the phase's number in two digits.
  EXPECT_NE(Slurp(dir_ / "mix.cif").find("\ndata_phase_01\n"), std::string::npos);
  EXPECT_NE(Slurp(dir_ / "mix_ph02.cif").find("\ndata_phase_02\n"), std::string::npos);
  ASSERT_EQ(Run({"mix_new"}), 0) << screen_;
  const std::size_t first = screen_.find("Chi2=");
  ASSERT_NE(first, std::string::npos) << screen_;
  EXPECT_NEAR(std::stod(screen_.substr(first + 5)), chi2, 0.01 * chi2) << screen_;
}

// Runs that fit nothing say why on the screen and the listing: JUST_CALC and a block
// without free parameters still write the structure files; a keyword file without any
// refinement instruction compares its model with the data and writes the pairs list instead.
TEST_F(Refinement_Run, RunsWithoutAFitSayWhy) {
  std::ofstream(dir_ / "obs.dat") << "1.50 1.0 0.1\n1.51 1.1 0.1\n1.52 1.2 0.1\n1.53 1.1 0.1\n";
  const std::string head = "PDF_RANGE 1.5 0.01 6.0\nPDFGETFILE obs.dat\nPDFFORMAT free\nCell 3.524 3.524 3.524 90 90 90\n"
                           "Spgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.40 1.0\n";
  struct Case {
    const char* code;
    std::string text;
    const char* screen;
    const char* listing;
    bool structures;
  } cases[] = {
      {"just", head + "JUST_CALC\nlsq_conditions\nend\nGVARY Scalef\n",
       " => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided\n",
       " => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided\n", true},
      {"nofree", head + "lsq_conditions\nend\n",
       " => Levenberg-Marquardt Fit not applied because there are no free parameters\n",
       " => Levenberg-Marquardt Fit not applied because there are no free parameters\n", true},
      {"noblock", head, " => NO parameter to refine!, putting refinement=.false.\n",
       " => NO parameter to refine!, Just a calculation will be performed to compare with experiment ...\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::ofstream(dir_ / (std::string(c.code) + ".gmx")) << c.text;
    ASSERT_EQ(Run({c.code}), 0) << screen_;
    const std::string listing = Slurp(dir_ / (std::string(c.code) + "_pdf.out"));
    EXPECT_NE(screen_.find(c.screen), std::string::npos) << screen_;
    EXPECT_NE(listing.find(c.listing), std::string::npos) << listing;
    EXPECT_EQ(screen_.find("GLOBAL ITERATION"), std::string::npos);
    EXPECT_EQ(listing.find("FINAL LIST OF REFINED PARAMETERS"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / (std::string(c.code) + ".prf")));
    for (const char* ext : {".cif", ".vesta", "_new.gmx"})
      EXPECT_EQ(fs::exists(dir_ / (std::string(c.code) + ext)), c.structures) << ext;
    EXPECT_EQ(fs::exists(dir_ / (std::string(c.code) + "_pairs.lst")), !c.structures);
  }
  EXPECT_NE(screen_.find(" => Writing pairs-file in noblock_pairs.lst\n"), std::string::npos) << screen_;
  // The profile holds the model of the input against the data.
  const std::string prf = Slurp(dir_ / "noblock.prf");
  EXPECT_NE(prf.find("1.5"), std::string::npos) << prf;
}

// A column file of more than 10000 lines is read whole; each line past the 10000th says so
// on the screen (here two comment lines and 10003 points: five warnings).
TEST_F(Refinement_Run, LongColumnFileWarnsForEachLinePastTenThousand) {
  {
    std::ofstream f(dir_ / "long.dat");
    f << "# r G sigma\n# a long grid\n";
    for (int i = 0; i < 10003; ++i) f << 1.5 + 0.01 * i << " " << 1.0 + 0.1 * std::sin(0.3 * i) << " 0.1\n";
  }
  std::ofstream(dir_ / "long.gmx") << "PDF_RANGE 1.5 0.01 6.0\nPDFGETFILE long.dat\nPDFFORMAT free\n"
                                      "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.40 1.0\n"
                                      "JUST_CALC\nlsq_conditions\nend\nGVARY Scalef\n";
  ASSERT_EQ(Run({"long"}), 0) << screen_;
  const std::string warning = "\n\n  Warning: the file seems to have over 10000 lines !!!\n\n";
  int n = 0;
  for (std::size_t at = screen_.find(warning); at != std::string::npos; at = screen_.find(warning, at + 1)) ++n;
  EXPECT_EQ(n, 5) << screen_.substr(0, 2000);
  EXPECT_NE(screen_.find(" => Finished reading the file 'long.dat'"), std::string::npos);
  // A file of exactly 10000 lines says nothing.
  {
    std::ofstream f(dir_ / "long.dat");
    for (int i = 0; i < 10000; ++i) f << 1.5 + 0.01 * i << " 1.0 0.1\n";
  }
  ASSERT_EQ(Run({"long"}), 0) << screen_;
  EXPECT_EQ(screen_.find("seems to have over"), std::string::npos);
}

// Bad input of a refinement run: a message and a non-zero exit, no result files.
TEST_F(Refinement_Run, BadRefinementInputEndsNonZeroWithItsMessage) {
  const std::string head = "PDF_RANGE 1.5 0.01 6.0\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                           "Atom Ni1 Ni 0 0 0 0.40 1.0\nlsq_conditions\nend\nGVARY Scalef\n";
  std::ofstream(dir_ / "flat.dat") << "1.50 1.0 0.1\n1.52 1.0 0.1\n1.51 1.0 0.1\n";
  std::ofstream(dir_ / "nosig.dat") << "1.50 1.0 0.1\n1.51 1.0 0\n1.52 1.0 0.1\n";
  std::ofstream(dir_ / "good.dat") << "1.50 1.0 0.1\n1.51 1.0 0.1\n1.52 1.0 0.1\n1.53 1.0 0.1\n";
  {
    std::ofstream dots(dir_ / "dots.dat");   // 40 points, the 21st damaged
    for (int k = 0; k < 40; ++k) dots << (k == 20 ? std::string("1.2.3") : std::to_string(1.5 + 0.01 * k)) << " 1.0 0.1\n";
  }
  // 451 points from r = 1.5: the record of point 350 written twice (every later point one
  // step off, which the drift named as point 8), and one with point 350 left out
  for (const char* name : {"twice.dat", "gap.dat"}) {
    std::ofstream f(dir_ / name);
    for (int k = 0; k < 451; ++k) {
      const std::string line = fortio::Format("(F8.3,A)", 1.5f + 0.01f * static_cast<float>(k), " 1.0 0.1");
      if (k == 349 && std::string(name) == "gap.dat") continue;
      f << line << "\n";
      if (k == 349) f << line << "\n";
    }
  }
  struct Case {
    const char* code;
    std::string text;
    const char* message;
  } cases[] = {
      {"nofile", head + "PDFGETFILE none.dat\nPDFFORMAT free\n", "Error opening the file: none.dat"},
      {"uneven", head + "PDFGETFILE flat.dat\nPDFFORMAT free\n", "are not on a uniform r grid"},
      {"nosig", head + "PDFGETFILE nosig.dat\nPDFFORMAT free\n", "Point 2 (line 2) of nosig.dat has no positive standard deviation"},
      {"twice", head + "PDFGETFILE twice.dat\nPDFFORMAT free\n",
       "The points of twice.dat are not on a uniform r grid: point 351, line 351 repeats the r of the point before it, "
       "4.9900"},
      {"twicexy", head + "PDFGETFILE twice.dat\nPDFFORMAT XYSIGMA\n",
       "The points of twice.dat are not on a uniform r grid: point 351, line 351 repeats the r of the point before it"},
      {"gap", head + "PDFGETFILE gap.dat\nPDFFORMAT free\n",
       "The points of gap.dat are not on a uniform r grid: point 350, line 350 (r = 5.0000) lies 0.0200 after the point "
       "before it, where the step is 0.0100"},
      {"tol", head + "PDFGETFILE good.dat\nPDFFORMAT free\nlsq_conditions\n tol x\nend\n",
       "Wrong value in the lsq_conditions block"},
      // an XYSIGMA file needs 30 lines after its first data line
      {"short", head + "PDFGETFILE good.dat\nPDFFORMAT XYSIGMA\n", "Error reading the PDF experimental data file: good.dat"},
      // a damaged line (the points after it were dropped, and the run went on)
      {"dots", head + "PDFGETFILE dots.dat\nPDFFORMAT XYSIGMA\n",
       " => Line 21 of the file dots.dat cannot be read as a point (r, G, sigma): '1.2.3 1.0 0.1' ('1.2.3' is no number)\n"},
      {"dotsfree", head + "PDFGETFILE dots.dat\nPDFFORMAT free\n",
       " => Line 21 of the file dots.dat cannot be read as a point (r, G, sigma): '1.2.3 1.0 0.1' ('1.2.3' is no number)\n"},
      {"dotsgui", head + "PDFGETFILE dots.dat\nPDFFORMAT PDFGUI\n",
       " => Line 21 of the file dots.dat cannot be read as a point (r, G): '1.2.3 1.0 0.1' ('1.2.3' is no number)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::ofstream(dir_ / (std::string(c.code) + ".gmx")) << c.text;
    EXPECT_NE(Run({c.code}), 0);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    EXPECT_FALSE(fs::exists(dir_ / (std::string(c.code) + "_new.gmx")));
  }
}

}  // namespace

namespace {

// MODEL_SHARPF RESTR_DIST sharpens the pairs of the phase's distance restraints whose
// distance is within 0.5 A of the restraint's: C1-O1 at 1.200 A (DFIX 1.20) and C1-N1 at
// 1.14 A (DFIX 1.35) are listed in _dist_sharp.out, O1-N1 at 1.655 A (DFIX 2.20, 0.545 away)
// is not. The list held its head lines alone: no pair was marked.
TEST_F(Refinement_Run, RestraintDistancesAreSharpened) {
  std::ofstream(dir_ / "mol.rst") << "DFIX 1.20 0.005 C1 O1\nDFIX 1.35 0.005 C1 N1\nDFIX 2.20 0.005 O1 N1\n";
  std::ofstream(dir_ / "mol.gmx")
      << "PATTERN_1\nPATT_NOACTIVE\nPDF_RANGE 1.0 0.01 5.0\n"
         "PHASE_1 1.0\nCell 10 10 10 90 90 90\nSpgr P 1\n"
         "Atom C1 C 0.10 0.10 0.10 1.0 1.0\nAtom O1 O 0.22 0.10 0.10 1.0 1.0\nAtom N1 N 0.10 0.214 0.10 1.0 1.0\n"
         "SHARPF 0.5\nMODEL_SHARPF factor restr_dist list\n"
         "RESTR_FILE mol.rst\nVARY x_N1 y_N1\nlsq_conditions\n maxfun 5\nend\n";
  ASSERT_EQ(Run({"mol"}), 0) << screen_;
  const std::string list = Slurp(dir_ / "mol_dist_sharp.out");
  EXPECT_EQ(list,
            " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n"
            " =================================================\n"
            "Mode  :Restr_Dist\n"
            "Model :FACTOR\n"
            "   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n"
            "       1       1       1       2       1       2        C1          O1            1.2000    1.2000  "
            "Sharpening Factor:   0.50000\n"
            "       2       2       1       3       1       3        C1          N1            1.3500    1.1400  "
            "Sharpening Factor:   0.50000\n");
  // NOREST_DIST leaves the phase no distance restraint: nothing is sharpened.
  std::string text = Slurp(dir_ / "mol.gmx");
  text.replace(text.find("RESTR_FILE mol.rst\n") + 19, 0, "NOREST_DIST\nVARY x_N1\n");
  text.replace(text.find("VARY x_N1 y_N1\n"), 15, "");
  std::ofstream(dir_ / "mol.rst") << "DFIX 1.20 0.005 C1 O1\nDFIX 1.35 0.005 C1 N1\nAFIX 120 0.5 O1 C1 N1\n";
  std::ofstream(dir_ / "mol.gmx") << text;
  ASSERT_EQ(Run({"mol"}), 0) << screen_;
  EXPECT_EQ(Slurp(dir_ / "mol_dist_sharp.out").find("Sharpening Factor"), std::string::npos);
  const std::string none =
      " => Phase 1: MODEL_SHARPF RESTR_DIST sharpens no distance: the phase applies no distance restraint in this run";
  EXPECT_NE(screen_.find(none), std::string::npos) << screen_;
  EXPECT_NE(Slurp(dir_ / "mol_dist_sharp.out").find(none + "\n"), std::string::npos);
}

// Two phases, each with its restraint file: the listing of each phase gives its own
// restraints under its own labels (numbered in the common list), and so do the costs at the
// end, where each listed every restraint of both phases.
TEST_F(Refinement_Run, EachPhaseListsItsOwnRestraints) {
  std::ofstream(dir_ / "p1.rst") << "DFIX 1.20 0.005 C1 O1\n";
  std::ofstream(dir_ / "p2.rst") << "DFIX 1.50 0.005 Si2 O2\nDFIX 1.10 0.005 Si2 N2\n";
  std::ofstream(dir_ / "two.gmx")
      << "PATTERN_1\nPATT_NOACTIVE\nPDF_RANGE 1.0 0.01 5.0\n"
         "PHASE_1 0.5\nCell 10 10 10 90 90 90\nSpgr P 1\n"
         "Atom C1 C 0.10 0.10 0.10 1.0 1.0\nAtom O1 O 0.22 0.10 0.10 1.0 1.0\nRESTR_FILE p1.rst\nVARY x_O1\n"
         "PHASE_2 0.5\nCell 9 9 9 90 90 90\nSpgr P 1\n"
         "Atom Si2 Si 0.20 0.20 0.20 1.0 1.0\nAtom O2 O 0.3667 0.20 0.20 1.0 1.0\nAtom N2 N 0.20 0.3222 0.20 1.0 1.0\n"
         "RESTR_FILE p2.rst\nVARY x_O2\nlsq_conditions\n maxfun 5\nend\n";
  ASSERT_EQ(Run({"two"}), 0) << screen_;
  const std::string out = Slurp(dir_ / "two_pdf.out");
  const std::string head = "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op\n " + std::string(63, '=') + "\n";
  EXPECT_NE(out.find(" => Distance Restraints relations:     1\n \n" + head + "      1     1.2000     0.005     C1       O1:\n \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Distance Restraints relations:     2\n \n" + head + "      2     1.5000     0.005     Si2      O2:\n"
                     "      3     1.1000     0.005     Si2      N2:\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("C1       ?"), std::string::npos) << out;
  EXPECT_EQ(out.find("     1    Si2"), std::string::npos) << out;
  EXPECT_NE(out.find("     1    C1            O1                 1.20000"), std::string::npos) << out;
  EXPECT_NE(out.find("     3    Si2           N2                 1.10000"), std::string::npos) << out;
}

// A restrained pair across a face of the cell (N1 at y 0.985, 1.15 A from C1 through the face)
// is the pair the restraint acts on: it is sharpened at that distance. A calculation reads no
// restraint: it says that nothing is sharpened.
TEST_F(Refinement_Run, RestraintDistancesAcrossAFaceAreSharpened) {
  std::ofstream(dir_ / "mol.rst") << "DFIX 1.20 0.005 C1 O1\nDFIX 1.35 0.005 C1 N1\n";
  std::ofstream(dir_ / "mol.gmx")
      << "PATTERN_1\nPATT_NOACTIVE\nPDF_RANGE 1.0 0.01 5.0\n"
         "PHASE_1 1.0\nCell 10 10 10 90 90 90\nSpgr P 1\n"
         "Atom C1 C 0.10 0.10 0.10 1.0 1.0\nAtom O1 O 0.22 0.10 0.10 1.0 1.0\nAtom N1 N 0.10 0.985 0.10 1.0 1.0\n"
         "SHARPF 0.5\nMODEL_SHARPF factor restr_dist list\n"
         "RESTR_FILE mol.rst\nVARY x_N1 y_N1\nlsq_conditions\n maxfun 5\nend\n";
  ASSERT_EQ(Run({"mol"}), 0) << screen_;
  const std::string list = Slurp(dir_ / "mol_dist_sharp.out");
  EXPECT_NE(list.find("       2       2       1       3       1       3        C1          N1            1.3500    1.1500  "
                      "Sharpening Factor:   0.50000\n"),
            std::string::npos)
      << list;
  // The fit leaves N1 undetermined (deviations of 1.4 and beyond any field): the refined file
  // gives each coordinate as the run left it, in its own field, and reads back.
  const std::string refined = Slurp(dir_ / "mol_new.gmx");
  const std::size_t at = refined.find("Atom      N1  N     ");
  ASSERT_NE(at, std::string::npos) << refined;
  std::istringstream words(refined.substr(at + 20, refined.find('\n', at) - at - 20));
  std::vector<std::string> fields;
  for (std::string w; words >> w && w != "#";) fields.push_back(w);
  ASSERT_EQ(fields.size(), 7u) << refined;
  const std::string listing = Slurp(dir_ / "mol_pdf.out");
  for (const char* name : {"X_N1", "Y_N1"}) {
    const std::size_t p = listing.find(std::string("    ") + name + "                     ");
    ASSERT_NE(p, std::string::npos) << listing;
    const double listed = std::stod(listing.substr(p + 30, 20));
    const std::string& field = fields[name[0] == 'X' ? 0 : 1];
    EXPECT_NEAR(std::stod(field.substr(0, field.find('('))), listed, 1e-5) << field;
  }
  ASSERT_EQ(Run({"mol_new", "calc"}), 0) << screen_;
  ASSERT_EQ(Run({"mol", "calc"}), 0) << screen_;
  EXPECT_NE(screen_.find(" => Phase 1: MODEL_SHARPF RESTR_DIST sharpens no distance: the phase applies no distance "
                         "restraint in this run"),
            std::string::npos)
      << screen_;
}

// A run on restraints alone (the pattern switched off): the free atom moves until its
// distances and angle meet their targets.
TEST_F(Refinement_Run, RestraintsAloneConverge) {
  std::ofstream(dir_ / "mol.rst") << "DFIX 1.35 0.005 C1 N1\nDFIX 2.2096 0.01 O1 N1\nAFIX 120 0.5 O1 C1 N1\n";
  std::ofstream(dir_ / "mol.gmx")
      << "PATTERN_1\nPATT_NOACTIVE\nPDF_RANGE 1.0 0.01 5.0\n"
         "PHASE_1 1.0\nCell 10 10 10 90 90 90\nSpgr P 1\n"
         "Atom C1 C 0.10 0.10 0.10 1.0 1.0\nAtom O1 O 0.22 0.10 0.10 1.0 1.0\nAtom N1 N 0.05 0.20 0.12 1.0 1.0\n"
         "RESTR_FILE mol.rst\nVARY xyz N1\nlsq_conditions\n maxfun 400\n tol 0.000001\nend\n";
  ASSERT_EQ(Run({"mol"}), 0) << screen_;
  const std::string listing = Slurp(dir_ / "mol_pdf.out");
  EXPECT_NE(screen_.find("Convergence reached"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find("    Iteration:  1  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):   0.000  Chi2="), std::string::npos)
      << screen_;
  EXPECT_NE(screen_.find("  Rest_dist:"), std::string::npos);
  EXPECT_NE(screen_.find("  Rest_ang:"), std::string::npos);
  EXPECT_LT(Chi2(listing), 1e-3) << listing;
  {
    // The refined N1 of the last atom table, and the distances and the angle its Cartesian
    // position gives in the cubic cell of 10 A: those the restraint table lists.
    const std::size_t row = listing.rfind("\n    3  N1 ");
    ASSERT_NE(row, std::string::npos) << listing;
    std::istringstream line(listing.substr(row + 1, 120));
    int number = 0;
    std::string label, element;
    double n1[3];
    line >> number >> label >> element >> n1[0] >> n1[1] >> n1[2];
    ASSERT_TRUE(line) << listing.substr(row, 120);
    const double c1[3] = {1.0, 1.0, 1.0}, o1[3] = {2.2, 1.0, 1.0};
    double a[3], b[3], ab = 0.0, aa = 0.0, bb = 0.0, on = 0.0;
    for (int i = 0; i < 3; ++i) {
      a[i] = o1[i] - c1[i];
      b[i] = 10.0 * n1[i] - c1[i];
      ab += a[i] * b[i];
      aa += a[i] * a[i];
      bb += b[i] * b[i];
      on += (10.0 * n1[i] - o1[i]) * (10.0 * n1[i] - o1[i]);
    }
    const double angle = std::acos(ab / std::sqrt(aa * bb)) * 180.0 / 3.141592653589793;
    auto listed = [&](const char* head) {
      const std::size_t at = listing.rfind(head);
      EXPECT_NE(at, std::string::npos) << head;
      std::istringstream w(listing.substr(at + std::string(head).size(), 60));
      double obs = 0.0, calc = 0.0;
      w >> obs >> calc;
      return calc;
    };
    EXPECT_NEAR(listed("     1    C1            N1         "), std::sqrt(bb), 2e-5);
    EXPECT_NEAR(listed("     2    O1            N1         "), std::sqrt(on), 2e-5);
    EXPECT_NEAR(listed("     1    O1            C1            N1       "), angle, 1e-3);
    EXPECT_NEAR(angle, 120.0, 0.01);
  }
  const char* off = " => Refinement of G(r) not applied because PATT_NOACTIVE directive has been found for pattern: 1\n";
  EXPECT_NE(screen_.find(off), std::string::npos) << screen_;
  EXPECT_NE(listing.find(std::string("\n") + off + " => Refinement to be performed ONLY on RESTRAINTS\n"), std::string::npos)
      << listing;
  EXPECT_NE(screen_.find(" => Total number of restraints:      3\n => Total number of free parameters:    3\n"
                         " => Applying Levenberg-Marquardt Fit procedure to     0 G(r) points and      3 restraints for "
                         "GLOBAL ITERATION:    1\n"),
            std::string::npos)
      << screen_;

  // Directives that switch restraints off: the angle alone leaves the two distances, which
  // the two free coordinates meet exactly; both leave nothing to fit.
  const std::string base = Slurp(dir_ / "mol.gmx");
  auto with = [&](const std::string& extra, const char* vary) {
    std::string t = base;
    t.replace(t.find("VARY xyz N1"), 11, vary);
    return t.replace(t.find("RESTR_FILE mol.rst\n") + 19, 0, extra);
  };
  std::ofstream(dir_ / "mol.gmx") << with("NOREST_ANGL\n", "VARY x_N1 y_N1");
  ASSERT_EQ(Run({"mol"}), 0) << screen_;
  const std::string angle = Slurp(dir_ / "mol_pdf.out");
  const char* no_angle = " => Angle restraints not applied because NOREST_ANGL directive has been found for phase:  1\n";
  EXPECT_NE(screen_.find(no_angle), std::string::npos) << screen_;
  EXPECT_NE(angle.find(no_angle), std::string::npos);
  EXPECT_NE(screen_.find(" => Total number of restraints:      2\n"), std::string::npos);
  EXPECT_EQ(screen_.find("  Rest_ang:"), std::string::npos);
  EXPECT_LT(Chi2(angle), 1e-6) << angle;

  std::ofstream(dir_ / "mol.gmx") << with("NOREST_ANGL\nNOREST_DIST\n", "VARY x_N1 y_N1");
  EXPECT_NE(Run({"mol"}), 0);
  const std::string none = Slurp(dir_ / "mol_pdf.out");
  for (const char* l : {" => Distance restraints not applied because NOREST_DIST directive has been found for phase:  1\n",
                        " => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have been found for "
                        "phase:  1\n"}) {
    EXPECT_NE(screen_.find(l), std::string::npos) << screen_;
    EXPECT_NE(none.find(l), std::string::npos) << none;
  }
  EXPECT_NE(screen_.find("Fewer observations (0) than free parameters (2)"), std::string::npos) << screen_;
}

}  // namespace
