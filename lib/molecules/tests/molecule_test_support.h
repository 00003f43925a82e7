// Small builders shared by the molecules tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat::test {

struct Atom_Spec {
  const char* label;
  const char* species;
  Vec3f x;
};

// A molecule of the given atoms and coordinate letter; labels and species blank-padded,
// Biso and Occ numbered so that moves can be followed.
inline Molecule_Type Make_Molecule(const std::vector<Atom_Spec>& atoms, const char* type = "C") {
  Molecule_Type m;
  Init_Molecule_Record(m, static_cast<int>(atoms.size()));
  m.Molecule_Name = std::string("test") + std::string(76, ' ');
  m.Coordinates_Type = type;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    std::string l = atoms[i].label, s = atoms[i].species;
    l.resize(kMolecule_Label_Len, ' ');
    s.resize(kMolecule_Species_Len, ' ');
    m.Atom_Label[i] = l;
    m.Atom_Species[i] = s;
    m.Atom_Coords[i] = atoms[i].x;
    m.Biso[i] = 1.0f + static_cast<float>(i);
    m.Occ[i] = 0.5f;
    m.Atom_Aux_D[i][3] = static_cast<int>(i) + 100;
  }
  return m;
}

inline Cell_Type Make_Cell(float a, float b, float c, float alpha, float beta, float gamma) {
  Cell_Type cell;
  Set_Cell_From_Params({a, b, c}, {alpha, beta, gamma}, cell);
  return cell;
}

inline std::string Trimmed_Message() {
  std::string s = Molecules_Error_Message;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline float Dist(const Vec3f& a, const Vec3f& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace gemlat::test
