// The Output dialog: how the control file is updated after a run, the result files of the
// job, and the listings and files of each pattern. What the user leaves as shown is stored
// as it was: a column of a pattern, a check box or a list left alone keeps the model's
// value, also one the dialog cannot show (Prf -3, a negative Hkl, Pcr, Rpa 2).
#include <map>

#include "editor/shell/dialog_loop.h"
#include "editor/shell/resources.h"
#include "editor/shell/shell_dialogs.h"
#include "lib/reflections/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace cardel {

namespace {

using namespace kit;

enum : int {
  kOutput = 326, kGeneralPage = 108, kPatternsPage = 327, kPhasesPage = 328,
  kOutPage = 332, kSimPage = 340, kSumPage = 335,
  kBacPage = 156, kFouPage = 288, kHklPage = 157, kPrfPage = 141, kSubPage = 155, kSavPage = 315, kPlotPage = 352,
};
enum : int {
  kPcrUpdate = 1016, kClassical = 1299, kRpaSummary = 1019, kRpaCif = 1020, kSym = 1018, kPages = 1550,
  kGeneralTabs = 1551, kPatternTabs = 1552, kPhaseTabs = 1553,
  kOutGrid = 1514, kSimGrid = 1515, kSumGrid = 1516, kSho = 1031, kMat = 1032,
  kBacGrid = 1517, kFouGrid = 1518, kHklGrid = 1519, kPrfGrid = 1520, kSubGrid = 1521, kSavGrid = 1525, kPlotGrid = 1526,
};

struct Option_Grid {
  int page, grid;
  std::vector<std::string> rows;
};
const std::vector<Option_Grid>& Option_Grids() {
  static const std::vector<Option_Grid> g = {
      {kOutPage, kOutGrid,
       {"Reflection list is written before starting cycle", "Corrected profile intensities are written",
        "Merged reflections list is written", "Cal. and Obs. profile intensities are written",
        "Cal. and Obs. integrated intensities are written", "List reflec. from second wavelength is written"}},
      {kSimPage, kSimGrid, {"Simulation diffraction pattern File"}},
      {kSumPage, kSumGrid, {"Analysis of the goodness of the refinement"}},
      {kBacPage, kBacGrid, {"Background File", "Difference pattern File"}},
      {kFouPage, kFouGrid, {"CAMBRIDGE", "SHELX (hkl, ins)", "FOURIER (fou, inp)", "ONDARA (fou,inp)"}},
      {kHklPage, kHklGrid,
       {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)", "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
        "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)", "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"}},
      {kPrfPage, kPrfGrid, {"GRAFEL", "GRAFEL+IGOR", "GRAFEL+KALEINDAGRAPH", "PICSURE, XVGR", "XGRACE"}},
      {kSubPage, kSubGrid, {"Calculate Profile for each Phase", "Calculate Profile + Backgrounf for each Phase"}},
  };
  return g;
}

std::vector<Grid_Column> Pattern_Columns() {
  std::vector<Grid_Column> c;
  for (int q = 1; q <= 7; ++q) c.push_back({.kind = Col_Check_Box, .caption = std::to_string(q)});
  return c;
}
std::vector<Grid_Column> Range_Columns() {
  return {{.kind = Col_Check_Box, .caption = ""}, {.kind = Col_Real, .caption = "TH_min", .format = "(f10.3)"},
          {.kind = Col_Real, .caption = "TH_max", .format = "(f10.3)"}};
}

// The boxes of a grid column as shown at opening, to tell an edited column from one left
// alone.
using Column_Key = std::pair<int, int>;   // grid, column
std::vector<int> Column_Boxes(int grid, int column, int rows) {
  std::vector<int> v(static_cast<std::size_t>(rows), 0);
  for (int r = 1; r <= rows; ++r) WGridGetCellCheckBox(grid, column, r, v[static_cast<std::size_t>(r - 1)]);
  return v;
}

int Ticked_Row(const std::vector<int>& boxes) {
  int row = 0, n = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]) {
      row = static_cast<int>(i) + 1;
      ++n;
    }
  return n == 1 ? row : 0;
}

std::string Trim(std::string s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

void Register_Output_Dialogs() {
  std::vector<Dialog_Resource> d;
  d.push_back({.id = kOutput,
               .caption = "Output Information",
               .rows = {{.id = 1079, .kind = Ctl_Group_Box, .caption = "PCR Input File"},
                        {.id = 1007, .kind = Ctl_Label, .caption = "PCR Update:"},
                        {.id = kPcrUpdate, .kind = Ctl_Menu, .items = {"Overwrite PCR File", "Create CODFIL.NEW"}, .value = 1},
                        {.id = kClassical, .kind = Ctl_Check_Box, .caption = "Classical Output Format for a Single Pattern in PCR File"},
                        {.id = 1087, .kind = Ctl_Group_Box, .caption = "Output Files"},
                        {.id = kRpaSummary, .kind = Ctl_Check_Box, .caption = "Summary of refined parameters (RPA)"},
                        {.id = kRpaCif, .kind = Ctl_Check_Box, .caption = "Crystallographic Information File (CIF)"},
                        {.id = kSym, .kind = Ctl_Check_Box, .caption = "List of Symmetry operators on file (SYM)"},
                        {.id = kPages, .kind = Ctl_Tab, .pages = {kGeneralPage, kPatternsPage, kPhasesPage}},
                        {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                        {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}});
  d.push_back({.id = kGeneralPage, .caption = "General Output Information",
               .rows = {{.id = kGeneralTabs, .kind = Ctl_Tab, .pages = {kOutPage, kSimPage, kSumPage}}}});
  d.push_back({.id = kPatternsPage, .caption = "Patterns Output Information",
               .rows = {{.id = kPatternTabs, .kind = Ctl_Tab,
                         .pages = {kBacPage, kFouPage, kHklPage, kPrfPage, kSubPage, kSavPage, kPlotPage}}}});
  d.push_back({.id = kPhasesPage, .caption = "Phases Output Information",
               .rows = {{.id = 1554, .kind = Ctl_Label, .caption = "The phases' output options are kept as in the control file"}}});
  static const std::map<int, const char*> captions = {
      {kOutPage, "Output Information File (OUT)"}, {kSimPage, "Simulated Diffraction File (SIM)"},
      {kSumPage, "Summary Parameters File (SUM)"},  {kBacPage, "Background File (BAC)"},
      {kFouPage, "Structure Factors File (FOU)"},   {kHklPage, "Reflections File (HKL)"},
      {kPrfPage, "Refinement Profile File (PRF)"},  {kSubPage, "Calculated Profile File (SUB)"}};
  for (const Option_Grid& g : Option_Grids()) {
    Dialog_Resource p{.id = g.page, .caption = captions.at(g.page)};
    p.rows.push_back({.id = g.grid, .kind = Ctl_Grid, .columns = Pattern_Columns(), .rows = static_cast<int>(g.rows.size())});
    if (g.page == kOutPage) {
      p.rows.push_back({.id = kSho, .kind = Ctl_Check_Box, .caption = "Only Information from the last cycle is printed"});
      p.rows.push_back({.id = 1033, .kind = Ctl_Label, .caption = "Correlation Matrix Ouput:"});
      p.rows.push_back({.id = kMat, .kind = Ctl_Menu, .items = {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"}, .value = 1});
    }
    d.push_back(p);
  }
  d.push_back({.id = kSavPage, .caption = "List Reflections File (SAV)",
               .rows = {{.id = kSavGrid, .kind = Ctl_Grid, .columns = Range_Columns(), .rows = 4}}});
  d.push_back({.id = kPlotPage, .caption = "Refinement Plot on Screen",
               .rows = {{.id = kPlotGrid, .kind = Ctl_Grid, .columns = Range_Columns(), .rows = 4}}});
  Add_Dialogs(d);
  std::vector<Control_Use> u = {{kOutput, kPcrUpdate, Ctl_Menu}, {kOutput, kClassical, Ctl_Check_Box},
                                {kOutput, kRpaSummary, Ctl_Check_Box}, {kOutput, kRpaCif, Ctl_Check_Box},
                                {kOutput, kSym, Ctl_Check_Box}, {kOutPage, kSho, Ctl_Check_Box}, {kOutPage, kMat, Ctl_Menu},
                                {kSavPage, kSavGrid, Ctl_Grid}, {kPlotPage, kPlotGrid, Ctl_Grid}};
  for (const Option_Grid& g : Option_Grids()) u.push_back({g.page, g.grid, Ctl_Grid});
  Add_Uses(u);
}

void Show_Output_Dialog() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  rivano::Run_Tail& tail = rivano::Restraints_Tail().Tail;
  const int npatt = std::clamp(h.NPATT, 0, 7);
  WDialogLoad(kOutput);
  WDialogPutOption(kPcrUpdate, h.Pcr == 1 ? 1 : 2);
  if (npatt >= 2) WDialogFieldState(kClassical, Field_Disabled);
  else WDialogPutCheckBox(kClassical, h.Single_Pattern_Layout ? 1 : 0);
  if (h.Rpa < 0) WDialogPutCheckBox(kRpaCif, 1);
  else if (h.Rpa == 1) WDialogPutCheckBox(kRpaSummary, 1);
  WDialogPutCheckBox(kSym, h.Sym >= 1 ? 1 : 0);

  // The option grids: one column per pattern.
  auto value_rows = [&](int grid, int q) -> std::vector<int> {
    const rivano::Pattern_Header& p = h.Pat[static_cast<std::size_t>(q - 1)];
    switch (grid) {
      case kOutGrid: return {p.Ls1 == 1, p.Ls2 == 1, p.Ls3 == 1, p.Ipr == 1, p.Ioc >= 1, p.Ioc == 2};
      case kSimGrid: return {h.Dum == 1 && std::abs(p.Job) >= 2};
      case kSumGrid: return {p.Ana != 0};
      case kBacGrid: return {p.Ppl == 2, p.Ppl == 3};
      case kFouGrid: return {p.Fou == 1, p.Fou == 2, p.Fou == 3, p.Fou == 4};
      case kHklGrid: return {std::abs(p.Hkl) == 1, std::abs(p.Hkl) == 2, std::abs(p.Hkl) == 3, std::abs(p.Hkl) == 4, std::abs(p.Hkl) == 5};
      case kPrfGrid: return {p.Prf == 1 || p.Prf == -3, p.Prf == 2, p.Prf == 3, p.Prf == 4, p.Prf == 5};
      case kSubGrid: return {p.Ipr == 2, p.Ipr == 3};
      default: return {};
    }
  };
  std::map<Column_Key, std::vector<int>> shown;
  for (const Option_Grid& g : Option_Grids()) {
    WDialogSelect(g.page);
    const int rows = static_cast<int>(g.rows.size());
    WGridRows(g.grid, rows);
    for (int r = 1; r <= rows; ++r) WGridLabelRow(g.grid, r, g.rows[static_cast<std::size_t>(r - 1)]);
    for (int q = 1; q <= 7; ++q) {
      if (q > npatt) {
        WGridLabelColumn(g.grid, q, "-");
        for (int r = 1; r <= rows; ++r) WGridStateCell(g.grid, q, r, Field_Read_Only);
        continue;
      }
      const std::vector<int> v = value_rows(g.grid, q);
      for (int r = 1; r <= rows; ++r) WGridPutCellCheckBox(g.grid, q, r, v[static_cast<std::size_t>(r - 1)]);
      if (g.grid == kSimGrid && std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Job) < 2)
        WGridStateCell(g.grid, q, 1, Field_Read_Only);
      shown[{g.grid, q}] = Column_Boxes(g.grid, q, rows);
    }
    if (g.grid == kHklGrid)
      for (int q = 1; q <= npatt; ++q)
        if (std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Hkl) == 1 && std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Job) > 1)
          WGridLabelRow(g.grid, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
  }
  WDialogSelect(kOutPage);
  WDialogPutCheckBox(kSho, h.Sho > 0 ? 1 : 0);
  if (h.Mat >= 0 && h.Mat <= 2) WDialogPutOption(kMat, h.Mat + 1);
  int sho_shown = 0, mat_shown = 0;
  WDialogGetCheckBox(kSho, sho_shown);
  WDialogGetMenu(kMat, mat_shown);
  // The range grids: one row per pattern.
  auto fill_range = [&](int page, int grid, bool ticked_all, auto ticked) {
    WDialogSelect(page);
    WGridRows(grid, std::max(4, npatt));
    for (int q = 1; q <= std::max(4, npatt); ++q) {
      if (q > npatt) {
        WGridLabelRow(grid, q, " ");
        for (int c = 1; c <= 3; ++c) WGridStateCell(grid, q > 0 ? c : 1, q, Field_Read_Only);
        continue;
      }
      WGridLabelRow(grid, q, "Pattern " + std::to_string(q));
      const auto& range = tail.Plot_Range[static_cast<std::size_t>(q - 1)];
      WGridPutCellReal(grid, 2, q, range[0], "(f10.3)");
      WGridPutCellReal(grid, 3, q, range[1], "(f10.3)");
      const bool on = ticked_all || ticked(q);
      WGridPutCellCheckBox(grid, 1, q, on ? 1 : 0);
      for (int c = 2; c <= 3; ++c) WGridStateCell(grid, c, q, on ? Field_Enabled : Field_Read_Only);
    }
  };
  fill_range(kSavPage, kSavGrid, h.Rpa == 2, [](int) { return false; });
  fill_range(kPlotPage, kPlotGrid, false, [&](int q) { return h.Pat[static_cast<std::size_t>(q - 1)].Ls2 == 4; });
  auto range_text = [&](int page, int grid, int q, int c) {
    WDialogSelect(page);
    std::string s;
    WGridGetCellString(grid, c, q, s);
    return Trim(s);
  };
  std::map<Column_Key, std::string> range_shown;
  std::map<Column_Key, int> range_box;
  for (int q = 1; q <= npatt; ++q)
    for (auto [page, grid] : {std::pair{kSavPage, kSavGrid}, {kPlotPage, kPlotGrid}}) {
      range_shown[{grid, 2 * q}] = range_text(page, grid, q, 2);
      range_shown[{grid, 2 * q + 1}] = range_text(page, grid, q, 3);
      WGridGetCellCheckBox(grid, 1, q, range_box[{grid, q}]);
    }
  if (std::abs(h.Rpa) == 1) {
    WDialogSelect(kPatternsPage);
    WDialogTabState(kPatternTabs, kSavPage, 0);
  }
  WDialogSelect(kOutput);
  int pcr_shown = 0, classical_shown = 0, summary_shown = 0, cif_shown = 0, sym_shown = 0;
  WDialogGetMenu(kPcrUpdate, pcr_shown);
  WDialogGetCheckBox(kClassical, classical_shown);
  WDialogGetCheckBox(kRpaSummary, summary_shown);
  WDialogGetCheckBox(kRpaCif, cif_shown);
  WDialogGetCheckBox(kSym, sym_shown);

  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.win == kOutput && (msg.value1 == kRpaSummary || msg.value1 == kRpaCif)) {
      int on = 0;
      WDialogGetCheckBox(msg.value1, on);
      if (on) WDialogPutCheckBox(msg.value1 == kRpaSummary ? kRpaCif : kRpaSummary, 0);
      int a = 0, b = 0;
      WDialogGetCheckBox(kRpaSummary, a);
      WDialogGetCheckBox(kRpaCif, b);
      WDialogSelect(kPatternsPage);
      WDialogTabState(kPatternTabs, kSavPage, a || b ? 0 : 1);
      WDialogSelect(kOutput);
      return;
    }
    // A click in one cell of a grid.
    if (msg.column_left != msg.column_entered || msg.row_left != msg.row_entered || msg.column_entered < 1) return;
    const int grid = msg.value1, col = msg.column_entered, row = msg.row_entered;
    int on = 0;
    if (grid == kOutGrid) {
      WGridGetCellCheckBox(grid, col, row, on);
      if (row == 5 && !on) WGridPutCellCheckBox(grid, col, 6, 0);
      if (row == 6 && on) WGridPutCellCheckBox(grid, col, 5, 1);
    } else if (grid == kBacGrid || grid == kFouGrid || grid == kHklGrid || grid == kPrfGrid || grid == kSubGrid) {
      WGridGetCellCheckBox(grid, col, row, on);
      if (on)
        for (int r = 1; r <= Grid_Rows(grid); ++r)
          if (r != row) WGridPutCellCheckBox(grid, col, r, 0);
    } else if (grid == kSavGrid && col == 1) {
      WGridGetCellCheckBox(grid, 1, row, on);
      for (int q = 1; q <= npatt; ++q) {
        WGridPutCellCheckBox(grid, 1, q, on);
        for (int c = 2; c <= 3; ++c) WGridStateCell(grid, c, q, on ? Field_Enabled : Field_Read_Only);
      }
    } else if (grid == kPlotGrid && col == 1) {
      WGridGetCellCheckBox(grid, 1, row, on);
      for (int c = 2; c <= 3; ++c) WGridStateCell(grid, c, row, on ? Field_Enabled : Field_Read_Only);
    }
  };
  ev.ok = [&]() {
    // Read every page first: limits that do not read keep the dialog open, nothing stored.
    struct Limits {
      bool read = false;
      float lo = 0, hi = 0;
    };
    std::map<Column_Key, Limits> limits;
    for (int q = 1; q <= npatt; ++q)
      for (auto [page, grid] : {std::pair{kSavPage, kSavGrid}, {kPlotPage, kPlotGrid}}) {
        WDialogSelect(page);
        int on = 0;
        WGridGetCellCheckBox(grid, 1, q, on);
        if (!on) continue;
        const bool edited = range_text(page, grid, q, 2) != range_shown[{grid, 2 * q}] ||
                            range_text(page, grid, q, 3) != range_shown[{grid, 2 * q + 1}];
        if (!edited) continue;
        Kit_Clear_Error();
        double lo = 0, hi = 0;
        WGridGetCellReal(grid, 2, q, lo);
        WGridGetCellReal(grid, 3, q, hi);
        if (Kit_Error() != Err_None || !(lo < hi)) {
          gemlat::Error_Message("The 2theta limits of pattern " + std::to_string(q) + " are undefined or out of order");
          WDialogSelect(kOutput);
          return false;
        }
        limits[{grid, q}] = {true, static_cast<float>(lo), static_cast<float>(hi)};
      }
    auto column = [&](int page, int grid, int q) {
      WDialogSelect(page);
      return Column_Boxes(grid, q, Grid_Rows(grid));
    };
    auto edited = [&](int page, int grid, int q) { return column(page, grid, q) != shown[{grid, q}]; };
    for (int q = 1; q <= npatt; ++q) {
      rivano::Pattern_Header& p = h.Pat[static_cast<std::size_t>(q - 1)];
      if (edited(kOutPage, kOutGrid, q)) {
        const std::vector<int> b = column(kOutPage, kOutGrid, q);
        p.Ls1 = b[0];
        if (p.Ls2 != 4 || b[1]) p.Ls2 = b[1];
        p.Ls3 = b[2];
        if (b[3] || p.Ipr == 1) p.Ipr = b[3];
        p.Ioc = b[5] ? 2 : b[4] ? 1 : 0;
      }
      if (edited(kSumPage, kSumGrid, q)) p.Ana = column(kSumPage, kSumGrid, q)[0] ? 1 : 0;
      if (edited(kBacPage, kBacGrid, q)) {
        const int r = Ticked_Row(column(kBacPage, kBacGrid, q));
        p.Ppl = r == 0 ? 0 : r + 1;
      }
      if (edited(kFouPage, kFouGrid, q)) p.Fou = Ticked_Row(column(kFouPage, kFouGrid, q));
      if (edited(kHklPage, kHklGrid, q)) {
        const int r = Ticked_Row(column(kHklPage, kHklGrid, q));
        p.Hkl = p.Hkl < 0 ? -r : r;   // the sign of Hkl is kept
      }
      if (edited(kPrfPage, kPrfGrid, q)) p.Prf = Ticked_Row(column(kPrfPage, kPrfGrid, q));
      if (edited(kSubPage, kSubGrid, q)) {
        const int r = Ticked_Row(column(kSubPage, kSubGrid, q));
        if (r > 0) p.Ipr = r + 1;
        else if (p.Ipr >= 2) p.Ipr = 0;
      }
      // The plot on screen.
      WDialogSelect(kPlotPage);
      int plot = 0;
      WGridGetCellCheckBox(kPlotGrid, 1, q, plot);
      if (plot != range_box[{kPlotGrid, q}]) p.Ls2 = plot ? 4 : 0;
      if (plot && limits[{kPlotGrid, q}].read)
        tail.Plot_Range[static_cast<std::size_t>(q - 1)] = {limits[{kPlotGrid, q}].lo, limits[{kPlotGrid, q}].hi};
    }
    // The simulated pattern: ticked for any pattern gives Dum 1; all cleared takes it away.
    bool sim_edited = false, sim_any = false;
    for (int q = 1; q <= npatt; ++q) {
      sim_edited = sim_edited || edited(kSimPage, kSimGrid, q);
      sim_any = sim_any || column(kSimPage, kSimGrid, q)[0] != 0;
    }
    if (sim_edited) {
      if (sim_any) h.Dum = 1;
      else if (h.Dum == 1) h.Dum = 0;
    }
    WDialogSelect(kOutPage);
    int sho = 0, mat = 0;
    WDialogGetCheckBox(kSho, sho);
    WDialogGetMenu(kMat, mat);
    if (sho != sho_shown) h.Sho = sho;
    if (mat != mat_shown) h.Mat = std::max(mat - 1, 0);
    // The frame.
    WDialogSelect(kOutput);
    int pcr = 0, classical = 0, summary = 0, cif = 0, sym = 0;
    WDialogGetMenu(kPcrUpdate, pcr);
    WDialogGetCheckBox(kClassical, classical);
    WDialogGetCheckBox(kRpaSummary, summary);
    WDialogGetCheckBox(kRpaCif, cif);
    WDialogGetCheckBox(kSym, sym);
    if (pcr != pcr_shown) h.Pcr = pcr == 2 ? 2 : 1;
    if (classical != classical_shown) {
      h.Single_Pattern_Layout = classical != 0;
      // The prefix is looked for where it stands: at the start of the title.
      const bool has = h.Title.compare(0, 4, "COMM") == 0;
      if (classical && !has) h.Title = ("COMM " + h.Title).substr(0, std::max<std::size_t>(h.Title.size(), 150));
      if (!classical && has) h.Title = h.Title.substr(h.Title.compare(0, 5, "COMM ") == 0 ? 5 : 4);
    }
    bool sav_edited = false, sav_any = false;
    for (int q = 1; q <= npatt; ++q) {
      WDialogSelect(kSavPage);
      int on = 0;
      WGridGetCellCheckBox(kSavGrid, 1, q, on);
      sav_edited = sav_edited || on != range_box[{kSavGrid, q}];
      sav_any = sav_any || on;
      if (on && limits[{kSavGrid, q}].read)
        tail.Plot_Range[static_cast<std::size_t>(q - 1)] = {limits[{kSavGrid, q}].lo, limits[{kSavGrid, q}].hi};
    }
    if (summary != summary_shown || cif != cif_shown || sav_edited) {
      h.Rpa = 0;
      if (sav_any) h.Rpa = 2;
      if (summary) h.Rpa = 1;
      if (cif) h.Rpa = -1;
    }
    if (sym != sym_shown) h.Sym = sym;
    WDialogSelect(kOutput);
    return true;
  };
  WDialogSelect(kOutput);
  Run_Dialog(kOutput, "dialog_output.htm", ev);
}

}  // namespace cardel
