/*
 * Runs five dialogs that read view settings from the user, check them and store them in the shared
 * state behind View(), Map() and Settings(). The commands for the map box, the layer sum and the
 * plane show their dialog again until the entries can be read and lie in range, and finish an
 * accepted view with a redraw callback. The arithmetic for layers and planes sits in functions
 * that touch no dialog and report a refused input as false with a message. The two dialogs for the
 * levels write to Settings() and raise Settings_Changed() when something differs. The control ids
 * used throughout come from the table registered at the end.
 */
#include "tools/ondara/view_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/text/text_utilities.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/section_draw.h"
#include "tools/ondara/settings_file.h"

namespace ondara {

namespace {

void Error_Box(const std::string& text) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, text, "Error Message"); }
void Info_Box(const std::string& text) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, text, "Information Message"); }
// With "%12.4f" the largest float prints as 39 digits, a point and 4 decimals, 45 characters with
// a minus sign, so 48 bytes hold any coordinate in full.
std::string F(double v, const char* fmt) {
  char b[48];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// The working copy of the user's level colours: it keeps its edits from one opening of
// the colours dialog to the next, also when they were cancelled.
std::array<std::array<int, 3>, 20> User_Colours_Edit{};
// False until the working copy has been filled from the settings; the next opening of the colours
// dialog then fills it once.
bool User_Colours_Edit_Set = false;

}  // namespace

// Folds an interval with ends between -1 and just under 2 into one or two ascending ranges inside
// 0 to 1. The signs of the ends choose the case, and the ends may come in either order. On false,
// sum holds the ends as given and a single range of 0 to 0.
bool Layer_Ranges(float from, float to, Layer_Sum& sum, std::string& message) {
  message.clear();
  sum = Layer_Sum{};
  sum.From = from;
  sum.To = to;
  if (from >= 0 && to >= 0) {
    // Two ends above 1 move back by whole units: 1.2 and 1.5 become 0.2 and 0.5. An end of exactly
    // 1 does not count as above, so 1 and 1.5 go on to the split below.
    if (from > 1 && to > 1) {
      from -= std::floor(from);
      to -= std::floor(to);
    }
    const float lo = std::min(from, to), hi = std::max(from, to);
    sum.From = lo;
    sum.To = hi;
    // At most one end is still above 1 here, so the interval is cut at the edge of the unit: 0.8
    // to 1.3 gives 0.8 to 1 and 0 to 0.3, while sum.To keeps 1.3.
    if (hi > 1) {
      sum.Nranges = 2;
      sum.Range[0] = {lo, 1.0f};
      sum.Range[1] = {0.0f, hi - std::floor(hi)};
    } else {
      sum.Range[0] = {lo, hi};
    }
    return true;
  }
  // Both ends shift up by one unit, so -0.3 and -0.1 become 0.7 and 0.9. From and To keep the
  // order they were given in; only the range is sorted.
  if (from < 0 && to < 0) {
    sum.From = from + 1;
    sum.To = to + 1;
    sum.Range[0] = {std::min(sum.From, sum.To), std::max(sum.From, sum.To)};
    return true;
  }
  // One end is negative and the other is not, so the interval starts below 0. Its width is tested
  // first: -1 to 1.5 gets the message about 2 units, -0.5 to 1.2 the one about the upper end.
  const float lo = std::min(from, to), hi = std::max(from, to);
  if (hi - lo > 2) {
    message = "Interval exceeds 2 units";
    return false;
  }
  if (hi > 1) {
    message = "Upper conditions exceed the unit";
    return false;
  }
  // The part above 0 stays and the part below moves up by one unit: -0.2 to 0.3 gives 0 to 0.3 and
  // 0.8 to 1. From and To stay as given.
  sum.Nranges = 2;
  sum.Range[0] = {0.0f, hi};
  sum.Range[1] = {lo + 1, 1.0f};
  return true;
}

// The origin stands in for a field that does not hold three finite numbers. Two such fields
// therefore give two equal points, which Plane_From_Points turns down because their normal has no
// length.
V3 Point_From_Text(const std::string& text) {
  float r[8] = {};
  int i[8] = {};
  int n = 0;
  gemlat::GETNUM(text.substr(0, std::min<std::size_t>(80, text.size())), r, i, n);
  if (n != 3) return {0, 0, 0};
  for (float x : {r[0], r[1], r[2]})
    if (!std::isfinite(x)) return {0, 0, 0};
  return {r[0], r[1], r[2]};
}

// Takes the cross product of two edges from the first point in Cartesian coordinates, turns its
// direction into the frame angles, and then expresses the points in that frame to get the window
// and the depth. Normal is not scaled to length 1. It is written before the checks, so out is
// complete only when the result is true.
bool Plane_From_Points(const gemlat::Cell_Type& cell, const std::array<V3, 3>& points, float radius, Plane_Choice& out,
                       std::string& message) {
  message.clear();
  std::array<V3, 3> c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = Frac_To_Cart(cell, points[i]);
  const V3 u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
  const V3 w{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
  const V3 n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  out.Normal = n;
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A normal along the Cartesian z axis, up or down, is told apart before the length check so that
  // it gets its own message. Cartesian points (0, 0, 0), (1, 0, 0) and (0, 1, 0) have the normal
  // (0, 0, 1) and end here.
  if (std::fabs(n[0]) <= 1e-4f && std::fabs(n[1]) <= 1e-4f && std::fabs(n[2]) > 1e-4f) {
    message = "For these points you don't need define a plane";
    return false;
  }
  // points so far out that their normal overflows define no plane either
  if (!(len > 1e-4f) || !std::isfinite(len) || !std::isfinite(radius)) {
    message = "The points aren't defining a plane";
    return false;
  }
  constexpr double kDeg = 57.29577951308232;
  Plane_State& p = out.Plane;
  // Adding 360 before taking the remainder turns a negative angle into its positive equal: the
  // normal (0, -1, 0) has an atan2 of -90 degrees, so Phi becomes 270 and Theta 90.
  p.Phi = static_cast<float>(std::fmod(std::atan2(n[1], n[0]) * kDeg + 360.0, 360.0));
  // Rounding can leave the quotient just outside -1 to 1, where acos gives NaN; the clamp prevents
  // that.
  p.Theta = static_cast<float>(std::fmod(std::acos(std::clamp(n[2] / len, -1.0f, 1.0f)) * kDeg + 360.0, 360.0));
  std::array<V3, 3> q{};
  // Phi and Theta must be set by now, because the frame is passed in through p.
  for (std::size_t i = 0; i < 3; ++i) q[i] = Cart_To_Plane(p, c[i]);
  const float hmax = std::max({q[0][0], q[1][0], q[2][0]}), hmin = std::min({q[0][0], q[1][0], q[2][0]});
  const float vmax = std::max({q[0][1], q[1][1], q[2][1]}), vmin = std::min({q[0][1], q[1][1], q[2][1]});
  // The window is centred on the middle of the points' extent, not on their mean: horizontal
  // positions 0, 1 and 4 give the centre 2, and a radius of 5 gives -3 to 7.
  const float ch = (hmax + hmin) / 2, cv = (vmax + vmin) / 2;
  p.Box = {ch - radius, ch + radius, cv - radius, cv + radius};
  p.Depth = q[2][2];
  // Each point is written back with four decimals and three spaces between the numbers, for
  // example "0.2500   0.5000   0.0000", a form that Point_From_Text can read again at the next
  // opening.
  for (std::size_t i = 0; i < 3; ++i) {
    std::string t;
    for (std::size_t a = 0; a < 3; ++a) {
      std::string x = F(points[i][a], "%12.4f");
      x.erase(0, x.find_first_not_of(' '));
      t += (a ? "   " : "") + x;
    }
    out.Text[i] = t.substr(0, 40);
  }
  return true;
}

// Cancel leaves the limits and the grid alone, but the layer settings are reset before the dialog
// opens and the redraw at the end runs either way.
void Define_Map_Limits(void (*redraw)()) {
  View_State& v = View();
  Map_State& m = Map();
  v.Layer_X = v.Layer_Y = v.Layer_Z = 1;
  v.Add_Layers = false;
  v.Nlayer_Ranges = 1;
  // One row for each axis, with the id of the minimum first and of the maximum second, matching
  // the index order of Map_Limits.
  static const int fields[3][2] = {{1071, 1074}, {1072, 1075}, {1073, 1076}};
  kit::WDialogLoad(110);
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 2; ++b) kit::WDialogPutReal(fields[a][b], m.Map_Limits[a][b], "(f8.3)");
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    if (kit::Exit_Button() != kit::Exit_Ok) break;
    std::array<std::array<float, 2>, 3> lim{};
    // Clearing the error first makes the Kit_Error() test below speak only for the six reads that
    // follow.
    kit::Kit_Clear_Error();
    bool ok = true;
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 2; ++b) {
        double x = 0;
        kit::WDialogGetReal(fields[a][b], x);
        // the box may reach ten cells either side, no further
        ok = ok && std::isfinite(x) && x >= -10.0 && x <= 10.0;
        lim[a][b] = static_cast<float>(x);
      }
    if (kit::Kit_Error() != 0 || !ok) continue;   // shown again
    // The limits are stored only after all six have passed, so a bad entry never leaves a
    // half-changed box.
    m.Map_Limits = lim;
    for (std::size_t a = 0; a < 3; ++a) {
      // Limits of 0 to 1 over 50 grid points give a step of 0.02. The absolute value allows for
      // limits typed in reverse, and a box without width gets a step of 1 instead of 0.
      const float step = std::fabs(lim[a][1] - lim[a][0]) / static_cast<float>(std::max(1, m.Ngrid[a]));
      m.Grid_Step[a] = step <= 1e-4f ? 1.0f : step;
    }
    // Takes no arguments, so the new limits and steps have to be in Map() before this call.
    Build_Extended_Map();
    break;
  }
  kit::WDialogUnload();
  redraw();
}

// Cancel switches the layer sum off and returns without a redraw. An accepted interval goes
// through Layer_Ranges, and the ends and ranges it returns are what the view keeps.
void Add_Map_Layers(void (*redraw)()) {
  View_State& v = View();
  v.Layer_Range = {};
  kit::WDialogLoad(108);
  kit::WDialogPutReal(1115, 0.0, "(f6.4)");
  kit::WDialogPutReal(1173, 1.0, "(f6.4)");
  kit::WDialogPutRadioButton(v.Sum_Positive ? 1099 : v.Sum_Negative ? 1100 : 1098);
  double from = 0, to = 0;
  int sum = 1;
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    if (kit::Exit_Button() != kit::Exit_Ok) {
      kit::WDialogUnload();
      v.Add_Layers = false;
      v.Nlayer_Ranges = 1;
      return;
    }
    kit::Kit_Clear_Error();
    kit::WDialogGetReal(1115, from);
    kit::WDialogGetReal(1173, to);
    kit::WDialogGetRadioButton(1098, sum);
    if (kit::Kit_Error() == 0 && std::isfinite(from) && std::isfinite(to) && from >= -1.0 && from <= 1.999 && to >= -1.0 &&
        to <= 1.999)
      break;
  }
  kit::WDialogUnload();
  // The radio value is the position in the group, counted from 1 in the order in which the buttons
  // are registered: all, positive, negative.
  v.Sum_All = sum == 1;
  v.Sum_Positive = sum == 2;
  v.Sum_Negative = sum == 3;
  v.Add_Layers = true;
  v.Add_From = static_cast<float>(from);
  v.Add_To = static_cast<float>(to);
  Layer_Sum s;
  std::string message;
  if (!Layer_Ranges(v.Add_From, v.Add_To, s, message)) {
    Error_Box(message);
    return;
  }
  // The folded ends replace the typed ones, so -0.3 and -0.1 are kept as 0.7 and 0.9.
  v.Add_From = s.From;
  v.Add_To = s.To;
  v.Nlayer_Ranges = s.Nranges;
  v.Layer_Range = s.Range;
  redraw();
}

// The view takes over the new plane, radius and texts only when Plane_From_Points succeeds; Cancel
// and refused points return without a redraw.
void Define_Plane(void (*redraw)()) {
  View_State& v = View();
  const Map_State& m = Map();
  v.Plane.Phi = v.Plane.Theta = 0;
  kit::WDialogLoad(101);
  kit::WDialogPutString(1095, v.Plane_Point_Text[0]);
  kit::WDialogPutString(1096, v.Plane_Point_Text[1]);
  kit::WDialogPutString(1097, v.Plane_Point_Text[2]);
  kit::WDialogPutReal(1059, v.Plane_Radius, "(f8.2)");
  std::array<V3, 3> pts{};
  double radius = 5;
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    if (kit::Exit_Button() != kit::Exit_Ok) {
      kit::WDialogUnload();
      return;
    }
    kit::Kit_Clear_Error();
    const int ids[3] = {1095, 1096, 1097};
    for (std::size_t i = 0; i < 3; ++i) {
      std::string t;
      kit::WDialogGetString(ids[i], t);
      pts[i] = Point_From_Text(t);
    }
    kit::WDialogGetReal(1059, radius);
    // A radius of 0 is accepted. The points need no check here, since an unreadable field has
    // already become the origin.
    if (kit::Kit_Error() == 0 && std::isfinite(radius) && radius >= 0) break;
  }
  kit::WDialogUnload();
  Plane_Choice c;
  std::string message;
  if (!Plane_From_Points(m.Map_Cell, pts, static_cast<float>(radius), c, message)) {
    Info_Box(message);
    return;
  }
  v.Plane_Radius = static_cast<float>(radius);
  v.Plane = c.Plane;
  v.Plane_Normal = c.Normal;
  v.Plane_Point_Text = c.Text;
  v.Plane_Mode = true;
  redraw();
}

// Runs its own message loop, because a swatch press must open the colour picker while the dialog
// stays up. Picked colours go into the working copy and reach the settings only through OK with
// the user's set chosen; Cancel or closing the window returns the previous set.
int Choose_Level_Colours() {
  Settings_Type& st = Settings();
  if (!User_Colours_Edit_Set) {
    User_Colours_Edit = st.User_Colours;
    User_Colours_Edit_Set = true;
  }
  const bool defined = st.User_Colours_Defined;
  const int previous = std::clamp(st.Level_Colour_Set, 1, 3);
  kit::WDialogLoad(112);
  kit::WDialogPutRadioButton(previous == 1 ? 1198 : previous == 2 ? 1221 : 1242);
  // The byte order here is the reverse of the one the colour picker uses below: {255, 128, 0} is
  // painted as 0x0080FF but picked as 0xFF8000.
  auto paint = [](int k, const std::array<int, 3>& c) {
    // the swatch shows the colour as its background (0xBBGGRR)
    kit::WDialogColour(1222 + k, -1, c[0] | (c[1] << 8) | (c[2] << 16));
  };
  if (defined)
    for (int k = 0; k < 20; ++k) paint(k, st.User_Colours[static_cast<std::size_t>(k)]);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  bool edited = false, ok = false;
  int chosen = previous;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == kit::Msg_Close_Request && msg.win == 112) break;
    if (kind != kit::Msg_Push_Button || msg.win != 112) continue;
    if (msg.value1 == 1) {
      int r = 1;
      kit::WDialogSelect(112);
      kit::WDialogGetRadioButton(1198, r);
      chosen = std::clamp(r, 1, 3);
      ok = true;
      break;
    }
    if (msg.value1 == 2) break;
    // The swatches have the ids 1222 to 1241, so 1225 is index 3, the button "Level 4". Other
    // buttons fall outside 0 to 19 and are ignored.
    const int k = msg.value1 - 1222;
    if (k < 0 || k >= 20) continue;
    int r = 1;
    kit::WDialogSelect(112);
    kit::WDialogGetRadioButton(1198, r);
    if (r != 3) continue;   // the swatches are the user's set
    auto& c = User_Colours_Edit[static_cast<std::size_t>(k)];
    int rgb = (c[0] << 16) | (c[1] << 8) | c[2];
    kit::WSelectColour(rgb);
    if (kit::Exit_Button() != kit::Exit_Ok) continue;
    c = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    kit::WDialogSelect(112);
    paint(k, c);
    edited = true;
  }
  kit::WDialogUnload(112);
  if (!ok) return previous;
  st.Level_Colour_Set = chosen;
  if (chosen == 3) {
    // The working copy is taken over when the user's set is newly chosen or a colour was picked
    // during this opening. The result -1 tells the caller that the colours behind set 3 may differ
    // although its number may not.
    if (chosen != previous || edited) {
      st.User_Colours = User_Colours_Edit;
      st.User_Colours_Defined = true;
      Apply_Settings_Colours();
      Settings_Changed() = true;
      return -1;
    }
  } else if (chosen != previous) {
    Settings_Changed() = true;
  }
  Apply_Settings_Colours();
  return chosen;
}

// OK stores one level and shows the dialog again, Finish stores and ends, and any other button
// just ends. The entries are collected in local arrays and compared with the settings once the
// dialog is gone.
void Choose_Level_Types() {
  // Zero marks a level that was not touched, which works because stored widths and types start at
  // 1.
  std::array<int, 20> width{}, type{};
  kit::WDialogLoad(117);
  kit::WDialogPutInteger(1246, 1);
  kit::WDialogPutInteger(1245, 1);
  kit::WDialogPutRadioButton(1247);
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    const int b = kit::Exit_Button();
    if (b != 1 && b != 1254) break;
    int level = 1, w = 1, t = 1;
    kit::Kit_Clear_Error();
    kit::WDialogGetInteger(1246, level);
    kit::WDialogGetInteger(1245, w);
    kit::WDialogGetRadioButton(1247, t);
    // An unreadable entry or a level outside 1 to 20 is skipped without a message, while width and
    // type are pulled into their ranges. Level 3 goes to index 2.
    if (kit::Kit_Error() == 0 && level >= 1 && level <= 20) {
      width[static_cast<std::size_t>(level - 1)] = std::clamp(w, 1, 5);
      type[static_cast<std::size_t>(level - 1)] = std::clamp(t, 1, 4);
    }
    if (b == 1254) break;
  }
  kit::WDialogUnload(117);
  // what was stored with OK counts after Cancel too
  for (std::size_t j = 0; j < 20; ++j) {
    Level_Style_Type& s = Settings().Level_Style[j];
    // Storing the value a level already has does not raise Settings_Changed().
    if (width[j] > 0 && width[j] != s.Line_Width) {
      s.Line_Width = width[j];
      Settings_Changed() = true;
    }
    if (type[j] > 0 && type[j] != s.Line_Type) {
      s.Line_Type = type[j];
      Settings_Changed() = true;
    }
  }
}

// Describes the five dialogs under the numbers that WDialogLoad uses above. Ids and the order of
// buttons within a radio group must stay in step with the functions that read them.
void Register_View_Dialogs() {
  User_Colours_Edit_Set = false;   // a new start edits the user's set as read
  using R = kit::Control_Row;
  auto real = [](int id, double lo, double hi, const char* fmt) {
    return R{.id = id, .kind = kit::Ctl_Real_Edit, .lo = lo, .hi = hi, .format = fmt};
  };
  std::vector<R> colours = {R{.id = 1198, .kind = kit::Ctl_Radio, .caption = "Use Set #1", .group = 1, .value = 1},
                            R{.id = 1221, .kind = kit::Ctl_Radio, .caption = "Use Set #2", .group = 1},
                            R{.id = 1242, .kind = kit::Ctl_Radio, .caption = "Use Set User", .group = 1}};
  // The swatches are numbered in one run from 1222, which lets paint and the message loop convert
  // between id and level index by plain arithmetic.
  for (int k = 0; k < 20; ++k)
    colours.push_back(R{.id = 1222 + k, .kind = kit::Ctl_Push_Button, .caption = "Level " + std::to_string(k + 1)});
  colours.push_back(R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default});
  colours.push_back(R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"});
  // Being static, the table is built on the first call only, with a copy of colours taken then.
  static const kit::Dialog_Resource dialogs[] = {
      {110, "Limits of Fourier Map",
       // the labels' ids are none of the fields' and buttons' (OK is 1)
       {R{.id = 1077, .kind = kit::Ctl_Label, .caption = "x min, x max"}, real(1071, -10, 10, "(f8.3)"), real(1074, -10, 10, "(f8.3)"),
        R{.id = 1078, .kind = kit::Ctl_Label, .caption = "y min, y max"}, real(1072, -10, 10, "(f8.3)"), real(1075, -10, 10, "(f8.3)"),
        R{.id = 1079, .kind = kit::Ctl_Label, .caption = "z min, z max"}, real(1073, -10, 10, "(f8.3)"), real(1076, -10, 10, "(f8.3)"),
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {108, "Adding Layers",
       {R{.id = 1116, .kind = kit::Ctl_Label, .caption = "From"}, real(1115, -1.0, 1.999, "(f6.4)"),
        R{.id = 1174, .kind = kit::Ctl_Label, .caption = "To"}, real(1173, -1.0, 1.999, "(f6.4)"),
        R{.id = 1098, .kind = kit::Ctl_Radio, .caption = "Sum All", .group = 1, .value = 1},
        R{.id = 1099, .kind = kit::Ctl_Radio, .caption = "Sum Positive", .group = 1},
        R{.id = 1100, .kind = kit::Ctl_Radio, .caption = "Sum Negative", .group = 1},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {101, "Plane defined by 3 points",
       {R{.id = 1092, .kind = kit::Ctl_Label, .caption = "P1:"}, R{.id = 1095, .kind = kit::Ctl_Edit, .rows = 80},
        R{.id = 1093, .kind = kit::Ctl_Label, .caption = "P2:"}, R{.id = 1096, .kind = kit::Ctl_Edit, .rows = 80},
        R{.id = 1094, .kind = kit::Ctl_Label, .caption = "P3:"}, R{.id = 1097, .kind = kit::Ctl_Edit, .rows = 80},
        R{.id = 1060, .kind = kit::Ctl_Label, .caption = "Visualization radius:"},
        R{.id = 1059, .kind = kit::Ctl_Real_Spinner, .lo = 0, .hi = 1000, .format = "(f8.2)"},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {112, "Levels Colours", colours},
      {117, "Levels Type",
       {R{.id = 1251, .kind = kit::Ctl_Label, .caption = "Level"},
        R{.id = 1246, .kind = kit::Ctl_Integer_Spinner, .lo = 1, .hi = 20, .value = 1},
        R{.id = 1252, .kind = kit::Ctl_Label, .caption = "Width"},
        R{.id = 1245, .kind = kit::Ctl_Integer_Spinner, .lo = 1, .hi = 5, .value = 1},
        R{.id = 1247, .kind = kit::Ctl_Radio, .caption = "Solid", .group = 1, .value = 1},
        R{.id = 1248, .kind = kit::Ctl_Radio, .caption = "Dots", .group = 1},
        R{.id = 1249, .kind = kit::Ctl_Radio, .caption = "Dashes", .group = 1},
        R{.id = 1250, .kind = kit::Ctl_Radio, .caption = "Dot/Dash", .group = 1},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 1254, .kind = kit::Ctl_Push_Button, .caption = "Finish"},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
  };
  kit::Register_Dialogs(dialogs);
}

}  // namespace ondara
