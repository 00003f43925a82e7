/*
 * Sorts a pattern's reflections by position and can save and put back everything held for one
 * pattern. A sort finds the entry range from the shared counts of Reflection_Count(), builds a
 * permutation from REFS column 2, and applies that one permutation to each array in turn, so an
 * index still names the same reflection in them all. The counts must therefore be filled before
 * Sort_Reflection_Arrays is called. Saving and restoring work on raw bytes instead and also cover
 * the counts.
 */
#include "refine/pcr/reflection_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

Reflection_Counts& Reflection_Count() {
  // Made on the first call with all counts zero and shared by every caller afterwards.
  static Reflection_Counts counts;
  return counts;
}

namespace {

// Applies p to one column through a copy in scratch, since writing in place would overwrite values
// still to be read. With p = {2, 0, 1} the values a, b, c become c, a, b. The caller passes the
// same scratch again to reuse its memory.
template <class T>
void Gather(Dyn_Array<T>& arr, std::int64_t col_offset, int first, const std::vector<int>& p,
            std::vector<T>& scratch) {
  if (!arr.Allocated()) return;
  // An array whose first index is 0 has entry 1 at offset 1, one starting at 1 has it at offset 0.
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

namespace {

// The arrays with a column per pattern: (entry, pattern), and REFS (entry, column, pattern).
std::vector<Dyn_Array_Base*> Pattern_Columns(Reflection_Arrays_Type& a) {
  // The order matters: a copy stores its columns in this order and the restore pairs them by
  // index. Reorder_Reflection_Range has a list of its own, so a new per-reflection array has to be
  // considered in both.
  return {&a.SPEC_REF, &a.IREFS, &a.extraSXinfo, &a.MLT,  &a.ICOD, &a.IHKL, &a.Code_ph, &a.FF,
          &a.FHASEN,   &a.HALFL, &a.HALFG,       &a.GAM,  &a.GGI,  &a.CCI,  &a.ALFI,    &a.BETI,
          &a.SL_I,     &a.DL_I,  &a.ASFA,        &a.BSFA, &a.FOBS, &a.SIGM, &a.CORR,    &a.REFS};
}

// The bytes of the pattern's column of an array, as (offset, length) spans: the first `entries`
// entries of each of its columns (REFS has several), the whole column where entries is below 0
// or beyond the array (none when it has no column for the pattern).
std::vector<std::pair<std::size_t, std::size_t>> Column_Spans(const Dyn_Array_Base& arr, int pattern, int entries) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  if (!arr.Allocated() || arr.Elements() <= 0 || pattern < 1) return spans;
  // The element size comes from the totals, so the spans need no knowledge of the element type.
  const std::size_t element = arr.Bytes() / static_cast<std::size_t>(arr.Elements());
  const int last = arr.Rank() >= 3 ? 2 : 1;
  if (pattern > arr.Extent(last)) return spans;
  const std::size_t rows = static_cast<std::size_t>(arr.Extent(0)), columns = last == 2 ? static_cast<std::size_t>(arr.Extent(1)) : 1;
  // With 100 rows, 6 columns and 4-byte elements, pattern 3 starts at byte 100*6*4*2 = 4800.
  const std::size_t base = rows * columns * element * static_cast<std::size_t>(pattern - 1);
  // Entries 1 .. entries, and the element of index 0 of an array whose first index starts there.
  if (entries >= 0) entries += std::max(0, 1 - arr.Lower());
  // For entries = 10, an array starting at index 0 arrives here with 11 and one starting at 1 with
  // 10.
  if (entries < 0 || static_cast<std::size_t>(entries) >= rows) {
    spans.emplace_back(base, rows * columns * element);
    return spans;
  }
  // A partial copy of several columns needs one span each, as the unused rows lie between them.
  for (std::size_t k = 0; k < columns; ++k)
    if (entries > 0) spans.emplace_back(base + k * rows * element, static_cast<std::size_t>(entries) * element);
  return spans;
}

}  // namespace

Pattern_Reflections_Copy Copy_Pattern_Reflections(Reflection_Arrays_Type& a, int pattern, int entries) {
  Pattern_Reflections_Copy c;
  c.Pattern = pattern;
  c.Entries = entries;
  for (Dyn_Array_Base* arr : Pattern_Columns(a)) {
    const auto* p = static_cast<const unsigned char*>(arr->Raw());
    std::vector<unsigned char> bytes;
    for (const auto& [at, n] : Column_Spans(*arr, pattern, entries)) bytes.insert(bytes.end(), p + at, p + at + n);
    // Pushed even when empty, so that the index still matches Pattern_Columns at the restore.
    c.Columns.push_back(std::move(bytes));
  }
  if (pattern >= 1 && pattern <= NPATT)
    for (int f = 1; f <= NPHT; ++f) c.Counts[static_cast<std::size_t>(f - 1)] = Reflection_Count()(f, pattern);
  return c;
}

void Restore_Pattern_Reflections(Reflection_Arrays_Type& a, const Pattern_Reflections_Copy& c) {
  const std::vector<Dyn_Array_Base*> arrays = Pattern_Columns(a);
  for (std::size_t k = 0; k < arrays.size() && k < c.Columns.size(); ++k) {
    // The spans are worked out from the arrays as they are now, so the offsets follow the present
    // row count.
    const std::vector<std::pair<std::size_t, std::size_t>> spans = Column_Spans(*arrays[k], c.Pattern, c.Entries);
    std::size_t total = 0;
    for (const auto& span : spans) total += span.second;
    // An array whose span sizes no longer add up to the saved bytes is left as it is; the others
    // are still restored.
    if (total == 0 || total != c.Columns[k].size()) continue;
    auto from = c.Columns[k].begin();
    for (const auto& [at, n] : spans) {
      std::copy(from, from + static_cast<std::ptrdiff_t>(n), static_cast<unsigned char*>(arrays[k]->Raw()) + at);
      from += static_cast<std::ptrdiff_t>(n);
    }
  }
  if (c.Pattern >= 1 && c.Pattern <= NPATT)
    for (int f = 1; f <= NPHT; ++f) Reflection_Count()(f, c.Pattern) = c.Counts[static_cast<std::size_t>(f - 1)];
}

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
  // A plain x < y is no valid ordering once a NaN is present, hence the two tests before it.
  // Positions 30, NaN, 10 give p = {2, 0, 1}. Only p moves here, so the keys stay fixed during the
  // sort.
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
  // An order that changes nothing returns before any array is copied.
  bool moved = false;
  for (int i = 0; i < n && !moved; ++i) moved = p[static_cast<std::size_t>(i)] != i;
  if (!moved) return;

  std::vector<float> rs;
  std::vector<std::int32_t> is;
  // The offset counts whole columns before this one: with mx = 100, column 2 of pattern 3 starts
  // at 100*(1 + 12) = 1300.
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
  // The choices are nested: without Profile_Widths the resolution terms stay in place too,
  // whatever Resolution says.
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
  // Sorting the whole pattern can mix the phases while the counts stay the same, so a phase's
  // range no longer need hold its own entries afterwards.
  if (phase == 1000) {
    for (int f = 1; f <= NPHT; ++f) n += rc(f, pattern);
  } else {
    if (phase < 1 || phase > NPHT) return;
    // With counts 5, 3 and 4, phase 3 starts at 1 + 5 + 3 = 9 and covers entries 9 to 12.
    for (int f = 1; f < phase; ++f) first += rc(f, pattern);
    n = rc(phase, pattern);
  }
  Sort_Reflection_Range(Dims().Arrays.Reflection_Arrays, pattern, first, n, Reflection_Sort_Choice(pattern, phase));
}

Sort_Arrays_Choice Reflection_Sort_Choice(int pattern, int phase) {
  Sort_Arrays_Choice choice;
  if (pattern < 1 || pattern > NPATT) return choice;
  const Pattern_Header& h = pcr::Pat(pattern);
  int npr = 7;
  if (phase != 1000) {
    const auto& phases = Pcr_Model_State().Phases;
    // A phase out of range gives 0 here and so falls back to the pattern's Npr, just like a phase
    // that gives 0 itself.
    npr = phase >= 1 && phase <= NPHT ? phases[static_cast<std::size_t>(phase - 1)].Pp[static_cast<std::size_t>(pattern - 1)].Npr : 0;
    if (npr == 0) npr = h.Npr;
  }
  choice.Profile_Widths = npr >= 7;
  choice.Resolution = h.Res != 0;
  choice.Tof = h.Uni == 1;
  return choice;
}

}  // namespace rivano
