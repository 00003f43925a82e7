// Module frame, degree trigonometry, comparisons, integer helpers and small vector tools.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/math/general_maths.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Checks the shared error state and tolerance, the degree functions, and the small comparison,
// integer, table, matrix, metric and median helpers. The error flag, its message and the tolerance
// are global to the process, so the fixture restores them before and after each test; a test may
// then change them freely and still expect a clear flag at its start. Many helpers come as a
// family for different number types, and the tests hold the members to the same rules. Indices and
// table positions returned by the helpers count from 1, with 0 for an empty table, while the
// containers themselves are indexed from 0.
class MathState : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Math_Error();
    Set_Math_Tolerance_Default();
  }
  void TearDown() override {
    Reset_Math_Error();
    Set_Math_Tolerance_Default();
  }
};

TEST_F(MathState, StartStateAndReset) {
  EXPECT_FALSE(Math_Error);
  EXPECT_EQ(Math_Error_Message, std::string(150, ' '));
  EXPECT_FLOAT_EQ(Math_Tolerance, 1.0E-5f);
  Set_Math_Error("something failed");
  EXPECT_TRUE(Math_Error);
  EXPECT_EQ(Math_Error_Message.size(), 150u);
  EXPECT_EQ(ftext::Trim(Math_Error_Message), "something failed");
  // A routine that only sets the state leaves an earlier failure standing.
  (void)Cosd_sp(10.0f);
  (void)Equal_Vector_I(std::vector<int>{1}, std::vector<int>{1}, 1);
  EXPECT_TRUE(Math_Error);
  Reset_Math_Error();
  EXPECT_FALSE(Math_Error);
  EXPECT_EQ(Math_Error_Message, std::string(150, ' '));
  // The message keeps its fixed length of 150 in both directions: short text is padded with
  // blanks, and longer text is cut.
  Set_Math_Error(std::string(200, 'x'));
  EXPECT_EQ(Math_Error_Message, std::string(150, 'x'));
}

TEST_F(MathState, ToleranceSetAndRestore) {
  Set_Math_Tolerance(0.001f);
  // 0.0005 lies between the default tolerance of 1e-5 and the 0.001 set here, so the answer flips
  // when the default returns.
  EXPECT_TRUE(Is_Negligible_R(0.0005f));
  Set_Math_Tolerance_Default();
  EXPECT_FALSE(Is_Negligible_R(0.0005f));
}

TEST_F(MathState, InverseDegreeFunctionsOutsideDomain) {
  // Arguments slightly outside [-1, 1], as rounding can produce, are clamped to the end of the
  // range instead of giving NaN.
  EXPECT_EQ(Acosd_dp(1.0000001), 0.0);
  EXPECT_EQ(Acosd_dp(-1.0000001), 180.0);
  EXPECT_EQ(Acosd_dp(1.0), 0.0);
  EXPECT_DOUBLE_EQ(Acosd_dp(-1.0), 180.0);
  EXPECT_EQ(Asind_sp(2.0f), 90.0f);
  EXPECT_EQ(Asind_sp(-2.0f), -90.0f);
  // A NaN lies on neither side of the limits, so it must come through the clamping as NaN.
  EXPECT_TRUE(std::isnan(Acosd_sp(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_DOUBLE_EQ(Atan2d_dp(1.0, 0.0), 90.0);
  EXPECT_DOUBLE_EQ(Atan2d_dp(0.0, -1.0), 180.0);
  EXPECT_EQ(Atan2d_dp(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(Atand(1.0), 45.0);
}

TEST_F(MathState, DegreeFunctionsWidenAndRoundOnce) {
  // The 64-bit cosine is a hair above 0.5, and the rounding to single precision brings it to
  // exactly 0.5.
  EXPECT_EQ(Cosd_sp(60.0f), 0.5f);
  EXPECT_EQ(Cosd(60.0f), 0.5f);
  // sin of the rounded radian value of 180 degrees, not 0
  EXPECT_DOUBLE_EQ(Sind_dp(180.0), 1.2246467991473532e-16);
  // single precision: one rounding of the 64-bit result
  const float a = 37.3f;
  EXPECT_EQ(Sind_sp(a), static_cast<float>(std::sin(0.017453292519943295 * static_cast<double>(a))));
  // Unlike the sine above, the arc cosine itself is evaluated in single precision and only its
  // conversion to degrees is done in double. Evaluating it in double could change the last bit and
  // break this exact comparison.
  EXPECT_EQ(Acosd_sp(0.3f),
            static_cast<float>(static_cast<double>(std::acos(0.3f)) * 57.29577951308232));
  EXPECT_GT(Tand_dp(90.0), 1.0e15);
}

TEST_F(MathState, ToleranceTests) {
  // The limit itself still counts as negligible, so the comparison has to include equality.
  EXPECT_TRUE(Is_Negligible_R(1.0E-5f));
  EXPECT_FALSE(Is_Negligible_R(1.1E-5f));
  // The modulus is what counts: 6e-6 and 8e-6 give exactly 1e-5, while 6e-6 and 9e-6 give about
  // 1.08e-5 although both parts are below the tolerance.
  EXPECT_TRUE(Is_Negligible_C({6.0E-6f, 8.0E-6f}));
  EXPECT_FALSE(Is_Negligible_C({6.0E-6f, 9.0E-6f}));
  std::vector<float> a{1.0f, 2.0f};
  EXPECT_TRUE(Equal_Vector_R(a, std::vector<float>{1.000009f, 2.0f}, 2));
  EXPECT_FALSE(Equal_Vector_R(a, std::vector<float>{1.00002f, 2.0f}, 2));
  EXPECT_TRUE(Equal_Vector_R(a, std::vector<float>{5.0f, 5.0f}, 0));
  // a NaN difference never makes a tolerance test fail
  EXPECT_TRUE(Equal_Vector_R(a, std::vector<float>{std::nanf(""), 2.0f}, 2));
  Mat3i m1{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, m2 = m1;
  EXPECT_TRUE(Equal_Matrix(m1, m2, 3));
  m2[2][2] = -1;
  EXPECT_FALSE(Equal_Matrix_I(m1, m2, 3));
  // Only the leading 2 x 2 block is compared, so the changed corner element does not matter; order
  // 0 compares nothing and gives true.
  EXPECT_TRUE(Equal_Matrix_I(m1, m2, 2));
  EXPECT_TRUE(Equal_Matrix_I(m1, m2, 0));
  std::array<std::array<int, 4>, 4> q1{}, q2{};
  q2[3][3] = 1;
  EXPECT_FALSE(Equal_Matrix_I(q1, q2, 4));
  Mat3f f1{}, f2{};
  f2[1][2] = 9.0E-6f;
  EXPECT_TRUE(Equal_Matrix_R(f1, f2, 3));
  f2[1][2] = 2.0E-5f;
  EXPECT_FALSE(Equal_Matrix_R(f1, f2, 3));
}

TEST_F(MathState, CoLinear) {
  using V = std::vector<int>;
  EXPECT_TRUE(Is_Co_Linear_I(V{0, 2, 4}, V{0, 1, 2}, 3));
  // A zero component must face a zero: no factor turns 1 into 0 while also keeping 2 and 4 as they
  // are.
  EXPECT_FALSE(Is_Co_Linear_I(V{0, 2, 4}, V{1, 2, 4}, 3));
  // Two zero vectors count as collinear, but a zero vector against a non-zero one does not.
  EXPECT_TRUE(Is_Co_Linear_I(V{0, 0, 0}, V{0, 0, 0}, 3));
  EXPECT_FALSE(Is_Co_Linear_I(V{0, 0, 0}, V{1, 0, 0}, 3));
  EXPECT_FALSE(Is_Co_Linear_I(V{1, 2, 3}, V{1, 2, 4}, 3));
  EXPECT_TRUE(Is_Co_Linear_R(std::vector<float>{0.5f, 1.0f}, std::vector<float>{-1.0f, -2.0f}, 2));
  std::vector<Complex_sp> ca{{0, 1}, {0, 2}}, cb{{1, 0}, {2, 0}}, cc{{1, 0}, {0, 2}};
  EXPECT_TRUE(Is_Co_Linear_C(ca, cb, 2));   // ca = i cb
  // The component ratios differ: i for the first pair and 1 for the second.
  EXPECT_FALSE(Is_Co_Linear_C(ca, cc, 2));
}

TEST_F(MathState, IntegerTests) {
  // 2.999995 is 5e-6 away from 3 and within the tolerance; 2.99998 is 2e-5 away and outside it.
  EXPECT_TRUE(Is_Integer_Real(2.999995f));
  EXPECT_FALSE(Is_Integer_Real(2.99998f));
  // The value is whole but exceeds 2147483647, the largest 32-bit integer, so it is not accepted
  // as one.
  EXPECT_FALSE(Is_Integer_Real(3.0E9f));
  EXPECT_TRUE(Is_Integer_Real(-4.0f));
  EXPECT_TRUE(Is_Integer_Vector(std::vector<float>{}));
  EXPECT_TRUE(Is_Integer_Vector(std::vector<float>{1.0f, -2.0f, 0.000004f}));
  EXPECT_FALSE(Is_Integer_Vector(std::vector<float>{1.0f, 0.5f}));
  Mat3f m{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  EXPECT_TRUE(Is_Integer_Matrix(m));
  m[2][1] = 0.25f;
  EXPECT_FALSE(Is_Integer_Matrix(m));
  EXPECT_TRUE(Is_Integer_Matrix(Matrix<float>()));
}

TEST_F(MathState, Limits) {
  // Each column belongs to one variable, with the lower limit in row 0 and the upper in row 1.
  // Both limits are inclusive and no tolerance is applied: the next float above 1 already fails.
  Matrix<float> lim(2, 1);
  lim(0, 0) = 0.0f;
  lim(1, 0) = 1.0f;
  EXPECT_TRUE(Is_In_Limits_R(1, lim, std::vector<float>{1.0f}));
  EXPECT_FALSE(Is_In_Limits_R(1, lim, std::vector<float>{1.0000001f}));
  EXPECT_FALSE(Is_In_Limits_R(1, lim, std::vector<float>{std::nanf("")}));
  EXPECT_TRUE(Is_In_Limits_R(0, lim, std::vector<float>{9.0f}));
  Matrix<int> li(2, 2);
  li(0, 0) = -1; li(1, 0) = 1; li(0, 1) = 0; li(1, 1) = 3;
  EXPECT_TRUE(Is_In_Limits(2, li, std::vector<int>{-1, 3}));
  EXPECT_FALSE(Is_In_Limits(2, li, std::vector<int>{0, 4}));
}

TEST_F(MathState, FactorialsLcmGcd) {
  EXPECT_EQ(Factorial_I(12), 479001600);
  // 12! is the largest factorial that fits 32 bits; 13! = 6227020800 does not, and 0 is returned
  // for it. The check at the end of this test shows that Math_Error stays clear, so a caller has
  // to look for the 0.
  EXPECT_EQ(Factorial_I(13), 0);
  EXPECT_EQ(Factorial_I(-3), 1);
  EXPECT_EQ(Factorial_dp(0), 1.0);
  EXPECT_DOUBLE_EQ(Factorial_dp(20), 2432902008176640000.0);
  // 34! is about 2.95e38 and still below the largest float, near 3.40e38; 35! is about 1.03e40 and
  // becomes infinity.
  EXPECT_TRUE(std::isinf(Factorial_R(35)));
  EXPECT_FALSE(std::isinf(Factorial_R(34)));
  struct { int a, b, lcm; } lcm[] = {{1, 9, 9}, {4, 6, 12}, {6, 10, 30}, {2, 3, 6}, {2, 7, 14},
                                     {12, 12, 12}, {7, 7, 7}, {14, 21, 42}, {97, 89, 8633}};
  for (auto& c : lcm) EXPECT_EQ(Get_LCM(c.a, c.b), c.lcm) << c.a << " " << c.b;
  // The result is positive whatever the signs, and a single zero yields the other number.
  struct { int a, b, gcd; } gcd[] = {{9, 3, 3}, {13, 8, 1}, {12, 18, 6}, {7, 5, 1}, {6, 6, 6},
                                     {-12, 18, 6}, {0, 5, 5}, {5, 0, 5}};
  for (auto& c : gcd) EXPECT_EQ(Get_GCD(c.a, c.b), c.gcd) << c.a << " " << c.b;
  EXPECT_FALSE(Math_Error);
}

TEST_F(MathState, GcdOfTwoZerosIsReportedNotDividedByZero) {
  EXPECT_EQ(Get_GCD(0, 0), 0);
  EXPECT_TRUE(Math_Error);
}

TEST_F(MathState, CoPrime) {
  using V = std::vector<int>;
  EXPECT_FALSE(Is_Co_Prime(V{2, 4, 6}));
  // The whole set must lack a common divisor; 2 and 4 sharing a factor does not matter while 3 is
  // present.
  EXPECT_TRUE(Is_Co_Prime(V{2, 3, 4}));
  EXPECT_FALSE(Is_Co_Prime(V{0, 0, 0}));
  EXPECT_TRUE(Is_Co_Prime(V{1, 0, 0}));
  // The second argument bounds the divisors tried: up to 2 the common factor 3 goes unnoticed, up
  // to 3 it is found.
  EXPECT_TRUE(Is_Co_Prime(V{3, 6, 9}, 2));
  EXPECT_FALSE(Is_Co_Prime(V{3, 6, 9}, 3));
  // 7919 is the last of the 1000 primes in the table, so this checks that the search reaches the
  // final entry.
  EXPECT_FALSE(Is_Co_Prime(V{7919, 0}));
  EXPECT_FALSE(Is_Co_Prime(V{}));
  EXPECT_EQ(Primes_Table()[0], 2);
  EXPECT_EQ(Primes_Table()[999], 7919);

  // Signs are kept, and a zero vector has factor 1. The pair 8000 and 16000 also comes back
  // unchanged with factor 1, so that factor alone does not prove the vector coprime.
  struct Case { V v, cop; int factor; } cases[] = {
      {{2, 4, 6}, {1, 2, 3}, 2},     {{0, 0, 0}, {0, 0, 0}, 1}, {{8000, 16000}, {8000, 16000}, 1},
      {{0, 0, 6}, {0, 0, 1}, 6},     {{-4, 8, 12}, {-1, 2, 3}, 4}, {{3, 5}, {3, 5}, 1}};
  for (auto& c : cases) {
    V cop(c.v.size());
    int f = -1;
    Get_Co_Prime_Vector(c.v, cop, &f);
    EXPECT_EQ(cop, c.cop);
    EXPECT_EQ(f, c.factor);
  }
  V cop(3);
  Get_Co_Prime_Vector(V{9, 3, 6}, cop);   // no factor argument
  EXPECT_EQ(cop, (V{3, 1, 2}));
}

TEST_F(MathState, EuclideanNorm) {
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3.0f, 4.0f}), 5.0f);
  // Squaring 3e30 would overflow a float, and squaring 3e-30 would underflow to zero, so the sum
  // of squares cannot be formed directly in single precision.
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3.0E30f, 4.0E30f}), 5.0E30f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{3.0E-30f, 4.0E-30f}), 5.0E-30f);
  EXPECT_EQ(Euclidean_Norm(0, std::vector<float>{3.0f}), 0.0f);
  // mixed sizes: a large, a middle and a small component
  EXPECT_FLOAT_EQ(Euclidean_Norm(3, std::vector<float>{3.0E25f, 1.0f, 1.0E-25f}), 3.0E25f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, std::vector<float>{1.0f, 1.0E-21f}), 1.0f);
}

TEST_F(MathState, ExtremesAndLocate) {
  // Among equal values the first one wins, and an empty vector still gives 1, so the result alone
  // does not show that an element exists.
  EXPECT_EQ(Get_Max_Index_R(std::vector<float>{3, 7, 7, 1}), 2);
  EXPECT_EQ(Get_Max_Index_R(std::vector<float>{}), 1);
  EXPECT_EQ(Get_Min_Index_I(std::vector<int>{4, 2, 2}), 2);
  EXPECT_EQ(Get_Min_Index(std::vector<float>{std::nanf(""), 5, 1}), 3);
  Mat3i m{{{5, 9, 1}, {3, 0, 2}, {4, -1, 7}}};
  // The arguments are a start, a count and a stride: stepping by 3 through the row-ordered matrix
  // walks down one column.
  EXPECT_EQ(Get_Min_Index_I(&m[0][1], 3, 3), 3);   // column 2: 9, 0, -1
  std::vector<float> t{1, 2, 3, 4};
  // A value on an inner entry belongs to the interval below it, so 2 gives 1. The top entry and
  // anything above it give the table length.
  struct { float v; int pos; } cases[] = {{0.5f, 1}, {1, 1}, {2, 1}, {2.5f, 2}, {4, 4}, {9, 4}, {3.5f, 3}};
  for (auto& c : cases) EXPECT_EQ(Locate_Real_N(t, 4, c.v), c.pos) << c.v;
  // The other rule at an entry: a value on an inner entry gives that entry; between entries,
  // below and above the table both rules agree.
  struct { float v; int below, at_or_below; } both[] = {{0.5f, 1, 1}, {1, 1, 1}, {1.5f, 1, 1}, {2, 1, 2},
                                                       {2.5f, 2, 2}, {3, 2, 3}, {3.999f, 3, 3}, {4, 4, 4},
                                                       {9, 4, 4}};
  for (auto& c : both) {
    EXPECT_EQ(Locate_Real_N(t, 4, c.v), c.below) << c.v;
    EXPECT_EQ(Locate_Real_N_At_Or_Below(t, 4, c.v), c.at_or_below) << c.v;
    EXPECT_EQ(Locate_Real_At_Or_Below(t, c.v), c.at_or_below) << c.v;
  }
  // With n = 3 the entry 3.0 is the last one, and the 4 behind it is ignored.
  EXPECT_EQ(Locate_Real_N_At_Or_Below(t, 3, 3.0f), 3);   // n bounds the table
  // The table is empty although n says 1; the actual size prevails and the result is 0.
  EXPECT_EQ(Locate_Real_N_At_Or_Below(std::vector<float>{}, 1, 1.0f), 0);
  EXPECT_EQ(Locate_Real_N_At_Or_Below(std::vector<float>{2}, 1, 2.0f), 1);
  EXPECT_EQ(Locate(std::vector<int>{1, 5, 9}, 6), 2);
  EXPECT_EQ(Locate_Real(std::vector<float>{}, 1.0f), 0);
}

TEST_F(MathState, TrianglesAndTrace) {
  Matrix<float> a(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a(i, j) = static_cast<float>(10 * (i + 1) + j + 1);
  // An order above the size of the matrix gives a larger result filled up with zeros; a smaller
  // order, as in the next call, takes the leading block.
  Matrix<float> u = Get_Upper_Triangle_R(a, 4);
  ASSERT_EQ(u.rows(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(u(i, j), (i < 3 && j < 3 && i <= j) ? a(i, j) : 0.0f) << i << j;
  Matrix<float> l = Get_Lower_Triangle(a, 2);
  EXPECT_EQ(l(1, 0), 21.0f);
  EXPECT_EQ(l(0, 1), 0.0f);
  Matrix<int> b(2, 3, 1);
  b(0, 0) = 4;
  b(1, 1) = 5;
  // For a matrix that is not square the sum runs over the shorter side: 4 + 5 = 9, and the fill
  // value 1 is not counted.
  EXPECT_EQ(Trace_I(b), 9);
  EXPECT_EQ(Trace_I(Matrix<int>()), 0);
  Mat3i r{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  EXPECT_EQ(Trace(r), 15);
  Matrix<Complex_sp> c(2, 2);
  c(0, 0) = {1, 2};
  c(1, 1) = {3, -1};
  EXPECT_EQ(Trace_C(c), Complex_sp(4, 1));
}

// The double-precision and integer members beside the members tested above: the same
// rules on the same values.
TEST_F(MathState, DoubleAndIntegerMembersOfTheFamilies) {
  EXPECT_EQ(Asind_dp(2.0), 90.0);
  EXPECT_EQ(Asind_dp(-1.0000001), -90.0);
  EXPECT_EQ(Asind_dp(0.5), std::asin(0.5) * 57.29577951308232);
  EXPECT_EQ(Cosd_dp(60.0), std::cos(60.0 * 0.017453292519943295));
  EXPECT_EQ(Cosd_dp(-720.0), std::cos(-720.0 * 0.017453292519943295));   // no reduction first

  Matrix<int> a(3, 3), b(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a(i, j) = b(i, j) = 3 * i + j - 4;
  b(2, 2) = 99;
  EXPECT_TRUE(Equal_Matrix_I(a, b, 2));
  EXPECT_FALSE(Equal_Matrix_I(a, b, 3));
  EXPECT_TRUE(Equal_Matrix_I(a, b, 0));
  EXPECT_FALSE(Equal_Matrix_I(a, a, 4));   // an order beyond the matrices

  Matrix<double> lim(2, 2);
  // The second variable has equal limits, so 0.5 itself is the only value it accepts.
  lim(0, 0) = -1.0, lim(1, 0) = 1.0, lim(0, 1) = 0.5, lim(1, 1) = 0.5;
  EXPECT_TRUE(Is_In_Limits_dp(2, lim, std::vector<double>{1.0, 0.5}));
  EXPECT_FALSE(Is_In_Limits_dp(2, lim, std::vector<double>{0.0, 0.5000000001}));
  EXPECT_FALSE(Is_In_Limits_dp(1, lim, std::vector<double>{std::nan("")}));
  EXPECT_TRUE(Is_In_Limits_dp(0, lim, std::vector<double>{}));

  EXPECT_EQ(Get_Max_Index_I(std::vector<int>{3, 7, 7, 1}), 2);   // the first of the largest
  EXPECT_EQ(Get_Max_Index_I(std::vector<int>{}), 1);
  const std::vector<int> t{1, 2, 3, 4};
  const std::vector<float> tf{1, 2, 3, 4};
  // The range runs from below the table to above it, so both ends and all entries are compared
  // between the integer and float versions.
  for (int v = -1; v <= 6; ++v)
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Locate_Int_N(t, n, v), Locate_Real_N(tf, n, static_cast<float>(v))) << v << n;

  Matrix<float> af(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) af(i, j) = static_cast<float>(a(i, j));
  // The orders are below, at and above the matrix size of 3, which covers cutting, plain copying
  // and zero filling.
  for (int n : {2, 3, 4}) {
    const Matrix<int> lo = Get_Lower_Triangle_I(a, n), up = Get_Upper_Triangle_I(a, n);
    const Matrix<float> lof = Get_Lower_Triangle_R(af, n), upf = Get_Upper_Triangle_R(af, n);
    ASSERT_EQ(lo.rows(), lof.rows());
    ASSERT_EQ(up.cols(), upf.cols());
    for (std::size_t i = 0; i < lo.rows(); ++i)
      for (std::size_t j = 0; j < lo.cols(); ++j) {
        EXPECT_EQ(static_cast<float>(lo(i, j)), lof(i, j)) << n << i << j;
        EXPECT_EQ(static_cast<float>(up(i, j)), upf(i, j)) << n << i << j;
      }
  }
  EXPECT_EQ(Trace_R(af), static_cast<float>(-4 + 0 + 4));
  Matrix<float> wide(2, 3, 1.5f);
  EXPECT_EQ(Trace_R(wide), 3.0f);
  EXPECT_EQ(Trace_R(Matrix<float>()), 0.0f);
}

TEST_F(MathState, ReduceModuloLattice) {
  Vec3f r = Reduce_Modulo_Lattice(Vec3f{1.25f, -0.5f, 0.0f});
  EXPECT_FLOAT_EQ(r[0], 0.25f);
  EXPECT_FLOAT_EQ(r[1], 0.5f);
  EXPECT_EQ(r[2], 0.0f);
  std::vector<float> v{1.0f, -0.25f, -10.5f};
  auto w = Reduce_Modulo_Lattice(v);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[1], 0.75f);
  // The results match adding 10 and then taking the remainder: -0.25 becomes 9.75 and then 0.75,
  // but -10.5 becomes -0.5 and keeps its sign.
  EXPECT_FLOAT_EQ(w[2], -0.5f);   // below -10 stays negative
  EXPECT_EQ(v[1], -0.25f);        // argument untouched
}

TEST_F(MathState, Metric) {
  Matrix<float> g(3, 3);
  g(0, 0) = g(1, 1) = g(2, 2) = 25.0f;
  EXPECT_FLOAT_EQ(Metric_Norm_R(std::vector<float>{1, 0, 0}, g), 5.0f);
  // The norm is the square root of v G v: with 25 on the diagonal, (1, 1, 0) gives the root of 25
  // + 25.
  EXPECT_FLOAT_EQ(Metric_Norm_I(std::vector<int>{1, 1, 0}, g), std::sqrt(50.0f));
  EXPECT_FLOAT_EQ(Metric_Scalar_R(std::vector<float>{1, 0, 0}, std::vector<float>{2, 0, 0}, g), 50.0f);
  Matrix<float> g2(2, 2, 1.0f);
  // When the sizes of vector and metric do not match, the smallest normal float is returned as a
  // marker in place of a norm or product.
  EXPECT_EQ(Metric_Norm_R(std::vector<float>{1, 0, 0}, g2), 1.17549435E-38f);
  EXPECT_EQ(Metric_Scalar_R(std::vector<float>{1, 0}, std::vector<float>{1, 0, 0}, g), 1.17549435E-38f);
  Mat3f gm{{{4, 0, 0}, {0, 9, 0}, {0, 0, 16}}};
  EXPECT_FLOAT_EQ(Metric_Norm(Vec3f{0, 1, 0}, gm), 3.0f);
  EXPECT_FLOAT_EQ(Metric_Scalar(Vec3i{0, 0, 1}, Vec3i{0, 0, 2}, gm), 32.0f);
}

TEST_F(MathState, PolarAngle) {
  float a = -1;
  // The arguments come in the order y, x, as for atan2, so (1, 0) points along y and gives a right
  // angle.
  Get_Polar_Angle_R(1.0f, 0.0f, a);
  EXPECT_FLOAT_EQ(a, 1.5707964f);
  Get_Polar_Angle_R(1.0f, 0.0f, a, true);
  EXPECT_FLOAT_EQ(a, 90.0f);
  Get_Polar_Angle_R(0.0f, -1.0f, a);
  EXPECT_FLOAT_EQ(a, 3.1415927f);
  Get_Polar_Angle_R(1.0E-6f, -1.0E-6f, a, true);
  // Both components are below the tolerance, so the angle is set to 0; atan2 alone would give 135
  // degrees.
  EXPECT_EQ(a, 0.0f);
  double d = 0;
  Get_Polar_Angle_dp(-1.0, -1.0, d, true);
  EXPECT_DOUBLE_EQ(d, -135.0);
  Get_Polar_Angle(1.0, 2.0, d);
  EXPECT_DOUBLE_EQ(d, std::atan2(1.0, 2.0));
}

TEST_F(MathState, Median) {
  // An even count gives the mean of the two middle values: the last case sorts to -2, 0, 3, 7, 7,
  // 10 and yields (3 + 7) / 2 = 5.
  struct Case { std::vector<float> x; float med; } cases[] = {
      {{5, 1, 3}, 3},          {{4, 1, 3, 2}, 2.5f},     {{7}, 7},  {{2, 8}, 5},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 5}, {{1, 2, 3, 4, 5, 6, 7, 8}, 4.5f},
      {{3, 3, 3, 1, 1}, 3},    {{5, 5, 5, 5}, 5},         {{10, -2, 7, 7, 0, 3}, 5}};
  for (auto& c : cases) {
    float m = -99;
    auto x = c.x;
    Get_Median(x, static_cast<int>(x.size()), m);
    EXPECT_FLOAT_EQ(m, c.med);
  }
  // larger sets against a full sort
  for (int n : {11, 12, 37, 100}) {
    std::vector<float> x(n);
    unsigned s = 12345u + n;
    // The unsigned product wraps by definition, so the same numbers come out in every run. They
    // are whole values from 0 to 999, which a float holds exactly and which include possible
    // duplicates.
    for (auto& v : x) { s = s * 1103515245u + 12345u; v = static_cast<float>((s >> 8) % 1000); }
    auto y = x;
    std::sort(y.begin(), y.end());
    const float expect = n % 2 ? y[n / 2] : 0.5f * (y[n / 2 - 1] + y[n / 2]);
    float m = 0;
    Get_Median(x, n, m);
    EXPECT_FLOAT_EQ(m, expect) << n;
  }
  float m = 1;
  std::vector<float> e;
  Get_Median(e, 0, m);
  // An empty set gives 0; m starts at 1 so that the assignment shows.
  EXPECT_EQ(m, 0.0f);
}

TEST_F(MathState, CountsBeyondTheArraysAreNeverReadPast) {
  const std::vector<int> a{1, 2}, b{1, 2};
  // The stored values agree, yet a count beyond them gives false instead of a comparison of what
  // is there.
  EXPECT_FALSE(Equal_Vector_I(a, b, 3));
  EXPECT_FALSE(Equal_Vector_R(std::vector<float>{1}, std::vector<float>{1}, 2));
  EXPECT_FALSE(Is_Co_Linear_I(a, b, 5));
  Mat3i m{};
  EXPECT_FALSE(Equal_Matrix_I(m, m, 4));
  EXPECT_FALSE(Equal_Matrix_R(Matrix<float>(2, 2), Matrix<float>(2, 2), 3));
  // The norm handles an excessive count differently: it is limited to the two stored values and
  // gives 5.
  EXPECT_FLOAT_EQ(Euclidean_Norm(9, std::vector<float>{3, 4}), 5.0f);
  Matrix<float> lim(2, 1);
  EXPECT_FALSE(Is_In_Limits_R(2, lim, std::vector<float>{0, 0}));
  // None of these mismatches sets the error flag, so the returned value is the only sign of them.
  EXPECT_FALSE(Math_Error);
}

}  // namespace
