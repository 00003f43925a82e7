#include "lib/magnetic/magnetic_cif.h"

#include <filesystem>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "lib/io/cif_support.h"
#include "lib/io/structure_io.h"
#include "lib/magnetic/magnetic_completion.h"
#include "lib/magnetic/magnetic_conversions.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/scattering_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

constexpr float kEight_Pi2 = 78.95683f;
constexpr std::size_t kMax_Rows = 384;      // operator, centring, atom and moment rows
constexpr std::size_t kMax_Small_Rows = 48; // the other loops

std::string Tr(std::string_view s) { return std::string(ftext::Trim(s)); }
bool Has(std::string_view s, std::string_view x) { return s.find(x) != std::string_view::npos; }

// A text value without its enclosing quotes (a value written without quotes is kept whole).
std::string Unquote(std::string_view v) {
  std::string s = Tr(ftext::Adjustl(v));
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  if (!s.empty() && (s.front() == '\'' || s.front() == '"')) return s.substr(1);
  return s;
}

// Words of a row (a double- or single-quoted group is one word without its quotes).
std::vector<std::string> Words(std::string_view row, std::size_t max_words = 64) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < row.size() && w.size() < max_words) {
    while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
    if (i >= row.size()) break;
    const char q = row[i];
    if (q == '"' || q == '\'') {
      // A closing quote counts when a blank or the end of the row follows it.
      std::size_t j = i + 1;
      while (j < row.size() && !(row[j] == q && (j + 1 == row.size() || row[j + 1] == ' ' || row[j + 1] == '\t'))) ++j;
      w.emplace_back(row.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j < row.size() && row[j] != ' ' && row[j] != '\t') ++j;
      w.emplace_back(row.substr(i, j - i));
      i = j;
    }
  }
  return w;
}

bool Value_Sigma(std::string_view text, float& v, float& s) {
  std::array<float, 1> vals{}, sig{};
  int n = 0;
  Get_Values_Sigma(text, vals, sig, n);
  if (Strings_Error || n < 1) return false;
  v = vals[0];
  s = sig[0];
  return true;
}

// The number of a row value; "?" and "." give the default when there is one. False for a
// value that is no number, or that is unknown where no default stands.
bool Row_Number(std::string_view word, const float* dflt, float& v, float& s) {
  using io_detail::Cif_Number_Kind;
  const Cif_Number_Kind k = io_detail::Cif_Number(word, v, s);
  if (k == Cif_Number_Kind::Number) return true;
  if (dflt && (k == Cif_Number_Kind::Unknown || k == Cif_Number_Kind::Inapplicable || k == Cif_Number_Kind::Absent)) {
    v = *dflt;
    s = 0.0f;
    return true;
  }
  return false;
}

// "x,-y,z" in a moment text "mx,-my,mz".
std::string Moment_Text_Of(const Mat3i& m) {
  std::string out;
  for (char c : Get_Symop_Text(m, Vec3f{0, 0, 0})) {
    if (c == 'x' || c == 'y' || c == 'z') out += 'm';
    out += c;
  }
  return out;
}

// The values of a record as the loops count them: blank-separated words, a quoted word
// running to its closing quote followed by a blank, a bracketed vector "[1/2 0 0]" one
// value, "#" starting a comment. Each value is given by its first and one-past-last column.
std::vector<std::pair<std::size_t, std::size_t>> Value_Spans(std::string_view row) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t i = 0;
  auto blank = [&](std::size_t k) { return k >= row.size() || row[k] == ' ' || row[k] == '\t'; };
  while (i < row.size()) {
    while (i < row.size() && blank(i)) ++i;
    if (i >= row.size() || row[i] == '#') break;
    const char q = row[i];
    std::size_t j = i + 1;
    if (q == '"' || q == '\'') {
      while (j < row.size() && !(row[j] == q && blank(j + 1))) ++j;
      ++j;
    } else if (q == '[') {
      while (j < row.size() && row[j] != ']') ++j;
      while (j < row.size() && !blank(j)) ++j;
    } else {
      while (j < row.size() && !blank(j)) ++j;
    }
    j = std::min(j, row.size());
    spans.emplace_back(i, j);
    i = j;
  }
  return spans;
}

// One component of a propagation vector: a decimal or an integer, optionally over an
// integer ("1/2", "-0.25", "+1/3"), or a decimal with its deviation in parentheses.
bool Vector_Component(std::string_view t, float& v) {
  std::size_t i = 0;
  const bool minus = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) ++i;
  double num = 0, scale = 1;
  int digits = 0;
  bool point = false;
  for (; i < t.size() && ((t[i] >= '0' && t[i] <= '9') || (t[i] == '.' && !point)); ++i) {
    if (t[i] == '.') {
      point = true;
      continue;
    }
    if (++digits > 12) return false;
    num = num * 10 + (t[i] - '0');
    if (point) scale *= 10;
  }
  if (digits == 0) return false;
  double value = num / scale;
  if (i < t.size() && t[i] == '/' && !point) {
    double den = 0;
    int dd = 0;
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (++dd > 9) return false;
      den = den * 10 + (t[i] - '0');
    }
    if (dd == 0 || den == 0) return false;
    value /= den;
  } else if (i < t.size() && t[i] == '(' && point) {
    std::size_t j = i + 1;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    if (j == i + 1 || j >= t.size() || t[j] != ')') return false;
    i = j + 1;
  }
  if (i != t.size()) return false;
  v = static_cast<float>(minus ? -value : value);
  return true;
}

// A propagation vector as published files write it: "[1/2,0,0]", "[1/2 0 0]", "1/2,0,0"
// or "1/2 0 0", quoted or not; false for anything else.
bool Read_Propagation_Vector(std::string text, Vec3f& k) {
  text = Tr(ftext::Adjustl(text));
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
    text = Tr(ftext::Adjustl(text.substr(1, text.size() - 2)));
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']') return false;
    text = text.substr(1, text.size() - 2);
  }
  std::vector<std::string> parts;
  std::string cur;
  bool comma = false;   // a comma since the last component
  for (const char c : text + " ") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!cur.empty()) {
        parts.push_back(cur);
        cur.clear();
        comma = false;
      }
      if (c == ',') {
        if (comma || parts.empty()) return false;   // an empty component
        comma = true;
      }
    } else {
      cur += c;
    }
  }
  if (comma || parts.size() != 3) return false;
  for (int i = 0; i < 3; ++i)
    if (!Vector_Component(parts[static_cast<std::size_t>(i)], k[i])) return false;
  return true;
}

struct Tables {
  std::vector<std::string> ops, cen, atoms, moments, constraints, types, kvecs, irreps;
  std::vector<int> kvec_lines;   // the file line of each propagation vector
  std::vector<int> atom_lines, moment_lines, constraint_lines;   // ... of each atom, moment and constraint row
};

struct Columns {
  int type = 0, x = 0, y = 0, z = 0, u = 0, b = 0, occ = 0, mult = 0, wyck = 0;
};

struct Irrep_Columns {
  int dim = 0, small = 0, direction = 0, action = 0, modes = 0, presence = 0;
};

}  // namespace

void Read_Magnetic_Cif_Lines(std::span<const std::string> in, std::string_view filename, Cell_Type& cell,
                             Magnetic_Space_Group_Type& group, Magnetic_Atom_List_Type& atoms) {
  Reset_Magnetic_Error();
  Clear_Structure_IO_Notes();
  Init_Magnetic_Space_Group(group);
  atoms = Magnetic_Atom_List_Type{};
  std::vector<std::string> lines(in.begin(), in.end());
  for (std::string& l : lines) {
    for (char& c : l)
      if (c == '\t') c = ' ';
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  const int n = static_cast<int>(lines.size());
  // An item given twice (the last one would be taken without a word) or a text field left
  // open refuses the file.
  if (const std::string fault = io_detail::Cif_Block_Fault(lines, 1, n); !fault.empty()) {
    Set_Magnetic_Error(fault);
    return;
  }
  // The insides of text fields (";" ... ";") are no items, loops or values: they are masked
  // as comment lines, the opening line marked as one value of a loop ("#;").
  lines = io_detail::Cif_Prepared_Lines(lines, true);
  Vec3f len{}, ang{}, len_s{}, ang_s{};
  Tables tb;
  Columns col;
  Irrep_Columns icol;
  bool symmform = false, no_moment_centring = false;
  std::array<bool, 3> angle_given{};
  int count_a = 0, count_b = 0;

  auto skip = [&](int i) { return lines[i].empty() || lines[i][0] == '!' || lines[i][0] == '#' || ftext::Len_Trim(lines[i]) == 0; };
  // Lines are read whole; a short one is blank-padded to the working length.
  auto as_written = [&](int i) { return io_detail::Padded(ftext::Adjustl(lines[i]), kWorking_Line_Len); };
  auto lower = [&](int i) { return ftext::Lower(as_written(i)); };
  auto name_of = [&](int i) {
    const std::string l = lower(i);
    return l.substr(0, l.find(' '));
  };
  // The number of names of the loop whose first name is on line h.
  auto loop_names = [&](int h) {
    int count = 0;
    for (int i = h; i < n; ++i) {
      const std::string a = ftext::Adjustl(lines[i]);
      if (ftext::Len_Trim(a) == 0 || a[0] == '#') continue;
      if (a[0] != '_') break;
      ++count;
    }
    return count;
  };
  // Records of a loop from line first on, up to the next item, loop, block or the end of
  // the file (blank lines and comment lines are white space): a record is complete once it
  // holds a value for each of the loop's ncol names, however many lines it takes and
  // wherever its lines break (its values are joined with a blank; the values after the
  // last of a record on the same line begin the next record). Values that do not make a
  // whole number of records are an error naming the loop and the line. at, when given,
  // receives the line (1-based) where each record begins. A propagation vector written
  // without brackets ("k1 1/2 0 0") is one value over several words: in its loop
  // (whole_lines) a line that completes a record gives all its words to it. A centring row
  // given twice is taken once (dedupe).
  auto rows = [&](int first, std::vector<std::string>& table, std::size_t cap, int ncol,
                  std::vector<int>* at = nullptr, bool whole_lines = false) {
    int i = first;
    std::string record;
    int values = 0, start = 0;
    const std::size_t need = static_cast<std::size_t>(std::max(ncol, 1));
    auto put = [&] {
      if (table.size() < cap) {
        table.push_back(io_detail::Padded(record, kWorking_Line_Len));
        if (at) at->push_back(start);
      } else if (!Mag_Error) {
        // Rows past the table would be lost: the file is refused instead.
        Set_Magnetic_Error(" Error reading the loop " + io_detail::Cif_Loop_Name(lines, first) + ": more than " +
                           std::to_string(cap) + " rows (line " + std::to_string(start) + ")");
      }
      record.clear();
      values = 0;
    };
    for (; i < n; ++i) {
      if (ftext::Len_Trim(lines[i]) == 0) continue;
      const std::string a = ftext::Adjustl(lines[i]);
      if (io_detail::Is_Text_Field_Start(a)) {
        // A text field is one value of the record, its text unknown to the loop's columns.
        if (values == 0) start = i + 1;
        record += (record.empty() ? "" : " ") + std::string("?");
        if (++values >= static_cast<int>(need)) put();
        continue;
      }
      if (a[0] == '#') continue;
      if (io_detail::Is_Cif_Reserved_Start(a)) break;
      const auto spans = Value_Spans(a);
      for (std::size_t v = 0; v < spans.size(); ++v) {
        if (values == 0) start = i + 1;
        if (whole_lines) {
          record += (record.empty() ? "" : " ") + a.substr(spans[v].first);
          values += static_cast<int>(spans.size() - v);
          if (values >= static_cast<int>(need)) put();
          break;
        }
        record += (record.empty() ? "" : " ") + a.substr(spans[v].first, spans[v].second - spans[v].first);
        if (++values >= static_cast<int>(need)) put();
      }
    }
    if (!record.empty() && !Mag_Error)
      Set_Magnetic_Error(" Error reading the loop " + io_detail::Cif_Loop_Name(lines, first) +
                         ": its values are not a whole number of records of " + std::to_string(need) +
                         "; the record of line " + std::to_string(start) + " has " + std::to_string(values));
    return i;   // first line not consumed
  };
  auto fail = [&](const std::string& m) {
    Set_Magnetic_Error(m);
  };

  for (int i = 0; i < n; ++i) {
    if (Mag_Error) return;
    if (skip(i)) continue;
    const std::string w = as_written(i);
    const std::string item = name_of(i);
    const std::size_t sp = w.find(' ');
    std::string value = sp == std::string::npos ? std::string() : Tr(ftext::Adjustl(w.substr(sp)));
    // The value of an item may stand on a later line, after blank and comment lines.
    for (int j = i + 1; value.empty() && item.size() > 1 && item[0] == '_' && j < n; ++j) {
      if (skip(j)) continue;
      const std::string next = ftext::Adjustl(lines[j]);
      if (!io_detail::Is_Cif_Reserved_Start(next) && next[0] != ';') value = Tr(io_detail::Padded(next, kWorking_Line_Len));
      break;
    }
    const std::string lvalue = ftext::Lower(value);
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* nm : names)
        if (item == nm) return true;
      return false;
    };
    auto cell_value = [&](float& v, float& s, const char* what) {
      const auto words = io_detail::Cif_Values(lvalue);
      if (!Row_Number(words.size() == 1 ? words[0] : lvalue, nullptr, v, s)) {
        const std::string shown = "'" + Tr(value).substr(0, 30) + "'";
        Value_Sigma(lvalue, v, s);   // the text module's reason, when it has one
        const std::string why = value == "?" || value == "." || value.empty() ? "no value " + shown
                                : Strings_Error                              ? Tr(Strings_Error_Message)
                                                                             : shown + " is not a number";
        fail(std::string(" Error reading the magnetic unit cell parameter '") + what + "' -> " + why);
        return false;
      }
      return true;
    };
    if (is({"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
      const std::string v = ftext::Lower(Unquote(value));
      if (!v.empty() && v[0] == 'y') group.Standard_Setting = true;
    } else if (is({"_parent_space_group.name_h-m", "_parent_space_group_name_h-m"})) {
      group.Parent_Symbol = ftext::Fixed(Unquote(value.substr(0, 40)), 20);
    } else if (is({"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
      int pn = 0;
      if (!Read_Integer(lvalue, pn)) {
        // Its line and why, after the message: a null, a slash or a word give no number.
        const fortio::Status st = fortio::Read_List_Each(lvalue, pn);
        return fail(" Error reading the number of the parent space group (line " + std::to_string(i + 1) + " of " +
                    std::filesystem::path(Tr(filename)).filename().string() + ": " +
                    (Tr(lvalue).empty() ? std::string("it ends before value 1") : fortio::List_Failure_Why(st)) + ")");
      }
      group.Parent_Number = pn;
    } else if (is({"_magnetic_space_group_bns_number", "_space_group.magn_number_bns", "_space_group_magn.number_bns"})) {
      group.BNS_Number = ftext::Fixed(Unquote(value.substr(0, 40)), 15);
    } else if (is({"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"})) {
      group.BNS_Symbol = ftext::Fixed(Unquote(value.substr(0, 40)), 34);
    } else if (is({"_magnetic_space_group_og_number", "_space_group_magn.number_og", "_space_group.magn_number_og"})) {
      group.OG_Number = ftext::Fixed(Unquote(value.substr(0, 40)), 15);
    } else if (is({"_magnetic_space_group_point_group", "_space_group_magn.point_group", "_space_group.magn_point_group"})) {
      group.Mag_Point_Group = ftext::Fixed(Unquote(value.substr(0, 40)), 34);
    } else if (is({"_magnetic_space_group_og_name", "_space_group_magn.name_og", "_space_group.magn_name_og"})) {
      group.OG_Symbol = ftext::Fixed(Unquote(value.substr(0, 40)), 34);
    } else if (is({"_magnetic_space_group.transform_from_parent_pp_abc", "_magnetic_space_group_transform_from_parent_pp_abc"})) {
      group.Trn_From_Parent = ftext::Fixed(Unquote(value.substr(0, 40)), 40);
    } else if (is({"_magnetic_space_group.transform_to_standard_pp_abc", "_magnetic_space_group_transform_to_standard_pp_abc"})) {
      group.Trn_To_Standard = ftext::Fixed(Unquote(value.substr(0, 40)), 40);
    } else if (is({"_magnetic_cell_length_a", "_cell_length_a", "_cell.length_a"})) {
      if (!cell_value(len[0], len_s[0], "a")) return;
      group.Magnetic_Cell = true;
    } else if (is({"_magnetic_cell_length_b", "_cell_length_b", "_cell.length_b"})) {
      if (!cell_value(len[1], len_s[1], "b")) return;
    } else if (is({"_magnetic_cell_length_c", "_cell_length_c", "_cell.length_c"})) {
      if (!cell_value(len[2], len_s[2], "c")) return;
    } else if (is({"_magnetic_cell_angle_alpha", "_cell_angle_alpha", "_cell.angle_alpha"})) {
      if (!cell_value(ang[0], ang_s[0], "alpha")) return;
      angle_given[0] = true;
    } else if (is({"_magnetic_cell_angle_beta", "_cell_angle_beta", "_cell.angle_beta"})) {
      if (!cell_value(ang[1], ang_s[1], "beta")) return;
      angle_given[1] = true;
    } else if (is({"_magnetic_cell_angle_gamma", "_cell_angle_gamma", "_cell.angle_gamma"})) {
      if (!cell_value(ang[2], ang_s[2], "gamma")) return;
      angle_given[2] = true;
    } else if (item == "loop_" && i + 1 < n) {
      const int h = i + 1;
      const std::string head = name_of(h);
      // Header line h + k must hold one of the texts.
      auto header = [&](int k, std::initializer_list<const char*> texts) {
        if (h + k >= n) return false;
        for (const char* t : texts)
          if (Has(lines[h + k], t)) return true;
        return false;
      };
      if (head == "_space_group_magn_transforms.id") {
        if (!header(1, {"_space_group_magn_transforms"}) || !header(2, {"_space_group_magn_transforms"}))
          return fail(" Error reading _space_group_magn_transforms in loop");
        if (h + 3 < n) {
          const auto wd = Words(lines[h + 3], 15);
          if (wd.size() >= 3 && wd[2].rfind("BNS", 0) == 0) group.Trn_To_Standard = ftext::Fixed(wd[1].substr(0, 20), 40);
        }
        i = h + 4;
        continue;
      }
      if (head == "_irrep_id") {
        int k = 1, c = 1;
        for (; k <= 6 && h + k < n; ++k) {
          const std::string& l = lines[h + k];
          if (Has(l, "_irrep_dimension")) icol.dim = ++c;
          else if (Has(l, "_small_irrep_dimension") || Has(l, "_irrep_small_dimension")) icol.small = ++c;
          else if (Has(l, "_irrep_direction_type")) icol.direction = ++c;
          else if (Has(l, "_irrep_action")) icol.action = ++c;
          else if (Has(l, "_irrep_modes_number")) icol.modes = ++c;
          else if (Has(l, "_irrep_presence")) icol.presence = ++c;
          else break;
        }
        i = rows(h + k, tb.irreps, kMax_Small_Rows, loop_names(h)) - 1;
        continue;
      }
      if (head == "_magnetic_propagation_vector_seq_id" || head == "_magnetic_propagation_vector.seq_id") {
        int k = 1;
        for (; k <= 3; ++k) {
          if (!header(k, {"_magnetic_propagation_vector"})) return fail(" Error reading the propagation vector loop");
          if (Has(lines[h + k], "_magnetic_propagation_vector_kxkykz") ||
              Has(lines[h + k], "_magnetic_propagation_vector.kxkykz")) {
            ++k;
            break;
          }
        }
        i = rows(h + k, tb.kvecs, kMax_Small_Rows, loop_names(h), &tb.kvec_lines, true) - 1;
        continue;
      }
      auto fixed_header = [&](int count, std::initializer_list<const char*> texts, const char* message,
                              std::vector<std::string>& table, std::size_t cap, std::vector<int>* at = nullptr) {
        for (int k = 1; k <= count; ++k)
          if (!header(k, texts)) {
            fail(message);
            return -1;
          }
        return rows(h + count + 1, table, cap, loop_names(h), at);
      };
      int next = -2;
      if (head == "_atom_type_symbol") {
        next = fixed_header(3, {"_atom_type_symbol"}, " Error reading the _atom_type_symbol in loop", tb.types, kMax_Small_Rows);
      } else if (head == "_magnetic_atom_site_moment_symmetry_constraints_label") {
        next = fixed_header(1, {"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"},
                            " Error reading the magnetic_atom_site_moment_symmetry_constraints loop", tb.constraints,
                            kMax_Small_Rows, &tb.constraint_lines);
        group.Moment_Constraints = true;
      } else if (head == "_magnetic_space_group_symop_id") {
        next = fixed_header(3, {"_magnetic_space_group_symop_operation"},
                            " Error reading the _magnetic_space_group_symop_operation loop", tb.ops, kMax_Rows);
        count_a = static_cast<int>(tb.ops.size());
      } else if (head == "_space_group_symop_magn_operation.id") {
        // The operation with its time inversion, and optionally the moment operation.
        if (!header(1, {"_space_group_symop_magn_operation.xyz"}))
          return fail(" Error reading the _space_group_symop_magn_operation loop");
        const int k = header(2, {"_space_group_symop_magn_operation.mxmymz"}) ? 3 : 2;
        next = rows(h + k, tb.ops, kMax_Rows, loop_names(h));
        count_a = static_cast<int>(tb.ops.size());
      } else if (head == "_space_group_symop.magn_id" || head == "_space_group_symop_magn_id") {
        // One or two operation items after the id: the operation with its time inversion
        // and, optionally, the moment operation.
        const char* m = " Error reading the _space_group_symop.magn_operation loop";
        if (!header(1, {"_space_group_symop.magn_operation", "_space_group_symop_magn_operation"})) return fail(m);
        int k = 2;
        if (h + 2 < n && ftext::Adjustl(lines[h + 2]).rfind('_', 0) == 0) {
          if (!header(2, {"_space_group_symop.magn_operation", "_space_group_symop_magn_operation"})) return fail(m);
          k = 3;
        }
        next = rows(h + k, tb.ops, kMax_Rows, loop_names(h));
        count_b = static_cast<int>(tb.ops.size());
      } else if (head == "_space_group_symop.magn_centering_id") {
        const char* m = " Error reading the _space_group_symop_magn_centering loop";
        if (!header(1, {"_space_group_symop.magn_centering", "_space_group_symop_magn_centering"})) return fail(m);
        // Without a moment column the operators are read in the four-field layout.
        int k = 2;
        if (h + 2 < n && ftext::Adjustl(lines[h + 2]).rfind('_', 0) == 0) {
          if (!header(2, {"_space_group_symop.magn_centering", "_space_group_symop_magn_centering"})) return fail(m);
          k = 3;
        }
        if (k == 2 ||
            !header(2, {"_space_group_symop.magn_centering_mxmymz", "_space_group_symop_magn_centering_mxmymz"}))
          no_moment_centring = true;
        next = rows(h + k, tb.cen, kMax_Rows, loop_names(h));
      } else if (head == "_space_group_symop_magn_centering.id") {
        next = fixed_header(1, {"_space_group_symop_magn_centering.xyz"},
                            " Error reading the _space_group_symop_magn_centering.xyz loop", tb.cen, kMax_Rows);
      } else if (head == "_magnetic_atom_site_label" || head == "_atom_site_label" || head == "_atom_site.label") {
        const char* names[] = {"_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                               "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv",
                               "_atom_site_occupancy", "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_label"};
        int* slots[] = {&col.type, &col.x, &col.y, &col.z, &col.u, &col.b, &col.occ, &col.mult, &col.wyck};
        col = Columns{};
        int k = 1, c = 1;
        bool numbering = true;
        for (; h + k < n && k <= 10 && ftext::Adjustl(lines[h + k]).rfind('_', 0) == 0; ++k) {
          if (!numbering) continue;
          bool found = false;
          // The names in their underscore or dot form ("_atom_site.fract_x").
          std::string name = lines[h + k];
          std::replace(name.begin(), name.end(), '.', '_');
          for (int q = 0; q < 9 && !found; ++q)
            if (Has(name, names[q])) {
              *slots[q] = ++c;
              found = true;
            }
          if (!found) numbering = false;
        }
        while (h + k < n && ftext::Adjustl(lines[h + k]).rfind('_', 0) == 0) ++k;   // header lines beyond ten
        if (col.x == 0 || col.y == 0 || col.z == 0) return fail(" Error reading the asymmetric unit of magnetic atoms");
        tb.atoms.clear();
        tb.atom_lines.clear();
        next = rows(h + k, tb.atoms, kMax_Rows, loop_names(h), &tb.atom_lines);
      } else if (head == "_magnetic_atom_site_moment_label" || head == "_atom_site_moment_label" ||
                 head == "_atom_site_moment.label") {
        for (int k = 1; k <= 3; ++k)
          if (!header(k, {"_atom_site_moment_crystalaxis", "_atom_site_moment.crystalaxis"}))
            return fail(" Error reading the magnetic_atom_site_moment loop");
        int k = 4;
        if (h + 4 < n && Has(lines[h + 4], "_atom_site_moment.symmform")) {
          symmform = true;
          k = 5;
        }
        tb.moments.clear();
        tb.moment_lines.clear();
        next = rows(h + k, tb.moments, kMax_Rows, loop_names(h), &tb.moment_lines);
      }
      if (next == -1) return;
      if (next >= 0) i = next - 1;
      continue;
    }
  }

  if (Mag_Error) return;
  // Second phase: cell. A length must be positive and an angle given must lie between 0 and
  // 180 degrees; an angle not given is 90.
  for (int k = 0; k < 3 && group.Magnetic_Cell; ++k) {
    static constexpr const char* kLength[] = {"a", "b", "c"};
    static constexpr const char* kAngle[] = {"alpha", "beta", "gamma"};
    if (!(len[k] > 0.0f))
      return fail(std::string(" Error reading the magnetic unit cell parameter '") + kLength[k] +
                  "' -> a cell length must be positive");
    if (angle_given[k] && !(ang[k] > 0.0f && ang[k] < 180.0f))
      return fail(std::string(" Error reading the magnetic unit cell parameter '") + kAngle[k] +
                  "' -> a cell angle must lie between 0 and 180 degrees");
  }
  if (group.Magnetic_Cell) Set_Cell_From_Params(len, ang, cell, std::nullopt, &len_s, &ang_s);
  if (count_a == 0 && count_b == 0)
    return fail(" No symmetry operators have been provided in the MCIF file " + Tr(filename));

  // Operators.
  const bool four_field = no_moment_centring && count_a > 0 && count_b == 0;
  const int nrows = static_cast<int>(tb.ops.size());
  std::vector<Sym_Oper_Type> so(static_cast<std::size_t>(nrows));
  std::vector<Magnetic_Symop_Type> mo(so.size());
  std::vector<std::string> st(so.size()), mt(so.size());
  // The lines of the rows' operator words, for the words and refusals of the operator rule.
  std::vector<std::string> row_words;
  for (const std::string& r : tb.ops) {
    const auto w = Words(ftext::Adjustl(r));
    row_words.push_back(w.size() >= 2 ? w[1] : std::string());
  }
  for (const std::string& r : tb.cen) {
    const auto w = Words(ftext::Adjustl(r));
    row_words.push_back(w.size() >= 2 ? w[1] : std::string());
  }
  const std::vector<int> row_lines = Operator_Text_Lines(row_words, lines, 1);
  int row_at = 0;   // the row whose operator is read
  std::string op_error;
  // [operator text: magnetic-cif]
  auto parse_op = [&](const std::string& text, Sym_Oper_Type& op) {
    std::vector<std::string> notes;
    const int line = row_at < static_cast<int>(row_lines.size()) ? row_lines[static_cast<std::size_t>(row_at)] : 0;
    if (!Read_Operator_Text(text, filename, line, op, notes, op_error)) return false;
    for (const std::string& n : notes) Add_Structure_IO_Note(" => " + n);
    return Is_Rotation(op.Rot);
  };
  auto parse_moment = [&](const std::string& text, Mat3i& m) {
    std::string t;
    for (char c : text)
      if (c != 'm' && c != 'M' && c != ' ') t += c;
    Vec3f dummy{};
    Read_Symop_Text(t, 1, m, &dummy);
    return !Symmetry_Error && Is_Rotation(m);
  };
  auto time_error = [&](const std::string& row) { fail(" Error reading the time inversion in line: " + Tr(row)); };
  for (int r = 0; r < nrows; ++r) {
    row_at = r;
    op_error.clear();
    std::string row = ftext::Adjustl(tb.ops[r]);
    const auto w = Words(row);
    if (w.size() < 2) return time_error(row);
    if (four_field) {
      if (w.size() < 4) return time_error(row);
      int t = 0;
      if (!Read_Integer(w[3], t) || (t != 1 && t != -1)) return time_error(row);
      st[r] = w[1];
      mt[r] = w[2];
      if (!parse_op(w[1], so[r]) || !parse_moment(w[2], mo[r].Rot))
        return fail(op_error.empty() ? " Error reading the operator in line: " + Tr(row) : " " + op_error);
      mo[r].Phase = static_cast<float>(t);
    } else {
      const std::string& f = w[1];
      const std::size_t comma = f.rfind(',');
      int t = 0;
      if (comma == std::string::npos || !Read_Integer(f.substr(comma + 1), t) || (t != 1 && t != -1)) return time_error(row);
      st[r] = f.substr(0, comma);
      if (!parse_op(st[r], so[r])) return fail(op_error.empty() ? " Error reading the operator in line: " + Tr(row) : " " + op_error);
      mo[r].Phase = static_cast<float>(t);
      if (w.size() >= 3) {
        mt[r] = w[2];
        if (!parse_moment(w[2], mo[r].Rot)) return fail(" Error reading the operator in line: " + Tr(row));
      } else {
        const int d = Determinant3_I(so[r].Rot) * t;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) mo[r].Rot[a][b] = d * so[r].Rot[a][b];
        mt[r] = Moment_Text_Of(mo[r].Rot);
      }
    }
  }
  // The centring translations in any order of the loop's rows: the identity translation
  // without time reversal ("x,y,z,+1", wherever it stands, or none at all) is the one the
  // operators already hold; every other row multiplies them.
  struct Centring {
    Sym_Oper_Type op;
    int time = 1;
  };
  std::vector<Centring> centrings;
  for (std::size_t k = 0; !four_field && k < tb.cen.size(); ++k) {
    const std::string row = ftext::Adjustl(tb.cen[k]);
    const auto w = Words(row);
    const std::string f = w.size() >= 2 ? w[1] : std::string();
    const std::size_t comma = f.rfind(',');
    int t = 0;
    if (comma == std::string::npos || !Read_Integer(f.substr(comma + 1), t) || (t != 1 && t != -1)) return time_error(row);
    Centring c;
    c.time = t;
    row_at = nrows + static_cast<int>(k);
    op_error.clear();
    if (!parse_op(f.substr(0, comma), c.op)) return fail(op_error.empty() ? " Error reading the operator in line: " + Tr(row) : " " + op_error);
    const bool identity = c.op.Rot == Identity3 && t == 1 && Is_Lattice_Vector(c.op.Tr, "P");
    // A centring given twice (the same translation modulo the lattice, the same time
    // inversion) is one centring.
    const bool again = std::any_of(centrings.begin(), centrings.end(), [&](const Centring& o) {
      return o.time == t && o.op.Rot == c.op.Rot && Is_Lattice_Vector(Sub(o.op.Tr, c.op.Tr), "P");
    });
    if (!identity && !again) centrings.push_back(c);
  }
  const int ncen = 1 + static_cast<int>(centrings.size());
  group.Multip = nrows * ncen;
  Allocate_Operators(group, group.Multip);
  for (int r = 0; r < nrows; ++r) {
    group.Sym_Ops[r] = so[r];
    group.Msym_Ops[r] = mo[r];
    group.Symop_Text[r] = ftext::Fixed(st[r], 40);
    group.Msymop_Text[r] = ftext::Fixed(mt[r], 40);
  }
  for (int k = 1; k < ncen; ++k) {
    const Centring& c = centrings[static_cast<std::size_t>(k - 1)];
    const int t = c.time;
    for (int r = 0; r < nrows; ++r) {
      const int at = k * nrows + r;
      group.Sym_Ops[at] = {so[r].Rot, Reduce_Modulo_Lattice(Add(so[r].Tr, c.op.Tr))};
      Mat3i m = mo[r].Rot;
      for (auto& line : m)
        for (int& x : line) x *= t;
      group.Msym_Ops[at] = {m, mo[r].Phase * static_cast<float>(t)};
      group.Symop_Text[at] = ftext::Fixed(Get_Symop_Text(group.Sym_Ops[at].Rot, group.Sym_Ops[at].Tr), 40);
      group.Msymop_Text[at] = ftext::Fixed(Moment_Text_Of(m), 40);
    }
  }
  Complete_Magnetic_Group(group);
  if (Mag_Error) return;

  // Irreducible representations.
  group.Num_Irreps = static_cast<int>(tb.irreps.size());
  if (group.Num_Irreps > 0) {
    const std::size_t ni = static_cast<std::size_t>(group.Num_Irreps);
    group.Irrep_Id.assign(ni, std::string(15, ' '));
    group.Irrep_Direction.assign(ni, std::string(20, ' '));
    group.Irrep_Action.assign(ni, std::string(20, ' '));
    group.Irrep_Dim.assign(ni, 0);
    group.Small_Irrep_Dim.assign(ni, 0);
    group.Irrep_Modes.assign(ni, 0);
    for (std::size_t r = 0; r < ni; ++r) {
      const auto w = Words(tb.irreps[r], 15);
      auto word = [&](int c) { return c >= 1 && c <= static_cast<int>(w.size()) ? w[c - 1] : std::string(); };
      if (word(1) == "?") {
        group.Num_Irreps = 0;
        break;
      }
      group.Irrep_Id[r] = ftext::Fixed(word(1), 15);
      auto integer = [&](int c) {
        int v = 0;
        return c && Read_Integer(word(c), v) ? v : 0;
      };
      group.Irrep_Dim[r] = integer(icol.dim);
      group.Small_Irrep_Dim[r] = integer(icol.small);
      group.Irrep_Modes[r] = integer(icol.modes);
      if (icol.direction) group.Irrep_Direction[r] = ftext::Fixed(word(icol.direction), 20);
      if (icol.action) group.Irrep_Action[r] = ftext::Fixed(word(icol.action), 20);
    }
  }

  // Propagation vectors.
  group.Num_Kvec = static_cast<int>(tb.kvecs.size());
  group.Kvec.assign(tb.kvecs.size(), Vec3f{});
  group.Kvec_Label.assign(tb.kvecs.size(), std::string(15, ' '));
  for (std::size_t r = 0; r < tb.kvecs.size(); ++r) {
    std::string row = ftext::Adjustl(tb.kvecs[r]);
    std::string label;
    Cut_First_Word(row, nullptr, &label);
    group.Kvec_Label[r] = ftext::Fixed(Tr(label), 15);
    if (!Read_Propagation_Vector(row, group.Kvec[r]))
      return fail(" Error reading the propagation vector in line " + std::to_string(tb.kvec_lines[r]) + ": " +
                  Tr(tb.kvecs[r]));
  }

  // A moment or a moment constraint joins its atom by the label: one that names no atom of
  // the atom-site loop would be lost, and the file is refused.
  auto no_atom = [&](const char* loop, const std::string& label, int line) {
    fail(" Error reading the " + std::string(loop) + " loop (line " + std::to_string(line) + "): '" + Tr(label) +
         "' names no atom of the atom-site loop");
  };
  // Atoms.
  if (tb.atoms.empty()) {
    atoms.N_Atoms = 0;
    if (!tb.moments.empty()) {
      const auto w = Words(tb.moments[0], 1);
      return no_atom("magnetic_atom_site_moment", w.empty() ? std::string() : w[0], tb.moment_lines[0]);
    }
    if (!tb.constraints.empty()) {
      const auto w = Words(tb.constraints[0], 1);
      return no_atom("magnetic_atom_site_moment_symmetry_constraints", w.empty() ? std::string() : w[0],
                     tb.constraint_lines[0]);
    }
    return;
  }
  const int na = static_cast<int>(tb.atoms.size());
  Allocate_Magnetic_Atom_List(na, atoms);
  for (int a = 0; a < na; ++a) {
    Magnetic_Atom_Type& at = atoms.Atoms[a];
    const auto w = Words(tb.atoms[a], 15);
    auto word = [&](int c) { return c >= 1 && c <= static_cast<int>(w.size()) ? w[c - 1] : std::string(); };
    at.Label = ftext::Fixed(word(1), 10);
    const std::string src = col.type ? word(col.type) : word(1);
    if (src.size() >= 2 && std::string("1234567890+-").find(src[1]) == std::string::npos)
      at.Chem_Symbol = ftext::Fixed(std::string(1, ftext::Upper(src[0])) + ftext::Lower(src[1]), 2);
    else if (!src.empty())
      at.Chem_Symbol = ftext::Fixed(std::string(1, ftext::Upper(src[0])), 2);
    at.Sfac_Symbol = ftext::Fixed(col.type ? word(col.type).substr(0, 4) : Tr(at.Chem_Symbol), 4);
    // A coordinate must be a number; an unknown U or B is none given, an unknown
    // occupancy a full site.
    auto bad_value = [&](const char* item, int c) {
      fail(" Error reading " + std::string(item) + " of the magnetic atom " + Tr(word(1)) + " (line " +
           std::to_string(tb.atom_lines[static_cast<std::size_t>(a)]) + " of " + Tr(filename) + "): '" +
           Tr(word(c)).substr(0, 30) + "'");
    };
    static constexpr float none = 0.0f, full = 1.0f;
    static constexpr const char* kXyz[] = {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"};
    for (int k = 0; k < 3; ++k) {
      const int c = k == 0 ? col.x : k == 1 ? col.y : col.z;
      if (!Row_Number(word(c), nullptr, at.X[k], at.X_Std[k])) return bad_value(kXyz[k], c);
    }
    float v = 0, s = 0;
    if (col.u) {
      if (!Row_Number(word(col.u), &none, v, s)) return bad_value("_atom_site_U_iso_or_equiv", col.u);
      at.U_Eq = v;
      at.Biso = v * kEight_Pi2;
      at.Biso_Std = s * kEight_Pi2;
    } else if (col.b) {
      if (!Row_Number(word(col.b), &none, v, s)) return bad_value("_atom_site_B_iso_or_equiv", col.b);
      at.Biso = v;
      at.Biso_Std = s;
      at.U_Eq = v / kEight_Pi2;
    }
    at.U_Type = "u_ij";
    at.Occ = 1.0f;
    at.Occ_Std = 0.0f;
    if (col.occ && !Row_Number(word(col.occ), &full, at.Occ, at.Occ_Std))
      return bad_value("_atom_site_occupancy", col.occ);
    int mult = 0;
    if (!(col.mult && Read_Integer(word(col.mult), mult) && mult > 0)) {
      std::vector<Vec3f> found = {at.X};
      for (int k = 1; k < group.Multip; ++k) {
        const Vec3f x = Reduce_Modulo_Lattice(Apply_Symop(group.Sym_Ops[k], at.X));
        bool seen = false;
        for (const Vec3f& f : found) seen = seen || Is_Lattice_Vector(Sub(f, x), "P");
        if (!seen) found.push_back(x);
      }
      mult = static_cast<int>(found.size());
    }
    at.Mult = mult;
    if (group.Multip > 0) {
      // The share of the general position, the deviation alike.
      const float f = static_cast<float>(mult) / static_cast<float>(group.Multip);
      at.Occ *= f;
      at.Occ_Std *= f;
    }
    if (col.wyck && !word(col.wyck).empty()) at.Wyckoff = word(col.wyck).substr(0, 1);
  }

  // Moments.
  const std::size_t expected = symmform ? 5 : 4;
  for (std::size_t r = 0; r < tb.moments.size(); ++r) {
    const auto w = Words(tb.moments[r], 15);
    if (w.size() != expected)
      return fail(" Error reading magnetic moment #" + fortio::Format("(i4)", static_cast<int>(r + 1)) +
                  " -> 4-5 items expected in this line: 'Label mx my mz', read: " + Tr(tb.moments[r]));
    const std::string label = ftext::Fixed(w[0], 10);
    std::array<float, 3> m{}, sm{};
    for (int k = 0; k < 3; ++k)
      if (!Row_Number(w[1 + static_cast<std::size_t>(k)], nullptr, m[k], sm[k]))
        return fail(" Error reading magnetic moment #" + fortio::Format("(i4)", static_cast<int>(r + 1)) + " (line " +
                    std::to_string(tb.moment_lines[r]) + " of " + Tr(filename) + "): '" +
                    Tr(w[1 + static_cast<std::size_t>(k)]).substr(0, 30) + "' is not a number");
    bool joined = false;
    for (Magnetic_Atom_Type& at : atoms.Atoms) {
      if (at.Label != label) continue;
      for (int k = 0; k < 3; ++k) at.Rk[0][k] = m[k], at.Rk_Std[0][k] = sm[k];
      at.Ik[0] = {};
      at.Ik_Std[0] = {};
      at.Moment = 99.0f;
      joined = true;
    }
    if (!joined) return no_atom("magnetic_atom_site_moment", w[0], tb.moment_lines[r]);
  }
  // Moment constraints.
  for (std::size_t r = 0; r < tb.constraints.size(); ++r) {
    std::string row = ftext::Adjustl(tb.constraints[r]);
    std::string label;
    Cut_First_Word(row, nullptr, &label);
    const std::string text = Tr(row);
    std::string t;
    for (char c : text)
      if (c != 'm' && c != 'M' && c != ' ') t += c;
    Mat3f m{};
    Get_Matrix_From_Triplet(t, m, {'x', 'y', 'z'});
    bool joined = false;
    for (Magnetic_Atom_Type& at : atoms.Atoms) {
      if (at.Label != ftext::Fixed(Tr(label), 10)) continue;
      for (auto& rk : at.Rk) rk = Mul(m, rk);
      at.Info = ftext::Fixed(text, 40);
      at.Moment = 99.0f;
      joined = true;
      break;
    }
    if (!joined) return no_atom("magnetic_atom_site_moment_symmetry_constraints", label, tb.constraint_lines[r]);
  }
  // Atom types.
  for (const std::string& row : tb.types) {
    const auto w = Words(row, 15);
    if (w.size() < 2) continue;
    for (Magnetic_Atom_Type& at : atoms.Atoms) {
      if (Tr(at.Chem_Symbol) != w[0]) continue;
      at.Sfac_Symbol = ftext::Fixed(w[1].substr(0, 4), 4);
      if (w[1] != ".") at.Moment = 99.0f;
    }
  }
  // Magnetic form factors: the index field of a magnetic atom holds its entry in the table.
  for (Magnetic_Atom_Type& at : atoms.Atoms)
    if (const int k = Magnetic_Form_Factor_Index(Get_Magnetic_Form_Label(at.Sfac_Symbol).substr(0, 4))) at.Indices[0] = k;
}

void Read_Magnetic_Cif_File(std::string_view filename, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                            Magnetic_Atom_List_Type& atoms) {
  File_Line_List_Type list;
  Reset_Structure_IO_Error();
  Read_File_Line_List(filename, list);
  if (Structure_IO_Error) {
    // A missing or empty file, or a line that cannot be read: said, not read as no atoms.
    Reset_Magnetic_Error();
    Init_Magnetic_Space_Group(group);
    atoms = Magnetic_Atom_List_Type{};
    Set_Magnetic_Error(Tr(Structure_IO_Message));
    return;
  }
  std::vector<std::string> lines;
  lines.reserve(list.Line.size());
  for (int i = 0; i < list.Nlines && i < static_cast<int>(list.Line.size()); ++i) lines.push_back(list.Line[i]);
  Read_Magnetic_Cif_Lines(lines, filename, cell, group, atoms);
}

}  // namespace gemlat
