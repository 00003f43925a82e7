/*
 * Turns symmetry operators into display texts and reads moment operators back from text. The
 * global Hexagonal_Setting picks between tables of 48 cubic and 24 hexagonal entries, and a
 * rotation's number is its position in them, counted from 1. Failures go into the shared symmetry
 * error state: Read_Msym_Text clears and sets it, and Msym_Text_Fault reads it afterwards, so no
 * other symmetry call may come between the two. Both find the phase through Msym_Phase_Comma, so
 * they agree on where the components end.
 */
#include "lib/symmetry/operator_symbols.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace symdetail;

namespace {

// Entry n-1 names rotation n. The second 24 are the first 24 times the inversion, in the same
// order (2x at 2, mx at 26), so the order must not change.
const char* const kSeitzCubic[48] = {
    "1", "2x", "2y", "2z", "3xyz-1", "3xy-z", "3-xyz", "3x-yz", "3xyz", "3x-yz-1", "3xy-z-1", "3-xyz-1",
    "2-xy", "4z", "4z-1", "2xy", "2-yz", "2yz", "4x", "4x-1", "2-xz", "4y-1", "2xz", "4y",
    "-1", "mx", "my", "mz", "-3xyz-1", "-3xy-z", "-3-xyz", "-3x-yz", "-3xyz", "-3x-yz-1", "-3xy-z-1",
    "-3-xyz-1", "m-xy", "-4z", "-4z-1", "mxy", "m-yz", "myz", "-4x", "-4x-1", "m-xz", "-4y-1", "mxz", "-4y"};
// The same layout with an offset of 12: 6z is entry 2 and -6z is entry 14.
const char* const kSeitzHex[24] = {"1",  "6z",  "3z", "2z", "3z-1", "6z-1", "2x",  "21",
                                   "2xy", "22", "2y", "23", "-1",   "-6z",  "-3z", "mz",
                                   "-3z-1", "-6z-1", "mx", "m1", "mxy", "m2", "my", "m3"};
// Every text is three characters wide, which keeps the columns of listed translations aligned. The
// values lie at least 1/24 apart, far more than the 2e-4 matching tolerance, so at most one entry
// fits.
const struct { float v; const char* t; } kFractions[16] = {
    {0.0f, " 0 "}, {0.5f, "1/2"}, {1.0f / 3, "1/3"}, {2.0f / 3, "2/3"}, {0.25f, "1/4"},
    {0.75f, "3/4"}, {1.0f / 6, "1/6"}, {5.0f / 6, "5/6"}, {0.125f, "1/8"}, {0.375f, "3/8"},
    {0.625f, "5/8"}, {0.875f, "7/8"}, {1.0f, "1  "}, {2.0f, "2  "}, {3.0f, "3  "}, {4.0f, "4  "}};

// The match is on the absolute value with the sign written in front, so a matched component takes
// four characters: -0.5 gives "-1/2" and 0.5 gives " 1/2".
std::string Seitz_Translation(const Vec3f& t) {
  std::string s;
  for (float v : t)
    for (const auto& f : kFractions)
      if (std::fabs(f.v - std::fabs(v)) < 2e-4f) {
        s += (v < 0 ? "-" : " ");
        s += f.t;
        break;
      }
  return s;
}

// Puts a 0 where a component is empty, as a zero row of a matrix may leave it. The ends are filled
// first, so for three components one inner gap at most remains: ",," becomes "0,,", then "0,,0",
// then "0,0,0".
std::string Repair(std::string t) {
  t = ftext::Trimmed(t);
  if (!t.empty() && t[0] == ',') t = "0" + t;
  if (!t.empty() && t.back() == ',') t += "0";
  const std::size_t d = t.find(",,");
  if (d != std::string::npos) t.insert(d + 1, "0");
  return No_Blanks(t);
}

// Moment matrices are written by the same routine as rotations, in x, y, z; only the letters are
// changed afterwards.
std::string Uvw(std::string t) {
  for (char& c : t) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
  return t;
}

}  // namespace

std::string Get_Seitz_Symbol(int n, int time, const Vec3f& t) {
  std::string code;
  if (Hexagonal_Setting) {
    if (n >= 1 && n <= 24) code = kSeitzHex[n - 1];
  } else if (n >= 1 && n <= 48) {
    code = kSeitzCubic[n - 1];
  }
  std::string tr;
  for (int i = 0; i < 3; ++i) {
    std::string f = Fraction_Text(t[i]);
    // Each translation component is held to six characters.
    if (f.size() > 6) f.resize(6);
    tr += f + ",";
  }
  tr.pop_back();
  std::string out;
  // Plus signs and blanks are dropped from the whole symbol, so in the cubic setting n = 14 with
  // (1/2,0,1/2) reads "(4z|1/2,0,1/2)".
  for (char c : "(" + code + "|" + tr + ")")
    if (c != '+' && c != ' ') out += c;
  if (time == -1) out += "'";
  return out;
}

std::string Get_Seitz_Xyz_Symbol(int n, const Vec3f& t) {
  std::string head;
  if (!Hexagonal_Setting) {
    // The stored text's first character is skipped; the eight after it hold the cubic operator,
    // while the hexagonal one below needs twelve because of terms such as x-y.
    if (n >= 1 && n <= 48) head = "{" + Cubic_Xyz_Texts()[n - 1].substr(1, 8) + "|";
  } else if (n >= 1 && n <= 24) {
    head = "{" + Hexagonal_Xyz_Texts()[n - 1].substr(1, 12) + "|";
  }
  return head + Seitz_Translation(t) + "}";
}

std::string Get_Shubnikov_Op_Text(const Mat3i& rot, const Mat3i& mrot, const Vec3f& tr,
                                  bool mx_form, int* inv) {
  const std::string t1 = Repair(ftext::Fixed(Get_Symop_Text(rot, tr), 25));
  const std::string t2 = Repair(Uvw(ftext::Fixed(Get_Symop_Text(mrot, Vec3f{}), 25)));
  const int d = Determinant3_I(rot);
  bool same = true;
  // A magnetic moment is an axial vector, so without time reversal its matrix is det(rot) times
  // rot. For the mirror x,y,-z (determinant -1) the moment matrix -u,-v,w gives +1, and u,v,-w
  // gives -1.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) same &= mrot[i][j] == d * rot[i][j];
  if (inv) *inv = same ? 1 : -1;
  if (!mx_form) return "(" + t1 + ";" + t2 + ")";
  std::string t3;
  // Signs and commas pass through unchanged, so "-u,-v,w" becomes "-mx,-my,mz".
  for (char c : t2) t3 += c == 'u' ? "mx" : c == 'v' ? "my" : c == 'w' ? "mz" : std::string(1, c);
  return t1 + " " + t3 + " " + (same ? "+1" : "-1");
}

namespace {

// The last comma of a moment-operator text, the one before its phase: a comma with nothing
// after it, after a number, ends the list, and the phase stands before it.
std::size_t Msym_Phase_Comma(const std::string& text) {
  std::size_t last = text.rfind(',');
  if (last != std::string::npos && last > 0 && ftext::Trimmed(text.substr(last + 1)).empty()) {
    const std::size_t before = text.rfind(',', last - 1);
    const std::string field = before == std::string::npos ? std::string() : text.substr(before + 1, last - before - 1);
    int v = 0;
    // The step back is taken only when the field before the closing comma reads as an integer.
    // "u,v,w,1," therefore yields the comma before 1, while "u,v,w," keeps its last comma and has
    // an empty phase.
    if (!ftext::Trimmed(field).empty() && fortio::Read_List(field, v).ok()) last = before;
  }
  return last;
}

}  // namespace

int Msym_Text_Components(std::string_view text_in) {
  const std::string text(text_in);
  const std::size_t last = Msym_Phase_Comma(text);
  if (last == std::string::npos) return 1;
  // Only commas before the phase comma are counted: "u,v,w,1" has two of them, hence three
  // components.
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(last), ',')) + 1;
}

std::string Msym_Text_Fault(std::string_view text) {
  // An error left by the read takes precedence over the component count.
  if (Symmetry_Error) return std::string(ftext::Trim_Both(Symmetry_Error_Message));
  const int n = Msym_Text_Components(text);
  if (n >= 3) return {};
  const std::string t(text);
  const std::size_t last = Msym_Phase_Comma(t);
  const std::string after = last == std::string::npos ? std::string() : std::string(ftext::Trim_Both(t.substr(last + 1)));
  std::string why = "it gives " + std::to_string(n) + (n == 1 ? " component" : " components") +
                    " before its last comma, where three and the phase after them are read";
  // For "u,v,w" the count is 2 and the quoted text is 'w', which shows the user that the phase is
  // what was left out.
  if (!after.empty()) why += " ('" + ftext::Visible(after) + "' would be taken for the phase)";
  return why;
}

void Read_Msym_Text(std::string_view text_in, Mat3i& mrot, int& phase, bool check, std::string* why) {
  Reset_Symmetry_Error();
  mrot = Mat3i{};
  phase = 0;
  if (why) why->clear();
  const std::string text(text_in);
  const std::size_t last = Msym_Phase_Comma(text);
  std::string ops = last == std::string::npos ? text : text.substr(0, last);
  if (last != std::string::npos) {
    // The phase as a list-directed read of one integer takes it: a repeat count, a text
    // after it; a null, a slash or nothing gives none.
    const std::string ph = text.substr(last + 1);
    // When the list was closed by a comma, the phase text still carries it ("1,"), so only the
    // part before it is read.
    const std::size_t end = ph.find(',');
    int v = 0;
    if (const fortio::Status st = fortio::Read_List(end == std::string::npos ? ph : ph.substr(0, end), v); st.ok())
      phase = v;
    else if (why)
      *why = fortio::List_Failure_Why(st);
  } else if (why) {
    *why = "no comma stands before it";
  }
  ops = ftext::Lower(ops);
  const std::size_t k = ops.find_first_not_of(' ');
  ops = k == std::string::npos ? "" : ops.substr(k);
  std::size_t p = 0;
  // Skips the four-letter keyword and the one character that separates it from the first
  // component. The text was lowered and stripped of leading blanks above so that this test at
  // position 0 holds.
  if (ops.rfind("msym", 0) == 0 || ops.rfind("dsym", 0) == 0) p = 5;
  const std::size_t L = ftext::Trimmed(ops).size();
  for (int c = 0; c < 3; ++c) {
    if (p >= L) {
      Set_Symmetry_Error(" Blank operator field " + ftext::Trimmed(text));
      return;
    }
    int s = 1;
    bool content = false;
    // p moves on only past a separator. When the text ends inside a component, p stays at its
    // start and the next row is read from the same place, which is why Msym_Text_Fault counts
    // components separately.
    std::size_t q = p;
    for (; q < L; ++q) {
      const char ch = ops[q];
      if (ch == ' ') continue;
      if (ch == ',' || ch == '*') {
        p = q + 1;
        break;
      }
      if (ch == 'u' || ch == 'v' || ch == 'w') {
        mrot[c][ch - 'u'] = s;
        // The sign is used up by its letter, so a following letter without a sign counts as plus:
        // "-u+v" fills the row with -1, 1, 0.
        s = 1;
        content = true;
      } else if (ch == '+' || ch == '-') {
        s = ch == '-' ? -1 : 1;
        content = true;
      } else {
        Set_Symmetry_Error(std::string(" Invalid character... ") + ch + " in Sym. Op.");
        return;
      }
    }
    if (!content) {
      Set_Symmetry_Error(" Blank operator field " + ftext::Trimmed(text));
      return;
    }
  }
  // A singular matrix is reported only on request, and the matrix stays filled in either case.
  if (check && Determinant3_I(mrot) == 0) Set_Symmetry_Error(" The above operator is wrong " + ftext::Trimmed(text));
}

void Write_Symop_Info(int lun, int n, const Mat3i& rot, const Vec3f& tr, float mphas, bool moment_line) {
  Reset_Symmetry_Error();
  const bool hex = Hexagonal_Setting;
  // The standard rotations are numbered 1 to 24 for cubic and 25 to 36 for hexagonal axes; the
  // search is limited to the range of the current setting.
  const int n1 = hex ? 25 : 1, n2 = hex ? 36 : 24;
  int m = 0;
  Find_Standard_Rotation(rot, n1, n2, m);
  const std::string op = ftext::Fixed(Get_Symop_Text(rot, tr), 35);
  int p = 0;
  // Turns the signed number into a table position, improper rotations (negative m) taking the
  // second half. Cubic m = 2 gives 2 and m = -2 gives 26; hexagonal m = 25 gives 1 and m = -25
  // gives 13.
  if (m != 0) {
    if (!hex) p = m > 0 ? m : -m + 24;
    else p = m > 0 ? m - 24 : -m - 12;
  }
  // A rotation outside the tables (error set above) is listed with blank table fields.
  std::string sym, kov, xyz, mom;
  if (p > 0) {
    sym = hex ? Hexagonal_Symbol_Texts()[p - 1] : Cubic_Symbol_Texts()[p - 1];
    kov = hex ? Hexagonal_Kovalev_Numbers()[p - 1] : Cubic_Kovalev_Numbers()[p - 1];
    xyz = hex ? Hexagonal_Xyz_Texts()[p - 1].substr(1, 12) : Cubic_Xyz_Texts()[p - 1].substr(1, 8);
    mom = hex ? Hexagonal_Moment_Texts()[p - 1] : Cubic_Moment_Texts()[p - 1].substr(0, 13);
  }
  const std::string seitz = "{" + xyz + "|" + Seitz_Translation(tr) + "}";
  const std::string line = fortio::Format("(i4)", n) + " :: " + ftext::Trimmed(sym) + " :: " + ftext::Trimmed(kov) +
                           " :: " + ftext::Trimmed(op) + " :: " + ftext::Trimmed(seitz);
  units::Write(lun, "(a)", line);
  if (moment_line)
    units::Write(lun, "(a)", "      (" + fortio::Format("(i2)", n) + "): " + ftext::Fixed(mom, hex ? 19 : 13) +
                                 " MPhas: " + fortio::Format("(f12.4)", mphas));
}

std::string Get_Symop_Product_Text(std::string_view text1, std::string_view text2, bool reduce) {
  Mat3i r1{}, r2{};
  Vec3f t1{}, t2{};
  Read_Symop_Text(text1, 1, r1, &t1);
  Read_Symop_Text(text2, 1, r2, &t2);
  // The factors keep their order, since operators do not commute in general.
  const Sym_Oper_Type p = Multiply_Symop_In_Cell(Sym_Oper_Type{r1, t1}, Sym_Oper_Type{r2, t2}, reduce);
  return Get_Symop_Text(p);
}

}  // namespace gemlat
