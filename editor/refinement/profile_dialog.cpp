// The profile parameters of one phase in one pattern: scale and overall B, the cell, the
// widths and shape of the peaks, the asymmetry and the preferred-orientation parameters,
// each with its refine box.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/parameter_slots.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kProfile = 200, kShapePage = 143, kAsymPage = 266, kPrefPage = 287 };
enum : int {
  kFactors = 1266, kCell = 1378, kPages = 1441, kRefineAll = 1342, kFixAll = 1343,
  kFwhm = 1381, kShape = 1380, kSecond = 1104, kSecondGrid = 1222,
  kSlGrid = 1383, kAsymGrid = 1382, kTofGrid = 1384, kPrefGrid = 1068, kAxesGrid = 1069,
};

// A coded value of the dialog: where it is shown and which slot of the phase in the
// pattern it is (0: one of the cell values).
struct Coded_Value {
  int page, grid, column, slot;
  const char* format;
};

std::vector<Grid_Column> Pairs(std::initializer_list<const char*> names, const char* format) {
  std::vector<Grid_Column> c;
  for (const char* n : names) {
    c.push_back({.kind = Col_Real, .caption = n, .format = format});
    c.push_back({.kind = Col_Check_Box, .caption = ""});
  }
  return c;
}

// The values shown for a constant-wavelength pattern by its profile function, as (grid
// column, slot) of the FWHM and shape grids, with the shape grid's captions.
struct Shape_Layout {
  std::vector<std::pair<int, int>> fwhm, shape;
  std::vector<std::string> captions;
};
Shape_Layout Layout_For(int npr) {
  Shape_Layout l;
  using namespace rivano::phase_slot;
  constexpr int Shp1 = Axial, Shp2 = Axial + 1;
  constexpr int Ur = Right_Widths, Vr = Right_Widths + 1, Wr = Right_Widths + 2, Eta0r = Right_Widths + 3,
                Xr = Right_Widths + 4;
  l.fwhm = {{1, U}, {3, V}, {5, W}, {7, Gau_Size}};
  l.captions = {"-", "-", "-", "-"};
  switch (npr) {
    case 4: l.shape = {{1, Shape1}, {3, X_Tan}, {5, Y_Cos}, {7, Shp1}}; l.captions = {"Eta_0", "X", "Y", "Shp1"}; break;
    case 5: case 12: l.shape = {{1, Shape1}, {3, X_Tan}}; l.captions = {"Eta_0", "X", "-", "-"}; break;
    case 6: l.shape = {{1, Shape1}, {3, X_Tan}, {5, Y_Cos}}; l.captions = {"m_0", "X", "Y", "-"}; break;
    case 7: l.shape = {{1, X_Tan}, {3, Y_Cos}, {5, Lor_Size}}; l.captions = {"X", "Y", "SZ", "-"}; break;
    case 8: case 9: case 10: l.shape = {{1, Shp1}, {3, Shp2}}; l.captions = {"Shp1", "Shp2", "-", "-"}; break;
    case 11:
      l.fwhm = {{1, U}, {3, V}, {5, W}, {7, Gau_Size}, {9, Ur}, {11, Vr}, {13, Wr}, {15, Shp1}, {17, Shp2}};
      l.shape = {{1, Shape1}, {3, X_Tan}, {5, Eta0r}, {7, Xr}};
      l.captions = {"Eta_0l", "X_l", "Eta_0r", "X_r "};
      break;
    default: break;
  }
  return l;
}

}  // namespace

void Register_Profile_Dialogs() {
  Add_Dialogs({
      {.id = kProfile,
       .caption = "Profile Parameters",
       .rows = {{.id = 1017, .kind = Ctl_Group_Box, .caption = "Factors"},
                {.id = kFactors, .kind = Ctl_Grid, .columns = Pairs({"Scale", "Overall B-factor"}, "(g12.5)"), .rows = 1},
                {.id = 1025, .kind = Ctl_Group_Box, .caption = "Cell Parameters"},
                {.id = kCell, .kind = Ctl_Grid, .columns = Pairs({"a", "b", "c", "alpha", "beta", "gamma"}, "(f11.6)"), .rows = 1},
                {.id = kPages, .kind = Ctl_Tab, .pages = {kShapePage, kAsymPage, kPrefPage}},
                {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
      {.id = kShapePage,
       .caption = "FWHM / Shape Parameters",
       .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "FWHM Parameters"},
                {.id = kFwhm, .kind = Ctl_Grid, .columns = Pairs({"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"}, "(f12.6)"), .rows = 1},
                {.id = 1010, .kind = Ctl_Label, .caption = "Shape Parameters"},
                {.id = kShape, .kind = Ctl_Grid, .columns = Pairs({"Shape", "Shape #1", "Shape #2", "Shape #3"}, "(f12.6)"), .rows = 1},
                {.id = kSecond, .kind = Ctl_Check_Box, .caption = "Refine FWHM for second wavelength"},
                {.id = kSecondGrid, .kind = Ctl_Grid, .columns = Pairs({"U2", "V2", "W2"}, "(f12.6)"), .rows = 1}}},
      {.id = kAsymPage,
       .caption = "Asymmetry Parameters",
       .rows = {{.id = kSlGrid, .kind = Ctl_Grid, .columns = Pairs({"S_L", "D_L"}, "(f12.6)"), .rows = 1},
                {.id = kAsymGrid, .kind = Ctl_Grid, .columns = Pairs({"P1", "P2", "P3", "P4"}, "(f12.6)"), .rows = 1},
                {.id = kTofGrid, .kind = Ctl_Grid, .columns = Pairs({"P5", "P6", "P7", "P8"}, "(f12.6)"), .rows = 1}}},
      {.id = kPrefPage,
       .caption = "Preferred Orientation",
       .rows = {{.id = kPrefGrid, .kind = Ctl_Grid, .columns = Pairs({"G1", "G2"}, "(f12.6)"), .rows = 1},
                {.id = kAxesGrid, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Real_Spinner, .caption = "h"}, {.kind = Col_Real_Spinner, .caption = "k"},
                             {.kind = Col_Real_Spinner, .caption = "l"}, {.kind = Col_Real, .caption = "MD-r", .format = "(f12.6)"},
                             {.kind = Col_Check_Box}, {.kind = Col_Real, .caption = "Fraction", .format = "(f12.6)"},
                             {.kind = Col_Check_Box}},
                 .rows = 5},
                {.id = 1010, .kind = Ctl_Label, .caption = "N. of Preferred Orientations:"},
                {.id = 1511, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 5},
                {.id = 1011, .kind = Ctl_Label, .caption = "Integration Step:"},
                {.id = 1512, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 1000}}},
  });
  Add_Uses({{kProfile, kFactors, Ctl_Grid}, {kProfile, kCell, Ctl_Grid}, {kProfile, kPages, Ctl_Tab},
            {kProfile, kRefineAll, Ctl_Push_Button}, {kProfile, kFixAll, Ctl_Push_Button},
            {kShapePage, kFwhm, Ctl_Grid}, {kShapePage, kShape, Ctl_Grid}, {kShapePage, kSecond, Ctl_Check_Box},
            {kShapePage, kSecondGrid, Ctl_Grid}, {kAsymPage, kSlGrid, Ctl_Grid}, {kAsymPage, kAsymGrid, Ctl_Grid},
            {kAsymPage, kTofGrid, Ctl_Grid}, {kPrefPage, kPrefGrid, Ctl_Grid}, {kPrefPage, kAxesGrid, Ctl_Grid}});
}

void Show_Profile_Parameters_Dialog(int f, int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& inst = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  const int npr = ph.Pp[static_cast<std::size_t>(q - 1)].Npr != 0 ? ph.Pp[static_cast<std::size_t>(q - 1)].Npr : pat.Npr;
  const bool cw = pat.Uni == 0;
  WDialogLoad(kProfile);
  WDialogTitle(Phase_Pattern_Title("Profile Parameters: ", f, q));
  // What the dialog shows, each coded value once; TOF and energy patterns get the
  // factors, the cell and the preferred-orientation factors (their other pages stay as
  // the control file has them).
  namespace slot = rivano::phase_slot;
  std::vector<Coded_Value> values = {{kProfile, kFactors, 1, slot::Scale, "(g12.5)"},
                                     {kProfile, kFactors, 3, slot::Bov, "(g12.5)"}};
  for (int i = 0; i < 6; ++i) values.push_back({kProfile, kCell, 2 * i + 1, -(i + 1), i < 3 ? "(f11.6)" : "(f11.3)"});
  const Shape_Layout layout = Layout_For(npr);
  if (cw) {
    for (auto [c, s] : layout.fwhm) values.push_back({kShapePage, kFwhm, c, s, "(f12.6)"});
    for (auto [c, s] : layout.shape) values.push_back({kShapePage, kShape, c, s, "(f12.6)"});
    for (int k = 0; k < 4; ++k)
      values.push_back({kAsymPage, kAsymGrid, 2 * k + 1, k == 0 ? slot::Asy1 : slot::Asy2 - 1 + k, "(f12.6)"});
    if (npr == 7 || npr == 12) {
      values.push_back({kAsymPage, kSlGrid, 1, slot::Axial, "(f12.6)"});
      values.push_back({kAsymPage, kSlGrid, 3, slot::Axial + 1, "(f12.6)"});
    }
  }
  values.push_back({kPrefPage, kPrefGrid, 1, slot::Pref1, "(f12.6)"});
  values.push_back({kPrefPage, kPrefGrid, 3, slot::Pref2, "(f12.6)"});
  const bool second = inst.Ratio_Sign == 1;
  if (cw && second)
    for (int k = 0; k < 3; ++k)
      values.push_back({kShapePage, kSecondGrid, 2 * k + 1, slot::Lambda2_Widths + k, "(f12.6)"});

  auto value_of = [&](const Coded_Value& v) -> float& {
    return v.slot > 0 ? pp.V(f, v.slot, q) : ph.Constrained_Cell[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(-v.slot - 1)];
  };
  auto code_of = [&](const Coded_Value& v) -> float& {
    return pp.C(f, v.slot > 0 ? v.slot : slot::Cell - 1 - v.slot, q);
  };
  const Code_Count_Table counts;
  // Grids of the pages that show nothing for this pattern.
  WDialogSelect(kShapePage);
  if (cw && npr != 11) {
    std::vector<Grid_Column> cols = Pairs({"U", "V", "W", "IG"}, "(f12.6)");
    WGridColumns(kFwhm, cols);
  }
  for (int k = 0; k < 4 && cw; ++k) WGridLabelColumn(kShape, 2 * k + 1, layout.captions[static_cast<std::size_t>(k)]);
  if (!cw) {
    for (int g : {kFwhm, kShape, kSecondGrid, kSecond}) WDialogFieldState(g, Field_Disabled);
  } else {
    for (int c = 1; c <= 8; ++c) {
      bool used = false;
      for (auto [col, s] : layout.shape) used = used || col == c || col + 1 == c;
      if (!used) WGridStateCell(kShape, c, 1, Field_Read_Only);
    }
    WDialogPutCheckBox(kSecond, second ? 1 : 0);
    if (!second) WDialogFieldState(kSecondGrid, Field_Disabled);
  }
  WDialogSelect(kAsymPage);
  WDialogFieldState(kTofGrid, Field_Disabled);
  if (!cw) WDialogFieldState(kAsymGrid, Field_Disabled);
  if (!(cw && (npr == 7 || npr == 12))) WDialogFieldState(kSlGrid, Field_Disabled);
  WDialogSelect(kPrefPage);
  WDialogFieldState(kAxesGrid, Field_Disabled);   // the axes are kept as the control file has them
  WDialogFieldState(1511, Field_Disabled);
  WDialogFieldState(1512, Field_Disabled);
  for (const Coded_Value& v : values) {
    WDialogSelect(v.page);
    Put_Grid_Cell_Coded(v.grid, v.column, 1, value_of(v), Get_Code_State(code_of(v), &counts), v.format);
  }
  WDialogSelect(kProfile);

  auto mark_all = [&](const char* state) {
    const int page = Dialog_Current_Tab(kPages);
    for (const Coded_Value& v : values) {
      if (v.page != kProfile && v.page != page) continue;
      WDialogSelect(v.page);
      if (Field_State(v.grid) != Field_Enabled) continue;
      Kit_Clear_Error();
      double x = 0;
      WGridGetCellReal(v.grid, v.column, 1, x);
      if (Kit_Error() != Err_None) continue;
      WGridColourCell(v.grid, v.column, 1, State_Colour(state), -1);
      WGridPutCellCheckBox(v.grid, v.column + 1, 1, std::string_view(state) == "fixed" ? 0 : 1);
    }
    WDialogSelect(kProfile);
  };
  Dialog_Events ev;
  ev.button = [&](int, int b) {
    if (b == kRefineAll) mark_all("refin");
    else if (b == kFixAll) mark_all("fixed");
  };
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kSecond) {
      int on = 0;
      WDialogGetCheckBox(kSecond, on);
      WDialogFieldState(kSecondGrid, on ? Field_Enabled : Field_Disabled);
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, "(f12.6)");
  };
  ev.ok = [&]() {
    // Every value is read and checked before any is stored.
    std::vector<float> v(values.size()), c(values.size());
    bool ok = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
      WDialogSelect(values[i].page);
      v[i] = Cell_Real_Unless_Unchanged(values[i].grid, values[i].column, 1, value_of(values[i]), values[i].format, ok);
      c[i] = code_of(values[i]);
      Get_Grid_Code_CheckBox(values[i].grid, values[i].column + 1, 1, c[i]);
    }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined (1)");
      WDialogSelect(kProfile);
      return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      value_of(values[i]) = v[i];
      code_of(values[i]) = c[i];
    }
    return true;
  };
  Run_Dialog(kProfile, cw ? "dialog_refphapatprofile.htm" : "dialog_refphapatprofiletof.htm", ev);
}

}  // namespace cardel
