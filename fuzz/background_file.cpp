// The background-file reader of the run set-up on arbitrary bytes: the file of a
// one-pattern run of 40 points, read as constant-step values or as "x background" lines.
// It fills at most the pattern's points, or stops through the stop box (caught here), and
// never leaves the file open.
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "platform/os/stop.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/initial_background.h"
#include "refine/run/message_sink.h"

namespace {
struct Background_Stop {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static rivano::Capture_Sink sink;
  static const bool ready = [] {
    rivano::Set_Message_Sink(&sink);
    osys::Set_Stop_Hook([](int) { throw Background_Stop{}; });
    std::filesystem::current_path(fuzz::Scratch_Dir());
    return true;
  }();
  (void)ready;
  sink.lines.clear();
  sink.boxes.clear();
  fuzz::Scratch_File("bkg.bac", fuzz::Text(data, size));
  rivano::Pcr_Model_State().Head.Files[0].Data_Name = "bkg";
  constexpr int npts = 40;
  float bk[npts + 8];
  for (float& v : bk) v = -7.0f;
  try {
    rivano::Read_Background_File(1, npts, size % 2 == 0, bk);
  } catch (const Background_Stop&) {
    FUZZ_CHECK(!sink.boxes.empty());
  }
  for (int i = npts; i < npts + 8; ++i) FUZZ_CHECK(bk[i] == -7.0f);
  FUZZ_CHECK(!units::Inquire_Unit(12).opened);
  return 0;
}
