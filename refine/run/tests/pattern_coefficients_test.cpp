/*
 * Checks the listing (unit 7) and summary (unit 8) text that the background, microabsorption and
 * calibration writers produce for pattern 1. The fixture fills the global parameter slots with
 * their own slot numbers, so a printed value shows which slot it came from. A test sets fields in
 * the shared model state, calls one writer, then calls Collect to move the records written into
 * the out map. Since the model state persists between calls, a case inherits whatever the previous
 * one left unless it sets the field itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/pattern_coefficients.h"

namespace rivano {
namespace {

class Pattern_Coefficient_Test : public units_test::Temp_Dir_Test {
 protected:
  Pattern_Coefficient_Test() : Temp_Dir_Test("rvs_coef_") {}
  std::map<int, std::vector<std::string>> out;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    // Slot s holds the value s, so a coefficient printed as 14 can only have been taken from slot
    // 14.
    for (int s = 1; s <= 40; ++s) Pcr_Model_State().Pattern_Global_Parameters.V(s, 1) = static_cast<float>(s);
    for (int u : {7, 8}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
  }
  void TearDown() override {
    for (int u : {7, 8}) units::Close(u);
    units_test::Temp_Dir_Test::TearDown();
  }
  // The model arrays count from 0 while the writers take pattern numbers from 1, so index 0 here
  // goes with the argument 1 in the tests.
  Pattern_Header& Pat() { return Pcr_Model_State().Head.Pat[0]; }
  Pattern_Instrument& Inst() { return Pcr_Model_State().Head.Inst[0]; }
  // Closing a unit completes its file before it is read back. The file is then removed and the
  // unit reopened, so the next Collect sees only records written after this one. A unit that got
  // nothing has no entry in out, and out[7] then yields an empty vector.
  void Collect() {
    out.clear();
    for (int u : {7, 8}) {
      units::Close(u);
      std::ifstream in("unit" + std::to_string(u) + ".txt");
      for (std::string l; std::getline(in, l);) out[u].push_back(l);
      std::filesystem::remove("unit" + std::to_string(u) + ".txt");
      ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
    }
  }
};

TEST_F(Pattern_Coefficient_Test, BackgroundFormsBySignedNba) {
  struct Case {
    int nba, sign;
    std::size_t listing, summary;
    // Compared only when listing is not 0. For Nba = 1 with a positive sign the empty text is a
    // real expectation: the first of the 8 records is blank.
    std::string first;
  };
  const Case cases[] = {
      {0, 1, 4, 0, " => Background parameters and codes ==>"},
      {3, -1, 6, 0, " => Background parameters and codes ==>"},
      {1, -1, 12, 0, " => Background Polynomial parameters and codes ==>"},
      {1, 1, 8, 0, ""},
      {2, -1, 1, 1, " => Window for Fourier filtering :   12.50"},
      {4, -1, 7, 0, " => Background parameters and codes for cosine Fourier series ==>"},
      {5, -1, 9, 0, " => Background parameters and codes for Chebychev polynomials ==>"},
      {3, 1, 0, 0, ""},
      {2, 1, 0, 0, ""},
      {7, -1, 0, 0, ""},
  };
  Inst().Fourier_Window = 12.5f;
  for (const Case& c : cases) {
    Pat().Nba = c.nba;
    Pat().Background_Sign = c.sign;
    Write_Background_Coefficient_Lines(1);
    Collect();
    const int signed_nba = c.nba * c.sign;
    EXPECT_EQ(out[7].size(), c.listing) << signed_nba;
    EXPECT_EQ(out[8].size(), c.summary) << signed_nba;
    if (c.listing) {
      EXPECT_EQ(out[7][0], c.first) << signed_nba;
    }
  }
  // Nba = -3: coefficients 7-12 follow coefficients 1-6; coefficient j is slot 13+j.
  Pat().Nba = 3;
  Pat().Background_Sign = -1;
  Write_Background_Coefficient_Lines(1);
  Collect();
  // Coefficient 1 is slot 13 + 1 = 14, printed in the first 12 columns. Coefficient 7 is slot 20,
  // looked for two records further on.
  EXPECT_EQ(out[7][2].substr(0, 12), fortio::Format("(G12.5)", 14.0f));
  EXPECT_NE(out[7][4].find("20.0000"), std::string::npos) << out[7][4];

  // Nba is still -3, which gave 6 records above, so the change of Uni alone accounts for the empty
  // listing.
  Pat().Uni = 10;
  Write_Background_Coefficient_Lines(1);
  Collect();
  EXPECT_TRUE(out[7].empty());
}

TEST_F(Pattern_Coefficient_Test, MicroabsorptionByMoreAndIlo) {
  struct Case {
    int more, ilo;
    bool written;
  };
  const Case cases[] = {{1, 0, true}, {3, -1, true}, {1, 3, true}, {1, 1, false}, {2, 0, false}, {0, 0, false}};
  for (const Case& c : cases) {
    Inst().MORE = c.more;
    Pat().Ilo = c.ilo;
    Write_Microabsorption_Lines(1);
    Collect();
    EXPECT_EQ(out[8].size(), c.written ? 1u : 0u) << c.more << " " << c.ilo;
    ASSERT_EQ(out[7].size(), c.written ? 1u : 0u);
    if (c.written) {
      // The values 10, 11 and 12 show that the three parameters come from slots 10 to 12, each
      // followed by its code.
      EXPECT_EQ(out[7][0], " => Microabsorption parameters P0,Cp,Tau:  10.0000    0.00 11.0000    0.00 12.0000    0.00");
    }
  }
}

TEST_F(Pattern_Coefficient_Test, CalibrationLinesByUniAndNpr) {
  struct Case {
    int uni, npr;
    std::size_t lines;
  };
  const Case cases[] = {{1, 9, 3}, {1, 10, 8}, {2, 10, 3}, {0, 10, 0}, {10, 10, 0}};
  // A value no slot holds (they end at 40), so 5000.000 in the dtt1 line must come from this
  // instrument field.
  Inst().Dtt1_Total = 5000.0f;
  for (const Case& c : cases) {
    Pat().Uni = c.uni;
    Pat().Npr = c.npr;
    Write_Calibration_Lines(1);
    Collect();
    EXPECT_EQ(out[7].size(), c.lines) << c.uni << " " << c.npr;
  }
  // The loop ends with Uni = 10, which writes no lines; Uni and Npr are set again so that record 0
  // exists.
  Pat().Uni = 1;
  Pat().Npr = 9;
  Write_Calibration_Lines(1);
  Collect();
  EXPECT_EQ(out[7][0], " => D-spacing to T.O.F. coefficient dtt1 and code:   5000.000     0.000");
}

}  // namespace
}  // namespace rivano
