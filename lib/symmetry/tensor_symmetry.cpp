/*
 * Works out how the point symmetry of a site ties the six components of a symmetric tensor
 * together, then rewrites values, codes and multipliers to match. A fixed integer tensor is summed
 * over the stabiliser, and Classify reads the equalities, zeros and halves of that sum as a letter
 * pattern with multipliers. The caller's own values play no part in choosing the pattern. New
 * parameter numbers are handed out before the pattern is known, so a tied component ends with the
 * number of the one it follows.
 */
#include "lib/symmetry/tensor_symmetry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/symmetry/site_symmetry.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// Order of the largest crystallographic point group, m-3m; the limit applies to a stabiliser
// handed in by the caller.
constexpr int kMax_Stabiliser = 48;

// Place i stands for component i in the order 11, 22, 33, 12, 13, 23. Its letter names the
// component it follows ('a' = 11 to 'f' = 23), '0' forces it to zero, and m is its factor relative
// to that component: "abcbff" with 0.5 at the fifth place means 13 = 23 / 2.
struct Pattern {
  const char* letters;
  std::array<float, 6> m;
};

// The case table, keyed on the rounded entries of the symmetrised test tensor.
Pattern Classify(long t11, long t22, long t33, long t12, long t13, long t23) {
  // The inputs are whole numbers times 1000, so halving is exact: 46000 gives 23000.
  auto half = [](long v) { return v / 2; };  // truncation toward zero
  const Pattern none{"abcdef", {1, 1, 1, 1, 1, 1}};
  // Within each block the all-zero case must come first: zeros would also satisfy the equalities
  // and sign relations tested after it, and the off-diagonal components would be left free.
  if (t11 == t22 && t11 == t33) {
    if (t12 == 0 && t13 == 0 && t23 == 0) return {"aaa000", {1, 1, 1, 0, 0, 0}};
    if (t12 == t13 && t12 == t23) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    if (t13 == -t12 && t23 == -t12) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (t13 == -t12 && t23 == t12) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (t13 == t12 && t23 == -t12) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    return none;
  }
  if (t11 == t22) {
    if (t12 == 0 && t13 == 0 && t23 == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (t13 == 0 && t23 == 0 && t12 == half(t11)) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
    if (t13 == 0 && t23 == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    if (t13 == t23) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    if (t13 == -t23) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    return none;
  }
  if (t11 == t33) {
    if (t12 == 0 && t23 == 0 && t13 == 0) return {"aba000", {1, 1, 1, 0, 0, 0}};
    if (t12 == 0 && t23 == 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    if (t12 == t23) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (t23 == -t12) return {"abaded", {1, 1, 1, 1, 1, -1}};
    return none;
  }
  if (t22 == t33) {
    if (t12 == 0 && t13 == 0 && t23 == 0) return {"abb000", {1, 1, 1, 0, 0, 0}};
    if (t12 == 0 && t13 == 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    if (t12 == t13) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (t13 == -t12) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    return none;
  }
  if (t12 == 0 && t13 == 0 && t23 == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
  if (t12 == 0 && t13 == 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
  if (t13 == 0 && t23 == 0 && t12 == half(t11)) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
  if (t13 == 0 && t23 == 0 && t12 == half(t22)) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
  if (t13 == 0 && t23 == 0) return {"abcd00", {1, 1, 1, 1, 0, 0}};
  if (t12 == 0 && t23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
  if (t12 == half(t11) && t13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
  if (t12 == half(t22) && t23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
  if (t12 == half(t22) && t13 == half(t23)) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
  if (t12 == half(t11) && t23 == half(t13)) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
  return none;
}

}  // namespace

void Get_Tensor_Symmetry_Codes(const Vec3f& position, std::array<float, 6>& tens_val, const Space_Group_Type& spg,
                               int& counter, std::array<int, 6>& codes, std::array<float, 6>& mults,
                               const int* order, const std::vector<int>* stabiliser, const int* unit) {
  // 1. New parameter numbers.
  for (int i = 0; i < 6; ++i)
    if (codes[i] < 1 && std::fabs(mults[i]) > 0.01f) codes[i] = ++counter;

  // 2. Stabiliser (operator numbers from 1).
  std::vector<int> ops;
  if (order && stabiliser) {
    const int n = std::clamp(*order, 0, std::min<int>(kMax_Stabiliser, static_cast<int>(stabiliser->size())));
    ops.assign(stabiliser->begin(), stabiliser->begin() + n);
  } else {
    int n = 0;
    std::vector<int> ptr;
    std::vector<Vec3f> atr;
    Get_Stabilizer(position, spg, n, ptr, atr);
    n = std::clamp(n, 0, static_cast<int>(ptr.size()));
    ops.assign(ptr.begin(), ptr.begin() + n);
  }

  // 3. Symmetrise the test tensor: the first entry is the identity.
  static const int A[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
  // The sum is not divided by the number of operators, since Classify looks only at zeros and at
  // entries relative to each other. The off-diagonals 7, 3 and 5 are not half of any diagonal
  // entry, so the identity alone gives "abcdef".
  Mat3f tot;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tot[i][j] = static_cast<float>(A[i][j]);
  const int nops = static_cast<int>(spg.Operators.size());
  for (std::size_t s = 1; s < ops.size(); ++s) {
    const int k = ops[s];
    if (k < 1 || k > nops) continue;
    const Mat3i& r = spg.Operators[k - 1].Rot;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // R A R^T in integers. A 3-fold along c on hexagonal axes sums to 46, 46, 33 on the
        // diagonal and 23, 0, 0 off it, hence "aaca00" with 12 = 11 / 2.
        long v = 0;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) v += static_cast<long>(r[i][p]) * A[p][q] * r[j][q];
        tot[i][j] += static_cast<float>(v);
      }
  }

  // 4.-5. Round and classify.
  auto rnd = [](float v) { return std::lround(static_cast<double>(v) * 1000.0); };
  const Pattern pat = Classify(rnd(tot[0][0]), rnd(tot[1][1]), rnd(tot[2][2]), rnd(tot[0][1]), rnd(tot[0][2]),
                               rnd(tot[1][2]));

  // 6. Apply, from the values and codes as they stood after step 1.
  const std::array<float, 6> val0 = tens_val;
  const std::array<int, 6> code0 = codes;
  for (int i = 0; i < 6; ++i) {
    const char l = pat.letters[i];
    mults[i] = pat.m[i];
    if (l == '0') {
      tens_val[i] = 0.0f;
      codes[i] = 0;
    } else {
      const int j = l - 'a';
      if (j != i) {
        tens_val[i] = pat.m[i] * val0[j];
        // With "aac000", codes 1 to 6 from step 1 become 1, 1, 3, 0, 0, 0, while the counter stays
        // at 6.
        codes[i] = code0[j];
      }
    }
  }
  // 7. Final codes.
  for (int i = 0; i < 6; ++i)
    if (std::fabs(mults[i]) < 0.01f || pat.letters[i] == '0') codes[i] = 0;

  if (!unit) return;
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += std::string(1, pat.letters[i]) + " ";
  units::Write_Record(*unit, fortio::Format("(a,6i5)", "     Codes on TensVal       :  ", codes));
  units::Write_Record(*unit, fortio::Format("(a,a,6f7.3)", "     Codes and multipliers:  ", letters, mults));
  units::Write_Record(*unit, "     Tensor_TOT matrix:  ");
  for (int i = 0; i < 3; ++i)
    units::Write_Record(*unit, fortio::Format("(22x,3f12.4)", tot[i][0], tot[i][1], tot[i][2]));
}

}  // namespace gemlat
