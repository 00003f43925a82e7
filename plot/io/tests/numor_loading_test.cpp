// Powder numors loaded as profiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/io/data_files.h"
#include "plot/io/numor_loading.h"
#include "plot/ops/detection.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace grafel {
namespace {

namespace fs = std::filesystem;

// The component after a folder named `data`, `data-` with a number, or a three-digit number is
// expected as the instrument, with either kind of separator. `dataset`, `12` and `000` do not
// count as such a folder, and a path that ends at `data` gives an empty name. `merlot` comes back
// as `merl`.
TEST(NumorFolder, InstrumentFromTheArchiveLayout) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\arch\\data\\r7b\\012345", "r7b"}, {"D:\\arch\\083\\r52\\", "r52"}, {"C:\\arch\\data-1\\r8b\\x", "r8b"},
      {"C:\\arch\\dataset\\r7b\\", ""},       {"C:\\arch\\000\\r7b", ""},      {"C:\\arch\\12\\r7b", ""},
      {"C:\\arch\\data", ""},                 {"C:\\arch\\data-10\\r6\\1", "r6"}, {"/home/k/data/r7a/004711", "r7a"},
      {"/srv/151/merlot/", "merl"},
  };
  for (const auto& [path, inst] : cases) EXPECT_EQ(Numor_Folder_Instrument(path), inst) << path;
  // Both ends belong to the range, so 100 to 102 gives three paths. The numbers are padded with
  // zeros to six digits, and the last argument adds `.Z`.
  EXPECT_EQ(Numor_Range_Paths("/a/b", 100, 102, true),
            (std::vector<std::string>{"/a/b/000100.Z", "/a/b/000101.Z", "/a/b/000102.Z"}));
  // A first number above the last gives an empty list, not a reversed one.
  EXPECT_TRUE(Numor_Range_Paths("/a", 5, 4, false).empty());
}

// Gathers what a load reports. The hooks capture `this`, so the object must stay alive and in
// place while they are in use. `progress` is left unset; a test that wants it sets it on the
// returned copy.
struct Loaded {
  std::vector<std::string> errors, infos;
  Numor_Load_Hooks Hooks() {
    Numor_Load_Hooks h;
    h.error = [this](const std::string& m) { errors.push_back(m); };
    h.info = [this](const std::string& m) { infos.push_back(m); };
    return h;
  }
};

TEST(NumorLoading, EachPowderInstrumentAsAProfilePlainAndCompressed) {
  kit::headless::Use();
  const fs::path tmp = fs::path(::testing::TempDir()) / "rvs_numor_temp";
  fs::create_directories(tmp);
  // Expanded copies go to the folder TEMP names. A folder of the test's own lets the checks below
  // recognise the path of a copy and see that it is gone afterwards. The last argument replaces a
  // TEMP that is already set.
  setenv("TEMP", tmp.c_str(), 1);
  const std::string dir = std::string(RVS_TEST_DATA) + "/numors/";
  struct Case {
    const char* file;
    const char* inst;
    int npts;
    float xmin;
  };
  // The 2 and 0 in the R7A row are not compared with anything, because the checks on points and
  // start skip that instrument.
  const std::vector<Case> cases = {{"r7a_004711", "R7A", 2, 0}, {"r7b_102577", "R7B", 40, 12.0f},
                                   {"r52_012345", "R52", 40, 1.5f}, {"r6_000600", "R6", 1024, 1.5f}};
  Recent_List recent{"-", "-", "-", "-", "-"};
  for (const auto& c : cases)
    for (const char* ext : {"", ".Z"}) {
      // A profile of another x-space before: the load starts from an empty list and x-space.
      Profiles().nperfiles = 1;
      Xspace_Now().Xspace = "tof";
      // Three peaks are left over from the earlier profile, so the 0 expected after the load shows
      // that a load that reads a numor clears them. ErrorsEndOrSkip covers the opposite case,
      // where nothing is read and the peaks stay.
      Calc_Lists().npeaks = 3;
      Loaded h;
      const std::string path = dir + c.file + ext;
      const int n = Load_Powder_Numors({path}, c.inst, recent, h.Hooks());
      // The text after `<<` is evaluated only when the assertion fails, which means there is at
      // least one error, so `errors[0]` exists whenever it is read.
      ASSERT_TRUE(h.errors.empty()) << path << ": " << h.errors[0];
      ASSERT_EQ(n, 1) << path;
      EXPECT_EQ(Calc_Lists().npeaks, 0);
      const auto& p = Profile(1);
      // R7A is held only to loading without an error, its record kind and the shared flags.
      if (std::string(c.inst) != "R7A") {
        EXPECT_EQ(p.npts, c.npts) << path;
        EXPECT_FLOAT_EQ(p.xmin, c.xmin) << path;
      }
      // The kind is a blank-padded field, so it is trimmed, and just its first four characters are
      // compared.
      EXPECT_EQ(ftext::Trim(Record(1).file_kind).substr(0, 4), "DATA");
      EXPECT_TRUE(Uniform_Profiles);
      // True for `.Z` only: the plain case has an empty string, whose first character is NUL. No
      // names were passed to the load, so the record holds the path of the file actually read,
      // here the expanded copy.
      if (*ext) {
        // The expanded copy is read and removed again.
        EXPECT_NE(std::string(Record(1).prf_file).find(tmp.string()), std::string::npos);
        EXPECT_FALSE(fs::exists(tmp / c.file));
      }
    }
  // One list went through every load above, and the newest entry stands first. The last file
  // loaded was `r6_000600.Z`; the entry ends in the nine characters of its name without `.Z`.
  EXPECT_EQ(recent[0].substr(recent[0].size() - 9), "r6_000600");
}

TEST(NumorSelection, OnePathOrAFolderAndNames) {
  // Built by count because a literal "\0" would convert to an empty `std::string`. Joined with
  // `+`, the NUL stays inside the selection, as a multiple file selector returns it.
  const std::string nul(1, '\0');
  struct Case {
    // `instrument_folder` differs from `folder` for a single picked file: it is then the whole
    // trimmed path, not the part before the last separator. For several files the two are equal.
    std::string selection, folder, instrument_folder;
    std::vector<std::string> names;
  };
  // Trailing blanks are dropped before the split. An empty name between two NULs is skipped, so
  // `000600`, NUL, NUL, `000602` gives two names. A blank selection gives the folder `.` and no
  // names, which leaves nothing to load.
  const std::vector<Case> cases = {
      // One picked file: split at the last separator, either kind.
      {"/arch/data/r52/012345   ", "/arch/data/r52", "/arch/data/r52/012345", {"012345"}},
      {"C:\\ill\\data\\r7b\\102577.Z", "C:\\ill\\data\\r7b", "C:\\ill\\data\\r7b\\102577.Z", {"102577.Z"}},
      // Several: the folder before the first NUL, the names after it, a last NUL dropped.
      {"/arch/213/r6" + nul + "000600" + nul + "000601.Z" + nul, "/arch/213/r6", "/arch/213/r6", {"000600", "000601.Z"}},
      {"/arch/213/r6" + nul + "000600" + nul + nul + "000602", "/arch/213/r6", "/arch/213/r6", {"000600", "000602"}},
      // A bare name: the current folder.
      {"012345", ".", "012345", {"012345"}},
      {"   ", ".", "", {}},
  };
  for (const Case& c : cases) {
    const Numor_Selection s = Split_Numor_Selection(c.selection);
    EXPECT_EQ(s.folder, c.folder) << c.selection;
    EXPECT_EQ(s.instrument_folder, c.instrument_folder) << c.selection;
    EXPECT_EQ(s.names, c.names) << c.selection;
  }
  // The three steps a caller chains: split the selection, join folder and names with a slash for
  // the loader, and take the instrument from `instrument_folder`, here `r52` after `data`.
  const Numor_Selection s = Split_Numor_Selection("/arch/data/r52" + nul + "012345" + nul + "012346.Z" + nul);
  EXPECT_EQ(s.Paths(), (std::vector<std::string>{"/arch/data/r52/012345", "/arch/data/r52/012346.Z"}));
  EXPECT_EQ(Numor_Folder_Instrument(s.instrument_folder), "r52");
}

TEST(NumorLoading, PickedNamesKeptAndProgressReported) {
  kit::headless::Use();
  const fs::path tmp = fs::path(::testing::TempDir()) / "rvs_numor_temp_names";
  fs::create_directories(tmp);
  setenv("TEMP", tmp.c_str(), 1);
  const std::string dir = std::string(RVS_TEST_DATA) + "/numors/";
  Recent_List recent{"-", "-", "-", "-", "-"};
  Loaded h;
  std::vector<std::pair<int, int>> steps;
  Numor_Load_Hooks hooks = h.Hooks();
  // Set on a copy of the hooks, next to the error and info collectors. `steps` is captured by
  // reference and outlives the load. The count starts at 1, so two files give 1 of 2 and then 2 of
  // 2.
  hooks.progress = [&](int done, int total) { steps.push_back({done, total}); };
  // The last argument holds one name for each path, in the same order, and those names are stored
  // in place of the full paths. The same numor given plain and compressed makes two profiles:
  // duplicates are not merged.
  const int n = Load_Powder_Numors({dir + "r52_012345", dir + "r52_012345.Z"}, "R52", recent, hooks,
                                   {"r52_012345", "r52_012345.Z"});
  ASSERT_EQ(n, 2) << (h.errors.empty() ? "" : h.errors[0]);
  EXPECT_EQ(ftext::Trim(Record(1).prf_file), "r52_012345");
  EXPECT_EQ(ftext::Trim(Record(2).prf_file), "r52_012345");   // expanded: the name without ".Z"
  // The recent list takes the picked name too, without the folder and without `.Z`.
  EXPECT_EQ(recent[0], "r52_012345");
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

TEST(NumorLoading, ErrorsEndOrSkip) {
  kit::headless::Use();
  const std::string dir = std::string(RVS_TEST_DATA) + "/numors/";
  Recent_List recent{"-", "-", "-", "-", "-"};
  Loaded h;
  // An earlier successful load leaves this true. Starting from false shows that a load ended by an
  // error does not set it, even though one profile was read.
  Uniform_Profiles = false;
  // The second file is not a numor of R52: the load ends there, the first profile stays.
  const int n = Load_Powder_Numors({dir + "r52_012345", dir + "r7a_004711", dir + "r52_012345"}, "R52", recent, h.Hooks());
  // The third path is a good R52 numor, yet the count is 1: nothing after the refused file is
  // read.
  EXPECT_EQ(n, 1);
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_NE(h.errors[0].find("does not correspond with R52 Format"), std::string::npos);
  EXPECT_FALSE(Uniform_Profiles);
  // A damaged compressed file is refused with its message; so is a number of no numor. A
  // load that reads no numor leaves the list as it was: the profile read before, its x-space
  // and its peaks.
  Calc_Lists().npeaks = 2;
  // Copied by value, so the last check compares with the x-space as it was before the two failing
  // loads.
  const std::string xspace = Xspace_Now().Xspace;
  Loaded h2;
  // The `.Z` ending makes the loader try to expand the file, and its plain text makes that fail.
  // The stream below is a temporary, so the text is on disk before the load starts.
  const fs::path bad = fs::path(::testing::TempDir()) / "000077.Z";
  { std::ofstream(bad) << "not compressed"; }
  EXPECT_EQ(Load_Powder_Numors({bad.string()}, "R7A", recent, h2.Hooks()), 0);
  ASSERT_EQ(h2.errors.size(), 1u);
  EXPECT_NE(h2.errors[0].find("Cannot expand the numor"), std::string::npos);
  // A range of 0 to 0 is still one path, ending in `000000`. `h2` keeps the message of the load
  // before, hence two errors afterwards.
  EXPECT_EQ(Load_Powder_Numors(Numor_Range_Paths(dir, 0, 0, false), "R52", recent, h2.Hooks()), 0);
  ASSERT_EQ(h2.errors.size(), 2u);
  EXPECT_NE(h2.errors[1].find("000000"), std::string::npos) << h2.errors[1];
  EXPECT_EQ(Profiles().nperfiles, 1);
  // This load was given no names, so the field holds a whole path; its last ten characters are the
  // file name.
  EXPECT_EQ(ftext::Trim(Record(1).prf_file).substr(ftext::Trim(Record(1).prf_file).size() - 10), "r52_012345");
  EXPECT_EQ(Calc_Lists().npeaks, 2);
  EXPECT_EQ(Xspace_Now().Xspace, xspace);
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

TEST(NumorHeaders, ReportsInOrderAndRefusals) {
  const std::string dir = std::string(RVS_TEST_DATA) + "/numors/";
  std::string text, message, info;
  // The instrument is given in lower case here and still matches; the report shows it as R52.
  ASSERT_TRUE(Numor_Header_Reports({dir + "r52_012345", dir + "r52_012345.Z"}, "r52", text, message, info)) << message;
  EXPECT_EQ(text.find(" ---  Header Information about the NUMOR:  12345 of instrument R52"), 77u);   // after the rule
  // The inner search finds the first heading. Starting one character later keeps the outer search
  // from finding the same one again, so a hit means the compressed file was reported as well.
  const std::size_t second = text.find("Header Information", text.find("Header Information") + 1);
  EXPECT_NE(second, std::string::npos);
  EXPECT_TRUE(info.empty());
  // An instrument whose numors cannot be read is no failure: the call returns true, explains
  // itself in `info`, and empties the text left by the call before. A file of the wrong format
  // returns false with a message instead.
  ASSERT_TRUE(Numor_Header_Reports({dir + "r52_012345"}, "MERL", text, message, info));
  EXPECT_EQ(info, "Impossible to read Numor of Instrument MERL");
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(Numor_Header_Reports({dir + "r7a_004711"}, "R52", text, message, info));
  EXPECT_NE(message.find("does not correspond with R52 Format"), std::string::npos);
}

}  // namespace
}  // namespace grafel

#include "plot/io/numor_range.h"

namespace grafel {
namespace {

TEST(NumorRange, InstructionFileCommandAndRefusal) {
  Retrieval_Options o;
  o.instrument = "R7B";
  o.folder = "/data/r7b";
  o.first = 12345;
  o.last = 12350;
  o.adding = 2;
  o.block = 5;
  // The first number is written without padding, the last right-aligned in eight characters, which
  // makes the gap of three blanks. The monitor was not set, so 10000.00 is its default. Adding
  // mode 2 writes `N` with the block.
  EXPECT_EQ(Build_Retrieval_Command(o), "-ins R7B -dir \"/data/r7b\" -num 12345   12350 -nor 10000.00 -fmt 1 -add N 5");
  // At 99.0 the `-nor` part is left out, while 99.5 further down brings it back, so the limit lies
  // between them. Mode 4 adds by temperature and uses `dT` in place of the block.
  o.monitor = 99.0f;
  o.adding = 4;
  o.dT = 1.25f;
  o.temperature_label = true;
  // Nine digits do not fit the eight-character field, which is filled with stars.
  o.first = 123456789;
  EXPECT_EQ(Build_Retrieval_Command(o), "-ins R7B -dir \"/data/r7b\" -num ********   12350 -fmt 1 -lab T -add T 1.250");
  o.monitor = 99.5f;
  o.adding = 2;
  // Five digits overflow the four characters of the block in the same way.
  o.block = 10000;
  EXPECT_NE(Build_Retrieval_Command(o).find("-nor 99.50"), std::string::npos);
  EXPECT_NE(Build_Retrieval_Command(o).find("-add N ****"), std::string::npos);
  const std::string dir = (std::filesystem::path(::testing::TempDir()) / "rvs_fetch").string();
  std::filesystem::create_directories(dir);
  std::string message, report;
  ASSERT_TRUE(Write_Retrieval_File(dir, "fetchor.inp", "-ins R52", message, report));
  std::ifstream f(dir + "/fetchor.inp");
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "-ins R52");
  EXPECT_NE(report.find("The directory to store data files is: "), std::string::npos);
  // A folder that does not exist: reported, not silently lost.
  EXPECT_FALSE(Write_Retrieval_File("/nonexistent/dir", "fetchor.inp", "-ins R52", message, report));
  EXPECT_EQ(message, "The input file for Fetchor could not be created: /nonexistent/dir/fetchor.inp");
}

TEST(NumorRange, FolderScanReadsTheNumbersOfTheNames) {
  struct Case {
    std::vector<std::string> names;
    int first, last;
  };
  // Only the first six characters of a name count, so `1234567` reads as 123456. Reading stops at
  // a blank or comma, so `17,data` gives 17 and `  4711 x` gives 4711. With `+20` as 20, the mixed
  // list spans 17 to 4711.
  const std::vector<Case> cases = {
      {{"012345", "012350.Z", "012347"}, 12345, 12350},
      {{"readme.txt", "12.dat", ".hidden"}, 999999, 0},   // none reads as a number
      {{"1234567"}, 123456, 123456},                     // six characters only
      {{"  4711 x", "17,data", "-3abc", "+20"}, 17, 4711},          // "-3abc" is no integer
      {{}, 999999, 0},
  };
  for (const Case& c : cases) {
    // The start values are the wrong way round on purpose, so that the first number found replaces
    // both. The scan widens the range it is handed, which lets several folders add to one range,
    // and leaves it untouched when no name reads as a number.
    int first = 999999, last = 0;
    Scan_Numor_Numbers(c.names, first, last);
    EXPECT_EQ(first, c.first) << c.names.size();
    EXPECT_EQ(last, c.last) << c.names.size();
  }
}

// The two folder choosers of the dialog: the data folder's numors give the range, two scans
// in one showing the range over both; the retrieval folder goes into its field.
TEST(NumorRange, BrowsingScansTheDataFolders) {
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  // The working folder is noted here and put back after the dialog, so that browsing cannot affect
  // the tests that follow.
  const fs::path here = fs::current_path();
  const fs::path a = fs::path(::testing::TempDir()) / "rvs_range_scan_a", b = fs::path(::testing::TempDir()) / "rvs_range_scan_b";
  for (const fs::path& d : {a, b}) fs::create_directories(d);
  for (const char* n : {"000120", "000125.Z", "notes.txt"}) std::ofstream(a / n) << "x";
  for (const char* n : {"000090", "000101"}) std::ofstream(b / n) << "x";
  // Button 1660 is pressed twice, once for each data folder, and 1678 once for the retrieval
  // folder; each `dir` line answers the chooser just opened. The scans give 120 to 125, then 90 to
  // 101, together 90 to 125. Item 4 of 1664 selects R6.
  kit::headless::Set_Script("push 182 1660\ndir " + a.string() + "\npush 182 1660\ndir " + b.string() +
                            "\npush 182 1678\ndir " + a.string() + "\nfield 182 1664 4\npush 182 1\n");
  std::string inst, folder;
  int first = 0, last = 0;
  // Both flags start as true, so the false expected below must have been written by the dialog.
  bool compressed = true, only = true;
  Numor_Range_Dialog(inst, folder, first, last, compressed, only);
  fs::current_path(here);
  EXPECT_EQ(inst, "R6");
  // The folder is the one browsed last, although the range covers both.
  EXPECT_EQ(std::string(ftext::Trim(folder)), b.string());
  EXPECT_EQ(first, 90);
  EXPECT_EQ(last, 125);
  EXPECT_FALSE(compressed);
  EXPECT_FALSE(only);
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 182 1679 \"" + a.string() + "\""));
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Select Data Directory\""));
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  // Both choosers' buttons read "Browse...", without stray dots.
  const kit::Dialog_Resource* d = kit::Find_Dialog_Resource(182);
  ASSERT_NE(d, nullptr);
  for (const kit::Control_Row& r : d->rows)
    if (r.id == 1660 || r.id == 1678) EXPECT_EQ(r.caption, "Browse...") << r.id;
}

TEST(NumorRange, DialogGivesTheRange) {
  kit::headless::Use();
  kit::headless::Set_Script("field 182 1664 2\nfield 182 1659 /arch/data/r52\nfield 182 1661 100\nfield 182 1662 102\n"
                            "field 182 1021 1\npush 182 1\n");
  std::string inst, folder;
  int first = 0, last = 0;
  bool compressed = false, only = true;
  Numor_Range_Dialog(inst, folder, first, last, compressed, only);
  EXPECT_EQ(inst, "R52");
  EXPECT_EQ(std::string(ftext::Trim(folder)), "/arch/data/r52");
  EXPECT_EQ(first, 100);
  EXPECT_EQ(last, 102);
  EXPECT_TRUE(compressed);
  EXPECT_FALSE(only);
  // Cancel is reported through an empty instrument name, which a caller has to test before using
  // the range.
  kit::headless::Set_Script("push 182 2\n");
  Numor_Range_Dialog(inst, folder, first, last, compressed, only);
  EXPECT_TRUE(inst.empty());
  // the numor fields open on 0: OK at once reads the range 0 to 0
  kit::headless::Clear_Transcript();
  // The transcript was cleared just before, so the check for `No Numors` concerns this run alone.
  // With no field touched, the instrument is R7B.
  kit::headless::Set_Script("push 182 1\n");
  Numor_Range_Dialog(inst, folder, first, last, compressed, only);
  EXPECT_EQ(inst, "R7B");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(kit::headless::Transcript_Contains("No Numors"));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

TEST(NumorRange, InstrumentDialogByGroupAndType) {
  kit::headless::Use();
  // What item 6 of 1644 means depends on the choice in 1643: with 2 chosen there it is R49, and
  // with 1643 left as it opens it is MERL. Cancel gives an empty name.
  kit::headless::Set_Script("field 180 1643 2\nfield 180 1644 6\npush 180 1\n");
  EXPECT_EQ(Select_Instrument_Dialog(), "R49");
  kit::headless::Set_Script("field 180 1644 6\npush 180 1\n");
  EXPECT_EQ(Select_Instrument_Dialog(), "MERL");
  kit::headless::Set_Script("push 180 2\n");
  EXPECT_EQ(Select_Instrument_Dialog(), "");
}

}  // namespace
}  // namespace grafel
