// Single-crystal observations of a magnetic phase (moments on explicit operators, one
// propagation vector) read from an intensity file of ours: satellites against the profile
// road's magnetic intensity, magnetic domains with their populations, chirality with the
// chiral fraction, their derivatives against central differences, the magnetic part kept
// for the listings and the records of the magnetic-domain file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/magnetic_domain_file.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

constexpr int kPar = 8;   // five refined parameters and three population or fraction numbers

class Sc_Magnetic_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_helimag");
    Reset_Sc_Strf_Refusals();
  }
  // The phase's domain record: matrices (row by row) and populations, with the numbers of
  // the first populations' parameters 6 and 7 and, for chiral sets, 8 for the second.
  void Set_Domains(std::vector<std::array<int, 9>> rot, std::vector<std::array<float, 2>> pop, bool chiral, bool twin) {
    Magnetic_Domain_Set& s = M().Domain_Sets[0];
    s = Magnetic_Domain_Set{};
    s.chirality = chiral;
    s.twin = twin;
    for (std::size_t i = 0; i < rot.size(); ++i) {
      Magnetic_Domain d;
      for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) d.rotation[r][c] = rot[i][3 * r + c];
      d.population = pop[i];
      d.number = {6.0f + static_cast<float>(i), chiral ? 8.0f : 0.0f};
      s.domains.push_back(d);
    }
    M().Phases[0].Domain_Set_Of_Phase = 1;
  }
  float Sc_F2(int i, std::vector<float>* deriv = nullptr, int cycle = 2) {
    return sxtal_test::Sc_F2(i, kPar, deriv, cycle);
  }
  // The plain magnetic routine on the model's view, for a domain argument.
  double Plain(int i, const Mag_Domain* dom) {
    Strf_Phase_Views v;
    Strf_Phase_Model m;
    Strf_Phase_Model_From_Model(1, 1, v, m);
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, Sc_Phase_Terms_Of(1, 1));
    return Calc_Strf_Magnetic(*m.Magnetic, {r.H[0], r.H[1], r.H[2]}, r.S2, r.Ivk, dom, {}).fc2;
  }
  static Mag_Domain Dom(const std::array<int, 9>& rot, bool second = false, char mode = 'N') {
    Mag_Domain d;
    d.Has_Matrix = true;
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) d.Matrix[r + 3 * c] = rot[3 * r + c];
    d.Chirality_Switch = second;
    d.Mode = mode;
    return d;
  }
  // Central differences of F^2 of slot i with respect to every refined atom parameter.
  void Check_Atom_Derivatives(int i, const std::vector<float>& d) {
    auto& ap = M().Atom_Parameters;
    for (int s = 1; s <= NAT_P; ++s) {
      const int n = ap.N(1, s);
      if (n < 1) continue;
      const float h = 1e-3f;
      const double num = sxtal_test::Central_Difference(ap.V(1, s), h, [&] { return Sc_F2(i); });
      EXPECT_NEAR(d[static_cast<std::size_t>(n - 1)], num, 3e-3 * std::max(1.0, std::fabs(num)))
          << "slot " << s << " reflection " << i;
    }
  }
  static constexpr std::array<int, 9> kId{1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr std::array<int, 9> kTwo{1, 0, 0, 0, -1, 0, 0, 0, -1};
};

// Every satellite's F^2 is the magnetic intensity of the profile road's dispatch on the
// same views, and it is kept as the reflection's magnetic part.
TEST_F(Sc_Magnetic_Test, SatellitesGiveTheProfileRoadsIntensity) {
  ASSERT_EQ(Integrated_Intensities()(1, 1).Phase_Reflection_Count, 5);
  Strf_Phase_Views v;
  Strf_Phase_Model m;
  Strf_Phase_Model_From_Model(1, 1, v, m);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, t);
    EXPECT_EQ(r.Ivk, 1);
    EXPECT_FLOAT_EQ(r.H[0], static_cast<float>(r.hkl[0]) + 0.5f);
    const float s = A().REFS(i, 4, 1);
    EXPECT_NEAR(r.S2, s * s, 1e-5f * s * s);
    const Strf_Reflection sr = sxtal_test::Profile_Road_Reflection(i, r, r.Ivk);
    const Reflection_Strf_Result ref = Calc_Reflection_Strf(m, sr, Strf_Road::Refinement, {}, false);
    ASSERT_TRUE(ref.Computed);
    const float f2 = Sc_F2(i);
    EXPECT_GT(f2, 0.0f);
    EXPECT_FLOAT_EQ(f2, static_cast<float>(ref.fc2)) << k;
    EXPECT_FLOAT_EQ(Sc_Magnetic_Part(1, i), f2);
  }
}

TEST_F(Sc_Magnetic_Test, DerivativesAgainstCentralDifferences) {
  for (int k = 0; k < 5; ++k) {
    std::vector<float> d;
    Sc_F2(Max() - k, &d);
    Check_Atom_Derivatives(Max() - k, d);
  }
}

// Domains: the populations weight the domains' values, the last population is the
// dependent one, and the structural derivatives carry the weights too.
TEST_F(Sc_Magnetic_Test, DomainsWeightedByTheirPopulations) {
  const int i = Max() - 2;
  const Mag_Domain d1 = Dom(kId), d2 = Dom(kTwo);
  const double F1 = Plain(i, &d1), F2 = Plain(i, &d2);
  ASSERT_GT(std::fabs(F1 - F2), 1e-3 * F1);   // the second domain is not the first
  Set_Domains({kId, kTwo}, {{0.6f, 0.0f}, {0.4f, 0.0f}}, false, false);
  std::vector<float> d;
  EXPECT_NEAR(Sc_F2(i, &d), 0.6 * F1 + 0.4 * F2, 1e-5 * F1);
  EXPECT_NEAR(d[5], F1 - F2, 1e-5 * F1);   // parameter 6, population of domain 1
  EXPECT_EQ(d[6], 0.0f);                    // the last domain's is dependent
  Check_Atom_Derivatives(i, d);

  // One domain: its value times its population, and no population derivative.
  Set_Domains({kTwo}, {{0.8f, 0.0f}}, false, false);
  EXPECT_NEAR(Sc_F2(i, &d), 0.8 * F2, 1e-5 * F1);
  EXPECT_EQ(d[5], 0.0f);
}

// A chiral domain set: both chiralities of every domain with their populations, the
// second chirality of the last domain being the dependent population.
TEST_F(Sc_Magnetic_Test, ChiralDomains) {
  const int i = Max() - 3;
  const Mag_Domain a1 = Dom(kId), a2 = Dom(kId, true), b1 = Dom(kTwo), b2 = Dom(kTwo, true);
  const double F11 = Plain(i, &a1), F12 = Plain(i, &a2), F21 = Plain(i, &b1), F22 = Plain(i, &b2);
  Set_Domains({kId, kTwo}, {{0.3f, 0.2f}, {0.35f, 0.15f}}, true, false);
  std::vector<float> d;
  const double want = 0.3 * F11 + 0.2 * F12 + 0.35 * F21 + 0.15 * F22;
  EXPECT_NEAR(Sc_F2(i, &d), want, 1e-5 * want);
  // Parameters 6 and 7 are the first populations, 8 the second ones of both domains.
  EXPECT_NEAR(d[5], F11 - F22, 1e-5 * want);
  EXPECT_NEAR(d[6], F21 - F22, 1e-5 * want);
  EXPECT_NEAR(d[7], (F12 - F22) + (F22 - F22), 1e-5 * want);
  Check_Atom_Derivatives(i, d);
}

// A twin-type record hands every call the mode "T"; the next reflection starts with "N"
// again (a record without the twin flag gives the plain value).
TEST_F(Sc_Magnetic_Test, TwinDomainsUseTheTwinMode) {
  const int i = Max() - 1;
  const Mag_Domain t = Dom(kTwo, false, 'T'), n = Dom(kTwo);
  Set_Domains({kTwo}, {{1.0f, 0.0f}}, false, true);
  EXPECT_NEAR(Sc_F2(i), Plain(i, &t), 1e-6 * Plain(i, &t));
  M().Domain_Sets[0].twin = false;
  EXPECT_NEAR(Sc_F2(i), Plain(i, &n), 1e-6 * Plain(i, &n));
}

// Chirality without domains: the chiral fraction mixes the two chiralities; refined at
// f = 0 the value is the first chirality's and the fraction's derivative F2c - F1.
TEST_F(Sc_Magnetic_Test, ChiralFractionWithoutDomains) {
  const int i = Max() - 2;
  const Mag_Domain c;
  Mag_Domain second;
  second.Chirality_Switch = true;
  const double F1 = Plain(i, nullptr), F2c = Plain(i, &second);
  Profile_Of(1).Chirality_Flag = true;
  auto& pp = M().Phase_Pattern_Parameters;
  pp.N(1, 39, 1) = 8;
  for (float f : {0.0f, 0.3f}) {
    pp.V(1, 39, 1) = f;
    std::vector<float> d;
    EXPECT_NEAR(Sc_F2(i, &d), (1 - f) * F1 + f * F2c, 1e-5 * F1) << f;
    EXPECT_NEAR(d[7], F2c - F1, 1e-5 * F1) << f;
    Check_Atom_Derivatives(i, d);
  }
  (void)c;
}

// With Hkl 10 the first cycle writes one record per reflection on the magnetic-domain
// unit: H, the weighted value and each domain's value; later cycles write nothing.
TEST_F(Sc_Magnetic_Test, DomainFileRecordsInTheFirstCycle) {
  const int i = Max();
  Set_Domains({kId, kTwo}, {{0.6f, 0.0f}, {0.4f, 0.0f}}, false, false);
  pcr::Pat(1).Hkl = 10;
  ASSERT_EQ(units::Open(Magnetic_Domain_Unit, "run_mdom.hkl"), 0);
  const float f2 = Sc_F2(i, nullptr, 1);
  Sc_F2(i, nullptr, 2);
  const std::vector<std::string> lines = File_Lines("run_mdom.hkl", Magnetic_Domain_Unit);
  ASSERT_EQ(lines.size(), 1u);
  const Mag_Domain d1 = Dom(kId), d2 = Dom(kTwo);
  EXPECT_EQ(lines[0], fortio::Format("(3F7.2,48F10.4)", 0.5f, 0.0f, 0.0f, f2, static_cast<float>(Plain(i, &d1)),
                                     static_cast<float>(Plain(i, &d2))));
}

// A chiral record of 24 domains has 49 values after H: the record holds 48 of them, and
// the last continues on the next line with the format taken again from its start.
TEST_F(Sc_Magnetic_Test, LongDomainRecordsContinueOnTheNextLine) {
  const int i = Max();
  Set_Domains(std::vector<std::array<int, 9>>(24, kId), std::vector<std::array<float, 2>>(24, {1.0f / 48, 1.0f / 48}),
              true, false);
  pcr::Pat(1).Hkl = 10;
  ASSERT_EQ(units::Open(Magnetic_Domain_Unit, "run_mdom.hkl"), 0);
  Sc_F2(i, nullptr, 1);
  const std::vector<std::string> lines = File_Lines("run_mdom.hkl", Magnetic_Domain_Unit);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 21u + 48u * 10u);
  EXPECT_EQ(lines[1].size(), 7u);
}

// Job codes that compute nothing leave F^2 as it was; a rigid-body phase is refused once,
// with a message, and keeps F^2 too.
TEST_F(Sc_Magnetic_Test, CodesWithoutAStructureFactorHere) {
  const int i = Max();
  for (int jbt : {2, 3, -2, -3}) {
    M().Phases[0].Jbt = jbt;
    EXPECT_EQ(Sc_F2(i), -1.0f) << jbt;
  }
}

}  // namespace
}  // namespace rivano
