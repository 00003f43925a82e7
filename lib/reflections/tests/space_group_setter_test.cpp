// The reflection code on groups built by the library's space-group setter: the unique list
// holds one reflection of every set of equivalents, and the condition listings of the
// setter's groups agree with those of the same settings taken from spglib's operators.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/reflections/reciprocal_asu.h"
#include "lib/reflections/reflection_conditions.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/reflections/tests/test_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/spgr_settings_table.h"

using namespace gemlat;

namespace {

Vec3i Key(const Vec3i& h, const Space_Group_Type& g, int* size) {
  std::set<Vec3i> orbit;
  for (int i = 0; i < g.Num_Reduced_Ops; ++i) {
    const Vec3i k = Calc_Hkl_Rotated(h, g.Operators[i].Rot);
    orbit.insert(k);
    orbit.insert(Vec3i{-k[0], -k[1], -k[2]});
  }
  *size = static_cast<int>(orbit.size());
  return *orbit.rbegin();
}

}  // namespace

TEST(ReflectionsWithSetter, UniqueListsOfBuiltGroups) {
  struct Case {
    const char* symbol;
    int spglib_hall;   // the same setting in the spglib fixture
  };
  const Case cases[] = {{"P m -3 m", 517}, {"F m -3 m", 523}, {"P 1 21/c 1", 81}, {"P 31 2 1", 441},
                        {"P -3 m 1", 456}, {"R -3 c", 460},   {"R -3 c:R", 461},  {"P n m a", 292},
                        {"P 2/m 1 1", 59}, {"R 3 2:R", 445},  {"R -3:R", 437},    {"P 63/m m c", 488},
                        {"I 41/a", 365},   {"P a -3", 501},   {"P -3 1 m", 454},  {"P 6/m", 469}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Space_Group_Type g;
    Symmetry_Error = false;
    Set_SpaceGroup(c.symbol, g);
    ASSERT_FALSE(Symmetry_Error) << c.symbol;
    const Space_Group_Type& ref = test_groups::By_Hall(c.spglib_hall);
    EXPECT_EQ(g.SG_Number, ref.SG_Number);
    EXPECT_EQ(g.Multiplicity, ref.Multiplicity);
    const Cell_Type cell = test_groups::Cell_For(ref);
    const float s_max = 0.5f;
    // Every reflection of the sphere, by set.
    std::map<Vec3i, int> sets;
    int total = 0;
    const int H = Nint_F(2 * cell.Lengths[0] * s_max + 1), K = Nint_F(2 * cell.Lengths[1] * s_max + 1),
              L = Nint_F(2 * cell.Lengths[2] * s_max + 1);
    for (int h = -H; h <= H; ++h)
      for (int k = -K; k <= K; ++k)
        for (int l = -L; l <= L; ++l) {
          const Vec3i v{h, k, l};
          if (v == Vec3i{0, 0, 0} || Calc_SinTh_Lda_Int(v, cell) > s_max) continue;
          const bool absent = Is_Hkl_Absent(v, g);
          EXPECT_EQ(absent, Is_Hkl_Absent(v, ref)) << h << " " << k << " " << l;
          if (absent) continue;
          int size;
          ++sets[Key(v, g, &size)];
          ++total;
        }
    Reflection_List_Type list;
    Generate_Reflection_List(cell, g, true, 0.0f, s_max, 's', 1000000, list);
    std::set<Vec3i> seen;
    int sum = 0;
    for (const Reflection_Type& r : list.Reflections) {
      int size;
      EXPECT_TRUE(seen.insert(Key(r.Hkl, g, &size)).second) << r.Hkl[0] << " " << r.Hkl[1] << " " << r.Hkl[2];
      EXPECT_EQ(r.Mult, size);
      sum += r.Mult;
    }
    EXPECT_EQ(seen.size(), sets.size());
    EXPECT_EQ(sum, total);
    // The condition listings see the same absences.
    std::vector<std::string> a(100, std::string(132, ' ')), b(100, std::string(132, ' '));
    int na = 0, nb = 0;
    Write_Reflection_Conditions(g, na, a);
    Write_Reflection_Conditions(ref, nb, b);
    EXPECT_EQ(a, b);
  }
}

// The short absence list and the hashed count of equivalents give the answers of the full
// tests, in every tabulated setting (centred cells, origin shifts, hexagonal axes).
TEST(ReflectionsWithSetter, AbsenceListAndMultiplicityAgreeWithTheFullTests) {
  Load_Spgr_Settings_Table();
  int checked = 0;
  for (const Spgr_Setting_Type& row : Spgr_Settings_Table) {
    Space_Group_Type g;
    Set_SpaceGroup(row.Hall_Symbol, g, {}, nullptr, "HAL");
    ASSERT_FALSE(Symmetry_Error) << row.Hall_Symbol;
    const std::vector<Sym_Oper_Type> absence = Absence_Operators(g);
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          const Vec3i v{h, k, l};
          ASSERT_EQ(Is_Hkl_Absent(v, absence), Is_Hkl_Absent(v, g)) << row.Hall_Symbol << " " << h << k << l;
          std::set<Vec3i> images, pairs;
          for (int i = 0; i < g.Num_Reduced_Ops; ++i) {
            const Vec3i w = Calc_Hkl_Rotated(v, g.Operators[i].Rot);
            images.insert(w);
            pairs.insert(std::max(w, Vec3i{-w[0], -w[1], -w[2]}));
          }
          const int both = 2 * static_cast<int>(pairs.size());
          ASSERT_EQ(Get_Hkl_Multiplicity(v, g, true), both) << row.Hall_Symbol << " " << h << k << l;
          ASSERT_EQ(Get_Hkl_Multiplicity(v, g, false), g.Centred != 1 ? both : static_cast<int>(images.size()))
              << row.Hall_Symbol << " " << h << k << l;
          ++checked;
        }
  }
  EXPECT_EQ(checked, 612 * 343);
}

namespace {

// The absence test as first written: every operator's image of h, then its phase term.
bool Absent_By_Every_Image(const Vec3i& h, std::span<const Sym_Oper_Type> ops) {
  for (const Sym_Oper_Type& op : ops) {
    if (Calc_Hkl_Rotated(h, op.Rot) != h) continue;
    const float d = static_cast<float>(h[0]) * op.Tr[0] + static_cast<float>(h[1]) * op.Tr[1] +
                    static_cast<float>(h[2]) * op.Tr[2];
    if (std::fabs(d - static_cast<float>(Nint_F(d))) > 2e-4f) return true;
  }
  return false;
}

}  // namespace

// The absence test, which passes over translation-free operators and stops at the first
// component an operator moves, answers as the test of every image: in every tabulated
// setting (centrings, screws, glides, origin shifts), and on hand-made operators where a
// shortcut could go wrong (signed zero, whole and large translations, huge indices, NaN).
TEST(ReflectionsWithSetter, AbsenceTestAgreesWithEveryImage) {
  Load_Spgr_Settings_Table();
  std::vector<Vec3i> hkls;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) hkls.push_back(Vec3i{h, k, l});
  for (const Vec3i& v : {Vec3i{0, 20000000, 0}, Vec3i{0, 0, 16777217}, Vec3i{-33554433, 0, 0},
                         Vec3i{1000000000, 1000000000, 1000000000}, Vec3i{0, 0, 1000000001}, Vec3i{7, 0, -2000000000}})
    hkls.push_back(v);
  long long absent = 0;
  for (const Spgr_Setting_Type& row : Spgr_Settings_Table) {
    Space_Group_Type g;
    Set_SpaceGroup(row.Hall_Symbol, g, {}, nullptr, "HAL");
    ASSERT_FALSE(Symmetry_Error) << row.Hall_Symbol;
    const std::span<const Sym_Oper_Type> all(g.Operators.data(),
                                             std::min<std::size_t>(g.Multiplicity, g.Operators.size()));
    for (const Vec3i& v : hkls) {
      const bool want = Absent_By_Every_Image(v, all);
      ASSERT_EQ(Is_Hkl_Absent(v, g), want) << row.Hall_Symbol << " " << v[0] << " " << v[1] << " " << v[2];
      ASSERT_EQ(Is_Hkl_Absent(v, all), want) << row.Hall_Symbol << " " << v[0] << " " << v[1] << " " << v[2];
      absent += want;
    }
  }
  EXPECT_GT(absent, 0);
  const Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Mat3i two_z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  const Mat3i mirror_y{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Sym_Oper_Type> odd = {
      {one, {-0.0f, 0.0f, -0.0f}}, {two_z, {0.0f, -0.0f, 0.5f}}, {mirror_y, {0.5f, 0.0f, 0.0f}},
      {one, {1.0f, -1.0f, 0.0f}},  {two_z, {0.0f, 0.0f, 2.0f}},  {mirror_y, {0.0f, 0.0f, 1.0e-4f}},
      {one, {nan, 0.0f, 0.0f}},    {two_z, {0.0f, 0.0f, 3.0e-4f}}, {mirror_y, {0.0f, 0.0f, 0.3333333f}}};
  for (std::size_t i = 0; i < odd.size(); ++i)
    for (const Vec3i& v : hkls) {
      const std::span<const Sym_Oper_Type> op(&odd[i], 1);
      ASSERT_EQ(Is_Hkl_Absent(v, op), Absent_By_Every_Image(v, op)) << i << " " << v[0] << " " << v[1] << " " << v[2];
    }
}
