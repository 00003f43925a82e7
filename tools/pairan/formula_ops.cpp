/*
 * Sums an atom list into a composition and into densities, tiles per-atom arrays into a
 * super-cell, and empties the curves of a pattern. Both sums weigh an atom by its occupancy times
 * mult, so mult decides how much of the cell is counted. The functions do not call one another.
 * The tiling also writes the shared table Atom_Op_Index, one column per phase, in the same order
 * as the atoms it makes.
 */
#include "tools/pairan/formula_ops.h"

#include <algorithm>
#include <cstdio>

#include "lib/tables/chemical_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace pairan {

void Get_Chemical_Formula(const gemlat::Atom_List_Type& atoms, int mult, std::string& formula) {
  std::vector<std::string> species;
  std::vector<float> count;
  for (const auto& a : atoms.Atoms) {
    const float c = a.Occ * static_cast<float>(mult);
    // Atoms with the same stored symbol share one entry: two C sites of occupancy 0.5 with mult 4
    // give C4.000.
    auto it = std::find(species.begin(), species.end(), a.Chem_Symbol);
    if (it == species.end()) {
      species.push_back(a.Chem_Symbol);
      count.push_back(c);
    } else {
      count[static_cast<std::size_t>(it - species.begin())] += c;
    }
  }
  formula.clear();
  for (std::size_t i = 0; i < species.size(); ++i)
    formula += ftext::Trimmed_Both(species[i]) + ftext::Trimmed_Both(fortio::Format("(F10.3)", count[i]));
}

void Calc_Densities(const gemlat::Atom_List_Type& atoms, int mult, float volume, float& number_density,
                    float& mass_density) {
  number_density = mass_density = 0.0f;
  // Written as a negated test so that a NaN volume is turned away too.
  if (!(volume > 0.0f)) return;
  float n = 0.0f, mass = 0.0f;
  for (const auto& a : atoms.Atoms) {
    const float c = a.Occ * static_cast<float>(mult);
    float m = 0.0f;
    gemlat::Get_Atomic_Mass(a.Chem_Symbol, m);
    n += c;
    mass += m * c;
  }
  // 1.66058 turns atomic mass units per A^3 into g/cm^3: 78.11 units in 100 A^3 give 1.297.
  mass_density = mass * 1.66058f / volume;
  number_density = n / volume;
}

int Build_Supercell_Atoms(int phase_index, const Supercell_Source& src, int n, const PDF_Phase_Type& phase,
                          gemlat::Atom_List_Type& atoms_out) {
  const int na = std::max(1, phase.Supercell[0]), nb = std::max(1, phase.Supercell[1]), nc = std::max(1, phase.Supercell[2]);
  // X sets the limit because it is read below without a default; the other arrays may be shorter.
  n = std::min<int>(n, static_cast<int>(src.X.size()));
  const int total = na * nb * nc * std::max(0, n);
  atoms_out = {};
  gemlat::Allocate_Atom_List(total, atoms_out);
  const std::size_t col = static_cast<std::size_t>(std::max(1, phase_index) - 1);
  if (Atom_Op_Index.size() <= col) Atom_Op_Index.resize(col + 1);
  // The column grows but is not shrunk here, so after a smaller super-cell the entries past
  // N_Atoms are left from before.
  if (Atom_Op_Index[col].size() < static_cast<std::size_t>(total)) Atom_Op_Index[col].resize(static_cast<std::size_t>(total), 1);
  auto at = [](const auto& v, int i, auto dflt) { return i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : dflt; };
  int k = 0;
  for (int ia = 0; ia < na; ++ia)
    for (int ib = 0; ib < nb; ++ib)
      for (int ic = 0; ic < nc; ++ic)
        for (int i = 0; i < n; ++i) {
          gemlat::Atom_Type& a = atoms_out.Atoms[static_cast<std::size_t>(k)];
          char cells[16];
          std::snprintf(cells, sizeof cells, "_%02d%02d%02d", ia, ib, ic);
          a.Label = ftext::Trimmed_Both(at(src.Labels, i, std::string())) + cells;
          a.Chem_Symbol = at(src.Chem_Symbols, i, std::string("  "));
          a.Sfac_Symbol = at(src.Sfac_Symbols, i, std::string("    "));
          a.Th_Type = at(src.Th_Types, i, std::string("isotr"));
          const gemlat::Vec3f x = src.X[static_cast<std::size_t>(i)];
          // Fractions of the long cell: with na = 2, x = 0.5 in the cell ia = 1 becomes (1 + 0.5)
          // / 2 = 0.75.
          a.X = {(static_cast<float>(ia) + x[0]) * (1.0f / static_cast<float>(na)),
                 (static_cast<float>(ib) + x[1]) * (1.0f / static_cast<float>(nb)),
                 (static_cast<float>(ic) + x[2]) * (1.0f / static_cast<float>(nc))};
          a.Biso = at(src.Biso, i, 0.0f);
          a.U = at(src.U, i, std::array<float, 6>{});
          a.Occ = at(src.Occ, i, 0.0f);
          a.Mult = 1;
          Atom_Op_Index[col][static_cast<std::size_t>(k)] = at(src.Op_Index, i, 1);
          ++k;
        }
  atoms_out.N_Atoms = k;
  return k;
}

void Deallocate_PDF_Pattern_Arrays(PDF_Pattern& pat) {
  pat.G_Obs.clear();
  pat.G_Calc.clear();
  pat.R.clear();
  pat.Sigma.clear();
}

}  // namespace pairan
