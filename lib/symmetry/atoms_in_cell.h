// Atoms of the unit cell: an asymmetric-unit atom list extended by the operators of a
// space group, the images of every atom in a cell-neighbour record, the orbits of every
// atom with their listing, and the matching of density-map peaks to atoms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_neighbours.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

struct Atom_Orbit_Type {
  int32_t Mult = 0;                       // number of distinct images
  std::string Chem_Symbol = "  ";
  std::vector<std::string> Labels;        // Mult labels of 20 characters: label_1, label_2 ...
  std::vector<Vec3f> Xyz;                 // Mult positions, components in [0, 1)
};

struct Atom_Orbit_List_Type {
  int32_t N_Atoms = 0;
  std::vector<Atom_Orbit_Type> Orbits;
};

// Every distinct image of every active atom as a full atom record (label_k, Occ summed
// over the operators that fall on the same image). conventional: all operators; else the
// operators without centring translations.
void Extend_Atom_List(const Space_Group_Type& spg, const Atom_List_Type& atoms, Atom_List_Type& cell_atoms,
                      bool conventional);

// Images of every atom into the record (labels, positions, charges, moments); the Mult of
// every atom becomes its number of images; listing on `unit` when `print`. The record's
// atom arrays grow when they are too small for the images.
void Set_Cell_Neighbours_Atoms(int unit, bool print, bool conventional, const Space_Group_Type& spg,
                               Atom_List_Type& atoms, Cell_Neighbours_Type& record);

// The orbit of every atom under all operators; listing with fractional and Cartesian
// coordinates when a unit is given.
void Write_Atoms_In_Cell(const Space_Group_Type& spg, const Cell_Type& cell, const Atom_List_Type& atoms,
                         Atom_Orbit_List_Type& orbits, const int* unit = nullptr);

// Peak: x, y, z and the occupancy the map gives it.
using Map_Peak = std::array<float, 4>;

// Merged list of atoms and peaks: an atom with a symmetry-equivalent peak within 0.25 A
// carries the peak number in its Chem_Symbol (the last matching peak); peaks that no atom
// claims are appended as pseudo-atoms "Pk_n" with Chem_Symbol "**". Only the first
// min(n_peaks, peaks.size()) peaks are used.
void Match_Peaks_To_Atoms(const Cell_Type& cell, const Atom_List_Type& atoms, int n_peaks,
                          const std::vector<Map_Peak>& peaks, const Space_Group_Type& spg, Atom_List_Type& merged);

}  // namespace gemlat
