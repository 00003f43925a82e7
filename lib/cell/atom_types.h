// Atom records of the library (an atom of a crystal structure, an atom of a magnetic
// structure with its Fourier coefficients), the lists that own arrays of them, their
// initialisation, allocation, binary storage, and the species-pair texts of the distance
// listing.
//
// Texts are fixed-width blank-padded std::string fields (their width is kept by every
// routine here). Six-component tensors are in the order 11, 22, 33, 12, 13, 23. Atoms
// are numbered from 1 by every caller: atom i is Atoms[i - 1].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

struct Atom_Type {
  std::string Label = std::string(20, ' ');
  std::string Chem_Symbol = std::string(2, ' ');
  std::string Sfac_Symbol = std::string(4, ' ');
  std::string Wyckoff = ".";
  bool Active = true;
  int32_t Int_Attr = 0;
  int32_t Mult = 0;
  Vec3f X{};
  Vec3f X_Std{};
  Vec3f X_Mult{};
  std::array<int32_t, 3> X_Code{};
  float Occ = 0.0f;
  float Occ_Std = 0.0f;
  float Occ_Mult = 0.0f;
  int32_t Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Std = 0.0f;
  float Biso_Mult = 0.0f;
  int32_t Biso_Code = 0;
  std::string U_Type = "none";
  std::string Th_Type = "isotr";
  std::array<float, 6> U{};
  std::array<float, 6> U_Std{};
  float U_Eq = 0.0f;
  std::array<float, 6> U_Mult{};
  std::array<int32_t, 6> U_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int32_t, 5> Indices{};
  int32_t N_Vars = 0;
  std::array<float, 25> Vars{};
  std::array<float, 25> Vars_Mult{};
  std::array<int32_t, 25> Vars_Code{};
  std::string Info = std::string("None") + std::string(36, ' ');
};

constexpr int kMax_Mag_Sk = 12;
using Sk_Array = std::array<Vec3f, kMax_Mag_Sk>;               // coefficient j: [j][0..2]
using Sk_Code_Array = std::array<std::array<int32_t, 3>, kMax_Mag_Sk>;
using Cbas_Array = std::array<std::array<float, 12>, 12>;      // set j, coefficient i: [j][i]

struct Magnetic_Atom_Type {
  std::string Label = std::string(10, ' ');
  std::string Chem_Symbol = std::string(2, ' ');
  std::string Sfac_Symbol = std::string(4, ' ');
  std::string Wyckoff = ".";
  bool Active = true;
  int32_t Int_Attr = 0;
  int32_t Mult = 1;
  Vec3f X{};
  Vec3f X_Std{};
  Vec3f X_Mult{};
  std::array<int32_t, 3> X_Code{};
  float Occ = 0.0f;
  float Occ_Std = 0.0f;
  float Occ_Mult = 0.0f;
  int32_t Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Std = 0.0f;
  float Biso_Mult = 0.0f;
  int32_t Biso_Code = 0;
  std::string U_Type = "none";
  std::string Th_Type = "isotr";
  std::array<float, 6> U{};
  std::array<float, 6> U_Std{};
  float U_Eq = 0.0f;
  std::array<float, 6> U_Mult{};
  std::array<int32_t, 6> U_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int32_t, 5> Indices{};
  int32_t N_Vars = 0;
  std::array<float, 25> Vars{};
  std::array<float, 25> Vars_Mult{};
  std::array<int32_t, 25> Vars_Code{};
  std::string Info = std::string(40, ' ');
  // Magnetic part.
  int32_t N_Sk = 0;
  std::array<int32_t, kMax_Mag_Sk> Imat{};
  Sk_Array Rk{}, Rk_Std{}, Rk_Spher{}, Rk_Spher_Std{}, Rk_Mult{};
  Sk_Code_Array Rk_Code{};
  Sk_Array Ik{}, Ik_Std{}, Ik_Spher{}, Ik_Spher_Std{}, Ik_Mult{};
  Sk_Code_Array Ik_Code{};
  std::array<float, kMax_Mag_Sk> Mphask{}, Mphask_Std{}, Mphask_Mult{};
  std::array<int32_t, kMax_Mag_Sk> Mphask_Code{};
  Cbas_Array Cbas{}, Cbas_Std{}, Cbas_Mult{};
  std::array<std::array<int32_t, 12>, 12> Cbas_Code{};
  std::string Chi_Type = "none ";
  std::array<float, 6> Chi{};
  std::array<float, 6> Chi_Std{};
  float Chi_Eq = 0.0f;
  std::array<float, 6> Chi_Mult{};
  std::array<int32_t, 6> Chi_Code{};
};

struct Atom_List_Type {
  int32_t N_Atoms = 0;
  bool Allocated = false;         // whether the list holds an array (possibly of 0 atoms)
  std::vector<Atom_Type> Atoms;
};

struct Magnetic_Atom_List_Type {
  int32_t N_Atoms = 0;
  bool Field_Induced = false;
  float Mag_Field = 0.0f;
  Vec3f Field_Dir{0.0f, 0.0f, 1.0f};
  bool Allocated = false;
  std::vector<Magnetic_Atom_Type> Atoms;
};

// Error state of the atoms module (flag and 150-character message).
extern bool Atoms_Error;
extern std::string Atoms_Error_Message;
void Reset_Atoms_Error();

void Init_Atom(Atom_Type& atom);
void Init_Magnetic_Atom(Magnetic_Atom_Type& atom);

// The list receives n freshly initialised atoms (its previous atoms are discarded);
// N_Atoms is n even when n is negative (with an empty array). status: 0, or -1 when the
// memory cannot be obtained (then N_Atoms is 0 and there is no array).
void Allocate_Atom_List(int n, Atom_List_Type& list, int* status = nullptr);
void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Type& list,
                                 const float* field_strength = nullptr,
                                 const Vec3f* field_direction = nullptr);
// Frees the array; N_Atoms and the header stay.
void Deallocate_Atom_List(Atom_List_Type& list);
void Deallocate_Magnetic_Atom_List(Magnetic_Atom_List_Type& list);

// Binary atom list on an open unformatted stream unit: a 32-bit count, then one 599-byte
// group per atom, little-endian, field by field.
constexpr int kAtom_Bin_Group_Bytes = 599;
void Write_Bin_Atom_List(const Atom_List_Type& list, int unit);
// ok is false on any read failure; a count that is negative, or larger than the file
// could hold, is refused without allocating (N_Atoms 0).
void Read_Bin_Atom_List(Atom_List_Type& list, int unit, bool& ok);

// 8-character species-pair text: the species (label text before its first "_", else
// its first 4 characters) of label 1 in characters 1-4 and of label 2 in 5-8. A species
// longer than 4 characters keeps its first 4.
std::string Get_Species_Pair(std::string_view label1, std::string_view label2);
// True when the species of the two labels make up the pair, in either order; each
// species is compared over its own length (at most 4 characters); false when a label
// has no "_".
bool Equal_Species_Pair(std::string_view label1, std::string_view label2, std::string_view pair);

}  // namespace gemlat
