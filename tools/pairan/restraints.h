// Rows of the soft restraints of a fit: the residuals (observed - calculated) / sigma of
// distance and angle restraints and their Jacobian rows in the refinable coordinates, the
// cost of torsion restraints, the angle at a point and the table of all distances of a
// phase's asymmetric unit.
#pragma once

#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace pairan {

struct Distance_Restraint {
  float Obs = 0, Calc = 0, Sigma = 0;
  int Atom1 = 0, Atom2 = 0;   // from 1, in the asymmetric-unit list
  std::string Code2;          // symmetry code of atom 2 ("n_abc"), blank: identity
};
struct Angle_Restraint {
  float Obs = 0, Calc = 0, Sigma = 0;
  int Atom1 = 0, Atom2 = 0, Atom3 = 0;   // atom 2 the vertex
  std::string Code2, Code3;
};
struct Torsion_Restraint {
  float Obs = 0, Calc = 0, Sigma = 0;
  int Atom1 = 0, Atom2 = 0, Atom3 = 0, Atom4 = 0;
  std::string Code2, Code3, Code4;
};

// The restraint lists of all phases, phase after phase.
extern std::vector<Distance_Restraint> Dist_Restraints;
extern std::vector<Angle_Restraint> Ang_Restraints;
extern std::vector<Torsion_Restraint> Tor_Restraints;

using Jacobian = std::vector<std::vector<float>>;   // [row - 1][column - 1]

// Restraints k1..k2 (from 1) into rows r0.. (from 1): with f, the residuals and the cost;
// without f and with J, the Jacobian rows (the columns are the atoms' refinement codes).
void Distance_Restraint_Residuals(int k1, int k2, int r0, const gemlat::Cell_Type& cell,
                                  const gemlat::Atom_List_Type& atoms, const gemlat::Space_Group_Type& spg,
                                  std::vector<float>* f, float* cost, Jacobian* J);
void Angle_Restraint_Residuals(int k1, int k2, int r0, const gemlat::Cell_Type& cell,
                               const gemlat::Atom_List_Type& atoms, const gemlat::Space_Group_Type& spg,
                               std::vector<float>* f, float* cost, Jacobian* J);
float Torsion_Restraint_Cost(const gemlat::Cell_Type& cell, const gemlat::Atom_List_Type& atoms,
                             const gemlat::Space_Group_Type& spg);
// The angle at p0 between p1 and p2 (fractional) in the metric g, degrees; 0 for a vector
// shorter than 1e-5.
float Calc_Angle_Points_Metric(const gemlat::Vec3f& p1, const gemlat::Vec3f& p0, const gemlat::Vec3f& p2,
                               const gemlat::Mat3f& g);
// All n(n-1)/2 distances of the asymmetric unit, pairs (1,2), (1,3), ..., (2,3), ...
void Phase_Pair_Distances(const gemlat::Cell_Type& cell, const gemlat::Atom_List_Type& atoms, std::vector<float>& d,
                          int& n, std::vector<std::string>& label1, std::vector<std::string>& label2);

}  // namespace pairan
