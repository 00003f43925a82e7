// The names of the CIF files a run writes, formed in one place for the writers that make
// them and for the files that refer to them (the VESTA import lines), so that a name
// written into one file is always the name of a file the run produced.
#pragma once

#include <string>

namespace rivano {

// The structure CIF of pattern n: the code (or, with Rpa -4 and -5, the data-file name of
// the pattern) followed by ".cif", or by "_", n and ".cif" in a powder run of several
// patterns. Single-crystal and search runs write one file named after the code.
std::string Structure_Cif_Name(int n);

// The powder profile block of pattern n: its data-file name followed by "_prof.cif".
std::string Powder_Cif_Name(int n);

// The magnetic CIF of phase k: the code followed by k and ".mcif".
std::string Magnetic_Cif_Name(int k);

}  // namespace rivano
