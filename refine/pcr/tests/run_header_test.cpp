/*
 * Reads control-file headers from text into the shared model, writes them back, and checks fields,
 * written lines, messages and warnings. The fixtures stop where the header ends, so a good reading
 * returns kHeaderRead and not 0. A test first puts the data files or the context's Data_Name in
 * place, since the reading looks for the files or asks for a name; then it calls Read_Text, and
 * only after that looks at the model or calls Header_Text. Faults are found in the message list,
 * warnings and prompts in sink_.lines.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/run_header.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Get_File;
using testing::Last_Msg;
using testing::Msg;
using testing::Put_File;

// Header-only fixtures end where the instrument lines should follow.
constexpr int kHeaderRead = -1;

// Adds what the header tests share: the model written back as text, and the check that a reading
// reached the end of the text. Both work on global state, so they speak of the last Read_Text
// only.
class RunHeader : public testing::Pcr_Dir_Test {
 protected:
  // Writes the header of the model as text.
  std::string Header_Text() {
    Pcr_Model& m = Pcr_Model_State();
    // One pattern keeps the single-pattern layout only under a title that starts with COMM; for
    // another title the flag is switched off here. This changes the model, so a test that wants
    // the flag as read must look at it before asking for the text. A title shorter than four
    // characters simply compares unequal.
    if (m.Head.NPATT == 1 && m.Head.Title.compare(0, 4, "COMM") != 0) m.Head.Single_Pattern_Layout = false;
    Pcr_Text out;
    Write_Run_Header(out);
    return out.Joined();
  }
  bool Header_Read() {
    // The code -1 means that the text ended while more was wanted. A header broken off in the
    // middle gives it too, as the missing Ipr in the table of faults shows, so the fields read
    // need checks of their own.
    return gemlat::FindFMT_Error_Code == kHeaderRead && Msg(1).find("The control file ends after line") != std::string::npos;
  }
};

// Two fields here bring further lines: Iwg 3 goes with the WGHT line, and Ipr -2 with the name of
// the *.spr file at the end. Change either one together with its line, or the reading gets out of
// step with the text.
const char* kSingle =
    "COMM Single pattern, COMM title keeps the layout\n"
    "! Current global Chi2 (Bragg contrib.) =      12.50    \n"
    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
    "   0   5   1  -5   0   0   0   0   3   0   0   0   0   0   0   0   0   1   1\n"
    "WGHT    0.1000   0.2000   0.0000   0.0000   0.0000   0.3333  refine\n"
    "!\n"
    "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    "  -2   0   0   1   2   0   0   0   0   1   0  -5   1   0   0   0   0\n"
    "!  File name (or filecode) of the *.spr file containing profile points information\n"
    "points.spr\n";

TEST_F(RunHeader, SinglePatternFormIsReadAndKeptForACommTitle) {
  // The single-pattern form has no line for the data file, so its name comes from the context;
  // without one the reading would ask for it.
  Pcr_Context().Data_Name = "../data/x";
  Pcr_Context().Data_Ext = ".dat";
  ASSERT_EQ(Read_Text(kSingle), kHeaderRead) << Msg(1);
  ASSERT_TRUE(Header_Read());
  const Run_Header& h = Pcr_Model_State().Head;
  EXPECT_TRUE(h.Single_Pattern_Layout);
  EXPECT_FLOAT_EQ(h.Chi2_File, 12.5f);
  EXPECT_EQ(h.Pat[0].Npr, 5);
  // The -5 of the file is held in two parts, the count 5 and the sign -1, and the writer joins
  // them to -5 again.
  EXPECT_EQ(h.Pat[0].Nba, 5);
  EXPECT_EQ(h.Pat[0].Background_Sign, -1);
  EXPECT_TRUE(h.Opt);
  EXPECT_TRUE(h.Aut);
  EXPECT_TRUE(h.Files[0].Wght.refine);
  EXPECT_FLOAT_EQ(h.Files[0].Wght.coeff[1], 0.2f);
  EXPECT_EQ(h.Pcr, 2);
  EXPECT_EQ(h.Rpa, -5);
  EXPECT_EQ(h.Files[0].Profile_Points_Name, "points.spr");
  // The Chi2 comment of the input is not copied: a line naming the files takes its place, and a
  // closing "!" is added. The whole text is compared, so a shifted column shows as well.
  EXPECT_EQ(Header_Text(),
            "COMM Single pattern, COMM title keeps the layout\n"
            "! Files => DAT-file: ../data/x.dat,  PCR-file: run\n"
            "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
            "   0   5   1  -5   0   0   0   0   3   0   0   0   0   0   0   0   0   1   1\n"
            "WGHT    0.1000   0.2000   0.0000   0.0000   0.0000   0.3333  refine\n"
            "!\n"
            "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
            "  -2   0   0   1   2   0   0   0   0   1   0  -2   1   0   0   0   0\n"
            "!  File name (or filecode) of the *.spr file containing profile points information\n"
            "points.spr\n"
            "!\n");
  // Rpa -5 asks the next series for a new sequential summary: a file written outside a
  // series keeps the request; a run of a series, which starts the summary, appends (-2).
  Pcr_Context().Sequential = true;
  EXPECT_NE(Header_Text().find("  -2   0   0   1   2   0   0   0   0   1   0  -2   1   0   0   0   0\n"), std::string::npos);
  Pcr_Context().Sequential = false;
}

TEST_F(RunHeader, MultiPatternFormWithWeightsWghtAndFiles) {
  // Empty files will do, as the header reading needs them to exist and not to hold data. The text
  // names c without an extension, and only c.int is there to be found.
  Put_File("a.dat", "");
  Put_File("b.xye", "");
  Put_File("c.int", "");
  Put_File("inst.irf", "instrument\n 0.01 -0.02 0.03 0.0 0.05 0.0\n");
  // The patterns differ in the lines they bring. Patterns 1 and 3 have Iwg 3 and own the two WGHT
  // lines in that order; pattern 1 has Res 1 and owns the resolution file. Pattern 2 has 0 in both
  // fields and brings neither, so the second WGHT line must not go to it.
  const std::string text =
      "Three patterns\n"
      "NPATT      3      1 1 0\n"
      "W_PAT  3.0 1.0 5.0\n"
      "!Nph Dum Ias Nre Cry Opt Aut\n"
      "   2   0   0   0   0   0   1\n"
      "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n"
      "   0   7   2   0   0   0   3   0   1   0   0   0   0   0  !-> Patt#: 1\n"
      "   1   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2\n"
      "   0   7   0   0   0   0   3   0   0   0   0   0   0   1  !-> Patt#: 3\n"
      "!\n"
      "WGHT    1.0000   2.0000   3.0000   4.0000   5.0000   6.0000  fixed\n"
      "! a comment between\n"
      "WGHT    0.5000   0.0000   0.0000   0.0000   0.0000   0.3333  refine\n"
      "!File names of data(patterns) files\n"
      "  a.dat\n"
      "b.xye\n"
      "c\n"
      "!\n"
      "!  Resolution file for Pattern#   1\n"
      "inst.irf\n"
      "!Mat Pcr NLI Rpa Sym Sho\n"
      "   0   1   0   0   0   0\n"
      "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
      "   0   0   0   0   0   0   1   0   0   0   0  !-> Patt#: 1\n"
      "   0   0   1   0   0   0   1   0   0   0   0  !-> Patt#: 2\n"
      "  -1   0   1   0   0   0   1   0   0   0   0  !-> Patt#: 3\n"
      "!\n";
  ASSERT_EQ(Read_Text(text), kHeaderRead) << Msg(1);
  const Run_Header& h = Pcr_Model_State().Head;
  EXPECT_FALSE(h.Single_Pattern_Layout);
  EXPECT_EQ(h.NPATT, 3);
  EXPECT_EQ(h.Files[2].Flag, 0);
  EXPECT_FLOAT_EQ(h.Files[0].W_PAT, 0.75f);   // 3 / (3 + 1): the excluded pattern does not count
  EXPECT_FLOAT_EQ(h.Files[1].W_PAT, 0.25f);
  // The weight of the excluded pattern stays out of the sum but is divided by it all the same: 5 /
  // 4 = 1.25.
  EXPECT_FLOAT_EQ(h.Files[2].W_PAT, 1.25f);
  EXPECT_FLOAT_EQ(h.Files[0].Wght.coeff[5], 6.0f);
  EXPECT_FALSE(h.Files[0].Wght.refine);
  EXPECT_FLOAT_EQ(h.Files[2].Wght.coeff[0], 0.5f);
  EXPECT_TRUE(h.Files[2].Wght.refine);
  EXPECT_TRUE(h.Pat[1].Job_Ilo_Flag);
  EXPECT_TRUE(h.Pat[2].Int);
  EXPECT_EQ(h.Files[1].Data_Ext, ".xye");
  EXPECT_EQ(h.Files[2].Data_Ext, ".int");   // no c.dat: the integrated intensities
  EXPECT_EQ(h.Pat[0].Ioc, 1);               // Res not 0
  // Pattern 3 has Ipr -1 and the text gives no name for its points file, so the name is that of
  // the control file, run.
  EXPECT_EQ(h.Files[2].Profile_Points_Name, "run");
  EXPECT_EQ(h.Nph, 2);
  const std::string out = Header_Text();
  EXPECT_NE(out.find("NPATT      3       1 1 0 <- Flags for patterns (1:refined, 0: excluded)\n"
                     "W_PAT   3.000 1.000 5.000\n"),
            std::string::npos)
      << out;
  // The comment between the WGHT lines is not kept, and c is written as c.int, with the extension
  // that was found.
  EXPECT_NE(out.find("WGHT    1.0000   2.0000   3.0000   4.0000   5.0000   6.0000  fixed\n"
                     "WGHT    0.5000   0.0000   0.0000   0.0000   0.0000   0.3333  refine\n"
                     "!File names of data(patterns) files\na.dat\nb.xye\nc.int\n!\n"
                     "!  Resolution file for Pattern#   1\ninst.irf\n"),
            std::string::npos)
      << out;
}

// The run divides the weights by their sum; the file is written with the weights as given,
// wide or negative ones too, and reads back to the same run weights.
TEST_F(RunHeader, PatternWeightsAreWrittenAsGiven) {
  Put_File("a.dat", "");
  Put_File("b.dat", "");
  const struct {
    const char* weights;
    const char* written;
    float run_1, run_2;
  } cases[] = {
      {"W_PAT 1 1", "W_PAT   1.000 1.000\n", 0.5f, 0.5f},
      {"W_PAT 3 1", "W_PAT   3.000 1.000\n", 0.75f, 0.25f},
      {"W_PAT 1000 -25.5", "W_PAT  1000.000 -25.500\n", 1000.0f / 974.5f, -25.5f / 974.5f},
      {"W_PAT -99.5 200", "W_PAT  -99.500 200.000\n", -99.5f / 100.5f, 200.0f / 100.5f},
  };
  for (const auto& c : cases) {
    // Both patterns have Iwg 3, but no WGHT line follows. That is no fault: the coefficients stay
    // as they were, and the line with a.dat is still read as the first file name.
    const std::string text = std::string("Two\nNPATT 2 1 1\n") + c.weights +
                             "\n 1 0 0 0 0 0 0\n 0 7 0 0 0 0 3 0 0 0 0 0 0 0\n 0 7 0 0 0 0 3 0 0 0 0 0 0 0\n"
                             " a.dat\n b\n 0 1 0 0 0 0\n 0 0 0 0 0 0 1 0 0 0 0\n 0 0 0 0 0 0 1 0 0 0 0\n";
    // Pass 0 reads the fixture, pass 1 the text written from it. The argument is evaluated before
    // Read_Text starts, so Header_Text still sees the model of pass 0. Had the divided weights
    // been written, 3 and 1 would come out as 0.75 and 0.25, and the search for c.written would
    // fail.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(Read_Text(pass == 0 ? text : Header_Text()), kHeaderRead) << c.weights << Msg(1) << Msg(2);
      const Run_Header& h = Pcr_Model_State().Head;
      // Negative weights enter the sum with their sign: 1000 - 25.5 = 974.5, which makes the
      // second run weight -25.5 / 974.5.
      EXPECT_FLOAT_EQ(h.Files[0].W_PAT, c.run_1) << c.weights << " pass " << pass;
      EXPECT_FLOAT_EQ(h.Files[1].W_PAT, c.run_2) << c.weights << " pass " << pass;
      const std::string out = Header_Text();
      EXPECT_NE(out.find(c.written), std::string::npos) << c.weights << " pass " << pass << "\n" << out;
    }
  }
}

// Read, write, read the written text, write again: the second text is the first.
TEST_F(RunHeader, WrittenHeaderReadsBackToTheSameText) {
  Put_File("a.dat", "");
  Put_File("b.dat", "");
  // Needed for the second reading: the plain title is written in the multi-pattern form, which
  // names its data file, and a named file that does not exist is a fault.
  Put_File("x.dat", "");
  const std::vector<std::string> fixtures = {
      kSingle,
      // no NPATT line and no COMM title: written in the multi-pattern form
      "Plain title\n!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
      " 1 7 3 0 2 -4 0 3 0 3 0 0 0 5 0 1 0 0 0\n 0 0 1 0 1 0 4 0 0 1 0 0 0 0 0 0 0\n",
      "Two\nNPATT 2 1 1\nW_PAT 1 1\n 1 0 0 0 0 0 0\n 0 7 -10 2 0 0 3 0 0 0 0 0 0 0\n 0 7 0 0 0 0 3 0 0 0 1 0 0 0\n"
      "WGHT 1 2 3 4 5 6 refine\nWGHT 7 8 9 1 2 3 fixed\n a.dat\n b\n 0 1 0 0 0 0\n 0 0 0 0 0 0 1 0 0 0 0\n"
      " -2 0 0 0 0 0 1 0 0 0 0\n! comment\n pts.spr\n",
      // Cry 4: one pattern, one phase, Job 1 becomes 3
      "COMM cry\n 1 0 3 0 0 0 0 0 0 0 0 0 0 0 4 0 0 0 1\n 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
  };
  for (const std::string& f : fixtures) {
    Pcr_Context().Data_Name = "x";
    Pcr_Context().Data_Ext = ".dat";
    ASSERT_EQ(Read_Text(f), kHeaderRead) << f << Msg(1) << Msg(2) << Msg(3);
    // The fixture itself is not compared, because the writer sets the columns anew and may change
    // the layout. Its first output is the measure for the second.
    const std::string first = Header_Text();
    ASSERT_EQ(Read_Text(first), kHeaderRead) << first << Msg(1) << Msg(2) << Msg(3);
    EXPECT_EQ(Header_Text(), first);
  }
}

TEST_F(RunHeader, FaultsStopWithTheirMessages) {
  // Only a.dat exists, so none.dat is missing at once, while the case with no.irf gets past its
  // data file before it fails.
  Put_File("a.dat", "");
  struct Case {
    const char* text;
    int code;
    const char* first_message;   // empty: not checked
    const char* last_message;
  } cases[] = {
      {"", -2, "  Error reading the *.PCR at the first line", "  Error reading the *.PCR at the first line"},
      {"COMM t\n! c\n 0 7 1.5 0\n", 3, " FindFMT: integer field found real !",
       " => Please check your input file at line:      3 !"},
      {"COMM t\n 0 7 1 278\n", 100, "         Number of backg. points/pattern: 278", " Too many background points "},
      {"COMM t\n 0 7 1 0 31\n", 100, "          Number of excl. regions/pattern:   31", " Too many excluded regions "},
      {"COMM t\n 0 7 17\n", 100, " Number of phases (Nph):17", " => Please check your input file at line:      2 !"},
      {"COMM t\n 0 7 1 0 0 31\n", 100, "", ""},
      {"T\nNPATT 81\nW_PAT 1\n", 100, " Number of patterns on the NPATT line:81", ""},
      {"T\nNPATT x\nW_PAT 1\n", 100, "", ""},
      {"T\nNPATT 1 1\nW_PAT 1\n 1 0 0 0 0 0 0\n 0 7 0 0 0 0 0 0 0 0 0 0 0 0\nnone.dat\n", 100,
       " The data file: none.dat does not exist! -> Pattern#  1", ""},
      {"T\nNPATT 1 1\nW_PAT 1\n 1 0 0 0 0 0 0\n 0 7 0 0 0 0 0 0 1 0 0 0 0 0\na.dat\n!\nno.irf\n", 100,
       " The IRF file: no.irf does not exist! -> Pattern#  1", ""},
      {"COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", -1,
       " => The control file ends after line 2: the field Ipr is missing (line 3)",
       " => Please check your input file at line:      3 !"},
      {"COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n -2 0 0 0 1\n!only comments\n", 100,
       " Error reading the name of *.spr file of pattern   1", ""},
      {"COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 99999999999\n", 2, " FindFMT: data string, read error !", ""},
      // two numbers without a blank between them are no two numbers of the line
      {"COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0-1\n", 10, " FindFMT: separator missing !",
       " => Please check your input file at line:      2 !"},
  };
  for (const Case& c : cases) {
    // A name is given so that a single-pattern text which gets as far as the data file does not
    // stop to ask for one.
    Pcr_Context().Data_Name = "x";
    EXPECT_EQ(Read_Text(c.text), c.code) << c.text;
    // The expected text is trimmed, so closing blanks in the table, as after "background points",
    // make no difference.
    if (*c.first_message) { EXPECT_EQ(Msg(1), ftext::Trim(c.first_message)) << c.text; }
    if (*c.last_message) { EXPECT_EQ(Last_Msg(), ftext::Trim(c.last_message)) << c.text; }
  }
}

// The NPATT, W_PAT and WGHT lines are read list-directed: commas part the values, a null
// keeps a value the record holds, a repeat count stands for its values. A line that holds
// more numbers than are read is told; a line that cannot be read takes the reading's
// defaults, and the run says so naming the file, the line and the values taken.
TEST_F(RunHeader, ListDirectedLinesTakeTheListFormsAndTellTheirDefaults) {
  Put_File("a.dat", "");
  const auto text = [](const std::string& npatt, const std::string& w_pat, const std::string& wght1,
                       const std::string& wght2) {
    return "Two patterns\n" + npatt + "\n" + w_pat +
           "\n!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n"
           "   0   7   0   0   0   0   3   0   0   0   0   0   0   0  !-> Patt#: 1\n"
           "   0   7   0   0   0   0   3   0   0   0   0   0   0   0  !-> Patt#: 2\n" +
           wght1 + wght2 + "a.dat\na.dat\n   0   1   0   0   0   0\n   0   0   0   0   0   0   1   0   0   0   0\n"
           "   0   0   0   0   0   0   1   0   0   0   0\n";
  };
  // The commas in 0.5,,,,,0.3333 make six values of it: the first, four nulls and the last. Four
  // warnings are therefore expected below, and the comma forms on the other lines must add none.
  ASSERT_EQ(Read_Text(text("NPATT 2 1,0", "W_PAT 3.0,1.0", "WGHT 1.0,2.0,3.0,4.0,5.0,6.0,fixed\n",
                           "WGHT 0.5,,,,,0.3333 refine\n")),
            kHeaderRead)
      << Msg(1);
  const Run_Header& h = Pcr_Model_State().Head;
  EXPECT_EQ(h.Files[1].Flag, 0);
  EXPECT_FLOAT_EQ(Written_Pattern_Weight(1), 3.0f);
  EXPECT_FLOAT_EQ(Written_Pattern_Weight(2), 1.0f);
  EXPECT_EQ(h.Files[0].Wght.coeff, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(h.Files[0].Wght.refine);
  EXPECT_EQ(h.Files[1].Wght.coeff, (std::array<float, 6>{0.5f, 0, 0, 0, 0, 0.3333f}));
  EXPECT_TRUE(h.Files[1].Wght.refine);
  // The nulls of the second WGHT line keep what the record held, and say so.
  ASSERT_EQ(sink_.lines.size(), 4u) << ::testing::PrintToString(sink_.lines);
  EXPECT_EQ(sink_.lines[0], " => WARNING: line 9 of run.pcr: the WGHT line, value 2 (coefficient 2) is a null: it keeps 0.0000");
  // What the run says, line by line.
  struct Case {
    // The text 3,0 1,0 counts as the four values 3, 0, 1 and 0, of which two are read. A surplus
    // that comes with commas raises the question of a decimal comma; one parted by blanks is only
    // reported as not used.
    std::string text;
    // The exact warning, or empty where only a full reading is asked for. A value that cannot be
    // read, or is missing, costs the whole line: with "NPATT 2 1 x" both flags become 1, and with
    // "W_PAT 3" both weights become 1.0. A null costs only its own value.
    std::string says;
  } cases[] = {
      {text("NPATT 2 1 1", "W_PAT 3,0 1,0", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 3 of run.pcr holds 4 values where 2 are read: is a decimal comma meant?"},
      {text("NPATT 2 1 1 1", "W_PAT 3 1", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 2 of run.pcr holds 3 values where 2 are read: the rest is not used"},
      {text("NPATT 2 1 x", "W_PAT 3 1", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 2 of run.pcr: the pattern flags of the NPATT line cannot all be read ('x' is no number): "
       "every pattern is refined (flag 1)"},
      {text("NPATT 2 1 1", "W_PAT 3", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 3 of run.pcr: the weights of the W_PAT line cannot all be read (it holds fewer than 2 "
       "values: value 2 is missing): every weight is taken as 1.0"},
      {text("NPATT      2       ,0", "W_PAT 3 ,", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 2 of run.pcr: on the NPATT line, value 1 (the flag of pattern 1) is a null: the pattern is "
       "refined (its default flag 1)"},
      {text("NPATT 2 1 0", "W_PAT 3,,", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 3 of run.pcr: on the W_PAT line, value 2 (the weight of pattern 2) is a null: it is taken as 1.0 "
       "(its default)"},
      {text("NPATT 2 1 1", "W_PAT 3 1", "WGHT 1 2 x 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n"),
       " => WARNING: line 8 of run.pcr: the WGHT line cannot be read ('x' is no number): the coefficients are "
       "taken as 0.2 0 0 0 0 0.3333333, fixed"},
      {text("NPATT 2 1 1", "W_PAT 3 1", "WGHT 1 2 3 4 5 6 fixed\n", ""),
       " => WARNING: line 9 of run.pcr: pattern 2 has Iwg 3, and this line is no WGHT line: its weighting "
       "coefficients stay 0.20000 0.0000 0.0000 0.0000 0.0000 0.33333, fixed"},
      {"! Current global Chi2 (Bragg contrib.) = xyz\n" +
           text("NPATT 2 1 1", "W_PAT 3 1", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n").substr(13),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sink_.lines.clear();
    Pcr_Model_State().Head.Files[1].Wght = Wght_Record{};
    // Each case must still get through the whole header, because these lines bring warnings and
    // not faults.
    ASSERT_EQ(Read_Text(c.text), kHeaderRead) << Msg(1);
    if (c.says.empty()) continue;
    bool said = false;
    // A text may bring other warnings too, so the expected one is looked for among all the lines.
    for (const std::string& l : sink_.lines) said = said || l == c.says;
    EXPECT_TRUE(said) << ::testing::PrintToString(sink_.lines);
  }
  sink_.lines.clear();
  // substr(13) cuts the title line, 12 characters and the newline, off the built text, so the two
  // Chi2 comments can stand between a title and the NPATT line. 12,5 holds two values, of which 12
  // is taken; x cannot be read and leaves the 12 in place.
  ASSERT_EQ(Read_Text("Two patterns\n! Current global Chi2 (Bragg contrib.) = 12,5\n! Current global Chi2 (Bragg contrib.) = x\n" +
                      text("NPATT 2 1 1", "W_PAT 3 1", "WGHT 1 2 3 4 5 6 fixed\n", "WGHT 1 2 3 4 5 6 fixed\n").substr(13)),
            kHeaderRead);
  EXPECT_FLOAT_EQ(Pcr_Model_State().Head.Chi2_File, 12.0f);
  ASSERT_EQ(sink_.lines.size(), 2u);
  EXPECT_EQ(sink_.lines.front(), " => WARNING: line 2 of run.pcr holds 2 values where 1 is read: is a decimal comma meant?");
  EXPECT_EQ(sink_.lines.back(),
            " => WARNING: line 3 of run.pcr: the Chi2 of the previous run cannot be read ('x' is no number): it stays 12.00");
}

// The byte-order mark that an editor wrote before the title is no part of it: a COMM title
// keeps the single-pattern layout.
TEST_F(RunHeader, TheByteOrderMarkIsNoPartOfTheTitle) {
  Pcr_Context().Data_Name = "../data/x";
  // The three bytes are the mark in UTF-8. Left in the title they would stand before COMM, so the
  // comparison of the first four characters in Header_Text would fail and the layout flag would be
  // switched off.
  ASSERT_EQ(Read_Text(std::string("\xEF\xBB\xBF") + kSingle), kHeaderRead) << Msg(1);
  EXPECT_EQ(ftext::Trim(Pcr_Model_State().Head.Title), "COMM Single pattern, COMM title keeps the layout");
  // The mark is not written back either: the text starts with COMM itself.
  EXPECT_EQ(Header_Text().substr(0, 4), "COMM");
}

TEST_F(RunHeader, NpattNeedsItsExactSpellingAndFlagsFollowTheCount) {
  // "Npatt" is not an NPATT line: the line is read as the single-pattern job line.
  Pcr_Context().Data_Name = "x";
  EXPECT_EQ(Read_Text("COMM t\nNpatt 2\n"), 7);
  // The flags follow the count wherever they stand (before column 15 they were lost, every
  // pattern refined), and a comma parts them as a blank does.
  Put_File("a.dat", "");
  for (const char* npatt : {"NPATT 2 1,0", "NPATT 2,1,0", "NPATT      2       1 0"}) {
    SCOPED_TRACE(npatt);
    sink_.lines.clear();
    // Iwg is 0 for both patterns, so the absent WGHT lines bring no warning, and the check for an
    // empty sink speaks for the NPATT and W_PAT lines.
    EXPECT_EQ(Read_Text(std::string("T\n") + npatt + "\nW_PAT 1 1\n 1 0 0 0 0 0 0\n 0 7 0 0 0 0 0 0 0 0 0 0 0 0\n"
                        " 0 7 0 0 0 0 0 0 0 0 0 0 0 0\na.dat\na.dat\n 0 1 0 0 0 0\n 0 0 0 0 0 0 1 0 0 0 0\n"
                        " 0 0 0 0 0 0 1 0 0 0 0\n"),
              kHeaderRead);
    EXPECT_EQ(Pcr_Model_State().Head.Files[0].Flag, 1);
    EXPECT_EQ(Pcr_Model_State().Head.Files[1].Flag, 0);
    // The streamed part is evaluated only when the check fails, and then there is a first line, so
    // lines[0] is never taken from an empty vector.
    EXPECT_TRUE(sink_.lines.empty()) << sink_.lines[0];
  }
}

TEST_F(RunHeader, DataFilePromptAndNameSplitting) {
  // No Data_Name is set in this test, so the reading has to ask and takes this answer. It is
  // parted at the last dot: y.2.xy gives y.2 and .xy.
  sink_.answers = {"../data/y.2.xy"};
  ASSERT_EQ(Read_Text("COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"), kHeaderRead);
  // Screen lines are shown without their trailing blanks.
  EXPECT_EQ(sink_.lines.at(0), "==> Give the name of data file (yy for yy.dat)");
  EXPECT_EQ(sink_.lines.at(2), " =>                  (<cr> =run):");
  EXPECT_EQ(Pcr_Model_State().Head.Files[0].Data_Name, "../data/y.2");
  EXPECT_EQ(Pcr_Model_State().Head.Files[0].Data_Ext, ".xy");
  // A dot starts an extension only in the last part of the path and not as its first character, so
  // neither run.v2/x nor .hidden has one. Outer blanks are dropped, while the blank inside "my
  // data" stays.
  struct Case {
    const char *text, *name, *ext;
  } cases[] = {{"../data/x.dat", "../data/x", ".dat"}, {"x", "x", ""}, {"./run.v2/x", "./run.v2/x", ""},
               {"  my data.xye ", "my data", ".xye"}, {"dir/.hidden", "dir/.hidden", ""}};
  for (const Case& c : cases) {
    std::string n, e;
    Split_Data_File_Name(c.text, n, e);
    EXPECT_EQ(n, c.name) << c.text;
    EXPECT_EQ(e, c.ext) << c.text;
  }
}

TEST_F(RunHeader, NothingOfAPreviousFileSurvivesTheReset) {
  Put_File("a.dat", "");
  Pcr_Context().Data_Name = "x";
  ASSERT_EQ(Read_Text("COMM t\n 0 7 1 0 0 0 0 0 3 0 0 0 0 0 0 0 0 0 0\nWGHT 1 2 3 4 5 6 refine\n"
                      " 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"),
            kHeaderRead);
  EXPECT_TRUE(Pcr_Model_State().Head.Files[0].Wght.refine);
  // Iwg is 3 again, but this time without a WGHT line. The text sets no coefficients, so anything
  // left over from the first reading would show.
  ASSERT_EQ(Read_Text("COMM t\n 0 7 1 0 0 0 0 0 3 0 0 0 0 0 0 0 0 0 0\n 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"),
            kHeaderRead);
  EXPECT_FALSE(Pcr_Model_State().Head.Files[0].Wght.refine);
  // the coefficients a pattern starts with, not the last file's
  EXPECT_EQ(Pcr_Model_State().Head.Files[0].Wght.coeff, (std::array<float, 6>{0.2f, 0, 0, 0, 0, 1.0f / 3.0f}));
  // A WGHT line that cannot be read takes the defaults.
  ASSERT_EQ(Read_Text("COMM t\n 0 7 1 0 0 0 0 0 3 0 0 0 0 0 0 0 0 0 0\nWGHT 1 2 x\n"
                      " 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"),
            kHeaderRead);
  EXPECT_FLOAT_EQ(Pcr_Model_State().Head.Files[0].Wght.coeff[0], 0.1f);
  EXPECT_FLOAT_EQ(Pcr_Model_State().Head.Files[0].Wght.coeff[5], 0.3333333f);
}

TEST_F(RunHeader, OptionalArgumentAndSequentialRestrictions) {
  Pcr_Context().Data_Name = "x";
  // The line itself gives Ls2 as 0; the 4 checked below comes with the extra argument 1.
  ASSERT_EQ(Read_Text("COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n 1 1 0 1 0 1 0 1 0 1 0 0 1 1 1 0 1\n", 1), kHeaderRead);
  // A reference into the shared model, so it shows the values of the second reading too.
  const Run_Header& h = Pcr_Model_State().Head;
  EXPECT_EQ(h.Pat[0].Ls2, 4);
  Pcr_Context().Sequential = true;
  // With Sequential set, fields of the line are overruled: Rpa -1 becomes -4, Sym and Ipr go from
  // 1 to 0, and Ioc, Pcr and Sho from 0 to 1.
  ASSERT_EQ(Read_Text("COMM t\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n 1 1 0 1 0 1 0 1 0 1 0 -1 1 1 1 0 1\n"), kHeaderRead);
  EXPECT_EQ(h.Rpa, -4);
  EXPECT_EQ(h.Sym, 0);
  EXPECT_EQ(h.Pat[0].Ipr, 0);
  EXPECT_EQ(h.Pat[0].Ioc, 1);
  EXPECT_EQ(h.Pcr, 1);
  EXPECT_EQ(h.Sho, 1);
}

TEST_F(RunHeader, DebugListingCopiesTheLinesRead) {
  Pcr_Context().Data_Name = "x";
  ASSERT_EQ(Read_Text("COMM with Print_PCR\n! c\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"),
            kHeaderRead);
  // Closed first, so that lines still held in a buffer are in the file before it is read.
  units::Close(kDebugUnit);
  const std::string listing = Get_File("debug_PCR.lst");
  // The title has 19 characters; the twentieth is a blank, so the listing has at least one blank
  // after the title.
  EXPECT_EQ(listing.substr(0, 20), "COMM with Print_PCR ");
  EXPECT_NE(listing.find("\n! c\n"), std::string::npos);
  EXPECT_NE(listing.find("0 0 0 0 1 0 0 0 0 1"), std::string::npos);
}

// The next name is that of the next higher number for which a file exists, not the number plus
// one: from s_008 the missing 009 is passed over and s_010 is taken. A name without a number, such
// as plain, comes back unchanged.
TEST_F(RunHeader, SequentialMultiPatternAdvancesTheNames) {
  Put_File("s_008.dat", "");
  Put_File("s_010.dat", "");
  EXPECT_EQ(Next_Sequence_Name("s_008", ".dat"), "s_010");
  EXPECT_EQ(Next_Sequence_Name("s_010", ".dat"), "s_010");   // none higher: the name stays
  EXPECT_EQ(Next_Sequence_Name("plain", ".dat"), "plain");
}

}  // namespace
}  // namespace rivano
