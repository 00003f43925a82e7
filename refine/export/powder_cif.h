// The powder CIF profile block of pattern n: the instrument and specimen template, the
// probe and wavelength, the profile R-factors, the ranges, the loop of the observed points
// and the loop of the reflections. The file stays open on its unit, so that a second call
// for the same file while it is open appends a second block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Powder_Cif_Blocks(const std::string& name, int n);
// Writes a block formed by Powder_Cif_Lines into the file, as Write_Powder_Cif_Blocks does.
void Write_Powder_Cif_Lines(const std::string& name, const std::vector<std::string>& lines);

// The lines of the block of pattern n, in order. It reads the run's state and changes
// nothing: the blocks of several patterns may be formed at once on several threads.
std::vector<std::string> Powder_Cif_Lines(int n);

}  // namespace rivano
