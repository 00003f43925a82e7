// The profile parameters of one phase in one pattern: scale and overall B, the cell, the
// widths and shape of the peaks, the asymmetry and the preferred-orientation parameters,
// each with its refine box.
#include <algorithm>
#include <array>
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
#include "refine/pcr/phase_pattern_lines.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kProfile = 200, kShapePage = 143, kAsymPage = 266, kPrefPage = 287 };
enum : int {
  kFactors = 1266, kCell = 1378, kPages = 1441, kRefineAll = 1342, kFixAll = 1343,
  kFwhm = 1381, kShape = 1380, kSecond = 1104, kSecondGrid = 1222,
  kSlGrid = 1383, kAsymGrid = 1382, kTofGrid = 1384, kPrefGrid = 1068, kAxesGrid = 1069,
};

// A coded value of the dialog: where it is shown, which slot of the phase in the pattern it
// is (0 or below: one of the cell values) and the step of OK that stores it (1 the factors,
// 2 the cell, 3 to 5 the pages).
struct Coded_Value {
  int page, grid, column, slot;
  const char* format;
  int step;
};

// The message of OK for an undefined field in each step.
const char* const kUndefined[6] = {"", "Undefine Scale or Overall Displacement parameters", "Undefine Cell parameters",
                                   "Some fields are undefined (1)", "Some fields are undefined (2)",
                                   "Some fields are undefined (3)"};

std::vector<Grid_Column> Pairs(std::initializer_list<const char*> names, const char* format) {
  return Coded_Columns(std::vector<std::string>(names.begin(), names.end()), format);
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

// The same for a time-of-flight pattern (energy patterns are shown alike): the 18 FWHM
// columns, and the extinction and the two absorption terms in the shape grid (these only for
// the profile functions that have them).
Shape_Layout Tof_Layout(int npr) {
  Shape_Layout l;
  using namespace rivano::phase_slot;
  l.fwhm = {{1, U}, {3, V}, {5, W}, {7, Gau_Size}, {9, Gamma}, {11, Gamma + 1}, {13, Gamma + 2}, {15, Gamma + 3},
            {17, Gamma + 4}};
  l.shape = {{1, Tof_Extinction}};
  if (npr == 4 || npr >= 8) {
    l.shape.push_back({3, Tof_Absorption});
    l.shape.push_back({5, Tof_Absorption + 1});
  }
  l.captions = {"Extinc", "Abs1", "Abs2", "-"};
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
                             Refine_Box_Column(), {.kind = Col_Real, .caption = "Fraction", .format = "(f12.6)"},
                             Refine_Box_Column()},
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
  rivano::Phase_Profile_Record::Per_Pattern& axes = rivano::Profile_Of(f).Pp[static_cast<std::size_t>(q - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  const int npr = ph.Pp[static_cast<std::size_t>(q - 1)].Npr != 0 ? ph.Pp[static_cast<std::size_t>(q - 1)].Npr : pat.Npr;
  const bool cw = pat.Uni == 0;
  const int nor = pat.Nor;
  WDialogLoad(kProfile);
  WDialogTitle(Phase_Pattern_Title("Profile Parameters: ", f, q));
  // What the dialog shows, each coded value once, with the step of OK that stores it.
  namespace slot = rivano::phase_slot;
  std::vector<Coded_Value> values = {{kProfile, kFactors, 1, slot::Scale, "(g12.5)", 1},
                                     {kProfile, kFactors, 3, slot::Bov, "(g12.5)", 1}};
  for (int i = 0; i < 6; ++i) values.push_back({kProfile, kCell, 2 * i + 1, -(i + 1), i < 3 ? "(f11.6)" : "(f11.3)", 2});
  const Shape_Layout layout = cw ? Layout_For(npr) : Tof_Layout(npr);
  for (auto [c, s] : layout.fwhm) values.push_back({kShapePage, kFwhm, c, s, "(f12.6)", 3});
  for (auto [c, s] : layout.shape) values.push_back({kShapePage, kShape, c, s, "(f12.6)", 3});
  for (int k = 0; k < 4; ++k)
    values.push_back({kAsymPage, kAsymGrid, 2 * k + 1, k == 0 ? slot::Asy1 : slot::Asy2 - 1 + k, "(f12.6)", 4});
  const bool thermal = !cw && npr == 10;
  if (thermal)
    for (int k = 0; k < 4; ++k) values.push_back({kAsymPage, kTofGrid, 2 * k + 1, slot::Tof_Thermal_Widths + k, "(f12.6)", 4});
  // S_L and D_L of the axial divergence; for time of flight slots 41 and 42 are the
  // absorption terms of the shape grid.
  const bool axial = cw && (npr == 7 || npr == 12);
  if (axial) {
    values.push_back({kAsymPage, kSlGrid, 1, slot::Axial, "(f12.6)", 4});
    values.push_back({kAsymPage, kSlGrid, 3, slot::Axial + 1, "(f12.6)", 4});
  }
  const bool second = inst.Ratio_Sign == 1;
  if (cw && second)
    for (int k = 0; k < 3; ++k)
      values.push_back({kShapePage, kSecondGrid, 2 * k + 1, slot::Lambda2_Widths + k, "(f12.6)", 3});
  // The preferred-orientation axes of the multi-axial models: MD-r and the fraction of each.
  const bool multi = nor >= 2;
  const int used_axes = multi ? std::clamp(axes.naxes, 0, 5) : 0;
  std::vector<Coded_Value> axis_values;
  for (int r = 1; r <= 5; ++r) {
    axis_values.push_back({kPrefPage, kAxesGrid, 4, slot::Multi_Axial_Base + 2 * r, "(f12.6)", 5});
    axis_values.push_back({kPrefPage, kAxesGrid, 6, slot::Multi_Axial_Base + 1 + 2 * r, "(f12.6)", 5});
  }
  values.push_back({kPrefPage, kPrefGrid, 1, slot::Pref1, "(f12.6)", 5});
  values.push_back({kPrefPage, kPrefGrid, 3, slot::Pref2, "(f12.6)", 5});

  auto value_of = [&](const Coded_Value& v) -> float& {
    return v.slot > 0 ? pp.V(f, v.slot, q) : ph.Constrained_Cell[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(-v.slot - 1)];
  };
  auto code_of = [&](const Coded_Value& v) -> float& {
    return pp.C(f, v.slot > 0 ? v.slot : slot::Cell - 1 - v.slot, q);
  };
  const Code_Count_Table counts;
  // Page 143: the FWHM grid's columns and the shape grid's captions by pattern kind and
  // profile function; shape cells that hold nothing are read-only.
  WDialogSelect(kShapePage);
  if (!cw) {
    WGridColumns(kFwhm, Pairs({"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz"}, "(f12.6)"));
  } else if (npr != 11) {
    WGridColumns(kFwhm, Pairs({"U", "V", "W", "IG"}, "(f12.6)"));
  }
  for (int k = 0; k < 4; ++k) WGridLabelColumn(kShape, 2 * k + 1, layout.captions[static_cast<std::size_t>(k)]);
  for (int c = 1; c <= 8; ++c) {
    bool used = false;
    for (auto [col, s] : layout.shape) used = used || col == c || col + 1 == c;
    if (!used) WGridStateCell(kShape, c, 1, Field_Read_Only);
  }
  if (!cw) {
    for (int g : {kSecondGrid, kSecond}) WDialogFieldState(g, Field_Disabled);
  } else {
    WDialogPutCheckBox(kSecond, second ? 1 : 0);
    if (!second) WDialogFieldState(kSecondGrid, Field_Disabled);
  }
  // Page 266: asymmetry, or the exponential decay of time of flight.
  WDialogSelect(kProfile);
  if (!cw) WDialogTabCaption(kPages, kAsymPage, "Exponential Decay Parameters");
  WDialogSelect(kAsymPage);
  if (cw) {
    for (int k = 0; k < 4; ++k) WGridLabelColumn(kAsymGrid, 2 * k + 1, "Asym" + std::to_string(k + 1));
  } else {
    const char* decay[4] = {"Alph0", "Beta0", "Alph1", npr == 13 ? "kappa" : "Beta1"};
    for (int k = 0; k < 4; ++k) WGridLabelColumn(kAsymGrid, 2 * k + 1, decay[k]);
    const char* thermal_names[4] = {"Alph0T", "Beta0T", "Alph1T", "Beta1T"};
    for (int k = 0; k < 4 && npr == 10; ++k) WGridLabelColumn(kTofGrid, 2 * k + 1, thermal_names[k]);
  }
  if (!thermal) WDialogFieldState(kTofGrid, Field_Disabled);
  if (!axial) WDialogFieldState(kSlGrid, Field_Disabled);
  // Page 287: the axes of preferred orientation.
  WDialogSelect(kPrefPage);
  const auto axis_rows = [&](int n) {
    // rows 1 to n take input in all seven columns, the fraction box of the last of them read
    // only (the fractions add up to one); the rows after them are read-only
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 7; ++c)
        WGridStateCell(kAxesGrid, c, r, r <= n && !(r == n && c == 7) ? Field_Enabled : Field_Read_Only);
  };
  if (multi) {
    WDialogPutInteger(1511, used_axes);
    WDialogPutInteger(1512, axes.N_Int_steps);
    if (nor == 2) WDialogFieldState(1512, Field_Disabled);
    axis_rows(used_axes);
    for (int r = 1; r <= used_axes; ++r) {
      const auto& ax = axes.Pref_hkl[static_cast<std::size_t>(r - 1)];
      for (int k = 0; k < 3; ++k) WGridPutCellReal(kAxesGrid, k + 1, r, ax[static_cast<std::size_t>(k)], "(f12.6)");
      for (int j = 0; j < 2; ++j) {
        const Coded_Value& v = axis_values[static_cast<std::size_t>(2 * (r - 1) + j)];
        Put_Grid_Cell_Coded(kAxesGrid, v.column, r, value_of(v), Get_Code_State(code_of(v), &counts), v.format);
      }
    }
    axis_rows(used_axes);   // the last fraction box stays read-only once filled
  } else {
    WDialogPutInteger(1511, 1);
    WDialogFieldState(1511, Field_Disabled);
    WDialogFieldState(1512, Field_Disabled);
    for (int k = 0; k < 3; ++k)
      WGridPutCellReal(kAxesGrid, k + 1, 1, ph.Pp[static_cast<std::size_t>(q - 1)].Pr[static_cast<std::size_t>(k)], "(f12.6)");
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 7; ++c) WGridStateCell(kAxesGrid, c, r, r == 1 && c <= 3 ? Field_Enabled : Field_Read_Only);
  }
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
    if (msg.win == kPrefPage && msg.value1 == 1511 && multi) {
      int n = 0;
      WDialogGetInteger(1511, n);
      axis_rows(std::clamp(n, 0, 5));
      return;
    }
    if (msg.win == kPrefPage && msg.value1 == kAxesGrid) {
      Update_Grid_Code_Cell(msg, kAxesGrid, 5, "(f12.6)");
      Update_Grid_Code_Cell(msg, kAxesGrid, 7, "(f12.6)");
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, "(f12.6)");
  };
  ev.ok = [&]() {
    // Every value is read and checked before any is stored; the message names the first
    // part of the dialog with a field that holds no number.
    int failed = 0;
    const auto fail = [&](int step) {
      if (failed == 0 || step < failed) failed = step;
    };
    std::vector<float> v(values.size()), c(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      WDialogSelect(values[i].page);
      bool ok = true;
      v[i] = Cell_Real_Unless_Unchanged(values[i].grid, values[i].column, 1, value_of(values[i]), values[i].format, ok);
      if (!ok) fail(values[i].step);
      c[i] = code_of(values[i]);
      Get_Grid_Code_CheckBox(values[i].grid, values[i].column + 1, 1, c[i]);
    }
    // The axes: with a multi-axial model their count (and the integration steps of the
    // March-Dollase-Wright model) and rows 1 to the count; else the direction of row 1.
    WDialogSelect(kPrefPage);
    int n = used_axes, steps = axes.N_Int_steps;
    if (multi) {
      WDialogGetInteger(1511, n);
      n = std::clamp(n, 0, 5);
      if (nor == 3) WDialogGetInteger(1512, steps);
    }
    const int rows = multi ? n : 1;
    std::vector<std::array<float, 3>> hkl(static_cast<std::size_t>(rows));
    std::vector<float> av, ac;
    for (int r = 1; r <= rows; ++r) {
      for (int k = 0; k < 3; ++k) {
        const float was = multi ? axes.Pref_hkl[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)]
                                : ph.Pp[static_cast<std::size_t>(q - 1)].Pr[static_cast<std::size_t>(k)];
        bool ok = true;
        hkl[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)] =
            Cell_Real_Unless_Unchanged(kAxesGrid, k + 1, r, r <= used_axes || !multi ? was : 0.0f, "(f12.6)", ok);
        if (!ok) fail(5);
      }
      for (int j = 0; multi && j < 2; ++j) {
        const Coded_Value& a = axis_values[static_cast<std::size_t>(2 * (r - 1) + j)];
        bool ok = true;
        // a row the dialog did not fill has no value shown: its cell must be typed
        const float shown = r <= used_axes ? value_of(a) : std::nanf("");
        av.push_back(Cell_Real_Unless_Unchanged(kAxesGrid, a.column, r, shown, a.format, ok));
        if (!ok || std::isnan(av.back())) fail(5);
        ac.push_back(code_of(a));
        Get_Grid_Code_CheckBox(kAxesGrid, a.column + 1, r, ac.back());
      }
    }
    if (failed) {
      gemlat::Error_Message(kUndefined[failed]);
      WDialogSelect(kProfile);
      return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      value_of(values[i]) = v[i];
      code_of(values[i]) = c[i];
    }
    auto& pr3 = ph.Pp[static_cast<std::size_t>(q - 1)].Pr;
    if (multi) {
      axes.naxes = n;
      if (nor == 3) axes.N_Int_steps = steps;
      for (int r = 1; r <= n; ++r) {
        auto& ax = axes.Pref_hkl[static_cast<std::size_t>(r - 1)];
        for (int k = 0; k < 3; ++k) ax[static_cast<std::size_t>(k)] = hkl[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)];
        for (int j = 0; j < 2; ++j) {
          const Coded_Value& a = axis_values[static_cast<std::size_t>(2 * (r - 1) + j)];
          value_of(a) = av[static_cast<std::size_t>(2 * (r - 1) + j)];
          code_of(a) = ac[static_cast<std::size_t>(2 * (r - 1) + j)];
        }
      }
      // the phase line's direction is the first axis, as the reader takes it
      if (n > 0) pr3 = {hkl[0][0], hkl[0][1], hkl[0][2]};
    } else {
      pr3 = {hkl[0][0], hkl[0][1], hkl[0][2]};
    }
    return true;
  };
  Run_Dialog(kProfile, cw ? "dialog_refphapatprofile.htm" : "dialog_refphapatprofiletof.htm", ev);
}

}  // namespace cardel
