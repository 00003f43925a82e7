// Ondara's settings file and the toolbar's last-directory line, on the input as both files
// of a home folder in the scratch directory.
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_units.h"
#include "platform/kit/kit.h"
#include "tools/ondara/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    fuzz::Quiet_Output();
    std::filesystem::create_directories(fuzz::Scratch_Dir() + "/.rvs");
    setenv("HOME", fuzz::Scratch_Dir().c_str(), 1);
    return true;
  }();
  (void)ready;
  fuzz::Scratch_File(".rvs/ondara.set", fuzz::Text(data, size));
  fuzz::Scratch_File(".rvs/trv.set", fuzz::Text(data, size));
  ondara::Default_Settings();
  ondara::Read_Settings_File("RIVANO", true);
  const auto& s = ondara::Settings();
  FUZZ_CHECK(s.Level_Colour_Set >= 1 && s.Level_Colour_Set <= 3);
  for (const auto& c : s.User_Colours)
    for (int v : c) FUZZ_CHECK(v >= 0 && v <= 255);
  ondara::Apply_Settings_Colours();
  const auto cwd = std::filesystem::current_path();
  (void)ondara::Last_Directory("", true);
  std::filesystem::current_path(cwd);
  return 0;
}
