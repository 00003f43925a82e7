// Single-item readers of CIF files.
#include "lib/io/cif_items.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/io/cif_support.h"
#include "lib/io/structure_io.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace io_detail;

namespace {

// Exactly one number (with its deviation) in the value text.
bool One_Value(const std::string& text, float& v, float& s) {
  // Blank text is refused before the parser runs. v and s are written only on success, so a
  // caller's own values survive every failure.
  if (ftext::Len_Trim(text) == 0) return false;
  std::array<float, 1> a{}, b{};
  int n = 0;
  Get_Values_Sigma(text, a, b, n);
  if (n != 1 || Strings_Error) return false;
  v = a[0];
  s = b[0];
  return true;
}

// Joins the search for an item with One_Value. The wavelength, pressure, temperature and
// formula-unit readers set their defaults first and overwrite them only when this returns true.
bool Number_Item(std::span<const std::string> lines, int& n_ini, int n_end, const char* item,
                 float& v, float& s) {
  int found = 0;
  const Cif_Lines l = Cif_Prepare(lines, true);
  const std::string text = Cif_Item_Text(l.view, n_ini, n_end, item, found);
  if (found == 0) return false;
  // Moved before the value is read: an item that is present but unreadable still advances n_ini,
  // while the caller keeps its default.
  n_ini = found;
  return One_Value(text, v, s);
}

// A text value: "?", ".", "; ?" and "#" are no value; quotes are removed when present.
std::string Text_Value(std::string t) {
  t = std::string(ftext::Trim(ftext::Adjustl(t)));
  // The markers are compared while any quotes are still on, so a quoted '?' is not taken for a
  // missing value.
  if (t == "; ?" || t == "#" || t == "?" || t == ".") return {};
  bool quoted = false;
  std::string q = Unquoted(t, quoted);
  return quoted ? q : t;
}

}  // namespace

// Values are checked and stored one item at a time. The first bad one sets the Structure_IO error
// and returns, leaving the earlier items in cell6, the defaults in the rest and zeros in std6. The
// error state is not cleared here, so a caller that tests it afterwards must start from a clear
// one.
void Read_Cif_Cell(std::span<const std::string> lines, int& n_ini, int n_end,
                   std::array<float, 6>& cell6, std::array<float, 6>* std6) {
  static constexpr const char* kItems[] = {"_cell_length_a",    "_cell_length_b",
                                           "_cell_length_c",    "_cell_angle_alpha",
                                           "_cell_angle_beta",  "_cell_angle_gamma"};
  cell6 = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  std::array<float, 6> s{};
  if (std6) *std6 = s;
  // All six searches begin at this same line, so the items may stand in any order in the file.
  const int start = n_ini;
  const Cif_Lines l = Cif_Prepare(lines, true);
  for (int k = 0; k < 6; ++k) {
    // An item that is absent keeps the default; one that is present needs a number a cell
    // can have: a positive length, an angle between 0 and 180 degrees.
    int found = 0;
    const std::string text = Cif_Item_Text(l.view, start, n_end, kItems[k], found);
    if (found == 0) continue;
    if (k == 5) n_ini = found;
    const std::vector<std::string> words = Cif_Values(text);
    float v = 0, sv = 0;
    // More than one word is refused as a whole rather than read up to the first number: "5.4 5.5"
    // is not a number here.
    const Cif_Number_Kind kind = words.size() > 1 ? Cif_Number_Kind::Not_A_Number
                                 : words.empty()  ? Cif_Number_Kind::Absent
                                                  : Cif_Number(words[0], v, sv);
    const std::string where = " => " + std::string(kItems[k]) + " (line " + std::to_string(found) + "): ";
    const std::string shown = std::string(ftext::Trim(text)).substr(0, 30);
    if (kind == Cif_Number_Kind::Not_A_Number) {
      Set_Structure_IO_Error(where + "'" + shown + "' is not a number");
      return;
    }
    if (kind != Cif_Number_Kind::Number) {
      Set_Structure_IO_Error(where + "no value" + (shown.empty() ? std::string() : " ('" + shown + "')"));
      return;
    }
    // The negated comparison also catches NaN, which v <= 0 would let through.
    if (k < 3 && !(v > 0.0f)) {
      Set_Structure_IO_Error(where + shown + " is no cell length: it must be positive");
      return;
    }
    // Both bounds are excluded: 0 and 180 are refused, 179.9 is kept.
    if (k >= 3 && !(v > 0.0f && v < 180.0f)) {
      Set_Structure_IO_Error(where + shown + " is no cell angle: it must lie between 0 and 180 degrees");
      return;
    }
    cell6[static_cast<std::size_t>(k)] = v;
    s[static_cast<std::size_t>(k)] = sv;
  }
  // Reached only when no item failed, so the deviations are handed over all together or not at
  // all.
  if (std6) *std6 = s;
}

void Read_Cif_Chemical_Name(std::span<const std::string> lines, int& n_ini, int n_end,
                            std::string& name) {
  Store_Text(name, "");
  int found = 0;
  std::string v = Text_Value(Cif_Item_Text(lines, n_ini, n_end, "_chemical_name_common", found, false));
  // The systematic name is tried not only when the common one is absent but also when it holds
  // just a marker such as "?".
  if (v.empty()) v = Text_Value(Cif_Item_Text(lines, n_ini, n_end, "_chemical_name_systematic", found, false));
  if (found > 0) n_ini = found;
  Store_Text(name, v);
}

void Read_Cif_Chemical_Formula(std::span<const std::string> lines, int& n_ini, int n_end,
                               int& n_elements, std::span<std::string> symbols,
                               std::span<float> numbers) {
  for (std::string& s : symbols) Store_Text(s, "");
  std::fill(numbers.begin(), numbers.end(), 0.0f);
  n_elements = 0;
  int found = 0;
  std::string v = Cif_Item_Text(lines, n_ini, n_end, "_chemical_formula_sum", found);
  if (found == 0) return;
  n_ini = found;
  v = ftext::Adjustl(v);
  // An unknown formula leaves n_elements at 0 although n_ini already points to its line.
  if (v.empty() || v[0] == '?') return;
  bool quoted = false;
  std::string q = Unquoted(v, quoted);
  if (!quoted) q = Cif_Symbol_Value(v);   // an unquoted formula of one word, or the line
  std::vector<std::string> words = Cif_Values(q);
  // Words beyond this limit are dropped without an error, and n_elements counts only those kept.
  const std::size_t room = std::min<std::size_t>({symbols.size(), 15, words.size()});
  auto one_number = [](std::string_view t, float& x) {
    // The first character decides whether the number parser is called at all, so "a2" out of "Ca2"
    // is refused at once. x changes only on success and otherwise keeps the count 1 set by the
    // caller.
    if (t.empty() || std::string_view("0123456789.+-").find(t[0]) == std::string_view::npos) return false;
    std::array<float, 2> r{};
    std::array<int, 2> iv{};
    int n = 0;
    GETNUM(t, r, iv, n);
    if (n == 1 && !Strings_Error) {
      x = r[0];
      return true;
    }
    return false;
  };
  for (std::size_t k = 0; k < room; ++k) {
    // Padding to ten characters keeps the substr calls below within the string; a longer word is
    // cut.
    const std::string w = ftext::Fixed(words[k], 10);
    const std::size_t L = ftext::Len_Trim(w);
    std::string sym;
    float x = 1.0f;
    if (L <= 1) {
      sym = w.substr(0, 1);
    } else if (L == 2) {
      if (one_number(w.substr(1, 1), x)) sym = w.substr(0, 1);
      else sym = w.substr(0, 2), x = 1.0f;
    } else if (one_number(w.substr(1), x)) {
      // The one-letter symbol is tried first: "C12" gives C and 12. For "Ca2" the rest "a2" is no
      // number, so the next branch splits it into Ca and 2.
      sym = w.substr(0, 1);
    } else if (one_number(w.substr(2), x)) {
      sym = w.substr(0, 2);
    } else {
      // No number at either place: "Abc" becomes Ab with a count of 1.
      sym = w.substr(0, 2);
      x = 1.0f;
    }
    Store_Text(symbols[k], sym);
    // numbers may be empty or shorter than symbols; the symbols are stored all the same.
    if (k < numbers.size()) numbers[k] = x;
  }
  n_elements = static_cast<int>(room);
}

void Read_Cif_Hall(std::span<const std::string> lines, int& n_ini, int n_end, std::string& hall) {
  Store_Text(hall, "");
  int found = 0;
  const Cif_Lines l = Cif_Prepare(lines, true);
  std::string v = Cif_Symbol_Value(Cif_Item_Text(l.view, n_ini, n_end, "_symmetry_space_group_name_Hall", found));
  // The second spelling is searched also when the first is present without a usable value.
  if (v.empty()) v = Cif_Symbol_Value(Cif_Item_Text(l.view, n_ini, n_end, "_space_group_name_Hall", found));
  if (found > 0) n_ini = found;
  Store_Text(hall, v);
}

void Read_Cif_Wave(std::span<const std::string> lines, int& n_ini, int n_end, float& lambda) {
  lambda = 0.71073f;
  float v = 0, s = 0;
  // The deviation is read but not passed on.
  if (Number_Item(lines, n_ini, n_end, "_diffrn_radiation_wavelength", v, s)) lambda = v;
}

void Read_Cif_Pressure(std::span<const std::string> lines, int& n_ini, int n_end, float& p,
                       float& sp) {
  p = 0.0f;
  sp = 1.0e-5f;
  float v = 0, s = 0;
  if (Number_Item(lines, n_ini, n_end, "_diffrn_ambient_pressure", v, s)) {
    // Value and deviation take the same factor: 101.325 in the file gives 1.01325e-4.
    p = v * 1.0e-6f;
    sp = s * 1.0e-6f;
  }
}

void Read_Cif_Temp(std::span<const std::string> lines, int& n_ini, int n_end, float& t, float& st) {
  t = 298.0f;
  st = 1.0f;
  float v = 0, s = 0;
  if (Number_Item(lines, n_ini, n_end, "_diffrn_ambient_temperature", v, s)) {
    t = v;
    // Once the temperature is read, its deviation replaces the default 1 as well.
    st = s;
  }
}

void Read_Cif_Z(std::span<const std::string> lines, int& n_ini, int n_end, int& z) {
  z = 0;
  float v = 0, s = 0;
  // The bound keeps the conversion within the range of int, and NaN fails it too, leaving z at 0.
  // A fraction is cut off: 3.9 gives 3.
  if (Number_Item(lines, n_ini, n_end, "_cell_formula_units_Z", v, s) && std::fabs(v) < 1.0e9f)
    z = static_cast<int>(v);
}

void Read_Cif_Symm(std::span<const std::string> lines_in, int& n_ini, int n_end, int& n_ops,
                   std::span<std::string> ops) {
  // The error looked at below is this call's loop's, not one an earlier reading left.
  Reset_Structure_IO_Error();
  for (std::string& o : ops) Store_Text(o, "");
  n_ops = 0;
  const Cif_Lines prepared = Cif_Prepare(lines_in, true);
  const std::span<const std::string> lines = prepared.view;
  int found = 0;
  std::string rest = Cif_Item_Text(lines, n_ini, n_end, "_symmetry_equiv_pos_as_xyz", found, false);
  if (found == 0) rest = Cif_Item_Text(lines, n_ini, n_end, "_space_group_symop_operation_xyz", found, false);
  if (found == 0) return;

  std::vector<std::string> texts;
  int column = 0, ncol = 0, first_value = found + 1;
  // A column still at 0 afterwards means the item is no loop column, and the lines are then read
  // one operator each.
  Cif_Loop_Column(lines, found, n_end, column, ncol, first_value);
  // n_end may lie past the last line; the clamp keeps the index i - 1 below inside lines.
  const int top = std::min(n_end, static_cast<int>(lines.size()));
  if (column > 0) {
    texts = Cif_Loop_Column_Values(lines, first_value, n_end, column, ncol);
  } else {
    // Not in a loop: the value on the item's line and the lines below it up to the next
    // name or reserved word, one operator each (a leading sequence number is dropped).
    if (const std::string v = Cif_Symbol_Value(rest); !v.empty()) texts.push_back(v);
    int i = found + 1;
    for (; i <= top; ++i) {
      const std::string a = ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]);
      if (ftext::Len_Trim(a) == 0) continue;
      if (Is_Cif_Reserved_Start(a)) break;
      if (a[0] == '#' || a[0] == '?') continue;
      std::vector<std::string> v = Cif_Values(a);
      // "3 x,y,z" loses its 3, while a number standing alone on the line is kept because nothing
      // would be left.
      if (v.size() > 1 && v[0].find_first_not_of("0123456789") == std::string::npos) v.erase(v.begin());
      std::string t;
      // An operator written with blanks comes apart into words and is joined again: "2 -x, y, z"
      // ends as "-x, y, z".
      for (const std::string& w : v) t += (t.empty() ? "" : " ") + w;
      if (!t.empty()) texts.push_back(t);
    }
  }
  // After a failed loop nothing is handed over: ops stay blank, n_ops is 0 and n_ini has not
  // moved.
  if (Structure_IO_Error) return;
  n_ini = found;
  for (const std::string& t : texts) {
    // Placeholders take no slot, so the stored operators are contiguous from ops[0]. Operators
    // beyond the size of ops are dropped without an error.
    if (t.empty() || t == "?" || t == ".") continue;
    if (n_ops >= static_cast<int>(ops.size())) break;
    Store_Text(ops[static_cast<std::size_t>(n_ops++)], t);
  }
}

void Read_Cif_Title(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title) {
  Store_Text(title, "");
  int found = 0;
  std::string v = Cif_Item_Text(lines, n_ini, n_end, "_publ_section_title", found);
  if (found == 0) return;
  n_ini = found;
  v = std::string(ftext::Trim(v));
  if (v == "; ?" || v == "#") return;
  if (v.size() < 4) v = ftext::Adjustl(Line_At(lines, found + 2));
  Store_Text(title, Text_Value(v));
}

}  // namespace gemlat
