// Shared set-up of the fuzz targets of the run's file readers: the reader finds the input as
// a file of the working directory (the scratch directory), its screen lines and stop boxes
// go to a sink the target checks, and a stop of the run comes back to the target as a
// Run_Stop exception instead of ending the program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_units.h"
#include "platform/os/stop.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"

namespace fuzz {

// Thrown by the stop hook: the run stopped (the sink holds the stop box).
struct Run_Stop {};

// The messages of the reader under test, emptied for each input. The first call sends
// reports nowhere, installs the sink, makes the scratch directory the working directory and,
// with catch_stops, sets the stop hook to throw Run_Stop.
inline rivano::Capture_Sink& Run_File_Messages(bool catch_stops = true) {
  Quiet_Output();
  static rivano::Capture_Sink sink;
  static bool ready = false;
  if (!ready) {
    rivano::Set_Message_Sink(&sink);
    if (catch_stops) osys::Set_Stop_Hook([](int) { throw Run_Stop{}; });
    std::filesystem::current_path(Scratch_Dir());
    ready = true;
  }
  sink.lines.clear();
  sink.boxes.clear();
  return sink;
}

// The input as the file `name` of the working directory. The file the previous input left is
// removed first: a new file each time, since rewriting one in place makes the file system
// flush it.
inline void Input_File(const std::string& name, std::string_view bytes) {
  std::filesystem::remove(name);
  Scratch_File(name, bytes);
}

// Engine arrays of one pattern, small enough that each input runs fast: 400 points, 300
// reflections, 10 parameters and overlaps.
inline void Allocate_Small_Arrays() {
  rivano::Dimension_Limits_Type& lim = rivano::Dims().Dimension_Limits;
  lim.MaxPOINT = 400;
  lim.MaxREFLX = 300;
  lim.MaxPARAM = lim.MaxOVERL = 10;
  lim.Num_Patterns = 1;
  rivano::Allocate_Dynamic_Arrays();
}

}  // namespace fuzz
