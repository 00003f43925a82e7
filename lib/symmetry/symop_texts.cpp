#include "lib/symmetry/symop_texts.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <cmath>
#include <cstdlib>

#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

bool Is_Letter(char c) { return c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z'; }
int Letter_Column(char c) {
  switch (c) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    default: return 2;
  }
}

// A rotation of a space group has determinant +1 or -1 and finite order: made proper by its
// determinant, the power given by its trace is the identity. Entries of a matrix read from
// a text are single digits, so the powers (at most the sixth) stay far inside long long.
bool Is_Group_Rotation(const Mat3i& r) {
  const int order = std::abs(Get_Rotation_Order(r));
  if (order == 0) return false;
  const long long d = Determinant3_I(r);
  using M3 = std::array<std::array<long long, 3>, 3>;
  M3 p{}, q{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p[i][j] = q[i][j] = d * r[i][j];
  for (int k = 1; k < order; ++k) {
    M3 n{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) n[i][j] = p[i][0] * q[0][j] + p[i][1] * q[1][j] + p[i][2] * q[2][j];
    p = n;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (p[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

}  // namespace

bool Symop_Translation_Rounded = false;
bool Symop_Translation_Kept = false;

float Translation_Of_Decimal(double v, bool& rounded, bool& kept) {
  const double parts = 24.0 * v, nearest = std::round(parts);
  const double off = std::fabs(parts - nearest);
  if (off <= 24.0 * 0.005) {
    // 0.125 or 0.5 is its 24th to the last digit: nothing to say
    if (off > 1.0e-9) rounded = true;
    return static_cast<float>(nearest / 24.0);
  }
  kept = true;
  return static_cast<float>(v);
}

void Read_Symop_Text(std::string_view text, int istart, Mat3i& rot, Vec3f* tr, bool check) {
  Reset_Symmetry_Error();
  Symop_Translation_Rounded = Symop_Translation_Kept = false;
  const int L = static_cast<int>(ftext::Trimmed(text).size());
  rot = Mat3i{};
  if (tr) *tr = Vec3f{};
  int p = std::max(istart, 1);
  for (int c = 0; c < 3; ++c) {
    if (p > L) {
      Set_Symmetry_Error(" Blank operator field");
      return;
    }
    int s = 1, m = 1, kdec = 0, ts = 1;
    // The denominator is accumulated as a double: a long run of digits must not overflow.
    double v = 0.0, d = 0.0;
    bool have_d = false, frac = false, dec = false, content = false;
    for (int q = p; q <= L; ++q) {
      const char ch = text[q - 1];
      if (ch == ' ') continue;
      if (ch == ',' || ch == '*') {
        p = q + 1;
        break;
      }
      if (Is_Letter(ch)) {
        rot[c][Letter_Column(ch)] = s * m;
        m = 1;
        s = 1;
        content = true;
      } else if (ch == '+') {
        s = 1;
        content = true;
      } else if (ch == '-') {
        s = -1;
        content = true;
      } else if (ch == '/') {
        frac = true;
        content = true;
      } else if (ch == '.') {
        dec = true;
        content = true;
      } else if (ch >= '0' && ch <= '9') {
        content = true;
        const int dig = ch - '0';
        if (q < L && Is_Letter(text[q])) {
          m = dig;
        } else {
          ts = s;
          if (frac) {
            d = 10 * d + dig;
            have_d = true;
          } else if (dec) {
            ++kdec;
            v += dig / std::pow(10.0, kdec);
          } else {
            v = 10.0 * v + dig;
          }
        }
      } else {
        Set_Symmetry_Error(std::string(" Invalid character... ") + ch + " in operator string");
        return;
      }
    }
    if (have_d) {
      if (d == 0.0) {
        Set_Symmetry_Error(" Zero denominator in operator string: " + ftext::Trimmed(text));
        return;
      }
      v /= d;
    }
    // A translation typed as a decimal within 0.005 of a 24th (0.33, 0.333, 0.0417, 0.08333)
    // is that 24th: every reader of a written file takes it so, the group it makes closes,
    // and the files written from it give the fraction. A fraction is taken as typed.
    if (tr)
      (*tr)[c] = dec && !have_d ? Translation_Of_Decimal(ts * v, Symop_Translation_Rounded, Symop_Translation_Kept)
                                : static_cast<float>(ts * v);
    if (!content) {
      Set_Symmetry_Error(" Blank operator field");
      return;
    }
  }
  // Singular matrices, determinants other than +1 or -1 and rotations of infinite order
  // (whose products grow without bound) are not operators of a space group.
  if (check && !Is_Group_Rotation(rot)) Set_Symmetry_Error(" The above operator is wrong: " + ftext::Trimmed(text));
}

Sym_Oper_Type Read_Symop(std::string_view text, bool check) {
  Sym_Oper_Type op;
  Read_Symop_Text(text, 1, op.Rot, &op.Tr, check);
  return op;
}

namespace symdetail {

void Write_Symop_Text(const Mat3i& rot, const Vec3f& tr, Short_Text& out) {
  static const char letters[3] = {'x', 'y', 'z'};
  for (int i = 0; i < 3; ++i) {
    // the pieces of the row go straight to out; a '+' that would open the row is left out
    bool opening = true;
    for (int j = 0; j < 3; ++j) {
      const int e = rot[i][j];
      if (e == 0) continue;
      if (e == 1 || e == -1) {
        if (e < 0 || !opening) out.Add(e < 0 ? '-' : '+');
      } else {
        char digits[16];
        const auto r = std::to_chars(digits, digits + sizeof digits, e);
        if (e > 0 && !opening) out.Add('+');
        out.Add(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
      }
      out.Add(letters[j]);
      opening = false;
    }
    if (std::fabs(tr[i]) > 0.0002f) {
      // fraction texts are made without blanks; any would be dropped here
      std::string_view f = Fraction_Text_Ref(tr[i]);
      if (opening && !f.empty() && f[0] == '+') f.remove_prefix(1);
      if (f.find(' ') == std::string_view::npos) {
        out.Add(f);
      } else {
        for (char c : f)
          if (c != ' ') out.Add(c);
      }
    }
    if (i < 2) out.Add(',');
  }
}

void Write_Symop_Text_Real(const Mat3f& m, const Vec3f& t, Short_Text& out) {
  static const char letters[3] = {'x', 'y', 'z'};
  // fraction texts hold no blanks (they are made without), so the pieces go in whole
  auto put = [&out](std::string_view s) { out.Add(s); };
  for (int i = 0; i < 3; ++i) {
    bool first = true;
    for (int j = 0; j < 3; ++j) {
      const float v = m[i][j];
      if (v == 0.0f) continue;
      const bool unit = std::fabs(std::fabs(v) - 1.0f) <= 0.0002f;
      if (unit) {
        if (v < 0) out.Add('-');
        else if (!first) out.Add('+');
        out.Add(letters[j]);
      } else {
        std::string_view f = Fraction_Text_Ref(v);
        if (first && !f.empty() && f[0] == '+') f.remove_prefix(1);
        const auto slash = f.find('/');
        if (slash != std::string_view::npos) {
          // numerator digits: after an optional sign up to the slash
          const std::size_t ns = (!f.empty() && (f[0] == '+' || f[0] == '-')) ? 1 : 0;
          if (f.substr(ns, slash - ns) == "1") put(f.substr(0, ns));
          else put(f.substr(0, slash));
          out.Add(letters[j]);
          put(f.substr(slash));
        } else {
          put(f);
          out.Add(letters[j]);
        }
      }
      first = false;
    }
    const float tv = t[i];
    if (std::fabs(tv) <= 0.0002f && !first) {
      if (i < 2) out.Add(',');
    } else {
      std::string_view f = Fraction_Text_Ref(tv);
      if (std::fabs(m[i][0]) + std::fabs(m[i][1]) + std::fabs(m[i][2]) <= 0.0006f && !f.empty() &&
          f[0] == '+')
        f.remove_prefix(1);
      put(f);
      if (i < 2) out.Add(',');
    }
  }
}

}  // namespace symdetail

std::string Get_Symop_Text(const Mat3i& rot, const Vec3f& tr) {
  Short_Text t;
  Write_Symop_Text(rot, tr, t);
  return std::string(t.View());
}

std::string Get_Symop_Text_Real(const Mat3f& m, const Vec3f& t) {
  Short_Text s;
  Write_Symop_Text_Real(m, t, s);
  return std::string(s.View());
}

namespace {
std::string Cut6(std::string s) {
  if (s.size() > 6) s.resize(6);
  return s;
}
}  // namespace

std::string Get_Setting_String(const Mat3i& mat, const Vec3f& orig, bool order) {
  std::string mt = Get_Symop_Text(mat, Vec3f{});
  for (char& c : mt) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  std::string ot;
  for (int i = 0; i < 3; ++i) ot += Cut6(Fraction_Text(orig[i])) + ",";
  ot.back() = ';';
  std::string o2;
  for (char c : ot)
    if (c != '+' && c != ' ') o2 += c;
  if (!order) return "(" + o2 + " " + mt + ")";
  o2.pop_back();
  return "(" + mt + "; " + o2 + ")";
}

std::string Get_Translation_Text(const Vec3f& t) {
  std::string w;
  for (int i = 0; i < 3; ++i) w += Cut6(Fraction_Text(t[i])) + ",";
  w.pop_back();
  for (char& c : w)
    if (c == '+') c = ' ';
  return "(" + w + ")";
}

void Read_Symmetry_Code(std::string_view code, int& n, Vec3f& t) {
  n = 1;
  t = Vec3f{};
  std::string c = ftext::Trimmed(code.substr(0, std::min<std::size_t>(20, code.size())));
  if (c.empty() || c.find_first_not_of(' ') == std::string::npos) return;
  const std::size_t u = c.find('_');
  const std::size_t q = c.find('.');
  const std::size_t start = (u == std::string::npos) ? 0 : u + 1;
  const std::size_t end = (q == std::string::npos) ? c.size() : q;
  auto read_int = [](std::string_view s, long& out) {
    std::string d = No_Blanks(s);
    if (d.empty()) return false;
    char* e = nullptr;
    out = std::strtol(d.c_str(), &e, 10);
    return e && *e == '\0';
  };
  long v = 0;
  if (end > start && read_int(std::string_view(c).substr(start, end - start), v)) n = static_cast<int>(v);
  if (q != std::string::npos) {
    long k = 0;
    if (read_int(std::string_view(c).substr(q + 1), k))
      t = Vec3f{static_cast<float>(k / 100 - 5), static_cast<float>((k % 100) / 10 - 5),
                static_cast<float>(k % 10 - 5)};
  }
}

std::string Get_Symmetry_Code(int n, const Vec3f& t) {
  if (n < 1) return "";
  std::string code = "_" + std::to_string(n);
  const int a = Nint(t[0]), b = Nint(t[1]), c = Nint(t[2]);
  if (a != 0 || b != 0 || c != 0) {
    // Each digit holds one component from -5 to +4; others are clamped to that range.
    auto dig = [](int v) { return static_cast<char>('0' + std::clamp(v + 5, 0, 9)); };
    code += '.';
    code += dig(a);
    code += dig(b);
    code += dig(c);
  } else if (code == "_1") {
    return "";
  }
  return code;
}

}  // namespace gemlat
