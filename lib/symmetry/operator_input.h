// Operator texts of an input: one rule for every reader of a symmetry operator written as
// text (the control file's SYMM and GEN lines, CIF loops, SHELX SYMM lines, the GEN and Symm
// lines of .gmx files, the viewer's and the tools' files, operators typed in a window).
//
// - The forms taken: three components parted by commas, each a sum of terms with their signs:
//   x, y or z in either case (once each, a single digit before it as its factor: 2x), and at
//   most one translation, an integer, a decimal (0.5, .5) or a fraction of integers (1/2),
//   before or after the letters ("1/2+x", "x+1/2"); blanks stand between terms.
// - A text of another form is damaged and refused, naming its file and line: "2/ 1.000" (a
//   decimal in a fraction), "1/31/3", "x+1/2+1/4", "x1/2", "+-x", "x-x", a fourth component.
// - A decimal translation within 0.005 of a 24th is that 24th (0.33, 0.0417); one that no
//   24th is that near is read as typed. Both are said, naming the file and the line; a
//   fraction is read as typed, without a word.
// - A translation that is no fraction p/q of the cell with q up to 24 (1/25, 1/500, or a
//   decimal near no 24th that is none: 0.23) is refused, naming the operator, its file and
//   its line.
// - A list is the group it makes: a group whose translations are those of no lattice letter
//   (-x,y+0.3,-z+1/2 twice is y+0.6) is refused, naming the shortest such translation and the
//   operator that shows it with its line; a list that is no space group at all is refused,
//   naming the operator that does not fit the others when one alone does not. A whole list
//   that lacks operators of its group is completed, each operator added named, and an
//   operator given twice is left out, naming its line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// "line 12 of zr.gmx", "line 12", "zr.gmx" or "" (the file named without its folder).
std::string Operator_Text_Where(std::string_view file, int line);

// Why the text is of none of the forms taken; empty when it is of one.
std::string Operator_Text_Fault(std::string_view text);

// Reads one operator text of line line of file (0: none) into op by the rule. False when it
// is refused: error says why, naming the text, the file and the line. Notes receive the words
// on decimal translations.
bool Read_Operator_Text(std::string_view text, std::string_view file, int line, Sym_Oper_Type& op,
                        std::vector<std::string>& notes, std::string& error);

// How a list of operator texts gives its group.
enum class Operator_List_Kind {
  Generators,   // the group they generate
  Whole_List,   // every operator of the group (its centring translations and the centre at
                // the origin may be given once each, as pure translations and -x,-y,-z)
};

// What a list of operator texts gives.
enum class Operator_List_Verdict {
  Group,              // the group is built
  Damaged_Text,       // a text of none of the forms, one no operator reads, or a translation
                      // that is no fraction of the cell
  No_Lattice_Letter,  // translations no lattice letter gives
  No_Group,           // no space group at all (more operators than any has ...)
};

// The group of the texts (lines[k] is the line of texts[k], 0 when unknown) by the rule. The
// last implied texts are operators given by another field (the centre at the origin of a
// phase with Cen 2), whose products with the others a whole list need not give. A whole list that is its group as it stands (no repeats, nothing implied) is
// built as given when fixed is set (the order of the file kept); otherwise, and for
// generators, the group is built from them as generators. On a refusal error names the
// file and the line, and spg is as the last build left it.
Operator_List_Verdict Build_Operator_Group(std::span<const std::string> texts, std::span<const int> lines,
                                           std::string_view file, Operator_List_Kind kind, bool fixed,
                                           Space_Group_Type& spg, std::vector<std::string>& notes, std::string& error,
                                           std::size_t implied = 0);

// Whether the rotation R keeps the metric of the cell (a, b, c, alpha, beta, gamma) to within
// the rounding of the values a file gives: the cell nearest to it that R keeps has each length
// within 1.01e-4 (relative) and each angle within 0.0101 degree of the cell's (as the control
// file's reader takes it: gamma 89.99 is kept, 89.98 is not). The margin above 1e-4 and 0.01
// holds the rounding of single precision.
inline constexpr double Cell_Length_Tolerance = 1.01e-4;   // of the length
inline constexpr double Cell_Angle_Tolerance = 0.0101;     // degrees
bool Rotation_Keeps_Cell_Metric(const Mat3i& R, const std::array<float, 6>& cell);

// Of the operator texts (lines[k] the line of texts[k], 0 when unknown), the first whose
// operator is no isometry of the cell: why, naming the text, its file and line and the cell;
// empty when each is one. A text that does not read is passed over (it is refused where the
// group is built).
std::string Operator_Text_Off_Cell(std::span<const std::string> texts, std::span<const int> lines, std::string_view file,
                                   const Cell_Type& cell);

// The lines of texts among lines first.. (1-based): for each text, in order, the first line
// from the one after the last found whose word (a quoted one with its quotes) or text after a
// SYMM, GEN or Symm keyword equals it, blanks and quotes left out, in any case; 0 when none.
std::vector<int> Operator_Text_Lines(std::span<const std::string> texts, std::span<const std::string> lines, int first);

}  // namespace gemlat
