// What the callers of the symbol analysers rely on after a success.
#pragma once

#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/math/math_types.h"

namespace fuzz {

inline void Check_Symbol_Analysis(int system, int centred, int lattice, int n_ops,
                                  const std::vector<gemlat::Mat3i>& rot,
                                  const std::vector<gemlat::Vec3f>& tr) {
  FUZZ_CHECK(n_ops >= 1 && n_ops <= 24);
  FUZZ_CHECK(static_cast<std::size_t>(n_ops) <= rot.size() && static_cast<std::size_t>(n_ops) <= tr.size());
  FUZZ_CHECK(lattice >= 1 && lattice <= 7);
  FUZZ_CHECK(system >= 1 && system <= 7);
  FUZZ_CHECK(centred >= 0 && centred <= 2);
}

}  // namespace fuzz
