// The calculated integrated-intensity file of a simulation: its header by the phase's data,
// rows that follow the format line 2 announces (read back with it, every value returns), the
// q filter of phases without propagation vectors, and one block per phase in the one file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/unit_faults.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/calc_int_file.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

std::vector<std::string> File_Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class Calc_Int_File_Test : public Sxtal_Test {
 protected:
  void TearDown() override {
    units::Close(Calc_Int_Unit);
    Sxtal_Test::TearDown();
  }
};

// Without propagation vectors only reflections with 0 < q < 1 are written, each with the
// pseudo-sigma 0.1 and the code 1 whatever its own.
TEST_F(Calc_Int_File_Test, PhaseWithoutVectorsWritesItsReflectionsOfQBetweenZeroAndOne) {
  Load("sx_perovskite");
  const int top = Max();
  const float q[6] = {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 0.3f};
  for (int k = 0; k < 6; ++k) {
    A().GAM(top - k, 1) = q[k];
    A().FOBS(top - k, 1) = 10.0f * static_cast<float>(k + 1);
    A().CORR(top - k, 1) = 0.9f;
  }
  A().ICOD(top - 1, 1) = 2;
  Write_Calc_Int_File(1, 1);
  units::Close(Calc_Int_Unit);
  const std::vector<std::string> lines = File_Lines("sx_perovskite.int");
  const std::vector<std::string> want = {
      "COMM CaTiO3-type perovskite, single-crystal neutron intensities",
      "(3i4,2f13.4,i3,4f8.4)",
      "!  Lambda  Itypdata  iPow ",
      "  0.8400       0       0",
      "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)",
      "   0   2   0      20.0000       0.1000  1  0.9000  0.5000",
      "   1   2   1      40.0000       0.1000  1  0.9000  0.2500",
      "   0   0   2      50.0000       0.1000  1  0.9000  0.7500",
      "   1   3   1      60.0000       0.1000  1  0.9000  0.3000",
  };
  EXPECT_EQ(lines, want);
}

// With a propagation vector every reflection is written; read with the format of line 2 the
// rows give back indices, vector, Gcalc, sigma, code, extinction and q, and the real indices
// follow the announced fields.
TEST_F(Calc_Int_File_Test, SatelliteRowsFollowTheAnnouncedFormat) {
  Load("sx_helimag");
  const int top = Max();
  for (int k = 0; k < 3; ++k) {
    A().GAM(top - k, 1) = 0.0f;
    A().FOBS(top - k, 1) = 5.0f + static_cast<float>(k);
    A().CORR(top - k, 1) = 0.95f - 0.01f * static_cast<float>(k);
  }
  A().GAM(top, 1) = 1.0f;
  Write_Calc_Int_File(1, 1);
  units::Close(Calc_Int_Unit);
  const std::vector<std::string> lines = File_Lines("sx_helimag.int");
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[1], "(4i4,2f13.4,i3,4f8.4)");
  EXPECT_EQ(lines[4], "    1");
  EXPECT_EQ(lines[5], "    1   0.50000   0.00000   0.00000");
  EXPECT_EQ(lines[6], "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::string& row = lines[7 + static_cast<std::size_t>(k)];
    int h = 9, kk = 9, l = 9, ivk = 0, cod = 0;
    float g = 0, s = 0, y = 0, q = -1, e3 = -1, e4 = -1;
    ASSERT_TRUE(fortio::Read(row, lines[1], h, kk, l, ivk, g, s, cod, y, q, e3, e4).ok()) << row;
    EXPECT_EQ(ivk, 1);
    EXPECT_FLOAT_EQ(g, 5.0f + static_cast<float>(k));
    EXPECT_FLOAT_EQ(s, 0.1f);
    EXPECT_EQ(cod, 1);
    EXPECT_NEAR(y, 0.95f - 0.01f * static_cast<float>(k), 1e-4f);
    EXPECT_FLOAT_EQ(q, k == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(e3, 0.0f);
    EXPECT_EQ(e4, 0.0f);
  }
  // (0 0 0) + k = (0.5 0 0) after the announced fields.
  EXPECT_EQ(lines[7].substr(lines[7].size() - 27), "   0.5000   0.0000   0.0000");
}

// Each phase of a simulation has its own block of observations: the second phase the slots
// below the first phase's, not the first phase's again.
TEST_F(Calc_Int_File_Test, EachPhaseWritesItsOwnBlock) {
  Load("sx_perovskite");
  Pcr_Model_State().Head.Nph = 2;
  Integrated_Intensities()(1, 1).Phase_Reflection_Count = 4;
  Integrated_Intensities()(2, 1).Phase_Reflection_Count = 2;
  for (int k = 0; k < 6; ++k) {
    A().GAM(Max() - k, 1) = 0.5f;
    A().FOBS(Max() - k, 1) = static_cast<float>(k + 1);
  }
  Write_Calc_Int_File(2, 1);
  units::Close(Calc_Int_Unit);
  const std::vector<std::string> lines = File_Lines("sx_perovskite.int");
  ASSERT_EQ(lines.size(), 16u);   // two blocks: five header lines each, four and two rows
  EXPECT_EQ(lines[5].substr(0, 25), "   1   1   1       1.0000");   // slot Max
  EXPECT_EQ(lines[8].substr(0, 25), "   1   2   1       4.0000");   // slot Max - 3
  EXPECT_EQ(lines[9], lines[0]);
  EXPECT_EQ(lines[14].substr(0, 25), "   0   0   2       5.0000");   // slot Max - 4
  EXPECT_EQ(lines[15].substr(0, 25), "   1   3   1       6.0000");
  Pcr_Model_State().Head.Nph = 1;
}

// A simulation of two phases evaluates them in turn, and each evaluation rewrites the file:
// after the second the first phase's block is still there, unchanged, followed by the
// second's with its own header.
TEST_F(Calc_Int_File_Test, TwoPhaseSimulationKeepsBothBlocks) {
  Load("sx_perovskite");
  Pcr_Model_State().Head.Nph = 2;
  Integrated_Intensities()(1, 1).Phase_Reflection_Count = 4;
  Integrated_Intensities()(2, 1).Phase_Reflection_Count = 2;
  Integrated_Intensities()(2, 1).Lambda = 1.25f;
  for (int k = 0; k < 6; ++k) {
    A().GAM(Max() - k, 1) = 0.5f;
    A().FOBS(Max() - k, 1) = static_cast<float>(k + 1);
    A().CORR(Max() - k, 1) = 1.0f;
  }
  Write_Calc_Int_File(1, 1);
  units::Close(Calc_Int_Unit);
  const std::vector<std::string> first = File_Lines("sx_perovskite.int");
  ASSERT_EQ(first.size(), 9u);
  Write_Calc_Int_File(2, 1);
  units::Close(Calc_Int_Unit);
  EXPECT_FALSE(std::filesystem::exists("sx_perovskite.int.tmp"));
  const std::vector<std::string> lines = File_Lines("sx_perovskite.int");
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), first);
  const std::vector<std::string> second = {
      "COMM CaTiO3-type perovskite, single-crystal neutron intensities",
      "(3i4,2f13.4,i3,4f8.4)",
      "!  Lambda  Itypdata  iPow ",
      "  1.2500       0       0",
      "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)",
      "   0   0   2       5.0000       0.1000  1  1.0000  0.5000",
      "   1   3   1       6.0000       0.1000  1  1.0000  0.5000",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.end()), second);
  Pcr_Model_State().Head.Nph = 1;
}

// The file may be the run's own observations: it is replaced whole. A write that fails (a
// limit on the size of files, as "ulimit -f" sets it, in a child process) leaves the old file
// as it was; a file of the user's whose name looks like a temporary is not touched; a complete
// write leaves no temporary behind.
TEST_F(Calc_Int_File_Test, FailedWriteKeepsTheOldFile) {
  Load("sx_perovskite");
  for (int k = 0; k < 6; ++k) {
    A().GAM(Max() - k, 1) = 0.5f;
    A().FOBS(Max() - k, 1) = static_cast<float>(k + 1);
  }
  std::ofstream("sx_perovskite.int") << "old observations\n";
  std::ofstream("sx_perovskite.int.tmp") << "the user's own\n";
  auto others = [] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().filename().string().find("sx_perovskite.int") != std::string::npos)
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = others();
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        lim.rlim_cur = lim.rlim_max = 100;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        Write_Calc_Int_File(1, 1);
        const auto f = units::First_Write_Failure();
        std::fprintf(stderr, "[%s]\n", f ? f->message.c_str() : "");
        std::exit(units::Inquire_Unit(Calc_Int_Unit).opened ? 4 : 3);
      },
      ::testing::ExitedWithCode(3), "\\[Error writing to file 'sx_perovskite.int' on unit [0-9]+: File too large\\]");
  EXPECT_EQ(File_Lines("sx_perovskite.int"), std::vector<std::string>{"old observations"});
  EXPECT_EQ(others(), before);
  Write_Calc_Int_File(1, 1);
  EXPECT_FALSE(units::Inquire_Unit(Calc_Int_Unit).opened);
  EXPECT_EQ(others(), before);
  EXPECT_EQ(File_Lines("sx_perovskite.int.tmp"), std::vector<std::string>{"the user's own"});
  const std::vector<std::string> lines = File_Lines("sx_perovskite.int");
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1], "(3i4,2f13.4,i3,4f8.4)");
  EXPECT_EQ(lines.size(), 11u);   // five header lines and the six rows
}

}  // namespace
}  // namespace rivano
