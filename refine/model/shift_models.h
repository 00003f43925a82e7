// The hkl-dependent shift model of a phase in the run report: which model is in force, its
// formula, the shift parameters and codes, the uniaxial axis and the hkl conditions.
#pragma once

namespace rivano {

// The description lines of shift model `model` on the listing.
void Write_Shift_Model_Description(int& model);

// The shift block of phase p in pattern n (nothing when the phase has no shift model).
// Listing the conditions recounts those whose three hkl coefficients are all zero.
void Write_Shift_Model_Block(int p, int n);

// Conditions of phase p whose n1, n2 and n3 are all zero, as last counted.
int& Shift_Zero_Conditions(int p);

}  // namespace rivano
