#include "refine/drive/cycle_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/base_windows.h"
#include "refine/lsq/report_common.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/run/reflection_input.h"
#include "refine/sxtal/flipping_ratio_simulation.h"
#include "refine/sxtal/laue_intensities.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

namespace {

// The phases of an integrated-intensity pattern that the intensity pass evaluates: |Irf| 4
// and contributing to it (every phase in a simulation).
bool Intensity_Phase(const Pcr_Model& pm, int p, int n) {
  const Phase_Record& ph = pm.Phases[static_cast<std::size_t>(p - 1)];
  if (pm.Head.Cry == 4) return true;
  return std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) == 4 &&
         ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] != 0;
}

// The Chi2 of every phase of an integrated-intensity pattern, as its last evaluation left
// them.
float Integrated_Phases_Chi2(const Cycle_Pattern& p) {
  const Pcr_Model& pm = Pcr_Model_State();
  float sum = 0.0f;
  for (int q = 1; q <= std::clamp(pm.Head.Nph, 0, NPHT); ++q)
    if (Intensity_Phase(pm, q, p.Number)) sum += Sc_Chi2_Intens(q, p.Number);
  return sum;
}

// W_PAT times that.
float Integrated_Chi2(const Cycle_Pattern& p) { return p.W_PAT * Integrated_Phases_Chi2(p); }

// W_PAT S / dof of a powder pattern, dof the count less the parameters (left at 1 when it
// would not be positive).
float Pattern_Chi2_Term(const Cycle_Pattern& p, int count, int per, int& dof) {
  dof = count - per;
  return p.W_PAT * static_cast<float>(p.S) / static_cast<float>(std::max(dof, 1));
}

float Global_Chi2(Cycle_Model& m, Cycle_Outcome& out, int cycle, int end_code) {
  float chi2 = 0.0f;
  out.Weighted_Residual_Total = 0.0;
  const int per = m.NPATT > 0 ? m.npar / m.NPATT : m.npar;
  for (Cycle_Pattern& p : *m.Patterns) {
    if (!p.Refined) continue;
    if (p.Integrated) {
      // The intensity pass weighted its observations with the pattern's weight in the normal
      // equations (W_PAT relative to the mean); the total counts it by W_PAT, as a powder
      // pattern's.
      chi2 += Integrated_Chi2(p);
      out.Weighted_Residual_Total += p.Weight_Factor > 0.0f ? p.S * (p.W_PAT / p.Weight_Factor) : p.S;
      continue;
    }
    if (m.Pattern_Agreement) m.Pattern_Agreement(p, cycle, end_code);
    int dof = 0;
    chi2 += Pattern_Chi2_Term(p, p.Npts_Bragg, per, dof);
    if (dof <= 0) {
      const std::string line = fortio::Format(
          "(A,I3,A,I8,A,I6)", " WARNING, no degrees of freedom left in pattern:", p.Number,
          " Points:", p.Npts_Bragg, " Parameters:", per);
      Write_Screen_Line(line);
      if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
    }
    out.Weighted_Residual_Total += p.W_PAT * p.S;
  }
  if (m.Chi2) *m.Chi2 = chi2;
  if (m.Weighted_Residual) *m.Weighted_Residual = out.Weighted_Residual_Total;
  out.Covariance_Chi2 = Covariance_Chi2(*m.Patterns, m.npar, m.NPATT);
  return chi2;
}

// The global Chi2 (fitted points false: S over the points with Bragg contributions) or the
// reduced Chi2 of every point fitted (true).
float Sum_Of_Pattern_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT, bool fitted_points) {
  float chi2 = 0.0f;
  const int per = NPATT > 0 ? npar / NPATT : npar;
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined) continue;
    if (p.Integrated) {
      chi2 += Integrated_Chi2(p);
      continue;
    }
    int dof = 0;
    // The points fitted less the free intensities fitted with the parameters (the global
    // Chi2 counts the parameters alone).
    chi2 += Pattern_Chi2_Term(p, fitted_points ? p.Npts_Calc - p.Rejected_Weights - p.Coupled_Intensities : p.Npts_Bragg,
                              per, dof);
  }
  return chi2;
}

// The covariance of a fit whose patterns weigh unlike: the spread of its estimate, each
// pattern's part of the normal matrix (weight g) entering the scores' covariance g times the
// scale of its own variances (Sandwich_Covariance).
void Weighted_Fit_Covariance(Normal_Equations& ne, const std::vector<Cycle_Pattern>& patterns, float chi2, int npar,
                             int NPATT) {
  std::vector<Covariance_Part> parts;
  for (const Cycle_Pattern& p : patterns)
    if (p.Refined && !p.Normal_Part.empty())
      parts.push_back({&p.Normal_Part, static_cast<double>(p.Weight_Factor) * Own_Variance_Scale(p, npar, NPATT)});
  Sandwich_Covariance(ne, chi2, parts);
}

// The name of parameter k (1..npar), trimmed.
std::string Parameter_Name(const Cycle_Model& m, int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= m.NAMPAR.size() ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(k - 1)])
                                                                   : std::string();
}

// Holds the parameters flagged in `hold` (1) in the symmetrised equations ne: their rows and
// columns keep the diagonal alone and their right-hand sides are 0, so that their shifts are 0
// and the others are solved as with those fixed. True when one is held.
bool Hold_Parameters(Normal_Equations& ne, const std::vector<char>& hold) {
  bool any = false;
  for (int k = 1; k <= ne.npar && static_cast<std::size_t>(k) <= hold.size(); ++k) {
    if (!hold[static_cast<std::size_t>(k - 1)]) continue;
    any = true;
    for (int j = 1; j <= ne.npar; ++j)
      if (j != k) ne.A(k, j) = ne.A(j, k) = 0.0f;
    ne.VX[static_cast<std::size_t>(k - 1)] = 0.0f;
  }
  return any;
}

// The reflections whose clamped width a solution may hold at its edge per pass, the most
// crossed first; the terms of a width (U, V, W, GauSiz) are few, so a few edges fix them.
constexpr int Edges_Per_Pass = 4;
constexpr int Passes_Within_Bounds = 8;

// Adds to the equations ne the edges of the widths held, each as a row of its terms (those of
// parameters not held) weighted a thousand times the largest diagonal element of `scale` that
// it touches: the solution then takes each square to its edge, and moves the other values as
// the equations ask with it there.
void Add_Width_Edges(Normal_Equations& ne, const Normal_Equations& scale, const std::vector<char>& hold,
                     const std::vector<Width_Edge>& edges) {
  for (const Width_Edge& e : edges) {
    double diag = 0.0, norm2 = 0.0;
    for (const auto& [k, f] : e.Terms) {
      if (hold[static_cast<std::size_t>(k - 1)]) continue;
      diag = std::max(diag, static_cast<double>(std::abs(scale.A(k, k))));
      norm2 += static_cast<double>(f) * f;
    }
    if (!(norm2 > 0.0) || !(diag > 0.0)) continue;
    const double w = 1.0e3 * diag / norm2;
    for (const auto& [k, f] : e.Terms) {
      if (hold[static_cast<std::size_t>(k - 1)]) continue;
      ne.VX[static_cast<std::size_t>(k - 1)] += static_cast<float>(w * f * e.Target);
      for (const auto& [j, g] : e.Terms)
        if (!hold[static_cast<std::size_t>(j - 1)]) ne.A(k, j) += static_cast<float>(w * f * g);
    }
  }
}

}  // namespace

bool Solve_Within_Bounds(Normal_Equations& ne, const Normal_Equations& unsolved, std::vector<char> hold,
                         const std::vector<Value_At_Bound>& bounds,
                         const std::function<std::vector<Width_Edge>(const Normal_Equations&)>& edges_crossed,
                         std::vector<Value_At_Bound>& held, int& edges_held, float& cond) {
  held.clear();
  edges_held = 0;
  hold.resize(static_cast<std::size_t>(std::max(unsolved.npar, 0)), 0);
  std::vector<Width_Edge> edges;
  // Each pass holds more (the parameters whose step crosses, up to Edges_Per_Pass edges); a
  // few passes hold the edges crossed farthest, and the step control judges what they leave
  // (each pass solves the equations again, which costs as the cycle's own solution).
  for (int pass = 0; pass < Passes_Within_Bounds; ++pass) {
    bool more = false;
    for (const Value_At_Bound& b : bounds) {
      const int k = b.Parameter;
      if (k < 1 || k > ne.npar || hold[static_cast<std::size_t>(k - 1)]) continue;
      if (!(static_cast<float>(b.Crossing) * ne.VX[static_cast<std::size_t>(k - 1)] > 0.0f)) continue;
      hold[static_cast<std::size_t>(k - 1)] = 1;
      held.push_back(b);
      more = true;
    }
    if (edges_crossed) {
      std::vector<Width_Edge> crossed = edges_crossed(ne);
      std::stable_sort(crossed.begin(), crossed.end(), [](const Width_Edge& a, const Width_Edge& b) { return a.Excess > b.Excess; });
      int added = 0;
      for (Width_Edge& e : crossed) {
        if (added >= Edges_Per_Pass) break;
        bool known = false;
        for (const Width_Edge& k : edges) known = known || k.Key == e.Key;
        if (known) continue;
        edges.push_back(std::move(e));
        ++added;
      }
      more = more || added > 0;
    }
    if (!more) break;
    ne = unsolved;
    Hold_Parameters(ne, hold);
    Add_Width_Edges(ne, unsolved, hold, edges);
    if (!Solve_Normal_Equations(ne, cond)) return false;
  }
  edges_held = static_cast<int>(edges.size());
  return true;
}

namespace {
// The reflections whose peak data the last pass of a powder pattern computed, and those of
// them whose Gaussian width it clamped (HG^2 < 0 fixed HG at 1.0e-10).
int Computed_Peaks(const Cycle_Pattern& p) {
  int n = 0;
  if (p.Uni == 1)
    for (const Tof_Peak& pk : p.Tof_Peaks) n += pk.Computed;
  else if (p.Uni == 2)
    for (const Energy_Peak& pk : p.Energy_Peaks) n += pk.Computed;
  else if (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General)
    for (const Peak_Output& pk : p.Mode.Peaks) n += pk.Computed;
  else if (p.Uni == 0)
    for (const Cw_Peak& pk : p.Peaks) n += pk.Computed;
  return n;
}

// Whether code k refines a Gaussian width of a phase in pattern q: U, V, W, the Gaussian size,
// those of a second wavelength or of the right half of a split peak.
bool Gaussian_Width_Code(Pcr_Model& md, int k, int q) {
  static constexpr std::array<int, 10> slots{phase_slot::U,  phase_slot::V,  phase_slot::W,  phase_slot::Gau_Size,
                                             phase_slot::Lambda2_Widths, phase_slot::Lambda2_Widths + 1,
                                             phase_slot::Lambda2_Widths + 2, phase_slot::Right_Widths,
                                             phase_slot::Right_Widths + 1, phase_slot::Right_Widths + 2};
  for (int ph = 1; ph <= std::clamp(md.Head.Nph, 0, NPHT); ++ph)
    for (const int slot : slots)
      if (std::abs(md.Phase_Pattern_Parameters.N(ph, slot, q)) == k) return true;
  return false;
}

// Why no point depends on parameter k, whose column of the normal matrix came out empty, where
// the run itself emptied it: a phase whose scale a step made negative and the safeguard fixed
// at 1.0e-10 gives no intensity (every parameter of its peaks then acts on nothing), and a
// pattern whose every reflection had its Gaussian width clamped leaves the Gaussian width
// parameters without effect. The text says what the user can do; empty where neither holds.
std::string Empty_Column_Cause(const Cycle_Model& m, int k) {
  Pcr_Model& md = Pcr_Model_State();
  std::string floors;
  for (int ph = 1; ph <= std::clamp(md.Head.Nph, 0, NPHT); ++ph) {
    const Phase_Record& r = md.Phases[static_cast<std::size_t>(ph - 1)];
    if (r.Phase_Inactive) continue;
    for (int q = 1; q <= std::clamp(md.Head.NPATT, 1, NPATT); ++q) {
      if (r.Phase_Contribution[static_cast<std::size_t>(q - 1)] == 0) continue;
      const float scale = md.Phase_Pattern_Parameters.V(ph, phase_slot::Scale, q);
      if (!(std::abs(scale) <= 1.0e-9f)) continue;
      const int code = std::abs(md.Phase_Pattern_Parameters.N(ph, phase_slot::Scale, q));
      const std::string name = code >= 1 ? Parameter_Name(m, code) : std::string();
      floors += fortio::Format("(A,I2,A,I2,A)", floors.empty() ? "the scale of phase" : " and that of phase", ph,
                               " in pattern", q, name.empty() ? "" : (" (" + name + ")").c_str());
    }
  }
  if (!floors.empty())
    return ": " + floors +
           " is at its floor of 1.0E-10 (a step made it negative and it was fixed there), so the phase gives no intensity"
           " and nothing of its peaks acts on any point; start the scale nearer its value, or refine the scale and the"
           " background alone for the first cycles";
  for (const Cycle_Pattern& p : *m.Patterns) {
    if (!p.Refined || p.Integrated || p.Clamped_Widths == 0 || p.Clamped_Widths < Computed_Peaks(p)) continue;
    if (!Gaussian_Width_Code(md, k, p.Number)) continue;
    return fortio::Format("(A,I3,A,I6,A)", ": the Gaussian FWHM of every reflection of pattern", p.Number, " (",
                          p.Clamped_Widths,
                          ") is clamped at 1.0e-10 (the square of each came out negative), so its Gaussian width"
                          " parameters act on no point; start U, V, W from values that give every reflection a positive"
                          " width, or fix them there for the first cycles");
  }
  return std::string();
}

// An abnormal end of the cycles, with its reason for the end of the run.
Cycle_Outcome& Stopped(Cycle_Outcome& out, std::string reason) {
  out.Abnormal_End = 1;
  out.Stop_Reason = std::move(reason);
  return out;
}

}  // namespace

void Close_At_Kept_Values(Cycle_Model& m, Cycle_Outcome& out, const Normal_Equations& step, int cycle, int state) {
  Normal_Equations still = step;
  std::fill(still.VX.begin(), still.VX.end(), 0.0f);
  if (m.Write_Cycle_Results) m.Write_Cycle_Results(cycle, state, still);
  out.Final_Report = true;
  out.Last = step;
  out.Shifts_Applied = false;
}

void Note_Back_To_Best(Cycle_Outcome& out, const Normal_Equations& step, int cycle) {
  out.Back_To_Best = true;
  out.Best_Cycle = cycle;
  out.Best_Step = Largest_Shift_In_Deviations(step, out.Best_Parameter);
}

bool Unlike_Weights(const std::vector<Cycle_Pattern>& patterns) {
  const Cycle_Pattern* first = nullptr;
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined) continue;
    if (first == nullptr) first = &p;
    else if (p.Weight_Factor != first->Weight_Factor) return true;
  }
  return false;
}

double Own_Variance_Scale(const Cycle_Pattern& p, int npar, int NPATT) {
  if (p.Integrated) return std::max(static_cast<double>(Integrated_Phases_Chi2(p)), 1.0);
  const int per = NPATT > 0 ? npar / NPATT : npar;
  const int dof = std::max(p.Npts_Calc - p.Rejected_Weights - p.Coupled_Intensities - per, 1);
  return std::max(p.S / static_cast<double>(dof), 1.0);
}

Cycle_Objective Patterns_Objective(const std::vector<Cycle_Pattern>& patterns) {
  Cycle_Objective o;
  double spread2 = 0.0;
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined) continue;
    const double w = p.Integrated ? (p.Weight_Factor > 0.0f ? p.W_PAT / p.Weight_Factor : 1.0) : p.W_PAT;
    o.Value += w * p.S;
    o.On_Base_Windows += w * (p.Has_Base_Windows ? p.S_Base_Windows : p.S);
    o.On_Base = o.On_Base || p.Has_Base_Windows;
    spread2 += w * w * p.S_Rounding2;
  }
  o.Rounding = 3.0 * std::sqrt(spread2) + 1.0e-7 * std::abs(o.Value);
  return o;
}

bool Objective_Rose(const Cycle_Objective& now, const Cycle_Objective& before) {
  return now.Judged() - before.Value > now.Rounding + before.Rounding;
}

float Patterns_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT) {
  return Sum_Of_Pattern_Chi2(patterns, npar, NPATT, false);
}

float Covariance_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT) {
  return Sum_Of_Pattern_Chi2(patterns, npar, NPATT, true);
}

float All_Points_Chi2(double sum, const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT) {
  const int per = NPATT > 0 ? npar / NPATT : npar;
  double dof = 0.0;
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined) continue;
    dof += p.Integrated ? std::max(p.Npts_Bragg, 1) : std::max(p.Npts_Calc - p.Rejected_Weights - per, 1);
  }
  return static_cast<float>(sum / std::max(dof, 1.0));
}

bool Calc_Integrated_Pattern_Cycle(Cycle_Pattern& p, int npar, Normal_Equations* ne, int threads, int cycle) {
  const bool laue = p.Uni == 10;
  const Pcr_Model& sim = Pcr_Model_State();
  if (sim.Head.Cry == 4 && !laue) {
    // A simulation: every phase's calculated values, no equations.
    bool flipping = false;
    for (int q = 1; q <= std::clamp(sim.Head.Nph, 0, NPHT); ++q)
      flipping = flipping || (std::abs(sim.Phases[static_cast<std::size_t>(q - 1)].Jbt) == 10 &&
                              Integrated_Intensities()(q, p.Number).Itypdata == 2);
    Write_Screen_Line(flipping ? " Simulation of flipping ratios" : " Simulation of single crystal intensities");
    std::array<float, NPHT> ratio{};
    Simulate_Flipping_Ratios(p.Number, ratio, cycle);
    p.S = 0.0;
    p.Npts_Bragg = 0;
    for (int q = 1; q <= std::clamp(sim.Head.Nph, 0, NPHT); ++q) Calc_Sc_R_Factors(p.Number, q, 2, cycle);
    return true;
  }
  // The terms of the reflections that follow from the phase's cell and propagation vectors
  // are those of the values as they stand (a vector refined on another pattern moves).
  if (!laue) Refresh_Integrated_Phase_Terms(p.Number);
  const Sc_Intensity_Pass r = laue ? (p.Twinned ? Calc_Laue_Intensities_Domains(p.Number, npar, ne, threads, cycle)
                                                : Calc_Laue_Intensities(p.Number, npar, ne, threads, cycle))
                              : (p.Twinned ? Calc_Sc_Intensities_Domains(p.Number, npar, ne, threads, cycle)
                                           : Calc_Sc_Intensities(p.Number, npar, ne, threads, cycle));
  if (r.Stopped) return false;
  p.S = r.Weighted_Residual;
  p.Npts_Bragg = r.Used;
  // The phases' agreement of this pass; their Chi2 rescales the next pass's variances.
  const Pcr_Model& pm = Pcr_Model_State();
  for (int q = 1; q <= std::clamp(pm.Head.Nph, 0, NPHT); ++q)
    if (Intensity_Phase(pm, q, p.Number)) {
      if (laue)
        Calc_Laue_R_Factors(p.Number, q, 2, cycle);
      else
        Calc_Sc_R_Factors(p.Number, q, 2, cycle);
    }
  return true;
}

float Largest_Shift_In_Deviations(const Normal_Equations& ne, int& k) {
  k = 0;
  float largest = 0.0f;
  for (int j = 1; j <= ne.npar && static_cast<std::size_t>(j) <= ne.VX.size(); ++j) {
    const float sigma = std::sqrt(std::abs(ne.A(j, j)));
    const float r = sigma > 0.0f ? std::abs(ne.VX[static_cast<std::size_t>(j - 1)]) / sigma : 0.0f;
    if (k == 0 || r > largest) {
      k = j;
      largest = r;
    }
  }
  return largest;
}

bool Calculation_Only(const Cycle_Model& m, int npar) { return npar == 0 && m.Conv_By_Shifts; }

bool Cycles_End_After_First_Pass(const std::vector<Cycle_Pattern>& patterns) {
  if (patterns.empty()) return false;
  const int job = std::abs(patterns.front().Job);
  return job >= 2 && job != 4;
}

namespace {

// A line of the cycles on the screen and in the listing.
void Say(const Cycle_Model& m, const std::string& line) {
  if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
  Write_Screen_Line(line);
}

// The parameters held at their bounds in cycle c, said when they differ from those of the
// cycle before.
void Say_Held_At_Bounds(const Cycle_Model& m, int c, const std::vector<Value_At_Bound>& now,
                        const std::vector<Value_At_Bound>& before) {
  auto same = [](const std::vector<Value_At_Bound>& a, const std::vector<Value_At_Bound>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].Parameter != b[i].Parameter) return false;
    return true;
  };
  if (same(now, before)) return;
  for (const Value_At_Bound& b : now)
    Say(m, fortio::Format("(A,I4,A,A,A,G12.5,A)", " => Cycle", c, ": ", Parameter_Name(m, b.Parameter), " is held at its bound",
                          b.Bound, " (its step would take it across): the others are fitted with it there"));
}

// The reason of a stop on a failed profile pass (the failure itself is reported by the pass).
std::string Pass_Failure(int c) {
  return fortio::Format("(A,I4,A)", " => The refinement stops at cycle", c, ": the calculation of the patterns failed (see above)");
}

// The step control of the cycles: the solution whose shifts the last report applied (before
// the damping) with the Chi2 and the weighted sum at the values before them, and the
// parameters held (1) in every solution after a step that failed at every length, whether the
// last solution held any, and the last step that failed (of cycle failed_cycle).
struct Step_Control {
  Normal_Equations applied;
  bool have_applied = false;
  float chi2_before = 0.0f;
  Cycle_Objective objective_before;
  std::vector<char> hold;
  bool step_held = false;
  Normal_Equations failed_step;
  int failed_cycle = 0;
};

// Holds parameter k (1..npar) from cycle `since` on: the step of cycle since - 1 failed at
// every length tried, shift being its shift of k in deviations and rise the weighted sum's rise
// at the shortest retry (factor times the whole step). False when k was held already.
bool Hold_From(Cycle_Outcome& out, Step_Control& s, int k, int since, float shift, float factor, double rise) {
  if (k < 1 || static_cast<std::size_t>(k) > s.hold.size() || s.hold[static_cast<std::size_t>(k - 1)]) return false;
  s.hold[static_cast<std::size_t>(k - 1)] = 1;
  out.Held_List.push_back({k, since, since - 1, shift, factor, rise});
  return true;
}

// What the cycles do after the step control judged the previous step.
enum class Step_Verdict { Go_On, Pass_Failed, End_Cycles };

// The cycle c computed where the previous step's shortest retry (factor times the step) raised
// the weighted sum beyond a kink (a minimum where a derivative vanishes, a model far from linear
// over the shortest step): the run goes back to the values before that step, since cycles that
// went on from the shortest step would go on from a state far above them. From there this cycle
// is computed again with the parameter whose shift was the largest (in deviations) held, so that
// the others go on. Where that step moves no value by a tenth of its deviation, or every
// parameter would be held, the run ends at those values: converged where no parameter is held,
// with the parameters held named otherwise. chi2 and objective become those of the values gone
// back to; rose stays set when the run ends.
Step_Verdict Go_Back_Before_The_Step(Cycle_Model& m, Cycle_Outcome& out, Step_Control& s, int c, int npar,
                                     const std::function<bool(int)>& profile_pass, float factor, float& chi2,
                                     Cycle_Objective& objective, bool& rose) {
  const double rise = objective.Judged() - s.objective_before.Value;
  Say(m, fortio::Format("(A,I4,A,G12.5,A,I4,A,G12.5,A)", " => Cycle", c, ": no shorter step lowered Chi2 (",
                        All_Points_Chi2(objective.Judged(), *m.Patterns, npar, m.NPATT),
                        " over all points at the shortest): the shifts of cycle", c - 1,
                        " are undone: the run goes back to the values before them (Chi2",
                        All_Points_Chi2(s.objective_before.Value, *m.Patterns, npar, m.NPATT), ")"));
  m.Restore_Values();
  if (m.List_Kept_Values) m.List_Kept_Values(c - 1, 0.0f);
  // This cycle computed once more at those values, for the closing report and the end of the
  // run; its solution is that of cycle c - 1, with the deviations of those values.
  if (m.Prepare) m.Prepare(c);
  if (!profile_pass(c)) return Step_Verdict::Pass_Failed;
  Note_Back_To_Best(out, s.applied, c - 1);
  // Where that step moves no value by a tenth of its deviation (and the free intensities
  // formed again at those values are their optimum), what stops the retries is the rounding
  // of the sum: the values stand at the minimum (of the values not held).
  bool still = out.Best_Step <= Still_Step;
  if (still && m.Free_Intensity_Optimum) {
    const Cycle_Model::Free_Intensity_Check check = m.Free_Intensity_Optimum();
    still = !check.Solved || (check.Optimal && check.Gain <= m.Chi2_Tolerance);
  }
  const bool held_before = !out.Held_List.empty();
  // Otherwise the parameter whose shift was the largest is held too, and the cycles go on
  // unless every parameter is held.
  if (!still) Hold_From(out, s, out.Best_Parameter, c, out.Best_Step, factor, rise);
  const bool all_held = std::count(s.hold.begin(), s.hold.end(), 1) >= npar;
  if (!still && !all_held && out.Best_Parameter >= 1) {
    s.failed_step = s.applied;
    s.failed_cycle = c - 1;
    out.Back_To_Best = false;
    rose = false;
    Say(m, fortio::Format("(A,I4,A,A,A,I3,A,I3,A)", " => Cycle", c, ": computed again from those values with ",
                          Parameter_Name(m, out.Best_Parameter), " held (its step raised Chi2 at every length tried;",
                          static_cast<int>(out.Held_List.size()), " of", npar, " parameters held)"));
    chi2 = Global_Chi2(m, out, c, 0);
    objective = Patterns_Objective(*m.Patterns);
    return Step_Verdict::Go_On;
  }
  // The run ends at these values. They have converged where they stand at the minimum and no
  // parameter is held; a held parameter has not converged.
  const bool converged = still && !held_before;
  out.Held = !out.Held_List.empty();
  const int state = converged ? Converged_Report : Kept_Values_Report;
  out.Chi2_Current = Global_Chi2(m, out, c, state);
  objective = Patterns_Objective(*m.Patterns);
  out.Objective = objective.Value;
  out.Objective_Rounding = objective.Rounding;
  if (converged) {
    Say(m, fortio::Format("(A,I4,A,I4,A,F5.2,A)", " => Cycle", c, ": the values of cycle", c - 1,
                          " stand at the minimum to the rounding of Chi2 (the step from them moves no value by more than",
                          out.Best_Step, " times its deviation)"));
    out.Converged = true;
    out.Cycle_No = m.NCY;
  } else if (still) {
    Say(m, fortio::Format("(A,I4,A,I4,A,I3,A,I3,A,F5.2,A)", " => Cycle", c, ": the values of cycle", c - 1,
                          " stand at the minimum of those not held (", static_cast<int>(out.Held_List.size()), " of", npar,
                          " parameters held; the step from them moves no value by more than", out.Best_Step,
                          " times its deviation): the cycles end without convergence"));
  } else {
    Say(m, fortio::Format("(A,I4,A,I4,A)", " => Cycle", c, ": every one of the", npar,
                          " parameters has been held: the cycles end without convergence"));
  }
  Close_At_Kept_Values(m, out, s.applied, c, state);
  if (converged && m.At_Convergence) m.At_Convergence(c);
  return Step_Verdict::End_Cycles;
}

// Step control at cycle c, whose first pass (chi2, objective) found the weighted sum of
// squares above that of the values before the previous shifts beyond its rounding. Those
// shifts are undone and the solution of their cycle is applied again halved, up to
// Max_Retries times, each time computing this cycle anew. The retried step is the solution
// itself, without the damping of oscillating shifts: halving some of its components and not
// others can leave a direction along which the sum does not fall, while the whole
// Gauss-Newton step, made short enough, lowers it wherever the derivatives hold. (A Marquardt
// factor on the diagonal would need the matrix of that cycle kept and solved again for every
// retry; halving needs no new solution.) When no retry lowers it, the shortest step is kept
// if it costs little (Kink_Rise), and undone otherwise (Go_Back_Before_The_Step). chi2 and
// objective become those of the values kept, prev_shift the shifts accepted; rose tells
// whether the sum still rose.
Step_Verdict Judge_Previous_Step(Cycle_Model& m, Cycle_Outcome& out, Step_Control& s, int c, int npar,
                                 std::vector<float>& prev_shift, const std::function<bool(int)>& profile_pass,
                                 float& chi2, Cycle_Objective& objective, bool& rose) {
  float factor = 1.0f;
  for (int retry = 1; retry <= m.Max_Retries && Objective_Rose(objective, s.objective_before); ++retry) {
    factor *= 0.5f;
    Say(m, fortio::Format("(A,I4,A,G12.5,A,G12.5,A,G14.7,A,G14.7,A,G9.2,A,I4,A,F9.6,A,I2,A,I2,A)", " => Cycle", c,
                          ": Chi2 rose from ", All_Points_Chi2(s.objective_before.Value, *m.Patterns, npar, m.NPATT), " to ",
                          All_Points_Chi2(objective.Judged(), *m.Patterns, npar, m.NPATT), " over all points (weighted sum of squares from ",
                          s.objective_before.Value, " to ", objective.Judged(), ", rounding",
                          objective.Rounding + s.objective_before.Rounding, ") with the shifts of cycle", c - 1,
                          ": they are undone and applied times", factor, " (retry", retry, " of", m.Max_Retries, ")"));
    m.Restore_Values();
    Normal_Equations scaled = s.applied;
    for (float& v : scaled.VX) v *= factor;
    m.Apply_Shifts(c - 1, scaled);
    ++out.Retries;
    if (m.Prepare) m.Prepare(c);
    if (!profile_pass(c)) return Step_Verdict::Pass_Failed;
    chi2 = Global_Chi2(m, out, c, 0);
    objective = Patterns_Objective(*m.Patterns);
  }
  // The shifts accepted are now those of the smaller step.
  for (int k = 0; k < npar; ++k)
    prev_shift[static_cast<std::size_t>(k)] = s.applied.VX[static_cast<std::size_t>(k)] * factor;
  rose = Objective_Rose(objective, s.objective_before);
  const double rise = objective.Judged() - s.objective_before.Value;
  if (rose && rise <= m.Kink_Rise * s.objective_before.Value) {
    Say(m, fortio::Format("(A,I4,A,G12.5,A,G9.2,A)", " => Cycle", c, ": no shorter step lowered Chi2 (",
                          All_Points_Chi2(objective.Judged(), *m.Patterns, npar, m.NPATT),
                          " over all points at the shortest): that step, which raises the weighted sum of squares by",
                          rise / std::max(s.objective_before.Value, 1.0e-30), " of itself, is kept and the cycles go on from it"));
    if (m.List_Kept_Values) m.List_Kept_Values(c - 1, factor);
    return Step_Verdict::Go_On;
  }
  if (rose) return Go_Back_Before_The_Step(m, out, s, c, npar, profile_pass, factor, chi2, objective, rose);
  if (m.List_Kept_Values) m.List_Kept_Values(c - 1, factor);
  return Step_Verdict::Go_On;
}

// What Dum 2 finds of a cycle's weighted sum of squares against the previous cycle's: fallen
// beyond their rounding (or no previous cycle), risen beyond it, or level within it.
enum class Dum2_Verdict { Fell, Rose, Level };

Dum2_Verdict Judge_Chi2_Fall(const Cycle_Objective& now, const std::optional<Cycle_Objective>& before) {
  if (!before) return Dum2_Verdict::Fell;
  if (Objective_Rose(now, *before)) return Dum2_Verdict::Rose;
  return before->Value - now.Judged() > now.Rounding + before->Rounding ? Dum2_Verdict::Fell : Dum2_Verdict::Level;
}

}  // namespace

float Largest_Shift_In_Eps(const Normal_Equations& ne, float eps, int& k) {
  k = 0;
  float largest = 0.0f;
  for (int j = 1; j <= ne.npar && static_cast<std::size_t>(j) <= ne.VX.size(); ++j) {
    const float r = std::abs(ne.VX[static_cast<std::size_t>(j - 1)]) / std::max(1.0e-7f, eps * std::sqrt(std::abs(ne.A(j, j))));
    if (k == 0 || r > largest) {
      k = j;
      largest = r;
    }
  }
  return largest;
}

Swing Find_Swing(const Cycle_Outcome& out, int window, float tolerance) {
  Swing sw;
  const std::size_t n = out.Step_History.size(), w = static_cast<std::size_t>(std::max(window, 3));
  if (n < w || out.Objective_History.size() != n) return sw;
  // The sum no longer falls over the window: its lowest is not below the first beyond the
  // rounding and the tolerance.
  const Cycle_Objective& first = out.Objective_History[n - w];
  double lowest = first.Value;
  for (std::size_t i = n - w; i < n; ++i) lowest = std::min(lowest, out.Objective_History[i].Value);
  if (first.Value - lowest > tolerance * first.Value + 2.0 * first.Rounding) return sw;
  const std::size_t npar = out.Step_History.back().size();
  for (std::size_t k = 0; k < npar; ++k) {
    float sum = 0.0f, size = 0.0f, largest = 0.0f;
    int changes = 0;
    for (std::size_t i = n - w; i < n; ++i) {
      const float v = k < out.Step_History[i].size() ? out.Step_History[i][k] : 0.0f;
      sum += v;
      size += std::abs(v);
      largest = std::max(largest, std::abs(v));
      if (i > n - w && v * out.Step_History[i - 1][k] < 0.0f) ++changes;
    }
    if (largest <= Still_Step || changes < 2 || std::abs(sum) > 0.5f * size) continue;
    sw.Parameters.push_back(static_cast<int>(k) + 1);
    sw.Amplitude.push_back(largest);
  }
  sw.Found = !sw.Parameters.empty();
  return sw;
}

namespace {

// Dum 2 at cycle c, whose weighted sum of squares (objective) the step of cycle c - 1 left within
// the rounding of that cycle's: the cycles end at the values of cycle c, with the deviations of
// its solution ne and no shift. They have converged where that solution moves every value by at
// most Eps times its deviation (or, the sum being level to its rounding, by at most a tenth of
// it) and no parameter is held; otherwise the run ends there without convergence and says why.
void End_Where_Chi2_Stopped_Falling(Cycle_Model& m, Cycle_Outcome& out, const Normal_Equations& ne, int c, int npar,
                                    const Cycle_Objective& objective) {
  int k = 0, kd = 0;
  const float in_eps = Largest_Shift_In_Eps(ne, m.Eps, k);
  const float in_deviations = Largest_Shift_In_Deviations(ne, kd);
  const bool converged = (in_eps <= 1.0f || in_deviations <= Still_Step) && out.Held_List.empty();
  Say(m, fortio::Format("(A,I4,A)", " => Cycle", c,
                        ": Chi2 did not decrease beyond its rounding (Dum 2): the cycles end at the values of this cycle"));
  const int state = converged ? Converged_Report : Kept_Values_Report;
  out.Chi2_Current = Global_Chi2(m, out, c, state);
  out.Objective = objective.Value;
  out.Objective_Rounding = objective.Rounding;
  out.Held = !out.Held_List.empty();
  if (converged) {
    out.Converged = true;
    out.Cycle_No = m.NCY;
  } else if (!out.Held) {
    out.Level_Unsettled = fortio::Format("(A,I4,A,A,A,F10.2,A)", " => WARNING: Chi2 stopped decreasing at cycle", c,
                                         " (Dum 2) before the shifts settled: the run ends there without convergence (the shift of ",
                                         Parameter_Name(m, k), " was", in_eps, " times eps times its deviation)");
  }
  Close_At_Kept_Values(m, out, ne, c, state);
  if (converged && m.At_Convergence) m.At_Convergence(c);
}

}  // namespace

Cycle_Outcome Run_Cycle_Loop(Cycle_Model& m) {
  Cycle_Outcome out;
  const int npar = std::max(m.npar, 0);
  // Nothing of an earlier run's single-crystal agreement rescales this run's variances.
  Reset_Sc_Chi2_Intens();
  // Nor do its refusals and once-per-run warnings carry over.
  Reset_Sc_Strf_Refusals();
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  std::vector<float> prev_shift(static_cast<std::size_t>(npar), 0.0f);
  float chi2_first = 1.0e38f, chi2_prev = 1.0e38f;
  int end_code = 0;
  Normal_Equations& ne = out.Last;
  const bool step_control = m.Save_Values && m.Restore_Values && m.Apply_Shifts && npar > 0;
  Step_Control sc;
  sc.hold.assign(static_cast<std::size_t>(npar), 0);
  // The previous cycle's weighted sum of squares, for the test of convergence by Chi2.
  double objective_prev = -1.0, objective_prev_rounding = 0.0;
  // With Dum 2: the weighted sum of squares of the previous cycle (none before cycle 1).
  std::optional<Cycle_Objective> dum2_prev;
  // Whether the last powder pattern of the last profile pass met a negative width.
  bool negative_width = false;
  // Patterns that weigh unlike keep their parts of the normal matrix for the covariance.
  const bool unlike = npar > 0 && Unlike_Weights(*m.Patterns);
  std::vector<float> before;
  auto part_begin = [&](Cycle_Pattern& p) {
    p.Normal_Part.clear();
    if (unlike) before = ne.RJAC;
  };
  auto part_end = [&](Cycle_Pattern& p) {
    if (!unlike || before.size() != ne.RJAC.size()) return;
    p.Normal_Part.resize(ne.RJAC.size());
    for (std::size_t e = 0; e < before.size(); ++e) p.Normal_Part[e] = ne.RJAC[e] - before[e];
  };
  // The profile pass of every refined pattern with the normal equations of the cycle; false
  // on a failure that ends the cycles (reported here).
  auto profile_pass = [&](int c) {
    ne.Clear(npar);
    if (m.Cry == 0) Write_Screen_Line("Calculation of Yi for all points + Normal Matrix & Vector...");
    out.Clamped_Widths = 0;
    for (Cycle_Pattern& p : *m.Patterns) {
      if (!p.Refined) continue;
      part_begin(p);
      if (p.Integrated) {
        if (m.Cry != 4 && m.One_Pattern_Form)
          Write_Screen_Line(" Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
        if (!Calc_Integrated_Pattern_Cycle(p, npar, &ne, threads, c)) return false;
        part_end(p);
        continue;
      }
      Write_Screen_Line(fortio::Format("(A,I3)", "Calculation for pattern:", p.Number));
      Calc_Pattern_Cycle(p, npar, c == 1 || m.Ias == 1, true, &ne, threads, m.Listing_Unit);
      part_end(p);
      if (p.Table.Status != 0) {
        Report_Contribution_Failure(p.Table, p.Number, p.Uni == 1 ? p.Tof.Wdt : p.Uni == 2 ? p.Energy.Wdt : p.Pat.Wdt,
                                    p.Windows.MaxOVERL, m.Listing_Unit);
        return false;
      }
      if (Peak_Shapes().Error) {
        if (!Peak_Shapes().Error_Listing.empty() && m.Listing_Unit > 0)
          units::Write_Record(m.Listing_Unit, Peak_Shapes().Error_Listing);
        Show_Stop_Warning_Box(Peak_Shapes().Error_Message, true);
        return false;
      }
      out.Clamped_Widths += p.Clamped_Widths;
      const bool g = p.Width_Flags.hg_flag != 0, l = p.Width_Flags.hl_flag != 0;
      if (g) Write_Screen_Line(fortio::Format("(A,I3)", " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", p.Number));
      if (l) Write_Screen_Line(fortio::Format("(A,I3)", " W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", p.Number));
      if (g || l) Write_Screen_Line(" The program continue ... but check FWHM parameters next run!");
      negative_width = g || l;
    }
    if (m.Free_Intensity_Coupling && npar >= 1) m.Free_Intensity_Coupling(ne);
    return true;
  };
  for (int c = 1; c <= m.NCY; ++c) {
    out.Cycle_No = c;
    out.Cycles_Run = c;
    Write_Screen_Line("   ");
    Write_Screen_Line(fortio::Format("(A,I4)", " ===================>>> CYCLE:", c));
    Write_Screen_Line("   ");
    for (const std::string& h : m.Headings) Write_Screen_Line(h);
    if (m.Prepare) m.Prepare(c);
    if (!profile_pass(c)) return Stopped(out, Pass_Failure(c));
    if (Cycles_End_After_First_Pass(*m.Patterns)) break;
    if (npar >= 1) Write_Screen_Line(" Solving L.S. equations...");
    // A run that refines nothing: this cycle's report is its closing one.
    const int report_state = Calculation_Only(m, npar) ? Calculated_Report : 0;
    float chi2 = Global_Chi2(m, out, c, report_state);
    Cycle_Objective objective = Patterns_Objective(*m.Patterns);
    // Step control: the shifts of the previous cycle raised the weighted sum of squares beyond
    // its rounding (Judge_Previous_Step).
    bool rose = false;
    if (step_control && sc.have_applied && Objective_Rose(objective, sc.objective_before)) {
      const Step_Verdict v = Judge_Previous_Step(m, out, sc, c, npar, prev_shift, profile_pass, chi2, objective, rose);
      if (v == Step_Verdict::Pass_Failed) return Stopped(out, Pass_Failure(c));
      if (v == Step_Verdict::End_Cycles) break;
    }
    out.Objective = objective.Value;
    out.Objective_Rounding = objective.Rounding;
    out.Chi2_Rose = rose;
    out.Chi2_Current = chi2;
    if (c == 1) {
      if (out.Chi2_Initial < 1.0e-4f) out.Chi2_Initial = chi2;
      chi2_first = chi2;
    } else if (chi2 > 5000.0f * chi2_first) {
      if (m.Listing_Unit > 0) {
        units::Write(m.Listing_Unit, "(A,I3,/,A,/,A)", " ==> Strong DIVERGENCE!!, at cycle no.:", c,
                     "  -> Please, fix some parameters in order to determine the origin of divergence",
                     "  -> Check wrong box constraints, 0-initial values, etc");
        units::Write(m.Listing_Unit, "(A,G14.3)", " => Chi2_Previous: ", chi2_first);
        units::Write(m.Listing_Unit, "(A,G14.3)", " => Chi2__Current: ", chi2);
      }
      Write_Screen_Line(fortio::Format("(A,I3)", "==> Strong DIVERGENCE!!, at cycle no.:", c));
      Write_Screen_Line("==> Please, fix some parameters in order to determine the origin of divergence");
      Write_Screen_Line("==> Check wrong box constraints, 0-initial values, etc");
      Show_Stop_Warning_Box("Unrecoverable divergence!! ", false);
      Write_Screen_Line("WARNING: Abnormal end, final calculations and writing...");
      return Stopped(out, fortio::Format("(A,I4,A,G12.5,A,G12.5,A)", " => The refinement stops at cycle", c,
                                         ": unrecoverable divergence (Chi2", chi2, ", above 5000 times that of cycle 1,",
                                         chi2_first, ")"));
    }
    if (m.Restraints && m.Restraints->Has_Soft()) Apply_Soft_Restraints(*m.Restraints, ne, chi2);
    if (m.Mat == 3) Dump_Normal_Equations(ne, 1, c, m.Listing_Unit);
    if (m.Restraints) Apply_Linear_Restraints(*m.Restraints, ne, chi2);
    if (m.Mat == 2 || m.Mat == 3) Dump_Normal_Equations(ne, m.Mat, c, m.Listing_Unit);
    bool holding = false;
    if (npar >= 1) {
      Symmetrise(ne);
      holding = Hold_Parameters(ne, sc.hold);
      if (const int k = First_Singular_Diagonal(ne)) {
        const std::string name =
            static_cast<std::size_t>(k) <= m.NAMPAR.size() ? m.NAMPAR[static_cast<std::size_t>(k - 1)] : std::string();
        Report_Singular_Diagonal(k, name, m.Listing_Unit);
        // What emptied its column, when the run did: the parameter itself is then not the cause.
        const std::string cause = Empty_Column_Cause(m, k);
        return Stopped(out, fortio::Format("(A,I4,A,A,A,I4,A,A)", " => The refinement stops at cycle", c,
                                           ": Singular matrix!!, problem with ", ftext::Trimmed_Both(name), " (parameter no.", k,
                                           "): no point of the patterns depends on it",
                                           cause.empty() ? std::string("; fix it or refine it later") : cause));
      }
      // Values standing at a bound, and widths that may cross their edges: the equations as
      // they are before the solution, to solve them again with those the step would carry
      // across held there.
      const std::vector<Value_At_Bound> bounds = m.Values_At_Bounds ? m.Values_At_Bounds() : std::vector<Value_At_Bound>{};
      const Normal_Equations unsolved = bounds.empty() && !m.Width_Edges ? Normal_Equations{} : ne;
      bool solved = Solve_Normal_Equations(ne, out.Cond_Number);
      std::vector<Value_At_Bound> at_bounds;
      if (solved && unsolved.npar > 0) {
        solved = Solve_Within_Bounds(ne, unsolved, sc.hold, bounds, m.Width_Edges, at_bounds, out.Width_Edges_Held,
                                     out.Cond_Number);
        Say_Held_At_Bounds(m, c, at_bounds, out.Held_At_Bounds);
      }
      out.Held_At_Bounds = at_bounds;
      if (m.Condition) *m.Condition = out.Cond_Number;
      if (unlike)
        Weighted_Fit_Covariance(ne, *m.Patterns, out.Covariance_Chi2, m.npar, m.NPATT);
      else
        Scale_Covariance(ne, out.Covariance_Chi2);
      if (step_control) sc.applied = ne;
      // The step of each cycle in deviations, with the sum it was computed at, for the test of
      // a swing at the end of the cycles (Find_Swing).
      std::vector<float> step(static_cast<std::size_t>(npar), 0.0f);
      for (int k = 1; k <= npar; ++k) {
        const float sigma = std::sqrt(std::abs(ne.A(k, k)));
        step[static_cast<std::size_t>(k - 1)] = sigma > 0.0f ? ne.VX[static_cast<std::size_t>(k - 1)] / sigma : 0.0f;
      }
      out.Step_History.push_back(std::move(step));
      out.Objective_History.push_back(objective);
      // A parameter held stays held for the rest of the cycles.
      sc.step_held = holding;
      // The step control shortens the whole step where it went too far; without it the
      // shifts that change sign are damped one by one.
      if (!step_control) Damp_Oscillating_Shifts(ne.VX, prev_shift);
    }
    // Dum 2: the cycles end as soon as the weighted sum of squares no longer falls beyond its
    // rounding. A cycle that left it within its rounding ends them at its values.
    const Dum2_Verdict dum2 = m.Conv_By_Shifts && m.Dum == 2 ? Judge_Chi2_Fall(objective, dum2_prev) : Dum2_Verdict::Fell;
    if (dum2 == Dum2_Verdict::Level) {
      End_Where_Chi2_Stopped_Falling(m, out, ne, c, npar, objective);
      break;
    }
    if (m.Conv_By_Shifts && m.Dum == 2) dum2_prev = objective;
    Write_Screen_Line(fortio::Format("(A,I4)", " Writing results for cycle", c));
    // The values before the report's shifts, to undo them (after the last cycle the final
    // pass of the run judges its shifts).
    if (step_control) {
      m.Save_Values();
      Keep_Base_Windows(*m.Patterns);
      if (m.Keep_Best_Values && (!out.Has_Best || objective.Value < out.Lowest.Value)) {
        m.Keep_Best_Values();
        out.Has_Best = true;
        out.Lowest_Cycle = c;
        out.Lowest = objective;
        out.Lowest_Chi2 = chi2;
        out.Lowest_Solution = ne;
      }
      sc.have_applied = true;
      sc.chi2_before = chi2;
      sc.objective_before = objective;
    }
    if (m.Write_Cycle_Results) m.Write_Cycle_Results(c, report_state, ne);
    out.Shifts_Applied = true;
    out.Final_Report = c == m.NCY;
    if (report_state == Calculated_Report) {
      out.Final_Report = true;
      break;
    }
    if (dum2 == Dum2_Verdict::Rose) {
      Write_Screen_Line(fortio::Format("(A,I4)", " STOP at cycle", c));
      Write_Screen_Line(" because of divergence");
      Show_Stop_Warning_Box(" STOP because of divergence", true);
      return Stopped(out, fortio::Format("(A,I4,A)", " => The refinement stops at cycle", c,
                                         ": STOP because of divergence (Chi2 rose beyond its rounding, Dum 2)"));
    }
    // The largest shift against eps times its deviation (the first such parameter on ties).
    int kmax = 0;
    float rmax = 0.0f;
    for (int k = 1; k <= npar; ++k) {
      const float r = ne.VX[static_cast<std::size_t>(k - 1)] /
                      std::max(1.0e-7f, m.Eps * std::sqrt(std::abs(ne.A(k, k))));
      if (kmax == 0 || std::abs(r) > std::abs(rmax)) {
        kmax = k;
        rmax = r;
      }
    }
    const bool shifts_settled = std::abs(rmax) <= 1.0f;
    if (!shifts_settled) {
      const std::string name = static_cast<std::size_t>(kmax) <= m.NAMPAR.size()
                                   ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(kmax - 1)])
                                   : std::string();
      Write_Screen_Line(fortio::Format("(A,A,A,F8.2,A)", " Conv. not yet reached -> [Max] Shift(", name,
                                       ")/(eps*Sigma)=", rmax, " abs> 1"));
    }
    bool converged = false;
    if (m.Conv_By_Shifts) {
      // Small shifts are convergence only where this cycle did not raise Chi2.
      // Nor where the solution held widths at the edges of their clamps: the step was cut
      // short there, and small shifts say nothing of the minimum.
      converged = shifts_settled && !rose && out.Width_Edges_Held == 0;
    } else {
      // Free intensities move without a parameter: the fit has settled when the intensities
      // are the least-squares ones of the cycle's profile, and Chi2 and the shifts have
      // settled. A cycle that refines nothing and changes no free intensity (none formed)
      // leaves Chi2 as it is because nothing can change it: that is no convergence (said once;
      // the cycles run to their number).
      Cycle_Model::Free_Intensity_Check check;
      if (m.Free_Intensity_Optimum) check = m.Free_Intensity_Optimum();
      const bool stuck = npar == 0 && !check.Solved && (!m.Free_Intensities_Changed || m.Free_Intensities_Changed() == 0);
      if (stuck && !out.Nothing_To_Change) {
        const std::string line =
            fortio::Format("(A,I4,A)", " => Cycle", c,
                           ": nothing is refined and no free intensity moved: Chi2 cannot change, there is no convergence to reach");
        Write_Screen_Line(line);
        if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
      }
      out.Nothing_To_Change = stuck;
      // The change of the weighted sum of squares, which the number of points with Bragg
      // contributions (the global Chi2's divisor) does not move.
      // A change within the rounding of the two sums is none.
      const double moved_by = objective_prev >= 0.0 ? std::abs(objective_prev - objective.Judged()) : 1.0e37;
      const float change = objective_prev >= 0.0 ? static_cast<float>(moved_by / std::max(objective.Value, 1.0e-30)) : 1.0e37f;
      const bool chi2_settled =
          moved_by <= m.Chi2_Tolerance * objective.Value + objective.Rounding + objective_prev_rounding && !rose;
      const bool intensities_settled =
          !m.Free_Intensity_Optimum || (check.Solved && check.Optimal && check.Gain <= m.Chi2_Tolerance);
      if (!stuck && shifts_settled && !chi2_settled && chi2_prev < 1.0e37f)
        Write_Screen_Line(fortio::Format("(A,G12.5,A,G10.3)", " Conv. not yet reached -> Chi2 changed by", chi2 - chi2_prev,
                                         ", relative abs>", m.Chi2_Tolerance));
      if (!stuck && m.Free_Intensity_Optimum && check.Solved && !intensities_settled)
        Write_Screen_Line(check.Optimal ? fortio::Format("(A,G10.3,A,G10.3)",
                                                         " Conv. not yet reached -> the free intensities lowered the residual by",
                                                         check.Gain, ", relative abs>", m.Chi2_Tolerance)
                                        : std::string(" Conv. not yet reached -> the least-squares free intensities were not reached"));
      converged = !stuck && chi2_settled && shifts_settled && intensities_settled && out.Width_Edges_Held == 0;
      out.Unsettled.clear();
      if (!converged) {
        auto add = [&out](const std::string& t) { out.Unsettled += (out.Unsettled.empty() ? "" : "; ") + t; };
        if (stuck) add("nothing could change Chi2");
        if (!shifts_settled) {
          const std::string name = static_cast<std::size_t>(kmax) <= m.NAMPAR.size()
                                       ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(kmax - 1)])
                                       : std::string();
          add(fortio::Format("(A,A,A,F10.2,A)", "the shift of ", name, " was", std::abs(rmax), " times eps times its deviation"));
        }
        if (!stuck && rose) add("Chi2 rose in the last cycle");
        else if (!stuck && !chi2_settled && chi2_prev < 1.0e37f)
          add(fortio::Format("(A,G10.3,A)", "Chi2 changed by", change, " of itself in the last cycle"));
        if (m.Free_Intensity_Optimum && check.Solved && !check.Optimal)
          add("the least-squares free intensities were not reached");
        else if (m.Free_Intensity_Optimum && check.Solved && check.Gain > m.Chi2_Tolerance)
          add(fortio::Format("(A,G10.3,A)", "the free intensities were still moving (forming them lowered the residual by",
                             check.Gain, " of itself)"));
      }
      chi2_prev = chi2;
      objective_prev = objective.Value;
      objective_prev_rounding = objective.Rounding;
    }
    if (converged && sc.step_held) {
      // The other values have settled with parameters held whose own step fails: the run
      // ends here (the final pass judges these last shifts) without convergence, and says
      // which parameters those are.
      Note_Back_To_Best(out, sc.failed_step, sc.failed_cycle);
      out.Held = true;
      Say(m, fortio::Format("(A,I4,A,I3,A,I3,A,A,A,I4,A)", " => Cycle", c, ": the other values have settled with",
                            static_cast<int>(out.Held_List.size()), " of", npar, " parameters held (the last ",
                            Parameter_Name(m, out.Best_Parameter), ", at its value of cycle", sc.failed_cycle,
                            "): the cycles end without convergence"));
      break;
    }
    if (converged) {
      end_code = 123;
      std::fill(ne.VX.begin(), ne.VX.end(), 0.0f);
      out.Cycle_No = m.NCY;
      out.Converged = true;
      out.Shifts_Applied = false;
      out.Chi2_Current = Global_Chi2(m, out, c, end_code);
      if (m.Write_Cycle_Results) m.Write_Cycle_Results(c, end_code, ne);
      out.Final_Report = true;
      if (m.At_Convergence) m.At_Convergence(c);
      break;
    }
    if (m.Between_Cycles) {
      int asked = c;
      m.Between_Cycles(asked);
      if (asked > m.NCY) {
        Write_Screen_Line(fortio::Format("(A,I4)", " Termination forced by user at cycle", c));
        Write_Screen_Line(" The program proceeds with final calculations");
        break;
      }
    }
  }
  if (negative_width) {
    Write_Screen_Line("Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    Write_Screen_Line("Check the FWHM in the list of reflections given in the OUT file ...");
    Write_Screen_Line("Restart, eventually, with new values of half-width parameters ...");
  }
  Write_Screen_Line("Normal end, final calculations and writing...");
  return out;
}

}  // namespace rivano
