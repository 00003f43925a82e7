// The VESTA project file from the LMV_CMD instructions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/text/fixed_text.h"
#include "tools/valorac/vesta_file.h"

using namespace valorac;

namespace {
// A file that cannot be opened gives an empty string, so a missing project file shows up as failed
// searches in the caller.
std::string Read_All(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(Vesta_File, Bonds_Polyhedra_And_Box) {
  BV_Instructions ins;
  ins.BVEL_Map = true;
  ins.Title = ftext::Fixed("LITHIUM OXIDE", 256);
  // The keyword box is in lower case here while the others are in capitals, and its limits are
  // still expected under BOUND.
  ins.LMV_Lines = {ftext::Fixed("CONN Li O 0.0 2.4", 80), ftext::Fixed("POLY Li", 80),
                   ftext::Fixed("box -0.2 1.2 -0.2 1.2 0 1", 80), ftext::Fixed("CONN O O 0.0 2.9 POLY", 80)};
  std::string msg;
  // ASSERT ends the test on failure, before a file left in the working directory by an earlier run
  // could be read as this result.
  ASSERT_TRUE(Write_Vesta_Str_File("li2o", ins, 3, msg)) << msg;
  const std::string f = Read_All("li2o_str.vesta");
  // Searching backwards from position 0 can match only at the start, so this fixes the very first
  // lines of the file.
  EXPECT_EQ(f.rfind("#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n  LITHIUM OXIDE\n \nIMPORT_STRUCTURE\nli2o_gen.cif\n", 0), 0u)
      << f;
  EXPECT_NE(f.find("IMPORT_DENSITY 1\n+1.000000E+000 li2o_bvel.pgrid\n"), std::string::npos);
  EXPECT_NE(f.find("BOUND\n -0.2 1.2 -0.2 1.2 0 1\n  0   0   0   0  0\n"), std::string::npos) << f;
  // After the distances, the third flag is 1 for Li-O, whose first atom POLY Li names, and 0 for
  // O-O.
  EXPECT_NE(f.find("SBOND\n  1  Li  O   0.0 2.4  0  1  1  0  1\n  2  O   O   0.0 2.9 POLY  0  1  0  0  1\n  0 0 0 0\n"),
            std::string::npos)
      << f;
  EXPECT_NE(f.find("POLYS  1\n"), std::string::npos);
  // nothing given: the default box, no bonds, no polyhedra
  BV_Instructions none;
  // With Sum_Map in place of BVEL_Map, the density imported is the _bvs.pgrid file, not
  // _bvel.pgrid.
  none.Sum_Map = true;
  ASSERT_TRUE(Write_Vesta_Str_File("plain", none, 2, msg));
  const std::string g = Read_All("plain_str.vesta");
  EXPECT_NE(g.find("+1.000000E+000 plain_bvs.pgrid"), std::string::npos);
  EXPECT_NE(g.find("BOUND\n    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n"), std::string::npos);
  // The row of zeros closes the bond list, so directly after SBOND it means no bonds.
  EXPECT_NE(g.find("SBOND\n  0 0 0 0\n"), std::string::npos);
  EXPECT_NE(g.find("POLYS  0\n"), std::string::npos);
}
