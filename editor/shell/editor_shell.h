// The editor's shell: the main window with its event loop, and the file commands that move
// the control-file model between memory and disk and start the programs that work on it
// (the state of the open control file is in editor/frame/shell_state).
//
// The model is the refinement program's own (refine/pcr), in its editor build (7 patterns,
// silent messages). Code_Name is the control file's path without ".pcr", and the process
// works in the control file's folder, so that the refinement program started there finds
// the files the control file names.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "editor/frame/shell_state.h"

namespace cardel {

// The whole control file as the model writes it; false (text empty) when it cannot be
// composed.
bool Compose_Model_Text(std::string& text);
// True when the model holds changes that were not saved.
bool Model_Changed();
// The model's counts.
int Model_Patterns();
int Model_Phases();

// True when name ends in ext ("." included), letters compared without regard to case.
bool Has_Extension(std::string_view name, std::string_view ext);

// ---- main program
// Runs the editor on the command-line arguments (the first may name a control file) until
// the exit sequence; the exit status of the program.
int Editor_Main(const std::vector<std::string>& args);
void Update_Status_Line();
void Check_External_Change();
void Set_Menu_Items_State(bool enabled);
void Set_Main_Buttons_State(bool enabled);
void Show_Job_Picture();
// Sets Code_Name from a command-line argument: the process moves to the argument's folder
// and the code name is the argument without its extension.
void Get_Command_Line_Code(std::string_view argument);
void Show_About_Box();
// Runs one menu command or main-dialog button (the event loop's dispatch); false when the
// exit sequence ran.
bool Run_Menu_Command(int id);
bool Run_Main_Button(int id);
// The exit sequence: asks about unsaved changes (Cancel keeps the editor running: false),
// writes the settings and closes the windows.
bool Exit_Sequence();

// ---- file commands
bool Load_Control_File();       // reads Code_Name.pcr; false (no-file state) when it fails
void Open_Control_File();
void Reload_Control_File();
void New_Control_File();
void Close_Control_File();
bool Save_Control_File();       // false when nothing was written
void Save_Control_File_As();
void Print_Text_File();
void Update_View_Menu();
void View_Result_File(std::string_view extension);
void Edit_Unsaved_Control_File();
void Run_Refinement_Program();
// Asks whether the changes of the model are to be saved, when it has changes: true when
// the caller may go on (saved, or the user said No), false on Cancel or a failed save.
bool Confirm_Discard_Changes();
// The no-file state: an empty model, the file-dependent commands disabled.
void Enter_No_File_State();
// The file to show for a result extension: Code_Name.ext when it exists, else the first
// (sorted) file of the folder matching Code_Name*.ext; blank when none.
std::string Result_File_For(std::string_view extension);
// The argument vector that runs the refinement program on the run name and data name.
std::vector<std::string> Refinement_Command(std::string_view run_name, std::string_view data_name);

}  // namespace cardel
