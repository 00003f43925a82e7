// The annealing of a rigid-body phase: a group of three atoms in P 1 21 1 whose orientation
// angles are searched. The intensity the cost computes is the refinement's rigid-body
// structure factor (without TLS), and a search from elsewhere finds an orientation that
// gives the observations.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

#include "anneal_test_support.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/search_strf.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/reflection_code.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/sfac/model_strf.h"

using namespace anneal_test;
using namespace rivano;

namespace {

constexpr double True_Theta = 55.0, True_Phi = 35.0;

std::string Rigid_Control_File(double theta, double phi, int numtemps, int initconf, const char* theta_name,
                               const char* phi_name) {
  char buf[4096];
  std::snprintf(buf, sizeof buf,
                "COMM annealing of a rigid group's orientation\n"
                "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                "   1   0   1   0   0   0   0   0   0   0   0   0   0   2   3   0   0   0   0\n"
                "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                "   0   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0\n"
                "  1  0.10  1.00  1.00  1.00  1.00\n"
                "  2    !Number of refined parameters\n"
                "!-------\n"
                "A rigid group\n"
                "   3   0   0 0.0 0.0 0.0   4   4   0   0   0         0.000   0   0   0\n"
                "P 1 21 1\n"
                "RB1  FE 0 0 0 0.3 1.0 1.0 %.4f %.4f 0\n"
                "  0 0 0 0 0 0 11.00 21.00\n"
                "  0.0 0.0 0.0 0.23 0.31 0.12 0.0 0.0 1 0\n"
                "  0 0 0 0 0 0 0\n"
                "RB2  O 0 0 0 0.5 1.0 0 0 0 0\n  0 0 0 0 0\n  1.9 90.0 0.0 0 0 0 0 0\n  0 0 0\n"
                "RB3  O 0 0 0 0.5 1.0 0 0 0 0\n  0 0 0 0 0\n  1.9 90.0 120.0 0 0 0 0 0\n  0 0 0\n"
                " 1.0 0 0 0 0 0 1\n 0 0 0 0 0 0\n 0.0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                " 5.0 6.0 7.0 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n"
                " 1 0.0 180.0 10.0 1 %s\n 2 0.0 360.0 10.0 1 %s\n"
                "  20.0 0.85 0.001 %d 2 %d 12345\n 40 3 0 1 0\n 0 0\n",
                theta, phi, theta_name, phi_name, numtemps, initconf);
  return buf;
}

struct Reflection {
  int h, k, l;
  double I;
};

std::string Intensities(const std::vector<Reflection>& r) {
  std::string t = "Intensities of our own calculation\n(3i4,2f10.2,i4)\n  1.0000  0  0\n";
  char buf[96];
  for (const Reflection& x : r) {
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%10.2f%10.2f%4d\n", x.h, x.k, x.l, x.I, std::max(0.5, 0.03 * x.I), 1);
    t += buf;
  }
  return t;
}

class Rigid_Search : public Search_Test {
 protected:
  std::vector<Reflection> True_Reflections();
  int Run_Rigid(double theta, double phi, int numtemps, int initconf, const std::string& intensities,
                const char* theta_name = "ThRGB_RB1", const char* phi_name = "PhRGB_RB1") {
    Put("rg.pcr", Rigid_Control_File(theta, phi, numtemps, initconf, theta_name, phi_name));
    Put("rg.int", intensities);
    sink_.lines.clear();
    sink_.boxes.clear();
    try {
      Run_Refinement({.Code = "rg"});
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
};

// The observations of the true orientation, with the check that the search's intensity of
// each reflection is the refinement's rigid-body structure factor.
std::vector<Reflection> Rigid_Search::True_Reflections() {
  std::vector<Reflection> placeholder;
  for (int h = 0; h <= 2; ++h)
    for (int k = 0; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l)
        if (!(h == 0 && k == 0 && l <= 0) && !(h == 0 && l == 0 && k % 2 != 0)) placeholder.push_back({h, k, l, 10.0});
  EXPECT_EQ(Run_Rigid(True_Theta, True_Phi, 0, 1, Intensities(placeholder)), -1)
      << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  const Phase_Block blk = Phase_Reflection_Block(1, 1);
  EXPECT_EQ(blk.Count, static_cast<int>(placeholder.size()));
  // The written control file took the angles back to degrees; the run works in radians.
  Rigid_Body_Angles_To_Radians(1);
  Prepare_Anneal_Phase(1, 1, 0);
  float cost = 0;
  Calc_Anneal_Cost(1, 1, 0, blk.Top, blk.Bottom, 1.0f, cost);   // places the group
  Strf_Rigid_Phase view;
  Strf_Rigid_Phase_From_Model(1, 1, view);
  view.Base.Derivatives = false;
  auto& a = Dims().Arrays.Reflection_Arrays;
  std::vector<Reflection> truth;
  for (int i = blk.Top; i >= blk.Bottom; --i) {
    const auto H = Search_Scattering_Vector(1, i, 1);
    const double ss = static_cast<double>(a.REFS(i, 4, 1)) * a.REFS(i, 4, 1);
    const double ref = Calc_Strf_Rigid_Body(view, H, ss, 0, 0, {}).fc2;
    double magnetic = 0;
    bool has = false;
    const double fast = Anneal_Intensity(1, 1, 0, blk.Top, i, magnetic, has);
    EXPECT_FALSE(has);
    EXPECT_NEAR(fast, ref, 1e-6 * (1 + ref)) << i;
    const auto f = Decode_Reflection_Code(a.IREFS(i, 1));
    truth.push_back({f.h, f.k, f.l, 100.0 * ref});
  }
  return truth;
}

TEST_F(Rigid_Search, IntensityIsTheRefinementsAndTheSearchFindsTheOrientation) {
  const std::vector<Reflection> truth = True_Reflections();
  // The true orientation scores its floor; a search from elsewhere finds one as good.
  ASSERT_EQ(Run_Rigid(True_Theta, True_Phi, 0, 1, Intensities(truth)), -1);
  EXPECT_LT(Solution_RF2()[0], 0.1f);
  ASSERT_EQ(Run_Rigid(120.0, 250.0, 30, 0, Intensities(truth)), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  EXPECT_LT(Solution_RF2()[0], 2.0f);
}

// The limits of the angles are degrees as the file gives them, whatever name ends their
// lines: the search is the same, it lists and writes the limits as given, and the angles it
// writes lie within them.
TEST_F(Rigid_Search, TheNameOfALimitsLineDoesNotChooseItsUnit) {
  const std::string truth = Intensities(True_Reflections());
  std::vector<float> found;
  for (const auto& [theta_name, phi_name] : {std::pair{"ThRGB_RB1", "PhRGB_RB1"}, std::pair{"Theta", "Phi"}}) {
    SCOPED_TRACE(theta_name);
    ASSERT_EQ(Run_Rigid(120.0, 250.0, 30, 0, truth, theta_name, phi_name), -1)
        << (sink_.boxes.empty() ? "" : sink_.boxes.back());
    found.push_back(Solution_RF2()[0]);
    EXPECT_LT(found.back(), 2.0f);
    const std::string out = Slurp("rg.out");
    EXPECT_NE(out.find("  -> Parameter no.:    1 Limits:     0.0000  180.0000 Step for SA & BoundaryCond:    10.0000    1\n"
                       "  -> Parameter no.:    2 Limits:     0.0000  360.0000 Step for SA & BoundaryCond:    10.0000    1\n"),
              std::string::npos)
        << out;
    const std::string written = Slurp("rg.new");
    EXPECT_NE(written.find("\n   1      0.0000    180.0000"), std::string::npos) << written;
    EXPECT_NE(written.find("\n   2      0.0000    360.0000"), std::string::npos) << written;
    std::istringstream in(written.substr(written.find("\nRB1 ")));
    std::string label, type;
    double x, y, z, b, occ, p6, theta, phi;
    ASSERT_TRUE(in >> label >> type >> x >> y >> z >> b >> occ >> p6 >> theta >> phi) << written;
    EXPECT_TRUE(theta >= 0.0 && theta <= 180.0) << theta;
    EXPECT_TRUE(phi >= 0.0 && phi <= 360.0) << phi;
  }
  EXPECT_EQ(found[0], found[1]);
}

}  // namespace
