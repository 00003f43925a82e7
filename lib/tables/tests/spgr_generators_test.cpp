/*
 * Checks two process-wide tables of 230 rows, the generator texts and the Schoenflies notation, by
 * their layout and by sample rows. The generator table is filled before its rows are read
 * directly, while lookups go through Get, which returns the text and leaves success or failure in
 * Spgr_Tables_Error. The notation test frees its table first, so it starts from a known state
 * whatever ran before.
 */
#include "lib/tables/spgr_generators.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/tables/spgr_notation_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// The buffer is filled with 'x' so that characters the lookup leaves unwritten show in a
// comparison. With len 0 the tests expect the full 109 characters back; a larger len keeps that
// size and cuts the text, so "  230" with 10 gives " x+1/2,y+1".
std::string Get(std::string_view symbol, std::size_t len = 0) {
  std::string out(len, 'x');
  Get_Spgr_Generators(symbol, out);
  return out;
}

TEST(SpgrGenerators, RowsAndLayout) {
  Fill_Spgr_Generators_Table();
  ASSERT_EQ(Spgr_Generators_Table.size(), 230u);
  int full_symbols = 0;
  for (int n = 1; n <= 230; ++n) {
    const std::string& r = Spgr_Generators_Table[n - 1];
    ASSERT_EQ(r.size(), 120u) << n;
    EXPECT_EQ(r[10], ':') << n;
    // Column 10 is the last of the symbol: "P 21 21 21" fills it, while "P 1" leaves it blank.
    if (r[9] != ' ') ++full_symbols;
    // The list starts after the colon. It is only a view, so tail must be a named string that
    // outlives it.
    const std::string tail = r.substr(11);
    std::string_view list = ftext::Trim(tail);
    EXPECT_FALSE(list.empty()) << n;
    // Centrosymmetric groups end with the inversion.
    const bool centro = list.size() >= 8 && list.substr(list.size() - 8) == "-x,-y,-z";
    if (n == 2 || n == 14 || n == 230) { EXPECT_TRUE(centro) << n; }
    if (n == 1 || n == 4 || n == 19 || n == 146) { EXPECT_FALSE(centro) << n; }
  }
  EXPECT_EQ(full_symbols, 14);
  EXPECT_EQ(ftext::Trim(Spgr_Generators_Table[0]), "P 1       : x,y,z");
  EXPECT_EQ(ftext::Trim(Spgr_Generators_Table[226]),
            "F d -3 m  : x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;z,x,y;"
            "y+3/4,x+1/4,-z+1/2;-x,-y,-z");
  // 114 columns less the 11 of symbol and colon leave the 103 that the lookup test expects for the
  // same group.
  EXPECT_EQ(ftext::Len_Trim(Spgr_Generators_Table[226]), 114u);
  EXPECT_EQ(ftext::Trim(Spgr_Generators_Table[18]), "P 21 21 21: -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2");
  EXPECT_EQ(ftext::Trim(Spgr_Generators_Table[14]), "C 2/c     : x+1/2,y+1/2,z; -x,y,-z+1/2; -x,-y,-z");
  EXPECT_EQ(ftext::Trim(Spgr_Generators_Table[61]), "P n m a   : -x+1/2,-y,z+1/2; -x,y+1/2,-z; -x,-y,-z");
  EXPECT_EQ(ftext::Trim(Spgr_Generators_Table[166]),
            "R -3 c    : x+1/3,y+2/3,z+2/3; -y,x-y,z; y,x,-z+1/2; -x,-y,-z");
}

TEST(SpgrGenerators, LookupByNumberAndSymbol) {
  const std::string p21c = " -x,y+1/2,-z+1/2; -x,-y,-z ";
  std::string out = Get("14");
  EXPECT_FALSE(Spgr_Tables_Error);
  EXPECT_EQ(out, ftext::Fixed(p21c, 109));
  EXPECT_EQ(Get("P 21/C"), out);
  EXPECT_EQ(Get("p 21/c              "), out);
  EXPECT_EQ(Get("  230", 10), " x+1/2,y+1");
  EXPECT_FALSE(Spgr_Tables_Error);
  EXPECT_EQ(Get("P 21 21 21").substr(0, 30), " -x+1/2,-y,z+1/2; -x,y+1/2,-z+");
  const std::string fd3m = Get("F d -3 m");
  EXPECT_EQ(ftext::Len_Trim(fd3m), 103u);
  EXPECT_EQ(Get("F D -3 M", 40).size(), 40u);
  // Numbers must lie in 1..230. Symbols ignore case but need their blanks in place, with none
  // leading, unlike numbers.
  for (const char* bad : {"0", "231", "-5", "P21/c", " P 21/c", "", "   ", "P 21/c x", "Q 1"}) {
    Get(bad);
    EXPECT_TRUE(Spgr_Tables_Error) << bad;
    EXPECT_EQ(ftext::Trim(Spgr_Tables_Error_Message), " Error in the symbol or number of the space group");
  }
  // A good lookup must clear the flag left by the bad ones.
  Get("1");
  EXPECT_FALSE(Spgr_Tables_Error);
}

TEST(SpgrNotation, Table) {
  Free_Schoenflies_Table();
  Free_Schoenflies_Table();
  EXPECT_TRUE(Spgr_Notation_Table.empty());
  Load_Schoenflies_Table();
  ASSERT_EQ(Spgr_Notation_Table.size(), 230u);
  // An unchanged address shows that a second load reuses the allocated rows.
  const auto* storage = Spgr_Notation_Table.data();
  Load_Schoenflies_Table();
  EXPECT_EQ(Spgr_Notation_Table.data(), storage);
  struct Case {
    int n;
    const char* s;
  };
  for (Case c : {Case{1, "C1_1"}, Case{2, "C1_i"}, Case{5, "C3_2"}, Case{15, "C6_2h"}, Case{62, "D16_2h"},
                 Case{146, "C4_3"}, Case{195, "T1"}, Case{211, "O5"}, Case{230, "O10_h"}})
    EXPECT_EQ(Spgr_Notation_Table[c.n - 1].Schoenflies, ftext::Fixed(c.s, 6)) << c.n;
  const auto& r146 = Spgr_Notation_Table[145];
  EXPECT_EQ(r146.KO, ftext::Fixed("-2x+y,-x-y,z", 18));
  EXPECT_EQ(r146.ZA, ftext::Fixed(" y,-x+y,3z", 18));
  EXPECT_EQ(ftext::Len_Trim(Spgr_Notation_Table[69].BC), 32u);
  for (const auto& r : Spgr_Notation_Table) {
    EXPECT_EQ(r.ML.size(), 17u);
    EXPECT_EQ(r.KO.size(), 18u);
    EXPECT_EQ(r.BC.size(), 32u);
    EXPECT_EQ(r.ZA.size(), 18u);
  }

  // Changes of setting as tabulated, and one that the table leaves blank.
  EXPECT_EQ(ftext::Trimmed_Both(Spgr_Notation_Table[2].KO), "-z,x,-y");
  EXPECT_EQ(Spgr_Notation_Table[69].BC, " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");   // all 32 columns
  EXPECT_EQ(ftext::Len_Trim(Spgr_Notation_Table[11].ML), 0u);
}

}  // namespace
}  // namespace gemlat
