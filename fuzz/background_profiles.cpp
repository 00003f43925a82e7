// An additional background profile file (both layouts): the input is the file of profile 1
// of a pattern of 40 points. The profile is read into the table, or the run stops through
// the stop box; either way unit 99 is closed and nothing is written past the table.
#include "fuzz/run_file_target.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/additional_backgrounds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static const bool ready = [] {
    auto& m = rivano::Pcr_Model_State();
    m.Head.NPATT = 1;
    m.Head.Files[0].Data_Name = "bg";
    m.Head.Inst[0].MORE = 2;
    m.Head.Inst[0].Background_Profile_Count = 1;
    rivano::Pattern_Readers()(1).NPTS = 40;
    return true;
  }();
  (void)ready;
  fuzz::Input_File("bg_1.bac", fuzz::Text(data, size));
  // The first byte chooses the layout: six header lines and a point a line, or free form.
  rivano::Pcr_Model_State().Head.Pat[0].Ins = size > 0 && (data[0] & 1) ? 10 : 0;
  try {
    rivano::Setup_Additional_Backgrounds(1);
    const auto& t = rivano::Additional_Background_Profiles();
    FUZZ_CHECK(t.Allocated() && t.Points >= 40 && t.Profiles >= 1);
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK(sink.boxes.size() == 1);
  }
  FUZZ_CHECK(!units::Inquire_Unit(99).opened);
  return 0;
}
