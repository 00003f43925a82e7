// Sablon's main window: the job dialog that fills it, the menu loop, and the transfer of
// values between the dialog and the job.
#pragma once

#include <string>
#include <vector>

namespace sablon {

// Ids of the resources.
enum : int {
  kMain_Dialog = 102,
  kMain_Menu = 30001,
  kFld_Title = 1002, kFld_Cell = 1004, kFld_Spgr = 1013, kFld_Xrays = 1014, kFld_Neutrons = 1015,
  kFld_Lambda = 1017, kFld_UVWX = 1018, kFld_Range = 1019, kFld_Background = 1023, kFld_Supercell = 1028,
  kFld_RandomB = 1031, kFld_Natoms = 1033, kFld_Atoms = 1034, kFld_Atoms_List = 1036, kFld_Super_On = 1037,
  kFld_Ls = 1038, kFld_Gs = 1039, kFld_Work_Dir = 1042, kFld_Browse = 1044, kFld_Output = 1045,
  kFld_Refl_List = 1046,
  kMenu_Open = 40002, kMenu_Save = 40003, kMenu_New = 40004, kMenu_Close = 40005, kMenu_Save_As = 40006,
  kMenu_Print = 40007, kMenu_Exit = 40008, kMenu_Calculate = 40009, kMenu_Manual = 40011, kMenu_About = 40012,
  kMenu_View = 40013, kMenu_Template = 40014,
};

void Register_Resources();
// The windowed program on the kit's current backend; returns the exit status.
int Run_Sablon(const std::vector<std::string>& args);

// Steps of the menu loop, each returning the status (0 done, 1 failed, -1 end).
int Read_Dialog_Values();
void Put_Dialog_Values();
void Set_New_Job();
void Set_Job_Controls_State(int state);
// The step of the range grid as a user writes it: the shortest decimal that reads back as
// the same value (0.05, not 0.5000000E-01).
std::string Step_Text(float step);

}  // namespace sablon
