// Peltra: a control file of the refinement program from one CIF file or from a list of
// structure files (.buf), one phase per file, for a constant-wavelength powder pattern.
#pragma once

#include <string>
#include <vector>

namespace peltra {

// args without the program name. Returns the exit status: 0 when the control file was
// written, 1 when the run failed (a failed phase leaves an existing control file as it was).
int Run_Peltra(const std::vector<std::string>& args);

// Fills phase `phase` (from 1) of the control-file model from a structure file; the atoms
// follow those of the earlier phases, starting at atom first_atom (from 1). False with the
// message on failure. mode "N" keeps labels, "F" drops the digits 1-9 from them.
bool Read_Phase_Structure(int phase, const std::string& file, char mode, int first_atom,
                          int& atoms_read, std::string& message);

}  // namespace peltra
