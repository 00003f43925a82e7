#include "refine/rules/objective.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/sxtal/integrated_chi2.h"

namespace rivano {

namespace {

// W_PAT times the Chi2 of the phases of an integrated-intensity pattern.
float Integrated_Chi2(const Cycle_Pattern& p) { return p.W_PAT * Integrated_Phases_Chi2(p); }

// W_PAT S / dof of a powder pattern, dof the count less the parameters (left at 1 when it
// would not be positive).
float Pattern_Chi2_Term(const Cycle_Pattern& p, int count, int per, int& dof) {
  dof = count - per;
  return p.W_PAT * static_cast<float>(p.S) / static_cast<float>(std::max(dof, 1));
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

}  // namespace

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

namespace {

// The pass's own sum decides where it ran away: no window edge doubles the sum, and the sum on
// the base's windows may leave out the very points where the profile overflowed (a profile
// matching whose peaks came apart, 0 on the base's windows where its own sum was 1e66).
bool Own_Sum_Decides(const Cycle_Objective& now, const Cycle_Objective& before) {
  return std::isfinite(now.Judged()) &&
         (!std::isfinite(now.Value) || !std::isfinite(static_cast<float>(now.Value)) || now.Value > 2.0 * before.Value);
}

}  // namespace

double Compared_Sum(const Cycle_Objective& now, const Cycle_Objective& before) {
  return Own_Sum_Decides(now, before) ? now.Value : now.Judged();
}

bool Objective_Rose(const Cycle_Objective& now, const Cycle_Objective& before) {
  // A sum that overflowed (a value run away to where the profile is no longer finite) lies
  // above any finite one: its rounding, infinite too, must not hide the rise.
  if (!std::isfinite(now.Judged())) return std::isfinite(before.Value);
  if (Own_Sum_Decides(now, before)) return std::isfinite(before.Value);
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

}  // namespace rivano
