// Refinement vectors and the GFIX/GVARY reader of the non-atomic parameters.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lib/codes/tests/code_test_lines.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/nonatomic_codes.h"
#include "lib/codes/refinement_vectors.h"

namespace gemlat {
namespace {

using code_tests::Trimmed;
using code_tests::Lines;


class Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinement_Vectors(40);
    Clear_Code_Holders();
    Reset_Codes_Error();
  }
};

TEST_F(Codes, DeletionMovesLaterEntriesDownAndBlanksTheLast) {
  ASSERT_EQ(Append_Refinable_Parameter(1.0f, "X_", "Fe1", 0, 1, 0.1f, 0, 1), 1);
  ASSERT_EQ(Append_Refinable_Parameter(2.0f, "Y_", "Fe1", 0, 2, 0.2f, 3, 1), 2);
  ASSERT_EQ(Append_Refinable_Parameter(3.0f, "Z_", "O2", 0, 3, 0.3f, 0, 2), 3);
  Delete_Refinable_Parameter(1);
  EXPECT_EQ(Ref_Count, 2);
  EXPECT_EQ(Trimmed(Ref_Names[0]), "Y_Fe1");
  EXPECT_EQ(Ref_Conditions[0], 3);
  EXPECT_EQ(Trimmed(Ref_Names[1]), "Z_O2");
  EXPECT_EQ(Ref_Owners[1], 2);
  EXPECT_EQ(Trimmed(Ref_Names[2]), "");
  EXPECT_EQ(Ref_Values[2], 0.0f);
  Delete_Refinable_Parameter(Ref_Count);   // the last one only
  EXPECT_EQ(Ref_Count, 1);
  EXPECT_EQ(Trimmed(Ref_Names[0]), "Y_Fe1");
  EXPECT_EQ(Ref_Bounds[0][2], 0.2f);
  Delete_Refinable_Parameter(5);           // out of range: nothing
  EXPECT_EQ(Ref_Count, 1);
}

TEST_F(Codes, NamesAreCutToTwentyCharacters) {
  Append_Refinable_Parameter(0.5f, "Theta_", "ABCDEFGHIJKLMNOPQRST", 0, 0, 0, 0, 1);
  EXPECT_EQ(Ref_Names[0], "Theta_ABCDEFGHIJKLMN");
  EXPECT_EQ(Ref_Names[0].size(), 20u);
}

// Numbers handed out before a new allocation belong to vectors that are gone: the count
// starts again, and a list of lines asking for more parameters than the vectors hold
// gets an error instead of writing past them.
TEST_F(Codes, AllocationResetsTheCountAndOverflowIsReported) {
  Append_Refinable_Parameter(1.0f, "A_", "x", 0, 0, 0, 0, 1);
  Allocate_Refinement_Vectors(0);
  EXPECT_EQ(Ref_Capacity, 0);
  EXPECT_EQ(Ref_Count, 0);
  EXPECT_TRUE(Ref_Values.empty());
  EXPECT_EQ(Append_Refinable_Parameter(1.0f, "A_", "x", 0, 0, 0, 0, 1), 0);
  EXPECT_TRUE(Codes_Error);
  EXPECT_NE(Codes_Error_Message.find("Too many refinable parameters"), std::string::npos);
  EXPECT_EQ(Codes_Error_Message.size(), 150u);
  Allocate_Refinement_Vectors(2);
  Reset_Codes_Error();
  EXPECT_EQ(Append_Refinable_Parameter(1.0f, "A_", "x", 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(Append_Refinable_Parameter(1.0f, "A_", "y", 0, 0, 0, 0, 1), 2);
  EXPECT_EQ(Append_Refinable_Parameter(1.0f, "A_", "z", 0, 0, 0, 0, 1), 0);
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Ref_Count, 2);
}

TEST_F(Codes, ClearingLeavesValuesAndZeroesCodes) {
  Atom_List_Type atoms;
  atoms.N_Atoms = 1;
  atoms.Atoms.resize(1);
  Atom_Type& a = atoms.Atoms[0];
  a.X = {0.1f, 0.2f, 0.3f};
  a.X_Code = {1, 2, 3};
  a.X_Mult = {1, 1, 1};
  a.Occ = 0.5f, a.Occ_Code = 4, a.Occ_Mult = 1;
  a.Biso = 0.7f, a.Biso_Code = 5, a.Biso_Mult = 1;
  a.U_Code = {6, 6, 7, 0, 0, 0};
  a.U_Mult = {1, 1, 1, 0, 0, 0};
  NonAtomic_Parameter_List_Type list;
  Allocate_NonAtomic_List(list, 2);
  list.Par[0].Value = 3.0f, list.Par[0].Code = 8, list.Par[0].Multiplier = 1.0f;
  Clear_Refinement_Codes(&atoms, nullptr, nullptr, nullptr, nullptr, &list);
  EXPECT_EQ(a.X[1], 0.2f);
  EXPECT_EQ(a.Occ, 0.5f);
  EXPECT_EQ(a.X_Code, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(a.X_Mult[0], 0.0f);
  EXPECT_EQ(a.Occ_Code + a.Biso_Code, 0);
  EXPECT_EQ(a.U_Code, (std::array<int32_t, 6>{}));
  EXPECT_EQ(list.Par[0].Code, 0);
  EXPECT_EQ(list.Par[0].Multiplier, 0.0f);
  EXPECT_EQ(list.Par[0].Value, 3.0f);
}

// ------------------------------------------------------------------ GFIX / GVARY

// A phase's list as the PDF program builds it: scale, six cell entries, three background
// terms and a size term.
NonAtomic_Parameter_List_Type Phase_List() {
  const char* names[] = {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01",
                         "C-beta_01", "C-gamma_01", "bkg_01_1", "bkg_01_2", "bkg_01_3",
                         "Size_01"};
  const float values[] = {1.0f, 3.6f, 3.7f, 3.8f, 91, 92, 93, 0.1f, 0.2f, 0.3f, 50};
  NonAtomic_Parameter_List_Type list;
  Allocate_NonAtomic_List(list, 11);
  for (int i = 0; i < 11; ++i) {
    list.Par[static_cast<std::size_t>(i)].Name = Fixed_Text(names[i], 20);
    list.Par[static_cast<std::size_t>(i)].Value = values[i];
  }
  return list;
}


std::vector<int> Codes_Of(const NonAtomic_Parameter_List_Type& list) {
  std::vector<int> c;
  for (const auto& p : list.Par) c.push_back(p.Code);
  return c;
}

void Read(NonAtomic_Parameter_List_Type& list, std::vector<std::string> text,
          std::string_view system = {}, int phase = 1) {
  File_Line_List_Type f = Lines(std::move(text));
  Read_NonAtomic_Refinement_Codes(f, 1, f.Nlines, list, system, phase);
}

struct Cell_Case {
  const char* system;
  std::vector<int> codes;      // scale, a, b, c, alpha, beta, gamma, bkg x3, size
  float alpha, gamma, b;
};

TEST_F(Codes, CellFollowsTheCrystalSystem) {
  const Cell_Case cases[] = {
      {"Tetragonal", {0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0}, 90, 90, 3.6f},
      {"Hexagonal", {0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0}, 90, 120, 3.6f},
      {"Trigonal H", {0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0}, 90, 120, 3.6f},
      // rhombohedral axes: one length and one angle, b and c equal to a, beta and gamma to alpha
      {"Trigonal R", {0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0}, 91, 91, 3.6f},
      {"Cubic", {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 90, 90, 3.6f},
      {"Orthorhombic", {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, 90, 90, 3.7f},
      {"Monoclinic b", {0, 1, 2, 3, 0, 4, 0, 0, 0, 0, 0}, 90, 90, 3.7f},
      {"Monoclinic c", {0, 1, 2, 3, 0, 0, 4, 0, 0, 0, 0}, 90, 93, 3.7f},
      {"Monoclinic xyz", {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, 91, 93, 3.7f},
      {"Triclinic", {0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0}, 91, 93, 3.7f},
      {"Cubic-no-blank", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 91, 93, 3.7f},
  };
  for (const Cell_Case& c : cases) {
    SCOPED_TRACE(c.system);
    Allocate_Refinement_Vectors(40);
    NonAtomic_Parameter_List_Type list = Phase_List();
    std::string sys = c.system;
    if (sys.find(' ') == std::string::npos && sys != "Cubic-no-blank") sys += " ";
    Read(list, {"GVARY cell"}, sys);
    EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
    EXPECT_EQ(Codes_Of(list), c.codes);
    EXPECT_EQ(list.Par[4].Value, c.alpha);
    EXPECT_EQ(list.Par[6].Value, c.gamma);
    EXPECT_EQ(list.Par[2].Value, c.b);
  }
}

// A second GVARY of the cell, or one after GVARY all, used to add the cell entries again
// as new parameters that no field held (zero columns of the Jacobian); and GVARY all
// freed b, c and the angles of a cubic cell.
TEST_F(Codes, RepeatedCellAndAllKeepTheCrystalSystem) {
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"GVARY cell", "GVARY cell"}, "Cubic ");
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Ref_Count, 1);

  Allocate_Refinement_Vectors(40);
  list = Phase_List();
  Read(list, {"GVARY all"}, "Cubic ");
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{1, 2, 2, 2, 0, 0, 0, 3, 4, 5, 6}));
  Read(list, {"GVARY cell"}, "Cubic ");
  EXPECT_EQ(Ref_Count, 6);
  for (int p = 1; p <= Ref_Count; ++p) {
    int owners = 0;
    for (const auto& e : list.Par) owners += e.Code == p;
    EXPECT_GT(owners, 0) << "parameter " << p << " held by no entry";
  }
  Read(list, {"GFIX all"}, "Cubic ");
  EXPECT_EQ(Codes_Of(list), std::vector<int>(11, 0));
  EXPECT_EQ(Ref_Count, 0);
}

TEST_F(Codes, AllWithoutSystemFreesEveryEntryInListOrder) {
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"gvary all"}, {});
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(Trimmed(Ref_Names[10]), "Size_01");
  EXPECT_EQ(Ref_Owners[10], 11);
  Read(list, {"GFIX Cell-b"}, {});
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Trimmed(Ref_Names[2]), "Cell-c_01");
}

TEST_F(Codes, BackgroundFixesTheFirstAndFreesAll) {
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"GVARY bkg"});
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0}));
  Read(list, {"GFIX bkg"});
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0}));
  EXPECT_EQ(Trimmed(Ref_Names[0]), "bkg_01_2");
}

TEST_F(Codes, LabelsTakeTheirNumbers) {
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"GVARY Scalef 0.5 2.0 0.01  ! scale of the phase"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(list.Par[0].Code, 1);
  EXPECT_EQ(Ref_Bounds[0][0], 0.5f);
  EXPECT_EQ(Ref_Bounds[0][1], 2.0f);
  EXPECT_EQ(Ref_Bounds[0][2], 0.01f);
  EXPECT_EQ(Ref_Conditions[0], 0);
  Read(list, {"GFIX Scalef", "GVARY Scalef 0.5"});
  EXPECT_EQ(Ref_Bounds[0][0], 0.5f);
  EXPECT_EQ(Ref_Bounds[0][1], 0.5f);
  // Lines that are not GFIX/GVARY lines do nothing.
  Read(list, {"gfixed Cell-a", "! GVARY Cell-a", "   "});
  EXPECT_EQ(Ref_Count, 1);
  EXPECT_FALSE(Codes_Error);
}

TEST_F(Codes, ASizeIsCutIntoALabelAndTheSizeName) {
  NonAtomic_Parameter_List_Type list = Phase_List();
  int count = 0;
  std::vector<std::string> segments;
  Split_NonAtomic_Line("Scalef asize", count, segments);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(segments[0], "Scalef a");
  EXPECT_EQ(segments[1], "size");
  Split_NonAtomic_Line("Gsize", count, segments);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(segments[0], "G");
  // "a" is read as a label: with the phase digits it is found inside Cell-a_01.
  Read(list, {"GVARY Scalef asize"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
}

struct Error_Case {
  const char* line;
  const char* message;
};

TEST_F(Codes, BadLinesGiveTheirMessage) {
  const Error_Case cases[] = {
      {"GVARY", "No name for a parameter to be refined"},
      {"GFIX   ", "No name for a parameter to be refined"},
      {"GVARY Nothing_here 1 2", " NonAtomic label not found for Nothing_here"},
      {"GVARY Scalef 1 Qbroad", " NonAtomic label not found for Qbroad"},
      {"GVARY 1 2 3 4 5", "Maximum of 4 numbers in 1 2 3 4 5"},
      {"GVARY 1 2 3 4 5 6 7", "Maximum of 4 numbers in 1 2 3 4 5 6 7"},
  };
  for (const Error_Case& c : cases) {
    SCOPED_TRACE(c.line);
    Allocate_Refinement_Vectors(40);
    NonAtomic_Parameter_List_Type list = Phase_List();
    Read(list, {c.line});
    EXPECT_TRUE(Codes_Error);
    EXPECT_EQ(Trimmed(Codes_Error_Message), c.message);
  }
  NonAtomic_Parameter_List_Type list = Phase_List();
  Set_NonAtomic_Codes(9, "gvar", "x", 0, 0, 0, 0, list);
  EXPECT_EQ(Trimmed(Codes_Error_Message),
            "Incompatible information for this Non-atomic parameter x");
}

// A misspelt name is named as written and costs only itself: the names after it, in its
// segment, in the next segments and on the next lines, are freed (or fixed) all the same.
TEST_F(Codes, AnUnknownLabelIsNamedAndTheOthersAreRead) {
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"GVARY Scalef_01 Sizze_01 Cell-c_01", "GVARY Nope 0.5 2.0 Size", "GFIX Scalef_01"});
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Trimmed(Codes_Error_Message), " NonAtomic label not found for Sizze_01 Nope");
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(Ref_Count, 2);
  // Another fault still ends the reading where it stands.
  Allocate_Refinement_Vectors(40);
  list = Phase_List();
  Read(list, {"GVARY Nope Scalef", "GVARY 1 2 3 4 5", "GVARY Size"});
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Maximum of 4 numbers in 1 2 3 4 5");
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A condition beyond the range of int is held at its end (after a label, and in a group
// of numbers alone, which frees nothing).
TEST_F(Codes, ConditionBeyondTheRangeOfIntIsHeld) {
  const struct {
    const char* line;
    int condition;
  } cases[] = {{"GVARY Scalef 0.5 2.0 0.01 3e31", INT_MAX}, {"GVARY Size 0.5 2.0 0.01 -3e31", INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Allocate_Refinement_Vectors(40);
    NonAtomic_Parameter_List_Type list = Phase_List();
    Read(list, {c.line});
    ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
    ASSERT_EQ(Ref_Count, 1);
    EXPECT_EQ(Ref_Conditions[0], c.condition);
  }
  Allocate_Refinement_Vectors(40);
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"GVARY 0.5 2.0 0.01 3e31"});
  EXPECT_FALSE(Codes_Error);
  EXPECT_EQ(Ref_Count, 0);   // numbers alone name no parameter
}

TEST_F(Codes, ShortVectorsStopTheReaderWithAMessage) {
  Allocate_Refinement_Vectors(3);
  NonAtomic_Parameter_List_Type list = Phase_List();
  Read(list, {"GVARY all"});
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Ref_Count, 3);
  EXPECT_EQ(Codes_Of(list), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace gemlat
