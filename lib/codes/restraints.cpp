// Restraint lists and their line readers.
#include "lib/codes/restraints.h"

#include <algorithm>
#include <cctype>

#include "lib/codes/refinement_vectors.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// Turns the text of DFIX, AFIX and TFIX lines into distance, angle and torsion restraints kept in
// three process-wide lists. A first pass over the files counts the lines and estimates the
// restraints to reserve room for, leaving the lists empty. The line readers then share one
// template that differs only in the number of atoms per restraint and in a table of defaults and
// messages. Each reader appends the restraints of a line together, or none of them if the line has
// a fault, which it reports through Codes_Error. The allocation pass belongs before the readers,
// since it empties the lists.
std::vector<Distance_Restraint_Type> Dist_Restraints;
std::vector<Angle_Restraint_Type> Angle_Restraints;
std::vector<Torsion_Restraint_Type> Torsion_Restraints;
int32_t N_Dist_Restraints = 0, N_Angle_Restraints = 0, N_Torsion_Restraints = 0;

namespace {

// Returns -1 when the line doesn't start with the keyword, in either case of letters, and
// otherwise the number of words after it. A keyword standing alone gives 0, so callers test for w
// >= 0 to count the line.
int Words_After(const std::string& line256, const char* key) {
  std::string line = ftext::Trimmed_Both(line256);
  if (line.size() > 132) line.resize(132);
  if (ftext::Upper(line.substr(0, std::min<std::size_t>(4, line.size()))) != key) return -1;
  Cut_First_Word(line);
  std::array<std::string, 40> words;
  int nw = 0;
  Split_Words_Quoted(line, words, nw);
  Reset_Strings_Error();
  return std::clamp(nw, 0, 40);
}

// Limits and texts that set one restraint kind apart from another. max_words covers the observed
// value, the optional sigma and the labels together.
struct Kind {
  const char* key;
  int labels, max_words;
  float default_sigma, min_sigma;
  const char* bad_number;
  const char* no_label;
  const char* first_coded;
  const char* not_found;
};

constexpr Kind kDfix{"DFIX", 2, 20, 0.02f, 1.0e-4f, "Error in DFIX line: ", "Illegal DFIX command  ",
                     " The first atom in DFIX command must belong to the asymmetric unit: ",
                     "  Some atom names in"};
constexpr Kind kAfix{"AFIX", 3, 30, 0.2f, 0.001f, "Error in AFIX line: ", "Illegal AFIX command  ",
                     " The first atom in AFIX command must belong to the asymmetric unit: ",
                     "  Some atom names in "};
constexpr Kind kTfix{"TFIX", 4, 30, 0.5f, 0.02f, "Error in TFIX line: ", "Illegal TFIX command  ",
                     " The first atom in TFIX must belong to the asymmetric unit: ",
                     "  Some atom names in"};

// Expects the text after the keyword: an observed value, an optional sigma, then labels in groups
// of N. A blank text is passed over without an error. A successful reading doesn't reset an error
// that was set earlier.
template <int N>
void Read_Line(const Kind& kind, std::string_view text, const Atom_List_Type& atoms,
               const Space_Group_Type* spg, std::vector<Restraint_Type<N>>& list, int32_t& count) {
  if (ftext::Trimmed_Both(text).empty()) return;
  const std::string trimmed = ftext::Trimmed_Both(text);
  std::vector<std::string> words(static_cast<std::size_t>(kind.max_words));
  int nw = 0;
  Split_Words_Quoted(text, words, nw);
  Reset_Strings_Error();
  nw = std::clamp(nw, 0, kind.max_words);
  std::array<float, 5> reals{};
  std::array<int, 5> ints{};
  int c = 0;
  GETNUM(words[0], reals, ints, c);
  const bool first_ok = c == 1 && !Strings_Error;
  Reset_Strings_Error();
  if (!first_ok) {
    Set_Codes_Error(kind.bad_number + trimmed);
    return;
  }
  const float obs = reals[0];
  float sigma = kind.default_sigma;
  int first_label = 1;
  // The second word is a sigma only if it reads as one number; otherwise it is the first label and
  // the default sigma holds. "1.5 C1 C2" in a DFIX line gives sigma 0.02, while "1.5 0 C1 C2"
  // gives 0.0001, the smallest sigma allowed.
  if (nw >= 2) {
    GETNUM(words[1], reals, ints, c);
    if (c == 1 && !Strings_Error) {
      sigma = std::max(reals[0], kind.min_sigma);
      first_label = 2;
    }
    // A label in this place may make the number reader raise its error, which is an expected
    // outcome here and mustn't be left set.
    Reset_Strings_Error();
  }
  if (nw < first_label + 1) {
    Set_Codes_Error(kind.no_label + trimmed);
    return;
  }
  const int na = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  // Groups are collected here first, so a fault in a later group leaves the global list unchanged.
  std::vector<Restraint_Type<N>> groups;
  for (int g = first_label; g < nw; g += N) {
    Restraint_Type<N> r;
    r.Obs = obs;
    r.Sigma = sigma;
    for (auto& s : r.Sym_Codes) s.assign(8, ' ');
    std::array<std::string, N> labels;
    for (int j = 0; j < N; ++j) {
      const int w = g + j;
      // Places past the last word become empty labels. In "1.5 C1 C2 C3" for DFIX the second group
      // is C3 and an empty label, which matches no atom, so the whole line is refused.
      labels[static_cast<std::size_t>(j)] = w < nw ? ftext::Trimmed_Both(words[static_cast<std::size_t>(w)]) : "";
    }
    if (labels[0].find('_') != std::string::npos) {
      Set_Codes_Error(kind.first_coded + trimmed);
      return;
    }
    for (int j = 1; j < N; ++j) {
      std::string& l = labels[static_cast<std::size_t>(j)];
      const std::size_t p = l.find('_');
      if (p == std::string::npos) continue;
      // The code is kept in 8 characters: what is checked against the group is what is kept.
      const std::string code = Fixed_Text(l.substr(p), 8);
      // Without a space group the operator number isn't checked and the code is stored as written.
      if (spg) {
        int op = 0;
        Vec3f t{};
        Read_Symmetry_Code(code, op, t);
        if (op < 1 || op > spg->Multiplicity) {
          Set_Codes_Error("Symmetry operator " + std::to_string(op) + " outside the group in " +
                          trimmed);
          return;
        }
      }
      // Codes exist only for the second and later atoms, hence j - 1. "O2_3.555" as second label
      // stores "_3.555" padded to 8 characters, and the label is cut to "O2" for the search below.
      r.Sym_Codes[static_cast<std::size_t>(j - 1)] = code;
      l.resize(p);
    }
    for (int j = 0; j < N; ++j) {
      const std::string want = ftext::Upper(labels[static_cast<std::size_t>(j)]);
      // Case is ignored and the first atom with the label wins. The test for an empty label stops
      // it from matching an atom whose own label is blank.
      for (int a = 0; a < na && !want.empty(); ++a)
        if (ftext::Upper(ftext::Trimmed_Both(atoms.Atoms[static_cast<std::size_t>(a)].Label)) == want) {
          r.Atoms[static_cast<std::size_t>(j)] = a + 1;
          break;
        }
    }
    for (int j = 0; j < N; ++j)
      if (r.Atoms[static_cast<std::size_t>(j)] == 0) {
        Set_Codes_Error(kind.not_found + trimmed + " not found in the asymmetric unit");
        return;
      }
    groups.push_back(r);
  }
  // The count decides how much of the list is valid, so the list is brought to that length before
  // the new groups go on the end.
  list.resize(static_cast<std::size_t>(count));
  for (const auto& r : groups) list.push_back(r);
  count = static_cast<int32_t>(list.size());
}

}  // namespace

void Allocate_Restraints_Lists(const std::vector<File_Line_List_Type>& lists,
                               std::vector<int>& dfix_lines, std::vector<int>& afix_lines,
                               std::vector<int>& tfix_lines) {
  Angle_Restraints.clear();
  Dist_Restraints.clear();
  Torsion_Restraints.clear();
  N_Dist_Restraints = N_Angle_Restraints = N_Torsion_Restraints = 0;
  dfix_lines.assign(lists.size(), 0);
  afix_lines.assign(lists.size(), 0);
  tfix_lines.assign(lists.size(), 0);
  std::size_t nd = 0, na = 0, nt = 0;
  for (std::size_t k = 0; k < lists.size(); ++k) {
    const int n = std::min<int>(lists[k].Nlines, static_cast<int>(lists[k].Line.size()));
    for (int i = 0; i < n; ++i) {
      const std::string& line = lists[k].Line[static_cast<std::size_t>(i)];
      // Dividing by 3 drops the observed value and sigma: two angles take 7 words, or 8 with a
      // sigma, and both give 2.
      if (int w = Words_After(line, "AFIX"); w >= 0) na += static_cast<std::size_t>(w / 3), ++afix_lines[k];
      if (int w = Words_After(line, "DFIX"); w >= 0)
        nd += static_cast<std::size_t>(w > 0 ? (w - 1) / 2 : 0), ++dfix_lines[k];
      if (int w = Words_After(line, "TFIX"); w >= 0) nt += static_cast<std::size_t>(w / 4), ++tfix_lines[k];
    }
  }
  // Room is reserved but no entries are made, so the sizes still agree with the zero counts.
  Angle_Restraints.reserve(na);
  Dist_Restraints.reserve(nd);
  Torsion_Restraints.reserve(nt);
}

void Allocate_Restraints_Lists_File(const File_Line_List_Type& list) {
  std::vector<int> d, a, t;
  Allocate_Restraints_Lists({list}, d, a, t);
}

void Read_DFIX_Line(std::string_view text, const Atom_List_Type& atoms, const Space_Group_Type* spg) {
  Read_Line<2>(kDfix, text, atoms, spg, Dist_Restraints, N_Dist_Restraints);
}
void Read_AFIX_Line(std::string_view text, const Atom_List_Type& atoms, const Space_Group_Type* spg) {
  Read_Line<3>(kAfix, text, atoms, spg, Angle_Restraints, N_Angle_Restraints);
}
void Read_TFIX_Line(std::string_view text, const Atom_List_Type& atoms, const Space_Group_Type* spg) {
  Read_Line<4>(kTfix, text, atoms, spg, Torsion_Restraints, N_Torsion_Restraints);
}

}  // namespace gemlat
