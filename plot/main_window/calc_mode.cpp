/*
 * Carries out the menu commands and plot clicks of the three calculation modes: peak fitting (1),
 * the peak list (2) and the background list (3). Calculation_Command sets the mode and the insert
 * or delete flags, and Calculation_Click reads them to choose what a click changes. Both work on
 * shared tables, Calc_Lists and Fit_Table, whose rows count from 1. Start_Peak_Fit turns these
 * tables into the fit's set-up, runs the dialog and the fit through the functions held in
 * Fit_Hooks, and redraws the plot. The fit range has to be in Fit_Table before a set-up is made
 * from it.
 */
#include "plot/main_window/calc_mode.h"

#include "plot/fit/cw_fit_dialog.h"
#include "plot/fit/tof_fit_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/patterns/pattern_tools.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/graphics.h"
#include "platform/text/fixed_text.h"
#include "plot/fit/cw_peak_fit.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/fit/tof_peak_fit.h"
#include "plot/main_window/fit_commands.h"
#include "plot/drawing/graphics.h"
#include "plot/io/peak_files.h"
#include "plot/launch/launchers.h"
#include "plot/ops/detection.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/xspace.h"
#include "plot/main_window/playing.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
void Info_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, m, "Info"); }
void Status(const std::string& t) { kit::WStatusBarText(1, t); }

// A flag of the fit tables is on when it is not 0 (the tables keep -1 for on).
bool On(float f) { return f != 0.0f; }

// The default set-up of a fit: the range, the background points within it and the fit
// peaks of the table, with the wavelengths the detection left, go into the fit's set-up.
bool Default_Setup(bool tof) {
  const Fit_Tables& t = Fit_Table();
  const Calculation_Lists& l = Calc_Lists();
  Peak_Fit_Setup& s = Fit_Setup();
  s.Ang_init = t.fit_range_low[0];
  s.Ang_fin = t.fit_range_high[0];
  s.y_init = t.fit_range_low[1];
  s.y_fin = t.fit_range_high[1];
  int nb = 0;
  // Points outside the range are skipped and the kept ones close up from slot 1: with a range of
  // 10 to 50, points at 5, 20, 40 and 60 leave 20 and 40 in slots 1 and 2, and Nbac is 2. Once
  // Max_Fit_Background points are kept, the rest are left out.
  for (int i = 1; i <= std::min(l.nbkg_points, Max_Peaks) && nb < Max_Fit_Background; ++i) {
    const auto& p = l.bkg_points[static_cast<std::size_t>(i)];
    if (p[0] < s.Ang_init || p[0] > s.Ang_fin) continue;
    Fit_Background_Point& b = s.bkg[static_cast<std::size_t>(++nb)];
    b.x = p[0];
    b.y = p[1];
    b.code = 0;
  }
  s.Nbac = nb;
  std::vector<std::array<float, 4>> rows;
  for (int i = 1; i <= std::min(t.nfit_peaks, Max_Peaks); ++i) {
    const auto& f = t.fit_peaks[static_cast<std::size_t>(i)];
    // The first row that is off ends the list; it is not skipped. Rows in use must therefore
    // follow each other without a gap.
    if (!On(f[2])) break;
    // Position, height, width and half-height level, in that order; columns 4 and 5 of the table
    // change places here.
    rows.push_back({f[0], f[1], f[5], f[4]});
  }
  Take_Search_Peaks(rows);
  const Fit_Wavelengths& w = Fit_Lambdas();
  // The detection's wavelengths replace those of the set-up only when the first is positive;
  // otherwise the set-up keeps what it had. Time of flight does not take them.
  if (!tof && w.fit_lambda1 > 0) {
    s.Lambda1 = w.fit_lambda1;
    s.Lambda2 = w.fit_lambda2;
    s.ratio = w.fit_ka_ratio;
  }
  if (tof) Fill_TOF_Fit_Vector();
  else Fill_CW_Fit_Vector();
  // Without a peak the result is false, and the set-up hooks then return before any dialog opens.
  return s.Npeak > 0;
}

// Assigns all five functions that this code calls through the hooks, so the same routine serves to
// build them and to restore them after a replacement.
void Refresh_Hooks(Fit_Start_Hooks& h) {
  // The set-up from the plot's lists, then the fit dialog of the kind, which the user may
  // cancel.
  h.setup_cw = [] {
    if (!Default_Setup(false)) return false;
    // Starts as cancelled, so a dialog that returns without setting it does not lead to a fit.
    bool cancelled = true;
    Setup_CW_Fit_Dialog(cancelled);
    return !cancelled;
  };
  h.setup_tof = [] {
    if (!Default_Setup(true)) return false;
    bool error = true;
    // The dialog gets the state's own flag, so a detected list can be taken over here.
    // Start_Peak_Fit passes a local false instead when the values come from a file.
    Setup_TOF_Fit_Dialog(error, Calc_State().Peaks_Detected);
    return !error;
  };
  // Profile(1) is looked up when the fit runs, not when the hook is assigned, so a pattern loaded
  // in between is the one fitted.
  h.run_cw = [](const std::string& f, int& status) { Run_CW_Peak_Fit(f, Profile(1), status); };
  h.run_tof = [](const std::string& f, int& status) { Run_TOF_Peak_Fit(f, Profile(1), status); };
  h.spectral_settings = [] { Spectral_Lines_Settings(); };
}

// Items the menu does not hold at the moment are skipped; Checked reads such an item as unchecked.
void Check_Item(int item, bool on) {
  if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Checked, on ? 1 : 0);
}
void Enable_Item(int item, bool on) {
  if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Enabled, on ? 1 : 0);
}
bool Checked(int item) { return kit::Command_Exists(item) && kit::WMenuGetState(item, kit::Menu_Checked) == 1; }

// A peak file written, then the question whether to run its program on it.
void Save_Peaks_And_Offer(const char* format, const std::string& question, const std::string& title,
                          Indexing_Program program) {
  bool failed = true;
  std::string m, file;
  Write_Peaks_File(format, failed, m, &file);
  if (failed) {
    // The message "Cancelled" is how the writer tells that the user gave up, which needs no error
    // box.
    if (ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
    return;
  }
  kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2, question, title);
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  Run_Indexing_Program(program, ftext::Trimmed_Both(file));
}

// Commands 40220 and 40221 switch the lines on and off, so just one of them is enabled at a time.
// Switching off also unchecks the four line items and clears their shown flags, which keeps menu
// and state in step.
void Spectral_Lines(bool on) {
  Calc_Mode_State& c = Calc_State();
  c.SpectralLinesOn = on;
  Enable_Item(40220, !on);
  Enable_Item(40221, on);
  for (int i = 40216; i <= 40219; ++i) {
    if (!on) Check_Item(i, false);
    Enable_Item(i, on);
  }
  Check_Item(40215, on);
  if (!on) {
    c.SpectralLineShown = {0, 0, 0, 0};
    return;
  }
  if (Profiles().nperfiles < 1) return;
  const auto& p = Profile(1);
  const float l1 = Lambda1(p), l2 = Lambda2(p), l3 = c.Lambda_Kbeta;
  // A wavelength below 0.1 counts as not set: 1.54, 1.54 and 0 open the settings, while three
  // values of at least 0.1 do not.
  if (l1 < 0.1f || l2 < 0.1f || l3 < 0.1f) Fit_Hooks().spectral_settings();
}

}  // namespace

// The hooks are built at the first call and then shared: a caller may replace a member through the
// reference. Reset_Fit_Hooks refills the same object, so references already taken stay valid.
Fit_Start_Hooks& Fit_Hooks() {
  static Fit_Start_Hooks h = [] {
    Fit_Start_Hooks x;
    Refresh_Hooks(x);
    return x;
  }();
  return h;
}
void Reset_Fit_Hooks() { Refresh_Hooks(Fit_Hooks()); }

// ---------------------------------------------------------------- clicks

void MouseClick_Peak(float x, float y, bool insert, bool del) {
  Calculation_Lists& l = Calc_Lists();
  // Equal flags mean that neither insert nor delete is chosen, or both are, and the click then
  // changes nothing.
  if (insert == del) return;
  const int n = std::clamp(l.npeaks, 0, Max_Peaks);
  if (insert) {
    if (n >= Max_Peaks) {
      Error_Box("The limit number of peaks has been attained!");
      return;
    }
    // The copy counts from 0 while the list counts from 1; the position j found in it is used
    // directly as a row number of the list.
    std::vector<float> pos(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pos[static_cast<std::size_t>(i)] = l.peak_list[static_cast<std::size_t>(i + 1)][0];
    const int j = gemlat::Locate_Real_N(pos, n, x);
    // The new width: the mean of the neighbours' widths, the last one's beyond the end. An
    // empty list has no neighbour; the first peak then takes no width.
    float w = 0.0f;
    if (n >= 1) {
      const auto& pj = l.peak_list[static_cast<std::size_t>(j)];
      // For example, neighbours of widths 0.10 and 0.14 give the new peak 0.12.
      w = j < n ? 0.5f * (pj[2] + l.peak_list[static_cast<std::size_t>(j + 1)][2]) : pj[2];
    }
    // The peak goes to the end first and the sort below brings it to its place. The check against
    // Max_Peaks above keeps row n + 1 within the table.
    l.peak_list[static_cast<std::size_t>(n + 1)] = {x, y, w};
    l.npeaks = n + 1;
    std::vector<float> k(static_cast<std::size_t>(l.npeaks + 1)), a(k.size()), b(k.size());
    for (int i = 1; i <= l.npeaks; ++i) {
      const auto& p = l.peak_list[static_cast<std::size_t>(i)];
      k[static_cast<std::size_t>(i)] = p[0];
      a[static_cast<std::size_t>(i)] = p[1];
      b[static_cast<std::size_t>(i)] = p[2];
    }
    // Heights and widths are sorted along with the positions, so that each row keeps its own
    // values. The next insertion relies on the ascending order when it locates its neighbours.
    Sort_Positions_Ascending(k, a, l.npeaks, &b);
    for (int i = 1; i <= l.npeaks; ++i)
      l.peak_list[static_cast<std::size_t>(i)] = {k[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)],
                                                  b[static_cast<std::size_t>(i)]};
    return;
  }
  const Window_State& w = Win();
  // The tolerance is 1% of the visible range: a view from 10 to 60 accepts a peak less than 0.5
  // away on either side, and zooming in makes the choice finer.
  const float t = 0.01f * (w.ViewXmax - w.ViewXmin);
  for (int i = 1; i <= n; ++i) {
    const float p = l.peak_list[static_cast<std::size_t>(i)][0];
    if (x - t < p && p < x + t) {
      // The later rows move down by one, which keeps the order without a new sort. The old last
      // row stays in memory but lies beyond the count.
      for (int k = i; k < n; ++k) l.peak_list[static_cast<std::size_t>(k)] = l.peak_list[static_cast<std::size_t>(k + 1)];
      l.npeaks = n - 1;
      return;
    }
  }
  Error_Box("No peaks found in this position for removing");
}

void MouseClick_Background(float x, float y, bool insert, bool del) {
  Calculation_Lists& l = Calc_Lists();
  if (insert == del) return;
  const int n = std::clamp(l.nbkg_points, 0, Max_Peaks);
  if (insert) {
    if (n >= Max_Peaks) {
      Error_Box("The limit number of background points has been attained!");
      return;
    }
    l.bkg_points[static_cast<std::size_t>(n + 1)] = {x, y};
    l.nbkg_points = n + 1;
    std::vector<float> k(static_cast<std::size_t>(l.nbkg_points + 1)), a(k.size());
    for (int i = 1; i <= l.nbkg_points; ++i) {
      k[static_cast<std::size_t>(i)] = l.bkg_points[static_cast<std::size_t>(i)][0];
      a[static_cast<std::size_t>(i)] = l.bkg_points[static_cast<std::size_t>(i)][1];
    }
    Sort_Positions_Ascending(k, a, l.nbkg_points);
    for (int i = 1; i <= l.nbkg_points; ++i)
      l.bkg_points[static_cast<std::size_t>(i)] = {k[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)]};
    return;
  }
  const Window_State& w = Win();
  // Removal needs a match on both axes, each within 1% of its visible range: a view 2000 high
  // allows a vertical distance of less than 20.
  const float tx = 0.01f * (w.ViewXmax - w.ViewXmin), ty = 0.01f * (w.ViewYmax - w.ViewYmin);
  for (int i = 1; i <= n; ++i) {
    const auto& p = l.bkg_points[static_cast<std::size_t>(i)];
    if (x - tx < p[0] && p[0] < x + tx && y - ty < p[1] && p[1] < y + ty) {
      for (int k = i; k < n; ++k) l.bkg_points[static_cast<std::size_t>(k)] = l.bkg_points[static_cast<std::size_t>(k + 1)];
      l.nbkg_points = n - 1;
      return;
    }
  }
  Error_Box("No background point found in this position for removing");
}

void MouseClick_FitPeak(float x, float y, bool tof) {
  Fit_Tables& t = Fit_Table();
  auto& lo = t.fit_range_low;
  auto& hi = t.fit_range_high;
  // The third value of each limit serves as its set flag and so decides what a click means: the
  // first sets the lower limit, the second the upper one, and later clicks add or delete peaks.
  if (!On(lo[2])) {
    lo = {x, y, -1.0f};
    Status("Select now the upper limit on background points");
    return;
  }
  if (!On(hi[2])) {
    hi = {x, y, -1.0f};
    if (x <= lo[0]) {
      Error_Box("ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
      // The flag is cleared again, so the next click sets the upper limit once more. Refusing an
      // equal x as well keeps the range's width above zero, which the division below needs.
      hi[2] = 0.0f;
    }
    Status("From now, you only need add/delete peaks into the range defined previously");
    return;
  }
  const int n = std::clamp(t.nfit_peaks, 0, Max_Peaks);
  if (n >= Max_Peaks) {
    Info_Box("The maximum number of peaks to fit was reached!");
    return;
  }
  if (x < lo[0] || x > hi[0]) return;
  const float width = hi[0] - lo[0];
  // The background under the click lies on the straight line between the two limits: from (10,
  // 100) to (20, 200), a click at 15 gives 150.
  const float b = lo[1] + (x - lo[0]) / width * (hi[1] - lo[1]);
  float w = 0.0f;
  if (!tof) {
    w = gemlat::Calc_FWHM_Peak(Profile(1), x, y, b);
    // A negative width means that none could be measured at this point, and the click is dropped.
    if (w < 0.0f) return;
  }
  for (int i = 1; i <= n; ++i) {
    // A click within 0.1% of the range's width from a peak deletes it instead of adding another:
    // with a range of 10 to 20 that is 0.01.
    if (std::abs(t.fit_peaks[static_cast<std::size_t>(i)][0] - x) <= 0.001f * width) {
      for (int k = i; k < n; ++k) t.fit_peaks[static_cast<std::size_t>(k)] = t.fit_peaks[static_cast<std::size_t>(k + 1)];
      // The freed row is cleared so that its flag reads as off, the mark at which Default_Setup
      // stops reading.
      t.fit_peaks[static_cast<std::size_t>(n)] = {};
      t.nfit_peaks = n - 1;
      Status("A peak was deleted");
      return;
    }
  }
  auto& f = t.fit_peaks[static_cast<std::size_t>(n + 1)];
  f[0] = x;
  f[1] = y;
  f[2] = -1.0f;
  if (!tof) {
    // Left half-height position, half-height level and width. A click at x = 15, y = 350 over a
    // background of 150 with a width of 0.4 gives 14.8, 250 and 0.4.
    f[3] = x - 0.5f * w;
    f[4] = b + 0.5f * (y - b);
    f[5] = w;
    f[7] = -1.0f;
  } else {
    // time of flight keeps no half-width point: the slot's old values are cleared
    f[3] = f[4] = f[5] = f[7] = 0.0f;
  }
  t.nfit_peaks = n + 1;
  Status("A peak was added");
}

void Calculation_Click(float x, float y) {
  const Calc_Mode_State& c = Calc_State();
  switch (State().CalcMode) {
    case 1: {
      if (Profiles().nperfiles < 1) return;
      // The variable is compared trimmed and in lower case, so "2Theta " matches; a click on a
      // pattern with any other variable does nothing.
      const std::string v = ftext::Lower(ftext::Trimmed_Both(Profile(1).scattering_variable));
      if (v == "tof") MouseClick_FitPeak(x, y, true);
      else if (v == "2theta") MouseClick_FitPeak(x, y, false);
      break;
    }
    case 2: MouseClick_Peak(x, y, c.Peak_Insert, c.Peak_Delete); break;
    case 3: MouseClick_Background(x, y, c.Bkg_Insert, c.Bkg_Delete); break;
    default: break;
  }
}

// ---------------------------------------------------------------- commands

void Start_Peak_Fit(int step) {
  Calc_Mode_State& c = Calc_State();
  const Calculation_Lists& l = Calc_Lists();
  if (Profiles().nperfiles < 1) return;
  // Detection runs before the fit only when the table is not ready and there are at least two
  // background points and one peak. Step 2 skips it because its set-up was read from a file.
  // Setting the flag afterwards keeps a later start from detecting again over peaks changed by
  // clicks.
  if (step <= 1 && !c.Fit_Peaks_Ready && l.nbkg_points >= 2 && l.npeaks >= 1) {
    const Window_State& w = Win();
    Auto_Detect_Fit_Peaks(
        w.ViewXmin, w.ViewXmax, Xspace_Now().Xspace, [](const std::string& m) { Error_Box(ftext::Trimmed_Both(m)); },
        [](const std::string& m) { Info_Box(ftext::Trimmed_Both(m)); });
    c.Fit_Peaks_Ready = true;
  }
  const std::string v = ftext::Lower(ftext::Trimmed_Both(
      Profile(1).scattering_variable.substr(0, std::min<std::size_t>(20, Profile(1).scattering_variable.size()))));
  const std::string file = ftext::Trimmed_Both(Record(1).prf_file);
  int status = 0;
  if (step == 2 && (v == "2theta" || v == "distance" || v == "tof")) {
    // The set-up read from a peak file: straight to the fit dialog of the kind. Its values
    // are the file's: a detected list waiting to be taken over is not taken over here.
    bool stop = true;
    bool from_file = false;
    if (v == "tof") Setup_TOF_Fit_Dialog(stop, from_file);
    else Setup_CW_Fit_Dialog(stop);
    if (!stop) (v == "tof" ? Fit_Hooks().run_tof : Fit_Hooks().run_cw)(file, status);
  } else if (v == "2theta" || v == "distance") {
    if (Fit_Hooks().setup_cw()) Fit_Hooks().run_cw(file, status);
  } else if (v == "tof") {
    if (Fit_Hooks().setup_tof()) Fit_Hooks().run_tof(file, status);
  } else {
    Error_Box("Fitting procedure is not available for this type of data");
    return;
  }
  // The fitted curve is drawn over the observed points.
  if (status == 0 && Profile(1).ycalc.size() >= static_cast<std::size_t>(std::max(Profile(1).npts, 0))) {
    Profile(1).has_ycalc = true;
    State().ProfileHasYcalc[1] = true;
  }
  State().ShowYcalc = true;
  Show_Peak_Fit_Result();
  Plot_Refresh();
}

// True means that the command was recognised, even when it was cancelled or failed; false is left
// for numbers without a case.
bool Calculation_Command(int cmd) {
  Calc_Mode_State& c = Calc_State();
  Calculation_Lists& l = Calc_Lists();
  switch (cmd) {
    case 40095:
      // Command 40146 leaves this flag set, so the next entry into the fit mode clears the
      // calculation data once more, and later entries keep it.
      if (c.Fit_Reset_Pending) {
        Reset_Calculation_Data();
        c.Fit_Reset_Pending = false;
      }
      Set_PlotMode_Calculation(1);
      Status("Select the range for fitting procedure on two Background points");
      Plot_Refresh();
      return true;
    case 40099:
      if (Checked(40194)) Check_Item(40194, false);
      Set_PlotMode_Calculation(0);
      Set_PlotMode_Single(true);
      c.FitDone = false;
      Profiles().prf_loaded = false;
      gemlat::Close_Info_Window();
      Status(" ");
      Plot_Refresh();
      return true;
    case 40194: {
      Check_Item(40194, true);
      Status("Insert or delete peaks can be done before fitting procedure");
      const Window_State& w = Win();
      // The visible x range is what is searched, so the zoom chooses the region to fit.
      Auto_Detect_Fit_Peaks(
          w.ViewXmin, w.ViewXmax, Xspace_Now().Xspace, [](const std::string& m) { Error_Box(ftext::Trimmed_Both(m)); },
          [](const std::string& m) { Info_Box(ftext::Trimmed_Both(m)); });
      c.Fit_Peaks_Ready = true;
      c.Peaks_Detected = true;
      Plot_Refresh();
      return true;
    }
    case 40225:
    case 40224: {
      std::string name;
      kit::WSelectFile(cmd == 40225 ? "Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|"
                                    : "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|",
                       kit::Sel_Must_Exist, name, "Select PIK/NEW file to open");
      if (kit::Exit_Button() != kit::Exit_Ok) return true;
      if (cmd == 40225) {
        Edit_File(ftext::Trimmed_Both(name));
        return true;
      }
      bool failed = false;   // the reader sets it when the file cannot be read
      Read_Pik_File(ftext::Trimmed_Both(name), failed);
      if (failed) {
        Error_Box("Error Reading the PIK file!");
        return true;
      }
      // Marks the table as ready, so that a later start by 40150 does not run the detection over
      // the values from the file.
      c.Fit_Peaks_Ready = true;
      Start_Peak_Fit(2);
      return true;
    }
    case 40146:
      if (Checked(40194)) Check_Item(40194, false);
      // The fit works on the first pattern, so any further ones are dropped from the count.
      if (Profiles().nperfiles > 1) Profiles().nperfiles = 1;
      Profiles().prf_loaded = false;
      c.Peaks_Detected = false;
      l.nbkg_points = 0;
      gemlat::Close_Info_Window();
      Reset_Calculation_Data();
      c.Fit_Reset_Pending = true;
      Status("Select the range for fitting procedure on two Background points");
      Plot_Refresh();
      return true;
    case 40150: Start_Peak_Fit(1); return true;
    case 40096:
    case 40138:
      // Both flags go off on entry, so clicks change nothing until insert or delete is chosen.
      if (cmd == 40096) c.Peak_Insert = c.Peak_Delete = false;
      else c.Bkg_Insert = c.Bkg_Delete = false;
      Set_PlotMode_Calculation(cmd == 40096 ? 2 : 3);
      Status(cmd == 40096 ? "Peaks allocation: " : "Background allocation: ");
      Plot_Refresh();
      return true;
    case 40097:
    case 40139:
      Set_PlotMode_Calculation(0);
      Set_PlotMode_Single();
      kit::WCursorShape(0);
      Status(" ");
      Plot_Refresh();
      return true;
    case 40092: {
      // Starts as failed, so a detection that returns without setting it is not taken for a
      // success.
      bool failed = true;
      std::string m;
      Auto_Detect_Peaks(Win().ViewXmin, Win().ViewXmax, Xspace_Now().Xspace, failed, m);
      c.Peaks_Detected = true;
      if (failed) {
        if (ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
        return true;
      }
      Plot_Refresh();
      return true;
    }
    case 40180:
    case 40159: {
      bool failed = true;
      std::string m;
      if (cmd == 40180) Auto_Detect_Satellites(Win().ViewXmin, Win().ViewXmax, Xspace_Now().Xspace, failed, m);
      else Auto_Detect_Background(Win().ViewXmin, Win().ViewXmax, failed, m);
      if (failed) {
        if (ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
        return true;
      }
      Plot_Refresh();
      return true;
    }
    case 40147:
      l.npeaks = 0;
      c.Peaks_Detected = false;
      Plot_Refresh();
      return true;
    case 40148:
      l.nbkg_points = 0;
      Plot_Refresh();
      return true;
    case 40093:
    case 40094:
      // The two comparisons switch one flag on and the other off, which gives the click routine
      // the unequal pair it needs.
      c.Peak_Insert = cmd == 40093;
      c.Peak_Delete = cmd == 40094;
      kit::WCursorShape(3);
      Status(cmd == 40093 ? "Peaks allocation: Insert peak" : "Peaks allocation: Delete peak");
      return true;
    case 40144:
    case 40145:
      c.Bkg_Insert = cmd == 40144;
      c.Bkg_Delete = cmd == 40145;
      kit::WCursorShape(3);
      Status(cmd == 40144 ? "Background allocation: Insert point" : "Background allocation: Delete point");
      return true;
    case 40010: {
      bool failed = true;
      std::string m, file;
      Write_Peaks_File("FreeFormat", failed, m, &file);
      if (failed && ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
      return true;
    }
    case 40098: Save_Peaks_And_Offer("DicvolFormat", "Do you want to run DICVOL06?", "Running DICVOL06", Indexing_Program::Dicvol); return true;
    case 40160: Save_Peaks_And_Offer("ItoFormat", "Do you want to run ITO15?", "Running ITO15", Indexing_Program::Ito); return true;
    case 40177: Save_Peaks_And_Offer("kovaneFormat", "Do you want to run Kovane?", "Running Kovane", Indexing_Program::Kovane); return true;
    case 40191: Save_Peaks_And_Offer("TreorFormat", "Do you want to run TREOR90?", "Running TREOR90", Indexing_Program::Treor); return true;
    case 40002: {
      bool failed = true;
      std::string m;
      Write_Background_File(failed, m);
      if (failed && ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
      return true;
    }
    case 40140: return true;
    case 40220: Spectral_Lines(true); return true;
    case 40221: Spectral_Lines(false); return true;
    case 40216: case 40217: case 40218: case 40219: {
      // Toggles the item: a checked one gives 0, an unchecked one 1. The slot is the distance from
      // 40216, so 40218 changes slot 2.
      const int v = 1 - (Checked(cmd) ? 1 : 0);
      Check_Item(cmd, v == 1);
      c.SpectralLineShown[static_cast<std::size_t>(cmd - 40216)] = v;
      return true;
    }
    case 40222: Fit_Hooks().spectral_settings(); return true;
    default: return false;
  }
}

}  // namespace grafel
