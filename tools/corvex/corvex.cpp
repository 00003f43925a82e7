// The file names, the molecule and cell passes, the conversion of each molecule with a
// frame into its four descriptions and the rigid-body blocks of Corvex.
#include "tools/corvex/corvex.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <system_error>

#include "lib/cell/cell_io.h"
#include "lib/cell/cell_types.h"
#include "lib/geometry/rotations.h"
#include "lib/molecules/molecule_conversions.h"
#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/molecule_reading.h"
#include "lib/molecules/molecule_report.h"
#include "lib/molecules/molecule_types.h"
#include "platform/os/command_line.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_faults.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace corvex {
namespace {

using namespace gemlat;

// The position of the last "." of the file name (not of a folder), or npos.
std::size_t Extension_Dot(const std::string& path) {
  // Both kinds of slash count as folder separators, so that a dot in a folder name is not taken
  // for an extension.
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // "run.1/mol" has its last dot at 3 and its slash at 5, so the dot belongs to the folder and the
  // name counts as having no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return std::string::npos;   // ".hidden"
  return dot;
}

// Blocks after the tenth are not read and raise no error: a file of twelve gives ten molecules.
constexpr int kMax_Molecules = 10;

// What the two passes over the input gather for the checks and the conversion. molecules, frames
// and has_frame share one index, so an entry must be added to all three together.
struct Program_State {
  std::vector<Molecule_Type> molecules;
  // The points P1, P2, P3 in fractional coordinates; they stay zero, and mean nothing, until
  // has_frame is set for the same index.
  std::vector<std::array<Vec3f, 3>> frames;
  std::vector<bool> has_frame;
  // cell may be used only when this is true; Cell_Pass sets both together.
  bool has_cell = false;
  Cell_Type cell{};
  std::string refused;   // why a molecule block does not read (its line and value)
  std::vector<std::string> notes;   // lines passed over, said on the screen and in the output
};

// A line of more values than the pass reads from it: the rest is passed over, and said.
void Note_More_Values(Program_State& st, int in, std::string_view values, std::size_t read) {
  // "8,5 9 10 90 100 90" counts as 7 values where 6 are read; the digit-comma test lets the note
  // ask whether a decimal comma was meant.
  const std::size_t held = fortio::Count_List_Numbers(values);
  if (held > read)
    st.notes.push_back(" => " + fortio::Extra_Values_Note(units::Inquire_Unit(in).name, units::Line_Reached(in), held, read,
                                                          fortio::Has_Digit_Comma(values)));
}

// A line the passes read whose values do not read, which they pass over: said, with the
// file, the line and why.
void Note_Passed_Over(Program_State& st, int in, const std::string& line, const char* what,
                      const fortio::Status& status) {
  std::string shown = ftext::Visible(ftext::Trim_Line(ftext::Left_Line(line)));
  // A line of 61 characters or more is cut to its first 60 and "...", which keeps the note short.
  if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
  const std::string why = fortio::List_Failure_Why(status);
  // The line number is that of the line last read on the unit, so this must be called before the
  // next record is read.
  st.notes.push_back(" => Line " + std::to_string(units::Line_Reached(in)) + " of " + units::Inquire_Unit(in).name + " ('" +
                     shown + "'): " + what + " cannot be read (" + why + "): the line is passed over");
}

// Takes turns between the block reader and a scan of the lines behind the block, which looks for
// that molecule's frame or the start of the next block.
void Molecule_Pass(int in, Program_State& st, std::ostream& screen) {
  for (int n = 1; n <= kMax_Molecules; ++n) {
    Molecule_Type m;
    Read_Molecule_From_File(in, m);
    if (Molecules_Error) {
      // After the first molecule, no further MOLE line is the end of the blocks; any other
      // error is a block that does not read, and the run stops on it as on the first.
      const std::string why = ftext::Trim_Line(Molecules_Error_Message);
      if (n == 1 || why.find("not found in file") == std::string::npos) {
        screen << "  Error in read_molecule: " << why << '\n';
        st.refused = why;
        // A bad block discards the good ones before it too: with the third unreadable, the first
        // two are dropped, and Run_Corvex stops on the empty list.
        st.molecules.clear();
      }
      return;
    }
    // The molecule enters the lists before its frame is looked for, so a frame line found below
    // belongs to the last entry, back().
    st.molecules.push_back(m);
    st.frames.push_back({});
    st.has_frame.push_back(false);
    std::string line;
    // The scan ends on the end of the file and on a refused line alike; the next turn's block
    // reader then reports the error that ends the pass.
    while (units::Read_Record(in, line) == 0) {
      // Keywords are matched on a lower-case copy without leading blanks; the line itself is kept
      // unchanged for the note.
      std::string low = ftext::Lower(line);
      const std::size_t first = low.find_first_not_of(" \t");
      low = first == std::string::npos ? std::string() : low.substr(first);
      // rfind with position 0 tests for a prefix. The keyword has nine letters, hence the
      // substr(9) for the values.
      if (low.rfind("xyz_frame", 0) == 0) {
        std::vector<float> v(9);
        fortio::String_Source src(low.substr(9));
        const fortio::Status read = fortio::Read_List_Each_Records(src, std::span<float>(v));
        if (read.ok()) {
          Note_More_Values(st, in, low.substr(9), 9);
          // Three values go to each point in the order of the line: p = 1 takes v[3], v[4] and
          // v[5].
          for (int p = 0; p < 3; ++p) st.frames.back()[p] = {v[3 * p], v[3 * p + 1], v[3 * p + 2]};
          st.has_frame.back() = true;
          // The first frame that reads is kept; a second one behind the same block is not looked
          // at here.
          break;
        }
        // The scan goes on after a bad frame line, so a good one further down still gives the
        // molecule its frame.
        Note_Passed_Over(st, in, line, "the nine values of the frame", read);
      } else if (low.rfind("mole", 0) == 0) {
        // The line just read opens the next block. It is put back because the block reader has to
        // find it itself; otherwise that molecule would be lost.
        units::Backspace(in);
        break;
      }
    }
  }
}

// The cell pass reads every line of the file: a line the units refuse (longer than they
// read, a fault of the device) is named in the result, since the molecule pass took it for
// the end of the file.
std::string Cell_Pass(int in, Program_State& st) {
  // Molecule_Pass usually ends on an error of the molecule reader, if only for the lack of another
  // block; the shared flag is cleared here.
  Reset_Molecules_Error();
  // The cell may stand before, between or after the blocks, so the search starts again from the
  // top.
  units::Rewind(in);
  std::string line;
  // Read_Record gives 0 for a line, a positive code for one it refuses and a negative one at the
  // end of the file.
  for (int rc; (rc = units::Read_Record(in, line)) >= 0;) {
    if (rc > 0) return units::Unreadable_Line(in);
    std::string low = ftext::Lower(line);
    const std::size_t first = low.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    low = low.substr(first);
    // Four characters are taken as the keyword: "cell 5 5 5 90 90 90" leaves " 5 5 5 90 90 90". A
    // line of four characters or fewer has no values and is skipped without a note.
    if (low.rfind("cel", 0) != 0 || low.size() < 5) continue;
    std::vector<float> v(6);
    fortio::String_Source src(low.substr(4));
    if (const fortio::Status read = fortio::Read_List_Each_Records(src, std::span<float>(v)); !read.ok()) {
      Note_Passed_Over(st, in, line, "the six values of the cell", read);
      // A cell read earlier stays in force: "CELL 7 7" after a full cell line changes nothing.
      continue;
    }
    Note_More_Values(st, in, low.substr(4), 6);
    // A length or angle that is no number is a bad cell, as one that gives no volume.
    if (!std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); })) break;
    Reset_Metrics_Error();
    // The metrics are worked out in a local record, so a cell that fails does not overwrite one
    // already stored.
    Cell_Type cell{};
    Set_Cell_From_Params({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell, 'A');
    if (Metrics_Error) break;
    // The last valid line wins: a cell of 5 5 5 followed by one of 6 6 6 leaves a = 6.
    st.cell = cell;
    st.has_cell = true;
  }
  // An empty text tells the caller that no refused line was met.
  return {};
}

// True when P1 - P3 and P2 - P3 (fractional) span a plane in the cell's Cartesian axes.
bool Frame_Is_Defined(const std::array<Vec3f, 3>& p, const Cell_Type& cell) {
  // Gives the vector from P3 to point k in Cartesian axes. In a cubic cell of 5, P1 = (0.5, 0, 0)
  // and P3 at the origin give (2.5, 0, 0).
  auto cart = [&](int k) {
    Vec3f d{}, c{};
    for (int a = 0; a < 3; ++a) d[a] = p[k][a] - p[2][a];
    for (int r = 0; r < 3; ++r)
      for (int a = 0; a < 3; ++a) c[r] += cell.Cr_Orth_cel[r][a] * d[a];
    return c;
  };
  const Vec3f u = cart(0), v = cart(1);
  // The cross product of the two vectors, in double so that the small differences for nearly
  // parallel vectors lose less to rounding.
  const double cx = double(u[1]) * v[2] - double(u[2]) * v[1], cy = double(u[2]) * v[0] - double(u[0]) * v[2],
               cz = double(u[0]) * v[1] - double(u[1]) * v[0];
  const double nu = std::sqrt(double(u[0]) * u[0] + double(u[1]) * u[1] + double(u[2]) * u[2]);
  const double nv = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  // The length of the cross product is nu * nv times the sine of the angle, so the test below does
  // not depend on the size of the cell. With u = (2.5, 0, 0) and v = (1.25, 0, 0) it is 0, and the
  // points are refused.
  const double area = std::sqrt(cx * cx + cy * cy + cz * cz);
  // The sine of the angle at P3 below 1e-4 (0.006 degrees) leaves the frame to rounding.
  return std::isfinite(area) && nu > 1e-6 && nv > 1e-6 && area > 1e-4 * nu * nv;
}

// Fills the record of the description the molecule already has, which needs no conversion. The
// record is set up for the atom count of m before the assignment.
void Copy_Into(const Molecule_Type& m, Molecule_Type& work) {
  Init_Molecule_Record(work, m.N_Atoms);
  work = m;
}

// One rigid-body block: kind 0 spherical, 1 Cartesian, 3 Z-matrix.
void Write_Block(int out, const Molecule_Type& own, const Molecule_Type& frac, int kind) {
  // kind picks the title, the column heads and the layout of the atom lines, and is itself printed
  // under KIND on the first atom.
  const char* title = kind == 0   ? " => Spherical internal coordinates r,the,phi"
                      : kind == 1 ? " => Cartesian internal coordinates xc,yc,zc"
                                  : " => Z-matrix type: distance - bond angle - torsion angle";
  units::Write(out, "(/,a,/)", title);
  units::Write(out, "(a)", "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  units::Write(out, "(a)", kind == 3
                               ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                               : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  // The loop below runs over the atoms of own but also indexes frac, which must therefore have at
  // least as many. The title and heads are already written when this returns.
  if (own.N_Atoms < 1 || frac.N_Atoms < own.N_Atoms) return;
  // Pads or cuts to exactly four characters: "H1" becomes "H1" and two blanks, which keeps the
  // columns in place.
  auto label = [](const std::string& s) { return (s + "    ").substr(0, 4); };
  // x holds the crystal positions on the first line of an atom, c the internal coordinates of this
  // kind on the later lines.
  const auto& x = frac.Atom_Coords;
  const auto& c = own.Atom_Coords;
  // The first atom carries the data of the whole body: centre, three angles and kind. Orient is
  // stored as phi, theta, chi, so index 1 goes before index 0 to match the heads THETA and PHI.
  units::Write(out, "(a4,1x,a4,2x,6f9.5,2f9.3,i3,/,11x,8f9.2,/,2x,f9.5,2f9.3,3f9.5,2f9.3,2i6,/,2x,7f9.2)",
               label(own.Atom_Label[0]), label(own.Atom_Species[0]), x[0][0], x[0][1], x[0][2], frac.Biso[0],
               frac.Occ[0], kind == 3 ? 4.0f : 1.0f, own.Orient[1], own.Orient[0], 0, 0.0f, 0.0f, 0.0f, 0.0f,
               0.0f, 0.0f, 0.0f, 0.0f, c[0][0], c[0][1], c[0][2], own.Centre[0], own.Centre[1], own.Centre[2],
               own.Orient[2], 0.0f, 1, kind, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  for (int j = 1; j < own.N_Atoms; ++j) {
    if (kind == 3) {
      units::Write(out, "(a4,1x,a4,2x,5f9.5,8x,3i4,7x,i3)", label(own.Atom_Label[j]), label(own.Atom_Species[j]),
                   x[j][0], x[j][1], x[j][2], own.Biso[j], own.Occ[j], own.Conn[j][0], own.Conn[j][1],
                   own.Conn[j][2], 0);
    } else {
      // The 20 blanks and the seven characters of text fill 27 columns, as do the 8 blanks, three
      // i4 and 7 blanks of the Z-matrix line, so the last integer stands in the same place.
      units::Write(out, "(a4,1x,a4,2x,5f9.5,20x,a,i3)", label(own.Atom_Label[j]), label(own.Atom_Species[j]),
                   x[j][0], x[j][1], x[j][2], own.Biso[j], own.Occ[j], " 0 0 0 ", 0);
    }
    units::Write(out, "(11x,5f9.2,/,2x,f9.5,2f9.3,/,2x,3f9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c[j][0], c[j][1],
                 c[j][2], 0.0f, 0.0f, 0.0f);
  }
}

void Convert_Molecules(int out, Program_State& st, std::ostream& screen) {
  if (st.has_cell) Write_Cell_Metrics(st.cell, out);
  // These records are reused from molecule to molecule: until a conversion or copy fills one in
  // this turn, it holds data of an earlier molecule.
  Molecule_Type fr, ca, sp, zm;
  for (std::size_t n = 0; n < st.molecules.size(); ++n) {
    const int i = static_cast<int>(n) + 1;
    Molecule_Type& m = st.molecules[n];
    // Without a frame no rigid-body blocks are written, just the molecule descriptions. The
    // presence of a cell picks the conversions, since those from fractional coordinates need it.
    if (!st.has_frame[n]) {
      screen << fortio::Format_List(" => No XYZ_Frame instruction has been given for molecule #", i) << '\n';
      if (st.has_cell) {
        screen << fortio::Format_List(" => Transformation to Z-matrix of molecule #", i) << '\n';
        Fractional_to_Cartesian(m, st.cell, &ca);
        Fractional_to_Zmatrix(m, st.cell, &zm);
        Copy_Into(m, fr);
        Write_Molecule_Info(fr, out);
        Write_Molecule_Info(ca, out);
        Write_Molecule_Info(zm, out);
      } else {
        screen << fortio::Format_List(" => Transformation from Z-matrix to cartesian of molecule #", i) << '\n';
        Copy_Into(m, zm);
        Zmatrix_to_Spherical(m, &sp);
        Zmatrix_to_Cartesian(m, &ca);
        Write_Molecule_Info(m, out);
        Write_Molecule_Info(sp, out);
        Write_Molecule_Info(ca, out);
      }
      Reset_Molecules_Error();
      continue;
    }
    // Run_Corvex has already made sure that there is a cell and that these three points fix a
    // frame in it.
    const auto& p = st.frames[n];
    float phi = 0, theta = 0, chi = 0;
    Mat3f frame{};
    Get_Frame_Orientation_Angles(p[0], p[1], p[2], st.cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
    units::Write(out, "(/,a,i2)", " => INPUT MOLECULE #", i);
    units::Write(out, "(a)", "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3");
    units::Write(out, "(a,/)", "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame ");
    std::string head = " => Euler Matrix (get_euler_from_fract)";
    // Padding to 61 characters sets the second title at a fixed column, whatever the length of the
    // first.
    head.resize(61, ' ');
    units::Write(out, "(a,a)", head, "Input Points                      Fractional to Cartesian");
    for (int r = 0; r < 3; ++r)
      units::Write(out, "(3(10x,3f10.5))", frame[r][0], frame[r][1], frame[r][2], p[r][0], p[r][1], p[r][2],
                   st.cell.Cr_Orth_cel[r][0], st.cell.Cr_Orth_cel[r][1], st.cell.Cr_Orth_cel[r][2]);
    // The conversions below are handed m and at times the cell, not the frame, so angles, centre
    // and matrix must be stored in m first.
    m.Orient = {phi, theta, chi};
    // P3 is the origin of the internal axes, the point from which the frame's two vectors are
    // drawn.
    m.Centre = p[2];
    Mat3f rot{};
    // The stored matrix is built again from the three angles under the molecule's own angle
    // convention; the one in frame serves for the printed table.
    Calc_Molecule_Rotation_Matrix(m.TypeAngles, phi, theta, chi, rot);
    m.Euler_Matrix = rot;
    m.Euler_Matrix_Set = true;
    Write_Molecule_Info(m, out);

    // The code names the description that could not be made: 1 fractional, 2 spherical, 3
    // Cartesian, 4 Z-matrix; 0 means that no step failed.
    int failed = 0;
    Reset_Molecules_Error();
    // The error flag is shared by the conversions, so it is cleared before each step, and note
    // must run before the next step clears it again.
    auto step = [&](auto&& convert, int code) {
      Reset_Molecules_Error();
      convert();
      if (Molecules_Error) failed = code;
    };
    std::string last_error;
    // An empty type becomes a blank, which falls to the default case below.
    const char type = m.Coordinates_Type.empty() ? ' ' : m.Coordinates_Type[0];
    auto note = [&] {
      if (Molecules_Error) last_error = ftext::Trim_Line(Molecules_Error_Message);
    };
    // The first letter tells which description the molecule came in. That one is copied and the
    // other three are derived.
    switch (type) {
      case 'F':
        Copy_Into(m, fr);
        step([&] { Fractional_to_Spherical(m, st.cell, &sp); }, 2); note();
        // The Cartesian description is made from sp, not from m, so the spherical step has to come
        // first.
        step([&] { Spherical_to_Cartesian(sp, &ca); }, 3); note();
        step([&] { Fractional_to_Zmatrix(m, st.cell, &zm); }, 4); note();
        break;
      case 'C':
        Copy_Into(m, ca);
        step([&] { Cartesian_to_Spherical(m, &sp); }, 2); note();
        step([&] { Cartesian_to_Fractional(m, st.cell, &fr); }, 1); note();
        step([&] { Cartesian_to_Zmatrix(m, &zm); }, 4); note();
        break;
      case 'S':
        Copy_Into(m, sp);
        step([&] { Spherical_to_Fractional(m, st.cell, &fr); }, 1); note();
        step([&] { Spherical_to_Cartesian(m, &ca); }, 3); note();
        step([&] { Spherical_to_Zmatrix(m, &zm); }, 4); note();
        break;
      // Whatever does not begin with F, C or S is treated as a Z-matrix.
      default:
        Copy_Into(m, zm);
        step([&] { Zmatrix_to_Spherical(m, &sp); }, 2); note();
        step([&] { Zmatrix_to_Fractional(m, st.cell, &fr); }, 1); note();
        step([&] { Zmatrix_to_Cartesian(m, &ca); }, 3); note();
        break;
    }
    if (failed != 0) {
      units::Write(out, "(/,a,i2)", " => ERROR for Molecule #", i);
      units::Write(out, "(a,/)", "   " + last_error);
      screen << fortio::Format("(/,a,i2)", " => ERROR for Molecule #", i) << '\n';
      screen << fortio::Format("(a,/)", "    " + last_error) << '\n';
    }
    units::Write(out, "(/,a,i2)", " => OUTPUT MOLECULE #", i);
    // The description named by failed is left out here and its block below: code 3 drops the
    // Cartesian pair, while the spherical and Z-matrix ones are still written.
    if (failed != 2) Write_Molecule_Info(sp, out);
    if (failed != 1) Write_Molecule_Info(fr, out);
    if (failed != 3) Write_Molecule_Info(ca, out);
    if (failed != 4) Write_Molecule_Info(zm, out);
    // Every block takes its x, y, z from the fractional description.
    if (failed != 2) Write_Block(out, sp, fr, 0);
    if (failed != 3) Write_Block(out, ca, fr, 1);
    if (failed != 4) Write_Block(out, zm, fr, 3);
    Reset_Molecules_Error();
  }
}

}  // namespace

File_Names Get_File_Names(const std::vector<std::string>& args, std::istream& input, std::ostream& screen) {
  File_Names f;
  if (args.size() >= 3) {
    f.error = true;
    return f;
  }
  if (args.empty()) {
    screen << " =>  Input Data File (.gmx ): " << std::flush;
    // At the end of the input the name is left empty: that is an error for the input file and
    // means the default for the output file.
    if (!std::getline(input, f.input)) f.input.clear();
    screen << " => Output Data File (.tpcr): " << std::flush;
    if (!std::getline(input, f.output)) f.output.clear();
  } else {
    f.input = args[0];
    if (args.size() == 2) f.output = args[1];
  }
  // Names are limited to 150 characters, counted before the trimming.
  f.input = ftext::Trim_Line(f.input.substr(0, std::min<std::size_t>(f.input.size(), 150)));
  f.output = ftext::Trim_Line(f.output.substr(0, std::min<std::size_t>(f.output.size(), 150)));
  const std::size_t first = f.input.find_first_not_of(' ');
  if (first == std::string::npos) {
    f.error = true;
    return f;
  }
  // The extension is added before the output name is derived: "benzene" becomes "benzene.gmx", and
  // from it comes "benzene.tpcr".
  if (Extension_Dot(f.input) == std::string::npos) f.input += ".gmx";
  if (f.output.find_first_not_of(' ') == std::string::npos) f.output = f.input;
  const std::size_t dot = Extension_Dot(f.output);
  // Another extension is replaced, not kept: "out.txt" gives "out.tpcr", and "out" gives the same.
  f.output = dot == std::string::npos ? f.output + ".tpcr" : f.output.substr(0, dot) + ".tpcr";
  return f;
}

namespace {
// A failed run: what failed on standard error too, status 1.
int Failed(std::ostream& screen, const std::string& what) {
  // The screen text is flushed first so that it comes out before the line on standard error.
  screen.flush();
  osys::Error_Line("corvex", what);
  return osys::Exit_Failed;
}
}  // namespace

// The input is read and checked in full before the output is opened, so a refused run leaves an
// existing output file as it was.
int Run_Corvex(const std::vector<std::string>& args, std::istream& input, std::ostream& screen) {
  File_Names names = Get_File_Names(args, input, screen);
  Program_State st;
  // With bad names nothing is read; the molecule list stays empty and the run ends in the usage
  // error below.
  if (!names.error) {
    std::error_code ec;
    // equivalent compares the files themselves, not the spelling, so "./m.tpcr" and "m.tpcr" are
    // found to be the same. It needs an existing output file, hence the test before it.
    if (std::filesystem::exists(names.output, ec) &&
        std::filesystem::equivalent(names.input, names.output, ec)) {
      screen << " => The output file would replace the input file " << names.input << '\n';
      return Failed(screen, "the output file would replace the input file " + names.input);
    }
    const int in = units::Free_Unit(10);
    units::Open_Options ro;
    ro.status = "old";
    ro.action = "read";
    if (units::Open(in, names.input, ro) != 0) {
      screen << " => The input file " << names.input << " cannot be opened\n";
      return Failed(screen, "cannot open the input file " + names.input);
    }
    Molecule_Pass(in, st, screen);
    const std::string unreadable = Cell_Pass(in, st);
    units::Close(in);
    // Tested before the empty list, so that an unreadable line is named as the cause even when it
    // also left no molecule.
    if (!unreadable.empty()) {
      screen << " => " << unreadable << '\n';
      return Failed(screen, unreadable);
    }
  }
  if (st.molecules.empty()) {
    screen << fortio::Format_List(" => No molecule is loaded!... program interrupted!") << '\n';
    if (names.error) {
      screen.flush();
      // A wrong command line ends with status 2, an input without usable molecules with status 1.
      return osys::Usage_Error("corvex", "no input file given");
    }
    return Failed(screen, names.input + ": " +
                              (st.refused.empty() || st.refused.find("not found in file") != std::string::npos
                                   ? std::string("no molecule is loaded (no MOLEC block)")
                                   : st.refused));
  }
  for (const std::string& note : st.notes) screen << note << '\n';
  // The lack of a cell ends the run just for a molecule with a frame; others are converted without
  // one.
  if (!st.has_cell) screen << " => No cell given! ... program interrupted!\n";
  // A frame is fixed in the crystal's Cartesian axes: without a cell, or with three points
  // that fix no frame, its blocks would be undefined numbers.
  for (std::size_t n = 0; n < st.molecules.size(); ++n) {
    if (!st.has_frame[n]) continue;
    const std::string which = names.input + ": the xyz_frame of molecule #" + std::to_string(n + 1);
    if (!st.has_cell) {
      screen << " => The xyz_frame of molecule #" << n + 1 << " needs the cell (no valid CELL line)\n";
      return Failed(screen, which + " needs the cell (no valid CELL line)");
    }
    if (!Frame_Is_Defined(st.frames[n], st.cell)) {
      screen << " => The xyz_frame points of molecule #" << n + 1 << " fix no frame\n";
      return Failed(screen, which + " fixes no frame: its first point equals the third, or its "
                                    "second lies on their line");
    }
  }
  // The output takes the old one's place when it is written whole.
  const int out = units::Free_Unit(20);
  if (units::Open_Replacement(out, names.output, {.action = "write"}) != 0) {
    screen << " => The output file " << names.output << " cannot be written\n";
    return Failed(screen, "the output file " + names.output + " cannot be written");
  }
  const std::string rule = "  " + std::string(70, '-');
  const std::string banner[] = {rule, "  PROGRAM CORVEX: Conversion of molecules to rigid bodies for Rivano", rule,
                                std::string(18, ' ') + "(Rivano Suite, version: December 2004)",
                                std::string(18, ' ')};
  for (const auto& l : banner) {
    units::Write(out, "(a)", l);
    screen << l << '\n';
  }
  for (const std::string& note : st.notes) units::Write(out, "(a)", note);
  units::Write(out, "(a)", "  Information about the unit cell and reference frames: ");
  screen << fortio::Format("(a,i2)", " => Number of molecules read: ", static_cast<int>(st.molecules.size())) << '\n';
  for (std::size_t i = 0; i < st.molecules.size(); ++i) {
    screen << fortio::Format("(a,i2,a)", "        Name of molecule #", static_cast<int>(i) + 1, ": ")
           << ftext::Trim_Line(st.molecules[i].Molecule_Name) << '\n';
    screen << "        Type of coordinates : " << st.molecules[i].Coordinates_Type << '\n';
  }
  Convert_Molecules(out, st, screen);
  // The results of the single writes are not looked at, so Close is where a failed write turns
  // into status 1.
  if (units::Close(out) != 0) {
    screen << " => The output file " << names.output << " cannot be written\n";
    return Failed(screen, "the output file " + names.output + " cannot be written" + units::Write_Failure_Reason());
  }
  screen << " => Program finished ... see output file: " << names.output << '\n';
  return 0;
}

}  // namespace corvex
