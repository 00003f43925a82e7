// The irreps tables on a small file of ours: loading, the constants, the space-group
// index, compact symbols, refused files and the written tables read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text/fixed_text.h"
#include "tools/irreps/pir_tables.h"

using namespace modanaw;
namespace fs = std::filesystem;

namespace {
// Test names such as "back" or "empty" are relative, so moving to gtest's temporary folder keeps
// the written files out of the folder the tests start in.
struct Own_Folder : ::testing::Environment {
  void SetUp() override { fs::current_path(::testing::TempDir()); }
};
// Registered while the globals are initialised, before any test runs; gtest owns the object and
// deletes it, so the pointer must not be deleted here.
const auto* const own_folder = ::testing::AddGlobalTestEnvironment(new Own_Folder);

const std::string Data_Dir = std::string(RVS_TEST_DATA) + "/";

// The reader is given a folder with its closing slash, so that is what comes back. The three
// header lines go in front of each text, and the temporary stream closes the file before the
// return.
std::string Write_Dir(const std::string& name, const std::string& text) {
  fs::create_directories(name);
  std::ofstream(name + "/PIR_data.txt") << "h1\nh2\nh3\n" << text;
  return name + "/";
}
}  // namespace

TEST(Pir_Tables, Loads_Our_Blocks) {
  std::string msg;
  ASSERT_TRUE(pir_data_read(&Data_Dir, msg)) << msg;
  const Pir_Tables& t = Pir();
  EXPECT_TRUE(t.loaded);
  EXPECT_EQ(t.irrep_group_symbol[10], "P-1       ");
  EXPECT_EQ(t.irrep_label[10], "GM1-    ");
  EXPECT_EQ(t.irrep_nops[10], 2);
  // The pool holds the index of a constant, not its value; the constants test goes from index to
  // value and back.
  EXPECT_EQ(t.pir_matrix_pool[t.irrep_matstart[10][1]], 3);   // -1
  EXPECT_EQ(t.irrep_nops[2], 0);                               // not in the file
  EXPECT_TRUE(t.irrep_kfixed[1]);
  EXPECT_FALSE(t.irrep_kfixed[40]);                            // a line of k-vectors
  EXPECT_EQ(t.irrep_extra_translation[40][0][3], 1);
  EXPECT_EQ(t.irrep_aux[1000], 7);
  EXPECT_EQ(t.irrep_kstart[1000], 81);                         // pools in file order
  // Four consecutive entries belong to this matrix. The 8 among them is the index that the
  // constants test ties to 0.8660253882408142.
  const int m = t.irrep_matstart[1000][1];
  EXPECT_EQ(t.pir_matrix_pool[m], 5);
  EXPECT_EQ(t.pir_matrix_pool[m + 1], 9);
  EXPECT_EQ(t.pir_matrix_pool[m + 2], 8);
  EXPECT_EQ(t.pir_matrix_pool[m + 3], 5);
  // written back and read again: the same tables
  fs::create_directories("back");
  ASSERT_TRUE(pir_data_write(msg, "back/PIR_data.txt")) << msg;
  // A copy is needed because t refers to the shared tables, which the next read replaces;
  // comparing with t would compare them with themselves.
  const Pir_Tables before = t;
  const std::string back = "back/";
  ASSERT_TRUE(pir_data_read(&back, msg)) << msg;
  EXPECT_EQ(Pir().irrep_label, before.irrep_label);
  EXPECT_EQ(Pir().irrep_matstart, before.irrep_matstart);
  EXPECT_EQ(Pir().pir_matrix_pool, before.pir_matrix_pool);
  EXPECT_EQ(Pir().pir_kvector_pool, before.pir_kvector_pool);
  EXPECT_EQ(Pir().irrep_extra_translation, before.irrep_extra_translation);
}

TEST(Pir_Tables, Constants_And_Matching) {
  // Mode 1 goes from index to value, mode 2 from value to index.
  uint8_t idx = 8;
  double x = 0;
  ASSERT_TRUE(pir_data_constant(1, idx, x));
  EXPECT_EQ(x, 0.8660253882408142);
  for (double v : {0.86603, 0.8661}) {
    // Reset in each round, so that an index left by the round before cannot pass for a match.
    idx = 0;
    ASSERT_TRUE(pir_data_constant(2, idx, v));
    EXPECT_EQ(idx, 8);
  }
  // This is about 0.00017 from the stored constant and is refused, while 0.8661, about 0.00007
  // away, still matches.
  double off = 0.8662;
  EXPECT_FALSE(pir_data_constant(2, idx, off));
}

TEST(Pir_Tables, Group_Index_And_Compact_Symbols) {
  // First and last irrep number of a group, both included: group 1 ends at 9 and group 2 starts at
  // 10, the P-1 irrep checked in the first test.
  EXPECT_EQ(pir_group_irreps(1), (std::array<int, 2>{1, 9}));
  EXPECT_EQ(pir_group_irreps(2), (std::array<int, 2>{10, 26}));
  EXPECT_EQ(pir_group_irreps(230)[1], 10294);
  EXPECT_EQ(pir_group_symbol(136), "P4_2/mnm  ");
  // Blanks separate the axes, which decides where a screw axis is marked: "42 21 2" gives 4_2,
  // 2_1, 2, but "4 21 2" gives 4, 2_1, 2.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"P 42/m n m", "P4_2/mnm"}, {"P 42 21 2", "P4_22_12"}, {"P 61 2 2", "P6_122"}, {"F d -3 m", "Fd-3m"},
               {"P -4 21 m", "P-42_1m"},   {"P 4 21 2", "P42_12"},    {"P42/mnm", "P4_2/m"}};
  for (const Case& c : cases) EXPECT_EQ(pir_data_compact_symbol(c.in), ftext::Fixed(c.out, 10)) << c.in;
}

// Files the tables cannot take are refused with a message and leave them unloaded.
TEST(Pir_Tables, Refused_Files) {
  std::string msg;
  const std::string none = "nowhere/";
  EXPECT_FALSE(pir_data_read(&none, msg));
  EXPECT_NE(msg.find("cannot be opened"), std::string::npos);
  EXPECT_FALSE(Pir().loaded);
  // The first number after the label is the dimension, the fourth the count of k-vectors and the
  // fifth that of operators. The "short" block has dimension 2 and so needs four matrix entries,
  // but gives two.
  struct Case {
    const char* name;
    const char* text;
    const char* why;
  } cases[] = {
      {"number", "20000 0 \"P1\" \"X\" 1 1 1 1 0\n 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n", "irrep number 20000"},
      {"ops", "5 0 \"P1\" \"X\" 1 1 1 1 49\n 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n", "49 operators"},
      {"dim", "5 0 \"P1\" \"X\" 60 1 1 1 1\n", "dimension 60"},
      {"nk", "5 0 \"P1\" \"X\" 3 1 1 2 1\n", "2 k-vectors for dimension 3"},
      {"byte", "5 0 \"P1\" \"X\" 1 1 1 1 0\n 0 0 0 200 0 0 0 0 0 0 0 0 0 0 0 0\n", "outside -128..127"},
      {"constant", "5 0 \"P1\" \"X\" 1 1 1 1 1\n 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n 0.8662\n",
       "value of x not found"},
      {"short", "5 0 \"P1\" \"X\" 2 1 1 1 1\n 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n 1 0\n",
       "ends inside an irrep matrix"},
  };
  for (const Case& c : cases) {
    const std::string dir = Write_Dir(c.name, c.text);
    EXPECT_FALSE(pir_data_read(&dir, msg)) << c.name;
    EXPECT_NE(msg.find(c.why), std::string::npos) << c.name << ": " << msg;
    EXPECT_FALSE(Pir().loaded);
    // Cases numbered 5 can fail after their operator count was read, as "constant" and "short" do
    // with a count of 1; none of it may remain.
    EXPECT_EQ(Pir().irrep_nops[5], 0);
  }
  // only the three header lines: nothing loaded, no error
  const std::string empty = Write_Dir("empty", "");
  EXPECT_TRUE(pir_data_read(&empty, msg)) << msg;
  EXPECT_EQ(Pir().irrep_nops[1], 0);
  EXPECT_EQ(Pir().irrep_label[1], "        ");
}
