#include "refine/drive/final_structure_factors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "refine/base/thread_pool.h"
#include "refine/dims/dims_state.h"
#include "refine/profile/cw_profile.h"
#include "refine/sfac/reflection_strf.h"

namespace rivano {

double Structure_Factor_Phase(double A, double B) {
  constexpr double Pi = 3.14159265358979323846;
  const double H = A * A + B * B;
  if (!(H >= 1e-10) || !std::isfinite(H)) return 0.0;
  double psi = std::atan2(B, A);
  if (psi < 0) psi += 2 * Pi;
  // A centric F whose B is rounding noise has the phase 0, not 2 pi.
  return psi >= 2 * Pi - 1e-6 ? 0.0 : psi;
}

void Store_Final_Structure_Factors(Cycle_Run& run) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.ASFA.Allocated() || !a.BSFA.Allocated() || !a.FHASEN.Allocated() || !a.FF.Allocated()) return;
  for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
    const Cycle_Pattern& c = run.Patterns[k];
    Cycle_Pattern_Data& d = run.Data[k];
    if (!d.Built || d.Integrated) continue;
    const int q = d.Pattern;
    if (q < 1 || q > a.ASFA.Extent(1)) continue;
    const bool dispersive = d.Uni == 1 || d.Uni == 2;
    const std::vector<Cw_Phase>& phases = dispersive ? d.Micro : c.Phases;
    const Strf_Road road = d.Uni == 2 ? Strf_Road::Energy_Dispersive : Strf_Road::Refinement;
    // The phase of a reflection whose structure factor comes from the phase's own nuclear
    // table, or null.
    auto table_phase = [&](const Cw_Reflection& r, float dsp) -> const Strf_Phase* {
      const int e = r.Entry;
      if (e < 1 || e > a.ASFA.Extent(0) || !(dsp > 0.0f) || r.Phase < 1) return nullptr;
      const auto pi = static_cast<std::size_t>(r.Phase - 1);
      if (pi >= phases.size() || pi >= d.Has_Strf.size() || pi >= d.Dispatched.size()) return nullptr;
      if (!d.Has_Strf[pi] || pi >= d.Strf.size()) return nullptr;
      const Strf_Phase& ph = d.Strf[pi];
      return ph.Irf == 3 || ph.Irf == -4 ? nullptr : &ph;
    };
    // A reflection of a phase whose structure factor the model's dispatch forms (the phases'
    // own nuclear tables are formed on the threads below).
    auto dispatched = [&](const Cw_Reflection& r, float dsp) {
      const int e = r.Entry;
      if (e < 1 || e > a.ASFA.Extent(0) || !(dsp > 0.0f) || r.Phase < 1) return;
      const auto pi = static_cast<std::size_t>(r.Phase - 1);
      if (pi >= phases.size() || pi >= d.Has_Strf.size() || pi >= d.Dispatched.size()) return;
      if ((d.Has_Strf[pi] && pi < d.Strf.size()) || !d.Dispatched[pi] || pi >= d.Models.size()) return;
      Strf_Phase_Model& m = d.Models[pi];
      if (m.Irf == 3 || m.Irf == -4) return;
      const Reflection_Vector v = Vector_Of<Cw_Slot>(r, phases[pi]);
      Strf_Reflection sr;
      sr.Ipat = q;
      sr.Iref = e;
      sr.Hkl = {v.h, v.k, v.l};
      sr.Hkl_Int = {r.h, r.k, r.l};
      sr.Ss = 0.25 / (static_cast<double>(dsp) * dsp);
      sr.Ihkl = r.Kvec;
      // The store writes ASFA and BSFA where a nuclear part is formed; FF keeps the value
      // the cycles left with it.
      const float ff = a.FF(e, q);
      Calc_Reflection_Strf(m, sr, road, {}, true);
      a.FF(e, q) = ff;
      a.FHASEN(e, q) = static_cast<float>(Structure_Factor_Phase(a.ASFA(e, q), a.BSFA(e, q)));
    };
    // The reflections with their d-spacings (0: not computed) and their places in the
    // pattern's list.
    struct Final_Reflection {
      const Cw_Reflection* r;
      float dsp;
      std::size_t place;
    };
    std::vector<Final_Reflection> refl;
    if (dispersive) {
      for (std::size_t j = 0; j < c.Tof_Refl.size(); ++j) {
        float dsp = 0.0f;
        if (d.Uni == 1 && j < c.Tof_Peaks.size() && c.Tof_Peaks[j].Computed) dsp = c.Tof_Peaks[j].d;
        if (d.Uni == 2 && j < c.Energy_Peaks.size() && c.Energy_Peaks[j].Computed) dsp = c.Energy_Peaks[j].d;
        refl.push_back({&c.Tof_Refl[j], dsp, j});
      }
    } else {
      for (std::size_t j = 0; j < c.Refl.size() && j < c.Peaks.size(); ++j)
        if (c.Peaks[j].Computed) refl.push_back({&c.Refl[j], c.Peaks[j].d, j});
    }
    // The structure factors from the phases' own nuclear tables are formed on the run's
    // threads, each reflection's alone; all are stored below in the reflections' order.
    std::vector<Strf_Result> nuclear(refl.size());
    std::vector<unsigned char> formed(refl.size(), 0);
    Run_In_Ranges(refl.size(), Run_Threads(), [&](std::size_t first, std::size_t last) {
      for (std::size_t j = first; j < last; ++j) {
        const auto [r, dsp, place] = refl[j];
        const Strf_Phase* ph = table_phase(*r, dsp);
        if (!ph) continue;
        const double ss = 0.25 / (static_cast<double>(dsp) * dsp);
        // The last pass may have formed it already, for the same tables and s^2.
        if (const Cycle_Pattern_Data::Final_Strf_Value* kept = d.Kept_Final_Strf(place, r->Phase, {r->h, r->k, r->l}, ss)) {
          nuclear[j].ASFA = kept->ASFA;
          nuclear[j].BSFA = kept->BSFA;
        } else {
          nuclear[j] = Calc_Strf_Nuclear(
              *ph, {static_cast<double>(r->h), static_cast<double>(r->k), static_cast<double>(r->l)}, ss, 0.0, 0.0, {});
        }
        formed[j] = 1;
      }
    });
    for (std::size_t j = 0; j < refl.size(); ++j) {
      if (!formed[j]) {
        dispatched(*refl[j].r, refl[j].dsp);
        continue;
      }
      const int e = refl[j].r->Entry;
      a.ASFA(e, q) = static_cast<float>(nuclear[j].ASFA);
      a.BSFA(e, q) = static_cast<float>(nuclear[j].BSFA);
      a.FHASEN(e, q) = static_cast<float>(Structure_Factor_Phase(a.ASFA(e, q), a.BSFA(e, q)));
    }
  }
}

}  // namespace rivano
