/*
 * Builds the text inputs of two density programs from the title, cell, symmetry and cell content
 * of phase 1, and writes each through the end-of-run file options. The two public line builders
 * share the helpers for the title, cell, composition and symmetry, so both files describe the same
 * crystal. They are also linked by name: the first asks for its density in superflip.xplor, and
 * the second reads that file. Pattern n selects the cell and the species, and is clamped to
 * 1..NPATT before use.
 */
#include "refine/export/charge_flipping_inputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/symmetry/lattice_centring.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/output/cif_values.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/model/scattering_tables.h"

namespace rivano {

namespace {

constexpr int Superflip_Unit = 31, Edma_Unit = 32;

std::string Title_Line() {
  std::string title = pcr::H().Title;
  // Drops a leading "COMM" keyword, so that only the title text follows "title".
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  return "title " + ftext::Trimmed(title);
}

std::string Cell_Line(int n) {
  const gemlat::Cell_Type c = Cif_Cell(1, n);
  return fortio::Format("(A,6F10.4)", "cell ", c.Lengths[0], c.Lengths[1], c.Lengths[2], c.Angles[0], c.Angles[1], c.Angles[2]);
}

// The cell content: per species of pattern n the atoms of the cell, in order of first
// appearance (slots for every species a pattern can hold).
std::string Composition_Line(int n) {
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, NATS.Value());
  // Fills the current lattice globals; it must come before Current_Num_Lattice is read, or the
  // centring would be that of whichever phase was set last.
  Set_Phase_Lattice(ph);
  const int points = std::max(gemlat::Current_Num_Lattice, 1);
  const int nsym = ph.Nsym > 0 ? ph.Nsym : static_cast<int>(Symmetry_Of(1).Ops.size());
  const int cen = Symmetry_Of(1).Cen;
  // One slot more than the species, so that the species number, counted from 1, is the index and
  // slot 0 stays unused.
  std::array<float, Max_Species + 1> count{};
  std::array<std::string, Max_Species + 1> element;
  std::vector<int> seen;
  auto& tab = Scattering_Species_Table();
  for (int i = 1; i <= nat; ++i) {
    // The sign of the species number is ignored, and atoms whose number is out of range add
    // nothing to the content.
    const int s = std::abs(tab.Scattering_Species[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(n - 1)]);
    if (s < 1 || s > Max_Species) continue;
    // The occupancy is scaled by the centre factor, the lattice points and the operators: with cen
    // 2, 4 points and 24 operators the factor is 192, so an occupancy of 0.02083 adds about 4
    // atoms.
    count[static_cast<std::size_t>(s)] += static_cast<float>(cen * points * nsym) * ap.V(i, atom_slot::Occ);
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    std::string name = ftext::Lower(ftext::Fixed(tab(n).Name[static_cast<std::size_t>(s - 1)], 4));
    // The name is lowered first, then its first letter raised, so "FE" becomes "Fe" and "O" stays
    // "O".
    const bool one = ftext::Len_Trim(name) <= 1;
    for (std::size_t c = 0; c < name.size(); ++c)
      if (c == 0 || one) name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[c])));
    element[static_cast<std::size_t>(s)] = ftext::Trimmed(name);
  }
  std::string comp;
  for (std::size_t j = 1; j <= seen.size(); ++j) {
    const float c = count[j];
    // To the nearest count: occupancies typed to five decimals (12 x 0.08333) give a count a
    // little below the whole one.
    const int ic = std::isfinite(c) ? static_cast<int>(std::lround(std::clamp(c, -999.0f, 9999.0f))) : 0;
    comp += "  " + element[j] + std::to_string(ic);
  }
  // Without any counted species the line starts with "#", like the other comment lines of the
  // file, and leaves the cell content to be filled in by hand.
  if (comp.empty()) return "#composition C62 H46 N14 (cell content !)";
  return "composition " + comp;
}

void Symmetry_Block(std::vector<std::string>& o) {
  const auto& sg = Pcr_Model_State().Phases[0].Space_Group;
  o.push_back("symmetry");
  const int m = std::min(sg.Multiplicity, static_cast<int>(sg.Operator_Texts.size()));
  for (int i = 0; i < m; ++i) {
    // The commas become two blanks, so "x,y,z" is written as "x  y  z", one component per field.
    std::string b = ftext::Fixed(ftext::Trimmed(ftext::Adjustl(sg.Operator_Texts[static_cast<std::size_t>(i)])), 48);
    std::string warning;
    gemlat::Replace_Substring(b, ",", "  ", warning);   // the buffer keeps its 48 characters
    o.push_back(b);
  }
  o.push_back("endsymmetry");
}

std::string Space_Group_Line() {
  return "# Space group  " + ftext::Trimmed(ftext::Adjustl(Pcr_Model_State().Phases[0].Space_Group.HM_Symbol));
}

void Write_Lines(int option, int unit, const std::vector<std::string>& lines) {
  // The option decides which file is opened, while the records go to the given unit; the two must
  // therefore stay paired. When the opening fails nothing is written.
  if (!Open_End_Of_Run_File(option, 0)) return;
  units::Write_Records(unit, lines);
  units::Close(unit);
}

}  // namespace

std::vector<std::string> Superflip_Input_Lines(int n) {
  n = std::clamp(n, 1, NPATT);
  std::vector<std::string> o = {"# Superflip input file from Rivano", "", Title_Line(), "perform CF", "terminal yes",
                                "# keywords describing the file output", "", "outputfile superflip.xplor",
                                "outputformat xplor", "", "# keywords describing crystallographic data", "", "dimension 3",
                                "realdimension 3", "voxel  AUTO", Cell_Line(n), "", Space_Group_Line(), ""};
  Symmetry_Block(o);
  for (const char* s : {"", "# keywords influencing the algorithm", "", "derivesymmetry yes", "searchsymmetry average",
                        "delta AUTO", "weakratio   0.00", "biso        2.500", "randomseed  AUTO", "maxcycles 10000",
                        "normalize no"})
    o.push_back(s);
  o.push_back(Composition_Line(n));
  for (const char* s : {"polish yes", "coverage yes", "convergencemode normal       0.80", "expandedlog no", "bestdensities 1",
                        "repeatmode  1", "", "# Reflection list, as intensities (F**2)", "", "dataformat shelx"})
    o.push_back(s);
  o.push_back("fbegin  " + ftext::Trimmed(Pcr_Context().Code) + ".fou");
  o.push_back("endf");
  return o;
}

std::vector<std::string> Edma_Input_Lines(int n) {
  n = std::clamp(n, 1, NPATT);
  std::vector<std::string> o = {"# EDMA input file from Rivano", "", Title_Line(), "# keywords describing the file output", "",
                                "inputfile superflip.xplor", "outputbase superflip", "export edma.ins", "centerofcharge yes",
                                Composition_Line(n), "numberofatoms composition", "plimit 1.5 sigma", "",
                                "# keywords describing crystallographic data", Cell_Line(n), "", Space_Group_Line(), ""};
  Symmetry_Block(o);
  return o;
}

// The lines are built as an argument, before the file is opened, so the lattice globals are set
// even when no file results.
void Write_Superflip_Input(int n) { Write_Lines(25, Superflip_Unit, Superflip_Input_Lines(n)); }

void Write_Edma_Input(int n) { Write_Lines(26, Edma_Unit, Edma_Input_Lines(n)); }

}  // namespace rivano
