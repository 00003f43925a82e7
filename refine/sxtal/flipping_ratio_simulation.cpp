/*
 * Walks the slots of each phase from last to first, forms the calculated value of every
 * observation and sums it against the observed one. Structure factor and extinction are left in FF
 * and CORR of the shared reflection arrays and read back from there for the sums. Calculated
 * values gather in a running group until an observation closes it, so the direction of the walk
 * decides which values are compared with each other.
 */
#include "refine/sxtal/flipping_ratio_simulation.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

namespace {

// A pattern beyond the stored ones gives a scale of 0, so its values add nothing to the calculated
// sum.
float Scale_Of_Code(int p, int code, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, Scale_Slot_Of_Code(code), n) : 0.0f;
}

}  // namespace

void Simulate_Flipping_Ratios(int n, std::array<float, NPHT>& ratio, int cycle) {
  if (n < 1 || n > NPATT) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  const Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return;
  const Pcr_Model& m = Pcr_Model_State();
  const bool simulation = m.Head.Cry == 4;
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  // An entry missing from IWW reads as 0, which below means that the observation has no
  // half-wavelength companion.
  auto iww_of = [&](int i) { return iww.Allocated() && i <= iww.Extent(0) && n <= iww.Extent(1) ? iww(i, n) : 0; };

  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) != 4 && !simulation) continue;
    const Sc_Block b = Sc_Phase_Block(n, p);
    const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
    Sc_Extinction_Terms ext = Sc_Extinction_Terms_Of(n, p);
    auto sp = std::make_unique<Sc_Strf_Phase>();
    Prepare_Sc_Strf_Phase(n, p, cycle, *sp);
    const bool flipping = std::abs(ph.Jbt) == 10 && Integrated_Intensities()(p, n).Itypdata == 2;
    const float rmub = ph.Pp[static_cast<std::size_t>(n - 1)].RMu[1];
    const int ipow = Integrated_Intensities()(p, n).iPow;
    float so = 0.0f, sc = 0.0f, g = 0.0f;
    int companions = 0;
    // Downwards, because the members of a cluster lie in the slots above the observation that
    // closes it and must be in g before it is reached.
    for (int i = b.Last; i >= b.First; --i) {
      const Sc_Reflection r = Sc_Reflection_Of(n, i, p, t);
      const float lambda = Sc_Observation_Lambda(t, n, i);
      float s = 0.0f;
      bool companion_step = false;
      if (ra.ICOD(i, n) == 0) {
        ra.FF(i, n) = 0.0f;
        ra.CORR(i, n) = 1.0f;
        if (t.Half_Wavelength) {
          s = Scale_Of_Code(p, iww_of(i), n);
          companion_step = true;
        }
      } else {
        float f2 = 0.0f;   // a job code that computes nothing gives 0
        Calc_Sc_Strf(*sp, i, r.hkl, r.H, r.S2, f2, {});
        ra.FF(i, n) = f2;
        // A flipping ratio is compared as it is, without scale and extinction. In a simulation
        // FOBS is overwritten before the sums read it, so an observation that stands alone adds
        // the same value to both.
        if (flipping) {
          ra.CORR(i, n) = 1.0f;
          s = 1.0f;
          if (simulation) ra.FOBS(i, n) = ra.FF(i, n);
        } else {
          s = Scale_Of_Code(p, ra.ICOD(i, n), n);
          Sc_Extinction(ext, i, r.H, r.S2, lambda, {});
        }
        companion_step = true;
      }
      if (companion_step && t.Half_Wavelength && iww_of(i) != 0) {
        // Counted before the slot is known, so a companion that gets no slot still uses up its
        // number.
        ++companions;
        const int j = Sc_Companion_Slot(b.Total, companions);
        if (j >= 1) {
          const Sc_Reflection c = Sc_Companion_Of(r, t);
          float f2 = 0.0f;
          Calc_Sc_Strf(*sp, i, c.hkl, c.H, c.S2, f2, {}, Sc_Strf_Entry::Companion);
          ra.FF(j, n) = f2;
          Sc_Companion_Extinction_Terms(ext, i, j);
          // The companion diffracts at half the wavelength, so its extinction is taken there.
          Sc_Extinction(ext, j, c.H, c.S2, lambda / 2.0f, {});
        }
      }
      // Two members worth 3 and 4 and a closing value of 5 observed as 10 add 12 to sc and 10 to
      // so, which alone would give a ratio of 0.83.
      g += s * ra.FF(i, n) * ra.CORR(i, n);
      const float o = ra.FOBS(i, n);
      const float sigma = ra.SIGM(i, n);
      const Sc_Use use = Sc_Observation_Use(o, sigma, rmub, ipow != 0, ra.ICOD(i, n) != 0);
      // Whatever the group has gathered goes too, or it would be added to the next observation
      // further down.
      if (use == Sc_Use::Excluded) {
        g = 0.0f;
      } else if (use == Sc_Use::Counted) {
        so += o;
        sc += g;
        g = 0.0f;
      }   // a cluster member's value joins the observation that closes the cluster
    }
    ratio[static_cast<std::size_t>(p - 1)] = sc > 0.0f ? so / sc : 0.0f;
  }
  // The last extinction warning of the pass, once.
  if (const std::string w = Extinction_Warning_Of_Pass(); !w.empty()) Write_Screen_Line(w);
}

}  // namespace rivano
