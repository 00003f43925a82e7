// The background-file reader of the run set-up on arbitrary bytes: the file of a
// one-pattern run of 40 points, read as constant-step values or as "x background" lines.
// It fills at most the pattern's points, or stops through the stop box (caught here), and
// never leaves the file open.
#include <string>

#include "fuzz/run_file_target.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/initial_background.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  fuzz::Input_File("bkg.bac", fuzz::Text(data, size));
  rivano::Pcr_Model_State().Head.Files[0].Data_Name = "bkg";
  constexpr int npts = 40;
  float bk[npts + 8];
  for (float& v : bk) v = -7.0f;
  try {
    rivano::Read_Background_File(1, npts, size % 2 == 0, bk);
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK(!sink.boxes.empty());
  }
  for (int i = npts; i < npts + 8; ++i) FUZZ_CHECK(bk[i] == -7.0f);
  FUZZ_CHECK(!units::Inquire_Unit(12).opened);
  return 0;
}
