// One whole refinement as the console program runs it, in the current folder, for the
// benchmarks of a run: the stage boundaries are timed and the cycles counted. The messages
// go to a silent sink (the benchmarks measure the run, not the terminal).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/drive/finish_run.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_model.h"
#include "refine/drive/run_cycles.h"
#include "refine/pcr/run_files.h"
#include "refine/run/run_setup.h"

namespace bench_run {

using Clock = std::chrono::steady_clock;

struct Quiet_Sink : rivano::Message_Sink {
  void Screen_Line(std::string_view) override {}
  std::string Input_Line() override { return {}; }
  void Stop_Warning_Box(std::string_view, bool) override {}
};

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The run's names before a run of `code`: the data files named after the code.
inline void Name_Run(const std::string& code) {
  rivano::Pcr_Context().Code = code;
  rivano::Pcr_Context().Data_Name.clear();
  rivano::Pcr_Context().Data_Ext.clear();
  rivano::Run_Files().Per_Pattern_Names = false;
}

// The seconds of each stage of one run and the cycles it made.
struct Stage_Times {
  double read = 0, setup = 0, cycles = 0, finish = 0, total = 0;
  int ncycles = 0;
};

// Reads the control file and the data, sets the run up, runs the cycles and ends the run.
inline Stage_Times Run_Refinement() {
  Stage_Times t;
  const auto a = Clock::now();
  rivano::Open_Run_File(1, 0, 0);
  rivano::Open_Run_File(2, 0, 0);
  rivano::Read_Control_File();
  const rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  if (h.NPATT >= 2) rivano::Open_Run_File(1000, 0, 0);
  const auto b = Clock::now();
  rivano::Setup_Run_Conditions();
  const auto c = Clock::now();
  int abnormal = 0;
  rivano::Last_Cycle_Summary() = rivano::Cycle_Summary{};
  rivano::Run_Refinement_Cycles(abnormal, h.Refined_Parameter_Count);
  const auto d = Clock::now();
  int slots = 16;
  if (abnormal == 0) rivano::Finish_Refinement_Run(slots);
  units::Close(7);
  units::Close(8);
  const auto e = Clock::now();
  t.read = Seconds(a, b);
  t.setup = Seconds(b, c);
  t.cycles = Seconds(c, d);
  t.finish = Seconds(d, e);
  t.total = Seconds(a, e);
  t.ncycles = rivano::Last_Cycle_Summary().Cycles_Done;
  return t;
}

}  // namespace bench_run
