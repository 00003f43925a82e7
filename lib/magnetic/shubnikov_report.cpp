/*
 * Prints a group as a fixed-layout text report on unit lun: the symbol with primes, the data of
 * its underlying space group, the centring vectors, and then a row for each operator. Small local
 * helpers turn numbers and vectors into text, and finished lines leave through a single writer.
 * The group is only read, so its space-group part must be filled beforehand; the time-inversion
 * signs are not printed.
 */
#include "lib/magnetic/shubnikov_report.h"

#include <string>
#include <vector>

#include "lib/symmetry/symmetry_elements.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

void Write_Shubnikov_Group_Info(const Shubnikov_Group_Type& group, int lun) {
  const Space_Group_Type& g = group.SpG;
  auto out = [lun](const std::string& s) { units::Write_Record(lun, s); };
  auto i3 = [](int n) { return fortio::Format("(i3)", n); };
  auto f63 = [](float v) { return fortio::Format("(f6.3)", v); };
  auto triplet = [](const Vec3f& v) {
    std::string t;
    Get_Fraction_Triplet_Text(v, t);
    return std::string(ftext::Trim(t));
  };
  out("");
  out("");
  out("        Information on Space Group: ");
  out("        --------------------------- ");
  out("");
  out(" =>       Shubnikov Symbol: " + ftext::Fixed(group.Symbol, 30));
  out(" =>  Number of Space group: " + i3(g.SG_Number));
  out(" => Hermann-Mauguin Symbol: " + ftext::Fixed(g.HM_Symbol, 20));
  out(" =>            Hall Symbol: " + ftext::Fixed(g.Hall_Symbol, 16));
  out(" =>   Table Setting Choice: " + ftext::Fixed(g.Table_Setting, 5));
  out(" =>           Setting Type: " + ftext::Fixed(g.Setting_Type, 90));
  out(" =>         Crystal System: " + ftext::Fixed(g.CrystalSys, 12));
  out(" =>             Laue Class: " + ftext::Fixed(g.Laue_Class, 5));
  out(" =>            Point Group: " + ftext::Fixed(g.Point_Group, 5));
  out(" =>        Bravais Lattice: " + ftext::Fixed(g.Lattice_Letter, 1));
  out(" =>         Lattice Symbol: " + ftext::Fixed(g.Bravais_Symbol, 2));
  out(" => Reduced Number of S.O.: " + i3(g.Num_Reduced_Ops));
  out(" =>   General multiplicity: " + i3(g.Multiplicity));
  out(" =>         Centrosymmetry: " + ftext::Fixed(g.Centre_Text, 80));
  out(" => Generators (exc. -1&L): " + i3(g.Num_Generators));
  // Each row of Asym_Unit is an axis, with the lower bound first and the upper bound second.
  const auto& au = g.Asym_Unit;
  out(" =>        Asymmetric unit: " + f63(au[0][0]) + " <= x <= " + f63(au[0][1]));
  out(std::string(28, ' ') + f63(au[1][0]) + " <= y <= " + f63(au[1][1]));
  out(std::string(28, ' ') + f63(au[2][0]) + " <= z <= " + f63(au[2][1]));
  if (g.Centred == 0) out(" =>              Centre at: " + triplet(g.Centre_Position));
  // The stored count is held to the number of vectors present, so the loop below cannot index past
  // the list.
  const int nlat = std::min<int>(g.Num_Lattice, static_cast<int>(g.Lattice_Vectors.size()));
  if (!g.Lattice_Letter.empty() && g.Lattice_Letter[0] == 'Z')
    out(" => Non-conventional Centring vectors:" + i3(g.Num_Lattice));
  else
    out(" => Centring vectors:" + i3(g.Num_Lattice - 1));
  // Two translations to a line; 24 lines at most.
  std::string line;
  int lines = 0;
  // Vector 0 is passed over, which is why the conventional heading counts Num_Lattice - 1. With
  // four vectors L runs from 1 to 3: entries 1 and 2 share a line, and entry 3 waits for the write
  // after the loop.
  for (int L = 1; L < nlat && lines < 24; ++L) {
    const int n = L;
    const std::string e = ftext::Fixed(" => Latt(" + fortio::Format("(i2)", n) + "): " + triplet(g.Lattice_Vectors[L]), 50);
    line += e;
    if (n % 2 == 0) {
      out(line);
      line.clear();
      ++lines;
    }
  }
  // An odd number of entries leaves one pending; it is set to the width of a full line, two
  // entries of 50.
  if (!line.empty() && lines < 24) out(ftext::Fixed(line, 100));
  out("");
  out(" => List of all Symmetry Operators and Symmetry Symbols");
  out("");
  const int n = std::min<int>(g.Multiplicity, static_cast<int>(g.Operator_Texts.size()));
  for (int i = 0; i < n; ++i) {
    const std::string sym = Get_Symmetry_Element_From_Text(ftext::Trim(g.Operator_Texts[i]));
    std::string row = " => SYMM(" + i3(i + 1) + "): " + std::string(ftext::Trim(g.Operator_Texts[i]));
    // The prefix takes 15 characters, so 34 remain for the operator text before "Symbol:" starts
    // in column 50.
    row = ftext::Fixed(row, 49) + "Symbol: " + std::string(ftext::Trim(sym));
    out(row);
  }
}

}  // namespace gemlat
