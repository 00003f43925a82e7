// A Laue control file of ours read and set up as a run does: the set-up reads the pattern's
// two data sets with the model's limits and links the observations to the phase's unique
// reflections.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/units/units.h"

#include "refine/dims/dims_state.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/tests/reflections_test_support.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/raw_intensities.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

class Laue_Run : public sxtal_test::Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    for (const char* f : {"laue_set1.int", "laue_set2.int"})
      std::filesystem::copy_file(sxtal_test::Data_Path(f), f);
    units::Set_Output_Sink(6, [this](std::string_view text, bool) { stdout_.emplace_back(text); });
  }
  void TearDown() override {
    units::Set_Output_Sink(6, {});
    Sxtal_Test::TearDown();
  }
  std::vector<std::string> stdout_;
};

TEST_F(Laue_Run, SetUpReadsTheDataSetsAndLinksTheObservations) {
  Load("sx_laue");
  EXPECT_TRUE(Raw_Data_Read()[0]);
  const Int_Phase_Data& d = Integrated_Intensities()(1, 1);
  // No d limit in the file: (3 3 3) of set 2 is kept; the wavelength window is that of the
  // refinable histogram, 0.8 to 3.2.
  ASSERT_EQ(d.Phase_Reflection_Count, 10);
  const int max = static_cast<int>(Dims().Dimension_Limits.MaxREFLX);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  EXPECT_EQ(a.ICOD(max - 5, 1), 0);   // (1 1 1) at 3.5 Angstrom
  EXPECT_EQ(a.ICOD(max - 1, 1), 1);   // (-1 2 3) at 0.8 Angstrom
  EXPECT_EQ(a.Code_ph(max - 9, 1), 1);

  const Laue_Data_Type& L = Laue_Data();
  ASSERT_EQ(L.Laue_Nphases, 1);
  auto& kr = Dims().Arrays.Pattern_Arrays.KR;
  ASSERT_NE(kr(max, 1), 0);
  EXPECT_EQ(kr(max - 1, 1), kr(max, 1));
  EXPECT_EQ(kr(max - 7, 1), kr(max, 1));
  EXPECT_EQ(kr(max - 2, 1), 0);
  const auto lines = reflections_test::File_Lines("exp_wavelength_histogram.dat");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "     0.80000     0.02424     3.20000  !  Histogram of observed wavelengths");
  ASSERT_EQ(stdout_.size(), 4u);
  EXPECT_EQ(stdout_[0], " => Unassigned   reflections:     1");
  EXPECT_EQ(stdout_[1], " => Assigned     reflections:     9");
}

}  // namespace
}  // namespace rivano
