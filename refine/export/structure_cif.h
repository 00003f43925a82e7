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

// A file of that name that the program did not write (the structure CIF the control file
// was made from, say) is not replaced: it is kept as NAME.bak (or NAME.bak2, ...) first.
void Write_Structure_Cif(const std::string& name, int phases, int n);

// Keeps an existing file `name` that is not a CIF this program wrote under the first free
// name of NAME.bak, NAME.bak2, ... NAME.bak99; returns that name ("" when nothing was kept).
std::string Keep_Foreign_Cif(const std::string& name);

// The lines of that file, in order.
std::vector<std::string> Structure_Cif_Lines(int phases, int n);

// The data-block codes of phases 1..phases: the first word of each phase name, or "phase"
// and its number for a blank name; a code met before (case ignored, "global" included)
// takes "_" and the phase number.
std::vector<std::string> Cif_Block_Codes(int phases);


}  // namespace rivano
