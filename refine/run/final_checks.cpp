/*
 * Checks and adjusts the model at the end of the set-up. When no pattern is merely calculated, it
 * can verify that each refined parameter number is used somewhere and give points without variance
 * a usable one. For every pattern it then tests that points and reflections fit the shared arrays,
 * switches profile-matching phases to reading their reflection file, and may rescale phases from
 * simulated flipping ratios. Final_Setup_Checks drives all this; the parameter counts and flip
 * factors are kept in static arrays, entry 0 for phase 1.
 */
#include "refine/run/final_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/calculation_modes.h"
#include "refine/sxtal/flipping_ratio_simulation.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSym = 3;

// Where each refined parameter number is first used: 0 nowhere, 1 a global, phase,
// propagation-vector or domain entry, 2 + j an atom of phase j.
std::vector<int> First_Uses(int npar) {
  std::vector<int> use(static_cast<std::size_t>(npar) + 1, 0);
  // The first use wins, so the order of the loops below decides the class of a shared number: one
  // used by both a phase entry and an atom stays 1. Zero, negative and too large numbers are
  // ignored.
  auto mark = [&](int k, int what) {
    if (k >= 1 && k <= npar && use[static_cast<std::size_t>(k)] == 0) use[static_cast<std::size_t>(k)] = what;
  };
  Pcr_Model& m = Pcr_Model_State();
  const Run_Header& h = m.Head;
  const int npatt = std::min(h.NPATT, NPATT);
  const int nph = std::clamp(h.Nph, 0, NPHT);
  for (int p = 1; p <= npatt && p <= m.Pattern_Global_Parameters.patterns; ++p) {
    for (int s = 1; s <= NGL; ++s) mark(m.Pattern_Global_Parameters.N(s, p), 1);
    if (p > m.Phase_Pattern_Parameters.patterns) continue;
    for (int j = 1; j <= nph; ++j)
      for (int s = 1; s <= MPAR; ++s) mark(m.Phase_Pattern_Parameters.N(j, s, p), 1);
  }
  // Atoms are numbered through all phases without a gap, so this counter runs on from one phase to
  // the next and stops at the table size.
  int atom = 0;
  for (int j = 1; j <= nph; ++j) {
    const int nat = m.Phases[static_cast<std::size_t>(j - 1)].Nat;
    for (int g = 1; g <= nat && atom < NATS; ++g) {
      ++atom;
      for (int s = 1; s <= NAT_P; ++s) mark(m.Atom_Parameters.N(atom, s), 2 + j);
    }
  }
  for (int j = 1; j <= nph; ++j) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
    const int nvk = std::min<int>(ph.Nvk, static_cast<int>(ph.Propagation_Vector_Numbers.size()));
    for (int v = 0; v < nvk; ++v)
      for (int c = 0; c < 3; ++c) mark(ph.Propagation_Vector_Numbers[static_cast<std::size_t>(v)][static_cast<std::size_t>(c)], 1);
    const int set = ph.Domain_Set_Of_Phase;
    if (set >= 1 && set <= lim::N_DOMAIN_SETS)
      for (const Magnetic_Domain& d : m.Domain_Sets[static_cast<std::size_t>(set - 1)].domains)
        for (float r : d.number) {
          const float k = std::nearbyint(r);
          // Domain numbers are stored as floats. Only whole values in range count, so 3.5 is
          // passed over, and the range is tested before the conversion to int.
          if (k == r && k >= 1.0f && k <= static_cast<float>(npar)) mark(static_cast<int>(k), 1);
        }
  }
  return use;
}

// Reports each number from 1 to npar that nothing uses, since such a parameter would leave an
// empty row in the normal matrix. The same pass counts, per phase, the numbers first used by an
// atom: an atom with three refined coordinates of its own adds 3.
void Hole_Check(int npar) {
  auto& counts = Phase_Refined_Atom_Counts();
  counts.fill(0);
  const std::vector<int> use = First_Uses(npar);
  bool hole = false;
  for (int k = 1; k <= npar; ++k) {
    const int u = use[static_cast<std::size_t>(k)];
    // Undoes the 2 + j coding: an atom of phase 2 is marked 4 and is counted in entry 1.
    if (u >= 3) ++counts[static_cast<std::size_t>(u - 3)];
    if (u != 0) continue;
    Write_Screen_Values(" => Hole in the matrix!, missing element:", k, 0.0f, 1);
    units::Write_Record(kListing, fortio::Format("(A,I3,A)", " => Hole in the matrix!, element ", k,
                                                 " in the Normal matrix is missing"));
    // Why, with the stop: on standard error and in the summary too.
    const std::string of = Dropped_Code_Of(k);
    Write_Stop_Detail(fortio::Format("(A,I4,A)", " => Parameter no.", k, " is refined, but no point of the patterns depends on it: ") +
                      (of.empty() ? std::string("no value of the control file has its code")
                                  : "its code is that of " + of) +
                      "; fix it, or number the codes again");
    hole = true;
  }
  // Shown after the loop, so that all missing numbers are listed before the stop box appears.
  if (hole) Show_Stop_Warning_Box(" Hole(s) in the Normal Matrix ", true);
}

void Repair_Zero_Counts() {
  const Run_Header& h = pcr::H();
  auto& arr = Dims().Arrays.Pattern_Arrays;
  for (int p = 1; p <= std::min(h.NPATT, NPATT); ++p) {
    if (pcr::Pat(p).Int) continue;
    const int npts = Pattern_Readers()(p).NPTS;
    if (npts < 1) continue;
    // Walks the variances of the pattern through a plain pointer, which relies on the first index
    // of VAR being contiguous; point i is var[i - 1].
    const float* const var = &arr.VAR(1, p);
    for (int i = 1; i <= npts; ++i) {
      if (var[i - 1] > 1.0e-6f) continue;
      // [bound: observation-floor]
      units::Write_Record(kListing, fortio::Format("(A,I7,A,F14.4,A)", " => Zero counts at step no.", i,
                                                   " at 2theta/TOF/E(KeV): ", arr.TXV(i, p),
                                                   "  Intensity fixed to 1.0 and variance to 1E6"));
      // The variance becomes so large that, where points are weighted by its inverse, this one has
      // almost no influence, and a division by zero is avoided.
      arr.Y(i, p) = 1.0f;
      arr.VAR(i, p) = 1.0e6f;
    }
  }
}

}  // namespace

std::array<int, NPHT>& Phase_Refined_Atom_Counts() {
  static std::array<int, NPHT> counts{};
  return counts;
}

// Filled by Simulate_Flipping_Ratios and read by Rescale_After_Flipping. An entry still at its
// initial 0 is caught there by the test for a positive factor.
std::array<float, NPHT>& Phase_Flip_Factors() {
  static std::array<float, NPHT> factors{};
  return factors;
}

void Rescale_After_Flipping(int p, int npar) {
  Pcr_Model& m = Pcr_Model_State();
  auto& ppp = m.Phase_Pattern_Parameters;
  auto& ap = m.Atom_Parameters;
  const auto pi = static_cast<std::size_t>(p - 1);
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  for (int j = 1; j <= nph; ++j) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
    if (ph.Irf[pi] != 4) continue;
    const float x = Phase_Flip_Factors()[static_cast<std::size_t>(j - 1)];
    // Small corrections are left to the refinement: a factor of 1.4 differs by 40 percent and
    // changes nothing, while 1.6 or 0.4 differs by 60 and is applied.
    if (!(100.0f * std::fabs(x - 1.0f) > 50.0f)) continue;
    // A phase without a usable reference gives no factor: scaling by it would wipe out
    // the intensities.
    if (!(x > 0.0f) || !std::isfinite(x)) {
      units::Write_Record(kListing, fortio::Format("(A,I2,A)", " => Flipping-ratio simulation gives no factor for phase ", j,
                                                   ": scale left unchanged"));
      continue;
    }
    // With the scale coded, the factor goes to the scale and the other listed slots, but only to
    // those that carry a parameter number. Otherwise the moments of the atoms take it up below.
    if (ppp.N(j, phase_slot::Scale, p) != 0 || npar == 0) {
      if (ph.Jbt == 1) continue;
      auto scale = [&](int s) {
        if (ppp.N(j, s, p) != 0) ppp.V(j, s, p) *= x;
      };
      for (int s : {1, 2, 3, 4, 5, 12}) scale(s);
      for (int s = 20; s <= 34; ++s) scale(s);
      for (int s = 36; s <= 38; ++s) scale(s);
      continue;
    }
    const bool all_six = ph.Jbt == 1 || ph.Jbt == 10;
    const bool two = ph.Jbt == -1 || ph.Jbt == -10;
    if (!all_six && !two) continue;
    // Magnetic intensity goes with the square of the moment, so the components take the root: a
    // factor of 4 doubles them.
    const float r = std::sqrt(x);
    const int off = m.Atom_Offset(j);
    for (int g = off + 1; g <= off + ph.Nat; ++g) {
      const Atom_Record& a = m.Atoms[static_cast<std::size_t>(g - 1)];
      if (a.N_t != 1 && a.N_t != 3) continue;
      for (int k = 0; k < 6; ++k) {
        // For the negative Jbt values only the components in slots 6 and 9 are scaled; the
        // positive ones use all of 6 to 11.
        if (two && k != 0 && k != 3) continue;
        const int s = 6 + k;   // moment components follow x, y, z, B and occupation
        if (ap.N(g, s) != 0) ap.V(g, s) *= r;
      }
    }
  }
}

void Final_Setup_Checks() {
  Pcr_Model& m = Pcr_Model_State();
  const Run_Header& h = m.Head;
  const int npatt = std::min(h.NPATT, NPATT);
  const int nph = std::clamp(h.Nph, 0, NPHT);
  bool calculated = false;
  for (int p = 1; p <= npatt; ++p) calculated = calculated || std::abs(pcr::Pat(p).Job) >= 2;
  const int npar = std::max(h.Refined_Parameter_Count, 0);

  // A calculated pattern anywhere skips both checks. The variance repair is narrower still and
  // needs Cry equal to 0, while the hole check also runs for 1 and -1.
  if (!calculated && std::abs(h.Cry) < 2) {
    Hole_Check(npar);
    if (h.Cry == 0) Repair_Zero_Counts();
  }

  // Points and reflections share the per-point arrays: a calculated pattern needs the
  // room as much as a refined one.
  bool flipping = false;
  const int max_point = Dims().Dimension_Limits.MaxPOINT;
  for (int p = 1; p <= npatt; ++p) {
    const auto pi = static_cast<std::size_t>(p - 1);
    // Both sums start again for each pattern and are 64-bit, so adding large counts cannot
    // overflow.
    long long r1 = 0, r2 = 0;
    for (int j = 1; j <= nph; ++j) {
      Phase_Record& ph = m.Phases[static_cast<std::size_t>(j - 1)];
      r1 += Reflection_Count()(j, p);
      // Every reflection read takes a slot, whether or not it passes the observation test.
      r2 += Integrated_Intensities()(j, p).Phase_Reflection_Count;
      if (std::abs(ph.Jbt) == 2 && ph.Irf[pi] != 2) {
        // The file of reflections the run writes for a profile-matching phase is what the
        // next run starts from.
        Note_Written_Value("Irf", Of_Phase_Pattern(j, p),
                           "the next run takes the phase's reflections and their intensities from " +
                               ftext::Trimmed(Pcr_Context().Code) + std::to_string(j) +
                               (h.NPATT >= 2 ? "_" + std::to_string(p) : std::string()) +
                               ".hkl, which this run writes (Irf 0 makes them anew)");
        // Set after the note, and the test above then fails, so a later call does not note the
        // same phase again.
        ph.Irf[pi] = 2;
      }
      if (ph.Irf[pi] == 4 && h.Cry != 4) flipping = true;
    }
    // The total must stay below the limit, not just reach it: with room for 1000, 800 points and
    // two sums of 100 already stop the run.
    if (static_cast<long long>(Pattern_Readers()(p).NPTS) >= static_cast<long long>(max_point) - r1 - r2) {
      Show_Stop_Warning_Box(" Too many reflections or too many points! ", true);
      return;
    }
    // The simulation is limited to runs with a single pattern, so the flipping flag, which is not
    // reset between patterns, can only come from this one.
    if (calculated || !flipping || npatt != 1 || pcr::Pat(p).Uni == 10) continue;
    bool domains = false;
    for (int j = 1; j <= nph; ++j) domains = domains || m.Phases[static_cast<std::size_t>(j - 1)].N_Domains > 0;
    if (domains) continue;
    // The factors must be filled before the rescaling, which reads them from the same array.
    Simulate_Flipping_Ratios(p, Phase_Flip_Factors());
    Rescale_After_Flipping(p, npar);
  }

  if (h.Sym == 1) units::Close(kSym);

  if (calculated) {
    // The cycles of a calculation read the general mode, never one left by an earlier run.
    Pattern_Calculation_Modes().fill(0);
    return;
  }
  // A run with a calculated pattern has returned above, so its tables stay loaded; they are
  // released only here.
  gemlat::Free_Element_Table();
  gemlat::Free_Anomalous_Scattering_Table();
  gemlat::Free_Magnetic_Form_Factor_Tables();
  gemlat::Free_Xray_Form_Factor_Table();
  Calculation_Modes();
}

}  // namespace rivano
