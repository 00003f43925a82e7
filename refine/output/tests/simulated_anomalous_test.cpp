/*
 * Checks the writer of simulated anomalous-difference patterns on a small run of two patterns. The
 * fixture rebuilds the dynamic arrays and fills five points of pattern 1; each test then calls the
 * writer and looks at the files left on disk. One test covers a normal writing and its repeat, the
 * other observed counts lower than their background.
 */
#include "refine/output/simulated_anomalous_difference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {
namespace {

std::string Slurp(const std::string& name) {
  std::ifstream f(name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Simulated_Anomalous_Test : public Model_Run_Test {
 protected:
  Simulated_Anomalous_Test() : Model_Run_Test("rvs_sim_anomalous_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    // The limit is set between release and allocation, so that the new arrays are made for two
    // patterns.
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits.Num_Patterns = 2;
    Allocate_Dynamic_Arrays();
    Reflection_Count() = Reflection_Counts{};
    Pcr_Context().Code = "run";
    H().NPATT = 2;
    H().Title = "COMMSimulated";
    pcr::Files(1).Data_Name = "res";
    pcr::Files(2).Data_Name = "nres";
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 5;
    obs.THMIN = 10.0f;
    obs.STEP = 0.1f;
    obs.THMAX = 10.4f;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    // Counts run from 210 to 250 over a background of 50, so each point keeps 160 to 200 above it.
    for (int i = 1; i <= 5; ++i) {
      pa.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
      pa.Y(i, 1) = 200.0f + 10.0f * static_cast<float>(i);
      pa.YC(i, 1) = 190.0f;
      pa.BK(i, 1) = 50.0f;
    }
  }
};

TEST_F(Simulated_Anomalous_Test, FilesOfTheRunAndTheSameNoiseTwice) {
  Write_Simulated_Anomalous_Difference(1, 2, 5);
  ASSERT_TRUE(std::filesystem::exists("run_12.prf"));
  ASSERT_TRUE(std::filesystem::exists("run_12.ggf"));
  const std::string prf = Slurp("run_12.prf");
  // Searching back from position 0 matches only at the start of the file; the title appears
  // without its leading COMM.
  EXPECT_EQ(prf.rfind("Anomalous-Difference patterns for : Simulated\n", 0), 0u);
  EXPECT_NE(Slurp("run_12.ggf").find("# NUMBER OF PATTERNS:            4"), std::string::npos);
  // Seeded from the run: a second writing draws the same counts.
  Write_Simulated_Anomalous_Difference(1, 2, 5);
  EXPECT_EQ(Slurp("run_12.prf"), prf);
}

TEST_F(Simulated_Anomalous_Test, NothingAboveTheBackgroundGivesALine) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= 5; ++i) pa.Y(i, 1) = 10.0f;   // below the background everywhere
  Write_Simulated_Anomalous_Difference(1, 2, 5);
  EXPECT_FALSE(std::filesystem::exists("run_12.prf"));
  // Closed before run.out is read, so that no record is still waiting to be written.
  units::Close(7);
  EXPECT_NE(Slurp("run.out").find("no file is written"), std::string::npos);
}

}  // namespace
}  // namespace rivano
