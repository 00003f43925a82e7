/*
 * Builds the dialog resources and carries values between their fields and the shared state St. The
 * circles, zone-axis and unit-cell dialogs are loaded, run and unloaded inside one call. The
 * plane, cell-range and dynamic-cell dialogs are opened modeless and stay loaded, and their field
 * changes come back through Handle_Dialog_Field, which reads St.Msg. A dynamic-cell change runs
 * from slider to Dyn value to value field, and from the field through the crystal-system rules
 * into St.Cells[0]. Control numbers repeat between dialogs (1043 is a text field in one and a grid
 * in another), so the dialog meant has to be the selected one before a field is touched.
 */
#include "tools/kaleo/kaleo_dialogs.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "lib/cell/lattice_axes.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_points.h"
#include "tools/kaleo/kaleo_program.h"
#include "tools/kaleo/kaleo_state.h"
#include "tools/kaleo/kaleo_views.h"

namespace kaleo {

namespace {

using R = kit::Control_Row;

// The six numbers of a text line; false when it has fewer.
bool Six_Numbers(const std::string& text, float v[6], bool any_word_fails) {
  // v is written only when the answer is true, so a caller's array holds nothing usable after
  // false. With any_word_fails false, an error raised by GETNUM is passed over as long as six
  // numbers were counted.
  std::vector<float> r(16);
  std::vector<int> g(16);
  int n = 0;
  gemlat::GETNUM(text, r, g, n);
  if (n < 6 || (any_word_fails && gemlat::Strings_Error)) return false;
  for (int i = 0; i < 6; ++i) v[i] = r[i];
  return true;
}

// Lengths keep five decimals and angles three. Change_Unit_Cells reads this same text back on OK,
// so even an unedited line gives a cell from rounded values: 5.123456 returns as 5.12346.
std::string Cell_Line(const gemlat::Cell_Type& c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%11.5f%11.5f%11.5f%10.3f%10.3f%10.3f", c.Lengths[0], c.Lengths[1], c.Lengths[2],
                c.Angles[0], c.Angles[1], c.Angles[2]);
  return buf;
}

// The error flag is global to the cell library, so it is cleared first; otherwise an older error
// would count against this cell. On false the message has been shown, and putting the former cell
// back is left to the caller.
bool Build_Cell(const float v[6], gemlat::Cell_Type& cell) {
  gemlat::Reset_Metrics_Error();
  gemlat::Set_Cell_From_Params({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell);
  if (!gemlat::Metrics_Error) return true;
  Error_Message(ftext::Trimmed_Both_Tabs(gemlat::Metrics_Error_Message));
  return false;
}

// Dynamic-cell controls per parameter: value field, slider, Fine box, left and right label.
const int Dyn_Fields[6][5] = {{1051, 1057, 1507, 1513, 1524}, {1052, 1058, 1508, 1514, 1523},
                              {1053, 1059, 1510, 1516, 1522}, {1054, 1060, 1509, 1515, 1521},
                              {1055, 1061, 1511, 1518, 1520}, {1056, 1062, 1512, 1517, 1519}};
// The order a, b, c, alpha, beta, gamma is shared with the rows of Dyn_Fields, the moves of
// System_Rule, Dyn_Base and Dyn_Divisor; k runs from 0 to 5 and is not checked.
float* Dyn_Value(int k) {
  float* v[6] = {&St.Dyn_A, &St.Dyn_B, &St.Dyn_C, &St.Dyn_Alpha, &St.Dyn_Beta, &St.Dyn_Gamma};
  return v[k];
}

// The crystal-system rules of the dynamic cell: which parameters move (value fields and
// sliders) and the values the system fixes.
struct System_Rule {
  // Compared letter for letter with the trimmed system name, so upper and lower case matter.
  const char* name;
  // True where the user may move the parameter; a false one is either a set angle or a copy of a.
  bool moves[6];
};
// The switch over k in Handle_Dialog_Field holds the same permissions for the sliders; a change in
// one has to be made in the other.
const System_Rule Systems[] = {
    {"Triclinic", {true, true, true, true, true, true}},
    {"Monoclinic", {true, true, true, false, true, false}},
    {"Orthorhombic", {true, true, true, false, false, false}},
    {"Tetragonal", {true, false, true, false, false, false}},
    {"Trigonal", {true, false, true, false, false, false}},
    {"Hexagonal", {true, false, true, false, false, false}},
    {"Cubic", {true, false, false, false, false, false}},
};
// An unknown or empty system gives null, which the callers take as "no rule": no values are tied
// and no slider is opened.
const System_Rule* Rule_Of(const std::string& system) {
  for (const System_Rule& r : Systems)
    if (ftext::Trimmed(system) == r.name) return &r;
  return nullptr;
}
// Changes the values in St and leaves the dialog fields alone. Tetragonal with 5, 6, 9 and angles
// of 91 becomes 5, 5, 9 and 90, 90, 90; Hexagonal differs in gamma, which becomes 120. Triclinic
// matches no case and keeps all six.
void Apply_Value_Rules(const System_Rule* r) {
  if (!r) return;
  const std::string n = r->name;
  if (n == "Monoclinic") St.Dyn_Alpha = St.Dyn_Gamma = 90;
  if (n == "Orthorhombic") St.Dyn_Alpha = St.Dyn_Beta = St.Dyn_Gamma = 90;
  if (n == "Tetragonal" || n == "Trigonal" || n == "Hexagonal") {
    St.Dyn_B = St.Dyn_A;
    St.Dyn_Alpha = St.Dyn_Beta = 90;
    St.Dyn_Gamma = n == "Tetragonal" ? 90.0f : 120.0f;
  }
  if (n == "Cubic") {
    St.Dyn_B = St.Dyn_C = St.Dyn_A;
    St.Dyn_Alpha = St.Dyn_Beta = St.Dyn_Gamma = 90;
  }
}
// Depends on St.Dyn_System being current. With states false the controls keep their state and only
// the values are brought into line.
void Apply_System_Table(bool states) {
  const System_Rule* r = Rule_Of(St.Dyn_System);
  if (states) {
    // Everything movable is locked first and then opened by the rule, so nothing stays open from
    // the system shown before.
    for (int k = 0; k < 6; ++k) {
      kit::WDialogFieldState(Dyn_Fields[k][1], kit::Field_Disabled);
      kit::WDialogFieldState(Dyn_Fields[k][2], kit::Field_Read_Only);
    }
    // Without a rule the sliders and Fine boxes stay locked, while the value fields keep the state
    // they had.
    if (r)
      for (int k = 0; k < 6; ++k) {
        kit::WDialogFieldState(Dyn_Fields[k][0], r->moves[k] ? kit::Field_Enabled : kit::Field_Read_Only);
        if (r->moves[k]) {
          kit::WDialogFieldState(Dyn_Fields[k][1], kit::Field_Enabled);
          kit::WDialogFieldState(Dyn_Fields[k][2], kit::Field_Enabled);
        }
      }
  }
  Apply_Value_Rules(r);
}

}  // namespace

// ---------------------------------------------------------------- resources

const std::vector<kit::Dialog_Resource>& Kaleo_Dialog_Resources() {
  // Built once, on the first call; later calls return a reference to the same list.
  static const std::vector<kit::Dialog_Resource> dialogs = [] {
    std::vector<kit::Dialog_Resource> d;
    std::vector<kit::Grid_Column> circle_cols;
    // Two passes make ten columns: circles 1 to 5 use columns 1 to 5 and circles 6 to 10 use
    // columns 6 to 10. Edit_Resolution_Circles addresses them by these offsets, so the order of
    // the five columns is part of its logic.
    for (int half = 0; half < 2; ++half) {
      circle_cols.push_back({kit::Col_String, "N"});
      circle_cols.push_back({kit::Col_Check_Box, "Show"});
      circle_cols.push_back({kit::Col_Real, "D", "(F8.4)"});
      circle_cols.push_back({kit::Col_String, "Color"});
      circle_cols.push_back({kit::Col_Check_Box, "Change"});
    }
    d.push_back({Dlg_Circles, "Resolution Circles Plot",
                 {R{.id = 1004, .kind = kit::Ctl_Label, .caption = "Resolution d_min:"},
                  R{.id = 1005, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
                  R{.id = 1009, .kind = kit::Ctl_Grid, .columns = circle_cols, .rows = 5},
                  R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
                  R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}});
    d.push_back({Dlg_Zone_Axis, "Zone Axis Direction",
                 {R{.id = 1033, .kind = kit::Ctl_Label, .caption = "Direction [uvw]:"},
                  R{.id = 1034, .kind = kit::Ctl_Edit, .rows = 40},
                  R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
                  R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}});
    // One column for each of the three possible cells; both the plotting and the movement grid use
    // it.
    const std::vector<kit::Grid_Column> three_boxes = {
        {kit::Col_Check_Box, "Cell-1"}, {kit::Col_Check_Box, "Cell-2"}, {kit::Col_Check_Box, "Cell-3"}};
    d.push_back({Dlg_Cell_Ranges, "Reciprocal Cells Settings",
                 {R{.id = 1038, .kind = kit::Ctl_Label, .caption = "Plotting Units Cells"},
                  R{.id = 1035, .kind = kit::Ctl_Grid, .columns = three_boxes, .rows = 1},
                  R{.id = 1039, .kind = kit::Ctl_Label, .caption = "Movement Selection"},
                  R{.id = 1036, .kind = kit::Ctl_Grid, .columns = three_boxes, .rows = 1},
                  R{.id = 1046, .kind = kit::Ctl_Grid,
                    .columns = {{kit::Col_Integer, "a*"}, {kit::Col_Integer, "b*"}, {kit::Col_Integer, "c*"}},
                    .rows = 6},
                  R{.id = 1037, .kind = kit::Ctl_Push_Button, .caption = "Exit"}}});
    d.push_back({Dlg_Unit_Cells, "Unit Cell Parameters",
                 {R{.id = 1040, .kind = kit::Ctl_Label, .caption = "Cell Parameters (1)"},
                  R{.id = 1042, .kind = kit::Ctl_Edit, .rows = 80},
                  R{.id = 1041, .kind = kit::Ctl_Label, .caption = "Cell Parameters (2)"},
                  R{.id = 1043, .kind = kit::Ctl_Edit, .rows = 80},
                  R{.id = 1046, .kind = kit::Ctl_Label, .caption = "Cell Parameters (3)"},
                  R{.id = 1045, .kind = kit::Ctl_Edit, .rows = 80},
                  R{.id = 1044, .kind = kit::Ctl_Check_Box,
                    .caption = "Use multiple unit cells for 3d representations. If not checked only the first cell "
                               "parameters are read."},
                  R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
                  R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}});
    d.push_back({Dlg_ED_Planes, "Angles between ED reciprocal planes",
                 {R{.id = 1042, .kind = kit::Ctl_Label,
                    .caption = "Check box for visualize the plane. Change the angle at your will."},
                  R{.id = 1043, .kind = kit::Ctl_Grid,
                    .columns = {{kit::Col_String, "Label of the Reciprocal Plane"},
                                {kit::Col_String, "Basis Vectors"},
                                {kit::Col_Check_Box, ""},
                                {kit::Col_Real, "Angle", "(F9.3)"},
                                {kit::Col_String, "Indices of basis vectors"},
                                {kit::Col_String, "Zone Axis"}},
                    .rows = Max_ED_Planes},
                  R{.id = 1047, .kind = kit::Ctl_Check_Box, .caption = "Check All"},
                  R{.id = 1048, .kind = kit::Ctl_Check_Box, .caption = "UnCheck all except plane #"},
                  R{.id = 1049, .kind = kit::Ctl_Integer_Spinner, .lo = 1, .hi = Max_ED_Planes, .value = 1},
                  R{.id = 1067, .kind = kit::Ctl_Label, .caption = "Calculate unit cell and index all the planes"},
                  R{.id = 1066, .kind = kit::Ctl_Push_Button, .caption = "Calculate Cell"},
                  R{.id = 1037, .kind = kit::Ctl_Push_Button, .caption = "Exit"}}});
    kit::Dialog_Resource dyn{Dlg_Dynamic_Cell, "Dynamic Change of Unit Cell", {}};
    dyn.rows.push_back(R{.id = 1070, .kind = kit::Ctl_Label, .caption = "Space group :"});
    dyn.rows.push_back(R{.id = 1050, .kind = kit::Ctl_Edit, .rows = 80});
    dyn.rows.push_back(R{.id = 1071, .kind = kit::Ctl_Group_Box, .caption = "Cell parameters"});
    // The five controls of a parameter take their numbers from its row in Dyn_Fields. The slider
    // runs from -100 to 100, and Dyn_Divisor decides what share of the base value a step stands
    // for.
    for (int k = 0; k < 6; ++k) {
      dyn.rows.push_back(R{.id = Dyn_Fields[k][0], .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"});
      dyn.rows.push_back(R{.id = Dyn_Fields[k][3], .kind = kit::Ctl_Label, .caption = "-100%"});
      dyn.rows.push_back(R{.id = Dyn_Fields[k][1], .kind = kit::Ctl_Trackbar, .lo = -100, .hi = 100});
      dyn.rows.push_back(R{.id = Dyn_Fields[k][4], .kind = kit::Ctl_Label, .caption = "+100%"});
      dyn.rows.push_back(R{.id = Dyn_Fields[k][2], .kind = kit::Ctl_Check_Box, .caption = "Fine"});
    }
    dyn.rows.push_back(R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Close"});
    d.push_back(dyn);
    return d;
  }();
  return dialogs;
}

// ---------------------------------------------------------------- 2D view dialogs

void Edit_Resolution_Circles() {
  // A working copy of all ten colours takes the edits, so Cancel can leave without anything to
  // undo in St.
  int colours[10];
  for (int i = 0; i < 10; ++i) colours[i] = St.Circle_List[i].Colour;
  kit::WDialogLoad(Dlg_Circles);
  kit::WDialogPutReal(1005, St.D_Min);
  for (int r = 1; r <= 5; ++r) {
    kit::WGridPutCellString(1009, 1, r, kit::IntegerToString(r, "(i2)"));
    kit::WGridPutCellString(1009, 6, r, kit::IntegerToString(r + 5, "(i2)"));
  }
  // Circle i = 7 lands in the right half, col 5 and row 3, so its box, distance and colour are in
  // columns 7, 8 and 9.
  for (int i = 0; i < St.N_Circles && i < 10; ++i) {
    const int col = i < 5 ? 0 : 5, row = i % 5 + 1;
    kit::WGridPutCellCheckBox(1009, col + 2, row, 1);
    kit::WGridPutCellReal(1009, col + 3, row, St.Circle_List[i].D_Spacing);
    kit::WGridColourCell(1009, col + 4, row, -1, colours[i]);
  }
  // the dialog's own message loop until OK or Cancel: a click in a shown box colours its
  // row's colour cell, a click on a colour button opens the colour chooser for the row
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  while (true) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    // Leaves before the dialog is read back: d_min, the circle list and the colours in St stay as
    // they were.
    if ((kind == kit::Msg_Push_Button && m.win == Dlg_Circles && m.value1 == 2) ||
        (kind == kit::Msg_Close_Request && m.win == Dlg_Circles)) {
      kit::WDialogUnload(Dlg_Circles);
      return;
    }
    if (kind == kit::Msg_Push_Button && m.win == Dlg_Circles && m.value1 == 1) break;
    // This loop takes messages off the queue itself, so whatever concerns another window or
    // control is dropped while the dialog is up.
    if (kind != kit::Msg_Field_Changed || m.win != Dlg_Circles || m.value1 != 1009) continue;
    // A change that goes from one cell to another is passed over; what counts is a change within
    // one cell.
    if (m.column_left != m.column_entered || m.row_left != m.row_entered) continue;
    const int col = m.column_entered, row = m.row_entered;
    // Keeps the slot computed below inside the ten colours.
    if (row < 1 || row > 5) continue;
    kit::WDialogSelect(Dlg_Circles);
    // Column 7, row 3 gives 5 + 3 - 1 = 7, the reverse of the placing done when the grid was
    // filled.
    const int slot = (col <= 5 ? 0 : 5) + row - 1;
    if (col == 2 || col == 7) {
      int on = 0;
      kit::WGridGetCellCheckBox(1009, col, row, on);
      // An unticked box gets -1 in its colour cell, but the slot keeps its colour in the working
      // copy, so ticking it again brings the colour back.
      kit::WGridColourCell(1009, col + 2, row, -1, on == 1 ? colours[slot] : -1);
    } else if (col == 5 || col == 10) {
      // The box in column 5 or 10 serves as a button: it is cleared at once so that the next click
      // registers as a change again.
      kit::WGridPutCellCheckBox(1009, col, row, 0);
      // the chooser speaks 0xRRGGBB, the program red + 256 green + 65536 blue
      const int rgb = colours[slot];
      // Red and blue trade places and green stays in the middle byte. Pure red is 255 for the
      // program and becomes 0xFF0000 for the chooser; the same exchange undoes it after OK.
      int chooser = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
      kit::WSelectColour(chooser);
      if (kit::Exit_Button() == kit::Exit_Ok) {
        colours[slot] = ((chooser >> 16) & 0xFF) | (chooser & 0xFF00) | ((chooser & 0xFF) << 16);
        kit::WGridColourCell(1009, col - 1, row, -1, colours[slot]);
      }
    }
  }
  kit::WDialogSelect(Dlg_Circles);
  float dmin = St.D_Min;
  kit::WDialogGetReal(1005, dmin);
  // The comparison turns away zero, negative values and NaN, and isfinite turns away infinity. A
  // refused value leaves St.D_Min unchanged, and the circles are still taken.
  if (dmin > 0 && std::isfinite(dmin)) St.D_Min = dmin;
  else Error_Message("The resolution limit d_min must be a positive number of angstroms");
  // The list is rebuilt without gaps: with circles 2 and 7 ticked they become entries 0 and 1 and
  // show as circles 1 and 2 the next time. Ten boxes at most are ticked, so the list cannot run
  // past ten entries.
  St.N_Circles = 0;
  for (int half = 0; half < 2; ++half)
    for (int r = 1; r <= 5; ++r) {
      int on = 0;
      kit::WGridGetCellCheckBox(1009, half * 5 + 2, r, on);
      if (on != 1) continue;
      std::string text;
      kit::WGridGetCellString(1009, half * 5 + 3, r, text);
      double d = 0;
      // A ticked circle without a readable distance is left out, and its colour goes with it.
      if (!kit::Parse_Real(text, d)) continue;
      St.Circle_List[St.N_Circles] = {colours[half * 5 + r - 1], static_cast<float>(d)};
      ++St.N_Circles;
    }
  kit::WDialogUnload(Dlg_Circles);
}

// Returns -1 when nothing was taken (no OK, a blank text, fewer than three numbers), 0 when the
// view was set to the new axis, and 1 when no perpendicular basis was found.
int Ask_Zone_Axis() {
  int result = -1;
  kit::WDialogLoad(Dlg_Zone_Axis);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() == kit::Exit_Ok) {
    std::string text;
    kit::WDialogGetString(1034, text);
    text = text.substr(0, 40);
    if (!ftext::Trimmed_Both_Tabs(text).empty()) {
      std::vector<float> r(8);
      std::vector<int> g(8);
      int n = 0;
      gemlat::GETNUM(text, r, g, n);
      if (n >= 3) {
        // The direction comes from the integer values GETNUM delivers; numbers after the third are
        // ignored.
        const Vec3i uvw{g[0], g[1], g[2]};
        gemlat::Zone_Basis_Type basis;
        bool ok = false;
        gemlat::Get_Perpendicular_Basis(St.D_Min, uvw, St.Cells[0], basis, ok);
        // The axis and both basis vectors are stored before ok is looked at. View_Dir changes only
        // on success, so the result tells the caller whether the new direction is in use.
        St.Zone_Axis = uvw;
        St.User_U1 = basis.Basis_1;
        St.User_U2 = basis.Basis_2;
        if (ok) {
          St.View_Dir = 4;
          result = 0;
        } else {
          result = 1;
        }
      }
    }
  }
  kit::WDialogUnload(Dlg_Zone_Axis);
  return result;
}

// ---------------------------------------------------------------- planes dialog

void Open_ED_Planes_Dialog() {
  // Grid rows count from 1 and planes from 0. Columns 5 and 6 stay empty here;
  // Show_ED_Plane_Indices fills them once the planes have indices. The call returns with the
  // dialog still open.
  kit::WDialogLoad(Dlg_ED_Planes);
  for (int i = 0; i < St.N_ED_Planes; ++i) {
    const ED_Plane_Type& p = St.ED_Planes[i];
    char buf[96];
    std::snprintf(buf, sizeof buf, "%8.4f%8.4f%8.2f", p.U1_Module, p.U2_Module, p.Angle_U1_U2);
    kit::WGridPutCellString(1043, 1, i + 1, ftext::Trimmed(St.ED_Plane_Label[i]));
    kit::WGridPutCellString(1043, 2, i + 1, buf);
    kit::WGridPutCellCheckBox(1043, 3, i + 1, p.Visible ? 1 : 0);
    kit::WGridPutCellReal(1043, 4, i + 1, p.Ref_Angle);
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
}

// Reads grid 1043 of the dialog now selected, so the caller has to select the planes dialog first,
// as Handle_Dialog_Field does.
void Update_ED_Planes_Angles() {
  for (int i = 0; i < St.N_ED_Planes; ++i) {
    int on = 0;
    kit::WGridGetCellCheckBox(1043, 3, i + 1, on);
    ED_Plane_Type& p = St.ED_Planes[i];
    p.Visible = on == 1;
    // The angle of a hidden plane is not read; it keeps its last Ref_Angle for when it is shown
    // again.
    if (!p.Visible) continue;
    std::string text;
    kit::WGridGetCellString(1043, 4, i + 1, text);
    double a = 0;
    // Text that is no finite number leaves the former angle in place.
    if (kit::Parse_Real(text, a) && std::isfinite(a)) p.Ref_Angle = static_cast<float>(a);
  }
  // Both calls come after the loop because they have to work on the new flags and angles of all
  // planes.
  Set_Generation_Orientation();
  Build_ED_Plane_Points(St.D_Min, &St.Orient_A);
}

// Does nothing while the dialog is closed, so it can be called after any indexing.
void Show_ED_Plane_Indices() {
  if (!kit::Dialog_Loaded(Dlg_ED_Planes)) return;
  kit::WDialogSelect(Dlg_ED_Planes);
  auto three = [](const Vec3i& v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d%4d%4d", v[0], v[1], v[2]);
    return std::string(buf);
  };
  for (int i = 0; i < St.N_ED_Planes; ++i) {
    const ED_Plane_Type& p = St.ED_Planes[i];
    // a hidden plane (or one whose node fell outside the resolution) has no node row
    if (p.Node_U2 < 1 || p.Node_U2 > static_cast<int>(St.Point_In_Limits.size())) continue;
    if (!St.Point_In_Limits[p.Node_U2 - 1]) continue;
    kit::WGridPutCellString(1043, 5, i + 1, "(" + three(p.U1_Hkl) + ")  (" + three(p.U2_Hkl) + ")");
    kit::WGridPutCellString(1043, 6, i + 1, "[" + three(St.ED_Zone_Axes[i]) + "]");
  }
}

// ---------------------------------------------------------------- cells

void Change_Unit_Cells(int& status) {
  kit::WDialogLoad(Dlg_Unit_Cells);
  kit::WDialogPutString(1042, Cell_Line(St.Cells[0]));
  // Taken before the dialog runs, because Build_Cell works directly on the cell in St.
  const gemlat::Cell_Type backup = St.Cells[0];
  if (St.N_Cells > 1) kit::WDialogPutString(1043, Cell_Line(St.Cells[1]));
  if (St.N_Cells > 2) kit::WDialogPutString(1045, Cell_Line(St.Cells[2]));
  // Stays -1 unless the dialog ends with OK; from then on it is 0, even if a line was refused with
  // a message.
  status = -1;
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() == kit::Exit_Ok) {
    status = 0;
    int multiple = 0;
    kit::WDialogGetCheckBox(1044, multiple);
    std::string line;
    kit::WDialogGetString(1042, line);
    float v[6];
    if (!ftext::Trimmed_Both_Tabs(line).empty()) {
      if (!Six_Numbers(line, v, false)) Error_Message("6 real numbers should be given for the cell parameters");
      else if (!Build_Cell(v, St.Cells[0])) St.Cells[0] = backup;
    }
    // Without the tick, fields 1043 and 1045 are not looked at and N_Cells keeps its value.
    if (multiple == 1) {
      const int fields[2] = {1043, 1045};
      for (int c = 0; c < 2; ++c) {
        kit::WDialogGetString(fields[c], line);
        if (ftext::Trimmed_Both_Tabs(line).empty() || !Six_Numbers(line, v, true)) continue;
        if (!Build_Cell(v, St.Cells[c + 1])) St.Cells[c + 1] = backup;
        // The count follows the last field taken: 2 after field 1043, 3 after field 1045.
        St.N_Cells = c + 2;
      }
    }
  }
  // Runs after Cancel as well.
  Update_Cell_Frames();
  Show_Cell_Status(0);
  kit::WDialogUnload(Dlg_Unit_Cells);
}

void Open_Cell_Ranges_Dialog() {
  kit::WDialogLoad(Dlg_Cell_Ranges);
  for (int i = 0; i < St.N_Cells; ++i) {
    kit::WGridPutCellCheckBox(1035, i + 1, 1, St.Show_Cell[i] ? 1 : 0);
    kit::WGridPutCellCheckBox(1036, i + 1, 1, St.Move_Cell[i] ? 1 : 0);
  }
  // Each cell owns two rows, one for each value of the first index. Row 4 is (r - 1) % 2 = 1 and
  // (r - 1) / 2 = 1: the second value of the second cell. Read_Cell_Ranges_Grid uses the same
  // formula.
  for (int k = 0; k < 3; ++k)
    for (int r = 1; r <= 6; ++r) kit::WGridPutCellInteger(1046, k + 1, r, St.Cell_Ranges[(r - 1) % 2][k][(r - 1) / 2]);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
}

int Read_Cell_Ranges_Grid() {
  // Only the rows of existing cells are read, two for each; a cell without a readable integer
  // keeps its range. The return value is 1 in every case.
  for (int k = 0; k < 3; ++k)
    for (int r = 1; r <= 2 * St.N_Cells; ++r) {
      std::string text;
      kit::WGridGetCellString(1046, k + 1, r, text);
      int v = 0;
      if (kit::Parse_Integer(text, v)) St.Cell_Ranges[(r - 1) % 2][k][(r - 1) / 2] = v;
    }
  return 1;
}

void Open_Dynamic_Cell_Dialog() {
  kit::WDialogLoad(Dlg_Dynamic_Cell);
  for (int k = 0; k < 6; ++k) {
    kit::WDialogPutString(Dyn_Fields[k][3], "-100%");
    kit::WDialogPutString(Dyn_Fields[k][4], "+100%");
    kit::WDialogPutCheckBox(Dyn_Fields[k][2], 0);
    // With 100 as divisor the slider's ends stand for -100% and +100%, matching the labels just
    // written.
    St.Dyn_Divisor[k] = 100;
  }
  St.Dyn_System = ftext::Trimmed(St.Space_Group.CrystalSys);
  kit::WDialogPutString(1050, ftext::Trimmed(St.Space_Group.HM_Symbol));
  const gemlat::Cell_Type& c = St.Cells[0];
  const float p[6] = {c.Lengths[0], c.Lengths[1], c.Lengths[2], c.Angles[0], c.Angles[1], c.Angles[2]};
  for (int k = 0; k < 6; ++k) {
    kit::WDialogPutReal(Dyn_Fields[k][0], p[k], "(F10.4)");
    *Dyn_Value(k) = p[k];
    // The base is the value the slider's percentage refers to; it stays put while the slider
    // moves.
    St.Dyn_Base[k] = p[k];
  }
  // Comes after the system and the six values are loaded, since it looks up the one and may
  // overwrite the others.
  Apply_System_Table(true);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
}

void Set_Dynamic_Cell_Field_States() {
  kit::WDialogSelect(Dlg_Dynamic_Cell);
  kit::WDialogPutString(1050, ftext::Trimmed(St.Space_Group.HM_Symbol));
  // Has to precede Apply_System_Table, which finds its rule by this name.
  St.Dyn_System = ftext::Trimmed(St.Space_Group.CrystalSys);
  Apply_System_Table(true);
}

void Update_Dynamic_Cell_Dialog(int& status) {
  status = -1;
  kit::WDialogSelect(Dlg_Dynamic_Cell);
  std::string text;
  kit::WDialogGetString(1050, text);
  // Set_SpaceGroup writes straight into St.Space_Group, so the copy is what brings the old group
  // back when the symbol is refused.
  const gemlat::Space_Group_Type copy = St.Space_Group;
  if (!ftext::Trimmed_Both_Tabs(text).empty() &&
      ftext::Trimmed(text) != ftext::Trimmed_Both_Tabs(St.Space_Group.HM_Symbol)) {
    gemlat::Reset_Symmetry_Error();
    gemlat::Set_SpaceGroup(ftext::Trimmed_Both_Tabs(text), St.Space_Group);
    if (gemlat::Symmetry_Error) {
      Error_Message(ftext::Trimmed_Both_Tabs(gemlat::Symmetry_Error_Message));
      St.Space_Group = copy;
    }
  }
  St.Dyn_System = ftext::Trimmed(St.Space_Group.CrystalSys);
  // The fields are the source here, not the Dyn values. Whoever changes a Dyn value has to write
  // it to its field before this call, or it is overwritten; the cell therefore also gets the four
  // decimals of the field.
  for (int k = 0; k < 6; ++k) kit::WDialogGetReal(Dyn_Fields[k][0], *Dyn_Value(k));
  // Applied after reading, so the rules win over the fields: for Cubic, a = 10 with 9 in the b
  // field still gives b = 10.
  Apply_Value_Rules(Rule_Of(St.Dyn_System));
  gemlat::Set_Cell_From_Params({St.Dyn_A, St.Dyn_B, St.Dyn_C}, {St.Dyn_Alpha, St.Dyn_Beta, St.Dyn_Gamma}, St.Cells[0]);
  Update_Cell_Frames();
  // The axes, indexed 1 to 3, are turned into the present view, and Lattice_Axes[0] receives them
  // after the turn.
  for (int a = 1; a <= 3; ++a) St.Free_Axes[0].v[a] = Mul(St.View_Rotation, St.Free_Axes[0].v[a]);
  St.Lattice_Axes[0] = St.Free_Axes[0];
  Show_Cell_Status(0);
  status = 0;
}

// ---------------------------------------------------------------- field changes

void Handle_Dialog_Field() {
  const int field = St.Msg.Value1;
  // A message naming two different fields is passed over; below, field stands for both.
  if (St.Msg.Value2 != field) return;
  const int dlg = St.Msg.Win;
  if (dlg == Dlg_Cell_Ranges && (field == 1035 || field == 1036 || field == 1046)) {
    kit::WDialogSelect(Dlg_Cell_Ranges);
    if (field == 1046) {
      Read_Cell_Ranges_Grid();
    } else {
      for (int i = 0; i < St.N_Cells; ++i) {
        int on = 0;
        kit::WGridGetCellCheckBox(field, i + 1, 1, on);
        (field == 1035 ? St.Show_Cell : St.Move_Cell)[i] = on == 1;
      }
    }
  } else if (dlg == Dlg_ED_Planes && (field == 1043 || field == 1047 || field == 1048)) {
    kit::WDialogSelect(Dlg_ED_Planes);
    if (field == 1047) {
      int on = 0;
      kit::WDialogGetCheckBox(1047, on);
      if (on == 1) {
        // The two boxes exclude each other, so setting one clears the other.
        kit::WDialogPutCheckBox(1048, 0);
        for (int i = 1; i <= St.N_ED_Planes; ++i) kit::WGridPutCellCheckBox(1043, 3, i, 1);
      }
    } else if (field == 1048) {
      int on = 0;
      kit::WDialogGetCheckBox(1048, on);
      if (on == 1) {
        kit::WDialogPutCheckBox(1047, 0);
        // All planes go off first and then plane n comes on; a number beyond the planes present
        // leaves all of them off.
        for (int i = 1; i <= St.N_ED_Planes; ++i) kit::WGridPutCellCheckBox(1043, 3, i, 0);
        int n = 1;
        kit::WDialogGetInteger(1049, n);
        if (n >= 1 && n <= St.N_ED_Planes) kit::WGridPutCellCheckBox(1043, 3, n, 1);
      }
    }
    // Boxes set by the code above reach St by the same way as the user's own edits: by reading the
    // grid back.
    Update_ED_Planes_Angles();
  } else if (dlg == Dlg_Dynamic_Cell && field == 1050) {
    Set_Dynamic_Cell_Field_States();
    int status = 0;
    Update_Dynamic_Cell_Dialog(status);
  } else if (dlg == Dlg_Dynamic_Cell && field >= 1057 && field <= 1062) {
    kit::WDialogSelect(Dlg_Dynamic_Cell);
    // The slider numbers follow the parameter order without a gap, so the difference is the
    // parameter's index; 1059 gives 2, the length c.
    const int k = field - 1057;
    int p = 0;
    kit::WDialogGetTrackbar(field, p);
    const std::string sys = ftext::Trimmed(St.Dyn_System);
    const bool lowish = sys == "Triclinic" || sys == "Monoclinic" || sys == "Orthorhombic";
    const bool uniaxial = sys == "Tetragonal" || sys == "Trigonal" || sys == "Hexagonal";
    // Stays false for a system that is not in the lists, so its sliders change nothing.
    bool allowed = false;
    switch (k) {
      case 0: allowed = lowish || uniaxial || sys == "Cubic"; break;
      case 1: allowed = lowish; break;
      case 2: allowed = lowish || uniaxial; break;
      case 3: allowed = sys == "Triclinic"; break;
      case 4: allowed = sys == "Triclinic" || sys == "Monoclinic"; break;
      case 5: allowed = sys == "Triclinic"; break;
    }
    // The new value is the base times 1 + p / divisor: base 10, position 25 and divisor 100 give
    // 12.5.
    if (allowed) {
      *Dyn_Value(k) = (1 + p / St.Dyn_Divisor[k]) * St.Dyn_Base[k];
      // Needed before Update_Dynamic_Cell_Dialog below, which takes its values from the fields.
      kit::WDialogPutReal(Dyn_Fields[k][0], *Dyn_Value(k), "(F10.4)");
      if (k == 0 && (uniaxial || sys == "Cubic")) {
        // Moving a takes b along for the uniaxial systems, and b and c for Cubic; their sliders
        // follow so that the picture agrees with the values.
        const int tied = sys == "Cubic" ? 2 : 1;
        for (int t = 1; t <= tied; ++t) {
          kit::WDialogPutTrackbar(Dyn_Fields[t][1], p);
          *Dyn_Value(t) = St.Dyn_A;
          kit::WDialogPutReal(Dyn_Fields[t][0], St.Dyn_A, "(F10.4)");
        }
      }
    }
    int status = 0;
    Update_Dynamic_Cell_Dialog(status);
  } else if (dlg == Dlg_Dynamic_Cell && field >= 1507 && field <= 1512) {
    kit::WDialogSelect(Dlg_Dynamic_Cell);
    // The Fine boxes are not numbered in parameter order (1510 belongs to c, 1509 to alpha), so
    // the row is searched for. The search ends because each number from 1507 to 1512 is in the
    // table.
    int k = 0;
    while (Dyn_Fields[k][2] != field) ++k;
    // The current value becomes the base and the slider returns to zero, so changing the scale
    // does not make the value jump. A length moved from 10 to 12.5 then varies around 12.5.
    St.Dyn_Base[k] = *Dyn_Value(k);
    kit::WDialogPutTrackbar(Dyn_Fields[k][1], 0);
    int on = 0;
    kit::WDialogGetCheckBox(field, on);
    const bool length = k < 3;
    St.Dyn_Divisor[k] = on == 1 ? (length ? 1000.0f : 200.0f) : 100.0f;
    const std::string label = on == 1 ? (length ? "10%" : "20%") : "100%";
    kit::WDialogPutString(Dyn_Fields[k][3], "-" + label);
    kit::WDialogPutString(Dyn_Fields[k][4], "+" + label);
  } else {
    // Fields that belong to no branch leave without a redraw.
    return;
  }
  if (St.View_3D) Plot_Reciprocal_Space_3D();
}

}  // namespace kaleo
