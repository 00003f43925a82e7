/*
 * Checks the notes on the search method and on the kind of data, both written alike to units 7 and
 * 8. The fixture opens the units as files, captures the screen messages and turns a stop into an
 * exception; Collect then brings the written lines into out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/search_method_notes.h"

namespace rivano {
namespace {

// Thrown by the stop hook, so that a stop returns control to the test instead of ending the
// program.
struct Stopped {};

class Search_Note_Test : public units_test::Temp_Dir_Test {
 protected:
  Search_Note_Test() : Temp_Dir_Test("rvs_notes_") {}
  std::map<int, std::vector<std::string>> out;
  Capture_Sink screen;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    for (int u : {7, 8}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  }
  // The hook and the sink are global and the sink points to a member of the fixture, so both are
  // taken back before the fixture goes.
  void TearDown() override {
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    for (int u : {7, 8}) units::Close(u);
    units_test::Temp_Dir_Test::TearDown();
  }
  // Closing a unit completes its file for reading. The file is then removed and opened anew, so
  // each call gives only the lines written since the last one.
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

TEST_F(Search_Note_Test, SearchNotesAndTheirStop) {
  Pcr_Model_State().Head.Nre = 4;
  Write_Search_Method_Note(3);
  Write_Search_Method_Note(2);
  // Kind 0 adds no line, as the two expected lines show.
  Write_Search_Method_Note(0);
  Collect();
  const std::vector<std::string> want = {" => Simulated Annealing for a number of   4 parameters",
                                         " => Montecarlo search for a number of   4 parameters"};
  EXPECT_EQ(out[7], want);
  EXPECT_EQ(out[8], want);

  // With nothing to refine, both methods show a box and stop.
  Pcr_Model_State().Head.Nre = 0;
  EXPECT_THROW(Write_Search_Method_Note(3), Stopped);
  EXPECT_THROW(Write_Search_Method_Note(2), Stopped);
  EXPECT_EQ(screen.boxes, (std::vector<std::string>{"Simulated Annealing for 0 parameters???",
                                                    "Montecarlo search for 0 parameters???"}));
}

TEST_F(Search_Note_Test, DataKindLinesAndKeptText) {
  struct Case {
    int job, cry;
    bool integrated;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {-1, 0, false, {" => Global Refinement of neutron powder data ", " => Neutron Time-Of-Flight data"}},
      {1, 0, true,
       {" => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"}},
      {4, 1, false, {" => Refinement/Calculation of Electron Diffraction integrated intensity data"}},
      {-4, 0, false,
       {" => Global Refinement of Electron diffraction data ", " => Calculation of Electron Diffraction structure factors"}},
      {0, 0, false, {}},
      {3, 0, false, {}},
  };
  for (const Case& c : cases) {
    // Emptied first, so that a job without lines cannot pass on the text of the case before.
    Set_Data_Kind_Text(1, "");
    Pcr_Model_State().Head.Pat[0].Job = c.job;
    Pcr_Model_State().Head.Cry = c.cry;
    Write_Data_Kind_Lines(1, c.integrated);
    Collect();
    EXPECT_EQ(out[7], c.lines) << c.job;
    EXPECT_EQ(out[8], c.lines) << c.job;
    // Only the last line is kept: for job -1 that is the Time-Of-Flight line, not the Global
    // Refinement one.
    const std::string kept = c.lines.empty() ? std::string() : c.lines.back();
    EXPECT_EQ(std::string(ftext::Trim(Data_Kind_Text(1))), std::string(ftext::Trim(kept))) << c.job;
  }
}

}  // namespace
}  // namespace rivano
