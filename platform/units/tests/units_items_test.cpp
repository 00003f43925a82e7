// Formatted and list-directed items through units: the glue between records and fortio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/units/units.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Unit_Items : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/rvs_items_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    units::Reset_All();
  }
  void TearDown() override {
    units::Reset_All();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
};

TEST_F(Unit_Items, FormattedWriteMakesEveryRecord) {
  ASSERT_EQ(units::Open(10, "f.out"), 0);
  ASSERT_EQ(units::Write(10, "(I5,F8.3)", 42, 3.14159), 0);
  ASSERT_EQ(units::Write(10, "(' a=',I2/' b=',I2)", 1, 2), 0);
  // Reversion: the format is used again for the items left.
  ASSERT_EQ(units::Write(10, "(2I3)", std::vector<int>{1, 2, 3, 4, 5}), 0);
  ASSERT_EQ(units::Write(10, "(A,$)", "prompt: "), 0);
  ASSERT_EQ(units::Write(10, "(A)", "answer"), 0);
  ASSERT_EQ(units::Close(10), 0);
  EXPECT_EQ(Slurp("f.out"),
            "   42   3.142\n a= 1\n b= 2\n  1  2\n  3  4\n  5\nprompt: answer\n");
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

  ASSERT_EQ(units::Open(11, "none.out"), 0);
  EXPECT_GT(units::Write(11, "(I5", 1), 0);   // bad format: nothing written
  EXPECT_FALSE(units::Last_Message().empty());
  EXPECT_GT(units::Write(44, "(I5)", 1), 0);
  ASSERT_EQ(units::Close(11), 0);
  EXPECT_EQ(Slurp("none.out"), "");
}

}  // namespace
