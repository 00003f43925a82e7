// The control-file phase reader.
#include "lib/io/pcr_phase_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "lib/io/structure_io.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace io_detail;

namespace {

std::string Work(std::span<const std::string> lines, int i) { return Adjusted(Line_At(lines, i)); }
bool Is_Comment(const std::string& w) { return !w.empty() && w[0] == '!'; }
bool Is_Blank(const std::string& w) { return w.empty() || w[0] == ' '; }
bool Is_Data(const std::string& w) { return !Is_Comment(w) && !Is_Blank(w); }

// Why the last line that Numbers read holds a word that is no number: "no number", "no finite
// number" (NaN, an infinity, a value beyond a 4-byte real); and that word.
struct Refused_Word {
  std::string word, why;
};
Refused_Word& Last_Refused() {
  static Refused_Word r;
  return r;
}

// The numbers of a line (GETNUM, 30 stored); the count of every number read, or -1 when a
// word among them is no number by the rule (Last_Refused then names it; the numbers before
// it stay in v).
int Numbers(std::string_view text, std::array<float, 30>& v, std::array<int, 30>& iv) {
  int n = 0;
  GETNUM(text, v, iv, n);
  if (!Strings_Error) return n;
  std::string rest(text), word;
  for (int k = 0; k <= n; ++k) Cut_First_Word(rest, nullptr, &word);
  double x = 0;
  const fortio::Number_Verdict verdict = fortio::Read_Real_Token(ftext::Trim(word), true, x);
  Last_Refused() = {std::string(ftext::Trim(word)),
                    verdict == fortio::Number_Verdict::Not_Finite || verdict == fortio::Number_Verdict::Too_Large
                        ? "not a finite number"
                        : "no number"};
  v[static_cast<std::size_t>(std::min(n, 29))] = std::numeric_limits<float>::quiet_NaN();
  return -1 - n;
}

// The count of numbers read before a refused word (Numbers gave -1 - count).
int Read_Before(int numbers) { return numbers < 0 ? -1 - numbers : numbers; }

// The text of a line before a "#" at position 2 or later.
std::string Before_Hash(const std::string& w) {
  const std::size_t h = w.find('#', 1);
  return h == std::string::npos ? w : w.substr(0, h);
}

// 1-based position of the first value that is not a finite number; 0 when all are.
int First_Not_Finite(std::span<const float> v) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) return static_cast<int>(k + 1);
  return 0;
}

void Not_Finite_Atom_Value(const std::string& label, const char* what, int line) {
  Set_Structure_IO_Error(" => Problems reading the atom " + std::string(ftext::Trim(label)).substr(0, 20) +
                         " on PCR file: its " + what + " (line " + std::to_string(line) + ") is not a finite number");
}

// The first data line after line i, up to last; 0 when none.
int Next_Data(std::span<const std::string> lines, int i, int last) {
  for (int k = i + 1; k <= last; ++k)
    if (Is_Data(Work(lines, k))) return k;
  return 0;
}

}  // namespace

namespace io_detail {

int Pcr_Phase_Count(std::span<const std::string> lines, int count) {
  bool multi = false;
  for (int i = 1; i <= count && !multi; ++i) {
    const std::string w = Work(lines, i);
    multi = Is_Data(w) && w.find("NPATT ") != std::string::npos;
  }
  std::array<float, 30> v{};
  std::array<int, 30> iv{};
  if (multi) {
    for (int i = 1; i < count; ++i) {
      if (!Starts_With(Work(lines, i), "!Nph")) continue;
      if (Read_Before(Numbers(Work(lines, i + 1), v, iv)) >= 2) return std::max(0, iv[0]);
    }
    return 0;
  }
  for (int i = 2; i <= count; ++i) {
    const std::string w = Work(lines, i);
    if (Is_Data(w) && Read_Before(Numbers(w, v, iv)) >= 4) return std::max(0, iv[2]);
  }
  return 0;
}

std::vector<int> Pcr_Phase_Starts(std::span<const std::string> lines, int count, int wanted) {
  std::vector<int> starts;
  wanted = std::min(wanted, kMax_Pcr_Phases);
  for (int i = 1; i <= count && static_cast<int>(starts.size()) < wanted; ++i) {
    if (Work(lines, i).find("Data for PHASE") == std::string::npos) continue;
    int k = i + 1;
    while (k <= count && Is_Comment(Work(lines, k))) ++k;
    if (k > count) break;
    starts.push_back(k);
    i = k - 1;
  }
  return starts;
}

}  // namespace io_detail

void Read_Pcr_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, std::optional<char> frame,
                        std::optional<int> phase) {
  Clear_Structure_IO_Notes();
  atoms = Atom_List_Type{};
  Init_Space_Group(spg);
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  const int nph = Pcr_Phase_Count(lines, count);
  if (nph <= 0) {
    Set_Structure_IO_Error(" No Phase information was found in this PCR file. Please, check it! ");
    return;
  }
  const std::vector<int> starts = Pcr_Phase_Starts(lines, count, nph);
  if (static_cast<int>(starts.size()) < std::min(nph, kMax_Pcr_Phases)) {
    Set_Structure_IO_Error(" Locating Phases failed in this PCR. Please, check it!");
    return;
  }
  const int n = phase.value_or(1);
  auto entry = [&](int k) { return k == 1 && starts.empty() ? 1 : k >= 1 && k <= static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(k - 1)] : count; };
  const int first = n >= 1 && n <= kMax_Pcr_Phases ? entry(n) : count;
  const int last = n >= 1 && n <= kMax_Pcr_Phases ? entry(n + 1) : count;
  // The lines of the phase are read in their first 132 characters.
  if (!io_detail::Lines_Within(lines, first, last, kWorking_Line_Len)) return;

  std::array<float, 30> v{};
  std::array<int, 30> iv{};
  // Cell: the first data line after the header holding "alpha" and "gamma".
  for (int i = first; i <= last; ++i) {
    const std::string w = Work(lines, i);
    if (w.find("alpha") == std::string::npos || w.find("gamma") == std::string::npos) continue;
    const int k = Next_Data(lines, i, last);
    const int got = k == 0 ? 0 : Numbers(Before_Hash(Work(lines, k)), v, iv);
    if (got < 0 && Read_Before(got) < 6) {
      static constexpr const char* kCell[] = {"a", "b", "c", "alpha", "beta", "gamma"};
      Set_Structure_IO_Error(" => Problems reading Cell Parameters on PCR file: " + std::string(kCell[Read_Before(got)]) +
                             " of line " + std::to_string(k) + " ('" + Last_Refused().word + "') is " +
                             Last_Refused().why);
      return;
    }
    if (k == 0 || got != 6) {
      Set_Structure_IO_Error(" => Problems reading Cell Parameters on PCR file ");
      return;
    }
    if (const int c = First_Not_Finite(std::span<const float>(v).first(6)); c > 0) {
      static constexpr const char* kCell[] = {"a", "b", "c", "alpha", "beta", "gamma"};
      Set_Structure_IO_Error(" => Problems reading Cell Parameters on PCR file: " + std::string(kCell[c - 1]) +
                             " of line " + std::to_string(k) + " is not a finite number");
      return;
    }
    if (frame) Set_Cell_From_Params({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell, frame);
    else Set_Cell_From_Params({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell);
    break;
  }
  // Space group: the text before "<--Space".
  for (int i = first; i <= last; ++i) {
    const std::string w = Work(lines, i);
    const std::size_t p = w.find("<--Space");
    if (!Is_Data(w) || p == std::string::npos) continue;
    const std::string symbol = ftext::Fixed(ftext::Adjustl(w.substr(0, p)), 20);
    if (ftext::Len_Trim(symbol) == 0) {
      Set_Structure_IO_Error(" => Problems reading Space group on PCR file ");
      return;
    }
    Set_SpaceGroup(symbol, spg);
    break;
  }
  // Number of atoms: the first five characters of the data line after "!Nat".
  int nat = 0;
  for (int i = first; i <= last; ++i) {
    if (!Starts_With(Work(lines, i), "!Nat")) continue;
    if (const int k = Next_Data(lines, i, last); k > 0) {
      std::array<float, 30> a{};
      std::array<int, 30> ia{};
      if (Read_Before(Numbers(Work(lines, k).substr(0, 5), a, ia)) >= 1) nat = ia[0];
    }
    break;
  }
  if (nat < 1) return;
  // A count can not exceed the lines of the phase: each atom takes a line at least.
  if (nat > last - first + 1) {
    Set_Structure_IO_Error(" => Problems reading the number of atoms on PCR file ");
    return;
  }
  Allocate_Atom_List(nat, atoms);
  int header = 0;
  for (int i = first; i <= last && header == 0; ++i) {
    const std::string w = Work(lines, i);
    if (w.find("!Atom") != std::string::npos && w.find("Typ") != std::string::npos) header = i;
  }
  if (header == 0) return;
  int stored = 0;
  bool atom_line = true;
  for (int i = header + 1; i <= last && stored < nat; ++i) {
    const std::string w = Work(lines, i);
    if (!Is_Data(w)) continue;
    const bool this_is_atom = atom_line;
    atom_line = !atom_line;
    if (!this_is_atom) continue;
    std::string text = Before_Hash(w);
    std::string label(20, ' '), type(20, ' ');
    Cut_First_Word(text, nullptr, &label);
    Cut_First_Word(text, nullptr, &type);
    const int got = Numbers(text, v, iv);
    if (got < 0 && Read_Before(got) < 5) {
      // A value of the atom that is no number names the atom, its line and the word (the atom
      // was left out).
      static constexpr const char* kValue[] = {"x", "y", "z", "Biso", "Occ"};
      Set_Structure_IO_Error(" => Problems reading the atom " + std::string(ftext::Trim(label)).substr(0, 20) +
                             " on PCR file: its " + kValue[Read_Before(got)] + " (line " + std::to_string(i) + ", '" +
                             Last_Refused().word + "') is " + Last_Refused().why);
      return;
    }
    if (got < 5) continue;
    // A number too large for a real (1E99) or a product of it (0E99) is no value of an atom.
    if (const int c = First_Not_Finite(std::span<const float>(v).first(5)); c > 0) {
      static constexpr const char* kValue[] = {"x", "y", "z", "Biso", "Occ"};
      Not_Finite_Atom_Value(label, kValue[c - 1], i);
      return;
    }
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(stored++)];
    ftext::Assign(a.Label, label);
    a.Chem_Symbol = Chemical_Symbol_Of(type);
    a.X = {v[0], v[1], v[2]};
    a.Biso = v[3];
    a.Occ = v[4];
    a.Mult = io_detail::Site_Multiplicity(a.X, spg);
    ftext::Assign(a.U_Type, "beta");
    ftext::Assign(a.Th_Type, "isotr");
    if (iv[7] == 2) {
      ftext::Assign(a.Th_Type, "aniso");
      std::array<float, 30> b{};
      std::array<int, 30> ib{};
      if (const int got_b = Numbers(Before_Hash(Work(lines, i + 2)), b, ib); got_b < 0 && Read_Before(got_b) < 6) {
        static constexpr const char* kBeta[] = {"beta11", "beta22", "beta33", "beta12", "beta13", "beta23"};
        Set_Structure_IO_Error(" => Problems reading the atom " + std::string(ftext::Trim(label)).substr(0, 20) +
                               " on PCR file: its " + kBeta[Read_Before(got_b)] + " (line " + std::to_string(i + 2) +
                               ", '" + Last_Refused().word + "') is " + Last_Refused().why);
        return;
      }
      if (const int c = First_Not_Finite(std::span<const float>(b).first(6)); c > 0) {
        static constexpr const char* kBeta[] = {"beta11", "beta22", "beta33", "beta12", "beta13", "beta23"};
        Not_Finite_Atom_Value(label, kBeta[c - 1], i + 2);
        return;
      }
      for (int k = 0; k < 6; ++k) a.U[static_cast<std::size_t>(k)] = b[static_cast<std::size_t>(k)];
    }
  }
}

}  // namespace gemlat
