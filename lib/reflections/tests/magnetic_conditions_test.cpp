// Magnetic reflections (absences, classes, kinds) and the reflection-condition listings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/reflections/reflection_conditions.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/reflections/tests/test_groups.h"
#include "platform/units/units.h"

using namespace gemlat;
using test_groups::By_Hall;

namespace {

const Mat3i kI = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Magnetic_Space_Group_Type Mag_Group(int type, const std::vector<std::pair<Sym_Oper_Type, Mat3i>>& ops) {
  Magnetic_Space_Group_Type g;
  g.Magnetic_Kind = type;
  for (const auto& [op, m] : ops) {
    g.Sym_Ops.push_back(op);
    Magnetic_Symop_Type mo;
    mo.Rot = m;
    g.Msym_Ops.push_back(mo);
  }
  g.Num_Ops = g.Multip = static_cast<int>(ops.size());
  g.Num_Lat = 1;
  g.Latt = {{0, 0, 0}};
  return g;
}

Cell_Type Cubic(float a) {
  Cell_Type c;
  Set_Cell_From_Params({a, a, a}, {90, 90, 90}, c);
  return c;
}

}  // namespace

TEST(MagneticReflections, AbsenceByType) {
  Magnetic_Space_Group_Type p1 = Mag_Group(1, {{Sym_Oper_Type{kI, {0, 0, 0}}, kI}});
  EXPECT_FALSE(Is_Magnetic_Hkl_Absent(Vec3i{1, 2, 3}, p1));
  Magnetic_Space_Group_Type grey = p1;
  grey.Magnetic_Kind = 2;
  EXPECT_TRUE(Is_Magnetic_Hkl_Absent(Vec3i{1, 0, 0}, grey));
  Magnetic_Space_Group_Type t4 = p1;
  t4.Magnetic_Kind = 4;
  EXPECT_TRUE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 1}, t4));   // no anti-translation
  t4.Num_aLat = 1;
  t4.aLatt = {{0, 0, 0.5f}};
  EXPECT_FALSE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 1}, t4));
  EXPECT_TRUE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 2}, t4));
  Magnetic_Space_Group_Type other = p1;
  other.Magnetic_Kind = 7;
  EXPECT_FALSE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 2}, other));
  Magnetic_Space_Group_Type empty = p1;
  empty.Multip = 0;
  EXPECT_TRUE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 2}, empty));
}

TEST(MagneticReflections, ScrewPhasesDoNotDependOnRounding) {
  // A 6-fold screw with moment matrix -1: for (0,0,1) the sum is 3 + J(1/6) * (-3), and
  // cos(60 degrees) = 1/2 rounds to J = 1 whichever float the translation 1/6 is stored as.
  const Mat3i r6 = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const Mat3i minus = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  for (float t : {0.16666667f, 0.16666666f, 1.0f / 6.0f}) {
    Magnetic_Space_Group_Type g = Mag_Group(1, {{Sym_Oper_Type{kI, {0, 0, 0}}, kI}, {Sym_Oper_Type{r6, {0, 0, t}}, minus}});
    EXPECT_TRUE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 1}, g)) << t;
    // x = 2/3 (l = 4): cos(240 degrees) = -1/2 gives J = -1: 3 + 3 = 6, not absent.
    EXPECT_FALSE(Is_Magnetic_Hkl_Absent(Vec3i{0, 0, 4}, g)) << t;
  }
}

TEST(MagneticReflections, GenerationClassesAndKinds) {
  const Cell_Type cell = Cubic(4.0f);
  Magnetic_Space_Group_Type p1 = Mag_Group(1, {{Sym_Oper_Type{kI, {0, 0, 0}}, kI}});
  int n = -1;
  std::vector<Reflection_Entry_Type> e;
  Generate_Magnetic_Reflections(cell, p1, 0.3f, n, e);
  ASSERT_GT(n, 0);
  EXPECT_EQ(e.size(), static_cast<std::size_t>(n));
  int have100 = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(e[i].Mult, 2);
    EXPECT_EQ(e[i].Mag_Kind, 2);
    EXPECT_GE(e[i].Hkl[0], 0);
    if (i) { EXPECT_LE(e[i - 1].SinTh_Lda, e[i].SinTh_Lda); }
    have100 += e[i].Hkl == Vec3i{1, 0, 0};
    EXPECT_NE(e[i].Hkl, (Vec3i{-1, 0, 0}));
    EXPECT_NE(e[i].Hkl, (Vec3i{0, 0, -1}));
    EXPECT_NE(e[i].Hkl, (Vec3i{-1, 1, 1}));   // stored as (1,-1,-1)
  }
  EXPECT_EQ(have100, 1);
  // Every class {h, -h} of the sphere appears once.
  Reflection_List_Type full;
  int nf = 0;
  Space_Group_Type sg1 = By_Hall(1);
  Generate_Reflection_List_Full(cell, sg1, 0.0f, 0.3f, nf, full);
  EXPECT_EQ(2 * n, nf);
  // A grey group: only nuclear reflections, kind 0; a centring (1/2,1/2,0) removes (1,0,0).
  Magnetic_Space_Group_Type grey = p1;
  grey.Magnetic_Kind = 2;
  grey.Num_Lat = 2;
  grey.Latt = {{0, 0, 0}, {0.5f, 0.5f, 0}};
  Generate_Magnetic_Reflections(cell, grey, 0.3f, n, e);
  bool has110 = false;
  for (const auto& r : e) {
    EXPECT_EQ(r.Mag_Kind, 0);
    EXPECT_NE(r.Hkl, (Vec3i{1, 0, 0}));
    has110 = has110 || r.Hkl == Vec3i{1, 1, 0};
  }
  EXPECT_TRUE(has110);
  // Type 4 with anti-translation (0,0,1/2): (0,0,1) magnetic only when nuclear-absent.
  Magnetic_Space_Group_Type t4 = Mag_Group(4, {{Sym_Oper_Type{kI, {0, 0, 0}}, kI}, {Sym_Oper_Type{kI, {0, 0, 0.5f}}, kI}});
  t4.Num_aLat = 1;
  t4.aLatt = {{0, 0, 0.5f}};
  Generate_Magnetic_Reflections(cell, t4, 0.3f, n, e);
  int kinds[3] = {0, 0, 0};
  for (const auto& r : e) {
    ++kinds[r.Mag_Kind];
    if (r.Hkl == Vec3i{0, 0, 1}) { EXPECT_EQ(r.Mag_Kind, 1); }
    if (r.Hkl == Vec3i{0, 0, 2}) { EXPECT_EQ(r.Mag_Kind, 0); }
  }
  EXPECT_GT(kinds[0], 0);
  EXPECT_GT(kinds[1], 0);
  EXPECT_EQ(kinds[2], 0);
  // s_max = 0: nothing, an empty array.
  Generate_Magnetic_Reflections(cell, p1, 0.0f, n, e);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(Get_Hkl_Multiplicity_In_Mag_Group(Vec3i{1, 2, 3}, p1), 2);
  EXPECT_TRUE(Is_Hkl_Equivalent_In_Mag_Group(Vec3i{1, 2, 3}, Vec3i{-1, -2, -3}, p1));
  EXPECT_TRUE(Is_Hkl_Absent_In_Mag_Group(Vec3i{0, 0, 1}, t4));
  EXPECT_FALSE(Is_Hkl_Absent_In_Mag_Group(Vec3i{0, 0, 2}, t4));
}

// ---------------------------------------------------------------- reflection conditions

namespace {

std::vector<int> Numbers(const std::vector<std::string>& lines, int listing) {
  // listing 0, 1, 2: the condition numbers written after the listing's heading.
  std::vector<int> out;
  int current = -1;
  for (const std::string& l : lines) {
    if (l.find(">>> Integral") != std::string::npos) current = 0;
    if (l.find(">>> Zonal") != std::string::npos) current = 1;
    if (l.find(">>> Serial") != std::string::npos) current = 2;
    if (current == listing && l.rfind("     #", 0) == 0) out.push_back(std::stoi(l.substr(6, 2)));
  }
  return out;
}

std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

}  // namespace

TEST(ReflectionConditions, StandardGroups) {
  struct Case {
    int hall;
    std::vector<int> integral, zonal, serial;
  };
  // The serial conditions name the screw axes the group has: P 43 21 2 (373) the 21 along
  // a and b, the 21 that 43 squared is and 43, not 41; P 31 2 1 (441) 31 alone; P 61 2 2
  // (472) the 21 and 31 that 61 cubed and squared are, and 61; F d -3 m (526) no 42; P a -3
  // (501) no 42 (it has no four-fold axis). A row condition without its screw axis (P 1 21/c
  // 1, 00l from the c glide; R -3 c, 000l from the c glides) keeps its number on a line
  // that says so (Screw lines below).
  const Case cases[] = {
      {2, {}, {}, {}},
      {81, {}, {12}, {44, 48}},
      {90, {1}, {7, 11, 12, 13, 17}, {40, 44, 48}},
      {292, {}, {9, 15}, {40, 44, 48}},
      {373, {}, {}, {40, 44, 48, 51}},
      {424, {4}, {9, 13, 17, 25, 26, 27, 28, 30}, {40, 44, 49}},
      {441, {}, {}, {53}},
      {472, {}, {}, {48, 53, 57}},
      {488, {}, {22, 23, 24, 25}, {52}},
      {460, {6}, {19, 20, 21}, {52, 53, 54}},
      {526, {1, 2, 3, 5}, Range(7, 18), {40, 42, 43, 44, 46, 47, 48, 50, 51}},
      {501, {}, {7, 12, 15}, {40, 44, 48}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines(100, std::string(132, 'x'));
    int count = -1;
    Write_Reflection_Conditions(By_Hall(c.hall), count, lines);
    SCOPED_TRACE(c.hall);
    EXPECT_EQ(Numbers(lines, 0), c.integral);
    EXPECT_EQ(Numbers(lines, 1), c.zonal);
    EXPECT_EQ(Numbers(lines, 2), c.serial);
    const int conditions = static_cast<int>(c.integral.size() + c.zonal.size() + c.serial.size());
    const int messages = c.integral.empty() + c.zonal.empty() + c.serial.empty();
    EXPECT_EQ(count, 12 + conditions + messages);
    for (int i = count; i < 100; ++i) EXPECT_EQ(lines[i], std::string(132, ' '));
  }
}

// The serial lines of a group say which screw axis causes a row condition, and when none
// does: P 1 21/c 1 has the 21 along b, and its 00l condition comes from the c glide.
TEST(ReflectionConditions, ScrewLines) {
  auto serial = [](int hall) {
    std::vector<std::string> lines(100, std::string(132, ' ')), out;
    int count = 0;
    Write_Reflection_Conditions(By_Hall(hall), count, lines);
    bool in = false;
    for (int i = 0; i < count; ++i) {
      in = in || lines[i].find(">>> Serial") != std::string::npos;
      if (in && lines[i].rfind("     #", 0) == 0) out.push_back(std::string(ftext::Trim(lines[i].substr(5))));
    }
    return out;
  };
  EXPECT_EQ(serial(81), (std::vector<std::string>{
                            "#44: (0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",
                            "#48: (0 0 l)      l=2n : no screw axis: from the glide planes or the centring"}));
  const auto p6122 = serial(472);
  ASSERT_EQ(p6122.size(), 3u);
  EXPECT_EQ(p6122[2], "#57: (0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)");
  const auto r3c = serial(460);
  ASSERT_FALSE(r3c.empty());
  EXPECT_EQ(r3c[0], "#52: (0 0 0 l)    l=2n : no screw axis: from the glide planes or the centring");
}

TEST(ReflectionConditions, LinesOfTriclinicGroupAndUnitOutput) {
  std::vector<std::string> lines(20, std::string(132, 'x'));
  int count = 0;
  Write_Reflection_Conditions(By_Hall(2), count, lines);
  ASSERT_EQ(count, 15);
  for (int i : {0, 3, 5, 8, 10, 13}) EXPECT_EQ(ftext::Trim(lines[i]), "") << i;
  EXPECT_EQ(ftext::Trim(lines[1]), "  >>> Integral reflections conditions for centred lattices:");
  EXPECT_EQ(ftext::Trim(lines[2]), " " + std::string(58, '-'));
  EXPECT_EQ(ftext::Trim(lines[4]), "      =====>>> no general reflection condition");
  EXPECT_EQ(ftext::Trim(lines[9]), "      =====>>> no zonal reflection condition");
  EXPECT_EQ(ftext::Trim(lines[14]), "      =====>>> no serial reflection condition");
  // Elements shorter than a condition line cut it; too few elements keep what fits.
  std::vector<std::string> few(5, std::string(20, ' '));
  Write_Reflection_Conditions(By_Hall(424), count, few);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(few[4], "     # 4: (h k l)  h");
  // The unit listing holds the same lines, trailing blanks included.
  std::vector<std::string> written;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { written.emplace_back(t); });
  List_Reflection_Conditions(By_Hall(424), 6);
  List_Reflection_Conditions(By_Hall(424));   // no unit: nothing
  Write_Integral_Conditions(By_Hall(424));
  units::Set_Output_Sink(6, {});
  std::vector<std::string> back(100, std::string(132, ' '));
  Write_Reflection_Conditions(By_Hall(424), count, back);
  ASSERT_EQ(written.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(ftext::Trim(written[i]), ftext::Trim(back[i]));
  EXPECT_EQ(written[4].size(), 90u);
  EXPECT_EQ(written[4], "     # 4: " + Reflection_Condition_Texts[3]);
  // The three listings one after the other are the whole listing, for a group with zonal
  // and serial conditions as well (P 21/c).
  for (int hall : {424, 81}) {
    std::vector<std::string> whole, parts;
    units::Set_Output_Sink(6, [&](std::string_view t, bool) { whole.emplace_back(t); });
    List_Reflection_Conditions(By_Hall(hall), 6);
    units::Set_Output_Sink(6, [&](std::string_view t, bool) { parts.emplace_back(t); });
    Write_Integral_Conditions(By_Hall(hall), 6);
    const std::size_t integral = parts.size();
    Write_Glide_Plane_Conditions(By_Hall(hall), 6);
    const std::size_t glide = parts.size() - integral;
    Write_Screw_Axis_Conditions(By_Hall(hall), 6);
    Write_Glide_Plane_Conditions(By_Hall(hall));   // no unit: nothing
    Write_Screw_Axis_Conditions(By_Hall(hall));
    units::Set_Output_Sink(6, {});
    EXPECT_EQ(parts, whole) << hall;
    EXPECT_GT(glide, 0u);
    EXPECT_LT(integral + glide, parts.size());
  }
  EXPECT_EQ(Reflection_Condition_Texts[27], Reflection_Condition_Texts[24]);
  EXPECT_EQ(Reflection_Condition_Texts[35], Reflection_Condition_Texts[26]);
}
