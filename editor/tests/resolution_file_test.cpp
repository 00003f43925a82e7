// The instrumental resolution files the editor writes: the text of each kind, read back
// by the editor and by the refinement program's reader.
#include "editor/tests/editor_test_support.h"

#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "platform/kit/backend.h"

#include "editor/patterns/resolution_file.h"
#include "refine/base/run_error.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"

namespace cardel::test {
namespace {

Irf_Data Constant_Wavelength(int ireso) {
  Irf_Data d;
  d.title = "D2B instrument ireso 3";   // an older kind in the title gives way
  d.ireso = ireso;
  d.jobt = true;
  d.job = "NEUT";
  d.prof = true;
  d.nprof = 7;
  d.wave = true;
  d.lambda = {1.594f, 1.594f, 0.0f};
  d.geom = true;
  d.geometry = "PSD";
  d.geometry_value = 12.5f;
  d.thrg = true;
  d.range = {5.0f, 0.05f, 155.0f};
  d.rkk = true;
  d.polarisation = 0.8f;
  d.asym = true;
  d.asymmetry = {0.02f, 0.03f};
  d.instrumental = {{0.011f, -0.021f, 0.031f, 0.0f, 0.05f, 0.0f}};
  return d;
}

TEST(Resolution_File, TheTitleNamesTheKindTheDataHas) {
  EXPECT_EQ(Ireso_Of_Title("D2B ireso 5"), 5);
  EXPECT_EQ(Ireso_Of_Title("D2B ireso: 3"), 3);
  EXPECT_EQ(Ireso_Of_Title("D2B ireso 3 4"), 0);
  EXPECT_EQ(Ireso_Of_Title("D2B IRESO 3"), 0);
  EXPECT_EQ(Ireso_Of_Title("D2B"), 0);
  std::string text, error;
  ASSERT_TRUE(Irf_Text(Constant_Wavelength(1), text, error));
  EXPECT_EQ(text,
            "D2B instrument ireso    1\n"
            "!       JOBT\nJOBT NEUT\n"
            "!      Profile      Shape_1     Shape_2     Shape_3\nPROF      7         0.0000      0.0000      0.0000\n"
            "!         Lambda_1    Lambda_2    Ratio\nWAVE       1.5940      1.5940      0.0000\n"
            "!   Geometry Type\nGEOM PSD      12.5000\n"
            "!         Th_min       Step        Th_max\nTHRG       5.0000      0.0500    155.0000\n"
            "!     Polarization factor\nRKK       0.8000\n"
            "!         S_L         S_D\nASYM       0.0200      0.0300\n"
            "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n"
            "     0.01100    -0.02100     0.03100     0.00000     0.05000     0.00000\n");
  Irf_Data back;
  ASSERT_TRUE(Irf_From_Text(text, back));
  EXPECT_EQ(back.ireso, 1);
  EXPECT_EQ(back.job, "NEUT");
  EXPECT_EQ(back.geometry, "PSD");
  EXPECT_FLOAT_EQ(back.geometry_value, 12.5f);
  EXPECT_FLOAT_EQ(back.polarisation, 0.8f);
  ASSERT_EQ(back.instrumental.size(), 1u);
  EXPECT_FLOAT_EQ(back.instrumental[0][1], -0.021f);
  std::string again;
  ASSERT_TRUE(Irf_Text(back, again, error));
  EXPECT_EQ(again, text);
  // A time-of-flight job for a constant-wavelength kind writes nothing.
  Irf_Data bad = Constant_Wavelength(2);
  bad.job = "TOF";
  EXPECT_FALSE(Irf_Text(bad, text, error));
  EXPECT_EQ(error, "JOBT and IRESO are incompatibles!");
  EXPECT_TRUE(text.empty());
  // A keyword in lower case is read.
  ASSERT_TRUE(Irf_From_Text("x ireso 2\nrkk 0.8\n", back));
  EXPECT_TRUE(back.rkk);
  EXPECT_FLOAT_EQ(back.polarisation, 0.8f);
}

class Resolution_Read_Back : public Editor_Test {};

// A line of numbers that does not read is left out and told with its cause: the value that
// is no number, or the count of values where the line has too many.
TEST(Resolution_File, ALineLeftOutIsToldWithItsCause) {
  const std::string head = "D2B ireso    1\nJOBT NEUT\nWAVE 1.594 1.594 0\n";
  struct Case { const char* line; const char* note; };
  const Case cases[] = {
      {"  0.011 -0.021 x 0 0.05", "line 4 of f.irf: a table point cannot be read (value 3, 'x', is no number): it is left out"},
      // Six values of which one is a word: an instrumental line, not a count or a table
      // point with a comment after it.
      {"  0.011 -0.021 x 0 0.05 0",
       "line 4 of f.irf: a line of instrumental values cannot be read (value 3, 'x', is no number): it is left out"},
      {"  0.011 -0.021 0.031 x 0.05 0",
       "line 4 of f.irf: a line of instrumental values cannot be read (value 4, 'x', is no number): it is left out"},
      {"  1 x 0.031 0 0.05 0",
       "line 4 of f.irf: a line of instrumental values cannot be read (value 2, 'x', is no number): it is left out"},
      {"  0.011 -0.021 0.031 0 y 0",
       "line 4 of f.irf: a line of instrumental values cannot be read (value 5, 'y', is no number): it is left out"},
      {"  0.011 -0.021 0.031 0 0.05",
       "line 4 of f.irf: a line of instrumental values cannot be read (it ends before value 6): it is left out"},
      {"  0.011 -0.021 0.031 0 0.05 0 0.7",
       "line 4 of f.irf: a line of instrumental values cannot be read (it holds 7 values where 6 are read): it is left out"},
  };
  for (const Case& c : cases) {
    Irf_Data d;
    std::vector<std::string> notes;
    ASSERT_TRUE(Irf_From_Text(head + c.line + "\n", d, "f.irf", &notes)) << c.line;
    EXPECT_EQ(notes, std::vector<std::string>{c.note}) << c.line;
    EXPECT_TRUE(d.instrumental.empty()) << c.line;
    EXPECT_TRUE(d.points.empty()) << c.line;
  }
  // Words after the numbers are a comment: the line is read for its numbers, without a note.
  {
    Irf_Data d;
    std::vector<std::string> notes;
    ASSERT_TRUE(Irf_From_Text(head + "  30.0 0.1 0.2 ! point one\n  40.0 0.1 0.2 first of the five\n"
                                     "  0.011 -0.021 0.031 0 0.05 0 U V W X Y Z\n",
                              d, "f.irf", &notes));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(d.points.size(), 2u);
    ASSERT_EQ(d.instrumental.size(), 1u);
    EXPECT_FLOAT_EQ(d.instrumental[0][2], 0.031f);
  }
  // Beyond the first five, the lines left out are told by their count and the last of them.
  std::string table = head;
  for (int k = 1; k <= 40; ++k) table += " " + std::to_string(k) + ".0 0.5\n";
  Irf_Data d;
  std::vector<std::string> notes;
  ASSERT_TRUE(Irf_From_Text(table, d, "f.irf", &notes));
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(notes[4], "line 8 of f.irf: a table point cannot be read (it ends before value 3): it is left out");
  EXPECT_EQ(notes[5], "35 more lines of f.irf cannot be read and are left out, the last of them line 43");
}

TEST_F(Resolution_Read_Back, EveryKindIsReadByTheRefinementProgramsReader) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  osys::Change_Directory((dir_ / "work").string());
  std::vector<Irf_Data> files;
  for (int k : {-1, 1, 2, 3}) files.push_back(Constant_Wavelength(k));
  Irf_Data table;
  table.title = "table";
  table.ireso = 4;
  for (int i = 0; i < 7; ++i) table.points.push_back({10.0f + 20.0f * i, 0.1f + 0.01f * i, 0.02f});
  files.push_back(table);
  for (int k : {5, 6}) {
    Irf_Data t;
    t.title = "bank";
    t.ireso = k;
    t.jobt = true;
    t.job = "TOF";
    t.twoth = true;
    t.bank = 145.0f;
    t.tofrg = true;
    t.tof_range = {2000.0f, 5.0f, 20000.0f};
    t.d2tof = true;
    t.dtt = {6700.5f, -1.2f};
    t.sigma = true;
    t.sig = {10.0f, 20.0f, 0.0f};
    t.alfbe = true;
    t.ab = {0.0f, 0.03f, 0.2f, 0.01f};
    files.push_back(t);
  }
  for (const Irf_Data& d : files) {
    SCOPED_TRACE(d.ireso);
    std::string text, error;
    ASSERT_TRUE(Irf_Text(d, text, error));
    Put(Work("inst.irf"), text);
    Irf_Data back;
    ASSERT_TRUE(Irf_From_Text(text, back));
    std::string again;
    ASSERT_TRUE(Irf_Text(back, again, error));
    EXPECT_EQ(again, text);
    rivano::Pcr_Model& m = rivano::Pcr_Model_State();
    m.Head.Pat[0].Res = d.ireso == -1 ? 1 : d.ireso >= 5 ? 1 : d.ireso;
    m.Head.Pat[0].Uni = d.ireso >= 5 ? 1 : 0;
    m.Head.Files[0].Resolution_Name = "inst.irf";
    rivano::Clear_Run_Error();
    rivano::Reset_Resolution_Files();
    rivano::Read_Resolution_File(1);
    EXPECT_FALSE(rivano::Run_Errors().Run_Error_Flag) << rivano::Run_Errors().Run_Error_Text << "\n" << text;
  }
}

// The editor shows the page of the resolution kind only: at opening the time-of-flight and
// table pages are disabled, a tab line to one is refused; IRESO 5 turns to the
// time-of-flight page and disables the constant-wavelength one, whose fields then take no
// input; back at 1 it is shown again.
TEST_F(Resolution_Read_Back, OnlyThePageOfTheKindCanBeTurnedTo) {
  ASSERT_EQ(Run_Editor({}, "menu 40045\nfield 305 1488 5\nfield 309 1475 1\nfield 305 1488 1\nfield 310 1466 1\n"
                           "push 305 1486\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("tab 305 1131 page 309 disabled"));
  EXPECT_TRUE(Saw("tab 305 1131 page 308 disabled"));
  EXPECT_TRUE(Saw("tab 305 1131 page 309 enabled"));
  EXPECT_TRUE(Saw("tab 305 1131 page 310 disabled"));
  EXPECT_TRUE(Saw("tab 305 1131 page 309 shown"));
  EXPECT_TRUE(Saw("tab 305 1131 page 310 shown"));
  const std::pair<const char*, const char*> refused[] = {
      {"menu 40045\ntab 305 1131 309\n", "page 309 of tab 1131 of dialog 305 is disabled: its tab cannot be turned to"},
      {"menu 40045\ntab 305 1131 308\n", "page 308 of tab 1131 of dialog 305 is disabled"},
      {"menu 40045\nfield 305 1488 5\nfield 310 1466 1\n", "dialog 310 is a disabled tab page"}};
  for (const auto& [script, reason] : refused) {
    kit::headless::Clear_Transcript();
    try {
      Run_Editor({}, script);
      ADD_FAILURE() << script;
    } catch (const Blocked& b) {
      EXPECT_NE(std::string(b.what()).find(reason), std::string::npos) << b.what();
    }
  }
}

// "PROF" with the Thompson-Cox-Hastings function (item 10) greys its shape grid, another
// function gives it back; the table of 7 points takes values in rows 1 to 4 but the right
// half of row 4, whose cells and those of rows 5 to 30 are read-only; 0 points grey it.
TEST_F(Resolution_Read_Back, TheShapeGridAndTheTableRowsFollowTheirChoices) {
  std::map<std::string, int> states;
  kit::headless::Set_Line_Hook([&](const std::string& line) {
    if (line.rfind("snap ", 0) != 0) return false;
    for (const auto& [c, r] : std::vector<std::pair<int, int>>{{2, 4}, {6, 4}, {2, 5}, {1, 1}}) {
      int state = -1, fg = 0, bg = 0;
      kit::Grid_Cell_Look(308, 1489, c, r, state, fg, bg);
      states[line.substr(5) + " " + std::to_string(c) + "," + std::to_string(r)] = state;
    }
    kit::Field_View v;
    kit::Field_Query(308, 1489, v);
    states[line.substr(5) + " grid"] = v.state;
    return true;
  });
  const int run = Run_Editor({}, "menu 40045\nfield 310 1467 1\nfield 310 1470 10\nfield 310 1470 7\nfield 310 1470 10\n"
                                 "field 305 1488 4\nfield 308 1493 7\nsnap seven\nfield 308 1493 0\nsnap none\n"
                                 "push 305 1486\nmenu 40005\n");
  kit::headless::Set_Line_Hook(nullptr);
  ASSERT_EQ(run, 0);
  const std::string t = kit::headless::Transcript();
  const std::size_t tch = t.find("<- field 310 1470 10"), pv = t.find("<- field 310 1470 7");
  ASSERT_NE(tch, std::string::npos);
  ASSERT_NE(pv, std::string::npos);
  EXPECT_NE(t.substr(tch, pv - tch).find("state 310 1461 0"), std::string::npos) << t;
  EXPECT_NE(t.substr(pv).find("state 310 1461 1"), std::string::npos) << t;
  EXPECT_EQ(states["seven grid"], kit::Field_Enabled);
  EXPECT_EQ(states["seven 2,4"], kit::Field_Enabled);
  EXPECT_EQ(states["seven 6,4"], kit::Field_Read_Only);
  EXPECT_EQ(states["seven 2,5"], kit::Field_Read_Only);
  EXPECT_EQ(states["seven 1,1"], kit::Field_Read_Only);   // the point numbers
  EXPECT_EQ(states["none grid"], kit::Field_Disabled);
}

TEST_F(Resolution_Read_Back, AFileThatCannotBeLoadedIsNamedWithItsCause) {
  std::ofstream(Work("empty.irf")).close();
  const std::string script = "menu 40045\nfield 305 1460 " + Work("empty").string() + "\npush 305 1459\nbox ok\nfield 305 1460 " +
                             Work("none").string() + "\npush 305 1459\nbox ok\npush 305 1486\nmenu 40005\n";
  ASSERT_EQ(Run_Editor({}, script), 0);
  EXPECT_TRUE(Saw("Error reading IRF File! line 1 of empty.irf: the file ends before its title line"));
  EXPECT_TRUE(Saw("Error reading IRF File! none.irf does not exist"));
}

TEST_F(Resolution_Read_Back, TheEditorWritesAFileAndLoadsItBack) {
  const std::string name = Work("d2b").string();
  ASSERT_EQ(Run_Editor({}, "menu 40045\nfield 305 1460 " + name + "\nfield 305 1463 D2B at 1.594\nfield 305 1488 2\n"
                               "field 310 1466 1\ncell 310 1469 1 1 1.594\ncell 310 1469 2 1 1.594\ncell 310 1469 3 1 0\n"
                               "field 310 1484 1\ncell 310 1485 1 1 0.1\ncell 310 1485 2 1 -0.2\ncell 310 1485 3 1 0.3\n"
                               "field 310 1501 1\nfield 310 1465 5\npush 305 1458\nbox ok\nfield 310 1465 3\npush 305 1458\n"
                               "push 305 1459\npush 305 1486\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("JOBT and IRESO are incompatibles!"));
  const std::string text = Slurp(Work("d2b.irf"));
  EXPECT_EQ(text.substr(0, text.find('\n')), "D2B at 1.594 ireso    2");
  EXPECT_NE(text.find("JOBT NEUT"), std::string::npos);
  EXPECT_NE(text.find("WAVE       1.5940      1.5940      0.0000"), std::string::npos);
  EXPECT_NE(text.find("     0.10000    -0.20000     0.30000     0.00000     0.00000     0.00000"), std::string::npos) << text;
  Irf_Data back;
  ASSERT_TRUE(Irf_From_Text(text, back));
  EXPECT_EQ(back.instrumental.size(), 1u);
}

}  // namespace
}  // namespace cardel::test
