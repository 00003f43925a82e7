/*
 * Expands the asymmetric atoms into a full list for a unit cell or super-cell in two passes. The
 * first applies the space group to each atom and collects one cell's atoms in a temporary list;
 * the second copies that list into every cell of the super-cell and rescales the positions.
 * Alongside the atoms it fills the shared tables Atom_Op_Index and Atom_Parent_Index, whose
 * entries run parallel to the output list.
 */
#include "tools/pairan/cell_atoms.h"

#include <cstdio>
#include <string>
#include <vector>

#include "lib/symmetry/site_symmetry.h"
#include "platform/text/fixed_text.h"

namespace pairan {

namespace {

// One atom of the single cell, held between the two passes. Op counts from 1, Parent from 0.
struct Unit_Atom {
  std::string Label, Chem, Sfac, Th_Type;
  gemlat::Vec3f X{};
  std::array<float, 6> U{};
  float Occ = 0.0f, Biso = 0.0f;
  int Op = 1, Parent = 0;
};

// R U R^T with U the symmetric matrix of (U11, U22, U33, U12, U13, U23).
std::array<float, 6> Rotate_U(const gemlat::Mat3i& rot, const std::array<float, 6>& u) {
  // Spreads the six values into the full matrix. The product is symmetric again, so six elements
  // are enough for the result. An operator that swaps x and y exchanges U11 with U22 and U13 with
  // U23 and leaves U12 alone.
  const float m[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
  float t[3][3]{}, r[3][3]{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += static_cast<float>(rot[i][k]) * m[k][j];
      t[i][j] = s;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += t[i][k] * static_cast<float>(rot[j][k]);
      r[i][j] = s;
    }
  return {r[0][0], r[1][1], r[2][2], r[0][1], r[0][2], r[1][2]};
}

}  // namespace

void Build_Cell_Atom_Arrays(int phase_number, const gemlat::Atom_List_Type& asym_atoms,
                            const gemlat::Space_Group_Type& space_group,
                            const PDF_Phase_Type& phase, gemlat::Atom_List_Type& cell_atoms) {
  // The output is emptied before the input is read, so cell_atoms must not be the same list as
  // asym_atoms.
  cell_atoms = {};
  const int nasym = asym_atoms.N_Atoms;
  const float multip = static_cast<float>(space_group.Multiplicity);
  std::vector<Unit_Atom> unit;
  unit.reserve(static_cast<std::size_t>(std::max(0, nasym)) *
               static_cast<std::size_t>(std::max(1, space_group.Multiplicity)));
  for (int i = 0; i < nasym; ++i) {
    const gemlat::Atom_Type& a = asym_atoms.Atoms[static_cast<std::size_t>(i)];
    // Divides the site's share of the general multiplicity out of the occupancy: with Mult 4 in a
    // group of multiplicity 8, a stored 0.5 becomes 1. A zero multiplicity gives occupancy 0
    // instead of a division by zero.
    const float f = multip > 0.0f ? static_cast<float>(a.Mult) / multip : 0.0f;
    const float s = f > 0.0f ? a.Occ / f : 0.0f;
    int m = 0;
    std::vector<gemlat::Vec3f> orbit;
    std::vector<int> ops;
    gemlat::Get_Orbit(a.X, space_group, m, orbit, &ops);
    for (int j = 0; j < m; ++j) {
      Unit_Atom u;
      char idx[16];
      std::snprintf(idx, sizeof idx, "_%03d", (j + 1) % 1000);
      u.Label = ftext::Trimmed_Both(a.Label) + idx;
      u.Chem = a.Chem_Symbol;
      u.Sfac = a.Sfac_Symbol;
      u.Th_Type = a.Th_Type;
      u.X = orbit[static_cast<std::size_t>(j)];
      u.Op = j < static_cast<int>(ops.size()) ? ops[static_cast<std::size_t>(j)] : 1;
      u.Biso = a.Biso;
      u.Occ = s;
      u.Parent = i;
      // Operators are stored from index 0. A number outside the list leaves U unrotated.
      const int op = u.Op - 1;
      if (op >= 0 && op < static_cast<int>(space_group.Operators.size()))
        u.U = Rotate_U(space_group.Operators[static_cast<std::size_t>(op)].Rot, a.U);
      else
        u.U = a.U;
      unit.push_back(std::move(u));
    }
  }
  const int na = phase.Supercell[0], nb = phase.Supercell[1], nc = phase.Supercell[2];
  const int n = static_cast<int>(unit.size());
  const int total = na * nb * nc * n;
  gemlat::Allocate_Atom_List(total, cell_atoms);
  const std::size_t col = static_cast<std::size_t>(phase_number - 1);
  // The tables only ever grow here, so the rows of other phases survive; this phase's rows are
  // then overwritten.
  if (Atom_Op_Index.size() <= col) Atom_Op_Index.resize(col + 1);
  if (Atom_Parent_Index.size() <= col) Atom_Parent_Index.resize(col + 1);
  auto& ops = Atom_Op_Index[col];
  auto& parents = Atom_Parent_Index[col];
  ops.assign(static_cast<std::size_t>(total), 1);
  parents.assign(static_cast<std::size_t>(total), 0);
  int q = 0;
  // The atom index runs fastest, then ic, ib and ia. In a 2 x 1 x 1 super-cell with 4 atoms per
  // cell, atom 1 of the second cell gets q = 5.
  for (int ia = 0; ia < na; ++ia)
    for (int ib = 0; ib < nb; ++ib)
      for (int ic = 0; ic < nc; ++ic)
        for (int t = 0; t < n; ++t) {
          const Unit_Atom& u = unit[static_cast<std::size_t>(t)];
          gemlat::Atom_Type& c = cell_atoms.Atoms[static_cast<std::size_t>(q)];
          char cells[32];
          std::snprintf(cells, sizeof cells, "_%02d%02d%02d", ia, ib, ic);
          c.Label = u.Label + cells;
          c.Chem_Symbol = u.Chem;
          c.Sfac_Symbol = u.Sfac;
          c.Biso = u.Biso;
          c.Th_Type = u.Th_Type;
          c.U = u.U;
          // Fractions refer to the super-cell: x = 0.5 in the second of two cells becomes (1 +
          // 0.5) / 2 = 0.75.
          c.X = {(static_cast<float>(ia) + u.X[0]) / static_cast<float>(na),
                 (static_cast<float>(ib) + u.X[1]) / static_cast<float>(nb),
                 (static_cast<float>(ic) + u.X[2]) / static_cast<float>(nc)};
          c.Occ = u.Occ;
          c.Mult = 1;
          ops[static_cast<std::size_t>(q)] = u.Op;
          parents[static_cast<std::size_t>(q)] = u.Parent;
          ++q;
        }
  cell_atoms.N_Atoms = total;
}

}  // namespace pairan
