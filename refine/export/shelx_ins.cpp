#include "refine/export/shelx_ins.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "lib/cell/cell_conversions.h"
#include "lib/io/shelx_writer.h"
#include "lib/symmetry/lattice_centring.h"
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
#include "refine/reflections/integrated_intensities.h"
#include "refine/model/atom_sites.h"
#include "refine/model/scattering_tables.h"
#include "refine/rigid/rigid_ort_file.h"

namespace rivano {

namespace {

constexpr int Ins_Unit = 21;

void Listing_Line(const std::string& s) {
  if (units::Inquire_Unit(7).opened) units::Write_Record(7, s);
}

// The SYMM operators of a group (centring: the translations of its lattice, the null one
// first): one operator of each coset of the lattice, the identity left out, in the order of
// the group's list; and whether LATT says the centre at the origin. For a list that gives the
// centre at the origin among its operators (Cen 1 with the whole list), one operator of each
// pair related by it is written, so that LATT is positive as for the same group given with
// Cen 2: a SHELX program takes a negative LATT for a group without that centre.
struct Shelx_Operators {
  bool centre_at_origin = false;
  std::vector<int> symm;   // indices into the group's operators
};

Shelx_Operators Shelx_Symmetry(const gemlat::Space_Group_Type& sg, int cen, const std::vector<gemlat::Vec3f>& centring) {
  Shelx_Operators out;
  const int n = std::min(sg.Multiplicity, static_cast<int>(std::min(sg.Operators.size(), sg.Operator_Texts.size())));
  const gemlat::Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  // (R, t) and (R, u) the same modulo the lattice
  auto same = [&](const gemlat::Vec3f& t, const gemlat::Vec3f& u) {
    for (const gemlat::Vec3f& L : centring) {
      float sum = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const float d = t[static_cast<std::size_t>(i)] - u[static_cast<std::size_t>(i)] + L[static_cast<std::size_t>(i)];
        sum += std::fabs(d - std::round(d));
      }
      if (sum < 0.0006f) return true;
    }
    return false;
  };
  bool origin = cen == 2;
  for (int i = 0; i < n; ++i)
    if (sg.Operators[static_cast<std::size_t>(i)].Rot == minus && same(sg.Operators[static_cast<std::size_t>(i)].Tr, {}))
      origin = true;
  out.centre_at_origin = origin;
  std::vector<gemlat::Sym_Oper_Type> kept{{one, gemlat::Vec3f{}}};
  for (int i = 0; i < n; ++i) {
    const gemlat::Sym_Oper_Type& o = sg.Operators[static_cast<std::size_t>(i)];
    bool known = false;
    for (const gemlat::Sym_Oper_Type& k : kept) {
      if (k.Rot == o.Rot && same(k.Tr, o.Tr)) known = true;
      if (origin) {
        gemlat::Mat3i r = k.Rot;
        for (auto& row : r)
          for (int& x : row) x = -x;
        if (r == o.Rot && same({-k.Tr[0], -k.Tr[1], -k.Tr[2]}, o.Tr)) known = true;
      }
    }
    if (known) continue;
    kept.push_back(o);
    out.symm.push_back(i);
  }
  return out;
}

}  // namespace

int Formula_Units(const std::vector<int>& counts) {
  int z = 0;
  for (int c : counts)
    if (c > 0) z = std::gcd(z, c);
  return std::max(z, 1);
}

std::vector<std::string> Shelx_Ins_Lines(int n) {
  std::vector<std::string> o;
  n = std::clamp(n, 1, NPATT);
  const auto& h = pcr::H();
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  const Phase_Symmetry& sy = Symmetry_Of(1);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int nat = std::clamp(ph.Nat, 0, NATS.Value());

  std::string title = h.Title;
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  o.push_back("TITL " + ftext::Trimmed(title));
  const int irf = ph.Irf[static_cast<std::size_t>(n - 1)];
  const float lambda = std::abs(irf) == 4 || h.Cry == 4 ? Integrated_Intensities()(1, n).Lambda : pcr::Inst(n).Lambda[0];
  const gemlat::Cell_Type cell = Cif_Cell(1, n);
  o.push_back(fortio::Format("(A,F8.4,6F10.4)", "CELL ", lambda, cell.Lengths[0], cell.Lengths[1], cell.Lengths[2],
                             cell.Angles[0], cell.Angles[1], cell.Angles[2]));
  const std::size_t zerr = o.size();   // filled once the cell content is known
  o.emplace_back();

  Set_Phase_Lattice(ph);
  static constexpr int Shelx_Lattice[8] = {1, 5, 6, 7, 2, 3, 4, 1};   // P A B C I R F, then any other
  int code = gemlat::Current_Lattice_Number;
  if (code < 1 || code > 7) {
    Listing_Line(" => SHELX file: the lattice of " + ftext::Trimmed(ph.Space_Group_Symbol) +
                 " has no SHELX number; LATT 1 is written");
    code = 8;
  }
  const int points = code == 8 ? 1 : std::max(gemlat::Current_Num_Lattice, 1);
  const int cen = sy.Cen;
  const auto& sg = ph.Space_Group;
  const int nsym = ph.Nsym > 0 ? ph.Nsym : static_cast<int>(sy.Ops.size());
  std::vector<gemlat::Vec3f> centring{gemlat::Vec3f{}};
  for (int L = 1; L < points && L < static_cast<int>(gemlat::Current_Lattice_Vectors.size()); ++L)
    centring.push_back(gemlat::Current_Lattice_Vectors[static_cast<std::size_t>(L)]);
  const Shelx_Operators ops = Shelx_Symmetry(sg, cen, centring);
  o.push_back(fortio::Format("(A,I3)", "LATT ", ops.centre_at_origin ? Shelx_Lattice[code - 1] : -Shelx_Lattice[code - 1]));
  for (int i : ops.symm) o.push_back("SYMM " + ftext::Fixed(sg.Operator_Texts[static_cast<std::size_t>(i)], 50));

  // SFAC and UNIT: a count per species number (slots for every species of a pattern).
  std::array<float, Max_Species + 1> count{};
  std::vector<int> seen;
  std::string sfac = "SFAC";
  auto& tab = Scattering_Species_Table();
  const Scattering_Species_Pattern& spp = tab(n);
  auto species = [&](int i) {
    return std::abs(tab.Scattering_Species[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(n - 1)]);
  };
  for (int i = 1; i <= nat; ++i) {
    const int s = species(i);
    if (s < 1 || s > Max_Species) continue;
    count[static_cast<std::size_t>(s)] += static_cast<float>(cen * points * nsym) * ap.V(i, atom_slot::Occ);
    if (std::find(seen.begin(), seen.end(), s) == seen.end()) {
      seen.push_back(s);
      // Element symbols as SHELX programs print them (Ti, not ti or TI).
      std::string name = ftext::Fixed(spp.Name[static_cast<std::size_t>(s - 1)], 4);
      for (std::size_t c = 0; c < name.size(); ++c)
        name[c] = static_cast<char>(c == 0 ? std::toupper(static_cast<unsigned char>(name[c]))
                                           : std::tolower(static_cast<unsigned char>(name[c])));
      sfac = ftext::Fixed(ftext::Trimmed(sfac) + "  " + name, 80);
    }
  }
  // A neutron pattern: the SHELX program takes neutron scattering lengths for the species.
  const int jtyp = ph.Pp[static_cast<std::size_t>(n - 1)].Jtyp;
  if (!(jtyp == 0 || jtyp == 2 || jtyp == 4)) o.push_back("NEUT");
  o.push_back(ftext::Trimmed(sfac));
  std::string unit = "UNIT ";
  std::vector<int> units_of_cell;
  for (std::size_t k = 1; k <= seen.size(); ++k) {
    const float c = count[k];
    // The atoms of a species in the cell, to the nearest count: occupancies typed to five
    // decimals (12 x 0.08333) give a count a little below the whole one.
    const int u = std::isfinite(c) ? static_cast<int>(std::lround(std::clamp(c, -999.0f, 9999.0f))) : 0;
    unit += fortio::Format("(I4)", u);
    units_of_cell.push_back(static_cast<int>(std::lround(std::isfinite(c) ? std::clamp(c, 0.0f, 9999.0f) : 0.0f)));
  }
  o.push_back(unit);
  // ZERR: the number of formula units in the cell (the largest common divisor of the atoms of
  // each species in it) and the deviations of the refined cell.
  const std::array<float, 6> sc = Cif_Cell_Sigmas(1, n);
  o[zerr] = fortio::Format("(A,I4,6F10.6)", "ZERR ", Formula_Units(units_of_cell), sc[0], sc[1], sc[2], sc[3], sc[4],
                           sc[5]);
  // HKLF ends the instructions a SHELX program reads: it goes after the atoms, so that they
  // are read at all.
  for (const char* s : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                        "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
    o.push_back(s);

  // The sof of SHELX is the control file's occupancy, the share of the general position
  // (the chemical occupancy of the CIF times the site's multiplicity over the group's), with
  // the digits the chemical occupancy needs.
  const int multip = std::max(sg.Multiplicity, 1);
  const bool iso_only = std::abs(ph.Jbt) == 4;
  for (int i = 1; i <= nat; ++i) {
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    // The SFAC number of the atom: the magnitude of its species number (an object atom
    // holds its species negated).
    const int stored = species(i);
    const int mult = Atom_Site_Data().Mult[static_cast<std::size_t>(i - 1)];
    const std::string sof =
        gemlat::Shelx_Sof_Field(ap.V(i, atom_slot::Occ), mult > 0 ? static_cast<double>(multip) / mult : 1.0);
    const std::string head = ftext::Fixed(a.Label, 6) + " " + fortio::Format("(I2)", stored) + " ";
    // An atom of a TLS group of a rigid phase has the anisotropic U its group gives it at its
    // place, as in the CIF (its Biso is no part of the model: a U of 0 was written once); an
    // anisotropic atom the U of its betas and its Biso together, as the CIF has it.
    const bool tls = iso_only && Rigid_Tls_Group_Of(i) != 0;
    if ((a.N_t == 2 && !iso_only) || tls) {
      const gemlat::Tensor6 u = Cif_Atom_Displacement(i, cell, 1).Uij;
      o.push_back(head + fortio::Format("(3F12.5)", ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)) +
                  sof + fortio::Format("(2F12.5,A)", u[0], u[1], " = "));
      o.push_back("          " + fortio::Format("(4F12.5)", u[2], u[5], u[4], u[3]));
    } else {
      o.push_back(head + fortio::Format("(3F12.5)", ap.V(i, atom_slot::X), ap.V(i, atom_slot::Y), ap.V(i, atom_slot::Z)) +
                  sof + fortio::Format("(F12.5)", ap.V(i, atom_slot::Biso) / 78.95683f));
    }
  }
  // SHELX reads the reflections of CODE.ins from CODE.hkl; the run writes them to the Fourier
  // file of the pattern.
  o.push_back("REM  h, k, l, F, sigma(F) for HKLF 3: " + Run_File_Name(n, ".fou") + " (read it as " +
              ftext::Trimmed(Pcr_Context().Code) + ".hkl)");
  o.push_back("HKLF 3");
  o.push_back("END  ");
  return o;
}

void Write_Shelx_Ins(int n) {
  const std::vector<std::string> lines = Shelx_Ins_Lines(n);
  if (!Open_End_Of_Run_File(17, 0)) return;
  units::Write_Records(Ins_Unit, lines);
  units::Close(Ins_Unit);
}

}  // namespace rivano
