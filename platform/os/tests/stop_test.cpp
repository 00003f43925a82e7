/*
 * Checks what a program stop does to the screen output, to an open unit and to the exit status.
 * The fixture hooks the stop with a function that throws, so a test catches the status in its own
 * process, and a sink on unit 6 gathers the screen text. The last test does without that hook and
 * lets the stop end child processes.
 */
#include "platform/os/stop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"

namespace fs = std::filesystem;

namespace {

struct Stopped {
  int status;
};

using units_test::Slurp;

class Stop : public units_test::Temp_Dir_Test {
 protected:
  Stop() : Temp_Dir_Test("rvs_stop_", false) {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    units::Set_Output_Sink(6, [this](std::string_view t, bool advance) {
      screen_ += t;
      if (advance) screen_ += '\n';
    });
    // The throw carries the status out past Stop_Program to the catch in Stop_With.
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
  }
  void TearDown() override {
    osys::Set_Stop_Hook(nullptr);
    Temp_Dir_Test::TearDown();
  }
  int Stop_With(std::string_view msg, osys::Stop_Kind kind) {
    try {
      osys::Stop_Program(msg, kind);
    } catch (const Stopped& s) {
      return s.status;
    }
    // Reached only when Stop_Program returns without a throw; -100 matches neither status the
    // tests expect, so they fail.
    return -100;
  }
  std::string screen_;
};

TEST_F(Stop, FatalStopWritesTheMessageFlushesUnitsAndFails) {
  const std::string out = (dir_ / "run.out").string();
  ASSERT_EQ(units::Open(20, out), 0);
  ASSERT_EQ(units::Write_Record(20, "last line of the listing"), 0);
  EXPECT_EQ(Stop_With(" => Fatal error: the program stops here.", osys::Stop_Kind::Fatal), 1);
  EXPECT_EQ(screen_, " => Fatal error: the program stops here.\n");
  // The test itself never closes unit 20, so the record must have reached the file through the
  // stop.
  EXPECT_EQ(Slurp(out), "last line of the listing\n");
}

TEST_F(Stop, NormalStopWithoutMessage) {
  EXPECT_EQ(Stop_With("", osys::Stop_Kind::Normal), 0);
  EXPECT_EQ(screen_, "");
  EXPECT_EQ(Stop_With("Normal end", osys::Stop_Kind::Normal), 0);
  // screen_ is not cleared between the two stops: the empty message added nothing, not even a line
  // end.
  EXPECT_EQ(screen_, "Normal end\n");
}

TEST_F(Stop, ExitStatusOfTheProcess) {
  osys::Set_Stop_Hook(nullptr);
  units::Reset_All();
  // EXPECT_EXIT runs the statement in a child process, so the test goes on after the exit.
  EXPECT_EXIT(osys::Stop_Program("Program interrupted", osys::Stop_Kind::Fatal),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(osys::Stop_Program(), ::testing::ExitedWithCode(0), "");
  // A hook that returns does not let the program run on.
  osys::Set_Stop_Hook([](int) {});
  EXPECT_EXIT(osys::Stop_Program("x", osys::Stop_Kind::Fatal), ::testing::ExitedWithCode(1), "");
}

}  // namespace
