/*
 * Checks the writers that describe the refinement of a phase: its kind, output requests, profile
 * matching and counts of constraints. A test sets fields of phase 1, calls a writer, and then
 * Collect moves what was written to units 7 and 8 into the map out, where whole lists of lines can
 * be compared. Messages meant for the screen go to a capture sink, and a stop of the run becomes
 * an exception. Phase fields persist between the steps of a test, so each step sets again what it
 * depends on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/run/phase_refinement_kind.h"

namespace rivano {
namespace {

// Thrown by the stop hook, so that a call which would end the run unwinds into the test instead.
// It carries no status.
struct Stopped {};

class Refinement_Kind_Test : public units_test::Temp_Dir_Test {
 protected:
  Refinement_Kind_Test() : Temp_Dir_Test("rvs_kind_") {}
  std::map<int, std::vector<std::string>> out;
  Capture_Sink screen;
  void SetUp() override {
    // The base class goes first here and last in TearDown, so the units are open only while its
    // temporary directory is in place.
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Reset_Phase_Commands();
    Reset_Phase_Symmetry();
    // Puts the permission for a divergence stop back to its default, which the profile matching
    // test relies on being true.
    Refinement_Kind_Data() = {};
    for (int u : {7, 8}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  }
  void TearDown() override {
    // The hook and the sink are global, and the sink points to a member of this fixture, so both
    // must be cleared before the object goes away.
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    for (int u : {7, 8}) units::Close(u);
    units_test::Temp_Dir_Test::TearDown();
  }
  Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  // Returns the lines through a member because the ASSERT macros need a function without a return
  // value. Closing completes the file before it is read, and removing and reopening it gives the
  // next call an empty unit, so out holds only what was written since the previous Collect.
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

// The chain of refinement-kind tests: several can be true for one phase, in this order.
TEST_F(Refinement_Kind_Test, KindChainListingAndSummary) {
  struct Case {
    int jbt, hel, layer;
    std::vector<std::string> listing;
    std::vector<std::string> summary;
  };
  // One code can give several lines, and code 7 gives none. The listing may say more than the
  // summary: -10 with Hel 1 adds the remark on M3 only in the listing, and 15 names the modulated
  // structure only there. Summary lines that name a kind end with the phase number.
  const Case cases[] = {
      {-10, 1, 0,
       {" => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement",
        " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0",
        "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )"},
       {" => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement for phase:  1",
        " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0"}},
      {15, 0, 0,
       {" => Modulated structure description", " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement"},
       {" => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement for phase:  1"}},
      {0, 0, 2,
       {" => Crystal Structure Refinement",
        " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional "},
       {" => Crystal Structure Refinement for phase:  1",
        " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional for phase:  1"}},
      {-1, 0, 0, {" => Magnetic Structure Refinement (Spherical)"},
       {" => Magnetic Structure Refinement (Spherical) for phase:  1"}},
      {-6, 0, 0,
       {" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes"},
       {" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes for "
        "phase:  1"}},
      {7, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    // Each round does its own set-up and clean-up, so that commands, symmetry and kind data left
    // by one case cannot reach the next.
    SetUp();
    Ph().Jbt = c.jbt;
    Ph().Hel = c.hel;
    Commands_Of(1).Layer_Axis = c.layer;
    Write_Refinement_Kind_Lines(1);
    Collect();
    EXPECT_EQ(out[7], c.listing) << "Jbt " << c.jbt;
    EXPECT_EQ(out[8], c.summary) << "Jbt " << c.jbt;
    TearDown();
  }
}

TEST_F(Refinement_Kind_Test, RigidBodyConeAndHelixBlocks) {
  Ph().Jbt = -4;
  Write_Refinement_Kind_Lines(1);
  Collect();
  // The size is asserted first because the next check indexes into the list.
  ASSERT_EQ(out[7].size(), 6u);
  EXPECT_EQ(out[7][1], " ==>  Rigid Body constraints for phase   1");
  EXPECT_EQ(out[8], std::vector<std::string>{" => Rigid-Body refinement for phase:  1"});

  Ph().Jbt = 5;
  Ph().Hel = 2;
  Write_Refinement_Kind_Lines(1);
  Collect();
  EXPECT_EQ(out[7][0], " => Multi Helical structure described in real space");
  EXPECT_EQ(out[7][5], " => Magnetic model provided by user");
  EXPECT_EQ(out[7][6], " ==> Comments on Magnetic Refinement of phase:  1");
  EXPECT_EQ(out[7].back(), "   ");
  EXPECT_EQ(out[8].size(), 2u);

  // Time-reversal operators of a nuclear-and-magnetic phase: one listing line only.
  Ph().Jbt = 10;
  // Hel is still 2 from the step before and would bring back the helix text.
  Ph().Hel = 0;
  Symmetry_Of(1).Time_Reversal_Count = 2;
  Write_Refinement_Kind_Lines(1);
  Collect();
  EXPECT_EQ(out[7].back(), " => Time reversal operations used to describe magnetic symmetry");
  EXPECT_EQ(out[8].size(), 1u);
}

TEST_F(Refinement_Kind_Test, OutputRequestAndIntegratedIntensities) {
  struct Case {
    int more, jvi;
    std::string line;
  };
  // Jvi chooses the text only when More is set: value 1 names the Schakal file with More 1 and
  // nothing with More 0. Value 3 has no text even with More set.
  const Case cases[] = {
      {1, 1, " => Schakal File (*.sch) is output for phase:  1"},
      {1, 2, " => STRUPLO File (*.sch) is output for phase:  1"},
      {1, -12, " => Clusters of overlapped reflections is output for phase:  1"},
      {1, 3, ""},
      {0, 1, ""},
  };
  for (const Case& c : cases) {
    Ph().More = c.more;
    Ph().Jvi = c.jvi;
    Write_Phase_Output_Request(1);
    Collect();
    // A case without a text wants an empty list, which differs from a list with one blank record.
    const std::vector<std::string> want = c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
    EXPECT_EQ(out[7], want) << c.jvi;
    EXPECT_EQ(out[8], want) << c.jvi;
  }

  Ph().Str = 3;
  Ph().Irf[0] = -4;
  Write_Integrated_Intensity_Lines(1, 1);
  Collect();
  // The call changes the phase as well as writing: Str goes in as 3 and comes out as 0. The value
  // -4 of Irf brings the second line, on partial structure factors.
  EXPECT_EQ(Ph().Str, 0);
  const std::vector<std::string> want = {" => Integrated intensities or Flipping Ratios as observations for phase:  1",
                                         "    Partial Structure Factors, Fp=A+iB, read from file"};
  EXPECT_EQ(out[7], want);
  EXPECT_EQ(out[8], want);
}

TEST_F(Refinement_Kind_Test, ProfileMatchingAndLegalityCheck) {
  // Fixed scale in an integrated-intensity pattern: nothing, the permission stays.
  Ph().Jbt = 2;
  // The last argument marks an integrated-intensity pattern. With code 2 the call then writes
  // nothing, while the same code with false, below, writes the text and withdraws the permission.
  Write_Profile_Matching_Lines(1, 1, true);
  Collect();
  EXPECT_TRUE(out[7].empty());
  EXPECT_TRUE(Refinement_Kind_Data().Divergence_Stop_Allowed);

  Ph().Irf[0] = 3;
  Write_Profile_Matching_Lines(1, 1, false);
  Collect();
  const std::vector<std::string> fixed = {" => Profile Matching (fixed scale)",
                                          " => Input data if irf=2: Integrated Intensities",
                                          " => Reflection list & partial structure factors read from file"};
  EXPECT_EQ(out[7], fixed);
  EXPECT_EQ(out[8], std::vector<std::string>{" => Profile Matching (fixed scale) for phase:  1"});
  EXPECT_FALSE(Refinement_Kind_Data().Divergence_Stop_Allowed);

  Ph().Jbt = -3;
  Ph().Irf[0] = 2;
  // The check uses the absolute value of the code, so -3 with Irf 2 is accepted, whereas 3 with
  // Irf 0 below stops the run.
  EXPECT_NO_THROW(Write_Profile_Matching_Lines(1, 1, false));
  Collect();
  EXPECT_EQ(out[7], (std::vector<std::string>{" => Profile Matching (variable scale)", " => Input data if irf=2: F(H)^2"}));

  Ph().Jbt = 3;
  Ph().Irf[0] = 0;
  EXPECT_THROW(Write_Profile_Matching_Lines(1, 1, false), Stopped);
  Collect();
  // The kind line is already in the listing when the stop comes, so the check follows the text.
  // The units stay open after the exception, and Collect works as usual.
  EXPECT_EQ(out[7].front(), " => Profile Matching (variable scale)");
  // The sink is not emptied during the test, so a total of two lines also shows that the accepted
  // calls above sent nothing to the screen.
  ASSERT_EQ(screen.lines.size(), 2u);
  EXPECT_NE(screen.lines[0].find("  Illegal JBT and IRF for phase:  1"), std::string::npos);
  EXPECT_NE(screen.lines[1].find("  If ABS(JBT)=3 then IRF must be = 2"), std::string::npos);
  EXPECT_EQ(screen.boxes, std::vector<std::string>{" Illegal JBT and IRF"});
}

TEST_F(Refinement_Kind_Test, CountsLine) {
  Ph().Nat = 3;
  Ph().Dis = 1;
  Ph().Ang = 2;
  Ph().Mom = 4;
  Write_Phase_Counts(1);
  Ph().Jbt = -5;
  Write_Phase_Counts(1);
  Collect();
  // Each call writes two records, a heading and the counts, so the counts are at positions 1 and
  // 3. With code -5 the second call reports the 4 magnetic moment constraints, taken from Mom,
  // where the first reports the 2 angle constraints from Ang.
  ASSERT_EQ(out[7].size(), 4u);
  EXPECT_EQ(out[7][0], " =>-------> Data for PHASE:  1");
  EXPECT_NE(out[7][1].find(" => Number of angle     constraints:     2"), std::string::npos);
  EXPECT_NE(out[7][3].find(" => Number of magnetic moment constraints:     4"), std::string::npos);
}

}  // namespace
}  // namespace rivano
