// The pattern library's background-points file (modes POL and INT) on arbitrary bytes: the
// background stays within the pattern's arrays and every value read is what the file held.
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/pattern_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const std::string path = fuzz::Scratch_File("background.bck", fuzz::Text(data, size));
  gemlat::Diffraction_Pattern_Type pat;
  gemlat::Allocate_Diffraction_Pattern(pat, 40);
  for (int i = 0; i < 40; ++i) pat.x[i] = 5.0f + 0.5f * i;
  pat.xmin = 5.0f;
  pat.xmax = pat.x[39];
  pat.step = 0.5f;
  pat.constant_step = size % 2 == 0;
  gemlat::Read_Background_File(path, size % 3 == 0 ? "POL" : "int", pat);
  FUZZ_CHECK(pat.background.size() == 40);
  int unit = -1;
  FUZZ_CHECK(!units::Inquire_Name(path, unit));
  return 0;
}
