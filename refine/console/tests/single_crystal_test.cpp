// Single-crystal neutron intensities end to end, rivanoc run as a child process on the
// CaTiO3 example (examples/sxtal) and on the data of the same true model that
// scripts/make-single-crystal-example wrote with cctbx: two scale sets (codes 1 and 2) and
// isotropic extinction, 221 observations, 14 refined parameters.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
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

// Ca x z B, Ti B, O1 x z B, O2 x y z B, scale of set 1, scale of set 2, extinction.
const std::vector<double> Truth = {0.0065, 0.9935, 0.55, 0.35, 0.5711, 0.0086, 0.60,
                                   0.2897, 0.0373, 0.7108, 0.62, 120.0, 85.0, 2.5};

fs::path Data() { return fs::path(RVS_TEST_DATA) / "single_crystal"; }
fs::path Example() { return fs::path(RVS_SOURCE_DIR) / "examples" / "sxtal"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The rows of the final listing of the observations: h k l ivk cod F2obs F2cal.
struct Listed {
  int h = 0, k = 0, l = 0, cod = 0;
  double obs = 0, cal = 0;
};
std::vector<Listed> Listing_Rows(const std::string& listing) {
  std::vector<Listed> rows;
  const std::vector<std::string> lines = Lines(listing);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != " => F2cal= scale*Corr*F2") ++i;
  for (i += 2; i < lines.size() && !lines[i].empty(); ++i) {
    std::istringstream in(lines[i]);
    Listed r;
    int ivk = 0;
    if (in >> r.h >> r.k >> r.l >> ivk >> r.cod >> r.obs >> r.cal) rows.push_back(r);
  }
  return rows;
}

class Single_Crystal : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    dir_ = fs::temp_directory_path() / ("rivano_sxtal_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // A folder with the example's control file and the given observations as its data.
  fs::path Folder(const std::string& name, const fs::path& data) {
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    fs::copy_file(Example() / "catio3_sx.pcr", d / "catio3_sx.pcr");
    fs::copy_file(data, d / "catio3_sx.int");
    return d;
  }
  fs::path dir_;
};

// The true model against its noise-free observations: every calculated intensity (F^2 from
// the structure factor, the scale of its set, the extinction) is the observed one that
// cctbx gave, to the two decimals of the file; nothing is refined.
TEST_F(Single_Crystal, TrueModelCalculatesTheObservations) {
  for (const char* f : {"catio3_exact.pcr", "catio3_exact.int"}) fs::copy_file(Data() / f, dir_ / f);
  ASSERT_EQ(Wait(Start(dir_, {"catio3_exact"})), 0) << Slurp(dir_ / "console.txt");
  const std::string listing = Slurp(dir_ / "catio3_exact.out");
  const std::vector<Listed> rows = Listing_Rows(listing);
  ASSERT_EQ(rows.size(), 221u);
  int set2 = 0;
  for (const Listed& r : rows) {
    EXPECT_NEAR(r.cal, r.obs, 0.006 + 2e-5 * r.obs) << r.h << " " << r.k << " " << r.l;
    set2 += r.cod == 2;
  }
  EXPECT_GT(set2, 50);
  // The block of the final listing, in the listing and in the summary.
  for (const std::string& text : {listing, Slurp(dir_ / "catio3_exact.sum")}) {
    EXPECT_NE(text.find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1"), std::string::npos);
    EXPECT_NE(text.find(" =>    Chi2(Intens): "), std::string::npos);
  }
  // The profile file lists the observations by sin(theta)/lambda.
  const std::vector<std::string> prf = Lines(Slurp(dir_ / "catio3_exact.prf"));
  ASSERT_EQ(prf.size(), 2u + rows.size());
  EXPECT_EQ(prf[0], " CaTiO3 single crystal: the true model against noise-free observations");
  double last = 0.0;
  for (std::size_t i = 2; i < prf.size(); ++i) {
    const double s = std::stod(prf[i].substr(0, 12));
    EXPECT_GE(s, last);
    last = s;
  }
}

// X-rays with anomalous scattering of Fe in P 21 21 21: the calculated F^2 of 60 reflections
// against cctbx's (it1992 form factors; the program's own tables move |F| by a few hundredths
// of an electron), and each Friedel pair's difference, which only f'' makes, as cctbx has it.
TEST_F(Single_Crystal, XrayFriedelPairsAgainstCctbx) {
  for (const char* f : {"fe_xray.pcr", "fe_xray.int"}) fs::copy_file(Data() / f, dir_ / f);
  ASSERT_EQ(Wait(Start(dir_, {"fe_xray"})), 0) << Slurp(dir_ / "console.txt");
  const std::vector<Listed> rows = Listing_Rows(Slurp(dir_ / "fe_xray.out"));
  ASSERT_EQ(rows.size(), 60u);
  int pairs = 0;
  for (const Listed& r : rows) {
    EXPECT_NEAR(std::sqrt(r.cal), std::sqrt(r.obs), 0.06) << r.h << " " << r.k << " " << r.l;
    for (const Listed& m : rows) {
      if (m.h != -r.h || m.k != -r.k || m.l != -r.l || r.h + r.k + r.l <= 0) continue;
      const double want = r.obs - m.obs, got = r.cal - m.cal;
      if (std::abs(want) < 5.0) continue;
      ++pairs;
      EXPECT_NEAR(got, want, 0.1 * std::abs(want) + 1.0) << r.h << " " << r.k << " " << r.l;
    }
  }
  EXPECT_GT(pairs, 5);
}

// The example from its perturbed start reaches the true model within four standard
// deviations for ten noisings of the data, with normalised errors of root mean square near 1.
TEST_F(Single_Crystal, PerturbedStartReachesTheTrueModel) {
  std::vector<fs::path> dirs;
  std::vector<pid_t> pids;
  for (int k = 1; k <= 10; ++k) {
    // Noising 1 is the example's own data.
    const fs::path data = k == 1 ? Example() / "catio3_sx.int" : Data() / ("noise_" + std::to_string(k) + ".int");
    dirs.push_back(Folder("noise_" + std::to_string(k), data));
    pids.push_back(Start(dirs.back(), {"catio3_sx"}));
  }
  double sum = 0.0;
  int n = 0;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    SCOPED_TRACE("noising " + std::to_string(i + 1));
    const fs::path& d = dirs[i];
    const std::string console = Slurp(d / "console.txt");
    ASSERT_EQ(Wait(pids[i]), 0) << console;
    EXPECT_NE(Slurp(d / "console.txt").find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_EQ(Slurp(d / "catio3_sx.sum").find("=> WARNING: "), std::string::npos);
    const std::vector<Refined> got = Refined_Parameters(Slurp(d / "catio3_sx.out"));
    ASSERT_EQ(got.size(), Truth.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
      const double z = (got[k].value - Truth[k]) / got[k].sigma;
      EXPECT_LE(std::abs(z), 4.0) << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma;
      sum += z * z;
      ++n;
    }
  }
  const double rms = std::sqrt(sum / n);
  EXPECT_GE(rms, 0.7);
  EXPECT_LE(rms, 1.4);
}

// An isotropic extinction that the cycles drive below zero (the scales held at half the true
// ones, which only y > 1 would fit) is replaced by 1e-5, the value the correction uses: the
// final table gives that value, as the control file written does, and the listing and the
// screen say it was replaced. A negative value of the control file is told the same way.
TEST_F(Single_Crystal, NegativeExtinctionIsListedAsTheValueUsed) {
  auto edited = [](std::string pcr, const std::vector<std::pair<std::string, std::string>>& edits) {
    for (const auto& [from, to] : edits) {
      const std::size_t at = pcr.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) pcr.replace(at, from.size(), to);
    }
    return pcr;
  };
  const std::string exact = Slurp(Data() / "catio3_exact.pcr");
  const std::string half = edited(exact, {{"  1  0.05  1.00", "  4  0.05  1.00"},
                                          {"  0    !Number of refined parameters", "  1    !Number of refined parameters"},
                                          {"  120.0000   85.0000 0.0", "   60.0000   42.5000 0.0"},
                                          {"   2.5000 0.0 0.0 0.0 0.0 0.0 0.0 1\n   0.00 0.0",
                                           "   2.5000 0.0 0.0 0.0 0.0 0.0 0.0 1\n  11.00 0.0"}});
  const std::string negative = edited(exact, {{"   2.5000 0.0 0.0 0.0 0.0 0.0 0.0 1", "  -3.0000 0.0 0.0 0.0 0.0 0.0 0.0 1"}});
  for (const auto& [name, pcr] : {std::pair{"driven", half}, std::pair{"given", negative}}) {
    SCOPED_TRACE(name);
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    std::ofstream(d / "catio3_exact.pcr") << pcr;
    fs::copy_file(Data() / "catio3_exact.int", d / "catio3_exact.int");
    ASSERT_EQ(Wait(Start(d, {"catio3_exact"})), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt"), listing = Slurp(d / "catio3_exact.out");
    // The control file written holds the value used.
    EXPECT_NE(Slurp(d / "catio3_exact.pcr").find("\n 0.1000E-04  0.000      0.000"), std::string::npos);
    if (std::string(name) == "driven") {
      const std::vector<Refined> got = Refined_Parameters(listing);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NEAR(got[0].value, 1e-5, 1e-10);
      EXPECT_GT(got[0].sigma, 0.0);
      EXPECT_NE(console.find(" WARNING, Negative Extinction (Ext1) for phase: 1\n"), std::string::npos) << console;
      EXPECT_NE(console.find(" Program is replacing Ext1 = -"), std::string::npos) << console;
      EXPECT_NE(listing.find(" WARNING, Extinction Ext1 <0 (-"), std::string::npos);
    } else {
      const std::string told = " => WARNING: the extinction Ext1 of phase  1 in pattern  1 is negative (-3.0000): "
                               "the isotropic correction uses 1.E-5";
      EXPECT_NE(console.find(told), std::string::npos) << console;
      EXPECT_NE(listing.find(told), std::string::npos);
    }
  }
}

// An observation of zero (0 1 1 set to 0.00) is exported with Fo = 0 in every layout of the
// Fourier file that holds Fo, with a deviation above zero: it was written as a perfect match,
// Fo = Fc with the smallest deviation of the file (0 1 1 0.9629 0.0000 0.9629 0.0010).
TEST_F(Single_Crystal, ZeroObservationIsExportedAsZero) {
  std::string data = Slurp(Data() / "catio3_exact.int");
  const std::string line = "   0   1   1    116.93      3.82   1";
  ASSERT_NE(data.find(line), std::string::npos);
  data.replace(data.find(line), line.size(), "   0   1   1      0.00      3.82   1");
  const struct {
    const char* fou;
    std::size_t fo, sigma;   // the words of Fo and of its deviation (0: none)
  } cases[] = {{"   1", 5, 6}, {"   2", 3, 4}, {"   4", 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("Fou") + c.fou);
    const fs::path d = dir_ / ("fou" + std::string(c.fou).substr(3));
    fs::create_directories(d);
    std::string pcr = Slurp(Data() / "catio3_exact.pcr");
    const std::string flags = "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0";
    ASSERT_NE(pcr.find(flags), std::string::npos);
    pcr.replace(pcr.find(flags), flags.size(), flags.substr(0, 56) + c.fou + flags.substr(60));
    std::ofstream(d / "catio3_exact.pcr") << pcr;
    std::ofstream(d / "catio3_exact.int") << data;
    ASSERT_EQ(Wait(Start(d, {"catio3_exact"})), 0) << Slurp(d / "console.txt");
    bool found = false;
    for (const std::string& l : Lines(Slurp(d / "catio3_exact.fou"))) {
      std::istringstream in(l);
      std::vector<double> w;
      for (double v; in >> v;) w.push_back(v);
      if (w.size() <= std::max(c.fo, c.sigma) || w[0] != 0 || w[1] != 1 || w[2] != 1) continue;
      found = true;
      EXPECT_EQ(w[c.fo], 0.0) << l;
      if (c.sigma != 0) EXPECT_GT(w[c.sigma], 0.01) << l;
    }
    EXPECT_TRUE(found);
  }
}

// Two runs of the example write the same listing, summary and profile file, dates and times
// aside, the one on a single thread and the other on eight.
TEST_F(Single_Crystal, RunsAreReproducibleWhateverTheThreads) {
  const fs::path a = Folder("one", Example() / "catio3_sx.int"), b = Folder("eight", Example() / "catio3_sx.int");
  const char* was = std::getenv("RIVANO_THREADS");
  const std::string saved = was ? was : "";
  ::setenv("RIVANO_THREADS", "1", 1);
  const pid_t pa = Start(a, {"catio3_sx"});
  ::setenv("RIVANO_THREADS", "8", 1);
  const pid_t pb = Start(b, {"catio3_sx"});
  if (was) ::setenv("RIVANO_THREADS", saved.c_str(), 1); else ::unsetenv("RIVANO_THREADS");
  ASSERT_EQ(Wait(pa), 0) << Slurp(a / "console.txt");
  ASSERT_EQ(Wait(pb), 0) << Slurp(b / "console.txt");
  const std::regex stamp(R"(\d\d/\d\d/\d{4}|\d\d:\d\d:\d\d\.\d+|[0-9.]+ (seconds|minutes))");
  for (const char* f : {"catio3_sx.out", "catio3_sx.sum", "catio3_sx.prf", "catio3_sx_bad_refl.hkl"}) {
    SCOPED_TRACE(f);
    const std::string x = std::regex_replace(Slurp(a / f), stamp, "#"), y = std::regex_replace(Slurp(b / f), stamp, "#");
    ASSERT_FALSE(x.empty());
    EXPECT_TRUE(x == y);
  }
}

// The example read as a twinned crystal: the two scale sets become two twin domains of one
// scale s0 = 120 + 85 with the fraction f1 = 120 / 205 of domain 1, the same intensities;
// refined from s0 x 1.3 and f1 = 0.5 to them within four standard deviations.
TEST_F(Single_Crystal, TwinnedCrystalRefinesItsFraction) {
  const fs::path d = Folder("twinned", Example() / "catio3_sx.int");
  std::string pcr = Slurp(d / "catio3_sx.pcr");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"  0.0000    0      0      0      0\n",
                                                                      "  0.0000    0      0      0      2\n"},
                                 {"  156.0000  110.5000 0.0 0.0 0.0 0.0 2\n", "  266.5000    0.5000 0.0 0.0 0.0 0.0\n"}}) {
    const std::size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  }
  std::ofstream(d / "catio3_sx.pcr", std::ios::binary) << pcr;
  ASSERT_EQ(Wait(Start(d, {"catio3_sx"})), 0) << Slurp(d / "console.txt");
  EXPECT_NE(Slurp(d / "console.txt").find("Convergence reached at this CYCLE"), std::string::npos) << Slurp(d / "console.txt");
  std::vector<double> truth = Truth;
  truth[11] = 205.0;
  truth[12] = 120.0 / 205.0;
  const std::vector<Refined> got = Refined_Parameters(Slurp(d / "catio3_sx.out"));
  ASSERT_EQ(got.size(), truth.size());
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_LE(std::abs(got[k].value - truth[k]), 4.0 * got[k].sigma) << "parameter " << k + 1 << ": " << got[k].value;
}

// The Laue fixture of the single-crystal tests runs its cycles and writes its listing, its
// bad-reflection list and the table of corrections.
TEST_F(Single_Crystal, LauePatternRunsItsCycles) {
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data";
  for (const char* f : {"sx_laue_codes.pcr", "laue_set1.int", "laue_set2.int"}) fs::copy_file(data / f, dir_ / f);
  ASSERT_EQ(Wait(Start(dir_, {"sx_laue_codes"})), 0) << Slurp(dir_ / "console.txt");
  const std::string listing = Slurp(dir_ / "sx_laue_codes.out");
  EXPECT_NE(listing.find(" => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2"), std::string::npos);
  EXPECT_NE(listing.find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1"), std::string::npos);
  EXPECT_EQ(Refined_Parameters(listing).size(), 4u);
  EXPECT_EQ(Lines(Slurp(dir_ / "correction_file.inf")).size(), 9u);
  EXPECT_EQ(Lines(Slurp(dir_ / "sx_laue_codes_bad_refl.hkl")).size() >= 5u, true);
}

// A magnetic phase on a Laue pattern whose incident spectrum is a fixed histogram: the
// histogram's fluxes are the first points of the pattern's background column and the
// magnetic parts of the reflections have a store of their own. With a dimension file that
// leaves the column no more rows than the histogram has points (MaxPOINT = MaxREFLX = 64,
// the observations in slots 55 to 64), the run lists what it lists with the standard
// limits, and the flux of every observation is the histogram's, interpolated linearly.
TEST_F(Single_Crystal, LaueMagneticPartsLeaveTheIncidentSpectrumAlone) {
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data";
  std::vector<double> lambda, flux;
  for (int i = 0; i < 64; ++i) {
    lambda.push_back(1.5 + (i - 61.5) * 0.1 / 5.5);
    flux.push_back(1.0 + 0.5 * std::sin(2.0 * lambda.back()));
  }
  auto interpolated = [&](double l) {
    std::size_t i = 1;
    while (i + 1 < lambda.size() && lambda[i] < l) ++i;
    return flux[i - 1] + (l - lambda[i - 1]) * (flux[i] - flux[i - 1]) / (lambda[i] - lambda[i - 1]);
  };
  struct Run {
    std::vector<std::string> rows, corrections;
  };
  auto run = [&](const std::string& name, bool tight) {
    Run r;
    const fs::path d = dir_ / name;
    fs::create_directories(d);
    for (const char* f : {"sx_laue_mag.pcr", "laue_set1.int", "laue_set2.int"}) fs::copy_file(data / f, d / f);
    {
      std::ofstream h(d / "laue_flux.dat");
      h << "! wavelength  flux\n";
      char line[64];
      for (std::size_t i = 0; i < lambda.size(); ++i) {
        std::snprintf(line, sizeof line, "%10.5f %12.5f\n", lambda[i], flux[i]);
        h << line;
      }
    }
    if (tight)
      std::ofstream(d / "rivano.dim") << "MaxPOINT  = 64 ! points\nMaxREFLX  = 64 ! reflections\n"
                                         "MaxPARAM  = 500 ! parameters\nMaxOVERL  = 2024 ! overlap\n";
    EXPECT_EQ(Wait(Start(d, {"sx_laue_mag"})), 0) << Slurp(d / "console.txt");
    const std::vector<std::string> out = Lines(Slurp(d / "sx_laue_mag.out"));
    std::size_t i = 0;
    while (i < out.size() && out[i].find("Ical(mag)") == std::string::npos) ++i;
    for (++i; i < out.size() && !out[i].empty(); ++i) r.rows.push_back(out[i]);
    r.corrections = Lines(Slurp(d / "correction_file.inf"));
    return r;
  };
  const Run standard = run("standard", false), tight = run("tight", true);
  EXPECT_EQ(tight.rows, standard.rows);
  EXPECT_EQ(tight.corrections, standard.corrections);
  ASSERT_EQ(standard.rows.size(), 10u);
  int magnetic = 0;
  for (const std::string& row : standard.rows) {
    std::istringstream w(row);
    int h, k, l, ivk, cod;
    double obs, cal, mag;
    ASSERT_TRUE(w >> h >> k >> l >> ivk >> cod >> obs >> cal >> mag) << row;
    if (cod != 0) EXPECT_LE(mag, cal) << row;
    magnetic += cod != 0 && mag > 0.0;
  }
  EXPECT_GE(magnetic, 5);
  ASSERT_EQ(tight.corrections.size(), 7u);
  for (std::size_t i = 1; i < tight.corrections.size(); ++i) {
    std::istringstream w(tight.corrections[i]);
    int h, k, l;
    double l_obs, f;
    ASSERT_TRUE(w >> h >> k >> l >> l_obs >> f) << tight.corrections[i];
    EXPECT_NEAR(f, interpolated(l_obs), 2e-5) << tight.corrections[i];
  }
}

// More incident-spectrum points than the pattern's 300 global parameters hold (260 flux
// values at most) stop the reading of the control file with the allowed range.
TEST_F(Single_Crystal, TooManySpectrumPointsAreRefused) {
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data";
  for (const char* f : {"laue_set1.int", "laue_set2.int"}) fs::copy_file(data / f, dir_ / f);
  std::string pcr = Slurp(data / "sx_laue_codes.pcr");
  const std::string from = "   2   3   0   0    0.00000";
  const std::size_t at = pcr.find(from);
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, from.size(), "   2 261   0   0    0.00000");
  std::ofstream(dir_ / "sx_laue_codes.pcr", std::ios::binary) << pcr;
  EXPECT_NE(Wait(Start(dir_, {"sx_laue_codes"})), 0);
  const std::string console = Slurp(dir_ / "console.txt");
  EXPECT_NE(console.find("Incident-spectrum kind or histogram points (Inc_Spect):261"), std::string::npos) << console;
  EXPECT_NE(console.find("Allowed range: 0 to 260"), std::string::npos) << console;
}

// A missing observation file, or one whose header cannot be read, stops the run with its
// message and a non-zero exit.
TEST_F(Single_Crystal, BadObservationFileStopsTheRun) {
  struct Case {
    const char* name;
    const char* data;   // null: no file
    const char* said;
  };
  const std::vector<Case> cases = {
      {"missing", nullptr, " => Error opening a (hkl)-file: catio3_sx Unit:15"},
      {"header", "title only\n(3i4,2f10.2,i4,3f8.4)\n",
       " => Error reading the header line of the integrated intensity file: catio3_sx.int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = dir_ / c.name;
    fs::create_directories(d);
    fs::copy_file(Example() / "catio3_sx.pcr", d / "catio3_sx.pcr");
    if (c.data) std::ofstream(d / "catio3_sx.int", std::ios::binary) << c.data;
    EXPECT_NE(Wait(Start(d, {"catio3_sx"})), 0);
    EXPECT_NE(Slurp(d / "console.txt").find(c.said), std::string::npos) << Slurp(d / "console.txt");
  }
}

}  // namespace
