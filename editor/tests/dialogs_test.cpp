// The dialogs driven by scripted events on our examples: what OK stores, what it keeps,
// and that a refused OK stores nothing.
#include "editor/tests/editor_test_support.h"

#include "platform/kit/backend.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "editor/refinement/refinement_dialogs.h"

#include <algorithm>
#include <map>
#include <fstream>
#include <cmath>

namespace cardel::test {
namespace {

class Dialogs : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  // Opens perovskite, runs the script, saves and exits; the saved text.
  std::string Edit_And_Save(const std::string& script) {
    EXPECT_EQ(Run_Editor({Work("perovskite.pcr").string()}, script + "menu 40008\nmenu 40005\n"), 0);
    return Slurp(Work("perovskite.pcr"));
  }
  std::string Plain_Save() { return Edit_And_Save(""); }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Dialogs, OkWithoutChangesSavesWhatAPlainSaveDoes) {
  const std::string plain = Plain_Save();
  for (const char* script : {"push 181 1002\npush 103 1\n", "push 181 1030\npush 104 1\n",
                             "push 181 1030\npush 263 1034\npush 174 1\npush 104 1\n",
                             "push 181 1030\npush 263 1034\npush 174 2\npush 104 2\n", "push 181 1008\npush 326 1\n",
                             "push 181 1004\npush 107 1\n", "push 181 1004\npush 107 1022\npush 300 1\npush 107 1\n",
                             "push 181 1005\npush 101 1232\npush 148 1\npush 101 1\n", "push 181 1457\npush 129 1\n",
                             "push 181 1030\npush 263 1383\npush 199 1\npush 104 1\n", "push 181 1030\npush 263 1346\npush 198 1\npush 104 1\n"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Edit_And_Save(script), plain);
  }
}

TEST_F(Dialogs, GeneralTitleKindAndOptimisation) {
  // The title opens without its prefix; an edit keeps the prefix of the one-pattern layout.
  // (a simulated-annealing job keeps 1 to 10 best solutions: the options' OK gives it one)
  Edit_And_Save("push 181 1002\nfield 103 1023 CaTiO3 at 300 K\nfield 103 1003 1\nfield 103 1038 1\npush 103 1040\n"
                "push 146 1\npush 103 1\n");
  EXPECT_TRUE(Saw("put 103 1023 \"perovskite CaTiO3, neutron 1.594 A: refinement from a perturbed start\""));
  EXPECT_EQ(M().Head.Title.substr(0, 21), "COMM CaTiO3 at 300 K");
  EXPECT_EQ(M().Head.Cry, 3);
  EXPECT_TRUE(M().Head.Opt);
  EXPECT_TRUE(Saw("state 103 1040 1"));   // S.A. Options enabled with the third kind
  // Cancel stores nothing.
  Edit_And_Save("push 181 1002\nfield 103 1023 other\npush 103 2\n");
  EXPECT_EQ(M().Head.Title.substr(0, 20), "COMM CaTiO3 at 300 K");
}

TEST_F(Dialogs, ATitleLongerThanTheFieldIsKeptWholeWhenLeftAlone) {
  const std::string long_title = "COMM " + std::string(90, 'a') + " end";
  std::string text = Slurp(Work("perovskite.pcr"));
  text.replace(0, text.find('\n'), long_title);
  Put(Work("perovskite.pcr"), text);
  Edit_And_Save("push 181 1002\npush 103 1\n");
  EXPECT_EQ(M().Head.Title.substr(0, long_title.size()), long_title);
}

TEST_F(Dialogs, AnnealingOptionsAreStoredOnTheirOwnOk) {
  Edit_And_Save("push 181 1002\nfield 103 1003 1\npush 103 1040\nfield 146 1220 2\nfield 146 1221 5.5\n"
                "field 146 1228 1\nfield 146 1229 30\nfield 146 1230 2\ncell 146 1231 1 2 1\npush 146 1\npush 103 2\n");
  const rivano::Run_Tail& t = rivano::Restraints_Tail().Tail;
  EXPECT_EQ(t.NAlgor, 0);
  EXPECT_FLOAT_EQ(t.T_ini, 5.5f);
  EXPECT_EQ(t.ISwap, 30);
  EXPECT_EQ(t.Var_Real_Imag, 2);
  EXPECT_EQ(t.Switch_Coefficients, (std::vector<int>{0, 1}));
  EXPECT_EQ(M().Head.Cry, 0) << "the General dialog itself was cancelled";
  EXPECT_TRUE(Saw("put 146 1009 \"Lowest admissible average step for convergence:\""));
}

// The refinement program keeps at most ten best solutions: the spinner takes no more.
TEST_F(Dialogs, TheBestSolutionsKeptAreOneToTen) {
  Edit_And_Save("push 181 1002\nfield 103 1003 1\npush 103 1040\nfield 146 1217 10\npush 146 1\npush 103 1\n");
  EXPECT_EQ(rivano::Restraints_Tail().Tail.Nsolu, 10);
  try {
    Run_Editor({Work("perovskite.pcr").string()}, "push 181 1002\nfield 103 1003 1\npush 103 1040\nfield 146 1217 11\n");
    ADD_FAILURE() << "11 taken";
  } catch (const Blocked& b) {
    EXPECT_NE(std::string(b.what()).find("the value does not fit the field"), std::string::npos) << b.what();
  }
}

TEST_F(Dialogs, RefinementSettingsAndEveryPhasePage) {
  const std::string saved = Edit_And_Save("push 181 1030\nfield 104 1045 12\nfield 104 1059 1\nfield 124 1211 1\n"
                                          "field 124 1094 2\npush 104 1\n");
  EXPECT_EQ(M().Head.NCY, 12);
  EXPECT_EQ(M().Head.Dum, 3);
  EXPECT_EQ(M().Head.Pat[0].Iwg, 2);
  EXPECT_EQ(M().Head.Pat[0].Ste, 2);
  EXPECT_FLOAT_EQ(M().Head.Eps, 0.01f);
  EXPECT_NE(saved.find("\n 12  0.01"), std::string::npos);
  EXPECT_TRUE(Saw("state 104 1041 0"));   // the combo greyed while the box is ticked
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Dialogs, AtomsCodesAndValuesReachTheSavedFileAndTheRefinementRunsIt) {
  // O2's x typed anew and its z box cleared; Ti's x box ticked (a code without number: the
  // save gives it the next free number, after closing the gap O2's z left, and the file keeps
  // its own numbering); Ca's B cell is not offered (anisotropic).
  std::string text = Slurp(Work("perovskite.pcr"));
  text.replace(text.find("0.99000  0.00000"), 16, "0.99000  0.30000");
  Put(Work("perovskite.pcr"), text);
  const std::string saved = Edit_And_Save("push 181 1030\npush 263 1034\n"
                                          "cell 174 1353 3 4 0.29\ncell 174 1353 8 4 0\ncell 174 1353 4 2 1\n"
                                          "push 174 1\npush 104 1\n");
  rivano::Pcr_Model& m = M();
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(4, 1), 0.29f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(4, 3), 0.0f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(2, 1), 261.0f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(1, 1), 131.0f);   // untouched
  EXPECT_FALSE(m.Head.Aut);
  EXPECT_EQ(m.Head.Refined_Parameter_Count, 26);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 4), 0.3f) << "an anisotropic atom keeps its isotropic B";
  EXPECT_NE(saved.find("O2     O       0.29000"), std::string::npos) << saved;
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Dialogs, ABadCellStoresNothingAndTheDialogStaysOpen) {
  const float x = 0;
  (void)x;
  Edit_And_Save("push 181 1030\npush 263 1034\ncell 174 1353 3 1 0.5\ncell 174 1353 5 3 abc\npush 174 1\nbox ok\n"
                "push 174 2\npush 104 1\n");
  EXPECT_TRUE(Saw("Some cells are undefined (II)"));
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 1), 0.01f) << "the good cell before the bad one is not stored either";
}

TEST_F(Dialogs, AddingAnAtomMovesNothingOfOtherPhasesAndKeepsTheLimit) {
  Edit_And_Save("push 181 1030\npush 263 1034\nfield 174 1356 5\ncell 174 1353 1 5 O3\ncell 174 1353 2 5 O\n"
                "cell 174 1353 3 5 0.1\ncell 174 1353 5 5 0.2\ncell 174 1353 7 5 0.3\ncell 174 1353 9 5 0.5\n"
                "cell 174 1353 11 5 1\npush 174 1\npush 104 1\n");
  EXPECT_EQ(M().Phases[0].Nat, 5);
  EXPECT_EQ(M().Atoms[4].Label, "O3");
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(5, 3), 0.3f);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Patterns : public Editor_Test {
 protected:
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Patterns, DeletingTheFirstPatternOfTheJointExampleSavesAFileTheRefinementRuns) {
  Copy_Example("joint");
  const float neutron_lambda = [&] {
    EXPECT_EQ(Run_Editor({Work("joint.pcr").string()}, "menu 40005\n"), 0);
    return M().Head.Inst[1].Lambda[0];
  }();
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1004\npush 107 1139\npush 107 1\nmenu 40008\nmenu 40005\n"), 0);
  EXPECT_EQ(M().Head.NPATT, 1);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Lambda[0], neutron_lambda);
  EXPECT_EQ(M().Head.Files[0].Data_Name.substr(0, 13), "joint_neutron");
  EXPECT_TRUE(Saw("put 107 1035 \"Pattern: 1/1\""));
  const std::string saved = Slurp(Work("joint.pcr"));
  EXPECT_NE(saved.find("NPATT      1"), std::string::npos) << saved;
  std::string screen;
  EXPECT_EQ(Refine("joint", &screen), 0) << screen;
}

TEST_F(Patterns, AnAddedPatternStartsAsANewFilesPatternNotWithADeletedOnesData) {
  Copy_Example("joint");
  // Delete the last pattern, add one: slot 2 must not bring back the neutron pattern.
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()},
                       "push 181 1004\npush 107 1141\npush 107 1139\npush 107 1138\nfield 107 1132 0.5\npush 107 1\n"
                       "menu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Head.NPATT, 2);
  EXPECT_FLOAT_EQ(M().Head.Files[1].W_PAT, 0.5f);
  EXPECT_TRUE(M().Head.Files[1].Data_Name.empty());
  EXPECT_EQ(M().Phases[0].Phase_Contribution[1], 0);
  EXPECT_FLOAT_EQ(M().Phase_Pattern_Parameters.C(1, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(M().Phases[0].Constrained_Cell[1][0], M().Phases[0].Constrained_Cell[0][0]);
}

// A pattern added to a one-pattern file: its data-file page shows the job's data file as the
// default, and OK stores it (the model held no name), so the file saved under another name
// names a data file for each pattern and the refinement program runs it.
TEST_F(Patterns, APatternAddedToAOnePatternFileReadsTheDataFileItsPageShows) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1004\npush 107 1138\npush 107 1022\npush 300 1\npush 107 1\n"
                       "push 181 1005\npush 101 1283\nfield 217 1300 1\npush 168 1\npush 101 1\n"
                       "menu 40009\nfile " + Work("perov2.pcr").string() + "\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("put 304 1099 \"perovskite.dat\""));
  // The phase's page of the new pattern showed what OK stored for it once ticked.
  for (const char* shown : {"put 217 1304 1", "put 217 1307 option 10", "put 217 1308 option 1"})
    EXPECT_TRUE(Saw(shown)) << shown;
  EXPECT_EQ(M().Phases[0].Phase_Contribution[1], 1);
  EXPECT_EQ(M().Head.Files[1].Data_Name, "perovskite");
  EXPECT_EQ(M().Head.Files[1].Data_Ext, ".dat");
  const std::string saved = Slurp(Work("perov2.pcr"));
  EXPECT_NE(saved.find("!File names of data(patterns) files\nperovskite\nperovskite.dat\n"), std::string::npos) << saved;
  std::string screen;
  EXPECT_EQ(Refine("perov2", &screen), 0) << screen;
  EXPECT_EQ(screen.find("does not exist"), std::string::npos) << screen;
  // The added pattern is a calculation: its reliability factors are zeros, as a set without
  // points gives them, not NaN.
  EXPECT_EQ(screen.find("NaN"), std::string::npos) << screen;
  for (const char* ext : {".out", ".sum"}) EXPECT_EQ(Slurp(Work(std::string("perov2") + ext)).find("NaN"), std::string::npos) << ext;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Output : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
  // Replaces item `item` of the first line that follows the comment line `comment`.
  void Set_Flags(const std::string& comment, int item, const std::string& value) {
    std::string text = Slurp(Work("perovskite.pcr"));
    std::size_t at = text.find(comment);
    ASSERT_NE(at, std::string::npos);
    at = text.find('\n', at) + 1;
    const std::size_t end = text.find('\n', at);
    std::istringstream words(text.substr(at, end - at));
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    w[static_cast<std::size_t>(item)] = value;
    std::string line;
    for (const std::string& s : w) line += (s.size() < 4 ? std::string(4 - s.size(), ' ') : " ") + s;
    text.replace(at, end - at, line);
    Put(Work("perovskite.pcr"), text);
  }
};

TEST_F(Output, WhatTheDialogCannotShowIsKeptWhenLeftAlone) {
  Set_Flags("!Ipr Ppl", 4, "2");    // Pcr 2: a new control file after each run
  Set_Flags("!Ipr Ppl", 9, "-3");   // Prf -3
  Set_Flags("!Ipr Ppl", 13, "-2");  // Hkl -2
  const std::string saved = [&] {
    EXPECT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1008\npush 326 1\nmenu 40008\nmenu 40005\n"), 0);
    return Slurp(Work("perovskite.pcr"));
  }();
  EXPECT_EQ(M().Head.Pcr, 2);
  EXPECT_EQ(M().Head.Pat[0].Prf, -3);
  EXPECT_EQ(M().Head.Pat[0].Hkl, -2);
  // The editor's own save wrote the control file itself: Pcr 2 is for the refinement.
  EXPECT_FALSE(fs::exists(Work("perovskite.new")));
  // Another Hkl row: the sign stays.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1008\ncell 157 1519 1 4 1\nenter 157 1519 1 4\npush 326 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Head.Pat[0].Hkl, -4);
  (void)saved;
}

TEST_F(Output, TheClassicalLayoutPrefixIsLookedForAtTheStartOfTheTitle) {
  // Unticking the classical layout takes "COMM " away; the file is then written in the
  // layout of several patterns and still refines.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1008\nfield 326 1299 0\npush 326 1\nmenu 40008\nmenu 40005\n"), 0);
  EXPECT_EQ(M().Head.Title.substr(0, 9), "perovskit");
  EXPECT_FALSE(M().Head.Single_Pattern_Layout);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
  // A title with "COMM" inside it: ticking puts the prefix in front, the title stays whole.
  std::string text = Slurp(Work("perovskite.pcr"));
  text.replace(0, text.find('\n'), "my COMM test");
  Put(Work("perovskite.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1008\nfield 326 1299 1\npush 326 1\nmenu 40005\nbox no\n"), 0);
  EXPECT_EQ(M().Head.Title.substr(0, 17), "COMM my COMM test");
}

TEST_F(Output, UntickingTheSimulatedPatternClearsDum) {
  fs::copy_file(Work("perovskite_sim.pcr"), Work("sim.pcr"));
  ASSERT_EQ(Run_Editor({Work("sim.pcr").string()}, "push 181 1008\ncell 340 1515 1 1 0\npush 326 1\nmenu 40005\nbox no\n"), 0);
  EXPECT_EQ(M().Head.Dum, 0);
  ASSERT_EQ(Run_Editor({Work("sim.pcr").string()}, "push 181 1008\npush 326 1\nmenu 40005\n"), 0);
  EXPECT_EQ(M().Head.Dum, 1) << "left alone, Dum stays";
}

}  // namespace
}  // namespace cardel::test

#include "editor/codes/coded_cells.h"
#include "editor/restraints/constraints.h"
#include "editor/restraints/restraints_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/shell/shell_dialogs.h"
#include "editor/shell/structure_import.h"

namespace cardel::test {
namespace {

class Constraint_Relations : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Constraint_Relations, ARelationIsStartedGivenAMemberAndDeletedWithAllItsMembersFreed) {
  // The atomic page (285): New with the list's entry of Biso of O1, then Add Biso of O2 with
  // factor 0.5 to relation 1; the tree then holds the relation; save and refine.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  const std::vector<Coded_Item> atoms = Coded_Items_Of("xl");
  int b_o1 = 0, b_o2 = 0;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (atoms[i].name == "Biso_O1_ph1") b_o1 = static_cast<int>(i) + 1;
    if (atoms[i].name == "Biso_O2_ph1") b_o2 = static_cast<int>(i) + 1;
  }
  ASSERT_GT(b_o1, 0);
  ASSERT_GT(b_o2, 0);
  const std::string add = "push 181 1457\ntab 129 1443 285\npush 129 1449\nfield 246 1046 " + std::to_string(b_o1) +
                          "\npush 246 1\nfield 285 1448 1\npush 129 1454\nfield 246 1046 " + std::to_string(b_o2) +
                          "\nfield 246 1444 0.5\npush 246 1\n";
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, add + "push 129 1\nmenu 40008\nmenu 40005\n"), 0);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(4, 4), 220.5f);   // O2's B: number 22 of O1's B, factor 0.5
  // The relation of the atomic page the dialog's tree lists: its head, its one member, and
  // their lines.
  const auto relations = [] { return Build_Constraint_Relations("xl"); };
  ASSERT_EQ(relations().size(), 1u);
  EXPECT_EQ(relations()[0].head.name, "Biso_O1_ph1");
  ASSERT_EQ(relations()[0].members.size(), 1u);
  EXPECT_EQ(relations()[0].members[0].name, "Biso_O2_ph1");
  EXPECT_EQ(Relation_Label("Biso_O1_ph1", 1.0f, true), "Biso_O1_ph1                  Factor:       1.0000");
  EXPECT_EQ(Relation_Label("Biso_O2_ph1", 0.5f, false), "Biso_O2_ph1                Factor:       0.5000");
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
  // Deleting the relation frees the head and its member: both refined on their own.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1457\ntab 129 1443 285\nfield 285 1448 1\npush 129 1455\npush 129 1\nmenu 40008\nmenu 40005\n"),
            0);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(3, 4), 251.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(4, 4), 261.0f);
  EXPECT_TRUE(relations().empty());
  EXPECT_FALSE(M().Head.Aut);
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

// The names the parameter lists of dialog 246 offer are found in the model by the model's
// own lookup: on every example, each name of each kind's list gives the item of that name
// (the item the model's scan names so), mode amplitudes and TLS values included.
TEST_F(Constraint_Relations, EveryNameOfTheListsIsFoundInTheModel) {
  for (const char* example : {"perovskite", "joint", "magnetic", "modes", "rigid", "rutile", "flipping"}) {
    SCOPED_TRACE(example);
    Copy_Example(example);
    const std::string file = std::string(example) == "flipping" ? "flip" : example;
    ASSERT_EQ(Run_Editor({Work(file + ".pcr").string()}, "menu 40005\n"), 0);
    std::map<const float*, std::string> named;
    for (const Coded_Item& it : All_Coded_Items()) named[it.code] = it.name;
    for (const char* kind : {"gl", "xl", "pa", "nv"}) {
      const std::vector<std::string> names = Build_Parameter_Name_List(kind);
      const std::vector<Coded_Item> items = Coded_Items_Of(kind);
      ASSERT_EQ(items.size(), names.size()) << kind;
      for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, names[i]);
        EXPECT_EQ(named[items[i].code], names[i]) << kind;
      }
    }
  }
}

// A relation of two mode amplitudes (further parameters of the phase, named in its mode
// block) made in the dialog: A2 follows A1 with factor -1, and the refinement runs it.
TEST_F(Constraint_Relations, ModeAmplitudesAreFoundByTheirNames) {
  Copy_Example("modes");
  ASSERT_EQ(Run_Editor({Work("modes.pcr").string()}, "menu 40005\n"), 0);
  const std::vector<Coded_Item> list = Coded_Items_Of("pa");
  int a1 = 0, a2 = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == "A1_ph1_pat1") a1 = static_cast<int>(i) + 1;
    if (list[i].name == "A2_ph1_pat1") a2 = static_cast<int>(i) + 1;
  }
  ASSERT_GT(a1, 0);
  ASSERT_GT(a2, 0);
  const float a1_code = *list[static_cast<std::size_t>(a1 - 1)].code;
  // The new relation comes after the page's relations (the profile terms the phases share).
  const std::size_t before = Build_Constraint_Relations("pa").size();
  ASSERT_EQ(Run_Editor({Work("modes.pcr").string()},
                       "push 181 1457\ntab 129 1443 284\npush 129 1449\nfield 246 1046 " + std::to_string(a1) +
                           "\npush 246 1\nfield 284 1447 " + std::to_string(before + 1) +
                           "\npush 129 1454\nfield 246 1046 " + std::to_string(a2) +
                           "\nfield 246 1444 -1\npush 246 1\npush 129 1\nmenu 40008\nmenu 40005\n"),
            0);
  const std::vector<Constraint_Relation> rel = Build_Constraint_Relations("pa");
  ASSERT_EQ(rel.size(), before + 1);
  const auto r = std::find_if(rel.begin(), rel.end(), [](const Constraint_Relation& c) { return c.head.name == "A1_ph1_pat1"; });
  ASSERT_NE(r, rel.end());
  ASSERT_EQ(r->members.size(), 1u);
  EXPECT_EQ(r->members[0].name, "A2_ph1_pat1");
  const Split_Code head = Split_Refinement_Code(*r->head.code), member = Split_Refinement_Code(*r->members[0].code);
  EXPECT_EQ(member.n, head.n);
  EXPECT_FLOAT_EQ(member.m, -1.0f);
  EXPECT_FLOAT_EQ(head.m, Split_Refinement_Code(a1_code).m);
  std::string screen;
  EXPECT_EQ(Refine("modes", &screen), 0) << screen;
}

TEST_F(Constraint_Relations, AddOrDeleteWithoutASelectionIsRefused) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1457\npush 129 1454\nbox ok\npush 129 1455\nbox ok\npush 129 2\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("Not found the Parent"));
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Profile : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Profile, ValuesAndCodesOfTheProfileReachTheFileAndUneditedCellsKeepTheirDigits) {
  std::string text = Slurp(Work("perovskite.pcr"));
  text.replace(text.find("2.5200   0.10000"), 16, "2.523456 0.10000");
  Put(Work("perovskite.pcr"), text);
  // U typed anew, V box cleared, the shape ticked; the scale shown as 2.5235 is left alone.
  const std::string script = "push 181 1030\npush 263 1271\ncell 143 1381 1 1 0.25\ncell 143 1381 4 1 0\n"
                             "cell 143 1380 2 1 1\npush 200 1\npush 104 1\nmenu 40008\nmenu 40005\n";
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, script), 0);
  auto& pp = M().Phase_Pattern_Parameters;
  EXPECT_FLOAT_EQ(pp.V(1, 3, 1), 0.25f);
  EXPECT_FLOAT_EQ(pp.C(1, 4, 1), 0.0f);
  EXPECT_FLOAT_EQ(pp.C(1, 17, 1), 261.0f);   // numbered after the others, which close up
  EXPECT_FLOAT_EQ(pp.V(1, 1, 1), 2.523456f);
  EXPECT_FLOAT_EQ(pp.C(1, 5, 1), 81.0f);
  EXPECT_EQ(Phase_Pattern_Title("Profile Parameters: ", 1, 1), "Profile Parameters: Phase  1  Pattern 1");
  EXPECT_EQ(Phase_Pattern_Title("Atoms Information: ", 12, 0), "Atoms Information: Phase 12");
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Profile, ABlankCellStoresNothing) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 263 1271\ncell 200 1266 3 1 0.7\ncell 143 1381 1 1 \npush 200 1\nbox ok\n"
                       "push 200 2\npush 104 2\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("Some fields are undefined (1)"));
  EXPECT_FLOAT_EQ(M().Phase_Pattern_Parameters.V(1, 2, 1), 0.0f) << "Bov, read before the bad cell, is not stored";
}

// What the profile dialog shows when the script reaches a "snap" line: the headings of its
// grids, the captions of its pages' tabs and the state of its fields and cells.
struct Profile_Look {
  std::map<int, std::vector<std::string>> headings;   // grid: its column headings
  std::map<int, int> state;                           // grid or spinner: its state
  std::map<int, std::string> tab;                     // page: the caption of its tab
  std::map<std::pair<int, int>, int> axis_cell;       // (column, row) of grid 1069: its state
};
Profile_Look Look_At_Profile_Dialog() {
  Profile_Look l;
  const std::pair<int, int> grids[] = {{143, 1381}, {143, 1380}, {143, 1222}, {266, 1383}, {266, 1382}, {266, 1384}, {287, 1068}, {287, 1069}};
  for (auto [page, grid] : grids) {
    std::vector<std::string> rows;
    kit::Grid_Labels(page, grid, rows, l.headings[grid]);
    kit::Field_View v;
    if (kit::Field_Query(page, grid, v)) l.state[grid] = v.state;
  }
  for (int f : {1104, 1511, 1512}) {
    kit::Field_View v;
    if (kit::Field_Query(f == 1104 ? 143 : 287, f, v)) l.state[f] = v.state;
  }
  for (int page : {143, 266, 287}) l.tab[page] = kit::Dialog_Title(page);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 7; ++c) {
      int st = 0, fg = 0, bg = 0;
      if (kit::Grid_Cell_Look(287, 1069, c, r, st, fg, bg)) l.axis_cell[{c, r}] = st;
    }
  return l;
}

class Profile_Pages : public Profile {
 protected:
  // Runs the editor on the file with the script; at its "snap" line the dialog is looked at.
  Profile_Look Run_And_Look(const fs::path& file, const std::string& script) {
    Profile_Look seen;
    kit::headless::Set_Line_Hook([&seen](const std::string& line) {
      if (line.rfind("snap", 0) == 0) seen = Look_At_Profile_Dialog();
      return false;
    });
    EXPECT_EQ(Run_Editor({file.string()}, script), 0) << kit::headless::Transcript();
    kit::headless::Set_Line_Hook(nullptr);
    return seen;
  }
  static std::vector<std::string> Odd(const std::vector<std::string>& columns) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < columns.size(); i += 2) v.push_back(columns[i]);
    return v;
  }
};

// A time-of-flight pattern: the FWHM grid's 18 columns of the peak widths, the extinction
// and absorption terms in the shape grid, the page of the exponential decay with its own
// caption and headings, the second wavelength off. A constant-wavelength pattern opened next
// has its asymmetry page with Asym1 to Asym4 under its own caption again.
TEST_F(Profile_Pages, TimeOfFlightPagesAndTheirLabels) {
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "refine/pcr/tests/data/round_trip/multi_tof_ed_cw.pcr", Work("tof.pcr"));
  for (const char* d : {"a.dat", "b.dat", "c.dat"}) Put(Work(d), "");
  const std::string open = "push 181 1030\npush 263 1271\nsnap dialog 200 profile\npush 200 2\npush 104 2\nmenu 40005\n";
  Profile_Look t = Run_And_Look(Work("tof.pcr"), open);
  EXPECT_TRUE(Saw("tab 200 1441 page 266 caption \"Exponential Decay Parameters\"")) << kit::headless::Transcript();
  EXPECT_EQ(t.tab[266], "Exponential Decay Parameters");
  EXPECT_EQ(t.headings[1381].size(), 18u);
  EXPECT_EQ(Odd(t.headings[1381]),
            (std::vector<std::string>{"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz"}));
  EXPECT_EQ(Odd(t.headings[1380]), (std::vector<std::string>{"Extinc", "Abs1", "Abs2", "-"}));
  EXPECT_EQ(Odd(t.headings[1382]), (std::vector<std::string>{"Alph0", "Beta0", "Alph1", "Beta1"}));
  EXPECT_EQ(t.state[1382], kit::Field_Enabled);
  EXPECT_EQ(t.state[1384], kit::Field_Disabled);   // the thermal terms are profile 10's
  EXPECT_EQ(t.state[1383], kit::Field_Disabled);
  EXPECT_EQ(t.state[1222], kit::Field_Disabled);
  EXPECT_EQ(t.state[1104], kit::Field_Disabled);
  // the same file's constant-wavelength pattern 3
  Profile_Look c = Run_And_Look(Work("tof.pcr"), "push 181 1030\nfield 263 1192 1\npush 263 1271\nsnap dialog 200 cw\n"
                                                        "push 200 2\npush 104 2\nmenu 40005\n");
  EXPECT_EQ(c.tab[266], "Asymmetry Parameters");
  EXPECT_EQ(Odd(c.headings[1382]), (std::vector<std::string>{"Asym1", "Asym2", "Asym3", "Asym4"}));
  EXPECT_EQ(Odd(c.headings[1380]), (std::vector<std::string>{"X", "Y", "SZ", "-"}));   // profile 7
  EXPECT_EQ(Odd(c.headings[1383]), (std::vector<std::string>{"S_L", "D_L"}));
  EXPECT_EQ(c.state[1383], kit::Field_Enabled);
}

// The preferred-orientation axes: with one direction of the phase line (no multi-axial
// model) its h, k, l are typed in row 1 and reach the phase line; the rest is read-only.
// With the March-Dollase multi-axial model the count of axes opens rows for them, and their
// directions, MD-r and fractions reach the file.
TEST_F(Profile_Pages, ThePreferredOrientationAxesAreEdited) {
  Profile_Look one = Run_And_Look(Work("perovskite.pcr"),
                                  "push 181 1030\npush 263 1271\nsnap dialog 200 axes\ncell 287 1069 1 1 1\ncell 287 1069 3 1 0\n"
                                  "push 200 1\npush 104 1\nmenu 40008\nmenu 40005\n");
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 7; ++c)
      EXPECT_EQ((one.axis_cell[{c, r}]), r == 1 && c <= 3 ? kit::Field_Enabled : kit::Field_Read_Only) << c << " " << r;
  EXPECT_EQ(one.state[1511], kit::Field_Disabled);
  EXPECT_NE(Slurp(Work("perovskite.pcr")).find("   4   0   0 1.0 0.0 0.0   0"), std::string::npos) << Slurp(Work("perovskite.pcr"));
  // one axis of the multi-axial model, raised to two
  std::string text = Slurp(fs::path(RVS_SOURCE_DIR) / "examples/perovskite/perovskite.pcr");
  text.replace(text.find("   1   5   1   0   0   0   0"), 28, "   1   5   1   0   0   0   2");
  const std::string orientation = "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
                                  "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                                  "     0.00     0.00     0.00     0.00     0.00     0.00\n";
  ASSERT_NE(text.find(orientation), std::string::npos);
  text.insert(text.find(orientation) + orientation.size(),
              "!  March-Dollase multi-axial model for preferred orientation (naxes)\n     1\n"
              "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)\n"
              "  0.00  0.00  1.00      1.0000    0.000      1.0000    0.000\n");
  Put(Work("perovskite.pcr"), text);
  Profile_Look multi =
      Run_And_Look(Work("perovskite.pcr"), "push 181 1030\npush 263 1271\nsnap dialog 200 axes\nfield 287 1511 2\n"
                                           "cell 287 1069 1 2 1\ncell 287 1069 2 2 1\ncell 287 1069 3 2 0\ncell 287 1069 4 2 0.9\n"
                                           "cell 287 1069 6 2 0.25\npush 200 1\npush 104 1\nmenu 40008\nmenu 40005\n");
  EXPECT_EQ(multi.state[1511], kit::Field_Enabled);
  EXPECT_EQ(multi.state[1512], kit::Field_Disabled);   // the integration steps are the Wright model's
  for (int c = 1; c <= 7; ++c) EXPECT_EQ((multi.axis_cell[{c, 1}]), c == 7 ? kit::Field_Read_Only : kit::Field_Enabled) << c;
  for (int c = 1; c <= 7; ++c) EXPECT_EQ((multi.axis_cell[{c, 2}]), kit::Field_Read_Only) << c;
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(saved.find("(naxes)\n     2\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("  0.00  0.00  1.00      1.0000    0.000      1.0000    0.000\n"
                       "  1.00  1.00  0.00      0.9000    0.000      0.2500    0.000\n"),
            std::string::npos)
      << saved;
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

// OK names the part of the dialog whose field holds no number, and stores nothing then.
TEST_F(Profile_Pages, AnUndefinedFieldIsNamedByItsPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"cell 200 1266 1 1 ", "Undefine Scale or Overall Displacement parameters"},
      {"cell 200 1378 3 1 ", "Undefine Cell parameters"},
      {"cell 143 1381 3 1 ", "Some fields are undefined (1)"},
      {"cell 266 1382 1 1 ", "Some fields are undefined (2)"},
      {"cell 287 1068 1 1 ", "Some fields are undefined (3)"},
      {"cell 200 1378 1 1 x\ncell 287 1068 1 1 ", "Undefine Cell parameters"}};   // the first part is named
  for (const auto& [blank, message] : cases) {
    kit::headless::Clear_Transcript();
    ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1030\npush 263 1271\ncell 200 1266 3 1 0.7\n" +
                                                                std::string(blank) + "\npush 200 1\nbox ok\npush 200 2\npush 104 2\nmenu 40005\n"),
              0);
    EXPECT_TRUE(Saw("\"Error Message\" \"" + std::string(message) + "\"")) << blank << "\n" << kit::headless::Transcript();
    EXPECT_FLOAT_EQ(M().Phase_Pattern_Parameters.V(1, 2, 1), 0.0f) << blank;
  }
}

}  // namespace
}  // namespace cardel::test

#include "editor/phases/phases_dialog.h"

namespace cardel::test {
namespace {

class Phases : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Phases, AnAddedPhaseIsANewFilesPhaseAndItsDeletionGivesTheFileBack) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  const std::string plain = Slurp(Work("perovskite.pcr"));
  // Add a phase: phase 2 has no atoms and its own name; the first phase's ATZ (given by
  // the user) is not carried over to it.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1005\npush 101 1138\npush 101 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Head.Nph, 2);
  EXPECT_EQ(M().Phases[1].Nat, 0);
  EXPECT_EQ(M().Phases[1].Phase_Name, "Phase 2");
  EXPECT_FLOAT_EQ(M().Phases[1].ATZ, 0.0f);
  EXPECT_FLOAT_EQ(M().Phases[0].ATZ, 543.837f);
  // Added and deleted again: the file is as before.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1005\npush 101 1138\npush 101 1139\npush 101 1\nmenu 40008\nmenu 40005\n"),
            0);
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), plain);
}

TEST_F(Phases, TheNameTypedIsKeptWhenMovingToAnotherPhase) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1005\npush 101 1138\npush 101 1136\nfield 101 1239 CaTiO3 orthorhombic\npush 101 1140\n"
                       "push 101 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Phases[0].Phase_Name, "CaTiO3 orthorhombic");
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Import : public Editor_Test {
 protected:
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

// Reference values of the fixture from python3-gemmi (cell, group, site multiplicities of
// Ti 2 and O 4 in a general position of 16) and the betas 2 pi^2 U_ij a*_i a*_j.
TEST_F(Import, ACifFileBecomesPhaseOneAndSaveAsksForTheName) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile_import.CIF", Work("rutile.CIF"));
  Put(Work("rutile.pcr"), "an older file of the same stem\n");
  ASSERT_EQ(Run_Editor({}, "menu 40015\nfile " + Work("rutile.CIF").string() + "\npush 213 2\nmenu 40008\nfile " +
                               Work("rutile_new.pcr").string() + "\nmenu 40005\n"),
            0);
  EXPECT_EQ(Slurp(Work("rutile.pcr")), "an older file of the same stem\n");
  rivano::Pcr_Model& m = M();
  EXPECT_EQ(m.Head.Title.substr(0, 36), "COMM TiO2 rutile for the import test");
  EXPECT_EQ(m.Phases[0].Space_Group_Symbol, "P 42/m n m");
  const std::array<float, 6> cell = {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f};
  EXPECT_EQ(m.Phases[0].Constrained_Cell[0], cell);
  ASSERT_EQ(m.Phases[0].Nat, 2);
  EXPECT_EQ(m.Atoms[0].Label, "Ti1");
  EXPECT_EQ(m.Atoms[0].Type, "Ti");
  EXPECT_EQ(m.Atoms[1].Type, "O");
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 5), 0.125f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(2, 5), 0.25f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(2, 1), 0.3048f);
  EXPECT_NEAR(m.Atom_Parameters.V(2, 4), 0.671133f, 2e-5);
  EXPECT_EQ(m.Atoms[0].N_t, 2);
  const float betas[6] = {0.0060802f, 0.0060802f, 0.0094706f, -0.0002806f, 0.0f, 0.0f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(m.Atom_Parameters.V(1, 13 + k), betas[k], 2e-7) << k;
  EXPECT_EQ(Shell().Code_Name, Work("rutile_new").string());
  std::string screen;
  EXPECT_EQ(Refine("rutile_new", &screen), 0) << screen;
}

TEST_F(Import, ABrokenCifLeavesTheModelAsItWas) {
  Put(Work("bad.cif"), "data_x\n_cell_length_a 4\nloop_\n_atom_site_label\nA\n");
  ASSERT_EQ(Run_Editor({}, "menu 40015\nfile " + Work("bad.cif").string() + "\nbox ok\npush 213 2\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("\"Error Message\""));
  EXPECT_EQ(M().Head.NPATT, 0);
}

}  // namespace
}  // namespace cardel::test

#include "editor/refinement/refinement_dialogs.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"

namespace cardel::test {
namespace {

TEST(Atom_Rows, APhaseThatGrowsMovesTheLaterPhasesAtomsAndTheLimitHolds) {
  rivano::Enter_Editor_Model_Build();
  rivano::Init_Pcr_Defaults();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.Nph = 2;
  m.Phases[0].Nat = 2;
  m.Phases[1].Nat = 2;
  const char* labels[4] = {"A1", "A2", "B1", "B2"};
  for (int a = 1; a <= 4; ++a) {
    m.Atoms[static_cast<std::size_t>(a - 1)].Label = labels[a - 1];
    m.Atom_Parameters.V(a, 1) = 0.1f * static_cast<float>(a);
    m.Atom_Parameters.C(a, 1) = 10.0f * static_cast<float>(a) + 1.0f;
  }
  ASSERT_TRUE(Resize_Phase_Atoms(1, 3));
  EXPECT_EQ(m.Atoms[2].Label, "");
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(3, 1), 0.0f);
  EXPECT_EQ(m.Atoms[3].Label, "B1");
  EXPECT_EQ(m.Atoms[4].Label, "B2");
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(5, 1), 0.4f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(4, 1), 31.0f);
  ASSERT_TRUE(Resize_Phase_Atoms(1, 1));
  EXPECT_EQ(m.Atoms[1].Label, "B1");
  EXPECT_EQ(m.Atoms[2].Label, "B2");
  EXPECT_EQ(m.Atoms[3].Label, "");
  EXPECT_EQ(m.Phases[0].Nat, 1);
  // 830 atoms in all.
  EXPECT_FALSE(Resize_Phase_Atoms(2, Editor_Atom_Limit()));
  EXPECT_EQ(m.Phases[1].Nat, 2);
  EXPECT_TRUE(Resize_Phase_Atoms(2, Editor_Atom_Limit() - 1));
}

class Many_Phases : public Editor_Test {};

TEST_F(Many_Phases, ThePagesOfThePhasesBeyondTheEighthReachTheirAtoms) {
  Copy_Example("perovskite");
  std::string script = "push 181 1005\n";
  for (int i = 0; i < 8; ++i) script += "push 101 1138\n";
  script += "push 101 1\npush 181 1030\ntab 104 1093 401\npush 401 1034\nfield 174 1356 1\ncell 174 1353 1 1 X9\n"
            "cell 174 1353 2 1 O\ncell 174 1353 3 1 0.5\ncell 174 1353 5 1 0.5\ncell 174 1353 7 1 0.5\ncell 174 1353 9 1 1\n"
            "cell 174 1353 11 1 1\npush 174 1\npush 104 1\nmenu 40005\nbox no\n";
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, script), 0);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  EXPECT_EQ(m.Head.Nph, 9);
  EXPECT_EQ(m.Phases[8].Nat, 1);
  EXPECT_EQ(m.Atoms[4].Label, "X9");   // after the four atoms of phase 1
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Symmetry : public Editor_Test {};

TEST_F(Symmetry, AnUnbuildableSymbolIsRefusedWithTheBuildersMessageAndAGoodOneStored) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1005\npush 101 1232\nfield 148 1233 Q 9 z\npush 148 1\nbox ok\nfield 148 1233 P b n m\n"
                       "push 148 1246\npush 148 1\npush 101 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_TRUE(Saw("\"Error Message\""));
  EXPECT_EQ(rivano::Pcr_Model_State().Phases[0].Space_Group_Symbol, "P b n m");
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Profile_Data : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Profile_Data, AnAnodeGivesItsWavelengthsAndADisabledWidthIsKept) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1004\npush 107 1022\nfield 303 1207 5\nfield 303 1153 1\nfield 109 1167 0.04\npush 300 1\n"
                       "push 107 1\nmenu 40005\nbox no\n"),
            0);
  const rivano::Pattern_Instrument& in = M().Head.Inst[0];
  EXPECT_FLOAT_EQ(in.Lambda[0], 0.70932f);
  EXPECT_FLOAT_EQ(in.Lambda[1], 0.71360f);
  EXPECT_FLOAT_EQ(in.Weight[1], 0.5f);
  EXPECT_FLOAT_EQ(in.Step, 0.04f);
  EXPECT_EQ(M().Head.Pat[0].Job, 0);
  EXPECT_TRUE(Saw("put 304 1099 \"perovskite.dat\""));
  // A single-crystal job shows no width: OK keeps the model's.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1002\nfield 103 1002 1\npush 103 1\npush 181 1004\npush 107 1022\npush 300 1\npush 107 1\n"
                       "menu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Head.Cry, 1);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Wdt, 15.0f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Instrumental : public Editor_Test {};

// The scattering variable chosen switches the wavelength group of page 303 and the ranges
// of the range fields: a time of flight greys the wavelengths and takes times beyond 360; 2theta
// takes the wavelengths again (shown as the pattern has them, stored when typed) and refuses
// an angle beyond 360.
TEST_F(Profile_Data, TheScatteringVariableSwitchesTheWavelengthsAndTheRanges) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1004\npush 107 1022\nfield 109 1166 400\npush 300 1\npush 300 2\n"
                       "push 107 1022\nfield 109 1163 1\nfield 109 1166 20000\npush 300 1\n"
                       "push 107 1022\nfield 109 1162 1\nfield 303 1159 1.2\nfield 109 1166 155\npush 300 1\n"
                       "push 107 1\nmenu 40005\nbox no\n"),
            0);
  const std::string t = kit::headless::Transcript();
  const std::size_t tof = t.find("<- field 109 1163 1"), back = t.find("<- field 109 1162 1");
  ASSERT_NE(tof, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  // 400 beyond 2theta, the field named with what it takes
  EXPECT_NE(t.substr(0, tof).find("Some fields are undefined: Theta_max (Pattern Calculation/Peak Shape) "
                                  "takes a number from 0 to 360"),
            std::string::npos)
      << t;
  for (const char* shown : {"state 303 1159 0", "state 303 1160 0", "state 303 1161 0", "state 303 1207 0",
                            "put 109 1098 \"TOF_min:\""})
    EXPECT_NE(t.substr(tof, back - tof).find(shown), std::string::npos) << shown << "\n" << t;
  // The time-of-flight pattern made 2theta again: the wavelengths and range of a new 2theta
  // pattern shown and stored, what was typed over them stored as typed.
  EXPECT_NE(t.substr(back).find("state 303 1159 1"), std::string::npos) << t;
  EXPECT_NE(t.substr(back).find("put 303 1160 1.544390"), std::string::npos) << t;
  EXPECT_NE(t.substr(back).find("put 109 1166 150.0000"), std::string::npos) << t;
  EXPECT_EQ(M().Head.Pat[0].Uni, 0);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Thmin, 1.0f);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Step, 0.02f);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Thmax, 155.0f);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Lambda[0], 1.2f);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Lambda[1], 1.54439f);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Weight[1], 0.5f);
}

// A time-of-flight pattern made 2theta is written with a 2theta range and wavelengths, and
// taken back to time of flight before OK it keeps its own range.
TEST_F(Profile_Data, ATimeOfFlightPatternMade2ThetaTakesA2ThetaRange) {
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "conformance/data/tof"))
    fs::copy_file(e.path(), Work(e.path().filename().string()), fs::copy_options::overwrite_existing);
  const fs::path tof = Work("tof.pcr");
  ASSERT_EQ(Run_Editor({tof.string()}, "push 181 1004\npush 107 1022\nfield 109 1162 1\nfield 109 1163 1\npush 300 1\n"
                                       "push 107 1022\nfield 109 1162 1\npush 300 1\npush 107 1\nmenu 40005\nbox no\n"),
            0);
  const std::string t = kit::headless::Transcript();
  EXPECT_NE(t.find("put 109 1165 1000.0000"), std::string::npos) << t;   // back to TOF: its own range again
  const rivano::Pattern_Instrument& in = M().Head.Inst[0];
  EXPECT_EQ(M().Head.Pat[0].Uni, 0);
  EXPECT_FLOAT_EQ(in.Thmin, 1.0f);
  EXPECT_FLOAT_EQ(in.Thmax, 150.0f);
  EXPECT_FLOAT_EQ(in.Step, 0.02f);
  EXPECT_FLOAT_EQ(in.Lambda[0], 1.54056f);
  EXPECT_FLOAT_EQ(in.Lambda[1], 1.54439f);
  EXPECT_FLOAT_EQ(in.Weight[1], 0.5f);
}

TEST_F(Instrumental, AConstantWavelengthPatternsTermsAreRefinedFromTheirBoxes) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 124 1127\ncell 131 1415 4 1 1\ncell 131 1415 1 1 0.01\npush 131 1\npush 104 1\n"
                       "menu 40008\nmenu 40005\n"),
            0);
  auto& g = rivano::Pcr_Model_State().Pattern_Global_Parameters;
  EXPECT_FLOAT_EQ(g.C(2, 1), 271.0f);
  EXPECT_FLOAT_EQ(g.C(9, 1), 0.0f);
  EXPECT_FLOAT_EQ(g.V(1, 1), 0.01f);
  EXPECT_FLOAT_EQ(g.C(1, 1), 11.0f);
  EXPECT_TRUE(Saw("dialog 131 height 70"));
  EXPECT_TRUE(Saw("caption 131 1345 \"2_Theta\""));
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST(Background_File, PointsAreTheLinesOfTwoOrThreeNumbers) {
  std::vector<Background_Point> p;
  EXPECT_EQ(Background_Points_From_Text("! comment\n20.0 105.3\n 35.0 1 2\n30.0   98.0   1.0\nx\n1 2 3 4\n", p), -2);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[0].position, 20.0f);
  EXPECT_FLOAT_EQ(p[0].height, 105.3f);
  EXPECT_FLOAT_EQ(p[0].code, 0.0f);
  EXPECT_FLOAT_EQ(p[1].code, 1.0f);
  EXPECT_EQ(Background_Points_From_Text("10 1\r\n20 2\r\n", p), 2);
  std::string many;
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + " 5\n";
  EXPECT_LT(Background_Points_From_Text(many, p), -Max_Background_Points);
}

class Background : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Background, PointsImportedFromAFileReplaceTheCoefficientsAndRefine) {
  // A control file with five background points, made by the editor from the example.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  rivano::Pcr_Model& m = M();
  m.Head.Pat[0].Nba = 5;
  m.Head.Pat[0].Background_Sign = 1;
  m.Head.Inst[0].Background_Position = {5, 40, 80, 120, 155};
  for (int k = 1; k <= 5; ++k) {
    m.Pattern_Global_Parameters.V(13 + k, 1) = 300.0f;
    m.Pattern_Global_Parameters.C(13 + k, 1) = 0.0f;
  }
  ASSERT_TRUE(Save_Control_File());
  Put(Work("flat.bgr"), "! our background\n5.0 290.0\n30.0 295\n60 300\n90 300\n120 298\n155 290\n");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 124 1125\npush 127 1506\nfile " + Work("flat.bgr").string() +
                           "\npush 127 1342\npush 127 1\npush 104 1\nmenu 40008\nmenu 40005\n"),
            0);
  EXPECT_EQ(m.Head.Pat[0].Nba, 6);
  EXPECT_EQ(m.Head.Pat[0].Background_Sign, 1);
  EXPECT_FLOAT_EQ(m.Head.Inst[0].Background_Position[1], 30.0f);
  EXPECT_FLOAT_EQ(m.Pattern_Global_Parameters.V(15, 1), 295.0f);
  EXPECT_FLOAT_EQ(m.Pattern_Global_Parameters.C(15, 1), 241.0f);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
  // Cubic splines need five points.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 124 1125\nfield 127 1200 4\nfield 127 1199 1\nbox ok\npush 127 2\npush 104 2\n"
                       "menu 40005\n"),
            0);
  EXPECT_TRUE(Saw("You need 5 points as minimum"));
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Contribution : public Editor_Test {
 protected:
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Contribution, AListEntryLeftAloneKeepsACodeItShowsDifferently) {
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "menu 40005\n"), 0);
  M().Phases[0].Irf[1] = -4;   // integrated intensities of pattern 2, shown as 4
  ASSERT_TRUE(Save_Control_File());
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\ntab 168 1170 217\npush 168 1\npush 101 1\n"
                                                     "menu 40005\n"),
            0);
  EXPECT_EQ(M().Phases[0].Irf[1], -4);
  // Unticking pattern 2 stores the phase out of it.
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\nfield 217 1300 0\npush 168 1\npush 101 1\n"
                                                     "menu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Phases[0].Phase_Contribution[1], 0);
  EXPECT_EQ(M().Phases[0].Phase_Contribution[0], 1);
}

// A page of a pattern the phase does not contribute to shows, greyed, what the model holds
// for it; ticking it and OK stores just that. The Ikeda-Carpenter shape (Npr 13) is shown by
// its entry. A shape the list has no entry for (Npr 14) never reaches the page: the file that
// gives it is refused when it is opened, naming its line and the value.
TEST_F(Contribution, ANonContributingPageShowsTheModelAndATickedPageNeedsItsChoices) {
  Copy_Example("joint");
  const std::string untick_then_tick = "push 181 1005\npush 101 1283\nfield 217 1300 0\npush 168 1\npush 101 1\n"
                                       "push 181 1005\npush 101 1283\nfield 217 1300 1\npush 168 1\n";
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "menu 40005\n"), 0);
  const int jtyp = M().Phases[0].Pp[1].Jtyp, irf = M().Phases[0].Irf[1];
  M().Phases[0].Pp[1].Npr = 13;
  ASSERT_TRUE(Save_Control_File());
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, untick_then_tick + "push 101 1\nmenu 40008\nmenu 40005\n"), 0);
  const std::string t = kit::headless::Transcript();
  const std::string greyed = t.substr(t.rfind("dialog 168 load"));
  for (const char* shown : {"put 217 1302 1", "put 217 1307 option 14", "put 217 1308 option 1", "state 217 1307 0"})
    EXPECT_NE(greyed.find(shown), std::string::npos) << shown << "\n" << greyed;
  EXPECT_EQ(M().Phases[0].Phase_Contribution[1], 1);
  EXPECT_EQ(M().Phases[0].Pp[1].Jtyp, jtyp);
  EXPECT_EQ(M().Phases[0].Pp[1].Npr, 13);
  EXPECT_EQ(M().Phases[0].Irf[1], irf);

  // A peak shape the reader refuses: the save says so and writes nothing; the file written
  // otherwise does not open.
  M().Phases[0].Pp[1].Npr = 14;
  kit::headless::Clear_Transcript();
  const std::string before = Slurp(Work("joint.pcr"));
  EXPECT_FALSE(Save_Control_File());
  EXPECT_TRUE(Saw("The model is not saved")) << kit::headless::Transcript();
  EXPECT_TRUE(Saw("The flag Npr = 14 is out of range"));
  EXPECT_EQ(Slurp(Work("joint.pcr")), before);
  std::string bad;
  ASSERT_TRUE(Compose_Model_Text(bad));
  Put(Work("joint.pcr"), bad);
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "box ok\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("The flag Npr = 14 is out of range")) << kit::headless::Transcript();
  EXPECT_TRUE(Saw("Allowed range: 0 to 13"));
  EXPECT_FALSE(Saw("dialog 168 load"));
}

// On a page newly ticked the Brindley coefficient and the weights are greyed while the special
// control is not used (a value typed there would be stored nowhere): the field takes no input.
// Ticked, on any page, it is ticked on every page of the phase (one flag of the phase), its
// fields take their values, OK stores them and the dialog shows them again.
TEST_F(Contribution, TheSpecialFieldsAreGreyedUntilTheyAreUsedAndKeepWhatTheyTake) {
  // A second pattern added to the perovskite file: the phase does not contribute to it yet.
  const std::string add_pattern = "push 181 1004\npush 107 1138\npush 107 1022\npush 300 1\npush 107 1\n";
  const std::string tick = "push 181 1005\npush 101 1283\nfield 217 1300 1\n";
  Copy_Example("perovskite");
  try {
    Run_Editor({Work("perovskite.pcr").string()}, add_pattern + tick + "field 217 1309 0.9\npush 168 1\npush 101 1\nmenu 40008\n");
    ADD_FAILURE() << "the Brindley field took a value with the special control unused\n" << kit::headless::Transcript();
  } catch (const Blocked& b) {
    EXPECT_NE(std::string(b.what()).find("field 1309 is not enabled"), std::string::npos) << b.what();
  }
  kit::Kit_Close();
  Copy_Example("perovskite");
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       add_pattern + tick + "field 217 1568 1\nfield 217 1309 0.9\nfield 217 1314 2.5\npush 168 1\npush 101 1\n"
                       "menu 40009\nfile " + Work("perov2.pcr").string() + "\nmenu 40005\n"),
            0);
  const std::string t = kit::headless::Transcript();
  const std::size_t special = t.find("<- field 217 1568 1");
  ASSERT_NE(special, std::string::npos) << t;
  EXPECT_NE(t.find("put 216 1568 1", special), std::string::npos) << t;   // pattern 1's page too
  EXPECT_EQ(M().Phases[0].More, 1);
  EXPECT_EQ(M().Phases[0].Phase_Contribution[1], 1);
  EXPECT_FLOAT_EQ(M().Phases[0].Pp[1].Brind, 0.9f);
  EXPECT_FLOAT_EQ(M().Phases[0].Pp[1].RMu[1], 2.5f);
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("perov2.pcr").string()}, "push 181 1005\npush 101 1283\npush 168 2\npush 101 2\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("put 217 1309 0.900")) << kit::headless::Transcript();
  EXPECT_TRUE(Saw("put 217 1314 2.500")) << kit::headless::Transcript();
  EXPECT_FALSE(Saw("state 217 1309 0")) << kit::headless::Transcript();
}

// A phase added to a file is calculated for each pattern's own kind, job and peak shape, as
// the phases the file gave: the pseudo-Voigt X-ray pattern and the neutron pattern of the
// joint example, the neutron pattern of the perovskite example; not the X-ray pattern with the
// Thompson-Cox-Hastings shape of a new file.
TEST_F(Contribution, ANewPhaseTakesEachPatternsKindAndShape) {
  struct Case {
    const char* example;
    std::vector<int> jtyp, npr;   // per pattern
    const char* radio;            // shown on page 1
  } cases[] = {
      {"joint", {0, 1}, {5, 5}, "put 216 1301 1"},
      {"perovskite", {1}, {5}, "put 216 1302 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    Copy_Example(c.example);
    const std::string file = Work(std::string(c.example) + ".pcr").string();
    kit::headless::Clear_Transcript();
    ASSERT_EQ(Run_Editor({file}, "push 181 1005\npush 101 1138\nfield 101 1239 Second\npush 101 1283\npush 168 1\npush 101 1\n"
                                 "menu 40005\nbox no\n"),
              0);
    const std::string t = kit::headless::Transcript();
    const std::string page = t.substr(t.rfind("dialog 168 load"));
    EXPECT_NE(page.find(c.radio), std::string::npos) << page;
    EXPECT_NE(page.find("put 216 1307 option 7"), std::string::npos) << page;   // Pseudo-Voigt
    ASSERT_EQ(M().Head.Nph, 2);
    for (std::size_t q = 0; q < c.jtyp.size(); ++q) {
      EXPECT_EQ(M().Phases[1].Pp[q].Jtyp, c.jtyp[q]) << q;
      EXPECT_EQ(M().Phases[1].Pp[q].Npr, c.npr[q]) << q;
      EXPECT_EQ(M().Phases[1].Pp[q].Jtyp, M().Phases[0].Pp[q].Jtyp) << q;
      M().Phases[1].Constrained_Cell[q] = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f};
    }
    // A phase is saved with its space group and its cell in each pattern (the file is read
    // again before it is written).
    M().Phases[1].Space_Group_Symbol = "P 1";
    ASSERT_TRUE(Save_Control_File()) << kit::headless::Transcript();
  }
  // The file holds for the new phase what phase 1 has for pattern 1.
  const std::string saved = Slurp(Work("joint.pcr"));
  const std::size_t second = saved.find("Second");
  ASSERT_NE(second, std::string::npos) << saved;
  EXPECT_NE(saved.find("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n   0   5    0", second), std::string::npos) << saved;
}

// Enter typed in a field of a page presses OK of the contribution dialog: what the page
// shows is stored.
TEST_F(Contribution, EnterInAFieldPressesOk) {
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\nfield 216 1568 1\nfield 216 1309 0.9\n"
                                                     "return 216 1309\npush 101 1\nmenu 40005\nbox no\n"),
            0);
  const std::string t = kit::headless::Transcript();
  const std::size_t enter = t.find("<- return 216 1309");
  ASSERT_NE(enter, std::string::npos) << t;
  EXPECT_EQ(t.find("dialog 168 unload", enter), t.find('\n', enter) + 1) << t;
  EXPECT_EQ(M().Phases[0].More, 1);
  EXPECT_FLOAT_EQ(M().Phases[0].Pp[0].Brind, 0.9f);
}

// The joint example's phase 1 unticked on pattern 2 and saved as another file: the file keeps
// the phase's pattern-2 values as kept lines (scale 2.52, U V W), the parameters only they
// refined (32 to 35) are no longer counted (31) and a run finds no hole among them; the save
// says that pattern 2 has no phase left. Opened again and ticked again, the values come back,
// ticked for refinement and given the next free numbers (the file keeps Aut 0), and the file
// runs.
// Kept lines that do not read are told at the open, naming the phase, the pattern and the
// line, and stay in the file as they are; kept lines after a block that its reader does not
// take (a user's note) are written back after it.
TEST_F(Contribution, KeptLinesThatDoNotReadAreToldAndKept) {
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\ntab 168 1170 \"Pattern 2\"\n"
                                                     "field 217 1300 0\npush 168 1\npush 101 1\nmenu 40009\nfile " +
                                                         Work("left.pcr").string() + "\nmenu 40005\n"),
            0);
  const std::string left = Slurp(Work("left.pcr"));
  const std::size_t scale = left.find("\n!|  2.5200 ");
  ASSERT_NE(scale, std::string::npos) << left;
  const int line = static_cast<int>(std::count(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(scale), '\n')) + 2;
  std::string damaged = left;
  damaged.replace(scale + 5, 6, "2.52xx");
  Put(Work("damaged.pcr"), damaged);
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("damaged.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("Phase 1, pattern 2: the kept lines (\\\"!|\\\") of its block for the pattern from line"))
      << kit::headless::Transcript();
  EXPECT_TRUE(Saw("could not be read, at line " + std::to_string(line) + ":")) << line << kit::headless::Transcript();
  EXPECT_NE(Slurp(Work("damaged.pcr")).find("\n!|  2.52xx "), std::string::npos);
  // A note after the block.
  std::string noted = left;
  const std::size_t end = noted.find("\n!|     0.00     0.00     0.00     0.00     0.00     0.00\n", scale);
  ASSERT_NE(end, std::string::npos) << left;
  noted.insert(end + 58, "!|! my note: pattern 2 values from the 2019 run\n");
  Put(Work("noted.pcr"), noted);
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("noted.pcr").string()}, "push 181 1002\npush 103 1\nmenu 40008\nmenu 40005\n"), 0);
  EXPECT_FALSE(Saw("could not be read")) << kit::headless::Transcript();
  EXPECT_NE(Slurp(Work("noted.pcr")).find("\n!|! my note: pattern 2 values from the 2019 run\n"), std::string::npos)
      << Slurp(Work("noted.pcr"));
}

// Kept values whose numbers no refined value has any longer (the file numbered again since
// they were kept, here by hand: pattern 1's cell no longer refined) are said at the re-tick,
// with the numbers: the tie they had is gone.
TEST_F(Contribution, ReTickedValuesWhoseNumbersNoValueHasAreSaid) {
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\ntab 168 1170 \"Pattern 2\"\n"
                                                     "field 217 1300 0\npush 168 1\npush 101 1\nmenu 40008\nmenu 40005\n"),
            0);
  std::string text = Slurp(Work("joint.pcr"));
  const std::size_t active = text.find("\n  101.00000  111.00000  121.00000");
  ASSERT_NE(active, std::string::npos) << text;
  text.replace(active + 1, 33, "    0.00000    0.00000    0.00000");
  ASSERT_NE(text.find("\n!|  101.00000  111.00000  121.00000"), std::string::npos) << text;
  Put(Work("joint.pcr"), text);
  const std::string retick = "push 181 1005\npush 101 1283\ntab 168 1170 \"Pattern 2\"\nfield 217 1300 1\npush 168 1\n"
                             "push 101 1\nmenu 40008\nmenu 40005\n";
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, retick), 0);
  EXPECT_TRUE(Saw("Pattern 2: the values kept for phase 1 name the parameter numbers 10, 11 and 12, which no refined value "
                  "of the file has now"))
      << kit::headless::Transcript();
  // Kept values that share their numbers with refined ones come back without a word.
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\ntab 168 1170 \"Pattern 2\"\n"
                                                     "field 217 1300 0\npush 168 1\npush 101 1\nmenu 40008\nmenu 40005\n"),
            0);
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, retick), 0);
  EXPECT_FALSE(Saw("which no refined value of the file has now")) << kit::headless::Transcript();
}

TEST_F(Contribution, AnUntickedContributionKeepsTheBlockAndTheCountAndTheRunSaysWhatIsLeft) {
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1005\npush 101 1283\ntab 168 1170 \"Pattern 2\"\n"
                                                     "field 217 \"Current Phase contributes to the pattern\" 0\npush 168 1\n"
                                                     "push 101 1\nmenu 40009\nfile " + Work("left.pcr").string() + "\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("No phase contributes to pattern 2: the refinement program finds no reflection there and stops."))
      << kit::headless::Transcript();
  const std::string left = Slurp(Work("left.pcr"));
  for (const char* line : {"\n 1 0\n", "\n      31    !Number of refined parameters\n", "\n!|   0   5    1      0      0\n",
                           "\n!|  2.5200       0.10000", "\n!|     1.00000     0.000", "\n!|   0.220000  -0.380000   0.330000",
                           "\n!|      1.000      1.000      1.000", "\n!|  101.00000  111.00000  121.00000"})
    EXPECT_NE(left.find(line), std::string::npos) << line << "\n" << left;
  EXPECT_EQ(left.find("321."), std::string::npos) << left;
  std::string screen;
  EXPECT_NE(Refine("left", &screen), 0);
  EXPECT_EQ(screen.find("Hole"), std::string::npos) << screen;
  EXPECT_NE(screen.find("NO REFLECTIONS FOUND"), std::string::npos) << screen;
  // Ticked again: the block of pattern 2 as it was, its values refined again.
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("left.pcr").string()}, "push 181 1005\npush 101 1283\ntab 168 1170 \"Pattern 2\"\n"
                                                     "field 217 1300 1\npush 168 1\npush 101 1\nmenu 40008\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("4 values ticked for refinement had no parameter number: they are given the numbers 32 to 35; 35 "
                  "parameters are refined.")) << kit::headless::Transcript();
  EXPECT_FALSE(M().Head.Aut);
  const std::string back = Slurp(Work("left.pcr"));
  EXPECT_EQ(back.find("!|"), std::string::npos) << back;
  for (const char* line : {"\n 1 1\n", "\n      35    !Number of refined parameters\n", "\n  2.5200       0.10000",
                           "\n   0.220000  -0.380000   0.330000   0.000000", "\n   321.00000     0.000",
                           "\n    331.000    341.000    351.000      0.000"})
    EXPECT_NE(back.find(line), std::string::npos) << line << "\n" << back;
  EXPECT_EQ(Refine("left", &screen), 0) << screen;
}

// A value ticked for refinement in a file that numbers its codes itself (Aut 0) has no
// number of that numbering: the save gives it the next free number and says so, the file
// keeps its numbering (Aut 0, which also keeps the automatic symmetry constraints off), and
// the count of refined parameters follows; the refinement program reads the file and refines
// the value. A file of automatic codes says nothing, and its count follows too.
TEST_F(Contribution, ARefineBoxTickedIsGivenTheNextFreeNumberAndTheCountFollows) {
  Copy_Example("rutile");
  const std::string tick = "push 181 1030\npush 263 1271\ncell 200 1266 4 1 1\npush 200 1\npush 104 1\nmenu 40008\nmenu 40005\n";
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("rutile.pcr").string()}, tick), 0);
  EXPECT_FALSE(M().Head.Aut);
  EXPECT_TRUE(Saw("1 value ticked for refinement had no parameter number: it is given the number 15; 15 parameters "
                  "are refined."))
      << kit::headless::Transcript();
  const std::string saved = Slurp(Work("rutile.pcr"));
  EXPECT_NE(saved.find(" 15    !Number of refined parameters\n"), std::string::npos) << saved;
  std::string screen;
  EXPECT_EQ(Refine("rutile", &screen), 0) << screen;
  EXPECT_NE(Slurp(Work("rutile.out")).find("Parameter number   15   -> Symbolic Name:       Bover_ph1_pat1"), std::string::npos)
      << screen;
  // Automatic codes: nothing to say; the count follows.
  Copy_Example("rutile");
  {
    std::string pcr = Slurp(Work("rutile.pcr"));
    const std::size_t at = pcr.find("Cry Uni Cor Opt Aut\n");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = pcr.find('\n', pcr.find('\n', at) + 1);
    ASSERT_EQ(pcr[end - 1], '0');
    pcr[end - 1] = '1';
    Put(Work("rutile.pcr"), pcr);
  }
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("rutile.pcr").string()}, tick), 0);
  EXPECT_TRUE(M().Head.Aut);
  EXPECT_EQ(M().Head.Refined_Parameter_Count, 15);
  EXPECT_FALSE(Saw("value ticked for refinement"));
}

// The kind of pattern shown for a phase of a one-pattern file is that pattern's own: its
// radiation and whether it is refined or calculated (the file's job), as for the patterns
// of a file of several; OK with nothing changed saves the file as it was saved before.
TEST_F(Contribution, AOnePatternFileShowsItsPatternsKindAndJob) {
  struct Case {
    const char* example;
    const char* file;
    int radio;   // 1301 X-ray ... 1306 calculation, neutron time of flight
  } cases[] = {
      {"rutile", "rutile.pcr", 1301},           // X-ray refinement, job 0
      {"perovskite", "perovskite.pcr", 1302},   // neutron refinement, job 1
      {"perovskite", "perovskite_sim.pcr", 1305},   // neutron calculation, job 3
      {"rutile", "rutile_sim.pcr", 1304},       // X-ray calculation, job 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Copy_Example(c.example);
    ASSERT_EQ(Run_Editor({Work(c.file).string()}, "menu 40008\nmenu 40005\n"), 0);
    const std::string saved = Slurp(Work(c.file));
    kit::headless::Clear_Transcript();
    ASSERT_EQ(Run_Editor({Work(c.file).string()}, "push 181 1005\npush 101 1283\npush 168 1\npush 101 1\nmenu 40008\nmenu 40005\n"),
              0);
    for (int radio = 1301; radio <= 1306; ++radio)
      EXPECT_EQ(Saw("put 216 " + std::to_string(radio) + " 1"), radio == c.radio) << radio << "\n" << kit::headless::Transcript();
    EXPECT_EQ(Slurp(Work(c.file)), saved);
  }
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Pattern_Background : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Pattern_Background, TheKindAndTheExcludedRegionsReachTheFile) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1004\npush 107 1133\nfield 118 1174 1\nfield 118 1112 25.5\npush 118 1\n"
                       "push 107 1134\nfield 119 1181 2\ncell 119 1182 1 1 5\ncell 119 1182 2 1 10\ncell 119 1182 1 2 150\n"
                       "push 119 1\nbox ok\ncell 119 1182 2 2 155\npush 119 1\npush 107 1\nmenu 40008\nmenu 40005\n"),
            0);
  const rivano::Pattern_Header& p = M().Head.Pat[0];
  EXPECT_EQ(p.Nba * p.Background_Sign, -2);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Fourier_Window, 25.5f);
  EXPECT_TRUE(Saw("Cells are undefined. Please check it!"));
  ASSERT_EQ(M().Head.Inst[0].Excluded.size(), 2u);
  EXPECT_EQ(p.Nex, 2);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Excluded[1][1], 155.0f);
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(saved.find("! Excluded regions"), std::string::npos);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Geometry : public Editor_Test {
 protected:
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Geometry, AResolutionKindNeedsAFileAndADisabledPolarisationIsKept) {
  Copy_Example("perovskite");
  std::string text = Slurp(Work("perovskite.pcr"));
  // Rpolarz 0.8 in a Bragg-Brentano pattern: the dialog does not show it.
  text.replace(text.find("0.00    0.0000  0.0000"), 22, "0.00    0.8000  0.0000");
  Put(Work("perovskite.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1004\npush 107 1039\nfield 121 1295 1\npush 302 1\nbox ok\nfield 121 1185 inst.irf\n"
                       "field 301 1292 1\npush 302 1\npush 107 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_TRUE(Saw("Filename for IRF is necessary"));
  const rivano::Pattern_Header& p = M().Head.Pat[0];
  EXPECT_EQ(p.Res, 1);
  EXPECT_EQ(M().Head.Files[0].Resolution_Name, "inst.irf");
  EXPECT_EQ(p.Cor, 1);
  EXPECT_FLOAT_EQ(M().Head.Inst[0].Rpolarz, 0.8f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class Restraints : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Restraints, ADistanceAndALinearRestraintReachTheFileAndTheRefinementRunsIt) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  // The menu entries of the B factors of O1 and O2 (entry 1 is blank).
  std::vector<std::string> names = {" "};
  std::vector<int> seen;
  for (const Coded_Item& it : All_Coded_Items()) {
    const int n = static_cast<int>(std::fabs(*it.code) / 10.0f);
    if (n <= 0 || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    names.push_back(it.name);
  }
  auto entry = [&](const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return std::to_string(i + 1);
    return std::string("0");
  };
  const std::string script =
      "push 181 1006\nfield 297 1256 1\ncell 297 1320 1 1 Ca\ncell 297 1320 2 1 O1\ncell 297 1320 3 1 3\n"
      "cell 297 1320 5 1 0 0 0\ncell 297 1320 6 1 2.4\ncell 297 1320 7 1 0.01\n"
      "field 296 1371 1\ncell 296 1427 1 1 bsum\ncell 296 1427 2 1 2\ncell 296 1427 3 1 1.8\ncell 296 1427 4 1 0.01\n"
      "cell 296 1427 5 1 1\ncell 296 1427 6 1 " + entry("Biso_O1_ph1") + "\ncell 296 1427 7 1 1\ncell 296 1427 8 1 " +
      entry("Biso_O2_ph1") + "\npush 139 1\nmenu 40008\nmenu 40005\n";
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, script), 0);
  ASSERT_EQ(rivano::Restraints_Of(1).Distances.size(), 1u);
  EXPECT_EQ(M().Phases[0].Dis, 1);
  EXPECT_EQ(rivano::Restraints_Of(1).Distances[0].Operator, 1);
  EXPECT_FLOAT_EQ(rivano::Restraints_Of(1).Distances[0].Distance, 2.4f);
  ASSERT_EQ(M().Head.NLI, 1);
  EXPECT_EQ(rivano::Restraints_Tail().Tail.Linear[0].Parameters, (std::vector<int>{22, 26}));
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Restraints, AHeadingIsNoRotationAndNothingIsStored) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1006\nfield 297 1256 1\ncell 297 1320 1 1 Ca\ncell 297 1320 2 1 O1\ncell 297 1320 3 1 2\n"
                       "cell 297 1320 6 1 2.4\ncell 297 1320 7 1 0.01\npush 139 1\nbox ok\npush 139 2\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("Option no valid"));
  EXPECT_EQ(M().Phases[0].Dis, 0);
  EXPECT_TRUE(rivano::Restraints_Of(1).Distances.empty());
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

// Reference values from python3-cctbx reading the same file: P 42/m n m (136), Ti betas
// 0.0060802, 0.0060802, 0.0094706, -0.0002806, 0, 0; O B = 8 pi^2 0.0085 = 0.671133;
// the SHELX occupancies 0.125 and 0.25 are the site's (multiplicities 2 and 4 of 16).
TEST_F(Import, AShelxFileGivesTheSameStructureAndItsWavelength) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile_import.INS", Work("rutile.INS"));
  ASSERT_EQ(Run_Editor({}, "menu 40017\nfile " + Work("rutile.INS").string() + "\npush 213 2\nmenu 40009\nfile " +
                               Work("from_shelx.pcr").string() + "\nmenu 40005\n"),
            0);
  rivano::Pcr_Model& m = M();
  EXPECT_EQ(m.Head.Title.substr(0, 38), "COMM TiO2 rutile from a SHELX file");
  EXPECT_EQ(m.Phases[0].Space_Group_Symbol, "P 42/M N M");
  ASSERT_EQ(m.Phases[0].Nat, 2);
  EXPECT_EQ(m.Atoms[0].Type, "Ti");
  EXPECT_NEAR(m.Atom_Parameters.V(1, 5), 0.125f, 1e-5);
  EXPECT_NEAR(m.Atom_Parameters.V(2, 5), 0.25f, 1e-5);
  EXPECT_NEAR(m.Atom_Parameters.V(2, 4), 0.671133f, 2e-5);
  const float betas[6] = {0.0060802f, 0.0060802f, 0.0094706f, -0.0002806f, 0.0f, 0.0f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(m.Atom_Parameters.V(1, 13 + k), betas[k], 2e-7) << k;
  EXPECT_FLOAT_EQ(m.Head.Inst[0].Lambda[0], 0.71073f);
  std::string screen;
  EXPECT_EQ(Refine("from_shelx", &screen), 0) << screen;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

class New_Control_File : public Editor_Test {};

TEST_F(New_Control_File, ANewFileBuiltInTheDialogsIsSavedUnderTheNameAskedAndCalculated) {
  const std::string script =
      "menu 40006\n"
      "push 181 1004\npush 107 1138\npush 107 1\n"
      "push 181 1005\npush 101 1138\nfield 101 1239 Cu fcc\npush 101 1232\nfield 148 1233 F m -3 m\npush 148 1\npush 101 1\n"
      "push 181 1030\npush 263 1034\nfield 174 1356 1\ncell 174 1353 1 1 Cu\ncell 174 1353 2 1 Cu\ncell 174 1353 3 1 0\n"
      "cell 174 1353 5 1 0\ncell 174 1353 7 1 0\ncell 174 1353 9 1 0.5\ncell 174 1353 11 1 0.02083\npush 174 1\n"
      "push 263 1271\ncell 200 1378 1 1 3.615\ncell 200 1378 3 1 3.615\ncell 200 1378 5 1 3.615\ncell 200 1378 7 1 90\n"
      "cell 200 1378 9 1 90\ncell 200 1378 11 1 90\npush 200 1\npush 104 1\n"
      "menu 40008\nfile " + Work("copper.pcr").string() + "\nmenu 40005\n";
  ASSERT_EQ(Run_Editor({}, script), 0);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  EXPECT_EQ(m.Head.NPATT, 1);
  EXPECT_EQ(m.Head.Nph, 1);
  EXPECT_EQ(m.Phases[0].Space_Group_Symbol, "F m -3 m");
  EXPECT_EQ(m.Phases[0].Nat, 1);
  ASSERT_TRUE(fs::exists(Work("copper.pcr")));
  std::string screen;
  EXPECT_EQ(Refine("copper", &screen), 0) << screen << Slurp(Work("copper.pcr"));
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Output, TypedSpeciesCountsAddTheirColumnsAndKeepWhatWasEntered) {
  // No phase had species: the counts typed add two cation and one anion columns, and the
  // distances typed before stay.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1008\nenter 318 1524 4 1\ncell 318 1524 4 1 1\ncell 318 1524 2 1 3.2\ncell 318 1524 3 1 2.9\n"
                       "cell 318 1524 5 1 2\ncell 318 1524 6 1 1\ncell 318 1524 7 1 5\ncell 318 1524 8 1 Ca\n"
                       "cell 318 1524 9 1 Ti\ncell 318 1524 10 1 O\npush 326 1\nmenu 40008\nmenu 40005\n"),
            0);
  const rivano::Phase_Record& ph = M().Phases[0];
  EXPECT_EQ(ph.Jdi, 4);
  EXPECT_FLOAT_EQ(ph.Max_dst, 3.2f);
  EXPECT_FLOAT_EQ(ph.Max_ang, 2.9f);
  EXPECT_EQ(ph.N_cations, 2);
  EXPECT_EQ(ph.N_anions, 1);
  ASSERT_EQ(ph.Cation_Names.size(), 2u);
  EXPECT_EQ(ph.Cation_Names[1], "Ti");
  ASSERT_EQ(ph.Anion_Names.size(), 1u);
  EXPECT_EQ(ph.Anion_Names[0], "O");
  // Read back and left alone: the same bytes.
  const std::string saved = Slurp(Work("perovskite.pcr"));
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1008\npush 326 1\nmenu 40008\nmenu 40005\n"), 0);
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), saved);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
  // More than the model's 16 species is refused.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1008\ncell 318 1524 5 1 17\npush 326 1\nbox ok\npush 326 2\nmenu 40005\nbox no\n"),
            0);
  EXPECT_TRUE(Saw("The geometric calculations of phase 1 are undefined"));
  EXPECT_EQ(M().Phases[0].N_cations, 2);
}

TEST_F(Output, ThePhasesPageStoresTheGeometricCalculationsAndKeepsWhatItCannotShow) {
  // Bond-valence sums without their species are refused; the geometric calculations with
  // a negative distance store 0.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1008\nenter 318 1524 4 1\ncell 318 1524 4 1 1\ncell 318 1524 2 1 3.2\ncell 318 1524 3 1 2.9\n"
                       "cell 318 1524 5 1 0\ncell 318 1524 6 1 0\npush 326 1\nbox ok\ncell 318 1524 4 1 0\n"
                       "cell 318 1524 1 1 1\ncell 318 1524 3 1 -1\npush 326 1\nmenu 40008\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("The geometric calculations of phase 1 are undefined"));
  const rivano::Phase_Record& ph = M().Phases[0];
  EXPECT_EQ(ph.Jdi, 3);
  EXPECT_EQ(ph.Bvs_Request, "");
  EXPECT_FLOAT_EQ(ph.Max_dst, 3.2f);
  EXPECT_FLOAT_EQ(ph.Max_ang, 0.0f);
  EXPECT_EQ(ph.More, 1);
  // Opened again and left alone: as it was; the refinement reads the file.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1008\npush 326 1\nmenu 40005\n"), 0);
  EXPECT_EQ(M().Phases[0].Jdi, 3);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Instrumental, MicroAbsorptionIsSwitchedOnWithItsCoefficientsAndOffWithoutLosingThem) {
  Copy_Example("rutile");
  ASSERT_EQ(Run_Editor({Work("rutile.pcr").string()},
                       "push 181 1030\npush 124 1126\nfield 132 1344 1\npush 132 1\nbox ok\ncell 132 1103 1 1 0.7\n"
                       "cell 132 1103 3 1 0.1\ncell 132 1103 5 1 0.2\npush 132 1\npush 104 1\nmenu 40008\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("Some fields are undefined"));
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  EXPECT_EQ(m.Head.Inst[0].MORE & 1, 1);
  EXPECT_FLOAT_EQ(m.Pattern_Global_Parameters.V(10, 1), 0.7f);
  EXPECT_NE(Slurp(Work("rutile.pcr")).find("! Microabsorption coefficients for Pattern#"), std::string::npos);
  ASSERT_EQ(Run_Editor({Work("rutile.pcr").string()},
                       "push 181 1030\npush 124 1126\nfield 132 1344 0\npush 132 1\npush 104 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_EQ(m.Head.Inst[0].MORE & 1, 0);
  EXPECT_FLOAT_EQ(m.Pattern_Global_Parameters.V(10, 1), 0.7f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Instrumental, PropagationVectorsWithMinusKAreHeldWithTheirPartnersAndReadBack) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 263 1273\nfield 170 1347 1\ncell 170 1349 1 1 0.5\ncell 170 1349 3 1 0\n"
                       "cell 170 1349 5 1 0.25\nfield 170 1348 1\npush 170 1\npush 104 1\nmenu 40008\nmenu 40005\n"),
            0);
  rivano::Phase_Record& ph = rivano::Pcr_Model_State().Phases[0];
  EXPECT_EQ(ph.Nvk, 2);
  EXPECT_EQ(ph.Minus_K, 'Y');
  ASSERT_EQ(ph.Propagation_Vectors.size(), 2u);
  EXPECT_FLOAT_EQ(ph.Propagation_Vectors[1][0], -0.5f);
  // Read back by the editor: one vector shown with its partner.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1030\npush 263 1273\npush 170 1\npush 104 1\nmenu 40005\n"), 0);
  EXPECT_EQ(rivano::Pcr_Model_State().Phases[0].Nvk, 2);
  EXPECT_EQ(rivano::Pcr_Model_State().Phases[0].Minus_K, 'Y');
  EXPECT_FLOAT_EQ(rivano::Pcr_Model_State().Phases[0].Propagation_Vectors[0][2], 0.25f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Pattern_Background, AScatteringLengthGivenByTheUserReachesTheFileAndTheLimitHolds) {
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1004\npush 107 1129\nfield 122 1189 1\nfield 122 1192 1\nfield 122 1186 10\n"
                       "field 122 1297 7\npush 122 1\nbox ok\nfield 122 1297 0\n"
                       "field 122 1186 1\ncell 122 1193 1 1 Ca\ncell 122 1193 2 1 0.47\npush 122 1\npush 107 1\n"
                       "menu 40008\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("A pattern holds at most 16 scattering sets"));
  const rivano::Pattern_Instrument& in = M().Head.Inst[0];
  ASSERT_EQ(in.Scattering.size(), 1u);
  EXPECT_EQ(in.Scattering[0].Name, "Ca");
  EXPECT_FLOAT_EQ(in.Scattering[0].Dfp, 0.47f);
  EXPECT_EQ(M().Head.Pat[0].Nsc, 1);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Import, TheTemplateMakesANeutronCalculationWithTheResolutionFilesKind) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile_import.CIF", Work("rutile.cif"));
  Put(Work("d1a.irf"), "D1A ireso    1\n!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n"
                       "     0.10000    -0.20000     0.30000     0.00000     0.00000     0.00000\n");
  ASSERT_EQ(Run_Editor({}, "menu 40015\nfile " + Work("rutile.cif").string() + "\nfield 213 1379 1\nfield 213 1450 1\n"
                               "push 213 1\nbox ok\nfield 213 1370 d1a.irf\npush 213 1\nmenu 40008\nfile " +
                               Work("calc.pcr").string() + "\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("Instrumental Resolution File is necessary..."));
  rivano::Pcr_Model& m = M();
  EXPECT_EQ(m.Head.Pat[0].Job, 3);
  EXPECT_EQ(m.Head.Pat[0].Res, 1);
  EXPECT_EQ(m.Head.Pat[0].Prf, 3);
  EXPECT_EQ(m.Phases[0].Nat, 2);
  EXPECT_FLOAT_EQ(m.Phase_Pattern_Parameters.V(1, 3, 1), 0.0f);
  EXPECT_EQ(Get_Irf_Resolution_Type(Work("d1a.irf").string()), 1);
  EXPECT_EQ(Get_Irf_Resolution_Type(Work("none.irf").string()), -1);
  std::string screen;
  EXPECT_EQ(Refine("calc", &screen), 0) << screen;
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Import, AKeywordFileFromTheTemplateGivesItsStructure) {
  Put(Work("cu.txt"), "title copper\ncell 3.615 3.615 3.615 90 90 90\nspgr F m -3 m\natom Cu Cu 0 0 0 0.5\natom X1 Cu 0.5 0.5\n");
  ASSERT_EQ(Run_Editor({}, "menu 40018\npush 213 1456\nfile " + Work("cu.txt").string() + "\npush 213 1\nmenu 40008\nfile " +
                               Work("cu.pcr").string() + "\nmenu 40005\n"),
            0);
  rivano::Pcr_Model& m = M();
  EXPECT_EQ(m.Phases[0].Space_Group_Symbol, "F m -3 m");
  ASSERT_EQ(m.Phases[0].Nat, 1) << "a line with two numbers is skipped";
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 4), 0.5f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 5), 1.0f);
  EXPECT_EQ(m.Head.Title.substr(0, 11), "COMM copper");
  std::string screen;
  EXPECT_EQ(Refine("cu", &screen), 0) << screen;
  std::string error;
  EXPECT_FALSE(Import_Keyword_Lines({"cell 1 2 3"}, error));
  EXPECT_EQ(error, "Cannot read Cell parameters!");
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Instrumental, FurtherParametersKeepTheirNamesAndCodes) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 263 1396\nfield 172 1274 2\ncell 172 1350 1 1 T11\ncell 172 1350 2 1 0.5\n"
                       "cell 172 1350 3 1 1\npush 172 1\nbox ok\ncell 172 1350 1 2 T22\ncell 172 1350 2 2 0.25\npush 172 1\n"
                       "push 104 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_TRUE(Saw("Some fields are undefined"));
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  EXPECT_EQ(m.Phases[0].Furth, 2);
  EXPECT_EQ(rivano::Profile_Of(1).Further_Names, (std::vector<std::string>{"T11", "T22"}));
  EXPECT_FLOAT_EQ(m.Phase_Pattern_Parameters.V(1, 98, 1), 0.5f);
  EXPECT_FLOAT_EQ(m.Phase_Pattern_Parameters.C(1, 98, 1), 1.0f);
  EXPECT_FLOAT_EQ(m.Phase_Pattern_Parameters.C(1, 99, 1), 0.0f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Instrumental, MagneticAtomsTakeTheirRotationVectorAndFourierComponents) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Phases[0].Jbt = -1;
  kit::headless::Set_Script("cell 178 1357 3 2 2\ncell 178 1357 4 2 1\ncell 178 1358 1 2 1.5\ncell 178 1358 2 2 1\n"
                            "cell 178 1358 5 3 \npush 178 1\nbox ok\ncell 178 1358 5 3 0.25\npush 178 1\n");
  Show_Magnetic_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some Cells are undefined"));
  EXPECT_EQ(m.Atoms[1].Mag, 2);
  EXPECT_EQ(m.Atoms[1].Vek, 1);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(2, 6), 1.5f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(2, 6), 1.0f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(3, 8), 0.25f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 1), 0.01f) << "untouched rows keep their values";
}

TEST_F(Instrumental, ANewMagneticAtomRefusesAnInfiniteCell) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Phases[0].Jbt = -1;
  const int row = m.Phases[0].Nat + 1;
  const std::string at = " " + std::to_string(row) + " ";
  // The raised count gives a blank row, refused once; then the row is filled with one infinite value.
  std::string fill = "field 178 1356 " + std::to_string(row) + "\npush 178 1\nbox ok\ncell 178 1357 1" + at + "Fe\ncell 178 1357 2" + at +
                     "MFE3\ncell 178 1357 3" + at + "1\ncell 178 1357 4" + at + "1\n";
  for (int c = 5; c <= 13; c += 2) fill += "cell 178 1357 " + std::to_string(c) + at + (c == 7 ? "inf" : "0.5") + "\n";
  for (int c = 1; c <= 13; c += 2) fill += "cell 178 1358 " + std::to_string(c) + at + "1\n";
  for (int c = 1; c <= 5; c += 2) fill += "cell 178 1272 " + std::to_string(c) + at + "0\n";
  kit::headless::Set_Script(fill + "push 178 1\nbox ok\ncell 178 1357 7" + at + "0.25\npush 178 1\n");
  Show_Magnetic_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some Cells are undefined"));
  EXPECT_EQ(m.Phases[0].Nat, row);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(row, 2), 0.25f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

TEST_F(Instrumental, NuclearAndMagneticAtomsGetTheRowsTheirKindsAsk) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Phases[0].Jbt = 10;
  // Ti (row 2) becomes magnetic and gets a row of Fourier components; Ca keeps its betas.
  kit::headless::Set_Script("cell 185 1362 15 2 2\nenter 185 1362 15 2\ncell 185 1363 1 1 2.5\ncell 185 1363 2 1 1\n"
                            "cell 185 1363 3 1 0\ncell 185 1363 5 1 0\ncell 185 1363 7 1 0\ncell 185 1363 9 1 0\n"
                            "cell 185 1363 11 1 0\ncell 185 1363 13 1 0\npush 185 1\n");
  Show_Nuclear_Magnetic_Atoms_Dialog(1);
  EXPECT_EQ(m.Atoms[1].N_t, 1);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(2, 6), 2.5f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(2, 6), 1.0f);
  EXPECT_EQ(m.Atoms[0].N_t, 2);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 13), 0.004f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(1, 13), 151.0f);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

// The perovskite file with Nre 1 (the 14th number of the job line) and a limits line for
// parameter 22.
void Add_Limits_Line(const fs::path& file) {
  std::string text = Slurp(file);
  // Nre (the 14th number of the job line) 1 and a limits line for parameter 22.
  const std::string job = "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
  const std::size_t at = text.find(job);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, job.size(), "   1   5   1   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0   0\n");
  text += "! Limits for selected parameters :\n  22      0.1000      2.5000      0.0500   1  Biso_O1\n";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// The parameter numbers of the menu entries (entry 1 blank): the first item that holds
// each number.
std::vector<int> Menu_Numbers() {
  std::vector<int> numbers = {0};
  for (const Coded_Item& it : All_Coded_Items()) {
    const int k = static_cast<int>(std::fabs(*it.code) / 10.0f);
    if (k > 0 && std::find(numbers.begin(), numbers.end(), k) == numbers.end()) numbers.push_back(k);
  }
  return numbers;
}
int Menu_Entry_Of(int n) {
  const std::vector<int> numbers = Menu_Numbers();
  for (std::size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i] == n) return static_cast<int>(i) + 1;
  return 1;
}

// The range-limits page shows the file's limits lines: one row per line with the
// parameter chosen in its menu, its limits, the step and the boundary condition.
TEST_F(Restraints, TheRangeLimitsPageShowsTheLimitsLinesOfTheFile) {
  Add_Limits_Line(Work("perovskite.pcr"));
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  ASSERT_EQ(M().Head.Nre, 1);
  std::string low, high, step;
  int bp = -1, rows = -1, entry = -1;
  bool seen = false;
  struct Looked {};
  kit::headless::Set_Starved_Hook([&](const std::string&, const std::string&) {
    seen = true;
    kit::WDialogSelect(294);
    kit::WGridGetCellMenu(1215, 1, 1, entry);
    kit::WGridGetCellString(1215, 2, 1, low);
    kit::WGridGetCellString(1215, 3, 1, high);
    kit::WGridGetCellString(1215, 4, 1, step);
    kit::WGridGetCellCheckBox(1215, 5, 1, bp);
    rows = kit::Grid_Rows(1215);
    throw Looked{};
  });
  kit::headless::Set_Script("");
  EXPECT_THROW(Show_Restraints_Dialog(), Looked);
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  if (kit::Dialog_Loaded(139)) kit::WDialogUnload(139);
  ASSERT_TRUE(seen);
  EXPECT_EQ(rows, 1);
  EXPECT_GT(entry, 1);
  EXPECT_EQ(entry, Menu_Entry_Of(22));
  EXPECT_NEAR(std::stod(low), 0.1, 1e-6);
  EXPECT_NEAR(std::stod(high), 2.5, 1e-6);
  EXPECT_NEAR(std::stod(step), 0.05, 1e-6);
  EXPECT_EQ(bp, 1);
  EXPECT_EQ(M().Head.Nre, 1) << "the page is shown, not read";
  // OK without changes saves what a plain save does, and the limits line survives.
  kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string& transcript) {
    throw Blocked(reason + "\n" + transcript);
  });
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  const std::string plain = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(plain.find("  22      0.1000      2.5000      0.0500   1  Biso_O1"), std::string::npos) << plain;
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "push 181 1006\npush 139 1\nmenu 40008\nmenu 40005\n"), 0);
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), plain);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Restraints, RangeLimitsAreEditedAddedAndRefusedWhenIncomplete) {
  Add_Limits_Line(Work("perovskite.pcr"));
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  const std::vector<int> numbers = Menu_Numbers();
  const int entry = numbers.size() > 1 && numbers[1] != 22 ? 2 : 3;   // another parameter than 22
  ASSERT_LT(entry, static_cast<int>(numbers.size()) + 1);
  const int number = numbers[static_cast<std::size_t>(entry - 1)];
  // A second row left without its parameter: refused, nothing stored.
  const std::string open = "push 181 1006\nfield 294 1214 2\n";
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       open + "cell 294 1215 2 2 -1\ncell 294 1215 3 2 1\ncell 294 1215 4 2 0\ncell 294 1215 3 1 3.5\n"
                              "push 139 1\nbox ok\npush 139 2\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("There are some fields undefined"));
  EXPECT_EQ(M().Head.Nre, 1);
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       open + "cell 294 1215 1 2 " + std::to_string(entry) +
                           "\ncell 294 1215 2 2 -1\ncell 294 1215 3 2 1\ncell 294 1215 4 2 -0.1\ncell 294 1215 3 1 3.5\n"
                           "push 139 1\nmenu 40008\nmenu 40005\n"),
            0);
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(saved.find("  22      0.1000      3.5000      0.0500   1  Biso_O1"), std::string::npos) << saved;
  char line[64];
  std::snprintf(line, sizeof line, "%4d     -1.0000      1.0000     -0.1000   0", number);
  EXPECT_NE(saved.find(line), std::string::npos) << saved;
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  EXPECT_EQ(M().Head.Nre, 2);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

// The three imports read their files as every other reader of the suite: a file with CR-only
// line ends was one line (no cell, no atoms), and a line longer than the units read ended
// the file there. The CR-only copies give the structure of the fixtures; the long line is
// named.
TEST_F(Import, ImportsTakeEveryLineEndAndNameALineTooLong) {
  const auto cr_only = [&](const char* fixture, const fs::path& to) {
    std::string text = Slurp(fs::path(RVS_TEST_DATA) / fixture);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += text[i] == '\n' ? '\r' : text[i];
    }
    Put(to, out);
  };
  cr_only("rutile_import.CIF", Work("cr.cif"));
  ASSERT_EQ(Run_Editor({}, "menu 40015\nfile " + Work("cr.cif").string() + "\npush 213 2\nmenu 40005\nbox no\n"), 0);
  EXPECT_EQ(M().Phases[0].Space_Group_Symbol, "P 42/m n m");
  EXPECT_EQ(M().Phases[0].Nat, 2);
  cr_only("rutile_import.INS", Work("cr.ins"));
  ASSERT_EQ(Run_Editor({}, "menu 40017\nfile " + Work("cr.ins").string() + "\npush 213 2\nmenu 40005\nbox no\n"), 0);
  EXPECT_EQ(M().Phases[0].Space_Group_Symbol, "P 42/M N M");
  EXPECT_EQ(M().Phases[0].Nat, 2);
  Put(Work("cu.txt"), "title copper\rcell 3.615 3.615 3.615 90 90 90\rspgr F m -3 m\ratom Cu Cu 0 0 0 0.5\r");
  ASSERT_EQ(Run_Editor({}, "menu 40018\npush 213 1456\nfile " + Work("cu.txt").string() + "\npush 213 1\nmenu 40005\nbox no\n"),
            0);
  EXPECT_EQ(M().Phases[0].Space_Group_Symbol, "F m -3 m");
  EXPECT_EQ(M().Phases[0].Nat, 1);
  // A comment line longer than the units read: refused, naming it, the model as it was.
  std::string text = Slurp(fs::path(RVS_TEST_DATA) / "rutile_import.CIF");
  text.insert(text.find('\n') + 1, "#" + std::string(1048580, ' ') + "\n");
  Put(Work("long.cif"), text);
  ASSERT_EQ(Run_Editor({}, "menu 40015\nfile " + Work("long.cif").string() + "\nbox ok\npush 213 2\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("Line 2 of the file " + Work("long.cif").string() + " cannot be read: a line is longer than 1048576 "
                  "characters"));
  EXPECT_EQ(M().Head.NPATT, 0);
}

}  // namespace
}  // namespace cardel::test
