// The ranges within which the safeguards of the shift pass keep refined values, and the
// refined parameters whose values stand at a bound of one of them.
//
// A safeguard takes a value that a shift carried beyond its bound to the bound itself (a
// width term below its floor, a negative scale, a fraction above 1), so that the values, and
// the profile computed from them, follow a shift continuously up to the bound and stay there:
// a step made shorter moves them less. A value that stands at its bound is held there by the
// cycle driver, out of the normal equations, while the least-squares step would carry it
// across again: the other values are then the fit with it at the bound, rather than a step
// that moves them as if it had gone on. Values_At_Bounds finds those values in the model
// from the same bounds the safeguards keep, so nothing else has to remember them.
#pragma once

#include <string>
#include <vector>

#include "refine/pcr/pattern_parameters.h"

namespace rivano {

// A floor (Upper false) or a ceiling of a refined value.
struct Value_Range_Bound {
  float Bound = 0.0f;
  bool Upper = false;
  bool Beyond(float v) const { return Upper ? v > Bound : v < Bound; }
  bool Reached(float v) const { return Upper ? v >= Bound : v <= Bound; }
};

// Takes a value beyond the bound to the bound; true when it did.
bool Keep_Within_Bound(float& value, const Value_Range_Bound& b);

// The floor of a width term of profile slot s of phase p in pattern q on the path without box
// limits: X, Y and L_Aniso_Strain of the Thompson-Cox-Hastings shapes (7 and 4), and of time of
// flight without a resolution file gamma-1 and sigma-1 (at 0) and, with the absorption model
// 4, its parameter. False for any other slot.
bool Width_Slot_Bound(int phase, int q, int s, Value_Range_Bound& b);

// The bounds that the safeguards of the shift pass keep profile slot s of phase p in pattern
// q within, with the model's settings (the profile function, the kind of pattern, the
// absorption model, whether the phase holds integrated intensities, the preferred-orientation
// model, the limits of the mode amplitudes): none, one, or a floor and a ceiling. limited:
// the value moves within the box of its limits line instead (the width safeguards are then
// off; those of the scale, preferred orientation and mode amplitudes are not).
struct Slot_Bounds {
  int Count = 0;
  Value_Range_Bound Bound[2];
};
Slot_Bounds Profile_Slot_Bounds(int phase, int q, int s, bool limited);

// The bounds of global slot s of pattern q: the microabsorption terms where the pattern uses
// them (MORE 1 or 3), at the values the pattern has now (Microabsorption_Bounds).
Slot_Bounds Global_Slot_Bounds(int q, int s);

// The bounds of P0, Cp and Tau (which 0, 1, 2) with the other two at the values given: each
// at least 0, and the limit that keeps the factor SR at its floor (Microabsorption_Limit).
Slot_Bounds Microabsorption_Bounds(int which, float p0, float cp, float tau);

// The ranges of a multi-axial March-Dollase direction: its r within 0.1..3, its fraction
// within 0..1 (Multi_Axial_R_Floor).
inline constexpr float Multi_Axial_R_Ceiling = 3.0f;

// The floors of the isotropic extinction Ext1 (model 1) of a phase of integrated intensities,
// and of a scale factor (the powder scale, a scale set of integrated intensities).
inline constexpr float Isotropic_Extinction_Floor = 1.0e-5f;
inline constexpr float Scale_Floor = 1.0e-10f;

// A refined parameter whose value stands at a bound (of one of the values it drives).
struct Value_At_Bound {
  int Parameter = 0;   // its number k
  // The sign of its correction VX(k) that would carry the value across the bound again (the
  // value moves by the relaxation factor times the multiplier times VX(k)); 0: a value that
  // must keep the one it has (a single propagation vector given with a positive Nvk, which has
  // to be its own opposite), carried off it by any correction.
  int Crossing = 0;
  float Bound = 0.0f;
};

// Every refined parameter of the current model (1..npar) whose value stands at a bound that a
// safeguard keeps, in the order of the phases, patterns and slots, then the global slots of
// the patterns, then the components of the
// propagation vectors that must keep their values, then the parameters at a limit of their box
// (Nre above 0: the limits lines).
std::vector<Value_At_Bound> Values_At_Bounds(int npar);

}  // namespace rivano
