// The annealing of a moment against flipping ratios: one MULT atom of P m -3 m, the ratios of
// our own simulation (with a small pattern of errors). The calculated value of a reflection is
// the ratio itself, so the chi-squared cost at the true moment is the weighted sum the least
// squares form on the same data, and a search from a wrong start finds the moment.
#include <cmath>
#include <cstdio>

#include "anneal_test_support.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/search_strf.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/spin/multipole_flipping.h"
#include "refine/sxtal/sc_intensities.h"

using namespace anneal_test;
using namespace rivano;

namespace {

constexpr double True_Population = 0.6;

// Cry 1: the single-crystal least squares with nothing refined (the chi-squared of the model as it is);
// Cry 3: a search over the population A(00+) of the MULT atom, chi-squared cost; Cry 2: a
// Monte Carlo draw of it.
std::string Flipping_Control_File(int cry, double population, int numtemps) {
  char buf[4096];
  char tail[256] = "";
  if (cry == 3)
    std::snprintf(tail, sizeof tail, " 1 0.1 1.5 0.1 0 Pop_Ni1\n  20.0 0.85 -0.001 %d 2 1 12345\n 30 3 0 0 0\n 0 0\n",
                  numtemps);
  else if (cry == 2)
    std::snprintf(tail, sizeof tail, " 1 0.1 1.5 0.1 0 Pop_Ni1\n %d 3 0 0\n", numtemps);
  std::snprintf(buf, sizeof buf,
                "COMM Ni-like ferromagnet with multipole magnetisation: a moment searched\n"
                "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                "   1   0   1   0   0   0   0   0   0   0   0   0   0 %3d %3d   0   0   0   0\n"
                "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                "   0   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0\n"
                "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
                "  1  0.10  1.00  1.00  1.00  1.00\n"
                "%3d    !Number of refined parameters\n"
                "!-------\n"
                "Ni multipoles\n"
                "   1   0   0 0.0 0.0 1.0  10   4   0   0   0         0.000   0   0   1\n"
                "   0   0   0   0   0   0  1.0000  1.0000  1.0000  0.0000    0      0      0      0\n"
                "P m -3 m\n"
                "Ni1    MULT 0 0 0.0 0.0 0.0 0.3 1.0 4 0\n"
                " 0.00 0.00 0.00 0.00 0.00\n"
                " %.4f 6.00 0.0 0.0 0.0 0.0 0.0\n"
                " %s 0 0 0 0 0 0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n 0 0 0 0 0 0 0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n 0 0 0 0 0 0 0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n 0 0 0 0 0 0 0\n"
                " 0.0 0.0 0.0 0.0\n 0 0 0 0\n 4 4 4 4 4 4\n 0 0 0 0\n"
                " 1.0 0.0 0.0 0.0 0.0 0.0 0\n 0 0 0 0 0 0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                " 3.524 3.524 3.524 90 90 90\n 0.0 0.0 0.0 0 0 0\n 0.0 0.0 0.0 0.0 0.0\n 0.0 0.0 0.0 0.0 0.0\n%s",
                cry >= 2 && cry <= 3 ? 1 : 0, cry, cry >= 2 && cry <= 3 ? 1 : 0, population,
                cry >= 2 && cry <= 3 ? "11.00" : "0.00", tail);
  return buf;
}

// The ratios of the true model (A(00+) 0.6, Zed 6.0) as the simulation of the flipping
// example writes them, each moved by a few thousandths so that no model fits exactly.
std::string Flipping_Ratio_File() {
  std::string t =
      "COMM flipping ratios of our own simulation\n"
      "(3i4,2f13.4,i3,4f8.4)\n"
      "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n"
      "  0.8400       2       0   0.95000   0.95000    1\n"
      "   0.1000   0.2000   0.0500\n"
      "  -0.1500   0.1000   0.2000\n"
      "   0.0500  -0.2000   0.1500\n"
      "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n";
  struct Row {
    int h, k, l;
    double R, q;
  };
  const Row rows[] = {{1, 0, 0, 1.5528, 0.9286}, {1, 1, 0, 1.3510, 0.8043}, {2, 0, 0, 1.2387, 0.9286},
                      {2, 1, 0, 1.1857, 0.9524}, {2, 1, 1, 1.1452, 0.9878}, {2, 2, 0, 1.0636, 0.8043},
                      {2, 2, 1, 1.0537, 0.9505}, {3, 0, 0, 1.0524, 0.9286}, {3, 1, 0, 1.0380, 0.9933},
                      {3, 1, 1, 1.0231, 0.9701}, {3, 2, 0, 1.0032, 0.8984}, {3, 2, 1, 0.9966, 0.9826}};
  const double error[] = {0.003, -0.002, 0.001, -0.003, 0.002, 0.0, -0.001, 0.002, -0.002, 0.001, 0.003, -0.001};
  char buf[128];
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const Row& r = rows[k];
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%13.4f%13.4f%3d%8.4f%8.4f\n", r.h, r.k, r.l, r.R + error[k], 0.002, 1, 1.0,
                  r.q);
    t += buf;
  }
  return t;
}

class Flipping_Search : public Search_Test {
 protected:
  int Run_Flipping(int cry, double population, int numtemps) {
    Put("fs.pcr", Flipping_Control_File(cry, population, numtemps));
    Put("fs.int", Flipping_Ratio_File());
    sink_.lines.clear();
    sink_.boxes.clear();
    try {
      Run_Refinement({.Code = "fs"});
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
  std::string Last_Box() const { return sink_.boxes.empty() ? "" : sink_.boxes.back(); }
  // The searched population: the atom slot of parameter number 1.
  static float Population() {
    auto& ap = Pcr_Model_State().Atom_Parameters;
    for (int k = 1; k <= Atom_Slots; ++k)
      if (ap.N(1, k) == 1) return ap.V(1, k);
    return -1.0f;
  }
  std::string Screen() const {
    std::string s;
    for (const auto& l : sink_.lines) s += l + "\n";
    return s;
  }
};

TEST_F(Flipping_Search, CostIsTheLeastSquaresChiSquaredAndTheSearchFindsTheMoment) {
  // The least squares at the true moment, nothing refined.
  ASSERT_EQ(Run_Flipping(1, True_Population, 0), -1) << Last_Box() << Screen();
  const float chi2 = Sc_Chi2_Intens(1, 1);
  const int nobs = Integrated_Intensities()(1, 1).Nobs;
  ASSERT_EQ(nobs, 12);
  ASSERT_GT(chi2, 0.1f);

  // The search file at the true moment: every value is the ratio of the structure factors
  // of the phase, and the cost (Nobs - 1 degrees of freedom: the population is searched)
  // is the same weighted sum.
  ASSERT_EQ(Run_Flipping(3, True_Population, 0), -1) << Last_Box();
  EXPECT_FLOAT_EQ(Population(), static_cast<float>(True_Population));
  const Phase_Block blk = Phase_Reflection_Block(1, 1);
  ASSERT_EQ(blk.Count, nobs);
  Prepare_Anneal_Phase(1, 1, 0);
  auto& a = Dims().Arrays.Reflection_Arrays;
  for (int i = blk.Top; i >= blk.Bottom; --i) {
    const auto H = Search_Scattering_Vector(1, i, 1);
    const float s2 = a.REFS(i, 4, 1) * a.REFS(i, 4, 1);
    const Multipole_Flipping_Reflection r = Multipole_Flipping_Reflection_Of(
        1, i, 1, {static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2])}, s2);
    const double R = Calc_Multipole_Form_Factor(r, {}).R;
    double magnetic = 0;
    bool has = false;
    EXPECT_EQ(Anneal_Intensity(1, 1, 0, blk.Top, i, magnetic, has), R) << i;
    EXPECT_NEAR(R, a.FOBS(i, 1), 0.004) << i;   // the errors of the file
  }
  float cost = -1;
  Calc_Anneal_Cost(1, 1, 0, blk.Top, blk.Bottom, Observed_Sum(1, 1, blk.Bottom, blk.Top), cost, false);
  EXPECT_NEAR(cost * (nobs - 1), chi2 * nobs, 1e-4 * chi2 * nobs);

  // From a population of 0.25 the search comes back to the moment of the ratios.
  ASSERT_EQ(Run_Flipping(3, 0.25, 30), -1) << Last_Box();
  EXPECT_NEAR(Population(), True_Population, 0.01);
  // Its best cost is no worse than the true moment's (the errors of the file move the best fit).
  EXPECT_LE(Solution_RF2()[0], cost);
}

// The Monte Carlo draw scores the same ratios: its best of 400 draws lies near the moment, in
// order with the other kept ones.
TEST_F(Flipping_Search, MonteCarloDrawScoresTheRatios) {
  ASSERT_EQ(Run_Flipping(2, 0.25, 400), -1) << Last_Box() << Screen();
  EXPECT_LE(Solution_RF2()[0], Solution_RF2()[1]);
  EXPECT_LE(Solution_RF2()[1], Solution_RF2()[2]);
  EXPECT_NEAR(Population(), True_Population, 0.03);
}

}  // namespace
