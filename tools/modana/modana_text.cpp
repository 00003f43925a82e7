/*
 * Shapes the symbols and constants of the analysis as text, and builds finite groups from integer
 * affine operators. The text half works with 1-based positions, where 0 means not found: pairs of
 * real and imaginary parts are joined and factored, and the exponential form can then be appended
 * to the factored text. In the operator half, generators are fed one at a time into a closure that
 * multiplies operators and keeps the new ones. Operator lists start at slot 1, and their T entries
 * are compared modulo 24. No state is shared between calls; results go back through the arguments
 * or the return value.
 */
#include "tools/modana/modana_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/symmetry/symmetry_elements.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace modana {

namespace {

std::string No_Blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// s(i:j), 1-based and inclusive, empty when out of range
std::string Part(const std::string& s, int i, int j) {
  // Limits outside the text are pulled in, so callers may compute them without checking:
  // Part("abc", 2, 9) is "bc".
  if (i < 1) i = 1;
  if (j > static_cast<int>(s.size())) j = static_cast<int>(s.size());
  if (j < i) return {};
  return s.substr(i - 1, j - i + 1);
}

void Blank(std::string& s, int i, int j) {
  for (int k = std::max(i, 1); k <= j && k <= static_cast<int>(s.size()); ++k) s[k - 1] = ' ';
}

// 1-based position of the first (or last) occurrence, 0 when none
int Pos(const std::string& s, std::string_view sub, bool back = false) {
  const std::size_t p = back ? s.rfind(sub) : s.find(sub);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// pos is the number of characters that stay in front: 0 puts the text at the start, the full
// length at the end. Other values outside this range change nothing.
void Insert_After(std::string& s, int pos, std::string_view what) {
  if (pos < 0 || pos > static_cast<int>(s.size())) return;
  s.insert(static_cast<std::size_t>(pos), what);
}

}  // namespace

// Gives two characters, a sign and a letter, or " 0" when there is no slash or the fraction is not
// in the table. For "-x-1/4" the fraction is "1/4" and the sign "-"; for "x+1/2" the plus is
// written as a blank, so that codes keep their width.
std::string Translation_Code(std::string_view component, bool four_chars) {
  const std::size_t slash = component.find('/');
  if (slash == std::string_view::npos) return " 0";
  const int sp = static_cast<int>(slash) + 1;   // 1-based
  const std::string comp(component);
  // the fraction: the digit before the slash, the slash, the digit after it
  const std::string frac = Part(comp, sp - 1, sp + 1);
  // The sign stands just before the digit, at 1-based position sp - 2. In "1/2+x" nothing stands
  // there and a blank is used.
  const char sign = sp - 2 >= 1 ? comp[sp - 3] : ' ';
  (void)four_chars;
  for (std::size_t f = 0; f < Fraction_Texts.size(); ++f)
    if (frac == Fraction_Texts[f]) {
      std::string code;
      code += (sign == '+' ? ' ' : sign);
      code += Fraction_Letters[f];
      return code;
    }
  return " 0";
}

void Get_Seitz_Letter_Text(std::string_view op_text, std::string& seitz, const std::string* rot_text,
                           std::string* element) {
  // The fixed width of 40 guarantees that the characters taken below exist, even for a very short
  // element text.
  const std::string e = ftext::Fixed(ftext::Adjustl(gemlat::Get_Symmetry_Element_From_Text(op_text)), 40);
  if (element) *element = e;
  // Three characters in either case: a leading minus is kept, otherwise a blank takes its place.
  const std::string r3 = e[0] == '-' ? e.substr(0, 3) : " " + e.substr(0, 2);
  const std::string op(ftext::Trim(op_text));
  // The first and last comma bound the middle component. With a single comma the middle one stays
  // empty and is coded as " 0".
  const std::size_t c1 = op.find(','), c2 = op.rfind(',');
  std::string comps[3];
  if (c1 == std::string::npos) {
    comps[0] = op;
  } else {
    comps[0] = op.substr(0, c1);
    comps[1] = c2 > c1 ? op.substr(c1 + 1, c2 - c1 - 1) : "";
    comps[2] = c2 > c1 ? op.substr(c2 + 1) : op.substr(c1 + 1);
  }
  seitz = "{" + r3 + "|" + Translation_Code(comps[0], true) + Translation_Code(comps[1], true) +
          Translation_Code(comps[2], true) + "}";
  // Without a rotation text the blanks stay and the symbol has a fixed width. With one, the blanks
  // go and the part before the bar is replaced by that text.
  if (!rot_text) return;
  seitz = No_Blanks(seitz);
  std::string k = *rot_text;
  const std::size_t arrow = k.find("->");
  if (arrow != std::string::npos) k = k.substr(0, arrow);
  k = ftext::Adjustl(k);
  if (k.find('(') != std::string::npos) {
    int commas = 0;
    // An axis in parentheses becomes a suffix: "C2(x,0,0)" turns into "C2_x00". Only the first two
    // commas are dropped.
    for (char& c : k) {
      if (c == '(') c = '_';
      else if (c == ')') c = ' ';
      else if (c == ',' && commas < 2) {
        c = ' ';
        ++commas;
      }
    }
  }
  k = No_Blanks(k);
  const std::size_t bar = seitz.find('|');
  seitz = "{" + k + (bar == std::string::npos ? std::string("|}") : seitz.substr(bar));
}

// For "u-v+w" n is 2 and the positions are 2 and 4. A vector that is too short grows, while a
// longer one keeps zeros behind the positions, so use n and not its size.
void Get_Sign_Positions(std::string_view text, int& n, std::vector<int>& pos) {
  std::fill(pos.begin(), pos.end(), 0);
  n = 0;
  const std::size_t l = ftext::Len_Trim(text);
  for (std::size_t i = 0; i < l; ++i)
    if (text[i] == '+' || text[i] == '-') {
      ++n;
      if (static_cast<int>(pos.size()) < n) pos.resize(n, 0);
      pos[n - 1] = static_cast<int>(i) + 1;
    }
}

void Get_Substring_Positions(std::string_view text, std::string_view sub, int& n, std::vector<int>* pos) {
  // The library's search, with room for every position it can find.
  std::vector<int> found(ftext::Len_Trim(text) + 1, 0);
  gemlat::Get_Substring_Positions(text, sub, found, n);
  // A null pos asks for the count alone.
  if (!pos) return;
  std::fill(pos->begin(), pos->end(), 0);
  if (static_cast<int>(pos->size()) < n) pos->resize(static_cast<std::size_t>(n), 0);
  std::copy_n(found.begin(), n, pos->begin());
}

// Takes a constant shared by all terms out of a vector: "r1.u", "r1.v", "0" give "r1.(u,v,0)". If
// a term lacks it, the plain vector is returned and comp is left as it was; otherwise comp
// receives the shortened components.
std::string Factor_Common_Constant(std::array<std::string, 3>& comp) {
  std::array<std::string, 3> c;
  for (int i = 0; i < 3; ++i) c[i] = std::string(ftext::Sub(comp[i], 1, ftext::Len_Trim(comp[i])));
  const std::string out = "(" + c[0] + "," + c[1] + "," + c[2] + ")";
  const int p = Pos(out, ".");
  if (p == 0 || p < 3) return out;
  // The candidate is the two characters before the first dot, so constants are expected to have
  // names of two characters. Here p is 1-based and the dot's index is p - 1.
  const std::string f = out.substr(p - 3, 2);
  for (int i = 0; i < 3; ++i) {
    const std::string& s = c[i];
    const int l = static_cast<int>(s.size());
    std::vector<int> signs;
    int n = 0;
    Get_Sign_Positions(s, n, signs);
    if (n == 0) {
      // A component of a single term must hold the constant or be exactly "0", since zero can be
      // factored by anything.
      if (s.find(f) == std::string::npos && s != "0") return out;
      continue;
    }
    std::vector<int> starts;
    // A first term without a sign starts at 1 and would otherwise be missed, as the list holds
    // only signs. "r1.u-r1.v" has its sign at 5, so the terms start at 1 and 5.
    if (signs[0] != 1) starts.push_back(1);
    for (int k = 0; k < n; ++k) starts.push_back(signs[k]);
    for (std::size_t t = 0; t < starts.size(); ++t) {
      const int end = t + 1 < starts.size() ? starts[t + 1] : l;
      if (Part(s, starts[t], end).find(f) == std::string::npos) return out;
    }
  }
  for (int i = 0; i < 3; ++i) {
    std::string& s = c[i];
    int n = 0;
    std::vector<int> at;
    Get_Substring_Positions(s, f, n, &at);
    // Blanks the name and its dot, three characters, and leaves the rest in place, so the
    // positions found before stay valid until No_Blanks closes the gaps.
    for (int k = 0; k < n; ++k) Blank(s, at[static_cast<std::size_t>(k)], at[static_cast<std::size_t>(k)] + 2);
    s = No_Blanks(s);
    comp[i] = ftext::Fixed(s, comp[i].size());
  }
  return f + ".(" + c[0] + "," + c[1] + "," + c[2] + ")";
}

namespace {

// the three comma-separated parts of b with their signs changed
std::string Negated(const std::string& b) {
  std::string s = b;
  const int first = Pos(s, ","), last = Pos(s, ",", true);
  auto flip = [&](int at) {   // the part starting at position at (1-based)
    if (at < 1 || at > static_cast<int>(s.size())) return;
    if (s[at - 1] == '-') s[at - 1] = ' ';
    else if (s[at - 1] != '0') s.insert(static_cast<std::size_t>(at - 1), "-");
  };
  // The parts are handled from the last to the first, because an inserted minus shifts what
  // follows it. "u,-v,0" becomes "-u,v,0"; a zero gets no sign.
  if (last > 0) flip(last + 1);
  if (first > 0 && first != last) flip(first + 1);
  flip(1);
  return No_Blanks(s);
}

}  // namespace

// Joins a real and an imaginary part that share one vector: "1:r1.(u,v,0)+ir2.(u,v,0)" becomes "1:
// (r1+i.r2).(u,v,0)". It returns false, with c only trimmed, when the marks are missing or the
// vectors differ by more than their sign.
bool Rewrite_Complex_Pair(std::string& c) {
  c = ftext::Trimmed(c);
  const int i1 = Pos(c, "."), i2 = Pos(c, ".", true), i3 = Pos(c, "i");
  const int l = static_cast<int>(c.size());
  if (i1 == 0 || i2 == i1 || i3 == 0) return false;
  // Keeps both vectors from being empty and the marks in their order before anything is cut out.
  if (i3 - 3 < i1 + 2 || l - 1 < i2 + 2 || i3 - 2 < i1 + 1) return false;
  const std::string a = Part(c, i1 + 2, i3 - 3), b = Part(c, i2 + 2, l - 1);
  bool opposite = false;
  if (a != b) {
    if (Negated(b) != a) return false;
    opposite = true;
  }
  // The texts are blanked, not erased, so i1, i2 and i3 still hold for the lines after. The
  // closing parenthesis at the very end is kept to close the new pair.
  Blank(c, i1 + 1, i3 - 2);
  Blank(c, i2 + 1, l - 1);
  Blank(c, i1, i1);
  Blank(c, i2, i2);
  // The character before the i is the sign between the parts. When the second vector is the
  // negative of the first, the first is factored out and this sign becomes a minus.
  if (opposite) c[i3 - 2] = '-';
  c = No_Blanks(c);
  const int colon = Pos(c, ":");
  if (colon > 0) Insert_After(c, colon, " (");
  const int im = Pos(c, "i");
  if (im > 0) Insert_After(c, im, ".");
  c += ".(" + a + ")";
  return true;
}

void Join_Complex_Pair(std::string_view re_text, std::string_view im_text, std::string& out) {
  out = ftext::Trimmed(re_text) + ftext::Trimmed(im_text);
  Rewrite_Complex_Pair(out);
}

void Rewrite_Colon_And_Imaginary(std::string& c) {
  const int colon = Pos(c, ":");
  // colon is 1-based, so c[colon] is the character after it. The tests make a second call on the
  // same text leave it unchanged.
  if (colon > 0 && (colon >= static_cast<int>(c.size()) || c[colon] != ' ')) Insert_After(c, colon, " ");
  const int im = Pos(c, "i");
  if (im > 0 && (im >= static_cast<int>(c.size()) || c[im] != '.')) Insert_After(c, im, ".");
}

void Append_Exponential_Form(std::string& c, const std::vector<std::string>& names, const std::vector<float>& values) {
  const int t = Pos(c, ").(");
  // The names are read at fixed distances before ").(", down to t - 7, so t must be at least 8. In
  // "(r1+i.r2).(u,v,0)" the imaginary name ends next to the parenthesis, and the real one is five
  // characters further left.
  if (t == 0 || t < 8) return;
  const std::string n1 = Part(c, t - 2, t - 1), n2 = Part(c, t - 7, t - 6);
  const std::string tv = ftext::Trimmed(Part(c, t + 2, static_cast<int>(c.size())).substr(0, 40));
  float c1 = 0, c2 = 0;
  for (std::size_t k = 0; k < names.size() && k < values.size(); ++k)
    if (names[k] == n1) {
      c1 = values[k];
      break;
    }
  for (std::size_t k = 0; k < names.size() && k < values.size(); ++k)
    if (names[k] == n2) {
      c2 = values[k];
      break;
    }
  const float y = c[t - 6] == '-' ? -c1 : c1;
  // The angle in turns, between -0.5 and 0.5. With both constants 0.7071 and a plus sign it is
  // 0.125, and " = (u,v,0) . exp{ 2.pi.i. 0.1250000}" is appended.
  const float phi = static_cast<float>(std::atan2(y, c2) / (2.0f * 3.14159265358979f));
  c = ftext::Trimmed(c) + " = " + tv;
  char b[16];
  std::snprintf(b, sizeof b, "%10.7f", std::fabs(phi));
  std::string tail = phi < 0 ? " . exp{-2.pi.i.          }" : " . exp{ 2.pi.i.          }";
  std::string num = b;
  if (num.size() > 10) num = std::string(10, '*');
  // Index 15 is where the ten blanks begin in both templates. The sign is already in the template,
  // so only the size of the angle is put in.
  tail.replace(15, 10, num);
  c += tail;
}

// ---------------------------------------------------------------- integer affine operators

Int_Seitz_Op Int_Seitz_Identity() {
  Int_Seitz_Op o;
  o.R(1, 1) = o.R(2, 2) = o.R(3, 3) = 1;
  o.e[15] = 1;
  return o;
}

// The operator b acts first: the matrix is the product of the two, and the T entries are those of
// a plus the matrix of a applied to those of b.
Int_Seitz_Op Int_Seitz_Product(const Int_Seitz_Op& a, const Int_Seitz_Op& b) {
  Int_Seitz_Op c;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      int v = 0;
      for (int k = 1; k <= 3; ++k) v += a.R(i, k) * b.R(k, j);
      c.R(i, j) = v;
    }
    int t = a.T(i);
    for (int k = 1; k <= 3; ++k) t += a.R(i, k) * b.T(k);
    // The % operator keeps the sign of a negative number, so 24 is added and the remainder taken
    // again: -6 becomes 18, and 12 + 12 becomes 0.
    c.T(i) = ((t % 24) + 24) % 24;
  }
  c.e[15] = 1;
  return c;
}

void Copy_Int_Seitz_Ops(const std::vector<Int_Seitz_Op>& src, std::vector<Int_Seitz_Op>& dst, int n) {
  if (static_cast<int>(dst.size()) < n + 1) dst.resize(n + 1);
  for (int i = 1; i <= n && i < static_cast<int>(src.size()); ++i) {
    dst[i] = src[i];
    // A single 24 is added, which brings values from -24 up into the range 0 to 23.
    for (int k = 1; k <= 3; ++k) dst[i].T(k) = (src[i].T(k) + 24) % 24;
  }
}

// The inverse matrix comes from the cofactors, and the T entries are minus that matrix times the
// old ones. The divisions are whole-number ones, exact for a determinant of 1 or -1.
void Invert_Int_Seitz_Op(const std::vector<Int_Seitz_Op>& ops, int i, std::vector<Int_Seitz_Op>& inv, int j) {
  const Int_Seitz_Op& o = ops[i];
  auto r = [&](int a, int b) { return o.R(a, b); };
  const int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
                  r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
  Int_Seitz_Op v;
  if (det != 0) {
    v.R(1, 1) = (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) / det;
    v.R(1, 2) = (r(1, 3) * r(3, 2) - r(1, 2) * r(3, 3)) / det;
    v.R(1, 3) = (r(1, 2) * r(2, 3) - r(1, 3) * r(2, 2)) / det;
    v.R(2, 1) = (r(2, 3) * r(3, 1) - r(2, 1) * r(3, 3)) / det;
    v.R(2, 2) = (r(1, 1) * r(3, 3) - r(1, 3) * r(3, 1)) / det;
    v.R(2, 3) = (r(1, 3) * r(2, 1) - r(1, 1) * r(2, 3)) / det;
    v.R(3, 1) = (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1)) / det;
    v.R(3, 2) = (r(1, 2) * r(3, 1) - r(1, 1) * r(3, 2)) / det;
    v.R(3, 3) = (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) / det;
  }
  for (int a = 1; a <= 3; ++a) {
    int t = 0;
    for (int b = 1; b <= 3; ++b) t += v.R(a, b) * o.T(b);
    // Not reduced here: 6 under the identity gives -6. Same_Op and Int_Seitz_Product take such
    // values modulo 24.
    v.T(a) = -t;
  }
  v.e[15] = 1;
  if (static_cast<int>(inv.size()) < j + 1) inv.resize(j + 1);
  // The result is built apart and stored last, after the last use of o, so ops and inv may be the
  // same vector even if it has to grow.
  inv[j] = v;
}

namespace {
bool Same_Op(const Int_Seitz_Op& a, const Int_Seitz_Op& b) {
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j)
      if (a.R(i, j) != b.R(i, j)) return false;
    if (((a.T(i) % 24) + 24) % 24 != ((b.T(i) % 24) + 24) % 24) return false;
  }
  return true;
}
// n is the first free slot, so the operators in use are 1 to n - 1.
bool Present(const std::vector<Int_Seitz_Op>& ops, int n, const Int_Seitz_Op& x) {
  for (int i = 1; i < n; ++i)
    if (Same_Op(ops[i], x)) return true;
  return false;
}
}  // namespace

// Adds the operator in gen_slot and the products that follow from it. n is the next free slot on
// entry and on return, and an operator already in the list changes nothing.
void Close_Int_Group(std::vector<Int_Seitz_Op>& ops, int gen_slot, int& n) {
  if (ops.size() < 50) ops.resize(50);
  const Int_Seitz_Op g = ops[gen_slot];
  if (n > 48 || Present(ops, n, g)) return;
  ops[n++] = g;
  // Both loops read n anew at each step, so operators appended on the way are multiplied in turn.
  for (int i = 1; i < n; ++i)
    for (int j = 1; j < n; ++j) {
      const Int_Seitz_Op p = Int_Seitz_Product(ops[i], ops[j]);
      if (Present(ops, n, p)) continue;
      // Slot 48 is the last one for the group. A further product sets n to 50, a value that a full
      // list of 48, with n at 49, does not reach.
      if (n > 48) {
        n = 50;   // the group does not fit in 48 slots
        return;
      }
      ops[n++] = p;
    }
}

// The generators are expected at the top of ops, the first in slot 48, the second in 47 and so on.
// For the inversion as the only generator, start[1] is 2 and the returned order is 2. A group that
// is too large gives 0.
int Generate_Int_Group(std::vector<int>& start, int n_gen, int& n, std::vector<Int_Seitz_Op>& ops) {
  if (ops.size() < 50) ops.resize(50);
  if (static_cast<int>(start.size()) < n_gen + 1) start.resize(n_gen + 1, 0);
  std::vector<Int_Seitz_Op> gens;
  // Copied out first, since the identity and the finished group are written over ops later.
  for (int g = 1; g <= n_gen && g <= 47; ++g) gens.push_back(ops[49 - g]);
  ops[1] = Int_Seitz_Identity();
  n = 2;
  std::vector<Int_Seitz_Op> work(50);
  work[1] = ops[1];
  for (int g = 1; g <= static_cast<int>(gens.size()); ++g) {
    // The slot where the operators added by generator g begin. If it adds none, the next generator
    // gets the same start.
    start[g] = n;
    work[49] = gens[g - 1];
    Close_Int_Group(work, 49, n);
    if (n > 49) break;
  }
  if (n > 49) {
    n = 0;
    return 0;
  }
  // Turns the next free slot into the number of operators.
  n = n - 1;
  for (int i = 1; i <= n; ++i) ops[i] = work[i];
  return n;
}

}  // namespace modana
