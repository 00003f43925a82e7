/*
 * Fills in derived parts of a magnetic space-group record and holds checks that its readers share.
 * The four operator lists are sized first and then filled with matrices, translations and phases,
 * from which the texts, anti-translations and centre data are worked out. The sign of a phase
 * carries the time inversion.
 */
#include "lib/magnetic/magnetic_support.h"

#include "lib/math/geometry_3d.h"
#include "lib/symmetry/operator_symbols.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat::magnetic_detail {

void Set_Operator_Texts(Magnetic_Space_Group_Type& g, int i, bool mx_form) {
  const std::string t = Get_Shubnikov_Op_Text(g.Sym_Ops[i].Rot, g.Msym_Ops[i].Rot, g.Sym_Ops[i].Tr, mx_form);
  std::string a, b;
  if (mx_form) {
    const std::string_view v = ftext::Trim(t);
    const std::size_t s1 = v.find(' ');
    a = std::string(v.substr(0, s1));
    if (s1 != std::string_view::npos) {
      std::string_view rest = v.substr(s1 + 1);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      b = std::string(rest.substr(0, rest.find(' ')));
    }
  } else {
    const std::size_t open = t.find('('), semi = t.find(';'), close = t.rfind(')');
    // When a separator is missing, both parts stay empty and are stored as blanks.
    if (open != std::string::npos && semi != std::string::npos && close != std::string::npos && semi < close) {
      a = t.substr(open + 1, semi - open - 1);
      b = t.substr(semi + 1, close - semi - 1);
    }
  }
  g.Symop_Text[i] = ftext::Fixed(a, 40);
  g.Msymop_Text[i] = ftext::Fixed(b, 40);
}

void Set_Anti_Translations(Magnetic_Space_Group_Type& g, int n) {
  g.aLatt.clear();
  for (int i = 0; i < n; ++i)
    if (g.Sym_Ops[i].Rot == Identity3 && g.Msym_Ops[i].Phase < 0.0f) g.aLatt.push_back(g.Sym_Ops[i].Tr);
  g.Num_aLat = static_cast<int>(g.aLatt.size());
}

void Set_Centre_Information(Magnetic_Space_Group_Type& g, int n) {
  g.Centred = 0;
  Vec3f centre{};
  for (int i = 0; i < n; ++i) {
    if (g.Sym_Ops[i].Rot != Minus_Identity3 || g.Msym_Ops[i].Phase <= 0.0f) continue;
    // An inversion at the origin settles the matter and overrides one found elsewhere earlier;
    // among centres elsewhere the last one counts.
    if (Abs_Sum(g.Sym_Ops[i].Tr) < 0.001f) {
      g.Centred = 2;
      break;
    }
    g.Centred = 1;
    centre = g.Sym_Ops[i].Tr;
  }
  g.Centre_Text = ftext::Fixed("Non-Centrosymmetric", 80);
  if (g.Centred == 1) {
    g.Centre_Text = ftext::Fixed("Centrosymmetric, -1 not @the origin ", 80);
    // Solving x = -x + t puts the centre at t/2: a translation of 0.5 along a gives 0.25.
    g.Centre_Coord = {0.5f * centre[0], 0.5f * centre[1], 0.5f * centre[2]};
  } else if (g.Centred == 2) {
    g.Centre_Text = ftext::Fixed("Centrosymmetric, -1@the origin ", 80);
    // A second call would halve the count again, so Num_Ops must hold the full number just before
    // a single call.
    g.Num_Ops /= 2;
  }
}

bool Read_Integer(std::string_view text, int& v) {
  int x = 0;
  if (ftext::Len_Trim(text) == 0 || !fortio::Read_List(text, x).ok()) return false;
  v = x;
  return true;
}

bool Is_Rotation(const Mat3i& r) {
  // The range test comes first, which also keeps the determinant's integer products small.
  for (const auto& row : r)
    for (int x : row)
      if (x < -2 || x > 2) return false;
  const int d = Determinant3_I(r);
  return d == 1 || d == -1;
}

void Allocate_Operators(Magnetic_Space_Group_Type& g, int n) {
  const std::size_t m = static_cast<std::size_t>(n < 0 ? 0 : n);
  g.Sym_Ops.assign(m, Sym_Oper_Type{});
  g.Msym_Ops.assign(m, Magnetic_Symop_Type{});
  g.Symop_Text.assign(m, std::string(40, ' '));
  g.Msymop_Text.assign(m, std::string(40, ' '));
}

}  // namespace gemlat::magnetic_detail
