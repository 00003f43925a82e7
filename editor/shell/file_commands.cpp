// File commands: load, open, reload, new, close, save, save as, print, the view menu, the
// unsaved-file editor and the run of the refinement program.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/patterns/pattern_slots.h"
#include "editor/shell/editor_shell.h"
#include "editor/shell/resources.h"
#include "editor/frame/settings.h"
#include "platform/kit/message_windows.h"
#include "lib/text/text_utilities.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/run_error.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

const char* const kPcrFilter = "Rivano Input File|*.pcr|";
const char* const kPcrTitle = "Rivano Files (PCR)";

// The file information of Code_Name.pcr as the external-change check compares it.
std::array<long long, 7> Info_Of(const std::string& file) {
  const kit::File_Info f = kit::IOsFileInfo(file);
  return {f.size, f.year, f.month, f.day, f.hour, f.minute, f.second};
}

// After a run the user has been asked whether to read the control file it wrote: a No
// keeps the model, and the watch of files changed by other programs does not ask again
// about the change just asked about.
void Note_Run_Change_Asked(const std::string& code) { Shell().Pcr_File_Info = Info_Of(code + ".pcr"); }

// The process moves to the folder of a chosen or named file; the code name is the path
// without its extension, made whole from the folder.
void Take_File(const std::string& path) {
  const std::string folder = Folder_Of(path);
  if (!folder.empty()) kit::IOsDirChange(folder);
  const std::string code = Code_Name_Of(Base_Name_Of(path));
  Shell().Code_Name = kit::IOsDirName() + std::string(1, Settings().Path_Separator) + code;
}

// The reader's message lines joined for the error box, the file named (at most 800
// characters).
std::string Reader_Message(const std::string& file) {
  std::string text;
  for (const std::string& line : gemlat::FindFMT_User_Lines(Base_Name_Of(file))) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  if (text.empty()) text = " Error reading the control file (code " + std::to_string(gemlat::FindFMT_Error_Code) + ")";
  return text.substr(0, 800);
}

// Values ticked for refinement without a parameter number: under the automatic numbering
// (Aut 1) the refinement program numbers them; a file that numbers its codes itself (Aut 0)
// gives each the next free number and keeps its numbering. The count of refined parameters
// is the one the numbering gives. The text to tell once the file is saved (blank when every
// refined value had its number).
std::string Take_New_Refined_Codes() {
  rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  const Refined_Codes r = Count_Refined_Codes();
  if (r.Unnumbered == 0) return {};
  h.Refined_Parameter_Count = r.Numbered + r.Unnumbered;
  if (h.Aut) return {};
  const int first = Number_Unnumbered_Codes(), last = first + r.Unnumbered - 1;
  const std::string numbers =
      r.Unnumbered == 1 ? "number " + std::to_string(first) : "numbers " + std::to_string(first) + " to " + std::to_string(last);
  return std::to_string(r.Unnumbered) + (r.Unnumbered == 1 ? " value ticked for refinement had" : " values ticked for refinement had") +
         " no parameter number: " + (r.Unnumbered == 1 ? "it is given the " : "they are given the ") + numbers + "; " +
         std::to_string(h.Refined_Parameter_Count) + " parameters are refined.";
}

// A pattern to which no phase contributes is refused by the refinement program ("NO
// REFLECTIONS FOUND"): a save of such a model says so.
void Tell_Patterns_Without_Phase() {
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  if (m.Head.Single_Pattern_Layout) return;
  std::vector<int> alone;
  const int npatt = std::clamp(m.Head.NPATT, 0, rivano::Editor_Max_Patterns), nph = std::clamp(m.Head.Nph, 0, rivano::lim::NPHT);
  for (int q = 1; q <= npatt; ++q) {
    bool any = false;
    for (int p = 1; p <= nph; ++p) any = any || m.Phases[static_cast<std::size_t>(p - 1)].Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0;
    if (!any && nph > 0) alone.push_back(q);
  }
  if (alone.empty()) return;
  std::string which;
  for (std::size_t i = 0; i < alone.size(); ++i)
    which += (i == 0 ? "" : i + 1 == alone.size() ? " and " : ", ") + std::to_string(alone[i]);
  gemlat::Info_Message(std::string(alone.size() == 1 ? "No phase contributes to pattern " : "No phase contributes to patterns ") +
                       which + ": the refinement program finds no reflection there and stops. Tick \"Current Phase "
                       "contributes to the pattern\" for a phase (Phases, Contribution to Patterns), or delete the pattern.");
}

// What the reading of the text to save finds: nothing (it reads whole), the reader's message,
// or that it could not be read back at all.
struct Read_Back {
  bool checked = false;
  std::string fault, why_not;   // the reader's message; why the text could not be read back
};
Read_Back Read_Back_Check(const std::string& text, const std::string& pcr);

// The file opened only as far as it read: a save over it drops what the model does not hold,
// and asks first.
struct Partial_Open {
  std::string code;   // the code name of the file, blank when the model holds a whole file
  int line = 0, read = 0, phases = 0;
};
Partial_Open& Partly_Opened() {
  static Partial_Open p;
  return p;
}

// True when the save may go on: the model does not hold a file opened only in part, or it
// is saved elsewhere, or the user agrees to write the file without what was not read.
bool Confirm_Partial_Save(const std::string& code) {
  const Partial_Open& p = Partly_Opened();
  if (p.code.empty() || p.code != code) return true;
  const std::string file = Base_Name_Of(code) + ".pcr";
  std::string lost;
  if (p.phases > p.read)
    lost = (p.phases - p.read == 1 ? "phase " + std::to_string(p.phases)
                                   : "phases " + std::to_string(p.read + 1) + " to " + std::to_string(p.phases)) +
           " and ";
  kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2,
                   file + " was opened only as far as line " + std::to_string(p.line) +
                       ", where it could not be read: the editor holds " +
                       (p.read == 1 ? std::string("phase 1") : "phases 1 to " + std::to_string(p.read)) + " of its " +
                       std::to_string(std::max(p.phases, p.read)) + ", and nothing of the file after that line.\r\nSaving over " +
                       file + " writes it without " + lost + "what the file holds after line " + std::to_string(p.line) +
                       ": that is lost.\r\nSave over " + file +
                       " all the same? (No keeps the file: Save Data as writes the model under another name.)",
                   "Cardel");
  return kit::Exit_Button() == kit::Exit_Ok;
}

// Writes the model to Code_Name.pcr, replacing it whole; Pcr is kept as the model has it. The
// numbers the save gives (gaps closed, values ticked without a number) are given only to a
// file that is written: a save that is refused leaves the model as it was.
bool Write_Model() {
  Shell_State& sh = Shell();
  if (!Confirm_Partial_Save(sh.Code_Name)) return false;
  rivano::Pcr_Model& model = rivano::Pcr_Model_State();
  const rivano::Pcr_Model before = model;
  const bool renumber = Renumber_On_Save();
  const auto refuse = [&](const std::string& message) {
    model = before;
    Renumber_On_Save() = renumber;
    gemlat::Error_Message(message);
    return false;
  };
  // The values kept for the patterns a phase does not contribute to refine nothing: the
  // numbers only they gave go, and the others close up.
  // A file that numbers its codes itself (Aut 0) is refused by the refinement program with
  // a number no value has: the numbers left by values no longer refined close up as well.
  if (Drop_Numbers_Only_Kept()) Renumber_On_Save() = true;
  if (!model.Head.Aut && Parameter_Numbers_Have_Gaps()) Renumber_On_Save() = true;
  if (Renumber_On_Save()) {
    Close_Parameter_Number_Gaps();
    Renumber_On_Save() = false;
  }
  const std::string numbered = Take_New_Refined_Codes();
  rivano::Pcr_Context().Code = Base_Name_Of(sh.Code_Name);
  rivano::Pcr_Text text;
  gemlat::FindFMT_Error_Code = 0;
  gemlat::Init_FindFMT(0);
  const std::string pcr = sh.Code_Name + ".pcr", nw = sh.Code_Name + ".new";
  const bool exists = kit::IOsFileExists(pcr);
  const std::string kept = exists ? Base_Name_Of(pcr) + " is left as it was" : "nothing is written";
  if (!rivano::Compose_Control_File(text)) return refuse("The model cannot be written whole: " + kept + ".");
  // A file the editor could not open again is not written: the user is told what the reader
  // refuses in it, and mends it in the model. The line the reader names is one of the text
  // the save would write, which may stand elsewhere in the file on the disk.
  Read_Back check;
  if (!text.Overflow()) {
    check = Read_Back_Check(text.Joined(), pcr);
    if (!check.fault.empty())
      return refuse("The model is not saved: the control file it would write could not be read again, and " + kept +
                    ".\r\n" + check.fault +
                    "\r\n(The line named is a line of the text the save would write.) Mend what is named in the "
                    "dialogs, then save again.");
  }
  if (!rivano::Save_Control_Text(text, pcr, nw, true)) return refuse(Reader_Message(pcr));
  sh.Saved_Text = text.Joined();
  sh.Pcr_File_Info = Info_Of(pcr);
  Partly_Opened() = {};
  if (!check.checked)
    gemlat::Warning_Message(Base_Name_Of(pcr) + " is saved, but it was not checked: " + check.why_not +
                            ". Open it again to see that it reads.");
  if (!numbered.empty()) gemlat::Info_Message(numbered);
  Tell_Patterns_Without_Phase();
  return true;
}

// The model of no file: the editor's reset with no pattern and no phase.
void Reset_Model_Empty() {
  rivano::Init_Pcr_Defaults();
  Capture_New_File_Slots();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.NPATT = 0;
  m.Head.Nph = 0;
  m.Phase_Headers_Read = 0;
  m.Head.Files[0].Data_Name.clear();
  m.Head.Pcr = 1;
  m.Head.Aut = true;
}

}  // namespace

void Enter_No_File_State() {
  Shell_State& sh = Shell();
  Partly_Opened() = {};
  Renumber_On_Save() = false;
  sh.Code_Name.clear();
  sh.File_Written = false;
  sh.Is_New_File = false;
  sh.File_Open = false;
  sh.Saved_Text.clear();
  Reset_Model_Empty();
  Set_Main_Buttons_State(false);
  Set_Menu_Items_State(false);
  Update_Status_Line();
  if (kit::Dialog_Loaded(kMainDialog)) {
    const int cur = kit::Current_Dialog();
    kit::WDialogSelect(kMainDialog);
    kit::WDialogPutImage(kMainPicture, "1287");
    if (cur != 0 && cur != kMainDialog && kit::Dialog_Loaded(cur)) kit::WDialogSelect(cur);
  }
}

bool Confirm_Discard_Changes() {
  if (!Model_Changed()) return true;
  const Shell_State& sh = Shell();
  const std::string name = sh.Code_Name.empty() ? std::string("the new control file") : sh.Code_Name + ".pcr";
  return gemlat::Leave_Changed_Form(true, "model", name, "Cardel", [] { return Save_Control_File(); });
}

namespace {

// The commands, the status line and the picture of a model that is open.
void Show_Open_Model() {
  Set_Main_Buttons_State(true);
  Set_Menu_Items_State(true);
  Update_View_Menu();
  Update_Status_Line();
  Show_Job_Picture();
}

// The control file pcr read into the editor's model; false with the reader's message, which
// names the file as shown (pcr itself when not given).
bool Read_Model_From(const std::string& pcr, const std::string& code, std::string& message, std::string shown = {}) {
  if (shown.empty()) shown = pcr;
  Renumber_On_Save() = false;
  rivano::Enter_Editor_Model_Build();
  rivano::Init_Pcr_Defaults();
  rivano::Clear_Run_Error();
  rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
  rivano::Pcr_Context().Code = code;
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  bool whole = false;
  if (units::Open(rivano::kPcrUnit, pcr, o) == 0) {
    whole = rivano::Read_Control_File_Editor();
    units::Close(rivano::kPcrUnit);
  } else {
    gemlat::FindFMT_Error_Code = 100;
    gemlat::FindFMT_Messages.Count = 1;
    gemlat::FindFMT_Messages.Lines[0] = " => Error opening file: " + pcr;
  }
  if (whole) return true;
  const rivano::Run_Error_State& e = rivano::Run_Errors();
  message = e.Run_Error_Flag && !ftext::Trimmed(e.Run_Error_Text).empty() ? ftext::Trimmed(e.Run_Error_Text)
                                                                          : Reader_Message(shown);
  for (const std::string& name : {pcr, Base_Name_Of(pcr)})
    for (std::size_t at = message.find(name); !name.empty() && at != std::string::npos; at = message.find(name, at + shown.size()))
      message.replace(at, name.size(), name == pcr ? shown : Base_Name_Of(shown));
  return false;
}

// What the editor's reader refuses in text saved as the file pcr (its message, which names
// the line and the field), or nothing when the text reads whole. The text is read by a copy
// of the editor in a child process, so that the model open stays as it is, from a scratch
// file in the temporary folder or, where none can be written there, beside pcr.
Read_Back Read_Back_Check(const std::string& text, const std::string& pcr) {
  Read_Back r;
  std::error_code ec;
  const std::string name = "cardel_check_" + std::to_string(::getpid()) + ".pcr";
  std::filesystem::path scratch;
  for (int place = 0; place < 2 && scratch.empty(); ++place) {
    std::filesystem::path folder =
        place == 0 ? std::filesystem::temp_directory_path(ec) : std::filesystem::absolute(pcr, ec).parent_path();
    if (ec || folder.empty()) continue;
    const std::filesystem::path candidate = folder / (place == 0 ? name : "." + name);
    if (osys::Write_File_Atomically(candidate.string(), text)) scratch = candidate;
  }
  if (scratch.empty()) {
    r.why_not = "no scratch file to read it back from could be written, neither in the temporary folder nor beside it";
    return r;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    std::filesystem::remove(scratch, ec);
    r.why_not = "the reading back could not be started";
    return r;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string message;
    rivano::Set_Reading_To_Check(true);
    const bool whole = Read_Model_From(scratch.string(), Base_Name_Of(Code_Name_Of(pcr)), message, pcr);
    if (!whole && message.empty()) message = "The reader stopped";
    for (std::size_t done = 0; done < message.size();) {
      const ssize_t n = ::write(fds[1], message.data() + done, message.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(whole ? 0 : 1);
  }
  ::close(fds[1]);
  std::string message;
  if (child > 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
  std::filesystem::remove(scratch, ec);
  if (!waited || !WIFEXITED(status)) {
    r.why_not = "the reading back could not be started or did not end";
    return r;
  }
  r.checked = true;
  if (WEXITSTATUS(status) == 0) return r;
  r.fault = message.empty() ? std::string("The reading of the file stopped") : message;
  return r;
}

// The model that was open before a file that cannot be read, back from its text as it was
// composed (edits not saved included), with its file, folder and state; false when it
// cannot be read again.
bool Restore_Model(const Shell_State& before, const std::string& text, bool renumber) {
  std::error_code ec;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path(ec) / ("cardel_kept_" + std::to_string(::getpid()) + ".pcr");
  if (!osys::Write_File_Atomically(scratch.string(), text)) return false;
  const std::string folder = Folder_Of(before.Code_Name);
  if (!folder.empty()) kit::IOsDirChange(folder);
  std::string message;
  const bool ok = Read_Model_From(scratch.string(), Base_Name_Of(before.Code_Name), message);
  std::filesystem::remove(scratch, ec);
  if (!ok) return false;
  Shell() = before;
  Renumber_On_Save() = renumber;
  Show_Open_Model();
  return true;
}

}  // namespace

namespace {

// What is open, kept as its text before another file is read over it.
struct Kept_Model {
  Shell_State shell;
  bool renumber = false;
  std::string text;
  bool usable = false;
};
Kept_Model Keep_Open_Model() {
  Kept_Model k;
  k.shell = Shell();
  k.renumber = Renumber_On_Save();
  k.usable = k.shell.File_Open && Compose_Model_Text(k.text);
  return k;
}

// A file read as far as its phases and refused there is open as far as it was read: its
// phases whose header was read (the last one as far as it was read) and the defaults of
// what follows, for the user to mend what the message names. False when the reading stopped
// before the first phase (the file is no control file, or its head is faulty).
bool Open_As_Far_As_Read() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  if (m.Phase_Headers_Read < 1) return false;
  m.Head.Nph = m.Phase_Headers_Read;
  m.Read_Complete = true;
  Shell_State& sh = Shell();
  std::string text;
  if (!Compose_Model_Text(text)) return false;
  sh.Saved_Text = text;
  sh.File_Open = true;
  Show_Open_Model();
  return true;
}

// The kept lines of the file just read that could not be read are told: they stay in the
// file as they stand, and the model holds no values of them.
void Tell_Unread_Kept_Lines() {
  const std::vector<std::string>& notes = rivano::Pcr_Model_State().Unread_Kept_Lines;
  if (notes.empty()) return;
  std::string text =
      "Values kept for a pattern a phase does not contribute to could not be read. Their lines stay in the file as "
      "they are; ticking the phase's contribution to that pattern again gives it the editor's default values there.";
  for (const std::string& n : notes) text += "\r\n" + n;
  gemlat::Warning_Message(text);
}

// The file of the code name read into the model; one that cannot be read leaves the model
// kept as it was.
bool Load_Control_File_Over(const Kept_Model& kept) {
  Shell_State& sh = Shell();
  const Shell_State& before = kept.shell;
  const bool renumber = kept.renumber;
  const bool can_keep = kept.usable;
  sh.File_Written = false;
  sh.Is_New_File = false;
  sh.Pcr_File_Info = {};
  if (ftext::Trimmed(sh.Code_Name).empty()) {
    Enter_No_File_State();
    return false;
  }
  const std::string pcr = sh.Code_Name + ".pcr";
  if (!kit::IOsFileExists(pcr)) {
    gemlat::Error_Message("The required input file wasn't found: " + pcr);
    if (!can_keep || !Restore_Model(before, kept.text, renumber)) Enter_No_File_State();
    return false;
  }
  sh.Pcr_File_Info = Info_Of(pcr);
  std::string message;
  if (!Read_Model_From(pcr, Base_Name_Of(sh.Code_Name), message)) {
    const std::string tried = sh.Code_Name;
    const auto info = sh.Pcr_File_Info;
    const int line = gemlat::FindFMT_Line_Number, phases = rivano::Pcr_Model_State().Head.Nph;
    if (Open_As_Far_As_Read()) {
      Partly_Opened() = {tried, line, rivano::Pcr_Model_State().Phase_Headers_Read, phases};
      gemlat::Error_Message("The file " + pcr + " cannot be read:\r\n" + message +
                            "\r\nThe editor holds what was read up to that line: what follows it is not in the model, "
                            "and a save writes the file without it.");
      Tell_Unread_Kept_Lines();
      return false;
    }
    gemlat::Error_Message("The file " + pcr + " cannot be read:\r\n" + message);
    if (!can_keep || !Restore_Model(before, kept.text, renumber)) Enter_No_File_State();
    // the change of the file kept open is told once
    else if (Shell().Code_Name == tried) Shell().Pcr_File_Info = info;
    return false;
  }
  std::string text;
  Compose_Model_Text(text);
  sh.Saved_Text = text;
  sh.File_Open = true;
  Partly_Opened() = {};
  Show_Open_Model();
  Tell_Unread_Kept_Lines();
  return true;
}

}  // namespace

bool Load_Control_File() { return Load_Control_File_Over(Keep_Open_Model()); }

void Open_Control_File() {
  if (!Confirm_Discard_Changes()) return;
  const Cardel_Settings& s = Settings();
  std::string name = Chooser_Folder() + s.Path_Separator + "*.pcr";
  kit::WSelectFile(kPcrFilter, kit::Sel_Must_Exist, name, kPcrTitle);
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  Settings().Last_Directory = Folder_Of(name);
  const Kept_Model kept = Keep_Open_Model();
  Take_File(name);
  Load_Control_File_Over(kept);
}

void Reload_Control_File() {
  if (ftext::Trimmed(Shell().Code_Name).empty()) return;
  if (!Confirm_Discard_Changes()) return;
  Load_Control_File();
}

void New_Control_File() {
  if (!Confirm_Discard_Changes()) return;
  Shell_State& sh = Shell();
  rivano::Enter_Editor_Model_Build();
  Reset_Model_Empty();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.Title = "COMM ";
  m.Head.Single_Pattern_Layout = true;
  sh.Code_Name.clear();
  sh.File_Written = false;
  sh.Is_New_File = true;
  sh.File_Open = true;
  std::string text;
  Compose_Model_Text(text);
  sh.Saved_Text = text;
  Set_Main_Buttons_State(true);
  Set_Menu_Items_State(true);
  Update_Status_Line();
  if (kit::Dialog_Loaded(kMainDialog)) {
    kit::WDialogSelect(kMainDialog);
    kit::WDialogPutImage(kMainPicture, "1287");
  }
}

void Close_Control_File() {
  if (!Confirm_Discard_Changes()) return;
  Enter_No_File_State();
}

namespace {
// A model of no pattern and no phase holds nothing read or made: it is never written as a
// control file (no program could read it back), and the file it would replace is kept.
bool Refuse_Empty_Model() {
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  if (m.Head.NPATT >= 1 || m.Head.Nph >= 1) return false;
  const std::string code = ftext::Trimmed(Shell().Code_Name);
  gemlat::Error_Message("The editor holds no pattern and no phase: nothing was read or added, so nothing is saved" +
                        (code.empty() ? std::string(".") : " and " + code + ".pcr is left as it was.") +
                        "\r\nOpen a control file, import a structure, or add a pattern and a phase first.");
  return true;
}
}  // namespace

bool Save_Control_File() {
  Shell_State& sh = Shell();
  if (Refuse_Empty_Model()) return false;
  if (ftext::Trimmed(sh.Code_Name).empty()) {
    const Cardel_Settings& s = Settings();
    std::string name = Chooser_Folder() + s.Path_Separator;
    kit::WSelectFile(kPcrFilter, kit::Sel_Save, name, kPcrTitle);
    if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trimmed(name).empty()) return false;
    Take_File(name);
  }
  if (!Write_Model()) return false;
  sh.File_Written = true;
  sh.Is_New_File = false;
  Update_Status_Line();
  return true;
}

void Save_Control_File_As() {
  if (Refuse_Empty_Model()) return;
  const Cardel_Settings& s = Settings();
  std::string name = Chooser_Folder() + s.Path_Separator;
  kit::WSelectFile(kPcrFilter, kit::Sel_Save, name, kPcrTitle);
  // A cancelled selection writes nothing.
  if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trimmed(name).empty()) return;
  Settings().Last_Directory = Folder_Of(name);
  const std::string old = Shell().Code_Name;
  Take_File(name);
  if (!Write_Model()) {
    Shell().Code_Name = old;
    return;
  }
  Shell().Is_New_File = false;
  Update_Status_Line();
}

void Print_Text_File() {
  std::string name;
  kit::WSelectFile("Rivano Files|*.pcr;*.out|", kit::Sel_Must_Exist, name, "Print Rivano Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  kit::WPrintOptions(5, 2);
  kit::WPrintOptions(101, 85);
  if (!kit::WPrintTextFile(name)) gemlat::Error_Message("The file " + name + " could not be printed");
}

namespace {
struct View_Item {
  const char* ext;
  int id;
};
constexpr View_Item kViewItems[] = {
    {"pcr", kMenuViewPcr}, {"dat", kMenuViewDat}, {"irf", kMenuViewIrf}, {"shp", kMenuViewShp},
    {"cor", kMenuViewCor}, {"mic", kMenuViewMic}, {"out", kMenuViewOut}, {"dis", kMenuViewDis},
    {"sym", kMenuViewSym}, {"bac", kMenuViewBac}, {"sum", kMenuViewSum}, {"sub", kMenuViewSub},
    {"hkl", kMenuViewHkl}, {"int", kMenuViewInt}, {"atm", kMenuViewAtm}, {"inp", kMenuViewInp},
};
}  // namespace

void Update_View_Menu() {
  const std::string code = ftext::Trimmed(Shell().Code_Name);
  const std::string folder = Folder_Of(code).empty() ? kit::IOsDirName() : Folder_Of(code);
  for (const View_Item& v : kViewItems) {
    const int n = code.empty() ? 0 : kit::IOsDirCount(folder, Base_Name_Of(code) + "*." + v.ext);
    if (kit::Menu_Item_Exists(v.id)) kit::WMenuSetState(v.id, kit::Menu_Enabled, n >= 1 ? 1 : 0);
  }
}

std::string Result_File_For(std::string_view extension) {
  const std::string code = ftext::Trimmed(Shell().Code_Name);
  if (code.empty()) return {};
  const std::string exact = code + "." + std::string(extension);
  if (kit::IOsFileExists(exact)) return exact;
  const std::string folder = Folder_Of(code).empty() ? kit::IOsDirName() : Folder_Of(code);
  std::vector<std::string> names = kit::IOsDirInfo(folder, Base_Name_Of(code) + "*." + std::string(extension));
  std::sort(names.begin(), names.end());
  if (names.empty()) return {};
  return folder + std::string(1, Settings().Path_Separator) + names.front();
}

namespace {
// Shows a file in the kit's editor window (waiting for it to be closed) or in the outside
// editor of the settings (waited for).
void Show_File(const std::string& file) {
  const std::string command = ftext::Trimmed(Settings().Editor_Command);
  if (command.empty()) {
    int handle = -1;
    kit::WindowOpenChild(handle, {.title = "External Cardel Text Editor"});
    if (handle < 0) return;
    kit::WindowSelect(handle);
    kit::WEditFile(file);
    kit::WindowCloseChild(handle);
    kit::WindowSelect(0);
    return;
  }
  std::vector<std::string> argv = kit::Command_Words(command);
  argv.push_back(file);
  kit::IOsCommand(argv, kit::Os_Wait);
}
}  // namespace

void View_Result_File(std::string_view extension) {
  const std::string file = Result_File_For(extension);
  if (file.empty()) {
    gemlat::Info_Message("No file " + Base_Name_Of(Shell().Code_Name) + "*." + std::string(extension) + " in the folder");
    return;
  }
  Show_File(file);
}

void Edit_Unsaved_Control_File() {
  std::string text;
  if (!Compose_Model_Text(text)) {
    gemlat::Error_Message("The model cannot be written whole");
    return;
  }
  const std::string file = "Unsaved.pcr";
  if (!osys::Write_File_Atomically(file, text)) {
    gemlat::Error_Message("Error opening file: " + file);
    return;
  }
  Show_File(file);
  kit::IOsDeleteFile(file);
}

std::vector<std::string> Refinement_Command(std::string_view run_name, std::string_view data_name) {
  std::string program = ftext::Trimmed(Settings().Refinement_Program);
  if (program.empty()) program = Settings().Os_Tag == "WIND" ? "rivanow" : "rivanoc";
  std::vector<std::string> argv = kit::Command_Words(program);
  argv.emplace_back(run_name);
  if (!ftext::Trimmed(data_name).empty()) argv.emplace_back(ftext::Trimmed(data_name));
  return argv;
}

namespace {

// The listing of the run just made, shown in a window of the editor (read only) until the
// user closes it; a program that did not start is said.
void Show_Run_Listing(const std::vector<std::string>& argv, const std::string& run, int status) {
  if (status < 0) {
    gemlat::Error_Message("The refinement program " + (argv.empty() ? std::string() : argv[0]) +
                          " could not be started");
    return;
  }
  const std::string listing = run + ".out";
  if (!kit::IOsFileExists(listing)) {
    gemlat::Error_Message("The run of " + run + " wrote no listing " + listing +
                          (status != 0 ? " (it ended with the status " + std::to_string(status) + ")" : std::string()));
    return;
  }
  int handle = -1;
  kit::WindowOpenChild(handle, {.title = "Rivano listing: " + listing +
                                         (status != 0 ? "  (the run stopped with an error)" : std::string())});
  if (handle < 0) return;
  kit::WindowSelect(handle);
  kit::WEditFile(listing, kit::Edit_Read_Only);
  kit::WindowCloseChild(handle);
  kit::WindowSelect(0);
}

}  // namespace

void Run_Refinement_Program() {
  Shell_State& sh = Shell();
  if (ftext::Trimmed(sh.Code_Name).empty()) {
    std::string name;
    kit::WSelectFile(kPcrFilter, kit::Sel_Must_Exist, name, kPcrTitle);
    if (kit::Exit_Button() != kit::Exit_Ok) return;
    Take_File(name);
    if (!Load_Control_File()) return;
  }
  const std::string code = sh.Code_Name;
  if (Model_Changed() || !kit::IOsFileExists(code + ".pcr")) {
    if (!Save_Control_File()) return;
  }
  const std::string folder = Folder_Of(code);
  if (!folder.empty()) kit::IOsDirChange(folder);
  const std::string run = Base_Name_Of(code);
  std::string data;
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  if (m.Head.Single_Pattern_Layout && !kit::IOsFileExists(run + ".dat") && !kit::IOsFileExists(run + ".int") &&
      !kit::IOsFileExists(run + ".csv") && std::abs(m.Head.Pat[0].Job) <= 1) {
    std::string name;
    kit::WSelectFile("Rivano Data File|*.dat;*.int;*.csv|", kit::Sel_Must_Exist, name, "Rivano Files (DAT, INT, etc)");
    if (kit::Exit_Button() == kit::Exit_Ok && !name.empty()) {
      // A data file of the control file's folder goes by its code name; one chosen
      // elsewhere keeps its folder, so the program finds it.
      const std::string chosen_folder = Folder_Of(name);
      data = chosen_folder.empty() || chosen_folder == kit::IOsDirName() ? Code_Name_Of(Base_Name_Of(name))
                                                                          : Code_Name_Of(name);
    }
  }
  const std::vector<std::string> argv = Refinement_Command(run, data);
  const int status = kit::IOsSuiteCommand(argv, kit::Os_Wait);
  Show_Run_Listing(argv, run, status);
  gemlat::Show_Titled_Message("Re-load PCR File?", "Cardel");
  if (kit::Exit_Button() == kit::Exit_Ok) Load_Control_File();
  else Note_Run_Change_Asked(code);
}

}  // namespace cardel
