/*
 * Checks how Build_Parameter_Names fills the table of names when several parameters share one
 * refined number, first from decoded numbers and then from encoded codes. The fixture sets up two
 * patterns and two phases with three atoms in the global model, and allocates a table of 20
 * entries for the test to read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "refine/dims/dims_state.h"
#include "refine/names/parameter_name_table.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {
namespace {

class Name_Table : public ::testing::Test {
 protected:
  // The table, the model and Codes_Decoded are global. The old table is released before the new
  // one is allocated, and the flag is saved so that TearDown can put it back.
  void SetUp() override {
    Pcr_Model& m = Pcr_Model_State();
    m.Head.NPATT = 2;
    Init_Phase_Pattern_Defaults();
    m.Head.Nph = 2;
    m.Phases[0].Nat = 2;
    m.Phases[1].Nat = 1;
    m.Atoms[0].Label = "Fe1";
    m.Atoms[1].Label = "O1";
    m.Atoms[2].Label = "Cu";
    auto& names = Dims().Arrays.Refinable_Parameters.NAMPAR;
    names.Release();
    ASSERT_TRUE(names.Allocate(sizeof(Text_Field<20>), 1, {20, 1, 1}, 1));
    // Entries start empty, so a number that nobody owns can be told from one that was named.
    for (int k = 1; k <= 20; ++k) names(k).Set("");
    was_decoded_ = Codes_Decoded;
    Codes_Decoded = true;
  }
  void TearDown() override {
    Dims().Arrays.Refinable_Parameters.NAMPAR.Release();
    Codes_Decoded = was_decoded_;
    Pcr_Model_State().Head.NPATT = 1;
    Init_Phase_Pattern_Defaults();
  }
  static std::string Name(int k) {
    std::string s(Dims().Arrays.Refinable_Parameters.NAMPAR(k).View());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  bool was_decoded_ = false;
};

// The expected order puts atoms before the phase and pattern parameters, and pattern 1 before
// pattern 2. Number 4 therefore goes to the zero of pattern 1, not to the phase parameter of
// pattern 2.
TEST_F(Name_Table, FirstOwnerInWalkOrderNamesEachNumber) {
  Pcr_Model& m = Pcr_Model_State();
  auto& A = m.Atom_Parameters;
  auto& P = m.Phase_Pattern_Parameters;
  auto& G = m.Pattern_Global_Parameters;
  A.N(2, 1) = 1;          // x of O1 ...
  A.N(1, 1) = 1;          // ... and of Fe1: the first atom names it
  P.N(1, 1, 1) = 2;       // a phase scale after ...
  A.N(3, 4) = 2;          // ... an atom parameter of phase 2
  P.N(2, 7, 2) = 3;       // the same phase parameter in patterns 2 ...
  P.N(2, 7, 1) = 3;       // ... and 1
  P.N(1, 2, 2) = 4;       // a phase parameter of pattern 2 after ...
  G.N(1, 1) = 4;          // ... the zero of pattern 1
  G.N(300, 2) = 6;
  m.Phases[0].Nvk = 1;
  m.Phases[0].Propagation_Vectors = {{0.5f, 0, 0}};
  m.Phases[0].Propagation_Vector_Codes = {{0, 0, 0}};
  m.Phases[0].Propagation_Vector_Numbers = {{0, 7, 0}};
  m.Domain_Sets[0].domains.resize(2);
  m.Domain_Sets[0].domains[1].number = {0.0f, 8.0f};
  // The set is given by a number counted from 1, so this links phase 2 to Domain_Sets[0].
  m.Phases[1].Domain_Set_Of_Phase = 1;
  // Number 5 has no owner in the walk, so the name already in the table must survive.
  Dims().Arrays.Refinable_Parameters.NAMPAR(5).Set("Limits_name");
  A.N(1, 2) = 99;         // beyond n: skipped
  Build_Parameter_Names(9);
  EXPECT_EQ(Name(1), "X_Fe1_ph1");
  EXPECT_EQ(Name(2), "Biso_Cu_ph2");
  EXPECT_EQ(Name(3), "Cell_B_ph2_pat1");
  EXPECT_EQ(Name(4), "Zero_pat1");
  EXPECT_EQ(Name(5), "Limits_name");
  EXPECT_EQ(Name(6), "Bck_286_pat2");
  EXPECT_EQ(Name(7), "Ky_1_ph1");
  EXPECT_EQ(Name(8), "Pop_Chir_MagD_2_ph2");
  EXPECT_EQ(Name(9), "");

  // Encoded codes give the same names.
  for (auto* blk : {static_cast<Refinable_Block*>(&A), static_cast<Refinable_Block*>(&P),
                    static_cast<Refinable_Block*>(&G)})
    for (std::size_t i = 0; i < blk->Number.size(); ++i) {
      // A code holds ten times the number plus 1 here, so number 3 becomes 31. Clearing Number
      // makes sure that the names can come only from the codes.
      blk->Code[i] = static_cast<float>(10 * blk->Number[i] + 1);
      blk->Number[i] = 0;
    }
  m.Phases[0].Propagation_Vector_Codes = {{0, 71.0f, 0}};
  m.Phases[0].Propagation_Vector_Numbers = {{0, 0, 0}};
  // A negative code must lead to the same number as a positive one: -81 still names number 8.
  m.Domain_Sets[0].domains[1].code = {0.0f, -81.0f};
  m.Domain_Sets[0].domains[1].number = {0.0f, 0.0f};
  for (int k = 1; k <= 9; ++k) Dims().Arrays.Refinable_Parameters.NAMPAR(k).Set("");
  Codes_Decoded = false;
  Build_Parameter_Names(9);
  EXPECT_EQ(Name(1), "X_Fe1_ph1");
  EXPECT_EQ(Name(3), "Cell_B_ph2_pat1");
  EXPECT_EQ(Name(4), "Zero_pat1");
  EXPECT_EQ(Name(7), "Ky_1_ph1");
  EXPECT_EQ(Name(8), "Pop_Chir_MagD_2_ph2");
}

}  // namespace
}  // namespace rivano
