#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/units/units.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/model_generation.h"
#include "refine/run/observed_data.h"
#include "refine/run/reflection_input.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

namespace fs = std::filesystem;

constexpr double kA = 4.5937, kC = 2.9587;           // rutile
constexpr double kLambda[2] = {1.540560, 1.544390};  // Cu K-alpha 1 and 2

std::string Fixture() { return std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/rutile_silicon.pcr"; }

// A flat pattern of 10 to 100 degrees in steps of 0.05 (free format).
std::string Flat_Pattern() {
  std::string text = "  10.0  0.05  100.0\n";
  for (int i = 0; i < 1801; ++i) text += (i % 10 == 9) ? " 120.0\n" : " 120.0";
  return text + "\n";
}

struct Expected_Entry {
  double two_theta;
  int w;
  std::array<int, 3> key;   // |h| >= |k|, |l|: the 4/mmm orbit
  int mult;
};

// The reflections of P 42/m n m with the two wavelengths, from the cell alone: every h, k, l
// with the group's conditions (0kl: k+l = 2n; h0l: h+l = 2n; h00, 0k0, 00l: even), their
// orbit under 4/mmm (h <-> k, signs) for the multiplicity, and 2theta for each line up to
// 2theta_max.
std::vector<Expected_Entry> Rutile_Entries(double two_theta_max) {
  std::map<std::array<int, 3>, std::pair<int, double>> orbits;
  for (int h = -9; h <= 9; ++h)
    for (int k = -9; k <= 9; ++k)
      for (int l = -6; l <= 6; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (h == 0 && (k + l) % 2 != 0) continue;
        if (k == 0 && (h + l) % 2 != 0) continue;
        if (h == 0 && k == 0 && l % 2 != 0) continue;
        const double q = (h * h + k * k) / (kA * kA) + l * l / (kC * kC);
        const std::array<int, 3> key{std::max(std::abs(h), std::abs(k)), std::min(std::abs(h), std::abs(k)), std::abs(l)};
        auto& o = orbits[key];
        ++o.first;
        o.second = q;
      }
  std::vector<Expected_Entry> out;
  for (const auto& [key, o] : orbits) {
    const double d = 1.0 / std::sqrt(o.second);
    for (int w = 1; w <= 2; ++w) {
      const double x = kLambda[w - 1] / (2.0 * d);
      if (x >= 1.0) continue;
      const double tt = 2.0 * std::asin(x) * 180.0 / M_PI;
      if (tt <= two_theta_max) out.push_back({tt, w, key, o.first});
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.two_theta < b.two_theta; });
  return out;
}

class Reflection_Input_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    gemlat::FindFMT_Error_Code = 0;
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = "rutile";
  }
  void TearDown() override {
    gemlat::FindFMT_Error_Code = 0;
    units::Close(kPcrUnit);
    Pcr_Context() = Pcr_Run_Context{};
    Setup_Test::TearDown();
  }
  // Reads the two-phase control file (with its flat pattern) as the run does.
  void Read_Model() {
    fs::copy_file(Fixture(), "rutile.pcr");
    std::FILE* f = std::fopen("rutile.dat", "w");
    ASSERT_NE(f, nullptr);
    const std::string text = Flat_Pattern();
    std::fputs(text.c_str(), f);
    std::fclose(f);
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(kPcrUnit, "rutile.pcr", o), 0);
    Read_Control_File();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << gemlat::FindFMT_Messages.Lines[0];
  }
  void Read_And_Set_Up() {
    Read_Model();
    ASSERT_NO_THROW(Setup_Run_Conditions()) << Last_Box();
  }
  static Reflection_Arrays_Type& R() { return Dims().Arrays.Reflection_Arrays; }
};

// The list of rutile in the doublet pattern, from the model as the run sets it up: count,
// indices, multiplicities, wavelengths and 2theta positions against the cell.
TEST_F(Reflection_Input_Test, RutileListAgreesWithTheCellAndBothWavelengths) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  // No rutile line lies between 99 and 105 degrees, so the peak-width margin past the last
  // measured angle does not change what is listed.
  const auto expected = Rutile_Entries(102.0);
  for (const auto& e : expected) ASSERT_FALSE(e.two_theta > 99.0 && e.two_theta < 105.0);
  const int n1 = Reflection_Count()(1, 1);
  ASSERT_EQ(n1, static_cast<int>(expected.size()));
  EXPECT_EQ(n1, 50);
  for (int i = 1; i <= n1; ++i) {
    SCOPED_TRACE(i);
    const Expected_Entry& e = expected[static_cast<std::size_t>(i - 1)];
    const Reflection_Code_Fields f = Decode_Reflection_Code(R().IREFS(i, 1));
    const std::array<int, 3> key{std::max(std::abs(f.h), std::abs(f.k)), std::min(std::abs(f.h), std::abs(f.k)),
                                 std::abs(f.l)};
    EXPECT_EQ(key, e.key);
    EXPECT_EQ(f.wavelength, e.w);
    EXPECT_EQ(f.phase, 1);
    EXPECT_EQ(R().MLT(i, 1), e.mult);
    EXPECT_NEAR(R().REFS(i, 2, 1), e.two_theta, 2e-3);
    EXPECT_EQ(R().IHKL(i, 1), 0);
  }
  // The second phase follows, and the screen says what was generated for whom.
  EXPECT_GT(Reflection_Count()(2, 1), 0);
  EXPECT_EQ(Decode_Reflection_Code(R().IREFS(n1 + 1, 1)).phase, 2);
  EXPECT_EQ(Count(screen.lines, "Generating reflections for pattern:"), 2);
  EXPECT_TRUE(Has(screen.lines, " =>                      Phase number:       2"));
}

// The phase's shift, strain and size models in the model reach the generated entries: each
// moves or broadens the reflection it is about and leaves one it does not touch as it was.
TEST_F(Reflection_Input_Test, SampleModelsOfThePhaseShiftAndBroadenTheirEntries) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  Pcr_Model& m = Pcr_Model_State();
  auto& pp = m.Phase_Pattern_Parameters;
  Phase_Profile_Record& pr = Profile_Of(1);
  struct Entry {
    float x0, fwhm, hg, hl;
  };
  auto entry = [&](std::array<int, 3> key) {
    for (int i = 1; i <= Reflection_Count()(1, 1); ++i) {
      const Reflection_Code_Fields f = Decode_Reflection_Code(R().IREFS(i, 1));
      const std::array<int, 3> k{std::max(std::abs(f.h), std::abs(f.k)), std::min(std::abs(f.h), std::abs(f.k)),
                                 std::abs(f.l)};
      if (k == key && f.wavelength == 1) return Entry{R().REFS(i, 2, 1), R().REFS(i, 1, 1), R().HALFG(i, 1), R().HALFL(i, 1)};
    }
    ADD_FAILURE() << "no entry " << key[0] << key[1] << key[2];
    return Entry{};
  };
  auto regenerate = [&] {
    Reflection_Count() = Reflection_Counts{};
    ASSERT_NO_THROW(Phase_Reflection_Input(1, 1)) << Last_Box();
  };
  ASSERT_NO_FATAL_FAILURE(regenerate());
  const Entry c0 = entry({0, 0, 2}), a0 = entry({1, 1, 0});

  // A shift along c* (model 1, axis 0 0 1): (0 0 2) moves by Shift1 degrees, (1 1 0) not.
  pr.ModS = 1;
  pr.Shift_Axis = {0.0f, 0.0f, 1.0f, static_cast<float>(1.0 / (kC * kC))};
  pp.V(1, 38, 1) = 0.1f;
  ASSERT_NO_FATAL_FAILURE(regenerate());
  EXPECT_NEAR(entry({0, 0, 2}).x0 - c0.x0, 0.1f, 1e-4f);
  EXPECT_FLOAT_EQ(entry({1, 1, 0}).x0, a0.x0);
  pr.ModS = 0;
  pp.V(1, 38, 1) = 0.0f;

  // Strain growing with h^2 (Str 0, model 2, P1 in slot 18): the Gaussian width of (1 1 0)
  // grows, that of (0 0 2) stays.
  pr.Strain_Model = 2;
  pp.V(1, 18, 1) = 20.0f;
  ASSERT_NO_FATAL_FAILURE(regenerate());
  EXPECT_GT(entry({1, 1, 0}).hg, a0.hg * 1.05f);
  EXPECT_FLOAT_EQ(entry({0, 0, 2}).hg, c0.hg);
  pr.Strain_Model = 0;
  pp.V(1, 18, 1) = 0.0f;

  // A quadratic size form (Str 2) with only the l^2 term (Q3, slot 53): the Lorentzian width
  // of (0 0 2) grows, that of (1 1 0) stays.
  m.Phases[0].Str = 2;
  pp.V(1, 53, 1) = 0.5f;
  ASSERT_NO_FATAL_FAILURE(regenerate());
  EXPECT_GT(entry({0, 0, 2}).hl, c0.hl + 0.01f);
  EXPECT_GT(entry({0, 0, 2}).fwhm, c0.fwhm);
  EXPECT_FLOAT_EQ(entry({1, 1, 0}).hl, a0.hl);
  m.Phases[0].Str = 0;
  pp.V(1, 53, 1) = 0.0f;
}

// Cor 1: the factor of the pattern's correction table, interpolated at the position,
// multiplies the intensity factor of every entry.
TEST_F(Reflection_Input_Test, CorrectionTableOfThePatternScalesTheIntensityFactor) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  auto regenerate = [&] {
    Reflection_Count() = Reflection_Counts{};
    ASSERT_NO_THROW(Phase_Reflection_Input(1, 1)) << Last_Box();
  };
  ASSERT_NO_FATAL_FAILURE(regenerate());
  const int n = Reflection_Count()(1, 1);
  std::vector<float> lp(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) lp[static_cast<std::size_t>(i)] = R().REFS(i, 3, 1);
  pcr::Pat(1).Cor = 1;
  Intensity_Correction_Table& t = Intensity_Corrections(1);
  t.Count = 2;
  t.A[0] = 0.0f;    // positions
  t.A[1] = 180.0f;
  t.B[0] = 1.0f;    // factors
  t.B[1] = 3.0f;
  ASSERT_NO_FATAL_FAILURE(regenerate());
  pcr::Pat(1).Cor = 0;
  Reset_Intensity_Corrections();
  ASSERT_EQ(Reflection_Count()(1, 1), n);
  for (int i = 1; i <= n; ++i) {
    const float x = R().REFS(i, 2, 1);
    EXPECT_NEAR(R().REFS(i, 3, 1) / lp[static_cast<std::size_t>(i)], 1.0f + 2.0f * x / 180.0f, 1e-4f) << i;
  }
}

// A time-of-flight pattern: the calibration of the pattern places each silicon reflection at
// Dtt1 d, with one entry per reflection, from the dmin that the first measured time gives
// (d0 = 8000/10000 less 0.15) to the last time.
TEST_F(Reflection_Input_Test, TimeOfFlightPatternUsesItsCalibration) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  constexpr double a = 5.4309, dtt1 = 10000.0;
  pcr::Pat(1).Uni = 1;
  pcr::Inst(1).Dtt1_Total = static_cast<float>(dtt1);
  pcr::Inst(1).Lambda = {0.0f, 0.0f};
  Observed_Pattern_Values& obs = Pattern_Readers()(1);
  obs.THMIN = 8000.0f;
  obs.THMAX = 20000.0f;
  // F d -3 m: indices of one parity; a zero index asks k + l = 4n of the other two. The
  // orbit under m -3 m is the sorted triple of absolute values.
  std::map<std::array<int, 3>, double> expected;
  for (int h = 0; h <= 8; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if ((h % 2 != k % 2) || (k % 2 != l % 2)) continue;
        if (l == 0 && (h + k) % 4 != 0) continue;
        const int N = h * h + k * k + l * l;
        if (N < 8 || N > 68) continue;   // d from 0.6586 to 1.92; the next lines are 0.640 and 3.135
        expected[{h, k, l}] = a / std::sqrt(static_cast<double>(N));
      }
  Reflection_Count() = Reflection_Counts{};
  ASSERT_NO_THROW(Phase_Reflection_Input(2, 1)) << Last_Box();
  const int n = Reflection_Count()(2, 1);
  ASSERT_EQ(n, static_cast<int>(expected.size()));
  for (int i = 1; i <= n; ++i) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(R().IREFS(i, 1));
    std::array<int, 3> key{std::abs(f.h), std::abs(f.k), std::abs(f.l)};
    std::sort(key.begin(), key.end(), std::greater<>());
    ASSERT_EQ(expected.count(key), 1u) << key[0] << key[1] << key[2];
    const double d = expected[key];
    EXPECT_EQ(f.wavelength, 1);
    EXPECT_NEAR(R().REFS(i, 4, 1), d, 1e-5);
    EXPECT_NEAR(R().REFS(i, 2, 1), dtt1 * d, 0.05);
  }
}

// Irf 1 to 3 read the phase's reflection file of the pattern (the run's name: code, phase
// number, ".hkl"), which may give the phase's ATZ; Irf 4 reads its integrated intensities.
TEST_F(Reflection_Input_Test, FilesOfThePhaseByIrf) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  Pcr_Model& m = Pcr_Model_State();
  auto read = [&](int irf, const std::string& text) {
    units_test::Put_File("rutile1.hkl", text);
    Reflection_Count() = Reflection_Counts{};
    screen.lines.clear();
    m.Phases[0].Irf[0] = irf;
    Phase_Reflection_Input(1, 1);
  };
  ASSERT_NO_THROW(read(2, "rutile\n  h k l mult I  ATZ: 159.73\n 1 1 0 4 100.0\n 1 0 1 8 50.0\n 2 0 0 4 10.0\n"))
      << Last_Box();
  EXPECT_EQ(Reflection_Count()(1, 1), 6);   // two wavelengths each
  EXPECT_NEAR(m.Phases[0].ATZ, 159.73f, 1e-3f);
  EXPECT_TRUE(Has(screen.lines, "Reading reflections for pattern:"));
  EXPECT_FALSE(Has(screen.lines, " => Reading reflections for pattern:"));

  ASSERT_NO_THROW(read(1, "rutile\n  h k l mult\n 1 1 0 4\n")) << Last_Box();
  EXPECT_EQ(Reflection_Count()(1, 1), 2);
  EXPECT_TRUE(Has(screen.lines, " => Reading reflections for pattern:"));
  EXPECT_TRUE(Has(screen.lines, "                       Phase number:       1"));

  // The integrated intensities give the phase's wavelength in the pattern.
  ASSERT_NO_THROW(read(4, "rutile intensities\n(3i4,2f10.2)\n  1.5406  0  0\n   1   1   0    100.00      4.00\n"
                          "   1   0   1     50.00      2.00\n"))
      << Last_Box();
  EXPECT_FLOAT_EQ(Integrated_Intensities()(1, 1).Lambda, 1.5406f);
  EXPECT_FALSE(Has(screen.lines, "Reading reflections for pattern:"));

  // Without the file the reader stops and names it.
  fs::remove("rutile1.hkl");
  Reflection_Count() = Reflection_Counts{};
  m.Phases[0].Irf[0] = 2;
  EXPECT_THROW(Phase_Reflection_Input(1, 1), Stopped);
  EXPECT_EQ(Last_Box(), "=> Error opening the file rutile1.hkl");
  Integrated_Intensities()(1, 1) = Int_Phase_Data{};
}

// A DLIM of the phase in the pattern limits the generation by Laue class and, with Cry 4,
// the d-min generation: rutile keeps the seven lines above 1.5 A (1 1 0 ... 2 2 0).
TEST_F(Reflection_Input_Test, UserDminOfThePhaseLimitsBothGenerations) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  Dlim()[0][0] = 1.5f;
  int above = 0;
  for (const auto& e : Rutile_Entries(102.0))
    if (e.w == 1 && kLambda[0] / (2.0 * std::sin(e.two_theta * M_PI / 360.0)) > 1.5) ++above;
  ASSERT_EQ(above, 7);
  for (int cry : {0, 4}) {
    SCOPED_TRACE(cry);
    Pcr_Model_State().Head.Cry = cry;
    Reflection_Count() = Reflection_Counts{};
    const std::size_t before = Records(7).size();
    ASSERT_NO_THROW(Phase_Reflection_Input(1, 1)) << Last_Box();
    EXPECT_EQ(Reflection_Count()(1, 1), cry == 4 ? above : 2 * above);   // the d-min lists take one wavelength
    const auto out = Records(7);
    const std::vector<std::string> added(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    EXPECT_TRUE(Has(added, " => Generation of reflections limited by user to d > dmin:       1.500000 Angstroms"));
  }
  Pcr_Model_State().Head.Cry = 0;
  Dlim()[0][0] = 0.0f;
}

// Ls1 = 1: the listing numbers the pattern's list, so the header comes before reflection 1
// and 61 whichever phase they belong to.
TEST_F(Reflection_Input_Test, ListingHeadersEverySixtyAcrossPhases) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  const int n1 = Reflection_Count()(1, 1), n2 = Reflection_Count()(2, 1);
  ASSERT_EQ(n1, 50);
  ASSERT_GT(n1 + n2, 60);
  ASSERT_LT(n1 + n2, 121);
  const auto out = Records(7);
  const std::string header = "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA ";
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] == header) at.push_back(i);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(out[at[0] + 1], "");
  EXPECT_EQ(out[at[0] + 2].substr(0, 8), "    1   ");
  EXPECT_EQ(out[at[1] + 2].substr(0, 8), "   61   ");
  // Reflection 60 closes the first block; 51 opens the second phase without a header.
  EXPECT_EQ(out[at[1] - 1].substr(0, 8), "   60   ");
}

// The choice of the source: Cry 4 generates whatever Irf says, Irf -1 acts as 0, a pattern
// left out on the NPATT line gets nothing generated or read, and an Irf outside -4..4 stops.
TEST_F(Reflection_Input_Test, ChoiceOfTheSourceByCryIrfAndThePatternFlag) {
  ASSERT_NO_FATAL_FAILURE(Read_And_Set_Up());
  Pcr_Model& m = Pcr_Model_State();
  const int n1 = Reflection_Count()(1, 1);

  // Irf -1 goes to the generation as 0 does; without propagation vectors it lists no
  // satellite, so nothing.
  struct Case {
    const char* what;
    int irf, flag;
    bool generated;
    int count;
  };
  const Case cases[] = {
      {"Irf 0", 0, 1, true, n1},
      {"Irf -1 as 0", -1, 1, true, 0},
      {"pattern flag 0", 0, 0, false, 0},
      {"file input, pattern flag 0", 2, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reflection_Count() = Reflection_Counts{};
    screen.lines.clear();
    const std::size_t before = Records(7).size();
    m.Phases[0].Irf[0] = c.irf;
    pcr::Files(1).Flag = c.flag;
    ASSERT_NO_THROW(Phase_Reflection_Input(1, 1)) << Last_Box();
    EXPECT_EQ(Reflection_Count()(1, 1), c.count);
    EXPECT_EQ(Has(screen.lines, "Generating reflections for pattern:"), c.generated);
    const auto out = Records(7);
    const std::vector<std::string> added(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    EXPECT_EQ(Has(added, " => Laue symmetry 4/mmm will be used to generate HKL for pattern#   1"), c.generated);
  }
  pcr::Files(1).Flag = 1;

  // Cry 4: the d-min generation of pattern 1, even with an Irf that would stop otherwise.
  Reflection_Count() = Reflection_Counts{};
  screen.lines.clear();
  m.Head.Cry = 4;
  m.Phases[0].Irf[0] = 7;
  ASSERT_NO_THROW(Phase_Reflection_Input(1, 1)) << Last_Box();
  EXPECT_GT(Reflection_Count()(1, 1), 0);
  EXPECT_FALSE(Has(screen.lines, "Generating reflections for pattern:"));

  m.Head.Cry = 0;
  for (int irf : {5, -5, 99}) {
    SCOPED_TRACE(irf);
    m.Phases[0].Irf[0] = irf;
    screen.boxes.clear();
    EXPECT_THROW(Phase_Reflection_Input(1, 1), Stopped);
    EXPECT_EQ(Last_Box(), "Illegal IRF value");
  }
}

}  // namespace
}  // namespace rivano
