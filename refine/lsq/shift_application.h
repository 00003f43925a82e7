// Applying the solution of a cycle to the control-file model: every refined value moves by
// its shift (relaxation factor x multiplier x correction), within box limits when the run
// has limits lines, and the value, standard deviation and shift of each refined parameter
// are recorded once per cycle (the first value met with a positive multiplier). The
// safeguards that return impossible values (microabsorption, background transformation,
// profile widths, scale, preferred orientation, form factors) run here too and announce
// themselves on the screen and in the listing (unit 7).
//
// The report blocks of the cycle read what these routines leave: the moved values in the
// model and the per-slot shifts and deviations of each block. Nothing here writes a report
// line, so a refinement can run with or without its report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace rivano {

struct Normal_Equations;

// One cycle's pass over the model.
struct Cycle_Shift_Pass {
  const Normal_Equations* Solution = nullptr;
  int npar = 0;                 // refined parameters of the run
  bool Box_Limits = false;      // the control file has limits lines
  int n = 0;                    // out-of-limit count of the cycle
  // Indexed by the refined-parameter number (entry 0 unused), sized from MaxPARAM.
  std::vector<unsigned char> Param_Recorded;
  std::vector<float> Recorded_Shift;   // the shift recorded with VALX and SVALX
  // Per atom (index 1..NATS): bit s-1 set once slot s has moved in this cycle.
  std::vector<std::uint64_t> Atom_Slots_Moved;
};

// The multiplier of the value whose deviation SVALX(k) holds (the first value of parameter k
// met with a positive multiplier when the deviation was recorded): the deviation of another
// value of the parameter is SVALX(k) times its multiplier over this one. 0 when none was
// recorded, or when SVALX(k) no longer holds the deviation recorded with it (a cell record, a
// search, another run).
float Recorded_Multiplier(int k);

// Prepares the pass after the solution of a cycle: clears the recorded flags, the cycle's
// box-limit state and the out-of-limit count.
void Begin_Cycle_Shifts(Cycle_Shift_Pass& pass, const Normal_Equations& solution);

// The shift rule for one value with multiplier m, parameter number k (0: fixed) and
// relaxation factor r: sets deviation = |sqrt|RJAC(k,k)| m| and shift = r m VX(k), moves the
// value and records it. A k beyond the solution is treated as fixed.
void Shift_Value(Cycle_Shift_Pass& pass, float& value, float m, int k, float r, float& deviation,
                 float& shift);
// The same when the caller decides on the shift between computing and applying it: the
// hook may change shift and deviation (a zero shift keeps the value).
template <class Hook>
void Shift_Value_With(Cycle_Shift_Pass& pass, float& value, float m, int k, float r,
                      float& deviation, float& shift, Hook&& hook);

// Shifts and deviations of one block, indexed by slot number (entry 0 unused).
template <std::size_t N>
struct Slot_Shifts {
  std::array<float, N + 1> Deviation{};
  std::array<float, N + 1> Shift{};
};

// The 300 global slots of pattern q with R_gl, then the working values that follow them:
// a refined wavelength moves lambda1 and scales lambda2 by new/old (the doublet keeps its
// ratio), a refined Ratio, the microabsorption and background-transformation safeguards,
// and the effective calibration terms of time-of-flight and energy patterns.
void Shift_Pattern_Globals(Cycle_Shift_Pass& pass, int q, Slot_Shifts<300>& out);

// The atom-parameter level of a phase (0 to 4) from its atoms: 1 for anisotropic atoms or a
// rigid-body phase, 2 for a moment on an atom of a non-rigid-body phase, 3 for refined form
// factors, 4 for form factors and moments together.
int Atom_Parameter_Level(int phase);

// The atoms of a phase: positions and occupancies (R_at; slots 1-8 of a structural phase
// with an active pattern, else 1-5), then the anisotropic or rigid-body slots and the
// form-factor slots (R_an) as the phase's level asks. Each slot moves at most once per
// cycle, so the betas that both the anisotropic and the form-factor blocks show move once.
// Deviations of positions and occupancies are capped at 0.999999 for the report. out has
// one block per atom of the phase.
void Shift_Phase_Atoms(Cycle_Shift_Pass& pass, int phase, std::vector<Slot_Shifts<64>>& out);

// Phase p in pattern q: the 1800 profile slots (R_pr) with the width safeguards of the
// unlimited path, then the scale, extinction, absorption and preferred-orientation
// safeguards, and the propagation vectors (deviation |sqrt|RJAC(k,k)| m|).
struct Profile_Shifts {
  Slot_Shifts<1800> Slots;
  std::vector<std::array<float, 3>> Vector_Deviation, Vector_Shift;
  // Runs between the slots and the scale safeguards (the report's header goes there).
  std::function<void()> Before_Safeguards;
};
void Shift_Profile_Parameters(Cycle_Shift_Pass& pass, int q, int phase, Profile_Shifts& out);

// The warning of a safeguard: one screen line per text and one listing line.
void Safeguard_Warning(std::initializer_list<const char*> screen, const char* listing);

// The value a safeguard put in place of a shifted one is the value of parameter k in the
// cycle's list, so that the final table shows what the run uses.
void Keep_Safeguarded_Value(int k, float value);

// ---- template definitions

void Record_Shifted_Value(Cycle_Shift_Pass& pass, float value, float m, int k, float deviation,
                          float shift);
bool Compute_Shift(const Cycle_Shift_Pass& pass, float m, int k, float r, float& deviation,
                   float& shift);
void Move_Value(Cycle_Shift_Pass& pass, float& value, float m, int k, float shift);

template <class Hook>
void Shift_Value_With(Cycle_Shift_Pass& pass, float& value, float m, int k, float r,
                      float& deviation, float& shift, Hook&& hook) {
  if (!Compute_Shift(pass, m, k, r, deviation, shift)) return;
  hook(deviation, shift);
  Move_Value(pass, value, m, k, shift);
  Record_Shifted_Value(pass, value, m, k, deviation, shift);
}

}  // namespace rivano
