/*
 * Checks the text lines that Drawing_Input_Lines builds for a phase in the two forms picked by
 * Jvi, 1 and 2, and the file Write_Drawing_Input makes from them. The tests fill phase 1 of the
 * shared model through the fixture's helpers, then compare lines by position, so an added or
 * dropped line shifts the later indices.
 */
#include "refine/export/drawing_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"
#include "refine/export/tests/export_test_support.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

TEST_F(Export_Test, SchakalInput) {
  auto& ph = Ph(1);
  ph.Phase_Name = "Body centred";
  ph.Space_Group_Symbol = "I m m m";
  gemlat::Set_SpaceGroup("I m m m", ph.Space_Group);
  ph.Nsym = 2;
  ph.Jvi = 1;
  Symmetry_Of(1).Cen = 2;
  Set_Cell(1, {3.0f, 4.0f, 5.0f, 90.0f, 90.0f, 90.0f});
  ph.Nat = 0;
  auto l = Drawing_Input_Lines(1);
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[0], "TITL " + ftext::Fixed("Body centred", 70));
  EXPECT_EQ(l[1], "Remark: I m m m             ");
  EXPECT_EQ(l[3], "");   // no atoms: one empty line
  EXPECT_EQ(l[4], "SYMM     0.000000   1   0   0    0.000000   0   1   0    0.000000   0   0   1");
  EXPECT_EQ(l[6], "DUPL  1-X,1-Y,1-Z");
  EXPECT_EQ(l[7], "DUPL 1/2+X, 1/2+Y, 1/2+Z");
  EXPECT_EQ(l.back(), "END");
  // The centring lines are those of the phase's group (rhombohedral axes have none, whatever
  // the letter R of their symbol: three lines of R centring stood there once).
  for (const auto& [symbol, lines] : {std::pair<const char*, std::size_t>{"F m m m", 13u}, {"P m m m", 10u}, {"R -3 m:R", 10u}}) {
    ph.Space_Group_Symbol = symbol;
    gemlat::Set_SpaceGroup(symbol, ph.Space_Group);
    EXPECT_EQ(Drawing_Input_Lines(1).size(), lines) << symbol;
  }
}

TEST_F(Export_Test, StruploInputAndFile) {
  Orthorhombic_Phase();
  auto& ph = Ph(1);
  ph.Jvi = 2;
  ph.Nat = 3;
  Set_Atom(1, "Fe12", "FE", {0.1f, 0.2f, 0.3f});
  Set_Atom(2, "O1", "O", {0.4f, 0.5f, 0.6f});
  Set_Atom(3, "Cu", "CU", {0.0f, 0.0f, 0.0f});
  const auto l = Drawing_Input_Lines(1);
  EXPECT_EQ(l[0], "TITL " + ftext::Fixed("LaMnO3", 70) + "   P");
  EXPECT_EQ(l[2], "SPGR P n m a             ");
  EXPECT_EQ(l[11], "END");
  EXPECT_EQ(l[12], "Fe 12   0.10000   0.20000   0.30000");
  EXPECT_EQ(l[13], "O 1     0.40000   0.50000   0.60000");
  // A label is split into its letters and its number, Fe12 into Fe and 12; Cu has no digits and
  // gets 1.
  EXPECT_EQ(l[14], "Cu  1   0.00000   0.00000   0.00000");
  Write_Drawing_Input(1);
  EXPECT_EQ(Lines_Of("job1.sch"), l);
}

}  // namespace
}  // namespace rivano
