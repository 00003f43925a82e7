// The resources of the windowed refinement program: the main menu and the options dialog
// of the sequential mode.
#include "platform/kit/kit.h"
#include "refine/gui/gui_program.h"

namespace rivanow {

// Ties the ids of the header's enums to what the user sees: two constant tables are filled in and
// handed to the kit, which the rest of the program then addresses by id alone. The tables are
// static, so they stay in place after this function returns.
void Register_Resources() {
  // The rows form a flat list, and their order and level build the tree: Sequential and Normal at
  // level 1 belong to the Mode popup above them, and the next level 0 row, Pattern, closes it. A
  // row moved elsewhere changes its parent. Normal starts checked to agree with Run_Mode, which
  // starts at 0.
  static const kit::Menu_Resource menus[] = {
      {.id = kMainMenu,
       .rows = {
           {.level = 0, .kind = kit::Item_Command, .id = kMenuLoad, .caption = "Load", .status_text = "Load PCR File"},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuEditPcr, .caption = "Edit PCR"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Mode"},
           {.level = 1, .kind = kit::Item_Command, .id = kMenuSequential, .caption = "Sequential"},
           {.level = 1, .kind = kit::Item_Command, .id = kMenuNormal, .caption = "Normal",
            .status_text = "Normal Operation", .checked = true},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuPlotPattern, .caption = "Pattern",
            .status_text = "The pattern that the plot shows"},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuRun, .caption = "Run",
            .status_text = "Execute Rivano Program"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Window"},
           {.level = 1, .kind = kit::Item_Command, .id = kMenuShowMessages, .caption = "Messages window",
            .status_text = "Show the messages window"},
           {.level = 1, .kind = kit::Item_Command, .id = kMenuShowPlot, .caption = "Pattern window",
            .status_text = "Show the pattern window"},
           {.level = 0, .kind = kit::Item_Command, .id = kMenuExit, .caption = "Exit",
            .status_text = "Quit of the Program"},
       }},
  };
  // Code elsewhere finds these rows by id: Leave_Asked compares a menu message with kMenuExit, and
  // Run_Sequential_Mode enables kMenuRun.
  kit::Register_Menus(menus);
  // Control ids must differ within one dialog but may repeat across the two, as OK (1) and Cancel
  // (2) do. The First and Last spinners have the same limits and no order between them: with First
  // 20 and Last 5, the series code takes the smaller, 5, for the name it reports. The pattern
  // spinner starts at 1 because Plot_Pattern keeps 0 for the control file's own choice.
  static const kit::Dialog_Resource dialogs[] = {
      {.id = kSequentialDialog,
       .caption = "Rivano Sequential Options",
       .rows = {
           {.id = kSeqControlGroup, .kind = kit::Ctl_Group_Box, .caption = "Starting PCR File"},
           {.id = kSeqControlCode, .kind = kit::Ctl_Edit},
           {.id = kSeqBrowse, .kind = kit::Ctl_Push_Button, .caption = "Browse"},
           {.id = kSeqDataGroup, .kind = kit::Ctl_Group_Box, .caption = "Data File Code"},
           {.id = kSeqDataCode, .kind = kit::Ctl_Edit},
           {.id = kSeqExtensionLabel, .kind = kit::Ctl_Label, .caption = "Extension:"},
           {.id = kSeqExtension, .kind = kit::Ctl_Edit},
           {.id = kSeqFirstLabel, .kind = kit::Ctl_Label, .caption = "First:"},
           {.id = kSeqFirst, .kind = kit::Ctl_Integer_Spinner, .lo = -99999999, .hi = 999999999},
           {.id = kSeqLastLabel, .kind = kit::Ctl_Label, .caption = "Last:"},
           {.id = kSeqLast, .kind = kit::Ctl_Integer_Spinner, .lo = -99999999, .hi = 999999999},
           {.id = kSeqOptionsGroup, .kind = kit::Ctl_Group_Box, .caption = "Options"},
           {.id = kSeqSavePrf, .kind = kit::Ctl_Check_Box, .caption = "Save PRF files"},
           {.id = kSeqSaveHkl, .kind = kit::Ctl_Check_Box, .caption = "Save HKL files of each phase"},
           {.id = kSeqSaveMic, .kind = kit::Ctl_Check_Box, .caption = "Save MIC/STR/SIZ files of each phase"},
           {.id = kSeqSaveDis, .kind = kit::Ctl_Check_Box, .caption = "Save DIS files of each phase"},
           {.id = kSeqSaveCalc, .kind = kit::Ctl_Check_Box, .caption = "Save CALC files"},
           {.id = kSeqOk, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
           {.id = kSeqCancel, .kind = kit::Ctl_Push_Button, .caption = "Cancel"},
       }},
      {.id = kPatternDialog,
       .caption = "Pattern of the plot",
       .rows = {
           {.id = kPatternLabel, .kind = kit::Ctl_Label, .caption = "Pattern shown in the plot:"},
           {.id = kPatternNumber, .kind = kit::Ctl_Integer_Spinner, .lo = 1, .hi = 999},
           {.id = kPatternOk, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
           {.id = kPatternCancel, .kind = kit::Ctl_Push_Button, .caption = "Cancel"},
       }},
  };
  // This has to come before Sequential_Options_Dialog, which loads its dialog by
  // kSequentialDialog.
  kit::Register_Dialogs(dialogs);
}

}  // namespace rivanow
