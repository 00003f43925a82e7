/*
 * Finds the reflections near the pointer, paints them over the graph in the window and logs
 * clicked ones in a dialog. A search fills a list of 1-based reflection numbers, copies it to the
 * shared result and compares it with what its source last highlighted, which tells the caller to
 * draw, erase or do nothing. The draw routines then take that same count and list. Each source
 * keeps its own record of what is on screen, and a full redraw must reset both through
 * Forget_Highlights.
 */
#include "plot/drawing/highlights.h"

#include <algorithm>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/ops/hkl_generator.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

// The highlight of one source as last reported: the first previous_count entries of previous are
// reflection numbers, the rest are zero.
struct Source_State {
  bool shown = false;
  std::array<int, MAX_FOUND_REFL> previous{};
  int previous_count = 0;
};
Source_State& Prf_Source() {
  static Source_State s;
  return s;
}
Source_State& HKLGen_Source() {
  static Source_State s;
  return s;
}
// True from the loading of dialog 128 until Handle_Clipboard_Dialog unloads it, so that the dialog
// is loaded once however many clicks follow.
bool g_clipboard = false;

}  // namespace

Found_Reflections& Found() {
  static Found_Reflections f;
  return f;
}
bool Clipboard_Loaded() { return g_clipboard; }

// With both records empty, the next search that finds something reports changed even for the same
// set as before. Found() keeps its last result.
void Forget_Highlights() {
  Prf_Source() = Source_State{};
  HKLGen_Source() = Source_State{};
}

namespace {

// The found list becomes the shared result, and is compared with the one behind the
// highlight of its source on screen.
void Compare_With_Source(Source_State& s, int n, const std::vector<int>& list, bool& changed, bool& erase) {
  // Both sources write here, so the result is that of the latest search, whichever it was. The
  // callers stop at MAX_FOUND_REFL, which keeps the copies below within the arrays.
  Found_Reflections& f = Found();
  f.NFoundRefl = n;
  f.FoundRefl.fill(0);
  for (int i = 0; i < n; ++i) f.FoundRefl[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i)];
  changed = erase = false;
  // Nothing on screen and nothing found asks for no action. Because losing the last reflection
  // clears shown, erase is raised once and the next empty search ends up here.
  if (!s.shown && n == 0) {
    s.previous.fill(0);
    s.previous_count = 0;
  } else if (!s.shown) {
    changed = true;
    s.shown = true;
  } else if (n == 0) {
    erase = true;
    s.shown = false;
    s.previous.fill(0);
    s.previous_count = 0;
  } else {
    // The whole list decides: a shorter list with the same first entries is another set.
    changed = n != s.previous_count;
    // Entries are compared only when the counts agree: 4, 5, 6 followed by 4, 5 is already a
    // change by 3 against 2.
    for (int i = 0; i < n && !changed; ++i) changed = s.previous[static_cast<std::size_t>(i)] != list[static_cast<std::size_t>(i)];
  }
  // The record is updated before anything is drawn, so a caller told changed must draw at once:
  // the same set reports no change next time.
  if (n > 0) {
    s.previous.fill(0);
    for (int i = 0; i < n; ++i) s.previous[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i)];
    s.previous_count = n;
  }
}

}  // namespace

void Search_PRF_Refl(double x, double y, bool& changed, bool& erase, int& n, std::vector<int>& list) {
  Profile_List& l = Profiles();
  const Window_State& w = Win();
  // The active number must lie in 1..nperfiles before Record is asked for it.
  if (l.ProfilePRFactive < 1) osys::Stop_Program("Fault: /grafo_win_root/ ProfilePRFactive=0", osys::Stop_Kind::Fatal);
  if (l.ProfilePRFactive > l.nperfiles)
    osys::Stop_Program("Fault: /grafo_win_root/ ProfilePRFactive>nperfiles", osys::Stop_Kind::Fatal);
  const Prf_Record& r = Record(l.ProfilePRFactive);
  list.clear();
  n = 0;
  // The reach on each side of the pointer: a view from 10 to 110 gives 2, so at x = 50 the
  // positions strictly between 48 and 52 are found.
  const double t = 0.02 * (w.ViewXmax - w.ViewXmin);
  const int rows = std::clamp(w.NTickRows, 0, 16);
  if (r.nrefl >= 1 && rows >= 1 && w.ViewXmin <= x && x <= w.ViewXmax) {
    // The band runs from the bottom of the last row to the top of row 1. The row under the pointer
    // does not narrow the search: ticks of all phases near x are found.
    const double bottom = w.TickBandBase + w.TickBottom[static_cast<std::size_t>(rows)];
    const double top = w.TickBandBase + w.TickTop[1];
    if (bottom <= y && y <= top)
      for (int j = 1; j <= r.nrefl && n < MAX_FOUND_REFL; ++j) {
        const double p = r.refl_pos[static_cast<std::size_t>(j - 1)];
        if (x - t < p && p < x + t) {
          list.push_back(j);
          ++n;
        }
      }
  }
  Compare_With_Source(Prf_Source(), n, list, changed, erase);
}

void Search_HKLGen_Refl(double x, double y, bool& changed, bool& erase, int& n, std::vector<int>& list) {
  const Window_State& w = Win();
  const HKLGen_Model& g = HKLGen();
  list.clear();
  n = 0;
  const double t = 0.01 * (w.ViewXmax - w.ViewXmin);
  // The smaller of the stated count and the stored markers, so that the index stays within the
  // vector.
  const int nref = std::min<int>(g.HKLGen_Nref, static_cast<int>(g.HKLGen_Refl.size()));
  if (w.ViewXmin <= x && x <= w.ViewXmax && w.ViewYmin <= y && y <= w.ViewYmax)
    for (int j = 1; j <= nref && n < MAX_FOUND_REFL; ++j) {
      const HKLGen_Marker& m = g.HKLGen_Refl[static_cast<std::size_t>(j - 1)];
      // under the stick: within reach in x and below its top
      if (x - t < m.position && m.position < x + t && y < m.height) {
        list.push_back(j);
        ++n;
      }
    }
  Compare_With_Source(HKLGen_Source(), n, list, changed, erase);
}

namespace {

// The frame both tick routines draw in: the root window, the colour, lines three pixels
// wide, the graph's area in the units of the view window; and back to the whole window.
void Open_Tick_Frame(int colour) {
  // The area matches the graph's frame, so positions and heights can be passed in plot values. The
  // target is the window and not PlotBitmap, which leaves the stored picture without highlights.
  const Window_State& w = Win();
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
  kit::IGrColourN(colour);
  kit::IGrLineWidth(3);
  kit::IGrArea(0.15, 0.15, 0.85, 0.85);
  kit::IGrUnits(w.ViewXmin, w.ViewYmin, w.ViewXmax, w.ViewYmax);
}
// Must follow each Open_Tick_Frame: Draw_Cursor_Info_Box sets no units before its first drawing
// and counts on 1200 by 800.
void Close_Tick_Frame() {
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1200, 800);
  kit::IGrLineWidth(1);
}

}  // namespace

void Draw_Selected_Prf_Ticks(int n, const std::vector<int>& list) {
  if (n <= 0) return;
  const Window_State& w = Win();
  const Prf_Record& r = Record(Profiles().ProfilePRFactive);
  Open_Tick_Frame(RGB(255, 0, 0));
  for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i) {
    const int j = list[static_cast<std::size_t>(i)];
    // The list comes from the caller while the record is looked up afresh, so numbers outside it
    // are skipped.
    if (j < 1 || j > r.nrefl) continue;
    // The phase picks the tick row, held to the rows 1..16 that the tables have.
    const int p = std::clamp(r.refl_phase[static_cast<std::size_t>(j - 1)], 1, 16);
    const double x = r.refl_pos[static_cast<std::size_t>(j - 1)];
    kit::IGrMoveTo(x, w.TickBandBase + w.TickTop[static_cast<std::size_t>(p)]);
    kit::IGrLineTo(x, w.TickBandBase + w.TickBottom[static_cast<std::size_t>(p)]);
  }
  Close_Tick_Frame();
}

void Draw_Selected_HKLGen_Ticks(int n, const std::vector<int>& list) {
  if (n <= 0) return;
  const Window_State& w = Win();
  const HKLGen_Model& g = HKLGen();
  const int nref = std::min<int>(g.HKLGen_Nref, static_cast<int>(g.HKLGen_Refl.size()));
  Open_Tick_Frame(RGB(255, 0, 255));
  for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i) {
    const int j = list[static_cast<std::size_t>(i)];
    if (j < 1 || j > nref) continue;
    const HKLGen_Marker& m = g.HKLGen_Refl[static_cast<std::size_t>(j - 1)];
    // A stick is redrawn over its full length, from the lower edge of the view to its height.
    kit::IGrMoveTo(m.position, w.ViewYmin);
    kit::IGrLineTo(m.position, m.height);
  }
  Close_Tick_Frame();
}

void Draw_Cursor_Info_Box(double x, double y, int n, int width, const std::vector<std::string>& texts) {
  if (n <= 0) return;
  const Window_State& w = Win();
  // The frame's 0.15 to 0.85 in units of 1200 by 800: the left edge is 180 and the width 840, so
  // the middle of the x axis falls on 600. The axis limits must differ, as their distance is the
  // divisor.
  double X0 = 180 + 840 * (x - w.AxisXmin) / (w.AxisXmax - w.AxisXmin);
  double Y0 = 120 + 560 * (y - w.AxisYmin) / (w.AxisYmax - w.AxisYmin);
  double X1 = X0 + 10.0 * width, Y1 = Y0 + 20.0 * n;
  // A box that would leave the window moves by half its size: from X0 = 600, a width of 70 reaches
  // 1300, so the box goes to 0..700.
  if (X1 > 1200) {
    X0 -= 600;
    X1 -= 600;
  }
  if (Y1 > 800) {
    Y0 -= 400;
    Y1 -= 400;
  }
  kit::IGrColourN(RGB(220, 220, 220));
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrRectangle(X0, Y0, X1, Y1);
  // Two edges in colour 0 and two in white make the box look raised.
  kit::IGrColourN(0);
  kit::IGrMoveTo(X0, Y0);
  kit::IGrLineTo(X1, Y0);
  kit::IGrLineTo(X1, Y1);
  kit::IGrColourN(RGB(255, 255, 255));
  kit::IGrMoveTo(X0, Y0);
  kit::IGrLineTo(X0, Y1);
  kit::IGrLineTo(X1, Y1);
  // Inside the box one unit is one row, so text i is centred at i - 0.5, the third at 2.5.
  kit::IGrArea(X0 / 1200, Y0 / 800, X1 / 1200, Y1 / 800);
  kit::IGrUnits(0, 0, std::max(width, 1), n);
  kit::IGrColour("Black");
  kit::IGrCharJustify(kit::Justify_Left);
  kit::WGrTextFont(101, 0, 0.007, 0.015);
  for (int i = 1; i <= n && i <= static_cast<int>(texts.size()); ++i)
    kit::IGrCharOut(0.5, i - 0.5, ftext::Trimmed(texts[static_cast<std::size_t>(i - 1)]));
  // Area, units and fill pattern go back for whatever is drawn next.
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1200, 800);
  kit::IGrFillPattern(kit::Fill_Outline);
}

void Register_Clipboard_Dialog() {
  const std::vector<kit::Dialog_Resource> d = {
      {128, "Grafel ClipBoard",
       {{.id = 1264, .kind = kit::Ctl_Multi_Edit, .caption = ""},
        {.id = 1267, .kind = kit::Ctl_Push_Button, .caption = "Close", .flags = kit::Ctl_Default},
        {.id = 1266, .kind = kit::Ctl_Push_Button, .caption = "Clear"}},
       350, 100}};
  kit::Register_Dialogs(d);
}

void Show_Pointed_Reflections(int n, const std::vector<int>& list) {
  if (n <= 0) return;
  if (!g_clipboard) {
    g_clipboard = true;
    Register_Clipboard_Dialog();
    kit::WDialogLoad(128);
    kit::WDialogShow(200, 100, 0, kit::Dlg_Modeless);
  }
  kit::WDialogSelect(128);
  std::string log;
  kit::WDialogGetString(1264, log);
  // New entries go on top, so cutting the end drops the oldest.
  if (log.size() > 10000) log.resize(10000);
  const Prf_Record& r = Record(Profiles().ProfilePRFactive);
  std::string block;
  for (int i = 1; i <= n && i <= static_cast<int>(list.size()); ++i) {
    const int j = list[static_cast<std::size_t>(i - 1)];
    if (j < 1 || j > r.nrefl) continue;
    const std::string a = ftext::Trimmed(kit::IntegerToString(i, "(I4)"));
    const std::string b = kit::Real_To_String(r.refl_pos[static_cast<std::size_t>(j - 1)], "(F10.4)");
    const std::string label(ftext::Trim(r.refl_label[static_cast<std::size_t>(j - 1)]));
    std::string lead = a.substr(a.find_first_not_of(' ') == std::string::npos ? 0 : a.find_first_not_of(' '));
    // Each line goes before the earlier ones: three reflections read 3), 2), 1). The number is the
    // place in the list, not the reflection's own.
    block = lead + ") " + b + label + "\r\n" + block;
  }
  if (block.size() > 2000) block.resize(2000);
  log = ftext::Trimmed(block + "---------\r\n" + ftext::Trimmed(log));
  if (log.size() > 10000) log.resize(10000);
  kit::WDialogPutString(1264, log);
}

void Handle_Clipboard_Dialog(int kind, int value1) {
  if (kind != kit::Msg_Push_Button && kind != kit::Msg_Close_Request) return;
  kit::WDialogSelect(128);
  if (kind == kit::Msg_Push_Button && value1 == 1266) {
    kit::WDialogPutString(1264, " ");
    return;
  }
  // Clear has returned above, so only Close and a close request reach the unloading.
  if (kind == kit::Msg_Push_Button && value1 != 1267) return;   // no other button closes it
  kit::WDialogUnload(128);
  // Cleared together with the unloading, so that the next click loads the dialog again.
  g_clipboard = false;
}

}  // namespace grafel
