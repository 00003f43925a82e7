/*
 * Describes how the symmetry of a phase acts on its atoms. The header prints the phase's group,
 * then the per-atom block reduces the position to the cell, asks the symmetry library for its
 * orbit and its stabilizer, and lists both. These two write to the symmetry file and do so just
 * when Sym is 1; the magnetic group goes to the listing whatever Sym is. Phase and atom numbers
 * count from 1, and the units must be open before the calls.
 */
#include "refine/run/site_symmetry_report.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/atom_sites.h"
#include "refine/run/phase_symmetry_report.h"

namespace rivano {

namespace {

constexpr int kSym = 3;
constexpr int kListing = 7;

void Sym_Line(const std::string& text) { units::Write_Record(kSym, text); }
bool Sym_Wanted() { return Pcr_Model_State().Head.Sym == 1; }
Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }

std::string Codes(int g, std::initializer_list<int> slots) {
  std::string s;
  for (int k : slots) s += fortio::Format("(F8.2)", Pcr_Model_State().Atom_Parameters.C(g, k));
  return s;
}

}  // namespace

void Write_Phase_Site_Symmetry_Header(int p) {
  if (!Sym_Wanted()) return;
  Sym_Line("            --------------------------------");
  Sym_Line(fortio::Format("(A,I3)", "            SYMMETRY INFORMATION ON PHASE:", p));
  Sym_Line("            --------------------------------");
  Write_Phase_Symmetry_Info(p, kSym);
  gemlat::Write_SpaceGroup_Info(Ph(p).Space_Group, kSym, true);
  Sym_Line("       -------------------------------------------------");
  Sym_Line(fortio::Format("(A,I3)", "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:", p));
  Sym_Line("       -------------------------------------------------");
}

void Write_Atom_Site_Symmetry(int p, int g) {
  if (!Sym_Wanted()) return;
  const Pcr_Model& m = Pcr_Model_State();
  const gemlat::Space_Group_Type& spg = Ph(p).Space_Group;
  const Atom_Record& a = m.Atoms[static_cast<std::size_t>(g - 1)];
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  const gemlat::Vec3f x{ap.V(g, atom_slot::X), ap.V(g, atom_slot::Y), ap.V(g, atom_slot::Z)};
  // Orbit and stabilizer are worked out from the reduced position, while the atom line below
  // prints x as given: an atom at -0.25 is reported at -0.25000 and its orbit starts from 0.75000.
  const gemlat::Vec3f xr = gemlat::Reduce_Modulo_Lattice(x);
  int mult = 0, order = 0;
  std::vector<gemlat::Vec3f> orbit, lattice;
  std::vector<int> from, stab;
  // A group that has not been set leaves mult and order at 0, so the atom is reported as general
  // and its orbit has no lines.
  if (spg.Multiplicity > 0) {
    gemlat::Get_Orbit(xr, spg, mult, orbit, &from);
    gemlat::Get_Stabilizer(xr, spg, order, stab, lattice);
  }
  const std::string label(ftext::Trim(a.Label));
  // The multiplicity is the stored one, not mult from above, so it has to be stored for atom g
  // before this call.
  Sym_Line(fortio::Format("(A,A6,A,3F10.5,A,I4)", "  -> Information on Atom: ", ftext::Fixed(a.Label, 6), " at position: ",
                          x[0], x[1], x[2], "  Multiplicity: ", Atom_Site_Data().Mult[static_cast<std::size_t>(g - 1)]));
  if (order < 2) {
    Sym_Line("     The above atom is in a general position (no constraints in atom positions)");
  } else {
    Sym_Line("     List of symmetry operators and symmetry elements of the site point group:");
    // The list starts at 2 because the first entry is taken as the identity; the printed number is
    // the place in the stabilizer, not the operator's number in the group.
    for (int k = 2; k <= order && k <= static_cast<int>(stab.size()); ++k) {
      const int op = stab[static_cast<std::size_t>(k - 1)];
      if (op < 1 || op > static_cast<int>(spg.Operators.size())) continue;
      const gemlat::Sym_Oper_Type& o = spg.Operators[static_cast<std::size_t>(op - 1)];
      // The lattice shift of entry k brings the image back onto the atom itself: a mirror x,y,-z
      // with an atom at z = 0.5 needs 1 added along z.
      gemlat::Vec3f tr = o.Tr;
      if (k - 1 < static_cast<int>(lattice.size()))
        for (int i = 0; i < 3; ++i) tr[static_cast<std::size_t>(i)] += lattice[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i)];
      const std::string text = ftext::Fixed(gemlat::Get_Symop_Text(o.Rot, tr), 40);
      const std::string element = ftext::Fixed(gemlat::Get_Symmetry_Element_From_Text(text), 80);
      Sym_Line(fortio::Format("(A,I2,A,A,2X,A)", "     Operator ", k, ": ", text, std::string(ftext::Trim(element))));
    }
    if (m.Head.Aut) {
      Sym_Line("     Codes for atom coordinates  (Automatic Constraints):" + Codes(g, {1, 2, 3}));
      Sym_Line("     Codes for anisotropic betas (Automatic Constraints):" + Codes(g, {13, 14, 15, 16, 17, 18}));
    }
  }
  Sym_Line("     --> Complete orbit of the atom: " + ftext::Fixed(a.Label, 6));
  for (int k = 1; k <= mult && k <= static_cast<int>(orbit.size()); ++k) {
    const auto& q = orbit[static_cast<std::size_t>(k - 1)];
    std::string symbol;
    // An image with no usable operator number gets op 0 and is printed without a symbol; its
    // coordinates still appear.
    const int op = k - 1 < static_cast<int>(from.size()) ? from[static_cast<std::size_t>(k - 1)] : 0;
    if (op >= 1 && op <= static_cast<int>(spg.Operator_Texts.size()))
      symbol = std::string(ftext::Trim(ftext::Fixed(spg.Operator_Texts[static_cast<std::size_t>(op - 1)], 50)));
    Sym_Line(fortio::Format("(9X,A,A,I3,A,3F10.5,3X,A)", label, "(", k, ")", q[0], q[1], q[2], symbol));
  }
}

void Write_Magnetic_Generated_Group(int p) {
  // The sign of Jbt does not matter here: 1 and -1 both get the group.
  if (std::abs(Ph(p).Jbt) != 1) return;
  units::Write_Record(kListing, "  --------------------------------------------------------------");
  units::Write_Record(kListing, "  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE");
  units::Write_Record(kListing, "  --------------------------------------------------------------");
  gemlat::Write_SpaceGroup_Info(Ph(p).Space_Group, kListing, true);
}

}  // namespace rivano
