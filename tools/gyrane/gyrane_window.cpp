/*
 * Runs the calculator's dialog: a button press reads the typed fields, asks the symmetry or cell
 * library for a result and puts it on the dialog. One State, g, holds the current group, the cell,
 * the last output and the grid rows. Both ways of building a group store it in g.group and then go
 * through Setting_Step and Show_Space_Group; the listing buttons work on that stored group and
 * build none themselves. The cell metrics use the typed cell and setting, not the group.
 */
#include "tools/gyrane/gyrane_window.h"

#include <algorithm>

#include "lib/cell/cell_reduction.h"
#include "lib/cell/cell_types.h"
#include "platform/kit/message_windows.h"
#include "lib/symmetry/setting_changes.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "tools/gyrane/gyrane_listings.h"
#include "tools/symcalc/cell_metrics_report.h"
#include "tools/symcalc/symcalc_text.h"

namespace gyrane {

using namespace symcalc;

namespace {

constexpr const char* kStandard = "a,b,c;0,0,0";
constexpr int kMaxOrbit = 192;

struct State {
  gemlat::Space_Group_Type group;
  gemlat::Cell_Type cell;
  std::string output;
  std::vector<Grid_Row> grid;
};
// Reset at the start of a run and left alone at its end, so the accessors below still give the
// last group, text and grid after Run_Gyrane has returned.
State g;

std::string Field(int id, std::size_t n) { return Dialog_Field(id, n); }

// Stores the cut text, not the whole one, so Output_Text gives just what was sent to the output
// field.
void Show(std::string text) {
  g.output = Cut_Output(std::move(text));
  kit::WDialogPutString(1036, g.output);
}

// The index follows the order of the radio rows in the dialog: 1 for 1032, 2 for 1046 and 3 for
// 1047. If the call leaves index at 0, Operator_Count yields no operators.
int Radio_Index() {
  int index = 0;
  kit::WDialogGetRadioButton(1032, index);
  return index;
}

// Runs after a group is built and also on a radio change. Because it ends by showing the setting
// text, a radio change also replaces a listing that was in the output field.
void Show_Space_Group() {
  const gemlat::Space_Group_Type& s = g.group;
  kit::WDialogPutInteger(1023, s.SG_Number);
  kit::WDialogPutString(1026, ftext::Trimmed_Both(s.HM_Symbol));
  kit::WDialogPutString(1027, ftext::Trimmed_Both(s.Hall_Symbol));
  kit::WDialogPutString(1044, ftext::Trimmed_Both(s.Generalized_Hall_Symbol));
  kit::WDialogPutString(1005, ftext::Trimmed_Both(s.CrystalSys));
  kit::WDialogPutString(1029, ftext::Trimmed_Both(s.Laue_Class));
  kit::WDialogPutString(1030, ftext::Trimmed_Both(s.Point_Group));
  kit::WDialogPutString(1031, ftext::Trimmed_Both(s.Lattice_Letter));
  kit::WDialogPutInteger(1024, s.Num_Reduced_Ops);
  kit::WDialogPutInteger(1025, s.Multiplicity);
  kit::WDialogPutString(1028, ftext::Trimmed_Both(s.Centre_Text));
  const int n = Operator_Count(s, Radio_Index());
  // The grid has at least six rows: 4 operators give 4 filled rows in state 1 and 2 blank rows in
  // state 2. Writing the blank rows also clears operators left there from a longer list.
  kit::WGridRows(1034, std::max(n, 6));
  g.grid.clear();
  for (int i = 1; i <= std::max(n, 6); ++i) {
    Grid_Row r{.label = " ", .text = " ", .state = 2};
    if (i <= n) {
      r = {.label = kit::IntegerToString(i, "(i3)"), .text = s.Operator_Texts[i - 1], .state = 1};
      r.text.resize(50, ' ');
    }
    kit::WGridLabelRow(1034, i, r.label);
    kit::WGridPutCellString(1034, 1, i, r.text);
    kit::WGridStateCell(1034, 1, i, r.state);
    g.grid.push_back(r);
  }
  Show(Setting_Text(s));
}

// The typed setting, blanks removed; an empty field is given the standard setting.
std::string Typed_Setting() {
  std::string setting = Field(1043, 90);
  if (ftext::Trimmed_Both(setting).empty()) {
    setting = kStandard;
    kit::WDialogPutString(1043, setting);
  }
  return ftext::Trimmed_Both(gemlat::Remove_Blanks(setting));
}

// The group just built, taken to the typed setting when there is one.
void Setting_Step() {
  // g.group must already hold the new group. If the setting cannot be read or applied, the error
  // is shown and the group stays as built, so the dialog then shows it without the typed setting.
  const std::string setting = Typed_Setting();
  if (!Is_Standard_Setting(setting)) {
    gemlat::Mat3f m{};
    gemlat::Vec3f o{};
    gemlat::Get_Setting_Transformation(setting, m, o);
    if (gemlat::Strings_Error) {
      gemlat::Error_Message(ftext::Trimmed_Both(gemlat::Strings_Error_Message));
    } else {
      gemlat::NonConv_Space_Group_Type nc;
      gemlat::Reset_Symmetry_Error();
      gemlat::Setting_Change_NonConv(m, o, g.group, nc);
      if (gemlat::Symmetry_Error) {
        gemlat::Error_Message(ftext::Trimmed_Both(gemlat::Symmetry_Error_Message));
      } else {
        // The conversion starts from a copy of the built group, so fields it does not write keep
        // their values, and g.group is replaced only once the copy is complete.
        gemlat::Space_Group_Type t = g.group;
        gemlat::Copy_NonConv_To_SpaceGroup(nc, t);
        g.group = std::move(t);
      }
    }
  }
  Show_Space_Group();
}

// A blank symbol does nothing. The group is built in a local and moved into g.group only when the
// library reports no error, so a bad symbol leaves the previous group and its display in place.
void Go() {
  const std::string symbol = Field(1008, 40);
  if (ftext::Trimmed_Both(symbol).empty()) return;
  // The error flag is global to the library; it is cleared first so that a failure of an earlier
  // action is not taken for one of this call.
  gemlat::Reset_Symmetry_Error();
  gemlat::Space_Group_Type s;
  gemlat::Set_SpaceGroup(ftext::Trimmed_Both(symbol), s);
  if (gemlat::Symmetry_Error) {
    gemlat::Error_Message(ftext::Trimmed_Both(gemlat::Symmetry_Error_Message.substr(0, 150)));
    return;
  }
  g.group = std::move(s);
  Setting_Step();
}

// Follows the pattern of Go, except that an empty field brings a notice. The line
// "-x,y,-z;x+1/2,y+1/2,z;" gives two generators and a group of multiplicity 4.
void From_Generators() {
  const std::string line = Field(1037, 512);
  if (ftext::Trimmed_Both(line).empty()) {
    gemlat::Info_Message("Give the generators, separated by \";\" !");
    return;
  }
  const std::vector<std::string> gens = Split_Generators(line);
  gemlat::Reset_Symmetry_Error();
  gemlat::Space_Group_Type s;
  // [operator text: gyrane-generators]
  std::vector<std::string> notes;
  std::string why;
  // A refused list shows its reason and leaves g.group untouched; the notes are shown for an
  // accepted list only.
  if (gemlat::Build_Operator_Group(gens, {}, "", gemlat::Operator_List_Kind::Generators, false, s, notes, why) !=
      gemlat::Operator_List_Verdict::Group) {
    gemlat::Error_Message(why);
    return;
  }
  for (const std::string& n : notes) gemlat::Info_Message(n);
  g.group = std::move(s);
  Setting_Step();
}

void Orbit() {
  std::vector<float> v;
  if (!Read_Reals(Field(1042, 90), 3, v)) {
    gemlat::Error_Message("The coordinates in (x,y,z)-field are not correct!");
    return;
  }
  int mult = 0;
  std::vector<gemlat::Vec3f> orb;
  // Without a positive multiplicity the library is not asked, orb stays empty and the listing is
  // just its heading.
  if (g.group.Multiplicity > 0) gemlat::Get_Orbit({v[0], v[1], v[2]}, g.group, mult, orb);
  // Keeps the smallest of mult, kMaxOrbit and the points present. With orb.size() in the minimum,
  // resize can shorten the list but never add points.
  orb.resize(std::clamp(mult, 0, std::min<int>(kMaxOrbit, static_cast<int>(orb.size()))));
  Show(Orbit_Listing(orb));
}

// A blank axes or angles field returns silently and leaves the output as it was, while a field
// with too few numbers, such as "4 4", brings an error message.
void Metrics() {
  std::vector<float> a, b;
  const std::string axes = Field(1045, 40);
  if (ftext::Trimmed_Both(axes).empty()) return;
  if (!Read_Reals(axes, 3, a)) {
    gemlat::Error_Message("Bad unit cell parameters!");
    return;
  }
  const std::string angles = Field(1048, 40);
  if (ftext::Trimmed_Both(angles).empty()) return;
  if (!Read_Reals(angles, 3, b)) {
    gemlat::Error_Message("Bad unit cell angles!");
    return;
  }
  if (const auto error = Cell_From_Typed_Parameters(a, b, g.cell)) {
    gemlat::Error_Message(*error);
    return;
  }
  const std::string setting = Typed_Setting();
  // An error here does not stop the report: the message comes first, then the cell as typed. With
  // axes 4 5 6 and setting c,a,b;0,0,0 the report gives a = 6, b = 4 and c = 5.
  if (const auto error = Cell_In_Setting(setting, g.cell)) gemlat::Error_Message(*error);
  Show(Cell_Metrics_Report(g.cell));
}

}  // namespace

const gemlat::Space_Group_Type& Current_Group() { return g.group; }
const std::string& Output_Text() { return g.output; }
const std::vector<Grid_Row>& Grid_Shown() { return g.grid; }

void Register_Gyrane_Resources() {
  using namespace kit;
  // Static, so the table outlives this call. The ids are those used by the actions above and the
  // message loop, and the rows value of each typed field equals the width read from it, such as
  // 512 for 1037, so the two must change together. The order of the three radio rows in group 1
  // decides what Radio_Index returns.
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = 102,
       .caption = "Symmetry Calculator",
       .rows = {{.id = 1038, .kind = Ctl_Group_Box, .caption = "Space Group Information"},
                {.id = 1007, .kind = Ctl_Label, .caption = "Space Group:"},
                {.id = 1008, .kind = Ctl_Edit, .rows = 40},
                {.id = 1012, .kind = Ctl_Label, .caption = "(Hermann-Mauguin, Hall, IT Number)   Setting:"},
                {.id = 1043, .kind = Ctl_Edit, .caption = "a,b,c ;  0,0,0", .rows = 90},
                {.id = 1009, .kind = Ctl_Push_Button, .caption = "Go!", .flags = Ctl_Default},
                {.id = 1003, .kind = Ctl_Group_Box, .caption = "Calculations"},
                {.id = 1006, .kind = Ctl_Push_Button, .caption = "Symbol Operators"},
                {.id = 1051, .kind = Ctl_Push_Button, .caption = "Metrics Data"},
                {.id = 1002, .kind = Ctl_Push_Button, .caption = "Wyckoff positions"},
                {.id = 1039, .kind = Ctl_Push_Button, .caption = "Systematic Extinctions"},
                {.id = 1040, .kind = Ctl_Push_Button, .caption = "Orbit of an Atom"},
                {.id = 1041, .kind = Ctl_Label, .caption = "Atom coordinates (x, y, z):"},
                {.id = 1042, .kind = Ctl_Edit, .rows = 90},
                {.id = 1001, .kind = Ctl_Group_Box, .caption = "Space Group from Generators"},
                {.id = 1052, .kind = Ctl_Label, .caption = "Generators, separated by semicolons:"},
                {.id = 1037, .kind = Ctl_Edit, .rows = 512},
                {.id = 1004, .kind = Ctl_Push_Button, .caption = "SG from Generators"},
                {.id = 1010, .kind = Ctl_Group_Box, .caption = "General Information"},
                {.id = 1013, .kind = Ctl_Label, .caption = "Number of Sp.Group:"},
                {.id = 1023, .kind = Ctl_Integer_Edit, .caption = "0", .flags = Ctl_Read_Only},
                {.id = 1014, .kind = Ctl_Label, .caption = "Hermann-Mauguin:"},
                {.id = 1026, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1015, .kind = Ctl_Label, .caption = "Hall Symbol:"},
                {.id = 1027, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1035, .kind = Ctl_Label, .caption = "General Symbol:"},
                {.id = 1044, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1016, .kind = Ctl_Label, .caption = "Crystal System:"},
                {.id = 1005, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1017, .kind = Ctl_Label, .caption = "Laue class:"},
                {.id = 1029, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1018, .kind = Ctl_Label, .caption = "Point group:"},
                {.id = 1030, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1019, .kind = Ctl_Label, .caption = "Bravais Lattice:"},
                {.id = 1031, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1021, .kind = Ctl_Label, .caption = "Reduced # of S.O.:"},
                {.id = 1024, .kind = Ctl_Integer_Edit, .caption = "0", .flags = Ctl_Read_Only},
                {.id = 1020, .kind = Ctl_Label, .caption = "General multiplicity:"},
                {.id = 1025, .kind = Ctl_Integer_Edit, .caption = "0", .flags = Ctl_Read_Only},
                {.id = 1022, .kind = Ctl_Label, .caption = "Centrosymmetry:"},
                {.id = 1028, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1049, .kind = Ctl_Label, .caption = "Cell axes"},
                {.id = 1045, .kind = Ctl_Edit, .rows = 40},
                {.id = 1050, .kind = Ctl_Label, .caption = "Cell angles"},
                {.id = 1048, .kind = Ctl_Edit, .rows = 40},
                {.id = 1011, .kind = Ctl_Group_Box, .caption = "Symmetry Operators"},
                {.id = 1032, .kind = Ctl_Radio, .caption = "Full List", .group = 1, .value = 1},
                {.id = 1046, .kind = Ctl_Radio, .caption = "Reduced set", .group = 1},
                {.id = 1047, .kind = Ctl_Radio, .caption = "No centring", .group = 1},
                {.id = 1034, .kind = Ctl_Grid, .columns = {{.kind = Col_String, .caption = "Operator"}}, .rows = 6},
                {.id = 1033, .kind = Ctl_Group_Box, .caption = "Other Information"},
                {.id = 1036, .kind = Ctl_Multi_Edit, .flags = Ctl_Read_Only,
                 .rows = static_cast<int>(Max_Output_Text)},
                {.id = 1055, .kind = Ctl_Push_Button, .caption = "Exit"}},
       .width = 620,
       .height = 420}};
  Register_Dialogs(dialogs);
}

int Run_Gyrane() {
  kit::Kit_Init();
  Register_Gyrane_Resources();
  g = State{};
  kit::WindowOpen(kit::Window_Spec{.title = "Symmetry Calculator", .x = 20, .y = 125, .dialog = 102});
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    // the window's close box, or its Exit button
    if (kind == kit::Msg_Close_Request || (kind == kit::Msg_Push_Button && m.value1 == 1055)) break;
    if (kind == kit::Msg_Field_Changed) {
      // Acts when both values name the same radio button. Changes of the typed fields are ignored
      // here, since their text is read when a button is pressed.
      if (m.value1 == m.value2 && (m.value1 == 1032 || m.value1 == 1046 || m.value1 == 1047)) Show_Space_Group();
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    switch (m.value1) {
      case 1009: Go(); break;
      case 1004: From_Generators(); break;
      case 1006: Show(Symmetry_Operators_Listing(g.group, Operator_Count(g.group, Radio_Index()))); break;
      case 1002: Show(Wyckoff_Positions_Listing(g.group)); break;
      case 1039: Show(Reflection_Conditions_Listing(g.group)); break;
      case 1040: Orbit(); break;
      case 1051: Metrics(); break;
      default: break;
    }
  }
  kit::WindowClose();
  kit::Kit_Close();
  return 0;
}

}  // namespace gyrane
