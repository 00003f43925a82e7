/*
 * Adapts the one-pass calculation of a reflection to callers that ask for its members in
 * successive calls. The first call runs the whole job and either splits the intensity over its two
 * outputs or holds the magnetic part back for the next call. That next call gets the held value
 * only if it names the same reflection.
 */
#include "refine/sfac/optimised_mode_strf.h"

#include <memory>

#include "refine/sfac/reflection_strf.h"

namespace rivano {

Strf_Function Model_Strf_Function(Strf_Phase_Model& model, int ipat) {
  // The magnetic part of the last reflection whose job had one, for its magnetic member.
  struct Kept {
    bool pending = false;
    int iref = 0;
    double magnetic = 0;
  };
  // Held through a shared pointer, so copies of the returned function see one pending value.
  auto kept = std::make_shared<Kept>();
  return [&model, ipat, kept](const Strf_Call& c, float& fc2, float& fc2_mag, std::span<float> deriv) {
    fc2 = fc2_mag = 0;
    Strf_Reflection r;
    r.Ipat = ipat;
    r.Iref = c.iref;
    r.Hkl = {c.hkl[0], c.hkl[1], c.hkl[2]};
    r.Hkl_Int = c.ihkl;
    r.Ss = c.ss;
    r.Ihkl = c.ivk;
    // Leaves deriv untouched, because the first pass already added the magnetic derivatives.
    if (kept->pending && kept->iref == c.iref) {
      // The magnetic member of a job already computed.
      fc2 = static_cast<float>(kept->magnetic);
      kept->pending = false;
      return;
    }
    kept->pending = false;
    const Reflection_Strf_Result res = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, deriv, true);
    if (!res.Computed) return;
    const Strf_Member first = res.Job.First;
    if (first == Strf_Member::Nuclear_Magnetic || first == Strf_Member::Modes_Magnetic) {
      fc2 = static_cast<float>(res.fc2 - res.Magnetic_Part);
      fc2_mag = static_cast<float>(res.Magnetic_Part);
    } else if (res.Job.Second != Strf_Member::None) {
      // With nuclear 100 and a kept magnetic part of 20, this call returns 100 and the next one
      // 20.
      fc2 = static_cast<float>(res.fc2 - res.Magnetic_Part);
      kept->pending = true;
      kept->iref = c.iref;
      kept->magnetic = res.Magnetic_Part;
    } else {
      fc2 = static_cast<float>(res.fc2);
    }
  };
}

}  // namespace rivano
