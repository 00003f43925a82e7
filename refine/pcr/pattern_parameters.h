// Pattern parameters: the count of refined parameters and, per powder pattern, the
// zero-point and calibration lines, microabsorption, additional background profiles,
// the Fourier window and the background coefficients; then the phase blocks and the tail.
#pragma once

#include "refine/pcr/pcr_io.h"

namespace rivano {

bool Read_Pattern_Global_Parameters();
void Write_Pattern_Global_Parameters(Pcr_Text& out);

// The microabsorption factor SR = 1 - P0 - Cp u (1 - u), u = Tau / sin(theta), is kept at
// least Microabsorption_SR_Floor at every angle a pattern may have (sin(theta) in 0..1): the
// model has an intensity there, and a value at a bound is one the cycles can hold. The
// largest u (1 - u) over u >= Tau is 1/4 while Tau is at most 1/2, Tau (1 - Tau) beyond
// (below 0 past Tau = 1, where the term only raises SR).
inline constexpr float Microabsorption_SR_Floor = 1.0e-3f;
float Largest_Microabsorption_Term(float tau);
// The lowest SR at every angle: 1 - P0 - Cp times that largest term (Cp and the term taken
// at 0 where below).
float Lowest_Microabsorption_Factor(float p0, float cp, float tau);
// The limit of term which (0 P0, 1 Cp, 2 Tau) with the other two at the values given: P0 at
// most 1 - floor - Cp Term(Tau) (and at least 0); Cp at most (1 - floor - P0) / Term(Tau),
// infinite where the term is not above 0; Tau, where Cp Term would pass 1 - floor - P0 at Tau
// up to 1/2, at least the Tau above 1/2 where Cp Tau (1 - Tau) is 1 - floor - P0, else 0.
float Microabsorption_Limit(int which, float p0, float cp, float tau);
// Refined microabsorption terms read where SR falls below its floor: P0, then Cp, then Tau
// taken to their limits, each said (Note_Written_Value) unless within the rounding of the
// written value (5e-5).
void Keep_Read_Microabsorption(int q);

// Single-precision sine and arc sine of angles in degrees (arc sine of |x| > 1 is +-90).
float Sind_sp(float degrees);
float Asind_sp(float x);

}  // namespace rivano
