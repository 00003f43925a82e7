/*
 * Checks the text of the dimension report line by line, by sending the output of the screen unit
 * into a vector. The tests change the limits and the memory total in the shared Dims() state, so
 * they save them first and put them back for the tests that follow.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/units/units.h"
#include "refine/dims/dimension_report.h"
#include "refine/dims/dims_state.h"

namespace rivano {
namespace {

// The sink refers to the local vector, so it must be taken off the unit before the function
// returns.
std::vector<std::string> Report() {
  std::vector<std::string> out;
  units::Set_Output_Sink(units::STDOUT_UNIT, [&](std::string_view t, bool) { out.emplace_back(t); });
  Write_Dimension_Report(units::STDOUT_UNIT);
  units::Set_Output_Sink(units::STDOUT_UNIT, {});
  return out;
}

TEST(DimensionReport, LinesLimitsAndOverflow) {
  Dims_State& d = Dims();
  const Dimension_Limits_Type saved = d.Dimension_Limits;
  const std::int64_t saved_total = d.Array_Memory_Total;
  d.Array_Memory_Total = 123456789;
  auto r = Report();
  ASSERT_EQ(r.size(), 38u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[2], " => Number of bytes for floating point variables: 4");
  EXPECT_EQ(r[6], " => Total approximate array memory (dynamic + static): 123456789 bytes");
  EXPECT_EQ(r[8], "    MaxPOINT=    70000 Max.num. of points(+int. Inten.)/diffraction pattern       ");
  // The first 22 characters are the label and its number: 4 blanks, 8 for the name, the '=' and 9
  // for the value.
  EXPECT_EQ(r[9].substr(0, 22), "    MaxREFLT=    20000");
  EXPECT_EQ(r[18], "    NPATT   =       80 Max.num. of powder diffraction patterns                    ");
  EXPECT_EQ(r[27].substr(0, 22), "    N_EQ    =      384");
  EXPECT_EQ(r[37].substr(0, 22), "    NSOL    =       10");
  // Too wide for the fields: asterisks, as the run-time formats print them.
  d.Dimension_Limits.MaxPARAM = 100000000;
  // Ten digits do not fit the field of 9, which 123456789 above just fills; likewise the 9 digits
  // of MaxPARAM exceed its 8.
  d.Array_Memory_Total = 1000000000;
  r = Report();
  EXPECT_EQ(r[6], " => Total approximate array memory (dynamic + static): ********* bytes");
  EXPECT_EQ(r[10].substr(0, 22), "    MaxPARAM= ********");
  d.Dimension_Limits = saved;
  d.Array_Memory_Total = saved_total;
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// The atom limit of the run is what the report gives for NATS.
TEST(DimensionReport, AtomLimitOfTheRun) {
  Dims_State& d = Dims();
  const Dimension_Limits_Type saved = d.Dimension_Limits;
  EXPECT_EQ(Report()[19], "    NATS    =      830 Max.num. of atoms (all kind) in asymmetric unit            ");
  d.Dimension_Limits.NATS = 25000;
  EXPECT_EQ(Report()[19], "    NATS    =    25000 Max.num. of atoms (all kind) in asymmetric unit            ");
  d.Dimension_Limits = saved;
}

}  // namespace
}  // namespace rivano
