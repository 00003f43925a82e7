// The constant-wavelength fit dialog.
#include "plot/fit/cw_fit_dialog.h"

#include <array>
#include <cmath>

#include "platform/kit/message_windows.h"
#include "lib/peaks/axial_peak_shapes.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "plot/fit/cw_peak_fit.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/io/irf_reader.h"
#include "plot/ops/detection.h"

namespace grafel {

namespace {

// Builds the start values of a constant-wavelength peak fit and lets the user edit them in dialog
// 170. Prepare_CW_Fit_Setup fills the shared Fit_Setup() from the plot's Calc_Lists().
// Setup_CW_Fit_Dialog copies both objects first, calls it, shows the values and runs a modal-style
// message loop. Button edits touch the grid cells only. After OK the cells are read back into the
// set-up, and Fill_CW_Fit_Vector runs last because it needs the final values. Cancel, a closed
// window or a bad wavelength, profile or asymmetry field puts both saved copies back.
constexpr int kDlg = 170;
// These grids are addressed by column and row numbers that start at 1, so the column lists in
// Register_CW_Fit_Dialog and the cell calls in Setup_CW_Fit_Dialog must change together.
constexpr int kBkg = 1624, kWave = 1614, kProf = 1615, kAsym = 1619, kPeaks = 1625;

std::vector<kit::Grid_Column> Cols(std::initializer_list<std::pair<kit::Column_Kind, const char*>> c) {
  std::vector<kit::Grid_Column> v;
  for (auto& [k, cap] : c) v.push_back({.kind = k, .caption = cap, .format = k == kit::Col_Real ? "(F12.6)" : ""});
  return v;
}

}  // namespace

// The order of the columns given here is a contract with Setup_CW_Fit_Dialog, which finds cells by
// number and not by caption. Moving a column without changing that function would put a value into
// the wrong parameter.
void Register_CW_Fit_Dialog() {
  using kit::Col_Check_Box, kit::Col_Real;
  auto push = [](int id, const char* cap) { return kit::Control_Row{.id = id, .kind = kit::Ctl_Push_Button, .caption = cap}; };
  // The profile grid alternates value and check box, so parameter k (from 0) has its value in
  // column 2k+1 and its box in 2k+2. Eta0 is k = 4 and so uses columns 9 and 10. The three radio
  // buttons share group 1 and are read back as 1, 2 or 3 in the order listed.
  const kit::Dialog_Resource d = {
      kDlg,
      "Starting parameters for CWL data profile fitting procedure",
      {{.id = 1012, .kind = kit::Ctl_Label, .caption = "Number of Cycles:"},
       {.id = 1612, .kind = kit::Ctl_Integer_Spinner, .lo = 0, .hi = 1000},
       {.id = 1383, .kind = kit::Ctl_Group_Box, .caption = "IRF / IPC File"},
       {.id = 1621, .kind = kit::Ctl_Radio, .caption = "None", .group = 1, .value = 1},
       {.id = 1622, .kind = kit::Ctl_Radio, .caption = "Create .IRF File", .group = 1},
       {.id = 1623, .kind = kit::Ctl_Radio, .caption = "Create .IPC File", .group = 1},
       {.id = 1019, .kind = kit::Ctl_Group_Box, .caption = "Background Information"},
       {.id = kBkg, .kind = kit::Ctl_Grid, .columns = Cols({{Col_Real, "2Theta"}, {Col_Real, "Background"}, {Col_Check_Box, "Refine"}})},
       {.id = 1056, .kind = kit::Ctl_Group_Box, .caption = "Wavelength"},
       {.id = kWave, .kind = kit::Ctl_Grid,
        .columns = Cols({{Col_Real, "Lambda1"}, {Col_Real, "Lambda2"}, {Col_Real, "Ratio"}, {Col_Check_Box, "Refine"}}), .rows = 1},
       {.id = 1111, .kind = kit::Ctl_Group_Box, .caption = "General Profile Parameters"},
       {.id = kProf, .kind = kit::Ctl_Grid,
        .columns = Cols({{Col_Real, "U"}, {Col_Check_Box, ""}, {Col_Real, "V"}, {Col_Check_Box, ""}, {Col_Real, "W"},
                         {Col_Check_Box, ""}, {Col_Real, "Z"}, {Col_Check_Box, ""}, {Col_Real, "Eta0"}, {Col_Check_Box, ""},
                         {Col_Real, "X"}, {Col_Check_Box, ""}}),
        .rows = 1},
       {.id = 1382, .kind = kit::Ctl_Group_Box, .caption = "Asymmetry Parameters"},
       {.id = kAsym, .kind = kit::Ctl_Grid,
        .columns = Cols({{Col_Real, "S_L"}, {Col_Check_Box, ""}, {Col_Real, "D_L"}, {Col_Check_Box, ""}}), .rows = 1},
       {.id = 1113, .kind = kit::Ctl_Group_Box, .caption = "Peaks Parameters"},
       {.id = kPeaks, .kind = kit::Ctl_Grid,
        .columns = Cols({{Col_Check_Box, "Active"}, {Col_Real, "2Theta"}, {Col_Check_Box, ""}, {Col_Real, "Intensity"},
                         {Col_Check_Box, ""}, {Col_Real, "Shift-FWHM"}, {Col_Check_Box, ""}, {Col_Real, "Shift-Eta"},
                         {Col_Check_Box, ""}})},
       {.id = 1385, .kind = kit::Ctl_Group_Box, .caption = "IRF  File"},
       {.id = 1632, .kind = kit::Ctl_Edit},
       push(1050, "Load IRF file"),
       push(1718, "Vary all backg. points"),
       push(1719, "Fix all backg. points"),
       push(1727, "Vary all 2Theta_Positions"),
       push(1728, "Fix all 2Theta_Positions"),
       push(1729, "Vary all Shift-FWHM"),
       push(1730, "Fix all Shift-FWHM"),
       push(1731, "Vary all Shift-ETA"),
       push(1732, "Fix all Shift-ETA"),
       push(1733, "Fix all Shifts"),
       push(1726, "Nullify all Shifts"),
       {.id = 1737, .kind = kit::Ctl_Check_Box, .caption = "Save Calculated Pattern"},
       {.id = 1738, .kind = kit::Ctl_Check_Box, .caption = "Plot Individual Peaks"},
       {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK/Start Refinement", .flags = kit::Ctl_Default},
       {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}};
  kit::Register_Dialogs(std::span<const kit::Dialog_Resource>(&d, 1));
}

// Works on the shared set-up directly and may also rewrite the plot's background list, so a caller
// that wants to undo it must copy both beforehand. The tables it fills are used from index 1.
bool Prepare_CW_Fit_Setup(std::string& message) {
  Peak_Fit_Setup& s = Fit_Setup();
  Calculation_Lists& cl = Calc_Lists();
  if (cl.nbkg_points < 1) {
    message = "ERROR: The background line is not yet selected!";
    return false;
  }
  // An empty plot list leaves the peak count of the set-up alone, so peaks that came from a peak
  // file can still be fitted. A longer list is cut at Max_Fit_Peaks.
  if (cl.npeaks > 0) s.Npeak = std::min(cl.npeaks, Max_Fit_Peaks);
  if (s.Npeak == 0) {
    message = "ERROR: No peak has been selected!";
    return false;
  }
  // Peaks the plot selected and the set-up does not hold yet take their place from the list.
  if (!s.Pik_File_Read && !s.Fit_Results_Present)
    for (int k = 1; k <= s.Npeak; ++k) {
      Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
      // Only a changed position replaces an entry. A peak that is already held at exactly this
      // position keeps its widths, shifts and refinement codes when the dialog is opened again.
      if (cl.npeaks >= k && p.position != cl.peak_list[static_cast<std::size_t>(k)][0]) {
        p = Fit_Peak_Type{};
        p.position = cl.peak_list[static_cast<std::size_t>(k)][0];
        // A list row holds position, height and the background under the peak. A height of 1200
        // over a background of 200 gives a start intensity of 1000, which is still a height and
        // not an area.
        p.intensity = cl.peak_list[static_cast<std::size_t>(k)][1] - cl.peak_list[static_cast<std::size_t>(k)][2];
        p.active = 1;
        // The codes stand for position, intensity, width shift and eta shift in that order, so a
        // new peak starts with position and intensity refined and both shifts fixed.
        p.codes = {1, 1, 0, 0, 0, 0};
      }
    }
  // With three or more points the user's line is taken as it is, up to Max_Fit_Background points.
  // Only x and y are copied, so the refinement code of a point stays what the set-up held.
  if (cl.nbkg_points >= 3) {
    s.Nbac = std::min(cl.nbkg_points, Max_Fit_Background);
    for (int i = 1; i <= s.Nbac; ++i) {
      auto& b = s.bkg[static_cast<std::size_t>(i)];
      b.x = cl.bkg_points[static_cast<std::size_t>(i)][0];
      b.y = cl.bkg_points[static_cast<std::size_t>(i)][1];
    }
    // The fit range runs from the first to the last background point, so these must follow the
    // copy above. When the list was cut, the range ends at the last point kept.
    s.Ang_init = s.bkg[1].x;
    s.y_init = s.bkg[1].y;
    s.Ang_fin = s.bkg[static_cast<std::size_t>(s.Nbac)].x;
  } else {
    // The background line's ends and, between them, every second selected peak's position
    // and the background under it.
    const float x0 = cl.bkg_points[1][0], y0 = cl.bkg_points[1][1];
    const float x1 = cl.bkg_points[static_cast<std::size_t>(cl.nbkg_points)][0];
    const float y1 = cl.bkg_points[static_cast<std::size_t>(cl.nbkg_points)][1];
    // A stored start of 0 counts as not set. With the line starting at 10, a stored 0 gives 10,
    // while a stored 8 widens the range to 8. The end of the range is widened in the same way by
    // the larger value.
    s.Ang_init = std::min(x0, s.Ang_init > 0 ? s.Ang_init : x0);
    s.Ang_fin = std::max(x1, s.Ang_fin);
    int n = 1;
    s.bkg[1] = {s.Ang_init, y0, 1};
    // The bound leaves one place for the end point added after the loop. Five peaks contribute
    // numbers 1, 3 and 5, which together with the two ends makes five background points.
    for (int k = 1; k <= cl.npeaks && n < Max_Fit_Background - 1; k += 2)
      s.bkg[static_cast<std::size_t>(++n)] = {cl.peak_list[static_cast<std::size_t>(k)][0], cl.peak_list[static_cast<std::size_t>(k)][2], 1};
    s.bkg[static_cast<std::size_t>(++n)] = {s.Ang_fin, y1, 1};
    s.Nbac = n;
    // The built points go back to the plot's list so that both hold the same line. If there are
    // three or more, the next call takes them through the branch above.
    cl.nbkg_points = n;
    for (int i = 1; i <= n; ++i) cl.bkg_points[static_cast<std::size_t>(i)] = {s.bkg[static_cast<std::size_t>(i)].x, s.bkg[static_cast<std::size_t>(i)].y};
  }
  return true;
}

// The flag starts as true and is cleared only in the last statement, so each early return counts
// as cancelled without further work.
void Setup_CW_Fit_Dialog(bool& cancelled, const std::function<void(const std::string&)>& error) {
  cancelled = true;
  auto err = [&](const std::string& m) {
    if (error) error(m);
    else gemlat::Error_Message(m);
  };
  // Cancel leaves the set-up and the plot's lists as they were before the dialog opened.
  const Peak_Fit_Setup saved_setup = Fit_Setup();
  // Both copies are taken before Prepare_CW_Fit_Setup runs, because it can change the set-up and
  // the background list alike.
  const Calculation_Lists saved_lists = Calc_Lists();
  auto restore = [&] {
    Fit_Setup() = saved_setup;
    Calc_Lists() = saved_lists;
  };
  std::string message;
  if (!Prepare_CW_Fit_Setup(message)) {
    restore();
    return err(message);
  }
  gemlat::Init_Gauss_Legendre_Tables();
  // The resource is registered on first use only; later calls find it by its number.
  if (!kit::Find_Dialog_Resource(kDlg)) Register_CW_Fit_Dialog();
  Peak_Fit_Setup& s = Fit_Setup();
  kit::WDialogLoad(kDlg);
  kit::WDialogPutInteger(1612, s.Cycles_Entered);
  // The choice of output file is not remembered: the button goes back to None and both flags are
  // cleared with it, so a file has to be asked for again in each session of the dialog.
  kit::WDialogPutRadioButton(1621);
  s.Create_Irf = s.Create_Ipc = false;
  // The two display boxes show the flags shared with the time-of-flight dialog.
  kit::WDialogPutCheckBox(1737, s.Save_Calculated ? 1 : 0);
  kit::WDialogPutCheckBox(1738, s.Plot_Individual ? 1 : 0);
  // The grid shows at least two rows, but only rows 1 to Nbac are filled here and read back on OK.
  kit::WGridRows(kBkg, std::max(s.Nbac, 2));
  for (int i = 1; i <= s.Nbac; ++i) {
    kit::WGridPutCellReal(kBkg, 1, i, s.bkg[static_cast<std::size_t>(i)].x);
    kit::WGridPutCellReal(kBkg, 2, i, s.bkg[static_cast<std::size_t>(i)].y);
    kit::WGridPutCellCheckBox(kBkg, 3, i, s.bkg[static_cast<std::size_t>(i)].code != 0);
  }
  kit::WGridPutCellReal(kWave, 1, 1, s.Lambda1);
  kit::WGridPutCellReal(kWave, 2, 1, s.Lambda2);
  kit::WGridPutCellReal(kWave, 3, 1, s.ratio);
  kit::WGridPutCellCheckBox(kWave, 4, 1, s.ratio_code != 0);
  // The six values keep the order U, V, W, Z, Eta0, X of the grid, which is also the order in
  // which the fit expects them in its parameter vector.
  for (int k = 0; k < 6; ++k) {
    kit::WGridPutCellReal(kProf, 2 * k + 1, 1, s.glb[static_cast<std::size_t>(k)]);
    kit::WGridPutCellCheckBox(kProf, 2 * k + 2, 1, s.glb_code[static_cast<std::size_t>(k)] != 0);
  }
  kit::WGridPutCellReal(kAsym, 1, 1, s.S_L);
  kit::WGridPutCellCheckBox(kAsym, 2, 1, s.S_L_code != 0);
  kit::WGridPutCellReal(kAsym, 3, 1, s.D_L);
  kit::WGridPutCellCheckBox(kAsym, 4, 1, s.D_L_code != 0);
  // With two peaks the grid still has five rows. Rows 3 to 5 get cell state 2 in their nine
  // columns and no values, and the OK branch does not read them.
  const int prow = std::max(s.Npeak, 5);
  kit::WGridRows(kPeaks, prow);
  for (int k = 1; k <= prow; ++k) {
    if (k > s.Npeak) {
      for (int c = 1; c <= 9; ++c) kit::WGridStateCell(kPeaks, c, k, 2);
      continue;
    }
    const Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    // The intensity as stored after a peak file or a fit, else estimated from the height and
    // the search's width.
    const float inten = (s.Pik_File_Read || s.Fit_Results_Present) ? p.intensity : p.intensity * 1.6064467f * p.fwhm_estimate;
    kit::WGridPutCellCheckBox(kPeaks, 1, k, p.active > 0);
    kit::WGridPutCellReal(kPeaks, 2, k, p.position);
    kit::WGridPutCellCheckBox(kPeaks, 3, k, p.codes[0] != 0);
    // The estimate multiplies height, width and a constant, so a height of 1000 and a width of 0.1
    // show about 160.6. Without a width estimate the product is 0, and the height itself is shown
    // so that the peak does not start at nothing.
    kit::WGridPutCellReal(kPeaks, 4, k, inten > 0 || s.Pik_File_Read || s.Fit_Results_Present ? inten : p.intensity);
    kit::WGridPutCellCheckBox(kPeaks, 5, k, p.codes[1] != 0);
    kit::WGridPutCellReal(kPeaks, 6, k, p.shift_width);
    kit::WGridPutCellCheckBox(kPeaks, 7, k, p.codes[2] != 0);
    kit::WGridPutCellReal(kPeaks, 8, k, p.shift_eta);
    kit::WGridPutCellCheckBox(kPeaks, 9, k, p.codes[3] != 0);
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // The loop ends in two ways: by returning after a restore, or by the break on button 1 that
  // leads to the accepting part below.
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    // A message kind of 0 is treated like a close request, so the loop cannot spin when no message
    // comes.
    if (kind == 0 || kind == kit::Msg_Close_Request) {
      kit::WDialogUnload(kDlg);
      return restore();
    }
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(kDlg);
    const int b = msg.value1;
    // Writes one value into a whole check box column. The set-up itself is untouched until OK, so
    // these mass changes vanish on Cancel.
    auto column = [&](int grid, int col, int rows, int v) {
      for (int r = 1; r <= rows; ++r) kit::WGridPutCellCheckBox(grid, col, r, v);
    };
    // In each pair the first button ticks the column and the second clears it; the comparison
    // itself gives the 1 or 0 that is written.
    if (b == 1718 || b == 1719) column(kBkg, 3, s.Nbac, b == 1718);
    else if (b == 1727 || b == 1728) column(kPeaks, 3, s.Npeak, b == 1727);
    else if (b == 1729 || b == 1730) column(kPeaks, 7, s.Npeak, b == 1729);
    else if (b == 1731 || b == 1732) column(kPeaks, 9, s.Npeak, b == 1731);
    else if (b == 1733) {
      column(kPeaks, 7, s.Npeak, 0);
      column(kPeaks, 9, s.Npeak, 0);
    } else if (b == 1726) {
      // Only the two shift values are zeroed. Their refinement boxes keep their state, so a ticked
      // shift is still refined, starting from 0.
      for (int r = 1; r <= s.Npeak; ++r) {
        kit::WGridPutCellReal(kPeaks, 6, r, 0.0);
        kit::WGridPutCellReal(kPeaks, 8, r, 0.0);
      }
    } else if (b == 1050) {
      // Starting values from a resolution file: the wavelengths and ratio, the asymmetry, and
      // the first line of six numbers as U, V, W, X, Eta0, Z.
      if (Load_Irf_For_Fit(1632, err, false)) {
        const Irf_Resolution_Type& irf = Irf_Resolution;
        // Each part of the file is copied only if its flag says it was found; cells for absent
        // parts keep what the user had. Refinement boxes are not changed by loading.
        if (irf.wave)
          for (int c = 0; c < 3; ++c) kit::WGridPutCellReal(kWave, c + 1, 1, irf.wavelengths[static_cast<std::size_t>(c)]);
        if (irf.asym) {
          kit::WGridPutCellReal(kAsym, 1, 1, irf.asymmetry[0]);
          kit::WGridPutCellReal(kAsym, 3, 1, irf.asymmetry[1]);
        }
        if (irf.six) {
          const auto& v = irf.six_values[0];
          // The file's fourth and sixth numbers trade places in the grid: X goes to column 11 and
          // Z to column 7. Copying them straight through would swap the two.
          const int column[6] = {1, 3, 5, 11, 9, 7};   // U, V, W, X, Eta0, Z
          for (int q = 0; q < 6; ++q) kit::WGridPutCellReal(kProf, column[q], 1, v[static_cast<std::size_t>(q)]);
        }
      }
    } else if (b == 2) {
      kit::WDialogUnload(kDlg);
      return restore();
    } else if (b == 1) {
      break;
    }
  }
  // Accepting.
  int cyc = 0;
  kit::WDialogGetInteger(1612, cyc);
  // The cycle count goes both to the conditions of the least-squares run and to the set-up, which
  // shows it again the next time the dialog opens.
  Fit_Conditions().ncyc = cyc;
  s.Cycles_Entered = cyc;
  int radio = 1;
  kit::WDialogGetRadioButton(1621, radio);
  s.Create_Irf = radio == 2;
  s.Create_Ipc = radio == 3;
  int box = 0;
  kit::WDialogGetCheckBox(1738, box);
  s.Plot_Individual = box != 0;
  kit::WDialogGetCheckBox(1737, box);
  s.Save_Calculated = box != 0;
  // A cell whose text is no number leaves its value and marks the kit's error: each row is
  // read with the error cleared first and judged by it afterwards.
  auto row_bad = [] { return kit::Kit_Error() != 0; };
  for (int i = 1; i <= s.Nbac; ++i) {
    // The variables start with the stored values, so a cell that cannot be read leaves the old
    // number in place.
    float x = s.bkg[static_cast<std::size_t>(i)].x, y = s.bkg[static_cast<std::size_t>(i)].y;
    int c = 0;
    // Without this reset, one unreadable row would leave the error set and make the following rows
    // look bad too.
    kit::Kit_Clear_Error();
    kit::WGridGetCellReal(kBkg, 1, i, x);
    kit::WGridGetCellReal(kBkg, 2, i, y);
    const bool bad = row_bad() || !std::isfinite(x) || !std::isfinite(y);
    kit::WGridGetCellCheckBox(kBkg, 3, i, c);
    if (bad) {
      // A bad background row does not stop the reading. It is reported and its point is held fixed
      // in the fit by code 0.
      err(" Error in the Background parameters on line: " + fortio::Format("(I4)", i) + "!");
      c = 0;
    }
    s.bkg[static_cast<std::size_t>(i)] = {x, y, c};
  }
  // Used for the single-row grids, whose values apply to the whole pattern. Unlike a bad
  // background or peak row, an error there gives up the dialog, undoes what was already read and
  // leaves the flag at cancelled.
  auto cancel = [&](const char* message) {
    kit::WDialogUnload(kDlg);
    restore();
    err(message);
  };
  float l1 = s.Lambda1, l2 = s.Lambda2, ratio = s.ratio;
  int rc = 0;
  kit::Kit_Clear_Error();
  kit::WGridGetCellReal(kWave, 1, 1, l1);
  kit::WGridGetCellReal(kWave, 2, 1, l2);
  kit::WGridGetCellReal(kWave, 3, 1, ratio);
  if (row_bad() || !std::isfinite(l1) || !std::isfinite(l2) || !std::isfinite(ratio))
    return cancel(" Error in the wavelength fields!");
  kit::WGridGetCellCheckBox(kWave, 4, 1, rc);
  // The values are stored together only after the whole row has passed the check.
  s.Lambda1 = l1;
  s.Lambda2 = l2;
  s.ratio = ratio;
  s.ratio_code = rc;
  // The six numbers are read into a copy, so the set-up takes either the full row or nothing.
  std::array<float, 6> g = s.glb;
  kit::Kit_Clear_Error();
  for (int k = 0; k < 6; ++k) kit::WGridGetCellReal(kProf, 2 * k + 1, 1, g[static_cast<std::size_t>(k)]);
  bool bad = row_bad();
  for (float v : g) bad = bad || !std::isfinite(v);
  if (bad) return cancel(" Errors in the Profiles parameters!");
  s.glb = g;
  for (int k = 0; k < 6; ++k) kit::WGridGetCellCheckBox(kProf, 2 * k + 2, 1, s.glb_code[static_cast<std::size_t>(k)]);
  float sl = s.S_L, dl = s.D_L;
  kit::Kit_Clear_Error();
  kit::WGridGetCellReal(kAsym, 1, 1, sl);
  kit::WGridGetCellReal(kAsym, 3, 1, dl);
  if (row_bad() || !std::isfinite(sl) || !std::isfinite(dl)) return cancel(" Errors in the Asymmetry parameters!");
  s.S_L = sl;
  s.D_L = dl;
  kit::WGridGetCellCheckBox(kAsym, 2, 1, s.S_L_code);
  kit::WGridGetCellCheckBox(kAsym, 4, 1, s.D_L_code);
  for (int k = 1; k <= s.Npeak; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    kit::Kit_Clear_Error();
    kit::WGridGetCellReal(kPeaks, 2, k, p.position);
    kit::WGridGetCellReal(kPeaks, 4, k, p.intensity);
    kit::WGridGetCellReal(kPeaks, 6, k, p.shift_width);
    kit::WGridGetCellReal(kPeaks, 8, k, p.shift_eta);
    const bool bad_peak = row_bad() || !std::isfinite(p.position) || !std::isfinite(p.intensity) ||
                          !std::isfinite(p.shift_width) || !std::isfinite(p.shift_eta);
    if (bad_peak) {
      // The peak keeps its row but leaves the fit.
      err(" Error in the Peak parameters on line: " + fortio::Format("(I4)", k) + "!");
      p.active = 0;
      p.codes.fill(0);
      continue;
    }
    int a = 0;
    kit::WGridGetCellCheckBox(kPeaks, 1, k, a);
    p.active = a;
    // Boxes in columns 3, 5, 7 and 9 map to codes 0 to 3: position, intensity, width shift and eta
    // shift.
    for (int q = 0; q < 4; ++q) kit::WGridGetCellCheckBox(kPeaks, 3 + 2 * q, k, p.codes[static_cast<std::size_t>(q)]);
  }
  kit::WDialogUnload(kDlg);
  // Must follow the last write to the set-up, since the vector is what the fit refines.
  Fill_CW_Fit_Vector();
  cancelled = false;
}

}  // namespace grafel
