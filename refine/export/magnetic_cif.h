// The magnetic CIF of phase k with the cell of pattern n: a phase described by a magnetic
// space group (or by symmetry modes), with its parent and BNS groups, the cell, the
// magnetic operators and centrings, the atom sites and the moments along the cell axes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Magnetic_Cif(const std::string& name, int k, int n);

// The lines of that file, in order.
std::vector<std::string> Magnetic_Cif_Lines(int k, int n);

}  // namespace rivano
