#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/tables/scattering_tables.h"
#include "platform/fortio/fortio.h"
#include "refine/patterns/pattern_state.h"
#include "refine/model/scattering_tables.h"
#include "refine/run/pattern_temperature.h"
#include "refine/run/refinement_controls.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

using stage_test::Stopped;

class Refinement_Controls_Test : public stage_test::Stage_Test {
 protected:
  // A calculated X-ray pattern over [lo, hi] with the given step.
  void Calculated(int n, float lo, float step, float hi) {
    pcr::Pat(n).Job = 2;
    pcr::Inst(n).Thmin = lo;
    pcr::Inst(n).Step = step;
    pcr::Inst(n).Thmax = hi;
  }
};

TEST_F(Refinement_Controls_Test, CalculatedPatternForcesOneCycleAndBuildsItsGrid) {
  pcr::H().NCY = 10;
  Calculated(1, 10.0f, 0.05f, 100.0f);
  Write_Refinement_Controls();
  Setup_Pattern_Global_Parameters(1);
  EXPECT_EQ(pcr::H().NCY, 1);
  EXPECT_TRUE(Has(Records(7), " => Number of cycles:     1"));
  EXPECT_TRUE(Run_Flags(1).Calculated_Pattern);
  ASSERT_EQ(Pattern_Readers()(1).NPTS, 1801);
  auto& txv = Dims().Arrays.Pattern_Arrays.TXV;
  EXPECT_FLOAT_EQ(txv(1, 1), 10.0f);
  EXPECT_NEAR(txv(1801, 1), 100.0f, 1e-3f);
  EXPECT_NEAR(txv(2, 1), 10.05f, 1e-5f);
}

TEST_F(Refinement_Controls_Test, SearchRunsForceOneCycleObservedRefinementsKeepTheirs) {
  struct Case {
    int cry, job, expect;
  } cases[] = {{0, 0, 7}, {0, 1, 7}, {0, 4, 7}, {0, -3, 1}, {2, 0, 1}, {3, 1, 1}, {1, 0, 7}};
  for (const Case& c : cases) {
    pcr::H().NCY = 7;
    pcr::H().Cry = c.cry;
    pcr::Pat(1).Job = c.job;
    Write_Refinement_Controls();
    EXPECT_EQ(pcr::H().NCY, c.expect) << "Cry " << c.cry << " Job " << c.job;
  }
}

// A range without a positive step, or upside down, cannot make a grid: the run stops with
// a message instead of dividing by zero or building a negative count of points.
TEST_F(Refinement_Controls_Test, CalculatedPatternWithoutAUsableStepStops) {
  const float bad[][3] = {{10, 0, 100}, {10, -0.05f, 100}, {100, 0.05f, 10}, {10, NAN, 100}};
  for (const auto& b : bad) {
    Calculated(1, b[0], b[1], b[2]);
    screen.boxes.clear();
    EXPECT_THROW(Setup_Pattern_Global_Parameters(1), Stopped);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0], " Invalid range or step for a calculated pattern");
  }
}

TEST_F(Refinement_Controls_Test, TooManyPointsStopsWithTheLimit) {
  Calculated(1, 0.0f, 0.01f, 100.0f);   // 10001 points against 2000
  EXPECT_THROW(Setup_Pattern_Global_Parameters(1), Stopped);
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_EQ(screen.boxes[0], " Too many data points");
  EXPECT_TRUE(Has(screen.lines, "Too many data points NPTS>MaxPOINT!"));
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Program can handle only    2000 points     10001 points were input"));
}

TEST_F(Refinement_Controls_Test, BackgroundHeightsInsideExcludedRegionsAreFixed) {
  Pattern_Header& p = pcr::Pat(1);
  Pattern_Instrument& in = pcr::Inst(1);
  p.Nba = 6;
  p.Nex = 1;
  in.Background_Refined = true;
  in.Background_Position = {5.0f, 10.0f, 20.0f, 30.0f, 30.5f, 90.0f};
  in.Excluded = {{{10.0f, 30.0f}}};
  for (int j = 0; j < 6; ++j) {
    pcr::PG().V(14 + j, 1) = 100.0f + j;
    pcr::PG().C(14 + j, 1) = 11.0f + 10 * j;
  }
  Write_Refinement_Controls();
  // Both limits are inside; the points just outside keep their codes.
  EXPECT_EQ(pcr::PG().C(14, 1), 11.0f);
  EXPECT_EQ(pcr::PG().C(15, 1), 0.0f);
  EXPECT_EQ(pcr::PG().C(16, 1), 0.0f);
  EXPECT_EQ(pcr::PG().C(17, 1), 0.0f);
  EXPECT_EQ(pcr::PG().C(18, 1), 51.0f);
  const auto out = Records(7);
  EXPECT_EQ(Count(out, " => Background height fixed to"), 3);
  EXPECT_TRUE(Has(out, " => Excluded regions for Pattern#  1"));
  EXPECT_TRUE(Has(out, "     10.0000     30.0000"));
  EXPECT_TRUE(Has(out, "    Position   Intensity"));
}

// The long form of the relaxation factors belongs to every powder run, whatever lies in
// the pattern slots after the last pattern.
TEST_F(Refinement_Controls_Test, RelaxationFactorsByRunKind) {
  pcr::H().R_pr = 0.5f;
  pcr::Pat(2).Int = true;   // a slot beyond NPATT
  Write_Refinement_Controls();
  auto out = Records(7);
  EXPECT_TRUE(Has(out, " => for halfwidth/strain/size parameters:  0.50"));
  EXPECT_TRUE(Has(out, " => EPS-value for convergence:    0.1"));

  pcr::H().Cry = 1;
  Write_Refinement_Controls();
  const auto out2 = Records(7);
  EXPECT_EQ(Count(out2, " => for halfwidth/strain/size parameters:"), 1);   // only the first run's
  EXPECT_EQ(Count(out2, "    for coordinates: "), 2);
}

TEST_F(Refinement_Controls_Test, RefinedWavelengthOnlyForTwoThetaPatterns) {
  pcr::PG().V(9, 1) = 1.5432f;
  pcr::PG().C(9, 1) = 21.0f;
  pcr::Inst(1).Lambda = {1.5406f, 1.5444f};
  pcr::Pat(1).Uni = 1;
  pcr::Pat(1).Job = 3;   // calculated: no data file to read
  pcr::Inst(1).Thmin = 1000;
  pcr::Inst(1).Step = 10;
  pcr::Inst(1).Thmax = 2000;
  Setup_Pattern_Global_Parameters(1);
  EXPECT_EQ(pcr::Inst(1).Lambda[0], 1.5406f);
  EXPECT_FALSE(Has(Records(8), " => Wavelength is refined"));

  pcr::Pat(1).Uni = 0;
  pcr::Pat(1).Job = 2;
  pcr::Inst(1).Thmin = 10;
  pcr::Inst(1).Step = 0.1f;
  pcr::Inst(1).Thmax = 20;
  Setup_Pattern_Global_Parameters(1);
  EXPECT_EQ(pcr::Inst(1).Lambda[0], 1.5432f);
  EXPECT_EQ(pcr::Inst(1).Lambda[1], 1.5432f);
  EXPECT_TRUE(Has(Records(8), " => Wavelength is refined"));
  EXPECT_TRUE(Has(Records(7), " => Refined Wavelength:   1.543200     21.00"));
}

TEST_F(Refinement_Controls_Test, AnomalousColumnByWavelength) {
  const std::pair<float, int> cases[] = {{2.2909f, 1}, {1.9373f, 2}, {1.5406f, 3}, {1.45f, 3}, {1.44f, 4},
                                         {0.7093f, 4}, {0.5f, 5}};
  for (const auto& [l, col] : cases) EXPECT_EQ(Anomalous_Column_For(l), col) << l;
  pcr::H().NPATT = 3;
  pcr::Pat(1).Job = 0;
  pcr::Pat(2).Job = 1;
  pcr::Pat(3).Job = -4;
  pcr::Inst(1).Lambda[0] = 1.5406f;
  pcr::Inst(2).Lambda[0] = 1.5406f;
  pcr::Inst(3).Lambda[0] = 0.0251f;
  Set_Anomalous_Columns();
  EXPECT_EQ(Run_Flags(1).Anomalous_Column, 3);
  EXPECT_EQ(Run_Flags(2).Anomalous_Column, 0);
  EXPECT_EQ(Run_Flags(3).Anomalous_Column, 5);
}

TEST_F(Refinement_Controls_Test, PolynomialBackgroundAtEveryPoint) {
  Calculated(1, 40.0f, 20.0f, 100.0f);   // 40, 60, 80, 100
  Setup_Pattern_Global_Parameters(1);
  pcr::Inst(1).Bkpos = 40.0f;
  pcr::PG().V(14, 1) = 10.0f;    // B1
  pcr::PG().V(15, 1) = 2.0f;     // B2 * t
  pcr::PG().V(16, 1) = 1.0f;     // B3 * t^2
  pcr::PG().V(23, 1) = 0.5f;     // B10 / x
  pcr::PG().V(25, 1) = 1000.0f;  // B12 / x^3
  Setup_Polynomial_Background(1);
  auto& bk = Dims().Arrays.Pattern_Arrays.BK;
  for (int i = 1; i <= 4; ++i) {
    const double x = 40.0 + 20.0 * (i - 1), t = x / 40.0 - 1.0;
    const double want = 10 + 2 * t + t * t + 0.5 / x + 1000.0 / (x * x * x);
    EXPECT_NEAR(bk(i, 1), want, 1e-4 * want) << x;
  }
}

// The background of every point is the one-point polynomial bit for bit, for point counts
// that do and do not fill whole groups of four, with and without an origin, at abscissae
// of zero of either sign, negative, tiny, huge, infinite and not a number.
TEST_F(Refinement_Controls_Test, PolynomialBackgroundIsTheOnePointFormBitForBit) {
  Calculated(1, 0.0f, 1.0f, 40.0f);
  Setup_Pattern_Global_Parameters(1);
  const float specials[] = {0.0f, -0.0f, -3.5f, 1e-30f, 1e30f, INFINITY, -INFINITY, NAN, 7.25f, 90.0f, 1e-3f};
  const float b[12] = {10.0f, 2.0f, -1.0f, 0.25f, 3e-3f, -7e-5f, 1e-6f, 2e-8f, -3e-9f, 0.5f, -40.0f, 1000.0f};
  for (int k = 0; k < 12; ++k) pcr::PG().V(14 + k, 1) = b[k];
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (float origin : {40.0f, 0.0f, -13.0f}) {
    pcr::Inst(1).Bkpos = origin;
    for (int npts : {1, 3, 4, 5, 8, 11, 41}) {
      rivano::Pattern_Readers()(1).NPTS = npts;
      for (int i = 1; i <= npts; ++i)
        pa.TXV(i, 1) = i <= 11 ? specials[i - 1] : 2.5f * static_cast<float>(i) - 30.0f;
      Setup_Polynomial_Background(1);
      for (int i = 1; i <= npts; ++i) {
        const float x = pa.TXV(i, 1);
        const float t = origin != 0.0f ? x / origin - 1.0f : 0.0f;
        float poly = b[8];
        for (int k = 7; k >= 0; --k) poly = poly * t + b[k];
        float inv = 0.0f;
        if (x != 0.0f) inv = (b[9] + (b[10] + b[11] / x) / x) / x;
        const float want = poly + inv;
        std::uint32_t got_bits, want_bits;
        std::memcpy(&got_bits, &pa.BK(i, 1), 4);
        std::memcpy(&want_bits, &want, 4);
        EXPECT_EQ(got_bits, want_bits) << "origin " << origin << " points " << npts << " x " << x;
      }
    }
  }
}

TEST_F(Refinement_Controls_Test, ScatteringLengthsOfANeutronPattern) {
  pcr::Pat(1).Job = 1;
  pcr::Pat(1).Nsc = 1;
  Scattering_Entry s;
  s.Name = "Vv";
  s.Dfp = -0.0382f;
  s.Coeff.fill(1.0f);
  pcr::Inst(1).Scattering = {s};
  Write_Refinement_Controls();
  EXPECT_TRUE(Has(Records(7), " => Scattering lengths (real & imaginary parts) ==>"));
  EXPECT_EQ(pcr::Inst(1).Scattering[0].Coeff[4], 0.0f);
}

// Index of the first record holding s (-1 when none).
int Index(const std::vector<std::string>& v, const std::string& s) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].find(s) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The global-parameter block: zero point, microabsorption, background coefficients, then
// the calibration of time-of-flight and energy patterns in place of the displacement lines.
TEST_F(Refinement_Controls_Test, GlobalParameterBlockInOrder) {
  struct Case {
    int uni;
    const char* calibration;
    const char* absent;
  } cases[] = {{1, " => D-spacing to T.O.F. coefficient dtt1 and code: ", "Displacement peak-shift"},
               {2, " =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", "Displacement peak-shift"},
               {0, " => Displacement peak-shift parameter and code: ", "coefficient dtt1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uni);
    Clear(7);
    Calculated(1, 1000.0f, 10.0f, 2000.0f);
    pcr::Pat(1).Job = 3;
    pcr::Pat(1).Uni = c.uni;
    pcr::Pat(1).Ilo = 0;
    pcr::Pat(1).Nba = 0;
    pcr::Inst(1).MORE = 1;
    Setup_Pattern_Global_Parameters(1);
    const auto out = Records(7);
    const int zero = Index(out, " => Zero-point: ");
    const int micro = Index(out, " => Microabsorption parameters P0,Cp,Tau: ");
    const int back = Index(out, " => Background parameters and codes ==>");
    const int cal = Index(out, c.calibration);
    EXPECT_GE(zero, 0);
    EXPECT_LT(zero, micro);
    EXPECT_LT(micro, back);
    EXPECT_LT(back, cal);
    EXPECT_FALSE(Has(out, c.absent));
  }
}

// A Laue pattern gets its own block after the pattern banner, no global parameters.
TEST_F(Refinement_Controls_Test, LauePatternBlockReplacesTheGlobalParameters) {
  pcr::Pat(1).Uni = 10;
  pcr::Pat(1).Int = true;
  pcr::Inst(1).Laue_Sets = 1;
  pcr::Inst(1).Intensity_Files = {"laue1.int"};
  Setup_Pattern_Global_Parameters(1);
  const auto out = Records(7);
  const int banner = Index(out, " =>------->  PATTERN number:  1");
  const int laue = Index(out, " => Number of Integrated intensity files to be read:    1");
  EXPECT_GE(banner, 0);
  EXPECT_GT(laue, banner);
  EXPECT_TRUE(Has(out, "      -> File #   1:laue1.int"));
  EXPECT_FALSE(Has(out, " => Global parameters and codes ==>"));
}

// Fourier filtering (Nba -2) must fit its padded window in MaxPOINT (2000 here) once the
// points are known; Nba +2 is never checked.
TEST_F(Refinement_Controls_Test, FourierWindowCheckedAfterThePointCount) {
  struct Case {
    int sign;
    float window;
    bool stops;
  } cases[] = {{-1, 0.0f, false}, {-1, 1000.0f, true}, {1, 1000.0f, false}};
  for (const Case& c : cases) {
    screen.boxes.clear();
    Calculated(1, 10.0f, 1.0f, 100.0f);   // 91 points
    pcr::Pat(1).Nba = 2;
    pcr::Pat(1).Background_Sign = c.sign;
    pcr::Inst(1).Fourier_Window = c.window;
    bool stopped = false;
    try {
      Setup_Pattern_Global_Parameters(1);
    } catch (const Stopped&) {
      stopped = true;
    }
    EXPECT_EQ(stopped, c.stops) << c.sign << " " << c.window;
    if (c.stops) {
      EXPECT_EQ(Last_Box(), "You should diminish your maximum 2Theta/TOF/En !");
    }
  }
}

// The sample temperature is looked up right after the pattern's points are known.
TEST_F(Refinement_Controls_Test, TemperatureFileReadWithThePattern) {
  {
    std::ofstream f("temps.txt");
    f << "run11.dat TSAMP 10.0\nrun12.dat TSAMP 295.3\n";
  }
  Temperature_File_Data().Temperature_File_Given = true;
  Temperature_File_Data().Temperature_File = "temps.txt";
  pcr::Files(1).Data_Name = "run12";
  pcr::Files(1).Data_Ext = ".dat";
  Calculated(1, 10.0f, 1.0f, 20.0f);
  Setup_Pattern_Global_Parameters(1);
  Temperature_File_Data() = Temperature_File_Settings{};
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => The temperature of pattern   1 is   295.30"));
  EXPECT_FLOAT_EQ(Pattern_Readers()(1).TSAMP, 295.3f);
}

// Factors given as tables are listed as tables; an electron pattern gets the Mott-formula
// note first.
TEST_F(Refinement_Controls_Test, TabulatedFactorsAndTheElectronNote) {
  pcr::Pat(1).Job = 4;
  pcr::Pat(1).Nsc = -1;
  Scattering_Entry s;
  s.Name = "Si";
  s.Dfp = 0.25f;
  s.Table = {{0.0f, 14.0f}, {1.0f, 9.5f}};
  pcr::Inst(1).Scattering = {s};
  Write_Refinement_Controls();
  const auto out = Records(7);
  const int head = Index(out, " => Scattering factors ==>");
  const int mott = Index(out, " => Electron diffraction, scattering factors calculated using the Mott formula");
  const int table = Index(out, "     *(Tables for Linear Interpolation)*");
  EXPECT_GE(head, 0);
  EXPECT_LT(head, mott);
  EXPECT_LT(mott, table);
  EXPECT_TRUE(Has(out, "       1.00000       9.50000"));
  EXPECT_EQ(pcr::Inst(1).Scattering[0].Dfp, 0.0f);
}

// A species of kind 2 takes its coefficients from the internal X-ray table and lists
// them; a name the table does not hold stops the run.
TEST_F(Refinement_Controls_Test, SpeciesOfKindTwoAreLookedUpByName) {
  gemlat::Load_Xray_Form_Factor_Table();
  pcr::Pat(1).Job = 0;
  pcr::Pat(1).Nsc = 1;
  Scattering_Entry s;
  s.Name = "SI";
  s.Kind = 2;
  pcr::Inst(1).Scattering = {s};
  Reset_Scattering_Species_Counts();
  Write_Refinement_Controls();
  const auto& b = Scattering_Species_Table()(1).Block[0];
  EXPECT_GT(b[0], 1.0f);
  EXPECT_EQ(Scattering_Species_Table()(1).Name[0], "si  ");
  EXPECT_TRUE(Has(Records(7), fortio::Format("(A,A4,2F9.4,2F9.4)", "    ", "SI", 0.0f, 0.0f, b[0], b[1])));

  pcr::Inst(1).Scattering[0].Name = "QQ";
  Reset_Scattering_Species_Counts();
  EXPECT_THROW(Write_Refinement_Controls(), Stopped);
  EXPECT_EQ(Last_Box(), "Some scattering coefficients NOT FOUND");
  gemlat::Free_Xray_Form_Factor_Table();
}

}  // namespace
}  // namespace rivano
