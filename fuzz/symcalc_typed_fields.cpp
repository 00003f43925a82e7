// What a user types into the symmetry calculators: coordinates, cell values, settings and
// generator lines, the input bytes as the field's text.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/text/text_utilities.h"
#include "tools/gyrane/gyrane_listings.h"
#include "tools/symcalc/cell_metrics_report.h"
#include "tools/symcalc/symcalc_text.h"

// Hands the whole input, line breaks included, to each field reader as one string. The number
// reader comes first, and six accepted numbers go on to build a cell; the generator and setting
// readers then work on the same text independently.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::Text(data, size));
  std::vector<float> v;
  // v is reused, so reading 6 must replace the 3 values of the first pass.
  for (int n : {3, 6}) {
    if (symcalc::Read_Reals(text, n, v)) {
      FUZZ_CHECK(v.size() == static_cast<std::size_t>(n));
      for (float x : v) FUZZ_CHECK(std::isfinite(x));
      if (n == 6) {
        gemlat::Cell_Type cell;
        // A false return means the cell was accepted, the reverse of Read_Reals.
        if (!symcalc::Cell_From_Typed_Parameters({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell))
          FUZZ_CHECK(cell.Direct_Volume > 0.0f);
      }
    }
  }
  const std::vector<std::string> gens = gyrane::Split_Generators(text);
  FUZZ_CHECK(gens.size() <= 10);
  for (const std::string& g : gens) FUZZ_CHECK(g.size() == 60);
  // Position 0 means the blank-free text must begin with the standard setting; more may follow.
  if (symcalc::Is_Standard_Setting(text)) FUZZ_CHECK(gemlat::Remove_Blanks(text).find("a,b,c;0,0,0") == 0);
  gemlat::Mat3f m{};
  gemlat::Vec3f o{};
  gemlat::Get_Setting_Transformation(gemlat::Remove_Blanks(text), m, o);
  return 0;
}
