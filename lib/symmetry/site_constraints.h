// What a site's stabiliser demands of the parameters of an atom on it: the linear
// relations of its coordinates (the common null space of R - I) and the form of its
// anisotropic displacement tensor (a test tensor summed over the stabiliser and the case
// table of the six components). The engine's real-code constraint routines and the
// integer-code ones of the refinement-code library are built on these.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// A site stabiliser: N operators (identity first), their numbers (from 1) in the group's
// operator list and the lattice translation each needs.
struct Site_Stabilizer {
  int N = 0;
  std::vector<int> ptr;
  std::vector<Vec3f> atr;
};

// The stabiliser of the site x (reduced into the cell first), or a copy of the given one.
Site_Stabilizer Site_Stabilizer_Of(const Vec3f& x, const Space_Group_Type& spg,
                                   const Site_Stabilizer* given = nullptr);

// The site's linear relations: free[i] is true for a free coordinate; a coordinate that
// is not free is coeff[i][f] times the free coordinates f. Pivots are taken from the last
// coordinates, so the first ones stay free.
struct Site_Relations {
  std::array<bool, 3> free{};
  std::array<std::array<double, 3>, 3> coeff{};
};
Site_Relations Get_Site_Relations(const Space_Group_Type& spg, const Site_Stabilizer& s);

// The code text of a coefficient of the free coordinate letter: "  a", " -a", " 2a",
// "-2a", "a/2", "-a/2", else " *a".
std::string Site_Coefficient_Text(double c, char letter);

// The test tensor ((17,7,3),(7,13,5),(3,5,11)) plus R T R^t for every stabiliser operator
// after the identity (not divided by the order).
std::array<std::array<double, 3>, 3> Beta_Test_Sum(const Space_Group_Type& spg,
                                                   const Site_Stabilizer& s);

// One row of the case table of the six betas (11, 22, 33, 12, 13, 23): each component's
// letter (its own letter a..f when free, the letter of the component it follows, '0' when
// fixed at zero) and its multiplier.
struct Beta_Case {
  const char* text;
  std::array<float, 6> mult;
};

// The row chosen by the integer image nint(1000 x) of the summed test tensor.
Beta_Case Beta_Constraint_Case(long B11, long B22, long B33, long B12, long B13, long B23);

// The row of the site's stabiliser, and the summed tensor when wanted.
Beta_Case Beta_Constraint_Case(const Space_Group_Type& spg, const Site_Stabilizer& s,
                               std::array<std::array<double, 3>, 3>* beta_tot = nullptr);

}  // namespace gemlat
