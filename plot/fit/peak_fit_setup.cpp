// The peak-fit set-up.
#include "plot/fit/peak_fit_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "lib/optim/lsq_reports.h"
#include "lib/patterns/diffraction_patterns.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "plot/io/irf_reader.h"
#include "plot/ops/profile_list.h"

namespace grafel {

// The set-up, the parameter vector, the conditions and the plot data each live in one
// function-local static, built on the first call and shared by every function below. Resets assign
// into the same object, so a reference taken earlier stays valid but sees the new values.
Peak_Fit_Setup& Fit_Setup() {
  static Peak_Fit_Setup s;
  return s;
}
gemlat::LSQ_State_Vector_Type& Fit_Vector() {
  static gemlat::LSQ_State_Vector_Type v;
  return v;
}
gemlat::LSQ_Conditions_Type& Fit_Conditions() {
  static gemlat::LSQ_Conditions_Type c = [] {
    gemlat::LSQ_Conditions_Type x;
    x.ncyc = 30;
    return x;
  }();
  return c;
}

Peak_Fit_Plot& Fit_Plot() {
  static Peak_Fit_Plot p;
  return p;
}

// Derives the plot window and its bands from the finite extremes of both curves. With values from
// 100 to 1100 the span is 1000: lower is -200, upper 1150, band 140, diff_base -40, tick_top 90
// and tick_bottom 55.
void Fill_Fit_Plot(float x1, float x2, const std::vector<float>& yobs, const std::vector<float>& ycalc,
                   const std::vector<float>& positions, int curves) {
  Peak_Fit_Plot& p = Fit_Plot();
  p = Peak_Fit_Plot{};
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < std::min(yobs.size(), ycalc.size()); ++i)
    for (float v : {yobs[i], ycalc[i]})
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  // With no finite value the two limits keep their inverted start values. The plot was already
  // reset to defaults, so nothing of an earlier fit remains in it.
  if (lo > hi) return;
  const float span = hi - lo;
  p.present = true;
  p.x1 = x1;
  p.x2 = x2;
  p.lower = lo - 0.3f * span;
  p.upper = hi + 0.05f * span;
  p.band = 0.14f * span;
  p.diff_base = lo - p.band;
  p.tick_top = p.band - 10.0f * p.band / 28.0f;
  p.tick_bottom = p.band - 17.0f * p.band / 28.0f;
  p.ticks = positions;
  // Labels run parallel to the ticks and are numbered from 1 in a field of four, so the first
  // reads "Peak #" followed by three blanks and 1.
  for (std::size_t k = 0; k < positions.size(); ++k) {
    char b[16];
    std::snprintf(b, sizeof b, "%4d", static_cast<int>(k + 1));
    p.labels.push_back(std::string("Peak #") + b);
  }
  p.curves = std::max(curves, 1);
}

void Drop_Peak_Curves() {
  Profile_List& l = Profiles();
  // Works back from the end of the list and stops at the first record whose file name lacks the
  // prefix, so a peak curve lying before another profile stays. Profile 1 is never removed.
  while (l.nperfiles > 1 && ftext::Trim(Record(l.nperfiles).prf_file).rfind("Peak_number:", 0) == 0) {
    Clear_Data_Profile(Profile(l.nperfiles));
    Clear_Prf_Record(Record(l.nperfiles));
    --l.nperfiles;
  }
}

bool Load_Irf_For_Fit(int name_field, const std::function<void(const std::string&)>& error, bool tof) {
  const int dialog = kit::Current_Dialog();
  std::string name = kit::IOsDirName();
  if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
  // the chooser names the fit it is for
  kit::WSelectFile("Instrumental Resolution Files|*.irf|", kit::Sel_Must_Exist, name,
                   tof ? "Grafel: TOF Fitting Procedure" : "Grafel: Fitting Procedure");
  // The caller's dialog is selected again after the chooser, so that the field writes below go to
  // it.
  kit::WDialogSelect(dialog);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogPutString(name_field, "");
    return false;
  }
  const std::string chosen(ftext::Trim(name));
  kit::WDialogPutString(name_field, chosen);
  if (chosen.empty()) return false;
  // Starts as a failure, so the load succeeds only if the reader sets the status to 0.
  int status = 1;
  const auto hook = Irf_Error_Hook;
  // The caller's error handler replaces the global hook for this one read; the previous hook is
  // put back afterwards.
  Irf_Error_Hook = error;
  Read_Irf_File(chosen, status);
  Irf_Error_Hook = hook;
  return status == 0;
}

void Busy_Fit(const std::function<void()>& fit) {
  kit::Busy_Cursor busy;
  fit();
}

namespace {
std::function<void(std::size_t)>& Space_Probe() {
  static std::function<void(std::size_t)> p;
  return p;
}
}  // namespace

void Probe_Fit_Space(std::size_t points, int parameters) {
  if (!Space_Probe()) return;
  // Observations, weights and calculated values (6 per point) and the Jacobian; a count
  // beyond the address space is the largest size.
  std::size_t per_point = 0, bytes = 0;
  // Each point needs parameters + 6 floats, a negative parameter count being taken as 0. For 1000
  // points and 14 parameters that is 20000 floats, or 80000 bytes.
  if (__builtin_add_overflow(static_cast<std::size_t>(std::max(parameters, 0)), std::size_t{6}, &per_point) ||
      __builtin_mul_overflow(points, per_point, &bytes) || __builtin_mul_overflow(bytes, sizeof(float), &bytes))
    bytes = std::numeric_limits<std::size_t>::max();
  Space_Probe()(bytes);
}

// Storing an empty function turns the probe off.
void Set_Fit_Space_Probe(std::function<void(std::size_t)> probe) { Space_Probe() = std::move(probe); }

void Reset_Peak_Fit_Setup() {
  // The entered cycle count is carried across the reset, while the ncyc of the conditions returns
  // to 30.
  const int cycles = Fit_Setup().Cycles_Entered;
  Fit_Setup() = Peak_Fit_Setup{};
  Fit_Setup().Cycles_Entered = cycles;
  Fit_Vector() = gemlat::LSQ_State_Vector_Type{};
  Fit_Conditions().ncyc = 30;
}

int Active_Peaks() {
  const Peak_Fit_Setup& s = Fit_Setup();
  int n = 0;
  for (int k = 1; k <= s.Npeak && k <= Max_Fit_Peaks; ++k)
    if (s.peaks[static_cast<std::size_t>(k)].active > 0) ++n;
  return n;
}

// Copies rows counted from 0 into peak slots counted from 1; rows beyond Max_Fit_Peaks are
// dropped. Slots above the new Npeak keep their old contents, which loops up to Npeak do not
// reach.
void Take_Search_Peaks(const std::vector<std::array<float, 4>>& rows) {
  Peak_Fit_Setup& s = Fit_Setup();
  const int n = std::min<int>(static_cast<int>(rows.size()), Max_Fit_Peaks);
  for (int k = 1; k <= n; ++k) {
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    p = Fit_Peak_Type{};
    p.position = rows[static_cast<std::size_t>(k) - 1][0];
    p.intensity = rows[static_cast<std::size_t>(k) - 1][1];
    p.fwhm_estimate = rows[static_cast<std::size_t>(k) - 1][2];
    p.half_height = rows[static_cast<std::size_t>(k) - 1][3];
    p.active = 1;
    // Position and intensity start as refined; the shifts of width and mixing start fixed.
    p.codes = {1, 1, 0, 0, 0, 0};
  }
  s.Npeak = n;
}

int Select_Fit_Points(const gemlat::Diffraction_Pattern_Type& pattern, float lo, float hi, std::vector<float>& x,
                      std::vector<float>& y, std::vector<float>& sigma) {
  x.clear();
  y.clear();
  sigma.clear();
  int left_out = 0;
  const int npts = std::min<int>(pattern.npts, static_cast<int>(std::min(pattern.x.size(), pattern.y.size())));
  for (int i = 0; i < npts; ++i) {
    const float xi = pattern.x[static_cast<std::size_t>(i)];
    // Both limits are exclusive, and a NaN abscissa fails the test too. Points skipped here are
    // not counted as left out.
    if (!(xi > lo && xi < hi)) continue;
    // The pattern's sigma array holds variances, so 25 becomes a sigma of 5 below. A point past
    // the end of that array gets 0 and is left out, which keeps zeros out of the later division by
    // sigma squared.
    const float var = static_cast<std::size_t>(i) < pattern.sigma.size() ? pattern.sigma[static_cast<std::size_t>(i)] : 0.0f;
    if (!(var > 0.0f) || !std::isfinite(var)) {
      ++left_out;
      continue;
    }
    x.push_back(xi);
    y.push_back(pattern.y[static_cast<std::size_t>(i)]);
    sigma.push_back(std::sqrt(var));
  }
  return left_out;
}

// Gets the report as text by writing it to a scratch unit, rewinding and reading it back onto the
// end of lines. If no unit can be opened, lines stays unchanged. Every sigma must be nonzero, as
// Select_Fit_Points delivers them.
void Append_Marquardt_Report(float chi2, int nobs, const std::vector<float>& x, const std::vector<float>& y,
                             const std::vector<float>& yc, const std::vector<float>& sigma,
                             const gemlat::LSQ_Conditions_Type& c, const gemlat::LSQ_State_Vector_Type& vs,
                             std::vector<std::string>& lines) {
  const int lun = units::Free_Unit(20);
  units::Open_Options op;
  op.status = "scratch";
  std::vector<float> w(sigma.size());
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0f / (sigma[i] * sigma[i]);
  if (lun > 0 && units::Open(lun, "", op) == 0) {
    gemlat::Output_Marquardt_Fit(chi2, 0.0f, nobs, x, y, yc, w, lun, c, vs);
    units::Rewind(lun);
    // A report that cannot be read back whole says so where it stops.
    if (units::Read_Records_To_End(lun, lines) != 0)
      lines.push_back(" => The fit report cannot be read back: " + units::Last_Message());
    units::Close(lun, "delete");
  }
}

}  // namespace grafel

#include "plot/fit/cw_peak_fit.h"

namespace grafel {

// Lays the set-up out as one vector: slots 1 to 3 for ratio, S_L and D_L, 4 to 9 for the globals,
// then the background points, then four slots per active peak.
void Fill_CW_Fit_Vector() {
  Peak_Fit_Setup& s = Fit_Setup();
  gemlat::LSQ_State_Vector_Type& v = Fit_Vector();
  v = gemlat::LSQ_State_Vector_Type{};
  // Inst becomes 1 when the two wavelengths differ by at least 1.0e-6, otherwise 0.
  s.Inst = std::fabs(s.Lambda1 - s.Lambda2) >= 1.0e-6f ? 1 : 0;
  // Takes positions counted from 1, ignores those outside the vector, and reduces any nonzero code
  // to 1.
  auto put = [&](int pos, float value, int code) {
    if (pos < 1 || pos > gemlat::LSQ_Max_Par) return;
    v.par_value[static_cast<std::size_t>(pos - 1)] = value;
    v.par_code[static_cast<std::size_t>(pos - 1)] = static_cast<std::int16_t>(code != 0 ? 1 : 0);
  };
  put(1, s.ratio, s.ratio_code);
  put(2, s.S_L, s.S_L_code);
  put(3, s.D_L, s.D_L_code);
  for (int k = 0; k < 6; ++k) put(4 + k, s.glb[static_cast<std::size_t>(k)], s.glb_code[static_cast<std::size_t>(k)]);
  for (int i = 1; i <= s.Nbac; ++i) put(9 + i, s.bkg[static_cast<std::size_t>(i)].y, s.bkg[static_cast<std::size_t>(i)].code);
  int a = 0;
  for (int k = 1; k <= s.Npeak; ++k) {
    const Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    if (p.active <= 0) continue;
    // Only active peaks advance the counter, so inactive ones leave no gap. With 2 background
    // points, three active peaks start at 12, 16 and 20.
    const int b = s.Nbac + 10 + 4 * a++;
    put(b, p.position, p.codes[0]);
    put(b + 1, p.intensity, p.codes[1]);
    put(b + 2, p.shift_width, p.codes[2]);
    put(b + 3, p.shift_eta, p.codes[3]);
  }
  // For those 2 points and 3 peaks np is 2 + 12 + 9 = 23; the cap matches the limit in put.
  v.np = std::min(s.Nbac + 4 * a + 9, gemlat::LSQ_Max_Par);
  Set_CW_Parameter_Names(s.Nbac, a);
}

}  // namespace grafel
