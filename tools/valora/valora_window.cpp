/*
 * Runs the main window: it moves a structure between file, model and dialog, and starts valorac
 * and VESTA on it. The state sits in one file-wide Program, whose model is filled by loading a
 * file and shown by Put_Model_In_Dialog. The user's edits live in the dialog until
 * Get_Model_From_Dialog copies them back, so that call, and a look at its check flag, must come
 * before a save. A snapshot of the dialog's values, renewed after a load or save, tells whether
 * there are unsaved edits. Run_Valora sets all this up and then hands each message of the kit to
 * the matching action until Leave_Form lets the window close.
 */
#include "tools/valora/valora_window.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace valora {

namespace {

// Other dialogs get selected along the way, so code that touches the fields of the main form
// selects this one again first.
constexpr int kMain = 101;
// Bounds the text built in Put_Model_In_Dialog and also sizes the field 1046 that shows it, so the
// two cannot drift apart.
constexpr int kMaxOperatorList = 65500;

// path and code have different uses: Load_Input_File opens path + ".gmx", while saving and the
// result files go by code alone, relative to the current directory.
struct Program {
  std::string suite, settings_file, vesta, path, code;
  std::string line_sep = "\r ";
  Input_Model model;
  std::string saved_form;   // the dialog's values when the file was last loaded or saved
};
Program p;

std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }

// The raw text of a field, neither trimmed nor checked, in contrast to Read_Field.
std::string Get(int field) {
  std::string s;
  kit::WDialogGetString(field, s);
  return s;
}

// Ties a count spinner to the grid whose rows it sets. empty_rows is the height of the disabled
// grid when the count is 0.
struct Grid_Kind {
  int spinner, grid, empty_rows;
  const char* label;
  bool two_digits;
};
// The numbers here must match the spinners and grids registered in Register_Valora_Resources,
// including their starting rows of 3, 2 and 2.
constexpr Grid_Kind kAtoms{1020, 1013, 3, "Atom # ", false};
constexpr Grid_Kind kBvpar{1025, 1015, 2, "BVSpar # ", false};
constexpr Grid_Kind kLmv{1035, 1033, 2, "Lmv #", true};

// With two_digits a one-digit number is padded so that labels line up: row 3 of kLmv is "Lmv # 3"
// and row 12 is "Lmv #12".
std::string Row_Label(const Grid_Kind& k, int i) {
  if (!k.two_digits) return k.label + std::to_string(i);
  std::string n = std::to_string(i);
  return k.label + (n.size() < 2 ? " " + n : n);
}

void Grid_Rows(const Grid_Kind& k, int n) {
  if (n <= 0) {
    // A count of 0 does not shrink the grid to nothing: it keeps its empty rows and is greyed out.
    kit::WGridRows(k.grid, k.empty_rows);
    kit::WDialogFieldState(k.grid, kit::Field_Disabled);
    return;
  }
  // The state is changed only when the grid is disabled, so a grid in another state is left as it
  // is.
  if (kit::Field_State(k.grid) == kit::Field_Disabled) kit::WDialogFieldState(k.grid, kit::Field_Enabled);
  kit::WGridRows(k.grid, n);
  // Labels are set anew for all rows, since rows that have just been added have none yet.
  for (int i = 1; i <= n; ++i) kit::WGridLabelRow(k.grid, i, Row_Label(k, i));
}

// The spinner is set along with the rows because Read_Grid later takes the number of rows from it.
// Grid rows count from 1, the vector from 0.
void Put_Lines(const Grid_Kind& k, const std::vector<std::string>& lines) {
  const int n = static_cast<int>(lines.size());
  kit::WDialogPutInteger(k.spinner, n);
  Grid_Rows(k, n);
  for (int i = 1; i <= n; ++i) kit::WGridPutCellString(k.grid, 1, i, lines[i - 1]);
}

// Fills the form from p.model, overwriting edits not yet copied back. Callers get past Leave_Form
// first or have just saved. It does not renew the snapshot, so Mark_Form_Saved has to follow.
void Put_Model_In_Dialog() {
  Input_Model& m = p.model;
  m.operator_list.clear();
  if (m.sym_operators) {
    const int n = std::min<int>(m.group.Multiplicity, static_cast<int>(m.group.Operator_Texts.size()));
    for (int i = 0; i < n; ++i) {
      const std::string piece = "Symm  " + T(m.group.Operator_Texts[i]) + p.line_sep;
      // Stops before an operator that would pass the limit, so the list ends with a whole operator
      // and not with part of one. This shortens the displayed list; the file is written from the
      // group itself.
      if (m.operator_list.size() + piece.size() > kMaxOperatorList) break;
      m.operator_list += piece;
    }
  }
  kit::WDialogLoad(107);
  kit::WDialogPutString(1046, m.operator_list);
  // The list went into dialog 107. From here on the fields belong to the main form, so it has to
  // be selected again.
  kit::WDialogSelect(kMain);
  kit::WDialogPutString(1002, p.code);
  kit::WDialogPutString(1041, m.restr_file);
  kit::WDialogPutCheckBox(1044, m.sym_operators ? 1 : 0);
  kit::WDialogPutString(1022, kit::IOsDirName());
  kit::WDialogPutString(1004, m.title);
  kit::WDialogPutString(1006, m.spg_symbol);
  kit::WDialogPutString(1012, m.cell_text);
  kit::WDialogPutString(1016, m.tolerance);
  kit::WDialogPutString(1014, m.dist_limits);
  kit::WDialogPutString(1040, m.restr_limits);
  kit::WDialogPutCheckBox(1009, m.distances);
  kit::WDialogPutCheckBox(1011, m.restraints);
  kit::WDialogPutCheckBox(1036, m.soft_bvs);
  kit::WDialogPutCheckBox(1047, m.percolation);
  kit::WDialogPutString(1049, m.perc_energy);
  // The array follows the order of the buttons in their group: kind 2 picks index 1, button 1028.
  // Kind 0, as in a model no file has set, leaves the button as it stands.
  if (m.map_kind >= 1 && m.map_kind <= 3) kit::WDialogPutRadioButton(std::array{1031, 1028, 1032}[m.map_kind - 1]);
  if (m.map_output >= 1 && m.map_output <= 3) kit::WDialogPutRadioButton(std::array{1037, 1038, 1039}[m.map_output - 1]);
  // Gives each atom a row even if fewer ATOM lines were kept than atoms read; the added rows are
  // blank. The max guards resize against a negative count.
  m.atom_lines.resize(std::max(0, m.num_atoms));
  Put_Lines(kAtoms, m.atom_lines);
  kit::WDialogPutString(1029, m.map_params);
  Put_Lines(kBvpar, m.bvpar_lines);
  Put_Lines(kLmv, m.lmv_lines);
}

// A text field read back: a kit error or an empty text is a value not defined.
bool Read_Field(int field, std::string& text, std::size_t len) {
  kit::WDialogGetString(field, text);
  text = T(text.substr(0, std::min(text.size(), len)));
  return kit::Kit_Error() == 0 && !text.empty();
}

// Reads as many rows as the spinner says. A blank cell makes the result false but is still stored,
// so later rows keep their places. A count of 0 gives an empty list and counts as valid.
bool Read_Grid(const Grid_Kind& k, std::vector<std::string>& lines, std::size_t len) {
  int n = 0;
  kit::WDialogGetInteger(k.spinner, n);
  lines.clear();
  bool ok = kit::Kit_Error() == 0;
  for (int i = 1; i <= n; ++i) {
    std::string s;
    kit::WGridGetCellString(k.grid, 1, i, s);
    s = T(s.substr(0, std::min(s.size(), len)));
    if (s.empty()) ok = false;
    lines.push_back(s);
  }
  return kit::Kit_Error() == 0 && ok;
}

// Copies the form into p.model. A failed check sets m.check and reading goes on, so several
// problems can be reported in one pass. The model is changed even then, which is why callers test
// check before they write.
void Get_Model_From_Dialog() {
  Input_Model& m = p.model;
  m.check = false;
  kit::WDialogSelect(kMain);
  // The error state is read after the calls that may set it, so it is cleared before each required
  // part; otherwise an error from something earlier would be blamed on this one.
  kit::Kit_Clear_Error();
  if (!Read_Field(1002, p.code, 150)) {
    gemlat::Error_Message("Codefil is not defined");
    m.check = true;
  }
  Read_Field(1041, m.restr_file, Len_Text);
  std::string dir;
  Read_Field(1022, dir, 256);
  // The directory typed in the form takes effect here, ahead of the save that usually follows, so
  // CODE.gmx lands in it.
  if (!dir.empty()) kit::IOsDirChange(dir);
  Read_Field(1004, m.title, Len_Title);
  kit::Kit_Clear_Error();
  // With symmetry operators the symbol field is not even read, and an empty one is no error.
  if (!m.sym_operators && !Read_Field(1006, m.spg_symbol, Len_Spg)) {
    gemlat::Error_Message("Space Group is not defined");
    m.check = true;
  }
  Read_Field(1012, m.cell_text, Len_Text);
  Read_Field(1016, m.tolerance, Len_Text);
  Read_Field(1014, m.dist_limits, Len_Text);
  Read_Field(1040, m.restr_limits, Len_Text);
  kit::WDialogGetCheckBox(1009, m.distances);
  kit::WDialogGetCheckBox(1011, m.restraints);
  kit::WDialogGetCheckBox(1036, m.soft_bvs);
  kit::WDialogGetCheckBox(1047, m.percolation);
  Read_Field(1049, m.perc_energy, Len_Text);
  // The result is taken as the position in the group, 1 to 3, in the same order as the array in
  // Put_Model_In_Dialog. Changing the order of the buttons would change the meaning of map_kind;
  // the output kind works the same way.
  kit::WDialogGetRadioButton(1031, m.map_kind);
  kit::WDialogGetRadioButton(1037, m.map_output);
  kit::Kit_Clear_Error();
  if (!Read_Grid(kAtoms, m.atom_lines, Len_Atom)) {
    gemlat::Error_Message("Maybe some cells of the Atom information lines are not defined");
    m.check = true;
  }
  // The count follows the grid, so rows the user added or removed last through the next
  // Put_Model_In_Dialog, which resizes to this number.
  m.num_atoms = static_cast<int>(m.atom_lines.size());
  Read_Field(1029, m.map_params, Len_Text);
  kit::Kit_Clear_Error();
  if (!Read_Grid(kBvpar, m.bvpar_lines, Len_Line)) {
    gemlat::Error_Message("Maybe some cells of the BVS parameters grids are not defined");
    m.check = true;
  }
  kit::Kit_Clear_Error();
  if (!Read_Grid(kLmv, m.lmv_lines, Len_Line)) {
    gemlat::Error_Message("Maybe some cells of the LMV commands grids are not defined");
    m.check = true;
  }
}

// Call this once the dialog shows what is on disk, or a fresh form. Called at another time, it
// would hide unsaved edits from Form_Changed.
void Mark_Form_Saved() { p.saved_form = kit::Dialog_Values(kMain); }
bool Form_Changed() { return kit::Dialog_Values(kMain) != p.saved_form; }

// The structure file of the path read into the dialog. A file that cannot be read is said
// (its name and the reader's reason) and leaves the model and the dialog as they were.
bool Load_Input_File() {
  // An empty path, as at a start without a file, is no error and gives no message.
  if (T(p.path).empty()) return false;
  const std::string file = p.path + ".gmx";
  if (!kit::IOsFileExists(file)) {
    gemlat::Error_Message("Operation Cancelled: the file " + file + " does not exist");
    return false;
  }
  std::string message;
  std::vector<std::string> notes;
  // The file is read into a copy, reset so that nothing of the old file shows through. The map
  // kinds live through the reset and so come from the form's current model when the file names
  // none.
  Input_Model read = p.model;
  Reset_Model(read);
  const bool ok = Read_Input_File(file, read, message, notes);
  // Notes are shown on failure too. They tell what was changed or dropped in reading and do not
  // stop the load.
  for (const std::string& n : notes) gemlat::Info_Message(n);
  if (!ok) {
    gemlat::Error_Message("The file " + file + " cannot be read: " + message);
    return false;
  }
  p.model = read;
  Put_Model_In_Dialog();
  Mark_Form_Saved();
  return true;
}

// Writes p.model as it is. The caller must have run Get_Model_From_Dialog with check false, or the
// file would lack the latest edits.
bool Write_Input_File() {
  std::string message;
  if (!Write_Lines(T(p.code) + ".gmx", Input_File_Lines(p.model), message)) {
    gemlat::Error_Message(message);
    return false;
  }
  Mark_Form_Saved();
  return true;
}

// Before the form is closed or replaced: its changes saved, dropped, or the form kept
// (false) when the user cancels or the save fails.
bool Leave_Form() {
  kit::WDialogSelect(kMain);
  // The name is read from the field, because p.code still holds the old one if the user has just
  // typed another.
  const std::string code = T(Get(1002));
  // The function passed is the save action. It gives false when a required field is missing or the
  // write fails, and then the form is kept.
  return gemlat::Leave_Changed_Form(Form_Changed(), "form", code.empty() ? code : code + ".gmx", "valorac GUI-Interface", [] {
    Get_Model_From_Dialog();
    return !p.model.check && Write_Input_File();
  });
}

void Write_Input_File_As() {
  std::string name = p.code;
  kit::WSelectFile("valorac Input File|*.gmx|", kit::Sel_Save | kit::Sel_Change_Dir, name, "valorac GUI-Interface");
  if (kit::Exit_Button() == kit::Exit_Ok) {
    Split_Name(name, p.path, p.code);
    // Without this the next Get_Model_From_Dialog would read the old code back from the field.
    kit::WDialogPutString(1002, p.code);
  }
  Write_Input_File();
}

// The file chosen opened; a cancelled choice or a file that cannot be read keeps the one
// that was open.
void Open_Input_File() {
  std::string name;
  kit::WSelectFile("valorac Input File|*.gmx|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name, "valorac GUI-Interface");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  // Both names are set before the load, since Load_Input_File opens p.path and the form shows
  // p.code. That is why the old pair is kept for putting back.
  const std::string old_path = p.path, old_code = p.code;
  Split_Name(name, p.path, p.code);
  if (T(p.code).empty() || !Load_Input_File()) {
    p.path = old_path;
    p.code = old_code;
  }
}

void Select_Working_Directory() {
  std::string dir;
  kit::WSelectDir(0, dir, "Select Working Directory");
  if (kit::Exit_Button() != kit::Exit_Ok) dir.clear();
  // This changes the field alone; the program moves to the directory at the next
  // Get_Model_From_Dialog. An empty field means staying in the current one.
  kit::WDialogPutString(1022, dir);
}

// A CIF file written as CODE_gmx.gmx and opened; a cancelled choice or a file that cannot
// be converted keeps the one that was open.
void Import_CIF_File() {
  std::string name;
  kit::WSelectFile("valorac Input File|*.cif|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name, "valorac GUI-Interface");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  const std::string old_path = p.path, old_code = p.code;
  std::string path, code, message;
  Split_Name(name, path, code);
  // A throwaway model: Import_CIF needs one, but what counts is the file it writes, which is
  // loaded below like any other.
  Input_Model imported = p.model;
  Reset_Model(imported);
  if (!Import_CIF(path + ".cif", code, imported, message)) {
    gemlat::Error_Message("The file " + path + ".cif cannot be read: " + message);
    return;
  }
  // The new file is in the current directory, so path is the bare name. From /data/nacl.cif the
  // code is "nacl", and both become "nacl_gmx".
  p.code = code + "_gmx";
  p.path = p.code;
  if (!Load_Input_File()) {
    p.path = old_path;
    p.code = old_code;
  }
}

// A given name is used whole and the extension is then ignored; without one the file is
// CODE.extension.
void View_Text_File(const std::string& extension, const std::string& name = {}) {
  const std::string file = name.empty() ? T(p.code) + "." + extension : name;
  if (!kit::IOsFileExists(file)) {
    gemlat::Info_Message("The file " + file + " does not exist!");
    return;
  }
  int handle = -1;
  kit::WindowOpenChild(handle, {.title = "valorac Text Editor"});
  // The handle keeps its -1 if no window could be opened, and nothing has to be closed then.
  if (handle < 0) return;
  kit::WindowSelect(handle);
  kit::WEditFile(file, kit::Edit_Read_Only);
  kit::WindowCloseChild(handle);
  // Window 0 and the main dialog are selected again, because the child window was the current one.
  kit::WindowSelect(0);
  kit::WDialogSelect(kMain);
}

// valorac (next to this program when it is there) on the current file, waited for.
int Run_Program_On_File(const std::string& program) {
  // The code is passed when there is one, so valorac works in the current directory, where the
  // form was just saved. The path is the fallback.
  const std::string arg = T(p.code).empty() ? T(p.path) : T(p.code);
  kit::WCursorShape(1);
  kit::WStatusBarText(1, "valorac Program is running...");
  kit::WDialogLoad(105);
  // The notice is modeless so that control comes straight back and the program can be started
  // while it shows.
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  const int status = kit::IOsSuiteCommand({program, arg}, kit::Os_Wait);
  // Notice, cursor and status text are put back whatever the status, and the caller does the
  // reporting.
  kit::WDialogUnload(105);
  kit::WDialogSelect(kMain);
  kit::WCursorShape(0);
  kit::WStatusBarText(1, " ");
  return status;
}

// The order matters: the edits are checked and saved first, because valorac reads the file and not
// the dialog. Afterwards the results are shown and the file is loaded again.
void Run() {
  Get_Model_From_Dialog();
  if (p.model.check) return;   // the edits stay in the dialog
  if (!Write_Input_File()) return;
  const int status = Run_Program_On_File("valorac");
  // A negative status means that the program did not start; a positive one is its own exit status.
  // Both are reported, and the .bvs file is still shown if it exists.
  if (status < 0) gemlat::Error_Message("The program valorac could not be started");
  else if (status != 0) gemlat::Error_Message("The program valorac stopped with an error (status " + std::to_string(status) + ")");
  View_Text_File("bvs");
  Load_Input_File();
}

void Run_Vesta() {
  const std::string project = T(p.code) + "_str.vesta";
  std::vector<std::string> argv;
  // Without a quote the whole setting is one word, so a path with blanks such as /opt/My
  // Tools/VESTA works as it stands. With quotes it is split by Command_Words.
  if (p.vesta.find('"') == std::string::npos) argv = {T(p.vesta)};
  else argv = kit::Command_Words(p.vesta);
  argv.push_back(project);
  if (!kit::IOsFileExists(project)) {
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, "The file: " + project + " does not exist!", "Info_Message");
    return;
  }
  if (kit::IOsCommand(argv, 0) < 0) gemlat::Error_Message("VESTA could not be started: " + T(p.vesta));
}

void Update_Grid_Rows(int field) {
  // Field messages arrive for other fields as well; those match no spinner and are ignored.
  const Grid_Kind* k = field == kAtoms.spinner ? &kAtoms : field == kBvpar.spinner ? &kBvpar : field == kLmv.spinner ? &kLmv : nullptr;
  if (!k) return;
  int n = 0;
  kit::WDialogGetInteger(field, n);
  Grid_Rows(*k, n);
}

// Takes the first line that begins with VESTA, in capitals, and looks no further, even if that
// line has no "=". "VESTA = /opt/VESTA" gives "/opt/VESTA". With no such line the setting stays
// empty, and the Run-VESTA menu tells the user so.
void Read_Settings() {
  p.vesta.clear();
  std::vector<std::string> lines;
  units::Read_Whole_Lines(p.settings_file, lines);
  for (std::string line : lines) {
    line = ftext::Adjustl(line.substr(0, std::min<std::size_t>(line.size(), 150)));
    if (T(line).empty() || line[0] == '!') continue;
    if (line.rfind("VESTA", 0) != 0) continue;
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) p.vesta = T(ftext::Adjustl(line.substr(eq + 1)));
    break;
  }
}

void Show_Help() {
  if (T(p.suite).empty()) return;
  kit::WHelpFile(T(p.suite) + "/Html/valorac.html");
}

}  // namespace

// These give references into the live state, so what they show changes with the next load or edit
// taken over.
const Input_Model& Model() { return p.model; }
const std::string& Current_Code() { return p.code; }

// The identifiers given here are used as plain numbers throughout this file: menu entries in the
// switch of Run_Valora, fields in the functions that fill and read the form. A new entry or field
// needs its counterpart there.
void Register_Valora_Resources() {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30001,
       .rows = {{.level = 0, .kind = Item_Popup, .caption = "File"},
                {.level = 1, .id = 40005, .caption = "New", .status_text = "New Data"},
                {.level = 1, .id = 40006, .caption = "Open...", .status_text = "Open File"},
                {.level = 1, .id = 40013, .caption = "Import CIF", .status_text = "Import a CIF file"},
                {.level = 1, .id = 40008, .caption = "Save", .status_text = "Save data on File"},
                {.level = 1, .id = 40009, .caption = "Save as ...", .status_text = "Save Data File as..."},
                {.level = 1, .kind = Item_Separator},
                {.level = 1, .id = 40011, .caption = "Exit"},
                {.level = 0, .id = 40002, .caption = "Run", .status_text = "Run valorac program"},
                {.level = 0, .id = 40015, .caption = "Run-VESTA"},
                {.level = 0, .kind = Item_Popup, .caption = "Results"},
                {.level = 1, .id = 40007, .caption = "BVS Files"},
                {.level = 1, .id = 40010, .caption = "Restraints File"},
                {.level = 1, .id = 40014, .caption = "Summary File"},
                {.level = 0, .id = 40003, .caption = "Help", .status_text = "Help"},
                {.level = 0, .id = 40004, .caption = "Exit", .status_text = "Quit of program"}}}};
  Register_Menus(menus);
  // The single text column shared by the three grids, which is why cells are addressed with column
  // 1.
  const std::vector<Grid_Column> one = {{.kind = Col_String, .caption = "Line"}};
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = kMain,
       .caption = "valorac GUI-Interface",
       .rows = {{.id = 1018, .kind = Ctl_Group_Box},
                {.id = 1001, .kind = Ctl_Label, .caption = "Code of files:"},
                {.id = 1002, .kind = Ctl_Edit, .rows = 150},
                {.id = 1021, .kind = Ctl_Label, .caption = "Working Directory:"},
                {.id = 1022, .kind = Ctl_Edit, .rows = 256},
                {.id = 1023, .kind = Ctl_Push_Button, .caption = "Browse...", .flags = Ctl_Default},
                {.id = 1042, .kind = Ctl_Label, .caption = "Restraints File:"},
                {.id = 1041, .kind = Ctl_Edit, .rows = 130},
                {.id = 1003, .kind = Ctl_Label, .caption = "Title:"},
                {.id = 1004, .kind = Ctl_Edit, .rows = 80},
                {.id = 1005, .kind = Ctl_Label, .caption = "SpaceGroup (HM or Hall symbol):"},
                {.id = 1006, .kind = Ctl_Edit, .rows = 80},
                {.id = 1045, .kind = Ctl_Label, .caption = "or"},
                {.id = 1044, .kind = Ctl_Check_Box, .caption = "List of Symmetry Operators", .flags = Ctl_Read_Only},
                {.id = 1043, .kind = Ctl_Push_Button, .caption = "View List"},
                {.id = 1008, .kind = Ctl_Label, .caption = "Cell parameters: (Sigmas are optional)"},
                {.id = 1012, .kind = Ctl_Edit, .rows = 130},
                {.id = 1009, .kind = Ctl_Check_Box, .caption = "Distances Output"},
                {.id = 1011, .kind = Ctl_Check_Box, .caption = "Restraints output    D_max, Angl_min:"},
                {.id = 1040, .kind = Ctl_Edit, .rows = 130},
                {.id = 1010, .kind = Ctl_Label, .caption = "Dmax (Dist, Angl)"},
                {.id = 1014, .kind = Ctl_Edit, .rows = 130},
                {.id = 1017, .kind = Ctl_Label, .caption = "Tolerance(%)"},
                {.id = 1016, .kind = Ctl_Edit, .rows = 130},
                {.id = 1019, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                {.id = 1020, .kind = Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = 2000},
                {.id = 1026, .kind = Ctl_Label,
                 .caption = "Example of atom string:    Fe-a      Fe+3     0.2311(2)     0.00     0.1234(2)     0.45(1)      0.5"},
                {.id = 1013, .kind = Ctl_Grid, .flags = Ctl_Disabled, .columns = one, .rows = 3},
                {.id = 1030, .kind = Ctl_Label,
                 .caption = "Example for BVS/BVEL Map:   50      50      70      Li+1    8.0/10.0    0.2/2.4"},
                {.id = 1031, .kind = Ctl_Radio, .caption = "Bond-Valence Map", .group = 1},
                {.id = 1028, .kind = Ctl_Radio, .caption = "BV-Energy-Landscape Map", .group = 1},
                {.id = 1032, .kind = Ctl_Radio, .caption = "No Map", .group = 1, .value = 1},
                {.id = 1007, .kind = Ctl_Label, .caption = "Number of Divisions along x,y,z, Atom Species, Drmax & delta"},
                {.id = 1029, .kind = Ctl_Edit, .rows = 130},
                {.id = 1036, .kind = Ctl_Check_Box, .caption = "softBVS"},
                {.id = 1037, .kind = Ctl_Radio, .caption = "No ASCII Map output", .group = 2, .value = 1},
                {.id = 1038, .kind = Ctl_Radio, .caption = "x,y,z,Energy Format", .group = 2},
                {.id = 1039, .kind = Ctl_Radio, .caption = "Ondara Format", .group = 2},
                {.id = 1047, .kind = Ctl_Check_Box, .caption = "Percolation,   Max. Energy:"},
                {.id = 1049, .kind = Ctl_Edit, .rows = 130},
                {.id = 1027, .kind = Ctl_Label, .caption = "Number of user-given Bond-Valence parameters"},
                {.id = 1025, .kind = Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = 15},
                {.id = 1015, .kind = Ctl_Grid, .flags = Ctl_Disabled, .columns = one, .rows = 2},
                {.id = 1034, .kind = Ctl_Label, .caption = "Number of LMV/VESTA commands"},
                {.id = 1035, .kind = Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = 15},
                {.id = 1033, .kind = Ctl_Grid, .flags = Ctl_Disabled, .columns = one, .rows = 2},
                {.id = 1024, .kind = Ctl_Picture}},
       .width = 560,
       .height = 420},
      {.id = 105, .caption = "Running program valorac",
       .rows = {{.id = 1001, .kind = Ctl_Label, .caption = "The program   valorac   is running"}}},
      {.id = 107, .caption = "Symmetry Operators",
       .rows = {{.id = 1048, .kind = Ctl_Label, .caption = "List of Symmetry Operators (user-defined Space Group)"},
                {.id = 1046, .kind = Ctl_Multi_Edit, .flags = Ctl_Read_Only, .rows = kMaxOperatorList},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}};
  Register_Dialogs(dialogs);
}

// Starts from a fresh Program, so a second call in one process does not see the state of the
// first. It returns 0 once the window is closed; failures along the way are shown as messages.
int Run_Valora(const std::vector<std::string>& args) {
  p = Program{};
  Reset_Model(p.model);
  if (!args.empty()) {
    // the name up to its last "." (a folder name may hold dots of its own)
    const std::string a = args[0].substr(0, std::min<std::size_t>(args[0].size(), 250));
    const std::size_t sep = a.find_last_of('/'), dot = a.find_last_of('.');
    // The extension is dropped and Load_Input_File adds .gmx, so the argument nacl.cif opens
    // nacl.gmx.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
      p.path = a.substr(0, dot);
      const std::size_t s2 = p.path.find_last_of('/');
      p.code = s2 == std::string::npos ? p.path : p.path.substr(s2 + 1);
    }
  }
  kit::Kit_Init();
  // Menus and dialogs are registered before WindowOpen, which refers to them by number.
  Register_Valora_Resources();
  kit::WindowOpen({.title = "valorac GUI-Interface", .menu = 30001, .dialog = kMain});
  kit::WMenu(30001);
  kit::WStatusBarParts(1);
  p.suite = T(kit::IOsVariable("RIVANO"));
  p.settings_file = T(kit::IOsVariable("HOME")) + "/.rvs/trv.set";
  if (kit::IOsFileExists(p.settings_file)) Read_Settings();
  Load_Input_File();
  // Load_Input_File takes the snapshot only when it succeeds. Without this one a start with no
  // file would compare the form with an empty text and count as changed.
  Mark_Form_Saved();
  // Switched on after the first filling of the form, and off again before the window closes.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (bool done = false; !done;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    switch (kind) {
      case kit::Msg_Close_Request:
        // the main window's close box; a child window's closes itself
        if (m.win == 0) done = Leave_Form();
        break;
      case kit::Msg_Field_Changed:
        Update_Grid_Rows(m.value1);
        break;
      case kit::Msg_Push_Button:
        if (m.value1 == 1043) {
          kit::WDialogLoad(107);
          // Shows the list built by the last Put_Model_In_Dialog. The dialog is modal, and the
          // main form is selected again once it is closed.
          kit::WDialogPutString(1046, p.model.operator_list);
          kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
          kit::WDialogSelect(kMain);
        } else if (m.value1 == 9) {
          Show_Help();
        } else {
          Select_Working_Directory();
        }
        break;
      case kit::Msg_Menu_Select:
        switch (m.value1) {
          case 40005:
            // This break leaves the inner switch, so a kept form is not cleared.
            if (!Leave_Form()) break;
            // The map kind and output chosen before carry over into the new form. Path and code
            // are emptied, so the new data needs a code before it can be saved.
            Reset_Model(p.model);
            p.path.clear();
            p.code.clear();
            Put_Model_In_Dialog();
            Mark_Form_Saved();
            break;
          case 40006:
            if (Leave_Form()) Open_Input_File();
            break;
          case 40013:
            if (Leave_Form()) Import_CIF_File();
            break;
          // When a check fails nothing is written, and the edits stay in the form for correction.
          case 40008: Get_Model_From_Dialog(); if (!p.model.check) Write_Input_File(); break;
          case 40009: Get_Model_From_Dialog(); if (!p.model.check) Write_Input_File_As(); break;
          case 40011: case 40004: done = Leave_Form(); break;
          case 40002: Run(); break;
          case 40015:
            if (!T(p.vesta).empty()) Run_Vesta();
            else gemlat::Info_Message("No VESTA program is set: give its path in a line VESTA = /path/to/VESTA of " + p.settings_file);
            break;
          case 40007: case 40012: View_Text_File("bvs"); break;
          case 40010: View_Text_File("", T(p.model.restr_file)); break;
          case 40014: View_Text_File("", T(p.code) + "_sum.bvs"); break;
          case 40102: View_Text_File("gmx"); break;
          case 40003: Show_Help(); break;
          default: break;
        }
        break;
      default: break;
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WindowClose();
  kit::Kit_Close();
  return 0;
}

}  // namespace valora
