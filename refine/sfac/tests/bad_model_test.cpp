// Prepared records with indices and counts outside their lists (as a damaged control file
// could give them): every routine returns a finite value and never reads outside its data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "refine/sfac/form_factors.h"
#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/mode_structure_factor.h"
#include "refine/sfac/modulated_structure_factor.h"

namespace rivano {
namespace {

Mag_Atom Odd_Atom(int mag, int species, int vek) {
  Mag_Atom a;
  a.Mag = mag;
  a.Species = species;
  a.Nuclear_Species = species;
  a.Vek = vek;
  a.N_t = 3;
  a.Slot[4] = 1;
  a.Slot[5] = 1;
  a.Slot[11] = 1e12;   // a huge magnetic phase
  return a;
}

TEST(BadModel, MagneticMembersStayInsideTheirTables) {
  Strf_Mag_Phase ph;
  ph.Ops.resize(2);
  ph.Nsym = 7;                               // more than the operators given
  ph.MagMat = 3;                             // more sets than codes
  ph.Matrix_Code = {{1}};                    // a short row
  ph.Matrix_Phase = {};
  ph.Nvk = 4;
  ph.K_Equiv = {1};                          // shorter than Nvk
  ph.Species = {Strf_Species{}};
  ph.Atoms = {Odd_Atom(1, 9, 0), Odd_Atom(0, 1, -3), Odd_Atom(3, -2, 2), Odd_Atom(1, 1, 0)};
  ph.Isy = -2;
  ph.N_Bas = 20;                             // beyond nine, and beyond the vectors given
  ph.BASR = {{{{1, 0, 0}}}};
  ph.Coef_Imag_Flag = {1};
  ph.Moment_Rot = {M3{}};                    // fewer rotations than operators
  std::vector<double> d(ph.Atoms.size() * Atom_Slots);
  for (int nu : {-1, 0, 3, 99}) {
    ph.Moments_Prepared = false;
    EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic(ph, {1, 2, 3}, 0.1, nu, nullptr, d).fc2));
    EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic_Helix(ph, {1, 2, 3}, 0.1, nu, nullptr, d).fc2));
    EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic_Basis(ph, {1, 2, 3}, 0.1, nu, nullptr, d).fc2));
    EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic_Cone(ph, {1, 2, 3}, {1, 2, 3}, 0.1, nu, d).fc2));
    const Nuc_Mag_Result r = Calc_Strf_Nuclear_Magnetic(ph, {1, 2, 3}, 0.1, 2, nullptr, d);
    EXPECT_TRUE(std::isfinite(r.fc2_nuc + r.fc2_mag));
    EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic_Anneal(ph, {1, 2, 3}, 0.1, nu, nullptr, std::vector<double>{1.0}).fc2));
  }
  // s = 0 (no direction) and a zero cell: no division by zero in the projection.
  EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic(ph, {0, 0, 0}, 0.0, 1, nullptr, d).fc2));
  EXPECT_TRUE(std::isfinite(Calc_Strf_Magnetic_Cone(ph, {0, 0, 0}, {0, 0, 0}, 0.0, 0, d).fc2));
}

TEST(BadModel, ModesModulationAndFormFactors) {
  Strf_Mode_Phase m;
  m.Base.Ops.resize(1);
  m.Base.Atoms.resize(2);
  m.Labels = {"A"};                          // fewer labels than atoms
  m.Vectors = {{0, "A", "", 1, {1, 1, 1}}, {-4, "A", "", 1, {1, 1, 1}}, {3, "A", "", 1, {1, 1, 1}}};
  m.Amplitudes = {{0.1, 1, 1}};
  std::vector<float> deriv(2, 0.0f);
  EXPECT_TRUE(std::isfinite(Calc_Strf_Modes(m, {1, 0, 0}, 0.1, 0, 0, deriv).fc2));
  EXPECT_EQ(m.Ignored_Vectors, 3);

  Strf_Modulated_Phase q;
  q.Base.Ops.resize(2);
  q.Base.Atoms.resize(2);
  q.Kvectors = {{0.5, 1e9, -7.25}};
  q.Waves.resize(1);                         // fewer wave records than atoms
  q.Waves[0].N_Waves = 40;                   // more waves than the slots hold
  q.Waves[0].Kvec = {5, 0, 1, 1, 1, 1};      // vectors outside the list
  q.Waves[0].Set = {0, 9, 1, 1, 1, 1};       // sets outside the tables
  std::vector<double> d(2 * Atom_Slots);
  const Modulated_Result r = Calc_Strf_Modulated(q, {1.5, 0, 0.75}, 0.1, 0, 0, d);
  EXPECT_TRUE(r.Cells.Ok);
  EXPECT_TRUE(std::isfinite(r.F.fc2));

  // Unknown kinds, a SASH atom without a definition, and huge numbers.
  Strf_Phase ph;
  ph.Ops.resize(1);
  Strf_Atom a;
  a.Species = -1;
  a.N_t = 2;
  a.Slot[4] = 1;
  for (int p = 18; p < 40; ++p) a.Slot[static_cast<std::size_t>(p)] = 1e30;
  ph.Atoms = {a, a};
  Strf_Form_Factors model;
  model.Atoms = {{"SASH", 1, 7}};            // one entry for two atoms, definition 7 of none
  ph.Form_Factor = Make_Form_Factor(ph, model);
  std::vector<double> ds(2 * Atom_Slots);
  EXPECT_NO_FATAL_FAILURE(Calc_Strf_Nuclear_Slots(ph, {1, 1, 1}, 0.1, 0, 0, ds));
  Slot_Array s{};
  s[20] = std::numeric_limits<double>::quiet_NaN();   // profile code
  EXPECT_EQ(Calc_Object_Form_Factor("SPHE", Strf_Species{}, 0, M3{}, s, 0.1, {1, 0, 0}, nullptr, nullptr).re, 1.0);
}

}  // namespace
}  // namespace rivano
