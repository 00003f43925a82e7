// The run of Pairan: the code from the command line or a prompt, the listing, the input
// file, the calculated G(r) of phase 1 on the r grid of pattern 1 and the result files.
#pragma once

#include <string>
#include <vector>

namespace pairan {

// args are the command-line arguments without the program name. Returns the exit status
// of a run that ends normally; a fatal stop ends the process (non-zero) through the stop
// routines.
int Run_Pairan(const std::vector<std::string>& args);

// The numbered copy of the refined file that the keyword "new" asks for: the code followed
// by the first of 000..999 whose file does not exist (999 when all do) and ".gmx".
std::string Numbered_Copy_Name(const std::string& file_code);

// The banner, on the unit (6: the screen).
void Write_Banner(int unit = 6);

}  // namespace pairan
