// Neighbour searches without a listing of angles:
//
//   Calc_Neighbour_Table / Update_Neighbour_Table  fill the module's coordination tables
//       silently, for every atom or after one atom has moved;
//   P1_dist            the neighbours of every atom of a whole cell (no operators but the
//       centring translations) into the caller's record, with the distinct distances per
//       species pair and a neighbouring matrix;
//   Calc_Distance_List a listing of every bond with the operator that produced it.
//
// The translations searched are those that can bring an image within the limit of the
// central atom, wherever the atoms lie, so no neighbour is missed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// max_pair is the room the caller meant for the positions of one pair; the lists grow
// as needed, so it is not a limit. The tables are sized for the list when they are not.
void Calc_Neighbour_Table(int max_pair, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                          const Atom_List_Type& a);
// iat: the atom that moved (its new position already in a); nothing is done for a number
// outside the list.
void Update_Neighbour_Table(int iat, int max_pair, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                            const Atom_List_Type& a);

// The record of P1_dist. The neighbour and distinct lists are sized by P1_dist itself.
struct Cell_Atoms_Neighbours_Type {
  int32_t Count = 0;
  std::vector<std::string> Label;                           // 20 characters; 6 are used
  std::vector<Vec3f> Position;
  std::vector<int32_t> Neighbour_Count;                     // [atom-1]
  std::vector<std::vector<int32_t>> Neighbour_Atom;         // [atom-1][l-1]
  std::vector<std::vector<float>> Neighbour_Distance;
  std::vector<std::vector<Vec3f>> Neighbour_Translation;
  int32_t Distinct_Count = 0;
  std::vector<float> Distinct_Distance;
  std::vector<std::string> Distinct_Pair;                   // 20 characters
};

// The neighbour limit per atom of P1_dist: 3 * nint(0.74048 (dmax / 1.1)^3).
int P1_Neighbour_Limit(float dmax);
void P1_dist(float dmax, const Cell_Type& cell, const Space_Group_Type& spg, Cell_Atoms_Neighbours_Type& atoms,
             const int* lun = nullptr);
void Calc_Distance_List(int lun, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& a);

}  // namespace gemlat
