/*
 * Works out the cell of a phase in a pattern from the shared model state, with its volume and
 * variance. Refined_Cell picks the cell, Volume_Of turns it into a volume and six derivatives, and
 * Refined_Cell_Volume combines those derivatives with the deviations in SVALX. The deviations are
 * used only once a positive volume is on record for the phase and pattern. Phase and pattern
 * numbers start at 1, and numbers outside the limits give empty or zero results.
 */
#include "refine/lsq/refined_cell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/profile_results.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

Phase_Record& Phase(int k) { return Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)]; }

bool In_Range(int p, int n) { return p >= 1 && p <= NPHT && n >= 1 && n <= NPATT; }

// The volume of a cell and its derivatives with respect to the six parameters (angles in
// degrees).
double Volume_Of(const std::array<float, 6>& c, std::array<double, 6>* grad = nullptr) {
  const double ca = std::cos(c[3] * kDeg), cb = std::cos(c[4] * kDeg), cg = std::cos(c[5] * kDeg);
  const double r2 = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  // Written as a negated test so that NaN also lands here. Angles that close no cell give zero
  // volume and zero slopes, which keeps the square root and the divisions by r below defined.
  if (!(r2 > 0.0)) {
    if (grad) grad->fill(0.0);
    return 0.0;
  }
  const double r = std::sqrt(r2), abc = static_cast<double>(c[0]) * c[1] * c[2], v = abc * r;
  if (grad) {
    for (int i = 0; i < 3; ++i) (*grad)[static_cast<std::size_t>(i)] = c[i] != 0.0f ? v / c[i] : 0.0;
    const double sa = std::sin(c[3] * kDeg), sb = std::sin(c[4] * kDeg), sg = std::sin(c[5] * kDeg);
    (*grad)[3] = abc * sa * (ca - cb * cg) / r * kDeg;
    (*grad)[4] = abc * sb * (cb - ca * cg) / r * kDeg;
    (*grad)[5] = abc * sg * (cg - ca * cb) / r * kDeg;
  }
  return v;
}

}  // namespace

std::array<float, 6> Refined_Cell(int p, int n) {
  if (!In_Range(p, n)) return {};
  const auto& ph = Phase(p);
  std::array<float, 6> c = ph.Constrained_Cell[static_cast<std::size_t>(n - 1)];
  // One length that is not positive, or is NaN, rejects the whole constrained cell; the phase's
  // own cell then replaces all six values, so the two sources never mix.
  if (!(c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f))
    c = {ph.Cell.Lengths[0], ph.Cell.Lengths[1], ph.Cell.Lengths[2], ph.Cell.Angles[0], ph.Cell.Angles[1],
         ph.Cell.Angles[2]};
  return c;
}

int Phase_Cell_Pattern(int p) {
  if (p < 1 || p > NPHT) return 0;
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = Phase(p);
  auto& pp = m.Phase_Pattern_Parameters;
  const int npatt = std::min({m.Head.NPATT, NPATT, pp.patterns});
  for (int n = 1; n <= npatt; ++n) {
    const auto z = static_cast<std::size_t>(n - 1);
    if (m.Head.Files[z].Flag != 1 || ph.Phase_Contribution[z] != 1) continue;
    for (int i = 0; i < 6; ++i)
      if (pp.N(p, phase_slot::Cell + i, n) != 0) return n;
  }
  return 0;
}

Cell_Volume_Value Refined_Cell_Volume(int p, int n) {
  Cell_Volume_Value out;
  if (!In_Range(p, n)) return out;
  const std::array<float, 6> c = Refined_Cell(p, n);
  std::array<double, 6> g{};
  out.V = static_cast<float>(Volume_Of(c, &g));
  // When this stored volume steps in for a zero result, the slopes are zero as well, so the
  // variance comes out as 0.
  if (out.V == 0.0f) out.V = Phase(p).Cell.Direct_Volume;
  // The cycles leave the deviation of each refined cell parameter in the deviation of its
  // parameter number once the cell has been formed from the refined metric.
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  auto& par = Dims().Arrays.Refinable_Parameters;
  if (Phase_Volume(p, n).V <= 0.0f || n > pp.patterns || !par.SVALX.Allocated()) return out;
  const bool hexagonal_axes = Phase(p).Laue >= 8 && Phase(p).Laue <= 12;
  std::map<int, double> slope;   // parameter number -> dV/d(parameter)
  for (int i = 0; i < 6; ++i) {
    // With Laue 8 to 12 the angles add nothing to the variance, whatever codes their slots hold.
    if (hexagonal_axes && i >= 3) continue;
    const int k = pp.N(p, phase_slot::Cell + i, n);
    if (k <= 0 || k >= par.SVALX.Extent(0)) continue;
    // Slopes of one parameter number are added before squaring, because tied lengths move
    // together. With a = b = 4, c = 6 and gamma = 120, dV/da and dV/db are 20.78 each; one shared
    // number gives 41.57, and a deviation of 0.001 gives a variance of 0.00173. Squaring them
    // apart would give half of that.
    slope[k] += g[static_cast<std::size_t>(i)];
  }
  double var = 0.0;
  for (const auto& [k, s] : slope) {
    const double sk = par.SVALX(k);
    var += s * s * sk * sk;
  }
  out.Variance = std::isfinite(var) ? static_cast<float>(var) : 0.0f;
  return out;
}

Mem_Setup Mem_Setup_Of(int p, int n) {
  Mem_Setup s;
  s.Code = std::string(ftext::Trim(Pcr_Context().Code));
  s.Title = pcr::H().Title;
  if (!In_Range(p, n)) return s;
  s.Cell = Refined_Cell(p, n);
  s.Space_Group_Number = Phase(p).Space_Group.SG_Number;
  s.Reflection_Count = std::max(Reflection_Count()(p, n), 0);
  s.Job = pcr::Pat(n).Job;
  return s;
}

}  // namespace rivano
