// Flipping ratios of a phase whose magnetic atom carries a multipole (MULT) or <j> (MPOL)
// form factor, through the single-crystal dispatcher: the ratio against the closed form of
// one centrosymmetric atom, the stored magnetic structure factor against the spin-density
// structure factor, derivatives by the scale, the extinction parameter and the form-factor
// coefficients against central differences (with and without extinction), the scale integer
// outside 1..6 (one warning per phase and run), the amplitude of Fou 6 without an
// extinction model, and the local frames of a model that moved since its set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/run_setup.h"

#include "refine/dims/dims_state.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/phase_profile_report.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/multipole_flipping.h"
#include "refine/spin/multipole_form_factors.h"
#include "refine/spin/spin_density_map.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

constexpr int kPar = 64;
// Refined parameter numbers: the scale 1, Ext1 2, coefficients from 3 on.
constexpr int kScaleNumber = 1, kExtNumber = 2;

class Sc_Multipole_Flipping_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_nucmag");
    Reset_Sc_Strf_Refusals();
    Integrated_Intensities()(1, 1).Itypdata = 2;
    Integrated_Intensities().Polarp = 0.92f;
    Integrated_Intensities().Polarm = 0.87f;
    Integrated_Intensities().Nuclear_F = 0;
    for (int k = 0; k < 5; ++k) {
      A().GAM(Max() - k, 1) = 0.55f + 0.1f * static_cast<float>(k);
      A().ICOD(Max() - k, 1) = 1;
    }
    auto& ap = M().Atom_Parameters;
    for (int a = 1; a <= 2; ++a)
      for (int s = 1; s <= NAT_P; ++s) ap.N(a, s) = 0;
    auto& pp = M().Phase_Pattern_Parameters;
    for (int s = 1; s <= MPAR; ++s) pp.N(1, s, 1) = 0;
    pp.V(1, 1, 1) = 1.3f;
    pp.N(1, 1, 1) = kScaleNumber;
    pp.V(1, 13, 1) = 0.4f;
    pp.N(1, 13, 1) = kExtNumber;
    Make_Mult(1);
  }
  // Atom `atom` becomes a MULT atom with a frame turned about z, every term populated.
  void Make_Mult(int atom) {
    Atom_Record& a = M().Atoms[static_cast<std::size_t>(atom - 1)];
    a.Type = "MULT";
    a.N_t = 4;
    M().Head.Nph = std::max(M().Head.Nph, 1);
    auto& frames = Atom_Section_Data().Frames[0];
    frames.emplace_back();
    frames.back().Exponents = {2, 4, 2, 2, 4, 4};
    a.Spc = static_cast<int>(frames.size());
    // Turned by 0.3 rad about the Cartesian z axis (c* of the cell): the passes build the
    // frame from its record.
    const gemlat::Mat3f& to_fractional = M().Phases[0].Cell.Orth_Cr_cel;
    frames.back().Axis = {to_fractional[0][2], to_fractional[1][2], to_fractional[2][2]};
    frames.back().Angle = 0.3f * 57.29577951308232f;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    Local_Frame_Matrix(a.Spc) = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    auto& sp = Scattering_Species_Table().Scattering_Species[static_cast<std::size_t>(atom - 1)][0];
    sp = -std::abs(sp);
    auto& ap = M().Atom_Parameters;
    for (int v = 19; v <= 50; ++v) ap.V(atom, v) = 0.05f * static_cast<float>((v * 7) % 11) - 0.2f;
    for (int v : {20, 22, 26, 32, 40, 50}) ap.V(atom, v) = 3.0f + 0.2f * static_cast<float>(v % 5);
    ap.V(atom, 19) = 1.8f;
    int n = 3;
    for (int v : {19, 20, 21, 24, 25, 26, 29, 31, 32, 36, 40, 45, 50}) ap.N(atom, v) = n++;
  }
  float F2(int i, std::vector<float>* d = nullptr) { return sxtal_test::Sc_F2(i, kPar, d, 2, -1.0f); }
  // Every refined value against the central difference of the ratio.
  void Check_Derivatives(const char* what) {
    auto& ap = M().Atom_Parameters;
    auto& pp = M().Phase_Pattern_Parameters;
    for (int k = 0; k < 5; ++k) {
      const int i = Max() - k;
      std::vector<float> d;
      F2(i, &d);
      auto check = [&](float& v, int number, const char* name, int s) {
        const double num = sxtal_test::Central_Difference(v, 2e-3f, [&] { return F2(i); });
        EXPECT_NEAR(d[static_cast<std::size_t>(number - 1)], num, 2e-3 + 2e-2 * std::fabs(num))
            << what << " " << name << " " << s << " reflection " << k;
      };
      check(pp.V(1, 1, 1), kScaleNumber, "scale", 1);
      if (Profile_Of(1).Ext_Model != 0) check(pp.V(1, 13, 1), kExtNumber, "Ext1", 13);
      int checked = 0;
      for (int s = 19; s <= 64; ++s) {
        const int n = ap.N(1, s);
        if (n < 1) continue;
        ++checked;
        check(ap.V(1, s), n, "coefficient", s);
      }
      EXPECT_EQ(checked, 13);
    }
  }
};

TEST_F(Sc_Multipole_Flipping_Test, DerivativesAgainstCentralDifferences) {
  Profile_Of(1).Ext_Model = 0;
  Check_Derivatives("no extinction");
  Profile_Of(1).Ext_Model = 1;
  Check_Derivatives("extinction model 1");
  EXPECT_FALSE(Sc_Strf_Refused(1));
}

// An MPOL atom: the <j> weights enter through the atomic factor alone.
TEST_F(Sc_Multipole_Flipping_Test, MpolDerivativesAgainstCentralDifferences) {
  Atom_Record& a = M().Atoms[0];
  a.Type = "MPOL";
  Scattering_Species_Pattern& t = Scattering_Species_Table()(1);
  const int entry = t.Count + 1;
  ASSERT_LE(entry, Max_Species);
  t.Count = entry;
  const std::array<float, 28> coeff{0.4f, 12.0f, 0.5f, 4.5f, 0.1f, 1.2f, -0.01f, 1.1f, 9.0f, 0.9f, 3.0f, 0.2f, 1.0f, 0.03f,
                                    0.6f, 8.0f, 0.3f, 2.5f, 0.05f, 0.9f, 0.0f,  0.2f, 7.0f, 0.4f, 2.0f, 0.1f, 0.5f, 0.0f};
  for (std::size_t k = 0; k < 28; ++k) t.Block[static_cast<std::size_t>(entry - 1)][k] = coeff[k];
  Scattering_Species_Table().Magnetic_Species[0][0] = -entry;
  auto& ap = M().Atom_Parameters;
  for (int s = 19; s <= 64; ++s) ap.N(1, s) = 0;
  ap.V(1, 19) = 2.1f;
  ap.V(1, 20) = 0.4f;
  ap.V(1, 21) = -0.3f;
  ap.V(1, 22) = 0.2f;
  for (int s = 19; s <= 22; ++s) ap.N(1, s) = s - 16;
  for (int ext : {0, 1}) {
    Profile_Of(1).Ext_Model = ext;
    for (int k = 0; k < 5; ++k) {
      const int i = Max() - k;
      std::vector<float> d;
      const float R = F2(i, &d);
      EXPECT_GT(std::fabs(R - 1.0f), 1e-3f) << k;
      for (int s = 19; s <= 22; ++s) {
        const double num = sxtal_test::Central_Difference(ap.V(1, s), 2e-3f, [&] { return F2(i); });
        EXPECT_NEAR(d[static_cast<std::size_t>(s - 17)], num, 2e-3 + 2e-2 * std::fabs(num)) << ext << " " << s << " " << k;
      }
    }
  }
}

// The stored values: GGI..BSFA per conventional cell, the magnetic one equal to the
// spin-density structure factor of the same atom times the scale.
TEST_F(Sc_Multipole_Flipping_Test, StoredStructureFactorsAgreeWithTheSpinDensityOnes) {
  Profile_Of(1).Ext_Model = 0;
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    const float R = F2(i);
    EXPECT_GT(std::fabs(R - 1.0f), 1e-3f) << k;
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, Sc_Phase_Terms_Of(1, 1));
    const std::complex<float> fm = Calc_Spin_Density_Strf(1, 1, {r.H[0], r.H[1], r.H[2]}, r.S2);
    EXPECT_NEAR(A().ASFA(i, 1), 1.3f * fm.real(), 1e-5f + 1e-4f * std::abs(fm)) << k;
    EXPECT_NEAR(A().BSFA(i, 1), 1.3f * fm.imag(), 1e-5f + 1e-4f * std::abs(fm)) << k;
    // The ratio from the stored amplitudes (the cell factor cancels).
    const double gr = A().GGI(i, 1), gi = A().CCI(i, 1), mr = A().ASFA(i, 1), mi = A().BSFA(i, 1);
    const double q2 = A().GAM(i, 1), pp = 0.92, pm = 0.87;
    const double n2 = gr * gr + gi * gi, m2 = mr * mr + mi * mi, re = gr * mr + gi * mi;
    const double want = (n2 + q2 * m2 + 2 * pp * q2 * re) / (n2 + q2 * m2 - 2 * pm * q2 * re);
    EXPECT_NEAR(R, want, 1e-5 * want) << k;
    EXPECT_NEAR(Sc_Magnetic_Part(1, i), m2, 1e-4 * m2 + 1e-8);
  }
}

// One atom at the origin of P -1 with only the first spherical term: FN = b, FM = Sc p A <j0>
// T, and R = (1 + 2 P g q^2 + g^2 q^2) / (1 - 2 P g q^2 + g^2 q^2) with g = FM/FN.
TEST_F(Sc_Multipole_Flipping_Test, OneCentrosymmetricAtomFollowsTheClosedForm) {
  Profile_Of(1).Ext_Model = 0;
  Integrated_Intensities().Polarm = 0.92f;
  auto& ap = M().Atom_Parameters;
  M().Phases[0].Nat = 1;
  for (int s = 1; s <= 3; ++s) ap.V(1, s) = 0.0f;
  for (int v = 21; v <= 50; ++v)
    if (v != 22) ap.V(1, v) = 0.0f;
  gemlat::Space_Group_Type& sg = M().Phases[0].Space_Group;
  ASSERT_GE(sg.Operators.size(), 1u);
  sg.Centred = 2;
  sg.Num_Reduced_Ops = 1;
  const float b = Scattering_Species_Table()(1).Real_Term[static_cast<std::size_t>(
      std::abs(Scattering_Species_Table().Scattering_Species[0][0]) - 1)];
  ASSERT_NE(b, 0.0f);
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, Sc_Phase_Terms_Of(1, 1));
    float fre = 0, fim = 0;
    Calc_Multipole_Terms(1, 1, r.S2, {0, 0, 1}, fre, fim);
    EXPECT_NEAR(fim, 0.0f, 1e-7f);
    const double T = std::exp(-ap.V(1, 4) * r.S2) * ap.V(1, 5);
    const double g = 1.3 * fre * T / (b * T);
    const double q2 = A().GAM(i, 1), P = 0.92;
    const double want = (1 + 2 * P * g * q2 + g * g * q2) / (1 - 2 * P * g * q2 + g * g * q2);
    EXPECT_NEAR(F2(i), want, 1e-5 * want) << k;
  }
}

// A scale integer outside 1..6 gives scale 0 (R = 1 without extinction) and one warning
// for the phase in the run, however many reflections and evaluations; 6 takes slot 12.
TEST_F(Sc_Multipole_Flipping_Test, ScaleIntegers) {
  Profile_Of(1).Ext_Model = 0;
  const std::string warning = "  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.";
  for (int code : {0, 7}) {
    A().ICOD(Max(), 1) = code;
    for (int e = 0; e < 3; ++e) EXPECT_FLOAT_EQ(F2(Max()), 1.0f) << code;
    EXPECT_FLOAT_EQ(A().ASFA(Max(), 1), 0.0f);
  }
  EXPECT_EQ(Count(screen.lines, warning), 1);
  Reset_Sc_Strf_Refusals();   // a new run
  F2(Max());
  EXPECT_EQ(Count(screen.lines, warning), 2);
  A().ICOD(Max(), 1) = 6;
  auto& pp = M().Phase_Pattern_Parameters;
  pp.V(1, 6, 1) = 0.0f;
  pp.V(1, 12, 1) = 1.3f;
  const float r6 = F2(Max());
  A().ICOD(Max(), 1) = 1;
  EXPECT_FLOAT_EQ(r6, F2(Max()));
}

// Fou 6 on a centrosymmetric phase: with extinction the two candidate amplitudes are kept
// and the one nearer the calculated amplitude taken; without an extinction model the
// amplitude cannot be derived: zeros and one warning instead of a division by zero.
TEST_F(Sc_Multipole_Flipping_Test, ObservedAmplitudeOfFou6) {
  pcr::Pat(1).Fou = 6;
  gemlat::Space_Group_Type& sg = M().Phases[0].Space_Group;
  sg.Centred = 2;
  // Without the odd multipoles the magnetic structure factor is real, as in a phase whose
  // centre is at the origin.
  auto& ap = M().Atom_Parameters;
  for (int v : {23, 24, 25, 33, 34, 35, 36, 37, 38, 39}) ap.V(1, v) = 0.0f;
  const int i = Max();
  Profile_Of(1).Ext_Model = 1;
  A().FOBS(i, 1) = F2(i);   // the observed ratio is the calculated one
  F2(i);
  const float mc = std::fabs(A().ASFA(i, 1)) / Magnetic_Length_Factor;
  const float r1 = A().Aux_Arr(1, i), r2 = A().Aux_Arr(2, i);
  EXPECT_TRUE(std::isfinite(r1) && std::isfinite(r2));
  EXPECT_EQ(A().ALFI(i, 1), std::fabs(mc - r2) < std::fabs(mc - r1) ? r2 : r1);
  EXPECT_NEAR(A().ALFI(i, 1), mc, 1e-3f * mc + 1e-5f);
  EXPECT_TRUE(std::isfinite(A().BETI(i, 1)));
  const float fh = A().FHASEN(i, 1);
  EXPECT_TRUE(fh == 0.0f || std::fabs(fh - 3.1415927f) < 1e-6f);

  Profile_Of(1).Ext_Model = 0;
  for (int e = 0; e < 3; ++e) F2(i);
  EXPECT_EQ(A().ALFI(i, 1), 0.0f);
  EXPECT_EQ(A().BETI(i, 1), 0.0f);
  int told = 0;
  for (const std::string& l : screen.lines) told += l.find("amplitudes of the observed flipping ratios") != std::string::npos;
  EXPECT_EQ(told, 1);
}

// A model that moved since its set-up (the shifts of a cycle, a model put back by the step
// control, a trial of a search): the flipping ratios are those of a fresh set-up from the
// control file written at its values. Ni1's local frame is built from its O neighbours,
// Ni2's from an axis of the monoclinic cell: the positions move the first, the cell both
// (the frames stayed those of the set-up, and the ratios moved by up to 0.05).
class Sc_Flipping_Frames_Test : public Sxtal_Test {
 protected:
  static constexpr const char* kCode = "sx_flip_frames";
  std::vector<float> Ratios() {
    std::vector<float> r;
    const int count = Integrated_Intensities()(1, 1).Phase_Reflection_Count;
    for (int i = Max(); i > Max() - count; --i) r.push_back(F2(i));
    return r;
  }
  float F2(int i) { return sxtal_test::Sc_F2(i, 0, nullptr, 2, -1.0f); }
  // The row of the atom labelled `label` in phase 1.
  static int Row(const std::string& label) {
    for (int k = 1; k <= M().Phases[0].Nat; ++k)
      if (M().Atoms[static_cast<std::size_t>(k - 1)].Label.rfind(label, 0) == 0) return k;
    return 0;
  }
  // The cell of phase 1 becomes `c`, its 1/d^2 terms with it, as a cycle leaves them.
  static void Take_Cell(const std::array<float, 6>& c) {
    Phase_Record& ph = M().Phases[0];
    ph.Constrained_Cell[0] = c;
    gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, ph.Cell, 'A');
    const gemlat::Mat3f& g = ph.Cell.GR;
    const std::array<float, 6> terms{g[0][0], g[1][1], g[2][2], 2 * g[1][2], 2 * g[0][2], 2 * g[0][1]};
    for (int k = 0; k < 6; ++k) M().Phase_Pattern_Parameters.V(1, 6 + k, 1) = terms[static_cast<std::size_t>(k)];
    Refresh_Phase_Frames(1);
  }
};

TEST_F(Sc_Flipping_Frames_Test, RatiosOfAMovedModelAreThoseOfItsWrittenFile) {
  struct Case {
    const char* name;
    float dx_o1, dy_o2;
    std::array<float, 6> cell;   // a zero length: the cell as read
  };
  const Case cases[] = {{"positions", 0.03f, -0.045f, {}},
                        {"cell", 0.0f, 0.0f, {4.16f, 4.6f, 5.2f, 90.0f, 102.5f, 90.0f}},
                        {"both", -0.06f, 0.015f, {4.05f, 4.6f, 5.2f, 90.0f, 99.25f, 90.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(std::string(kCode) + ".pcr");
    std::filesystem::remove(std::string(kCode) + ".int");
    ASSERT_NO_FATAL_FAILURE(Load(kCode));
    const std::vector<float> start = Ratios();
    ASSERT_GE(start.size(), 30u);
    auto& ap = M().Atom_Parameters;
    const int o1 = Row("O1"), o2 = Row("O2");
    ASSERT_GT(o1, 0);
    ASSERT_GT(o2, 0);
    ap.V(o1, 1) += c.dx_o1;
    ap.V(o2, 2) += c.dy_o2;
    if (c.cell[0] > 0.0f) Take_Cell(c.cell);
    const std::vector<float> moved = Ratios();

    Pcr_Text text;
    ASSERT_TRUE(Compose_Control_File(text));
    std::ofstream(std::string(kCode) + ".pcr", std::ios::binary) << text.Joined();
    ASSERT_NO_FATAL_FAILURE(Read_Control(kCode, ".int"));
    Setup_Run_Conditions();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
    const std::vector<float> fresh = Ratios();

    ASSERT_EQ(fresh.size(), moved.size());
    float change = 0.0f;
    for (std::size_t k = 0; k < moved.size(); ++k) {
      change = std::max(change, std::fabs(moved[k] - start[k]));
      EXPECT_NEAR(moved[k], fresh[k], 2e-5f * std::fabs(fresh[k])) << "reflection " << k;
    }
    // The move matters: the frames (and the nuclear part) change the ratios.
    EXPECT_GT(change, 1e-3f);
  }
}

}  // namespace
}  // namespace rivano
