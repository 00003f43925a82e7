// The magnetic symmetry calculator driven by scripted events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/kit/headless.h"
#include "platform/os/os.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "tools/torvane/torvane_window.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

struct Torvane : ::testing::Test {
  fs::path dir, old;
  void SetUp() override {
    osys::Set_Env("RIVANO", RVS_SUITE_DIR);
    dir = fs::temp_directory_path() /
          ("torvane_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // Runs the program on a script (Exit appended); returns the transcript.
  std::string Run(const std::string& script, int status = 0) {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script(script + "push 102 1055\n");
    EXPECT_EQ(torvane::Run_Torvane(), status);
    return kit::headless::Transcript();
  }
};

bool Has(const std::string& t, const std::string& s) { return t.find(s) != std::string::npos; }

// Go by symbol and by number, a rejected symbol keeping the group, the operators of Pn'ma'
// (elements and time reversal as the magnetic database of pymatgen gives them) and the
// full information of the number in field 1011.
TEST_F(Torvane, GroupOperatorsAndFullInformation) {
  std::string t = Run("field 102 1001 Pn'ma'\npush 102 1009\npush 102 1006\n"
                      "field 102 1001 Qx\npush 102 1009\n"
                      "field 102 1011 0\npush 102 1002\nfield 102 1011 1652\npush 102 1002\n"
                      "field 102 1011 546\nfield 102 1043 a, b, c; 0, 0, 0\npush 102 1002\n");
  EXPECT_EQ(torvane::Current_Group().Shubnikov_Number, 546);
  EXPECT_EQ(torvane::Current_Group().Multip, 8);
  // Beside the database number, the BNS number; the magnetic point group and the
  // transformation to the standard setting are filled in.
  EXPECT_TRUE(Has(t, "put 102 1011 546\nput 102 1059 \"62.448\"\nput 102 1017 \"Pn'ma'\"\nput 102 1030 \"m'mm'\"\n"
                     "put 102 1023 \"a,b,c;0,0,0\"\nput 102 1021 \"Pn'ma'\"\nput 102 1005 \"Orthorhombic\""))
      << t;
  EXPECT_TRUE(Has(t, "put 102 1025 8\nput 102 1028 \"Centrosymmetric, -1@the origin\""));
  // the listing: heading, two empty lines, then one line per operator
  EXPECT_TRUE(Has(t, "Symbols of Group: Pn'ma'\\r\\n ======"));
  EXPECT_TRUE(Has(t, "=\\r\\n\\r\\n\\r\\nSymmOp   1:  x,y,z, 1                       Symbol: 1\\r\\n"));
  EXPECT_TRUE(Has(t, "SymmOp   4:  x,-y+1/2,z, 1                  Symbol: m x,1/4,z\\r\\n"));
  EXPECT_TRUE(Has(t, "SymmOp   5:  x+1/2,-y+1/2,-z+1/2,-1         Symbol: 2' (1/2,0,0) x,1/4,1/4\\r\\n"));
  EXPECT_TRUE(Has(t, "SymmOp   8:  x+1/2,y,-z+1/2,-1              Symbol: a' x,y,1/4\"")) << t;
  // the rejected symbol: the library's message, the group shown again unchanged
  const std::size_t bad = t.find("<- field 102 1001 Qx");
  ASSERT_NE(bad, std::string::npos);
  EXPECT_TRUE(Has(t.substr(bad), "put 102 1011 546"));
  EXPECT_NE(t.find("Error Message", bad), std::string::npos);
  // numbers outside 1..1651, then 546 with a setting typed with blanks (read as typed)
  const std::size_t n0 = t.find("<- field 102 1011 0"), n1 = t.find("<- field 102 1011 1652"),
                    n2 = t.find("<- field 102 1011 546");
  EXPECT_NE(t.substr(n0, n1 - n0).find("Bad Magnetic Space Group Number"), std::string::npos);
  EXPECT_NE(t.substr(n1, n2 - n1).find("Bad Magnetic Space Group Number"), std::string::npos);
  EXPECT_EQ(t.substr(n0, n2 - n0).find("put 102 1036"), std::string::npos);
  EXPECT_TRUE(Has(torvane::Output_Text(), "\r\n Full information on Magnetic Space Group: 62.448      \r\n =========="));
  EXPECT_TRUE(Has(torvane::Output_Text(), "Wyckoff site #  2:    4   4c\r\n   #  1: (x,1/4,z;0,v,0)\r\n"));
}

// Numbers outside the database on Go! are the library's to refuse; the OG description of a
// type-4 group in the full information.
TEST_F(Torvane, GoRefusalsAndTheOgDescription) {
  for (const char* n : {"0", "1652", "-3"}) {
    const std::string t = Run(std::string("field 102 1001 ") + n + "\npush 102 1009\n");
    EXPECT_TRUE(Has(t, "Error Message")) << n;
    EXPECT_EQ(torvane::Current_Group().Shubnikov_Number, 0);
  }
  Run("field 102 1001 P_a2_1/c\npush 102 1009\nfield 102 1054 1\npush 102 1002\n");
  EXPECT_EQ(torvane::Current_Group().Shubnikov_Number, 87);
  EXPECT_TRUE(Has(torvane::Output_Text(), " Full information on Magnetic Space Group: 14.80"));
  EXPECT_TRUE(Has(torvane::Output_Text(), "Opechowski-Guccione Description")) << torvane::Output_Text();
  EXPECT_TRUE(Has(torvane::Output_Text(), "Number of OG Wyckoff positions:"));
  EXPECT_FALSE(Has(torvane::Output_Text(), "Number of BNS Wyckoff positions:"));   // the OG positions only
  Run("field 102 1011 87\npush 102 1002\n");
  EXPECT_TRUE(Has(torvane::Output_Text(), "Number of BNS Wyckoff positions:"));
}

// The BNS family 14 holds ten groups (five of type 4, each with its OG-BNS line), the OG
// family six; a symbol of no group gives the heading alone; an empty field is refused.
TEST_F(Torvane, FamilyListings) {
  std::string t = Run("push 102 1008\nfield 102 1001 14\npush 102 1008\n");
  EXPECT_TRUE(Has(t, "The symbol of a Crystallographic Space Group must be given!"));
  const std::string bns = torvane::Output_Text();
  EXPECT_TRUE(Has(bns, "  #   1 -> Group Number:   82 BNS: 14.75        P2_1/c          OG: 14.1.86      P2_1/c            Type:1\r\n"));
  EXPECT_TRUE(Has(bns, "  #   8 -> Group Number:   89 BNS: 14.82        P_c2_1/c        OG: 11.7.65      P_2c2_1/m'        Type:4\r\n"
                       "           OG-BNS transformation: (0,0,1/2; a,b,2c)\r\n"));
  EXPECT_TRUE(Has(bns, "#  10 -> Group Number:   91"));
  EXPECT_FALSE(Has(bns, "#  11"));
  Run("field 102 1001 P2_1/c\npush 102 1026\n");
  const std::string og = torvane::Output_Text();
  EXPECT_TRUE(Has(og, " List of the OG Family of Magnetic Space Group: P2_1/c\r\n"));
  EXPECT_TRUE(Has(og, "  #   6 -> Group Number:   87 BNS: 14.80        P_a2_1/c        OG: 14.6.91      P_2a2_1/c         Type:4"));
  EXPECT_FALSE(Has(og, "#   7"));
  Run("field 102 1001 Zz9\npush 102 1008\n");
  EXPECT_EQ(torvane::Output_Text(), "\r\n List of the BNS Family of Magnetic Space Group: Zz9\r\n " + std::string(56, '=') + "\r\n\r\n");
}

// The selection dialog: Triclinic with all types lists groups 1 to 7; Cancel still lists
// what the buttons say (type 2: P11' and P-11').
TEST_F(Torvane, GroupsOfACrystalSystem) {
  Run("push 102 1004\npush 103 1\n");
  const std::string all = torvane::Output_Text();
  EXPECT_TRUE(Has(all, " List of Magnetic Space Group of all types for Crystal System: Triclinic"));
  EXPECT_TRUE(Has(all, "  #   7 -> Number:    7 BNS: 2.7"));
  EXPECT_FALSE(Has(all, "#   8"));
  Run("push 102 1004\nfield 103 1047 1\npush 103 2\n");
  EXPECT_EQ(torvane::Output_Text(),
            "\r\n List of Magnetic Space Group of type: 2 for Crystal System: Triclinic   \r\n " + std::string(71, '=') +
                "\r\n\r\n  #   1 -> Number:    2 BNS: 1.2          P11'            OG: 1.2.2        P11'            Type:2\r\n"
                "  #   2 -> Number:    5 BNS: 2.5          P-11'           OG: 2.2.5        P-11'           Type:2\r\n");
  // every orthorhombic group: longer than a text field holds, so cut at its 65500 characters
  Run("push 102 1004\nfield 103 1032 1\npush 103 1\n");
  EXPECT_LE(torvane::Output_Text().size(), 65500u);
  EXPECT_GT(torvane::Output_Text().size(), 65400u);
  EXPECT_TRUE(Has(torvane::Output_Text(), "  #   1 -> Number:   99 BNS: 16.1"));
  Run("push 102 1004\nfield 103 1039 1\nfield 103 1053 1\npush 103 1\n");
  EXPECT_TRUE(Has(torvane::Output_Text(), "type: 4 for Crystal System: Cubic"));
  EXPECT_TRUE(Has(torvane::Output_Text(), "OG-BNS transformation:"));
}

// The groups of each crystal system and magnetic type: as many as pymatgen's magnetic
// database holds for the same BNS families (types 1 to 4 in the columns).
TEST_F(Torvane, GroupCountsOfEverySystemAndType) {
  const int systems[7] = {1029, 1031, 1032, 1034, 1037, 1038, 1039}, types[4] = {1046, 1047, 1052, 1053};
  const int counts[7][4] = {{2, 2, 1, 2},     {13, 13, 25, 40}, {59, 59, 213, 231}, {68, 68, 268, 166},
                            {25, 25, 33, 25}, {27, 27, 83, 27}, {36, 36, 51, 26}};
  std::string script;
  for (int sys : systems)
    for (int type : types)
      script += "push 102 1004\nfield 103 " + std::to_string(sys) + " 1\nfield 103 " + std::to_string(type) + " 1\npush 103 1\n";
  const std::string t = Run(script);
  std::size_t at = 0;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 4; ++j) {
      at = t.find("<- push 102 1004", at + 1);
      ASSERT_NE(at, std::string::npos);
      const std::size_t end = t.find("<- push 102 1004", at + 1);
      const std::string listing = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
      int n = 0;
      for (std::size_t p = listing.find("-> Number:"); p != std::string::npos; p = listing.find("-> Number:", p + 1)) ++n;
      EXPECT_EQ(n, counts[i][j]) << "system " << i + 1 << " type " << j + 1;
    }
}

// The orbit of a general position of Pn'ma' with its moment: positions and moments as
// pymatgen's operators carry (0.1, 0.2, 0.3) and (1, 2, 3); the hint text is refused.
TEST_F(Torvane, OrbitWithMoments) {
  std::string t = Run("push 102 1040\nfield 102 1001 Pn'ma'\npush 102 1009\nfield 102 1042 0.1 0.2 0.3 1 2 3\npush 102 1040\n");
  EXPECT_TRUE(Has(t, "The coordinates in (x,y,z)-field are not correct!"));
  const std::string o = torvane::Output_Text();
  const char* rows[] = {"  0.100000  0.200000  0.300000  M=   1.000000  2.000000  3.000000",
                        "  0.900000  0.700000  0.700000  M=  -1.000000  2.000000 -3.000000",
                        "  0.900000  0.800000  0.700000  M=   1.000000  2.000000  3.000000",
                        "  0.100000  0.300000  0.300000  M=  -1.000000  2.000000 -3.000000",
                        "  0.600000  0.300000  0.200000  M=  -1.000000  2.000000  3.000000",
                        "  0.400000  0.800000  0.800000  M=   1.000000  2.000000 -3.000000",
                        "  0.400000  0.700000  0.800000  M=  -1.000000  2.000000  3.000000",
                        "  0.600000  0.200000  0.200000  M=   1.000000  2.000000 -3.000000"};
  for (const char* r : rows) EXPECT_TRUE(Has(o, r)) << r << "\n" << o;
  EXPECT_TRUE(Has(o, "  8: "));
  EXPECT_FALSE(Has(o, "  9: "));
  // a moment on the mirror site 4c is held along b
  Run("field 102 1001 546\npush 102 1009\nfield 102 1042 0.1 0.25 0.3 1 2 3\npush 102 1040\n");
  EXPECT_TRUE(Has(torvane::Output_Text(), "  1:   0.100000  0.250000  0.300000  M=   0.000000  2.000000  0.000000"))
      << torvane::Output_Text();
}

// The metrics: the checks of the cell fields, a setting with blanks taken as the standard
// one, and a cyclic setting transforming the cell.
TEST_F(Torvane, MetricsAndItsChecks) {
  struct Case {
    const char* axes;
    const char* angles;
    const char* setting;
    const char* expect;   // in the transcript after the push, or "" for no report
  } cases[] = {
      {"", "90 90 90", "a,b,c;0,0,0", "The unit cell parameters must be given"},
      {"4 5", "90 90 90", "a,b,c;0,0,0", "Bad unit cell parameters!"},
      {"4 5 6", "90 x 90", "a,b,c;0,0,0", "Bad unit cell angles!"},
      {"4 5 6", "", "a,b,c;0,0,0", ""},
      {"4 5 6", "90 90 90", "a , b, c ; 0,0,0", "a =       4.0000      b =       5.0000      c =       6.0000"},
      {"4 5 6", "90 90 90", "b,c,a;0,0,0", "a =       5.0000      b =       6.0000      c =       4.0000"},
      {"4 5 6", "90 90 90", "a,b,q", "a =       4.0000      b =       5.0000"},
  };
  for (const Case& c : cases) {
    std::string s = "field 102 1045 " + std::string(c.axes) + "\nfield 102 1048 " + c.angles + "\nfield 102 1043 " + c.setting +
                    "\npush 102 1051\n";
    const std::string t = Run(s);
    const std::string after = t.substr(t.find("<- push 102 1051"));
    if (*c.expect == 0) EXPECT_FALSE(Has(after, "put 102 1036")) << after;
    else EXPECT_TRUE(Has(after, c.expect)) << c.axes << " | " << c.setting << "\n" << after;
  }
  // an empty setting is put back as the standard one
  const std::string t = Run("field 102 1045 4 4 4\nfield 102 1048 90 90 90\nfield 102 1043\npush 102 1051\n");
  EXPECT_TRUE(Has(t, "put 102 1043 \"a,b,c;0,0,0\""));
  EXPECT_TRUE(Has(torvane::Output_Text(), "a*=     0.250000"));
}

// The log: checked, then Symbol Operators is logged at once; the BNS family and the group
// list add nothing; the file is whole after each record.
TEST_F(Torvane, LogFile) {
  Run("field 102 1001 546\npush 102 1009\nfield 102 1027 1\npush 102 1006\nfield 102 1001 14\npush 102 1008\n"
      "push 102 1004\npush 103 1\npush 102 1026\nfield 102 1027 0\npush 102 1006\n");
  const std::string log = Read(dir / "Magdot.txt");
  EXPECT_EQ(log.rfind("  ---------------------------------------------\n        Output of the program Torvane\n"
                      "     (Version: 1.0, December 2016, Rivano)\n  ---------------------------------------------\n\n\r\n"
                      " Full List of Symmetry Operators and Symbols of Group: Pn'ma'",
                      0),
            0u)
      << log;
  EXPECT_EQ(log.find("BNS Family"), std::string::npos);
  EXPECT_EQ(log.find("Crystal System"), std::string::npos);
  EXPECT_NE(log.find("OG Family"), std::string::npos);
  EXPECT_EQ(log.find("Symbols of Group"), log.rfind("Symbols of Group"));   // the last one, unchecked, is not logged
  EXPECT_FALSE(fs::exists(dir / "Magdot.txt.tmp"));
}

// Without the database the program says why and ends non-zero.
TEST_F(Torvane, NoDatabase) {
  osys::Set_Env("RIVANO", (dir / "nowhere").string());
  const std::string t = Run("", 1);
  EXPECT_TRUE(Has(t, "Error Message")) << t;
  osys::Set_Env("RIVANO", RVS_SUITE_DIR);
}

}  // namespace

namespace {

// The magnetic point group from the BNS symbol: screw axes and glides drop their
// translations, primes stay; grey groups keep their 1'; a black-white lattice gives the
// grey group of the family.
TEST(MagneticPointGroup, FromTheBnsSymbol) {
  struct Case {
    const char* bns;
    int type;
    const char* point_group;
  } cases[] = {
      {"P4_2'/mnm'", 3, "4'/mmm'"}, {"Pn'ma'", 3, "m'mm'"},   {"P4_2/mnm1'", 2, "4/mmm1'"},
      {"Fd-3m'", 3, "m-3m'"},       {"Ia-3d", 1, "m-3m"},     {"P6_3'/m'mc'", 3, "6'/m'mm'"},
      {"P_C2_1", 4, "21'"},         {"C_ac", 4, "m1'"},       {"P_a2_1/c", 4, "2/m1'"},
      {"P-4'2_1m'", 3, "-4'2m'"},   {"R-3c", 1, "-3m"},       {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gemlat::Magnetic_Point_Group_Symbol(c.bns, c.type), c.point_group) << c.bns;
}

// P4_2'/mnm' by its symbol: database number, BNS number and point group side by side.
TEST_F(Torvane, TheBnsNumberAndPointGroupOfAGroupBySymbol) {
  const std::string t = Run("field 102 1001 P4_2'/mnm'\npush 102 1009\n");
  EXPECT_TRUE(Has(t, "put 102 1059 \"136.499\"")) << t;
  EXPECT_TRUE(Has(t, "put 102 1030 \"4'/mmm'\"")) << t;
}

}  // namespace

namespace {

// Without RIVANO the database is found in the installed data beside the programs (here the
// suite's data folder, the parent of a programs' folder "bin").
TEST_F(Torvane, WorksWithoutRivanoFromTheInstalledData) {
  ::unsetenv("RIVANO");
  osys::Set_Executable_Folder(std::string(RVS_SUITE_DIR) + "/bin");
  gemlat::Free_Magnetic_Database();
  const std::string t = Run("field 102 1001 Pn'ma'\npush 102 1009\n");
  osys::Set_Executable_Folder("");
  EXPECT_EQ(torvane::Current_Group().Shubnikov_Number, 546) << t;
  EXPECT_FALSE(Has(t, "RIVANO")) << t;
}

}  // namespace
