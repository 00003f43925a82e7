#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "lib/reflections/reflections.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/text/fixed_text.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/lp_factor.h"
#include "refine/reflections/reflection_list_generation.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

using reflections_test::Cell;
using reflections_test::Group;

// A 2theta pattern 1-100 degrees at 1.5406 A, no peak width (so no margin), one wavelength.
Generation_Setup Cw_Setup(const std::string& symbol, const std::array<float, 6>& c) {
  Generation_Setup g;
  g.Pattern.Uni = 0;
  g.Pattern.Xmin = 1.0f;
  g.Pattern.Step = 0.05f;
  g.Pattern.Xmax = 100.0f;
  g.Pattern.Lambda = {1.5406f, 0.0f};
  g.Phase.Group = Group(symbol);
  g.Phase.Symbol = symbol;
  g.Phase.Cell = Cell(c[0], c[1], c[2], c[3], c[4], c[5]);
  g.Phase.P[1] = 1.0f;
  return g;
}

class Generation : public reflections_test::Reflections_Test {
 protected:
  int Generate(Generation_Setup& g, int phase = 1, int p = 1, int max_reflt = 4000) {
    Generate_Reflections_Laue(g, p, max_reflt, phase);
    return Reflection_Count()(phase, p);
  }
};

struct Laue_Case {
  const char* symbol;
  std::array<float, 6> cell;
  int count;      // reflections of the asymmetric unit
  int mult_sum;   // with their multiplicities
};

// Reference values: refine/reflections/tests/data/laue_counts.py (cctbx).
const Laue_Case kLaue[] = {
    {"P -1", {5.1f, 6.2f, 7.3f, 80.0f, 95.0f, 105.0f}, 447, 894},
    {"P 1 2/m 1", {5.1f, 6.2f, 7.3f, 90.0f, 103.0f, 90.0f}, 258, 908},
    {"C 1 2/c 1", {9.1f, 6.2f, 7.3f, 90.0f, 110.0f, 90.0f}, 200, 746},
    {"P n m a", {5.5f, 7.7f, 5.4f, 90.0f, 90.0f, 90.0f}, 127, 802},
    {"F d d d", {8.1f, 9.3f, 10.7f, 90.0f, 90.0f, 90.0f}, 109, 752},
    {"P 4/m", {5.3f, 5.3f, 7.1f, 90.0f, 90.0f, 90.0f}, 119, 822},
    {"I 41/a m d", {4.6f, 4.6f, 8.9f, 90.0f, 90.0f, 90.0f}, 34, 344},
    {"R -3", {5.0f, 5.0f, 13.6f, 90.0f, 90.0f, 120.0f}, 70, 404},
    {"P -3 m 1", {4.3f, 4.3f, 6.1f, 90.0f, 90.0f, 120.0f}, 56, 426},
    {"P 63/m", {6.4f, 6.4f, 4.9f, 90.0f, 90.0f, 120.0f}, 69, 700},
    {"P 6/m m m", {3.9f, 3.9f, 5.2f, 90.0f, 90.0f, 120.0f}, 27, 286},
    {"P a -3", {5.4f, 5.4f, 5.4f, 90.0f, 90.0f, 90.0f}, 27, 480},
    {"I a -3 d", {12.3f, 12.3f, 12.3f, 90.0f, 90.0f, 90.0f}, 83, 3050},
    {"F m -3 m", {4.05f, 4.05f, 4.05f, 90.0f, 90.0f, 90.0f}, 6, 64},
};

TEST_F(Generation, CountsMultiplicitiesPositionsAndOrderForEveryLaueClass) {
  for (const Laue_Case& lc : kLaue) {
    SCOPED_TRACE(lc.symbol);
    Reflection_Count() = Reflection_Counts{};
    Generation_Setup g = Cw_Setup(lc.symbol, lc.cell);
    const int n = Generate(g);
    ASSERT_EQ(n, lc.count);
    int mult = 0;
    float last = 0.0f;
    for (int i = 1; i <= n; ++i) {
      mult += A().MLT(i, 1);
      const Reflection_Code_Fields f = Code(i, 1);
      EXPECT_EQ(f.phase, 1);
      EXPECT_EQ(f.wavelength, 1);
      EXPECT_EQ(A().IHKL(i, 1), 0);
      const float s = gemlat::Calc_SinTh_Lda({float(f.h), float(f.k), float(f.l)}, g.Phase.Cell);
      const float tth = 2.0f * std::asin(s * 1.5406f) * 57.29578f;
      EXPECT_NEAR(A().REFS(i, 2, 1), tth, 2e-3f);
      EXPECT_NEAR(A().REFS(i, 4, 1), s * s * 1.5406f * 1.5406f, 1e-5f);
      EXPECT_GE(A().REFS(i, 2, 1), last);   // sorted by position
      last = A().REFS(i, 2, 1);
    }
    EXPECT_EQ(mult, lc.mult_sum);
  }
  EXPECT_TRUE(Listing_Has(" => The number of reflections generated is:      6"));
  EXPECT_TRUE(Listing_Has(" => Laue symmetry m-3m  will be used to generate HKL for pattern#   1"));
}

// Reference values: refine/reflections/tests/data/lp_check.py (pymatgen's XRD calculator on
// a primitive cubic cell with one atom): 2theta and the Lorentz-polarization factor times
// the multiplicity, relative to the first peak, of an unpolarised X-ray beam.
TEST_F(Generation, PositionsAndLorentzPolarizationWeightsOfAnXRayPattern) {
  struct Peak {
    float two_theta, weight;
    int mult;
  };
  const Peak peaks[] = {{26.5871f, 1.000000f, 6},  {37.9535f, 0.927382f, 12}, {46.9399f, 0.384159f, 8},
                        {54.7588f, 0.202935f, 6},  {61.8829f, 0.616412f, 24}, {68.5598f, 0.494588f, 24},
                        {81.1389f, 0.182195f, 12}};
  Generation_Setup g = Cw_Setup("P m -3 m", {3.35f, 3.35f, 3.35f, 90, 90, 90});
  g.Pattern.Xmin = 10.0f;
  g.Pattern.Xmax = 90.0f;
  g.Pattern.LP.Cthm = 1.0f;   // 1 + cos^2(2theta): no monochromator
  const int n = Generate(g);
  ASSERT_GE(n, 7);
  const float base = A().REFS(1, 3, 1) * static_cast<float>(A().MLT(1, 1));
  for (int i = 1; i <= 7; ++i) {
    const Peak& pk = peaks[i - 1];
    EXPECT_NEAR(A().REFS(i, 2, 1), pk.two_theta, 2e-3f) << i;
    EXPECT_EQ(A().MLT(i, 1), pk.mult) << i;
    EXPECT_NEAR(A().REFS(i, 3, 1) * static_cast<float>(A().MLT(i, 1)) / base, pk.weight, 2e-5f) << i;
  }
}

TEST_F(Generation, TwoWavelengthsGiveTwoEntriesPerReflectionAndPhasesFollowEachOther) {
  Generation_Setup g = Cw_Setup("F m -3 m", {4.05f, 4.05f, 4.05f, 90, 90, 90});
  g.Pattern.Lambda = {1.5406f, 1.5444f};
  const int n1 = Generate(g, 1);
  // Six reflections; (6 2 0)-type ones near the top may exist for one wavelength only.
  ASSERT_GE(n1, 11);
  std::map<std::tuple<int, int, int>, std::set<int>> waves;
  for (int i = 1; i <= n1; ++i) {
    const auto f = Code(i, 1);
    waves[{f.h, f.k, f.l}].insert(f.wavelength);
  }
  EXPECT_EQ(waves.size(), 6u);
  for (const auto& [hkl, w] : waves) EXPECT_TRUE(w.count(2) == 1);
  // Equal wavelengths (within 1e-6) are one wavelength. Phase 9 follows phase 1 in the
  // arrays and gets negative codes that still read back as phase 9.
  g.Pattern.Lambda = {1.5406f, 1.5406f};
  const int n9 = Generate(g, 9);
  EXPECT_EQ(n9, 6);
  for (int i = n1 + 1; i <= n1 + n9; ++i) {
    EXPECT_LT(A().IREFS(i, 1), 0);
    EXPECT_EQ(Code(i, 1).phase, 9);
  }
}

// A profile-matching phase without atoms estimates its starting intensities from the observed
// counts; the second-wavelength twin of a reflection shares the first wavelength's estimate,
// whatever the counts at its own position (one intensity per reflection from the start).
TEST_F(Generation, SecondWavelengthTwinSharesTheStartingEstimate) {
  Generation_Setup g = Cw_Setup("F m -3 m", {4.05f, 4.05f, 4.05f, 90, 90, 90});
  g.Pattern.Lambda = {1.5406f, 1.5444f};
  g.Pattern.UVW[0] = {0.0f, 0.0f, 0.01f};
  g.Phase.Jbt = 2;
  std::vector<float> y(1981), bk(1981, 20.0f);
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = 100.0f + static_cast<float>((i * 37) % 101) * 10.0f;
  g.Pattern.Y = y;
  g.Pattern.BK = bk;
  const int n = Generate(g, 1);
  std::map<std::tuple<int, int, int>, std::map<int, float>> ff;
  for (int i = 1; i <= n; ++i) {
    const auto f = Code(i, 1);
    ff[{f.h, f.k, f.l}][f.wavelength] = A().FF(i, 1);
  }
  int pairs = 0;
  for (const auto& [hkl, by_wave] : ff) {
    if (by_wave.size() != 2) continue;
    EXPECT_GT(by_wave.at(1), 0.001f);
    EXPECT_EQ(by_wave.at(2), by_wave.at(1)) << std::get<0>(hkl) << " " << std::get<1>(hkl) << " " << std::get<2>(hkl);
    ++pairs;
  }
  EXPECT_GE(pairs, 5);
}

TEST_F(Generation, IndicesBeyond127AreListed) {
  // c = 150 A at 0.5 A to 2theta 30: l reaches 155.
  Generation_Setup g = Cw_Setup("P m m m", {3.0f, 3.0f, 150.0f, 90, 90, 90});
  g.Pattern.Lambda = {0.5f, 0.0f};
  g.Pattern.Xmax = 30.0f;
  const int n = Generate(g);
  int lmax = 0;
  for (int i = 1; i <= n; ++i) lmax = std::max(lmax, Code(i, 1).l);
  EXPECT_GE(lmax, 150);
  EXPECT_LE(lmax, 155);
  EXPECT_FALSE(Listing_Has("not listed"));
}

TEST_F(Generation, SatellitesOriginVectorsAndDuplicates) {
  Generation_Setup g = Cw_Setup("P m m m", {4.0f, 5.0f, 6.0f, 90, 90, 90});
  g.Pattern.Xmax = 40.0f;
  g.Phase.K = {{0.5f, 0.0f, 0.0f}};
  g.Phase.Irf = -1;
  g.Pattern.Zero = 2.0f;
  const int n = Generate(g);
  ASSERT_GT(n, 0);
  bool origin = false;
  std::set<std::tuple<int, int, int>> seen;
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(A().IHKL(i, 1), 1);   // only satellites with Irf = -1
    const auto f = Code(i, 1);
    if (f.h == 0 && f.k == 0 && f.l == 0) {
      origin = true;
      EXPECT_EQ(A().MLT(i, 1), 2);
    }
    // (1 0 0) - k = (0.5 0 0) ... the satellite -H + k of (1 0 0) is -k: a duplicate.
    EXPECT_FALSE(f.h == -1 && f.k == 0 && f.l == 0);
    seen.insert({f.h, f.k, f.l});
  }
  EXPECT_TRUE(origin);
  // With vectors, entries beyond the measured range are kept: the zero shift moves the
  // top reflections above 40 degrees.
  bool beyond = false;
  for (int i = 1; i <= n; ++i) beyond = beyond || A().REFS(i, 2, 1) + 2.0f > 40.0f;
  EXPECT_TRUE(beyond);
}

TEST_F(Generation, LayeredPhaseSkipsAndWeightsTheStackingAxis) {
  Generation_Setup g = Cw_Setup("P m m m", {3.0f, 3.5f, 12.0f, 90, 90, 90});
  g.Phase.Layer_Axis = 3;
  g.Phase.Layer_Order = 3;
  const int n = Generate(g);
  bool l6 = false, h01 = false;
  for (int i = 1; i <= n; ++i) {
    const auto f = Code(i, 1);
    if (f.h == 0 && f.k == 0) {
      EXPECT_EQ(f.l % 3, 0) << f.l;
      if (f.l == 6) {
        l6 = true;
        const float sin2 = A().REFS(i, 4, 1);
        const float lp = Calc_LP_Factor(g.Pattern.LP, 1, sin2, std::sqrt(sin2), std::sqrt(1 - sin2),
                                        A().REFS(i, 2, 1), 1);
        EXPECT_NEAR(A().REFS(i, 3, 1), 3.0f * lp, 1e-4f * lp);
      }
    }
    if (f.h == 1 && f.k == 0 && f.l == 1) h01 = true;
  }
  EXPECT_TRUE(l6);
  EXPECT_TRUE(h01);
}

TEST_F(Generation, SymmetryOfMagneticAndExplicitPhases) {
  // A magnetic phase uses the centric group of its lattice and Laue class; m-3m included.
  Generation_Setup g = Cw_Setup("F d -3 m", {8.4f, 8.4f, 8.4f, 90, 90, 90});
  g.Phase.Magnetic_Marker = true;
  g.Phase.Jbt = 10;
  EXPECT_EQ(Run([&] { Generate(g); }), "");
  EXPECT_TRUE(Listing_Has(" => Only Lattice reflection conditions are considered (magnetic phase)"));
  // (2 0 0) is absent in F d -3 m but allowed by the F lattice.
  bool h200 = false;
  for (int i = 1; i <= Reflection_Count()(1, 1); ++i) {
    const auto f = Code(i, 1);
    h200 = h200 || (f.h == 2 && f.k == 0 && f.l == 0) || (f.h == 0 && f.k == 0 && f.l == 2);
  }
  EXPECT_TRUE(h200);

  // Every spaced Laue symbol builds a group with its usual lattice.
  for (const auto& [lat, laue] : std::vector<std::pair<std::string, std::string>>{
           {"P", "-1"}, {"C", "2/m"}, {"F", "mmm"}, {"I", "4/m"}, {"P", "4/mmm"}, {"R", "-3"},
           {"R", "-3m"}, {"P", "6/m"}, {"P", "6/mmm"}, {"P", "m-3"}, {"F", "m-3m"}}) {
    gemlat::Space_Group_Type G;
    gemlat::Set_SpaceGroup(lat + Laue_Spaced_Symbol(laue), G);
    EXPECT_FALSE(gemlat::Symmetry_Error) << lat << Laue_Spaced_Symbol(laue);
  }

  // An explicit P 1 of a magnetic job becomes P -1, and stays so.
  Reflection_Count() = Reflection_Counts{};
  Generation_Setup p1 = Cw_Setup("P 1", {5, 6, 7, 90, 90, 90});
  p1.Phase.Isy = 1;
  p1.Phase.Jbt = 1;
  Generate(p1);
  EXPECT_EQ(std::string(ftext::Trim(p1.Phase.Symbol)), "P -1");

  // A symbol the library refuses stops the run instead of generating on an empty group.
  Reflection_Count() = Reflection_Counts{};
  Generation_Setup bad = Cw_Setup("P m m m", {5, 6, 7, 90, 90, 90});
  bad.Phase.Isy = 1;
  bad.Phase.Symbol = "Q 9 z";
  EXPECT_EQ(Run([&] { Generate(bad); }), "Error in the symmetry used to generate reflections");
  EXPECT_EQ(Reflection_Count()(1, 1), 0);
}

TEST_F(Generation, SpecialReflectionsGetTheirOwnParameters) {
  Generation_Setup g = Cw_Setup("F m -3 m", {4.05f, 4.05f, 4.05f, 90, 90, 90});
  g.Phase.Special = {{1, 1, 1, 0}, {2, 2, 0, 0}};
  g.Phase.Last_Further_Index = 97;
  g.Phase.Special_Offset = 5;   // one special reflection of an earlier phase
  const int n = Generate(g);
  int marked = 0;
  for (int i = 1; i <= n; ++i) {
    const auto f = Code(i, 1);
    if (f.h == 1 && f.k == 1 && f.l == 1) {
      EXPECT_EQ(A().ICOD(i, 1), 97 + 1 + 5);
      EXPECT_EQ(A().SPEC_REF(i, 1), Logical_True);
      ++marked;
    } else if (f.h == 2 && f.k == 2 && f.l == 0) {
      EXPECT_EQ(A().ICOD(i, 1), 5 + 97 + 1 + 5);
      ++marked;
    } else {
      EXPECT_EQ(A().SPEC_REF(i, 1), Logical_False);
    }
  }
  EXPECT_EQ(marked, 2);
}

TEST_F(Generation, TooManyReflectionsWarnsAtTheLibraryCapAndStops) {
  Generation_Setup g = Cw_Setup("P -1", {5.1f, 6.2f, 7.3f, 80, 95, 105});
  EXPECT_EQ(Run([&] { Generate(g, 1, 1, 100); }), "Too many reflections");
  EXPECT_TRUE(Listing_Has("the generation stopped at     100 reflections"));
  EXPECT_TRUE(Listing_Has(" 100  Too many reflections"));
}

TEST_F(Generation, LimitsOfTimeOfFlightEnergyAndUserDmin) {
  // TOF-min 5000 with Dtt1 10000: d0 = 0.5 and dmin = 0.42; with 20000, 0.2.
  for (const auto& [dtt1, dmin] : std::vector<std::pair<float, const char*>>{{10000.0f, "0.4200"},
                                                                             {20000.0f, "0.2000"},
                                                                             {50000.0f, "0.1000"}}) {
    Reflection_Count() = Reflection_Counts{};
    Generation_Setup g = Cw_Setup("F m -3 m", {4.05f, 4.05f, 4.05f, 90, 90, 90});
    g.Pattern.Uni = 1;
    g.Pattern.Xmin = 5000.0f;
    g.Pattern.Xmax = 30000.0f;
    g.Pattern.Step = 10.0f;
    g.Pattern.Dtt1 = dtt1;
    Generate(g);
    EXPECT_TRUE(Listing_Has(std::string(" A   and      dmin:  ") + dmin + " A")) << dtt1;
    const int n = Reflection_Count()(1, 1);
    for (int i = 1; i <= n; ++i) {
      EXPECT_GE(A().REFS(i, 2, 1), dtt1 * std::stof(dmin) - 1.0f);
      EXPECT_LE(A().REFS(i, 2, 1), 30000.0f);
      EXPECT_NEAR(A().REFS(i, 2, 1), dtt1 * A().REFS(i, 4, 1), 0.05f);
    }
  }
  // A user d-min of 1.2 A in 2theta cuts the list and reports the new upper limit.
  Reflection_Count() = Reflection_Counts{};
  Generation_Setup g = Cw_Setup("F m -3 m", {4.05f, 4.05f, 4.05f, 90, 90, 90});
  g.Phase.Dmin_User = 1.2f;
  const int n = Generate(g);
  for (int i = 1; i <= n; ++i) EXPECT_GT(0.5f / std::sqrt(A().REFS(i, 4, 1)) * 1.5406f, 1.2f);
  EXPECT_TRUE(Listing_Has("2Theta(max) =      79.8697"));
  EXPECT_TRUE(Listing_Has(" => The effective number of generated reflections is: "));
  // Energy: E = Dtt1/d between 10 and 60 keV.
  Reflection_Count() = Reflection_Counts{};
  Generation_Setup e = Cw_Setup("F m -3 m", {4.05f, 4.05f, 4.05f, 90, 90, 90});
  e.Pattern.Uni = 2;
  e.Pattern.Xmin = 10.0f;
  e.Pattern.Xmax = 60.0f;
  e.Pattern.Dtt1 = 12.398f / (2.0f * std::sin(5.0f / 57.29578f));
  const int ne = Generate(e);
  ASSERT_GT(ne, 0);
  for (int i = 1; i <= ne; ++i) {
    EXPECT_GE(A().REFS(i, 2, 1), 10.0f);
    EXPECT_LE(A().REFS(i, 2, 1), 60.0f);
  }
}

// ---- one entry

class Entry : public reflections_test::Reflections_Test {};

TEST_F(Entry, ThompsonCoxHastingsWidthsOfA2ThetaEntry) {
  Generation_Setup g = Cw_Setup("P m m m", {4, 4, 4, 90, 90, 90});
  g.Phase.Npr = 7;
  g.Pattern.UVW[0] = {0.02f, -0.01f, 0.005f};
  g.Pattern.Xp = 0.01f;
  g.Pattern.Yp = 0.03f;
  g.Phase.P[34] = 0.001f;   // GauSiz
  Entry_Candidate c;
  c.v = {1, 1, 0};
  c.s = gemlat::Calc_SinTh_Lda(c.v, g.Phase.Cell);
  const Entry_Position pos = Reflection_Entry_Position(g, c, 1);
  ASSERT_TRUE(pos.Valid);
  A().MLT(1, 1) = 12;
  bool zero = false;
  Fill_Reflection_Entry(g, c, pos, 1, 1, 1, zero);
  const double th = std::asin(c.s * 1.5406);
  const double t = std::tan(th), co = std::cos(th);
  const double hg = std::sqrt(0.02 * t * t - 0.01 * t + 0.005 + 0.001 / (co * co));
  const double hl = 0.03 / co;
  EXPECT_NEAR(A().HALFG(1, 1), hg, 1e-5);
  EXPECT_NEAR(A().HALFL(1, 1), hl, 1e-5);
  float H = 0, eta = 0;
  Calc_TCH_Fwhm_Eta(A().HALFG(1, 1), A().HALFL(1, 1), H, eta);
  EXPECT_FLOAT_EQ(A().REFS(1, 1, 1), H);
  EXPECT_FLOAT_EQ(A().GAM(1, 1), eta);
  EXPECT_NEAR(A().REFS(1, 2, 1), 2 * th * 57.29578, 1e-3);

  // Displacement: SySin times sin(2theta), SyCos times cos(theta) or, flagged, cos(2theta).
  g.Pattern.SySin = 0.1f;
  g.Pattern.SyCos = 0.2f;
  g.Pattern.Zero = 0.05f;
  const Entry_Position p1 = Reflection_Entry_Position(g, c, 1);
  EXPECT_NEAR(p1.X - p1.X0, 0.05 + 0.1 * std::sin(2 * th) + 0.2 * std::cos(th), 1e-5);
  g.Pattern.Cos_2Theta = true;
  const Entry_Position p2 = Reflection_Entry_Position(g, c, 1);
  EXPECT_NEAR(p2.X - p2.X0, 0.05 + 0.1 * std::sin(2 * th) + 0.2 * std::cos(2 * th), 1e-5);

  // Backscattering: sin^2(theta) = 1 gives no entry, just below it does. A negative sum
  // under the root gives a width of 0.
  c.s = 1.0f / 1.5406f;
  EXPECT_FALSE(Reflection_Entry_Position(g, c, 1).Valid);
  c.s = 0.9999f / 1.5406f;
  EXPECT_TRUE(Reflection_Entry_Position(g, c, 1).Valid);
  g.Phase.Npr = 5;
  g.Pattern.UVW[0] = {0.0f, 0.0f, -1.0f};
  g.Phase.P[34] = 0.0f;
  c.s = 0.2f;
  Fill_Reflection_Entry(g, c, Reflection_Entry_Position(g, c, 1), 1, 1, 1, zero);
  EXPECT_EQ(A().REFS(1, 1, 1), 0.0f);
}

TEST_F(Entry, StartingIntensityOfProfileMatching) {
  Generation_Setup g = Cw_Setup("P m m m", {4, 4, 4, 90, 90, 90});
  g.Phase.Jbt = 2;
  g.Pattern.UVW[0] = {0.0f, 0.0f, 0.01f};
  const std::vector<float> y(2000, 50.0f), bk(2000, 20.0f), txv;
  g.Pattern.Y = y;
  g.Pattern.BK = bk;
  g.Pattern.Xmin = 1.0f;
  g.Pattern.Step = 0.05f;
  g.Phase.P[1] = 2.0f;
  Entry_Candidate c;
  c.v = {1, 0, 0};
  c.s = 0.125f;
  c.Rho = 0.0f;
  A().MLT(1, 1) = 6;
  bool zero = false;
  const Entry_Position pos = Reflection_Entry_Position(g, c, 1);
  const float lp = Fill_Reflection_Entry(g, c, pos, 1, 1, 1, zero);
  const float H = A().REFS(1, 1, 1);
  EXPECT_NEAR(A().FF(1, 1), 30.0f * H / (lp * 2.0f * 6.0f), 1e-4f);
  EXPECT_FLOAT_EQ(A().CORR(1, 1), 1.0f);
  EXPECT_FALSE(zero);
  // Where the pattern equals the background the estimate is 0.001, not 0; a zero scale
  // is not a division by zero.
  g.Pattern.BK = y;
  g.Phase.P[1] = 0.0f;
  Fill_Reflection_Entry(g, c, pos, 1, 1, 1, zero);
  EXPECT_FLOAT_EQ(A().FF(1, 1), 0.001f);
  EXPECT_TRUE(zero);
}

TEST(Observed_Point, StaysInsideThePattern) {
  const std::vector<float> txv{1.0f, 1.5f, 2.5f, 4.0f};
  Generation_Pattern p;
  p.Xmin = 1.0f;
  p.Step = 0.5f;
  p.TXV = txv;
  for (const auto& [x, constant, expected] : std::vector<std::tuple<float, bool, int>>{
           {1.0f, true, 1}, {1.6f, true, 2}, {2.2f, true, 3}, {2.3f, true, 4}, {1e30f, true, 4}, {-1e30f, true, 1},
           {NAN, true, 1}, {2.6f, false, 3}, {100.0f, false, 4}, {-5.0f, false, 1}}) {
    p.Constant_Step = constant;
    EXPECT_EQ(Observed_Point_At(p, x), expected) << x;
  }
  // A zero step falls back to the abscissae.
  p.Constant_Step = true;
  p.Step = 0.0f;
  EXPECT_EQ(Observed_Point_At(p, 2.6f), 3);
}

}  // namespace
}  // namespace rivano
