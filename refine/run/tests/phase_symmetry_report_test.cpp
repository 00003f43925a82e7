/*
 * Checks the symmetry part of the phase report and the verdict on whether a magnetic structure is
 * centrosymmetric. A test describes the symmetry of phase 1 by a space group symbol, by explicit
 * operators or by basis vectors, calls the writer with an output unit, and searches the captured
 * lines. Values derived while writing are read back through Phase_Symmetry_Report, so the writer
 * has to run first. The phase record and its symmetry are global and are reset between tests, and
 * once more for each magnetic case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/run/phase_symmetry_report.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

using stage_test::Stopped;

class Phase_Symmetry_Report_Test : public stage_test::Stage_Test {
 protected:
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  void SetUp() override {
    Stage_Test::SetUp();
    Reset_Phase_Symmetry();
    pcr::H().Nph = 1;
  }
  // Explicit operators with the given signed table entries.
  void Operators(int numspg, const std::vector<int>& codes) {
    // Isy is set to 1 here, so a test that wants another kind of description must change it after
    // this call.
    ph.Isy = 1;
    Phase_Symmetry& sy = Symmetry_Of(1);
    sy.Laue = numspg;
    sy.Cen = 1;
    sy.Ops.clear();
    for (int c : codes) {
      Phase_Operator o;
      o.Rotation = c;
      // The operators share one translation, which lets a test look for the same printed text
      // whatever the codes are.
      o.Tr = {0.5f, 0.0f, 0.25f};
      sy.Ops.push_back(o);
    }
  }
  // Counts operators by the arrow in their lines, so the tests depend on no other report line
  // containing it.
  int Operator_Lines(const std::vector<std::string>& v) { return Count(v, " --> "); }
};

TEST_F(Phase_Symmetry_Report_Test, GroupFromItsSymbol) {
  ph.Space_Group_Symbol = "P n m a";
  gemlat::Set_SpaceGroup("P n m a", ph.Space_Group);
  Write_Phase_Symmetry_Info(1, 7);
  const auto first = Records(7);
  EXPECT_TRUE(Has(first, " => Symmetry information on space group: P n m a"));
  EXPECT_TRUE(Has(first, " -> The multiplicity of the general position is:   8"));
  EXPECT_TRUE(Has(first, " -> Reduced set of symmetry operators:"));
  // The expected number comes from the space group itself, so the check follows the reduced set
  // and not the general multiplicity of 8.
  EXPECT_EQ(Operator_Lines(first), ph.Space_Group.Num_Reduced_Ops);
  EXPECT_TRUE(Has(first, "    1: (  1) "));
  EXPECT_FALSE(Has(first, "magnetic structure"));
  const Phase_Symmetry_Values v = Phase_Symmetry_Report(1);
  EXPECT_GT(v.NUMSPG, 0);
  EXPECT_FALSE(v.Hexagonal);

  // The symmetry file gets the same text, and the derived values do not change.
  ASSERT_EQ(units::Open(3, "run.sym"), 0);
  // Writing a second time to another unit must give identical lines and must leave the derived
  // values as the first call set them.
  Write_Phase_Symmetry_Info(1, 3);
  EXPECT_EQ(File_Lines("run.sym", 3), first);
  EXPECT_EQ(Phase_Symmetry_Report(1).NUMSPG, v.NUMSPG);
  EXPECT_EQ(Phase_Symmetry_Report(1).Description, v.Description);
}

TEST_F(Phase_Symmetry_Report_Test, UnknownSymbolStops) {
  ph.Space_Group_Symbol = "Q 9 z";
  // An empty group takes the place of any group from earlier, so the illegal symbol has nothing
  // valid behind it.
  ph.Space_Group = gemlat::Space_Group_Type{};
  EXPECT_THROW(Write_Phase_Symmetry_Info(1, 7), Stopped);
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_EQ(screen.boxes[0], " Space Group Symbol Q 9 z is illegal: reflections cannot be generated!");
}

TEST_F(Phase_Symmetry_Report_Test, TableOfTheOperatorsByNumspg) {
  struct Case {
    int numspg;
    bool hexagonal;
  } cases[] = {{7, false}, {8, true}, {12, true}, {13, false}};
  // The values 7, 8, 12 and 13 stand on both sides of the two limits of the hexagonal range, so a
  // shifted limit fails here.
  for (const Case& c : cases) {
    // 25 and -26 are hexagonal entries 1 and 14; 2 and -3 cubic entries 2 and 27.
    Clear(7);
    // Codes above 24 belong to the hexagonal table after subtracting 24, and a negative code moves
    // to the second half of its table. So 25 gives 1, -26 gives 2 + 12 = 14, and -3 gives 3 + 24 =
    // 27.
    Operators(c.numspg, {2, -3, 25, -26});
    Write_Phase_Symmetry_Info(1, 7);
    const auto out = Records(7);
    EXPECT_EQ(Phase_Symmetry_Report(1).Hexagonal, c.hexagonal) << c.numspg;
    EXPECT_TRUE(Has(out, " -> The structure is treated as non-centrosymmetric"));
    if (c.hexagonal) {
      // Cubic codes have no hexagonal number and are left out.
      EXPECT_EQ(Operator_Lines(out), 2) << c.numspg;
      // The running number is the operator's place in the list, not a count of printed lines: with
      // the first two left out, the numbering still starts at 3.
      EXPECT_TRUE(Has(out, "    3: (  1) "));
      EXPECT_TRUE(Has(out, "    4: ( 14) "));
    } else {
      EXPECT_EQ(Operator_Lines(out), 4) << c.numspg;
      EXPECT_TRUE(Has(out, "    2: ( 27) "));
    }
    EXPECT_TRUE(Has(out, "  0.5000  0.0000  0.2500}"));
  }
}

TEST_F(Phase_Symmetry_Report_Test, BasisVectorsOfAMagneticPhase) {
  Operators(7, {1, 2});
  // This must follow Operators, which has just set Isy to 1; -2 selects the description by basis
  // vectors.
  ph.Isy = -2;
  ph.Jbt = 1;
  Phase_Symmetry& sy = Symmetry_Of(1);
  sy.N_Bas = 2;
  // Index 1 is the second coefficient, so it is printed as C2:1 while C1 stays 0.
  sy.Ci_Indicators[1] = 1;
  for (Phase_Operator& o : sy.Ops) {
    o.Basis_Real = {{{1, 0, 0}, {0, 1, 0}}};
    o.Basis_Imaginary = {{{0, 0, 1}, {0, 0, 0}}};
  }
  // With Ireps 1 the imaginary parts are left out although the operators hold nonzero ones; with
  // -1 they are written too, one line per operator.
  sy.Ireps = 1;
  Write_Phase_Symmetry_Info(1, 7);
  auto out = Records(7);
  EXPECT_EQ(Count(out, "  Basis Vectors (Real) : "), 2);
  EXPECT_EQ(Count(out, "  Basis Vectors (Imag) : "), 0);
  EXPECT_TRUE(Has(out, "  Basis Vectors (Real) : (  1.0000  0.0000  0.0000) (  0.0000  1.0000  0.0000) "));
  EXPECT_TRUE(Has(out, " => Real(0)-Imaginary(1) indicators of basis functions coefficients"));
  EXPECT_TRUE(Has(out, "  C1:0,  C2:1"));

  sy.Ireps = -1;
  Write_Phase_Symmetry_Info(1, 7);
  // The unit is not cleared between the two calls, so these lines include the first report. It had
  // no imaginary lines, so both that are counted come from the second.
  out = Records(7);
  EXPECT_EQ(Count(out, "  Basis Vectors (Imag) : "), 2);
}

TEST_F(Phase_Symmetry_Report_Test, MagneticOperatorsWithTheirPhases) {
  Operators(7, {1});
  ph.Jbt = 10;
  Phase_Symmetry& sy = Symmetry_Of(1);
  sy.MagMat = 1;
  sy.Ops[0].Magnetic_Rotation = {1};
  sy.Ops[0].Magnetic_Phase = {0.25f};
  Write_Phase_Symmetry_Info(1, 7);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "  => NUMSPG:   7 NMAGR:   1"));
  EXPECT_TRUE(Has(out, " MPhas:   0.2500"));
}

// Whether a magnetic structure is centrosymmetric, by the way the phase gives its symmetry:
// a centre implied by Cen 2 and reversed or not by its time-reversal symbol, an explicit
// -x,-y,-z whose moment operator keeps or reverses the moment (its phase a whole or half
// turn), basis vectors that the inversion keeps or reverses, and no inversion at all.
TEST_F(Phase_Symmetry_Report_Test, MagneticCentrosymmetryOfTheDescriptions) {
  const gemlat::Mat3i minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  struct Case {
    const char* what;
    int jbt, isy, cen;
    std::vector<int> time_reversal;   // Isy 0: the symbols of the line
    int moment_entry;                 // explicit operators: the moment operator of -1 (0: no -1)
    float moment_phase;
    int basis_sign;                   // Isy -2: the basis vectors of -1 times this (0: no -1)
    // 1 expects the centrosymmetric line, -1 the non-centrosymmetric one, and 0 no line at all.
    int want;
  } cases[] = {
      {"nuclear phase", 0, 1, 1, {}, 1, 0.0f, 0, 0},
      {"centre implied, kept", 10, 0, 2, {1, 1, 1}, 0, 0.0f, 0, 1},
      {"centre implied, reversed", 10, 0, 2, {1, 1, -1}, 0, 0.0f, 0, -1},
      {"symbol without time-reversal line", 1, 0, 2, {}, 0, 0.0f, 0, 0},
      {"-1 keeps the moment", 1, 1, 1, {}, 1, 0.0f, 0, 1},
      {"-1 reverses the moment", 1, 1, 1, {}, -1, 0.0f, 0, -1},
      {"-1 with a half turn", 1, 1, 1, {}, 1, 0.5f, 0, -1},
      {"-1 with a quarter turn", 1, 1, 1, {}, 1, 0.25f, 0, 0},
      {"no inversion", 1, 1, 1, {}, 0, 0.0f, 0, -1},
      {"basis kept by -1", 1, -2, 1, {}, 0, 0.0f, 1, 1},
      {"basis reversed by -1", 1, -2, 1, {}, 0, 0.0f, -1, -1},
  };
  for (const Case& c : cases) {
    // Without this reset, the time-reversal symbols and operators of one case would reach the
    // next.
    Reset_Phase_Symmetry();
    ph.Jbt = c.jbt;
    ph.Isy = c.isy;
    Phase_Symmetry& sy = Symmetry_Of(1);
    sy.Cen = c.cen;
    Phase_Operator id;
    id.Rotation = 1;
    id.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    id.Magnetic_Rotation = {1};
    id.Magnetic_Phase = {0.0f};
    id.Basis_Real = {{{1, 0, 0}, {0, 0.5f, 0}}};
    id.Basis_Imaginary = {{{0, 0, 0}, {0, 0, 0}}};
    sy.Ops = {id};
    sy.Time_Reversal_Count = static_cast<int>(c.time_reversal.size());
    for (std::size_t k = 0; k < c.time_reversal.size(); ++k) sy.Time_Reversal[k] = c.time_reversal[k];
    // The inversion is added for a moment entry or a basis sign. Cases with both at 0 keep the
    // identity alone, either because Cen 2 implies the centre or because there is none.
    if (c.moment_entry != 0 || c.basis_sign != 0) {
      Phase_Operator inv = id;
      inv.Rotation = -1;
      inv.Rot = minus;
      inv.Magnetic_Rotation = {c.moment_entry};
      inv.Magnetic_Phase = {c.moment_phase};
      // A sign of 1 leaves the vectors equal to those of the identity and -1 reverses them. In the
      // explicit operator cases the factor 0 clears them, and the verdict has to come from the
      // moment operator and its phase.
      for (auto& set : inv.Basis_Real)
        for (auto& v : set)
          for (float& x : v) x *= static_cast<float>(c.basis_sign);
      sy.Ops.push_back(inv);
    }
    EXPECT_EQ(Magnetic_Centrosymmetry(1), c.want) << c.what;
    // Output from earlier cases stays in the unit, so the number of lines is noted first and that
    // many are removed afterwards. The check then sees just the lines of this case.
    const std::size_t before = Records(7).size();
    Write_Magnetic_Centrosymmetry(1, 7);
    auto out = Records(7);
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(out.size(), c.want == 0 ? 0u : 1u) << c.what;
    EXPECT_EQ(Has(out, " => The magnetic structure is centrosymmetric"), c.want == 1) << c.what;
    EXPECT_EQ(Has(out, " => The magnetic structure is non-centrosymmetric"), c.want == -1) << c.what;
  }
}

}  // namespace
}  // namespace rivano
