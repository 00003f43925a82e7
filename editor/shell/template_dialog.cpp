// The template of a simple pattern calculation: one phase, one pattern, the radiation and
// optionally a resolution file; the structure may be imported in the dialog.
#include <fstream>
#include <string>

#include "editor/patterns/pattern_slots.h"
#include "editor/patterns/resolution_file.h"
#include "editor/frame/dialog_loop.h"
#include "editor/shell/editor_shell.h"
#include "editor/shell/resources.h"
#include "editor/shell/shell_dialogs.h"
#include "editor/shell/structure_import.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "refine/base/run_error.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"

namespace cardel {

namespace {

using namespace kit;

// Runs a dialog that turns a few choices into a one-phase, one-pattern model. Registration
// describes the main dialog and its two tab pages; showing it wires handlers for fields, tabs,
// buttons and OK, which share the flags for a loaded structure and a magnetic phase. An import
// writes to the shared model at once and the pages are then filled from it, while radiation and
// resolution reach the model when OK is accepted. Kit calls act on the selected dialog, so code
// that visits a page selects the template again afterwards.
enum : int { kTemplate = 213, kCellPage = 252, kAtomsPage = 259 };
enum : int {
  kXray = 1377, kNeutron = 1379, kTof = 1384, kAscii = 1456, kCif = 1452, kShelx = 1451, kDefault = 1245, kIrfFile = 1450,
  kIrfName = 1370, kBrowse = 1105, kTabs = 1388, kCellGrid = 1372, kGroup = 1373, kMagnetic = 1375, kOperators = 1390,
  kOpGrid = 1376, kAtomGrid = 1374, kMagGrid = 1395,
};

// Copies phase 1 from the model to the two pages and does not write back. The model must already
// hold a phase, which the callers establish by a successful import or a phase count of at least 1.
void Fill_Template_Structure_Pages() {
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const rivano::Phase_Record& ph = m.Phases[0];
  WDialogSelect(kCellPage);
  // Grid cells are addressed column first, then row. Lengths get six decimals and angles three, so
  // 5.43 shows as 5.430000 and 90 as 90.000.
  for (int k = 0; k < 6; ++k) WGridPutCellReal(kCellGrid, k + 1, 1, ph.Constrained_Cell[0][static_cast<std::size_t>(k)], k < 3 ? "(f11.6)" : "(f11.3)");
  WDialogPutString(kGroup, ftext::Trimmed_Both(ph.Space_Group_Symbol));
  WDialogFieldState(kOperators, Field_Disabled);
  WDialogFieldState(kOpGrid, Field_Disabled);
  WDialogSelect(kAtomsPage);
  // The page shows at most 100 atoms: a phase with 140 lists the first 100, and the model still
  // keeps all 140.
  const int nat = std::clamp(ph.Nat, 0, 100);
  if (nat > 0) WGridRows(kAtomGrid, nat);
  for (int i = 1; i <= nat; ++i) {
    WGridLabelRow(kAtomGrid, i, "Atom #" + std::to_string(i));
    WGridPutCellString(kAtomGrid, 1, i, m.Atoms[static_cast<std::size_t>(i - 1)].Label);
    WGridPutCellString(kAtomGrid, 2, i, m.Atoms[static_cast<std::size_t>(i - 1)].Type);
    // The parameter slots follow the Label and Type columns, so slot 1 (X) goes to column 3.
    // Parameters take the one-based atom number, whereas the atom records above are indexed from
    // zero.
    for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s)
      WGridPutCellReal(kAtomGrid, 2 + s, i, const_cast<rivano::Pcr_Model&>(m).Atom_Parameters.V(i, s), "(f10.5)");
  }
  WDialogFieldState(kMagGrid, Field_Disabled);
  WDialogSelect(kTemplate);
}

}  // namespace

// Gives the resolution type from the first line of the file, or -1 when the file cannot be read or
// has no lines. The OK handler takes a negative result as a refusal, while 0 is an accepted type.
int Get_Irf_Resolution_Type(const std::string& name) {
  // A look at the title: the run that reads the file tells a block of NULs that ends it.
  std::string whole;
  if (!units::Peek_Whole_Text(name, whole)) return -1;
  const std::vector<std::string> lines = ftext::Text_Lines(whole);
  if (lines.empty()) return -1;
  return Ireso_Of_Title(lines[0].substr(0, 150));
}

// The dialogs must be registered before the template is loaded. Radio buttons of one group answer
// with their position in it, so the order here carries meaning: Xray 1, Neutron 2 and T.O.F. 3,
// and likewise default values 1 and IRF file 2.
void Register_Template_Dialogs() {
  // Both grids of the atoms page use these columns. Their order is what the filling code counts on
  // when it writes by column number.
  std::vector<Grid_Column> atom_cols = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_String, .caption = "Type"}};
  for (const char* c : {"X", "Y", "Z", "Biso", "Occ"}) atom_cols.push_back({.kind = Col_Real, .caption = c, .format = "(f10.5)"});
  Add_Dialogs({{.id = kTemplate,
                .caption = "Simple Calculation Template",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Type"},
                         {.id = kXray, .kind = Ctl_Radio, .caption = "Xray", .group = 1, .value = 1},
                         {.id = kNeutron, .kind = Ctl_Radio, .caption = "Neutron", .group = 1},
                         {.id = kTof, .kind = Ctl_Radio, .caption = "T.O.F.", .group = 1},
                         {.id = 1017, .kind = Ctl_Group_Box, .caption = "Import Files"},
                         {.id = kAscii, .kind = Ctl_Push_Button, .caption = "Ascii"},
                         {.id = kCif, .kind = Ctl_Push_Button, .caption = "Cif"},
                         {.id = kShelx, .kind = Ctl_Push_Button, .caption = "Shelx"},
                         {.id = 1050, .kind = Ctl_Group_Box, .caption = "Instrumental Resolution File"},
                         {.id = kDefault, .kind = Ctl_Radio, .caption = "Default values", .group = 2, .value = 1},
                         {.id = kIrfFile, .kind = Ctl_Radio, .caption = "IRF File", .group = 2},
                         {.id = kIrfName, .kind = Ctl_Edit, .rows = 150},
                         {.id = kBrowse, .kind = Ctl_Push_Button, .caption = "Browse"},
                         {.id = kTabs, .kind = Ctl_Tab, .pages = {kCellPage, kAtomsPage}},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
               {.id = kCellPage,
                .caption = "Cell Parameters/ SpaceGroup",
                .rows = {{.id = kCellGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_Real, .caption = "a"}, {.kind = Col_Real, .caption = "b"}, {.kind = Col_Real, .caption = "c"},
                                      {.kind = Col_Real, .caption = "alpha"}, {.kind = Col_Real, .caption = "beta"}, {.kind = Col_Real, .caption = "gamma"}},
                          .rows = 1},
                         {.id = 1007, .kind = Ctl_Label, .caption = "Space Group:"},
                         {.id = kGroup, .kind = Ctl_Edit, .rows = 20},
                         {.id = kMagnetic, .kind = Ctl_Check_Box, .caption = "Magnetic Phase"},
                         {.id = 1010, .kind = Ctl_Label, .caption = "Number of total Operators:"},
                         {.id = kOperators, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 300},
                         {.id = kOpGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_String, .caption = "Operator"}, {.kind = Col_String, .caption = "Magnetic"},
                                      {.kind = Col_Real, .caption = "Phase"}}}}},
               {.id = kAtomsPage,
                .caption = "Atoms Information",
                .rows = {{.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom_cols},
                         {.id = kMagGrid, .kind = Ctl_Grid, .columns = atom_cols}}}});
  // Each entry repeats a dialog, id and kind declared above, so a control that changes page or
  // kind has to be changed in both places.
  std::vector<Control_Use> u = {{kTemplate, kIrfName, Ctl_Edit}, {kTemplate, kTabs, Ctl_Tab}, {kCellPage, kCellGrid, Ctl_Grid},
                                {kCellPage, kGroup, Ctl_Edit}, {kCellPage, kMagnetic, Ctl_Check_Box}, {kCellPage, kOperators, Ctl_Integer_Spinner},
                                {kCellPage, kOpGrid, Ctl_Grid}, {kAtomsPage, kAtomGrid, Ctl_Grid}, {kAtomsPage, kMagGrid, Ctl_Grid}};
  for (int r : {kXray, kNeutron, kTof, kDefault, kIrfFile}) u.push_back({kTemplate, r, Ctl_Radio});
  for (int b : {kAscii, kCif, kShelx, kBrowse}) u.push_back({kTemplate, b, Ctl_Push_Button});
  Add_Uses(u);
}

// The handlers capture local variables by reference, so they must not be used after this function
// returns.
void Show_Template_Dialog(bool imported) {
  WDialogLoad(kTemplate);
  WDialogSelect(kCellPage);
  WDialogColour(kOperators, -1, 65535);
  // The operator fields start disabled to agree with the magnetic box, which starts unticked; the
  // file name and Browse below do so because default values is the radio button chosen at first.
  WDialogFieldState(kOperators, Field_Disabled);
  WDialogFieldState(kOpGrid, Field_Disabled);
  WDialogSelect(kTemplate);
  WDialogFieldState(kIrfName, Field_Disabled);
  WDialogFieldState(kBrowse, Field_Disabled);
  // The caller's word is not enough: without a phase in the model there is nothing to fill the
  // pages from, and OK has to build the model itself.
  bool loaded = imported && Model_Phases() >= 1;
  if (loaded) Fill_Template_Structure_Pages();
  bool magnetic = false;
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.win == kTemplate && (msg.value1 == kDefault || msg.value1 == kIrfFile)) {
      int r = 0;
      // The group is read through its first button; 2 means the IRF file is chosen, and only then
      // can a name be typed or browsed for.
      WDialogGetRadioButton(kDefault, r);
      WDialogFieldState(kIrfName, r == 2 ? Field_Enabled : Field_Disabled);
      WDialogFieldState(kBrowse, r == 2 ? Field_Enabled : Field_Disabled);
    } else if (msg.win == kCellPage && (msg.value1 == kMagnetic || msg.value1 == kOperators)) {
      int on = 0, n = 0;
      WDialogGetCheckBox(kMagnetic, on);
      // Kept for the tab handler, which sets the magnetic grid on the other page when that page is
      // entered.
      magnetic = on != 0;
      WDialogFieldState(kOperators, on ? Field_Enabled : Field_Disabled);
      WDialogGetInteger(kOperators, n);
      WDialogFieldState(kOpGrid, on && n > 0 ? Field_Enabled : Field_Disabled);
      // The spinner goes up to 300 but the grid is held to 100 rows, so 250 operators give 100
      // rows. A count of zero leaves the grid disabled and its rows unchanged.
      if (on && n > 0) WGridRows(kOpGrid, std::min(n, 100));
    }
  };
  ev.tab = [&](int, int entered) {
    if (entered != kAtomsPage) return;
    WDialogSelect(kAtomsPage);
    WDialogFieldState(kMagGrid, magnetic ? Field_Enabled : Field_Disabled);
    WDialogSelect(kTemplate);
  };
  ev.button = [&](int, int b) {
    // A structure is the template's only when its import read one: a cancelled or failed
    // import leaves the template to make its own model on OK (or the one imported before).
    if (b == kCif || b == kShelx || b == kAscii) {
      const bool imported = b == kCif ? Select_Cif_File() : b == kShelx ? Select_Shelx_File() : Select_Keyword_File();
      loaded = loaded || imported;
      WDialogSelect(kTemplate);
      if (imported) Fill_Template_Structure_Pages();
    } else if (b == kBrowse) {
      std::string name;
      kit::WSelectFile("Name of Instrumental Resolution File|*.irf|", kit::Sel_Must_Exist, name, "IRF Files");
      // The extension is added only to a base name without a dot: "lab" becomes "lab.irf" and
      // "lab.dat" stays. Looking at the base name keeps a dot in a folder name from counting.
      if (kit::Exit_Button() == kit::Exit_Ok && Base_Name_Of(name).find('.') == std::string::npos) name += ".irf";
      if (kit::Exit_Button() != kit::Exit_Ok) name.clear();
      // A file in the current folder is stored by its bare name; one from elsewhere keeps its
      // folder.
      if (Folder_Of(name) == kit::IOsDirName()) name = Base_Name_Of(name);
      WDialogSelect(kTemplate);
      WDialogPutString(kIrfName, name);
    }
    WDialogSelect(kTemplate);
  };
  // Returning false keeps the dialog open. The resolution choice is checked before anything is
  // written, so a refused OK leaves the model as it was.
  ev.ok = [&]() {
    int radiation = 0, res_choice = 0;
    WDialogGetRadioButton(kXray, radiation);
    WDialogGetRadioButton(kDefault, res_choice);
    std::string irf;
    WDialogGetString(kIrfName, irf);
    irf = ftext::Trimmed_Both(irf);
    int res = 0;
    if (res_choice == 2) {
      if (irf.empty()) {
        gemlat::Error_Message("Instrumental Resolution File is necessary...");
        WDialogSelect(kTemplate);
        return false;
      }
      res = Get_Irf_Resolution_Type(irf);
      if (res < 0) {
        gemlat::Error_Message("The file " + irf + " cannot be read");
        WDialogSelect(kTemplate);
        return false;
      }
    }
    rivano::Pcr_Model& m = rivano::Pcr_Model_State();
    // Without an imported structure the model is built here, defaults first and then the single
    // phase and pattern, because the defaults would overwrite counts set earlier. An imported
    // model skips this and keeps its cell and atoms; the pattern settings below apply to both.
    if (!loaded) {
      rivano::Enter_Editor_Model_Build();
      rivano::Init_Pcr_Defaults();
      Capture_New_File_Slots();
      m.Head.Files[0].Data_Name.clear();
      m.Head.Nph = 1;
      m.Head.NPATT = 1;
      m.Phase_Headers_Read = 1;
      m.Phases[0].Phase_Contribution[0] = 1;
      m.Head.Single_Pattern_Layout = true;
      m.Head.Pcr = 1;
      if (ftext::Trimmed_Both(m.Head.Title).empty()) m.Head.Title = "COMM ";
    }
    Shell_State& sh = Shell();
    sh.Is_New_File = true;
    sh.File_Open = true;
    if (!loaded) sh.Saved_Text.clear();
    rivano::Pattern_Header& pat = m.Head.Pat[0];
    pat.Ls2 = 4;
    // Xray gives job 2 and neutron 3; T.O.F. first gets 3 here, then -3 with its own unit setting
    // just below.
    pat.Job = radiation == 1 ? 2 : 3;
    if (radiation == 3) {
      pat.Job = -3;
      pat.Uni = 1;
    }
    pat.Prf = 3;
    if (res_choice == 2) {
      m.Head.Files[0].Resolution_Name = irf;
      pat.Res = res;
      // For type 0 the name is recorded but the file is not read, and the phase's parameters stay
      // as they are.
      if (res != 0) {
        // The error state is shared, so it is cleared first to make the test after the reading
        // speak of this file alone, and again once shown so that later code does not meet it.
        rivano::Clear_Run_Error();
        rivano::Read_Resolution_File(1);
        if (rivano::Run_Errors().Run_Error_Flag) {
          gemlat::Error_Message(ftext::Trimmed_Both(rivano::Run_Errors().Run_Error_Text));
          rivano::Clear_Run_Error();
        }
        // Zeroes these values for phase 1 in pattern 1; the refinement codes of the same slots are
        // not touched.
        for (int s : {3, 4, 5, 14, 15, 16, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63})
          m.Phase_Pattern_Parameters.V(1, s, 1) = 0.0f;
        // Types 5 and 6 also set the phase's own profile number, to 9 and 10; with other types it
        // keeps its value, and the pattern's stays 3.
        if (res == 5) m.Phases[0].Pp[0].Npr = 9;
        if (res == 6) m.Phases[0].Pp[0].Npr = 10;
      }
    }
    return true;
  };
  Run_Dialog(kTemplate, "dialog_template.htm", ev);
}

}  // namespace cardel
