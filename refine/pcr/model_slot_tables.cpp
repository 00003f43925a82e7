#include "refine/pcr/model_slot_tables.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refine/dims/slot_tables.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/resolution_file.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/symmetry_constraints.h"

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
  // file names and weighting records, the instrument, range, wavelengths, background points
  // and excluded regions, the phase-in-pattern codes, cells and profile items (Ph_Shift
  // among them) with their d-spacing limits and reflection files, the plot range, the values the resolution file
  // gave, and the pattern's rows of the two refinable arrays with a pattern index.
  if (!Registered(Slot_Kind::Pattern, "Pattern_Header")) {
    Register_Slot_Rows(Slot_Kind::Pattern, "Pattern_Header", m.Head.Pat);
    Register_Slot_Rows(Slot_Kind::Pattern, "Pattern_Files", m.Head.Files);
    Register_Slot_Rows(Slot_Kind::Pattern, "Pattern_Instrument", m.Head.Inst);
    for (std::size_t p = 0; p < m.Phases.size(); ++p) {
      Phase_Record& ph = m.Phases[p];
      const std::string tag = " of phase " + std::to_string(p + 1);
      Register_Slot_Rows(Slot_Kind::Pattern, "Phase_Contribution" + tag, ph.Phase_Contribution);
      Register_Slot_Rows(Slot_Kind::Pattern, "Irf" + tag, ph.Irf);
      Register_Slot_Rows(Slot_Kind::Pattern, "Constrained_Cell" + tag, ph.Constrained_Cell);
      Register_Slot_Rows(Slot_Kind::Pattern, "Phase_Pattern_Items" + tag, ph.Pp);
      Register_Slot_Table(Slot_Kind::Pattern, "Phase_Profile_Items" + tag, lim::NPATT, [p](int to, int from) {
        if (auto& r = Phase_Profile().Phases[p]) r->Pp[static_cast<std::size_t>(to - 1)] = r->Pp[static_cast<std::size_t>(from - 1)];
      });
      Register_Slot_Rows(Slot_Kind::Pattern, "Dlim" + tag, Dlim()[p]);
      Register_Slot_Table(Slot_Kind::Pattern, "Hkl_File_Name" + tag, lim::NPATT, [p](int to, int from) {
        Pattern_File_Names& names = Phase_Command_Data().Phase[p].Hkl_File_Name;
        const std::string name = std::as_const(names)[static_cast<std::size_t>(from - 1)];
        if (!name.empty() || !std::as_const(names)[static_cast<std::size_t>(to - 1)].empty())
          names[static_cast<std::size_t>(to - 1)] = name;
      });
    }
    Register_Slot_Rows(Slot_Kind::Pattern, "Plot_Range", Restraints_Tail().Tail.Plot_Range);
    Register_Slot_Rows(Slot_Kind::Pattern, "Resolution_Data", Resolution_Files().Pat);
    Register_Block(Slot_Kind::Pattern, "Phase_Pattern_Parameters", m.Phase_Pattern_Parameters,
                   static_cast<std::size_t>(lim::NPHT) * lim::MPAR, lim::NPATT);
    Register_Block(Slot_Kind::Pattern, "Pattern_Global_Parameters", m.Pattern_Global_Parameters,
                   static_cast<std::size_t>(lim::NGL), lim::NPATT);
  }

  // Per phase: the phase records (with their per-pattern codes), the cell limits, the
  // symmetry operators and their matrices as given, the profile items, restraints, d-spacing limits, symmetry modes and atom-section settings
  // (cell transformation, vectors in use, rigid-group angles, layer coordinates, the SASH
  // records and local frames of its atoms), and the phase's block of slots in every
  // pattern of Phase_Pattern_Parameters.
  if (!Registered(Slot_Kind::Phase, "Phase_Record")) {
    Register_Slot_Rows(Slot_Kind::Phase, "Phase_Record", m.Phases);
    Register_Slot_Rows(Slot_Kind::Phase, "Cell_Limits", m.Cell_Limit_Table);
    Register_Slot_Table(Slot_Kind::Phase, "Phase_Symmetry", lim::NPHT,
                        [](int to, int from) { Symmetry_Of(to) = Symmetry_Of(from); });
    Register_Slot_Table(Slot_Kind::Phase, "Phase_Profile", lim::NPHT, [](int to, int from) {
      auto& r = Phase_Profile().Phases;
      const auto& source = r[static_cast<std::size_t>(from - 1)];
      r[static_cast<std::size_t>(to - 1)] = source ? std::make_unique<Phase_Profile_Record>(*source) : nullptr;
    });
    Register_Slot_Rows(Slot_Kind::Phase, "Phase_Restraints", Restraints_Tail().Phases);
    Register_Slot_Rows(Slot_Kind::Phase, "Dlim", Dlim());
    Register_Slot_Rows(Slot_Kind::Phase, "Phase_Modes", Mode_Blocks().Phases);
    Atom_Section_State& atoms = Atom_Section_Data();
    Register_Slot_Rows(Slot_Kind::Phase, "Cell_Transformation", atoms.Transform);
    Register_Slot_Rows(Slot_Kind::Phase, "Used_Vector", atoms.Used_Vector);
    Register_Slot_Rows(Slot_Kind::Phase, "Modulation_Vector", atoms.Modulation_Vector);
    Register_Slot_Rows(Slot_Kind::Phase, "Rigid_Radians", atoms.Rigid_Radians);
    Register_Slot_Rows(Slot_Kind::Phase, "Layer_Fractional", atoms.Layer_Fractional);
    Register_Slot_Rows(Slot_Kind::Phase, "Sash_Records", atoms.Sash);
    Register_Slot_Rows(Slot_Kind::Phase, "Local_Frames", atoms.Frames);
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
