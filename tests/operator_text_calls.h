// The readers of operator text that no program runs alone, called by the operator-text table
// (operator_text_test.cpp) on the file in a run's folder: each puts what it says in the
// outcome's text (a refusal on its standard error, its words on its standard output) and
// ends with 0 when it read the operators, 1 when it refused them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tests/run_program.h"

namespace operator_calls {

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using Call = std::function<Run_Outcome(const fs::path& folder)>;

// The viewer's reader of structure files (its GENR, SYMM and magnetic SYMM lines).
Call Lumeno_File(const std::string& name);
// The library's reader of magnetic CIF files.
Call Magnetic_Cif_File(const std::string& name);
// The library's reader of the mag_structure block of a .gmx file.
Call Magnetic_Block_File(const std::string& name);
// The space-group calculator's generators field: the file's first line typed into it, the
// generators parted by ";".
Call Gyrane_Generators(const std::string& name);
// The control-file editor's symmetry dialog of phase 1 of the control file, switched to
// operators given one by one: those of the file's "! typed text" lines typed into its grid,
// and OK pressed.
Call Cardel_Symmetry_Dialog(const std::string& name);

}  // namespace operator_calls
