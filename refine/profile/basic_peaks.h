// Peaks and profile of the basic calculation modes: nuclear phases without microstructure
// models, with the pseudo-Voigt (5), the Thompson-Cox-Hastings pseudo-Voigt (7) or the
// pseudo-Voigt with axial divergence (12). The records are those of the pseudo-Voigt modes
// (the strain, size, shift, propagation-vector and individual-correction parts are not
// read).
#pragma once

#include <span>
#include <vector>

#include "refine/profile/peak_positions.h"

namespace rivano {

// Position, widths, intensity factor and stored derivatives of one reflection. The stored
// entries are I times the derivative of the quantity each parameter moves: the position
// (cell coefficients at twice that), HG^2 (times dH/dHG for profile 7), the mixing
// (Shape1, and X for profiles 5 and 12), or for profile 7 2 dH/dHL times HL's derivative
// (X and Y).
void Calc_Peaks_Cm_Basic(const Pv_Pattern& pat, const Pv_Phase& ph, const Pv_Reflection& r, const Strf_Function& strf,
                         Peak_Output& out);

// What each refined parameter acts on in the basic modes.
std::vector<Width_Factor> Basic_Width_Classes(const Pv_Pattern& pat, const Pv_Phase& ph);

// The Bragg intensity at x with the point's derivatives added to deriv (see
// Calc_Profile_Cm_Pv); the profile of each reflection by its phase's Npr (5, 7 or 12).
float Calc_Profile_Cm_Basic(float x, const Pv_Profile_Pattern& pat, std::span<const Pv_Profile_Reflection> refl,
                            std::span<float> deriv);

}  // namespace rivano
