// The instrument definition file reader on any bytes: it ends with the instrument set or with a
// message, and the efficiency table has the size it states.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  const std::string path = fuzz::Scratch_Dir() + "/instrument.geom";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  Current_Instrument = Diffractometer_Type{};
  Current_Instrument_Set = false;
  Reset_Numor_Error();
  Read_Current_Instrm(path);
  FUZZ_CHECK(Current_Instrument_Set || Numor_Error);
  const auto& in = Current_Instrument;
  FUZZ_CHECK(in.det_alphas.size() == static_cast<std::size_t>(in.det_alphas_nx) * in.det_alphas_ny);
  FUZZ_CHECK(Numor_Error_Message.size() == 150);
  return 0;
}
