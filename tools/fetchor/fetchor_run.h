// Fetchor: one run of the program, from the command line (or its directive file) to the
// pattern files, the log fetchor.log and the information file.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace fetchor {

// args: the command-line arguments without the program name. Returns 0 after a normal
// end (also after the usage text of a run without arguments), 1 when the run stopped on an
// error. Ends, as every run does, by asking for the Enter key on in.
int Run_Fetchor(const std::vector<std::string>& args, std::istream& in, std::ostream& console);

}  // namespace fetchor
