/*
 * Checks the ion, bond-valence, soft bond-valence and energy-landscape tables: their life cycle,
 * sizes, lookups and selected values. Each test loads the tables it reads, so it does not depend
 * on what another test left behind. The Find functions return row or column numbers counted from
 * 1, with 0 for an unknown key, so a result must be checked or known to exist before 1 is taken
 * off to index a table.
 */
#include <gtest/gtest.h>

#include <map>

#include "lib/tables/bond_valence_tables.h"

namespace gemlat {
namespace {

TEST(BondValenceTables, FillAndRelease) {
  Deallocate_Ion_Table();
  // The second release meets an empty table and must do nothing.
  Deallocate_Ion_Table();
  EXPECT_TRUE(BV_Ion_Table.empty());
  Init_BV_Species_Table();
  // A repeated load must leave 183 rows, not append a second set.
  Init_BV_Species_Table();
  ASSERT_EQ(BV_Ion_Table.size(), 183u);
  Init_BVEL_Table();
  Init_BV_Params_Table();
  Init_Soft_BV_Table();
  EXPECT_EQ(BVEL_Table.size(), 132u);
  EXPECT_EQ(BV_Params_Table.size(), 246u);
  EXPECT_EQ(Soft_BV_Table.size(), 168u);
  Deallocate_BVEL_Table();
  Deallocate_BVS_Table();
  Deallocate_Soft_BVS_Table();
  EXPECT_TRUE(BVEL_Table.empty() && BV_Params_Table.empty() && Soft_BV_Table.empty());
}

TEST(BondValenceTables, IonRecords) {
  Init_BV_Species_Table();
  EXPECT_EQ(Find_BV_Ion("H+1 "), 1);
  EXPECT_EQ(Find_BV_Ion("HX+1"), 2);
  EXPECT_EQ(Find_BV_Ion("DU-1"), 183);
  // Keys match by case: "Fe+3" is not found although "FE+3" is.
  EXPECT_EQ(Find_BV_Ion("Fe+3"), 0);
  EXPECT_EQ(Find_BV_Ion("FE+5"), 0);
  EXPECT_EQ(Find_BV_Ion("AR+0"), 0);
  const BV_Ion_Type& fe = BV_Ion_Table[Find_BV_Ion("FE+3") - 1];
  EXPECT_EQ(fe.atomic_number, 26);
  EXPECT_EQ(fe.principal_qn, 4);
  EXPECT_EQ(fe.block, 2);
  EXPECT_FLOAT_EQ(fe.radius, 1.26f);
  EXPECT_FLOAT_EQ(fe.softness, 0.08271f);
  EXPECT_FLOAT_EQ(BV_Ion_Table[1].mass, 1.008f);
  EXPECT_EQ(BV_Ion_Table[Find_BV_Ion("LI+1") - 1].principal_qn, 1);
  EXPECT_EQ(BV_Ion_Table[Find_BV_Ion("BE+2") - 1].principal_qn, 2);
  EXPECT_FLOAT_EQ(BV_Ion_Table[Find_BV_Ion("NH+1") - 1].radius, 2.1f);
  EXPECT_FLOAT_EQ(BV_Ion_Table[Find_BV_Ion("O+6 ") - 1].radius, 0.74f);
  // Checks over the whole table: the charge is the key's, eleven anions, two neutral.
  int anions = 0, neutral = 0;
  for (const auto& r : BV_Ion_Table) {
    // The key must hold a sign followed by one digit: "FE+3" gives 1 * 3 = 3 and "DU-1" gives -1.
    const int sign = r.symbol.find('-') != std::string::npos ? -1 : 1;
    EXPECT_EQ(r.charge, sign * (r.symbol[r.symbol.find_first_of("+-") + 1] - '0')) << r.symbol;
    if (r.charge < 0) ++anions;
    if (r.charge == 0) ++neutral;
  }
  EXPECT_EQ(anions, 11);
  EXPECT_EQ(neutral, 2);
}

TEST(BondValenceTables, CationAnionParameters) {
  Init_BV_Params_Table();
  struct Cell { const char* cation; const char* anion; float d0, b0; int ref; };
  // AG+2 with O-2 is a pair without a value: d0 and the reference are 0, while b0 still holds
  // 0.37.
  for (const Cell c : {Cell{"CF+3", "BR-1", 2.55f, 0.40f, 16}, Cell{"CF+3", "CL-1", 2.45f, 0.37f, 2},
                       Cell{"AG+2", "O-2 ", 0.0f, 0.37f, 0}, Cell{"FE+9", "O-2 ", 1.74f, 0.38f, 15},
                       Cell{"H+1 ", "O-2 ", 0.569f, 0.94f, 5}, Cell{"U+2 ", "O-1 ", 2.08f, 0.37f, 5},
                       Cell{"ZR+4", "AS-3", 2.57f, 0.37f, 2}}) {
    const int r = Find_BV_Params(c.cation), k = Find_BV_Anion(c.anion);
    // These two must be fatal, because a 0 from either lookup would index with -1 below.
    ASSERT_GT(r, 0) << c.cation;
    ASSERT_GT(k, 0) << c.anion;
    const auto& p = BV_Params_Table[r - 1];
    EXPECT_FLOAT_EQ(p.d0[k - 1], c.d0) << c.cation << c.anion;
    EXPECT_FLOAT_EQ(p.b0[k - 1], c.b0) << c.cation << c.anion;
    EXPECT_EQ(p.reference[k - 1], c.ref) << c.cation << c.anion;
  }
  EXPECT_EQ(Find_BV_Params("Fe+3"), 0);
  EXPECT_EQ(Find_BV_Params("FE+5"), 0);
  EXPECT_EQ(Find_BV_Anion("CL-1"), 3);
  EXPECT_EQ(Find_BV_Anion("SE-1"), 14);
  EXPECT_EQ(Find_BV_Anion("Cl-1"), 0);
  // Reference number 0, as held by the AG+2 and O-2 pair above, has a text of its own.
  EXPECT_EQ(BV_Reference_Text(0), "Unknown");
  // The counts that the data meets: pairs per column and B0 values other than 0.37.
  std::map<int, int> per_column;
  int b040 = 0, b034 = 0;
  for (const auto& p : BV_Params_Table)
    for (int k = 0; k < 14; ++k) {
      // A positive d0 marks a pair that has a value. Counting under k + 1 gives the same column
      // numbers as Find_BV_Anion, so CL-1 is 3.
      if (p.d0[k] > 0.0f) ++per_column[k + 1];
      if (p.d0[k] > 0.0f && p.b0[k] == 0.40f) ++b040;
      if (p.d0[k] > 0.0f && p.b0[k] == 0.34f) ++b034;
    }
  EXPECT_EQ(per_column[2], 169);   // F-1
  EXPECT_EQ(per_column[4], 125);   // BR-1
  EXPECT_EQ(per_column[5], 99);    // I-1
  EXPECT_EQ(per_column[13], 1);    // O-1
  EXPECT_EQ(per_column[14], 4);    // SE-1
  EXPECT_EQ(b040, 56);
  EXPECT_EQ(b034, 2);
  // Records that no source provides are marked, not zero-filled silently.
  for (const char* key : {"BI+2", "O+2 ", "SN+3", "TC+7", "W+5 "})
    EXPECT_EQ(BV_Params_Table[Find_BV_Params(key) - 1].Missing, 0x3fff) << key;
}

TEST(BondValenceTables, SoftAndEnergyLandscapeParameters) {
  Init_Soft_BV_Table();
  // The anion columns are array indexes here, so index 6 is column 7.
  const auto& ag = Soft_BV_Table[Find_Soft_BV("AG+1") - 1];
  EXPECT_FLOAT_EQ(ag.r0[6], 2.17409f);
  EXPECT_FLOAT_EQ(ag.b[6], 0.385f);
  EXPECT_FLOAT_EQ(ag.nc[6], 0.0f);
  EXPECT_FLOAT_EQ(ag.rcut[6], 5.0f);
  EXPECT_EQ(ag.reference[6], 34);
  const auto& h = Soft_BV_Table[Find_Soft_BV("H+1 ") - 1];
  EXPECT_EQ(h.reference[1], 35);
  EXPECT_FLOAT_EQ(h.r0[8], 0.91281f);
  EXPECT_FLOAT_EQ(Soft_BV_Table[Find_Soft_BV("TI+2") - 1].r0[0], 0.0f);
  EXPECT_EQ(Find_Soft_BV("AC+3"), 0);
  int o2 = 0, s2 = 0, ref35 = 0;
  for (const auto& r : Soft_BV_Table) {
    // A zero r0 means no value for the pair, as for TI+2 in the first column, so 148 of the 168
    // rows are counted here.
    if (r.r0[0] > 0.0f) ++o2;
    if (r.r0[5] > 0.0f) ++s2;
    // The comparison adds 1 or 0. Only the first nine columns carry soft parameters; the loop
    // below requires zeros in the remaining five.
    for (int k = 0; k < 14; ++k) ref35 += r.reference[k] == 35;
    for (int k = 9; k < 14; ++k) EXPECT_EQ(r.r0[k], 0.0f);
  }
  EXPECT_EQ(o2, 148);
  EXPECT_EQ(s2, 88);
  EXPECT_EQ(ref35, 9);

  Init_BVEL_Table();
  EXPECT_EQ(Find_BVEL("H+1 "), 1);
  // The key is accepted without its padding blank, and it names the last of the 132 rows.
  EXPECT_EQ(Find_BVEL("W+6"), 132);
  EXPECT_EQ(Find_BVEL("NH+1"), 0);
  EXPECT_EQ(Find_BVEL("Fe+3"), 0);
  const auto& fe = BVEL_Table[Find_BVEL("FE+3") - 1];
  EXPECT_FLOAT_EQ(fe.nc, 5.733f);
  EXPECT_FLOAT_EQ(fe.d0, 1.66681f);
  EXPECT_FLOAT_EQ(BVEL_Table[0].rcut, 4.0f);
  EXPECT_TRUE(BVEL_Table[Find_BVEL("RE+3") - 1].Missing);
  std::map<float, int> rcut;
  for (const auto& r : BVEL_Table) {
    EXPECT_EQ(r.reference, 33);
    // Floats serve as map keys because radii such as 5.0, 5.5 and 6.5 are exact in binary. The
    // three counts below cover 108 of the 132 rows; others, such as the first with 4.0, have
    // different radii.
    ++rcut[r.rcut];
  }
  EXPECT_EQ(rcut[5.0f], 29);
  EXPECT_EQ(rcut[5.5f], 75);
  EXPECT_EQ(rcut[6.5f], 4);
}

}  // namespace
}  // namespace gemlat
