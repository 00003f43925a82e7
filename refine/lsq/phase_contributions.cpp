/*
 * Works on the calculated profile of one pattern through two separate services that meet only in
 * the pattern record. The background service takes observed minus calculated minus background,
 * blanks the excluded regions, filters the rest and adds it to BK. The contribution service walks
 * the points, unpacks from KR which reflections reach each one, sums those of the wanted phase and
 * writes the sums to a text file. It works through the shared peak shape state, so it overwrites
 * what an earlier profile calculation left there.
 */
#include "refine/lsq/phase_contributions.h"

#include "refine/lsq/fourier_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/reflections/fourier_transforms.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kRad = 57.29578f;
constexpr int kSubUnit = 23;

// A point index from a real, clamped before the conversion.
int Point_Index(double v) {
  // The negated test also catches NaN, which lands on the low clamp; casting an out-of-range
  // double to int would be undefined.
  if (!(v > -1.0e9)) return -1000000000;
  if (v > 1.0e9) return 1000000000;
  return static_cast<int>(v);
}

// Nearest integer, halves away from zero, within the range of an int.
int Nint(float v) {
  // NaN fails the comparison too and, being neither above nor below zero, becomes 0.
  if (!(std::abs(v) < 2.0e9f)) return v > 0.0f ? 2000000000 : (v < 0.0f ? -2000000000 : 0);
  return static_cast<int>(std::lround(v));
}

}  // namespace

bool Fourier_Filter_Background(Rf_Pattern& p, float window, int capacity) {
  // The shortest of the four arrays sets the number of points, so the loops below can index all of
  // them.
  const int n = static_cast<int>(std::min({p.TXV.size(), p.Y.size(), p.YC.size(), p.BK.size()}));
  // At least 2n long: the residual fills the first n places and the rest stays zero as padding for
  // the filter.
  std::vector<float> work(static_cast<std::size_t>(std::max(capacity, 2 * n)), 0.0f);
  for (int i = 0; i < n; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    work[ii] = p.Y[ii] - p.YC[ii] - p.BK[ii];
  }
  if (n > 0) {
    for (const auto& [lo, hi] : p.Excluded) {
      // A region that ends at or before the first point touches nothing.
      if (p.TXV[0] >= hi) continue;
      int first = 0, last = 0;
      if (p.Constant_Step && p.Step > 0.0f) {
        // Gives the 1-based number of the nearest point: with X0 = 10, Step = 0.5 and lo = 11 the
        // sum is 2 + 1.5 = 3.5, cut to 3, and the third point lies at 11.
        first = Point_Index((static_cast<double>(lo) - p.X0) / p.Step + 1.5);
        last = Point_Index((static_cast<double>(hi) - p.X0) / p.Step + 1.5);
      } else {
        first = gemlat::Locate_Real_N_At_Or_Below(p.TXV, n, lo);
        last = gemlat::Locate_Real_N_At_Or_Below(p.TXV, n, hi);
      }
      // A region outside the pattern leaves first above last after the clamping, and the blanking
      // loop does not run.
      first = std::max(first, 1);
      last = std::min(last, n);
      for (int i = first; i <= last; ++i) work[static_cast<std::size_t>(i - 1)] = 0.0f;
      // Once a region reaches the last point the others are not looked at, which relies on regions
      // in ascending order.
      if (last == n) break;
    }
  }
  // The filter comes back at half scale: the background takes it twice.
  if (!Fourier_Filter_Points(work, 2 * n, window, capacity)) return false;
  for (int i = 0; i < n; ++i) p.BK[static_cast<std::size_t>(i)] += 2.0f * work[static_cast<std::size_t>(i)];
  return true;
}

// Code "run", phase 2 and pattern 3 give "run2_3.sub" with per_pattern and "run2.sub" without.
std::string Phase_Contribution_File_Name(const std::string& code, int phase, int pattern, bool per_pattern) {
  std::string name = code + std::to_string(phase);
  if (per_pattern) name += "_" + std::to_string(pattern);
  return name + ".sub";
}

bool Write_Phase_Contributions(Rf_Pattern& p, int phase, bool use_magnetic, const std::string& file, int Ipr,
                               const std::string& phase_name) {
  if (const int rc = units::Open(kSubUnit, file, units::Open_Options{"replace", "write"}); rc != 0) {
    // Codes 1 to 4999 are read as system error numbers and explained in words; others leave the
    // message without a reason.
    const std::string reason = rc > 0 && rc < 5000 ? " (" + std::string(std::strerror(rc)) + ")" : std::string();
    Show_Stop_Warning_Box(fortio::Format("(A,A,A,I3)", " => Error opening file: ", file, " Unit:", kSubUnit) + reason, true);
    return false;
  }
  const int n = static_cast<int>(p.TXV.size());
  std::string name = phase_name.substr(0, std::min<std::size_t>(phase_name.size(), 30));
  name.resize(30, ' ');
  const bool equal = p.Constant_Step && p.Step > 0.0f;
  if (equal)
    units::Write(kSubUnit, "(F10.4,F10.6,F10.4,A,I3,1X,A30)", p.X0 - p.Zero, p.Step,
                 (n > 0 ? p.TXV.back() : p.X0) - p.Zero, "   ! Phase No: ", phase, name);
  else
    units::Write(kSubUnit, "(A,I3,1X,A30)", "! Phase No: ", phase, name);
  Write_Screen_Line(fortio::Format("(A,I3)", " Contribution to Yi for phase: ", phase));

  Peak_Shape_State& ps = Peak_Shapes();
  Profile_Work_Type& w = ps.Profile_Work;
  std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
  const bool has_phase = phase >= 1 && static_cast<std::size_t>(phase) <= p.Phases.size();
  // At least 1, because it divides the packed KR values below.
  const int maxr = std::max(p.MaxREFLX, 1);
  const int nref = static_cast<int>(p.Refl.size());
  // The corrected position of each reflection of the phase, once (every point in its reach
  // asks for it again).
  std::vector<Rf_Position> at(has_phase ? p.Refl.size() : 0);
  // Marks which entries of `at` are filled, since a position has no value that could mean "not yet
  // calculated".
  std::vector<char> at_known(at.size(), 0);
  for (int i = 1; i <= n; ++i) {
    const auto ii = static_cast<std::size_t>(i - 1);
    float c = 0.0f;
    const int kr = ii < p.KR.size() ? p.KR[ii] : 0;
    // KR packs two reflection numbers: with maxr = 1000, 15012 means reflections 12 to 15. A zero
    // in either half means that no reflection reaches the point.
    const int first = kr % maxr, last = (kr / maxr) % maxr;
    if (has_phase && kr != maxr && first != 0 && last != 0 && last >= first) {
      const Rf_Phase& ph = p.Phases[static_cast<std::size_t>(phase - 1)];
      const float x = p.TXV[ii];
      for (int j = first; j <= std::min(last, nref); ++j) {
        const Rf_Reflection& r = p.Refl[static_cast<std::size_t>(j - 1)];
        int rp = 0, comp = 0;
        std::array<int, 3> hkl{};
        Decode_Irefs(r.IREFS, rp, comp, hkl);
        // The range can mix reflections of several phases, so each one is checked.
        if (rp != phase) continue;
        const auto jj = static_cast<std::size_t>(j - 1);
        if (!at_known[jj]) {
          at[jj] = Corrected_Position(p, ph, r);
          at_known[jj] = 1;
        }
        const Rf_Position& pos = at[jj];
        const float H = r.REFS[0];
        const float delta = x - pos.M;
        // The split shape (Npr 11) has its own width on the high side of the peak.
        const float Hs = (ph.Npr == 11 && delta > 0.0f) ? r.HALFL : H;
        if (!(Hs != 0.0f)) continue;
        const float z2 = delta * delta / (Hs * Hs);
        // Cuts the peak at Wdt widths: with Wdt = 8 and Hs = 0.1 a point 0.9 away gives z2 = 81
        // above 64 and is skipped.
        if (z2 > p.Wdt * p.Wdt) continue;
        if (!Set_Reflection_Shape(p, ph, phase, r, pos)) {
          units::Close(kSubUnit);
          Show_Stop_Warning_Box(ps.Error_Message, true);
          return false;
        }
        // z2 has lost the sign of delta, so the signed offset is stored in the work record before
        // the profile value is calculated.
        w.Delta = delta;
        w.X_Point = x;
        w.Peak_Pos = pos.M;
        const float P = Calc_Profile_Value(p.Number, ph.Npr, z2, pos.M);
        if (ps.Error) {
          units::Close(kSubUnit);
          Show_Stop_Warning_Box(ps.Error_Message, true);
          return false;
        }
        const float A = Asymmetry_Factor(ph, pos, delta, H);
        const float I = use_magnetic ? r.Magnetic_Part : r.FF;
        c += ph.Scale * r.REFS[2] * P * A * r.CORR * I;
      }
    }
    v[ii] = Ipr == 2 ? c : c + Get_Background_At_Point(p.Background, p.TXV, p.BK, i);
  }
  if (equal) {
    std::vector<int> iv(v.size());
    // Equal steps need no abscissa, as the header gives start, step and end; intensities are
    // rounded, 12.5 to 13.
    for (std::size_t i = 0; i < v.size(); ++i) iv[i] = Nint(v[i]);
    if (!iv.empty()) units::Write(kSubUnit, "(10I8)", iv);
  } else if (p.Uni == 0) {
    for (int i = 0; i < n; ++i) {
      const float x = p.TXV[static_cast<std::size_t>(i)];
      // x is an angle in degrees, and x / (2 kRad) is its half in radians. At x = 60 the sine is
      // 0.5, so SySin = 0.02 takes 0.01 off the abscissa.
      const float C = p.Cos2theta_Shift ? std::cos(x / kRad) : std::cos(x / (2.0f * kRad));
      units::Write(kSubUnit, "(F14.6,F14.4)", x - (p.Zero + p.SySin * std::sin(x / (2.0f * kRad)) + p.SyCos * C),
                   v[static_cast<std::size_t>(i)]);
    }
  } else if (p.Uni == 1) {
    for (int i = 0; i < n; ++i)
      units::Write(kSubUnit, "(F14.6,F14.4)", p.TXV[static_cast<std::size_t>(i)] - p.Zero, v[static_cast<std::size_t>(i)]);
  }
  units::Close(kSubUnit);
  return true;
}

}  // namespace rivano
