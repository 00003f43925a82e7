/*
 * Writes the contribution file of one phase for a three-point time-of-flight pattern and reads it
 * back as text. The run code, pattern, phase, zero and point arrays are all set before the writer
 * is called. The checks cover the line count, the start of the header and the first and last
 * records.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/run_files.h"

namespace rivano {
namespace {

// The contribution file of a phase is written for time-of-flight patterns too: one record
// per point with x less the zero.
class Sub_File_Test : public Model_Run_Test {
 protected:
  Sub_File_Test() : Model_Run_Test("rvs_sub_") {}
};

TEST_F(Sub_File_Test, TimeOfFlightPattern) {
  Reset_Run_Files();
  Pcr_Context().Code = "run";
  H().Nph = 1;
  auto& pat = pcr::Pat(1);
  pat.Uni = 1;
  pat.Ipr = 2;
  pat.Npr = 9;
  Pcr_Model_State().Phases[0].Phase_Name = "Tof phase";
  Pcr_Model_State().Phases[0].Phase_Contribution[0] = 1;
  auto& obs = Pattern_Readers()(1);
  obs.NPTS = 3;
  obs.Constant_Step_Flag = 0;
  // The zero taken from each x: 1000 - 5 gives the 995 of the first record.
  pcr::PG().V(1, 1) = 5.0f;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= 3; ++i) {
    pa.TXV(i, 1) = 1000.0f * static_cast<float>(i);
    pa.BK(i, 1) = 10.0f;
    // No reflection reaches the point, so its contribution is 0 although the background is 10.
    pa.KR(i, 1) = 0;
  }
  Write_End_Of_Run_Phase_Contributions(1, 1, 0);
  std::ifstream f("run1.sub");
  std::vector<std::string> l;
  for (std::string s; std::getline(f, s);) l.push_back(s);
  // Header plus three points; stopping here on a mismatch keeps the indexing below in range.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].rfind("! Phase No:   1 Tof phase", 0), 0u);
  EXPECT_EQ(l[1], "    995.000000        0.0000");
  EXPECT_EQ(l[3], "   2995.000000        0.0000");
}

}  // namespace
}  // namespace rivano
