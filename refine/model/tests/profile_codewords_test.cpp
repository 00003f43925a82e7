/*
 * Checks the listing of profile codewords that Write_Profile_Codewords sends to unit 7, under
 * several phase and pattern settings. The fixture gives the first 120 codes of phase 1 their own
 * slot number as value, so a number seen in the output tells which slot it came from. A test sets
 * a few model fields, calls the writer, takes the text through Listing and finds lines by how they
 * begin. The amplitude test also looks at values the writer changes in the model.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/model/profile_codewords.h"

namespace rivano {
namespace {

// Unit 7 stays open on out.txt during a test because the writer's output is collected there. The
// tests change the shared model in place, so a field set before one writer call is still set for
// the next call in the same test.
class Profile_Codeword_Test : public units_test::Temp_Dir_Test {
 protected:
  Profile_Codeword_Test() : Temp_Dir_Test("rvs_codew_") {}
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Reset_Phase_Pattern_Lines();
    Reset_Mode_Blocks();
    auto& ppp = Pcr_Model_State().Phase_Pattern_Parameters;
    // Sizing comes before the loop, which writes into these arrays. Indices start at 1 and run
    // phase, slot, pattern.
    ppp.Size_For(1);
    for (int s = 1; s <= 120; ++s) ppp.C(1, s, 1) = static_cast<float>(s);
    // A phase with contribution 0 prints nothing, so this must be nonzero before a test can expect
    // output.
    Ph().Phase_Contribution[0] = 1;
    ASSERT_EQ(units::Open(7, "out.txt"), 0);
  }
  void TearDown() override {
    // Closing first means out.txt is no longer open when the base class tears down.
    units::Close(7);
    units_test::Temp_Dir_Test::TearDown();
  }
  Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  // Closes the unit so the text is complete on disk, reads it, then removes the file and reopens
  // the unit. A second call in one test therefore returns only what was written after the first.
  // The reopening uses EXPECT because the ASSERT macros need a function that returns void.
  std::vector<std::string> Listing() {
    units::Close(7);
    std::vector<std::string> r;
    std::ifstream in("out.txt");
    for (std::string l; std::getline(in, l);) r.push_back(l);
    std::filesystem::remove("out.txt");
    EXPECT_EQ(units::Open(7, "out.txt"), 0);
    return r;
  }
  // Searching backwards from position 0 can match only at the start of a line, so the blanks that
  // open a heading count.
  static std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& head) {
    std::vector<std::string> r;
    for (const auto& l : lines)
      if (l.rfind(head, 0) == 0) r.push_back(l);
    return r;
  }
  // Gives -1 when no line matches, so a result has to be asserted before it serves as a subscript.
  static int Index(const std::vector<std::string>& lines, const std::string& head) {
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind(head, 0) == 0) return static_cast<int>(k);
    return -1;
  }
};

TEST_F(Profile_Codeword_Test, ConstantWavelengthWithStrainModel) {
  Ph().Str = 1;
  Profile_Of(1).Strain_Model = 9;
  Ph().Pp[0].Npr = 7;
  Write_Profile_Codewords(1, 1);
  const auto out = Listing();
  EXPECT_EQ(Starting(out, " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1").size(), 1u);
  EXPECT_EQ(Starting(out, " => Strain parameters        :    0.000   0.000   0.000").size(), 1u);
  EXPECT_EQ(Starting(out, " => Halfwidth U,V,W:    3.000   4.000   5.000").size(), 1u);
  // Additional strain, then the S_HKL block (class -3m1, three codewords), then the Lorentzian line.
  const int add = Index(out, " => Additional strain parameters and codes: ");
  const int shkl = Index(out, " => Generalized S_HKL Strain parameters and codes for Laue Class  -3m1");
  // Fatal checks, since the subscripts below are computed from shkl and a missing heading would
  // make it -1.
  ASSERT_GT(add, 0);
  ASSERT_GT(shkl, add);
  EXPECT_EQ(out[static_cast<std::size_t>(shkl + 1)], "         S_400         S_004         S_112");
  EXPECT_EQ(out[static_cast<std::size_t>(shkl + 3)], "     18.000000     19.000000     20.000000");
  EXPECT_EQ(Starting(out, " =>  Lorentzian strain coeff.+ code ").size(), 1u);
  EXPECT_TRUE(Starting(out, " => Generalized Size").empty());

  // Not contributing: nothing.
  Ph().Phase_Contribution[0] = 0;
  Write_Profile_Codewords(1, 1);
  EXPECT_TRUE(Listing().empty());
}

TEST_F(Profile_Codeword_Test, StrainModelMinusTwoHeaders) {
  // Str 3 brings out the size block together with the strain block, whereas Str 1 in the test
  // above gives no generalized size lines.
  Ph().Str = 3;
  Profile_Of(1).Strain_Model = -2;
  Write_Profile_Codewords(1, 1);
  const auto out = Listing();
  const int shkl = Index(out, " => Generalized S_HKL Strain parameters and codes for Laue Class  2/m ");
  ASSERT_GT(shkl, 0);
  EXPECT_EQ(out[static_cast<std::size_t>(shkl + 4)], "         S_022         S_112         S_310         S_130");
  EXPECT_EQ(Starting(out, " => Generalized Size parameters and codes").size(), 1u);
  EXPECT_TRUE(Starting(out, " => Additional strain").empty());
}

TEST_F(Profile_Codeword_Test, IntegratedScaleAndDomainLines) {
  Ph().Irf[0] = 4;
  Profile_Of(1).Pp[0].Num_ScaleFact = 20;
  Write_Profile_Codewords(1, 1);
  auto out = Listing();
  const auto scales = Starting(out, " => Scale factors (");
  ASSERT_EQ(scales.size(), 4u);
  // Rows hold six factors, so 20 factors take four rows and the last one runs on to 24. Slot 35 is
  // passed over: factors 19 to 21 sit in slots 32 to 34, and 22 to 24 in slots 36 to 38.
  EXPECT_EQ(scales[3], " => Scale factors (19:24):   32.000  33.000  34.000  36.000  37.000  38.000");
  EXPECT_EQ(Starting(out, " => Extinction parameters:   13.000").size(), 1u);

  Ph().N_Domains = 7;
  Write_Profile_Codewords(1, 1);
  out = Listing();
  // The fractions share slots with the scale factors: 2 to 5, then 12, then 20.
  EXPECT_EQ(Starting(out, " => Domain Fractions ( 1: 6):    2.000   3.000   4.000   5.000  12.000  20.000").size(), 1u);
  EXPECT_EQ(Starting(out, "                     ( 7:12): ").size(), 1u);
  // Full equality, not just a matching start, shows that the second row has its label and no
  // codes.
  EXPECT_EQ(Starting(out, "                     ( 7:12): ")[0], "                     ( 7:12): ");
  EXPECT_TRUE(Starting(out, "                     (13:18)").empty());
}

TEST_F(Profile_Codeword_Test, ModeAmplitudesClampedOnlyWhenLimited) {
  Ph().Jbt = 6;
  Ph().Furth = 2;
  Phase_Modes& m = Modes_Of(1);
  m.N_amplitudes = 2;
  auto& ppp = Pcr_Model_State().Phase_Pattern_Parameters;
  // Further parameters begin at slot 98, so Furth 2 uses slots 98 and 99.
  ppp.V(1, 98, 1) = 2.5f;
  ppp.V(1, 99, 1) = -2.5f;
  Write_Profile_Codewords(1, 1);
  EXPECT_EQ(Starting(Listing(), " => Amplitudes of symmetry modes not constrained ").size(), 1u);
  EXPECT_FLOAT_EQ(ppp.V(1, 98, 1), 2.5f);

  m.Max_Given = true;
  m.Max_Amplitude = 1.0f;
  Write_Profile_Codewords(1, 1);
  EXPECT_EQ(Starting(Listing(), " => Amplitudes of symmetry modes limited to interval: ( -1.0000  1.0000 )").size(), 1u);
  // The writer stores the clamped values back into the model: with a limit of 1, 2.5 becomes 1 and
  // -2.5 becomes -1.
  EXPECT_FLOAT_EQ(ppp.V(1, 98, 1), 1.0f);
  EXPECT_FLOAT_EQ(ppp.V(1, 99, 1), -1.0f);
}

TEST_F(Profile_Codeword_Test, TimeOfFlightThermalLine) {
  Pcr_Model_State().Head.Pat[0].Uni = 1;
  Ph().Pp[0].Npr = 10;
  Write_Profile_Codewords(1, 1);
  const auto out = Listing();
  EXPECT_EQ(Starting(out, " => Codeword - Overall scale factor: ").size(), 1u);
  const auto thermal = Starting(out, " => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t ");
  ASSERT_EQ(thermal.size(), 1u);
  EXPECT_NE(thermal[0].find("   60.0000   61.0000   62.0000   63.0000"), std::string::npos);
}

}  // namespace
}  // namespace rivano
