/*
 * Applies one cycle's shifts to a phase's domain populations and magnetic moment values, changing
 * the model in place and returning shifts and deviations for the report.
 * Set_Magnetic_Flags_From_Model must run before the first shift pass, because the choice of
 * description and the real-only mark of an atom read the flags held here.
 * Shift_Magnetic_Parameters moves the domains first, then picks a description that decides how
 * many slots are visited, and finishes an atom with the helix condition once its slots are in
 * range. The two helix functions work on plain numbers and touch no model state.
 */
#include "refine/lsq/magnetic_shifts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/math/general_maths.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/normal_equations.h"
#include "refine/model/propagation_vectors.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

std::array<Magnetic_Phase_Flags, lim::NPHT> flags;

std::size_t Z(int i) { return static_cast<std::size_t>(i); }

// The cell angles of the phase in the first active pattern it contributes to (the cell of
// the phase when there is none).
std::array<float, 3> Phase_Angles(const Pcr_Model& md, const Phase_Record& ph) {
  const Run_Header& h = md.Head;
  // Only the first matching pattern is consulted: if its constrained angles are not all positive,
  // the break ends the search and the phase's own cell is used, even when a later pattern also
  // matches.
  for (int q = 1; q <= h.NPATT && q <= lim::NPATT; ++q)
    if (h.Files[Z(q - 1)].Flag == 1 && ph.Phase_Contribution[Z(q - 1)] == 1) {
      const auto& c = ph.Constrained_Cell[Z(q - 1)];
      if (c[3] > 0.0f && c[4] > 0.0f && c[5] > 0.0f) return {c[3], c[4], c[5]};
      break;
    }
  return {ph.Cell.Angles[0], ph.Cell.Angles[1], ph.Cell.Angles[2]};
}

// The result keeps the sign of the input: 370 becomes 10 and -370 becomes -10, not 350.
float Mod360(float v) { return std::fmod(v, 360.0f); }

}  // namespace

std::array<float, 3> Magnetic_Phase_Angles(int phase) {
  const Pcr_Model& md = Pcr_Model_State();
  return Phase_Angles(md, md.Phases[Z(phase - 1)]);
}

// Out-of-range phases are clamped to the first or last entry, so the reference is valid for any
// argument.
Magnetic_Phase_Flags& Magnetic_Flags(int phase) { return flags[Z(std::clamp(phase, 1, lim::NPHT) - 1)]; }

void Reset_Magnetic_Flags() { flags.fill(Magnetic_Phase_Flags{}); }

// The reset comes first so that phases beyond the model's count hold cleared flags rather than
// those of an earlier model.
void Set_Magnetic_Flags_From_Model() {
  Reset_Magnetic_Flags();
  const Pcr_Model& md = Pcr_Model_State();
  const int nph = std::clamp(md.Head.Nph, 0, lim::NPHT);
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = md.Phases[Z(p - 1)];
    Magnetic_Phase_Flags& f = flags[Z(p - 1)];
    Refresh_Magnetic_Vector_Flags(p);
    f.Mode_Block = Mode_Blocks().Mode_Phase_Flag;
    // The moments of a Jbt -6 phase are those its magnetic modes build, refined or not: the
    // structure factors take them so, and the report and the magnetisation follow.
    f.Modes = ph.Jbt == -6 && !Modes_Of(p).Magnetic_Vectors.empty();
    f.Magnetic_Space_Group = ph.Magnetic_Group_Given;
  }
}

// The equivalence list is recomputed before it is copied, so the flags follow the vectors as they
// now stand. Only a value of 1 counts as equivalent.
void Refresh_Magnetic_Vector_Flags(int phase) {
  if (phase < 1 || phase > lim::NPHT) return;
  Refresh_K_Equiv_Flags(phase);
  std::vector<unsigned char>& v = flags[Z(phase - 1)].Vector_Self_Opposite;
  v.clear();
  for (int e : K_Equiv_Minus_K_Flags(phase)) v.push_back(e == 1 ? 1 : 0);
}

// The order of the tests matters: Jbt of 5 or -5 wins over everything, and Isy -2 wins over modes.
// A Jbt -6 phase without magnetic modes falls through to Cartesian, so its moment slots are
// shifted as usual.
Moment_Description Magnetic_Description(int phase, int spherical) {
  const Phase_Record& ph = Pcr_Model_State().Phases[Z(phase - 1)];
  if (std::abs(ph.Jbt) == 5) return Moment_Description::User;
  if (spherical != 1 && ph.Isy == -2) return Moment_Description::Basis;
  if (spherical != 1 && ph.Jbt == -6 && Magnetic_Flags(phase).Modes) return Moment_Description::Modes;
  if (spherical != 1) return Moment_Description::Cartesian;
  if (ph.Hel == 2) return Moment_Description::Helix;
  return Moment_Description::Spherical;
}

// Sets the scalar product of the real and imaginary parts to zero and solves for Iz; r[5], the old
// Iz, is not read. With right angles, R = (1, 0, 2) and Ix = 4, Iy = 0 give Iz = -4 / 2 = -2.
bool Helix_Cartesian(const std::array<float, 6>& r, float ca, float cb, float cg, float& iz) {
  const float rx = r[0], ry = r[1], rz = r[2], ix = r[3], iy = r[4];
  // The factor of Iz in that product. It is compared with the largest real component, so the test
  // does not depend on the size of the moment, and the negated comparisons also reject NaN.
  const float den = rx * cb + rz + ry * ca;
  const float size = std::max({std::fabs(rx), std::fabs(ry), std::fabs(rz)});
  // A real part perpendicular to c* (Rz = 0 in an orthogonal cell, say) leaves Iz free.
  if (!(std::fabs(den) > 1.0e-5f * size) || !(size > 0.0f)) return false;
  const float v = -(rx * ix + ry * iy + (rx * iy + ry * ix) * cg + (ix * cb + iy * ca) * rz) / den;
  if (!std::isfinite(v)) return false;
  iz = v;
  return true;
}

bool Helix_Spherical(float rphi, float rtheta, float& iphi, float& itheta) {
  // Polar angles more than 90 degrees apart admit no perpendicular pair at any azimuth, so Itheta
  // is replaced: Rtheta 10 with Itheta 110 becomes Itheta 100 at the same azimuth.
  if (!(std::fabs(rtheta - itheta) <= 90.0f)) {
    if (!std::isfinite(rtheta)) return false;
    iphi = rphi;
    itheta = rtheta + 90.0f;
    return true;
  }
  // -cot(Rtheta) cot(Itheta); a moment along c (sine 0) leaves the azimuth free.
  const float s = gemlat::Sind_sp(rtheta) * gemlat::Sind_sp(itheta);
  if (!(std::fabs(s) > 1.0e-6f)) return false;
  // This is the cosine of the azimuth difference. With both polar angles at 60 it is -0.25 / 0.75,
  // about -0.333, so Iphi lies about 109.5 degrees beyond Rphi. The clamp below keeps the
  // arccosine within its domain.
  const float x = -(gemlat::Cosd_sp(rtheta) * gemlat::Cosd_sp(itheta)) / s;
  if (!std::isfinite(x)) return false;
  iphi = rphi + gemlat::Acosd_sp(std::clamp(x, -1.0f, 1.0f));
  return true;
}

void Shift_Magnetic_Parameters(Cycle_Shift_Pass& pass, int phase, int spherical, Magnetic_Shifts& out) {
  Pcr_Model& md = Pcr_Model_State();
  const Run_Header& h = md.Head;
  Phase_Record& ph = md.Phases[Z(phase - 1)];
  const Magnetic_Phase_Flags& fl = Magnetic_Flags(phase);
  out = Magnetic_Shifts{};

  // Domain populations: the deviation keeps the sign of the multiplier.
  const int set = ph.Domain_Set_Of_Phase;
  if (set >= 1 && set <= lim::N_DOMAIN_SETS) {
    Magnetic_Domain_Set& ds = md.Domain_Sets[Z(set - 1)];
    const std::size_t nd = ds.domains.size();
    out.Domain_Shift.assign(nd, {});
    out.Domain_Deviation.assign(nd, {});
    for (std::size_t d = 0; d < nd; ++d)
      for (std::size_t c = 0; c < 2; ++c) {
        Magnetic_Domain& dm = ds.domains[d];
        const float m = dm.code[c];
        Shift_Value_With(pass, dm.population[c], m, static_cast<int>(dm.number[c]), h.R_pr, out.Domain_Deviation[d][c],
                         out.Domain_Shift[d][c], [m](float& dev, float&) {
                           if (m < 0.0f) dev = -dev;
                         });
      }
    // The last population takes the remainder after all shifts, replacing whatever its own shift
    // gave: 0.3 and 0.5 leave 0.2 for a third domain. With chirality the remainder goes to the
    // second population of the last domain, and the sum runs over both columns.
    if (nd > 0) {
      float sum = 0.0f;
      if (!ds.chirality) {
        for (std::size_t d = 0; d + 1 < nd; ++d) sum += ds.domains[d].population[0];
        ds.domains[nd - 1].population[0] = 1.0f - sum;
      } else {
        float sum2 = 0.0f;
        for (std::size_t d = 0; d < nd; ++d) sum += ds.domains[d].population[0];
        for (std::size_t d = 0; d + 1 < nd; ++d) sum2 += ds.domains[d].population[1];
        ds.domains[nd - 1].population[1] = 1.0f - sum - sum2;
      }
    }
  }

  const Moment_Description desc = Magnetic_Description(phase, spherical);
  out.Last_Slot = desc == Moment_Description::User || desc == Moment_Description::Basis ? 15 : 12;
  // By now the domains have been moved and Last_Slot set; Atoms stays empty.
  if (desc == Moment_Description::Modes) return;   // the moments follow from the modes

  auto& ap = md.Atom_Parameters;
  const int first = md.Atom_Offset(phase);
  // Limits the count so that first + i never passes the end of the atom arrays.
  const int nat = std::clamp(ph.Nat, 0, std::max(0, lim::NATS - first));
  const std::array<float, 3> ang = Phase_Angles(md, ph);
  const float ca = gemlat::Cosd_sp(ang[0]), cb = gemlat::Cosd_sp(ang[1]), cg = gemlat::Cosd_sp(ang[2]);
  int m = 0;
  for (int i = 1; i <= nat; ++i) {
    const int g = first + i;
    const Atom_Record& at = md.Atoms[Z(g - 1)];
    // Skipped atoms take no number, so Counted runs without gaps while Atom keeps the position in
    // the full list.
    if (at.N_t == 0 || at.N_t == 2) continue;
    Magnetic_Atom_Shifts a;
    a.Atom = g;
    a.Counted = ++m;
    if (at.Vek != 0) {
      int v = at.Vek;
      // A negative Vek selects the opposite vector. With Minus_K 'Y' these fill the second half of
      // the list, so Nvk 4 and Vek -1 give vector 3; otherwise -1 gives vector 2. An index outside
      // the flags leaves Real_Only false.
      if (v < 0) v = ph.Minus_K == 'Y' ? ph.Nvk / 2 + std::abs(at.Vek) : std::abs(at.Vek) + 1;
      a.Real_Only = v >= 1 && Z(v - 1) < fl.Vector_Self_Opposite.size() && fl.Vector_Self_Opposite[Z(v - 1)] == 1;
    }
    // The mask is indexed by the 1-based atom number, hence the extra element. Resizing must
    // precede taking the reference below, since it can relocate the storage.
    if (pass.Atom_Slots_Moved.size() <= Z(g)) pass.Atom_Slots_Moved.resize(Z(g) + 1, 0);
    std::uint64_t& moved = pass.Atom_Slots_Moved[Z(g)];
    auto val = [&](int s) -> float& { return ap.V(g, s); };
    for (int s = 6; s <= out.Last_Slot; ++s) {
      const std::uint64_t bit = std::uint64_t{1} << (s - 1);
      float& dev = a.Slots.Deviation[Z(s)];
      float& sh = a.Slots.Shift[Z(s)];
      if ((moved & bit) != 0) continue;
      const float mu = ap.C(g, s);
      const int k = ap.N(g, s);
      // A slot for which this returns false is neither moved nor marked nor brought into range.
      if (!Compute_Shift(pass, mu, k, h.R_at, dev, sh)) continue;
      moved |= bit;
      Move_Value(pass, val(s), mu, k, sh);
      if (ph.Hel == 2) {
        // Keeps the first two slots away from zero; a tiny negative value also becomes +0.0001.
        if (std::fabs(val(6)) < 0.0001f) val(6) = 0.0001f;
        if (std::fabs(val(7)) < 0.0001f) val(7) = 0.0001f;
        if (s >= 8 && s <= 10) val(s) = Mod360(val(s));
      } else {
        if (s > 6 && s != 9 && s != 12 && spherical == 1) val(s) = Mod360(val(s));
        if (ph.Jbt < 0 && std::fabs(val(6)) < 0.001f) val(6) = 0.001f;
        if (ph.Jbt == 5) {
          if (s == 7 || s > 8) val(s) = Mod360(val(s));
        } else if (s == 12) {
          // Drops whole turns and keeps the sign: 1.25 becomes 0.25 and -1.25 becomes -0.25.
          val(12) = val(12) - std::trunc(val(12));
        }
      }
      // Recorded after the range rules, so the value passed on is the one the model now holds.
      Record_Shifted_Value(pass, val(s), mu, k, dev, sh);
    }

    // The helix condition waits until the slot loop is done because it combines several slots,
    // which must all have their values for this cycle.
    if (desc == Moment_Description::Cartesian || desc == Moment_Description::Spherical) {
      const bool not_basis = !(std::abs(ph.Jbt) == 1 && ph.Isy == -2);
      if (not_basis && ph.Jbt == 1 && ph.Hel == 1 && ap.N(g, atom_slot::Moment + 2) != 0 && std::abs(ph.Isy) != 2) {
        const std::array<float, 6> r{val(6), val(7), val(8), val(9), val(10), val(11)};
        if (!Helix_Cartesian(r, ca, cb, cg, val(11)))
          Safeguard_Warning({" WARNING, helix condition undetermined: the real moment leaves Iz free, Iz kept"},
                            (" WARNING, helix condition undetermined for atom " + at.Label + ": Iz kept").c_str());
      }
      if (not_basis && ph.Jbt == -1 && ph.Hel == 1 && ap.N(g, atom_slot::Moment + 1) != 0 && std::abs(ph.Isy) != 2) {
        if (!Helix_Spherical(val(7), val(8), val(10), val(11)))
          Safeguard_Warning({" WARNING, helix condition undetermined: the real moment leaves Iphi free, Iphi kept"},
                            (" WARNING, helix condition undetermined for atom " + at.Label + ": Iphi kept").c_str());
      }
    }
    out.Atoms.push_back(a);
  }
}

}  // namespace rivano
