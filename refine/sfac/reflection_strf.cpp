/*
 * Computes the intensity of one reflection by running the one or two members its job names, and
 * optionally stores the results. Each member is given the prepared description it needs, and its
 * derivatives are added to deriv as it runs. The nuclear and magnetic parts are gathered
 * separately and summed only at the end, so that storing can still keep them apart. A job that
 * needs an absent description returns early with Computed false and stores nothing.
 */
#include "refine/sfac/reflection_strf.h"

#include <cstddef>

#include "refine/dims/dims_state.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/sfac/structure_factor_store.h"

namespace rivano {

namespace {

// The fixed contribution loaded with the reflection list (Irf 3 or -4).
void Fixed_Part(const Strf_Phase_Model& m, const Strf_Reflection& r, double& a, double& b) {
  // Both parts stay zero for any other Irf, for unallocated arrays and for a reflection or pattern
  // number outside the 1-based extents.
  a = b = 0;
  if (m.Irf != 3 && m.Irf != -4) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.ASFA.Allocated() || r.Iref < 1 || r.Iref > ra.ASFA.Extent(0) || r.Ipat < 1 || r.Ipat > ra.ASFA.Extent(1))
    return;
  a = ra.ASFA(r.Iref, r.Ipat);
  b = ra.BSFA(r.Iref, r.Ipat);
}

// Calls member(dslot) with a slot-derivative buffer when derivatives are wanted, then adds
// them to DERIV with the slots' multipliers (slots 1..last).
template <class AtomT, class Member>
auto With_Slot_Derivatives(const std::vector<AtomT>& atoms, bool enabled, std::span<float> deriv, int last,
                           Member&& member) {
  // One buffer per thread is reused between reflections. The assign below clears it, so no
  // derivative of an earlier reflection survives; three atoms take 3 * 64 = 192 entries. When no
  // derivatives are wanted the member receives an empty span.
  thread_local std::vector<double> d;
  const bool want = !deriv.empty() && enabled;
  d.assign(want ? atoms.size() * Atom_Slots : 0, 0.0);
  auto res = member(std::span<double>(d));
  if (want) Add_Slot_Derivatives<AtomT>(atoms, d, last, deriv);
  return res;
}

// One magnetic member on the phase's magnetic description; the multipliers enter with
// their values.
double Magnetic_Member(Strf_Member which, Strf_Mag_Phase& ph, const Strf_Reflection& r, std::span<float> deriv,
                       C3& mhv) {
  // Only slots 1 to 18 are carried over to deriv for the magnetic members.
  const Mag_Result res = With_Slot_Derivatives(ph.Atoms, ph.Derivatives, deriv, 18, [&](std::span<double> d) {
    switch (which) {
      case Strf_Member::Magnetic_Helix: return Calc_Strf_Magnetic_Helix(ph, r.Hkl, r.Ss, r.Ihkl, nullptr, d);
      case Strf_Member::Magnetic_Basis: return Calc_Strf_Magnetic_Basis(ph, r.Hkl, r.Ss, r.Ihkl, nullptr, d);
      case Strf_Member::Magnetic_Cone: return Calc_Strf_Magnetic_Cone(ph, r.Hkl_Int, r.Hkl, r.Ss, r.Ihkl, d);
      default: return Calc_Strf_Magnetic(ph, r.Hkl, r.Ss, r.Ihkl, nullptr, d);
    }
  });
  mhv = res.Mhv;
  return res.fc2;
}

}  // namespace

Reflection_Strf_Result Calc_Reflection_Strf(Strf_Phase_Model& m, const Strf_Reflection& r, Strf_Road road,
                                            std::span<float> deriv, bool store) {
  Reflection_Strf_Result out;
  // Ihkl counts from 1, so vector 2 reads entry 1. Zero or a number past the list gives false, and
  // the range tests must come first because they guard the index.
  const bool kmag = r.Ihkl >= 1 && static_cast<std::size_t>(r.Ihkl) <= m.Kvec_Magnetic.size() &&
                    m.Kvec_Magnetic[static_cast<std::size_t>(r.Ihkl - 1)] != 0;
  out.Job = Select_Strf_Job(m.Codes, r.Ihkl, kmag, road);
  double nuclear = 0, magnetic = 0;
  bool have_mhv = false;
  C3 mhv{};
  Strf_Result nres;
  bool have_nuclear = false;
  double fa = 0, fb = 0;
  Fixed_Part(m, r, fa, fb);
  // Unpacks a pass that yields both parts at once. The nuclear amplitudes count as present only if
  // the pass formed them, which decides later whether they are stored.
  auto take_both = [&](const Nuc_Mag_Result& nm) {
    nuclear = nm.fc2_nuc;
    magnetic = nm.fc2_mag;
    nres = nm.Nuc;
    have_nuclear = nm.Nuclear_Formed;
    mhv = nm.Mhv;
    have_mhv = true;
  };
  switch (out.Job.First) {
    case Strf_Member::Nuclear:
      if (m.Nuclear == nullptr) return out;
      // This member applies the multipliers and writes to deriv itself, so it needs no slot
      // buffer; the modulated and magnetic members return plain slot derivatives and go through
      // With_Slot_Derivatives.
      nres = Calc_Strf_Nuclear(*m.Nuclear, r.Hkl, r.Ss, fa, fb, deriv);
      nuclear = nres.fc2;
      have_nuclear = true;
      break;
    case Strf_Member::Rigid_Body:
      if (m.Rigid == nullptr || !m.Rigid->Ready) return out;
      nres = Calc_Strf_Rigid_Body(*m.Rigid, r.Hkl, r.Ss, fa, fb, deriv);
      nuclear = nres.fc2;
      have_nuclear = true;
      break;
    case Strf_Member::Modes:
      if (m.Modes == nullptr) return out;
      nres = Calc_Strf_Modes(*m.Modes, r.Hkl, r.Ss, fa, fb, deriv);
      nuclear = nres.fc2;
      have_nuclear = true;
      break;
    case Strf_Member::Modulated: {
      if (m.Modulated == nullptr) return out;
      Strf_Modulated_Phase& q = *m.Modulated;
      const Modulated_Result mr = With_Slot_Derivatives(q.Base.Atoms, q.Base.Derivatives, deriv, Atom_Slots,
                                                        [&](std::span<double> d) {
                                                          return Calc_Strf_Modulated(q, r.Hkl, r.Ss, fa, fb, d);
                                                        });
      nres = mr.F;
      nuclear = nres.fc2;
      have_nuclear = true;
      break;
    }
    case Strf_Member::Nuclear_Magnetic: {
      if (m.Magnetic == nullptr) return out;
      Strf_Mag_Phase& ph = *m.Magnetic;
      const Nuc_Mag_Result nm = With_Slot_Derivatives(ph.Atoms, ph.Derivatives, deriv, 18, [&](std::span<double> d) {
        return Calc_Strf_Nuclear_Magnetic(ph, r.Hkl, r.Ss, r.Ihkl, nullptr, d);
      });
      take_both(nm);
      break;
    }
    case Strf_Member::Modes_Magnetic: {
      if (m.Modes_Magnetic == nullptr) return out;
      const Nuc_Mag_Result nm = Calc_Strf_Modes_Magnetic(*m.Modes_Magnetic, r.Hkl, r.Ss, r.Ihkl, nullptr, deriv);
      take_both(nm);
      break;
    }
    case Strf_Member::Magnetic:
    case Strf_Member::Magnetic_Helix:
    case Strf_Member::Magnetic_Basis:
    case Strf_Member::Magnetic_Cone:
      if (m.Magnetic == nullptr) return out;
      magnetic = Magnetic_Member(out.Job.First, *m.Magnetic, r, deriv, mhv);
      // A cone as first member leaves the stored magnetic vector of the reflection as it was.
      have_mhv = out.Job.First != Strf_Member::Magnetic_Cone;
      break;
    default:
      return out;   // profile matching keeps FF; the searches' own routines are elsewhere
  }
  // The second member runs on the same deriv, so its derivatives add to those of the first,
  // matching the sum of intensities below.
  if (out.Job.Second != Strf_Member::None) {
    if (m.Magnetic == nullptr) return out;
    magnetic = Magnetic_Member(out.Job.Second, *m.Magnetic, r, deriv, mhv);
    have_mhv = true;
  }
  out.Computed = true;
  out.fc2 = nuclear + magnetic;
  // With nuclear 100 and magnetic 20, fc2 is 120 in either case; Magnetic_Part is 20 when the job
  // keeps it apart and 0 otherwise. Callers can therefore subtract it from fc2 without testing the
  // job.
  out.Magnetic_Part = out.Job.Keep_Magnetic_Part ? magnetic : 0.0;
  // Without storing, the run's arrays stay untouched, but deriv has already received its
  // contributions.
  if (!store) return out;
  // Phases of a magnetic space group have no fixed part: their A and B are always written.
  const bool group = out.Job.First == Strf_Member::Nuclear_Magnetic || out.Job.First == Strf_Member::Modes_Magnetic;
  if (have_nuclear) Store_Strf_Result(r.Ipat, r.Iref, nres, group ? 0 : m.Irf);
  if (have_mhv) Store_Magnetic_Vector(r.Iref, mhv);
  // The two stored values add up to fc2 on both branches; only the split differs.
  if (out.Job.Keep_Magnetic_Part)
    Store_Intensity(r.Ipat, r.Iref, nuclear, magnetic);
  else
    Store_Intensity(r.Ipat, r.Iref, out.fc2, 0.0);
  return out;
}

}  // namespace rivano
