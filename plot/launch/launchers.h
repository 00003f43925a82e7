// Starting the suite's programs, outside programs, documents and web pages from the root
// window. Every command line is an argument vector: a program command kept as a template
// ("xterm -e") is split into words, a file name stays one argument whatever it holds.
#pragma once

#include <string>
#include <vector>

namespace grafel {

// A suite program: the suite folder and the command's first word joined; with a blank suite
// folder the command is looked up on the path.
std::vector<std::string> Suite_Program(const std::string& command);
// The file beside the last control file with the suffix s in place of its extension; blank
// when there is no control file, it has no ".", or the file does not exist.
std::string Control_File_Sibling(const std::string& suffix);
// Starts argv (waiting when wait; with no_input on an empty standard input); a program that
// does not start is reported. The exit status when waited for, 0 when started, -1 when it
// did not start.
int Launch(const std::vector<std::string>& argv, bool wait = false, bool no_input = false);
// Edits f in the internal editor window or with the text editor, as the settings say.
void Edit_File(const std::string& f);

enum class Indexing_Program { Dicvol, Ito, Treor, Kovane };
// The run offered after peaks were saved in an indexing format: the indexing programs by
// their bare commands, waited for; the propagation-vector search in a console window.
void Run_Indexing_Program(Indexing_Program p, const std::string& file);
// Copies f to "ito_inp.dat" in the current folder (whole or not at all); false with the
// error shown when it fails.
bool Copy_To_Ito_Input(const std::string& f);

// The launching commands of the root window (programs, documents, web pages); false for
// any other command.
bool Launch_Command(int cmd);

}  // namespace grafel
