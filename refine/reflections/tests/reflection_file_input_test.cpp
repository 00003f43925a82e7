#include <gtest/gtest.h>

#include <cmath>

#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"
#include "refine/reflections/reflection_file_input.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

using reflections_test::Cell;
using reflections_test::Group;

class Hkl_File : public reflections_test::Reflections_Test {
 protected:
  void SetUp() override {
    Reflections_Test::SetUp();
    Generation_Pattern& pat = s.Gen.Pattern;
    pat.Uni = 0;
    pat.Xmin = 10.0f;
    pat.Step = 0.05f;
    pat.Xmax = 100.0f;
    pat.Lambda = {1.5406f, 0.0f};
    s.Gen.Phase.Group = Group("F m -3 m");
    s.Gen.Phase.Cell = Cell(4.05f, 4.05f, 4.05f);
    s.Gen.Phase.P[1] = 1.0f;
    s.Gen.Phase.Irf = 1;
    s.File_Name = "phase.hkl";
  }
  std::string Read(const std::string& text, int phase = 1, int max_reflt = 4000) {
    units_test::Put_File(s.File_Name, text);
    return Run([&] { Read_Reflection_List(s, 1, max_reflt, phase); });
  }
  int Count(int phase = 1) { return Reflection_Count()(phase, 1); }
  Reflection_File_Setup s;
};

// (1 1 1) ... (4 2 0) lie below 100 degrees at 1.5406 A; (6 0 0) does not.
const char* kCubic =
    "Aluminium-like test\n"
    "  h   k   l  mult   ATZ: 107.9\n"
    "   2   0   0   6\n"
    "   1   1   1   8\n"
    "   6   0   0   6\n"
    "   2   2   0  12\n"
    "\n"
    "   3   1   1  24\n";

TEST_F(Hkl_File, KeepsTheReflectionsInRangeSortedWithTheirMultiplicities) {
  ASSERT_EQ(Read(kCubic), "");
  ASSERT_EQ(Count(), 4);
  const int want[4][4] = {{1, 1, 1, 8}, {2, 0, 0, 6}, {2, 2, 0, 12}, {3, 1, 1, 24}};
  for (int i = 1; i <= 4; ++i) {
    const auto f = Code(i, 1);
    EXPECT_EQ(f.h, want[i - 1][0]);
    EXPECT_EQ(f.k, want[i - 1][1]);
    EXPECT_EQ(f.l, want[i - 1][2]);
    EXPECT_EQ(A().MLT(i, 1), want[i - 1][3]);
    EXPECT_EQ(f.wavelength, 1);
    const float sv = gemlat::Calc_SinTh_Lda({float(f.h), float(f.k), float(f.l)}, s.Gen.Phase.Cell);
    EXPECT_NEAR(A().REFS(i, 2, 1), 2 * std::asin(sv * 1.5406f) * 57.29578f, 2e-3f);
  }
  EXPECT_FLOAT_EQ(s.ATZ, 107.9f);
  EXPECT_TRUE(Listing_Has(" => Given Laue symmetry m-3m  Indices are read from file"));
  EXPECT_TRUE(Listing_Has(" => The Number of Reflections read for phase     1 and pattern#   1 is:      4"));

  // Two wavelengths: each line in range gives two entries with the same indices.
  Reflection_Count() = Reflection_Counts{};
  s.Gen.Pattern.Lambda = {1.5406f, 1.5444f};
  ASSERT_EQ(Read(kCubic), "");
  EXPECT_EQ(Count(), 8);
}

TEST_F(Hkl_File, HeaderFormsAndMagneticLayout) {
  // A header beginning with "!" gives way to line 3; ATZ is taken only from the kept one.
  s.ATZ = 5.0f;
  ASSERT_EQ(Read("Title\n! ATZ: 99\n  header without it\n   1   1   1   8\n"), "");
  EXPECT_FLOAT_EQ(s.ATZ, 5.0f);
  EXPECT_EQ(Count(), 1);
  // Only the title and the header: no reflection, the count line says 0.
  Reflection_Count() = Reflection_Counts{};
  ASSERT_EQ(Read("Title\nHeader ATZ: abc\n"), "");
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(Listing_Has(" is:      0"));
  EXPECT_FLOAT_EQ(s.ATZ, 5.0f);

  // A magnetic job with Irf 1 and two vectors: count line, a skipped line, the vectors, a
  // skipped line, then the reflections (h k l Nk Mult).
  Reflection_Count() = Reflection_Counts{};
  s.Gen.Phase.Jbt = 1;
  s.Gen.Phase.K = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
  const std::string mag =
      "Magnetic\nHeader\n                                 2\n  skipped\n 1 0.5 0.0 0.0\n 2 0.0 0.5 0.1\n  skipped\n"
      "   1   1   1   0   8\n   1   1   1   1   8\n   1   1   1   2   8\n";
  ASSERT_EQ(Read(mag), "");
  EXPECT_EQ(Count(), 3);
  EXPECT_TRUE(Screen_Has(" Warning! difference between read and supplied K-vectors:   2 (line 6 of the reflection file " +
                         s.File_Name + ")"));
  bool sat = false;
  for (int i = 1; i <= Count(); ++i) sat = sat || A().IHKL(i, 1) == 2;
  EXPECT_TRUE(sat);
  // The wrong number of vectors stops, after showing the header.
  Reflection_Count() = Reflection_Counts{};
  EXPECT_EQ(Read("Magnetic\nHeader\n                                 1\n"), "Wrong number of k-vectors!!");
  EXPECT_TRUE(Screen_Has(" => Header: Header"));
  // The end of the file inside the header is a failure of the file.
  Reflection_Count() = Reflection_Counts{};
  EXPECT_EQ(Read("Magnetic\nHeader\n                                 2\n  skipped\n 1 0.5 0.0 0.0\n"),
            "Error reading the header of the reflection file");
}

TEST_F(Hkl_File, UnreadableLinesAreReportedAndMakeNoEntry) {
  s.Gen.Phase.K = {{0.5f, 0.0f, 0.0f}};
  ASSERT_EQ(Read("Title\nHeader\n                                 1\n 1 0.5 0 0\n"
                 "   1   1   1   0   8\n"
                 "   2   0   1\n"            // short of the numbers of a reflection
                 "   2   0   0   3   6\n"    // a vector the phase does not have
                 "   2   0   0  -1   6\n"
                 "   2   2   0   0  12\n"),
            "");
  EXPECT_EQ(Count(), 2);
  // each warning names the file, the line and the cause (they named the line alone)
  const std::string file = " of the reflection file " + s.File_Name + " cannot be read and is skipped: ";
  EXPECT_TRUE(Listing_Has(" => WARNING: line       6" + file + "it does not hold the numbers of a reflection"));
  EXPECT_TRUE(Listing_Has(" => WARNING: line       7" + file + "it names a propagation vector the phase does not have"));
  EXPECT_TRUE(Listing_Has(" => WARNING: line       8" + file + "it names a propagation vector the phase does not have"));
  EXPECT_TRUE(Listing_Has(" =>        3 lines of the reflection file " + s.File_Name + " were skipped"));
  for (int i = 1; i <= Count(); ++i) EXPECT_NE(Code(i, 1).h * 10 + Code(i, 1).k, 20);
  // A value the rule for numbers refuses is no line to skip: the run stops naming it.
  Reflection_Count() = Reflection_Counts{};
  EXPECT_EQ(Read("Title\nHeader\n                                 1\n 1 0.5 0 0\n"
                 "   1   1   1   0   8\n"
                 "   2   0   x   0   6\n"),
            "Error reading the reflection file");
  EXPECT_TRUE(Screen_Has(" => Line 6 of the reflection file " + s.File_Name + " cannot be read: 'x' is no number: "
                         "'   2   0   x   0   6'"));
}

TEST_F(Hkl_File, IntensitiesOfProfileMatching) {
  s.Gen.Phase.Jbt = 2;
  s.Gen.Phase.Irf = 2;
  s.Gen.Phase.P[1] = 4.0f;
  ASSERT_EQ(Read("Title\nHeader\n   1   1   1   8   1000.0\n"), "");
  ASSERT_EQ(Count(), 1);
  const float sin2 = A().REFS(1, 4, 1);
  const float lp = Calc_LP_Factor(s.Gen.Pattern.LP, 1, sin2, std::sqrt(sin2), std::sqrt(1 - sin2), A().REFS(1, 2, 1), 1);
  EXPECT_NEAR(A().FF(1, 1), 1000.0f / (8 * lp * 4.0f), 1e-3f);
  EXPECT_FLOAT_EQ(A().CORR(1, 1), 1.0f);
  // A multiplicity of 0 is not a division by zero.
  Reflection_Count() = Reflection_Counts{};
  ASSERT_EQ(Read("Title\nHeader\n   1   1   1   0   1000.0\n"), "");
  EXPECT_FLOAT_EQ(A().FF(1, 1), 1000.0f);
  EXPECT_TRUE(Listing_Has("zero scale, correction or multiplicity"));
  // Structure factors (Irf 3) go to ASFA and BSFA.
  Reflection_Count() = Reflection_Counts{};
  s.Gen.Phase.Jbt = 0;
  s.Gen.Phase.Irf = 3;
  ASSERT_EQ(Read("Title\nHeader\n   1   1   1   8   1.5  -2.5\n"), "");
  EXPECT_FLOAT_EQ(A().ASFA(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(A().BSFA(1, 1), -2.5f);
}

// A line longer than the units read (a comment, blanks) used to end the reflection list
// there, the reflections after it lost: it stops the run naming the file and the line, in
// the header as in the list.
TEST_F(Hkl_File, ALineLongerThanTheUnitsReadStopsNamingIt) {
  const std::string huge = std::string(1048580, ' ') + "\n";
  for (const auto& [text, line] : {std::pair<std::string, int>{"Title\n" + huge + "   1   1   1   8\n", 2},
                                   {"Title\nHeader\n   2   0   0   6\n" + huge + "   1   1   1   8\n", 4}}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Read(text), "Error reading the reflection file");
    const std::string why = " => Line " + std::to_string(line) +
                            " of the file phase.hkl cannot be read: a line is longer than 1048576 characters";
    EXPECT_TRUE(Screen_Has(why));
    EXPECT_TRUE(Listing_Has(why));
  }
}

TEST_F(Hkl_File, FailuresStop) {
  s.File_Name = "missing.hkl";
  EXPECT_EQ(Run([&] { Read_Reflection_List(s, 1, 4000, 1); }), "=> Error opening the file missing.hkl");
  s.File_Name = "phase.hkl";
  std::string many = "Title\nHeader\n";
  for (int i = 0; i < 30; ++i) many += "   1   1   1   8\n";
  EXPECT_EQ(Read(many, 1, 20), "Too many reflections");
  EXPECT_TRUE(Listing_Has("   20  Too many reflections"));
  EXPECT_TRUE(Screen_Has(" For pattern number:   1"));
}

}  // namespace
}  // namespace rivano
