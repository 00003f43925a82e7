/*
 * Writes the structure file of a phase, reads it back through the library, and lists the
 * distances, angles and bond-valence sums computed from what was read. Bond_Valence_Gmx_Lines
 * turns the model state into text, and Write_Bond_Valence_Gmx carries it through files that share
 * the base name code_k. The library reports failure through global error flags, so each flag is
 * reset before the calls it covers and tested after them. A reading error or a listing that cannot
 * be opened ends the run early; later errors are written into the listing, and the closing steps
 * at the end still run.
 */
#include "refine/export/bond_valence_run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "lib/cell/atom_report.h"
#include "lib/cell/cell_io.h"
#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/io/cif_writers.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/output/cif_values.h"
#include "refine/output/end_of_run.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

// The record is dropped when the unit is not open, so callers need no test of their own.
void Out(int unit, const std::string& s) {
  if (units::Inquire_Unit(unit).opened) units::Write_Record(unit, s);
}

// The maths tolerance of the bond-valence run, given back on every way out.
struct Tolerance_Guard {
  // Member initialisers run before the constructor body, so the old value is saved before 0.001
  // replaces it.
  float saved = gemlat::Math_Tolerance;
  Tolerance_Guard() { gemlat::Set_Math_Tolerance(0.001f); }
  ~Tolerance_Guard() { gemlat::Math_Tolerance = saved; }
};

// Appends text at column col (1-based), cutting what stands there; the text always stands
// apart from what precedes it by at least one blank.
void Place_Apart(std::string& line, std::size_t col, const std::string& text) {
  const std::string t = ftext::Trimmed(ftext::Adjustl(text));
  std::string head = ftext::Trimmed(line);
  // With col 11, "Atom Fe1" (8 characters) is padded to 10 and the text starts in column 11. A
  // head of 10 or more characters reaches past the gap, so the text follows it after one blank and
  // the column is given up.
  if (head.size() + 1 >= col) {
    line = head + " " + t;
  } else {
    line = ftext::Fixed(head, col - 1) + t;
  }
}

int Free_Unit() {
  int u = 0;
  gemlat::Get_Free_Logical_Unit(u);
  return u;
}

bool Open_Write(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  // A unit number of 0, the start value in Free_Unit, counts as a failed opening.
  return unit > 0 && units::Open(unit, name, o) == 0;
}

}  // namespace

std::vector<std::string> Bond_Valence_Gmx_Lines(int k) {
  std::vector<std::string> o;
  if (k < 1 || k > NPHT) return o;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int offset = Pcr_Model_State().Atom_Offset(k);
  // Keeps offset + nat within NATS, so that the atom index g below stays inside the tables; a
  // phase without atoms gives no atom lines.
  const int nat = std::clamp(ph.Nat, 0, NATS - offset);
  const gemlat::Cell_Type& cell = ph.Cell;
  const auto& sg = ph.Space_Group;
  // A prefix test that ignores case: any request beginning with BVS counts. Write_Bond_Valence_Gmx
  // makes the same test, and the two must agree, since the species names chosen here are the ones
  // its bond-valence table is built from.
  const bool bvs = gemlat::To_Upper_Case(ftext::Trimmed(ph.Bvs_Request)).rfind("BVS", 0) == 0;
  o.push_back("!");
  o.push_back(ftext::Trimmed("Title  GMX-file generated from Rivano for phase: " + ftext::Trimmed(ph.Phase_Name)));
  o.push_back("!");
  std::string c = "Cell  ";
  for (int j = 0; j < 3; ++j)
    c += " " + ftext::Trimmed(ftext::Adjustl(Cif_Value_Text(cell.Lengths[j], cell.Lengths_Std[j])));
  for (int j = 0; j < 3; ++j)
    c += " " + ftext::Trimmed(ftext::Adjustl(Cif_Value_Text(cell.Angles[j], cell.Angles_Std[j])));
  o.push_back(c);
  o.push_back("!");
  const std::string hm = ftext::Trimmed(ftext::Adjustl(sg.HM_Symbol));
  // Without a usable symbol the group is spelt out operator by operator, so the reader can still
  // build the symmetry.
  if (hm.empty() || hm.find("unknown") != std::string::npos) {
    const int m = std::min(sg.Multiplicity, static_cast<int>(sg.Operator_Texts.size()));
    for (int i = 0; i < m; ++i)
      o.push_back("Symm  " + ftext::Trimmed(ftext::Adjustl(sg.Operator_Texts[static_cast<std::size_t>(i)])));
  } else {
    o.push_back("SpGR  " + hm);
  }
  o.push_back("!");
  if (nat >= 1) {
    o.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (int i = 1; i <= nat; ++i) {
      const int g = offset + i;
      const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)];
      std::string species = ftext::Trimmed(ftext::Fixed(a.Type, 4));
      if (bvs) {
        // Species numbers run through the cations first and then the anions: with 2 cations, 2 is
        // the second cation and 3 is Anion_Names[0]. A number outside both lists leaves the atom's
        // own type as the species.
        const int s = a.Spc;
        if (s >= 1 && s <= ph.N_cations && s <= static_cast<int>(ph.Cation_Names.size()))
          species = ftext::Trimmed(ph.Cation_Names[static_cast<std::size_t>(s - 1)]);
        else if (s - ph.N_cations >= 1 && s - ph.N_cations <= static_cast<int>(ph.Anion_Names.size()))
          species = ftext::Trimmed(ph.Anion_Names[static_cast<std::size_t>(s - ph.N_cations - 1)]);
      }
      // The label and the species stay separate items, whatever the length of the label.
      std::string line = "Atom " + ftext::Trimmed(ftext::Fixed(a.Label, 6));
      Place_Apart(line, 11, species);
      const std::size_t cols[5] = {17, 31, 45, 59, 73};
      for (int j = 0; j < 5; ++j) {
        // The five values sit in consecutive slots from X on, in the order of the header line
        // above. A code of 0 gives a standard deviation of 0; otherwise it is derived from the
        // code.
        const int code = ap.N(g, atom_slot::X + j);
        Place_Apart(line, cols[j], Cif_Value_Text(ap.V(g, atom_slot::X + j), code != 0 ? Cif_Svalx(code) : 0.0f));
      }
      o.push_back(ftext::Trimmed(line));
    }
    o.push_back("!");
  }
  o.push_back("!   valorac instructions ");
  // Write_Bond_Valence_Gmx uses the same test to decide whether a restraints file is asked for.
  if (ph.Jdi != 4) {
    o.push_back("DISTANCE ");
    o.push_back("RESTRAINTS ");
  }
  o.push_back(fortio::Format("(A,2F8.4)", "DMAX ", ph.Max_dst, ph.Max_ang));
  o.push_back(fortio::Format("(A,F8.4)", "TOL  ", ph.Tolerance));
  return o;
}

void Write_Bond_Valence_Gmx(int k) {
  if (k < 1 || k > NPHT) return;
  // Lives until the function returns, so the reading and the calculations below all run under the
  // 0.001 tolerance.
  const Tolerance_Guard tolerance;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const std::string base = ftext::Trimmed(Pcr_Context().Code) + "_" + std::to_string(k);
  // With Jbt 6 or -6 nothing is written here, and the run reads the .gmx file already standing
  // under this name.
  if (std::abs(ph.Jbt) != 6) {
    const int u = Free_Unit();
    if (!Open_Write(u, base + ".gmx")) {
      Write_Screen_Line(" => The structure file " + base + ".gmx cannot be opened: no bond-valence run");
      return;
    }
    units::Write_Records(u, Bond_Valence_Gmx_Lines(k));
    units::Close(u);
  }
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  gemlat::File_Line_List_Type lines;
  gemlat::Reset_Structure_IO_Error();
  // The cell, group and atoms used from here on come from the file, not from the model state, so
  // their precision is that of the text written. The raw lines are kept as well, to be echoed in
  // the listing.
  gemlat::Read_Structure_File(base + ".gmx", cell, spg, atoms, std::string_view("GMX"), std::nullopt, nullptr, &lines);
  if (gemlat::Structure_IO_Error) {
    const std::string m = ftext::Trimmed(gemlat::Structure_IO_Message);
    Write_Screen_Line(m);
    Out(7, "");
    Out(7, " => " + m);
    Out(7, " => PROGRAM VALORAC finished in error!");
    Out(7, "");
    return;
  }
  // The listing is opened before the CIF, so the return on failure leaves no other unit of this
  // function open.
  const int lun = Free_Unit();
  if (!Open_Write(lun, base + ".dis")) {
    Out(7, " => Error opening the file: " + base + ".dis," + " probably there are two instances of the program running simultaneuously");
    Out(7, " => No calculation of distances/angles/BVS have been performed ");
    return;
  }
  const int rpa = pcr::H().Rpa;
  int lcif = 0;
  if (rpa == -1 || rpa == -4 || rpa == -5) {
    lcif = Free_Unit();
    // A CIF that cannot be opened does not stop the run: lcif goes back to 0, which the tests
    // below take as no CIF wanted.
    if (!Open_Write(lcif, base + "_dis.cif")) {
      lcif = 0;
    } else {
      // The geometry loops come without a block of their own: a data block named after the
      // file makes the file a CIF that readers take.
      units::Write_Record(lcif, "data_" + gemlat::Cif_Block_Code(std::string(ftext::Trim(base)) + "_dis", "distances"));
      // The cell of the distances, so that a reader can place the atoms the labels name.
      const std::array<std::string, 6> t = Cif_Cell_Texts(k, 1, true);
      const char* names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                              "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
      units::Write_Record(lcif, " ");
      for (std::size_t j = 0; j < 6; ++j) {
        std::string name = names[j];
        // Pads the name to 37 characters, so that each value starts in column 38; a blank value
        // becomes "?", the CIF mark for unknown.
        name.resize(37, ' ');
        const std::size_t b = t[j].find_first_not_of(' ');
        units::Write_Record(lcif, name + (b == std::string::npos ? std::string("?") : t[j].substr(b)));
      }
    }
  }
  for (const char* s : {"", "", "                      ==============================",
                        "                      ====== PROGRAM VALORAC ======",
                        "                      ==============================",
                        "    ***********************************************************************",
                        "    * Distances, angles and Bond-Valence Sums from  *.gmx or *.cif files  *",
                        "    ***********************************************************************",
                        "                     (Rivano bond-valence run, version of the suite)", "",
                        " => Content of the Rivano generated GMX file: ", ""})
    units::Write_Record(lun, s);
  // Bounded by the stored lines as well as by the count, in case the two differ.
  for (int i = 0; i < lines.Nlines && i < static_cast<int>(lines.Line.size()); ++i)
    units::Write_Record(lun, "         " + ftext::Trimmed(lines.Line[static_cast<std::size_t>(i)]));
  units::Write_Record(lun, fortio::Format("(A,I9,F10.3)", " => PARVAL (Numfile/Temperature): ",
                                          End_Of_Run().Sequential_Run_Counter + 1, Pattern_Readers()(1).TSAMP));
  units::Write_Record(lun, "");
  gemlat::Write_Cell_Metrics(cell, lun);
  gemlat::Write_SpaceGroup_Info(spg, lun);
  gemlat::Write_Atom_List_Info(atoms, 0, lun);
  const bool bvs = gemlat::To_Upper_Case(ftext::Trimmed(ph.Bvs_Request)).rfind("BVS", 0) == 0;
  gemlat::BVS_Atom_Set_Type set;
  // Stays true only while the sums are both asked for and possible; bvs itself keeps the request,
  // which the clean-up at the end depends on.
  bool bvs_ok = bvs;
  if (bvs) {
    gemlat::Reset_Bond_Valence_Error();
    gemlat::Allocate_BVS_Atom_Set(atoms.N_Atoms, set);
    for (int i = 0; i < atoms.N_Atoms && i < static_cast<int>(set.Atom.size()) && i < static_cast<int>(atoms.Atoms.size()); ++i)
      set.Atom[static_cast<std::size_t>(i)] = atoms.Atoms[static_cast<std::size_t>(i)];
    gemlat::Build_Species_Table(set, spg.Multiplicity, ph.Tolerance);
    // Skipped after a failed species table, so the message reported below is that of the first
    // error.
    if (!gemlat::Bond_Valence_Error) gemlat::Set_BVS_Table(set);
    if (gemlat::Bond_Valence_Error) {
      units::Write_Record(lun, " => " + ftext::Trimmed(gemlat::Bond_Valence_Error_Message));
      units::Write_Record(lun, "");
      units::Write_Record(lun, " => PROGRAM VALORAC finished in error!");
      bvs_ok = false;
    }
  }
  // A bond-valence request whose species or table failed stops the distances too, while a run
  // without such a request always calculates them.
  if (!bvs || bvs_ok) {
    gemlat::Restraint_Options opt;
    opt.Lun = lun;
    int lres = 0;
    if (ph.Jdi != 4) {
      // Asked for once the listing and any CIF are open, so their units are already taken. The
      // phase number in the file name keeps the restraints of one phase from replacing those of
      // another.
      lres = Free_Unit();
      if (lres > 0) {
        opt.Lun_Restraints = lres;
        opt.Restraints_File = "GMLT_Restraints_" + std::to_string(k) + ".tpcr";
      }
    }
    if (lcif > 0) opt.Lun_Cif = lcif;
    gemlat::Reset_Geometry_Error();
    gemlat::Calc_Distance_Angle_Restraints(ph.Max_dst, ph.Max_ang, cell, spg, atoms, opt);
    // A geometry error is reported but does not end the run: the sums below are still attempted.
    if (gemlat::Geometry_Error) {
      const std::string m = ftext::Trimmed(gemlat::Geometry_Error_Message);
      units::Write_Record(lun, "");
      units::Write_Record(lun, " => " + m);
      Write_Screen_Line(m);
    }
    if (bvs_ok) {
      gemlat::Reset_Bond_Valence_Error();
      gemlat::Calc_BVS(set, lun, std::nullopt, {}, base, &spg);
      if (gemlat::Bond_Valence_Error) {
        units::Write_Record(lun, "");
        units::Write_Record(lun, " => " + ftext::Trimmed(gemlat::Bond_Valence_Error_Message));
      }
    }
  }
  if (lcif > 0) {
    // The unit is closed before the file may be removed, since some platforms refuse to delete an
    // open file.
    units::Close(lcif);
    // The distance calculation did not run: the CIF holds nothing, and is not left behind
    // as if it were the geometry of the phase.
    if (bvs && !bvs_ok) {
      // With an error code the removal does not throw, so a failure here cannot skip the closing
      // of the listing.
      std::error_code ec;
      std::filesystem::remove(base + "_dis.cif", ec);
      units::Write_Record(lun, " => No distances calculated: " + base + "_dis.cif is not written");
    }
  }
  units::Close(lun);
  // Tests bvs and not bvs_ok, because the set was allocated even when its table then failed.
  if (bvs) gemlat::Deallocate_BVS_Atom_Set(set);
}

}  // namespace rivano
