// The Input Data dialog of Ondara: the Fourier job edited page by page (title, files, cell,
// space group, synthesis, atoms, reflections, peak search, listings) and the Edit commands
// of the main menu that open it on one page.
#pragma once

#include <string>

#include "tools/ondara/fourier_input.h"

namespace ondara {

enum : int {
  kCmd_Edit_Atoms = 40009, kCmd_Edit_Title = 40010, kCmd_Edit_Reflections = 40012, kCmd_Edit_Cell = 40013,
  kCmd_Edit_Space_Group = 40014, kCmd_Edit_Fourier = 40015, kCmd_Edit_Files = 40017, kCmd_Edit_List = 40019,
  kCmd_Edit_Peaks = 40020,
};
enum : int { kFresh_Fields = 0, kAny_Page = -1 };

// What the dialog edits: the job and the names of the Data Files page.
struct Input_Edit {
  Fourier_Job Job;
  std::string Code_Name, Work_Dir, Out_File;
};

// Runs dialog 116 on a copy of what it edits, opened on a page (a page dialog id), on no
// particular page (kAny_Page) or on fresh fields (kFresh_Fields). Only an OK whose every
// page reads well changes `edit`; a page that fails shows its message and keeps the dialog
// open, and Cancel leaves `edit` as it was. True when the edit was accepted.
bool Edit_Input_Data(Input_Edit& edit, int page);
void Register_Input_Dialogs();
// The page of an Edit command (kAny_Page for the title), 0 for another command.
int Edit_Command_Page(int command);

}  // namespace ondara
