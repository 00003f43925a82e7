// The modulated atoms dialog (|Jbt| 15) on the perovskite atoms, and the symmetry-mode
// atoms dialog (|Jbt| 6) on the mode phase of the magnetic example, driven by scripted
// events.
#include "editor/tests/editor_test_support.h"

#include "editor/refinement/refinement_dialogs.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"

namespace cardel::test {
namespace {

// The tests here load an example by running the editor until the script exits, then go on with the
// model that stays behind in this process. They set a new script, open one dialog directly by its
// phase number, and compare the model or its composed text afterwards. The script has to be set
// before the dialog is shown, because the dialog takes its events from it, and it has to end with
// a button that closes the dialog. Phases and Atoms are indexed from 0, while the dialogs,
// Modes_Of and the V and C arrays take numbers from 1.
rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }

class Modulated_Atoms : public Editor_Test {
 protected:
  // The base SetUp comes first because it creates the work folder that Copy_Example fills. A
  // failed ASSERT here keeps gtest from running the test body, so no test works on a model that
  // was not loaded.
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
    ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
    // Atom 2 (Ti) becomes magnetic and anisotropic with two waves.
    M().Phases[0].Jbt = 15;
    rivano::Atom_Record& ti = M().Atoms[1];
    ti.N_t = 3;
    ti.Nki = 2;
    ti.Dep = {1, 0, 0, 0, 0, 0};
    ti.Dvek = {1, 2, 0, 0, 0, 0};
    // The slots checked below are 6 to 12 for the magnetic row, 13 to 18 for beta, 19 to 25 for
    // wave 1 and 26 to 32 for wave 2. A value of 0.01 times the slot number makes each one
    // recognisable: 0.18 can only have come from slot 18.
    for (int s = 6; s <= 32; ++s) M().Atom_Parameters.V(2, s) = 0.01f * static_cast<float>(s);
    M().Atom_Parameters.C(2, 27) = 31.0f;
  }
};

// The text is composed from the altered model before and after OK, so a value that the grids lose
// or reformat on the way through shows up as a difference. Button 1 is OK.
TEST_F(Modulated_Atoms, AnOkLeftAloneWritesWhatAPlainSaveDoes) {
  std::string before;
  ASSERT_TRUE(Compose_Model_Text(before));
  kit::headless::Set_Script("push 189 1\n");
  Show_Modulated_Atoms_Dialog(1);
  std::string after;
  ASSERT_TRUE(Compose_Model_Text(after));
  EXPECT_EQ(after, before);
}

// A cell event gives dialog, grid, column, row and value. Rows count within their grid, not by
// atom: column 1, row 2 of grid 1368 is atom 2's second wave, hence slot 26.
TEST_F(Modulated_Atoms, EachAtomGetsItsMagneticBetaAndWaveRows) {
  // Grid rows: one magnetic row (atom 2), beta rows for atoms 1 (Ca is anisotropic) and 2,
  // wave rows 1 and 2 (atom 2's waves 1 and 2).
  kit::headless::Set_Script(
      "cell 189 1365 3 1 2\ncell 189 1366 1 1 3.5\ncell 189 1367 1 2 0.004\ncell 189 1368 1 2 0.25\n"
      "cell 189 1368 15 2 1\ncell 189 1368 16 1 3\ncell 189 1368 2 1 1\npush 189 1\n");
  Show_Modulated_Atoms_Dialog(1);
  EXPECT_EQ(M().Atoms[0].Mag, 2);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 6), 3.5f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 13), 0.004f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 26), 0.25f) << "wave 2 starts at slot 26";
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(2, 19), 1.0f) << "a ticked box of a fixed value gives 1";
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(2, 27), 31.0f) << "a ticked box keeps its code";
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 30), 0.30f) << "unedited cells keep the model's digits";
  EXPECT_EQ(M().Atoms[1].Dep[1], 1);
  EXPECT_EQ(M().Atoms[1].Dvek[0], 3);
  EXPECT_EQ(M().Atoms[1].Dvek[1], 2);
}

TEST_F(Modulated_Atoms, WavesFollowTheCountAndSevenAreRefused) {
  // Seven waves on atom 1: the dialog's error, nothing stored; then Cancel.
  kit::headless::Set_Script("cell 189 1365 16 1 7\ncell 189 1365 3 1 4\npush 189 1\nbox ok\npush 189 2\n");
  Show_Modulated_Atoms_Dialog(1);
  EXPECT_TRUE(Saw(Too_Many_Waves_Message(1)));
  EXPECT_EQ(M().Atoms[0].Nki, 0);
  // The script also set this cell to 4, a valid edit, before OK was refused; it must not be stored
  // on its own.
  EXPECT_EQ(M().Atoms[0].Mag, 0);
  // Atom 2 loses its waves: no wave is read, the slots stay; atom 1 gets one wave, whose
  // new row (the only one now) must be filled.
  std::string s = "cell 189 1365 16 2 0\ncell 189 1365 16 1 1\npush 189 1\nbox ok\n";
  // Odd columns 1 to 13 hold the seven values of a wave and the even ones between them the tick
  // boxes; columns 15 and 16 end up in Dep and Dvek. The first OK meets the empty row and leaves
  // the dialog open, so the same script can fill it and press OK again.
  for (int c = 1; c <= 13; c += 2) s += "cell 189 1368 " + std::to_string(c) + " 1 0.5\n";
  s += "cell 189 1368 15 1 0\ncell 189 1368 16 1 1\npush 189 1\n";
  kit::headless::Set_Script(s);
  Show_Modulated_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some Cells are undefined"));
  EXPECT_EQ(M().Atoms[1].Nki, 0);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 26), 0.26f);
  EXPECT_EQ(M().Atoms[0].Nki, 1);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 25), 0.5f);
  EXPECT_EQ(M().Atoms[0].Dvek[0], 1);
}

TEST_F(Modulated_Atoms, FixAllFixesEveryGridAndTheMenuMovesTheFurtherRows) {
  kit::headless::Set_Script("push 189 1343\npush 189 1\n");
  Show_Modulated_Atoms_Dialog(1);
  // Slots 6, 12, 13, 18, 19, 25, 26 and 32 are the first and last of each block, so a loop that
  // stops one short in a grid would be noticed.
  for (int s : {1, 2, 3, 6, 12, 13, 18, 19, 25, 26, 32}) EXPECT_FLOAT_EQ(M().Atom_Parameters.C(2, s), 0.0f) << s;
  // Atom 1 made "Mag + Aniso": its rows come first in the magnetic and beta grids, atom 2's
  // follow with what the model holds.
  std::string s = "cell 189 1365 15 1 4\n";
  // Menu entry 4 gives N_t 3. Atom 1's magnetic row pushes atom 2's from row 1 to row 2, so the
  // values typed into row 1 must reach atom 1, while atom 2 keeps 0.06 and 0.18 from SetUp.
  for (int c = 1; c <= 13; c += 2) s += "cell 189 1366 " + std::to_string(c) + " 1 0.1\n";
  for (int c = 1; c <= 11; c += 2) s += "cell 189 1367 " + std::to_string(c) + " 1 0.002\n";
  kit::headless::Set_Script(s + "push 189 1\n");
  Show_Modulated_Atoms_Dialog(1);
  EXPECT_EQ(M().Atoms[0].N_t, 3);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 12), 0.1f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 18), 0.002f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 6), 0.06f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 18), 0.18f);
}

class Mode_Atoms : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("magnetic");
    ASSERT_EQ(Run_Editor({Work("magnetic.pcr").string()}, "menu 40005\n"), 0);
    // Guards the tests below, which all address phase 5 and need it to be the mode phase.
    ASSERT_EQ(M().Phases[4].Jbt, 6);
  }
};

TEST_F(Mode_Atoms, OkWithoutChangesKeepsTheBlockAndTheSavedFileReadsBack) {
  std::string before;
  ASSERT_TRUE(Compose_Model_Text(before));
  kit::headless::Set_Script("push 115 1\n");
  Show_Mode_Atoms_Dialog(5);
  std::string after;
  ASSERT_TRUE(Compose_Model_Text(after));
  EXPECT_EQ(after, before);
}

// The count fields 1061 and 1062 are set before the cells of row 3 and row 4, since those rows
// exist only once the count has grown. Amplitudes start at slot 98, so three of them end at slot
// 100. In grid 1065, columns 4 to 6 are the vector: column 6 of row 2 becomes Vectors[1].V[2].
TEST_F(Mode_Atoms, AmplitudesAndVectorsAreStoredAndReadBack) {
  kit::headless::Set_Script(
      "cell 115 1066 2 1 0.25\ncell 115 1066 3 1 1\nfield 115 1061 3\ncell 115 1066 1 3 A3\ncell 115 1066 2 3 0.05\n"
      "cell 115 1066 4 3 0\ncell 115 1065 6 2 0.05\nfield 115 1062 4\ncell 115 1065 1 4 2\ncell 115 1065 2 4 Ti\n"
      "cell 115 1065 3 4 R4+\ncell 115 1065 4 4 0.0\ncell 115 1065 5 4 0.01\ncell 115 1065 6 4 0.0\n"
      "cell 115 1065 7 4 1.0\npush 115 1\n");
  Show_Mode_Atoms_Dialog(5);
  const rivano::Phase_Modes& md = rivano::Modes_Of(5);
  EXPECT_EQ(md.N_amplitudes, 3);
  EXPECT_EQ(M().Phases[4].Furth, 3);
  EXPECT_EQ(M().Phases[4].Last_Further_Slot, 100) << "the special-reflection base follows Furth";
  EXPECT_FLOAT_EQ(M().Phase_Pattern_Parameters.V(5, 98, 1), 0.25f);
  EXPECT_FLOAT_EQ(M().Phase_Pattern_Parameters.C(5, 98, 1), 1.0f);
  EXPECT_EQ(md.Amplitude_Names[2], "A3");
  ASSERT_EQ(md.Vectors.size(), 4u);
  EXPECT_FLOAT_EQ(md.Vectors[1].V[2], 0.05f);
  EXPECT_EQ(md.Vectors[3].Irrep, "R4+");
  std::string text;
  ASSERT_TRUE(Compose_Model_Text(text));
  Put(Work("modes.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("modes.pcr").string()}, "menu 40005\n"), 0);
  // From here on the model holds what was read from modes.pcr, so these checks cover the writer
  // and the reader rather than the dialog.
  EXPECT_EQ(rivano::Modes_Of(5).N_amplitudes, 3);
  EXPECT_EQ(rivano::Modes_Of(5).Amplitude_Names[2], "A3");
  EXPECT_EQ(rivano::Modes_Of(5).Vectors.size(), 4u);
}

// The copy is taken by value, because a reference would follow the model and compare equal to
// itself. The amplitude 0.25 is valid and stays in its cell through both refused attempts, yet
// after Cancel the model must still hold 0.20.
TEST_F(Mode_Atoms, ABadCellOrNoVectorStoresNothing) {
  const rivano::Phase_Modes before = rivano::Modes_Of(5);
  kit::headless::Set_Script("cell 115 1066 2 1 0.25\ncell 115 1065 4 1 x\npush 115 1\nbox ok\n"
                            "cell 115 1065 4 1 0.1\nfield 115 1062 0\npush 115 1\nbox ok\npush 115 2\n");
  Show_Mode_Atoms_Dialog(5);
  EXPECT_TRUE(Saw("Some cells are undefined (III)"));
  EXPECT_TRUE(Saw("at least one polarisation vector"));
  EXPECT_TRUE(rivano::Modes_Of(5) == before);
  EXPECT_FLOAT_EQ(M().Phase_Pattern_Parameters.V(5, 98, 1), 0.20f);
}

TEST_F(Mode_Atoms, AnAnisotropicAtomShowsAFixedZeroBAndGetsABetaRow) {
  std::string s = "cell 115 1028 13 2 2\n";
  for (int c = 1; c <= 11; c += 2) s += "cell 115 1064 " + std::to_string(c) + " 1 0.003\n";
  kit::headless::Set_Script(s + "push 115 1\n");
  Show_Mode_Atoms_Dialog(5);
  // Atom_Offset counts the atoms of the phases before this one, so adding 2 gives the file-wide
  // number of the phase's second atom, and Atoms needs one less. Slot 16 is the fourth of the six
  // beta values.
  const int ti = M().Atom_Offset(5) + 2;
  EXPECT_EQ(M().Atoms[static_cast<std::size_t>(ti - 1)].N_t, 2);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(ti, 4), 0.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(ti, 16), 0.003f);
  std::string text;
  ASSERT_TRUE(Compose_Model_Text(text));
  Put(Work("modes.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("modes.pcr").string()}, "menu 40005\n"), 0);
  EXPECT_EQ(M().Atoms[static_cast<std::size_t>(ti - 1)].N_t, 2);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(ti, 16), 0.003f);
}

}  // namespace
}  // namespace cardel::test
