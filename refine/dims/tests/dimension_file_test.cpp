/*
 * Checks how Read_Dimension_File turns the lines of rivano.dim into the limits held in the shared
 * rivano::Dims() state, and what it says when it cannot. The tests run in the temporary working
 * directory of Dims_Test, put a file there, call the reader, and look at the limits and at the
 * captured screen lines. Both outlive a read, so loops clear the lines first, and several reads
 * start from limits of 1 to expose one left unwritten.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "refine/dims/dimension_file.h"
#include "refine/dims/tests/dims_test_support.h"

namespace {

using dims_test::Dims_Test;
using units_test::Put_File;

struct Limits4 {
  int point, reflx, param, overl;
};

Limits4 Current() {
  const auto& l = rivano::Dims().Dimension_Limits;
  return {l.MaxPOINT, l.MaxREFLX, l.MaxPARAM, l.MaxOVERL};
}

constexpr const char* kToolbarFile =
    "MaxPOINT  = 50000     ! Maximum number of data points per pattern\n"
    "MaxREFLX  = 20000     ! Maximum number of reflections\n"
    "MaxPARAM  =   300     ! Maximum number of free parameters\n"
    "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point\n";

// Each pair is the first and last line of one warning; the reader puts a line with the reason
// between them. The blanks after the name are compared exactly: one after MaxPOINT, two after the
// others.
const std::string kWarnPoint[] = {"=>       WARNING: error reading MaxPOINT in file rivano.dim",
                                  " =>                   Standard value MaxPOINT = 70000 adopted"};
const std::string kWarnReflx[] = {"=>       WARNING: error reading MaxREFLX  in file rivano.dim",
                                  " =>                   Standard value MaxREFLX = 20000 adopted"};
const std::string kWarnParam[] = {"=>       WARNING: error reading MaxPARAM  in file rivano.dim",
                                  " =>                   Standard value MaxPARAM = 500 adopted"};
const std::string kWarnOverl[] = {"=>       WARNING: error reading MaxOVERL  in file rivano.dim",
                                  " =>                   Standard value MaxOVERL = 2024 adopted"};

class Dimension_File : public Dims_Test {};

struct File_Case {
  const char* what;
  std::string text;
  Limits4 expected;
  std::vector<std::string> lines;
};

// A value belongs to a limit by its line, not its name: with reflections written first, 20000
// becomes the limit of points. A failed line costs only its own limit, and the lines after it are
// still read.
TEST_F(Dimension_File, ValuesAndWarningsByLine) {
  const std::string p = "MaxPOINT  = 50000     ! points\n";
  const std::string r = "MaxREFLX  = 20000     ! reflections\n";
  const std::string m = "MaxPARAM  =   300     ! parameters\n";
  const std::string o = "MaxOVERL  =  2000     ! overlap\n";
  const std::vector<File_Case> cases = {
      {"toolbar file", kToolbarFile, {50000, 20000, 300, 2000}, {}},
      {"no '!' on line 1", "MaxPOINT  = 50000\n" + r + m + o, {70000, 20000, 300, 2000},
       {kWarnPoint[0], kWarnPoint[1]}},
      {"no '=' on line 1", "50000 ! points\n" + r + m + o, {50000, 20000, 300, 2000}, {}},
      {"comma after the value", p + r + "MaxPARAM = 1200,3 ! x\n" + o, {50000, 20000, 1200, 2000}, {}},
      {"blank value", p + r + m + "MaxOVERL =      ! x\n", {50000, 20000, 300, 2024},
       {kWarnOverl[0], kWarnOverl[1]}},
      {"lines by position", r + p + o + m, {20000, 50000, 2000, 300}, {}},
      {"comment line first", "! my limits\n" + p + r + m + o, {70000, 50000, 20000, 300},
       {kWarnPoint[0], kWarnPoint[1]}},
      {"fifth line ignored", p + r + m + o + "MaxPOINT = 1 ! again\n", {50000, 20000, 300, 2000}, {}},
      {"names do not matter", "maxpont = 123 ! x\n" + r + m + o, {123, 20000, 300, 2000}, {}},
      {"not an integer", p + "MaxREFLX = 2.5e4 ! x\n" + m + o, {50000, 20000, 300, 2000},
       {kWarnReflx[0], kWarnReflx[1]}},
      {"integer out of range", p + "MaxREFLX = 99999999999 ! x\n" + m + o, {50000, 20000, 300, 2000},
       {kWarnReflx[0], kWarnReflx[1]}},
      {"'!' before '='", p + r + "MaxPARAM ! = 300\n" + o, {50000, 20000, 500, 2000},
       {kWarnParam[0], kWarnParam[1]}},
      {"only 80 characters", p + r + m + "MaxOVERL =" + std::string(70, ' ') + "2000 ! x\n",
       {50000, 20000, 300, 2024}, {kWarnOverl[0], kWarnOverl[1]}},
      {"CR line ends", "MaxPOINT = 41 ! a\r\nMaxREFLX = 42 ! b\r\nMaxPARAM = 43 ! c\r\nMaxOVERL = 44 ! d\r\n",
       {41, 42, 43, 44}, {}},
      {"two lines only", p + r, {50000, 20000, 500, 2024},
       {kWarnParam[0], kWarnParam[1], kWarnOverl[0], kWarnOverl[1]}},
      {"empty file", "", {70000, 20000, 500, 2024},
       {kWarnPoint[0], kWarnPoint[1], kWarnReflx[0], kWarnReflx[1], kWarnParam[0], kWarnParam[1],
        kWarnOverl[0], kWarnOverl[1]}},
  };
  for (const File_Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put_File("rivano.dim", c.text);
    // No case expects 1, so a limit the reader did not write would show. The first member is
    // Num_Patterns, which the reader must leave as it is.
    rivano::Dims().Dimension_Limits = {1, 1, 1, 1, 1};
    Clear_Lines();
    rivano::Read_Dimension_File();
    const Limits4 got = Current();
    EXPECT_EQ(got.point, c.expected.point);
    EXPECT_EQ(got.reflx, c.expected.reflx);
    EXPECT_EQ(got.param, c.expected.param);
    EXPECT_EQ(got.overl, c.expected.overl);
    // The line of the file and why stand between a warning and its standard value (below).
    std::vector<std::string> said;
    for (const std::string& l : Lines())
      if (l.find("   (line ") == std::string::npos) said.push_back(l);
    EXPECT_EQ(said, c.lines);
    EXPECT_EQ(rivano::Dims().Dimension_Limits.Num_Patterns, 1);
  }
  int unit = 0;
  EXPECT_FALSE(units::Inquire_Name("rivano.dim", unit));
}

// A limit that does not read names its line and why: a null, a slash, no value, a word.
TEST_F(Dimension_File, AWarningNamesTheLineAndWhy) {
  const std::string r = "MaxREFLX  = 20000     ! reflections\n";
  const std::string rest = "MaxPARAM  =   300     ! parameters\nMaxOVERL  =  2000     ! overlap\n";
  const struct {
    const char* first;
    const char* why;
  } cases[] = {
      {"MaxPOINT = , ! points\n", "(line 1 of rivano.dim: value 1 is a null)"},
      {"MaxPOINT = / ! points\n", "(line 1 of rivano.dim: a slash ends the values before value 1)"},
      {"MaxPOINT =   ! points\n", "(line 1 of rivano.dim: it ends before value 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Put_File("rivano.dim", c.first + r + rest);
    Clear_Lines();
    rivano::Read_Dimension_File();
    EXPECT_EQ(Current().point, 70000);
    const std::vector<std::string> said = Lines();
    // One failed limit gives three lines; stopping here on another count keeps the indexing below
    // within the vector.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], kWarnPoint[0]);
    EXPECT_NE(said[1].find(c.why), std::string::npos) << said[1];
    EXPECT_EQ(said[2], kWarnPoint[1]);
  }
}

// The atom limit comes from a fifth line named NATS, read as the four limits are; files of
// four lines, and fifth lines of another name, keep the standard 830 silently. The
// memory total of the fixed arrays follows the limit, and a later file without the line
// brings both back.
TEST_F(Dimension_File, AtomLimitFromTheFifthLine) {
  // These lines are compared without filtering, so a NATS warning has no reason line between its
  // two, unlike the warnings of the four limits.
  const std::vector<std::string> warn = {"=>       WARNING: error reading NATS  in file rivano.dim",
                                         " =>                   Standard value NATS = 830 adopted"};
  struct Case {
    const char* what;
    std::string fifth;
    int nats;
    bool warned;
  };
  // The upper bound is inclusive: 100000000 is taken, while 100000001 falls back to 830 with a
  // warning, as 0 and -5 do. A fifth line that does not begin with the name, such as a comment, is
  // no error and stays silent.
  const Case cases[] = {
      {"no fifth line", "", 830, false},
      {"raised", "NATS      =  5000     ! atoms of all phases\n", 5000, false},
      {"lower case, no blanks", "nats=12000!x\n", 12000, false},
      {"lowered", "  NATS = 100 ! a small model\n", 100, false},
      {"largest", "NATS = 100000000 ! x\n", 100000000, false},
      {"other name", "MaxATOM = 5000 ! x\n", 830, false},
      {"comment line", "! NATS = 5000\n", 830, false},
      {"blank line", "\n", 830, false},
      {"no '!'", "NATS = 5000\n", 830, true},
      {"zero", "NATS = 0 ! x\n", 830, true},
      {"negative", "NATS = -5 ! x\n", 830, true},
      {"too large", "NATS = 100000001 ! x\n", 830, true},
      {"beyond an int", "NATS = 99999999999 ! x\n", 830, true},
      {"not an integer", "NATS = 2.5e3 ! x\n", 830, true},
      {"blank value", "NATS =    ! x\n", 830, true},
  };
  // The limits are not reset between cases, so the read for "other name" must itself replace the
  // 100000000 left by "largest".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // When fifth is empty, the MaxPOINT line added here becomes the fifth line itself. Its name is
    // not NATS, so it is passed over and the limit of points stays 50000.
    Put_File("rivano.dim", kToolbarFile + c.fifth + "MaxPOINT = 1 ! sixth and later lines are not read\n");
    Clear_Lines();
    rivano::Read_Dimension_File();
    EXPECT_EQ(rivano::Dims().Dimension_Limits.NATS, c.nats);
    EXPECT_EQ(static_cast<int>(rivano::NATS), c.nats);
    EXPECT_EQ(Current().point, 50000);
    EXPECT_EQ(Lines(), c.warned ? warn : std::vector<std::string>{});
    // The fixed memory already counts 830 atoms: 5000 atoms add the tables of 4170 more, and 100
    // atoms take off those of 730. The cast makes the product 64 bits wide, since the largest
    // limit could overflow an int.
    EXPECT_EQ(rivano::Dims().Array_Memory_Total,
              rivano::Static_Array_Memory + (static_cast<std::int64_t>(c.nats) - 830) * rivano::Per_Atom_Table_Bytes);
  }
  // A short file, a missing file: the standard limit again.
  Put_File("rivano.dim", kToolbarFile + std::string("NATS = 2000 ! x\n"));
  rivano::Read_Dimension_File();
  EXPECT_EQ(rivano::NATS.Value(), 2000);
  Put_File("rivano.dim", "MaxPOINT = 5 ! x\n");
  rivano::Read_Dimension_File();
  EXPECT_EQ(rivano::NATS.Value(), 830);
  // Raises the limit again, because it is already 830 after the short file and removing the file
  // would then show nothing.
  Put_File("rivano.dim", kToolbarFile + std::string("NATS = 2000 ! x\n"));
  rivano::Read_Dimension_File();
  std::filesystem::remove("rivano.dim");
  rivano::Read_Dimension_File();
  EXPECT_EQ(rivano::NATS.Value(), 830);
  EXPECT_EQ(rivano::Dims().Array_Memory_Total, rivano::Static_Array_Memory);
}

// The working directory is searched first, then the folder named by RIVANO, which the fixture has
// unset. Each file has its own numbers (11 to 14, 21 to 24, 31 to 34), so the values tell which
// one was read.
TEST_F(Dimension_File, WhereTheFileIsLookedFor) {
  namespace fs = std::filesystem;
  fs::create_directory("suite");
  Put_File("suite/rivano.dim", "a = 11 ! x\nb = 12 ! x\nc = 13 ! x\nd = 14 ! x\n");
  fs::create_directory("work");
  fs::current_path("work");

  // No file here and no RIVANO: the standard values, silently.
  rivano::Dims().Dimension_Limits = {1, 1, 1, 1, 1};
  rivano::Read_Dimension_File();
  EXPECT_EQ(Current().point, 70000);
  EXPECT_EQ(Current().overl, 2024);
  ::setenv("RIVANO", "   ", 1);
  rivano::Read_Dimension_File();
  EXPECT_EQ(Current().point, 70000);

  // The suite's folder, with and without the separator at its end.
  const std::string suite = (dir_ / "suite").string();
  for (const std::string& folder : {suite, suite + "/"}) {
    ::setenv("RIVANO", folder.c_str(), 1);
    // Wipes the 11 to 14 of the previous pass, which would otherwise satisfy the checks for the
    // second spelling.
    rivano::Dims().Dimension_Limits = {1, 1, 1, 1, 1};
    rivano::Read_Dimension_File();
    EXPECT_EQ(Current().point, 11) << folder;
    EXPECT_EQ(Current().overl, 14) << folder;
  }
  // A folder without the file: standard values, silently.
  ::setenv("RIVANO", (dir_ / "work").c_str(), 1);
  rivano::Read_Dimension_File();
  EXPECT_EQ(Current().param, 500);

  // The working directory's file wins over the suite's.
  ::setenv("RIVANO", suite.c_str(), 1);
  Put_File("rivano.dim", "a = 21 ! x\nb = 22 ! x\nc = 23 ! x\nd = 24 ! x\n");
  rivano::Read_Dimension_File();
  EXPECT_EQ(Current().point, 21);
  // Edited between runs: the next read sees the new values.
  Put_File("rivano.dim", "a = 31 ! x\nb = 32 ! x\nc = 33 ! x\nd = 34 ! x\n");
  rivano::Read_Dimension_File();
  EXPECT_EQ(Current().reflx, 32);
  // The lines are not cleared anywhere in this test, so this holds for every read above.
  EXPECT_TRUE(Lines().empty());
}

// A directory of that name exists but does not open as a file. Unlike a missing file this is
// reported, with one general warning instead of one for each limit.
TEST_F(Dimension_File, UnopenableFileWarnsOnce) {
  std::filesystem::create_directory("rivano.dim");
  rivano::Dims().Dimension_Limits = {1, 1, 1, 1, 1};
  rivano::Read_Dimension_File();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"=>       WARNING: error opening file rivano.dim",
                                               " =>                   Standard dimensions are adopted"}));
  EXPECT_EQ(Current().point, 70000);
  EXPECT_EQ(Current().reflx, 20000);
  EXPECT_EQ(Current().param, 500);
  EXPECT_EQ(Current().overl, 2024);
}

// Mutations of the toolbar's file: the reader always returns with four limits, each either
// read from its line or the standard value, and leaves unit 99 closed.
TEST_F(Dimension_File, MutatedFilesNeverCrash) {
  const std::string base = kToolbarFile;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // The product wraps at 2^32, as unsigned arithmetic does. The shift drops the lowest 8 bits,
    // which repeat in short cycles in such a generator and would spoil the small remainders taken
    // below.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // The null character is built by count because the literal "\0" would convert to an empty
  // string.
  const std::vector<std::string> pieces = {"=", "!", ",", "/", "*", "-", "99999999999", "2147483647",
                                           "\n", "\r", " ", "3*", "'", "\"", "1e9", "\t", std::string(1, '\0')};
  for (int round = 0; round < 2000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(next() % 4);
    // A cut at position 0 empties the text, and the next remainder by text.size() would divide by
    // zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = next() % text.size();
      switch (next() % 5) {
        case 0: text[at] = static_cast<char>(text[at] ^ (1u << (next() % 8))); break;
        case 1: text.resize(at); break;
        case 2: text.insert(at, pieces[next() % pieces.size()]); break;
        case 3: text.erase(at, 1 + next() % 20); break;
        case 4: text.insert(at, text.substr(at, next() % 80)); break;
      }
    }
    // A new file each time (rewriting one in place makes the file system flush it).
    std::filesystem::remove("rivano.dim");
    Put_File("rivano.dim", text);
    rivano::Read_Dimension_File();
    // Each warning with its standard value (a line of the file and why may stand between).
    std::size_t said = 0;
    for (const std::string& l : Lines())
      if (l.find("   (line ") == std::string::npos) ++said;
    // A warning counts as two lines once its reason is left out, so an odd number means one lost
    // its partner.
    EXPECT_EQ(said % 2, 0u);
    Clear_Lines();
  }
  units::Unit_Info info = units::Inquire_Unit(99);
  EXPECT_FALSE(info.opened);
}

}  // namespace
