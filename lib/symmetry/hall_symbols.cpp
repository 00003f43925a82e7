/*
 * Turns a Hall symbol into operators held as integer twelfths of a cell, converted to float only
 * at the end. The symbol is taken apart in a fixed order: origin shift, centre part, lattice
 * letter, rotation parts. The parts, moved by the origin shift, seed a table that Close_Group
 * expands, after which Split_Inversion looks for a centre. Throughout, centred is 1 for no centre,
 * 2 for one at the origin and 0 for one elsewhere, whose translation is in centre12. Failures go
 * to the shared Symmetry_Error state, cleared at the start.
 */
#include "lib/symmetry/hall_symbols.h"

#include <cstring>
#include <string>

#include "lib/symmetry/group_closure.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

// The arguments run row by row, and a row gives one new coordinate: M(0, -1, 0, 1, -1, 0, 0, 0, 1)
// sends x,y,z to -y,x-y,z.
Mat3i M(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  return Mat3i{{{a, b, c}, {d, e, f}, {g, h, i}}};
}

// Rotation of an order (1,2,3,4,6) along axis code 1 x, 2 y, 3 z, 6 body diagonal;
// face diagonals (4 apostrophe, 5 double quote) depend on the first axis. False when the
// combination has no matrix.
bool Hall_Matrix(int order, int axis, int first_axis, Mat3i& m) {
  // Both face diagonals exist for order 2 only. With first axis z, the apostrophe sends x,y,z to
  // -y,-x,-z and the double quote to y,x,-z. A first part has first_axis 0 and so cannot use
  // either.
  if (axis == 4 || axis == 5) {
    if (order != 2) return false;
    if (axis == 4) {
      switch (first_axis) {
        case 1: m = M(-1, 0, 0, 0, 0, -1, 0, -1, 0); return true;
        case 2: m = M(0, 0, -1, 0, -1, 0, -1, 0, 0); return true;
        case 3: case 6: m = M(0, -1, 0, -1, 0, 0, 0, 0, -1); return true;
        default: return false;
      }
    }
    switch (first_axis) {
      case 1: m = M(-1, 0, 0, 0, 0, 1, 0, 1, 0); return true;
      case 2: m = M(0, 0, 1, 0, -1, 0, 1, 0, 0); return true;
      case 3: m = M(0, 1, 0, 1, 0, 0, 0, 0, -1); return true;
      default: return false;
    }
  }
  if (axis == 6) {
    if (order != 3) return false;
    m = M(0, 0, 1, 1, 0, 0, 0, 1, 0);
    return true;
  }
  if (axis < 1 || axis > 3) return false;
  switch (order) {
    case 1: m = Identity3(); return true;
    case 2:
      m = axis == 1 ? M(1, 0, 0, 0, -1, 0, 0, 0, -1)
                    : axis == 2 ? M(-1, 0, 0, 0, 1, 0, 0, 0, -1) : M(-1, 0, 0, 0, -1, 0, 0, 0, 1);
      return true;
    case 3:
      m = axis == 1 ? M(1, 0, 0, 0, 0, -1, 0, 1, -1)
                    : axis == 2 ? M(-1, 0, 1, 0, 1, 0, -1, 0, 0) : M(0, -1, 0, 1, -1, 0, 0, 0, 1);
      return true;
    case 4:
      m = axis == 1 ? M(1, 0, 0, 0, 0, -1, 0, 1, 0)
                    : axis == 2 ? M(0, 0, 1, 0, 1, 0, -1, 0, 0) : M(0, -1, 0, 1, 0, 0, 0, 0, 1);
      return true;
    case 6:
      m = axis == 1 ? M(1, 0, 0, 0, 1, -1, 0, 1, 0)
                    : axis == 2 ? M(0, 0, 1, 0, 1, 0, -1, 0, 1) : M(1, -1, 0, 1, 0, 0, 0, 0, 1);
      return true;
    default: return false;
  }
}

// Vectors are in twelfths: A is 6, half a cell along x, and D is 3, a quarter, along all three
// axes. The caller adds the letters up, so BC gives (0, 6, 6).
bool Translation_Letter(char c, Vec3i& v) {
  switch (c) {
    case 'A': v = {6, 0, 0}; return true;
    case 'B': v = {0, 6, 0}; return true;
    case 'C': v = {0, 0, 6}; return true;
    case 'N': v = {6, 6, 6}; return true;
    case 'U': v = {3, 0, 0}; return true;
    case 'V': v = {0, 3, 0}; return true;
    case 'W': v = {0, 0, 3}; return true;
    case 'D': v = {3, 3, 3}; return true;
    default: return false;
  }
}

// 0 tells the caller that the character is not an axis mark, so it must be a translation letter or
// a screw digit.
int Axis_Code(char c) {
  switch (c) {
    case 'X': return 1;
    case 'Y': return 2;
    case 'Z': return 3;
    case '\'': return 4;
    case '"': return 5;
    case '*': return 6;
    default: return 0;
  }
}

}  // namespace

void Read_Hall_Symbol(int& crystal_system, int& centred, int& lattice_index, int& n_ops,
                      std::vector<Mat3i>& rot, std::vector<Vec3f>& tr, std::string& bravais,
                      Vec3f& centre, int& n_gen, std::string_view symbol) {
  // Defaults come first because the function can return at many points: n_ops is still 0 on each
  // early return, while centred and lattice_index may already be filled from what was read.
  crystal_system = 0;
  centred = 1;
  lattice_index = 0;
  n_ops = 0;
  if (rot.size() < 24) rot.resize(24);
  if (tr.size() < 24) tr.resize(24);
  // plain zero bytes: the tables can be long (the setter's holds 384 entries)
  std::memset(rot.data(), 0, rot.size() * sizeof(Mat3i));
  std::memset(tr.data(), 0, tr.size() * sizeof(Vec3f));
  bravais = "  ";
  centre = Vec3f{};
  n_gen = 1;
  Reset_Symmetry_Error();

  // The whole symbol is read: cutting a long one (an origin shift at its end) would
  // silently give another group.
  std::string s = ftext::Upper(std::string(symbol));
  {
    std::size_t k = s.find_first_not_of(' ');
    s = k == std::string::npos ? std::string() : ftext::Trimmed(s.substr(k));
  }
  const std::string whole = s;
  auto fail = [&](const std::string& why) {
    Set_Symmetry_Error(" Wrong Hall symbol: " + whole + " (" + why + ")");
  };
  if (s.empty()) {
    Set_Symmetry_Error(" The space-group symbol is empty: give a Hermann-Mauguin or a Hall symbol");
    return;
  }

  // Origin shift "(...)" kept apart, so that a centre part does not lose it.
  std::string shift_part;
  {
    const std::size_t p = s.find('(');
    if (p != std::string::npos) {
      shift_part = s.substr(p);
      s = ftext::Trimmed(s.substr(0, p));
    }
  }
  Vec3i centre12{};   // translation of the centre part (twelfths)
  std::size_t lat_pos = 0;
  if (s[0] == '-') {
    centred = 2;
    lat_pos = 1;
  } else {
    // In "P 2 2 -1n" the N after "-1" gives v = (6, 6, 6): centred becomes 0 and "P 2 2" is left
    // for the rotation loop. In "P -1" v is zero, so centred is 2 and only "P" is left.
    const std::size_t j = s.rfind("-1");
    if (j != std::string::npos && j > 0) {
      Vec3i v{};
      for (std::size_t q = j + 2; q < s.size(); ++q) {
        Vec3i w;
        if (Translation_Letter(s[q], w))
          for (int i = 0; i < 3; ++i) v[i] += w[i];
      }
      v = Reduce_Mod(v, 12);
      if (v != Vec3i{}) {
        centred = 0;
        centre12 = v;
        s = ftext::Trimmed(s.substr(0, j));
      } else {
        // "-1" without translation: the inversion at the origin.
        centred = 2;
        s = ftext::Trimmed(s.substr(0, j));
      }
    }
  }
  // The lattice letter starts the symbol (after the "-" of a centrosymmetric Hall symbol).
  auto no_lattice = [&] {
    Set_Symmetry_Error(" The symbol " + whole +
                       " cannot be read as a space group: its lattice letter (P, A, B, C, I, R or F) must come first");
  };
  // Reached with nothing to read for a lone "-" or for a symbol that is only an origin shift,
  // which was cut off above.
  if (lat_pos >= s.size()) {
    no_lattice();
    return;
  }
  static const std::string lattices = "PABCIRF";
  const char lat = s[lat_pos];
  const std::size_t li = lattices.find(lat);
  if (li == std::string::npos) {
    no_lattice();
    return;
  }
  lattice_index = static_cast<int>(li) + 1;

  // Rotation parts.
  struct Part {
    int order;
    int axis;
    Seitz_Exact op;
  };
  std::vector<Part> parts;
  // Starts past the lattice letter and the space after it. Parts are split at single spaces, so
  // two spaces in a row give an empty part and an error.
  std::size_t pos = lat_pos + 2;
  int first_axis = 0;
  while (pos < s.size()) {
    const std::size_t end0 = s.find(' ', pos);
    const std::size_t end = end0 == std::string::npos ? s.size() : end0;
    const std::string part = s.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) {
      fail("empty rotation part");
      return;
    }
    if (parts.size() >= 4) {
      fail("more than four rotation parts");
      return;
    }
    std::size_t q = 0;
    bool improper = false;
    if (part[q] == '-') {
      improper = true;
      ++q;
    }
    static const std::string orders = "12346";
    if (q >= part.size() || orders.find(part[q]) == std::string::npos) {
      fail("rotation order not in 1,2,3,4,6");
      return;
    }
    const int order = part[q] - '0';
    ++q;
    const int np = static_cast<int>(parts.size()) + 1;
    // "P 4 2 3" shows the defaults: the first part lies along z, the second along x and a
    // threefold third part along the body diagonal. A twofold second part after a 3 or 6 takes the
    // apostrophe diagonal instead, as in "P 3 2".
    auto default_axis = [&]() {
      if (np == 1) return 3;
      if (np == 2) {
        if (order == 2 && (parts[0].order == 3 || parts[0].order == 6)) return 4;
        return 1;
      }
      if (np == 3) return order == 3 ? 6 : 1;
      return 1;
    };
    int axis = 0;
    Vec3i t{};
    int screw = 0;
    for (; q < part.size(); ++q) {
      const char c = part[q];
      const int a = Axis_Code(c);
      if (a) {
        axis = a;
        continue;
      }
      if (axis == 0) axis = default_axis();
      Vec3i w;
      if (Translation_Letter(c, w)) {
        for (int i = 0; i < 3; ++i) t[i] += w[i];
      } else if (c >= '1' && c <= '5') {
        if (order != 3 && order != 4 && order != 6) {
          fail("screw component on a rotation of order 1 or 2");
          return;
        }
        screw = c - '0';
      } else {
        fail(std::string("character ") + c + " not allowed");
        return;
      }
    }
    if (axis == 0) axis = default_axis();
    if (screw) {
      if (axis > 3) {
        fail("screw component on a diagonal axis");
        return;
      }
      // the screw replaces what was accumulated before it
      t = Vec3i{};
      // The step is screw/order of a cell in twelfths: "61" gives 2, "41" gives 3 and "31" gives
      // 4, along the rotation axis. Only axes 1 to 3 can index t, hence the check above.
      t[axis - 1] = order == 6 ? 2 * screw : 12 * screw / order;
    }
    Mat3i m;
    if (!Hall_Matrix(order, axis, first_axis, m)) {
      fail("no rotation of that order along that axis");
      return;
    }
    if (np == 1) first_axis = axis;
    // Negation comes after the lookup since Hall_Matrix knows proper rotations only. The
    // translation keeps its sign: "-2x" is the mirror -x,y,z.
    if (improper) m = Neg(m);
    parts.push_back(Part{order, axis, Seitz_Exact{m, Reduce_Mod(t, 12)}});
  }

  // Origin shift.
  Vec3i v{};
  if (!shift_part.empty()) {
    int comp = 0, sign = 1;
    // "(0 0 -1)" gives v = (0, 0, -1), a shift of -1/12 along z. Components that are not given
    // stay 0, and anything after the third is not read.
    for (std::size_t q = 1; q < shift_part.size() && comp < 3; ++q) {
      const char c = shift_part[q];
      if (c == ' ' || c == ')') continue;
      if (c == '-') {
        sign = -1;
        continue;
      }
      int val = 0;
      if (c >= '0' && c <= '9') {
        // shifts count in twelfths and act modulo 12: reduced digit by digit, a long
        // number cannot overflow
        while (q < shift_part.size() && shift_part[q] >= '0' && shift_part[q] <= '9')
          val = (10 * val + (shift_part[q++] - '0')) % 12;
        // The digit loop stops one past the number, and the for loop steps on again; without this
        // the next character, perhaps a minus sign, would be skipped.
        --q;
      }
      v[comp++] = sign * val;
      sign = 1;
    }
  }

  // An inversion read at the origin ("-P ..." or a bare "-1" part) is moved with it:
  // (-1, 0) becomes (-1, 2v), a centre at v.
  if (centred == 2 && v != Vec3i{}) {
    centred = 0;
    centre12 = Vec3i{};
  }

  // Operator table: identity and the generators (a "-1" part counts as the centre).
  std::vector<Seitz_Exact> table{Seitz_Exact{Identity3(), Vec3i{}}};
  for (Part& p : parts) {
    Seitz_Exact g = p.op;
    if (v != Vec3i{}) {
      // Moving the origin turns (R, t) into (R, t + v - Rv). For "P 61 2 (0 0 -1)" the sixfold
      // keeps t = (0, 0, 2) because Rv = v, while the twofold reverses z and gets -2, reduced to
      // 10 twelfths.
      const Vec3i rv = Mul(g.R, v);
      g.t = Reduce_Mod(Vec3i{g.t[0] + v[0] - rv[0], g.t[1] + v[1] - rv[1], g.t[2] + v[2] - rv[2]}, 12);
    }
    // The identity is already the first entry. An inversion without translation is recorded in
    // centred alone, whereas one with a translation joins the table as a generator.
    if (Is_Identity(g.R)) continue;
    if (Is_Minus_Identity(g.R)) {
      if (g.t == Vec3i{} && centred == 1) centred = 2;
      if (g.t == Vec3i{}) continue;
    }
    table.push_back(g);
  }
  if (centred == 0) {
    // the centre moves with the origin: (-1, c) becomes (-1, c + 2v)
    for (int i = 0; i < 3; ++i) centre12[i] += 2 * v[i];
    centre12 = Reduce_Mod(centre12, 12);
  }
  Exact_Lattice L = Standard_Lattice(lat);
  std::string msg;
  if (!Close_Group(table, L, false, 48, msg)) {
    Set_Symmetry_Error(msg);
    return;
  }
  int c2 = 1;
  Vec3i c24{};
  // A centre read from the symbol takes precedence; one found in the closed group counts only when
  // the symbol gave none. In "P -3" the cube of the generator is the inversion, although no centre
  // part is written.
  if (Split_Inversion(table, L, c2, c24)) {
    if (centred == 1) {
      centred = c2;
      centre12 = c24;   // placed below as twelfths / 2 (24ths)
    }
  }
  if (centred == 0) {
    // a centre part whose translation is a lattice vector puts an inversion at the origin
    if (Is_Lattice_Translation(centre12, L)) {
      centred = 2;
      centre = Vec3f{};
    } else {
      // An inversion with translation c has its fixed point at c/2: 6 twelfths put the centre at
      // 6/12 * 0.5 = 0.25.
      for (int i = 0; i < 3; ++i) centre[i] = static_cast<float>(centre12[i]) / 12.0f * 0.5f;
    }
  }
  // rot and tr are only sure to have 24 entries, so this must come before the copy below.
  if (table.size() > 24) {
    Set_Symmetry_Error(" Dimension of Table exceeded (II)");
    return;
  }
  n_ops = static_cast<int>(table.size());
  for (int k = 0; k < n_ops; ++k) {
    rot[k] = table[k].R;
    for (int i = 0; i < 3; ++i) tr[k][i] = static_cast<float>(table[k].t[i]) / 12.0f;
  }
  // Counts the parts as written, identity included, but not a closing "-1" part taken off as the
  // centre: 2 for "P 2 2 -1n".
  n_gen = static_cast<int>(parts.size());
  char family = ' ';
  int code = 0;
  Get_Crystal_System(n_ops, rot, code, family);
  if (!Symmetry_Error) {
    crystal_system = code;
    bravais[0] = family;
  }
  bravais[1] = lat;
  // An error from the crystal system step is saved and set again after the lattice call, so that
  // it reaches the caller whatever that call does to the state. In that case the operators are
  // filled but crystal_system stays 0.
  const bool err = Symmetry_Error;
  const std::string keep = Symmetry_Error_Message;
  Set_Lattice_From_Symbol(std::string(1, lat));
  if (err) Set_Symmetry_Error(keep);
}

}  // namespace gemlat
