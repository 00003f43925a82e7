// The label numbers and masses of the rigid-body code, and the set-up of rigid groups: the
// frames and their angle derivatives (against central differences and an independent ZYZ
// rotation), regenerated positions in an orthorhombic and a triclinic cell, option codes,
// satellites, three-point groups, TLS blocks, centres of mass, the Uij to beta conversion
// (against an independent Cartesian-U conversion) and the stops on faulty groups.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/rigid/rigid_atom_labels.h"
#include "refine/rigid/group_derivatives.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/rigid/rigid_ort_file.h"
#include "refine/rigid/tls_tensors.h"
#include "refine/pcr/pcr_io.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include "refine/model/phase_profile_report.h"

namespace rivano {
namespace {

// The gradient with respect to the Cartesian coordinates c of a value whose gradient with
// respect to the fractional coordinates x = N.c + origin is d (N = Phase_Orth_Cr): N^T.d.
gemlat::Vec3d Cartesian_Gradient(const gemlat::Vec3d& d, const gemlat::Mat3f& orth_cr) {
  gemlat::Vec3d g{};
  for (int i = 0; i < 3; ++i) g[i] = orth_cr[0][i] * d[0] + orth_cr[1][i] * d[1] + orth_cr[2][i] * d[2];
  return g;
}

using gemlat::Mat3f;
using gemlat::Vec3f;

struct Stopped {
  int status;
};

// ---------------------------------------------------------------------------------------
// Labels and masses

TEST(Rigid_Labels, Prefix_And_Number) {
  struct Case {
    const char* label;
    bool ok;
    const char* prefix;
    int number;
  } cases[] = {
      {"RB12  ", true, "RB", 12}, {"C3    ", true, "C ", 3},  {"O     ", true, "O ", 0},
      {"RBG1  ", true, "RB", 1},  {"FE1   ", true, "FE", 1},  {"Fe1   ", true, "Fe", 1},
      {"ABCDEF", true, "AB", 0},  {"12    ", true, "  ", 12}, {"RB1A  ", false, "RB", 0},
      {"RB1-2 ", false, "RB", 0}, {"RB1 2 ", false, "RB", 0}, {"R99999999999", false, "R ", 0},
      {"", true, "  ", 0},
  };
  for (const Case& c : cases) {
    std::string prefix;
    int number = -1;
    EXPECT_EQ(Get_Label_Prefix_Number(c.label, prefix, number), c.ok) << c.label;
    EXPECT_EQ(prefix, c.prefix) << c.label;
    EXPECT_EQ(number, c.number) << c.label;
  }
}

TEST(Rigid_Labels, Masses_From_The_Leading_Letters_Of_The_Species) {
  struct Case {
    const char* species;
    const char* symbol;
    int not_found;
    float mass;
  } cases[] = {
      {"Fe+3", "FE", 0, 55.85f}, {"O-2 ", "O ", 0, 16.0f}, {"D   ", "D ", 0, 2.0f},  {"Xe  ", "XE", 1, -1.0f},
      {"c   ", "C ", 0, 12.01f}, {"LR  ", "LR", 0, 260.0f}, {"I-1 ", "I ", 0, 126.9f}, {"3H  ", "  ", 1, -1.0f},
      {"Ac  ", "AC", 0, 227.0f}, {"Ce+4", "CE", 0, 140.12f},
  };
  for (const Case& c : cases) {
    std::string symbol = Species_Mass_Symbol(c.species);
    float mass = -1.0f;
    int not_found = -1;
    Get_Rigid_Atom_Mass(symbol, mass, not_found);
    EXPECT_EQ(symbol, c.symbol) << c.species;
    EXPECT_EQ(not_found, c.not_found) << c.species;
    EXPECT_EQ(mass, c.mass) << c.species;
  }
  // The symbol itself is folded to upper case in place; text past two characters is cut.
  std::string s = "mnx";
  float m = 0;
  int nf = 0;
  Get_Rigid_Atom_Mass(s, m, nf);
  EXPECT_EQ(s, "MN");
  EXPECT_EQ(m, 54.94f);
}

// ---------------------------------------------------------------------------------------
// Frames

Mat3f Numeric(float theta, float phi, float chi, int which, float h) {
  auto euler = [&](float t, float p, float c) {
    Set_Group_Frames(1, t, p, c);
    return Rigid_Bodies().Groups.Group_Euler[1];
  };
  Mat3f plus{}, minus{};
  if (which == 0) plus = euler(theta + h, phi, chi), minus = euler(theta - h, phi, chi);
  if (which == 1) plus = euler(theta, phi + h, chi), minus = euler(theta, phi - h, chi);
  if (which == 2) plus = euler(theta, phi, chi + h), minus = euler(theta, phi, chi - h);
  Mat3f d{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d[i][j] = (plus[i][j] - minus[i][j]) / (2 * h);
  return d;
}

TEST(Rigid_Frames, Euler_Matrix_And_Its_Angle_Derivatives) {
  Reset_Rigid_Body_State();
  // Rz(phi).Ry(theta).Rz(chi), as an intrinsic ZYZ rotation of (phi, theta, chi).
  struct Case {
    float phi, theta, chi;
    Mat3f expected;
  } cases[] = {
      {0.7f, 0.4f, -1.1f,
       {{{0.893674728f, 0.335610912f, 0.297843577f},
         {-0.412485476f, 0.875739621f, 0.250870184f},
         {-0.176638650f, -0.347052493f, 0.921060994f}}}},
      {2.0f, -0.3f, 0.5f,
       {{{-0.784832358f, -0.607383025f, 0.122979799f},
         {0.562831396f, -0.781672986f, -0.268715763f},
         {0.259343380f, -0.141679934f, 0.955336489f}}}},
  };
  for (const Case& c : cases) {
    Set_Group_Frames(1, c.theta, c.phi, c.chi);
    const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
    const Mat3f e = g.Group_Euler[1], dt = g.Group_Euler_Dtheta[1], dp = g.Group_Euler_Dphi[1],
                dc = g.Group_Euler_Dchi[1];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(e[i][j], c.expected[i][j], 2e-6f) << i << j;
    const std::array<Mat3f, 3> analytic{dt, dp, dc};
    for (int w = 0; w < 3; ++w) {
      const Mat3f n = Numeric(c.theta, c.phi, c.chi, w, 1e-3f);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(analytic[static_cast<std::size_t>(w)][i][j], n[i][j], 2e-4f) << w << i << j;
    }
    // The third column of Group_Rot is the unit vector of polar angle theta, azimuth phi.
    Set_Group_Frames(1, c.theta, c.phi, c.chi);
    EXPECT_NEAR(g.Group_Rot[1][2][2], std::cos(c.theta), 1e-6f);
    EXPECT_NEAR(g.Group_Rot[1][0][2], std::sin(c.theta) * std::cos(c.phi), 1e-6f);
  }
}

// A reset gives a new state whether or not the state was touched since the last one: a
// reset that finds it untouched leaves it alone, one that finds it written rebuilds it, and
// a write after a skipped reset is still undone by the next one.
TEST(Rigid_State, Reset_Gives_A_New_State_Touched_Or_Not) {
  const Rigid_Body_State fresh{};
  auto expect_fresh = [&](const char* where) {
    const Rigid_Body_State& s = Rigid_Bodies();
    EXPECT_EQ(s.Group_Count, fresh.Group_Count) << where;
    EXPECT_EQ(s.Cycle, fresh.Cycle) << where;
    EXPECT_EQ(s.Ort_File_Done, fresh.Ort_File_Done) << where;
    EXPECT_EQ(s.Phase_Group_Offset, fresh.Phase_Group_Offset) << where;
    EXPECT_EQ(s.Groups.Group_Name, fresh.Groups.Group_Name) << where;
    EXPECT_EQ(s.Groups.Group_Option, fresh.Groups.Group_Option) << where;
    EXPECT_EQ(s.Groups.Group_Euler[7], fresh.Groups.Group_Euler[7]) << where;
    ASSERT_EQ(s.Atom_Group.size(), fresh.Atom_Group.size()) << where;
    for (std::size_t i = 0; i < s.Atom_Group.size(); ++i) {
      EXPECT_EQ(s.Atom_Group[i], 0) << where << i;
      EXPECT_EQ(s.Atom_Group_Prefix[i], "") << where << i;
    }
  };
  auto scribble = [] {
    Rigid_Body_State& s = Rigid_Bodies();
    s.Group_Count = 3;
    s.Cycle = 9;
    s.Ort_File_Done = true;
    s.Phase_Group_Offset[2] = 3;
    s.Groups.Group_Name[2] = "AB";
    s.Groups.Group_Option[2] = -3;
    if (s.Atom_Group.size() > 1) {
      s.Atom_Group[1] = 2;
      s.Atom_Group_Prefix[1] = "AB";
    }
    Set_Group_Frames(7, 0.3f, 0.2f, 0.1f);
  };
  Reset_Rigid_Body_State();
  expect_fresh("after a first reset");
  Reset_Rigid_Body_State();   // nothing written since: left as it is
  Reset_Rigid_Body_State();
  expect_fresh("after resets of an untouched state");
  scribble();
  Reset_Rigid_Body_State();
  expect_fresh("after a reset of a written state");
  Reset_Rigid_Body_State();
  scribble();   // written after a reset that found nothing to do
  Reset_Rigid_Body_State();
  expect_fresh("after a write that followed a skipped reset");
}

// ---------------------------------------------------------------------------------------
// Set-up

struct Cell {
  double a, b, c, alpha, beta, gamma;
};
constexpr Cell kOrtho{4.0, 5.0, 6.0, 90, 90, 90};
constexpr Cell kTriclinic{5.1, 6.3, 7.2, 78, 95, 104};

class Rigid_Setup : public ::testing::Test {
 protected:
  Capture_Sink screen;
  void SetUp() override {
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    Init_Phase_Pattern_Defaults();
    Reset_Rigid_Body_State();
    Pcr_Model_State().Atom_Parameters.Size_For_Atom_Limit();
    for (Atom_Record& a : Pcr_Model_State().Atoms) a = Atom_Record{};
    Pcr_Model_State().Head.Cry = 0;
    Pcr_Model_State().Head.Dum = 0;
    Set_Cell(kOrtho);
  }
  void TearDown() override {
    Reset_Rigid_Body_State();
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
  }
  // a along x, b in the x-y plane.
  static void Set_Cell(const Cell& k, int phase = 1) {
    const double d = 3.141592653589793 / 180.0;
    auto cosine = [&](double a) { return a == 90.0 ? 0.0 : std::cos(a * d); };   // right angles exactly
    const double ca = cosine(k.alpha), cb = cosine(k.beta), cg = cosine(k.gamma),
                 sg = k.gamma == 90.0 ? 1.0 : std::sin(k.gamma * d);
    const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    const double m[3][3] = {{k.a, k.b * cg, k.c * cb}, {0, k.b * sg, k.c * (ca - cb * cg) / sg}, {0, 0, k.c * v / sg}};
    // Inverse of the upper-triangular matrix.
    double n[3][3] = {};
    n[0][0] = 1 / m[0][0];
    n[1][1] = 1 / m[1][1];
    n[2][2] = 1 / m[2][2];
    n[0][1] = -m[0][1] / (m[0][0] * m[1][1]);
    n[1][2] = -m[1][2] / (m[1][1] * m[2][2]);
    n[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / (m[0][0] * m[1][1] * m[2][2]);
    Phase_Frame_Matrices& f = Phase_Frames(phase);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        f.Cr_Orth[i][j] = static_cast<float>(m[i][j]);
        f.Orth_Cr[i][j] = static_cast<float>(n[i][j]);
        f.Orth_Cr_T[j][i] = static_cast<float>(n[i][j]);
      }
  }
  static float& V(int atom, int slot) { return Pcr_Model_State().Atom_Parameters.V(atom, slot); }
  static void Atom(int row, const std::string& label, const std::string& species, std::vector<float> values,
                   int kind = 0) {
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(row - 1)];
    a.Label = label;
    a.Type = species;
    a.Mag = kind;
    for (std::size_t s = 0; s < values.size(); ++s) V(row, static_cast<int>(s) + 1) = values[s];
  }
  static Vec3f Pos(int row) { return {V(row, 1), V(row, 2), V(row, 3)}; }
  // The set-up of phase 1; true when it stopped.
  bool Setup(int n_atoms, int offset = 0, int phase = 1) {
    try {
      Setup_Rigid_Body_Groups(1, phase, n_atoms, offset);
    } catch (const Stopped&) {
      return true;
    }
    return false;
  }
  std::string Last_Box() const { return screen.boxes.empty() ? "(no box)" : screen.boxes.back(); }
  bool Has_Line(const std::string& text) const {
    for (const std::string& l : screen.lines)
      if (l == text) return true;
    return false;
  }
  static Vec3f Fractional(const Vec3f& cart, int phase = 1) {
    const Mat3f& n = Phase_Frames(phase).Orth_Cr;
    Vec3f r{};
    for (int i = 0; i < 3; ++i) r[i] = n[i][0] * cart[0] + n[i][1] * cart[1] + n[i][2] * cart[2];
    return r;
  }
};

// The group atoms land at origin + N.(R.u): u from the internal coordinates of each kind,
// R the ZYZ rotation, N the Cartesian-to-fractional matrix of the cell.
TEST_F(Rigid_Setup, Positions_From_Internal_Coordinates_In_Both_Cells) {
  const Mat3f r{{{0.893674728f, 0.335610912f, 0.297843577f},
                 {-0.412485476f, 0.875739621f, 0.250870184f},
                 {-0.176638650f, -0.347052493f, 0.921060994f}}};   // phi 0.7, theta 0.4, chi -1.1
  for (const Cell& cell : {kOrtho, kTriclinic}) {
    SetUp();
    Set_Cell(cell);
    // First atom: (r, theta, phi) = (1.2, 0.9, 0.3); atom 2 Cartesian (0.5, -0.4, 1.1);
    // atom 3 cylindrical (rho 1.3, phi 2.1, z -0.6); a free atom between them.
    Atom(1, "RB1", "C", {0, 0, 0, 1.0f, 1, 1.0f, 0.4f, 0.7f, 1.2f, 0.9f, 0.3f, 0.21f, 0.32f, 0.43f, -1.1f});
    Atom(2, "O", "O", {0.1f, 0.2f, 0.3f});
    Atom(3, "RB2", "C", {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, -0.4f, 1.1f}, 1);
    Atom(4, "RB3", "C", {0, 0, 0, 0, 0, 0, 0, 0, 1.3f, 2.1f, -0.6f}, 2);
    ASSERT_FALSE(Setup(4));
    const Vec3f origin{0.21f, 0.32f, 0.43f};
    const std::array<Vec3f, 3> internal{
        Vec3f{1.2f * std::sin(0.9f) * std::cos(0.3f), 1.2f * std::sin(0.9f) * std::sin(0.3f), 1.2f * std::cos(0.9f)},
        Vec3f{0.5f, -0.4f, 1.1f}, Vec3f{1.3f * std::cos(2.1f), 1.3f * std::sin(2.1f), -0.6f}};
    const int rows[3] = {1, 3, 4};
    for (int k = 0; k < 3; ++k) {
      const Vec3f& u = internal[static_cast<std::size_t>(k)];
      Vec3f c{};
      for (int i = 0; i < 3; ++i) c[i] = r[i][0] * u[0] + r[i][1] * u[1] + r[i][2] * u[2];
      const Vec3f f = Fractional(c);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(Pos(rows[k])[i], f[i] + origin[i], 2e-6f) << k << i;
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Rigid_Bodies().Atom_Cartesian_Offset[static_cast<std::size_t>(rows[k] - 1)][i], c[i], 2e-6f);
    }
    // A free atom keeps its position; its offset is its Cartesian position.
    EXPECT_EQ(Pos(2), (Vec3f{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(Rigid_Bodies().Atom_Label_Number[1], 0);
    EXPECT_EQ(Rigid_Bodies().Groups.Group_Name[1], "RB");
    // Cartesian and cylindrical coordinates are kept as given.
    EXPECT_EQ(V(3, 9), 0.5f);
    EXPECT_EQ(V(4, 10), 2.1f);
  }
}

TEST_F(Rigid_Setup, Option_Codes_And_Their_Decimals) {
  struct Case {
    float p6;
    int cry;
    int option, ipg;
    float saved;
    bool listed;
  } cases[] = {
      {0.3f, 0, 1, 30, 1.0f, false},   {1.0f, 0, 1, 0, 1.0f, false},    {-5.0f, 0, -5, 0, -5.0f, true},
      {-1.05f, 0, -1, 5, -1.05f, true}, {-1.0f, 2, 1, 0, 1.0f, false},  {-1.0f, -3, 1, 0, 1.0f, false},
      {4.49f, 0, 4, 49, 4.49f, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Pcr_Model_State().Head.Cry = c.cry;
    Atom(1, "RB1", "C", {0, 0, 0, 0, 0, c.p6});
    ASSERT_FALSE(Setup(1)) << c.p6;
    const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
    EXPECT_EQ(g.Group_Option[1], c.option) << c.p6;
    EXPECT_EQ(g.IPG[1], c.ipg) << c.p6;
    EXPECT_FLOAT_EQ(V(1, 6), c.saved) << c.p6;
    EXPECT_EQ(Rigid_Bodies().Phase_Listed[1], c.listed) << c.p6;
  }
  // 2.55 rounds to option 3 with IPG 45.
  SetUp();
  Atom(1, "RB1", "C", {0, 0, 0, 0, 0, 2.55f, 0, 0, 1, 0, 0, 0, 0, 1});
  ASSERT_FALSE(Setup(1));
  EXPECT_EQ(Rigid_Bodies().Groups.Group_Option[1], 3);
  EXPECT_EQ(Rigid_Bodies().Groups.IPG[1], 45);
}

TEST_F(Rigid_Setup, Tls_Blocks_Follow_Each_Other_And_Keep_S22_As_Stored) {
  auto& ppp = Pcr_Model_State().Phase_Pattern_Parameters;
  for (int n = 0; n < 42; ++n) ppp.V(1, 98 + n, 1) = 0.001f * static_cast<float>(n + 1);
  Atom(1, "TA1", "C", {0, 0, 0, 0, 0, 5.0f});
  Atom(2, "TB1", "C", {0, 0, 0, 0, 0, 5.0f});
  ASSERT_FALSE(Setup(2));
  const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
  EXPECT_EQ(g.Group_Tls_Slot[1], 98);
  EXPECT_EQ(g.Group_Tls_Slot[2], 119);
  EXPECT_EQ(g.Group_Is_Tls[2], 1);
  for (int c = 1; c <= 2; ++c) {
    const int s = g.Group_Tls_Slot[c];
    const float s11 = ppp.V(1, s + 12, 1), s33 = ppp.V(1, s + 14, 1);
    EXPECT_EQ(g.Group_T[c][0], ppp.V(1, s, 1));
    EXPECT_EQ(g.Group_L[c][5], ppp.V(1, s + 11, 1));
    EXPECT_EQ(g.Group_S[c][1][1], -(s11 + s33));
    EXPECT_EQ(ppp.V(1, s + 13, 1), -(s11 + s33));   // the stored S22 is the dependent one
    EXPECT_EQ(g.Group_S[c][1][0], ppp.V(1, s + 18, 1));   // S21
    EXPECT_EQ(g.Group_S[c][2][1], ppp.V(1, s + 20, 1));   // S32
    EXPECT_EQ(g.Group_S[c][1][2], ppp.V(1, s + 17, 1));   // S23
  }
}

TEST_F(Rigid_Setup, Limits_Of_Groups_And_Tls_Blocks) {
  // 81 TLS groups end at slot 1798; the 82nd would end at 1819.
  for (int c = 1; c <= 82; ++c) Atom(c, "T" + std::string(1, static_cast<char>('A' + (c - 1) % 26)) + "1", "C", {0, 0, 0, 0, 0, 5.0f});
  EXPECT_FALSE(Setup(81));
  EXPECT_TRUE(Setup(82));
  EXPECT_EQ(Last_Box(), "Dimension out of range with TLS option");
  EXPECT_TRUE(Has_Line("==> Dimension of MPAR = 1800 too low ! Dimension required : 1819"));
  // The 90th group of a run is accepted, the 91st stops it.
  SetUp();
  for (int c = 1; c <= 91; ++c) Atom(c, "G" + std::string(1, static_cast<char>('A' + (c - 1) % 26)) + "1", "C", {0, 0, 0, 0, 0, 1.0f});
  EXPECT_FALSE(Setup(90));
  EXPECT_EQ(Rigid_Bodies().Group_Count, 90);
  EXPECT_TRUE(Setup(91));
  EXPECT_EQ(Last_Box(), "  Number of groups greater than maximum:  90");
}

TEST_F(Rigid_Setup, Satellites_Take_Their_Frame_From_The_Reference) {
  for (const Cell& cell : {kOrtho, kTriclinic}) {
    SetUp();
    Set_Cell(cell);
    // Group 1 (atoms 1-2), free atoms 3-4, satellite group 2 on atom 2 (7.00 style: one
    // reference atom) and satellite group 3 pointing from atom 4 to atom 2.
    Atom(1, "RB1", "C", {0, 0, 0, 0, 0, 1.0f, 0.5f, 1.2f, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.0f});
    Atom(2, "RB2", "C", {0, 0, 0, 0, 0, 0, 0, 0, 1.5f, 1.0f, 0.4f});
    Atom(3, "O", "O", {0.6f, 0.5f, 0.4f});
    Atom(4, "N", "N", {0.35f, 0.15f, 0.45f});
    Atom(5, "SA1", "C", {0, 0, 0, 0, 0, 2.01f, 0, 0, 1.1f, 0.2f, 0.0f, 0, 0, 0, 0.3f, 2.00f});
    Atom(6, "SB1", "C", {0, 0, 0, 0, 0, 2.01f, 0, 0, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, 2.04f});
    ASSERT_FALSE(Setup(6)) << Last_Box();
    const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
    EXPECT_EQ(g.Ref_Group[2], 1);
    EXPECT_EQ(g.Ref_Atom_1[2], 2);
    EXPECT_EQ(g.Ref_Atom_2[2], 0);
    EXPECT_EQ(g.Group_Theta[2], g.Group_Theta[1]);
    EXPECT_EQ(g.Group_Phi[2], g.Group_Phi[1]);
    EXPECT_EQ(g.Group_Chi[2], 0.3f);
    EXPECT_EQ(g.Group_Origin[2], Pos(2));
    EXPECT_EQ((Vec3f{V(5, 12), V(5, 13), V(5, 14)}), Pos(2));
    // Group 3: z from atom 4 to atom 2, so its atom at r = 1 along z lies 1 A beyond atom 2.
    EXPECT_EQ(g.Ref_Atom_2[3], 4);
    const Mat3f& m = Phase_Frames(1).Cr_Orth;
    Vec3f d{}, c2{}, c6{};
    for (int i = 0; i < 3; ++i) {
      c2[i] = m[i][0] * V(2, 1) + m[i][1] * V(2, 2) + m[i][2] * V(2, 3);
      c6[i] = m[i][0] * V(6, 1) + m[i][1] * V(6, 2) + m[i][2] * V(6, 3);
      d[i] = m[i][0] * (V(2, 1) - V(4, 1)) + m[i][1] * (V(2, 2) - V(4, 2)) + m[i][2] * (V(2, 3) - V(4, 3));
    }
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c6[i] - c2[i], d[i] / len, 2e-5f) << i;
    EXPECT_EQ(V(6, 7), g.Group_Theta[3]);
  }
}

TEST_F(Rigid_Setup, Satellite_References_That_Are_Not_Sound_Stop_The_Run) {
  struct Case {
    float p6, p16;
    const char* box;
  } cases[] = {
      {2.02f, 3.00f, "Put Main Group before its satellites"},   // names itself
      {2.01f, 4.00f, " Satellite group without ref. group"},    // atom 4 is not in group 1's stretch
      {2.01f, 1.55f, " Satellite group without ref. group"},    // second reference decodes as -45
      {2.01f, 2.07f, " Satellite group without ref. group"},    // second reference outside the phase
      {2.03f, 2.00f, " Satellite group without ref. group"},    // no group 3 before it
  };
  for (const Case& c : cases) {
    SetUp();
    Atom(1, "RB1", "C", {0, 0, 0, 0, 0, 1.0f});
    Atom(2, "RB2", "C", {0, 0, 0, 0, 0, 0, 0, 0, 1.5f});
    Atom(3, "SA1", "C", {0, 0, 0, 0, 0, c.p6, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, c.p16});
    Atom(4, "SA2", "C", {0, 0, 0, 0, 0, 0, 0, 0, 1.0f});
    EXPECT_TRUE(Setup(4)) << c.p16;
    EXPECT_EQ(Last_Box(), c.box) << c.p6 << " " << c.p16;
  }
  EXPECT_TRUE(Has_Line(" => The satellite group No 2 has not a reference group"));
}

TEST_F(Rigid_Setup, Three_Point_Groups_Keep_Their_Atoms_And_Save_Option_One) {
  for (const Cell& cell : {kOrtho, kTriclinic}) {
    SetUp();
    Set_Cell(cell);
    Atom(1, "TP1", "C", {0.30f, 0.40f, 0.50f, 0, 0, -3.0f, 0, 0, 0.45f, 0.35f, 0.52f, 0.28f, 0.22f, 0.41f});
    Atom(2, "TP2", "C", {0.10f, 0.65f, 0.33f});
    ASSERT_FALSE(Setup(2)) << Last_Box();
    EXPECT_EQ(V(1, 6), -1.0f);
    EXPECT_NEAR(V(1, 1), 0.30f, 2e-6f);
    EXPECT_NEAR(V(2, 1), 0.10f, 2e-6f);
    EXPECT_NEAR(V(2, 2), 0.65f, 2e-6f);
    EXPECT_NEAR(V(2, 3), 0.33f, 2e-6f);
    // The first atom lies on the frame's z axis; the derived angles are the group's.
    EXPECT_NEAR(V(1, 10), 0.0f, 1e-3f);
    EXPECT_EQ(V(1, 7), Rigid_Bodies().Groups.Group_Theta[1]);
    EXPECT_EQ(V(1, 15), Rigid_Bodies().Groups.Group_Chi[1]);
    // Its saved form, an option-1 group with the angles, regenerates the same positions.
    V(1, 12) = 0.28f, V(1, 13) = 0.22f, V(1, 14) = 0.41f;
    Pcr_Model_State().Atoms[1].Mag = 0;
    ASSERT_FALSE(Setup(2));
    EXPECT_EQ(Rigid_Bodies().Groups.Group_Option[1], -1);
    EXPECT_NEAR(V(2, 1), 0.10f, 2e-5f);
    EXPECT_NEAR(V(2, 2), 0.65f, 2e-5f);
    EXPECT_NEAR(V(2, 3), 0.33f, 2e-5f);
  }
  // Collinear points give no frame: the group is refused by its atom.
  SetUp();
  Atom(1, "TP1", "C", {0.3f, 0.4f, 0.5f, 0, 0, 3.0f, 0, 0, 0.4f, 0.5f, 0.6f, 0.2f, 0.3f, 0.4f});
  EXPECT_TRUE(Setup(1));
  EXPECT_EQ(Last_Box(), "  Three-point group without a frame: TP1");
}

TEST_F(Rigid_Setup, Centre_Of_Mass_Uses_The_Species_Letters) {
  // A group with IPG 1 and a satellite counted into it: O-2 finds oxygen.
  Atom(1, "RB1", "O-2", {0, 0, 0, 0, 0, 1.01f, 0, 0, 0.0f, 0, 0, 0.5f, 0.5f, 0.5f});
  Atom(2, "RB2", "Fe+3", {0, 0, 0, 0, 0, 0, 0, 0, 2.0f, 0.0f, 0.0f});
  Atom(3, "SA1", "D", {0, 0, 0, 0, 0, 2.01f, 0, 0, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0, 2.0f});
  ASSERT_FALSE(Setup(3)) << Last_Box();
  const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
  EXPECT_FLOAT_EQ(g.Group_Mass[1], 16.0f + 55.85f + 2.0f);
  // Offsets along z: 0, 2 and (from the satellite's own origin) 1.
  EXPECT_NEAR(g.Group_Mass_Centre[1][2], (55.85f * 2.0f + 2.0f * 1.0f) / 73.85f, 1e-5f);
  EXPECT_EQ(g.Group_Mass[2], 0.0f);
  // An unknown symbol stops the run, naming the species code.
  SetUp();
  Atom(1, "RB1", "Xe", {0, 0, 0, 0, 0, 1.01f});
  EXPECT_TRUE(Setup(1));
  EXPECT_EQ(Last_Box(), " Problem with IPG=1 option");
  EXPECT_TRUE(Has_Line(" => Undefined atom : Xe   in centre of mass calculations"));
}

TEST_F(Rigid_Setup, Cartesian_Uij_Of_Free_Atoms_Become_Betas_Once) {
  struct Case {
    Cell cell;
    std::array<float, 6> beta;   // 11 22 33 12 13 23
  } cases[] = {
      {kOrtho, {1.48044066e-02f, 1.42122303e-02f, 1.15145385e-02f, 2.96088132e-03f, -1.64493407e-03f, 2.63189451e-03f}},
      {kTriclinic, {1.10560028e-02f, 9.10651429e-03f, 8.37010123e-03f, 4.86265039e-03f, -8.88592760e-05f, -6.28290343e-05f}},
  };
  for (const Case& c : cases) {
    SetUp();
    Set_Cell(c.cell);
    // U11 U22 U33 in 13-15, U12 U13 U23 in 16-18, kind 1 in 7.
    Atom(1, "O", "O", {0.1f, 0.2f, 0.3f, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0.012f, 0.018f, 0.021f, 0.003f, -0.002f, 0.004f});
    Atom(2, "N", "N", {0.1f, 0.2f, 0.3f, 0, 0, 0, 1.0f});   // no values: left alone
    ASSERT_FALSE(Setup(2));
    for (int n = 0; n < 6; ++n)
      EXPECT_NEAR(V(1, 13 + n), c.beta[static_cast<std::size_t>(n)], 2e-7f + 1e-5f * std::fabs(c.beta[static_cast<std::size_t>(n)])) << n;
    EXPECT_EQ(V(1, 7), 0.0f);
    EXPECT_EQ(V(2, 7), 1.0f);
    EXPECT_EQ(Pcr_Model_State().Head.Dum, 1);
    const float b11 = V(1, 13);
    ASSERT_FALSE(Setup(2));
    EXPECT_EQ(V(1, 13), b11);   // not converted again
  }
  SetUp();
  Atom(1, "O", "O", {0.1f, 0.2f, 0.3f, 0, 0, 0, 2.0f, 0, 0, 0, 0, 0, 0.01f});
  EXPECT_TRUE(Setup(1));
  EXPECT_EQ(Last_Box(), "Parameter xl(iat,15) is 1 (Uij)");
  EXPECT_TRUE(Has_Line(" => Error in converting atomic temperature factors"));
}

TEST_F(Rigid_Setup, Faulty_Groups_Stop_With_Their_Message) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, float>> atoms;   // label, P6 of first atoms
    const char* box;
    const char* line;
  } cases[] = {
      {"prefix", {{"RB1", 1.0f}, {"RC2", 0}}, "  Atoms in a group must have the same label",
       " =>PB : Atoms in a group must have the same label i.e \"RB\""},
      {"no group yet", {{"RB2", 0}}, "  Atoms in a group must have the same label",
       " =>PB : Atoms in a group must have the same label i.e \"\""},
      {"option", {{"RB1", 6.0f}}, " abs(P6) must be equal to: 1, 2, 3, 4 OR 5", " => Group No 1 unknown option"},
      {"label", {{"RB1x", 1.0f}}, "  Invalid number in a rigid-body atom label: RB1x",
       " => The number in the label of atom RB1x is not an integer"},
  };
  for (const Case& c : cases) {
    SetUp();
    int row = 0;
    for (const auto& a : c.atoms) Atom(++row, a.first, "C", {0, 0, 0, 0, 0, a.second});
    EXPECT_TRUE(Setup(row)) << c.name;
    EXPECT_EQ(Last_Box(), c.box) << c.name;
    EXPECT_TRUE(Has_Line(c.line)) << c.name;
  }
}

TEST_F(Rigid_Setup, Groups_Are_Numbered_Across_Phases) {
  Set_Cell(kTriclinic, 2);
  Atom(1, "RB1", "C", {0, 0, 0, 0, 0, 1.0f});
  Atom(2, "RC1", "C", {0, 0, 0, 0, 0, 4.0f});
  Atom(3, "RC2", "C", {});
  Atom(4, "O", "O", {});          // phase 2: a free atom only
  Atom(5, "RD1", "C", {0, 0, 0, 0, 0, 4.0f});   // phase 3
  ASSERT_FALSE(Setup(3, 0, 1));
  ASSERT_FALSE(Setup(1, 3, 2));
  EXPECT_EQ(Rigid_Bodies().Phase_Group_Offset[3], 2);
  EXPECT_EQ(Rigid_Bodies().Phase_Mol_Count[2], 0);
  Set_Cell(kOrtho, 3);
  ASSERT_FALSE(Setup(1, 4, 3));
  EXPECT_EQ(Rigid_Bodies().Group_Count, 3);
  EXPECT_EQ(Rigid_Bodies().Groups.Group_Name[3], "RD");
  EXPECT_EQ(Rigid_Bodies().Mol_First_Atom[1], 2);
  EXPECT_EQ(Rigid_Bodies().Mol_Atom_Count[1], 2);
  EXPECT_EQ(Rigid_Bodies().Mol_First_Atom[2], 5);
  // Setting phase 1 up again numbers its groups from 1 again.
  ASSERT_FALSE(Setup(3, 0, 1));
  EXPECT_EQ(Rigid_Bodies().Group_Count, 2);
}

// A TLS group with its centre of mass: the betas of its atoms and of a satellite's atom come
// from the vector from that centre.
TEST_F(Rigid_Setup, Tls_Atoms_Are_Displaced_About_The_Centre_Of_Mass) {
  Set_Cell(kTriclinic);
  auto& ppp = Pcr_Model_State().Phase_Pattern_Parameters;
  const float block[21] = {0.010f, 0.014f, 0.012f, 0.002f,  -0.001f, 0.003f,  0.002f,  0.003f, 0.0015f, 0.0004f, -0.0003f,
                           0.0002f, 0.001f, 0.0f,   -0.0004f, 0.0005f, -0.0002f, 0.0003f, 0.0001f, -0.0006f, 0.0002f};
  for (int n = 0; n < 21; ++n) ppp.V(1, 98 + n, 1) = block[n];
  Atom(1, "TL1", "C", {0, 0, 0, 0, 0, 5.01f, 0.3f, 0.2f, 1.0f, 0.0f, 0.0f, 0.4f, 0.4f, 0.4f, 0.1f});
  Atom(2, "TL2", "O", {0, 0, 0, 0, 0, 0, 0, 0, 1.5f, 1.2f, 0.5f});
  Atom(3, "SA1", "N", {0, 0, 0, 0, 0, 2.01f, 0, 0, 1.2f, 0.7f, 0.0f, 0, 0, 0, 0, 2.0f});
  ASSERT_FALSE(Setup(3)) << Last_Box();
  const Rigid_Body_State& s = Rigid_Bodies();
  EXPECT_EQ(Rigid_Tls_Group_Of(1), 1);
  EXPECT_EQ(Rigid_Tls_Group_Of(3), 1);
  const Vec3f cm = s.Groups.Group_Mass_Centre[1];
  for (int row : {1, 3}) {
    Vec3f expected = s.Atom_Cartesian_Offset[static_cast<std::size_t>(row - 1)];
    if (row == 3)
      for (int k = 0; k < 3; ++k) expected[k] += s.Atom_Cartesian_Offset[1][k];
    const gemlat::Vec3d v = Rigid_Tls_Vector(row);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], expected[k] - cm[k], 1e-6) << row << k;
    Tls_Block p{};
    for (int n = 0; n < 21; ++n) p[static_cast<std::size_t>(n)] = ppp.V(1, 98 + n, 1);
    const std::array<double, 6> b = Cartesian_U_To_Betas(Tls_Displacement(p, v), Phase_Frames(1).Orth_Cr);
    const std::array<double, 6> got = Rigid_Tls_Betas(row, 1);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], b[k], 1e-7) << row << k;
  }
  EXPECT_EQ(Rigid_Tls_Group_Of(2), 1);
  EXPECT_GT(s.Groups.Group_Mass[1], 42.0f);   // C + O + N
}

std::string Read_File(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Rigid_Setup, Orientation_File_Once_Per_Run_With_Two_Digit_Phases) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "rigid_ort_test";
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Pcr_Context().Code = "abc";
  EXPECT_EQ(Rigid_Ort_File_Name(1), "abc1.ort");
  EXPECT_EQ(Rigid_Ort_File_Name(12), "abc12.ort");
  std::filesystem::remove("abc1.ort");
  // A free atom with betas, a standard group (not listed) and a TLS group without a centre.
  auto& ppp = Pcr_Model_State().Phase_Pattern_Parameters;
  ppp.V(1, 98, 1) = 0.01f, ppp.V(1, 99, 1) = 0.02f, ppp.V(1, 100, 1) = 0.03f;
  Atom(1, "O", "O-2", {0.1f, 0.2f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.011f, 0.012f, 0.013f, 0.001f, -0.002f, 0.003f});
  Atom(2, "RB1", "C", {0, 0, 0, 0, 0, 1.0f, 0, 0, 1.0f, 0, 0, 0.5f, 0.5f, 0.5f});
  Atom(3, "TL1", "Fe+3", {0, 0, 0, 0, 0, 5.0f, 0, 0, 2.0f, 0, 0, 0.25f, 0.25f, 0.25f});
  ASSERT_FALSE(Setup(3));
  Write_Rigid_Body_Ort_File(1, 3, 0);
  const std::string expected =
      "ATOM      O- 1 0.10000 0.20000 0.30000\n"
      "BETA      O- 1  0.01100 0.01200 0.01300 0.00100-0.00200 0.00300\n"
      "ATOM      Fe 3 0.25000 0.25000 0.58333\n"
      "BETA      Fe 3  0.01234 0.01579 0.01645 0.00000 0.00000 0.00000\n";
  EXPECT_EQ(Read_File("abc1.ort"), expected);
  EXPECT_FALSE(std::filesystem::exists("abc1.ort.tmp"));
  // Not again in the same run; again in the next run of the process.
  std::filesystem::remove("abc1.ort");
  Write_Rigid_Body_Ort_File(1, 3, 0);
  EXPECT_FALSE(std::filesystem::exists("abc1.ort"));
  Reset_Rigid_Body_State();
  ASSERT_FALSE(Setup(3));
  Write_Rigid_Body_Ort_File(1, 3, 0);
  EXPECT_EQ(Read_File("abc1.ort"), expected);
  // A file that cannot be written is reported and leaves nothing behind.
  Reset_Rigid_Body_State();
  ASSERT_FALSE(Setup(3));
  Pcr_Context().Code = "no_such_dir/abc";
  Write_Rigid_Body_Ort_File(1, 3, 0);
  EXPECT_TRUE(Has_Line(" => The rigid-body orientation file no_such_dir/abc1.ort cannot be written"));
  Pcr_Context().Code = "";
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}

// The chain rule from a fractional gradient d onto the group parameters: for the value
// f = d.x of an atom's regenerated fractional position x, sum_i (N^T.d)_i D(i, k) against
// central differences of f over a new set-up, for the orientation angles of the group and
// the internal coordinates of each kind, in both cells.
// Option-3 groups asking for their centre of mass list their mass and the centre before the
// group and atom lines, also when nothing of the phase is listed otherwise; an option-1 group
// with the same request lists nothing.
TEST_F(Rigid_Setup, Mass_Lines_Of_Option_Three_Groups_Come_First) {
  Atom(1, "RB1", "O-2", {0.30f, 0.40f, 0.50f, 0, 0, 3.01f, 0, 0, 0.45f, 0.35f, 0.52f, 0.28f, 0.22f, 0.41f});
  Atom(2, "RB2", "Fe+3", {0.10f, 0.65f, 0.33f});
  Atom(3, "TA1", "C", {0, 0, 0, 0, 0, 1.01f, 0, 0, 0.0f, 0, 0, 0.1f, 0.1f, 0.1f});
  Atom(4, "OW", "O", {0.11f, 0.23f, 0.37f, 0.5f, 0, -1.0f});
  const std::string listing = ::testing::TempDir() + "mass_lines.out";
  ASSERT_EQ(units::Open(7, listing), 0);
  try {
    Setup_Rigid_Body_Groups(1, 1, 4, 0, true);
  } catch (const Stopped&) {
    FAIL() << Last_Box();
  }
  units::Close(7);
  const Rigid_Group_Table_Type& g = Rigid_Bodies().Groups;
  ASSERT_EQ(g.IPG[1], 1);   // a three-point group (option 3, kept as option 1 afterwards)
  const std::string out = Read_File(listing);
  const std::string mass = " => Mass of RBG no.:  1 is     71.8 atomic units\n";
  const std::size_t at = out.find(mass);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find(" => Mass of RBG no.:  2"), std::string::npos) << out;
  const std::size_t centre = out.find(" => Fractional coordinates of the Center of Mass:", at);
  EXPECT_EQ(centre, at + mass.size()) << out;
  EXPECT_LT(at, out.find(" OW ")) << out;   // before the free atom's line
}

TEST_F(Rigid_Setup, Group_Position_Derivatives_Against_Central_Differences) {
  const gemlat::Vec3d dfrac{0.7, -1.3, 2.1};
  struct Slot {
    int row, slot, column;
  } slots[] = {{1, 7, 0}, {1, 8, 1}, {1, 15, 2}, {2, 9, 3}, {2, 10, 4}, {2, 11, 5},
               {3, 9, 3}, {3, 10, 4}, {3, 11, 5}, {4, 9, 3}, {4, 10, 4}, {4, 11, 5}};
  for (const Cell& cell : {kOrtho, kTriclinic}) {
    SetUp();
    Set_Cell(cell);
    Atom(1, "RB1", "C", {0, 0, 0, 0, 0, 1.0f, 0.4f, 0.7f, 0.0f, 0.3f, 0.2f, 0.21f, 0.32f, 0.43f, -1.1f});
    Atom(2, "RB2", "C", {0, 0, 0, 0, 0, 0, 0, 0, 1.2f, 0.9f, 0.3f}, 0);
    Atom(3, "RB3", "C", {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, -0.4f, 1.1f}, 1);
    Atom(4, "RB4", "C", {0, 0, 0, 0, 0, 0, 0, 0, 1.3f, 2.1f, -0.6f}, 2);
    auto value = [&](int row) {
      EXPECT_FALSE(Setup(4));
      return dfrac[0] * V(row, 1) + dfrac[1] * V(row, 2) + dfrac[2] * V(row, 3);
    };
    for (const Slot& sl : slots) {
      // The derivative is of the atom the column moves: slots of the first atom move atom 2.
      const int atom = sl.row == 1 ? 2 : sl.row;
      ASSERT_FALSE(Setup(4));
      Position_Derivatives d{};
      Calc_Group_Position_Derivatives(1, atom, d);
      const gemlat::Vec3d g = Cartesian_Gradient(dfrac, Phase_Frames(1).Orth_Cr);
      double analytic = 0;
      for (int i = 0; i < 3; ++i) analytic += g[i] * d[static_cast<std::size_t>(i)][static_cast<std::size_t>(sl.column)];
      const float keep = V(sl.row, sl.slot), h = 1e-3f;
      V(sl.row, sl.slot) = keep + h;
      const double plus = value(atom);
      V(sl.row, sl.slot) = keep - h;
      const double minus = value(atom);
      V(sl.row, sl.slot) = keep;
      const double numeric = (plus - minus) / (2.0 * static_cast<double>(h));
      EXPECT_NEAR(analytic, numeric, 2e-3 + 2e-3 * std::fabs(numeric))
          << (cell.alpha == 90 ? "orthorhombic" : "triclinic") << " row " << sl.row << " slot " << sl.slot;
    }
    // An atom at r = 0 of kind 0 moves with r only.
    V(2, 9) = 0.0f;
    ASSERT_FALSE(Setup(4));
    Position_Derivatives d{};
    EXPECT_EQ(Calc_Group_Position_Derivatives(1, 2, d), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d[static_cast<std::size_t>(i)][4], 0.0);
      EXPECT_EQ(d[static_cast<std::size_t>(i)][5], 0.0);
    }
    EXPECT_GT(std::fabs(d[0][3]) + std::fabs(d[1][3]) + std::fabs(d[2][3]), 0.5);
  }
}

TEST(Rigid_Frames, Satellite_Position_Derivatives_Against_Central_Differences) {
  auto position = [](const std::array<double, 6>& q) {
    const double st = std::sin(q[0]), ct = std::cos(q[0]), sp = std::sin(q[1]), cp = std::cos(q[1]);
    const double a = q[5] + q[2];
    const double v[3] = {q[3] * std::sin(q[4]) * std::cos(a), q[3] * std::sin(q[4]) * std::sin(a), q[3] * std::cos(q[4])};
    const double r[3][3] = {{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, 0.0, ct}};
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i) c[static_cast<std::size_t>(i)] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return c;
  };
  const std::array<std::array<double, 6>, 3> cases{{{0.4, 0.7, -1.1, 1.2, 0.9, 0.3},
                                                    {2.5, -0.2, 0.6, 0.8, 0.1, -2.0},
                                                    {0.0, 0.0, 0.0, 1.5, 1.5707963, 0.0}}};
  for (const auto& q : cases) {
    Position_Derivatives d{};
    Calc_Satellite_Position_Derivatives(q[0], q[1], q[2], q[3], q[4], q[5], d);
    for (std::size_t k = 0; k < 6; ++k) {
      std::array<double, 6> p = q, m = q;
      p[k] += 1e-6;
      m[k] -= 1e-6;
      const auto cp = position(p), cm = position(m);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(d[i][k], (cp[i] - cm[i]) / 2e-6, 1e-8) << k << i;
    }
  }
}

}  // namespace
}  // namespace rivano
