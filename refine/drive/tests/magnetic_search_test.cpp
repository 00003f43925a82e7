// The annealing of a magnetic phase: a moment on the satellites of k = (1/2, 0, 0). The
// intensity the cost computes is the refinement's magnetic structure factor, and a search
// from elsewhere finds the moment that made the observations. The scale is the one the
// observations were made with (no analytic scale: with it only the moment's direction
// would be determined).
#include <array>
#include <cmath>
#include <cstdio>

#include "anneal_test_support.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/search_strf.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/reflections/reflection_code.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/magnetic_structure_factor.h"

using namespace anneal_test;
using namespace rivano;

namespace {

constexpr double True_Ry = 1.5, True_Rz = -2.0;

std::string Magnetic_Control_File(double ry, double rz, int numtemps, int initconf, int cry = 3) {
  char buf[4096];
  char tail[256];
  // The seed is one whose search from (0.5, 0.5) reaches the moment in 30 temperatures;
  // some seeds (12345 among them) end in the broad minimum of R about 36 instead.
  if (cry == 3)
    std::snprintf(tail, sizeof tail, "  20.0 0.85 0.001 %d 2 %d 7\n 30 3 0 0 0\n 0 0\n", numtemps, initconf);
  else
    std::snprintf(tail, sizeof tail, " %d 3 0 0\n", numtemps);
  std::snprintf(buf, sizeof buf,
                "COMM annealing of a moment against magnetic satellites\n"
                "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                "   1   0   1   0   0   0   0   0   0   0   0   0   0   2 %3d   0   0   0   0\n"
                "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                "   0   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0\n"
                "  1  0.10  1.00  1.00  1.00  1.00\n"
                "  2    !Number of refined parameters\n"
                "!-------\n"
                "Fe moments\n"
                "   1   0   0 0.0 0.0 0.0   1   4  -1   0   0         0.000   1   0   0\n"
                "P 1\n 1 1 1 1\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                "Fe1   MFE3 1 0 0.0 0.0 0.0 0.3 1.0 0.0 %.4f %.4f\n"
                "   0.0 0.0 0.0 0.0 0.0 0.0 11.0 21.0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                " 100.0 0 0 0 0 0 1\n 0 0 0 0 0 0\n 0.0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                " 5.0 6.0 7.0 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n"
                " 0.5 0.0 0.0\n 0 0 0\n"
                " 1 0.0 3.0 0.3 0 Ry_Fe1\n 2 -3.0 3.0 0.3 0 Rz_Fe1\n%s",
                cry, ry, rz, tail);
  return buf;
}

struct Reflection {
  int h, k, l;
  double I;
};

std::string Magnetic_Intensity_File(const std::vector<Reflection>& r) {
  std::string t = "Magnetic satellites of our own calculation\n(4i4,2f10.2,i4)\n  1.0000  0  0\n  1\n  1  0.5 0.0 0.0\n";
  char buf[96];
  for (const Reflection& x : r) {
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d%10.2f%10.2f%4d\n", x.h, x.k, x.l, 1, x.I, std::max(0.5, 0.03 * x.I), 1);
    t += buf;
  }
  return t;
}

class Magnetic_Search : public Search_Test {
 protected:
  int Run_Magnetic(double ry, double rz, int numtemps, int initconf, const std::string& intensities, int cry = 3) {
    Put("mg.pcr", Magnetic_Control_File(ry, rz, numtemps, initconf, cry));
    Put("mg.int", intensities);
    sink_.lines.clear();
    sink_.boxes.clear();
    try {
      Run_Refinement({.Code = "mg"});
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
};

TEST_F(Magnetic_Search, IntensityIsTheRefinementsAndTheSearchFindsTheMoment) {
  std::vector<Reflection> placeholder;
  for (int h = 0; h <= 2; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l) placeholder.push_back({h, k, l, 10.0});
  ASSERT_EQ(Run_Magnetic(True_Ry, True_Rz, 0, 1, Magnetic_Intensity_File(placeholder)), -1)
      << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  const Phase_Block blk = Phase_Reflection_Block(1, 1);
  ASSERT_EQ(blk.Count, static_cast<int>(placeholder.size()));
  Prepare_Anneal_Phase(1, 1, 0);
  Calc_Form_Factor_Table(1, 1, 0, blk.Top, blk.Bottom, Anneal_Setup().G);
  Strf_Mag_Phase view;
  Strf_Mag_Phase_From_Model(1, 1, view);
  view.Derivatives = false;
  auto& a = Dims().Arrays.Reflection_Arrays;
  std::vector<Reflection> truth;
  for (int i = blk.Top; i >= blk.Bottom; --i) {
    const auto H = Search_Scattering_Vector(1, i, 1);
    const double ss = static_cast<double>(a.REFS(i, 4, 1)) * a.REFS(i, 4, 1);
    const double ref = Calc_Strf_Magnetic(view, H, ss, a.IHKL(i, 1), nullptr, {}).fc2;
    double magnetic = 0;
    bool has = false;
    const double fast = Anneal_Intensity(1, 1, 0, blk.Top, i, magnetic, has);
    EXPECT_TRUE(has);
    EXPECT_NEAR(fast, ref, 1e-6 * (1 + ref)) << i;
    EXPECT_EQ(magnetic, fast);
    const auto f = Decode_Reflection_Code(a.IREFS(i, 1));
    truth.push_back({f.h, f.k, f.l, 100.0 * ref});
  }
  // The moment at its true value scores its floor; a search from elsewhere comes back.
  ASSERT_EQ(Run_Magnetic(True_Ry, True_Rz, 0, 1, Magnetic_Intensity_File(truth)), -1);
  EXPECT_LT(Solution_RF2()[0], 0.1f);
  ASSERT_EQ(Run_Magnetic(0.5, 0.5, 30, 0, Magnetic_Intensity_File(truth)), -1);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  EXPECT_NEAR(ap.V(1, 7), True_Ry, 0.02);
  EXPECT_NEAR(ap.V(1, 8), True_Rz, 0.02);
  EXPECT_LT(Solution_RF2()[0], 1.0f);

  // The Monte Carlo search scores with the refinement's magnetic structure factor: its
  // best draw lies near the moment, in order with the other kept ones. The search takes its
  // seed from the clock, so the draws are enough for one of them to fall within 0.3 of the
  // moment in both components but once in some ten thousand runs (400 missed it once in a
  // few hundred).
  ASSERT_EQ(Run_Magnetic(0.5, 0.5, 1200, 0, Magnetic_Intensity_File(truth), 2), -1)
      << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  EXPECT_LE(Solution_RF2()[0], Solution_RF2()[1]);
  EXPECT_LE(Solution_RF2()[1], Solution_RF2()[2]);
  EXPECT_LT(Solution_RF2()[0], 15.0f);
  EXPECT_NEAR(ap.V(1, 7), True_Ry, 0.3);
  EXPECT_NEAR(ap.V(1, 8), True_Rz, 0.3);
}

// A phase of basis functions (Isy -2) with two coefficients annealed and two switched
// between real and imaginary: its intensity is the refinement's, and every cycle makes
// one evaluation per parameter and one per switch.
std::string Basis_Control_File() {
  return "COMM annealing of basis-function coefficients\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   1   0   1   0   0   0   0   0   0   0   0   0   0   2   3   0   0   0   0\n"
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "  1  0.10  1.00  1.00  1.00  1.00\n"
         "  2    !Number of refined parameters\n"
         "!-------\n"
         "Fe basis\n"
         "   1   0   0 0.0 0.0 0.0   1   4  -2   0   0         0.000   1   0   0\n"
         "P 1\n  1  1  1 -1  3\n  0 1 0\nSYMM x,y,z\nBASR 1 0 0 0 1 0 0 0 1\nBASI 0 0 0 0 0 0 0 0 0\n"
         "Fe1   MFE3 1 0 0.0 0.0 0.0 0.3 1.0 0.4 1.5 -2.0\n"
         "   0.0 0.0 0.0 0.0 0.0 0.0 11.0 21.0\n"
         " 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         " 100.0 0 0 0 0 0 1\n 0 0 0 0 0 0\n 0.0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " 5.0 6.0 7.0 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n"
         " 0.5 0.0 0.0\n 0 0 0\n"
         " 1 0.0 3.0 0.3 0 C2\n 2 -3.0 3.0 0.3 0 C3\n"
         "  20.0 0.85 0.001 1 0 1 12345\n 4 3 0 0 0\n 0 2\n 2 3\n";
}

TEST_F(Magnetic_Search, BasisFunctionPhaseWithRealImaginarySwitches) {
  std::vector<Reflection> placeholder;
  for (int h = 0; h <= 2; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l) placeholder.push_back({h, k, l, 10.0});
  Put("ir.pcr", Basis_Control_File());
  Put("ir.int", Magnetic_Intensity_File(placeholder));
  try {
    Run_Refinement({.Code = "ir"});
  } catch (const Stopped&) {
    FAIL() << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  }
  // 4 cycles of 2 moves and 2 switches.
  EXPECT_NE(Slurp("ir.out").find("     Num-RF-Evaluations:         16"), std::string::npos);
  for (int u : {1, 2}) EXPECT_TRUE(Symmetry_Of(1).Ci_Indicators[static_cast<std::size_t>(u)] == 0 ||
                                   Symmetry_Of(1).Ci_Indicators[static_cast<std::size_t>(u)] == 1);
  const Phase_Block blk = Phase_Reflection_Block(1, 1);
  Prepare_Anneal_Phase(1, 1, 0);
  Calc_Form_Factor_Table(1, 1, 0, blk.Top, blk.Bottom, Anneal_Setup().G);
  for (int flag : {0, 1}) {
    Symmetry_Of(1).Ci_Indicators[2] = flag;
    Strf_Mag_Phase view;
    Strf_Mag_Phase_From_Model(1, 1, view);
    view.Derivatives = false;
    ASSERT_EQ(view.Isy, -2);
    float cost = 0;
    Calc_Anneal_Cost(1, 1, 0, blk.Top, blk.Bottom, 1.0f, cost);   // refreshes the indicators
    auto& a = Dims().Arrays.Reflection_Arrays;
    for (int i = blk.Top; i >= blk.Bottom; i -= 5) {
      const auto H = Search_Scattering_Vector(1, i, 1);
      const double ss = static_cast<double>(a.REFS(i, 4, 1)) * a.REFS(i, 4, 1);
      const double ref = Calc_Strf_Magnetic_Basis(view, H, ss, a.IHKL(i, 1), nullptr, {}).fc2;
      double magnetic = 0;
      bool has = false;
      EXPECT_NEAR(Anneal_Intensity(1, 1, 0, blk.Top, i, magnetic, has), ref, 1e-6 * (1 + ref)) << i;
    }
  }
}

}  // namespace

namespace {

// A moment given by its modulus and two angles (Jbt -1): the search moves the angles.
std::string Spherical_Control_File(double phi, double theta) {
  char buf[4096];
  std::snprintf(buf, sizeof buf,
                "COMM annealing of a spherical moment against magnetic satellites\n"
                "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                "   1   0   1   0   0   0   0   0   0   0   0   0   0   2   3   0   0   0   0\n"
                "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                "   0   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0\n"
                "  1  0.10  1.00  1.00  1.00  1.00\n"
                "  2    !Number of refined parameters\n"
                "!-------\n"
                "Fe spherical moments\n"
                "   1   0   0 0.0 0.0 0.0  -1   4  -1   0   0         0.000   1   0   0\n"
                "P 1\n 1 1 1 1\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                "Fe1   MFE3 1 0 0.0 0.0 0.0 0.3 1.0 2.5 %.4f %.4f\n"
                "   0.0 0.0 0.0 0.0 0.0 0.0 11.0 21.0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.25\n 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                " 100.0 0 0 0 0 0 1\n 0 0 0 0 0 0\n 0.0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                " 5.0 6.0 7.0 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0\n 0 0 0 0 0\n"
                " 0.5 0.0 0.0\n 0 0 0\n"
                " 1 0.0 360.0 20.0 1 Rphi_Fe1\n 2 0.0 180.0 20.0 1 Rtheta_Fe1\n"
                "  20.0 0.85 0.001 3 2 0 12345\n 10 3 0 0 0\n 0 0\n",
                phi, theta);
  return buf;
}

}  // namespace

// The final report of the annealing of a phase of spherical moments lists the Fourier
// coefficient of each atom in crystallographic components (in this orthogonal cell the
// Cartesian ones: m (sin t cos p, sin t sin p, cos t)) with its magnetic phase, and keeps the
// real part with its deviations (those of the angles' spread, propagated) for the structure
// files.
TEST_F(Magnetic_Search, SphericalMomentsListTheirFourierCoefficients) {
  std::vector<Reflection> obs;
  for (int h = 0; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l) obs.push_back({h, k, l, 10.0 + 3.0 * (h + k * k + l)});
  Put("sp.pcr", Spherical_Control_File(40.0, 70.0));
  Put("sp.int", Magnetic_Intensity_File(obs));
  Reset_Magnetisation_Store();
  try {
    Run_Refinement({.Code = "sp"});
  } catch (const Stopped& s) {
    FAIL() << s.status << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  }
  const std::vector<std::string> out = Lines_Of("sp.out");
  const auto head = std::find(out.begin(), out.end(),
                              " => Crystallographic components of Fourier Coefficients of Magnetic Moments");
  ASSERT_NE(head, out.end());
  ASSERT_LT(head + 4, out.end());
  EXPECT_EQ(*(head - 1), "");
  EXPECT_EQ(*(head + 1), "");
  EXPECT_EQ(*(head + 2), "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
  EXPECT_EQ(*(head + 3), "");
  const std::string& line = *(head + 4);
  ASSERT_EQ(line.substr(0, 8), "     Fe1");
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const double m = ap.V(1, 6), phi = ap.V(1, 7) * M_PI / 180.0, theta = ap.V(1, 8) * M_PI / 180.0;
  auto R = [m](double p, double t) {
    return std::array<double, 3>{m * std::sin(t) * std::cos(p), m * std::sin(t) * std::sin(p), m * std::cos(t)};
  };
  const std::array<double, 3> want = R(phi, theta);
  std::istringstream fields(line.substr(11));
  std::array<double, 7> got{};
  for (double& v : got) fields >> v;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[static_cast<std::size_t>(c)], want[static_cast<std::size_t>(c)], 6e-5) << c;
  for (int c = 3; c < 6; ++c) EXPECT_EQ(got[static_cast<std::size_t>(c)], 0.0) << c;
  EXPECT_NEAR(got[6], 0.25, 1e-9);
  // The store: the same components, and deviations from the angles' spread by central
  // differences (per degree, with the deviations in degrees).
  const auto& sv = Dims().Arrays.Refinable_Parameters;
  const double sphi = sv.SVALX(1), stheta = sv.SVALX(2);
  EXPECT_GT(sphi + stheta, 0.0);
  const Magnetisation_Entry& e = Magnetisation_Store(1, 1);
  const double h = 1e-4 * M_PI / 180.0;
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(e.M[c], want[c], 1e-5) << c;
    const double dp = (R(phi + h, theta)[c] - R(phi - h, theta)[c]) / (2 * 1e-4);
    const double dt = (R(phi, theta + h)[c] - R(phi, theta - h)[c]) / (2 * 1e-4);
    EXPECT_NEAR(e.Sigma[c], std::hypot(dp * sphi, dt * stheta), 1e-4 * (1 + e.Sigma[c])) << c;
  }
}
