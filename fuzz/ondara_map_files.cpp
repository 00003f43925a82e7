// Ondara's readers: the input as a binary map (.bin), then as the lines of a Fourier input
// file (.inp) and as a GMX map (.map) converted into a binary map.
#include "fuzz/fuzz_units.h"
#include "tools/ondara/fourier_input.h"
#include "tools/ondara/map_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const std::string bin = fuzz::Scratch_File("map.bin", fuzz::Text(data, size));
  std::string message;
  ondara::Map() = ondara::Map_State{};
  if (ondara::Read_Binary_Map(bin, message)) {
    const auto& m = ondara::Map();
    FUZZ_CHECK(m.Rho.size() == static_cast<std::size_t>(m.Ngrid[0]) * m.Ngrid[1] * m.Ngrid[2]);
    FUZZ_CHECK(m.Rho_Ext.nx() == m.Ngrid[0] + 1);
  } else {
    FUZZ_CHECK(!message.empty());
  }
  ondara::Fourier_Job job;
  std::string why;
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 400);
  if (!ondara::Read_Fourier_Input(lines, job, &why))
    FUZZ_CHECK_MSG(why.rfind("line ", 0) == 0, "a refused input file names its line");
  FUZZ_CHECK(job.Map_Atoms.N_Atoms <= ondara::kMax_Input_Atoms);
  (void)ondara::Missing_In_Fourier_Input(job);
  (void)ondara::Fourier_Input_Text(job);
  const std::string map = fuzz::Scratch_File("map.map", fuzz::Text(data, size));
  ondara::Map() = ondara::Map_State{};
  if (ondara::Convert_Gmx_Map(map, fuzz::Scratch_Dir() + "/converted.bin", message))
    FUZZ_CHECK(ondara::Read_Binary_Map(fuzz::Scratch_Dir() + "/converted.bin", message));
  return 0;
}
