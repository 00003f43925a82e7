// The control file read by the editor's build of the model: at most 7 patterns, silent
// screen lines, and no stop while a file is read (a fault ends the reading with its error
// and message). A file read whole is written again and that text reads back to itself.
#include <stdlib.h>

#include "fuzz/run_file_target.h"
#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_model.h"

namespace {

bool Read(const std::string& text) {
  fuzz::Input_File("run.pcr", text);
  units::Open_Options o;
  o.status = "old";
  if (units::Open(rivano::kPcrUnit, "run.pcr", o) != 0) return false;
  bool whole = false;
  try {
    whole = rivano::Read_Control_File_Editor();
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK_MSG(false, "the editor's reading was stopped");
  }
  units::Close(rivano::kPcrUnit);
  units::Close(rivano::kDebugUnit);
  return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run_File_Messages(true);
  static const bool ready = [] {
    ::unsetenv("RIVANO");
    for (const char* f : {"a.dat", "b.dat", "c.dat", "d.dat"}) fuzz::Scratch_File(f, "");
    fuzz::Scratch_File("inst.irf", "instrument\n 0.01 -0.02 0.03 0.0 0.05 0.0\n");
    // A lookup table with a bad row: the resolution reader asks for a stop.
    fuzz::Scratch_File("bad.irf", "title\nLIST_SIG_GAM_ALF_BET 2\n0.5 1 2 3 4\n0.7 1 2 x\n");
    rivano::Pcr_Context().Code = "run";
    rivano::Enter_Editor_Model_Build();
    return true;
  }();
  (void)ready;
  rivano::Pcr_Context().Data_Name = "a";
  rivano::Pcr_Context().Data_Ext = ".dat";
  const bool whole = Read(std::string(fuzz::Text(data, size)));
  FUZZ_CHECK(gemlat::FindFMT_Messages.Count >= 0 && gemlat::FindFMT_Messages.Count <= 5);
  const rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  FUZZ_CHECK(h.NPATT >= 1 && h.NPATT <= rivano::Editor_Max_Patterns);
  if (!whole) {
    FUZZ_CHECK(gemlat::FindFMT_Error_Code != 0);
    return 0;
  }
  rivano::Pcr_Text first;
  rivano::Compose_Control_File(first);
  if (first.Overflow()) return 0;
  FUZZ_CHECK(Read(first.Joined()));
  rivano::Pcr_Text second;
  rivano::Compose_Control_File(second);
  FUZZ_CHECK(second.Joined() == first.Joined());
  return 0;
}
