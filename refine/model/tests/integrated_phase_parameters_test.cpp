/*
 * Checks the listing lines written for the scale factors, domain fractions and cell of an
 * integrated-intensity phase, and the fixing of the scale in profile matching. The fixture fills
 * the parameter slots with their own numbers and sends unit 7 to a file, so the printed values
 * tell which slots were read. Each test sets a few fields of the shared model state, calls the
 * writers and compares the lines read back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/model/integrated_phase_parameters.h"

namespace rivano {
namespace {

class Integrated_Phase_Test : public units_test::Temp_Dir_Test {
 protected:
  Integrated_Phase_Test() : Temp_Dir_Test("rvs_intph_") {}
  Capture_Sink screen;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Reset_Phase_Pattern_Lines();
    auto& ppp = Pcr_Model_State().Phase_Pattern_Parameters;
    ppp.Size_For(1);
    // Slot s holds the value s, so a printed 12.00000 can only have come from slot 12 here.
    for (int s = 1; s <= 40; ++s) ppp.V(1, s, 1) = static_cast<float>(s);
    ASSERT_EQ(units::Open(7, "out.txt"), 0);
    Set_Message_Sink(&screen);
  }
  void TearDown() override {
    // The sink is a member of the fixture, so it must be detached before the fixture is destroyed.
    Set_Message_Sink(nullptr);
    units::Close(7);
    units_test::Temp_Dir_Test::TearDown();
  }
  Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  // Returns the lines written since the last call. The unit is closed so that the file is
  // complete, then the file is removed and opened anew, which lets a loop check each case by
  // itself.
  std::vector<std::string> Listing() {
    units::Close(7);
    std::vector<std::string> r;
    std::ifstream in("out.txt");
    for (std::string l; std::getline(in, l);) r.push_back(l);
    std::filesystem::remove("out.txt");
    EXPECT_EQ(units::Open(7, "out.txt"), 0);
    return r;
  }
};

TEST_F(Integrated_Phase_Test, HeadingOnlyForIrfFourOrCryFour) {
  struct Case {
    int irf, cry;
    bool heading, block;
  };
  // Irf -4 gives the block without the heading, and Irf 2 with Cry 0 gives neither. Expected sizes
  // are therefore 5, 4, 5 and 0 lines.
  const Case cases[] = {{4, 0, true, true}, {-4, 0, false, true}, {0, 4, true, true}, {2, 0, false, false}};
  for (const Case& c : cases) {
    Ph().Irf[0] = c.irf;
    Pcr_Model_State().Head.Cry = c.cry;
    EXPECT_EQ(Write_Integrated_Phase_Heading(1, 1), c.heading);
    Write_Integrated_Phase_Parameters(1, 1);
    const auto out = Listing();
    EXPECT_EQ(!out.empty() && out[0].rfind(" =>-------> SCALE FACTORS", 0) == 0, c.heading) << c.irf;
    EXPECT_EQ(out.size(), (c.heading ? 1u : 0u) + (c.block ? 4u : 0u)) << c.irf << " " << c.cry;
  }
}

TEST_F(Integrated_Phase_Test, DomainFractionLines) {
  Ph().Irf[0] = 4;
  struct Case {
    int nd;
    std::vector<std::string> lines;   // the fraction lines
  };
  // One fraction fewer than the number of domains is printed: 7 domains give six values, from
  // slots 2 to 5, 12 and 20. These fill the first row exactly, and the row for 7 to 12 still
  // follows, empty. With 25 domains no fraction line is expected.
  const Case cases[] = {
      {1, {" => Domain Fractions ( 1: 5): "}},
      {2, {" => Domain Fractions ( 1: 5):    2.00000"}},
      {7, {" => Domain Fractions ( 1: 6):    2.00000   3.00000   4.00000   5.00000  12.00000  20.00000",
           "                     ( 7:12): "}},
      {25, {}},
  };
  for (const Case& c : cases) {
    Ph().N_Domains = c.nd;
    Write_Integrated_Phase_Parameters(1, 1);
    const auto out = Listing();
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[0], " ==> Scale and Domain Fractions:");
    EXPECT_EQ(out[1], " => Scale factor :    1.00000");
    // The two lines before the fractions and the three after them are cut off, so an empty list
    // means that no fraction line was written.
    const std::vector<std::string> fractions(out.begin() + 2, out.end() - 3);
    EXPECT_EQ(fractions, c.lines) << c.nd;
    EXPECT_EQ(out[out.size() - 1], " => Lambda/2    parameters:   35.00000");
  }
}

// The direct cell of the phase in the pattern (it wrote slots 6 to 11, the reciprocal
// metric 1/a^2 ... of the cell, under that name).
TEST_F(Integrated_Phase_Test, ScaleFactorLinesByCount) {
  Ph().Irf[0] = -4;
  // These values differ from the 6 to 11 that the fixture puts in slots 6 to 11, so a cell taken
  // from the slots would fail the check below.
  Ph().Constrained_Cell[0] = {5.4423f, 7.6401f, 5.3796f, 90.0f, 90.0f, 90.0f};
  // Eight factors need a second row, and both rows come out full, with twelve values from slots 1
  // to 5, 12 and 20 to 25.
  Profile_Of(1).Pp[0].Num_ScaleFact = 8;
  Write_Integrated_Phase_Parameters(1, 1);
  const auto out = Listing();
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], " => Scale factors ( 1: 6) :    1.00000   2.00000   3.00000   4.00000   5.00000  12.00000");
  EXPECT_EQ(out[1], " => Scale factors ( 7:12) :  20.00000  21.00000  22.00000  23.00000  24.00000  25.00000");
  EXPECT_EQ(out[2].rfind(" => Extinction  parameters:   13.00000", 0), 0u);
  EXPECT_EQ(out[3], " => Direct cell parameters:    5.44230   7.64010   5.37960  90.00000  90.00000  90.00000");
}

TEST_F(Integrated_Phase_Test, FixedScaleOfProfileMatching) {
  // A reference to the stored code of slot 1, so changes made by the call show up in it.
  auto& code = Pcr_Model_State().Phase_Pattern_Parameters.C(1, 1, 1);
  Ph().Jbt = -2;
  code = 0.0f;
  Fix_Profile_Matching_Scale(1, 1);
  EXPECT_TRUE(screen.lines.empty());
  code = 11.0f;
  Fix_Profile_Matching_Scale(1, 1);
  EXPECT_EQ(code, 0.0f);
  // The sink collects over both calls, so one line in all shows that only the call that cleared a
  // nonzero code reported it.
  ASSERT_EQ(screen.lines.size(), 1u);
  EXPECT_NE(screen.lines[0].find("Scale factor fixed for phase:  1"), std::string::npos);
  Ph().Jbt = 3;
  code = 11.0f;
  Fix_Profile_Matching_Scale(1, 1);
  EXPECT_EQ(code, 11.0f);
}

}  // namespace
}  // namespace rivano
