#include "refine/gui/gui_program.h"
#include "refine/gui/live_plot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/command_line.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_io.h"
#include "refine/drive/run_driver.h"
#include "refine/model/stop_request.h"

namespace rivanow {
namespace {

constexpr int kLineLength = 512;

std::string Left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(ftext::Trim(s.substr(i)));
}

bool Exists(const std::string& f) {
  struct stat st {};
  return !f.empty() && ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string With_Separator(std::string s, char sep) {
  s = std::string(ftext::Trim(s));
  if (!s.empty() && s.back() != sep) s += sep;
  return s;
}

// The folder of a file chosen in a selection that makes the file's folder current becomes
// the working folder (kept in the last-directory file): the folder the name holds, or the
// current folder for a name without one, as a chooser answers a file of its own folder.
void Take_Chosen_Folder(const Split_Path& sp) {
  Gui_State& st = State();
  if (sp.Folder.empty()) {
    st.Working_Folder = With_Separator(kit::IOsDirName(), st.Path_Separator);
    return;
  }
  st.Working_Folder = sp.Folder;
  kit::IOsDirChange(sp.Folder);
}

// The words of message lines for a box: without the listing's arrows, its column pointers
// and the blanks before them, one line each.
std::string Box_Text(const std::vector<std::string>& lines) {
  std::string box;
  for (const std::string& l : lines) {
    std::string words = Left(l);
    if (words.rfind("=>", 0) == 0) words = Left(words.substr(2));
    if (words.empty() || words.find_first_not_of("^-") == std::string::npos) continue;
    box += words + "\n";
  }
  if (!box.empty()) box.pop_back();
  return box;
}

// The screen of the windowed program: lines go to the text window without their leading
// blanks, the stop box is a message box, and a prompt gets a blank answer. The box of a
// stop says what the stop's record says (the lines that name the file, the line and the
// field), as the messages window and the listing do, not only its last words.
class Window_Sink : public rivano::Message_Sink {
 public:
  void Screen_Line(std::string_view text) override {
    Gui_State& st = State();
    if (st.Text_Window < 0 || !kit::Window_Exists(st.Text_Window)) {
      // the window was closed: the line is kept for when it is shown again
      st.Messages_Text += Left(text) + "\n";
      return;
    }
    const int was = kit::Current_Window();
    kit::WindowSelect(st.Text_Window);
    kit::WEditPutTextPart(Left(text) + "\n", kit::Editor_Length() + 1);
    kit::WindowSelect(was);
  }
  std::string Input_Line() override { return std::string(); }
  void Fatal_Line(std::string_view text) override { fatal_.emplace_back(text); }
  void Stop_Warning_Box(std::string_view text, bool stop) override {
    std::string shown(ftext::Trim(text));
    if (stop && !fatal_.empty()) {
      const std::string record = Box_Text(fatal_);
      const std::string last = Box_Text({shown});
      shown = record;
      if (!last.empty() && (record.size() < last.size() || record.compare(record.size() - last.size(), last.size(), last) != 0))
        shown += "\n" + last;
    }
    fatal_.clear();
    kit::WMessageBox(kit::Box_Ok, stop ? kit::Icon_Stop : kit::Icon_Exclamation, 1, shown, "Stop/Warning Box");
  }
  void Error_Box(std::string_view text, std::string_view title) override {
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, ftext::Trim(text), title);
  }
  // A new run's stop says nothing of what an earlier one recorded.
  void Forget_Fatal_Lines() { fatal_.clear(); }

 private:
  std::vector<std::string> fatal_;
};

Window_Sink& Sink() {
  static Window_Sink s;
  return s;
}

void Show_Error(const std::string& text) { rivano::Show_Error_Box(text); }

// The messages window, with the lines written while it was closed; open behind another
// window, before it.
void Open_Messages_Window() {
  Gui_State& st = State();
  if (st.Text_Window >= 0 && kit::Window_Exists(st.Text_Window)) {
    kit::Window_To_Front(st.Text_Window);
    return;
  }
  kit::Window_Spec text;
  text.title = "Rivano Program: messages";
  kit::WindowOpenChild(st.Text_Window, text);
  if (st.Text_Window >= 0) {
    kit::WindowSelect(st.Text_Window);
    kit::WEditFile("", kit::Edit_Modeless | kit::Edit_Log);   // the program's lines: no file of the user's
    if (!st.Messages_Text.empty()) kit::WEditPutTextPart(st.Messages_Text, 1);
    st.Messages_Text.clear();
  }
  kit::WindowSelect(0);
}

// The close box of the messages window closes it; its lines are kept.
void Close_Messages_Window() {
  Gui_State& st = State();
  if (st.Text_Window < 0 || !kit::Window_Exists(st.Text_Window)) return;
  st.Messages_Text = kit::Editor_Text(st.Text_Window);
  kit::WindowCloseChild(st.Text_Window);
  st.Text_Window = -1;
  kit::WindowSelect(0);
}

void Mark_Mode(int mode) {
  State().Run_Mode = mode;
  kit::WMenuSetState(kMenuSequential, kit::Menu_Checked, mode == 1 ? 1 : 0);
  kit::WMenuSetState(kMenuNormal, kit::Menu_Checked, mode == 1 ? 0 : 1);
}

// Run is offered only once a control file has been named, and not for one that could not be
// read.
void Update_Run_Item() {
  const Gui_State& st = State();
  kit::WMenuSetState(kMenuRun, kit::Menu_Enabled, st.Run_File_Code.empty() || st.Control_Read_Failed ? 0 : 1);
}

void Save_Last_Directory() {
  Gui_State& st = State();
  if (!st.Dir_File_Usable) return;
  const Last_Directory_Lines lines = Last_Directory_Of(st.Working_Folder, st.Run_File_Code, st.Path_Separator);
  if (lines.Folder.empty()) return;   // no folder known yet: the file of an earlier session stays
  if (!Write_Last_Directory(st.Dir_File, lines.Folder, lines.Code)) st.Dir_File_Usable = false;
}

// The stop of a run: the engine's stop routine ends the run, not the program.
struct Run_Stopped {
  int status = 1;
};

// Runs one run, or one series, of the engine: a stop in it (a control file that cannot be
// read, a file that cannot be opened, a singular matrix, the user's stop request) ends it
// after its box, and the program waits for the next command with its windows as they are.
// What the stopped run left open is closed (a file it was writing to replace another
// abandoned). True when the run came to its end.
bool Run_Until_Stop(const std::function<void()>& run) {
  Sink().Forget_Fatal_Lines();
  osys::Set_Stop_Hook([](int status) { throw Run_Stopped{status}; });
  bool ended = true;
  try {
    run();
  } catch (const Run_Stopped&) {
    ended = false;
  }
  osys::Set_Stop_Hook({});
  if (!ended) {
    rivano::Abandon_Stopped_Run();
    rivano::Message_Unit = units::STDOUT_UNIT;
    Sink().Forget_Fatal_Lines();
  }
  State().Last_Run_Stopped = !ended;
  return ended;
}

void Start_Run() {
  Gui_State& st = State();
  Start_Live_Plot_Run();
  if (st.Run_Mode == 1) {
    // A series is a multi-pattern one when its line names one; a flag left by an earlier
    // control file would run every number of the series, files or not.
    st.Multi_Pattern_File = st.Sequential_Command_Line.find("multi_pattern") != std::string::npos;
    // The series names its own control file: an earlier file that could not be read no
    // longer holds Run back (a series not started keeps what was loaded).
    bool started = false;
    Run_Until_Stop([&] { started = Run_Sequential_Mode(st.Sequential_Command_Line); });
    if (started) st.Control_Read_Failed = false;
    Reset_Live_Plot();
    kit::Show_Now();
    Update_Run_Item();
    return;
  }
  for (const std::string& line : Banner_Lines(st.Os_Tag, st.Os_Flavour)) Sink().Screen_Line(line);
  rivano::Run_Request request;
  request.Code = st.Run_File_Code;
  request.Data_Name = st.Data_Name;
  request.Data_Ext = st.Data_Ext;
  // The code's own .dat file is the engine's default: handed over as the console program
  // hands it (no extension), the run's files name it as the console program's do.
  if (request.Data_Name == request.Code && request.Data_Ext == ".dat") request.Data_Ext.clear();
  request.Live_Plot = 1;
  // A run whose cycles drew no picture (its patterns calculated once) shows them as it left
  // them.
  if (Run_Until_Stop([&] { rivano::Run_Refinement(request); })) Picture_Finished_Run();
  Reset_Live_Plot();
  kit::Show_Now();
}

// The data-file search, and the data-file selector when no file of the code exists. False
// when the user cancels the selector (name and extension are then blank, and the messages
// window says so). The run's files are those of the control file's folder, which stays the
// working folder: a data file chosen in another folder is taken by its path.
bool Search_Data_File() {
  Gui_State& st = State();
  if (Find_Data_File(st.Run_File_Code, st.Data_Name, st.Data_Ext)) return true;
  const std::string folder = kit::IOsDirName();
  std::string chosen = st.Working_Folder;
  kit::WSelectFile("Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|", kit::Sel_Must_Exist, chosen,
                   "Select data file");
  kit::IOsDirChange(folder);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    st.Data_Name.clear();
    st.Data_Ext.clear();
    rivano::Write_Screen_Line("No data file was chosen for " + st.Run_File_Code +
                              ".pcr: nothing is run (Load asks again, and Run runs it once its data file is beside it)");
    return false;
  }
  Split_Path sp = Split_File_Path(chosen, st.Path_Separator);
  if (sp.Folder == With_Separator(folder, st.Path_Separator)) sp.Folder.clear();   // a file beside the control file
  const std::size_t dot = sp.Name.rfind('.');
  if (dot != std::string::npos) {
    st.Data_Name = sp.Folder + sp.Name.substr(0, dot);
    st.Data_Ext = sp.Name.substr(dot);
  } else {
    st.Data_Name = sp.Folder + sp.Name;
    st.Data_Ext.clear();
  }
  return true;
}

// Replaces target by a copy of source through a temporary file in target's folder.
bool Replace_By_Copy(const std::string& source, const std::string& target) {
  const std::string tmp = target + ".tmp~";
  if (!kit::IOsCopyFile(source, tmp)) {
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The first item of a line read as an integer: blanks skipped, the item ending at a blank,
// comma or slash; false when there is no item or it is not a whole integer.
bool First_Integer(const std::string& line, int& value) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  std::size_t j = i;
  while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '/' &&
         line[j] != '\r')
    ++j;
  if (j == i) return false;
  return kit::Parse_Integer(std::string_view(line).substr(i, j - i), value);
}

// The whole of a file; false when it cannot be opened (a control file is small).
bool Read_File(const std::string& name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// The lines of a text without their line ends (a CR before LF dropped).
std::vector<std::string> Text_Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find('\n', i);
    if (j == std::string_view::npos) j = text.size();
    std::string l(text.substr(i, j - i));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
    i = j + 1;
  }
  return lines;
}

// Load in normal mode; false when the user cancels either selector or declines the
// replacement of the control file by its .new.
bool Select_Control_File() {
  Gui_State& st = State();
  Mark_Mode(0);
  // What was loaded before stays loaded, folder included, until the new file has been read.
  const Gui_State before = st;
  const std::string folder_before = kit::IOsDirName();
  std::string chosen = st.Working_Folder;
  kit::WSelectFile("PCR files|*.pcr;*.new|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, chosen,
                   "Select input PCR file");
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::IOsDirChange(folder_before);
    return false;
  }
  st.Data_Name.clear();
  const Split_Path sp = Split_File_Path(chosen, st.Path_Separator);
  Take_Chosen_Folder(sp);
  std::string name = sp.Name;
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
    // A .new holds the values of a run whose chi-square got worse: it replaces the user's
    // control file only when the user says so.
    const std::string pcr = name.substr(0, dot) + ".pcr";
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2,
                     "Replace " + pcr + " by a copy of " + name + "?", "Load PCR File");
    if (kit::Exit_Button() != kit::Exit_Ok) return false;
    if (!Replace_By_Copy(name, pcr)) {
      Show_Error("! Error copying " + name + " to " + pcr + " !");
      return false;
    }
    name = pcr;
  }
  st.Multi_Pattern_File = false;
  int job = 0;
  std::string text;
  const std::size_t cut = name.rfind('.');
  st.Run_File_Code = cut == std::string::npos ? name : name.substr(0, cut);
  st.Control_Read_Failed = false;
  std::vector<std::string> failure;
  if (!Read_File(name, text)) {
    failure = {" Error opening the " + name + " file: " + std::string(std::strerror(errno))};
  } else {
    const Control_Head head = Scan_Load_Head(text);
    st.Multi_Pattern_File = head.Multi_Pattern;
    job = head.Job;
    if (head.Read_Error) {
      failure = head.Error_Lines;
      failure.insert(failure.begin(), " Error reading the " + name + " file:");
    }
  }
  if (!failure.empty()) {
    // The reason goes to the messages window and the box, as the console program gives it;
    // nothing more is asked. The file loaded before stays loaded (its folder the current
    // one again, Run offered for it); Edit PCR opens the file that could
    // not be read, to mend it.
    st.Failed_Control_File = (sp.Folder.empty() ? With_Separator(kit::IOsDirName(), st.Path_Separator) : sp.Folder) + name;
    st.Run_File_Code = before.Run_File_Code;
    st.Data_Name = before.Data_Name;
    st.Data_Ext = before.Data_Ext;
    st.Multi_Pattern_File = before.Multi_Pattern_File;
    st.Control_Read_Failed = before.Control_Read_Failed;
    st.Working_Folder = before.Working_Folder;
    kit::IOsDirChange(folder_before);
    Update_Run_Item();
    // The pattern window shows no picture of another run over the name of a file that could
    // not be read.
    Clear_Live_Plot();
    for (const std::string& l : failure) rivano::Write_Screen_Line(l);
    Show_Error(Box_Text(failure));
    return false;
  }
  st.Failed_Control_File.clear();
  Update_Run_Item();
  if (job == 2 || std::abs(job) == 3 || st.Multi_Pattern_File || st.Run_Mode == 1) {
    st.Data_Name = st.Run_File_Code;
    st.Data_Ext.clear();
    return true;
  }
  if (Search_Data_File()) return true;
  Clear_Live_Plot();   // nothing of the file before stays over a file loaded without data
  return false;
}

// A first argument naming a control file, and the optional data file after it.
void Command_Line_Run(const std::vector<std::string>& args) {
  Gui_State& st = State();
  const std::string arg = Unquote(args[0]);
  const std::string path = (!arg.empty() && arg[0] == st.Path_Separator) ? arg : st.Working_Folder + arg;
  const Split_Path sp = Split_File_Path(path, st.Path_Separator);
  st.Working_Folder = sp.Folder;
  if (!sp.Folder.empty()) kit::IOsDirChange(sp.Folder);
  st.Run_File_Code = Control_Code_Of(sp.Name);
  Update_Run_Item();
  st.Multi_Pattern_File = false;
  const std::string pcr = st.Run_File_Code + ".pcr";
  std::string text;
  if (!Read_File(pcr, text)) {
    // One message, and the program waits with nothing loaded (Load names another file).
    Show_Error(Exists(pcr) ? "! The control file " + pcr + " cannot be read !"
                           : "! The control file " + pcr + " is not there (folder " + st.Working_Folder + ") !");
    st.Run_File_Code.clear();
    Update_Run_Item();
    return;
  } else {
    const Control_Head head = Scan_Command_Line_Head(text);
    st.Multi_Pattern_File = head.Multi_Pattern;
    if (head.Calculation) st.Data_Name = st.Run_File_Code;
  }
  bool found = st.Multi_Pattern_File;
  if (!found && args.size() > 1) {
    Data_File_Argument(args[1], st.Data_Name, st.Data_Ext);
    found = !st.Data_Name.empty() && (Exists(st.Data_Name + st.Data_Ext) || Exists(st.Data_Name + ".int"));
  }
  // No data file chosen: nothing is run (the messages window says so); Load or Run later.
  if (!found && !Search_Data_File()) {
    Mark_Mode(0);
    return;
  }
  Mark_Mode(0);
  Start_Run();
  st.Run_Made = true;
}

// The pattern of the live plot, chosen among the run's patterns (the control file's plot
// pattern first); the picture of a finished run changes at once.
void Choose_Plot_Pattern() {
  const int patterns = Live_Plot_Patterns();
  kit::WDialogLoad(kPatternDialog);
  kit::WDialogRangeInteger(kPatternNumber, 1, patterns);
  kit::WDialogPutInteger(kPatternNumber, Live_Plot_Pattern());
  kit::WDialogSetField(kPatternNumber);   // the number typed at once replaces the one shown
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  const bool ok = kit::Exit_Button() == kPatternOk;
  // a number that does not read, or one beyond the run's patterns, is said, not passed over
  int chosen = 0;
  kit::Kit_Clear_Error();
  if (ok) kit::WDialogGetInteger(kPatternNumber, chosen);
  const bool read = kit::Kit_Error() == kit::Err_None;
  kit::WDialogUnload(kPatternDialog);
  if (!ok) return;
  if (!read || chosen < 1 || chosen > patterns) {
    Show_Error("The run has " + std::to_string(patterns) + (patterns == 1 ? " pattern" : " patterns") +
               ": choose a pattern from 1 to " + std::to_string(patterns));
    return;
  }
  State().Plot_Pattern = chosen;
  Choose_Live_Plot_Pattern(chosen);
}

void Edit_Pcr() {
  Gui_State& st = State();
  std::string file = st.Failed_Control_File;
  if (file.empty() && !ftext::Trim(st.Run_File_Code).empty()) file = std::string(ftext::Trim(st.Run_File_Code)) + ".pcr";
  if (file.empty()) {
    // Nothing to edit yet: the user is told how to name a file.
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1,
                     "No control file is loaded yet.\nLoad one first (Load), then Edit PCR opens it in the editor.",
                     "Edit PCR");
    return;
  }
  if (kit::IOsSuiteCommand({"cardel", file}) < 0) Show_Error("! Error starting the editor cardel for " + file + " !");
}

// The mouse on the live plot: a rectangle dragged with the left button zooms into it (a
// click without dragging does nothing), the right button shows the whole pattern again.
void Plot_Mouse(int kind, const kit::Win_Message& msg) {
  static bool dragging = false;
  static double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int win = Plot_Window();
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    kit::IGrSelect(kit::Target_Window, win);
    kit::IGrColour("Red");
    kit::IGrPlotMode(kit::Plot_Xor);
    x0 = x1 = msg.gx;
    y0 = y1 = msg.gy;
    dragging = true;
    kit::Message_Enable(kit::Msg_Mouse_Move, true);
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
  } else if (kind == kit::Msg_Mouse_Move && dragging) {
    kit::IGrSelect(kit::Target_Window, win);
    kit::IGrRectangle(x0, y0, x1, y1);
    x1 = msg.gx;
    y1 = msg.gy;
    kit::IGrRectangle(x0, y0, x1, y1);
  } else if (kind == kit::Msg_Mouse_Up && dragging) {
    dragging = false;
    kit::IGrSelect(kit::Target_Window, win);
    kit::IGrRectangle(x0, y0, x1, y1);
    kit::IGrPlotMode(kit::Plot_Normal);
    kit::Message_Enable(kit::Msg_Mouse_Move, false);
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    if (std::abs(msg.gx - x0) <= 0.001 && std::abs(msg.gy - y0) <= 0.001) return;
    Zoom_Plot(x0, y0, msg.gx, msg.gy);
  } else if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    Reset_Plot_Zoom();
  } else if (kind == kit::Msg_Expose) {
    Repaint_Plot();
  } else if (kind == kit::Msg_Resize) {
    Redraw_Plot();
  }
}

void Start_Up(const std::vector<std::string>& args) {
  Gui_State& st = State();
  st = Gui_State{};
  // The system of the banner: this build's own.
  const std::string tag = rivano::Short_OS_Tag();
  if (tag == "WIN") {
    st.Os_Tag = "WIND";
    st.Os_Flavour = "WIN";
  } else if (tag == "MAC") {
    st.Os_Flavour = "MAC";
  }
  st.Path_Separator = kit::Os_Separator();
  st.Suite_Folder = With_Separator(kit::IOsVariable(st.Os_Tag == "WIND" ? "RIVANO" : "HOME"), st.Path_Separator);
  st.Dir_File = st.Suite_Folder + (st.Os_Tag == "WIND" ? "rivano.dir" : ".rivano_dir");
  {
    std::ifstream dim(st.Suite_Folder + "rivano.dim");
    if (dim) {
      std::stringstream ss;
      ss << dim.rdbuf();
      st.Window_Fraction = Window_Fraction_From(ss.str());
    }
  }
  if (args.empty()) {
    std::ifstream dir(st.Dir_File);
    if (dir) {
      std::string line;
      if (ftext::Get_Line(dir, line)) st.Working_Folder = With_Separator(Left(line), st.Path_Separator);
      st.Dir_File_Usable = true;
    } else {
      st.Dir_File_Usable = Open_Last_Directory(st.Dir_File);
    }
  } else {
    st.Working_Folder = With_Separator(kit::IOsDirName(), st.Path_Separator);
    st.Dir_File_Usable = Open_Last_Directory(st.Dir_File);
  }
  if (!st.Working_Folder.empty()) kit::IOsDirChange(st.Working_Folder);

  kit::Kit_Init();
  Forget_Plot_Window();
  Register_Resources();
  kit::Window_Spec main;
  main.title = "Rivano Program";
  main.width = static_cast<int>(std::lround(kit::Screen_Width() * st.Window_Fraction));
  main.height = static_cast<int>(std::lround(kit::Screen_Height() * st.Window_Fraction));
  kit::WindowOpen(main);
  kit::WMenu(kMainMenu);
  Clear_Live_Plot();   // no pattern calculated yet
  Open_Messages_Window();
  Update_Run_Item();
  rivano::Set_Message_Sink(&Sink());
  rivano::Message_Unit = 6;
  // Between cycles the windows are painted again, and a stop or finish request is read.
  rivano::Between_Cycles() = rivano::Between_Cycles_Hooks{[](int cycle) {
                                                            Update_Live_Plot(cycle);
                                                            kit::Show_Now();
                                                          },
                                                          [](int& cycle) { rivano::Check_Stop_Request(cycle); }};
}

}  // namespace

Gui_State& State() {
  static Gui_State s;
  return s;
}

Split_Path Split_File_Path(std::string_view path, char separator) {
  path = path.substr(0, ftext::Len_Trim(path));
  const std::size_t i = path.rfind(separator);
  if (i == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, i + 1)), std::string(path.substr(i + 1))};
}

std::string Control_Code_Of(std::string_view name) {
  name = ftext::Trim(name);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1, 3);
    if (ext == "pcr" || ext == "PCR" || ext == "Pcr" || ext == "PCr") return std::string(name.substr(0, dot));
  }
  return std::string(name);
}

double Window_Fraction_From(std::string_view dim_text) {
  std::istringstream in{std::string(dim_text)};
  std::string line;
  while (ftext::Get_Line(in, line)) {
    if (ftext::Lower(line).find("shorten") == std::string::npos) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return 0.7;
    double f = 0;
    if (!kit::Parse_Real(line.substr(eq + 1), f) || !std::isfinite(f) || f <= 0.1 || f > 1.0) return 0.7;
    return f;
  }
  return 0.7;
}

bool Write_Last_Directory(const std::string& file, std::string_view folder, std::string_view code) {
  const std::string text = std::string(ftext::Trim(folder)) + '\n' + std::string(ftext::Trim(code)) + '\n';
  {
    // A file that already holds the text is left as it is.
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::string old(text.size() + 1, '\0');
      in.read(old.data(), static_cast<std::streamsize>(old.size()));
      if (static_cast<std::size_t>(in.gcount()) == text.size() && old.compare(0, text.size(), text) == 0) return true;
    }
  }
  return osys::Write_File_Atomically(file, text);
}

bool Open_Last_Directory(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) return S_ISREG(st.st_mode) && ::access(file.c_str(), W_OK) == 0;
  // Written whole later (a temporary renamed over it), so its folder must take a new file.
  const std::size_t sep = file.find_last_of('/');
  const std::string folder = sep == std::string::npos ? std::string(".") : sep == 0 ? std::string("/") : file.substr(0, sep);
  struct stat dir {};
  return ::stat(folder.c_str(), &dir) == 0 && S_ISDIR(dir.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

Last_Directory_Lines Last_Directory_Of(std::string_view working_folder, std::string_view code, char separator) {
  const std::string folder(ftext::Trim(working_folder));
  const Split_Path sp = Split_File_Path(ftext::Trim(code), separator);
  if (sp.Folder.empty()) return {folder, sp.Name};
  if (sp.Folder[0] == separator) return {sp.Folder, sp.Name};
  return {With_Separator(folder, separator) + sp.Folder, sp.Name};
}

bool Find_Data_File(std::string_view code, std::string& name, std::string& ext) {
  static const char* const suffixes[] = {".dat", ".uxd", ".int", "1.int", ".udf", ".csv", ".xrdml", ".xys"};
  const std::string c(ftext::Trim(code));
  if (c.empty()) return false;
  for (const char* s : suffixes) {
    if (!Exists(c + s)) continue;
    name = c;
    ext = std::string(s) == "1.int" ? ".int" : s;
    return true;
  }
  return false;
}

Control_Head Scan_Command_Line_Head(std::string_view text) {
  Control_Head h;
  const std::vector<std::string> lines = Text_Lines(text);
  std::size_t i = 0;
  for (int n = 0; n < 10 && i < lines.size(); ++n, ++i) {
    if (lines[i].find("NPATT") != std::string::npos) {
      h.Multi_Pattern = true;
      break;
    }
    if (lines[i].find("!Job") != std::string::npos) {
      // The job line itself is not counted among the ten.
      if (++i >= lines.size()) break;
      int job = 0;
      if (First_Integer(lines[i], job) && (std::abs(job) == 2 || std::abs(job) == 3)) {
        h.Job = job;
        h.Calculation = true;
        h.Multi_Pattern = true;
        break;
      }
    }
  }
  return h;
}

namespace {

// The reader's own message for a job line whose first item is not an integer (line is its
// number, from 1).
std::vector<std::string> Job_Line_Error(const std::string& text, int line) {
  gemlat::Init_FindFMT(line - 1);
  std::string l = ftext::Adjustl(ftext::Fixed(text, std::max<std::size_t>(512, text.size())));
  std::string format(512, ' ');
  gemlat::FindFMT(0, l, "I", format);
  std::vector<std::string> out;
  for (int k = 0; k < gemlat::FindFMT_Messages.Count && k < 5; ++k)
    out.emplace_back(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(k)]));
  if (out.empty()) out.push_back(" FindFMT: the job code (an integer) cannot be read !");
  const std::string where = fortio::Format("(A,I6,A)", " => Please check your input file at line: ", line, " !");
  if (out.back().find("Please check your input file") == std::string::npos) out.push_back(where);
  gemlat::Init_FindFMT();
  return out;
}

}  // namespace

Control_Head Scan_Load_Head(std::string_view text) {
  Control_Head h;
  const std::vector<std::string> lines = Text_Lines(text);
  if (lines.empty()) {
    h.Read_Error = true;
    h.Error_Lines = {"  Error reading the *.PCR at the first line: the file is empty"};
    return h;
  }
  for (std::size_t i = 1;; ++i) {
    if (i >= lines.size()) {
      h.Read_Error = true;
      h.Error_Lines = {" => The file ends at line " + std::to_string(lines.size()) +
                       " before its job line (Job Npr Nph ...) !"};
      break;
    }
    const std::string& line = lines[i];
    if (line.compare(0, 5, "NPATT") == 0) {
      h.Multi_Pattern = true;
      continue;
    }
    if ((!line.empty() && line[0] == '!') || line.compare(0, 5, "W_PAT") == 0) continue;
    int job = 0;
    if (First_Integer(line, job)) {
      h.Job = job;
    } else {
      h.Read_Error = true;
      h.Error_Lines = Job_Line_Error(line, static_cast<int>(i) + 1);
    }
    break;
  }
  return h;
}

std::string Unquote(std::string_view arg) {
  const std::size_t q = arg.find('"');
  if (q == std::string_view::npos) return std::string(arg);
  const std::size_t last = arg.rfind('"');
  return last > q ? std::string(arg.substr(q + 1, last - q - 1)) : std::string();
}

void Data_File_Argument(std::string_view arg, std::string& name, std::string& ext) {
  const std::string data = Left(Unquote(arg));
  if (const std::size_t dot = data.rfind('.'); dot != std::string::npos) {
    name = data.substr(0, dot);
    ext = data.substr(dot);
  } else {
    name = data;
    ext = ".dat";
  }
}

std::vector<std::string> Banner_Lines(std::string_view os_tag, std::string_view os_flavour) {
  std::string system = "              (Multi_Pattern:  Linux-version)";
  if (os_tag == "WIND") system = "              (Multi_Pattern: Windows-version)";
  else if (os_flavour == "MAC") system = "              (Multi_Pattern:  MAC OS-version)";
  const std::string stars = "  " + std::string(58, '*');
  return {" ",
          stars,
          "  ** PROGRAM Rivano (Version 6.00) **",
          stars,
          "                  M U L T I -- P A T T E R N",
          "       Rietveld, Profile Matching & Integrated Intensity",
          "           Refinement of X-ray and/or Neutron Data",
          system,
          " "};
}

int Run_Gui_Program(const std::vector<std::string>& args) {
  Start_Up(args);
  Gui_State& st = State();
  if (!args.empty()) {
    const std::string first = ftext::Lower(std::string_view(args[0]).substr(0, 3));
    if (first == "seq" || first == "cyc") {
      // A name with a blank stands in double quotes, as the series reads it back.
      st.Sequential_Command_Line =
          osys::Join_Command_Words(std::vector<std::string>(args.begin() + 1, args.end()), kLineLength);
      Mark_Mode(1);
      if (st.Sequential_Command_Line.find("multi_pattern") != std::string::npos) st.Multi_Pattern_File = true;
      Start_Run();
      st.Run_Made = true;
    } else {
      Command_Line_Run(args);
    }
  }
  while (true) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == kit::Msg_Menu_Select) {
      switch (msg.value1) {
        case kMenuLoad:
          if (st.Run_Mode == 1) {
            st.Sequential_Command_Line.clear();
            Start_Run();
            st.Run_Made = true;
          } else if (Select_Control_File()) {
            // The pattern window shows the run of the file loaded, or nothing when its
            // reader refuses it: no picture of the run before.
            Clear_Live_Plot();
            Start_Run();
            st.Run_Made = true;
          }
          break;
        case kMenuEditPcr: Edit_Pcr(); break;
        case kMenuPlotPattern: Choose_Plot_Pattern(); break;
        case kMenuSequential: Mark_Mode(1); break;
        case kMenuNormal: Mark_Mode(0); break;
        case kMenuRun:
          if (st.Run_File_Code.empty()) break;
          Save_Last_Directory();
          Start_Run();
          break;
        case kMenuShowMessages: Open_Messages_Window(); break;
        case kMenuShowPlot: Show_Plot_Window(); break;
        case kMenuExit: kind = kit::Msg_Close_Request; break;
        default: break;
      }
    }
    // The mouse zooms the plot of a run; a repaint or a resize of the window is taken
    // before any run too (it may show that no pattern has been calculated yet).
    if (Plot_Exists() && msg.win == Plot_Window() &&
        (st.Run_Made || kind == kit::Msg_Expose || kind == kit::Msg_Resize))
      Plot_Mouse(kind, msg);
    if (kind == kit::Msg_Close_Request && msg.win != 0) {
      if (msg.win == st.Text_Window) Close_Messages_Window();
      else if (Plot_Exists() && msg.win == Plot_Window()) Close_Plot_Window();
      continue;
    }
    if (kind == kit::Msg_Close_Request && msg.win == 0) {
      Save_Last_Directory();
      kit::Kit_Close();
      // A session whose last run was stopped ends as a failed run does: a program that
      // started this one and waits for it does not go on as if the run had written its files.
      return st.Last_Run_Stopped ? 1 : 0;
    }
  }
}

}  // namespace rivanow
