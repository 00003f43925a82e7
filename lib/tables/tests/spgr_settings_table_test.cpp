/*
 * Checks the 612-row table of space-group settings from three sides: its layout, chosen rows, and
 * searches by symbol or group number. Row numbers are 1-based and the search helpers return the
 * first match or 0, so the order of rows is part of what is tested. The fixture loads the table
 * before each of its tests, because the table is shared by the process and the lifecycle test
 * frees and alters it.
 */
#include "lib/tables/spgr_settings_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// Since at() throws for index -1, a failed search passed on as row 0 ends the test.
const Spgr_Setting_Type& Row(int n) { return Spgr_Settings_Table.at(n - 1); }

// First row whose HM symbol equals the first 12 characters of the text (upper-cased).
int Find_HM(const std::string& text) {
  // The padding matters: "P N N N" becomes 12 characters and so cannot match "P N N N:1".
  std::string key = ftext::Fixed(ftext::Upper(text), kSpgr_HM_Len);
  for (int i = 1; i <= kNum_Spgr_Settings; ++i)
    if (Row(i).HM_Symbol == key) return i;
  return 0;
}
int Find_Number(int n) {
  for (int i = 1; i <= kNum_Spgr_Settings; ++i)
    if (Row(i).Number == n) return i;
  return 0;
}
// Exact comparison needs the letter case of the table, where Hall symbols mix cases as in "-P
// 2ybc". With ignore_case both sides are upper-cased, the row in a copy, so the table stays as
// loaded.
int Find_Hall(const std::string& text, bool ignore_case) {
  std::string key = ftext::Fixed(ignore_case ? ftext::Upper(text) : text, kSpgr_Hall_Len);
  for (int i = 1; i <= kNum_Spgr_Settings; ++i) {
    std::string h = Row(i).Hall_Symbol;
    if (ignore_case) h = ftext::Upper(h);
    if (h == key) return i;
  }
  return 0;
}

class SpgrSettingsTable : public ::testing::Test {
 protected:
  void SetUp() override { Load_Spgr_Settings_Table(); }
};

TEST_F(SpgrSettingsTable, HasAllRowsWithFixedWidthsAndOrderedNumbers) {
  ASSERT_EQ(Spgr_Settings_Table.size(), 612u);
  int prev = 0;
  // 230 distinct whole numbers with 1 as smallest and 230 as largest leave no group out.
  std::set<int> numbers;
  for (int i = 1; i <= 612; ++i) {
    const auto& r = Row(i);
    EXPECT_EQ(r.HM_Symbol.size(), 12u) << i;
    EXPECT_EQ(r.Hall_Symbol.size(), 16u) << i;
    EXPECT_EQ(r.Setting_Code.size(), 5u) << i;
    EXPECT_GE(r.Number, prev) << i;
    prev = r.Number;
    numbers.insert(r.Number);
    EXPECT_GE(r.Laue_Index, 1);
    EXPECT_LE(r.Laue_Index, 14);
    EXPECT_GE(r.Point_Group_Index, 1);
    EXPECT_LE(r.Point_Group_Index, 39);
    for (int k = 0; k < 6; ++k) {
      EXPECT_GE(r.Asu_Bounds[k], -12) << i;
      EXPECT_LE(r.Asu_Bounds[k], 30) << i;
    }
    // Entries 0 to 2 are the lower bounds and 3 to 5 the upper ones on the same axes, so a box has
    // a positive extent on each.
    for (int k = 0; k < 3; ++k) EXPECT_LT(r.Asu_Bounds[k], r.Asu_Bounds[k + 3]) << i;
  }
  EXPECT_EQ(numbers.size(), 230u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 230);
}

TEST_F(SpgrSettingsTable, RowsNamedByNumber) {
  struct Case {
    int row, number;
    const char* hm;
    const char* hall;
    int laue, pg;
    const char* code;
  };
  // Some groups appear under more than one symbol: rows 559 and 560 write group 200 as "P M -3"
  // and "P M 3" with the same Hall symbol, while 498 and 499 give group 146 different Hall
  // symbols, Laue indices and setting codes.
  const Case cases[] = {
      {1, 1, "P 1", "P 1", 1, 1, ""},
      {8, 2, "P -1", "-P 1", 1, 2, ""},
      {15, 3, "P 1 2 1", "P 2y", 2, 3, "b"},
      {17, 3, "P 1 1 2", "P 2", 2, 3, "c"},
      {111, 13, "P 1 2/C 1", "-P 2yc", 2, 5, "b1"},
      {113, 13, "P 1 2/C 1", "-P 2yc", 2, 5, "b1"},
      {125, 14, "P 1 21/C 1", "-P 2ybc", 2, 5, "b1"},
      {126, 14, "P 21/C", "-P 2ybc", 2, 5, "b1"},
      {211, 31, "P N M 21", "P 2bc -2bc", 3, 7, "ba-c"},
      {213, 31, "P 21 N M", "P -2 2ac", 3, 9, "-cba"},
      {215, 31, "P M 21 N", "P -2ab -2", 3, 8, "a-cb"},
      {283, 48, "P N N N:1", "P 2 2 -1n", 3, 10, "1"},
      {284, 48, "P N N N", "-P 2ab 2bc", 3, 10, "2"},
      {375, 66, "B A M B", "-B 2b 2b", 3, 10, "bca"},
      {400, 72, "I C M A:1", "I 2 2 -1b", 3, 10, ""},
      {429, 90, "C 4 2 21", "C 4b 2", 5, 14, ""},
      {457, 117, "C -4 B 2", "C -4 2b", 5, 17, ""},
      {463, 122, "F -4 D 2", "F -4 -2cd", 5, 16, ""},
      {498, 146, "R 3", "R 3", 8, 19, "H"},
      {499, 146, "R 3:R", "P 3*", 6, 19, "R"},
      {503, 149, "P 3 1 2", "P 3 2", 10, 24, ""},
      {504, 150, "P 3 2 1", "P 3 2\"", 9, 21, ""},
      {505, 151, "P 31 1 2", "P 31 2c (0 0 1)", 10, 24, ""},
      {526, 167, "R -3 C:R", "-P 3* 2n", 7, 23, "R"},
      {559, 200, "P M -3", "-P 2 2 3", 13, 36, ""},
      {560, 200, "P M 3", "-P 2 2 3", 13, 36, ""},
      {590, 221, "P M 3 M", "-P 4 2 3", 14, 39, ""},
      {612, 230, "I A 3 D", "-I 4bd 2c 3", 14, 39, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const auto& r = Row(c.row);
    EXPECT_EQ(r.Number, c.number);
    EXPECT_EQ(r.HM_Symbol, ftext::Fixed(c.hm, 12));
    EXPECT_EQ(r.Hall_Symbol, ftext::Fixed(c.hall, 16));
    EXPECT_EQ(r.Laue_Index, c.laue);
    EXPECT_EQ(r.Point_Group_Index, c.pg);
    EXPECT_EQ(r.Setting_Code, ftext::Fixed(c.code, 5));
  }
}

// Bounds count in 24ths of a cell edge: P 1, whose asymmetric unit is the whole cell, has 0 to 24
// on each axis, and P -1 halves the first to 12. A box may start below 0 or reach beyond 24, as
// row 526 does with 6 to 30.
TEST_F(SpgrSettingsTable, AsymmetricUnitBoxesOfTellingRows) {
  struct Case {
    int row;
    std::array<int32_t, 6> box;
  };
  const Case cases[] = {
      {1, {0, 0, 0, 24, 24, 24}},     {8, {0, 0, 0, 12, 24, 24}},
      {125, {0, 0, 0, 24, 6, 24}},    {284, {0, -6, 0, 6, 6, 24}},
      {347, {0, 0, 0, 12, 6, 24}},    {421, {-6, -6, 0, 6, 6, 12}},
      {498, {0, 0, 0, 16, 16, 8}},    {499, {0, 0, 0, 24, 24, 24}},
      {526, {6, 6, 6, 30, 30, 18}},   {599, {0, 0, 0, 12, 6, 6}},
      {604, {-3, -3, -6, 9, 0, 0}},   {611, {-3, -3, 0, 3, 3, 6}},
      {612, {-3, -3, 0, 3, 3, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(Row(c.row).Asu_Bounds, c.box) << c.row;
}

TEST_F(SpgrSettingsTable, FirstMatchLookups) {
  // A group number finds its first row, here 283 with "P N N N:1", whereas the plain symbol finds
  // 284.
  EXPECT_EQ(Find_Number(48), 283);
  EXPECT_EQ(Find_HM("P N N N"), 284);
  EXPECT_EQ(Find_Number(146), 498);
  EXPECT_EQ(Find_HM("R 3:R"), 499);
  EXPECT_EQ(Find_Number(3), 15);
  EXPECT_EQ(Find_HM("P 1 1 2"), 17);
  EXPECT_EQ(Find_HM("P 1 2/C 1"), 111);
  EXPECT_EQ(Find_HM("p 21/c"), 126);
  EXPECT_EQ(Find_Hall("-p 2ybc", true), 125);
  EXPECT_EQ(Find_Hall("-p 2ybc", false), 0);
  EXPECT_EQ(Find_Hall("-P 2ybc", false), 125);
  // A text whose first 12 characters equal a symbol matches whatever follows.
  EXPECT_EQ(Find_HM(std::string("P 1 21/C 1  ") + "XYZ"), 125);
}

TEST_F(SpgrSettingsTable, RowStructure) {
  // Row 113 repeats row 111 in every column.
  EXPECT_EQ(Row(113).HM_Symbol, Row(111).HM_Symbol);
  EXPECT_EQ(Row(113).Hall_Symbol, Row(111).Hall_Symbol);
  EXPECT_EQ(Row(113).Asu_Bounds, Row(111).Asu_Bounds);
  // Crystal systems occupy fixed ranges of rows.
  struct Range {
    int first, last, nmin, nmax;
  };
  // The ranges join without gaps. Only their end rows are read, which is enough because the
  // numbers never fall from row to row.
  const Range ranges[] = {{1, 14, 1, 2},       {15, 162, 3, 15},    {163, 409, 16, 74},
                          {410, 494, 75, 142}, {495, 526, 143, 167}, {527, 553, 168, 194},
                          {554, 612, 195, 230}};
  for (const auto& r : ranges) {
    EXPECT_EQ(Row(r.first).Number, r.nmin);
    EXPECT_EQ(Row(r.last).Number, r.nmax);
  }
  // Every unique-axis-b full monoclinic symbol (row 113 aside) is followed by its short form.
  int checked = 0;
  for (int i = 15; i < 162; ++i) {
    const auto& r = Row(i);
    if (i == 113 || r.Setting_Code.find('b') == std::string::npos || r.HM_Symbol.substr(0, 4) == "P 2 ") continue;
    std::string hm(ftext::Trim(r.HM_Symbol));
    // Keeps symbols of the form "P 1 ... 1"; the length test comes first so that the substr
    // offsets stay in range.
    if (hm.size() < 7 || hm.substr(1, 3) != " 1 " || hm.substr(hm.size() - 2) != " 1") continue;
    const auto& s = Row(i + 1);
    // Drops the unit axes: "P 1 21/C 1" has 10 characters, so "P" plus the 5 from offset 3 gives
    // "P 21/C".
    EXPECT_EQ(ftext::Trim(s.HM_Symbol), hm.substr(0, 1) + hm.substr(3, hm.size() - 5)) << i;
    EXPECT_EQ(s.Hall_Symbol, r.Hall_Symbol) << i;
    EXPECT_EQ(s.Asu_Bounds, r.Asu_Bounds) << i;
    ++checked;
  }
  // Without the count, a filter that skipped too many rows would still let the test pass.
  EXPECT_EQ(checked, 38);
}

TEST(SpgrSettingsTableLifecycle, LoadFreeLoad) {
  Free_Spgr_Settings_Table();
  EXPECT_FALSE(Spgr_Settings_Table_Allocated());
  Free_Spgr_Settings_Table();  // freeing an unallocated table does nothing
  EXPECT_FALSE(Spgr_Settings_Table_Allocated());
  Load_Spgr_Settings_Table();
  ASSERT_TRUE(Spgr_Settings_Table_Allocated());
  const Spgr_Setting_Type* storage = Spgr_Settings_Table.data();
  Spgr_Settings_Table[0].Number = 99;  // a later load rewrites every row
  Load_Spgr_Settings_Table();
  EXPECT_EQ(Spgr_Settings_Table.data(), storage);
  EXPECT_EQ(Spgr_Settings_Table[0].Number, 1);
  // A copy, since the next call releases the rows.
  std::vector<Spgr_Setting_Type> first = Spgr_Settings_Table;
  Free_Spgr_Settings_Table();
  Load_Spgr_Settings_Table();
  ASSERT_EQ(Spgr_Settings_Table.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(Spgr_Settings_Table[i].HM_Symbol, first[i].HM_Symbol);
    EXPECT_EQ(Spgr_Settings_Table[i].Hall_Symbol, first[i].Hall_Symbol);
    EXPECT_EQ(Spgr_Settings_Table[i].Asu_Bounds, first[i].Asu_Bounds);
  }
}

}  // namespace
}  // namespace gemlat
