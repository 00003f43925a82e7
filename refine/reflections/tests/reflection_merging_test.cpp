#include <gtest/gtest.h>

#include <cmath>

#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_merging.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

using reflections_test::Cell;
using reflections_test::Group;

class Merging : public reflections_test::Reflections_Test {
 protected:
  Merging() : Reflections_Test(100) {}
  // The Fourier file on unit 9 with one line per (h, k, l, Fobs, sigma); Fcalc and the
  // phase are 10 h + k and l, s from the cell.
  void Fourier(const std::vector<std::array<float, 5>>& refl, const gemlat::Cell_Type& cell) {
    std::string text;
    for (const auto& r : refl) {
      const float s = gemlat::Calc_SinTh_Lda({r[0], r[1], r[2]}, cell);
      text += fortio::Format("(3I4,5F14.6)", int(r[0]), int(r[1]), int(r[2]), 10 * r[0] + r[1], r[2], r[3], r[4], s) +
              "\n";
    }
    units_test::Put_File("run.fou", text);
    ASSERT_EQ(units::Open(9, "run.fou"), 0);
  }
  std::vector<std::string> Lines(const std::string& file) { return reflections_test::File_Lines(file); }
  bool Has(const std::string& file, const std::string& text) {
    for (const auto& l : Lines(file))
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Merging, GroupsEquivalentsWritesTheReductionFileAndTheUniqueReflections) {
  const auto cell = Cell(4.0f, 5.0f, 6.0f);
  Fourier({{1, 2, 3, 100, 10}, {2, 0, 0, 50, 5}, {-1, 2, 3, 110, 10}, {1, -2, -3, 90, 20}, {0, 0, 1, 7, 1}}, cell);
  ASSERT_TRUE(Merge_Equivalent_Reflections(9, "run", Group("P m m m"), cell, true));
  units::Close(9);
  EXPECT_TRUE(Has("run.mrg", " DATA REDUCTION FILE "));
  EXPECT_TRUE(Has("run.mrg", "    DETAILED TREATMENT OF REFLECTIONS"));
  // (1 2 3), (-1 2 3), (1 -2 -3): weights 1/100, 1/100, 1/400 of S = 9/400.
  const double M = (100.0 * 4 + 110.0 * 4 + 90.0) / 9;
  const double V = (4 * std::pow(M - 100, 2) + 4 * std::pow(M - 110, 2) + std::pow(M - 90, 2)) / 9;
  const double A = (10.0 + 10.0 + 20.0) / 3;
  const std::string group = fortio::Format("(A,3I4,3I6,2F12.3)", "   =>", 1, 2, 3, 3, 3, 5, M, std::max(A, std::sqrt(V)));
  bool found = false;
  for (const auto& l : Lines("run.mrg")) found = found || l.find(group.substr(0, 35)) == 0;
  EXPECT_TRUE(found) << group;
  EXPECT_TRUE(Has("run.mrg", " => Number of reflections read               :      5"));
  EXPECT_TRUE(Has("run.mrg", " => Number of valid independent   reflections:      3"));
  EXPECT_TRUE(Has("run.mrg", " => Number of equivalent          reflections:      3"));
  const double sum_abs = std::fabs(M - 100) + std::fabs(M - 110) + std::fabs(M - 90);
  EXPECT_TRUE(Has("run.mrg", fortio::Format("(A,F6.2)", " => R-internal for equivalent reflections (%): ",
                                            100 * sum_abs / 300)));
  // The Fourier file holds the three unique reflections, in the order of s.
  const auto fou = Lines("run.fou");
  ASSERT_EQ(fou.size(), 3u);
  EXPECT_EQ(fou[0].substr(0, 12), "   0   0   1");
  float m = 0;
  ASSERT_TRUE(fortio::Read(fou[2], "(12X,F14.8)", m).ok());
  EXPECT_NEAR(m, M, 1e-3);
}

TEST_F(Merging, FriedelMatesFollowTheJobAndTheWindow) {
  const auto cell = Cell(4.0f, 5.0f, 6.0f);
  // P 2 2 2 does not relate h and -h: they merge only when Friedel pairs count.
  for (const auto& [friedel, groups] : std::vector<std::pair<bool, int>>{{true, 1}, {false, 2}}) {
    Fourier({{1, 2, 3, 100, 10}, {-1, -2, -3, 110, 10}}, cell);
    ASSERT_TRUE(Merge_Equivalent_Reflections(9, "run", Group("P 2 2 2"), cell, friedel));
    units::Close(9);
    EXPECT_TRUE(Has("run.mrg", fortio::Format("(A,I6)", " => Number of valid independent   reflections: ", groups)));
  }
  // Single reflections only: no equivalents, both agreement factors 0.00.
  Fourier({{1, 0, 0, 10, 1}, {0, 1, 0, 20, 1}}, cell);
  ASSERT_TRUE(Merge_Equivalent_Reflections(9, "run", Group("P m m m"), cell, true));
  units::Close(9);
  EXPECT_TRUE(Has("run.mrg", " => R-internal for equivalent reflections (%):   0.00"));
  EXPECT_TRUE(Has("run.mrg", " => R-weighted for equivalent reflections (%):   0.00"));
  // A line that is not reflection data: no reduction file is made.
  std::filesystem::remove("run.mrg");
  units_test::Put_File("run.fou", "   1   0   0  abc\n");
  ASSERT_EQ(units::Open(9, "run.fou"), 0);
  EXPECT_FALSE(Merge_Equivalent_Reflections(9, "run", Group("P m m m"), cell, true));
  units::Close(9);
  EXPECT_FALSE(std::filesystem::exists("run.mrg"));
  // A line the units refuse is not the end of the list, whose reflections after it would be
  // lost: no reduction file, the line named.
  Fourier({{1, 0, 0, 10, 1}, {0, 1, 0, 20, 1}}, cell);
  units::Close(9);
  const std::string fou = units_test::Slurp("run.fou");
  units_test::Put_File("run.fou", fou.substr(0, fou.find('\n') + 1) + std::string(1048580, ' ') + "\n" +
                                      fou.substr(fou.find('\n') + 1));
  ASSERT_EQ(units::Open(9, "run.fou"), 0);
  EXPECT_FALSE(Merge_Equivalent_Reflections(9, "run", Group("P m m m"), cell, true));
  units::Close(9);
  EXPECT_FALSE(std::filesystem::exists("run.mrg"));
  EXPECT_TRUE(Screen_Has(" => Line 2 of the file run.fou cannot be read: a line is longer than 1048576 characters: no "
                         "data-reduction file"));
}

TEST_F(Merging, MergedIntegratedIntensityFileOfAMagneticPhase) {
  Reset_Integrated_Intensities();
  Int_Phase_Data& d = Integrated_Intensities()(1, 1);
  d.Lambda = 2.4f;
  d.Itypdata = 0;
  d.iPow = 0;
  const auto cell = Cell(5.0f, 5.0f, 5.0f);
  // Four reflections at the top of the arrays: two at one s with calculated intensities
  // 5.00000 and 5.00005 (merged although unrelated), one at that s with 5.2 (separate),
  // one with a calculated intensity of 0.005 (left out of the merged file).
  struct R {
    int h, k, l;
    float F2, sig, ff;
  };
  const R rs[4] = {{1, 0, 0, 4.0f, 1.0f, 5.0f}, {0, 0, 1, 6.0f, 1.0f, 5.00005f}, {0, 1, 0, 5.0f, 0.5f, 5.2f},
                   {1, 1, 1, 0.1f, 0.1f, 0.005f}};
  d.Phase_Reflection_Count = 4;
  for (int i = 0; i < 4; ++i) {
    const int n = 100 - i;
    Reflection_Code code = 0;
    Encode_Reflection_Code({rs[i].h, rs[i].k, rs[i].l, 0, 1}, code);
    A().IREFS(n, 1) = code;
    A().FOBS(n, 1) = rs[i].F2;
    A().SIGM(n, 1) = rs[i].sig;
    A().FF(n, 1) = rs[i].ff;
    A().CORR(n, 1) = 1.0f;
    A().ICOD(n, 1) = 1;
    A().REFS(n, 4, 1) = gemlat::Calc_SinTh_Lda({float(rs[i].h), float(rs[i].k), float(rs[i].l)}, cell);
  }
  Merged_Int_Setup m;
  m.Code = "run";
  m.Title = "Merged test";
  m.Domain_Value = [](int cod) { return cod == 1 ? 1.0f : 0.0f; };
  const float rf = Write_Merged_Int_File(1, 1, m);
  // Groups: {(1 0 0), (0 0 1)} with M = 5, (0 1 0) with 5, (1 1 1) with 0.1.
  const double sum_m = 5.0 + 5.0 + 0.1, sum_d = 0.0 + 0.2 + 0.095;
  EXPECT_NEAR(rf, 100 * sum_d / sum_m, 1e-3);
  const auto lines = Lines("run_1_1_merged.int");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Merged test");
  EXPECT_EQ(lines[1], "(3i4,2f13.4,i3,4f8.4)");
  EXPECT_EQ(lines[2], "!  Lambda  Itypdata  iPow ");
  EXPECT_EQ(lines[3], "  2.4000       0       0");
  EXPECT_TRUE(Has("run_1_1.mrg", " => RF-factor (obs-calc) after averaging     : "));
  EXPECT_TRUE(Has("run_1_1.mrg", "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda"));
  EXPECT_TRUE(Has("run_1_1.mrg", "   1   1   1"));   // in the final list all the same

  // The merged file reads back as an integrated-intensity file.
  Int_Setup s;
  s.File_Name = "run_1_1_merged.int";
  s.Cell = cell;
  s.Group = Group("P m m m");
  s.Npts = 10;
  Reset_Integrated_Intensities();
  ASSERT_EQ(Run([&] { Read_Integrated_Intensities(1, 1, s); }), "");
  EXPECT_EQ(Integrated_Intensities()(1, 1).Phase_Reflection_Count, 2);
  EXPECT_NEAR(A().FOBS(100, 1), 5.0f, 1e-3f);
}

}  // namespace
}  // namespace rivano
