// The sample terms of the reflections in the cycles: strain, size and the anisotropic peak
// shift of each reflection from the phase's models and the current values, with their
// derivatives, and the switches of the phase that say which of them the profile uses.
#pragma once

#include "refine/profile/cw_profile.h"

namespace rivano {

// The switches of phase `phase` in pattern `pattern` (Shift_Model, Size_Active, Axial_Size,
// Recip_Axes) from the model.
void Set_Phase_Microstructure(int pattern, int phase, Cw_Phase& ph);

// r.Micro of a reflection of that phase from the current values (all zero without models).
void Set_Reflection_Microstructure(int pattern, int phase, const Cw_Phase& ph, Cw_Reflection& r);

}  // namespace rivano
