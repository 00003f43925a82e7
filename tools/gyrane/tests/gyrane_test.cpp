// The space-group symmetry calculator driven by scripted events. The operators, orbits,
// Wyckoff positions and reflection conditions of Pnma were checked against cctbx.
#include <gtest/gtest.h>

#include "platform/kit/headless.h"
#include "tools/gyrane/gyrane_listings.h"
#include "tools/gyrane/gyrane_window.h"

namespace {

std::string Drive(const std::string& script) {
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script(script + "close 0\n");
  EXPECT_EQ(gyrane::Run_Gyrane(), 0);
  return kit::headless::Transcript();
}

bool Has(const std::string& t, const std::string& s) { return t.find(s) != std::string::npos; }

// Go with Pnma: the fields, the operator grid of every radio choice, the operator listing
// without a heading, and the radio change refreshing the grid at once.
TEST(Gyrane, GroupFieldsGridAndOperators) {
  std::string t = Drive("push 102 1009\nfield 102 1008 P n m a\npush 102 1009\npush 102 1006\n");
  EXPECT_TRUE(Has(t, "<- push 102 1009\n<- field 102 1008"));   // an empty symbol does nothing
  EXPECT_TRUE(Has(t, "put 102 1023 62\nput 102 1026 \"P n m a\"\nput 102 1027 \"-P 2ac 2n\""));
  EXPECT_TRUE(Has(t, "put 102 1024 4\nput 102 1025 8\nput 102 1028 \"Centric (-1 at origin)\""));
  const std::string& o = gyrane::Output_Text();
  EXPECT_EQ(o.rfind("SymmOp   1:  x,y,z                          Symbol: 1\r\n", 0), 0u) << o;
  EXPECT_TRUE(Has(o, "SymmOp   6:  -x+1/2,y+1/2,z+1/2             Symbol: n (0,1/2,1/2) 1/4,y,z\r\n"));
  EXPECT_TRUE(Has(o, "SymmOp   8:  x+1/2,y,-z+1/2                 Symbol: a x,y,1/4"));
  EXPECT_NE(o.substr(o.size() - 2), "\r\n");
  ASSERT_EQ(gyrane::Grid_Shown().size(), 8u);
  EXPECT_EQ(gyrane::Grid_Shown()[1].label, "  2");
  EXPECT_EQ(gyrane::Grid_Shown()[1].text.substr(0, 20), "x+1/2,-y+1/2,-z+1/2 ");
  // Reduced set: four rows of operators, two blank rows in state 2
  Drive("field 102 1008 62\npush 102 1009\nfield 102 1046 1\n");
  ASSERT_EQ(gyrane::Grid_Shown().size(), 6u);
  EXPECT_EQ(gyrane::Grid_Shown()[3].state, 1);
  EXPECT_EQ(gyrane::Grid_Shown()[4].label, " ");
  EXPECT_EQ(gyrane::Grid_Shown()[5].state, 2);
  // No centring: twice the reduced set of a centric group, the reduced set of P 21 21 21
  Drive("field 102 1008 P n m a\npush 102 1009\nfield 102 1047 1\npush 102 1006\n");
  EXPECT_EQ(gyrane::Grid_Shown().size(), 8u);
  EXPECT_TRUE(Has(gyrane::Output_Text(), "SymmOp   8:"));
  Drive("field 102 1047 1\nfield 102 1008 P 21 21 21\npush 102 1009\n");
  EXPECT_EQ(gyrane::Grid_Shown()[3].label, "  4");
  EXPECT_EQ(gyrane::Grid_Shown()[4].state, 2);
}

// Wyckoff positions listed from the last orbit to the first, one with four texts on two
// lines; reflection conditions; a group without special orbits shows an empty text.
TEST(Gyrane, WyckoffAndReflectionConditions) {
  Drive("field 102 1008 P n m a\npush 102 1009\npush 102 1002\n");
  EXPECT_EQ(gyrane::Output_Text(),
            "Special Wyckoff Positions for P n m a\r\n"
            "    Multp    Site           Representative Coordinates (centring translations excluded)\r\n"
            "      4       c              x,1/4,z             x+1/2,1/4,-z+1/2    -x,3/4,-z\r\n"
            "                             -x+1/2,3/4,z+1/2\r\n"
            "      4       b              0,0,1/2             1/2,1/2,0           0,1/2,1/2\r\n"
            "                             1/2,0,0\r\n"
            "      4       a              0,0,0               1/2,1/2,1/2         0,1/2,0\r\n"
            "                             1/2,0,1/2\r\n");
  Drive("field 102 1008 P n m a\npush 102 1009\npush 102 1039\n");
  EXPECT_TRUE(Has(gyrane::Output_Text(), "(  0  k  l)   k+l=2n : (100) glide plane"));
  EXPECT_TRUE(Has(gyrane::Output_Text(), "(h 0 0)      h=2n : screw axis // [100]"));
  // P 1 21/c 1 has its 21 along b; its 00l condition comes from the c glide.
  Drive("field 102 1008 P 1 21/c 1\npush 102 1009\npush 102 1039\n");
  EXPECT_TRUE(Has(gyrane::Output_Text(), "(0 k 0)      k=2n : screw axis // [010]"));
  EXPECT_TRUE(Has(gyrane::Output_Text(), "(0 0 l)      l=2n : no screw axis: from the glide planes or the centring"));
  EXPECT_FALSE(Has(gyrane::Output_Text(), "(0 0 l)      l=2n : screw axis"));
  // The full symbol of a setting lists the orbits of its short symbol (the same Hall group).
  Drive("field 102 1008 P 1 21/c 1\npush 102 1009\npush 102 1002\n");
  EXPECT_EQ(gyrane::Output_Text(),
            "Special Wyckoff Positions for P 1 21/c 1\r\n"
            "    Multp    Site           Representative Coordinates (centring translations excluded)\r\n"
            "      2       d              1/2,0,1/2           1/2,1/2,0\r\n"
            "      2       c              0,0,1/2             0,1/2,0\r\n"
            "      2       b              1/2,0,0             1/2,1/2,1/2\r\n"
            "      2       a              0,0,0               0,1/2,1/2\r\n");
  Drive("field 102 1008 P 1\npush 102 1009\npush 102 1002\n");
  EXPECT_EQ(gyrane::Output_Text(), "");
}

// Generators: the empty field's notice, a rejected list, then an accepted one shown
// normally; a non-standard setting applied, a bad setting shown as the error and the
// standard group.
TEST(Gyrane, GeneratorsAndSettings) {
  std::string t = Drive("push 102 1004\nfield 102 1037 -x,y,-z;x+1/2,y+1/2,z;\npush 102 1004\n");
  EXPECT_TRUE(Has(t, "Give the generators, separated by \\\";\\\" !"));
  EXPECT_EQ(gyrane::Current_Group().Multiplicity, 4);
  EXPECT_TRUE(Has(gyrane::Output_Text(), "   Lattice centring vector #   1   (1/2,1/2,0)"));
  t = Drive("field 102 1037 x,y,q\npush 102 1004\nfield 102 1037 -x,-y,-z\npush 102 1004\n");
  EXPECT_TRUE(Has(t, "Error Message"));
  EXPECT_EQ(gyrane::Current_Group().Multiplicity, 2);
  t = Drive("field 102 1008 P 21/c\nfield 102 1043 c, a, b ; 0,0,0\npush 102 1009\n");
  EXPECT_TRUE(Has(gyrane::Output_Text(), "Setting: a'=c, b'=a, c'=b  -> Origin: (0,0,0)")) << gyrane::Output_Text();
  t = Drive("field 102 1008 P 21/c\nfield 102 1043 c,a,q\npush 102 1009\n");
  EXPECT_TRUE(Has(t, "Error Message"));
  EXPECT_TRUE(Has(gyrane::Output_Text(), "Setting: IT")) << gyrane::Output_Text();
}

// The generator line is cut at each ";", a blank after it beginning the next text; the
// blank remainder ends it; an eleventh text is left out.
TEST(Gyrane, SplitGenerators) {
  auto g = gyrane::Split_Generators("  -x,y,-z;x+1/2,y+1/2,z");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0], "-x,y,-z" + std::string(53, ' '));
  EXPECT_EQ(g[1].substr(0, 14), "x+1/2,y+1/2,z ");
  EXPECT_EQ(gyrane::Split_Generators("-x,y,-z;x+1/2,y+1/2,z;   "), g);
  EXPECT_EQ(gyrane::Split_Generators("a; b;c")[1].substr(0, 2), " b");
  std::string eleven;
  for (int i = 1; i <= 11; ++i) eleven += "t" + std::to_string(i) + ";";
  auto e = gyrane::Split_Generators(eleven);
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[9].substr(0, 4), "t10 ");
  EXPECT_TRUE(gyrane::Split_Generators("   ").empty());
}

// Orbit (as cctbx gives it) and metrics, with their checks.
TEST(Gyrane, OrbitAndMetrics) {
  std::string t = Drive("field 102 1008 P n m a\npush 102 1009\npush 102 1040\nfield 102 1042 0.1 0.2 0.3\npush 102 1040\n");
  EXPECT_TRUE(Has(t, "The coordinates in (x,y,z)-field are not correct!"));
  for (const char* p : {"0.100000  0.200000  0.300000", "0.100000  0.300000  0.300000", "0.400000  0.700000  0.800000",
                        "0.400000  0.800000  0.800000", "0.600000  0.200000  0.200000", "0.600000  0.300000  0.200000",
                        "0.900000  0.700000  0.700000", "0.900000  0.800000  0.700000"})
    EXPECT_TRUE(Has(gyrane::Output_Text(), p)) << p;
  EXPECT_FALSE(Has(gyrane::Output_Text(), "  9: "));
  t = Drive("field 102 1045\nfield 102 1048 90 90 90\npush 102 1051\n");
  EXPECT_FALSE(Has(t, "put 102 1036"));
  t = Drive("field 102 1045 4 4\nfield 102 1048 90 90 90\npush 102 1051\n");
  EXPECT_TRUE(Has(t, "Bad unit cell parameters!"));
  t = Drive("field 102 1045 4 5 6\nfield 102 1048 90 90 90\nfield 102 1043 c,a,b;0,0,0\npush 102 1051\n");
  EXPECT_TRUE(Has(gyrane::Output_Text(), "a =       6.0000      b =       4.0000      c =       5.0000")) << t;
  // a setting the library cannot read: its message, then the cell as typed
  t = Drive("field 102 1045 4 5 6\nfield 102 1048 90 90 90\nfield 102 1043 c,a,b\npush 102 1051\n");
  EXPECT_TRUE(Has(t, "Error Message"));
  EXPECT_TRUE(Has(gyrane::Output_Text(), "a =       4.0000      b =       5.0000      c =       6.0000"));
}

}  // namespace

namespace {

// The Exit button ends the program as the window's close box does, and the generators field
// is named by its label, as a user (and a script) reads it.
TEST(Gyrane, ExitButtonAndTheGeneratorsLabel) {
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script(
      "field \"Symmetry Calculator\" \"Generators, separated by semicolons\" -x,y,-z;x+1/2,y+1/2,z\n"
      "push \"Symmetry Calculator\" \"SG from Generators\"\npush \"Symmetry Calculator\" \"Exit\"\n");
  EXPECT_EQ(gyrane::Run_Gyrane(), 0);
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  EXPECT_TRUE(Has(kit::headless::Transcript(), "<- push \"Symmetry Calculator\" \"Exit\"\nwindow 0 close"))
      << kit::headless::Transcript();
}

}  // namespace
