#include "refine/drive/cycle_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/bragg_r_factors.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/profile/background_derivatives.h"
#include "refine/profile/cw_model_map.h"
#include "refine/sfac/optimised_mode_strf.h"
#include "refine/pcr/resolution_file.h"
#include "refine/pcr/run_header.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/additional_backgrounds.h"
#include "refine/run/calculation_modes.h"
#include "refine/run/cycle_microstructure.h"
#include "refine/run/model_generation.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/structure_factor_store.h"

namespace rivano {

namespace {

// The file-background transformation of each pattern as the cycle stored last used it.
std::array<Point_Background, NPATT>& Stored_Backgrounds() {
  static std::array<Point_Background, NPATT> b{};
  return b;
}

// The first background coefficient b(1) is global slot 14.
constexpr int kFirstBackgroundSlot = global_slot::Background;

int Phase_Count() { return std::clamp(pcr::H().Nph, 0, NPHT); }

Phase_Record& Phase(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }

bool Contributes(int p, int q) {
  const Phase_Record& ph = Phase(p);
  return !ph.Phase_Inactive && ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0;
}

int Phase_Npr(int p, int q) {
  const int npr = Phase(p).Pp[static_cast<std::size_t>(q - 1)].Npr;
  return npr != 0 ? npr : pcr::Pat(q).Npr;
}

// The job codes whose intensity comes from the independent-atom structure factor.
bool Nuclear_Job(int jbt) { return jbt == 0; }

// The job codes whose structure factor the dispatch of the structure-factor family gives from
// the views of the model: magnetic moments, cones, nuclear and magnetic (magnetic space
// groups included), modulated, symmetry modes, rigid bodies.
bool Dispatched_Job(int jbt) {
  const int j = jbt < 0 ? -jbt : jbt;
  return j == 1 || j == 5 || j == 6 || j == 10 || j == 15 || jbt == 4;
}

// The phase's values in the pattern from the current model, keeping the switches the build
// settled (shape, activity), and its propagation vectors.
void Fill_Phase_Values(Cw_Phase& ph, int p, int q) {
  Cw_Phase v = Cw_Phase_From_Model(p, q);
  v.Npr = ph.Npr;
  v.Active = ph.Active;
  const Phase_Record& rec = Phase(p);
  v.Kvec.assign(rec.Propagation_Vectors.size(), {});
  for (std::size_t k = 0; k < rec.Propagation_Vectors.size(); ++k)
    for (std::size_t c = 0; c < 3; ++c) {
      const float code = k < rec.Propagation_Vector_Codes.size() ? rec.Propagation_Vector_Codes[k][c] : 0.0f;
      const int n = k < rec.Propagation_Vector_Numbers.size() ? rec.Propagation_Vector_Numbers[k][c] : 0;
      v.Kvec[k][c] = {rec.Propagation_Vectors[k][c], n, code};
    }
  ph = std::move(v);
}

// The reflections of the pattern in the order of the cycles: number, wavelength code,
// indices (with the propagation vector of a phase that has them), phase and the six columns
// of REFS, under a heading every hundred reflections.
void Write_Ordered_Reflections(const Cycle_Pattern& c, int unit) {
  const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const int q = c.Number;
  if (!a.REFS.Allocated() || !a.IREFS.Allocated() || !a.IHKL.Allocated() || q < 1 || q > a.IREFS.Extent(1)) return;
  const bool dispersive = c.Uni == 1 || c.Uni == 2;
  const std::size_t n = dispersive ? c.Tof_Refl.size() : c.Refl.size();
  for (std::size_t j = 0; j < n; ++j) {
    const int e = dispersive ? c.Tof_Refl[j].Entry : c.Refl[j].Entry;
    if (e < 1 || e > a.IREFS.Extent(0)) continue;
    const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(e, q));
    const bool kv = f.phase >= 1 && f.phase <= Phase_Count() && Phase(f.phase).Nvk != 0;
    if (j % 100 == 0)
      units::Write(unit, "(A,/)", kv ? " No.  Code    H   K   L  IVK   Phase      Hw           2THETA/TOF "
                                     : " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ");
    fortio::Items it(static_cast<int>(j) + 1, f.wavelength, f.h, f.k, f.l);
    if (kv) it.Add(a.IHKL(e, q));
    it.Add(f.phase);
    for (int col = 1; col <= 6; ++col) it.Add(a.REFS(e, col, q));
    units::Write_Items(unit, kv ? "(1X,2I4,3X,4I4,I8,6F12.3)" : "(1X,2I4,3X,3I4,I6,6F12.3)", it.view());
  }
  units::Flush(unit);
}

// What the ordering of the reflections checks against the current values (the first
// asymmetry parameter of phase 1 refined, and below which angle it acts; the phases whose
// preferred orientation is refined from Pref1 = Pref2 = 0, where it has no derivative).
void Set_Parameter_Usage(Cycle_Pattern& c, int q) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Window_Pattern& w = c.Windows;
  w.AsyLim = pcr::Inst(q).AsyLim;
  w.Asy1_Refined = false;
  w.PO_Unusable.assign(static_cast<std::size_t>(Phase_Count()), 0);
  if (q < 1 || q > pp.patterns) return;
  w.Asy1_Refined = Phase_Count() >= 1 && Contributes(1, q) && pp.N(1, phase_slot::Asy1, q) != 0;
  for (int p = 1; p <= Phase_Count(); ++p)
    w.PO_Unusable[static_cast<std::size_t>(p - 1)] =
        Contributes(p, q) && std::abs(pp.V(p, phase_slot::Pref1, q)) <= 1.0e-7f &&
        std::abs(pp.V(p, phase_slot::Pref2, q)) <= 1.0e-7f && pp.N(p, phase_slot::Pref2, q) != 0;
}

void Fill_Pattern_Values(Cycle_Pattern& c, int q) {
  const Pattern_Instrument& in = pcr::Inst(q);
  c.Pat = Cw_Pattern_From_Model(q);
  if (!(c.Pat.Lambda2 > 0.0f)) c.Pat.Lambda2 = c.Pat.Lambda1;
  // A ratio given negative gives the second wavelength its own U, V, W.
  c.Pat.Lambda2_UVW = in.Ratio_Sign == 1;
}

// The metric of the corrections: A, B, C on the diagonal, F, E, D above it.
std::array<std::array<float, 3>, 3> Correction_Metric(const Cw_Phase& ph) {
  std::array<std::array<float, 3>, 3> m{};
  m[0][0] = ph[Cw_Slot::Cell_A].value;
  m[1][1] = ph[Cw_Slot::Cell_B].value;
  m[2][2] = ph[Cw_Slot::Cell_C].value;
  m[0][1] = ph[Cw_Slot::Cell_F].value;
  m[0][2] = ph[Cw_Slot::Cell_E].value;
  m[1][2] = ph[Cw_Slot::Cell_D].value;
  return m;
}

// A value of the model with its parameter number and multiplier; `extra` is added to the
// value (the instrumental part of the resolution data), not to what is refined.
Refined_Term Phase_Term(int p, int slot, int q, float extra = 0.0f) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (q < 1 || q > pp.patterns) return {};
  const float m = pp.C(p, slot, q);
  return {pp.V(p, slot, q) + extra, pp.N(p, slot, q), m == 0.0f ? 1.0f : m};
}

Refined_Term Global_Term(int slot, int q, float extra = 0.0f) {
  Pattern_Global_Parameter_Array& pg = pcr::PG();
  if (q < 1 || q > pg.patterns) return {};
  const float m = pg.C(slot, q);
  return {pg.V(slot, q) + extra, pg.N(slot, q), m == 0.0f ? 1.0f : m};
}

const Tof_Resolution* Pattern_Resolution(int q) {
  return pcr::Pat(q).Res != 0 ? &Resolution_Files()(q).Tof : nullptr;
}

// The time-of-flight phase-pattern slot of each profile value.
int Tof_Phase_Slot(Tof_Slot s) {
  switch (s) {
    case Tof_Slot::Scale: return 1;
    case Tof_Slot::Sig2: return 3;
    case Tof_Slot::Sig1: return 4;
    case Tof_Slot::Sig0: return 5;
    case Tof_Slot::Cell_A: return 6;
    case Tof_Slot::Cell_B: return 7;
    case Tof_Slot::Cell_C: return 8;
    case Tof_Slot::Cell_D: return 9;
    case Tof_Slot::Cell_E: return 10;
    case Tof_Slot::Cell_F: return 11;
    case Tof_Slot::Alph0: return 14;
    case Tof_Slot::Xi: return 33;
    case Tof_Slot::Z1: return 34;
    case Tof_Slot::Beta0: return 35;
    case Tof_Slot::Alph1: return 36;
    case Tof_Slot::Beta1: return 37;
    case Tof_Slot::Gam2: return 46;
    case Tof_Slot::Gam1: return 47;
    case Tof_Slot::Gam0: return 48;
    case Tof_Slot::LStr: return 49;
    case Tof_Slot::Alph0t: return 60;
    case Tof_Slot::Beta0t: return 61;
    case Tof_Slot::Alph1t: return 62;
    case Tof_Slot::Beta1t: return 63;
    case Tof_Slot::Count: break;
  }
  return 0;
}

// The instrumental part of a time-of-flight width or exponential value.
float Tof_Instrumental(Tof_Slot s, const Tof_Resolution* r) {
  if (!r) return 0.0f;
  switch (s) {
    case Tof_Slot::Sig2: return r->Sig2_i;
    case Tof_Slot::Sig1: return r->Sig1_i;
    case Tof_Slot::Sig0: return r->Sig0_i;
    case Tof_Slot::Gam2: return r->Gamma2_i;
    case Tof_Slot::Gam1: return r->Gamma1_i;
    case Tof_Slot::Gam0: return r->Gamma0_i;
    case Tof_Slot::Alph0: return r->Alpha0_i;
    case Tof_Slot::Beta0: return r->Beta0_i;
    case Tof_Slot::Alph1: return r->Alpha1_i;
    case Tof_Slot::Beta1: return r->Beta1_i;
    case Tof_Slot::Alph0t: return r->Alpha0t_i;
    case Tof_Slot::Beta0t: return r->Beta0t_i;
    case Tof_Slot::Alph1t: return r->Alpha1t_i;
    case Tof_Slot::Beta1t: return r->Beta1t_i;
    default: return 0.0f;
  }
}

int Energy_Phase_Slot(Energy_Slot s) {
  switch (s) {
    case Energy_Slot::Scale: return 1;
    case Energy_Slot::U: return 3;
    case Energy_Slot::V: return 4;
    case Energy_Slot::W: return 5;
    case Energy_Slot::Cell_A: return 6;
    case Energy_Slot::Cell_B: return 7;
    case Energy_Slot::Cell_C: return 8;
    case Energy_Slot::Cell_D: return 9;
    case Energy_Slot::Cell_E: return 10;
    case Energy_Slot::Cell_F: return 11;
    case Energy_Slot::X: return 15;
    case Energy_Slot::Y: return 16;
    case Energy_Slot::Shape1: return 17;
    case Energy_Slot::Xi: return 33;
    case Energy_Slot::GauSiz: return 34;
    case Energy_Slot::Count: break;
  }
  return 0;
}

// The sample terms of a phase of a time-of-flight or energy pattern: its values as the
// sample models read them, refreshed, with the switches those models set.
void Fill_Micro_Phase(Cw_Phase& mp, int p, int q) {
  Fill_Phase_Values(mp, p, q);
  if (mp.Active) Set_Phase_Microstructure(q, p, mp);
}

template <class Phase>
void Copy_Sample_Terms(Phase& ph, const Cw_Phase& mp) {
  ph.Shift_Model = mp.Shift_Model;
  ph.Size_Active = mp.Size_Active;
  ph.Strain = mp.Strain;
  ph.Size = mp.Size;
  ph.Shift = mp.Shift;
  ph.Kvec = mp.Kvec;
}

void Fill_Tof_Phase(Tof_Phase& ph, const Cw_Phase& mp, int p, int q) {
  const Tof_Resolution* res = Pattern_Resolution(q);
  for (std::size_t s = 0; s < Tof_Slot_Count; ++s) {
    const auto slot = static_cast<Tof_Slot>(s);
    ph.p[s] = Phase_Term(p, Tof_Phase_Slot(slot), q, Tof_Instrumental(slot, res));
  }
  Copy_Sample_Terms(ph, mp);
  ph.Axial_Size = mp.Axial_Size;
  ph.Recip_Axes = mp.Recip_Axes;
}

void Fill_Energy_Phase(Energy_Phase& ph, const Cw_Phase& mp, int p, int q) {
  for (std::size_t s = 0; s < Energy_Slot_Count; ++s)
    ph.p[s] = Phase_Term(p, Energy_Phase_Slot(static_cast<Energy_Slot>(s)), q);
  Copy_Sample_Terms(ph, mp);
}

// The calibration of a time-of-flight or energy pattern: the refined shifts plus the
// initial values of the resolution data.
void Fill_Dispersive_Pattern(Cycle_Pattern& c, int q) {
  const Pattern_Instrument& in = pcr::Inst(q);
  const Tof_Resolution* res = Pattern_Resolution(q);
  const Tof_Resolution none{};
  const Tof_Resolution& r = res ? *res : none;
  if (c.Uni == 1) {
    Tof_Pattern& t = c.Tof;
    t.Zero = Global_Term(1, q);
    t.Res_Zero = r.Zero_i;
    t.Dtt1 = Global_Term(2, q, r.Dtt1_i);
    t.Dtt2 = Global_Term(3, q, r.Dtt2_i);
    t.Ztherm = Global_Term(4, q, r.Zerot_i);
    t.Dtt1t = Global_Term(5, q, r.Dtt1t_i);
    t.Dtt2t = Global_Term(6, q, r.Dtt2t_i);
    t.Xcross = Global_Term(7, q, r.xcross_i);
    t.Wcross = Global_Term(8, q, r.wcross_i);
    t.Lambda_Factor = Global_Term(9, q).value;
    t.Wdt = in.Wdt;
  } else {
    Energy_Pattern& e = c.Energy;
    e.Number = q;
    e.Zero = Global_Term(1, q, r.Zero_i);
    e.StE1 = Global_Term(2, q, r.Dtt1_i);
    e.StE2 = Global_Term(3, q, r.Dtt2_i);
    e.Wdt = in.Wdt;
  }
}

// A background read from a file (Nba 1, written positive) is transformed at every point
// with the pattern's current coefficients: Back(x) = a BackRead[(1 + c) x + d] + b.
void Set_File_Background(Cycle_Pattern& c, int q) {
  const Pattern_Header& h = pcr::Pat(q);
  Pattern_Global_Parameter_Array& pg = pcr::PG();
  Point_Background& p = c.Background;
  p.Transformed = h.Nba == 1 && h.Background_Sign > 0;
  p.a = p.Transformed ? pg.V(kFirstBackgroundSlot, q) : 1.0f;
  p.b = p.Transformed ? pg.V(kFirstBackgroundSlot + 1, q) : 0.0f;
  p.c = p.Transformed ? pg.V(kFirstBackgroundSlot + 2, q) : 0.0f;
  p.d = p.Transformed ? pg.V(kFirstBackgroundSlot + 3, q) : 0.0f;
}

void Set_Background_Model(Cycle_Pattern_Data& d, const Cycle_Pattern& c, int q) {
  const Pattern_Header& h = pcr::Pat(q);
  const Pattern_Instrument& in = pcr::Inst(q);
  const Observed_Pattern_Values& obs = Pattern_Readers()(q);
  Pattern_Global_Parameter_Array& pg = pcr::PG();
  Background_Model& m = d.Bkg;
  m.Nba = h.Nba;
  m.Nba_Sign = h.Background_Sign;
  m.Refined_Points = in.Background_Refined;
  m.b = std::span<const float>(&pg.V(kFirstBackgroundSlot, q), static_cast<std::size_t>(lim::NGL - kFirstBackgroundSlot + 1));
  m.positions = in.Background_Position;
  m.Bkpos = in.Bkpos;
  m.Xmin = c.x.empty() ? obs.THMIN : c.x.front();
  m.Xmax = c.x.empty() ? obs.THMAX : c.x.back();
  m.Step = obs.STEP;
  m.Constant_Step = obs.Constant_Step_Flag == 1;
  m.Uni = h.Uni;
  m.Lambda = in.Lambda[0];
  // The additional background profiles (MORE 2 or 3) with their refinable coefficients.
  m.Corrections = in.MORE;
  m.Profile_Count = 0;
  d.Profiles.clear();
  const Additional_Background_Table& t = Additional_Background_Profiles();
  if ((in.MORE == 2 || in.MORE == 3) && t.Allocated() && q <= t.Patterns) {
    const int nb = std::clamp(in.Background_Profile_Count, 0, t.Profiles);
    const int npts = static_cast<int>(c.x.size());
    d.Profiles.assign(static_cast<std::size_t>(nb) * static_cast<std::size_t>(npts), 0.0f);
    for (int b = 1; b <= nb; ++b)
      for (int i = 1; i <= npts && i <= t.Points; ++i)
        d.Profiles[static_cast<std::size_t>(b - 1) * static_cast<std::size_t>(npts) + static_cast<std::size_t>(i - 1)] =
            const_cast<Additional_Background_Table&>(t)(i, b, q);
    m.Profile_Count = nb;
  }
  m.profiles = d.Profiles;
  m.Job = h.Job;
  m.Max_Observed = obs.Y_Max;
  bool table = false;
  Set_Background_Flags(m, const_cast<Cycle_Pattern&>(c).Recompute_Bkg, table);
}

// The reflections of the pattern from the run's arrays, phase by phase.
void Fill_Reflections(Cycle_Pattern& c, Cycle_Pattern_Data& d, int q) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  int total = 0;
  for (int p = 1; p <= Phase_Count(); ++p) total += std::max(Reflection_Count()(p, q), 0);
  const int max_reflx = static_cast<int>(a.MLT.Allocated() ? a.MLT.Extent(0) : 0);
  total = std::min(total, max_reflx);
  c.Refl.clear();
  c.Tof_Refl.clear();
  d.Special.clear();
  // (place in the pattern's reflections, place in the special list)
  std::vector<std::pair<std::size_t, std::size_t>> special;
  const bool marks = a.SPEC_REF.Allocated() && a.ICOD.Allocated() && c.Uni != 2;
  const int nph = static_cast<int>(d.Micro.empty() ? c.Phases.size() : d.Micro.size());
  for (int n = 1; n <= total; ++n) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(n, q));
    if (f.phase < 1 || f.phase > nph) continue;
    // A reflection with its own values: ICOD is the first of its five slots.
    if (marks && Is_True(a.SPEC_REF(n, q))) {
      const int s = a.ICOD(n, q);
      if (s >= 1 && s + 4 <= lim::MPAR) {
        special.emplace_back(c.Uni == 1 ? c.Tof_Refl.size() : c.Refl.size(), d.Special.size());
        d.Special.push_back({f.phase, s, {}});
      }
    }
    Tof_Reflection r;
    r.Entry = n;
    r.Phase = f.phase;
    r.K = f.wavelength == 2 ? 2 : 1;
    r.h = f.h;
    r.k = f.k;
    r.l = f.l;
    r.Kvec = a.IHKL(n, q);
    r.Multiplicity = static_cast<float>(a.MLT(n, q));
    r.GGI = a.GGI(n, q);
    r.CCI = a.CCI(n, q);
    r.SL_I = a.SL_I(n, q);
    r.DL_I = a.DL_I(n, q);
    if (c.Uni == 1 || c.Uni == 2) {
      r.K = 1;
      if (c.Uni == 1) {
        r.ALFI = a.ALFI(n, q);
        r.BETI = a.BETI(n, q);
      }
      c.Tof_Refl.push_back(r);
    } else {
      c.Refl.push_back(r);
    }
  }
  for (const auto& [j, k] : special) {
    const std::array<Refined_Term, 5>* v = &d.Special[k].v;
    if (c.Uni == 1)
      c.Tof_Refl[j].Special = v;
    else
      c.Refl[j].Special = v;
  }
  d.Corr.assign(static_cast<std::size_t>(total) + 1, 1.0f);
  d.Final_Strf.assign(std::max(c.Refl.size(), c.Tof_Refl.size()), {});
  d.Magnetic.assign(static_cast<std::size_t>(total) + 1, 0.0f);
  d.Has_Magnetic.assign(static_cast<std::size_t>(total) + 1, 0);
}

// The five values of every special reflection of the pattern from the current model.
void Fill_Special_Values(Cycle_Pattern_Data& d) {
  for (Cycle_Pattern_Data::Special_Values& s : d.Special)
    for (int i = 0; i < 5; ++i) s.v[static_cast<std::size_t>(i)] = Phase_Term(s.Phase, s.Slot + i, d.Pattern);
}

// A constant-wavelength pattern in an optimised calculation mode takes the mode's routines;
// each phase's structure factor comes through its dispatch record.
void Build_Mode_Records(Cycle_Pattern& c, Cycle_Pattern_Data& d, int q) {
  Mode_Records& m = c.Mode;
  m = Mode_Records{};
  if (c.Uni != 0) return;
  m.Road = Road_Of_Mode(Pattern_Calculation_Modes()[static_cast<std::size_t>(q)]);
  if (m.Road == Cw_Mode_Road::General) return;
  m.Phases.assign(c.Phases.size(), Pv_Phase{});
  m.Strf.clear();
  for (std::size_t pi = 0; pi < d.Models.size(); ++pi)
    m.Strf.push_back(d.Has_Strf[pi] || d.Dispatched[pi] ? Model_Strf_Function(d.Models[pi], q) : Strf_Function{});
}

// The intensity of every reflection entry of the pattern as the model's arrays hold it, for
// the optimised calculation modes.
void Hold_Intensities(Mode_Records& m, const Cycle_Pattern_Data& d) {
  const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const int q = d.Pattern;
  const std::size_t n = d.Corr.size();
  m.FF_Held.assign(n, 0.0f);
  for (std::size_t e = 1; e < n; ++e) {
    const auto ei = static_cast<std::int64_t>(e);
    if (a.FF.Allocated() && ei <= a.FF.Extent(0) && q <= a.FF.Extent(1)) m.FF_Held[e] = a.FF(ei, q);
  }
}

// The mode records from the general ones just refreshed, with the sample models, the
// corrections and the structure-factor description of each phase, and what the modes hold
// per reflection: the intensity factor L of the reflection list, the intensity of a
// profile-matching phase and the stored structure-factor phase.
void Refresh_Mode_Records(Cycle_Pattern& c, Cycle_Pattern_Data& d) {
  Mode_Records& m = c.Mode;
  if (m.Road == Cw_Mode_Road::General) return;
  const int q = d.Pattern;
  Mode_Pattern_From_Cw(c.Pat, d.npar, c.Job, m.Pat, m.Point);
  for (std::size_t pi = 0; pi < c.Phases.size() && pi < m.Phases.size(); ++pi) {
    const int p = static_cast<int>(pi) + 1;
    Pv_Phase& ph = m.Phases[pi];
    Mode_Phase_From_Cw(c.Phases[pi], p, ph);
    if (!ph.Contributes) continue;
    const Phase_Record& rec = Phase(p);
    const Phase_Profile_Record& pr = Profile_Of(p);
    ph.PO = d.PO[pi];
    ph.Str = rec.Str;
    ph.Size_Model = pr.Size_Model;
    ph.ModS = rec.Sol != 0 ? pr.ModS : 0;
    if (m.Road == Cw_Mode_Road::Pseudo_Voigt) {
      ph.Strain = Strain_Model_From_Model(q, p);
      ph.Size = Size_Model_From_Model(q, p);
      ph.Shift = Shift_Model_From_Model(q, p);
    }
    // Independent atoms get their dispatch record here; the other jobs have theirs.
    if (d.Has_Strf[pi]) Strf_Phase_Model_From_Model(p, q, d.Strf[pi], d.Models[pi]);
    const Strf_Phase_Codes& codes = d.Models[pi].Codes;
    ph.Description.Isy = codes.Isy;
    ph.Description.Hel = codes.Hel;
    ph.Description.MagMat = codes.MagMat;
    ph.Description.Nvk = codes.Nvk;
    ph.Description.Kvec_Magnetic = d.Models[pi].Kvec_Magnetic;
  }
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const std::size_t n = d.Corr.size();
  m.L.assign(n, 1.0f);
  m.Fhasen.assign(n, 0.0f);
  for (std::size_t e = 1; e < n; ++e) {
    const auto ei = static_cast<std::int64_t>(e);
    if (a.REFS.Allocated() && ei <= a.REFS.Extent(0) && q <= a.REFS.Extent(2)) m.L[e] = a.REFS(ei, 3, q);
    if (a.FHASEN.Allocated() && ei <= a.FHASEN.Extent(0) && q <= a.FHASEN.Extent(1)) m.Fhasen[e] = a.FHASEN(ei, q);
  }
  Hold_Intensities(m, d);
}

// A pattern of integrated intensities: some phase has |Irf| 4 for it, or the run simulates
// single-crystal data.
bool Integrated_Pattern(int q) {
  const Pcr_Model& m = Pcr_Model_State();
  if (m.Head.Cry == 4) return true;
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  for (int p = 1; p <= nph; ++p)
    if (std::abs(m.Phases[static_cast<std::size_t>(p - 1)].Irf[static_cast<std::size_t>(q - 1)]) == 4) return true;
  return false;
}

// The model has twin domains: its integrated intensities are scaled by domain fractions.
bool Twinned_Model() {
  const Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  for (int p = 1; p <= nph; ++p)
    if (m.Phases[static_cast<std::size_t>(p - 1)].N_Domains > 0) return true;
  return false;
}

void Build_Pattern(Cycle_Pattern& c, Cycle_Pattern_Data& d, int q, int npar) {
  const Pattern_Header& h = pcr::Pat(q);
  const Pattern_Files& files = pcr::Files(q);
  const Observed_Pattern_Values& obs = Pattern_Readers()(q);
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  d.Pattern = q;
  d.npar = npar;
  c.Number = q;
  c.Job = h.Job;
  c.Uni = h.Uni;
  c.W_PAT = files.W_PAT;
  c.Weight_Factor = Normal_Equation_Weight(q);
  c.Iwg = h.Iwg;
  const auto& w = files.Wght.coeff;
  c.Wght = {w[0], w[1], w[3], w[5]};
  d.Uni = h.Uni;
  d.Integrated = Integrated_Pattern(q);
  if (d.Integrated) {
    // The intensity pass reads the observations and the model where the set-up left them.
    d.Built = files.Flag == 1;
    c.Refined = d.Built;
    c.Integrated = true;
    c.Twinned = Twinned_Model();
    c.Uni = h.Uni;   // 10: Laue data
    return;
  }
  d.Built = (h.Uni == 0 || h.Uni == 1 || h.Uni == 2) && !h.Int && files.Flag == 1;
  c.Refined = d.Built;
  if (!d.Built) {
    if (files.Flag == 1)
      Write_Screen_Line(fortio::Format("(A,I3)", " => Pattern not refined by the profile cycles of this run: ", q));
    return;
  }
  const int npts = std::clamp(obs.NPTS, 0, static_cast<int>(pa.TXV.Allocated() ? pa.TXV.Extent(0) : 0));
  c.x.resize(static_cast<std::size_t>(npts));
  c.y.resize(static_cast<std::size_t>(npts));
  c.var.resize(static_cast<std::size_t>(npts));
  c.bk.resize(static_cast<std::size_t>(npts));
  for (int i = 1; i <= npts; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    c.x[k] = pa.TXV(i, q);
    c.y[k] = pa.Y(i, q);
    c.var[k] = pa.VAR(i, q);
    c.bk[k] = pa.BK(i, q);
  }
  if (std::abs(h.Job) >= 2 && h.Job != 4) {
    c.y.clear();
    c.var.clear();
  }
  if (h.Iwg == 1) {
    c.iww.resize(static_cast<std::size_t>(npts));
    for (int i = 1; i <= npts; ++i) c.iww[static_cast<std::size_t>(i - 1)] = static_cast<float>(pa.IWW(i, q));
  }
  c.Windows.Uni = h.Uni;
  c.Windows.Constant_Step = obs.Constant_Step_Flag == 1;
  c.Windows.Thmin = c.x.empty() ? obs.THMIN : c.x.front();
  c.Windows.Step = obs.STEP;
  c.Windows.Excluded.clear();
  const Pattern_Instrument& in = pcr::Inst(q);
  for (int e = 0; e < h.Nex && e < static_cast<int>(in.Excluded.size()); ++e)
    c.Windows.Excluded.emplace_back(in.Excluded[static_cast<std::size_t>(e)][0], in.Excluded[static_cast<std::size_t>(e)][1]);
  c.Windows.MaxOVERL = std::max(Dims().Dimension_Limits.MaxOVERL, 1);
  c.Windows.Thmax = c.x.empty() ? obs.THMAX : c.x.back();
  c.Ls2 = h.Ls2;
  c.Ls3 = h.Ls3;
  c.Reflection_Listing = Write_Ordered_Reflections;
  c.Background.Constant_Step = c.Windows.Constant_Step;
  c.Background.Thmin = c.Windows.Thmin;
  c.Background.Step = obs.STEP;

  const int nph = Phase_Count();
  c.Phases.assign(static_cast<std::size_t>(nph), Cw_Phase{});
  d.Strf.assign(static_cast<std::size_t>(nph), Strf_Phase{});
  d.PO.assign(static_cast<std::size_t>(nph), PO_Settings{});
  d.Has_Strf.assign(static_cast<std::size_t>(nph), 0);
  d.Dispatched.assign(static_cast<std::size_t>(nph), 0);
  d.Views.clear();
  d.Views.resize(static_cast<std::size_t>(nph));
  d.Models.assign(static_cast<std::size_t>(nph), Strf_Phase_Model{});
  for (int p = 1; p <= nph; ++p) {
    Cw_Phase& ph = c.Phases[static_cast<std::size_t>(p - 1)];
    const Phase_Record& rec = Phase(p);
    ph.Npr = Phase_Npr(p, q);
    ph.Jbt = rec.Jbt;
    ph.Active = Contributes(p, q);
    ph.Ph_Shift = rec.Pp[static_cast<std::size_t>(q - 1)].Ph_Shift != 0;
    d.Has_Strf[static_cast<std::size_t>(p - 1)] = ph.Active && Nuclear_Job(rec.Jbt) && rec.Nat > 0;
    if (ph.Active && Dispatched_Job(rec.Jbt) && rec.Nat > 0) {
      d.Dispatched[static_cast<std::size_t>(p - 1)] = 1;
      d.Views[static_cast<std::size_t>(p - 1)] = std::make_shared<Strf_Phase_Views>();
    }
  }
  d.Micro.clear();
  c.Tof_Phases.clear();
  c.Energy_Phases.clear();
  if (h.Uni == 1 || h.Uni == 2) {
    // The phases live in the records of their kind; the constant-wavelength ones serve the
    // sample models.
    d.Micro = std::move(c.Phases);
    c.Phases.clear();
    for (const Cw_Phase& mp : d.Micro) {
      if (h.Uni == 1) {
        Tof_Phase t;
        t.Npr = mp.Npr;
        t.Jbt = mp.Jbt;
        t.Active = mp.Active;
        c.Tof_Phases.push_back(t);
      } else {
        Energy_Phase e;
        e.Npr = mp.Npr;
        e.Jbt = mp.Jbt;
        e.Active = mp.Active;
        c.Energy_Phases.push_back(e);
      }
    }
  }
  d.LP = LP_Settings_Of_Pattern(q);
  Build_Mode_Records(c, d, q);
  Fill_Reflections(c, d, q);
  Set_Background_Model(d, c, q);
  d.Work.assign(static_cast<std::size_t>(std::max(npar, 0)), 0.0f);

  Cycle_Pattern_Data* dp = &d;
  const Cycle_Pattern* pass = &c;
  const std::vector<Cw_Phase>* phases = h.Uni == 0 ? &c.Phases : &d.Micro;
  c.Intensity = [dp, pass, phases](int index, const Cw_Reflection& r, float s2, std::vector<std::pair<int, float>>& dI) -> float {
    const auto pi = static_cast<std::size_t>(r.Phase - 1);
    const Cw_Phase& ph = (*phases)[pi];
    // Each thread of a parallel pass has its own derivative row.
    thread_local std::vector<float> own;
    std::vector<float>& work = dp->Defer_Corr ? own : dp->Work;
    if (dp->Defer_Corr) work.resize(dp->Work.size());
    std::fill(work.begin(), work.end(), 0.0f);
    float I = 0.0f;
    if (dp->Has_Strf[pi]) {
      const Strf_Phase& sp = dp->Strf[pi];
      const std::array<double, 3> hkl{static_cast<double>(r.h), static_cast<double>(r.k), static_cast<double>(r.l)};
      const auto j = static_cast<std::size_t>(index);
      // A pass that keeps no derivatives (the final profile, the passes of the free
      // intensities) takes the value alone.
      const std::span<float> deriv = pass->Peak_Derivatives ? std::span<float>(work) : std::span<float>();
      const bool value_only = !(sp.Derivatives && !deriv.empty());
      if (dp->Keep_Final_Strf && value_only && !sp.Form_Factor && j < dp->Final_Strf.size() && s2 > 0.0f) {
        // The reflection's d-spacing is the peak's, 1 / sqrt(4 s2). (A form-factor model reads
        // the model's slots in place: the end of the run forms its phases' values itself.)
        const float dsp = 1.0f / std::sqrt(4.0f * s2);
        const double ss_end = 0.25 / (static_cast<double>(dsp) * dsp);
        const std::array<Strf_Result, 2> two = Calc_Strf_Nuclear_Two(sp, hkl, static_cast<double>(s2), ss_end);
        I = static_cast<float>(two[0].fc2);
        dp->Final_Strf[j] = {dp->Strf_Generation, r.Phase, {r.h, r.k, r.l}, ss_end, two[1].ASFA, two[1].BSFA};
      } else {
        I = static_cast<float>(Calc_Strf_Nuclear(sp, hkl, static_cast<double>(s2), 0.0, 0.0, deriv).fc2);
      }
    } else if (dp->Dispatched[pi]) {
      const Reflection_Vector v = Vector_Of<Cw_Slot>(r, ph);
      Strf_Reflection sr;
      sr.Ipat = dp->Pattern;
      sr.Iref = std::max(r.Entry, 1);
      sr.Hkl = {v.h, v.k, v.l};
      sr.Hkl_Int = {r.h, r.k, r.l};
      sr.Ss = static_cast<double>(s2);
      sr.Ihkl = r.Kvec;
      // An energy-dispersive pattern takes only the members of its own road.
      const Strf_Road road = dp->Uni == 2 ? Strf_Road::Energy_Dispersive : Strf_Road::Refinement;
      const Reflection_Strf_Result res = Calc_Reflection_Strf(dp->Models[pi], sr, road, work, false);
      if (res.Computed) {
        I = static_cast<float>(res.fc2);
        // The magnetic part kept apart; a reflection without one (a satellite of a nuclear
        // and magnetic phase) leaves its entry as it was.
        if (res.Job.Keep_Magnetic_Part && r.Entry > 0 && static_cast<std::size_t>(r.Entry) < dp->Magnetic.size()) {
          dp->Magnetic[static_cast<std::size_t>(r.Entry)] = static_cast<float>(res.Magnetic_Part);
          dp->Has_Magnetic[static_cast<std::size_t>(r.Entry)] = 1;
        }
      } else if (r.Entry > 0) {
        I = Dims().Arrays.Reflection_Arrays.FF(r.Entry, dp->Pattern);
      }
    } else if (r.Entry > 0) {
      // A phase whose intensities are free keeps the one it holds.
      I = Dims().Arrays.Reflection_Arrays.FF(r.Entry, dp->Pattern);
    }
    PO_Reflection pr;
    pr.Q = 4.0f * s2;
    pr.S2 = s2;
    pr.H = {static_cast<float>(r.h), static_cast<float>(r.k), static_cast<float>(r.l)};
    pr.M = Correction_Metric(ph);
    const float lambda = r.K == 2 ? pcr::Inst(dp->Pattern).Lambda[1] : pcr::Inst(dp->Pattern).Lambda[0];
    pr.Sin2 = s2 * lambda * lambda;
    pr.D = pr.Q > 0.0f ? 1.0f / std::sqrt(pr.Q) : 0.0f;
    pr.FF = I;
    float corr = 1.0f;
    if (dp->Uni == 1)
      Calc_PO_Tof(dp->PO[pi], pr, corr, I, work, !work.empty());
    else if (dp->Uni == 2)
      Calc_PO_Energy(dp->PO[pi], pr, corr, I, work, !work.empty());
    else
      Calc_PO_Cw(dp->PO[pi], r.K, pr, corr, I, work, !work.empty());
    if (r.Entry > 0 && static_cast<std::size_t>(r.Entry) < dp->Corr.size()) {
      const auto j = static_cast<std::size_t>(index);
      if (!dp->Defer_Corr)
        dp->Corr[static_cast<std::size_t>(r.Entry)] = corr;
      else if (j < dp->Corr_Pending.size()) {
        dp->Corr_Pending[j] = corr;
        dp->Corr_Set[j] = 1;
      }
    }
    for (std::size_t n = 0; n < work.size(); ++n)
      if (work[n] != 0.0f) dI.push_back({static_cast<int>(n) + 1, work[n]});
    return I;
  };
  // Whether the peaks may run on several threads is settled with the views (Refresh).
  c.Parallel_Peaks = false;
  c.Peak_Pass = [dp, &c](bool begin) {
    if (begin) {
      dp->Defer_Corr = true;
      dp->Corr_Pending.assign(c.Refl.size(), 1.0f);
      dp->Corr_Set.assign(c.Refl.size(), 0);
      return;
    }
    dp->Defer_Corr = false;
    for (std::size_t j = 0; j < c.Refl.size() && j < dp->Corr_Set.size(); ++j)
      if (dp->Corr_Set[j]) dp->Corr[static_cast<std::size_t>(c.Refl[j].Entry)] = dp->Corr_Pending[j];
  };
  c.Angle_Factor = [dp](const Cw_Reflection& r, float s, float co, float tt) {
    return Calc_LP_Factor(dp->LP, r.Phase, s * s, s, co, tt, r.K);
  };
  // Time of flight and energy: the multiplicity times the factor at the reflection's
  // current d-spacing (the intensity correction read at its calibrated position).
  const Cycle_Pattern* cp = &c;
  c.Tof_Factor = nullptr;
  if (h.Uni == 1 || h.Uni == 2)
    c.Tof_Factor = [dp, cp](const Tof_Reflection& r, float dsp) {
      float x = 0.0f;
      if (dp->Uni == 1)
        x = cp->Tof.Zero.value + cp->Tof.Res_Zero + cp->Tof.Dtt1.value * dsp + cp->Tof.Dtt2.value * dsp * dsp;
      else if (dsp > 0.0f)
        x = cp->Energy.Zero.value + cp->Energy.StE1.value / dsp + cp->Energy.StE2.value / (dsp * dsp);
      return r.Multiplicity * Calc_LP_Factor(dp->LP, r.Phase, dsp, 0.0f, 0.0f, x, 1);
    };
  Pattern_Global_Parameter_Array& pg = pcr::PG();
  d.Background_Terms.clear();
  for (int slot = kFirstBackgroundSlot; slot <= lim::NGL; ++slot)
    if (const int n = pg.N(slot, q); n >= 1 && n <= npar)
      d.Background_Terms.push_back({slot - kFirstBackgroundSlot + 1, n, pg.C(slot, q)});
  if (d.Background_Terms.empty()) {
    c.Background_Derivatives = nullptr;
  } else {
    c.Background_Derivatives = [dp, &c](int i, float, std::span<float> deriv) {
      Add_Background_Derivatives(*dp, c, i, deriv);
    };
  }
}

}  // namespace

Cycle_Phase_Sources& Cycle_Phase_Source() {
  static Cycle_Phase_Sources s{Strf_Phase_From_Model, PO_Settings_From_Model};
  return s;
}

void Add_Background_Derivatives(const Cycle_Pattern_Data& d, const Cycle_Pattern& c, int i, std::span<float> deriv) {
  if (d.Background_Terms.empty()) return;
  const std::span<const float> x = c.x;
  auto add = [&](const std::vector<float>& dd) {
    for (const Cycle_Pattern_Data::Background_Term& t : d.Background_Terms) {
      const auto k = static_cast<std::size_t>(t.k - 1);
      if (k < dd.size() && static_cast<std::size_t>(t.number) <= deriv.size())
        deriv[static_cast<std::size_t>(t.number - 1)] += t.mult * dd[k];
    }
  };
  thread_local std::vector<float> dd;
  if (c.Background.Transformed) {
    // A background read from a file: the derivatives of a BackRead[(1 + c) x + d] + b with
    // respect to a, b, c and d, the first four coefficients.
    const Transformed_Background_Derivatives r = Transformed_Background_Derivative(c.Background, c.x, c.bk, i + 1);
    dd.assign(4, 0.0f);
    dd[0] = r.da;
    dd[1] = r.db;
    dd[2] = r.dc;
    dd[3] = r.dd;
  } else if (d.Bkg.Refined_Points) {
    dd.assign(static_cast<std::size_t>(std::max(d.Bkg.Nba, 0)), 0.0f);
    if (dd.empty()) return;
    Point_List_Derivatives(d.Bkg, x, i + 1, dd);
  } else {
    // The routine clears the whole row itself.
    dd.resize(static_cast<std::size_t>(lim::NGL));
    Background_Coefficient_Derivatives(d.Bkg, x[static_cast<std::size_t>(i)], i + 1, static_cast<int>(x.size()), dd);
  }
  add(dd);
}

void Build_Cycle_Run(Cycle_Run& run, int npar) {
  const int npatt = std::clamp(pcr::H().NPATT, 1, NPATT);
  run.npar = npar;
  Stored_Backgrounds().fill(Point_Background{});
  run.Patterns.assign(static_cast<std::size_t>(npatt), Cycle_Pattern{});
  run.Data.assign(static_cast<std::size_t>(npatt), Cycle_Pattern_Data{});
  // The magnetic parts of this run's reflections start from nothing.
  Allocate_Magnetic_Parts();
  for (int q = 1; q <= npatt; ++q)
    Build_Pattern(run.Patterns[static_cast<std::size_t>(q - 1)], run.Data[static_cast<std::size_t>(q - 1)], q, npar);
  Refresh_Cycle_Run(run);
  // The background each pattern is fitted with is that of the values the records are built
  // from (records built anew during the cycles, on a list generated again, keep the live plot's
  // picture of a file background transformed).
  for (std::size_t k = 0; k < run.Patterns.size(); ++k)
    if (run.Data[k].Built && !run.Data[k].Integrated) Stored_Backgrounds()[k] = run.Patterns[k].Background;
}

namespace {

void Refresh_Dispersive(Cycle_Pattern& c, Cycle_Pattern_Data& d, const Cycle_Phase_Sources& src) {
  const int q = d.Pattern;
  Fill_Dispersive_Pattern(c, q);
  for (int p = 1; p <= static_cast<int>(d.Micro.size()); ++p) {
    const auto pi = static_cast<std::size_t>(p - 1);
    Cw_Phase& mp = d.Micro[pi];
    Fill_Micro_Phase(mp, p, q);
    if (d.Uni == 1)
      Fill_Tof_Phase(c.Tof_Phases[pi], mp, p, q);
    else
      Fill_Energy_Phase(c.Energy_Phases[pi], mp, p, q);
    if (!mp.Active) continue;
    if (d.Has_Strf[pi] && src.Strf) src.Strf(p, q, d.Strf[pi]);
    if (d.Dispatched[pi]) Strf_Phase_Model_From_Model(p, q, *d.Views[pi], d.Models[pi]);
    if (src.Corrections) d.PO[pi] = src.Corrections(q, p);
  }
  for (Tof_Reflection& r : c.Tof_Refl) {
    const Cw_Phase& mp = d.Micro[static_cast<std::size_t>(r.Phase - 1)];
    if (mp.Active) Set_Reflection_Microstructure(q, r.Phase, mp, r);
  }
  Fill_Special_Values(d);
  if (c.Recompute_Bkg) Compute_Background(d.Bkg, c.x, c.bk);
}

}  // namespace

void Refresh_Cycle_Run(Cycle_Run& run) {
  const Cycle_Phase_Sources& src = Cycle_Phase_Source();
  for (std::size_t k = 0; k < run.Patterns.size(); ++k) {
    Cycle_Pattern& c = run.Patterns[k];
    Cycle_Pattern_Data& d = run.Data[k];
    if (!d.Built || d.Integrated) continue;
    const int q = d.Pattern;
    ++d.Strf_Generation;   // the structure factors kept for the end of the run no longer hold
    Set_Parameter_Usage(c, q);
    Set_File_Background(c, q);
    if (d.Uni == 1 || d.Uni == 2) {
      Refresh_Dispersive(c, d, src);
      continue;
    }
    Fill_Pattern_Values(c, q);
    for (int p = 1; p <= static_cast<int>(c.Phases.size()); ++p) {
      const auto pi = static_cast<std::size_t>(p - 1);
      Fill_Phase_Values(c.Phases[pi], p, q);
      if (!c.Phases[pi].Active) continue;
      Set_Phase_Microstructure(q, p, c.Phases[pi]);
      if (d.Has_Strf[pi] && src.Strf) src.Strf(p, q, d.Strf[pi]);
      if (d.Dispatched[pi]) Strf_Phase_Model_From_Model(p, q, *d.Views[pi], d.Models[pi]);
      if (src.Corrections) d.PO[pi] = src.Corrections(q, p);
    }
    for (Cw_Reflection& r : c.Refl) {
      const Cw_Phase& ph = c.Phases[static_cast<std::size_t>(r.Phase - 1)];
      if (ph.Active) Set_Reflection_Microstructure(q, r.Phase, ph, r);
    }
    Fill_Special_Values(d);
    Refresh_Mode_Records(c, d);
    if (c.Recompute_Bkg) Compute_Background(d.Bkg, c.x, c.bk);
    // The nuclear structure factors keep no shared state: their reflections may run on
    // several threads. The other members prepare parts of their views at their first call,
    // and a form-factor model reads its slots in place: those phases keep the peaks on one
    // thread.
    // The rigid-body view is prepared whole before the first reflection: it runs on threads.
    c.Parallel_Peaks = true;
    for (std::size_t k = 0; k < d.Dispatched.size(); ++k)
      if (d.Dispatched[k] && !(k < d.Models.size() && d.Models[k].Rigid != nullptr && !d.Models[k].Rigid->Base.Form_Factor))
        c.Parallel_Peaks = false;
    for (std::size_t k = 0; k < d.Strf.size() && k < d.Has_Strf.size(); ++k)
      if (d.Has_Strf[k] && d.Strf[k].Form_Factor) c.Parallel_Peaks = false;
  }
}

namespace {

// The reflection arrays of the pattern in the order of the record's reflections; the
// record's entries follow.
template <class Reflection>
void Reorder_Entries(std::vector<Reflection>& refl, Cycle_Pattern_Data& d) {
  const std::size_t n = refl.size();
  bool in_order = true;
  for (std::size_t j = 0; j < n && in_order; ++j) in_order = refl[j].Entry == static_cast<int>(j) + 1;
  if (in_order) return;
  // Only a record that holds every entry of the pattern once can reorder the arrays.
  std::vector<int> p(n);
  std::vector<char> seen(n, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const int e = refl[j].Entry;
    if (e < 1 || static_cast<std::size_t>(e) > n || seen[static_cast<std::size_t>(e - 1)]) return;
    seen[static_cast<std::size_t>(e - 1)] = 1;
    p[j] = e - 1;
  }
  const Pattern_Header& h = pcr::Pat(d.Pattern);
  Sort_Arrays_Choice choice;
  choice.Profile_Widths = true;
  choice.Resolution = true;
  choice.Tof = h.Uni == 1;
  Reorder_Reflection_Range(Dims().Arrays.Reflection_Arrays, d.Pattern, 1, p, choice);
  std::vector<float> corr(d.Corr.size(), 1.0f), mag(d.Magnetic.size(), 0.0f);
  std::vector<char> has(d.Has_Magnetic.size(), 0);
  for (std::size_t j = 0; j < n; ++j) {
    const auto e = static_cast<std::size_t>(refl[j].Entry);
    if (e < d.Corr.size() && j + 1 < corr.size()) corr[j + 1] = d.Corr[e];
    if (e < d.Magnetic.size() && j + 1 < mag.size() && e < d.Has_Magnetic.size() && j + 1 < has.size()) {
      mag[j + 1] = d.Magnetic[e];
      has[j + 1] = d.Has_Magnetic[e];
    }
    refl[j].Entry = static_cast<int>(j) + 1;
  }
  d.Corr = std::move(corr);
  d.Magnetic = std::move(mag);
  d.Has_Magnetic = std::move(has);
}

}  // namespace

void Store_Cycle_Results(Cycle_Run& run) {
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const std::int64_t max_reflx = a.MLT.Allocated() ? a.MLT.Extent(0) : 0;
  for (std::size_t k = 0; k < run.Patterns.size(); ++k) {
    Cycle_Pattern& c = run.Patterns[k];
    Cycle_Pattern_Data& d = run.Data[k];
    if (!d.Built || d.Integrated) continue;
    const int q = d.Pattern;
    if (q >= 1 && q <= NPATT) Stored_Backgrounds()[static_cast<std::size_t>(q - 1)] = c.Background;
    const bool dispersive = d.Uni == 1 || d.Uni == 2;
    // The optimised modes leave the corrections and magnetic parts with their peaks.
    if (!dispersive && c.Mode.Road != Cw_Mode_Road::General)
      for (std::size_t j = 0; j < c.Refl.size() && j < c.Mode.Peaks.size(); ++j) {
        const Peak_Output& pk = c.Mode.Peaks[j];
        const auto e = static_cast<std::size_t>(std::max(c.Refl[j].Entry, 0));
        if (!pk.Computed || e < 1 || e >= d.Corr.size()) continue;
        d.Corr[e] = pk.CORR;
        if (pk.Has_Magnetic && e < d.Magnetic.size() && e < d.Has_Magnetic.size()) {
          d.Magnetic[e] = pk.Magnetic;
          d.Has_Magnetic[e] = 1;
        }
      }
    if (dispersive)
      Reorder_Entries(c.Tof_Refl, d);
    else
      Reorder_Entries(c.Refl, d);
    // The entry of the reflection at place f of the cycles' order (0: none).
    auto entry = [&](int f) {
      if (f < 0) return 0;
      const auto k = static_cast<std::size_t>(f);
      if (dispersive) return k < c.Tof_Refl.size() ? c.Tof_Refl[k].Entry : 0;
      return k < c.Refl.size() ? c.Refl[k].Entry : 0;
    };
    const bool table = c.Table.First.size() == c.x.size();
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      const auto n = static_cast<std::int64_t>(i) + 1;
      if (i < c.yc.size()) pa.YC(n, q) = c.yc[i];
      if (i < c.bk.size()) pa.BK(n, q) = c.bk[i];
      if (!table || !pa.KR.Allocated()) continue;
      // first + MaxREFLX * last, MaxREFLX for an excluded point, 0 for none.
      std::int64_t kr = 0;
      if (c.Table.Excluded[i]) {
        kr = max_reflx;
      } else if (c.Table.Has(static_cast<int>(i))) {
        const int f = c.Table.First[i], l = c.Table.Last[i];
        kr = entry(f) + max_reflx * entry(l);
      }
      pa.KR(n, q) = static_cast<std::int32_t>(std::clamp<std::int64_t>(kr, 0, INT32_MAX));
    }
    // The magnetic parts kept apart, in their own array (no point array holds them).
    for (std::size_t e = 1; e < d.Has_Magnetic.size() && e < d.Magnetic.size(); ++e)
      if (d.Has_Magnetic[e]) Store_Magnetic_Part(q, static_cast<int>(e), d.Magnetic[e]);
    // FF holds the squared structure factor, CORR the corrections it was multiplied by.
    auto store_intensity = [&](int e, float ff) {
      const float corr = static_cast<std::size_t>(e) < d.Corr.size() ? d.Corr[static_cast<std::size_t>(e)] : 1.0f;
      a.CORR(e, q) = corr;
      a.FF(e, q) = corr != 0.0f ? ff / corr : ff;
    };
    if (d.Uni == 1) {
      for (std::size_t j = 0; j < c.Tof_Refl.size() && j < c.Tof_Peaks.size(); ++j) {
        const Tof_Peak& pk = c.Tof_Peaks[j];
        const int e = c.Tof_Refl[j].Entry;
        if (!pk.Computed || e < 1) continue;
        a.REFS(e, 1, q) = pk.H;
        a.REFS(e, 2, q) = pk.T0;
        a.REFS(e, 4, q) = pk.d;
        a.REFS(e, 5, q) = pk.Alpha;
        a.REFS(e, 6, q) = pk.Beta;
        a.HALFG(e, q) = pk.Sigma2;
        a.HALFL(e, q) = pk.Gamma;
        a.GAM(e, q) = pk.Eta;
        store_intensity(e, pk.FF);
      }
      continue;
    }
    if (d.Uni == 2) {
      for (std::size_t j = 0; j < c.Tof_Refl.size() && j < c.Energy_Peaks.size(); ++j) {
        const Energy_Peak& pk = c.Energy_Peaks[j];
        const int e = c.Tof_Refl[j].Entry;
        if (!pk.Computed || e < 1) continue;
        a.REFS(e, 1, q) = pk.H;
        a.REFS(e, 2, q) = pk.E0;
        a.REFS(e, 4, q) = pk.d;
        a.HALFG(e, q) = pk.HG;
        a.HALFL(e, q) = pk.HL;
        a.GAM(e, q) = pk.Eta;
        store_intensity(e, pk.FF);
      }
      continue;
    }
    for (std::size_t j = 0; j < c.Refl.size() && j < c.Peaks.size(); ++j) {
      const Cw_Peak& pk = c.Peaks[j];
      const int e = c.Refl[j].Entry;
      if (!pk.Computed || e < 1) continue;
      a.REFS(e, 1, q) = pk.H;
      a.REFS(e, 2, q) = pk.T_B;
      a.HALFG(e, q) = pk.HG;
      a.HALFL(e, q) = pk.HL;
      a.GAM(e, q) = pk.Eta;
      // Column 4 holds sin^2(theta) at the final cell, so that the d-spacings of the
      // outputs are those of the refined cell.
      const float lambda = pcr::Inst(q).Lambda[c.Refl[j].K == 2 ? 1 : 0];
      if (pk.d > 0.0f && lambda > 0.0f) a.REFS(e, 4, q) = (lambda / (2.0f * pk.d)) * (lambda / (2.0f * pk.d));
      // The angle factor of a free intensity at the final cell too: the intensities that the
      // reflection files give from the observed profile are divided by the factor that the
      // profile was computed with.
      const int ph = c.Refl[j].Phase;
      if (ph >= 1 && static_cast<std::size_t>(ph) <= c.Phases.size() && std::abs(c.Phases[static_cast<std::size_t>(ph - 1)].Jbt) == 2)
        a.REFS(e, 3, q) = pk.Intensity_Factor;
      // FF holds the squared structure factor, CORR the corrections it was multiplied by.
      const float corr = static_cast<std::size_t>(e) < d.Corr.size() ? d.Corr[static_cast<std::size_t>(e)] : 1.0f;
      a.CORR(e, q) = corr;
      a.FF(e, q) = corr != 0.0f ? pk.FF / corr : pk.FF;
    }
  }
}

Point_Background Stored_Cycle_Background(int q) {
  return q >= 1 && q <= NPATT ? Stored_Backgrounds()[static_cast<std::size_t>(q - 1)] : Point_Background{};
}

void Refresh_Held_Intensities(Cycle_Run& run) {
  for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
    Cycle_Pattern& c = run.Patterns[k];
    const Cycle_Pattern_Data& d = run.Data[k];
    if (d.Built && !d.Integrated && d.Uni == 0 && c.Mode.Road != Cw_Mode_Road::General) Hold_Intensities(c.Mode, d);
  }
}

int Free_Intensity_Entry(const Cycle_Run& run, std::size_t k, std::size_t j) {
  if (k >= run.Patterns.size() || k >= run.Data.size()) return 0;
  const Cycle_Pattern& c = run.Patterns[k];
  const Cycle_Pattern_Data& d = run.Data[k];
  if (d.Uni == 1) return j < c.Tof_Refl.size() && j < c.Tof_Peaks.size() && c.Tof_Peaks[j].Computed ? c.Tof_Refl[j].Entry : 0;
  if (d.Uni == 2)
    return j < c.Tof_Refl.size() && j < c.Energy_Peaks.size() && c.Energy_Peaks[j].Computed ? c.Tof_Refl[j].Entry : 0;
  return j < c.Refl.size() && j < c.Peaks.size() && c.Peaks[j].Computed ? c.Refl[j].Entry : 0;
}

int Store_Free_Intensities(const Cycle_Run& run, const std::vector<Rf_Pattern>& patterns) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.FF.Allocated()) return 0;
  int changed = 0;
  for (const Rf_Pattern& rp : patterns) {
    for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
      const Cycle_Pattern& c = run.Patterns[k];
      const Cycle_Pattern_Data& d = run.Data[k];
      const int q = d.Pattern;
      if (c.Number != rp.Number || !d.Built || d.Integrated || q > a.FF.Extent(1)) continue;
      for (std::size_t j = 0; j < rp.Refl.size(); ++j) {
        const Rf_Reflection& r = rp.Refl[j];
        int phase = 0, component = 0;
        std::array<int, 3> hkl{};
        Decode_Irefs(r.IREFS, phase, component, hkl);
        if (phase < 1 || static_cast<std::size_t>(phase) > rp.Phases.size()) continue;
        const Rf_Phase& ph = rp.Phases[static_cast<std::size_t>(phase - 1)];
        if (!ph.In_Pattern || (ph.Jbt != 2 && ph.Jbt != -2)) continue;
        const int e = Free_Intensity_Entry(run, k, j);
        if (e < 1 || e > a.FF.Extent(0)) continue;
        // A reflection that its correction takes out has no intensity to extract: it keeps its own.
        if (static_cast<std::size_t>(e) >= d.Corr.size() || d.Corr[static_cast<std::size_t>(e)] == 0.0f) continue;
        if (r.FF != a.FF(e, q)) ++changed;
        a.FF(e, q) = r.FF;
      }
    }
  }
  return changed;
}

}  // namespace rivano
