/*
 * Works out where the reflections of a space group and cell fall in the plotted window of profile
 * 1 and keeps them as markers. Open_HKLGen asks for the group in modal dialog 157 and opens
 * modeless dialog 156, whose messages go to Handle_HKLGen_Dialog. Start makes the first list and
 * unlocks the trackbars; a trackbar move then changes the cell and makes the list anew. Group,
 * cell and markers are shared through HKLGen(), and the rest of the program is reached through
 * hooks that may be unset. Update_HKLGen_Reflections reads the cell from dialog 156, which must be
 * loaded by then.
 */
#include "plot/ops/hkl_generator.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace grafel {

HKLGen_Model& HKLGen() {
  static HKLGen_Model m;
  return m;
}
HKLGen_Hooks& HKLGen_Program_Hooks() {
  static HKLGen_Hooks h;
  return h;
}

namespace {

// The most markers one window may hold: beyond it the window is refused rather than a list
// of that size being made (and drawn).
constexpr int Max_Markers = 500000;

// Fields of dialog 156 by parameter a, b, c, alpha, beta, gamma.
constexpr int Edit_Field[6] = {1423, 1425, 1427, 1429, 1432, 1433};
// The tables run in step by parameter index, but the ids do not: the fine box of c is 1510 and
// that of alpha 1509. Look ids up here and do not reckon them from a base.
constexpr int Track_Field[6] = {1426, 1428, 1430, 1431, 1434, 1436};
constexpr int Fine_Field[6] = {1507, 1508, 1510, 1509, 1511, 1512};
constexpr int Lower_Label[6] = {1513, 1514, 1516, 1515, 1518, 1517};
constexpr int Upper_Label[6] = {1524, 1523, 1522, 1521, 1520, 1519};

// The first seven enumerators must stay in the order of the names in System_Of, which casts the
// array index to Sys.
enum class Sys { Triclinic, Monoclinic, Orthorhombic, Tetragonal, Trigonal, Hexagonal, Cubic, Other };
// The match is exact in case and blanks, so the name is trimmed before it is stored. A name not in
// the list gives Sys::Other, for which no parameter is free.
Sys System_Of(const std::string& name) {
  static const char* const names[7] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                        "Trigonal",  "Hexagonal",  "Cubic"};
  for (int i = 0; i < 7; ++i)
    if (name == names[i]) return static_cast<Sys>(i);
  return Sys::Other;
}
// Which parameters a crystal system leaves free.
std::array<bool, 6> Free_Parameters(Sys s) {
  // The entries that are false here are those Tie_Cell sets, so the two must change together.
  // Monoclinic has beta free, that is b as the unique axis.
  switch (s) {
    case Sys::Triclinic: return {true, true, true, true, true, true};
    case Sys::Monoclinic: return {true, true, true, false, true, false};
    case Sys::Orthorhombic: return {true, true, true, false, false, false};
    case Sys::Tetragonal:
    case Sys::Trigonal:
    case Sys::Hexagonal: return {true, false, true, false, false, false};
    case Sys::Cubic: return {true, false, false, false, false, false};
    case Sys::Other: break;
  }
  return {false, false, false, false, false, false};
}
// The cell with the values a crystal system ties.
void Tie_Cell(Sys s, std::array<float, 6>& c) {
  // The tied lengths are copied from a, so c[0] must be final before the call. Hexagonal {5, 7, 9,
  // 80, 80, 80} becomes {5, 5, 9, 90, 90, 120}.
  switch (s) {
    case Sys::Triclinic: break;
    case Sys::Monoclinic: c[3] = c[5] = 90; break;
    case Sys::Orthorhombic: c[3] = c[4] = c[5] = 90; break;
    case Sys::Tetragonal: c[1] = c[0]; c[3] = c[4] = c[5] = 90; break;
    case Sys::Trigonal:
    case Sys::Hexagonal: c[1] = c[0]; c[3] = c[4] = 90; c[5] = 120; break;
    case Sys::Cubic: c[1] = c[2] = c[0]; c[3] = c[4] = c[5] = 90; break;
    case Sys::Other: break;
  }
}

void Ensure_Dialogs() {
  if (!kit::Find_Dialog_Resource(156) || !kit::Find_Dialog_Resource(157)) Register_HKLGen_Dialogs();
}

void Error_Box(const std::string& m) {
  if (HKLGen_Program_Hooks().error) HKLGen_Program_Hooks().error(m);
}
void Refresh() {
  if (HKLGen_Program_Hooks().refresh) HKLGen_Program_Hooks().refresh();
}

// s = sin(theta)/lambda of a time of flight t = dtt1 d + dtt2 d^2.
float S_Of_Tof(float t, float dtt1, float dtt2) {
  // Solves the quadratic for d and returns 1 / (2 d). With dtt1 = 3, dtt2 = 1 and t = 4: r = 5, d
  // = 1, s = 0.5. dtt2 divides and must not be 0; the caller has another formula for that. A
  // negative radicand gives a NaN, which the caller's finite test refuses.
  const float r = std::sqrt(dtt1 * dtt1 + 4.0f * dtt2 * t);
  const float d = (r - dtt1) / (2.0f * dtt2);
  if (d > 0) return 1.0f / (2.0f * d);
  const float d2 = -(r + dtt1) / (2.0f * dtt2);
  return 1.0f / (2.0f * d2);
}

}  // namespace

// error stays true until the last line, so an early return is a failure; "Cancelled" is the
// message the callers do not show. The current x-space decides which constants of the profile can
// be edited.
void Set_HKLGen_SpaceGroup(bool& error, std::string& message) {
  error = true;
  message.clear();
  Ensure_Dialogs();
  HKLGen_Model& g = HKLGen();
  const std::string xs = Xspace_Now().Xspace;
  if (xs != "2theta" && xs != "TOF" && xs != "d-space" && xs != "q-space" && xs != "s-space") {
    message = "xspace not permitted for this operation";
    return;
  }
  if (Profiles().nperfiles < 1) {
    message = "No profile loaded";
    return;
  }
  // A live reference: what the user enters below is written into profile 1 itself. In time of
  // flight Lambda1 and Lambda2 hold dtt1 and dtt2.
  Diffraction_Pattern_Type& p1 = Profile(1);
  kit::WDialogLoad(157);
  kit::WDialogPutString(1424, g.HKLGen_Symbol);
  auto state = [](std::initializer_list<int> fields, int s) {
    for (int f : fields) kit::WDialogFieldState(f, s);
  };
  if (xs == "2theta") {
    state({1020, 1421}, kit::Field_Enabled);
    kit::WDialogPutRadioButton(1020);
    kit::WDialogPutReal(1421, Lambda1(p1));
    state({1021, 1422, 1435}, kit::Field_Disabled);
  } else if (xs == "TOF") {
    state({1020, 1421}, kit::Field_Disabled);
    state({1021, 1422, 1435}, kit::Field_Enabled);
    kit::WDialogPutRadioButton(1021);
    kit::WDialogPutReal(1422, Lambda1(p1));
    kit::WDialogPutReal(1435, Lambda2(p1));
  } else {
    // Positions in d, q and s convert to sin(theta)/lambda without the wavelength or the dtt
    // constants, so these are shown but cannot be edited.
    state({1020, 1021, 1421, 1422, 1435}, kit::Field_Disabled);
    const std::string var = ftext::Trimmed(p1.scattering_variable);
    if (var == "2theta") {
      kit::WDialogPutReal(1421, Lambda1(p1));
    } else if (var == "TOF") {
      kit::WDialogPutReal(1422, Lambda1(p1));
      kit::WDialogPutReal(1435, Lambda2(p1));
    }
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    message = "Cancelled";
    kit::WDialogUnload(157);
    return;
  }
  std::string symbol;
  kit::WDialogGetString(1424, symbol);
  symbol = symbol.substr(0, std::min<std::size_t>(symbol.size(), 30));
  if (xs == "2theta") {
    float w = 0;
    kit::WDialogGetReal(1421, w);
    if (!(w > 0)) {
      message = "Bad wavelength";
      kit::WDialogUnload(157);
      return;
    }
    Lambda1(p1) = w;
  } else if (xs == "TOF") {
    float d1 = 0, d2 = 0;
    kit::WDialogGetReal(1422, d1);
    kit::WDialogGetReal(1435, d2);
    // With dtt2 = 0 the law is t = dtt1 d, which gives a positive d for a positive time just when
    // dtt1 > 0.
    if (std::fabs(d2) <= 1.0e-20f && d1 <= 0) {
      message = "Error: if dtt2=0 then dtt1 must be > 0";
      kit::WDialogUnload(157);
      return;
    }
    Lambda1(p1) = d1;
    Lambda2(p1) = d2;
  }
  kit::WDialogUnload(157);
  if (ftext::Trimmed_Both(symbol).empty()) {
    message = "Empty SPGR field";
    return;
  }
  gemlat::Space_Group_Type spg;
  gemlat::Reset_Symmetry_State();
  gemlat::Set_SpaceGroup(symbol, spg);
  g.HKLGen_CrystalSys = ftext::Trimmed_Both(spg.CrystalSys);
  // This is the check on the symbol itself: it is accepted when the library returns a crystal
  // system known to System_Of.
  if (System_Of(g.HKLGen_CrystalSys) == Sys::Other) {
    message = "Bad SPGR, unknown CrystalSys";
    return;
  }
  g.HKLGen_Symbol = ftext::Trimmed_Both(spg.HM_Symbol.substr(0, 20));
  error = false;
}

void Update_HKLGen_Reflections(bool& error, std::string& message) {
  float lo = 0, hi = 0;
  if (HKLGen_Program_Hooks().window) HKLGen_Program_Hooks().window(lo, hi);
  Update_HKLGen_Reflections(lo, hi, error, message);
}

void Update_HKLGen_Reflections(float xmin, float xmax, bool& error, std::string& message) {
  error = true;
  message = " ";
  HKLGen_Model& g = HKLGen();
  if (Profiles().nperfiles < 1) {
    message = "No profile loaded";
    return;
  }
  const Diffraction_Pattern_Type& p1 = Profile(1);
  const float lambda = Lambda1(p1), dtt1 = Lambda1(p1), dtt2 = Lambda2(p1);
  const std::string xs = Xspace_Now().Xspace;
  // 2. The window in s = sin(theta)/lambda.
  float s_min = 0, s_max = 0;
  if (xs == "2theta") {
    // The axis holds 2theta, so the angle is halved: at a wavelength of 1.5406 a limit of 60 gives
    // sin(30) / 1.5406 = 0.3245.
    s_min = gemlat::Sind_sp(xmin / 2) / lambda;
    s_max = gemlat::Sind_sp(xmax / 2) / lambda;
  } else if (xs == "TOF") {
    if (std::fabs(dtt2) <= 1.0e-20f) {
      // From t = dtt1 d and s = 1 / (2 d). The longest time has the largest d and so the smallest
      // s, hence xmax gives s_min.
      s_min = dtt1 / (2 * xmax);
      s_max = dtt1 / (2 * xmin);
    } else {
      s_min = S_Of_Tof(xmax, dtt1, dtt2);
      s_max = S_Of_Tof(xmin, dtt1, dtt2);
    }
  } else if (xs == "d-space") {
    s_min = 1 / (2 * xmax);
    s_max = 1 / (2 * xmin);
  } else if (xs == "q-space") {
    s_min = xmin / (4 * static_cast<float>(M_PI));
    s_max = xmax / (4 * static_cast<float>(M_PI));
  } else if (xs == "s-space") {
    s_min = xmin / 2;
    s_max = xmax / 2;
  } else {
    message = "xspace not permitted";
    return;
  }
  // 3. A window reaching 0 in d or in time of flight without dtt2 has no upper limit in s:
  // it is refused like a window below 0.
  if (!std::isfinite(s_min) || !std::isfinite(s_max) || (s_min <= 0 && s_max <= 0)) {
    message = "Bad window limits";
    return;
  }
  // A window given right to left, or a time-of-flight law that falls, has its limits in s
  // the other way round: the generator takes the larger as its top, and so must the room check.
  if (s_min > s_max) std::swap(s_min, s_max);
  // A window starting at or near 0 gets a small positive lower limit. The product test then needs
  // an s_max of about 0.5: 2theta 0 to 60 at 1.5406 gives 2.0e-4 * 0.3245 = 6.5e-5 and is refused.
  if (s_min <= 1.0e-4f) s_min = 2.0e-4f;
  if (s_min * s_max < 1.0e-4f) {
    message = "Error liminf*limsup < 0.0001";
    return;
  }
  // 4. The cell: the free parameters from the dialog, the tied ones set.
  std::array<float, 6> c = g.HKLGen_Cell;
  const Sys sys = System_Of(g.HKLGen_CrystalSys);
  if (sys != Sys::Other) {
    kit::WDialogSelect(156);
    // Fields of tied parameters are not read; Tie_Cell sets them afterwards from the free ones, so
    // the reading must come first.
    const std::array<bool, 6> free = Free_Parameters(sys);
    for (int i = 0; i < 6; ++i)
      if (free[static_cast<std::size_t>(i)]) kit::WDialogGetReal(Edit_Field[i], c[static_cast<std::size_t>(i)]);
    Tie_Cell(sys, c);
  }
  g.HKLGen_Cell = c;
  for (float v : c)
    if (!(v > 0)) {
      message = "Wrong cell parameters";
      return;
    }
  // 6. Group and cell.
  gemlat::Space_Group_Type spg;
  gemlat::Reset_Symmetry_State();
  gemlat::Set_SpaceGroup(g.HKLGen_Symbol, spg);
  g.HKLGen_CrystalSys = ftext::Trimmed_Both(spg.CrystalSys);
  // A shared flag, cleared first so that the test below speaks of this cell alone.
  gemlat::Metrics_Error = false;
  gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, g.HKLGen_Cell_Record);
  if (gemlat::Metrics_Error || gemlat::Symmetry_Error) {
    message = "Wrong cell parameters";
    return;
  }
  // 7. Room for the reflections.
  const int mult = spg.Multiplicity;
  // Volume of a sphere of radius 2 (s_max + 0.2) times the cell volume, with 5% added, times 2
  // over the multiplicity. For s_max 0.3, volume 1000 and multiplicity 8 it is 1.05 * 4 pi * 1000
  // / 3 * 2 / 8, about 1100. The test on it comes before the int count and the allocation.
  const double estimate = (8.0 * std::pow(static_cast<double>(s_max) + 0.2, 3) * 1.05) * 4.0 * M_PI *
                          g.HKLGen_Cell_Record.Direct_Volume / 3.0 * 2.0 / std::max(mult, 1);
  if (!(estimate < Max_Markers)) {
    message = "Too many reflections in the plotted window: zoom in or take a smaller cell";
    return;
  }
  const float s_top = s_max + 0.2f;
  const int n = std::max(0, gemlat::Estimate_Num_Reflections(s_top, g.HKLGen_Cell_Record.Direct_Volume, nullptr, &mult));
  std::vector<gemlat::Reflection_Entry_Type> list(static_cast<std::size_t>(n));
  int nref = 0;
  gemlat::Generate_Reflections_Sorted(g.HKLGen_Cell_Record, spg, true, s_min, s_max, 's', nref, list);
  nref = std::clamp(nref, 0, n);
  // 9., 10. Markers in the current x-space, placed on profile 1.
  std::vector<HKLGen_Marker> m(static_cast<std::size_t>(nref));
  const int npts = std::min<int>(p1.npts, static_cast<int>(std::min(p1.x.size(), p1.y.size())));
  for (int i = 0; i < nref; ++i) {
    const auto& r = list[static_cast<std::size_t>(i)];
    HKLGen_Marker& k = m[static_cast<std::size_t>(i)];
    // " h k l": each index as (i8) without its blanks.
    k.label.reserve(16);
    for (int h : {r.Hkl[0], r.Hkl[1], r.Hkl[2]}) {
      k.label += ' ';
      // Indices 1, 0, -2 give " 1 0 -2". A number wider than eight characters becomes eight
      // asterisks, as in a Fortran i8 field.
      k.label += h >= -9999999 && h <= 99999999 ? std::to_string(h) : std::string(8, '*');
    }
    const float s = r.SinTh_Lda;
    // The inverse of the window conversions above, so an x-space added there needs a line here
    // too. The clamp keeps asin defined when lambda * s exceeds 1, and the factor is 360 / pi,
    // from theta in radians to 2theta in degrees.
    if (xs == "2theta") k.position = std::asin(std::clamp(lambda * s, -1.0f, 1.0f)) * 114.59155902616465f;
    else if (xs == "TOF") k.position = dtt1 / (2 * s) + dtt2 / (4 * s * s);
    else if (xs == "d-space") k.position = 1 / (2 * s);
    else if (xs == "q-space") k.position = s * 12.566370614359172f;
    else k.position = 2 * s;
    if (npts >= 1) {
      // A marker outside the pattern takes the height of the first or last point.
      const int j = std::clamp(gemlat::Locate_Real_N(p1.x, npts, k.position), 1, npts);
      k.height = p1.y[static_cast<std::size_t>(j - 1)];
    }
  }
  g.HKLGen_Refl.swap(m);
  g.HKLGen_Nref = nref;
  error = false;
}

void Init_Cell_Trackbars() {
  HKLGen_Model& g = HKLGen();
  kit::WDialogSelect(156);
  for (int i = 0; i < 6; ++i) {
    kit::WDialogPutString(Lower_Label[i], "-50%");
    kit::WDialogPutString(Upper_Label[i], "+50%");
    kit::WDialogPutCheckBox(Fine_Field[i], 0);
    // The divisor goes back to the coarse value together with the unticked box, since Track_Moved
    // scales by the divisor and does not look at the box.
    g.HKLGen_Divisor[static_cast<std::size_t>(i)] = 200;
  }
}

// Puts the dialog in its stopped state: free cell fields open for typing, trackbars locked, Start
// and Change available. It ties the cell in the model but does not show it, so callers follow with
// Put_Cell_HKLGen_Dialog.
void Reset_HKLGen_Dialog() {
  HKLGen_Model& g = HKLGen();
  kit::WDialogSelect(156);
  kit::WDialogFieldState(1437, kit::Field_Enabled);
  kit::WDialogFieldState(1438, kit::Field_Disabled);
  kit::WDialogFieldState(1441, kit::Field_Enabled);
  kit::WDialogPutString(1439, ftext::Trimmed(g.HKLGen_Symbol));
  kit::WDialogPutString(1440, ftext::Trimmed(g.HKLGen_CrystalSys));
  for (int i = 0; i < 6; ++i) {
    kit::WDialogFieldState(Track_Field[i], kit::Field_Disabled);
    kit::WDialogFieldState(Fine_Field[i], kit::Field_Read_Only);
  }
  const Sys sys = System_Of(g.HKLGen_CrystalSys);
  if (sys == Sys::Other) return;
  Tie_Cell(sys, g.HKLGen_Cell);
  const std::array<bool, 6> free = Free_Parameters(sys);
  for (int i = 0; i < 6; ++i)
    kit::WDialogFieldState(Edit_Field[i], free[static_cast<std::size_t>(i)] ? kit::Field_Enabled : kit::Field_Read_Only);
}

void Put_Cell_HKLGen_Dialog() {
  kit::WDialogSelect(156);
  for (int i = 0; i < 6; ++i) kit::WDialogPutReal(Edit_Field[i], HKLGen().HKLGen_Cell[static_cast<std::size_t>(i)]);
}

void Open_HKLGen() {
  Ensure_Dialogs();
  bool error = true;
  std::string m;
  Set_HKLGen_SpaceGroup(error, m);
  if (error) {
    if (m != "Cancelled") Error_Box(m);
    return;
  }
  HKLGen_Model& g = HKLGen();
  // Open while its window is: a window the kit no longer holds (a start of the program
  // again in this process) is opened anew.
  if (g.HKLGen_Active && kit::Dialog_Loaded(156)) return;
  // Markers of an earlier session are dropped; new ones come with Start.
  g.HKLGen_Nref = 0;
  g.HKLGen_Refl.clear();
  if (HKLGen_Program_Hooks().calculation_mode) HKLGen_Program_Hooks().calculation_mode(4);
  // Loading comes before the calls that fill the fields. Shown modeless, the dialog stays up after
  // Open_HKLGen has returned.
  kit::WDialogLoad(156);
  Init_Cell_Trackbars();
  Reset_HKLGen_Dialog();
  Put_Cell_HKLGen_Dialog();
  kit::WDialogSelect(156);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  g.HKLGen_Active = true;
}

namespace {

void Track_Moved(int k) {
  HKLGen_Model& g = HKLGen();
  const Sys sys = System_Of(g.HKLGen_CrystalSys);
  int p = 0;
  kit::WDialogGetTrackbar(Track_Field[k], p);
  auto follow = [&](int i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // Scales the reference and not the current value, so repeated moves do not add up. Position 20
    // with divisor 200 and reference 5 gives (0.1 + 1) * 5 = 5.5; with the fine divisor 10000 it
    // gives 5.01.
    g.HKLGen_Cell[u] = (static_cast<float>(p) / g.HKLGen_Divisor[u] + 1.0f) * g.HKLGen_Cell_Ref[u];
    kit::WDialogPutReal(Edit_Field[i], g.HKLGen_Cell[u]);
  };
  const bool low = sys == Sys::Triclinic || sys == Sys::Monoclinic || sys == Sys::Orthorhombic;
  const bool axial = sys == Sys::Tetragonal || sys == Sys::Trigonal || sys == Sys::Hexagonal;
  switch (k) {
    case 0:
      if (low) {
        follow(0);
      } else if (axial || sys == Sys::Cubic) {
        follow(0);
        kit::WDialogPutTrackbar(Track_Field[1], p);
        g.HKLGen_Cell[1] = g.HKLGen_Cell[0];
        kit::WDialogPutReal(Edit_Field[1], g.HKLGen_Cell[1]);
        if (sys == Sys::Cubic) {
          kit::WDialogPutTrackbar(Track_Field[2], p);
          g.HKLGen_Cell[2] = g.HKLGen_Cell[0];
          kit::WDialogPutReal(Edit_Field[2], g.HKLGen_Cell[2]);
        }
      }
      break;
    case 1: if (low) follow(1); break;
    case 2: if (sys != Sys::Cubic && sys != Sys::Other) follow(2); break;
    case 3: if (sys == Sys::Triclinic) follow(3); break;
    case 4: if (sys == Sys::Triclinic || sys == Sys::Monoclinic) follow(4); break;
    case 5: if (sys == Sys::Triclinic) follow(5); break;
  }
  bool error = true;
  std::string m;
  // This reads the free cell fields back from the dialog, so the new values must have been put
  // there before. A failure is not shown: the former markers stay in the model.
  Update_HKLGen_Reflections(error, m);
  Refresh();
}

void Fine_Changed(int k) {
  HKLGen_Model& g = HKLGen();
  const std::size_t u = static_cast<std::size_t>(k);
  // The value reached becomes the reference and the trackbar returns to 0, so the cell does not
  // jump when the divisor changes.
  g.HKLGen_Cell_Ref[u] = g.HKLGen_Cell[u];
  kit::WDialogPutTrackbar(Track_Field[k], 0);
  int ticked = 0;
  kit::WDialogGetCheckBox(Fine_Field[k], ticked);
  const bool length = k < 3;
  std::string range;
  if (ticked == 1) {
    g.HKLGen_Divisor[u] = length ? 10000.0f : 2000.0f;
    range = length ? "1%" : "5%";
  } else {
    g.HKLGen_Divisor[u] = 200.0f;
    range = "50%";
  }
  kit::WDialogPutString(Lower_Label[k], "-" + range);
  kit::WDialogPutString(Upper_Label[k], "+" + range);
}

void Start() {
  HKLGen_Model& g = HKLGen();
  bool error = true;
  std::string m;
  kit::WDialogSelect(156);
  // The list is made before any field is locked; on failure the fields stay open for another try.
  Update_HKLGen_Reflections(error, m);
  if (error) {
    Error_Box(ftext::Trimmed_Both(m));
    return;
  }
  // Field messages are needed while the trackbars are in use; Stop turns them off again.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  Refresh();
  kit::WDialogSelect(156);
  g.HKLGen_Cell_Ref = g.HKLGen_Cell;
  for (int i = 0; i < 6; ++i) kit::WDialogPutTrackbar(Track_Field[i], 0);
  for (int i = 0; i < 6; ++i) {
    kit::WDialogFieldState(Track_Field[i], kit::Field_Read_Only);
    kit::WDialogFieldState(Fine_Field[i], kit::Field_Read_Only);
  }
  const std::array<bool, 6> free = Free_Parameters(System_Of(g.HKLGen_CrystalSys));
  for (int i = 0; i < 6; ++i)
    if (free[static_cast<std::size_t>(i)]) {
      kit::WDialogFieldState(Track_Field[i], kit::Field_Enabled);
      kit::WDialogFieldState(Fine_Field[i], kit::Field_Enabled);
    }
  // While the generator runs, the cell is changed through the trackbars and the typed fields just
  // display it.
  for (int i = 0; i < 6; ++i) kit::WDialogFieldState(Edit_Field[i], kit::Field_Read_Only);
  kit::WDialogFieldState(1437, kit::Field_Disabled);
  kit::WDialogFieldState(1438, kit::Field_Enabled);
  kit::WDialogFieldState(1441, kit::Field_Disabled);
  Put_Cell_HKLGen_Dialog();
}

void Close() {
  kit::WDialogSelect(156);
  kit::WDialogUnload(156);
  HKLGen().HKLGen_Active = false;
  if (HKLGen_Program_Hooks().closed) HKLGen_Program_Hooks().closed();
}

}  // namespace

void Handle_HKLGen_Dialog(int kind, const kit::Win_Message& msg) {
  // The calls below select dialog 156, so messages that come when it is not loaded are dropped.
  if (!kit::Dialog_Loaded(156)) return;
  if (kind == kit::Msg_Close_Request) {
    Close();
    return;
  }
  if (kind == kit::Msg_Push_Button) {
    switch (msg.value1) {
      case 2: Close(); break;
      case 1437: Start(); break;
      case 1438:
        // Stop keeps the cell reached with the trackbars and opens its free fields for typing.
        Reset_HKLGen_Dialog();
        Put_Cell_HKLGen_Dialog();
        kit::Message_Enable(kit::Msg_Field_Changed, false);
        Refresh();
        break;
      case 1441: {
        bool error = true;
        std::string m;
        Set_HKLGen_SpaceGroup(error, m);
        if (error) {
          if (m != "Cancelled") Error_Box(m);
          break;
        }
        // A new group may tie other parameters, so the open fields and the displayed cell are both
        // set again.
        Reset_HKLGen_Dialog();
        Put_Cell_HKLGen_Dialog();
        break;
      }
      default: break;
    }
    return;
  }
  if (kind != kit::Msg_Field_Changed || msg.value1 != msg.value2) return;
  kit::WDialogSelect(156);
  for (int k = 0; k < 6; ++k) {
    if (msg.value1 == Track_Field[k]) return Track_Moved(k);
    if (msg.value1 == Fine_Field[k]) return Fine_Changed(k);
  }
}

void Register_HKLGen_Dialogs() {
  using kit::Control_Row;
  const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  std::vector<Control_Row> rows156 = {
      {.id = 1003, .kind = kit::Ctl_Label, .caption = "Space group:"},
      {.id = 1439, .kind = kit::Ctl_Label},
      {.id = 1004, .kind = kit::Ctl_Label, .caption = "Crystal system:"},
      {.id = 1440, .kind = kit::Ctl_Label}};
  for (int i = 0; i < 6; ++i) {
    const bool length = i < 3;
    rows156.push_back({.id = 1005 + i, .kind = kit::Ctl_Label, .caption = names[i]});
    // Lengths run from 1.0e-5 to 1000 and angles from 0 to 180. An angle of 0 is within these
    // limits but is refused by Update_HKLGen_Reflections.
    rows156.push_back({.id = Edit_Field[i], .kind = kit::Ctl_Real_Edit, .lo = length ? 1.0e-5 : 0.0,
                       .hi = length ? 1000.0 : 180.0, .format = "(F10.3)"});
    rows156.push_back({.id = Lower_Label[i], .kind = kit::Ctl_Label, .caption = "-50%"});
    rows156.push_back({.id = Track_Field[i], .kind = kit::Ctl_Trackbar, .lo = -40, .hi = 40});
    rows156.push_back({.id = Upper_Label[i], .kind = kit::Ctl_Label, .caption = "+50%"});
    rows156.push_back({.id = Fine_Field[i], .kind = kit::Ctl_Check_Box, .caption = "Fine"});
  }
  rows156.push_back({.id = 1437, .kind = kit::Ctl_Push_Button, .caption = "Start HKL Gen"});
  rows156.push_back({.id = 1438, .kind = kit::Ctl_Push_Button, .caption = "Stop HKL Gen"});
  rows156.push_back({.id = 1441, .kind = kit::Ctl_Push_Button, .caption = "Change"});
  rows156.push_back({.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Close"});
  const std::vector<kit::Dialog_Resource> d = {
      {156, "HKL Gen", rows156},
      {157, "HKL Gen",
       {{.id = 1003, .kind = kit::Ctl_Label, .caption = "Sp. group"},
        {.id = 1424, .kind = kit::Ctl_Edit},
        {.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "X space"},
        {.id = 1020, .kind = kit::Ctl_Radio, .caption = "2theta", .group = 1, .value = 1},
        {.id = 1021, .kind = kit::Ctl_Radio, .caption = "TOF", .group = 1},
        {.id = 1421, .kind = kit::Ctl_Real_Edit, .format = "(F10.5)"},
        {.id = 1004, .kind = kit::Ctl_Label, .caption = ": Wavelength"},
        {.id = 1422, .kind = kit::Ctl_Real_Edit, .format = "(F12.4)"},
        {.id = 1005, .kind = kit::Ctl_Label, .caption = ": dtt1"},
        {.id = 1435, .kind = kit::Ctl_Real_Edit, .format = "(F12.4)"},
        {.id = 1006, .kind = kit::Ctl_Label, .caption = ": dtt2"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

}  // namespace grafel
