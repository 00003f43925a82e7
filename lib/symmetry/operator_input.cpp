/*
 * Reads symmetry operators written as text, such as "-x,y+1/2,-z", and turns a list of them into a
 * space group, putting each refusal into words. Read_Operator_Text has Operator_Text_Fault check
 * the form before Read_Symop_Text fills the matrices. Build_Operator_Group reads its list that
 * way, generates a probe group, tests its lattice for a letter, compares list and group, then
 * builds the result. Parser and group builder report through the shared Symmetry_Error state, so a
 * message has to be copied before the reset. Operator_Text_Lines finds the line numbers such
 * messages can name, and Operator_Text_Off_Cell tests rotations against the cell.
 */
#include "lib/symmetry/operator_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lib/symmetry/group_generation.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

bool Is_Axis_Letter(char c) { return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z'; }
// Signs are left out on purpose: Component_Fault takes them as separators between terms, so a
// number collected with this test is unsigned.
bool Is_Number_Char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '/'; }

// Why a number of a component (blanks taken out around its slash) is of none of the forms
// integer, decimal, fraction of integers; empty when it is of one.
std::string Number_Fault(const std::string& n) {
  const std::size_t slash = n.find('/');
  const auto digits = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; };
  if (slash != std::string::npos) {
    // Split at the first slash, so a second one can only lie in b: "1/2/3" gives a = "1" and b =
    // "2/3".
    const std::string_view a = std::string_view(n).substr(0, slash), b = std::string_view(n).substr(slash + 1);
    if (b.find('/') != std::string_view::npos) return "the number " + n + " holds two slashes";
    if (a.find('.') != std::string_view::npos || b.find('.') != std::string_view::npos)
      return "the fraction " + n + " holds a decimal point";
    // An empty side counts as no digits, which refuses "/2" and "1/" alike. A zero denominator
    // passes here and is met later, in Read_Operator_Text.
    if (!digits(a) || !digits(b)) return "the fraction " + n + " lacks its numerator or its denominator";
    return {};
  }
  const std::size_t point = n.find('.');
  if (point != std::string::npos && n.find('.', point + 1) != std::string::npos) return "the number " + n + " holds two decimal points";
  // Catches a lone ".", while ".5" and "5." pass.
  if (n.find_first_of("0123456789") == std::string::npos) return "the number " + n + " holds no digit";
  return {};
}

// Why one component is of none of the forms; empty when it is of one.
std::string Component_Fault(std::string_view c) {
  // The kind of the last term read decides what may follow: a letter or number needs Start or Sign
  // before it, and a sign may not follow a sign. Blanks leave the state alone, so "x y" is refused
  // just like "xy".
  enum class Last { Start, Sign, Letter, Number };
  Last last = Last::Start;
  bool letters[3] = {false, false, false};
  // Signs do not count as content, so a component holding just "+" is reported as blank rather
  // than as ending in a sign.
  bool number_seen = false, content = false;
  std::size_t i = 0;
  while (i < c.size()) {
    const char ch = c[i];
    if (ch == ' ' || ch == '\t') {
      ++i;
      continue;
    }
    if (ch == '+' || ch == '-') {
      if (last == Last::Sign) return "a sign follows a sign";
      last = Last::Sign;
      ++i;
      continue;
    }
    if (Is_Axis_Letter(ch)) {
      if (last == Last::Letter || last == Last::Number) return std::string("the letter ") + ch + " follows a term without a sign";
      // Maps x, y, z in either case to 0, 1, 2; this relies on the three letters having
      // consecutive codes.
      const int k = std::tolower(static_cast<unsigned char>(ch)) - 'x';
      if (letters[k]) return std::string("the letter ") + static_cast<char>(std::tolower(static_cast<unsigned char>(ch))) + " stands twice";
      letters[k] = true;
      last = Last::Letter;
      content = true;
      ++i;
      continue;
    }
    if (Is_Number_Char(ch)) {
      if (last == Last::Letter || last == Last::Number) return "a number follows a term without a sign";
      // The number: its characters, blanks only beside a slash.
      std::string n;
      // j runs ahead while i stays at the start of the number, and n gathers it without blanks: "1
      // / 2" becomes "1/2".
      std::size_t j = i;
      while (j < c.size()) {
        if (Is_Number_Char(c[j])) {
          n += c[j++];
          continue;
        }
        if (c[j] == ' ' || c[j] == '\t') {
          std::size_t k = j;
          while (k < c.size() && (c[k] == ' ' || c[k] == '\t')) ++k;
          // A blank is dropped when the slash is already in n or comes next. Otherwise it ends the
          // number, and the two checks below refuse "1 2" and "2 x" instead of silently joining
          // them.
          const bool beside_slash = (!n.empty() && n.back() == '/') || (k < c.size() && c[k] == '/');
          if (beside_slash) {
            j = k;
            continue;
          }
          if (k < c.size() && Is_Number_Char(c[k])) return "a blank stands inside the number " + n + std::string(1, c[k]);
          if (k < c.size() && Is_Axis_Letter(c[k])) return "a blank parts the number " + n + " from the letter " + c[k];
        }
        break;
      }
      if (const std::string why = Number_Fault(n); !why.empty()) return why;
      // A single digit written against its letter is the letter's factor (2x).
      if (j < c.size() && Is_Axis_Letter(c[j])) {
        // The length test lets "2x" through but refuses "12x" and "1/2x". The factor leaves
        // number_seen unset, so "2x+1/2" still has room for its translation.
        if (n.size() != 1) return "the number " + n + " stands before a letter";
        i = j;
        last = Last::Sign;   // the letter follows as after a sign
        continue;
      }
      // At most one translation per component: "1/4+x+1/4" is refused, not summed.
      if (number_seen) return "two translations stand in one component";
      number_seen = true;
      last = Last::Number;
      content = true;
      i = j;
      continue;
    }
    return std::string("the character '") + ch + "' belongs to no operator";
  }
  // Must precede the test for a trailing sign, since an empty component leaves last at Start and
  // would otherwise pass as well formed.
  if (!content) return "a component is blank";
  if (last == Last::Sign) return "a sign ends a component";
  return {};
}

std::string Trimmed_Text(std::string_view t) { return ftext::Trimmed_Both(t); }

std::string Base_Name(std::string_view file) {
  std::string f = ftext::Trimmed_Both(file);
  const std::size_t slash = f.find_last_of('/');
  return slash == std::string::npos ? f : f.substr(slash + 1);
}

// Translations are compared modulo whole cells, so x,y,z+1 and x,y,z count as one operator.
bool Same_Seitz(const Sym_Oper_Type& a, const Sym_Oper_Type& b) { return a.Rot == b.Rot && Same_Translation_Modulo(a.Tr, b.Tr); }

bool Holds(std::span<const Sym_Oper_Type> set, const Sym_Oper_Type& o) {
  return std::any_of(set.begin(), set.end(), [&](const Sym_Oper_Type& x) { return Same_Seitz(x, o); });
}

// The group the texts generate, the module's state left as before; false when they make none.
bool Generated_Group(std::span<const std::string> texts, Space_Group_Type& g) {
  Set_SpaceGroup(" ", g, texts, static_cast<int>(texts.size()), "GEN");
  // The verdict is taken before the resets, which wipe the error it depends on. A caller wanting
  // the message has to run Set_SpaceGroup itself, as Build_Operator_Group does.
  const bool built = !Symmetry_Error && g.Multiplicity > 0;
  Reset_Symmetry_Error();
  // Runs after success as well as failure, so trial groups leave the current lattice at its
  // start-up state, letter P with one lattice point.
  Reset_Current_Lattice();
  return built;
}

// A translation as a short decimal (0.04, -0.002).
std::string Translation_Value_Text(float t) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", static_cast<double>(t));
  return b;
}

bool Lettered(const Space_Group_Type& g) { return Lattice_Letter_Of(Lattice_Translations_Of(g)) != '\0'; }

// The operator that does not fit the others: the only one without which the rest make a
// group of a lattice letter. -1 when none, or more than one, is that one.
int Misfit(std::span<const std::string> texts, std::span<const Sym_Oper_Type> ops) {
  // Each candidate costs a full group generation, so this is meant for the error path. texts and
  // ops must run in parallel, one operator per text.
  int found = -1;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Dropping the identity changes nothing in the group the rest generate, so it cannot be the
    // operator at fault.
    if (Is_Identity(ops[i].Rot) && Same_Translation_Modulo(ops[i].Tr, Vec3f{})) continue;
    std::vector<std::string> rest(texts.begin(), texts.end());
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    Space_Group_Type g;
    if (!rest.empty() && Generated_Group(rest, g) && Lettered(g)) {
      // A second candidate makes the answer ambiguous, and naming either one could blame a correct
      // operator.
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
  }
  return found;
}

// Common form for comparing texts: blanks and quotes out, letters in upper case, so "'x, y, z'"
// and "X,Y,Z" become equal.
std::string Bare(std::string_view v) {
  std::string b;
  for (char c : v)
    if (c != ' ' && c != '\t' && c != '\'' && c != '"') b += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return b;
}

// The first fraction of the text (blanks beside its slash left out) whose value is no p/q with
// q up to 24 (1/500, 7/48); empty when there is none.
std::string Fraction_Beyond_24ths(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '/') continue;
    // The numerator ends up as [a0, a) and the denominator as [b, b1), found by walking outwards
    // from the slash over blanks and then digits.
    std::size_t a = i, b = i + 1;
    while (a > 0 && (t[a - 1] == ' ' || t[a - 1] == '\t')) --a;
    std::size_t a0 = a;
    while (a0 > 0 && std::isdigit(static_cast<unsigned char>(t[a0 - 1]))) --a0;
    while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
    std::size_t b1 = b;
    while (b1 < t.size() && std::isdigit(static_cast<unsigned char>(t[b1]))) ++b1;
    if (a0 == a || b1 == b) continue;   // the form's check says what is wrong
    const double num = std::strtod(std::string(t.substr(a0, a - a0)).c_str(), nullptr);
    const double den = std::strtod(std::string(t.substr(b, b1 - b)).c_str(), nullptr);
    // A zero denominator has no value to test; Read_Operator_Text refuses it from the parser's
    // error before calling this.
    if (!(den > 0.0)) continue;
    const double v = num / den;
    bool found = false;
    // The value counts, not the way it is written: 2/48 passes because q = 24 gives 1, whereas
    // 7/48 gives 3.5 there and is no whole number for a smaller q either. The tolerance grows with
    // the product to absorb rounding in large numerators.
    for (int q = 1; q <= 24 && !found; ++q) found = std::fabs(v * q - std::round(v * q)) <= 1e-9 * std::max(1.0, std::fabs(v * q));
    if (!found) return std::string(t.substr(a0, a - a0)) + "/" + std::string(t.substr(b, b1 - b));
  }
  return {};
}

// The word on the decimal translations of a text read: empty when it has none to say.
std::string Decimal_Translation_Note(std::string_view text, std::string_view file, int line, bool rounded, bool kept,
                                     const Sym_Oper_Type& op) {
  // When both flags are set the rounded wording wins, as it is tested first below.
  if (!rounded && !kept) return {};
  const std::string where = Operator_Text_Where(file, line);
  const std::string head = "The operator " + (where.empty() ? std::string() : "of " + where + " ") + "(" + Trimmed_Text(text) + ")";
  if (rounded)
    return head + " has a translation within 0.005 of a 24th: it is read as " + Trimmed_Text(Get_Symop_Text(op.Rot, op.Tr));
  return head + " has a decimal translation that no 24th is within 0.005 of: it is read as typed";
}

}  // namespace

// A line of 0 or less means the line is unknown. The result is then the bare file name, or empty
// when that is missing too, and callers drop their "of ..." phrase.
std::string Operator_Text_Where(std::string_view file, int line) {
  const std::string f = Base_Name(file);
  if (line > 0) return "line " + std::to_string(line) + (f.empty() ? std::string() : " of " + f);
  return f;
}

std::string Operator_Text_Fault(std::string_view text) {
  const std::string t = Trimmed_Text(text);
  if (t.empty()) return "it is blank";
  int parts = 1;
  // Both ',' and '*' separate components, so the count starts at 1 and rises with each: "x,y"
  // gives 2 and is refused. The search below must use the same two characters.
  for (char c : t) parts += (c == ',' || c == '*') ? 1 : 0;
  if (parts != 3) return "it holds " + std::to_string(parts) + (parts == 1 ? " component" : " components") + ", not 3";
  std::size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const std::size_t end = t.find_first_of(",*", start);
    const std::string_view c = std::string_view(t).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const std::string why = Component_Fault(c); !why.empty()) return why;
    // After the last component start moves to the end of the text, which keeps the next substr in
    // range.
    start = end == std::string::npos ? t.size() : end + 1;
  }
  return {};
}

// On success op is filled and at most one note is appended to notes, while error is left
// untouched. On refusal error is set, notes gain nothing, and op may already hold what the parser
// read, so it should not be used.
bool Read_Operator_Text(std::string_view text, std::string_view file, int line, Sym_Oper_Type& op,
                        std::vector<std::string>& notes, std::string& error) {
  op = Sym_Oper_Type{};
  const std::string t = Trimmed_Text(text);
  const std::string where = Operator_Text_Where(file, line);
  const auto refuse_as = [&](const std::string& why) {
    error = "The operator '" + t + "'" + (where.empty() ? std::string() : " of " + where) + " " + why;
    return false;
  };
  const auto refuse = [&](const std::string& why) { return refuse_as("cannot be read: " + why); };
  // The form is checked first so that the user gets a precise reason, and so that the parser
  // receives three well-formed components.
  if (const std::string why = Operator_Text_Fault(t); !why.empty()) return refuse(why);
  Read_Symop_Text(t, 1, op.Rot, &op.Tr);
  if (Symmetry_Error) {
    // The message is copied before the reset, and the reset keeps this failure from being taken
    // for one of the next operator.
    const std::string why = Trimmed_Text(Symmetry_Error_Message);
    Reset_Symmetry_Error();
    // The parser's messages are recognised by their opening words; if that wording changes, these
    // cases fall through to the raw message below.
    if (why.rfind("The above operator is wrong", 0) == 0) return refuse("its rotation is none of a space group");
    if (why.rfind("Zero denominator", 0) == 0) return refuse("a fraction has the denominator 0");
    return refuse(why);
  }
  // A translation that is no fraction of the cell a space group has (denominators up to 24),
  // and a fraction typed that is none by its own value (1/500, though the value read is
  // within the tolerance of a decimal).
  for (float c : op.Tr)
    if (Translation_Fraction_Denominator(c) == 0)
      return refuse_as("has the translation " + Translation_Value_Text(c) + ", no fraction of the cell with a denominator up to 24");
  // Looks at the typed digits, because the value in op.Tr may already have been rounded: 1/500 is
  // 0.002, close enough to 0 to pass the loop above.
  if (const std::string f = Fraction_Beyond_24ths(t); !f.empty())
    return refuse_as("has the translation " + f + ", no fraction of the cell with a denominator up to 24");
  const std::string note = Decimal_Translation_Note(t, file, line, Symop_Translation_Rounded, Symop_Translation_Kept, op);
  if (!note.empty()) notes.push_back(note);
  return true;
}

// Pairs texts with lines in reading order and returns 1-based line numbers, 0 for a text that is
// blank or not found. first is 1-based too, and values below 1 count as 1.
std::vector<int> Operator_Text_Lines(std::span<const std::string> texts, std::span<const std::string> lines, int first) {
  std::vector<int> out(texts.size(), 0);
  // The candidates of each line: its words, and the text after a keyword.
  const auto candidates = [](std::string_view l) {
    std::vector<std::string> c;
    // The whole line without its keyword is a candidate because an unquoted operator may hold
    // blanks: "SYMM x, y, z" gives "X,Y,Z", which its separate words would not.
    const std::string whole = Bare(l);
    for (const char* key : {"SYMM", "GEN"})
      if (whole.rfind(key, 0) == 0) c.push_back(whole.substr(std::string_view(key).size()));
    std::size_t at = 0;
    while (at < l.size()) {
      const std::size_t b = l.find_first_not_of(" \t", at);
      if (b == std::string_view::npos) break;
      const char q = l[b];
      const bool quoted = q == '\'' || q == '"';
      // A quoted word runs to its closing quote, blanks included; without one it runs to the end
      // of the line.
      std::size_t e = quoted ? l.find(q, b + 1) : l.find_first_of(" \t", b);
      if (e == std::string_view::npos) e = l.size();
      c.push_back(Bare(l.substr(b, e - b + (quoted && e < l.size() ? 1 : 0))));
      at = e + 1;
    }
    return c;
  };
  std::vector<std::vector<std::string>> words(lines.size());
  const int from = std::max(first, 1);
  for (int i = from; i <= static_cast<int>(lines.size()); ++i) words[static_cast<std::size_t>(i - 1)] = candidates(lines[static_cast<std::size_t>(i - 1)]);
  // The last match is kept as line and word, with -1 so that the first line is searched from its
  // first candidate. A text that is not found leaves the position alone, so later ones can still
  // be matched.
  int at_line = from, at_word = -1;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string want = Bare(texts[k]);
    if (want.empty()) continue;
    bool found = false;
    for (int i = at_line; i <= static_cast<int>(lines.size()) && !found; ++i) {
      const auto& w = words[static_cast<std::size_t>(i - 1)];
      // Resuming after the last matched word lets several operators on one line be matched in
      // turn; later lines start at word 0.
      for (int j = i == at_line ? at_word + 1 : 0; j < static_cast<int>(w.size()); ++j)
        if (w[static_cast<std::size_t>(j)] == want) {
          out[k] = i;
          at_line = i;
          at_word = j;
          found = true;
          break;
        }
    }
  }
  return out;
}

// The last implied entries of texts are operators the file gives by other means, and they join in
// the generation but not in the checks for repeats. spg also receives the probe group when the
// verdict is No_Group from the first build, or No_Lattice_Letter; after Damaged_Text it is
// untouched.
Operator_List_Verdict Build_Operator_Group(std::span<const std::string> texts, std::span<const int> lines,
                                           std::string_view file, Operator_List_Kind kind, bool fixed,
                                           Space_Group_Type& spg, std::vector<std::string>& notes, std::string& error,
                                           std::size_t implied) {
  error.clear();
  // lines may be shorter than texts; the operators beyond it count as having no known line.
  const auto line_of = [&](std::size_t k) { return k < lines.size() ? lines[k] : 0; };
  std::vector<Sym_Oper_Type> ops(texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (!Read_Operator_Text(texts[k], file, line_of(k), ops[k], notes, error)) return Operator_List_Verdict::Damaged_Text;
  const std::string name = Base_Name(file);
  const std::string of_file = name.empty() ? std::string() : " of " + name;
  Space_Group_Type probe;
  if (texts.empty() || !Generated_Group(texts, probe)) {
    // Generated_Group has already cleared the error, so the failing build is repeated just to
    // obtain its message.
    Set_SpaceGroup(" ", probe, texts, static_cast<int>(texts.size()), "GEN");
    const std::string why = Trimmed_Text(Symmetry_Error_Message);
    Reset_Symmetry_Error();
    Reset_Current_Lattice();
    error = "The operators" + of_file + " make no space group" + (why.empty() ? std::string() : " (" + why + ")");
    const int k = texts.empty() ? -1 : Misfit(texts, ops);
    if (k >= 0) {
      const std::string where = Operator_Text_Where("", line_of(static_cast<std::size_t>(k)));
      error += "; the operator " + Trimmed_Text(texts[static_cast<std::size_t>(k)]) + (where.empty() ? std::string() : " (" + where + ")") +
               " does not fit the others";
    }
    spg = std::move(probe);
    return Operator_List_Verdict::No_Group;
  }
  const std::vector<Vec3f> lattice = Lattice_Translations_Of(probe);
  if (Lattice_Letter_Of(lattice) == '\0') {
    const Vec3f none{};
    // With the null vector as the only translation owned, Translation_Beyond returns a centring
    // translation of the probe that the message can quote.
    const std::span<const Vec3f> own(&none, 1);
    const Vec3f t = Translation_Beyond(lattice, own);
    error = "The operators" + of_file + " hold the centring translation " + Translation_Decimal_Text(t) + ": no lattice letter gives it";
    // The operator that shows it alone or with one other; else, as a whole list with one
    // operator mistyped, the only one without which the rest make a group of a letter.
    int k = Operator_Showing_Translation(ops, false, t, own);
    const bool shows = k >= 0;
    // When no operator shows the translation, the search for a misfit takes over, and shows
    // selects the wording that goes with the answer.
    if (!shows) k = Misfit(texts, ops);
    if (k >= 0) {
      const std::string where = Operator_Text_Where("", line_of(static_cast<std::size_t>(k)));
      // (Short, for the 150 characters of a reader's message.)
      error += std::string(shows ? "; the operator " : "; ") + Trimmed_Text(texts[static_cast<std::size_t>(k)]) +
               (where.empty() ? std::string() : " (" + where + ")") + (shows ? " shows it" : " does not fit the others");
    }
    spg = std::move(probe);
    return Operator_List_Verdict::No_Lattice_Letter;
  }
  // literal stays true while the list is exactly the group: as many operators as its multiplicity,
  // none implied, none repeated and none missing. It decides below whether the list may be built
  // as it stands.
  bool literal = ops.size() == static_cast<std::size_t>(probe.Multiplicity) && implied == 0;
  if (kind == Operator_List_Kind::Whole_List) {
    // The clamp keeps the unsigned subtraction from wrapping when implied exceeds the number of
    // operators.
    const std::size_t n_given = ops.size() - std::min(implied, ops.size());
    // Operators given twice.
    for (std::size_t q = 1; q < n_given; ++q)
      for (std::size_t p = 0; p < q; ++p)
        if (Same_Seitz(ops[p], ops[q])) {
          literal = false;
          const int lq = line_of(q), lp = line_of(p);
          notes.push_back(lq > 0 && lp > 0 ? "The operator of " + Operator_Text_Where(file, lq) + " repeats that of line " +
                                                 std::to_string(lp) + ": it is left out"
                                           : "The operator " + Trimmed_Text(texts[q]) + of_file + " is given twice: it is left out");
          break;
        }
    // The operators given times the group of those implied (the centre and the centring a
    // file gives by another keyword).
    std::vector<Sym_Oper_Type> times{Sym_Oper_Type{Identity3(), Vec3f{}}};
    // times starts as the identity alone, so without implied operators, or if these make no group,
    // spreading adds each given operator by itself.
    if (n_given < ops.size()) {
      Space_Group_Type g;
      if (Generated_Group(texts.subspan(n_given), g))
        times.assign(g.Operators.begin(), g.Operators.begin() + std::clamp(g.Multiplicity, 0, static_cast<int>(g.Operators.size())));
    }
    std::vector<Sym_Oper_Type> given;
    const auto spread = [&](const Sym_Oper_Type& o) {
      for (const Sym_Oper_Type& m : times) {
        // The product applies o first and then m: rotation Rm*Ro, translation Rm*to + tm. With m =
        // -x,-y,-z and o = -x,y+1/2,-z it is x,-y-1/2,z, which Same_Seitz equates with x,-y+1/2,z.
        const Vec3f r = Mul(m.Rot, o.Tr);
        const Sym_Oper_Type c{Mul(m.Rot, o.Rot), Vec3f{r[0] + m.Tr[0], r[1] + m.Tr[1], r[2] + m.Tr[2]}};
        if (!Holds(given, c)) given.push_back(c);
      }
    };
    spread(Sym_Oper_Type{Identity3(), Vec3f{}});   // the identity goes without saying
    for (std::size_t k = 0; k < n_given; ++k) spread(ops[k]);
    for (int k = 0; k < probe.Multiplicity && k < static_cast<int>(probe.Operators.size()); ++k) {
      const Sym_Oper_Type& o = probe.Operators[static_cast<std::size_t>(k)];
      if (Holds(given, o)) continue;
      literal = false;
      notes.push_back("The operators" + of_file + " are no group without " + Trimmed_Text(Get_Symop_Text(o.Rot, o.Tr)) +
                      ": it is added");
      // Spreading the added operator at once also covers its products with the implied ones, so
      // those are not reported as missing too.
      spread(o);
    }
  }
  // A request for fixed operators is honoured only for a complete whole list; one repeated or
  // missing operator sends it to generation instead.
  if (kind == Operator_List_Kind::Whole_List && fixed && literal) {
    Set_SpaceGroup(" ", spg, texts, static_cast<int>(texts.size()), "FIX");
  } else {
    Set_SpaceGroup(" ", spg, texts, static_cast<int>(texts.size()), "GEN");
  }
  // The final build is a call of its own, so its error is checked even though the probe succeeded.
  if (Symmetry_Error) {
    error = "The operators" + of_file + " make no space group (" + Trimmed_Text(Symmetry_Error_Message) + ")";
    Reset_Symmetry_Error();
    return Operator_List_Verdict::No_Group;
  }
  return Operator_List_Verdict::Group;
}

// R is accepted when the cell is within tolerance of one that R maps onto itself exactly, so small
// measuring errors in the cell do not rule out a true symmetry.
bool Rotation_Keeps_Cell_Metric(const Mat3i& R, const std::array<float, 6>& cell) {
  constexpr double kRad = 0.017453292519943295;
  const double l[3] = {cell[0], cell[1], cell[2]};
  const double cosines[3] = {std::cos(cell[3] * kRad), std::cos(cell[4] * kRad), std::cos(cell[5] * kRad)};
  double G[3][3];
  // The index 3-i-j picks the angle opposite the pair: axes 0 and 1 give cosines[2], 0 and 2 give
  // cosines[1], 1 and 2 give cosines[0].
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) G[i][j] = i == j ? l[i] * l[i] : l[i] * l[j] * cosines[3 - i - j];
  // The mean of the metrics P^T G P over the powers P of R, up to the identity, is that of the
  // cell nearest to the cell's that R keeps; a rotation whose powers never reach the identity
  // keeps no cell.
  double M[3][3] = {};
  int P[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int order = 0;
  for (bool identity = false; !identity;) {
    // Rotations of a lattice have order 1, 2, 3, 4 or 6, so six powers suffice, and the limit also
    // ends the loop for a matrix of infinite order.
    if (++order > 6) return false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          for (int m = 0; m < 3; ++m) M[i][j] += P[k][i] * G[k][m] * P[m][j];
    // P is added to the sum before it is multiplied by R, so the identity is counted once, at the
    // start, and order equals the number of terms in M.
    int next[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) next[i][j] += P[i][k] * R[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
    identity = true;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        P[i][j] = next[i][j];
        identity = identity && P[i][j] == (i == j ? 1 : 0);
      }
  }
  // Its lengths and angles against the cell's own.
  double t[3];
  for (int i = 0; i < 3; ++i) {
    // For the fourfold -y,x,z and a = 10, b = 10.2, the mean of the squares is (100 + 104.04)/2 =
    // 102.02, so both lengths become about 10.10 and each is compared with its own axis.
    t[i] = std::sqrt(std::max(M[i][i] / order, 0.0));
    // Written as a negated <= so that a NaN from a bad cell value fails the test instead of
    // passing it.
    if (!(std::fabs(t[i] - l[i]) <= Cell_Length_Tolerance * l[i])) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      // A zero length has no angle: the value 2.0 makes acos return NaN, which the negated
      // comparison below turns into a refusal. The clamp keeps rounding from pushing a valid
      // cosine beyond 1.
      const double c = t[i] > 0.0 && t[j] > 0.0 ? std::clamp(M[i][j] / order / (t[i] * t[j]), -1.0, 1.0) : 2.0;
      if (!(std::fabs(std::acos(c) / kRad - cell[static_cast<std::size_t>(6 - i - j)]) <= Cell_Angle_Tolerance)) return false;
    }
  return true;
}

// Reports the first operator whose rotation does not fit the cell, with the six cell values, and
// returns an empty string when none is found.
std::string Operator_Text_Off_Cell(std::span<const std::string> texts, std::span<const int> lines, std::string_view file,
                                   const Cell_Type& cell) {
  const std::array<float, 6> c6{cell.Lengths[0], cell.Lengths[1], cell.Lengths[2], cell.Angles[0], cell.Angles[1], cell.Angles[2]};
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const int line = k < lines.size() ? lines[k] : 0;
    Sym_Oper_Type op;
    std::vector<std::string> notes;
    std::string error;
    // A text that cannot be read is passed over, its error and notes dropped, because this check
    // speaks about the cell alone. An empty result therefore does not mean that each text was
    // readable.
    if (!Read_Operator_Text(texts[k], file, line, op, notes, error)) continue;
    if (Rotation_Keeps_Cell_Metric(op.Rot, c6)) continue;
    const std::string where = Operator_Text_Where(file, line);
    std::string values;
    for (float v : c6) {
      char b[32];
      std::snprintf(b, sizeof b, " %.4f", static_cast<double>(v));
      values += b;
    }
    return "The operator '" + Trimmed_Text(texts[k]) + "'" + (where.empty() ? std::string() : " of " + where) +
           " is no isometry of the cell" + values;
  }
  return {};
}

}  // namespace gemlat
