// The symmetry of a phase: its space-group symbol, from which the operators are built and
// listed. Phases whose operators the control file gives one by one (user-defined, or with
// basis functions) keep them as written; their list is shown, not edited, here.
#include <string>
#include <vector>

#include "editor/phases/phases_dialog.h"
#include "editor/shell/dialog_loop.h"
#include "editor/shell/resources.h"
#include "lib/reflections/message_windows.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kSymmetryDialog = 148, kOperatorsPage = 145, kMagneticPage = 149, kIrrepsPage = 150 };
enum : int { kIsy = 1236, kSymbol = 1233, kAutomatic = 1246, kPages = 1216, kLaue = 1235, kCentro = 1238, kCount = 1234, kGrid = 1237 };

std::string Trim(std::string s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void Register_Symmetry_Dialogs() {
  Add_Dialogs({
      {.id = kSymmetryDialog,
       .caption = "Symmetry Information",
       .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Space Group Properties"},
                {.id = 1012, .kind = Ctl_Label, .caption = "Symmetry Operators:"},
                {.id = kIsy, .kind = Ctl_Menu,
                 .items = {"Generated automatically from the symbol", "User defined",
                           "Basis functions of the irreducible representations of the propagation vector group"},
                 .value = 1},
                {.id = 1007, .kind = Ctl_Label, .caption = "Spacegroup:"},
                {.id = kSymbol, .kind = Ctl_Edit, .rows = 20},
                {.id = kAutomatic, .kind = Ctl_Push_Button, .caption = "Symm.Op. Automatic"},
                {.id = kPages, .kind = Ctl_Tab, .pages = {kOperatorsPage, kMagneticPage, kIrrepsPage}},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
      {.id = kOperatorsPage,
       .caption = "Symmetry operators",
       .rows = {{.id = 1011, .kind = Ctl_Label, .caption = "Laue Class:"},
                {.id = kLaue, .kind = Ctl_Menu,
                 .items = {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"}},
                {.id = kCentro, .kind = Ctl_Check_Box, .caption = "Centrosymmetric Case"},
                {.id = 1010, .kind = Ctl_Label, .caption = "Number of Symmetry Operators:"},
                {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 192},
                {.id = kGrid, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Integer, .caption = "Num"}, {.kind = Col_String, .caption = "Symmetry"},
                             {.kind = Col_Check_Box, .caption = "TR"}, {.kind = Col_Integer, .caption = "Num"},
                             {.kind = Col_String, .caption = "Symmetry"}, {.kind = Col_Check_Box, .caption = "TR"}}},
                {.id = 1057, .kind = Ctl_Label, .caption = "TR: Time Reversal"},
                {.id = 1248, .kind = Ctl_Check_Box, .caption = "Time Reversal for Inversion operator"}}},
      {.id = kMagneticPage, .caption = "Magnetic/Displacement Operators", .rows = {}},
      {.id = kIrrepsPage, .caption = "Irreducible representations", .rows = {}},
  });
  Add_Uses({{kSymmetryDialog, kIsy, Ctl_Menu}, {kSymmetryDialog, kSymbol, Ctl_Edit}, {kSymmetryDialog, kAutomatic, Ctl_Push_Button},
            {kSymmetryDialog, kPages, Ctl_Tab}, {kOperatorsPage, kLaue, Ctl_Menu}, {kOperatorsPage, kCentro, Ctl_Check_Box},
            {kOperatorsPage, kCount, Ctl_Integer_Spinner}, {kOperatorsPage, kGrid, Ctl_Grid}});
}

void Show_Symmetry_Dialog(int f, int jbt) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  WDialogLoad(kSymmetryDialog);
  WDialogTitle(Phase_Pattern_Title("Symmetry Information: ", f, 0));
  WDialogColour(kSymbol, -1, 65535);
  WDialogPutString(kSymbol, Trim(ph.Space_Group_Symbol));
  const std::string kept = Trim(ph.Space_Group_Symbol);
  WDialogPutOption(kIsy, ph.Isy == -1 ? 2 : ph.Isy == -2 ? 3 : 1);
  // The kind of operator list is the control file's; this dialog lists, it does not
  // retype operators.
  WDialogFieldState(kIsy, Field_Read_Only);
  if (ph.Isy != 0) WDialogFieldState(kAutomatic, Field_Disabled);
  // The operators of the symbol, two to a row, read-only.
  auto list = [&](const std::string& symbol) -> bool {
    WDialogSelect(kOperatorsPage);
    for (int id : {kLaue, kCentro, kCount}) WDialogFieldState(id, Field_Read_Only);
    gemlat::Space_Group_Type spg;
    gemlat::Symmetry_Error = false;
    gemlat::Set_SpaceGroup(symbol, spg);
    if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
      WGridRows(kGrid, 1);
      WDialogFieldState(kGrid, Field_Disabled);
      WDialogSelect(kSymmetryDialog);
      return false;
    }
    WDialogFieldState(kGrid, Field_Read_Only);
    WDialogPutInteger(kCount, spg.Multiplicity);
    WDialogPutCheckBox(kCentro, (spg.Centred == 2 || spg.Centred == 0) ? 1 : 0);
    const int rows = (spg.Multiplicity + 1) / 2;
    WGridRows(kGrid, rows);
    for (int k = 0; k < spg.Multiplicity && k < static_cast<int>(spg.Operator_Texts.size()); ++k) {
      const int row = k / 2 + 1, col = (k % 2) * 3 + 1;
      WGridPutCellInteger(kGrid, col, row, k + 1);
      WGridPutCellString(kGrid, col + 1, row, Trim(spg.Operator_Texts[static_cast<std::size_t>(k)]));
    }
    WDialogSelect(kSymmetryDialog);
    return true;
  };
  if (ph.Isy == 0 && !kept.empty()) list(kept);
  Dialog_Events ev;
  ev.button = [&](int, int b) {
    if (b != kAutomatic) return;
    std::string s;
    WDialogGetString(kSymbol, s);
    if (!list(Trim(s))) {
      gemlat::Error_Message(Trim(gemlat::Symmetry_Error_Message).empty() ? "The symbol " + Trim(s) + " gives no space group"
                                                                         : Trim(gemlat::Symmetry_Error_Message));
      WDialogSelect(kSymmetryDialog);
    }
  };
  ev.ok = [&]() {
    std::string s;
    WDialogGetString(kSymbol, s);
    s = Trim(s).substr(0, 20);
    if (s == kept) return true;
    if (ph.Isy == 0) {
      gemlat::Space_Group_Type spg;
      gemlat::Symmetry_Error = false;
      gemlat::Set_SpaceGroup(s, spg);
      if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
        // The builder's own words; nothing is stored.
        gemlat::Error_Message(Trim(gemlat::Symmetry_Error_Message).empty() ? "The symbol " + s + " gives no space group"
                                                                           : Trim(gemlat::Symmetry_Error_Message));
        WDialogSelect(kSymmetryDialog);
        return false;
      }
    }
    ph.Space_Group_Symbol = s;
    if (Upper(s) != Upper(kept) && std::abs(jbt) == 2) ph.Irf.fill(0);
    return true;
  };
  Run_Dialog(kSymmetryDialog, "dialog_phasymmetry.htm", ev);
}

}  // namespace cardel
