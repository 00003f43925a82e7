// The structure CIF of the run for pattern n: a global block with the submission template,
// then one block per phase with its chemical and crystal data, the experimental and
// refinement sections, the atom sites with their deviations and the geometry placeholders.
// The powder form serves profile patterns, the single-crystal form single-crystal runs and
// integrated intensities.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Structure_Cif(const std::string& name, int phases, int n);

// The lines of that file, in order.
std::vector<std::string> Structure_Cif_Lines(int phases, int n);

// The data-block codes of phases 1..phases: the first word of each phase name, or "phase"
// and its number for a blank name; a code met before (case ignored, "global" included)
// takes "_" and the phase number.
std::vector<std::string> Cif_Block_Codes(int phases);


}  // namespace rivano
