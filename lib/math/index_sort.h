// The index sort of Sort_Integer and Sort_Real as a template on the entries it moves: a
// list of records can be put in the order Sort_Real's permutation gives it without the
// permutation and without gathering the records through it afterwards.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>
#include <cmath>
#include <span>
#include <type_traits>
#include <utility>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace sort_detail {

// The swaps of the partition of e[l..ir] around t (positions from 1: e[p-1] is entry p), made without a branch per key. The scans of the partition stop at the keys of the
// left that are not below t and at the keys of the right that are not above it, and swap
// them in pairs; as long as the pairs come from parts of the range neither scan has crossed,
// the k-th pair is the k-th such key from the left with the k-th from the right, as the keys
// stood before any swap. Blocks of keys from both ends of the part not yet looked at are
// looked at whole, the positions where a scan would stop noted, and the pairs swapped; i and
// j are left where the scans stand after the last swap, and the partition goes on from there
// key by key (it only has to find where the scans cross). Every swap is the one the scans
// make, so the order of equal keys does not change.
template <class E, class KeyOf, class K>
void Block_Swaps(E* e, KeyOf key, int l, int ir, K t, int& i, int& j) {
  auto at = [e](int p) -> E& { return e[p - 1]; };
  constexpr int B = 64;
  unsigned char left[B], right[B];
  int lo = l + 2, hi = ir - 1;   // neither scan has looked at lo..hi
  int nl = 0, nr = 0, fl = 0, fr = 0, bl = 0, br = 0;
  for (;;) {
    const int open = hi - lo + 1;
    if (nl == 0 && nr == 0 && open < 2) break;
    if ((nl == 0 || nr == 0) && open == 0) break;
    // both blocks from what is left, side by side; a block still holding stops waits
    const int size = std::min(B, nl == 0 && nr == 0 ? open / 2 : open);
    if (nl == 0) {
      fl = 0;
      bl = lo;
      const E* b = &at(lo);
      int k = 0;
      for (; k + 4 <= size; k += 4) {
        left[nl] = static_cast<unsigned char>(k);
        nl += !(key(b[k]) < t);
        left[nl] = static_cast<unsigned char>(k + 1);
        nl += !(key(b[k + 1]) < t);
        left[nl] = static_cast<unsigned char>(k + 2);
        nl += !(key(b[k + 2]) < t);
        left[nl] = static_cast<unsigned char>(k + 3);
        nl += !(key(b[k + 3]) < t);
      }
      for (; k < size; ++k) {
        left[nl] = static_cast<unsigned char>(k);
        nl += !(key(b[k]) < t);
      }
      lo += size;
    }
    if (nr == 0) {
      fr = 0;
      br = hi;
      const E* b = &at(hi);
      int k = 0;
      for (; k + 4 <= size; k += 4) {
        right[nr] = static_cast<unsigned char>(k);
        nr += !(key(*(b - k)) > t);
        right[nr] = static_cast<unsigned char>(k + 1);
        nr += !(key(*(b - k - 1)) > t);
        right[nr] = static_cast<unsigned char>(k + 2);
        nr += !(key(*(b - k - 2)) > t);
        right[nr] = static_cast<unsigned char>(k + 3);
        nr += !(key(*(b - k - 3)) > t);
      }
      for (; k < size; ++k) {
        right[nr] = static_cast<unsigned char>(k);
        nr += !(key(*(b - k)) > t);
      }
      hi -= size;
    }
    const int num = std::min(nl, nr);
    for (int k = 0; k < num; ++k) std::swap(at(bl + left[fl + k]), at(br - right[fr + k]));
    if (num > 0) {
      i = bl + left[fl + num - 1];
      j = br - right[fr + num - 1];
    }
    nl -= num;
    nr -= num;
    fl += num;
    fr += num;
  }
}

constexpr int kLongest_Equal_Run = 1024;

template <bool Bounded, bool Runs, class E, class KeyOf>
bool Quicksort(E* e, int n, KeyOf key);

// Where the sort takes the entries of a range of m equal keys: entry k of the sorted range
// is entry Equal_Run_Order(m)[k] of the range as it came. The sort sees nothing of equal
// keys but their positions, so this depends on m alone; worked out by sorting m equal keys
// once per thread and length.
inline const std::vector<std::uint16_t>& Equal_Run_Order(int m) {
  thread_local std::vector<std::vector<std::uint16_t>> orders(kLongest_Equal_Run + 1);
  std::vector<std::uint16_t>& order = orders[static_cast<std::size_t>(m)];
  if (order.empty()) {
    struct Item {
      int key, at;
    };
    std::vector<Item> items(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) items[static_cast<std::size_t>(k)] = {0, k};
    Quicksort<false, false>(items.data(), m, [](const Item& x) { return x.key; });
    order.resize(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) order[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(items[k].at);
  }
  return order;
}

// Quicksort of e[0..n-1] with an explicit stack of 25 ranges; insertion for ranges of up to
// 7 entries. Positions count from 1. With Bounded false the keys all compare (no NaN): the
// scans then stop at the sentinels the median of three leaves at both ends, which changes
// no decision. With Runs, a range whose keys are all equal (many are, in lists of few
// distinct keys) is put in the order its sorting would give at once, when that sorting
// could not have run out of stack. Returns false when the stack runs out (the entries as
// far as the sort went).
template <bool Bounded, bool Runs, class E, class KeyOf>
bool Quicksort(E* e, int n, KeyOf key) {
  auto at = [e](int p) -> E& { return e[p - 1]; };
  constexpr int M = 7, NSTACK = 50;
  int istack[NSTACK + 1];
  int jstack = 0, l = 1, ir = n;
  thread_local std::vector<E> scratch;
  for (;;) {
    if constexpr (Runs) {
      const int m = ir - l + 1;
      if (m >= 3 && m <= kLongest_Equal_Run && jstack + 2 * std::bit_width(static_cast<unsigned>(m)) <= NSTACK) {
        const auto k0 = key(at(l));
        int p = l + 1;
        while (p <= ir && !(key(at(p)) < k0) && !(k0 < key(at(p)))) ++p;
        if (p > ir) {
          const std::vector<std::uint16_t>& order = Equal_Run_Order(m);
          scratch.resize(static_cast<std::size_t>(m));
          for (int k = 0; k < m; ++k) scratch[static_cast<std::size_t>(k)] = at(l + order[static_cast<std::size_t>(k)]);
          std::copy(scratch.begin(), scratch.end(), &at(l));
          if (jstack == 0) return true;
          ir = istack[jstack--];
          l = istack[jstack--];
          continue;
        }
      }
    }
    if (ir - l < M) {
      for (int j = l + 1; j <= ir; ++j) {
        const E t = at(j);
        int i = j - 1;
        for (; i >= 1; --i) {
          if (!(key(at(i)) > key(t))) break;
          at(i + 1) = at(i);
        }
        at(i + 1) = t;
      }
      if (jstack == 0) return true;
      ir = istack[jstack--];
      l = istack[jstack--];
    } else {
      const int m = (l + ir) / 2;
      std::swap(at(m), at(l + 1));
      if (key(at(l + 1)) > key(at(ir))) std::swap(at(l + 1), at(ir));
      if (key(at(l)) > key(at(ir))) std::swap(at(l), at(ir));
      if (key(at(l + 1)) > key(at(l))) std::swap(at(l + 1), at(l));
      int i = l + 1, j = ir;
      const E t = at(l);
      const auto tk = key(t);
      if constexpr (!Bounded) Block_Swaps(e, key, l, ir, tk, i, j);
      for (;;) {
        // The sentinels at l+1 and ir stop both scans; the bounds only matter for keys
        // that do not compare (NaN).
        do ++i; while ((!Bounded || i < ir) && key(at(i)) < tk);
        do --j; while ((!Bounded || j > l) && key(at(j)) > tk);
        if (j < i) break;
        std::swap(at(i), at(j));
      }
      at(l) = at(j);
      at(j) = t;
      jstack += 2;
      if (jstack > NSTACK) return false;
      if (ir - i + 1 >= j - l) {
        istack[jstack] = ir;
        istack[jstack - 1] = i;
        ir = j - 1;
      } else {
        istack[jstack] = j - 1;
        istack[jstack - 1] = l;
        l = i;
      }
    }
  }
}

// The sort of entries keyed by key(entry), with the module error state of Sort_Real.
template <class E, class KeyOf>
void Sort_Entries(std::span<E> e, KeyOf key) {
  Reset_Math_Error();
  const int n = static_cast<int>(std::min<std::size_t>(e.size(), 0x7fffffff));
  if (n <= 0) return;
  bool all_compare = true;
  using K = std::decay_t<decltype(key(e[0]))>;
  if constexpr (std::is_floating_point_v<K>)
    for (int j = 0; j < n; ++j) all_compare = all_compare && !std::isnan(key(e[j]));
  const bool done = all_compare ? Quicksort<false, true>(e.data(), n, key) : Quicksort<true, false>(e.data(), n, key);
  if (!done) Set_Math_Error(" NSTACK too small in SORT");
}

}  // namespace sort_detail

// Records sorted in place by key(record), ascending, into the order Sort_Real gives them:
// record k of the result is record perm[k] of the input, perm being Sort_Real's permutation
// of the keys of the records (equal keys included). Math_Error as after Sort_Real.
template <class Rec, class KeyOf>
void Sort_Records(std::span<Rec> records, KeyOf key) {
  sort_detail::Sort_Entries(records, key);
}

}  // namespace gemlat
