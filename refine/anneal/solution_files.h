// The solution files of the searches: one file per kept configuration (the run's code,
// ".so" and the configuration's number, at most nine), each holding for every phase a
// block in the layout of the control file's phase block with the atom values of that
// configuration. On return the atoms hold kept configuration 1.
#pragma once

#include <string>
#include <vector>

namespace rivano {

void Write_Solution_Files(int pattern);
// The entry the annealing search calls; the same routine.
void Write_Solution_Files_Entry(int pattern);

// The lines of the block of phase o for kept configuration s (the atoms take the
// configuration's values first).
std::vector<std::string> Solution_Phase_Block(int pattern, int phase, int s);

}  // namespace rivano
