// Peltra on the input as a CIF file of the scratch directory: the phase read into the
// control-file model and the control file written (or, for a refused phase, not written).
#include <filesystem>

#include "fuzz/fuzz_units.h"
#include "tools/peltra/peltra_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    fuzz::Quiet_Output();
    units::Set_Input_Source([](std::string&) { return false; });
    std::filesystem::current_path(fuzz::Scratch_Dir());
    return true;
  }();
  (void)ready;
  std::filesystem::remove("phase.pcr");
  fuzz::Scratch_File("phase.cif", fuzz::Text(data, size));
  const int status = peltra::Run_Peltra({"phase.cif"});
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(status != 1 || !std::filesystem::exists("phase.pcr"));
  return 0;
}
