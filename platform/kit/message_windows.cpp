// Message windows on top of the GUI kit.
#include "platform/kit/message_windows.h"

#include <cmath>

#include "platform/kit/kit.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

bool Info_Window_Open = false;
int Info_Window_Handle = -1;

namespace {

std::string& Message_Title() {
  static std::string t(80, ' ');
  return t;
}
std::string& Notice_Title() {
  static std::string t(80, ' ');
  return t;
}

// Editor flag words of the Info Window: both open the editor without blocking; mode 0 is
// also read-only (they differ only in that bit). The editable one is still the program's
// lines (Edit_Log): closing it asks nothing.
constexpr int Info_Editor_Flags_Read_Only = 0x80002C;
constexpr int Info_Editor_Flags_Editable = 0x800024;
constexpr int Info_Editor_Font = 4;

// One record: a blank, then the text.
void Put(int unit, std::string_view text) {
  std::string record = " ";
  record += text;
  units::Write_Record(unit, record);
}

}  // namespace

void Info_Message(std::string_view message, std::optional<int> unit) {
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, message, "Information Message");
  if (!unit) return;
  std::string msg(ftext::Trim(message));
  Put(*unit, " ");
  Put(*unit, " " + msg);
  Put(*unit, " ");
}

void Warning_Message(std::string_view message, std::optional<int> unit) {
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, message, "Warning Message");
  if (!unit) return;
  std::string msg(ftext::Trim(message));
  Put(*unit, "****");
  Put(*unit, "**** WARNING: " + msg);
  Put(*unit, "****");
}

void Error_Message(std::string_view message, std::optional<int> unit,
                   std::optional<std::string_view> routine, std::optional<bool> fatal) {
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, message, "Error Message");
  bool stop = fatal.value_or(false);
  if (unit) {
    std::string msg(ftext::Trim(message));
    Put(*unit, "****");
    Put(*unit, "**** ERROR: " + msg);
    Put(*unit, "****");
    Put(*unit, " ");
    if (routine) Put(*unit, "**** Subroutine: " + std::string(ftext::Trim(*routine)));
    if (stop) {
      units::Write_Record(*unit, "");
      Put(*unit, "**** The Program Will Stop Here.");
    }
  }
  // A fatal error ends the program with a failure status, also when no unit was given
  // (the box has told the user); the stop routine flushes every unit.
  if (stop) osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

void Show_Titled_Message(std::string_view message, std::optional<std::string_view> title) {
  Message_Title() = ftext::Fixed(title.value_or(""), 80);
  kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 1, message, Message_Title());
}

void Show_Titled_Notice(std::string_view message, std::optional<std::string_view> title) {
  Notice_Title() = ftext::Fixed(title.value_or(""), 80);
  kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Stop, 1, message, Notice_Title());
}

Unsaved_Changes Ask_About_Unsaved_Changes(std::string_view what, std::string_view file, std::string_view title) {
  kit::WMessageBox(kit::Box_Yes_No_Cancel, kit::Icon_Question, 1,
                   "The " + std::string(what) + " has changes that are not saved.\r\nSave them to " +
                       std::string(file) + "?",
                   title);
  const int answer = kit::Exit_Button();
  return answer == kit::Exit_Ok ? Unsaved_Changes::Save
                                : answer == kit::Exit_No ? Unsaved_Changes::Discard : Unsaved_Changes::Stay;
}

bool Leave_Changed_Form(bool changed, std::string_view what, std::string_view file, std::string_view title,
                        const std::function<bool()>& save) {
  if (!changed) return true;
  switch (Ask_About_Unsaved_Changes(what, file.empty() ? std::string_view("a new file") : file, title)) {
    case Unsaved_Changes::Stay: return false;
    case Unsaved_Changes::Discard: return true;
    case Unsaved_Changes::Save: break;
  }
  return save();
}

void Write_Info_Window(std::string_view message, std::optional<int> mode) {
  int m = mode.value_or(0);
  // A window the user closed in some other way is opened afresh, so no line is lost.
  if (Info_Window_Open && !kit::Window_Exists(Info_Window_Handle)) {
    Info_Window_Open = false;
    Info_Window_Handle = -1;
  }
  if (!Info_Window_Open) {
    int height = static_cast<int>(std::lround(kit::Screen_Height() / 2.0));
    kit::Window_Spec win;
    win.title = "Info Window";
    win.height = height;
    kit::WindowOpenChild(Info_Window_Handle, win);
    if (m == 0) kit::WEditFile(" ", Info_Editor_Flags_Read_Only, 0, Info_Editor_Font);
    else if (m == 1) kit::WEditFile(" ", Info_Editor_Flags_Editable | kit::Edit_Log, 0, Info_Editor_Font);
    Info_Window_Open = true;
  }
  kit::WindowSelect(Info_Window_Handle);
  int n = kit::Editor_Length();
  std::string line(ftext::Trim(message));
  line += "\r\n";
  kit::WEditPutTextPart(line, n + 1);
  kit::WindowSelect(0);
}

void Close_Info_Window() {
  if (Info_Window_Open) kit::WindowCloseChild(Info_Window_Handle);
  Info_Window_Handle = -1;
  Info_Window_Open = false;
}

const std::string& Titled_Message_Title() { return Message_Title(); }

void Reset_Message_Windows() {
  Info_Window_Open = false;
  Info_Window_Handle = -1;
  Message_Title() = std::string(80, ' ');
  Notice_Title() = std::string(80, ' ');
}

}  // namespace gemlat
