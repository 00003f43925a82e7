// The ids of the editor's main window that the program's code uses: its menu and tool bar,
// the menu commands, the main dialog and its push buttons, the About box, and the help key
// of every dialog.
#pragma once

namespace cardel {

enum : int {
  kMainMenu = 30001,
  kMainToolbar = 30102,
  kMainDialog = 181,
  kAboutDialog = 102,
  // Menu commands.
  kMenuNew = 40006, kMenuOpen = 40007, kMenuClose = 40041, kMenuSave = 40008, kMenuSaveAs = 40009,
  kMenuReload = 40036, kMenuPrint = 40022, kMenuFileExit = 40012,
  kMenuViewPcr = 40023, kMenuViewDat = 40029, kMenuViewIrf = 40010, kMenuViewShp = 40011,
  kMenuViewCor = 40019, kMenuViewMic = 40030, kMenuUnsaved = 40037, kMenuViewOut = 40025,
  kMenuViewSum = 40024, kMenuViewBac = 40026, kMenuViewSub = 40027, kMenuViewHkl = 40028,
  kMenuViewInt = 40031, kMenuViewSym = 40032, kMenuViewAtm = 40033, kMenuViewDis = 40034,
  kMenuViewInp = 40035,
  kMenuKalkor = 40038, kMenuModana = 40039, kMenuRivano = 40013, kMenuMoment = 40040,
  kMenuFirstTool = 40043, kMenuCifToPcr = 40015, kMenuInsToPcr = 40017, kMenuTemplate = 40018,
  kMenuIrfTemplate = 40045, kMenuManual = 40020, kMenuAbout = 40021, kMenuExit = 40005,
  kToolOndara = 40102,
  // Popups.
  kMenuFile = 40001, kMenuEditor = 40002, kMenuTools = 40003, kMenuHelp = 40004,
  kMenuConversions = 40014, kMenuTemplates = 40016, kMenuUserDefined = 40042,
  // Push buttons of the main dialog.
  kButtonGeneral = 1002, kButtonPatterns = 1004, kButtonPhases = 1005, kButtonRefinement = 1030,
  kButtonConstraints = 1457, kButtonRestraints = 1006, kButtonOutput = 1008,
  kMainPicture = 1287, kMainNotice = 1389,
  // Every dialog's help key.
  kHelpButton = 9,
};

}  // namespace cardel
