/*
 * Turns tabulated irreps into numbers: integer operators kept over one common denominator go in,
 * and real matrices of cosines, sines and table constants come out. pir_data_get_irmatrix is the
 * centre: it finds the tabulated operator, forms the phase matrix of the remaining translation and
 * multiplies it by the unpacked point matrix. The multiplication self-test is built on it, while
 * pir_data_get_unitary_matrix stands apart and needs only the irrep's sizes, kind and arms. The
 * irrep routines read the shared tables returned by Pir(), which must be loaded first.
 */
#include "tools/irreps/pir_matrices.h"

#include <cmath>
#include <cstdlib>

#include "tools/irreps/pir_tables.h"

namespace modanaw {

// Set by Fail and not cleared on success, so it has a meaning only straight after a routine
// returned false.
std::string Pir_Error_Message;
const std::array<double, 3> pir_test_kparam = {static_cast<double>(0.11f), static_cast<double>(0.12f),
                                               static_cast<double>(0.13f)};

namespace {

constexpr double Two_Pi = 6.283185307179586;
const char* const Centring_Letters = "PABCFIR";
// Rows, in the order of Centring_Letters, that turn a translation along the cell axes into
// coordinates on primitive vectors. The translation belongs to the lattice when all three are
// integers: for I, (1/2,1/2,1/2) gives (1,1,1), but (1/2,0,0) gives (0,1/2,1/2).
const int Centring_Coordinates[7][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{1, 0, 0}, {0, 1, 1}, {0, -1, 1}}, {{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}},
    {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},  {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
    {{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}}};
const int Centring_Translations[7][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{2, 0, 0}, {0, 1, -1}, {0, 1, 1}}, {{1, 0, -1}, {0, 2, 0}, {1, 0, 1}},
    {{1, -1, 0}, {1, 1, 0}, {0, 0, 2}},  {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},  {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}},
    {{2, 1, 1}, {-1, 1, 1}, {-1, -2, 1}}};
const int Centring_Denominator[7] = {1, 2, 2, 2, 2, 2, 3};

bool Fail(const std::string& m) {
  Pir_Error_Message = m;
  return false;
}

// The loaded flag is tested before any indexing, since the vectors are empty until a first read.
// Requiring at least one k-vector also lets callers divide the dimension by it.
bool Valid_Irrep(int n, const char* routine) {
  const Pir_Tables& t = Pir();
  if (!t.loaded || n < 1 || n > PIR_MAX_IRREPS)
    return Fail(std::string("Error in ") + routine + ": invalid value of irnumber");
  if (t.irrep_nops[n] < 1 || t.irrep_nk[n] < 1 || t.irrep_dim[n] < 1)
    return Fail(std::string("Error in ") + routine + ": irrep " + std::to_string(n) + " is not in the tables");
  return true;
}

// The first character of the group symbol picks the row of the centring tables. A blank symbol
// gives -1, which callers must catch before they index.
int Centring(int n) {
  const char c = Pir().irrep_group_symbol[n][0];
  for (int i = 0; i < 7; ++i)
    if (Centring_Letters[i] == c) return i;
  return -1;
}

}  // namespace

// Divides by the greatest common divisor. Trial starts at the smallest non-zero magnitude and goes
// down, so the first divisor that fits is the greatest: {4, 0, -6, 2} becomes {2, 0, -3, 1}. Signs
// are kept, and a vector of zeros stays as it is.
void pir_data_reduce_vector(int n, int* v) {
  int smallest = 0;
  for (int i = 0; i < n; ++i)
    if (v[i] != 0 && (smallest == 0 || std::abs(v[i]) < smallest)) smallest = std::abs(v[i]);
  for (int g = smallest; g >= 2; --g) {
    bool all = true;
    for (int i = 0; i < n && all; ++i) all = v[i] % g == 0;
    if (all) {
      for (int i = 0; i < n; ++i) v[i] /= g;
      return;
    }
  }
}

// Cross-multiplies and then reduces: 1/2 + 1/3 gives 5 over 6. The sum is not wrapped into one
// cell, because whole lattice translations still change the phase.
Fraction pir_data_add_fractions(const Fraction& a, const Fraction& b) {
  Fraction c{a[0] * b[3] + b[0] * a[3], a[1] * b[3] + b[1] * a[3], a[2] * b[3] + b[2] * a[3], a[3] * b[3]};
  pir_data_reduce_vector(4, c.data());
  return c;
}
Fraction pir_data_subtract_fractions(const Fraction& a, const Fraction& b) {
  return pir_data_add_fractions(a, {-b[0], -b[1], -b[2], b[3]});
}

// With d R and d t in both operands, the last column becomes da db (Ra tb + ta), so b acts first
// and a second.
Pir_Op pir_data_multiply_operators(const Pir_Op& a, const Pir_Op& b) {
  Pir_Op c{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      int s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  // the unused entries of row 4 are taken as 0 in the product
  c[3][0] = c[3][1] = c[3][2] = 0;
  c[3][3] = a[3][3] * b[3][3];
  // All 16 entries are reduced together, which keeps rotation, translation and denominator in
  // proportion.
  pir_data_reduce_vector(16, &c[0][0]);
  return c;
}

bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Pir_Op& m) {
  if (!Valid_Irrep(irnumber, "pir_data_unpack_operatormatrix")) return false;
  const Pir_Tables& t = Pir();
  if (opnumber < 1 || opnumber > t.irrep_nops[irnumber])
    return Fail("Error in pir_data_unpack_operatormatrix: invalid value of opnumber");
  const int s = t.irrep_opstart[irnumber][opnumber - 1];
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = t.pir_operator_pool[s + i];
  m[3][0] = m[3][1] = m[3][2] = 0;
  if (m[3][3] <= 0) return Fail("Error in pir_data_unpack_operatormatrix: operator with denominator " + std::to_string(m[3][3]));
  return true;
}

// Writes only the leading d by d corner, with rows nr apart; the rest of m keeps its contents.
// Pool entries number the constants from 1, hence the -1 in the lookup.
bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, Pir_Matrix& m, int nr) {
  if (!Valid_Irrep(irnumber, "irr_data_unpack_irmatrix_pointoperator")) return false;
  const Pir_Tables& t = Pir();
  if (opnumber < 1 || opnumber > t.irrep_nops[irnumber])
    return Fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber");
  const int d = t.irrep_dim[irnumber];
  if (d > nr || static_cast<int>(m.size()) < nr * nr)
    return Fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
  const int s = t.irrep_matstart[irnumber][opnumber - 1];
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j) m[i * nr + j] = pir_constants[t.pir_matrix_pool[s + i * d + j] - 1];
  return true;
}

// Each k-vector owns a block of dim / nk rows, with cos(phi) on the diagonal and +sin, -sin
// linking its two halves. For k = (1/4,0,0) and t = (1,0,0), phi is pi/2 and a block of two rows
// is (0, 1), (-1, 0).
bool pir_data_get_irmatrix_translation(int irnumber, const std::array<double, 3>& kparam, const Fraction& tv,
                                       Pir_Matrix& m, int nr) {
  if (!Valid_Irrep(irnumber, "pir_data_get_irmatrix_translation")) return false;
  if (tv[3] == 0) return Fail("Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)");
  const Pir_Tables& t = Pir();
  const int d = t.irrep_dim[irnumber], nk = t.irrep_nk[irnumber];
  if (d > nr || static_cast<int>(m.size()) < nr * nr)
    return Fail("Error in pir_data_get_irmatrix_translation: invalid value of nr");
  std::fill(m.begin(), m.begin() + nr * nr, 0.0);
  const int b = d / nk, h = b / 2;
  for (int s = 1; s <= nk; ++s) {
    // Sixteen numbers describe a k-vector: row 1 is its constant part, rows 2 to 4 the
    // coefficients of the three free parameters, each row with its own denominator in column 4. A
    // denominator of 0 is an error in row 1 but merely drops a parameter row.
    const int base = t.irrep_kstart[irnumber] + 16 * (s - 1);
    auto e = [&](int r, int c) { return static_cast<int>(t.pir_kvector_pool[base + (r - 1) * 4 + (c - 1)]); };
    if (e(1, 4) == 0) return Fail("Error in pir_data_get_irmatrix_translation: k-vector with denominator 0");
    double k[3];
    for (int i = 1; i <= 3; ++i) k[i - 1] = static_cast<double>(e(1, i)) / e(1, 4);
    if (!t.irrep_kfixed[irnumber])
      for (int p = 1; p <= 3; ++p)
        if (e(p + 1, 4) != 0)
          for (int i = 1; i <= 3; ++i) k[i - 1] += kparam[p - 1] * e(p + 1, i) / e(p + 1, 4);
    double kt = 0;
    for (int i = 0; i < 3; ++i) kt += k[i] * tv[i] / static_cast<double>(tv[3]);
    const double phi = Two_Pi * kt;
    const int o = (s - 1) * b;
    for (int i = 0; i < b; ++i) m[(o + i) * nr + (o + i)] = std::cos(phi);
    const double sn = std::sin(phi);
    // At phi = pi rounding leaves a sine near 1e-16; the threshold keeps such entries exactly 0.
    // For blocks of one row h is 0 and the cosine stands alone.
    if (std::abs(sn) > 1e-6)
      for (int i = 0; i < h; ++i) {
        m[(o + i) * nr + (o + h + i)] = sn;
        m[(o + h + i) * nr + (o + i)] = -sn;
      }
  }
  return true;
}

bool pir_data_get_irmatrix(int irnumber, const std::array<double, 3>& kparam, const Pir_Op& op, Pir_Matrix& m, int nr) {
  if (!Valid_Irrep(irnumber, "pir_data_unpack_operatormatrix")) return false;
  const Pir_Tables& t = Pir();
  const int c = Centring(irnumber);
  if (c < 0) return Fail("Error in pir_data_get_irmatrix: centering type not found");
  const int d = op[3][3];
  if (d <= 0) return Fail("Error in pir_data_get_irmatrix: operator with denominator " + std::to_string(d));
  int found = 0;
  Pir_Op mj{};
  for (int j = 1; j <= t.irrep_nops[irnumber] && !found; ++j) {
    if (!pir_data_unpack_operatormatrix(irnumber, j, mj)) return false;
    bool same = true;
    // Each side is divided by its own denominator, so -2 over 2 matches -1 over 1. The loop stops
    // at the match, and mj must still hold that operator for the translation difference below.
    for (int a = 0; a < 3 && same; ++a)
      for (int b = 0; b < 3 && same; ++b) same = op[a][b] / d == mj[a][b] / mj[3][3];
    if (same) found = j;
  }
  if (!found) return Fail("Error in pir_data_get_irmatrix: operator not found");
  const int dj = mj[3][3];
  // Difference of the translations over the product of the denominators: 3/2 against a tabulated
  // 1/2, both with denominator 2, gives (3*2 - 1*2) / 4 = 1 after reduction.
  Fraction delta{op[0][3] * dj - mj[0][3] * d, op[1][3] * dj - mj[1][3] * d, op[2][3] * dj - mj[2][3] * d, d * dj};
  pir_data_reduce_vector(4, delta.data());
  Fraction w{0, 0, 0, delta[3]};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) w[a] += Centring_Coordinates[c][a][b] * delta[b];
  pir_data_reduce_vector(4, w.data());
  if (w[3] != 1 && !(w[0] == 0 && w[1] == 0 && w[2] == 0))
    return Fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
  // Irreps with free parameters carry one more translation per operator. It is added after the
  // lattice test, which therefore does not judge it, and enters through the phase only.
  if (!t.irrep_kfixed[irnumber]) {
    const auto& x = t.irrep_extra_translation[irnumber][found - 1];
    delta = pir_data_add_fractions(delta, {x[0], x[1], x[2], x[3]});
  }
  const int dim = t.irrep_dim[irnumber];
  if (dim > nr || static_cast<int>(m.size()) < nr * nr) return Fail("Error in pir_data_get_irmatrix: invalid value of nr");
  Pir_Matrix tr(48 * 48), pt(48 * 48);
  if (!pir_data_get_irmatrix_translation(irnumber, kparam, delta, tr, 48)) return false;
  if (!irr_data_unpack_irmatrix_pointoperator(irnumber, found, pt, 48)) return false;
  std::fill(m.begin(), m.begin() + nr * nr, 0.0);
  // The translation matrix stands on the left because op is the tabulated operator followed by the
  // translation delta; the two matrices need not commute.
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j) {
      double s = 0;
      for (int k = 0; k < dim; ++k) s += tr[i * 48 + k] * pt[k * 48 + j];
      m[i * nr + j] = s;
    }
  return true;
}

// Appends three primitive translations to the tabulated operators and compares every ordered pair:
// 48 operators give 51 * 51 = 2601 products. A product may differ from its tabulated operator by a
// lattice translation, which pir_data_get_irmatrix takes up.
bool pir_data_test_multiplication_table(int irnumber) {
  if (!Valid_Irrep(irnumber, "pir_data_unpack_operatormatrix")) return false;
  const Pir_Tables& t = Pir();
  const int nops = t.irrep_nops[irnumber];
  std::vector<Pir_Op> ops(nops + 3);
  for (int j = 1; j <= nops; ++j)
    if (!pir_data_unpack_operatormatrix(irnumber, j, ops[j - 1])) return false;
  const int c = Centring(irnumber);
  if (c < 0) return Fail("Error in pir_data_get_test_multiplication_table:centering type not found");
  const int q = Centring_Denominator[c];
  for (int v = 0; v < 3; ++v) {
    Pir_Op& o = ops[nops + v];
    o = {};
    // q on the whole diagonal is the identity written over the denominator q. For F, numerators
    // (0,1,1) with q = 2 mean a shift by (0,1/2,1/2).
    for (int a = 0; a < 4; ++a) o[a][a] = q;
    for (int a = 0; a < 3; ++a) o[a][3] = Centring_Translations[c][v][a];
    pir_data_reduce_vector(16, &o[0][0]);
  }
  const int n = nops + 3, dim = t.irrep_dim[irnumber];
  std::vector<Pir_Matrix> D(n, Pir_Matrix(48 * 48));
  for (int i = 0; i < n; ++i)
    if (!pir_data_get_irmatrix(irnumber, pir_test_kparam, ops[i], D[i], 48)) return false;
  Pir_Matrix dp(48 * 48);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      const Pir_Op p = pir_data_multiply_operators(ops[a], ops[b]);
      if (!pir_data_get_irmatrix(irnumber, pir_test_kparam, p, dp, 48)) return false;
      for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
          double s = 0;
          for (int k = 0; k < dim; ++k) s += D[a][i * 48 + k] * D[b][k * 48 + j];
          // The table constants are single-precision roundings, so products agree only
          // approximately and an exact comparison would fail.
          if (std::abs(s - dp[i * 48 + j]) > 1e-6)
            return Fail(" Error in pir_data_test_multiplication_table: IR matrices do not have the same "
                        "multiplication table as the operators");
        }
    }
  return true;
}

}  // namespace modanaw

namespace modanaw {

bool pir_data_get_unitary_matrix(int irnumber, Pir_Complex_Matrix& U, Pir_Complex_Matrix& Uadj, int nr) {
  if (!Valid_Irrep(irnumber, "pir_data_get_unitary_matrix")) return false;
  const Pir_Tables& t = Pir();
  const int dim = t.irrep_dim[irnumber], nk = t.irrep_nk[irnumber], kind = t.irrep_kind[irnumber],
            arms = t.irrep_arms[irnumber];
  if (dim > nr || static_cast<int>(U.size()) < nr * nr || static_cast<int>(Uadj.size()) < nr * nr)
    return Fail("Error in pir_data_get_unitary_matrix: invalid value of nr");
  const int b = dim / nk, h = b / 2, q = b / 4;
  // Three cases follow: the unit matrix for kind 1 with as many k-vectors as arms; pairing with
  // exchanged quarters when both conditions fail; plain pairing of halves otherwise.
  const bool identity = kind == 1 && nk == arms;
  const bool quarters = !(nk == arms || kind == 1);
  if (!identity && (b % 2 != 0 || (quarters && b % 4 != 0)))
    return Fail("Error in pir_data_get_unitary_matrix: blocks of " + std::to_string(b) + " rows cannot be paired");
  using C = std::complex<double>;
  std::vector<C> S(dim * dim, 0.0), V(dim * dim, 0.0), W(dim * dim, 0.0);
  if (!quarters) {
    for (int i = 0; i < dim; ++i) S[i * dim + i] = 1.0;
  } else {
    const int p4[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}};
    // Exchanges the second and fourth quarter of each block. For a translation, the first half of
    // the block then carries e^(i phi) in its first quarter and e^(-i phi) in its second.
    for (int s = 0; s < nk; ++s)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          for (int r = 0; r < q; ++r) S[(s * b + i * q + r) * dim + (s * b + j * q + r)] = p4[i][j];
  }
  std::fill(U.begin(), U.begin() + nr * nr, C(0, 0));
  if (identity) {
    for (int i = 0; i < dim; ++i) U[i * nr + i] = 1.0;
  } else {
    const double r2 = 1.4142135623730951;
    // The rows (1, -i) and (1, i) over sqrt(2) diagonalise a cosine and sine block: without
    // exchanged quarters, a translation gets e^(i phi) on the first half and e^(-i phi) on the
    // second.
    const C w[2][2] = {{C(1 / r2, 0), C(0, -1 / r2)}, {C(1 / r2, 0), C(0, 1 / r2)}};
    for (int s = 0; s < nk; ++s)
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
          for (int r = 0; r < h; ++r) V[(s * b + i * h + r) * dim + (s * b + j * h + r)] = w[i][j];
    for (int i = 0; i < dim; ++i)
      for (int j = 0; j < dim; ++j) {
        C z(0, 0);
        for (int k = 0; k < dim; ++k) z += V[i * dim + k] * S[k * dim + j];
        W[i * dim + j] = z;
      }
    if (kind != 1) {
      // first halves of all k-vector blocks, then all second halves
      std::vector<int> piece;
      // Two k-vectors give the order 0, 2, 1, 3, so the second h rows of U come from the first
      // half of the second block.
      for (int s = 0; s < nk; ++s) piece.push_back(2 * s);
      for (int s = 0; s < nk; ++s) piece.push_back(2 * s + 1);
      for (int p = 0; p < 2 * nk; ++p)
        for (int r = 0; r < h; ++r)
          for (int j = 0; j < dim; ++j) U[(p * h + r) * nr + j] = W[(piece[p] * h + r) * dim + j];
    } else {
      for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) U[i * nr + j] = W[i * dim + j];
    }
  }
  // Taken from the finished U, after any reordering. The rows of U are orthonormal, so this
  // conjugate transpose is also its inverse.
  for (int i = 0; i < dim; ++i)
    for (int j = 0; j < dim; ++j) Uadj[i * nr + j] = std::conj(U[j * nr + i]);
  return true;
}

}  // namespace modanaw
