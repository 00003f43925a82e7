/*
 * Builds the tables that describe the main menu, the tool bar, the main dialog and the About box,
 * and hands them to the kit, which finds them by id. Dialogs take two steps: they are first
 * gathered in a shared table, to which the other dialog modules add theirs, and then registered
 * together. Menus and tool bars go to the kit directly. Beside the dialogs a list is kept of the
 * controls the code addresses, so that ids and kinds can be checked against the tables.
 * Registration has to come before a window or dialog is opened by its id.
 */
#include "editor/shell/resources.h"

#include "editor/shell/dialog_modules.h"

namespace cardel {

namespace {

using namespace kit;

// Makes a row that sends its id as a command when chosen; the hint is the row's status text.
// Captions and hints are string literals here, so the pointers stay valid for the whole run.
Menu_Row Cmd(int level, int id, const char* caption, const char* hint) {
  return {.level = level, .kind = Item_Command, .id = id, .caption = caption, .status_text = hint};
}
// Makes a row that opens a submenu. The rows that follow it with a level one higher are its
// content.
Menu_Row Pop(int level, int id, const char* caption, const char* hint) {
  return {.level = level, .kind = Item_Popup, .id = id, .caption = caption, .status_text = hint};
}

// The menu tree is written as a flat list, and the level alone gives the nesting: 0 is the menu
// bar, 1 an entry of the popup above it, 2 an entry of a popup inside that. "CIF -> PCR" at level
// 2 thus belongs to Conversions, which belongs to Tools. Moving a row without its level, or a
// popup without its rows, puts entries under the wrong heading.
void Main_Menus() {
  static const Menu_Resource menus[] = {
      {.id = kMainMenu,
       .rows = {
           Pop(0, kMenuFile, "&File", "File"),
           Cmd(1, kMenuNew, "&New", "New File"),
           Cmd(1, kMenuOpen, "&Open ...", "Open File"),
           Cmd(1, kMenuClose, "&Close", "Close file"),
           Cmd(1, kMenuSave, "&Save", "Save File"),
           Cmd(1, kMenuSaveAs, "Save &As...", "Save File as..."),
           Cmd(1, kMenuReload, "&Reload", "Reload actual PCR File"),
           Cmd(1, kMenuPrint, "&Print", "Print PCR File"),
           {.level = 1, .kind = Item_Separator},
           Cmd(1, kMenuFileExit, "E&xit", "Exit"),
           Pop(0, kMenuEditor, "&Editor", "Edit or View Files"),
           Cmd(1, kMenuViewPcr, "Input Control File (.PCR)", "PCR File"),
           Cmd(1, kMenuViewDat, "Input Data File (.DAT)", "DAT File"),
           Cmd(1, kMenuViewIrf, "Instrument Resolution File (.IRF)", "IRF File"),
           Cmd(1, kMenuViewShp, "Numerical Profile File (.SHP)", "SHP File"),
           Cmd(1, kMenuViewCor, "Intensity Correction File (.COR)", "COR File"),
           Cmd(1, kMenuViewMic, "Microstructural File (.MIC)", "MIC File"),
           Cmd(1, kMenuUnsaved, "Unsaved Input File", "Edit Temporal PCR"),
           {.level = 1, .kind = Item_Separator},
           Cmd(1, kMenuViewOut, "General Output File (.OUT)", "OUT File"),
           Cmd(1, kMenuViewSum, "Summary Information File (.SUM)", "SUM File"),
           Cmd(1, kMenuViewBac, "Background File (.BAC)", "BAC File"),
           Cmd(1, kMenuViewSub, "Profile Output File (.SUB)", "SUB File"),
           Cmd(1, kMenuViewHkl, "Reflections Output File (.HKL)", "HKL File"),
           Cmd(1, kMenuViewInt, "Integrated Intensities File (.INT)", "INT File"),
           Cmd(1, kMenuViewSym, "Symmetry Output File (.SYM)", "SYM File"),
           Cmd(1, kMenuViewAtm, "Atom List File (.ATM)", "ATM File"),
           Cmd(1, kMenuViewDis, "Distances/Angles/BVS File (.DIS)", "DIS File"),
           Cmd(1, kMenuViewInp, "Fourier Input File (.INP)", "INP File"),
           Pop(0, kMenuTools, "&Tools", "Tools"),
           Cmd(1, kMenuKalkor, "Kalkor", "Crystallographic Calculator"),
           Cmd(1, kMenuModana, "Modana", "Modana Program"),
           Cmd(1, kMenuRivano, "Rivano", "Rivano Program"),
           Cmd(1, kMenuMoment, "Moment", "Moment Program"),
           Pop(1, kMenuUserDefined, "User Defined", "External Programs"),
           Cmd(2, kMenuFirstTool, "Empty", ""),
           Pop(1, kMenuConversions, "Conversions", "Conversions"),
           Cmd(2, kMenuCifToPcr, "CIF -> PCR", "Cif to Pcr"),
           Cmd(2, kMenuInsToPcr, "INS -> PCR", "Shelx to Pcr"),
           Pop(0, kMenuTemplates, "Te&mplates", "Simple Calculations Template"),
           Cmd(1, kMenuTemplate, "Simple Calculations ...", "Template for Simple Calculations"),
           Cmd(1, kMenuIrfTemplate, "Instrumental Resolution File", "Template for IRF Files"),
           Pop(0, kMenuHelp, "&Help", "Help"),
           Cmd(1, kMenuManual, "Manual", "Manual"),
           Cmd(1, kMenuAbout, "About...", "About"),
           Cmd(0, kMenuExit, "E&xit", "Exit"),
       }},
  };
  // Two rows leave the program, one in the File menu and one on the bar itself. They have separate
  // ids, and Run_Menu_Command treats both alike.
  Register_Menus(menus);
  static const Toolbar_Resource toolbars[] = {
      {.id = kMainToolbar,
       .buttons = {{kMenuNew, "New Data", "new"}, {kMenuReload, "Reload Data", "reload"},
                   {kMenuOpen, "Open Data File", "open"}, {kMenuSave, "Save Data", "save"},
                   {kMenuSaveAs, "Save Data as...", "saveas"}, {0, "", ""},
                   {kMenuViewPcr, "View PCR file", "pcr"}, {kMenuViewOut, "View Output file", "out"},
                   {kMenuPrint, "Print file", "print"}, {0, "", ""},
                   {kMenuRivano, "Run Rivano program", "rivano"}, {kMenuModana, "Run Modana program", "modana"},
                   {kMenuMoment, "Run Moment program", "moment"}, {kToolOndara, "Ondara Program", "ondara"},
                   {kMenuKalkor, "Run Kalkor program", "kalkor"}, {0, "", ""},
                   {kMenuCifToPcr, "Load CIF file", "cif"}, {kMenuInsToPcr, "Load SHELX file", "shelx"},
                   {0, "", ""}, {kMenuManual, "Help", "help"}, {0, "", ""},
                   {kMenuExit, "Exit of the Cardel program", "exit"}}},
  };
  // The buttons carry the ids of menu rows, so Run_Menu_Command serves both; only kToolOndara has
  // no row in the menu and is reached from the tool bar alone. Entries with id 0 carry no command
  // and separate the groups.
  Register_Toolbars(toolbars);
}

// Some controls are declared empty and filled at run time: the notice gets its text in
// Open_Main_Window and the picture its image in Show_Job_Picture. The seven push buttons are the
// ones Set_Main_Buttons_State switches and Run_Main_Button answers, so a new button needs an entry
// in both as well as a row here.
void Main_Dialogs() {
  Add_Dialogs({
      {.id = kMainDialog,
       .caption = "",
       .rows = {
           {.id = kMainPicture, .kind = Ctl_Picture},
           {.id = 1015, .kind = Ctl_Group_Box, .caption = "Information"},
           {.id = kButtonGeneral, .kind = Ctl_Push_Button, .caption = "General"},
           {.id = 1010, .kind = Ctl_Label, .caption = "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ..."},
           {.id = kButtonPatterns, .kind = Ctl_Push_Button, .caption = "Patterns"},
           {.id = 1011, .kind = Ctl_Label, .caption = "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ..."},
           {.id = kButtonPhases, .kind = Ctl_Push_Button, .caption = "Phases"},
           {.id = 1012, .kind = Ctl_Label, .caption = "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ..."},
           {.id = kButtonRefinement, .kind = Ctl_Push_Button, .caption = "Refinement"},
           {.id = 1013, .kind = Ctl_Label, .caption = "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters"},
           {.id = kButtonConstraints, .kind = Ctl_Push_Button, .caption = "Constraints"},
           {.id = 1021, .kind = Ctl_Label, .caption = "Constraints definitions, adding, deleting, modifying..."},
           {.id = kButtonRestraints, .kind = Ctl_Push_Button, .caption = "Box/Restraints"},
           {.id = 1014, .kind = Ctl_Label, .caption = "Fixing range of parameters, distances, angles, magnetic moments and linear restraints"},
           {.id = kButtonOutput, .kind = Ctl_Push_Button, .caption = "Output"},
           {.id = 1056, .kind = Ctl_Label, .caption = "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS..."},
           {.id = kMainNotice, .kind = Ctl_Label, .caption = ""},
       },
       .width = 420, .height = 300},
      {.id = kAboutDialog,
       .caption = "About...",
       .rows = {
           {.id = 1351, .kind = Ctl_Label, .caption = "Cardel (version 2.00)"},
           {.id = 1312, .kind = Ctl_Label, .caption = "Apr-2005"},
           {.id = 1289, .kind = Ctl_Picture},
           {.id = 1016, .kind = Ctl_Group_Box, .caption = "Authors"},
           {.id = 1317, .kind = Ctl_Label, .caption = "The Rivano Suite developers"},
           {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
       }},
  });
  // Each entry gives a dialog, a control and the kind the code takes it for, and has to agree with
  // a row above. For example, kMainNotice is listed as a label because text is put into it. When a
  // control changes its id or kind, both places change together.
  Add_Uses({{kMainDialog, kMainPicture, Ctl_Picture}, {kMainDialog, kMainNotice, Ctl_Label},
            {kMainDialog, kButtonGeneral, Ctl_Push_Button}, {kMainDialog, kButtonPatterns, Ctl_Push_Button},
            {kMainDialog, kButtonPhases, Ctl_Push_Button}, {kMainDialog, kButtonRefinement, Ctl_Push_Button},
            {kMainDialog, kButtonConstraints, Ctl_Push_Button}, {kMainDialog, kButtonRestraints, Ctl_Push_Button},
            {kMainDialog, kButtonOutput, Ctl_Push_Button}, {kAboutDialog, 1351, Ctl_Label},
            {kAboutDialog, 1312, Ctl_Label}, {kAboutDialog, 1, Ctl_Push_Button}});
}

}  // namespace

void Register_Resources() {
  // The initializer of a static local runs once, on the first call. Without it a second call would
  // add the same dialogs and control uses to the shared tables again.
  static const bool once = [] {
    Main_Dialogs();
    Register_Dialog_Modules();
    return true;
  }();
  (void)once;
  // The tables are handed to the kit on every call: a test may have registered others
  // under the same ids in between.
  Register_Dialogs(Dialog_Table());
  // Can be repeated because the menu and tool bar tables are static: they are built on the first
  // call, and later calls hand over the same ones.
  Main_Menus();
}

// The list is filled by the first Register_Resources, so that has to run before this gives the
// entries of the dialogs. The caller gets its own copy.
std::vector<Control_Use> Control_Uses() { return Use_Table(); }

}  // namespace cardel
