// Shared body of the observed-pattern reader targets: the input is the data file of a
// one-pattern run read with one instrument code. The reader either returns with a
// pattern that fits the arrays or stops through the stop box (caught here); it never
// leaves the data file open.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_units.h"
#include "platform/os/stop.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"

namespace fuzz {

struct Pattern_Stop {};

inline int Read_Pattern_File(int instr, const std::uint8_t* data, std::size_t size,
                             const std::string& ext = ".dat") {
  Quiet_Output();
  static rivano::Capture_Sink sink;
  static const bool ready = [] {
    rivano::Set_Message_Sink(&sink);
    osys::Set_Stop_Hook([](int) { throw Pattern_Stop{}; });
    std::filesystem::current_path(Scratch_Dir());
    rivano::Dimension_Limits_Type& lim = rivano::Dims().Dimension_Limits;
    lim.MaxPOINT = 3000;
    lim.MaxREFLX = lim.MaxPARAM = lim.MaxOVERL = 10;
    lim.Num_Patterns = 1;
    rivano::Allocate_Dynamic_Arrays();
    return true;
  }();
  (void)ready;
  sink.lines.clear();
  sink.boxes.clear();
  std::filesystem::remove("data" + ext);
  Scratch_File("data" + ext, Text(data, size));
  rivano::Reset_Pattern_Readers();
  rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  h.NPATT = 1;
  h.Pat[0].Ins = instr;
  h.Pat[0].Ste = size % 3 == 0 ? 2 : 0;
  h.Files[0].Data_Name = "data";
  h.Files[0].Data_Ext = ext;
  h.Pat[0].Job = size % 2 == 0 ? 0 : -1;
  int n = 1;
  bool stopped = false;
  try {
    rivano::Read_Intensity_Data(n);
  } catch (const Pattern_Stop&) {
    stopped = true;
    FUZZ_CHECK(!sink.boxes.empty());
    units::Close(4);
  }
  if (!stopped) {
    const rivano::Observed_Pattern_Values& p = rivano::Pattern_Readers()(1);
    const int maxp = rivano::Dims().Dimension_Limits.MaxPOINT;
    FUZZ_CHECK(p.NPTS >= 1 && p.NPTS <= maxp);
    FUZZ_CHECK(!units::Inquire_Unit(4).opened);
    rivano::Pattern_Arrays_Type& a = rivano::Dims().Arrays.Pattern_Arrays;
    for (int i = 1; i <= maxp; ++i) FUZZ_CHECK(a.YC(i, 1) == 0.0f);
    for (int i = 1; i <= p.NPTS; ++i) FUZZ_CHECK(a.IWW(i, 1) != 0);
  }
  return 0;
}

}  // namespace fuzz
