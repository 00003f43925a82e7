// FIX and VARY lines on atom lists: the codes, multipliers and names they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/codes/tests/code_test_lines.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/equal_lines.h"
#include "lib/codes/nonatomic_codes.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

namespace gemlat {
namespace {

using code_tests::Trimmed;
using code_tests::Lines;


// A failed lookup is recorded against the symbol but doesn't stop the test; the group is returned
// either way.
Space_Group_Type Group(const std::string& symbol) {
  Space_Group_Type spg;
  Set_SpaceGroup(symbol, spg);
  EXPECT_FALSE(Symmetry_Error) << symbol;
  return spg;
}

// Labels are padded to 20 characters, and the six U values all differ, so a mix-up of components
// would show. Codes and multipliers keep the defaults of Atom_Type.
Atom_List_Type Atoms(std::vector<std::pair<std::string, Vec3f>> sites) {
  Atom_List_Type list;
  list.N_Atoms = static_cast<int32_t>(sites.size());
  list.Allocated = true;
  for (auto& [label, x] : sites) {
    Atom_Type a;
    a.Label = Fixed_Text(label, 20);
    a.X = x;
    a.Occ = 1.0f;
    a.Biso = 0.5f;
    a.U = {0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
    list.Atoms.push_back(a);
  }
  return list;
}


void Read(Atom_List_Type& atoms, const Space_Group_Type& spg, std::vector<std::string> text) {
  File_Line_List_Type f = Lines(std::move(text));
  Read_Refinement_Codes(f, 1, f.Nlines, atoms, spg);
}

// Every code of the list in order x y z occ biso u1..u6, atom after atom.
std::vector<int> Codes_Of(const Atom_List_Type& atoms) {
  // Eleven numbers per atom, so atom i (from 0) starts at index 11 * i; O1's x in a two-atom list
  // is entry 11.
  std::vector<int> c;
  for (const Atom_Type& a : atoms.Atoms) {
    for (int v : a.X_Code) c.push_back(v);
    c.push_back(a.Occ_Code);
    c.push_back(a.Biso_Code);
    for (int v : a.U_Code) c.push_back(v);
  }
  return c;
}

std::vector<std::string> Names() { return code_tests::Parameter_Names(); }

// One run of lines and the state expected after the last of them. The name at index p - 1 belongs
// to code p, so a code shared by several fields is named once, after the first of them.
struct Sequence_Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<int> codes;   // Fe1 (general), then O1 at x,x,x
  std::vector<std::string> names;
};

// Parameters and code holders are global. Room for 60 exceeds the 22 codes two atoms can need, and
// clearing the holders drops callbacks that could refer to lists of an earlier test.
class AtomCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinement_Vectors(60);
    Clear_Code_Holders();
  }
};

// In P 2 3 the site x,x,x lies on a threefold axis, so O1 has one free coordinate and two free
// displacement terms (1,1,1,2,2,2). In "fix the first", removing parameter 1 moves the rest down
// by one: Fe1's y and z go from 2 and 3 to 1 and 2, and O1's shared 4 becomes 3. In "stop word",
// the line with centre ends the reading, so the VARY xyz after it frees nothing.
TEST_F(AtomCodes, SequencesOfFixAndVary) {
  const Space_Group_Type spg = Group("P 2 3");
  //            x  y  z  o  b  u11..u23
  const Sequence_Case cases[] = {
      {"xyz of all", {"VARY xyz"},
       {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, /*O1*/ 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0},
       {"X_Fe1", "Y_Fe1", "Z_Fe1", "X_O1"}},
      {"fix the first", {"VARY xyz", "FIX X_Fe1"},
       {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0},
       {"Y_Fe1", "Z_Fe1", "X_O1"}},
      {"vary twice", {"VARY Occ_Fe1 0.5", "vary occ Fe1"},
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"Occ_Fe1"}},
      {"option wins over prefix", {"VARY xyz Occ_Fe1"},
       {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"X_Fe1", "Y_Fe1", "Z_Fe1"}},
      {"biso then xyz", {"VARY biso Fe1 xyz O1"},
       {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
       {"B_Fe1", "X_O1"}},
      {"bani at x,x,x", {"VARY bani O1"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2},
       {"B11_O1", "B12_O1"}},
      // One component after another: the others take no numbers, so every code stays
      // within the parameters that exist.
      {"single components", {"VARY B11_Fe1", "VARY B22_Fe1", "VARY B23_Fe1"},
       {0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"B11_Fe1", "B22_Fe1", "B23_Fe1"}},
      {"single then all", {"VARY B22_Fe1", "VARY bani Fe1"},
       {0, 0, 0, 0, 0, 2, 1, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"B22_Fe1", "B11_Fe1", "B33_Fe1", "B12_Fe1", "B13_Fe1", "B23_Fe1"}},
      {"all then fix xyz", {"VARY all Fe1", "FIX xyz"},
       {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"Occ_Fe1", "B_Fe1", "B11_Fe1", "B22_Fe1", "B33_Fe1", "B12_Fe1", "B13_Fe1", "B23_Fe1"}},
      {"stop word", {"VARY occ Fe1", "VARY centre Fe1", "VARY xyz"},
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"Occ_Fe1"}},
  };
  for (const Sequence_Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New vectors for each case restart the numbering at 1; otherwise the expected codes would
    // depend on the cases before.
    Allocate_Refinement_Vectors(60);
    Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.3f, 0.3f, 0.3f}}});
    Read(atoms, spg, c.lines);
    EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
    EXPECT_EQ(Codes_Of(atoms), c.codes);
    EXPECT_EQ(Names(), c.names);
    for (const Atom_Type& a : atoms.Atoms) {
      // Code and multiplier must be zero together, also for fields that a FIX line released or the
      // site tied.
      for (int m = 0; m < 6; ++m) EXPECT_EQ(a.U_Code[m] == 0, a.U_Mult[m] == 0.0f);
      for (int m = 0; m < 3; ++m) EXPECT_EQ(a.X_Code[m] == 0, a.X_Mult[m] == 0.0f);
    }
  }
}

// Numbers after a label belong to that label alone: lower bound, upper bound, step, then
// condition. Numbers following an option without a label apply to all its atoms.
TEST_F(AtomCodes, BoundsStepAndCondition) {
  const Space_Group_Type spg = Group("P 1");
  Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.3f, 0.1f, 0.2f}}});
  Read(atoms, spg, {"VARY xyz 0 1 Fe1 0.0 1.0 0.01 O1", "VARY occ 0.0 1.0 0.05 3"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  // Six coordinates come first (Fe1 is 1 to 3, O1 is 4 to 6), then the two occupancies as 7 and 8.
  // The vectors count from 0, so parameter 8 is index 7.
  EXPECT_EQ(Ref_Count, 8);
  EXPECT_EQ(Ref_Bounds[0][1], 1.0f);
  EXPECT_FLOAT_EQ(Ref_Bounds[0][2], 0.01f);
  EXPECT_EQ(Ref_Bounds[3][1], 0.0f);   // O1's coordinates: zero bounds
  // Owners are atom numbers counted from 1, so 2 is O1.
  EXPECT_EQ(Ref_Owners[3], 2);
  EXPECT_FLOAT_EQ(Ref_Bounds[7][2], 0.05f);
  EXPECT_EQ(Ref_Conditions[7], 3);
  // Index 1 is Fe1's y; the stored value is the coordinate at the time it was freed.
  EXPECT_EQ(Ref_Values[1], 0.2f);
}

struct Error_Case {
  const char* line;
  const char* message;
};

// Messages are compared whole apart from trailing blanks, so the leading blank of the label
// messages is part of what is expected.
TEST_F(AtomCodes, BadLinesGiveTheirMessage) {
  const Space_Group_Type spg = Group("P 1");
  const Error_Case cases[] = {
      {"VARY", "Option not defined"},
      {"VARY xyz O1 biso Fe1", " Atom label not found for O1 biso Fe1"},
      {"VARY Q_Fe1", "Code-name not found for Q_Fe1"},
      {"VARY 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
      {"VARY Fe1234567", " Atom label not found for Fe1234567"},
      {"VARY Xc_Fe1", "Option Not defined by this type of variables"},
      {"FIX Xc_Fe1", "Option not defined for this type of variable"},
  };
  for (const Error_Case& c : cases) {
    SCOPED_TRACE(c.line);
    Allocate_Refinement_Vectors(60);
    Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
    Read(atoms, spg, {c.line});
    EXPECT_TRUE(Codes_Error);
    EXPECT_EQ(Trimmed(Codes_Error_Message), c.message);
  }
  // Fe1 on a general position needs 11 parameters for "all", but there is room for 2. The reader
  // must report an error, leave the count at 2 and give z no code, since that code would point
  // past the vectors.
  Allocate_Refinement_Vectors(2);
  Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
  Read(atoms, spg, {"VARY all"});
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Ref_Count, 2);
  EXPECT_EQ(Codes_Of(atoms)[2], 0);
}

TEST_F(AtomCodes, EqualTiesFieldsToTheReference) {
  const Space_Group_Type spg = Group("P 1");
  Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.3f, 0.1f, 0.2f}},
                                {"O2", {0.5f, 0.1f, 0.2f}}});
  // The constraint count is global, so it is set to zero here to make the totals below count this
  // test's ties only.
  Constraint_Count = 0;
  Read(atoms, spg, {"VARY occ O1", "VARY occ Fe1", "EQUAL Occ_Fe1 Occ_O1 0.5 B_O2"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  // O1's own parameter (1) is gone: Fe1's drops from 2 to 1 and O1 takes it.
  EXPECT_EQ(Ref_Count, 1);
  EXPECT_EQ(atoms.Atoms[0].Occ_Code, 1);
  EXPECT_EQ(atoms.Atoms[1].Occ_Code, 1);
  // A number after a tied name becomes its multiplier; B_O2 has none and gets 1.
  EXPECT_EQ(atoms.Atoms[1].Occ_Mult, 0.5f);
  EXPECT_EQ(atoms.Atoms[2].Biso_Code, 1);
  EXPECT_EQ(atoms.Atoms[2].Biso_Mult, 1.0f);
  // The two ties are Occ_O1 and B_O2; the reference itself isn't counted.
  EXPECT_EQ(Constraint_Count, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Occ_Fe1"}));

  // A tied Bns_ takes the reference atom's components one by one.
  Read(atoms, spg, {"VARY bani Fe1", "EQUAL B11_Fe1 Bns_O2"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(atoms.Atoms[2].U_Code, atoms.Atoms[0].U_Code);
  // Bns_ counts once per component: 2 from before plus 6.
  EXPECT_EQ(Constraint_Count, 8);
  // Tying the reference to itself leaves its parameter.
  Read(atoms, spg, {"EQUAL Occ_Fe1 Occ_Fe1"});
  EXPECT_EQ(atoms.Atoms[0].Occ_Code, 1);
  // One shared occupancy plus the six displacement terms of Fe1. O2's tied terms add no
  // parameters.
  EXPECT_EQ(Ref_Count, 7);
}

// The first name on an EQUAL line must already have a parameter, and the names after it are
// checked in turn, each kind of failure with its own text.
TEST_F(AtomCodes, BadEqualLinesGiveTheirMessage) {
  const Space_Group_Type spg = Group("P 1");
  const Error_Case cases[] = {
      {"EQUAL Occ_Fe1", "EQUAL keyword needs two labels: Occ_Fe1"},
      {"EQUAL Fe1 Occ_O1", "The name Fe1 does not fit any known code-name of Gemlat"},
      {"EQUAL Occ_Zn Occ_O1", " Atom label not found for Occ_Zn Occ_O1"},
      {"EQUAL Q_Fe1 Occ_O1", "Code-name not found for parameter name: Q_Fe1"},
      {"EQUAL Xc_Fe1 Occ_O1", "Incompatible Code-name for parameter name: Xc_Fe1"},
      {"EQUAL B_Fe1 Occ_O1", "No refinable parameter was selected for B_Fe1"},
      {"EQUAL Bns_Fe1 Occ_O1", "No refinable parameter was selected for Bns_Fe1"},
      {"EQUAL Occ_Fe1 Occ_O1 0.5 0.7", "No Gemlat code-name was found for 0.7"},
      {"EQUAL Occ_Fe1 Occ_Zn", " Atom label not found for Occ_Zn"},
      {"EQUAL Occ_Fe1 Q_O1", "Code-name not found for Q_O1"},
      {"EQUAL Occ_Fe1 Theta_O1", "Incompatible Code-name for parameter name: Theta_O1"},
  };
  for (const Error_Case& c : cases) {
    SCOPED_TRACE(c.line);
    Allocate_Refinement_Vectors(10);
    Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.3f, 0.1f, 0.2f}}});
    // Freeing Occ_Fe1 first lets the lines that use it as reference get past that check and fail
    // on a later name. B_Fe1 and Bns_Fe1 stay without a parameter, which gives "No refinable
    // parameter was selected".
    Read(atoms, spg, {"VARY occ Fe1", c.line});
    EXPECT_TRUE(Codes_Error);
    EXPECT_EQ(Trimmed(Codes_Error_Message), c.message);
  }
}

// A deletion while reading one phase renumbers every record holding codes, so earlier
// phases and the non-atomic list keep their parameters.
TEST_F(AtomCodes, DeletionRenumbersEveryRegisteredRecord) {
  const Space_Group_Type spg = Group("P 1");
  Atom_List_Type phase1 = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
  Atom_List_Type phase2 = Atoms({{"O1", {0.3f, 0.1f, 0.2f}}});
  NonAtomic_Parameter_List_Type globals;
  Allocate_NonAtomic_List(globals, 1);
  globals.Par[0].Name = Fixed_Text("Scalef_01", 20);
  // The callbacks capture these local lists by reference, so the lists must outlive the
  // registration.
  Register_Code_Holder(&phase1, [&](int k) { return Renumber_Atom_Codes(k, phase1); });
  Register_Code_Holder(&phase2, [&](int k) { return Renumber_Atom_Codes(k, phase2); });
  Register_Code_Holder(&globals, [&](int k) { return Renumber_NonAtomic_Codes(k, globals); });
  Read(phase2, spg, {"VARY occ O1"});        // 1
  Read(phase1, spg, {"VARY occ Fe1"});       // 2
  File_Line_List_Type g = Lines({"GVARY Scalef"});
  Read_NonAtomic_Refinement_Codes(g, 1, 1, globals, {}, 1);   // 3
  Read(phase2, spg, {"FIX occ O1"});
  // Parameter 1 is gone, so Occ_Fe1 drops from 2 to 1 and the scale from 3 to 2, although the line
  // was read for phase2 only.
  EXPECT_EQ(Ref_Count, 2);
  EXPECT_EQ(phase2.Atoms[0].Occ_Code, 0);
  EXPECT_EQ(phase1.Atoms[0].Occ_Code, 1);
  EXPECT_EQ(globals.Par[0].Code, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Occ_Fe1", "Scalef_01"}));
  // A deletion started from the non-atomic reader takes the last parameter, leaving Occ_Fe1 as
  // number 1.
  Read_NonAtomic_Refinement_Codes(Lines({"GFIX Scalef"}), 1, 1, globals, {}, 1);
  EXPECT_EQ(Ref_Count, 1);
  // Without a label, FIX occ covers the atoms of the list passed in, here Fe1 alone, and empties
  // the vectors.
  Read(phase1, spg, {"FIX occ"});
  EXPECT_EQ(Ref_Count, 0);
  // The lists go out of scope next; a callback left registered would refer to destroyed objects at
  // the next deletion.
  Clear_Code_Holders();
}

}  // namespace
}  // namespace gemlat
