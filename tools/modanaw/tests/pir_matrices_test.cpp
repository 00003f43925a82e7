// Irrep matrices of any operator from the tabulated ones, and the multiplication test.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/text/fixed_text.h"
#include "tools/irreps/pir_matrices.h"
#include "tools/irreps/pir_tables.h"

using namespace modanaw;

namespace {
const std::string Data_Dir = std::string(RVS_TEST_DATA) + "/";
Pir_Op Op(std::array<int, 3> r0, std::array<int, 3> r1, std::array<int, 3> r2, std::array<int, 3> t, int d) {
  Pir_Op o{};
  const std::array<int, 3> r[3] = {r0, r1, r2};
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) o[a][b] = d * r[a][b];
    o[a][3] = t[a];
  }
  o[3][3] = d;
  return o;
}
}  // namespace

TEST(Pir_Matrices, Matrices_Of_Operators_And_The_Multiplication_Test) {
  std::string msg;
  ASSERT_TRUE(pir_data_read(&Data_Dir, msg)) << msg;
  // every irrep of our file multiplies like its operators
  for (int n : {1, 10, 12, 40, 500, 1000}) EXPECT_TRUE(pir_data_test_multiplication_table(n)) << n << Pir_Error_Message;
  Pir_Matrix m(48 * 48, 7.0);
  // a tabulated operator gives the tabulated matrix
  ASSERT_TRUE(pir_data_get_irmatrix(1000, pir_test_kparam, Op({0, -1, 0}, {1, -1, 0}, {0, 0, 1}, {0, 0, 0}, 1), m, 2));
  EXPECT_NEAR(m[0], -0.5, 1e-7);
  EXPECT_NEAR(m[1], -0.8660253882408142, 1e-12);
  // k = (1/2, 0, 0): the identity shifted by (1, 0, 0) changes the sign
  ASSERT_TRUE(pir_data_get_irmatrix(12, pir_test_kparam, Op({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1), m, 48));
  EXPECT_NEAR(m[0], -1.0, 1e-12);
  EXPECT_EQ(m[1], 0.0);   // the rest zeroed
  // half a cell: a translation of the I lattice, not of the P lattice
  const Pir_Op half = Op({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 2);
  EXPECT_TRUE(pir_data_get_irmatrix(500, pir_test_kparam, half, m, 48)) << Pir_Error_Message;
  EXPECT_FALSE(pir_data_get_irmatrix(10, pir_test_kparam, half, m, 48));
  EXPECT_EQ(Pir_Error_Message, "Error in pir_data_get_irmatrix: translational part of operator is invalid");
  // a line of k-vectors: k = (0, 0.12, 0) for the test parameters; a 2 x 2 rotation by 2 pi k.t
  ASSERT_TRUE(pir_data_get_irmatrix(40, pir_test_kparam, Op({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, 1), m, 48));
  EXPECT_NEAR(m[0], std::cos(6.283185307179586 * pir_test_kparam[0]), 1e-9);
  EXPECT_NEAR(m[1], std::sin(6.283185307179586 * pir_test_kparam[0]), 1e-9);
  // refused: an irrep number outside the tables or not loaded, an operator not tabulated,
  // a matrix too small for the irrep
  EXPECT_FALSE(pir_data_get_irmatrix(0, pir_test_kparam, half, m, 48));
  EXPECT_EQ(Pir_Error_Message, "Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  EXPECT_FALSE(pir_data_get_irmatrix(2, pir_test_kparam, half, m, 48));
  EXPECT_FALSE(pir_data_get_irmatrix(1, pir_test_kparam, Op({-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 0}, 1), m, 48));
  EXPECT_EQ(Pir_Error_Message, "Error in pir_data_get_irmatrix: operator not found");
  EXPECT_FALSE(pir_data_get_irmatrix(1000, pir_test_kparam, Op({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 1), m, 1));
  Pir_Op o{};
  EXPECT_FALSE(pir_data_unpack_operatormatrix(10, 3, o));
  EXPECT_EQ(Pir_Error_Message, "Error in pir_data_unpack_operatormatrix: invalid value of opnumber");
  // the point matrix leaves the rest of a larger matrix as it was
  std::fill(m.begin(), m.end(), 7.0);
  ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(10, 2, m, 4));
  EXPECT_EQ(m[0], -1.0);
  EXPECT_EQ(m[1], 7.0);
}

TEST(Pir_Matrices, Fraction_Arithmetic) {
  int v[4] = {2, 4, 6, 8};
  pir_data_reduce_vector(4, v);
  EXPECT_EQ(v[3], 4);
  int z[4] = {0, 0, 0, 0};
  pir_data_reduce_vector(4, z);
  EXPECT_EQ(z[3], 0);
  EXPECT_EQ(pir_data_add_fractions({1, 0, 0, 2}, {1, 0, 0, 2}), (Fraction{1, 0, 0, 1}));
  EXPECT_EQ(pir_data_subtract_fractions({1, 0, 0, 2}, {1, 0, 0, 4}), (Fraction{1, 0, 0, 4}));
}

// Tables written by scripts/make_pir_blocks.py from group theory (spglib's operators of
// P1, P-1, P2/m and Pmmm, the real characters at Gamma and the zone-boundary points; the
// non-symmorphic P2_1/c at Gamma and its two-dimensional irreps at Y and Z):
// at every k the irreps have sum of d^2 = |G_k/T|, orthogonal characters and matrices
// that multiply like the operators.
TEST(Pir_Matrices, Generated_Tables_Satisfy_The_Group_Properties) {
  std::string msg;
  const std::string dir = Data_Dir + "generated/";
  ASSERT_TRUE(pir_data_read(&dir, msg)) << msg;
  const Pir_Tables& t = Pir();
  struct Case {
    int group, irreps, order;
  } cases[] = {{1, 1, 1}, {2, 16, 2}, {10, 32, 4}, {47, 64, 8}, {14, 6, 4}};
  for (const Case& c : cases) {
    const auto range = pir_group_irreps(c.group);
    std::map<std::array<int, 4>, std::vector<int>> by_k;
    for (int n = range[0]; n <= range[1]; ++n) {
      if (t.irrep_nops[n] == 0) continue;
      EXPECT_EQ(t.irrep_nops[n], c.order);
      EXPECT_EQ(ftext::Trim(t.irrep_group_symbol[n]), ftext::Trim(pir_group_symbol(c.group)));
      EXPECT_TRUE(pir_data_test_multiplication_table(n)) << n << Pir_Error_Message;
      const int k0 = t.irrep_kstart[n];
      by_k[{t.pir_kvector_pool[k0], t.pir_kvector_pool[k0 + 1], t.pir_kvector_pool[k0 + 2], t.pir_kvector_pool[k0 + 3]}]
          .push_back(n);
    }
    int total = 0;
    for (const auto& [k, list] : by_k) {
      int sum_d2 = 0;
      for (int n : list) sum_d2 += t.irrep_dim[n] * t.irrep_dim[n];
      EXPECT_EQ(sum_d2, c.order) << "group " << c.group;
      Pir_Matrix a(48 * 48), b(48 * 48);
      for (int i : list)
        for (int j : list) {
          double s = 0;
          for (int op = 1; op <= c.order; ++op) {
            ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(i, op, a, 48));
            ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(j, op, b, 48));
            double ta = 0, tb = 0;   // the characters: traces
            for (int d = 0; d < t.irrep_dim[i]; ++d) ta += a[d * 48 + d];
            for (int d = 0; d < t.irrep_dim[j]; ++d) tb += b[d * 48 + d];
            s += ta * tb;
          }
          EXPECT_NEAR(s, i == j ? c.order : 0, 1e-9) << i << " " << j;
        }
      total += static_cast<int>(list.size());
    }
    EXPECT_EQ(total, c.irreps) << "group " << c.group;
  }
}

TEST(Pir_Matrices, Unitary_Basis) {
  std::string msg;
  ASSERT_TRUE(pir_data_read(&Data_Dir, msg)) << msg;
  Pir_Complex_Matrix U(9), Ua(9);
  // one dimension, kind 1, nk = arms: U = (1)
  ASSERT_TRUE(pir_data_get_unitary_matrix(1, U, Ua, 3));
  EXPECT_EQ(U[0], std::complex<double>(1, 0));
  // the two-dimensional irrep of P3, kind 2: pairing, U U^+ = I
  ASSERT_TRUE(pir_data_get_unitary_matrix(1000, U, Ua, 3)) << Pir_Error_Message;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      std::complex<double> s(0, 0);
      for (int k = 0; k < 2; ++k) s += U[i * 3 + k] * Ua[k * 3 + j];
      EXPECT_NEAR(std::abs(s - std::complex<double>(i == j, 0)), 0, 1e-12);
    }
  EXPECT_NEAR(U[1].imag(), -0.7071067811865475, 1e-12);
  // U D U^+ of the threefold rotation is diagonal, the two phases of a third of a turn
  Pir_Matrix D(9);
  ASSERT_TRUE(irr_data_unpack_irmatrix_pointoperator(1000, 2, D, 3));
  std::complex<double> off(0, 0), d0(0, 0);
  for (int k = 0; k < 2; ++k)
    for (int l = 0; l < 2; ++l) {
      off += U[0 * 3 + k] * D[k * 3 + l] * Ua[l * 3 + 1];
      d0 += U[0 * 3 + k] * D[k * 3 + l] * Ua[l * 3 + 0];
    }
  EXPECT_NEAR(std::abs(off), 0, 1e-6);
  EXPECT_NEAR(std::arg(d0), -2.0943951, 1e-6);   // (x - iy) / sqrt 2 turns by minus a third
  // a matrix too small
  Pir_Complex_Matrix small(1);
  EXPECT_FALSE(pir_data_get_unitary_matrix(1000, small, small, 1));
}
