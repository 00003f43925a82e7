// The instrument-file update on any bytes: it refuses with a message and leaves the file and
// its backup as they were, or keeps the old bytes in the backup; the updated file is then
// read and the instrument written in both forms.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_units.h"
#include "lib/instrument/instrument_state.h"
#include "lib/instrument/instrument_update.h"
#include "lib/instrument/numor_records.h"

namespace {
std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  fuzz::Quiet_Output();
  const std::string text(fuzz::Text(data, size));
  const std::string path = fuzz::Scratch_File("update.instr", text);
  std::error_code ec;
  std::filesystem::remove(path + ".bak", ec);
  Set_Default_Instrument();
  Reset_Numor_Error();
  const Mat3f ub = {{{0.1f, 0.01f, 0}, {0, 0.12f, 0}, {0, 0, 0.09f}}};
  Update_Instrm_File(path, ub, 1.2345f);
  if (Numor_Error) {
    FUZZ_CHECK(Slurp(path) == text);
    FUZZ_CHECK(!std::filesystem::exists(path + ".bak"));
  } else {
    FUZZ_CHECK(Slurp(path + ".bak") == text);
  }
  Reset_Numor_Error();
  Read_Current_Instrm(path);
  FUZZ_CHECK(Current_Instrument.det_alphas.size() ==
             static_cast<std::size_t>(Current_Instrument.det_alphas_nx) * Current_Instrument.det_alphas_ny);
  Write_Current_Instrument(6, true);
  Write_Current_Instrument(6, false);
  return 0;
}
