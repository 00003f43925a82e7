#include "refine/drive/finish_run.h"
#include "refine/output/end_of_run.h"

#include <fstream>
#include <gtest/gtest.h>

#include "refine/lsq/tests/model_run_test.h"
#include "refine/output/tests/output_test_support.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "lib/tables/chemical_tables.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/phase_contributions.h"
#include "refine/output/point_background.h"
#include "refine/output/profile_file.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/cw_model_map.h"
#include "refine/pcr/resolution_file.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/model/atomic_masses.h"
#include "refine/pcr/run_files.h"

namespace rivano {
namespace {

using output_tests::Lines_Of;

class End_Of_Run_Test : public units_test::Temp_Dir_Test {
 public:
  End_Of_Run_Test() : Temp_Dir_Test("rvs_end_of_run_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    Set_Message_Sink(&sink_);
    Init_Run();
  }
  // The small run of every test, from the start.
  void Init_Run() {
    Start_Small_Run();
    Reset_Pattern_Readers();
    Reflection_Count() = Reflection_Counts{};
    End_Of_Run() = End_Of_Run_State{};
    Reset_Run_Files();
    Pcr_Context().Code = "run";

    auto& h = pcr::H();
    h.Title = "Small run";
    h.NPATT = 1;
    h.Nph = 1;
    h.Pcr = 0;
    h.Rpa = -3;
    pcr::Files(1).Flag = 1;
    pcr::Files(1).Data_Name = "run";
    auto& pat = pcr::Pat(1);
    pat.Prf = 1;
    pat.Ppl = 2;
    pat.Job = 0;
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 3;
    obs.THMIN = 10.0f;
    obs.STEP = 0.05f;
    obs.THMAX = 10.1f;
    obs.Constant_Step_Flag = 1;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    const float y[] = {100.0f, 250.0f, 120.0f}, yc[] = {8.0f, 160.0f, 27.0f}, bk[] = {90.0f, 91.0f, 92.0f};
    for (int i = 1; i <= 3; ++i) {
      pa.TXV(i, 1) = 10.0f + 0.05f * static_cast<float>(i - 1);
      pa.Y(i, 1) = y[i - 1];
      pa.YC(i, 1) = yc[i - 1];
      pa.BK(i, 1) = bk[i - 1];
      pa.VAR(i, 1) = y[i - 1];
    }
    Pcr_Model_State().Phases[0].Phase_Contribution[0] = 1;
    Reflection_Count()(1, 1) = 1;
    auto& ra = Dims().Arrays.Reflection_Arrays;
    Reflection_Code_Fields f;
    f.h = 1;
    f.k = 1;
    f.l = 0;
    f.phase = 1;
    f.wavelength = 1;
    ASSERT_TRUE(Encode_Reflection_Code(f, ra.IREFS(1, 1)));
    ra.REFS(1, 2, 1) = 10.05f;
    ra.REFS(1, 4, 1) = 3.0f;
    auto& rp = Dims().Arrays.Refinable_Parameters;
    rp.NAMPAR(1).Set("Scale_ph1_pat1");
    rp.VALX(1) = 1.25f;
    rp.SVALX(1) = 0.01f;
    End_Of_Run().Refined_Parameters = 1;
    End_Of_Run().Chi2_Final = 1.1f;
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    ASSERT_EQ(units::Open(7, "run.out", o), 0);
  }
  void TearDown() override {
    Set_Message_Sink(nullptr);
    Deallocate_Dynamic_Arrays();
    Temp_Dir_Test::TearDown();
  }
  Capture_Sink sink_;
};

TEST_F(End_Of_Run_Test, WritesTheFilesOfAFinishedRun) {
  End_Of_Run().Sequential_Mode = true;   // a run of a series: it starts the summary (Rpa -3)
  pcr::Pat(1).Fou = 2;
  pcr::Pat(1).Hkl = 2;
  int slots = 16;
  Finish_Refinement_Run(slots);
  units::Close(7);

  // The calculated profile now includes the background, and the extrema are kept.
  auto& pa = Dims().Arrays.Pattern_Arrays;
  EXPECT_EQ(pa.YC(1, 1), 98.0f);
  EXPECT_EQ(pa.YC(2, 1), 251.0f);
  EXPECT_EQ(pa.Y(2, 1), 250.0f);
  EXPECT_EQ(End_Of_Run().Ymax[0], 251.0f);
  EXPECT_EQ(End_Of_Run().Ymin[0], 90.0f);

  // The background point file of an equal-step pattern.
  const auto bac = Lines_Of("run.bac");
  ASSERT_EQ(bac.size(), 2u);
  EXPECT_EQ(bac[0], "       10.000000        0.050000       10.100000  Background of: run");
  EXPECT_EQ(bac[1], "      90      91      92");

  // The compact profile file, with the calculated profile including the background.
  const auto prf = Lines_Of("run.prf");
  ASSERT_EQ(prf.size(), 10u);
  EXPECT_EQ(prf[0].rfind("Small run    CELL:", 0), 0u);
  EXPECT_EQ(prf[4], "    1    0");
  EXPECT_EQ(prf[5], "100.000 250.000 120.000");
  EXPECT_EQ(prf[6], " 98.000 251.000 119.000");
  std::int32_t code = 0;
  int h, k, l, t, ph;
  code = std::stoi(prf[7]);
  Unpack_Profile_Code(code, h, k, l, t, ph);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(ph, 1);
  EXPECT_EQ(prf[8], "  10.050");

  // The refined parameters at the end of the listing.
  const auto out = Lines_Of("run.out");
  std::size_t at = 0;
  while (at < out.size() && out[at] != "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:") ++at;
  ASSERT_LT(at + 3, out.size());
  EXPECT_NE(out[at + 3].find(" ->  Parameter number    1 : Scale_ph1_pat1"), std::string::npos);
  // The reflection list and the Bragg R-factor summary come before it.
  bool summary = false;
  for (std::size_t i = 0; i < at; ++i)
    summary = summary || out[i] == "     BRAGG R-Factors and weight fractions for Pattern #  1";
  EXPECT_TRUE(summary);

  // The Fourier and reflection files, closed at the end; the SHELX reflection file (Fou 2)
  // holds reflection lines only.
  const auto fou = Lines_Of("run.fou");
  ASSERT_EQ(fou.size(), 1u);
  EXPECT_EQ(fou[0].substr(0, 12), "   1   1   0");
  const auto hkl = Lines_Of("run.hkl");
  ASSERT_EQ(hkl.size(), 4u);
  EXPECT_EQ(hkl[2], "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
  EXPECT_EQ(hkl[3].substr(0, 12), "   1   1   0");
  EXPECT_FALSE(units::Inquire_Unit(9).opened);
  EXPECT_FALSE(units::Inquire_Unit(10).opened);

  // A new sequential summary, and Rpa -2 for the next run.
  EXPECT_EQ(pcr::H().Rpa, -2);
  const auto seq = Lines_Of("run.seq");
  ASSERT_FALSE(seq.empty());
  EXPECT_EQ(seq[0], "NEW_REFINEMENT       run");
}

// A run alone, outside a series, adds its block to the summary as a run of a series does:
// Rpa -2 (and -4) appends, -3 (and -5) starts the file anew and leaves -2 for the next run.
TEST_F(End_Of_Run_Test, EveryRunBelowMinusOneAddsItsBlockToTheSummary) {
  struct Case {
    int rpa, rpa_after;
    std::size_t blocks;
  };
  for (const Case& c : std::vector<Case>{{-2, -2, 2}, {-4, -4, 2}, {-3, -2, 1}, {-5, -2, 1}}) {
    std::ofstream("run.seq") << "NEW_REFINEMENT       run\n";
    Init_Run();
    pcr::H().Rpa = c.rpa;
    int slots = 16;
    Finish_Refinement_Run(slots);
    EXPECT_EQ(pcr::H().Rpa, c.rpa_after) << c.rpa;
    std::size_t blocks = 0;
    for (const std::string& l : Lines_Of("run.seq")) blocks += l.rfind("NEW_REFINEMENT", 0) == 0;
    EXPECT_EQ(blocks, c.blocks) << c.rpa;
  }
  // Rpa -1 and above add nothing.
  std::ofstream("run.seq") << "NEW_REFINEMENT       run\n";
  Init_Run();
  pcr::H().Rpa = -1;
  int slots = 16;
  Finish_Refinement_Run(slots);
  EXPECT_EQ(Lines_Of("run.seq"), std::vector<std::string>{"NEW_REFINEMENT       run"});
}

TEST_F(End_Of_Run_Test, CalculatedPatternBecomesItsOwnObservation) {
  pcr::Pat(1).Job = 2;
  pcr::Pat(1).Ppl = 0;
  pcr::H().Rpa = 0;
  int slots = 16;
  Finish_Refinement_Run(slots);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(pa.Y(i, 1), pa.YC(i, 1)) << i;
  EXPECT_FALSE(End_Of_Run().All_Refined_Patterns);
  EXPECT_FALSE(std::filesystem::exists("run.bac"));
  EXPECT_FALSE(std::filesystem::exists("run.seq"));
}

TEST_F(End_Of_Run_Test, NoisyCalculatedPattern) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  pcr::Pat(1).Job = 2;
  pcr::H().Dum = 1;
  pcr::H().Rpa = 0;
  for (int i = 1; i <= 3; ++i) pa.YC(i, 1) = 1.0e4f;   // with the background: about 1.0E4 counts
  int slots = 16;
  Finish_Refinement_Run(slots);
  const auto sim = Lines_Of("run.sim");
  ASSERT_EQ(sim.size(), 2u);
  EXPECT_EQ(sim[0], "       10.000000        0.050000       10.100000  Small run");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(pa.Y(i, 1), std::floor(pa.Y(i, 1)));
    EXPECT_NEAR(pa.Y(i, 1), pa.YC(i, 1), 600.0f);   // six standard deviations
  }
  EXPECT_EQ(std::stoi(sim[1].substr(0, 10)), static_cast<int>(pa.Y(1, 1)));
  // The profile file shows the counts drawn, not the pattern before the noise.
  const auto prf = Lines_Of("run.prf");
  ASSERT_GT(prf.size(), 5u);
  std::string drawn;
  for (int i = 1; i <= 3; ++i) drawn += (i > 1 ? " " : "") + fortio::Format("(F7.1)", pa.Y(i, 1));
  EXPECT_EQ(prf[5], drawn);
}

TEST_F(End_Of_Run_Test, TwoPatternsGetNumberedNames) {
  auto& h = pcr::H();
  h.NPATT = 2;
  Open_Run_File(1000, 0, 0);   // the run driver's switch to numbered names
  pcr::Files(2).Flag = 0;   // excluded: nothing of it is written
  pcr::Pat(1).Ppl = 3;
  // The profile file shows the cell of phase 1 as refined for its pattern.
  Pcr_Model_State().Phases[0].Constrained_Cell[0] = {5.25f, 5.25f, 7.5f, 90.0f, 90.0f, 120.0f};
  h.Rpa = 0;
  int slots = 16;
  Finish_Refinement_Run(slots);
  EXPECT_TRUE(std::filesystem::exists("run_1.prf"));
  const auto prf = Lines_Of("run_1.prf");
  ASSERT_FALSE(prf.empty());
  EXPECT_NE(prf[0].find("  CELL:    5.25000   5.25000   7.50000   90.0000   90.0000  120.0000"), std::string::npos) << prf[0];
  EXPECT_FALSE(std::filesystem::exists("run_2.prf"));
  const auto bac = Lines_Of("run_1.bac");
  ASSERT_EQ(bac.size(), 2u);
  EXPECT_NE(bac[0].find("  Difference of: run"), std::string::npos);
  // Y - B - YC with YC still without background: 100-90-8, 250-91-160, 120-92-27.
  EXPECT_EQ(bac[1], "       2      -1       1");
}


// Listing lines of the writers this version leaves out, in the order the run reached them.
std::vector<std::string> Not_Written(const std::vector<std::string>& out) {
  std::vector<std::string> v;
  for (const auto& l : out)
    if (l.find(" file not written by this version") != std::string::npos) v.push_back(l.substr(4, l.find(" file not") - 4));
  return v;
}

TEST_F(End_Of_Run_Test, WritersNotBuiltLeaveOneLineEachInTheRunOrder) {
  auto& h = pcr::H();
  h.Mat = 1;
  h.Rpa = -1;
  End_Of_Run().Refined_Parameters = 2;
  pcr::Pat(1).Fou = 7;
  pcr::Pat(1).Ppl = 0;
  Pcr_Model_State().Phases[0].Jvi = 1;
  int slots = 16;
  Finish_Refinement_Run(slots);
  units::Close(7);
  // Every writer this run reaches is built now: no not-written line is left.
  EXPECT_TRUE(Not_Written(Lines_Of("run.out")).empty());
  EXPECT_TRUE(std::filesystem::exists("run1.sch"));
  // Fou 7 asks for no Fourier template; the Fourier file itself is written.
  EXPECT_TRUE(std::filesystem::exists("run.fou"));
  EXPECT_TRUE(std::filesystem::exists("run.prf"));
  EXPECT_TRUE(std::filesystem::exists("run.vesta"));
  EXPECT_TRUE(std::filesystem::exists("run.cif"));
  EXPECT_TRUE(std::filesystem::exists("run_prof.cif"));
  EXPECT_TRUE(std::filesystem::exists("run.spf"));
  EXPECT_TRUE(std::filesystem::exists("edma.input"));
  EXPECT_FALSE(std::filesystem::exists("run.inp"));
}

TEST_F(End_Of_Run_Test, MagOnlyOnThePhaseOneStopsTheCifSet) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    auto& h = pcr::H();
    h.Rpa = -1;
    h.Nph = 2;
    pcr::Pat(1).Ppl = 0;
    Pcr_Model_State().Phases[0].Mag_Only = first;
    Pcr_Model_State().Phases[1].Mag_Only = !first;
    for (int k = 0; k < 2; ++k) Pcr_Model_State().Phases[static_cast<std::size_t>(k)].Jbt = 2;   // no viewer files
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    ASSERT_EQ(units::Open(7, "run.out", o), 0);
    int slots = 16;
    Finish_Refinement_Run(slots);
    units::Close(7);
    EXPECT_EQ(std::filesystem::exists("run.cif"), !first);
    std::filesystem::remove("run.cif");
    EXPECT_EQ(std::filesystem::exists("run.vesta"), !first);
    std::filesystem::remove("run.vesta");
  }
}

TEST_F(End_Of_Run_Test, ViewerFileOfAPurelyMagneticPhase) {
  auto& ph = Pcr_Model_State().Phases;
  pcr::H().Nph = 3;
  struct Case {
    std::string name1;
    int jbt2;
    bool own;
    int unit, mode;
  } cases[] = {
      {"Nuclear magph2", 1, false, 131, 1},       // the key may end the blank-padded name
      {"Nuclear magph2 x", -5, false, 131, 1},
      {"Nuclear magph21", 1, true, 132, -1},      // another digit: no match
      {"Nuclear", 1, true, 132, -1},
      {"Nuclear magph2", 10, true, 132, -10},
      {"Nuclear magph2", 0, true, 132, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name1 + " " + std::to_string(c.jbt2));
    ph[0].Phase_Name = c.name1;
    ph[1].Jbt = c.jbt2;
    const Viewer_Dispatch v = Viewer_File_Dispatch(2);
    EXPECT_EQ(v.Own_File, c.own);
    EXPECT_EQ(v.Unit, c.unit);
    EXPECT_EQ(v.Mode, c.mode);
  }
  ph[1].Jbt = -6;
  EXPECT_EQ(Viewer_File_Dispatch(2).Mode, -10);
}

TEST_F(End_Of_Run_Test, RawCountsReadBackForTheProfileFile) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  {
    std::ofstream f("run.dat");
    f << "head 1\nhead 2\nhead 3\nhead 4\n10.0 0.05 10.15\n";
    // Four pairs, more than the three points of the pattern: the fourth is not taken.
    f << "     2       200     4       400     6       600     8       800\n";
  }
  pcr::Pat(1).Ins = -11;
  pcr::Pat(1).Ppl = 0;
  pcr::H().Rpa = 0;
  int slots = 16;
  Finish_Refinement_Run(slots);
  // YC (with background: 98, 251, 119) is scaled by VAR(i) / mean(VAR) = VAR(i) / 4.
  EXPECT_EQ(pa.Y(1, 1), 200.0f);
  EXPECT_EQ(pa.Y(3, 1), 600.0f);
  EXPECT_EQ(pa.VAR(2, 1), 4.0f);
  EXPECT_FLOAT_EQ(pa.YC(1, 1), 98.0f * 0.5f);
  EXPECT_FLOAT_EQ(pa.YC(2, 1), 251.0f);
  EXPECT_FLOAT_EQ(pa.YC(3, 1), 119.0f * 1.5f);
  const auto prf = Lines_Of("run.prf");
  ASSERT_GT(prf.size(), 6u);
  EXPECT_EQ(prf[5], "200.000 400.000 600.000");

  // A head that does not give the range leaves the pattern as it was, with a screen line
  // that names the line and why.
  const struct {
    std::string head, why;
  } bad[] = {
      {"ten twenty", "line 5 of bad.dat: 'ten' is no number"},
      {"10.0,,10.15", "line 5 of bad.dat: value 2 is a null"},
      {"10.0 0.05 /", "line 5 of bad.dat: a slash ends the values before value 3"},
      {"10.0 0.0 10.15", "line 5 of bad.dat: its step is 0"},
      {"10.0 0.05", "line 6 of bad.dat: 'x' is no number"},   // the read goes on over the line's end
  };
  pcr::Files(1).Data_Name = "bad";
  for (const auto& c : bad) {
    SCOPED_TRACE(c.head);
    std::ofstream("bad.dat") << "1\n2\n3\n4\n" << c.head << "\nx     2       900\n";
    EXPECT_FALSE(Read_Back_Raw_Counts(1));
    EXPECT_EQ(pa.Y(1, 1), 200.0f);
    ASSERT_FALSE(sink_.lines.empty());
    EXPECT_EQ(sink_.lines.back(), " => The head of the raw-count file bad.dat cannot be read (" + c.why +
                                      "): the counts are not read back");
  }
}

TEST_F(End_Of_Run_Test, FileBackgroundTransformedInThePointFile) {
  auto& pat = pcr::Pat(1);
  pat.Nba = 1;
  pat.Background_Sign = 1;
  pcr::PG().V(14, 1) = 2.0f;   // a
  pcr::PG().V(15, 1) = 5.0f;   // b
  pcr::H().Rpa = 0;
  int slots = 16;
  Finish_Refinement_Run(slots);
  const auto bac = Lines_Of("run.bac");
  ASSERT_EQ(bac.size(), 2u);
  EXPECT_EQ(bac[1], "     185     187     189");
  // The final background is left in BK for the later writers.
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.BK(2, 1), 187.0f);
}

TEST_F(End_Of_Run_Test, PointBackgroundsAtOnceAreThoseOfEachPoint) {
  auto& pat = pcr::Pat(1);
  for (const int nba : {0, 1}) {
    pat.Nba = nba;
    pat.Background_Sign = 1;
    pcr::PG().V(14, 1) = 2.0f;     // a
    pcr::PG().V(15, 1) = 5.0f;     // b
    pcr::PG().V(16, 1) = 0.001f;   // c
    pcr::PG().V(17, 1) = 0.02f;    // d: between the points
    // Two more than the pattern has: those are zero, as Get_Point_Background gives them.
    const std::vector<float> all = Get_Point_Backgrounds(1, 5);
    ASSERT_EQ(all.size(), 5u);
    for (int i = 1; i <= 5; ++i) {
      int ii = i, n = 1;
      EXPECT_EQ(all[static_cast<std::size_t>(i - 1)], Get_Point_Background(ii, n)) << "Nba " << nba << " point " << i;
    }
    EXPECT_EQ(all[3], 0.0f);
    if (nba == 1) {
      EXPECT_NE(all[0], 90.0f);
    }
  }
  EXPECT_TRUE(Get_Point_Backgrounds(2, 3) == std::vector<float>(3, 0.0f));   // a pattern without points
}

TEST_F(End_Of_Run_Test, PhaseContributionAloneAndOnTheFinalBackground) {
  std::vector<std::vector<std::string>> sub;
  for (const int ipr : {2, 3}) {
    units::Close(7);
    Init_Run();
    auto& ra = Dims().Arrays.Reflection_Arrays;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    ra.REFS(1, 1, 1) = 0.05f;
    ra.REFS(1, 3, 1) = 1.0f;
    ra.FF(1, 1) = 1000.0f;
    ra.CORR(1, 1) = 1.0f;
    for (int i = 1; i <= 3; ++i) pa.KR(i, 1) = 1 + Dims().Dimension_Limits.MaxREFLX * 1;
    Pcr_Model_State().Phase_Pattern_Parameters.V(1, Phase_Pattern_Slot(Cw_Slot::Scale), 1) = 1.0f;
    // The background read from a file and transformed (2 BK + 5): BK holds it at the end,
    // and the contribution file adds it once.
    pcr::Pat(1).Ppl = 0;
    pcr::Pat(1).Nba = 1;
    pcr::PG().V(14, 1) = 2.0f;
    pcr::PG().V(15, 1) = 5.0f;
    pcr::H().Rpa = 0;
    pcr::Pat(1).Ipr = ipr;
    int slots = 16;
    Finish_Refinement_Run(slots);
    sub.push_back(Lines_Of(Phase_Contribution_File_Name("run", 1, 1, false)));
  }
  ASSERT_EQ(sub[0].size(), 2u);
  ASSERT_EQ(sub[1].size(), 2u);
  EXPECT_NE(sub[0][0].find("   ! Phase No:   1"), std::string::npos);
  std::istringstream a(sub[0][1]), b(sub[1][1]);
  std::vector<int> alone, total;
  for (int v; a >> v;) alone.push_back(v);
  for (int v; b >> v;) total.push_back(v);
  ASSERT_EQ(alone.size(), 3u);
  ASSERT_EQ(total.size(), 3u);
  EXPECT_GT(alone[1], alone[0]);   // the peak is at the middle point
  EXPECT_EQ(alone[0], alone[2]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(total[static_cast<std::size_t>(i)] - alone[static_cast<std::size_t>(i)], 185 + 2 * i);
}

TEST_F(End_Of_Run_Test, AnalysisOfEachRefinedPatternInTheSummary) {
  struct Case {
    int ana, job, npar;
    bool written;
  } cases[] = {{1, 0, 1, true}, {0, 0, 1, false}, {1, 2, 1, false}, {1, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ana) + " " + std::to_string(c.job) + " " + std::to_string(c.npar));
    units::Close(7);
    Init_Run();
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    ASSERT_EQ(units::Open(8, "run.sum", o), 0);
    pcr::Pat(1).Ana = c.ana;
    pcr::Pat(1).Job = c.job;
    pcr::Pat(1).Ppl = 0;
    pcr::H().Rpa = 0;
    End_Of_Run().Refined_Parameters = c.npar;
    Dims().Arrays.Reflection_Arrays.REFS(1, 1, 1) = 0.05f;
    int slots = 16;
    Finish_Refinement_Run(slots);
    units::Close(8);
    bool head = false, phase = false;
    for (const auto& l : Lines_Of("run.sum")) {
      head = head || l == "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -";
      phase = phase || l == " => PHASE DEPENDENT INDICATORS:";
    }
    EXPECT_EQ(head, c.written);
    EXPECT_EQ(phase, c.written);
  }
}

// The atom masses of the refined phase give its ATZ and the normalisation of the Fourier
// moduli (the occupation of the first site); a phase whose mass cannot be formed keeps its
// ATZ.
TEST_F(End_Of_Run_Test, AtomMassesGiveATZAndTheFourierNormalisation) {
  auto& m = Pcr_Model_State();
  auto& ph = m.Phases[0];
  gemlat::Set_SpaceGroup("F m -3 m", ph.Space_Group);
  const char* types[] = {"NA", "CL"};
  for (int a = 1; a <= 2; ++a) {
    m.Atoms[static_cast<std::size_t>(a - 1)].Label = types[a - 1];
    m.Atoms[static_cast<std::size_t>(a - 1)].Type = types[a - 1];
    for (int c = 1; c <= 3; ++c) m.Atom_Parameters.V(a, c) = a == 1 ? 0.0f : 0.5f;
    m.Atom_Parameters.V(a, 5) = 0.5f / 48.0f;   // half-occupied sites: f = 0.5
  }
  ph.Nat = 2;
  ph.ATZ = 1.0f;
  pcr::Pat(1).Fou = -1;
  pcr::Pat(1).Ppl = 0;
  pcr::H().Rpa = 0;
  Dims().Arrays.Reflection_Arrays.ASFA(1, 1) = 10.0f;
  int slots = 16;
  Finish_Refinement_Run(slots);
  float na = 0, cl = 0;
  gemlat::Get_Atomic_Mass("NA", na);
  gemlat::Get_Atomic_Mass("CL", cl);
  EXPECT_NEAR(ph.ATZ, 0.25f * 4.0f * (na + cl), 1.0e-2f);
  const auto fou = Lines_Of("run.fou");
  ASSERT_EQ(fou.size(), 2u);
  EXPECT_EQ(fou[1].substr(0, 25), "    1    1    0   20.0000");

  // Without atoms there is no mass: the ATZ of the control file stays.
  Site_Occupations() = Site_Occupation_State{};
  ph.Nat = 0;
  ph.ATZ = 7.0f;
  units::Close(7);
  Init_Run();
  Pcr_Model_State().Phases[0].ATZ = 7.0f;
  Finish_Refinement_Run(slots);
  EXPECT_EQ(Pcr_Model_State().Phases[0].ATZ, 7.0f);
  Site_Occupations() = Site_Occupation_State{};
}

TEST_F(End_Of_Run_Test, PointFileZeroTakesTheZeroOfTheResolutionFile) {
  pcr::PG().V(1, 1) = 0.25f;   // refined zero
  pcr::Pat(1).Res = 1;
  Resolution_Files()(1).Tof.Zero_i = 0.5f;
  pcr::H().Rpa = 0;
  int slots = 16;
  Finish_Refinement_Run(slots);
  Reset_Resolution_Files();
  const auto bac = Lines_Of("run.bac");
  ASSERT_EQ(bac.size(), 2u);
  EXPECT_EQ(bac[0], "        9.250000        0.050000        9.350000  Background of: run");
}

}  // namespace
}  // namespace rivano
