// The report of one phase: banner, refinement kind, symmetry, atom tables and site
// multiplicities.
#pragma once

#include <array>

#include "refine/pcr/pcr_model.h"

namespace rivano {

void Write_Phase_Report(int p);

// The covalent radius of every atom, from its scattering type (or its label for the
// form-factor kinds 1, 4 and 5), set by the phase report.
Per_Atom_Table<float>& Covalent_Radii();

}  // namespace rivano
