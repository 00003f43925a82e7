// Text_Utilities: fractions, triplets of linear expressions and setting transformations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/text/text_internal.h"
#include "lib/text/text_utilities.h"

namespace gemlat {

using text_detail::Index;
using text_detail::Len_Trim;
using text_detail::Set_Strings_Error;
using text_detail::Store;
using text_detail::Sub;

namespace text_detail {
// Writes reals and matrices as short fraction texts and reads such texts back. Writing a matrix
// goes from Fraction_Text through Component_Text and Term_Text to the joined rows. Reading goes
// the other way: Get_Setting_Transformation parts matrix from origin, Matrix_From_Parts cuts rows,
// Read_Linear_Expression cuts terms and Read_Fraction_Value gives each coefficient. Failures
// travel in the shared Strings_Error flag, which Get_Matrix_From_Triplet and
// Get_Setting_Transformation reset at their start; Read_Linear_Expression and Read_Fraction_Value
// only raise it, so a direct caller must reset it first.
std::string F_Text(float x, int w, int d);
std::string I_Text(long long v, int w);

// Reads one real in free form from text (the first blank- or comma-separated value):
// an optional sign, digits with an optional point, and an optional exponent (E or D).
bool Read_Free_Real(std::string_view text, float& x) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != ',') ++j;
  std::string tok(text.substr(i, j - i));
  if (tok.empty()) return false;
  std::size_t k = 0;
  if (tok[k] == '+' || tok[k] == '-') ++k;
  std::size_t digits = 0;
  while (k < tok.size() && tok[k] >= '0' && tok[k] <= '9') ++k, ++digits;
  if (k < tok.size() && tok[k] == '.') {
    ++k;
    while (k < tok.size() && tok[k] >= '0' && tok[k] <= '9') ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < tok.size() && (tok[k] == 'E' || tok[k] == 'e' || tok[k] == 'D' || tok[k] == 'd')) {
    // strtof knows no D exponent, so 1.5D2 is passed on as 1.5E2 and gives 150.
    tok[k] = 'E';
    ++k;
    if (k < tok.size() && (tok[k] == '+' || tok[k] == '-')) ++k;
    std::size_t ed = 0;
    while (k < tok.size() && tok[k] >= '0' && tok[k] <= '9') ++k, ++ed;
    if (ed == 0) return false;
  }
  // strtof would stop quietly at the first odd character, so "1.5x" is refused here instead of
  // being read as 1.5.
  if (k != tok.size()) return false;
  x = std::strtof(tok.c_str(), nullptr);
  return true;
}
}  // namespace text_detail

using text_detail::F_Text;
using text_detail::I_Text;
using text_detail::Read_Free_Real;

namespace {

std::string Fraction_Text(float x) {
  std::string t;
  if (Is_Integer_Real(x)) {
    const long long n = std::llround(x);
    t = x > 0.0f ? "+" + I_Text(n, 3) : I_Text(n, 4);
  } else {
    // The numerator runs in the outer loop, so the lowest terms come first: 0.5 is met as 1/2
    // before 2/4. Numerators and denominators go up to 24; a value that fits none of these is
    // written with four decimals.
    for (int p = 1; p <= 24 && t.empty(); ++p) {
      for (int q = 2; q <= 24; ++q) {
        if (Is_Negligible_R(static_cast<float>(p) / static_cast<float>(q) - std::abs(x))) {
          t = std::string(x > 0.0f ? "+" : "-") + std::to_string(p) + "/" + std::to_string(q);
          break;
        }
      }
    }
    if (t.empty()) t = x > 0.0f ? "+" + F_Text(x, 9, 4) : F_Text(x, 10, 4);
  }
  return std::string(ftext::Trim(Remove_Blanks(t)));
}

// The coefficient texts of a vector, as inside the parentheses of its vector text.
std::string Component_Text(float x) {
  std::string f = ftext::Fixed(Fraction_Text(x), 10);
  if (const auto plus = f.find('+'); plus != std::string::npos) f[plus] = ' ';
  return std::string(ftext::Trim(Remove_Blanks(f)));
}

// The symbol joined to its coefficient text.
std::string Term_Text(const std::string& c, char s) {
  const std::string sym(1, s);
  const auto slash = c.find('/');
  // The symbol stands before the slash, a form Read_Linear_Expression reads back: 2/3 with x gives
  // 2x/3, and -1/2 gives -x/2.
  if (slash != std::string::npos) {
    const std::string num = c.substr(0, slash), den = c.substr(slash + 1);
    if (num == "1") return sym + "/" + den;
    if (num == "-1") return "-" + sym + "/" + den;
    return num + sym + "/" + den;
  }
  if (c == "1") return sym;
  if (c == "-1") return "-" + sym;
  return c + sym;
}

void Illegal(std::string_view what) {
  Set_Strings_Error(std::string(" The provided symbol is illegal: ") + std::string(ftext::Trim(what)));
}

}  // namespace

void Real_To_Fraction_Text(float x, std::string& text) {
  text.assign(text.size(), ' ');
  Store(text, Fraction_Text(x));
}

void Get_Fraction_Vector_Text(const Vec3f& v, std::string& text) {
  const std::string t =
      "(" + Component_Text(v[0]) + "," + Component_Text(v[1]) + "," + Component_Text(v[2]) + ")";
  Store(text, t);
}

// Real_To_Signed_Fraction tries numerators and denominators up to 9 only, so 1/12 comes out as
// 0.083 here but as 1/12 from Get_Fraction_Vector_Text.
void Get_Fraction_Triplet_Text(const Vec3f& v, std::string& text) {
  std::string t = "(        ,        ,        )";
  for (int k = 0; k < 3; ++k) {
    std::string f(8, ' ');
    Real_To_Signed_Fraction(v[static_cast<std::size_t>(k)], f);
    if (const auto plus = f.find('+'); plus != std::string::npos) f[plus] = ' ';
    t.replace(static_cast<std::size_t>(1 + 9 * k), 8, f);
  }
  Store(text, Remove_Blanks(t));
}

void Get_Triplet_From_Matrix(const Mat3f& m, std::string& text, const Triplet_Symbols& symbols) {
  const std::size_t len = text.empty() ? 0 : text.size();
  std::string all;
  for (int i = 0; i < 3; ++i) {
    std::string row;
    for (int k = 0; k < 3; ++k) {
      const std::string c = Component_Text(m[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
      // Zero terms are left out: the row 0.5, 0, -1 in x, y, z gives x/2-z. A row of zeros leaves
      // nothing between its commas, which Matrix_From_Parts reads back as zeros.
      if (c == "0") continue;
      std::string piece = Term_Text(c, symbols[static_cast<std::size_t>(k)]);
      if (!row.empty() && piece[0] != '-') piece = "+" + piece;
      row += piece;
    }
    if (len > 0 && row.size() > len) row.resize(len);
    if (i > 0) all += ",";
    all += row;
  }
  Store(text, all);
}

void Read_Fraction_Value(std::string_view text, float& value) {
  const int L = Len_Trim(text);
  const std::string_view t = ftext::Trim(text);
  if (L == 0) {
    value = 1.0f;
    return;
  }
  if (L == 1 && t == "+") {
    value = 1.0f;
    return;
  }
  // A sign without digits stands for one: -x arrives here as a lone minus once its symbol is
  // blanked, and gives -1.
  if (L == 1 && t == "-") {
    value = -1.0f;
    return;
  }
  const int j = Index(t, "/");
  if (j > 0) {
    float num = 0.0f, den = 0.0f;
    const std::string_view a = Sub(t, 1, j - 1), b = Sub(t, j + 1, L);
    if (!Read_Free_Real(a, num)) {
      value = 0.0f;
      Illegal(a);
      return;
    }
    if (!Read_Free_Real(b, den)) {
      value = 0.0f;
      Illegal(b);
      return;
    }
    if (den == 0.0f) {   // a zero denominator is no number
      value = 0.0f;
      Illegal(t);
      return;
    }
    value = num / den;
    return;
  }
  float x = 0.0f;
  if (!Read_Free_Real(t, x)) {
    value = 0.0f;
    Illegal(t);
    return;
  }
  value = x;
}

// Reads the coefficients only and skips constants: x-y+1/2 is cut into x, -y and 1/2 and gives 1,
// -1, 0.
void Read_Linear_Expression(std::string_view text, Vec3f& coeffs, const Triplet_Symbols& symbols) {
  coeffs = {0.0f, 0.0f, 0.0f};
  const int n = Len_Trim(text);
  // sign positions outside double-quoted stretches
  std::vector<int> signs;
  for (int i = 1; i <= n; ++i) {
    const char c = text[static_cast<std::size_t>(i - 1)];
    if (c == '"') {
      const int j = Index(Sub(text, i + 1, n), "\"");
      // This lands on the closing quote and the loop steps past it; with no closing quote the scan
      // ends.
      i = j == 0 ? n : i + j;
      continue;
    }
    if (c == '+' || c == '-') signs.push_back(i);
  }
  // The coefficients stay zero and no error is set.
  if (signs.size() > 3) return;   // not a sum of at most three terms: not read

  // terms: cut at every sign; a "+" is dropped, a "-" stays with the term it starts
  std::vector<std::string> terms;
  int start = 1;
  for (int p : signs) {
    if (p > start) terms.emplace_back(Sub(text, start, p - 1));
    start = text[static_cast<std::size_t>(p - 1)] == '-' ? p : p + 1;
  }
  terms.emplace_back(Sub(text, start, n));

  bool found[3] = {false, false, false};
  for (std::string term : terms) {
    term = std::string(ftext::Trim(Remove_Blanks(term)));
    int k = -1;
    std::size_t at = std::string::npos;
    for (int s = 0; s < 3 && k < 0; ++s) {
      at = term.find(symbols[static_cast<std::size_t>(s)]);
      if (at != std::string::npos) k = s;
    }
    if (k < 0) continue;   // a constant
    // A symbol may appear in one term only: x+x is refused, and the coefficients read before it
    // stay set.
    if (found[k]) {
      Illegal(text);
      return;
    }
    found[k] = true;
    const bool followed_by_slash = at + 1 < term.size() && term[at + 1] == '/';
    const bool first_whole_or_slash = at == 0 && (term.size() == 1 || followed_by_slash);
    const bool after_minus_slash = at > 0 && term[at - 1] == '-' && followed_by_slash;
    // A 1 is needed where the slash would lose its numerator: x/2 becomes 1/2 and -x/2 becomes
    // -1/2. Elsewhere a blank leaves the written coefficient, so 2x/3 becomes 2/3 and -x a lone
    // minus.
    term[at] = (first_whole_or_slash || after_minus_slash) ? '1' : ' ';
    float v = 0.0f;
    Read_Fraction_Value(Remove_Blanks(term), v);
    coeffs[static_cast<std::size_t>(k)] = v;
  }
}

namespace {
void Matrix_From_Parts(std::string_view text, Mat3f& m, const Triplet_Symbols& symbols) {
  const int n = static_cast<int>(text.size());
  const int p = Index(text, ",");
  const int q = Index(text, ",", true);
  std::string parts[3];
  // The cuts are at the first and last comma. With one comma the parts go to rows one and three,
  // with none the whole text goes to row three, and the rows left empty become zeros.
  if (p == 0) {
    parts[2] = std::string(text);
  } else {
    parts[0] = std::string(Sub(text, 1, p - 1));
    parts[1] = p == q ? std::string() : std::string(Sub(text, p + 1, q - 1));
    parts[2] = std::string(Sub(text, q + 1, n));
  }
  for (int i = 0; i < 3; ++i) {
    Vec3f row{0.0f, 0.0f, 0.0f};
    const std::string part = std::string(ftext::Trim(Remove_Blanks(parts[i])));
    if (!part.empty()) Read_Linear_Expression(part, row, symbols);
    m[static_cast<std::size_t>(i)] = row;
  }
}
}  // namespace

// All of m is written even when a part is refused, so the error flag must be tested after the
// call. The text x-y,x,z gives the rows 1 -1 0, 1 0 0 and 0 0 1.
void Get_Matrix_From_Triplet(std::string_view text, Mat3f& m, const Triplet_Symbols& symbols) {
  Reset_Strings_Error();
  Matrix_From_Parts(text, m, symbols);
}

// The array code holds the three symbols and then the separator. With a, b, c and ; the text
// (a-b,b,c;0,0,1/2) gives the rows 1 -1 0, 0 1 0, 0 0 1 and the origin 0, 0, 0.5. Without the
// separator m and origin are left untouched.
void Get_Setting_Transformation(std::string_view text, Mat3f& m, Vec3f& origin,
                                const std::array<char, 4>& code) {
  Reset_Strings_Error();
  const Triplet_Symbols symbols = {code[0], code[1], code[2]};
  const char sep = code[3];
  std::string copy(text);
  if (const auto a = copy.find('('); a != std::string::npos) copy[a] = ' ';
  if (const auto b = copy.find(')'); b != std::string::npos) copy[b] = ' ';
  // The text is lowered but code is not, so letters in code must be lower case to be found.
  copy = ftext::Adjustl(ftext::Lower(copy));
  const auto i = copy.find(sep);
  if (i == std::string::npos) {
    Set_Strings_Error(std::string(" No appropriate separator (") + sep +
                      ") is present in the input string:" + std::string(ftext::Trim(text)));
    return;
  }
  const std::string before = copy.substr(0, i), after = copy.substr(i + 1);
  // The half holding the first symbol is the matrix, so either order is accepted.
  const bool matrix_first = before.find(symbols[0]) != std::string::npos;
  const std::string& matrix_part = matrix_first ? before : after;
  const std::string& origin_part = matrix_first ? after : before;

  Reset_Strings_Error();
  Matrix_From_Parts(matrix_part, m, symbols);
  if (Strings_Error)
    Set_Strings_Error(" Bad matrix setting...: " + std::string(ftext::Trim(Strings_Error_Message)));

  std::vector<int> commas(8);
  int ncommas = 0;
  {
    // The flag and message are kept across the call, so a matrix failure survives it; the origin
    // is judged below by its comma count.
    const bool err = Strings_Error;
    const std::string msg = Strings_Error_Message;
    Get_Separator_Positions(origin_part, ',', commas, ncommas);
    Strings_Error = err;
    Strings_Error_Message = msg;
  }
  const std::string otrim(ftext::Trim(ftext::Adjustl(origin_part)));
  if (ncommas == 2) {
    const int c1 = commas[0], c2 = commas[1];
    const std::string_view pieces[3] = {Sub(origin_part, 1, c1 - 1), Sub(origin_part, c1 + 1, c2 - 1),
                                        Sub(origin_part, c2 + 1, static_cast<int>(origin_part.size()))};
    bool failed = false;
    for (int k = 0; k < 3; ++k) {
      // The flag is lowered for each component so that failed tells an origin failure from an
      // earlier one of the matrix, then raised again if either was set.
      const bool before_err = Strings_Error;
      Strings_Error = false;
      float v = 0.0f;
      Read_Fraction_Value(ftext::Adjustl(pieces[k]), v);
      origin[static_cast<std::size_t>(k)] = v;
      if (Strings_Error) failed = true;
      Strings_Error = Strings_Error || before_err;
    }
    if (failed)
      Set_Strings_Error(" Bad origing setting...: " + std::string(ftext::Trim(Strings_Error_Message)) +
                        " :: " + otrim);
  } else {
    // The origin is left untouched here, while a refused component above is stored as 0.
    Set_Strings_Error(" Bad origin setting...: " + otrim);
  }
}

}  // namespace gemlat
