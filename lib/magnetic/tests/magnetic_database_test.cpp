// The database loader: the shipped file, small synthetic databases for the record rules
// and the error paths, and the binary form.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cstdlib>

#include "lib/magnetic/magnetic_database.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/standard_rotations.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;
namespace fs = std::filesystem;

namespace {

// Labels and messages are compared with short literals, so outer blanks are cut first and the
// expected texts need no padding.
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

std::string Shipped() { return std::string(RVS_SUITE_DIR) + "/Docs/magnetic_data.txt"; }

// The 72 point-operator lines of the shipped file.
std::string Point_Op_Lines() {
  std::ifstream in(Shipped());
  std::string line, out;
  for (int i = 0; i < 72 && std::getline(in, line); ++i) out += line + "\n";
  return out;
}

// A P1 entry; "entry" can replace group g's text.
const char* kP1 =
    "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n1\n1 1 \"a\"\n"
    "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";

// Fixture for loader tests that work on global tables and on process-wide settings. SetUp frees
// the tables, so no test starts from what an earlier one loaded, and gives the test a scratch
// folder with a Docs subfolder, the place where the loader looks below RIVANO.
struct Database : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    Free_Magnetic_Database();
    // The process id keeps test processes running at the same time out of each other's folder.
    // Tests within one process reuse the name, which works because TearDown removes the folder.
    dir = fs::temp_directory_path() / ("rvs_magdb_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Docs");
  }
  void TearDown() override {
    Free_Magnetic_Database();
    fs::remove_all(dir);
    // Several tests unset RIVANO or point it into the scratch folder that was just removed, so it
    // is set back to the suite for whatever runs next.
    osys::Set_Env("RIVANO", RVS_SUITE_DIR);
  }
  // Writes a synthetic database (point operators of the shipped file, then groups) and
  // points RIVANO at it.
  void Write(const std::string& head, int special = 0, const std::string& entry = "", int groups = 1651) {
    std::ofstream out(dir / "Docs" / "magnetic_data.txt");
    out << head;
    // Groups count from 1, so special = 0 replaces none. The filler has the same group number and
    // label each time; the tests that expect success therefore rely on a group being identified by
    // its position in the file, not by the number in its entry. With groups = 1650 the last group
    // is missing.
    for (int g = 1; g <= groups; ++g) out << (g == special ? entry : std::string(kP1));
    // Closing flushes the stream before a reader opens the file; the text could otherwise still be
    // partly in the buffer.
    out.close();
    osys::Set_Env("RIVANO", dir.string());
  }
};

TEST_F(Database, ReadsTheShippedFile) {
  osys::Set_Env("RIVANO", RVS_SUITE_DIR);
  Read_Magnetic_Database();
  ASSERT_FALSE(Mag_Db_Error) << T(Mag_Db_Message);
  EXPECT_TRUE(Mag_Db_Allocated);
  const auto& g = Mag_Db_Group(35);
  EXPECT_EQ(T(g.Bns_Number_Label), "7.28");
  EXPECT_EQ(T(g.Og_Symbol), "P_2cm'");
  EXPECT_EQ(g.Magnetic_Type, 4);
  EXPECT_EQ(g.Og_Bns_Origin_Den, 1);
  EXPECT_EQ(T(Mag_Db_Group(1651).Bns_Number_Label), "230.149");
  // Point-operator symbols agree with the Seitz codes the reports use.
  const bool hex = Hexagonal_Setting;
  // Pass 0 checks the nonhexagonal operators and pass 1 the hexagonal ones. Get_Seitz_Symbol takes
  // no setting as an argument, so the global flag has to be switched before the calls.
  for (int pass = 0; pass < 2; ++pass) {
    Hexagonal_Setting = pass == 1;
    const int n = pass ? Mag_Db_Hex_Ops : Mag_Db_Nonhex_Ops;
    for (int k = 1; k <= n; ++k) {
      // Operator numbers start at 1 and the tables at 0, hence k - 1 here but plain k in the
      // symbol call.
      const auto& op = pass ? Hex_Point_Ops[k - 1] : Nonhex_Point_Ops[k - 1];
      EXPECT_EQ(Get_Seitz_Symbol(k, 1, {0, 0, 0}), "(" + T(op.Symbol) + "|0,0,0)") << pass << " " << k;
    }
  }
  // The flag is global and the fixture does not restore it, so the value saved before the loop is
  // put back here.
  Hexagonal_Setting = hex;
  // Reading again gives the same tables.
  const auto before = Mag_Db_Group(1500).Bns.Positions[0][3].Moment;
  // The value held in before is a copy, since auto drops references, so it remains usable when the
  // tables are filled a second time.
  Read_Magnetic_Database();
  EXPECT_FALSE(Mag_Db_Error);
  EXPECT_EQ(Mag_Db_Group(1500).Bns.Positions[0][3].Moment, before);
}

TEST_F(Database, LocatingTheFile) {
  // Without RIVANO and without installed data beside the programs: the message says where
  // the file belongs.
  ::unsetenv("RIVANO");
  // The folder bare has a bin but no Docs beside it, so the search relative to the programs must
  // fail as well as the one through RIVANO.
  std::filesystem::create_directories(dir / "bare" / "bin");
  osys::Set_Executable_Folder((dir / "bare" / "bin").string());
  Read_Magnetic_Database();
  EXPECT_TRUE(Mag_Db_Error);
  EXPECT_EQ(T(Mag_Db_Message),
            " => The magnetic data base magnetic_data.txt was not found! \r\n"
            "    It belongs in the Docs folder beside the programs of the suite,\r\n"
            "    or in the Docs folder of the folder that RIVANO names");
  EXPECT_FALSE(Mag_Db_Allocated);
  // A RIVANO of blanks must fail too. The executable folder still points at bare/bin, so no
  // installed data can step in.
  osys::Set_Env("RIVANO", "   ");
  Read_Magnetic_Database();
  EXPECT_TRUE(Mag_Db_Error);

  // A final separator is not doubled.
  const char s = osys::Separator();
  EXPECT_EQ(Magnetic_Database_Path(std::string("/suite") + s), Magnetic_Database_Path("/suite"));
  EXPECT_EQ(Magnetic_Database_Path("/suite"), std::string("/suite") + s + "Docs" + s + "magnetic_data.txt");

  // RIVANO now names a folder that does not exist. This is a different failure from having no
  // location at all: the message must give the full path that was tried.
  osys::Set_Env("RIVANO", (dir / "nowhere").string());
  Read_Magnetic_Database();
  EXPECT_TRUE(Mag_Db_Error);
  EXPECT_EQ(T(Mag_Db_Message), "     Error opening the data base: " + Magnetic_Database_Path((dir / "nowhere").string()));
  EXPECT_FALSE(Mag_Db_Allocated);
  // The installed layout, <prefix>/bin beside <prefix>/Docs, needs no RIVANO.
  ::unsetenv("RIVANO");
  std::filesystem::create_directories(dir / "prefix" / "bin");
  std::filesystem::create_directories(dir / "prefix" / "Docs");
  std::filesystem::copy_file(std::string(RVS_SUITE_DIR) + "/Docs/magnetic_data.txt",
                             dir / "prefix" / "Docs" / "magnetic_data.txt");
  // The loader has to go from prefix/bin to its sibling prefix/Docs. RIVANO is unset at this
  // point, so a successful read can't have come through it.
  osys::Set_Executable_Folder((dir / "prefix" / "bin").string());
  Read_Magnetic_Database();
  EXPECT_FALSE(Mag_Db_Error) << T(Mag_Db_Message);
  // TearDown restores RIVANO but not the executable folder, so the test resets that itself. The
  // checks above are EXPECTs, which do not leave the test early, so this line is reached even when
  // one of them fails.
  osys::Set_Executable_Folder("");
}

TEST_F(Database, RecordRules) {
  // Group 2: comments after values, an operator count of 0 on an empty line, a record
  // over two lines, a repeat count and a quoted text with a comma.
  const std::string g2 =
      "1 2 \"1.2\" 'P11''' 1 2 2 \"1.2.2\" \"P1,1'\"\n"
      "1   this is a comment\n"
      "0\n"
      "\n"
      "3\n"
      "1 0 0 1 0 1 0 1\n0 0 1 1\n"
      "1\n"
      "1 1 \"b\"\n"
      "3*0 1 1 3*0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
  // In the group 2 entry, 'P11''' is a single-quoted text whose doubled quote stands for one,
  // giving P11'. The last line expands through 3*0 to 22 values: 0 0 0 1 for numerators and
  // denominator, then two identity matrices of nine values. The empty line after the operator
  // count 0 is the operator record with nothing in it; it still takes up a line.
  Write(Point_Op_Lines(), 2, g2);
  Read_Magnetic_Database();
  ASSERT_FALSE(Mag_Db_Error) << T(Mag_Db_Message);
  const auto& e = Mag_Db_Group(2);
  EXPECT_EQ(e.Op_Count, 0);
  EXPECT_EQ(T(e.Bns_Symbol), "P11'");
  EXPECT_EQ(T(e.Og_Symbol), "P1,1'");
  EXPECT_EQ(e.Bns.Lattice_Count, 3);
  EXPECT_EQ(e.Bns.Lattice[2].Num, (Vec3i{0, 0, 1}));
  EXPECT_EQ(e.Sites[0].Letter, 'b');
  EXPECT_EQ(e.Bns.Positions[0][0].Den, 1);
  EXPECT_EQ(e.Bns.Positions[0][0].Xyz, (Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // Group 3 is ordinary filler again. Reading it correctly shows that the unusual group 2 entry
  // used up exactly its own lines.
  EXPECT_EQ(T(Mag_Db_Group(3).Bns_Symbol), "P1");

  // A type-4 entry whose OG block gives other site values: the OG values stand.
  const std::string g4 =
      "1 3 \"1.3\" \"P_S1\" 1 3 3 \"1.3.3\" \"P_2s1\"\n4\n1 0 0 0 1 0 0 0 2 0 0 0 1\n"
      "1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n1\n1 1 \"a\"\n0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n"
      "1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 2 1\n1\n1 7 \"q\"\n0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
  Write(Point_Op_Lines(), 3, g4);
  Read_Magnetic_Database();
  ASSERT_FALSE(Mag_Db_Error) << T(Mag_Db_Message);
  // Both blocks of a type-4 entry fill the same Sites list, and the OG block comes second.
  // Multiplicity goes from 1 to 7 and the letter from a to q.
  EXPECT_EQ(Mag_Db_Group(3).Sites[0].Multiplicity, 7);
  EXPECT_EQ(Mag_Db_Group(3).Sites[0].Letter, 'q');
  EXPECT_EQ(Mag_Db_Group(3).Og.Lattice[2].Num, (Vec3i{0, 0, 2}));
  EXPECT_EQ(Mag_Db_Group(3).Og_Bns_Matrix[2][2], 2);   // column by column in the file
}

TEST_F(Database, DamagedFiles) {
  // One damaged file: head replaces the point-operator lines, entry replaces the text of the given
  // group (0 for none), groups is the number of entries written, and message is a piece of text
  // the error must contain.
  struct Case {
    const char* what;
    std::string head;
    int group;
    std::string entry;
    int groups;
    const char* message;
  };
  std::string renumbered = Point_Op_Lines();
  // Two characters replace the two-character number field, so the rest of the line keeps its
  // columns.
  renumbered.replace(0, 2, " 2");
  std::string hex_renumbered = Point_Op_Lines();
  // The line after operator 48 is the first hexagonal one; its number becomes 7 where 1 is
  // expected.
  hex_renumbered.replace(hex_renumbered.find("\n", hex_renumbered.find("48 ")) + 1, 2, " 7");
  const std::string p = Point_Op_Lines();
  // Line 3 one value short (its record runs on into line 4), and a word for its last value.
  const std::size_t third = p.find('\n', p.find('\n') + 1) + 1, third_end = p.find('\n', third);
  const std::size_t last_value = p.find_last_of(' ', third_end - 1) + 1;
  std::string short_line = p, word = p;
  short_line.erase(last_value - 1, third_end - last_value + 1);
  word.replace(last_value, third_end - last_value, "x1");
  const Case cases[] = {
      {"a line one value short", short_line, 0, "", 1651,
       "Error in numbering of nonhexagonal point operators: operator 4 is numbered 5 at line 5 of "},
      {"a word where an integer stands", word, 0, "", 1651,
       "nonhexagonal point operators: line 3, 'x1' is no number, for value 12 of the record, an integer"},
      {"first operator numbered 2", renumbered, 0, "", 1651, "Error in numbering of nonhexagonal point operators"},
      {"hexagonal numbering", hex_renumbered, 0, "", 1651, "Error in numbering of hexagonal point operators"},
      {"short file", p, 0, "", 1650, "end of file"},
      {"too many operators", p, 5, "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n97\n", 1651, "operators 97"},
      {"negative site count", p, 5, "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n0\n\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n-1\n", 1651, "Wyckoff sites"},
      {"point index out of range", p, 5, "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n1\n49 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n0\n", 1651, "point operator 49"},
      {"hexagonal index beyond 24", p, 1300, "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n1\n25 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n0\n", 1651, "point operator 25"},
      {"zero denominator", p, 5, "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n1\n1 0 0 0 0 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n0\n", 1651, "zero denominator"},
      {"text where a number belongs", p, 5, "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\nx\n", 1651, "group 5"},
  };
  // The permitted operator index depends on the group: 49 is too high for group 5, while 25
  // already is for group 1300, which uses the 24 hexagonal operators. Several entries break off
  // right after the bad value, so the loader must report that value before it reads on.
  for (const Case& c : cases) {
    Write(c.head, c.group, c.entry, c.groups);
    Read_Magnetic_Database();
    EXPECT_TRUE(Mag_Db_Error) << c.what;
    // Messages also carry details such as the file path, so a characteristic part is searched for
    // instead of the whole text.
    EXPECT_NE(T(Mag_Db_Message).find(c.message), std::string::npos) << c.what << ": " << T(Mag_Db_Message);
  }
}

TEST_F(Database, BinaryFormRoundTrip) {
  osys::Set_Env("RIVANO", RVS_SUITE_DIR);
  Read_Magnetic_Database();
  ASSERT_FALSE(Mag_Db_Error);
  const std::string bin = (dir / "magnetic_data.bin").string();
  Write_Magnetic_Database_Binary(bin);
  ASSERT_FALSE(Mag_Db_Error) << T(Mag_Db_Message);
  // Size: 4176 bytes of point operators plus the group entries.
  std::uintmax_t size = 4176;
  for (int g = 1; g <= Mag_Db_Num_Groups; ++g) {
    const auto& e = Mag_Db_Group(g);
    auto block = [&](const Mag_Db_Description& d) {
      // Three 4-byte counts, 24 bytes per operator (six values) and 16 per lattice vector (four
      // values). The operator count comes from the group, so both blocks of a type-4 entry have
      // equally many operators.
      std::uintmax_t b = 4 + 24 * e.Op_Count + 4 + 16 * d.Lattice_Count + 4;
      // Nine bytes are two 4-byte integers and the one-byte letter; 88 bytes are the 22 values of
      // an orbit position. An entry with one operator, three lattice vectors and one site with one
      // position has a block of 4 + 24 + 4 + 48 + 4 + 97 = 181 bytes.
      for (int j = 0; j < e.Site_Count; ++j) b += 9 + 88 * e.Sites[j].Orbit_Count;
      return b;
    };
    // Type 4 alone adds a second block, preceded by 13 values of 4 bytes: the nine matrix
    // elements, the origin and its denominator.
    size += 76 + block(e.Bns) + (e.Magnetic_Type == 4 ? 52 + block(e.Og) : 0);
  }
  EXPECT_EQ(fs::file_size(bin), size);
  // The entries are copied out because the global tables are freed before the binary file is read,
  // and the comparison needs both versions.
  std::vector<Mag_Db_Group_Entry> text_tables;
  for (int g = 1; g <= Mag_Db_Num_Groups; ++g) text_tables.push_back(Mag_Db_Group(g));
  Free_Magnetic_Database();
  Allocate_Magnetic_Database();
  Read_Magnetic_Database_Binary(bin);
  ASSERT_FALSE(Mag_Db_Error) << T(Mag_Db_Message);
  for (int g = 1; g <= Mag_Db_Num_Groups; ++g) {
    const auto& a = text_tables[g - 1];
    const auto& b = Mag_Db_Group(g);
    ASSERT_EQ(a.Bns_Symbol, b.Bns_Symbol) << g;
    ASSERT_EQ(a.Op_Count, b.Op_Count) << g;
    for (int j = 0; j < a.Site_Count; ++j)
      for (int i = 0; i < a.Sites[j].Orbit_Count; ++i) {
        ASSERT_EQ(a.Bns.Positions[j][i].Moment, b.Bns.Positions[j][i].Moment) << g;
        ASSERT_EQ(a.Bns.Positions[j][i].Num, b.Bns.Positions[j][i].Num) << g;
      }
    // The last OG operator is compared because a shift anywhere earlier in the operator list would
    // show up there.
    if (a.Magnetic_Type == 4) { ASSERT_EQ(a.Og.Ops.back().Trans_Num, b.Og.Ops.back().Trans_Num) << g; }
  }
  // A cut file ends as a failure.
  fs::resize_file(bin, size / 2);
  // Half the length cuts the file within the group data, so the read starts normally and must
  // notice the end on the way.
  Read_Magnetic_Database_Binary(bin);
  EXPECT_TRUE(Mag_Db_Error);
  Read_Magnetic_Database_Binary((dir / "missing.bin").string());
  EXPECT_TRUE(Mag_Db_Error);
  EXPECT_NE(T(Mag_Db_Message).find("missing.bin"), std::string::npos);
}

}  // namespace
