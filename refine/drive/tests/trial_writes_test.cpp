// A trial of values leaves nothing behind where it is undone (its listing and summary records
// cut off, its screen lines dropped) and says what it wrote once where it is kept; a stop box
// reaches the screen at once either way.
#include <gtest/gtest.h>

#include <string>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/drive/trial_writes.h"

namespace rivano {
namespace {

class Trial_Writes_Test : public units_test::Temp_Dir_Test {
 protected:
  Trial_Writes_Test() : Temp_Dir_Test("rivano_trial_writes_", false) {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    for (const auto& [unit, name] : {std::pair{7, "run.out"}, std::pair{8, "run.sum"}})
      ASSERT_EQ(units::Open(unit, (dir_ / name).string(), {.action = "write"}), 0);
    was_ = Set_Message_Sink(&screen_);
  }
  void TearDown() override {
    Set_Message_Sink(was_);
    Message_Unit = units::STDOUT_UNIT;
    for (const int u : {7, 8, 9}) units::Close(u);
    Temp_Dir_Test::TearDown();
  }
  std::string File(const char* name) {
    for (const int u : {7, 8, 9}) units::Flush(u);
    return units_test::Slurp((dir_ / name).string());
  }
  // What a trial step writes: its safeguard's warning to the screen and the listing, a line to
  // the summary.
  static void Trial_Step() {
    Write_Screen_Line(" WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
    units::Write_Record(7, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
    units::Write_Record(8, " a line of the trial");
  }
  Capture_Sink screen_;
  Message_Sink* was_ = nullptr;
};

TEST_F(Trial_Writes_Test, AnUndoneTrialLeavesNothingBehind) {
  units::Write_Record(7, " before the trial");
  units::Write_Record(8, " before the trial");
  Write_Screen_Line(" before the trial");
  Trial_Writes trial;
  trial.Begin();
  Trial_Step();
  trial.Begin();  // a second step of the same trial
  Trial_Step();
  Current_Message_Sink().Stop_Warning_Box(" a stop box", false);
  EXPECT_EQ(screen_.boxes.size(), 1u) << "a box is shown at once";
  EXPECT_EQ(screen_.lines.size(), 1u) << "the trial's lines are held";
  trial.End(true);
  EXPECT_FALSE(trial.Active());
  EXPECT_EQ(screen_.lines.size(), 1u);
  EXPECT_EQ(File("run.out"), " before the trial\n");
  EXPECT_EQ(File("run.sum"), " before the trial\n");
  // The files go on from where the trial began, and the screen is the sink again.
  units::Write_Record(7, " after");
  Write_Screen_Line(" after");
  EXPECT_EQ(File("run.out"), " before the trial\n after\n");
  ASSERT_EQ(screen_.lines.size(), 2u);
  EXPECT_EQ(screen_.lines[1], " =>  after");
}

// Kept, the lines held reach the screen once, after the trial, on the sink or on the log unit
// that takes the screen's lines; its records stay where it wrote them.
TEST_F(Trial_Writes_Test, AKeptTrialShowsItsLinesOnce) {
  for (const bool log : {false, true}) {
    SCOPED_TRACE(log ? "screen to a log unit" : "screen to the sink");
    screen_.lines.clear();
    if (log) {
      ASSERT_EQ(units::Open(9, (dir_ / "run.log").string(), {.action = "write"}), 0);
      Message_Unit = 9;
    }
    Trial_Writes trial;
    trial.Begin();
    Trial_Step();
    EXPECT_TRUE(screen_.lines.empty());
    if (log) EXPECT_EQ(File("run.log"), "");
    trial.End(false);
    const std::string warning = " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2";
    if (log) {
      EXPECT_TRUE(screen_.lines.empty());
      EXPECT_EQ(File("run.log"), " => " + warning + "\n");
      EXPECT_EQ(Message_Unit, 9);
    } else {
      ASSERT_EQ(screen_.lines.size(), 1u);
      EXPECT_NE(screen_.lines[0].find("WARNING, parameter X < 0"), std::string::npos);
    }
  }
  const std::string record = " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2\n";
  EXPECT_EQ(File("run.out"), record + record);
  EXPECT_EQ(File("run.sum"), " a line of the trial\n a line of the trial\n");
}

}  // namespace
}  // namespace rivano
