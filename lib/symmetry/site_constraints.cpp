// Coordinate relations and displacement-tensor forms of a site from its stabiliser.
#include "lib/symmetry/site_constraints.h"

#include <cmath>
#include <cstdlib>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"

namespace gemlat {
namespace {

// The stabiliser numbers operators from 1, while k counts its entries from 0. The reference points
// into spg and lasts no longer than that does.
const Mat3i& Rotation(const Space_Group_Type& spg, const Site_Stabilizer& s, int k) {
  return spg.Operators[static_cast<std::size_t>(s.ptr[static_cast<std::size_t>(k)] - 1)].Rot;
}

// The letters stand for the elements 11, 22, 33, 12, 13, 23. Equal letters are tied elements, 0 is
// one fixed at zero, and the numbers are the factors on the letters; six different letters mean no
// constraint.
constexpr Beta_Case kGeneral{"abcdef", {1, 1, 1, 1, 1, 1}};

}  // namespace

Site_Stabilizer Site_Stabilizer_Of(const Vec3f& x, const Space_Group_Type& spg,
                                   const Site_Stabilizer* given) {
  // A stabiliser passed in is returned as it is, without being compared with x.
  if (given) return *given;
  Site_Stabilizer s;
  Get_Stabilizer(Reduce_Modulo_Lattice(x), spg, s.N, s.ptr, s.atr);
  return s;
}

// Solves (R - I)x = 0 for all rotations of the stabiliser, which tells how the coordinates may
// move together; translations do not enter. For y,x,z the rows reduce to y - x = 0, so x and z are
// free and y has the coefficient 1 on x. With the identity alone all three are free.
Site_Relations Get_Site_Relations(const Space_Group_Type& spg, const Site_Stabilizer& s) {
  // Rows of R - I for every operator; columns ordered z, y, x so that the reduction picks
  // its pivots from the last coordinates and leaves the first ones free.
  std::vector<std::array<double, 3>> rows;
  for (int k = 1; k < s.N; ++k) {
    const Mat3i& R = Rotation(spg, s, k);
    for (int i = 0; i < 3; ++i) {
      std::array<double, 3> r{};
      for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(c)] = R[i][2 - c] - (i == 2 - c ? 1.0 : 0.0);
      rows.push_back(r);
    }
  }
  std::array<int, 3> pivot_row{-1, -1, -1};   // by column
  std::size_t lead = 0;
  for (int col = 0; col < 3 && lead < rows.size(); ++col) {
    std::size_t best = lead;
    for (std::size_t r = lead; r < rows.size(); ++r)
      if (std::fabs(rows[r][static_cast<std::size_t>(col)]) > std::fabs(rows[best][static_cast<std::size_t>(col)])) best = r;
    // No pivot in this column: its coordinate stays free, and lead is not advanced, so the row
    // remains available to the next column.
    if (std::fabs(rows[best][static_cast<std::size_t>(col)]) < 1.0e-9) continue;
    std::swap(rows[best], rows[lead]);
    const double p = rows[lead][static_cast<std::size_t>(col)];
    for (double& v : rows[lead]) v /= p;
    // Rows above the pivot are cleared as well, so that each dependent coordinate is expressed in
    // free ones only.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == lead) continue;
      const double f = rows[r][static_cast<std::size_t>(col)];
      if (f == 0.0) continue;
      for (std::size_t c = 0; c < 3; ++c) rows[r][c] -= f * rows[lead][c];
    }
    pivot_row[static_cast<std::size_t>(col)] = static_cast<int>(lead);
    ++lead;
  }
  Site_Relations rel;
  for (int col = 0; col < 3; ++col) {
    const int i = 2 - col;   // coordinate of this column
    rel.free[static_cast<std::size_t>(i)] = pivot_row[static_cast<std::size_t>(col)] < 0;
  }
  for (int col = 0; col < 3; ++col) {
    const int r = pivot_row[static_cast<std::size_t>(col)];
    if (r < 0) continue;
    const int i = 2 - col;
    for (int fc = 0; fc < 3; ++fc) {
      if (pivot_row[static_cast<std::size_t>(fc)] >= 0) continue;
      // The sign changes as the term moves to the other side of the equation. The next line also
      // turns a minus zero into a plain one.
      double v = -rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(fc)];
      if (std::fabs(v) < 1.0e-9) v = 0.0;
      rel.coeff[static_cast<std::size_t>(i)][static_cast<std::size_t>(2 - fc)] = v;
    }
  }
  return rel;
}

// The texts are three characters wide, except that for -1/2, which has four. A coefficient outside
// the six listed gives a star, and its value is not shown.
std::string Site_Coefficient_Text(double c, char letter) {
  const std::string l(1, letter);
  if (std::fabs(c - 1.0) < 1e-6) return "  " + l;
  if (std::fabs(c + 1.0) < 1e-6) return " -" + l;
  if (std::fabs(c - 2.0) < 1e-6) return " 2" + l;
  if (std::fabs(c + 2.0) < 1e-6) return "-2" + l;
  if (std::fabs(c - 0.5) < 1e-6) return l + "/2";
  if (std::fabs(c + 0.5) < 1e-6) return "-" + l + "/2";
  return " *" + l;
}

// Sorts first by which diagonal elements are equal, then by the off-diagonal ones, in an order
// where later tests rely on earlier ones having failed. A 3-fold axis along c on hexagonal axes
// gives 46, 46, 33, 23, 0, 0 in thousands: 11 equals 22 and 12 is half of 11, hence "aaca00" with
// the factor 0.5.
Beta_Case Beta_Constraint_Case(long B11, long B22, long B33, long B12, long B13, long B23) {
  const bool all3eq = B12 == B13 && B13 == B23;
  if (B11 == B22 && B11 != B33) {
    if (B12 == 0 && B13 == 0 && B23 == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (B13 != B23 && B13 + B23 != 0) return kGeneral;
    if (B13 != B23) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    if (B13 != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    if (B12 != B11 / 2) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
  }
  if (B11 == B22 && B22 == B33) {
    // With equal diagonals the off-diagonal elements may agree in size but not in sign; the
    // factors give the signs of 13 and 23 relative to 12.
    if (B12 + B13 == 0 && B12 + B23 == 0 && !all3eq) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (B12 + B13 == 0 && B12 == B23 && !all3eq) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (B12 == B13 && B12 + B23 == 0 && !all3eq) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    if (!all3eq) return kGeneral;
    if (B12 != 0) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    return {"aaa000", {1, 1, 1, 0, 0, 0}};
  }
  if (B11 != B22 && B22 != B33 && B11 != B33) {
    if (B12 == 0 && B13 == 0 && B23 != 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
    if (B12 == 0 && B13 == 0 && B23 == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
    if (B13 == 0 && B23 == 0 && B12 == B11 / 2) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
    if (B13 == 0 && B23 == 0 && B12 != B22 / 2) return {"abcd00", {1, 1, 1, 1, 0, 0}};
    if (B13 == 0 && B23 == 0 && B12 == B22 / 2) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
    // Here 13 cannot be zero, since the tests above have taken all cases with 13 and 23 both zero.
    if (B12 == 0 && B23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
    if (B12 == B11 / 2 && B13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
    if (B12 == B22 / 2 && B23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
    if (B12 == B22 / 2 && B13 == B23 / 2) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
    if (B12 == B11 / 2 && B23 == B13 / 2) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
    return kGeneral;
  }
  if (B11 != B22 && B22 == B33) {
    if (B13 != B12 && B13 + B12 != 0) return kGeneral;
    if (B13 == -B12 && B12 != 0) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    if (B13 == B12 && B12 != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (B12 == 0 && B13 == 0 && B23 != 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    return {"abb000", {1, 1, 1, 0, 0, 0}};
  }
  if (B11 != B22 && B11 == B33) {
    if (B12 != B23 && B12 + B23 != 0) return kGeneral;
    if (B23 == -B12 && B12 != 0) return {"abaded", {1, 1, 1, 1, 1, -1}};
    if (B12 == B23 && B12 != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (B12 == 0 && B23 == 0 && B13 != 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    return {"aba000", {1, 1, 1, 0, 0, 0}};
  }
  return kGeneral;
}

// Adds R T R^T over the stabiliser. The sum is unchanged by each of its rotations, so ties and
// zeros among the elements show what the symmetry demands. It is not divided by the number of
// operators, as only ratios and zeros matter.
std::array<std::array<double, 3>, 3> Beta_Test_Sum(const Space_Group_Type& spg,
                                                   const Site_Stabilizer& s) {
  // Symmetric, with six different values and no element half of another, so that the identity
  // alone matches no special pattern and gives the general case.
  const double T[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
  std::array<std::array<double, 3>, 3> B{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) B[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = T[i][j];
  for (int k = 1; k < s.N; ++k) {
    const Mat3i& R = Rotation(spg, s, k);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double v = 0;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) v += R[i][p] * T[p][q] * R[j][q];
        B[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] += v;
      }
  }
  return B;
}

Beta_Case Beta_Constraint_Case(const Space_Group_Type& spg, const Site_Stabilizer& s,
                               std::array<std::array<double, 3>, 3>* beta_tot) {
  const auto B = Beta_Test_Sum(spg, s);
  if (beta_tot) *beta_tot = B;
  // The sums are whole numbers, so the comparisons are exact. The factor 1000 makes them all even,
  // and the integer halves lose nothing: 17 becomes 17000 and its half 8500.
  auto I = [](double v) { return std::lround(1000.0 * v); };
  return Beta_Constraint_Case(I(B[0][0]), I(B[1][1]), I(B[2][2]), I(B[0][1]), I(B[0][2]),
                              I(B[1][2]));
}

}  // namespace gemlat
