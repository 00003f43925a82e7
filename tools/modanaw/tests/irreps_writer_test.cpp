// The irreps block of the symbol file from our tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"

#include "platform/text/fixed_text.h"
#include "tools/irreps/pir_irreps_writer.h"
#include "tools/irreps/smb_file.h"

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
// the inversion anticommute, the screw axis squares to -1. Matrices are written column by
// column: D = ((0, -1), (1, 0)) reads 0 1 -1 0.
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
  EXPECT_EQ(l[7], "IRREPR#1(Y1):    0  1 -1  0");
}

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own for the dialogue's smb_file.smb, with RIVANO on the tables of ours.
class Irreps_Dialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    old_rivano_ = osys::Get_Env("RIVANO").value_or("");
    dir_ = fs::path(::testing::TempDir()) / ("irreps_dialogue_" +
                                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    osys::Set_Env("RIVANO", Generated.substr(0, Generated.size() - 1));
  }
  void TearDown() override {
    osys::Set_Env("RIVANO", old_rivano_);
    fs::current_path(old_);
  }
  std::string Talk(const std::string& answers, int expect = 0) {
    std::istringstream in(answers);
    std::ostringstream screen;
    EXPECT_EQ(pir_data_write_irreps_interactive(in, screen), expect);
    return screen.str();
  }
  fs::path dir_, old_;
  std::string old_rivano_;
};

// Two groups in one dialogue, then the end of the answers: the screen lists the irreps of
// each group and the matrices of those at k; the file holds each group's line and block, the
// block the same as the window front end writes.
TEST_F(Irreps_Dialogue, Two_Groups_Listed_And_Written_Into_One_File) {
  const std::string screen = Talk("P 21/c\n0 0.5 0\nFI\n47\n0.5 0 0\nelg\n");
  EXPECT_NE(screen.find(" => Enter the space Group (HM-symbol or number): "), std::string::npos);
  EXPECT_NE(screen.find("  SPACE GROUP SYMBOL: P2_1/c"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  SPACE GROUP SYMBOL: Pmmm"), std::string::npos) << screen;
  // the irreps of the group, a free k component shown at its sample value
  EXPECT_NE(screen.find(" Irrep#    1: GM1      Dimension:  1 k-vector:   0.0000  0.0000  0.0000"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" => Enter the propagation vector:  => Extended Little Group (ELG) or Full Irreps (FI): "),
            std::string::npos);
  // the two-dimensional irrep at Y: its star, the point operator's and the full matrices,
  // column by column
  EXPECT_NE(screen.find(" => Star of +/-K : \n    k 1:   0.0000  0.5000  0.0000\n =>  Irrep(Y1      )\n"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find("  D(g={R|v})-matrix:   0.00000   1.00000  -1.00000   0.00000"), std::string::npos) << screen;
  EXPECT_NE(screen.find("        P(R)-matrix:"), std::string::npos);
  // the file: each group's line then its block
  std::vector<std::string> p21c, pmmm;
  std::string msg;
  bool loaded = false;
  ASSERT_TRUE(pir_data_write_irreps(p21c, Generated, "P 21/c", {0, 0.5f, 0}, loaded, false, msg)) << msg;
  ASSERT_TRUE(pir_data_write_irreps(pmmm, Generated, "47", {0.5f, 0, 0}, loaded, true, msg)) << msg;
  std::string expected = "  SPACE GROUP SYMBOL: P2_1/c\n";
  for (const std::string& l : p21c) expected += l + "\n";
  expected += "  SPACE GROUP SYMBOL: Pmmm\n";
  for (const std::string& l : pmmm) expected += l + "\n";
  EXPECT_EQ(Slurp("smb_file.smb"), expected);
  EXPECT_EQ(pmmm[1].rfind("EXTENDED_LITTLE_GROUP", 0), 0u);   // "elg" in small letters
}

// What ends the dialogue: a blank group, a number outside the tables, a group not in them,
// k that cannot be read and no irrep at k; the groups before stay in the file. Without the
// tables nothing is written.
TEST_F(Irreps_Dialogue, Endings_Keep_What_Was_Written) {
  struct Case {
    const char* answers;
    const char* said;
  };
  const Case cases[] = {
      {"P m m m\n0.5 0 0\nFI\n\n", nullptr},
      {"P m m m\n0.5 0 0\nFI\n231\n", nullptr},
      {"P m m m\n0.5 0 0\nFI\nP 42/m n m\n", nullptr},
      {"P m m m\n0.5 0 0\nFI\nP m m m\nhalf\n", " => No propagation vector was read"},
      {"P m m m\n0.5 0 0\nFI\nP m m m\n0.3 0 0\nFI\n", " => No irrep of the tables belongs to this k-vector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const std::string screen = Talk(c.answers);
    if (c.said) EXPECT_NE(screen.find(c.said), std::string::npos) << screen;
    const std::string file = Slurp("smb_file.smb");
    EXPECT_EQ(file.rfind("  SPACE GROUP SYMBOL: Pmmm\n! Put the number", 0), 0u) << file;
    // one complete block: the later group's line is not followed by a block
    size_t heads = 0;
    for (size_t at = file.find("FULL_GROUP_IR"); at != std::string::npos; at = file.find("FULL_GROUP_IR", at + 1)) ++heads;
    EXPECT_EQ(heads, 1u);
  }
  osys::Set_Env("RIVANO", (dir_ / "none").string());
  fs::remove("smb_file.smb");
  const std::string screen = Talk("P m m m\n0.5 0 0\nFI\n", 1);
  EXPECT_NE(screen.find(" => "), std::string::npos);
  EXPECT_FALSE(fs::exists("smb_file.smb"));
}

#if defined(PIR_IRREPS_PROGRAM) && defined(MODANA_PROGRAM)
// The dialogue as a user runs it, its answers from a file and then the end of the input; the
// file it writes goes into a symbol file that modana reads and lists as given.
TEST_F(Irreps_Dialogue, Program_From_An_Answers_File_And_Modana_Reads_The_Block) {
  std::ofstream("answers.txt") << "P 21/c\n0 0.5 0\nFI\n";
  osys::Run_Options o;
  o.stdin_file = (dir_ / "answers.txt").string();
  o.stdout_file = (dir_ / "screen.txt").string();
  const osys::Run_Result r = osys::Run({PIR_IRREPS_PROGRAM}, o);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_EQ(r.exit_status, 0) << Slurp(dir_ / "screen.txt");
  const std::string block = Slurp("smb_file.smb");
  ASSERT_NE(block.find("FULL_GROUP_IR    4   1  2"), std::string::npos) << block;
  std::ofstream("y.smb") << "TITLE P21/c at Y\nSPGR P 1 21/c 1\n" << block << "KVEC 0.0 0.5 0.0 Y\nATOM Fe Fe 0.1 0.2 0.3\n";
  o.stdin_file = "/dev/null";
  o.stdout_file = (dir_ / "modana.txt").string();
  const osys::Run_Result m = osys::Run({MODANA_PROGRAM, "y"}, o);
  ASSERT_TRUE(m.started);
  EXPECT_EQ(m.exit_status, 0) << Slurp(dir_ / "modana.txt");
  const std::string mdo = Slurp("y.mdo");
  EXPECT_NE(mdo.find("LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"), std::string::npos) << mdo;
  EXPECT_NE(mdo.find("SG_SYMM: -x,y+1/2,-z+1/2\nIRREPR#1(Y1):    0  1 -1  0\n"), std::string::npos) << mdo;
}
#endif

}  // namespace
