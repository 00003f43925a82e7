// The annealing search against the profile groups of a .spr file: a simulated case of our
// own, whose groups of overlapping reflections carry intensities computed from the true
// structure while the reflections' own observed intensities are all alike, is solved, and
// the listing ends with the observed and calculated groups of the best configuration.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "anneal_test_support.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/search_common.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/restraints_tail.h"

using namespace anneal_test;
using namespace rivano;

namespace {

struct Reflection {
  int h, k, l;
};

// The reflections of the integrated-intensity file, in its order.
std::vector<Reflection> File_Reflections() {
  std::vector<Reflection> r;
  for (int h = 0; h <= 3; ++h)
    for (int k = -4; k <= 4; ++k)
      for (int l = -4; l <= 4; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (h == 0 && (k < 0 || (k == 0 && l < 0))) continue;
        r.push_back({h, k, l});
      }
  return r;
}

// Every reflection observed alike: only the groups can tell the structure.
std::string Flat_Intensity_File() {
  std::string t = "Intensities all alike\n(3i4,2f10.2,i4)\n  1.0000  0  0\n";
  char buf[96];
  for (const Reflection& r : File_Reflections()) {
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%10.2f%10.2f%4d\n", r.h, r.k, r.l, 100.0, 3.0, 1);
    t += buf;
  }
  return t;
}

struct Group {
  int first, last;
  std::vector<double> w;
  double Io, v, bkg, x;
};

// Consecutive file reflections in groups of one, two and three, each reflection with a
// weight of its own; the observed intensity of a group is its weighted sum of the true
// intensities (times 100, any scale will do: it is fitted).
std::vector<Group> Groups() {
  const std::vector<Reflection> r = File_Reflections();
  std::vector<Group> g;
  int at = 1, size = 1;
  while (at <= static_cast<int>(r.size())) {
    Group x;
    x.first = at;
    x.last = std::min(at + size - 1, static_cast<int>(r.size()));
    x.Io = 0;
    for (int j = x.first; j <= x.last; ++j) {
      const double w = 0.5 + 0.125 * ((j * 7) % 5);
      x.w.push_back(w);
      const Reflection& f = r[static_cast<std::size_t>(j - 1)];
      x.Io += w * 100.0 * True_Intensity(f.h, f.k, f.l, true);
    }
    x.v = std::max(1.0, 0.03 * x.Io);
    x.bkg = 20.0 + g.size();
    x.x = 10.0 + 0.25 * g.size();
    g.push_back(x);
    at = x.last + 1;
    size = size % 3 + 1;
  }
  return g;
}

// The .spr file as the profile-matching run writes it: head, two headings, then per group
// its numbers, its four intensities and x, and its weights eight to a line after 24 blanks.
std::string Spr_File(const std::vector<Group>& groups) {
  char buf[256];
  std::string t = "! Npoi  Neff x-unit\n";
  std::snprintf(buf, sizeof buf, "%6d%6d%6d\n", static_cast<int>(groups.size()), groups.back().last, 0);
  t += buf;
  t += "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      2theta     2theta1     2theta2\n";
  t += "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions\n";
  int n = 0;
  for (const Group& g : groups) {
    ++n;
    std::snprintf(buf, sizeof buf, "%6d%6d%6d%6d%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f\n", n, 10 * n, g.first, g.last,
                  g.Io, g.v, 0.0, g.bkg, g.x, g.x - 0.1, g.x + 0.1);
    t += buf;
    for (std::size_t k = 0; k < g.w.size(); k += 8) {
      std::string l(24, ' ');
      for (std::size_t j = k; j < g.w.size() && j < k + 8; ++j) {
        std::snprintf(buf, sizeof buf, "%12.4f", g.w[j]);
        l += buf;
      }
      t += l + "\n";
    }
  }
  return t;
}

// The control file of the search with Ipr -2 and the name of the .spr file after the flags.
std::string Spr_Control_File(const Search_Options& o, const std::string& spr) {
  std::string t = Control_File(o);
  const std::string flags = "\n   0   0   1   0   2   0 ";
  const std::size_t at = t.find(flags);
  EXPECT_NE(at, std::string::npos);
  t.replace(at, flags.size(), "\n  -2   0   1   0   2   0 ");
  const std::size_t end = t.find('\n', at + 1);
  t.insert(end + 1, "!  File name (or filecode) of the *.spr file containing profile points information\n" + spr + "\n");
  return t;
}

class Profile_Groups_Search : public Search_Test {
 protected:
  int Run_Spr(const Search_Options& o, const std::vector<Group>& groups) {
    Put("sp.pcr", Spr_Control_File(o, "sp_groups.spr"));
    Put("sp.int", Flat_Intensity_File());
    Put("sp_groups.spr", Spr_File(groups));
    return Run_Code("sp");
  }
};

TEST_F(Profile_Groups_Search, FindsTheTrueConfigurationAndListsTheGroups) {
  const std::vector<Group> groups = Groups();
  ASSERT_GT(groups.size(), 100u);
  Search_Options o;
  ASSERT_EQ(Run_Spr(o, groups), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  EXPECT_EQ(Profile_Points().Profiles.size(), groups.size());
  EXPECT_LT(Fe_Error(), 0.005);
  EXPECT_TRUE(Screen_Has("<Rp-Factor(y)>")) << (sink_.lines.empty() ? "" : sink_.lines.back());
  // the best configuration reproduces the groups: an agreement factor near 0
  EXPECT_LT(Pcr_Model_State().Phases[0].Pp[0].R_Bragg, 0.5f);
  // the listing ends with the groups: x, observed and calculated with the background, and it
  const std::string out = Slurp("sp.out");
  const std::string head = "\n\n\n" + std::string(92, '-') +
                           "\n--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---\n" +
                           std::string(92, '-') + "\n\n\n";
  const std::size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  std::istringstream rows(out.substr(at + head.size()));
  std::size_t n = 0;
  double worst = 0;
  for (std::string l; n < groups.size() && std::getline(rows, l); ++n) {
    ASSERT_EQ(l.size(), 56u) << l;
    const Group& g = groups[n];
    double x = 0, obs = 0, calc = 0, bkg = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf %lf %lf", &x, &obs, &calc, &bkg), 4) << l;
    EXPECT_NEAR(x, g.x, 1e-4);
    EXPECT_NEAR(bkg, g.bkg, 1e-4);
    EXPECT_NEAR(obs, g.Io + g.bkg, 2e-3 * (g.Io + g.bkg) + 1e-3);
    worst = std::max(worst, std::fabs(calc - obs) / std::max(1.0, obs));
  }
  EXPECT_EQ(n, groups.size());
  EXPECT_LT(worst, 0.05);
}

// The cost against the groups, on a fixed FF: the agreement factor, the analytic scale that
// brings the calculated total onto the observed one, the reduced chi-square by weighting
// scheme (its divisor the number of groups less the varied parameters), and no search
// without groups.
TEST_F(Profile_Groups_Search, CostOfTheGroupsByWeightingScheme) {
  std::vector<Group> groups = Groups();
  Search_Options o;
  o.NumTemps = 0;
  ASSERT_EQ(Run_Spr(o, groups), -1);
  Profile_Points_State& pts = Profile_Points();
  ASSERT_FALSE(pts.Profiles.empty());
  // two groups only, FF of their reflections set by hand
  pts.Profiles.resize(2);
  pts.Profiles[0].Value1 = 30;   // Io
  pts.Profiles[0].Value2 = 4;    // v
  pts.Profiles[1].Value1 = 50;
  pts.Profiles[1].Value2 = 9;
  pts.Total = 80;
  pts.Mean = 6.5;
  auto& a = Dims().Arrays.Reflection_Arrays;
  const int top = Phase_Reflection_Block(1, 1).Top;
  for (const Profile_Point_Record& g : pts.Profiles)
    for (int k = 1; k <= g.N; ++k) a.FF(top - (g.First + k - 1) + 1, 1) = 10.0f;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  auto calc = [&](int g) {
    double t = 0;
    for (float w : pts.Profiles[static_cast<std::size_t>(g)].Intensity) t += w * 10.0;
    return t;
  };
  const double c0 = calc(0), c1 = calc(1);
  Run_Tail& tail = Restraints_Tail().Tail;
  tail.Nscalef = 0;
  Anneal_Setup().Chi_Square = false;
  pp.V(1, 1, 1) = 2.0f;
  float cost = Profile_Groups_Cost(1, 1, false);
  EXPECT_NEAR(cost, 100.0 * (std::fabs(30 - 2 * c0) + std::fabs(50 - 2 * c1)) / 80, 1e-3);
  EXPECT_NEAR(pts.Profiles[0].Value3, 2 * c0, 1e-3);
  // the analytic scale: the calculated total becomes the observed one
  tail.Nscalef = 1;
  Profile_Groups_Cost(1, 1, false);
  EXPECT_NEAR(pts.Profiles[0].Value3 + pts.Profiles[1].Value3, 80.0, 1e-3);
  EXPECT_NEAR(pp.V(1, 1, 1), 80.0 / (c0 + c1), 1e-5);
  // the reduced chi-square by Iwg, at scale 1: V is v̄, v + 0.04((Io + 2Ic)/3)^2, the
  // WGHT form (initial coefficients: (0.2 I')^2 + v with I' = (Io + 2Ic)/3), or v
  tail.Nscalef = 0;
  pp.V(1, 1, 1) = 1.0f;
  Anneal_Setup().Chi_Square = true;
  const int dof = 2 - Pcr_Model_State().Head.Nre;   // 3 parameters: the divisor is at least 1
  const double Io[2] = {30, 50}, v[2] = {4, 9}, Ic[2] = {c0, c1};
  auto chi = [&](auto variance) {
    double s = 0;
    for (int g = 0; g < 2; ++g) s += (Io[g] - Ic[g]) * (Io[g] - Ic[g]) / variance(g);
    return s / std::max(dof, 1);
  };
  struct Case {
    int iwg;
    std::function<double(int)> V;
  };
  const Case cases[] = {
      {1, [&](int) { return 6.5; }},
      {2, [&](int g) { return v[g] + 0.04 * std::pow((Io[g] + 2 * Ic[g]) / 3, 2); }},
      {3, [&](int g) { return std::pow(0.2 * (Io[g] + 2 * Ic[g]) / 3, 2) + v[g]; }},
      {0, [&](int g) { return v[g]; }},
  };
  for (const Case& c : cases) {
    pcr::Pat(1).Iwg = c.iwg;
    const float chi2 = Profile_Groups_Cost(1, 1, false);
    EXPECT_NEAR(chi2, chi(c.V), 1e-4 * chi(c.V)) << "Iwg " << c.iwg;
  }
  // the live plot: one point per group at its abscissa
  Profile_Groups_Cost(1, 1, true);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  EXPECT_EQ(Anneal_Setup().Plot_Points, 2);
  EXPECT_FLOAT_EQ(pa.Y(2, 1), 50.0f);
  EXPECT_FLOAT_EQ(pa.YC(2, 1), pts.Profiles[1].Value3);
  EXPECT_FLOAT_EQ(pa.TXV(2, 1), pts.Profiles[1].Value5);
  // no group read: the phase is not scored against nothing
  EXPECT_TRUE(Anneal_Cost_Refusal(1, 1).empty());
  pts.Profiles.clear();
  EXPECT_NE(Anneal_Cost_Refusal(1, 1).find("No profile group was read from the .spr file"), std::string::npos);
}

}  // namespace
