// Sorting and ordering; LU decomposition, determinants and inversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lib/math/general_maths.h"
#include "lib/math/index_sort.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Clears the shared Math_Error state before each test built on it, so a report left by one case
// can't fail the next. The LU tests further down don't use this fixture and call Reset_Math_Error
// themselves where the flag matters.
class Sorting : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Math_Error(); }
};

TEST_F(Sorting, IndexSortSmallCases) {
  std::vector<int> perm(3, -1);
  // The result holds 1-based positions of the keys in ascending order: of 3, 1, 2 the smallest is
  // at position 2, then comes position 3, then position 1.
  Sort_Integer(std::vector<int>{3, 1, 2}, 3, perm);
  EXPECT_EQ(perm, (std::vector<int>{2, 3, 1}));
  std::vector<int> one(1, 0);
  Sort_Real(std::vector<float>{4.0f}, 1, one);
  EXPECT_EQ(one[0], 1);
  // A count of zero must still drop the stale error, yet write nothing to the output; the two 7s
  // would show a write.
  Set_Math_Error("left over");
  std::vector<int> untouched{7, 7};
  Sort_Integer(std::vector<int>{1, 2}, 0, untouched);
  EXPECT_EQ(untouched, (std::vector<int>{7, 7}));
  EXPECT_FALSE(Math_Error);   // cleared on entry
}

TEST_F(Sorting, IndexSortOrderOfEqualKeysFollowsTheAlgorithm) {
  // 20 keys with ties: the median-of-three partition decides the order of equal keys.
  const std::vector<int> keys{5, 3, 5, 1, 3, 3, 9, 0, 5, 2, 2, 7, 5, 1, 3, 8, 5, 0, 4, 3};
  // The sort is not stable: the two keys 1 sit at positions 4 and 14 but come out as 14, 4, and
  // the fives as 17, 3, 9, 13, 1. A change to the pivot choice or to a scan condition can alter
  // this list while the keys still come out sorted.
  const std::vector<int> expect{8, 18, 14, 4, 10, 11, 15, 2, 20, 5, 6, 19, 17, 3, 9, 13, 1, 12, 16, 7};
  std::vector<int> perm(20);
  Sort_Integer(keys, 20, perm);
  EXPECT_EQ(perm, expect);
  std::vector<float> fkeys(keys.begin(), keys.end());
  Sort_Real(fkeys, 20, perm);
  EXPECT_EQ(perm, expect);
  EXPECT_FALSE(Math_Error);
}

TEST_F(Sorting, IndexSortLargeInputs) {
  for (int n : {8, 100, 5000}) {
    std::vector<float> keys(n);
    // Unsigned arithmetic wraps, so the sequence is well defined and the same on each run. The
    // remainder by 97 allows at most 97 distinct keys, so n = 5000 is certain to hold ties.
    unsigned s = 7u * n;
    for (auto& k : keys) { s = s * 1664525u + 1013904223u; k = static_cast<float>((s >> 9) % 97); }
    std::vector<int> perm(n);
    Sort_Real(keys, n, perm);
    EXPECT_FALSE(Math_Error);
    std::vector<int> sorted = perm;
    std::sort(sorted.begin(), sorted.end());
    // Entries that sort to 1..n prove that no index is lost or repeated. This has to be an ASSERT,
    // because the next loop uses the entries as subscripts.
    for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i + 1);
    for (int i = 1; i < n; ++i) ASSERT_LE(keys[perm[i - 1] - 1], keys[perm[i] - 1]);
  }
  // ordered and reversed input, all equal keys
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<int> keys(1000), perm(1000);
    for (int i = 0; i < 1000; ++i) keys[i] = kind == 0 ? i : kind == 1 ? 1000 - i : 4;
    Sort_Integer(keys, 1000, perm);
    for (int i = 1; i < 1000; ++i) ASSERT_LE(keys[perm[i - 1] - 1], keys[perm[i] - 1]);
  }
  // NaN keys: no crash, a permutation comes back
  std::vector<float> nan_keys{3, std::nanf(""), 1, 2, std::nanf(""), 0, 5, 9, 8, 7, 6};
  std::vector<int> perm(nan_keys.size());
  // Comparisons with NaN are false, so there is no sorted order to check here, just that each
  // index from 1 to 11 is present once.
  Sort_Real(nan_keys, static_cast<int>(nan_keys.size()), perm);
  std::sort(perm.begin(), perm.end());
  for (int i = 0; i < static_cast<int>(perm.size()); ++i) EXPECT_EQ(perm[i], i + 1);
}

// The sort in its plain form, reading every key through the permutation: the reference
// for the order the library gives to equal keys.
template <class K>
std::vector<int> Reference_Index_Sort(const std::vector<K>& keys) {
  // Quicksort on an index array, with insertion sort for ranges of up to seven entries. Ranges
  // l..ir are 1-based and inclusive. Empty input gives ir = 0, so the insertion loop does nothing
  // and an empty vector is returned.
  const int n = static_cast<int>(keys.size());
  std::vector<int> perm(n);
  // Both helpers take 1-based positions. k reads through the current permutation, so its result
  // changes as soon as an entry of p is moved.
  auto p = [&](int i) -> int& { return perm[i - 1]; };
  auto k = [&](int i) -> K { return keys[p(i) - 1]; };
  // Each postponed range takes two slots and slot 0 stays unused, so 25 ranges fit. That is ample
  // because the larger part is postponed and the smaller one, at most half the range, is handled
  // next.
  int istack[51];
  for (int j = 1; j <= n; ++j) p(j) = j;
  int jstack = 0, l = 1, ir = n;
  for (;;) {
    if (ir - l < 7) {
      for (int j = l + 1; j <= ir; ++j) {
        const int t = p(j);
        const K v = keys[t - 1];
        int i = j - 1;
        // The strict comparison keeps equal keys in their present order during insertion. With
        // comparable keys the entry left of l is never greater than v, so the scan ends there at
        // the latest; the bound of 1 covers NaN keys.
        for (; i >= 1; --i) {
          if (!(k(i) > v)) break;
          p(i + 1) = p(i);
        }
        p(i + 1) = t;
      }
      if (jstack == 0) return perm;
      // The upper bound was stored on top of the lower one, so the two must be popped in this
      // order.
      ir = istack[jstack--];
      l = istack[jstack--];
    } else {
      // The middle entry is moved next to the start, for example m = 10 for the range 1..20. The
      // three exchanges below then leave k(l + 1) <= k(l) <= k(ir), so the median sits at l as the
      // pivot and the other two act as stops for the scans.
      const int m = (l + ir) / 2;
      std::swap(p(m), p(l + 1));
      if (k(l + 1) > k(ir)) std::swap(p(l + 1), p(ir));
      if (k(l) > k(ir)) std::swap(p(l), p(ir));
      if (k(l + 1) > k(l)) std::swap(p(l + 1), p(l));
      int i = l + 1, j = ir;
      const int t = p(l);
      const K v = keys[t - 1];
      for (;;) {
        // Both scans also stop on keys equal to the pivot, so ties are exchanged across the middle
        // and a constant range splits about evenly. The tests on ir and l matter when NaN keys
        // have spoiled the stops.
        do ++i; while (i < ir && k(i) < v);
        do --j; while (j > l && k(j) > v);
        if (j < i) break;
        std::swap(p(i), p(j));
      }
      // j now marks the last entry not greater than the pivot; exchanging it with l puts the pivot
      // in its final place, and neither part includes it again.
      p(l) = p(j);
      p(j) = t;
      jstack += 2;
      // The right part has ir - i + 1 entries and the left part j - l. The larger one is stacked,
      // the right one on a draw.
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

TEST_F(Sorting, IndexSortGivesTheReferenceOrderOfTies) {
  unsigned s = 12345u;
  // The low bits of such a generator repeat with short periods, so the lowest eight are dropped.
  auto next = [&] { s = s * 1664525u + 1013904223u; return s >> 8; };
  std::vector<std::vector<float>> cases;
  for (int n : {1, 2, 3, 6, 7, 8, 9, 50, 1000, 20000})
    for (unsigned spread : {1u, 3u, 40u, 100000u}) {
      std::vector<float> k(n);
      // Multiples of 0.25 below 25000 are exact in float, so the integer keys made later by
      // multiplying by 4 have the same order and the same ties.
      for (auto& x : k) x = static_cast<float>(next() % spread) * 0.25f;
      cases.push_back(k);
    }
  for (int n : {5, 7, 8, 2000}) {
    std::vector<float> up(n), down(n), equal(n, 1.5f), organ(n);
    for (int i = 0; i < n; ++i) {
      up[i] = static_cast<float>(i);
      down[i] = static_cast<float>(n - i);
      // Rises to the middle and falls again, and the integer division makes neighbours equal: i =
      // 0, 1, 2 all give 0.
      organ[i] = static_cast<float>(std::min(i, n - i) / 3);
    }
    cases.insert(cases.end(), {up, down, equal, organ});
  }
  // keys that do not compare take the bounded scans; the order is still the reference's
  std::vector<float> with_nan = cases[30];
  // Index 30 is the case of length 50 with spread 40, as each length adds four cases. The step of
  // 37 puts NaN at 0 and 37. This is a copy, so the list checked below stays free of NaN.
  for (std::size_t i = 0; i < with_nan.size(); i += 37) with_nan[i] = std::nanf("");
  std::vector<int> nan_perm(with_nan.size());
  Sort_Real(with_nan, static_cast<int>(with_nan.size()), nan_perm);
  EXPECT_EQ(nan_perm, Reference_Index_Sort(with_nan));
  for (const auto& keys : cases) {
    const int n = static_cast<int>(keys.size());
    std::vector<int> perm(n);
    Sort_Real(keys, n, perm);
    ASSERT_FALSE(Math_Error);
    ASSERT_EQ(perm, Reference_Index_Sort(keys)) << "n = " << n;
    std::vector<int> ikeys(n), iperm(n);
    for (int i = 0; i < n; ++i) ikeys[i] = static_cast<int>(keys[i] * 4.0f);
    Sort_Integer(ikeys, n, iperm);
    ASSERT_EQ(iperm, Reference_Index_Sort(ikeys)) << "n = " << n;
  }
}

// Keys as a reflection list has them: s of the index triples of a cubic cell in loop
// order, a few thousand distinct values each met many times; lengths about the blocks in
// which the partition looks at keys (64 from each end); runs of equal keys.
std::vector<std::vector<float>> Tie_Heavy_Cases() {
  std::vector<std::vector<float>> cases;
  std::vector<float> lattice;
  // The key depends only on h*h + k*k + l*l, an integer from 1 to 400, so triples that differ in
  // sign or order tie exactly. The largest key is 0.5 * 20 / 20 = 0.5.
  for (int h = -20; h <= 20; ++h)
    for (int k = -20; k <= 20; ++k)
      for (int l = 0; l <= 20; ++l)
        if (h * h + k * k + l * l <= 400 && (h || k || l))
          lattice.push_back(0.5f * std::sqrt(static_cast<float>(h * h + k * k + l * l)) / 20.0f);
  cases.push_back(lattice);
  // all keys equal, about the longest range put in order at once (1024)
  for (int n : {3, 8, 1023, 1024, 1025, 3000}) cases.push_back(std::vector<float>(n, 2.5f));
  unsigned s = 99u;
  // One lattice case and six constant ones come before these, so index 9 is length 127 with spread
  // 1000. The record test picks that case by index; keep the order when adding cases.
  for (int n : {127, 128, 129, 130, 131, 190, 255, 256, 257, 258, 600})
    for (unsigned spread : {2u, 5u, 1000u}) {
      std::vector<float> k(n);
      for (auto& x : k) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>((s >> 8) % spread);
      }
      cases.push_back(k);
    }
  return cases;
}

TEST_F(Sorting, IndexSortOfManyTiesGivesTheReferenceOrder) {
  for (const auto& keys : Tie_Heavy_Cases()) {
    const int n = static_cast<int>(keys.size());
    std::vector<int> perm(n);
    Sort_Real(keys, n, perm);
    ASSERT_EQ(perm, Reference_Index_Sort(keys)) << "n = " << n;
  }
}

TEST_F(Sorting, RecordsSortedInPlaceComeInTheOrderOfTheIndexSort) {
  struct Rec {
    int id;
    float s;
    int payload;
  };
  auto cases = Tie_Heavy_Cases();
  std::vector<float> with_nan = cases[9];   // 127 keys of a wide spread
  // NaN goes to indices 3, 14, 25 and so on up to 124, twelve of the 127 keys.
  for (std::size_t i = 3; i < with_nan.size(); i += 11) with_nan[i] = std::nanf("");
  cases.push_back(with_nan);
  for (const auto& keys : cases) {
    std::vector<Rec> recs;
    // The id is the 1-based original position, so after sorting the ids can be compared directly
    // with the reference permutation.
    for (std::size_t i = 0; i < keys.size(); ++i) recs.push_back({static_cast<int>(i) + 1, keys[i], 7 * static_cast<int>(i)});
    Set_Math_Error("left over");
    Sort_Records(std::span<Rec>(recs), [](const Rec& r) { return r.s; });
    EXPECT_FALSE(Math_Error);
    const std::vector<int> ref = Reference_Index_Sort(keys);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      ASSERT_EQ(recs[i].id, ref[i]) << "n = " << keys.size() << ", position " << i;
      ASSERT_EQ(recs[i].payload, 7 * (ref[i] - 1));   // the whole record travels
    }
  }
}

TEST_F(Sorting, CountLargerThanArraysIsReported) {
  std::vector<int> perm(2);
  // The count fits the three keys but not the output of two entries. The content of perm after the
  // error is left open.
  Sort_Integer(std::vector<int>{3, 1, 2}, 3, perm);
  EXPECT_TRUE(Math_Error);
}

TEST_F(Sorting, Strings) {
  std::vector<std::string> w{"pear ", "apple", "Zebra", "fig  ", "apple", "kiwi "};
  Sort_Strings(w);
  // Upper case sorts before lower case, and trailing blanks stay part of each string.
  EXPECT_EQ(w, (std::vector<std::string>{"Zebra", "apple", "apple", "fig  ", "kiwi ", "pear "}));
  std::vector<std::string> one{"x"};
  Sort_Strings(one);
  EXPECT_EQ(one[0], "x");
  std::vector<std::string> hi{"\xe9t\xe9", "ete"};   // unsigned codes: 0xE9 after 'e'
  Sort_Strings(hi);
  EXPECT_EQ(hi[0], "ete");
  // Ordered input deep enough to overflow the stack with one call per element; the
  // partition takes quadratic time on such input, so the list stays moderate.
  std::vector<std::string> big(15000);
  for (int i = 0; i < 15000; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", i);
    big[i] = buf;
  }
  auto copy = big;
  Sort_Strings(big);
  EXPECT_EQ(big, copy);
  std::reverse(big.begin(), big.end());
  Sort_Strings(big);
  EXPECT_EQ(big, copy);
  // random words with many repeats, against the standard sort
  std::vector<std::string> words(5000);
  unsigned seed = 99u;
  for (auto& w : words) {
    w.assign(4, ' ');
    // Five characters in four places give 625 possible words, so 5000 draws must repeat. 0xF0 is
    // included because std::string also compares characters as unsigned, which makes std::sort a
    // fair reference.
    for (auto& ch : w) { seed = seed * 1103515245u + 12345u; ch = "ab c\xf0"[(seed >> 16) % 5]; }
  }
  auto expect = words;
  std::sort(expect.begin(), expect.end());
  Sort_Strings(words);
  EXPECT_EQ(words, expect);
  int split = 0;
  std::vector<std::string> p{"c", "a", "d", "b"};
  Partition_Strings(p, split);
  EXPECT_EQ(split, 3);
  // The exact arrangement is checked, not just the two groups: b and c have traded places while a
  // and d stayed.
  EXPECT_EQ(p, (std::vector<std::string>{"b", "a", "d", "c"}));
}

TEST_F(Sorting, CountingSort) {
  std::vector<int> out(4);
  Sort_Indices_By_Counting(std::vector<int>{5, 3, 5, 3}, 4, std::vector<int>{1, 2, 3, 4}, out);
  // Equal keys keep their input order: indices 2 and 4 share key 3, and 1 and 3 share key 5.
  EXPECT_EQ(out, (std::vector<int>{2, 4, 1, 3}));
  // two keys: sort by the minor key first, then stably by the major one
  std::vector<int> major{2, 1, 2, 1}, minor{1, 2, 0, 0}, tmp(4), res(4);
  // The minor pass gives 3, 4, 1, 2. The major pass then takes 4, 2 for key 1 and 3, 1 for key 2,
  // which is right only because it keeps the order within equal keys.
  Sort_Indices_By_Counting(minor, 4, std::vector<int>{1, 2, 3, 4}, tmp);
  Sort_Indices_By_Counting(major, 4, tmp, res);
  EXPECT_EQ(res, (std::vector<int>{4, 2, 3, 1}));
  EXPECT_FALSE(Math_Error);
  std::vector<int> guard{-1, -1, -1, -1};
  // Index 3 points past the two keys. The error must come before the output is written, hence the
  // check on the guard value.
  Sort_Indices_By_Counting(std::vector<int>{1, 2}, 2, std::vector<int>{1, 3}, guard);
  EXPECT_TRUE(Math_Error);
  EXPECT_EQ(guard[0], -1);
}

TEST_F(Sorting, DescendingWithColumns) {
  std::vector<float> v{1, 3, 3};
  Matrix<float> m(3, 3);
  // Each value names its origin, so m(1, 2) = 21 is row 1 of column 2 and a moved column can be
  // recognised.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = static_cast<float>(10 * j + i);
  Matrix<float> m0 = m;
  Sort_Descending_With_Columns(v, m, 3, 1);
  EXPECT_EQ(v, (std::vector<float>{3, 3, 1}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m(i, 0), m0(i, 2));   // the later of the equal maxima
  std::vector<float> w{1, 3, 3};
  Matrix<float> k = m0;
  // With 0 as the last argument the matrix must stay as it was.
  Sort_Descending_With_Columns(w, k, 3, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(k(i, j), m0(i, j));
}

TEST_F(Sorting, Swaps) {
  float a = 1, b = 2;
  Swap_Real_Masked(a, b, false);
  EXPECT_EQ(a, 1);
  Swap(a, b, true);
  EXPECT_EQ(a, 2);
  int i = 3, j = 4;
  Swap_I(i, j);
  EXPECT_EQ(i, 4);
  std::vector<float> x{1, 2, 3}, y{4, 5, 6};
  const std::array<bool, 3> mask{true, false, true};
  Swap_Real_Vector_Masked(x, y, mask);
  // Elements 0 and 2 are exchanged and element 1 stays, which leaves y as 1, 5, 3. The later
  // Swap_Real_Vector check starts from these contents.
  EXPECT_EQ(x, (std::vector<float>{4, 2, 6}));
  Matrix<int> p(2, 2, 1), q(2, 2, 2);
  Swap(p, q);
  EXPECT_EQ(p(1, 1), 2);
  EXPECT_EQ(q(0, 0), 1);
  Complex_sp c1{1, 2}, c2{3, 4};
  Swap(c1, c2);
  EXPECT_EQ(c1, Complex_sp(3, 4));

  // the vector and matrix members of every element type
  std::vector<int> iv{1, 2}, jv{3, 4};
  Swap_Integer_Vector(iv, jv);
  EXPECT_EQ(iv, (std::vector<int>{3, 4}));
  EXPECT_EQ(jv, (std::vector<int>{1, 2}));
  Swap_Real_Vector(x, y);
  EXPECT_EQ(x, (std::vector<float>{1, 5, 3}));
  EXPECT_EQ(y, (std::vector<float>{4, 2, 6}));
  std::vector<Complex_sp> cv{{1, 1}}, dv{{2, -2}};
  Swap_Complex_Vector(cv, dv);
  EXPECT_EQ(cv[0], Complex_sp(2, -2));
  EXPECT_EQ(dv[0], Complex_sp(1, 1));
  Matrix<float> fa(2, 3, 1.0f), fb(2, 3, 2.0f);
  fa(1, 2) = 7.0f;
  Swap_Real_Matrix(fa, fb);
  EXPECT_EQ(fb(1, 2), 7.0f);
  EXPECT_EQ(fa(1, 2), 2.0f);
  Matrix<Complex_sp> ca(1, 2, {1, 0}), cb(1, 2, {0, 1});
  Swap_Complex_Matrix(ca, cb);
  EXPECT_EQ(ca(0, 1), Complex_sp(0, 1));
  EXPECT_EQ(cb(0, 0), Complex_sp(1, 0));
  Matrix<char> m(2, 3, 0);
  m(0, 1) = m(1, 2) = 1;
  Matrix<float> ma(2, 3, 1.0f), mb(2, 3, 2.0f);
  Swap_Real_Matrix_Masked(ma, mb, m);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(ma(i, j), m(i, j) ? 2.0f : 1.0f) << i << j;
      EXPECT_EQ(mb(i, j), m(i, j) ? 1.0f : 2.0f) << i << j;
    }
}

// ---- LU decomposition, determinants, inversion
Matrix<float> M(std::initializer_list<std::initializer_list<float>> rows) {
  // The width is taken from the first row, so there must be at least one row and no later row may
  // be longer.
  Matrix<float> m(rows.size(), rows.begin()->size());
  std::size_t i = 0;
  for (auto& r : rows) {
    std::size_t j = 0;
    for (float v : r) m(i, j++) = v;
    ++i;
  }
  return m;
}

TEST(LU, DecomposeExchangesRows) {
  Matrix<float> a = M({{1, 2}, {3, 4}});
  float parity = 0;
  bool singular = true;
  std::vector<int> piv(2);
  LU_Decompose(a, parity, singular, piv);
  // Pivot entries are 1-based: step 1 took row 2 for its larger entry 3, step 2 kept row 2. That
  // single exchange turns parity to -1.
  EXPECT_EQ(piv, (std::vector<int>{2, 2}));
  EXPECT_EQ(parity, -1.0f);
  EXPECT_FALSE(singular);
  EXPECT_EQ(a(0, 0), 3.0f);
  EXPECT_EQ(a(0, 1), 4.0f);
  EXPECT_EQ(a(1, 0), 1.0f / 3.0f);
  // Below the diagonal lies the multiplier 1/3, and the last pivot is 2 - (1/3) * 4. The
  // comparison is exact, so the routine must reach it by the same float operations.
  EXPECT_EQ(a(1, 1), 2.0f - (1.0f / 3.0f) * 4.0f);
  float det;
  Determinant_R(M({{0, 1}, {1, 0}}), 2, det);
  EXPECT_FLOAT_EQ(det, -1.0f);
  Determinant_R(M({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}), 3, det);
  // Expanding along the first row gives 2 * (12 - 1) - 1 * (4 - 0) = 18.
  EXPECT_NEAR(det, 18.0f, 1e-4f);
}

TEST(LU, SingularCases) {
  Matrix<float> a = M({{1, 1}, {1, 1}});
  float parity;
  bool singular;
  std::vector<int> piv(2);
  LU_Decompose(a, parity, singular, piv);
  EXPECT_TRUE(singular);
  // Elimination leaves 1 - 1 * 1 = 0 as the second pivot, which is replaced by 1.0E-7 and reported
  // through the singular flag.
  EXPECT_EQ(a(1, 1), 1.0E-7f);
  EXPECT_EQ(piv, (std::vector<int>{1, 2}));
  float det = 5;
  Determinant_R(M({{1, 1}, {1, 1}}), 2, det);
  // The product of the stored pivots would be 1.0E-7, so the determinant has to follow the
  // singular flag to be exactly zero.
  EXPECT_EQ(det, 0.0f);
  Matrix<float> inv;
  Invert_Matrix(M({{1, 1}, {1, 1}}), inv, singular);
  EXPECT_TRUE(singular);
  // For a singular matrix the output holds the factors, not an inverse, so callers must test the
  // flag before using it.
  EXPECT_EQ(inv(1, 1), 1.0E-7f);

  Matrix<float> z = M({{1, 2}, {0, 0}});
  LU_Decompose(z, parity, singular, piv);
  EXPECT_TRUE(singular);
  // A zero row also counts as singular; the matrix keeps its values, and parity and pivots
  // describe no exchange.
  EXPECT_EQ(parity, 1.0f);
  EXPECT_EQ(piv, (std::vector<int>{1, 2}));
  EXPECT_EQ(z(0, 1), 2.0f);
  std::vector<int> perm(2, 9);
  Invert_Matrix(M({{1, 2}, {0, 0}}), inv, singular, perm);
  EXPECT_TRUE(singular);
  EXPECT_EQ(inv(0, 1), 2.0f);
  EXPECT_EQ(perm, (std::vector<int>{1, 2}));

  Matrix<float> d(7, 7);
  for (int i = 0; i < 7; ++i) d(i, i) = 1.0E-6f;
  Determinant_R(d, 7, det);
  // Seven pivots of 1.0E-6 multiply to 1.0E-42, below the normal float range, where few digits
  // remain; hence the ratio and the wide tolerance.
  EXPECT_NEAR(det / 1.0E-42f, 1.0f, 1e-3f);
  Invert_Matrix(d, inv, singular);
  // Inversion refuses this matrix although its determinant is not zero.
  EXPECT_TRUE(singular);
}

TEST(LU, ComplexAndEmpty) {
  Matrix<Complex_sp> c(1, 1);
  c(0, 0) = {0, 2};
  float det;
  Determinant_C(c, 1, det);
  // The complex routine returns the squared modulus, so 2i gives 4.
  EXPECT_FLOAT_EQ(det, 4.0f);
  Matrix<Complex_sp> c2(2, 2);   // det = (1+i)(2) - (i)(1) = 2 + i, |det|^2 = 5
  c2(0, 0) = {1, 1};
  c2(0, 1) = {0, 1};
  c2(1, 0) = {1, 0};
  c2(1, 1) = {2, 0};
  Determinant_C(c2, 2, det);
  EXPECT_NEAR(det, 5.0f, 1e-5f);
  Determinant_R(Matrix<float>(), 0, det);
  // The determinant of order 0 is 1, the value of an empty product.
  EXPECT_EQ(det, 1.0f);
  Determinant_C(Matrix<Complex_sp>(), 0, det);
  EXPECT_EQ(det, 1.0f);
  Matrix<float> inv(2, 2, 3.0f);
  bool singular = true;
  Invert_Matrix(Matrix<float>(), inv, singular);
  EXPECT_FALSE(singular);
}

TEST(LU, OrderBeyondTheMatrixIsReported) {
  Reset_Math_Error();
  float det = 7;
  Determinant_R(M({{1, 2}, {3, 4}}), 3, det);
  EXPECT_TRUE(Math_Error);
  // The old value 7 must not survive a rejected call.
  EXPECT_EQ(det, 0.0f);
  Reset_Math_Error();
}

TEST(LU, InverseAndBackSubstitution) {
  Matrix<float> a = M({{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}});
  Matrix<float> inv;
  bool singular;
  Invert_Matrix(a, inv, singular);
  ASSERT_FALSE(singular);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a(i, k) * inv(k, j);
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
    }
  // Decomposition overwrites its argument, so it works on a copy. The pivot list has to go with
  // the factors into the back substitution, since b must follow the same row exchanges.
  Matrix<float> lu = a;
  float parity;
  std::vector<int> indx(3);
  LU_Decompose(lu, parity, singular, indx);
  // Row by row: 4 + 4 + 2 = 10, -2 - 8 - 4 = -14 and 1 + 4 + 8 = 13.
  std::vector<float> b{10, -14, 13};   // x = (1, -2, 2)
  LU_Back_Substitute(lu, indx, b);
  EXPECT_NEAR(b[0], 1.0f, 1e-5f);
  EXPECT_NEAR(b[1], -2.0f, 1e-5f);
  EXPECT_NEAR(b[2], 2.0f, 1e-5f);
  Matrix<float> id = M({{1, 0}, {0, 1}});
  std::vector<float> v{3, 4};
  LU_Back_Substitute(id, std::vector<int>{1, 2}, v);
  EXPECT_EQ(v, (std::vector<float>{3, 4}));
}

TEST(LU, GaussJordan) {
  Reset_Math_Error();
  Matrix<float> a = M({{0, 1}, {1, 0}});
  // The zero in the first diagonal place can't serve as a pivot, so this case needs an exchange.
  // The matrix is its own inverse.
  Invert_Matrix_Gauss_Jordan(a, 2);
  EXPECT_EQ(a(0, 0), 0.0f);
  EXPECT_EQ(a(0, 1), 1.0f);
  EXPECT_EQ(a(1, 0), 1.0f);
  EXPECT_EQ(a(1, 1), 0.0f);
  Matrix<float> d = M({{2, 0}, {0, 4}});
  Invert_Matrix_Gauss_Jordan(d, 2);
  EXPECT_EQ(d(0, 0), 0.5f);
  EXPECT_EQ(d(1, 1), 0.25f);
  Matrix<float> g = M({{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}}), g0 = g;
  Invert_Matrix_Gauss_Jordan(g, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += g0(i, k) * g(k, j);
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
    }
  Matrix<float> e = M({{5}});
  // Order 0 leaves the matrix alone and is not an error.
  Invert_Matrix_Gauss_Jordan(e, 0);
  EXPECT_EQ(e(0, 0), 5.0f);
  EXPECT_FALSE(Math_Error);
  // a singular matrix is reported instead of filled with non-finite values
  Matrix<float> s = M({{1, 2}, {2, 4}});
  Invert_Matrix_Gauss_Jordan(s, 2);
  EXPECT_TRUE(Math_Error);
  Reset_Math_Error();
}

}  // namespace
