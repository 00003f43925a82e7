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

// Writes the symmetry of phase p to unit (7 or 3). An unrecognised space-group symbol
// stops the run through the stop box.
void Write_Phase_Symmetry_Info(int p, int unit);

}  // namespace rivano
