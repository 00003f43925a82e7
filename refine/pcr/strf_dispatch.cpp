/*
 * Picks the routines for one reflection by testing the job codes in a fixed order. The two special
 * roads come first: the energy-dispersive one returns in every case, while annealing returns only
 * for its own cases and otherwise shares the chain used by refinement. A job that matches no
 * branch keeps the default None for both members.
 */
#include "refine/pcr/strf_dispatch.h"

#include <cstdlib>

namespace rivano {

namespace {

// Hel is tested first, so a phase with Hel 2 and Isy -2 is computed as a helix.
Strf_Member Magnetic_Member(const Strf_Phase_Codes& c) {
  if (c.Hel == 2) return Strf_Member::Magnetic_Helix;
  if (c.Isy == -2) return Strf_Member::Magnetic_Basis;
  return Strf_Member::Magnetic;
}

}  // namespace

Strf_Job Select_Strf_Job(const Strf_Phase_Codes& c, int ihkl, bool kvec_magnetic, Strf_Road road) {
  Strf_Job j;
  const int a = std::abs(c.Jbt);
  if (road == Strf_Road::Energy_Dispersive) {
    if (c.Jbt == 0) j.First = Strf_Member::Nuclear;
    if (c.Jbt == 4) j.First = Strf_Member::Rigid_Body;
    return j;
  }
  if (road == Strf_Road::Annealing) {
    if (c.Jbt == 0 || c.Jbt == 6) {
      j.First = Strf_Member::Search_Own;
      return j;
    }
    // Without flipping ratios the same phase goes on to Nuclear_Magnetic in the common chain.
    if (a == 10 && c.Isy == 2 && c.Flipping_Ratios) {
      j.First = Strf_Member::Multipole;
      return j;
    }
  }
  if (c.Jbt == 0) {
    j.First = Strf_Member::Nuclear;
  } else if (a == 1) {
    j.First = Magnetic_Member(c);
    j.Magnetic_Only = true;
  } else if (a == 2 || a == 3) {
    j.First = Strf_Member::None;
  } else if (c.Jbt == 4) {
    j.First = Strf_Member::Rigid_Body;
  } else if (a == 5) {
    j.First = Strf_Member::Magnetic_Cone;
    j.Magnetic_Only = true;
  } else if (c.Jbt == 6) {
    j.First = Strf_Member::Modes;
  } else if (c.Jbt == -6) {
    j.First = Strf_Member::Modes_Magnetic;
    j.Keep_Magnetic_Part = true;
  } else if (a == 10) {
    if (c.Isy == 2) {
      // Phases described by a magnetic space group, in every calculation mode.
      j.First = Strf_Member::Nuclear_Magnetic;
      j.Keep_Magnetic_Part = true;
    } else if (ihkl != 0) {
      j.First = Magnetic_Member(c);
      j.Magnetic_Only = true;
    } else {
      j.First = Strf_Member::Nuclear;
      // With MagMat 1 and Isy 0, an Nvk of 0 adds Magnetic to the nuclear part here; an Nvk of 2
      // leaves this reflection purely nuclear, and the magnetic intensity comes from reflections
      // whose ihkl is not 0.
      if (c.MagMat >= 1 && c.Nvk == 0) {
        j.Second = c.Isy == -2 ? Strf_Member::Magnetic_Basis : Strf_Member::Magnetic;
        j.Keep_Magnetic_Part = true;
      }
    }
  } else if (a == 15) {
    j.First = Strf_Member::Modulated;
    if (kvec_magnetic && c.MagMat > 0) {
      j.Second = Strf_Member::Magnetic;
      j.Keep_Magnetic_Part = true;
    }
  }
  return j;
}

}  // namespace rivano
