// The decay model of the least-squares tests: y = a exp(-b t) + c on 30 points with a small
// fixed pattern of noise, and parameter vectors built from codes and values.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/optim/lsq_types.h"
#include "platform/text/fixed_text.h"

namespace gemlat::optim_tests {

struct Exp_Data {
  std::vector<float> t, y;
  Exp_Data() {
    for (int i = 0; i < 30; ++i) {
      t.push_back(0.2f * i);
      y.push_back(5.0f * std::exp(-0.7f * t.back()) + 1.0f + 0.01f * ((i * 37) % 7 - 3));
    }
  }
};

// Parameters named prefix1, prefix2, ... with multiplier 1.
inline LSQ_State_Vector_Type Exp_Vector(std::vector<int> codes, std::vector<float> values, const std::string& prefix) {
  LSQ_State_Vector_Type vs;
  vs.np = static_cast<int>(codes.size());
  for (int k = 0; k < vs.np; ++k) {
    vs.par_code[k] = static_cast<std::int16_t>(codes[k]);
    vs.par_value[k] = values[k];
    vs.par_mult[k] = 1.0f;
    vs.par_name[k] = ftext::Fixed(prefix + std::to_string(k + 1), 40);
  }
  return vs;
}

}  // namespace gemlat::optim_tests
