// The refinement and PDF runs started from the root window: a single refinement on a
// chosen control file (waited for, its new profile file loaded), the sequential-run dialog
// with its one-line script, and the PDF calculation on a structure file.
#pragma once

#include <string>
#include <vector>

#include "plot/io/control_files.h"

namespace grafel {

// Runs the refinement program on a control file the user chooses and loads the profile file
// the run wrote into a new slot. failed is false only when a profile was loaded. A run that
// ends with a non-zero status, or leaves no profile file written during the run, shows why
// and loads nothing.
void Run_Refinement_Program(bool& failed);
// Dialog 151: the argument string of a sequential run ("seq" ...) and, when asked, its
// script "<control file>_RVseq.sh" (".bat" on Windows). Cancel: failed, "Cancelled".
// words (when given) receives the same arguments one by one, as the run is started with.
void Prepare_Sequential_Run(std::string& arguments, bool& failed, std::string& message,
                            std::vector<std::string>* words = nullptr);
// Runs the PDF program with "calcp" on the structure file (its folder part removed in
// place) and loads the profile file it wrote.
void Run_PDF_Calculation(std::string& file, bool& failed);
// The name of the sequential script derived from a control-file name: the text before its
// last "." (all of it without one) with "_RVseq.bat" or "_RVseq.sh" by the system tag.
std::string Sequential_Script_Name(const std::string& control);


// The PDF calculation on a structure file just written, then its profile shown as after
// "Run Vintor".
void Run_PDF_Sequence(const std::string& file);
// The commands 40135, 40161 and 40207; false for any other.
bool Run_Command(int cmd);
void Register_Run_Dialogs();

}  // namespace grafel
