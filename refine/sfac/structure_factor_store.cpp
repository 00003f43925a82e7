/*
 * Puts the results computed for one reflection into the run's shared reflection arrays, narrowed
 * to single precision, and keeps the magnetic share of the intensity in a block owned by this
 * code. Each store routine checks its indices first and returns false without writing when they
 * don't fit. The block has to be allocated before magnetic parts can be kept: until then its
 * counts are zero, so reads give 0.
 */
#include "refine/sfac/structure_factor_store.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/dims/zeroed_array.h"

namespace rivano {

namespace {

// One value per reflection slot of every pattern, sized to the slot limit: mapped zero pages,
// of which a run touches those of the reflections it has.
struct Magnetic_Part_Store {
  // Patterns follow one another, nref values each: with nref = 1000, reflection 3 of pattern 2 is
  // at 2 + 1000 * 1 = 1002.
  Zeroed_Array<float> v;
  int nref = 0, npat = 0;
};

Magnetic_Part_Store& Parts() {
  static Magnetic_Part_Store s;
  return s;
}

// The first index counts from the array's own lower bound, the second from 1.
bool In(const Real_Array& a, int i, int j) {
  return a.Allocated() && i >= a.Lower() && i < a.Lower() + a.Extent(0) && j >= 1 && j <= a.Extent(1);
}

}  // namespace

// Calling this again discards all magnetic parts stored so far.
void Allocate_Magnetic_Parts() {
  Magnetic_Part_Store& s = Parts();
  const auto& l = Dims().Dimension_Limits;
  s.nref = std::max(l.MaxREFLX, 0);
  s.npat = std::max(l.Num_Patterns, 1);
  s.v = Zeroed_Array<float>(static_cast<std::size_t>(s.nref) * static_cast<std::size_t>(s.npat));
}

void Release_Magnetic_Parts() {
  Magnetic_Part_Store& s = Parts();
  s.v = Zeroed_Array<float>();
  // Zero counts make later lookups fail their range check instead of indexing the empty array.
  s.nref = s.npat = 0;
}

float Magnetic_Part(int iref, int ipat) {
  const Magnetic_Part_Store& s = Parts();
  if (iref < 1 || iref > s.nref || ipat < 1 || ipat > s.npat) return 0.0f;
  return s.v[static_cast<std::size_t>(iref - 1) + static_cast<std::size_t>(s.nref) * static_cast<std::size_t>(ipat - 1)];
}

bool Store_Strf_Result(int ipat, int iref, const Strf_Result& r, int Irf) {
  auto& a = Dims().Arrays.Reflection_Arrays;
  // All three arrays are checked before the first write, so a failure leaves no partial result.
  if (!In(a.ASFA, iref, ipat) || !In(a.BSFA, iref, ipat) || !In(a.FHASEN, iref, ipat)) return false;
  if (Irf != 3 && Irf != -4) {
    a.ASFA(iref, ipat) = static_cast<float>(r.ASFA);
    a.BSFA(iref, ipat) = static_cast<float>(r.BSFA);
  }
  if (r.Phase_Set) a.FHASEN(iref, ipat) = static_cast<float>(r.FHASEN);
  return true;
}

bool Store_Intensity(int ipat, int iref, double nuclear, double magnetic) {
  auto& a = Dims().Arrays.Reflection_Arrays;
  Magnetic_Part_Store& s = Parts();
  if (!In(a.FF, iref, ipat)) return false;
  a.FF(iref, ipat) = static_cast<float>(nuclear + magnetic);
  // Beyond the block's limits FF is still written and the call succeeds, but the magnetic part
  // isn't kept.
  if (iref <= s.nref && ipat <= s.npat)
    s.v[static_cast<std::size_t>(iref - 1) + static_cast<std::size_t>(s.nref) * static_cast<std::size_t>(ipat - 1)] =
        static_cast<float>(magnetic);
  return true;
}

bool Store_Magnetic_Part(int ipat, int iref, double magnetic) {
  Magnetic_Part_Store& s = Parts();
  if (iref < 1 || iref > s.nref || ipat < 1 || ipat > s.npat) return false;
  s.v[static_cast<std::size_t>(iref - 1) + static_cast<std::size_t>(s.nref) * static_cast<std::size_t>(ipat - 1)] =
      static_cast<float>(magnetic);
  return true;
}

bool Store_Magnetic_Vector(int iref, const C3& Mhv) {
  auto& m = Dims().Arrays.Reflection_Arrays.Mhv;
  if (!m.Allocated() || iref < 1 || iref > m.Extent(1) || m.Extent(0) < 3) return false;
  for (int i = 1; i <= 3; ++i) m(i, iref) = std::complex<float>(Mhv[static_cast<std::size_t>(i - 1)]);
  return true;
}

}  // namespace rivano
