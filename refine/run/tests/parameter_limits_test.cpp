#include <gtest/gtest.h>

#include <array>

#include "lib/cell/cell_types.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/run/parameter_limits.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Parameter_Limits_Test : public Setup_Test {
 protected:
  bool saved_decoded = false;
  void SetUp() override {
    Setup_Test::SetUp();
    saved_decoded = Codes_Decoded;
    Codes_Decoded = true;
    Restraints_Tail().Tail = Run_Tail{};
  }
  void TearDown() override {
    Codes_Decoded = saved_decoded;
    Restraints_Tail().Tail = Run_Tail{};
    Setup_Test::TearDown();
  }
  Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
  // Phase j in pattern p with a direct cell and the parameter numbers of its six cell
  // parameters (0: not refined).
  void Phase(int j, int p, std::array<float, 6> cell, std::array<int, 6> codes, int laue = 3) {
    auto& m = Pcr_Model_State();
    m.Head.Nph = std::max(m.Head.Nph, j);
    m.Phases[j - 1].Laue = laue;
    m.Phases[j - 1].Constrained_Cell[p - 1] = cell;
    for (int c = 0; c < 6; ++c) {
      m.Phase_Pattern_Parameters.N(j, 6 + c, p) = codes[c];
      m.Phase_Pattern_Parameters.C(j, 6 + c, p) = codes[c] ? 1.0f : 0.0f;
    }
  }
  // Limits line i on parameter n.
  void Limit(int i, int n, float lo, float hi) {
    pcr::H().Nre = std::max(pcr::H().Nre, i);
    Par().ILI(i) = n;
    Par().VLIM1(n) = lo;
    Par().VLIM2(n) = hi;
  }
  static gemlat::Cell_Type Cell(std::array<float, 6> c) {
    gemlat::Cell_Type cell{};
    gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, 'A');
    return cell;
  }
};

// Limits on a and c of one phase become limits on g*11 and g*33; the direct limits are kept
// for the control-file writer, and the listing shows both forms.
TEST_F(Parameter_Limits_Test, LimitsOnAAndCBecomeReciprocalTermLimits) {
  Phase(1, 1, {5, 6, 7, 90, 90, 90}, {1, 0, 2, 0, 0, 0});
  Limit(1, 1, 4.9f, 5.1f);
  Limit(2, 2, 6.8f, 7.2f);
  Setup_Parameter_Limits();
  EXPECT_NEAR(Par().VLIM1(1), 1.0 / (5.1 * 5.1), 1e-6);
  EXPECT_NEAR(Par().VLIM2(1), 1.0 / (4.9 * 4.9), 1e-6);
  EXPECT_NEAR(Par().VLIM1(2), 1.0 / (7.2 * 7.2), 1e-6);
  EXPECT_NEAR(Par().VLIM2(2), 1.0 / (6.8 * 6.8), 1e-6);
  const Cell_Limits& t = Pcr_Model_State().Cell_Limit_Table[0];
  EXPECT_TRUE(t.Given[0]);
  EXPECT_FALSE(t.Given[1]);
  EXPECT_TRUE(t.Given[2]);
  EXPECT_FLOAT_EQ(t.Limit[0][0], 4.9f);
  EXPECT_FLOAT_EQ(t.Limit[2][1], 7.2f);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => The following parameter limits have been read:"));
  EXPECT_TRUE(Has(out, "  -> Parameter no.:    1 Limits:     4.9000    5.1000 Step for SA & BoundaryCond:     0.0000    0"));
  EXPECT_TRUE(Has(out, "  -> Modified internal limit for cell parameter no.:    1 Limits:      0.03845     0.04165"));
  EXPECT_TRUE(Has(screen.lines, " => End of preliminary calculations !"));
}

// Each angle limit goes to its own term (alpha: kl, beta: hl, gamma: hk), ordered low to high
// whichever way the term moves with the angle.
TEST_F(Parameter_Limits_Test, AngleLimitsGoToTheirOwnTerms) {
  const std::array<float, 6> base{5, 6, 7, 95, 100, 105};
  struct Case {
    int slot;     // 4 alpha, 5 beta, 6 gamma
    int i, j;     // GR element of its term
  };
  for (Case k : {Case{4, 1, 2}, Case{5, 0, 2}, Case{6, 0, 1}}) {
    SCOPED_TRACE(k.slot);
    Init_Phase_Pattern_Defaults();
    pcr::H().NPATT = 1;
    std::array<int, 6> codes{};
    codes[k.slot - 1] = 7;
    Phase(1, 1, base, codes, 2);
    Limit(1, 7, base[k.slot - 1] - 3.0f, base[k.slot - 1] + 3.0f);
    bool changed = false;
    Convert_Cell_Limits(changed);
    EXPECT_TRUE(changed);
    std::array<float, 6> lo = base, hi = base;
    lo[k.slot - 1] -= 3.0f;
    hi[k.slot - 1] += 3.0f;
    const float a = 2.0f * Cell(lo).GR[k.i][k.j], b = 2.0f * Cell(hi).GR[k.i][k.j];
    EXPECT_NEAR(Par().VLIM1(7), std::min(a, b), 1e-7);
    EXPECT_NEAR(Par().VLIM2(7), std::max(a, b), 1e-7);
    EXPECT_LT(Par().VLIM1(7), Par().VLIM2(7));
  }
}

// A first phase without cell limits does not stop the conversion of a later phase; and a
// cell parameter shared by two patterns is converted from its direct limits, not twice.
TEST_F(Parameter_Limits_Test, LaterPhasesAndSharedParametersAreConvertedOnce) {
  pcr::H().NPATT = 2;
  Pcr_Model_State().Phase_Pattern_Parameters.Size_For(2);
  Phase(1, 1, {3, 3, 3, 90, 90, 90}, {5, 0, 0, 0, 0, 0});
  Phase(2, 1, {4, 4, 4, 90, 90, 90}, {1, 1, 1, 0, 0, 0});
  Phase(1, 2, {3, 3, 3, 90, 90, 90}, {5, 0, 0, 0, 0, 0});
  Phase(2, 2, {4, 4, 4, 90, 90, 90}, {1, 1, 1, 0, 0, 0});
  Limit(1, 1, 3.9f, 4.1f);
  bool changed = false;
  Convert_Cell_Limits(changed);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(Par().VLIM1(1), 1.0 / (4.1 * 4.1), 1e-6);
  EXPECT_NEAR(Par().VLIM2(1), 1.0 / (3.9 * 3.9), 1e-6);
  EXPECT_FALSE(Pcr_Model_State().Cell_Limit_Table[0].Given[0]);
  EXPECT_TRUE(Pcr_Model_State().Cell_Limit_Table[1].Given[0]);
}

// No limits: no limit lines and nothing converted; a pattern left out of the run is not
// examined either.
TEST_F(Parameter_Limits_Test, NoLimitsAndExcludedPatterns) {
  Phase(1, 1, {5, 5, 5, 90, 90, 90}, {1, 0, 0, 0, 0, 0});
  Setup_Parameter_Limits();
  EXPECT_FALSE(Has(Records(7), "parameter limits have been read"));

  Limit(1, 1, 4.9f, 5.1f);
  Pcr_Model_State().Head.Files[0].Flag = 0;
  bool changed = true;
  Convert_Cell_Limits(changed);
  EXPECT_FALSE(changed);
  EXPECT_FLOAT_EQ(Par().VLIM1(1), 4.9f);
  Pcr_Model_State().Head.Files[0].Flag = 1;
}

// Impossible limit cells leave the limits as read, with a warning, and never stop the run.
TEST_F(Parameter_Limits_Test, ImpossibleLimitCellIsReported) {
  Phase(1, 1, {5, 5, 5, 90, 90, 90}, {0, 0, 0, 1, 0, 0});
  Limit(1, 1, 170.0f, 200.0f);
  bool changed = false;
  Convert_Cell_Limits(changed);
  EXPECT_TRUE(changed);
  EXPECT_FLOAT_EQ(Par().VLIM1(1), 170.0f);
  EXPECT_FLOAT_EQ(Par().VLIM2(1), 200.0f);
  EXPECT_TRUE(Has(screen.lines, "describe no cell"));
}

// The search conditions of the two search kinds, and none for an ordinary run.
TEST_F(Parameter_Limits_Test, SearchConditions) {
  Run_Tail& t = Restraints_Tail().Tail;
  t.Nconfg = 5000;
  t.Num_Ref = 120;
  t.Nsolu = 3;
  t.Nscalef = 1;
  pcr::H().Cry = 2;
  Setup_Parameter_Limits();
  auto out = Records(7);
  EXPECT_TRUE(Has(out, "  => A number of    5000 random configurations will be tested on  120 observations"));
  EXPECT_TRUE(Has(out, "     The best   3 solutions will be printed"));
  EXPECT_TRUE(Has(out, "     The scale factor will be calculated automatically"));

  pcr::H().Cry = 3;
  t.T_ini = 2.5f;
  t.Anneal = 0.9f;
  t.Accept = 0.1f;
  t.NumTemps = 80;
  t.NumThCyc = 2;
  t.ISwap = 1;
  t.Nscalef = 0;
  t.Var_Real_Imag = 2;
  t.Switch_Coefficients = {4, 9};
  Setup_Parameter_Limits();
  out = Records(7);
  EXPECT_TRUE(Has(out, "  => SIMULATED ANNELING PARAMETERS    "));
  EXPECT_TRUE(Has(out, "  => The Initial temperature for SA is    :  2.50000"));
  EXPECT_TRUE(Has(out, "  => The annealing parameter        is    :    0.900"));
  EXPECT_TRUE(Has(out, "  => The maximum number of temperatures is:       80"));
  EXPECT_TRUE(Has(out, "  => The initial configuration is selected at random"));
  EXPECT_TRUE(Has(out, "  => A number of    5000 cycles/temperature will be performed on  120 observations"));
  EXPECT_TRUE(Has(out, "  => A number of       2 thermalization cycles will be performed before taking averages"));
  EXPECT_TRUE(Has(out, "  => Swaping of coordinates are allowed in this SAn run"));
  EXPECT_TRUE(Has(out, " => Coefficients allowed to switch Real/Imaginary:"));
  EXPECT_TRUE(Has(out, "       4    9"));
  EXPECT_TRUE(Has(out, "     The scale factor is fixed (or in the parameter set)"));
  EXPECT_TRUE(Has(out, "     The Corana Algorithm is selected (variable steps)"));

  pcr::H().Cry = 0;
  Setup_Parameter_Limits();
  out = Records(7);
  int sa = 0;
  for (const auto& l : out) sa += l.find("SIMULATED ANNELING") != std::string::npos;
  EXPECT_EQ(sa, 1);
}

// The list of refined parameters: the cell start values come from the cells read, only a
// and c for a class whose refined cell is a and c.
TEST_F(Parameter_Limits_Test, RefinedParameterListTakesCellStartValues) {
  Phase(1, 1, {3.5f, 3.5f, 9.0f, 90, 90, 120}, {1, 3, 2, 0, 0, 0}, 10);
  pcr::H().Refined_Parameter_Count = 3;
  Setup_Parameter_Limits();
  EXPECT_FLOAT_EQ(Par().VALX(1), 3.5f);
  EXPECT_FLOAT_EQ(Par().VALX(2), 9.0f);
  EXPECT_FLOAT_EQ(Par().VALX(3), 0.0f);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:"));
  EXPECT_TRUE(Has(out, "     " + std::string(62, '-')));
  EXPECT_TRUE(Has(out, "      ->  Parameter number    2   -> Symbolic Name: "));
  EXPECT_EQ(out.back(), "  ");
}

}  // namespace
}  // namespace rivano
