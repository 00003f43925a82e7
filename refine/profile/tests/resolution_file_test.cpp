#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/resolution_file.h"
#include "refine/profile/instrumental_widths.h"

namespace rivano {
namespace {

namespace fs = std::filesystem;
struct Stopped {};

class ResolutionFile : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("rvs_irf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    units::Reset_All();
    Init_Phase_Pattern_Defaults();
    Reset_Resolution_Files();
    Clear_Run_Error();
    pcr::H().NPATT = 1;
    pcr::H().Nph = 2;
  }
  void TearDown() override {
    Reset_Resolution_Files();
    units::Reset_All();
    fs::remove_all(dir);
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // Pattern q reads the named file with kind res and abscissa unit uni.
  void Pattern(int q, const std::string& path, int res, int uni = 0) {
    pcr::Pat(q).Res = res;
    pcr::Pat(q).Uni = uni;
    pcr::Files(q).Resolution_Name = path;
  }
  Resolution_Data& R(int q) { return Resolution_Files()(q); }
  static bool Err() { return Run_Errors().Run_Error_Flag; }
  static const std::string& Text() { return Run_Errors().Run_Error_Text; }
};

TEST_F(ResolutionFile, ParametricSectionAsTheEditorWritesIt) {
  auto& P = Pcr_Model_State().Phase_Pattern_Parameters;
  P.V(1, 17, 1) = P.V(2, 17, 1) = 9;
  const std::string path = File("d1a.irf",
                                "  Instrument of the test bench\n"
                                "! Job\n"
                                "JOBT NEUT\n"
                                "! Npr Shape X Y\n"
                                "PROF 5 0.25 0.01 0.02\n"
                                "WAVE 1.5406 1.5444 0.5\n"
                                "   GEOM SYNC 0.95\n"
                                "THRG 5.0 0.05 120.\n"
                                "CTHM 0.8\n"
                                "# comment\n"
                                "\n"
                                "ASYM 0.02 0.01\n"
                                "! U V W X Y Z\n"
                                " 0.01 -0.02 0.03 0.0 0.05 0.0\n"
                                " 0.1 0.2 0.3 0.4 0.5 0.6  second wavelength\n");
  Pattern(1, path, 1);
  pcr::Pat(1).Job = 3;   // NEUT keeps a 3 of the control file
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_EQ(Resolution_Files().Res_Title.substr(0, 30), "  Instrument of the test bench");
  EXPECT_EQ(Resolution_Files().Res_Title.size(), 132u);
  EXPECT_EQ(pcr::Pat(1).Job, 3);
  EXPECT_EQ(pcr::Pat(1).Npr, 5);
  EXPECT_EQ(pcr::Pat(1).Ilo, 3);
  for (int ph : {1, 2}) {
    EXPECT_EQ(P.V(ph, 17, 1), 0.25f);
    EXPECT_EQ(P.V(ph, 15, 1), 0.01f);
    EXPECT_EQ(P.V(ph, 16, 1), 0.02f);
  }
  const Pattern_Instrument& in = pcr::Inst(1);
  EXPECT_EQ(in.Lambda[0], 1.5406f);
  EXPECT_EQ(in.Lambda[1], 1.5444f);
  EXPECT_EQ(in.Weight[0], 1.0f);
  EXPECT_EQ(in.Weight[1], 0.5f);
  EXPECT_EQ(in.Rpolarz, 0.95f);
  EXPECT_EQ(in.Thmin, 5.0f);
  EXPECT_EQ(in.Step, 0.05f);
  EXPECT_EQ(in.Thmax, 120.0f);
  EXPECT_EQ(in.Cthm, 0.0f);   // a neutron job has no monochromator correction
  const Resolution_Data& d = R(1);
  EXPECT_TRUE(d.Res_Has_Wave && d.Res_Has_Rpolarz && d.Res_Has_Range && d.Res_Has_Cthm && d.Res_Has_Asym);
  EXPECT_EQ(d.Res_Npoints(), 1);
  EXPECT_EQ(d.Res_Tab_SL[0], 0.02f);
  EXPECT_EQ(d.Res_Tab_DL[0], 0.01f);
  EXPECT_EQ(d.UVWXYZ[0][1], -0.02f);
  EXPECT_EQ(d.UVWXYZ[0][4], 0.05f);
  EXPECT_EQ(d.UVWXYZ[1][5], 0.6f);
  EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  // The widths of the reflections follow from what was read.
  Instrumental_Terms t;
  Calc_Instrumental_Widths(d, 1, 90, 1, 1, 0.70710678f, t);
  EXPECT_NEAR(t.GGI, 0.02f, 1e-7);
  EXPECT_EQ(t.SL_I, 0.02f);
}

TEST_F(ResolutionFile, JobAndGeometryWords) {
  struct Case {
    const char* line;
    int job_before, job, ilo;
    float rpolarz, psd;
  };
  const Case cases[] = {
      {"JOBT NEUT", 3, 3, 0, 0, 0},  {"JOBT neut", 3, 1, 0, 0, 0},  {"JOBT NEUC", 0, 3, 0, 0, 0},
      {"JOBT XR", 2, 2, 0, 0, 0},    {"JOBT XR", 1, 0, 0, 0, 0},    {"JOBT xr", 2, 0, 0, 0, 0},
      {"JOBT XRC", 0, 2, 0, 0, 0},   {"JOBT TOF", 1, 1, 0, 0, 0},   {"JOBT", 1, 1, 0, 0, 0},
      {"GEOM DEBY", 0, 0, -2, 0, 0}, {"GEOM SYNC", 0, 0, 3, 0, 0},  {"GEOM sync 0.9", 0, 0, 3, 0.9f, 0},
      {"GEOM PSD 12.5", 0, 0, 1, 0, 12.5f}, {"GEOM TRMB", 0, 0, 2, 0, 0}, {"GEOM trmf 3", 0, 0, 4, 0, 3},
      {"GEOM BRAGG", 0, 0, 0, 0, 0}, {"GEOM ABCD", 0, 0, 7, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Pattern(1, File("w.irf", std::string("title\n") + c.line + "\n1 2 3 4 5 6\n"), 1);
    pcr::Pat(1).Job = c.job_before;
    pcr::Pat(1).Ilo = 7;
    Read_Resolution_File(1);
    ASSERT_FALSE(Err()) << c.line;
    EXPECT_EQ(pcr::Pat(1).Job, c.job) << c.line;
    if (c.line[0] == 'G') {
      EXPECT_EQ(pcr::Pat(1).Ilo, c.ilo) << c.line;
      EXPECT_EQ(pcr::Inst(1).Rpolarz, c.rpolarz) << c.line;
      EXPECT_EQ(R(1).Res_Has_Rpolarz, c.rpolarz != 0) << c.line;
      EXPECT_EQ(pcr::Inst(1).PSD, c.psd) << c.line;
    }
  }
}

TEST_F(ResolutionFile, IncompleteKeywordLinesChangeNothing) {
  auto& P = Pcr_Model_State().Phase_Pattern_Parameters;
  P.V(1, 17, 1) = 4;
  Pattern(1, File("k.irf", "t\nWAVE 1.5406\nPROF 7 0.1 0.2 0.3\nTHRG 1 2\nRKK 0.5\n1 2 3 4 5 6\n"), 1);
  pcr::Inst(1).Lambda = {1.0f, 2.0f};
  Read_Resolution_File(1);
  ASSERT_FALSE(Err());
  EXPECT_FALSE(R(1).Res_Has_Wave);
  EXPECT_EQ(pcr::Inst(1).Lambda[0], 1.0f);
  EXPECT_EQ(pcr::Pat(1).Npr, 7);
  EXPECT_EQ(P.V(1, 17, 1), 4.0f);   // profile 7 leaves the shapes
  EXPECT_FALSE(R(1).Res_Has_Range);
  EXPECT_EQ(pcr::Inst(1).Rpolarz, 0.5f);
  EXPECT_EQ(R(1).UVWXYZ[1], R(1).UVWXYZ[0]);   // no second resolution line

  SetUp();
  Pattern(1, File("k.irf", "t\nPROF 7\n1 2 3 4 5 6\n"), 1);
  pcr::Pat(1).Npr = 5;
  Read_Resolution_File(1);
  EXPECT_EQ(pcr::Pat(1).Npr, 5);
}

TEST_F(ResolutionFile, ConsecutivePatternsShareOneFile) {
  const std::string a = File("a.irf",
                             "title A\n"
                             "1 1 1 1 1 1\n"
                             "JOBT XR\n"   // taken as the missing second line: lost
                             "2 2 2 2 2 2\n"
                             "3 3 3 3 3 3\n");
  const std::string b = File("b.irf", "title B\n7 7 7 7 7 7\n");
  pcr::H().NPATT = 4;
  Pattern(1, a, 1);
  Pattern(2, a, 1);
  Pattern(3, b, 1);
  Pattern(4, a, 1);
  pcr::Pat(2).Job = 5;
  Read_Resolution_File(1);
  EXPECT_TRUE(Resolution_Files().Res_File_Open);
  Read_Resolution_File(2);
  EXPECT_FALSE(Resolution_Files().Res_File_Open);
  EXPECT_EQ(R(1).UVWXYZ[1][0], 1.0f);
  EXPECT_EQ(pcr::Pat(2).Job, 5);
  EXPECT_EQ(R(2).UVWXYZ[0][0], 2.0f);
  EXPECT_EQ(R(2).UVWXYZ[1][0], 3.0f);
  Read_Resolution_File(3);
  EXPECT_EQ(Resolution_Files().Res_Title.substr(0, 7), "title B");
  Read_Resolution_File(4);   // opened again: its first section
  ASSERT_FALSE(Err());
  EXPECT_EQ(Resolution_Files().Res_Title.substr(0, 7), "title A");
  EXPECT_EQ(R(4).UVWXYZ[0][0], 1.0f);
  EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
}

TEST_F(ResolutionFile, AnOpenFileDoesNotLeakIntoTheNextReading) {
  const std::string a = File("a.irf", "title A\n1 1 1 1 1 1\n2 2 2 2 2 2\n5 5 5 5 5 5\n");
  pcr::H().NPATT = 2;
  Pattern(1, a, 1);
  Pattern(2, a, 1);
  Read_Resolution_File(1);
  ASSERT_TRUE(Resolution_Files().Res_File_Open);
  // The reading stops here (a fault further on in the control file); the next reading of
  // the same control file starts the file again.
  Read_Resolution_File(1);
  EXPECT_EQ(R(1).UVWXYZ[0][0], 1.0f);
  // A fault closes the unit at once.
  Pattern(2, File("bad.irf", "t\nnot numbers\n"), 1);
  Read_Resolution_File(2);
  EXPECT_TRUE(Err());
  EXPECT_NE(Text().find("bad.irf of pattern 2"), std::string::npos) << Text();
  EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  EXPECT_FALSE(Resolution_Files().Res_File_Open);
}

// A new run closes a file left open and clears every pattern, whether the reset before it
// found the state written or had nothing to do; a reset after a skipped one still undoes
// what was written in between.
TEST_F(ResolutionFile, ResetClosesTheFileAndClearsThePatternsTouchedOrNot) {
  const std::string a = File("a.irf", "title A\n1 1 1 1 1 1\n2 2 2 2 2 2\n5 5 5 5 5 5\n");
  pcr::H().NPATT = 2;
  Pattern(1, a, 1);
  Pattern(2, a, 1);
  auto expect_fresh = [&](const char* where) {
    const Resolution_File_State fresh{};
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened) << where;
    const Resolution_File_State& s = Resolution_Files();
    EXPECT_EQ(s.Res_File_Open, fresh.Res_File_Open) << where;
    EXPECT_EQ(s.Open_File, fresh.Open_File) << where;
    EXPECT_EQ(s.Res_Title, fresh.Res_Title) << where;
    EXPECT_EQ(s.Last_Pattern, fresh.Last_Pattern) << where;
    EXPECT_EQ(s.Pat[0].UVWXYZ, fresh.Pat[0].UVWXYZ) << where;
  };
  for (int round = 0; round < 2; ++round) {
    Reset_Resolution_Files();
    if (round == 1) Reset_Resolution_Files();   // nothing reached since: left as it is
    Read_Resolution_File(1);
    ASSERT_TRUE(Resolution_Files().Res_File_Open);
    ASSERT_TRUE(units::Inquire_Unit(Res_Unit).opened);
    ASSERT_EQ(R(1).UVWXYZ[0][0], 1.0f);
    Reset_Resolution_Files();
    expect_fresh(round == 0 ? "after one reset" : "after a skipped reset and a second one");
  }
}

// A parametric section that ends before its resolution line gave zero widths (every peak
// a line of no width) and the run went on: refused, naming the file and the pattern; a
// resolution line of five numbers or one that is no number names its line too.
TEST_F(ResolutionFile, AParametricSectionWithoutItsSixNumbersIsRefused) {
  const std::string cut = (dir / "cut.irf").string();
  const struct {
    const char* text;
    int pattern;
    std::string why;
  } cases[] = {
      {"title\nWAVE 1.5406 1.5444 0.5\n! U V W X Y Z\n", 1, "the file ends after its line 3, before the resolution line U V W X Y Z"},
      {"title\n", 1, "the file ends after its line 1, before the resolution line U V W X Y Z"},
      // the second pattern's section is missing from the shared file
      {"title\n1 1 1 1 1 1\n2 2 2 2 2 2\n", 2, "the file ends after its line 3, before the resolution line U V W X Y Z"},
      {"title\nCTHM 0.8\n 0.01 -0.02 0.03 0.0 0.05\n", 1,
       "line 3 of " + cut + " does not hold six numbers U V W X Y Z (it holds fewer than 6 values: value 6 is "
       "missing): '0.01 -0.02 0.03 0.0 0.05'"},
      {"title\n\n 0.01 1.2.3 0.03 0.0 0.05 0.0\n", 1,
       "line 3 of " + cut + " does not hold six numbers U V W X Y Z: it holds '0.01 1.2.3 0.03 0.0 0.05 0.0', where '1.2.3' "
       "is no number"},
      // a semicolon parts no values: the line is one value that is no number, said once
      {"title\n\n 0.01;-0.02;0.03;0.0;0.05;0.0\n", 1,
       "line 3 of " + cut + " does not hold six numbers U V W X Y Z: it holds '0.01;-0.02;0.03;0.0;0.05;0.0', which is no "
       "number: a semicolon parts no values (blanks or commas do)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Clear_Run_Error();
    Reset_Resolution_Files();
    const std::string path = File("cut.irf", c.text);
    pcr::H().NPATT = c.pattern;
    for (int q = 1; q <= c.pattern; ++q) Pattern(q, path, 1);
    for (int q = 1; q <= c.pattern; ++q) Read_Resolution_File(q);
    EXPECT_TRUE(Err());
    EXPECT_EQ(Text(), " => Error in the resolution file " + path + " of pattern " + std::to_string(c.pattern) + ": " +
                          c.why);
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  }
}

// A value that is no finite number (NaN, an infinity, a number beyond the range of a real)
// was taken: U NaN gave every peak the width of U 0 while the listing showed U-inst NaN, a
// second U V W line of them was replaced by the first, a keyword line of them was kept. A
// value that is no number at all was passed over on a keyword line (WAVE 1.54056 abc 0.5
// kept the control file's wavelengths). The reading fails naming the line and the value,
// whichever line of whichever kind holds it.
TEST_F(ResolutionFile, ValuesThatAreNoFiniteNumberAreRefused) {
  const struct {
    const char* text;
    int res, uni;
    int line;
    const char* value;
  } cases[] = {
      {"title\nNaN -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2, "'NaN' is no finite number"},
      {"title\nWAVE 1.5406 1.5444 0.5\n0.01 -0.02 0.03 0.0 0.05 0.0\n0.01 -inf 0.03 0.0 0.05 0.0\n", 1, 0, 4,
       "'-inf' is no finite number"},
      {"title\nCTHM inf\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2, "'inf' is no finite number"},
      {"title\nWAVE 1.5406 nan 0.5\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2, "'nan' is no finite number"},
      {"title\nTHRG 10 1e39 100\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2, "'1e39' is too large for a 4-byte real"},
      {"title\n2\n10 0.1 0.02\n20 NaN 0.03\n", 4, 0, 4, "'NaN' is no finite number"},
      {"title\nSIGMA 1.0 nan 0.0\nEND\n", 5, 1, 2, "'nan' is no finite number"},
      {"title\nWAVE 1.54056 abc 0.5\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2, "'abc' is no number"},
      {"title\nCTHM 1E\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2, "'1E' is no number"},
      {"title\nD2TOF junk\nEND\n", 5, 1, 2, "'junk' is no number"},
      // a semicolon parts no values of a file
      {"title\nWAVE 1.540560;1.544390;0.50000\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2,
       "'1.540560;1.544390;0.50000' is no number: a semicolon parts no values (blanks or commas do)"},
      // a profile function that has no entry
      {"title\nPROF 14 0.25 0.01 0.02\n0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 0, 2,
       "the profile function 14 has no entry (0 to 13)"},
      {"title\nNPROF 15\nEND\n", 5, 1, 2, "the profile function 15 has no entry (0 to 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    const std::string path = File("nan.irf", c.text);
    Pattern(1, path, c.res, c.uni);
    Read_Resolution_File(1);
    EXPECT_TRUE(Err());
    const std::string head = " => Error in the resolution file " + path + " of pattern 1: ";
    EXPECT_EQ(Text().substr(0, head.size()), head) << Text();
    const std::string line = "line " + std::to_string(c.line);
    EXPECT_TRUE(Text().find(line + " holds '") != std::string::npos ||
                Text().find(line + " of " + path + " does not hold six numbers U V W X Y Z: it holds '") != std::string::npos)
        << Text();
    // The value refused, or the whole text of the line when it is the value.
    const std::string value = c.value;
    const std::size_t quote = value.find("' ");
    const std::string whole = value.substr(0, quote + 1) + ", which " + value.substr(quote + 2);
    EXPECT_TRUE(Text().find("', where " + value) != std::string::npos || Text().find(whole) != std::string::npos) << Text();
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  }
}

// The values of a keyword line and of the resolution lines are read list-directed: commas
// part them as blanks do, a repeat count stands for its values, a slash keeps what the file
// does not give. A line that holds more numbers than are read is told (a decimal comma makes
// two of one); a keyword line whose values cannot all be read is not used, and said so; a
// second resolution line that cannot be read gives way to the first, and said so. The
// byte-order mark before the title is no part of it.
TEST_F(ResolutionFile, ListFormsAndWhatTheReadingSays) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  const std::string path =
      File("list.irf", "\xEF\xBB\xBFInstrument\nWAVE 1.5406,1.5444,0.5\nCTHM 1*0.8\nTHRG 5.0, 0.05 , 120.\n"
                       "0.01,-0.02,0.03,0.0 /\n0.1 0.2 2*0.3 0.5 0.6\n");
  Pattern(1, path, 1);
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_EQ(ftext::Trim(Resolution_Files().Res_Title), "Instrument");
  EXPECT_EQ(pcr::Inst(1).Lambda, (std::array<float, 2>{1.5406f, 1.5444f}));
  EXPECT_FLOAT_EQ(pcr::Inst(1).Cthm, 0.8f);
  EXPECT_FLOAT_EQ(pcr::Inst(1).Thmax, 120.0f);
  EXPECT_EQ(R(1).UVWXYZ[0], (std::array<float, 6>{0.01f, -0.02f, 0.03f, 0, 0, 0}));
  EXPECT_EQ(R(1).UVWXYZ[1], (std::array<float, 6>{0.1f, 0.2f, 0.3f, 0.3f, 0.5f, 0.6f}));
  EXPECT_TRUE(sink.lines.empty()) << sink.lines[0];
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"t\nWAVE 1,54056 1,54439 0,5\n0.01 -0.02 0.03 0.0 0.05 0.0\n",
       "line 2 of " + (dir / "say.irf").string() + " holds 6 values where 3 are read: is a decimal comma meant?"},
      {"t\n0.0120,5 -0.02 0.03 0.0 0.05 0.0\n",
       "line 2 of " + (dir / "say.irf").string() + " holds 7 values where 6 are read: is a decimal comma meant?"},
      {"t\nWAVE 1.5406 1.5444\n0.01 -0.02 0.03 0.0 0.05 0.0\n",
       "line 2 of " + (dir / "say.irf").string() + ": the WAVE line cannot be read (it holds fewer than 3 values: value 3 is missing): it is not used"},
      {"t\nGEOM SYNC\n0.01 -0.02 0.03 0.0 0.05 0.0\n",
       "line 2 of " + (dir / "say.irf").string() + ": the value after SYNC on the GEOM line cannot be read (it holds fewer than 1 "
       "values: value 1 is missing): the geometry is set, its value not"},
      {"t\n0.01 -0.02 0.03 0.0 0.05 0.0\n0.1 0.2 0.3\n",
       "line 3 of " + (dir / "say.irf").string() + ": the second resolution line cannot be read (it holds fewer than 6 "
       "values: value 4 is missing): the second wavelength takes the U V W X Y Z of the first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    sink.lines.clear();
    Pattern(1, File("say.irf", c.text), 1);
    Read_Resolution_File(1);
    EXPECT_FALSE(Err()) << Text();
    ASSERT_EQ(sink.lines.size(), 1u) << ::testing::PrintToString(sink.lines);
    EXPECT_EQ(sink.lines[0], " => WARNING: " + c.says);
  }
  Set_Message_Sink(nullptr);
}

TEST_F(ResolutionFile, OpeningFaults) {
  Read_Resolution_File(81);
  EXPECT_EQ(Text(), "The external instrumental function can be given only for  80 patterns!");
  Clear_Run_Error();
  Pattern(1, (dir / "none.irf").string(), 1);
  Read_Resolution_File(1);
  EXPECT_EQ(Text(), "Error opening Instrumental Resolution File: " + (dir / "none.irf").string());
  Clear_Run_Error();
  Pattern(1, File("empty.irf", ""), 1);
  Read_Resolution_File(1);
  EXPECT_TRUE(Err());
  EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
}

// A line longer than the units read (a comment of more than 1048576 characters) ended the
// keywords there, those after it passed over without a word: the reading fails naming it,
// in the title, in a parametric section and in a table.
TEST_F(ResolutionFile, ALineLongerThanTheUnitsReadIsNamed) {
  const std::string huge = "!" + std::string(1048580, ' ') + "\n";
  const struct {
    std::string text;
    int res, line;
  } cases[] = {
      {huge + "WAVE 1.5406 1.5444 0.5\n 0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 1},
      {"Title\nWAVE 1.5406 1.5444 0.5\n" + huge + "THRG 5.0 0.05 120.\n 0.01 -0.02 0.03 0.0 0.05 0.0\n", 1, 3},
      {"Title\n3\n10 0.1 0.1\n" + huge + "20 0.2 0.2\n30 0.3 0.3\n", 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Clear_Run_Error();
    Reset_Resolution_Files();
    const std::string path = File("long.irf", c.text);
    Pattern(1, path, c.res);
    Read_Resolution_File(1);
    EXPECT_TRUE(Err());
    EXPECT_EQ(Text(), " => Error in the resolution file " + path + " of pattern 1: Line " + std::to_string(c.line) +
                          " of the file " + path + " cannot be read: a line is longer than 1048576 characters");
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  }
}

TEST_F(ResolutionFile, TabulatedKinds) {
  Pattern(1, File("t.irf", "title\nWAVE 1.1 1.2 0\n! rows\n3\n10 0.1 0.02  20 0.2\n 0.03\n30 0.3 0.04 rest\n"), 4);
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_EQ(pcr::Inst(1).Lambda[1], 1.2f);
  EXPECT_EQ(R(1).Res_Tab_X, (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(R(1).Res_Tab_L, (std::vector<float>{0.02f, 0.03f, 0.04f}));
  Instrumental_Terms t;
  Calc_Instrumental_Widths(R(1), 1, 25, 0, 0, 1, t);
  EXPECT_NEAR(t.GGI, 0.25f * 0.25f, 1e-7);

  SetUp();
  pcr::H().NPATT = 2;
  const std::string f = File("t8.irf", "title\n2\n10 0.1 0.02 0.03 0.04 20 0.2 0.03 0.05 0.06\n0\nskipped\n");
  Pattern(1, f, 8);
  Pattern(2, f, 4);
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_EQ(R(1).Res_Tab_DL, (std::vector<float>{0.04f, 0.06f}));
  Read_Resolution_File(2);   // a count of 0 takes the line after it
  ASSERT_FALSE(Err()) << Text();
  EXPECT_EQ(R(2).Res_Npoints(), 0);

  struct Bad {
    const char* text;
    const char* what;
  };
  for (const Bad& b : {Bad{"t\n401\n", "401 rows"}, Bad{"t\n2\n1 2 3 4 5\n", "2 complete rows"},
                       Bad{"t\n! only comments\n", "ends before"}, Bad{"t\nabc\n", "number of table rows"},
                       Bad{"t\n-3\n", "number of table rows"}}) {
    SetUp();
    Pattern(1, File("t.irf", b.text), 4);
    Read_Resolution_File(1);
    EXPECT_TRUE(Err()) << b.text;
    EXPECT_NE(Text().find(b.what), std::string::npos) << Text();
    EXPECT_EQ(R(1).Res_Npoints(), 0);
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  }
}

TEST_F(ResolutionFile, CountItems) {
  struct Case {
    const char* text;
    char sep;
    int n;
  };
  for (const Case& c : {Case{"  1.0   2.0    3.0   ", ' ', 3}, Case{"     ", ' ', 0}, Case{"", ' ', 0},
                        Case{"1.0,2.0", ',', 2}, Case{",5", ',', 2}, Case{"1 2 3 word", ' ', 4},
                        Case{"1,,,2,", ',', 2}}) {
    EXPECT_EQ(Count_Items(c.text, c.sep), c.n) << '"' << c.text << '"';
  }
}

const char* kBank =
    "! bank 1\n"
    "NPROF 9\n"
    "TOFRG 1000.0 2.0 20000.0\n"
    "D2TOF 7000.0 -2.5 5.0\n"
    "TWOTH 145.0\n"
    "SIGMA 1 2 3\n"
    "GAMMA 4 5 6\n"
    "ALFBE 0.1 0.2 0.3 0.4\n";

TEST_F(ResolutionFile, TimeOfFlightKeywords) {
  pcr::H().NPATT = 3;
  const std::string f = File("tof.irf", std::string("title\n") + kBank +
                                            "ENDING the first bank\n"
                                            "ZD2TOF 1 2 3\n"
                                            "D2TOF 6000.0 -1.0 4.0 comment\n"
                                            "JOBT TOFC\n"
                                            "end is not the end\n"
                                            "! END\n"
                                            "END\n"
                                            "ZD2TOF 9 8\n"
                                            "D2TOF 8000\n"
                                            "PROF\n"
                                            "END\n");
  Pattern(1, f, 5, 1);
  Pattern(2, f, 5, 1);
  Pattern(3, f, 6, 1);
  pcr::Pat(3).Npr = 9;
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  const Tof_Resolution& t = R(1).Tof;
  EXPECT_EQ(pcr::Pat(1).Npr, 9);
  EXPECT_EQ(pcr::Inst(1).Thmin, 1000.0f);
  EXPECT_EQ(pcr::Inst(1).Thmax, 20000.0f);
  EXPECT_EQ(t.Tof_min, 1000.0f);
  EXPECT_EQ(t.Tof_max, 20000.0f);
  EXPECT_TRUE(R(1).Res_Has_Range);
  EXPECT_EQ(t.Dtt1_i, 7000.0f);
  EXPECT_EQ(t.Dtt2_i, -2.5f);
  EXPECT_EQ(t.Zero_i, 5.0f);   // three items: the zero too
  EXPECT_EQ(t.TwoThetaBank, 145.0f);
  EXPECT_EQ(t.Gamma0_i, 6.0f);
  EXPECT_EQ(t.Beta1_i, 0.4f);
  Read_Resolution_File(2);
  const Tof_Resolution& t2 = R(2).Tof;
  EXPECT_EQ(t2.Dtt1_i, 6000.0f);   // four items on D2TOF: the zero of ZD2TOF stays
  EXPECT_EQ(t2.Dtt2_i, -1.0f);
  EXPECT_EQ(t2.Zero_i, 1.0f);
  EXPECT_EQ(pcr::Pat(2).Job, -3);
  Read_Resolution_File(3);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_EQ(R(3).Tof.Zero_i, 9.0f);
  EXPECT_EQ(R(3).Tof.Dtt1_i, 8000.0f);   // D2TOF after ZD2TOF
  EXPECT_EQ(pcr::Pat(3).Npr, 10);
  EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
}

TEST_F(ResolutionFile, TimeOfFlightTables) {
  pcr::H().NPATT = 2;
  const std::string f = File("tables.irf",
                             "title\n"
                             "LIST_SIG_GAM_ALF_BET_SHIFT 3\n"
                             "0.5 1 2 3 4 5\n"
                             "1.0 1.5 2.5 3.5 4.5 5.5\n"
                             "2.0 2 3 4 5 6\n"
                             "END\n"
                             "LISTSIGGAM 2\n0.5 1 2\n1.0 3 4\n"
                             "LISTALFBET 2\n0.5 7 8 1.0 9 10 and the rest\n"
                             "LIST_SHIFT 3\n0.5 9 1.0 9\n"
                             "END\n");
  Pattern(1, f, 5, 1);
  Pattern(2, f, 5, 1);
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_TRUE(R(1).Res_List_AlfBet && R(1).Res_List_SigGam && R(1).Res_List_Shift);
  EXPECT_EQ(R(1).Res_Tab_Shift, (std::vector<float>{5, 5.5f, 6}));
  Instrumental_Terms t;
  Interpolate_Resolution_Table(R(1), 1.5f, t);
  EXPECT_NEAR(t.GGI, 1.75f, 1e-6);
  EXPECT_NEAR(t.BETI, 4.75f, 1e-6);
  EXPECT_NEAR(t.SL_I, 5.75f, 1e-6);
  // The shift list fails (it runs into the END line): no shift table, and the tables before
  // it keep their row count.
  Read_Resolution_File(2);
  ASSERT_FALSE(Err()) << Text();
  EXPECT_FALSE(R(2).Res_List_Shift);
  EXPECT_TRUE(R(2).Res_List_SigGam && R(2).Res_List_AlfBet);
  EXPECT_EQ(R(2).Res_Npoints(), 2);
  EXPECT_EQ(R(2).Res_Tab_Beta, (std::vector<float>{8, 10}));
  EXPECT_EQ(R(2).Res_Tab_L, (std::vector<float>{2, 4}));
}

TEST_F(ResolutionFile, TablesOfOneSectionMustShareTheirAbscissas) {
  pcr::H().NPATT = 1;
  for (const char* second : {"LISTALFBET 2\n0.5 7 8 1.2 9 10\n", "LISTALFBET 3\n0.5 7 8 1.0 9 10 2 1 1\n",
                             "LIST_SIG_GAM_ALF_BET 1\n0.5 1 1 1 1\n"}) {
    SetUp();
    Pattern(1, File("g.irf", std::string("title\nLISTSIGGAM 2\n0.5 1 2\n1.0 3 4\n") + second + "END\n"), 5, 1);
    Read_Resolution_File(1);
    EXPECT_TRUE(Err()) << second;
    EXPECT_NE(Text().find("other abscissas"), std::string::npos) << Text();
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
  }
  SetUp();
  Pattern(1, File("g.irf", "title\nLISTSIGGAM 401\nEND\n"), 5, 1);
  Read_Resolution_File(1);
  EXPECT_NE(Text().find("401 rows"), std::string::npos) << Text();
}

TEST_F(ResolutionFile, LookupTableEndingEarlyStopsTheRun) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  const std::string listing = (dir / "run.out").string();
  units::Open(7, listing, {});
  for (const char* rows : {"0.5 1 2 3 4\n", "0.5 1 2 3 4\n0.7 1 2 x\n"}) {
    SetUp();
    units::Open(7, listing, {});
    Pattern(1, File("s.irf", std::string("title\nLIST_SIG_GAM_ALF_BET 2\n") + rows), 5, 1);
    sink.boxes.clear();
    EXPECT_THROW(Read_Resolution_File(1), Stopped);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].substr(0, 86),
              " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta");
    EXPECT_FALSE(units::Inquire_Unit(Res_Unit).opened);
    EXPECT_FALSE(R(1).Res_List_SigGam);
    units::Close(7);
    std::ifstream in(listing);
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_EQ(l1, sink.boxes[0].substr(0, 86));
    EXPECT_NE(l2.find("Row 2 of the resolution file"), std::string::npos) << l2;
  }
  osys::Set_Stop_Hook(nullptr);
  Set_Message_Sink(nullptr);
}

// The report of one pattern on unit 7, as lines.
class ResolutionReport : public ResolutionFile {
 protected:
  std::vector<std::string> Report(int q) {
    const std::string path = (dir / "report.out").string();
    units::Open(7, path, {});
    Write_Resolution_Report(q);
    units::Close(7);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(ResolutionReport, TimeOfFlightTablesReplaceTheCoefficients) {
  Pattern(1, File("r.irf", std::string("Bank title\n") + kBank +
                               "LIST_SIG_GAM_ALF_BET 2\n0.5 1 2 3 4\n1.0 1.5 2.5 3.5 4.5\nEND\n"),
          5, 1);
  Read_Resolution_File(1);
  ASSERT_FALSE(Err()) << Text();
  const std::vector<std::string> want = {
      " => Instrumental Resolution read from file: " + (dir / "r.irf").string(),
      " => Title of data: Bank title",
      "",
      " => The resolution function is IRESOL:   5 for profile function #   9",
      "    Input resolution parameters:",
      "",
      "        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i",
      "    7000.00000      -2.50000     145.00000       5.00000",
      "",
      "        Sig2_i        Sig1_i        Sig0_i",
      "       1.00000       2.00000       3.00000",
      "",
      "      Gamma2_i      Gamma1_i      Gamma0_i",
      "       4.00000       5.00000       6.00000",
      "",
      "      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:",
      "          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)",
      "            0.50000        1.000000        2.000000        3.000000        4.000000        0.000000",
      "            1.00000        1.500000        2.500000        3.500000        4.500000        0.000000",
      " ",
      "  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ",
      "  The calculation of the instrumental parameters are done by interpolating the above  values for each "
      "reflection",
      "",
      "  => Time of flight limited to the range: [     1000.00 ,     20000.00] microseconds",
  };
  EXPECT_EQ(Report(1), want);
  EXPECT_EQ(R(1).Tof.Sig0_i, 0.0f);
  EXPECT_EQ(R(1).Tof.Beta1_i, 0.0f);
  EXPECT_EQ(R(1).Tof.Dtt1_i, 7000.0f);
}

TEST_F(ResolutionReport, OtherBlocks) {
  // Kind 5, profile 13, no tables; a value too wide for its field.
  Pattern(1, File("r.irf", "t\nALFBE 1234567890.0 2 3 4\nEND\n"), 5, 1);
  pcr::Pat(1).Npr = 13;
  Read_Resolution_File(1);
  std::vector<std::string> r = Report(1);
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(r[14], "");
  EXPECT_EQ(r[15], "      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
  EXPECT_EQ(r[16], "");
  EXPECT_EQ(r[17], "      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
  EXPECT_EQ(r[18], "**************       2.00000       3.00000       4.00000");
  EXPECT_EQ(r[19], "");

  // A tabulated kind with no rows: heading and the one-blank line.
  SetUp();
  Pattern(1, File("r.irf", "t\n0\n\n"), 8, 2);
  Read_Resolution_File(1);
  r = Report(1);
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[7], " =>    StE1-inst:    0.00000  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
  EXPECT_EQ(r[10], "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
  EXPECT_EQ(r[12], " ");

  SetUp();
  Pattern(1, File("r.irf", "t\n4\n10 0.1 0.02  20 0.2 0.03 30 0.3 0.04 40 0.4 0.05\n"), 4);
  Read_Resolution_File(1);
  r = Report(1);
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[8], "     10.0000        0.100000       0.020000");

  // Parametric kinds: six columns, or five for the pseudo-Voigt kind.
  SetUp();
  Pattern(1, File("r.irf", "t\n0.1 0.2 0.3 0.4 0.5 0.6\n"), -1);
  Read_Resolution_File(1);
  r = Report(1);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[6], "   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
  EXPECT_EQ(r[7], "    0.10000    0.20000    0.30000    0.40000    0.50000");
  EXPECT_EQ(r[8], r[7]);
}

}  // namespace
}  // namespace rivano
