#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/laue_pattern_report.h"

namespace rivano {
namespace {

struct Stopped {};

class Laue_Report_Test : public units_test::Temp_Dir_Test {
 protected:
  Laue_Report_Test() : Temp_Dir_Test("rvs_laue_") {}
  Capture_Sink screen;
  Real_Array saved_bk;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Reset_Laue_Histograms();
    Pcr_Model_State().Head.NPATT = 2;
    Pcr_Model_State().Pattern_Global_Parameters.Size_For(2);
    for (int n : {1, 2}) Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Uni = 10;
    // A background array of 120 points for two patterns, the run's own put aside.
    auto& bk = Dims().Arrays.Pattern_Arrays.BK;
    saved_bk.Swap(bk);
    ASSERT_TRUE(bk.Allocate(sizeof(float), 2, {120, 2, 1}, 1));
    ASSERT_EQ(units::Open(7, "out.txt"), 0);
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  }
  void TearDown() override {
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    auto& bk = Dims().Arrays.Pattern_Arrays.BK;
    bk.Swap(saved_bk);
    units::Close(7);
    units::Close(12);
    units_test::Temp_Dir_Test::TearDown();
  }
  Pattern_Instrument& Inst(int n = 1) { return Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)]; }
  static void Histogram(const std::string& name, int points, const std::vector<std::string>& head = {}) {
    std::ofstream f(name);
    for (const auto& l : head) f << l << "\n";
    for (int k = 1; k <= points; ++k) f << "  " << 0.5 + 0.01 * k << " " << 100 + k << "\n";
  }
  std::vector<std::string> Listing() {
    units::Close(7);
    std::vector<std::string> r;
    std::ifstream in("out.txt");
    for (std::string l; std::getline(in, l);) r.push_back(l);
    std::filesystem::remove("out.txt");
    EXPECT_EQ(units::Open(7, "out.txt"), 0);
    return r;
  }
  static int Count(const std::vector<std::string>& lines, const std::string& head) {
    int k = 0;
    for (const auto& l : lines) k += l.rfind(head, 0) == 0;
    return k;
  }
};

TEST_F(Laue_Report_Test, HistogramPointsInTheControlFile) {
  Inst().Inc_Spect = 4;
  Inst().Histogram_Wavelength = {0.8f, 1.2f, 2.0f, 3.2f};
  Inst().Abs_Model = 3;
  Inst().Det_Eff = 1;
  Pcr_Model_State().Head.Pat[0].Job = 1;
  Write_Laue_Pattern_Report(1);
  EXPECT_FLOAT_EQ(Inst().Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(Inst().Lambda_max, 3.2f);
  EXPECT_FLOAT_EQ(Inst().Lambda_norm, 2.0f);
  const auto out = Listing();
  EXPECT_EQ(Count(out, "    Wavelength       Flux             Code "), 1);
  EXPECT_EQ(Count(out, "        0.80000"), 1);
  // Abs_Model 3: no absorption line; a neutron pattern: no polarisation line.
  EXPECT_EQ(Count(out, " => No absorption"), 0);
  EXPECT_EQ(Count(out, " =>  Absorption"), 0);
  EXPECT_EQ(Count(out, " -> The First coefficient"), 0);
  EXPECT_EQ(Count(out, " => Detector Efficiency correction coefficients and codes"), 1);
}

TEST_F(Laue_Report_Test, FixedHistogramFileSkipsTitlesAndComments) {
  Inst().Inc_Spect = 2;
  Inst().Histogram_File = "spectrum.his";
  Histogram("spectrum.his", 100, {"TITLE of the spectrum", "! wavelength flux", "   XY data"});
  Write_Laue_Pattern_Report(1);
  const auto& h = Laue_Histograms();
  EXPECT_EQ(h.Points[0], 100);
  EXPECT_GE(h.Histogram_Lambdas[0].size(), 100u);
  EXPECT_FLOAT_EQ(Inst().Lambda_min, 0.51f);
  EXPECT_FLOAT_EQ(Inst().Lambda_max, 1.5f);
  EXPECT_FLOAT_EQ(Dims().Arrays.Pattern_Arrays.BK(100, 1), 200.0f);
  const auto out = Listing();
  EXPECT_EQ(Count(out, "    It contains   100 points between Lambda_min =   0.51000 and lambda_max =   1.50000"), 1);
  EXPECT_EQ(Count(out, " => No absorption correction (Transmission factor A=1)"), 1);
  EXPECT_EQ(Count(out, " => No Efficiency correction (just use 1/cos(Nu))"), 1);

  // A second pattern with a longer file: the table grows instead of overflowing.
  Inst(2).Inc_Spect = 2;
  Inst(2).Histogram_File = "long.his";
  Histogram("long.his", 110);
  Write_Laue_Pattern_Report(2);
  EXPECT_EQ(h.Points[1], 110);
  EXPECT_FLOAT_EQ(Inst(2).Lambda_max, 1.6f);
  EXPECT_FLOAT_EQ(h.Histogram_Lambdas[0][99], 1.5f);
}

// The lines of the histogram file are read list-directed by the rule for numbers: a text
// that is no number (0x10 was read as a wavelength of 16) leaves its line out, and the run
// says so; commas part the values as blanks do, and a line that holds more numbers than the
// wavelength and the flux is told (0,65 1.0 is the wavelength 0 and the flux 65, as the
// Part reads it, and the run asks whether a decimal comma is meant).
TEST_F(Laue_Report_Test, HistogramLinesByTheRuleAndWhatIsPassedOver) {
  Inst().Inc_Spect = 2;
  Inst().Histogram_File = "spectrum.his";
  Histogram("spectrum.his", 3, {"TIT spectrum", "0x10 1.0", "0,65 1.0", "0.6,150"});
  Write_Laue_Pattern_Report(1);
  const auto& h = Laue_Histograms();
  EXPECT_EQ(h.Points[0], 5);
  EXPECT_FLOAT_EQ(h.Histogram_Lambdas[0][0], 0.0f);
  EXPECT_FLOAT_EQ(Dims().Arrays.Pattern_Arrays.BK(1, 1), 65.0f);
  EXPECT_FLOAT_EQ(h.Histogram_Lambdas[0][1], 0.6f);
  EXPECT_FLOAT_EQ(Dims().Arrays.Pattern_Arrays.BK(2, 1), 150.0f);
  const std::vector<std::string> said = {
      " => WARNING: line 2 of spectrum.his: no wavelength and flux can be read ('0x10' is no number): the line is passed over",
      " => WARNING: line 3 of spectrum.his holds 3 values where 2 are read: is a decimal comma meant?"};
  const auto out = Listing();
  for (const std::string& l : said) {
    bool found = false;
    for (const std::string& x : screen.lines) found = found || x == l;
    EXPECT_TRUE(found) << l << "\n" << ::testing::PrintToString(screen.lines);
    EXPECT_EQ(Count(out, l), 1) << l;
  }
}

TEST_F(Laue_Report_Test, BadHistogramFilesStopWithAMessage) {
  Inst().Inc_Spect = 2;
  struct Case {
    std::string file;
    int points;
    std::vector<std::string> head;
    std::string message;
  };
  const Case cases[] = {
      {"", 0, {}, " Error opening the incident-spectrum histogram file: missing.his"},
      {"empty.his", 0, {"TIT only a title", "! and a comment"}, " No point in the incident-spectrum histogram file: empty.his"},
      {"big.his", 121, {}, "More histogram points than the pattern arrays hold"},
      // A line longer than the units read ended the spectrum there, its points after it lost.
      {"long.his", 3, {"TIT spectrum", std::string(1048580, ' ')},
       " => Line 2 of the file long.his cannot be read: a line is longer than 1048576 characters"},
  };
  for (const Case& c : cases) {
    Inst().Histogram_File = c.file.empty() ? "missing.his" : c.file;
    if (!c.file.empty()) Histogram(c.file, c.points, c.head);
    EXPECT_THROW(Write_Laue_Pattern_Report(1), Stopped) << c.message;
    ASSERT_FALSE(screen.lines.empty());
    EXPECT_NE(screen.lines.back().find(c.message), std::string::npos) << screen.lines.back();
    EXPECT_FALSE(units::Inquire_Unit(12).opened);
  }
}

TEST_F(Laue_Report_Test, ChebychevSpectrumAndAbsorptionBlocks) {
  Inst().Inc_Spect = 1;
  Inst().Abs_Model = 1;
  Inst().Det_Eff = 1;
  Inst().Laue_Sets = 2;
  Inst().Intensity_Files = {"a.int", "b.int"};
  Write_Laue_Pattern_Report(1);
  const auto out = Listing();
  EXPECT_EQ(out[1], " => Number of Integrated intensity files to be read:    2");
  EXPECT_EQ(out[3], "      -> File #   2:b.int");
  EXPECT_EQ(Count(out, " -> Chebychev coefficients and refinement codes:  "), 1);
  EXPECT_EQ(Count(out, "     0.00000     0.00000"), 10 + 5 + 2);   // value lines: spectrum, absorption, efficiency
  EXPECT_EQ(Count(out, " -> The First coefficient is the synchrotron polarisation: rho "), 1);
  EXPECT_EQ(out.back().substr(0, 12), "        0.00");

  // Not a Laue pattern: nothing.
  Pcr_Model_State().Head.Pat[0].Uni = 0;
  Write_Laue_Pattern_Report(1);
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
}  // namespace rivano
