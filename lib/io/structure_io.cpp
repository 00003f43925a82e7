// Structure_IO: module error state, line lists and the line helpers of the readers.
#include "lib/io/structure_io.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/space_group_types.h"

#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// State shared by the whole module: a setter overwrites the former message, and the flag stays up
// until a reset, so callers reset before a reading whose outcome they want to test.
bool Structure_IO_Error = false;
std::string Structure_IO_Message(kStructure_IO_Message_Len, ' ');

std::vector<std::string> Structure_IO_Notes;
std::string Structure_IO_File;

void Add_Structure_IO_Note(std::string_view note) { Structure_IO_Notes.emplace_back(note); }

void Clear_Structure_IO_Notes() { Structure_IO_Notes.clear(); }

void Reset_Structure_IO_Error() {
  Structure_IO_Error = false;
  Structure_IO_Message.assign(kStructure_IO_Message_Len, ' ');
}

void Set_Structure_IO_Error(std::string_view message) {
  Structure_IO_Error = true;
  Structure_IO_Message = ftext::Fixed(message, kStructure_IO_Message_Len);
}

// [operator text: cif gmx-gen gmx-symm shelx]
bool Structure_Operator_Group(std::span<const std::string> texts, std::span<const int> lines, Operator_List_Kind kind,
                              bool fixed, const Cell_Type& cell, Space_Group_Type& spg) {
  // Notes are gathered locally and handed on only at the end, so a refused operator list leaves
  // its error and no notes.
  std::vector<std::string> notes;
  std::string error;
  // The group is built first and compared with the cell afterwards; spg has therefore already been
  // passed to the builder when the cell check refuses the operators.
  if (Build_Operator_Group(texts, lines, Structure_IO_File, kind, fixed, spg, notes, error) != Operator_List_Verdict::Group) {
    Set_Structure_IO_Error(" => " + error);
    return false;
  }
  // Operators that do not keep the cell (a 4-fold in a cell of three lengths) would give one
  // contact of a site at as many lengths as they map it.
  if (const std::string off = Operator_Text_Off_Cell(texts, lines, Structure_IO_File, cell); !off.empty()) {
    Set_Structure_IO_Error(" => " + off);
    return false;
  }
  for (const std::string& n : notes) Add_Structure_IO_Note(" => " + n);
  return true;
}

void Read_File_Line_List(std::string_view filename, File_Line_List_Type& list) {
  // Clearing keeps the capacity, so shrink_to_fit asks for the memory of the former lines to be
  // released as well.
  list.Line.clear();
  list.Line.shrink_to_fit();
  list.Nlines = 0;
  const std::string name(ftext::Trim(filename));
  int n = 0;
  Count_File_Lines(name, n);
  if (n <= 0) {
    Set_Structure_IO_Error("The file " + name + " contains nothing");
    return;
  }
  // The vector is sized to the counted lines before the reader fills it.
  list.Line.assign(static_cast<std::size_t>(n), std::string());
  Read_File_Lines(name, n, list.Line);
  if (Strings_Error) {
    // A line that cannot be read: the file is refused, not taken as ending there.
    Set_Structure_IO_Error(" => " + std::string(ftext::Trim(Strings_Error_Message)));
    list.Line.clear();
    return;
  }
  for (std::string& l : list.Line) l = io_detail::Padded(l, kFile_Line_Len);
  // The count is set last, so each failure above returns with Nlines still 0 and an empty Line.
  list.Nlines = n;
}

std::vector<std::string> Working_Lines(const File_Line_List_Type& list) {
  // Nlines and Line are separate public fields and may disagree; the clamp keeps the loop within
  // the lines present, and a negative count gives an empty result.
  const int n = std::clamp(list.Nlines, 0, static_cast<int>(list.Line.size()));
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    lines.push_back(io_detail::Padded(list.Line[static_cast<std::size_t>(i)], kWorking_Line_Len));
  return lines;
}

namespace io_detail {

std::string Padded(std::string_view text, std::size_t len) {
  std::string s(text);
  // Only ever lengthens: a 300-character line passes through whole at either padding length.
  if (s.size() < len) s.resize(len, ' ');
  return s;
}

bool Lines_Within(std::span<const std::string> lines, int first, int last, std::size_t limit, bool adjusted) {
  const int top = std::min(last, static_cast<int>(lines.size()));
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string_view l = lines[static_cast<std::size_t>(i - 1)];
    const std::size_t p = l.find_first_not_of(' ');
    // Blank lines and comments may run to any length. The test for npos has to come first, as l[p]
    // would otherwise index outside the line.
    if (p == std::string_view::npos || l[p] == '!' || l[p] == '#') continue;
    // With limit 80, a line of 5 blanks and 78 characters passes when adjusted (78) and is refused
    // as it stands (83). Trailing blanks do not count, so padding never trips the limit.
    if (ftext::Len_Trim(adjusted ? l.substr(p) : l) <= limit) continue;
    Set_Structure_IO_Error(" => Line " + std::to_string(i) + " holds text beyond column " + std::to_string(limit) +
                           ", which this format does not read: " + std::string(ftext::Trim(l.substr(p, 40))) + "...");
    return false;
  }
  return true;
}

std::string_view Line_At(std::span<const std::string> lines, int i) {
  // Callers may ask for the line before the first or after the last without a check of their own.
  if (i < 1 || i > static_cast<int>(lines.size())) return {};
  return lines[static_cast<std::size_t>(i - 1)];
}

std::string Adjusted(std::string_view line, std::size_t len) {
  return ftext::Fixed(ftext::Adjustl(line), len);
}

Keyword_Range Keyword_Line(std::span<const std::string> lines, int first, int last, std::string_view key) {
  const int i = Keyword_First_Line(lines, first, last, key);
  // A position of 0 or below gives the default range 1..0, over which a loop from first to last
  // runs no times.
  return i > 0 ? Keyword_Range{i, i} : Keyword_Range{};
}

bool Starts_With(std::string_view text, std::string_view prefix, bool nocase) {
  // A text shorter than the prefix cannot match, and this check also keeps text[i] in bounds
  // below.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (nocase) {
      a = ftext::Lower(a);
      b = ftext::Lower(b);
    }
    if (a != b) return false;
  }
  return true;
}

void Store_Text(std::string& dst, std::string_view src) {
  // An empty destination has no length to keep and takes the trimmed text; any other keeps its
  // length, even when it holds only blanks.
  if (dst.empty()) dst.assign(ftext::Trim(src));
  else ftext::Assign(dst, src);
}

int Index(std::string_view s, std::string_view sub, bool back) {
  return static_cast<int>(ftext::Index(s, sub, back));
}

std::string_view Sub(std::string_view s, int i, int j) {
  // Both ends are clipped before they are compared, so substr never starts beyond the text. For
  // "abcdef", 0..3 gives "abc", 5..9 gives "ef" and 8..9 gives an empty view.
  if (i < 1) i = 1;
  if (j > static_cast<int>(s.size())) j = static_cast<int>(s.size());
  if (j < i) return {};
  return s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

std::string Chemical_Symbol_Of(std::string_view species, std::string_view stops) {
  // The result is two characters in every case: "CU" gives "Cu", while "O2-" gives "O" and a
  // blank, because the digit is among the stops.
  std::string sym(2, ' ');
  if (species.empty()) return sym;
  sym[0] = ftext::Upper(species[0]);
  if (species.size() > 1 && stops.find(species[1]) == std::string_view::npos)
    sym[1] = ftext::Lower(species[1]);
  return sym;
}

std::string Unquoted(std::string_view text, bool& found) {
  found = false;
  for (char q : {'\'', '"'}) {
    const std::size_t a = text.find(q);
    const std::size_t b = text.rfind(q);
    // A lone quote has equal first and last positions and does not count, so an apostrophe inside
    // double quotes falls through to the second pass. Two adjacent quotes give an empty text with
    // found true, which is how a caller tells them from no quotes.
    if (a != std::string_view::npos && b != a) {
      found = true;
      return std::string(text.substr(a + 1, b - a - 1));
    }
  }
  return {};
}

int Site_Multiplicity(const Vec3f& x, const Space_Group_Type& spg) {
  if (spg.Multiplicity <= 0) return 0;
  Vec3f r{};
  for (int k = 0; k < 3; ++k) {
    // A coordinate that is not finite is counted as 0, since floor could not bring it into the
    // cell.
    const float c = std::isfinite(x[k]) ? x[k] : 0.0f;
    // Subtracting the floor brings negative values in too: -0.25 becomes 0.75.
    r[k] = c - std::floor(c);
    // A tiny negative value such as -1e-9 rounds to exactly 1.0 in float, which is outside the
    // range 0 to below 1, so it is folded to 0.
    if (r[k] >= 1.0f) r[k] = 0.0f;
  }
  return std::clamp(Get_Site_Multiplicity(r, spg), 0, spg.Multiplicity);
}

}  // namespace io_detail

}  // namespace gemlat
