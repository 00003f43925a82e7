// Small structures written for the tests of the geometry library: a cell, a group and an
// atom list whose occupancies follow the site multiplicity (occupancy = m / Multip for a
// full site), as structure files give them.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/site_symmetry.h"
#include "platform/text/fixed_text.h"

namespace gemlat::test {

struct Site {
  const char* label;
  const char* symbol;
  float x, y, z;
  float charge;
  float occupancy = 1.0f;   // fraction of the site that is filled
};

struct Structure {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

inline Structure Make_Structure(const char* group, Vec3f lengths, Vec3f angles, const std::vector<Site>& sites) {
  Structure s;
  Set_Cell_From_Params(lengths, angles, s.cell);
  Set_SpaceGroup(group, s.spg);
  Allocate_Atom_List(static_cast<int>(sites.size()), s.atoms);
  for (std::size_t i = 0; i < sites.size(); ++i) {
    Atom_Type& a = s.atoms.Atoms[i];
    a.Label = ftext::Fixed(sites[i].label, 20);
    a.Chem_Symbol = ftext::Fixed(sites[i].symbol, 2);
    a.Sfac_Symbol = ftext::Fixed(sites[i].symbol, 4);
    a.X = {sites[i].x, sites[i].y, sites[i].z};
    a.Charge = sites[i].charge;
    a.Mult = Get_Site_Multiplicity(a.X, s.spg);
    a.Occ = sites[i].occupancy * static_cast<float>(a.Mult) / static_cast<float>(s.spg.Multiplicity);
  }
  return s;
}

inline Structure NaCl() {
  return Make_Structure("F m -3 m", {5.64f, 5.64f, 5.64f}, {90, 90, 90},
                        {{"Na", "Na", 0, 0, 0, 1}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, -1}});
}
inline Structure MgO() {
  return Make_Structure("F m -3 m", {4.212f, 4.212f, 4.212f}, {90, 90, 90},
                        {{"Mg", "Mg", 0, 0, 0, 2}, {"O", "O", 0.5f, 0.5f, 0.5f, -2}});
}
inline Structure SrTiO3() {
  return Make_Structure("P m -3 m", {3.905f, 3.905f, 3.905f}, {90, 90, 90},
                        {{"Sr", "Sr", 0.5f, 0.5f, 0.5f, 2}, {"Ti", "Ti", 0, 0, 0, 4}, {"O", "O", 0.5f, 0, 0, -2}});
}
inline Structure Rutile() {
  return Make_Structure("P 42/m n m", {4.5937f, 4.5937f, 2.9587f}, {90, 90, 90},
                        {{"Ti", "Ti", 0, 0, 0, 4}, {"O", "O", 0.3048f, 0.3048f, 0, -2}});
}
inline Structure Corundum() {
  return Make_Structure("R -3 c", {4.7589f, 4.7589f, 12.991f}, {90, 90, 120},
                        {{"Al", "Al", 0, 0, 0.35216f, 3}, {"O", "O", 0.30624f, 0, 0.25f, -2}});
}

// A cation of charge 3 at the corners of a cube of edge 4 with the anions at the middle
// of the edges: six anions at 2.000 around each cation, two cations around each anion.
inline Structure Octahedron() {
  return Make_Structure("P 1", {4, 4, 4}, {90, 90, 90},
                        {{"Fe1", "Fe", 0, 0, 0, 3}, {"O1", "O", 0.5f, 0, 0, -2}, {"O2", "O", 0, 0.5f, 0, -2},
                         {"O3", "O", 0, 0, 0.5f, -2}});
}

inline std::vector<std::string> Read_Lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

}  // namespace gemlat::test
