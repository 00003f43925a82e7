// A small run for the tests of the cycle results and the end-of-run outputs; Model_Run_Test
// puts it in a fresh folder with the screen captured, the listing (unit 7) and the summary
// (unit 8) open, and the run-parameter file (unit 2) when asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

// The dynamic arrays of a small run (max_point points, 10 reflections, 10 parameters and 10
// overlaps), with the run header and the per-pattern defaults reset.
inline void Start_Small_Run(int max_point = 20) {
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Dimension_Limits.MaxPOINT = max_point;
  Dims().Dimension_Limits.MaxREFLX = 10;
  Dims().Dimension_Limits.MaxPARAM = 10;
  Dims().Dimension_Limits.MaxOVERL = 10;
  Allocate_Dynamic_Arrays();
  Pcr_Model_State().Head = Run_Header{};
  Init_Phase_Pattern_Defaults();
}

// Gives the arrays of Start_Small_Run back.
inline void End_Small_Run() {
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Array_Memory_Total = Static_Array_Memory;
}

class Model_Run_Test : public units_test::Temp_Dir_Test {
 protected:
  explicit Model_Run_Test(std::string prefix, bool rpa = false) : Temp_Dir_Test(std::move(prefix)), rpa_(rpa) {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    Set_Message_Sink(&sink_);
    Start_Small_Run();
    ASSERT_EQ(units::Open(7, "run.out"), 0);
    ASSERT_EQ(units::Open(8, "run.sum"), 0);
    if (rpa_) {
      ASSERT_EQ(units::Open(2, "run.rpa"), 0);
    }
  }
  void TearDown() override {
    units::Close(7);
    units::Close(8);
    if (rpa_) units::Close(2);
    End_Small_Run();
    Set_Message_Sink(nullptr);
    Temp_Dir_Test::TearDown();
  }
  static Run_Header& H() { return Pcr_Model_State().Head; }

  Capture_Sink sink_;

 private:
  bool rpa_;
};

}  // namespace rivano
