// The global linear restraints, the opening of the symmetry and run-parameter files
// and the output options of the run report.
#pragma once

namespace rivano {

void Write_Linear_Restraints();
void Write_Output_Options();

}  // namespace rivano
