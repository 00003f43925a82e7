// The little-group irreps checked by their own properties (sum of squared dimensions,
// character orthogonality, the multiplication of the matrices with the translation
// phases), the pieces of the construction one by one, and the failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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

// Every test process works in a folder of its own: CTest runs the tests in parallel.
struct Own_Folder : ::testing::Environment {
  void SetUp() override { std::filesystem::current_path(::testing::TempDir()); }
};
const auto* const own_folder = ::testing::AddGlobalTestEnvironment(new Own_Folder);

}  // namespace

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

// ---------------------------------------------------------------- the pieces

TEST(Complex_Phase, Sign_Right_At_Every_Modulus) {
  struct Case {
    float re, im, mod, phase;
  } cases[] = {
      {0, 0, 0, 0},   {0, 1, 1, 6},     {0, -1, 1, 18}, {-1, 0, 1, 12}, {1, 0, 1, 0},
      // small moduli: a 0.1 absolute test on Im put these in the upper half-plane
      {0.0866025f, -0.05f, 0.1f, 22}, {0.00866025f, -0.005f, 0.01f, 22},
      {-0.005f, -0.00866025f, 0.01f, 16}, {0.005f, 0.00866025f, 0.01f, 4},
      // a phase within 1e-4 of a full turn is 0
      {1, -1e-7f, 1, 0},
  };
  for (const Case& c : cases) {
    float m = -1, p = -1;
    Complex_To_Mod_Phase(c.re, c.im, m, p);
    EXPECT_NEAR(m, c.mod, 1e-5) << c.re << " " << c.im;
    EXPECT_NEAR(p, c.phase, 1e-3) << c.re << " " << c.im;
  }
}

TEST(Translation_Phase, Quarter_Turn_And_Wrap) {
  Seitz a = Seitz_Identity(), b = Seitz_Identity();
  EXPECT_EQ(Translation_Phase({0.5f, 0, 0}, a, b), 0.0f);
  a.m[0][3] = 12;
  EXPECT_FLOAT_EQ(Translation_Phase({0.5f, 0, 0}, a, b), 6.0f);
  EXPECT_FLOAT_EQ(Translation_Phase({0.5f, 0, 0}, b, a), 18.0f);
  // 23.99995 is a full turn
  a.m[0][3] = 1;
  EXPECT_EQ(Translation_Phase({23.99995f, 0, 0}, a, b), 0.0f);
}

TEST(Group_Extension, Powers_Then_Known_Rotation) {
  Seitz four = Seitz_Identity();   // 4+ along z
  four.m[0][0] = 0, four.m[0][1] = -1, four.m[1][0] = 1, four.m[1][1] = 0;
  std::vector<Seitz> list(51);
  list[1] = Seitz_Identity();
  int next = 2;
  ASSERT_TRUE(Extend_Group_By_Generator(four, list, next, 2));
  EXPECT_EQ(next, 5);   // 4, 2, 4^3: one per slot
  // the two-fold already there: copied into slot next, next unchanged
  Seitz two = Seitz_Mul(four, four);
  two.m[2][3] = 12;
  ASSERT_TRUE(Extend_Group_By_Generator(two, list, next, next));
  EXPECT_EQ(next, 5);
  EXPECT_EQ(list[5].m[2][3], 12);
  // a mirror doubles the group, coset by coset
  Seitz mz = Seitz_Identity();
  mz.m[2][2] = -1;
  ASSERT_TRUE(Extend_Group_By_Generator(mz, list, next, next));
  EXPECT_EQ(next, 9);
}

TEST(Char_Positions, Semicolons) {
  std::vector<int> pos(8, 7);
  int n = -1;
  Find_Char_Positions("a;b;c", ';', n, pos, 5);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos[0], 2);
  EXPECT_EQ(pos[1], 4);
  EXPECT_EQ(pos[2], 0);
  Find_Char_Positions("abcde", ';', n, pos, 5);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pos, std::vector<int>(8, 0));
}

TEST(Little_Group_Listing, Trivial_Group_And_Full_Listing) {
  const Calc_Run r = Calc("P 1", {0.1f, 0.2f, 0.3f}, 1);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.listing.find(" The little group can be generated from the following elements: "), std::string::npos);
  EXPECT_NE(r.listing.find("  => GENk(1): x,y,z"), std::string::npos);
  EXPECT_NE(r.listing.find(" There are  1 little-group representations for this k-vector."), std::string::npos);
  EXPECT_NE(r.listing.find("                       1.0000  0.0000"), std::string::npos);
  EXPECT_EQ(State().Gk_Symb[0], "SYMM_K( 1)");
}

TEST(Little_Group_Listing, Generators_In_Class_Order) {
  // P -1 at a general k: the inversion leaves k only at zone-boundary points
  Calc_Run r = Calc("P -1", {0.5f, 0, 0.5f});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(State().Num_Gk, 2);
  EXPECT_NE(r.listing.find("  => GENk(1): -x,-y,-z"), std::string::npos);
  // F m -3 m at X = (0,1,0): the F rule keeps 16 of the 48 rotations; the last
  // generator listed is the inversion
  r = Calc("F m -3 m", {0, 1, 0});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(State().Num_Gk, 16);
  EXPECT_NE(r.listing.find(" => The lattice symbol is cF"), std::string::npos);
  const auto last_gen = r.listing.rfind("  => GENk(");
  EXPECT_NE(r.listing.find("-x,-y,-z", last_gen), std::string::npos) << r.listing;
  EXPECT_EQ(r.listing.find("Operator of Gk Number(17)"), std::string::npos);
  // k-phases of the state: fraction of a turn in [0, 1)
  for (int e = 0; e < State().Num_Gk; ++e) {
    EXPECT_GE(State().Gk_Trans_Phase[e], 0.f);
    EXPECT_LT(State().Gk_Trans_Phase[e], 1.f);
  }
}

// ---------------------------------------------------------------- failures

struct Stopped : std::runtime_error {
  int status;
  explicit Stopped(int s) : std::runtime_error("stop"), status(s) {}
};

TEST(Space_Group_Failure, Bad_Symbol_Reported_And_Run_Stopped) {
  units::Reset_All();
  units::Open(2, "bad.mdo", {.status = "replace"});
  int n_sg = -1, status = -1;
  std::vector<Seitz> gens;
  Get_SpaceGroup_Generators(2, ftext::Fixed("Q 9 z", 20), n_sg, gens, status, false);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(n_sg, 0);
  // a generator list that is not one
  Get_SpaceGroup_Generators(2, ftext::Fixed("x,y,w;-x,y", 120), n_sg, gens, status, true);
  EXPECT_EQ(status, 1);
  std::string screen;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { screen += std::string(t) + "\n"; });
  osys::Set_Stop_Hook([](int s) { throw Stopped(s); });
  int stop_status = 0;
  try {
    Calc_Little_Group_Irreps(2, {0, 0, 0}, 0, "GM   ", ftext::Fixed("Q 9 z", 20), 0, false);
  } catch (const Stopped& s) {
    stop_status = s.status;
  }
  osys::Set_Stop_Hook({});
  units::Set_Output_Sink(6, {});
  units::Close(2);
  EXPECT_NE(stop_status, 0);
  EXPECT_NE(screen.find(" => Generators of the Space group: Q 9 z not determined!"), std::string::npos) << screen;
  EXPECT_NE(Read_All("bad.mdo").find(" => "), std::string::npos);
}

TEST(Construction_Limits, Index_Four_Refused) {
  // a fourfold generator over the trivial group: index 4 has no conjugation rows
  std::vector<Seitz> el(51);
  el[1] = Seitz_Identity();
  Seitz four = Seitz_Identity();
  four.m[0][0] = 0, four.m[0][1] = -1, four.m[1][0] = 1, four.m[1][1] = 0;
  int next = 2;
  ASSERT_TRUE(Extend_Group_By_Generator(four, el, next, 2));
  Work().Clear();
  Work().mat_mod(1, 1, 1, 1, 1) = 1;
  Clear_Irreps_Error();
  std::vector<int> gen_pos = {1, 2, 5};
  int order = 0, level = 0, n_irr[2] = {0, 0};
  EXPECT_FALSE(Construct_Chain_Irreps({0, 0, 0}, gen_pos, 1, 4, 1, el, order, level, n_irr));
  EXPECT_NE(Irreps_Error_Message.find("index 4"), std::string::npos) << Irreps_Error_Message;
}

TEST(Intertwining, Zero_Solution_Reported) {
  // a two-dimensional "irrep" whose conjugate at the generator is not equivalent to it:
  // D(h) = -I, D(g^-1 h g) = D(identity) = I; only U = 0 solves U A = B U
  Irreps_Work& w = Work();
  w.Clear();
  Clear_Irreps_Error();
  w.dim(1, 1) = 2;
  for (int e : {1, 2}) {
    w.mat_mod(1, 1, 1, e, 1) = 1;
    w.mat_mod(2, 2, 1, e, 1) = 1;
  }
  w.mat_phase(1, 1, 1, 2, 1) = 12;
  w.mat_phase(2, 2, 1, 2, 1) = 12;
  int conj_elem[3][48]{}, conj_phase[3][48]{};
  conj_elem[1][0] = 1;
  conj_elem[1][1] = 1;
  std::vector<int> gen_pos = {1, 2};
  float Um[3][3], Up[3][3], psi = 0;
  int o1 = 0, o2 = 0;
  EXPECT_FALSE(Find_Intertwining_Matrix(1, 2, 1, gen_pos, conj_elem, 1, Um, Up, o1, o2, psi, 2, conj_phase));
  EXPECT_NE(Irreps_Error_Message.find("only the zero solution"), std::string::npos);
  // equal conjugate: every unknown free; the first set to -1 and normalised by its row
  Clear_Irreps_Error();
  conj_elem[1][1] = 2;
  ASSERT_TRUE(Find_Intertwining_Matrix(1, 2, 1, gen_pos, conj_elem, 1, Um, Up, o1, o2, psi, 2, conj_phase));
  EXPECT_NEAR(Um[0][0], 1, 1e-6);
  EXPECT_NEAR(Up[0][0], 12, 1e-4);
  EXPECT_NEAR(Um[1][1], 0, 1e-6);
  EXPECT_EQ(o1, 1);
  EXPECT_EQ(o2, 1);
  EXPECT_NEAR(psi, 0, 1e-4);
}

TEST(Read_Irreps_Listing, Copies_The_Block) {
  Modana_State& st = State();
  st.Num_Gk = 2;
  st.Num_Irreps_k = 1;
  st.Phase_Line.fill(false);
  st.Phase_Line[0] = true;   // the irrep has a line of phases (a negative dimension)
  st.Full_Group_Irreps = true;
  st.Extended_Little_Group = true;
  std::vector<std::string> lines = {"TITLE x", "  LITTLE_GROUP", "LITTLE_GROUP 2 -1", "SYMM x,y,z",
                                    "1", "0", "SYMM -x,-y,-z", "1", "0.5", "END"};
  units::Reset_All();
  units::Open(2, "read.mdo", {.status = "replace"});
  Write_Read_Irreps(2, {0.5f, 0, 0}, "X    ", "P -1", lines, static_cast<int>(lines.size()));
  units::Close(2);
  st.Full_Group_Irreps = st.Extended_Little_Group = false;
  st.Phase_Line.fill(false);
  const std::string out = Read_All("read.mdo");
  EXPECT_NE(out.find("    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"), std::string::npos);
  EXPECT_NE(out.find(" => The conventional k-vector is: (  0.50000  0.00000  0.00000 )  with label: X"),
            std::string::npos) << out;
  const auto at = out.find("LITTLE_GROUP 2 -1\nSYMM x,y,z\n1\n0\nSYMM -x,-y,-z\n1\n0.5\n");
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("END"), std::string::npos);
  EXPECT_EQ(out.find("  LITTLE_GROUP"), std::string::npos);
}

TEST(Generator_Selection, Trivial_And_Full_Groups) {
  units::Reset_All();
  units::Open(2, "sel.mdo", {.status = "replace"});
  std::vector<Seitz> cosets(51);
  cosets[1] = Seitz_Identity();
  std::vector<int> gen_pos;
  std::vector<Seitz> el;
  std::vector<float> phase;
  int n_list = 0, n_gk = 0, n_gen = -1, inv = -1;
  Select_Little_Group_Generators(2, "AP", "GM   ", {0, 0, 0}, 1, cosets, gen_pos, n_list, n_gk, n_gen, inv, el, phase);
  EXPECT_EQ(n_gk, 1);
  EXPECT_EQ(n_gen, 0);
  EXPECT_EQ(n_list, 1);
  EXPECT_EQ(gen_pos[1], 1);
  EXPECT_EQ(phase[1], 0.0f);
  // P 2/m: the two-fold first (diagonal class), the inversion last; its translation phase
  int n_sg = 0, n_cos = 0;
  Get_Coset_Representatives(2, ftext::Fixed("P 1 21/m 1", 20), 1, n_sg, n_cos, cosets, false);
  Select_Little_Group_Generators(2, "MP", "Z    ", {0, 0.5f, 0}, n_cos, cosets, gen_pos, n_list, n_gk, n_gen, inv, el, phase);
  units::Close(2);
  EXPECT_EQ(n_gk, 4);
  EXPECT_EQ(n_gen, 2);
  EXPECT_GT(inv, 0);
  EXPECT_FLOAT_EQ(phase[1], 6.0f);   // 2_1 along b: k.t = 1/2 . 1/2 turn
  EXPECT_NE(Read_All("sel.mdo").find(" The little group can be generated from the following 2 elements:-"), std::string::npos);
}
