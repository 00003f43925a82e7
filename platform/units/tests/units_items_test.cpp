// Formatted and list-directed items through units: the glue between records and fortio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"

namespace fs = std::filesystem;

namespace {

using units_test::Slurp;

class Unit_Items : public units_test::Temp_Dir_Test {
 protected:
  Unit_Items() : Temp_Dir_Test("rvs_items_") {}
};

TEST_F(Unit_Items, FormattedWriteMakesEveryRecord) {
  ASSERT_EQ(units::Open(10, "f.out"), 0);
  ASSERT_EQ(units::Write(10, "(I5,F8.3)", 42, 3.14159), 0);
  ASSERT_EQ(units::Write(10, "(' a=',I2/' b=',I2)", 1, 2), 0);
  // Reversion: the format is used again for the items left.
  ASSERT_EQ(units::Write(10, "(2I3)", std::vector<int>{1, 2, 3, 4, 5}), 0);
  ASSERT_EQ(units::Write(10, "(A,$)", "prompt: "), 0);
  ASSERT_EQ(units::Write(10, "(A)", "answer"), 0);
  // A statement that fails after its first record writes none of them.
  EXPECT_GT(units::Write(10, "(I3,/,I3)", 1, 2.0), 0);
  // More items than a list holds in itself.
  std::vector<int> many(40);
  for (int k = 0; k < 40; ++k) many[static_cast<std::size_t>(k)] = k;
  ASSERT_EQ(units::Write(10, "(20I2)", many, 7), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("f.out"),
            "   42   3.142\n a= 1\n b= 2\n  1  2\n  3  4\n  5\nprompt: answer\n"
            " 0 1 2 3 4 5 6 7 8 910111213141516171819\n"
            "2021222324252627282930313233343536373839\n 7\n");
}

// Several records in one call give the file, or the screen, the same records one by one
// would: after a partial record, after a read (a sequential write cuts the file there),
// and as errors on units that cannot take them.
TEST_F(Unit_Items, RecordsAtOnceAreTheRecordsOneByOne) {
  const std::vector<std::string> recs = {"b", "", "c  c"};
  ASSERT_EQ(units::Open(10, "r.out"), 0);
  ASSERT_EQ(units::Write_Record(10, "a"), 0);
  ASSERT_EQ(units::Write_Partial(10, "p: "), 0);
  ASSERT_EQ(units::Write_Records(10, recs), 0);
  ASSERT_EQ(units::Write_Records(10, std::vector<std::string>{}), 0);
  ASSERT_EQ(units::Rewind(10), 0);
  std::string first;
  ASSERT_EQ(units::Read_Record(10, first), 0);
  ASSERT_EQ(units::Write_Records(10, std::vector<std::string>{"cut here"}), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(Slurp("r.out"), "a\ncut here\n");
  ASSERT_EQ(units::Open(10, "s.out"), 0);
  ASSERT_EQ(units::Write_Record(10, "a"), 0);
  ASSERT_EQ(units::Write_Partial(10, "p: "), 0);
  ASSERT_EQ(units::Write_Records(10, recs), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("s.out"), "a\np: b\n\nc  c\n");

  std::string screen;
  units::Set_Output_Sink(6, [&](std::string_view t, bool adv) {
    screen += t;
    screen += adv ? "|" : "";
  });
  ASSERT_EQ(units::Write_Records(6, recs), 0);
  units::Set_Output_Sink(6, nullptr);
  EXPECT_EQ(screen, "b||c  c|");

  EXPECT_NE(units::Write_Records(33, recs), 0);
  ASSERT_EQ(units::Open(11, "u.bin", {.access = "stream", .form = "unformatted"}), 0);
  EXPECT_NE(units::Write_Records(11, recs), 0);
  ASSERT_EQ(units::Close(11), 0);
}

// Records joined in one text: in the file between buffered records (a block beyond the write
// buffer goes to the file directly, and must land after what the buffer holds), record by
// record on the screen, and an error on a unit that is not connected.
TEST_F(Unit_Items, JoinedRecordsAreTheRecordsOneByOne) {
  std::vector<std::string> big;
  std::string joined;
  for (int k = 0; k < 9000; ++k) {
    big.push_back("record " + std::to_string(k));
    joined += big.back() + "\n";
  }
  ASSERT_GT(joined.size(), 65536u);
  ASSERT_EQ(units::Open(10, "a.out"), 0);
  ASSERT_EQ(units::Open(11, "b.out"), 0);
  for (int u : {10, 11}) {
    ASSERT_EQ(units::Write_Record(u, "head"), 0);
    ASSERT_EQ(units::Write_Partial(u, "p: "), 0);
  }
  ASSERT_EQ(units::Write_Joined_Records(10, "x\n\ny y\n"), 0);
  ASSERT_EQ(units::Write_Joined_Records(10, joined), 0);
  ASSERT_EQ(units::Write_Joined_Records(10, "no end"), 0);
  ASSERT_EQ(units::Write_Joined_Records(10, ""), 0);
  ASSERT_EQ(units::Write_Record(10, "tail"), 0);
  ASSERT_EQ(units::Write_Records(11, std::vector<std::string>{"x", "", "y y"}), 0);
  ASSERT_EQ(units::Write_Records(11, big), 0);
  ASSERT_EQ(units::Write_Records(11, std::vector<std::string>{"no end"}), 0);
  ASSERT_EQ(units::Write_Record(11, "tail"), 0);
  ASSERT_EQ(units::Close(10), 0);
  ASSERT_EQ(units::Close(11), 0);
  EXPECT_EQ(Slurp("a.out"), Slurp("b.out"));
  EXPECT_EQ(Slurp("a.out").rfind("head\np: x\n\ny y\nrecord 0\n", 0), 0u);

  std::string screen;
  units::Set_Output_Sink(6, [&](std::string_view t, bool adv) {
    screen += t;
    screen += adv ? "|" : "";
  });
  ASSERT_EQ(units::Write_Joined_Records(6, "b\n\nc  c\nd"), 0);
  units::Set_Output_Sink(6, nullptr);
  EXPECT_EQ(screen, "b||c  c|d|");
  EXPECT_NE(units::Write_Joined_Records(33, "b\n"), 0);
}

TEST_F(Unit_Items, ListDirectedWriteIsFortiosRecords) {
  ASSERT_EQ(units::Open(10, "l.out"), 0);
  ASSERT_EQ(units::Write_List(10, 7, 2.5, "text", true), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("l.out"), fortio::Format_List(7, 2.5, "text", true) + "\n");
}

TEST_F(Unit_Items, ErrorsComeBackAsStatus) {
  {
    std::ofstream f("bad.dat");
    f << "abc\n";
  }
  ASSERT_EQ(units::Open(10, "bad.dat", {.status = "old"}), 0);
  int i = 0;
  fortio::Status st = units::Read_List(10, i);
  EXPECT_GT(st.iostat, 0);
  EXPECT_FALSE(st.message.empty());
  EXPECT_EQ(units::Last_Message(), st.message);

  st = units::Read(33, "(I5)", i);
  EXPECT_GT(st.iostat, 0);
  EXPECT_NE(st.message.find("unit 33"), std::string::npos);

  // A failure of the unit itself, not of the text, is what the status reports.
  ASSERT_EQ(units::Open(12, "w.out", {.action = "write"}), 0);
  st = units::Read(12, "(I5)", i);
  EXPECT_GT(st.iostat, 0);
  EXPECT_NE(st.message.find("writing only"), std::string::npos) << st.message;

  ASSERT_EQ(units::Open(11, "none.out"), 0);
  EXPECT_GT(units::Write(11, "(I5", 1), 0);   // bad format: nothing written
  EXPECT_FALSE(units::Last_Message().empty());
  EXPECT_GT(units::Write(44, "(I5)", 1), 0);
  ASSERT_EQ(units::Close(11), 0);
  EXPECT_EQ(Slurp("none.out"), "");
}

TEST_F(Unit_Items, FormattedAndListDirectedReads) {
  {
    std::ofstream f("in.dat");
    f << "   12  3.50\r\n"
      << "1 2\n"
      << "  3 'two words' /ignored\n"
      << "next\n";
  }
  ASSERT_EQ(units::Open(10, "in.dat", {.status = "old", .action = "read"}), 0);
  int i = 0;
  double x = 0;
  fortio::Status st = units::Read(10, "(I5,F6.2)", i, x);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(i, 12);
  EXPECT_DOUBLE_EQ(x, 3.5);
  int a = 0, b = 0, c = 0;
  std::string s;
  st = units::Read_List(10, a, b, c, s);   // the values continue on the next record
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(a + b + c, 6);
  EXPECT_EQ(s, "two words");
  std::string word(8, ' ');
  st = units::Read(10, "(A)", word);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(word, "next    ");
  st = units::Read(10, "(A)", word);
  EXPECT_TRUE(st.end_of_file());
}

TEST_F(Unit_Items, ConsoleUnitsThroughSinkAndSource) {
  std::string screen;
  units::Set_Output_Sink(6, [&](std::string_view t, bool adv) {
    screen += t;
    if (adv) screen += '\n';
  });
  std::vector<std::string> input = {" 5, 6.5"};
  std::size_t k = 0;
  units::Set_Input_Source([&](std::string& r) {
    if (k >= input.size()) return false;
    r = input[k++];
    return true;
  });
  ASSERT_EQ(units::Write(6, "(A,$)", " => Give n and x: "), 0);
  int n = 0;
  double x = 0;
  ASSERT_TRUE(units::Read_List(5, n, x).ok());
  EXPECT_EQ(n, 5);
  EXPECT_DOUBLE_EQ(x, 6.5);
  ASSERT_EQ(units::Write(6, "(I3)", n), 0);
  EXPECT_EQ(screen, " => Give n and x:   5\n");
  // At the end of input a prompt gets an end-of-file status at once.
  EXPECT_TRUE(units::Read_List(5, n).end_of_file());
}

}  // namespace
