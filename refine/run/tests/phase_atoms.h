// One phase of named atoms in a cell, as the local-axes tests and their fuzz target use it.
#pragma once

#include <initializer_list>
#include <utility>

#include "lib/cell/cell_types.h"
#include "refine/pcr/pcr_model.h"

namespace rivano::testing {

struct Placed_Atom {
  const char* label;
  gemlat::Vec3f x;
};

inline void Set_Phase_Atoms(const gemlat::Vec3f& lengths, const gemlat::Vec3f& angles,
                            std::initializer_list<Placed_Atom> atoms) {
  auto& m = Pcr_Model_State();
  m.Head.Nph = 1;
  m.Phases[0].Nat = static_cast<int>(atoms.size());
  gemlat::Set_Cell_From_Params(lengths, angles, m.Phases[0].Cell);
  int i = 0;
  for (const Placed_Atom& a : atoms) {
    m.Atoms[static_cast<std::size_t>(i)].Label = a.label;
    for (int k = 0; k < 3; ++k) m.Atom_Parameters.V(i + 1, k + 1) = a.x[static_cast<std::size_t>(k)];
    ++i;
  }
}

// Four atoms at general positions of a monoclinic cell.
inline void Set_Monoclinic_Four_Atoms() {
  Set_Phase_Atoms({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f},
                  {{"Cu1", {0, 0, 0}}, {"O1", {0.3f, 0, 0}}, {"O2", {0, 0.25f, 0.1f}}, {"O3", {0.5f, 0.5f, 0.5f}}});
}

}  // namespace rivano::testing
