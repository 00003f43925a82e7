/*
 * Shows the Selvane form, fills it from a keyword file or a chosen reflection file, and hands its
 * values to the space-group selection. The form and the settings struct g_set are two copies of
 * the same data: Run_Selvane and Browse write towards the form, while Read_Form brings it back
 * before a run or a save. Run_Selvane owns the life of the window and of the settings table and
 * turns messages into calls of Browse, Run and Help. A text snapshot of the form, taken after
 * filling and after each successful save, decides whether closing must ask about changes.
 */
#include "tools/selvane/selvane_dialog.h"

#include "platform/fortio/number_rule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "platform/kit/message_windows.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/tables/spgr_settings_table.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace selvane {
namespace {

// Shared by every function here and kept between runs. A field the form does not read, such as the
// powder limits in a single-crystal run, keeps its last value.
Selection_Settings g_set;
// The notices that end a job (a crystal system missing or wrong, too few good reflections)
// tell in their title bar which program speaks.
constexpr const char* kNotice_Title = "Selvane Program";

// The sigma label and spinner (1026, 1027) get the opposite state of the powder fields (1009,
// 1010, 1011, 1015), so just one group is in use at a time.
void Field_States(bool powder) {
  kit::WDialogFieldState(1026, powder ? 0 : 1);
  kit::WDialogFieldState(1027, powder ? 0 : 1);
  for (int f : {1009, 1010, 1011, 1015}) kit::WDialogFieldState(f, powder ? 1 : 0);
}

// Turns the 1-based entry of menu 1024 into settings: entry 2 gives hkl_format 1, entry 4 gives
// powder. The powder entry leaves hkl_format as it was.
void Format_Entry(int entry) {
  g_set.powder = entry == 4;
  if (entry >= 1 && entry <= 3) g_set.hkl_format = entry - 1;
  Field_States(g_set.powder);
}

// Takes a reflection file and fills the form with what the file itself tells. A cancelled
// selection returns before anything is changed.
void Browse() {
  std::string name;
  kit::WSelectFile("Reflections File|*.hkl;*.cif|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name,
                   "Load Reflections File");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  char sep = kit::Os_Separator();
  size_t p = name.find_last_of(sep);
  std::string bare = p == std::string::npos ? name : name.substr(p + 1);
  kit::WDialogPutString(1002, name);
  // The settings get the name without its folder while the form shows it in full. The reads below
  // rely on the selection having changed to that folder; Read_Form later replaces this name by the
  // one in the form.
  g_set.hkl_file = ftext::Trimmed_Both(bare);
  size_t dot = bare.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : bare.substr(dot);
  // Lower case lets ".CIF" count as a CIF too. The unsigned char parameter matters because tolower
  // is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  g_set.cif_input = ext == ".cif";
  std::string code;
  kit::WDialogGetString(1008, code);
  // A code the user has typed is kept; only an empty one is taken from the file name, up to its
  // first dot: "quartz.v2.hkl" gives "quartz".
  if (ftext::Trimmed_Both(code).empty()) {
    g_set.code = bare.substr(0, bare.find('.'));
    kit::WDialogPutString(1008, g_set.code);
  }
  // A look at the file: the run's reading tells a block of NULs that ends it.
  std::string whole;
  units::Peek_Whole_Text(g_set.hkl_file, whole);
  std::istringstream in(whole);
  // A CIF is always treated as single-crystal data with hkl_format 2, which is menu entry 3. This
  // branch returns by itself, since the two-line header look below is for the other layouts.
  if (g_set.cif_input) {
    g_set.powder = false;
    g_set.hkl_format = 2;
    kit::WDialogPutOption(1024, 3);
    Field_States(false);
    const std::string& text = whole;
    // the cell and the crystal system of the structure the CIF describes
    gemlat::Cell_Type cell;
    gemlat::Space_Group_Type group;
    gemlat::Atom_List_Type atoms;
    gemlat::Reset_Structure_IO_Error();
    gemlat::Read_Structure_File(g_set.hkl_file, cell, group, atoms, std::string_view("CIF"));
    for (const std::string& n : gemlat::Structure_Read_Notes()) gemlat::Info_Message(n);
    // The lengths decide whether the structure gave a cell. Unless all three are positive, the
    // cell text in the form stays as it is.
    if (cell.Lengths[0] > 0 && cell.Lengths[1] > 0 && cell.Lengths[2] > 0) {
      char c[96];
      std::snprintf(c, sizeof c, "%10.5f%10.5f%10.5f%10.4f%10.4f%10.4f", cell.Lengths[0], cell.Lengths[1], cell.Lengths[2],
                    cell.Angles[0], cell.Angles[1], cell.Angles[2]);
      kit::WDialogPutString(1020, ftext::Trimmed_Both(c));
    }
    // The first three letters are compared with names that stand in menu order, so "Orthorhombic"
    // gives "Ort", index 1, entry 2. For a name outside the list the CIF's own setting word is
    // tried, and if that gives 0 the menu keeps its choice.
    const std::string sys = ftext::Trimmed_Both(group.CrystalSys).substr(0, 3);
    const std::vector<std::string> names = {"Mon", "Ort", "Tet", "Rho", "Hex", "Cub"};
    const auto hit = std::find(names.begin(), names.end(), sys);
    if (hit != names.end()) kit::WDialogPutOption(1005, static_cast<int>(hit - names.begin()) + 1);
    else if (int e = Cell_Setting_Entry(Get_Cif_Item(text, "symmetry")); e > 0) kit::WDialogPutOption(1005, e);
    double lambda = 0;
    if (kit::Parse_Real(Get_Cif_Item(text, "wave"), lambda)) {
      g_set.lambda = static_cast<float>(lambda);
      kit::WDialogPutReal(1022, lambda, "(F12.5)");
    }
    return;
  }
  std::string l1, l2;
  ftext::Get_Line(in, l1);
  ftext::Get_Line(in, l2);
  File_Header h = Inspect_Reflection_Header(l1, l2);
  // For a single crystal the menu goes to entry 1, fixed columns, whatever it showed before.
  // hkl_format itself follows when Read_Form passes the menu entry to Format_Entry.
  g_set.powder = h.powder;
  kit::WDialogPutOption(1024, h.powder ? 4 : 1);
  Field_States(h.powder);
  if (h.powder) {
    kit::WDialogPutReal(1010, g_set.max_angle);
    kit::WDialogPutReal(1015, g_set.dfwhm);
  } else {
    kit::WDialogPutReal(1027, g_set.nsigma, "(F4.2)");
  }
  kit::WDialogPutReal(1012, g_set.threshold, "(F8.2)");
  // Only what the header announces replaces values in the form; the rest stays as the user left
  // it.
  if (h.has_lambda) kit::WDialogPutReal(1022, h.lambda, "(F12.4)");
  if (h.has_cell) kit::WDialogPutString(1020, h.cell_text);
  if (h.crys_entry > 0) kit::WDialogPutOption(1005, h.crys_entry);
}

// The form read into the settings; false, after the box that says why, when it cannot be.
bool Read_Form() {
  // Cleared first so that the Kit_Error test at the end speaks of the reads of this form and not
  // of an earlier call.
  kit::Kit_Clear_Error();
  std::string cell;
  kit::WDialogGetString(1008, g_set.code);
  kit::WDialogGetString(1018, g_set.title);
  kit::WDialogGetString(1020, cell);
  // Six numbers by the readers' rule, parted by blanks or tabs.
  std::replace(cell.begin(), cell.end(), '\t', ' ');
  std::istringstream in(cell);
  std::vector<float> v;
  std::string w;
  bool numbers = true;
  while (in >> w) {
    double x = 0;
    if (fortio::Read_Real_Token(w, true, x) != fortio::Number_Verdict::Number) numbers = false;
    v.push_back(static_cast<float>(x));
  }
  // Both the count and each token must be right: "5 5 5 90 90" is refused for having five values,
  // "5 5 5 90 90 x" for its last token. The settings' cell is touched only after this test, but
  // code and title have been stored already.
  if (!numbers || v.size() != 6) {
    gemlat::Error_Message("Bad Cell Parameters!");
    return false;
  }
  for (int i = 0; i < 3; ++i) { g_set.cell[i] = v[i]; g_set.angles[i] = v[3 + i]; }
  kit::WDialogGetReal(1022, g_set.lambda);
  int check = 0, sys = 0, fmt = 0;
  kit::WDialogGetCheckBox(1006, check);
  // cent and check_centred hold the same choice and are set together: the form is filled from
  // cent, the saved file from check_centred.
  g_set.cent = check ? 'Y' : 'N';
  g_set.check_centred = check != 0;
  kit::WDialogGetMenu(1005, sys);
  // Entry 3 gives 'T'. The seventh, blank entry and no entry at all give a blank, for which
  // Save_Settings writes no SYST line.
  g_set.crys_sys = sys >= 1 && sys <= 6 ? "MOTRHC"[sys - 1] : ' ';
  kit::WDialogGetString(1002, g_set.hkl_file);
  kit::WDialogGetReal(1012, g_set.threshold);
  kit::WDialogGetMenu(1024, fmt);
  // Must come before the test of g_set.powder, which it sets from the menu.
  Format_Entry(fmt);
  if (g_set.powder) {
    kit::WDialogGetReal(1010, g_set.max_angle);
    kit::WDialogGetReal(1015, g_set.dfwhm);
  } else {
    kit::WDialogGetReal(1027, g_set.nsigma);
  }
  // One check covers the number fields read above and a missing file name.
  if (kit::Kit_Error() != 0 || ftext::Trimmed_Both(g_set.hkl_file).empty()) {
    gemlat::Warning_Message("Please, Check your Input Information. Try again!");
    return false;
  }
  return true;
}

// Nothing is run when the form cannot be read. The information lines are written before the
// message box, so they are there for an error or a notice as well; a run that is Done shows no
// box.
void Run() {
  if (!Read_Form()) return;
  Run_Result r = Select_Space_Groups(g_set);
  for (size_t i = 0; i < r.info_lines.size(); ++i)
    gemlat::Write_Info_Window(r.info_lines[i], i == 0 ? std::optional<int>(1) : std::nullopt);
  if (r.kind == Run_Result::Error) gemlat::Error_Message(r.message);
  if (r.kind == Run_Result::Notice) gemlat::Show_Titled_Notice(r.message, kNotice_Title);
  // The threshold shown stays in percent of the strongest reflection.
}

// The help file of the suite's folder; nothing without the folder.
void Help() {
  const std::string suite = ftext::Trimmed_Both(kit::IOsVariable("RIVANO"));
  if (suite.empty()) return;
  kit::WHelpFile(suite + kit::Os_Separator() + "Html" + kit::Os_Separator() + "selvane.html");
}

}  // namespace

// This is a reference to the live settings, so its contents change with the next form read, file
// choice or start.
const Selection_Settings& Last_Settings() { return g_set; }

void Register_Selvane_Resources() {
  using namespace kit;
  // The ids are the numbers used throughout this file, and the order of the menu items carries
  // meaning. Menu 1005 must follow the letters "MOTRHC" with the blank seventh; in menu 1024
  // entries 1 to 3 are hkl_format plus one and entry 4 is powder. Moving an item without changing
  // those places would select the wrong system or format.
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = 102,
       .caption = "Selvane Program",
       .rows = {{.id = 1007, .kind = Ctl_Group_Box, .caption = "General Information"},
                {.id = 1016, .kind = Ctl_Label, .caption = "CodeFile:"},
                {.id = 1008, .kind = Ctl_Edit, .rows = 40},
                {.id = 1017, .kind = Ctl_Label, .caption = "Title:"},
                {.id = 1018, .kind = Ctl_Edit, .rows = 80},
                {.id = 1019, .kind = Ctl_Label, .caption = "Cell Parameters:"},
                {.id = 1020, .kind = Ctl_Edit, .rows = 80},
                {.id = 1021, .kind = Ctl_Label, .caption = "Lambda:"},
                {.id = 1022, .kind = Ctl_Real_Edit, .caption = "0.0000"},
                {.id = 1004, .kind = Ctl_Label, .caption = "Crystallographic System:"},
                {.id = 1005, .kind = Ctl_Menu,
                 .items = {"Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal/Rhombohedral", "Hexagonal", "Cubic", " "},
                 .value = 1},
                {.id = 1006, .kind = Ctl_Check_Box, .caption = "Check centred lattices", .value = 1},
                {.id = 1001, .kind = Ctl_Group_Box, .caption = "Reflection File"},
                {.id = 1025, .kind = Ctl_Label, .caption = "File:"},
                {.id = 1002, .kind = Ctl_Edit},
                {.id = 1003, .kind = Ctl_Push_Button, .caption = "Browse..."},
                {.id = 1023, .kind = Ctl_Label, .caption = "Format:"},
                {.id = 1024, .kind = Ctl_Menu,
                 .items = {"Single Crystal (Shelx Format)", "Single Crystal (Free Format)", "Single Crystal (CIF format)",
                           "Integrated Intensities (Powder data)"},
                 .value = 1},
                {.id = 1014, .kind = Ctl_Group_Box, .caption = "Setting Parameters"},
                {.id = 1013, .kind = Ctl_Label, .caption = "Intensity observed Def. (% Max. Intensity):"},
                {.id = 1012, .kind = Ctl_Real_Edit, .caption = "0.00", .lo = 0, .hi = 0.34028e39, .format = "(F8.2)"},
                {.id = 1026, .kind = Ctl_Label, .caption = "Intensities > n * Sigma (Intensities) :"},
                {.id = 1027, .kind = Ctl_Real_Spinner, .caption = "3.00", .lo = 0, .hi = 0.34028e39, .format = "(F4.2)"},
                {.id = 1009, .kind = Ctl_Label, .caption = "Max. Scattering Variable:"},
                {.id = 1010, .kind = Ctl_Real_Edit, .caption = "0.0000"},
                {.id = 1011, .kind = Ctl_Label, .caption = "Min. FWHM distance between 2 adjacent reflections:"},
                {.id = 1015, .kind = Ctl_Real_Edit, .caption = "0.0000"},
                {.id = 1028, .kind = Ctl_Push_Button, .caption = "Run"},
                {.id = 1029, .kind = Ctl_Push_Button, .caption = "Exit"}},
       .width = 512,
       .height = 230}};
  Register_Dialogs(dialogs);
}

// The form as it was shown or last saved: a form that reads otherwise has changes that
// closing it asks about.
std::string g_saved_form;

// The settings file the form is saved to: the one read at the start when it is a keyword
// file, else the code's ".gmx".
std::string Settings_File_Name() {
  const std::string in = ftext::Trimmed_Both(g_set.input_file);
  const std::size_t dot = in.rfind('.');
  // "quartz.GMX" is returned unchanged, while an input with another extension is not written over:
  // the name is then built from the code in the form.
  if (!in.empty() && !g_set.cif_input && dot != std::string::npos && ftext::Lower(in.substr(dot)) == ".gmx") return in;
  std::string code;
  kit::WDialogSelect(102);
  kit::WDialogGetString(1008, code);
  code = ftext::Trimmed_Both(code);
  // An empty name tells Save_Settings to ask for one.
  return code.empty() ? std::string() : code + ".gmx";
}

// Writes the form as the settings file, whole: its keyword lines replace those of the file,
// the other lines of the file (comments) stay before them.
bool Save_Settings() {
  // A form that cannot be read is not saved, and the box from Read_Form has already said why.
  if (!Read_Form()) return false;
  std::string name = Settings_File_Name();
  if (name.empty()) {
    kit::WSelectFile("Selvane settings (*.gmx)|*.gmx|", kit::Sel_Save, name, "Save the settings of Selvane");
    if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trimmed_Both(name).empty()) return false;
    name = ftext::Trimmed_Both(name);
  }
  std::string text;
  {
    // The lines of the old file that are not the settings: a mark before its first line and
    // a block of NULs that ends it are no lines of it.
    std::string before;
    units::Peek_Whole_Text(name, before);
    // Each keyword written below has to be in this list, or its old line would be kept and doubled
    // at every save. WAVE is listed although LAMB is what gets written, so an old WAVE line does
    // not stay beside the new one.
    static const char* const keys[] = {"TITL", "FILE", "HKL_", "SYST", "CENT", "THRE", "NSIG",
                                       "CELL", "LAMB", "WAVE", "POWD", "ANGM", "DFWH"};
    for (const std::string& l : ftext::Text_Lines(before)) {
      // Four letters in upper case are compared, so "Title quartz" counts as TITL and is dropped,
      // while "! CELL" gives "! CE" and is kept.
      const std::string key = ftext::Upper(ftext::Trimmed_Both(l).substr(0, 4));
      if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys)) text += l + "\n";
    }
  }
  char buf[160];
  const auto line = [&](const char* format, auto... values) {
    // snprintf cuts a line at 159 characters. The title and the file name, which may be longer,
    // are therefore appended directly.
    std::snprintf(buf, sizeof buf, format, values...);
    text += buf;
    text += "\n";
  };
  if (!ftext::Trimmed_Both(g_set.title).empty()) text += "TITL " + ftext::Trimmed_Both(g_set.title) + "\n";
  text += "FILE " + ftext::Trimmed_Both(g_set.hkl_file) + "\n";
  // POWD and HKL_ exclude each other; a free-format list is saved as "HKL_ 1".
  if (g_set.powder) text += "POWD\n";
  else line("HKL_ %d", g_set.hkl_format);
  if (g_set.crys_sys != ' ') line("SYST %c", g_set.crys_sys);
  line("CENT %c", g_set.check_centred ? 'Y' : 'N');
  line("THRE %g", g_set.threshold);
  if (!g_set.powder) line("NSIG %g", g_set.nsigma);
  line("CELL %g %g %g %g %g %g", g_set.cell[0], g_set.cell[1], g_set.cell[2], g_set.angles[0], g_set.angles[1],
       g_set.angles[2]);
  if (g_set.lambda > 0.0f) line("LAMB %g", g_set.lambda);
  if (g_set.powder) {
    line("ANGM %g", g_set.max_angle);
    line("DFWH %g", g_set.dfwhm);
  }
  if (!osys::Write_File_Atomically(name, text)) {
    gemlat::Error_Message("The settings could not be written to " + name + ": " + osys::Last_Error());
    return false;
  }
  // Reached only after a successful write. After a failure the old snapshot stands, so the form
  // still counts as changed.
  g_set.input_file = name;
  g_saved_form = kit::Dialog_Values(102);
  return true;
}

// Before the form goes: true when it may (unchanged, saved, or the user drops the changes).
bool Leave_Form() {
  // Save_Settings is handed over as the action to take if the user chooses to save; its false
  // result reports a save that failed or was cancelled.
  return gemlat::Leave_Changed_Form(kit::Dialog_Values(102) != g_saved_form, "form", Settings_File_Name(),
                                    "Selvane Program", Save_Settings);
}

// The resources must be registered before dialog 102 is loaded, and the settings table is loaded
// before any input is read. Both ways out free the table and close the kit: 1 is returned for an
// input file that failed, 0 after the form was closed.
int Run_Selvane(const std::vector<std::string>& args) {
  kit::Kit_Init();
  Register_Selvane_Resources();
  kit::WindowOpen(kit::Window_Spec{.title = "Selvane", .flags = 128});
  // Starts from the defaults, so a second call in the same process does not inherit the settings
  // of the first.
  g_set = Selection_Settings{};
  gemlat::Load_Spgr_Settings_Table();
  if (!args.empty()) {
    std::string a = args[0];
    size_t p = a.find_last_of(kit::Os_Separator());
    // The folder is entered first because the file is then known by its bare name: "data/quartz"
    // changes to "data/" and leaves "quartz", which becomes code "quartz" and input "quartz.gmx".
    if (p != std::string::npos) {
      kit::IOsDirChange(a.substr(0, p + 1));
      a = a.substr(p + 1);
    }
    if (a.find('.') == std::string::npos) {
      g_set.code = a;
      a += ".gmx";
    } else {
      g_set.code = a.substr(0, a.find('.'));
    }
    g_set.input_file = a;
    std::string message;
    bool notice = false;
    std::vector<std::string> notes;
    if (!Read_Selection_Input(g_set, message, notice, &notes)) {
      if (notice) gemlat::Show_Titled_Notice(message, kNotice_Title);
      else gemlat::Error_Message(message);
      gemlat::Free_Spgr_Settings_Table();
      kit::Kit_Close();
      return 1;
    }
    if (!notes.empty()) {
      std::string said;
      for (const std::string& note : notes) said += (said.empty() ? "" : "\n") + ftext::Trimmed_Both(note);
      gemlat::Info_Message(said);
    }
  }
  kit::WDialogLoad(102);
  kit::WDialogShow();
  kit::WDialogPutString(1008, g_set.code);
  kit::WDialogPutString(1018, g_set.title);
  // The default cell is all zeros; it leaves the field empty instead of showing six zeros as if
  // they were a cell.
  if (g_set.cell[0] > 0.1f || g_set.cell[1] > 0.1f || g_set.cell[2] > 0.1f) {
    char cell[80];
    std::snprintf(cell, sizeof cell, "%8.4f%8.4f%8.4f%8.3f%8.3f%8.3f", g_set.cell[0], g_set.cell[1], g_set.cell[2],
                  g_set.angles[0], g_set.angles[1], g_set.angles[2]);
    kit::WDialogPutString(1020, cell);
  }
  if (g_set.lambda > 0.05f) kit::WDialogPutReal(1022, g_set.lambda, "(F12.4)");
  size_t sys = std::string("MOTRHC").find(g_set.crys_sys);
  // 'T' stands at index 2 and gives entry 3; a letter that is not found, such as the blank, gives
  // the blank entry 7.
  kit::WDialogPutOption(1005, sys == std::string::npos ? 7 : static_cast<int>(sys) + 1);
  kit::WDialogPutCheckBox(1006, g_set.cent == 'y' || g_set.cent == 'Y' ? 1 : 0);
  kit::WDialogPutString(1002, g_set.hkl_file);
  if (g_set.powder) {
    kit::WDialogPutOption(1024, 4);
    kit::WDialogPutReal(1010, g_set.max_angle);
    kit::WDialogPutReal(1015, g_set.dfwhm);
  } else {
    // The clamp keeps a format number from the input file within the three single-crystal entries:
    // 5 becomes 2 and selects entry 3.
    kit::WDialogPutOption(1024, std::clamp(g_set.hkl_format, 0, 2) + 1);
    kit::WDialogPutReal(1027, g_set.nsigma, "(F4.2)");
  }
  Field_States(g_set.powder);
  kit::WDialogPutReal(1012, g_set.threshold, "(F8.2)");
  // Taken after the last field is filled; any earlier and the program's own values would count as
  // changes by the user.
  g_saved_form = kit::Dialog_Values(102);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    // Has to be tested before the general close request below, which would otherwise end the
    // program when only the information window is closed.
    if (kind == kit::Msg_Close_Request && gemlat::Info_Window_Open && m.win == gemlat::Info_Window_Handle) {
      // The Info Window's close box closes that window only (its lines are kept in the
      // listing; the next run opens it afresh).
      gemlat::Close_Info_Window();
      continue;
    }
    if (kind == kit::Msg_Close_Request) {
      // When the user does not let the form go, the loop simply goes on with the form as it is.
      if (!Leave_Form()) continue;
      break;
    }
    if (kind == kit::Msg_Field_Changed && m.value1 == 1024 && m.value2 == 1024) {
      int e = 0;
      kit::WDialogGetMenu(1024, e);
      // Switches the usable fields as soon as the format menu changes, without waiting for a run.
      Format_Entry(e);
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (m.value1 == 9) Help();
    if (m.value1 == 1003) Browse();
    if (m.value1 == 1028) Run();
    if (m.value1 == 1029) {
      // The Exit button asks the same question as the close box, before the closing lines are
      // written or the dialog is unloaded.
      if (!Leave_Form()) continue;
      if (gemlat::Info_Window_Open) {
        gemlat::Write_Info_Window("   ");
        gemlat::Write_Info_Window(" Program finished OK!");
        gemlat::Write_Info_Window("   ");
      }
      kit::WDialogUnload(102);
      break;
    }
  }
  gemlat::Free_Spgr_Settings_Table();
  kit::Kit_Close();
  return 0;
}

}  // namespace selvane
