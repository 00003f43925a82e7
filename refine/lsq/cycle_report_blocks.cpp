// The atom and Laue blocks as the cycle report reaches them, from the frame the phase
// block settled (structural or magnetic, waves, atom table, level, coordinate scales).
#include <cstdlib>

#include "refine/lsq/atom_report.h"
#include "refine/lsq/cycle_results.h"
#include "refine/lsq/laue_report.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

Atom_Phase_Report From_Frame(const Phase_Report_Frame& f, const std::vector<Slot_Shifts<64>>& shifts) {
  Atom_Phase_Report rep = Atom_Report_From_Model(f.Phase, shifts);
  rep.Atom_Table = f.Table;
  rep.Displacement_Waves = f.Waves;
  rep.Scale = {f.sx, f.sy, f.sz, f.sB};
  if (const auto& mult = Cycle_Report_Hooks().Site_Multiplicity) {
    const int first = Pcr_Model_State().Atom_Offset(f.Phase) + 1;
    for (std::size_t i = 0; i < rep.Atoms.size(); ++i) rep.Atoms[i].Mult = mult(first + static_cast<int>(i));
  }
  return rep;
}

}  // namespace

void Write_Atom_Table_Heads(const Phase_Report_Frame& f) {
  // Called with the listing heads of the phase header; the summary heads follow the counts.
  Write_Atom_Column_Heads(From_Frame(f, {}), {f.Switch.Listing, false, false});
}

void Write_Atom_Blocks(const Phase_Report_Frame& f, const std::vector<Slot_Shifts<64>>& shifts) {
  const Atom_Phase_Report rep = From_Frame(f, shifts);
  const Report_Switches& sw = f.Switch;
  Write_Atom_Column_Heads(rep, {false, sw.Final, false});
  Write_Atom_Positions(rep, sw);
  Write_Displacement_Waves(rep, sw);
  if (!rep.Atom_Table) return;
  if (f.Level == 1 || f.Level == 3 || f.Level == 4 || f.ADP_Trigger) Write_Anisotropic_Block(rep, sw);
  if (f.Level == 3 || f.Level == 4) Write_Form_Factor_Block(rep, sw);
}

void Write_Laue_Globals(int pattern, const Slot_Shifts<300>& sh, const Report_Switches& sw) {
  Write_Laue_Globals_Report(Laue_Report_From_Model(pattern, sh), sw);
}

}  // namespace rivano
