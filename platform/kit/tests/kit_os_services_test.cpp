// Integers from text and file attributes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/kit/os_services.h"

namespace {

TEST(KitServices, StringToInteger) {
  struct Case {
    const char* text;
    int value, error;
  };
  // Blanks around the number and leading zeros are accepted, while blanks inside it are not.
  // 2147483648 is one more than a 32-bit int holds.
  for (const Case& c : {Case{" 083 ", 83, 0}, Case{"-12", -12, 0}, Case{"", 0, 1}, Case{"12a", 0, 1}, Case{"2147483648", 0, 1},
                        Case{"1 2", 0, 1}}) {
    // Starting from 7, which no case expects, shows that both outputs are written even on failure.
    int v = 7, e = 7;
    kit::IStringToInteger(c.text, v, e);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(e, c.error) << c.text;
  }
}

TEST(KitServices, ReadOnlyAttribute) {
  const std::string f = ::testing::TempDir() + "attr.txt";
  std::ofstream(f) << "x";
  // A missing file would give -1, which has every bit set, and fail here.
  EXPECT_EQ(kit::File_Attributes(f) & kit::File_Read_Only, 0);
  ASSERT_TRUE(kit::IOsFileAttributes(f, kit::File_Read_Only));
  EXPECT_NE(kit::File_Attributes(f) & kit::File_Read_Only, 0);
  ASSERT_TRUE(kit::IOsFileAttributes(f, 0));
  EXPECT_EQ(kit::File_Attributes(f) & kit::File_Read_Only, 0);
  EXPECT_EQ(kit::File_Attributes(f + ".none"), -1);
  EXPECT_FALSE(kit::IOsFileAttributes(f + ".none", 0));
}

}  // namespace
