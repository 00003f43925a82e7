// General_Maths: index sorts, string sort, counting sort, descending sort with columns and
// the exchange routines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <cstring>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/math/index_sort.h"

namespace gemlat {

namespace {

// The index sort: keys travel with their positions in one array of pairs, so a comparison
// reads the key next to its index instead of looking it up through the permutation.
template <class K>
struct Sort_Entry {
  K key;
  int index;
};

template <class K>
void Index_Sort(std::span<const K> keys, int n, std::span<int> perm) {
  Reset_Math_Error();
  if (n <= 0) return;
  if (static_cast<std::size_t>(n) > keys.size() || static_cast<std::size_t>(n) > perm.size()) {
    Set_Math_Error(" SORT: the count of keys exceeds the size of the key or index array");
    return;
  }
  std::vector<Sort_Entry<K>> e(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) e[j] = {keys[j], j + 1};
  Sort_Records(std::span<Sort_Entry<K>>(e), [](const Sort_Entry<K>& x) { return x.key; });
  // the permutation as far as the sort went (also when the stack ran out)
  for (int j = 0; j < n; ++j) perm[j] = e[j].index;
}

int Compare_Words(const std::string& a, const std::string& b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

template <class T>
void Swap_Span(std::span<T> a, std::span<T> b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::vector<T> tmp(a.begin(), a.begin() + n);
  for (std::size_t i = 0; i < n; ++i) a[i] = b[i];
  for (std::size_t i = 0; i < n; ++i) b[i] = tmp[i];
}

template <class T>
void Swap_Mat(Matrix<T>& a, Matrix<T>& b) {
  const std::size_t n = std::min(a.rows() * a.cols(), b.rows() * b.cols());
  Swap_Span(std::span<T>(a.data(), n), std::span<T>(b.data(), n));
}

}  // namespace

void Sort_Integer(std::span<const int> keys, int n, std::span<int> perm) { Index_Sort(keys, n, perm); }
void Sort_Real(std::span<const float> keys, int n, std::span<int> perm) { Index_Sort(keys, n, perm); }

void Partition_Strings(std::span<std::string> words, int& split) {
  const int count = static_cast<int>(words.size());
  const std::string x = words.empty() ? std::string() : words[0];
  int i = 0, j = count + 1;
  auto w = [&](int q) -> std::string& { return words[q - 1]; };
  for (;;) {
    --j;
    while (j > 1 && Compare_Words(w(j), x) > 0) --j;
    ++i;
    while (i < count && Compare_Words(w(i), x) < 0) ++i;
    if (i < j) {
      std::swap(w(i), w(j));
    } else if (i == j) {
      split = i + 1;
      return;
    } else {
      split = i;
      return;
    }
  }
}

// The partition takes the first element as its pivot; on ordered input that would split
// off one element at a time (quadratic time, and a recursion as deep as the vector). The
// median of the first, middle and last elements is therefore moved to the front first, and
// the smaller part is sorted by recursion and the larger one by iteration, so the depth
// stays logarithmic. Equal strings are identical, so the sorted result is the same.
void Sort_Strings(std::span<std::string> words) {
  while (words.size() >= 2) {
    if (words.size() >= 3) {
      const std::size_t mid = words.size() / 2, last = words.size() - 1;
      const std::string &a = words[0], &b = words[mid], &c = words[last];
      std::size_t med;
      if (Compare_Words(a, b) < 0)
        med = Compare_Words(b, c) < 0 ? mid : (Compare_Words(a, c) < 0 ? last : 0);
      else
        med = Compare_Words(a, c) < 0 ? 0 : (Compare_Words(b, c) < 0 ? last : mid);
      if (med != 0) std::swap(words[0], words[med]);
    }
    int split = 0;
    Partition_Strings(words, split);
    split = std::clamp(split, 2, static_cast<int>(words.size()));   // both parts non-empty
    auto left = words.subspan(0, static_cast<std::size_t>(split - 1));
    auto right = words.subspan(static_cast<std::size_t>(split - 1));
    if (left.size() < right.size()) {
      Sort_Strings(left);
      words = right;
    } else {
      Sort_Strings(right);
      words = left;
    }
  }
}

void Sort_Indices_By_Counting(std::span<const int> keys, int n, std::span<const int> order_in,
                              std::span<int> order_out) {
  if (n <= 0) return;
  if (static_cast<std::size_t>(n) > order_in.size() || static_cast<std::size_t>(n) > order_out.size()) {
    Set_Math_Error("Sort_Indices_By_Counting: the count exceeds the size of the order arrays");
    return;
  }
  if (keys.empty()) {
    Set_Math_Error("Sort_Indices_By_Counting: empty key vector");
    return;
  }
  for (int i = 0; i < n; ++i)
    if (order_in[i] < 1 || static_cast<std::size_t>(order_in[i]) > keys.size()) {
      Set_Math_Error("Sort_Indices_By_Counting: position outside the key vector");
      return;
    }
  const auto [lo_it, hi_it] = std::minmax_element(keys.begin(), keys.end());
  const long long lo = *lo_it, hi = *hi_it;
  const long long range = hi - lo + 1;
  if (range > (1LL << 28)) {
    Set_Math_Error("Sort_Indices_By_Counting: the range of the keys is too large");
    return;
  }
  std::vector<int> count(static_cast<std::size_t>(range), 0);
  for (int i = 0; i < n; ++i) ++count[static_cast<std::size_t>(keys[order_in[i] - 1] - lo)];
  int run = 0;
  for (auto& c : count) {
    const int t = c;
    c = run;
    run += t;
  }
  for (int i = 0; i < n; ++i) {
    int& s = count[static_cast<std::size_t>(keys[order_in[i] - 1] - lo)];
    order_out[s] = order_in[i];
    ++s;
  }
}

void Sort_Descending_With_Columns(std::span<float> values, Matrix<float>& vectors, int n, int move_columns) {
  if (static_cast<std::size_t>(std::max(n, 0)) > values.size()) n = static_cast<int>(values.size());
  const bool cols = move_columns == 1 && vectors.rows() >= static_cast<std::size_t>(std::max(n, 0)) &&
                    vectors.cols() >= static_cast<std::size_t>(std::max(n, 0));
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    float best = values[i];
    for (int j = i + 1; j < n; ++j)
      if (values[j] >= best) {
        best = values[j];
        k = j;
      }
    if (k != i) {
      std::swap(values[i], values[k]);
      if (cols)
        for (int r = 0; r < n; ++r) std::swap(vectors(r, i), vectors(r, k));
    }
  }
}

void Swap_Integer(int& a, int& b) { std::swap(a, b); }
void Swap_Real(float& a, float& b) {
  // bit for bit, whatever the values hold
  unsigned char t[sizeof(float)];
  std::memcpy(t, &a, sizeof t);
  std::memcpy(&a, &b, sizeof t);
  std::memcpy(&b, t, sizeof t);
}
void Swap_Complex(Complex_sp& a, Complex_sp& b) { std::swap(a, b); }
void Swap_Integer_Vector(std::span<int> a, std::span<int> b) { Swap_Span(a, b); }
void Swap_Real_Vector(std::span<float> a, std::span<float> b) { Swap_Span(a, b); }
void Swap_Complex_Vector(std::span<Complex_sp> a, std::span<Complex_sp> b) { Swap_Span(a, b); }
void Swap_Integer_Matrix(Matrix<int>& a, Matrix<int>& b) { Swap_Mat(a, b); }
void Swap_Real_Matrix(Matrix<float>& a, Matrix<float>& b) { Swap_Mat(a, b); }
void Swap_Complex_Matrix(Matrix<Complex_sp>& a, Matrix<Complex_sp>& b) { Swap_Mat(a, b); }
void Swap_Real_Masked(float& a, float& b, bool mask) {
  if (mask) Swap_Real(a, b);
}
void Swap_Real_Vector_Masked(std::span<float> a, std::span<float> b, std::span<const bool> mask) {
  const std::size_t n = std::min({a.size(), b.size(), mask.size()});
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i]) std::swap(a[i], b[i]);
}
void Swap_Real_Matrix_Masked(Matrix<float>& a, Matrix<float>& b, const Matrix<char>& mask) {
  const std::size_t r = std::min({a.rows(), b.rows(), mask.rows()});
  const std::size_t c = std::min({a.cols(), b.cols(), mask.cols()});
  for (std::size_t j = 0; j < c; ++j)
    for (std::size_t i = 0; i < r; ++i)
      if (mask(i, j)) std::swap(a(i, j), b(i, j));
}

}  // namespace gemlat
