#include "lib/symmetry/site_symmetry.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"

namespace gemlat {

using namespace symdetail;

namespace {

Vec3f Diff(const Vec3f& a, const Vec3f& b) { return Vec3f{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Distinct images modulo the lattice letter, compared with the 0.001 tolerance; the
// caller's maths tolerance is restored afterwards.
int Count_Images(const Vec3f& x, const Space_Group_Type& spg) {
  const float saved = Math_Tolerance;
  Set_Math_Tolerance(0.001f);
  std::vector<Vec3f> list{x};
  for (int k = 1; k < spg.Multiplicity && k < static_cast<int>(spg.Operators.size()); ++k) {
    const Vec3f y = Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[k], x));
    bool seen = false;
    for (const Vec3f& p : list)
      if (Is_Lattice_Vector(Diff(p, y), spg.Lattice_Letter)) {
        seen = true;
        break;
      }
    if (!seen) list.push_back(y);
  }
  Set_Math_Tolerance(saved);
  return static_cast<int>(list.size());
}

}  // namespace

int Get_Site_Multiplicity(const Vec3f& x, const Space_Group_Type& spg) {
  return Count_Images(x, spg) * spg.Num_Lattice;
}

float Get_Site_Occupancy(const Vec3f& x, const Space_Group_Type& spg) {
  if (spg.Multiplicity <= 0) return 0.0f;
  return static_cast<float>(Count_Images(x, spg) * spg.Num_Lattice) / static_cast<float>(spg.Multiplicity);
}

void Get_Orbit(const Vec3f& x, const Space_Group_Type& spg, int& mult, std::vector<Vec3f>& orb,
               std::vector<int>* ptr, bool conventional, bool centre_box, bool keep_cell) {
  const std::string letter = conventional ? spg.Lattice_Letter : "P";
  orb.assign(1, x);
  if (ptr) ptr->assign(1, 1);
  for (int k = 1; k < spg.Multiplicity && k < static_cast<int>(spg.Operators.size()); ++k) {
    Vec3f y = Apply_Symop(spg.Operators[k], x);
    if (!keep_cell) y = Reduce_Modulo_Lattice(y);
    bool seen = false;
    for (const Vec3f& p : orb) {
      const Vec3f d = Diff(p, y);
      if (Is_Lattice_Vector(d, spg.Lattice_Letter) && Is_Lattice_Vector(d, letter)) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    orb.push_back(y);
    if (ptr) ptr->push_back(k + 1);
  }
  if (centre_box)
    for (Vec3f& p : orb)
      for (float& c : p)
        if (c >= 0.5f) c -= 1.0f;
  mult = static_cast<int>(orb.size());
}

void Get_Orbit_Ext(const Vec3f& x, const Space_Group_Type& spg, const std::vector<int>& ops,
                   int& mult, std::vector<Vec3f>& orb, std::vector<int>& cls, bool primitive) {
  const std::string letter = primitive ? "P" : spg.Lattice_Letter;
  orb.assign(1, x);
  const int M = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operators.size()));
  for (int k = 1; k < M; ++k) {
    const Vec3f y = Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[k], x));
    bool seen = false;
    for (const Vec3f& p : orb)
      if (Is_Lattice_Vector(Diff(p, y), letter)) {
        seen = true;
        break;
      }
    if (!seen) orb.push_back(y);
  }
  mult = static_cast<int>(orb.size());
  cls.assign(mult, 0);
  int c = 1;
  for (int j = 0; j < mult; ++j) {
    if (cls[j] != 0) continue;
    for (std::size_t i = 0; i < ops.size() && static_cast<int>(i) < M; ++i) {
      const int o = ops[i];
      if (o == 0) break;
      if (o < 1 || o > M) continue;   // an operator number outside the group is skipped
      const Vec3f y = Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[o - 1], orb[j]));
      for (int m = 0; m < mult; ++m)
        if (cls[m] == 0 && Is_Lattice_Vector(Diff(orb[m], y), letter)) {
          cls[m] = c;
          break;
        }
    }
    ++c;
  }
}

void Get_Stabilizer(const Vec3f& x, const Space_Group_Type& spg, int& order, std::vector<int>& ptr,
                    std::vector<Vec3f>& atr) {
  ptr.assign(1, 1);
  atr.assign(1, Vec3f{});
  order = 1;
  const int M = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operators.size()));
  for (int t1 = -1; t1 <= 1; ++t1)
    for (int t2 = -1; t2 <= 1; ++t2)
      for (int t3 = -1; t3 <= 1; ++t3)
        for (int k = 1; k < M; ++k) {
          Vec3f y = Apply_Symop(spg.Operators[k], x);
          y[0] += static_cast<float>(t1);
          y[1] += static_cast<float>(t2);
          y[2] += static_cast<float>(t3);
          if (std::fabs(y[0] - x[0]) + std::fabs(y[1] - x[1]) + std::fabs(y[2] - x[2]) <= 0.0004f) {
            ++order;
            ptr.push_back(k + 1);
            atr.push_back(Vec3f{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)});
          }
        }
}

void Get_Beta_Constraints(const Mat3i& rot, std::array<int, 6>& codes, std::array<float, 6>& mults) {
  Reset_Symmetry_Error();
  // The betas transform as a tensor of reciprocal-space components: B' = R^-1 B R^-T for the
  // operator x' = R x. The invariance conditions are those of the inverse rotation's
  // transpose acting as R^T B R, which for an orthogonal matrix is R itself and for a
  // rotation on hexagonal axes gives the standard relations.
  const Mat3i Ri = [&rot] {
    // inverse of a unimodular integer matrix: the adjugate times the determinant
    const int d = Determinant3_I(rot);
    Mat3i a{};
    a[0][0] = rot[1][1] * rot[2][2] - rot[1][2] * rot[2][1];
    a[0][1] = rot[0][2] * rot[2][1] - rot[0][1] * rot[2][2];
    a[0][2] = rot[0][1] * rot[1][2] - rot[0][2] * rot[1][1];
    a[1][0] = rot[1][2] * rot[2][0] - rot[1][0] * rot[2][2];
    a[1][1] = rot[0][0] * rot[2][2] - rot[0][2] * rot[2][0];
    a[1][2] = rot[0][2] * rot[1][0] - rot[0][0] * rot[1][2];
    a[2][0] = rot[1][0] * rot[2][1] - rot[1][1] * rot[2][0];
    a[2][1] = rot[0][1] * rot[2][0] - rot[0][0] * rot[2][1];
    a[2][2] = rot[0][0] * rot[1][1] - rot[0][1] * rot[1][0];
    if (d == -1)
      for (auto& r : a)
        for (int& v : r) v = -v;
    return a;
  }();
  // S = (R^-1)^T: the conditions are S^T B S = B with S(i,j) = Ri(j,i).
  Mat3i R{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R[i][j] = Ri[j][i];
  auto r = [&R](int i, int j) { return R[i - 1][j - 1]; };
  int E[6][6];
  const int pi[6] = {1, 2, 3, 1, 1, 2}, pj[6] = {1, 2, 3, 2, 3, 3};
  // Row (a,b) of R^T B R: sum over (k,l) of R(k,a) R(l,b) B(k,l); B symmetric.
  for (int row = 0; row < 6; ++row) {
    const int a = pi[row], b = pj[row];
    for (int col = 0; col < 6; ++col) {
      const int k = pi[col], l = pj[col];
      int v = r(k, a) * r(l, b);
      if (k != l) v += r(l, a) * r(k, b);
      E[row][col] = v - (row == col ? 1 : 0);
    }
  }
  // Solve E beta = 0 exactly: elimination with the columns taken from the last one, so
  // that later coefficients are expressed by earlier ones (beta22 = beta11, beta12 =
  // beta11/2, ...), as the refinement codes expect.
  codes.fill(-1);
  mults.fill(0.0f);
  double A[6][6];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) A[i][j] = E[i][5 - j];   // column j is coefficient 5 - j
  int pivot_col[6];
  int rank = 0;
  for (int c = 0; c < 6 && rank < 6; ++c) {
    int best = -1;
    for (int r0 = rank; r0 < 6; ++r0)
      if (std::fabs(A[r0][c]) > 1e-9 && (best < 0 || std::fabs(A[r0][c]) > std::fabs(A[best][c]))) best = r0;
    if (best < 0) continue;
    for (int j = 0; j < 6; ++j) std::swap(A[rank][j], A[best][j]);
    const double pv = A[rank][c];
    for (int j = 0; j < 6; ++j) A[rank][j] /= pv;
    for (int r0 = 0; r0 < 6; ++r0) {
      if (r0 == rank || std::fabs(A[r0][c]) < 1e-12) continue;
      const double f = A[r0][c];
      for (int j = 0; j < 6; ++j) A[r0][j] -= f * A[rank][j];
    }
    pivot_col[rank++] = c;
  }
  bool is_pivot[6] = {false, false, false, false, false, false};
  for (int k = 0; k < rank; ++k) is_pivot[pivot_col[k]] = true;
  for (int c = 0; c < 6; ++c)
    if (!is_pivot[c]) {
      codes[5 - c] = 6 - c;
      mults[5 - c] = 1.0f;
    }
  for (int k = 0; k < rank; ++k) {
    const int c = pivot_col[k];
    const int coef = 5 - c;
    int ref = -1, nref = 0;
    double m = 0.0;
    for (int j = 0; j < 6; ++j)
      if (j != c && std::fabs(A[k][j]) > 1e-9) {
        ref = 5 - j;
        m = -A[k][j];
        ++nref;
      }
    if (nref == 0) {
      codes[coef] = coef + 1;   // fixed at zero
      mults[coef] = 0.0f;
    } else if (nref == 1) {
      codes[coef] = ref + 1;
      mults[coef] = static_cast<float>(m);
    }
  }
  for (int k = 0; k < 6; ++k)
    if (codes[k] == -1) {
      Set_Symmetry_Error("Symmetry relations in B Factors are wrong! ");
      return;
    }
}

void Get_Beta_Constraints_From_Text(std::string_view text, std::array<int, 6>& codes,
                                    std::array<float, 6>& mults) {
  Mat3i r{};
  Read_Symop_Text(text, 1, r);
  Reset_Symmetry_Error();
  Get_Beta_Constraints(r, codes, mults);
}

}  // namespace gemlat
