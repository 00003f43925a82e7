/*
 * Turns a space-group record, an atom's orbit or a typed generator line into the texts that the
 * calculator window shows or passes on. The functions keep no state, and counts held in the record
 * are clamped to the size of their container before they are used as limits. The number from
 * Operator_Count is passed to Symmetry_Operators_Listing, so the listing follows the same radio
 * choice as the operator grid.
 */
#include "tools/gyrane/gyrane_listings.h"

#include <algorithm>

#include "lib/reflections/reflection_conditions.h"
#include "platform/text/fixed_text.h"
#include "tools/symcalc/symcalc_text.h"

namespace gyrane {

using namespace symcalc;

namespace {

constexpr int kMaxGenerators = 10;
constexpr std::size_t kGeneratorLength = 60;

std::string Field(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// The Wyckoff texts are NUL-filled where unused.
std::string Text(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '\0') c = ' ';
  return r;
}

}  // namespace

int Operator_Count(const gemlat::Space_Group_Type& g, int radio_index) {
  int n = 0;
  switch (radio_index) {
    case 1: n = g.Multiplicity; break;
    case 2: n = g.Num_Reduced_Ops; break;
    // Centred equal to 1 leaves the reduced set as it is; other values double it, for the
    // operators combined with the inversion. P n m a has 4 reduced operators and gives 8, while P
    // 21 21 21 gives 4.
    case 3: n = g.Centred == 1 ? g.Num_Reduced_Ops : 2 * g.Num_Reduced_Ops; break;
    default: break;
  }
  return std::clamp(n, 0, static_cast<int>(g.Operator_Texts.size()));
}

std::string Setting_Text(const gemlat::Space_Group_Type& g) {
  std::string t = "Setting: " + ftext::Trimmed_Both(g.Setting_Type) + "\r\n\r\n";
  const int nl = std::clamp(g.Num_Lattice, 0, static_cast<int>(g.Lattice_Vectors.size()));
  return t + Centring_Lines(std::vector<gemlat::Vec3f>(g.Lattice_Vectors.begin(), g.Lattice_Vectors.begin() + nl));
}

std::string Symmetry_Operators_Listing(const gemlat::Space_Group_Type& g, int n) {
  std::string t;
  for (int i = 0; i < std::min(n, static_cast<int>(g.Operator_Texts.size())); ++i) {
    const std::string op = Field(g.Operator_Texts[i], 50);
    // The separator goes before each operator but the first, so the listing ends without CR LF.
    if (!t.empty()) t += "\r\n";
    t += Operator_Line(i + 1, op, Operator_Element_Symbol(op));
  }
  return t;
}

std::string Wyckoff_Positions_Listing(const gemlat::Space_Group_Type& g) {
  const int norb = std::clamp(g.Wyckoff.Num_Orbits, 0, static_cast<int>(g.Wyckoff.Orbits.size()));
  if (norb == 0) return {};
  std::string t = "Special Wyckoff Positions for " + ftext::Trimmed_Both(g.HM_Symbol) + "\r\n" +
                  "    Multp    Site           Representative Coordinates (centring translations excluded)\r\n";
  for (int k = norb; k >= 1; --k) {
    const gemlat::Wyckoff_Orbit_Type& o = g.Wyckoff.Orbits[k - 1];
    std::string mult = I_Format(o.Multp, 3);
    std::string site = Field(std::string(1, static_cast<char>('a' + (k - 1) % 26)), 12);
    const int npos = std::clamp(o.Num_Positions, 0, static_cast<int>(o.Positions.size()));
    // Three positions go on a line, rounded up: 4 positions give (4 + 2) / 3 = 2 lines, the second
    // with one text.
    for (int j = 0; j < (npos + 2) / 3; ++j) {
      std::string line = "    " + mult;
      Put_At(line, 15, site);
      for (int c = 0; c < 3; ++c) {
        const int idx = 3 * j + c;
        // Columns start 20 apart but each field is 40 wide, so a later field overwrites the tail
        // of the one before it. Slots from npos on are filled with blanks.
        Put_At(line, 30 + 20 * c, Field(idx < npos ? Text(o.Positions[idx]) : std::string(), 40));
      }
      Add_Line(t, line);
      // The multiplicity and the site letter stand on the orbit's first line only.
      mult = "   ";
      site = std::string(12, ' ');
    }
  }
  return t;
}

std::string Reflection_Conditions_Listing(const gemlat::Space_Group_Type& g) {
  int count = 0;
  std::vector<std::string> lines(100, std::string(132, ' '));
  gemlat::Write_Reflection_Conditions(g, count, lines);
  std::string t;
  for (int i = 0; i < std::min<int>(count, static_cast<int>(lines.size())); ++i)
    Add_Line(t, ftext::Trimmed_Both(lines[i]));
  return t;
}

std::string Orbit_Listing(const std::vector<gemlat::Vec3f>& positions) {
  std::string t = "  Equivalent positions of the atom provided in Orbit of an Atom\r\n  " + std::string(61, '=') + "\r\n\r\n";
  for (std::size_t i = 0; i < positions.size(); ++i) {
    std::string line = I_Format(static_cast<long long>(i + 1), 3) + ": ";
    for (int j = 0; j < 3; ++j) line += F_Format(positions[i][j], 10, 6);
    Add_Line(t, line);
  }
  return t;
}

std::vector<std::string> Split_Generators(std::string_view text) {
  std::vector<std::string> gens;
  std::string line(text.substr(0, std::min<std::size_t>(text.size(), 512)));
  const std::size_t a = line.find_first_not_of(' ');
  line = a == std::string::npos ? std::string() : line.substr(a);
  while (static_cast<int>(gens.size()) < kMaxGenerators) {
    if (ftext::Trimmed_Both(line).empty()) break;
    const std::size_t semi = line.find(';');
    if (semi == std::string::npos) {
      // The last text loses its outer blanks, while a text ended by ";" keeps them, up to sixty
      // characters.
      gens.push_back(Field(ftext::Trimmed_Both(line), kGeneratorLength));
      break;
    }
    gens.push_back(Field(line.substr(0, semi), kGeneratorLength));
    line = line.substr(semi + 1);
  }
  return gens;
}

}  // namespace gyrane
