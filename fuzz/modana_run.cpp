// A whole run of the representation analysis on an outside input file (x.smb): the run
// ends with status 0 and both files, or with status 1 and no block file.
#include <filesystem>
#include <string>

#include "fuzz/fuzz_units.h"
#include "tools/modana/modana_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  if (size > 6000) return 0;
  const std::string dir = fuzz::Scratch_Dir();
  std::error_code ec;
  const auto old = std::filesystem::current_path(ec);
  std::filesystem::current_path(dir, ec);
  std::filesystem::remove("x.mdo", ec);
  std::filesystem::remove("x.rv", ec);
  fuzz::Scratch_File("x.smb", fuzz::Text(data, size));
  const int status = modana::Run_Modana({"x"});
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(std::filesystem::exists("x.rv") == (status == 0));
  if (status == 0) FUZZ_CHECK(std::filesystem::exists("x.mdo"));
  FUZZ_CHECK(!std::filesystem::exists("x.mdo.part") && !std::filesystem::exists("x.rv.part"));
  std::filesystem::current_path(old, ec);
  return 0;
}
