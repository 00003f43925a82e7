// The intensity pass of a Laue pattern (Uni 10) in a least-squares cycle: the squared
// structure factor of each unique reflection that observations were matched to, computed
// once and shared by every observation of it whatever its wavelength; the correction factor
// of each observation at its own wavelength (Lorentz, extinction, spectrum, efficiency);
// observations of one spot (a reflection and its harmonics, the members with a negative
// FOBS) added into one calculated value before the comparison; and the contribution of the
// observed groups to the normal equations, threaded by rows as for the other single-crystal
// patterns.
//
// Every phase keeps its own entries in the observation arrays (they follow each other in
// phase order) and its own unique list, found by the phase. The structure factor of a unique
// reflection is computed at the slot of its first observation, and the magnetic part is kept
// for every observation of it. A phase whose job code computes nothing gives F^2 = 0.
//
// The twinned variant computes every observation's own structure factor and scales it by the
// overall scale times the fraction of its twin domain (the last domain takes what the others
// leave); its corrections are those of the untwinned pass. A phase without twin domains is
// scaled by its scale sets; an observation of a domain the phase does not have is not used
// (one screen line per phase).
#pragma once

#include <array>

#include "refine/dims/dimension_limits.h"
#include "refine/lsq/normal_equations.h"
#include "refine/sxtal/sc_intensities.h"

namespace rivano {

Sc_Intensity_Pass Calc_Laue_Intensities(int n, int npar, Normal_Equations* ne, int threads, int cycle);
Sc_Intensity_Pass Calc_Laue_Intensities_Domains(int n, int npar, Normal_Equations* ne, int threads, int cycle);

// The ratio of observed to calculated intensity of each phase of Laue pattern n (its
// observed groups; extinction as the monochromatic path has it, no Laue corrections; 0 when
// no group is observed); the entries of phases that do not take part are left as they are.
void Estimate_Laue_Scale_Ratios(int n, std::array<float, NPHT>& ratio);

}  // namespace rivano
