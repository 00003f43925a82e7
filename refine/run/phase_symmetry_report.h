// The symmetry of one phase in the run report: the space group built from its symbol, or
// the operators (crystallographic and magnetic) and basis vectors the control file gave.
// Written to the listing during the phase report and again to the symmetry file.
#pragma once

#include <string>

namespace rivano {

// What the report derives for a phase and later reports read.
struct Phase_Symmetry_Values {
  int NUMSPG = 0;            // Laue-class number (symbol mode) or the value given
  int Centring = 1;          // 1 non-centrosymmetric
  std::string Description;   // 25 characters
  bool Hexagonal = false;
};
Phase_Symmetry_Values& Phase_Symmetry_Report(int p);

// Writes the symmetry of phase p to unit (7 or 3), ending, for a magnetic phase, with
// whether its magnetic structure is centrosymmetric. An unrecognised space-group symbol
// stops the run through the stop box.
void Write_Phase_Symmetry_Info(int p, int unit);

// Whether the magnetic structure of phase p is centrosymmetric, as its operators say: 1
// when the inversion is among them (or implied by a centric group) and keeps each moment,
// -1 when there is no inversion or it comes with time reversal, 0 when the phase is not
// magnetic or its operators do not tell (a phase given by its symbol without time-reversal
// symbols, basis vectors that the inversion neither keeps nor reverses).
int Magnetic_Centrosymmetry(int p);
// Writes the line of Magnetic_Centrosymmetry(p) to unit (nothing for 0).
void Write_Magnetic_Centrosymmetry(int p, int unit);

}  // namespace rivano
