// The records of the molecules library: one molecule (Molecule_Type) and a crystal of
// free atoms and molecules (Molecular_Crystal_Type), their initialisers, and the error
// state shared by every routine of the library.
//
// A molecule has fixed fields followed by seventeen per-atom arrays. Atom i (counted from
// 1) is element [i-1] of each of them. An empty vector is an array that is not allocated;
// Init_Molecule_Record allocates all seventeen together with N_Atoms entries. Copying a
// record (plain assignment) copies every array, so two records never share atoms.
//
// Texts are std::string. A default-constructed record holds zero-length texts (nothing,
// not blanks); Init_Molecule_Record blank-pads them to their field lengths (name 80,
// TypeAngles 1, Coordinates_Type 1, TypeThermal 3, labels 20, species 4). Letters are
// compared exactly: "C", "F", "S", "Z" in Coordinates_Type and "E" in TypeAngles.
// All reals are single precision, angles in degrees, matrices m[row][column].
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

constexpr std::size_t kMolecule_Name_Len = 80;
constexpr std::size_t kMolecule_Label_Len = 20;
constexpr std::size_t kMolecule_Species_Len = 4;
constexpr std::size_t kMolecules_Error_Message_Len = 150;

using Aux_Pair = std::array<int32_t, 2>;
using Aux_Ten = std::array<int32_t, 10>;

struct Molecule_Type {
  std::string Molecule_Name;        // 80 characters once initialised
  int32_t N_Atoms = 0;
  bool Crystal_Info = false;        // placed in a crystal: Centre and Orient are meaningful
  bool Euler_Matrix_Set = false;    // Euler_Matrix holds the matrix of the current angles
  bool Connectivity_Set = false;    // Conn is complete and refers to earlier atoms only
  std::string TypeAngles;           // "E": Euler angles (alp, bet, gam); else polar (PHI, THE, CHI)
  std::string Coordinates_Type;     // "C", "F", "S" or "Z"
  std::string TypeThermal;          // "T", "L", "S" in positions 1, 2, 3 when present
  Vec3f Centre{};                   // fractional coordinates of the molecule's origin
  Vec3f Centre_Codes{};
  Vec3i Centre_Param{};
  Vec3f Orient{};                   // degrees
  Vec3f Orient_Codes{};
  Vec3i Orient_Param{};
  std::array<float, 6> T_Tensor{};  // T11, T22, T33, T12, T13, T23
  std::array<float, 6> T_Codes{};
  std::array<int32_t, 6> T_Param{};
  std::array<float, 6> L_Tensor{};  // L11, L22, L33, L12, L13, L23
  std::array<float, 6> L_Codes{};
  std::array<int32_t, 6> L_Param{};
  Mat3f S_Tensor{};                 // S_Tensor[i][j] = S(i+1, j+1)
  Mat3f S_Codes{};
  Mat3i S_Param{};
  Mat3f Euler_Matrix{};             // molecule axes -> crystal Cartesian axes

  // The seventeen per-atom arrays, in record order.
  std::vector<std::string> Atom_Label;
  std::vector<std::string> Atom_Species;
  std::vector<int32_t> Atom_Aux_A;
  std::vector<Aux_Pair> Atom_Aux_B;
  std::vector<Vec3f> Atom_Coords;
  std::vector<Vec3f> Coord_Codes;
  std::vector<Vec3i> Coord_Param;
  std::vector<float> Biso;
  std::vector<float> Biso_Codes;
  std::vector<int32_t> Biso_Param;
  std::vector<float> Occ;
  std::vector<float> Occ_Codes;
  std::vector<int32_t> Occ_Param;
  std::vector<int32_t> Atom_Aux_C;
  std::vector<Aux_Ten> Atom_Aux_D;
  std::vector<Aux_Ten> Atom_Aux_E;
  std::vector<Vec3i> Conn;          // N1, N2, N3 (atom numbers from 1; 0 = none)
};

struct Molecular_Crystal_Type {
  int32_t N_Free = 0;
  int32_t N_Mol = 0;
  int32_t Aux_1 = 0;
  int32_t Aux_2 = 0;
  Cell_Type Cell{};
  Space_Group_Type SpG{};
  std::vector<Atom_Type> Atoms;     // N_Free free atoms
  std::vector<Molecule_Type> Mol;   // N_Mol molecules
};

// Error state of the molecules library: the flag (Molecules_Error, also read as the
// "molecules error flag") and its 150-character message. Only failing routines set it;
// Reset_Molecules_Error clears it, and so do the readers and Fix_Reference on entry.
extern bool Molecules_Error;
extern std::string Molecules_Error_Message;

void Reset_Molecules_Error();
// Sets the flag and stores the message blank-padded (or cut) to 150 characters.
void Set_Molecules_Error(std::string_view message);

// Empties the molecule (no arrays, every number zero, every flag false), blanks the name
// and the three type texts, and, when n is given and positive, allocates the seventeen
// per-atom arrays for n atoms (labels and species blank, every number zero).
void Init_Molecule_Record(Molecule_Type& molecule, const int* n = nullptr);
inline void Init_Molecule_Record(Molecule_Type& molecule, int n) { Init_Molecule_Record(molecule, &n); }

// Empties the crystal (cell zero, space group in its initial state, no arrays), then sets
// up n_mol empty molecules and n_free initial atoms when those counts are given and positive.
void Init_Molecular_Crystal(Molecular_Crystal_Type& crystal, const int* n_free = nullptr,
                            const int* n_mol = nullptr);

// Per-atom helpers used by the routines that reorder atoms or check a record.
// True when every per-atom array that is allocated holds at least n atoms and the
// coordinate array (the one every routine reads) is allocated when n is positive.
bool Molecule_Arrays_Hold(const Molecule_Type& molecule, int n);
// Copies atom `from` of src (numbered from 1) into atom `to` of dst, all seventeen arrays;
// arrays that either record lacks are left alone.
void Copy_Molecule_Atom(const Molecule_Type& src, int from, Molecule_Type& dst, int to);

}  // namespace gemlat
