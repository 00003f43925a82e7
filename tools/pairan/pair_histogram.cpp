/*
 * Orders the recorded pairs of a calculation by distance, packs each into one word and, on
 * request, merges near-equal distances of a kind into list entries. Both stages pack through
 * Pack_Pair_Words but give the last field a different meaning: the kind in hist.Words, the summed
 * multiplicity in hist.Kinds. Packing masks without a message, so the limits have to be tested
 * beforehand with Check_Pair_Word_Fields. The sort has to precede the grouping, which walks each
 * kind once and relies on ascending distances.
 */
#include "tools/pairan/pair_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pairan {

// The length of words sets the count; the four index spans must be at least as long, as nothing
// here checks them.
void Pack_Pair_Words(std::span<std::int64_t> words, std::span<const int> cell_index,
                     std::span<const int> asym_index, std::span<const int> trans_index,
                     std::span<const int> last) {
  const std::size_t n = words.size();
  for (std::size_t p = 0; p < n; ++p) {
    const std::int64_t c = static_cast<std::int64_t>(cell_index[p]) & kMax_Pair_Atom;
    const std::int64_t a = static_cast<std::int64_t>(asym_index[p]) & kMax_Pair_Atom;
    const std::int64_t t = static_cast<std::int64_t>(trans_index[p]) & kMax_Pair_Translation;
    const std::int64_t l = static_cast<std::int64_t>(last[p]) & kMax_Pair_Last;
    // The masks keep the fields from overlapping: cell 3, asym 2, trans 1, last 1 give 3 + 2048 +
    // 1048576 + 2^40 = 1099512678403.
    words[p] = c | (a << 10) | (t << 20) | (l << 40);
  }
}

// Tests run in order and the first failure is returned, so a phase over several limits reports
// just one. A count equal to its limit passes, because indices start from 1.
std::string Check_Pair_Word_Fields(int n_cell_atoms, int n_asym_atoms, int n_translations,
                                   int n_kinds) {
  if (n_cell_atoms > kMax_Pair_Atom)
    return "Too many atoms in the (super)cell: " + std::to_string(n_cell_atoms) +
           " (at most " + std::to_string(kMax_Pair_Atom) + ")";
  if (n_asym_atoms > kMax_Pair_Atom)
    return "Too many atoms in the asymmetric unit: " + std::to_string(n_asym_atoms) +
           " (at most " + std::to_string(kMax_Pair_Atom) + ")";
  if (n_translations > kMax_Pair_Translation)
    return "Too many lattice translations: " + std::to_string(n_translations) + " (at most " +
           std::to_string(kMax_Pair_Translation) + ")";
  if (n_kinds > kMax_Pair_Last)
    return "Too many kinds of pairs: " + std::to_string(n_kinds) + " (at most " +
           std::to_string(kMax_Pair_Last) + ")";
  return {};
}

void Build_Pair_Histogram(std::vector<Recorded_Pair>& pairs, bool write_pairs, int n_kinds,
                          float dr, Pair_Histogram_Type& hist) {
  // By distance; pairs at the same distance keep the order they were found in (asymmetric
  // atom, cell atom, translation), so that the first pair of a group, whose width the list
  // shows, does not depend on how many other pairs there are.
  const int n = static_cast<int>(pairs.size());
  std::vector<std::size_t> perm(pairs.size());
  for (std::size_t p = 0; p < perm.size(); ++p) perm[p] = p;
  std::stable_sort(perm.begin(), perm.end(),
                   [&pairs](std::size_t a, std::size_t b) { return pairs[a].Dist < pairs[b].Dist; });
  std::vector<Recorded_Pair> sorted;
  sorted.reserve(pairs.size());
  for (std::size_t p : perm) sorted.push_back(pairs[p]);
  pairs.swap(sorted);

  hist.Words.assign(pairs.size(), 0);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const int c = pairs[p].Cell, a = pairs[p].Asym, t = pairs[p].Trans, k = pairs[p].Kind;
    Pack_Pair_Words(std::span<std::int64_t>(&hist.Words[p], 1), std::span<const int>(&c, 1),
                    std::span<const int>(&a, 1), std::span<const int>(&t, 1),
                    std::span<const int>(&k, 1));
  }
  // Without the list, NKinds and Kinds keep whatever the caller's hist held; only Words is
  // renewed.
  if (!write_pairs) return;

  hist.NKinds = n_kinds;
  hist.Kinds.assign(static_cast<std::size_t>(std::max(0, n_kinds)), Pair_Kind_Type{});
  // Tolerance in units of 0.0001, half a step of dr: dr = 0.01 gives 50, that is 0.005.
  const long tol = std::lround(5000.0f * dr);
  std::vector<std::vector<int>> by_kind(static_cast<std::size_t>(std::max(0, n_kinds)));
  for (int p = 0; p < n; ++p) {
    const int k = pairs[static_cast<std::size_t>(p)].Kind;
    // A pair whose kind is outside 1..n_kinds keeps its word but enters no group. Appending in
    // order of p leaves each list sorted by distance.
    if (k >= 1 && k <= n_kinds) by_kind[static_cast<std::size_t>(k - 1)].push_back(p);
  }
  for (int m = 1; m <= n_kinds; ++m) {
    const auto& sel = by_kind[static_cast<std::size_t>(m - 1)];
    Pair_Kind_Type& kind = hist.Kinds[static_cast<std::size_t>(m - 1)];
    kind.Kind = m;
    const std::size_t cnt = sel.size();
    std::vector<long> id(cnt);
    for (std::size_t q = 0; q < cnt; ++q)
      id[q] = std::lround(10000.0f * pairs[static_cast<std::size_t>(sel[q])].Dist);
    std::size_t i = 0;
    while (i < cnt) {
      const Recorded_Pair& first = pairs[static_cast<std::size_t>(sel[i])];
      int mult = first.Mult;
      std::size_t k = i + 1;
      // The comparison is with the group's first pair, not the previous one, so a chain of close
      // pairs cannot stretch a group. With tol 50, ids 10000, 10030, 10060 give two groups: the
      // first two, then the third alone.
      while (k < cnt && std::labs(id[k] - id[i]) < tol) {
        mult += pairs[static_cast<std::size_t>(sel[k])].Mult;
        ++k;
      }
      std::int64_t word = 0;
      const int c = first.Cell, a = first.Asym, t = first.Trans;
      Pack_Pair_Words(std::span<std::int64_t>(&word, 1), std::span<const int>(&c, 1),
                      std::span<const int>(&a, 1), std::span<const int>(&t, 1),
                      std::span<const int>(&mult, 1));
      kind.Mult.push_back(mult);
      kind.Words.push_back(word);
      // The listed distance is the first pair's, rounded to four decimals, not a mean over the
      // group.
      kind.Dist.push_back(static_cast<float>(id[i]) / 10000.0f);
      kind.FWHM.push_back(first.FWHM);
      i = k;
    }
    kind.NDist = static_cast<int>(kind.Mult.size());
  }
}

}  // namespace pairan
