/*
 * Keeps the irreps tables in memory and moves them between a text file and compact pools. Reading
 * clears the one shared instance behind Pir(), cuts the text into groups of values, checks them
 * and appends them to three pools, with the starting positions noted for each irrep. Writing walks
 * the same slots and lays them out so that pir_data_read can take them back. Group symbols and
 * irrep ranges come from compiled-in rows and need no file.
 */
#include "tools/irreps/pir_tables.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/irreps/pir_groups.h"

namespace modanaw {

// The values a matrix entry can take; the matrix pool stores their positions counted from 1.
// Irrational ones are rounded to single precision, so values are matched with a tolerance, not for
// equality.
const std::array<double, 17> pir_constants = {
    0.0, 1.0, -1.0, 0.5, -0.5, 0.25, -0.25,
    static_cast<double>(0.8660254037844386f), static_cast<double>(-0.8660254037844386f),
    static_cast<double>(0.7071067811865476f), static_cast<double>(-0.7071067811865476f),
    static_cast<double>(0.4330127018922193f), static_cast<double>(-0.4330127018922193f),
    static_cast<double>(0.6830127018922193f), static_cast<double>(-0.6830127018922193f),
    static_cast<double>(0.1830127018922193f), static_cast<double>(-0.1830127018922193f)};

namespace {

// Irreps are numbered consecutively through the groups, so each range follows from a running sum:
// counts of 3 and 5 would give 1..3 and 4..8. Entry 0 is unused.
struct Group_Index {
  std::array<std::string, 231> symbol;
  std::array<std::array<int, 2>, 231> range{};
  Group_Index() {
    int first = 1;
    for (int g = 1; g <= 230; ++g) {
      symbol[g] = ftext::Fixed(Pir_Group_Rows[g - 1].symbol, 10);
      range[g] = {first, first + Pir_Group_Rows[g - 1].irreps - 1};
      first += Pir_Group_Rows[g - 1].irreps;
    }
  }
};
const Group_Index& Index() {
  static const Group_Index gi;
  return gi;
}

// Gives every array its full size with one entry more than its limit, because irreps and pool
// positions count from 1. A matrix pool entry of 0 is thus no constant and must not be looked up.
void Clear(Pir_Tables& t) {
  const std::size_t n = PIR_MAX_IRREPS + 1;
  t.irrep_aux.assign(n, 0);
  t.irrep_dim.assign(n, 0);
  t.irrep_kind.assign(n, 0);
  t.irrep_arms.assign(n, 0);
  t.irrep_nk.assign(n, 0);
  t.irrep_nops.assign(n, 0);
  t.irrep_kstart.assign(n, 0);
  t.irrep_group_symbol.assign(n, std::string(10, ' '));
  t.irrep_label.assign(n, std::string(8, ' '));
  t.irrep_kfixed.assign(n, true);
  t.irrep_opstart.assign(n, {});
  t.irrep_matstart.assign(n, {});
  t.irrep_extra_translation.assign(n, {});
  t.pir_kvector_pool.assign(PIR_KPOOL + 1, 0);
  t.pir_operator_pool.assign(PIR_OPPOOL + 1, 0);
  t.pir_matrix_pool.assign(PIR_MATPOOL + 1, 0);
  t.k_used = t.op_used = t.mat_used = 0;
  t.loaded = false;
}

// Groups of values in free format: each group starts on a new line and may run over
// lines; what follows its last value on its last line is dropped.
class Group_Reader {
 public:
  explicit Group_Reader(std::istream& in) : in_(in) {}
  // the next n values of a group; false at the end of the file before they are complete
  bool Group(std::size_t n, std::vector<std::string>& out) {
    out.clear();
    std::string line;
    // A request for 0 values returns at once without taking a line. Blank lines add nothing, so
    // they may stand between groups.
    while (out.size() < n) {
      if (!ftext::Get_Line(in_, line)) return false;
      ++line_no_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t i = 0;
      while (i < line.size() && out.size() < n) {
        const char c = line[i];
        if (c == ' ' || c == ',' || c == '\t') {
          ++i;
          continue;
        }
        // Quotes keep blanks inside one value, as the padded symbols and labels need. Without a
        // closing quote the value runs to the end of the line.
        if (c == '"') {
          const std::size_t e = line.find('"', i + 1);
          const std::size_t end = e == std::string::npos ? line.size() : e;
          out.push_back(line.substr(i + 1, end - i - 1));
          i = end + 1;
          continue;
        }
        std::size_t e = i;
        while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t') ++e;
        out.push_back(line.substr(i, e - i));
        i = e;
      }
    }
    return true;
  }
  int Line() const { return line_no_; }

 private:
  std::istream& in_;
  int line_no_ = 0;
};

// The whole text must be a number, so "12x" is refused. A value too large for long is clamped by
// strtol and has to be caught by the caller's range test.
bool To_Int(const std::string& s, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return *end == '\0';
}
bool To_Real(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return *end == '\0' && std::isfinite(v);
}

}  // namespace

Pir_Tables& Pir() {
  static Pir_Tables t;
  return t;
}

const std::string& pir_group_symbol(int g) {
  static const std::string blank(10, ' ');
  return (g >= 1 && g <= 230) ? Index().symbol[g] : blank;
}
// An unknown group gets the range 0..-1, over which a loop from first to last does not run.
std::array<int, 2> pir_group_irreps(int g) { return (g >= 1 && g <= 230) ? Index().range[g] : std::array<int, 2>{0, -1}; }

// Mode 1 turns an index into its value; any other mode searches for the index of x. The value
// 0.86603 differs from the eighth constant by about 5e-6, so PIR_TOLERANCE must exceed that for
// written files to be read back. On failure the output argument is unchanged.
bool pir_data_constant(int mode, uint8_t& index, double& x) {
  if (mode == 1) {
    if (index < 1 || index > 17) return false;
    x = pir_constants[index - 1];
    return true;
  }
  for (int i = 1; i <= 17; ++i)
    if (std::abs(x - pir_constants[i - 1]) < PIR_TOLERANCE) {
      index = static_cast<uint8_t>(i);
      return true;
    }
  return false;
}

// The folder is put directly before the file name, so it must end in a separator; null means the
// working folder. The old tables are dropped before the file is opened, so a failed read leaves
// none loaded.
bool pir_data_read(const std::string* directory, std::string& message) {
  message.clear();
  Pir_Tables& t = Pir();
  Clear(t);
  const std::string name = (directory ? std::string(ftext::Trim(*directory)) : std::string()) + "PIR_data.txt";
  std::string whole;
  const bool opened = units::Read_Whole_Text(name, whole);
  std::istringstream in(std::move(whole));
  if (!opened) {
    message = "The irreps tables " + name + " cannot be opened: the published tables of physically irreducible "
              "representations must be put there";
    return false;
  }
  std::string skip;
  // Three title lines are skipped outside the reader, which is why messages add 3 to its line
  // count.
  for (int i = 0; i < 3; ++i) ftext::Get_Line(in, skip);
  Group_Reader rd(in);
  std::vector<std::string> v;
  auto fail = [&](const std::string& why) {
    message = "Error in " + name + " near line " + std::to_string(rd.Line() + 3) + ": " + why;
    Clear(t);
    return false;
  };
  // Reads n integers and holds them to the range of int8_t, the type of the k-vector and operator
  // pools; a larger value would change when narrowed.
  auto ints = [&](std::size_t n, std::vector<long>& out, const char* what) {
    out.clear();
    if (!rd.Group(n, v)) return fail(std::string("the file ends inside the ") + what);
    for (const std::string& s : v) {
      long x = 0;
      if (!To_Int(s, x)) return fail(std::string("\"") + s + "\" is not an integer of the " + what);
      if (x < -128 || x > 127) return fail(std::string("the ") + what + " holds " + s + ", outside -128..127");
      out.push_back(x);
    }
    return true;
  };
  std::vector<long> iv;
  for (;;) {
    if (!rd.Group(9, v)) break;   // end of the file: the blocks read are kept
    long h[9] = {0};
    bool ok = true;
    // Positions 2 and 3 are left out because they hold the group symbol and the irrep label as
    // text.
    for (int i : {0, 1, 4, 5, 6, 7, 8}) ok = ok && To_Int(v[i], h[i]);
    if (!ok) break;   // a header that cannot be read ends the tables, as the end of the file
    const long n = h[0], dim = h[4], nk = h[7], nops = h[8];
    if (n < 1 || n > PIR_MAX_IRREPS) return fail("irrep number " + std::to_string(n) + " outside 1.." + std::to_string(PIR_MAX_IRREPS));
    // a slot written back without an irrep has dimension, k-vectors and operators 0
    const bool empty_slot = dim == 0 && nk == 0 && nops == 0;
    if (!empty_slot && (dim < 1 || dim > PIR_MAX_DIM))
      return fail("irrep " + std::to_string(n) + " has dimension " + std::to_string(dim));
    if (nops < 0 || nops > PIR_MAX_OPS) return fail("irrep " + std::to_string(n) + " has " + std::to_string(nops) + " operators");
    // The remainder test also refuses more k-vectors than rows: 4 for dimension 2 leaves 2. With
    // nk, dim and nops all bounded here, the products in the capacity test below stay small.
    if (!empty_slot && (nk < 1 || dim % nk != 0))
      return fail("irrep " + std::to_string(n) + " has " + std::to_string(nk) + " k-vectors for dimension " + std::to_string(dim));
    if (t.k_used + 16 * nk > PIR_KPOOL || t.op_used + 16 * nops > PIR_OPPOOL || t.mat_used + nops * dim * dim > PIR_MATPOOL)
      return fail("the tables are full at irrep " + std::to_string(n));
    t.irrep_aux[n] = static_cast<int32_t>(h[1]);
    t.irrep_group_symbol[n] = ftext::Fixed(v[2], 10);
    t.irrep_label[n] = ftext::Fixed(v[3], 8);
    t.irrep_dim[n] = static_cast<int32_t>(dim);
    t.irrep_kind[n] = static_cast<int32_t>(h[5]);
    t.irrep_arms[n] = static_cast<int32_t>(h[6]);
    t.irrep_nk[n] = static_cast<int32_t>(nk);
    t.irrep_nops[n] = static_cast<int32_t>(nops);
    if (!ints(16 * nk, iv, "k-vector records")) return false;
    // The start is the position after the last one used, since pools count from 1. With 32 entries
    // used, the next k-vector begins at 33.
    t.irrep_kstart[n] = t.k_used + 1;
    for (std::size_t i = 0; i < iv.size(); ++i) t.pir_kvector_pool[t.k_used + 1 + i] = static_cast<int8_t>(iv[i]);
    // k is fixed when the numerators of all three parameter rows are 0; their denominators at 8,
    // 12 and 16 are not looked at. Only the first k-vector is tested. The result also decides
    // whether an extra translation follows each operator in the file, so a wrong one would shift
    // all later reading.
    bool fixed = true;
    if (nk > 0)
      for (int off : {5, 6, 7, 9, 10, 11, 13, 14, 15}) fixed = fixed && iv[off - 1] == 0;
    t.irrep_kfixed[n] = fixed;
    t.k_used += static_cast<int>(16 * nk);
    for (int j = 1; j <= nops; ++j) {
      if (!ints(16, iv, "operator")) return false;
      t.irrep_opstart[n][j - 1] = t.op_used + 1;
      for (int i = 0; i < 16; ++i) t.pir_operator_pool[t.op_used + 1 + i] = static_cast<int8_t>(iv[i]);
      t.op_used += 16;
      if (!fixed) {
        if (!ints(4, iv, "extra translation")) return false;
        for (int i = 0; i < 4; ++i) t.irrep_extra_translation[n][j - 1][i] = static_cast<int32_t>(iv[i]);
      }
      if (!rd.Group(static_cast<std::size_t>(dim * dim), v)) return fail("the file ends inside an irrep matrix");
      t.irrep_matstart[n][j - 1] = t.mat_used + 1;
      for (const std::string& s : v) {
        double x = 0;
        uint8_t idx = 0;
        if (!To_Real(s, x)) return fail("\"" + s + "\" is not a number of an irrep matrix");
        // Storing the index replaces the rounded decimals of the file by the constant itself, so
        // repeated writing and reading does not add up rounding.
        if (!pir_data_constant(2, idx, x)) return fail("Error in pir_data_constant: value of x not found. (" + s + ")");
        t.pir_matrix_pool[++t.mat_used] = idx;
      }
    }
  }
  // Set last, because Valid_Irrep refuses every irrep until then.
  t.loaded = true;
  return true;
}

// Joins the words of a symbol and puts "_" between the first two adjacent digits from 1 to 6 in
// each word, which marks a screw axis: "P 63/m m c" becomes "P6_3/mmc". Words are cut to 6
// characters, before and after the insertion.
std::string pir_data_compact_symbol(const std::string& symbol, std::size_t len) {
  std::istringstream w(symbol);
  std::string word, out;
  int count = 0;
  while (w >> word && count < 16) {
    ++count;
    word = word.substr(0, 6);
    for (std::size_t p = 0; p + 1 < word.size(); ++p)
      if (word[p] >= '1' && word[p] <= '6' && word[p + 1] >= '1' && word[p + 1] <= '6') {
        word = (word.substr(0, p + 1) + "_" + word.substr(p + 1)).substr(0, 6);
        break;
      }
    out += word;
  }
  return ftext::Fixed(out, len);
}

bool pir_data_write(std::string& message, const std::string& file) {
  const Pir_Tables& t = Pir();
  if (t.irrep_dim.empty()) {
    message = "The irreps tables are not loaded";
    return false;
  }
  std::string f;
  char b[64];
  f += "Physically Irreducible Representations of the 230 Crystallographic Space Groups\n";
  f += "2011 Version\n";
  f += "Tables of physically irreducible representations, written back by the Rivano Suite\n";
  // Every slot is written, also those without an irrep; their zero dimension, k-vectors and
  // operators are what the reader accepts as an empty slot.
  for (int n = 1; n <= PIR_MAX_IRREPS; ++n) {
    std::snprintf(b, sizeof b, "%5d%4d", n, t.irrep_aux[n]);
    f += b;
    f += " \"" + ftext::Fixed(t.irrep_group_symbol[n], 10) + "\" \"" + ftext::Fixed(t.irrep_label[n], 8) + "\"";
    std::snprintf(b, sizeof b, "%3d%3d%3d%3d%3d\n", t.irrep_dim[n], t.irrep_kind[n], t.irrep_arms[n], t.irrep_nk[n],
                  t.irrep_nops[n]);
    f += b;
    const int nk16 = 16 * t.irrep_nk[n];
    // Stands for the missing k-vector records. The reader asks for no values there and passes over
    // the blank line when it looks for the next header.
    if (nk16 == 0) f += "\n";
    for (int i = 0; i < nk16; ++i) {
      std::snprintf(b, sizeof b, "%3d", t.pir_kvector_pool[t.irrep_kstart[n] + i]);
      f += b;
      if ((i + 1) % 24 == 0 || i + 1 == nk16) f += "\n";
    }
    const int d = t.irrep_dim[n];
    for (int j = 1; j <= t.irrep_nops[n]; ++j) {
      for (int i = 0; i < 16; ++i) {
        std::snprintf(b, sizeof b, "%4d", t.pir_operator_pool[t.irrep_opstart[n][j - 1] + i]);
        f += b;
      }
      f += "\n";
      // Must follow the same condition as the reader, which expects this line only for irreps with
      // free parameters.
      if (!t.irrep_kfixed[n]) {
        for (int i = 0; i < 4; ++i) {
          std::snprintf(b, sizeof b, "%3d", t.irrep_extra_translation[n][j - 1][i]);
          f += b;
        }
        f += "\n";
      }
      std::string text;
      for (int e = 0; e < d * d; ++e) {
        const double x = pir_constants[t.pir_matrix_pool[t.irrep_matstart[n][j - 1] + e] - 1];
        // Whole values are printed as short integers, the others with five decimals, which the
        // reader matches to the constants again.
        if (std::abs(x) < PIR_TOLERANCE) text += " 0";
        else if (std::abs(x - 1) < PIR_TOLERANCE) text += " 1";
        else if (std::abs(x + 1) < PIR_TOLERANCE) text += " -1";
        else {
          std::snprintf(b, sizeof b, " %.5f", x);
          text += b;
        }
      }
      // lines of at most 80 characters broken at blanks, each beginning with its blank
      std::size_t at = 0;
      while (text.size() > 1 && at < text.size()) {
        std::size_t end = std::min(text.size(), at + 80);
        if (end < text.size()) {
          // The search includes position end itself, so a full line of 80 characters is possible:
          // 100 values of " 0" give lines of 80, 80 and 40. A blank found at the start of the line
          // is not used, since breaking there would make no progress.
          const std::size_t br = text.rfind(' ', end);
          end = (br != std::string::npos && br > at) ? br : end;
        }
        f += text.substr(at, end - at) + "\n";
        at = end;
      }
    }
  }
  if (!osys::Write_File_Atomically(file, f)) {
    message = "The file " + file + " cannot be written: " + osys::Last_Error();
    return false;
  }
  return true;
}

}  // namespace modanaw
