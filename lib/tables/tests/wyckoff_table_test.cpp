/*
 * Checks the 273-row table of special positions: its layout, chosen rows, the exact 12-character
 * lookup, and relations between rows. The relations derive one row from another, cell choices by a
 * change of axes and origin variants by their neighbours. Lookup imitates the setter's search and
 * yields 1-based row numbers, which Row and Text take. The fixture reloads the table before each
 * of its tests, as the lifecycle test frees and overwrites the same process-wide table.
 */
#include "lib/tables/wyckoff_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "lib/tables/spgr_settings_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

const Wyckoff_Record& Row(int n) { return Wyckoff_Table.at(n - 1); }

// The setter's lookup: characters 1 to 12 of its 20-character symbol against each key,
// exactly; 0 when no row matches.
int Lookup(const std::string& symbol) {
  // Padding and cutting leave just the first 12 characters: "P 21/C" with six blanks and "extra"
  // still yields the key of row 22, as the surplus begins at character 13.
  std::string key = ftext::Fixed(ftext::Fixed(symbol, 20), kWyckoff_Key_Len);
  for (int i = 1; i <= kNum_Wyckoff_Rows; ++i)
    if (Row(i).HM_Symbol == key) return i;
  return 0;
}

std::string Text(int row, int slot) { return std::string(ftext::Trim(Row(row).Orbit[slot - 1])); }

class WyckoffTable : public ::testing::Test {
 protected:
  void SetUp() override { Load_Wyckoff_Table(); }
};

TEST_F(WyckoffTable, RowsKeepTheirInvariants) {
  ASSERT_EQ(Wyckoff_Table.size(), 273u);
  // The settings table is a separate one that the fixture does not load; it supplies the symbols
  // among which each key must be found.
  Load_Spgr_Settings_Table();
  std::set<std::string> hm;
  for (const auto& s : Spgr_Settings_Table) hm.insert(s.HM_Symbol);
  std::set<std::string> keys;
  int zero = 0;
  for (int i = 1; i <= 273; ++i) {
    const auto& r = Row(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(r.HM_Symbol.size(), 12u);
    EXPECT_TRUE(keys.insert(r.HM_Symbol).second) << "duplicate key";
    EXPECT_TRUE(hm.count(r.HM_Symbol)) << "key is no settings-table symbol: " << r.HM_Symbol;
    EXPECT_GE(r.Num_Orbit, 0);
    EXPECT_LE(r.Num_Orbit, 26);
    if (r.Num_Orbit == 0) ++zero;
    // Used slots come first and the rest are blank, so Num_Orbit alone bounds a scan.
    for (int k = 0; k < 26; ++k) {
      const std::string& t = r.Orbit[k];
      EXPECT_EQ(t.size(), 15u);
      std::string_view trimmed = ftext::Trim(t);
      if (k < r.Num_Orbit) {
        EXPECT_FALSE(trimmed.empty());
        EXPECT_LE(trimmed.size(), 12u);
        EXPECT_EQ(trimmed.find(' '), std::string_view::npos) << t;
        // Two commas mean three coordinates, which Next_Cell_Choice relies on when it splits a
        // text.
        EXPECT_EQ(std::count(t.begin(), t.end(), ','), 2) << t;
      } else {
        EXPECT_TRUE(trimmed.empty());
      }
    }
  }
  EXPECT_EQ(zero, 13);
}

TEST_F(WyckoffTable, RowsNamedInTheTable) {
  struct Case {
    int row;
    const char* key;
    int count;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {1, "P 1", 0, "", ""},
      {2, "P -1", 8, "0,0,0", "1/2,1/2,1/2"},
      {14, "P 2/M", 14, "0,0,0", "x,1/2,z"},
      {22, "P 21/C", 4, "0,0,0", "1/2,0,1/2"},
      {23, "P 21/N", 4, "0,0,0", "1/2,0,0"},
      {24, "P 21/A", 4, "0,0,0", "0,0,1/2"},
      {25, "C 2/C", 5, "0,0,0", "0,y,1/4"},
      {26, "A 2/N", 5, "0,0,0", "3/4,y,3/4"},
      {27, "I 2/A", 5, "0,0,0", "1/4,y,0"},
      {28, "P 2 2 2", 20, "0,0,0", "1/2,1/2,z"},
      {59, "P M M M", 26, "0,0,0", "x,y,1/2"},
      {60, "P N N N:1", 12, "0,0,0", "0,1/2,z"},
      {61, "P N N N", 12, "1/4,1/4,1/4", "1/4,3/4,z"},
      {92, "P 4", 3, "0,0,z", "0,1/2,z"},
      {93, "P 41", 0, "", ""},
      {273, "I A -3 D", -1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Row(c.row).HM_Symbol, ftext::Fixed(c.key, 12));
    // A count of -1 asks for the key alone; leaving here keeps the null texts unread.
    if (c.count < 0) continue;
    EXPECT_EQ(Row(c.row).Num_Orbit, c.count);
    // A row without positions has no last text: slot 0 would index before the array.
    if (c.count == 0) continue;
    EXPECT_EQ(Text(c.row, 1), c.first);
    EXPECT_EQ(Text(c.row, c.count), c.last);
  }
  // Rows with no special position.
  for (const char* key : {"P 1", "P 21", "P C", "C C", "P 21 21 21", "P C A 21", "P N A 21", "P 41", "P 43"})
    EXPECT_EQ(Row(Lookup(key)).Num_Orbit, 0) << key;
  EXPECT_EQ(Row(Lookup("P B C A")).Num_Orbit, 2);
  for (const char* key : {"P M N 21", "C M C 21"}) {
    EXPECT_EQ(Row(Lookup(key)).Num_Orbit, 1);
    EXPECT_EQ(Text(Lookup(key), 1), "0,y,z");
  }
  for (const char* key : {"A B A 2", "F D D 2"}) {
    EXPECT_EQ(Row(Lookup(key)).Num_Orbit, 1);
    EXPECT_EQ(Text(Lookup(key), 1), "0,0,z");
  }
  // Enantiomorphic rows differ only where the screw sense shows.
  EXPECT_EQ(Text(Lookup("P 41 2 2"), 3), "x,x,3/8");
  // 5/8 is 3/8 with its sign reversed, modulo a whole cell.
  EXPECT_EQ(Text(Lookup("P 43 2 2"), 3), "x,x,5/8");
}

TEST_F(WyckoffTable, LookupIsExactOverTwelveCharacters) {
  EXPECT_EQ(Lookup("P 21/C"), 22);
  EXPECT_EQ(Lookup("p 21/c"), 0);
  EXPECT_EQ(Lookup("P21/C"), 0);
  EXPECT_EQ(Lookup(" P 21/C"), 0);
  EXPECT_EQ(Lookup("P 21/c"), 0);  // the symbol as the setter leaves it afterwards
  EXPECT_EQ(Lookup("P 1 21/C 1"), 0);
  EXPECT_EQ(Lookup("P 21/C      extra"), 22);
  EXPECT_EQ(Lookup("P N N N"), 61);
  EXPECT_EQ(Lookup("P N N N:1"), 60);
  EXPECT_EQ(Lookup("P M M M"), 59);
  EXPECT_NE(Lookup("R 3"), 0);
  EXPECT_EQ(Lookup("R 3:R"), Lookup("R 3") + 1);
  for (const char* none : {"A 2/A", "C 2/N", "I 2/C", "P N", "A N", "A -1", "P 21 2 2", "P 2 M M",
                           "B M A 2", "A E M 2", "C M C E", "P M A A", "P N C B", "I M C B",
                           "C 4 2 21", "unknown", ""})
    EXPECT_EQ(Lookup(none), 0) << none;
}

// Cell choices 1 -> 2 -> 3 -> 1 of a monoclinic group: (x, y, z) becomes (-z, y, x - z);
// the k-th text of each row of a triple is the previous row's k-th text so changed.
int Frac24(const std::string& c) {
  // Fractions become whole 24ths, so later differences are exact: "3/4" gives 3 * 24 / 4 = 18.
  // Multiplying first avoids cutting 3/4 to 0.
  auto slash = c.find('/');
  if (slash == std::string::npos) return std::stoi(c) * 24;
  return std::stoi(c.substr(0, slash)) * 24 / std::stoi(c.substr(slash + 1));
}
std::string Show24(int v) {
  // C++ keeps the sign in %, so -6 needs the added 24 to become 18.
  v = ((v % 24) + 24) % 24;
  if (v == 0) return "0";
  // Euclid's algorithm finds the common divisor: 18 and 24 share 6, giving "3/4". Zero has left
  // already, as it would print as "0/1".
  int g = 24, n = v;
  while (n) { int t = g % n; g = n; n = t; }
  return std::to_string(v / g) + "/" + std::to_string(24 / g);
}
std::string Next_Cell_Choice(const std::string& text) {
  std::string c[3];
  std::size_t p = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t q = text.find(',', p);
    c[i] = text.substr(p, q == std::string::npos ? std::string::npos : q - p);
    p = q + 1;
  }
  if (c[0] == "x" || c[2] == "z") return text;  // the plane x,0,z goes onto itself
  // For "0,y,1/4" x is 0 and z is 6, so -6 and -6 give "3/4,y,3/4"; a second step gives "1/4,y,0"
  // and a third the starting text, as in the last entries of C 2/C, A 2/N and I 2/A.
  int x = Frac24(c[0]), z = Frac24(c[2]);
  return Show24(-z) + "," + c[1] + "," + Show24(x - z);
}

TEST_F(WyckoffTable, CellChoiceTriplesAgree) {
  const char* triples[][3] = {{"C 2", "A 2", "I 2"},          {"C M", "A M", "I M"},
                              {"C 2/M", "A 2/M", "I 2/M"},    {"P 2/C", "P 2/N", "P 2/A"},
                              {"P 21/C", "P 21/N", "P 21/A"}, {"C 2/C", "A 2/N", "I 2/A"}};
  for (const auto& t : triples) {
    int rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = Lookup(t[i]);
    EXPECT_EQ(rows[1], rows[0] + 1);
    EXPECT_EQ(rows[2], rows[0] + 2);
    for (int i = 0; i < 3; ++i) {
      // The remainder closes the cycle, so the third row is also carried back to the first.
      int a = rows[i], b = rows[(i + 1) % 3];
      ASSERT_EQ(Row(a).Num_Orbit, Row(b).Num_Orbit);
      for (int k = 1; k <= Row(a).Num_Orbit; ++k)
        EXPECT_EQ(Next_Cell_Choice(Text(a, k)), Text(b, k)) << t[i] << " slot " << k;
    }
  }
}

TEST_F(WyckoffTable, OriginChoicePairsAdjacentWithEqualCounts) {
  int pairs = 0;
  for (int i = 1; i <= 273; ++i) {
    std::string key(ftext::Trim(Row(i).HM_Symbol));
    // A row with ":1" must be followed by its plain symbol, as "P N N N:1" is by "P N N N". The
    // length test keeps size() - 2 from wrapping.
    if (key.size() > 2 && key.substr(key.size() - 2) == ":1") {
      ++pairs;
      EXPECT_EQ(ftext::Trim(Row(i + 1).HM_Symbol), key.substr(0, key.size() - 2));
      EXPECT_EQ(Row(i + 1).Num_Orbit, Row(i).Num_Orbit) << key;
    }
    // Rows with ":R" stand the other way round, after the plain symbol.
    if (key.size() > 2 && key.substr(key.size() - 2) == ":R") {
      EXPECT_EQ(ftext::Trim(Row(i - 1).HM_Symbol), key.substr(0, key.size() - 2));
    }
  }
  EXPECT_EQ(pairs, 24);
}

TEST(WyckoffTableLifecycle, LoadTwiceFreeAndReload) {
  Free_Wyckoff_Table();
  EXPECT_FALSE(Wyckoff_Table_Allocated());
  Free_Wyckoff_Table();
  Load_Wyckoff_Table();
  ASSERT_EQ(Wyckoff_Table.size(), 273u);
  const Wyckoff_Record* storage = Wyckoff_Table.data();
  // Index 58 is row 59, "P M M M", and its 26th slot is in use; the reload must restore both the
  // text and its padding to 15 characters.
  Wyckoff_Table[58].Orbit[25] = "changed";
  Wyckoff_Table[0].Num_Orbit = 7;
  Load_Wyckoff_Table();
  EXPECT_EQ(Wyckoff_Table.data(), storage);
  EXPECT_EQ(Wyckoff_Table[58].Orbit[25], ftext::Fixed("x,y,1/2", 15));
  EXPECT_EQ(Wyckoff_Table[0].Num_Orbit, 0);
  Free_Wyckoff_Table();
  EXPECT_FALSE(Wyckoff_Table_Allocated());
  Load_Wyckoff_Table();
  EXPECT_EQ(Wyckoff_Table.size(), 273u);
}

}  // namespace
}  // namespace gemlat
