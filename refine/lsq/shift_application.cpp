#include "refine/lsq/shift_application.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/limited_shifts.h"
#include "refine/lsq/magnetic_shifts.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/value_bounds.h"
#include "refine/model/integrated_phase_parameters.h"
#include "refine/model/propagation_vectors.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {
namespace {

Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
Pcr_Model& Model() { return Pcr_Model_State(); }

// Per parameter number: the multiplier of the recorded value, with the deviation recorded.
struct Recorded_Deviation {
  float Multiplier = 0.0f, Deviation = 0.0f;
};
std::vector<Recorded_Deviation>& Recorded_Deviations() {
  static std::vector<Recorded_Deviation> r;
  return r;
}

void Listing_Lines(std::initializer_list<const char*> lines, bool blank_first) {
  if (blank_first) units::Write_Record(7, "");
  for (const char* l : lines) units::Write_Record(7, l);
}

// The warning of a width term fixed to its floor (Width_Slot_Bound).
// [bound: tch-x tch-y tch-lorentz-strain tof-gamma1 tof-sigma1 tof-absorption]
const char* Width_Safeguard_Text(int s) {
  switch (s) {
    case phase_slot::X_Tan: return " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2";
    case phase_slot::Lor_Strain: return " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2";
    case phase_slot::Y_Cos: return " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2";
    case phase_slot::Gamma + 1: return " WARNING, Lorentzian gamma-1 < 0, fixed to 0: Multiplier divided by 2";
    case phase_slot::V: return " WARNING, Gaussian sigma-1 < 0, fixed to 0: Multiplier divided by 2";
    default: return " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2";
  }
}

bool Any_Active_Pattern() {
  const Run_Header& h = Model().Head;
  for (int q = 1; q <= h.NPATT && q <= lim::NPATT; ++q)
    if (h.Files[static_cast<std::size_t>(q - 1)].Flag == 1) return true;
  return false;
}

void Halve(float& multiplier) { multiplier = multiplier * 0.5f; }

// A negative isotropic extinction (Ext1, model 1) of a phase of integrated intensities is
// not used: the correction takes 1e-5 in its place. A shifted value below 1e-5 becomes 1e-5
// (its floor, from which the cycle driver holds it while the step would take it below), and
// the run says so, so that the cycle report, the final table and the written file hold the
// value the run computes with.
// [bound: ext1-floor]
void Raise_Negative_Isotropic_Extinction(int phase, float& value) {
  const float was = value;
  if (!Keep_Within_Bound(value, {Isotropic_Extinction_Floor, false})) return;
  const std::string v(ftext::Trim(ftext::Adjustl(fortio::Format("(G12.5)", was))));
  if (was < 0.0f) {
    Write_Screen_Line(" WARNING, Negative Extinction (Ext1) for phase: " + std::to_string(phase));
    Write_Screen_Line(" Program is replacing Ext1 = " + v + " by 1.E-5, the value the isotropic correction uses");
    units::Write_Record(7, " WARNING, Extinction Ext1 <0 (" + v + "), replaced by 1.E-5");
    return;
  }
  // A value of 0 up to the floor is not negative: it is below the floor the refinement keeps.
  // [bound: ext1-floor]
  Write_Screen_Line(" WARNING, Extinction (Ext1) below 1.E-5 for phase: " + std::to_string(phase));
  Write_Screen_Line(" Program is replacing Ext1 = " + v + " by 1.E-5, the floor of its refinement");
  units::Write_Record(7, " WARNING, Extinction Ext1 below 1.E-5 (" + v + "), replaced by 1.E-5");
}

}  // namespace

void Keep_Safeguarded_Value(int k, float value) {
  auto& par = Par();
  if (k >= 1 && par.VALX.Allocated() && k <= par.VALX.Extent(0) - 1) par.VALX(k) = value;
}

void Safeguard_Warning(std::initializer_list<const char*> screen, const char* listing) {
  for (const char* s : screen) Write_Screen_Line(s);
  units::Write_Record(7, listing);
}

float Recorded_Multiplier(int k) {
  const std::vector<Recorded_Deviation>& r = Recorded_Deviations();
  auto& par = Par();
  if (k <= 0 || static_cast<std::size_t>(k) >= r.size() || !par.SVALX.Allocated() || k >= par.SVALX.Extent(0)) return 0.0f;
  const Recorded_Deviation& d = r[static_cast<std::size_t>(k)];
  return d.Multiplier > 0.0f && d.Deviation == par.SVALX(k) ? d.Multiplier : 0.0f;
}

void Begin_Cycle_Shifts(Cycle_Shift_Pass& pass, const Normal_Equations& solution) {
  const Run_Header& h = Model().Head;
  pass.Solution = &solution;
  pass.npar = h.Refined_Parameter_Count;
  pass.Box_Limits = h.Nre > 0;
  pass.n = 0;
  const int top = std::max({Dims().Dimension_Limits.MaxPARAM, pass.npar, solution.npar, 0});
  pass.Param_Recorded.assign(static_cast<std::size_t>(top) + 1, 0);
  pass.Recorded_Shift.assign(static_cast<std::size_t>(top) + 1, 0.0f);
  pass.Atom_Slots_Moved.assign(static_cast<std::size_t>(lim::NATS) + 1, 0);
  if (pass.Box_Limits && pass.npar > 0) Begin_Limited_Shifts(pass.npar);
}

bool Compute_Shift(const Cycle_Shift_Pass& pass, float m, int k, float r, float& deviation,
                   float& shift) {
  deviation = 0.0f;
  shift = 0.0f;
  if (k <= 0 || pass.Solution == nullptr || k > pass.Solution->npar) return false;
  deviation = std::fabs(std::sqrt(std::fabs(pass.Solution->A(k, k))) * m);
  shift = r * m * pass.Solution->VX[static_cast<std::size_t>(k - 1)];
  return true;
}

void Move_Value(Cycle_Shift_Pass& pass, float& value, float m, int k, float shift) {
  if (pass.Box_Limits && k <= pass.npar)
    Apply_Limited_Shift(value, shift, m, k, pass.n);
  else
    value = value + shift;
}

void Record_Shifted_Value(Cycle_Shift_Pass& pass, float value, float m, int k, float deviation,
                          float shift) {
  const auto kk = static_cast<std::size_t>(k);
  if (k <= 0 || kk >= pass.Param_Recorded.size() || pass.Param_Recorded[kk] != 0 || !(m > 0.0f)) return;
  auto& par = Par();
  if (par.VALX.Allocated() && k <= par.VALX.Extent(0) - 1) {
    par.VALX(k) = value;
    par.SVALX(k) = deviation;
    std::vector<Recorded_Deviation>& r = Recorded_Deviations();
    if (r.size() <= kk) r.resize(kk + 1);
    r[kk] = {m, deviation};
  }
  pass.Recorded_Shift[kk] = shift;
  pass.Param_Recorded[kk] = 1;
}

void Shift_Value(Cycle_Shift_Pass& pass, float& value, float m, int k, float r, float& deviation,
                 float& shift) {
  Shift_Value_With(pass, value, m, k, r, deviation, shift, [](float&, float&) {});
}

// ---------------------------------------------------------------- pattern globals

void Shift_Pattern_Globals(Cycle_Shift_Pass& pass, int q, Slot_Shifts<300>& out) {
  Pcr_Model& md = Model();
  auto& pg = md.Pattern_Global_Parameters;
  Run_Header& h = md.Head;
  const Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
  Pattern_Instrument& in = h.Inst[static_cast<std::size_t>(q - 1)];
  const std::array<float, 7> before{0.0f,
                                    pg.V(global_slot::Zero, q),
                                    pg.V(global_slot::SyCos, q),
                                    pg.V(global_slot::SySin, q),
                                    pg.V(global_slot::Thermal, q),
                                    pg.V(global_slot::Thermal + 1, q),
                                    pg.V(global_slot::Thermal + 2, q)};
  for (int s = 1; s <= lim::NGL; ++s)
    Shift_Value(pass, pg.V(s, q), pg.C(s, q), pg.N(s, q), h.R_gl, out.Deviation[static_cast<std::size_t>(s)],
                out.Shift[static_cast<std::size_t>(s)]);
  if (pat.Uni == 10) return;

  // Wavelength and ratio: the doublet is scaled as a whole, so lambda2/lambda1 is kept.
  if (pg.N(global_slot::Lambda, q) != 0 && pg.V(global_slot::Lambda, q) > 0.0f) {
    const float now = pg.V(global_slot::Lambda, q);
    const float old = in.Lambda[0];
    in.Lambda[1] = old > 0.0f ? in.Lambda[1] * (now / old) : now;
    in.Lambda[0] = now;
  }
  if (pg.N(global_slot::Ratio, q) != 0 && pg.V(global_slot::Ratio, q) > 0.0f)
    in.Weight[1] = pg.V(global_slot::Ratio, q);

  if (in.MORE == 1 || in.MORE == 3) {
    // [bound: microabsorption microabsorption-factor] A term carried out of its range is taken
    // to its bound, where the cycles hold it while the step would take it across again: below
    // 0 to 0, and where the factor SR = 1 - P0 - Cp u(1-u) would fall below its floor at some
    // angle, the term whose step took it there to the value that leaves SR at the floor (P0,
    // then Cp, then Tau: Microabsorption_Bounds).
    const int m0 = global_slot::Microabsorption;
    auto to_bound = [&](int s, const Value_Range_Bound& b) {
      if (!Keep_Within_Bound(pg.V(s, q), b)) return false;
      Keep_Safeguarded_Value(pg.N(s, q), pg.V(s, q));
      Halve(pg.C(s, q));
      return true;
    };
    // [bound: microabsorption-factor] The terms whose step lowered SR (P0 and Cp that rose, Tau
    // that fell), P0 first as the term that lowers it at every angle.
    auto lowered = [&](int s) {
      static constexpr const char* kNames[3] = {"P0", "Cp", "Tau"};
      const float step = out.Shift[static_cast<std::size_t>(s)];
      const bool tau = s == m0 + 2;
      if (!(tau ? step < 0.0f : step > 0.0f)) return;
      const Slot_Bounds b = Microabsorption_Bounds(s - m0, pg.V(m0, q), pg.V(m0 + 1, q), pg.V(m0 + 2, q));
      const Value_Range_Bound& bound = b.Bound[tau ? 0 : b.Count - 1];
      if (bound.Upper == tau || !to_bound(s, bound)) return;
      const std::string name = kNames[s - m0], v = Noted_Value(pg.V(s, q));
      const std::string where = ", where SR = 1 - P0 - Cp u(1-u) falls to 1.E-3 at its lowest";
      Write_Screen_Line(" Warning! Microabsorption parameter " + name + " fixed to " + v + where + " !");
      const std::string first = " ----> Warning! Microabsorption parameter " + name + (tau ? " < " : " > ") + v + " !";
      const std::string second = "       Program is fixing " + name + " to " + v + where + " (s.d. unreliable)";
      Listing_Lines({first.c_str(), second.c_str()}, true);
    };
    lowered(m0);
    // [bound: microabsorption]
    bool negative = false;
    for (int s = m0; s <= m0 + 2; ++s)
      negative |= to_bound(s, {0.0f, false});
    if (negative) {
      Write_Screen_Line(" Warning! Some microabsorption parameter < 0");
      Write_Screen_Line(" Program is fixing such parameters to 0! ");
      Listing_Lines({" ----> Warning! Some microabsorption parameter is negative!",
                     "    Program is fixing such parameters to 0 (s.d. unreliables)"}, true);
    }
    lowered(m0 + 1);
    lowered(m0 + 2);
  }

  // Transformation of a background read from a file: c and d far out are reset.
  // [bound: background-file-terms]
  if (pat.Nba == 1 && pat.Background_Sign == 1) {
    if (pg.N(global_slot::Background + 2, q) != 0 && std::fabs(pg.V(global_slot::Background + 2, q)) > 0.1f) {
      pg.V(global_slot::Background + 2, q) = 0.0f;
      out.Deviation[16] = 0.9999f;
    }
    if (pg.N(global_slot::Background + 3, q) != 0 && std::fabs(pg.V(global_slot::Background + 3, q)) > 3.0f) {
      pg.V(global_slot::Background + 3, q) = 0.0f;
      out.Deviation[17] = 0.9999f;
    }
  }

  // The effective calibration terms are the slot values plus the base values of the
  // pattern, so they follow the slots' moves.
  if (pat.Uni == 1 || pat.Uni == 2) {
    in.Dtt1_Total += pg.V(global_slot::Dtt1, q) - before[2];
    in.Dtt2_Total += pg.V(global_slot::Dtt2, q) - before[3];
    if (pat.Uni == 1 && pat.Npr == 10) {
      in.Dtt1t_Total += pg.V(global_slot::Thermal + 1, q) - before[5];
      in.Dtt2t_Total += pg.V(global_slot::Thermal + 2, q) - before[6];
    }
  }
}

// ---------------------------------------------------------------- atoms

int Atom_Parameter_Level(int phase) {
  Pcr_Model& md = Model();
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  const bool rigid = std::abs(ph.Jbt) == 4;
  bool aniso = rigid, moment = false, form = false;
  const int first = md.Atom_Offset(phase) + 1;
  for (int g = first; g < first + ph.Nat && g <= lim::NATS; ++g) {
    const int nt = md.Atoms[static_cast<std::size_t>(g - 1)].N_t;
    if (nt == 2 || nt == 3) aniso = true;
    if (nt == 4 || nt == 5) form = true;
    if (!rigid)
      for (int s = atom_slot::Moment + 3; s <= atom_slot::Moment + 5; ++s)
        if (md.Atom_Parameters.V(g, s) != 0.0f) moment = true;
  }
  if (form) return moment ? 4 : 3;
  if (moment) return 2;
  return aniso ? 1 : 0;
}

namespace {

bool Structural_Phase(const Phase_Record& ph) {
  const int j = std::abs(ph.Jbt);
  return !(j == 1 || j == 5 || ph.Magnetic_Group_Given);
}

}  // namespace

void Shift_Phase_Atoms(Cycle_Shift_Pass& pass, int phase, std::vector<Slot_Shifts<64>>& out) {
  Pcr_Model& md = Model();
  const Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  auto& ap = md.Atom_Parameters;
  const Run_Header& h = md.Head;
  const int first = md.Atom_Offset(phase) + 1;
  const int nat = std::clamp(ph.Nat, 0, std::max(0, lim::NATS - first + 1));
  out.assign(static_cast<std::size_t>(nat), Slot_Shifts<64>{});
  if (nat == 0) return;
  const bool structural = Structural_Phase(ph);
  const bool table = std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3;
  const bool rigid = std::abs(ph.Jbt) == 4;

  // Moves slot s of atom g once in this cycle; a second visit keeps the first result.
  auto move = [&](int g, int s, float r, Slot_Shifts<64>& o, bool form_factor) {
    std::uint64_t& moved = pass.Atom_Slots_Moved[static_cast<std::size_t>(g)];
    const std::uint64_t bit = std::uint64_t{1} << (s - 1);
    if ((moved & bit) != 0) return;
    moved |= bit;
    float& dev = o.Deviation[static_cast<std::size_t>(s)];
    float& sh = o.Shift[static_cast<std::size_t>(s)];
    // [bound: form-factor-jump] A form-factor parameter keeps its value where its shift passes 10.
    Shift_Value_With(pass, ap.V(g, s), ap.C(g, s), ap.N(g, s), r, dev, sh, [&](float& d, float& t) {
      if (!form_factor || !(std::fabs(t) > 10.0f)) return;
      t = 0.0f;
      d = 0.0f;
      Write_Screen_Line(" Warning! A form-factor parameter is undergoing a crazy variation!");
      Write_Screen_Line(" Program is fixing such parameter to its previous value! ");
      Listing_Lines({" ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
                     "       Program is fixing such parameter to its previous value (s.d. unreliable)"}, true);
    });
  };

  const int positions = structural && Any_Active_Pattern() ? 8 : 5;
  for (int i = 0; i < nat; ++i) {
    const int g = first + i;
    auto& o = out[static_cast<std::size_t>(i)];
    for (int s = 1; s <= positions; ++s) move(g, s, h.R_at, o, false);
  }
  if (!table) return;

  bool adp_trigger = false;
  if (!structural)
    for (int i = 0; i < nat && !adp_trigger; ++i) adp_trigger = md.Atoms[static_cast<std::size_t>(first + i - 1)].N_t == 3;
  const int level = Atom_Parameter_Level(phase);
  if (level == 1 || level == 3 || level == 4 || adp_trigger) {
    const int lo = rigid ? 9 : 13, hi = rigid ? 15 : 18;
    for (int i = 0; i < nat; ++i)
      for (int s = lo; s <= hi; ++s) move(first + i, s, h.R_an, out[static_cast<std::size_t>(i)], false);
  }
  if (level == 3 || level == 4) {
    for (int i = 0; i < nat; ++i) {
      const int g = first + i;
      if (ph.Jbt == 4 && md.Atoms[static_cast<std::size_t>(g - 1)].N_t < 4) continue;
      for (int s = 13; s <= 64; ++s) move(g, s, h.R_an, out[static_cast<std::size_t>(i)], true);
    }
  }
}

// ---------------------------------------------------------------- profile parameters

void Shift_Profile_Parameters(Cycle_Shift_Pass& pass, int q, int phase, Profile_Shifts& out) {
  Pcr_Model& md = Model();
  Phase_Record& ph = md.Phases[static_cast<std::size_t>(phase - 1)];
  auto& pp = md.Phase_Pattern_Parameters;
  const Run_Header& h = md.Head;
  const Pattern_Header& pat = h.Pat[static_cast<std::size_t>(q - 1)];
  const Pattern_Instrument& in = h.Inst[static_cast<std::size_t>(q - 1)];
  const bool tof = pat.Uni == 1;
  auto& dev = out.Slots.Deviation;
  auto& sh = out.Slots.Shift;
  dev.fill(0.0f);
  sh.fill(0.0f);

  // A phase of integrated intensities in this pattern holds scale sets (or twin fractions)
  // and extinction in the slots of the scales and of preferred orientation.
  const bool intensities = Integrated_Intensity_Phase(phase, q);
  std::array<float, 6> terms_before{};
  for (int i = 0; i < 6; ++i) terms_before[static_cast<std::size_t>(i)] = pp.V(phase, phase_slot::Cell + i, q);
  for (int s = 1; s <= lim::MPAR; ++s) {
    const auto si = static_cast<std::size_t>(s);
    float& value = pp.V(phase, s, q);
    float& m = pp.C(phase, s, q);
    const int k = pp.N(phase, s, q);
    if (!Compute_Shift(pass, m, k, h.R_pr, dev[si], sh[si])) continue;
    if (pass.Box_Limits && k <= pass.npar) {
      Apply_Limited_Shift(value, sh[si], m, k, pass.n);
    } else {
      value = value + sh[si];
      // The width terms that must not fall below their floors: a value shifted below is
      // taken to the floor itself (Profile_Slot_Bounds).
      // [bound: tch-x tch-y tch-lorentz-strain tof-gamma1 tof-sigma1 tof-absorption]
      Value_Range_Bound b;
      if (Width_Slot_Bound(phase, q, s, b) && Keep_Within_Bound(value, b)) {
        const char* text = Width_Safeguard_Text(s);
        Safeguard_Warning({text}, text);
        Halve(m);
        // A value fixed to a positive floor is told with a deviation of 1, one fixed to 0
        // with none.
        dev[si] = b.Bound > 0.0f ? 1.0f : 0.0f;
      }
    }
    if (s == phase_slot::Extinction && intensities && Profile_Of(phase).Ext_Model == 1)
      Raise_Negative_Isotropic_Extinction(phase, value);
    Record_Shifted_Value(pass, value, m, k, dev[si], sh[si]);
  }

  // The cell line is written from Constrained_Cell: when the 1/d^2 terms moved, it takes
  // the cell they describe (90 and 120 degree angles stay exact).
  std::array<float, 6> terms{};
  for (int i = 0; i < 6; ++i) terms[static_cast<std::size_t>(i)] = pp.V(phase, phase_slot::Cell + i, q);
  if (terms != terms_before) {
    std::array<float, 6> refined{};
    auto& cell = ph.Constrained_Cell[static_cast<std::size_t>(q - 1)];
    if (Cell_From_Reciprocal_Terms(terms, refined)) {
      for (int i = 3; i < 6; ++i)
        for (float right : {90.0f, 120.0f})
          if (std::fabs(refined[static_cast<std::size_t>(i)] - right) < 2.0e-5f) refined[static_cast<std::size_t>(i)] = right;
      std::array<bool, 6> coded{};
      for (int i = 0; i < 6; ++i) coded[static_cast<std::size_t>(i)] = pp.N(phase, phase_slot::Cell + i, q) != 0;
      Take_Metric_Cell(cell, refined, coded);
    }
  }

  if (out.Before_Safeguards) out.Before_Safeguards();

  // Scale and preferred orientation, refined or not; sigma and shift stay as computed.
  auto reset = [&](int s, float to) {
    pp.V(phase, s, q) = to;
    Keep_Safeguarded_Value(pp.N(phase, s, q), to);
    Halve(pp.C(phase, s, q));
  };
  const std::string pn = std::to_string(phase);
  if (intensities) {
    const auto& scale_slots = phase_slot::Scale_Factor_Slots;
    for (std::size_t i = 0; i < scale_slots.size(); ++i) {
      const int s = scale_slots[i];
      // The floor is 1e-10, raised to from below 0: a scale of 0 (a phase without
      // intensity) stays 0. [bound: scale-set-floor]
      if (!(pp.V(phase, s, q) < 0.0f)) continue;
      reset(s, Scale_Floor);
      const int number = s <= 5 ? s : s == 12 ? 6 : s;
      Write_Screen_Line(" WARNING, Negative Scale factor number: " + std::to_string(number));
      Write_Screen_Line(" Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts");
      units::Write_Record(7, " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
    }
  } else {
    // [bound: scale-floor]
    if (pp.V(phase, phase_slot::Scale, q) < 0.0f) {
      reset(1, Scale_Floor);
      Write_Screen_Line(" WARNING, Negative Scale factor for phase: " + pn);
      Write_Screen_Line(" Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts");
      units::Write_Record(7, " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
    }
    if (tof) {
      // A refined value is kept at its floor of 0.0001 (Profile_Slot_Bounds); a value the
      // file gives unrefined is raised only when it is negative: 0, no extinction and no
      // absorption, is a value of its own.
      auto below = [&](int s) {
        return pp.V(phase, s, q) < (pp.N(phase, s, q) != 0 ? 0.0001f : 0.0f);
      };
      // [bound: tof-extinction]
      if (below(phase_slot::Shape1)) {
        reset(17, 0.0001f);
        Write_Screen_Line(" WARNING, Negative Extinction for phase: " + pn);
        Write_Screen_Line(" Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
        units::Write_Record(7, " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
      }
      // [bound: tof-absorption]
      if (in.Iabscor == 4 && below(phase_slot::Axial)) {
        reset(41, 0.0001f);
        Write_Screen_Line(" WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
        units::Write_Record(7, " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
      }
    }
    // [bound: pref-fraction]
    if (pp.V(phase, phase_slot::Pref2, q) < 0.0f) {
      reset(13, 0.0f);
      Safeguard_Warning({" WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2"},
                        " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2");
    }
    // [bound: pref-fraction]
    if (pp.V(phase, phase_slot::Pref2, q) > 1.0f) {
      reset(13, 1.0f);
      Safeguard_Warning({" WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2"},
                        " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2");
    }
    // [bound: md-g1-reset] A negative March-Dollase G1 starts again from 1, no preferred orientation.
    if (pat.Nor == 1 && pp.V(phase, phase_slot::Pref1, q) < 0.0f) {
      reset(12, 1.0f);
      Safeguard_Warning({" WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2"},
                        " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2");
    }
  }

  // Propagation vectors: the deviation carries the multiplier like every other value.
  const std::size_t nvk = std::min({ph.Propagation_Vectors.size(), ph.Propagation_Vector_Codes.size(),
                                    ph.Propagation_Vector_Numbers.size()});
  out.Vector_Deviation.assign(nvk, {});
  out.Vector_Shift.assign(nvk, {});
  // A single vector that has to be its own opposite keeps its value (its deviation is
  // reported as for any other).
  const bool held = Holds_Single_Own_Opposite_Vector(phase);
  bool stopped = false;
  for (std::size_t v = 0; v < nvk; ++v)
    for (std::size_t c = 0; c < 3; ++c)
      Shift_Value_With(pass, ph.Propagation_Vectors[v][c], ph.Propagation_Vector_Codes[v][c],
                       ph.Propagation_Vector_Numbers[v][c], h.R_pr, out.Vector_Deviation[v][c],
                       out.Vector_Shift[v][c], [&](float&, float& t) {
                         if (!held) return;
                         stopped |= t != 0.0f;
                         t = 0.0f;
                       });
  // [bound: own-opposite-vector]
  if (stopped)
    Safeguard_Warning({" WARNING, a single propagation vector given with Nvk > 0 must be its own opposite: kept fixed"},
                      " WARNING, a single propagation vector given with Nvk > 0 must be its own opposite: kept fixed");
  // Which vectors are their own opposites follows the vectors.
  if (nvk > 0) Refresh_Magnetic_Vector_Flags(phase);
}

}  // namespace rivano
