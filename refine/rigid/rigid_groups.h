// The rigid groups of job-code-4 phases: the working tables that the set-up builds from the
// atom rows once per phase and cycle (group numbers, option codes, frames and their
// derivatives, internal spherical coordinates, regenerated positions, centres of mass, TLS
// tensors), and the set-up itself.
//
// Cartesian conventions: with N = Phase_Orth_Cr (Cartesian to fractional) a fractional
// position is x = N.c + origin; a Cartesian displacement tensor U becomes
// beta = 2 pi^2 N.U.N^T (the tensor U* = N.U.N^T of the reciprocal axes, times 2 pi^2).
// Both hold for oblique cells, where N is not diagonal.
#pragma once

#include <array>
#include <string>

#include "lib/math/math_types.h"
#include "refine/dims/atom_table.h"
#include "refine/dims/dimension_limits.h"

namespace rivano {

inline constexpr int Max_Rigid_Groups = 90;
inline constexpr int Max_Rigid_Molecules = 96;
// The first phase parameter of the TLS blocks of a phase, and the length of one block.
inline constexpr int Tls_First_Slot = 98;
inline constexpr int Tls_Block_Length = 21;

// Indexed by the run-wide group number 1..90 (element 0 unused).
struct Rigid_Group_Table_Type {
  template <class T>
  using Per_Group = std::array<T, Max_Rigid_Groups + 1>;
  Per_Group<std::string> Group_Name;   // the two-character label prefix
  Per_Group<int> Group_Option{};       // signed option code 1..5 (negative: listed)
  Per_Group<int> IPG{};                // the two decimals of P6 (satellites: Ref_Group)
  Per_Group<int> Ref_Group{}, Ref_Atom_1{}, Ref_Atom_2{};   // satellites; rows of the atom table
  Per_Group<gemlat::Vec3f> Ref_Atom_1_Pos{}, Ref_Atom_2_Pos{};
  Per_Group<float> Group_Theta{}, Group_Phi{}, Group_Chi{};   // radians
  Per_Group<gemlat::Vec3f> Group_Origin{};                    // fractional
  Per_Group<gemlat::Mat3f> Group_Rot{}, Group_Rot_Chi{}, Group_Euler{};
  Per_Group<gemlat::Mat3f> Group_Euler_Dtheta{}, Group_Euler_Dphi{}, Group_Euler_Dchi{};
  Per_Group<float> Group_Mass{};
  Per_Group<gemlat::Vec3f> Group_Mass_Centre{};   // Cartesian, from the group's origin
  Per_Group<std::array<float, 6>> Group_T{};      // T11 T22 T33 T12 T13 T23
  Per_Group<std::array<float, 6>> Group_L{};      // L11 L22 L33 L12 L13 L23 (radians squared)
  Per_Group<gemlat::Mat3f> Group_S{};             // S22 = -(S11 + S33)
  Per_Group<int> Group_Is_Tls{};
  Per_Group<int> Group_Tls_Slot{};                // first phase parameter of its TLS block
};

// The module state of the rigid-body code, for the process; reset per run.
struct Rigid_Body_State {
  Rigid_Group_Table_Type Groups;
  Per_Atom_Table<std::string> Atom_Group_Prefix;
  Per_Atom_Table<int> Atom_Label_Number;
  Per_Atom_Table<gemlat::Vec3f> Atom_Spherical_Coords;   // r, theta, phi in the group frame
  Per_Atom_Table<gemlat::Vec3f> Atom_Cartesian_Offset;
  Per_Atom_Table<int> Atom_Group;   // the group number of a group atom, 0 for a free atom
  int Group_Count = 0;
  std::array<int, NPHT + 2> Phase_Group_Offset{};   // phases 1..NPHT + 1
  bool Ort_File_Done = false;
  int Ort_File_Phase = 0;   // the phase whose orientation file was written
  bool Setup_Banner_Done = false;
  std::array<int, Max_Rigid_Molecules + 1> Mol_First_Atom{}, Mol_Atom_Count{};
  std::array<int, NPHT + 1> Phase_Mol_Count{};
  int Mol_Offset = 0, Mol_Counter = 0;
  gemlat::Mat3f Three_Point_Frame{};   // columns: x, y, z axes
  std::array<bool, NPHT + 1> Phase_Listed{};   // some group of the phase has a negative option
  int Cycle = 1;                                  // the cycle of the run being computed
  std::array<int, NPHT + 1> Listed_Cycle{};       // the cycle whose listing a phase has written
};

Rigid_Body_State& Rigid_Bodies();
// Back to the state of a new run: no groups, no set-up done, no orientation file written.
void Reset_Rigid_Body_State();

// The rotation matrices of a group with orientation theta, phi, chi (radians): Group_Rot =
// Rz(phi).Ry(theta), Group_Rot_Chi = Rz(chi), Group_Euler = Group_Rot.Rz(chi) and the
// derivatives of Group_Euler with respect to the three angles.
void Set_Group_Frames(int group, float theta, float phi, float chi);

// Builds the tables of phase `phase` (n_atoms atoms at rows offset+1 .. offset+n_atoms) and
// rewrites the positions of its group atoms; the TLS tensors come from pattern `pattern`.
// A fault in the groups stops the run with its message. With listing, the banner (once per
// process), the groups and atoms whose option codes ask for it and their TLS tensors go to
// the screen and the run listing, the TLS principal axes at the last cycle to the summary.
void Setup_Rigid_Body_Groups(int pattern, int phase, int n_atoms, int offset, bool listing = false);

}  // namespace rivano
