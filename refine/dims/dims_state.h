// The run's sizing state: the dimension limits (with the patterns the dynamic arrays hold),
// the dynamic arrays sized from them, the memory total and the pattern limit of the build,
// reached through Dims().
#pragma once

#include <cstdint>

#include "refine/dims/dimension_limits.h"
#include "refine/dims/dynamic_arrays.h"

namespace rivano {

struct Dims_State {
  Dimension_Limits_Type Dimension_Limits;
  Dynamic_Arrays Arrays;
  // Approximate memory of the program's arrays in bytes: the fixed-size arrays plus the
  // dynamic arrays allocated at this moment (each allocation adds its counted bytes, each
  // release takes them off), so that every run counts its own arrays once.
  std::int64_t Array_Memory_Total = Static_Array_Memory;
  // The most patterns a control file of this build may hold: the program's NPATT, or
  // fewer for a build that carries the model with a smaller limit (the control-file
  // editor's 7). The pattern count check of the reader and the resolution-file reader
  // take it.
  int Pattern_Limit = NPATT;
};

// The one sizing state of the process.
Dims_State& Dims();

}  // namespace rivano
