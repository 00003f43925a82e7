// The unique reflections of the Laue phases, the link of each observation to its unique
// reflection, the counts on standard output and the wavelength histogram file.
#include <gtest/gtest.h>

#include <map>

#include "platform/fortio/fortio.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/sxtal/tests/raw_test_support.h"

namespace rivano {
namespace {

class Laue_Assign : public raw_test::Raw_Test {
 protected:
  void SetUp() override {
    Raw_Test::SetUp();
    Run_Header& h = Pcr_Model_State().Head;
    h.Nph = 1;
    h.NPATT = 1;
    h.Pat[0].Uni = 10;
    Pattern_Instrument& in = h.Inst[0];
    // A grid of wavelengths with an exact step of 1/32.
    in.Lambda_min = 0.75f;
    in.Lambda_max = 0.75f + 99.0f / 32.0f;
    in.Thmin = 0.0f;
    in.Thmax = 0.5f;
    in.Delta_SinT_Lamb = 0.01f;
    Add_Phase(1);
  }
  void Add_Phase(int p) {
    Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
    ph.Cell = raw_test::Crystal_Cell();
    ph.Space_Group = reflections_test::Group(raw_test::Crystal_Group);
    ph.Phase_Contribution[0] = 1;
    ph.Irf[0] = 4;
  }
  Laue_Data_Type& L() { return Laue_Data(); }
  int KR(int j) { return Dims().Arrays.Pattern_Arrays.KR(Slot(j), 1); }
  std::array<int, 3> Unique_Of(int j) { return L().Uniq_Hkl(KR(j), 1); }
  static std::vector<std::string> Histogram_Lines(const std::string& head, const std::map<int, int>& counts) {
    std::array<int, 100> c{};
    for (const auto& [bin, n] : counts) c[static_cast<std::size_t>(bin - 1)] = n;
    std::vector<std::string> out{head};
    for (int r = 0; r < 10; ++r)
      out.push_back(fortio::Format("(10I8)", std::span<const int>(c.data() + 10 * r, 10)));
    return out;
  }
};

// The fixture's two data sets: equivalents of one reflection from both sets share it, the
// absent reflection finds none, and the histogram counts every fundamental observation.
TEST_F(Laue_Assign, EquivalentObservationsShareTheirUniqueReflection) {
  ASSERT_EQ(Read(), "");
  ASSERT_EQ(Run([] { Assign_Laue_Wavelengths(); }), "");
  EXPECT_EQ(L().Laue_Nphases, 1);
  EXPECT_EQ(L().Laue_Phase_Used[0], 1);
  const int nuniq = L().Laue_Nuniq[0];
  ASSERT_GT(nuniq, 20);
  for (int i = 1; i < nuniq; ++i) ASSERT_LE(L().Uniq_Stl(i, 1), L().Uniq_Stl(i + 1, 1));
  EXPECT_LE(L().Uniq_Stl(nuniq, 1), 0.5f);

  // (1 2 3), (-1 2 3) of set 1 and (1 -2 -3) of set 2.
  ASSERT_NE(KR(1), 0);
  EXPECT_EQ(KR(2), KR(1));
  EXPECT_EQ(KR(8), KR(1));
  EXPECT_EQ(Unique_Of(1), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(KR(3), 0);   // (1 0 0) is absent: no unique reflection
  // The others, excluded ones included, find their own reflection.
  const std::array<int, 3> own[] = {{0, 1, 1}, {2, 1, 1}, {1, 1, 1}, {0, 1, 2}};
  for (int j = 4; j <= 7; ++j) EXPECT_EQ(Unique_Of(j), own[j - 4]) << j;
  EXPECT_EQ(Unique_Of(9), (std::array<int, 3>{2, 0, 0}));
  int used = 0;
  for (int i = 1; i <= nuniq; ++i) used += L().Uniq_Used(i, 1) ? 1 : 0;
  EXPECT_EQ(used, 6);
  for (int i = 1; i <= nuniq; ++i) EXPECT_EQ(L().Uniq_Ivk(i, 1), 0);
  EXPECT_EQ(L().F2_Extent, nuniq);

  const std::vector<std::string> expected_out = {
      " => Unassigned   reflections:     1",
      " => Assigned     reflections:     8",
      fortio::Format("(A,I5)", " => Non measured reflections: ", nuniq - 6),
      fortio::Format("(A,F8.3)", " => Non measured reflections% ", static_cast<float>(nuniq - 6) * 100.0f / nuniq),
  };
  EXPECT_EQ(stdout_, expected_out);

  // Every observation is counted, excluded ones too; 1.5 and 2.0 lie on grid points and
  // go to the count below them.
  EXPECT_EQ(reflections_test::File_Lines("exp_wavelength_histogram.dat"),
            Histogram_Lines("     0.75000     0.03125     3.84375  !  Histogram of observed wavelengths",
                            {{15, 1}, {2, 1}, {24, 1}, {79, 1}, {40, 1}, {88, 1}, {8, 1}, {18, 1}, {56, 1}}));

  // The correction arrays of the pattern's observations, reset.
  EXPECT_EQ(L().Laue_Nobs, 9);
  ASSERT_GE(L().Laue_Obs_Flux.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(L().Laue_Obs_Flux[static_cast<std::size_t>(i)], 1.0f);
    EXPECT_EQ(L().Laue_Obs_Eff[static_cast<std::size_t>(i)], 1.0f);
    EXPECT_EQ(L().Laue_Obs_Ext[static_cast<std::size_t>(i)], 1.0f);
    EXPECT_EQ(L().Laue_Obs_Abs[static_cast<std::size_t>(i)], 1.0f);
    EXPECT_EQ(L().Laue_Obs_Hkl[static_cast<std::size_t>(i)], (std::array<int, 3>{0, 0, 0}));
  }
}

// The search window is clamped to the list: below it an observation is still compared with
// the first unique reflection, above it with the last.
TEST_F(Laue_Assign, WindowsOutsideTheListMeetItsEnds) {
  Pattern_Instrument& in = Pcr_Model_State().Head.Inst[0];
  in.Thmin = 0.21f;
  in.Thmax = 0.499f;
  s.Dmin = 0.0f;
  // The list runs from (2 0 1) to (1 4 5); the d-spacings put the observations far outside.
  ASSERT_EQ(Read_Text("ends\n"
                      " 2 0 1  10 1 0 5.0 0 0 1.2 0 0\n"
                      " 1 4 5  10 1 0 0.9 0 0 1.2 0 0\n"
                      " 0 1 1  10 1 0 4.5555 0 0 1.2 0 0\n"),
            "");
  ASSERT_EQ(Run([] { Assign_Laue_Wavelengths(); }), "");
  // h, k, l >= 0 without the absences of the screw axes, 0.21 <= s <= 0.499.
  const int nuniq = L().Laue_Nuniq[0];
  EXPECT_EQ(nuniq, 131);
  EXPECT_EQ(KR(1), 1);
  EXPECT_EQ(KR(2), nuniq);
  EXPECT_EQ(KR(3), 0);
  EXPECT_EQ(stdout_[0], " => Unassigned   reflections:     1");
}

// Satellites and observations of another phase are neither counted nor linked; a pattern
// whose wavelength range is one value sorts every wavelength into the first or last count.
TEST_F(Laue_Assign, SatellitesOtherPhasesAndAZeroStep) {
  Pattern_Instrument& in = Pcr_Model_State().Head.Inst[0];
  in.Lambda_min = in.Lambda_max = 1.5f;
  s.Nvk = 1;
  s.Multiphase = true;
  s.Dmin = 0.0f;
  ASSERT_EQ(Read_Text("kinds\n"
                      " 1 2 3 0  100 5 0 1.7283 0 0 1.0 0 0 1\n"
                      " 1 2 3 1   50 5 0 1.7283 0 0 1.5 0 0 1\n"
                      " 2 0 0 0   50 5 0 2.5    0 0 1.5 0 0 2\n"
                      " 2 1 1 0   50 5 0 2.1917 0 0 1.5 0 0 1\n"
                      " 0 1 1 0   50 5 0 4.5555 0 0 2.0 0 0 1\n"),
            "");
  auto& kr = Dims().Arrays.Pattern_Arrays.KR;
  for (int j = 1; j <= 5; ++j) kr(Slot(j), 1) = 77;
  ASSERT_EQ(Run([] { Assign_Laue_Wavelengths(); }), "");
  EXPECT_NE(KR(1), 77);
  EXPECT_EQ(KR(2), 77);   // satellite
  EXPECT_EQ(KR(3), 77);   // phase code 2
  EXPECT_NE(KR(4), 77);
  EXPECT_NE(KR(5), 77);
  EXPECT_EQ(stdout_[1], " => Assigned     reflections:     3");
  EXPECT_EQ(reflections_test::File_Lines("exp_wavelength_histogram.dat"),
            Histogram_Lines("     1.50000     0.00000     1.50000  !  Histogram of observed wavelengths",
                            {{1, 2}, {100, 1}}));
}

// Two phases of the pattern: the second has its own list and an empty block, and the counts
// run on through it; the file is written for every pattern and keeps the last one.
TEST_F(Laue_Assign, TwoPhasesAndTwoPatterns) {
  Run_Header& h = Pcr_Model_State().Head;
  h.Nph = 2;
  h.NPATT = 2;
  Add_Phase(2);
  ASSERT_EQ(Read(1, 1), "");
  ASSERT_EQ(Read(1, 2), "");
  ASSERT_EQ(Run([] { Assign_Laue_Wavelengths(); }), "");
  EXPECT_EQ(L().Laue_Nphases, 2);
  EXPECT_EQ(L().Laue_Ordinal[1], 2);
  EXPECT_EQ(L().Laue_Nuniq[1], L().Laue_Nuniq[0]);
  ASSERT_EQ(stdout_.size(), 8u);
  EXPECT_EQ(stdout_[4], " => Unassigned   reflections:     1");
  EXPECT_EQ(stdout_[5], " => Assigned     reflections:     8");
  // The second list is untouched: nothing of phase 2 was observed.
  EXPECT_EQ(stdout_[6], fortio::Format("(A,I5)", " => Non measured reflections: ", L().Laue_Nuniq[1]));
  EXPECT_EQ(stdout_[7], " => Non measured reflections%  100.000");
  // Pattern 2 is no Laue pattern; its histogram (range 0 to 0) is the one left.
  EXPECT_EQ(reflections_test::File_Lines("exp_wavelength_histogram.dat"),
            Histogram_Lines("     0.00000     0.00000     0.00000  !  Histogram of observed wavelengths", {}));
}

// A range that no crystal gives would ask for lists beyond any memory: the run stops.
TEST_F(Laue_Assign, ImpossibleRangeStops) {
  Pcr_Model_State().Head.Inst[0].Thmax = 1.0e4f;
  EXPECT_EQ(Run([] { Assign_Laue_Wavelengths(); }), "Too many unique reflections for the Laue patterns");
  EXPECT_TRUE(Screen_Has("Unique reflections expected for the Laue patterns:"));
  EXPECT_FALSE(units::File_Exists("exp_wavelength_histogram.dat"));
}

}  // namespace
}  // namespace rivano
