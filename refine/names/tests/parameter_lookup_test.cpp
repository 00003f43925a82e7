/*
 * Checks the lookup that turns a printable parameter name back into its owner, against a small
 * hand-built model and against one taken from the global control-file model. Expect_Found runs one
 * case and compares the status and every field of the owner. In the cases, status 0 goes with a
 * filled owner, and 1 and 2 go with an empty one. A further test feeds in arbitrary text to check
 * that results stay within the model.
 */
#include <gtest/gtest.h>

#include <string>

#include "refine/names/parameter_lookup.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// The names are chosen to be easily confused: O1 begins O11, and A1 ends GA1. Some carry trailing
// blanks. Phase 1 has four atoms, so Fe1 of phase 2 is atom 5 in the global count. Phase 3 has its
// last further parameter at 100, so its two special reflections in pattern 1 take 101 to 110.
Lookup_Model Model() {
  Lookup_Model m;
  Lookup_Phase p1;
  p1.Labels = {"Fe1", "O1    ", "O11", "C1"};
  p1.Furth = 2;
  p1.Last_Further_Index = 99;
  p1.Further_Names = {"A1", "GA1           "};
  Lookup_Phase p2;
  p2.Labels = {"Fe1"};
  Lookup_Phase p3;
  p3.Furth = 3;
  p3.Last_Further_Index = 100;
  p3.Further_Names = {"M1", "M2", "M3"};
  p3.Nsp_Ref[0] = 2;
  m.Phases = {p1, p2, p3};
  return m;
}

struct Case {
  const char* name;
  int status;
  Parameter_Owner o;
};

// The lookup of a case gives its status and owner, every field written over.
void Expect_Found(const Lookup_Model& m, const Case& c) {
  // The nines are values no case expects, so a field that the lookup leaves untouched fails the
  // comparison, also when the name is not found.
  Parameter_Owner o{9, 9, 9, 9, 9, 9};
  EXPECT_EQ(Find_Parameter_By_Name(c.name, m, o), c.status) << c.name;
  EXPECT_EQ(o.kind, c.o.kind) << c.name;
  EXPECT_EQ(o.index, c.o.index) << c.name;
  EXPECT_EQ(o.atom, c.o.atom) << c.name;
  EXPECT_EQ(o.vector, c.o.vector) << c.name;
  EXPECT_EQ(o.phase, c.o.phase) << c.name;
  EXPECT_EQ(o.pattern, c.o.pattern) << c.name;
}

TEST(Parameter_Lookup, Names) {
  const Lookup_Model m = Model();
  // Indices undo the naming rules: Strain10 is 17 + 10 = 27, and PO_Frac_5 is 84 + 2 * 5 = 94.
  // Numbers past a series give 2: Shf22 would be slot 85, beyond the shifts, and FF47 would be 65,
  // beyond the 64 atom parameters. DHG2_ref2 gives 1 in pattern 2, where phase 3 has no special
  // reflections.
  const Case cases[] = {
      {"Scale2_ph1_pat1", 0, {3, 2, 0, 0, 1, 1}},
      {"Scale_ph1_pat1", 0, {3, 1, 0, 0, 1, 1}},
      {"Strain10_ph1_pat1", 0, {3, 27, 0, 0, 1, 1}},
      {"cell_a_ph2_pat1", 0, {3, 6, 0, 0, 2, 1}},
      {"Size1_ph1_pat4", 0, {3, 51, 0, 0, 1, 4}},
      {"Shf7_ph1_pat1", 0, {3, 70, 0, 0, 1, 1}},
      {"PO_Frac_5_ph2_pat1", 0, {3, 94, 0, 0, 2, 1}},
      {"phSyCos_ph1_pat2", 0, {3, 96, 0, 0, 1, 2}},
      {"GA1_ph1_pat1", 0, {3, 99, 0, 0, 1, 1}},
      {"A1_ph1_pat1", 0, {3, 98, 0, 0, 1, 1}},
      {"DYG2_ref1_ph3_pat1", 0, {3, 105, 0, 0, 3, 1}},
      {"DHG2_ref2_ph3_pat1", 0, {3, 106, 0, 0, 3, 1}},
      {"DHG2_ref2_ph3_pat2", 1, {}},
      {"Dtt1t_pat2", 0, {1, 5, 0, 0, 0, 2}},
      {"Lambda_rat_pat1", 0, {1, 13, 0, 0, 0, 1}},
      {"StE2_pat1", 0, {1, 3, 0, 0, 0, 1}},
      {"U-ED_ph1_pat1", 0, {3, 3, 0, 0, 1, 1}},
      {"Y-ED_ph2_pat1", 0, {3, 16, 0, 0, 2, 1}},
      {"  Bck_3_pat1", 0, {1, 17, 0, 0, 0, 1}},
      {"Rx_Fe1_ph1", 0, {2, 6, 1, 0, 1, 0}},
      {"Biso_Fe1_ph2", 0, {2, 4, 5, 0, 2, 0}},
      {"X_RGB_C1_ph1", 0, {2, 12, 4, 0, 1, 0}},
      {"FF3_Fe1_ph1", 0, {2, 21, 1, 0, 1, 0}},
      {"X_O11_ph1", 0, {2, 1, 3, 0, 1, 0}},
      {"X_O1_ph1", 0, {2, 1, 2, 0, 1, 0}},
      {"Ky_2_ph3", 0, {4, 2, 0, 2, 3, 0}},
      {"CELL_A_PH1_PAT1", 1, {}},
      {"Dom_x3_ph1_pat1", 1, {}},
      {"Laue_Abs_0_pat1", 1, {}},
      {"Pop_MagD_1_ph1", 1, {}},
      {"X_fe1_ph1", 1, {}},
      {"X_Fe1_ph9", 2, {}},
      {"Zero_pat81", 2, {}},
      {"Zero_patx", 2, {}},
      {"FF47_Fe1_ph1", 2, {}},
      {"Shf22_ph1_pat1", 2, {}},
      {"", 1, {}},
  };
  for (const auto& c : cases) Expect_Found(m, c);
}

TEST(Parameter_Lookup, ArbitraryTextNeverReadsOutsideTheModel) {
  const Lookup_Model m = Model();
  const std::string pieces[] = {"_ph", "_pat", "FF", "Kx", "_", "1", "99999999999", " ", "Bck_", "x"};
  unsigned seed = 7;
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    for (int k = 0; k < 5; ++k) {
      // A fixed seed and wrapping unsigned arithmetic repeat the same 3000 texts in each run. The
      // pick uses the upper bits because the low bits of such a generator repeat after a short
      // cycle.
      seed = seed * 1103515245u + 12345u;
      s += pieces[(seed >> 16) % 10];
    }
    Parameter_Owner o;
    const int st = Find_Parameter_By_Name(s, m, o);
    EXPECT_TRUE(st == 0 || o.kind == 0) << s;
    if (st == 0) { EXPECT_TRUE(o.phase <= 3 && o.pattern <= 80) << s; }
  }
}

// The phases and atoms of the control-file model, as a run or the editor holds them: the
// names of its atoms are found in their phases, and an atom of phase 2 counts after every
// atom of phase 1.
TEST(Parameter_Lookup, NamesOfTheControlFileModel) {
  // The model is global state, so the defaults are set before the test fills it and again at its
  // end.
  Pcr_Model& md = Pcr_Model_State();
  Init_Phase_Pattern_Defaults();
  md.Head.Nph = 2;
  md.Phases[0].Nat = 2;
  md.Phases[1].Nat = 1;
  md.Atoms[0].Label = "Fe1";
  md.Atoms[1].Label = "O1";
  md.Atoms[2].Label = "O1";
  const Lookup_Model m = Lookup_Model_From_Control_File();
  ASSERT_EQ(m.Phases.size(), 2u);
  // O1 occurs in both phases and must resolve by phase, to atom 3 in phase 2 and atom 2 in phase
  // 1. Fe1 is absent from phase 2, which gives 1, while phase 3 lies beyond Nph and gives 2.
  const Case cases[] = {{"Biso_O1_ph2", 0, {2, 4, 3, 0, 2, 0}},
                        {"X_O1_ph1", 0, {2, 1, 2, 0, 1, 0}},
                        {"Y_Fe1_ph1", 0, {2, 2, 1, 0, 1, 0}},
                        {"Biso_Fe1_ph2", 1, {}},
                        {"Scale_ph2_pat1", 0, {3, 1, 0, 0, 2, 1}},
                        {"Scale_ph3_pat1", 2, {}}};
  for (const Case& c : cases) Expect_Found(m, c);
  Init_Phase_Pattern_Defaults();
}

}  // namespace
}  // namespace rivano
