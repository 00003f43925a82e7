// The peltra program run as a child process on CIF files and buffer lists of ours: the
// control file it writes (read back by rivanoc), its failures and the control file a failed
// run leaves alone. Betas checked against cctbx (adptbx.u_cif_as_u_star, u_star_as_beta).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Peltra_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("peltra_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"rutile.cif", "mono.cif", "rutile.dat"})
      fs::copy_file(fs::path(RVS_TEST_DATA) / f, dir_ / f);
  }
  int Run(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    osys::Run_Options opt;
    opt.working_directory = dir_.string();
    opt.stdin_file = "/dev/null";
    opt.stdout_file = (dir_ / "screen.txt").string();
    const osys::Run_Result r = osys::Run(args, opt);
    EXPECT_TRUE(r.started) << r.message;
    screen_ = Slurp(dir_ / "screen.txt");
    return r.exit_status;
  }
  fs::path dir_;
  std::string screen_;
};

TEST_F(Peltra_Run, ACifBecomesAControlFileThatRivanocRuns) {
  ASSERT_EQ(Run(PELTRA_PATH, {"rutile.cif"}), 0) << screen_;
  const std::string pcr = Slurp(dir_ / "rutile.pcr");
  EXPECT_EQ(pcr.rfind("COMM  Phases extracted from file: rutile.cif\n", 0), 0u);
  EXPECT_NE(pcr.find("! Files => DAT-file: rutile.dat,  PCR-file: rutile"), std::string::npos);
  EXPECT_NE(pcr.find("   0   7   1  -5   2   0   1   0   0   0   0   0   0   0   0   0   0   0   1\n"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("P 42/m n m"), std::string::npos);
  EXPECT_NE(pcr.find("   0.004133  -0.007618   0.006255   0.018961"), std::string::npos);
  EXPECT_NE(pcr.find("Ti1    Ti      0.00000  0.00000  0.00000  0.42000   0.12500"), std::string::npos) << pcr;
  ASSERT_EQ(Run(RIVANOC_PATH, {"rutile"}), 0) << screen_;
  EXPECT_NE(screen_.find("Normal end"), std::string::npos) << screen_;
  EXPECT_TRUE(fs::exists(dir_ / "rutile.prf"));
}

TEST_F(Peltra_Run, ThermalParametersAndAStoredBetaPhase) {
  ASSERT_EQ(Run(PELTRA_PATH, {"mono.cif"}), 0) << screen_;
  const std::string pcr = Slurp(dir_ / "mono.pcr");
  // B 0 and 0.004 become 1.0, 0.005 stays; the anisotropic atom has N_t 2 and Biso 0.
  EXPECT_NE(pcr.find("Fe1    Fe      0.10000  0.20000  0.30000  1.00000"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("O1     O       0.25000  0.40000  0.10000  1.00000"), std::string::npos);
  EXPECT_NE(pcr.find("O2     O       0.60000  0.10000  0.70000  0.00500"), std::string::npos);
  EXPECT_NE(pcr.find("C1     C       0.30000  0.70000  0.20000  0.00000   1.00000   0   0   2"), std::string::npos);
  // cctbx: 0.008694 0.006676 0.006558 0.000637 0.001656 -0.000890.
  const std::string betas = "      0.00869  0.00668  0.00656  0.00064  0.00166  -0.00089\n";
  EXPECT_NE(pcr.find(betas), std::string::npos) << pcr;
  // That control file as the structure of a phase: its betas are betas, not U.
  std::ofstream(dir_ / "list.buf") << "mono.pcr\nrutile.cif\n";
  ASSERT_EQ(Run(PELTRA_PATH, {"list.buf", "1", "inst.irf"}), 0) << screen_;
  EXPECT_NE(screen_.find(" => Phase #  2  file: rutile.cif"), std::string::npos);
  EXPECT_NE(screen_.find(" => TOTAL number of phases:   2"), std::string::npos);
  const std::string two = Slurp(dir_ / "list.pcr");
  EXPECT_NE(two.find(betas), std::string::npos) << two;
  EXPECT_NE(two.find("!  Resolution file for Pattern#   1\ninst.irf\n"), std::string::npos) << two;
  EXPECT_NE(two.find("   0.000000   0.000000   0.000000   0.000000"), std::string::npos);
}

TEST_F(Peltra_Run, AFailedPhaseLeavesTheControlFileAlone) {
  std::ofstream(dir_ / "list.pcr") << "the control file of an earlier run\n";
  std::ofstream(dir_ / "list.buf") << "missing.cif\nrutile.cif\nnoextension\nthing.xyz\n";
  EXPECT_NE(Run(PELTRA_PATH, {"list.buf"}), 0);
  EXPECT_NE(screen_.find(" => ERROR: The file missing.cif does not exist"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => ERROR: Impossible to detect the type of atoms data"), std::string::npos);
  EXPECT_NE(screen_.find(" => ERROR: Unknown kind of structure file"), std::string::npos);
  EXPECT_EQ(Slurp(dir_ / "list.pcr"), "the control file of an earlier run\n");
  // More atoms than the control file holds (830 over all phases).
  std::string big = Slurp(dir_ / "rutile.cif");
  big = big.substr(0, big.find("Ti1 Ti")) ;
  std::ostringstream atoms;
  for (int k = 0; k < 420; ++k) atoms << "C" << k << " C 0.1 0.2 0." << (k % 9 + 1) << " 1.0 1.0\n";
  std::ofstream(dir_ / "big.cif") << big << atoms.str();
  std::ofstream(dir_ / "pair.buf") << "big.cif\nbig.cif\n";
  EXPECT_NE(Run(PELTRA_PATH, {"pair.buf"}), 0);
  EXPECT_NE(screen_.find("Too many atoms: the phases hold more than 830 atoms together"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "pair.pcr"));
}

TEST_F(Peltra_Run, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"RUTILE.CIF"}, "The program should be invoked with the name of a CIF file or a buffer file!"},
      {{"rutile.cif", "abc"}, " => Bad number for the IRF file !"},
      {{"none.buf"}, "Error opening the file: none.buf"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Run(PELTRA_PATH, c.args), 0);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    EXPECT_EQ(screen_.find("Press <enter>"), std::string::npos);   // no terminal: no closing prompt
  }
  EXPECT_EQ(Run(PELTRA_PATH, {}), 2);   // nothing to convert: a wrong command line
}

}  // namespace
