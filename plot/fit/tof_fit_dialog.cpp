// The time-of-flight fit dialog.
#include "plot/fit/tof_fit_dialog.h"

#include <cmath>

#include "platform/kit/message_windows.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/io/irf_reader.h"
#include "plot/fit/tof_peak_fit.h"
#include "plot/ops/detection.h"

namespace grafel {

namespace {
// Builds the dialog that gathers starting values for a time-of-flight peak fit and turns them into
// a parameter vector. The setup routine copies the shared fit set-up and the plot's lists, fills
// gaps with proposals, shows the copies in three grids and runs its own message loop until the
// user accepts or leaves. On OK the grids are read back, the copies replace the shared data, and
// only then is the vector filled, because that step reads the shared set-up. The cell addresses
// used in the setup routine depend on the column order fixed at registration.
constexpr int kDlg = 178;
constexpr int kBkg = 1052, kGlb = 1053, kPeaks = 1630;
}  // namespace

// Lays out the grids as pairs of a value column and a check box that holds its refinement code. In
// the global grid value k (from 0) sits in column 2k+1 and its box in 2k+2. The peak grid starts
// with the Active box, so value q sits in column 2+2q and its box in 3+2q: Shift-sigma (q = 2) has
// columns 6 and 7. Inserting a column shifts the numbers written out in the setup routine.
void Register_TOF_Fit_Dialog() {
  using kit::Col_Check_Box, kit::Col_Real;
  auto col = [](kit::Column_Kind k, const char* c) { return kit::Grid_Column{.kind = k, .caption = c, .format = k == kit::Col_Real ? "(F12.4)" : ""}; };
  auto push = [](int id, const char* cap) { return kit::Control_Row{.id = id, .kind = kit::Ctl_Push_Button, .caption = cap}; };
  std::vector<kit::Grid_Column> glb, pk;
  for (const char* n : {"alpha", "beta", "Sig-2", "Sig-1", "Sig-0", "eta"}) {
    glb.push_back(col(Col_Real, n));
    glb.push_back(col(Col_Check_Box, ""));
  }
  pk.push_back(col(Col_Check_Box, "Active"));
  for (const char* n : {"TOF", "Intensity", "Shift-sigma", "Shift-alpha", "Shift-beta", "Shift-eta"}) {
    pk.push_back(col(Col_Real, n));
    pk.push_back(col(Col_Check_Box, ""));
  }
  const kit::Dialog_Resource d = {
      kDlg,
      "Starting parameters for TOF data profile fitting procedure",
      {{.id = 1010, .kind = kit::Ctl_Label, .caption = "Number of Cycles:"},
       {.id = 1051, .kind = kit::Ctl_Integer_Spinner, .lo = 0, .hi = 1000},
       {.id = 1385, .kind = kit::Ctl_Group_Box, .caption = "IRF  File"},
       {.id = 1035, .kind = kit::Ctl_Edit},
       push(1050, "Load IRF file"),
       {.id = 1011, .kind = kit::Ctl_Label, .caption = "d to TOF Coeff:"},
       {.id = 1631, .kind = kit::Ctl_Real_Edit, .format = "(F12.4)"},
       {.id = 1019, .kind = kit::Ctl_Group_Box, .caption = "Background Information"},
       {.id = kBkg, .kind = kit::Ctl_Grid, .columns = {col(Col_Real, "TOF"), col(Col_Real, "Background"), col(Col_Check_Box, "Refine")}},
       {.id = 1111, .kind = kit::Ctl_Group_Box, .caption = "Global Profile Parameters"},
       {.id = kGlb, .kind = kit::Ctl_Grid, .columns = glb, .rows = 1},
       {.id = 1113, .kind = kit::Ctl_Group_Box, .caption = "Peaks Parameters"},
       {.id = kPeaks, .kind = kit::Ctl_Grid, .columns = pk},
       push(1718, "Vary all backg. points"),
       push(1719, "Fix all backg. points"),
       push(1723, "Vary all TOF_Positions"),
       push(1724, "Fix all TOF_Positions"),
       push(1720, "Vary all Shift-Sigma"),
       push(1721, "Fix all Shift-Sigma"),
       push(1722, "Fix all Shifts"),
       push(1725, "Fix All Parameters"),
       push(1726, "Nullify all Shifts"),
       {.id = 1737, .kind = kit::Ctl_Check_Box, .caption = "Save Calculated Pattern"},
       {.id = 1738, .kind = kit::Ctl_Check_Box, .caption = "Plot Individual Peaks"},
       {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK/Start Refinement", .flags = kit::Ctl_Default},
       {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}};
  kit::Register_Dialogs(std::span<const kit::Dialog_Resource>(&d, 1));
}

// Blocks the caller until the dialog ends. The error flag is raised first and lowered as the last
// step, so each early return, Cancel included, reports that no fit is ready.
void Setup_TOF_Fit_Dialog(bool& error, bool& peaks_detected, const std::function<void(const std::string&)>& show_error) {
  error = true;
  auto err = [&](const std::string& m) {
    if (show_error) show_error(m);
    else gemlat::Error_Message(m);
  };
  Calculation_Lists& cl = Calc_Lists();
  // The dialog works on copies: only OK stores them.
  Peak_Fit_Setup s = Fit_Setup();
  Calculation_Lists lists = cl;
  bool renewed = peaks_detected;
  if (lists.nbkg_points < 1) return err("ERROR: The background line is not yet selected!");
  // With an empty peak list the peak count of the previous set-up stays in force, so an earlier
  // set of peaks can be edited again. The count is capped because the peak array has a fixed size.
  if (lists.npeaks > 0) s.Npeak = std::min(lists.npeaks, Max_Fit_Peaks);
  if (s.Npeak == 0) return err("ERROR: No peak has been selected!");
  if (!kit::Find_Dialog_Resource(kDlg)) Register_TOF_Fit_Dialog();
  // Three or more chosen points are taken as the background line, and its first and last points
  // become the fit range. With one or two points a line is generated instead.
  if (lists.nbkg_points > 2) {
    s.Nbac = std::min(lists.nbkg_points, Max_Fit_Background);
    for (int i = 1; i <= s.Nbac; ++i)
      s.bkg[static_cast<std::size_t>(i)] = {lists.bkg_points[static_cast<std::size_t>(i)][0], lists.bkg_points[static_cast<std::size_t>(i)][1], 1};
    s.Ang_init = s.bkg[1].x;
    s.Ang_fin = s.bkg[static_cast<std::size_t>(s.Nbac)].x;
  } else {
    const float x0 = lists.bkg_points[1][0], y0 = lists.bkg_points[1][1];
    const float x1 = lists.bkg_points[static_cast<std::size_t>(lists.nbkg_points)][0];
    const float y1 = lists.bkg_points[static_cast<std::size_t>(lists.nbkg_points)][1];
    s.Ang_init = x0;
    s.Ang_fin = x1;
    // One inner point for every two peaks, plus the two ends. Six peaks give 6/2+2 = 5 points, the
    // inner ones taken from peaks 1, 3 and 5; a single peak gives just the two ends.
    s.Nbac = std::min(s.Npeak / 2 + 2, Max_Fit_Background);
    s.bkg[1] = {x0, y0, 1};
    for (int i = 2, k = 1; i < s.Nbac; ++i, k += 2) {
      // The index is held inside the peak list, which may be empty when the peak count comes from
      // the previous set-up; entry 1 is then read for each inner point.
      const int kk = std::min(k, std::max(lists.npeaks, 1));
      s.bkg[static_cast<std::size_t>(i)] = {lists.peak_list[static_cast<std::size_t>(kk)][0], lists.peak_list[static_cast<std::size_t>(kk)][2], 1};
    }
    s.bkg[static_cast<std::size_t>(s.Nbac)] = {x1, y1, 1};
    // The generated line also goes into the copied lists, so that after OK the plot holds the same
    // background points as the fit.
    lists.nbkg_points = s.Nbac;
    for (int i = 1; i <= s.Nbac; ++i) lists.bkg_points[static_cast<std::size_t>(i)] = {s.bkg[static_cast<std::size_t>(i)].x, s.bkg[static_cast<std::size_t>(i)].y};
  }
  if (renewed) {
    s.d2tof = 5000.0f;
    double mean = 0;
    for (int k = 1; k <= s.Npeak; ++k) mean += s.peaks[static_cast<std::size_t>(k)].fwhm_estimate;
    mean /= std::max(s.Npeak, 1);
    const double span = static_cast<double>(s.Ang_fin - s.Ang_init) * 2.35482;
    // With a range from 10000 to 20000 the span is 10000 * 2.35482 = 23548.2, the squared ratio
    // about 0.180, and a mean width estimate of 40 proposes about 7.2. A span of zero, as a single
    // background point gives, leaves the old Sig-1 in place.
    if (span != 0.0) s.glb[3] = static_cast<float>(std::pow(10000.0 / span, 2) * mean);
    s.glb_code[3] = 1;
    // The loop runs over the whole array, not just the peaks in use, so a longer list later on
    // finds no old width shifts there.
    for (int k = 1; k <= Max_Fit_Peaks; ++k) {
      s.peaks[static_cast<std::size_t>(k)].shift_width = 0;
      s.peaks[static_cast<std::size_t>(k)].codes[2] = 0;
    }
    renewed = false;
  }
  for (int i = 1; i <= Max_Fit_Background; ++i) s.bkg[static_cast<std::size_t>(i)].code = 1;
  // Alpha and beta must be positive, since the profile calculation skips a peak whose sum of
  // global value and shift is not. Zero, negative and tiny values are replaced here before they
  // are shown.
  if (s.glb[0] < 1.0e-4f) s.glb[0] = 0.7f;
  if (s.glb[1] < 1.0e-4f) s.glb[1] = 0.3f;
  kit::WDialogLoad(kDlg);
  kit::WDialogPutInteger(1051, Fit_Conditions().ncyc);
  kit::WDialogPutReal(1631, s.d2tof);
  // The two display boxes show the flags shared with the constant-wavelength dialog.
  kit::WDialogPutCheckBox(1737, s.Save_Calculated ? 1 : 0);
  kit::WDialogPutCheckBox(1738, s.Plot_Individual ? 1 : 0);
  kit::WGridRows(kBkg, std::max(s.Nbac, 2));
  for (int i = 1; i <= s.Nbac; ++i) {
    kit::WGridPutCellReal(kBkg, 1, i, s.bkg[static_cast<std::size_t>(i)].x);
    kit::WGridPutCellReal(kBkg, 2, i, s.bkg[static_cast<std::size_t>(i)].y);
    kit::WGridPutCellCheckBox(kBkg, 3, i, 1);
  }
  for (int k = 0; k < 6; ++k) {
    kit::WGridPutCellReal(kGlb, 2 * k + 1, 1, s.glb[static_cast<std::size_t>(k)]);
    kit::WGridPutCellCheckBox(kGlb, 2 * k + 2, 1, s.glb_code[static_cast<std::size_t>(k)] != 0);
  }
  // The grid has at least five rows. With three peaks, rows 4 and 5 get no values, only a cell
  // state, and they are not read back after OK.
  const int rows = std::max(s.Npeak, 5);
  kit::WGridRows(kPeaks, rows);
  for (int k = 1; k <= rows; ++k) {
    if (k > s.Npeak) {
      for (int c = 1; c <= 13; ++c) kit::WGridStateCell(kPeaks, c, k, 2);
      continue;
    }
    const Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    const float v[6] = {p.position, p.intensity, p.shift_width, p.shift_alpha, p.shift_beta, p.shift_eta};
    kit::WGridPutCellCheckBox(kPeaks, 1, k, p.active > 0);
    for (int q = 0; q < 6; ++q) {
      kit::WGridPutCellReal(kPeaks, 2 + 2 * q, k, v[q]);
      kit::WGridPutCellCheckBox(kPeaks, 3 + 2 * q, k, p.codes[static_cast<std::size_t>(q)] != 0);
    }
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    // Closing the window ends like Cancel: the copies are dropped, and the caller's flag for newly
    // detected peaks stays set for the next opening.
    if (kind == 0 || kind == kit::Msg_Close_Request) {
      kit::WDialogUnload(kDlg);
      return;
    }
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(kDlg);
    const int b = msg.value1;
    // Writes one check box column from row 1 to n. Callers pass the number of points or peaks in
    // use, so filler rows are not touched.
    auto column = [&](int grid, int c, int n, int v) {
      for (int r = 1; r <= n; ++r) kit::WGridPutCellCheckBox(grid, c, r, v);
    };
    if (b == 1718 || b == 1719) column(kBkg, 3, s.Nbac, b == 1718);
    else if (b == 1723 || b == 1724) column(kPeaks, 3, s.Npeak, b == 1723);
    else if (b == 1720 || b == 1721) column(kPeaks, 7, s.Npeak, b == 1720);
    else if (b == 1722) for (int c : {7, 9, 11, 13}) column(kPeaks, c, s.Npeak, 0);
    else if (b == 1725) {
      column(kBkg, 3, s.Nbac, 0);
      for (int c : {3, 5, 7, 9, 11, 13}) column(kPeaks, c, s.Npeak, 0);
    } else if (b == 1726) {
      // Columns 6, 8, 10 and 12 hold the four shift values. Their refinement boxes, one column to
      // the right, keep their state.
      for (int r = 1; r <= s.Npeak; ++r)
        for (int c : {6, 8, 10, 12}) kit::WGridPutCellReal(kPeaks, c, r, 0.0);
    } else if (b == 1050) {
      // Starting values from a resolution file: the coefficient, the three sigma terms, alpha
      // and beta of ALFBE and then of ALFBT (which wins when both are there).
      if (Load_Irf_For_Fit(1035, err, true)) {
        // Only the terms that the file is flagged to contain replace values; the others stay as
        // they are in the dialog.
        const Irf_Resolution_Type& irf = Irf_Resolution;
        if (irf.d2tof) {
          s.d2tof = irf.d2tof_values[0];
          kit::WDialogPutReal(1631, s.d2tof);
        }
        if (irf.sigma)
          for (int q = 0; q < 3; ++q) {
            // The three sigma terms go to global entries 2 to 4, which are shown in grid columns
            // 5, 7 and 9.
            s.glb[static_cast<std::size_t>(2 + q)] = irf.sigma_values[static_cast<std::size_t>(q)];
            kit::WGridPutCellReal(kGlb, 5 + 2 * q, 1, s.glb[static_cast<std::size_t>(2 + q)]);
          }
        for (const auto* ab : {irf.alfbe ? &irf.alfbe_values : nullptr, irf.alfbt ? &irf.alfbt_values : nullptr}) {
          if (!ab) continue;
          s.glb[0] = (*ab)[2];
          s.glb[1] = (*ab)[1];
          kit::WGridPutCellReal(kGlb, 1, 1, s.glb[0]);
          kit::WGridPutCellReal(kGlb, 3, 1, s.glb[1]);
        }
      }
    } else if (b == 2) {
      // Cancel: nothing of the opening's proposals is kept.
      kit::WDialogUnload(kDlg);
      return;
    } else if (b == 1) {
      // A cell whose text is no number marks the kit's error (its value stays).
      bool ok = true;
      // Bad global values keep the dialog open, because they affect every peak. Bad background or
      // peak rows are handled after the loop, where only the row concerned is fixed or switched
      // off.
      kit::Kit_Clear_Error();
      for (int k = 0; k < 12 && ok; k += 2) {
        float v = 0;
        kit::WGridGetCellReal(kGlb, k + 1, 1, v);
        ok = kit::Kit_Error() == 0 && std::isfinite(v);
      }
      if (!ok) {
        err("Profiles values were undefined! Please check it!");
        continue;
      }
      break;
    }
  }
  int cyc = 30;
  kit::WDialogGetInteger(1051, cyc);
  Fit_Conditions().ncyc = cyc;
  float d2 = s.d2tof;
  kit::WDialogGetReal(1631, d2);
  // Positions are divided by this coefficient to get d, so a value near zero or below is not
  // accepted: 5 becomes 6000, while 10 is kept.
  s.d2tof = d2 < 10.0f ? 6000.0f : d2;
  // The boxes were shown with the shared flags: their state is the flags' new value.
  int box = 0;
  kit::WDialogGetCheckBox(1738, box);
  s.Plot_Individual = box != 0;
  kit::WDialogGetCheckBox(1737, box);
  s.Save_Calculated = box != 0;
  for (int i = 1; i <= s.Nbac; ++i) {
    auto& bp = s.bkg[static_cast<std::size_t>(i)];
    kit::Kit_Clear_Error();
    kit::WGridGetCellReal(kBkg, 1, i, bp.x);
    kit::WGridGetCellReal(kBkg, 2, i, bp.y);
    // The error state is taken before the check box is read, so that it speaks for the two value
    // cells alone.
    const bool bad = kit::Kit_Error() != 0;
    kit::WGridGetCellCheckBox(kBkg, 3, i, bp.code);
    if (bad || !std::isfinite(bp.x) || !std::isfinite(bp.y)) {
      err(" Error in the Background parameters on line: " + fortio::Format("(I4)", i) + "!");
      // An unreadable point stays in the line but is no longer refined.
      bp.code = 0;
    }
  }
  for (int k = 0; k < 6; ++k) {
    kit::WGridGetCellReal(kGlb, 2 * k + 1, 1, s.glb[static_cast<std::size_t>(k)]);
    kit::WGridGetCellCheckBox(kGlb, 2 * k + 2, 1, s.glb_code[static_cast<std::size_t>(k)]);
  }
  for (int k = 1; k <= s.Npeak; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    // The pointers follow the order of the grid's value columns, which is also the order of the
    // codes and of each peak's block in the parameter vector.
    float* v[6] = {&p.position, &p.intensity, &p.shift_width, &p.shift_alpha, &p.shift_beta, &p.shift_eta};
    bool good = true;
    kit::Kit_Clear_Error();
    for (int q = 0; q < 6; ++q) {
      kit::WGridGetCellReal(kPeaks, 2 + 2 * q, k, *v[q]);
      good = good && std::isfinite(*v[q]);
    }
    // The error state was cleared once before the six reads, so it is judged for the row as a
    // whole.
    good = good && kit::Kit_Error() == 0;
    int a = 0;
    kit::WGridGetCellCheckBox(kPeaks, 1, k, a);
    p.active = a;
    for (int q = 0; q < 6; ++q) kit::WGridGetCellCheckBox(kPeaks, 3 + 2 * q, k, p.codes[static_cast<std::size_t>(q)]);
    if (!good) {
      err(" Error in the Peak parameters on line: " + fortio::Format("(I4)", k) + "!");
      // An inactive peak gets no block in the parameter vector, so the fit goes on without it
      // while its row stays in the set-up.
      p.active = 0;
      p.codes.fill(0);
    }
  }
  kit::WDialogUnload(kDlg);
  // From here on the shared data change. The set-up has to be stored before the vector is filled,
  // because the filling reads it from there.
  Fit_Setup() = s;
  cl = lists;
  peaks_detected = renewed;
  Fill_TOF_Fit_Vector();
  error = false;
}

}  // namespace grafel
