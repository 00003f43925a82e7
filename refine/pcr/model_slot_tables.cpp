#include "refine/pcr/model_slot_tables.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "refine/dims/slot_tables.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"

namespace rivano {
namespace {

// The value, code and number arrays of a refinable block, rows of per_row entries.
template <class Block>
void Register_Block(Slot_Kind kind, const std::string& name, Block& b, std::size_t per_row, int slots) {
  Register_Slot_Rows<float>(kind, name + " values", [&b] { return std::span<float>(b.Value); }, per_row, slots);
  Register_Slot_Rows<float>(kind, name + " codes", [&b] { return std::span<float>(b.Code); }, per_row, slots);
  Register_Slot_Rows<int>(kind, name + " numbers", [&b] { return std::span<int>(b.Number); }, per_row, slots);
}

// Whether the registry holds the table of that name: the tables of a kind cleared since
// they were registered (Clear_Slot_Tables) are registered again.
bool Registered(Slot_Kind kind, const std::string& name) {
  const std::vector<std::string> names = Slot_Table_Names(kind);
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void Register_Model_Slot_Tables() {
  Pcr_Model& m = Pcr_Model_State();

  // Per pattern: the switches and codes of the pattern lines (Anm and Int among them), the
  // file names and weighting records, the phase-in-pattern codes and cells, and the
  // pattern's rows of the two refinable arrays with a pattern index.
  if (!Registered(Slot_Kind::Pattern, "Pattern_Header")) {
    Register_Slot_Rows(Slot_Kind::Pattern, "Pattern_Header", m.Head.Pat);
    Register_Slot_Rows(Slot_Kind::Pattern, "Pattern_Files", m.Head.Files);
    for (std::size_t p = 0; p < m.Phases.size(); ++p) {
      Phase_Record& ph = m.Phases[p];
      const std::string tag = " of phase " + std::to_string(p + 1);
      Register_Slot_Rows(Slot_Kind::Pattern, "Phase_Contribution" + tag, ph.Phase_Contribution);
      Register_Slot_Rows(Slot_Kind::Pattern, "Irf" + tag, ph.Irf);
      Register_Slot_Rows(Slot_Kind::Pattern, "Constrained_Cell" + tag, ph.Constrained_Cell);
    }
    Register_Block(Slot_Kind::Pattern, "Phase_Pattern_Parameters", m.Phase_Pattern_Parameters,
                   static_cast<std::size_t>(lim::NPHT) * lim::MPAR, lim::NPATT);
    Register_Block(Slot_Kind::Pattern, "Pattern_Global_Parameters", m.Pattern_Global_Parameters,
                   static_cast<std::size_t>(lim::NGL), lim::NPATT);
  }

  // Per phase: the phase records (with their per-pattern codes), and the phase's block of
  // slots in every pattern of Phase_Pattern_Parameters.
  if (!Registered(Slot_Kind::Phase, "Phase_Record")) {
    Register_Slot_Rows(Slot_Kind::Phase, "Phase_Record", m.Phases);
    auto& ppp = m.Phase_Pattern_Parameters;
    Register_Slot_Table(Slot_Kind::Phase, "Phase_Pattern_Parameters", lim::NPHT, [&ppp](int to, int from) {
      for (int q = 1; q <= ppp.patterns; ++q) {
        for (int s = 1; s <= lim::MPAR; ++s) {
          ppp.V(to, s, q) = ppp.V(from, s, q);
          ppp.C(to, s, q) = ppp.C(from, s, q);
          ppp.N(to, s, q) = ppp.N(from, s, q);
        }
      }
    });
    // The phase's COMMANDS block: its lines and the settings their keywords gave (MAG_ONLY,
    // NN_GRID, MAG_MERGE, SAVE_MAG_STRF, the domain lines) move together with the phase.
    Register_Slot_Rows(Slot_Kind::Phase, "Phase_Commands", Phase_Command_Data().Phase);
  }

  // Per atom: the atom records and their rows of Atom_Parameters.
  if (!Registered(Slot_Kind::Atom, "Atom_Record")) {
    Register_Slot_Rows(Slot_Kind::Atom, "Atom_Record", m.Atoms);
    Register_Block(Slot_Kind::Atom, "Atom_Parameters", m.Atom_Parameters, static_cast<std::size_t>(lim::NAT_P),
                   Slots_Of_Atom_Limit);
  }

  Set_Phase_Atom_Counts([&m](int p) {
    return p >= 1 && p <= lim::NPHT ? m.Phases[static_cast<std::size_t>(p - 1)].Nat : 0;
  });
}

}  // namespace rivano
