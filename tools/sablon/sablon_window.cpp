/*
 * Runs the main window of Sablon: a dialog edits the one job held by Job(), and a message loop
 * creates, opens, saves, calculates and leaves it on the user's commands. Put_Dialog_Values
 * carries the job into the fields and Read_Dialog_Values checks the fields and carries them back;
 * saving and calculating work from the job, so the fields must be read first. Two records support
 * this: g_saved_form tells whether there are edits to lose, and g_shown lets structure fields left
 * alone keep their full values. Whatever fills or clears the dialog has to finish before the form
 * is marked as saved. Saving and opening return 0 for a cancelled choice as well as for success.
 */
#include "tools/sablon/sablon_window.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "lib/symmetry/space_groups.h"
#include "platform/kit/kit.h"
#include "platform/kit/message_windows.h"
#include "platform/text/line_text.h"
#include "tools/sablon/powder_pattern.h"
#include "tools/sablon/sablon_job.h"

namespace sablon {

namespace {

// Cuts at the last separator of either kind: "work/run\a.gmx" gives "a.gmx", and a path that ends
// in a separator gives an empty name.
std::string Base_Name(const std::string& path) {
  const std::size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? path : path.substr(s + 1);
}
void Error_Box(const std::string& text) {
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, text, "Error Message");
}
void Info_Box(const std::string& text) {
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, text, "Information Message");
}

const char* kFilter = "Powder Pattern Calculation File|*.gmx;*.cif|";

// Five decimals in ten places: 1/3 shows as 0.33333. Reading that text back would lose digits, so
// Read_Dialog_Values compares texts before it takes a number from a structure cell.
kit::Grid_Column Real_Col(const char* caption) { return {.kind = kit::Col_Real, .caption = caption, .format = "(F10.5)"}; }

// Sizes the grid to rows and lets the user type in the first n; the others are there but read
// only. With n = 2 and rows = 5, rows 3 to 5 are read only. Columns and rows count from 1.
void Atom_Grid_Rows(int n, int rows) {
  kit::WGridRows(kFld_Atoms, rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 7; ++c) kit::WGridStateCell(kFld_Atoms, c, r, r <= n ? kit::Field_Enabled : kit::Field_Read_Only);
}

// What the dialog showed when its job was last read, written or made new.
std::string g_saved_form;

// The structure as the dialog last showed it, with the texts of its fields: a field the user
// leaves as shown keeps the value as read (the grid shows five decimals and a Biso, the job
// may hold more digits, a displacement tensor and scattering symbols of ions), and a field
// typed over takes what was typed.
struct Shown_Structure {
  // False until a job is put into the dialog, and again after Set_New_Job. While it is false,
  // Read_Dialog_Values takes the whole structure from the texts of the fields.
  bool valid = false;
  std::string spgr;
  gemlat::Space_Group_Type spg;
  // In the order of the grid's columns, lengths and then angles: index k is column k + 1.
  std::array<std::string, 6> cell_text;
  gemlat::Cell_Type cell;
  // Entry i of atom_text and of atoms both belong to grid row i + 1. One loop fills the two, so
  // they have the same length and a check against atoms.size() covers both.
  std::vector<std::array<std::string, 7>> atom_text;
  std::vector<gemlat::Atom_Type> atoms;
};
Shown_Structure g_shown;

// Used both to remember a cell and to compare it later, so blanks or tabs around a value never
// count as an edit.
std::string Grid_Text(int field, int column, int row) {
  std::string t;
  kit::WGridGetCellString(field, column, row, t);
  return ftext::Trimmed_Both_Tabs(t);
}

// Takes the texts back from the controls instead of formatting the job again, so later comparisons
// are with what the dialog really holds. It has to run while the fields show the job in Job();
// otherwise texts would be paired with values they do not stand for.
void Remember_Shown_Structure() {
  const Sablon_Job& j = Job();
  g_shown = Shown_Structure{};
  g_shown.valid = true;
  std::string spgr;
  kit::WDialogGetString(kFld_Spgr, spgr);
  g_shown.spgr = ftext::Trimmed_Both_Tabs(spgr);
  g_shown.spg = j.Spg;
  for (int k = 0; k < 6; ++k) g_shown.cell_text[static_cast<std::size_t>(k)] = Grid_Text(kFld_Cell, k + 1, 1);
  g_shown.cell = j.Cell;
  // The count and the vector are separate members; the smaller one bounds the loop, so no index
  // runs past the vector.
  const int n = std::min(j.Atoms.N_Atoms, static_cast<int>(j.Atoms.Atoms.size()));
  for (int r = 1; r <= n; ++r) {
    std::array<std::string, 7> t;
    for (int c = 1; c <= 7; ++c) t[static_cast<std::size_t>(c - 1)] = Grid_Text(kFld_Atoms, c, r);
    g_shown.atom_text.push_back(t);
    g_shown.atoms.push_back(j.Atoms.Atoms[static_cast<std::size_t>(r - 1)]);
  }
}
void Mark_Form_Saved() { g_saved_form = kit::Dialog_Values(kMain_Dialog); }
// Compares values and keeps no record of edits: a number changed and then typed back as it was
// counts as no change.
bool Form_Changed() { return kit::Dialog_Values(kMain_Dialog) != g_saved_form; }

// Writes the job file of the code; a file of that name other than the one the job was read
// from is replaced only when the user says so.
int Save_Job() {
  Sablon_Job& j = Job();
  std::string path;
  // With a code the name follows from it, "quartz" giving quartz.gmx, and no file dialog appears.
  // Without one the user chooses the file.
  if (!ftext::Trimmed_Both_Tabs(j.Code).empty()) {
    path = ftext::Trimmed_Both_Tabs(j.Code) + ".gmx";
    // A job read from quartz.cif keeps that as its File_Name, so a quartz.gmx already there is
    // another file and the question is asked. Saving again a job read from quartz.gmx asks
    // nothing.
    if (kit::IOsFileExists(path) && Base_Name(ftext::Trimmed_Both_Tabs(j.File_Name)) != path) {
      kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2,
                       "The file " + path + " exists and is not the file of this job: replace it?", "Saving the job");
      // Declining returns 0 without reaching Mark_Form_Saved, so the form still differs from its
      // snapshot; Leave_Job relies on that to tell a refusal from a save.
      if (kit::Exit_Button() != kit::Exit_Ok) return 0;
    }
  } else {
    std::string name;
    kit::WSelectFile(kFilter, kit::Sel_Save, name, "Powder Pattern Calculation");
    if (kit::Exit_Button() != kit::Exit_Ok) return 0;
    path = Base_Name(name);
  }
  std::string message;
  if (Write_Pattern_Input_File(path, message) != 0) {
    Error_Box(message);
    return 1;
  }
  Mark_Form_Saved();
  return 0;
}

int Open_Job() {
  Sablon_Job& j = Job();
  std::string name = kit::IOsDirName() + kit::Os_Separator() + "*.gmx";
  kit::WSelectFile(kFilter, kit::Sel_Must_Exist, name, "Powder Pattern Calculation");
  if (kit::Exit_Button() != kit::Exit_Ok) return 0;
  // A file that cannot be read leaves the job open before, and the dialog, as they were.
  const Sablon_Job before = j;
  // The reader finds its file through Job().File_Name, so the name goes into the job before the
  // read. That already alters the job, which is why the copy is taken first.
  j.File_Name = Base_Name(name);
  const std::size_t dot = j.File_Name.find_last_of('.');
  // Only the last extension is dropped: "a.b.gmx" gives the code "a.b".
  j.Code = dot == std::string::npos ? j.File_Name : j.File_Name.substr(0, dot);
  // The pattern of the job opened goes to its own data file (a job file's POWfile line names
  // another), never to the file of the job before it.
  j.Output_File.clear();
  std::string message;
  std::vector<std::string> notes;
  if (Read_Pattern_Input_File(message, &notes) != 0) {
    // Taken before the old job is put back, since that also brings back the old File_Name.
    const std::string file = ftext::Trimmed_Both_Tabs(j.File_Name).empty() ? Base_Name(name) : ftext::Trimmed_Both_Tabs(j.File_Name);
    j = before;
    // The file is named in front only when the message does not mention it already.
    Error_Box(message.find(file) != std::string::npos ? message : "The file " + file + " cannot be read: " + message);
    return 1;
  }
  // The read has succeeded by now: these are values that took a default, shown together in one
  // message with a line for each.
  if (!notes.empty()) {
    std::string said;
    for (const std::string& n : notes) said += (said.empty() ? "" : "\n") + n;
    gemlat::Info_Message(said);
  }
  // Fill first, then mark: a snapshot of the earlier fields would make the job just opened count
  // as changed.
  Put_Dialog_Values();
  Mark_Form_Saved();
  return 0;
}

// Before the job is closed or replaced: its changes saved, dropped, or the job kept (false)
// when the user cancels or the save does not happen.
bool Leave_Job() {
  const std::string code = ftext::Trimmed_Both_Tabs(Job().Code);
  // The save counts only when the fields read without error, Save_Job returns 0 and the form then
  // equals its snapshot. The last test catches a cancelled file choice or a refused replacement,
  // which also return 0. A blank code is passed on blank, not as a bare ".gmx".
  return gemlat::Leave_Changed_Form(Form_Changed(), "job", code.empty() ? code : code + ".gmx", "Powder Pattern Calculator",
                                    [] { return Read_Dialog_Values() == 0 && Save_Job() == 0 && !Form_Changed(); });
}

int Calculate() {
  // The calculation takes its input from the job, so the fields go there first. On failure the
  // message has already been shown.
  if (Read_Dialog_Values() != 0) return 1;
  Sablon_Job& j = Job();
  std::string message;
  if (Calculate_Powder_Pattern(message) != 0) {
    Error_Box(message);
    return 1;
  }
  const std::string out = ftext::Trimmed_Both_Tabs(j.Output_File);
  // A result of 0 from the calculation is not taken as proof of the file: the plotting command is
  // sent only for a name that exists.
  if (!kit::IOsFileExists(out)) {
    Error_Box("Sorry, the file " + out + " was not found");
    return 1;
  }
  kit::IOsSuiteCommand({"grafel-2006", out});
  return 0;
}

void View_Results() {
  const std::string name = ftext::Trimmed_Both_Tabs(Job().Code) + ".powder";
  if (!kit::IOsFileExists(name)) {
    Info_Box("The file " + name + " does not exist!");
    return;
  }
  int handle = -1;
  kit::WindowOpenChild(handle, {.title = "Sablon Text Editor"});
  // A negative handle stands for no window, and nothing is then selected, edited or closed.
  if (handle < 0) return;
  kit::WindowSelect(handle);
  kit::WEditFile(name, kit::Edit_Read_Only);
  kit::WindowCloseChild(handle);
  // Field calls act on the selected dialog, so the main window, number 0, and its dialog are
  // selected again after the child is closed.
  kit::WindowSelect(0);
  kit::WDialogSelect(kMain_Dialog);
}

}  // namespace

// Has to run before WindowOpen, which refers to the menu and the dialog by the identifiers
// registered here.
void Register_Resources() {
  using kit::Control_Row;
  // Static, so the table stays in place after the function returns.
  static const kit::Menu_Resource menus[] = {
      {.id = kMain_Menu,
       .rows = {
           {.level = 0, .kind = kit::Item_Popup, .caption = "File"},
           {.level = 1, .id = kMenu_New, .caption = "New"},
           {.level = 1, .id = kMenu_Template, .caption = "Template"},
           {.level = 1, .id = kMenu_Open, .caption = "Open"},
           {.level = 1, .id = kMenu_Close, .caption = "Close"},
           {.level = 1, .id = kMenu_Save, .caption = "Save"},
           {.level = 1, .id = kMenu_Save_As, .caption = "Save as ..."},
           {.level = 1, .id = kMenu_Print, .caption = "Print"},
           {.level = 1, .id = kMenu_Exit, .caption = "Exit"},
           {.level = 0, .id = kMenu_Calculate, .caption = "Pattern Calculation"},
           {.level = 0, .id = kMenu_View, .caption = "View Results"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Help"},
           {.level = 1, .id = kMenu_About, .caption = "About"},
           {.level = 1, .id = kMenu_Manual, .caption = "Manual"},
       }},
  };
  kit::Register_Menus(menus);
  static const kit::Dialog_Resource dialogs[] = {
      {.id = kMain_Dialog,
       .caption = "Powder Pattern Calculator",
       .rows = {
           Control_Row{.id = 1201, .kind = kit::Ctl_Label, .caption = "Title:"},
           Control_Row{.id = kFld_Title, .kind = kit::Ctl_Edit, .rows = 140},
           Control_Row{.id = 1202, .kind = kit::Ctl_Label, .caption = "Space group:"},
           Control_Row{.id = kFld_Spgr, .kind = kit::Ctl_Edit, .rows = 40},
           Control_Row{.id = kFld_Cell, .kind = kit::Ctl_Grid,
                       .columns = {Real_Col("a"), Real_Col("b"), Real_Col("c"), Real_Col("Alpha"), Real_Col("Beta"),
                                   Real_Col("Gamma")},
                       .rows = 1},
           Control_Row{.id = kFld_Super_On, .kind = kit::Ctl_Check_Box, .caption = "Activate SuperCell calculations"},
           Control_Row{.id = 1203, .kind = kit::Ctl_Label, .caption = "Random distortion:"},
           Control_Row{.id = kFld_RandomB, .kind = kit::Ctl_Real_Edit, .format = "(F8.4)"},
           Control_Row{.id = kFld_Supercell, .kind = kit::Ctl_Grid,
                       .columns = {{.kind = kit::Col_Integer, .caption = "N1"},
                                   {.kind = kit::Col_Integer, .caption = "N2"},
                                   {.kind = kit::Col_Integer, .caption = "N3"}},
                       .rows = 1},
           Control_Row{.id = 1204, .kind = kit::Ctl_Label, .caption = "Number of Atoms:"},
           Control_Row{.id = kFld_Natoms, .kind = kit::Ctl_Integer_Spinner, .lo = 0,
                       .hi = 5000},
           Control_Row{.id = kFld_Atoms, .kind = kit::Ctl_Grid,
                       .columns = {{.kind = kit::Col_String, .caption = "Label"},
                                   {.kind = kit::Col_String, .caption = "Chem"},
                                   Real_Col("x/a"), Real_Col("y/b"), Real_Col("z/c"), Real_Col("Biso"), Real_Col("Occ")},
                       .rows = 5},
           Control_Row{.id = kFld_Xrays, .kind = kit::Ctl_Radio, .caption = "X-Rays", .group = 1, .value = 1},
           Control_Row{.id = kFld_Neutrons, .kind = kit::Ctl_Radio, .caption = "Neutrons", .group = 1},
           Control_Row{.id = 1205, .kind = kit::Ctl_Label, .caption = "Wavelength:"},
           Control_Row{.id = kFld_Lambda, .kind = kit::Ctl_Real_Edit, .format = "(F10.5)"},
           Control_Row{.id = kFld_UVWX, .kind = kit::Ctl_Grid,
                       .columns = {Real_Col("U"), Real_Col("V"), Real_Col("W"), Real_Col("X")}, .rows = 1},
           Control_Row{.id = kFld_Range, .kind = kit::Ctl_Grid,
                       .columns = {Real_Col("T_min"), Real_Col("Step"), Real_Col("T_max")}, .rows = 1},
           Control_Row{.id = 1206, .kind = kit::Ctl_Label, .caption = "Background level:"},
           Control_Row{.id = kFld_Background, .kind = kit::Ctl_Real_Edit, .format = "(F10.3)"},
           Control_Row{.id = 1207, .kind = kit::Ctl_Label, .caption = "Lorentzian:"},
           Control_Row{.id = kFld_Ls, .kind = kit::Ctl_Real_Edit, .format = "(F10.2)"},
           Control_Row{.id = 1208, .kind = kit::Ctl_Label, .caption = "Gaussian:"},
           Control_Row{.id = kFld_Gs, .kind = kit::Ctl_Real_Edit, .format = "(F10.2)"},
           Control_Row{.id = 1209, .kind = kit::Ctl_Label, .caption = "Working folder:"},
           Control_Row{.id = kFld_Work_Dir, .kind = kit::Ctl_Edit, .rows = 255},
           Control_Row{.id = kFld_Browse, .kind = kit::Ctl_Push_Button, .caption = "Browse..."},
           Control_Row{.id = 1210, .kind = kit::Ctl_Label, .caption = "Output file:"},
           Control_Row{.id = kFld_Output, .kind = kit::Ctl_Edit, .rows = 80},
           Control_Row{.id = kFld_Atoms_List, .kind = kit::Ctl_Check_Box, .caption = "Save a list for all Atoms generated"},
           Control_Row{.id = kFld_Refl_List, .kind = kit::Ctl_Check_Box, .caption = "Save a list of Reflections generated"},
       }},
  };
  kit::Register_Dialogs(dialogs);
}

// With 1 the commands and fields of a job can be used, with 0 they cannot. New, Template, Open,
// View Results and Exit are not in the list, so they are left as they are with no job open.
void Set_Job_Controls_State(int state) {
  for (int item : {kMenu_Close, kMenu_Save, kMenu_Save_As, kMenu_Print, kMenu_Calculate})
    kit::WMenuSetState(item, kit::Menu_Enabled, state);
  kit::WDialogSelect(kMain_Dialog);
  for (int f : {kFld_Title, kFld_Spgr, kFld_Cell, kFld_Super_On, kFld_Natoms, kFld_Lambda, kFld_Xrays, kFld_Neutrons,
                kFld_UVWX, kFld_Range, kFld_Background, kFld_Ls, kFld_Gs, kFld_Work_Dir, kFld_Browse, kFld_Output,
                kFld_Atoms_List, kFld_Refl_List})
    kit::WDialogFieldState(f, state);
  // Disabled for either state, because their use depends on the supercell box and the number of
  // atoms. A caller that wants them open has to enable them after this call.
  for (int f : {kFld_RandomB, kFld_Supercell, kFld_Atoms}) kit::WDialogFieldState(f, kit::Field_Disabled);
}

// Stops at the first field that fails, shows its message and returns 1. Values go into Job() as
// they are read, before the later ones are checked, so only a return of 0 means that the job
// matches the dialog.
int Read_Dialog_Values() {
  Sablon_Job& j = Job();
  Pattern_Conditions_Type& c = j.Cond;
  kit::WDialogSelect(kMain_Dialog);
  // Starts without an error, so that the checks below tell of this reading and not of an earlier
  // call.
  kit::Kit_Clear_Error();
  auto fail = [](const char* text) {
    Error_Box(text);
    return 1;
  };
  std::string title, spgr;
  kit::WDialogGetString(kFld_Title, title);
  c.Title = title.substr(0, std::min<std::size_t>(140, title.size()));
  kit::WDialogGetString(kFld_Spgr, spgr);
  spgr = ftext::Trimmed_Both_Tabs(spgr.substr(0, std::min<std::size_t>(40, spgr.size())));
  // A symbol left as shown keeps the group as read (a group given by its operators in a
  // CIF may have no symbol that builds it).
  if (g_shown.valid && spgr == g_shown.spgr && g_shown.spg.Multiplicity > 0) {
    j.Spg = g_shown.spg;
  } else {
    if (spgr.empty()) return fail("The space group symbol is missing!");
    gemlat::Set_SpaceGroup(spgr, j.Spg);
    // The multiplicity is the sign of success: a symbol that builds no group leaves it at 0 or
    // less.
    if (j.Spg.Multiplicity <= 0) return fail(("Wrong space group symbol: " + spgr).c_str());
  }
  float cell[6];
  bool cell_as_shown = g_shown.valid;
  for (int k = 0; k < 6; ++k) {
    // Decided for each parameter alone. If a was read as 3.905012 and shows as 3.90501, typing a
    // new c still leaves cell[0] at 3.905012. Column 5 is k = 4, which is Angles[1].
    const bool same = g_shown.valid && Grid_Text(kFld_Cell, k + 1, 1) == g_shown.cell_text[static_cast<std::size_t>(k)];
    cell_as_shown = cell_as_shown && same;
    if (same) cell[k] = k < 3 ? g_shown.cell.Lengths[static_cast<std::size_t>(k)] : g_shown.cell.Angles[static_cast<std::size_t>(k - 3)];
    else kit::WGridGetCellReal(kFld_Cell, k + 1, 1, cell[k]);
  }
  if (kit::Kit_Error() != 0 || cell[0] <= 0.0f || cell[1] <= 0.0f || cell[2] <= 0.0f)
    return fail("Problems reading cell parameters!");
  // With all six left alone the remembered cell is copied whole; one edit is enough to build it
  // again from the six numbers.
  if (cell_as_shown) j.Cell = g_shown.cell;
  else gemlat::Set_Cell_From_Params({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, j.Cell);
  // The volume depends on the angles too, which the test of the lengths does not look at, so it is
  // checked once the cell is there.
  if (j.Cell.Direct_Volume <= 0.0f) return fail("Problems reading cell parameters!");
  int on = 0;
  kit::WDialogGetCheckBox(kFld_Super_On, on);
  j.Supercell = on == 1;
  // Without the supercell, RandomB and N1 to N3 are not read and the job keeps the values it had.
  if (j.Supercell) {
    kit::WDialogGetReal(kFld_RandomB, j.RandomB);
    if (kit::Kit_Error() != 0) return fail("Problem reading Random distortion parameter!");
    kit::WGridGetCellInteger(kFld_Supercell, 1, 1, j.N1);
    kit::WGridGetCellInteger(kFld_Supercell, 2, 1, j.N2);
    kit::WGridGetCellInteger(kFld_Supercell, 3, 1, j.N3);
    // Each direction takes 1 to 99, so the largest supercell has 99 x 99 x 99 = 970299 cells.
    if (kit::Kit_Error() != 0 || j.N1 < 1 || j.N2 < 1 || j.N3 < 1 || j.N1 > 99 || j.N2 > 99 || j.N3 > 99)
      return fail("Problem reading the SuperCell dimensions!");
  }
  int n = 0;
  kit::WDialogGetInteger(kFld_Natoms, n);
  if (n <= 0) return fail("No atoms was defined!");
  gemlat::Allocate_Atom_List(n, j.Atoms);
  for (int r = 1; r <= n; ++r) {
    gemlat::Atom_Type& a = j.Atoms.Atoms[static_cast<std::size_t>(r - 1)];
    const std::size_t q = static_cast<std::size_t>(r - 1);
    // Rows are matched by position. With 3 atoms shown and 5 asked for, rows 1 to 3 start from the
    // remembered atoms, and rows 4 and 5 are read from the grid in full.
    const bool known = g_shown.valid && q < g_shown.atoms.size();
    // Column c of the row as shown: the atom keeps what the grid could not show of it.
    const auto as_shown = [&](int c) { return known && Grid_Text(kFld_Atoms, c, r) == g_shown.atom_text[q][static_cast<std::size_t>(c - 1)]; };
    // The whole remembered atom comes first and the columns typed over then replace single
    // members. In the other order this copy would undo the edits.
    if (known) a = g_shown.atoms[q];
    else a.Mult = 1;
    if (!as_shown(1)) a.Label = Grid_Text(kFld_Atoms, 1, r).substr(0, 20);
    // Both symbols change together: typing Fe over Ti must not leave the atom scattering as Ti. A
    // blank symbol is refused only where it is new or typed over.
    if (!as_shown(2)) {
      const std::string chem = Grid_Text(kFld_Atoms, 2, r).substr(0, 2);
      if (chem.empty()) return fail("Problem reading atoms parameters!");
      a.Chem_Symbol = chem;
      a.Sfac_Symbol = chem;
    }
    for (int k = 0; k < 3; ++k)
      if (!as_shown(3 + k)) kit::WGridGetCellReal(kFld_Atoms, 3 + k, r, a.X[static_cast<std::size_t>(k)]);
    // A Biso typed over is the atom's displacement: it is isotropic from then on.
    if (!as_shown(6)) {
      kit::WGridGetCellReal(kFld_Atoms, 6, r, a.Biso);
      a.Th_Type = "isotr";
      a.U = {};
    }
    if (!as_shown(7)) kit::WGridGetCellReal(kFld_Atoms, 7, r, a.Occ);
    if (kit::Kit_Error() != 0) return fail("Problem reading atoms parameters!");
  }
  kit::WDialogGetReal(kFld_Lambda, c.Lambda);
  // Written as "not greater than zero" so that a NaN fails too; a test for <= 0 would let it pass.
  if (kit::Kit_Error() != 0 || !(c.Lambda > 0.0f)) return fail("Problem reading wavelength value!");
  int radio = 1;
  kit::WDialogGetRadioButton(kFld_Xrays, radio);
  // The buttons count from 1 and the job from 0: X-rays 1 becomes 0, neutrons 2 becomes 1. It is
  // set before Match_Default_Title, which goes by the radiation of the job.
  c.Job = radio - 1;
  Match_Default_Title(c);
  kit::WGridGetCellReal(kFld_UVWX, 1, 1, c.U);
  kit::WGridGetCellReal(kFld_UVWX, 2, 1, c.V);
  kit::WGridGetCellReal(kFld_UVWX, 3, 1, c.W);
  kit::WGridGetCellReal(kFld_UVWX, 4, 1, c.X);
  if (kit::Kit_Error() != 0) return fail("Problem reading UVW, X parameters!");
  kit::WGridGetCellReal(kFld_Range, 1, 1, c.Thmin);
  kit::WGridGetCellReal(kFld_Range, 2, 1, c.Step);
  // The range must not be empty and the step must lead upwards, so equal limits or a step of 0 are
  // refused.
  kit::WGridGetCellReal(kFld_Range, 3, 1, c.Thmax);
  if (kit::Kit_Error() != 0 || !(c.Step > 0.0f) || !(c.Thmax > c.Thmin))
    return fail("Problem reading Thmin, Step, Thmax parameters!");
  // Depends on both Thmax and Lambda, so it waits until the two are read. For 140 and 1.56 the
  // angle is 0.5 x 150 = 75 degrees, and 0.96593 / 1.56 gives about 0.619. From Thmax = 170 on,
  // the angle stays at 90 degrees.
  c.Sinthl_Max = Max_Sinthl(c);
  kit::WDialogGetReal(kFld_Background, c.Background);
  if (kit::Kit_Error() != 0) return fail("Problem reading Background level!");
  kit::WDialogGetReal(kFld_Ls, c.Ls);
  kit::WDialogGetReal(kFld_Gs, c.Gs);
  if (kit::Kit_Error() != 0 || !(c.Ls > 0.0f) || !(c.Gs > 0.0f)) return fail("Problem reading Lorentzian/Gaussian size parameter!");
  std::string dir, out;
  kit::WDialogGetString(kFld_Work_Dir, dir);
  j.Work_Dir = ftext::Trimmed_Both_Tabs(dir);
  // Moves the program itself to the folder, so the relative names of the job and output files used
  // afterwards refer to it. A blank field keeps the present folder.
  if (!j.Work_Dir.empty()) kit::IOsDirChange(j.Work_Dir);
  kit::WDialogGetString(kFld_Output, out);
  out = ftext::Trimmed_Both_Tabs(out);
  // A blank field with the code "quartz" becomes quartz_sablon and then, with the ending added,
  // quartz_sablon.dat.
  if (out.empty()) out = ftext::Trimmed_Both_Tabs(j.Code) + "_sablon";
  if (out.find(".dat") == std::string::npos) out += ".dat";
  j.Output_File = out;
  int flag = 0;
  // The box for the atom list can be used only with the supercell; without it the flag in the job
  // is left alone.
  if (j.Supercell) {
    kit::WDialogGetCheckBox(kFld_Atoms_List, flag);
    j.Atoms_List = flag == 1;
  }
  kit::WDialogGetCheckBox(kFld_Refl_List, flag);
  j.Reflections_List = flag == 1;
  return 0;
}

// The step is shown in full because five decimals could lose it: 0.000004 would appear as 0.00000,
// and Read_Dialog_Values would then refuse it as not positive.
std::string Step_Text(float step) { return Shortest_Decimal(step); }

void Put_Dialog_Values() {
  const Sablon_Job& j = Job();
  const Pattern_Conditions_Type& c = j.Cond;
  // Comes first because it disables the distortion, supercell and atom fields whatever its
  // argument; the lines below open them again as the job needs.
  Set_Job_Controls_State(1);
  kit::WDialogPutString(kFld_Title, ftext::Trimmed_Both_Tabs(c.Title));
  kit::WDialogPutString(kFld_Spgr, ftext::Trimmed_Both_Tabs(j.Spg.HM_Symbol.substr(0, 20)));
  for (int k = 0; k < 3; ++k) {
    kit::WGridPutCellReal(kFld_Cell, k + 1, 1, j.Cell.Lengths[k], "(F10.5)");
    kit::WGridPutCellReal(kFld_Cell, k + 4, 1, j.Cell.Angles[k], "(F10.5)");
  }
  const int super_state = j.Supercell ? kit::Field_Enabled : kit::Field_Disabled;
  if (j.Supercell) kit::WDialogPutCheckBox(kFld_Super_On, 1);
  for (int f : {kFld_RandomB, kFld_Supercell, kFld_Atoms_List}) kit::WDialogFieldState(f, super_state);
  if (j.Supercell) {
    kit::WDialogPutReal(kFld_RandomB, j.RandomB, "(F8.4)");
    kit::WGridPutCellInteger(kFld_Supercell, 1, 1, j.N1);
    kit::WGridPutCellInteger(kFld_Supercell, 2, 1, j.N2);
    kit::WGridPutCellInteger(kFld_Supercell, 3, 1, j.N3);
  }
  const int n = j.Atoms.N_Atoms;
  kit::WDialogPutInteger(kFld_Natoms, n);
  if (n == 0) {
    kit::WDialogFieldState(kFld_Atoms, kit::Field_Disabled);
  } else {
    kit::WDialogFieldState(kFld_Atoms, kit::Field_Enabled);
    // Shows at least five rows: 2 atoms give 5 rows with the last three read only, 8 atoms give 8.
    Atom_Grid_Rows(n, std::max(n, 5));
    for (int r = 1; r <= n; ++r) {
      const gemlat::Atom_Type& a = j.Atoms.Atoms[static_cast<std::size_t>(r - 1)];
      kit::WGridPutCellString(kFld_Atoms, 1, r, ftext::Trimmed_Both_Tabs(a.Label));
      kit::WGridPutCellString(kFld_Atoms, 2, r, ftext::Trimmed_Both_Tabs(a.Chem_Symbol));
      kit::WGridPutCellReal(kFld_Atoms, 3, r, a.X[0], "(F10.5)");
      kit::WGridPutCellReal(kFld_Atoms, 4, r, a.X[1], "(F10.5)");
      kit::WGridPutCellReal(kFld_Atoms, 5, r, a.X[2], "(F10.5)");
      kit::WGridPutCellReal(kFld_Atoms, 6, r, a.Biso, "(F10.5)");
      kit::WGridPutCellReal(kFld_Atoms, 7, r, a.Occ, "(F10.5)");
    }
  }
  kit::WDialogPutReal(kFld_Lambda, c.Lambda, "(F10.5)");
  kit::WDialogPutRadioButton(c.Job == 0 ? kFld_Xrays : kFld_Neutrons);
  const float uvwx[4] = {c.U, c.V, c.W, c.X};
  for (int k = 0; k < 4; ++k) kit::WGridPutCellReal(kFld_UVWX, k + 1, 1, uvwx[k], "(F10.5)");
  kit::WGridPutCellReal(kFld_Range, 1, 1, c.Thmin, "(F10.5)");
  kit::WGridPutCellString(kFld_Range, 2, 1, Step_Text(c.Step));
  kit::WGridPutCellReal(kFld_Range, 3, 1, c.Thmax, "(F10.5)");
  kit::WDialogPutReal(kFld_Background, c.Background, "(F10.3)");
  kit::WDialogPutReal(kFld_Ls, c.Ls, "(F10.2)");
  kit::WDialogPutReal(kFld_Gs, c.Gs, "(F10.2)");
  // Shows the folder the program is in, not the Work_Dir of the job.
  kit::WDialogPutString(kFld_Work_Dir, kit::IOsDirName());
  std::string out = ftext::Trimmed_Both_Tabs(j.Output_File);
  // The same default that Read_Dialog_Values would build, shown in advance. With no code either,
  // the field stays blank.
  if (out.empty() && !ftext::Trimmed_Both_Tabs(j.Code).empty()) out = ftext::Trimmed_Both_Tabs(j.Code) + "_sablon.dat";
  kit::WDialogPutString(kFld_Output, out);
  kit::WDialogPutCheckBox(kFld_Atoms_List, j.Atoms_List ? 1 : 0);
  kit::WDialogPutCheckBox(kFld_Refl_List, j.Reflections_List ? 1 : 0);
  // Has to be last, since the remembered texts are read from the fields filled above.
  Remember_Shown_Structure();
}

void Set_New_Job() {
  Sablon_Job& j = Job();
  j = Sablon_Job{};
  // The remembered structure goes with the old job. If it stayed, a symbol or number that happened
  // to match the old text would bring back the old values.
  g_shown = Shown_Structure{};
  Set_Default_Conditions();
  Set_Job_Controls_State(1);
  for (int f : {kFld_Title, kFld_Spgr, kFld_RandomB, kFld_Lambda, kFld_Background, kFld_Ls, kFld_Gs, kFld_Output})
    kit::WDialogClearField(f);
  for (int k = 1; k <= 6; ++k) kit::WGridClearCell(kFld_Cell, k, 1);
  kit::WDialogPutCheckBox(kFld_Super_On, 0);
  for (int k = 1; k <= 3; ++k) kit::WGridPutCellInteger(kFld_Supercell, k, 1, 1);
  kit::WDialogPutInteger(kFld_Natoms, 0);
  // Goes by the rows of the grid, not by the number of atoms, so texts in spare rows are cleared
  // as well.
  for (int r = 1; r <= kit::Grid_Rows(kFld_Atoms); ++r)
    for (int c = 1; c <= 7; ++c) kit::WGridClearCell(kFld_Atoms, c, r);
  kit::WDialogFieldState(kFld_Atoms, kit::Field_Disabled);
  kit::WDialogPutRadioButton(kFld_Xrays);
  for (int k = 1; k <= 4; ++k) kit::WGridClearCell(kFld_UVWX, k, 1);
  for (int k = 1; k <= 3; ++k) kit::WGridClearCell(kFld_Range, k, 1);
  kit::WDialogPutString(kFld_Work_Dir, kit::IOsDirName());
  kit::WDialogPutCheckBox(kFld_Atoms_List, 0);
  kit::WDialogPutCheckBox(kFld_Refl_List, 0);
}

int Run_Sablon(const std::vector<std::string>&) {
  kit::Kit_Init();
  Register_Resources();
  kit::WindowOpen({.title = "Powder Pattern Calculator", .menu = kMain_Menu, .dialog = kMain_Dialog});
  kit::WDialogSelect(kMain_Dialog);
  Set_Default_Conditions();
  Set_Job_Controls_State(0);
  // The first snapshot, taken before any message is handled, so that an untouched dialog does not
  // count as changed.
  Mark_Form_Saved();
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  int status = 0;
  bool running = true;
  while (running) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    kit::WDialogSelect(kMain_Dialog);
    if (kind == kit::Msg_Menu_Select) {
      switch (msg.value1) {
        case kMenu_New:
          // The break leaves only the switch: the present job stays open and the loop goes on.
          // Template does the same.
          if (!Leave_Job()) break;
          Set_New_Job();
          Mark_Form_Saved();
          break;
        case kMenu_Template: {
          if (!Leave_Job()) break;
          std::string name = "SrTiO3_Template.gmx";
          kit::WSelectFile("GMX file|*.gmx;*.cif|", kit::Sel_Save, name, "Saving Template for Powder Pattern Calculation");
          if (kit::Exit_Button() != kit::Exit_Ok) break;
          std::string message;
          name = Base_Name(name);
          // The order matters: writing the template makes it the job file, and the read then goes
          // by that name. A failed write skips the read, and message holds the cause of whichever
          // failed.
          if (Write_Template_File(name, message) != 0 || Read_Pattern_Input_File(message) != 0) {
            Error_Box(message);
            status = 1;
            break;
          }
          Put_Dialog_Values();
          Mark_Form_Saved();
          break;
        }
        case kMenu_Open:
          if (Leave_Job()) status = Open_Job();
          break;
        case kMenu_Save:
          status = Read_Dialog_Values();
          if (status == 0) status = Save_Job();
          break;
        case kMenu_Save_As:
          status = Read_Dialog_Values();
          if (status == 0) {
            // A blank code is what makes Save_Job ask for a file instead of using the present
            // name.
            Job().Code.clear();
            status = Save_Job();
          }
          break;
        case kMenu_Close:
          status = Read_Dialog_Values();
          if (status != 0) break;
          status = Save_Job();
          Set_New_Job();
          // Set_New_Job switches the controls on, so they are switched off after it, and the
          // snapshot follows once the fields are final.
          Set_Job_Controls_State(0);
          Mark_Form_Saved();
          break;
        case kMenu_Exit:
          if (Leave_Job()) status = -1;
          break;
        case kMenu_Calculate: {
          // what the calculation puts into the dialog is no edit of the user's
          const bool edited = Form_Changed();
          status = Calculate();
          // With edits pending the old snapshot stays, so a calculation does not make them look
          // saved.
          if (!edited) Mark_Form_Saved();
          break;
        }
        case kMenu_View: View_Results(); break;
        default: break;   // Print, About, Manual
      }
      // Only Exit sets -1. Other results are dropped here, so a failed command, having shown its
      // message, does not end the program.
      if (status == -1) running = false;
      status = 0;
    } else if (kind == kit::Msg_Push_Button && msg.value1 == kFld_Browse) {
      std::string dir = kit::IOsDirName();
      kit::WSelectDir(0, dir, "Selecting Work Directory for Sablon");
      if (kit::Exit_Button() != kit::Exit_Ok) dir = kit::IOsDirName();
      // Only the field changes here; the program moves to the folder when Read_Dialog_Values next
      // runs. A cancelled choice shows the present folder again.
      kit::WDialogPutString(kFld_Work_Dir, ftext::Trimmed_Both_Tabs(dir));
    } else if (kind == kit::Msg_Field_Changed) {
      if (msg.value1 == kFld_Super_On) {
        int on = 0;
        kit::WDialogGetCheckBox(kFld_Super_On, on);
        // Changes only whether the fields can be used; nothing here alters the values in them.
        for (int f : {kFld_RandomB, kFld_Supercell, kFld_Atoms_List})
          kit::WDialogFieldState(f, on == 1 ? kit::Field_Enabled : kit::Field_Disabled);
      } else if (msg.value1 == kFld_Natoms) {
        int n = 0;
        kit::WDialogGetInteger(kFld_Natoms, n);
        if (n <= 0) {
          kit::WDialogFieldState(kFld_Atoms, kit::Field_Disabled);
        } else {
          kit::WDialogFieldState(kFld_Atoms, kit::Field_Enabled);
          // While the number is being edited the grid keeps at least 9 rows: 4 atoms give 9 with
          // rows 5 to 9 read only, 12 atoms give 12.
          Atom_Grid_Rows(n, n >= 10 ? n : 9);
        }
      } else if (msg.value1 == kFld_Atoms_List || msg.value1 == kFld_Refl_List) {
        int on = 0;
        // The message names the box that changed, and its state goes into the job at once, without
        // waiting for the next Read_Dialog_Values.
        kit::WDialogGetCheckBox(msg.value1, on);
        (msg.value1 == kFld_Atoms_List ? Job().Atoms_List : Job().Reflections_List) = on == 1;
      }
    } else if (kind == kit::Msg_Close_Request && msg.win == 0) {
      // Closing the window follows the same rule as Exit: the loop ends only when Leave_Job
      // agrees.
      running = !Leave_Job();
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WindowClose();
  return 0;
}

}  // namespace sablon
