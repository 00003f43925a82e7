// Z-matrix molecules of rigid-body phases (groups of option 4): one record per molecule,
// rebuilt from the atom rows whenever the phase is set up, the placement of each atom from
// its distance, bond angle and torsion angle, and the fractional positions, Cartesian
// offsets and spherical coordinates that the rest of the rigid-body code reads.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace rivano {

// One molecule (not the library's Molecule_Type: no codes, polar angles only).
struct Rigid_Molecule_Type {
  std::string Name;            // "RGB_" and the group's prefix
  int Natoms = 0;
  bool Is_Placed = false, Is_Connected = false;
  char Coor_Kind = ' ';        // C Cartesian, F fractional, S spherical, Z Z-matrix
  std::string Thermal_Kind;    // "ISO" for Z-matrix molecules
  gemlat::Vec3f Centre{}, Orient{};   // fractional; PHI, THE, CHI in degrees
  std::array<float, 6> T{}, L{};
  gemlat::Mat3f S{}, Euler{};
  std::vector<std::string> Label, Species;
  std::vector<gemlat::Vec3f> Coor;
  std::vector<float> Biso, Occ;
  std::vector<std::array<int, 3>> Conn;
};

inline constexpr int Max_Rigid_Molecule_Records = 90;

// The molecule records of the run, 1-based (element 0 unused).
std::array<Rigid_Molecule_Type, Max_Rigid_Molecule_Records + 1>& Rigid_Molecules();

// A blank record sized for n atoms; a record of n <= 0 atoms keeps its count and no atoms.
void Init_Rigid_Molecule(Rigid_Molecule_Type& mol, int n);
void Allocate_Rigid_Molecule(Rigid_Molecule_Type& mol, int n);

// Coor from Z-matrix values to Cartesian coordinates of the molecule frame (Coor_Kind "C").
void Zmatrix_to_Cartesian_Rigid(Rigid_Molecule_Type& mol);

// Coor from the molecule frame to fractional coordinates: Centre + orth_cr.Euler.v
// (Coor_Kind "F", Is_Placed).
void Cartesian_to_Fractional_Rigid(Rigid_Molecule_Type& mol, const gemlat::Mat3f& orth_cr);

// The record as a block of lines.
std::vector<std::string> Rigid_Molecule_Info(const Rigid_Molecule_Type& mol);
// The same block on a unit (the screen, 6, by default).
void Write_Rigid_Molecule_Info(const Rigid_Molecule_Type& mol, int unit = 6);

// d x(atom row) / d p for the molecule parameters p, keyed by (row, slot) of the parameter.
using Molecule_Jacobian = std::map<int, std::map<std::pair<int, int>, std::array<double, 3>>>;

// Rebuilds the records of the phase's molecules from the atom rows and places their atoms
// (parameters 1-3, Cartesian offsets from the centre, spherical coordinates in the molecule
// frame). With listing, the records go to the listing (unit 7) as Z-matrix, Cartesian and
// fractional coordinates. A molecule of fewer than three atoms, an atom whose reference is
// not an earlier atom of its molecule, or one whose references lie on a line, stops the run
// with a message naming the atom. With jacobian, the derivatives of every atom position
// with respect to the molecule's centre, angles and internal coordinates are added to it.
// Returns false when the run was stopped.
bool Set_Zmatrix_Molecules(int phase, bool listing, Molecule_Jacobian* jacobian = nullptr);

}  // namespace rivano
