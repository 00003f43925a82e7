// The powder numor readers on any bytes, as each of the five instruments: a read either fails
// with a message or gives tables of the sizes its record states, and never reads outside.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/powder_numors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  const std::string path = fuzz::Scratch_Dir() + "/numor.dat";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  for (const char* inst : {"R7A", "R7B", "R8B", "R6", "R52"}) {
    for (bool header : {false, true}) {
      Powder_Numor_Type r;
      Read_Powder_Numor(path, inst, r, &header);
      FUZZ_CHECK(!Header_Only);
      FUZZ_CHECK(r.counts.size() == static_cast<std::size_t>(r.counts_rows) * r.counts_cols);
      FUZZ_CHECK(r.frame_values.size() == static_cast<std::size_t>(r.fv_rows) * r.fv_cols);
      FUZZ_CHECK(!Numor_Error || !std::string_view(Numor_Error_Message).empty());
      FUZZ_CHECK(Numor_Error_Message.size() == 150);
    }
  }
  return 0;
}
