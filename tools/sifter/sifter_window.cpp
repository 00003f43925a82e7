// Sifter: the main window, its commands and the event loop.
#include <algorithm>
#include <cstdio>

#include "platform/text/line_text.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/sifter/sifter.h"

namespace sifter {
namespace {

enum : int {
  kMenu = 30001, kToolbar = 30002, kDialog = 102, kAbout = 103,
  kNew = 40002, kOpen = 40003, kSaveAs = 40004, kSave = 40005, kPrint = 40006, kExit = 40007, kRun = 40008,
  kViewAll = 40009, kManual = 40010, kAboutCmd = 40011, kViewOut = 40012, kViewRed = 40013,
  kViewRej = 40014, kViewInt = 40015,
};

void Register_Menus_And_Bars() {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = kMenu,
       .rows = {{.level = 0, .kind = Item_Popup, .caption = "File"},
                {.level = 1, .id = kNew, .caption = "New"},
                {.level = 1, .id = kOpen, .caption = "Open"},
                {.level = 1, .id = kSave, .caption = "Save"},
                {.level = 1, .id = kSaveAs, .caption = "Save As..."},
                {.level = 1, .kind = Item_Separator},
                {.level = 1, .id = kPrint, .caption = "Print"},
                {.level = 1, .kind = Item_Separator},
                {.level = 1, .id = kExit, .caption = "Exit"},
                {.level = 0, .id = kRun, .caption = "Run"},
                {.level = 0, .kind = Item_Popup, .caption = "View"},
                {.level = 1, .id = kViewOut, .caption = "Output File *.out"},
                {.level = 1, .id = kViewRed, .caption = "Input file *.red"},
                {.level = 1, .id = kViewInt, .caption = "Intensity File *.int"},
                {.level = 1, .id = kViewRej, .caption = "Rejected reflections *.rej"},
                {.level = 0, .kind = Item_Popup, .caption = "Help"},
                {.level = 1, .id = kManual, .caption = "Manual"},
                {.level = 1, .kind = Item_Separator},
                {.level = 1, .id = kAboutCmd, .caption = "About ..."}}}};
  static const std::vector<Toolbar_Resource> bars = {
      {.id = kToolbar,
       .buttons = {{.id = kNew, .tip = "New Data", .icon = "new"},
                   {.id = kOpen, .tip = "", .icon = "open"},
                   {.id = kSave, .tip = "Save a sifterc File", .icon = "save"},
                   {.id = kPrint, .tip = "Print a sifterc File", .icon = "print"},
                   {.id = 0},
                   {.id = kRun, .tip = "Run a calculation task", .icon = "run"},
                   {.id = kViewAll, .tip = "View the final Output Information", .icon = "view"},
                   {.id = 0},
                   {.id = kExit, .tip = "Quit of the Program", .icon = "exit"}}}};
  Register_Menus(menus);
  Register_Toolbars(bars);
}

void Enable(bool save, bool print, bool run) {
  kit::WMenuSetState(kSave, kit::Menu_Enabled, save ? 1 : 0);
  kit::WMenuSetState(kSaveAs, kit::Menu_Enabled, save ? 1 : 0);
  kit::WMenuSetState(kPrint, kit::Menu_Enabled, print ? 1 : 0);
  kit::WMenuSetState(kRun, kit::Menu_Enabled, run ? 1 : 0);
}

// The folder part of a chosen name becomes the working directory, the rest the file name,
// and the code is the file name up to its first ".".
void Take_File_Name(const std::string& chosen) {
  Program_State& s = State();
  const auto p = chosen.find_last_of(s.separator);
  if (p != std::string::npos) {
    s.working_directory = chosen.substr(0, p + 1);
    s.file_name = ftext::Trim_Line(chosen.substr(p + 1));
  } else {
    s.file_name = ftext::Trim_Line(chosen);
  }
  s.code = s.file_name.substr(0, s.file_name.find('.'));
  kit::WStatusBarText(2, s.working_directory);
  kit::WStatusBarText(4, s.file_name);
}

// The listing of a run of sifterc that stopped with an error, as that run left it: the
// listing of an earlier run (this one wrote none) or this run's as far as it went. While the
// file is as it was then, the viewer's title says so.
struct Listing_Mark {
  std::string name;
  osys::File_Attributes at;
  std::string note;
};
Listing_Mark& Marked_Listing() {
  static Listing_Mark m;
  return m;
}
void Mark_Listing(const std::string& name, const std::string& note) {
  Marked_Listing() = {name, osys::Get_Attributes(name), note};
}

void View_Text_File(const std::string& name_in) {
  const std::string name = ftext::Trim_Line(name_in.substr(0, std::min<std::size_t>(80, name_in.size())));
  if (!kit::IOsFileExists(name) || name.empty()) {
    gemlat::Info_Message("The file " + name + " does not exist!");
    return;
  }
  std::string title = "sifterc Text Editor";
  const Listing_Mark& mark = Marked_Listing();
  if (!mark.name.empty() && mark.name == name) {
    const osys::File_Attributes now = osys::Get_Attributes(name);
    if (now.size == mark.at.size && now.modified_ms == mark.at.modified_ms) title += " - " + name + ": " + mark.note;
  }
  int child = -1;
  kit::WindowOpenChild(child, kit::Window_Spec{.title = title});
  if (child < 0) return;
  kit::WEditFile(name);   // returns when the user closes the viewer
  kit::WindowCloseChild(child);
  kit::WindowSelect(0);
}

void Help() {
  const Program_State& s = State();
  const std::string root = ftext::Trim_Line(s.suite_folder);
  if (root.empty()) return;
  const std::string sep(1, s.separator);
  kit::WHelpFile(s.system_tag == "WIND" ? root + sep + "Help" + sep + "sifterc.chm"
                                        : root + sep + "Html" + sep + "sifterc.html");
}

void About() {
  kit::WDialogLoad(kAbout);
  kit::WDialogPutString(1032, "Version: July - 2010");
  kit::WDialogColour(1032, 0xFF0000, -1);   // blue text
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  kit::WDialogUnload(kAbout);
  kit::WDialogSelect(kDialog);
}

// What the dialog showed when its file was last read or written, or the document made new.
std::string g_saved_form;
void Mark_Form_Saved() { g_saved_form = kit::Dialog_Values(kDialog); }

// The input file read into the form, which shows it; false (after the box that says why)
// when it cannot be read.
bool Load_And_Show() {
  Load_Red_Document();
  if (State().end_request != 0) return false;
  Show_Red_Document();
  Enable(true, true, true);
  Mark_Form_Saved();
  return true;
}

void Open() {
  std::string name;
  kit::WSelectFile("sifterc Input Files (*.red) |*.red|", kit::Sel_Change_Dir, name, "Open sifterc Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  // A file that cannot be read leaves the document, its file and folder as they were.
  const Program_State before = State();
  Take_File_Name(name);
  if (!State().working_directory.empty()) kit::IOsDirChange(State().working_directory);
  if (!Load_And_Show()) {
    State() = before;
    if (!before.working_directory.empty()) kit::IOsDirChange(before.working_directory);
    kit::WStatusBarText(2, before.working_directory);
    kit::WStatusBarText(4, before.file_name);
  }
}

// Save As: the form into a file the user names (the chooser asks before it replaces one).
bool Save_As() {
  Take_Red_Document();
  if (State().end_request != 0) return false;
  Program_State& s = State();
  std::string name = ftext::Trim_Line(s.code).empty() ? std::string() : ftext::Trim_Line(s.code) + ".red";
  kit::WSelectFile("sifterc Input Files (*.red) |*.red|", kit::Sel_Save | kit::Sel_Change_Dir, name,
                   "Save sifterc Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return false;
  Take_File_Name(name);
  if (!s.working_directory.empty()) kit::IOsDirChange(s.working_directory);
  Save_Red_Document();
  if (s.end_request != 0) return false;
  Mark_Form_Saved();
  return true;
}

// The form into its own file, without asking for a name again.
bool Save_In_Place() {
  Take_Red_Document();
  if (State().end_request != 0) return false;
  Save_Red_Document();
  if (State().end_request != 0) return false;
  Mark_Form_Saved();
  return true;
}

// Save: a document read from a file, or saved into one, goes back into that file; a new
// document is given its name first (as by Save As).
bool Has_Own_File() { return !State().file_text.empty() && !ftext::Trim_Line(State().file_name).empty(); }
bool Save() { return Has_Own_File() ? Save_In_Place() : Save_As(); }

// Before the document is closed or replaced: its changes saved, dropped, or the document
// kept (false) when the user cancels or the save does not happen. The question names the
// file the document was read from or saved into, and Yes saves into it; a new document is
// given its name on the way.
bool Leave_Form() {
  const std::string file = Has_Own_File() ? ftext::Trim_Line(State().file_name) : std::string();
  return gemlat::Leave_Changed_Form(kit::Dialog_Values(kDialog) != g_saved_form, "document", file, "GUI sifterc Program",
                                    [] {
                                      const bool saved = Save();
                                      State().end_request = 0;
                                      return saved;
                                    });
}

// View "Input File *.red": the input file in the text window, once the form's changes are
// saved or dropped. A text saved there is read into the form again, so that Save does not
// write the form's older values over it; a text that cannot be read leaves the form.
void Edit_Input_File() {
  if (!Leave_Form()) return;
  const std::string name = ftext::Trim_Line(State().code) + ".red";
  const std::string before = osys::File_Text(name);
  View_Text_File(name);
  if (name != ftext::Trim_Line(State().file_name) || osys::File_Text(name) == before) return;
  const Program_State kept = State();
  if (!Load_And_Show()) State() = kept;
}

// The box of a run of sifterc that failed: its status, the last lines it wrote on its
// standard output and what it wrote on its standard error (the file, the line and the token
// it refused), and, when the run wrote no listing, that the one there is not shown.
std::string Failed_Run_Text(const std::string& code, int status, const std::string& output, const std::string& errors,
                            const std::string& stale_listing) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t a = 0;
    while (a < text.size()) {
      std::size_t b = text.find('\n', a);
      if (b == std::string::npos) b = text.size();
      std::string l = text.substr(a, b - a);
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
      const std::size_t first = l.find_first_not_of(' ');
      if (first != std::string::npos) out.push_back(l.substr(first));
      a = b + 1;
    }
    return out;
  };
  std::string text = "sifterc stopped with an error (status " + std::to_string(status) + ") on " + code + ".red:";
  const std::vector<std::string> said = lines(output);
  constexpr std::size_t kLast = 8;
  for (std::size_t i = said.size() > kLast ? said.size() - kLast : 0; i < said.size(); ++i) text += "\r\n" + said[i];
  for (const std::string& l : lines(errors)) text += "\r\n" + l;
  if (!stale_listing.empty()) text += "\r\n(" + stale_listing + " is not of this run: it is not shown)";
  return text;
}

void Run() {
  if (ftext::Trim_Line(State().code).empty()) {
    gemlat::Info_Message("The input file passed to sifterc program was empty!");
    return;
  }
  // sifterc reads the file: what the dialog shows is checked, and saved first when it is not
  // what the file holds (a file left as it was keeps its comments and its layout).
  Take_Red_Document();
  if (State().end_request != 0) return;
  if (Red_Document_Text(Document()) != State().file_text) {
    Save_Red_Document();
    if (State().end_request != 0) return;
    Mark_Form_Saved();
  }
  Document().output_code = Document().code;
  const std::string code = ftext::Trim_Line(State().code);
  const std::string listing = ftext::Trim_Line(Document().output_code) + ".out";
  const osys::File_Attributes before = osys::Get_Attributes(listing);
  kit::WCursorShape(1);
  // No input for the child: its closing prompt ends at once instead of waiting. What it says
  // is kept for the box of a run that fails.
  std::string errors, output;
  const int status = kit::IOsSuiteCommand({"sifterc", code}, kit::Os_Wait | kit::Os_No_Input, errors, output);
  kit::WCursorShape(0);
  if (status < 0) {
    gemlat::Error_Message("The program sifterc could not be started!");
    return;
  }
  // Only a listing this run wrote is its result: one an earlier run left is not shown as it.
  const osys::File_Attributes after = osys::Get_Attributes(listing);
  const bool written = after.exists && (!before.exists || after.modified_ms != before.modified_ms || after.size != before.size);
  if (status != 0) {
    if (written) Mark_Listing(listing, "the last run stopped with an error: its listing as far as it went");
    else if (after.exists) Mark_Listing(listing, "an earlier run's listing: the last run stopped with an error and wrote none");
    gemlat::Error_Message(Failed_Run_Text(code, status, output, errors, after.exists && !written ? listing : std::string()));
    if (written) View_Text_File(listing);   // the listing as far as the run got
    return;
  }
  if (!written) {
    if (after.exists) Mark_Listing(listing, "an earlier run's listing: the last run wrote none");
    gemlat::Error_Message("sifterc ended without writing its listing " + listing + ": the file there is not this run's");
    return;
  }
  Marked_Listing() = {};
  View_Text_File(listing);
}

void Do_Menu_Command(int id) {
  switch (id) {
    case kNew:
      if (!Leave_Form()) break;
      Clear_Red_Document();
      Enable(false, false, false);
      Show_Red_Document();
      Mark_Form_Saved();
      break;
    case kOpen:
      if (Leave_Form()) Open();
      break;
    case kSave: Save(); break;
    case kSaveAs: Save_As(); break;
    case kPrint:
      if (!ftext::Trim_Line(State().file_name).empty()) {
        kit::WPrintOptions(5, 2);
        kit::WPrintOptions(101, 85);
        if (!kit::IGrHardcopyTextFile(State().file_name))
          gemlat::Error_Message("The file " + State().file_name + " could not be printed!");
      }
      break;
    case kExit:
      if (Leave_Form()) State().end_request = -1;
      break;
    case kRun: Run(); break;
    case kViewOut:
    case kViewAll:   // the tool bar's "View the final Output Information": the listing
      View_Text_File(ftext::Trim_Line(Document().output_code) + ".out");
      break;
    case kViewRed: Edit_Input_File(); break;
    case kViewInt: View_Text_File(ftext::Trim_Line(Document().output_code) + ".int"); break;
    case kViewRej: View_Text_File(ftext::Trim_Line(Document().output_code) + ".rej"); break;
    case kManual: Help(); break;
    case kAboutCmd: About(); break;
    default: break;
  }
}

void Browse() {
  std::string name;
  kit::WSelectFile("Reflection Files (*.hkl) |*.hkl|*.int|", kit::Sel_Must_Exist, name,
                   "Select Reflections Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  kit::WDialogSelect(kDialog);
  kit::WDialogPutString(1011, name);
  kit::WMenuSetState(kSave, kit::Menu_Enabled, 1);
  kit::WMenuSetState(kSaveAs, kit::Menu_Enabled, 1);
  kit::WMenuSetState(kRun, kit::Menu_Enabled, 1);
}

std::string Today() {
  const osys::Date_Time t = osys::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
  return buf;
}

}  // namespace

int Run_Sifter(const std::vector<std::string>& args) {
  kit::Kit_Init();
  Register_Sifter_Resources();
  Register_Menus_And_Bars();
  Program_State& s = State();
  s = Program_State{};
  Clear_Red_Document();
  s.separator = kit::Os_Separator();
  s.system_tag = s.separator == '\\' ? "WIND" : "UNIX";
  const std::string current = kit::IOsDirName();
  if (!args.empty() && !ftext::Trim_Line(args[0]).empty()) {
    const std::string a = args[0];
    const auto p = a.find_last_of(s.separator);
    if (p != std::string::npos) {
      s.working_directory = a.substr(0, p + 1);
      s.file_name = ftext::Trim_Line(a.substr(p + 1));
    } else {
      s.file_name = ftext::Trim_Line(a);
    }
  }
  if (s.working_directory.empty()) s.working_directory = current;
  else kit::IOsDirChange(s.working_directory);
  if (!s.file_name.empty()) s.code = s.file_name.substr(0, s.file_name.find('.'));

  kit::WindowOpen({.title = "GUI sifterc Program", .menu = kMenu, .dialog = kDialog});
  kit::WMenuToolbar(kToolbar, 1);
  static const int status_widths[] = {1000, 5500, 650, 1400, 420, -1};
  kit::WStatusBarParts(6, status_widths);
  kit::WStatusBarText(1, "Work Directory:");
  kit::WStatusBarText(2, s.working_directory);
  // The status bar names the input file; the form's code is that of the output files.
  kit::WStatusBarText(3, "Input File:");
  kit::WStatusBarText(4, s.file_name);
  kit::WStatusBarText(5, "Date:");
  kit::WStatusBarText(6, Today());
  s.suite_folder = kit::IOsVariable("RIVANO");
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::WDialogSelect(kDialog);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  Enable(false, false, false);
  if (!s.file_name.empty()) {
    Load_Red_Document();
    if (s.end_request != 0) {
      // The reader's box has said why: the window stays, on an empty document.
      s.end_request = 0;
      Clear_Red_Document();
    } else {
      Show_Red_Document();
      Enable(true, true, true);
    }
  }
  Show_Red_Document();
  Mark_Form_Saved();

  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    if (kind == kit::Msg_Menu_Select) {
      Do_Menu_Command(m.value1);
      if (s.end_request == -1) break;
      s.end_request = 0;
    } else if (kind == kit::Msg_Field_Changed) {
      Handle_Field_Change(m.value1, m.value2);
    } else if (kind == kit::Msg_Push_Button) {
      if (m.value1 == 1012) Browse();
      else if (m.value1 == 9) Help();
    } else if (kind == kit::Msg_Close_Request) {
      // the main window's close box (Escape leaves the form as it is)
      if (m.win == 0 && Leave_Form()) break;
    }
  }
  kit::Kit_Close();
  return 0;
}

}  // namespace sifter
