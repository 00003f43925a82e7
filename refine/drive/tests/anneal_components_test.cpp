// The pieces of the searches on the model of a run read from our control file: the fast
// structure factor against the refinement's, the form-factor table, the cost and its
// groups, scale and variances, and the parameter map with the kept configurations.
#include <cmath>

#include "anneal_test_support.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/search_strf.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sfac/model_strf.h"
#include "refine/model/scattering_tables.h"

using namespace anneal_test;
using namespace rivano;

namespace {

// A run that only reads and sets up (no temperature), the model at the true structure.
class Pieces : public Search_Test {
 protected:
  void Load(const std::string& group = "P -1") {
    Search_Options o;
    o.Group = group;
    o.NumTemps = 0;
    o.InitConf = 1;
    o.X = True_X;
    o.Y = True_Y;
    o.Z = True_Z;
    ASSERT_EQ(Run(o), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
    blk_ = Phase_Reflection_Block(1, 1);
    ASSERT_EQ(blk_.Count, Integrated_Intensities()(1, 1).Phase_Reflection_Count);
    Prepare_Anneal_Phase(1, 1, 0);
    Calc_Form_Factor_Table(1, 1, 0, blk_.Top, blk_.Bottom, Anneal_Setup().G);
  }
  float Cost(int last, int first, float sum) {
    float c = -1;
    Calc_Anneal_Cost(1, 1, 0, last, first, sum, c);
    return c;
  }
  Reflection_Arrays_Type& A() { return Dims().Arrays.Reflection_Arrays; }
  Phase_Block blk_;
};

// The fast structure factor is the refinement's, with and without a centre of symmetry,
// with an anomalous term (|F(h)|^2 with its cross term), and with a fixed contribution.
TEST_F(Pieces, FastStructureFactorIsTheRefinements) {
  for (const char* group : {"P -1", "P 1 21 1"}) {
    Load(group);
    // An anomalous term for Fe.
    Scattering_Species_Table().Pat[0].Imag_Term[1] = 0.35f;
    Strf_Phase view;
    Strf_Phase_From_Model(1, 1, view);
    ASSERT_EQ(view.Atoms.size(), 2u);
    for (int fixed : {0, 3}) {
      view.Irf = fixed == 0 ? 4 : 3;
      int compared = 0;
      for (int i = blk_.Top; i >= blk_.Bottom; i -= 7) {
        const auto H = Search_Scattering_Vector(1, i, 1);
        const double ss = Search_Ss(Anneal_Setup().G, H);
        A().ASFA(i, 1) = 0.25f;
        A().BSFA(i, 1) = -0.5f;
        const Strf_Result ref = Calc_Strf_Nuclear(view, H, ss, 0.25, -0.5, {});
        const double fast = Calc_Strf_Nuclear_Anneal(view, 1, blk_.Top, i, 0, H, ss);
        EXPECT_NEAR(fast, ref.fc2, 1e-6 * (1.0 + ref.fc2)) << group << " reflection " << i;
        EXPECT_NEAR(A().ASFA(i, 1), ref.ASFA, 1e-5) << group;
        EXPECT_NEAR(A().BSFA(i, 1), ref.BSFA, 1e-5) << group;
        if (fixed) {
          EXPECT_EQ(A().ASFA(i, 1), 0.25f);
          EXPECT_EQ(A().BSFA(i, 1), -0.5f);
        }
        ++compared;
      }
      EXPECT_GT(compared, 20);
    }
    // Acentric data with f'' see h and -h apart; the centric phase has no sine terms.
    if (std::string(group) == "P -1") {
      EXPECT_EQ(view.Cen, 2);
    }
  }
}

TEST_F(Pieces, FormFactorTableEntriesAndCapacity) {
  Load();
  Real_Array& VAR = Dims().Arrays.Pattern_Arrays.VAR;
  const int nat = 2;
  // Neutrons: the scattering length of each atom at every reflection.
  EXPECT_NEAR(VAR(Form_Factor_Entry(blk_.Top, blk_.Top, nat, 1), 1), 0.5803, 1e-4);
  EXPECT_NEAR(VAR(Form_Factor_Entry(blk_.Top, blk_.Bottom, nat, 2), 1), 0.9450, 1e-4);
  // An atom of species 0 scatters nothing; an atom without magnetic species keeps column 2.
  Scattering_Species_Table().Scattering_Species[0][0] = 0;
  VAR(Form_Factor_Entry(blk_.Top, blk_.Top - 1, nat, 1), 2) = 7.0f;
  Calc_Form_Factor_Table(1, 1, 0, blk_.Top, blk_.Bottom, Anneal_Setup().G);
  for (int i = blk_.Top; i >= blk_.Bottom; --i) EXPECT_EQ(VAR(Form_Factor_Entry(blk_.Top, i, nat, 1), 1), 0.0f);
  EXPECT_EQ(VAR(Form_Factor_Entry(blk_.Top, blk_.Top - 1, nat, 1), 2), 7.0f);

  // Reflections times atoms beyond MaxPOINT end the run with the two messages; equal fits.
  auto& lim = Dims().Dimension_Limits;
  const auto keep = lim.MaxPOINT;
  lim.MaxPOINT = blk_.Count * nat;
  EXPECT_NO_THROW(Calc_Form_Factor_Table(1, 1, 0, blk_.Top, blk_.Bottom, Anneal_Setup().G));
  lim.MaxPOINT = blk_.Count * nat - 1;
  sink_.lines.clear();
  int status = -1;
  try {
    Calc_Form_Factor_Table(1, 1, 0, blk_.Top, blk_.Bottom, Anneal_Setup().G);
  } catch (const Stopped& s) {
    status = s.status;
  }
  lim.MaxPOINT = keep;
  EXPECT_EQ(status, 1);
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF ="),
            std::string::npos);
  EXPECT_NE(sink_.lines.back().find(std::to_string(blk_.Count * nat)), std::string::npos);
  ASSERT_FALSE(sink_.boxes.empty());
  EXPECT_NE(sink_.boxes.back().find("To overcome this problem increase MaxPOINT above NATM x NREF in rivano.dim"),
            std::string::npos);
}

TEST_F(Pieces, CostIsAtItsFloorAtTheTrueModelAndGrowsAwayFromIt) {
  Load();
  const float sum = Observed_Sum(1, 1, blk_.Bottom, blk_.Top);
  const float at_true = Cost(blk_.Top, blk_.Bottom, sum);
  EXPECT_LT(at_true, 0.05f);   // the rounding of the file's two decimals
  auto& ap = Pcr_Model_State().Atom_Parameters;
  float previous = at_true;
  for (float d : {0.01f, 0.03f, 0.08f}) {
    ap.V(2, 1) = static_cast<float>(True_X) + d;
    const float c = Cost(blk_.Top, blk_.Bottom, sum);
    EXPECT_GT(c, previous + 0.1f) << d;
    previous = c;
  }
  // With Nscalef the scale follows the observations: the scaled sum is the observed one.
  double scaled = 0;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  for (int i = blk_.Top; i >= blk_.Bottom; --i)
    if (A().ICOD(i, 1) != 0) scaled += pp.V(1, 1, 1) * A().CORR(i, 1) * A().FF(i, 1);
  EXPECT_NEAR(scaled, sum, 1e-4 * sum);
  // An empty range scores 0.
  EXPECT_EQ(Cost(blk_.Bottom - 1, blk_.Bottom, sum), 0.0f);
}

// Groups of overlapping reflections on the three top reflections, the scale kept fixed.
TEST_F(Pieces, CostGroupsOverlappingReflections) {
  Load();
  Restraints_Tail().Tail.Nscalef = 0;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 1, 1) = 2.0f;
  const int t = blk_.Top;
  Cost(t, t - 2, 1.0f);   // fills FF and CORR
  auto term = [&](int i) { return 2.0 * A().CORR(i, 1) * A().FF(i, 1); };
  struct Case {
    float f0, f1, f2;
    int c1;
    double calc;   // in units of the terms
  };
  // FOBS -1, -1, 50 in walking order: one group of three; ICOD 0 in the middle: two terms.
  A().FOBS(t, 1) = -1;
  A().FOBS(t - 1, 1) = -1;
  A().FOBS(t - 2, 1) = 50;
  const double three = term(t) + term(t - 1) + term(t - 2);
  EXPECT_NEAR(Cost(t, t - 2, 50.0f), 100.0 * std::fabs(50.0 - three) / 50.0, 1e-3);
  A().ICOD(t - 1, 1) = 0;
  const double two = term(t) + term(t - 2);
  EXPECT_NEAR(Cost(t, t - 2, 50.0f), 100.0 * std::fabs(50.0 - two) / 50.0, 1e-3);
  // A group still open after the last reflection is dropped.
  A().ICOD(t - 1, 1) = 1;
  A().FOBS(t - 2, 1) = -1;
  EXPECT_EQ(Cost(t, t - 2, 50.0f), 0.0f);
}

// The reduced chi-square: Iwg 1 takes the mean variance for every group; with the initial
// WGHT coefficients Iwg 3 gives the variance of Iwg 2.
TEST_F(Pieces, ReducedChiSquareByWeightingScheme) {
  Load();
  Restraints_Tail().Tail.Accept_Negative = true;
  Restraints_Tail().Tail.Nscalef = 0;
  Prepare_Anneal_Phase(1, 1, 0);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(2, 1) = 0.25f;   // away from the truth, so that the terms differ
  const int t = blk_.Top, f = blk_.Top - 9;
  auto& head = Pcr_Model_State().Head.Pat[0];
  const Int_Phase_Data& id = Integrated_Intensities()(1, 1);
  const int dof = id.Nobs - 3;
  head.Iwg = 1;
  const float c1 = Cost(t, f, 1.0f);
  double expect = 0;
  const double scale = Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1);
  for (int i = t; i >= f; --i) {
    const double d = A().FOBS(i, 1) - scale * A().CORR(i, 1) * A().FF(i, 1);
    expect += d * d / id.Mean_Variance;
  }
  EXPECT_NEAR(c1, expect / dof, 1e-4 * expect / dof);
  head.Iwg = 2;
  const float c2 = Cost(t, f, 1.0f);
  head.Iwg = 3;
  const float c3 = Cost(t, f, 1.0f);
  EXPECT_FLOAT_EQ(c2, c3);
  EXPECT_NE(c1, c2);
  head.Iwg = 0;
  Restraints_Tail().Tail.Accept_Negative = false;
}

// The mode-displaced positions move only the atoms that a polarisation vector names, by
// coefficient x vector x amplitude; the cost of a symmetry-mode phase rebuilds them at
// every evaluation.
TEST_F(Pieces, SymmetryModesDisplaceTheNamedAtoms) {
  Load();
  Phase_Modes& md = Modes_Of(1);
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  pp.V(1, 98, 1) = 0.05f;
  Strf_Phase view;
  Strf_Phase_From_Model(1, 1, view);
  auto both = [&](int i, double& modes, double& nuclear) {
    const auto H = Search_Scattering_Vector(1, i, 1);
    const double ss = Search_Ss(Anneal_Setup().G, H);
    Mode_Displaced_Positions(1).Built = false;
    modes = Calc_Strf_Modes_Anneal(view, 1, blk_.Top, i, 1, 0, H, ss);
    nuclear = Calc_Strf_Nuclear_Anneal(view, 1, blk_.Top, i, 0, H, ss);
  };
  Mode_Vector v;
  v.Nm = 1;
  v.Atm = "Xx1";
  v.Coeff = 0.5f;
  v.V = {0.2f, 0.0f, -0.1f};
  md.Vectors = {v};
  for (int i = blk_.Top; i >= blk_.Top - 20; --i) {
    double m = 0, n = 0;
    both(i, m, n);
    EXPECT_EQ(m, n);
  }
  md.Vectors[0].Atm = "Fe1";
  std::vector<double> displaced;
  for (int i = blk_.Top; i >= blk_.Top - 20; --i) {
    double m = 0, n = 0;
    both(i, m, n);
    displaced.push_back(m);
  }
  EXPECT_NEAR(Mode_Displaced_Positions(1).X[1][0], True_X + 0.5 * 0.2 * 0.05, 1e-7);
  EXPECT_NEAR(Mode_Displaced_Positions(1).X[1][2], True_Z - 0.5 * 0.1 * 0.05, 1e-7);
  EXPECT_EQ(Mode_Displaced_Positions(1).X[0][0], 0.0);
  ap.V(2, 1) = static_cast<float>(Mode_Displaced_Positions(1).X[1][0]);
  ap.V(2, 3) = static_cast<float>(Mode_Displaced_Positions(1).X[1][2]);
  std::size_t k = 0;
  for (int i = blk_.Top; i >= blk_.Top - 20; --i) {
    const auto H = Search_Scattering_Vector(1, i, 1);
    const double n = Calc_Strf_Nuclear_Anneal(view, 1, blk_.Top, i, 0, H, Search_Ss(Anneal_Setup().G, H));
    EXPECT_NEAR(displaced[k++], n, 1e-5 * (1 + n));
  }
  ap.V(2, 1) = static_cast<float>(True_X);
  ap.V(2, 3) = static_cast<float>(True_Z);

  // As a Jbt 6 phase: amplitude 0 scores the true structure; a new amplitude is seen at
  // the next evaluation.
  Pcr_Model_State().Phases[0].Jbt = 6;
  const float sum = Observed_Sum(1, 1, blk_.Bottom, blk_.Top);
  pp.V(1, 98, 1) = 0.0f;
  EXPECT_LT(Cost(blk_.Top, blk_.Bottom, sum), 0.05f);
  pp.V(1, 98, 1) = 0.2f;
  EXPECT_GT(Cost(blk_.Top, blk_.Bottom, sum), 1.0f);
  pp.V(1, 98, 1) = 0.0f;
  EXPECT_LT(Cost(blk_.Top, blk_.Bottom, sum), 0.05f);
  Pcr_Model_State().Phases[0].Jbt = 0;
  md.Vectors.clear();
}

// ---- the parameter map

class Parameter_Map : public Pieces {
 protected:
  void SetUp() override {
    Pieces::SetUp();
    Load();
    Restraints_Tail().Tail.Nsolu = 5;
    // The end of the run wrote the codes back as code words: the multipliers again.
    for (int k = 1; k <= 3; ++k) Ap().C(2, k) = 1.0f;
  }
  void TearDown() override {
    Pcr_Model_State().Phases[0].Domain_Set_Of_Phase = 0;
    Pcr_Model_State().Domain_Sets[0] = Magnetic_Domain_Set{};
    Pieces::TearDown();
  }
  Atom_Parameter_Array& Ap() { return Pcr_Model_State().Atom_Parameters; }
};

TEST_F(Parameter_Map, ConstrainedPlacesMoveByTheirMultipliersAndComeBack) {
  // O1's x carries parameter 1 with multiplier -1; two scale slots carry parameter 4.
  Ap().N(1, 1) = 1;
  Ap().C(1, 1) = -1.0f;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.N(1, 2, 1) = 4;
  pp.C(1, 2, 1) = 1.0f;
  pp.N(1, 3, 1) = 4;
  pp.C(1, 3, 1) = 0.5f;
  Dims().Arrays.Refinable_Parameters.ILI(4) = 4;
  Build_Annealing_Parameter_Map(1, 1, 0, 4);
  const auto& map = Current_Parameter_Map();
  EXPECT_EQ(map.Parameters[0].Kind, Location_Kind::Atom);
  EXPECT_EQ(map.Parameters[0].Places.size(), 2u);
  EXPECT_EQ(map.Parameters[3].Kind, Location_Kind::Phase);
  EXPECT_EQ(map.Parameters[3].Places.size(), 2u);

  const float fe = Ap().V(2, 1), o = Ap().V(1, 1), s2 = pp.V(1, 2, 1), s3 = pp.V(1, 3, 1);
  float d = 0.0625f;
  bool reduced = true;
  Apply_Annealing_Shift(1, d, reduced);
  EXPECT_FALSE(reduced);
  EXPECT_FLOAT_EQ(Ap().V(2, 1) - fe, 0.0625f);
  EXPECT_FLOAT_EQ(Ap().V(1, 1) - o, -0.0625f);
  float back = -d;
  Apply_Annealing_Shift(1, back, reduced);
  EXPECT_EQ(Ap().V(2, 1), fe);
  EXPECT_EQ(Ap().V(1, 1), o);
  float ds = 0.5f;
  Apply_Annealing_Shift(4, ds, reduced);
  EXPECT_FLOAT_EQ(pp.V(1, 2, 1), s2 + 0.5f);
  EXPECT_FLOAT_EQ(pp.V(1, 3, 1), s3 + 0.25f);
  ds = -0.5f;
  Apply_Annealing_Shift(4, ds, reduced);
  EXPECT_EQ(pp.V(1, 2, 1), s2);
  EXPECT_EQ(pp.V(1, 3, 1), s3);
  // A parameter that no place carries moves nothing.
  Dims().Arrays.Refinable_Parameters.ILI(4) = 3;
  Ap().N(2, 3) = 0;
  Build_Annealing_Parameter_Map(1, 1, 0, 4);
  EXPECT_EQ(Current_Parameter_Map().Parameters[3].Kind, Location_Kind::None);
}

TEST_F(Parameter_Map, PopulationMoveIsHalvedUntilTheDependentOneFits) {
  Magnetic_Domain_Set& ds = Pcr_Model_State().Domain_Sets[0];
  ds.domains.resize(2);
  ds.domains[0].population = {0.3f, 0.0f};
  ds.domains[0].number = {5.0f, 0.0f};
  ds.domains[0].code = {1.0f, 0.0f};
  ds.domains[1].population = {0.7f, 0.0f};
  Pcr_Model_State().Phases[0].Domain_Set_Of_Phase = 1;
  Dims().Arrays.Refinable_Parameters.ILI(4) = 5;
  Build_Annealing_Parameter_Map(1, 1, 0, 4);
  ASSERT_EQ(Current_Parameter_Map().Parameters[3].Kind, Location_Kind::Population);
  float d = 0.9f;
  bool reduced = false;
  Apply_Annealing_Shift(4, d, reduced);
  EXPECT_TRUE(reduced);
  EXPECT_FLOAT_EQ(d, 0.45f);
  EXPECT_FLOAT_EQ(ds.domains[0].population[0], 0.75f);
  EXPECT_FLOAT_EQ(ds.domains[1].population[0], 0.25f);
  float back = -d;
  Apply_Annealing_Shift(4, back, reduced);
  EXPECT_FALSE(reduced);
  EXPECT_FLOAT_EQ(ds.domains[0].population[0], 0.3f);
  EXPECT_FLOAT_EQ(ds.domains[1].population[0], 0.7f);
}

// Model -> kept vector -> model: the kept list shifts on insertion, and loading gives the
// model the stored values with constrained places following their multipliers.
TEST_F(Parameter_Map, KeptConfigurationsRoundTrip) {
  auto& r = Dims().Arrays.Refinable_Parameters;
  // O1's y carries parameter 2 too: it comes first in search order, so it holds the value
  // and Fe's y follows every change with its multiplier 1.
  Ap().N(1, 2) = 2;
  Ap().C(1, 2) = -1.0f;
  Ap().V(1, 2) = 0.0f;
  for (int s = 1; s <= 5; ++s) Solution_RF2()[static_cast<std::size_t>(s - 1)] = 9.9999e34f;
  const float values[3][3] = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}};
  for (int c = 0; c < 3; ++c) {
    for (int p = 1; p <= 3; ++p) Set_Model_Parameter(1, 1, 0, p, values[c][p - 1]);
    for (int p = 1; p <= 3; ++p) EXPECT_FLOAT_EQ(Get_Model_Parameter(1, 1, 0, p), values[c][p - 1]);
    Store_Best_Configuration(1, 1, 0, 1, 10.0f - c);
  }
  // The most recent first, the earlier ones moved down.
  EXPECT_FLOAT_EQ(Solution_RF2()[0], 8.0f);
  EXPECT_FLOAT_EQ(Solution_RF2()[1], 9.0f);
  EXPECT_FLOAT_EQ(Solution_RF2()[2], 10.0f);
  EXPECT_FLOAT_EQ(r.SOLUC(2, 1), 0.8f);
  EXPECT_FLOAT_EQ(r.SOLUC(2, 3), 0.2f);
  EXPECT_FLOAT_EQ(Ap().V(1, 2), 0.8f);
  const float fe_y = Ap().V(2, 2);
  EXPECT_NEAR(fe_y, True_Y + 0.8, 1e-6);
  // Other values in the model; loading gives back the kept ones, Fe's y following.
  Set_Model_Parameter(1, 1, 0, 1, 0.05f);
  Set_Model_Parameter(1, 1, 0, 2, 0.05f);
  Load_Best_Configuration(1, 1, 0);
  EXPECT_FLOAT_EQ(Ap().V(2, 1), 0.7f);
  EXPECT_FLOAT_EQ(Ap().V(1, 2), 0.8f);
  EXPECT_NEAR(Ap().V(2, 2), fe_y, 1e-6);
  EXPECT_FLOAT_EQ(Ap().V(2, 3), 0.9f);
  // Nsolu 1: an insertion replaces the single kept configuration.
  Restraints_Tail().Tail.Nsolu = 1;
  Set_Model_Parameter(1, 1, 0, 1, 0.33f);
  Store_Best_Configuration(1, 1, 0, 1, 1.0f);
  EXPECT_FLOAT_EQ(Solution_RF2()[0], 1.0f);
  EXPECT_FLOAT_EQ(r.SOLUC(1, 1), 0.33f);
  EXPECT_FLOAT_EQ(Solution_RF2()[1], 9.0f);   // beyond Nsolu, untouched
}

}  // namespace
