/*
 * Turns molecules, free-atom lists and whole crystals into fixed-column text on a numbered unit,
 * changing none of the records it prints. The crystal report comes last in the code and drives the
 * rest: cell, space group, the free-atom table, then the molecule report once per molecule. A
 * molecule's coordinate letter selects the description, the column titles and whether a centre is
 * printed, while Crystal_Info adds the placement block and the Biso and occupancy columns. Counts
 * and array sizes are checked separately, so short arrays are never read past their end.
 */
#include "lib/molecules/molecule_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/cell/cell_io.h"
#include "lib/symmetry/space_group_report.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

void Line(int unit, const std::string& s) { units::Write_Record(unit, s); }

// Gives a blank for a zero-length text, as in a default-constructed record, which then falls
// through to the "UNKNOWN" description. Lower case is accepted here, so "f" reports as fractional.
char Type_Letter(const Molecule_Type& m) {
  return m.Coordinates_Type.empty() ? ' ' : ftext::Upper(m.Coordinates_Type[0]);
}

template <class T>
T At(const std::vector<T>& v, int i) {
  // An index past the end yields an empty value, so a record whose N_Atoms exceeds an array, or
  // that lacks the array, still prints a full row with blanks or zeros in that column.
  return static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : T{};
}

}  // namespace

void Write_Molecule_Info(const Molecule_Type& m, int unit) {
  units::Write(unit, "(/,/,a,a)", " =>  MOLECULE of name :  ", ftext::Trimmed(m.Molecule_Name));
  const char type = Type_Letter(m);
  const char* description = type == 'C'   ? "CARTESIAN COORDINATES"
                            : type == 'F' ? "FRACTIONAL COORDINATES"
                            : type == 'S' ? "SPHERICAL COORDINATES"
                            : type == 'Z' ? "Z-MATRIX"
                                          : "UNKNOWN ";
  Line(unit, std::string("            Type of Molecular description: ") + description);
  units::Write(unit, "(a,i3)", "                          Number of atoms: ", m.N_Atoms);

  if (m.Crystal_Info) {
    const std::string codes = "                         Refinement codes: ";
    units::Write(unit, "(a,3f11.5)", "         Fractional coordinates of centre: ", m.Centre);
    units::Write(unit, "(a,3f11.5)", codes, m.Centre_Codes);
    // Any text other than exactly "E" gets the polar label, including the blank left by
    // Init_Molecule_Record.
    const char* label = m.TypeAngles == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                            : "   Orientation POLAR angles (PHI,THE,CHI): ";
    constexpr double kToRad = 0.017453292519943295;
    // The angles are stored in degrees; radians are worked out for display alone. For example, 90
    // degrees prints as 1.57080.
    const double rad[3] = {m.Orient[0] * kToRad, m.Orient[1] * kToRad, m.Orient[2] * kToRad};
    units::Write(unit, "(a,3f11.5,a,3f9.5,a)", label, m.Orient, " (radians:", rad[0], rad[1], rad[2], ")");
    units::Write(unit, "(a,3f11.5)", codes, m.Orient_Codes);
    // Padding to three characters makes the three index tests below valid even when TypeThermal is
    // zero-length. Position matters as well as letter: "T S" prints the T and S tensors and skips
    // L, whereas "S" alone prints none, since it stands in position 1.
    const std::string tt = ftext::Fixed(m.TypeThermal, 3);
    if (tt[0] == 'T') {
      units::Write(unit, "(a,6f11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", m.T_Tensor);
      units::Write(unit, "(a,6f11.5)", codes, m.T_Codes);
    }
    if (tt[1] == 'L') {
      units::Write(unit, "(a,6f11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", m.L_Tensor);
      units::Write(unit, "(a,6f11.5)", codes, m.L_Codes);
    }
    if (tt[2] == 'S') {
      const char* rows[3] = {"       S-tensor             (S11,S12,S13): ",
                             "     + Refinement codes     (S21,S22,S23): ",
                             "                            (S31,S32,S33): "};
      // Each row of S is followed on the same line by its own three codes, unlike T and L, whose
      // codes take a second line.
      for (int i = 0; i < 3; ++i) units::Write(unit, "(a,3f11.5,5x,3f11.5)", rows[i], m.S_Tensor[i], m.S_Codes[i]);
    }
  }

  const char* head = type == 'C'   ? "Atom    Type        XC          YC          ZC    N1  N2  N3 "
                     : type == 'F' ? "Atom    Type        X           Y           Z     N1  N2  N3 "
                     : type == 'S' ? "Atom    Type    distance      Theta       Phi     N1  N2  N3 "
                     : type == 'Z' ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 "
                                   : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ";
  // The two extra titles match the two extra numbers that the atom rows carry for a crystal
  // molecule.
  const std::string header = m.Crystal_Info ? std::string(head) + "     Biso        Occ " : std::string(head);
  units::Write(unit, "(t29,a)", header);

  // Dummy atoms are left out of the geometric centre: "ZE" in a crystal molecule, "DU"
  // in a free one. The mean is taken over the atoms counted.
  const char* dummy = m.Crystal_Info ? "ZE" : "DU";
  Vec3f sum{};
  int counted = 0;
  for (int i = 0; i < m.N_Atoms; ++i) {
    const std::string label = ftext::Fixed(At(m.Atom_Label, i), kMolecule_Label_Len);
    const std::string species = ftext::Fixed(At(m.Atom_Species, i), kMolecule_Species_Len);
    const Vec3f x = At(m.Atom_Coords, i);
    const Vec3i c = At(m.Conn, i);
    if (m.Crystal_Info) {
      units::Write(unit, "(t29,a,2x,a,3f12.5,3i4,2f12.5)", label, species, x, c, At(m.Biso, i), At(m.Occ, i));
      const Vec3f cc = At(m.Coord_Codes, i);
      const float bc = At(m.Biso_Codes, i), oc = At(m.Occ_Codes, i);
      // The row of codes is left out when all five are zero within 1e-5. fabs lets negative codes
      // count too, so a single code of -21.0 is enough to print the whole row.
      const bool any = std::fabs(cc[0]) > 1e-5f || std::fabs(cc[1]) > 1e-5f || std::fabs(cc[2]) > 1e-5f ||
                       std::fabs(bc) > 1e-5f || std::fabs(oc) > 1e-5f;
      if (any) units::Write(unit, "(t41,3f12.5,12x,2f12.5)", cc, bc, oc);
    } else {
      units::Write(unit, "(t29,a,2x,a,3f12.5,3i4)", label, species, x, c);
    }
    // The species was padded to four characters above, so the blanks must go before the comparison
    // with the two-letter dummy name.
    if (ftext::Trim(species) != dummy) {
      for (int k = 0; k < 3; ++k) sum[k] += x[k];
      ++counted;
    }
  }
  // Spherical and Z-matrix rows hold distances and angles, whose mean is not a position, so no
  // centre is given for them.
  if (type == 'C' || type == 'F') {
    // The floor of 1 avoids dividing by zero when there are no atoms or only dummies; the centre
    // then prints as zeros. With x of 0.2 and 0.6 plus a dummy at 0.9, the sum is 0.8, the count 2
    // and the centre 0.4.
    const float n = static_cast<float>(std::max(counted, 1));
    const Vec3f centre = {sum[0] / n, sum[1] / n, sum[2] / n};
    units::Write(unit, "(/,/,a,3f10.5)",
                 "  => Geometrical centre of molecule ( " + ftext::Trimmed(m.Molecule_Name) + " ):", centre);
  }
  // The matrix is printed as stored, not worked out from Orient, so a freshly initialised record
  // shows zeros.
  units::Write(unit, "(/,a)", "  => Euler Matrix of molecule ( " + ftext::Trimmed(m.Molecule_Name) + " ):");
  for (int i = 0; i < 3; ++i) units::Write(unit, "(t29,3f10.5)", m.Euler_Matrix[i]);
}

void Write_Free_Atoms_Info(std::span<const Atom_Type> atoms, int n, int unit) {
  // Done before the count is printed, so the number shown equals the rows that follow: asking for
  // 10 of 4 atoms reports 4, and a negative n reports 0.
  n = std::clamp<int>(n, 0, static_cast<int>(atoms.size()));
  Line(unit, " ");
  units::Write(unit, "(a,i4)", " => Number of Free Atoms: ", n);
  Line(unit, " ");
  units::Write(unit, "(t5,a)", " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  units::Write(unit, "(t5,a)", std::string(68, '='));
  for (int i = 0; i < n; ++i) {
    const Atom_Type& a = atoms[static_cast<std::size_t>(i)];
    // Occupancy comes before Biso here, the reverse of the molecule table; keep this order in step
    // with the titles above.
    units::Write(unit, "(t5,a,t16,a,t21,5f11.4)", ftext::Fixed(a.Label, 20), ftext::Fixed(a.Chem_Symbol, 2), a.X,
                 a.Occ, a.Biso);
  }
}

void Write_Molecular_Crystal_Info(const Molecular_Crystal_Type& crystal, int unit) {
  units::Write(unit, "(/,/,a)", "      Molecular Crystal Information  ");
  Line(unit, "      ----------------------------- ");
  Line(unit, " ");
  Write_Cell_Metrics(crystal.Cell, unit);
  Line(unit, " ");
  Line(unit, " ");
  Write_SpaceGroup_Info(crystal.SpG, unit);
  Line(unit, " ");
  // With no free atoms the section is dropped altogether, titles included.
  if (crystal.N_Free > 0) {
    Line(unit, " ");
    Write_Free_Atoms_Info(crystal.Atoms, crystal.N_Free, unit);
    Line(unit, " ");
  }
  // Limits the loop to molecules that exist in the array, should N_Mol be larger than it.
  const int n_mol = std::clamp<int>(crystal.N_Mol, 0, static_cast<int>(crystal.Mol.size()));
  for (int k = 0; k < n_mol; ++k) {
    Line(unit, " ");
    Write_Molecule_Info(crystal.Mol[k], unit);
    Line(unit, " ");
  }
}

}  // namespace gemlat
