/*
 * Turns one phase into the text input of a structure-drawing program, in one of two layouts chosen
 * by Jvi: 1 lists atoms, operators and centring copies explicitly, while 2 names the space group
 * and adds fixed drawing settings. Drawing_Input_Lines only builds the text, and
 * Write_Drawing_Input sends it to the end-of-run file. Other values of Jvi, or a phase number out
 * of range, give an empty list.
 */
#include "refine/export/drawing_input.h"

#include <algorithm>
#include <cctype>

#include "lib/symmetry/lattice_centring.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/lsq/refined_cell.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {
constexpr int Drawing_Unit = 18;
}  // namespace

std::vector<std::string> Drawing_Input_Lines(int k) {
  std::vector<std::string> o;
  if (k < 1 || k > NPHT) return o;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const Phase_Symmetry& sy = Symmetry_Of(k);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int offset = Pcr_Model_State().Atom_Offset(k);
  // Keeps offset + i within NATS. Parameters are addressed by offset + i, counted from 1, and the
  // atom records by one less.
  const int nat = std::clamp(ph.Nat, 0, NATS - offset);
  const std::string name = ftext::Fixed(ph.Phase_Name, 70);
  const std::string symbol = ftext::Fixed(ph.Space_Group_Symbol, 20);
  const std::array<float, 6> c = Refined_Cell(k, 1);
  const std::string cell = fortio::Format("(A,6F10.4)", "CELL ", c[0], c[1], c[2], c[3], c[4], c[5]);
  // Sets the lattice globals for this phase; the number, letter and count of lattice points read
  // below depend on it.
  Set_Phase_Lattice(ph);
  const int type = gemlat::Current_Lattice_Number;
  const std::string letter = ftext::Fixed(gemlat::Current_Lattice_Letter, 1);
  if (ph.Jvi == 1) {
    o.push_back("TITL " + name);
    o.push_back("Remark: " + symbol);
    o.push_back(cell);
    if (nat == 0) o.emplace_back();
    for (int i = 1; i <= nat; ++i) {
      const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(offset + i - 1)];
      o.push_back(fortio::Format("(A,A6,1X,3F10.5)", "ATOM ", ftext::Fixed(a.Label, 6), ap.V(offset + i, atom_slot::X),
                                 ap.V(offset + i, atom_slot::Y), ap.V(offset + i, atom_slot::Z)));
    }
    const auto& ops = ph.Space_Group.Operators;
    // Falls back on the symmetry record when Nsym is not set, and never runs past the operators
    // stored.
    const int nsym = std::min(ph.Nsym > 0 ? ph.Nsym : static_cast<int>(sy.Ops.size()), static_cast<int>(ops.size()));
    for (int s = 0; s < nsym; ++s) {
      const auto& op = ops[static_cast<std::size_t>(s)];
      std::string l = "SYMM ";
      // Each row gives the translation and then the three rotation terms in 24 characters: x+1/2
      // becomes 0.500000 followed by 1 0 0.
      for (int r = 0; r < 3; ++r)
        l += fortio::Format("(F12.6,3I4)", op.Tr[r], op.Rot[r][0], op.Rot[r][1], op.Rot[r][2]);
      o.push_back(l);
    }
    // The inversion is written as a duplication through the cell centre: an atom at 0.1, 0.2, 0.3
    // gets a copy at 0.9, 0.8, 0.7.
    if (sy.Cen == 2) o.push_back("DUPL  1-X,1-Y,1-Z");
    static const char* Centring[6] = {"X, Y, Z", "X, 1/2+Y, 1/2+Z", "1/2+X, Y, 1/2+Z", "1/2+X, 1/2+Y, Z", "1/2+X, 1/2+Y, 1/2+Z", ""};
    if (gemlat::Current_Num_Lattice > 1) {
      if (type >= 1 && type <= 5) {
        o.push_back(std::string("DUPL ") + Centring[type - 1]);
      } else if (type == 6) {
        o.push_back("DUPL 1/3+X, 2/3+Y, 2/3+Z");
        o.push_back("DUPL 2/3+X, 1/3+Y, 1/3+Z");
      } else if (type == 7) {
        // Face centring needs three copies, which are the A, B and C translations at entries 2 to
        // 4 of the table.
        for (int t = 2; t <= 4; ++t) o.push_back(std::string("DUPL ") + Centring[t - 1]);
      }
    }
    o.push_back("BOX    0.05  0.05  0.05");
    o.push_back("ADD");
    o.push_back("END");
  } else if (ph.Jvi == 2) {
    // The name is padded to 70 characters, so the lattice letter stands in column 79 whatever the
    // length of the name.
    o.push_back("TITL " + name + "   " + letter);
    o.push_back(cell);
    o.push_back("SPGR " + symbol);
    for (const char* s : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                          "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                          "PARA 1 1 1 1 1 1 1 3.3", "END"})
      o.push_back(s);
    for (int i = 1; i <= nat; ++i) {
      // The fixed width of 6 makes the characters tested below exist even for a label of one
      // letter.
      const std::string lab = ftext::Fixed(Pcr_Model_State().Atoms[static_cast<std::size_t>(offset + i - 1)].Label, 6);
      std::string element, number;
      // The first digit splits the label: "O1" gives O and 1, "Fe12" gives Fe and 12. A label with
      // no digit in its second or third place, such as "Ca", takes its first two characters and
      // the number 1.
      if (std::isdigit(static_cast<unsigned char>(lab[1]))) {
        element = lab.substr(0, 1);
        number = lab.substr(1, 3);
      } else if (std::isdigit(static_cast<unsigned char>(lab[2]))) {
        element = lab.substr(0, 2);
        number = lab.substr(2, 2);
      } else {
        element = lab.substr(0, 2);
        number = " 1";
      }
      o.push_back(fortio::Format("(A,1X,A,3F10.5)", element, number, ap.V(offset + i, atom_slot::X),
                                 ap.V(offset + i, atom_slot::Y), ap.V(offset + i, atom_slot::Z)));
    }
  }
  return o;
}

void Write_Drawing_Input(int k) {
  const std::vector<std::string> lines = Drawing_Input_Lines(k);
  if (!Open_End_Of_Run_File(15, 1, k)) return;
  units::Write_Records(Drawing_Unit, lines);
  units::Close(Drawing_Unit);
}

}  // namespace rivano
