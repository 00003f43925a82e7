// Shared pieces of the pattern-reader tests: a temporary working directory, a run with
// small arrays, captured screen lines and stop boxes, and a stop routine that throws.
#pragma once

#include <gtest/gtest.h>
#include <algorithm>

#include <string>
#include <filesystem>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"

namespace patterns_test {

struct Stopped {
  int status;
};

class Patterns_Test : public units_test::Temp_Dir_Test {
 public:
  static constexpr int Max_Points = 600;
  Patterns_Test() : Temp_Dir_Test("rvs_patterns_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    rivano::Set_Message_Sink(&sink_);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    rivano::Deallocate_Dynamic_Arrays();
    rivano::Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    rivano::Dims().Dimension_Limits.MaxPOINT = Max_Points;
    rivano::Dims().Dimension_Limits.MaxREFLX = 10;
    rivano::Dims().Dimension_Limits.MaxPARAM = 10;
    rivano::Dims().Dimension_Limits.MaxOVERL = 10;
    rivano::Dims().Dimension_Limits.Num_Patterns = 3;
    rivano::Allocate_Dynamic_Arrays();
    rivano::Reset_Pattern_Readers();
    rivano::Pcr_Model_State().Head = rivano::Run_Header{};
    ASSERT_EQ(units::Open(7, "run.out"), 0);
  }
  void TearDown() override {
    rivano::Deallocate_Dynamic_Arrays();
    rivano::Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    rivano::Dims().Array_Memory_Total = rivano::Static_Array_Memory;
    rivano::Reset_Pattern_Readers();
    osys::Set_Stop_Hook(nullptr);
    rivano::Set_Message_Sink(nullptr);
    Temp_Dir_Test::TearDown();
  }

  // Pattern n of the run reads file name+ext with instrument code ins.
  void Pattern(int n, int ins, const std::string& name, const std::string& ext, int ste = 0) {
    rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
    h.NPATT = std::max(h.NPATT, n);
    h.Pat[static_cast<std::size_t>(n - 1)].Ins = ins;
    h.Pat[static_cast<std::size_t>(n - 1)].Ste = ste;
    h.Files[static_cast<std::size_t>(n - 1)].Data_Name = name;
    h.Files[static_cast<std::size_t>(n - 1)].Data_Ext = ext;
  }
  // Writes the file and makes it pattern n's data (the run then has one pattern more).
  void One_File(int ins, const std::string& text, int ste = 0, const std::string& ext = ".dat") {
    units_test::Put_File("data" + ext, text);
    rivano::Pcr_Model_State().Head.NPATT = 1;
    Pattern(1, ins, "data", ext, ste);
  }
  // Reads pattern n: empty when it was read, the stop box's text when it stopped.
  std::string Read(int n = 1) {
    try {
      rivano::Read_Intensity_Data(n);
      return "";
    } catch (const Stopped&) {
      if (sink_.boxes.empty()) return "(no box)";
      const std::string& b = sink_.boxes.back();
      return b.substr(std::min(b.size(), b.find_first_not_of(' ')));
    }
  }
  std::string Listing() {
    units::Flush(7);
    return units_test::Slurp("run.out");
  }

  static rivano::Observed_Pattern_Values& P(int n = 1) { return rivano::Pattern_Readers()(n); }
  static rivano::Pattern_Arrays_Type& A() { return rivano::Dims().Arrays.Pattern_Arrays; }
  static float Y(int i, int n = 1) { return A().Y(i, n); }
  static float VAR(int i, int n = 1) { return A().VAR(i, n); }
  static float TXV(int i, int n = 1) { return A().TXV(i, n); }
  static int IWW(int i, int n = 1) { return A().IWW(i, n); }

  rivano::Capture_Sink sink_;
};

// True when the run wrote this screen line.
inline bool Said(const rivano::Capture_Sink& sink, const std::string& line) {
  return std::find(sink.lines.begin(), sink.lines.end(), line) != sink.lines.end();
}

// A file a format must refuse (pattern 1 read with instrument code ins), with the text of
// its stop box.
struct Refusal {
  const char* name;
  int ins;
  std::string text;
  const char* box;
};

// "v1 v2 ..." of count values from first with step, ten a line.
inline std::string Free_Values(int count, float first, float step) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += fortio::Format("(F9.2)", first + step * static_cast<float>(i));
    if (i % 10 == 9 || i == count - 1) out += "\n";
  }
  return out;
}

}  // namespace patterns_test
