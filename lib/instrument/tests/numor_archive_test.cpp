// Data directories, the numor search through the archive and its compressed numors, the
// temporary folder of this system when none of the usual variables is set, and the line
// counts of frame-by-frame numors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>

#include "lib/instrument/numor_files.h"
#include "lib/instrument/numor_records.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;

// Runs the numor search against a small archive built in a temporary folder, covering the choice
// of directories, the walk back through years and cycles, the expansion of compressed numors and
// the counting of header and frame lines. The code under test keeps its state in globals
// (directories with their Ok flags, Search_Year, Search_Cycle, the uncompress command) and reads
// the clock and the environment. The Archive fixture therefore fixes these before each test and
// puts back the clock and environment afterwards. Put creates the files to be found, and Slurp
// reads an expanded one for comparison.
std::string Msg() { return std::string(ftext::Trim(Numor_Error_Message)); }
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gives a variable back the value it had, or unsets it.
void Restore_Env(const char* name, const std::optional<std::string>& v) {
  // A variable that did not exist is removed, not set to an empty text, so the process ends up
  // with the environment it started with.
  if (v) osys::Set_Env(name, *v);
  else ::unsetenv(name);
}

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An archive in a folder whose name a shell would take apart.
class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps runs at the same time out of each other's archive, and the removal
    // that follows clears what a broken run may have left.
    root = fs::temp_directory_path() / ("rvs_archive tests; $(x)" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "kes");
    fs::create_directories(root / "tmp");
    // Must come before the two Set_Env calls, or TearDown would put back the test's own folders.
    saved_env = {osys::Get_Env("KESDATA"), osys::Get_Env("TEMP")};
    osys::Set_Env("KESDATA", (root / "kes").string());
    osys::Set_Env("TEMP", (root / "tmp").string());
    // The search begins at the year of the clock; fixed at 2017, it reaches the cycles 152 and 131
    // used below whatever the real date.
    osys::Set_Clock([] { return osys::Date_Time{2017, 6, 1, 12, 0, 0, 0}; });
    // The directories are globals that outlast a test. With the flag cleared, a test that calls
    // Locate_Numor_File straight away gets them from the environment set above.
    Data_Directory_Ok = false;
    Set_Uncompress_Command("");
  }
  void TearDown() override {
    osys::Set_Clock({});
    Restore_Env("KESDATA", saved_env[0]);
    Restore_Env("TEMP", saved_env[1]);
    Data_Directory_Ok = false;
    fs::remove_all(root);
  }
  // The data directory as the library stores it, with the slash at its end, which the expected
  // paths and messages need.
  std::string Kes() const { return (root / "kes").string() + "/"; }
  fs::path root;
  // KESDATA first, then TEMP; TearDown relies on this order. An empty optional means the variable
  // was not set.
  std::array<std::optional<std::string>, 2> saved_env;
};

TEST(CycleTexts, YearsCyclesAndTheStepBack) {
  Search_Year = 0;
  Search_Cycle = 1;
  std::string t(5, ' ');
  // Without a second argument the call first steps back one cycle. From cycle 1 of year 0 it goes
  // to cycle 7 of the year before, and the two-digit year wraps to 99, giving "997".
  Get_Cycle_Text(t);
  EXPECT_EQ(T(t), "997");
  EXPECT_EQ(Search_Year, 99);
  EXPECT_EQ(Search_Cycle, 7);
  // The pointer chooses between three actions: null steps back, false repeats the text of the
  // current cycle without moving, and true starts again at cycle 7 of the clock's year, so 2026
  // gives "267".
  const bool keep = false;
  Get_Cycle_Text(t, &keep);
  EXPECT_EQ(T(t), "997");
  Search_Year = 73;
  Search_Cycle = 1;
  Get_Cycle_Text(t);
  EXPECT_EQ(T(t), "");   // 1972: the search has run out
  osys::Set_Clock([] { return osys::Date_Time{2026, 1, 1, 0, 0, 0, 0}; });
  const bool restart = true;
  Get_Cycle_Text(t, &restart);
  osys::Set_Clock({});
  EXPECT_EQ(T(t), "267");
}

TEST_F(Archive, DirectoriesFromTheEnvironment) {
  // An empty KESDATA counts as not set, and the built-in share is taken.
  osys::Set_Env("KESDATA", "");
  Init_Data_Directory();
  EXPECT_EQ(T(Data_Directory), Default_Numor_Share);
  osys::Set_Env("KESDATA", (root / "kes").string());
  Init_Numor_Directories();
  EXPECT_EQ(T(Data_Directory), Kes());
  EXPECT_TRUE(Data_Directory_Ok);
  EXPECT_EQ(T(Temp_Directory), (root / "tmp").string() + "/");
  EXPECT_TRUE(Temp_Directory_Ok);
  // TEMP, then TMP, then USERPROFILE, then this system's TMPDIR.
  const auto tmp = osys::Get_Env("TMP"), prof = osys::Get_Env("USERPROFILE"), tmpdir = osys::Get_Env("TMPDIR");
  osys::Set_Env("TEMP", "");
  osys::Set_Env("TMP", "");
  osys::Set_Env("USERPROFILE", (root / "kes").string());
  Init_Temp_Directory();
  EXPECT_EQ(T(Temp_Directory), Kes());
  osys::Set_Env("USERPROFILE", "");
  osys::Set_Env("TMPDIR", (root / "tmp").string());
  Init_Temp_Directory();
  EXPECT_EQ(T(Temp_Directory), (root / "tmp").string() + "/");
  Restore_Env("TMP", tmp);
  Restore_Env("USERPROFILE", prof);
  Restore_Env("TMPDIR", tmpdir);
}

TEST_F(Archive, DataNumorAndGeometryDirectories) {
  Set_Data_Directory((root / "absent").string());
  EXPECT_FALSE(Data_Directory_Ok);
  EXPECT_EQ(Msg(), "The KES directory: '" + (root / "absent").string() + "/' doesn't exist");
  // An empty name is accepted and also clears the error left by the absent directory.
  Set_Data_Directory("");
  EXPECT_TRUE(Data_Directory_Ok);
  EXPECT_FALSE(Numor_Error);
  Set_Data_Directory((root / "kes").string());
  EXPECT_TRUE(Data_Directory_Ok);

  Set_Numor_Directory();
  EXPECT_EQ(Msg(), "A working directory or an instrument name must be at least provided.");
  // Blank texts are passed as well as null pointers because the two are refused with different
  // messages.
  const std::string blank = "  ", r52 = "r52", work = (root / "tmp").string();
  Set_Numor_Directory(&blank);
  EXPECT_EQ(Msg(), "Provided working directory string is empty");
  Set_Numor_Directory(nullptr, &blank);
  EXPECT_EQ(Msg(), "An instrument name must be at least provided");
  Set_Numor_Directory(&work);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(T(Numor_Directory), work + "/");
  // Year and cycle form the folder name from the last two digits of the year and the cycle, 2016
  // and 3 giving "163". As that folder is absent, the stored directory is emptied instead of
  // keeping the earlier one.
  const int year = 2016, cycle = 3;
  Set_Numor_Directory(nullptr, &r52, &year, &cycle);
  EXPECT_EQ(Msg(), "The INSTRM directory: '" + Kes() + "163/r52/' doesn't exist");
  EXPECT_EQ(T(Numor_Directory), "");
  EXPECT_FALSE(Numor_Directory_Ok);
  // Without year and cycle the instrument is looked for under "data".
  fs::create_directories(root / "kes" / "data" / "r52");
  Set_Numor_Directory(nullptr, &r52);
  EXPECT_TRUE(Numor_Directory_Ok);
  EXPECT_EQ(T(Numor_Directory), Kes() + "data/r52/");

  Set_Geometry_Directory(&blank);
  EXPECT_EQ(Msg(), "The INSTRM Geometry directory doesn't exist, current directory assumed");
  Set_Geometry_Directory(&work);
  EXPECT_TRUE(Geometry_Directory_Ok);
  EXPECT_EQ(T(Geometry_Directory), work + "/");
  // With no argument the geometry directory is an empty text and counts as good, whereas a blank
  // argument is reported as an error.
  Set_Geometry_Directory();
  EXPECT_TRUE(Geometry_Directory_Ok);
  EXPECT_EQ(T(Geometry_Directory), "");
}

TEST_F(Archive, TheSearchGoesCycleDataDataOneThenBackThroughTheCycles) {
  std::string path, archive;
  const int year = 2016, cycle = 3;
  // Numor 1234 is stored as 001234, six digits with zeros in front, and the instrument folder is
  // in lower case whatever the caller writes.
  Put(root / "kes" / "163" / "r7a" / "001234", "cycle");
  // R52 and R12 have one more folder level, numbered by the ten-thousands of the numor: 1234 lies
  // in r52_0 and 45678 in r12_4.
  Put(root / "kes" / "163" / "r52" / "r52_0" / "001234", "r52 cycle");
  Locate_Numor_File(1234, "R7A", path, &year, &cycle, &archive);
  EXPECT_EQ(path, Kes() + "163/r7a/001234");
  EXPECT_EQ(archive, path);
  Locate_Numor_File(1234, " r52", path, &year, &cycle);
  EXPECT_EQ(path, Kes() + "163/r52/r52_0/001234");

  // The places are tested from the last to the first: with the cycle's copy gone data-1 is found,
  // and once a copy in data exists it wins over data-1.
  fs::remove(root / "kes" / "163" / "r7a" / "001234");
  Put(root / "kes" / "data-1" / "r7a" / "001234", "data-1");
  Locate_Numor_File(1234, "R7A", path, &year, &cycle, &archive);
  EXPECT_EQ(path, Kes() + "data-1/r7a/001234");
  Put(root / "kes" / "data" / "r7a" / "001234", "data");
  Locate_Numor_File(1234, "R7A", path, &year, &cycle);
  EXPECT_EQ(path, Kes() + "data/r7a/001234");

  // Only in a cycle of an earlier year: found by the search, which stops there.
  Put(root / "kes" / "131" / "r12" / "r12_4" / "045678", "old");
  Locate_Numor_File(45678, "R12", path, nullptr, nullptr, &archive);
  EXPECT_EQ(path, Kes() + "131/r12/r12_4/045678");
  // The search variables stay at the cycle where the file was found, so they tell the caller which
  // one it was.
  EXPECT_EQ(Search_Year, 13);
  EXPECT_EQ(Search_Cycle, 1);

  // Nowhere: every cycle down to 1973 tried.
  Locate_Numor_File(999, "R7A", path, nullptr, nullptr, &archive);
  // A numor found nowhere is no error: both texts come back empty, and Search_Year at 72 shows
  // that the walk went past 1973.
  EXPECT_EQ(path, "");
  EXPECT_EQ(archive, "");
  EXPECT_EQ(Search_Year, 72);
  EXPECT_FALSE(Numor_Error);

  // No temporary directory: nothing is searched.
  osys::Set_Env("TEMP", (root / "none").string());
  // Needed for the changed TEMP to take effect, since the directories are not worked out again
  // while the flag is true.
  Data_Directory_Ok = false;
  Locate_Numor_File(1234, "R7A", path);
  EXPECT_EQ(path, "");
}

TEST_F(Archive, CompressedNumorsAreExpandedAndAFailedExpansionReported) {
  const std::string z = std::string(RVS_TEST_DATA) + "/r7a_004711.Z";
  fs::create_directories(root / "kes" / "152" / "r7a");
  // The stored file is numor 4711 under another name; the search goes by the file name alone.
  fs::copy_file(z, root / "kes" / "152" / "r7a" / "001234.Z");
  std::string path, archive;
  const std::string want = Slurp(std::string(RVS_TEST_DATA) + "/r7a_004711");
  // The decoder of the library, then gzip run from its argument vector (the archive's folder
  // name holds characters a command line would take apart).
  for (const char* cmd : {"", "gzip -d -c"}) {
    SCOPED_TRACE(cmd);
    Set_Uncompress_Command(cmd);
    Locate_Numor_File(1234, "R7A", path, nullptr, nullptr, &archive);
    ASSERT_FALSE(Numor_Error) << Msg();
    // The path returned is the expanded copy in the temporary directory, while archive still names
    // the compressed file it came from.
    EXPECT_EQ(path, (root / "tmp").string() + "/001234");
    EXPECT_EQ(archive, Kes() + "152/r7a/001234.Z");
    EXPECT_EQ(Slurp(path), want);
    EXPECT_EQ(Search_Year, 15);
    EXPECT_EQ(Search_Cycle, 2);
    // Removed so that the second pass has to expand the numor itself and cannot find the result of
    // the first.
    fs::remove(path);
    EXPECT_TRUE(fs::is_empty(root / "tmp"));   // no temporary left beside it
  }
  // A file the program cannot expand: its exit status is reported, no path and no file.
  Put(root / "kes" / "152" / "r7a" / "001235.Z", "not compressed at all\n");
  // The command is still "gzip -d -c" from the last pass of the loop, which is why the message
  // quotes it.
  Locate_Numor_File(1235, "R7A", path, nullptr, nullptr, &archive);
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(Msg(), "The uncompress command 'gzip -d -c' failed on " + Kes() + "152/r7a/001235.Z (exit status 1)");
  EXPECT_EQ(path, "");
  EXPECT_EQ(archive, Kes() + "152/r7a/001235.Z");
  EXPECT_TRUE(fs::is_empty(root / "tmp"));
  Set_Uncompress_Command("");
}

class FrameLines : public ::testing::Test {
 protected:
  // Closes by name the units still connected to the test's files, since counting may leave a file
  // open and units are shared by the whole process.
  void TearDown() override {
    int u = -1;
    for (const auto& p : made)
      if (units::Inquire_Name(p, u)) units::Close(u);
  }
  // Records the path in made, both for TearDown and so that made.back() names the latest file in
  // the messages expected below.
  std::string Make(const std::string& name, const std::string& text) {
    const fs::path p = fs::temp_directory_path() / ("rvs_frame_lines" + std::to_string(::getpid())) / name;
    Put(p, text);
    made.push_back(p.string());
    return p.string();
  }
  std::vector<std::string> made;
};

TEST_F(FrameLines, HeaderAndFrameCounts) {
  // A line of ten S opens a frame. In the good file two lines come before the first one, so the
  // header is 2, and the frame length of 3 includes the S line itself: the S line, f1 and f2.
  const std::string s(10, 'S');
  int h = 0, l = 0;
  const std::string good = Make("good", "head 1\nhead 2\n" + s + "\nf1\nf2\n" + s + "\ng1\ng2\n");
  Count_Numor_Lines(good, h, l);
  EXPECT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(h, 2);
  EXPECT_EQ(l, 3);
  // The file may still be connected from the first count, so the count must go back to its
  // beginning, or it would find no header.
  Count_Numor_Lines(good, h, l);   // again, from the start
  EXPECT_EQ(h, 2);

  Count_Numor_Lines(Make("no_header", s + "\nf1\n"), h, l);
  EXPECT_EQ(Msg(), " " + made.back() + " has no header.");
  EXPECT_EQ(h, 0);
  // An S line with nothing after it does not count as a frame.
  Count_Numor_Lines(Make("no_frame", "head\n" + s + "\n"), h, l);
  EXPECT_EQ(Msg(), " " + made.back() + " has no frame.");
  Count_Numor_Lines(made.back() + "_absent", h, l);
  EXPECT_EQ(Msg(), " The file " + made.back() + "_absent does not exist.");
}

}  // namespace
}  // namespace gemlat
