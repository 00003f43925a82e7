// SHELX instruction-file writer.
#include "lib/io/shelx_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/io/output_files.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

std::string Shelx_Sof_Field(float occupancy, double chemical_factor, int width) {
  // The sum 10 + occupancy is formed in double, so the seventh or eighth decimal of the field is
  // not lost to float rounding once 10 is added.
  const double occ = occupancy;
  // A factor that is zero, negative or not finite becomes 1, and the test below then measures the
  // error of the occupancy itself. A zero would pass five decimals for any occupancy, and a NaN
  // would fail every comparison.
  const double factor = std::isfinite(chemical_factor) && chemical_factor > 0.0 ? chemical_factor : 1.0;
  // One blank stays before the field ("10." and the decimals).
  const int most = std::clamp(width - 4, 5, 8);
  int d = 5;
  // Takes the fewest decimals whose rounding error, times the factor, stays within 0.5e-5. For
  // 1/48 with factor 48 the error is 1.6e-4 at five decimals, 1.6e-5 at six and 1.6e-6 at seven,
  // so d stops at 7 and the field reads 10.0208333. When none passes, d ends at most; an occupancy
  // that is not finite keeps five.
  if (std::isfinite(occ))
    for (; d < most; ++d) {
      const double scale = std::pow(10.0, d);
      if (std::fabs(std::round(occ * scale) / scale - occ) * factor <= 0.5e-5) break;
    }
  return fortio::Format("(F" + std::to_string(width) + "." + std::to_string(d) + ")", 10.0 + occ);
}

void Write_Shx_Template(std::string_view filename, int job, std::string_view title, float lambda,
                        int z, const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& atoms) {
  std::vector<std::string> out;
  out.push_back("TITL " + std::string(ftext::Trim(title)));
  out.push_back("CELL " + fortio::Format("(f8.5,3f9.4,3f7.3)", lambda, cell.Lengths[0], cell.Lengths[1],
                                         cell.Lengths[2], cell.Angles[0], cell.Angles[1], cell.Angles[2]));
  out.push_back("ZERR " + fortio::Format("(i3,5x,3f8.4,3f7.3)", z, cell.Lengths_Std[0], cell.Lengths_Std[1],
                                         cell.Lengths_Std[2], cell.Angles_Std[0], cell.Angles_Std[1],
                                         cell.Angles_Std[2]));
  if (spg.Centred != 1 && spg.Centred != 2) {
    // A centre away from the origin cannot be given by a lattice code.
    out.push_back(" ERROR: Origin not at -1 ");
    // This early exit writes the title, cell and deviations with the error line, and none of the
    // instructions below.
    io_detail::Write_Text_File(filename, out);
    return;
  }
  int code = 1;
  switch (ftext::Upper(spg.Lattice_Letter.empty() ? ' ' : spg.Lattice_Letter[0])) {
    case 'I': code = 2; break;
    case 'R': code = 3; break;
    case 'F': code = 4; break;
    case 'A': code = 5; break;
    case 'B': code = 6; break;
    case 'C': code = 7; break;
    default: code = 1; break;
  }
  // SHELX reads a negative lattice code as a structure without an inversion centre: a C lattice
  // with Centred 1 gives -7, which just fills the i2 field.
  if (spg.Centred == 1) code = -code;
  out.push_back("LATT " + fortio::Format("(i2)", code));
  const int nred = std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(spg.Operator_Texts.size()));
  // Starts at the second operator, since SHELX supplies x, y, z itself; nred is held to the texts
  // present, so the index stays inside the list.
  for (int k = 1; k < nred; ++k)
    out.push_back("SYMM " + To_Upper_Case(ftext::Fixed(spg.Operator_Texts[static_cast<std::size_t>(k)], 50)));
  out.push_back("SFAC ");
  out.push_back("UNIT ");
  if (job == 0) {
    out.push_back("PATT ");
  } else if (job == 1) {
    out.push_back("TREF ");
  } else if (job == 2) {
    for (const char* l : {"L.S. 10", "FVAR 1.0", "WGHT 0.2", "FMAP 2"}) out.emplace_back(l);
    const int n = std::clamp(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
    for (int i = 0; i < n; ++i) {
      const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
      // General over site multiplicity: 192 over 4 gives 48, the factor that tightens the decimals
      // of the occupancy field.
      const double factor = a.Mult > 0 && spg.Multiplicity > 0 ? static_cast<double>(spg.Multiplicity) / a.Mult : 1.0;
      out.push_back(ftext::Fixed(a.Label, 4) + fortio::Format("(i3,3f11.5)", 0, a.X[0], a.X[1], a.X[2]) +
                    Shelx_Sof_Field(a.Occ, factor, 11));
    }
  }
  out.emplace_back("HKLF 4");
  out.emplace_back("END ");
  // Nothing reaches the disk before this call; the lines are gathered in out first.
  io_detail::Write_Text_File(filename, out);
}

}  // namespace gemlat
