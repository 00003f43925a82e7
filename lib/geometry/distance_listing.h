// Distance and angle listings around the atoms of a structure. Both listings find every
// symmetry image of every atom within a distance limit of each atom, store them in the
// module's coordination tables (Neighbour_Table) and, on request, print them:
//
//   Calc_Distance_Angle_List      distances and angles as plain numbers;
//   Calc_Distance_Angle_Restraints distances and angles with standard deviations, the CIF
//                                 geometry loops and the file of candidate restraints.
//
// The translations searched for each image are those that can bring it within the limit
// of the central atom, however far from the cell the image or the atom lies, so no
// neighbour is missed; neighbours are stored in the order neighbour atom, operator,
// translation along a, b, c (and centring vector).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Listing on unit lun when it is given and > 0; angles only when dangl > 0.001.
void Calc_Distance_Angle_List(float dmax, float dangl, const Cell_Type& cell,
                              const Space_Group_Type& spg, const Atom_List_Type& a,
                              const int* lun = nullptr);

struct Restraint_Options {
  std::optional<int> Lun;                // listing unit (written when >= 1)
  std::optional<int> Lun_Restraints;     // presence switches the restraints file on
  std::optional<int> Lun_Cif;            // an open CIF unit: presence switches the CIF loops on
  std::optional<std::string> Restraints_File;   // default "GMLT_Restraints.tpcr"
  std::optional<float> Rdmax;            // largest distance restraint (default dmax)
  std::optional<float> Ramin;            // smallest angle restraint (default 45)
};

void Calc_Distance_Angle_Restraints(float dmax, float dangl, const Cell_Type& cell,
                                    const Space_Group_Type& spg, const Atom_List_Type& a,
                                    const Restraint_Options& options = {});

// Six-character name of a label in the listings: its first six characters, with two
// leading blanks for a one-character name and one for two to five characters.
std::string Padded_Name(std::string_view label);

// Range of whole translations t (lo..hi) along one axis such that y + t (+ v, a centring
// component in [0, 1), when centring is true) can lie within dmax of x0 along that axis;
// spacing is the distance between the lattice planes of that axis (1 / a*).
void Translation_Range(float x0, float y, float dmax, float spacing, int& lo, int& hi, bool centring = true);

// Whether a search to dmax in this cell stays within a million translations per image;
// otherwise (or for a limit that is not a number) the module error is set with
// " => Distance limit too large for the cell: " and the limit.
bool Distance_Limit_Ok(const Cell_Type& cell, float dmax);

}  // namespace gemlat
