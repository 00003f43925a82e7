// Decimal translations of operator texts, read by every reader of operator text: a
// translation typed as a decimal within 0.005 of a 24th is that 24th, so that P 31 typed with
// z+0.33 and z+0.67 is its group of three operators (its completion once kept the inexact
// ones beside the exact 1/3 and 2/3: five "operators" and structure factors off by up to 90
// times), a twelfth written with five decimals (0.08333) or a 24th written as 0.0417 is the
// fraction, and the file written from it describes the structure of the run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/io/cif_reader.h"
#include "lib/io/gmx_reader.h"
#include "lib/io/shelx_reader.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The group as each reader builds it from the three texts, in a cell the operators keep
// (a, b, c, alpha, beta, gamma).
Space_Group_Type By_Reader(const std::string& reader, const std::vector<std::string>& ops,
                           const std::array<const char*, 6>& c = {"5", "5", "9", "90", "90", "120"}) {
  Space_Group_Type g;
  Reset_Symmetry_State();
  Reset_Structure_IO_Error();   // the structure readers stop on an error an earlier reading left
  if (reader == "generators" || reader == "fixed list") {
    Set_SpaceGroup(" ", g, ops, static_cast<int>(ops.size()), reader == "generators" ? "GEN" : "FIX");
  } else if (reader == "CIF loop") {
    std::string cif = "data_t\n";
    const char* const names[6] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    for (int k = 0; k < 6; ++k) cif += std::string("_cell_") + names[k] + " " + c[static_cast<std::size_t>(k)] + "\n";
    cif += "loop_\n_space_group_symop_operation_xyz\n";
    for (const std::string& o : ops) cif += "'" + o + "'\n";
    cif += "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 0.1 0.2 0.3\n";
    const std::vector<std::string> l = Lines(cif);
    Cell_Type cell;
    Atom_List_Type atoms;
    Read_Cif_Structure(l, static_cast<int>(l.size()), cell, g, atoms);
  } else if (reader == "GMX GEN") {
    std::string gmx = "TITLE t\nCell";
    for (const char* v : c) gmx += std::string(" ") + v;
    gmx += "\n";
    for (const std::string& o : ops) gmx += "GEN " + o + "\n";
    gmx += "Atom Fe1 Fe 0.1 0.2 0.3 0.5\n";
    const std::vector<std::string> l = Lines(gmx);
    Cell_Type cell;
    Atom_List_Type atoms;
    Read_GMX_Structure(l, static_cast<int>(l.size()), cell, g, atoms);
  } else if (reader == "SHELX SYMM") {
    std::string ins = "TITL t\nCELL 1.5406";
    for (const char* v : c) ins += std::string(" ") + v;
    ins += "\nLATT -1\n";
    for (std::size_t k = 1; k < ops.size(); ++k) ins += "SYMM " + ops[k] + "\n";
    ins += "SFAC Fe\nUNIT 3\nFe1 1 0.1 0.2 0.3 11.0 0.01\nEND\n";
    const std::vector<std::string> l = Lines(ins);
    Cell_Type cell;
    Atom_List_Type atoms;
    Read_Shx_Structure(l, static_cast<int>(l.size()), cell, g, atoms);
  }
  return g;
}

// The operators of P 6 with the origin moved by (1/4, 1/6, 0), their translations written
// with the given number of decimals.
std::vector<std::string> Moved_P6(int decimals) {
  Space_Group_Type g;
  Set_SpaceGroup("P 6", g);
  const double s[3] = {0.25, 1.0 / 6, 0.0};
  std::vector<std::string> out;
  for (int k = 0; k < g.Multiplicity; ++k) {
    const Sym_Oper_Type& o = g.Operators[static_cast<std::size_t>(k)];
    std::string text = ftext::Trimmed(Get_Symop_Text(o.Rot, Vec3f{}));
    std::string parts[3];
    int c = 0;
    for (char ch : text) ch == ',' ? void(++c) : void(parts[c] += ch);
    text.clear();
    for (int i = 0; i < 3; ++i) {
      double t = o.Tr[static_cast<std::size_t>(i)] + s[i];
      for (int j = 0; j < 3; ++j) t -= o.Rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * s[j];
      t -= std::floor(t);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%+.*f", decimals, t);
      text += (i ? "," : "") + parts[i] + (std::fabs(t) > 1e-9 ? std::string(buf) : std::string());
    }
    out.push_back(text);
  }
  return out;
}

TEST(OperatorDecimals, EveryReaderTakesA24thWithinHalfAPercent) {
  const struct {
    const char* what;
    std::vector<std::string> ops;
  } lists[] = {
      {"P 31, two decimals", {"x,y,z", "-y,x-y,z+0.33", "-x+y,-x,z+0.67"}},
      {"P 31, three decimals", {"x,y,z", "-y,x-y,z+0.333", "-x+y,-x,z+0.667"}},
      {"P 31, four decimals", {"x,y,z", "-y,x-y,z+0.3333", "-x+y,-x,z+0.6667"}},
      {"P 31, fractions", {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}},
      {"P 61, three decimals",
       {"x,y,z", "x-y,x,z+0.167", "-y,x-y,z+0.333", "-x,-y,z+0.5", "-x+y,-x,z+0.667", "y,-x+y,z+0.833"}},
      {"P 6 moved, two decimals", Moved_P6(2)},
      {"P 6 moved, three decimals", Moved_P6(3)},
      {"P 6 moved, five decimals", Moved_P6(5)},
      {"P 4 moved by a 24th, four decimals", {"x,y,z", "-y+0.0417,x+0.9583,z", "-x+0.0833,-y,z", "y+0.0417,-x+0.0417,z"}},
  };
  for (const char* reader : {"generators", "fixed list", "CIF loop", "SHELX SYMM"})
    for (const auto& list : lists) {
      SCOPED_TRACE(std::string(reader) + ", " + list.what);
      const bool square = std::string(list.what).rfind("P 4", 0) == 0;
      const Space_Group_Type g =
          square ? By_Reader(reader, list.ops, {"5", "5", "9", "90", "90", "90"}) : By_Reader(reader, list.ops);
      const int n = static_cast<int>(list.ops.size());
      ASSERT_EQ(g.Multiplicity, n);
      for (int k = 0; k < n; ++k)
        for (float t : g.Operators[static_cast<std::size_t>(k)].Tr)
          EXPECT_EQ(t, static_cast<float>(std::lround(24.0 * t) / 24.0)) << t;
      for (int k = 0; k < n; ++k) {
        const std::string t = ftext::Trimmed(g.Operator_Texts[static_cast<std::size_t>(k)]);
        EXPECT_EQ(t.find('.'), std::string::npos) << t;
      }
    }
}

// Every reader of operator lists refuses a list whose group holds centring translations
// that no lattice letter gives, naming the shortest, the operator that shows it and its
// line (the CIF, SHELX and .gmx readers closed -x,y+0.3,-z+1/2 into a "group" of 20 or 40
// operators, where the control file's reader refused it).
TEST(OperatorDecimals, ListsOfNoLatticeLetterAreRefused) {
  for (const char* reader : {"CIF loop", "SHELX SYMM", "GMX GEN"})
    for (const char* t : {"0.3", "1/5"}) {
      SCOPED_TRACE(std::string(reader) + ", y+" + t);
      const std::string screw = std::string("-x,y+") + t + ",-z+1/2";
      By_Reader(reader, {"x,y,z", screw});
      EXPECT_TRUE(Structure_IO_Error);
      const int line = std::string(reader) == "CIF loop" ? 11 : 4;   // GMX: the second GEN line
      EXPECT_EQ(ftext::Trimmed(Structure_IO_Message),
                " => The operators hold the centring translation (0,0.2,0): no lattice letter gives it; the operator " +
                    screw + " (line " + std::to_string(line) +
                    ") shows it");
    }
  const Space_Group_Type g = By_Reader("CIF loop", {"x,y,z", "-x,y+1/2,-z+1/2"}, {"5", "6", "9", "90", "100", "90"});
  EXPECT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  EXPECT_EQ(g.Multiplicity, 2);
}

// The text reader: which decimals are taken as 24ths and say so, which are kept as typed and
// say so; fractions are read as typed, and a decimal that is its 24th says nothing.
TEST(OperatorDecimals, TheTextReaderRoundsDecimalsNear24ths) {
  const struct {
    const char* text;
    float z;
    bool rounded, kept;
  } cases[] = {
      {"x,y,z+0.33", 1.0f / 3, true, false},      {"x,y,z+0.333", 1.0f / 3, true, false},
      {"x,y,z+0.3333", 1.0f / 3, true, false},    {"x,y,z-0.33", -1.0f / 3, true, false},
      {"x,y,z+0.67", 2.0f / 3, true, false},      {"x,y,z+0.167", 1.0f / 6, true, false},
      {"x,y,z+0.083", 1.0f / 12, true, false},    {"x,y,z+0.08333", 1.0f / 12, true, false},
      {"x,y,z+0.0417", 1.0f / 24, true, false},   {"x,y,z+0.9583", 23.0f / 24, true, false},
      {"x,y,z+0.5", 0.5f, false, false},          {"x,y,z+0.125", 0.125f, false, false},
      {"x,y,z+1/3", 1.0f / 3, false, false},      {"x,y,z+3/8", 0.375f, false, false},
      {"x,y,z+1/25", 0.04f, false, false},        {"x,y,z+1/22", 1.0f / 22, false, false},
      {"x,y,z+0.0625", 0.0625f, false, true},     {"x,y,z+0.2", 0.2f, false, true},
      {"x,y,z+0.32", 0.32f, false, true},         {"x,y,z+0.34", 0.34f, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Sym_Oper_Type o = Read_Symop(c.text);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(o.Tr[2], c.z);
    EXPECT_EQ(Symop_Translation_Rounded, c.rounded);
    EXPECT_EQ(Symop_Translation_Kept, c.kept);
  }
}

}  // namespace
}  // namespace gemlat
