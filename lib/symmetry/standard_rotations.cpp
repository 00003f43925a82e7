/*
 * Turns 3x3 integer rotation matrices into table numbers and fixed-width texts. Thirty-six proper
 * rotations, 24 cubic followed by 12 hexagonal, are parsed once from triplets, and their negatives
 * supply the improper ones. A lookup searches that table, gets a signed number (negative for a
 * negated entry), converts it to a 1-based list position and uses this to index the text tables.
 * Hexagonal_Setting picks the half searched by the symbol, Kovalev, number and Seitz lookups,
 * while the moment text lookup searches both halves. A failed search sets the symmetry error and
 * gives blanks or 0.
 */
#include "lib/symmetry/standard_rotations.h"

#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"

namespace gemlat {

using namespace symdetail;

// Shared state, read once for the search limits and again when the text table is picked. It must
// not change within a lookup, because a cubic position can reach 48 while the hexagonal tables
// hold 24 entries.
bool Hexagonal_Setting = false;

namespace {

// The order is a contract: entries 0..23 are the cubic rotations and 24..35 the hexagonal ones,
// and the symbol and Kovalev lists below follow it by index. Some triplets stand in both halves,
// such as "-x,-y,z" at 1 and 27, so a rotation's number depends on the range searched.
const char* const kJones[36] = {
    "x,y,z",   "-x,-y,z", "-x,y,-z",  "x,-y,-z",  "z,x,y",    "z,-x,-y",   "-z,-x,y",   "-z,x,-y",
    "y,z,x",   "-y,z,-x", "y,-z,-x",  "-y,-z,x",  "y,x,-z",   "-y,-x,-z",  "y,-x,z",    "-y,x,z",
    "x,z,-y",  "-x,z,y",  "-x,-z,-y", "x,-z,y",   "z,y,-x",   "z,-y,x",    "-z,y,x",    "-z,-y,-x",
    "x,y,z",   "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z",   "y,x,-z",    "x-y,-y,-z",
    "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"};

std::array<Mat3i, 36> Build_Table() {
  std::array<Mat3i, 36> t{};
  for (int k = 0; k < 36; ++k) t[k] = Triplet_Rotation(kJones[k]);
  return t;
}

// Entry i+24 describes the negative of entry i. For example, entry 1 is the twofold axis along z
// (-x,-y,z) and entry 25 the mirror x,y,0 (x,y,-z). Every text is 14 characters wide, the same as
// the blank result of Get_Rotation_Symbol_Text.
const char* const kCubicSymbols[48] = {
    "  1           ", "  2 ( 0, 0, z)", "  2 ( 0, y, 0)", "  2 ( x, 0, 0)", " 3+ ( x, x, x)",
    " 3+ (-x, x,-x)", " 3+ ( x,-x,-x)", " 3+ (-x,-x, x)", " 3- ( x, x, x)", " 3- ( x,-x,-x)",
    " 3- (-x,-x, x)", " 3- (-x, x,-x)", "  2 ( x, x, 0)", "  2 ( x,-x, 0)", " 4- ( 0, 0, z)",
    " 4+ ( 0, 0, z)", " 4- ( x, 0, 0)", "  2 ( 0, y, y)", "  2 ( 0, y,-y)", " 4+ ( x, 0, 0)",
    " 4+ ( 0, y, 0)", "  2 ( x, 0, x)", " 4- ( 0, y, 0)", "  2 (-x, 0, x)",
    " -1           ", "  m ( x, y, 0)", "  m ( x, 0, z)", "  m ( 0, y, z)", "-3+ ( x, x, x)",
    "-3+ (-x, x,-x)", "-3+ ( x,-x,-x)", "-3+ (-x,-x, x)", "-3- ( x, x, x)", "-3- ( x,-x,-x)",
    "-3- (-x,-x, x)", "-3- (-x, x,-x)", "  m ( x,-x, z)", "  m ( x, x, z)", "-4- ( 0, 0, z)",
    "-4+ ( 0, 0, z)", "-4- ( x, 0, 0)", "  m ( x, y,-y)", "  m ( x, y, y)", "-4+ ( x, 0, 0)",
    "-4+ ( 0, y, 0)", "  m (-x, y, x)", "-4- ( 0, y, 0)", "  m ( x, y, x)"};
const char* const kCubicKovalev[48] = {
    " h1", " h4", " h3", " h2", " h9", "h10", "h12", "h11", " h5", " h7", " h6", " h8",
    "h16", "h13", "h15", "h14", "h20", "h18", "h17", "h19", "h24", "h23", "h22", "h21",
    "h25", "h28", "h27", "h26", "h33", "h34", "h36", "h35", "h29", "h31", "h30", "h32",
    "h40", "h37", "h39", "h38", "h44", "h42", "h41", "h43", "h48", "h47", "h46", "h45"};
// Same scheme with an offset of 12: entry 3 is -x,-y,z, and entry 15 is its negative, x,y,-z.
const char* const kHexSymbols[24] = {
    "  1           ", " 3+ ( 0, 0, z)", " 3- ( 0, 0, z)", "  2 ( 0, 0, z)", " 6- ( 0, 0, z)",
    " 6+ ( 0, 0, z)", "  2 ( x, x, 0)", "  2 ( x, 0, 0)", "  2 ( 0, y, 0)", "  2 ( x,-x, 0)",
    "  2 ( x,2x, 0)", "  2 (2x, x, 0)",
    " -1           ", "-3+ ( 0, 0, z)", "-3- ( 0, 0, z)", "  m ( x, y, 0)", "-6- ( 0, 0, z)",
    "-6+ ( 0, 0, z)", "  m ( x,-x, z)", "  m ( x,2x, z)", "  m (2x, x, z)", "  m ( x, x, z)",
    "  m ( x, 0, z)", "  m ( 0, y, z)"};
const char* const kHexKovalev[24] = {" h1", " h3", " h5", " h4", " h6", " h2", "h11", " h9",
                                     " h7", " h8", "h12", "h10", "h13", "h15", "h17", "h16",
                                     "h18", "h14", "h23", "h21", "h19", "h20", "h24", "h22"};

// Cubic form: one signed letter per row.
std::string Cubic_Form(const Mat3i& m, const char* const names[3], std::size_t len) {
  // Traced for the rotation -x,z,y with the names x, y, z: the rows add "-x", " z" and " y",
  // giving "(-x, z, y)", exactly the 10 characters asked for. Only signs are written, which is
  // enough because the cubic entries hold nothing but 0, 1 and -1.
  std::string s = "(";
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      if (m[i][j] != 0) {
        s += (m[i][j] < 0 ? "-" : " ");
        s += names[j];
      }
    if (i < 2) s += ",";
  }
  s += ")";
  return ftext::Fixed(s, len);
}

// Hexagonal form: fields of width w for rows 1 and 2 (w = 4 for x,y and 6 for Mx,My).
std::string Hex_Form(const Mat3i& m, const char* const names[3], std::size_t w, std::size_t len) {
  std::string s = "(";
  const std::size_t nl = std::string(names[0]).size();
  for (int i = 0; i < 2; ++i) {
    std::string f;
    const int a = m[i][0], b = m[i][1];
    // Each branch yields 2*nl+2 characters, which is w for both name sets (4 and 6), so the
    // columns line up. With x and y, a row (1,-1) gives " x-y", (-1,0) gives "-x" and two blanks,
    // and (0,1) gives three blanks and "y".
    if (a != 0 && b != 0) {
      f = std::string(a < 0 ? "-" : " ") + names[0] + (b < 0 ? "-" : "+") + names[1];
    } else if (a != 0) {
      f = std::string(a < 0 ? "-" : " ") + names[0] + std::string(nl + 1, ' ');
    } else {
      f = std::string(nl + 1, ' ') + (b < 0 ? "-" : " ") + names[1];
    }
    s += ftext::Fixed(f, w) + ",";
  }
  // Row 3 is reduced to the sign of its z term, since all hexagonal entries map z to z or -z. The
  // total is 1+5+5+2+1 = 14 characters for x,y,z and 1+7+7+3+1 = 19 for the moment and
  // displacement names.
  s += std::string(m[2][2] < 0 ? "-" : " ") + names[2] + ")";
  return ftext::Fixed(s, len);
}

// The text tables, each made when it is first asked for: a run needs one or two of the ten.
using Cubic_Texts = std::array<std::string, 48>;
using Hex_Texts = std::array<std::string, 24>;
const char* const kXyzNames[3] = {"x", "y", "z"};
const char* const kMomentNames[3] = {"Mx", "My", "Mz"};
const char* const kDisplacementNames[3] = {"Dx", "Dy", "Dz"};

// i is a 0-based list position, 0..47 here and 0..23 in Hex_Rotation; List_Position gives the same
// order counted from 1.
Mat3i Cubic_Rotation(int i) { return i < 24 ? Standard_Rotation_Table[i] : Neg(Standard_Rotation_Table[i - 24]); }
Mat3i Hex_Rotation(int i) { return i < 12 ? Standard_Rotation_Table[24 + i] : Neg(Standard_Rotation_Table[24 + i - 12]); }

template <class F>
Cubic_Texts Cubic_Table(F text) {
  Cubic_Texts t;
  for (int i = 0; i < 48; ++i) t[static_cast<std::size_t>(i)] = text(i);
  return t;
}
template <class F>
Hex_Texts Hex_Table(F text) {
  Hex_Texts t;
  for (int i = 0; i < 24; ++i) t[static_cast<std::size_t>(i)] = text(i);
  return t;
}

// Takes the limits as the caller gave them, before Search clamps them, so only the exact ranges
// 1..24 and 25..36 get a message naming a single group.
void Not_Found(int n1, int n2) {
  std::string m = " Try to re-write your S.O. using a rotational part";
  if (n1 == 1 && n2 == 24)
    m += " identical to a S.O. of the space group P m -3 m";
  else if (n1 == 25 && n2 == 36)
    m += " identical to a S.O. of the space group P 6/m m m";
  else
    m += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  Set_Symmetry_Error(m);
}

int Search(const Mat3i& rot, int n1, int n2) {
  // Clamping keeps the index inside the 36 entries; a range left empty falls through to 0, meaning
  // not found.
  n1 = std::max(n1, 1);
  n2 = std::min(n2, 36);
  // All entries are tried as they stand before any is negated, and the lowest matching number
  // wins. The sign is unambiguous because negating a 3x3 matrix flips its determinant. For
  // example, x,y,-z gives -2 when searched in 1..24 and -28 in 25..36.
  for (int s = 1; s >= -1; s -= 2)
    for (int n = n1; n <= n2; ++n) {
      const Mat3i& e = Standard_Rotation_Table[n - 1];
      bool eq = true;
      for (int i = 0; i < 3 && eq; ++i)
        for (int j = 0; j < 3; ++j)
          if (s * e[i][j] != rot[i][j]) {
            eq = false;
            break;
          }
      if (eq) return s * n;
    }
  return 0;
}

// List position (1-based) of a signed table number in the list of the setting.
int List_Position(int k, bool hex) {
  // The negated entries follow the proper ones. Cubic: -2 becomes 24+2 = 26. Hexagonal: 28 becomes
  // 4 and -28 becomes 28-12 = 16.
  if (!hex) return k > 0 ? k : 24 - k;
  return k > 0 ? k - 24 : -k - 12;
}

}  // namespace

// Filled during static initialisation, whereas the text tables are made at first call and then
// kept. A text function must therefore not be called from another source file's static
// initialiser, which could run before this table is filled.
const std::array<Mat3i, 36> Standard_Rotation_Table = Build_Table();

// The returned reference stays valid until the static objects are destroyed at program exit, so
// callers need not copy the table. The same holds for the nine functions that follow.
const std::array<std::string, 48>& Cubic_Xyz_Texts() {
  static const Cubic_Texts t = Cubic_Table([](int i) { return Cubic_Form(Cubic_Rotation(i), kXyzNames, 10); });
  return t;
}
const std::array<std::string, 24>& Hexagonal_Xyz_Texts() {
  static const Hex_Texts t = Hex_Table([](int i) { return Hex_Form(Hex_Rotation(i), kXyzNames, 4, 14); });
  return t;
}
const std::array<std::string, 48>& Cubic_Symbol_Texts() {
  static const Cubic_Texts t = Cubic_Table([](int i) { return std::string(kCubicSymbols[i]); });
  return t;
}
const std::array<std::string, 24>& Hexagonal_Symbol_Texts() {
  static const Hex_Texts t = Hex_Table([](int i) { return std::string(kHexSymbols[i]); });
  return t;
}
const std::array<std::string, 48>& Cubic_Kovalev_Numbers() {
  static const Cubic_Texts t = Cubic_Table([](int i) { return std::string(kCubicKovalev[i]); });
  return t;
}
const std::array<std::string, 24>& Hexagonal_Kovalev_Numbers() {
  static const Hex_Texts t = Hex_Table([](int i) { return std::string(kHexKovalev[i]); });
  return t;
}
const std::array<std::string, 48>& Cubic_Moment_Texts() {
  static const Cubic_Texts t = Cubic_Table([](int i) { return Cubic_Form(Cubic_Rotation(i), kMomentNames, 19); });
  return t;
}
const std::array<std::string, 24>& Hexagonal_Moment_Texts() {
  static const Hex_Texts t = Hex_Table([](int i) { return Hex_Form(Hex_Rotation(i), kMomentNames, 6, 19); });
  return t;
}
const std::array<std::string, 48>& Cubic_Displacement_Texts() {
  static const Cubic_Texts t = Cubic_Table([](int i) { return Cubic_Form(Cubic_Rotation(i), kDisplacementNames, 19); });
  return t;
}
const std::array<std::string, 24>& Hexagonal_Displacement_Texts() {
  static const Hex_Texts t = Hex_Table([](int i) { return Hex_Form(Hex_Rotation(i), kDisplacementNames, 6, 19); });
  return t;
}

void Find_Standard_Rotation(const Mat3i& rot, int n1, int n2, int& num) {
  // The reset comes first so that a successful search does not leave an earlier failure showing;
  // it also means an error the caller still needs must be read before this call.
  Reset_Symmetry_Error();
  num = Search(rot, n1, n2);
  if (num == 0) Not_Found(n1, n2);
}

int Find_Standard_Rotation(const Mat3i& rot, int n1, int n2) {
  int num = 0;
  Find_Standard_Rotation(rot, n1, n2, num);
  return num;
}

namespace {
// List position of rot among the rotations of the current setting (cubic or hexagonal), 0
// when it is none of them (Find_Standard_Rotation then sets the error).
int Setting_List_Position(const Mat3i& rot) {
  // These exact limits also decide which group Not_Found names in its message.
  const int n1 = Hexagonal_Setting ? 25 : 1, n2 = Hexagonal_Setting ? 36 : 24;
  int k = 0;
  Find_Standard_Rotation(rot, n1, n2, k);
  return k == 0 ? 0 : List_Position(k, Hexagonal_Setting);
}
}  // namespace

std::string Get_Rotation_Symbol_Text(const Mat3i& rot) {
  const int p = Setting_List_Position(rot);
  if (p == 0) return std::string(14, ' ');
  return Hexagonal_Setting ? Hexagonal_Symbol_Texts()[p - 1] : Cubic_Symbol_Texts()[p - 1];
}

std::string Get_Rotation_Kovalev_Text(const Mat3i& rot) {
  const int p = Setting_List_Position(rot);
  // 21 blanks match the normal width: 14 for the symbol, 4 for the arrow and 3 for the Kovalev
  // number.
  if (p == 0) return std::string(21, ' ');
  if (Hexagonal_Setting) return Hexagonal_Symbol_Texts()[p - 1] + " -> " + Hexagonal_Kovalev_Numbers()[p - 1];
  return Cubic_Symbol_Texts()[p - 1] + " -> " + Cubic_Kovalev_Numbers()[p - 1];
}

namespace {
void Not_In_Either_List() {
  Set_Symmetry_Error(" Try to re-write your S.O. using a rotational part"
                     " identical to a S.O. of the space group P m -3 m or P 6/m m m");
}
}  // namespace

int Get_Rotation_Number(const Mat3i& rot, std::string& text) {
  const int p = Setting_List_Position(rot);
  if (p == 0) {
    text = std::string(19, ' ');
    // Set after the search has reported its own error, which names just the group of the current
    // setting; this text names both.
    Not_In_Either_List();
    return 0;
  }
  text = Hexagonal_Setting ? Hexagonal_Moment_Texts()[p - 1] : Cubic_Moment_Texts()[p - 1];
  // The result is the unsigned list position, not the signed table number: -x,-y,z returns 2 in
  // the cubic setting and 4 in the hexagonal one.
  return p;
}

void Get_Rotation_Seitz_Text(const Mat3i& rot, std::string& text) {
  const int p = Setting_List_Position(rot);
  if (p == 0) {
    text = std::string(30, ' ');
    Not_In_Either_List();
    return;
  }
  // This repeats the search, which succeeds again for the same matrix and setting, and the
  // 21-character text is then padded to 30.
  text = Get_Rotation_Kovalev_Text(rot);
  text.resize(30, ' ');
}

std::string Get_Moment_Rotation_Text(const Mat3i& rot) {
  int k = 0;
  // Hexagonal_Setting plays no part here. Rotations present in both halves are found in the cubic
  // one first, so y,x,-z gives 13 and the cubic layout even in the hexagonal setting.
  Find_Standard_Rotation(rot, 1, 36, k);
  if (k == 0) return std::string(19, ' ');
  // The size of the number tells the half: up to 24 is cubic, 25..36 hexagonal. The signed k still
  // goes to List_Position, which needs the sign to reach the negated entries.
  const int a = k < 0 ? -k : k;
  if (a <= 24) return Cubic_Moment_Texts()[List_Position(k, false) - 1];
  return Hexagonal_Moment_Texts()[List_Position(k, true) - 1];
}

}  // namespace gemlat
