// The plotting program's configuration: its name and version, the settings-file and
// recent-list names, its folders and the commands of the programs it starts.
#pragma once

#include <string>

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

}  // namespace grafel
