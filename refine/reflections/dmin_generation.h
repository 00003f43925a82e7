// Reflection lists of the runs that list a phase's reflections with their sin(theta)/lambda
// and 2theta only (no profile): the reflections between the pattern's limits at the
// phase's wavelength and above a user d-min, their satellites, and a copy of the sorted
// list at the top of the reflection arrays where the integrated intensities live (with
// sin(theta)/lambda also in column 4 there, where the integrated-intensity walks read it).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace rivano {

struct Dmin_Setup {
  float Xmin = 0, Xmax = 0;          // 2theta range of pattern 1, degrees
  float Lambda = 0;                  // the phase's wavelength in pattern 1
  float Dmin_User = 0;
  int Isy = 0, Irf = 0;
  std::string Symbol;                // used when Isy is not 0
  bool Own_Group = false;            // Isy not 0, no symbol builds Group: Group is used
  gemlat::Space_Group_Type Group;    // used when Isy is 0
  gemlat::Cell_Type Cell{};
  std::vector<std::array<float, 3>> K;
  bool Minus_K = false;
  std::optional<std::array<std::array<float, 3>, 3>> UB;   // rows of the orientation matrix
};

// Generates the list of phase `phase` in pattern 1. The phase's entries follow those of
// the earlier phases at the bottom of the arrays and its copies lie below theirs at the
// top, so that the phases of a run keep their own entries; at most MaxREFLT/2 - 1 entries
// are made for all phases together.
void Generate_Reflections_Dmin(Dmin_Setup& setup, int max_reflt, int phase);

}  // namespace rivano
