#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

using reflections_test::Cell;
using reflections_test::Group;

constexpr int kMax = 200;

class Int_File : public reflections_test::Reflections_Test {
 protected:
  Int_File() : Reflections_Test(kMax) {}
  void SetUp() override {
    Reflections_Test::SetUp();
    Reset_Integrated_Intensities();
    s.File_Name = "phase.int";
    s.Cell = Cell(5.0f, 6.0f, 7.0f);
    s.Group = Group("P m m m");
    s.Npts = 100;
  }
  std::string Read(const std::string& text, int ph = 1, int p = 1) {
    units_test::Put_File(s.File_Name, text);
    return Run([&] { Read_Integrated_Intensities(p, ph, s); });
  }
  Int_Phase_Data& D(int ph = 1, int p = 1) { return Integrated_Intensities()(ph, p); }
  Int_Setup s;
};

// Title, format, a header with only Lambda, Itypdata and iPow, and reflections in the
// format that lacks the domain code and the three corrections.
const char* kSingleCrystal =
    "Single crystal test\n"
    "! a comment before the format\n"
    "(3i4,2f10.2)\n"
    "  0.8400  0  0\n"
    "   1   0   0    100.00      4.00\n"
    "   0   1   1     50.00      0.00\n"
    "! skipped inside the list\n"
    "   2   1   0      1.00      1.00\n"
    "   0   0   0\n"
    "   3   0   0     77.00      1.00\n";

TEST_F(Int_File, SingleCrystalFileWithACompletedFormat) {
  ASSERT_EQ(Read(kSingleCrystal), "");
  EXPECT_TRUE(Screen_Has(" WARNING: For integrated intensity data the program expect to read 3 final real numbers"));
  EXPECT_TRUE(Screen_Has(" WARNING: The format has been changed accordingly to: (3i4,2f10.2,3f8.0)"));
  EXPECT_TRUE(Listing_Has(" => Header of the Integrated Intensity file:"));
  EXPECT_TRUE(Listing_Has(" -> Title: Single crystal test"));
  EXPECT_TRUE(Listing_Has(" -> Format of data: (3i4,2f10.2)"));
  EXPECT_TRUE(Listing_Has(" -> Type of data:  F2 and Sig(F2) have been input"));
  EXPECT_TRUE(Listing_Has(" => Conventional weight: w(H)=1.0/Variance(GobsH)"));
  const Int_Phase_Data& d = D();
  EXPECT_FLOAT_EQ(d.Lambda, 0.84f);
  EXPECT_EQ(d.UB_Mat, 0);
  EXPECT_EQ(d.Extinction_Switch, 0);
  // The list ends at "0 0 0": three reflections, from the top of the arrays down.
  ASSERT_EQ(d.Phase_Reflection_Count, 3);
  const int hkl[3][3] = {{1, 0, 0}, {0, 1, 1}, {2, 1, 0}};
  for (int j = 0; j < 3; ++j) {
    const int n = kMax - j;
    const auto f = Code(n, 1);
    EXPECT_EQ(f.h, hkl[j][0]);
    EXPECT_EQ(f.k, hkl[j][1]);
    EXPECT_EQ(f.l, hkl[j][2]);
    EXPECT_EQ(f.wavelength, 0);
    EXPECT_EQ(f.phase, 1);
    EXPECT_EQ(A().ICOD(n, 1), 0);   // no domain code on the lines: excluded
    const float sv = gemlat::Calc_SinTh_Lda({float(f.h), float(f.k), float(f.l)}, s.Cell);
    EXPECT_FLOAT_EQ(A().REFS(n, 4, 1), sv);
  }
  EXPECT_FLOAT_EQ(A().FOBS(kMax, 1), 100.0f);
  EXPECT_FLOAT_EQ(A().SIGM(kMax, 1), 4.0f);
  EXPECT_FLOAT_EQ(A().SIGM(kMax - 1, 1), 2.0f);   // sigma 0 replaced
  EXPECT_EQ(d.Nobs, 0);                            // every ICOD is 0
}

TEST_F(Int_File, DomainCodesSumsDminAndExtinctionTerms) {
  s.Dmin = 2.0f;
  s.Rmub = 1.0f;
  ASSERT_EQ(Read("Domains\n"
                 "(3i4,2f10.2,i4,3f8.4)\n"
                 "  1.0000  0  0  0.0  0.0  0  1\n"
                 "   1   0   0    100.00      4.00   1  0.0000  0.0000  0.0000\n"
                 "   0   1   1     50.00      5.00  25  0.0000  0.0000  0.0000\n"
                 "   2   2   2     50.00      5.00   2  0.0000  0.0000  0.0000\n"
                 "   0   0   2      9.00      3.00   3  0.0000  0.0000  0.0000\n"
                 "   0   0   1      2.00      3.00   1  0.0000  0.0000  0.0000  extra text\n"),
            "");
  const Int_Phase_Data& d = D();
  // (2 2 2) has d < 2 A: neither stored nor counted.
  ASSERT_EQ(d.Phase_Reflection_Count, 4);
  EXPECT_EQ(A().ICOD(kMax, 1), 1);
  EXPECT_EQ(A().ICOD(kMax - 1, 1), 0);   // cod 25 of a single crystal
  EXPECT_EQ(A().ICOD(kMax - 2, 1), 3);
  // Observed: F2 >= Rmub sigma and ICOD not 0: (1 0 0) and (0 0 2); (0 0 1) has 2 < 3.
  EXPECT_EQ(d.Nobs, 2);
  EXPECT_DOUBLE_EQ(d.All.SumF2, 109.0);
  EXPECT_NEAR(d.All.SumF2w, 625.0 + 9.0, 1e-9);
  EXPECT_NEAR(d.All.SumF, 10.0 + 3.0, 1e-6);
  EXPECT_NEAR(d.Mean_Variance, (16.0 + 9.0) / 2, 1e-9);
  EXPECT_EQ(std::string(ftext::Trim(A().extraSXinfo(kMax - 3, 1).View())), "  extra text");
  // Extinction switch 1: the kinematic factor and the Gaussian coefficients of cos(2theta).
  const float sv = A().REFS(kMax, 4, 1);
  const float tth = 2.0f * std::asin(sv);
  const float V = s.Cell.Direct_Volume;
  EXPECT_NEAR(A().REFS(kMax, 1, 1), 2000.0f / (V * V * std::sin(tth)), 1e-6f);
  EXPECT_FLOAT_EQ(A().REFS(kMax, 2, 1), BC_Gaussian_A(std::cos(tth)));
  EXPECT_FLOAT_EQ(A().REFS(kMax, 3, 1), BC_Gaussian_B(std::cos(tth)));
  EXPECT_TRUE(Listing_Has(" => Only reflections with d > dmin:"));
}

TEST_F(Int_File, TimeOfFlightTermsAbsencesAndHalfWavelength) {
  s.Jtyp = -1;
  s.Ext_Model = 2;
  s.Group = Group("P 41");
  s.X_Lamb1_2 = 0.01f;
  ASSERT_EQ(Read("TOF\n(3i4,2f10.2,i4,4f8.4)\n  0.5  0  0\n"
                 "   1   0   0     10.00      1.00   2  1.2000 90.0000  0.9000  2.0000\n"
                 "   0   0   1     10.00      1.00   3  1.2000 90.0000  0.9000  2.0000\n"
                 "   0   0   2     10.00      1.00   4  1.2000 90.0000  0.9000  2.0000\n"),
            "");
  EXPECT_FALSE(Screen_Has("WARNING: The format has been changed"));
  const float V = s.Cell.Direct_Volume;
  EXPECT_FLOAT_EQ(A().REFS(kMax, 5, 1), 1.2f);
  EXPECT_FLOAT_EQ(A().REFS(kMax, 6, 1), 0.9f);
  EXPECT_NEAR(A().REFS(kMax, 1, 1), 2.0f * 1000.0f * std::pow(1.2f, 4.0f) / (V * V * 0.5f), 1e-6f);
  EXPECT_NEAR(A().REFS(kMax, 2, 1), BC_Gaussian_A(0.0f), 1e-6f);
  // (0 0 1) is absent in P 41: excluded; the half-wavelength code of (1 0 0) is its cod,
  // that of (0 0 1) is 0 since (0 0 2) is absent too.
  EXPECT_EQ(A().ICOD(kMax, 1), 2);
  EXPECT_EQ(A().ICOD(kMax - 1, 1), 0);
  EXPECT_TRUE(Listing_Has(" -> Reflection: (   0   0   1)  of domain   3 is forbidden (excluded)"));
  auto& iww = Dims().Arrays.Pattern_Arrays.IWW;
  EXPECT_EQ(iww(kMax, 1), 2);
  EXPECT_EQ(iww(kMax - 1, 1), 0);
  EXPECT_EQ(iww(kMax - 2, 1), 4);   // (0 0 4) is allowed
}

TEST_F(Int_File, AmplitudesBecomeIntensitiesAndPhasesStack) {
  s.Rmub = 1.0f;
  const std::string f_file =
      "F file\n"
      "(3i4,2f10.2,i4,3f8.4)\n"
      "  1.0000  1  0\n"
      "   1   0   0      3.00      0.50   1\n"
      "   0   1   0     -2.00      0.50   1\n";
  ASSERT_EQ(Read(f_file), "");
  EXPECT_TRUE(Listing_Has(" F and Sig(F) have been converted to F2, Sig(F2)"));
  EXPECT_FLOAT_EQ(A().FOBS(kMax, 1), 9.0f);
  EXPECT_FLOAT_EQ(A().SIGM(kMax, 1), 3.0f);
  EXPECT_FLOAT_EQ(A().FOBS(kMax - 1, 1), -2.0f);   // a negative F is left as read
  EXPECT_DOUBLE_EQ(D().All.SumF2, 9.0);
  EXPECT_DOUBLE_EQ(D().All.SumF, 3.0);
  // Phase 10 of the same pattern goes below phase 1's block, with negative codes.
  Int_Setup first = s;
  s.File_Name = "phase10.int";
  for (int ph = 2; ph < 10; ++ph) Integrated_Intensities()(ph, 1).Phase_Reflection_Count = 0;
  ASSERT_EQ(Read("Second\n(3i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n   1   1   1     10.00      1.00   1\n", 10), "");
  EXPECT_LT(A().IREFS(kMax - 2, 1), 0);
  const auto f = Code(kMax - 2, 1);
  EXPECT_EQ(f.phase, 10);
  EXPECT_EQ(f.h, 1);
  EXPECT_EQ(D(10).Phase_Reflection_Count, 1);
}

TEST_F(Int_File, PowderPeakClustersAndFlippingRatios) {
  s.Jtyp = 0;
  ASSERT_EQ(Read("Clusters\n"
                 "(3i4,2f10.2,i4,3f8.4)\n"
                 "  1.5406  0  2  0.5\n"
                 "  0.8  0.0  0.3\n"
                 "   1   1   0    100.00      4.00   0\n"
                 "   2   0   0     50.00      5.00   7\n"),
            "");
  const Int_Phase_Data& d = D();
  EXPECT_TRUE(Listing_Has(" -> Type of data:  Powder integrated intensities of peak-clusters (C.W.)"));
  EXPECT_TRUE(Listing_Has(" -> X-ray Powder data:"));
  EXPECT_EQ(A().ICOD(kMax, 1), 1);   // cod 0 of a cluster is 1
  EXPECT_EQ(A().MLT(kMax, 1), 4);    // (1 1 0) in P m m m
  EXPECT_EQ(A().MLT(kMax - 1, 1), 2);
  const float sv = A().REFS(kMax, 4, 1);
  const float sin2 = 1.5406f * 1.5406f * sv * sv;
  EXPECT_FLOAT_EQ(A().REFS(kMax, 1, 1),
                  4.0f * Calc_Powder_LP_Absorption(0, 0.8f, 0.0f, 0.3f, sin2, std::sqrt(1.0f - sin2)));
  EXPECT_FLOAT_EQ(d.MuR, 0.3f);

  // A cluster beyond sin^2(theta) = 1 stops with the reflection named.
  Reflection_Count() = Reflection_Counts{};
  Reset_Integrated_Intensities();
  EXPECT_EQ(Read("Clusters\n(3i4,2f10.2,i4,3f8.4)\n  9.0  0  2  0.5\n  0.8  0.0  0.3\n"
                 "   4   4   4    100.00      4.00   0\n"),
            "Error in the list of reflections");
  EXPECT_TRUE(Listing_Has(" -> Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)"));

  // Flipping ratios: iPow set to 0 whatever the file says, zero polarisations taken as 1.
  Reset_Integrated_Intensities();
  ASSERT_EQ(Read("Ratios\n(3i4,2f10.4,i4,5f8.4)\n  0.84  2  1  0.0  0.0\n"
                 "   1   0   0    1.2000    0.0100   1  0.5000  1.0000  2.0000  3.0000  4.0000\n"),
            "");
  EXPECT_EQ(D().iPow, 0);
  EXPECT_FLOAT_EQ(Integrated_Intensities().Polarp, 1.0f);
  EXPECT_FLOAT_EQ(A().GAM(kMax, 1), 0.5f);
  EXPECT_FLOAT_EQ(A().REFS(kMax, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(A().REFS(kMax, 3, 1), 3.0f);
  EXPECT_EQ(D().Nobs, 1);
  EXPECT_NEAR(D().All.SumF2, 0.2, 1e-6);
}

TEST_F(Int_File, PropagationVectorsAreCheckedAndTheirNumbersValidated) {
  s.K = {{0.5f, 0.0f, 0.0f}};
  const std::string head = "Magnetic\n(4i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n  1\n  1  0.5  0.0  0.0\n";
  ASSERT_EQ(Read(head + "   1   0   0   1     10.00      1.00   1\n   1   0   0   0     20.00      1.00   1\n"), "");
  EXPECT_EQ(A().IHKL(kMax, 1), 1);
  const float sv = gemlat::Calc_SinTh_Lda({1.5f, 0.0f, 0.0f}, s.Cell);
  EXPECT_FLOAT_EQ(A().REFS(kMax, 4, 1), sv);
  EXPECT_EQ(D().Satellite.N, 1);
  EXPECT_EQ(D().Fundamental.N, 1);

  struct Case {
    std::string text, box;
  };
  const Case cases[] = {
      {"Magnetic\n(4i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n  2\n", "Wrong number of k-vectors!!"},
      {"Magnetic\n(4i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n  1\n  x y z w\n", "Error reading the k-vectors!!"},
      {head + "   1   0   0   2     10.00      1.00   1\n",
       "Wrong propagation vector number in the integrated intensity file"},
      {head + "   1   0   0  -1     10.00      1.00   1\n",
       "Wrong propagation vector number in the integrated intensity file"},
  };
  for (const Case& c : cases) {
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(c.text), c.box) << c.text;
  }
  // the line and the file are named
  EXPECT_TRUE(Screen_Has(" Wrong propagation vector number at line       6 of phase.int:   -1"));
  // A vector that differs from the control file's is only reported.
  Reset_Integrated_Intensities();
  ASSERT_EQ(Read("Magnetic\n(4i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n  1\n  1  0.5  0.1  0.0\n"
                 "   1   0   0   1     10.00      1.00   1\n"),
            "");
  EXPECT_TRUE(Screen_Has(" Difference between read and supplied K-vectors: "));
}

// The vector lines follow their count: a blank line where a vector is due is refused, naming
// the file and the line (passing over it took the first reflection for the vector, and that
// reflection was lost), and so is a file that ends before its vectors; a comment between is
// passed over. The index of a vector has no role (the vectors are taken in their order), so
// one that is not the line's place is only said, naming the line.
TEST_F(Int_File, VectorLinesFollowTheirCountAndTheirIndexIsChecked) {
  s.K = {{0.5f, 0.0f, 0.0f}};
  const std::string head = "Magnetic\n(4i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n  1\n";
  const std::string refl = "   0   0   0   1     30.00      2.00   1\n   0   1   0   1     28.00      2.00   1\n";
  struct Case {
    std::string vector_lines, screen;
  };
  const Case refused[] = {
      {"\n  1  0.5  0.0  0.0\n",
       " => line 5 of the integrated intensity file phase.int is blank where propagation vector 1 (index kx ky kz) is due"},
      {"  \t \n" + refl, " => line 5 of the integrated intensity file phase.int is blank where propagation vector 1"},
      {"! the vector\n\n", " => line 6 of the integrated intensity file phase.int is blank where propagation vector 1"},
      {"", " => the integrated intensity file phase.int ends before propagation vector 1 (index kx ky kz)"},
  };
  for (const Case& c : refused) {
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(head + c.vector_lines + (c.vector_lines.empty() ? "" : refl)), "Error reading the k-vectors!!")
        << c.vector_lines;
    EXPECT_TRUE(Screen_Has(c.screen)) << c.screen;
    EXPECT_EQ(D().Phase_Reflection_Count, 0);
  }

  const Case taken[] = {
      {"! the vector\n  1  0.5  0.0  0.0\n", ""},
      {"  2  0.5  0.0  0.0\n",
       "line 5 of phase.int: propagation vector 1 has the index 2, outside 1 to 1, the count the file announces: the "
       "line is taken as vector 1"},
      {"  0  0.5  0.0  0.0\n", "propagation vector 1 has the index 0, outside 1 to 1"},
  };
  for (const Case& c : taken) {
    Reset_Integrated_Intensities();
    ASSERT_EQ(Read(head + c.vector_lines + refl), "") << c.vector_lines;
    EXPECT_EQ(D().Phase_Reflection_Count, 2) << c.vector_lines;
    if (c.screen.empty())
      EXPECT_FALSE(Screen_Has("has the index")) << c.vector_lines;
    else
      EXPECT_TRUE(Screen_Has(c.screen)) << c.screen;
    EXPECT_FALSE(Screen_Has("Difference between read and supplied K-vectors")) << c.vector_lines;
  }
  // In a file of two vectors, a vector given the other's place is said too.
  s.K = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
  Reset_Integrated_Intensities();
  ASSERT_EQ(Read("Magnetic\n(4i4,2f10.2,i4,3f8.4)\n  1.0  0  0\n  2\n  2  0.5  0.0  0.0\n  1  0.0  0.5  0.0\n" + refl),
            "");
  EXPECT_TRUE(Screen_Has("line 5 of phase.int: propagation vector 1 has the index 2: the line is taken as vector 1"));
  EXPECT_TRUE(Screen_Has("line 6 of phase.int: propagation vector 2 has the index 1: the line is taken as vector 2"));
}

TEST_F(Int_File, FailuresStopWithTheirMessages) {
  struct Case {
    const char* text;
    const char* box;
  };
  const Case cases[] = {
      // A file of no format line names the line where it was due and why that line is none.
      {"Title only\n", "Error reading the format item in the integrated intensity file, line 2 of phase.int: the file "
                       "ends after its title, where the format line of its reflections, such as (3i4,2f10.2), is due"},
      {"Title\n3i4,2f10.2\n", "Error reading the format item in the integrated intensity file, line 2 of phase.int: "
                               "'3i4,2f10.2' is no format of its reflections, such as (3i4,2f10.2), and the file ends there"},
      {"Title\n! measured 2026\n(3i4,2f10.2,i4\n  1.0 0 0\n   1   0   0    100.00      4.00   1\n",
       "Error reading the format item in the integrated intensity file, line 3 of phase.int: '(3i4,2f10.2,i4' is no "
       "format of its reflections, such as (3i4,2f10.2) (it does not end with its closing parenthesis), nor is a line "
       "after it up to the end of the file (line 5)"},
      {"Title\n(3i4,2f10.2)\n", "Error reading the integrated intensity file"},
      {"Title\n(3i4,2f10.2)\n abc def\n", "Error reading the integrated intensity file"},
      {"Title\n(3i4,2f10.2)\n  1.0 0 0\n", "Zero reflections!!"},
      {"Title\n(3x,qq)\n  1.0 0 0\n   1   0   0    100.00      4.00\n", "Zero reflections!!"},
      {"Title\n(3i4,2f10.2)\n  1.0 0 0\n   1   0   0    100.00      4.00\n   1   0   0    1.0e99      4.00\n",
       "Error reading the integrated intensity file"},
  };
  for (const Case& c : cases) {
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(c.text), c.box) << c.text;
  }
  // A missing file.
  s.File_Name = "none.int";
  EXPECT_EQ(Run([&] { Read_Integrated_Intensities(1, 1, s); }), "=> Error opening a (hkl)-file: none.int Unit:15");
  // More reflections than the arrays hold, and fewer places than points of the pattern.
  s.File_Name = "phase.int";
  std::string many = "Many\n(3i4,2f10.2,i4)\n  1.0 0 0\n";
  for (int i = 1; i <= kMax + 5; ++i) many += fortio::Format("(3I4,2F10.2,I4)", i % 9 + 1, i / 9, 0, 10.0, 1.0, 1) + "\n";
  Reset_Integrated_Intensities();
  EXPECT_EQ(Read(many), "Too many reflections");
  EXPECT_TRUE(Listing_Has(" -> Too many reflections!!! More than :"));
}

// A list that gives no reflection says, after the words of a wrong format, the file and the
// line where it ended, and why: the file ends after its header, the end mark (0 0 0) comes
// first, the format reads nothing, or no reflection is within the limit of d.
TEST_F(Int_File, AnEmptyListNamesTheFileAndWhereItEnded) {
  const struct {
    const char* text;
    float dmin;
    const char* said;
  } cases[] = {
      {"Title\n(3i4,2f10.2)\n  1.0 0 0\n", 0.0f, "(phase.int, line 3: the file ends there, after its header, with no reflection line)"},
      {"Title\n(3i4,2f10.2)\n  1.0 0 0\n\n! none\n", 0.0f,
       "(phase.int, line 5: the file ends there, after its header, with no reflection line)"},
      {"Title\n(3i4,2f10.2)\n  1.0 0 0\n   0   0   0      0.00      0.00\n   1   0   0    100.00      4.00\n", 0.0f,
       "(phase.int, line 4: the reflection 0 0 0 ends the list there, before any reflection)"},
      {"Title\n(3x,qq)\n  1.0 0 0\n   1   0   0    100.00      4.00\n", 0.0f, "(phase.int, line 4: its format (3x,qq"},
      {"Title\n(3i4,2f10.2)\n  1.0 0 0\n   1   0   0    100.00      4.00\n", 50.0f,
       "(phase.int, line 4: the file ends there, after 1 reflection line, none of them with d > dmin)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reset_Integrated_Intensities();
    s.Dmin = c.dmin;
    EXPECT_EQ(Read(c.text), "Zero reflections!!");
    EXPECT_TRUE(Screen_Has(std::string(" No reflection read: Probably the format given in the INT file is wrong ") + c.said));
  }
  s.Dmin = 0.0f;
}

// A header line that does not read names the file, the line and why: the field refused, or the
// end of the file before the line (the file alone was named).
TEST_F(Int_File, AHeaderLineThatDoesNotReadIsNamedWithItsLine) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"Title\n(3i4,2f10.2)\n  1e39  0  0\n", "line 3: value 1, '1e39', is too large for a 4-byte real"},
      {"Title\n(3i4,2f10.2)\n  0.84  0  0  1e39\n", "line 3: value 4, '1e39', is too large for a 4-byte real"},
      {"Title\n(3i4,2f10.2)\n  0.84  99999999999  0\n", "line 3: value 2, '99999999999', is too large for a 4-byte integer"},
      {"Title\n! a note\n(3i4,2f10.2)\n  0.84  x  0\n", "line 4: value 2 does not read"},
      {"Title\n(3i4,2f10.2)\n", "line 3: the file ends before it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(c.text), "Error reading the integrated intensity file");
    EXPECT_TRUE(Screen_Has(std::string(" => Error reading the header line of the integrated intensity file: phase.int, ") + c.said));
  }
}

// A line the file's format cannot read stops the run naming the file, the line, the columns of
// its field and its text: it ended the list with a warning, and the reflections after it
// were lost (a decimal comma ended its field and shifted the others, 1E39 was taken).
TEST_F(Int_File, AnUnreadableLineStopsNamingItsLineAndField) {
  const std::string head = "Title\n(3i4,2f10.2,i4)\n  1.0 0 0\n   1   0   0    100.00      4.00   1\n";
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"   1   0   1    abc         4.00   1\n", "columns 13-22, '    abc   ', is no number"},
      {"   1   0   4      1,50      4.00   1\n", "columns 13-22, '      1,50', is no number"},
      {"   1   0   4      1e39      4.00   1\n", "columns 13-22, '      1e39', is too large for a 4-byte real"},
      {"   1   0   4        -.      4.00   1\n", "columns 13-22, '        -.', is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(head + c.line + "   1   1   1    100.00      4.00   1\n"), "Error reading the integrated intensity file");
    const std::string w = " => Line 5 of the integrated intensity file phase.int cannot be read with its format "
                          "(3i4,2f10.2,i4,3f8.0): " + std::string(c.why);
    const std::string text = std::string(c.line).substr(0, std::string(c.line).size() - 1);
    EXPECT_TRUE(Screen_Has(w + ": '" + text + "'")) << w;
    EXPECT_TRUE(Listing_Has(w + ": '" + text + "'"));
  }
}

// A sigma that is no usable one became 2.0 without a word, and a reflection given twice was
// fitted twice without one: each is named in the listing and on the screen, with its file,
// its line (both lines of a repeat) and what is used. Another scale code or other terms of
// the measurement make another observation, not a repeat.
TEST_F(Int_File, UnusableSigmasAndRepeatedReflectionsAreNamed) {
  ASSERT_EQ(Read("Title\n(3i4,2f10.2,i4,3f8.4)\n  1.0 0 0\n"
                 "   1   0   0    100.00      0.00   1  0.0000  0.0000  0.0000\n"   // line 4
                 "   1   1   0     50.00     -1.00   1  0.0000  0.0000  0.0000\n"
                 "   1   0   0     90.00      4.00   1  0.0000  0.0000  0.0000\n"   // line 6: line 4 again
                 "   1   0   0     90.00      4.00   2  0.0000  0.0000  0.0000\n"   // another scale set
                 "   2   0   0     80.00      3.00   1  0.9000  0.0000  0.0000\n"
                 "! a comment\n"
                 "   2   0   0     70.00      3.00   1  0.8000  0.0000  0.0000\n"   // other terms
                 "   1   1   0     50.00      2.00   1  0.0000  0.0000  0.0000\n"), // line 11: line 5 again
            "");
  ASSERT_EQ(D().Phase_Reflection_Count, 7);
  EXPECT_FLOAT_EQ(A().SIGM(kMax, 1), 2.0f);
  EXPECT_FLOAT_EQ(A().SIGM(kMax - 1, 1), 2.0f);
  const std::vector<std::string> told = {
      " => WARNING: line 4 of the integrated intensity file phase.int: reflection (   1   0   0) has no usable "
      "sigma (0.0000): 2.0000 is used",
      " => WARNING: line 5 of the integrated intensity file phase.int: reflection (   1   1   0) has no usable "
      "sigma (-1.0000): 2.0000 is used",
      " => WARNING: the integrated intensity file phase.int gives the reflection (   1   0   0) at line 4 and again "
      "at line 6: both are fitted (sifterc averages repeated measurements)",
      " => WARNING: the integrated intensity file phase.int gives the reflection (   1   1   0) at line 5 and again "
      "at line 11: both are fitted (sifterc averages repeated measurements)",
  };
  for (const std::string& t : told) {
    EXPECT_TRUE(Listing_Has(t)) << t;
    EXPECT_TRUE(Screen_Has(t)) << t;
  }
  int repeats = 0;
  for (const std::string& l : Listing()) repeats += l.find("again at line") != std::string::npos;
  EXPECT_EQ(repeats, 2);

  // Many of them: the listing names every one, the screen the first five and the count.
  std::string text = "Title\n(3i4,2f10.2,i4)\n  1.0 0 0\n";
  for (int i = 1; i <= 8; ++i) text += fortio::Format("(3I4,2F10.2,I4)", i, 0, 0, 10.0, 0.0, 1) + "\n";
  sink_.lines.clear();
  ASSERT_EQ(Read(text), "");
  int listed = 0, shown = 0;
  for (const std::string& l : Listing()) listed += l.find("has no usable sigma") != std::string::npos;
  for (const std::string& l : sink_.lines) shown += l.find("has no usable sigma") != std::string::npos;
  EXPECT_EQ(listed, 8 + 2);   // with the two of the first file
  EXPECT_EQ(shown, 5);
  EXPECT_TRUE(Screen_Has(" => WARNING: 8 reflections of the integrated intensity file phase.int have no usable sigma "
                         "(the listing names them)"));
}

// A blank line among the reflections read as "0 0 0", the end of the list: the
// reflections after it were dropped without a word. It is passed over, like a comment.
TEST_F(Int_File, BlankLinesAmongTheReflectionsArePassedOver) {
  std::string text = "Title\n(3i4,2f10.2,i4)\n  1.0 0 0\n";
  for (int i = 1; i <= 6; ++i) {
    text += fortio::Format("(3I4,2F10.2,I4)", i, 0, 0, 10.0 * i, 1.0, 1) + "\n";
    if (i == 2) text += "\n";
    if (i == 4) text += "   \t  \n";
  }
  ASSERT_EQ(Read(text + "\n\n"), "");
  ASSERT_EQ(D().Phase_Reflection_Count, 6);
  EXPECT_FLOAT_EQ(A().FOBS(kMax - 5, 1), 60.0f);
  EXPECT_FALSE(Screen_Has("WARNING: the reflection line"));
}

// A tab among the columns of the format is one column where it stands for several: a tab
// before "   1   0   4" read (0 1 0) and 41114.2 from the record of (1 0 4), 1114.20, and
// the run went on. Refused, naming the file, the line and the column; a tab after the
// columns the format reads, or at the end of the line, changes nothing.
TEST_F(Int_File, ATabAmongTheColumnsStopsNamingTheLine) {
  const std::string head = "Title\n(3i4,2f10.2,i4)\n  1.0 0 0\n";
  const std::string r1 = "   1   0   0    100.00      4.00   1\n";
  const struct {
    const char* line;
    int column;
  } refused[] = {
      {"\t   1   0   4   1114.20     33.14   2\n", 1},
      {"   1   0   4\t1114.20     33.14   2\n", 13},
      {"   1   0   4   1114.20\t   33.14   2\n", 23},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.line);
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(head + r1 + c.line), "Error reading the integrated intensity file");
    const std::string why = " => Line 5 of the integrated intensity file phase.int holds a tab at column " +
                            std::to_string(c.column) +
                            ", among the fixed columns of its format (3i4,2f10.2,i4,3f8.0): the fields after it "
                            "would be read from other columns; write blanks instead";
    EXPECT_TRUE(Screen_Has(why));
    EXPECT_TRUE(Listing_Has(why));
  }
  for (const std::string line :
       {fortio::Format("(3I4,2F10.2,I4,3F8.4)", 1, 0, 4, 1114.2, 33.14, 2, 0.0, 0.0, 0.0) + "\tnote\n",
        std::string("   1   0   4   1114.20     33.14   2\t\n")}) {
    SCOPED_TRACE(line);
    Reset_Integrated_Intensities();
    ASSERT_EQ(Read(head + r1 + line), "");
    ASSERT_EQ(D().Phase_Reflection_Count, 2);
    EXPECT_FLOAT_EQ(A().FOBS(kMax - 1, 1), 1114.20f);
  }
}

// A line longer than the units read (a comment, blanks) used to end the file there: the
// reflections after it were lost and the run went on. Refused, naming the file and the line,
// in the title, before the format, in the list, and after a line that ended the list.
TEST_F(Int_File, ALineLongerThanTheUnitsReadStopsNamingIt) {
  const std::string huge = "!" + std::string(1048580, ' ') + "\n";
  const std::string head = "Title\n(3i4,2f10.2,i4)\n  1.0 0 0\n";
  const std::string r1 = "   1   0   0    100.00      4.00   1\n", r2 = "   1   1   1    100.00      4.00   1\n";
  const struct {
    std::string text;
    int line;
    const char* box;
  } cases[] = {
      {huge + head + r1, 1, "Error reading the format item in the integrated intensity file"},
      {"Title\n" + huge + "(3i4,2f10.2,i4)\n  1.0 0 0\n" + r1, 2, "Error reading the format item in the integrated intensity file"},
      {head + r1 + huge + r2, 5, "Error reading the integrated intensity file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Reset_Integrated_Intensities();
    EXPECT_EQ(Read(c.text), c.box);
    const std::string why = " => Line " + std::to_string(c.line) +
                            " of the file phase.int cannot be read: a line is longer than 1048576 characters";
    EXPECT_TRUE(Screen_Has(why));
    EXPECT_TRUE(Listing_Has(why));
  }
}

TEST(Int_Format, DescriptorCountsAndCompletion) {
  struct Case {
    const char* format;
    int count;
  };
  for (const Case& c : {Case{"(3i4,2f10.2)", 2}, Case{"(3i4,2f13.4,i3,4f8.4)", 6}, Case{"(3I4,2F10.2,I4,3F8.4)", 5},
                        Case{"(2f8.2,f5.1)", 2}, Case{"(3i4)", 0}})
    EXPECT_EQ(Count_F_Descriptors(c.format), c.count) << c.format;
  EXPECT_EQ(Complete_Format("(3i4,2f10.2)", 2, 5), "(3i4,2f10.2,3f8.0)");
  EXPECT_EQ(Complete_Format("(3i4,2f13.4,i3,4f8.4)", 6, 5), "(3i4,2f13.4,i3,4f8.4)");
}

TEST(Becker_Coppens, AngularCoefficients) {
  EXPECT_FLOAT_EQ(BC_Gaussian_A(0.5f), 0.58f + 0.24f + 0.06f);
  EXPECT_FLOAT_EQ(BC_Gaussian_B(0.5f), 0.02f - 0.0125f);
  EXPECT_FLOAT_EQ(BC_Lorentzian_A(0.5f), 0.025f + 0.1425f);
  EXPECT_FLOAT_EQ(BC_Lorentzian_B(0.5f), 0.15f - 0.2f * 0.0625f);
  EXPECT_FLOAT_EQ(BC_Lorentzian_B(-0.5f), 0.225f);
}


// The terms that follow from the cell, computed again for a moved cell (and vector), are
// those that the reader gives at that cell, for every kind of data: the Becker-Coppens
// terms of each extinction switch (the angular ones of switches 3 and 4 as read), the
// file's own terms (switch 0), the time-of-flight kinematic factor, the peak clusters'
// Lorentz-polarisation factor and the satellites of a moved vector; a cell or vector that
// did not move leaves everything alone.
TEST_F(Int_File, CellTermsOfAMovedCellAreThoseOfAFreshReading) {
  const std::string cw = "(3i4,2f10.2,i4,3f8.4)\n";
  const std::string lines =
      "   1   0   0    100.00      4.00   1  0.2000  0.3000  0.0400\n"
      "   0   1   1     50.00      5.00   1  0.2500  0.3500  0.0500\n"
      "   2   1   3     40.00      5.00   1  0.3000  0.4000  0.0600\n"
      "   3   2   1     30.00      5.00   1  0.3500  0.4500  0.0700\n";
  struct Case {
    std::string name, text;
    int jtyp;
    std::vector<std::array<float, 3>> k0, k1;
  };
  const std::vector<Case> cases = {
      {"switch 1 (Gaussian)", "G\n" + cw + "  1.0000  0  0  0.0  0.0  0  1\n" + lines, 1, {}, {}},
      {"switch 2 (Lorentzian)", "L\n" + cw + "  1.0000  0  0  0.0  0.0  0  2\n" + lines, 1, {}, {}},
      {"switch 3 (angular terms as read)", "Q\n" + cw + "  1.0000  0  0  0.0  0.0  0  3\n" + lines, 1, {}, {}},
      {"switch 0 (the file's terms)", "F\n" + cw + "  1.0000  0  0\n" + lines, 1, {}, {}},
      {"time of flight", "T\n(3i4,2f10.2,i4,4f8.4)\n  0.5  0  0\n"
                         "   1   0   0     10.00      1.00   1  1.2000 90.0000  0.9000  2.0000\n"
                         "   0   1   1     10.00      1.00   1  1.4000 70.0000  0.9000  1.5000\n",
       -1, {}, {}},
      {"peak clusters", "C\n" + cw + "  1.5406  0  2  0.5\n  0.8  0.0  0.3\n"
                        "   1   1   0    100.00      4.00   0\n   2   0   1     50.00      5.00   7\n",
       0, {}, {}},
      {"satellites of a moved vector", "K\n(4i4,2f10.2,i4,3f8.4)\n  1.0000  0  0  0.0  0.0  0  1\n  1\n  1  0.5000  0.0000  0.0000\n"
                                       "   1   0   0   1     30.00      2.00   1\n   0   1   1   0     20.00      2.00   1\n"
                                       "   1   1   1   1     15.00      1.00   1\n",
       1, {{0.5f, 0.0f, 0.0f}}, {{0.48f, 0.0f, 0.03f}}},
  };
  const gemlat::Cell_Type c0 = Cell(5.0f, 6.0f, 7.0f), c1 = Cell(5.1f, 6.05f, 6.9f, 90.0f, 92.0f, 90.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Integrated_Intensities();
    s.Jtyp = c.jtyp;
    s.Cell = c0;
    s.K = c.k0;
    ASSERT_EQ(Read(c.text), "");
    const int count = D().Phase_Reflection_Count;
    ASSERT_GT(count, 1);
    const auto terms = [&] {
      std::vector<std::array<float, 4>> t;
      for (int n = kMax - count + 1; n <= kMax; ++n)
        t.push_back({A().REFS(n, 1, 1), A().REFS(n, 2, 1), A().REFS(n, 3, 1), A().REFS(n, 4, 1)});
      return t;
    };
    const std::vector<std::array<float, 4>> read = terms();
    EXPECT_FALSE(Refresh_Integrated_Cell_Terms(1, 1, c0, c.k0));   // nothing moved
    EXPECT_EQ(terms(), read);
    ASSERT_TRUE(Refresh_Integrated_Cell_Terms(1, 1, c1, c.k1));
    const std::vector<std::array<float, 4>> refreshed = terms();
    Reset_Integrated_Intensities();
    s.Cell = c1;
    s.K = c.k1;
    ASSERT_EQ(Read(c.text), "");
    const std::vector<std::array<float, 4>> fresh = terms();
    for (std::size_t j = 0; j < fresh.size(); ++j)
      for (std::size_t col = 0; col < 4; ++col)
        EXPECT_NEAR(refreshed[j][col], fresh[j][col], 2e-6f * std::max(1.0f, std::fabs(fresh[j][col])))
            << "reflection " << j + 1 << " column " << col + 1;
    EXPECT_NE(read, fresh);   // the move changes the terms
  }
}

}  // namespace
}  // namespace rivano
