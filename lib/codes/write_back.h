// Refined values written back into the model: every coded field becomes multiplier x
// value (mode "v") or takes multiplier x shift on top of itself (mode "s", the default),
// and its standard deviation multiplier x sigma.
#pragma once

#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/codes/refinement_vectors.h"

namespace gemlat {

// A code above Ref_Count sets "Number of Refinable parameters is wrong"; the codes are
// checked before anything is written, so the model is then left as it was.
void Apply_Refined_Values_Atoms(Atom_List_Type& atoms, std::string_view mode = "s");
void Apply_Refined_Values_NonAtomic(NonAtomic_Parameter_List_Type& list,
                                    std::string_view mode = "s");

}  // namespace gemlat
