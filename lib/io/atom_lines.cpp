// Atom lines and anisotropic lines of structure files.
#include "lib/io/atom_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "lib/cell/cell_conversions.h"
#include "lib/io/structure_io.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace gemlat {

using io_detail::Index;
using io_detail::Starts_With;

namespace {

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// The charge written in a species word such as Fe3+ or O2- (five characters considered).
float Charge_From_Species(std::string_view species5) {
  const std::string s = ftext::Fixed(species5, 5);
  auto digit_at = [&](int p) { return Is_Digit(s[static_cast<std::size_t>(p - 1)]) ? s[static_cast<std::size_t>(p - 1)] - '0' : 0; };
  auto from_sign = [&](char sign, bool& found) {
    found = false;
    const int p = Index(s, std::string_view(&sign, 1));
    if (p == 0) return 0;
    found = true;
    switch (p) {
      case 2: return digit_at(3);
      case 3: return Is_Digit(s[1]) ? digit_at(2) : digit_at(4);
      case 4: return digit_at(3);
      default: return 0;
    }
  };
  bool found = false;
  int q = from_sign('+', found);
  if (!found) q = -from_sign('-', found);
  return static_cast<float>(q);
}

// Reads the numbers after an artificial keyword with their deviations, as many as count.
void Values_After_Key(std::string_view key, std::string_view rest, std::span<float> values,
                      std::span<float> sigmas, int& count) {
  std::string text = std::string(key) + " " + std::string(ftext::Trim(rest));
  text = ftext::Fixed(ftext::Trim(text), kWorking_Line_Len);
  const std::array<std::string, 1> one{text};
  int first = 1;
  Read_Key_Values_Sigma(one, first, 1, key, values, sigmas, count);
}

bool Is_Atom_Line(std::string_view line) { return Starts_With(line, "ATOM", true); }

}  // namespace

namespace {

// The first word of the numbers of an atom or anisotropic line (the text up to a "!" or,
// without one, a "#") that is no number, nor a value with its deviation; empty when all are.
std::string First_Bad_Word(std::string_view numbers) {
  std::string text(numbers);
  if (const std::size_t c = text.find('!'); c != std::string::npos) text.resize(c);
  else if (const std::size_t h = text.find('#'); h != std::string::npos) text.resize(h);
  for (;;) {
    std::string word;
    int wlen = 0;
    Cut_First_Word(text, nullptr, &word, &wlen);
    if (wlen < 1) return {};
    std::array<float, 1> v{}, s{};
    int n = 0;
    Get_Values_Sigma(word, v, s, n);
    const bool number = !Strings_Error && n == 1;
    Reset_Strings_Error();
    if (!number) return std::string(ftext::Trim(word));
  }
}

// What a refusal says of a word First_Bad_Word found: "'W' is not a number", or "is not a
// finite number" for NaN, an infinity or a value beyond a 4-byte real (1E99).
std::string Bad_Word_Text(const std::string& bad) {
  double x = 0;
  const fortio::Number_Verdict verdict = fortio::Read_Real_Token(bad.substr(0, bad.find('(')), true, x);
  const bool finite = verdict != fortio::Number_Verdict::Not_Finite && verdict != fortio::Number_Verdict::Too_Large;
  return "'" + ftext::Visible(bad).substr(0, 30) + (finite ? "' is not a number" : "' is not a finite number");
}

// Where an atom's line failed: " => Line N (atom L): " when the line is known, else the
// message's own opening.
std::string Atom_Where(int line_number, std::string_view label) {
  return " => Line " + std::to_string(line_number) + " (atom " + std::string(ftext::Trim(label)) + "): ";
}

}  // namespace

void Read_Atom_Line(std::string_view line_in, Atom_Type& atom, int line_number) {
  Reset_Structure_IO_Error();
  Init_Atom(atom);
  std::string line(line_in);
  if (const int h = Index(line, "#"); h > 0) ftext::Assign(atom.Info, line.substr(static_cast<std::size_t>(h)));

  std::string word(4, ' ');
  Cut_First_Word(line, nullptr, &word);
  if (ftext::Upper(word) != "ATOM") {
    Set_Structure_IO_Error(" Error reading the ATOM keyword");
    return;
  }
  std::string label(5, ' ');
  Cut_First_Word(line, nullptr, &label);
  ftext::Assign(atom.Label, label);
  std::string species(5, ' ');
  Cut_First_Word(line, nullptr, &species);
  atom.Chem_Symbol = io_detail::Chemical_Symbol_Of(species);
  ftext::Assign(atom.Sfac_Symbol, species);

  const std::string label20 = ftext::Fixed(atom.Label, 20);
  const bool located = line_number > 0;
  // A word that is no number would end the numbers there: what follows it (a Biso, an
  // occupancy) would take its default without a word.
  if (const std::string bad = First_Bad_Word(line); !bad.empty()) {
    const std::string shown = Bad_Word_Text(bad);
    Set_Structure_IO_Error(located ? Atom_Where(line_number, label20) + shown
                                   : "Error reading parameters of atom:" + std::string(ftext::Trim(label20)) + ": " + shown);
    return;
  }
  std::array<float, 10> v{}, s{};
  int n = 0;
  Values_After_Key("atm", line, v, s, n);
  if (n <= 0) {
    Set_Structure_IO_Error(located ? Atom_Where(line_number, label20) + "no x, y and z after the species"
                                   : "Error reading parameters of atom:" + label20);
    return;
  }
  if (n < 3) {
    Set_Structure_IO_Error(located ? Atom_Where(line_number, label20) + "x, y and z must follow the species"
                                   : "Error reading Coordinates of atom:" + label20);
    return;
  }
  // A number too large for a real (1E99) or a product of it (0E99) is no value of the atom.
  for (int k = 0; k < std::min(n, static_cast<int>(v.size())); ++k)
    if (!std::isfinite(v[static_cast<std::size_t>(k)]) || !std::isfinite(s[static_cast<std::size_t>(k)])) {
      const std::string what = "value " + std::to_string(k + 1) + " is not a finite number";
      Set_Structure_IO_Error(located ? Atom_Where(line_number, label20) + what
                                     : "Error reading parameters of atom:" + std::string(ftext::Trim(label20)) + ": " + what);
      return;
    }
  atom.X = {v[0], v[1], v[2]};
  atom.X_Std = {s[0], s[1], s[2]};
  if (n >= 4) {
    atom.Biso = v[3];
    atom.Biso_Std = s[3];
  }
  if (n >= 5) {
    atom.Occ = v[4];
    atom.Occ_Std = s[4];
  }
  if (n >= 6) atom.Moment = v[5];
  if (n >= 7) atom.Charge = v[6];
  if (std::fabs(atom.Charge) < 1.0e-5f) atom.Charge = Charge_From_Species(species);
}

void Read_Atom_Aniso_Line(std::string_view line_in, Atom_Type& atom, std::string_view kind, int line_number) {
  Reset_Structure_IO_Error();
  ftext::Assign(atom.U_Type, kind);
  std::string line(line_in);
  std::string key(8, ' ');
  Cut_First_Word(line, nullptr, &key);
  std::array<float, 6> v{}, s{};
  int n = 0;
  const std::string bad = First_Bad_Word(line);
  if (bad.empty()) Values_After_Key("Uval", line, v, s, n);
  const bool finite = std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); }) &&
                      std::all_of(s.begin(), s.end(), [](float x) { return std::isfinite(x); });
  if (!bad.empty() || n != 6 || !finite) {
    if (line_number <= 0) {
      Set_Structure_IO_Error("  Error reading the anisotropic thermal parameters of atom:" + ftext::Fixed(atom.Label, 20));
    } else {
      const std::string what = !bad.empty() ? Bad_Word_Text(bad)
                               : !finite    ? std::string("a value is not a finite number")
                                            : "the " + std::string(ftext::Trim(key)) + " line must hold six numbers, not " +
                                                  std::to_string(n);
      Set_Structure_IO_Error(Atom_Where(line_number, atom.Label) + what);
    }
    return;
  }
  atom.U = v;
  atom.U_Std = s;
  ftext::Assign(atom.Th_Type, "aniso");
}

namespace {

// Calls take(i, atom) for every atom line i of first..last, in order. An atom line that
// cannot be read ends the scan with its error, as does take when it sets one: an atom left
// out would be lost without a word.
template <class F>
void For_Each_Atom_Line(std::span<const std::string> lines, int first, int last, F&& take) {
  const int nl = static_cast<int>(lines.size());
  for (int i = std::max(first, 1); i <= std::min(last, nl); ++i) {
    const std::string_view line = lines[static_cast<std::size_t>(i - 1)];
    if (!Is_Atom_Line(line)) continue;
    Atom_Type atom;
    Read_Atom_Line(ftext::Adjustl(line), atom, i);
    if (Structure_IO_Error) return;
    // A line of values and no keyword right after an atom line is the rest of it, parted from
    // it by a line end inside it (a lone CR): its values (an occupancy, a Biso) would be lost.
    if (i < nl) {
      const std::string_view next = lines[static_cast<std::size_t>(i)];
      const std::size_t b = next.find_first_not_of(" \t");
      if (b != std::string_view::npos && std::strchr("0123456789+-.", next[b]) != nullptr) {
        Set_Structure_IO_Error(Atom_Where(i + 1, atom.Label) + "values and no keyword ('" +
                               ftext::Visible(ftext::Cut(ftext::Trim(next.substr(b)), 24)) +
                               "'): a line end (a lone CR) inside the atom line");
        return;
      }
    }
    take(i, atom);
    if (Structure_IO_Error) return;
  }
}

}  // namespace

void Read_Atoms_From_Lines(std::span<const std::string> lines, int first, int last,
                           Atom_List_Type& atoms) {
  const int nl = static_cast<int>(lines.size());
  int n = 0;
  For_Each_Atom_Line(lines, first, last, [&](int i, Atom_Type& atom) {
    if (i < nl) {
      const std::string next = ftext::Adjustl(lines[static_cast<std::size_t>(i)]);
      const std::string key = ftext::Upper(next.substr(0, 4));
      const char* kind = key == "U_IJ" ? "u_ij" : key == "B_IJ" ? "b_ij" : key == "BETA" ? "beta" : nullptr;
      if (kind) {
        Read_Atom_Aniso_Line(next, atom, kind, i + 1);
        if (Structure_IO_Error) return;
      }
    }
    ++n;
    if (static_cast<int>(atoms.Atoms.size()) < n) atoms.Atoms.resize(static_cast<std::size_t>(n));
    atoms.Atoms[static_cast<std::size_t>(n - 1)] = atom;
  });
  atoms.N_Atoms = n;
  if (n > 0) atoms.Allocated = true;
}

void Read_Point_List_From_Lines(std::span<const std::string> lines, int first, int last,
                                Point_List_Type& points) {
  int n = 0;
  For_Each_Atom_Line(lines, first, last, [&](int, const Atom_Type& atom) {
    ++n;
    const auto k = static_cast<std::size_t>(n - 1);
    if (points.Name.size() <= k) points.Name.resize(k + 1, std::string(12, ' '));
    if (points.Tag.size() <= k) points.Tag.resize(k + 1, 0);
    if (points.Xyz.size() <= k) points.Xyz.resize(k + 1, Vec3f{});
    points.Name[k] = ftext::Fixed(atom.Label, 12);
    points.Tag[k] = 0;
    points.Xyz[k] = atom.X;
  });
  points.Np = n;
}

namespace io_detail {

void Convert_Atom_Tensor_To_Beta(Atom_Type& a, const Cell_Type& cell) {
  if (a.U_Type == "u_ij") {
    a.U = Convert_U_To_Beta(a.U, cell);
    a.U_Std = Convert_U_To_Beta(a.U_Std, cell);
  } else if (a.U_Type == "b_ij") {
    a.U = Convert_B_To_Beta(a.U, cell);
    a.U_Std = Convert_B_To_Beta(a.U_Std, cell);
  }
  ftext::Assign(a.U_Type, "beta");
}

}  // namespace io_detail

}  // namespace gemlat
