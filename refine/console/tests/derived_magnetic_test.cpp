// Runs of our own that write the quantities the magnetic block of the cycle report derives
// from the refined moments: a ferromagnetic MnF2 phase in its magnetic space group with a
// restraint on the size of its moment (tests/data/ferromagnet: the calculation writes the
// pattern the refinement fits), and the magnetic example, whose MnF2 phase is an
// antiferromagnet. The magnetisation of the cell is checked against the moments of the
// atoms of the cell, generated here from the operators of the group.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Slurp;

using M3 = std::array<std::array<int, 3>, 3>;
using V3 = std::array<double, 3>;

struct Magnetic_Operator {
  M3 R;
  V3 t;
  int theta;   // time inversion: -1 reverses the moment
};

// The operators of P4_2/mn'm' as the fixture gives them (OP1-OP8) and their products with
// the centre at the origin, which has no time inversion.
std::vector<Magnetic_Operator> Ferromagnet_Group() {
  std::vector<Magnetic_Operator> g = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, 1},
      {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0}, 1},
      {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0.5, 0.5, 0.5}, 1},
      {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0.5, 0.5, 0.5}, 1},
      {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.5, 0.5, 0.5}, -1},
      {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0.5, 0.5, 0.5}, -1},
      {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}, -1},
      {{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}, -1}};
  for (std::size_t k = 0; k < 8; ++k) {
    Magnetic_Operator o = g[k];
    for (auto& row : o.R)
      for (int& x : row) x = -x;
    for (double& x : o.t) x = -x;
    g.push_back(o);
  }
  return g;
}

int Det(const M3& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

// The sum of the moments of the atoms of the cell: the distinct images of the site, each
// with its moment turned as an axial vector (det R R m, reversed by time inversion). The
// cell is tetragonal: components along a and b turn like the fractions.
V3 Cell_Moment(const std::vector<Magnetic_Operator>& group, const V3& x, const V3& m) {
  std::vector<V3> seen;
  V3 sum{};
  for (const Magnetic_Operator& o : group) {
    V3 y{}, mm{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        y[i] += o.R[i][j] * x[j];
        mm[i] += o.R[i][j] * m[j];
      }
      y[i] += o.t[i];
      y[i] -= std::floor(y[i] + 1e-9);
      mm[i] *= Det(o.R) * o.theta;
    }
    bool repeated = false;
    for (const V3& s : seen) repeated = repeated || (std::abs(s[0] - y[0]) + std::abs(s[1] - y[1]) + std::abs(s[2] - y[2]) < 1e-6);
    if (repeated) continue;
    seen.push_back(y);
    for (int i = 0; i < 3; ++i) sum[i] += mm[i];
  }
  return sum;
}

// The numbers of a line after its text `head`, the parentheses read as separators.
std::vector<double> Numbers_After(const std::string& line, const std::string& head) {
  std::string rest = line.substr(line.find(head) + head.size());
  for (char& c : rest)
    if (c == '(' || c == ')' || c == '=') c = ' ';
  std::istringstream in(rest);
  std::vector<double> v;
  for (std::string w; in >> w;) {
    try {
      v.push_back(std::stod(w));
    } catch (...) {
    }
  }
  return v;
}

std::size_t Find(const std::vector<std::string>& l, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < l.size(); ++i)
    if (l[i].find(text) != std::string::npos) return i;
  return l.size();
}

class Derived_Magnetic : public console_tests::In_Own_Folder<> {
 protected:
  Derived_Magnetic() : In_Own_Folder("rivano_derived_magnetic_") {}
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
};

// The ferromagnet: the summary and the listing give the sums of the moment restraint and
// the magnetisation of the cell, two Mn along c (neither was written by a run before).
TEST_F(Derived_Magnetic, RestrainedFerromagnetWritesRestraintsAndMagnetisation) {
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "ferromagnet";
  for (const char* f : {"mnf2f_sim.pcr", "mnf2f.pcr"}) fs::copy_file(data / f, dir_ / f);
  ASSERT_EQ(Run(dir_, "mnf2f_sim"), 0) << Slurp(dir_ / "console.txt");
  fs::copy_file(dir_ / "mnf2f_sim.sim", dir_ / "mnf2f.dat");
  ASSERT_EQ(Run(dir_, "mnf2f"), 0) << Slurp(dir_ / "console.txt");
  const auto sum = Lines(Slurp(dir_ / "mnf2f.sum"));
  const std::string out = Slurp(dir_ / "mnf2f.out");

  // The refined moment: " Mn       0.000(  0)   0.000(  0)   4.583( 10)    4.5831( 104) ..."
  const std::size_t mn = Find(sum, " Mn       0.000(  0)   0.000(  0)");
  ASSERT_LT(mn, sum.size());
  const double mz = Numbers_After(sum[mn], " Mn")[4];
  EXPECT_NEAR(mz, 4.6, 0.05);

  // Restraints(mag): one restraint on the size 4.6, sigma 0.05; Rms is |4.6 - M| as the last
  // cycle found it (the final shift moves M by less than 0.002).
  const std::size_t r = Find(sum, " => Restraints(mag):");
  ASSERT_LT(r + 4, sum.size()) << Slurp(dir_ / "mnf2f.sum");
  EXPECT_NE(sum[r + 1].find("Sum{W(Mobs-Mcal)**2}/ 1 ="), std::string::npos) << sum[r + 1];
  const std::vector<double> q = Numbers_After(sum[r + 1], "/ 1 =");
  const double sm = Numbers_After(sum[r + 2], "Sum{W(Mobs-Mcal)**2} =")[0];
  const double s2 = Numbers_After(sum[r + 3], "Sum{w(yobs-ycal)**2} =")[0];
  const double rms = Numbers_After(sum[r + 4], "}=")[0];
  ASSERT_EQ(q.size(), 2u) << sum[r + 1];
  EXPECT_NEAR(rms, std::abs(4.6 - mz), 0.002);
  EXPECT_NEAR(q[1], sm / s2, 1e-5 + 1e-3 * q[1]);   // SM/S2
  EXPECT_GT(s2, 0.0);
  EXPECT_NE(out.find(" => Restraints(mag):"), std::string::npos);

  // The magnetisation of the cell: the Mn at the origin and its images.
  const V3 cell = Cell_Moment(Ferromagnet_Group(), {0, 0, 0}, {0, 0, mz});
  EXPECT_NEAR(cell[2], 2.0 * mz, 1e-9);   // two Mn, parallel
  const std::size_t v = Find(sum, " => Vector Magnetization per unit cell:");
  ASSERT_LT(v + 1, sum.size());
  const std::vector<double> m = Numbers_After(sum[v], "unit cell:");
  ASSERT_EQ(m.size(), 6u) << sum[v];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[2 * i], cell[static_cast<std::size_t>(i)], 0.0015) << sum[v];
  EXPECT_GT(m[5], 0.0);
  const std::vector<double> module = Numbers_After(sum[v + 1], "unit cell:");
  ASSERT_EQ(module.size(), 2u) << sum[v + 1];
  EXPECT_NEAR(module[0], std::hypot(cell[0], cell[1], cell[2]), 0.0015);
  // The listing carries the final block too.
  EXPECT_NE(out.find(" => Vector Magnetization per unit cell:"), std::string::npos);
}

// The antiferromagnet of the magnetic example: its two Mn carry opposite moments, and the
// cell has none. The propagation vector of the Fe phase is equivalent to its opposite, which
// the profile block says.
TEST_F(Derived_Magnetic, MagneticExampleWritesTheMagnetisationOfItsAntiferromagnet) {
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "magnetic"))
    fs::copy_file(e.path(), dir_ / e.path().filename());
  ASSERT_EQ(Run(dir_, "magnetic"), 0) << Slurp(dir_ / "console.txt");
  const auto sum = Lines(Slurp(dir_ / "magnetic.sum"));
  const std::size_t mn = Find(sum, " Mn       0.000(  0)   0.000(  0)");
  ASSERT_LT(mn, sum.size());
  const double mz = Numbers_After(sum[mn], " Mn")[4];
  // P4_2'/mnm': the 4_2 and the n glides reverse the moment.
  std::vector<Magnetic_Operator> g = Ferromagnet_Group();
  for (std::size_t k = 0; k < g.size(); ++k)
    if (k % 8 >= 2 && k % 8 < 4) g[k].theta = -1;
    else if (k % 8 >= 4 && k % 8 < 6) g[k].theta = 1;
  const V3 cell = Cell_Moment(g, {0, 0, 0}, {0, 0, mz});
  const std::size_t v = Find(sum, " => Vector Magnetization per unit cell:");
  ASSERT_LT(v, sum.size()) << "no magnetisation block";
  const std::vector<double> m = Numbers_After(sum[v], "unit cell:");
  ASSERT_EQ(m.size(), 6u) << sum[v];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[2 * i], cell[static_cast<std::size_t>(i)], 0.0015) << sum[v];
  EXPECT_NEAR(cell[2], 0.0, 1e-12);
  // The head of the phase names its magnetic group without the label of a number cut off
  // ("P4_2'/mnm'  number:" once).
  const std::size_t head = Find(sum, " => Phase No.  2 MnF2 antiferromagnet");
  ASSERT_LT(head, sum.size());
  EXPECT_NE(sum[head].find("P4_2'/mnm'"), std::string::npos) << sum[head];
  EXPECT_EQ(sum[head].find("number"), std::string::npos) << sum[head];
  // Only one phase has a magnetic space group.
  EXPECT_EQ(Find(sum, " => Vector Magnetization per unit cell:", v + 1), sum.size());
  EXPECT_NE(Find(sum, " -> K equivalent to -K"), sum.size());
}

}  // namespace
