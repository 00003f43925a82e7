// Orbits, stabilisers and moment constraints at a site; completion of a group given by
// a flat operator list.
#include <gtest/gtest.h>

#include <vector>

#include "lib/magnetic/magnetic_completion.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_sites.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

// A group from operator texts with their time inversion; moment rotation theta det(R) R.
Magnetic_Space_Group_Type Group(const std::vector<std::pair<const char*, int>>& ops) {
  // The result is a flat list: operators, moment rotations and texts run in parallel, but
  // centring, centre and kind are not worked out. Complete_Magnetic_Group does that where a test
  // needs it.
  Magnetic_Space_Group_Type g;
  g.Multip = static_cast<int>(ops.size());
  for (const auto& [text, theta] : ops) {
    const Sym_Oper_Type op = Read_Symop(text);
    Mat3i m = op.Rot;
    // A moment is an axial vector, so an improper rotation adds a sign, and time reversal adds
    // another. For -x,-y,z with theta -1 the factor is -1 and the moment matrix becomes
    // diag(1,1,-1); for the unprimed inversion det = -1 turns -1 into the identity.
    const int f = Determinant3_I(op.Rot) * theta;
    for (auto& row : m)
      for (int& x : row) x *= f;
    g.Sym_Ops.push_back(op);
    g.Msym_Ops.push_back({m, static_cast<float>(theta)});
    g.Symop_Text.push_back(ftext::Fixed(text, 40));
    // Moment texts start blank with the same fixed width as the operator texts; completion fills
    // them in.
    g.Msymop_Text.push_back(std::string(40, ' '));
  }
  return g;
}

TEST(Magnetic_Sites, SiteCodes) {
  // A code holds ten times the parameter number plus a multiplier, with the sign in front: 21 is
  // parameter 2 times 1, and -51 is parameter 5 times -1. An input of 1 asks for a new parameter.
  struct Case {
    const char* what;
    Magnetic_Space_Group_Type g;
    Vec3f point, moment, codes_in, codes_out, moment_out;
    int np_out;
  };
  const auto p1 = Group({{"x,y,z", 1}});
  const auto two_z = Group({{"x,y,z", 1}, {"-x,-y,z", 1}});
  const auto two_z_primed = Group({{"x,y,z", 1}, {"-x,-y,z", -1}});
  const auto three = Group({{"x,y,z", 1}, {"z,x,y", 1}, {"y,z,x", 1}});
  const Case cases[] = {
      {"identity alone", p1, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {1, 1, 1}, {11, 21, 31}, {1, 2, 3}, 3},
      {"twofold along c", two_z, {0, 0, 0.3f}, {1, 2, 3}, {1, 1, 1}, {0, 0, 31}, {0, 0, 3}, 3},
      {"twofold with time reversal", two_z_primed, {0, 0, 0.3f}, {1, 2, 3}, {1, 1, 1}, {11, 21, 0}, {1, 2, 0}, 3},
      {"threefold along [111]", three, {0.1f, 0.1f, 0.1f}, {1, 2, 3}, {1, 1, 1}, {11, 11, 11}, {1, 1, 1}, 3},
      {"existing parameters kept", two_z, {0, 0, 0.3f}, {1, 2, 3}, {51, 61, 71}, {0, 0, 71}, {0, 0, 3}, 0},
      {"all codes zero", two_z, {0, 0, 0.3f}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 0},
      {"negative multiplier", p1, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {-51, 0, 0}, {-51, 0, 0}, {1, 2, 3}, 0},
  };
  // The call changes moment and codes in place, hence the copies. In the twofold case the x and y
  // components are forced to zero, yet z keeps code 31 and np becomes 3, so numbers are not closed
  // up. With all codes zero the moment stays as given, even where symmetry would forbid it.
  for (const Case& c : cases) {
    Vec3f moment = c.moment, codes = c.codes_in;
    int np = 0;
    Get_Magnetic_Site_Codes(c.point, moment, c.g, np, codes);
    EXPECT_EQ(np, c.np_out) << c.what;
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(codes[k], c.codes_out[k]) << c.what << " code " << k;
      EXPECT_FLOAT_EQ(moment[k], c.moment_out[k]) << c.what << " moment " << k;
    }
  }
  // A stabiliser given by the caller is used instead of the computed one.
  Vec3f moment{1, 2, 3}, codes{1, 1, 1};
  int np = 0;
  Magnetic_Stabilizer identity_only{1, {1}, {{0, 0, 0}}};
  // With the computed stabiliser this point gives codes 0, 0, 31. Passing the identity alone lifts
  // the constraint, so three free codes show that the argument was used.
  Get_Magnetic_Site_Codes({0, 0, 0.3f}, moment, two_z, np, codes, &identity_only);
  EXPECT_EQ(codes, (Vec3f{11, 21, 31}));
}

TEST(Magnetic_Sites, OrbitsAndStabilisers) {
  const auto g = Group({{"x,y,z", 1}, {"-x,-y,z", -1}, {"-x,y,-z", 1}, {"x,-y,-z", -1}});
  int mult = 0;
  std::vector<Vec3f> pos, mom;
  std::vector<int> ptr;
  Get_Magnetic_Orbit({1.1f, 0.2f, 0.3f}, {1, 2, 3}, g, mult, pos, mom, &ptr);
  ASSERT_EQ(mult, 4);
  EXPECT_EQ(pos[0], (Vec3f{1.1f, 0.2f, 0.3f}));   // the point itself, unreduced
  // The image -1.1 is brought into the cell as -1.1 + 2 = 0.9, whereas the first point is left as
  // given.
  EXPECT_NEAR(pos[1][0], 0.9f, 1e-6f);
  EXPECT_EQ(mom[1], (Vec3f{1, 2, -3}));            // primed twofold along c reverses the moment
  EXPECT_EQ(mom[2], (Vec3f{-1, 2, -3}));
  EXPECT_EQ(mom[3], (Vec3f{-1, 2, 3}));
  // Operator numbers count from 1 and tell which operator produced each orbit point.
  EXPECT_EQ(ptr, (std::vector<int>{1, 2, 3, 4}));
  Get_Magnetic_Orbit_Positions({0, 0, 0}, g, mult, pos);
  // The four operators have no translations, so they all map the origin onto itself.
  EXPECT_EQ(mult, 1);

  const auto pm1 = Group({{"x,y,z", 1}, {"-x,-y,-z", 1}});
  int order = 0;
  std::vector<int> ops;
  std::vector<Vec3f> tr;
  Get_Magnetic_Stabilizer({0, 0, 0}, pm1, order, ops, tr);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(tr[1], (Vec3f{0, 0, 0}));
  Get_Magnetic_Stabilizer({0.5f, 0, 0}, pm1, order, ops, tr);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(ops[1], 2);
  // The inversion sends 0.5 to -0.5, and the stored translation is what brings it back: -0.5 + 1 =
  // 0.5.
  EXPECT_EQ(tr[1], (Vec3f{1, 0, 0}));
  Get_Magnetic_Stabilizer({1.5f, 0, 0}, pm1, order, ops, tr);
  // Here the inversion would need a translation of 3 along a, which is not found, so the identity
  // alone remains. The result depends on the point lying in or near the cell.
  EXPECT_EQ(order, 1);
}

TEST(Magnetic_Completion, CentringVectorTest) {
  int idx = -1;
  const std::vector<Vec3f> c = {{0.5f, 0.5f, 0}};
  // An integer vector counts as a lattice translation and gives index 0; a match with a listed
  // vector, up to whole cells, gives its number counted from 1.
  EXPECT_TRUE(Is_Centring_Vector({1, 0, -2}, c, 1, idx));
  EXPECT_EQ(idx, 0);
  EXPECT_TRUE(Is_Centring_Vector({0.5f, 0.5f, 1}, c, 1, idx));
  EXPECT_EQ(idx, 1);
  EXPECT_FALSE(Is_Centring_Vector({0.5f, 0, 0}, c, 1, idx));
  EXPECT_FALSE(Is_Centring_Vector({0.5f, 0, 0}, c, 0, idx));
}

TEST(Magnetic_Completion, GroupsFromFlatLists) {
  // The error state is global, so it is cleared before the first completion.
  Reset_Magnetic_Error();
  // P-1 listed inversion first: identity brought to the front.
  auto g = Group({{"-x,-y,-z", 1}, {"x,y,z", 1}});
  Complete_Magnetic_Group(g);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  // A centre at the origin is marked by 2 and halves the reduced set: one operator, with the
  // inversion following it.
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Ops, 1);
  EXPECT_EQ(T(g.Centre_Text), "Centric (-1 at origin)");
  EXPECT_EQ(T(g.Symop_Text[0]), "x,y,z");
  EXPECT_EQ(T(g.Symop_Text[1]), "-x,-y,-z");
  EXPECT_EQ(T(g.Msymop_Text[1]), "mx,my,mz");
  EXPECT_EQ(g.Magnetic_Kind, 1);

  g = Group({{"x,y,z", 1}, {"-x+1/2,-y,-z", 1}});
  Complete_Magnetic_Group(g);
  ASSERT_FALSE(Mag_Error);
  // With the centre away from the origin the value is 0 and both operators stay in the reduced
  // set. The centre lies at half the translation, 1/2 · 1/2 = 0.25.
  EXPECT_EQ(g.Centred, 0);
  EXPECT_EQ(g.Num_Ops, 2);
  EXPECT_FLOAT_EQ(g.Centre_Coord[0], 0.25f);

  // C-centred, eight operators: the centred copies follow the reduced set.
  g = Group({{"x+1/2,y+1/2,z", 1}, {"-x,-y,z", -1}, {"x,y,z", 1}, {"-x+1/2,-y+1/2,z", -1},
             {"-x,y,-z", 1}, {"x,-y,-z", -1}, {"-x+1/2,y+1/2,-z", 1}, {"x+1/2,-y+1/2,-z", -1}});
  Complete_Magnetic_Group(g);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  // The count includes the zero vector, so eight operators split into two lattice vectors times
  // four operators.
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.Latt[1], (Vec3f{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.Num_Ops, 4);
  EXPECT_EQ(g.Magnetic_Kind, 3);
  for (int k = 0; k < 4; ++k) {
    // Entries 0 to 3 are the reduced set and 4 to 7 its centred copies in the same order, with
    // equal rotation and time inversion.
    EXPECT_EQ(g.Sym_Ops[4 + k].Rot, g.Sym_Ops[k].Rot);
    EXPECT_EQ(g.Msym_Ops[4 + k].Phase, g.Msym_Ops[k].Phase);
  }

  // Time reversal as an operator: the anti-translation (0,0,0), a grey group (type 2, as
  // the database gives P11'), whichever of 1 and 1' comes first.
  for (const bool primed_first : {false, true}) {
    g = primed_first ? Group({{"x,y,z", -1}, {"x,y,z", 1}}) : Group({{"x,y,z", 1}, {"x,y,z", -1}});
    Complete_Magnetic_Group(g);
    ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
    EXPECT_EQ(g.Magnetic_Kind, 2);
    EXPECT_EQ(g.Num_aLat, 1);
    EXPECT_EQ(g.Num_Ops, 1);
    EXPECT_EQ(g.Msym_Ops[0].Phase, 1.0f);
    EXPECT_EQ(g.Msym_Ops[1].Phase, -1.0f);
    EXPECT_EQ(T(g.Msymop_Text[1]), "-mx,-my,-mz");
  }
  // P-11': -1' at the origin is the centre times 1'.
  g = Group({{"-x,-y,-z", -1}, {"x,y,z", -1}, {"-x,-y,-z", 1}, {"x,y,z", 1}});
  Complete_Magnetic_Group(g);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g.Magnetic_Kind, 2);
  // The four operators are accounted for as one reduced operator, times two for the centre, times
  // two for time reversal.
  EXPECT_EQ(g.Num_Ops, 1);
  EXPECT_EQ(g.Centred, 2);

  g = Group({{"x,y,z", 1}, {"-x,y,-z", 1}, {"x+1/2,y+1/2,z", 1}});
  // The twofold combined with the centring, -x+1/2,y+1/2,-z, is not in the list, so closing the
  // group gives 4 operators against the 3 supplied.
  Complete_Magnetic_Group(g);
  EXPECT_TRUE(Mag_Error);
  EXPECT_EQ(T(Mag_Error_Message), " Warning! Multip=   3 Calculated Multip:    4");

  g = Group({{"-x,y,-z", 1}, {"x,y,-z", 1}});
  // The error from the previous group has not been reset, so this call must replace the old
  // message with its own.
  Complete_Magnetic_Group(g);
  EXPECT_EQ(T(Mag_Error_Message), "The identity operator is not provided in the mCIF file");
}

}  // namespace
