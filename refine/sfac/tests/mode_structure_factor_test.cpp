#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refine/sfac/mode_structure_factor.h"

namespace rivano {
namespace {

// P 21 21 21 with three atoms: Ti1, O1, O2 (labels as on the atom lines).
Strf_Mode_Phase Mode_Phase() {
  Strf_Mode_Phase m;
  Strf_Phase& ph = m.Base;
  ph.Ops.resize(4);
  ph.Ops[1].R = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  ph.Ops[1].t = {0.5, 0, 0.5};
  ph.Ops[2].R = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  ph.Ops[2].t = {0, 0.5, 0.5};
  ph.Ops[3].R = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  ph.Ops[3].t = {0.5, 0.5, 0};
  ph.K = 2;
  ph.K2 = 4;
  Strf_Species ti, o;
  ti.Dfp = -3.438;
  o.Dfp = 5.803;
  ph.Species = {ti, o};
  const double pos[3][3] = {{0.11, 0.23, 0.37}, {0.41, 0.07, 0.81}, {0.73, 0.62, 0.19}};
  for (int j = 0; j < 3; ++j) {
    Strf_Atom a;
    a.Species = j == 0 ? 1 : 2;
    for (int k = 0; k < 3; ++k) a.Slot[static_cast<std::size_t>(k)] = pos[j][k];
    a.Slot[3] = 0.4;
    a.Slot[4] = 1;
    ph.Atoms.push_back(a);
  }
  m.Labels = {"Ti1", "O1    ", "O2"};
  m.Vectors = {{1, "Ti1", "GM1", 0.5, {0.02, 0.0, -0.01}},
               {1, "Ti1   ", "GM1", 1.0, {0.0, 0.03, 0.0}},    // the same amplitude again: adds
               {2, "O1", "GM2", 0.7, {0.01, 0.02, 0.03}},
               {3, "O2", "GM3", 1.0, {-0.02, 0.01, 0.0}},
               {2, "Zr1", "GM2", 1.0, {1, 1, 1}},                // matches no atom
               {9, "O2", "GM4", 1.0, {1, 1, 1}}};                // no such amplitude: ignored
  m.Amplitudes = {{0.4, 12, 1.0}, {-0.3, 13, -0.5}, {0.25, 0, 1.0}};
  return m;
}

TEST(SymmetryModes, PositionsFromAmplitudes) {
  Strf_Mode_Phase m = Mode_Phase();
  Prepare_Mode_Positions(m);
  EXPECT_EQ(m.Ignored_Vectors, 1);
  const auto& b = m.Built.Atoms;
  EXPECT_NEAR(b[0].Slot[0], 0.11 + 0.4 * 0.5 * 0.02, 1e-15);
  EXPECT_NEAR(b[0].Slot[1], 0.23 + 0.4 * 0.03, 1e-15);
  EXPECT_NEAR(b[1].Slot[2], 0.81 - 0.3 * 0.7 * 0.03, 1e-15);
  EXPECT_NEAR(b[2].Slot[0], 0.73 - 0.25 * 0.02, 1e-15);
  // Derivative lists: refined amplitudes only, one entry per amplitude.
  ASSERT_EQ(m.Position_Derivs[0][0].size(), 1u);
  EXPECT_NEAR(m.Position_Derivs[0][0][0].second, 0.01, 1e-15);
  EXPECT_TRUE(m.Position_Derivs[2][0].empty());   // amplitude 3 is not refined

  // All amplitudes zero: the reference structure.
  Strf_Mode_Phase z = Mode_Phase();
  for (auto& a : z.Amplitudes) a.Value = 0;
  z.Base.Derivatives = false;
  EXPECT_EQ(Calc_Strf_Modes(z, {1, 2, 3}, 0.1, 0, 0, {}).fc2, Calc_Strf_Nuclear(z.Base, {1, 2, 3}, 0.1, 0, 0, {}).fc2);
  // Amplitudes changed within a cycle are seen only after the flag is cleared.
  const double before = Calc_Strf_Modes(z, {1, 2, 3}, 0.1, 0, 0, {}).fc2;
  z.Amplitudes[0].Value = 0.5;
  EXPECT_EQ(Calc_Strf_Modes(z, {1, 2, 3}, 0.1, 0, 0, {}).fc2, before);
  z.Mode_Positions_Current = false;
  EXPECT_NE(Calc_Strf_Modes(z, {1, 2, 3}, 0.1, 0, 0, {}).fc2, before);
}

TEST(SymmetryModes, AmplitudeDerivativesAgreeWithCentralDifferences) {
  for (bool own_code : {false, true}) {
    SCOPED_TRACE(own_code);
    Strf_Mode_Phase m = Mode_Phase();
    if (own_code) {
      m.Base.Atoms[0].Number[1] = 20;   // Ti1 y refined on its own
      m.Base.Atoms[0].Multiplier[1] = 1;
    }
    m.Base.Atoms[1].Number[3] = 21;     // O1 Biso
    m.Base.Atoms[1].Multiplier[3] = 1;
    const std::array<double, 3> h{2, 1, 3};
    const double ss = 0.11;
    std::vector<float> deriv(25, 0.0f);
    Calc_Strf_Modes(m, h, ss, 0, 0, deriv);
    auto fc2 = [&](int amp, double a) {
      Strf_Mode_Phase q = m;
      q.Amplitudes[static_cast<std::size_t>(amp)].Value = a;
      q.Mode_Positions_Current = false;
      q.Base.Derivatives = false;
      return Calc_Strf_Modes(q, h, ss, 0, 0, {}).fc2;
    };
    // Amplitude 1 moves Ti1 x, y, z; with y refined on its own, y passes nothing to it.
    double num1 = 0;
    {
      const double a = m.Amplitudes[0].Value, st = 1e-6;
      num1 = (fc2(0, a + st) - fc2(0, a - st)) / (2 * st);
    }
    if (own_code) {
      Strf_Phase pos = m.Built;
      std::vector<double> d(pos.Atoms.size() * Atom_Slots);
      Calc_Strf_Nuclear_Slots(pos, h, ss, 0, 0, d);
      num1 -= 0.4 * 0.0 + 0.03 * d[1];   // take out the y path (dy/dA = 0.03)
      EXPECT_NEAR(deriv[19], d[1], 1e-3 * std::max(1.0, std::abs(d[1])));
    }
    EXPECT_NEAR(deriv[11], num1, 1e-3 * std::max(1.0, std::abs(num1)));
    // Amplitude 2 with multiplier -0.5: the derivative carries the multiplier's value.
    const double a2 = m.Amplitudes[1].Value, st = 1e-6;
    const double num2 = (fc2(1, a2 + st) - fc2(1, a2 - st)) / (2 * st);
    EXPECT_NEAR(deriv[12], -0.5 * num2, 1e-3 * std::max(1.0, std::abs(num2)));
    EXPECT_GT(std::abs(num2), 1e-2);
    EXPECT_NE(deriv[20], 0.0f);   // Biso as for independent atoms
  }
}

}  // namespace
}  // namespace rivano
