// Reader and writer of the viewer's structure file.
#include "tools/lumeno/lmv_file.h"

#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/number_rule.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/lumeno/element_defaults.h"
#include "tools/lumeno/vector_quaternion.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumeno {
namespace {

std::string Left_Adjusted(const std::string& s) {
  std::size_t i = s.find_first_not_of(" \t\r");
  if (i == std::string::npos) return "";
  std::string r = s.substr(i);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\r' || r.back() == '\t')) r.pop_back();
  return r;
}

// A number followed by its standard deviation in parentheses reads as the number alone.
void Blank_Parentheses(std::string& t) {
  for (;;) {
    std::size_t a = t.find('('), b = t.find(')');
    if (a == std::string::npos || b == std::string::npos || b < a) return;
    std::fill(t.begin() + static_cast<long>(a), t.begin() + static_cast<long>(b) + 1, ' ');
  }
}

// Blank- or comma-separated words; a double-quoted group is one word.
std::vector<std::string> Words(const std::string& t, std::size_t max_words) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < t.size() && w.size() < max_words) {
    while (i < t.size() && (t[i] == ' ' || t[i] == ',' || t[i] == '\t')) ++i;
    if (i >= t.size()) break;
    std::string word;
    if (t[i] == '"') {
      std::size_t e = t.find('"', i + 1);
      if (e == std::string::npos) e = t.size();
      word = t.substr(i + 1, e - i - 1);
      i = e + 1;
    } else {
      while (i < t.size() && t[i] != ' ' && t[i] != ',' && t[i] != '\t') word += t[i++];
    }
    w.push_back(word.substr(0, 50));
  }
  return w;
}

// A real by the readers' rule: no hexadecimal, no second point, nothing finite beyond a
// 4-byte real.
bool Real(const std::string& w, float& v) {
  double d = 0;
  if (fortio::Read_Real_Token(w, true, d) != fortio::Number_Verdict::Number) return false;
  v = static_cast<float>(d);
  return true;
}

// What the rule says of a word that is no real: "is no number", "is no finite number" or
// "is too large for a 4-byte real".
std::string Not_A_Real(const std::string& w) {
  double d = 0;
  return "'" + ftext::Visible(w) + "' " + std::string(fortio::Number_Verdict_Text(fortio::Read_Real_Token(w, true, d)));
}

// Whether a word stands where a number does: it begins as one (a digit, a sign or a point),
// or is a NaN or an infinity.
bool Number_Like(const std::string& w) {
  if (w.empty()) return false;
  const char c = w[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
         fortio::Number_Form(w) == fortio::Number_Verdict::Not_Finite;
}

bool Integer(const std::string& w, int& v) {
  std::int64_t l = 0;
  if (fortio::Read_Integer_Token(w, l, 4) != fortio::Number_Verdict::Number || l < -1000000 || l > 1000000) return false;
  v = static_cast<int>(l);
  return true;
}

struct Reading {
  Lmv_Model m;
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string error;
  std::string file;                               // named in the words on operators
  std::vector<int> generator_lines, operator_lines;   // the lines of the GENR and SYMM texts
  bool group_given = false, generators_read = false, operators_read = false;
  bool in_block = false, msym_accepted = false;
  bool shubnikov_announced = false, derived_moments = false, spherical = false, grouped = false;
  bool atom_lines_read = false;   // an ATOM line was read: MATOM lines stand for atoms no more
  // The numbers an ATOM line holds after its symbol: x, y, z in the viewer's own file; with
  // Biso, occupancy, moment and charge in a structure file of the library.
  std::size_t atom_values = 7;
  Colour4 colour{0.5f, 0.5f, 0.5f, 1};
  float radius = 1.0f;

  std::string first_word;         // the keyword the current line begins with, upper case

  bool Fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  // A value of the current line refused by the rule for numbers: the line (its number is
  // the count of lines taken) and the token.
  bool Refuse(const std::string& keyword, const std::string& why) {
    return Fail("Line " + std::to_string(next) + ", " + keyword + ": " + why);
  }
  // An operator text of the current line, by the rule of every reader of operator text: a
  // damaged one refuses the file naming its line, a decimal translation is said.
  bool Operator(const std::string& text, gemlat::Sym_Oper_Type& op) {
    // [operator text: lumeno-magnetic]
    std::string why;
    if (!gemlat::Read_Operator_Text(text, file, static_cast<int>(next), op, m.Notes, why)) return Fail(why);
    return true;
  }
  // A line of the keyword whose values the line does not give (why): what is taken instead,
  // said.
  void Note(const std::string& keyword, const std::string& line, const std::string& why, const std::string& taken) {
    if (why.empty()) return;
    m.Notes.push_back("Line " + std::to_string(next) + " (" + ftext::Visible(Left_Adjusted(line)).substr(0, 80) + "), " +
                      keyword + ": " + why + ": " + taken);
  }
};

// n reals from the start of a value text, read list-directed (blanks or commas between
// them, r*v for r of them); false unless all n read. A value that is no number refuses the
// file (the Reading's error) when the line begins with keyword or the value stands as a
// number; one further number after the n, as when a comma parts 1,5, refuses it too on a
// line of the keyword. A value the line does not give (fewer than n, a null, a slash before
// the n-th) leaves the line unread, and why, when given, says which on a line of the
// keyword; a plain word met after a keyword inside a text leaves it unread too.
template <std::size_t N>
bool Reals(Reading& r, const char* keyword, const std::string& t, std::array<float, N>& out, std::string* why = nullptr) {
  const bool own_line = r.first_word == keyword;
  std::array<float, N> v{};
  const fortio::List_Words_Type w = fortio::List_Words(t, N + 1);
  for (std::size_t i = 0; i < N && i < w.words.size(); ++i)
    if (!w.words[i].empty() && !Real(w.words[i], v[i])) {
      if (own_line || Number_Like(w.words[i]))
        r.Refuse(keyword, Not_A_Real(w.words[i]));
      return false;
    }
  fortio::String_Source src(t);
  src.As_File();
  fortio::List_Given given;
  const fortio::Status st = fortio::Read_List_Records(src, std::span<float>(v), given);
  if (!st.ok() || given.First_Missing() < N) {
    if (why && own_line) *why = st.ok() ? fortio::No_Value_Why(given, given.First_Missing()) : fortio::List_Failure_Why(st);
    return false;
  }
  if (own_line && w.words.size() > N && Number_Like(w.words[N]))
    return r.Refuse(keyword, "one value more than its " + std::to_string(N) + ": " + ftext::Visible(Left_Adjusted(t)).substr(0, 80));
  out = v;
  return true;
}

std::string After(const std::string& line, std::size_t pos, std::size_t keyword_length) {
  return pos + keyword_length <= line.size() ? line.substr(pos + keyword_length) : "";
}

// The value text of an object line: cut at 132 characters, parenthesised groups blanked.
std::string Blanked(const std::string& t) {
  std::string v = t.substr(0, 132);
  Blank_Parentheses(v);
  return v;
}

// The first word of a line, upper case: the keyword of the lines where a plain letter
// would match inside names (the K of a propagation vector against a potassium atom).
std::string First_Word(const std::string& up) {
  std::size_t e = up.find_first_of(" ,\t");
  return up.substr(0, e);
}

// A moment given as (modulus, azimuth, polar angle) in degrees, as components along the
// axes of the cell (a, b, c, alpha, beta, gamma): the Cartesian vector (x along a, y in the
// a-b plane) solved for its components on the unit cell axes.
std::array<float, 3> Spherical_To_Cell_Components(const std::array<float, 6>& cell, float modulus, float phi,
                                                 float theta) {
  const double d = 3.14159265358979 / 180.0;
  const double v[3] = {modulus * std::sin(theta * d) * std::cos(phi * d), modulus * std::sin(theta * d) * std::sin(phi * d),
                       modulus * std::cos(theta * d)};
  const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d), sg = std::sin(cell[5] * d);
  const double cy = (ca - cb * cg) / sg, cz = std::sqrt(std::max(0.0, 1 - cb * cb - cy * cy));
  // Columns of the unit axes: (1,0,0), (cg, sg, 0), (cb, cy, cz); upper triangular.
  std::array<float, 3> m{};
  if (cz <= 0 || sg == 0) return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  const double w = v[2] / cz;
  const double u = (v[1] - cy * w) / sg;
  const double t = v[0] - cg * u - cb * w;
  m = {static_cast<float>(t), static_cast<float>(u), static_cast<float>(w)};
  return m;
}

// The moment part of a Shubnikov operator line as a moment-operator text.
std::string Moment_Text_Of(Reading& r, const std::string& op, const std::string& t) {
  if (!r.derived_moments && t.find('u') != std::string::npos) return t + ",0.0";
  if (!r.derived_moments && t.find("mx") != std::string::npos) {
    std::string o;
    for (char c : t) {
      if (c == 'm' || c == ' ') continue;
      o += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
    }
    return o + ",0.0";
  }
  r.derived_moments = true;
  gemlat::Sym_Oper_Type s;
  r.Operator(op, s);
  int theta = 1;
  Integer(t, theta);
  const auto& R = s.Rot;
  const int det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) - R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                  R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
  gemlat::Mat3i m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = det * (theta < 0 ? -1 : 1) * R[i][j];
  std::string o;
  for (char c : gemlat::Get_Symop_Text(m, gemlat::Vec3f{0, 0, 0})) {
    if (c == ' ') continue;
    o += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
  }
  return o + ",0.0";
}

// A Shubnikov operator list: lines "n operator moment-part" up to the first MATOM line.
bool Read_Shubnikov(Reading& r, const std::string& first) {
  std::string cur = first;
  for (;;) {
    std::string l = Left_Adjusted(cur);
    if (!l.empty() && l[0] != '!' && l[0] != '#') {
      const std::size_t bang = l.find('!');
      if (bang != std::string::npos) l = l.substr(0, bang);
      std::string low = ftext::Lower(l);
      std::istringstream in(low);
      std::vector<std::string> w;
      for (std::string x; in >> x;) w.push_back(x);
      if (w.size() >= 3) {
        if (static_cast<int>(r.m.Mag_Symm.size()) >= Max_Operator_Texts)
          return r.Fail("More than " + std::to_string(Max_Operator_Texts) + " magnetic operators");
        r.m.Mag_Symm.push_back(w[1].substr(0, 80));
        gemlat::Sym_Oper_Type op;
        if (!r.Operator(w[1], op)) return false;
        r.m.Mag_Msym.push_back({Moment_Text_Of(r, w[1], w[2])});
        if (!r.error.empty()) return false;
      }
    }
    if (r.next >= r.lines.size()) return true;
    if (r.lines[r.next].find("MATOM") != std::string::npos) return true;
    cur = r.lines[r.next++];
  }
}

bool Read_Skp(Reading& r, const std::string& value, Lmv_Mag_Atom& atom) {
  if (static_cast<int>(atom.Terms.size()) >= Max_Skp_Terms)
    return r.Fail("More than " + std::to_string(Max_Skp_Terms) + " SKP lines for the magnetic atom " +
                  atom.Label);
  auto w = Words(Blanked(value), 9);
  Lmv_Skp s;
  float v[7];
  bool ok = w.size() == 9 && Integer(w[0], s.Ik) && Integer(w[1], s.Ic);
  for (int i = 0; ok && i < 7; ++i) ok = Real(w[static_cast<std::size_t>(i) + 2], v[i]);
  if (!ok) {
    for (std::size_t i = 0; i < w.size() && i < 9; ++i) {
      float x;
      int n;
      if (i < 2 ? !Integer(w[i], n) : !Real(w[i], x))
        return r.Refuse("SKP", "the line of " + atom.Label + ": " + Not_A_Real(w[i]));
    }
    return r.Fail("SKP line of " + atom.Label + " does not read as two integers and seven numbers");
  }
  if (s.Ik < 1 || s.Ik > static_cast<int>(r.m.Kvectors.size()))
    return r.Fail("SKP line of " + atom.Label + ": propagation vector " + std::to_string(s.Ik) +
                  " is not one of the " + std::to_string(r.m.Kvectors.size()) + " read");
  int sets = r.m.Mag_Msym.empty() ? 1 : static_cast<int>(r.m.Mag_Msym.front().size());
  if (s.Ic < 1 || s.Ic > std::max(sets, 1))
    return r.Fail("SKP line of " + atom.Label + ": moment-operator set " + std::to_string(s.Ic) +
                  " is not one of the " + std::to_string(std::max(sets, 1)) + " read");
  s.Re = {v[0], v[1], v[2]};
  s.Im = {v[3], v[4], v[5]};
  if (r.spherical && atom.Terms.empty()) {
    s.Re = Spherical_To_Cell_Components(r.m.Cell, v[0], v[1], v[2]);
    s.Im = Spherical_To_Cell_Components(r.m.Cell, v[3], v[4], v[5]);
  }
  s.Phase = v[6];
  s.Colour = r.colour;
  atom.Terms.push_back(s);
  return true;
}

// Reads a continuation list: the current line and the following ones holding keyword.
// The first line without it is given back to the loop.
bool Read_List(Reading& r, const std::string& line, const std::string& keyword,
               std::vector<std::string>& texts, std::vector<int>* line_numbers = nullptr) {
  std::string cur = line;
  for (;;) {
    std::string up = ftext::Upper(cur);
    std::size_t p = up.find(keyword);
    if (static_cast<int>(texts.size()) >= Max_Operator_Texts)
      return r.Fail("More than " + std::to_string(Max_Operator_Texts) + " " + keyword + " lines");
    texts.push_back(Left_Adjusted(After(cur, p, keyword.size())).substr(0, 80));
    if (line_numbers) line_numbers->push_back(static_cast<int>(r.next));
    if (r.next >= r.lines.size()) return true;
    std::string nl = Left_Adjusted(r.lines[r.next]);
    if (ftext::Upper(nl).find(keyword) == std::string::npos) return true;
    cur = nl;
    ++r.next;
  }
}

bool Read_Kvectors(Reading& r, const std::string& line, const std::string& keyword) {
  std::string cur = line;
  for (;;) {
    std::string up = ftext::Upper(cur);
    std::size_t p = up.find(keyword);
    std::array<float, 3> k{};
    if (static_cast<int>(r.m.Kvectors.size()) >= Max_Kvectors)
      return r.Fail("More than " + std::to_string(Max_Kvectors) + " propagation vectors");
    if (!Reals(r, keyword.c_str(), After(cur, p, keyword.size()), k))
      return r.Fail("Propagation vector does not read: " + cur.substr(0, 80));
    r.m.Kvectors.push_back(k);
    if (r.next >= r.lines.size()) return true;
    std::string nl = Left_Adjusted(r.lines[r.next]);
    if (First_Word(ftext::Upper(nl)) != keyword) return true;
    cur = nl;
    ++r.next;
  }
}

// Label, symbol and position; a position word that is no number refuses the file (the
// Reading's error) on a line of the keyword, or where the word stands as a number.
bool Read_Atom_Words(Reading& r, const char* keyword, const std::string& value, std::string& label,
                     std::string& symbol, std::array<float, 3>& pos) {
  auto w = Words(Blanked(value), 10);
  if (w.size() < 5) return false;
  std::array<float, 3> p{};
  for (std::size_t i = 0; i < 3; ++i)
    if (!Real(w[i + 2], p[i])) {
      if (r.first_word == keyword || Number_Like(w[i + 2]))
        r.Refuse(keyword, Not_A_Real(w[i + 2]));
      return false;
    }
  // The numbers after the symbol, up to the first word that is none (a modifier): more of
  // them than an atom line of the file holds is a line the reading would take for another
  // atom (a decimal comma, 0,3049, parts y into 0 and a z of 3049).
  if (std::string(keyword) == "ATOM") {
    std::size_t values = 0;
    float x = 0;
    while (2 + values < w.size() && Real(w[2 + values], x)) ++values;
    if (values > r.atom_values)
      return r.Refuse(keyword, w[0] + " holds " + std::to_string(values) + " values where an atom line of this file holds " +
                                   (r.atom_values == 3 ? std::string("3 (x, y, z)") : std::to_string(r.atom_values)) +
                                   ": is a decimal comma meant? ('" +
                                   ftext::Visible(Left_Adjusted(value)).substr(0, 80) + "')");
  }
  label = w[0].substr(0, 10);
  symbol = w[1].substr(0, 2);
  pos = p;
  return true;
}

bool Read_Line(Reading& r, const std::string& raw) {
  std::string line = Left_Adjusted(raw.substr(0, 256));
  if (line.empty() || line[0] == '!' || line[0] == '#') return true;
  // A NUL byte is no character of a text: a keyword beside it would be read with what
  // follows it as one word, or take it into a label, and its values passed over. A line of
  // another kind of bytes (no keyword in it) is passed over as any line that holds none.
  if (line.find('\0') != std::string::npos) {
    static const char* const keywords[] = {"CELL", "SPACEG", "SPGR",    "GENR", "SYMM",   "BOX",   "ATOM",  "BOND",
                                           "CONN", "POLY",   "COLOR",   "RADIUS", "SKP",  "KVECT", "MSYM",  "LATTICE",
                                           "VIEW", "ROTXYZ", "ROTAX",   "SPHER", "SCALE", "BKG",   "MAG_STRUCTURE"};
    std::string probe = ftext::Upper(line);
    std::replace(probe.begin(), probe.end(), '\0', ' ');
    for (const char* k : keywords)
      if (probe.find(k) != std::string::npos)
        return r.Fail("Line " + std::to_string(r.next) + " holds a NUL byte at its column " +
                      std::to_string(raw.find('\0') + 1) + ": '" + ftext::Visible(line).substr(0, 80) + "'");
  }
  std::string up = ftext::Upper(line);
  r.first_word = First_Word(up);
  auto at = [&](const char* k) { return up.find(k); };
  auto has = [&](const char* k) { return up.find(k) != std::string::npos; };
  bool hidden = has("NODISPLAY");
  bool has_colour = false;
  if (has("COLOR")) {
    std::size_t p = at("COLOR");
    Colour4 c{};
    if (Reals(r, "COLOR", After(line, p, 5), c)) {
      r.colour = c;
      has_colour = true;
    }
  }
  bool has_radius = false;
  if (has("RADIUS")) {
    std::array<float, 1> v{};
    if (Reals(r, "RADIUS", After(line, at("RADIUS"), 6), v)) {
      r.radius = v[0];
      has_radius = true;
    }
  }
  if (has("MOLECULE")) r.m.Molecule = true;
  if (has("SHUB") || has("U,V,W") || has("MX,MY,MZ")) r.shubnikov_announced = true;
  if (has("SPHERICAL")) r.spherical = true;
  if (has("GROUP")) r.grouped = true;
  if (has("ARROW_DISP")) r.m.Arrow_Disp = true;
  // View keywords, in this order: the last one that reads wins.
  const float deg = 3.14159265358979f / 180.0f;
  if (has("VIEW")) {
    std::array<float, 3> v{};
    if (Reals(r, "VIEW", After(line, at("VIEW"), 4), v)) {
      float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (n > 1e-5f) {
        float th = std::acos(std::clamp(v[2] / n, -1.0f, 1.0f));
        float wx = -v[1] / n, wy = v[0] / n, wn = std::sqrt(wx * wx + wy * wy);
        if (wn > 1e-5f) r.m.View = {std::cos(th / 2), std::sin(th / 2) * wx / wn, std::sin(th / 2) * wy / wn, 0};
      }
    }
  }
  if (has("ROTXYZ")) {
    std::array<float, 3> v{};
    if (Reals(r, "ROTXYZ", After(line, at("ROTXYZ"), 6), v)) {
      Quaternion qx{std::cos(v[0] * deg / 2), std::sin(v[0] * deg / 2), 0, 0};
      Quaternion qy{std::cos(v[1] * deg / 2), 0, std::sin(v[1] * deg / 2), 0};
      Quaternion qz{std::cos(v[2] * deg / 2), 0, 0, std::sin(v[2] * deg / 2)};
      r.m.View = Quaternion_Product(Quaternion_Product(qz, qy), qx);
    }
  }
  if (has("ROTAX")) {
    std::array<float, 4> v{};
    if (Reals(r, "ROTAX", After(line, at("ROTAX"), 5), v)) r.m.View = Quaternion_From_Axis_Angle(v[0], {v[1], v[2], v[3]});
  }
  if (has("SPHER") && !has("SPHERICAL")) {
    std::array<float, 2> v{};
    if (Reals(r, "SPHER", After(line, at("SPHER"), 5), v)) {
      float a = v[0] * deg, b = v[1] * deg;
      float wx = -std::sin(b) * std::sin(a), wy = std::cos(b) * std::sin(a), wn = std::sqrt(wx * wx + wy * wy);
      if (wn > 1e-5f) r.m.View = {std::cos(a / 2), std::sin(a / 2) * wx / wn, std::sin(a / 2) * wy / wn, 0};
    }
  }
  if (has("SPACEG") || has("SPGR")) {
    std::size_t p = has("SPACEG") ? at("SPACEG") + 6 : at("SPGR") + 4;
    r.m.Space_Group = Left_Adjusted(line.substr(std::min(p, line.size()))).substr(0, 80);
    r.group_given = true;
    return true;
  }
  if (has("GENR") && !r.generators_read && !r.group_given) {
    r.m.Generators.clear();
    r.generator_lines.clear();
    if (!Read_List(r, line, "GENR", r.m.Generators, &r.generator_lines)) return false;
    r.m.Space_Group.clear();
    r.generators_read = true;
    return true;
  }
  if (has("SYMM") && !r.operators_read && !r.group_given && !r.in_block) {
    r.m.Operators.clear();
    r.operator_lines.clear();
    if (!Read_List(r, line, "SYMM", r.m.Operators, &r.operator_lines)) return false;
    r.m.Space_Group.clear();
    r.operators_read = true;
    return true;
  }
  // BKG is written with the scene's background but not taken from a file: the viewer
  // keeps the background it has.
  if (has("BOX")) {
    std::array<float, 6> b{};
    std::string why;
    if (Reals(r, "BOX", After(line, at("BOX"), 3), b, &why)) {
      r.m.Box = b;
    } else {
      r.m.Box = {-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
      r.Note("BOX", line, why, "the box -0.15 to 1.15 along each axis is taken");
    }
  }
  if (has("CELL")) {
    std::array<float, 6> c{};
    std::string why;
    if (Reals(r, "CELL", Blanked(After(line, at("CELL"), 4)), c, &why)) {
      r.m.Cell = c;
      r.m.Cell_Hidden = hidden;
      r.m.Cell_Multiple = has("MULTIPLE");
    } else {
      r.m.Cell = {10, 10, 10, 90, 90, 90};
      r.Note("CELL", line, why, "the cell 10 10 10 90 90 90 is taken");
    }
    r.m.Has_Cell = true;
  }
  if (has("ATOM") && !r.in_block) {
    Lmv_Atom a;
    if (Read_Atom_Words(r, "ATOM", After(line, at("ATOM"), 4), a.Label, a.Symbol, a.Position)) {
      if (!has_radius) r.radius = Default_Element_Radius(a.Symbol);
      a.Radius = r.radius;
      a.Hidden = hidden;
      a.Has_Colour = has_colour;
      if (has_colour) a.Colour = r.colour;
      r.m.Atoms.push_back(a);
      r.atom_lines_read = true;
    }
  }
  for (const char* k : {"BOND", "CONN"}) {
    if (!has(k)) continue;
    auto w = Words(After(line, at(k), 4), 4);
    Lmv_Bond b;
    b.Is_Conn = k[0] == 'C';
    if (w.size() == 4)
      for (const std::string& d : {w[2], w[3]}) {
        float x;
        if (!Real(d, x) && (r.first_word == k || Number_Like(d)))
          return r.Refuse(k, "'" + ftext::Visible(d) + "' is no distance");
      }
    if (w.size() == 4 && Real(w[2], b.Dmin) && Real(w[3], b.Dmax)) {
      b.Label1 = w[0].substr(0, b.Is_Conn ? 2 : 10);
      b.Label2 = w[1].substr(0, b.Is_Conn ? 2 : 10);
      if (!has_radius) r.radius = 1.0f;
      b.Radius = r.radius;
      b.Hidden = hidden;
      b.Has_Colour = has_colour;
      if (has_colour) b.Colour = r.colour;
      r.m.Bonds.push_back(b);
    }
  }
  if (has("POLY")) {
    auto w = Words(After(line, at("POLY"), 4), 1);
    if (!w.empty()) {
      Lmv_Poly p;
      p.Label = w[0].substr(0, 10);
      p.Hidden = hidden;
      p.Has_Colour = has_colour;
      if (has_colour) p.Colour = r.colour;
      p.Edge = has("EDGE");
      if (has("EDGECOL")) {
        std::array<float, 3> e{};
        if (Reals(r, "EDGECOL", After(line, at("EDGECOL"), 7), e)) p.Edge_Colour = e;
      }
      p.Edge_Width = r.radius;
      r.m.Polys.push_back(p);
    }
  }
  if (has("MAG_STRUCTURE") || line[0] == '{') r.in_block = true;
  if (has("END_MAG_STRUCTURE") || line[0] == '}') {
    r.in_block = false;
    return true;
  }
  if (!r.in_block) return true;

  std::string first = First_Word(up);
  if (has("LATTICE")) {
    std::string v = Left_Adjusted(After(line, at("LATTICE"), 7));
    if (!v.empty() && v[0] == '-') {
      r.m.Mag_Centric = true;
      v = v.substr(1);
    }
    if (!v.empty()) r.m.Mag_Lattice = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
  }
  if (has("MAGCENT")) r.m.Mag_Centric = true;
  if (first == "K") return Read_Kvectors(r, line, "K");
  if (first == "KVECT") return Read_Kvectors(r, line, "KVECT");
  if (has("SYMM")) {
    if (static_cast<int>(r.m.Mag_Symm.size()) >= Max_Operator_Texts)
      return r.Fail("More than " + std::to_string(Max_Operator_Texts) + " magnetic operators");
    r.m.Mag_Symm.push_back(Left_Adjusted(After(line, at("SYMM"), 4)).substr(0, 80));
    gemlat::Sym_Oper_Type op;
    if (!r.Operator(r.m.Mag_Symm.back(), op)) return false;
    r.m.Mag_Msym.emplace_back();
    r.msym_accepted = true;
    return true;
  }
  if (has("MSYM") && r.msym_accepted && !r.m.Mag_Symm.empty()) {
    std::vector<std::string> sets;
    if (!Read_List(r, line, "MSYM", sets)) return false;
    if (static_cast<int>(sets.size()) > Max_Msym_Sets)
      return r.Fail("More than " + std::to_string(Max_Msym_Sets) + " moment-operator sets");
    // The phase after the third comma of a moment operator is a number by the rule (1.2.3
    // is none), the last part of the text.
    for (std::size_t i = 0; i < sets.size(); ++i) {
      std::vector<std::string> parts(1);
      for (char c : sets[i])
        if (c == ',') parts.emplace_back();
        else if (c != ' ') parts.back() += c;
      double phase = 0;
      if (parts.size() > 4 ||
          (parts.size() == 4 && fortio::Read_Real_Token(parts[3], true, phase) != fortio::Number_Verdict::Number)) {
        r.next -= sets.size() - 1 - i;
        return r.Refuse("MSYM", "the phase of '" + ftext::Visible(sets[i]) + "' is no number");
      }
    }
    r.m.Mag_Msym.back() = sets;
    r.msym_accepted = false;
    return true;
  }
  if (!has("MATOM") && !has("SKP") && r.shubnikov_announced && r.m.Mag_Symm.empty()) return Read_Shubnikov(r, line);
  if (has("MATOM")) {
    Lmv_Mag_Atom a;
    if (!Read_Atom_Words(r, "MATOM", After(line, at("MATOM"), 5), a.Label, a.Symbol, a.Position)) return true;
    if (!r.atom_lines_read) {
      // While the file has given no ATOM line, a magnetic atom is also drawn as an atom.
      Lmv_Atom p;
      p.Label = a.Label;
      p.Symbol = a.Symbol;
      p.Position = a.Position;
      p.Radius = has("RADIUS") ? r.radius : Default_Element_Radius(a.Symbol);
      p.Hidden = has("NODISPLAY");
      p.Has_Colour = has("COLOR");
      if (p.Has_Colour) p.Colour = r.colour;
      r.m.Atoms.push_back(p);
    }
    a.Grouped = r.grouped;
    r.grouped = false;
    a.Envelope = has("ENVELOP");
    a.Edge = has("EDGE");
    a.Radius = r.radius;
    if (has("EDGECOL")) {
      std::array<float, 3> e{};
      if (Reals(r, "EDGECOL", After(line, at("EDGECOL"), 7), e)) a.Edge_Colour = e;
    }
    if (has("ENVELOPCOL")) {
      Colour4 e{};
      if (Reals(r, "ENVELOPCOL", After(line, at("ENVELOPCOL"), 10), e)) {
        a.Envelope_Colour = e;
        a.Has_Envelope_Colour = true;
      }
    }
    a.Hidden = hidden;
    if (has("SCALE")) {
      std::array<float, 1> s{};
      if (Reals(r, "SCALE", After(line, at("SCALE"), 5), s)) a.Scale = s[0];
    }
    if (has("SKP") && !Read_Skp(r, After(line, at("SKP"), 3), a)) return false;
    while (r.next < r.lines.size()) {
      std::string nl = Left_Adjusted(r.lines[r.next]);
      std::string nu = ftext::Upper(nl);
      if (nu.find("SKP") == std::string::npos) break;
      ++r.next;
      if (nu.find("COLOR") != std::string::npos) {
        Colour4 c{};
        if (Reals(r, "COLOR", After(nl, nu.find("COLOR"), 5), c)) r.colour = c;
      }
      if (!Read_Skp(r, After(nl, nu.find("SKP"), 3), a)) return false;
    }
    if (!a.Terms.empty()) r.m.Mag_Atoms.push_back(a);
  }
  return true;
}

}  // namespace

bool Read_Lmv_Text(const std::string& text, Lmv_Model& model, std::string& message, bool viewer_file,
                   const std::string& file) {
  Reading r;
  r.file = file;
  if (viewer_file) r.atom_values = 3;
  r.m.Background = model.Background;
  r.m.Has_Cell = model.Has_Cell;
  r.m.Cell = model.Cell;
  std::istringstream in(text);
  for (std::string l; ftext::Get_Line(in, l);) r.lines.push_back(l);
  while (r.next < r.lines.size()) {
    std::string l = r.lines[r.next++];
    if (!Read_Line(r, l) || !r.error.empty()) {
      message = r.error;
      return false;
    }
  }
  // The group the GENR or SYMM lines give, by the rule of every reader of operator lists.
  if (!r.m.Generators.empty() || !r.m.Operators.empty()) {
    // [operator text: lumeno-genr lumeno-symm]
    const bool generators = !r.m.Generators.empty();
    gemlat::Space_Group_Type g;
    std::string why;
    if (gemlat::Build_Operator_Group(generators ? r.m.Generators : r.m.Operators, generators ? r.generator_lines : r.operator_lines,
                                     file, generators ? gemlat::Operator_List_Kind::Generators : gemlat::Operator_List_Kind::Whole_List,
                                     true, g, r.m.Notes, why) != gemlat::Operator_List_Verdict::Group) {
      message = why;
      return false;
    }
  }
  model = std::move(r.m);
  message.clear();
  return true;
}

bool Read_Lmv_File(const std::string& file_name, Lmv_Model& model, std::string& message) {
  std::string text;
  if (!units::Read_Whole_Text(file_name, text)) {
    message = "Cannot open the file " + file_name;
    return false;
  }
  const std::string ext = ftext::Upper(std::filesystem::path(file_name).extension().string());
  if (Read_Lmv_Text(text, model, message, ext == ".LMV", file_name)) return true;
  if (message.find(file_name) == std::string::npos) message += " (" + file_name + ")";
  return false;
}

namespace {

// A real in w columns with d decimals; one that does not fit takes the width it needs,
// after a blank, so that it stays a separate readable word.
std::string F(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  std::string s = buf;
  if (static_cast<int>(s.size()) > w || (s.size() > 0 && s[0] != ' ' && w > 0)) s = " " + s;
  return s;
}

std::string Padded(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

std::string Hidden_Field(bool h) { return h ? " NODISPLAY" : ""; }

template <std::size_t N>
std::string Fs(const std::array<float, N>& v, int w, int d) {
  std::string s;
  for (float x : v) s += F(x, w, d);
  return s;
}

}  // namespace

std::string Lmv_Text(const Lmv_Model& m) {
  std::ostringstream o;
  o << "BKG" << Fs(m.Background, 7, 3) << '\n';
  if (m.Has_Cell)
    o << "CELL " << Fs(m.Cell, 10, 4) << (m.Cell_Multiple ? " MULTIPLE" : "") << Hidden_Field(m.Cell_Hidden)
      << '\n';
  o << "BOX" << Fs(m.Box, 8, 3) << '\n';
  {
    float angle = 0;
    Vec3 axis{};
    Quaternion_To_Axis_Angle(m.View, angle, axis);
    o << "ROTAX " << F(angle, 9, 3) << Fs(axis, 9, 5) << '\n';
  }
  if (!m.Space_Group.empty()) {
    o << "SPACEG " << m.Space_Group << '\n';
  } else {
    for (const auto& g : m.Generators) o << "GENR " << g << '\n';
    if (m.Generators.empty())
      for (const auto& g : m.Operators) o << "SYMM " << g << '\n';
  }
  for (const auto& a : m.Atoms) {
    o << "ATOM " << Padded(a.Label, 10) << ' ' << Padded(a.Symbol, 2) << Fs(a.Position, 9, 5);
    if (a.Has_Colour) o << " COLOR" << Fs(a.Colour, 6, 3);
    o << " RADIUS" << F(a.Radius, 6, 3) << Hidden_Field(a.Hidden) << '\n';
  }
  for (const auto& b : m.Bonds) {
    o << (b.Is_Conn ? "CONN " : "BOND ") << Padded(b.Label1, 10) << ' ' << Padded(b.Label2, 10)
      << F(b.Dmin, 7, 3) << F(b.Dmax, 7, 3) << " RADIUS" << F(b.Radius, 7, 3);
    if (b.Has_Colour) o << " COLOR" << Fs(b.Colour, 6, 3);
    o << Hidden_Field(b.Hidden) << '\n';
  }
  o << "{\n";
  o << "LATTICE " << (m.Mag_Centric ? "-" : "") << m.Mag_Lattice << '\n';
  for (const auto& k : m.Kvectors) o << "K " << Fs(k, 8, 4) << '\n';
  for (std::size_t i = 0; i < m.Mag_Symm.size(); ++i) {
    o << "SYMM " << m.Mag_Symm[i] << '\n';
    if (i < m.Mag_Msym.size())
      for (const auto& s : m.Mag_Msym[i]) o << "MSYM " << s << '\n';
  }
  for (const auto& a : m.Mag_Atoms) {
    o << "MATOM " << Padded(a.Label, 10) << ' ' << Padded(a.Symbol, 2) << Fs(a.Position, 9, 5) << " SCALE "
      << F(a.Scale, 5, 2) << (a.Grouped ? " GROUP" : "");
    if (a.Envelope) {
      // Without a colour of its own the envelope takes the first term's, half transparent.
      Colour4 e = a.Envelope_Colour;
      if (!a.Has_Envelope_Colour && !a.Terms.empty())
        e = {a.Terms[0].Colour[0], a.Terms[0].Colour[1], a.Terms[0].Colour[2], 0.5f};
      o << " ENVELOP ENVELOPCOL " << Fs(e, 5, 2);
      if (a.Edge)
        o << " EDGE EDGECOL " << Fs(std::array<float, 4>{a.Edge_Colour[0], a.Edge_Colour[1], a.Edge_Colour[2], 1.0f}, 5, 2)
          << " RADIUS " << F(a.Radius, 5, 2);
    }
    o << Hidden_Field(a.Hidden) << '\n';
    for (const auto& s : a.Terms) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " %d %d", s.Ik, s.Ic);
      o << "SKP" << buf << Fs(s.Re, 9, 3) << Fs(s.Im, 9, 3) << F(s.Phase, 9, 3) << " COLOR "
        << Fs(s.Colour, 6, 3) << '\n';
    }
  }
  o << "}\n";
  for (const auto& p : m.Polys) {
    o << "POLY " << Padded(p.Label, 10);
    if (p.Has_Colour) o << " COLOR" << Fs(p.Colour, 6, 3);
    o << Hidden_Field(p.Hidden) << '\n';
  }
  return o.str();
}

bool Write_Lmv_File(const std::string& file_name, const Lmv_Model& model, std::string& message) {
  // Written beside the old file under a name of its own and renamed over it when whole, so a
  // failed save leaves the old file as it was and two saves never share a temporary.
  if (osys::Write_File_Atomically(file_name, Lmv_Text(model))) {
    message.clear();
    return true;
  }
  const bool opened = osys::Last_Error().rfind("Cannot create a temporary", 0) != 0;
  message = std::string(opened ? " Error writing the file " : " Error opening the file ") + file_name.substr(0, 80);
  return false;
}

}  // namespace lumeno
