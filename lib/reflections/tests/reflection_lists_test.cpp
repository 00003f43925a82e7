// Reflection generation and the reciprocal asymmetric unit, checked against the groups of
// spglib's database: every set of equivalent reflections in the sphere has exactly one
// representative, with the multiplicity of its set, for every Laue class, unique axis and
// rhombohedral axes.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/reflections/reciprocal_asu.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/reflections/tests/test_groups.h"
#include "platform/units/units.h"

using namespace gemlat;
using test_groups::By_Hall;
using test_groups::Cell_For;

namespace {

// Key of the set of h: the largest member of {+-h.R} in lexicographic order.
Vec3i Set_Key(const Vec3i& h, const Space_Group_Type& g, int* size = nullptr) {
  std::set<Vec3i> orbit;
  for (int i = 0; i < g.Num_Reduced_Ops; ++i) {
    Vec3i k = Calc_Hkl_Rotated(h, g.Operators[i].Rot);
    orbit.insert(k);
    orbit.insert(Vec3i{-k[0], -k[1], -k[2]});
  }
  if (size) *size = static_cast<int>(orbit.size());
  return *orbit.rbegin();
}

struct Sphere {
  std::map<Vec3i, int> sets;   // key -> members present
  int total = 0;
};

Sphere Enumerate(const Space_Group_Type& g, const Cell_Type& cell, float s_max) {
  Sphere sp;
  const int H = Nint_F(2 * cell.Lengths[0] * s_max + 1), K = Nint_F(2 * cell.Lengths[1] * s_max + 1),
            L = Nint_F(2 * cell.Lengths[2] * s_max + 1);
  for (int h = -H; h <= H; ++h)
    for (int k = -K; k <= K; ++k)
      for (int l = -L; l <= L; ++l) {
        Vec3i v{h, k, l};
        if (v == Vec3i{0, 0, 0} || Calc_SinTh_Lda_Int(v, cell) > s_max || Is_Hkl_Absent(v, g)) continue;
        ++sp.sets[Set_Key(v, g)];
        ++sp.total;
      }
  return sp;
}

void Check_Unique_List(const test_groups::Entry& e, float s_max) {
  const Space_Group_Type& g = e.group;
  const Cell_Type cell = Cell_For(g);
  SCOPED_TRACE(e.symbol + " (Hall " + std::to_string(e.hall) + ")");
  const Sphere sp = Enumerate(g, cell, s_max);
  ASSERT_GT(sp.total, 0);
  Reflection_List_Type list;
  Generate_Reflection_List(cell, g, true, 0.0f, s_max, 's', 1000000, list);
  std::set<Vec3i> seen;
  int sum = 0;
  for (int i = 0; i < list.Num_Reflections; ++i) {
    const Reflection_Type& r = list.Reflections[i];
    int size = 0;
    const Vec3i key = Set_Key(r.Hkl, g, &size);
    EXPECT_TRUE(seen.insert(key).second) << "two representatives of the set of " << r.Hkl[0] << " " << r.Hkl[1] << " " << r.Hkl[2];
    EXPECT_EQ(r.Mult, size) << r.Hkl[0] << " " << r.Hkl[1] << " " << r.Hkl[2];
    EXPECT_EQ(Get_Asu_Hkl(r.Hkl, g), r.Hkl);
    if (i > 0) { EXPECT_LE(list.Reflections[i - 1].SinTh_Lda, r.SinTh_Lda); }
    sum += r.Mult;
  }
  EXPECT_EQ(seen.size(), sp.sets.size()) << "sets without a representative";
  EXPECT_EQ(sum, sp.total);
  // The plain generator gives the same reflections in generation order.
  std::vector<Reflection_Entry_Type> entries(list.Num_Reflections + 10);
  int n = 0;
  Generate_Reflections(cell, g, true, s_max, 0.0f, n, entries);
  EXPECT_EQ(n, list.Num_Reflections);
  std::set<Vec3i> plain;
  for (int i = 0; i < n; ++i) plain.insert(entries[i].Hkl);
  std::set<Vec3i> listed;
  for (const auto& r : list.Reflections) listed.insert(r.Hkl);
  EXPECT_EQ(plain, listed);
  // The representative of every reflection of the sphere is the listed member of its set.
  std::map<Vec3i, Vec3i> by_key;
  for (const auto& r : list.Reflections) by_key[Set_Key(r.Hkl, g)] = r.Hkl;
  int checked = 0;
  for (const auto& [key, count] : sp.sets) {
    if (++checked > 60) break;
    EXPECT_EQ(Get_Hkl_Representative(key, g), by_key[key]) << key[0] << " " << key[1] << " " << key[2];
  }
}

}  // namespace

TEST(ReflectionGeneration, OneRepresentativePerSetInEveryGroup) {
  ASSERT_EQ(test_groups::All().size(), 56u);
  for (const auto& e : test_groups::All()) Check_Unique_List(e, 0.45f);
}

// The generator given the cap as a number fills a list of the entries it makes: the same
// entries, in the same order, as into an array of the cap's size, for caps above, at and
// below the number of reflections (the cap stops both alike) and none.
TEST(ReflectionGeneration, CapAsANumberGivesTheEntriesOfACapSizedArray) {
  for (const auto& e : test_groups::All()) {
    const Space_Group_Type& g = e.group;
    const Cell_Type cell = Cell_For(g);
    std::vector<Reflection_Entry_Type> all(100000);
    int n_all = 0;
    Generate_Reflections(cell, g, true, 0.02f, 0.4f, n_all, all);
    ASSERT_GT(n_all, 3);
    for (int cap : {100000, n_all, n_all / 2, 1, 0}) {
      std::vector<Reflection_Entry_Type> sized(static_cast<std::size_t>(cap)), listed(7);
      int n_sized = -1, n_listed = -1;
      Generate_Reflections(cell, g, true, 0.4f, 0.02f, n_sized, sized);
      Generate_Reflections(cell, g, true, 0.4f, 0.02f, cap, n_listed, listed);
      ASSERT_EQ(n_listed, n_sized) << e.hall << " cap " << cap;
      ASSERT_EQ(listed.size(), static_cast<std::size_t>(n_listed));
      for (int i = 0; i < n_listed; ++i) {
        const auto& a = sized[static_cast<std::size_t>(i)];
        const auto& b = listed[static_cast<std::size_t>(i)];
        EXPECT_TRUE(a.Hkl == b.Hkl && a.Mult == b.Mult && a.SinTh_Lda == b.SinTh_Lda && a.Mag_Kind == b.Mag_Kind)
            << e.hall << " cap " << cap << " entry " << i;
      }
    }
  }
}

TEST(ReflectionGeneration, RhombohedralAxesMatchHexagonalAxes) {
  // The same crystal on both axes: a hexagonal cell and its primitive rhombohedral cell
  // give the same number of unique reflections and the same multiplicity sum.
  const float ah = 5.0f, ch = 13.0f;
  // The primitive rhombohedral cell of the obverse hexagonal cell.
  const float ar = std::sqrt(ah * ah / 3 + ch * ch / 9);
  const float alpha = static_cast<float>(std::acos((ch * ch / 9 - ah * ah / 6) / (ar * ar)) * 180 / M_PI);
  Cell_Type hex, rho;
  Set_Cell_From_Params({ah, ah, ch}, {90, 90, 120}, hex);
  Set_Cell_From_Params({ar, ar, ar}, {alpha, alpha, alpha}, rho);
  EXPECT_NEAR(hex.Direct_Volume, 3 * rho.Direct_Volume, 0.05f);
  for (auto [hh, hr] : {std::pair{433, 434}, {436, 437}, {444, 445}, {450, 451}, {452, 453}, {458, 459}, {460, 461}}) {
    Reflection_List_Type lh, lr;
    Generate_Reflection_List(hex, By_Hall(hh), true, 0.05f, 0.6f, 's', 1000000, lh);
    Generate_Reflection_List(rho, By_Hall(hr), true, 0.05f, 0.6f, 's', 1000000, lr);
    int mh = 0, mr = 0;
    for (const auto& r : lh.Reflections) mh += r.Mult;
    for (const auto& r : lr.Reflections) mr += r.Mult;
    EXPECT_GT(lh.Num_Reflections, 20);
    // A reflection at the sphere's edge may fall either side of s_max on the two cells.
    EXPECT_NEAR(lh.Num_Reflections, lr.Num_Reflections, 2) << hh;
    EXPECT_NEAR(mh, mr, 24) << hh;
  }
}

TEST(ReflectionGeneration, LimitsModesCapsAndOrder) {
  const Space_Group_Type& p2 = By_Hall(57);   // P 2/m, unique axis b
  const Cell_Type cell = Cell_For(p2);
  Reflection_List_Type a, b, d;
  Generate_Reflection_List(cell, p2, true, 0.0f, 0.0f, 's', 1000, a);
  EXPECT_EQ(a.Num_Reflections, 0);
  EXPECT_TRUE(a.Reflections.empty());
  Generate_Reflection_List(cell, p2, true, 0.5f, 0.1f, 's', 1000, a);
  Generate_Reflection_List(cell, p2, true, 0.1f, 0.5f, 'S', 1000, b);
  ASSERT_EQ(a.Num_Reflections, b.Num_Reflections);
  for (int i = 0; i < a.Num_Reflections; ++i) EXPECT_EQ(a.Reflections[i].Hkl, b.Reflections[i].Hkl);
  // d spacings 2 and 5 Angstrom: 0.1 <= s <= 0.25.
  Generate_Reflection_List(cell, p2, true, 2.0f, 5.0f, 'r', 1000, d);
  ASSERT_GT(d.Num_Reflections, 0);
  for (const auto& r : d.Reflections) {
    EXPECT_GE(r.SinTh_Lda, 0.1f);
    EXPECT_LE(r.SinTh_Lda, 0.25f);
  }
  // A cap of 10: the first 10 accepted in loop order, then sorted by s.
  bool keep = true;
  Reflection_List_Type all, ten, kept;
  Generate_Reflection_List(cell, p2, true, 0.0f, 0.5f, 's', 100000, kept, &keep);
  Generate_Reflection_List(cell, p2, true, 0.0f, 0.5f, 's', 10, ten);
  ASSERT_EQ(ten.Num_Reflections, 10);
  std::multiset<Vec3i> first10, got;
  for (int i = 0; i < 10; ++i) {
    first10.insert(kept.Reflections[i].Hkl);
    got.insert(ten.Reflections[i].Hkl);
  }
  EXPECT_EQ(first10, got);
  for (int i = 1; i < 10; ++i) EXPECT_LE(ten.Reflections[i - 1].SinTh_Lda, ten.Reflections[i].SinTh_Lda);
  // keep_order: h rising from its lower limit, then k, then l.
  for (int i = 1; i < kept.Num_Reflections; ++i) EXPECT_LE(kept.Reflections[i - 1].Hkl, kept.Reflections[i].Hkl);
  EXPECT_LT(kept.Reflections[0].Hkl[0], 0);
  // max_ref 0 (and a negative one) gives nothing.
  Generate_Reflection_List(cell, p2, true, 0.0f, 0.5f, 's', 0, all);
  EXPECT_EQ(all.Num_Reflections, 0);
  Generate_Reflection_List(cell, p2, true, 0.0f, 0.5f, 's', -4, all);
  EXPECT_EQ(all.Num_Reflections, 0);
  // The array variants: entries reset, the cap is the array size.
  std::vector<Reflection_Entry_Type> e(5);
  e[4].Mag_Kind = 7;
  int n = 0;
  Generate_Reflections_Sorted(cell, p2, true, 0.0f, 0.5f, 's', n, e);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(e[4].Mag_Kind, 0);
  std::vector<Reflection_Type> ext(3);
  ext[0].Fobs = 12.5f;
  ext[2].Phase = 33.0f;
  Generate_Reflections_Sorted_Ext(cell, p2, true, 0.0f, 0.5f, 's', n, ext);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ext[0].Fobs, 12.5f);
  EXPECT_EQ(ext[2].Phase, 33.0f);
  EXPECT_GT(ext[0].Mult, 0);
}

TEST(ReflectionGeneration, EveryIndexOfTheSphereInSkewedCells) {
  // Triclinic lists against all index triples of the box, s worked out term by term in
  // single precision as the generator does: an index at the edge of the sphere is listed
  // (it or its opposite) exactly when its s is at most s_max, with that s to the bit.
  const Space_Group_Type& p1 = By_Hall(1);
  struct Case {
    Vec3f abc, angles;
    float s_max;
  };
  const Case cases[] = {{{7.1f, 8.3f, 9.2f}, {81, 95, 103}, 0.9f}, {{5, 5, 5}, {60, 60, 60}, 0.7f},
                        {{4, 11, 6}, {120, 70, 100}, 0.8f},     {{6, 6, 6}, {90, 90, 90}, 0.5f},
                        {{3.3f, 9.7f, 5.1f}, {95, 130, 70}, 0.75f}};
  for (const Case& c : cases) {
    Cell_Type cell;
    Set_Cell_From_Params(c.abc, c.angles, cell);
    const Mat3f& g = cell.GR;
    std::map<Vec3i, float> expect;
    const int H = Nint_F(2 * c.abc[0] * c.s_max + 1), K = Nint_F(2 * c.abc[1] * c.s_max + 1),
              L = Nint_F(2 * c.abc[2] * c.s_max + 1);
    for (int h = -H; h <= H; ++h)
      for (int k = -K; k <= K; ++k)
        for (int l = -L; l <= L; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const float hf = static_cast<float>(h), kf = static_cast<float>(k), lf = static_cast<float>(l);
          const float q = g[0][0] * hf * hf + g[1][1] * kf * kf + g[2][2] * lf * lf + 2.0f * g[0][1] * hf * kf +
                          2.0f * g[0][2] * hf * lf + 2.0f * g[1][2] * kf * lf;
          const float s = 0.5f * std::sqrt(q);
          if (s <= c.s_max) expect[Vec3i{h, k, l}] = s;
        }
    Reflection_List_Type list;
    Generate_Reflection_List(cell, p1, true, 0.0f, c.s_max, 's', 1000000, list);
    std::map<Vec3i, float> got;
    for (const auto& r : list.Reflections) {
      got[r.Hkl] = r.SinTh_Lda;
      got[Vec3i{-r.Hkl[0], -r.Hkl[1], -r.Hkl[2]}] = r.SinTh_Lda;
    }
    EXPECT_EQ(2 * list.Num_Reflections, static_cast<int>(expect.size())) << c.abc[0];
    EXPECT_EQ(got.size(), expect.size()) << c.abc[0];
    for (const auto& [hkl, s] : expect) {
      const auto it = got.find(hkl);
      ASSERT_NE(it, got.end()) << hkl[0] << " " << hkl[1] << " " << hkl[2] << " missing, s = " << s;
      // the opposite has the same s up to rounding; the listed member has it exactly
      if (Get_Asu_Hkl(hkl, p1) == hkl) { EXPECT_EQ(it->second, s) << hkl[0] << " " << hkl[1] << " " << hkl[2]; }
    }
  }
}

TEST(ReflectionGeneration, FriedelPairsAndMonoclinicSettings) {
  // Space group 2: of (1,2,0) and (-1,-2,0) only the one kept by the unit is listed.
  const Space_Group_Type& p1bar = By_Hall(2);
  const Cell_Type cell = Cell_For(p1bar);
  Reflection_List_Type l;
  Generate_Reflection_List(cell, p1bar, true, 0.0f, 0.5f, 's', 100000, l);
  int plus = 0, minus = 0;
  for (const auto& r : l.Reflections) {
    plus += r.Hkl == Vec3i{1, 2, 0};
    minus += r.Hkl == Vec3i{-1, -2, 0};
  }
  EXPECT_EQ(plus + minus, 1);
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, 2, 0}, p1bar), (plus ? Vec3i{1, 2, 0} : Vec3i{-1, -2, 0}));
  // Full sphere in space group 2: (1,0,0) and (-1,0,0), each of multiplicity 2.
  Reflection_List_Type f;
  int n = 0;
  Generate_Reflection_List_Full(cell, p1bar, 0.0f, 0.5f, n, f);
  int found = 0;
  for (const auto& r : f.Reflections)
    if (r.Hkl == Vec3i{1, 0, 0} || r.Hkl == Vec3i{-1, 0, 0}) {
      ++found;
      EXPECT_EQ(r.Mult, 2);
    }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(n, 2 * l.Num_Reflections);
  // The setting "-b1" uses the rule of its axis; the axis is that of the 2-fold rotations of
  // the operators, whatever setting the record names (a group given by its operators at
  // another origin names none, and its axis need not be b).
  Space_Group_Type g = By_Hall(93);
  EXPECT_EQ(g.Table_Setting.substr(0, 3), "-b1");
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, -2, 3}, g), (Vec3i{0, 0, 0}));
  for (const char* other : {"-c1  ", "     "}) {
    g.Table_Setting = other;
    EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, 2, -3}, g), Get_Asu_Hkl_Monoclinic(Vec3i{1, 2, -3}, "b"));
    EXPECT_EQ(Get_Asu_Hkl(Vec3i{-2, 0, 1}, g), Get_Asu_Hkl_Monoclinic(Vec3i{-2, 0, 1}, "b"));
  }
  // The triclinic rule accepts every reflection in its Friedel choice: the reflection
  // itself when its first non-zero index in the order l, h, k is positive, else its
  // opposite; it is the rule of P -1.
  const Space_Group_Type& p1 = By_Hall(2);
  for (int h = -2; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l) {
        const Vec3i v{h, k, l}, m{-h, -k, -l};
        const int first = l != 0 ? l : h != 0 ? h : k;
        EXPECT_EQ(Get_Asu_Hkl_Triclinic(v), (first >= 0 ? v : m)) << h << k << l;
        EXPECT_EQ(Get_Asu_Hkl_Triclinic(v), Get_Asu_Hkl(v, p1)) << h << k << l;
        EXPECT_EQ(Get_Asu_Hkl_Triclinic(v), Get_Asu_Hkl_Triclinic(m)) << h << k << l;
      }
}

TEST(ReflectionGeneration, FullSphereOrderLimitsAndCap) {
  const Space_Group_Type& g = By_Hall(81);   // P 21/c
  const Cell_Type cell = Cell_For(g);
  std::vector<Reflection_Entry_Type> e(100000);
  int n = 0;
  const std::array<int, 3> order = {1, 2, 3};   // l outermost, h innermost
  const std::array<int, 6> limits = {-2, -2, -2, 2, 2, 2};
  Generate_Reflections_Full(cell, g, 0.0f, 0.5f, n, e, &order, &limits);
  ASSERT_GT(n, 10);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_LE(std::abs(e[i].Hkl[j]), 2);
  for (int i = 1; i < n; ++i) {
    const Vec3i a = e[i - 1].Hkl, b = e[i].Hkl;
    EXPECT_LE((Vec3i{a[2], a[1], a[0]}), (Vec3i{b[2], b[1], b[0]}));
  }
  EXPECT_TRUE(std::none_of(e.begin(), e.begin() + n, [](const Reflection_Entry_Type& r) { return r.Hkl == Vec3i{0, 1, 0}; }));
  // s_min above s_max gives nothing; a cap stops silently.
  Generate_Reflections_Full(cell, g, 0.5f, 0.1f, n, e);
  EXPECT_EQ(n, 0);
  std::vector<Reflection_Entry_Type> small(7);
  Generate_Reflections_Full(cell, g, 0.0f, 0.5f, n, small);
  EXPECT_EQ(n, 7);
  // A loop order that is not a permutation is refused with a message.
  Reset_Reflections_Error();
  const std::array<int, 3> bad = {1, 1, 3};
  Generate_Reflections_Full(cell, g, 0.0f, 0.5f, n, e, &bad);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(Reflections_Error);
  Reset_Reflections_Error();
  // The list form with small limits in a large cell keeps only what it finds (the scratch
  // list grows; it is not sized to the whole box).
  Cell_Type big;
  Set_Cell_From_Params({200, 200, 200}, {90, 90, 90}, big);
  Reflection_List_Type list;
  Generate_Reflection_List_Full(big, By_Hall(517), 0.0f, 1.0f, n, list, nullptr, &limits);
  EXPECT_EQ(n, 124);
  EXPECT_EQ(list.Reflections.size(), 124u);
  EXPECT_EQ(list.Reflections.capacity(), 124u);
}

// ---------------------------------------------------------------- asymmetric unit

TEST(ReciprocalAsu, DocumentedCases) {
  const Space_Group_Type& p1 = By_Hall(1);
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{0, 0, -1}, p1), (Vec3i{0, 0, 1}));
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{-1, 2, 0}, p1), (Vec3i{1, -2, 0}));
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{0, -3, 0}, p1), (Vec3i{0, 3, 0}));
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{0, 0, 0}, p1), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{0, 0, 0}, p1), (Vec3i{0, 0, 0}));
  const Space_Group_Type& g10 = By_Hall(57);
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, -2, 3}, g10), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{1, -2, 3}, g10), (Vec3i{1, 2, 3}));
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{2, 0, -1}, g10), (Vec3i{-2, 0, 1}));
  const Space_Group_Type& g221 = By_Hall(517);
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, 2, 3}, g221), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{1, 2, 3}, g221), (Vec3i{3, 2, 1}));
  const Space_Group_Type& g175 = By_Hall(469);
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{0, 1, 0}, g175), (Vec3i{0, 1, 0}));
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, 0, 0}, g175), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{1, 0, 0}, g175), (Vec3i{0, 1, 0}));
  const Space_Group_Type& g147 = By_Hall(435);
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{1, -1, 0}, g147), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{1, -1, 0}, g147), (Vec3i{1, 0, 0}));
  // Of the 3-fold images (-1,3,1), (-2,-1,1), (3,-2,1) and their opposites exactly one is
  // accepted.
  int accepted = 0;
  for (Vec3i v : {Vec3i{-1, 3, 1}, Vec3i{-2, -1, 1}, Vec3i{3, -2, 1}, Vec3i{1, -3, -1}, Vec3i{2, 1, -1}, Vec3i{-3, 2, -1}})
    accepted += Get_Asu_Hkl(v, g147) == v;
  EXPECT_EQ(accepted, 1);
}

TEST(ReciprocalAsu, DispatchBySymbolAndRuleRoutines) {
  Space_Group_Type g = By_Hall(517);
  g.SG_Number = 0;
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{1, 2, 3}, g), (Vec3i{3, 2, 1}));
  g.Laue_Class = "m3m  ";
  EXPECT_EQ(Get_Asu_Hkl(Vec3i{3, 2, 1}, g), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Hkl_Representative(Vec3i{3, 2, 1}, g),
            Calc_Hkl_Rotated(Vec3i{3, 2, 1}, g.Operators[g.Num_Reduced_Ops - 1].Rot));
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  Reset_Reflections_Error();
  Write_Asu_Hkl(g);
  EXPECT_TRUE(Reflections_Error);
  EXPECT_EQ(std::string(ftext::Trim(Reflections_Error_Message)), " SpaceGroup Laue Wrong");
  EXPECT_TRUE(lines.empty());
  Reset_Reflections_Error();
  Write_Asu_Hkl(By_Hall(523));
  units::Set_Output_Sink(6, {});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => Reciprocal Asymmetric Unit ");
  EXPECT_EQ(lines[1].size(), 123u);
  EXPECT_EQ(lines[1], "    [m-3m ]  " + ftext::Fixed("hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l", 110));
  EXPECT_EQ(Get_Asu_Hkl_Cubic(Vec3i{3, 2, 1}, " M-3M"), (Vec3i{3, 2, 1}));
  EXPECT_EQ(Get_Asu_Hkl_Tetragonal(Vec3i{3, 2, 1}, ""), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Asu_Hkl_Trigonal(Vec3i{3, 2, 1}, "-3m1"), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Asu_Hkl_Trigonal(Vec3i{3, 2, 1}, "-3m"), (Vec3i{3, 2, 1}));
  EXPECT_EQ(Get_Asu_Hkl_Monoclinic(Vec3i{1, 2, 3}, "x"), (Vec3i{0, 0, 0}));
  EXPECT_EQ(Get_Asu_Hkl_Monoclinic(Vec3i{-1, 2, 3}), (Vec3i{-1, 2, 3}));
  EXPECT_EQ(Get_Asu_Hkl_Monoclinic(Vec3i{1, -2, 3}, " A"), (Vec3i{1, -2, 3}));
  EXPECT_EQ(Get_Asu_Hkl_Hexagonal(Vec3i{2, 1, 0}, "6/MMM"), (Vec3i{2, 1, 0}));
  EXPECT_EQ(Get_Asu_Hkl_Orthorhombic(Vec3i{-1, -2, -3}), (Vec3i{1, 2, 3}));
}

TEST(Reflections, AbsencesMultiplicityAndPhases) {
  const Space_Group_Type& p21c = By_Hall(81);
  EXPECT_FALSE(Is_Hkl_Absent(Vec3i{0, 0, 0}, p21c));
  EXPECT_TRUE(Is_Hkl_Absent(Vec3i{0, 1, 0}, p21c));
  EXPECT_FALSE(Is_Hkl_Absent(Vec3i{0, 2, 0}, p21c));
  EXPECT_TRUE(Is_Hkl_Absent(Vec3i{1, 0, 1}, p21c));
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{0, 0, 0}, p21c, false), 2);
  const Space_Group_Type& p2 = By_Hall(3);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{0, 0, 0}, p2, false), 1);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{0, 0, 0}, p2, true), 2);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{1, 0, 2}, p2, true), 2);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{1, 3, 2}, p2, true), 4);
  // Without Friedel's law in an acentric group: the distinct images.
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{1, 0, 2}, p2, false), 2);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{1, 3, 2}, p2, false), 2);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{0, 3, 0}, p2, false), 1);
  // Centre away from the origin (Fd-3m, origin choice 1): the full count.
  EXPECT_EQ(By_Hall(525).Centred, 0);
  EXPECT_EQ(Get_Hkl_Multiplicity(Vec3i{1, 1, 1}, By_Hall(525), false), 8);
  Sym_Oper_Type op;
  op.Rot = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  op.Tr = {0.25f, 0, 0};
  Vec3i r;
  float ph;
  Calc_Hkl_Rotated_Phase(Vec3i{1, 2, 3}, 10.0f, op, r, ph);
  EXPECT_EQ(r, (Vec3i{-1, 2, -3}));
  EXPECT_FLOAT_EQ(ph, 280.0f);
  op.Tr = {-0.25f, 0, 0};
  Calc_Hkl_Rotated_Phase(Vec3i{1, 2, 3}, 10.0f, op, r, ph);
  EXPECT_FLOAT_EQ(ph, 100.0f);
  Vec3f rf;
  Calc_Real_Hkl_Rotated_Phase(Vec3f{0.5f, 0, 0}, 0.0f, op, rf, ph);
  EXPECT_FLOAT_EQ(ph, 45.0f);
  EXPECT_FLOAT_EQ(rf[0], -0.5f);
}

TEST(Reflections, ListResetAndListing) {
  Reflection_List_Type l;
  Reset_Reflection_List(l, 0);
  EXPECT_EQ(l.Num_Reflections, 0);
  EXPECT_TRUE(l.Reflections.empty());
  Reset_Reflection_List(l, -3);
  EXPECT_EQ(l.Num_Reflections, -3);
  EXPECT_TRUE(l.Reflections.empty());
  Reset_Reflection_List(l);
  EXPECT_EQ(l.Num_Reflections, 0);
  Reset_Reflection_List(l, 2);
  ASSERT_EQ(l.Reflections.size(), 2u);
  l.Reflections[0].Hkl = {1, -2, 3};
  l.Reflections[0].Mult = 4;
  l.Reflections[0].SinTh_Lda = 0.125f;
  l.Reflections[0].Fobs = 10.5f;
  l.Reflections[0].Fc = 10.0f;
  l.Reflections[1].Hkl = {0, 5, -1};
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  Write_Reflection_List(l);
  Write_Reflection_List(l, 6, "Nuc");
  Write_Reflection_List(l, 6, "NUC");
  Reflection_List_Type empty;
  Write_Reflection_List(empty);
  // A count beyond the array prints what exists and reports it.
  Reset_Reflections_Error();
  Reflection_List_Type bad;
  bad.Num_Reflections = 5;
  bad.Reflections.resize(1);
  Write_Reflection_List(bad);
  units::Set_Output_Sink(6, {});
  const std::vector<std::string> want = {
      "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)",
      "    =================================================",
      "",
      "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta",
      "",
      "   1  -2   3    4     0.12500    10.50000     0.00000    10.00000     0.50000",
      "   0   5  -1    0     0.00000     0.00000     0.00000     0.00000     0.00000",
      " ",
      " ",
      " => Number of Reflections:      2",
      " => H_max:    1    K_max:    5    L_max:    3",
      " => H_min:    0    K_min:   -2    L_min:   -1",
      " "};
  ASSERT_GE(lines.size(), 3 * want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]) << i;
  EXPECT_EQ(lines[want.size()], "");
  EXPECT_EQ(lines[want.size() + 2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  EXPECT_EQ(lines[2 * want.size() + 2 + 2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
  EXPECT_EQ(lines[2 * want.size() + 2 + 3], "    " + std::string(51, '='));
  const std::size_t e0 = 3 * want.size() + 4;
  EXPECT_EQ(lines[e0 + 8], " => H_max: ****    K_max: ****    L_max: ****");
  EXPECT_TRUE(Reflections_Error);
  EXPECT_EQ(lines.back(), " ");
  Reset_Reflections_Error();
}

TEST(Reflections, HelpersOnSingleReflections) {
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f), 439);
  const float s0 = 0.25f;
  EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f, &s0), 387);
  for (auto [m, want] : {std::pair{4, 219}, {1, 878}, {0, 878}}) EXPECT_EQ(Estimate_Num_Reflections(0.5f, 100.0f, nullptr, &m), want);
  const Space_Group_Type& p21c = By_Hall(81);
  EXPECT_TRUE(Is_Real_Hkl_Absent(Vec3f{0, 1, 0}, p21c));
  EXPECT_FALSE(Is_Real_Hkl_Absent(Vec3f{0, 2, 0}, p21c));
  EXPECT_TRUE(Is_Real_Hkl_Absent(Vec3f{0, 1.0001f, 0}, p21c));
  EXPECT_TRUE(Is_Same_Vector(Vec3f{0, 0, 0.0001f}, Vec3f{0, 0, 0}));
  EXPECT_FALSE(Is_Same_Vector(Vec3f{0, 0, 0.0003f}, Vec3f{0, 0, 0}));
  const Space_Group_Type& g10 = By_Hall(57);
  for (Vec3i v : {Vec3i{-1, 2, -3}, Vec3i{1, -2, 3}, Vec3i{-1, -2, -3}}) EXPECT_TRUE(Is_Hkl_Equivalent(Vec3i{1, 2, 3}, v, g10));
  const Space_Group_Type& g3 = By_Hall(3);
  const bool yes = true, no = false;
  EXPECT_FALSE(Is_Hkl_Equivalent(Vec3i{1, 2, 3}, Vec3i{-1, -2, -3}, g3));
  EXPECT_FALSE(Is_Hkl_Equivalent(Vec3i{1, 2, 3}, Vec3i{-1, -2, -3}, g3, &no));
  EXPECT_TRUE(Is_Hkl_Equivalent(Vec3i{1, 2, 3}, Vec3i{-1, -2, -3}, g3, &yes));
  EXPECT_TRUE(Is_Real_Hkl_Equivalent(Vec3f{1, 2, 3.0001f}, Vec3f{-1, 2, -3}, g3));
  const std::vector<Vec3f> vecs = {{0, 0, 0}, {0, 0, 0.5f}};
  EXPECT_TRUE(Is_Odd_Phase_Hkl(Vec3i{0, 0, 1}, vecs, 2));
  EXPECT_FALSE(Is_Odd_Phase_Hkl(Vec3i{0, 0, 2}, vecs, 2));
  EXPECT_FALSE(Is_Odd_Phase_Hkl(Vec3i{0, 0, 1}, vecs, 1));
  EXPECT_EQ(Get_Real_Hkl_Multiplicity(Vec3f{1, 0, 0}, By_Hall(517), true), 6);
  int n = 0;
  std::vector<Vec3i> list;
  Get_Equivalent_Hkl(Vec3i{1, 2, 3}, g3, false, n, list);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list[0], (Vec3i{1, 2, 3}));
  EXPECT_EQ(list[1], (Vec3i{-1, 2, -3}));
  EXPECT_EQ(list[2], (Vec3i{0, 0, 0}));
  Get_Equivalent_Hkl(Vec3i{1, 2, 3}, g3, true, n, list);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(list, (std::vector<Vec3i>{{1, 2, 3}, {-1, 2, -3}, {-1, -2, -3}, {1, -2, 3}}));
  // Centric group without Friedel's law: the reduced images and the inverted half, each once.
  Get_Equivalent_Hkl(Vec3i{1, 0, 0}, By_Hall(517), false, n, list);
  EXPECT_EQ(n, 6);
  std::set<Vec3i> distinct(list.begin(), list.begin() + n);
  EXPECT_EQ(distinct.size(), 6u);
  std::vector<Vec3f> rl;
  Get_Equivalent_Real_Hkl(Vec3f{0.5f, 0, 0}, g3, true, n, rl);
  EXPECT_EQ(n, 2);
  Cell_Type cubic;
  Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, cubic);
  EXPECT_FLOAT_EQ(Calc_SinTh_Lda(Vec3f{1, 0, 0}, cubic), 0.125f);
  EXPECT_FLOAT_EQ(Calc_SinTh_Lda_Int(Vec3i{1, 0, 0}, cubic), 0.125f);
  const Vec3f u = Calc_Unit_Cartesian_Hkl(Vec3f{1, 1, 0}, cubic);
  EXPECT_NEAR(u[0], 0.70711f, 1e-5f);
  EXPECT_NEAR(u[1], 0.70711f, 1e-5f);
  EXPECT_NEAR(u[2], 0.0f, 1e-6f);
  EXPECT_EQ(Calc_Unit_Cartesian_Hkl_Int(Vec3i{0, 0, 0}, cubic), (Vec3f{0, 0, 0}));
  EXPECT_EQ(Calc_Real_Hkl_Rotated(Vec3f{1, 2, 3}, By_Hall(3).Operators[1].Rot), (Vec3f{-1, 2, -3}));
}
