/*
 * Moves loaded profiles from one abscissa to another by chaining small per-profile conversions in
 * which d is the hub: 2theta and TOF reach q or s only through d. Each conversion goes through
 * Convert, which maps points, reflection positions and excluded regions with one formula and turns
 * the point order round when the formula is decreasing. Convert_Xspace and
 * Check_Xspace_New_Profile choose the chain, get missing constants through the dialogs, try the
 * chain on a copy with Maps_Finite and only then change real data. The current x-space word lives
 * in the state behind Xspace_Now, and Set_Xspace_Captions is where it is written.
 */
#include "plot/ops/xspace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"

namespace grafel {

// The state is built on the first call and lives until the program ends. The reference is to the
// one shared object, so a caller that needs the old x-space word after a change must copy it
// first, as Convert_Xspace does.
Xspace_State& Xspace_Now() {
  static Xspace_State s;
  return s;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Both are single Latin-1 bytes, not UTF-8 sequences, so each counts as one character when the
// captions are cut to 40.
const std::string kMicro = "\xB5", kAngstrom = "\xC5";
const char kBreak = '\r';

// These words name abscissas for which there is no conversion formula here: a profile in one of
// them can only join profiles with exactly the same word. The comparison is case-sensitive.
bool General(const std::string& w) {
  for (const char* g : {"Lambda", "Energy", "Temperature", "Frequency", "Time", "Distance", "r.l.u."})
    if (w == g) return true;
  return false;
}
void Menu(int item, int kind, int value) { kit::WMenuSetState(item, kind, value); }

using Map = std::function<float(float)>;

float Sind(float a) { return std::sin(a * 0.017453292f); }
// The argument is clamped because a d below lambda/2 has no Bragg angle. With lambda 1.54 and d
// 0.7 the sine would be 1.1; the result is 90, so the point lands at 2theta 180 and stays finite,
// and Maps_Finite does not refuse it.
float Asind(float v) {
  if (v > 1) return 90;
  if (v < -1) return -90;
  return std::asin(v) / 0.017453292f;
}
// Solves t = dtt1*d + dtt2*d*d for d. With u = dtt1*d this becomes a*u*u + u - t = 0, where a =
// dtt2/dtt1^2. For dtt1 = 100, dtt2 = 100 and t = 200, a is 0.01, r is 3, the roots are 100 and
// -200, and u = 100 gives d = 1.
float Tof_To_D(float t, float dtt1, float dtt2) {
  if (std::abs(dtt2) <= 1e-6f) return t / dtt1;
  const float a = dtt2 / (dtt1 * dtt1);
  // The root formula divides by 2a, so a nearly vanishing quadratic term falls back to the linear
  // relation.
  if (std::abs(a) <= 1e-6f) return t / dtt1;
  // A t beyond the turning point of the parabola (a negative, 4at below -1) gives not a number
  // here, which Maps_Finite later turns into a refusal.
  const float r = std::sqrt(1 + 4 * a * t);
  float u1 = (r - 1) / (2 * a), u2 = (-1 - r) / (2 * a);
  // One of the two roots subtracts nearly equal numbers when a*t is small and loses its digits in
  // float. The root of larger magnitude is therefore kept, and the other is recomputed from the
  // product of the roots, which is -t/a.
  if (std::abs(u1) > std::abs(u2)) u2 = (-t / a) / u1;
  else u1 = (-t / a) / u2;
  const float u = u1 > 0 ? u1 : u2;
  return u / dtt1;
}

// Both limits start at the opposite extreme, so an empty array leaves the minimum above the
// maximum.
void Ranges(Diffraction_Pattern_Type& p) {
  p.xmin = p.ymin = std::numeric_limits<float>::max();
  p.xmax = p.ymax = -std::numeric_limits<float>::max();
  for (float v : p.x) {
    p.xmin = std::min(p.xmin, v);
    p.xmax = std::max(p.xmax, v);
  }
  for (float v : p.y) {
    p.ymin = std::min(p.ymin, v);
    p.ymax = std::max(p.ymax, v);
  }
}

// Reports and deletes the excluded regions with a limit <= 0, from the last down.
void Check_Regions(Prf_Record& r) {
  // Going down matters: deleting region i shifts the later ones into its place, and those have
  // already been checked. With three regions and a bad second one, region 3 moves to slot 2, slot
  // 3 is zeroed, nexcl becomes 2 and the loop goes on with region 1. The number in the message is
  // thus still the one the region had at the start.
  for (int i = r.nexcl; i >= 1; --i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    if (r.excl_low[u] > 0 && r.excl_high[u] > 0) continue;
    const std::string msg = "The excluded region No. " + fortio::Format("(I3)", i) + " of" + kBreak +
                            ftext::Trimmed_Both(r.prf_file) + " contains an invalid value." + kBreak +
                            "This excluded region will be deleted";
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, msg, "Error");
    for (int j = i; j < r.nexcl; ++j) {
      r.excl_low[static_cast<std::size_t>(j - 1)] = r.excl_low[static_cast<std::size_t>(j)];
      r.excl_high[static_cast<std::size_t>(j - 1)] = r.excl_high[static_cast<std::size_t>(j)];
    }
    r.excl_low[static_cast<std::size_t>(r.nexcl - 1)] = r.excl_high[static_cast<std::size_t>(r.nexcl - 1)] = 0;
    --r.nexcl;
  }
}

// Applies f to everything of the profile that lies on the abscissa. The flag decreasing must agree
// with f: it decides whether the points are reversed and the region limits swapped. check_regions
// is set by the two conversions that start from a measured variable, 2theta and TOF.
void Convert(Diffraction_Pattern_Type& p, Prf_Record& r, const Map& f, bool decreasing, bool check_regions,
             bool two_theta = false) {
  const std::size_t n = std::min(p.x.size(), static_cast<std::size_t>(std::max(p.npts, 0)));
  if (two_theta) {
    // from the last point to the first; a point at 2theta <= 0 takes the d of the point after it
    float next = 0;
    // Running backwards lets a whole run of points at or below zero share one value: for 2theta
    // -0.1, 0 and 0.1 all three get the d of 0.1. The last point has no successor and always goes
    // through f, so a last point at 0 becomes infinite and is caught by the trial run.
    for (std::size_t i = n; i-- > 0;) {
      const float t = p.x[i];
      p.x[i] = (t <= 0 && i + 1 < n) ? next : f(t);
      next = p.x[i];
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) p.x[i] = f(p.x[i]);
  }
  // A decreasing f turns ascending x into descending x; the reversal restores the direction and
  // moves the other point arrays along with x.
  if (decreasing) Reverse_Profile_Points(p);
  Ranges(p);
  for (int i = 0; i < r.nrefl && static_cast<std::size_t>(i) < r.refl_pos.size(); ++i)
    r.refl_pos[static_cast<std::size_t>(i)] = f(r.refl_pos[static_cast<std::size_t>(i)]);
  // This must come before the limits are mapped, since a limit of 0 in 2theta would become an
  // infinite d.
  if (check_regions) Check_Regions(r);
  for (int i = 0; i < r.nexcl; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // A decreasing f exchanges the ends of a region. With lambda 1.54 the region 20 to 30 degrees
    // maps to d 4.43 and 2.98, so the low limit must be taken from the old high one.
    const float lo = f(r.excl_low[u]), hi = f(r.excl_high[u]);
    r.excl_low[u] = decreasing ? hi : lo;
    r.excl_high[u] = decreasing ? lo : hi;
  }
}

// The bound by the size of the array lets arrays that a profile does not carry stay empty.
template <class T>
void Reverse(std::vector<T>& v, std::size_t n) {
  std::reverse(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
}

}  // namespace

// Only the first npts entries turn round. An array added to the pattern with one value per point
// must be reversed here too, or its values would belong to the wrong points after a conversion.
void Reverse_Profile_Points(Diffraction_Pattern_Type& p) {
  const std::size_t n = static_cast<std::size_t>(std::max(p.npts, 0));
  Reverse(p.x, n);
  Reverse(p.y, n);
  Reverse(p.sigma, n);
  Reverse(p.point_status, n);
  Reverse(p.ycalc, n);
  Reverse(p.background, n);
  Reverse(p.merged_count, n);
}

// Bragg's law, d = lambda / (2 sin theta), with theta half the abscissa. This is the one
// conversion that asks for the special treatment of points at or below zero.
void Convert_2theta_To_D(Diffraction_Pattern_Type& p, Prf_Record& r) {
  const float l1 = Lambda1(p);
  Convert(p, r, [l1](float t) { return l1 / (2 * Sind(t / 2)); }, true, true, true);
}
void Convert_D_To_2theta(Diffraction_Pattern_Type& p, Prf_Record& r) {
  const float l1 = Lambda1(p);
  Convert(p, r, [l1](float d) { return 2 * Asind(l1 / (2 * d)); }, true, false);
}
// For TOF profiles Lambda1 and Lambda2 hold dtt1 and dtt2. The point order is kept, as d is taken
// to grow with the flight time.
void Convert_Tof_To_D(Diffraction_Pattern_Type& p, Prf_Record& r) {
  const float a = Lambda1(p), b = Lambda2(p);
  Convert(p, r, [a, b](float t) { return Tof_To_D(t, a, b); }, false, true);
}
// The forward form of the equation Tof_To_D solves: d = 1 with both constants 100 gives 200 again.
void Convert_D_To_Tof(Diffraction_Pattern_Type& p, Prf_Record& r) {
  const float a = Lambda1(p), b = Lambda2(p);
  Convert(p, r, [a, b](float d) { return d * (a + b * d); }, false, false);
}
// Q = 2 pi / d falls as d grows, so the points are reversed, as in the other reciprocal
// conversions below. A d of 0 becomes infinite; the callers' trial run has to find that
// beforehand, as nothing here checks it.
void Convert_D_To_Q(Diffraction_Pattern_Type& p, Prf_Record& r) {
  Convert(p, r, [](float d) { return static_cast<float>(kTwoPi / d); }, true, false);
}
void Convert_Q_To_D(Diffraction_Pattern_Type& p, Prf_Record& r) {
  Convert(p, r, [](float q) { return static_cast<float>(kTwoPi / q); }, true, false);
}
void Convert_D_To_S(Diffraction_Pattern_Type& p, Prf_Record& r) {
  Convert(p, r, [](float d) { return 1.0f / d; }, true, false);
}
void Convert_S_To_D(Diffraction_Pattern_Type& p, Prf_Record& r) {
  Convert(p, r, [](float s) { return 1.0f / s; }, true, false);
}
// Q and s are proportional, so the order stays, and s = 0 maps to Q = 0. A detour through d would
// make that point infinite.
void Convert_S_To_Q(Diffraction_Pattern_Type& p, Prf_Record& r) {
  Convert(p, r, [](float s) { return static_cast<float>(kTwoPi * s); }, false, false);
}
void Convert_Q_To_S(Diffraction_Pattern_Type& p, Prf_Record& r) {
  Convert(p, r, [](float q) { return static_cast<float>(q / kTwoPi); }, false, false);
}

namespace {

using Conv = void (*)(Diffraction_Pattern_Type&, Prf_Record&);

// Runs a conversion list on a copy and tells whether every point stays finite.
bool Maps_Finite(const Diffraction_Pattern_Type& p, const Prf_Record& r, const std::vector<Conv>& list) {
  // The copy takes the abscissas, the reflection positions and the conversion field, because the
  // intensities have no part in the test. The conversions alter q and s freely, and the real
  // profile stays as it was whatever the result.
  Diffraction_Pattern_Type q;
  q.npts = p.npts;
  q.x = p.x;
  q.conversion = p.conversion;
  Prf_Record s;
  s.nrefl = r.nrefl;
  s.refl_pos = r.refl_pos;
  // With no regions Check_Regions also has nothing to report, so the trial run does not open a
  // message box.
  s.nexcl = 0;   // regions are checked by the conversions themselves
  s.prf_file = r.prf_file;
  for (Conv c : list) c(q, s);
  for (float v : q.x)
    if (!std::isfinite(v)) return false;
  for (float v : s.refl_pos)
    if (!std::isfinite(v)) return false;
  return true;
}

std::string Unmappable(const Prf_Record& r) {
  return "The profile " + ftext::Trimmed_Both(r.prf_file) + " holds points that cannot be converted to this x-space." +
         kBreak + "Nothing has been converted.";
}

}  // namespace

// An unknown word is still stored as the x-space and still clears the menu, but the captions keep
// their former text.
void Set_Xspace_Captions(std::string_view word, bool prf_flag, const std::string* xc, const std::string* yc) {
  Xspace_State& s = Xspace_Now();
  s.Xspace = ftext::Trimmed_Both(word);
  // Everything is switched off first, so each branch below only has to switch on what its x-space
  // allows and no mark of the previous one is left.
  Menu(40042, kit::Menu_Checked, 0);
  Menu(40043, kit::Menu_Checked, 0);
  for (int i : {40017, 40089, 40081}) {
    Menu(i, kit::Menu_Enabled, 0);
    Menu(i, kit::Menu_Checked, 0);
  }
  Menu(40087, kit::Menu_Enabled, 0);
  Menu(40088, kit::Menu_Enabled, 0);
  const std::string& w = s.Xspace;
  std::string x, y;
  bool xr = true, yr = false, known = true;
  // Enables the d, q and s items, which makes sense only where a conversion to them exists; for
  // mono and the general words they stay disabled.
  auto dqs = [] {
    for (int i : {40017, 40089, 40081}) Menu(i, kit::Menu_Enabled, 1);
  };
  if (w == "2theta") {
    Menu(40042, kit::Menu_Checked, 1);
    Menu(40087, kit::Menu_Enabled, 1);
    dqs();
    x = "2theta (deg)";
    y = "Intensity (arb. units)";
  } else if (w == "TOF") {
    Menu(40043, kit::Menu_Checked, 1);
    Menu(40088, kit::Menu_Enabled, 1);
    dqs();
    x = "TOF (" + kMicro + "sec)";
    y = "Intensity (arb. units)";
  } else if (w == "mono") {
    x = "sin(theta)/lambda";
    y = "Fcalc. - Fobs.";
  } else if (w == "d-space" || w == "q-space" || w == "s-space") {
    dqs();
    Menu(w == "d-space" ? 40017 : w == "q-space" ? 40089 : 40081, kit::Menu_Checked, 1);
    x = w == "d-space" ? "d-spacing (" + kAngstrom + ")" : w == "q-space" ? "Q (" + kAngstrom + "-1)" : "s (" + kAngstrom + "-1)";
    y = "Intensity (arb. units)";
  } else if (w == "Lambda") {
    x = "Lambda", y = "F(Lambda)", yr = true;
  } else if (w == "Energy") {
    x = "Energy", y = "F(Energy).", yr = true;
  } else if (w == "Frequency") {
    x = "Frequency", y = "F(Frequency)", yr = true;
  } else if (w == "Temperature") {
    x = "Temperature", y = "F(Temperature)", yr = true;
  } else if (w == "Time") {
    x = "Time", y = "F(time)", yr = true;
  } else if (w == "r.l.u.") {
    x = "r.l.u.", y = "Intensity (arb. units)", yr = true;
  } else if (w == "Distance") {
    x = "Distance(R) (Angstroms)", y = prf_flag ? "G(R) x 1000" : "G(R)", yr = true;
  } else {
    known = false;
  }
  if (!known) return;
  // Every known x-space accepts a given x caption, but only the general words accept a given y
  // caption: for 2theta a y caption passed in is ignored.
  if (xr && xc) x = ftext::Trimmed_Both(*xc);
  if (yr && yc) y = ftext::Trimmed_Both(*yc);
  s.Xaxis_Caption = x.substr(0, 40);
  s.Yaxis_Caption = y.substr(0, 40);
}

// The test is written so that a value that is not a number fails as well as zero or a negative
// one. The message is touched only on failure.
void Check_Lambda_Positive(const Diffraction_Pattern_Type& p, std::string_view prf_file, int& ierr, std::string& m) {
  ierr = 0;
  if (Lambda1(p) > 0) return;
  ierr = -1;
  m = "lambda<=0 - Value incorrect for " + ftext::Trimmed_Both(prf_file) + kBreak + "Operation cancelled.";
}
// Same test on the same field, since dtt1 is kept in Lambda1; only the wording differs.
void Check_Dtt1_Positive(const Diffraction_Pattern_Type& p, std::string_view prf_file, int& ierr, std::string& m) {
  ierr = 0;
  if (Lambda1(p) > 0) return;
  ierr = -1;
  m = "vtt1 <= 0 - Value incorrect for " + ftext::Trimmed_Both(prf_file) + kBreak + "Operation cancelled.";
}

// The control numbers here are the contract with Grid_Dialog_Run and Ask_Constants, which read and
// write the fields by number; change them in both places. Both users call this before loading a
// dialog.
void Register_Xspace_Dialogs() {
  const std::vector<kit::Dialog_Resource> d = {
      {124, "Set lambda to...",
       {{.id = 1301, .kind = kit::Ctl_Label, .caption = "Filename :"},
        {.id = 1315, .kind = kit::Ctl_Edit, .caption = "", .flags = kit::Ctl_Read_Only},
        {.id = 1302, .kind = kit::Ctl_Label, .caption = "Lambda :"},
        {.id = 1314, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .lo = 0, .hi = 50, .format = "(F10.5)"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {134, "Set dtt1/dtt2 to...",
       {{.id = 1301, .kind = kit::Ctl_Label, .caption = "Filename :"},
        {.id = 1315, .kind = kit::Ctl_Edit, .caption = "", .flags = kit::Ctl_Read_Only},
        {.id = 1302, .kind = kit::Ctl_Label, .caption = "dtt1 :"},
        {.id = 1316, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F12.5)"},
        {.id = 1303, .kind = kit::Ctl_Label, .caption = "dtt2 :"},
        {.id = 1317, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F12.5)"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
  };
  kit::Register_Dialogs(d);
  const std::vector<kit::Grid_Column> columns = {{kit::Col_String, "File", "", {}},
                                                 {kit::Col_Real, "Lambda1", "(F12.5)", {}},
                                                 {kit::Col_Real, "Lambda2", "(F12.5)", {}}};
  const std::vector<kit::Grid_Column> tof_columns = {{kit::Col_String, "File", "", {}},
                                                     {kit::Col_Real, "dtt1", "(F12.4)", {}},
                                                     {kit::Col_Real, "dtt2", "(F12.6)", {}}};
  const std::vector<kit::Dialog_Resource> grids = {
      {129, "Convert Xspace",
       {{.id = 1305, .kind = kit::Ctl_Grid, .columns = columns},
        {.id = 1326, .kind = kit::Ctl_Label, .caption = "Set wavelength"},
        {.id = 1327, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F12.4)"},
        {.id = 1328, .kind = kit::Ctl_Push_Button, .caption = "Set all"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {135, "Convert Xspace from TOF",
       {{.id = 1318, .kind = kit::Ctl_Grid, .columns = tof_columns},
        {.id = 1329, .kind = kit::Ctl_Label, .caption = "dtt1"},
        {.id = 1306, .kind = kit::Ctl_Real_Edit, .caption = "0.00", .format = "(F8.2)"},
        {.id = 1330, .kind = kit::Ctl_Label, .caption = "dtt2"},
        {.id = 1307, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F8.4)"},
        {.id = 1328, .kind = kit::Ctl_Push_Button, .caption = "Set all"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
  };
  kit::Register_Dialogs(grids);
}

namespace {

// The grid dialog of the wavelengths (or of dtt1 and dtt2) of every profile; true after OK.
bool Grid_Dialog_Run(bool tof) {
  Register_Xspace_Dialogs();
  const int dialog = tof ? 135 : 129, grid = tof ? 1318 : 1305;
  const int n = Profiles().nperfiles;
  kit::WDialogLoad(dialog);
  kit::WGridRows(grid, n);
  // Grid rows and profile numbers both count from 1, so row i stands for profile i on the way in
  // and on the way back.
  for (int i = 1; i <= n; ++i) {
    kit::WGridPutCellString(grid, 1, i, ftext::Trimmed_Both(Record(i).prf_file));
    kit::WGridPutCellReal(grid, 2, i, Lambda1(Profile(i)));
    kit::WGridPutCellReal(grid, 3, i, Lambda2(Profile(i)));
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  bool ok = false;
  // The dialog is modeless, so this loop must fetch its messages itself. It ends on OK, on Cancel
  // or when the message kind is 0, and the last two leave ok false.
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(dialog);
    // "Set all" fills grid cells only; the profiles are not touched until OK. For wavelengths it
    // leaves the third column alone, so each profile keeps its own second wavelength.
    if (msg.value1 == 1328) {
      double a = 0, b = 0;
      kit::WDialogGetReal(tof ? 1306 : 1327, a);
      if (tof) kit::WDialogGetReal(1307, b);
      for (int i = 1; i <= n; ++i) {
        kit::WGridPutCellReal(grid, 2, i, a);
        if (tof) kit::WGridPutCellReal(grid, 3, i, b);
      }
    } else if (msg.value1 == 1) {
      // The values are copied as entered, without a test of their sign. Ask_For_Conversion tests
      // them afterwards.
      for (int i = 1; i <= n; ++i) {
        float a = 0, b = 0;
        kit::WGridGetCellReal(grid, 2, i, a);
        kit::WGridGetCellReal(grid, 3, i, b);
        Lambda1(Profile(i)) = a;
        Lambda2(Profile(i)) = b;
      }
      ok = true;
      break;
    } else if (msg.value1 == 2) {
      break;
    }
  }
  kit::WDialogUnload(dialog);
  return ok;
}

// Opens the dialog only if some profile lacks a positive first constant; otherwise, and with no
// profile loaded, it returns 0 at once. After OK every profile is tested again and the failing
// ones are listed by name. The heading goes into m even when none fails, so the message counts
// only with a nonzero ierr.
void Ask_For_Conversion(bool tof, int& ierr, std::string& m) {
  ierr = 0;
  const int n = Profiles().nperfiles;
  if (n < 1) return;
  bool missing = false;
  for (int i = 1; i <= n && !missing; ++i) missing = !(Lambda1(Profile(i)) > 0);
  if (!missing) return;
  if (!Grid_Dialog_Run(tof)) {
    ierr = -1;
    m = "Conversion of xspace cancelled";
    return;
  }
  m = std::string(tof ? "Invalid values of ddt1/dtt2 found for:" : "Invalid value of wavelength found in:") + kBreak;
  for (int i = 1; i <= n; ++i)
    if (!(Lambda1(Profile(i)) > 0)) {
      ierr = -1;
      m = ftext::Trimmed(m) + ftext::Trimmed_Both(Record(i).prf_file) + kBreak;
    }
}

}  // namespace

void Ask_Wavelengths_For_Conversion(int& ierr, std::string& message) { Ask_For_Conversion(false, ierr, message); }
void Ask_Dtt1_Dtt2_For_Conversion(int& ierr, std::string& message) { Ask_For_Conversion(true, ierr, message); }
// Unlike the two functions above, these open the dialog even if every value is already there, and
// -1 means only that it was not confirmed.
void Change_Wavelength(int& ierr) { ierr = Grid_Dialog_Run(false) ? 0 : -1; }
void Change_Dtt1_Dtt2(int& ierr) { ierr = Grid_Dialog_Run(true) ? 0 : -1; }

// The order is: refuse impossible targets, build the chain, get the constants, try the chain on
// every profile, convert, then set the captions. ierr starts at -1, so each early return counts as
// a failure.
void Convert_Xspace(std::string_view target_in, int& ierr, std::string& m) {
  ierr = -1;
  Xspace_State& s = Xspace_Now();
  const std::string target = ftext::Trimmed_Both(target_in), cur = s.Xspace;
  if (target == cur) {
    m = "Same xspace...";
    return;
  }
  if ((target == "2theta" || target == "TOF") && s.Mixed_Scat_Var) {
    m = std::string("Profiles with different scat_var were loaded.") + kBreak + "Unable to convert the xspace to the scat_var of origin.";
    return;
  }
  std::vector<Conv> list;
  const bool from_2t = cur == "2theta", from_tof = cur == "TOF";
  auto unknown = [&](bool two) { m = std::string(two ? "Grafel in unknown xspace  : " : "Grafel in unknown xspace : ") + cur; };
  if (target != "2theta" && target != "TOF" && target != "d-space" && target != "q-space" && target != "s-space") {
    m = "Unknown Xspace target";
    return;
  }
  if (cur == "mono") {
    m = "Conversion not possible";
    return;
  }
  if (target == "2theta" || target == "TOF") {
    if (from_tof && target == "2theta") return void(m = "Fault in Grafel: Impossible to convert TOF -> 2theta");
    if (from_2t && target == "TOF") return void(m = "Fault in Grafel: Impossible to convert 2theta -> TOF");
    // The chain always ends with the step out of d: from q-space to 2theta it is Convert_Q_To_D
    // followed by Convert_D_To_2theta.
    const Conv last = target == "2theta" ? Convert_D_To_2theta : Convert_D_To_Tof;
    if (cur == "d-space") list = {last};
    else if (cur == "q-space") list = {Convert_Q_To_D, last};
    else if (cur == "s-space") list = {Convert_S_To_D, last};
    else return unknown(false);
  } else if (from_2t || from_tof) {
    const Conv first = from_2t ? Convert_2theta_To_D : Convert_Tof_To_D;
    list = {first};
    if (target == "q-space") list.push_back(Convert_D_To_Q);
    if (target == "s-space") list.push_back(Convert_D_To_S);
    // The wavelength or the time-of-flight constants must be there: asked for when not.
    if (from_2t) Ask_Wavelengths_For_Conversion(ierr, m);
    else Ask_Dtt1_Dtt2_For_Conversion(ierr, m);
    if (ierr != 0) return;
    // The question about constants has set ierr to 0; it goes back to -1 so that a refusal by the
    // trial run below is reported as a failure.
    ierr = -1;
  } else if (cur == "d-space" || cur == "q-space" || cur == "s-space") {
    if (target == "d-space") list = {cur == "q-space" ? Convert_Q_To_D : Convert_S_To_D};
    else if (target == "q-space") list = {cur == "d-space" ? Convert_D_To_Q : Convert_S_To_Q};
    else list = {cur == "d-space" ? Convert_D_To_S : Convert_Q_To_S};
  } else {
    return unknown(target == "q-space");
  }
  // Trial and conversion are separate loops on purpose. If the third profile cannot be mapped, the
  // first two must not already be in the new x-space.
  for (int k = 1; k <= Profiles().nperfiles; ++k)
    if (!Maps_Finite(Profile(k), Record(k), list)) {
      m = Unmappable(Record(k));
      return;
    }
  for (int k = 1; k <= Profiles().nperfiles; ++k)
    for (Conv c : list) c(Profile(k), Record(k));
  // Comes last, because the stored x-space has to describe the data: until here the profiles are
  // still registered in the old one.
  Set_Xspace_Captions(target);
  ierr = 0;
}

namespace {

// Asks for lambda1 (or dtt1 and dtt2) of a new profile; 0 when a positive value is there.
int Ask_Constants(Diffraction_Pattern_Type& p, Prf_Record& r, bool tof, std::string& m) {
  Register_Xspace_Dialogs();
  const int dialog = tof ? 134 : 124;
  kit::WDialogLoad(dialog);
  kit::WDialogPutString(1315, ftext::Trimmed_Both(r.prf_file));
  if (tof) {
    kit::WDialogPutReal(1316, Lambda1(p));
    kit::WDialogPutReal(1317, Lambda2(p));
  } else {
    kit::WDialogPutReal(1314, Lambda1(p));
  }
  // The dialog is modal, so the fields are read after it has been closed by a button but before it
  // is unloaded.
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  float v = 0;
  if (tof) {
    kit::WDialogGetReal(1316, v);
    Lambda1(p) = v;
    kit::WDialogGetReal(1317, v);
    Lambda2(p) = v;
  } else {
    kit::WDialogGetReal(1314, v);
    Lambda1(p) = v;
  }
  const int button = kit::Exit_Button();
  kit::WDialogUnload(dialog);
  if (button != kit::Exit_Ok) {
    m = "Load profile cancelled";
    return -1;
  }
  // The entry gets one more test and no second question: OK with a wavelength of 0 ends in the
  // error of the check.
  int ierr = 0;
  if (tof) Check_Dtt1_Positive(p, r.prf_file, ierr, m);
  else Check_Lambda_Positive(p, r.prf_file, ierr, m);
  return ierr;
}

}  // namespace

// The first profile decides the x-space; later ones must fit it. The same scattering variable is
// accepted as it is, 2theta and TOF profiles are converted when the plot is in d, q or s, and all
// else is refused with a reason. A second mono profile is refused too, although the words are
// equal.
void Check_Xspace_New_Profile(Diffraction_Pattern_Type& p, Prf_Record& r, int& ierr, std::string& m) {
  ierr = -1;
  const std::string nw = ftext::Trimmed_Both(p.scattering_variable), cur = Xspace_Now().Xspace;
  const bool known = nw == "2theta" || nw == "TOF" || nw == "mono" || General(nw);
  if (cur == "----") {
    if (nw == "2theta" || nw == "TOF" || nw == "mono") {
      Set_Xspace_Captions(nw);
    } else if (General(nw)) {
      const std::string xc = ftext::Trimmed_Both(p.legend_x), yc = ftext::Trimmed_Both(p.legend_y);
      // The legends of the file replace the captions for general abscissas only, and a y legend is
      // used only together with an x legend.
      if (!xc.empty() && !yc.empty()) Set_Xspace_Captions(nw, false, &xc, &yc);
      else if (!xc.empty()) Set_Xspace_Captions(nw, false, &xc);
      else Set_Xspace_Captions(nw);
    } else {
      m = "Unknown scattering variable: " + nw;
      return;
    }
    ierr = 0;
    m = "noerror";
    return;
  }
  if (!known) {
    m = "Unknown scattering variable: " + nw;
    return;
  }
  auto refuse = [&](const std::string& a, const std::string& b) { m = a + kBreak + b; };
  auto accept = [&] {
    ierr = 0;
    m = "noerror";
  };
  const char* merge_x = "It is not possible to merge different x-spaces";
  if (cur == "2theta" || cur == "TOF") {
    const bool tt = cur == "2theta";
    if (nw == cur) return accept();
    if (nw == "2theta" || nw == "TOF") {
      return refuse(tt ? "Present space: 2theta, file in TOF," : "Present space: TOF, file in 2theta,",
                    tt ? "It is not possible to merge different scattering variables "
                       : "It is not possible to merge different scattering variables");
    }
    if (nw == "mono")
      return refuse(tt ? "Present Space: 2theta, file type Integrated Intensity,"
                       : "Present space: TOF, file type Integrated Intensity,",
                    "conversion of xspace is not permitted");
    return refuse(tt ? "Present Space: 2theta, file type: General Abscissa," : "Present Space: TOF, file type: General Abscissa,",
                  merge_x);
  }
  if (cur == "mono") {
    if (nw == "2theta") return refuse("Present space: Integrated Intensity, file in 2theta,", "conversion of xspace is not permitted");
    if (nw == "TOF") return refuse("Present space: Integrated Intensity, file in TOF,", "conversion of xspace is not permitted");
    if (nw == "mono")
      return refuse("Present space: Integrated Intensity, file type Integrated Intensity,",
                    "only one profile of type Integrated Intensity can be plotted at same time");
    return refuse("Present Space: Integrated Intensity, file type: General Abscissa,", merge_x);
  }
  if (cur == "d-space" || cur == "q-space" || cur == "s-space") {
    if (nw == "mono") {
      if (cur == "d-space")
        return refuse("Present space: d-spacing, file type Integrated Intensity,",
                      "only a single Integrated Intensity type is allowed at the same time");
      if (cur == "q-space")
        return refuse("Present Space: q-space, file type Integrated Intensity ,",
                      "only one profile of type Integrated Intensity is allowed at same time");
      return refuse("Present Space: s-space, file type Integrated Intensity,",
                    "only one Integrated Intensity pattern is allowed at the same time");
    }
    if (General(nw)) {
      const std::string name = cur == "d-space" ? "d-spacing" : cur;
      return refuse("Present Space: " + name + ", file type: General Abscissa,", merge_x);
    }
    // Unknown words, mono and the general words have returned by now, so only 2theta and TOF are
    // left and a single flag tells them apart.
    const bool tof = nw == "TOF";
    int e = 0;
    if (tof) Check_Dtt1_Positive(p, r.prf_file, e, m);
    else Check_Lambda_Positive(p, r.prf_file, e, m);
    // The dialog appears only if the file brought no positive constant. The conversions below
    // divide by or multiply with it, so this has to be settled before the trial run.
    if (e != 0 && Ask_Constants(p, r, tof, m) != 0) return;
    std::vector<Conv> list = {tof ? Convert_Tof_To_D : Convert_2theta_To_D};
    if (cur == "q-space") list.push_back(Convert_D_To_Q);
    if (cur == "s-space") list.push_back(Convert_D_To_S);
    // The trial comes before the first real step, so a refused profile keeps its original
    // abscissa.
    if (!Maps_Finite(p, r, list)) {
      m = Unmappable(r);
      return;
    }
    for (Conv c : list) c(p, r);
    ierr = 0;
    return;
  }
  if (General(cur)) {
    if (nw == "2theta") return refuse("Present space: " + cur + ", file in 2Theta,", merge_x);
    if (nw == "TOF") return refuse("Present space: " + cur + ", file in TOF,", merge_x);
    if (nw == "mono") return refuse("Present Space: " + cur + ", file type Integrated Intensity ", merge_x);
    if (nw == cur) return accept();
    return refuse("Present Space: " + cur + ", file type General Abscissa ", merge_x);
  }
  // Reached when the current x-space is a word that no branch above knows, which
  // Set_Xspace_Captions would have stored all the same.
  m = "Grafel in unknown X-space ";
}

}  // namespace grafel
