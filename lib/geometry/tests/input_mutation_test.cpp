// Outside input fed to the module's readers in a few thousand deterministic mutations:
// user parameter lines, atom records and distance limits. Every call must come back,
// with values or with the module's error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/neighbour_search.h"
#include "lib/geometry/tests/structures.h"

namespace gemlat {
namespace {

// Linear congruential generator with a fixed seed. Every Next() moves it on, so adding or removing
// a draw changes the inputs that follow.
struct Mutator {
  std::uint32_t seed = 2024u;
  std::uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after short
    // cycles, so the lowest 8 are dropped and 24 remain.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  std::string Mutate(const std::string& s) {
    std::string r = s;
    switch (Next() % 6) {
      case 0:
        if (!r.empty()) r[Next() % r.size()] ^= static_cast<char>(1 << (Next() % 8));
        break;
      case 1:
        r = r.substr(0, r.empty() ? 0 : Next() % r.size());
        break;
      case 2:
        r += " " + r;
        break;
      case 3: {
        // Tokens at the edge of number parsing: 1e39 overflows a float, 1e-45 is below its normal
        // range, 99999999999 does not fit 32 bits, and a lone quote is left unclosed. The draw
        // below uses 10, the length of this list.
        static const char* huge[] = {"1e39", "-1e39", "nan", "inf", "1d300", "99999999999", "-0", "1e-45", "\"", "\"\""};
        r += " ";
        r += huge[Next() % 10];
        break;
      }
      case 4:
        if (!r.empty()) r.erase(Next() % r.size(), 1 + Next() % 4);
        break;
      default:
        r.insert(r.empty() ? 0 : Next() % r.size(), 1, static_cast<char>(Next() % 256));
    }
    return r;
  }
};

bool Finite(const Matrix<float>& m) {
  for (std::size_t i = 0; i < m.rows(); ++i)
    for (std::size_t j = 0; j < m.cols(); ++j)
      if (!std::isfinite(m(i, j))) return false;
  return true;
}

TEST(InputMutations, UserParameterLines) {
  auto s = test::Make_Structure("P 1", {5, 5, 5}, {90, 90, 90},
                                {{"Fe", "Fe", 0, 0, 0, 3}, {"Ca", "Ca", 0.5f, 0, 0, 2}, {"O", "O", .5f, .5f, 0, -2}});
  BVS_Atom_Set_Type a;
  Allocate_BVS_Atom_Set(3, a);
  for (int i = 0; i < 3; ++i) a.Atom[i] = s.atoms.Atoms[i];
  Reset_Bond_Valence_Error();   // the caller clears the flag the table sets on an error
  Build_Species_Table(a);
  ASSERT_FALSE(Bond_Valence_Error);
  const std::vector<std::string> seeds = {"FE+3 O-2 1.759 0.37", "fe+3 o-2 1.75", "\"CA+2\" O-2 1.967 0.37 x y",
                                          "FE+3 O-2 5.7 1.7 5.0 1.6 1.86 2.38", "O-2 CA+2 1 2 3 4 5 6 7 8 9"};
  Mutator m;
  for (int n = 0; n < 3000; ++n) {
    std::vector<std::string> lines(1 + m.Next() % 3);
    for (auto& l : lines) {
      l = seeds[m.Next() % seeds.size()];
      // Zero to three mutations, so unchanged seed lines reach the readers as well.
      for (int k = m.Next() % 4; k > 0; --k) l = m.Mutate(l);
    }
    Reset_Bond_Valence_Error();
    Set_BVS_Table(a);
    Set_BVS_User_Params(a, static_cast<int>(lines.size()), lines);
    // A line may be refused, but what is accepted has to leave finite tables: nan or 1e39 must not
    // get in without the error.
    if (!Bond_Valence_Error) {
      EXPECT_TRUE(Finite(BVS_d0) && Finite(BVS_B0)) << lines[0];
    }
    // Without this reset an error from the first reader would switch off the check of the second.
    Reset_Bond_Valence_Error();
    Set_BVEL_Table(a, static_cast<int>(lines.size()), lines);
    if (!Bond_Valence_Error) {
      EXPECT_TRUE(Finite(BVEL_D0) && Finite(BVEL_Alpha)) << lines[0];
    }
  }
}

TEST(InputMutations, AtomRecordsAndLimits) {
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0e30f,
                       1.0e30f, 0.0f, -0.5f, 9.6f, 1.0e-30f, 123456.0f, -3.0f};
  Mutator m;
  const auto s = test::Make_Structure("P -1", {3.3f, 3.4f, 3.5f}, {88, 92, 95},
                                      {{"Na", "Na", 0, 0, 0, 1}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, -1}});
  for (int n = 0; n < 400; ++n) {
    // A fresh copy in each pass keeps damage from adding up: one field of one atom is changed at a
    // time.
    BVS_Atom_Set_Type a;
    Allocate_BVS_Atom_Set(2, a);
    for (int i = 0; i < 2; ++i) a.Atom[i] = s.atoms.Atoms[i];
    Atom_Type& at = a.Atom[m.Next() % 2];
    switch (m.Next() % 5) {
      case 0: at.Charge = odd[m.Next() % 10]; break;
      case 1: at.Chem_Symbol = std::string(1, static_cast<char>(m.Next() % 256)) + static_cast<char>(m.Next() % 256); break;
      // Gives -2 to 2, so zero and negative multiplicities come up.
      case 2: at.Mult = static_cast<int>(m.Next() % 5) - 2; break;
      case 3: at.Occ = odd[m.Next() % 10]; break;
      default: at.X[m.Next() % 3] = odd[m.Next() % 10];
    }
    Reset_Bond_Valence_Error();
    Build_Species_Table(a, s.spg.Multiplicity);
    // Atoms the species table refuses go no further; the searches below see only sets it accepted.
    if (Bond_Valence_Error) continue;
    Set_BVS_Table(a);
    const float limits[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                            0.0f, 1.0e-30f, 1.0e30f, 4.0f};
    // About one pass in four draws from the limits above; the others use 3.5, which is long enough
    // to reach neighbours in this cell.
    const float dmax = m.Next() % 4 == 0 ? limits[m.Next() % 7] : 3.5f;
    Atom_List_Type list;
    list.N_Atoms = 2;
    list.Atoms = a.Atom;
    Calc_Distance_Angle_Restraints(dmax, 3.0f, s.cell, s.spg, list);
    Calc_Distance_Angle_List(dmax, 3.0f, s.cell, s.spg, list);
    Calc_Neighbour_Table(10, dmax, s.cell, s.spg, list);
    // Cost_BVS takes no neighbour list as an argument; it runs after the searches and only if no
    // error was raised.
    if (!Bond_Valence_Error && !Geometry_Error) {
      float gii = 0.0f;
      Cost_BVS(a, gii);
    }
  }
  // No value is checked in this test: it passes when the calls return.
  SUCCEED();
}

}  // namespace
}  // namespace gemlat
