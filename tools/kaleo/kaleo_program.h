// Kaleo's frame: resources, the settings file, the main window and status bar, the event
// loop and its handlers, the menu and toolbar commands, the mouse, and the settings dialogs
// of the space group, the resolution and the XYZ limits.
#pragma once

#include <string>
#include <vector>

namespace kaleo {

// Resource ids used by the code (the dialogs, menus and toolbars registered at start).
enum : int {
  Menu_Main = 30001,
  Toolbar_Main = 30101,
  Toolbar_2D = 30102,
  Toolbar_3D = 30103,
  Dlg_Space_Group = 109,
  Dlg_Resolution = 110,
  Dlg_Limits = 116,
  Dlg_About = 122,
};

void Register_Kaleo_Resources();

// The whole program: settings, window, event loop, settings written back; returns the
// process status.
int Run_Kaleo();

void Read_Settings_File();
void Write_Settings_File();
void Get_Command_Line_File();
void Open_Main_Window();
// The seven parts of the main window's status bar and their three labels.
void Init_Status_Bar();
void Run_Event_Loop();
void Handle_Menu_Command();
void Handle_Push_Button();
void Handle_Mouse_Down();
void Handle_Mouse_Up();
void Handle_Mouse_Move();
void Handle_Expose();
void Handle_Resize();
void Choose_Input_File();
// The file named on the command line (Get_Command_Line_File), opened as File > Open opens
// a chosen one.
void Open_Command_Line_File();
// Calculations > Determine Unit Cell: the search, and its cell in the status bar and in a
// box with the cells found (a failure says so); false when no cell was found.
bool Determine_And_Show_Unit_Cell();
void Refresh_2D_View();
void Refresh_3D_View();

void Show_Cell_Status(int cell);
void Show_Space_Group_Status();
void Show_Hkl_Status(const int hkl[3]);
void Show_Kaleo_About();

void Change_Space_Group(int& status);
void Change_D_Min(int& status);
void Change_Xyz_Limits(int& status);

// The settings lines of a Kaleo.set file: the last "LastDirectory" entry (blank when none),
// by the rule the settings reader applies to each line (the fuzz target's entry to it).
std::string Settings_Last_Dir(const std::vector<std::string>& lines);

}  // namespace kaleo
