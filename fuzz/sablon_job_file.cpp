// Sablon's job file: Read_Pattern_Input_File on the input as a .gmx job of the scratch
// directory, then, for a modest job, the pattern calculation with its files.
#include <cmath>
#include <filesystem>

#include "fuzz/fuzz_units.h"
#include "tools/sablon/powder_pattern.h"
#include "tools/sablon/sablon_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    fuzz::Quiet_Output();
    std::filesystem::current_path(fuzz::Scratch_Dir());
    sablon::Set_Supercell_Seed_Hook([] { return 7u; });
    return true;
  }();
  (void)ready;
  fuzz::Scratch_File("job.gmx", fuzz::Text(data, size));
  sablon::Job() = sablon::Sablon_Job{};
  sablon::Set_Default_Conditions();
  sablon::Job().File_Name = "job.gmx";
  sablon::Job().Code = "job";
  std::string message;
  if (sablon::Read_Pattern_Input_File(message) != 0) {
    FUZZ_CHECK(!message.empty());
    return 0;
  }
  sablon::Sablon_Job& j = sablon::Job();
  // A calculation of bounded cost: few atoms, a small supercell, a coarse short range.
  const float amin = std::min({j.Cell.Lengths[0], j.Cell.Lengths[1], j.Cell.Lengths[2]});
  if (j.Atoms.N_Atoms > 20 || !(amin >= 2.0f) || !(j.Cell.Direct_Volume < 5000.0f) || j.N1 * j.N2 * j.N3 > 8) return 0;
  j.Cond.Thmin = std::max(j.Cond.Thmin, 1.0f);
  j.Cond.Thmax = std::min(j.Cond.Thmax, 60.0f);
  j.Cond.Step = std::max(j.Cond.Step, 0.05f);
  j.Cond.Lambda = std::max(j.Cond.Lambda, 1.0f);
  const int status = sablon::Calculate_Powder_Pattern(message);
  FUZZ_CHECK(status == 0 || !message.empty());
  return 0;
}
