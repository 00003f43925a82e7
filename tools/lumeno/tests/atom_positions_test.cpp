// Equivalent positions of scene atoms in rutile's group; the site counts are gemmi's
// orbits of the same points.
#include <gtest/gtest.h>

#include <vector>

#include "lib/symmetry/symop_texts.h"
#include "tools/lumeno/atom_positions.h"

namespace {

std::vector<gemlat::Sym_Oper_Type> Rutile_Group() {
  std::vector<gemlat::Sym_Oper_Type> ops;
  for (const char* t : {"x,y,z", "-y+1/2,x+1/2,z+1/2", "-x,-y,z", "y+1/2,-x+1/2,z+1/2",
                        "x+1/2,-y+1/2,-z+1/2", "-y,-x,-z", "-x+1/2,y+1/2,-z+1/2", "y,x,-z",
                        "-x,-y,-z", "y+1/2,-x+1/2,-z+1/2", "x,y,-z", "-y+1/2,x+1/2,-z+1/2",
                        "-x+1/2,y+1/2,z+1/2", "y,x,z", "x+1/2,-y+1/2,z+1/2", "-y,-x,z"})
    ops.push_back(gemlat::Read_Symop(t));
  return ops;
}

TEST(AtomPositions, SitesAreCountedModuloTheLattice) {
  auto ops = Rutile_Group();
  struct Case { gemlat::Vec3f p; std::size_t n; } cases[] = {
      {{0, 0, 0}, 2},              // Ti, 2a: kept at (0.0001, 0.0001, 0.0001)
      {{0.3049f, 0.3049f, 0}, 4},  // O, 4f
      {{1e-5f, 1e-5f, 0.5f}, 2},       // its image (0.99999, 0.99999, 0.5) is the same site
      {{1.3049f, -0.6951f, 2}, 4},     // reduced into the cell first
  };
  for (const auto& c : cases) {
    auto e = lumeno::Expand_Atom_Positions(c.p, ops, false);
    EXPECT_EQ(e.size(), c.n) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    for (const auto& q : e)
      for (float v : q) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
      }
  }
  auto ti = lumeno::Expand_Atom_Positions({0, 0, 0}, ops, false);
  EXPECT_FLOAT_EQ(ti[0][0], 0.0001f);
  EXPECT_NEAR(ti[1][2], 0.5f, 1e-6);
  auto mol = lumeno::Expand_Atom_Positions({1.5f, -0.25f, 0}, ops, true);
  ASSERT_EQ(mol.size(), 1u);
  EXPECT_FLOAT_EQ(mol[0][0], 1.5f);
}

}  // namespace
