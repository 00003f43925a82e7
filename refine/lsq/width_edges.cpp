#include "refine/lsq/width_edges.h"

#include <algorithm>
#include <cmath>

#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"

namespace rivano {

namespace {

// A free square falls by at most this part of itself in one step (its width halves), as far as
// the square root the equations linearised holds.
constexpr float Free_Square_Fall = 0.75f;
// A clamped square that the step would free rises no higher than this many times the largest
// free square of its pattern (a width twice the widest the data now have): a width the free
// reflections ask for comes out of the clamp with them; one that only a direction of the
// widths' terms hidden from the equations would give stops where they see it. A free square
// has no such cap: a peak far from its place (a cell or a zero off) widens as the equations
// ask, and the free intensities of a profile matching stay spread over the peaks it covers.
constexpr float Square_Cap = 4.0f;

// Gathers the terms of one square and keeps it when the step carries it beyond its bounds.
struct Edge_Builder {
  const Normal_Equations& ne;
  float R;
  int npar;
  std::vector<Width_Edge>& out;
  Width_Edge e;
  // The largest free square of the pattern before the step.
  float widest = 0.0f;

  void Term(int number, float mult, float d_square) {
    if (number < 1 || number > npar || mult == 0.0f || d_square == 0.0f) return;
    const float f = R * mult * d_square;
    for (auto& t : e.Terms)
      if (t.first == number) {
        t.second += f;
        return;
      }
    e.Terms.push_back({number, f});
  }
  void Term(const Refined_Term& t, float d_square) { Term(t.number, t.mult, d_square); }
  void Term(const Refined_Value& v, float d_square) { Term(v.Number, v.Multiplier, d_square); }
  // The square before the step (below 0: clamped), the reflection's key and its whole width
  // (FWHM, in the units of the square's root).
  void Keep(float square, long key, float whole) {
    if (!e.Terms.empty()) {
      float change = 0.0f;
      for (const auto& [k, f] : e.Terms) change += f * ne.VX[static_cast<std::size_t>(k - 1)];
      const float after = square + change, tolerance = 1.0e-3f * std::abs(square);
      const float cap = Square_Cap * widest;
      // The widest free square of the pattern keeps its Gaussian whatever its part of the
      // width: the widths' terms then act on some point after any step.
      const float minor = square >= widest ? 0.0f : Minor_Gaussian * whole;
      const float lowest = square * (1.0f - Free_Square_Fall) - minor * minor;
      if (square < 0.0f && after > cap + tolerance) {
        e.Target = cap - square;
        e.Upper = true;
      } else if (square >= 0.0f && after < std::min(0.0f, lowest) - tolerance) {
        e.Target = lowest - square;
      } else {
        e = Width_Edge{};
        return;
      }
      e.Key = key;
      out.push_back(std::move(e));
    }
    e = Width_Edge{};
  }
};

long Key_Of(int pattern, std::size_t reflection) { return static_cast<long>(pattern) * 10000000L + static_cast<long>(reflection); }

}  // namespace

std::vector<Width_Edge> Width_Edges_Crossed(const std::vector<Cycle_Pattern>& patterns, const Normal_Equations& ne, float R_pr,
                                            int npar) {
  std::vector<Width_Edge> out;
  if (npar < 1 || static_cast<int>(ne.VX.size()) < npar) return out;
  Edge_Builder b{ne, R_pr, npar, out, {}};
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined || p.Integrated) continue;
    b.widest = 0.0f;
    if (p.Uni == 1) {
      for (const Tof_Peak& pk : p.Tof_Peaks)
        if (pk.Computed) b.widest = std::max(b.widest, pk.Sigma2_Sum);
    } else if (p.Uni == 2) {
      for (const Energy_Peak& pk : p.Energy_Peaks)
        if (pk.Computed) b.widest = std::max(b.widest, pk.HG2);
    } else if (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General) {
      for (const Peak_Output& pk : p.Mode.Peaks)
        if (pk.Computed) b.widest = std::max(b.widest, pk.HG2);
    } else if (p.Uni == 0) {
      for (const Cw_Peak& pk : p.Peaks)
        if (pk.Computed) b.widest = std::max(b.widest, pk.HG2);
    }
    if (p.Uni == 1) {
      // sigma^2 = ... + Sig-0 + (Sig-1 + (Sig-2 + Z1) d^2) d^2.
      for (std::size_t i = 0; i < p.Tof_Peaks.size() && i < p.Tof_Refl.size(); ++i) {
        const Tof_Peak& pk = p.Tof_Peaks[i];
        const int phase = p.Tof_Refl[i].Phase;
        if (!pk.Computed || phase < 1 || static_cast<std::size_t>(phase) > p.Tof_Phases.size()) continue;
        const Tof_Phase& ph = p.Tof_Phases[static_cast<std::size_t>(phase - 1)];
        const float d2 = pk.d * pk.d;
        b.Term(ph[Tof_Slot::Sig0], 1.0f);
        b.Term(ph[Tof_Slot::Sig1], d2);
        b.Term(ph[Tof_Slot::Sig2], d2 * d2);
        b.Term(ph[Tof_Slot::Z1], d2 * d2);
        // The whole width in the units of sigma: FWHM / sqrt(8 ln 2).
        b.Keep(pk.Sigma2_Sum, Key_Of(p.Number, i), pk.H / 2.35482f);
      }
    } else if (p.Uni == 2) {
      // HG^2 = ... + W + GauSiz + V E1 + U E1^2.
      for (std::size_t i = 0; i < p.Energy_Peaks.size() && i < p.Tof_Refl.size(); ++i) {
        const Energy_Peak& pk = p.Energy_Peaks[i];
        const int phase = p.Tof_Refl[i].Phase;
        if (!pk.Computed || phase < 1 || static_cast<std::size_t>(phase) > p.Energy_Phases.size()) continue;
        const Energy_Phase& ph = p.Energy_Phases[static_cast<std::size_t>(phase - 1)];
        b.Term(ph[Energy_Slot::W], 1.0f);
        b.Term(ph[Energy_Slot::GauSiz], 1.0f);
        b.Term(ph[Energy_Slot::V], pk.E1);
        b.Term(ph[Energy_Slot::U], pk.E1 * pk.E1);
        b.Keep(pk.HG2, Key_Of(p.Number, i), pk.H);
      }
    } else if (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General) {
      // HG^2 = W + ... + GauSiz / cos^2 + (V + U tan) tan, with the second wavelength's own
      // U, V, W where the pattern has them.
      for (std::size_t i = 0; i < p.Mode.Peaks.size() && i < p.Refl.size(); ++i) {
        const Peak_Output& pk = p.Mode.Peaks[i];
        const int phase = p.Refl[i].Phase;
        if (!pk.Computed || phase < 1 || static_cast<std::size_t>(phase) > p.Mode.Phases.size()) continue;
        const Pv_Phase& ph = p.Mode.Phases[static_cast<std::size_t>(phase - 1)];
        const bool second = p.Refl[i].K == 2 && p.Mode.Pat.Lambda2_Widths;
        const float t = pk.Tan_Theta;
        b.Term(second ? ph.U2 : ph.U, t * t);
        b.Term(second ? ph.V2 : ph.V, t);
        b.Term(second ? ph.W2 : ph.W, 1.0f);
        b.Term(ph.GauSiz, 1.0f + t * t);
        b.Keep(pk.HG2, Key_Of(p.Number, i), pk.Fwhm);
      }
    } else if (p.Uni == 0) {
      for (std::size_t i = 0; i < p.Peaks.size() && i < p.Refl.size(); ++i) {
        const Cw_Peak& pk = p.Peaks[i];
        const Cw_Reflection& r = p.Refl[i];
        if (!pk.Computed || r.Phase < 1 || static_cast<std::size_t>(r.Phase) > p.Phases.size()) continue;
        const Cw_Phase& ph = p.Phases[static_cast<std::size_t>(r.Phase - 1)];
        const bool second = r.K == 2 && p.Pat.Lambda2_UVW;
        const float t = pk.Tan_Th;
        b.Term(ph[second ? Cw_Slot::U2 : Cw_Slot::U], t * t);
        b.Term(ph[second ? Cw_Slot::V2 : Cw_Slot::V], t);
        b.Term(ph[second ? Cw_Slot::W2 : Cw_Slot::W], 1.0f);
        b.Term(ph[Cw_Slot::GauSiz], 1.0f / (pk.Cos_Th * pk.Cos_Th));
        b.Keep(pk.HG2, Key_Of(p.Number, i), pk.H);
      }
    }
  }
  return out;
}

}  // namespace rivano
