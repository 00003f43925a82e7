// The Hermann-Mauguin and Hall interpreters, the generator check, the lattice type of an
// operator list and the binary stream's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "lib/symmetry/group_generation.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/hall_symbols.h"
#include "lib/symmetry/hm_symbols.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

// The interpreters report through state shared by the whole module (Symmetry_Error, its message,
// Current_Num_Lattice), so each test resets it first; otherwise an error left by one test would
// show in the next.
class Interpreters : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Symmetry_State(); }
};

// Trailing padding is cut but the leading blank stays, which is why the expected messages in these
// tests begin with one.
std::string Msg() { return std::string(ftext::Trim(Symmetry_Error_Message)); }

struct HM_Result {
  int cs = 0, centred = 0, li = 0, n = 0;
  std::vector<Mat3i> rot;
  std::vector<Vec3f> tr;
  std::string bravais;
};
// Every call starts from an empty result, so no operators carry over from one case to the next;
// the outcome of the reading itself stays in Symmetry_Error.
HM_Result HM(const std::string& s) {
  HM_Result r;
  Read_HM_Symbol(r.cs, r.centred, r.li, r.n, r.rot, r.tr, r.bravais, s);
  return r;
}

TEST_F(Interpreters, HermannMauguinClassesAndOperators) {
  // n counts neither the inversion at the origin nor the lattice centring: F d -3 m has 24 here,
  // and 24 x 2 x 4 = 192 in the full group. centred is 1 without a centre and 2 with one at the
  // origin. In P 2 2 the third twofold is the product of the two given, hence 4 operators.
  struct C { const char* s; int cs; const char* bravais; int n; int centred; } cases[] = {
      {"P 1", 1, "aP", 1, 1}, {"P -1", 1, "aP", 1, 2}, {"  p 21/c", 2, "mP", 2, 2},
      {"P21/c", 2, "mP", 2, 2}, {"P 2 2", 3, "oP", 4, 1}, {"R -3 m", 5, "hR", 6, 2},
      {"P 6/m m m", 6, "hP", 12, 2}, {"P -6", 6, "hP", 6, 1}, {"P 3 3", 7, "cP", 12, 2},
      {"P 1 1 1", 1, "aP", 1, 1}, {"P /", 2, "mP", 2, 2}, {"F d -3 m", 7, "cF", 24, 2}};
  for (const C& c : cases) {
    const HM_Result r = HM(c.s);
    EXPECT_FALSE(Symmetry_Error) << c.s << Msg();
    EXPECT_EQ(r.cs, c.cs) << c.s;
    EXPECT_EQ(r.bravais, c.bravais) << c.s;
    EXPECT_EQ(r.n, c.n) << c.s;
    EXPECT_EQ(r.centred, c.centred) << c.s;
  }
  // Index 0 is the identity, so index 1 is the screw axis. Followed by the inversion it gives
  // x,-y+1/2,z+1/2, the c glide, which is not in the list itself.
  const HM_Result p = HM("P 21/c");
  EXPECT_EQ(Get_Symop_Text(p.rot[1], p.tr[1]), "-x,y+1/2,-z+1/2");
  const HM_Result q = HM("P 41 21 2");
  EXPECT_EQ(Get_Symop_Text(q.rot[1], q.tr[1]), "-y+1/2,x+1/2,z+1/4");
}

TEST_F(Interpreters, HermannMauguinSyntaxErrors) {
  // Blanks separate symmetry directions. P21/c is read because it has one direction, but Pm-3m
  // puts both mirrors into the same one and is refused. In "P 12 1" the joined 1 and 2 are taken
  // as a screw axis. Letters in the messages are upper case whatever was typed.
  struct C { const char* s; const char* msg; } cases[] = {
      {"X 2", " Wrong space-group symbol: X 2"},
      {"P 4/mmm", " The symbol: M has been repeated within the same symmetry direction"},
      {"P 12 1", " Screw axis: 1 2 not allowed"},
      {"P 5", " The fivefold axis is not allowed"},
      {"P 2m", " A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"},
      {"P m2", " A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction"},
      {"P 4#", " The symbol: # is not allowed"},
      {"Pm-3m", " The symbol: M has been repeated within the same symmetry direction"}};
  for (const C& c : cases) {
    HM(c.s);
    EXPECT_TRUE(Symmetry_Error) << c.s;
    EXPECT_EQ(Msg(), c.msg) << c.s;
  }
  HM("   ");
  EXPECT_TRUE(Symmetry_Error);   // a blank symbol is refused, not read as a monoclinic group
}

// The character classes of the analyser, compared as text padded with blanks.
TEST_F(Interpreters, CharacterClasses) {
  // Plane letters are matched in upper case only, while the axis cases show x and Z both accepted.
  // The decimal test is not limited to one character: 12 passes and 13 does not.
  struct C {
    const char* s;
    bool rotation, plane, decimal, axis;
  } cases[] = {{"1", true, false, true, false},  {"6 ", true, false, true, false}, {"7", false, false, true, false},
               {"0", false, false, true, false}, {"12", false, false, true, false}, {"13", false, false, false, false},
               {"M", false, true, false, false}, {"D", false, true, false, false},  {"m", false, false, false, false},
               {"P", false, false, false, false}, {"x", false, false, false, true}, {"Z ", false, false, false, true},
               {"xy", false, false, false, false}, {" ", false, false, false, false}, {"", false, false, false, false}};
  for (const C& c : cases) {
    EXPECT_EQ(Is_Rotation_Digit(c.s), c.rotation) << '"' << c.s << '"';
    EXPECT_EQ(Is_Plane_Letter(c.s), c.plane) << '"' << c.s << '"';
    EXPECT_EQ(Is_Decimal_Digit(c.s), c.decimal) << '"' << c.s << '"';
    EXPECT_EQ(Is_Axis_Letter(c.s), c.axis) << '"' << c.s << '"';
  }
}

TEST_F(Interpreters, HallSymbols) {
  // These are reused by all the calls below and start without values, so each call has to set what
  // is checked after it.
  int cs, cen, li, n, ng;
  std::vector<Mat3i> rot;
  std::vector<Vec3f> tr;
  std::string bs;
  Vec3f c;
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "p 2y");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Get_Symop_Text(rot[1], tr[1]), "-x,y,-z");
  EXPECT_EQ(bs, "mP");
  // The leading minus adds the inversion, reported as cen = 2 and not counted in the 24.
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "-F 4 2 3");
  EXPECT_EQ(n, 24);
  EXPECT_EQ(cen, 2);
  EXPECT_EQ(bs, "cF");
  // The threefold axis is the single generator; its powers make the three operators.
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "P 3*");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ng, 1);
  // An origin shift v changes a translation by v - Rv, which is zero for a shift along the
  // rotation axis. The sixfold screw therefore keeps its z step of 1/6 despite the shift along z.
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "P 61 2 (0 0 -1)");
  EXPECT_EQ(n, 12);
  EXPECT_FLOAT_EQ(tr[1][2], 1.0f / 6);
  // An inversion with translation t has its centre at t/2: n is (1/2,1/2,1/2), so the centre lies
  // at (1/4,1/4,1/4). cen = 0 marks a centre that is not at the origin.
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "P 2 2 -1n");
  EXPECT_EQ(cen, 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(c, (Vec3f{0.25f, 0.25f, 0.25f}));
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "");
  EXPECT_EQ(Msg(), " The space-group symbol is empty: give a Hermann-Mauguin or a Hall symbol");
  // The second blank is what makes this symbol an error, and the operator count is then 0.
  Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, "P  2");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(n, 0);
}

TEST_F(Interpreters, GeneratorCheckNamesTheElement) {
  // The element is named by its rotation part, so a mirror and a glide share one name, as do a
  // threefold axis and its screws. x/2,y,z is refused because its matrix has determinant 1/2 and
  // cannot map a lattice onto itself.
  struct C { const char* g; bool valid; const char* element; } cases[] = {
      {"x,y,z", true, "1"}, {"-x,-y,-z", true, "-1"}, {"x,y,-z", true, "m or g"},
      {"-y,x-y,z+1/3", true, "3 or 31/32"}, {"1/2-x,y,z", true, "m or g"}, {"X , Y+1/2 , -Z", true, "m or g"},
      {"x/2,y,z", false, ""}, {"x,y", false, ""}};
  for (const C& c : cases) {
    // Starting from the opposite of the expected answer makes the check fail if the call leaves ok
    // untouched.
    bool ok = !c.valid;
    std::string e;
    Get_Generator_Element_Type(c.g, ok, &e);
    EXPECT_EQ(ok, c.valid) << c.g;
    if (c.valid) { EXPECT_EQ(e, std::string(c.element) + "  [undet. loc.]") << c.g; }
  }
}

TEST_F(Interpreters, LatticeTypeOfAnOperatorList) {
  // Turns operator texts into the parallel rotation and translation lists the lattice search
  // takes. It returns the lattice number and hands the letter and the centre back by reference; a
  // null hint means none is given.
  auto run = [](std::vector<std::string> texts, const std::string* hint, std::string& letter, int& centred,
                Vec3f& centre) {
    std::vector<Mat3i> r;
    std::vector<Vec3f> t;
    for (const auto& s : texts) {
      const Sym_Oper_Type o = Read_Symop(s);
      r.push_back(o.Rot);
      t.push_back(o.Tr);
    }
    int cs, li;
    std::string bs;
    Get_Lattice_Type(cs, centred, li, static_cast<int>(r.size()), r, t, bs, centre, letter, hint);
    return li;
  };
  std::string l;
  int cen;
  Vec3f c;
  EXPECT_EQ(run({"x,y,z", "x+1/2,y+1/2,z"}, nullptr, l, cen, c), 4);
  EXPECT_EQ(l, "C");
  // Three centring translations, one on each pair of axes, make the F lattice.
  EXPECT_EQ(run({"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "x+1/2,y+1/2,z"}, nullptr, l, cen, c), 7);
  // A half step along x alone is none of the standard centrings, so the special number 8 is
  // returned.
  EXPECT_EQ(run({"x,y,z", "x+1/2,y,z"}, nullptr, l, cen, c), 8);
  // The inversion carries the translation (1/2,0,0), so its centre lies at half of that,
  // (1/4,0,0).
  EXPECT_EQ(run({"x,y,z", "-x+1/2,-y,-z"}, nullptr, l, cen, c), 1);
  EXPECT_EQ(cen, 0);
  EXPECT_EQ(c, (Vec3f{0.25f, 0, 0}));
  const std::string hint = "C";
  // The same operators gave 4 and C without a hint; with this one they are reported as the special
  // lattice Z.
  EXPECT_EQ(run({"x,y,z", "x+1/2,y+1/2,z"}, &hint, l, cen, c), 8);
  EXPECT_EQ(l, "Z");
  // The count includes the origin: (0,0,0) and (1/2,1/2,0).
  EXPECT_EQ(Current_Num_Lattice, 2);
}

TEST_F(Interpreters, IdentificationAndOrbitHelpers) {
  Space_Group_Type g;
  const int n = 2;
  std::vector<std::string> gens{"x,-y,z", "-x,-y,-z"};
  // The group comes from the generators, so the symbol is blank. The mirror x,-y,z times the
  // inversion gives the twofold axis -x,y,-z, and together they make 2/m with unique axis b,
  // number 10.
  Set_SpaceGroup(" ", g, gens, &n, "GEN");
  std::string hall;
  Identify_Group_From_Operators(g, &hall);
  EXPECT_EQ(std::string(ftext::Trim(hall)), "-P 2y");
  EXPECT_EQ(g.SG_Number, 10);
  Space_Group_Type p1;
  Set_SpaceGroup("P -1", p1);
  int order;
  std::vector<int> ptr;
  std::vector<Vec3f> atr;
  Get_Stabilizer(Vec3f{0, 0, 0}, p1, order, ptr, atr);
  EXPECT_EQ(order, 2);
  // Operators are numbered from 1 here, so these are the identity and the inversion, which both
  // fix the origin.
  EXPECT_EQ(ptr, (std::vector<int>{1, 2}));
  Get_Stabilizer(Vec3f{0.1f, 0.2f, 0.3f}, p1, order, ptr, atr);
  EXPECT_EQ(order, 1);
  Space_Group_Type c2;
  Set_SpaceGroup("P 2/m", c2);
  int mult;
  std::vector<Vec3f> orb;
  std::vector<int> cls;
  // A general point has four images under the four operators of P 2/m, and cls carries one class
  // number for each of them.
  Get_Orbit_Ext(Vec3f{0.1f, 0.2f, 0.3f}, c2, {1, 2, 0}, mult, orb, cls);
  EXPECT_EQ(mult, 4);
  EXPECT_EQ(cls, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(Interpreters, BinaryStreamRefusesWhatARecordCannotHold) {
  const std::string file = ::testing::TempDir() + "/spg_bad.bin";
  Space_Group_Type g;
  Set_SpaceGroup("P 21/c", g);
  units::Open_Options opt;
  opt.status = "replace";
  opt.access = "stream";
  opt.form = "unformatted";
  ASSERT_EQ(units::Open(32, file, opt), 0);
  Write_SpaceGroup_Binary(g, 32);
  // The unit is closed before the file is measured and cut, so that the whole record is on disk.
  units::Close(32);
  // cut inside the operator list
  {
    FILE* f = std::fopen(file.c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    ASSERT_EQ(truncate(file.c_str(), size - 200), 0);
  }
  opt.status = "old";
  ASSERT_EQ(units::Open(32, file, opt), 0);
  Space_Group_Type h;
  bool ok = true;
  Read_SpaceGroup_Binary(h, 32, ok);
  units::Close(32);
  EXPECT_FALSE(ok);
  // Even after a failed read the list is as long as Multiplicity says, so a loop over that count
  // stays inside it.
  EXPECT_EQ(static_cast<int>(h.Operators.size()), h.Multiplicity);
  // an absurd operator count is not allocated
  g.Multiplicity = 1000000000;
  opt.status = "replace";
  ASSERT_EQ(units::Open(32, file, opt), 0);
  Write_SpaceGroup_Binary(g, 32);
  units::Close(32);
  opt.status = "old";
  ASSERT_EQ(units::Open(32, file, opt), 0);
  Read_SpaceGroup_Binary(h, 32, ok);
  units::Close(32);
  EXPECT_FALSE(ok);
  // h still came from the cut read above, so an empty list also shows that nothing of that read
  // remains.
  EXPECT_TRUE(h.Operators.empty());
}

TEST_F(Interpreters, WyckoffListing) {
  Wyckoff_Info_Type w;
  w.Num_Orbits = 2;
  w.Orbits[0].Multp = 2;
  w.Orbits[0].Num_Positions = 4;
  w.Orbits[1].Multp = 1;
  w.Orbits[1].Num_Positions = 1;
  for (int k = 0; k < 4; ++k) w.Orbits[0].Positions[k] = ftext::Fixed("x,0,0", 40);
  w.Orbits[1].Positions[0] = ftext::Fixed("0,0,0", 40);
  std::vector<std::string> lines;
  // The sink gets a view of each line, so the text is copied into lines.
  units::Set_Output_Sink(6, [&lines](std::string_view t, bool) { lines.emplace_back(t); });
  Write_Wyckoff_Info(w, "P 2", 6, true);
  // The sink refers to the local vector and must be removed before the assertion below, which can
  // leave the test early.
  units::Set_Output_Sink(6, {});
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], " => Special Wyckoff Positions for P 2");
  EXPECT_EQ(lines[4].substr(0, 15), "      2       b");   // most positions first, highest letter
  // Orbit b has too many positions for one row; the second row leaves the columns for multiplicity
  // and letter blank.
  EXPECT_EQ(lines[5].substr(0, 29), std::string(29, ' '));
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST_F(Interpreters, WyckoffOrbitTexts) {
  Space_Group_Type g;
  Set_SpaceGroup("P 2", g);   // x,y,z; -x,y,-z
  int n = 0;
  std::vector<std::string> t;
  Get_Wyckoff_Orbit_Texts(g, "  ", n, t);
  EXPECT_EQ(n, 0);
  Get_Wyckoff_Orbit_Texts(g, "0,y,0", n, t);   // on the twofold axis: no new position
  EXPECT_EQ(n, 1);
  Get_Wyckoff_Orbit_Texts(g, "x,y,z", n, t);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(ftext::Trim(t[1])), "-x,y,-z");
  Space_Group_Type c;
  Set_SpaceGroup("C 2/m", c);
  Get_Wyckoff_Orbit_Texts(c, "x,y,z", n, t);
  // C 2/m has 8 operators and 2 lattice points, so 4 texts are expected.
  EXPECT_EQ(n, c.Multiplicity / c.Num_Lattice);   // centring images counted once
}

}  // namespace
}  // namespace gemlat
