// Molecule blocks of .gmx files.
#include "lib/io/gmx_molecules.h"

#include <algorithm>
#include <vector>

#include "lib/geometry/rotations.h"
#include "lib/io/cif_reader.h"
#include "lib/io/gmx_reader.h"
#include "lib/io/gmx_writer.h"
#include "lib/io/pcr_phase_reader.h"
#include "lib/io/shelx_reader.h"
#include "lib/io/structure_files.h"
#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/molecule_reading.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using io_detail::Starts_With;

namespace {

// Line i counts from 1. Blanks in front and letter case are removed before the keyword tests, so "
// molex" and "MOLEX" are found alike.
std::string Upper_Adjusted(std::span<const std::string> lines, int i) {
  return ftext::Upper(ftext::Adjustl(io_detail::Line_At(lines, i)));
}

// A molecule block begins with its keyword (MOLE or MOLEX) as the first word of a line, the
// line the molecules library reads it from; the letters inside a line (a title, a comment,
// an atom's label) begin none.
bool Is_Molecule_Line(const std::string& up) { return Starts_With(up, "MOLE"); }

}  // namespace

// Works in two passes over the lines of the phase: the first counts the molecule lines to size
// crystal.Mol, the second reads the blocks one after another, each followed by a search for its
// XYZ_FRAME line. crystal.Cell must be filled before the call, because the frame points are turned
// into angles through its Cr_Orth_cel matrix.
void Read_GMX_Molecules(std::span<const std::string> lines, int count,
                        Molecular_Crystal_Type& crystal, std::optional<int> phase) {
  // A count beyond the span is cut to its size, so the line numbers used below stay within the
  // lines given.
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  int first = 1, last = count;
  Get_Gmx_Phase_Range(lines, count, phase.value_or(1), first, last);
  int n = 0;
  for (int i = first; i <= last; ++i)
    if (Is_Molecule_Line(Upper_Adjusted(lines, i))) ++n;
  if (n == 0) return;
  // The list is replaced, not extended: once the phase has a molecule line, molecules from an
  // earlier read are dropped here.
  crystal.Mol.assign(static_cast<std::size_t>(n), Molecule_Type{});
  for (Molecule_Type& m : crystal.Mol) Init_Molecule_Record(m);
  crystal.N_Mol = n;

  // current is the line where the next block is looked for. It carries over from one molecule to
  // the next, so each pass must leave it behind what it has used, or the same block would be read
  // again.
  int current = first;
  for (int j = 1; j <= n; ++j) {
    Molecule_Type& mol = crystal.Mol[static_cast<std::size_t>(j - 1)];
    int found = 0;
    for (int i = current; i <= last && found == 0; ++i)
      if (Is_Molecule_Line(Upper_Adjusted(lines, i))) found = i;
    int frame_from = current;
    if (found > 0) {
      Read_Molecule_From_Lines(lines, current, last, mol);
      if (Molecules_Error) Set_Structure_IO_Error(Molecules_Error_Message);
      else Reset_Structure_IO_Error();
      if (Structure_IO_Error) {
        // Only the molecules read completely are kept. An error in the third block of four leaves
        // N_Mol at 2, and the fourth block is not tried.
        crystal.N_Mol = j - 1;
        crystal.Mol.resize(static_cast<std::size_t>(j - 1));
        return;
      }
      frame_from = current + 1;   // after the last line of the block
    }
    // The frame line belongs to the block just read, so the search ends at the first XYZ_FRAME
    // line or at the next molecule line, whichever comes first.
    for (int i = frame_from; i <= last; ++i) {
      const std::string up = Upper_Adjusted(lines, i);
      if (Starts_With(up, "XYZ_FRAME")) {
        // The keyword takes columns 1 to 9 of the adjusted line, so the coordinates are read from
        // column 10 on.
        const std::string text(io_detail::Sub(io_detail::Adjusted(io_detail::Line_At(lines, i)), 10, 132));
        Vec3f p1{}, p2{}, p0{};
        // Nine numbers are needed: two points and then the origin p0, which comes last on the line
        // and becomes the centre of the molecule. If they cannot be read, the molecule keeps the
        // centre and orientation of its block, and the line is passed over all the same.
        if (fortio::Read_List(text, p1, p2, p0).ok()) {
          float phi = 0, theta = 0, chi = 0;
          Mat3f frame{};
          Get_Frame_Orientation_Angles(p1, p2, p0, crystal.Cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
          mol.Orient = {phi, theta, chi};
          mol.Centre = p0;
          // The matrix is computed from the same angles as Orient and under the molecule's own
          // TypeAngles, which is why the block must be read before its frame line. Matrix, angles
          // and flag have to change together.
          Calc_Molecule_Rotation_Matrix(mol.TypeAngles, phi, theta, chi, mol.Euler_Matrix);
          mol.Euler_Matrix_Set = true;
          mol.Crystal_Info = true;
        }
        current = i + 1;
        break;
      }
      if (Starts_With(up, "MOLE")) {
        // current stays on the molecule line itself, so that the next pass finds it as the start
        // of its block.
        current = i;
        break;
      }
      current = i + 1;
    }
  }
}

// Job record, crystal, error state and notes are reset before the file is opened, so a file that
// gives no lines leaves an initialised crystal and nothing of an earlier read.
void Read_Molecular_Crystal_File(std::string_view filename, Molecular_Crystal_Type& crystal,
                                 std::optional<std::string_view> mode, std::optional<int> phase,
                                 Job_Info_Type* job, File_Line_List_Type* line_list,
                                 std::optional<char> frame) {
  if (job) Init_Job_Info(*job);
  Init_Molecular_Crystal(crystal);
  Reset_Structure_IO_Error();
  Clear_Structure_IO_Notes();
  std::vector<std::string> lines;
  if (!io_detail::Entry_Lines(filename, line_list, lines)) return;
  const int n = static_cast<int>(lines.size());
  Atom_List_Type atoms;
  const std::string m = io_detail::Mode_Word(mode);
  // Held in a named variable so that it lives until the function returns and spans the reader
  // calls below; a temporary would end on this line.
  const Structure_IO_File_Scope named(ftext::Trimmed_Both(filename));
  // A mode word other than cif, pcr and shx takes the .gmx branch, the one branch that fills the
  // job record and reads molecules. The molecules come after the structure because their frames
  // need the cell.
  if (m == "cif") {
    Read_Cif_Structure(lines, n, crystal.Cell, crystal.SpG, atoms, frame, phase);
  } else if (m == "pcr") {
    Read_Pcr_Structure(lines, n, crystal.Cell, crystal.SpG, atoms, frame, phase);
  } else if (m == "shx") {
    Read_Shx_Structure(lines, n, crystal.Cell, crystal.SpG, atoms, frame);
  } else {
    Read_GMX_Structure(lines, n, crystal.Cell, crystal.SpG, atoms, frame, phase, job);
    Read_GMX_Molecules(lines, n, crystal, phase);
  }
  if (Structure_IO_Error) return;
  // N_Free is bounded by the atoms really held, since it serves as the end of the copy below: a
  // list with N_Atoms 12 and ten records gives 10.
  crystal.N_Free = std::clamp(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
  crystal.Atoms.assign(atoms.Atoms.begin(), atoms.Atoms.begin() + crystal.N_Free);
  // Crystal_Info is set for all molecules once the three cell lengths are positive, also for those
  // placed without an XYZ_FRAME line.
  const Vec3f& abc = crystal.Cell.Lengths;
  if (abc[0] > 0 && abc[1] > 0 && abc[2] > 0)
    for (int k = 0; k < std::min<int>(crystal.N_Mol, static_cast<int>(crystal.Mol.size())); ++k)
      crystal.Mol[static_cast<std::size_t>(k)].Crystal_Info = true;
}

namespace {

// The first letter of the coordinate code decides, in either case; an empty or other code gets the
// neutral Coor1 to Coor3 titles.
const char* Column_Header(std::string_view code) {
  const char c = code.empty() ? ' ' : ftext::Upper(code[0]);
  switch (c) {
    case 'C': return "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
    case 'F': return "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
    case 'S': return "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
    case 'Z': return "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
    default: return "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  }
}

// Builds one block as text: heading, centre with orientation, their refinement codes, then one
// line per atom. Writing is left to the callers.
std::vector<std::string> Molecule_Lines(const Molecule_Type& m) {
  std::vector<std::string> out;
  out.emplace_back("");
  out.push_back("MOLEX  " + fortio::Format("(i3)", m.N_Atoms) + "  " + std::string(ftext::Trim(m.Molecule_Name)) + "  " +
                ftext::Fixed(m.Coordinates_Type, 1));
  out.emplace_back("!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal");
  // Six fields of 11 fill columns 1 to 66; the angle type then stands in column 73 and the thermal
  // type in columns 84 to 86.
  out.push_back(fortio::Format("(6f11.5)", m.Centre[0], m.Centre[1], m.Centre[2], m.Orient[0], m.Orient[1], m.Orient[2]) +
                "      " + ftext::Fixed(m.TypeAngles, 1) + std::string(10, ' ') + ftext::Fixed(m.TypeThermal, 3));
  out.push_back(fortio::Format("(6i10)", m.Centre_Param[0], m.Centre_Param[1], m.Centre_Param[2], m.Orient_Param[0],
                               m.Orient_Param[1], m.Orient_Param[2]) +
                "   ! Refinemencodes");
  out.emplace_back(Column_Header(m.Coordinates_Type));
  // The coordinates set the limit for the atom lines, so an N_Atoms larger than the list does not
  // read past its end.
  const int n = std::clamp(m.N_Atoms, 0, static_cast<int>(m.Atom_Coords.size()));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The other lists of the molecule may be shorter than the coordinates; an atom without an
    // entry is written with an empty label or species, or with zeros.
    auto at = [&](const auto& v, auto dflt) { return k < v.size() ? v[k] : dflt; };
    const Vec3f x = m.Atom_Coords[k];
    const Vec3i c = at(m.Conn, Vec3i{});
    out.push_back(ftext::Fixed(at(m.Atom_Label, std::string()), 20) + "  " + ftext::Fixed(at(m.Atom_Species, std::string()), 4) +
                  fortio::Format("(3f12.5,3i4,2f12.5)", x[0], x[1], x[2], c[0], c[1], c[2], at(m.Biso, 0.0f), at(m.Occ, 0.0f)));
  }
  return out;
}

}  // namespace

void Write_GMX_Molecular(int unit, const Molecular_Crystal_Type& crystal, std::optional<std::string_view> title) {
  io_detail::Write_Lines(unit, io_detail::Gmx_Header_Lines(crystal.Cell, crystal.SpG, title));
  Write_GMX_Molecular_Crystal(crystal, unit);
}

void Write_GMX_Molecular_Crystal(const Molecular_Crystal_Type& crystal, int unit) {
  // The test keeps the "No atoms" line out of a crystal made of molecules alone;
  // Write_GMX_Free_Atoms goes without the test and so does write that line.
  if (crystal.N_Free > 0) io_detail::Write_Lines(unit, io_detail::Gmx_Atom_Lines(crystal.Atoms, crystal.N_Free, &crystal.Cell));
  for (int k = 0; k < std::min<int>(crystal.N_Mol, static_cast<int>(crystal.Mol.size())); ++k)
    io_detail::Write_Lines(unit, Molecule_Lines(crystal.Mol[static_cast<std::size_t>(k)]));
}

void Write_GMX_Free_Atoms(const Molecular_Crystal_Type& crystal, int unit) {
  io_detail::Write_Lines(unit, io_detail::Gmx_Atom_Lines(crystal.Atoms, crystal.N_Free, &crystal.Cell));
}

}  // namespace gemlat
