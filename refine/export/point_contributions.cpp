/*
 * Finds the pattern points that lie at the reflections of the phases with Jbt 2 and lists, for
 * each, its intensities and what the reflections of the last such phase contribute there.
 * Point_Contribution_Lines works in two passes: the first gathers the point numbers in rising
 * order without repeats, the second asks Contribution for each reflection in the range of a point.
 * Contribution works through the shared work area of the peak shapes, so its calls must not
 * overlap. Write_Point_Contributions puts the finished lines into a file of their own.
 */
#include "refine/export/point_contributions.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/bragg_r_factors.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/output/point_background.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {

// The profile contribution of reflection r of phase `phase` at x: the profile value times
// the asymmetry factor, the Lorentz-polarisation factor and the corrections.
float Contribution(const Rf_Pattern& p, int phase, const Rf_Reflection& r, float x) {
  if (phase < 1 || phase > static_cast<int>(p.Phases.size())) return 0.0f;
  const Rf_Phase& ph = p.Phases[static_cast<std::size_t>(phase - 1)];
  const Rf_Position at = Corrected_Position(p, ph, r);
  const float H = r.REFS[0];
  const float delta = x - at.M;
  // Profile 11 has a width of its own on the high side of the peak, HALFL; the low side uses H.
  const float Hs = (ph.Npr == 11 && delta > 0.0f) ? r.HALFL : H;
  // A zero width would divide by zero in the next step, so such a reflection adds nothing.
  if (!(Hs != 0.0f)) return 0.0f;
  // The squared distance in units of the width: 0.1 from a peak of width 0.2 gives 0.25.
  const float t = delta * delta / (Hs * Hs);
  // Order matters: the shape of the reflection is set first, then the values of this point go into
  // the work area, and only then is the profile calculated.
  if (!Set_Reflection_Shape(p, ph, phase, r, at)) return 0.0f;
  Profile_Work_Type& w = Peak_Shapes().Profile_Work;
  w.Delta = delta;
  w.X_Point = x;
  w.Peak_Pos = at.M;
  const float P = Calc_Profile_Value(p.Number, ph.Npr, t, at.M);
  if (Peak_Shapes().Error || !std::isfinite(P)) return 0.0f;
  const float A = p.Uni == 0 ? Asymmetry_Factor(ph, at, delta, H) : 1.0f;
  // The phase scale and FF are left out here; the caller multiplies them in when it sums the
  // calculated intensity.
  return P * A * r.REFS[2] * r.CORR;
}

}  // namespace

std::string Point_Contribution_File_Name(int n) {
  n = std::clamp(n, 1, NPATT);
  std::string s = ftext::Trimmed(pcr::Files(n).Profile_Points_Name);
  // An empty name falls back on the code of the run, so a code lab6 gives lab6.spr.
  if (s.empty()) s = ftext::Trimmed(Pcr_Context().Code);
  return s.find('.') != std::string::npos ? s : s + ".spr";
}

std::vector<std::string> Point_Contribution_Lines(int n, int npts) {
  std::vector<std::string> o;
  n = std::clamp(n, 1, NPATT);
  const auto& pat = pcr::Pat(n);
  const auto& inst = pcr::Inst(n);
  const auto& obs = Pattern_Readers()(n);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const Rf_Pattern p = End_Of_Run_Rf_Pattern(n);
  const int uni = pat.Uni;
  const int nph = std::clamp(pcr::H().Nph, 0, NPHT);
  npts = std::clamp(npts, 0, static_cast<int>(p.TXV.size()));
  const int R = static_cast<int>(p.Refl.size());
  const int maxr = std::max(Dims().Dimension_Limits.MaxREFLX, 1);
  const int maxoverl = std::max(Dims().Dimension_Limits.MaxOVERL, 1);
  // 2. The points at the reflections of the profile-matching phases.
  std::vector<int> running(static_cast<std::size_t>(R) + 1, 0), list;
  int pstar = 0;
  // The limits and step of the data that were read go before those of the input, which serve only
  // when there are no points.
  const float thmin = obs.NPTS > 0 ? obs.THMIN : inst.Thmin, thmax = obs.NPTS > 0 ? obs.THMAX : inst.Thmax;
  const float step = obs.NPTS > 0 ? obs.STEP : inst.Step;
  const int nex = std::min<int>(std::max(pat.Nex, 0), static_cast<int>(inst.Excluded.size()));
  for (int ph = 1; ph <= nph; ++ph) {
    if (Pcr_Model_State().Phases[static_cast<std::size_t>(ph - 1)].Jbt != 2) continue;
    // Ends as the last phase with Jbt 2, whose reflections alone are listed below, whereas the
    // points come from all such phases.
    pstar = ph;
    int a = 0;
    for (int W = 1; W <= R; ++W) {
      const Rf_Reflection& r = p.Refl[static_cast<std::size_t>(W - 1)];
      const Reflection_Code_Fields f = Decode_Reflection_Code(Dims().Arrays.Reflection_Arrays.IREFS(W, n));
      if (f.phase != ph) continue;
      // Counted before any of the skips below, so that a reflection without a point still keeps
      // its number and the numbers run on without gaps.
      running[static_cast<std::size_t>(W)] = ++a;
      const float P = ph <= static_cast<int>(p.Phases.size())
                          ? Corrected_Position(p, p.Phases[static_cast<std::size_t>(ph - 1)], r).M
                          : r.REFS[1];
      if (P > thmax) continue;
      bool excluded = false;
      for (int j = 0; j < nex; ++j)
        excluded = excluded || (inst.Excluded[static_cast<std::size_t>(j)][0] <= P && P <= inst.Excluded[static_cast<std::size_t>(j)][1]);
      if (excluded || npts < 1) continue;
      int point = 0;
      if (obs.Constant_Step_Flag == 1 && step != 0.0f)
        point = static_cast<int>(std::clamp(std::trunc((static_cast<double>(P) - thmin) / step + 1.5), -1.0e9, 1.0e9));
      else
        point = gemlat::Locate_Real_N(p.TXV, npts, P);
      // A reflection more than half a step below the first point, or beyond the last, has
      // no point of its own.
      if (point < 1 || point > npts) continue;
      // Searches backwards, which is short when reflections come in rising order. With 10, 20 and
      // 30 in the list, 20 is found and left out, while 25 goes in before 30; a number below all
      // others goes to the front.
      auto it = list.end();
      bool present = false;
      while (it != list.begin()) {
        --it;
        if (*it == point) {
          present = true;
          break;
        }
        if (*it < point) {
          ++it;
          break;
        }
      }
      if (!present) list.insert(it, point);
    }
  }
  const int m = static_cast<int>(list.size());
  const int npoi = std::max(m - 1, 0);
  auto range = [&](int i) {
    // One integer holds the first and last reflection of the point, the last multiplied by maxr:
    // with maxr = 1000, 45012 means reflections 12 to 45.
    const int kr = pa.KR(i, n);
    return std::pair<int, int>{kr % maxr, (kr / maxr) % maxr};
  };
  const int neff = npoi >= 1 ? range(list[static_cast<std::size_t>(npoi - 1)]).second : 0;
  o.push_back("! Npoi  Neff x-unit");
  o.push_back(fortio::Format("(3I6)", npoi, neff, uni));
  // For other units the listing ends after its two header lines.
  if (uni != 0 && uni != 1) return o;
  o.push_back(std::string("!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ") +
              (uni == 0 ? "2theta     2theta1     2theta2" : "   TOF        TOF1        TOF2"));
  o.push_back("!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");
  const std::vector<float> bk = Get_Point_Backgrounds(n, npts);
  const float scale = pstar >= 1 && pstar <= static_cast<int>(p.Phases.size()) ? p.Phases[static_cast<std::size_t>(pstar - 1)].Scale : 0.0f;
  for (int N = 1; N <= npoi; ++N) {
    const int i = list[static_cast<std::size_t>(N - 1)];
    const float b = bk[static_cast<std::size_t>(i - 1)];
    // The observed intensity less its background, cut off at zero: 80 counts over a background of
    // 100 give 0.
    const float yp = std::max(0.0f, pa.Y(i, n) - b), v = pa.VAR(i, n), x = pa.TXV(i, n);
    const auto [first, last] = range(i);
    std::vector<float> c;
    float ycal = 0.0f;
    int wfirst = 0, wlast = 0;
    for (int W = std::max(first, 1); W <= std::min(last, R); ++W) {
      const Reflection_Code_Fields f = Decode_Reflection_Code(Dims().Arrays.Reflection_Arrays.IREFS(W, n));
      // The range can hold reflections of other phases too, so wfirst and wlast mark the first and
      // last of this phase only.
      if (f.phase != pstar) continue;
      if (static_cast<int>(c.size()) >= maxoverl) break;   // the room of one point
      if (wfirst == 0) wfirst = W;
      wlast = W;
      const Rf_Reflection& r = p.Refl[static_cast<std::size_t>(W - 1)];
      const float ck = Contribution(p, pstar, r, x);
      c.push_back(ck);
      ycal += scale * ck * r.FF;
    }
    // The numbers of the phase run on without gaps, so the last one follows from the count: a
    // first of 5 with three contributions gives 5 to 7. A point with none shows 0 and -1.
    const int a1 = wfirst >= 1 ? running[static_cast<std::size_t>(wfirst)] : 0;
    const int k = static_cast<int>(c.size());
    const float t1 = wfirst >= 1 ? p.Refl[static_cast<std::size_t>(wfirst - 1)].REFS[1] : 0.0f;
    const float t2 = wlast >= 1 ? p.Refl[static_cast<std::size_t>(wlast - 1)].REFS[1] : 0.0f;
    const bool calc_first = uni == 0 || nph > 1;
    o.push_back(fortio::Format("(4I6,7F12.3)", N, i, a1, a1 + k - 1, calc_first ? ycal : yp, v, calc_first ? yp : pa.YC(i, n), b,
                               x, t1, t2));
    // Ten contributions give a record of eight and one of two.
    for (int q = 0; q < k; q += 8) {
      fortio::Items it;
      for (int e = q; e < std::min(k, q + 8); ++e) it.Add(c[static_cast<std::size_t>(e)]);
      for (std::string& l : fortio::Write_Records("(24X,8F12.4)", it.view())) o.push_back(std::move(l));
    }
  }
  return o;
}

void Write_Point_Contributions(int n, int points) {
  const std::vector<std::string> lines = Point_Contribution_Lines(n, points);
  const std::string name = Point_Contribution_File_Name(n);
  int unit = 0;
  gemlat::Get_Free_Logical_Unit(unit);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  o.position = "rewind";
  // No free unit and a failed open end alike: a message on the screen and no file, with the run
  // going on.
  if (unit <= 0 || units::Open(unit, name, o) != 0) {
    Write_Screen_Line(" => The point-contribution file " + name + " cannot be opened: it is not written");
    return;
  }
  units::Write_Records(unit, lines);
  units::Close(unit);
}

}  // namespace rivano
