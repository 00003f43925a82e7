/*
 * Carries one bond-valence run from the name of the input to the exit status. The structure is
 * read first, then unreadable parameter lines and an excessive distance estimate are refused, and
 * after that the listing is opened on unit Lst. Distances come next, then the atom set with its
 * species and parameter tables, and last the sums or the map that use them. The library steps
 * report failure through shared gemlat flags, cleared beforehand and tested afterwards. An early
 * failure stops the run in Fatal, while one from the sums or the map is remembered until the
 * closing lines are written.
 */
#include "tools/valorac/valorac_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "lib/cell/atom_report.h"
#include "lib/cell/cell_io.h"
#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/io/cif_writers.h"
#include "lib/io/gmx_writer.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/tables/bond_valence_tables.h"
#include "lib/tables/chemical_tables.h"
#include "platform/os/command_line.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "tools/valorac/bv_instructions.h"
#include "tools/valorac/percolation.h"
#include "tools/valorac/polyhedra.h"
#include "tools/valorac/vesta_file.h"

namespace valorac {

namespace {

// Unit of the listing. The other units in use are 5 for the keyboard, 6 for the screen, 2 for the
// generated structure files and 3 for restraints, so a new file needs another number.
constexpr int Lst = 1;

// Right-justified fixed notation in exactly w columns. A number too wide becomes asterisks instead
// of shifting the columns after it: F(12345.678, 8, 3) needs nine characters and gives eight
// asterisks.
std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : s;
}
// Pads to w columns but, unlike F, lets a wider number through whole: I(12345, 3) gives 12345.
std::string I(int v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", w, v);
  return b;
}
std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }

void Scr(const std::string& s) { units::Write_Record(6, s); }
// Drops the line while the listing is not open, so callers need not test the unit themselves.
void Lis(const std::string& s) {
  if (units::Inquire_Unit(Lst).opened) units::Write_Record(Lst, s);
}
void Both(const std::string& s) {
  Lis(s);
  Scr(s);
}

// The Morse parameters of every cation-anion pair of an energy landscape, on the listing.
void Write_BVEL_Parameters(const gemlat::BVS_Atom_Set_Type& set, bool soft) {
  Lis("");
  Lis(" Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]");
  Lis("   (data read from internal table, provided by the user or calculated from softBVS parameters)");
  Lis("");
  if (soft) {
    Lis(" Morse parameters D0 and Rmin calculated from softBVS parameters");
    Lis("");
  }
  // Lis would drop the lines anyway, but Write_BV_Radius_Line below is handed the unit directly.
  if (!units::Inquire_Unit(Lst).opened) return;
  auto A4 = [](const std::string& s) { return ftext::Fixed(s, 4); };
  // The species list holds the cations first and the anions after them. With two cations and one
  // anion, i takes 1 and 2 while j takes 3, which gives two pairs.
  for (int i = 1; i <= set.N_Cations; ++i)
    for (int j = set.N_Cations + 1; j <= set.N_Cations + set.N_Anions; ++j) {
      // The loops count from 1, as the printed numbers and Write_BV_Radius_Line do, while the
      // tables count from 0: the pair 1, 3 is read at [0], [2].
      const std::size_t r = static_cast<std::size_t>(i - 1), c = static_cast<std::size_t>(j - 1);
      Lis("   Type" + I(i, 3) + ": " + A4(set.Species[r]) + " with type" + I(j, 3) + ": " + A4(set.Species[c]) +
          "    D0  =" + F(gemlat::BVEL_D0(r, c), 9, 5) + "       Rmin =" + F(gemlat::BVEL_Rmin(r, c), 9, 5) +
          "  Alpha =" + F(gemlat::BVEL_Alpha(r, c), 9, 5));
      Lis("  Av. Coord.=" + F(gemlat::BVEL_Nc(r, c), 9, 5) + "    R0  =" + F(gemlat::BVEL_R0(r, c), 9, 5) +
          "   R-cutoff =" + F(gemlat::BVEL_Rcut(r, c), 9, 5));
      Lis("   => Reference: " + T(gemlat::BV_Reference_Text(gemlat::BV_Pair_Ref(r, c))));
      gemlat::Write_BV_Radius_Line(Lst, set, i, j);
      Lis("");
    }
}

// The end of a failed run: what failed on standard error too, status 1.
[[noreturn]] void Fatal(const std::string& what) {
  // Flushes the screen first, so that its messages come out ahead of the line on standard error.
  units::Flush(6);
  osys::Error_Line("valorac", what);
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

const char* const Banner[] = {
    "                      ==============================",
    "                      ====== PROGRAM VALORAC ======",
    "                      ==============================",
    "    ***********************************************************************",
    "    * Distances, angles and Bond-Valence Sums from  *.gmx or *.cif files  *",
    "    *     Calculation of BVS and Bond-Valence Energy Landscape maps       *",
    "    ***********************************************************************",
    "                     (Rivano Suite bond-valence programs, version: June 2017 )"};

void Write_Banner(int unit) {
  units::Write_Record(unit, "");
  units::Write_Record(unit, "");
  for (const char* l : Banner) units::Write_Record(unit, l);
  units::Write_Record(unit, "");
}

}  // namespace

// Multiplies the atoms of the asymmetric unit by the mean number of cell atoms in a sphere of
// radius dmax. With 4 such atoms, 40 atoms in a cell of 400 cubic angstroms and dmax 4, the
// density is 0.1, the sphere holds 26.8 atoms and the result is about 107.
double Expected_Distances(const gemlat::Cell_Type& cell, const gemlat::Space_Group_Type& spg,
                          const gemlat::Atom_List_Type& atoms, float dmax, double* in_cell) {
  const int n = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  double cell_atoms = 0.0;
  for (int i = 0; i < n; ++i) {
    // An atom whose multiplicity is not set counts as a general position, and as at least one
    // atom.
    const int m = atoms.Atoms[static_cast<std::size_t>(i)].Mult;
    cell_atoms += m > 0 ? m : std::max(spg.Multiplicity, 1);
  }
  // Stored ahead of the volume test, so the caller gets the atom count even when the function
  // returns zero.
  if (in_cell) *in_cell = cell_atoms;
  const double v = cell.Direct_Volume;
  const double d = std::max(0.0f, dmax);
  // Written as a negation so that a volume that is not a number also returns zero, as a zero or
  // negative one does.
  if (!(v > 0.0)) return 0.0;
  return static_cast<double>(n) * cell_atoms * (4.0 / 3.0 * 3.141592653589793) * d * d * d / v;
}

void Valorac_Main(const std::vector<std::string>& args) {
  gemlat::Set_Math_Tolerance(0.001f);
  std::string code;
  if (!args.empty()) {
    code = args[0];
  } else {
    Write_Banner(6);
    units::Write_Partial(6, " => Code of the file xx.gmx(cif) (give xx): ");
    std::string line;
    // A failed read, such as the end of input, is treated as an empty answer and leads to the
    // usage error below.
    if (units::Read_Record(5, line) != 0) line.clear();
    code = line;
  }
  code = T(ftext::Adjustl(code));
  if (code.empty()) {
    units::Flush(6);
    osys::Usage_Error("valorac", "no input file given");
    osys::Stop_Program({}, osys::Stop_Kind::Usage);
  }
  // Cuts at the first place the extension occurs, so abc.gmx and abc.cif both become abc. The
  // extension typed does not choose the file: CODE.gmx is tried first in either case.
  if (auto p = code.find(".gmx"); p != std::string::npos) code = code.substr(0, p);
  if (auto p = code.find(".cif"); p != std::string::npos) code = code.substr(0, p);
  // When the code was asked for, the banner has already appeared above the question.
  if (!args.empty()) Write_Banner(6);
  Scr(" ");

  // structure
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  gemlat::File_Line_List_Type flines;
  bool gmx = false;
  // Taken after the question, so the time reported at the end covers the calculation alone.
  const double t0 = osys::Cpu_Seconds();
  // The flag is shared library state, cleared here so that the test after the read concerns this
  // file.
  gemlat::Structure_IO_Error = false;
  if (units::File_Exists(code + ".gmx")) {
    gmx = true;
    gemlat::Read_Structure_File(code + ".gmx", cell, spg, atoms, "GMX", std::nullopt, nullptr, &flines);
  } else if (units::File_Exists(code + ".cif")) {
    gemlat::Read_Structure_File(code + ".cif", cell, spg, atoms, "CIF", std::nullopt, nullptr, &flines);
  } else {
    Scr(" File: " + code + ".gmx (or .cif) does'nt exist!");
    Fatal("cannot open the input file " + code + ".gmx (nor " + code + ".cif)");
  }
  if (gemlat::Structure_IO_Error) {
    Scr(T(gemlat::Structure_IO_Message));
    Scr("");
    Scr(" => PROGRAM VALORAC finished in error!");
    Fatal(gemlat::Structure_Read_Failure(code + (gmx ? ".gmx" : ".cif")));
  }
  // What the reader made of the file otherwise than it stands (a translation read as a 24th,
  // an operator the list lacked): on the screen and in the listing.
  const std::vector<std::string> read_notes = gemlat::Structure_IO_Notes;
  for (const std::string& n : read_notes) Scr(n);
  // Every distance up to dmax is kept (and listed): their number grows with the atoms times
  // their density, which atoms far denser than a crystal (overlapping or repeated sites) make
  // grow with the square of the atoms. Such a structure is refused before any work or file,
  // with the distance limit its instructions give (read again, with their faults, below).
  {
    // A trial reading that serves the checks of this block. Its message is ignored because the
    // second reading, into ins, reports the faults; for a CIF file the distance limit keeps its
    // default.
    BV_Instructions limits;
    std::string ignored;
    if (gmx) {
      // Takes the first Nlines entries without passing the end of the vector, whichever is
      // shorter.
      std::vector<std::string> lines(flines.Line.begin(),
                                     flines.Line.begin() + std::min<int>(flines.Nlines, flines.Line.size()));
      Read_BV_Instructions(lines, limits, ignored);
    }
    // A parameter line that cannot be read would leave its pair the table's values, or end
    // the sums in error after their files: it ends the run first.
    const auto fault = [&](const std::vector<std::string>& list, const std::vector<std::size_t>& at, bool bvel,
                           const char* key) {
      // list and at run in parallel: at[k] is the line of the input file where list[k] stood.
      for (std::size_t k = 0; k < list.size(); ++k) {
        // An empty text means that the line can be read; otherwise the text is the reason shown to
        // the user.
        const std::string why = gemlat::BV_User_Line_Fault(list[k], bvel);
        if (why.empty()) continue;
        const std::string what = "line " + std::to_string(at[k]) + " of " + code + ".gmx, the " + key + " line '" +
                                 T(list[k]) + "', cannot be read (" + ftext::Trimmed_Both(why) +
                                 "): its values are parted by blanks (" +
                                 (bvel ? "cation anion Nc R0 cutoff D0 Rmin alpha" : "cation anion d0 [B0]") + ")";
        Scr("");
        Scr(" => " + what);
        Scr(" => PROGRAM VALORAC finished in error!");
        Fatal(what);
      }
    };
    // Both kinds of line are examined whichever calculation is asked for, so a bad BVELPAR line
    // also stops a run that computes sums.
    fault(limits.BVPar_Lines, limits.BVPar_At, false, "BVPAR");
    fault(limits.BVELPar_Lines, limits.BVELPar_At, true, "BVELPAR");
    double in_cell = 0.0;
    const double expected = Expected_Distances(cell, spg, atoms, limits.Dmax, &in_cell);
    // In a crystal of 0.1 atoms per cubic angstrom with a limit of 4 angstroms, each atom has
    // about 27 neighbours, so it would take some 930,000 atoms in the asymmetric unit to reach
    // Max_Distances.
    if (expected > Max_Distances) {
      const double density = cell.Direct_Volume > 0.0f ? in_cell / cell.Direct_Volume : 0.0;
      char what[320];
      std::snprintf(what, sizeof what, "about %.3g distances up to %.3f angstrom, more than the %.0f valorac computes",
                    expected, static_cast<double>(limits.Dmax), Max_Distances);
      char why[320];
      std::snprintf(why, sizeof why,
                    "%d atoms, %.0f in the cell of %.2f angstrom^3: %.3g atoms per angstrom^3, where a crystal holds about 0.1",
                    atoms.N_Atoms, in_cell, static_cast<double>(cell.Direct_Volume), density);
      Scr("");
      Scr(std::string(" => Too many distances: ") + what);
      Scr(std::string("    ") + why);
      Scr(" => PROGRAM VALORAC finished in error!");
      Fatal((gmx ? code + ".gmx: " : code + ".cif: ") + "too many distances: " + what + " (" + why + ")");
    }
  }
  // Opened after the checks because status replace discards an earlier listing: a refused
  // structure leaves that one as it was.
  if (units::Open(Lst, code + ".bvs", {.status = "replace", .action = "write"}) != 0) {
    Scr(" => The listing " + code + ".bvs cannot be written: " + units::Last_Message());
    Fatal("the listing " + code + ".bvs cannot be written: " + units::Last_Message());
  }
  Write_Banner(Lst);
  Lis(" ");
  Lis("");
  BV_Instructions ins;
  bool bv_failed = false;   // the sums or the map reported an error: the run ends non-zero
  std::string bv_failure;   // what they reported, for standard error
  if (!gmx) {
    Lis(" => Data obtained from CIF file: " + code + ".cif");
    Lis("");
    // The name is fixed and does not depend on the code, so each CIF run replaces the file of the
    // one before.
    units::Open(2, "GMX_file.gmx", {.status = "replace", .action = "write"});
    units::Write_Record(2, "Title  GMX-file generated from CIF file: " + code + ".cif");
    gemlat::Write_GMX(2, cell, spg, atoms);
    units::Close(2);
    Scr(" => A GMX-file has been generated from CIF -> GMX_file.gmx");
    Scr("    This file may be used to add instructions for VALORAC");
  } else {
    Lis(" => Content of the input file: ");
    Lis("");
    for (int i = 0; i < flines.Nlines && i < static_cast<int>(flines.Line.size()); ++i)
      Lis("          " + ftext::Fixed(flines.Line[i], 256));
  }
  Lis(" ");
  for (const std::string& n : read_notes) Lis(n);
  Lis("");
  gemlat::Write_Cell_Metrics(cell, Lst);
  gemlat::Write_SpaceGroup_Info(spg, Lst, true);
  gemlat::Write_Atom_List_Info(atoms, 0, Lst);

  // charges and electro-neutrality
  bool charges = atoms.N_Atoms > 0;
  for (int i = 0; i < atoms.N_Atoms; ++i)
    if (std::abs(atoms.Atoms[i].Charge) <= 0.001f) charges = false;
  if (charges) {
    double qp = 0, qm = 0;
    for (int i = 0; i < atoms.N_Atoms; ++i) {
      // Charges are weighted by occupancy: a cation of charge 2 with Occ 0.5 balances an anion of
      // charge -1 with Occ 1.
      const double q = atoms.Atoms[i].Charge * atoms.Atoms[i].Occ;
      if (q > 0) qp += q;
      else qm += q;
    }
    const double q = qp + qm;
    Lis("");
    Lis(" => Weighted positive charge of the asymmetric unit: " + F(qp, 10, 4));
    Lis(" => Weighted negative charge of the asymmetric unit: " + F(qm, 10, 4));
    // The small addition keeps a total of 0.1 that rounding has pushed slightly upwards on the
    // satisfied side.
    if (std::abs(q) > 0.1 + 1e-6)
      Lis(" => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge: " + F(q, 10, 4));
    else
      Lis(" => Electro-neutrality satisfied (q <= 0.1), total charge: " + F(q, 10, 4));
  }

  // instructions
  if (gmx) {
    std::string message;
    std::vector<std::string> lines(flines.Line.begin(), flines.Line.begin() + std::min<int>(flines.Nlines, flines.Line.size()));
    // This is the reading that counts: it fills ins for the rest of the run, and a failure ends
    // the program with its message.
    if (!Read_BV_Instructions(lines, ins, message, code + ".gmx")) {
      Both("");
      Both(message);
      Both(" => PROGRAM VALORAC finished in error!");
      Fatal(code + ".gmx: " + T(message));
    }
    for (const std::string& note : ins.Notes) Both(note);
    // The VESTA project imports the structure under this very name, so the two names must change
    // together.
    gemlat::Write_Cif_Template(code + "_gen.cif", 2, T(ins.Title), cell, spg, atoms);
  } else {
    // A CIF file brings no instructions, so the listing of distances is switched on here.
    ins.Distan = true;
  }
  const bool map = ins.Sum_Map || ins.BVEL_Map;

  // distances
  gemlat::Geometry_Error = false;
  gemlat::Restraint_Options opt;
  // Restraints go before the plain listing: when both are asked for, this branch is taken, and it
  // sends output to the listing as well.
  if (ins.Restr) {
    opt.Lun = Lst;
    opt.Lun_Restraints = 3;
    if (ins.Restr_File) {
      Scr(T(ins.Restraints_File) + "   => rdmax,ramin: " + F(ins.Rdmax, 8, 3) + F(ins.Ramin, 8, 2));
      opt.Restraints_File = T(ins.Restraints_File);
    }
    opt.Rdmax = ins.Rdmax;
    opt.Ramin = ins.Ramin;
  } else if (ins.Distan) {
    opt.Lun = Lst;
  }
  // Runs even when neither restraints nor a listing is asked for; opt then keeps its default
  // output settings.
  gemlat::Calc_Distance_Angle_Restraints(ins.Dmax, ins.Dangl, cell, spg, atoms, opt);
  if (gemlat::Geometry_Error) {
    Both("");
    Both(gemlat::Geometry_Error_Message);
    Fatal(code + ": " + T(gemlat::Geometry_Error_Message));
  }
  if (ins.VDist) Calc_Bonds_Distribution(atoms, ins.Dmax, Lst);

  // bond-valence atom set
  gemlat::BVS_Atom_Set_Type set;
  // Polyhedra distortions need the set too, so it may be built although charges are missing and no
  // sums follow.
  if (charges || ins.VDist || map) {
    gemlat::Reset_Bond_Valence_Error();
    // A map needs one more place for the test ion, behind the real atoms: with 5 atoms the set
    // holds 6 and the ion sits at index 5.
    gemlat::Allocate_BVS_Atom_Set(atoms.N_Atoms + (map ? 1 : 0), set);
    for (int i = 0; i < atoms.N_Atoms; ++i) set.Atom[i] = atoms.Atoms[i];
    if (map) {
      gemlat::Atom_Type& t = set.Atom[atoms.N_Atoms];
      // Starts from a blank atom, so the fields not set below hold their defaults.
      t = gemlat::Atom_Type{};
      ftext::Assign(t.Label, ftext::Upper(ins.Species));
      std::string chem(2, ' ');
      gemlat::Get_Chem_Symbol(ins.Species, chem);
      ftext::Assign(t.Chem_Symbol, ftext::Upper(chem));
      ftext::Assign(t.Sfac_Symbol, ins.Species);
      t.Charge = ins.Charge;
      // a general position that adds nothing to the contents of the cell
      t.Mult = spg.Multiplicity;
      t.Occ = 0.0f;
    }
    // The species table is built once the test ion is in the set, so that its species is among
    // those that get parameters.
    if (ins.BVEL_Map)
      gemlat::Build_Species_Table(set, spg.Multiplicity, ins.Tol, true, ins.SoftBVS);
    else
      gemlat::Build_Species_Table(set, spg.Multiplicity, ins.Tol);
    if (gemlat::Bond_Valence_Error) {
      Scr("");
      Both("    Species on list: " + T(gemlat::Bond_Valence_Error_Message));
      Both(" => PROGRAM VALORAC finished in error!");
      Scr("");
      Fatal(code + ": " + T(gemlat::Bond_Valence_Error_Message));
    }
    if (ins.VDist) Calc_Polyhedra_Distortion(set, spg, cell, Lst);
  }
  if (!charges) {
    Lis("");
    Lis(" => Bond-Valence calculations imposible: ionic charges must be provided!");
  } else {
    std::vector<std::string> bv(ins.BVPar_Lines), bvel(ins.BVELPar_Lines);
    if (ins.BVEL_Map) {
      Lis("");
      Lis("    ---------------------------------------------------");
      Lis("       Calculation of Bond-Valence Energy Landscape Map");
      Lis("    ---------------------------------------------------");
      Lis("");
      // std::nullopt with an empty list means that the user gave no parameter lines.
      if (ins.BVELPar) gemlat::Set_BVEL_Table(set, static_cast<int>(bvel.size()), bvel, ins.SoftBVS);
      else gemlat::Set_BVEL_Table(set, std::nullopt, {}, ins.SoftBVS);
    } else {
      if (ins.BVPar) gemlat::Set_BVS_Table(set, static_cast<int>(bv.size()), bv, ins.SoftBVS);
      else gemlat::Set_BVS_Table(set, std::nullopt, {}, ins.SoftBVS);
    }
    // Waits for an error-free table, since the lines are written from the values just set; the
    // error itself is reported below.
    if (ins.BVEL_Map && !gemlat::Bond_Valence_Error) Write_BVEL_Parameters(set, ins.SoftBVS);
    if (gemlat::Bond_Valence_Error) {
      Scr("");
      Both("    Setting Table: " + T(gemlat::Bond_Valence_Error_Message));
      Both(" => PROGRAM VALORAC finished in error!");
      Scr("");
      Fatal(code + ": " + T(gemlat::Bond_Valence_Error_Message));
    }
    // A value of -1 marks an axis along which no percolation has been found.
    std::array<float, 3> coarse{-1, -1, -1};
    // The sum map is tested ahead of the energy map, and the closing messages and the VESTA file
    // keep the same order.
    if (ins.Sum_Map) {
      Lis("");
      Lis("    ----------------------------------------------------------");
      Lis("       Calculation of Bond-Valence Map with softBVS parameters");
      Lis("    ----------------------------------------------------------");
      Lis("");
      Lis("");
      Lis(" => Global distance cutoff:" + F(ins.Dd, 10, 4) + " angstroms");
      // A larger Delta asks for the accessible volume as well. A volume of 12 in a cell of 400
      // cubic angstroms is listed as 3.00 %.
      if (ins.Delta > 0.001f) {
        float vol = 0;
        gemlat::Calc_BVS_Map(set, spg, cell, code, ins.Na, ins.Nb, ins.Nc, ins.Species, ins.Dd, &ins.Delta, &vol);
        Lis(" => Delta (Output for valence +/- delta):" + F(ins.Delta, 10, 4) + " valence units");
        Lis(" => Available volume for ion mobility in the unit cell:" + F(vol, 10, 4) + " angstroms^3");
        Lis(" => Volume  fraction for ion mobility in the unit cell:" + F(100.0 * vol / cell.Direct_Volume, 10, 2) + " %");
      } else {
        gemlat::Calc_BVS_Map(set, spg, cell, code, ins.Na, ins.Nb, ins.Nc, ins.Species, ins.Dd);
      }
    } else if (ins.BVEL_Map) {
      Scr("");
      Scr(" => Calculation of Bond-Valence Energy Landscape Map (it can take some minutes) ....");
      Lis("");
      Lis(" => Global distance cutoff:" + F(ins.Dd, 10, 4) + " angstroms");
      // A local copy whose address can be passed on; a null pointer in its place means that OutMap
      // was not asked for.
      const bool onda = ins.Onda;
      // Percolation is analysed in this branch alone, because it needs the minimum energy and the
      // grid that this form of the call returns.
      if (ins.Delta > 0.01f) {
        float vol = 0, emin = 0;
        int npix = 0;
        gemlat::Array3<float> grid;
        gemlat::Calc_BVEL_Map(set, spg, cell, code, ins.Na, ins.Nb, ins.Nc, ins.Species, ins.Dd, &ins.Delta, &vol,
                              &emin, &npix, ins.OutMap ? &onda : nullptr, ins.Percolation ? &grid : nullptr);
        Lis("");
        Lis(" => Value of Delta (for volume calculation) :" + F(ins.Delta, 10, 4) + " eV");
        Lis(" => Available volume for ion mobility in the unit cell:" + F(vol, 10, 4) + " angstroms^3");
        Lis(" => Volume  fraction for ion mobility in the unit cell:" + F(100.0 * vol / cell.Direct_Volume, 10, 2) + " %");
        Lis(" => Minimum Energy (in eV):" + F(emin, 10, 4));
        Lis(" => Number of pixels with Emin < Energy < Emin+Delta: " + I(npix, 8));
        if (ins.Percolation && grid.size() > 0) {
          // Moves the lowest energy to zero. The search limits and the energies found from here on
          // are therefore heights above the minimum, while emin itself stays unchanged for the
          // conversion back.
          for (float& v : grid.values()) v -= emin;
          Scr("");
          Scr(" => Computing a first rough estimation of percolation energies (it can take some minutes) ....");
          Lis("");
          Lis(" => Computing a first rough estimation of percolation energies ....");
          Lis("    Maximum energy above the ground state for estimation of percolation:" + F(ins.Emax, 6, 2) + " eV");
          // The first pass covers all three axes from 0 to Emax in steps of 0.5 eV, which fixes
          // the width of the window searched next.
          PERCOL_ANALYSIS(grid, 0, 0, ins.Emax, 0.5f, coarse);
          if (Percol_Mesh_Cut) Both(Percol_Mesh_Message);
          const char* ax = "abc";
          for (int k = 0; k < 3; ++k)
            Lis(coarse[k] > 0 ? std::string("    Percolation along ") + ax[k] + ": Yes, Percolation energy: " +
                                    F(coarse[k], 6, 2) + " eV"
                              : std::string("    Percolation along ") + ax[k] + ": No");
          Lis("");
          Lis(" => Refining energies....");
          for (int k = 0; k < 3; ++k) {
            if (coarse[k] <= 0) continue;
            // the refinements start from "not found": a search that finds nothing keeps
            // the estimate of the step before
            std::array<float, 3> fine{-1, -1, -1};
            // PERCOL_ANALYSIS is given the axis counted from 1, while the result arrays count from
            // 0.
            const int axis = k + 1;
            Lis(std::string("    ") + ax[k] + "-axis");
            // Goes back one coarse step and slightly past the estimate, so that the estimate
            // itself stays inside despite rounding. From 1.00 the search runs from 0.50 to 1.01 in
            // steps of 0.1; if that finds 0.80, the next runs from 0.70 to 0.81 in steps of 0.01.
            float lo = coarse[k] - 0.5f, hi = coarse[k] + 0.01f;
            Lis("      Searching percolation between " + F(lo, 5, 2) + " and " + F(hi, 5, 2) + " eV");
            PERCOL_ANALYSIS(grid, 0, lo, hi, 0.1f, fine, &axis);
            const float e1 = fine[k] > -1 ? fine[k] : coarse[k];
            Lis("        Percolation energy above Emin: " + F(e1, 6, 2) + " eV");
            lo = e1 - 0.1f;
            hi = e1 + 0.01f;
            Lis("      Searching percolation between " + F(lo, 5, 2) + " and " + F(hi, 5, 2) + " eV");
            // Cleared again, or the result of the first refinement would pass for one of the
            // second.
            fine = {-1, -1, -1};
            PERCOL_ANALYSIS(grid, 0, lo, hi, 0.01f, fine, &axis);
            const float e2 = fine[k] > -1 ? fine[k] : e1;
            coarse[k] = e2;
            // The grid file holds energies on their own scale, so emin is added back for the
            // isosurface: 0.85 above a minimum of -3.20 is drawn at -2.35.
            Lis("        Percolation energy above Emin: " + F(e2, 6, 2) + " eV,   Isosurface for VESTA: " +
                F(e2 + emin, 6, 2) + " eV");
            Lis("");
          }
        }
      } else {
        // Without Delta the map is still computed, but the null pointers ask for no volume,
        // minimum or pixel count.
        gemlat::Calc_BVEL_Map(set, spg, cell, code, ins.Na, ins.Nb, ins.Nc, ins.Species, ins.Dd, nullptr, nullptr,
                              nullptr, nullptr, ins.OutMap ? &onda : nullptr);
      }
    } else {
      // the user parameters reach the sums as well as the table
      // The group finds the atoms that share a site at any of its equivalent positions.
      if (ins.BVPar) gemlat::Calc_BVS(set, Lst, static_cast<int>(bv.size()), bv, code, &spg);
      else gemlat::Calc_BVS(set, Lst, std::nullopt, {}, code, &spg);
    }
    // The error is remembered instead of ending the run, so that the closing lines and the CPU
    // time still reach the listing.
    if (gemlat::Bond_Valence_Error) {
      Both("");
      Both(gemlat::Bond_Valence_Error_Message);
      bv_failed = true;
      bv_failure = code + ": " + T(gemlat::Bond_Valence_Error_Message);
    }
    // The screen copy is for runs from a GMX file that computed sums; a map run has no summary to
    // show.
    if (gmx && !map) {
      // the summary shown on the console, read by the program itself
      std::ifstream sum(code + "_sum.bvs");
      std::string l;
      while (ftext::Get_Line(sum, l)) {
        Scr(l);
      }
    }
  }
  Scr("");
  if (!bv_failed) Scr(" => Normal End of: PROGRAM VALORAC ");
  Scr(" => Global results in File: " + code + ".bvs");
  if (charges) {
    if (ins.Sum_Map) Both(" => Bond Valence Map in File: " + code + ".map");
    else if (ins.BVEL_Map) Both(" => Bond Valence Energy Landscape in File: " + code + "_bvel.pgrid");
    else Both(" => Summary of BVS in File: " + code + "_sum.bvs");
  }
  if (map) {
    std::string message;
    // A project file that cannot be written is reported but leaves the exit status to the
    // calculation.
    if (Write_Vesta_Str_File(code, ins, atoms.N_Atoms, message)) {
      Both(" => VESTA File: " + code + "_str.vesta");
    } else {
      Both(message);
    }
  }
  const double t1 = osys::Cpu_Seconds();
  Lis("");
  if (!bv_failed) Lis(" => Normal End of: PROGRAM VALORAC ");
  Both(" => CPU-time: " + F(t1 - t0, 8, 4) + " seconds");
  // Closed before either way of stopping, so the listing is complete after a failed calculation
  // too. Later messages must use Scr.
  units::Close(Lst);
  gemlat::Deallocate_BVS_Atom_Set(set);
  if (bv_failed) {
    Scr(" => PROGRAM VALORAC finished in error!");
    Fatal(bv_failure);
  }
  osys::Stop_Program();
}

}  // namespace valorac
