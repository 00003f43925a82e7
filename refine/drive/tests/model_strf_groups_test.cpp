// The views of phases described by symmetry modes and by magnetic space groups, built from
// control files of ours: a mode phase scatters as its mode-built structure written as
// independent atoms, a magnetic-space-group phase as the same structure on the crystal
// group with time reversal, and the derivatives by amplitudes, moments and atom values
// agree with central differences of fc2 through the model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/sfac/model_strf.h"
#include "refine/run/tests/control_test_support.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using control_test::Ss_Of;

class Groups_Test : public cycle_test::Cycle_Test {
 protected:
  // Reads data/<code>.pcr over a flat pattern of its range and sets the run up.
  void Load(const std::string& code, float x0, float step, float x1) {
    cycle_test::Put_Flat_Pattern(code + ".dat", x0, step, x1);
    try {
      Set_Up_Run(code, std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/");
    } catch (const setup_test::Stopped&) {
      const std::string said = Screen_Lines(true);
      FAIL() << "the set-up of " << code << " stopped:\n" << said;
    }
  }
};

std::string Hkl_Text(const std::array<double, 3>& h) {
  std::ostringstream o;
  o << "hkl " << h[0] << " " << h[1] << " " << h[2];
  return o.str();
}

struct Fc2 {
  double total = 0, magnetic = 0;
  bool computed = false;
};

// fc2 of reflection h (class code c) of phase 1 in pattern 1 through the dispatch of the
// views built from the current model, with DERIV when deriv is given.
Fc2 Fc2_Of(const std::array<double, 3>& h, int c, std::vector<float>* deriv = nullptr) {
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, views, model);
  Strf_Reflection r;
  r.Hkl = h;
  r.Hkl_Int = {static_cast<int>(h[0]), static_cast<int>(h[1]), static_cast<int>(h[2])};
  r.Ss = Ss_Of(h);
  r.Ihkl = c;
  std::span<float> d;
  if (deriv) d = *deriv;
  const Reflection_Strf_Result res = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, d, false);
  return {res.fc2, res.Magnetic_Part, res.Computed};
}

// Every refined parameter's DERIV against central differences of fc2 with the parameter
// moved through the model (each value it drives by its multiplier times the step).
void Expect_Central_Differences(const std::array<double, 3>& h, int c, int npar,
                                const std::function<float(int)>& step_of) {
  std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
  const Fc2 f = Fc2_Of(h, c, &deriv);
  ASSERT_TRUE(f.computed);
  for (int n = 1; n <= npar; ++n) {
    const float step = step_of(n);
    cycle_test::Move_Parameter(n, step);
    const double up = Fc2_Of(h, c).total;
    cycle_test::Move_Parameter(n, -2.0f * step);
    const double dn = Fc2_Of(h, c).total;
    cycle_test::Move_Parameter(n, step);
    const double cd = (up - dn) / (2.0 * step);
    EXPECT_NEAR(deriv[static_cast<std::size_t>(n - 1)], cd, 3e-3 * std::fabs(cd) + 1e-4 * f.total + 1e-6)
        << Hkl_Text(h) << " class " << c << " parameter " << n;
  }
}

const std::vector<std::array<double, 3>> kHkls = {{1, 0, 1}, {1, 1, 1}, {0, 2, 0}, {2, 1, 1}, {1, 2, 3},
                                                  {3, 1, 2}, {2, 3, 1}, {4, 2, 1}, {1, 5, 2}, {3, 4, 4}};

// The mode view: labels, vectors, and the amplitudes with their numbers and multipliers
// (0.5 and -1 among them); its fc2 is that of the same structure written as independent
// atoms at the positions the modes give (two atoms on one amplitude, two vectors of one
// amplitude on one atom, a vector whose label is no atom's).
TEST_F(Groups_Test, ModePhaseScattersAsItsDisplacedAtoms) {
  Load("strf_modes_xray", 10.0f, 0.05f, 120.0f);
  if (HasFatalFailure()) return;
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, views, model);
  ASSERT_EQ(model.Modes, &views.Modes);
  const Strf_Mode_Phase& mp = views.Modes;
  EXPECT_EQ(mp.Labels, (std::vector<std::string>{"Ca", "Ti", "O1"}));
  ASSERT_EQ(mp.Vectors.size(), 6u);
  EXPECT_EQ(mp.Vectors[1].Atm, "O1");
  EXPECT_FLOAT_EQ(static_cast<float>(mp.Vectors[1].Coeff), -1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(mp.Vectors[2].V[2]), 0.02f);
  ASSERT_EQ(mp.Amplitudes.size(), 3u);
  const std::vector<std::array<double, 3>> amps = {{0.2, 4, 1.0}, {-0.3, 5, 0.5}, {0.4, 6, -1.0}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(static_cast<float>(mp.Amplitudes[i].Value), static_cast<float>(amps[i][0])) << i;
    EXPECT_EQ(mp.Amplitudes[i].Number, static_cast<int>(amps[i][1])) << i;
    EXPECT_EQ(mp.Amplitudes[i].Multiplier, amps[i][2]) << i;
  }
  // The refined amplitudes carry their names from the mode block.
  auto& names = Dims().Arrays.Refinable_Parameters.NAMPAR;
  EXPECT_EQ(std::string(ftext::Trim(names(4).View())), "A1_ph1_pat1");
  EXPECT_EQ(std::string(ftext::Trim(names(6).View())), "A3_ph1_pat1");
  std::vector<double> by_modes;
  for (const auto& h : kHkls) {
    const Fc2 f = Fc2_Of(h, 0);
    ASSERT_TRUE(f.computed);
    EXPECT_GT(f.total, 0.0);
    by_modes.push_back(f.total);
  }
  Load("strf_modes_atoms_xray", 10.0f, 0.05f, 120.0f);
  if (HasFatalFailure()) return;
  for (std::size_t k = 0; k < kHkls.size(); ++k) {
    const Fc2 f = Fc2_Of(kHkls[k], 0);
    EXPECT_NEAR(by_modes[k], f.total, 1e-5 * f.total) << Hkl_Text(kHkls[k]);
  }
}

// The amplitudes' derivatives (multipliers 1, 0.5 and -1) and those of Biso, Occ and a
// beta of the mode phase against central differences through the model.
TEST_F(Groups_Test, ModeDerivativesMatchCentralDifferences) {
  Load("strf_modes_xray", 10.0f, 0.05f, 120.0f);
  if (HasFatalFailure()) return;
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 6);
  for (const auto& h : kHkls) {
    Expect_Central_Differences(h, 0, npar, [](int n) { return n == 3 ? 1e-4f : n <= 2 ? 1e-2f : 2e-3f; });
    if (HasFatalFailure()) return;
  }
}

// The magnetic-space-group view: every operator of the group (the centre's copies
// included) with its moment rotation, and the class code choosing the parts.
TEST_F(Groups_Test, MagneticGroupViewCarriesItsOperatorsAndMomentRotations) {
  Load("strf_group_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  Strf_Mag_Phase ph;
  Strf_Mag_Phase_From_Model(1, 1, ph);
  EXPECT_EQ(ph.Jbt, 10);
  EXPECT_EQ(ph.Isy, 2);
  ASSERT_EQ(ph.Ops.size(), 8u);
  ASSERT_EQ(ph.Moment_Rot.size(), 8u);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.K, 2.0);
  // -x,-y,z with time inversion turns a moment as -(det R) R; its inverted copy x,y,-z
  // turns it the same way.
  const M3 want{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  EXPECT_EQ(ph.Ops[1].R, (std::array<std::array<int, 3>, 3>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(ph.Moment_Rot[1], want);
  EXPECT_EQ(ph.Ops[5].R, (std::array<std::array<int, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  EXPECT_EQ(ph.Moment_Rot[5], want);
  ASSERT_EQ(ph.Atoms.size(), 2u);
  EXPECT_GE(ph.Atoms[0].Species, 1);
  EXPECT_GE(ph.Atoms[0].Nuclear_Species, 1);
  EXPECT_GE(ph.Atoms[1].Nuclear_Species, 1);
  const std::array<double, 3> h{1, 1, 1};
  const Fc2 both = Fc2_Of(h, 2), nuclear = Fc2_Of(h, 0), magnetic = Fc2_Of(h, 1);
  ASSERT_TRUE(both.computed);
  EXPECT_GT(both.magnetic, 0.0);
  EXPECT_GT(both.total, both.magnetic);
  EXPECT_EQ(nuclear.magnetic, 0.0);
  EXPECT_DOUBLE_EQ(nuclear.total, both.total - both.magnetic);
  EXPECT_DOUBLE_EQ(magnetic.total, both.magnetic);
}

// The phase on its magnetic group scatters as the same structure on the crystal group
// P m m m with the time reversal of each operator: nuclear and magnetic parts alike.
TEST_F(Groups_Test, MagneticGroupScattersAsTheCrystalGroupWithTimeReversal) {
  Load("strf_group_crystal_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  std::vector<Fc2> crystal;
  for (const auto& h : kHkls) {
    crystal.push_back(Fc2_Of(h, 0));
    ASSERT_TRUE(crystal.back().computed);
  }
  Load("strf_group_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  int magnetic = 0;
  for (std::size_t k = 0; k < kHkls.size(); ++k) {
    const Fc2 g = Fc2_Of(kHkls[k], 2);
    EXPECT_NEAR(g.total, crystal[k].total, 1e-5 * crystal[k].total) << Hkl_Text(kHkls[k]);
    EXPECT_NEAR(g.magnetic, crystal[k].magnetic, 1e-5 * crystal[k].total) << Hkl_Text(kHkls[k]);
    if (g.magnetic > 1e-3 * g.total) ++magnetic;
  }
  EXPECT_GT(magnetic, 5);
}

// Position, Biso, Occ, the three moment components (multiplier 0.5 on one), a beta and a
// coordinate with multiplier -1 against central differences, on reflections with both
// parts and with the magnetic part alone.
TEST_F(Groups_Test, MagneticGroupDerivativesMatchCentralDifferences) {
  Load("strf_group_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 8);
  for (int c : {2, 1})
    for (const auto& h : kHkls) {
      Expect_Central_Differences(h, c, npar, [](int n) { return n == 7 ? 1e-4f : n == 1 || n == 8 ? 1e-4f : 1e-2f; });
      if (HasFatalFailure()) return;
    }
}

// Structural and magnetic modes on the magnetic group: the view takes both kinds of
// vectors and amplitudes, and scatters (both parts) as the structure the modes build,
// written as a phase on the same group.
TEST_F(Groups_Test, MagneticModePhaseScattersAsItsBuiltStructure) {
  Load("strf_group_modes_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, views, model);
  ASSERT_EQ(model.Modes_Magnetic, &views.Modes_Magnetic);
  const Strf_Mode_Magnetic_Phase& mp = views.Modes_Magnetic;
  EXPECT_EQ(mp.Base.Ops.size(), 8u);
  EXPECT_EQ(mp.Labels, (std::vector<std::string>{"Fe1", "O1"}));
  EXPECT_EQ(mp.Vectors.size(), 2u);
  ASSERT_EQ(mp.Mag_Vectors.size(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(mp.Mag_Vectors[0].V[2]), 0.05f);
  ASSERT_EQ(mp.Amplitudes.size(), 1u);
  ASSERT_EQ(mp.Mag_Amplitudes.size(), 2u);
  EXPECT_EQ(mp.Amplitudes[0].Number, 4);
  EXPECT_EQ(mp.Mag_Amplitudes[0].Number, 5);
  EXPECT_EQ(mp.Mag_Amplitudes[0].Multiplier, 0.5);
  EXPECT_FLOAT_EQ(static_cast<float>(mp.Mag_Amplitudes[0].Value), 2.0f);
  EXPECT_EQ(mp.Mag_Amplitudes[1].Multiplier, -1.0);
  std::vector<Fc2> by_modes;
  for (const auto& h : kHkls) by_modes.push_back(Fc2_Of(h, 2));
  Load("strf_group_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  for (std::size_t k = 0; k < kHkls.size(); ++k) {
    const Fc2 g = Fc2_Of(kHkls[k], 2);
    EXPECT_NEAR(by_modes[k].total, g.total, 1e-5 * g.total) << Hkl_Text(kHkls[k]);
    EXPECT_NEAR(by_modes[k].magnetic, g.magnetic, 1e-5 * g.total) << Hkl_Text(kHkls[k]);
  }
}

// Biso, Occ, a beta, the structural amplitude and both magnetic amplitudes (multipliers
// 0.5 and -1) of the magnetic mode phase against central differences.
TEST_F(Groups_Test, MagneticModeDerivativesMatchCentralDifferences) {
  Load("strf_group_modes_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 6);
  for (int c : {2, 1})
    for (const auto& h : kHkls) {
      Expect_Central_Differences(h, c, npar, [](int n) { return n == 3 ? 1e-4f : n <= 2 ? 1e-2f : 2e-3f; });
      if (HasFatalFailure()) return;
    }
}

// A magnetic mode phase given by a plain space-group symbol takes every operator of the
// group without time inversion: it scatters as the same phase on the magnetic group whose
// operators all keep the moments' time sense.
TEST_F(Groups_Test, MagneticModePhaseOnASymbolTakesTheGroupWithoutTimeInversion) {
  Load("strf_modes_symbol_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  Strf_Mag_Phase ph;
  Strf_Mag_Phase_From_Model(1, 1, ph);
  ASSERT_EQ(ph.Ops.size(), 8u);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.K, 2.0);
  std::vector<Fc2> symbol;
  for (const auto& h : kHkls) symbol.push_back(Fc2_Of(h, 2));
  Load("strf_modes_unprimed_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  int magnetic = 0;
  for (std::size_t k = 0; k < kHkls.size(); ++k) {
    const Fc2 g = Fc2_Of(kHkls[k], 2);
    ASSERT_TRUE(g.computed);
    EXPECT_NEAR(symbol[k].total, g.total, 1e-5 * g.total) << Hkl_Text(kHkls[k]);
    EXPECT_NEAR(symbol[k].magnetic, g.magnetic, 1e-5 * g.total) << Hkl_Text(kHkls[k]);
    if (g.magnetic > 1e-3 * g.total) ++magnetic;
  }
  EXPECT_GT(magnetic, 5);
}

// A moment phase of a propagation vector whose operators are given as Shubnikov lines
// (Isy 2 without a magnetic group): each operator's time inversion becomes its magnetic
// matrix, so the phase scatters as the same operators given with their matrices.
TEST_F(Groups_Test, ShubnikovOperatorLinesGiveTheMagneticMatrices) {
  Load("strf_magnetic_pair_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  const std::array<double, 3> k = {0.3, 0.0, 0.1};
  std::vector<std::array<double, 3>> hkl;
  for (const std::array<double, 3>& h : kHkls)
    for (double sign : {1.0, -1.0}) hkl.push_back({h[0] + sign * k[0], h[1] + sign * k[1], h[2] + sign * k[2]});
  std::vector<Fc2> matrices;
  for (std::size_t j = 0; j < hkl.size(); ++j) matrices.push_back(Fc2_Of(hkl[j], 1 + static_cast<int>(j % 2)));
  Load("strf_magnetic_shubnikov_neutron", 10.0f, 0.1f, 120.0f);
  if (HasFatalFailure()) return;
  Strf_Mag_Phase ph;
  Strf_Mag_Phase_From_Model(1, 1, ph);
  ASSERT_EQ(ph.Ops.size(), 2u);
  ASSERT_EQ(ph.Matrix_Code.size(), 1u);
  EXPECT_EQ(ph.Matrix_Code[0], (std::vector<int>{1, -1}));
  for (std::size_t j = 0; j < hkl.size(); ++j) {
    const Fc2 f = Fc2_Of(hkl[j], 1 + static_cast<int>(j % 2));
    ASSERT_TRUE(f.computed);
    EXPECT_GT(f.total, 0.0) << Hkl_Text(hkl[j]);
    EXPECT_NEAR(f.total, matrices[j].total, 1e-6 * matrices[j].total) << Hkl_Text(hkl[j]);
  }
}

}  // namespace
}  // namespace rivano
