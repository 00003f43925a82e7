// The single-crystal numor readers on any bytes, as each instrument, with all frames and a
// selection: a read fails with a message or gives tables of the sizes its record states.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  const std::string path = fuzz::Scratch_Dir() + "/sxtal.dat";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  Close_R49_File();
  const std::vector<int> sel = {2, 1, 7};
  for (const char* inst : {"R12", "R41", "R46", "R49"}) {
    SXTAL_Numor_Type r;
    for (const std::vector<int>* frames : {static_cast<const std::vector<int>*>(nullptr), &sel}) {
      Read_SXTAL_Numor(path, inst, r, nullptr, frames);
      FUZZ_CHECK(r.counts.size() == static_cast<std::size_t>(r.counts_rows) * r.counts_cols);
      FUZZ_CHECK(r.frame_values.size() == static_cast<std::size_t>(r.fv_rows) * r.fv_cols);
      FUZZ_CHECK(!Header_Only);
    }
  }
  return 0;
}
