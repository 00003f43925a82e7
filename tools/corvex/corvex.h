// Corvex: the molecules of a .gmx structure file as rigid-body blocks in the layout of
// the atom lines of a control file (.tpcr).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace corvex {

struct File_Names {
  std::string input, output;
  bool error = false;
};

// The names of a run from the command-line arguments; with none they are asked on input.
File_Names Get_File_Names(const std::vector<std::string>& args, std::istream& input, std::ostream& screen);

// The whole program; returns the exit status. The .tpcr file is replaced whole at the end.
int Run_Corvex(const std::vector<std::string>& args, std::istream& input, std::ostream& screen);

}  // namespace corvex
