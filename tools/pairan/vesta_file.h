// The 3D-viewer file of a run: code + ".vesta", importing the run's CIF file, with the box,
// bonds and polyhedra of the LMV_CMD lines of the keyword file.
#pragma once

#include <string>

namespace pairan {

std::string Vesta_Text(const std::string& out_code);
// Writes out_code + ".vesta" (whole or not at all); a failure ends the run.
void Write_Vesta_File(const std::string& out_code);

}  // namespace pairan
