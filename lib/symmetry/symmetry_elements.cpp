/*
 * Names the geometric element of an operator from its rotation order, its intrinsic translation
 * and the points it leaves in place. The translation is split into a glide or screw part, found
 * from a power of the operator, and a rest that only shifts the element; the rest goes into a
 * linear system whose solution is printed as a point, line or plane. The symbol generators reuse
 * these texts, matching their leading word against the parts of the Hermann-Mauguin symbol.
 */
#include "lib/symmetry/symmetry_elements.h"

#include <algorithm>
#include <cmath>

#include "lib/math/geometry_3d.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

constexpr float kTol = 2e-4f;

Vec3f g_aux{0.5f, 0.7f, 1.0f};   // auxiliary vector of the sense rule, kept between calls

// Solution set of a linear system: component i is p[i] when f[i] is 0, otherwise p[i] + c[i] times
// the free parameter numbered f[i] (1 to 3).
struct Line {
  Vec3f p{}, c{};
  Vec3i f{};
};

Line Solve(const Mat3i& a, const Vec3f& t) {
  Line l;
  Solve_Int_System_3x3(a, t, l.p, l.c, l.f);
  return l;
}

Mat3i Minus_I(Mat3i m) {
  for (int i = 0; i < 3; ++i) m[i][i] -= 1;
  return m;
}

Vec3f Neg(const Vec3f& v) { return Vec3f{-v[0], -v[1], -v[2]}; }
Vec3f Sub(const Vec3f& a, const Vec3f& b) { return Vec3f{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
bool Small(const Vec3f& v) {
  return std::fabs(v[0]) <= kTol && std::fabs(v[1]) <= kTol && std::fabs(v[2]) <= kTol;
}

// "+" or "-" of the rotation about the axis (rotoinversions take the opposite mapping).
char Sense(const Mat3i& rot, const Vec3f& tr, const Line& axis, bool rotoinversion) {
  // Two points of the axis, with the free parameter at 0 (p1) and at 1 (p2).
  Vec3f p1{0, 0, 0}, p2{1, 1, 1};
  for (int i = 0; i < 3; ++i) {
    if (axis.f[i] == 0) {
      p1[i] = p2[i] = axis.p[i];
    } else {
      const int k = std::clamp(axis.f[i], 1, 3) - 1;
      p1[i] = axis.p[i] + axis.c[i] * p1[k];
      p2[i] = axis.p[i] + axis.c[i] * p2[k];
    }
  }
  // Each branch makes v perpendicular to p2 in plain components by solving for a component where
  // p2 is positive, so the divisor is not zero.
  Vec3f& v = g_aux;
  if (p2[0] > 0) {
    v[2] = 0.5f * p2[2];
    v[1] = 0.7f * p2[1];
    v[0] = -(p2[1] * v[1] + p2[2] * v[2]) / p2[0];
  } else if (p2[1] > 0) {
    v[0] = 0.5f * p2[0];
    v[2] = 0.7f * p2[2];
    v[1] = -(p2[0] * v[0] + p2[2] * v[2]) / p2[1];
  } else if (p2[2] > 0) {
    v[0] = 0.5f * p2[0];
    v[1] = 0.7f * p2[1];
    v[2] = -(p2[0] * v[0] + p2[1] * v[1]) / p2[2];
  }
  // Components that coincide with p1 are pushed away by different amounts, otherwise an axis 0,0,z
  // would leave v at the origin and the determinant at 0. There v becomes (0.5, 1, 1.5).
  if (std::fabs(v[0] - p1[0]) <= kTol) v[0] = v[0] * v[0] + 0.5f;
  if (std::fabs(v[1] - p1[1]) <= kTol) v[1] = v[1] * v[1] + 1.0f;
  if (std::fabs(v[2] - p1[2]) <= kTol) v[2] = v[2] * v[2] + 1.5f;
  Vec3f vp = Mul(rot, v);
  for (int i = 0; i < 3; ++i) vp[i] += tr[i];
  Mat3f m{Sub(p2, p1), Sub(v, p1), Sub(vp, p1)};
  // The sign of axis, v and image as a triple product gives the turning direction. For -y,x,z and
  // v = (0.5, 1, 1.5) the image is (-1, 0.5, 1.5) and d = 1.25, hence '+'. A screw part in tr runs
  // along the axis and does not change d.
  const float d = Det3(m);
  if (rotoinversion) return d > 0 ? '-' : '+';
  return d > 0 ? '+' : '-';
}

bool Near(const Vec3f& g, float a, float b, float c) {
  return std::fabs(g[0] - a) <= kTol && std::fabs(g[1] - b) <= kTol && std::fabs(g[2] - c) <= kTol;
}

char Glide_Letter(const Vec3f& g) {
  // 'g' stays when no pattern fits. Half translations are tested on g as given, quarter ones on
  // the reduced vector: (1/4,-1/4,0) becomes (1/4,3/4,0), then (1/4,-1/4,0) again, and gives 'd'.
  char l = 'g';
  if (Near(g, 0.5f, 0, 0)) l = 'a';
  if (Near(g, 0, 0.5f, 0)) l = 'b';
  if (Near(g, 0, 0, 0.5f)) l = 'c';
  const float h = 0.5f;
  if (Near(g, h, h, 0) || Near(g, 0, h, h) || Near(g, h, 0, h) || Near(g, h, h, h) ||
      Near(g, -h, h, h) || Near(g, h, -h, h) || Near(g, h, h, -h))
    l = 'n';
  Vec3f r = Reduce_Modulo_Lattice(g);   // then into (-1/2, 1/2]
  for (float& x : r)
    if (x > 0.5f) x -= 1.0f;
  auto q = [&r](int i, int want) {   // want: 1 = +1/4, -1 = -1/4, 2 = +-1/4, 0 = 0
    const float a = r[i];
    switch (want) {
      case 1: return std::fabs(a - 0.25f) <= kTol;
      case -1: return std::fabs(a + 0.25f) <= kTol;
      case 2: return std::fabs(std::fabs(a) - 0.25f) <= kTol;
      default: return std::fabs(a) <= kTol;
    }
  };
  const int pat[9][3] = {{1, 2, 0}, {0, 1, 2}, {2, 0, 1}, {1, 1, 2}, {2, 1, 1},
                         {1, 2, 1}, {-1, 1, 2}, {2, -1, 1}, {1, 2, -1}};
  for (const auto& p : pat)
    if (q(0, p[0]) && q(1, p[1]) && q(2, p[2])) l = 'd';
  return l;
}

std::string Order_Text(int n) { return std::to_string(n); }

}  // namespace

std::string Get_Element_Location_Text(const Vec3f& point, const Vec3f& coef, const Vec3i& free) {
  // Doubling all coefficients only rescales the free parameters, so the same points are described
  // without halves: (1, 1/2, 0) is written with 2x and x.
  Vec3f c = coef;
  for (int i = 0; i < 3; ++i)
    if (Fraction_Text(coef[i]).find("1/2") != std::string::npos) {
      c = Vec3f{2 * coef[0], 2 * coef[1], 2 * coef[2]};
      break;
    }
  std::string out;
  for (int i = 0; i < 3; ++i) {
    std::string s;
    if (std::fabs(c[i]) > kTol) {
      s = Fraction_Text(c[i]);
      // A unit coefficient keeps only its minus sign: coefficient -1 on x with point 1/2 becomes
      // "-x+1/2".
      if (std::fabs(std::fabs(c[i]) - 1.0f) <= kTol) {
        if (s.rfind("+1", 0) == 0) s.erase(0, 2);
        else if (s.rfind("-1", 0) == 0) s = "-" + s.substr(2);
      } else if (!s.empty() && s[0] == '+') {
        s.erase(0, 1);
      }
      if (free[i] >= 1 && free[i] <= 3) s += "xyz"[free[i] - 1];
      if (point[i] != 0.0f) s += Fraction_Text(point[i]);
    } else {
      s = Fraction_Text(point[i]);
      if (!s.empty() && s[0] == '+') s.erase(0, 1);
    }
    out += s;
    if (i < 2) out += ", ";
  }
  return No_Blanks(out);
}

std::string Get_Symmetry_Element(const Mat3i& rot, const Vec3f& tr) {
  Reset_Symmetry_Error();
  const int n = Get_Rotation_Order(rot);
  const Vec3i none{};
  if (n == 1) {
    if (std::fabs(tr[0]) + std::fabs(tr[1]) + std::fabs(tr[2]) <= 6e-4f) return "1";
    return "t (" + Get_Element_Location_Text(tr, Vec3f{}, none) + ")";
  }
  if (n == -1) {
    // -x + t = x puts the centre at t/2.
    const Vec3f c{tr[0] / 2, tr[1] / 2, tr[2] / 2};
    return "-1 " + Get_Element_Location_Text(c, Vec3f{}, none);
  }
  if (n == -2) {
    // Applying a reflection twice leaves the pure translation w = R.t + t, which is twice the
    // glide. For x,-y+1/2,z+1/2 w is (0,0,1), the glide (0,0,1/2); the remaining (0,1/2,0) places
    // the plane at y = 1/4: "c x,1/4,z".
    Vec3f w = Mul(rot, tr);
    for (int i = 0; i < 3; ++i) w[i] += tr[i];
    if (Small(w)) {
      const Line l = Solve(Minus_I(rot), Neg(tr));
      return "m " + Get_Element_Location_Text(l.p, l.c, l.f);
    }
    const Vec3f g{w[0] / 2, w[1] / 2, w[2] / 2};
    const Line l = Solve(Minus_I(rot), Neg(Sub(tr, g)));
    const char letter = Glide_Letter(g);
    // The letters a, b and c already tell the glide vector; the others need it written out.
    if (letter == 'n' || letter == 'd' || letter == 'g')
      return std::string(1, letter) + " (" + Get_Element_Location_Text(g, Vec3f{}, none) + ") " +
             Get_Element_Location_Text(l.p, l.c, l.f);
    return std::string(1, letter) + " " + Get_Element_Location_Text(l.p, l.c, l.f);
  }
  if (n >= 2) {
    // w sums R^k.t for k = 0 to n-1, the translation of the operator's n-th power, so w/n is the
    // screw part. It must be taken off before solving, because a screw has no fixed points. For
    // -x+1/2,-y,z+1/2 w/2 is (0,0,1/2) and the axis is 1/4,0,z.
    Vec3f w = tr;
    Mat3i rk = rot;
    for (int k = 1; k < n; ++k) {
      const Vec3f x = Mul(rk, tr);
      for (int i = 0; i < 3; ++i) w[i] += x[i];
      rk = Mul(rot, rk);
    }
    std::string s = Order_Text(n);
    if (Small(w)) {
      const Line axis = Solve(Minus_I(rot), Neg(tr));
      // A half-turn is the same in both directions and gets no sign.
      if (n != 2) s += Sense(rot, tr, axis, false);
      return s + " " + Get_Element_Location_Text(axis.p, axis.c, axis.f);
    }
    const Vec3f sc{w[0] / n, w[1] / n, w[2] / n};
    const Line axis = Solve(Minus_I(rot), Neg(Sub(tr, sc)));
    if (n != 2) s += Sense(rot, tr, axis, false);
    return s + " (" + Get_Element_Location_Text(sc, Vec3f{}, none) + ") " +
           Get_Element_Location_Text(axis.p, axis.c, axis.f);
  }
  if (n == -3 || n == -4 || n == -6) {
    // A rotoinversion of these orders fixes a single point. Its axis comes from the operator
    // applied twice, {R.R | R.t + t}, which is a proper rotation about the same line.
    const Line pt = Solve(Minus_I(rot), Neg(tr));
    Vec3f rt = Mul(rot, tr);
    for (int i = 0; i < 3; ++i) rt[i] += tr[i];
    const Line axis = Solve(Minus_I(Mul(rot, rot)), Neg(rt));
    std::string s = Order_Text(n);
    s += Sense(rot, tr, axis, true);
    return s + " " + Get_Element_Location_Text(axis.p, axis.c, axis.f) + "; " +
           Get_Element_Location_Text(pt.p, pt.c, pt.f);
  }
  // Reached when the matrix has no crystallographic order.
  return "";
}

std::string Get_Symmetry_Element_From_Text(std::string_view text) {
  Mat3i r{};
  Vec3f t{};
  Read_Symop_Text(text, 1, r, &t);
  return Get_Symmetry_Element(r, t);
}

void Get_HM_Symbol_Generators(const Space_Group_Type& spg, std::vector<std::string>& gen,
                              std::vector<int>& ind, int& ngen) {
  // Drops the lattice letter and anything from a colon on: "P 1 21/c 1" leaves "1 21/c 1".
  std::string s = ftext::Trimmed(spg.HM_Symbol);
  s = s.size() > 1 ? s.substr(1) : "";
  const std::size_t k0 = s.find_first_not_of(' ');
  s = k0 == std::string::npos ? "" : s.substr(k0);
  const std::size_t colon = s.find(':');
  if (colon != std::string::npos) s = ftext::Trimmed(s.substr(0, colon));
  std::vector<std::string> parts;
  // Splits an axis over its plane, "2/m" into "2" and "m"; empty pieces are never stored, so p[0]
  // below is valid.
  auto split = [&parts](std::string w) {
    if (w.size() > 6) w.resize(6);
    const std::size_t sl = w.find('/');
    if (sl == std::string::npos) {
      if (!w.empty()) parts.push_back(w);
    } else {
      if (sl > 0) parts.push_back(w.substr(0, sl));
      if (sl + 1 < w.size()) parts.push_back(w.substr(sl + 1));
    }
  };
  for (int word = 0; word < 2 && !s.empty(); ++word) {
    const std::size_t e = s.find(' ');
    split(s.substr(0, e));
    s = e == std::string::npos ? "" : s.substr(e + 1);
    const std::size_t k = s.find_first_not_of(' ');
    s = k == std::string::npos ? "" : s.substr(k);
  }
  if (!s.empty()) split(s);
  std::vector<std::string> kept;
  // A leading 1 marks a direction without symmetry; "-1" starts with the minus and is kept.
  for (const std::string& p : parts)
    if (p[0] != '1') kept.push_back(p);
  // Element texts show a screw axis by its order and a vector in brackets, so "21" has to be
  // searched as "2".
  for (std::string& p : kept) {
    static const char* const screws[] = {"21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65"};
    for (const char* sc : screws)
      if (p == sc) p = p.substr(0, 1);
  }
  ngen = static_cast<int>(kept.size());
  ind.assign(ngen, 0);
  gen.assign(ngen, "");
  std::vector<bool> matched(ngen, false);
  int left = ngen;
  // Starts at the second operator and stops once every part has its operator.
  for (int i = 1; i < spg.Multiplicity && i < static_cast<int>(spg.Operator_Texts.size()) && left > 0; ++i) {
    std::string el = Get_Symmetry_Element_From_Text(spg.Operator_Texts[i]);
    // Only the word before the first blank is searched, so "4" is found in "4+" whatever the
    // location says. The break below gives an operator to one part at most, so "m m 2" takes two
    // different mirrors.
    std::string word = el.substr(0, el.find(' '));
    if (word.size() > 6) word.resize(6);
    for (int k = 0; k < ngen; ++k)
      if (!matched[k] && word.find(kept[k]) != std::string::npos) {
        matched[k] = true;
        ind[k] = i + 1;
        --left;
        break;
      }
  }
  // A part without a matching operator keeps number 0 and an empty text.
  for (int k = 0; k < ngen; ++k)
    if (ind[k] > 0) gen[k] = spg.Operator_Texts[ind[k] - 1];
}

}  // namespace gemlat
