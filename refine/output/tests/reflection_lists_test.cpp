#include "refine/output/reflection_lists.h"

#include <gtest/gtest.h>

#include "refine/lsq/tests/model_run_test.h"
#include "refine/output/tests/output_test_support.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/profile_results.h"
#include "refine/lsq/refined_cell.h"
#include "refine/output/end_of_run.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/output/reflection_files.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/cw_model_map.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/overlap_groups.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/model/atomic_masses.h"
#include "refine/pcr/run_files.h"

namespace rivano {
namespace {

using output_tests::Lines_Of;

TEST(Weight_Fractions, SharesAndDeviations) {
  std::vector<Weight_Fraction_Input> ph(4);
  ph[0] = {true, true, 0, 1.0f, 2.0f, 0.04f, 100.0f, 0.0f, 50.0f};    // w = 10000, e = 0.01
  ph[1] = {true, true, 0, 0.0f, 1.0f, 0.0f, 300.0f, 0.0f, 100.0f};    // Brindley 0 -> 1, w = 30000
  ph[2] = {true, true, 1, 1.0f, 5.0f, 0.0f, 100.0f, 0.0f, 50.0f};     // purely magnetic
  ph[3] = {false, true, 0, 1.0f, 5.0f, 0.0f, 100.0f, 0.0f, 50.0f};    // contributes nowhere
  std::vector<float> f, s;
  Weight_Fractions(ph, f, s);
  EXPECT_FLOAT_EQ(f[0], 25.0f);
  EXPECT_FLOAT_EQ(f[1], 75.0f);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_EQ(f[3], 0.0f);
  EXPECT_EQ(ph[1].Brindley, 1.0f);
  // T = 1e8 * 0.01 = 1e6, W = 4e4: s0 = 25 sqrt(0.01 + 1e6/1.6e9)
  EXPECT_NEAR(s[0], 25.0f * std::sqrt(0.01f + 1.0e6f / 1.6e9f), 1e-4);
  EXPECT_NEAR(s[1], 75.0f * std::sqrt(1.0e6f / 1.6e9f), 1e-4);
}

TEST(Partition, ObservedShareFollowsTheObservedProfile) {
  // A profile of three points with background 10; observed net twice the calculated net.
  std::vector<Partition_Point> pts = {{0.25f, 30.0f, 20.0f, 10.0f, 30.0f},
                                      {0.5f, 50.0f, 30.0f, 10.0f, 50.0f},
                                      {0.25f, 30.0f, 20.0f, 10.0f, 30.0f}};
  auto p = Partition_Reflection(pts, 50.0f);
  EXPECT_FLOAT_EQ(p.C, 1.0f);
  EXPECT_FLOAT_EQ(p.r, 2.0f);
  EXPECT_FLOAT_EQ(p.D, std::sqrt(0.5f));
  auto ri = Intensity_From_Partition(p, 2.0f, 1.5f, 100.0f, 1.0f);
  EXPECT_FLOAT_EQ(ri.Icalc, 300.0f);
  EXPECT_FLOAT_EQ(ri.Iobs, 600.0f);
  Phase_R_Sums sums;
  sums.Add(ri);
  EXPECT_FLOAT_EQ(sums.R_Bragg(), 50.0f);

  // A calculated net below 1e-6 of the largest observation counts with ratio 1 and no
  // variance; a window of no points keeps the guards (C and r at least 1e-8, D = 1).
  pts = {{1.0f, 5.0f, 10.0f, 10.0f, 5.0f}};
  p = Partition_Reflection(pts, 1.0e8f);
  EXPECT_FLOAT_EQ(p.r, 1.0f);
  EXPECT_EQ(p.v, 0.0f);
  p = Partition_Reflection({}, 1.0f);
  EXPECT_FLOAT_EQ(p.C, 1.0e-8f);
  EXPECT_FLOAT_EQ(p.r, 1.0e-8f);
  EXPECT_EQ(p.D, 1.0f);
  ri = Intensity_From_Partition(p, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_TRUE(std::isfinite(ri.Fobs) && std::isfinite(ri.Sigma_F));
}

// A reflection observed at or below the background (no share, r at its floor) keeps a
// deviation: that of a square observed at zero, sqrt(sigma(F^2)) / F = v^(1/4) / sqrt(C),
// or its whole size when no point was counted. Its Fourier row of observed moduli (the
// SHELX layout) once gave sigma 0.
TEST(Partition, UnobservedReflectionKeepsItsDeviation) {
  struct Case {
    const char* what;
    std::vector<Partition_Point> pts;
    float s;
  };
  // Two points of net calculated 10 and 20, variance 25 and 36: v = (0.5/10)^2 25 + (0.5/20)^2 36.
  const float v = 0.0025f * 25.0f + 0.000625f * 36.0f;
  const Case cases[] = {
      {"below the background", {{0.5f, 5.0f, 20.0f, 10.0f, 25.0f}, {0.5f, 8.0f, 30.0f, 10.0f, 36.0f}}, std::pow(v, 0.25f)},   // C = 1
      {"at the background", {{0.5f, 10.0f, 20.0f, 10.0f, 25.0f}, {0.5f, 10.0f, 30.0f, 10.0f, 36.0f}}, std::pow(v, 0.25f)},
      {"no point", {}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Partition_Result p = Partition_Reflection(c.pts, 100.0f);
    EXPECT_EQ(p.D, 1.0f);
    EXPECT_NEAR(p.s, c.s, 1e-6f * c.s);
    Reflection_File_Phase ph;
    ph.Jbt = 0;
    ph.G = 1.0f;
    Reflection_File_Row r;
    r.h = 5;
    r.k = 2;
    r.c = 1;
    r.Asfa = 0.6f;
    r.Bsfa = 0.0f;
    r.D = p.D;
    r.s = p.s;
    const std::vector<std::string> lines = Fourier_Row_Lines(-2, ph, r);
    ASSERT_EQ(lines.size(), 1u);
    std::istringstream w(lines[0]);
    int h, k, l;
    float f, sf;
    w >> h >> k >> l >> f >> sf;
    EXPECT_NEAR(f, 0.6f, 1e-4f) << lines[0];
    EXPECT_NEAR(sf, 0.6f * p.s, 1e-4f) << lines[0];
  }
}

class Reflection_List_Test : public units_test::Temp_Dir_Test {
 public:
  Reflection_List_Test() : Temp_Dir_Test("rvs_reflection_lists_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    Set_Message_Sink(&sink_);
    Start_Small_Run(200);
    Reset_Pattern_Readers();
    Reset_Peak_Shapes();
    Reflection_Count() = Reflection_Counts{};
    End_Of_Run() = End_Of_Run_State{};
    Site_Occupations() = Site_Occupation_State{};
    Phase_Volume(1, 1) = Phase_Volume_Record{};
    auto& h = pcr::H();
    h.NPATT = 1;
    h.Nph = 1;
    pcr::Files(1).Flag = 1;
    auto& pat = pcr::Pat(1);
    pat.Npr = 0;
    pat.Job = 0;
    pat.Ioc = 1;
    auto& ph = Pcr_Model_State().Phases[0];
    ph.Phase_Name = "Test phase";
    ph.Phase_Contribution[0] = 1;
    ph.Pp[0].Npr = 0;
    ph.Pp[0].Brind = 1.0f;
    ph.ATZ = 100.0f;
    ph.Cell.Direct_Volume = 125.0f;
    Pcr_Model_State().Phase_Pattern_Parameters.V(1, Phase_Pattern_Slot(Cw_Slot::Scale), 1) = 2.0f;
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 101;
    obs.THMIN = 20.0f;
    obs.STEP = 0.01f;
    obs.THMAX = 21.0f;
    obs.Y_Max = 1000.0f;
    auto& ra = Dims().Arrays.Reflection_Arrays;
    Reflection_Code_Fields f;
    f.h = 1;
    f.k = 1;
    f.l = 1;
    f.phase = 1;
    f.wavelength = 1;
    EXPECT_TRUE(Encode_Reflection_Code(f, ra.IREFS(1, 1)));
    Reflection_Count()(1, 1) = 1;
    ra.REFS(1, 1, 1) = 0.1f;     // FWHM
    ra.REFS(1, 2, 1) = 20.5f;    // position
    ra.REFS(1, 3, 1) = 1.5f;     // Lorentz-polarisation
    ra.REFS(1, 4, 1) = 2.5f;     // d
    ra.FF(1, 1) = 100.0f;
    ra.CORR(1, 1) = 1.0f;
    ra.MLT(1, 1) = 8;
  }
  // YC = background + the calculated peak; Y = background + factor times the peak.
  void Fill_Points(float factor) {
    auto& pa = Dims().Arrays.Pattern_Arrays;
    auto& ps = Peak_Shapes();
    ps.Profile_Work.Current_Phase = 1;
    ps.Profile_Work.Fwhm = 0.1f;
    for (int i = 1; i <= 101; ++i) {
      const float x = 20.0f + 0.01f * static_cast<float>(i - 1);
      const float dx = x - 20.5f;
      ps.Profile_Work.Delta = dx;
      const float om = Calc_Profile_Value(1, 0, dx * dx / 0.01f, 20.5f);
      pa.TXV(i, 1) = x;
      pa.BK(i, 1) = 10.0f;
      pa.YC(i, 1) = 10.0f + 300.0f * om;
      pa.Y(i, 1) = 10.0f + factor * 300.0f * om;
      pa.VAR(i, 1) = pa.Y(i, 1);
      pa.KR(i, 1) = 1 + 10 * 1;   // reflection 1 reaches the point
    }
  }
  void TearDown() override {
    Set_Message_Sink(nullptr);
    Site_Occupations() = Site_Occupation_State{};
    Phase_Volume(1, 1) = Phase_Volume_Record{};
    Deallocate_Dynamic_Arrays();
    Temp_Dir_Test::TearDown();
  }
  std::vector<std::string> Listing() {
    units::Close(7);
    units::Close(8);
    std::vector<std::string> out;
    std::ifstream f("t.out");
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  void Open_Listing() {
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    ASSERT_EQ(units::Open(7, "t.out", o), 0);
    ASSERT_EQ(units::Open(8, "t.sum", o), 0);
  }
  Capture_Sink sink_;
};

TEST_F(Reflection_List_Test, RietveldShareAndBraggRFactor) {
  Fill_Points(1.5f);
  Open_Listing();
  std::vector<float> f, s;
  Write_Final_Reflection_Lists(1, f, s);
  const auto out = Listing();
  // Iobs = 1.5 Icalc: R-Bragg = 100 * 0.5 Icalc / 1.5 Icalc.
  EXPECT_NEAR(End_Of_Run().R_Bragg[0][0], 100.0f / 3.0f, 0.05f);
  EXPECT_NEAR(End_Of_Run().R_F[0][0], 100.0f * (std::sqrt(1.5f) - 1.0f) / std::sqrt(1.5f), 0.05f);
  EXPECT_FLOAT_EQ(f[0], 100.0f);
  bool head = false, row = false, summary = false;
  for (const auto& l : out) {
    head = head || l.find("   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc") == 0;
    row = row || l.rfind("      1   1      1   1   1     8  0.100000", 0) == 0;
    summary = summary || l == "     BRAGG R-Factors and weight fractions for Pattern #  1";
  }
  EXPECT_TRUE(head);
  EXPECT_TRUE(row);
  EXPECT_TRUE(summary);
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(Reflection_List_Test, SkippedReflectionsAndSimulatedPattern) {
  // Beyond the last x: no reflection counts, the phase gets the Sum(Iobs) message.
  Fill_Points(1.5f);
  Dims().Arrays.Reflection_Arrays.REFS(1, 2, 1) = 21.2f;
  Open_Listing();
  std::vector<float> f, s;
  Write_Final_Reflection_Lists(1, f, s);
  ASSERT_EQ(sink_.lines.size(), 1u);
  EXPECT_NE(sink_.lines[0].find("Sum(Iobs)=0 for one of the phases: have you really reflections?"), std::string::npos);
  EXPECT_EQ(End_Of_Run().R_Bragg[0][0], 0.0f);

  // A simulated pattern lists Iobs = Icalc and R-Bragg 0.
  sink_.lines.clear();
  Dims().Arrays.Reflection_Arrays.REFS(1, 2, 1) = 20.5f;
  pcr::Pat(1).Job = 2;
  Open_Listing();
  Write_Final_Reflection_Lists(1, f, s);
  EXPECT_EQ(End_Of_Run().R_Bragg[0][0], 0.0f);
  EXPECT_TRUE(sink_.lines.empty());
}


// A profile-matching phase (Jbt 2, Jvi 11): the per-phase reflection file, the save file,
// the Fourier file divided by the structure-factor normalisation, and the compact list
// handed to the grouping of overlapped reflections.
TEST_F(Reflection_List_Test, ProfileMatchingPhaseFilesAndCompactList) {
  Fill_Points(1.5f);
  auto& ph = Pcr_Model_State().Phases[0];
  ph.Jbt = 2;
  ph.Jvi = 11;
  ph.Space_Group_Symbol = "P m -3 m";
  ph.Constrained_Cell[0] = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
  pcr::Inst(1).Lambda[0] = 1.5406f;
  pcr::H().Rpa = 2;
  pcr::Pat(1).Fou = -2;
  Site_Occupations().First_Site[0] = 2.0f;
  Pcr_Context().Code = "t";
  Reset_Run_Files();
  Open_Run_File(9, 1);
  Open_Run_File(7, 1);
  ASSERT_FALSE(Run_Files().Open_Error);
  Open_Listing();
  std::vector<float> f, s;
  Write_Final_Reflection_Lists(1, f, s);
  units::Close(9);
  units::Close(11);
  EXPECT_FALSE(units::Inquire_Unit(16).opened);
  // I0 = S L FF K = 300 and D = sqrt(C / r) = sqrt(1 / 1.5): Q = I0 / D.
  const float Q = 300.0f * std::sqrt(1.5f);
  const auto hkl = Lines_Of("t1.hkl");
  ASSERT_EQ(hkl.size(), 3u);
  EXPECT_EQ(hkl[0].substr(0, 56), " Pattern#  1 Phase No:   1 Test phase           Lambda: ");
  EXPECT_NE(hkl[0].find(" CELL:     5.0000    5.0000    5.0000   90.0000"), std::string::npos);
  EXPECT_EQ(hkl[1], "       1       0    0.00  SPGr: P m -3 m  <-- The number of effective reflections may be lower");
  EXPECT_EQ(hkl[2].substr(0, 17), "   1   1   1    8");
  EXPECT_NEAR(std::stof(hkl[2].substr(17, 15)), Q, 0.01f);
  const auto sav = Lines_Of("t.sav");
  ASSERT_EQ(sav.size(), 1u);
  EXPECT_EQ(sav[0].substr(0, 16), "   1   1   1   8");
  EXPECT_NEAR(std::stof(sav[0].substr(16, 14)), 300.0f * 1.5f, 0.01f);
  // Ff = sqrt(FF / D) / G with G = 2.
  const auto fou = Lines_Of("t.fou");
  ASSERT_EQ(fou.size(), 1u);   // a SHELX file (Fou -2): reflection lines only
  EXPECT_NEAR(std::stof(fou[0].substr(12, 8)), std::sqrt(100.0f * std::sqrt(1.5f)) / 2.0f, 0.0001f);
  auto& ra = Dims().Arrays.Reflection_Arrays;
  EXPECT_EQ(ra.FHASEN(1, 1), 1.0f);
  EXPECT_NEAR(ra.FOBS(1, 1), Q, 0.05f);
  EXPECT_TRUE(std::filesystem::exists(Cluster_File_Name("t", 1, 1, 1)));
}

TEST_F(Reflection_List_Test, RefinedCellVolumeAndItsDeviation) {
  auto& ph = Pcr_Model_State().Phases[0];
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  auto& sv = Dims().Arrays.Refinable_Parameters.SVALX;
  ph.Constrained_Cell[0] = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
  // Before any cycle left its deviations: the volume of the refined cell, no deviation.
  Phase_Volume(1, 1) = Phase_Volume_Record{};
  Cell_Volume_Value v = Refined_Cell_Volume(1, 1);
  EXPECT_NEAR(v.V, 125.0f, 1.0e-3f);
  EXPECT_EQ(v.Variance, 0.0f);
  Phase_Volume(1, 1).V = 125.0f;
  // A cubic cell refined through one parameter: the three axes move together.
  for (int s = 6; s <= 8; ++s) pp.N(1, s, 1) = 3;
  sv(3) = 0.01f;
  v = Refined_Cell_Volume(1, 1);
  EXPECT_NEAR(std::sqrt(v.Variance), 3.0f * 25.0f * 0.01f, 1.0e-4f);
  // Three independent axes.
  ph.Constrained_Cell[0] = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};
  pp.N(1, 7, 1) = 4;
  pp.N(1, 8, 1) = 5;
  sv(4) = 0.02f;
  sv(5) = 0.03f;
  v = Refined_Cell_Volume(1, 1);
  EXPECT_NEAR(v.V, 120.0f, 1.0e-3f);
  const float want = std::pow(30.0f * 0.01f, 2.0f) + std::pow(24.0f * 0.02f, 2.0f) + std::pow(20.0f * 0.03f, 2.0f);
  EXPECT_NEAR(v.Variance, want, 1.0e-4f);
  // The summary shows the refined volume and its deviation.
  Fill_Points(1.5f);
  Open_Listing();
  std::vector<float> f, s;
  Write_Final_Reflection_Lists(1, f, s);
  bool vol = false;
  for (const auto& l : Listing())
    vol = vol || l.find("   Vol:  120.000( " + fortio::Format("(F5.3)", std::sqrt(want)) + ")") != std::string::npos;
  EXPECT_TRUE(vol);
}

TEST_F(Reflection_List_Test, ExcludedRegionsTakeThePeakTailsOnlyWithDum3) {
  // The peak at 20.5 (H 0.1, Wdt 8) ends 0.8 below a region starting at 20.55.
  pcr::Inst(1).Excluded = {{20.55f, 20.9f}};
  pcr::Inst(1).Wdt = 8.0f;
  for (const int dum : {0, 3}) {
    SCOPED_TRACE(dum);
    pcr::H().Dum = dum;
    sink_.lines.clear();
    Fill_Points(1.5f);
    Open_Listing();
    std::vector<float> f, s;
    Write_Final_Reflection_Lists(1, f, s);
    bool row = false;
    for (const auto& l : Listing()) row = row || l.rfind("      1   1      1   1   1     8", 0) == 0;
    EXPECT_EQ(row, dum == 0);
    EXPECT_EQ(sink_.lines.empty(), dum == 0);   // the Sum(Iobs) message when skipped
  }
}

TEST_F(Reflection_List_Test, MicroStructureFileOfAPatternWithAResolutionFile) {
  pcr::Pat(1).Res = 1;
  Pcr_Context().Code = "t";
  Reset_Run_Files();
  Fill_Points(1.0f);
  Open_Listing();
  std::vector<float> f, s;
  Write_Final_Reflection_Lists(1, f, s);
  EXPECT_FALSE(units::Inquire_Unit(29).opened);
  const auto mic = Lines_Of("t1.mic");
  ASSERT_GT(mic.size(), 50u);
  EXPECT_EQ(mic[0], "!  MICRO-STRUCTURAL ANALYSIS FROM RIVANO (still under development!)");
  EXPECT_EQ(mic[2], "!  Pattern No:  1 Phase No:   1 Test phase                    ");
  EXPECT_EQ(mic[3].substr(0, 23), "!  Code of PCR-file: t ");
  EXPECT_EQ(mic.size(), 51u);   // no reflection lines outside the pseudo-Voigt family

  // A Thompson-Cox-Hastings phase: one line per listed reflection, then the averages.
  auto& ph = Pcr_Model_State().Phases[0];
  ph.Pp[0].Npr = 7;
  pcr::Pat(1).Npr = 7;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  ra.HALFG(1, 1) = 0.08f;
  ra.HALFL(1, 1) = 0.03f;
  ra.GAM(1, 1) = 0.3f;
  ra.GGI(1, 1) = 0.004f;
  ra.CCI(1, 1) = 0.01f;
  ph.Jvi = 5;   // and the size and strain files of the phase
  Open_Listing();
  Write_Final_Reflection_Lists(1, f, s);
  const auto tch = Lines_Of("t1.mic");
  ASSERT_GT(tch.size(), 53u);
  EXPECT_NE(tch[51].find("     1     1     1   20.5000"), std::string::npos) << tch[51];
  bool average = false;
  for (const auto& l : tch) average = average || l.find("  Average apparent size") == 0;
  EXPECT_TRUE(average);
  // The reflection is strain-broadened only: a strain file and no size file.
  EXPECT_TRUE(std::filesystem::exists("t_strain_1.str"));
  EXPECT_FALSE(std::filesystem::exists("t_size_1.siz"));
}

// The partitions of the reflections are made on the run's threads, then taken in the
// reflections' order: the listing, the R-factors and what the points leave in the shape state
// are the same at every thread count. The shapes: a Gaussian (which sets the slope at each
// point), the pseudo-Voigt, and a Pearson VII whose exponent is refused below 20.02 degrees.
// The reflections are not in the order of their positions: the second one, refused and
// without a point in its window, leaves the shape error to the third one, whose first point
// then counts nothing; the state holds another phase when the list starts (whose Pearson VII
// values the first reflection's set-up computes).
TEST_F(Reflection_List_Test, PartitionsAreTheSameAtEveryThreadCount) {
  constexpr int kRefl = 40;
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits.MaxREFLX = kRefl + 2;
  Allocate_Dynamic_Arrays();
  pcr::Inst(1).Wdt = 6.0f;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (int j = 1; j <= kRefl; ++j) {
    Reflection_Code_Fields f;
    f.h = j % 5 + 1;
    f.k = j / 5;
    f.l = 1;
    f.phase = 1;
    f.wavelength = 1;
    ASSERT_TRUE(Encode_Reflection_Code(f, ra.IREFS(j, 1)));
    ra.REFS(j, 1, 1) = 0.02f + 0.0005f * static_cast<float>(j);
    ra.REFS(j, 2, 1) = j == 1 ? 20.5f : j == 2 ? 20.005f : 20.029f + 0.024f * static_cast<float>(j - 3);
    ra.REFS(j, 3, 1) = 1.5f;
    ra.REFS(j, 4, 1) = 2.5f;
    ra.FF(j, 1) = 50.0f + static_cast<float>(j);
    ra.CORR(j, 1) = 1.0f;
    ra.MLT(j, 1) = 2;
  }
  ra.REFS(2, 1, 1) = 0.0005f;   // a window between two points
  Reflection_Count()(1, 1) = kRefl;
  for (int i = 1; i <= 101; ++i) {
    const float x = 20.0f + 0.01f * static_cast<float>(i - 1);
    pa.TXV(i, 1) = x;
    pa.BK(i, 1) = 10.0f;
    pa.YC(i, 1) = 12.0f + 40.0f * std::sin(7.0f * x) * std::sin(7.0f * x);
    pa.Y(i, 1) = pa.YC(i, 1) * (1.1f + 0.2f * std::cos(3.0f * x));
    pa.VAR(i, 1) = pa.Y(i, 1);
    pa.KR(i, 1) = 11;
  }
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  struct Run {
    std::vector<std::string> listing;
    float r_bragg = 0, delta = 0, x_point = 0, dlog_dt = 0, eta = 0, p7 = 0;
    bool error = false;
    std::string message;
  };
  for (const int npr : {0, 5, 6}) {
    SCOPED_TRACE(npr);
    Pcr_Model_State().Phases[0].Pp[0].Npr = npr;
    pcr::Pat(1).Npr = npr;
    pp.V(1, Phase_Pattern_Slot(Cw_Slot::Shape1), 1) = npr == 6 ? 50.55f : 0.3f;
    pp.V(1, Phase_Pattern_Slot(Cw_Slot::X), 1) = npr == 6 ? -10.0f : 0.0f;
    std::vector<Run> runs;
    for (const int threads : {1, 3, 8}) {
      Set_Run_Threads(threads);
      Reset_Peak_Shapes();
      Peak_Shapes().Profile_Work.Current_Phase = 2;
      Peak_Shapes().Shape_Eta(2, 1) = 1.5f;
      Open_Listing();
      std::vector<float> f, s;
      Write_Final_Reflection_Lists(1, f, s);
      const Peak_Shape_State& ps = Peak_Shapes();
      Run r;
      r.listing = Listing();
      r.r_bragg = End_Of_Run().R_Bragg[0][0];
      r.delta = ps.Profile_Work.Delta;
      r.x_point = ps.Profile_Work.X_Point;
      r.dlog_dt = ps.Profile_Work.Dlog_Dt;
      r.eta = ps.Shape_Eta(1, 1);
      r.p7 = ps.P7_Norm(1, 1);
      r.error = ps.Error;
      r.message = ps.Error_Message;
      runs.push_back(r);
    }
    Set_Run_Threads(0);
    EXPECT_GT(runs[0].listing.size(), static_cast<std::size_t>(kRefl));
    EXPECT_GT(runs[0].r_bragg, 0.0f);
    EXPECT_EQ(runs[0].message.empty(), npr != 6);
    for (std::size_t k = 1; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].listing, runs[0].listing);
      EXPECT_EQ(runs[k].r_bragg, runs[0].r_bragg);
      EXPECT_EQ(runs[k].delta, runs[0].delta);
      EXPECT_EQ(runs[k].x_point, runs[0].x_point);
      EXPECT_EQ(runs[k].dlog_dt, runs[0].dlog_dt);
      EXPECT_EQ(runs[k].eta, runs[0].eta);
      EXPECT_EQ(runs[k].p7, runs[0].p7);
      EXPECT_EQ(runs[k].error, runs[0].error);
      EXPECT_EQ(runs[k].message, runs[0].message);
    }
  }
}

TEST_F(Reflection_List_Test, MaximumEntropyDataFileTakesTheFourierLines) {
  Fill_Points(1.5f);
  pcr::Pat(1).Fou = 6;
  Pcr_Context().Code = "t";
  Reset_Run_Files();
  Open_Run_File(7, 1, 0, "msf");
  ASSERT_FALSE(Run_Files().Open_Error);
  Dims().Arrays.Reflection_Arrays.ASFA(1, 1) = 10.0f;
  Open_Listing();
  std::vector<float> f, s;
  Write_Final_Reflection_Lists(1, f, s);
  units::Close(9);
  const auto msf = Lines_Of("t.msf");
  ASSERT_EQ(msf.size(), 2u);
  const auto mem = Lines_Of("t_dys.mem");
  ASSERT_FALSE(mem.empty());
  EXPECT_EQ(mem.back(), msf[1]);   // the reflection line, after the head of the data file
  EXPECT_EQ(msf[1].substr(0, 12), "   1   1   1");
}

}  // namespace
}  // namespace rivano
