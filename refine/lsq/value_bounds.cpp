#include "refine/lsq/value_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "refine/dims/dims_state.h"
#include "refine/model/integrated_phase_parameters.h"
#include "refine/model/propagation_vectors.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {

bool Keep_Within_Bound(float& value, const Value_Range_Bound& b) {
  if (!b.Beyond(value)) return false;
  value = b.Bound;
  return true;
}

bool Width_Slot_Bound(int phase, int q, int s, Value_Range_Bound& b) {
  const Pcr_Model& md = Pcr_Model_State();
  if (phase < 1 || phase > lim::NPHT || q < 1 || q > lim::NPATT) return false;
  const Pattern_Header& pat = md.Head.Pat[static_cast<std::size_t>(q - 1)];
  const int npr = md.Phases[static_cast<std::size_t>(phase - 1)].Pp[static_cast<std::size_t>(q - 1)].Npr;
  if (npr == 7 || npr == 4) {
    if (s == phase_slot::X_Tan || s == phase_slot::Y_Cos) b = {0.0001f, false};
    else if (s == phase_slot::Lor_Strain) b = {0.00001f, false};
    else s = 0;
    if (s != 0) return true;
  }
  if (pat.Uni != 1) return false;
  if ((s == phase_slot::Gamma + 1 || s == phase_slot::V) && pat.Res == 0) {
    b = {0.0f, false};
    return true;
  }
  if (s == phase_slot::Tof_Absorption && md.Head.Inst[static_cast<std::size_t>(q - 1)].Iabscor == 4) {
    b = {0.0001f, false};
    return true;
  }
  return false;
}

Slot_Bounds Profile_Slot_Bounds(int phase, int q, int s, bool limited) {
  Slot_Bounds out;
  auto add = [&out](float bound, bool upper) { out.Bound[out.Count++] = {bound, upper}; };
  if (phase < 1 || phase > lim::NPHT || q < 1 || q > lim::NPATT) return out;
  if (!limited && Width_Slot_Bound(phase, q, s, out.Bound[0])) {
    out.Count = 1;
    return out;
  }
  // The scale, extinction and preferred orientation, on either path.
  const Pcr_Model& md = Pcr_Model_State();
  const Pattern_Header& pat = md.Head.Pat[static_cast<std::size_t>(q - 1)];
  const bool tof = pat.Uni == 1;
  if (Integrated_Intensity_Phase(phase, q)) {
    const auto& sets = phase_slot::Scale_Factor_Slots;
    if (std::find(sets.begin(), sets.end(), s) != sets.end()) add(Scale_Floor, false);
    if (s == phase_slot::Extinction && Profile_Of(phase).Ext_Model == 1) add(Isotropic_Extinction_Floor, false);
    return out;
  }
  if (s == phase_slot::Scale) add(Scale_Floor, false);
  if (tof && s == phase_slot::Tof_Extinction) add(0.0001f, false);
  if (tof && s == phase_slot::Tof_Absorption && md.Head.Inst[static_cast<std::size_t>(q - 1)].Iabscor == 4)
    add(0.0001f, false);
  if (s == phase_slot::Pref2) {
    add(0.0f, false);
    add(1.0f, true);
  }
  // The directions of the multi-axial March-Dollase model: r and the fractions but the last,
  // which is 1 less the others.
  if (pat.Nor == 2 || pat.Nor == 3) {
    const int n = std::clamp(Profile_Of(phase).Pp[static_cast<std::size_t>(q - 1)].naxes, 0,
                             (lim::MPAR - phase_slot::Multi_Axial_Base - 1) / 2);
    const int i = (s - phase_slot::Multi_Axial_Base) / 2, r_slot = phase_slot::Multi_Axial_Base + 2 * i;
    if (i >= 1 && i <= n && s == r_slot) {
      add(Multi_Axial_R_Floor, false);
      add(Multi_Axial_R_Ceiling, true);
    } else if (i >= 1 && i < n && s == r_slot + 1) {
      add(0.0f, false);
      add(1.0f, true);
    }
  }
  // The mode amplitudes within their limits (pattern 1 holds them).
  if (q == 1 && s > phase_slot::Further_Base) {
    const Phase_Modes& mo = Modes_Of(phase);
    const int i = s - phase_slot::Further_Base;
    const bool nuclear = i <= mo.N_amplitudes;
    if (i <= mo.N_amplitudes + mo.N_magnetic_amplitudes && (nuclear ? mo.Max_Given : mo.Max_Magnetic_Given)) {
      const float L = nuclear ? mo.Max_Amplitude : mo.Max_Magnetic_Amplitude;
      add(-L, false);
      add(L, true);
    }
  }
  return out;
}

Slot_Bounds Microabsorption_Bounds(int which, float p0, float cp, float tau) {
  Slot_Bounds out;
  out.Bound[out.Count++] = {0.0f, false};
  const float limit = Microabsorption_Limit(which, p0, cp, tau);
  if (which == 2) out.Bound[0].Bound = limit;
  else if (std::isfinite(limit)) out.Bound[out.Count++] = {limit, true};
  return out;
}

Slot_Bounds Global_Slot_Bounds(int q, int s) {
  if (q < 1 || q > lim::NPATT) return {};
  const Pattern_Instrument& in = Pcr_Model_State().Head.Inst[static_cast<std::size_t>(q - 1)];
  if (in.MORE != 1 && in.MORE != 3) return {};
  if (s < global_slot::Microabsorption || s > global_slot::Microabsorption + 2) return {};
  auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
  return Microabsorption_Bounds(s - global_slot::Microabsorption, pg.V(global_slot::Microabsorption, q),
                                pg.V(global_slot::Microabsorption + 1, q), pg.V(global_slot::Microabsorption + 2, q));
}

namespace {

// The fraction of the multi-axial March-Dollase direction whose r is slot s of phase p in
// pattern q (the last one's is 1 less the others); -1 for a slot that is no such r.
float Multi_Axial_Fraction_Of(int phase, int q, int s) {
  const Pcr_Model& md = Pcr_Model_State();
  const int nor = md.Head.Pat[static_cast<std::size_t>(q - 1)].Nor;
  if (nor != 2 && nor != 3) return -1.0f;
  const int n = std::clamp(Profile_Of(phase).Pp[static_cast<std::size_t>(q - 1)].naxes, 0,
                           (lim::MPAR - phase_slot::Multi_Axial_Base - 1) / 2);
  const int i = (s - phase_slot::Multi_Axial_Base) / 2;
  if (i < 1 || i > n || s != phase_slot::Multi_Axial_Base + 2 * i) return -1.0f;
  return Pcr_Model_State().Phase_Pattern_Parameters.V(phase, s + 1, q);
}

// Adds parameter k (multiplier m) where its value v stands at one of the bounds b.
void Add_At_Bounds(std::vector<Value_At_Bound>& out, const Slot_Bounds& b, int k, float m, float v) {
  for (int i = 0; i < b.Count; ++i) {
    if (!b.Bound[i].Reached(v)) continue;
    // The value moves by R m VX(k), R > 0: across a floor when m VX(k) < 0.
    const int toward = b.Bound[i].Upper ? 1 : -1;
    out.push_back({k, m > 0.0f ? toward : -toward, b.Bound[i].Bound});
  }
}

}  // namespace

std::vector<Value_At_Bound> Values_At_Bounds(int npar) {
  std::vector<Value_At_Bound> out;
  Pcr_Model& md = Pcr_Model_State();
  const Run_Header& h = md.Head;
  auto& pp = md.Phase_Pattern_Parameters;
  auto& pg = md.Pattern_Global_Parameters;
  const int nph = std::clamp(h.Nph, 0, lim::NPHT), npatt = std::clamp(h.NPATT, 0, lim::NPATT);
  for (int phase = 1; phase <= nph; ++phase) {
    const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
    if (ph.Phase_Inactive) continue;
    for (int q = 1; q <= npatt && q <= pp.patterns; ++q) {
      if (h.Files[static_cast<std::size_t>(q - 1)].Flag != 1 || ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 1)
        continue;
      for (int s = 1; s <= lim::MPAR; ++s) {
        const int k = pp.N(phase, s, q);
        const float m = pp.C(phase, s, q);
        if (k < 1 || k > npar || m == 0.0f) continue;
        Add_At_Bounds(out, Profile_Slot_Bounds(phase, q, s, h.Nre > 0), k, m, pp.V(phase, s, q));
        // The r of a multi-axial direction acts through its fraction only: at a fraction of 0
        // (a bound of it, or of the others for the last) no point depends on it, and it keeps
        // its value while the fraction stays there.
        if (Multi_Axial_Fraction_Of(phase, q, s) == 0.0f) out.push_back({k, 0, pp.V(phase, s, q)});
      }
    }
  }
  for (int q = 1; q <= npatt && q <= pg.patterns; ++q) {
    if (h.Files[static_cast<std::size_t>(q - 1)].Flag != 1) continue;
    for (int s = global_slot::Microabsorption; s <= global_slot::Microabsorption + 2; ++s) {
      const int k = pg.N(s, q);
      const float m = pg.C(s, q);
      if (k < 1 || k > npar || m == 0.0f) continue;
      Add_At_Bounds(out, Global_Slot_Bounds(q, s), k, m, pg.V(s, q));
      // Tau acts through Cp only: with Cp at its floor 0 no point depends on it, and it keeps
      // its value while Cp stays there.
      if (s == global_slot::Microabsorption + 2 && pg.V(global_slot::Microabsorption + 1, q) == 0.0f &&
          Global_Slot_Bounds(q, s).Count > 0)
        out.push_back({k, 0, pg.V(s, q)});
    }
  }
  // A single vector given with a positive Nvk keeps its value (its own opposite).
  for (int phase = 1; phase <= nph; ++phase) {
    const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
    if (ph.Phase_Inactive || !Holds_Single_Own_Opposite_Vector(phase)) continue;
    const std::size_t nvk = std::min({ph.Propagation_Vectors.size(), ph.Propagation_Vector_Codes.size(),
                                      ph.Propagation_Vector_Numbers.size()});
    for (std::size_t v = 0; v < nvk; ++v)
      for (std::size_t c = 0; c < 3; ++c) {
        const int k = ph.Propagation_Vector_Numbers[v][c];
        if (k >= 1 && k <= npar && ph.Propagation_Vector_Codes[v][c] != 0.0f) out.push_back({k, 0, ph.Propagation_Vectors[v][c]});
      }
  }
  // A value at a limit of its box, where the limited shift takes it (Apply_Limited_Shift).
  if (h.Nre > 0) {
    const auto& par = Dims().Arrays.Refinable_Parameters;
    if (par.NUMPAR.Allocated() && par.VALX.Allocated() && par.VLIM1.Allocated() && par.VLIM2.Allocated())
      for (int k = 1; k <= npar && k < par.NUMPAR.Extent(0) && k < par.VALX.Extent(0); ++k) {
        if (par.NUMPAR(k) == 0) continue;
        const float v = par.VALX(k);
        if (v <= par.VLIM1(k)) out.push_back({k, -1, par.VLIM1(k)});
        else if (v >= par.VLIM2(k)) out.push_back({k, 1, par.VLIM2(k)});
      }
  }
  return out;
}

}  // namespace rivano
