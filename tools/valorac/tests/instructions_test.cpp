// The instruction lines of a structure file, with their defaults and fall-backs.
#include <gtest/gtest.h>

#include "platform/text/fixed_text.h"
#include "tools/valorac/bv_instructions.h"

using namespace valorac;

namespace {
// Returns the instructions whether or not the reading succeeded; an unexpected outcome is recorded
// with the reader's message and the calling test goes on.
BV_Instructions Read(std::vector<std::string> lines, bool expect_ok = true) {
  BV_Instructions ins;
  std::string msg;
  EXPECT_EQ(Read_BV_Instructions(lines, ins, msg), expect_ok) << msg;
  return ins;
}
}  // namespace

TEST(Instructions, Distance_Limits_And_Tolerance) {
  // A DMAX line gives both values or neither: in "DMAX 2.8" the readable 2.8 is dropped too, and
  // 3.2 and 0 stand.
  struct Case {
    const char* line;
    float dmax, dangl;
  } cases[] = {{"dmax 2.8 0", 2.8f, 0}, {"  DMAX 2.8 1.9", 2.8f, 1.9f}, {"DMAX 2.8", 3.2f, 0},
               {"DMAXIMUM 3", 3.2f, 0}, {"DMAX x y", 3.2f, 0}};
  for (const Case& c : cases) {
    const BV_Instructions ins = Read({c.line});
    EXPECT_FLOAT_EQ(ins.Dmax, c.dmax) << c.line;
    EXPECT_FLOAT_EQ(ins.Dangl, c.dangl) << c.line;
  }
  // 0 and 0.0005 are numbers but lie below the smallest tolerance of 0.001, so they end at 30 just
  // like text that does not read.
  for (const char* t : {"TOL 0", "TOL 0.0005", "TOL abc"}) EXPECT_FLOAT_EQ(Read({t}).Tol, 30.0f) << t;
  EXPECT_FLOAT_EQ(Read({"TOL 12.5"}).Tol, 12.5f);
  BV_Instructions r = Read({"RESTDA 2.9 60"});
  EXPECT_FLOAT_EQ(r.Rdmax, 2.9f);
  EXPECT_FLOAT_EQ(r.Ramin, 60.0f);
  // RESTDA also falls back as a pair: without the angle, the distance 2.9 gives way to 2.5.
  r = Read({"RESTDA 2.9"});
  EXPECT_FLOAT_EQ(r.Rdmax, 2.5f);
}

// Each fall-back takes its value as before, and says so, with the file and the line (DMAX
// with a value that does not read took 3.2 without a word).
TEST(Instructions, Defaults_Taken_Are_Said) {
  const struct {
    const char* line;
    const char* note;   // empty: none
  } cases[] = {
      {"DMAX 2.8 0", ""},
      {"DMAX 2.8", " => Line 2 of x.gmx (DMAX 2.8) does not read: 3.2 0.0 is taken (it ends before value 2)"},
      {"DMAX ,0", " => Line 2 of x.gmx (DMAX ,0) does not read: 3.2 0.0 is taken (value 1 is a null)"},
      {"DMAX 2.8 /", " => Line 2 of x.gmx (DMAX 2.8 /) does not read: 3.2 0.0 is taken (a slash ends the values before "
                     "value 2)"},
      {"DMAX", " => Line 2 of x.gmx (DMAX) gives no value: 3.2 0.0 is taken"},
      {"RESTDA 2.9 6O", " => Line 2 of x.gmx (RESTDA 2.9 6O) does not read: 2.5 45.0 is taken ('6O' is no number)"},
      {"TOL abc", " => Line 2 of x.gmx (TOL abc) does not read: 30.0 is taken ('ABC' is no number)"},
      {"TOL 0.0005", " => Line 2 of x.gmx (TOL 0.0005) gives a tolerance below 0.001: 30.0 is taken"},
      {"PERCOLATION", " => Line 2 of x.gmx (PERCOLATION) gives no value: 3.0 is taken"},
      {"PERCOLATION 2.5", ""},
      {"MAP 32 32", " => Line 2 of x.gmx (MAP 32 32) does not read: the grid 32 32 32, no species and 4.0 is taken (it "
                    "ends before value 3)"},
      // read list-directed: "DMAX 3.0, 0" took 3.2; a value too many is said, a decimal comma named
      {"DMAX 3.0, 0", ""},
      {"DMAX 3,0 0", " => line 2 of x.gmx holds 3 values where 2 are read: is a decimal comma meant?"},
      {"TOL 12.5 7", " => line 2 of x.gmx holds 2 values where 1 is read: the rest is not used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    BV_Instructions ins;
    std::string msg;
    // An ASSERT leaves the whole test, so a refused line here also keeps the later cases from
    // running.
    ASSERT_TRUE(Read_BV_Instructions({"Title t", c.line}, ins, msg, "x.gmx")) << msg;
    // An empty note alone would not show which values were taken. The comma and the blank after it
    // act as one separator, giving 3.0 and 0, whereas the leading comma of "DMAX ,0" makes value 1
    // a null.
    if (std::string(c.line) == "DMAX 3.0, 0") {
      EXPECT_FLOAT_EQ(ins.Dmax, 3.0f);
      EXPECT_FLOAT_EQ(ins.Dangl, 0.0f);
    }
    if (*c.note == 0) {
      EXPECT_TRUE(ins.Notes.empty());
    } else {
      // The size must be asserted before Notes[0] is read; it also makes sure that one cause does
      // not give two notes.
      ASSERT_EQ(ins.Notes.size(), 1u);
      EXPECT_EQ(ins.Notes[0], c.note);
    }
  }
}

TEST(Instructions, Flags_Files_And_Title) {
  // RESTR_FILE has to turn on Restr as well as Restr_File, and the file name keeps its case,
  // unlike a title, which comes back in capitals. PERCOLATION without a value is still switched
  // on, with Emax at 3.
  BV_Instructions ins = Read({"RESTR_FILE My_Restraints.txt", "OUTMAP onda", "PERCOLATION", "Distances"});
  EXPECT_TRUE(ins.Restr_File);
  EXPECT_TRUE(ins.Restr);
  EXPECT_EQ(ftext::Trim(ins.Restraints_File), "My_Restraints.txt");
  EXPECT_TRUE(ins.OutMap);
  EXPECT_TRUE(ins.Onda);
  EXPECT_TRUE(ins.Percolation);
  EXPECT_FLOAT_EQ(ins.Emax, 3.0f);
  EXPECT_TRUE(ins.Distan);
  // OUTMAP without its option must leave Onda off, and a value given to PERCOLATION replaces the
  // 3.0.
  ins = Read({"OUTMAP", "PERCOLATION 1.5", "VDIST"});
  EXPECT_FALSE(ins.Onda);
  EXPECT_FLOAT_EQ(ins.Emax, 1.5f);
  EXPECT_TRUE(ins.VDist);
  // the title is the text after the keyword, whether it is written TITL or TITLE
  EXPECT_EQ(ftext::Trim(Read({"TITLE lithium phosphate"}).Title), "LITHIUM PHOSPHATE");
  EXPECT_EQ(ftext::Trim(Read({"TITL xenon fluoride"}).Title), "XENON FLUORIDE");
}

TEST(Instructions, Map_Lines) {
  // Symbol and charge are both split from the species text: LI+1 gives LI and 1, and O-2 below
  // gives -2.
  BV_Instructions ins = Read({"MAP 40 40 40 LI+1 4.0 0.1"});
  EXPECT_TRUE(ins.Sum_Map);
  EXPECT_TRUE(ins.SoftBVS);   // a sum map always uses the soft parameters
  EXPECT_EQ(ins.Na, 40);
  EXPECT_EQ(ins.Species, "LI+1");
  EXPECT_EQ(ins.Chem_Symbol, "LI");
  EXPECT_FLOAT_EQ(ins.Charge, 1.0f);
  EXPECT_FLOAT_EQ(ins.Dd, 4.0f);
  EXPECT_FLOAT_EQ(ins.Delta, 0.1f);
  // The last value may be left out: Delta is then 0 and the line still reads. Unlike MAP, BVEL
  // does not switch on the soft parameters.
  ins = Read({"BVEL 30 32 34 O-2 8.0"});
  EXPECT_TRUE(ins.BVEL_Map);
  EXPECT_FALSE(ins.SoftBVS);
  EXPECT_EQ(ins.Nc, 34);
  EXPECT_FLOAT_EQ(ins.Delta, 0.0f);
  EXPECT_FLOAT_EQ(ins.Charge, -2.0f);
  // Keywords that merely begin like another must not be taken for it: MAPS sets no sum map, and
  // BVELPAR keeps its parameter line without asking for a BVEL map.
  ins = Read({"MAPS 40 40 40 LI+1 4.0", "BVELPAR LI+1 O-2 4 1.2 5 0.9 1.8 2.0"});
  EXPECT_FALSE(ins.Sum_Map);
  EXPECT_FALSE(ins.BVEL_Map);
  EXPECT_TRUE(ins.BVELPar);
  ASSERT_EQ(ins.BVELPar_Lines.size(), 1u);
  EXPECT_EQ(ftext::Trim(ins.BVELPar_Lines[0]), "LI+1 O-2 4 1.2 5 0.9 1.8 2.0");
  // A line that does not read falls back as a whole, to 32 points, a species of four blanks and
  // 4.0.
  ins = Read({"BVEL nothing here"});
  EXPECT_EQ(ins.Na, 32);
  EXPECT_FLOAT_EQ(ins.Dd, 4.0f);
  EXPECT_EQ(ins.Species, "    ");
  // a grid without a point along an axis is refused with its dimensions
  for (const char* line : {"MAP 0 32 32 LI+1 4", "MAP 32 -4 32 LI+1 4", "BVEL 16 16 0 LI+1 4 0.5"}) {
    // Zero or negative dimensions are refused, not replaced by the default grid as unreadable text
    // is.
    BV_Instructions none;
    std::string why;
    EXPECT_FALSE(Read_BV_Instructions({line}, none, why)) << line;
    EXPECT_NE(why.find("The grid of a map needs at least one point along each axis: "), std::string::npos) << why;
  }
  std::string why;
  BV_Instructions none;
  EXPECT_FALSE(Read_BV_Instructions({"MAP 32 -4 32 LI+1 4"}, none, why));
  EXPECT_NE(why.find("32 x -4 x 32"), std::string::npos) << why;
  // a sum map is of the soft sums also in instructions refused after it (here for a 16th
  // BVPAR line)
  std::vector<std::string> refused = {"MAP 40 40 40 LI+1 4.0"};
  // The map line comes first and the 16th BVPAR line fails after it, so both flags must be set by
  // the time the reader gives up.
  refused.insert(refused.end(), 16, "BVPAR LI+1 O-2 1.0");
  BV_Instructions over;
  std::string msg;
  EXPECT_FALSE(Read_BV_Instructions(refused, over, msg));
  EXPECT_TRUE(over.Sum_Map);
  EXPECT_TRUE(over.SoftBVS);
}

TEST(Instructions, Parameter_Lines_Kept_In_Case_And_Counted) {
  // BVPAR text is raised to capitals, while LMV_CMD text keeps its case. The sizes asserted below
  // also show that the SPGR line lands in neither list.
  BV_Instructions ins = Read({"bvpar ti+4 o-2 1.815 0.37", "LMV_CMD conn Ti O 0 2.2", "SPGR P 42/m n m"});
  ASSERT_EQ(ins.BVPar_Lines.size(), 1u);
  EXPECT_EQ(ftext::Trim(ins.BVPar_Lines[0]), "TI+4 O-2 1.815 0.37");
  ASSERT_EQ(ins.LMV_Lines.size(), 1u);
  EXPECT_EQ(ftext::Trim(ins.LMV_Lines[0]), "conn Ti O 0 2.2");
  // a 16th line of a list is refused, not dropped
  for (const char* key : {"BVPAR", "BVELPAR", "LMV_CMD"}) {
    std::vector<std::string> lines(16, std::string(key) + " A+1 O-2 1.0");
    BV_Instructions over;
    std::string msg;
    EXPECT_FALSE(Read_BV_Instructions(lines, over, msg)) << key;
    EXPECT_NE(msg.find("More than 15 " + std::string(key) + " lines"), std::string::npos) << msg;
    // Fifteen lines are the largest number accepted, so both sides of the limit are tested with
    // the same text.
    lines.resize(15);
    BV_Instructions fresh;
    EXPECT_TRUE(Read_BV_Instructions(lines, fresh, msg));
    // Each keyword fills one of the three lists, so their sum serves all three rounds and shows
    // that no line was lost or stored twice.
    EXPECT_EQ(fresh.LMV_Lines.size() + fresh.BVPar_Lines.size() + fresh.BVELPar_Lines.size(), 15u);
  }
}
