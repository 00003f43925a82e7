/*
 * Turns filled group records into fixed-column text and sends it line by line to a numbered output
 * unit. The records come in as const references and nothing is kept between calls, so a report
 * depends only on its arguments. Lists of vectors and short operator lists are first laid out in
 * memory as 100-character lines of two 50-character cells, then written. Loops over vectors and
 * operators stop at the shorter of the record's count and the real container length, so a partly
 * filled record gives a shorter list. The full ordinary report ends by calling the Wyckoff table,
 * which also works alone; the magnetic report is separate.
 */
#include "lib/symmetry/space_group_report.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace symdetail;

namespace {

void Put(int lun, const std::string& line) { units::Write(lun, "(a)", line); }

// Writes text into line from 1-based column col, overwriting and extending as needed.
void Place(std::string& line, std::size_t col, const std::string& text) {
  // The column must be at least 1, since col - 1 is unsigned and would wrap at 0. Placing "xy" at
  // column 6 of "abc" first widens the line to 7 characters, giving "abc  xy".
  if (line.size() < col - 1 + text.size()) line.resize(col - 1 + text.size(), ' ');
  // The replaced range is as long as the text, so whatever stands further right keeps its column.
  line.replace(col - 1, text.size(), text);
}

std::string I3(int v) { return fortio::Format("(i3)", v); }
std::string I2(int v) { return fortio::Format("(i2)", v); }

}  // namespace

void Write_SpaceGroup_Info(const Space_Group_Type& g, int lun, bool full) {
  Put(lun, "");
  Put(lun, "");
  Put(lun, "        Information on Space Group: ");
  Put(lun, "        --------------------------- ");
  Put(lun, "");
  Put(lun, " =>   Number of Space group: " + I3(g.SG_Number));
  Put(lun, " =>  Hermann-Mauguin Symbol: " + ftext::Trimmed(g.HM_Symbol));
  Put(lun, " =>             Hall Symbol: " + ftext::Trimmed(g.Hall_Symbol));
  // Settings of fewer than two characters after trimming, blank ones included, get no line.
  if (ftext::Trimmed(g.Generalized_Hall_Symbol).size() >= 2)
    Put(lun, " => Generalized Hall Symbol: " + ftext::Trimmed(g.Generalized_Hall_Symbol));
  if (ftext::Trimmed(g.Table_Setting).size() >= 2)
    Put(lun, " =>    Table Setting Choice: " + ftext::Trimmed(g.Table_Setting));
  Put(lun, " =>            Setting Type: " + ftext::Trimmed(g.Setting_Type));
  Put(lun, " =>          Crystal System: " + ftext::Trimmed(g.CrystalSys));
  Put(lun, " =>              Laue Class: " + ftext::Trimmed(g.Laue_Class));
  Put(lun, " =>             Point Group: " + ftext::Trimmed(g.Point_Group));
  Put(lun, " =>         Bravais Lattice: " + ftext::Trimmed(g.Lattice_Letter));
  Put(lun, " =>          Lattice Symbol: " + ftext::Trimmed(g.Bravais_Symbol));
  Put(lun, " =>  Reduced Number of S.O.: " + I3(g.Num_Reduced_Ops));
  Put(lun, " =>    General multiplicity: " + I3(g.Multiplicity));
  Put(lun, " =>          Centrosymmetry: " + ftext::Trimmed(g.Centre_Text));
  Put(lun, " =>  Generators (exc. -1&L): " + I3(g.Num_Generators));
  const char* axes[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  // Only the x line carries the label; the 29 blanks match its width so that the three ranges line
  // up.
  for (int i = 0; i < 3; ++i)
    Put(lun, fortio::Format("(a,f6.3,a,f6.3)", i == 0 ? std::string(" =>         Asymmetric unit: ") : std::string(29, ' '),
                            g.Asym_Unit[i][0], std::string(axes[i]), g.Asym_Unit[i][1]));
  if (g.Centred == 0) Put(lun, " =>               Centre at: " + Fraction_Triplet_Text(g.Centre_Position));
  const bool z = ftext::Trimmed(g.Lattice_Letter) == "Z";
  if (z || full) {
    if (z) Put(lun, " => Non-conventional Centring vectors:" + I3(g.Num_Lattice));
    else Put(lun, " => Centring vectors:" + I3(g.Num_Lattice - 1));
    std::vector<std::string> page(1, std::string(100, ' '));
    // Entry 0 is the zero translation, so the list starts at the second vector, numbered n = 1.
    for (int L = 2; L <= g.Num_Lattice && L <= static_cast<int>(g.Lattice_Vectors.size()); ++L) {
      const int n = L - 1;
      const std::string e = ftext::Fixed(" => Latt(" + I2(n) + "): " + Fraction_Triplet_Text(g.Lattice_Vectors[L - 1]), 50);
      // Odd n fills the left half and even n the right. The cell has to be exactly 50 characters,
      // or replace would change the line length and shift its neighbour.
      page.back().replace(n % 2 ? 0 : 50, 50, e);
      // A new line is opened as soon as the right half is filled, so an even number of entries
      // leaves a blank last line: 3 vectors take two lines, and 2 vectors also take two, the
      // second one blank.
      if (n % 2 == 0) page.push_back(std::string(100, ' '));
    }
    for (const std::string& l : page) Put(lun, l);
  }
  if (!full) {
    Put(lun, "");
    Put(lun, " => List of S.O. without inversion and lattice centring translations");
    std::vector<std::string> page(1, std::string(100, ' '));
    for (int i = 1; i <= g.Num_Reduced_Ops && i <= static_cast<int>(g.Operator_Texts.size()); ++i) {
      if (page.size() >= 192) {
        page.back() = ftext::Fixed("   <= Maximum number of lines exhausted!", 100);
        break;
      }
      const std::string e = ftext::Fixed(" => SYMM(" + I3(i) + "): " + ftext::Trimmed(g.Operator_Texts[i - 1]), 50);
      page.back().replace(i % 2 ? 0 : 50, 50, e);
      if (i % 2 == 0) page.push_back(std::string(100, ' '));
    }
    for (const std::string& l : page) Put(lun, ftext::Trimmed(l));
    // The short form ends here, so it never reaches the symmetry symbols or the Wyckoff table.
    return;
  }
  Put(lun, "");
  Put(lun, " => List of all Symmetry Operators and Symmetry Symbols");
  Put(lun, "");
  for (int u = 1; u <= g.Multiplicity && u <= static_cast<int>(g.Operator_Texts.size()); ++u) {
    const std::string sym = Get_Symmetry_Element_From_Text(g.Operator_Texts[u - 1]);
    std::string line = " => SYMM(" + I3(u) + "): " + ftext::Trimmed(g.Operator_Texts[u - 1]);
    // The prefix takes 15 characters, so the operator text has columns 16 to 49 before the symbol
    // is written over the line from column 50.
    Place(line, 50, "Symbol: " + ftext::Trimmed(sym));
    Put(lun, line);
  }
  Write_Wyckoff_Info(g.Wyckoff, ftext::Trimmed(g.HM_Symbol), lun, false);
}

void Write_Wyckoff_Info(const Wyckoff_Info_Type& w, std::string_view symbol, int lun, bool sort) {
  // The clamp to 26 keeps both the orbit index and the letter lookup in range; a count of zero or
  // less prints nothing, not even the heading.
  const int n = std::clamp(w.Num_Orbits, 0, Max_Wyckoff_Orbits);
  if (n == 0) return;
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  if (sort)
    std::stable_sort(order.begin(), order.end(), [&w](int a, int b) {
      // Only the index list is sorted, so the const record stays as it is, and orbits with equal
      // counts keep their order. Letters follow the sorted place: counts 2, 1, 1 give the order 1,
      // 2, 0, so orbit 0 is printed first, as c.
      return w.Orbits[a].Num_Positions < w.Orbits[b].Num_Positions;
    });
  Put(lun, "");
  Put(lun, " => Special Wyckoff Positions for " + ftext::Trimmed(symbol));
  Put(lun, " ");
  Put(lun, "    Multp     Site        Representative Coordinates (centring translations excluded)");
  static const char* letters = "abcdefghijklmnopqrstuvwxyz";
  for (int k = n; k >= 1; --k) {
    const Wyckoff_Orbit_Type& o = w.Orbits[order[k - 1]];
    const int np = std::clamp(o.Num_Positions, 0, Max_Wyckoff_Positions);
    // Three positions go on a line, rounded up: 4 positions need (4 + 2) / 3 = 2 lines. An orbit
    // with none still gets one line for its multiplicity and letter.
    const int nlines = std::max((np + 2) / 3, 1);
    for (int j = 0; j < nlines; ++j) {
      std::string line(4, ' ');
      if (j == 0) {
        Place(line, 5, I3(o.Multp));
        Place(line, 15, std::string(1, letters[k - 1]) + std::string(11, ' '));
      }
      for (int c = 0; c < 3; ++c) {
        const int idx = 3 * j + c;
        if (idx >= Max_Wyckoff_Positions) break;
        // A copy is taken because the NULs of unset texts are turned into blanks below. Cells
        // beyond np on the last line are read too, and print blank if they were never set.
        std::string text = o.Positions[idx];
        for (char& ch : text)
          if (ch == '\0') ch = ' ';
        // Cells start at columns 30, 50 and 70 but are 40 wide, so each one overwrites the second
        // half of the one before; only the third shows all 40 characters.
        Place(line, 30 + 20 * c, ftext::Fixed(text, 40));
      }
      Put(lun, line);
    }
    Put(lun, " ");
  }
}

void Write_Magnetic_SpaceGroup_Info(const Magnetic_Space_Group_Type& m, int lun, bool full) {
  Put(lun, "");
  Put(lun, "");
  Put(lun, "        Information on Magnetic Space Group: ");
  Put(lun, "        ------------------------------------ ");
  Put(lun, "");
  Put(lun, " =>              Shubnikov Number: " + fortio::Format("(i4)", m.Shubnikov_Number));
  Put(lun, " =>                    BNS Number: " + ftext::Trimmed(m.BNS_Number));
  Put(lun, " =>                     OG Number: " + ftext::Trimmed(m.OG_Number));
  Put(lun, " =>                    BNS Symbol: " + ftext::Trimmed(m.BNS_Symbol));
  Put(lun, " =>                     OG Symbol: " + ftext::Trimmed(m.OG_Symbol));
  Put(lun, " =>        Type of Magnetic group: " + I3(m.Magnetic_Kind));
  Put(lun, " =>           Parent group number: " + I3(m.Parent_Number));
  Put(lun, " =>           Parent group Symbol: " + ftext::Trimmed(m.Parent_Symbol));
  Put(lun, " =>   Magnetic point group Symbol: " + ftext::Trimmed(m.Mag_Point_Group));
  Put(lun, " =>    Transformation from parent: " + ftext::Trimmed(m.Trn_From_Parent));
  Put(lun, " =>    Transformation to standard: " + ftext::Trimmed(m.Trn_To_Standard));
  Put(lun, " =>  Transformation from standard: " + ftext::Trimmed(m.Trn_From_Standard));
  Put(lun, " =>                Crystal system: " + ftext::Fixed(m.Crystal_System, 12));
  Put(lun, " =>                  Lattice type: " + ftext::Fixed(m.Lattice_Kind, 3));
  Put(lun, " =>           Lattice type Symbol: " + ftext::Fixed(m.Lattice_Symbol, 4));
  // The count includes the zero translation, hence the minus one; the lower limit makes an empty
  // record print 0 instead of -1.
  Put(lun, " =>    Number of centring vectors: " + I3(std::max(m.Num_Lat - 1, 0)));
  Put(lun, " =>   Number of anti-translations: " + I3(m.Num_aLat));
  Put(lun, " => Number of reduced set of S.O.: " + I3(m.Num_Ops));
  Put(lun, " =>         General Multiplicitiy: " + I3(m.Multip));
  Put(lun, " =>                       Centred: " + I3(m.Centred));
  if (m.Centred == 1) Put(lun, " =>                     Centre at: " + Fraction_Triplet_Text(m.Centre_Coord));
  Put(lun, " =>                Centrosymmetry: " + ftext::Fixed(m.Centre_Text, 80));
  Put(lun, " =>        Generators (exc. -1&L): " + I3(m.Num_Gen));
  // Centring and anti-centring vectors, two per 100-character line (at most 48 of each).
  auto vectors = [lun](const std::vector<Vec3f>& v, int first, int count, const char* label) {
    std::vector<std::string> page(1, std::string(100, ' '));
    // With two entries a line, the page has 25 lines after entry 48, which ends the loop.
    for (int L = first; L < first + count && L < static_cast<int>(v.size()) && page.size() <= 24; ++L) {
      const int n = L - first + 1;
      const std::string e = ftext::Fixed(std::string(label) + I2(n) + "): " + Fraction_Triplet_Text(v[L]), 50);
      page.back().replace(n % 2 ? 0 : 50, 50, e);
      if (n % 2 == 0) page.push_back(std::string(100, ' '));
    }
    const std::size_t nl = std::min<std::size_t>(page.size(), 1 + static_cast<std::size_t>(count) / 2);
    for (std::size_t k = 0; k < nl; ++k) Put(lun, page[k]);
  };
  if (m.Num_Lat > 1) {
    Put(lun, " => Centring vectors:" + I3(m.Num_Lat - 1));
    // Starts at index 1 to pass over the zero translation; the anti-translations below have no
    // such entry and start at 0.
    vectors(m.Latt, 1, m.Num_Lat - 1, " => Latt(");
  }
  if (m.Num_aLat > 0) {
    Put(lun, "");
    Put(lun, " => Anti-Centring vectors:" + I3(m.Num_aLat));
    vectors(m.aLatt, 0, m.Num_aLat, " => aLatt(");
  }
  const int n = full ? m.Multip : m.Num_Ops;
  Put(lun, "");
  // The heading depends on the count, not on the flag: a short report whose reduced set is already
  // the whole group is titled as the full list.
  Put(lun, n == m.Multip ? " => List of all Symmetry Operators and Symmetry Symbols"
                               : " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
  Put(lun, "");
  // Operators, magnetic parts and texts are parallel arrays read with one index, so the shortest
  // of them limits the list.
  const int count = std::min<int>({n, static_cast<int>(m.Sym_Ops.size()), static_cast<int>(m.Msym_Ops.size()),
                                   static_cast<int>(m.Symop_Text.size())});
  for (int i = 0; i < count; ++i) {
    std::string sym = Get_Symmetry_Element_From_Text(m.Symop_Text[i]);
    // A negative phase marks time reversal, shown by a prime after the first word of the symbol:
    // "m x,y,0" becomes "m' x,y,0", and a symbol without a blank gets the prime at its end.
    if (m.Msym_Ops[i].Phase < 0.0f) {
      const std::size_t b = sym.find(' ');
      if (b == std::string::npos) sym += "'";
      else sym.replace(b, 1, "' ");
    }
    // The printed operator is composed from the matrices while its symbol comes from the stored
    // text, so the two agree only if the record keeps both in step.
    const std::string composed = Get_Shubnikov_Op_Text(m.Sym_Ops[i].Rot, m.Msym_Ops[i].Rot,
                                                       m.Sym_Ops[i].Tr, true);
    std::string line = " => SYMM(" + I3(i + 1) + "): " + ftext::Trimmed(ftext::Fixed(composed, 80));
    Place(line, 60, "Symbol: " + ftext::Trimmed(sym));
    Put(lun, line);
  }
}

}  // namespace gemlat
