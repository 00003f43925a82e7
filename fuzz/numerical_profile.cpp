// The numerical profile file of profile function 8: the input is global.shp. The table is
// read within its 150 points and 25 columns, or the run stops through the stop box with a
// message; unit 24 is closed either way.
#include "fuzz/run_file_target.h"
#include "refine/run/numerical_profile.h"
#include "refine/pcr/run_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  fuzz::Input_File("global.shp", fuzz::Text(data, size));
  rivano::Reset_Numerical_Profile();
  rivano::Reset_Run_Files();
  try {
    rivano::Read_Numerical_Profile(1);
    const auto& t = rivano::Numerical_Profile();
    FUZZ_CHECK(t.Read && t.NP >= 1 && t.NP <= 150 && t.NC >= 1 && t.NC <= 25);
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK(sink.boxes.size() == 1 && !rivano::Numerical_Profile().Read);
  }
  FUZZ_CHECK(!units::Inquire_Unit(24).opened);
  return 0;
}
