// The annealing of a phase given by a magnetic space group (Jbt 10, Isy 2): the nuclear and
// magnetic intensities the cost computes are those of the refinement's structure factor of
// the same phase, and a search from elsewhere finds the moment that made the observations.
#include <cmath>
#include <cstdio>

#include "anneal_test_support.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/search_strf.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/reflection_code.h"
#include "refine/sfac/model_strf.h"

using namespace anneal_test;
using namespace rivano;

namespace {

// The moment components, in the slots of parameters 1 and 2, from which the observations are
// calculated and against which the search result is compared.
constexpr double True_Rx = 1.5, True_Ry = 0.5;

// The arguments rx and ry are the starting values of the two moment components coded 11.00 and
// 21.00, which makes them parameters 1 and 2; the third component, 0.8, has code 0 and stays
// fixed. The last lines give their ranges, 0 to 3 for the first and -3 to 3 for the second, so a
// start has to lie inside these.
std::string Group_Control_File(double rx, double ry, int numtemps, int initconf) {
  char buf[4096];
  // The text holds four conversions, filled in the order rx, ry, numtemps, initconf. A longer text
  // must still fit buf, since snprintf cuts off what does not.
  std::snprintf(buf, sizeof buf,
                "COMM annealing of a moment on a magnetic space group\n"
                "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                "   1   0   1   0   0   0   0   0   0   0   0   0   0   2   3   0   0   0   0\n"
                "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                "   0   0   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0\n"
                "  1  0.10  1.00  1.00  1.00  1.00\n"
                "  2    !Number of refined parameters\n"
                "!-------\n"
                "Fe oxide on its magnetic group\n"
                "   2   0   0 0.0 0.0 0.0  10   4   2   0   0         0.000   0   0   1\n"
                "   0   0   0   0   0   0  1.0000  1.0000  1.0000  0.0000    0      0      0      0\n"
                "Pmm'm'  number: 47.252     <--Magnetic Space Group\n"
                "!Nsym Cen N_Clat N_Ant\n  4  2  0  0\n"
                "OP x,y,z,+1\nOP -x,-y,z,-1\nOP -x,y,-z,-1\nOP x,-y,-z,+1\n"
                "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc\n"
                "Fe1   MFE3   1  0   0.10000   0.20000   0.30000   0.30000   1.00000    3    0\n"
                "             0.00      0.00      0.00      0.00      0.00\n"
                "   %.5f   %.5f   0.80000   0.00000   0.00000   0.00000   0.00000\n"
                "     11.00     21.00      0.00      0.00      0.00      0.00      0.00\n"
                "   0.00300   0.00200   0.00150   0.00000   0.00040   0.00000\n"
                "      0.00      0.00      0.00      0.00      0.00      0.00\n"
                "O1    O      0  0   0.25000   0.10000   0.40000   0.50000   1.00000    0    0\n"
                "              0.00      0.00      0.00      0.00      0.00\n"
                " 100.0 0.0 0.0 0.0 0.0 0.0 0\n 0.0 0.0 0.0 0.0 0.0 0.0\n"
                " 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                " 5.0 6.0 7.0 90 90 90\n 0.0 0.0 0.0 0 0 0\n 0.0 0.0 0.0 0.0 0.0\n 0.0 0.0 0.0 0.0 0.0\n"
                " 1 0.0 3.0 0.3 0 Rx_Fe1\n 2 -3.0 3.0 0.3 0 Ry_Fe1\n"
                "  20.0 0.85 0.001 %d 2 %d 12345\n 30 3 0 0 0\n 0 0\n",
                rx, ry, numtemps, initconf);
  return buf;
}

struct Reflection {
  int h, k, l;
  double I;
};

// The columns written below have to keep the widths of the format in the second line,
// (3i4,2f10.2,i4,3f8.4).
std::string Intensities(const std::vector<Reflection>& r) {
  std::string t = "Reflections of a magnetic-space-group phase, of our own\n(3i4,2f10.2,i4,3f8.4)\n  1.2000  0  0\n";
  char buf[128];
  for (const Reflection& x : r) {
    // The error is 3 % of the intensity but at least 0.5: an intensity of 10 gets 0.5, one of 100
    // gets 3.0. The floor keeps weak and zero reflections from having a vanishing error.
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%10.2f%10.2f%4d  0.0000  0.0000  0.0000\n", x.h, x.k, x.l, x.I,
                  std::max(0.5, 0.03 * x.I), 1);
    t += buf;
  }
  return t;
}

class Group_Search : public Search_Test {
 protected:
  // Returns -1 when the run comes to its end and the status when it is stopped. Both files are
  // written anew and the sink emptied first, so messages read afterwards belong to this run. The
  // model and reflections it leaves are what the test then reads.
  int Run_Group(double rx, double ry, int numtemps, int initconf, const std::string& intensities) {
    Put("gr.pcr", Group_Control_File(rx, ry, numtemps, initconf));
    Put("gr.int", intensities);
    sink_.lines.clear();
    sink_.boxes.clear();
    try {
      Run_Refinement({.Code = "gr"});
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
};

TEST_F(Group_Search, IntensityIsTheRefinementsAndTheSearchFindsTheMoment) {
  std::vector<Reflection> placeholder;
  // 3 x 4 x 4 index triples without 0 0 0 make 47 reflections. Their common intensity of 10 only
  // brings the list into the run; the calculated values compared below do not come from it.
  for (int h = 0; h <= 2; ++h)
    for (int k = 0; k <= 3; ++k)
      for (int l = 0; l <= 3; ++l)
        if (h + k + l > 0) placeholder.push_back({h, k, l, 10.0});
  ASSERT_EQ(Run_Group(True_Rx, True_Ry, 0, 1, Intensities(placeholder)), -1)
      << (sink_.boxes.empty() ? "" : sink_.boxes.back()) << Slurp("gr.out").substr(0, 4000) << [&] {
           std::string t;
           for (const auto& l : sink_.lines) t += l + "\n";
           return t;
         }();
  const Phase_Block blk = Phase_Reflection_Block(1, 1);
  // A merged or dropped reflection would show here, before the loop relies on the block.
  ASSERT_EQ(blk.Count, static_cast<int>(placeholder.size()));
  // The true moment, as the observations are made from it.
  Pcr_Model_State().Atom_Parameters.V(1, 6) = static_cast<float>(True_Rx);
  Pcr_Model_State().Atom_Parameters.V(1, 7) = static_cast<float>(True_Ry);
  Prepare_Anneal_Phase(1, 1, 0);
  float cost = 0;
  // The cost value is not checked here, so 1 serves where an observed sum would be passed.
  Calc_Anneal_Cost(1, 1, 0, blk.Top, blk.Bottom, 1.0f, cost);
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, views, model);
  // Only values are compared, so neither part needs its derivatives.
  views.Nuclear.Derivatives = views.Magnetic.Derivatives = false;
  auto& a = Dims().Arrays.Reflection_Arrays;
  std::vector<Reflection> truth;
  int with_moment = 0;
  // The block runs downwards from Top to Bottom, both included.
  for (int i = blk.Top; i >= blk.Bottom; --i) {
    Strf_Reflection r;
    r.Ipat = 1;
    r.Iref = i;
    r.Hkl = Search_Scattering_Vector(1, i, 1, &r.Hkl_Int);
    // The cast makes the product a double one, as the field expects.
    r.Ss = static_cast<double>(a.REFS(i, 4, 1)) * a.REFS(i, 4, 1);
    r.Ihkl = a.IHKL(i, 1);
    const Reflection_Strf_Result ref = Calc_Reflection_Strf(model, r, Strf_Road::Refinement, {}, false);
    ASSERT_TRUE(ref.Computed);
    double magnetic = 0;
    bool has = false;
    const double fast = Anneal_Intensity(1, 1, 0, blk.Top, i, magnetic, has);
    EXPECT_TRUE(has);
    // The tolerance is absolute near zero and relative for large values: 1e-6 at 0, about 1e-3 at
    // 1000.
    EXPECT_NEAR(fast, ref.fc2, 1e-6 * (1 + ref.fc2)) << i;
    EXPECT_NEAR(magnetic, ref.Magnetic_Part, 1e-6 * (1 + ref.Magnetic_Part)) << i;
    with_moment += ref.Magnetic_Part > 1e-3;
    const auto f = Decode_Reflection_Code(a.IREFS(i, 1));
    // The indices come from the reflection's own code, so the list follows the block's order and
    // not that of the placeholder. The factor 100 matches the scale of 100.0 in the control file.
    truth.push_back({f.h, f.k, f.l, 100.0 * ref.fc2});
  }
  // Without enough magnetic reflections the comparisons above could pass on zeros alone.
  EXPECT_GT(with_moment, 5);
  // The true moment scores its floor; a search from elsewhere comes back to it.
  ASSERT_EQ(Run_Group(True_Rx, True_Ry, 0, 1, Intensities(truth)), -1);
  // The intensities were rounded to two decimals in the file, so the score is small but need not
  // be zero.
  EXPECT_LT(Solution_RF2()[0], 0.1f);
  // Both components start far off, the second with the opposite sign.
  ASSERT_EQ(Run_Group(0.3, -2.0, 30, 0, Intensities(truth)), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  EXPECT_LT(Solution_RF2()[0], 1.0f);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  // Magnitudes are compared, so a second component of -0.48 counts as found just as 0.48 does.
  EXPECT_NEAR(std::fabs(ap.V(1, 6)), True_Rx, 0.05);
  EXPECT_NEAR(std::fabs(ap.V(1, 7)), True_Ry, 0.05);
}

}  // namespace
