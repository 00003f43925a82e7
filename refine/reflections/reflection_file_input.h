// Input of the reflection list of a phase in a powder pattern from a reflection file
// instead of its generation: the header (with the phase's ATZ and the propagation
// vectors), then one reflection per line in free form, kept when its position lies in the
// pattern's range for a wavelength. Each kept reflection gets the position, widths and
// intensity factor of a generated one and what the file adds (an intensity, a structure
// factor or its phase).
//
// The record of Part of the generation (Generation_Setup) carries the pattern and the
// phase; Reflection_File_Setup adds what the file reader needs beyond it.
#pragma once

#include <string>

#include "refine/reflections/reflection_list_generation.h"

namespace rivano {

struct Reflection_File_Setup {
  Generation_Setup Gen;          // the pattern and the phase, as for the generation
  std::string File_Name;         // the phase's reflection file in the pattern
  int Sol = 0;                   // 1: a structure-factor phase follows on each line
  float ATZ = 0;                 // the phase's ATZ, replaced by an "ATZ:" value of the header
  // The intensity ratio of the second wavelength (the first has 1).
  float Ratio = 0;
};

// Reads the file for phase `phase` (1..16) of pattern `pattern` into the reflection arrays
// after the entries of the earlier phases, stores the count and reorders the phase's
// entries. Failures (the file, the header, the vector count, too many reflections) end
// the run through the stop box; a reflection line that cannot be read is reported with its
// number and skipped.
void Read_Reflection_List(Reflection_File_Setup& setup, int pattern, int max_reflt, int phase);

}  // namespace rivano
