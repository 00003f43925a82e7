// The CIF structure reader.
#include "lib/io/cif_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/io/cif_items.h"
#include "lib/io/atom_lines.h"
#include "lib/io/cif_support.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace io_detail;

namespace {

// Header of the loop whose names include line `from`: the column of each of `items` (0
// when absent), the number of columns and the first value line. Every name of the loop is
// a column, those above `from` back to its "loop_" line included; names are compared whole
// and in any case. Outside a loop the names from `from` on count while they are one of
// `items` or begin with one of the prefixes.
struct Loop_Header {
  std::vector<int> column;
  int ncol = 0;
  int first_value = 0;
};

Loop_Header Scan_Header(std::span<const std::string> lines, int from, int last,
                        std::span<const char* const> items,
                        std::span<const char* const> prefixes) {
  Loop_Header h;
  h.column.assign(items.size(), 0);
  const int top = std::min(last, static_cast<int>(lines.size()));
  auto adjusted = [&](int i) { return Left_Adjusted_View(lines[static_cast<std::size_t>(i - 1)]); };
  // Back over the names and comments above `from` to the loop's "loop_" line.
  int start = from;
  bool in_loop = false;
  for (int i = from - 1; i >= 1; --i) {
    const std::string_view a = adjusted(i);
    if (ftext::Len_Trim(a) == 0 || a[0] == '#') continue;
    if (a[0] == '_') {
      start = i;
      continue;
    }
    in_loop = Starts_With(a, "loop_", true) && (a.size() == 5 || a[5] == ' ');
    break;
  }
  if (!in_loop) start = from;
  int i = start;
  for (; i <= top; ++i) {
    const std::string_view a = adjusted(i);
    if (ftext::Len_Trim(a) == 0 || a[0] == '#') continue;
    if (a[0] != '_') break;
    // Names in their dot form ("_atom_site.fract_x") or underscore form alike.
    std::string name = ftext::Lower(a.substr(0, a.find(' ')));
    std::replace(name.begin(), name.end(), '.', '_');
    bool known = false;
    for (std::size_t k = 0; k < items.size() && !known; ++k) {
      if (name != ftext::Lower(items[k])) continue;
      h.column[k] = h.ncol + 1;
      known = true;
    }
    bool other = false;
    for (const char* p : prefixes) other = other || Starts_With(name, p, true);
    if (!known && !other && !in_loop) break;
    ++h.ncol;
  }
  h.first_value = i;
  return h;
}

// Records of the loop whose values start on line `from` (Cif_Loop_Records: a text field is
// one value, placeholder lines of "?" are passed over); the result is the line where the
// loop ended, at most `last`.
template <class F>
int Scan_Records(std::span<const std::string> lines, int from, int last, int need, F&& take) {
  const int top = std::min(last, static_cast<int>(lines.size()));
  const int i = Cif_Loop_Records(
      lines, from, last, need, [&](std::vector<std::string>& rec, int line) { take(rec, line); }, false, true);
  return std::min(i, top);
}

// The number of a loop value: false after the error naming the item, the atom and the line
// when the value is no number. A "?" or "." gives the default when there is one, and is
// refused as well when there is none (dflt null).
bool Loop_Number(std::string_view word, const char* item, std::string_view atom, int line, const float* dflt,
                 float& v, float& s) {
  const Cif_Number_Kind k = Cif_Number(word, v, s);
  if (k == Cif_Number_Kind::Number) return true;
  const std::string where = std::string(item) + " of " + std::string(ftext::Trim(atom)).substr(0, 20) + " (line " +
                            std::to_string(line) + ")";
  if (k == Cif_Number_Kind::Not_A_Number) {
    Set_Structure_IO_Error(" => " + where + ": '" + std::string(ftext::Trim(word)).substr(0, 30) + "' is not a number");
    return false;
  }
  s = 0.0f;
  if (dflt) {
    v = *dflt;
    return true;
  }
  v = 0.0f;
  Set_Structure_IO_Error(" => " + where + ": no value ('" + std::string(ftext::Trim(word)) + "')");
  return false;
}

std::string_view Word(const std::vector<std::string>& rec, int column) {
  if (column < 1 || column > static_cast<int>(rec.size())) return {};
  return rec[static_cast<std::size_t>(column - 1)];
}

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// The charge a type symbol carries: the element (one or two letters), then the oxidation
// state as a number and its sign ("Ti4+", "O2-", "Cl1-", "Fe2.5+"), as its sign and a number
// ("O-2") or as a sign alone ("Na+", one charge); what follows it, if anything, is no letter,
// digit, sign or point ("O2-(w)"). 0 when the symbol carries no charge ("Ti", "H2O", "Sn4",
// "dummy", "O--").
float Type_Symbol_Charge(std::string_view type) {
  std::size_t i = 0;
  const std::size_t n = type.size();
  if (n == 0 || !Is_Letter(type[0])) return 0.0f;
  i = (n > 1 && Is_Letter(type[1])) ? 2 : 1;
  auto number = [&](std::size_t& k) {
    const std::size_t from = k;
    while (k < n && Is_Digit(type[k])) ++k;
    if (k > from && k + 1 < n && type[k] == '.' && Is_Digit(type[k + 1]))
      for (++k; k < n && Is_Digit(type[k]);) ++k;
    return k > from ? std::strtof(std::string(type.substr(from, k - from)).c_str(), nullptr) : 1.0f;
  };
  float q = 0.0f;
  if (i < n && (type[i] == '+' || type[i] == '-')) {
    const float sign = type[i] == '+' ? 1.0f : -1.0f;
    ++i;
    q = sign * number(i);
  } else if (i < n && Is_Digit(type[i])) {
    const float size = number(i);
    if (i >= n || (type[i] != '+' && type[i] != '-')) return 0.0f;
    q = type[i] == '+' ? size : -size;
    ++i;
  } else {
    return 0.0f;
  }
  if (i < n && (Is_Letter(type[i]) || Is_Digit(type[i]) || type[i] == '+' || type[i] == '-' || type[i] == '.'))
    return 0.0f;
  return q;
}

// A charge as a user writes it: "+3", "-2", "+2.5".
std::string Charge_Text(float q) {
  char b[32];
  std::snprintf(b, sizeof b, "%+g", static_cast<double>(q));
  return b;
}

// The oxidation numbers the block gives to its atom types (_atom_type_symbol with
// _atom_type_oxidation_number, in a loop or as single items): the symbol in lower case and
// the number. A "?" or "." gives none for its type; a value that is no number is an error
// naming the item, the type and the line.
struct Type_Oxidation {
  std::string symbol;
  float number = 0.0f;
};
std::vector<Type_Oxidation> Read_Type_Oxidation_Numbers(std::span<const std::string> lines, int first, int last) {
  std::vector<Type_Oxidation> out;
  int ox_line = 0, sym_line = 0;
  Cif_Item_Text(lines, first, last, "_atom_type_oxidation_number", ox_line, false);
  if (ox_line == 0) return out;
  const std::string single_symbol = Cif_Item_Text(lines, first, last, "_atom_type_symbol", sym_line);
  if (sym_line == 0) return out;
  auto take = [&](std::string_view symbol, std::string_view word, int line) {
    float v = 0.0f, sv = 0.0f;
    const Cif_Number_Kind k = Cif_Number(word, v, sv);
    if (k == Cif_Number_Kind::Not_A_Number) {
      Loop_Number(word, "_atom_type_oxidation_number", symbol, line, nullptr, v, sv);
      return false;
    }
    if (k != Cif_Number_Kind::Number || symbol.empty()) return true;
    // Both forms of one charge must agree: a symbol with its own oxidation state and another
    // number, or one type given two numbers, is refused rather than one of them guessed.
    const std::string name(ftext::Trim(symbol));
    const std::string where = " => _atom_type_oxidation_number of " + name.substr(0, 20) + " (line " + std::to_string(line) + "): ";
    const float carried = Type_Symbol_Charge(name);
    if (carried != 0.0f && std::fabs(carried - v) > 1.0e-4f) {
      Set_Structure_IO_Error(where + std::string(ftext::Trim(word)).substr(0, 20) +
                             " disagrees with the charge " + Charge_Text(carried) + " its symbol carries");
      return false;
    }
    const std::string low = ftext::Lower(name);
    for (const Type_Oxidation& t : out)
      if (t.symbol == low && std::fabs(t.number - v) > 1.0e-4f) {
        Set_Structure_IO_Error(where + "the type is given two oxidation numbers, " + Charge_Text(t.number) + " and " +
                               Charge_Text(v));
        return false;
      }
    out.push_back({low, v});
    return true;
  };
  int c_ox = 0, n_ox = 0, first_ox = 0, c_sym = 0, n_sym = 0, first_sym = 0;
  Cif_Loop_Column(lines, ox_line, last, c_ox, n_ox, first_ox);
  Cif_Loop_Column(lines, sym_line, last, c_sym, n_sym, first_sym);
  if (c_ox == 0 || c_sym == 0) {
    // Single items: one type; both must be single for the number to be that type's.
    if (c_ox == 0 && c_sym == 0) {
      int line = 0;
      const std::string number = Cif_Item_Text(lines, first, last, "_atom_type_oxidation_number", line);
      const std::vector<std::string> w = Cif_Values(number);
      const std::vector<std::string> sw = Cif_Values(single_symbol);
      if (!w.empty() && !sw.empty()) take(sw.front(), w.front(), line);
    }
    return out;
  }
  if (first_ox != first_sym) return out;   // two loops: the numbers are not the symbols'
  bool bad = false;
  Cif_Loop_Records(lines, first_ox, last, n_ox, [&](std::vector<std::string>& rec, int line) {
    if (!bad) bad = !take(Word(rec, c_sym), Word(rec, c_ox), line);
  });
  return out;
}

constexpr const char* kSite_Items[] = {
    "_atom_site_label",     "_atom_site_type_symbol", "_atom_site_fract_x",
    "_atom_site_fract_y",   "_atom_site_fract_z",     "_atom_site_occupancy",
    "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv"};
constexpr const char* kSite_Prefixes[] = {"_atom_site_", "_oxford_atom_site_"};
constexpr const char* kAniso_Items[] = {
    "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
    "_atom_site_aniso_U_33",  "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
    "_atom_site_aniso_U_23"};
constexpr const char* kAniso_B_Items[] = {
    "_atom_site_aniso_label", "_atom_site_aniso_B_11", "_atom_site_aniso_B_22",
    "_atom_site_aniso_B_33",  "_atom_site_aniso_B_12", "_atom_site_aniso_B_13",
    "_atom_site_aniso_B_23"};
constexpr const char* kAniso_Prefixes[] = {"_atom_site_aniso"};

// The line to read the atoms' loop from: the name _atom_site_fract_x where a loop holds
// it (whatever loops stand before it), else the first line of first..last whose data name
// is one of the _atom_site_ category (in its underscore or dot form, any case) other than
// the _atom_site_aniso_ names of the tensors; 0 when there is none.
int Site_Loop_Line(std::span<const std::string> lines, int first, int last) {
  const int top = std::min(last, static_cast<int>(lines.size()));
  int first_site = 0;
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string_view a = Left_Adjusted_View(lines[static_cast<std::size_t>(i - 1)]);
    if (a.empty() || a[0] != '_') continue;
    std::string name = ftext::Lower(a.substr(0, std::min(a.find(' '), a.find('\t'))));
    std::replace(name.begin(), name.end(), '.', '_');
    if (!name.starts_with("_atom_site_") || name.starts_with("_atom_site_aniso")) continue;
    if (first_site == 0) first_site = i;
    if (name != "_atom_site_fract_x") continue;
    int column = 0, ncol = 0, first_value = 0;
    Cif_Loop_Column(lines, i, last, column, ncol, first_value);
    return column > 0 ? i : first_site;
  }
  return first_site;
}

// Sets the group from a symbol; false when the space-group module could not build it.
bool Try_Symbol(std::string_view symbol, Space_Group_Type& spg) {
  if (ftext::Len_Trim(symbol) == 0) return false;
  Set_SpaceGroup(symbol, spg);
  return !Symmetry_Error && spg.Multiplicity > 0;
}

}  // namespace

int Get_Cif_Block_Range(std::span<const std::string> lines, int count, int block, int& first,
                        int& last) {
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  std::vector<int> starts;
  bool started = false;
  for (int i = 1; i <= count; ++i) {
    const std::string_view a = Left_Adjusted_View(lines[static_cast<std::size_t>(i - 1)]);
    if (!Starts_With(a, "data_", true)) continue;
    if (!started && Starts_With(a, "data_global", true)) continue;
    started = true;
    starts.push_back(i);
    if (static_cast<int>(starts.size()) > kMax_Cif_Blocks) return -1;
  }
  const int nblocks = std::max<int>(1, static_cast<int>(starts.size()));
  if (starts.empty()) starts.push_back(1);
  auto entry = [&](int k) { return k >= 1 && k <= static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(k - 1)] : count; };
  if (block < 1 || block > nblocks) {
    first = last = count;
  } else {
    first = entry(block);
    last = entry(block + 1);
  }
  return nblocks;
}

void Read_Cif_HM(std::span<const std::string> lines, int& n_ini, int n_end, std::string& symbol) {
  Store_Text(symbol, "");
  int found = 0;
  std::string value = Cif_Item_Text(lines, n_ini, n_end, "_symmetry_space_group_name_H-M", found);
  if (Cif_Symbol_Value(value).empty()) value = Cif_Item_Text(lines, n_ini, n_end, "_space_group_name_H-M_alt", found);
  if (found > 0) n_ini = found;
  std::string s = Cif_Symbol_Value(value);
  // Setting suffix: R, H, S, Z, S1, Z1 written after the symbol, with or without a colon.
  const int L = static_cast<int>(s.size());
  if (L >= 1) {
    const char c = ftext::Upper(s[static_cast<std::size_t>(L - 1)]);
    const char p = L >= 2 ? ftext::Upper(s[static_cast<std::size_t>(L - 2)]) : ' ';
    if (c == '1') {
      if (p == 'S' || p == 'Z') s = s.substr(0, static_cast<std::size_t>(L - 2)) + ":1";
    } else if (c == 'S' || c == 'Z') {
      if (p == 'H') s.resize(static_cast<std::size_t>(L - 2));
      else if (p == 'R') s = s.substr(0, static_cast<std::size_t>(L - 2)) + ":R";
      else s.resize(static_cast<std::size_t>(L - 1));
    } else if (c == 'R') {
      if (p == 'H') s.resize(static_cast<std::size_t>(L - 2));
      else if (p != ':') s = s.substr(0, static_cast<std::size_t>(L - 1)) + ":R";
    } else if (c == 'H') {
      s.resize(static_cast<std::size_t>(L - 1));
      if (!s.empty() && s.back() == ':') s.pop_back();
    }
  }
  Store_Text(symbol, ftext::Trim(s));
}

void Read_Cif_Atoms(std::span<const std::string> lines_in, int& n_ini, int n_end, int& n_atoms,
                    Atom_List_Type& atoms) {
  atoms = Atom_List_Type{};
  n_atoms = 0;
  const Cif_Lines prepared = Cif_Prepare(lines_in, true);
  const std::span<const std::string> lines = prepared.view;
  std::vector<Atom_Type> read;

  // The oxidation numbers of the atom types, wherever the block gives them.
  const std::vector<Type_Oxidation> oxidation = Read_Type_Oxidation_Numbers(lines, n_ini, n_end);
  if (Structure_IO_Error) return;
  // The loops of the block stand in any order (the tensors' loop before the atoms' one, as
  // files of mineral databases have it): each is found from the block's start.
  const int block_start = n_ini;
  if (const int found = Site_Loop_Line(lines, n_ini, n_end); found > 0) n_ini = found;
  const Loop_Header h = Scan_Header(lines, n_ini, n_end, kSite_Items, kSite_Prefixes);
  const int c_label = h.column[0], c_type = h.column[1], c_x = h.column[2], c_y = h.column[3],
            c_z = h.column[4], c_occ = h.column[5], c_u = h.column[6], c_b = h.column[7];
  if (c_x == 0 || c_y == 0 || c_z == 0) {
    Set_Structure_IO_Error(" Error reading atoms");
    return;
  }
  bool bad = false;
  n_ini = Scan_Records(lines, h.first_value, n_end, h.ncol, [&](const std::vector<std::string>& rec, int line) {
    if (bad) return;
    static const Atom_Type blank = [] {
      Atom_Type b;
      Init_Atom(b);
      return b;
    }();
    Atom_Type a = blank;
    const std::string_view type = Word(rec, c_type);
    std::string label(Word(rec, c_label));
    if (c_label == 0) label = (c_type ? std::string(type) : std::string("X")) + std::to_string(read.size() + 1);
    ftext::Assign(a.Label, label);
    if (c_type) {
      ftext::Assign(a.Sfac_Symbol, type);
      a.Chem_Symbol = Chemical_Symbol_Of(type);
      // The charge: the oxidation number of the type where the block gives one, else the
      // oxidation state the symbol carries.
      a.Charge = Type_Symbol_Charge(type);
      const std::string low = ftext::Lower(std::string(type));
      for (const Type_Oxidation& t : oxidation)
        if (t.symbol == low) {
          a.Charge = t.number;
          break;
        }
    } else {
      a.Chem_Symbol = Chemical_Symbol_Of(label);
      ftext::Assign(a.Sfac_Symbol, a.Chem_Symbol);
    }
    static constexpr const char* kXyz[] = {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"};
    for (int k = 0; k < 3 && !bad; ++k)
      bad = !Loop_Number(Word(rec, h.column[static_cast<std::size_t>(2 + k)]), kXyz[k], label, line, nullptr, a.X[k],
                         a.X_Std[k]);
    // An unknown or inapplicable occupancy is a full site, an unknown U none given.
    static constexpr float full = 1.0f, none = 0.0f;
    a.Occ = 1.0f;
    a.Occ_Std = 0.0f;
    if (!bad && c_occ) bad = !Loop_Number(Word(rec, c_occ), "_atom_site_occupancy", label, line, &full, a.Occ, a.Occ_Std);
    if (!bad && c_u) {
      float u = 0, su = 0;
      bad = !Loop_Number(Word(rec, c_u), "_atom_site_U_iso_or_equiv", label, line, &none, u, su);
      a.U_Eq = u;
      a.Biso = kEight_Pi2 * u;
      a.Biso_Std = kEight_Pi2 * su;
    } else if (!bad && c_b) {
      bad = !Loop_Number(Word(rec, c_b), "_atom_site_B_iso_or_equiv", label, line, &none, a.Biso, a.Biso_Std);
      a.U_Eq = a.Biso / kEight_Pi2;
    }
    if (bad) return;
    ftext::Assign(a.U_Type, "u_ij");
    read.push_back(std::move(a));
  });
  if (Structure_IO_Error) return;

  int afound = 0;
  Cif_Item_Text(lines, block_start, n_end, "_atom_site_aniso_", afound, false);
  if (afound > 0) {
    // The tensors as U_ij or as B_ij (B = 8 pi^2 U); a loop that gives some of the six
    // components and not all would leave its atoms with a tensor of zeros.
    const auto complete = [](const Loop_Header& h) {
      return std::all_of(h.column.begin(), h.column.end(), [](int c) { return c > 0; });
    };
    const auto some = [](const Loop_Header& h) {
      return std::any_of(h.column.begin() + 1, h.column.end(), [](int c) { return c > 0; });
    };
    const Loop_Header hu = Scan_Header(lines, afound, n_end, kAniso_Items, kAniso_Prefixes);
    const Loop_Header hb = Scan_Header(lines, afound, n_end, kAniso_B_Items, kAniso_Prefixes);
    const bool with_b = !complete(hu) && complete(hb);
    const Loop_Header& ha = with_b ? hb : hu;
    const bool all = complete(ha);
    if (!all && (some(hu) || some(hb))) {
      Set_Structure_IO_Error(" => Loop _atom_site_aniso_ (line " + std::to_string(afound) +
                             "): only some of the six _atom_site_aniso_U_ij (or B_ij) of a tensor");
      return;
    }
    if (all) {
      // Labels in reading order: the first atom of each label, and of each first four
      // characters of a label.
      std::unordered_map<std::string_view, std::size_t> by_label, by_four;
      by_label.reserve(read.size());
      by_four.reserve(read.size());
      for (std::size_t k = 0; k < read.size(); ++k) {
        const std::string_view l = read[k].Label;
        by_label.emplace(l, k);
        by_four.emplace(l.substr(0, 4), k);
      }
      const int atoms_end = n_ini;
      n_ini = Scan_Records(lines, ha.first_value, n_end, ha.ncol, [&](const std::vector<std::string>& rec, int line) {
        if (bad) return;
        const std::string label = ftext::Fixed(Word(rec, ha.column[0]), 20);
        // The atom of that label; failing that, the first whose label agrees on its first
        // four characters.
        Atom_Type* target = nullptr;
        if (auto it = by_label.find(std::string_view(label)); it != by_label.end()) target = &read[it->second];
        else if (auto i4 = by_four.find(std::string_view(label).substr(0, 4)); i4 != by_four.end()) target = &read[i4->second];
        // A tensor of no atom of the file would be lost: the file is refused instead.
        if (!target) {
          Set_Structure_IO_Error(" => Loop _atom_site_aniso_label (line " + std::to_string(line) + "): '" +
                                 std::string(ftext::Trim(label)) + "' names no atom of the _atom_site_ loop");
          bad = true;
          return;
        }
        const char* const* names = with_b ? kAniso_B_Items : kAniso_Items;
        Tensor6 u{}, su{};
        for (int k = 0; k < 6 && !bad; ++k)
          bad = !Loop_Number(Word(rec, ha.column[static_cast<std::size_t>(1 + k)]), names[1 + k], label, line, nullptr,
                             u[k], su[k]);
        if (bad) return;
        target->U = u;
        target->U_Std = su;
        ftext::Assign(target->U_Type, with_b ? "b_ij" : "u_ij");
        ftext::Assign(target->Th_Type, "aniso");
        target->Biso = 0.0f;
        target->Biso_Std = 0.0f;
      });
      if (Structure_IO_Error) return;
      n_ini = std::max(n_ini, atoms_end);
    }
  }

  n_atoms = static_cast<int>(read.size());
  if (n_atoms > 0) {
    atoms.Atoms = std::move(read);
    atoms.N_Atoms = n_atoms;
    atoms.Allocated = true;
  }
}

void Read_Cif_Structure(std::span<const std::string> lines_in, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, std::optional<char> frame,
                        std::optional<int> phase) {
  Clear_Structure_IO_Notes();
  Init_Space_Group(spg);
  atoms = Atom_List_Type{};
  count = std::clamp(count, 0, static_cast<int>(lines_in.size()));
  const Cif_Lines prepared = Cif_Prepare(lines_in.first(static_cast<std::size_t>(count)), true);
  const std::span<const std::string> lines = prepared.view;

  int first = 1, last = count;
  if (Get_Cif_Block_Range(lines, count, phase.value_or(1), first, last) < 0) {
    Set_Structure_IO_Error(" => Too many phases in this file ");
    return;
  }
  // An item given twice (one of them would be taken without a word) or a text field left
  // open (it hides the lines after it) refuses the block.
  if (const std::string fault = Cif_Block_Fault(lines_in.first(static_cast<std::size_t>(count)), first, last);
      !fault.empty()) {
    Set_Structure_IO_Error(fault);
    return;
  }

  std::array<float, 6> c6{}, s6{};
  int n_ini = first;
  Read_Cif_Cell(lines, n_ini, last, c6, &s6);
  if (Structure_IO_Error) return;
  const Vec3f ls{s6[0], s6[1], s6[2]}, as{s6[3], s6[4], s6[5]};
  Set_Cell_From_Params({c6[0], c6[1], c6[2]}, {c6[3], c6[4], c6[5]}, cell, frame ? frame : 'A', &ls, &as);

  int n_atoms = 0;
  n_ini = first;
  Read_Cif_Atoms(lines, n_ini, last, n_atoms, atoms);
  if (Structure_IO_Error) return;
  // A block without any cell length holds no structure: it is refused rather than read in a
  // cell of 1 A; nor does a block that lacks one of the three lengths, or gives it no
  // positive number, since that edge would be read as 1 A.
  int cell_line = 0;
  Cif_Item_Text(lines, first, last, "_cell_length_", cell_line, false);
  if (cell_line == 0) {
    Set_Structure_IO_Error(" => No cell in this file: no _cell_length_a, _cell_length_b or _cell_length_c item");
    return;
  }
  std::string missing;
  for (const char* item : {"_cell_length_a", "_cell_length_b", "_cell_length_c"}) {
    int line = 0;
    const std::string text = Cif_Item_Text(lines, first, last, item, line);
    std::array<float, 1> v{}, sv{};
    int n = 0;
    Reset_Strings_Error();
    if (line != 0 && ftext::Len_Trim(text) != 0) Get_Values_Sigma(text, v, sv, n);
    const bool read = line != 0 && n == 1 && !Strings_Error && v[0] > 0.0f;
    Reset_Strings_Error();
    if (!read) missing += std::string(missing.empty() ? "" : ", ") + item;
  }
  if (!missing.empty()) {
    Set_Structure_IO_Error(" => No full cell in this file: no positive value for " + missing);
    return;
  }

  std::string hm;
  n_ini = first;
  Read_Cif_HM(lines, n_ini, last, hm);
  std::string hall;
  n_ini = first;
  Read_Cif_Hall(lines, n_ini, last, hall);

  // Operators listed in the file make the group; a symbol makes it only when it gives the
  // same operators (its setting and names are then kept), or when the file lists none.
  std::vector<std::string> ops(kMax_Cif_Operators, std::string(60, ' '));
  int nops = 0;
  n_ini = first;
  Read_Cif_Symm(lines, n_ini, last, nops, ops);
  const std::span<const std::string> listed = std::span<const std::string>(ops).first(static_cast<std::size_t>(nops));
  std::string symbol = hm;
  bool built = Try_Symbol(hm, spg);
  if (!built) {
    symbol = hall;
    built = Try_Symbol(hall, spg);
  }
  if (nops > 0) {
    // [operator text: cif]
    Space_Group_Type from_ops;
    const std::vector<int> op_lines = Operator_Text_Lines(listed, lines, n_ini);
    // Operators that make no group, or that do not keep the cell, are refused, whatever
    // symbol the file gives besides.
    if (!Structure_Operator_Group(listed, op_lines, Operator_List_Kind::Generators, false, cell, from_ops)) return;
    if (!(built && Same_Operator_Set(spg, from_ops))) {
      if (built)
        Add_Structure_IO_Note(" => The symbol '" + std::string(ftext::Trim(symbol)) +
                              "' does not give the operators listed in the file: the group is built from the " +
                              std::to_string(nops) + " operators of the file");
      spg = std::move(from_ops);
      built = true;
    }
  }
  if (!built) {
    if (hm.empty() && hall.empty()) {
      Set_Structure_IO_Error(" => No Space Group/No Symmetry information in this file ");
      return;
    }
    // A symbol was given but could not be built: the space-group module says why.
    Try_Symbol(hm.empty() ? hall : hm, spg);
  }

  const int general = std::max(1, spg.Multiplicity);
  for (Atom_Type& a : atoms.Atoms) {
    a.Mult = io_detail::Site_Multiplicity(a.X, spg);
    // The file's occupancy is the site's; the model's is its share of the general position,
    // and so is its deviation.
    const float f = static_cast<float>(a.Mult) / static_cast<float>(general);
    const float q = a.Occ * f;
    a.Occ = q < 1.0e-5f ? f : q;
    a.Occ_Std *= f;
    if (a.Th_Type == "aniso") {
      Convert_Atom_Tensor_To_Beta(a, cell);
    } else {
      a.Biso = kEight_Pi2 * a.U_Eq;
      ftext::Assign(a.Th_Type, "isotr");
    }
  }
}

}  // namespace gemlat
