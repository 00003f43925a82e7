// Writers of .gmx files.
#include "lib/io/gmx_writer.h"

#include <algorithm>

#include "lib/cell/cell_conversions.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace io_detail {

namespace {

// A value with its deviation in a field of w characters (the first w of its text). Exact: the
// text that reads back as the value, its deviation left out where it would not leave a blank
// in the field, and never cut.
std::string VS(float value, float sigma, std::size_t w, bool exact = false) {
  std::string t(30, ' ');
  if (!exact) {
    Format_Value_Sigma(value, sigma, t);
    return ftext::Fixed(t, w);
  }
  // The exact text starts from a field of w blanks but may come back longer, so its length has to
  // be looked at before it is fitted.
  t.assign(w, ' ');
  Format_Value_Sigma_Exact(value, sigma, t);
  // A text that fills the field without a closing blank gets one appended and the field grows past
  // w. Cutting it would change the value, and leaving the blank out would run it into the next
  // number of the line.
  return t.size() < w || t.back() == ' ' ? ftext::Fixed(t, w) : t + " ";
}

// Right-justifies the trimmed text in w characters: "Fe1" in 5 becomes "  Fe1". A longer text
// keeps its first w characters.
std::string Right(std::string_view text, std::size_t w) {
  const std::string t(ftext::Trim(text));
  return t.size() >= w ? t.substr(0, w) : std::string(w - t.size(), ' ') + t;
}

// The six tensor components in stored order, each with its deviation in a field of 14. With exact
// set, a field can be wider, so readers must go by blanks, not by columns.
std::string Six(const std::array<float, 6>& v, const std::array<float, 6>& s, bool exact = false) {
  std::string out;
  for (int k = 0; k < 6; ++k) out += VS(v[static_cast<std::size_t>(k)], s[static_cast<std::size_t>(k)], 14, exact);
  return out;
}

}  // namespace

// The cell goes on one line because the reader wants exactly six numbers after the word "Cell":
// three lengths, then three angles. Without a title there is no TITLE line at all.
std::vector<std::string> Gmx_Header_Lines(const Cell_Type& cell, const Space_Group_Type& spg,
                                          std::optional<std::string_view> title, bool exact) {
  std::vector<std::string> out;
  if (title) out.push_back("TITLE " + std::string(ftext::Trim(*title)));
  out.push_back("!  Automatically generated GMX file (Write_GMX)");
  out.push_back("!         a               b               c            alpha           beta            gamma");
  std::string c = "Cell ";
  for (int k = 0; k < 3; ++k) c += VS(cell.Lengths[k], cell.Lengths_Std[k], 16, exact);
  for (int k = 0; k < 3; ++k) c += VS(cell.Angles[k], cell.Angles_Std[k], 16, exact);
  out.push_back(c);
  // The group number stands behind a "!", which is no keyword, so a reader has only the symbol on
  // the Spgr line to go by.
  out.push_back("!     Space Group # " + fortio::Format("(i3)", spg.SG_Number));
  out.push_back("Spgr  " + ftext::Fixed(spg.HM_Symbol, 20));
  return out;
}

std::vector<std::string> Gmx_Atom_Lines(const std::vector<Atom_Type>& atoms, int n, const Cell_Type* cell, bool exact) {
  // A negative count becomes 0 and one beyond the vector is cut to its size, so the loops below
  // never index past the atoms.
  n = std::clamp(n, 0, static_cast<int>(atoms.size()));
  if (n == 0) return {"!  No atoms ..."};
  // The label column fits the longest label, within 4 to 20 characters. With a longest label of 6,
  // L is 6: the heading is shifted by 3 blanks and each label is right-justified in 7.
  std::size_t L = 4;
  for (int i = 0; i < n; ++i) L = std::max(L, ftext::Len_Trim(atoms[static_cast<std::size_t>(i)].Label));
  L = std::min<std::size_t>(L, 20);
  std::vector<std::string> out;
  out.push_back("!     " + std::string(L - 3, ' ') +
                "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    Info");
  for (int i = 0; i < n; ++i) {
    const Atom_Type& a = atoms[static_cast<std::size_t>(i)];
    std::string line = "Atom   " + Right(a.Label, L + 1) + "  " + ftext::Fixed(a.Chem_Symbol, 2) + "   ";
    for (int k = 0; k < 3; ++k) line += VS(a.X[k], a.X_Std[k], 14, exact);
    line += VS(a.Biso, a.Biso_Std, 14, exact) + VS(a.Occ, a.Occ_Std, 14, exact);
    line += fortio::Format("(2f8.2)", a.Moment, a.Charge) + "   # " + ftext::Fixed(a.Info, 40);
    out.push_back(line);
    // Only atoms marked "aniso" get a tensor line; for the others Biso has said it all.
    if (a.Th_Type != "aniso") continue;
    // The tensor as stored, then (as a comment) in the other convention when the cell is known.
    if (a.U_Type == "beta") {
      out.push_back("Beta   " + Six(a.U, a.U_Std, exact));
      // The converted tensor is for the eye only, so it is written rounded even when exact is set.
      // The deviations go through the same conversion as the values.
      if (cell) out.push_back("!U_ij  " + Six(Convert_Beta_To_U(a.U, *cell), Convert_Beta_To_U(a.U_Std, *cell)));
    } else if (a.U_Type == "u_ij") {
      out.push_back("U_ij  " + Six(a.U, a.U_Std, exact));
      if (cell) out.push_back("!Beta  " + Six(Convert_U_To_Beta(a.U, *cell), Convert_U_To_Beta(a.U_Std, *cell)));
    }
  }
  return out;
}

void Write_Lines(int unit, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) units::Write_Record(unit, l);
}

}  // namespace io_detail

// Writes the rounded form, since exact is left at its default. The cell is at hand here, so the
// second convention is written too.
void Write_GMX(int unit, const Cell_Type& cell, const Space_Group_Type& spg,
               const Atom_List_Type& atoms, std::optional<std::string_view> title) {
  io_detail::Write_Lines(unit, io_detail::Gmx_Header_Lines(cell, spg, title));
  io_detail::Write_Lines(unit, io_detail::Gmx_Atom_Lines(atoms.Atoms, atoms.N_Atoms, &cell));
}

void Write_GMX_Atoms(const Atom_List_Type& atoms, int unit, const Cell_Type* cell) {
  io_detail::Write_Lines(unit, io_detail::Gmx_Atom_Lines(atoms.Atoms, atoms.N_Atoms, cell));
}

}  // namespace gemlat
