#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "refine/dims/slot_tables.h"
#include "refine/dims/tests/dims_test_support.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/pcr_model.h"

namespace {

using dims_test::Dims_Test;
using rivano::Dims;
using rivano::NPATT;
using rivano::NPHT;
using rivano::Slot_Kind;

// The fixed per-pattern tables of the control-file model as the model holds them: groups of
// tables, each with its entries per pattern and the pattern slot last.
struct Group {
  int tables;
  std::size_t per_row;
  std::size_t text;    // 0: four-byte entries; n: text(n) entries
};
const std::vector<Group> kPatternGroups = {
    {1, 1, 512}, {1, 1, 512}, {1, 1, 6}, {41, 1, 0}, {1, 2, 0},     {16, 1, 0},  {5, 2, 0},
    {2, 30, 0},  {1, 278, 0}, {3, 1, 0}, {2, 150, 0}, {13, 16, 0},  {1, 320, 0}, {3, 16, 0},
    {45, 1, 0},  {4, 16, 0},  {1, 96, 0}, {1, 48, 0}, {2, 30, 0},   {1, 1660, 0}, {2, 1800, 0},
    {2, 30, 0},  {2, 60, 0},  {3, 300, 0}, {3, 28800, 0}, {1, 30, 4}, {2, 1, 0}};

// The tables of the fixture have five pattern slots (the cases use four patterns at most),
// so that the large rows stay cheap to fill and check.
constexpr int kSlots = 5;

struct Table {
  std::size_t row;                 // entries of one row (characters for texts)
  std::vector<std::int32_t> num;   // four-byte entries
  std::vector<char> chars;         // text entries
};

// What a table holds in an entry of a row before anything moves.
std::int32_t Value(std::size_t table, int row, std::size_t e) {
  return static_cast<std::int32_t>(table * 1000003u + static_cast<std::size_t>(row) * 100000u + e);
}
char Char(std::size_t table, int row, std::size_t e) {
  return static_cast<char>('A' + (table * 7 + static_cast<std::size_t>(row) * 3 + e) % 26);
}

class Slot_Tables : public Dims_Test {
 protected:
  void SetUp() override {
    Dims_Test::SetUp();
    for (Slot_Kind k : {Slot_Kind::Pattern, Slot_Kind::Phase, Slot_Kind::Atom}) rivano::Clear_Slot_Tables(k);
    rivano::Set_Phase_Atom_Counts(nullptr);
  }
  void TearDown() override {
    for (Slot_Kind k : {Slot_Kind::Pattern, Slot_Kind::Phase, Slot_Kind::Atom}) rivano::Clear_Slot_Tables(k);
    rivano::Set_Phase_Atom_Counts(nullptr);
    rivano::Pcr_Model_State().Head.NPATT = 1;
    rivano::Pcr_Model_State().Head.Nph = 1;
    Dims_Test::TearDown();
  }

  void Build_Pattern_Tables() {
    for (const Group& g : kPatternGroups) {
      for (int t = 0; t < g.tables; ++t) {
        auto tab = std::make_unique<Table>();
        Table* p = tab.get();
        const std::size_t idx = tables_.size();
        const std::string name = "T" + std::to_string(idx + 1);
        if (g.text) {
          p->row = g.per_row * g.text;
          p->chars.resize(p->row * kSlots);
          for (int r = 1; r <= kSlots; ++r)
            for (std::size_t e = 0; e < p->row; ++e) p->chars[(r - 1) * p->row + e] = Char(idx, r, e);
          rivano::Register_Slot_Rows<char>(Slot_Kind::Pattern, name,
                                           [p] { return std::span<char>(p->chars); }, p->row, kSlots);
        } else {
          p->row = g.per_row;
          p->num.resize(p->row * kSlots);
          for (int r = 1; r <= kSlots; ++r)
            for (std::size_t e = 0; e < p->row; ++e) p->num[(r - 1) * p->row + e] = Value(idx, r, e);
          rivano::Register_Slot_Rows<std::int32_t>(Slot_Kind::Pattern, name,
                                                   [p] { return std::span<std::int32_t>(p->num); }, p->row, kSlots);
        }
        tables_.push_back(std::move(tab));
      }
    }
  }

  // Every entry of row `row` of every table holds what row `was` held at the start.
  void Expect_Row_Holds(int row, int was) {
    for (std::size_t idx = 0; idx < tables_.size(); ++idx) {
      const Table& t = *tables_[idx];
      for (std::size_t e = 0; e < t.row; ++e) {
        const std::size_t at = static_cast<std::size_t>(row - 1) * t.row + e;
        if (!t.chars.empty()) {
          ASSERT_EQ(t.chars[at], Char(idx, was, e)) << "table " << idx + 1 << " row " << row << " entry " << e;
        } else {
          ASSERT_EQ(t.num[at], Value(idx, was, e)) << "table " << idx + 1 << " row " << row << " entry " << e;
        }
      }
    }
  }

  // The model's patterns and the arrays' columns.
  void Allocate_For(int patterns) {
    rivano::Pcr_Model_State().Head.NPATT = patterns;
    Dims().Dimension_Limits = {patterns, 50, 20, 10, 5};
    rivano::Allocate_Dynamic_Arrays();
    auto& a = Dims().Arrays;
    for (int p = 1; p <= patterns; ++p) {
      for (int i = 1; i <= 50; ++i) a.Pattern_Arrays.TXV(i, p) = static_cast<float>(100 * p + i);
      a.Reflection_Arrays.REFS(20, 6, p) = static_cast<float>(p);
      a.Reflection_Arrays.extraSXinfo(1, p).Set("pattern " + std::to_string(p));
      a.Pattern_Arrays.WGHT(p).Coefficient[1] = static_cast<float>(p);
    }
    for (int p = 1; p <= NPATT; ++p) a.Reflection_Arrays.Code_ph(20, p) = static_cast<std::int8_t>(p);
    for (int p = 1; p <= std::max(patterns, 2); ++p) a.Pattern_Arrays.VAR(50, p) = static_cast<float>(p);
  }

  std::vector<std::unique_ptr<Table>> tables_;
};

TEST_F(Slot_Tables, PatternInventoryHasItsTables) {
  Build_Pattern_Tables();
  EXPECT_EQ(rivano::Slot_Table_Names(Slot_Kind::Pattern).size(), 160u);
}

TEST_F(Slot_Tables, DeletingPatternsCompactsEveryTable) {
  Build_Pattern_Tables();
  struct Case {
    int n, k;
    std::vector<int> rows_after;   // what rows 1..n hold afterwards (their former row)
  };
  const std::vector<Case> cases = {
      {2, 1, {2, 2}},          // pattern 1 of 2: row 1 takes row 2, row 2 keeps its own
      {4, 2, {1, 3, 4, 4}},    // pattern 2 of 4
      {3, 3, {1, 2, 3}},       // the last: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern " + std::to_string(c.k) + " of " + std::to_string(c.n));
    tables_.clear();
    for (Slot_Kind k : {Slot_Kind::Pattern}) rivano::Clear_Slot_Tables(k);
    Build_Pattern_Tables();
    Allocate_For(c.n);
    Clear_Lines();
    rivano::Delete_Pattern(c.k);
    for (int r = 1; r <= c.n; ++r) Expect_Row_Holds(r, c.rows_after[static_cast<std::size_t>(r - 1)]);
    Expect_Row_Holds(c.n + 1, c.n + 1);
    EXPECT_EQ(rivano::Pcr_Model_State().Head.NPATT, c.n);          // the caller lowers it
    EXPECT_EQ(Dims().Dimension_Limits.Num_Patterns, c.n - 1);      // the arrays' columns
    // The dynamic arrays followed: one pattern column fewer, the others in order.
    auto& a = Dims().Arrays;
    ASSERT_EQ(a.Pattern_Arrays.TXV.Extent(1), c.n - 1);
    for (int j = 1; j <= c.n - 1; ++j) {
      const int was = j < c.k ? j : j + 1;
      EXPECT_EQ(a.Pattern_Arrays.TXV(50, j), static_cast<float>(100 * was + 50));
      EXPECT_EQ(a.Reflection_Arrays.REFS(20, 6, j), static_cast<float>(was));
      EXPECT_EQ(a.Reflection_Arrays.extraSXinfo(1, j).View().substr(0, 9), "pattern " + std::to_string(was));
      EXPECT_EQ(a.Pattern_Arrays.WGHT(j).Coefficient[1], static_cast<float>(was));
      EXPECT_EQ(a.Reflection_Arrays.Code_ph(20, j), was);
    }
    EXPECT_TRUE(Lines().empty());
    rivano::Deallocate_Dynamic_Arrays();
  }
}

TEST_F(Slot_Tables, OnePatternCannotBeDeleted) {
  Build_Pattern_Tables();
  Allocate_For(1);
  const std::int64_t total = Dims().Array_Memory_Total;
  rivano::Delete_Pattern(1);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"});
  Expect_Row_Holds(1, 1);
  Expect_Row_Holds(2, 2);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(1), 1);
  EXPECT_EQ(Dims().Array_Memory_Total, total);
  // A pattern number outside the patterns in use changes nothing either.
  rivano::Deallocate_Dynamic_Arrays();
  Allocate_For(3);
  Clear_Lines();
  rivano::Delete_Pattern(0);
  rivano::Delete_Pattern(4);
  EXPECT_EQ(Lines().size(), 2u);
  Expect_Row_Holds(1, 1);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(1), 3);
}

// The memory total after dropping a pattern is that of a run with one pattern fewer
// (the weighting records keep their slots); VAR keeps at least two columns.
TEST_F(Slot_Tables, DecreasePatternsKeepsTheTotalRight) {
  Allocate_For(2);
  rivano::Deallocate_Dynamic_Arrays();
  Allocate_For(1);
  const std::int64_t one = Dims().Array_Memory_Total;
  rivano::Deallocate_Dynamic_Arrays();
  Allocate_For(3);
  rivano::Decrease_Patterns(1);
  Dims().Dimension_Limits.Num_Patterns = 2;
  rivano::Decrease_Patterns(2);
  EXPECT_EQ(Dims().Array_Memory_Total, one + 2 * 25);
  auto& a = Dims().Arrays;
  EXPECT_EQ(a.Pattern_Arrays.VAR.Extent(1), 2);
  EXPECT_EQ(a.Pattern_Arrays.VAR(50, 1), 2.0f);   // pattern 2 of the three is the one left
  EXPECT_EQ(a.Pattern_Arrays.TXV(1, 1), 201.0f);
  EXPECT_EQ(a.Pattern_Arrays.WGHT.Extent(0), 3);

  // Y of a simulated-annealing run has two columns that are not patterns: it stays.
  rivano::Deallocate_Dynamic_Arrays();
  Allocate_For(3);
  rivano::Allocate_Y_SimAnneal();
  rivano::Decrease_Patterns(1);
  EXPECT_EQ(a.Pattern_Arrays.Y.Extent(1), 2);
  EXPECT_EQ(a.Pattern_Arrays.TXV.Extent(1), 2);
}

// When the arrays for one pattern fewer cannot be had, every array keeps its columns, the
// total stays, the fixed tables keep every pattern's row, and the caller is told (it must
// not lower the count).
TEST_F(Slot_Tables, DecreasePatternsFailureChangesNoArray) {
  Build_Pattern_Tables();
  Allocate_For(3);
  const std::int64_t total = Dims().Array_Memory_Total;
  rivano::Set_Allocation_Limit(4 * 50 * 2 - 1);    // TXV of two patterns does not fit
  EXPECT_FALSE(rivano::Delete_Pattern(1));
  rivano::Set_Allocation_Limit(0);
  EXPECT_EQ(Lines(), std::vector<std::string>{" => Error Allocating the incremented Pattern Arrays"});
  auto& a = Dims().Arrays;
  EXPECT_EQ(a.Pattern_Arrays.TXV.Extent(1), 3);
  EXPECT_EQ(a.Reflection_Arrays.REFS.Extent(2), 3);
  EXPECT_EQ(a.Pattern_Arrays.TXV(1, 1), 101.0f);
  EXPECT_EQ(a.Pattern_Arrays.WGHT(1).Coefficient[1], 1.0f);
  EXPECT_EQ(Dims().Array_Memory_Total, total);
  Expect_Row_Holds(1, 1);
  Expect_Row_Holds(2, 2);
}

// Phases: the 36 tables of the opening stage (Nat first), a table with 9 values per phase
// spread through it (phase index fastest) and the per-atom tables.
TEST_F(Slot_Tables, DeletingPhases) {
  struct Case {
    int k;
    std::array<int, 4> nat;
    int first, last;
    std::array<int, 4> nat_after;
  };
  const std::vector<Case> cases = {
      {2, {5, 7, 11, 13}, 5, 12, {5, 11, 13, 13}},
      {1, {5, 7, 11, 13}, 0, 5, {7, 11, 13, 13}},
      {4, {5, 7, 11, 13}, 23, 36, {5, 7, 11, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("phase " + std::to_string(c.k));
    for (Slot_Kind k : {Slot_Kind::Phase, Slot_Kind::Atom}) rivano::Clear_Slot_Tables(k);
    std::array<int, NPHT> nat{};
    for (std::size_t p = 0; p < 4; ++p) nat[p] = c.nat[p];
    std::vector<std::array<int, NPHT>> others(35);
    for (std::size_t t = 0; t < others.size(); ++t)
      for (int p = 1; p <= NPHT; ++p) others[t][static_cast<std::size_t>(p - 1)] = static_cast<int>(100 * t) + p;
    std::vector<float> spread(9 * NPHT);   // (phase, 9): phase index fastest
    for (int p = 1; p <= NPHT; ++p)
      for (int v = 0; v < 9; ++v) spread[static_cast<std::size_t>(v * NPHT + p - 1)] = static_cast<float>(10 * p + v);
    rivano::Per_Atom_Table<std::string> labels;
    for (int a = 1; a <= 36; ++a) labels[static_cast<std::size_t>(a - 1)] = "atom" + std::to_string(a);

    rivano::Register_Slot_Rows(Slot_Kind::Phase, "Nat", nat);
    for (std::size_t t = 0; t < others.size(); ++t)
      rivano::Register_Slot_Rows(Slot_Kind::Phase, "P" + std::to_string(t + 2), others[t]);
    rivano::Register_Slot_Table(Slot_Kind::Phase, "spread", NPHT, [&spread](int to, int from) {
      for (int v = 0; v < 9; ++v)
        spread[static_cast<std::size_t>(v * NPHT + to - 1)] = spread[static_cast<std::size_t>(v * NPHT + from - 1)];
    });
    rivano::Register_Slot_Rows(Slot_Kind::Atom, "labels", labels);
    rivano::Set_Phase_Atom_Counts([&nat](int p) { return nat[static_cast<std::size_t>(p - 1)]; });
    rivano::Pcr_Model_State().Head.Nph = 4;

    const rivano::Atom_Range r = rivano::Phase_Atoms(c.k);
    EXPECT_EQ(r.First, c.first);
    EXPECT_EQ(r.Last, c.last);
    rivano::Delete_Phase(c.k);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(nat[p], c.nat_after[p]);
    for (int p = 1; p <= 4; ++p) {
      const int was = p < c.k || c.k == 4 ? p : (p == 4 ? 4 : p + 1);
      EXPECT_EQ(others[34][static_cast<std::size_t>(p - 1)], 3400 + was);
      EXPECT_EQ(spread[static_cast<std::size_t>(8 * NPHT + p - 1)], static_cast<float>(10 * was + 8));
    }
    // The atoms of the phase are gone; the following ones moved down.
    const int gap = c.last - c.first;
    for (int a = c.first + 1; a <= 36 - gap; ++a)
      EXPECT_EQ(labels[static_cast<std::size_t>(a - 1)], "atom" + std::to_string(a + gap));
    EXPECT_EQ(rivano::Pcr_Model_State().Head.Nph, 4);
    EXPECT_TRUE(Lines().empty());
  }
  rivano::Pcr_Model_State().Head.Nph = 0;
  rivano::Delete_Phase(1);
  EXPECT_EQ(Lines(), std::vector<std::string>{" => Error deleting Phase. None phase is defined at the moment!"});
}

}  // namespace
