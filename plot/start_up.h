// The plotting program's start-up (the configuration's set-up: the record itself is in
// plot/state/config), its main program and the handler of its root window (menu commands,
// mouse, repaint, size change, exit).
#pragma once

#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "plot/io/recent_files.h"
#include "plot/state/config.h"

namespace grafel {

void init_configure();
void init_directories();
// The settings-file name from a version text: "grafe", the character before its last ".",
// the two after it, ".set"; empty when the text has no ".".
std::string Settings_File_Name(const std::string& version);

// Loads a profile file into the list (at most one: a second one replaces the first when the
// user agrees).
void Open_Prf_File(const std::string& name);
// Loads a measured pattern (free format .dat, or x y sigma files) into the list.
void Open_Data_Files(const std::string& name);
// A copy of profile 1 as a new profile ("Copy profile").
void Copy_Profile();
// Loads a buffer file's list of data files (a blank name: the file dialog).
void Read_Buf_File(const std::string& name);
// Opens a recent file by its extension (.buf, the data files' .dat, .xy, .xys, .bac, .gss and
// .prf, in lower or upper case); another one is refused with a message.
void Open_File_By_Extension(const std::string& name);

// The message loop's handler of the root window; false once the program is to end.
bool ihand_winroot(int kind, const kit::Win_Message& msg);
// Runs the program: the arguments without the program name; the exit status.
int Run_Grafel(const std::vector<std::string>& args);

}  // namespace grafel
