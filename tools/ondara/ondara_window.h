// Ondara's main window: the menus, opening input files and maps, running the Fourier
// engine once per command and showing its listing.
#pragma once

#include <string>
#include <vector>

#include "tools/ondara/fourier_input.h"

namespace ondara {

enum : int {
  kMain_Menu = 30001,
  kCmd_Fourier = 40005, kCmd_Exit = 40007, kCmd_Output = 40008, kCmd_About = 40016, kCmd_Plot = 40022,
  kCmd_Quit = 40024, kCmd_New = 40025, kCmd_Open = 40026, kCmd_Save = 40027, kCmd_Print = 40028, kCmd_Help = 40029,
};

// Program state of the window.
struct Program_State {
  std::string Work_Dir, Code_Name, Inp_File, Bin_File, Map_File, Out_File;
  int File_Kind = 0;   // 0 input file, 1 binary map, 2 ASCII map, 3 GMX map
  bool Error_Flag = false, Data_Modified = false, Input_Cancelled = false, Fourier_Run_Ok = false, Map_Loaded = false;
  int Child_Window = -1;
  Fourier_Job Job;
};
Program_State& Program();

void Register_Resources();
int Run_Ondara(const std::vector<std::string>& args);

// The kind of a file from the text after the last "." of its name (not of its folders):
// 0 inp, 1 bin, 2 asc, 3 map, -1 anything else.
int File_Kind_Of(const std::string& name);
// Runs `fourier` once on the input file and, when it ended well, reads the binary map it
// wrote. False with the message box shown otherwise (a failed run never shows an older map).
bool Run_Fourier_Engine();

}  // namespace ondara
