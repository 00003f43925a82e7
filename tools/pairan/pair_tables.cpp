/*
 * Builds, for each pattern and phase, the numbering of the unordered pairs of asymmetric-unit
 * atoms and the weight of each such kind. Set_Pair_Tables gets the two factors of a pair from
 * Scattering_Weight, using the radiation of the pattern, then normalises by the mean scattering
 * stored in the phase. NPatt, NPhase, Patterns, Phases and Asym_Atoms must therefore be set before
 * it runs, along with NPairs and Mean_Scatt of each phase.
 */
#include "tools/pairan/pair_tables.h"

#include <string>

#include "lib/tables/chemical_tables.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/pairan/pdf_data.h"

namespace pairan {

// The symbol and atomic number are both looked up from the label first. An unknown radiation code
// yields 0, which only ok tells apart from a real value.
float Scattering_Weight(int radiation, std::string_view label, bool* ok) {
  if (ok) *ok = true;
  std::string symbol;
  int z = 0;
  gemlat::Get_Chem_Symbol(label, symbol, &z);
  if (radiation == 0) return static_cast<float>(z);
  if (radiation == 1) {
    float b = 0.0f;
    gemlat::Get_Neutron_Scattering_Length(symbol, b);
    return b;
  }
  if (ok) *ok = false;
  return 0.0f;
}

// The old tables are discarded at the start, so a false return leaves them partly filled.
bool Set_Pair_Tables() {
  Pair_Tables.assign(static_cast<std::size_t>(NPatt),
                     std::vector<Pair_Table_Type>(static_cast<std::size_t>(NPhase)));
  for (int p = 0; p < NPatt; ++p) {
    const int rad = Patterns[static_cast<std::size_t>(p)].Radiation;
    for (int h = 0; h < NPhase; ++h) {
      Pair_Table_Type& tab = Pair_Tables[static_cast<std::size_t>(p)][static_cast<std::size_t>(h)];
      const PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(h)];
      const auto& atoms = Asym_Atoms[static_cast<std::size_t>(h)];
      const int nat = atoms.N_Atoms;
      const int npairs = ph.NPairs;
      tab.Names.assign(static_cast<std::size_t>(npairs), std::string(20, ' '));
      tab.Weights.assign(static_cast<std::size_t>(npairs), 0.0f);
      tab.Factors.assign(static_cast<std::size_t>(npairs), {0.0f, 0.0f});
      tab.Tensors.assign(static_cast<std::size_t>(npairs), {});
      tab.Index.assign(static_cast<std::size_t>(nat), std::vector<int>(static_cast<std::size_t>(nat), 0));
      int k = 0;
      for (int i = 0; i < nat; ++i) {
        bool ok = true;
        const float fi = Scattering_Weight(rad, atoms.Atoms[static_cast<std::size_t>(i)].Chem_Symbol, &ok);
        if (!ok) {
          units::Write_Record(units::STDOUT_UNIT, "");
          units::Write_Record(units::STDOUT_UNIT, " Don't understand the radiation type");
          return false;
        }
        for (int j = 0; j < nat; ++j) {
          // Index is symmetric, so a pair met earlier as (j, i) is skipped. Three atoms number as
          // 11, 12, 13, 22, 23, 33 = kinds 1 to 6; kinds belong to atoms, not elements.
          if (tab.Index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] > 0) continue;
          // NPairs sizes the arrays, so numbering stops there; pairs left over keep index 0,
          // meaning no kind.
          if (k >= npairs) break;
          ++k;
          tab.Index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = k;
          tab.Index[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = k;
          // No ok is needed here: the call for atom i has already accepted this radiation.
          const float fj = Scattering_Weight(rad, atoms.Atoms[static_cast<std::size_t>(j)].Chem_Symbol);
          std::string name = ftext::Trimmed_Both(atoms.Atoms[static_cast<std::size_t>(i)].Label) + "-" +
                             ftext::Trimmed_Both(atoms.Atoms[static_cast<std::size_t>(j)].Label);
          name.resize(20, ' ');
          tab.Names[static_cast<std::size_t>(k - 1)] = name;
          tab.Factors[static_cast<std::size_t>(k - 1)] = {fi, fj};
          tab.Weights[static_cast<std::size_t>(k - 1)] = fi * fj;
        }
      }
      const float mean = p < static_cast<int>(ph.Mean_Scatt.size())
                             ? ph.Mean_Scatt[static_cast<std::size_t>(p)] : 0.0f;
      // Factors stay unnormalised; only Weights is divided. With factors 6 and 8 and a mean of 7,
      // the weight is 48 / 49, about 0.98.
      for (auto& w : tab.Weights) w = w / mean / mean;
    }
  }
  return true;
}

}  // namespace pairan
