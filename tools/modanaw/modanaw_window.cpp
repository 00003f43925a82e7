/*
 * Shows a form for a symbol file, writes the file, runs modana on it and displays the results. All
 * functions share one state, p: Put_Dialog_Data copies its input to the form and Get_Dialog_Data
 * copies the form back, so the form has to be read before a write. Unsaved changes are found by
 * comparing the form's values with a snapshot taken after a read or a write. Run_Modanaw registers
 * the menus and the dialog, opens the window, loads the file named at start and then handles
 * messages until Leave_Form lets the form go.
 */
#include "tools/modanaw/modanaw_window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "tools/irreps/pir_irreps_writer.h"

namespace modanaw {

namespace {

constexpr int kForm = 101;
// Bounds the spinner and the clamps on the atom count, which keep the index i - 1 into the atoms
// of the input within 0 to 9.
constexpr int kMaxAtoms = 10;

struct Program {
  std::string suite;
  // Kept between writes, so that the same flag is handed to pir_data_write_irreps on each call of
  // Write_Smb.
  bool tables_loaded = false;
  Smb_Input_Type in;
  std::string saved_form;   // the form's values when its file was last read or written
};
Program p;

// The text fields of the input are padded to a fixed width, so they pass through here before they
// are tested for emptiness, shown or joined into a file name.
std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }

// Pads the number on the left to 12 characters so that the row labels line up: 3 gets 11 blanks,
// 10 gets 10. The size test keeps the unsigned subtraction from wrapping.
std::string Atom_Label(int i) {
  std::string n = std::to_string(i);
  return "Atom #" + std::string(n.size() < 12 ? 12 - n.size() : 0, ' ') + n;
}

// Sizes the atom grid and labels its rows. With no atoms it shows three greyed rows, the same
// state the dialog resource starts with; a positive count enables the grid again if it was greyed.
// The caller clamps n to kMaxAtoms.
void Atom_Rows(int n) {
  if (n <= 0) {
    kit::WGridRows(1013, 3);
    kit::WDialogFieldState(1013, kit::Field_Disabled);
    return;
  }
  if (kit::Field_State(1013) == kit::Field_Disabled) kit::WDialogFieldState(1013, kit::Field_Enabled);
  kit::WGridRows(1013, n);
  for (int i = 1; i <= n; ++i) kit::WGridLabelRow(1013, i, Atom_Label(i));
}

// Copies p.in to the form. The form is selected first because the field calls name only a field,
// not a dialog.
void Put_Dialog_Data() {
  Smb_Input_Type& s = p.in;
  kit::WDialogSelect(kForm);
  kit::WDialogPutString(1002, T(s.code));
  // The directory shown is the current one of the process; it replaces whatever p.in held.
  s.working_directory = ftext::Fixed(kit::IOsDirName(), 150);
  kit::WDialogPutString(1022, T(s.working_directory));
  kit::WDialogPutString(1004, T(s.title));
  kit::WDialogPutString(1006, T(s.space_group));
  kit::WGridLabelRow(1007, 1, "K-Vector");
  // Grid columns and rows count from 1 and the array from 0, so kvec[0] goes to column 1 of row 1.
  for (int j = 0; j < 3; ++j) kit::WGridPutCellReal(1007, j + 1, 1, s.kvec[j], "(f9.5)");
  kit::WDialogPutString(1012, T(s.zone_label));
  kit::WDialogPutRadioButton(s.polar ? 1015 : 1016);
  kit::WDialogPutCheckBox(1025, s.full_pir);
  kit::WDialogPutCheckBox(1028, s.extended_little_group);
  kit::WDialogPutCheckBox(1027, s.short_output);
  kit::WDialogPutInteger(1020, s.natoms);
  kit::WDialogPutCheckBox(1017, s.atoms_in_cell);
  kit::WDialogPutCheckBox(1026, s.explicit_sublattices);
  const int n = std::clamp(s.natoms, 0, kMaxAtoms);
  if (n == 0) {
    // no atom of an earlier file stays behind in the greyed grid
    kit::WGridRows(1013, 0);
    Atom_Rows(0);
    return;
  }
  Atom_Rows(n);
  for (int i = 1; i <= n; ++i) {
    kit::WGridPutCellString(1013, 1, i, T(s.atoms[i - 1].label));
    // Column 1 holds the label, so x[0] to x[2] go to columns 2 to 4.
    for (int j = 0; j < 3; ++j) kit::WGridPutCellReal(1013, j + 2, i, s.atoms[i - 1].x[j], "(f9.5)");
  }
}

// The form read into the input state; every check runs and shows its message.
void Get_Dialog_Data() {
  Smb_Input_Type& s = p.in;
  // Cleared on each read, so that afterwards it speaks of this read alone. Callers test it before
  // they write or run anything.
  s.input_error = false;
  kit::WDialogSelect(kForm);
  // Records the error without leaving the function: reading goes on, and one call can show several
  // messages.
  auto fail = [&](const char* message) {
    gemlat::Error_Message(message);
    s.input_error = true;
  };
  std::string text;
  // Cleared ahead of a checked field, so that an error left by an earlier call is not blamed on
  // this one.
  kit::Kit_Clear_Error();
  kit::WDialogGetString(1002, text);
  s.code = ftext::Fixed(T(text), 150);
  // An empty code is refused even if the field was read without error, because the names CODE.smb,
  // CODE.mdo and CODE.rv are built from it.
  if (kit::Kit_Error() != 0 || T(text).empty()) fail("Codefil isn't defined, please enter a code for files!");
  kit::WDialogGetString(1022, text);
  s.working_directory = ftext::Fixed(T(text), 150);
  // Relative file names resolve in this directory from here on, so the change has to come before
  // the file is looked for or written. An empty field leaves the directory as it is.
  if (!T(text).empty()) kit::IOsDirChange(T(text));
  kit::WDialogGetString(1004, text);
  s.title = ftext::Fixed(T(text), 80);
  kit::Kit_Clear_Error();
  kit::WDialogGetString(1006, text);
  s.space_group = ftext::Fixed(T(text), 80);
  if (kit::Kit_Error() != 0) fail("Space Group isn't defined");
  kit::Kit_Clear_Error();
  bool bad = false;
  // The flag gathers the errors of the three components, so that a bad vector gives one message
  // and not three.
  for (int j = 0; j < 3; ++j) {
    kit::WGridGetCellReal(1007, j + 1, 1, s.kvec[j]);
    if (kit::Kit_Error() != 0) bad = true;
  }
  if (bad) fail("K-Vector isn't defined");
  kit::Kit_Clear_Error();
  kit::WDialogGetString(1012, text);
  text = T(text);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF. A label typed as "gm" is stored as "GM".
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  s.zone_label = ftext::Fixed(text, 2);
  if (kit::Kit_Error() != 0) fail("Brillouin zone isn't defined");
  int v = 0;
  kit::WDialogGetRadioButton(1015, v);
  // 1015, the polar button, is the first of its group, so the value 1 means polar and another
  // value axial.
  s.polar = v == 1;
  kit::WDialogGetCheckBox(1025, v);
  s.full_pir = v != 0;
  kit::WDialogGetCheckBox(1028, v);
  s.extended_little_group = v != 0;
  kit::WDialogGetCheckBox(1027, v);
  s.short_output = v != 0;
  kit::Kit_Clear_Error();
  kit::WDialogGetCheckBox(1017, v);
  s.atoms_in_cell = v != 0;
  kit::WDialogGetCheckBox(1026, v);
  s.explicit_sublattices = v != 0;
  kit::WDialogGetInteger(1020, s.natoms);
  // Keeps the loop below inside the atom array: 12 becomes 10 and -1 becomes 0. With 0 the grid is
  // not read and the stored atoms stay as they were.
  s.natoms = std::clamp(s.natoms, 0, kMaxAtoms);
  if (s.natoms >= 1) {
    bad = false;
    for (int i = 1; i <= s.natoms; ++i) {
      kit::WGridGetCellString(1013, 1, i, text);
      if (kit::Kit_Error() != 0) bad = true;
      s.atoms[i - 1].label = ftext::Fixed(T(text), 4);
      for (int j = 0; j < 3; ++j) {
        kit::WGridGetCellReal(1013, j + 2, i, s.atoms[i - 1].x[j]);
        if (kit::Kit_Error() != 0) bad = true;
      }
    }
    if (bad) fail("Maybe some cells on Atoms information aren't defined");
  }
}

// Resizes the grid as the spinner changes; changes of other fields are ignored. The count reaches
// p.in only with the next Get_Dialog_Data.
void Atoms_Number_Changed(int field) {
  if (field != 1020) return;
  int n = 0;
  kit::WDialogGetInteger(1020, n);
  Atom_Rows(std::clamp(n, 0, kMaxAtoms));
}

// Sets the input back to its defaults except for four output and analysis switches, which carry
// over. Code and path are lost too, so a caller that goes on to read a file sets them again after
// this call.
void Reset_Input() {
  Smb_Input_Type fresh;
  fresh.full_pir = p.in.full_pir;
  fresh.extended_little_group = p.in.extended_little_group;
  fresh.short_output = p.in.short_output;
  fresh.explicit_sublattices = p.in.explicit_sublattices;
  p.in = fresh;
}

// Takes the snapshot from the form, not from p.in, so the form must already show the current data.
// A field changed and then changed back counts as unchanged.
void Mark_Form_Saved() { p.saved_form = kit::Dialog_Values(kForm); }

// On failure the form and its snapshot are not touched; Open and Edit_Input_File then put back
// their own copy of the input.
bool Read_Smb() {
  std::string message;
  if (!Read_Smb_File(p.in, message)) {
    gemlat::Error_Message(message);
    return false;
  }
  // With a blank path the form is not refilled, yet the call still counts as a success.
  if (!T(p.in.path).empty()) Put_Dialog_Data();
  Mark_Form_Saved();
  return true;
}

// Writes p.in, not the form, so callers run Get_Dialog_Data first. A message about the tables is
// shown by itself; the result is that of Write_Smb_File alone.
bool Write_Smb() {
  std::string table_message;
  // An empty suite gives an empty prefix; adding the slash regardless would point to the root
  // folder.
  const std::string folder = T(p.suite).empty() ? std::string() : T(p.suite) + "/";
  // Captures locals by reference, so it is good only while this function runs.
  const Irreps_Block_Writer irreps = [&](const Smb_Input_Type& in, bool extended, std::vector<std::string>& lines) {
    return pir_data_write_irreps(lines, folder, in.space_group, in.kvec, p.tables_loaded, extended, table_message);
  };
  std::string message;
  const bool written = Write_Smb_File(p.in, message, irreps);
  if (!written) gemlat::Error_Message(message);
  else Mark_Form_Saved();
  if (!table_message.empty()) gemlat::Error_Message(table_message);
  return written;
}

// Path (the name up to its last ".") and code (the path after its last separator).
void Split_Name(const std::string& name, bool code_is_path) {
  const std::string n = T(name);
  const std::size_t sep = n.find_last_of('/'), dot = n.find_last_of('.');
  // A dot counts only after the last separator: "/a/run.1.smb" gives "/a/run.1", while "/a.b/run"
  // stays whole.
  const std::string path = dot == std::string::npos || (sep != std::string::npos && dot < sep) ? n : n.substr(0, dot);
  const std::size_t s2 = path.find_last_of('/');
  p.in.path = ftext::Fixed(path, 150);
  // For the path "/a/run.1" the code is "run.1", or the whole path when code_is_path is set.
  p.in.code = ftext::Fixed(code_is_path || s2 == std::string::npos ? path : path.substr(s2 + 1), 150);
}

bool Save_As() {
  std::string name = T(p.in.code);
  kit::WSelectFile("Modana Input File|*.smb|", kit::Sel_Save, name, "Modana Gui Interface");
  // The file choice here is asked without Sel_Change_Dir, unlike in Open, so the code keeps its
  // folder.
  if (kit::Exit_Button() == kit::Exit_Ok) Split_Name(name, true);
  return Write_Smb();
}

// The file chosen read into the form; a cancelled choice, or a file that cannot be read,
// leaves the form and its file as they were.
void Open() {
  std::string name;
  kit::WSelectFile("Modana Input File|*.smb|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name, "Modana Gui Interface");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  // Copied before the reset, since p.in is overwritten before it is known whether the file can be
  // read.
  const Smb_Input_Type before = p.in;
  Reset_Input();
  Split_Name(name, false);
  if (!Read_Smb()) p.in = before;
}

// Before the form is closed or replaced: its changes saved, dropped, or the form kept
// (false) when the user cancels or the save fails.
bool Leave_Form() {
  std::string code;
  kit::WDialogSelect(kForm);
  kit::WDialogGetString(1002, code);
  code = T(code);
  // The last argument is the save step: it returns false if a field fails its check or the write
  // fails. An empty code is passed on as it is, so that no bare ".smb" is named.
  return gemlat::Leave_Changed_Form(kit::Dialog_Values(kForm) != p.saved_form, "form", code.empty() ? code : code + ".smb",
                                    "Modana Gui Interface", [] {
                                      Get_Dialog_Data();
                                      return !p.in.input_error && Write_Smb();
                                    });
}

// Shows CODE.extension in a child window, with the code taken from p.in and not from the form.
// Edit_Input_File relies on the editing being over when this returns.
void View_Text_File(const std::string& extension) {
  const std::string file = T(p.in.code) + "." + extension;
  if (!kit::IOsFileExists(file)) {
    gemlat::Info_Message("The file " + file + " does not exist!");
    return;
  }
  int handle = -1;
  kit::WindowOpenChild(handle, {.title = "Modana Text Editor"});
  if (handle < 0) return;
  kit::WindowSelect(handle);
  kit::WEditFile(file, 0);
  kit::WindowCloseChild(handle);
  // The main window and the form are selected again, because later field calls act on the selected
  // dialog.
  kit::WindowSelect(0);
  kit::WDialogSelect(kForm);
}

// "Edit current input file": the symbol file in the text window, once the form's changes are
// saved or dropped. A text saved there is read into the form again, so that Save and Run do
// not write the form's older values over it; a text that cannot be read leaves the form.
void Edit_Input_File() {
  if (!Leave_Form()) return;
  const std::string file = T(p.in.code) + ".smb";
  const std::string before = osys::File_Text(file);
  View_Text_File("smb");
  // Comparing the contents tells whether a new text was saved; if not, the form needs no second
  // reading.
  if (osys::File_Text(file) == before) return;
  const Smb_Input_Type kept = p.in;
  Reset_Input();
  // Reset_Input has blanked both names. Read_Smb refills the form only if the path is not blank,
  // so they go back before the read.
  p.in.code = kept.code;
  p.in.path = kept.path;
  if (!Read_Smb()) p.in = kept;
}

// Waits for the program to end, so that its output can be opened right after. A negative status
// means it did not start, a positive one is reported as its own error. The path serves as the
// argument only when the code is blank.
void Run_Modana(const std::string& program) {
  const std::string arg = T(p.in.code).empty() ? T(p.in.path) : T(p.in.code);
  kit::WCursorShape(1);
  const int status = kit::IOsSuiteCommand({program, arg}, kit::Os_Wait | kit::Os_Hidden);
  kit::WCursorShape(0);
  if (status < 0) gemlat::Error_Message("The program " + program + " could not be started");
  else if (status != 0) gemlat::Error_Message("The program " + program + " stopped with an error (status " + std::to_string(status) + ")");
}

void Help() {
  if (T(p.suite).empty()) return;
  kit::WHelpFile(T(p.suite) + "/Html/modana.html");
}

// Updates the state and the field only; IOsDirChange is called with the new folder at the next
// Get_Dialog_Data.
void Select_Working_Directory() {
  std::string dir = T(p.in.working_directory);
  kit::WSelectDir(0, dir, "Select Working Directory");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  p.in.working_directory = ftext::Fixed(dir, 150);
  kit::WDialogPutString(1022, T(dir));
}

}  // namespace

// Refers to the live state, so what the caller sees changes with later reads of the form or of a
// file.
const Smb_Input_Type& Input_State() { return p.in; }

// Has to run before WindowOpen, which refers to the menu and the form by id. The ids used here are
// the ones Run_Modanaw tests in its message loop.
void Register_Modanaw_Resources() {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30001,
       .rows = {{.level = 0, .kind = Item_Popup, .caption = "File"},
                {.level = 1, .id = 40005, .caption = "New", .status_text = "New Data"},
                {.level = 1, .id = 40006, .caption = "Open...", .status_text = "Open file"},
                {.level = 1, .id = 40008, .caption = "Save", .status_text = "Save data"},
                {.level = 1, .id = 40009, .caption = "Save as ...", .status_text = "Save data as..."},
                {.level = 1, .kind = Item_Separator},
                {.level = 1, .id = 40011, .caption = "Exit", .status_text = "Exit of the  program"},
                {.level = 0, .id = 40002, .caption = "Run", .status_text = "Run Calculations"},
                {.level = 0, .kind = Item_Popup, .caption = "Results"},
                {.level = 1, .id = 40007, .caption = "MDO Files", .status_text = "View a MDO extension files"},
                {.level = 1, .id = 40010, .caption = "RV Files", .status_text = "View the RV extension files"},
                {.level = 0, .id = 40003, .caption = "Help", .status_text = "Help"},
                {.level = 0, .id = 40004, .caption = "Exit", .status_text = "Quit of the Program"}}}};
  Register_Menus(menus);
  // Buttons reuse the ids of the menu items, so one switch serves both. 40012 and 40102 are found
  // on the toolbar only.
  static const std::vector<Toolbar_Resource> bars = {
      {.id = 30101,
       .buttons = {{40005, "New Data", "new"}, {40006, "Open File", "open"}, {40008, "Save data on File", "save"},
                   {40009, "Save Data File as...", "saveas"}, {0, "", ""}, {40002, "Run Modana program", "run"},
                   {40012, "View results of Modana calculations", "view"}, {0, "", ""}, {40003, "Help", "help"},
                   {40102, "Edit current input file", "edit"}, {0, "", ""}, {40004, "Quit of program", "exit"}}}};
  Register_Toolbars(bars);
  const std::vector<Grid_Column> k_columns = {{.kind = Col_Real, .caption = "kx", .format = "(f9.5)"},
                                              {.kind = Col_Real, .caption = "ky", .format = "(f9.5)"},
                                              {.kind = Col_Real, .caption = "kz", .format = "(f9.5)"}};
  const std::vector<Grid_Column> atom_columns = {{.kind = Col_String, .caption = "Symbol"},
                                                 {.kind = Col_Real, .caption = "x/a", .format = "(f9.5)"},
                                                 {.kind = Col_Real, .caption = "y/a", .format = "(f9.5)"},
                                                 {.kind = Col_Real, .caption = "z/a", .format = "(f9.5)"}};
  // The sizes of the edit fields, 150, 80 and 2, equal the widths Get_Dialog_Data stores them
  // with; change both together.
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = kForm,
       .caption = "Modana Gui Interface",
       .rows = {{.id = 1024, .kind = Ctl_Picture},
                {.id = 1001, .kind = Ctl_Label, .caption = "Code of files:"},
                {.id = 1002, .kind = Ctl_Edit, .rows = 150},
                {.id = 1021, .kind = Ctl_Label, .caption = "Working Directory:"},
                {.id = 1022, .kind = Ctl_Edit, .rows = 150},
                {.id = 1023, .kind = Ctl_Push_Button, .caption = "Browse...", .flags = Ctl_Default},
                {.id = 1018, .kind = Ctl_Group_Box},
                {.id = 1003, .kind = Ctl_Label, .caption = "Title:"},
                {.id = 1004, .kind = Ctl_Edit, .rows = 80},
                {.id = 1005, .kind = Ctl_Label, .caption = "SpaceGroup (HM/Hall symbols) or generators separated by \";\""},
                {.id = 1006, .kind = Ctl_Edit, .rows = 80},
                {.id = 1007, .kind = Ctl_Grid, .columns = k_columns, .rows = 1},
                {.id = 1011, .kind = Ctl_Label, .caption = "Brillouin Zone Label:"},
                {.id = 1012, .kind = Ctl_Edit, .rows = 2},
                {.id = 1015, .kind = Ctl_Radio, .caption = "Polar Vector", .group = 1, .value = 1},
                {.id = 1016, .kind = Ctl_Radio, .caption = "Axial Vector", .group = 1},
                {.id = 1025, .kind = Ctl_Check_Box, .caption = "Full Physically Irreps (PIR)"},
                {.id = 1028, .kind = Ctl_Check_Box, .caption = "Extended Little Group (PIR)"},
                {.id = 1019, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                {.id = 1020, .kind = Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = kMaxAtoms},
                {.id = 1026, .kind = Ctl_Check_Box, .caption = "Explicit Sublattices"},
                {.id = 1017, .kind = Ctl_Check_Box, .caption = "Atoms in unit cell"},
                {.id = 1013, .kind = Ctl_Grid, .flags = Ctl_Disabled, .columns = atom_columns, .rows = 3},
                {.id = 1027, .kind = Ctl_Check_Box, .caption = "Short Output", .value = 1}},
       .width = 382,
       .height = 299}};
  Register_Dialogs(dialogs);
}

int Run_Modanaw(const std::vector<std::string>& args) {
  p = Program{};
  p.in.short_output = true;
  if (!args.empty()) Split_Name(args[0].substr(0, std::min<std::size_t>(args[0].size(), 250)), false);
  // A name without any dot is not taken as a file: "run" starts with an empty form, while
  // "run.smb" and "./run" both give the code "run".
  if (!args.empty() && args[0].find('.') == std::string::npos) p.in.path = p.in.code = std::string(150, ' ');
  kit::Kit_Init();
  Register_Modanaw_Resources();
  kit::WindowOpen({.title = "Modana Gui Interface", .menu = 30001, .dialog = kForm});
  kit::WMenu(30001);
  kit::WMenuToolbar(30101);
  static const int status_widths[] = {6000, 3000, -1};
  kit::WStatusBarParts(3, status_widths);
  p.suite = T(kit::IOsVariable("RIVANO"));
  Read_Smb();
  // Needed although Read_Smb marks the form too: after a failed read the snapshot would still be
  // empty, and an untouched form would count as changed.
  Mark_Form_Saved();
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (bool done = false; !done;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    if (kind == kit::Msg_Close_Request) {
      // the main window's close box; a text window closes itself
      if (m.win == 0) done = Leave_Form();
    } else if (kind == kit::Msg_Field_Changed) {
      Atoms_Number_Changed(m.value1);
    } else if (kind == kit::Msg_Push_Button) {
      // Any push button other than 9 ends up in the directory choice, so a new button needs a case
      // of its own here.
      if (m.value1 == 9) Help();
      else Select_Working_Directory();
    } else if (kind == kit::Msg_Menu_Select) {
      switch (m.value1) {
        case 40002: {
          // A form as its file was read or last written runs that file as it stands: writing
          // it again would drop what the form does not hold (an irreps block, comments, the
          // species of the atoms).
          const bool unchanged = kit::Dialog_Values(kForm) == p.saved_form;
          Get_Dialog_Data();
          if (p.in.input_error) break;
          // Only an unchanged form whose file exists skips the write; a failed write stops the
          // run. The file is looked for after Get_Dialog_Data, which may have changed the
          // directory.
          if (!(unchanged && osys::File_Exists(T(p.in.code) + ".smb")) && !Write_Smb()) break;
          Run_Modana("modana");
          View_Text_File("mdo");
          break;
        }
        case 40005:
          if (!Leave_Form()) break;
          Reset_Input();
          Put_Dialog_Data();
          // Comes after the form is refilled; otherwise the blank form would count as changed at
          // the next Leave_Form.
          Mark_Form_Saved();
          break;
        case 40006:
          if (Leave_Form()) Open();
          break;
        case 40008: Get_Dialog_Data(); if (!p.in.input_error) Write_Smb(); break;
        case 40009: Get_Dialog_Data(); if (!p.in.input_error) Save_As(); break;
        case 40007: case 40012: View_Text_File("mdo"); break;
        case 40010: View_Text_File("rv"); break;
        case 40102: Edit_Input_File(); break;
        case 40003: Help(); break;
        // If the user cancels or the save fails, done stays false and the loop goes on.
        case 40004: case 40011: done = Leave_Form(); break;
        default: break;
      }
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WindowClose();
  kit::Kit_Close();
  return 0;
}

}  // namespace modanaw
