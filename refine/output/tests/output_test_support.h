// Fixture pieces shared by the tests of the output writers.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/reflections/reflection_code.h"

namespace rivano::output_tests {

// The lines of a text file (none when it cannot be read).
inline std::vector<std::string> Lines_Of(const std::string& name) {
  std::vector<std::string> out;
  std::ifstream f(name);
  for (std::string l; std::getline(f, l);) out.push_back(l);
  return out;
}

// Reflections 1 and 2 of pattern 1: (k 0 0) of phase k at 10 + step k; false when a code
// cannot be encoded.
inline bool Two_Phase_Reflections(float step) {
  auto& ra = Dims().Arrays.Reflection_Arrays;
  for (int k = 1; k <= 2; ++k) {
    Reflection_Code_Fields f;
    f.h = k;
    f.phase = k;
    f.wavelength = 1;
    if (!Encode_Reflection_Code(f, ra.IREFS(k, 1))) return false;
    ra.REFS(k, 2, 1) = 10.0f + step * static_cast<float>(k);
  }
  return true;
}

}  // namespace rivano::output_tests
