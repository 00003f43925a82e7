// The global linear restraints, the opening of the symmetry and run-parameter files
// and the output options of the run report.
#pragma once

#include <string>

namespace rivano {

void Write_Linear_Restraints();
void Write_Output_Options();

// The start date and time of the run (70 characters) as the run driver sets it; the
// header of the run-parameters file carries it.
std::string& Run_Start_Date_Text();

}  // namespace rivano
