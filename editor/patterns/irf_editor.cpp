// The editor of instrumental resolution files: a file's title, its kind and, on the page
// of that kind, one check box per keyword with the keyword's values.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/patterns/pattern_slots.h"
#include "editor/patterns/resolution_file.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/shell_state.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"

namespace cardel {

namespace {

using namespace kit;

// The editor dialog and the three page dialogs carried by its tab control. Each page is a dialog
// of its own, so its controls are reached by selecting the page's id first.
enum : int { kIrfEditor = 305, kCwPage = 310, kTofPage = 309, kTablePage = 308 };
enum : int { kName = 1460, kBrowse = 1105, kLoad = 1459, kSave = 1458, kExit = 1486, kTitle = 1463, kIreso = 1488, kPages = 1131 };
// Constant-wavelength page.
enum : int {
  // kJobt and kJobList stand on the time-of-flight page too, under the same ids, so an id names a
  // control only together with its page.
  kJobt = 1501, kJobList = 1465, kProf = 1467, kProfList = 1470, kShapeGrid = 1461, kWave = 1466, kWaveGrid = 1469,
  kGeom = 1496, kGeomList = 1499, kGeomValue = 1500, kThrg = 1502, kThrgGrid = 1503, kCthm = 1494, kCthmValue = 1497,
  kRkk = 1495, kRkkValue = 1498, kAsym = 1468, kAsymGrid = 1471, kUvw = 1484, kUvwGrid = 1485,
};
// Time-of-flight page.
enum : int {
  // These ids do not follow the order of the keywords. What ties a box to its value controls is
  // the Keywords() table, not the numbers.
  kTwoth = 1475, kTwothValue = 1481, kTofrg = 1504, kTofrgGrid = 1505, kD2tof = 1472, kD2tofGrid = 1480, kSigma = 1476,
  kSigmaGrid = 1482, kGamma = 1477, kGammaGrid = 1483, kD2tot = 1474, kD2totGrid = 1462, kAlfbe = 1478, kAlfbeGrid = 1464,
  kAlfbt = 1479, kAlfbtGrid = 1473,
};
enum : int { kPoints = 1493, kTableGrid = 1489 };

// Runs parallel to kJobWords. List items count from 1, so item n shows kJobs[n - 1] and is stored
// as kJobWords[n - 1]: item 3, "Neutron", becomes "NEUT". Change both lists together.
const std::vector<std::string> kJobs = {"X-Ray", "X-Ray - Pattern calculation", "Neutron", "Neutron - Pattern Calculation",
                                        "T.O.F.", "T.O.F. - Pattern Calculation"};
const std::vector<std::string> kJobWords = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
// Parallel to kGeomWords in the same way: item 4, "Flat plate PSD Geometry", is index 3, "PSD".
// The items that take a geometry value (3, 4 and 6) are tested by number in collect and in the
// field handler, so an entry inserted in the middle would shift them.
const std::vector<std::string> kGeometries = {"Bragg-Brentano (BB)", "Debye-Scherrer (DS)", "Synchrotron (BB, DS)",
                                              "Flat plate PSD Geometry", "Transmission bisecting Geometry", "Transmission fixed Geometry"};
const std::vector<std::string> kGeomWords = {"BRAG", "DEBY", "SYNC", "PSD", "TRMB", "TRMF"};
// The profile number stored for each item of kProfList: item 1 gives 1, item 2 gives 0, item 10
// gives 7. Each number from 0 to 12 occurs once, which lets show search the table backwards from a
// number to its item.
constexpr int kItemNprof[13] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};

// Makes real-number columns that have a caption and no format. The points table spells its columns
// out instead, because it mixes in integer columns and sets a format.
std::vector<Grid_Column> Reals(std::initializer_list<const char*> names) {
  std::vector<Grid_Column> c;
  for (const char* n : names) c.push_back({.kind = Col_Real, .caption = n});
  return c;
}

// One keyword as it stands on a page: the check box that switches it and the controls holding its
// values, which are enabled and disabled together with the box.
struct Keyword_Controls {
  int page, box;
  std::vector<int> controls;
};
// Registration, the start state, show and the field handler all loop over this list. JOBT has two
// entries because both pages carry its box. A new keyword needs, besides its entry here, its rows
// in Register_Irf_Editor_Dialogs, a case in show's switch and a line in collect.
const std::vector<Keyword_Controls>& Keywords() {
  static const std::vector<Keyword_Controls> k = {
      {kCwPage, kJobt, {kJobList}},        {kCwPage, kProf, {kProfList, kShapeGrid}}, {kCwPage, kWave, {kWaveGrid}},
      {kCwPage, kGeom, {kGeomList, kGeomValue}}, {kCwPage, kThrg, {kThrgGrid}}, {kCwPage, kCthm, {kCthmValue}},
      {kCwPage, kRkk, {kRkkValue}},        {kCwPage, kAsym, {kAsymGrid}},             {kCwPage, kUvw, {kUvwGrid}},
      {kTofPage, kJobt, {kJobList}},       {kTofPage, kTwoth, {kTwothValue}},         {kTofPage, kTofrg, {kTofrgGrid}},
      {kTofPage, kD2tof, {kD2tofGrid}},    {kTofPage, kSigma, {kSigmaGrid}},          {kTofPage, kGamma, {kGammaGrid}},
      {kTofPage, kD2tot, {kD2totGrid}},    {kTofPage, kAlfbe, {kAlfbeGrid}},          {kTofPage, kAlfbt, {kAlfbtGrid}}};
  return k;
}

// Gives the page on which an IRESO value is edited. 0 and numbers outside -1 to 6 have none; the
// result 0 then means "no page" and must be tested before it is used as a dialog id.
int Page_Of(int ireso) {
  if (ireso == -1 || (ireso >= 1 && ireso <= 3)) return kCwPage;
  if (ireso == 4) return kTablePage;
  if (ireso == 5 || ireso == 6) return kTofPage;
  return 0;
}

}  // namespace

// Describes the editor and its pages as rows of data and hands them over in one call, then lists
// the controls that the code relies on. The tab row names the pages by id, so its list has to
// match the ids of cw, tof and table.
void Register_Irf_Editor_Dialogs() {
  auto box = [](int id, const char* caption) { return Control_Row{.id = id, .kind = Ctl_Check_Box, .caption = caption}; };
  // A grid has one row unless the caller asks for more: UVW takes 2 and the points table 30.
  auto grid = [](int id, std::vector<Grid_Column> cols, int rows = 1) { return Control_Row{.id = id, .kind = Ctl_Grid, .columns = std::move(cols), .rows = rows}; };
  Dialog_Resource cw{.id = kCwPage, .caption = "X-Ray / Neutron (CW)"};
  cw.rows = {box(kJobt, "JOBT"), {.id = kJobList, .kind = Ctl_List, .items = kJobs},
             box(kProf, "PROF"),
             {.id = kProfList, .kind = Ctl_List,
              .items = {"Cauchy (Lorentzian)", "Gaussian", "Modified 1 Lorentzian", "Modified 2 Lorentzian", "Numerical profile",
                        "Pearson VII", "Pseudo-Voigt", "Pseudo-Voigt * Axial divergence asymmetry", "Split pseudo-Voigt",
                        "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", "Tripled pseudo-Voigt",
                        "T.O.F. pseudo-Voigt * Exponential function", "T.O.F. pseudo-Voigt * D-Spacing"}},
             grid(kShapeGrid, Reals({"Shape_1", "Shape_2", "Shape_3"})),
             box(kWave, "WAVE"), grid(kWaveGrid, Reals({"Lambda1", "Lambda2", "Ratio"})),
             box(kGeom, "GEOM"), {.id = kGeomList, .kind = Ctl_List, .items = kGeometries},
             {.id = 1491, .kind = Ctl_Label, .caption = "Geometry value:"},
             {.id = kGeomValue, .kind = Ctl_Real_Edit, .format = "(g12.5)"},
             box(kThrg, "THRG"), grid(kThrgGrid, Reals({"Th_min", "Step", "Th_max"})),
             box(kCthm, "CTHM"), {.id = kCthmValue, .kind = Ctl_Real_Edit, .format = "(g12.5)"},
             box(kRkk, "RKK"), {.id = kRkkValue, .kind = Ctl_Real_Edit, .format = "(g12.5)"},
             box(kAsym, "ASYM"), grid(kAsymGrid, Reals({"S_L", "D_L"})),
             box(kUvw, "UVW"), grid(kUvwGrid, Reals({"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}), 2)};
  Dialog_Resource tof{.id = kTofPage, .caption = "T.O.F."};
  tof.rows = {box(kJobt, "JOBT"), {.id = kJobList, .kind = Ctl_List, .items = kJobs},
              box(kTwoth, "TWOTH"), {.id = kTwothValue, .kind = Ctl_Real_Edit, .format = "(g12.4)"},
              box(kTofrg, "TOFRG"), grid(kTofrgGrid, Reals({"TOF_min", "Step", "TOF_max"})),
              box(kD2tof, "D2TOF"), grid(kD2tofGrid, Reals({"Dtt1_i", "Dtt2_i"})),
              box(kSigma, "SIGMA"), grid(kSigmaGrid, Reals({"Sig2_i", "Sig1_i", "Sig0_i"})),
              box(kGamma, "GAMMA"), grid(kGammaGrid, Reals({"Gamma2_i", "Gamma1_i", "Gamma0_i"})),
              box(kD2tot, "D2TOT"), grid(kD2totGrid, Reals({"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"})),
              box(kAlfbe, "ALFBE"), grid(kAlfbeGrid, Reals({"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"})),
              box(kAlfbt, "ALFBT"), grid(kAlfbtGrid, Reals({"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"}))};
  // Two points share a grid row: columns 1 to 4 hold the number, 2Theta, HG and HL of an odd
  // point, columns 5 to 8 those of the even point after it. table_rows, collect and show all
  // compute their columns from this layout.
  Dialog_Resource table{.id = kTablePage, .caption = "Gaussian - Lorentzian Table"};
  table.rows = {{.id = 1011, .kind = Ctl_Label, .caption = "N. of Points:"},
                {.id = kPoints, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = Max_Irf_Points},
                grid(kTableGrid,
                     {{.kind = Col_Integer, .caption = "N"}, {.kind = Col_Real, .caption = "2Theta", .format = "(f10.4)"},
                      {.kind = Col_Real, .caption = "HG(2Th)", .format = "(f10.4)"}, {.kind = Col_Real, .caption = "HL(2Th)", .format = "(f10.4)"},
                      {.kind = Col_Integer, .caption = "N"}, {.kind = Col_Real, .caption = "2Theta", .format = "(f10.4)"},
                      {.kind = Col_Real, .caption = "HG(2Th)", .format = "(f10.4)"}, {.kind = Col_Real, .caption = "HL(2Th)", .format = "(f10.4)"}},
                     30)};
  // The IRESO spinner runs from -1 to 6 and so passes through 0, which has no page; the field
  // handler answers that value with a message.
  Add_Dialogs({{.id = kIrfEditor,
                .caption = "Visualize | Create | Modify Instrumental Resolution File",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "IRF File"},
                         {.id = kName, .kind = Ctl_Edit, .rows = 255},
                         {.id = kBrowse, .kind = Ctl_Push_Button, .caption = "Browse"},
                         {.id = kLoad, .kind = Ctl_Push_Button, .caption = "Load"},
                         {.id = kSave, .kind = Ctl_Push_Button, .caption = "Save"},
                         {.id = kExit, .kind = Ctl_Push_Button, .caption = "Exit"},
                         {.id = 1025, .kind = Ctl_Group_Box, .caption = "General"},
                         {.id = 1007, .kind = Ctl_Label, .caption = "TITLE"},
                         {.id = kTitle, .kind = Ctl_Edit, .rows = 150},
                         {.id = 1012, .kind = Ctl_Label, .caption = "IRESO"},
                         {.id = kIreso, .kind = Ctl_Integer_Spinner, .lo = -1, .hi = 6, .value = 1},
                         {.id = kPages, .kind = Ctl_Tab, .pages = {kCwPage, kTofPage, kTablePage}}}},
               cw, tof, table});
  std::vector<Control_Use> u = {{kIrfEditor, kName, Ctl_Edit}, {kIrfEditor, kTitle, Ctl_Edit}, {kIrfEditor, kIreso, Ctl_Integer_Spinner},
                                {kIrfEditor, kPages, Ctl_Tab}, {kTablePage, kPoints, Ctl_Integer_Spinner}, {kTablePage, kTableGrid, Ctl_Grid}};
  for (int b : {kBrowse, kLoad, kSave, kExit}) u.push_back({kIrfEditor, b, Ctl_Push_Button});
  for (const Keyword_Controls& k : Keywords()) u.push_back({k.page, k.box, Ctl_Check_Box});
  Add_Uses(u);
}

// Brings the dialog into its start state and runs it with two handlers. Kit calls act on the
// selected dialog, so the helpers differ in what they leave behind: set_keyword, shape_grid,
// table_rows, collect and show end with the editor selected, while boxed, cells, put_cells and
// field end with their page selected.
void Show_Irf_Editor() {
  WDialogLoad(kIrfEditor);
  // Opens the tab of the page for ireso, closes the other two and brings it to the front. For a
  // value without a page it returns before touching a tab, so the page shown last stays.
  auto switch_pages = [&](int ireso) {
    const int page = Page_Of(ireso);
    if (page == 0) return false;
    for (int p : {kCwPage, kTofPage, kTablePage}) WDialogTabState(kPages, p, p == page ? 1 : 0);
    WDialogSetTab(kPages, page);
    return true;
  };
  // Agrees with the spinner's start value of 1, so that tabs and IRESO match before the first
  // change.
  switch_pages(1);
  // Sets the box and its value controls as one step. It opens every control of the keyword, even
  // one that the current list choice rules out, so shape_grid and the geometry step of the field
  // handler have to run after it.
  auto set_keyword = [&](const Keyword_Controls& k, bool on) {
    WDialogSelect(k.page);
    WDialogPutCheckBox(k.box, on ? 1 : 0);
    for (int c : k.controls) WDialogFieldState(c, on ? Field_Enabled : Field_Disabled);
    WDialogSelect(kIrfEditor);
  };
  for (const Keyword_Controls& k : Keywords()) set_keyword(k, false);
  // The shape grid of "PROF" takes values unless the list shows the Thompson-Cox-Hastings
  // function (item 10), which has none.
  auto shape_grid = [&]() {
    WDialogSelect(kCwPage);
    int on = 0, item = 0;
    WDialogGetCheckBox(kProf, on);
    WDialogGetMenu(kProfList, item);
    WDialogFieldState(kShapeGrid, on && item != 10 ? Field_Enabled : Field_Disabled);
    WDialogSelect(kIrfEditor);
  };
  // The table of n points: point k in row (k + 1) / 2, odd points on the left, even on the
  // right. The rows of the points take values (their "N" cells hold the point numbers); the
  // cells beyond the last point are cleared and read-only; no point greys the grid.
  auto table_rows = [&](int n) {
    WDialogSelect(kTablePage);
    n = std::clamp(n, 0, Max_Irf_Points);
    WDialogFieldState(kTableGrid, n > 0 ? Field_Enabled : Field_Disabled);
    for (int row = 1; row <= (Max_Irf_Points + 1) / 2; ++row)
      for (int half = 0; half < 2; ++half) {
        // Row and half give the point number: row 2, right half, is 2 * 2 - 1 + 1 = 4, in columns
        // 5 to 8. With n = 3 that block is cleared and locked, while points 1 to 3 have open value
        // cells.
        const int k = 2 * row - 1 + half, first = half == 0 ? 1 : 5;
        for (int c = first; c < first + 4; ++c) {
          if (k > n) {
            WGridClearCell(kTableGrid, c, row);
            WGridStateCell(kTableGrid, c, row, Field_Read_Only);
          } else if (c == first) {
            WGridPutCellInteger(kTableGrid, c, row, k);
            WGridStateCell(kTableGrid, c, row, Field_Read_Only);
          } else {
            WGridStateCell(kTableGrid, c, row, Field_Enabled);
          }
        }
      }
    WDialogSelect(kIrfEditor);
  };
  table_rows(0);
  // Leaves the page selected, and collect counts on that when it reads a list straight after
  // testing its box.
  auto boxed = [](int page, int box) {
    WDialogSelect(page);
    int on = 0;
    WDialogGetCheckBox(box, on);
    return on != 0;
  };
  // The error state is cleared before each read, so that the test after it speaks of this cell and
  // not of an earlier one. out must have room for n values.
  auto cells = [](int page, int grid, int row, float* out, int n) {
    WDialogSelect(page);
    for (int c = 1; c <= n; ++c) {
      Kit_Clear_Error();
      double v = 0;
      WGridGetCellReal(grid, c, row, v);
      out[c - 1] = Kit_Error() == Err_None ? static_cast<float>(v) : 0.0f;   // an undefined cell is 0
    }
  };
  auto put_cells = [](int page, int grid, int row, const float* in, int n) {
    WDialogSelect(page);
    for (int c = 1; c <= n; ++c) WGridPutCellReal(grid, c, row, in[c - 1]);
  };
  // The same rule for a single edit field: text that does not read as a number counts as 0.
  auto field = [](int page, int id) {
    WDialogSelect(page);
    Kit_Clear_Error();
    double v = 0;
    WDialogGetReal(id, v);
    return Kit_Error() == Err_None ? static_cast<float>(v) : 0.0f;
  };
  // Trimming makes a name of blanks come out empty, which the button handler refuses.
  auto name_of = []() {
    WDialogSelect(kIrfEditor);
    std::string n;
    WDialogGetString(kName, n);
    return ftext::Trimmed_Both(n);
  };
  // Reads the dialog into a fresh Irf_Data. Just the page that belongs to IRESO is read, so boxes
  // ticked on another page do not count, and keywords left unticked keep the defaults of Irf_Data.
  // Without a page only the title and IRESO are filled.
  auto collect = [&]() {
    Irf_Data d;
    WDialogSelect(kIrfEditor);
    WDialogGetString(kTitle, d.title);
    WDialogGetInteger(kIreso, d.ireso);
    const int page = Page_Of(d.ireso);
    if (page == kCwPage || page == kTofPage) {
      d.jobt = boxed(page, kJobt);
      if (d.jobt) {
        int j = 0;
        WDialogGetMenu(kJobList, j);
        // With no valid item chosen, d.job keeps its default while d.jobt stays set.
        if (j >= 1 && j <= 6) d.job = kJobWords[static_cast<std::size_t>(j - 1)];
      }
    }
    if (page == kCwPage) {
      // The single = is meant, here and in the lines like it below: it stores the state of the box
      // in d and tests it in one go.
      if ((d.prof = boxed(kCwPage, kProf))) {
        int item = 0;
        WDialogGetMenu(kProfList, item);
        // Without a valid item the number is 0, the same as for item 2, "Gaussian".
        d.nprof = item >= 1 && item <= 13 ? kItemNprof[item - 1] : 0;
        // Item 10 has its shape grid locked, so numbers still standing there from another function
        // are not taken over.
        if (item != 10) cells(kCwPage, kShapeGrid, 1, d.shape.data(), 3);
      }
      if ((d.wave = boxed(kCwPage, kWave))) cells(kCwPage, kWaveGrid, 1, d.lambda.data(), 3);
      if ((d.geom = boxed(kCwPage, kGeom))) {
        int item = 0;
        WDialogGetMenu(kGeomList, item);
        d.geometry = item >= 1 && item <= 6 ? kGeomWords[static_cast<std::size_t>(item - 1)] : "BRAG";
        // The value is read just for the geometries whose field the handler opens. For the others
        // d.geometry_value keeps its default, even if the field still shows a number.
        if (item == 3 || item == 4 || item == 6) d.geometry_value = field(kCwPage, kGeomValue);
      }
      if ((d.thrg = boxed(kCwPage, kThrg))) cells(kCwPage, kThrgGrid, 1, d.range.data(), 3);
      if ((d.cthm = boxed(kCwPage, kCthm))) d.cos2 = field(kCwPage, kCthmValue);
      if ((d.rkk = boxed(kCwPage, kRkk))) d.polarisation = field(kCwPage, kRkkValue);
      if ((d.asym = boxed(kCwPage, kAsym))) cells(kCwPage, kAsymGrid, 1, d.asymmetry.data(), 2);
      // UVW has no flag in Irf_Data; a non-empty d.instrumental stands for the ticked box. The
      // first line is therefore added even if all its cells are blank, as six zeros.
      if (boxed(kCwPage, kUvw)) {
        std::array<float, 6> a{};
        cells(kCwPage, kUvwGrid, 1, a.data(), 6);
        d.instrumental.push_back(a);
        // The second line from the left up to its first undefined cell.
        std::array<float, 6> b{};
        WDialogSelect(kCwPage);
        int defined = 0;
        for (int c = 1; c <= 6; ++c) {
          std::string t;
          WGridGetCellString(kUvwGrid, c, 2, t);
          double v = 0;
          // The cells are parsed as text because a blank must end the line here, not count as 0 as
          // it does in cells. The entries 0.1, 0.2, blank, 0.4 give 0.1, 0.2, 0, 0, 0, 0; a blank
          // first cell gives no second line at all.
          if (!Parse_Real(t, v)) break;
          b[static_cast<std::size_t>(c - 1)] = static_cast<float>(v);
          ++defined;
        }
        if (defined > 0) d.instrumental.push_back(b);
      }
    } else if (page == kTofPage) {
      if ((d.twoth = boxed(kTofPage, kTwoth))) d.bank = field(kTofPage, kTwothValue);
      if ((d.tofrg = boxed(kTofPage, kTofrg))) cells(kTofPage, kTofrgGrid, 1, d.tof_range.data(), 3);
      // IRESO 5 uses both coefficients. IRESO 6, the other value on this page, uses the first
      // alone, and the second keeps its default. show makes the same distinction.
      if ((d.d2tof = boxed(kTofPage, kD2tof))) cells(kTofPage, kD2tofGrid, 1, d.dtt.data(), d.ireso == 5 ? 2 : 1);
      if ((d.sigma = boxed(kTofPage, kSigma))) cells(kTofPage, kSigmaGrid, 1, d.sig.data(), 3);
      if ((d.gamma = boxed(kTofPage, kGamma))) cells(kTofPage, kGammaGrid, 1, d.gam.data(), 3);
      if ((d.d2tot = boxed(kTofPage, kD2tot))) cells(kTofPage, kD2totGrid, 1, d.tot.data(), 4);
      if ((d.alfbe = boxed(kTofPage, kAlfbe))) cells(kTofPage, kAlfbeGrid, 1, d.ab.data(), 4);
      if ((d.alfbt = boxed(kTofPage, kAlfbt))) cells(kTofPage, kAlfbtGrid, 1, d.abt.data(), 4);
    } else if (page == kTablePage) {
      WDialogSelect(kTablePage);
      int n = 0;
      WDialogGetInteger(kPoints, n);
      n = std::clamp(n, 0, Max_Irf_Points);
      for (int k = 1; k <= n; ++k) {
        std::array<float, 3> p{};
        WDialogSelect(kTablePage);
        // The reverse of the layout in table_rows, past the number column: point 5 is in row 3,
        // columns 2 to 4, and point 6 in row 3, columns 6 to 8.
        const int row = (k + 1) / 2, first = k % 2 == 1 ? 2 : 6;
        for (int c = 0; c < 3; ++c) {
          Kit_Clear_Error();
          double v = 0;
          WGridGetCellReal(kTableGrid, first + c, row, v);
          p[static_cast<std::size_t>(c)] = Kit_Error() == Err_None ? static_cast<float>(v) : 0.0f;
        }
        d.points.push_back(p);
      }
    }
    WDialogSelect(kIrfEditor);
    return d;
  };
  // The counterpart of collect: it fills the title and IRESO, then opens the page, sets its boxes
  // and puts in the values of the keywords present. If IRESO has no page it stops after the first
  // two, and the pages keep what they show.
  auto show = [&](const Irf_Data& d) {
    WDialogSelect(kIrfEditor);
    WDialogPutString(kTitle, d.title);
    WDialogPutInteger(kIreso, d.ireso);
    const int page = Page_Of(d.ireso);
    if (page == 0) return;
    switch_pages(d.ireso);
    // Tells whether d holds the keyword of this box. For UVW that means at least one instrumental
    // line.
    const auto is = [&](int box) {
      switch (box) {
        case kJobt: return d.jobt;
        case kProf: return d.prof;
        case kWave: return d.wave;
        case kGeom: return d.geom;
        case kThrg: return d.thrg;
        case kCthm: return d.cthm;
        case kRkk: return d.rkk;
        case kAsym: return d.asym;
        case kUvw: return !d.instrumental.empty();
        case kTwoth: return d.twoth;
        case kTofrg: return d.tofrg;
        case kD2tof: return d.d2tof;
        case kSigma: return d.sigma;
        case kGamma: return d.gamma;
        case kD2tot: return d.d2tot;
        case kAlfbe: return d.alfbe;
        case kAlfbt: return d.alfbt;
        default: return false;
      }
    };
    for (const Keyword_Controls& k : Keywords())
      if (k.page == page) set_keyword(k, is(k.box));
    // set_keyword has left the editor selected, so the page has to be selected again before its
    // lists are set.
    WDialogSelect(page);
    for (std::size_t j = 0; j < kJobWords.size(); ++j)
      if (d.job == kJobWords[j]) WDialogPutOption(kJobList, static_cast<int>(j) + 1);
    if (page == kCwPage) {
      // Looks the number up backwards in kItemNprof: 7 is found at index 9 and so selects item 10.
      // A number that is not in the table leaves the list as it was.
      for (int i = 0; i < 13; ++i)
        if (kItemNprof[i] == d.nprof && d.prof) WDialogPutOption(kProfList, i + 1);
      // Number 7 is item 10, the function without shape values, so this is the same exception as
      // in collect.
      if (d.prof && d.nprof != 7) put_cells(kCwPage, kShapeGrid, 1, d.shape.data(), 3);
      // set_keyword opened the shape grid along with its box; this closes it again for item 10. It
      // reads the list, so it must come after the choice above.
      shape_grid();
      if (d.wave) put_cells(kCwPage, kWaveGrid, 1, d.lambda.data(), 3);
      for (std::size_t g = 0; g < kGeomWords.size(); ++g)
        if (d.geom && d.geometry == kGeomWords[g]) WDialogPutOption(kGeomList, static_cast<int>(g) + 1);
      WDialogSelect(kCwPage);
      if (d.geom) WDialogPutReal(kGeomValue, d.geometry_value, "(f10.4)");
      if (d.thrg) put_cells(kCwPage, kThrgGrid, 1, d.range.data(), 3);
      WDialogSelect(kCwPage);
      if (d.cthm) WDialogPutReal(kCthmValue, d.cos2, "(f10.4)");
      if (d.rkk) WDialogPutReal(kRkkValue, d.polarisation, "(f10.4)");
      if (d.asym) put_cells(kCwPage, kAsymGrid, 1, d.asymmetry.data(), 2);
      for (std::size_t r = 0; r < d.instrumental.size() && r < 2; ++r)
        put_cells(kCwPage, kUvwGrid, static_cast<int>(r) + 1, d.instrumental[r].data(), 6);
    } else if (page == kTofPage) {
      WDialogSelect(kTofPage);
      if (d.twoth) WDialogPutReal(kTwothValue, d.bank, "(f10.4)");
      if (d.tofrg) put_cells(kTofPage, kTofrgGrid, 1, d.tof_range.data(), 3);
      if (d.d2tof) put_cells(kTofPage, kD2tofGrid, 1, d.dtt.data(), d.ireso == 5 ? 2 : 1);
      if (d.sigma) put_cells(kTofPage, kSigmaGrid, 1, d.sig.data(), 3);
      if (d.gamma) put_cells(kTofPage, kGammaGrid, 1, d.gam.data(), 3);
      if (d.d2tot) put_cells(kTofPage, kD2totGrid, 1, d.tot.data(), 4);
      if (d.alfbe) put_cells(kTofPage, kAlfbeGrid, 1, d.ab.data(), 4);
      if (d.alfbt) put_cells(kTofPage, kAlfbtGrid, 1, d.abt.data(), 4);
    } else {
      WDialogSelect(kTablePage);
      WDialogPutInteger(kPoints, static_cast<int>(d.points.size()));
      // Must come before the values: it numbers and opens the rows in use and clears the rest, so
      // that nothing stays from a longer table shown before. It ends with the editor selected,
      // hence the new selection after it.
      table_rows(static_cast<int>(d.points.size()));
      WDialogSelect(kTablePage);
      for (std::size_t k = 0; k < d.points.size(); ++k) {
        // k counts from 0 here, not from 1 as in collect: k = 3 is the fourth point and goes to
        // row 2, columns 6 to 8.
        const int row = static_cast<int>(k) / 2 + 1, first = k % 2 == 0 ? 1 : 5;
        for (int c = 0; c < 3; ++c) WGridPutCellReal(kTableGrid, first + 1 + c, row, d.points[k][static_cast<std::size_t>(c)], "(f10.4)");
      }
    }
    WDialogSelect(kIrfEditor);
  };
  // The handlers capture the local helpers by reference, so they are valid only while this
  // function runs.
  Dialog_Events ev;
  // msg.win is the dialog and msg.value1 the control. Both are compared, since JOBT's ids occur on
  // two pages.
  ev.field = [&](const Win_Message& msg) {
    if (msg.win == kIrfEditor && msg.value1 == kIreso) {
      int ireso = 0;
      WDialogGetInteger(kIreso, ireso);
      if (ireso == 0) {
        gemlat::Error_Message("Zero value is not permitted");
        WDialogSelect(kIrfEditor);
        return;
      }
      switch_pages(ireso);
      return;
    }
    // Serves every keyword box in one loop. It has to run before the two steps below, because
    // ticking a box opens all its controls and those steps then close what the list choice does
    // not use.
    for (const Keyword_Controls& k : Keywords())
      if (k.page == msg.win && k.box == msg.value1) set_keyword(k, boxed(k.page, k.box));
    if (msg.win == kCwPage && (msg.value1 == kProfList || msg.value1 == kProf)) shape_grid();
    if (msg.win == kCwPage && (msg.value1 == kGeomList || msg.value1 == kGeom) && boxed(kCwPage, kGeom)) {
      WDialogSelect(kCwPage);
      int item = 0;
      WDialogGetMenu(kGeomList, item);
      // Ticking GEOM has just opened the value field for any geometry; it stays open for items 3,
      // 4 and 6 alone.
      WDialogFieldState(kGeomValue, item == 3 || item == 4 || item == 6 ? Field_Enabled : Field_Disabled);
    }
    if (msg.win == kTablePage && msg.value1 == kPoints) {
      WDialogSelect(kTablePage);
      int n = 0;
      Kit_Clear_Error();
      WDialogGetInteger(kPoints, n);
      // A count that cannot be read leaves the table alone, so a half-typed number does not clear
      // points already entered.
      if (Kit_Error() == Err_None) table_rows(n);
    }
    WDialogSelect(kIrfEditor);
  };
  // Browse, Load, Save and Exit. A failure in Load or Save shows a message, selects the editor
  // again and leaves the dialog open with its contents.
  ev.button = [&](int, int b) {
    if (b == kBrowse) {
      std::string name;
      kit::WSelectFile("Name of Instrumental Resolution File|*.irf|", kit::Sel_Must_Exist, name, "Template Files for Rivano");
      WDialogSelect(kIrfEditor);
      WDialogPutString(kName, kit::Exit_Button() == kit::Exit_Ok ? Code_Name_Of(name) : std::string());
    } else if (b == kLoad || b == kSave) {
      // The field is taken as a name without its ending, since ".irf" is added for both reading
      // and writing: "sample" stands for sample.irf.
      const std::string name = name_of();
      if (name.empty()) {
        gemlat::Error_Message("You need introduce the name of the IRF file");
        WDialogSelect(kIrfEditor);
        return;
      }
      if (b == kLoad) {
        std::string text;
        // Kept apart from the parsing below so that the message can tell three cases: no such
        // file, a file that cannot be opened, and one that ends before its title line.
        const bool opened = units::Read_Whole_Text(name + ".irf", text);
        Irf_Data d;
        std::vector<std::string> notes;
        const std::string shown = std::filesystem::path(name + ".irf").filename().string();
        if (!opened || !Irf_From_Text(text, d, shown, &notes)) {
          std::error_code ec;
          gemlat::Error_Message("Error reading IRF File! " +
                                (opened ? "line 1 of " + shown + ": the file ends before its title line"
                                 : std::filesystem::exists(name + ".irf", ec) ? shown + " cannot be opened for reading"
                                                                              : shown + " does not exist"));
          WDialogSelect(kIrfEditor);
          return;
        }
        // Notes do not stop the load. They are gathered into one box, a line each, before the
        // values are shown.
        if (!notes.empty()) {
          std::string said;
          for (const std::string& n : notes) said += (said.empty() ? "" : "\r") + n;
          kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, said, "IRF File");
        }
        // Reached only after a successful read, so a file that fails leaves the fields as they
        // were.
        show(d);
      } else {
        std::string text, error;
        // When Irf_Text turns the data down, its own message is shown and nothing is written, so a
        // file already there is untouched.
        if (!Irf_Text(collect(), text, error)) {
          gemlat::Error_Message(error);
          WDialogSelect(kIrfEditor);
          return;
        }
        if (!osys::Write_File_Atomically(name + ".irf", text)) gemlat::Error_Message("Error writing IRF File: " + name + ".irf");
        WDialogSelect(kIrfEditor);
      }
    } else if (b == kExit) {
      WDialogSelect(kIrfEditor);
      // The close is posted as a request instead of being done here, so that leaving goes through
      // the dialog loop.
      Post_Message(Msg_Close_Request, Win_Message{.win = kIrfEditor});
    }
  };
  Run_Dialog(kIrfEditor, "", ev);
}

}  // namespace cardel
