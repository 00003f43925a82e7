// The local frame of a multipolar atom from an atom-information line of arbitrary text: a
// phase of four atoms in a monoclinic cell. The matrix is always written: either the unit
// matrix or a frame of three orthonormal columns.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/cell/cell_types.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/local_axes.h"
#include "refine/run/tests/phase_atoms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const bool ready = [] {
    rivano::Init_Phase_Pattern_Defaults();
    rivano::testing::Set_Monoclinic_Four_Atoms();
    units::Open(7, fuzz::Scratch_Dir() + "/local_axes.out");
    return true;
  }();
  (void)ready;
  std::string line(fuzz::Text(data, size).substr(0, 80));
  gemlat::Mat3f r{};
  r[0][0] = NAN;
  rivano::Set_Local_Axes_From_Atoms(0, 1, line, r, static_cast<int>(line.size()));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float dot = 0;
      for (int k = 0; k < 3; ++k) dot += r[k][i] * r[k][j];
      FUZZ_CHECK(std::fabs(dot - (i == j ? 1.0f : 0.0f)) < 1e-4f);
    }
  return 0;
}
