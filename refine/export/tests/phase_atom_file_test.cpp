#include "refine/export/phase_atom_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/export/tests/export_test_support.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

TEST_F(Export_Test, AtomFileOfANonMagneticPhase) {
  auto& ph = Ph(1);
  ph.Space_Group_Symbol = "C 2/m";
  gemlat::Set_SpaceGroup("C 1 2/m 1", ph.Space_Group);
  ph.Nat = 1;
  ph.Jdi = 2;
  Set_Cell(1, {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
  Symmetry_Of(1).Cen = 2;
  Phase_Operator id, two;
  id.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  two.Rot = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  Symmetry_Of(1).Ops = {id, two};
  Set_Atom(1, "Fe1", "FE", {0.1f, 0.2f, 0.3f});
  const auto l = Phase_Atom_Lines(1, 0);
  EXPECT_EQ(l[0], "TITLE  Atom coordinates of phase no:  1");
  EXPECT_EQ(l[1], "CELL    5.000000   6.000000   7.000000  90.000000 100.000000  90.000000");
  EXPECT_EQ(l[2], "SPGR C 2/m               ");
  // Two operator images, their two inversion images, then the C translates: 8 in all.
  ASSERT_EQ(l.size(), 3u + 8u);
  EXPECT_EQ(l[3], "Fe1_1     0.10000 0.20000 0.30000");
  EXPECT_EQ(l[4], "Fe1_2    -0.10000 0.20000-0.30000");
  EXPECT_EQ(l[5].substr(0, 8), "Fe1_3   ");
  EXPECT_EQ(l[10].substr(0, 8), "Fe1_8   ");
  Write_Phase_Atom_File(1, 0);
  EXPECT_EQ(Lines_Of("job1.atm"), l);
}

TEST_F(Export_Test, AtomFileOfAMagneticPhase) {
  Orthorhombic_Phase();
  auto& ph = Ph(1);
  ph.Jbt = 1;
  ph.Jdi = -1;
  ph.Nat = 1;
  ph.Nvk = 2;
  ph.Minus_K = 'Y';
  ph.Propagation_Vectors = {{0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}};
  Symmetry_Of(1).Cen = 1;
  Phase_Operator id;
  id.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Symmetry_Of(1).Ops = {id};
  Set_Atom(1, "Mn1", "MMN3", {1.0f, 0.2f, 0.3f}, "", 1);   // x 1: one cell step back
  At(1).Vek = 1;
  P(1, 6) = 3.0f;
  P(1, 12) = 0.1f;
  const auto l = Phase_Atom_Lines(1, 0);
  EXPECT_EQ(l[3], "JBTV   1");
  EXPECT_EQ(l[4], "VECK   1");   // the pair of k and -k counts once
  EXPECT_EQ(l[5].substr(0, 32), "Vk_1   0.50000  0.00000  0.00000");
  EXPECT_EQ(l[6], "ATOM Mn1      0.00000  0.20000  0.30000  0.00000  1.00000     MMN3");
  // The magnetic phase of the image in the cell: 0.1 + k . L = 0.1 - 0.5.
  EXPECT_EQ(l[7], "MK_P   1     3.000    0.000    0.000    0.000    0.000    0.000 -0.40000");
}

// The tag after each propagation vector says what it carries, as the model holds it: moments
// (a magnetic atom refers to it), a displacive modulation (a modulation line of a |Jbt| 15
// phase refers to it), both or neither. Every vector was tagged "  MAG" once.
TEST(Propagation_Vector_Tags, WhatTheVectorCarries) {
  const struct {
    bool displacive, magnetic;
    const char* tag;
  } cases[] = {{true, true, "DEP MAG"}, {false, true, "  MAG"}, {true, false, "  DEP"}, {false, false, " MAG"}};
  for (const auto& c : cases) EXPECT_EQ(Propagation_Vector_Tag(c.displacive, c.magnetic), ftext::Fixed(c.tag, 16)) << c.tag;
}

TEST_F(Export_Test, VectorTagsOfAModulatedPhase) {
  Orthorhombic_Phase();
  auto& ph = Ph(1);
  ph.Jbt = 15;
  ph.Jdi = 1;
  ph.Nat = 1;
  ph.Nvk = 4;
  ph.Propagation_Vectors = {{0.1f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f}, {0.4f, 0.0f, 0.0f}};
  Phase_Operator id;
  id.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Symmetry_Of(1).Ops = {id};
  Symmetry_Of(1).Cen = 1;
  // Vectors 1 and 2 carry moments, 1 and 3 modulation lines (the wave list from vector 0).
  Atom_Section_Data().Used_Vector[0] = {1, 1, 0, 0};
  Atom_Section_Data().Modulation_Vector[0] = {1, 1, 0, 1, 0};
  const auto l = Phase_Atom_Lines(1, 0);
  ASSERT_GT(l.size(), 8u);
  EXPECT_EQ(l[4], "VECK   4");
  const char* tags[] = {"DEP MAG", "  MAG", "  DEP", " MAG"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l[static_cast<std::size_t>(5 + i)].substr(0, 4), "Vk_" + std::to_string(i + 1));
    EXPECT_EQ(l[static_cast<std::size_t>(5 + i)].substr(32), "   " + ftext::Fixed(tags[i], 16)) << l[static_cast<std::size_t>(5 + i)];
  }
  Atom_Section_Data().Used_Vector[0].clear();
  Atom_Section_Data().Modulation_Vector[0].clear();
}

// The magnetic atom block of an image: the codes of its fourth line stand under the values of
// its third (the imaginary moment, beta11-beta33, MagPh), in the order the control file reads.
TEST_F(Export_Test, AtomFileCodesOfAMagneticAtomStandUnderTheirValues) {
  Orthorhombic_Phase();
  auto& ph = Ph(1);
  ph.Jbt = 1;
  ph.Jdi = 1;
  ph.Nat = 1;
  ph.Nvk = 1;
  ph.Propagation_Vectors = {{0.0f, 0.0f, 0.0f}};
  Symmetry_Of(1).Cen = 1;
  Phase_Operator id;
  id.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Symmetry_Of(1).Ops = {id};
  Set_Atom(1, "Mn1", "MMN3", {0.1f, 0.2f, 0.3f}, "", 1);
  At(1).Vek = 1;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  // each value and its code tell their slot: value slot / 100, code 10 * slot + 1
  for (int slot = atom_slot::Moment + 3; slot <= atom_slot::Beta + 2; ++slot) {
    ap.V(1, slot) = static_cast<float>(slot) / 100.0f;
    ap.C(1, slot) = static_cast<float>(10 * slot + 1);
  }
  const auto l = Phase_Atom_Lines(1, 0);
  ASSERT_GE(l.size(), 4u);
  const std::string& values = l[l.size() - 2];
  const std::string& codes = l[l.size() - 1];
  EXPECT_EQ(values, "   0.090   0.100   0.110   0.130   0.140   0.150 0.12000");
  EXPECT_EQ(codes, "   91.00  101.00  111.00  131.00  141.00  151.00  121.00");
}

}  // namespace
}  // namespace rivano
