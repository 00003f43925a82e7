// The editor's main program: the main window with its menu, tool bar, status bar and main
// dialog, the event loop, and the check for changes made to the open file by other
// programs.
#include <cstdio>

#include "editor/patterns/pattern_slots.h"
#include "editor/phases/phases_dialog.h"
#include "editor/restraints/constraints.h"
#include "editor/shell/editor_shell.h"
#include "editor/shell/resources.h"
#include "editor/frame/settings.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/restraints/restraints_dialogs.h"
#include "editor/shell/shell_dialogs.h"
#include "editor/shell/structure_import.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

// Pads with a blank to two places, so 3 gives " 3" and 12 gives "12". A larger number is printed
// in full, up to the seven characters the buffer holds.
std::string Two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%2d", v);
  return b;
}

}  // namespace

// The string is emptied first, so a false return leaves it empty and not holding the text of an
// earlier call.
bool Compose_Model_Text(std::string& text) {
  text.clear();
  rivano::Pcr_Text out;
  if (!rivano::Compose_Control_File(out)) return false;
  text = out.Joined();
  return true;
}

// Composes the whole control file again and compares it with Saved_Text, so an edit that was taken
// back by hand counts as no change. An import leaves Saved_Text empty, which makes whatever text
// is composed from it a change.
bool Model_Changed() {
  const Shell_State& sh = Shell();
  if (!sh.File_Open) return false;
  std::string now;
  Compose_Model_Text(now);
  return now != sh.Saved_Text;
}

int Model_Patterns() { return rivano::Pcr_Model_State().Head.NPATT; }
int Model_Phases() { return rivano::Pcr_Model_State().Head.Nph; }

// The extension is passed with its dot, otherwise a name such as "mycif" would match "cif". Case
// is ignored: "JOB.CIF" ends in ".cif" because its last four characters are compared in lower
// case.
bool Has_Extension(std::string_view name, std::string_view ext) {
  name = std::string_view(name).substr(0, ftext::Trimmed(name).size());
  if (name.size() < ext.size()) return false;
  const std::string_view tail = name.substr(name.size() - ext.size());
  // The casts to unsigned char are needed because std::tolower is undefined for negative values,
  // which characters outside ASCII give where char is signed.
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(ext[i])))
      return false;
  return true;
}

// May be called at any moment: it does nothing before window 0 exists, and it selects the caller's
// window again at the end. The clock shows the time of the call and moves on only with the next
// one.
void Update_Status_Line() {
  if (!kit::Window_Exists(0)) return;
  const int win = kit::Current_Window();
  kit::WindowSelect(0);
  const std::string code = ftext::Trimmed(Shell().Code_Name);
  kit::WStatusBarText(1, code.empty() ? std::string(" ") : code);
  kit::WStatusBarText(2, "Profiles: " + Two(Model_Patterns()));
  kit::WStatusBarText(3, "Phases: " + Two(Model_Phases()));
  const osys::Date_Time t = osys::Now();
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%2d/%2d/%4d", t.day, t.month, t.year);
  std::snprintf(time, sizeof time, "%2d:%02d:%02d", t.hour, t.minute, t.second);
  kit::WStatusBarText(4, date);
  kit::WStatusBarText(5, time);
  if (kit::Window_Exists(win)) kit::WindowSelect(win);
}

// Ids that are not in the menu are passed over. Of the view items only those for the control file
// and the general output follow this state.
void Set_Menu_Items_State(bool enabled) {
  for (int id : {kMenuClose, kMenuSave, kMenuSaveAs, kMenuReload, kMenuPrint, kMenuEditor, kMenuViewPcr,
                 kMenuViewOut, kMenuRivano})
    if (kit::Menu_Item_Exists(id)) kit::WMenuSetState(id, kit::Menu_Enabled, enabled ? 1 : 0);
}

// The caller may be working in another dialog, so the current one is noted and selected again,
// provided there was one and it is still loaded.
void Set_Main_Buttons_State(bool enabled) {
  if (!kit::Dialog_Loaded(kMainDialog)) return;
  const int cur = kit::Current_Dialog();
  kit::WDialogSelect(kMainDialog);
  for (int id : {kButtonGeneral, kButtonPatterns, kButtonPhases, kButtonRefinement, kButtonConstraints,
                 kButtonRestraints, kButtonOutput})
    kit::WDialogFieldState(id, enabled ? kit::Field_Enabled : kit::Field_Disabled);
  if (cur != 0 && cur != kMainDialog && kit::Dialog_Loaded(cur)) kit::WDialogSelect(cur);
}

void Show_Job_Picture() {
  const std::string code = ftext::Trimmed(Shell().Code_Name);
  if (code.empty() || !kit::Dialog_Loaded(kMainDialog)) return;
  std::string picture;
  if (kit::IOsFileExists(code + ".png")) picture = code + ".png";
  else if (kit::IOsFileExists(code + ".bmp")) picture = code + ".bmp";
  if (picture.empty()) return;
  const int cur = kit::Current_Dialog();
  kit::WDialogSelect(kMainDialog);
  kit::WDialogPutImage(kMainPicture, picture);
  if (cur != 0 && cur != kMainDialog && kit::Dialog_Loaded(cur)) kit::WDialogSelect(cur);
}

void Get_Command_Line_Code(std::string_view argument) {
  Shell().Code_Name.clear();
  const std::string arg = ftext::Trimmed(argument);
  if (arg.empty()) return;
  // The editor works in the argument's folder: the file it opens, saves and runs is the
  // one the argument names.
  const std::string folder = Folder_Of(arg);
  if (!folder.empty() && !kit::IOsDirChange(folder)) {
    Shell().Code_Name = arg;   // the load reports the missing file
    return;
  }
  // The full path is built after the change of folder, so it stays valid whatever folder becomes
  // current later. Started in /work with "data/job.pcr", the editor moves to /work/data and the
  // name becomes /work/data/job; ".pcr" is added again where the file is needed.
  Shell().Code_Name = kit::IOsDirName() + "/" + Code_Name_Of(Base_Name_Of(arg));
}

// Runs after each message of the event loop and compares the size and time of the file on disk
// with those kept in Pcr_File_Info.
void Check_External_Change() {
  Shell_State& sh = Shell();
  const std::string code = ftext::Trimmed(sh.Code_Name);
  if (code.empty()) return;
  const kit::File_Info f = kit::IOsFileInfo(code + ".pcr");
  const std::array<long long, 7> now = {f.size, f.year, f.month, f.day, f.hour, f.minute, f.second};
  // A size below 1 on either side means there is nothing to compare, as when the file is absent or
  // empty.
  if (now[0] < 1 || sh.Pcr_File_Info[0] < 1) return;
  bool modified = false, decided = false;
  // Entries 1 to 6 run from year to second, and the first that differs decides. From 31 March
  // 23:59 to 1 April 00:10 the month decides (4 > 3), and the smaller day and hour are not looked
  // at. An earlier stamp does not count as a change.
  for (int i = 1; i <= 6 && !decided; ++i) {
    if (now[static_cast<std::size_t>(i)] == sh.Pcr_File_Info[static_cast<std::size_t>(i)]) continue;
    decided = true;
    modified = now[static_cast<std::size_t>(i)] > sh.Pcr_File_Info[static_cast<std::size_t>(i)];
  }
  // With equal stamps the size decides, which catches a second write within the same second if it
  // changed the length.
  if (!decided) modified = now[0] != sh.Pcr_File_Info[0];
  sh.Pcr_File_Info = now;   // one change is told once
  if (!modified) return;
  gemlat::Show_Titled_Message("The PCR File was modified by external program\r\nRe-load PCR File?", "Cardel");
  if (kit::Exit_Button() == kit::Exit_Ok) Load_Control_File();
}

void Show_About_Box() {
  kit::WDialogLoad(kAboutDialog);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  kit::WDialogUnload(kAboutDialog);
}

namespace {

// The manual: the HTML help of the suite's folder when it is installed, otherwise the
// documents that ship with the suite (the guide to control files, then the README) in a
// text window; without any of them a box says that no manual is installed.
void Show_Manual() {
  // The folder and the file name are joined without a separator, so Help_Folder has to end in one.
  const std::string html = Settings().Help_Folder + "index.htm";
  if (kit::IOsFileExists(html)) {
    kit::WHelpFile(html);
    return;
  }
  const std::string suite = osys::Suite_Data_Folder();
  for (const char* name : {"CONTROL-FILE.md", "README.md"}) {
    const std::string file = suite + "/Docs/" + name;
    // The first document found is shown and ends the search; with no suite folder both are passed
    // over and the message below appears.
    if (suite.empty() || !kit::IOsFileExists(file)) continue;
    int handle = -1;
    kit::WindowOpenChild(handle, {.title = std::string("Cardel Manual: ") + name});
    if (handle < 0) return;
    kit::WindowSelect(handle);
    kit::WEditFile(file, kit::Edit_Read_Only);
    kit::WindowCloseChild(handle);
    kit::WindowSelect(0);
    return;
  }
  gemlat::Info_Message("No manual is installed: neither " + html + " nor the suite's documents " +
                       (suite.empty() ? std::string("Docs/") : suite + "/Docs/") + "CONTROL-FILE.md and README.md are there");
}

}  // namespace

// The question comes first, because a refusal must leave the window and the settings as they were.
// True means that the window is closed and Exit_Asked is set, so a caller must not touch the
// window afterwards.
bool Exit_Sequence() {
  if (!Confirm_Discard_Changes()) return false;
  Write_Cardel_Settings();
  kit::WindowClose();
  Shell().Exit_Asked = true;
  return true;
}

namespace {

void Main_Current() {
  if (kit::Dialog_Loaded(kMainDialog)) kit::WDialogSelect(kMainDialog);
}

void Start_Program(const char* name) { kit::IOsSuiteCommand({name}, 0); }

// Runs after a cancelled import or template too, so the counts of the model decide, not a result:
// the file is marked open only with at least one pattern and one phase.
void Import_Epilogue() {
  Main_Current();
  if (Model_Patterns() >= 1 && Model_Phases() >= 1) {
    Shell().File_Open = true;
    Set_Menu_Items_State(true);
    Set_Main_Buttons_State(true);
    Update_Status_Line();
  }
}

// The order counts: the dialog has to be loaded before its notice and picture are set, and the
// status bar needs its five parts before Update_Status_Line fills parts 1 to 5.
void Open_Main_Window() {
  kit::WindowOpen({.title = "Editor of PCR Files", .menu = kMainMenu, .dialog = kMainDialog});
  kit::WMenuToolbar(kMainToolbar);
  kit::WDialogLoad(kMainDialog);
  kit::WDialogPutString(kMainNotice, "Control files of the Rivano Suite");
  static const int status_widths[] = {6400, 900, 900, 900, 900};
  kit::WStatusBarParts(5, status_widths);
  Update_Status_Line();
  Show_Job_Picture();
}

}  // namespace

// Returns false only when the user has agreed to leave; a refused exit goes on like other
// commands.
bool Run_Menu_Command(int id) {
  switch (id) {
    case kMenuNew: New_Control_File(); break;
    case kMenuOpen: Open_Control_File(); break;
    case kMenuClose: Close_Control_File(); break;
    case kMenuSave: Save_Control_File(); break;
    case kMenuSaveAs: Save_Control_File_As(); break;
    case kMenuReload: Reload_Control_File(); break;
    case kMenuPrint: Print_Text_File(); break;
    case kMenuFileExit:
    case kMenuExit:
      if (Exit_Sequence()) return false;
      break;
    case kMenuViewPcr: View_Result_File("pcr"); break;
    case kMenuViewDat: View_Result_File("dat"); break;
    case kMenuViewIrf: View_Result_File("irf"); break;
    case kMenuViewShp: View_Result_File("shp"); break;
    case kMenuViewCor: View_Result_File("cor"); break;
    case kMenuViewMic: View_Result_File("mic"); break;
    case kMenuUnsaved: Edit_Unsaved_Control_File(); break;
    case kMenuViewOut: View_Result_File("out"); break;
    case kMenuViewSum: View_Result_File("sum"); break;
    case kMenuViewBac: View_Result_File("bac"); break;
    case kMenuViewSub: View_Result_File("sub"); break;
    case kMenuViewHkl: View_Result_File("hkl"); break;
    case kMenuViewInt: View_Result_File("int"); break;
    case kMenuViewSym: View_Result_File("sym"); break;
    case kMenuViewAtm: View_Result_File("atm"); break;
    case kMenuViewDis: View_Result_File("dis"); break;
    case kMenuViewInp: View_Result_File("inp"); break;
    case kMenuKalkor:
    case kMenuMoment: gemlat::Info_Message("Sorry! This option is under construction!"); break;
    case kMenuModana: Start_Program("modanaw"); break;
    case kToolOndara: Start_Program("ondara"); break;
    case kMenuRivano:
      Run_Refinement_Program();
      Update_View_Menu();
      break;
    // The template holds the structure only when the import read one.
    case kMenuCifToPcr:
      Show_Template_Dialog(Select_Cif_File());
      Import_Epilogue();
      break;
    case kMenuInsToPcr:
      Show_Template_Dialog(Select_Shelx_File());
      Import_Epilogue();
      break;
    case kMenuTemplate:
      if (Confirm_Discard_Changes()) Show_Template_Dialog(false);
      Import_Epilogue();
      break;
    case kMenuIrfTemplate:
      Show_Irf_Editor();
      Main_Current();
      break;
    case kMenuManual: Show_Manual(); break;
    case kMenuAbout:
      Show_About_Box();
      Main_Current();
      break;
    default: break;
  }
  // Reached by every command that does not end the program, those handled above included, so
  // Start_User_Tool is also given ids that belong to no user tool.
  Start_User_Tool(id);
  return true;
}

bool Run_Main_Button(int id) {
  switch (id) {
    case kButtonGeneral: Show_General_Dialog(); break;
    case kButtonPatterns:
      // The dialog can change the number of patterns, which the status line shows; the same holds
      // for the phases below.
      Show_Patterns_Dialog();
      Update_Status_Line();
      break;
    case kButtonConstraints: Show_Constraints_Dialog(); break;
    case kButtonPhases:
      Show_Phases_Dialog();
      Update_Status_Line();
      break;
    case kButtonRestraints: Show_Restraints_Dialog(); break;
    case kButtonRefinement: Show_Refinement_Dialog(); break;
    case kButtonOutput: Show_Output_Dialog(); break;
    case kHelpButton: kit::WHelpFile(Settings().Help_Folder + "dialog_main.htm"); break;
    default: break;
  }
  Main_Current();
  return true;
}

// The shell state is reset before the command line is read, since the name found there is stored
// in it. The resources are registered before the main window opens, because the window names its
// menu and dialog by id.
int Editor_Main(const std::vector<std::string>& args) {
  rivano::Enter_Editor_Model_Build();
  Shell() = Shell_State{};
  Get_Command_Line_Code(args.empty() ? std::string() : args.front());
  Read_Cardel_Settings();
  kit::Kit_Init();
  Register_Resources();
  Open_Main_Window();
  Build_Tools_Menu();
  // The model starts empty: no file until one is loaded.
  const std::string code = Shell().Code_Name;
  Enter_No_File_State();
  // Enter_No_File_State works on the same shell state, so the name from the command line is held
  // in a local copy and put back for the load.
  Shell().Code_Name = code;
  if (!ftext::Trimmed(code).empty()) Load_Control_File();
  Main_Current();
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    switch (kind) {
      case kit::Msg_Menu_Select:
        if (!Run_Menu_Command(msg.value1)) return 0;
        break;
      case kit::Msg_Push_Button:
        if (msg.win == kMainDialog) Run_Main_Button(msg.value1);
        break;
      case kit::Msg_Expose:
      case kit::Msg_Resize:
        Update_Status_Line();
        Show_Job_Picture();
        Main_Current();
        break;
      case kit::Msg_Close_Request:
        if (msg.win == 0 && Exit_Sequence()) return 0;
        break;
      default: break;
    }
    // Ends the loop when Exit_Sequence was run from somewhere other than the two cases above. It
    // stands before the file check so that no question about reloading appears once the window is
    // closed.
    if (Shell().Exit_Asked) return 0;
    Check_External_Change();
  }
}

}  // namespace cardel
