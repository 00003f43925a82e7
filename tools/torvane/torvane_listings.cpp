/*
 * Builds the calculator's listings as plain strings, keeping nothing between calls. The summary
 * and the operators come from the group record passed in, the orbit from the vectors passed in,
 * and the rest from the magnetic database by sequential number. The family and system listings
 * share one path: walk a range of entries, skip those that do not match, number those kept, and
 * add a transformation line under each type 4 group. Both need the database loaded beforehand; the
 * full-information heading alone tests for that.
 */
#include "tools/torvane/torvane_listings.h"

#include <algorithm>
#include <cmath>

#include "lib/magnetic/magnetic_database.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace torvane {

using namespace symcalc;

namespace {

// The ranges must stay in order and without gaps from 1 to 1651, as a group's system is known here
// only by its number.
const Crystal_System_Range kSystems[7] = {{"Triclinic", 1, 7},       {"Monoclinic", 8, 98},
                                          {"Orthorhombic", 99, 660}, {"Tetragonal", 661, 1230},
                                          {"Trigonal", 1231, 1338},  {"Hexagonal", 1339, 1502},
                                          {"Cubic", 1503, 1651}};

// Gives exactly n characters, cutting longer text as well as filling shorter, so the columns after
// it stay aligned.
std::string Pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// The group line of the family and system listings; `number_word` is " -> Group Number: "
// or " -> Number: ", `type_word` "    Type:" or "  Type:".
std::string Group_Line(int k, int i, const char* number_word, const char* type_word) {
  const gemlat::Mag_Db_Group_Entry& e = gemlat::Mag_Db_Group(i);
  return "  #" + I_Format(k, 4) + number_word + I_Format(i, 4) + " BNS: " + Pad(e.Bns_Number_Label, 12) + " " +
         Pad(e.Bns_Symbol, 14) + "  OG: " + Pad(e.Og_Number_Label, 12) + " " + Pad(e.Og_Symbol, 14) + type_word +
         I_Format(e.Magnetic_Type, 1);
}

// The setting text is cut to width before it is trimmed, so a small width can shorten a long
// transformation.
std::string Og_Bns_Line(int i, std::size_t width) {
  const gemlat::Mag_Db_Group_Entry& e = gemlat::Mag_Db_Group(i);
  gemlat::Vec3f origin{};
  // The origin is stored as whole numerators over one denominator: 0,0,1 over 2 gives 0,0,0.5. A
  // zero denominator gives a zero origin instead of a division by zero.
  for (int j = 0; j < 3; ++j)
    origin[j] = e.Og_Bns_Origin_Den != 0 ? static_cast<float>(e.Og_Bns_Origin[j]) / e.Og_Bns_Origin_Den : 0.0f;
  std::string t = Pad(gemlat::Get_Setting_String(e.Og_Bns_Matrix, origin), width);
  return "           OG-BNS transformation: " + ftext::Trimmed_Both(t);
}

// A number is returned as typed, without a range check, so "14" gives 14. Otherwise the first
// entry with exactly this symbol, in the numbering chosen by og, supplies its family; 0 means no
// match.
int Family_Number(std::string_view symbol, bool og) {
  int n = 0;
  if (fortio::Read_List(symbol, n).ok()) return n;
  const std::string want = ftext::Trimmed_Both(symbol);
  for (int i = 1; i <= gemlat::Mag_Db_Num_Groups; ++i) {
    const gemlat::Mag_Db_Group_Entry& e = gemlat::Mag_Db_Group(i);
    if (ftext::Trimmed_Both(og ? e.Og_Symbol : e.Bns_Symbol) == want)
      return og ? e.Og_Number_Parts[0] : e.Bns_Number_Parts[0];
  }
  return 0;
}

}  // namespace

// An index outside 1..7 is clamped, so 0 gives Triclinic and 9 gives Cubic.
const Crystal_System_Range& System_Range(int index) { return kSystems[std::clamp(index, 1, 7) - 1]; }

std::string Magnetic_Group_Summary(const gemlat::Magnetic_Space_Group_Type& g) {
  std::string t = "\r\nSetting: " + ftext::Trimmed_Both(g.Trn_From_Standard) + "\r\n\r\n";
  // The count is held to the vectors really stored, and below to zero or more, so the iterator
  // range stays valid.
  const int nl = std::min<int>(g.Num_Lat, static_cast<int>(g.Latt.size()));
  t += Centring_Lines(std::vector<gemlat::Vec3f>(g.Latt.begin(), g.Latt.begin() + std::max(nl, 0)));
  const int na = std::min<int>(g.Num_aLat, static_cast<int>(g.aLatt.size()));
  for (int k = 0; k < na; ++k) {
    std::string v;
    gemlat::Get_Fraction_Vector_Text(g.aLatt[k], v);
    Add_Line(t, "   Anti-centring vector # " + I_Format(k + 1, 3) + "   " + ftext::Trimmed_Both(v));
  }
  return t;
}

std::string Full_Information_Heading(int number) {
  // The number and the loaded flag are tested before the entry is read; when either fails, 12
  // blanks keep the heading's width.
  std::string label = number >= 1 && number <= gemlat::Mag_Db_Num_Groups && gemlat::Mag_Db_Loaded
                          ? Pad(gemlat::Mag_Db_Group(number).Bns_Number_Label, 12)
                          : std::string(12, ' ');
  return "\r\n Full information on Magnetic Space Group: " + label + "\r\n " + std::string(49, '=') + "\r\n\r\n";
}

std::string Magnetic_Families_Listing(std::string_view symbol, bool og) {
  std::string t = std::string("\r\n") +
                  (og ? " List of the OG Family of Magnetic Space Group: " : " List of the BNS Family of Magnetic Space Group: ") +
                  ftext::Trimmed_Both(symbol) + "\r\n " + std::string(56, '=') + "\r\n\r\n";
  const int family = Family_Number(symbol, og);
  int k = 0;
  for (int i = 1; i <= gemlat::Mag_Db_Num_Groups; ++i) {
    const gemlat::Mag_Db_Group_Entry& e = gemlat::Mag_Db_Group(i);
    // The whole database is scanned, so members need not be adjacent. A family of 0, from an
    // unknown symbol, leaves the heading alone.
    if ((og ? e.Og_Number_Parts[0] : e.Bns_Number_Parts[0]) != family) continue;
    Add_Line(t, Group_Line(++k, i, " -> Group Number: ", "    Type:"));
    if (e.Magnetic_Type == 4) Add_Line(t, Og_Bns_Line(i, 30));
  }
  return t;
}

std::string Magnetic_Groups_Listing(int system, int type_index) {
  const Crystal_System_Range& r = System_Range(system);
  // Index 1 becomes code 0, meaning all types; index 3 becomes magnetic type 2.
  const int t_code = type_index - 1;
  std::string t = "\r\n";
  if (t_code != 0)
    t += " List of Magnetic Space Group of type: " + std::to_string(t_code) + " for Crystal System: " + Pad(r.name, 12);
  else
    t += " List of Magnetic Space Group of all types for Crystal System: " + Pad(r.name, 12);
  t += "\r\n " + std::string(71, '=') + "\r\n\r\n";
  int k = 0;
  for (int i = r.first; i <= r.last; ++i) {
    const gemlat::Mag_Db_Group_Entry& e = gemlat::Mag_Db_Group(i);
    // Skipping comes before k is raised, so the list numbers stay consecutive: type 2 of Triclinic
    // shows #1 for group 2 and #2 for group 5.
    if (t_code != 0 && e.Magnetic_Type != t_code) continue;
    Add_Line(t, Group_Line(++k, i, " -> Number: ", "  Type:"));
    if (e.Magnetic_Type == 4) Add_Line(t, Og_Bns_Line(i, 140));
  }
  return t;
}

std::string Magnetic_Operators_Listing(const gemlat::Magnetic_Space_Group_Type& g) {
  std::string t = "\r\n Full List of Symmetry Operators and Symbols of Group: " + ftext::Trimmed_Both(g.BNS_Symbol) +
                  "\r\n " + std::string(66, '=') + "\r\n\r\n";
  // The smallest of the three sizes bounds the loop, so both arrays can be indexed safely even if
  // the multiplicity is larger.
  const int n = std::min<int>({g.Multip, static_cast<int>(g.Symop_Text.size()), static_cast<int>(g.Msym_Ops.size())});
  for (int i = 0; i < n; ++i) {
    std::string symbol = Operator_Element_Symbol(g.Symop_Text[i]);
    const float phase = g.Msym_Ops[i].Phase;
    // A negative phase marks time reversal. The prime goes at the first blank, after the element's
    // name: "m x,1/4,z" becomes "m' x,1/4,z". A symbol without a blank gets no prime.
    if (phase < 0) {
      const std::size_t b = symbol.find(' ');
      if (b != std::string::npos) symbol.replace(b, 1, "' ");
      symbol.resize(80, ' ');
    }
    // Two columns keep the signs aligned: phase 1 is added as ", 1" and phase -1 as ",-1".
    const std::string op = ftext::Trimmed_Both(g.Symop_Text[i]) + "," + I_Format(std::lround(phase), 2);
    // The line break goes before each operator, which together with the heading's ending leaves
    // two empty lines above the first.
    t += "\r\n" + Operator_Line(i + 1, op, symbol);
  }
  return t;
}

std::string Magnetic_Orbit_Listing(const std::vector<gemlat::Vec3f>& positions,
                                   const std::vector<gemlat::Vec3f>& moments) {
  std::string t = "\r\n  Equivalent positions and moments of the atom provided in Orbit of an Atom\r\n  " +
                  std::string(73, '=') + "\r\n\r\n";
  // Positions set the number of rows; one without a matching moment shows zeros, and surplus
  // moments are ignored.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    std::string line = I_Format(static_cast<long long>(i + 1), 3) + ": ";
    for (int j = 0; j < 3; ++j) line += F_Format(positions[i][j], 10, 6);
    line += "  M= ";
    // Ten columns with six decimals hold 100 but not -100, which would need eleven and prints as
    // asterisks.
    for (int j = 0; j < 3; ++j) line += F_Format(i < moments.size() ? moments[i][j] : 0.0f, 10, 6);
    Add_Line(t, line);
  }
  return t;
}

}  // namespace torvane
