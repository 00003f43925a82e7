// The plotting program's start-up configuration, its main program and the handler of its
// root window (menu commands, mouse, repaint, size change, exit).
#pragma once

#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "plot/io/recent_files.h"

namespace grafel {

struct Config {
  std::string Os_Tag = "LINU";
  char Path_Sep = '/';
  std::string Prog_Name = "Grafel-2006", Prog_Version = "Version: 0.50", Prog_Date = "June 2013";
  std::string About_Line1 = "a Powder Diffraction graphic tool", About_Line2 = "for Linux";
  std::string Credit_Line = "The Rivano Suite developers";
  std::string Web_Address = "https://rivano-suite.example.org";
  std::string Download_Address = "https://rivano-suite.example.org/download";
  std::string Contact_Address = "rivano-suite@example.org";
  std::string setfilename = "grafe050.set";
  std::string Recent_List_Name = "grafel.mlf";
  std::string Start_Folder, Suite_Folder, Settings_Folder;
  std::string Last_Directory, Last_Control_File, Last_Data_File;
  int Title_Background = 130 + 256 * 200 + 65536 * 130, Title_Foreground = 65536 * 255;
  bool Spare_Flag = true;
  // Numors were read in the detector-image window (cleared before a read, set after one
  // without error and when the window returns).
  bool Numors_Read_Flag = false;
  // Utility programs and program commands.
  std::string Text_Editor = "gedit", File_Manager = "xdg-open", Web_Navigator = "firefox", Pdf_Reader = "xdg-open";
  std::string Cif_Viewer, Ps_Viewer, Compressor = "gzip", Terminal = "xterm", Console_Prefix = "xterm -e";
  std::string Refinement_Exe = "rivanow", Pcr_Editor_Exe = "cardel", Viewer3D_Exe = "lumeno",
              Bond_Valence_Exe = "valora", Irreps_Exe = "modanaw", Fourier_Exe = "ondara", Dicvol_Exe = "dicvol06",
              Kvector_Exe = "kovane", Treor_Exe = "treor90", Data_Retrieval_Exe = "Fetchor", Ito_Exe = "ito15",
              Pdf_Calc_Exe = "Pairan";
};
Config& Cfg();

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
// Opens the internal text-editor window on file (blank: an empty text).
void Open_Internal_Editor(const std::string& file);
// Messages of the internal text-editor window, handed on by the main loop.
void Handle_Editor_Window_Message(int kind, int value1);
// Runs the program: the arguments without the program name; the exit status.
int Run_Grafel(const std::vector<std::string>& args);

}  // namespace grafel
