#include "refine/lsq/width_edges.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"

namespace rivano {

namespace {

// Adds f to the term of refined parameter `number` of the edge, or gives the edge that term.
void Add_Term(Width_Edge& e, int number, float f) {
  for (auto& t : e.Terms)
    if (t.first == number) {
      t.second += f;
      return;
    }
  e.Terms.push_back({number, f});
}

// A free square falls by at most this part of itself in one step (its width halves), as far as
// the square root the equations linearised holds, less the square of a minor Gaussian; by the
// reach times that at a reach above 1, the widest of its pattern excepted.
constexpr float Free_Square_Fall = 0.75f;
// A clamped square that the step would free rises no higher than this many times the largest
// free square of its pattern (a width twice the widest the data now have): a width the free
// reflections ask for comes out of the clamp with them; one that only a direction of the
// widths' terms hidden from the equations would give stops where they see it. A free square
// has no such cap: a peak far from its place (a cell or a zero off) widens as the equations
// ask, and the free intensities of a profile matching stay spread over the peaks it covers.
constexpr float Square_Cap = 4.0f;
// A square held at its edge rises to it less this part of the square of a minor Gaussian of its
// reflection: in its clamp still, whatever the rounding of its terms.
constexpr float Held_Depth = 1.0e-3f;
// A square that comes back into its clamp within this many cycles after coming out of it, by a step
// that moved no value by more than Kink_Step times its deviation, is held at its edge: near the
// minimum the sum rises on either side of the edge. The steps of a run still far from it (tens
// of deviations) carry squares in and out of their clamps on their way and hold none.
constexpr int Lifted_Cycles = 4;
constexpr float Kink_Step = 3.5f;
// A clamped square is just beyond its edge where it lies below it by no more than this part of
// the square of a minor Gaussian of its reflection.
constexpr float Shallow_Depth = 0.25f;
float Held_Margin(float whole) { return Held_Depth * (Minor_Gaussian * whole) * (Minor_Gaussian * whole); }

long Key_Of(int pattern, std::size_t reflection) { return static_cast<long>(pattern) * 10000000L + static_cast<long>(reflection); }

// The number and multiplier of a refined term.
std::pair<int, float> Number_Of(const Refined_Term& t) { return {t.number, t.mult}; }
std::pair<int, float> Number_Of(const Refined_Value& v) { return {v.Number, v.Multiplier}; }

// Calls f(key, phase, square, whole, terms, constant) for every computed reflection of the
// powder pattern p: its square before the step (below 0: clamped), its whole width (FWHM, in the
// units of the square's root), terms(add), which calls add(term, d(square)/d(term value)) for
// each term of the square, and the number and multiplier of its constant term (W, Sig-0).
template <class F>
void Visit_Squares(const Cycle_Pattern& p, F&& f) {
  if (p.Uni == 1) {
    // sigma^2 = ... + Sig-0 + (Sig-1 + (Sig-2 + Z1) d^2) d^2.
    for (std::size_t i = 0; i < p.Tof_Peaks.size() && i < p.Tof_Refl.size(); ++i) {
      const Tof_Peak& pk = p.Tof_Peaks[i];
      const int phase = p.Tof_Refl[i].Phase;
      if (!pk.Computed || phase < 1 || static_cast<std::size_t>(phase) > p.Tof_Phases.size()) continue;
      const Tof_Phase& ph = p.Tof_Phases[static_cast<std::size_t>(phase - 1)];
      const float d2 = pk.d * pk.d;
      // The whole width in the units of sigma: FWHM / sqrt(8 ln 2).
      f(Key_Of(p.Number, i), phase, pk.Sigma2_Sum, pk.H / 2.35482f, [&](auto&& add) {
        add(ph[Tof_Slot::Sig0], 1.0f);
        add(ph[Tof_Slot::Sig1], d2);
        add(ph[Tof_Slot::Sig2], d2 * d2);
        add(ph[Tof_Slot::Z1], d2 * d2);
      }, Number_Of(ph[Tof_Slot::Sig0]));
    }
  } else if (p.Uni == 2) {
    // HG^2 = ... + W + GauSiz + V E1 + U E1^2.
    for (std::size_t i = 0; i < p.Energy_Peaks.size() && i < p.Tof_Refl.size(); ++i) {
      const Energy_Peak& pk = p.Energy_Peaks[i];
      const int phase = p.Tof_Refl[i].Phase;
      if (!pk.Computed || phase < 1 || static_cast<std::size_t>(phase) > p.Energy_Phases.size()) continue;
      const Energy_Phase& ph = p.Energy_Phases[static_cast<std::size_t>(phase - 1)];
      f(Key_Of(p.Number, i), phase, pk.HG2, pk.H, [&](auto&& add) {
        add(ph[Energy_Slot::W], 1.0f);
        add(ph[Energy_Slot::GauSiz], 1.0f);
        add(ph[Energy_Slot::V], pk.E1);
        add(ph[Energy_Slot::U], pk.E1 * pk.E1);
      }, Number_Of(ph[Energy_Slot::W]));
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
      f(Key_Of(p.Number, i), phase, pk.HG2, pk.Fwhm, [&](auto&& add) {
        add(second ? ph.U2 : ph.U, t * t);
        add(second ? ph.V2 : ph.V, t);
        add(second ? ph.W2 : ph.W, 1.0f);
        add(ph.GauSiz, 1.0f + t * t);
      }, Number_Of(second ? ph.W2 : ph.W));
    }
  } else if (p.Uni == 0) {
    for (std::size_t i = 0; i < p.Peaks.size() && i < p.Refl.size(); ++i) {
      const Cw_Peak& pk = p.Peaks[i];
      const Cw_Reflection& r = p.Refl[i];
      if (!pk.Computed || r.Phase < 1 || static_cast<std::size_t>(r.Phase) > p.Phases.size()) continue;
      const Cw_Phase& ph = p.Phases[static_cast<std::size_t>(r.Phase - 1)];
      const bool second = r.K == 2 && p.Pat.Lambda2_UVW;
      const float t = pk.Tan_Th;
      f(Key_Of(p.Number, i), r.Phase, pk.HG2, pk.H, [&](auto&& add) {
        add(ph[second ? Cw_Slot::U2 : Cw_Slot::U], t * t);
        add(ph[second ? Cw_Slot::V2 : Cw_Slot::V], t);
        add(ph[second ? Cw_Slot::W2 : Cw_Slot::W], 1.0f);
        add(ph[Cw_Slot::GauSiz], 1.0f / (pk.Cos_Th * pk.Cos_Th));
      }, Number_Of(ph[second ? Cw_Slot::W2 : Cw_Slot::W]));
    }
  }
}

bool Powder(const Cycle_Pattern& p) { return p.Refined && !p.Integrated; }

float Value_Of(const Refined_Term& t) { return t.value; }
float Value_Of(const Refined_Value& v) { return v.Value; }

// Gathers the terms of one square and keeps it when the step carries it beyond its bounds.
struct Edge_Builder {
  const Normal_Equations& ne;
  float R;
  int npar;
  const Width_Edge_Memory* memory;
  std::vector<Width_Edge>& out;
  Width_Edge e;
  // The largest free square of the pattern before the step.
  float widest = 0.0f;

  void Term(int number, float mult, float d_square) {
    if (number < 1 || number > npar || mult == 0.0f || d_square == 0.0f) return;
    Add_Term(e, number, R * mult * d_square);
  }
  void Term(const Refined_Term& t, float d_square) { Term(t.number, t.mult, d_square); }
  void Term(const Refined_Value& v, float d_square) { Term(v.Number, v.Multiplier, d_square); }
  void Keep(float square, long key, float whole) {
    if (!e.Terms.empty()) {
      float change = 0.0f;
      for (const auto& [k, f] : e.Terms) change += f * ne.VX[static_cast<std::size_t>(k - 1)];
      const float after = square + change, tolerance = 1.0e-3f * std::abs(square);
      const float reach = memory ? memory->Reach : 1.0f;
      // The widest free square of the pattern keeps its Gaussian whatever its part of the
      // width: the widths' terms then act on some point after any step.
      const bool widest_one = square >= widest;
      const float minor = widest_one ? 0.0f : Minor_Gaussian * whole;
      const float lowest = widest_one || reach == 1.0f ? square * (1.0f - Free_Square_Fall) - minor * minor
                                                       : square - reach * (Free_Square_Fall * square + minor * minor);
      const bool held = square < 0.0f && memory && memory->Held.count(key) > 0;
      const float cap = held ? -Held_Margin(whole) : Square_Cap * widest;
      if (square < 0.0f && after > cap + tolerance) {
        e.Target = cap - square;
        e.Upper = true;
        e.At_Edge = held;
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

}  // namespace

void Note_Width_Squares(const std::vector<Cycle_Pattern>& patterns, Width_Edge_Memory& memory, float step) {
  std::map<long, float> now, margin;
  std::map<int, std::size_t> counts;
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    std::size_t n = 0;
    Visit_Squares(p, [&](long key, int, float square, float whole, auto&&, auto&&) {
      now[key] = square;
      margin[key] = Held_Margin(whole);
      ++n;
    });
    counts[p.Number] = n;
    // Reflections listed anew are others under the same keys.
    const auto was = memory.Counts.find(p.Number);
    if (was != memory.Counts.end() && was->second != n) {
      const long first = Key_Of(p.Number, 0), last = Key_Of(p.Number + 1, 0);
      memory.Noted.erase(memory.Noted.lower_bound(first), memory.Noted.lower_bound(last));
      memory.Held.erase(memory.Held.lower_bound(first), memory.Held.lower_bound(last));
      memory.Lifted.erase(memory.Lifted.lower_bound(first), memory.Lifted.lower_bound(last));
      memory.Crossed.erase(memory.Crossed.lower_bound(first), memory.Crossed.lower_bound(last));
    }
  }
  std::set<long> held;
  std::map<long, int> lifted, crossed;
  for (const auto& [key, square] : now) {
    const auto before = memory.Noted.find(key);
    const bool known = before != memory.Noted.end();
    const auto across = memory.Crossed.find(key);
    if (known && (before->second < 0.0f) != (square < 0.0f))
      crossed[key] = 0;
    else if (across != memory.Crossed.end() && across->second + 1 < Lifted_Cycles)
      crossed[key] = across->second + 1;
    const auto up = memory.Lifted.find(key);
    const bool came_out = up != memory.Lifted.end();
    if (memory.Held.count(key) > 0) {
      // Still clamped, and not taken deeper than the step before left it.
      if (square < 0.0f && !(known && square < before->second - margin[key])) held.insert(key);
    } else if (known && before->second >= 0.0f && square < 0.0f && came_out && step <= Kink_Step) {
      // Back into its clamp a few cycles after a step lifted it out: the minimum lies on its
      // edge, the sum rising on either side of it.
      held.insert(key);
    }
    if (known && before->second < 0.0f && square >= 0.0f)
      lifted[key] = 0;
    else if (came_out && up->second + 1 < Lifted_Cycles && held.count(key) == 0)
      lifted[key] = up->second + 1;
  }
  memory.Held = std::move(held);
  memory.Lifted = std::move(lifted);
  memory.Crossed = std::move(crossed);
  memory.Noted = std::move(now);
  memory.Counts = std::move(counts);
}

std::vector<Width_Edge> Width_Edges_Crossed(const std::vector<Cycle_Pattern>& patterns, const Normal_Equations& ne, float R_pr,
                                            int npar, const Width_Edge_Memory* memory) {
  std::vector<Width_Edge> out;
  if (npar < 1 || static_cast<int>(ne.VX.size()) < npar) return out;
  Edge_Builder b{ne, R_pr, npar, memory, out, {}};
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    b.widest = 0.0f;
    Visit_Squares(p, [&b](long, int, float square, float, auto&&, auto&&) { b.widest = std::max(b.widest, square); });
    Visit_Squares(p, [&b](long key, int, float square, float whole, auto&& terms, auto&&) {
      terms([&b](const auto& term, float d_square) { b.Term(term, d_square); });
      b.Keep(square, key, whole);
    });
  }
  return out;
}

namespace {

// The position of reflection i of the powder pattern p, in the units of its points.
double Position_Of(const Cycle_Pattern& p, std::size_t i) {
  if (p.Uni == 1) return p.Tof_Peaks[i].T0;
  if (p.Uni == 2) return p.Energy_Peaks[i].E0;
  if (p.Mode.Road != Cw_Mode_Road::General) return p.Mode.Peaks[i].Two_Theta;
  return p.Peaks[i].T_B;
}

// The spacing of the points of p where position lies; 0 outside them.
float Step_At(const Cycle_Pattern& p, double position) {
  const std::size_t n = p.x.size();
  if (n < 2) return 0.0f;
  const bool rising = p.x[n - 1] >= p.x[0];
  const double lo = rising ? p.x[0] : p.x[n - 1], hi = rising ? p.x[n - 1] : p.x[0];
  if (!(position >= lo && position <= hi)) return 0.0f;
  const auto at = rising ? std::lower_bound(p.x.begin(), p.x.end(), static_cast<float>(position))
                         : std::lower_bound(p.x.begin(), p.x.end(), static_cast<float>(position), std::greater<float>());
  std::size_t k = static_cast<std::size_t>(at - p.x.begin());
  k = std::clamp<std::size_t>(k, 1, n - 1);
  return std::abs(p.x[k] - p.x[k - 1]);
}

// A square stands at its edge (near a zero of U tan^2 + V tan + W, or of the like sum of its
// pattern's kind) where its terms cancel to within this part of the sum of their magnitudes.
// Near a double zero at t0 (V^2 = 4UW) the part is ((t - t0) / (t + t0))^2: a reflection counts
// within about a fifth of t0 of it. Real widths with a negative V cancel far less at their
// narrowest (the PbSO4 neutron data to some 6 parts in 100), and a square with no term of the
// other sign not at all: peaks that are narrow only against coarse points are not at an edge.
constexpr float Edge_Cancel = 0.01f;

// Whether the square of a reflection (terms as the visitor gives them) stands at its edge: free,
// and small beside the terms that make it.
template <class Terms>
bool Square_At_Its_Edge(float square, Terms&& terms) {
  if (square < 0.0f) return false;
  float magnitude = 0.0f;
  terms([&magnitude](const auto& term, float d_square) { magnitude += std::abs(Value_Of(term) * d_square); });
  return square <= Edge_Cancel * magnitude;
}

// Whether the reflection of key in p (whole: its width as the visitor gives it) is narrower than
// the step of the points where it lies; position, its place.
bool Narrower_Than_Its_Step(const Cycle_Pattern& p, long key, float whole, double& position) {
  const std::size_t i = static_cast<std::size_t>(key % 10000000L);
  // The whole width as a FWHM in the units of the points (the visitor gives a sigma for a time
  // of flight).
  const float fwhm = p.Uni == 1 ? whole * 2.35482f : whole;
  position = Position_Of(p, i);
  const float step = Step_At(p, position);
  return step > 0.0f && fwhm < step;
}

}  // namespace

std::vector<float> Widthless_Lift(const std::vector<Cycle_Pattern>& patterns, float R_pr, int npar, bool narrow) {
  if (npar < 1 || !(R_pr > 0.0f)) return {};
  std::vector<float> vx(static_cast<std::size_t>(npar), 0.0f);
  bool any = false;
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    float widest = 0.0f;
    Visit_Squares(p, [&widest](long, int, float square, float, auto&&, auto&&) { widest = std::max(widest, square); });
    if (!(widest > 0.0f)) continue;
    const float floor = (1.0f - Free_Square_Fall) * widest;
    // The rise each constant term needs (by its number, with its multiplier): the deepest of its
    // reflections brought to the floor.
    std::map<int, std::pair<float, float>> rise;
    Visit_Squares(p, [&](long key, int, float square, float whole, auto&& terms, std::pair<int, float> constant) {
      const auto [number, mult] = constant;
      double at = 0.0;
      const bool widthless = square < 0.0f && !(whole > No_Width);
      const bool narrower = narrow && Square_At_Its_Edge(square, terms) && Narrower_Than_Its_Step(p, key, whole, at);
      if (!(widthless || narrower) || number < 1 || number > npar || mult == 0.0f)
        return;
      auto& r = rise[number];
      r.first = mult;
      r.second = std::max(r.second, floor - square);
    });
    for (const auto& [number, r] : rise) {
      // A rise beyond the widest square would widen every peak of the pattern past the widths it
      // has (a term held below 0 that the minimum keeps clamping): no lift.
      if (r.second > widest) return {};
      if (!(r.second > 0.0f)) continue;
      float& v = vx[static_cast<std::size_t>(number - 1)];
      const float need = r.second / (R_pr * r.first);
      if (std::abs(need) > std::abs(v)) v = need;
      any = true;
    }
  }
  if (!any) return {};
  return vx;
}

int Widthless_Of_Refined_Terms(const std::vector<Cycle_Pattern>& patterns) {
  int n = 0;
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    Visit_Squares(p, [&n](long, int, float square, float whole, auto&& terms, auto&&) {
      if (!(square < 0.0f) || whole > No_Width) return;
      bool refined = true;
      terms([&refined](const auto& term, float d_square) {
        const auto [number, mult] = Number_Of(term);
        if (Value_Of(term) * d_square != 0.0f && (number < 1 || mult == 0.0f)) refined = false;
      });
      n += refined;
    });
  }
  return n;
}

std::vector<Width_Edge> Shallow_Clamps(const std::vector<Cycle_Pattern>& patterns, float R_pr, int npar) {
  std::vector<Width_Edge> out;
  if (npar < 1 || !(R_pr > 0.0f)) return out;
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    Visit_Squares(p, [&](long key, int, float square, float whole, auto&& terms, auto&&) {
      const float minor = Minor_Gaussian * whole;
      if (!(square < 0.0f) || square < -Shallow_Depth * minor * minor) return;
      Width_Edge e;
      terms([&](const auto& term, float d_square) {
        const auto [number, mult] = Number_Of(term);
        if (d_square == 0.0f || number < 1 || number > npar || mult == 0.0f) return;
        Add_Term(e, number, R_pr * mult * d_square);
      });
      if (e.Terms.empty()) return;
      // Above the edge by the margin of a held square below it: out of the clamp whatever the
      // rounding of its terms, where its reflection has derivatives.
      e.Target = Held_Margin(whole) - square;
      e.Square = square;
      e.Key = key;
      out.push_back(std::move(e));
    });
  }
  return out;
}

std::vector<Narrow_Peaks> Narrower_Than_A_Step(const std::vector<Cycle_Pattern>& patterns) {
  std::vector<Narrow_Peaks> out;
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    Narrow_Peaks n{p.Number, p.Uni, 0, 0.0, 0.0};
    Visit_Squares(p, [&](long key, int, float square, float whole, auto&& terms, auto&&) {
      // A square below 0 is clamped, told as such.
      if (square < 0.0f) return;
      bool refined = true, any = false;
      terms([&refined, &any](const auto& term, float d_square) {
        const auto [number, mult] = Number_Of(term);
        if (Value_Of(term) * d_square == 0.0f) return;
        any = true;
        if (number < 1 || mult == 0.0f) refined = false;
      });
      if (!refined || !any || !Square_At_Its_Edge(square, terms)) return;
      double at = 0.0;
      if (!Narrower_Than_Its_Step(p, key, whole, at)) return;
      if (n.Reflections == 0 || at < n.From) n.From = at;
      if (n.Reflections == 0 || at > n.To) n.To = at;
      ++n.Reflections;
    });
    if (n.Reflections > 0) out.push_back(n);
  }
  return out;
}

std::string Narrow_Peaks_Text(const std::vector<Cycle_Pattern>& patterns) {
  const std::vector<Narrow_Peaks> narrow = Narrower_Than_A_Step(patterns);
  if (narrow.empty()) return {};
  int count = 0;
  std::string where;
  for (const Narrow_Peaks& n : narrow) {
    count += n.Reflections;
    const char* unit = n.Uni == 1 ? "TOF" : n.Uni == 2 ? "energy" : "2theta";
    where += (where.empty() ? "" : "; ") +
             fortio::Format("(I0,A,A,A,A,A,A,I0)", n.Reflections, " at ", unit, " ",
                            ftext::Trimmed_Both(fortio::Format("(F12.3)", n.From)),
                            n.Reflections > 1 ? " to " + ftext::Trimmed_Both(fortio::Format("(F12.3)", n.To)) : std::string(),
                            " in pattern ", n.Pattern);
  }
  return fortio::Format("(I0,A,A,A)", count,
                        " reflection(s) are narrower than one step of their pattern (", where,
                        "; the square of their Gaussian FWHM at its edge, every term of it refined)");
}

std::vector<Widths_At_Edge> Widths_Held_At_Edges(const std::vector<Cycle_Pattern>& patterns, const std::vector<Width_Edge>& bound) {
  std::set<long> keys;
  for (const Width_Edge& e : bound)
    if (e.At_Edge) keys.insert(e.Key);
  std::vector<Widths_At_Edge> out;
  for (const Cycle_Pattern& p : patterns) {
    if (!Powder(p)) continue;
    Visit_Squares(p, [&](long key, int phase, float, float, auto&&, auto&&) {
      if (keys.count(key) == 0) return;
      auto at = std::find_if(out.begin(), out.end(),
                             [&](const Widths_At_Edge& w) { return w.Pattern == p.Number && w.Phase == phase; });
      if (at == out.end()) at = out.insert(out.end(), {p.Number, phase, p.Uni, 0});
      ++at->Reflections;
    });
  }
  return out;
}

}  // namespace rivano
