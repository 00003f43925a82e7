#include "refine/pcr/reflection_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

Reflection_Counts& Reflection_Count() {
  static Reflection_Counts counts;
  return counts;
}

namespace {

template <class T>
void Gather(Dyn_Array<T>& arr, std::int64_t col_offset, int first, const std::vector<int>& p,
            std::vector<T>& scratch) {
  if (!arr.Allocated()) return;
  T* base = arr.Data() + col_offset + (first - arr.Lower());
  const std::size_t n = p.size();
  scratch.assign(base, base + n);
  for (std::size_t i = 0; i < n; ++i) base[i] = scratch[static_cast<std::size_t>(p[i])];
}

// Offset of entry Lower() of a (entry, pattern) array for the pattern.
template <class T>
std::int64_t Column(const Dyn_Array<T>& arr, int pattern) {
  return arr.Extent(0) * (pattern - 1);
}

}  // namespace

void Sort_Reflection_Range(Reflection_Arrays_Type& a, int pattern, int first, int n,
                           const Sort_Arrays_Choice& choice) {
  if (n <= 1 || !a.REFS.Allocated()) return;
  const std::int64_t mx = a.REFS.Extent(0);
  if (first < 1 || first - 1 + static_cast<std::int64_t>(n) > mx || pattern < 1 ||
      pattern > a.REFS.Extent(2))
    return;
  // Key: REFS(first-1+i, 2, pattern).
  const float* key = &a.REFS(first, 2, pattern);
  std::vector<int> p(static_cast<std::size_t>(n));
  std::iota(p.begin(), p.end(), 0);
  std::stable_sort(p.begin(), p.end(), [key](int i, int j) {
    const float x = key[i], y = key[j];
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return x < y;
  });
  Reorder_Reflection_Range(a, pattern, first, p, choice);
}

void Reorder_Reflection_Range(Reflection_Arrays_Type& a, int pattern, int first, const std::vector<int>& p,
                              const Sort_Arrays_Choice& choice) {
  const int n = static_cast<int>(p.size());
  if (n <= 1 || !a.REFS.Allocated()) return;
  const std::int64_t mx = a.REFS.Extent(0);
  if (first < 1 || first - 1 + static_cast<std::int64_t>(n) > mx || pattern < 1 || pattern > a.REFS.Extent(2))
    return;
  bool moved = false;
  for (int i = 0; i < n && !moved; ++i) moved = p[static_cast<std::size_t>(i)] != i;
  if (!moved) return;

  std::vector<float> rs;
  std::vector<std::int32_t> is;
  for (int col = 1; col <= 6; ++col)
    Gather(a.REFS, mx * ((col - 1) + 6 * (pattern - 1)), first, p, rs);
  std::vector<std::int64_t> cs;
  Gather(a.IREFS, Column(a.IREFS, pattern), first, p, cs);
  Gather(a.MLT, Column(a.MLT, pattern), first, p, is);
  Gather(a.IHKL, Column(a.IHKL, pattern), first, p, is);
  Gather(a.ICOD, Column(a.ICOD, pattern), first, p, is);
  // The mark of a reflection with its own values travels with ICOD, which names their slots,
  // whatever the profile function.
  Gather(a.SPEC_REF, Column(a.SPEC_REF, pattern), first, p, is);
  Gather(a.GAM, Column(a.GAM, pattern), first, p, rs);
  Gather(a.FF, Column(a.FF, pattern), first, p, rs);
  Gather(a.CORR, Column(a.CORR, pattern), first, p, rs);
  Gather(a.ASFA, Column(a.ASFA, pattern), first, p, rs);
  Gather(a.BSFA, Column(a.BSFA, pattern), first, p, rs);
  // The phase (or listed number) of a reflection stays with it.
  Gather(a.FHASEN, Column(a.FHASEN, pattern), first, p, rs);
  if (choice.Profile_Widths) {
    Gather(a.HALFL, Column(a.HALFL, pattern), first, p, rs);
    Gather(a.HALFG, Column(a.HALFG, pattern), first, p, rs);
    if (choice.Resolution) {
      Gather(a.CCI, Column(a.CCI, pattern), first, p, rs);
      Gather(a.GGI, Column(a.GGI, pattern), first, p, rs);
      if (choice.Tof) {
        Gather(a.ALFI, Column(a.ALFI, pattern), first, p, rs);
        Gather(a.BETI, Column(a.BETI, pattern), first, p, rs);
      } else {
        Gather(a.SL_I, Column(a.SL_I, pattern), first, p, rs);
        Gather(a.DL_I, Column(a.DL_I, pattern), first, p, rs);
      }
    }
  }
}

void Sort_Reflection_Arrays(int pattern, int phase) {
  if (pattern < 1 || pattern > NPATT) return;
  Reflection_Counts& rc = Reflection_Count();
  int first = 1, n = 0;
  if (phase == 1000) {
    for (int f = 1; f <= NPHT; ++f) n += rc(f, pattern);
  } else {
    if (phase < 1 || phase > NPHT) return;
    for (int f = 1; f < phase; ++f) first += rc(f, pattern);
    n = rc(phase, pattern);
  }
  const Pattern_Header& h = pcr::Pat(pattern);
  Sort_Arrays_Choice choice;
  choice.Profile_Widths = (phase == 1000 ? 7 : h.Npr) >= 7;
  choice.Resolution = h.Res != 0;
  choice.Tof = h.Uni == 1;
  Sort_Reflection_Range(Dims().Arrays.Reflection_Arrays, pattern, first, n, choice);
}

}  // namespace rivano
