// Write-back of refined values into atom and non-atomic lists.
#include <gtest/gtest.h>

#include "lib/codes/write_back.h"

namespace gemlat {
namespace {

// Three appended parameters bring the count to 3, so codes 1 to 3 are accepted and 4 is refused.
// Code p reads element p - 1 of the vectors assigned here.
void Three_Parameters() {
  Allocate_Refinement_Vectors(3);
  for (int p = 1; p <= 3; ++p) Append_Refinable_Parameter(0.0f, "P_", "x", 0, 0, 0, 0, 1);
  Ref_Values = {1.0f, 2.0f, 0.25f};
  Ref_Shifts = {0.1f, 0.2f, 0.01f};
  Ref_Sigmas = {0.01f, 0.02f, 0.003f};
}

// x and y share code 3 with multipliers 1 and -1, so y is written as minus x. z has code 0 and
// must stay at 0.4.
Atom_List_Type One_Atom() {
  Atom_List_Type atoms;
  atoms.N_Atoms = 1;
  atoms.Atoms.resize(1);
  Atom_Type& a = atoms.Atoms[0];
  a.X = {0.2f, 0.3f, 0.4f};
  a.X_Code = {3, 3, 0};
  a.X_Mult = {1.0f, -1.0f, 0.0f};
  a.Occ = 0.9f, a.Occ_Code = 1, a.Occ_Mult = 0.5f;
  return atoms;
}

TEST(WriteBack, ValuesShiftsAndSigmas) {
  Three_Parameters();
  Atom_List_Type atoms = One_Atom();
  // The blank before the v must be skipped when the mode is read.
  Apply_Refined_Values_Atoms(atoms, " v");
  EXPECT_FALSE(Codes_Error);
  EXPECT_EQ(atoms.Atoms[0].X[0], 0.25f);
  EXPECT_EQ(atoms.Atoms[0].X[1], -0.25f);
  EXPECT_EQ(atoms.Atoms[0].X[2], 0.4f);
  // The deviation takes the sign of the multiplier: -1 x 0.003.
  EXPECT_EQ(atoms.Atoms[0].X_Std[1], -0.003f);
  EXPECT_EQ(atoms.Atoms[0].Occ, 0.5f);
  Apply_Refined_Values_Atoms(atoms);
  // The default mode and "S" both add the shift, so x goes 0.25, 0.26, 0.27 and the occupancy
  // gains 0.5 x 0.1 twice, from 0.5 to 0.6.
  Apply_Refined_Values_Atoms(atoms, "S");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].X[0], 0.27f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 0.6f);
  // Another mode writes the standard deviations only.
  atoms.Atoms[0].Occ_Std = 0.0f;
  Apply_Refined_Values_Atoms(atoms, "x");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 0.6f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ_Std, 0.005f);

  NonAtomic_Parameter_List_Type list;
  Allocate_NonAtomic_List(list, 2);
  list.Par[1].Code = 2, list.Par[1].Multiplier = 1.0f, list.Par[0].Value = 7.0f;
  Apply_Refined_Values_NonAtomic(list, "v");
  EXPECT_EQ(list.Par[1].Value, 2.0f);
  EXPECT_EQ(list.Par[1].Sigma, 0.02f);
  EXPECT_EQ(list.Par[0].Value, 7.0f);
}

// Codes that do not belong to the vectors are reported, and nothing is written.
TEST(WriteBack, CodesAboveTheCountAreReportedBeforeAnyWrite) {
  Three_Parameters();
  Atom_List_Type atoms = One_Atom();
  // This is the last field visited in the atom. If checking and writing were one pass, x would
  // already have changed when the code is refused.
  atoms.Atoms[0].U_Code[5] = 4;
  atoms.Atoms[0].U_Mult[5] = 1.0f;
  Apply_Refined_Values_Atoms(atoms, "v");
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Codes_Error_Message.substr(0, 39), "Number of Refinable parameters is wrong");
  EXPECT_EQ(atoms.Atoms[0].X[0], 0.2f);
  atoms.Atoms[0].U_Code[5] = 3;   // equal to the count: accepted
  Apply_Refined_Values_Atoms(atoms, "v");
  // The call clears the error left by the refused one before it checks again.
  EXPECT_FALSE(Codes_Error);
  EXPECT_EQ(atoms.Atoms[0].U[5], 0.25f);

  NonAtomic_Parameter_List_Type list;
  Allocate_NonAtomic_List(list, 2);
  list.Par[0].Code = 1, list.Par[0].Multiplier = 1.0f;
  list.Par[1].Code = 9, list.Par[1].Multiplier = 1.0f;
  Apply_Refined_Values_NonAtomic(list, "v");
  EXPECT_TRUE(Codes_Error);
  // The first parameter has a valid code but is not written either, because the second one's code
  // 9 is above 3.
  EXPECT_EQ(list.Par[0].Value, 0.0f);
}

}  // namespace
}  // namespace gemlat
