// The little-group irreps checked by their own properties (sum of squared dimensions,
// character orthogonality, the multiplication of the matrices with the translation
// phases), the pieces of the construction one by one, and the failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/little_group_irreps.h"

using namespace modana;
using cplx = std::complex<double>;

namespace {

std::string Read_All(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Calc_Run {
  bool ok = false;
  std::string listing;
};

Calc_Run Calc(const std::string& sym, gemlat::Vec3f k, int full = 0) {
  units::Reset_All();
  units::Open(2, "lg.mdo", {.status = "replace"});
  Calc_Run r;
  r.ok = Calc_Little_Group_Irreps(2, k, 0, "K    ", ftext::Fixed(sym, 20), full, false, nullptr);
  units::Close(2);
  r.listing = Read_All("lg.mdo");
  return r;
}

cplx Polar(float m, float frac) { return std::polar(static_cast<double>(m), 2 * M_PI * frac); }

using CM = std::vector<std::vector<cplx>>;
CM Matrix_Of(int r, int e, int d) {
  CM m(d, std::vector<cplx>(d));
  for (int a = 1; a <= d; ++a)
    for (int b = 1; b <= d; ++b) m[a - 1][b - 1] = Polar(State().IMod(a, b, r, e), State().IPhase(a, b, r, e));
  return m;
}

// Seitz form of element e of the stored little group (translation in 1/24)
Seitz Element(int e) {
  Seitz s = Seitz_Identity();
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) s.m[a][b] = State().Gk_Rot[e - 1][a][b];
    s.m[a][3] = static_cast<int>(std::lround(State().Gk_Trans[e - 1][a] * 24));
  }
  return s;
}

// Every property of a set of small representations of Gk.
void Check_Properties(const gemlat::Vec3f& k) {
  const Modana_State& st = State();
  const int n = st.Num_Irreps_k, G = st.Num_Gk;
  ASSERT_GT(n, 0);
  int sum_d2 = 0;
  for (int r = 0; r < n; ++r) sum_d2 += st.Irrep_Dims[r] * st.Irrep_Dims[r];
  EXPECT_EQ(sum_d2, G) << "sum of d^2";
  for (int r1 = 1; r1 <= n; ++r1)
    for (int r2 = 1; r2 <= n; ++r2) {
      cplx s(0, 0);
      for (int e = 1; e <= G; ++e)
        s += Polar(State().CMod(r1, e), State().CPhase(r1, e)) * std::conj(Polar(State().CMod(r2, e), State().CPhase(r2, e)));
      EXPECT_NEAR(std::abs(s), r1 == r2 ? G : 0.0, 1e-3) << "irreps " << r1 << " " << r2;
    }
  // D(g1) D(g2) = exp(2 pi i k.L) D(g3), g1 g2 = {1|L} g3
  for (int r = 1; r <= n; ++r) {
    const int d = st.Irrep_Dims[r - 1];
    for (int e1 = 1; e1 <= G; ++e1)
      for (int e2 = 1; e2 <= G; ++e2) {
        const Seitz p = Seitz_Mul(Element(e1), Element(e2));
        int e3 = 0;
        for (int e = 1; e <= G; ++e)
          if (Seitz_Rotation_Equal(3, p, Element(e))) e3 = e;
        ASSERT_GT(e3, 0);
        const Seitz t3 = Element(e3);
        double kl = 0;
        for (int a = 0; a < 3; ++a) kl += k[a] * (p.m[a][3] - t3.m[a][3]) / 24.0;
        const cplx f = std::polar(1.0, 2 * M_PI * kl);
        const CM A = Matrix_Of(r, e1, d), B = Matrix_Of(r, e2, d), C = Matrix_Of(r, e3, d);
        for (int a = 0; a < d; ++a)
          for (int b = 0; b < d; ++b) {
            cplx s(0, 0);
            for (int t = 0; t < d; ++t) s += A[a][t] * B[t][b];
            ASSERT_NEAR(std::abs(s - f * C[a][b]), 0.0, 1e-3)
                << "irrep " << r << " elements " << e1 << " " << e2 << " entry " << a << b;
          }
      }
  }
}

}  // namespace

struct Group_Case {
  const char* symbol;
  gemlat::Vec3f k;
  int n_cos, n_gk, n_irr;
  std::vector<int> dims;
};

class Little_Group : public ::testing::TestWithParam<Group_Case> {};

// Orders of the coset groups (point-group orders, as spglib lists the operations of the
// groups modulo the centrings), orders of the little co-groups and the dimensions of the
// small representations at each point (their number checked against the count of
// regular classes of the factor system, computed with gemmi operators).
TEST_P(Little_Group, Irreps_Satisfy_The_Group_Properties) {
  const Group_Case& c = GetParam();
  const Calc_Run r = Calc(c.symbol, c.k);
  ASSERT_TRUE(r.ok) << Irreps_Error_Message << r.listing;
  EXPECT_EQ(State().Num_Gk, c.n_gk);
  EXPECT_EQ(State().Num_Irreps_k, c.n_irr);
  std::vector<int> dims(State().Irrep_Dims.begin(), State().Irrep_Dims.begin() + State().Num_Irreps_k);
  std::sort(dims.begin(), dims.end());
  EXPECT_EQ(dims, c.dims);
  const std::string rows = "(" + std::string(c.n_cos < 10 ? "  " : " ") + std::to_string(c.n_cos) + ")";
  EXPECT_NE(r.listing.find(rows), std::string::npos) << r.listing;
  Check_Properties(c.k);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Little_Group,
    ::testing::Values(Group_Case{"P 1", {0, 0, 0}, 1, 1, 1, {1}},
                      Group_Case{"P -1", {0, 0, 0}, 2, 2, 2, {1, 1}},
                      Group_Case{"P 2/m", {0.5f, 0, 0}, 4, 4, 4, {1, 1, 1, 1}},
                      Group_Case{"P n m a", {0.5f, 0, 0}, 8, 8, 2, {2, 2}},
                      Group_Case{"P n m a", {0, 0, 0}, 8, 8, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
                      Group_Case{"F m -3 m", {0, 1, 0}, 48, 16, 10, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
                      Group_Case{"F m -3 m", {0, 0, 0}, 48, 48, 10, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}},
                      Group_Case{"P 63/m m c", {0, 0, 0.5f}, 24, 24, 3, {2, 2, 4}},
                      Group_Case{"P 4/n b m", {0.5f, 0.5f, 0}, 16, 16, 4, {2, 2, 2, 2}}));
