/*
 * Builds the magnetic CIF of one phase as a list of lines and hands them to the record writer
 * under the name given. Magnetic_Cif_Lines goes straight down the file: citation and group items,
 * cell, operators, centrings, atom sites, anisotropic displacements and moments. Groups and
 * operators come from the phase's magnetic group, the site occupancies from the atom parameter
 * table, and the moments from either that table or the magnetisation store, depending on the phase
 * type. Magnetic atoms are counted in atom order to find their entry in the store, so that order
 * must match the one in which it is filled.
 */
#include "refine/export/magnetic_cif.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/output/cif_values.h"
#include "refine/export/structure_cif.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/model/atom_sites.h"

namespace rivano {

namespace {

constexpr int Cif_Unit = 61;

// Marks an operator as a pure translation: its rotation part is exactly the unit matrix.
bool Identity(const gemlat::Mat3i& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (r[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

}  // namespace

// A phase number out of range gives an empty list, while the pattern number is brought into range
// instead.
std::vector<std::string> Magnetic_Cif_Lines(int k, int n) {
  std::vector<std::string> o;
  if (k < 1 || k > NPHT) return o;
  n = std::clamp(n, 1, NPATT);
  Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const gemlat::Magnetic_Space_Group_Type& mg = Symmetry_Of(k).Magnetic_Group;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int first = Pcr_Model_State().Atom_Offset(k);
  // Atom j of the phase is row first + j of the common table, so the count is cut where that table
  // ends.
  const int nat = std::clamp(ph.Nat, 0, NATS - first);

  o.push_back(std::string(78, '#'));
  o.push_back("###      Rivano-generated mCIF output file  (version: March 2017)        ###");
  o.push_back(std::string(78, '#'));
  o.push_back(" ");
  o.push_back("# Please notify any error or suggestion to: ");
  o.push_back("#           the maintainers of the Rivano Suite (see the suite's documentation)");
  o.push_back("# Improvements will be progressively added as needed.");
  o.push_back(" ");
  // One data block, named after the phase: a bare "data_" line is no CIF, and an empty
  // global block ahead of it is refused by some readers.
  o.push_back("data_" + Cif_Block_Codes(k).back());
  for (const char* s : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?", "loop_",
                        "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                        "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?", "_magn_diffrn_temperature  ?",
                        "_exptl_crystal_magnetic_properties_details", ";", ";", "_active_magnetic_irreps_details", ";", ";",
                        " ", "_magnetic_space_group_standard_setting  'no'"})
    o.push_back(s);
  o.push_back("_parent_space_group_name_H-M  \"" + ftext::Trimmed(gemlat::Remove_Blanks(mg.Parent_Symbol)) + "\"");
  o.push_back(fortio::Format("(A,I3)", "_parent_space_group.IT_number  ", mg.Parent_Number));
  o.push_back("");
  o.push_back("_space_group.magn_number_BNS " + ftext::Trimmed_Both(mg.BNS_Number));
  o.push_back("_space_group.magn_name_BNS   " + ftext::Trimmed(gemlat::Remove_Blanks(mg.BNS_Symbol)));
  o.push_back("_magnetic_space_group.transform_from_parent_Pp_abc  '" + ftext::Trimmed_Both(mg.Trn_From_Parent) + "'");
  o.push_back("_magnetic_space_group.transform_to_standard_Pp_abc  '" + ftext::Trimmed_Both(mg.Trn_To_Standard) + "'");
  o.push_back("_space_group.magn_number_OG  ?");
  o.push_back("_space_group.magn_name_OG    ?");
  o.push_back("");
  o.push_back("");

  const std::array<std::string, 6> cell = Cif_Cell_Texts(k, n, true);
  const char* names[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                          "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  for (int j = 0; j < 6; ++j) o.push_back(names[j] + ftext::Trimmed_Both(cell[static_cast<std::size_t>(j)]));
  o.push_back("");
  o.push_back("");

  // The least of Multip and the lengths of the three tables, so one index is valid in all of them
  // below.
  const int nops = std::min({mg.Multip, static_cast<int>(mg.Symop_Text.size()), static_cast<int>(mg.Sym_Ops.size()),
                             static_cast<int>(mg.Msym_Ops.size())});
  // The operators before any centring: with Num_Ops 4 the first 4 rows of the table, or the first
  // 8 when Centred is 2. The rows from nred on are left to the centring loop.
  const int nred = std::clamp(mg.Centred == 2 ? 2 * mg.Num_Ops : mg.Num_Ops, 0, nops);
  // Time reversal goes out as a last field after the operator: "x,y,z" with a positive Phase
  // becomes "x,y,z,+1", and any other Phase gives -1.
  auto sign = [&mg](int i) { return mg.Msym_Ops[static_cast<std::size_t>(i)].Phase > 0.0f ? std::string(",+1") : std::string(",-1"); };
  o.push_back("loop_");
  o.push_back("    _space_group_symop_magn_operation.id");
  o.push_back("    _space_group_symop_magn_operation.xyz");
  for (int i = 0; i < nred; ++i)
    o.push_back(fortio::Format("(I4,A)", i + 1,
                               "  " + ftext::Trimmed_Both(mg.Symop_Text[static_cast<std::size_t>(i)]) + sign(i)));
  if ((mg.Num_Lat > 1 || mg.Num_aLat > 0) && nops >= 1) {
    o.push_back("");
    o.push_back("loop_");
    o.push_back("    _space_group_symop_magn_centering.id");
    o.push_back("    _space_group_symop_magn_centering.xyz");
    // The first operator opens the list as centring 1 with a fixed +1; the loop below numbers on
    // from 2.
    o.push_back(fortio::Format("(I4,A)", 1, "  " + ftext::Trimmed_Both(mg.Symop_Text[0]) + ",+1"));
    int c = 1;
    for (int i = nred; i < nops; ++i) {
      // The rows past nred can also hold products of operators and centrings; those with a unit
      // rotation are the centrings themselves. With nred 4 and nops 8, rows 5 to 8 are searched,
      // and the first centring found among them gets id 2.
      if (!Identity(mg.Sym_Ops[static_cast<std::size_t>(i)].Rot)) continue;
      ++c;
      o.push_back(fortio::Format("(I4,A)", c,
                                 "  " + ftext::Trimmed_Both(mg.Symop_Text[static_cast<std::size_t>(i)]) + sign(i)));
    }
  }

  o.push_back("");
  o.push_back("loop_");
  for (const char* s : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                        "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy", "_atom_site_adp_type"})
    o.push_back(std::string("    ") + s);
  const gemlat::Cell_Type cc = Cif_Cell(k, n);
  const int multip = std::max(mg.Multip, 1);
  // Rows are gathered while the atom sites are written, because the anisotropic loop can only
  // start once that loop has ended.
  struct Aniso_Row {
    std::string label, symbol;
    gemlat::Tensor6 u{}, su{};
  };
  std::vector<Aniso_Row> aniso;
  bool any_aniso = false;
  for (int j = 1; j <= nat; ++j) {
    const int i = first + j;
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    const int mult = Atom_Site_Data().Mult[static_cast<std::size_t>(i - 1)];
    // The share of the general multiplicity: a site of 4 in a group of 16 gives f = 0.25, and an
    // Occ of 0.25 is written as 1. A multiplicity of 0 leaves f at 1 and Occ undivided.
    const float f = mult > 0 ? static_cast<float>(mult) / static_cast<float>(multip) : 1.0f;
    // The chemical occupancy of the site, as the readers of the file take it.
    float occ = ap.V(i, atom_slot::Occ) / f;
    // [bound: cif-occupancy]
    if (std::abs(occ - 1.0f) <= 0.001f) occ = 1.0f;
    const int c5 = ap.N(i, atom_slot::Occ);
    // The sigma is divided by the same f as the occupancy, or the two would be on different
    // scales; a code of 0 gives a sigma of 0.
    const float socc = c5 != 0 ? Cif_Item_Sigma(c5, ap.C(i, atom_slot::Occ)) / f : 0.0f;
    const std::string symbol = Cif_Type_Symbol(a, true);
    std::string row = " " + ftext::Trimmed_Both(a.Label) + " " + ftext::Trimmed_Both(symbol);
    for (const std::string& x : Cif_Coordinate_Texts(k, i)) row += " " + ftext::Trimmed_Both(x);
    const Cif_Displacement d = Cif_Atom_Displacement(i, cc);
    // An atom whose displacement type is "." has its U written as unknown.
    row += " " + (d.Adp == "." ? std::string("?") : ftext::Trimmed_Both(Cif_Value_Text(d.U, d.Sigma)));
    row += " " + ftext::Trimmed_Both(Cif_Value_Text(occ, socc)) + " " + d.Adp;
    for (std::string& part : Cif_Row_Lines(ftext::Trimmed(row))) o.push_back(std::move(part));
    if (d.Adp == "Uani") {
      any_aniso = true;
      if (a.N_t != 5) aniso.push_back({ftext::Trimmed_Both(a.Label), symbol, d.Uij, d.Sij});
    }
  }
  if (any_aniso) {
    o.push_back(" ");
    o.push_back("loop_");
    o.push_back("    _atom_site_aniso_label ");
    for (const char* s : {"11", "22", "33", "12", "13", "23"}) o.push_back(std::string("    _atom_site_aniso_U_") + s + "  ");
    o.push_back("    _atom_site_aniso_type_symbol");
    for (const Aniso_Row& r : aniso) {
      std::string row = " " + r.label;
      // The six components are written in index order under the headings 11, 22, 33, 12, 13, 23,
      // so the tensor has to keep that order.
      for (int j = 0; j < 6; ++j)
        row += " " +
               ftext::Trimmed_Both(Cif_Value_Text(r.u[static_cast<std::size_t>(j)], r.su[static_cast<std::size_t>(j)]));
      o.push_back(row + "  " + r.symbol);
    }
  }

  o.push_back(" ");
  o.push_back("");
  o.push_back("loop_");
  o.push_back("    _atom_site_moment.label");
  o.push_back("    _atom_site_moment.crystalaxis_x");
  o.push_back("    _atom_site_moment.crystalaxis_y");
  o.push_back("    _atom_site_moment.crystalaxis_z");
  // Counts magnetic atoms, not atoms: with N_t 1, 0 and 3 the first and third atom take entries 1
  // and 2 of the store.
  int m = 0;
  for (int j = 1; j <= nat; ++j) {
    const int i = first + j;
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    if (a.N_t != 1 && a.N_t != 3) continue;
    ++m;
    std::string row = " " + ftext::Trimmed_Both(a.Label);
    // Jbt 10 keeps the moment as three parameters of the atom, each with its own code and sigma;
    // other types read the values stored for the phase.
    if (ph.Jbt == 10) {
      for (int s = atom_slot::Moment; s <= atom_slot::Moment + 2; ++s) {
        const int code = ap.N(i, s);
        row += " " + ftext::Trimmed_Both(Cif_Value_Text(ap.V(i, s), code != 0 ? Cif_Item_Sigma(code, ap.C(i, s)) : 0.0f));
      }
    } else if (m <= Max_Magnetisation_Atoms) {
      const Magnetisation_Entry& e = Magnetisation_Store(k, m);
      for (int s = 0; s < 3; ++s) {
        // A sigma of 1.0e-4 or less is written as 0.
        const float sg = e.Sigma[static_cast<std::size_t>(s)];
        row += " " + ftext::Trimmed_Both(Cif_Value_Text(e.M[static_cast<std::size_t>(s)], sg > 1.0e-4f ? sg : 0.0f));
      }
    } else {
      // The moment table holds the first magnetic atoms only: the others have no moment to
      // write and stay unknown.
      row += " ? ? ?";
      // Reported once, at the first atom past the limit.
      if (m == Max_Magnetisation_Atoms + 1 && units::Inquire_Unit(7).opened)
        units::Write_Record(7, " => Phase " + std::to_string(k) + ": the moments of the magnetic atoms beyond " +
                                   std::to_string(Max_Magnetisation_Atoms) + " are not known and are written as ?");
    }
    o.push_back(row);
  }
  o.push_back("");
  return o;
}

void Write_Magnetic_Cif(const std::string& name, int k, int n) {
  const std::vector<std::string> lines = Magnetic_Cif_Lines(k, n);
  Write_Record_File_On(Cif_Unit, name, lines, "magnetic CIF");
}

}  // namespace rivano
