#include "platform/units/units.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/text/line_text.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/text_file.h"
#include "platform/units/unit_faults.h"
#include "platform/units/unit_names.h"
#include "platform/units/unit_offsets.h"

namespace fs = std::filesystem;

namespace {

using units_test::Put_File;
using units_test::Slurp;

// Every test runs in a fresh temporary directory, from a clean unit table.
class Units : public units_test::Temp_Dir_Test {
 protected:
  Units() : Temp_Dir_Test("rvs_units_") {}
  std::vector<std::string> Read_All(int unit) {
    std::vector<std::string> recs;
    std::string r;
    while (units::Read_Record(unit, r) == 0) recs.push_back(r);
    return recs;
  }
};

using V = std::vector<std::string>;

struct Open_Case {
  const char* what;
  const char* status;
  const char* action;
  bool exists;          // the file is there before the open
  bool ok;
  const char* message;  // part of Last_Message() on failure
  const char* after;    // file contents after open + close (nullptr: file must not exist)
};

TEST_F(Units, OpenStatusTable) {
  const Open_Case cases[] = {
      {"old, missing", "old", "readwrite", false, false, "No such file or directory", nullptr},
      {"old, present", "old", "readwrite", true, true, "", "keep\n"},
      {"old, upper case", "OLD", "READ", true, true, "", "keep\n"},
      {"new, present", "new", "readwrite", true, false, "File exists", "keep\n"},
      {"new, missing", "new", "write", false, true, "", ""},
      {"replace, present", "replace", "write", true, true, "", ""},
      {"replace, missing", "replace", "readwrite", false, true, "", ""},
      {"unknown, missing", "unknown", "readwrite", false, true, "", ""},
      {"unknown, present keeps data", "unknown", "readwrite", true, true, "", "keep\n"},
      {"unknown read, missing", "unknown", "read", false, false, "No such file", nullptr},
      {"bad status", "maybe", "read", true, false, "Bad STATUS value 'maybe'", "keep\n"},
      {"bad action", "old", "erase", true, false, "Bad ACTION value", "keep\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove("f.txt");
    if (k.exists) Put_File("f.txt", "keep\n");
    units::Open_Options o;
    o.status = k.status;
    o.action = k.action;
    int rc = units::Open(20, "f.txt", o);
    if (k.ok) {
      EXPECT_EQ(rc, 0) << units::Last_Message();
    } else {
      EXPECT_GT(rc, 0);
      EXPECT_NE(units::Last_Message().find(k.message), std::string::npos) << units::Last_Message();
      EXPECT_FALSE(units::Inquire_Unit(20).opened);
    }
    EXPECT_EQ(units::Close(20), 0);
    if (k.after) {
      EXPECT_EQ(Slurp("f.txt"), k.after);
    } else {
      EXPECT_FALSE(fs::exists("f.txt"));
    }
  }
}

TEST_F(Units, OpenRejectsWhatCannotWork) {
  fs::create_directory("d");
  EXPECT_GT(units::Open(20, "d"), 0);
  EXPECT_NE(units::Last_Message().find("Is a directory"), std::string::npos);
  EXPECT_GT(units::Open(20, ""), 0);
  EXPECT_GT(units::Open(-3, "x.txt"), 0);
  units::Open_Options scratch;
  scratch.status = "scratch";
  EXPECT_GT(units::Open(20, "named.tmp", scratch), 0);
  units::Open_Options useq;
  useq.form = "unformatted";
  EXPECT_GT(units::Open(20, "x.bin", useq), 0);
  EXPECT_FALSE(fs::exists("x.bin"));
}

TEST_F(Units, ScratchFileLeavesNothingBehind) {
  units::Open_Options o;
  o.status = "scratch";
  ASSERT_EQ(units::Open(30, "", o), 0) << units::Last_Message();
  EXPECT_EQ(units::Write_Record(30, "tmp1"), 0);
  EXPECT_EQ(units::Write_Record(30, "tmp2"), 0);
  EXPECT_EQ(units::Rewind(30), 0);
  EXPECT_EQ(Read_All(30), (V{"tmp1", "tmp2"}));
  EXPECT_TRUE(units::Inquire_Unit(30).opened);
  EXPECT_EQ(units::Inquire_Unit(30).name, "");
  EXPECT_EQ(units::Close(30), 0);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Units, ReconnectingAUnitClosesTheOldFileWithItsData) {
  ASSERT_EQ(units::Open(10, "a.txt"), 0);
  ASSERT_EQ(units::Write_Record(10, "first file"), 0);
  ASSERT_EQ(units::Open(10, "b.txt"), 0);
  EXPECT_EQ(Slurp("a.txt"), "first file\n");
  int u = 0;
  EXPECT_FALSE(units::Inquire_Name("a.txt", u));
  EXPECT_EQ(u, -1);
  EXPECT_TRUE(units::Inquire_Name("b.txt", u));
  EXPECT_EQ(u, 10);
  EXPECT_EQ(units::Inquire_Unit(10).name, "b.txt");
}

// The connection a unit was found at last is not kept past its close: a unit read, closed,
// opened on another file (or left unconnected), and read again, reads the new file (or
// fails), alternating with another unit, and from another thread.
TEST_F(Units, AUnitReadAgainAfterItsCloseReadsItsNewFile) {
  Put_File("a.txt", "a1\na2\n");
  Put_File("b.txt", "b1\nb2\n");
  Put_File("c.txt", "c1\n");
  std::string r;
  ASSERT_EQ(units::Open(15, "a.txt"), 0);
  ASSERT_EQ(units::Read_Record(15, r), 0);
  EXPECT_EQ(r, "a1");
  ASSERT_EQ(units::Close(15), 0);
  EXPECT_GT(units::Read_Record(15, r), 0);   // no longer connected
  ASSERT_EQ(units::Open(16, "c.txt"), 0);
  ASSERT_EQ(units::Open(15, "b.txt"), 0);
  ASSERT_EQ(units::Read_Record(15, r), 0);
  EXPECT_EQ(r, "b1");
  ASSERT_EQ(units::Read_Record(16, r), 0);
  EXPECT_EQ(r, "c1");
  ASSERT_EQ(units::Open(15, "a.txt"), 0);   // reconnected without a close
  ASSERT_EQ(units::Read_Record(15, r), 0);
  EXPECT_EQ(r, "a1");
  std::thread([&] {
    std::string t;
    EXPECT_EQ(units::Read_Record(15, t), 0);
    EXPECT_EQ(t, "a2");
  }).join();
  ASSERT_EQ(units::Close(15), 0);
  std::thread([&] {
    std::string t;
    EXPECT_GT(units::Read_Record(15, t), 0);
  }).join();
  units::Reset_All();
  EXPECT_GT(units::Read_Record(16, r), 0);
}

TEST_F(Units, OneFileOnTwoUnitsIsAnErrorAndNamesMatchByPath) {
  fs::create_directory("sub");
  ASSERT_EQ(units::Open(10, "b.txt"), 0);
  int u = 0;
  EXPECT_TRUE(units::Inquire_Name("sub/../b.txt", u));
  EXPECT_EQ(u, 10);
  EXPECT_TRUE(units::Inquire_Name((dir_ / "b.txt").string(), u));
  EXPECT_EQ(u, 10);
  EXPECT_TRUE(units::Inquire_Name("./b.txt", u));
  EXPECT_FALSE(units::Inquire_Name("sub/b.txt", u));

  EXPECT_GT(units::Open(11, "sub/../b.txt"), 0);
  EXPECT_NE(units::Last_Message().find("already connected to unit 10"), std::string::npos)
      << units::Last_Message();
  EXPECT_FALSE(units::Inquire_Unit(11).opened);
  fs::create_symlink("b.txt", "link.txt");
  EXPECT_GT(units::Open(12, "link.txt"), 0);
  // Reopening the same unit on its own file is allowed.
  EXPECT_EQ(units::Open(10, "b.txt"), 0);
}

// The short cut for a plain name in the working folder against the general walk, over names
// that take it and names that must not: links (to files, folders, nowhere), '.', '..', names
// with folders, absolute names, names not there yet, from a working folder entered by a link.
TEST_F(Units, CanonicalNameOfAPlainNameIsTheGeneralOne) {
  fs::create_directory("sub");
  Put_File("b.txt", "x\n");
  Put_File("sub/c.txt", "y\n");
  fs::create_symlink("b.txt", "link.txt");
  fs::create_symlink("sub", "linkdir");
  fs::create_symlink("nowhere.txt", "dangling.txt");
  fs::create_symlink("loop2", "loop1");
  fs::create_symlink("loop1", "loop2");
  const std::string here = fs::canonical(".").string();
  const std::vector<std::string> names = {
      "b.txt", "new.txt", "sub", "link.txt", "linkdir", "dangling.txt", "loop1", ".", "..",
      "./b.txt", "sub/../b.txt", "sub/c.txt", "linkdir/c.txt", "linkdir/../b.txt", "sub/",
      "b.txt/x", "new/x.txt", here + "/b.txt", here + "/new.txt", "/", "...", ".hidden",
      std::string(300, 'n'), "a b", "-"};
  for (const char* where : {".", "linkdir"}) {
    fs::current_path(dir_);
    fs::current_path(where);
    for (const std::string& n : names)
      EXPECT_EQ(units::Canonical_Name(n), units::Canonical_Name_General(n)) << n << " in " << where;
  }
  fs::current_path(dir_);
  EXPECT_EQ(units::Canonical_Name("b.txt"), here + "/b.txt");
  EXPECT_EQ(units::Canonical_Name("new.txt"), here + "/new.txt");
  EXPECT_EQ(units::Canonical_Name("link.txt"), here + "/b.txt");
  fs::current_path("linkdir");
  EXPECT_EQ(units::Canonical_Name("c.txt"), here + "/sub/c.txt");
  EXPECT_EQ(units::Canonical_Name("d.txt"), here + "/sub/d.txt");
  fs::current_path("/");
  EXPECT_EQ(units::Canonical_Name("no-such-name"), units::Canonical_Name_General("no-such-name"));
  EXPECT_EQ(units::Canonical_Name("no-such-name"), "/no-such-name");
  fs::current_path(dir_);
  // A file met through its link and by its own name is one file.
  ASSERT_EQ(units::Open(10, "link.txt"), 0);
  EXPECT_GT(units::Open(11, "b.txt"), 0);
  EXPECT_NE(units::Last_Message().find("already connected to unit 10"), std::string::npos)
      << units::Last_Message();
  int u = 0;
  EXPECT_TRUE(units::Inquire_Name("b.txt", u));
  EXPECT_EQ(u, 10);
}

TEST_F(Units, InquireAndFreeUnit) {
  units::Unit_Info std6 = units::Inquire_Unit(6);
  EXPECT_TRUE(std6.opened);
  EXPECT_EQ(std6.action, "write");
  EXPECT_TRUE(units::Inquire_Unit(5).opened);
  EXPECT_TRUE(units::Inquire_Unit(0).opened);
  EXPECT_FALSE(units::Inquire_Unit(7).opened);

  EXPECT_EQ(units::Free_Unit(), 1);
  for (int u = 1; u <= 4; ++u) ASSERT_EQ(units::Open(u, "f" + std::to_string(u)), 0);
  EXPECT_EQ(units::Free_Unit(), 7);   // 5 and 6 are taken by the standard streams
  EXPECT_EQ(units::Free_Unit(1, 4), -1);
  EXPECT_EQ(units::Free_Unit(3, 2), -1);

  units::Open_Options o;
  o.access = "stream";
  o.form = "unformatted";
  o.action = "write";
  ASSERT_EQ(units::Open(40, "s.bin", o), 0);
  units::Unit_Info i = units::Inquire_Unit(40);
  EXPECT_EQ(i.name, "s.bin");
  EXPECT_EQ(i.access, "stream");
  EXPECT_EQ(i.form, "unformatted");
  EXPECT_EQ(i.action, "write");

  EXPECT_TRUE(units::File_Exists("s.bin"));
  EXPECT_FALSE(units::File_Exists("nothing.bin"));
  fs::create_directory("d");
  EXPECT_FALSE(units::File_Exists("d"));
}

TEST_F(Units, CloseKeepDeleteAndUnconnected) {
  ASSERT_EQ(units::Open(10, "k.txt"), 0);
  ASSERT_EQ(units::Open(11, "d.txt"), 0);
  units::Write_Record(10, "k");
  units::Write_Record(11, "d");
  EXPECT_EQ(units::Close(10, "keep"), 0);
  EXPECT_EQ(units::Close(11, "DELETE"), 0);
  EXPECT_EQ(Slurp("k.txt"), "k\n");
  EXPECT_FALSE(fs::exists("d.txt"));
  EXPECT_EQ(units::Close(99), 0);
  EXPECT_GT(units::Close(10, "burn"), 0);
  // Closing a standard unit keeps it connected to its stream.
  EXPECT_EQ(units::Close(6), 0);
  EXPECT_TRUE(units::Inquire_Unit(6).opened);
}

TEST_F(Units, RecordsCarriageReturnsAndLastLineWithoutLineEnd) {
  Put_File("in.txt", "alpha\r\nbeta\n\r\n\ngamma  \rdelta\r");
  ASSERT_EQ(units::Open(10, "in.txt", {.status = "old", .action = "read"}), 0);
  EXPECT_EQ(Read_All(10), (V{"alpha", "beta", "", "", "gamma  ", "delta"}));
  std::string r = "x";
  EXPECT_EQ(units::Read_Record(10, r), -1);   // and it stays at end of file
  EXPECT_EQ(r, "");

  Put_File("empty.txt", "");
  ASSERT_EQ(units::Open(11, "empty.txt", {.status = "old"}), 0);
  EXPECT_EQ(units::Read_Record(11, r), -1);
}

// The UTF-8 byte-order mark that begins a file is no character of its first record (nor of
// a later one); a block of NUL bytes that ends a file ends its reading at the first NUL, the
// reporter told the file, the line and the NULs' count. NULs that other text follows are the
// file's own and stay.
TEST_F(Units, ByteOrderMarkAndTheNulBlockThatEndsAFile) {
  using namespace std::string_literals;
  std::vector<std::string> told;
  units::Set_Nul_Tail_Reporter([&](const std::string& file, long long line, long long nuls) {
    told.push_back(file + " " + std::to_string(line) + " " + std::to_string(nuls));
  });
  struct Case {
    std::string text;
    V records;
    std::string told;   // empty: nothing
  } cases[] = {
      {"\xEF\xBB\xBFtitle\nline \xEF\xBB\xBF\n"s, {"title", "line \xEF\xBB\xBF"}, ""},
      {"a\nb\n\0\0\0\0\n\0\0\n"s, {"a", "b"}, "nul.txt 3 6"},
      {"a\nb\0\0 \r\n\0"s, {"a", "b"}, "nul.txt 2 3"},
      {"a\nb\n\0\0\0"s, {"a", "b"}, "nul.txt 3 3"},
      {"\xEF\xBB\xBF\0\0"s, {}, "nul.txt 1 2"},
      {"a\n\0\0\nb\n"s, {"a", "\0\0"s, "b"}, ""},
      {"a\0b\n"s, {"a\0b"s}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    told.clear();
    Put_File("nul.txt", c.text);
    ASSERT_EQ(units::Open(12, "nul.txt", {.status = "old", .action = "read"}), 0);
    EXPECT_EQ(Read_All(12), c.records);
    std::string r;
    EXPECT_EQ(units::Read_Record(12, r), -1);
    EXPECT_EQ(told, c.told.empty() ? V{} : V{c.told});
    units::Close(12);
    // A reader that takes the file whole takes it as the units read its records.
    told.clear();
    V whole;
    ASSERT_TRUE(units::Read_Whole_Lines("nul.txt", whole));
    EXPECT_EQ(whole, c.records);
    EXPECT_EQ(told, c.told.empty() ? V{} : V{c.told});
    told.clear();
    std::string peeked;
    ASSERT_TRUE(units::Peek_Whole_Text("nul.txt", peeked));
    EXPECT_EQ(ftext::Text_Lines(peeked), c.records);
    EXPECT_TRUE(told.empty());
  }
  {
    V none;
    EXPECT_FALSE(units::Read_Whole_Lines("no such file.txt", none));
  }
  units::Set_Nul_Tail_Reporter(nullptr);
  EXPECT_EQ(ftext::Nul_Tail("a\n\0 \0\n"s), 2u);
  EXPECT_EQ(ftext::Nul_Tail("a\0b"s), std::string::npos);
  EXPECT_EQ(ftext::Nul_Tail_Note("f.dat", 3, 6),
            "line 3 of f.dat begins a block of 6 NUL bytes that ends the file: it is passed over (the file may not have "
            "been written whole)");
}

// A lone CR ends a record as LF and CR LF do (files of older instrument software), a run
// of CRs before an LF is one line end, wherever the read buffer breaks them; Backspace
// steps over each kind of line end.
TEST_F(Units, LoneCarriageReturnsEndRecords) {
  Put_File("cr.txt", "TITL x\rCELL 1 2 3\r\r\nSFAC C\r\rEND");
  ASSERT_EQ(units::Open(10, "cr.txt", {.status = "old", .action = "read"}), 0);
  EXPECT_EQ(Read_All(10), (V{"TITL x", "CELL 1 2 3", "SFAC C", "", "END"}));
  ASSERT_EQ(units::Rewind(10), 0);
  std::string r;
  for (int k = 0; k < 3; ++k) units::Read_Record(10, r);
  ASSERT_EQ(units::Backspace(10), 0);
  ASSERT_EQ(units::Read_Record(10, r), 0);
  EXPECT_EQ(r, "SFAC C");
  ASSERT_EQ(units::Backspace(10), 0);
  ASSERT_EQ(units::Backspace(10), 0);
  ASSERT_EQ(units::Read_Record(10, r), 0);
  EXPECT_EQ(r, "CELL 1 2 3");
  units::Close(10);

  // Line ends across the 64 KiB read blocks: a CR as the last byte of a block, its LF in
  // the next; a run of CRs over the boundary.
  for (const char* end : {"\r", "\r\n", "\r\r\n", "\n"}) {
    SCOPED_TRACE(std::string(end) == "\n" ? "LF" : std::to_string(std::strlen(end)));
    std::string text;
    V expected;
    for (int k = 0; text.size() < 200000; ++k) {
      const std::string line(static_cast<std::size_t>(k * 7919 % 4093), static_cast<char>('a' + k % 26));
      text += line + end;
      expected.push_back(line);
    }
    Put_File("blocks.txt", text);
    ASSERT_EQ(units::Open(11, "blocks.txt", {.status = "old", .action = "read"}), 0);
    EXPECT_EQ(Read_All(11), expected);
    units::Close(11);
  }
}

// What a reader says of the record refused: the line it stands at, counted over LF, CR LF
// and lone CR ends alike, and the file; the records before it are read whole.
TEST_F(Units, TheRefusedRecordIsNamedWithItsLine) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(static_cast<int>(std::strlen(end)) * 10 + end[0]);
    Put_File("refused.txt", std::string("one") + end + "two" + end + end + std::string(units::Max_Record_Length + 1, 'x') +
                                end + "after" + end);
    ASSERT_EQ(units::Open(10, "refused.txt", {.status = "old", .action = "read"}), 0);
    std::vector<std::string> records;
    EXPECT_GT(units::Read_Records_To_End(10, records), 0);
    EXPECT_EQ(records, (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(units::Line_Reached(10), 3);
    EXPECT_EQ(units::Last_Reason(), "a line is longer than 1048576 characters");
    EXPECT_EQ(units::Unreadable_Line(10), "Line 4 of the file refused.txt cannot be read: a line is longer than 1048576 characters");
    units::Close(10);
  }
  Put_File("whole.txt", "a\nb");
  ASSERT_EQ(units::Open(10, "whole.txt", {.status = "old", .action = "read"}), 0);
  std::vector<std::string> records;
  EXPECT_EQ(units::Read_Records_To_End(10, records), 0);
  EXPECT_EQ(records, (std::vector<std::string>{"a", "b"}));
  units::Close(10);
}

// A record without a line end longer than any format needs (a binary file, an endless
// stream) stops the read at once with a message naming the file.
TEST_F(Units, OverlongRecordIsAnError) {
  Put_File("long.txt", std::string(units::Max_Record_Length + 10, 'x') + "\nshort\n");
  ASSERT_EQ(units::Open(10, "long.txt", {.status = "old", .action = "read"}), 0);
  std::string r;
  EXPECT_GT(units::Read_Record(10, r), 0);
  EXPECT_NE(units::Last_Message().find("'long.txt'"), std::string::npos) << units::Last_Message();
  EXPECT_NE(units::Last_Message().find("a line is longer than 1048576 characters"), std::string::npos);
  units::Close(10);
  Put_File("fits.txt", std::string(units::Max_Record_Length, 'y') + "\n");
  ASSERT_EQ(units::Open(10, "fits.txt", {.status = "old", .action = "read"}), 0);
  ASSERT_EQ(units::Read_Record(10, r), 0);
  EXPECT_EQ(r.size(), units::Max_Record_Length);
  units::Close(10);
  if (units::File_Exists("/dev/zero")) {
    ASSERT_EQ(units::Open(12, "/dev/zero", {.status = "old", .action = "read"}), 0);
    EXPECT_GT(units::Read_Record(12, r), 0);
    units::Close(12);
  }
}

TEST_F(Units, WriteAfterRewindTruncatesTheOldTail) {
  ASSERT_EQ(units::Open(10, "f.txt"), 0);
  for (const char* s : {"one", "two", "three"}) ASSERT_EQ(units::Write_Record(10, s), 0);
  ASSERT_EQ(units::Rewind(10), 0);
  EXPECT_EQ(Read_All(10), (V{"one", "two", "three"}));
  ASSERT_EQ(units::Rewind(10), 0);
  ASSERT_EQ(units::Write_Record(10, "ONE"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("f.txt"), "ONE\n");

  // Opening an existing file and writing rewrites it: nothing of the old text survives.
  Put_File("g.txt", "a long old line\nand another\n");
  ASSERT_EQ(units::Open(11, "g.txt"), 0);
  ASSERT_EQ(units::Write_Record(11, "new"), 0);
  ASSERT_EQ(units::Close(11), 0);
  EXPECT_EQ(Slurp("g.txt"), "new\n");
}

TEST_F(Units, WriteAfterReadCutsTheFileThere) {
  Put_File("f.txt", "a\nb\nc\n");
  ASSERT_EQ(units::Open(10, "f.txt", {.status = "old"}), 0);
  std::string r;
  ASSERT_EQ(units::Read_Record(10, r), 0);
  ASSERT_EQ(units::Write_Record(10, "new"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("f.txt"), "a\nnew\n");
}

TEST_F(Units, BackspaceAfterReadsWritesAndEndOfFile) {
  Put_File("f.txt", "a\nbb\nccc");
  ASSERT_EQ(units::Open(10, "f.txt", {.status = "old"}), 0);
  std::string r;
  EXPECT_EQ(units::Backspace(10), 0);   // at the start: nothing happens
  units::Read_Record(10, r);
  units::Read_Record(10, r);
  ASSERT_EQ(units::Backspace(10), 0);
  units::Read_Record(10, r);
  EXPECT_EQ(r, "bb");
  units::Backspace(10);
  units::Backspace(10);
  units::Read_Record(10, r);
  EXPECT_EQ(r, "a");
  // Over the last record that has no line end.
  units::Read_Record(10, r);
  units::Read_Record(10, r);
  EXPECT_EQ(r, "ccc");
  units::Backspace(10);
  units::Read_Record(10, r);
  EXPECT_EQ(r, "ccc");
  // After end of file, backspace steps back over the end only: writing then appends.
  EXPECT_EQ(units::Read_Record(10, r), -1);
  units::Backspace(10);
  ASSERT_EQ(units::Write_Record(10, "dddd"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("f.txt"), "a\nbb\ncccdddd\n");

  // After writes: the next write replaces the last record.
  ASSERT_EQ(units::Open(11, "w.txt", {.action = "write"}), 0);
  for (const char* s : {"x", "y", "z"}) units::Write_Record(11, s);
  ASSERT_EQ(units::Backspace(11), 0);
  ASSERT_EQ(units::Backspace(11), 0);
  ASSERT_EQ(units::Write_Record(11, "Y"), 0);
  ASSERT_EQ(units::Close(11), 0);
  EXPECT_EQ(Slurp("w.txt"), "x\nY\n");
}

TEST_F(Units, EndFileTruncatesAndPartialWritesStayOnTheLine) {
  Put_File("f.txt", "1\n2\n3\n");
  ASSERT_EQ(units::Open(10, "f.txt", {.status = "old"}), 0);
  std::string r;
  units::Read_Record(10, r);
  ASSERT_EQ(units::End_File(10), 0);
  EXPECT_EQ(units::Read_Record(10, r), -1);
  ASSERT_EQ(units::Write_Partial(10, "Enter a value: "), 0);
  ASSERT_EQ(units::Write_Record(10, "42"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("f.txt"), "1\nEnter a value: 42\n");
}

// A block written after a mark is cut off whole (what the buffer held too), in a file opened
// to append; the next record goes where the block began. Standard streams give no mark.
TEST_F(Units, CutBackToAMarkDropsTheRecordsAfterIt) {
  Put_File("log.txt", "old\n");
  ASSERT_EQ(units::Open(10, "log.txt", {.status = "old", .action = "write", .position = "append"}), 0);
  ASSERT_EQ(units::Write_Record(10, "kept"), 0);
  const std::int64_t mark = units::Record_Mark(10);
  EXPECT_EQ(mark, 9);
  for (const char* s : {"first block", "of two lines"}) units::Write_Record(10, s);
  ASSERT_EQ(units::Cut_Back_To(10, mark), 0);
  EXPECT_EQ(Slurp("log.txt"), "old\nkept\n");
  ASSERT_EQ(units::Write_Record(10, "the block kept"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("log.txt"), "old\nkept\nthe block kept\n");
  EXPECT_EQ(units::Record_Mark(units::STDOUT_UNIT), -1);
  EXPECT_GT(units::Cut_Back_To(units::STDOUT_UNIT, 0), 0);
  ASSERT_EQ(units::Open(11, "w.txt", {.action = "write"}), 0);
  EXPECT_GT(units::Cut_Back_To(11, 5), 0);   // beyond what was written
  ASSERT_EQ(units::Close(11), 0);
}

// A block between two marks is cut out of a file written only (what the buffer held too):
// the records after it move back, and the next record follows them. Marks out of order or
// beyond what was written are refused and leave the file alone.
TEST_F(Units, CutOutABlockBetweenTwoMarksKeepsWhatFollows) {
  ASSERT_EQ(units::Open(10, "out.txt", {.status = "replace", .action = "write"}), 0);
  units::Write_Record(10, "before");
  const std::int64_t from = units::Record_Mark(10);
  for (const char* s : {"block one", "block two"}) units::Write_Record(10, s);
  const std::int64_t to = units::Record_Mark(10);
  for (const char* s : {"after one", "after two"}) units::Write_Record(10, s);
  EXPECT_GT(units::Cut_Out(10, to, from), 0);
  EXPECT_GT(units::Cut_Out(10, from, units::Record_Mark(10) + 1), 0);
  ASSERT_EQ(units::Cut_Out(10, from, to), 0);
  ASSERT_EQ(units::Write_Record(10, "last"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("out.txt"), "before\nafter one\nafter two\nlast\n");
  EXPECT_GT(units::Cut_Out(units::STDOUT_UNIT, 0, 0), 0);
}

TEST_F(Units, AppendActionsAndFlush) {
  Put_File("log.txt", "old\n");
  ASSERT_EQ(units::Open(10, "log.txt", {.status = "old", .action = "write", .position = "append"}),
            0);
  ASSERT_EQ(units::Write_Record(10, "more"), 0);
  EXPECT_EQ(units::Flush(10), 0);
  EXPECT_EQ(Slurp("log.txt"), "old\nmore\n");
  std::string r;
  EXPECT_GT(units::Read_Record(10, r), 0);
  EXPECT_NE(units::Last_Message().find("writing only"), std::string::npos);

  ASSERT_EQ(units::Open(11, "ro.txt", {.action = "write"}), 0);
  ASSERT_EQ(units::Close(11), 0);
  ASSERT_EQ(units::Open(11, "ro.txt", {.status = "old", .action = "read"}), 0);
  EXPECT_GT(units::Write_Record(11, "x"), 0);
  EXPECT_NE(units::Last_Message().find("reading only"), std::string::npos);
  EXPECT_GT(units::End_File(11), 0);
  EXPECT_GT(units::Write_Record(77, "x"), 0);
  EXPECT_NE(units::Last_Message().find("unit 77 is not connected"), std::string::npos);
}

TEST_F(Units, ReadOnlyFileOpensForReadingWithDefaultAction) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  Put_File("ro.txt", "data\n");
  fs::permissions("ro.txt", fs::perms::owner_read);
  ASSERT_EQ(units::Open(10, "ro.txt", {.status = "old"}), 0) << units::Last_Message();
  EXPECT_EQ(units::Inquire_Unit(10).action, "read");
  EXPECT_EQ(Read_All(10), (V{"data"}));
  EXPECT_GT(units::Write_Record(10, "x"), 0);
}

TEST_F(Units, ManyRecordsAcrossBufferBoundaries) {
  ASSERT_EQ(units::Open(10, "big.txt"), 0);
  const int n = 30000;
  for (int k = 0; k < n; ++k) ASSERT_EQ(units::Write_Record(10, std::string(k % 97, 'a' + k % 26)), 0);
  ASSERT_EQ(units::Rewind(10), 0);
  std::string r;
  for (int k = 0; k < n; ++k) {
    ASSERT_EQ(units::Read_Record(10, r), 0) << k;
    ASSERT_EQ(r, std::string(k % 97, 'a' + k % 26)) << k;
  }
  EXPECT_EQ(units::Read_Record(10, r), -1);
  // Backspace from the end over many records, each across a scan window.
  units::Backspace(10);
  for (int k = n - 1; k >= n - 200; --k) {
    ASSERT_EQ(units::Backspace(10), 0);
    ASSERT_EQ(units::Read_Record(10, r), 0);
    ASSERT_EQ(r, std::string(k % 97, 'a' + k % 26)) << k;
    ASSERT_EQ(units::Backspace(10), 0);
  }
  std::string long_line(20000, 'L');
  ASSERT_EQ(units::Rewind(10), 0);
  ASSERT_EQ(units::Write_Record(10, long_line), 0);
  ASSERT_EQ(units::Write_Record(10, "end"), 0);
  ASSERT_EQ(units::Backspace(10), 0);
  ASSERT_EQ(units::Backspace(10), 0);
  ASSERT_EQ(units::Read_Record(10, r), 0);
  EXPECT_EQ(r, long_line);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("big.txt"), long_line + "\nend\n");
}

TEST_F(Units, StreamRoundTripLittleEndianAndSeek) {
  units::Open_Options o;
  o.access = "stream";
  o.form = "unformatted";
  o.status = "replace";
  ASSERT_EQ(units::Open(20, "s.bin", o), 0);
  ASSERT_EQ(units::Write_I32(20, 0x01020304), 0);
  ASSERT_EQ(units::Write_F32(20, 1.5f), 0);
  ASSERT_EQ(units::Write_F64(20, -2.25), 0);
  ASSERT_EQ(units::Write_Bytes(20, "xyz", 3), 0);
  ASSERT_EQ(units::Flush(20), 0);
  const std::string bytes = Slurp("s.bin");
  const unsigned char expect[] = {0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F,
                                  0, 0, 0, 0, 0, 0, 0x02, 0xC0, 'x', 'y', 'z'};
  ASSERT_EQ(bytes.size(), sizeof expect);
  EXPECT_EQ(std::memcmp(bytes.data(), expect, sizeof expect), 0);

  std::int32_t i = 0;
  float f = 0;
  double d = 0;
  char c3[3];
  ASSERT_EQ(units::Seek(20, 1), 0);
  ASSERT_EQ(units::Read_I32(20, i), 0);
  ASSERT_EQ(units::Read_F32(20, f), 0);
  ASSERT_EQ(units::Read_F64(20, d), 0);
  EXPECT_EQ(i, 0x01020304);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(units::Read_I32(20, i), -1);   // three bytes left
  ASSERT_EQ(units::Read_Bytes(20, c3, 3), 0);
  EXPECT_EQ(std::string(c3, 3), "xyz");
  EXPECT_EQ(units::Read_Bytes(20, c3, 1), -1);

  // A write in the middle overwrites in place and keeps what follows.
  ASSERT_EQ(units::Seek(20, 5), 0);
  ASSERT_EQ(units::Write_F32(20, -1.0f), 0);
  ASSERT_EQ(units::Seek(20, 5), 0);
  ASSERT_EQ(units::Read_F32(20, f), 0);
  EXPECT_EQ(f, -1.0f);
  ASSERT_EQ(units::Close(20), 0);
  EXPECT_EQ(Slurp("s.bin").size(), sizeof expect);

  EXPECT_GT(units::Seek(5, 1), 0);
  ASSERT_EQ(units::Open(21, "t.txt"), 0);
  EXPECT_GT(units::Write_I32(21, 1), 0);
  EXPECT_GT(units::Seek(21, 1), 0);
  ASSERT_EQ(units::Open(20, "s.bin", o), 0);
  EXPECT_GT(units::Seek(20, 0), 0);
  EXPECT_GT(units::Write_Record(20, "text"), 0);
}

TEST_F(Units, StreamReadsAndWritesInterleavedOverManyBuffers) {
  units::Open_Options o;
  o.access = "stream";
  o.form = "unformatted";
  ASSERT_EQ(units::Open(20, "big.bin", o), 0);
  const int n = 50000;
  for (int k = 0; k < n; ++k) ASSERT_EQ(units::Write_I32(20, k * 3), 0);
  std::int32_t v = 0;
  for (int k : {0, 1, 16383, 16384, 16385, 32767, n - 1, 7}) {
    ASSERT_EQ(units::Seek(20, 1 + 4LL * k), 0);
    ASSERT_EQ(units::Read_I32(20, v), 0);
    EXPECT_EQ(v, k * 3) << k;
  }
  // Overwrite every other value while reading the ones between.
  ASSERT_EQ(units::Seek(20, 1), 0);
  for (int k = 0; k + 1 < n; k += 2) {
    ASSERT_EQ(units::Write_I32(20, -k), 0);
    ASSERT_EQ(units::Read_I32(20, v), 0);
    ASSERT_EQ(v, (k + 1) * 3) << k;
  }
  ASSERT_EQ(units::Seek(20, 1), 0);
  for (int k = 0; k < n; ++k) {
    ASSERT_EQ(units::Read_I32(20, v), 0);
    ASSERT_EQ(v, k % 2 ? k * 3 : -k) << k;
  }
  EXPECT_EQ(units::Read_I32(20, v), -1);
  ASSERT_EQ(units::Close(20), 0);
  EXPECT_EQ(fs::file_size("big.bin"), 4u * n);
}

TEST_F(Units, OutputSinkCapturesUnitSix) {
  std::string got;
  units::Set_Output_Sink(6, [&](std::string_view t, bool advance) {
    got += t;
    if (advance) got += '|';
  });
  EXPECT_EQ(units::Write_Record(6, "hello"), 0);
  EXPECT_EQ(units::Write_Partial(6, "name? "), 0);
  EXPECT_EQ(units::Write_Record(6, ""), 0);
  EXPECT_EQ(got, "hello|name? |");
  units::Reset_All();
  testing::internal::CaptureStdout();
  units::Write_Record(6, "to stdout");
  units::Flush(6);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
  EXPECT_EQ(got, "hello|name? |");
}

TEST_F(Units, InputSourceAndEndOfInput) {
  std::vector<std::string> lines = {"first\r", "second"};
  std::size_t k = 0;
  units::Set_Input_Source([&](std::string& r) {
    if (k >= lines.size()) return false;
    r = lines[k++];
    return true;
  });
  std::string r;
  ASSERT_EQ(units::Read_Record(5, r), 0);
  EXPECT_EQ(r, "first");
  units::Backspace(5);
  ASSERT_EQ(units::Read_Record(5, r), 0);
  EXPECT_EQ(r, "first");
  ASSERT_EQ(units::Read_Record(5, r), 0);
  EXPECT_EQ(r, "second");
  EXPECT_EQ(units::Read_Record(5, r), -1);
  EXPECT_EQ(units::Read_Record(5, r), -1);
  EXPECT_GT(units::Write_Record(5, "x"), 0);
}

TEST_F(Units, StandardInputAtEndDoesNotWait) {
  // Standard input at end of file (as a console run with its input used up): a read
  // answers -1 at once, every time.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  units::Reset_All();
  std::string r;
  EXPECT_EQ(units::Read_Record(5, r), -1);
  EXPECT_EQ(units::Read_Record(5, r), -1);
}

TEST_F(Units, StandardUnitCanBeConnectedToAFileAndRestored) {
  ASSERT_EQ(units::Open(6, "six.txt"), 0);
  ASSERT_EQ(units::Write_Record(6, "into the file"), 0);
  ASSERT_EQ(units::Close(6), 0);
  EXPECT_EQ(Slurp("six.txt"), "into the file\n");
  EXPECT_EQ(units::Inquire_Unit(6).name, "");
  std::string got;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { got += t; });
  units::Write_Record(6, "back");
  EXPECT_EQ(got, "back");
}

// The names in the folder that are not the given ones: what a replacement left behind.
std::vector<std::string> Others(const fs::path& dir, std::initializer_list<std::string> known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

// A replacement is written beside its target and takes its place whole on Close: until then
// the old file stands; the unit, its inquiries and its messages know the target only; the new
// file keeps the old one's permissions.
TEST_F(Units, ReplacementTakesThePlaceOfTheTargetWhole) {
  Put_File("out.txt", "old\n");
  ::chmod("out.txt", 0640);
  ASSERT_EQ(units::Open_Replacement(12, "out.txt", {.action = "write"}), 0) << units::Last_Message();
  ASSERT_EQ(units::Write_Record(12, "new one"), 0);
  ASSERT_EQ(units::Flush(12), 0);
  EXPECT_EQ(Slurp("out.txt"), "old\n");
  EXPECT_EQ(units::Inquire_Unit(12).name, "out.txt");
  int unit = 0;
  EXPECT_TRUE(units::Inquire_Name("out.txt", unit));
  EXPECT_EQ(unit, 12);
  // a second connection to the target is refused, naming it
  EXPECT_NE(units::Open(13, "out.txt", {.status = "old"}), 0);
  EXPECT_NE(units::Last_Message().find("'out.txt' is already connected to unit 12"), std::string::npos)
      << units::Last_Message();
  ASSERT_EQ(units::Close(12), 0) << units::Last_Message();
  EXPECT_EQ(Slurp("out.txt"), "new one\n");
  struct stat st {};
  ASSERT_EQ(::stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Others(dir_, {"out.txt"}), std::vector<std::string>{});
  // a new target, in a folder given with the name, and one dropped by Close "delete"
  fs::create_directory("sub");
  ASSERT_EQ(units::Open_Replacement(12, "sub/new.txt", {.action = "write"}), 0);
  ASSERT_EQ(units::Write_Record(12, "made"), 0);
  ASSERT_EQ(units::Close(12), 0);
  EXPECT_EQ(Slurp("sub/new.txt"), "made\n");
  ASSERT_EQ(units::Open_Replacement(12, "out.txt", {.action = "write"}), 0);
  ASSERT_EQ(units::Write_Record(12, "dropped"), 0);
  ASSERT_EQ(units::Close(12, "delete"), 0);
  EXPECT_EQ(Slurp("out.txt"), "new one\n");
  EXPECT_EQ(Others(dir_, {"out.txt", "sub"}), std::vector<std::string>{});
  EXPECT_EQ(Others(dir_ / "sub", {"new.txt"}), std::vector<std::string>{});
}

// While the input record is kept, a file opened for reading is held in it, and no open writes
// over it (by Open of any writing status, by appending, by a replacement, by another name of
// the same file) unless its options say it overwrites its input; the file stays as it was.
// Reading it again is no write, and without the record nothing is held.
TEST_F(Units, TheInputRecordKeepsWhatWasReadFromBeingWrittenOver) {
  Put_File("in.hkl", "reflections\n");
  Put_File("other.txt", "other\n");
  units::Begin_Input_Record();
  ASSERT_EQ(units::Open(12, "in.hkl", {.status = "old", .action = "read"}), 0);
  ASSERT_EQ(units::Close(12), 0);
  EXPECT_TRUE(units::Is_Recorded_Input("in.hkl"));
  EXPECT_TRUE(units::Is_Recorded_Input("./in.hkl"));
  EXPECT_FALSE(units::Is_Recorded_Input("other.txt"));
  ASSERT_EQ(units::Open(12, "in.hkl", {.status = "old", .action = "readwrite"}), 0) << "a read again";
  ASSERT_EQ(units::Close(12), 0);
  ::link("in.hkl", "same.hkl");
  const std::vector<units::Open_Options> writes = {
      {.status = "replace", .action = "write"}, {.status = "unknown", .action = "write"},
      {.status = "unknown", .action = "readwrite"}, {.status = "old", .action = "write"},
      {.status = "old", .action = "write", .position = "append"}};
  for (const char* name : {"in.hkl", "same.hkl"}) {
    for (const units::Open_Options& o : writes) {
      EXPECT_EQ(units::Open(12, name, o), units::Input_File_Status) << name << " " << o.status << " " << o.action;
      EXPECT_NE(units::Last_Message().find("is a file this run read: it is not written over"), std::string::npos);
    }
    EXPECT_EQ(units::Open_Replacement(12, name, {.action = "write"}), units::Input_File_Status) << name;
  }
  EXPECT_EQ(Slurp("in.hkl"), "reflections\n");
  ASSERT_EQ(units::Open(12, "other.txt", {.status = "replace", .action = "write"}), 0) << "not an input";
  ASSERT_EQ(units::Close(12), 0);
  ASSERT_EQ(units::Open(12, "in.hkl", {.status = "replace", .action = "write", .overwrites_input = true}), 0);
  ASSERT_EQ(units::Write_Record(12, "updated"), 0);
  ASSERT_EQ(units::Close(12), 0);
  EXPECT_EQ(Slurp("in.hkl"), "updated\n");
  units::End_Input_Record();
  EXPECT_FALSE(units::Is_Recorded_Input("in.hkl"));
  ASSERT_EQ(units::Open(12, "in.hkl", {.status = "replace", .action = "write"}), 0) << "no record, nothing held";
  ASSERT_EQ(units::Close(12), 0);
}

// A program that goes on after a run it gave up closes what the run left open as the end of
// the program would: files kept with what was written, a replacement abandoned (the old file
// whole), unit 6 back on its stream; the units can be opened again afterwards.
TEST_F(Units, CloseAllFilesKeepsFilesAndAbandonsReplacements) {
  Put_File("old.txt", "old\n");
  ASSERT_EQ(units::Open(7, "listing.txt", {.status = "replace"}), 0);
  ASSERT_EQ(units::Write_Record(7, "a line"), 0);
  ASSERT_EQ(units::Open_Replacement(12, "old.txt", {.action = "write"}), 0);
  ASSERT_EQ(units::Write_Record(12, "half of it"), 0);
  ASSERT_EQ(units::Open(6, "screen.txt", {.status = "replace"}), 0);
  ASSERT_EQ(units::Write_Record(6, "to the file"), 0);
  units::Close_All_Files();
  EXPECT_FALSE(units::Inquire_Unit(7).opened);
  EXPECT_FALSE(units::Inquire_Unit(12).opened);
  EXPECT_EQ(units::Inquire_Unit(6).name, "");
  EXPECT_EQ(Slurp("listing.txt"), "a line\n");
  EXPECT_EQ(Slurp("screen.txt"), "to the file\n");
  EXPECT_EQ(Slurp("old.txt"), "old\n");
  EXPECT_EQ(Others(dir_, {"old.txt", "listing.txt", "screen.txt"}), std::vector<std::string>{});
  ASSERT_EQ(units::Open(7, "listing.txt", {.status = "old"}), 0);
  EXPECT_EQ(Read_All(7), V{"a line"});
}

// Every way a replacement fails names the target, never its temporary, keeps the old file
// and leaves nothing behind: a folder that is not there, a target that is a folder, a target
// whose place cannot be taken at the close, a write past the limit on the size of files (as
// "ulimit -f" sets it, in a child process) and the end of the program before the close.
TEST_F(Units, FailedReplacementNamesTheTargetAndKeepsTheOldFile) {
  auto no_temporary_named = [](const std::string& m) { return m.find(".tmp") == std::string::npos; };
  EXPECT_NE(units::Open_Replacement(12, "missing/out.txt", {.action = "write"}), 0);
  EXPECT_NE(units::Last_Message().find("Cannot open file 'missing/out.txt': No such file or directory"), std::string::npos)
      << units::Last_Message();
  fs::create_directory("folder");
  EXPECT_NE(units::Open_Replacement(12, "folder", {.action = "write"}), 0);
  EXPECT_NE(units::Last_Message().find("'folder'"), std::string::npos) << units::Last_Message();
  // the target becomes a folder while the unit writes
  ASSERT_EQ(units::Open_Replacement(12, "later.txt", {.action = "write"}), 0);
  ASSERT_EQ(units::Write_Record(12, "text"), 0);
  fs::create_directory("later.txt");
  Put_File("later.txt/inside", "x");
  EXPECT_NE(units::Close(12), 0);
  EXPECT_NE(units::Last_Message().find("'later.txt'"), std::string::npos) << units::Last_Message();
  EXPECT_TRUE(no_temporary_named(units::Last_Message())) << units::Last_Message();
  ASSERT_TRUE(units::First_Write_Failure().has_value());
  EXPECT_EQ(units::First_Write_Failure()->file, "later.txt");
  units::Clear_Write_Failures();
  EXPECT_EQ(Others(dir_, {"folder", "later.txt"}), std::vector<std::string>{});

  Put_File("big.txt", "old\n");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        lim.rlim_cur = lim.rlim_max = 1024;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        units::Open_Replacement(12, "big.txt", {.action = "write"});
        for (int i = 0; i < 100; ++i) units::Write_Record(12, std::string(60, 'x'));
        const int rc = units::Close(12);
        const auto f = units::First_Write_Failure();
        std::fprintf(stderr, "close %d [%s] [%s]\n", rc, f ? f->file.c_str() : "", f ? f->message.c_str() : "");
        std::exit(rc != 0 && f && f->file == "big.txt" ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "\\[big.txt\\] \\[Error writing to file 'big.txt' on unit 12: File too large\\]");
  EXPECT_EQ(Slurp("big.txt"), "old\n");
  EXPECT_EQ(Others(dir_, {"folder", "later.txt", "big.txt"}), std::vector<std::string>{});

  EXPECT_EXIT(
      {
        units::Open_Replacement(12, "big.txt", {.action = "write"});
        units::Write_Record(12, "never finished");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp("big.txt"), "old\n");
  EXPECT_EQ(Others(dir_, {"folder", "later.txt", "big.txt"}), std::vector<std::string>{});
}

TEST_F(Units, UnclosedUnitsAreFlushedAtExit) {
  const std::string path = (dir_ / "exit.txt").string();
  EXPECT_EXIT(
      {
        units::Open(10, path);
        units::Write_Record(10, "kept at exit");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(path), "kept at exit\n");
}

}  // namespace
