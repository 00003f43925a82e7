// The symmetry of one phase written to a text unit: its space group, or the operators the
// control file gave, with the basis vectors of magnetic phases.
#pragma once

namespace rivano {

void Write_Phase_Symmetry_Info(int p, int unit);

}  // namespace rivano
