// A small run in a fresh folder for the tests of the cycle results: dynamic arrays for 20
// points, 10 reflections, 10 parameters and 10 overlaps, the run header and the per-pattern
// defaults reset, the screen captured, the listing (unit 7) and the summary (unit 8) open,
// and the run-parameter file (unit 2) when asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/message_sink.h"

namespace rivano {

class Model_Run_Test : public units_test::Temp_Dir_Test {
 protected:
  explicit Model_Run_Test(std::string prefix, bool rpa = false) : Temp_Dir_Test(std::move(prefix)), rpa_(rpa) {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    Set_Message_Sink(&sink_);
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Dimension_Limits.MaxPOINT = 20;
    Dims().Dimension_Limits.MaxREFLX = 10;
    Dims().Dimension_Limits.MaxPARAM = 10;
    Dims().Dimension_Limits.MaxOVERL = 10;
    Allocate_Dynamic_Arrays();
    Pcr_Model_State().Head = Run_Header{};
    Init_Phase_Pattern_Defaults();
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
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Array_Memory_Total = Static_Array_Memory;
    Set_Message_Sink(nullptr);
    Temp_Dir_Test::TearDown();
  }
  static Run_Header& H() { return Pcr_Model_State().Head; }

  Capture_Sink sink_;

 private:
  bool rpa_;
};

}  // namespace rivano
