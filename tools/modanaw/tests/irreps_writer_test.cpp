// The irreps block of the symbol file from our tables.
#include <gtest/gtest.h>

#include "platform/text/fixed_text.h"
#include "tools/modanaw/pir_irreps_writer.h"
#include "tools/modanaw/smb_file.h"

using namespace modanaw;

namespace {
const std::string Ours = std::string(RVS_TEST_DATA) + "/";
const std::string Generated = std::string(RVS_TEST_DATA) + "/generated/";
}  // namespace

TEST(Irreps_Writer, Block_Of_Pmmm_At_X) {
  bool loaded = false;
  std::vector<std::string> l;
  std::string msg;
  ASSERT_TRUE(pir_data_write_irreps(l, Generated, "P m m m", {0.5f, 0, 0}, loaded, false, msg)) << msg;
  EXPECT_TRUE(loaded);
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "! Put the number of operators, irreps and dimensions of each irrep   P m m m");
  EXPECT_EQ(l[1], "FULL_GROUP_IR    8   8  1  1  1  1  1  1  1  1");
  ASSERT_EQ(l.size(), 2u + 8 * 9);
  EXPECT_EQ(l[2], "SG_SYMM: x,y,z");
  EXPECT_EQ(l[3], "IRREPR#1(X1):    1");
  // the number of the group gives the same block
  std::vector<std::string> by_number;
  ASSERT_TRUE(pir_data_write_irreps(by_number, Generated, "47", {0.5f, 0, 0}, loaded, false, msg)) << msg;
  EXPECT_EQ(std::vector<std::string>(by_number.begin() + 1, by_number.end()),
            std::vector<std::string>(l.begin() + 1, l.end()));
  // off the tabulated k by more than the tolerance (a sum of differences 0.0012)
  std::vector<std::string> x;
  EXPECT_FALSE(pir_data_write_irreps(x, Generated, "P m m m", {0.5004f, 0.0004f, 0.0004f}, loaded, false, msg));
  EXPECT_FALSE(pir_data_write_irreps(x, Generated, "  ", {0.5f, 0, 0}, loaded, false, msg));
  EXPECT_FALSE(pir_data_write_irreps(x, Generated, "P 42/m n m", {0.5f, 0, 0}, loaded, false, msg));   // no irrep of ours
}

// A line of k-vectors (0, a, 0): its parameter is solved from the rows, so k = (0, 0.3, 0)
// finds it; (0.3, 0.1, 0) is off the line.
TEST(Irreps_Writer, Line_Of_K_Vectors_And_Extended_Divisor) {
  bool loaded = false;
  std::vector<std::string> l;
  std::string msg;
  ASSERT_TRUE(pir_data_write_irreps(l, Ours, "P 2", {0, 0.3f, 0}, loaded, false, msg)) << msg;
  EXPECT_EQ(l[1], "FULL_GROUP_IR    1   1  2");
  // the matrix of the identity: the rotation of the k-phase is the identity, I3 integers
  EXPECT_EQ(l[3], "IRREPR#1(LD1):    1  0  0  1");
  std::vector<std::string> y;
  EXPECT_FALSE(pir_data_write_irreps(y, Ours, "P 2", {0.3f, 0.1f, 0}, loaded, false, msg));
  // one arm, k not equivalent to -k: no divisor for the extended little group
  EXPECT_FALSE(pir_data_write_irreps(y, Ours, "P 2", {0, 0.3f, 0}, loaded, true, msg));
  EXPECT_NE(msg.find("no dimension divisor"), std::string::npos) << msg;
}

TEST(Irreps_Writer, Symbol_File_With_The_Block) {
  Smb_Input_Type s;
  s.code = ftext::Fixed("pmmm_x", 150);
  s.space_group = ftext::Fixed("P m m m", 80);
  s.kvec = {0.5f, 0, 0};
  s.zone_label = "X ";
  s.full_pir = true;
  bool loaded = false;
  std::string msg;
  const auto lines = Smb_File_Lines(s, [&](const Smb_Input_Type& in, bool ext, std::vector<std::string>& b) {
    std::string m;
    return pir_data_write_irreps(b, Generated, in.space_group, in.kvec, loaded, ext, m);
  });
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[3], "FULL_GROUP_IR    8   8  1  1  1  1  1  1  1  1");
  EXPECT_EQ(lines[lines.size() - 2], "KVEC   0.5000  0.0000  0.0000 X ");
}

// The two-dimensional irrep of the non-symmorphic P2_1/c at Y: the twofold screw axis and
// the inversion anticommute, the screw axis squares to -1.
TEST(Irreps_Writer, Two_Dimensional_Irrep_Of_P21c) {
  bool loaded = false;
  std::vector<std::string> l;
  std::string msg;
  ASSERT_TRUE(pir_data_write_irreps(l, Generated, "P 21/c", {0, 0.5f, 0}, loaded, false, msg)) << msg;
  ASSERT_EQ(l.size(), 2u + 4 * 2);
  EXPECT_EQ(l[1], "FULL_GROUP_IR    4   1  2");
  EXPECT_EQ(l[2], "SG_SYMM: x,y,z");
  EXPECT_EQ(l[3], "IRREPR#1(Y1):    1  0  0  1");
  EXPECT_EQ(l[6], "SG_SYMM: -x,y+1/2,-z+1/2");
  EXPECT_EQ(l[7], "IRREPR#1(Y1):    0 -1  1  0");
}
