/*
 * Turns soft restraints on distances, angles and torsions into weighted residuals, costs and
 * derivatives for a fit. For a restraint, the atoms are looked up, those after the first are moved
 * by their symmetry codes, and the calculated value is stored in the shared lists. Distance and
 * angle restraints can be called again for Jacobian rows. The distance rows divide by the stored
 * value, so their residual call has to come first, with the same coordinates. Torsions give a cost
 * only.
 */
#include "tools/pairan/restraints.h"

#include <cmath>

#include "lib/geometry/distances.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"

namespace pairan {

std::vector<Distance_Restraint> Dist_Restraints;
std::vector<Angle_Restraint> Ang_Restraints;
std::vector<Torsion_Restraint> Tor_Restraints;

namespace {

using gemlat::Vec3f;

// The position of an atom under a symmetry code, and the rotation of its operator.
Vec3f Transformed(const gemlat::Atom_Type& a, const std::string& code, const gemlat::Space_Group_Type& spg,
                  gemlat::Mat3i* rot = nullptr) {
  int n = 1;
  Vec3f t{};
  gemlat::Read_Symmetry_Code(code, n, t);
  if (n < 1 || n > static_cast<int>(spg.Operators.size())) n = 1;
  // An operator number outside the list has become 1 by now. The conditional yields a temporary,
  // which the const reference keeps alive until the return; with no operators at all it is the
  // identity.
  const gemlat::Sym_Oper_Type& op = spg.Operators.empty() ? gemlat::Sym_Oper_Type{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}}
                                                          : spg.Operators[static_cast<std::size_t>(n - 1)];
  if (rot) *rot = op.Rot;
  const Vec3f x = gemlat::Apply_Symop(op, a.X);
  return {x[0] + t[0], x[1] + t[1], x[2] + t[2]};
}

// The angle between a and b in the metric g, degrees; 0 when either is shorter than 1e-5.
float Angle_G(const Vec3f& a, const Vec3f& b, const gemlat::Mat3f& g) {
  gemlat::Matrix<float> m(3, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m(i, j) = g[i][j];
  return gemlat::Calc_Angle_Vectors_Metric(a, b, &m);
}

// Clears rows before a Jacobian is built, because Add accumulates and would otherwise pile onto
// the previous call's derivatives. Rows outside J are passed over.
void Zero_Rows(Jacobian& J, int r0, int n) {
  for (int r = r0; r < r0 + n; ++r)
    if (r >= 1 && r <= static_cast<int>(J.size())) std::fill(J[static_cast<std::size_t>(r - 1)].begin(), J[static_cast<std::size_t>(r - 1)].end(), 0.0f);
}

// Sums instead of assigning because several coordinates can carry the same refinement code: with x
// and y tied to one parameter, its column needs both contributions. Rows and columns outside J are
// dropped.
void Add(Jacobian& J, int row, int col, float v) {
  if (row < 1 || row > static_cast<int>(J.size()) || col < 1) return;
  auto& r = J[static_cast<std::size_t>(row - 1)];
  if (col <= static_cast<int>(r.size())) r[static_cast<std::size_t>(col - 1)] += v;
}

// Atom numbers count from 1. A null result makes the callers skip the restraint, so the default
// number 0 contributes nothing.
const gemlat::Atom_Type* Atom(const gemlat::Atom_List_Type& atoms, int i) {
  return i >= 1 && i <= atoms.N_Atoms ? &atoms.Atoms[static_cast<std::size_t>(i - 1)] : nullptr;
}

}  // namespace

// Works in one of two modes; f takes precedence when both f and J are given. A restraint with a
// missing atom keeps its place in the row numbering, and its entry in f is left as it was.
void Distance_Restraint_Residuals(int k1, int k2, int r0, const gemlat::Cell_Type& cell,
                                  const gemlat::Atom_List_Type& atoms, const gemlat::Space_Group_Type& spg,
                                  std::vector<float>* f, float* cost, Jacobian* J) {
  if (cost) *cost = 0.0f;
  if (k2 < k1) return;
  if (f) {
    float c = 0.0f;
    for (int k = k1; k <= k2 && k <= static_cast<int>(Dist_Restraints.size()); ++k) {
      Distance_Restraint& r = Dist_Restraints[static_cast<std::size_t>(k - 1)];
      const gemlat::Atom_Type* a1 = Atom(atoms, r.Atom1);
      const gemlat::Atom_Type* a2 = Atom(atoms, r.Atom2);
      if (!a1 || !a2) continue;
      const Vec3f x2 = Transformed(*a2, r.Code2, spg);
      r.Calc = gemlat::Calc_Distance_Frac_sp(a1->X, x2, cell);
      // Obs 1.54, Calc 1.50 and Sigma 0.02 give u = 2 and add 4 to the cost.
      const float u = (r.Obs - r.Calc) / r.Sigma;
      const int row = r0 + (k - k1);
      if (row >= 1 && row <= static_cast<int>(f->size())) (*f)[static_cast<std::size_t>(row - 1)] = u;
      c += u * u;
    }
    if (cost) *cost = c;
    return;
  }
  if (!J) return;
  Zero_Rows(*J, r0, k2 - k1 + 1);
  for (int k = k1; k <= k2 && k <= static_cast<int>(Dist_Restraints.size()); ++k) {
    const Distance_Restraint& r = Dist_Restraints[static_cast<std::size_t>(k - 1)];
    const gemlat::Atom_Type* a1 = Atom(atoms, r.Atom1);
    const gemlat::Atom_Type* a2 = Atom(atoms, r.Atom2);
    // Calc comes from the earlier residual call. A zero distance has no direction, so its row
    // stays zero instead of dividing by zero.
    if (!a1 || !a2 || r.Calc <= 0.0f) continue;
    gemlat::Mat3i R{};
    const Vec3f x2 = Transformed(*a2, r.Code2, spg, &R);
    const Vec3f d{x2[0] - a1->X[0], x2[1] - a1->X[1], x2[2] - a1->X[2]};
    Vec3f w{};
    // w is the metric times d, so w / Calc is the gradient of the distance. In a cubic cell of 10
    // A, d = (0.2, 0, 0) gives w = (20, 0, 0) and Calc = 2, a slope of 10 A per unit of x.
    for (int i = 0; i < 3; ++i) w[i] = cell.GD[i][0] * d[0] + cell.GD[i][1] * d[1] + cell.GD[i][2] * d[2];
    const int row = r0 + (k - k1);
    const float ds = r.Calc * r.Sigma;
    for (int i = 0; i < 3; ++i) {
      // Moving atom 1 forward reduces d, and the residual falls as Calc grows, so the two minus
      // signs cancel.
      if (a1->X_Code[i] != 0) Add(*J, row, a1->X_Code[i], -(-a1->X_Mult[i] * w[i]) / ds);
      if (a2->X_Code[i] != 0) {
        // The refined coordinate belongs to the untransformed atom: a shift along axis i moves its
        // image by column i of R, so that column is projected on w.
        const float re = static_cast<float>(R[0][i]) * w[0] + static_cast<float>(R[1][i]) * w[1] + static_cast<float>(R[2][i]) * w[2];
        Add(*J, row, a2->X_Code[i], -a2->X_Mult[i] * re / ds);
      }
    }
  }
}

// Has the same two modes as the distance function, but the derivatives are numerical and both
// vectors are rebuilt from the atoms, so the Jacobian call does not depend on a stored Calc.
void Angle_Restraint_Residuals(int k1, int k2, int r0, const gemlat::Cell_Type& cell,
                               const gemlat::Atom_List_Type& atoms, const gemlat::Space_Group_Type& spg,
                               std::vector<float>* f, float* cost, Jacobian* J) {
  if (cost) *cost = 0.0f;
  if (k2 < k1) return;
  if (f) {
    float c = 0.0f;
    for (int k = k1; k <= k2 && k <= static_cast<int>(Ang_Restraints.size()); ++k) {
      Angle_Restraint& r = Ang_Restraints[static_cast<std::size_t>(k - 1)];
      const gemlat::Atom_Type *a1 = Atom(atoms, r.Atom1), *a2 = Atom(atoms, r.Atom2), *a3 = Atom(atoms, r.Atom3);
      if (!a1 || !a2 || !a3) continue;
      const Vec3f x2 = Transformed(*a2, r.Code2, spg), x3 = Transformed(*a3, r.Code3, spg);
      const Vec3f a{a1->X[0] - x2[0], a1->X[1] - x2[1], a1->X[2] - x2[2]};
      const Vec3f b{x3[0] - x2[0], x3[1] - x2[1], x3[2] - x2[2]};
      r.Calc = Angle_G(a, b, cell.GD);
      const float u = (r.Obs - r.Calc) / r.Sigma;
      const int row = r0 + (k - k1);
      if (row >= 1 && row <= static_cast<int>(f->size())) (*f)[static_cast<std::size_t>(row - 1)] = u;
      c += u * u;
    }
    if (cost) *cost = c;
    return;
  }
  if (!J) return;
  Zero_Rows(*J, r0, k2 - k1 + 1);
  for (int k = k1; k <= k2 && k <= static_cast<int>(Ang_Restraints.size()); ++k) {
    const Angle_Restraint& r = Ang_Restraints[static_cast<std::size_t>(k - 1)];
    const gemlat::Atom_Type *a1 = Atom(atoms, r.Atom1), *a2 = Atom(atoms, r.Atom2), *a3 = Atom(atoms, r.Atom3);
    if (!a1 || !a2 || !a3) continue;
    gemlat::Mat3i R2{}, R3{};
    const Vec3f x2 = Transformed(*a2, r.Code2, spg, &R2), x3 = Transformed(*a3, r.Code3, spg, &R3);
    const Vec3f a{a1->X[0] - x2[0], a1->X[1] - x2[1], a1->X[2] - x2[2]};
    const Vec3f b{x3[0] - x2[0], x3[1] - x2[1], x3[2] - x2[2]};
    const int row = r0 + (k - k1);
    for (int i = 0; i < 3; ++i) {
      // The edge converts a length in A to a fraction of the axis: 0.01 A on a 10 A edge is 0.001.
      const float len = cell.Lengths[i];
      // Central differences with steps of 0.01 A: a forward difference of that step is off
      // by several per cent where the angle bends.
      auto column = [&](auto shifted, float delta, int code) {
        Vec3f ap = a, bp = b, am = a, bm = b;
        shifted(ap, bp, delta);
        shifted(am, bm, -delta);
        const float d = (Angle_G(ap, bp, cell.GD) - Angle_G(am, bm, cell.GD)) / (2.0f * delta);
        Add(*J, row, code, -d / r.Sigma);
      };
      if (a1->X_Code[i] != 0)
        column([&](Vec3f& na, Vec3f&, float dl) { na[i] += dl; }, a1->X_Mult[i] * 0.01f / len, a1->X_Code[i]);
      if (a2->X_Code[i] != 0)
        column([&](Vec3f& na, Vec3f& nb, float dl) {
                 // Atom 2 is the vertex and is subtracted in both vectors, so both move against
                 // its shift.
                 for (int q = 0; q < 3; ++q) {
                   na[q] -= dl * static_cast<float>(R2[q][i]);
                   nb[q] -= dl * static_cast<float>(R2[q][i]);
                 }
               },
               a2->X_Mult[i] * 0.01f / len, a2->X_Code[i]);
      if (a3->X_Code[i] != 0)
        column([&](Vec3f&, Vec3f& nb, float dl) {
                 // Atom 3 enters only b, with a positive sign, through column i of its own
                 // rotation.
                 for (int q = 0; q < 3; ++q) nb[q] += dl * static_cast<float>(R3[q][i]);
               },
               a3->X_Mult[i] * 0.01f / len, a3->X_Code[i]);
    }
  }
}

// Covers the whole torsion list in one call and fills no residual or Jacobian rows. Positions are
// taken to Cartesian axes first, because the dihedral is computed without a metric.
float Torsion_Restraint_Cost(const gemlat::Cell_Type& cell, const gemlat::Atom_List_Type& atoms,
                             const gemlat::Space_Group_Type& spg) {
  float c = 0.0f;
  auto cart = [&](const Vec3f& x) {
    Vec3f r{};
    for (int i = 0; i < 3; ++i) r[i] = cell.Cr_Orth_cel[i][0] * x[0] + cell.Cr_Orth_cel[i][1] * x[1] + cell.Cr_Orth_cel[i][2] * x[2];
    return r;
  };
  for (Torsion_Restraint& r : Tor_Restraints) {
    const gemlat::Atom_Type *a1 = Atom(atoms, r.Atom1), *a2 = Atom(atoms, r.Atom2), *a3 = Atom(atoms, r.Atom3),
                            *a4 = Atom(atoms, r.Atom4);
    if (!a1 || !a2 || !a3 || !a4) continue;
    r.Calc = gemlat::Calc_Dihedral_Angle(cart(a1->X), cart(Transformed(*a2, r.Code2, spg)), cart(Transformed(*a3, r.Code3, spg)),
                                         cart(Transformed(*a4, r.Code4, spg)));
    const float u = (r.Obs - r.Calc) / r.Sigma;
    c += u * u;
  }
  return c;
}

float Calc_Angle_Points_Metric(const gemlat::Vec3f& p1, const gemlat::Vec3f& p0, const gemlat::Vec3f& p2,
                               const gemlat::Mat3f& g) {
  return Angle_G({p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]}, g);
}

void Phase_Pair_Distances(const gemlat::Cell_Type& cell, const gemlat::Atom_List_Type& atoms, std::vector<float>& d,
                          int& n, std::vector<std::string>& label1, std::vector<std::string>& label2) {
  const int na = atoms.N_Atoms;
  // Four atoms give 6 pairs; fewer than two give 0 and leave the three vectors empty.
  n = na > 1 ? na * (na - 1) / 2 : 0;
  d.clear();
  label1.clear();
  label2.clear();
  for (int i = 0; i < na - 1; ++i)
    for (int j = i + 1; j < na; ++j) {
      const auto& a = atoms.Atoms[static_cast<std::size_t>(i)];
      const auto& b = atoms.Atoms[static_cast<std::size_t>(j)];
      // Entry k of d, label1 and label2 belongs to one pair. No operator or lattice shift is
      // applied here, so the atoms are taken as listed.
      d.push_back(gemlat::Calc_Distance_Frac_sp(a.X, b.X, cell));
      label1.push_back(a.Label);
      label2.push_back(b.Label);
    }
}

}  // namespace pairan
