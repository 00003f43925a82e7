// The .gmx structure reader and its single-item readers.
#include "lib/io/gmx_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/io/atom_lines.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace gemlat {

using io_detail::Keyword_Line;
using io_detail::Keyword_Range;
using io_detail::Starts_With;
using io_detail::Sub;

namespace {

// The text of the first line of the range that holds the keyword of spgr (or subg), or
// failing that spaceg: blank when neither is there.
void Read_Spgr_Text(std::span<const std::string> lines, int first, int last, std::string_view key,
                    std::string& text) {
  Keyword_Range k = Keyword_Line(lines, first, last, key);
  Read_Key_String_Values(lines, k.first, k.last, key, text);
  // A keyword line without text counts as missing, so spaceg is tried then too; when both carry
  // text, the key asked for wins.
  if (ftext::Len_Trim(text) > 0) return;
  k = Keyword_Line(lines, first, last, "spaceg");
  Read_Key_String_Values(lines, k.first, k.last, "spaceg", text);
}

}  // namespace

// A phase runs from its own "phase_" line to the "phase_" line of the next one, that line
// included. With such lines at 10 and 40 in a text of 60 lines, phase 1 is 10 to 40 and phase 2 is
// 40 to 60. Without them phase 1 is the whole text. A phase number outside 1 to kMax_Gmx_Phases
// sets both ends to count.
void Get_Gmx_Phase_Range(std::span<const std::string> lines, int count, int phase, int& first,
                         int& last) {
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  // One entry more than there are phases, because the end of the last phase is read from the entry
  // after it. Entries that no "phase_" line fills keep count, which closes the last phase found.
  std::array<int, kMax_Gmx_Phases + 1> table;
  table.fill(count);
  table[0] = 1;
  int n = 0;
  for (int i = 1; i <= count && n < static_cast<int>(table.size()); ++i)
    if (Starts_With(ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]), "phase_", true))
      table[static_cast<std::size_t>(n++)] = i;
  if (phase < 1 || phase > kMax_Gmx_Phases) {
    first = last = count;
    return;
  }
  first = table[static_cast<std::size_t>(phase - 1)];
  last = table[static_cast<std::size_t>(phase)];
}

// Reads the six parameters with their deviations and builds the cell only when all are present and
// finite; on an error the caller's cell is left unchanged.
void Read_GMX_Cell(std::span<const std::string> lines, int first, int last, Cell_Type& cell,
                   std::optional<char> frame) {
  Reset_Structure_IO_Error();
  std::array<float, 6> v{}, s{};
  int n = 0;
  Keyword_Range k = Keyword_Line(lines, first, last, "cell");
  Read_Key_Values_Sigma(lines, k.first, k.last, "cell", v, s, n);
  // The bounds test on k.first comes before the line is indexed, as a keyword that was not found
  // need not give a usable line number.
  if (Strings_Error && n < 6 && k.first >= 1 && k.first <= static_cast<int>(lines.size())) {
    // The word that is no number (or no finite one) is named.
    // The words of the line, parted by blanks and tabs: the keyword, then the values.
    const std::string& line = lines[static_cast<std::size_t>(k.first - 1)];
    std::vector<std::string> words;
    for (std::size_t a = 0; (a = line.find_first_not_of(" \t", a)) != std::string::npos;) {
      const std::size_t e = std::min(line.find_first_of(" \t", a), line.size());
      words.push_back(line.substr(a, e - a));
      a = e;
    }
    // The first value that does not read alone as a number with its deviation.
    std::size_t at = 1;
    // Starts at 1 to pass over the keyword. For "cell 10.0 abc 12 90 90 90" the loop stops at word
    // 2, n becomes 1, and the message names value 2 ('abc').
    for (; at < words.size(); ++at) {
      std::array<float, 1> wv{}, ws{};
      int wn = 0;
      Get_Values_Sigma(words[at], wv, ws, wn);
      const bool read = !Strings_Error && wn == 1;
      // The trial reads use the shared Strings_Error state. The result is taken first, then the
      // state is cleared, so that one word's failure does not count against the next and none is
      // left behind for the caller.
      Reset_Strings_Error();
      if (!read) break;
    }
    const std::string bad = at < words.size() ? words[at] : "";
    n = static_cast<int>(at) - 1;
    double x = 0;
    // A deviation in brackets is cut off before the verdict, so "10.5(x" is judged by "10.5"; a
    // word without a bracket is taken whole.
    const fortio::Number_Verdict verdict = fortio::Read_Real_Token(bad.substr(0, bad.find('(')), true, x);
    const bool finite = verdict != fortio::Number_Verdict::Not_Finite && verdict != fortio::Number_Verdict::Too_Large;
    Set_Structure_IO_Error(" Bad Cell Parameters... value " + std::to_string(n + 1) + " ('" + ftext::Visible(bad) +
                           (finite ? "') is not a number" : "') is not a finite number"));
    return;
  }
  // Covers a missing cell line as well as one with too few values.
  if (n != 6) {
    Set_Structure_IO_Error(" Bad Cell Parameters...");
    return;
  }
  // A number too large for a real (1E99) is no cell parameter.
  for (int q = 0; q < 6; ++q)
    if (!std::isfinite(v[static_cast<std::size_t>(q)]) || !std::isfinite(s[static_cast<std::size_t>(q)])) {
      Set_Structure_IO_Error(" Bad Cell Parameters... value " + std::to_string(q + 1) + " is not a finite number");
      return;
    }
  // The build is given the values alone, so the deviations are stored in the finished cell
  // afterwards. Without a frame from the caller 'A' is used.
  Set_Cell_From_Params({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell, frame ? frame : 'A');
  cell.Lengths_Std = {s[0], s[1], s[2]};
  cell.Angles_Std = {s[3], s[4], s[5]};
}

// The order of the steps matters: the cell comes first because operator lists and tensors are
// worked out with it, then the group, which gives the multiplicities, and the atoms last. An error
// ends the read at its step, so the steps after it have not run and an error in cell or group
// leaves the atom list empty.
void Read_GMX_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, std::optional<char> frame,
                        std::optional<int> phase, Job_Info_Type* job) {
  Clear_Structure_IO_Notes();
  if (job) Init_Job_Info(*job);
  atoms = Atom_List_Type{};
  Init_Space_Group(spg);
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  int first = 1, last = count;
  Get_Gmx_Phase_Range(lines, count, phase.value_or(1), first, last);
  // The keyword lines are read in their first 132 characters.
  if (!io_detail::Lines_Within(lines, first, last, kWorking_Line_Len)) return;
  if (job) Get_Job_Info(lines, first, last, *job);

  Read_GMX_Cell(lines, first, last, cell, frame);
  if (Structure_IO_Error) return;

  Reset_Structure_IO_Error();
  std::string text(132, ' ');
  Read_Spgr_Text(lines, first, last, "spgr", text);
  if (ftext::Len_Trim(text) > 0) {
    // A symbol decides the group alone: gen and symm lines are looked at only when no symbol text
    // was found. The symbol is padded or cut to 20 characters.
    Set_SpaceGroup(ftext::Fixed(text, 20), spg);
  } else {
    // The operators keep their case and their whole text: a cut one would be another.
    std::vector<std::string> gens, symms;
    std::vector<int> gen_lines, symm_lines;
    // Both kinds are collected in one pass, each text with its line number at the same index, and
    // the two lists are handed on together.
    for (int i = first; i <= last; ++i) {
      const std::string line = ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]);
      const std::string low = ftext::Lower(line);
      if (Starts_With(low, "gen")) {
        // The text begins after the keyword and one blank: column 5 for gen, column 6 for symm, so
        // "SYMM -x,y,-z" gives "-x,y,-z". The lowered copy serves only to find the keyword.
        gens.push_back(ftext::Trimmed_Both(Sub(ftext::Fixed(line, 132), 5, 132)));
        gen_lines.push_back(i);
      } else if (Starts_With(low, "symm")) {
        symms.push_back(ftext::Trimmed_Both(Sub(ftext::Fixed(line, 132), 6, 132)));
        symm_lines.push_back(i);
      }
    }
    // A single gen line is enough to make the symm lines of the phase unused. The choice also sets
    // the list kind: generators are still to be multiplied out, while symm lines count as the
    // whole list.
    const bool generators = !gens.empty();
    const std::vector<std::string>& list = generators ? gens : symms;
    if (list.empty()) {
      Set_Structure_IO_Error(" Problems reading the Space Group symbol/number");
      return;
    }
    if (static_cast<int>(list.size()) > kMax_Symmetry_Lines) {
      Set_Structure_IO_Error(" Too many generators or symmetry operators in the phase (more than 192)");
      return;
    }
    // [operator text: gmx-gen gmx-symm]
    if (!Structure_Operator_Group(list, generators ? gen_lines : symm_lines,
                                  generators ? Operator_List_Kind::Generators : Operator_List_Kind::Whole_List, true, cell,
                                  spg))
      return;
  }
  // A group that cannot be built (an unknown symbol, operators that make no group) is no
  // structure: its atoms would have no multiplicity and every caller would have to know.
  if (Symmetry_Error || spg.Multiplicity < 1) {
    // The symmetry library's message is added when there is one; otherwise the text ends without a
    // colon.
    const std::string why(ftext::Trim(ftext::Adjustl(Symmetry_Error_Message)));
    Set_Structure_IO_Error(" Problems reading the Space Group symbol/number" + (why.empty() ? "" : ": " + why));
    return;
  }

  int n_atom_lines = 0;
  for (int i = first; i <= last; ++i)
    if (Starts_With(ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]), "atom", true)) ++n_atom_lines;
  // A phase without atom lines is no error: cell and group stand, and the atom list stays empty.
  if (n_atom_lines == 0) return;
  // The list is sized from the count before the lines are read into it.
  Allocate_Atom_List(n_atom_lines, atoms);
  Read_Atoms_From_Lines(lines, first, last, atoms);
  if (Structure_IO_Error) return;

  const int general = std::max(1, spg.Multiplicity);
  for (int k = 0; k < atoms.N_Atoms; ++k) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(k)];
    a.Mult = io_detail::Site_Multiplicity(a.X, spg);
    // An occupation that is zero or left out is replaced by the share of a fully occupied site: a
    // site of multiplicity 4 in a group of multiplicity 8 gets 0.5, a general position 1. An atom
    // can therefore not be kept at zero occupation through this reader. Mult has to be set first.
    if (a.Occ < 1.0e-5f) a.Occ = static_cast<float>(a.Mult) / static_cast<float>(general);
    // The deviations are converted with their values, so that both stay in one convention.
    if (a.Th_Type == "aniso") io_detail::Convert_Atom_Tensor_To_Beta(a, cell);
  }
}

// The lighter form of Read_GMX_Cell: six plain values, with no deviations and no cell built. cell6
// is written only on success; iv merely takes the integer results of the call.
void Read_GMX_Cell_Params(std::span<const std::string> lines, int first, int last,
                          std::array<float, 6>& cell6) {
  Reset_Structure_IO_Error();
  std::array<float, 6> v{};
  std::array<int, 6> iv{};
  int n = 0;
  Keyword_Range k = Keyword_Line(lines, first, last, "cell");
  Read_Key_Values(lines, k.first, k.last, "cell", v, iv, n);
  if (n != 6) {
    Set_Structure_IO_Error(" Bad Cell Parameters...");
    return;
  }
  cell6 = v;
}

// The count of values decides what is filled in. None gives the default wavelength twice with
// ratio 0, one gives that value twice with ratio 0, two give both with ratio 0.5, and three are
// taken as they stand. On an error the caller's three variables keep their values.
void Read_GMX_Wavelengths(std::span<const std::string> lines, int first, int last,
                          float& lambda1, float& lambda2, float& ratio) {
  Reset_Structure_IO_Error();
  std::array<float, 3> v{};
  std::array<int, 3> iv{};
  int n = 0;
  Keyword_Range k = Keyword_Line(lines, first, last, "wave");
  // Cleared before the read, so that the test below does not take an error left by an earlier call
  // for a fault of this line.
  Reset_Strings_Error();
  Read_Key_Values(lines, k.first, k.last, "wave", v, iv, n);
  // A word that is no number ends the values there: the rest would take their defaults.
  if (Strings_Error) {
    Set_Structure_IO_Error(" Bad WAVE values: " + std::string(ftext::Trim(Strings_Error_Message)));
    return;
  }
  if (n <= 0) {
    lambda1 = lambda2 = 1.54056f;
    ratio = 0.0f;
  } else if (n == 1) {
    lambda1 = lambda2 = v[0];
    ratio = 0.0f;
  } else if (n == 2) {
    lambda1 = v[0];
    lambda2 = v[1];
    ratio = 0.5f;
  } else {
    lambda1 = v[0];
    lambda2 = v[1];
    ratio = v[2];
  }
}

// A single value is the upper limit: "rngsl 0.6" gives 0 to 0.6. No value gives 0 to 1, and a bad
// word leaves both limits as the caller had them.
void Read_GMX_Stl_Range(std::span<const std::string> lines, int first, int last, float& stl_min,
                        float& stl_max) {
  Reset_Structure_IO_Error();
  std::array<float, 2> v{};
  std::array<int, 2> iv{};
  int n = 0;
  Keyword_Range k = Keyword_Line(lines, first, last, "rngsl");
  Reset_Strings_Error();
  Read_Key_Values(lines, k.first, k.last, "rngsl", v, iv, n);
  // A word that is no number ends the values there: the rest would take their defaults.
  if (Strings_Error) {
    Set_Structure_IO_Error(" Bad RNGSL values: " + std::string(ftext::Trim(Strings_Error_Message)));
    return;
  }
  if (n <= 0) {
    stl_min = 0.0f;
    stl_max = 1.0f;
  } else if (n == 1) {
    stl_min = 0.0f;
    stl_max = v[0];
  } else {
    stl_min = v[0];
    stl_max = v[1];
  }
}

// subgroup acts by being given or not: null looks for spgr, a pointer looks for subg, and the bool
// behind it is not read. Either way spaceg is the second choice.
void Read_GMX_Spgr(std::span<const std::string> lines, int first, int last, std::string& symbol,
                   const bool* subgroup) {
  Reset_Structure_IO_Error();
  Read_Spgr_Text(lines, first, last, subgroup ? "subg" : "spgr", symbol);
  if (ftext::Len_Trim(symbol) == 0) Set_Structure_IO_Error(" Problems reading the Space Group symbol/number");
}

// Accepts two notations: twelve numbers, or a setting written as text, which Read_Key_Values hands
// back in rest for Get_Setting_Transformation to read. A line that gives neither is an error.
void Read_GMX_Transformation(std::span<const std::string> lines, int first, int last,
                             Mat3f& matrix, Vec3f& origin) {
  Reset_Structure_IO_Error();
  std::array<float, 12> v{};
  std::array<int, 12> iv{};
  int n = 0;
  std::string rest(80, ' ');
  Keyword_Range k = Keyword_Line(lines, first, last, "trans");
  Read_Key_Values(lines, k.first, k.last, "trans", v, iv, n, '#', &rest);
  if (n == 12 && !Strings_Error) {
    // The first nine numbers fill the matrix row by row, so the sixth, v[5], goes to matrix[1][2];
    // the last three are the origin.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) matrix[i][j] = v[static_cast<std::size_t>(3 * i + j)];
    origin = {v[9], v[10], v[11]};
    return;
  }
  if (ftext::Len_Trim(rest) > 0) {
    Get_Setting_Transformation(rest, matrix, origin);
    if (Strings_Error)
      Set_Structure_IO_Error(" Bad matrix/origin setting in string: " + std::string(ftext::Trim(rest)) +
                             " -> " + std::string(ftext::Trim(Strings_Error_Message)));
    return;
  }
  Set_Structure_IO_Error(" Bad matrix/origin setting...");
}

// Works on a single line and consumes it: the keyword is cut from the caller's string, which
// GETNUM then reads as numbers only. The keyword is matched in either case, exactly six values are
// required, and cell6 is unchanged on an error.
void Read_Cell_Line(std::string& line, std::array<float, 6>& cell6) {
  Reset_Structure_IO_Error();
  std::string word(4, ' ');
  Cut_First_Word(line, nullptr, &word);
  if (ftext::Upper(word) != "CELL") {
    Set_Structure_IO_Error(" Error reading the CELL keyword");
    return;
  }
  std::array<float, 6> v{};
  std::array<int, 6> iv{};
  int n = 0;
  GETNUM(line, v, iv, n);
  if (n != 6) {
    Set_Structure_IO_Error(" Error reading the Cell Parameters");
    return;
  }
  cell6 = v;
}

}  // namespace gemlat
