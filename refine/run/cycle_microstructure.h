// The sample terms of the reflections in the cycles: strain, size and the anisotropic peak
// shift of each reflection from the phase's models and the current values, with their
// derivatives, and the switches of the phase that say which of them the profile uses.
#pragma once

#include "refine/profile/anisotropic_shift.h"
#include "refine/profile/cw_profile.h"
#include "refine/profile/size_broadening.h"
#include "refine/profile/strain_broadening.h"

namespace rivano {

// The models of one phase in one pattern that give the sample terms of its reflections.
struct Microstructure_Models {
  Strain_Model_Data Strain;
  Size_Model_Data Size;
  Shift_Model_Data Shift;
};

// The switches of phase `phase` in pattern `pattern` (Shift_Model, Size_Active, Axial_Size,
// Recip_Axes) from the model, and the phase's sample models from the current values, kept
// for the reflections of this refresh. Called after the phase's values in ph are filled:
// the reciprocal axes come from its current metric.
void Set_Phase_Microstructure(int pattern, int phase, Cw_Phase& ph);

// r.Micro of a reflection of that phase from the models the last Set_Phase_Microstructure
// of the phase and pattern kept (all zero without models, or for a reflection that the
// pattern's wavelength cannot reach).
void Set_Reflection_Microstructure(int pattern, int phase, const Cw_Phase& ph, Cw_Reflection& r);

// The same from given models: lambda is the reflection's wavelength, fhasen its stored
// structure-factor phase (shift model 2). The strain record goes to dS (slots 18-32), the
// size record to dFS (slots 51-59), and the shift record, which each model packs its own
// way, to the slots of ph.Shift that its coefficients occupy (Shift1 at 0, the coefficient
// Ti at 2 + i).
Cw_Microstructure Reflection_Microstructure(const Microstructure_Models& m, bool shift_model, const Cw_Phase& ph,
                                            const Cw_Reflection& r, float lambda, float fhasen);

}  // namespace rivano
