// Pattern parameters: the count of refined parameters and, per powder pattern, the
// zero-point and calibration lines, microabsorption, additional background profiles,
// the Fourier window and the background coefficients; then the phase blocks and the tail.
#pragma once

#include "refine/pcr/pcr_io.h"

namespace rivano {

bool Read_Pattern_Global_Parameters();
void Write_Pattern_Global_Parameters(Pcr_Text& out);

// Single-precision sine and arc sine of angles in degrees (arc sine of |x| > 1 is +-90).
float Sind_sp(float degrees);
float Asind_sp(float x);

}  // namespace rivano
