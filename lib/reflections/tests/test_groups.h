// Space-group records for the tests, built from the operator lists of the fixture
// spglib_groups.txt (spglib's database, one entry per setting): the reduced set, the
// inverted half and the centring copies in the order the library expects.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"
#include "platform/text/fixed_text.h"

namespace test_groups {

using namespace gemlat;

// Reduces a translation to [0, 1). Values within 1e-5 below 1 become 0, so a rounding error such
// as -1e-7 gives 0 and not 0.9999999.
inline float Frac(float t) {
  float f = t - std::floor(t);
  if (f > 1.0f - 1e-5f) f = 0.0f;
  return f;
}

// Compares modulo whole cells. The upper bound on d catches pairs on either side of a cell edge:
// 0.00002 and 0.99998 differ by 0.99996, which counts as equal.
inline bool Same_Translation(const Vec3f& a, const Vec3f& b) {
  for (int i = 0; i < 3; ++i) {
    float d = std::fabs(Frac(a[i]) - Frac(b[i]));
    if (d > 1e-4f && d < 1.0f - 1e-4f) return false;
  }
  return true;
}

inline int Det(const Mat3i& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

struct Entry {
  int hall = 0;
  Space_Group_Type group;
  std::string symbol;
};

// Orders the operators as one per rotation, then their inverted copies if the centre is at the
// origin, then everything left in the list. Num_Reduced_Ops counts the first block only.
inline Space_Group_Type Build(int number, const std::string& setting, const std::string& laue,
                              const std::string& system, const std::string& bravais,
                              const std::vector<Sym_Oper_Type>& all) {
  Space_Group_Type g;
  g.SG_Number = number;
  g.Table_Setting = ftext::Fixed(setting == "-" ? "" : setting, Len_Table_Setting);
  g.Laue_Class = ftext::Fixed(laue, Len_Laue);
  g.CrystalSys = ftext::Fixed(system, Len_CrystalSys);
  g.Bravais_Symbol = ftext::Fixed(bravais, 2);
  const Mat3i I = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Mat3i mI = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  std::vector<Vec3f> latt;
  bool centric = false, at_origin = false;
  // Each pure translation is kept, the zero vector included, so a primitive cell gives one entry
  // and an F cell four.
  for (const auto& op : all)
    if (op.Rot == I) latt.push_back(op.Tr);
  for (const auto& op : all)
    if (op.Rot == mI) {
      centric = true;
      for (const auto& t : latt)
        if (Same_Translation(op.Tr, t)) at_origin = true;
    }
  // 2 means an inversion centre at the origin (up to a lattice vector), 0 a centre elsewhere, 1 no
  // centre.
  g.Centred = centric ? (at_origin ? 2 : 0) : 1;
  std::vector<Sym_Oper_Type> reduced;
  reduced.push_back({I, {0, 0, 0}});
  for (const auto& op : all) {
    // With a centre, improper operators follow from the proper ones. Without one, mirrors must
    // stay in the reduced set.
    if (centric && Det(op.Rot) < 0) continue;
    bool have = false;
    // The first operator listed for a rotation supplies its translation; later ones are centring
    // copies for the last loop.
    for (const auto& r : reduced) have = have || r.Rot == op.Rot;
    if (!have) reduced.push_back({op.Rot, {Frac(op.Tr[0]), Frac(op.Tr[1]), Frac(op.Tr[2])}});
  }
  std::vector<Sym_Oper_Type> ops = reduced;
  // When Centred is 0, plain negation would give wrong translations, so the improper operators
  // come from the list below.
  if (g.Centred == 2)
    for (const auto& r : reduced) {
      Sym_Oper_Type m;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.Rot[i][j] = -r.Rot[i][j];
      for (int i = 0; i < 3; ++i) m.Tr[i] = Frac(-r.Tr[i]);
      ops.push_back(m);
    }
  // For F m -3 m, 24 reduced operators become 48 with inversion, and this loop adds the other 144
  // of 192.
  for (const auto& op : all) {
    bool have = false;
    for (const auto& o : ops) have = have || (o.Rot == op.Rot && Same_Translation(o.Tr, op.Tr));
    if (!have) ops.push_back(op);
  }
  // Also fails if an inverted copy matched no listed operator, since the total would then exceed
  // the list.
  EXPECT_EQ(ops.size(), all.size()) << number;
  g.Num_Reduced_Ops = static_cast<int>(reduced.size());
  g.Multiplicity = static_cast<int>(ops.size());
  g.Operators = ops;
  g.Num_Lattice = static_cast<int>(latt.size());
  g.Lattice_Vectors = latt;
  return g;
}

inline const std::vector<Entry>& All() {
  // Parsed once, on the first call; the vector lives until exit, so references from By_Hall stay
  // valid.
  static std::vector<Entry> groups = [] {
    std::vector<Entry> out;
    std::ifstream in(std::string(RVS_TEST_DATA) + "/spglib_groups.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("group", 0) != 0) continue;
      std::istringstream ls(line);
      std::string tag, setting, laue, system, bravais, symbol;
      int hall, number, nops;
      // Fields are split at whitespace, so none may contain a blank; nops fixes how many operator
      // lines are consumed next.
      ls >> tag >> hall >> number >> setting >> laue >> system >> bravais >> nops >> symbol;
      std::vector<Sym_Oper_Type> all(nops);
      for (auto& op : all) {
        std::getline(in, line);
        std::istringstream os(line);
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) os >> op.Rot[i][j];
        for (int i = 0; i < 3; ++i) os >> op.Tr[i];
      }
      out.push_back({hall, Build(number, setting, laue, system, bravais, all), symbol});
    }
    return out;
  }();
  return groups;
}

// The setting with that Hall number.
inline const Space_Group_Type& By_Hall(int hall) {
  for (const auto& e : All())
    if (e.hall == hall) return e.group;
  // The failure is non-fatal, so an empty record is returned to keep the reference valid.
  ADD_FAILURE() << "no group with Hall number " << hall;
  static Space_Group_Type none;
  return none;
}

inline bool Rhombohedral_Axes(const Space_Group_Type& g) {
  return ftext::Trim(g.Table_Setting) == "R";
}

// A cell that fits the group's setting.
inline Cell_Type Cell_For(const Space_Group_Type& g, float scale = 1.0f) {
  Vec3f len{5, 6, 7}, ang{90, 90, 90};
  const std::string sys(ftext::Trim(g.CrystalSys));
  // A leading minus is skipped: "-c1" gives axis c.
  const char axis = g.Table_Setting[0] == '-' ? g.Table_Setting[1] : g.Table_Setting[0];
  if (sys == "Triclinic") ang = {80, 95, 105};
  else if (sys == "Monoclinic") {
    if (axis == 'c') ang = {90, 90, 100};
    else if (axis == 'a') ang = {100, 90, 90};
    else ang = {90, 100, 90};
  } else if (sys == "Tetragonal") len = {5, 5, 7};
  else if (sys == "Cubic") len = {6, 6, 6};
  else if (sys == "Trigonal" || sys == "Hexagonal") {
    if (Rhombohedral_Axes(g)) {
      len = {6, 6, 6};
      ang = {70, 70, 70};
    } else {
      len = {5, 5, 7};
      ang = {90, 90, 120};
    }
  }
  // Only lengths scale; the angles the setting needs are unchanged.
  for (float& l : len) l *= scale;
  Cell_Type cell;
  Set_Cell_From_Params(len, ang, cell);
  return cell;
}

}  // namespace test_groups
