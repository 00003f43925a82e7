// The quick-view window of profile files.
#include "plot/quickview/quick_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/kit/message_windows.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/kit/graphics.h"
#include "platform/kit/presentation.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/io/prf_reader.h"
#include "plot/ops/xspace.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"
#include "plot/state/preferences_file.h"

namespace grafel {

namespace {

// Clamps to 0..999 before padding to three digits, so 7 gives "007" and the text cannot outgrow
// the page counter.
std::string Three(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", std::clamp(i, 0, QuickView_Max_Files));
  return b;
}

void Enable(int item, bool on) { kit::WMenuSetState(item, kit::Menu_Enabled, on ? 1 : 0); }

// Does nothing when the window was not opened or is already gone, so the selection then stays
// where it was.
void Select_QV() {
  QuickView_State& q = QuickView();
  if (q.QuickView_Window >= 0 && kit::Window_Exists(q.QuickView_Window)) kit::WindowSelect(q.QuickView_Window);
}

// A new picture of the window's size, selected for drawing.
bool New_Bitmap() {
  QuickView_State& q = QuickView();
  int w = 0, h = 0;
  kit::Target_Size(kit::Target_Window, q.QuickView_Window, w, h);
  // A window without a usable size gets a picture of 400 by 300, the size Open_QuickView_Window
  // asks for.
  if (w < 1 || h < 1) {
    w = 400;
    h = 300;
  }
  // The old picture is released before its handle is reused. The handle is zero from here until
  // creation succeeds, so a failure leaves no stale handle for Put_Bitmap or Close_Window.
  if (q.QuickView_Bitmap > 0) kit::WBitmapDestroy(q.QuickView_Bitmap);
  q.QuickView_Bitmap = 0;
  kit::WBitmapCreate(q.QuickView_Bitmap, w, h);
  if (q.QuickView_Bitmap <= 0) {
    q.QuickView_Bitmap = 0;
    return false;
  }
  // On success the bitmap stays the drawing target. The caller draws and then calls Put_Bitmap,
  // which turns the target back to the window.
  kit::IGrSelect(kit::Target_Bitmap, q.QuickView_Bitmap);
  return true;
}

// The window shows the picture; its units are those the picture was drawn in.
void Put_Bitmap(bool graph) {
  QuickView_State& q = QuickView();
  Select_QV();
  kit::IGrSelect(kit::Target_Window, q.QuickView_Window);
  if (q.QuickView_Bitmap > 0) kit::WBitmapPut(q.QuickView_Bitmap, 0, 0);
  kit::IGrArea(0, 0, 1, 1);
  // Mouse positions arrive in window units, so the window needs the same units, frame and plot
  // limits as the picture. Without them Units_To_Plot would give wrong positions for the read-out
  // and the zoom.
  if (graph) {
    const Window_State& w = Win();
    kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
    kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
    // Drawn_Limits holds xmin, xmax, ymin, ymax, while IPgUnits takes xmin, ymin, xmax, ymax;
    // hence the index order 0, 2, 1, 3.
    kit::IPgUnits(q.Drawn_Limits[0], q.Drawn_Limits[2], q.Drawn_Limits[1], q.Drawn_Limits[3]);
  } else {
    kit::IGrUnits(0, 0, 1, 1);
  }
}

// Loads a file of the scanned list into the shared profile and record, replacing what they held.
// The index counts from 1; the list itself counts from 0.
void Read_Entry(int index, int& status) {
  QuickView_State& q = QuickView();
  std::string message;
  const std::string path = ftext::Trimmed_Both(q.QuickView_Folder) + Cfg().Path_Sep +
                           ftext::Trimmed_Both(q.QuickView_Files[static_cast<std::size_t>(index - 1)]);
  Read_Prf_File(path, q.QuickView_Profile, q.QuickView_Record, status, message);
}

// Builds its text from the shared record and the current index, so it must follow Read_Entry and
// needs an index of at least 1.
void Show_Entry_Status() {
  QuickView_State& q = QuickView();
  kit::WStatusBarText(
      1, ftext::Trimmed_Both(q.QuickView_Record.prf_dir) + Cfg().Path_Sep +
             ftext::Trimmed_Both(q.QuickView_Record.prf_file) +
             ftext::Trimmed_Both(q.QuickView_Temperatures[static_cast<std::size_t>(q.QuickView_Index - 1)]));
}

// The limits, in the order xmin, xmax, ymin, ymax, are copied into locals first: the plot routine
// takes references and assigns Drawn_Limits, which may be the very array passed in.
void Draw_At(const std::array<float, 4>& l) {
  float a = l[0], b = l[1], c = l[2], d = l[3];
  Plot_QuickView_Profile(a, b, c, d);
}

void Box(double x1, double y1, double x2, double y2) {
  kit::IGrRectangle(x1, y1, x2, y2);
}

// Takes the window down and resets its handles. The open flag ends up false, which makes
// ihand_winqvprf and Redraw_QuickView return at once. The file list and the last profile read stay
// in the state.
void Close_Window() {
  QuickView_State& q = QuickView();
  kit::WindowSelect(0);
  Enable(40030, true);
  if (q.QuickView_Window >= 0 && kit::Window_Exists(q.QuickView_Window)) kit::WindowCloseChild(q.QuickView_Window);
  if (q.QuickView_Bitmap > 0) kit::WBitmapDestroy(q.QuickView_Bitmap);
  q.QuickView_Bitmap = 0;
  q.QuickView_Window = -1;
  q.QuickView_Open = false;
  kit::IGrSelect(kit::Target_Window, 0);
}

// Lists the profile files of a chosen folder, tries to read each one, keeps the readable ones and
// shows the first. Reading goes through the shared profile and record, so these change with every
// file tried.
void Scan_Folder() {
  QuickView_State& q = QuickView();
  std::string folder;
  kit::WSelectDir(8, folder, "Select Directory to Search");
  // Cancelling the choice leaves the former folder, list and plot as they were.
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  q.QuickView_Folder = ftext::Trimmed_Both(folder);
  const std::string dir = ftext::Trimmed_Both(q.QuickView_Folder);
  std::vector<std::string> names = kit::IOsDirInfo(dir, "*.prf");
  // Each kind is sorted by itself and the .lnt names are appended, so b.prf comes before a.lnt.
  std::sort(names.begin(), names.end());
  std::vector<std::string> lnt = kit::IOsDirInfo(dir, "*.lnt");
  std::sort(lnt.begin(), lnt.end());
  names.insert(names.end(), lnt.begin(), lnt.end());
  const int total = static_cast<int>(names.size());
  q.QuickView_Count = total;
  if (total == 0) {
    gemlat::Error_Message("No PRF/LNT file in the selected directory ");
    return;
  }
  if (total > QuickView_Max_Files) {
    gemlat::Error_Message("Too many PRF/LNT (> " + std::to_string(QuickView_Max_Files) + ") files in the selected directory ");
    return;
  }
  // Both lists get the full 999 slots up front. At most total entries are stored, and total was
  // checked above, so writing slot i - 1 stays in range.
  q.QuickView_Files.assign(static_cast<std::size_t>(QuickView_Max_Files), std::string());
  q.QuickView_Temperatures.assign(static_cast<std::size_t>(QuickView_Max_Files), std::string());
  q.unreadable.clear();
  kit::WDialogLoad(Dlg_QuickView_Scan);
  kit::WDialogRangeProgressBar(1221, 1, total);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  int i = 0;
  for (int j = 1; j <= total; ++j) {
    kit::WDialogSelect(Dlg_QuickView_Scan);
    kit::WDialogPutProgressBar(1221, j);
    const std::string name = ftext::Trimmed_Both(names[static_cast<std::size_t>(j - 1)]);
    int status = 0;
    std::string message;
    Read_Prf_File(dir + Cfg().Path_Sep + name, q.QuickView_Profile, q.QuickView_Record, status, message);
    // An unreadable file is noted by name and takes no slot. The joined names are cut at 250
    // characters, so the last name in the box may be incomplete.
    if (status != 0) {
      q.unreadable += "\r" + name;
      if (q.unreadable.size() > 250) q.unreadable.resize(250);
      continue;
    }
    // Counts readable files only, which keeps the list free of gaps: with five files of which one
    // fails, i ends at 4 while total is 5.
    ++i;
    q.QuickView_Files[static_cast<std::size_t>(i - 1)] = name;
    std::printf("%6d %s\n", i, name.c_str());
    q.QuickView_Temperatures[static_cast<std::size_t>(i - 1)] = QuickView_Temperature_Text(q.QuickView_Profile.tsample);
  }
  std::fflush(stdout);
  kit::WDialogUnload(Dlg_QuickView_Scan);
  // The former picture is put back once the progress dialog is gone. Plot units are set only if an
  // entry had been shown before.
  Put_Bitmap(q.QuickView_Count > 0 && q.QuickView_Index > 0);
  if (i < total)
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, "Unknown format files:\r" + q.unreadable, "Attention");
  q.count_text = Three(i);
  // From here the count means readable files, no longer files found; paging relies on that.
  q.QuickView_Count = i;
  Select_QV();
  if (i == 0) {
    Enable(40103, false);
    Enable(40131, false);
    gemlat::Error_Message("No valid PRF file in the selected directory");
    return;
  }
  q.QuickView_Index = 1;
  // The first entry has no predecessor, and a next one exists only when more than one file was
  // readable.
  Enable(40103, false);
  Enable(40126, true);
  Enable(40131, i > 1);
  int status = 0;
  // The shared profile still holds whatever the scan read last, so the first entry has to be read
  // again before its status and limits are used.
  Read_Entry(1, status);
  Select_QV();
  Show_Entry_Status();
  kit::WStatusBarText(2, "( 1 / " + ftext::Trimmed_Both(q.count_text) + " )");
  // A new folder starts unzoomed: the view is set to the full range of its first profile.
  q.Full_Limits = q.View_Limits = QuickView_Full_Limits(q.QuickView_Profile);
  Draw_At(q.Full_Limits);
  // Moves are reported all the time for the pointer read-out. Button releases are switched on only
  // when a drag starts.
  kit::Message_Enable(kit::Msg_Mouse_Move, true);
  kit::Message_Enable(kit::Msg_Mouse_Up, false);
}

// Moves one entry forward or back and stops at the ends of the list without wrapping round. The
// buttons are set from the new index: going from 3 to 4 of 4 turns "next" off and "previous" on.
void Page(bool next) {
  QuickView_State& q = QuickView();
  if (q.QuickView_Count < 1) return;
  if (next) {
    if (q.QuickView_Index >= q.QuickView_Count) return;
    Enable(40103, true);
    ++q.QuickView_Index;
    Enable(40131, q.QuickView_Index != q.QuickView_Count);
    std::printf("%6d %s%c%s\n", q.QuickView_Index, ftext::Trimmed_Both(q.QuickView_Folder).c_str(), Cfg().Path_Sep,
                ftext::Trimmed_Both(q.QuickView_Files[static_cast<std::size_t>(q.QuickView_Index - 1)]).c_str());
    std::fflush(stdout);
  } else {
    if (q.QuickView_Index <= 1) return;
    Enable(40131, true);
    --q.QuickView_Index;
    Enable(40103, q.QuickView_Index != 1);
  }
  int status = 0;
  Read_Entry(q.QuickView_Index, status);
  Select_QV();
  Show_Entry_Status();
  kit::WStatusBarText(2, "( " + Three(q.QuickView_Index) + " / " + ftext::Trimmed_Both(q.count_text) + " )");
  // The full range now belongs to the new profile, but the drawing uses the limits of the previous
  // plot. A zoomed region therefore stays in place while paging, and a right click shows the whole
  // new profile.
  q.Full_Limits = q.View_Limits = QuickView_Full_Limits(q.QuickView_Profile);
  Draw_At(q.Drawn_Limits);
}

// Copies the shown profile and its record into the main window's list, either over the PRF profile
// already there or as a new entry. All refusals come before the list is touched.
void Set_To_Main() {
  QuickView_State& q = QuickView();
  if (q.QuickView_Count < 1) return;
  const std::string mode = State().PlotMode;
  if (mode != "single" && mode != "multi" && mode != "none") {
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1,
                     "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting", "Warning");
    return;
  }
  // Window 0 is selected for the check, and the quick-view window is selected again before either
  // outcome is handled.
  kit::WindowSelect(0);
  int ierr = 0;
  std::string message;
  Check_Xspace_New_Profile(q.QuickView_Profile, q.QuickView_Record, ierr, message);
  Select_QV();
  if (ierr != 0) {
    gemlat::Error_Message(ftext::Trimmed_Both(message));
    return;
  }
  Profile_List& l = Profiles();
  if (l.prf_loaded) {
    // A loaded PRF profile must have an active number. Zero means the list contradicts itself, and
    // the program stops before using it as an index.
    if (l.ProfilePRFactive == 0) osys::Stop_Program("Fault /grafo_win_qvprf/ihand_winqvprf/20", osys::Stop_Kind::Fatal);
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2,
                     "The main window contain a PRF profile:\r" +
                         ftext::Trimmed_Both(Record(l.ProfilePRFactive).prf_file) +
                         "\r\rDo you want overwrite this profile?",
                     "Warning");
    // Any answer other than yes leaves the main window's profile as it was.
    if (kit::Exit_Button() != kit::Exit_Ok) return;
    // The overwritten profile keeps its number, and nperfiles does not change.
    Copy_Data_Profile(q.QuickView_Profile, Profile(l.ProfilePRFactive));
    Copy_Prf_Record(q.QuickView_Record, Record(l.ProfilePRFactive));
  } else {
    // The main window's store is full: nothing is added.
    if (l.nperfiles >= Max_Profiles) {
      gemlat::Error_Message("The maximum number of profiles has been attained!");
      return;
    }
    l.prf_loaded = true;
    // Profiles are numbered from 1, so the raised count is also the number of the new slot. The
    // limit test above must come first.
    ++l.nperfiles;
    Copy_Data_Profile(q.QuickView_Profile, Profile(l.nperfiles));
    Copy_Prf_Record(q.QuickView_Record, Record(l.nperfiles));
  }
  Plot_ReMake();
  Select_QV();
}

}  // namespace

// The single state shared by all functions here, created on first use and kept until the program
// ends.
QuickView_State& QuickView() {
  static QuickView_State q;
  return q;
}

// Each number is padded to eight characters, so 300 K gives "  300.00" and "   26.84".
std::string QuickView_Temperature_Text(float t) {
  return "   Temperature: " + kit::Real_To_String(t, "(F8.2)") + " K -- " + kit::Real_To_String(t - 273.16f, "(F8.2)") +
         " C";
}

// Returns xmin, xmax, ymin, ymax. With intensities from 100 to 1100 the lower limit is 100 - 0.2 *
// 1000 = -100, which leaves room for the difference curve and the reflection ticks. Without points
// both intensity limits are 0.
std::array<float, 4> QuickView_Full_Limits(const Diffraction_Pattern_Type& p) {
  float lo = 0, hi = 0;
  // A negative point count is taken as 0, and a count beyond the stored intensities is cut to
  // their number.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(p.npts, 0)), p.y.size());
  if (n > 0) {
    lo = *std::min_element(p.y.begin(), p.y.begin() + static_cast<std::ptrdiff_t>(n));
    hi = *std::max_element(p.y.begin(), p.y.begin() + static_cast<std::ptrdiff_t>(n));
  }
  float x1 = p.xmin, x2 = p.xmax;
  // When the stated range is empty, reversed or not a number, the first and last x values replace
  // it.
  if (n > 0 && p.x.size() >= n && !(x1 < x2)) {
    x1 = p.x.front();
    x2 = p.x[n - 1];
  }
  return {x1, x2, lo - 0.2f * (hi - lo), hi};
}

// Runs its body once per program, so each opening of the window may call it.
void Register_QuickView_Resources() {
  static bool done = false;
  if (done) return;
  done = true;
  // The item numbers must agree with the cases in ihand_winqvprf and with the Enable calls, which
  // refer to the buttons by number.
  const std::vector<kit::Toolbar_Resource> bars = {
      {Bar_QuickView,
       {{40127, "Select directory", "folder"}, {0}, {40103, "Previous profile", "previous"},
        {40131, "Next profile", "next"}, {0}, {40126, "Set PRF file to Main Window", "main"}, {0},
        {40114, "Close QuickView PRF window", "close"}}}};
  kit::Register_Toolbars(bars);
  const std::vector<kit::Dialog_Resource> d = {
      {Dlg_QuickView_Scan, "Analysing directory for PRF files",
       {{.id = 1221, .kind = kit::Ctl_Progress_Bar, .lo = 1, .hi = 100}}}};
  kit::Register_Dialogs(d);
}

// Draws the text centred in a picture with units from 0 to 1, then restores left justification for
// later text.
void Draw_QuickView_Prompt() {
  QuickView_State& q = QuickView();
  if (!New_Bitmap()) return;
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(Prefs().QuickView_Background);
  kit::IGrClear();
  kit::IGrColourN(0);
  kit::IGrCharJustify(kit::Justify_Centre);
  kit::WGrTextFont(101, 0, 0.02, 0.05);
  kit::IGrCharOut(0.5, 0.5, "Select the directory to view");
  kit::IGrCharJustify(kit::Justify_Left);
  (void)q;
  Put_Bitmap(false);
}

// Harmless when the window is closed, which matters because the preferences hook may call it. An
// empty list brings the prompt instead of a plot.
void Redraw_QuickView() {
  QuickView_State& q = QuickView();
  if (!q.QuickView_Open) return;
  Select_QV();
  if (q.QuickView_Count != 0) Draw_At(q.View_Limits);
  else Draw_QuickView_Prompt();
}

void Open_QuickView_Window() {
  Register_QuickView_Resources();
  QuickView_State& q = QuickView();
  // Hands the preferences code two functions, one telling whether this window is open and one
  // redrawing it.
  Preferences_QuickView() = {[] { return QuickView().QuickView_Open; }, [] { Redraw_QuickView(); }};
  kit::Window_Spec win_spec;
  win_spec.title = "Quick View PRF Window";
  win_spec.width = 400;
  win_spec.height = 300;
  kit::WindowOpenChild(q.QuickView_Window, win_spec);
  // If opening failed, the open flag stays false and nothing is drawn.
  if (q.QuickView_Window < 0) return;
  q.QuickView_Open = true;
  kit::WindowSelect(q.QuickView_Window);
  kit::WMenuToolbar(Bar_QuickView, 1);
  static const int status_widths[] = {750, 80, 100, -1};
  kit::WStatusBarParts(4, status_widths);
  // No profile is loaded yet, so paging and handing over stay off until Scan_Folder has found a
  // readable file.
  Enable(40103, false);
  Enable(40131, false);
  Enable(40126, false);
  Draw_QuickView_Prompt();
}

// Needs the plot limits already set in the current target, because Plot_To_Units converts through
// them.
void Draw_QuickView_Excluded(float xmin, float ymin, float xmax, float ymax) {
  QuickView_State& q = QuickView();
  const Prf_Record& r = q.QuickView_Record;
  if (!Prefs().QuickView_Show_Excluded || r.nexcl <= 0) return;
  Prefs().QuickView_Excluded_Colour = Prefs().QuickView_Foreground;
  kit::IGrColourN(Prefs().QuickView_Excluded_Colour);
  kit::IGrFillPattern(kit::Fill_Solid);
  // The record's count is capped at Max_Excluded, so the loop cannot run past that many regions.
  for (int j = 0; j < std::min(r.nexcl, Max_Excluded); ++j) {
    // Regions are clipped to the view: with x from 25 to 60, a region 20..30 is filled as 25..30,
    // and one at 10..20 leaves a >= b and is skipped.
    const float a = std::max(r.excl_low[static_cast<std::size_t>(j)], xmin);
    const float b = std::min(r.excl_high[static_cast<std::size_t>(j)], xmax);
    if (!(a < b)) continue;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Rectangles are drawn in graphics units, not plot values, so both corners are converted
    // first.
    kit::Plot_To_Units(a, ymin, x1, y1);
    kit::Plot_To_Units(b, ymax, x2, y2);
    kit::IGrRectangle(x1, y1, x2, y2);
  }
  kit::IGrFillPattern(kit::Fill_Outline);
}

// Draws the shared profile into a fresh bitmap and then shows it in the window. Order matters:
// scales first, then the excluded regions, curves, ticks, and lastly the frame and captions. The
// four limits are only read.
void Plot_QuickView_Profile(float& xmin, float& xmax, float& ymin, float& ymax) {
  QuickView_State& q = QuickView();
  // Recorded before anything is drawn, since Put_Bitmap sets the window's plot units from these
  // limits at the end.
  q.Drawn_Limits = {xmin, xmax, ymin, ymax};
  if (!New_Bitmap()) return;
  const Diffraction_Pattern_Type& p = q.QuickView_Profile;
  const Preferences& pr = Prefs();
  const Window_State& w = Win();
  // The smallest of the stated count and the two array sizes, so a short array is not read past
  // its end.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
  float lo = 0, hi = 0;
  if (n > 0) {
    lo = *std::min_element(p.y.begin(), p.y.begin() + static_cast<std::ptrdiff_t>(n));
    hi = *std::max_element(p.y.begin(), p.y.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Zero level of the difference curve, below the lowest intensity: for 100 to 1100 it lies at 100
  // - 140 = -40, above the full view's lower limit of -100.
  const float base = lo - 0.14f * (hi - lo);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
  kit::IGrBackground(pr.QuickView_Background);
  kit::IGrClear();
  kit::IGrColourN(pr.QuickView_Foreground);
  kit::IGrFillPattern(kit::Fill_Solid);
  const float ux = w.UnitXmax - w.UnitXmin, uy = w.UnitYmax - w.UnitYmin;
  // The frame is stored as fractions of the unit range. With units from 0 to 200, a left edge of
  // 0.1 lies at 20.
  Box(w.UnitXmin + w.FrameXmin * ux, w.UnitYmin + w.FrameYmin * uy, w.UnitXmin + w.FrameXmax * ux,
      w.UnitYmin + w.FrameYmax * uy);
  kit::IGrFillPattern(kit::Fill_Outline);
  float x1 = xmin, x2 = xmax, y1 = ymin, y2 = ymax;
  // An empty, reversed or non-finite range falls back to 0..1. The negated comparison also catches
  // NaN. A flat profile reaches the same fallback for y below, as its lowest and highest intensity
  // are equal.
  if (!(x1 < x2) || !std::isfinite(x1) || !std::isfinite(x2)) {
    x1 = 0;
    x2 = 1;
  }
  if (!(y1 < y2) || !std::isfinite(y1) || !std::isfinite(y2)) {
    y1 = 0;
    y2 = 1;
  }
  kit::IPgUnits(x1, y1, x2, y2);
  Draw_QuickView_Excluded(x1, y1, x2, y2);
  // Data sets.
  std::vector<double> x(n), yo(n), yc, yd;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = p.x[i];
    yo[i] = p.y[i];
  }
  const bool mono = Profile_Kind(q.QuickView_Record) == "MONO";
  // Calculated and difference curves are drawn only if every plotted point has a calculated value.
  const bool calc = p.ycalc.size() >= n && n > 0;
  if (calc) {
    yc.resize(n);
    yd.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      yc[i] = p.ycalc[i];
      // Observed minus calculated, shifted to the base level: 120 observed, 100 calculated and
      // base -40 give -20.
      yd[i] = base + p.y[i] - p.ycalc[i];
    }
  }
  const Profile_Style& s1 = pr.Profile[0];
  // Starts a plot with one data set over the common x values, so each curve carries its own style
  // and marker.
  auto set = [&](const std::vector<double>& y, int kind, int style, int colour, int marker) {
    kit::IPgNewPlot(kind, 1);
    kit::IPgStyle(1, style, kit::Fill_Solid, colour, colour);
    kit::IPgMarker(1, marker);
    kit::IPgXYPairs(x, y, 1);
  };
  kit::WGrTextFont(101, 0, 0.0066667, 0.02);
  // Types up to 1 mean no marker and 2 is a circle. Higher types give 219 plus the type, capped at
  // 8: type 3 gives 222, type 9 gives 227.
  const int obs_marker = s1.Marker_Type <= 1 ? 0 : s1.Marker_Type == 2 ? kit::Marker_Circle : 219 + std::min(s1.Marker_Type, 8);
  if (mono || !calc) {
    set(yo, kit::Pg_Line, s1.Line_Style, s1.Line_Colour, 0);
    if (calc) {
      set(yc, kit::Pg_Line, pr.Ycalc.line_style, pr.Ycalc.colour, 0);
      set(yd, kit::Pg_Line, 0, mono ? pr.Ydif.colour : 255 * 65536, 0);
    }
  } else {
    set(yc, kit::Pg_Line, pr.Ycalc.line_style, pr.Ycalc.colour, 0);
    set(yd, kit::Pg_Line, 0, 255 * 65536, 0);
    // The observed points come after both curves, so their markers lie on top. A marker type that
    // means none is replaced by a plus here, otherwise the points would not show.
    kit::IPgNewPlot(kit::Pg_Markers, 1);
    kit::IPgStyle(1, -1, kit::Fill_Solid, s1.Marker_Colour, s1.Marker_Colour);
    kit::IPgMarker(1, obs_marker ? obs_marker : kit::Marker_Plus);
    kit::IPgXYPairs(x, yo, 1);
  }
  // Reflection ticks.
  kit::IGrColourN(128 * 256);
  const Prf_Record& r = q.QuickView_Record;
  const std::size_t nr = std::min({static_cast<std::size_t>(std::max(r.nrefl, 0)), r.refl_pos.size(), r.refl_phase.size()});
  for (std::size_t k = 0; k < nr; ++k) {
    // Each phase has its own row of ticks. With base -40, phase 1 runs from -12 to -15.4 and phase
    // 2 from -16 to -19.4.
    const float g = 0.3f + 0.1f * static_cast<float>(r.refl_phase[k] - 1);
    const float xr = r.refl_pos[k];
    // Leaves out reflections outside the visible x range and rows that start at or below the lower
    // edge.
    if (!(x1 < xr && xr < x2) || !(g * base > y1)) continue;
    kit::IPgJoin(xr, std::max(g * base, y1), xr, (g + 0.085f) * base);
  }
  // Title, axes and captions.
  if (pr.Title_Text.position >= 2 && pr.Title_Text.position <= 4) {
    kit::IGrColourN(pr.Title_Text.colour);
    kit::WGrTextFont(100 + std::clamp(pr.Title_Text.font, 1, 4), Style_Flags(pr.Title_Text.style), 0.013333, 0.04);
    // Positions 2, 3 and 4 pick L, C and R from the string. The test above keeps the index within
    // it, and other positions give no title.
    kit::IPgTitle(ftext::Trimmed_Both(p.title), "LCR"[pr.Title_Text.position - 2]);
  }
  kit::IGrColourN(0);
  double a = 0, b = 0, c = 0, d = 0;
  // Yields the lower left corner in a, b and the upper right in c, d. The four joins close the
  // frame around the plot.
  kit::IPgAxisLimits(a, b, c, d);
  kit::IPgJoin(a, b, c, b);
  kit::IPgJoin(c, b, c, d);
  kit::IPgJoin(c, d, a, d);
  kit::IPgJoin(a, d, a, b);
  kit::IGrColourN(pr.Label_X.colour);
  kit::WGrTextFont(100 + std::clamp(pr.Scale_X.font, 1, 4), Style_Flags(pr.Scale_X.style), 0.013333, 0.04);
  kit::IPgXScaleAngle(0);
  kit::IPgYScaleAngle(0);
  // The axes are fixed to the lower and left edges of the view, so they stay there when the limits
  // span zero.
  kit::IPgXAxisAt(y1);
  kit::IPgYAxisAt(x1);
  kit::IPgXScale("TN");
  kit::IPgYScale("TN");
  // A variable other than these three keeps both captions blank.
  const std::string var = ftext::Trimmed_Both(p.scattering_variable);
  std::string cx = " ", cy = " ";
  if (var == "2theta") {
    cx = "2Theta";
    cy = "Intensity (arb. units)";
  } else if (var == "TOF") {
    cx = "TOF (usec)";
    cy = "Intensity (arb. units)";
  } else if (var == "mono") {
    cx = "Intensity (arb. units)";
    cy = "Fcalc. - Fobs.";
  }
  kit::IPgXLabel(ftext::Trimmed_Both(cx), 'C');
  kit::IPgYLabel(ftext::Trimmed_Both(cy), "CR");
  Put_Bitmap(true);
}

// Handles the messages of the quick-view window: toolbar commands, zoom by dragging, the pointer
// read-out and repainting. A drag runs through button down, moves and button up, with the rubber
// flag and the anchor and corner points carrying it from one message to the next.
void ihand_winqvprf(int kind, const kit::Win_Message& msg) {
  QuickView_State& q = QuickView();
  if (!q.QuickView_Open) return;
  Select_QV();
  switch (kind) {
    case kit::Msg_Menu_Select:
      switch (msg.value1) {
        case 40127: Scan_Folder(); break;
        case 40103: Page(false); break;
        case 40131: Page(true); break;
        case 40126: Set_To_Main(); break;
        case 40114: Close_Window(); break;
        default: break;
      }
      break;
    case kit::Msg_Mouse_Down:
      // Without a loaded profile there is nothing to zoom.
      if (q.QuickView_Count < 1) break;
      if (msg.value1 == 1) {
        kit::Message_Enable(kit::Msg_Mouse_Up, true);
        q.rubber = true;
        // Both corners start at the pointer, so the first box has no extent. It must still be
        // drawn, since the next move erases it by drawing it again.
        q.anchor_x = q.corner_x = msg.gx;
        q.anchor_y = q.corner_y = msg.gy;
        kit::IGrSelect(kit::Target_Window, q.QuickView_Window);
        kit::IGrColour("Yellow");
        // In exclusive-or mode a second drawing of the same box restores the pixels beneath it, so
        // the outline can move without a new plot.
        kit::IGrPlotMode(kit::Plot_Xor);
        kit::IGrLineType(0);
        Box(q.anchor_x, q.anchor_y, q.corner_x, q.corner_y);
        kit::IGrPlotMode(kit::Plot_Normal);
      } else if (msg.value1 == 3) {
        // Button 3 drops the zoom and shows the full range of the current profile.
        q.View_Limits = q.Full_Limits;
        Draw_At(q.View_Limits);
      }
      break;
    case kit::Msg_Mouse_Up:
      // A release counts only if it ends a drag begun in this window.
      if (msg.value1 != 1 || !q.rubber) break;
      {
        q.rubber = false;
        kit::Message_Enable(kit::Msg_Mouse_Up, false);
        kit::IGrSelect(kit::Target_Window, q.QuickView_Window);
        kit::IGrPlotMode(kit::Plot_Xor);
        // Draws the last outline a second time to remove it, using the corner stored by the latest
        // move.
        Box(q.anchor_x, q.anchor_y, q.corner_x, q.corner_y);
        kit::IGrPlotMode(kit::Plot_Normal);
        double ax = 0, ay = 0, bx = 0, by = 0;
        kit::Units_To_Plot(q.anchor_x, q.anchor_y, ax, ay);
        kit::Units_To_Plot(msg.gx, msg.gy, bx, by);
        // Only the x extent decides: a drag from 30.50 to 30.51 counts as a click and repeats the
        // present plot, however tall it was.
        if (std::abs(ax - bx) > 0.02) {
          // Sorting the two ends lets the user drag in any direction and still gives rising
          // limits.
          q.View_Limits = {static_cast<float>(std::min(ax, bx)), static_cast<float>(std::max(ax, bx)),
                           static_cast<float>(std::min(ay, by)), static_cast<float>(std::max(ay, by))};
          Draw_At(q.View_Limits);
        } else {
          Draw_At(q.Drawn_Limits);
        }
      }
      break;
    case kit::Msg_Mouse_Move: {
      if (q.QuickView_Count < 1) break;
      kit::IGrSelect(kit::Target_Window, q.QuickView_Window);
      double a = 0, b = 0, c = 0, d = 0;
      kit::IPgAxisLimits(a, b, c, d);
      // The axis limits come as xmin, ymin, xmax, ymax and are put into the xmin, xmax, ymin, ymax
      // order of Drawn_Limits.
      q.Drawn_Limits = {static_cast<float>(a), static_cast<float>(c), static_cast<float>(b), static_cast<float>(d)};
      double x = 0, y = 0;
      kit::Units_To_Plot(msg.gx, msg.gy, x, y);
      // Outside the axes the read-out is blanked, so no stale position remains.
      if (x >= a && x <= c && y >= b && y <= d) {
        kit::WStatusBarText(3, "X= " + ftext::Trimmed_Both(kit::Real_To_String(x, "(F12.4)")));
        kit::WStatusBarText(4, "Y= " + ftext::Trimmed_Both(kit::Real_To_String(y, "(F12.1)")));
      } else {
        kit::WStatusBarText(3, " ");
        kit::WStatusBarText(4, " ");
      }
      // The old outline is erased before the corner changes. The stored corner must match the box
      // on the screen, or the next erasure would leave traces.
      if (q.rubber) {
        kit::IGrColour("Yellow");
        kit::IGrPlotMode(kit::Plot_Xor);
        Box(q.anchor_x, q.anchor_y, q.corner_x, q.corner_y);
        q.corner_x = msg.gx;
        q.corner_y = msg.gy;
        Box(q.anchor_x, q.anchor_y, q.corner_x, q.corner_y);
        kit::IGrPlotMode(kit::Plot_Normal);
      }
      break;
    }
    // Uncovering the window needs only the stored picture, not a new plot.
    case kit::Msg_Expose: Put_Bitmap(q.QuickView_Count > 0); break;
    case kit::Msg_Resize:
      // The picture is made to the window's size, so a new size needs a new drawing.
      Redraw_QuickView();
      break;
    case kit::Msg_Close_Request:
      // With the main window in any other plot mode, the mouse messages stay as they are.
      if (State().PlotMode == "none") {
        kit::Message_Enable(kit::Msg_Mouse_Move, false);
        kit::Message_Enable(kit::Msg_Mouse_Up, false);
      }
      Close_Window();
      break;
    default: break;
  }
}

}  // namespace grafel
