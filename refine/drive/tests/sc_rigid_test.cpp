// A rigid-body phase refined against integrated intensities: the cycles take the group's
// single-crystal structure factor, and from a turned group they bring its orientation back
// to the one that made the data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/drive/run_cycles.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

// The slot of atom 1 that refined parameter `number` moves, or 0.
int Slot_Of_Parameter(int number) {
  for (int s = 1; s <= lim::NAT_P; ++s)
    if (Pcr_Model_State().Atom_Parameters.N(1, s) == number) return s;
  return 0;
}

TEST_F(Sxtal_Test, RigidBodyOrientationRefinesBackFromIntensities) {
  try {
    Load("sx_rigid");
  } catch (const setup_test::Stopped&) {
    std::string said;
    for (const auto& l : screen.lines) said += l + "\n";
    for (const auto& l : screen.boxes) said += l + "\n";
    FAIL() << said << Messages();
  }
  const int theta = Slot_Of_Parameter(2), phi = Slot_Of_Parameter(3);
  ASSERT_GT(theta, 0);
  ASSERT_GT(phi, 0);
  const float theta0 = Pcr_Model_State().Atom_Parameters.V(1, theta);
  const float phi0 = Pcr_Model_State().Atom_Parameters.V(1, phi);
  // The group's angles are held in radians. The data: the group's own F^2 at the true orientation, with 2 % sigmas.
  const Sc_Block b = Sc_Phase_Block(1, 1);
  ASSERT_GT(b.Last - b.First, 50);
  for (int i = b.First; i <= b.Last; ++i) {
    const float f2 = sxtal_test::Sc_F2(i, 0, nullptr, 1, 0.0f);
    A().FOBS(i, 1) = f2;
    A().SIGM(i, 1) = 0.02f * f2 + 0.01f;
  }
  Pcr_Model_State().Atom_Parameters.V(1, theta) = theta0 + 0.07f;
  Pcr_Model_State().Atom_Parameters.V(1, phi) = phi0 - 0.05f;
  units::Open_Options o;
  o.status = "replace";
  ASSERT_EQ(units::Open(7, "run.out", o), 0);
  ASSERT_EQ(units::Open(8, "run.sum", o), 0);
  int abnormal = 0;
  try {
    Run_Refinement_Cycles(abnormal, Pcr_Model_State().Head.Refined_Parameter_Count);
  } catch (const setup_test::Stopped&) {
    std::string said;
    for (const auto& l : screen.lines) said += l + "\n";
    for (const auto& l : screen.boxes) said += l + "\n";
    units::Close(7);
    units::Close(8);
    FAIL() << said;
  }
  units::Close(7);
  units::Close(8);
  EXPECT_EQ(abnormal, 0) << Messages();
  EXPECT_NEAR(Pcr_Model_State().Atom_Parameters.V(1, theta), theta0, 1e-3f);
  EXPECT_NEAR(Pcr_Model_State().Atom_Parameters.V(1, phi), phi0, 1e-3f);
  EXPECT_LT(Last_Cycle_Summary().Chi2_Final, 1e-3f * Last_Cycle_Summary().Chi2_Initial);
}

}  // namespace
}  // namespace rivano
