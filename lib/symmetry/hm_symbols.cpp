/*
 * Turns a Hermann-Mauguin symbol into a crystal system, a Bravais code and a reduced operator
 * list, by filling a table of three directions with four characters each and then building
 * matrices and translations from that table. Full symbols are first brought to short form, the
 * table is split out and sometimes rearranged, its syntax is checked, and one branch per crystal
 * system writes the generators and multiplies them out. Failures travel through the shared
 * symmetry error state, and the current lattice of the lattice module is set on the way, after the
 * syntax check has passed. Operator 0 is the identity in each branch, and an inversion at the
 * origin is reported by a flag instead of being listed.
 */
#include "lib/symmetry/hm_symbols.h"

#include <cmath>

#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

// The digit 5 passes here because it can be a screw subscript, as in 65. Check_HM_Symbol_Syntax
// refuses it where it would be the axis itself.
bool Is_Rotation_Digit(std::string_view c) {
  const std::string s = ftext::Trimmed(c);
  return s.size() == 1 && s[0] >= '1' && s[0] <= '6';
}
bool Is_Plane_Letter(std::string_view c) {
  const std::string s = ftext::Trimmed(c);
  return s.size() == 1 && std::string("ABCDMN").find(s[0]) != std::string::npos;
}
bool Is_Decimal_Digit(std::string_view c) {
  const std::string s = ftext::Trimmed(c);
  return !s.empty() && std::string_view("0123456789").find(s) != std::string_view::npos;
}
// The letter has to be the first character: "x " passes, " x" does not. An empty view is caught by
// the size test before c[0] is read.
bool Is_Axis_Letter(std::string_view c) {
  return c.size() >= 1 && std::string("xXyYzZ").find(c[0]) != std::string::npos &&
         ftext::Trimmed(c).size() == 1;
}

namespace {
// A blank trims to an empty string and gives false, so the unused positions of a direction count
// neither as digits nor as planes.
bool Rot_Digit(char c) { return Is_Rotation_Digit(std::string_view(&c, 1)); }
bool Plane(char c) { return Is_Plane_Letter(std::string_view(&c, 1)); }
}  // namespace

// The first violation found ends the check, so the order of the loops decides which message is
// reported. Later loops lean on the earlier ones: the screw test need not deal with equal digits,
// since a repeated character has already been refused.
void Check_HM_Symbol_Syntax(const HM_Direction_Table& t) {
  Reset_Symmetry_Error();
  static const std::string allowed = "123456ABCDMNP/- ";
  for (int d = 0; d < 3; ++d)
    for (int p = 0; p < 4; ++p) {
      const char c = t[d][p];
      if (allowed.find(c) == std::string::npos) {
        Set_Symmetry_Error(std::string(" The symbol: ") + c + " is not allowed");
        return;
      }
      // Position 0 holds the axis and later positions its subscript, so "5" fails while the 5 in
      // "65" goes through.
      if (p == 0 && c == '5') {
        Set_Symmetry_Error(" The fivefold axis is not allowed");
        return;
      }
    }
  for (int d = 0; d < 3; ++d)
    for (int p = 0; p < 3; ++p) {
      const char c = t[d][p];
      // Blanks are padding and would otherwise be reported as a repeated symbol in nearly any
      // direction.
      if (c == ' ') continue;
      bool rep = false;
      for (int q = p + 1; q < 4; ++q)
        if (t[d][q] == c) rep = true;
      if (rep) {
        Set_Symmetry_Error(std::string(" The symbol: ") + c +
                           " has been repeated within the same symmetry direction");
        return;
      }
      // Only direct neighbours matter: "2M" is refused, but in "2/M" the slash stands between the
      // two and the direction passes.
      if (Rot_Digit(c) && Plane(t[d][p + 1])) {
        Set_Symmetry_Error(std::string(" A rotation axis cannot be immediately followed by a plane") +
                           '\r' + " within the same symmetry direction");
        return;
      }
      if (Plane(c) && Rot_Digit(t[d][p + 1])) {
        Set_Symmetry_Error(std::string(" A mirror plane cannot be immediately followed by a rotation axis") +
                           '\r' + " within the same symmetry direction");
        return;
      }
    }
  for (int d = 0; d < 3; ++d) {
    int n = 0;
    for (int p = 0; p < 4; ++p) n += Plane(t[d][p]);
    if (n > 1) {
      Set_Symmetry_Error(" There is more than one plane within the same symmetry direction");
      return;
    }
  }
  for (int d = 0; d < 3; ++d) {
    int n = 0;
    for (int p = 0; p < 4; ++p) n += Rot_Digit(t[d][p]);
    // A screw subscript must be smaller than its axis. "42" has 4 > 2 and passes, "24" is refused;
    // "-3" holds one digit and is not tested.
    if (n > 1 && static_cast<unsigned char>(t[d][0]) < static_cast<unsigned char>(t[d][1])) {
      Set_Symmetry_Error(std::string(" Screw axis: ") + t[d][0] + " " + t[d][1] + " not allowed");
      return;
    }
  }
}

// Works on upper-cased words but hands back the caller's own text, case included, whenever nothing
// is reduced. "F 4/m -3 2/m" splits into 4/M, -3 and 2/M; the 3 in the second word marks it cubic,
// words 0 and 2 keep just their planes, and the result is "F M -3 M".
std::string Reduce_Full_HM_Symbol(std::string_view symbol) {
  const std::string s = ftext::Upper(ftext::Trimmed(symbol));
  // lattice letter, then blank-separated words
  std::size_t k = s.find_first_not_of(' ');
  if (k == std::string::npos) return std::string(symbol);
  const char lat = s[k];
  std::vector<std::string> w;
  {
    std::size_t p = k + 1;
    while (p < s.size()) {
      while (p < s.size() && s[p] == ' ') ++p;
      if (p >= s.size()) break;
      const std::size_t e = s.find(' ', p);
      w.push_back(s.substr(p, e == std::string::npos ? std::string::npos : e - p));
      p = e == std::string::npos ? s.size() : e;
    }
  }
  // A single direction such as "P 21/c" is already short, and its slash is still needed by the
  // reader to find the centre.
  if (w.size() < 2 || w.size() > 3) return std::string(symbol);
  auto has_slash = [](const std::string& x) { return x.find('/') != std::string::npos; };
  auto plane_of = [](const std::string& x) { return x.substr(x.find('/') + 1); };
  bool any = false;
  for (const std::string& x : w) any |= has_slash(x);
  if (!any) return std::string(symbol);
  // The cubic test has to come before the principal-axis test, because "4/M -3 2/M" also begins
  // with a 4.
  const bool cubic = w[1].find('3') != std::string::npos;
  const char f = w[0][0];
  const bool principal = f == '3' || f == '4' || f == '6' ||
                         (f == '-' && w[0].size() > 1 && (w[0][1] == '3' || w[0][1] == '4' || w[0][1] == '6'));
  std::vector<int> reduce;
  if (cubic) {
    reduce = {0};
    if (w.size() == 3) reduce.push_back(2);
  } else if (principal) {
    // Word 0 keeps its "4/M" or "6/M", because the slash there is what later tells Read_HM_Symbol
    // that the group has a centre.
    for (std::size_t i = 1; i < w.size(); ++i) reduce.push_back(static_cast<int>(i));
  } else if (w.size() == 3 && w[0] != "1" && w[1] != "1" && w[2] != "1") {
    reduce = {0, 1, 2};   // orthorhombic: every "2/x" becomes its plane
  } else {
    // A "1" among three words means a full monoclinic symbol such as "P 1 21/c 1", where the slash
    // must survive.
    return std::string(symbol);
  }
  bool changed = false;
  for (int i : reduce)
    if (has_slash(w[i]) && !plane_of(w[i]).empty()) {
      w[i] = plane_of(w[i]);
      changed = true;
    }
  if (!changed) return std::string(symbol);
  std::string out(1, lat);
  for (const std::string& x : w) out += " " + x;
  return out;
}

namespace {

struct Builder {
  std::vector<Mat3i>& R;
  std::vector<Vec3f>& t;
  int N = 1;
};

// With s = -1 and u = 1 this is diag(-1, 1, -1), the twofold along b; with s = 1 it is diag(1, -1,
// 1), the mirror normal to b.
Mat3i Diag_Neg(int s, int u) {   // s times the identity with the (u,u) element negated
  Mat3i m{};
  for (int i = 0; i < 3; ++i) m[i][i] = s;
  m[u][u] = -m[u][u];
  return m;
}

// (A, a) o (B, b) = (AB, Ab + a)
void Compose(const Mat3i& A, const Vec3f& a, const Mat3i& B, const Vec3f& b, Mat3i& R, Vec3f& t) {
  // R is written before A is read again for the translation, so R must not be the same object as
  // A. The callers write into a slot of their own.
  R = Mul(A, B);
  Vec3f x = Mul(A, b);
  for (int i = 0; i < 3; ++i) t[i] = x[i] + a[i];
}

void Other_Two(int d, int& i, int& j) {
  if (d == 0) { i = 1; j = 2; }
  else if (d == 1) { i = 2; j = 0; }
  else { i = 0; j = 1; }
}

// Sets halves for one character of direction d. Digits, blanks, slashes and M fall through without
// effect, so callers can feed whole table rows. N depends on d because its halves lie along the
// two other axes; D is left to the orthorhombic branch.
void Glide(char c, int d, Vec3f& t) {
  int i, j;
  switch (c) {
    case 'A': t[0] = 0.5f; break;
    case 'B': t[1] = 0.5f; break;
    case 'C': t[2] = 0.5f; break;
    case 'N': Other_Two(d, i, j); t[i] = 0.5f; t[j] = 0.5f; break;
    default: break;
  }
}

}  // namespace

// Runs in a fixed order: clear the outputs, fill the table, choose the crystal system, check the
// syntax, set the lattice, build the operators, reduce their translations. On failure the function
// returns early with Symmetry_Error set, n_ops at 1 and centred not written, while lattice_index,
// crystal_system and bravais may already hold values.
void Read_HM_Symbol(int& crystal_system, int& centred, int& lattice_index, int& n_ops,
                    std::vector<Mat3i>& rot, std::vector<Vec3f>& tr, std::string& bravais,
                    std::string_view symbol_in) {
  if (rot.size() < 24) rot.resize(24);
  if (tr.size() < 24) tr.resize(24);
  // The branches write just the components that differ from zero, so leftovers of an earlier
  // symbol would corrupt the new set.
  for (int k = 0; k < 24; ++k) {
    rot[k] = Mat3i{};
    tr[k] = Vec3f{};
  }
  rot[0] = Identity3();
  n_ops = 1;
  lattice_index = 0;
  // Here 1 stands for no centre found so far and 0 for a centre at the origin.
  int centre_flag = 1;
  HM_Direction_Table T;
  for (auto& d : T) d.fill(' ');
  Reset_Symmetry_Error();

  const std::string work = Reduce_Full_HM_Symbol(ftext::Upper(ftext::Fixed(symbol_in, 20)));
  const std::string w = ftext::Fixed(work, 20);
  const int L = static_cast<int>(ftext::Trimmed(w).size());
  int g = 0;
  bool inside = false, have_lattice = false;
  char lat = ' ';
  int p = 0;
  static const std::string letters = "PABCFIR";
  static const int index_of[7] = {1, 2, 3, 4, 7, 5, 6};
  for (int q = 0; q < L; ++q) {
    const char c = w[q];
    if (c == ' ') {
      inside = false;
      p = 0;
      continue;
    }
    if (!have_lattice) {
      const std::size_t f = letters.find(c);
      if (f == std::string::npos) {
        Set_Symmetry_Error(" Wrong space-group symbol: " + std::string(symbol_in));
        return;
      }
      lattice_index = index_of[f];
      lat = c;
      have_lattice = true;
      // Leaving inside false and p at 0 lets the next character open direction 1 even without a
      // blank, so "P21/c" reads like "P 21/c".
      continue;
    }
    // The two clamps keep the writes inside the 3 by 4 table. "P 42/N B C" gives the rows "42/N",
    // "B" and "C" with g = 3.
    if (!inside) g = std::min(g + 1, 3);
    p = std::min(p + 1, 4);
    T[g - 1][p - 1] = c;
    inside = true;
    // An axis with a plane normal to it implies a centre. Symbols without a slash, such as "-3" or
    // three planes, get theirs in the branches below.
    if (c == '/') centre_flag = 0;
  }
  if (!have_lattice) {
    Set_Symmetry_Error(" Wrong space-group symbol: " + std::string(symbol_in));
    return;
  }
  // crystal system
  int cs = 0;
  char fam = ' ';
  // The scan goes by position across both rows, and a lower position wins. In "P 63/M" the 6 at
  // position 0 settles hexagonal before the 3 at position 1 is seen, while in "P 43 3 2" the 3 of
  // the second row is tested first and gives cubic.
  for (int q = 0; q < 4 && cs == 0; ++q) {
    if (T[1][q] == '3') { cs = 7; fam = 'c'; }
    else if (T[0][q] == '3') { cs = 5; fam = 'h'; }
    else if (T[0][q] == '6') { cs = 6; fam = 'h'; }
    else if (T[0][q] == '4') { cs = 4; fam = 't'; }
  }
  if (cs == 0) {
    if (g < 2) {
      if (T[0][0] == '1' || T[0][0] == '-') {
        cs = 1; fam = 'a';
      } else {
        cs = 2; fam = 'm';
        // A lone direction is taken as the b axis: "P 21/C" turns into the rows "1", "21/C" and
        // "1", so short and full monoclinic symbols share one branch.
        for (int q = 0; q < 4; ++q) {
          T[1][q] = T[0][q];
          T[0][q] = ' ';
        }
        T[0][0] = '1';
        T[2][0] = '1';
      }
    } else {
      cs = 3; fam = 'o';
      // A full monoclinic symbol has two directions equal to "1", so at least one of them is among
      // the first two and the third needs no test.
      if (T[0][0] == '1' || T[1][0] == '1') { cs = 2; fam = 'm'; }
    }
  }
  crystal_system = cs;
  bravais = std::string(1, fam) + (cs == 6 ? 'P' : lat);
  if (cs == 6) bravais = "hP";
  // The check runs on the table after the monoclinic move and resets the error state itself.
  Check_HM_Symbol_Syntax(T);
  if (Symmetry_Error) return;
  // Reached only once the syntax has passed, so a refused symbol leaves the current lattice
  // untouched.
  Set_Lattice_From_Symbol(std::string(1, lat));
  Reset_Symmetry_Error();

  std::vector<Mat3i>& R = rot;
  std::vector<Vec3f>& t = tr;
  int N = 1;
  Mat3i M{};
  Vec3f S{};
  auto is = [&T](int d, int q, char c) { return T[d - 1][q - 1] == c; };   // 1-based helper
  // Multiplies the first n operators by (M, S) from the left and stores the products in slots n to
  // 2n - 1. Those n operators must be complete, and M and S set, before the call.
  auto dbl = [&](int n) {
    for (int k = 0; k < n; ++k) Compose(M, S, R[k], t[k], R[n + k], t[n + k]);
  };

  switch (cs) {
    case 1:
      N = 1;
      if (is(1, 1, '-')) centre_flag = 0;
      break;
    case 2: {
      if (T[0][0] == '1' && T[1][0] == '1' && T[2][0] == '1') {
        // "P 1 1 1" has no unique direction: it is the full symbol of P 1
        N = 1;
        // The monoclinic values were already stored above and have to be overwritten here.
        crystal_system = 1;
        bravais[0] = 'a';
        break;
      }
      N = 2;
      int u = 0;
      for (int d = 0; d < 3; ++d)
        if (T[d][0] != '1') u = d;
      // "P 1 21/C 1" has u = 1 and s = -1, giving diag(-1, 1, -1). The subscript 1 adds 1/2 along
      // b and the C adds 1/2 along c, so the operator is -x, y+1/2, -z+1/2, and the slash has
      // already recorded the centre.
      const int s = T[u][0] == '2' ? -1 : 1;
      R[1] = Diag_Neg(s, u);
      for (int d = 0; d < 3; ++d) {
        if (T[d][0] == '2' && T[d][1] == '1') t[1][d] = 0.5f;
        for (int q = 0; q < 4; ++q) Glide(T[d][q], d, t[1]);
      }
      break;
    }
    case 3: {
      N = 4;
      int r = -1;
      // Three planes without an axis imply a centre. With r = -1 the loop below then stores the
      // twofold normal to each plane instead of the plane, and the inversion supplies the planes.
      if (T[0][0] == '2' || T[1][0] == '2' || T[2][0] == '2') r = 1;
      else centre_flag = 0;
      for (int d = 0; d < 3; ++d) {
        const int e = T[d][0] == '2' ? -1 : 1;
        R[d + 1] = Diag_Neg(r * e, d);
      }
      bool dglide = false;
      for (int d = 0; d < 3; ++d) {
        Vec3f& x = t[d + 1];
        if (T[d][0] == '2' && T[d][1] == '1') x[d] = 0.5f;
        for (int q = 0; q < 4; ++q) {
          const char c = T[d][q];
          if (q == 0 && c == '2') continue;
          if (c == 'D') {
            dglide = true;
            // A diamond glide gets quarters on all three axes beside a twofold, as in "F D D 2",
            // and just on the two in-plane axes when the group is centric.
            if (centre_flag == 1) {
              x = Vec3f{0.25f, 0.25f, 0.25f};
            } else {
              int i, j;
              Other_Two(d, i, j);
              x[i] = 0.25f;
              x[j] = 0.25f;
            }
          } else {
            Glide(c, d, x);
          }
        }
      }
      // The D translations are taken as complete; the adjustments below deal in halves and would
      // disturb them.
      if (dglide) break;
      if (centre_flag == 0) {
        auto fix1 = [](float v) { return std::fabs(v - 1.0f) <= 0.0002f ? 0.0f : v; };
        // The planes fix the two components across each axis, and the one along the axis follows
        // from the two other operators. "P N M A" starts with (0,1/2,1/2), (0,0,0) and (1/2,0,0)
        // and ends with (1/2,1/2,1/2), (0,1/2,0) and (1/2,0,1/2). Each line writes a component
        // that the others do not read.
        t[1][0] = fix1(t[2][0] + t[3][0]);
        t[2][1] = fix1(t[1][1] + t[3][1]);
        t[3][2] = fix1(t[1][2] + t[2][2]);
        if (lat == 'P' || lat == 'F') break;
        int m[3];
        for (int d = 0; d < 3; ++d) {
          m[d] = 0;
          for (int q = 0; q < 4; ++q)
            if (T[d][q] == 'M') m[d] = 1;
        }
        const int msum = m[0] + m[1] + m[2];
        Vec3f v{0.25f, 0.25f, 0.25f};
        if (lat == 'I') {
          if (msum != 2) break;
        } else if (lat == 'A' || lat == 'B' || lat == 'C') {
          // The letter names the axis that its centring vector leaves at zero. The origin shift is
          // made only if there is a mirror and none of them is normal to that axis, as in "C M C
          // A", and v is zero along it.
          const int c = lat - 'A';
          if (msum == 0 || msum == 3 || m[c] == 1) break;
          v[c] = 0.0f;
        } else {
          break;   // no centring direction (R): no shift
        }
        for (int n = 1; n <= 3; ++n) {
          const Vec3f rv = Mul(R[n], v);
          for (int i = 0; i < 3; ++i) {
            // Moving the origin by v changes a translation t into t + v - Rv. For a twofold this
            // adds 1/2 on the shifted axes across it and nothing along it.
            float x = t[n][i] + v[i] - rv[i];
            if (x > 1.0f) x -= 1.0f;
            if (x < 0.0f) x += 1.0f;
            t[n][i] = x;
          }
        }
        break;
      }
      // The matrices are diagonal with entries of 1 or -1, so the product is the determinant: 1
      // for an axis, -1 for a plane.
      auto is_rot = [&](int n) { return R[n][0][0] * R[n][1][1] * R[n][2][2] == 1; };
      if (is_rot(1) && is_rot(2) && is_rot(3)) {
        const float s1 = t[1][0], s2 = t[2][1], s3 = t[3][2];
        const float sum = s1 + s2 + s3;
        // Without screw axes the three translations compose as they are, so nothing is added.
        if (std::fabs(sum) < 0.0002f) {
        } else if (sum <= 0.5f) {
          if (s1 >= 0.0002f) t[3][0] = 0.5f;
          if (s2 >= 0.0002f) t[1][1] = 0.5f;
          if (s3 >= 0.0002f) t[2][2] = 0.5f;
        } else if (sum <= 1.0f) {
          // Two screws make the sum 1. For "P 21 21 2" s3 is zero, which sets t[1][1] and t[2][0],
          // so the first two operators both carry (1/2,1/2,0) and the third none.
          if (s1 < 0.000001f) { t[2][2] = 0.5f; t[3][1] = 0.5f; }
          if (s2 < 0.000001f) { t[3][0] = 0.5f; t[1][2] = 0.5f; }
          if (s3 < 0.000001f) { t[1][1] = 0.5f; t[2][0] = 0.5f; }
        } else {
          t[1][1] = 0.5f;
          t[2][2] = 0.5f;
          t[3][0] = 0.5f;
        }
      } else {
        int k = 0;
        for (int d = 0; d < 3; ++d)
          if (is_rot(d + 1)) k = d;
        for (int i = 0; i < 3; ++i) {
          // The three operators multiply to the identity, so along each axis their halves must add
          // up to a whole number. A sum of 0 or 1 is fine; 1/2 or 3/2 needs a correction.
          const float sg = t[1][i] + t[2][i] + t[3][i];
          if (std::fabs(sg) < 0.0002f || std::fabs(sg - 1.0f) < 0.0002f) continue;
          const char a = T[0][0], b = T[1][0], c = T[2][0];
          const bool mn = (a == 'M' && b == 'N') || (b == 'M' && c == 'N') || (c == 'M' && a == 'N');
          // A mirror next to an n-glide stays unshifted and the missing half goes to the twofold:
          // "P M N 21" gets (1/2,0,1/2) on its axis.
          if (mn) {
            if (i == 0) t[3][0] = 0.5f;
            if (i == 1) t[1][1] = 0.5f;
            if (i == 2) t[2][2] = 0.5f;
          } else {
            // Otherwise both planes get the half and the twofold k is left alone. "P N A 21" ends
            // with (1/2,1/2,1/2) and (1/2,1/2,0) on its planes.
            for (int n = 1; n <= 3; ++n) {
              if (n == k + 1) continue;
              if (std::fabs(t[n][i] - 0.5f) > 0.0002f) t[n][i] = 0.5f;
            }
          }
        }
      }
      break;
    }
    case 4: {
      N = g == 3 ? 8 : 4;
      R[1] = Triplet_Rotation("-y,x,z");
      const char c4 = T[0][3];
      if (is(1, 1, '-')) {
        R[1] = Triplet_Rotation("y,-x,-z");
      } else {
        if (is(1, 2, '1')) t[1][2] = 0.25f;
        else if (is(1, 2, '2')) t[1][2] = 0.5f;
        else if (is(1, 2, '3')) t[1][2] = 0.75f;
        // These states add the in-plane translation of the fourfold. "P 42/N" goes B, B2, E and
        // gets (0,1/2,1/2); "P 42/N B C" goes A, B, C, E and gets (1/2,0,1/2); "I 41" goes C, B2,
        // D, E and gets (0,1/2,1/4). Each path ends at STOP, and E is the last chance to set both
        // halves, for a 21 in direction 2 or the N and M pair.
        enum { A, B, B2, C, D, E, STOP } st;
        if (is(1, 3, 'N')) st = A;
        else if (c4 == 'N') st = g == 3 ? A : B;
        else st = C;
        while (st != STOP) {
          switch (st) {
            case A:
              t[1][0] = 0.5f;
              st = c4 != 'N' ? C : B;
              break;
            case B:
              st = g != 1 ? C : B2;
              break;
            case B2:
              t[1][1] = 0.5f;
              st = is(1, 2, '1') ? D : E;
              break;
            case C:
              if (is(1, 2, '1')) st = centre_flag == 0 ? D : (lat == 'I' ? B2 : E);
              else st = E;
              break;
            case D:
              if (centre_flag == 0 && lat == 'I') {
                if (g == 1) { t[1][0] = 0.75f; t[1][1] = 0.25f; }
                else { t[1][0] = 0.25f; t[1][1] = 0.75f; }
                st = STOP;
              } else {
                st = E;
              }
              break;
            case E:
              if (is(2, 2, '1') || (c4 != 'N' && is(2, 1, 'N') && is(3, 1, 'M'))) {
                t[1][0] = 0.5f;
                t[1][1] = 0.5f;
              }
              st = STOP;
              break;
            default: st = STOP;
          }
        }
      }
      Compose(R[1], t[1], R[1], t[1], R[2], t[2]);
      // In an I lattice a square with translation (1/2,1/2,1/2) is the plain twofold.
      if (lat == 'I' && std::fabs(t[2][0] - 0.5f) <= 0.0002f && std::fabs(t[2][1] - 0.5f) <= 0.0002f &&
          std::fabs(t[2][2] - 0.5f) <= 0.0002f)
        t[2] = Vec3f{};
      Compose(R[1], t[1], R[2], t[2], R[3], t[3]);
      // Without further directions the four powers of the axis are the whole reduced set, and any
      // centre is already in the flag.
      if (g == 1) {
        N = 4;
        break;
      }
      if (centre_flag == 0) {
        M = Triplet_Rotation("-x,y,z");
        const char c = T[1][0];
        if (c == 'C') S[2] = 0.5f;
        else if (c == 'N') S = Vec3f{0.5f, 0.5f, 0.5f};
        else if (c == 'B') { S[1] = 0.5f; S[0] = 0.5f; }
        // The plane normal to the axis moves the mirror by 1/2 along x. In "P 4/N B M" S becomes
        // (1, 1/2, 0), which the final reduction brings back into the cell.
        if (is(1, 3, 'N') || is(1, 4, 'N')) S[0] += 0.5f;
      } else if (is(2, 1, '2')) {
        if (is(3, 1, '2')) {
          M = Triplet_Rotation("y,x,-z");
          // Here the diagonal twofold is the generator, and a screw fourfold moves it along c: "P
          // 41 2 2" uses y, x, -z+3/4. With 21 in direction 2, as in "P 41 21 2", the offset is
          // zero.
          if (is(2, 2, ' ') && lat != 'I' && !is(1, 2, ' ')) {
            if (is(1, 2, '1')) S[2] = 0.75f;
            else if (is(1, 2, '2')) S[2] = 0.5f;
            else if (is(1, 2, '3')) S[2] = 0.25f;
          }
        } else {
          M = Triplet_Rotation("x,-y,-z");
          if (is(3, 1, 'C')) S[2] = 0.5f;
          else if (is(3, 1, 'D')) { S[2] = 0.25f; S[1] = 0.5f; }
          if (is(2, 2, '1')) { S[0] = 0.5f; S[1] = 0.5f; }
        }
      } else if (is(3, 1, '2')) {
        M = Triplet_Rotation("-x,y,z");
        if (is(2, 1, 'C') || is(2, 1, 'N')) S[2] = 0.5f;
        if (is(2, 1, 'N') || is(2, 1, 'B')) { S[0] = 0.5f; S[1] = 0.5f; }
      } else {
        M = Triplet_Rotation("-x,y,z");
        if (is(2, 1, 'C')) S[2] = 0.5f;
        else if (is(2, 1, 'N')) { S[2] = 0.5f; S[0] = 0.5f; S[1] = 0.5f; }
        else if (is(2, 1, 'B')) { S[0] = 0.5f; S[1] = 0.5f; }
      }
      if (g == 3) dbl(4);
      break;
    }
    case 5:
    case 6: {
      const bool six = is(1, 1, '6');
      // "-3" holds the inversion, "-6" does not; the latter is built below as a threefold with a
      // mirror normal to it.
      if (is(1, 1, '-') && is(1, 2, '3')) centre_flag = 0;
      int n = 0;
      if (!six) {
        N = 3;
        R[1] = Triplet_Rotation("-y,x-y,z");
        R[2] = Triplet_Rotation("-x+y,-x,z");
        if (is(1, 2, '1')) t[1][2] = 1.0f / 3.0f;
        else if (is(1, 2, '2')) t[1][2] = 2.0f / 3.0f;
        // For "32" the square has 4/3, brought back to 1/3.
        t[2][2] = 2.0f * t[1][2];
        if (t[2][2] >= 1.0f) t[2][2] -= 1.0f;
        n = 3;
        if (is(1, 1, '-') && is(1, 2, '6')) {
          N = 6;
          const Mat3i mz = Triplet_Rotation("x,y,-z");
          for (int k = 0; k < 3; ++k) Compose(mz, Vec3f{}, R[k], t[k], R[3 + k], t[3 + k]);
          if (g > 1 && (is(2, 1, 'C') || is(3, 1, 'C')))
            for (int k = 3; k < 6; ++k) t[k][2] = 0.5f;
          n = 6;
        }
      } else {
        N = 6;
        R[1] = Triplet_Rotation("x-y,x,z");
        static const float screw[5] = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
        const char c = T[0][1];
        if (c >= '1' && c <= '5') t[1][2] = screw[c - '1'];
        // Each power is built from the one before, so the loop must run upwards. Translations may
        // pass 1 here and are reduced at the end.
        for (int k = 2; k < 6; ++k) Compose(R[1], t[1], R[k - 1], t[k - 1], R[k], t[k]);
        n = 6;
      }
      if (g == 1) break;
      N = 2 * n;
      const float c3 = 2.0f * t[1][2];
      if (is(2, 1, '1') && !is(3, 1, '2')) {
        M = Triplet_Rotation("y,x,z");
        if (is(3, 1, 'C')) S[2] = 0.5f;
      } else if (is(2, 1, '1') && is(3, 1, '2')) {
        M = Triplet_Rotation("-y,-x,-z");
        // The generator moves by twice the screw step: "P 32 1 2" has 2/3, giving 4/3 and then
        // 1/3.
        S[2] = c3 > 1.0f ? c3 - 1.0f : c3;
      } else if (!is(2, 1, '2')) {
        M = Triplet_Rotation("-y,-x,z");
        if (is(2, 1, 'C')) S[2] = 0.5f;
      } else {
        M = Triplet_Rotation("y,x,-z");
        S[2] = c3;
        // With the twofold in direction 2 of a trigonal screw group the offset vanishes; "P 61 2
        // 2" keeps its 1/3.
        if (is(1, 1, '3') && (is(1, 2, '1') || is(1, 2, '2'))) S[2] = 0.0f;
      }
      dbl(n);
      break;
    }
    case 7: {
      N = g == 3 ? 24 : 12;
      // A first direction that is neither 2, 4 nor an inversion axis is a plane, and a plane with
      // the body-diagonal threefold implies a centre.
      if (!is(1, 1, '2') && !is(1, 1, '4') && !is(1, 1, '-')) centre_flag = 0;
      R[1] = Triplet_Rotation("x,-y,-z");
      R[2] = Triplet_Rotation("-x,y,-z");
      R[3] = Triplet_Rotation("-x,-y,z");
      float q = 0.0f;
      if (is(1, 1, 'N')) q = 0.5f;
      if (is(1, 1, 'D')) q = 0.25f;
      if (q > 0.0f) {
        t[1] = Vec3f{0, q, q};
        t[2] = Vec3f{q, 0, q};
        t[3] = Vec3f{q, q, 0};
      }
      if ((is(1, 1, 'A') || is(3, 1, 'D') || is(1, 2, '1') || is(1, 2, '3')) && lat != 'F') {
        t[1][0] = 0.5f; t[1][1] = 0.5f;
        t[2][1] = 0.5f; t[2][2] = 0.5f;
        t[3][2] = 0.5f; t[3][0] = 0.5f;
      }
      const Mat3i c1 = Triplet_Rotation("y,z,x"), c2 = Triplet_Rotation("z,x,y");
      // The cyclic permutations are the threefold along the body diagonal and its square. They
      // carry no translation and turn operators 0 to 3 into 4 to 11.
      for (int k = 0; k < 4; ++k) {
        Compose(c1, Vec3f{}, R[k], t[k], R[4 + k], t[4 + k]);
        Compose(c2, Vec3f{}, R[k], t[k], R[8 + k], t[8 + k]);
      }
      if (N == 12) break;
      if (is(3, 1, '2')) {
        M = Triplet_Rotation("y,x,-z");
      } else {
        M = Triplet_Rotation("y,x,z");
        if (is(3, 1, 'C')) S[2] = 0.5f;
      }
      if (is(3, 1, 'N') || is(1, 2, '2')) S = Vec3f{0.5f, 0.5f, 0.5f};
      // This block replaces any S set above. "P 41 3 2" ends with (3/4,1/4,1/4), while "P 43 3 2"
      // and "I 41 3 2" end with (1/4,3/4,3/4).
      if (is(3, 1, 'D') || is(1, 2, '1') || is(1, 2, '3')) {
        S = Vec3f{0.25f, 0.25f, 0.25f};
        if (is(1, 2, '1')) {
          if (lat == 'P') S[0] = 0.75f;
          if (lat == 'I') { S[1] = 0.75f; S[2] = 0.75f; }
        } else if (is(1, 2, '3') && lat == 'P') {
          S[1] = 0.75f;
          S[2] = 0.75f;
        }
      }
      dbl(12);
      break;
    }
    default: break;
  }
  n_ops = N;
  for (int k = 0; k < N; ++k) t[k] = Reduce_Modulo_Lattice(t[k]);
  // Gives 1 without a centre and 2 with a centre at the origin.
  centred = 2 - centre_flag;
}

}  // namespace gemlat
