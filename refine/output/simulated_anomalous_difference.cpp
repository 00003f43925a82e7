/*
 * Builds the difference between an observed pattern n and a simulated pattern that has the peak
 * positions and shapes of n but the FF values of pattern m. Calc_Nonresonant_Profile sums the
 * calculated peaks, and Write_Simulated_Anomalous_Difference adds Poisson noise, scales everything
 * to a common 100 and writes a .prf and a .ggf file. Both read the end-of-run arrays and the
 * shared peak-shape state, so the pattern must already have been calculated. Problems are reported
 * in the listing or on the screen, not returned to the caller.
 */
#include "refine/output/simulated_anomalous_difference.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/bragg_r_factors.h"
#include "refine/output/anomalous_difference_plot.h"
#include "refine/output/end_of_run.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/output/point_background.h"
#include "refine/output/profile_file.h"
#include "refine/patterns/pattern_state.h"
#include "refine/base/run_clock.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

// The text is dropped silently when unit 7 is not open.
void Listing_Line(const std::string& s) {
  if (units::Inquire_Unit(7).opened) units::Write_Record(7, s);
}

// Totals the reflections of pattern p over its phases. A negative count adds nothing, and clamping
// Nph keeps the phase index within the array.
int Pattern_Reflections(int p) {
  int nref = 0;
  for (int k = 1; k <= std::clamp(pcr::H().Nph, 0, NPHT); ++k) nref += std::max(Reflection_Count()(k, p), 0);
  return nref;
}

}  // namespace

// Returns one value per point, without background and in the intensity scale of pattern n. The
// result stays all zeros when the data of n or the reflection codes are not available, so callers
// can index it in either case.
std::vector<float> Calc_Nonresonant_Profile(int n, int m, int points) {
  std::vector<float> out(static_cast<std::size_t>(std::max(points, 0)), 0.0f);
  const Rf_Pattern p = End_Of_Run_Rf_Pattern(n);
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (p.Number != n || !ra.IREFS.Allocated() || m > ra.IREFS.Extent(1)) return out;
  const int nref_n = static_cast<int>(p.Refl.size());
  const int nref_m = std::min(Pattern_Reflections(m), static_cast<int>(ra.IREFS.Extent(0)));
  // The match of every reflection of n in the list of m, searched from a start that follows
  // the last match.
  std::vector<int> match(static_cast<std::size_t>(nref_n) + 1, 0);
  // The search resumes five places before the last match, so the two lists may differ slightly in
  // order: after a match at 12 the next search starts at 7. A reflection without a partner keeps 0
  // and leaves the start where it was.
  int v = 1;
  for (int k = 1; k <= nref_n && v <= nref_m; ++k) {
    const auto code = ra.IREFS(k, n);
    for (int a = v; a <= nref_m; ++a)
      if (ra.IREFS(a, m) == code) {
        match[static_cast<std::size_t>(k)] = a;
        v = std::max(1, a - 5);
        break;
      }
  }
  // The lower bound of 1 avoids a modulo by zero; with 1 every window decodes as empty.
  const int maxr = std::max(p.MaxREFLX, 1);
  const int npts = std::min(points, static_cast<int>(p.TXV.size()));
  for (int ph = 1; ph <= static_cast<int>(p.Phases.size()); ++ph) {
    const Rf_Phase& rp = p.Phases[static_cast<std::size_t>(ph - 1)];
    for (int i = 1; i <= npts; ++i) {
      // KR packs the first and last reflection reaching the point into one integer of base maxr.
      // With maxr 1000, 12010 gives first 10 and last 12.
      const int kr = p.KR[static_cast<std::size_t>(i - 1)];
      const int first = kr % maxr, last = (kr / maxr) % maxr;
      if (kr == maxr || first == 0 || last == 0 || last < first) continue;
      const float x = p.TXV[static_cast<std::size_t>(i - 1)];
      for (int j = first; j <= std::min(last, nref_n); ++j) {
        const int jm = match[static_cast<std::size_t>(j)];
        // The window runs over reflections of all phases, so those of other phases are left to
        // their own pass of the outer loop.
        if (jm == 0 || Decode_Reflection_Code(ra.IREFS(j, n)).phase != ph) continue;
        const Rf_Reflection& r = p.Refl[static_cast<std::size_t>(j - 1)];
        const Rf_Position at = Corrected_Position(p, rp, r);
        const float H = r.REFS[0], delta = x - at.M;
        // Profile 11 has a separate width, HALFL, on the high side of the peak.
        const float Hs = (rp.Npr == 11 && delta > 0.0f) ? r.HALFL : H;
        if (!(Hs != 0.0f)) continue;
        // Squared distance from the peak in units of the width: delta 0.6 and width 0.2 give 9,
        // which a Wdt of 4 keeps because its limit is 16.
        const float t = delta * delta / (Hs * Hs);
        if (t > p.Wdt * p.Wdt) continue;
        if (!Set_Reflection_Shape(p, rp, ph, r, at)) continue;
        // The shared work area must describe this point before Calc_Profile_Value is called, since
        // only t and the position are passed as arguments.
        Profile_Work_Type& w = Peak_Shapes().Profile_Work;
        w.Delta = delta;
        w.X_Point = x;
        w.Peak_Pos = at.M;
        const float P = Calc_Profile_Value(p.Number, rp.Npr, t, at.M);
        if (Peak_Shapes().Error || !std::isfinite(P)) continue;
        const float A = p.Uni != 1 ? Asymmetry_Factor(rp, at, delta, H) : 1.0f;
        // Only FF comes from pattern m, through the matched index jm; scale, correction, shape and
        // position all belong to n.
        out[static_cast<std::size_t>(i - 1)] += rp.Scale * r.REFS[2] * r.CORR * ra.FF(jm, m) * P * A;
      }
    }
  }
  return out;
}

void Write_Simulated_Anomalous_Difference(int n, int m, int points) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  if (!pa.Y.Allocated() || n < 1 || n > pa.Y.Extent(1)) return;
  const int npts = std::clamp(points, 0, static_cast<int>(pa.Y.Extent(0)));
  const std::vector<float> b = Get_Point_Backgrounds(n, npts);
  std::vector<float> ob(static_cast<std::size_t>(npts)), cr(ob.size());
  float w = -FLT_MAX;
  for (int i = 0; i < npts; ++i) {
    ob[static_cast<std::size_t>(i)] = pa.Y(i + 1, n) - b[static_cast<std::size_t>(i)];
    w = std::max(w, ob[static_cast<std::size_t>(i)]);
  }
  // Written as a negated test so that an empty pattern, where w is still -FLT_MAX, also stops here
  // before the division.
  if (!(w > 0.0f) || !std::isfinite(w)) {
    Listing_Line(" => Simulated anomalous difference of pattern " + std::to_string(n) +
                 ": no observed intensity above the background to normalise; no file is written");
    return;
  }
  // The highest observed point above background becomes 100: with w 5000, f is 0.02 and 250 counts
  // become 5.
  const float f = 100.0f / w;
  for (int i = 0; i < npts; ++i) {
    ob[static_cast<std::size_t>(i)] *= f;
    cr[static_cast<std::size_t>(i)] = f * pa.YC(i + 1, n);
  }
  // cn stays in unscaled counts until the noise is drawn, because the spread of a Poisson deviate
  // depends on the size of its mean.
  std::vector<float> cn = Calc_Nonresonant_Profile(n, m, npts), sn(cn.size());
  // The noise of the simulation belongs to the run, as that of the calculated pattern.
  Seed_Run_Noise(1000 * m + n);
  bool negative = false;
  for (int i = 0; i < npts; ++i) {
    // The background is included in the mean and removed after the draw, so its noise remains: 40
    // over a background of 100 is drawn around 140, and a draw of 151 leaves 51.
    const float mean = cn[static_cast<std::size_t>(i)] + b[static_cast<std::size_t>(i)];
    int k = 0;
    // A mean that is zero, negative or not finite gives 0 counts, and only a negative one triggers
    // the message below.
    if (mean > 0.0f && std::isfinite(mean)) gemlat::Random_Poisson(mean, k);
    else negative = negative || mean < 0.0f;
    sn[static_cast<std::size_t>(i)] = static_cast<float>(k) - b[static_cast<std::size_t>(i)];
  }
  if (negative)
    Listing_Line(" => Simulated anomalous difference of pattern " + std::to_string(n) +
                 ": points with a negative mean are drawn as 0 counts");
  for (int i = 0; i < npts; ++i) {
    cn[static_cast<std::size_t>(i)] *= f;
    sn[static_cast<std::size_t>(i)] *= f;
  }
  // Patterns 1 and 2 give the ending _12.
  const std::string stem = ftext::Trimmed(Pcr_Context().Code) + "_" + std::to_string(n) + std::to_string(m);
  // The profile file: the compact layout with the differences.
  Profile_Pattern pp = Gather_Profile_Pattern(n, std::min(Pattern_Reflections(n), static_cast<int>(
                                                                 Dims().Arrays.Reflection_Arrays.IREFS.Allocated()
                                                                     ? Dims().Arrays.Reflection_Arrays.IREFS.Extent(0)
                                                                     : 0)),
                                              false);
  // The profiles gathered for n are replaced by differences, while its other data are kept for the
  // file.
  pp.Yobs.assign(static_cast<std::size_t>(npts), 0.0f);
  pp.Ycal.assign(static_cast<std::size_t>(npts), 0.0f);
  for (int i = 0; i < npts; ++i) {
    const auto u = static_cast<std::size_t>(i);
    pp.Yobs[u] = ob[u] - sn[u];
    pp.Ycal[u] = cr[u] - cn[u];
  }
  int nkv = 0;
  for (const auto& ph : pp.Phases) nkv += static_cast<int>(ph.Kvec.size());
  const float zero =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::Zero, n) : 0.0f;
  std::vector<std::string> prf = Profile_File_Lines(pp, nkv, zero, 100.0f);   // F7.3 blocks
  std::string title = ftext::Trimmed(pcr::H().Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  // Only the title line and the line of counts and constants are replaced, and the size test
  // protects both indices.
  if (prf.size() >= 4) {
    prf[0] = "Anomalous-Difference patterns for : " + title;
    prf[3] = fortio::Format(
        "(I3,I7,5F10.5)", static_cast<int>(pp.Phases.size()), npts, pp.Lambda1, pp.Lambda2, zero,
        n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::SyCos, n) : 0.0f,
        n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::SySin, n) : 0.0f);
  }
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  Part_From_Backup(stem + ".prf");
  // A failed open is reported and the plot-graphics file is still attempted.
  if (units::Open(Profile_Unit, stem + ".prf", o) == 0) {
    units::Write_Records(Profile_Unit, prf);
    units::Close(Profile_Unit);
  } else {
    Write_Screen_Line(" => The profile file " + stem + ".prf cannot be opened: it is not written");
  }
  // The plot-graphics file of four curves.
  std::vector<float> x(static_cast<std::size_t>(npts)), d1(x.size()), d2(x.size());
  float emin = FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
  for (int i = 0; i < npts; ++i) {
    const auto u = static_cast<std::size_t>(i);
    x[u] = pa.TXV(i + 1, n);
    emin = std::min(emin, ob[u] - sn[u]);
    ymax = std::max(ymax, ob[u] - sn[u]);
  }
  // Offset of the calculated difference curve, 1.2 times the lowest observed difference: a minimum
  // of -5 gives -6, so a value of 3 is drawn at -3.
  const float e = npts > 0 ? 1.2f * emin : 0.0f;
  for (int i = 0; i < npts; ++i) {
    const auto u = static_cast<std::size_t>(i);
    ymin = std::min(ymin, ob[u] - sn[u] - cr[u] + cn[u]);
    d2[u] = cr[u] - cn[u] + e;
  }
  const std::string names =
      ftext::Trimmed(pcr::Files(n).Data_Name) + " minus " + ftext::Trimmed(pcr::Files(m).Data_Name);
  const std::vector<Ggf_Curve> curves = {
      {1, " Observed: " + names, " Yobs(res) ", "1.5", "RGB(  0,  0,255)", 0, x, ob},
      {1, " Observed: " + names, " Ycal(res) ", "0.0", "RGB(  0,  0,255)", 1, x, cr},
      {1, " Observed: " + names, " Ycal(non-res) ", "0.0", "RGB(  255,  0,0)", 1, x, cn},
      {2, " Calculated: " + names, "  Ycal(res)-Ycal(non-res)", "0.0", "RGB(  0,  0,  0) ", 1, x, d2}};
  const auto& obs = Pattern_Readers()(n);
  std::string d(10, ' '), t(10, ' ');
  Get_Date_Time_Text(d, t);
  // Padding to ten characters keeps the substr positions below in range; the digits YYYYMMDD are
  // rearranged as DD-MM-YYYY.
  d = ftext::Fixed(d, 10);
  t = ftext::Fixed(t, 10);
  const std::string date = d.substr(6, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 4) + "  at " + t.substr(0, 2) + ":" +
                           t.substr(2, 2) + ":" + t.substr(4, 2);
  const std::vector<std::string> ggf =
      Ggf_File_Lines(date, pcr::H().Title, "2Theta (degrees)", obs.THMIN, obs.THMAX, npts > 0 ? ymin + e : 0.0f,
                     npts > 0 ? ymax : 0.0f, curves);
  units::Close(61);
  if (units::Open(61, stem + ".ggf", o) == 0) {
    units::Write_Records(61, ggf);
    units::Close(61);
  } else {
    Write_Screen_Line(" => The plot-graphics file " + stem + ".ggf cannot be opened: it is not written");
  }
}

}  // namespace rivano
