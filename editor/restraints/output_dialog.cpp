// The Output dialog: how the control file is updated after a run, the result files of the
// job, and the listings and files of each pattern. What the user leaves as shown is stored
// as it was: a column of a pattern, a check box or a list left alone keeps the model's
// value, also one the dialog cannot show (Prf -3, a negative Hkl, Pcr, Rpa 2).
#include <map>

#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "editor/restraints/restraints_dialogs.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace cardel {

namespace {

using namespace kit;

// The page ids double as selection targets: the code calls WDialogSelect with one of them before
// it touches a field of that page, so a new access needs the right page selected first.
enum : int {
  kOutput = 326, kGeneralPage = 108, kPatternsPage = 327, kPhasesPage = 328,
  kOutPage = 332, kSimPage = 340, kSumPage = 335, kSchPage = 350, kIntPage = 250, kDisPage = 318, kAtmPage = 317,
  kBacPage = 156, kFouPage = 288, kHklPage = 157, kPrfPage = 141, kSubPage = 155, kSavPage = 315, kPlotPage = 352,
};
// Each grid id differs from the others, so the field handler can tell which grid was clicked from
// msg.value1 alone, without looking at the page.
enum : int {
  kPcrUpdate = 1016, kClassical = 1299, kRpaSummary = 1019, kRpaCif = 1020, kSym = 1018, kPages = 1550,
  kGeneralTabs = 1551, kPatternTabs = 1552, kPhaseTabs = 1553,
  kOutGrid = 1514, kSimGrid = 1515, kSumGrid = 1516, kSho = 1031, kMat = 1032,
  kSchGrid = 1523, kIntGrid = 1513, kDisGrid = 1524, kAtmGrid = 1522,
  kBacGrid = 1517, kFouGrid = 1518, kHklGrid = 1519, kPrfGrid = 1520, kSubGrid = 1521, kSavGrid = 1525, kPlotGrid = 1526,
};

// One tab page that holds a grid of check boxes, pattern by column and option by row. The number
// of labels is also the number of grid rows.
struct Option_Grid {
  int page, grid;
  std::vector<std::string> rows;
};
// The table is built on the first call and shared by the registration and by the opening of the
// dialog. The order of the labels is a contract: value_rows in Show_Output_Dialog gives its values
// in this order, and the OK handler turns row numbers back into codes. Moving a label means
// changing both.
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
      {kSubPage, kSubGrid, {"Calculate Profile for each Phase", "Calculate Profile + Background for each Phase"}},
  };
  return g;
}

// Seven columns are laid out whatever the run holds, the same limit to which NPATT is clamped at
// opening. Columns without a pattern are locked there.
std::vector<Grid_Column> Pattern_Columns() {
  std::vector<Grid_Column> c;
  for (int q = 1; q <= 7; ++q) c.push_back({.kind = Col_Check_Box, .caption = std::to_string(q)});
  return c;
}
// Column 1 switches a pattern on, and columns 2 and 3 hold its limits. The SAV and plot grids
// share this layout, so one set of helpers can fill and read both.
std::vector<Grid_Column> Range_Columns() {
  return {{.kind = Col_Check_Box, .caption = "On"}, {.kind = Col_Real, .caption = "TH_min", .format = "(f10.3)"},
          {.kind = Col_Real, .caption = "TH_max", .format = "(f10.3)"}};
}

// The boxes of a grid column as shown at opening, to tell an edited column from one left
// alone.
using Column_Key = std::pair<int, int>;   // grid, column
// The page that holds the grid must be selected by the caller. Grid rows count from 1 and the
// result from 0, so the box of row 3 is v[2].
std::vector<int> Column_Boxes(int grid, int column, int rows) {
  std::vector<int> v(static_cast<std::size_t>(rows), 0);
  for (int r = 1; r <= rows; ++r) WGridGetCellCheckBox(grid, column, r, v[static_cast<std::size_t>(r - 1)]);
  return v;
}

// Turns a column of alternatives into one code. The result is the row counted from 1, and 0 both
// when nothing is ticked and when several boxes are: {0,0,1,0} gives 3, {1,0,1,0} gives 0.
int Ticked_Row(const std::vector<int>& boxes) {
  int row = 0, n = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]) {
      row = static_cast<int>(i) + 1;
      ++n;
    }
  return n == 1 ? row : 0;
}

}  // namespace

// Describes the frame, its three tabbed pages and the pages nested in them, which
// Show_Output_Dialog loads by the same ids. Row and column counts given here are starting sizes;
// some grids are laid out again at opening.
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
               .rows = {{.id = kPhaseTabs, .kind = Ctl_Tab, .pages = {kSchPage, kIntPage, kDisPage, kAtmPage}}}});
  // The column number is the phase number on the SCH, INT and ATM pages, which share these sixteen
  // columns.
  std::vector<Grid_Column> phase_cols;
  for (int f = 1; f <= 16; ++f) phase_cols.push_back({.kind = Col_Check_Box, .caption = std::to_string(f)});
  d.push_back({.id = kSchPage, .caption = "Graphical Format (SCH)",
               .rows = {{.id = kSchGrid, .kind = Ctl_Grid, .columns = phase_cols, .rows = 2}}});
  d.push_back({.id = kIntPage, .caption = "Overlapped peaks List (INT)",
               .rows = {{.id = kIntGrid, .kind = Ctl_Grid, .columns = phase_cols, .rows = 1}}});
  // Only the seven fixed columns are described here. The cation and anion names take columns 8 and
  // up, added at opening and again when the counts typed change.
  d.push_back({.id = kDisPage, .caption = "Geometric Calculations (DIS)",
               .rows = {{.id = kDisGrid, .kind = Ctl_Grid,
                         .columns = {{.kind = Col_Check_Box, .caption = "GC"}, {.kind = Col_Real, .caption = "Max. Distance", .format = "(f8.4)"},
                                     {.kind = Col_Real, .caption = "Max. Distance (Angle)", .format = "(f8.4)"},
                                     {.kind = Col_Check_Box, .caption = "BVS"}, {.kind = Col_Integer, .caption = "N. Cations"},
                                     {.kind = Col_Integer, .caption = "N. Anions"}, {.kind = Col_Real, .caption = "(%) Tolerance", .format = "(f8.3)"}},
                         .rows = 3},
                        {.id = 1555, .kind = Ctl_Label, .caption = "GC= Activate the Geometric Calculations"},
                        {.id = 1556, .kind = Ctl_Label, .caption = "BVS= Activate the Bond Valence Sum calculations"}}});
  d.push_back({.id = kAtmPage, .caption = "Atoms Information File (ATM)",
               .rows = {{.id = kAtmGrid, .kind = Ctl_Grid, .columns = phase_cols, .rows = 3}}});
  // Every page in Option_Grids needs a caption here, because captions.at throws std::out_of_range
  // for a page that is missing.
  static const std::map<int, const char*> captions = {
      {kOutPage, "Output Information File (OUT)"}, {kSimPage, "Simulated Diffraction File (SIM)"},
      {kSumPage, "Summary Parameters File (SUM)"},  {kBacPage, "Background File (BAC)"},
      {kFouPage, "Structure Factors File (FOU)"},   {kHklPage, "Reflections File (HKL)"},
      {kPrfPage, "Refinement Profile File (PRF)"},  {kSubPage, "Calculated Profile File (SUB)"}};
  for (const Option_Grid& g : Option_Grids()) {
    Dialog_Resource p{.id = g.page, .caption = captions.at(g.page)};
    p.rows.push_back({.id = g.grid, .kind = Ctl_Grid, .columns = Pattern_Columns(), .rows = static_cast<int>(g.rows.size())});
    // The OUT page alone carries controls besides its grid: these two belong to the whole run and
    // not to one pattern.
    if (g.page == kOutPage) {
      p.rows.push_back({.id = kSho, .kind = Ctl_Check_Box, .caption = "Only Information from the last cycle is printed"});
      p.rows.push_back({.id = 1033, .kind = Ctl_Label, .caption = "Correlation Matrix Output:"});
      p.rows.push_back({.id = kMat, .kind = Ctl_Menu, .items = {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"}, .value = 1});
    }
    d.push_back(p);
  }
  d.push_back({.id = kSavPage, .caption = "List Reflections File (SAV)",
               .rows = {{.id = kSavGrid, .kind = Ctl_Grid, .columns = Range_Columns(), .rows = 4}}});
  d.push_back({.id = kPlotPage, .caption = "Refinement Plot on Screen",
               .rows = {{.id = kPlotGrid, .kind = Ctl_Grid, .columns = Range_Columns(), .rows = 4}}});
  Add_Dialogs(d);
  // A control is listed under the page it sits on, so the grids go with their tab pages and only
  // the frame's own fields with kOutput.
  std::vector<Control_Use> u = {{kOutput, kPcrUpdate, Ctl_Menu}, {kOutput, kClassical, Ctl_Check_Box},
                                {kOutput, kRpaSummary, Ctl_Check_Box}, {kOutput, kRpaCif, Ctl_Check_Box},
                                {kOutput, kSym, Ctl_Check_Box}, {kOutPage, kSho, Ctl_Check_Box}, {kOutPage, kMat, Ctl_Menu},
                                {kSavPage, kSavGrid, Ctl_Grid}, {kPlotPage, kPlotGrid, Ctl_Grid}};
  for (const Option_Grid& g : Option_Grids()) u.push_back({g.page, g.grid, Ctl_Grid});
  u.push_back({kSchPage, kSchGrid, Ctl_Grid});
  u.push_back({kIntPage, kIntGrid, Ctl_Grid});
  u.push_back({kDisPage, kDisGrid, Ctl_Grid});
  u.push_back({kAtmPage, kAtmGrid, Ctl_Grid});
  Add_Uses(u);
}

// Works in three steps: the fields are filled from the model, read back at once into the "shown"
// snapshots, and at OK read again and compared with them, so that only differences are stored. The
// event handlers capture the locals here by reference and are valid only while this function runs.
void Show_Output_Dialog() {
  // The model, its header and the tail are held by reference, so an assignment in the OK handler
  // changes the program's state directly. Nothing before that handler writes to them.
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  rivano::Run_Tail& tail = rivano::Restraints_Tail().Tail;
  // The clamp keeps every pattern index inside the seven grid columns. With 0 patterns all columns
  // are locked and the loops over patterns do nothing.
  const int npatt = std::clamp(h.NPATT, 0, 7);
  WDialogLoad(kOutput);
  // Any Pcr other than 1 shows as the second item; the number itself is replaced only if the menu
  // is changed.
  WDialogPutOption(kPcrUpdate, h.Pcr == 1 ? 1 : 2);
  // The classical layout applies to a single pattern, so with two or more the box is locked and
  // not filled from the model.
  if (npatt >= 2) WDialogFieldState(kClassical, Field_Disabled);
  else WDialogPutCheckBox(kClassical, h.Single_Pattern_Layout ? 1 : 0);
  // Rpa holds one choice for the run: negative is the CIF, 1 the summary, and 2 the reflection
  // list, which is shown by the boxes of the SAV page instead of here.
  if (h.Rpa < 0) WDialogPutCheckBox(kRpaCif, 1);
  else if (h.Rpa == 1) WDialogPutCheckBox(kRpaSummary, 1);
  WDialogPutCheckBox(kSym, h.Sym >= 1 ? 1 : 0);

  // The option grids: one column per pattern.
  auto value_rows = [&](int grid, int q) -> std::vector<int> {
    // The values returned below must match the rows of Option_Grids in number and order, since the
    // filling loop indexes them by row.
    const rivano::Pattern_Header& p = h.Pat[static_cast<std::size_t>(q - 1)];
    switch (grid) {
      // Ioc 2 ticks both row 5 and row 6, because the second-wavelength list extends the
      // integrated intensity list. Ipr is shared with the SUB page: 1 is shown here, 2 and 3
      // there.
      case kOutGrid: return {p.Ls1 == 1, p.Ls2 == 1, p.Ls3 == 1, p.Ipr == 1, p.Ioc >= 1, p.Ioc == 2};
      // Dum is one value for the run, yet it is shown in the column of each pattern whose Job is 2
      // or more in size.
      case kSimGrid: return {h.Dum == 1 && std::abs(p.Job) >= 2};
      case kSumGrid: return {p.Ana != 0};
      case kBacGrid: return {p.Ppl == 2, p.Ppl == 3};
      case kFouGrid: return {p.Fou == 1, p.Fou == 2, p.Fou == 3, p.Fou == 4};
      // The sign of Hkl is not visible in the grid: 4 and -4 both tick row 4.
      case kHklGrid: return {std::abs(p.Hkl) == 1, std::abs(p.Hkl) == 2, std::abs(p.Hkl) == 3, std::abs(p.Hkl) == 4, std::abs(p.Hkl) == 5};
      case kPrfGrid: return {p.Prf == 1 || p.Prf == -3, p.Prf == 2, p.Prf == 3, p.Prf == 4, p.Prf == 5};
      case kSubGrid: return {p.Ipr == 2, p.Ipr == 3};
      default: return {};
    }
  };
  // Boxes of each pattern column as they stood at opening, filled only for patterns that exist.
  std::map<Column_Key, std::vector<int>> shown;
  for (const Option_Grid& g : Option_Grids()) {
    WDialogSelect(g.page);
    const int rows = static_cast<int>(g.rows.size());
    WGridRows(g.grid, rows);
    for (int r = 1; r <= rows; ++r) WGridLabelRow(g.grid, r, g.rows[static_cast<std::size_t>(r - 1)]);
    for (int q = 1; q <= 7; ++q) {
      // A column without a pattern is marked "-" and locked. It gets no snapshot, so the OK
      // handler must stay within npatt as well.
      if (q > npatt) {
        WGridLabelColumn(g.grid, q, "-");
        for (int r = 1; r <= rows; ++r) WGridStateCell(g.grid, q, r, Field_Read_Only);
        continue;
      }
      const std::vector<int> v = value_rows(g.grid, q);
      for (int r = 1; r <= rows; ++r) WGridPutCellCheckBox(g.grid, q, r, v[static_cast<std::size_t>(r - 1)]);
      // A pattern whose Job is below 2 in size has no simulation to write, so its box cannot be
      // ticked.
      if (g.grid == kSimGrid && std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Job) < 2)
        WGridStateCell(g.grid, q, 1, Field_Read_Only);
      // The snapshot is read back from the grid and not copied from v, so the comparison at OK
      // sets one reading of the grid against another.
      shown[{g.grid, q}] = Column_Boxes(g.grid, q, rows);
    }
    // The contents of the first HKL format depend on Job, but a row label serves all columns. One
    // pattern with Hkl 1 or -1 and a Job above 1 in size is enough to change it for the whole
    // grid.
    if (g.grid == kHklGrid)
      for (int q = 1; q <= npatt; ++q)
        if (std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Hkl) == 1 && std::abs(h.Pat[static_cast<std::size_t>(q - 1)].Job) > 1)
          WGridLabelRow(g.grid, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
  }
  WDialogSelect(kOutPage);
  WDialogPutCheckBox(kSho, h.Sho > 0 ? 1 : 0);
  // Mat 0, 1, 2 are menu items 1, 2, 3. Any other value leaves the menu at its first item, and
  // since mat_shown is read after this, it survives unless the user picks another item.
  if (h.Mat >= 0 && h.Mat <= 2) WDialogPutOption(kMat, h.Mat + 1);
  int sho_shown = 0, mat_shown = 0;
  WDialogGetCheckBox(kSho, sho_shown);
  WDialogGetMenu(kMat, mat_shown);
  // The range grids: one row per pattern.
  auto fill_range = [&](int page, int grid, bool ticked_all, auto ticked) {
    // At least four rows are kept, as in the page description, and more when there are five to
    // seven patterns. Rows past the last pattern are blank and locked.
    WDialogSelect(page);
    WGridRows(grid, std::max(4, npatt));
    for (int q = 1; q <= std::max(4, npatt); ++q) {
      if (q > npatt) {
        WGridLabelRow(grid, q, " ");
        for (int c = 1; c <= 3; ++c) WGridStateCell(grid, q > 0 ? c : 1, q, Field_Read_Only);
        continue;
      }
      WGridLabelRow(grid, q, "Pattern " + std::to_string(q));
      // The SAV and plot grids both show this one range of the pattern. If the limits are edited
      // on both pages, the SAV ones remain, because the OK handler stores them last.
      const auto& range = tail.Plot_Range[static_cast<std::size_t>(q - 1)];
      WGridPutCellReal(grid, 2, q, range[0], "(f10.3)");
      WGridPutCellReal(grid, 3, q, range[1], "(f10.3)");
      const bool on = ticked_all || ticked(q);
      WGridPutCellCheckBox(grid, 1, q, on ? 1 : 0);
      // The limits can be typed only while the pattern is ticked; the field handler applies the
      // same rule after each click.
      for (int c = 2; c <= 3; ++c) WGridStateCell(grid, c, q, on ? Field_Enabled : Field_Read_Only);
    }
  };
  // Rpa 2 covers the whole run, so all SAV rows start ticked together, while the plot is switched
  // for each pattern by Ls2 equal to 4.
  fill_range(kSavPage, kSavGrid, h.Rpa == 2, [](int) { return false; });
  fill_range(kPlotPage, kPlotGrid, false, [&](int q) { return h.Pat[static_cast<std::size_t>(q - 1)].Ls2 == 4; });
  // Limits are compared as displayed text and not as numbers. A stored 10.12345 is shown with
  // three decimals, so a numeric comparison would see a change nobody made and round the model's
  // value. Selecting the page is a side effect the callers rely on.
  auto range_text = [&](int page, int grid, int q, int c) {
    WDialogSelect(page);
    std::string s;
    WGridGetCellString(grid, c, q, s);
    return ftext::Trimmed_Both(s);
  };
  // The two limits of pattern q are filed under 2q and 2q + 1: pattern 1 uses 2 and 3, pattern 2
  // uses 4 and 5, so no two share a key. The boxes have their own map, keyed by q itself.
  std::map<Column_Key, std::string> range_shown;
  std::map<Column_Key, int> range_box;
  for (int q = 1; q <= npatt; ++q)
    for (auto [page, grid] : {std::pair{kSavPage, kSavGrid}, {kPlotPage, kPlotGrid}}) {
      range_shown[{grid, 2 * q}] = range_text(page, grid, q, 2);
      range_shown[{grid, 2 * q + 1}] = range_text(page, grid, q, 3);
      WGridGetCellCheckBox(grid, 1, q, range_box[{grid, q}]);
    }
  // Summary and CIF exclude the reflection list, as all three are codes of Rpa, so the SAV tab
  // starts locked when either is chosen.
  if (std::abs(h.Rpa) == 1) {
    WDialogSelect(kPatternsPage);
    WDialogTabState(kPatternTabs, kSavPage, 0);
  }
  WDialogSelect(kOutput);
  // These readings of the frame must follow the filling above, since the OK handler takes any
  // difference from them as an edit by the user.
  int pcr_shown = 0, classical_shown = 0, summary_shown = 0, cif_shown = 0, sym_shown = 0;
  WDialogGetMenu(kPcrUpdate, pcr_shown);
  WDialogGetCheckBox(kClassical, classical_shown);
  WDialogGetCheckBox(kRpaSummary, summary_shown);
  WDialogGetCheckBox(kRpaCif, cif_shown);
  WDialogGetCheckBox(kSym, sym_shown);

  // The phases page: per phase the structure-plot file, the overlapped peaks, the
  // geometric and bond-valence calculations and the atoms file. A phase whose column or
  // row is left as shown keeps its codes.
  const int nph = std::clamp(h.Nph, 0, rivano::lim::NPHT);
  // Geometry and atom files need atoms. The flag is true if at least one phase has some, and it
  // decides both whether those two pages are set up and whether they are read at OK.
  bool atoms = false;
  // These two hold the present layout of the geometric grid: cations fill columns 8 to 7 +
  // max_cations and the anions follow. With 2 and 1, the cations are in 8 and 9 and the anion is
  // in 10. Any index into the name columns must use the current values, which
  // rebuild_geometry_grid changes.
  int max_cations = 0, max_anions = 0;
  for (int f = 1; f <= nph; ++f) {
    const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
    atoms = atoms || ph.Nat > 0;
    max_cations = std::max(max_cations, std::clamp(ph.N_cations, 0, 16));
    max_anions = std::max(max_anions, std::clamp(ph.N_anions, 0, 16));
  }
  std::map<Column_Key, std::vector<int>> phase_shown;
  // One text for each phase, as built by dis_row_text; the texts stay empty if the page is not set
  // up.
  std::vector<std::string> dis_shown(static_cast<std::size_t>(nph));
  // Joins a whole row of the geometric grid into one string, so that a single comparison tells
  // whether anything in it was edited. The seven fixed cells come first, each with its box state,
  // then the cations and the anions, each group closed by a slash.
  auto dis_row_text = [&](int f) {
    WDialogSelect(kDisPage);
    std::string t;
    if (f > Grid_Rows(kDisGrid)) return t;
    for (int c = 1; c <= 7; ++c) {
      std::string cell;
      int v = 0;
      WGridGetCellString(kDisGrid, c, f, cell);
      if (c == 1 || c == 4) WGridGetCellCheckBox(kDisGrid, c, f, v);
      t += cell + "|" + std::to_string(v) + ";";
    }
    // The labels, without the blank cells after the last one: a row looks the same when
    // columns were added to the grid for another phase.
    for (int kind = 0; kind < 2; ++kind) {
      std::string labels;
      std::size_t kept = 0;
      // Cations start at column 8 and anions right after them, so the first anion column moves
      // with max_cations.
      const int first = kind == 0 ? 8 : 8 + max_cations, n = kind == 0 ? max_cations : max_anions;
      for (int k = 0; k < n; ++k) {
        std::string cell;
        WGridGetCellString(kDisGrid, first + k, f, cell);
        labels += ftext::Trimmed_Both(cell) + ",";
        // Remembers the length up to the last filled label. The cells "Ba", "Cu", blank, blank
        // give "Ba,Cu,,," of which "Ba,Cu," is kept, while a blank between two names still counts.
        if (!ftext::Trimmed_Both(cell).empty()) kept = labels.size();
      }
      t += labels.substr(0, kept) + "/";
    }
    return t;
  };
  {
    // Locks the columns past the last phase. The columns of real phases are left alone here and
    // filled in the loop further down.
    auto phase_columns = [&](int page, int grid, int columns) {
      WDialogSelect(page);
      for (int f = 1; f <= std::max(16, columns); ++f)
        if (f > nph && f <= 16) {
          WGridLabelColumn(grid, f, "-");
          for (int r = 1; r <= Grid_Rows(grid); ++r) WGridStateCell(grid, f, r, Field_Read_Only);
        }
    };
    WDialogSelect(kSchPage);
    WGridLabelRow(kSchGrid, 1, "SCHAKAL Format");
    WGridLabelRow(kSchGrid, 2, "STRUPLO Format");
    phase_columns(kSchPage, kSchGrid, 16);
    WDialogSelect(kIntPage);
    WGridLabelRow(kIntGrid, 1, "Overlapped peaks");
    phase_columns(kIntPage, kIntGrid, 16);
    WDialogSelect(kAtmPage);
    WGridLabelRow(kAtmGrid, 1, "Atoms within a primitive cell for magnetic phase");
    WGridLabelRow(kAtmGrid, 2, "Magnetic phase information for MOMENT program");
    WGridLabelRow(kAtmGrid, 3, "Atoms inside a conventional cell");
    phase_columns(kAtmPage, kAtmGrid, 16);
    for (int f = 1; f <= nph; ++f) {
      const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
      WDialogSelect(kSchPage);
      // Jvi holds one code for two pages: 1 and 2 are the SCH rows and 11 is the overlapped peaks.
      // Any other code leaves both pages clear.
      if (ph.Jvi == 1 || ph.Jvi == 2) WGridPutCellCheckBox(kSchGrid, f, ph.Jvi, 1);
      phase_shown[{kSchGrid, f}] = Column_Boxes(kSchGrid, f, 2);
      WDialogSelect(kIntPage);
      WGridPutCellCheckBox(kIntGrid, f, 1, ph.Jvi == 11 ? 1 : 0);
      phase_shown[{kIntGrid, f}] = Column_Boxes(kIntGrid, f, 1);
      WDialogSelect(kAtmPage);
      // Jdi is shared between the ATM and the DIS page. Here 1, -1 and 2 tick rows 1, 2 and 3.
      if (ph.Jdi == 1) WGridPutCellCheckBox(kAtmGrid, f, 1, 1);
      if (ph.Jdi == -1) WGridPutCellCheckBox(kAtmGrid, f, 2, 1);
      if (ph.Jdi == 2) WGridPutCellCheckBox(kAtmGrid, f, 3, 1);
      // With 3 or 4 the code is in use by the geometric calculations, so the ATM column of the
      // phase is locked.
      if (ph.Jdi == 3 || ph.Jdi == 4) {
        WGridLabelColumn(kAtmGrid, f, "-");
        for (int r = 1; r <= 3; ++r) WGridStateCell(kAtmGrid, f, r, Field_Read_Only);
      }
      phase_shown[{kAtmGrid, f}] = Column_Boxes(kAtmGrid, f, 3);
    }
    // Without atoms both tabs are locked and the geometric grid keeps its registered form;
    // store_phases skips the two pages by the same flag.
    if (!atoms) {
      WDialogSelect(kPhasesPage);
      WDialogTabState(kPhaseTabs, kDisPage, 0);
      WDialogTabState(kPhaseTabs, kAtmPage, 0);
    } else {
      WDialogSelect(kDisPage);
      std::vector<Grid_Column> cols = {{.kind = Col_Check_Box, .caption = "GC"}, {.kind = Col_Real, .caption = "Max. Distance", .format = "(f8.4)"},
                                       {.kind = Col_Real, .caption = "Max. Distance (Angle)", .format = "(f8.4)"},
                                       {.kind = Col_Check_Box, .caption = "BVS"}, {.kind = Col_Integer, .caption = "N. Cations"},
                                       {.kind = Col_Integer, .caption = "N. Anions"}, {.kind = Col_Real, .caption = "(%) Tolerance", .format = "(f8.3)"}};
      for (int k = 0; k < max_cations; ++k) cols.push_back({.kind = Col_String, .caption = "Cation"});
      for (int k = 0; k < max_anions; ++k) cols.push_back({.kind = Col_String, .caption = "Anion"});
      // The name columns are as many as the phase with the most species needs. A phase with 2
      // cations beside one with 3 gets its third cation cell locked below.
      WGridColumns(kDisGrid, cols);
      WGridRows(kDisGrid, std::max(3, nph));
      for (int f = 1; f <= std::max(3, nph); ++f) {
        WGridLabelRow(kDisGrid, f, f <= nph ? "Phase " + std::to_string(f) : std::string(" "));
        if (f > nph) {
          for (int c = 1; c <= static_cast<int>(cols.size()); ++c) WGridStateCell(kDisGrid, c, f, Field_Read_Only);
          continue;
        }
        const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
        // Tests whether the trimmed request starts with BVS; text after those letters does not
        // matter.
        const bool bvs = ftext::Trimmed_Both(ph.Bvs_Request).rfind("BVS", 0) == 0;
        WGridPutCellCheckBox(kDisGrid, 1, f, ph.Jdi == 3 ? 1 : 0);
        // Both boxes can be ticked at once, as Jdi 3 may go together with a BVS request. Jdi 4
        // ticks BVS even without a request, and the species cells then stay locked.
        WGridPutCellCheckBox(kDisGrid, 4, f, ph.Jdi == 4 || bvs ? 1 : 0);
        if (ph.Jdi == 3 || ph.Jdi == 4) {
          WGridPutCellReal(kDisGrid, 2, f, ph.Max_dst, "(f8.4)");
          WGridPutCellReal(kDisGrid, 3, f, ph.Max_ang, "(f8.4)");
        } else {
          WGridStateCell(kDisGrid, 2, f, Field_Read_Only);
          WGridStateCell(kDisGrid, 3, f, Field_Read_Only);
        }
        if (bvs) {
          WGridPutCellInteger(kDisGrid, 5, f, ph.N_cations);
          WGridPutCellInteger(kDisGrid, 6, f, ph.N_anions);
          WGridPutCellReal(kDisGrid, 7, f, ph.Tolerance, "(f8.3)");
          for (int k = 0; k < max_cations; ++k) {
            // Both limits are needed: the list of names may be shorter than the count, and the
            // count smaller than the number of columns.
            if (k < static_cast<int>(ph.Cation_Names.size()) && k < ph.N_cations)
              WGridPutCellString(kDisGrid, 8 + k, f, ftext::Trimmed_Both(ph.Cation_Names[static_cast<std::size_t>(k)]));
            else WGridStateCell(kDisGrid, 8 + k, f, Field_Read_Only);
          }
          for (int k = 0; k < max_anions; ++k) {
            if (k < static_cast<int>(ph.Anion_Names.size()) && k < ph.N_anions)
              WGridPutCellString(kDisGrid, 8 + max_cations + k, f,
                                 ftext::Trimmed_Both(ph.Anion_Names[static_cast<std::size_t>(k)]));
            else WGridStateCell(kDisGrid, 8 + max_cations + k, f, Field_Read_Only);
          }
        } else {
          for (int c = 5; c <= static_cast<int>(cols.size()); ++c) WGridStateCell(kDisGrid, c, f, Field_Read_Only);
        }
      }
      // Taken only after the whole grid is filled, for the texts depend on the final number of
      // columns.
      for (int f = 1; f <= nph; ++f) dis_shown[static_cast<std::size_t>(f - 1)] = dis_row_text(f);
    }
  }
  // The geometric grid laid out again for the largest numbers of cations and anions typed
  // (at most 16 each, the model's room), keeping every cell entered.
  auto rebuild_geometry_grid = [&]() {
    // Called when the cell of a species count is entered or left. It finds the largest counts,
    // copies all cells out with the old layout, sets the new layout and puts the cells back.
    WDialogSelect(kDisPage);
    const int rows = Grid_Rows(kDisGrid);
    int nc = 0, na = 0;
    for (int f = 1; f <= nph && f <= rows; ++f) {
      int c = 0, a = 0;
      // The error is cleared before each reading so that the test after it concerns that cell
      // alone. A count that does not read is passed over and does not stop the others.
      Kit_Clear_Error();
      WGridGetCellInteger(kDisGrid, 5, f, c);
      if (Kit_Error() == Err_None) nc = std::max(nc, c);
      Kit_Clear_Error();
      WGridGetCellInteger(kDisGrid, 6, f, a);
      if (Kit_Error() == Err_None) na = std::max(na, a);
    }
    Kit_Clear_Error();
    // A typed 20 gives 16 columns here. The count in the cell stays 20, and store_phases then
    // refuses it because it exceeds max_cations.
    nc = std::clamp(nc, 0, 16);
    na = std::clamp(na, 0, 16);
    // Most visits to a count cell change nothing, and leaving here avoids laying out the grid
    // again for them.
    if (nc == max_cations && na == max_anions) return;
    // What is carried over for one row: the seven fixed cells as text, the two boxes, and the
    // names in separate lists, since the anion columns will start elsewhere.
    struct Row_Cells {
      std::vector<std::string> text;
      std::vector<int> state;
      int gc = 0, bv = 0;
      std::vector<std::string> cations, anions;
    };
    std::vector<Row_Cells> keep(static_cast<std::size_t>(rows));
    for (int f = 1; f <= rows; ++f) {
      Row_Cells& r = keep[static_cast<std::size_t>(f - 1)];
      WGridGetCellCheckBox(kDisGrid, 1, f, r.gc);
      WGridGetCellCheckBox(kDisGrid, 4, f, r.bv);
      // The old widths must still be in force here, as the grid has its old columns. With 2
      // cations and 1 anion this reads columns 1 to 10 and splits them at 8 and 10.
      for (int c = 1; c <= 7 + max_cations + max_anions; ++c) {
        std::string t;
        WGridGetCellString(kDisGrid, c, f, t);
        if (c >= 8 && c < 8 + max_cations) r.cations.push_back(t);
        else if (c >= 8 + max_cations) r.anions.push_back(t);
        else r.text.push_back(t);
      }
    }
    // From this line on, each column index refers to the new layout.
    max_cations = nc;
    max_anions = na;
    std::vector<Grid_Column> cols = {{.kind = Col_Check_Box, .caption = "GC"}, {.kind = Col_Real, .caption = "Max. Distance", .format = "(f8.4)"},
                                     {.kind = Col_Real, .caption = "Max. Distance (Angle)", .format = "(f8.4)"},
                                     {.kind = Col_Check_Box, .caption = "BVS"}, {.kind = Col_Integer, .caption = "N. Cations"},
                                     {.kind = Col_Integer, .caption = "N. Anions"}, {.kind = Col_Real, .caption = "(%) Tolerance", .format = "(f8.3)"}};
    for (int k = 0; k < max_cations; ++k) cols.push_back({.kind = Col_String, .caption = "Cation"});
    for (int k = 0; k < max_anions; ++k) cols.push_back({.kind = Col_String, .caption = "Anion"});
    WGridColumns(kDisGrid, cols);
    WGridRows(kDisGrid, rows);
    for (int f = 1; f <= rows; ++f) {
      const Row_Cells& r = keep[static_cast<std::size_t>(f - 1)];
      WGridLabelRow(kDisGrid, f, f <= nph ? "Phase " + std::to_string(f) : std::string(" "));
      if (f > nph) {
        for (int c = 1; c <= static_cast<int>(cols.size()); ++c) WGridStateCell(kDisGrid, c, f, Field_Read_Only);
        continue;
      }
      WGridPutCellCheckBox(kDisGrid, 1, f, r.gc);
      WGridPutCellCheckBox(kDisGrid, 4, f, r.bv);
      // Columns 1 and 4 are missing from this list because they are boxes and were restored just
      // above. Numbers go back as the text typed, so nothing is rounded and a half-typed entry is
      // not lost.
      for (int c : {2, 3, 5, 6, 7})
        if (!r.text[static_cast<std::size_t>(c - 1)].empty()) WGridPutCellString(kDisGrid, c, f, r.text[static_cast<std::size_t>(c - 1)]);
      // When the count went down, names past the new width are dropped: from 3 to 2 the third is
      // lost. When it went up, the added cells start blank.
      for (int k = 0; k < max_cations && k < static_cast<int>(r.cations.size()); ++k)
        if (!r.cations[static_cast<std::size_t>(k)].empty()) WGridPutCellString(kDisGrid, 8 + k, f, r.cations[static_cast<std::size_t>(k)]);
      for (int k = 0; k < max_anions && k < static_cast<int>(r.anions.size()); ++k)
        if (!r.anions[static_cast<std::size_t>(k)].empty())
          WGridPutCellString(kDisGrid, 8 + max_cations + k, f, r.anions[static_cast<std::size_t>(k)]);
      // The same locking as after a click on GC or BVS: distances follow either box, and the
      // columns from 5 on follow BVS alone.
      const int distances = r.gc || r.bv ? Field_Enabled : Field_Read_Only;
      WGridStateCell(kDisGrid, 2, f, distances);
      WGridStateCell(kDisGrid, 3, f, distances);
      for (int c = 5; c <= static_cast<int>(cols.size()); ++c) WGridStateCell(kDisGrid, c, f, r.bv ? Field_Enabled : Field_Read_Only);
    }
  };
  WDialogSelect(kOutput);
  // Reads the phases page into the model; false (nothing stored) when a number does not read.
  auto store_phases = [&]() -> bool {
    // Holds what was read for one phase until all phases have been checked. Writing straight to
    // the model would leave the first phases changed when a later one is refused.
    struct Geometric {
      bool edited = false;
      int jdi = 0;
      std::string bvs;
      float dst = 0, ang = 0, tol = 0;
      int nc = 0, na = 0;
      std::vector<std::string> cations, anions;
    };
    std::vector<Geometric> geo(static_cast<std::size_t>(nph));
    if (atoms) {
      WDialogSelect(kDisPage);
      for (int f = 1; f <= nph; ++f) {
        Geometric& g = geo[static_cast<std::size_t>(f - 1)];
        // A row that reads as at opening is left out of the checks too, so an incomplete request
        // already in the model does not block OK. The comparison holds after a rebuild because
        // dis_row_text ignores trailing blank names.
        if (dis_row_text(f) == dis_shown[static_cast<std::size_t>(f - 1)]) continue;
        WDialogSelect(kDisPage);
        g.edited = true;
        int gc = 0, bv = 0;
        WGridGetCellCheckBox(kDisGrid, 1, f, gc);
        WGridGetCellCheckBox(kDisGrid, 4, f, bv);
        // GC takes precedence: both boxes give Jdi 3 with the BVS request beside it, BVS alone
        // gives 4, and neither gives 0.
        g.jdi = gc ? 3 : bv ? 4 : 0;
        g.bvs = bv ? "BVS" : "";
        // Cleared ahead of the readings, so that an error left by an earlier call does not make a
        // good row fail the test below.
        Kit_Clear_Error();
        double a = 0, b = 0, t = 0;
        int nc = 0, na = 0;
        if (g.jdi == 3 || g.jdi == 4) {
          WGridGetCellReal(kDisGrid, 2, f, a);
          WGridGetCellReal(kDisGrid, 3, f, b);
        }
        if (bv) {
          WGridGetCellInteger(kDisGrid, 5, f, nc);
          WGridGetCellInteger(kDisGrid, 6, f, na);
          WGridGetCellReal(kDisGrid, 7, f, t);
        }
        // Bond-valence sums need their species: a request without them would give a file
        // the reader cannot take back.
        if (Kit_Error() != Err_None || nc > max_cations || na > max_anions || (bv && (nc < 1 || na < 1))) {
          gemlat::Error_Message("The geometric calculations of phase " + std::to_string(f) + " are undefined");
          // The frame is selected again before each return, as the dialog goes on running from it.
          WDialogSelect(kOutput);
          return false;
        }
        // Negative numbers become 0, and so do values that were not read because their box is
        // clear.
        g.dst = static_cast<float>(std::max(0.0, a));
        g.ang = static_cast<float>(std::max(0.0, b));
        g.tol = static_cast<float>(std::max(0.0, t));
        g.nc = std::max(0, nc);
        g.na = std::max(0, na);
        for (int k = 0; k < g.nc; ++k) {
          std::string c;
          WGridGetCellString(kDisGrid, 8 + k, f, c);
          // Names are cut to four characters after trimming. A blank cell still adds an empty
          // name, so the list is as long as the count.
          g.cations.push_back(ftext::Trimmed_Both(c).substr(0, 4));
        }
        for (int k = 0; k < g.na; ++k) {
          std::string c;
          WGridGetCellString(kDisGrid, 8 + max_cations + k, f, c);
          g.anions.push_back(ftext::Trimmed_Both(c).substr(0, 4));
        }
      }
    }
    // The second pass writes, and nothing from here on can refuse. All checks belong in the loop
    // above.
    for (int f = 1; f <= nph; ++f) {
      rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
      WDialogSelect(kSchPage);
      const std::vector<int> sch = Column_Boxes(kSchGrid, f, 2);
      if (sch != phase_shown[{kSchGrid, f}]) {
        const int r = Ticked_Row(sch);
        // No tick clears Jvi only if it held an SCH code, so clearing this page does not remove an
        // 11 or another code.
        if (r > 0 || ph.Jvi == 1 || ph.Jvi == 2) ph.Jvi = r;
      }
      WDialogSelect(kIntPage);
      const std::vector<int> in = Column_Boxes(kIntGrid, f, 1);
      if (in != phase_shown[{kIntGrid, f}]) {
        // Follows the SCH step, so 11 replaces an SCH code if both pages were edited. A tick is
        // stored only for a phase with Jbt 2 or -2; clearing takes away 11 alone.
        if (in[0] && std::abs(ph.Jbt) == 2) ph.Jvi = 11;
        else if (!in[0] && ph.Jvi == 11) ph.Jvi = 0;
      }
      const Geometric& g = geo[static_cast<std::size_t>(f - 1)];
      if (g.edited) {
        ph.Jdi = g.jdi;
        ph.Bvs_Request = g.bvs;
        // Distances are stored only when a calculation uses them. With both boxes cleared the
        // model keeps its former ones.
        if (g.jdi == 3 || g.jdi == 4) {
          ph.Max_dst = g.dst;
          ph.Max_ang = g.ang;
        }
        // Clearing BVS empties the request but leaves the species and the tolerance in the model.
        if (!g.bvs.empty()) {
          ph.N_cations = g.nc;
          ph.N_anions = g.na;
          ph.Tolerance = g.tol;
          ph.Cation_Names = g.cations;
          ph.Anion_Names = g.anions;
        }
      }
      if (atoms) {
        WDialogSelect(kAtmPage);
        const std::vector<int> atm = Column_Boxes(kAtmGrid, f, 3);
        if (atm != phase_shown[{kAtmGrid, f}]) {
          const int r = Ticked_Row(atm);
          // Rows 1, 2, 3 become 1, -1, 2. With no tick only these codes are reset, so a 3 or 4
          // just stored from the geometric page stays.
          if (r > 0) ph.Jdi = r == 1 ? 1 : r == 2 ? -1 : 2;
          else if (ph.Jdi == 1 || ph.Jdi == -1 || ph.Jdi == 2) ph.Jdi = 0;
        }
      }
      // Done for each phase, edited or not, that has a code in Jvi or Jdi. More is set here and
      // not taken back when both are 0.
      if (ph.Jvi != 0 || ph.Jdi != 0) ph.More = 1;
    }
    WDialogSelect(kOutput);
    return true;
  };

  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    // Summary and CIF are alternatives of Rpa, so ticking one clears the other, but both may be
    // clear.
    if (msg.win == kOutput && (msg.value1 == kRpaSummary || msg.value1 == kRpaCif)) {
      int on = 0;
      WDialogGetCheckBox(msg.value1, on);
      if (on) WDialogPutCheckBox(msg.value1 == kRpaSummary ? kRpaCif : kRpaSummary, 0);
      int a = 0, b = 0;
      // Both boxes are read again after that correction, and the SAV tab opens only when neither
      // is ticked.
      WDialogGetCheckBox(kRpaSummary, a);
      WDialogGetCheckBox(kRpaCif, b);
      WDialogSelect(kPatternsPage);
      WDialogTabState(kPatternTabs, kSavPage, a || b ? 0 : 1);
      WDialogSelect(kOutput);
      return;
    }
    // A species count typed (the cell entered, or left for another): the columns follow.
    if (msg.value1 == kDisGrid && (msg.column_left == 5 || msg.column_left == 6 || msg.column_entered == 5 || msg.column_entered == 6))
      rebuild_geometry_grid();
    // A click in one cell of a grid.
    if (msg.column_left != msg.column_entered || msg.row_left != msg.row_entered || msg.column_entered < 1) return;
    // Past this point the message is a click within one cell, so the cell entered is the one to
    // look at.
    const int grid = msg.value1, col = msg.column_entered, row = msg.row_entered;
    int on = 0;
    if (grid == kOutGrid) {
      WGridGetCellCheckBox(grid, col, row, on);
      // Row 6 cannot stand without row 5: clearing 5 clears 6, and ticking 6 ticks 5. This keeps
      // the column readable as Ioc 0, 1 or 2.
      if (row == 5 && !on) WGridPutCellCheckBox(grid, col, 6, 0);
      if (row == 6 && on) WGridPutCellCheckBox(grid, col, 5, 1);
    } else if (grid == kBacGrid || grid == kFouGrid || grid == kHklGrid || grid == kPrfGrid || grid == kSubGrid) {
      // In these grids the rows of a column are alternatives of one code. Clearing the others
      // keeps to a single tick, which Ticked_Row needs, as it gives 0 for several.
      WGridGetCellCheckBox(grid, col, row, on);
      if (on)
        for (int r = 1; r <= Grid_Rows(grid); ++r)
          if (r != row) WGridPutCellCheckBox(grid, col, r, 0);
    } else if (grid == kSavGrid && col == 1) {
      // The reflection list is switched for the run as a whole, so one click sets the box of every
      // pattern and locks or opens its limits.
      WGridGetCellCheckBox(grid, 1, row, on);
      for (int q = 1; q <= npatt; ++q) {
        WGridPutCellCheckBox(grid, 1, q, on);
        for (int c = 2; c <= 3; ++c) WGridStateCell(grid, c, q, on ? Field_Enabled : Field_Read_Only);
      }
    } else if (grid == kSchGrid || grid == kAtmGrid) {
      // The same single choice as above, here with a phase in each column.
      WGridGetCellCheckBox(grid, col, row, on);
      if (on)
        for (int r = 1; r <= Grid_Rows(grid); ++r)
          if (r != row) WGridPutCellCheckBox(grid, col, r, 0);
    } else if (grid == kDisGrid && (col == 1 || col == 4)) {
      // Both boxes are read because the distances stay open as long as either is ticked; clearing
      // GC with BVS still on must not lock them.
      int gc = 0, bv = 0;
      WGridGetCellCheckBox(grid, 1, row, gc);
      WGridGetCellCheckBox(grid, 4, row, bv);
      WGridStateCell(grid, 2, row, gc || bv ? Field_Enabled : Field_Read_Only);
      WGridStateCell(grid, 3, row, gc || bv ? Field_Enabled : Field_Read_Only);
      for (int c = 5; c <= 7 + max_cations + max_anions; ++c) WGridStateCell(grid, c, row, bv ? Field_Enabled : Field_Read_Only);
    } else if (grid == kPlotGrid && col == 1) {
      // Unlike the SAV grid, only the clicked pattern changes.
      WGridGetCellCheckBox(grid, 1, row, on);
      for (int c = 2; c <= 3; ++c) WGridStateCell(grid, c, row, on ? Field_Enabled : Field_Read_Only);
    }
  };
  ev.ok = [&]() {
    // Read every page first: limits that do not read keep the dialog open, nothing stored.
    struct Limits {
      // Stays false for an entry that the map creates on lookup, which is how the storing steps
      // tell that there are no new limits.
      bool read = false;
      float lo = 0, hi = 0;
    };
    std::map<Column_Key, Limits> limits;
    for (int q = 1; q <= npatt; ++q)
      for (auto [page, grid] : {std::pair{kSavPage, kSavGrid}, {kPlotPage, kPlotGrid}}) {
        WDialogSelect(page);
        int on = 0;
        WGridGetCellCheckBox(grid, 1, q, on);
        // Limits of a pattern that is switched off are not checked, so blank or reversed ones
        // there do not keep the dialog open.
        if (!on) continue;
        const bool edited = range_text(page, grid, q, 2) != range_shown[{grid, 2 * q}] ||
                            range_text(page, grid, q, 3) != range_shown[{grid, 2 * q + 1}];
        if (!edited) continue;
        Kit_Clear_Error();
        double lo = 0, hi = 0;
        WGridGetCellReal(grid, 2, q, lo);
        WGridGetCellReal(grid, 3, q, hi);
        // Written as a negated comparison so that equal limits are refused too: 10 to 10 is an
        // error, 10 to 10.5 is accepted.
        if (Kit_Error() != Err_None || !(lo < hi)) {
          gemlat::Error_Message("The 2theta limits of pattern " + std::to_string(q) + " are undefined or out of order");
          WDialogSelect(kOutput);
          return false;
        }
        limits[{grid, q}] = {true, static_cast<float>(lo), static_cast<float>(hi)};
      }
    // The last step that can refuse, and on success the first that writes. It must come after the
    // check of the limits and before the changes to the header.
    if (!store_phases()) return false;
    // Reads a pattern column again and leaves its page selected, so code that follows must select
    // the page it needs.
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
        // Ls2 4 means the plot on screen and shows as a clear box in row 2. An edit elsewhere in
        // the column must not wipe it, so 4 gives way only when row 2 is ticked.
        if (p.Ls2 != 4 || b[1]) p.Ls2 = b[1];
        p.Ls3 = b[2];
        // A clear box resets Ipr only from 1, because 2 and 3 are choices of the SUB page that
        // this page does not show.
        if (b[3] || p.Ipr == 1) p.Ipr = b[3];
        p.Ioc = b[5] ? 2 : b[4] ? 1 : 0;
      }
      if (edited(kSumPage, kSumGrid, q)) p.Ana = column(kSumPage, kSumGrid, q)[0] ? 1 : 0;
      if (edited(kBacPage, kBacGrid, q)) {
        const int r = Ticked_Row(column(kBacPage, kBacGrid, q));
        // Rows 1 and 2 are stored as Ppl 2 and 3, the reverse of value_rows, and no tick as 0.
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
        // Rows 1 and 2 are Ipr 2 and 3. This follows the OUT page, so a tick here wins over an Ipr
        // of 1 set there, while clearing removes only 2 and 3.
        if (r > 0) p.Ipr = r + 1;
        else if (p.Ipr >= 2) p.Ipr = 0;
      }
      // The plot on screen.
      WDialogSelect(kPlotPage);
      int plot = 0;
      WGridGetCellCheckBox(kPlotGrid, 1, q, plot);
      // Ls2 is touched only if the plot box changed. Ticking it puts 4 over whatever the OUT page
      // stored above.
      if (plot != range_box[{kPlotGrid, q}]) p.Ls2 = plot ? 4 : 0;
      // New limits count only for a pattern whose plot is on; otherwise the model keeps its range.
      if (plot && limits[{kPlotGrid, q}].read)
        tail.Plot_Range[static_cast<std::size_t>(q - 1)] = {limits[{kPlotGrid, q}].lo, limits[{kPlotGrid, q}].hi};
    }
    // The simulated pattern: ticked for any pattern gives Dum 1; all cleared takes it away.
    bool sim_edited = false, sim_any = false;
    // All patterns are gone through before deciding, since Dum is one value for the run and a tick
    // in any column is enough.
    for (int q = 1; q <= npatt; ++q) {
      sim_edited = sim_edited || edited(kSimPage, kSimGrid, q);
      sim_any = sim_any || column(kSimPage, kSimGrid, q)[0] != 0;
    }
    if (sim_edited) {
      // Clearing all boxes takes away only a Dum of 1; another value belongs to something this
      // page does not show.
      if (sim_any) h.Dum = 1;
      else if (h.Dum == 1) h.Dum = 0;
    }
    WDialogSelect(kOutPage);
    int sho = 0, mat = 0;
    WDialogGetCheckBox(kSho, sho);
    WDialogGetMenu(kMat, mat);
    if (sho != sho_shown) h.Sho = sho;
    // Menu items 1, 2, 3 go back to 0, 1, 2, and the lower bound keeps a menu without a selection
    // from giving -1.
    if (mat != mat_shown) h.Mat = std::max(mat - 1, 0);
    // The frame.
    WDialogSelect(kOutput);
    int pcr = 0, classical = 0, summary = 0, cif = 0, sym = 0;
    WDialogGetMenu(kPcrUpdate, pcr);
    WDialogGetCheckBox(kClassical, classical);
    WDialogGetCheckBox(kRpaSummary, summary);
    WDialogGetCheckBox(kRpaCif, cif);
    WDialogGetCheckBox(kSym, sym);
    // A Pcr other than 1 or 2 was shown as item 2 and is still there if the menu was left alone.
    if (pcr != pcr_shown) h.Pcr = pcr == 2 ? 2 : 1;
    if (classical != classical_shown) {
      h.Single_Pattern_Layout = classical != 0;
      // The prefix is looked for where it stands: at the start of the title.
      const bool has = h.Title.compare(0, 4, "COMM") == 0;
      // The cut limits the growth to 150 characters, or to the old length if that was greater. A
      // title of 148 would become 153 and loses its last three; one of 40 becomes 45 and is kept
      // whole.
      if (classical && !has) h.Title = ("COMM " + h.Title).substr(0, std::max<std::size_t>(h.Title.size(), 150));
      // The blank after the prefix goes with it when there is one, so adding the prefix and taking
      // it off again restores a short title exactly.
      if (!classical && has) h.Title = h.Title.substr(h.Title.compare(0, 5, "COMM ") == 0 ? 5 : 4);
    }
    bool sav_edited = false, sav_any = false;
    for (int q = 1; q <= npatt; ++q) {
      WDialogSelect(kSavPage);
      int on = 0;
      WGridGetCellCheckBox(kSavGrid, 1, q, on);
      sav_edited = sav_edited || on != range_box[{kSavGrid, q}];
      sav_any = sav_any || on;
      // Runs after the plot limits were stored, so for a pattern edited on both pages these
      // remain.
      if (on && limits[{kSavGrid, q}].read)
        tail.Plot_Range[static_cast<std::size_t>(q - 1)] = {limits[{kSavGrid, q}].lo, limits[{kSavGrid, q}].hi};
    }
    // Rpa is worked out anew only if one of its three sources changed, which keeps a value such as
    // -2 that shows merely as a ticked CIF box.
    if (summary != summary_shown || cif != cif_shown || sav_edited) {
      // The order of these assignments sets the precedence: CIF over summary over reflection list.
      // SAV boxes that were ticked before the summary was chosen therefore give 1, not 2.
      h.Rpa = 0;
      if (sav_any) h.Rpa = 2;
      if (summary) h.Rpa = 1;
      if (cif) h.Rpa = -1;
    }
    // The box shows any Sym of 1 or more as ticked, so a larger number is lost only when the box
    // is changed.
    if (sym != sym_shown) h.Sym = sym;
    WDialogSelect(kOutput);
    return true;
  };
  // Filling the pages moved the selection about, so the frame is selected again before the dialog
  // runs.
  WDialogSelect(kOutput);
  Run_Dialog(kOutput, "dialog_output.htm", ev);
}

}  // namespace cardel
