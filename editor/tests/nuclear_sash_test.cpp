// The special form factors (SASH atoms) of the nuclear atoms dialog, driven by scripted
// events on the perovskite atoms with O2 made a SASH atom of cubic harmonics.
#include "editor/tests/editor_test_support.h"

#include "editor/refinement/refinement_dialogs.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"

namespace cardel::test {
namespace {

// The tests work on a model that was loaded by a scripted editor run and then given one SASH atom
// by hand. They drive the nuclear atoms dialog on phase 1 and check the phase's list of records,
// together with the Spc number by which an atom names its record. Two of them also write the
// composed text to a file and open it again, so the reader has to rebuild the same records.
rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
// The list of phase 1, returned by reference so that SetUp can replace it and the tests see what
// the dialog stored.
std::vector<rivano::Sash_Record>& Sash() { return rivano::Atom_Section_Data().Sash[0]; }

class Nuclear_Sash : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
    ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
    rivano::Atom_Record& o2 = M().Atoms[3];
    o2.Type = "SASH";
    o2.N_t = 4;
    // Spc counts from 1, so it names the single record put into the list below.
    o2.Spc = 1;
    rivano::Sash_Record r;
    r.Kind = "klj";
    r.N = 3;
    r.Terms[0] = {1, 2, 0};
    r.Terms[1] = {3, 4, 0};
    r.Terms[2] = {5, 6, 0};
    r.Frame = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Sash() = {r};
  }
};

TEST_F(Nuclear_Sash, AnOkLeftAloneKeepsTheFileAndTheReaderTakesItBack) {
  std::string before;
  ASSERT_TRUE(Compose_Model_Text(before));
  kit::headless::Set_Script("push 174 1\n");
  Show_Nuclear_Atoms_Dialog(1);
  std::string after;
  ASSERT_TRUE(Compose_Model_Text(after));
  EXPECT_EQ(after, before);
  Put(Work("sash.pcr"), after);
  ASSERT_EQ(Run_Editor({Work("sash.pcr").string()}, "menu 40005\n"), 0);
  ASSERT_EQ(Sash().size(), 1u);
  EXPECT_EQ(Sash()[0].Kind, "klj");
  EXPECT_EQ(Sash()[0].Terms[2][1], 6);
}

// In grid 1355 column 6 is the number of terms, and term t stands in column 7 + t with its indices
// in rows 1 to 3: column 11, row 2 is Terms[3][1]. Columns 3 to 5 hold the matrix, where row 3,
// column 5 is Frame[8]. The refused try ends with Cancel, so the second script asks for four terms
// again.
TEST_F(Nuclear_Sash, IndicesMatrixAndCountAreStoredAndABlankIndexStoresNothing) {
  // Term 4 asked for with its "j" index blank: refused, the record stays.
  kit::headless::Set_Script("cell 174 1355 6 1 4\ncell 174 1355 11 1 7\npush 174 1\nbox ok\npush 174 2\n");
  Show_Nuclear_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some cells are undefined (III)"));
  EXPECT_EQ(Sash()[0].N, 3);
  kit::headless::Set_Script(
      "cell 174 1355 6 1 4\ncell 174 1355 11 1 7\ncell 174 1355 11 2 8\ncell 174 1355 8 2 9\n"
      "cell 174 1355 3 1 0.5\ncell 174 1355 5 3 0.25\npush 174 1\n");
  Show_Nuclear_Atoms_Dialog(1);
  const rivano::Sash_Record& r = Sash()[0];
  EXPECT_EQ(r.Kind, "klj");
  EXPECT_EQ(r.N, 4);
  EXPECT_EQ(r.Terms[0][1], 9);
  EXPECT_EQ(r.Terms[3][0], 7);
  EXPECT_EQ(r.Terms[3][1], 8);
  EXPECT_EQ(r.Terms[1][0], 3);
  EXPECT_FLOAT_EQ(r.Frame[0], 0.5f);
  EXPECT_FLOAT_EQ(r.Frame[8], 0.25f);
  EXPECT_FLOAT_EQ(r.Frame[4], 1.0f);
}

// Records follow the order of their atoms. O1 is atom 3 and O2 atom 4, so the new record goes in
// front and O2's Spc must move from 1 to 2, although the script never touches O2.
TEST_F(Nuclear_Sash, ANewSashAtomGetsItsRecordBeforeTheLaterOnes) {
  // O1 (atom 3) becomes a SASH atom with a form factor: its three rows come first.
  std::string s = "cell 174 1353 2 3 SASH\ncell 174 1353 13 3 3\ncell 174 1355 1 1 1\ncell 174 1355 6 1 1\n";
  // Writes the identity matrix: c - 2 == r holds on the diagonal, so row 2 gets 0 1 0.
  for (int r = 1; r <= 3; ++r)
    for (int c = 3; c <= 5; ++c) s += "cell 174 1355 " + std::to_string(c) + " " + std::to_string(r) + " " + (c - 2 == r ? "1" : "0") + "\n";
  s += "cell 174 1355 8 1 2\ncell 174 1355 8 2 1\ncell 174 1355 8 3 -1\npush 174 1\n";
  kit::headless::Set_Script(s);
  Show_Nuclear_Atoms_Dialog(1);
  ASSERT_EQ(Sash().size(), 2u);
  EXPECT_EQ(Sash()[0].Kind, "ylmp");
  EXPECT_EQ(Sash()[0].N, 1);
  EXPECT_EQ(Sash()[0].Terms[0][2], -1);
  EXPECT_EQ(Sash()[1].Kind, "klj");
  EXPECT_EQ(M().Atoms[2].N_t, 4);
  EXPECT_EQ(M().Atoms[2].Spc, 1);
  EXPECT_EQ(M().Atoms[3].Spc, 2);
  std::string text;
  ASSERT_TRUE(Compose_Model_Text(text));
  Put(Work("sash.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("sash.pcr").string()}, "menu 40005\n"), 0);
  ASSERT_EQ(Sash().size(), 2u);
  EXPECT_EQ(Sash()[0].Terms[0][0], 2);
  EXPECT_EQ(M().Atoms[3].Spc, 2);
}

}  // namespace
}  // namespace cardel::test
