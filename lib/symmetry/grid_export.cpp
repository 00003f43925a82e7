/*
 * Assembles each output file as one byte string and passes it to Put_File, so nothing is written
 * until the content is complete. Binary numbers are stored in little-endian order whatever the
 * machine. The VTK and PDB writers convert fractional coordinates to Cartesian ones with the
 * matrix of the cell, while the raw grid writers store only the cell lengths and angles beside the
 * values. The writers return nothing: a failure shows in the shared Export_Error flag and its
 * message.
 */
#include "lib/symmetry/grid_export.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/math/general_maths.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

bool Export_Error = false;
std::string Export_Error_Message(kExport_Error_Message_Len, ' ');

namespace {

// The message keeps its fixed length, so a long file name is cut at the end. A later failure
// replaces the text of an earlier one.
void Fail(std::string_view what, const std::string& file) {
  Export_Error = true;
  Export_Error_Message = ftext::Fixed(std::string(what) + file, kExport_Error_Message_Len);
}

// The whole file is assembled in memory and then put in place in one step.
void Put_File(const std::string& file, const std::string& bytes) {
  if (!osys::Write_File_Atomically(file, bytes)) Fail("Error opening the file: ", file);
}

std::string File_Name(std::string_view name, std::string_view ext) {
  return std::string(ftext::Trim(name)) + std::string(ext);
}

// Lowest byte first: 3 becomes 03 00 00 00. The unsigned copy makes the shifts well defined for
// negative values, so -1 becomes FF FF FF FF.
void Put_I32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFFu));
}

// Copies the bit pattern, not the numeric value: 1.0f is 3F800000 and goes out as 00 00 80 3F.
// memcpy avoids the undefined behaviour of reading a float through an integer pointer.
void Put_F32(std::string& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFFu));
}

void Put_F64(std::string& out, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int b = 0; b < 8; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFFu));
}

// The two overloads let Put_Values choose the width by element type. Only its branch for other
// byte orders calls them, hence the maybe_unused.
[[maybe_unused]] void Put_Value(std::string& out, float v) { Put_F32(out, v); }
[[maybe_unused]] void Put_Value(std::string& out, double v) { Put_F64(out, v); }

// The values in little-endian order: on a little-endian machine their bytes as they lie.
template <class T>
void Put_Values(std::string& out, const std::vector<T>& values) {
  if constexpr (std::endian::native == std::endian::little) {
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  } else {
    for (T v : values) Put_Value(out, v);
  }
}

std::string Int_Text(long long v) { return Remove_Blanks(std::to_string(v)); }

Vec3f To_Cartesian(const Mat3f& m, const Vec3f& x) {
  Vec3f c{};
  for (int i = 0; i < 3; ++i) c[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
  return c;
}

// The header has the same 152 bytes for float and double grids: 16 for four integers, 80 for the
// title line, 32 for eight integers and 24 for the cell. T changes only the width of the values
// that follow.
template <class T>
void Write_Grid_File(const Array3<T>& grid, const Cell_Type& cell, std::string_view title,
                     std::string_view name, char kind) {
  const bool pgrid = (kind == 'P' || kind == 'p');
  const std::string file = File_Name(name, pgrid ? ".pgrid" : ".ggrid");
  std::string out;
  out.reserve(200 + grid.size() * sizeof(T));
  for (int v : {3, 0, 0, 0}) Put_I32(out, v);
  // The fixed 79 characters plus the line feed keep all later fields at constant offsets, whatever
  // the length of the title.
  out += ftext::Fixed(title, 79);
  out += '\n';
  Put_I32(out, pgrid ? 1 : 0);
  for (int v : {0, 1, 3}) Put_I32(out, v);
  Put_I32(out, grid.nx());
  Put_I32(out, grid.ny());
  Put_I32(out, grid.nz());
  Put_I32(out, static_cast<std::int32_t>(grid.size()));
  for (int i = 0; i < 3; ++i) Put_F32(out, cell.Lengths[i]);
  for (int i = 0; i < 3; ++i) Put_F32(out, cell.Angles[i]);
  Put_Values(out, grid.values());
  Put_File(file, out);
}

}  // namespace

void Write_Grid_VTK(const Array3<float>& grid, const Cell_Type& cell, float x_min, float x_max,
                    float y_min, float y_max, float z_min, float z_max, std::string_view name) {
  const std::string file = File_Name(name, ".vts");
  const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
  const long long n = static_cast<long long>(grid.size());
  // Extents are inclusive point indices, so 4 points along x are written as "0 3".
  const std::string extent = "0 " + Int_Text(nx - 1) + " 0 " + Int_Text(ny - 1) + " 0 " + Int_Text(nz - 1);

  std::string out;
  out.reserve(1024 + static_cast<std::size_t>(n) * 16);
  out += "<?xml version=\"1.0\"?>\n";
  out += "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">\n";
  out += "<StructuredGrid WholeExtent=\"" + extent + "\">\n";
  out += "<Piece Extent=\"" + extent + "\">\n";
  out += "<Points>\n";
  out += "<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float" + Int_Text(32) +
         "\" Name=\"points\" format=\"appended\"/>\n";
  out += "</Points>\n";
  out += "<PointData scalars=\"density\">\n";
  // Offsets count from the byte after the underscore. The points block is a 4-byte length and 12
  // bytes per point, so the density block starts at 12n + 4: for a 2 x 2 x 2 grid, n = 8 and the
  // offset is 100.
  out += "<DataArray NumberOfComponents=\"1\" offset=\"" + Int_Text(12 * n + 4) + "\" type=\"Float" +
         Int_Text(32) + "\" Name=\"density\" format=\"appended\"/>\n";
  out += "</PointData>\n";
  out += "</Piece>\n";
  out += "</StructuredGrid>\n";
  out += "<AppendedData encoding=\"raw\">\n";
  out += '_';
  // Each appended block begins with its length in bytes, not counting these 4 bytes; the reader
  // relies on it to find the end of the block.
  Put_I32(out, static_cast<std::int32_t>(12 * n));
  for (int k = 0; k < nz; ++k) {
    // Dividing by nz, not nz - 1, leaves out the upper bound: 4 points over 0 to 1 lie at 0, 0.25,
    // 0.5 and 0.75. On a full cell the point at 1 would repeat the one at 0.
    const float z = z_min + static_cast<float>(k) * (z_max - z_min) / static_cast<float>(nz);
    for (int j = 0; j < ny; ++j) {
      const float y = y_min + static_cast<float>(j) * (y_max - y_min) / static_cast<float>(ny);
      // x runs fastest, then y, then z, as VTK expects for a structured grid. The density values
      // are copied in their stored order, so the grid must hold them in this same order.
      for (int i = 0; i < nx; ++i) {
        const float x = x_min + static_cast<float>(i) * (x_max - x_min) / static_cast<float>(nx);
        const Vec3f c = To_Cartesian(cell.Cr_Orth_cel, Vec3f{x, y, z});
        for (float v : c) Put_F32(out, v);
      }
    }
  }
  Put_I32(out, static_cast<std::int32_t>(4 * n));
  Put_Values(out, grid.values());
  out += '\n';
  out += "</AppendedData>\n";
  out += "</VTKFile>\n";
  Put_File(file, out);
}

void Write_Grid_Binary(const Array3<float>& grid, const Cell_Type& cell, std::string_view title,
                       std::string_view name, char kind) {
  Write_Grid_File(grid, cell, title, name, kind);
}

void Write_Grid_Binary_DP(const Array3<double>& grid, const Cell_Type& cell,
                          std::string_view title, std::string_view name, char kind) {
  Write_Grid_File(grid, cell, title, name, kind);
}

void Write_PDB_File(const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                    std::string_view name) {
  const std::string file = File_Name(name, ".pdb");
  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += '\n';
  };
  line("TITLE     pdb (protein data bank) file generated by GEMLAT");
  const std::string symbol = ftext::Adjustr(ftext::Fixed(ftext::Trim(spg.HM_Symbol), 11));
  const int multip = spg.Multiplicity;
  line(fortio::Format("(a6,3f9.3,3f7.2,a11,i4)", "CRYST1", cell.Lengths[0], cell.Lengths[1],
                      cell.Lengths[2], cell.Angles[0], cell.Angles[1], cell.Angles[2], symbol, multip));
  line("ORIGX1      1.000000  0.000000  0.000000        0.00000");
  line("ORIGX2      0.000000  1.000000  0.000000        0.00000");
  line("ORIGX3      0.000000  0.000000  1.000000        0.00000");
  for (int i = 0; i < 3; ++i) {
    // By the PDB convention the SCALE rows take Cartesian coordinates back to fractional ones; the
    // last number is the shift of the origin, zero here.
    line(fortio::Format("(a6,4x,3f10.6,5x,f10.5)", "SCALE" + std::to_string(i + 1),
                        cell.Orth_Cr_cel[i][0], cell.Orth_Cr_cel[i][1], cell.Orth_Cr_cel[i][2], 0.0f));
  }

  // The smaller of the stated count and the stored size is used, so a count larger than its vector
  // cannot index past the end.
  const int n_ops = std::min<int>(multip, static_cast<int>(spg.Operators.size()));
  const int n_atoms = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  std::vector<Vec3f> images;
  images.reserve(n_ops > 0 ? n_ops : 1);
  int serial = 0;
  for (int a = 0; a < n_atoms; ++a) {
    const Atom_Type& atom = atoms.Atoms[a];
    images.clear();
    // The atom itself is the first image, so it is written even when the group has no operators.
    // The loop starts at 1 because operator 0 is taken to be the identity.
    images.push_back(Reduce_Modulo_Lattice(atom.X));
    for (int k = 1; k < n_ops; ++k) {
      const Vec3f image = Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[k], images[0]));
      bool known = false;
      for (const Vec3f& old : images) {
        const float diff = std::fabs(old[0] - image[0]) + std::fabs(old[1] - image[1]) +
                           std::fabs(old[2] - image[2]);
        // An operator that maps a special position onto itself adds no line: with an inversion
        // centre at the origin, an atom at 0, 0, 0 gives one image, while 0.1, 0.2, 0.3 gives a
        // second at 0.9, 0.8, 0.7.
        if (diff < 1.0e-6f) {
          known = true;
          break;
        }
      }
      if (!known) images.push_back(image);
    }
    const std::string symbol5 = ftext::Adjustr(ftext::Fixed(ftext::Trim(atom.Chem_Symbol), 5));
    const std::string symbol2 = ftext::Fixed(atom.Chem_Symbol, 2);
    for (const Vec3f& x : images) {
      const Vec3f c = To_Cartesian(cell.Cr_Orth_cel, x);
      // PDB readers go by column: the first four items fill columns 1 to 30, the coordinates 31 to
      // 54, and the element symbol stands in 77 and 78. Occupancy and temperature factor are fixed
      // at 1.00 and 0.00, not taken from the atom. The serial number runs on across atoms.
      line(fortio::Format("(a6,i5,a5,14x,3f8.3,2f6.2,10x,a2)", "ATOM  ", ++serial, symbol5, c[0], c[1],
                          c[2], 1.0f, 0.0f, symbol2));
    }
  }
  Put_File(file, out);
}

}  // namespace gemlat
