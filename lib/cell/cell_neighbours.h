// The atoms of a unit cell with per-atom neighbour lists and a flat list of distances,
// and the list operations that need no symmetry: copying atom lists, equivalent isotropic
// displacements, and exchanging atoms between the two record kinds.
//
// Neighbour arrays are indexed (slot, atom) from 0: Neighbour_Atoms(s, i) is the s-th
// neighbour of atom i. Their slot extent (rows) is the record's neighbour capacity.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace gemlat {

struct Cell_Neighbours_Type {
  int32_t N_Atoms = 0;
  std::vector<std::string> Labels;                  // 20 characters each
  std::vector<Vec3f> Xyz;                           // fractional coordinates
  std::vector<float> Charges;
  std::vector<float> Moments;
  std::vector<std::array<float, 10>> Free_Vars;
  std::vector<int32_t> N_Neighbours;
  Matrix<int32_t> Neighbour_Atoms;                  // (slot, atom): neighbour index
  Matrix<float> Neighbour_Dist;                     // (slot, atom): distance
  Matrix<Vec3f> Neighbour_Pos;                      // (slot, atom): image position
  int32_t N_Dist = 0;
  std::vector<float> Dist_List;                     // capacity x atoms entries
  std::vector<std::string> Dist_Labels;             // 20 characters each

  // Neighbour slots per atom (the slot extent of the neighbour arrays).
  int Max_Coord() const { return static_cast<int>(Neighbour_Atoms.rows()); }
};

// Sizes and clears the record for n_atoms x multiplicity atoms, with a neighbour capacity
// per atom of max(round(0.74048 (dmax/1.1)^3), atoms). Arrays that are already large
// enough keep their shape; arrays too small for the new sizes are allocated again, so the
// record always holds room for N_Atoms atoms and the capacity.
void Allocate_Cell_Neighbours(int n_atoms, int multiplicity, float dmax, Cell_Neighbours_Type& record);
// Releases every array; N_Atoms stays.
void Deallocate_Cell_Neighbours(Cell_Neighbours_Type& record);

// Atoms of the record into the list (label, chemical symbol from the label, position,
// free variables, charge and moment; Occ 1, Biso 0, Mult 1, Int_Attr 0). The list must hold
// at least the record's atoms; atoms beyond its array are not written.
void Cell_Neighbours_to_Atom_List(const Cell_Neighbours_Type& record, Atom_List_Type& atoms);
// Labels, positions and the first 10 Vars into the record (which must have room; atoms
// beyond its arrays are not written).
void Atom_List_to_Cell_Neighbours(const Atom_List_Type& atoms, Cell_Neighbours_Type& record);
// U_Eq of every atom from its six U values.
void Calc_Atom_List_Ueq(const Cell_Type& cell, Atom_List_Type& atoms);
// An independent copy of the source list.
void Copy_Atom_List(const Atom_List_Type& source, Atom_List_Type& copy);

}  // namespace gemlat
