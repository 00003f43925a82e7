// The pattern library's ISIS multi-bank reader on arbitrary bytes: the banks read fit their
// records and the file is closed.
#include <vector>

#include "fuzz/fuzz_units.h"
#include "lib/patterns/multibank_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const std::string path = fuzz::Scratch_File("banks.his", fuzz::Text(data, size));
  std::vector<gemlat::Diffraction_Pattern_Type> pats(7);
  int npat = 7;
  gemlat::Read_Diffraction_Patterns(path, pats, npat, "ISIS");
  int unit = -1;
  FUZZ_CHECK(!units::Inquire_Name(path, unit));
  if (!gemlat::Err_Patterns) {
    FUZZ_CHECK(npat >= 1 && npat <= 7);
    for (int b = 0; b < npat; ++b) {
      FUZZ_CHECK(pats[b].npts >= 1);
      FUZZ_CHECK(static_cast<std::size_t>(pats[b].npts) <= pats[b].x.size());
    }
  }
  return 0;
}
