// Buffer files: the header, the list of files in their folders, one format for all, what an
// unreadable file or a full list leaves, and the list written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fortio/fortio.h"
#include "platform/kit/headless.h"
#include "plot/io/data_files.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::string Trimmed(const std::string& s) {
  const std::size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}
std::string Xy(int n, float x0 = 10.0f) {
  std::string s = "Our ramp\n";
  for (int i = 0; i < n; ++i) s += fortio::Format("(F10.4,F10.1,F8.1)", x0 + 0.02f * i, 100.0f + i, 4.0f) + "\n";
  return s;
}

struct Buffer : ::testing::Test {
  std::filesystem::path dir;
  std::vector<std::string> errors;
  std::string title;
  Recent_List recent{"-", "-", "-", "-", "-"};
  Data_Load_Hooks hooks;
  void SetUp() override {
    // A new folder: the files an earlier test wrote in it (a buffer file saved) are not there.
    dir = std::filesystem::path(::testing::TempDir()) / "buffers";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    Profile_List& l = Profiles();
    for (int k = 1; k <= l.nperfiles; ++k) {
      Clear_Data_Profile(Profile(k));
      Clear_Prf_Record(Record(k));
    }
    l.nperfiles = 0;
    Xspace_Now() = Xspace_State{};
    Uniform_Profiles = false;
    errors.clear();
    hooks.error = [this](const std::string& m) { errors.push_back(m); };
    hooks.recent_changed = [] {};
    hooks.multi_title = [this](const std::string& t) { title = t; };
  }
  void TearDown() override { Profiles().nperfiles = 0; }
  std::string Write(const std::string& rel, const std::string& text) const {
    const std::string p = (dir / rel).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // XYSIGMA is button 1010 of the format chooser.
  void Read(const std::string& name, const std::string& script = "field 104 1010 1\npush 104 1\n") {
    kit::headless::Set_Script(script);
    Read_Buf_File(name, recent, hooks);
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << kit::headless::Transcript();
  }
};

TEST(Buffer_Header, Comments_Titles_And_The_First_File_Line) {
  struct Case {
    std::vector<std::string> lines;
    int count;
    const char* title;
  };
  const Case cases[] = {
      {{"! a comment", "# another", "   TITLE Our series at 300 K", "a.xy"}, 3, "Our series at 300 K"},
      {{"COMMENT A comment title", "a.xy", "TITLE late"}, 1, "A comment title"},
      {{"", "TITLE x"}, 0, ""},
      {{"title lower case", "a.xy"}, 0, ""},
      {{"TITLE " + std::string(60, 'x')}, 1, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    std::string t;
    EXPECT_EQ(Scan_Buf_Header(c.lines, t), c.count);
    EXPECT_EQ(t, c.title);
  }
}

TEST_F(Buffer, Files_In_Their_Folders_In_One_Format) {
  Write("a.xy", Xy(5));
  Write("sub/b.dat", Xy(6));
  Write("c.dat", Xy(7));
  const std::string buf = Write("set.buf", "! our series\nTITLE Three scans\n  a.xy\n" + (dir / "sub").string() +
                                               "/b.dat\n!c.dat\n\nc.dat\n");
  Write("!c.dat", Xy(8));   // a line starting with "!" after the header names a file
  Read(buf);
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(Profiles().nperfiles, 3);
  EXPECT_EQ(Profile(1).npts, 5);
  EXPECT_EQ(Profile(2).npts, 6);   // .dat read as XYSIGMA: the chosen format, no extension rule
  EXPECT_EQ(Profile(3).npts, 8);   // the list ends at the blank line
  EXPECT_EQ(Trimmed(Record(2).prf_file), "b.dat");
  EXPECT_EQ(Trimmed(Record(2).prf_dir), (dir / "sub").string());
  EXPECT_EQ(Trimmed(Record(1).prf_dir), "");
  EXPECT_EQ(Trimmed(Record(1).file_kind), "DATA");
  EXPECT_EQ(title, "Three scans");
  EXPECT_TRUE(Uniform_Profiles);
  EXPECT_EQ(recent[0], buf);   // only the buffer file enters the recent list
  EXPECT_EQ(recent[1], "-");
  // Every profile keeps its variances.
  for (int k = 1; k <= 3; ++k) EXPECT_GE(Profile(k).sigma.size(), static_cast<std::size_t>(Profile(k).npts)) << k;
  // Loaded again on top: six profiles, no longer uniform.
  Read(buf);
  EXPECT_EQ(Profiles().nperfiles, 6);
  EXPECT_FALSE(Uniform_Profiles);
}

TEST_F(Buffer, A_Buffer_File_Named_Without_Its_Folder_Reads_From_The_Current_Folder) {
  Write("a.xy", Xy(5));
  Write("here.buf", "a.xy\n");
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Read("here.buf");
  std::filesystem::current_path(old);
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(Profiles().nperfiles, 1);
}

TEST_F(Buffer, An_Unreadable_File_Is_Left_Out_And_The_Others_Stay) {
  Write("a.xy", Xy(5));
  Write("c.xy", Xy(7));
  const std::string buf = Write("gap.buf", "a.xy\nmissing.xy\nc.xy\n");
  Read(Write("one.buf", "a.xy\n"));
  ASSERT_EQ(Profiles().nperfiles, 1);
  Read(buf);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ERROR Opening file: missing.xy\r", 0), 0u) << errors[0];
  ASSERT_EQ(Profiles().nperfiles, 3);   // the profile loaded before and both readable files
  EXPECT_EQ(Profile(3).npts, 7);
  EXPECT_EQ(Trimmed(Record(3).prf_file), "c.xy");
}

TEST_F(Buffer, Cancels_A_Missing_Buffer_File_A_Blank_First_Line_And_A_Full_List) {
  Write("a.xy", Xy(5));
  // A blank first line loads nothing, after the recent list and the chooser.
  const std::string blank = Write("blank.buf", "\na.xy\n");
  Read(blank);
  EXPECT_EQ(Profiles().nperfiles, 0);
  EXPECT_EQ(recent[0], blank);
  // The chooser cancelled: nothing loaded.
  Read(Write("a.buf", "a.xy\n"), "push 104 2\n");
  EXPECT_EQ(Profiles().nperfiles, 0);
  // A missing buffer file: Cancel ends; OK tries it and says it cannot be read.
  const std::string none = (dir / "none.buf").string();
  Read(none, "box cancel\n");
  EXPECT_TRUE(errors.empty());
  Read(none, "box ok\nfield 104 1010 1\npush 104 1\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Unable to read buffer file ");
  // The file selector cancelled.
  Read("", "file cancel\n");
  EXPECT_EQ(Profiles().nperfiles, 0);
  // A full list: the message; the profiles stay.
  Profiles().nperfiles = Max_Profiles;
  Read((dir / "a.buf").string());
  EXPECT_EQ(errors.back(), "The maximum number of profiles has been attained!");
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  Profiles().nperfiles = 0;
}

TEST_F(Buffer, The_List_Written_Back) {
  Write("a.xy", Xy(5));
  Write("sub/b.xy", Xy(6));
  Read(Write("two.buf", "a.xy\n" + (dir / "sub").string() + "/b.xy\n"));
  ASSERT_EQ(Profiles().nperfiles, 2);
  // A refinement profile is not written; a blank folder is written as the separator alone.
  Profiles().nperfiles = 3;
  Record(3).file_kind = "PRF" + std::string(37, ' ');
  Record(3).prf_file = "fit.prf";
  const std::string out = (dir / "back.buf").string();
  kit::headless::Set_Script("file " + out + "\n");
  Write_Buf_File(hooks);
  EXPECT_EQ(Slurp(out), "/a.xy\n" + (dir / "sub").string() + "/b.xy\n");
  // Read back: the separator-only line is a name in the buffer file's folder.
  Profiles().nperfiles = 0;
  Read(out);
  ASSERT_EQ(Profiles().nperfiles, 2);
  EXPECT_EQ(Profile(1).npts, 5);
  // Into a fixed folder for the committed file; "No" to the overwrite question keeps it.
  Record(1).prf_dir = "/data/run7";
  Record(2).prf_dir = "/data/run8";
  kit::headless::Set_Script("file " + out + "\nbox yes\n");
  Write_Buf_File(hooks);
  EXPECT_EQ(Slurp(out), Slurp(std::string(RVS_TEST_DATA) + "/series.buf"));
  kit::headless::Set_Script("file " + out + "\nbox no\n");
  Profiles().nperfiles = 1;
  Write_Buf_File(hooks);
  EXPECT_EQ(Slurp(out), Slurp(std::string(RVS_TEST_DATA) + "/series.buf"));
  // Nothing of kind DATA: an empty file. A folder that does not exist: the message.
  Record(1).file_kind = "SMOO" + std::string(36, ' ');
  kit::headless::Set_Script("file " + out + "\nbox yes\n");
  Write_Buf_File(hooks);
  EXPECT_EQ(Slurp(out), "");
  kit::headless::Set_Script("file " + (dir / "no/such/x.buf").string() + "\n");
  Write_Buf_File(hooks);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Unable to write buffer file!");
}

}  // namespace
