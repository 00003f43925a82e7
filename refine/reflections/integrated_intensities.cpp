#include "refine/reflections/integrated_intensities.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>

#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/fortio/read_plan.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/reflections/observation_notes.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

float BC_Gaussian_A(float c) { return 0.58f + 0.48f * c + 0.24f * c * c; }
float BC_Gaussian_B(float c) { return 0.02f - 0.025f * c; }
float BC_Lorentzian_A(float c) { return 0.025f + 0.285f * c; }
float BC_Lorentzian_B(float c) {
  return c > 0.0f ? 0.15f - 0.2f * (0.75f - c) * (0.75f - c) : -0.45f * c;
}

Becker_Coppens_Terms Becker_Coppens_Terms_Of(float lambda, float s, float V, int kind) {
  Becker_Coppens_Terms t;
  const float x = lambda * s;
  const float tth = 2.0f * std::asin(std::clamp(x, -1.0f, 1.0f));
  const float den = V * V * std::sin(tth);
  t.Q = den != 0.0f ? 2000.0f * lambda * lambda * lambda / den : 0.0f;
  const float c2 = std::cos(tth);
  if (kind == 1) {
    t.A = BC_Gaussian_A(c2);
    t.B = BC_Gaussian_B(c2);
  } else if (kind == 2) {
    t.A = BC_Lorentzian_A(c2);
    t.B = BC_Lorentzian_B(c2);
  }
  return t;
}

void Set_Calculation_Extinction_Terms(int phase, int first, int last, float lambda, float V, int ext_model) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  constexpr int p = 1;
  if (phase < 1 || phase > NPHT || !a.REFS.Allocated() || p > a.REFS.Extent(2)) return;
  first = std::max(first, 1);
  last = std::min<int>(last, static_cast<int>(a.REFS.Extent(0)));
  const int kind = ext_model == 3 ? 2 : 1;
  for (int n = first; n <= last; ++n) {
    const Becker_Coppens_Terms t = Becker_Coppens_Terms_Of(lambda, a.REFS(n, 4, p), V, kind);
    a.REFS(n, 1, p) = t.Q;
    a.REFS(n, 2, p) = t.A;
    a.REFS(n, 3, p) = t.B;
  }
}

namespace {

bool Same_Cell(const gemlat::Cell_Type& a, const gemlat::Cell_Type& b) {
  return a.Lengths == b.Lengths && a.Angles == b.Angles && a.Direct_Volume == b.Direct_Volume;
}

}  // namespace

bool Refresh_Integrated_Cell_Terms(int p, int ph, const gemlat::Cell_Type& cell,
                                   const std::vector<std::array<float, 3>>& k) {
  if (p < 1 || p > NPATT || ph < 1 || ph > NPHT) return false;
  Int_Phase_Data& d = Integrated_Intensities()(ph, p);
  Int_Phase_Data::Cell_Terms_Basis& basis = d.Terms;
  if (!basis.Set || basis.Last < basis.First) return false;
  if (!(cell.Direct_Volume > 0.0f) || k.size() != basis.K.size()) return false;
  if (Same_Cell(basis.Cell, cell) && basis.K == k) return false;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.REFS.Allocated() || p > a.REFS.Extent(2) || basis.Last > a.REFS.Extent(0)) return false;
  const bool fr = d.Itypdata == 2;
  const bool nvk = !k.empty();
  const bool tof = basis.Jtyp == -1;
  const int ext = d.Extinction_Switch;
  const float V = cell.Direct_Volume, V0 = basis.Cell.Direct_Volume;
  const float tof_scale = V0 > 0.0f ? (V0 / V) * (V0 / V) : 1.0f;
  for (int n = basis.First; n <= basis.Last; ++n) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(n, p));
    gemlat::Vec3f v{static_cast<float>(f.h), static_cast<float>(f.k), static_cast<float>(f.l)};
    const int ivk = nvk ? a.IHKL(n, p) : 0;
    if (ivk >= 1 && static_cast<std::size_t>(ivk) <= k.size())
      for (std::size_t c = 0; c < 3; ++c) v[c] += k[static_cast<std::size_t>(ivk - 1)][c];
    const float s = gemlat::Calc_SinTh_Lda(v, cell);
    a.REFS(n, 4, p) = s;
    if (std::abs(d.iPow) < 2) {
      if (tof && !(fr && !nvk)) a.REFS(n, 1, p) *= tof_scale;
      if (ext != 0 && !tof) {
        const Becker_Coppens_Terms t = Becker_Coppens_Terms_Of(d.Lambda, s, V, ext);
        a.REFS(n, 1, p) = t.Q;
        if (ext == 1 || ext == 2) {
          a.REFS(n, 2, p) = t.A;
          a.REFS(n, 3, p) = t.B;
        }
      }
    } else if (d.iPow == 2) {
      const float sin2 = (d.Lambda * s) * (d.Lambda * s);
      if (sin2 <= 1.0f)
        a.REFS(n, 1, p) = static_cast<float>(a.MLT(n, p)) *
                          Calc_Powder_LP_Absorption(basis.Jtyp, d.Cos2_Mono, d.Polarization, d.MuR, sin2,
                                                    std::sqrt(1.0f - sin2));
    }
  }
  basis.Cell = cell;
  basis.K = k;
  return true;
}

float Calc_Powder_LP_Absorption(int jtyp, float cos2mono, float polar, float muR, float sin2theta,
                                float costheta) {
  const float T = std::exp(((0.375f * sin2theta + 0.0927f) * muR - (1.7133f - 0.0368f * sin2theta)) * muR);
  float r = T / (2.0f * sin2theta * costheta);
  if (jtyp == 0 || jtyp == 2) {
    const float c2t = 1.0f - 2.0f * sin2theta;
    r *= polar > 0.0f ? 1.0f - polar + polar * c2t * c2t : 1.0f + cos2mono * c2t * c2t;
  }
  return r;
}

Int_State& Integrated_Intensities() {
  static Int_State state;
  return state;
}

void Reset_Integrated_Intensities() { Integrated_Intensities() = Int_State{}; }

int Count_F_Descriptors(std::string_view format) {
  const std::size_t last = ftext::Len_Trim(format);
  int total = 0;
  std::size_t comma = std::string_view::npos;   // last comma seen
  for (std::size_t i = 0; i < last; ++i) {
    const char ch = format[i];
    if (ch == ',') comma = i;
    if (i == 0 || (ch != 'f' && ch != 'F')) continue;
    const std::size_t from = comma == std::string_view::npos ? 0 : comma + 1;
    const std::string_view text = format.substr(from, i - from);
    int r = 1;
    if (!text.empty()) {
      bool digits = true;
      for (char d : text) digits = digits && d >= '0' && d <= '9';
      if (digits && text.size() <= 6) r = std::max(std::atoi(std::string(text).c_str()), 1);
    }
    total += r;
  }
  return total;
}

std::string Complete_Format(std::string_view format, int have, int required) {
  std::string f(ftext::Trim(format));
  if (have >= required || f.empty() || f.back() != ')') return f;
  f.pop_back();
  return f + "," + std::to_string(std::min(required - have, 9)) + "f8.0)";
}

namespace {

constexpr int Int_Unit = 15;

void Listing(std::string_view s) { reader::Listing(s); }

[[noreturn]] void Fail(std::string_view box) {
  units::Close(Int_Unit);
  reader::Stop(box);
}

// A header-type line that FindFMT or the read refused: the file, the line and why (the
// field where one is refused), then FindFMT's words and the stop.
[[noreturn]] void Header_Fail(const std::string& file, std::string_view what, const std::string& why = {}) {
  const long long at = units::Line_Reached(Int_Unit);
  std::string where;
  if (gemlat::FindFMT_Error_Code == -1) where = ", line " + std::to_string(at + 1) + ": the file ends before it";
  else if (at > 0) where = ", line " + std::to_string(at) + (why.empty() ? std::string() : ": " + why);
  Write_Stop_Detail(" => Error reading " + std::string(what) + " of the integrated intensity file: " + file + where);
  for (int i = 0; i < gemlat::FindFMT_Messages.Count && i < 5; ++i)
    Write_Stop_Detail(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(i)]));
  Fail(" Error reading the integrated intensity file ");
}

// A reflection line holding a tab among the columns of the file's format stops the run,
// naming the file, the line and the column: a tab is one column where it stands for several,
// and the fields after it would be read from the wrong columns (a tab before "   1   0   4"
// read (0 1 0) and an intensity of 41114.2 from the record of (1 0 4) and 1114.20). The
// columns are those the format spans, when it is one of numeric fields; else the whole line.
void Refuse_Tab_Among_Columns(const std::string& file, int line_no, const std::string& line, const std::string& format) {
  int columns = 0;
  gemlat::Reset_Strings_Error();
  gemlat::NumCol_from_NumFmt(format, columns);
  const bool spans = !gemlat::Strings_Error && columns > 0;
  gemlat::Reset_Strings_Error();
  const std::size_t tab =
      ftext::Tab_Among_Columns(line, spans ? static_cast<std::size_t>(columns) : std::string_view::npos);
  if (tab == 0) return;
  const std::string why = " => Line " + std::to_string(line_no) + " of the integrated intensity file " +
                          std::string(ftext::Trim(file)) + " holds a tab at column " + std::to_string(tab) +
                          ", among the fixed columns of its format " + format +
                          ": the fields after it would be read from other columns; write blanks instead";
  Write_Stop_Detail(why);
  Fail(" Error reading the integrated intensity file ");
}

// A reflection line that the file's format cannot read stops the run naming the file, the
// line, the columns of the field refused and its text, and why (a field the rule for numbers
// refuses: no number, no finite one, one beyond a 4-byte real, a comma inside it).
[[noreturn]] void Refuse_Reflection_Line(const std::string& file, int line_no, const std::string& line,
                                         const std::string& format, const fortio::Status& st) {
  const std::string_view detail = fortio::Refusal_Detail(st);
  std::string shown = ftext::Visible(ftext::Trimmed(line));
  if (shown.size() > 80) shown = shown.substr(0, 80) + "...";
  const std::string why = " => Line " + std::to_string(line_no) + " of the integrated intensity file " +
                          std::string(ftext::Trim(file)) + " cannot be read with its format " + format +
                          (detail.empty() ? std::string() : ": " + ftext::Visible(detail)) + ": '" + shown + "'";
  Write_Stop_Detail(why);
  Fail(" Error reading the integrated intensity file ");
}

// A propagation-vector line of the header: its index and three components, list-directed
// (blanks or commas, repeat counts). A line of three numbers only gives the components of
// vector i, and the run says so; a line that leaves a value without one (a null, a slash,
// a word) is refused, naming the file, the line and the value. A number more is told.
bool Read_Vector_Line(const std::string& file, long long at, int i, const std::string& line, int& idx, float& kx,
                      float& ky, float& kz) {
  const std::string name = std::string(ftext::Trim(file));
  const std::string vector = "propagation vector " + std::to_string(i);
  fortio::Targets t(idx, kx, ky, kz);
  fortio::String_Source src(line);
  fortio::List_Rest rest;
  fortio::List_Given given;
  const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
  std::size_t missing = given.given.size();
  for (std::size_t k = 0; k < given.given.size(); ++k)
    if (!given.given[k]) {
      missing = k;
      break;
    }
  if (st.ok() && missing == given.given.size()) {
    rivano::Note_Extra_Values(name, at, line, 4);
    return true;
  }
  const std::string why = !st.ok() ? rivano::Read_Failure_Why(st, 4) : fortio::No_Value_Why(given, missing);
  if (st.ok() || fortio::Count_List_Values(line) != 3 || fortio::Count_List_Numbers(line) != 3) {
    Write_Stop_Detail(" => line " + std::to_string(at) + " of the integrated intensity file " + name + ": " + vector +
                      " (index kx ky kz) cannot be read (" + why + ")");
    return false;
  }
  idx = i;
  if (!fortio::Read_List(line, kx, ky, kz).ok()) return false;
  rivano::Note_Value_Taken(name, at, vector + " (index kx ky kz): " + why + ": its three values are taken as kx ky kz");
  return true;
}

// The line of propagation vector i: the next line that is no comment ("!" or "#"). The
// vectors follow their count line by line, so a blank line where one is due is refused
// rather than passed over: passing it over would take the first reflection for the vector.
bool Next_Vector_Line(const std::string& file, int i, std::string& line) {
  const std::string name = std::string(ftext::Trim(file));
  const std::string vector = "propagation vector " + std::to_string(i);
  for (;;) {
    const int st = units::Read_Record(Int_Unit, line);
    if (st == -1) {
      Write_Stop_Detail(" => the integrated intensity file " + name + " ends before " + vector + " (index kx ky kz)");
      return false;
    }
    ++gemlat::FindFMT_Line_Number;
    if (st != 0) {
      Write_Stop_Detail(" => " + units::Unreadable_Line(Int_Unit));
      return false;
    }
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
      Write_Stop_Detail(" => line " + std::to_string(gemlat::FindFMT_Line_Number) + " of the integrated intensity file " +
                        name + " is blank where " + vector + " (index kx ky kz) is due");
      return false;
    }
    if (line[first] != '!' && line[first] != '#') return true;
  }
}

// Next non-comment line read with the field kinds into the targets.
// The integer of a header line (its words of the kinds, 'i' an integer) that a 4-byte integer
// does not hold: "value 2, '99999999999', is too large for a 4-byte integer"; empty when
// every integer fits.
std::string Integer_Overflow_Why(std::string_view line, std::string_view kinds) {
  std::size_t p = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    p = line.find_first_not_of(' ', p);
    if (p == std::string_view::npos) break;
    const std::size_t e = std::min(line.find(' ', p), line.size());
    const std::string_view word = line.substr(p, e - p);
    p = e;
    if (kinds[k] != 'i') continue;
    std::int64_t v = 0;
    if (fortio::Read_Integer_Token(word, v, 4) == fortio::Number_Verdict::Too_Large)
      return "value " + std::to_string(k + 1) + ", '" + std::string(word) + "', is too large for a 4-byte integer";
  }
  return {};
}

std::string Reflection_Lines(int n) { return std::to_string(n) + (n == 1 ? " reflection line" : " reflection lines"); }

template <class... A>
void Read_Fields(const std::string& file, std::string_view what, std::string_view kinds, A&... a) {
  std::string line, format;
  gemlat::FindFMT(Int_Unit, line, kinds, format);
  if (gemlat::FindFMT_Error_Code != 0)
    Header_Fail(file, what,
                gemlat::FindFMT_Field_Number > 0
                    ? "value " + std::to_string(gemlat::FindFMT_Field_Number) + " does not read"
                    : std::string());
  if (const fortio::Status st = fortio::Read(line, format, a...); !st.ok()) {
    std::string detail(fortio::Refusal_Detail(st));
    // The columns are those of the line FindFMT left-adjusted: the field is named by its
    // place among the values ("value 1, '1e39', is too large for a 4-byte real").
    const std::size_t comma = detail.find(", ");
    if (st.column > 0 && detail.rfind("columns ", 0) == 0 && comma != std::string::npos) {
      std::size_t q = static_cast<std::size_t>(st.column - 1);
      while (q < line.size() && line[q] == ' ') ++q;
      int value = 0;
      for (std::size_t i = 0; i <= q && i < line.size(); ++i)
        if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) ++value;
      std::string rest = detail.substr(comma);
      const std::size_t open = rest.find('\''), close = rest.find("', ", open + 1);
      if (open != std::string::npos && close != std::string::npos)
        rest = rest.substr(0, open + 1) + ftext::Trimmed_Both(rest.substr(open + 1, close - open - 1)) + rest.substr(close);
      detail = "value " + std::to_string(std::max(value, 1)) + rest;
    }
    if (detail.empty()) detail = Integer_Overflow_Why(line, kinds);
    Header_Fail(file, what, ftext::Visible(detail.empty() ? st.message.substr(0, st.message.find('\n')) : detail));
  }
}


// The kinds of the data edit descriptors of a format, in the order they take items ('i'
// integer, 'f' real), repeat counts and groups expanded; at most `limit` of them. Empty
// when the text is not a plain numeric format.
std::vector<char> Descriptor_Kinds(std::string_view fmt, std::size_t limit) {
  std::vector<char> out;
  std::size_t i = 0;
  bool ok = true;
  auto number = [&](int& v) {
    const std::size_t b = i;
    long long x = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      x = std::min(x * 10 + (fmt[i] - '0'), 100000LL);
      ++i;
    }
    if (i == b) return false;
    v = static_cast<int>(x);
    return true;
  };
  auto skip = [&] {
    while (i < fmt.size() && (fmt[i] == ' ' || fmt[i] == ',')) ++i;
  };
  // Parses items up to the closing parenthesis of the current group.
  std::function<std::vector<char>(int)> group = [&](int depth) {
    std::vector<char> g;
    while (ok) {
      skip();
      if (i >= fmt.size()) {
        ok = depth == 0;
        break;
      }
      if (fmt[i] == ')') {
        ++i;
        break;
      }
      if (fmt[i] == '/' || fmt[i] == ':') {
        ++i;
        continue;
      }
      int r = 1;
      const bool has_r = number(r);
      if (i >= fmt.size()) {
        ok = false;
        break;
      }
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
      if (c == '(') {
        ++i;
        if (depth > 8) {
          ok = false;
          break;
        }
        const std::vector<char> inner = group(depth + 1);
        for (int k = 0; k < (has_r ? r : 1) && g.size() < limit; ++k) g.insert(g.end(), inner.begin(), inner.end());
        continue;
      }
      ++i;
      if (c == 'x') continue;
      if (c == 't') {
        if (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'L' || fmt[i] == 'r' || fmt[i] == 'R')) ++i;
        int n = 0;
        number(n);
        continue;
      }
      char kind = 0;
      if (c == 'i') kind = 'i';
      else if (c == 'f' || c == 'e' || c == 'd' || c == 'g') kind = 'f';
      else {
        ok = false;
        break;
      }
      if (c == 'e' && i < fmt.size() && (fmt[i] == 's' || fmt[i] == 'S' || fmt[i] == 'n' || fmt[i] == 'N')) ++i;
      int w = 0, d = 0;
      number(w);
      if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        number(d);
      }
      for (int k = 0; k < r && g.size() < limit; ++k) g.push_back(kind);
    }
    if (g.size() > limit) g.resize(limit);
    return g;
  };
  skip();
  if (i >= fmt.size() || fmt[i] != '(') return {};
  ++i;
  out = group(1);
  if (!ok) return {};
  return out;
}

bool Finite_All(std::initializer_list<float> v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}


// Reads the items of the reflection lines with the file's format. Each item is read with
// the type of the descriptor that takes it (a real descriptor may take an integer item, as
// the completed formats do for the domain code), and converted. The items, their kinds
// and the read's targets are laid out once for the whole file.
class Reflection_Line_Reader {
 public:
  static constexpr std::size_t Max_Items = 4 + 3 + 6;

  Reflection_Line_Reader(std::string format, const std::vector<char>& kinds, bool nvk, int nreals)
      : plan_(format), nvk_(nvk) {
    // Item order and natural kind.
    natural_[n_++] = 'i';
    natural_[n_++] = 'i';
    natural_[n_++] = 'i';
    if (nvk) natural_[n_++] = 'i';
    natural_[n_++] = 'f';
    natural_[n_++] = 'f';
    natural_[n_++] = 'i';
    for (int i = 0; i < nreals - 2 && n_ < Max_Items; ++i) natural_[n_++] = 'f';
    for (std::size_t i = 0; i < n_; ++i) {
      used_[i] = i < kinds.size() ? kinds[i] : natural_[i];
      if (used_[i] == 'i') targets_.Add(iv_[i]);
      else targets_.Add(fv_[i]);
    }
  }

  // The targets point into the reader.
  Reflection_Line_Reader(const Reflection_Line_Reader&) = delete;
  Reflection_Line_Reader& operator=(const Reflection_Line_Reader&) = delete;

  bool Read(const std::string& line, int& h, int& k, int& l, int& ivk, float& F2, float& sigma, int& cod,
            std::array<float, 6>& c) {
    iv_.fill(0);
    fv_.fill(0.0f);
    // The line is the read's only record, read as a line of a file.
    status_ = plan_.Read(line, targets_.view(), true);
    if (!status_.ok()) return false;
    std::array<int, Max_Items> ints{};
    std::array<float, Max_Items> reals{};
    std::size_t ni = 0, nr = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      if (natural_[i] == 'i') {
        if (used_[i] == 'i') {
          ints[ni++] = iv_[i];
        } else {
          const float x = fv_[i];
          if (!std::isfinite(x) || std::fabs(x) > 1.0e9f) {
            status_ = fortio::Status{fortio::Status::IOSTAT_BAD_VALUE, "Bad value\nitem " + std::to_string(i + 1) +
                                                                          " is no whole number of an integer's range"};
            return false;
          }
          ints[ni++] = static_cast<int>(std::lround(x));
        }
      } else {
        reals[nr++] = used_[i] == 'i' ? static_cast<float>(iv_[i]) : fv_[i];
      }
    }
    std::size_t a = 0, b = 0;
    h = ints[a++];
    k = ints[a++];
    l = ints[a++];
    ivk = nvk_ ? ints[a++] : 0;
    cod = ints[a++];
    F2 = reals[b++];
    sigma = reals[b++];
    c.fill(0.0f);
    for (std::size_t i = 0; b < nr && i < c.size(); ++i) c[i] = reals[b++];
    return true;
  }

  // Why the last line could not be read: the rule's refusal of a field (its columns, text
  // and why) or the read's own status.
  const fortio::Status& Status() const { return status_; }

 private:
  fortio::Status status_;
  fortio::Read_Plan plan_;
  bool nvk_ = false;
  std::size_t n_ = 0;
  std::array<char, Max_Items> natural_{};
  std::array<char, Max_Items> used_{};
  std::array<int, Max_Items> iv_{};
  std::array<float, Max_Items> fv_{};
  fortio::Targets targets_;
};

[[noreturn]] void Too_Many(int max_reflt) {
  Write_Stop_Detail(fortio::Format("(A,I8)", " Too many reflections, more than :", max_reflt),
                    fortio::Format("(A,I8)", " -> Too many reflections!!! More than :", max_reflt));
  Fail(" Too many reflections ");
}

}  // namespace

namespace {

// A Becker-Coppens model takes its kinematic factor from the file (c1) unless the header's
// extinction switch computes it: a constant-wavelength file without the switch whose c1 is 0
// on every reflection leaves every y at 1, and the run says so once, here.
void Warn_Becker_Coppens_Without_Terms(const Int_Setup& setup, const Int_Phase_Data& out, int pattern,
                                       const std::vector<int>& rows, int ext, std::string_view file) {
  if ((setup.Ext_Model != 2 && setup.Ext_Model != 3) || ext != 0 || setup.Jtyp == -1 || std::abs(out.iPow) >= 2)
    return;
  const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  for (int n : rows)
    if (a.REFS(n, 1, pattern) != 0.0f) return;
  const std::string w = std::string(" => WARNING: the ") +
                        (setup.Ext_Model == 2 ? "Becker-Coppens Gaussian" : "Becker-Coppens Lorentzian") +
                        " extinction (Ext-Model " + std::to_string(setup.Ext_Model) + ") corrects nothing: " +
                        std::string(ftext::Trim(file)) +
                        " gives no kinematic factor (c1 is 0 on every reflection) and its extinction switch is 0;" +
                        " a switch of 1 (Gaussian) or 2 (Lorentzian), the seventh value of its header, computes the terms";
  Listing(w);
  Write_Screen_Line(w);
}

}  // namespace

void Read_Integrated_Intensities(int p, int ph, Int_Setup& setup) {
  if (p < 1 || p > NPATT || ph < 1 || ph > NPHT) return;
  Int_State& st = Integrated_Intensities();
  Int_Phase_Data& out = st(ph, p);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.IREFS.Allocated() || p > a.IREFS.Extent(1)) return;
  const int max_reflt = static_cast<int>(std::min<std::int64_t>(Dims().Dimension_Limits.MaxREFLX, a.IREFS.Extent(0)));
  const int max_point = Dims().Dimension_Limits.MaxPOINT;
  const std::string& file = setup.File_Name;

  // 1. Earlier phases.
  int j0 = 0, m0 = 0;
  for (int i = 1; i < ph; ++i) {
    j0 += st(i, p).Phase_Reflection_Count;
    m0 += Reflection_Count()(i, p);
  }
  out = Int_Phase_Data{};

  // 2. Open.
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  if (units::Open(Int_Unit, file, opt) != 0) {
    const std::string msg = " => Error opening a (hkl)-file: " + file + " Unit:" + std::to_string(Int_Unit);
    Write_Screen_Line(msg);
    reader::Stop(msg);
  }

  // 3. Title and format line.
  static constexpr const char* format_item = "Error reading the format item in the integrated intensity file";
  int line_no = 0;
  std::string line;
  // The line a format was looked for in, where none was found: the first after the title that
  // begins as one (a format without its closing parenthesis), else the line after the title.
  int tried = 0;
  bool tried_opens = false;
  std::string tried_text;
  const auto next_header = [&] {
    const int rc = units::Read_Record(Int_Unit, line);
    if (rc > 0) reader::Unreadable_Line_Stop(Int_Unit, format_item);
    if (rc == 0) return;
    if (line_no == 0) {
      Write_Stop_Detail(" => The integrated intensity file " + file + " is empty");
      Fail(format_item);
    }
    // A file of no format line: the line where it was due, and why that line is none.
    if (tried == 0)
      Fail(std::string(format_item) + ", line " + std::to_string(line_no + 1) + " of " + file +
           ": the file ends after its title, where the format line of its reflections, such as (3i4,2f10.2), is due");
    std::string shown = ftext::Visible(ftext::Trimmed(tried_text));
    if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
    Fail(std::string(format_item) + ", line " + std::to_string(tried) + " of " + file + ": '" + shown +
         "' is no format of its reflections, such as (3i4,2f10.2)" +
         (tried_opens ? " (it does not end with its closing parenthesis)" : "") +
         (line_no > tried ? ", nor is a line after it up to the end of the file (line " + std::to_string(line_no) + ")"
                          : ", and the file ends there"));
  };
  next_header();
  ++line_no;
  out.Title = ftext::Fixed(line, 120);
  std::string format;
  for (;;) {
    next_header();
    ++line_no;
    const std::string t = ftext::Adjustl(line);
    const std::size_t n = ftext::Len_Trim(t);
    const bool opens = n > 0 && t[0] == '(';
    if (opens && t[n - 1] == ')') {
      format = std::string(ftext::Trim(ftext::Fixed(t, 60)));
      break;
    }
    if (tried == 0 || (opens && !tried_opens)) {
      tried = line_no;
      tried_opens = opens;
      tried_text = line;
    }
  }
  out.Format = format;

  // 4. Header values.
  gemlat::Init_FindFMT(line_no);
  float polarp = 0, polarm = 0;
  int ub = 0, ext = 0, nucf = 0;
  Read_Fields(file, "the header line", "fiiffiii", out.Lambda, out.Itypdata, out.iPow, polarp, polarm, ub, ext, nucf);
  if (!Finite_All({out.Lambda, polarp, polarm})) Header_Fail(file, "the header line", "a value of it is no finite number");
  if (ext < 0 || ext > 4) ext = 0;
  out.UB_Mat = ub;
  out.Extinction_Switch = ext;
  st.Nuclear_F = nucf;
  if (out.Itypdata == 2) {
    Listing(" => Header of the Flipping Ratios file:");
    out.iPow = 0;
  } else {
    Listing(" => Header of the Integrated Intensity file:");
  }
  Listing(" -> Title: " + std::string(ftext::Trim(out.Title)));
  Listing(" -> Format of data: " + format);

  // 5. F descriptors and the columns the format covers.
  const int D = Count_F_Descriptors(format);
  int ncol = 0;
  gemlat::NumCol_from_NumFmt(format, ncol);
  const int text_col = ncol + 1;

  // 6. The kind of data.
  static const char* const ext_names[5] = {"No correction", "Shelx-like Isotropic", "Becker-Coppens Gaussian",
                                           "Becker-Coppens Lorentzian", "Shelx-like Anisotropic"};
  if (setup.Jtyp == -1 && out.iPow == -2) {
    Listing(fortio::Format("(A,F10.5)", " -> T.O.F. Powder data, Sin(Theta_BANK) : ", out.Lambda));
  } else if (setup.Jtyp == -1) {
    Listing(" -> T.O.F. Single Xtal data ");
    const int em = setup.Ext_Model >= 0 && setup.Ext_Model <= 4 ? setup.Ext_Model : 0;
    Listing(" -> Extinction correction of type: " + ftext::Fixed(ext_names[em], 25));
  } else if (setup.Jtyp == 4) {
    Listing(fortio::Format("(A,F10.5)", " -> Electron diffraction single crystal data, wavelength (Angstr.): ",
                           out.Lambda));
  } else {
    Listing(fortio::Format("(A,F10.5)", " -> Wavelength (Angstr.): ", out.Lambda));
    if (out.iPow == 2) Listing(fortio::Format("(A,F10.5)", " -> Absorption ( muR   ): ", polarp));
  }
  out.MuR = polarp;

  // 7. Powder peak clusters: the X-ray corrections (read for both X-ray kinds).
  if (std::abs(out.iPow) > 1) {
    out.Itypdata = 0;
    if (setup.Jtyp == 0 || setup.Jtyp == 2) {
      Read_Fields(file, "the powder-correction line", "fff", out.Cos2_Mono, out.Polarization, out.MuR);
      if (!Finite_All({out.Cos2_Mono, out.Polarization, out.MuR}))
        Header_Fail(file, "the powder-correction line", "a value of it is no finite number");
      Listing(" -> X-ray Powder data:");
      Listing(fortio::Format("(A,F10.5)", "                     cos2(2theta_monok)=", out.Cos2_Mono));
      Listing(fortio::Format("(A,F10.5)", "                  Polarization constant=", out.Polarization));
      Listing(fortio::Format("(A,F10.5)", "             Absorption correction(muR)=", out.MuR));
    }
  }

  // 8. Orientation matrix.
  if (ub == 1) {
    for (int r = 0; r < 3; ++r) {
      auto& row = out.UB[static_cast<std::size_t>(r)];
      Read_Fields(file, "the orientation matrix", "fff", row[0], row[1], row[2]);
      if (!Finite_All({row[0], row[1], row[2]}))
        Header_Fail(file, "the orientation matrix", "a value of it is no finite number");
    }
  }

  // 9. Type of data.
  std::string type;
  switch (out.Itypdata) {
    case 0:
      type = out.iPow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                           : " F2 and Sig(F2) have been input";
      break;
    case 1: type = " F and Sig(F) have been converted to F2, Sig(F2)"; break;
    case 2:
      type = " Flipping Ratios  R= I+/I- have been input";
      if (std::fabs(polarp) < 1e-5f) polarp = 1.0f;
      if (std::fabs(polarm) < 1e-5f) polarm = 1.0f;
      break;
    default: break;
  }
  if (out.iPow == 2) type = " Powder integrated intensities of peak-clusters (C.W.)";
  if (out.iPow == -2) type = " Powder F^2 of peak-clusters (T.O.F.)";
  Listing(" -> Type of data: " + type);
  st.Polarp = polarp;
  st.Polarm = polarm;

  // 10. Format repair.
  const bool fr = out.Itypdata == 2;
  const bool nvk = !setup.K.empty();
  int required = 5;
  if (fr) {
    Listing(fortio::Format("(A,F8.4)", "   Polarization degree of beam +: ", polarp));
    Listing(fortio::Format("(A,F8.4)", "   Polarization degree of beam -: ", polarm));
    if (nucf != 0) Listing("   Nuclear structure factors read from input flipping-ratios file ");
    required = nucf != 0 ? 8 : 7;
  } else if (setup.Jtyp == -1) {
    // Time-of-flight lines carry a fourth correction term: the format must read it from
    // the same line.
    required = 6;
  }
  if (D < required) {
    format = Complete_Format(format, D, required);
    if (required == 8)
      Write_Screen_Line(" WARNING: For flipping ratio data the program expect to read 6 final real numbers");
    else if (required == 7)
      Write_Screen_Line(" WARNING: For flipping ratio data the program expect to read 5 final real numbers");
    else
      Write_Screen_Line(" WARNING: For integrated intensity data the program expect to read 3 final real numbers");
    Write_Screen_Line(" WARNING: The format has been changed accordingly to: " + format);
  }
  const bool format_ok = fortio::Check_Format(format);
  std::vector<char> kinds = Descriptor_Kinds(format, 32);
  // A format with fewer data descriptors than a line has items (the completed formats leave
  // none for the domain code) reads the rest as blank-padded reals of the same line
  // instead of taking them from the next line.
  const int nreals = fr ? (nucf != 0 ? 8 : 7) : (setup.Jtyp == -1 ? 6 : 5);
  const int items = 3 + (nvk ? 1 : 0) + 3 + (nreals - 2);
  std::string read_format = format;
  if (!kinds.empty() && static_cast<int>(kinds.size()) < items && read_format.back() == ')') {
    const int extra = items - static_cast<int>(kinds.size());
    read_format.pop_back();
    read_format += "," + std::to_string(extra) + "f8.0)";
    kinds.insert(kinds.end(), static_cast<std::size_t>(extra), 'f');
  }

  // 11. Orientation matrix echo.
  if (ub == 1) {
    Listing(fortio::Format("(A,3F12.6)", " -> Orientation Matrix (UB): ", out.UB[0][0], out.UB[0][1], out.UB[0][2]));
    for (int r = 1; r < 3; ++r)
      Listing(fortio::Format("(29X,3F12.6)", out.UB[static_cast<std::size_t>(r)][0],
                             out.UB[static_cast<std::size_t>(r)][1], out.UB[static_cast<std::size_t>(r)][2]));
  }

  // 12. Propagation vectors.
  if (nvk) {
    int count = 0;
    Read_Fields(file, "the number of propagation vectors", "i", count);
    if (count != static_cast<int>(setup.K.size())) Fail(" Wrong number of k-vectors!! ");
    for (int i = 1; i <= count; ++i) {
      std::string vline;
      if (!Next_Vector_Line(file, i, vline)) Fail(" Error reading the k-vectors!! ");
      const long long at = gemlat::FindFMT_Line_Number;
      int idx = i;
      float kx = 0, ky = 0, kz = 0;
      if (!Read_Vector_Line(file, at, i, vline, idx, kx, ky, kz) || !Finite_All({kx, ky, kz}))
        Fail(" Error reading the k-vectors!! ");
      // The vectors are taken in their order; an index that is not the line's place is said.
      if (idx != i)
        rivano::Note_Value_Taken(
            std::string(ftext::Trim(file)), at,
            "propagation vector " + std::to_string(i) + " has the index " + std::to_string(idx) +
                (idx < 1 || idx > count ? ", outside 1 to " + std::to_string(count) + ", the count the file announces"
                                        : std::string()) +
                ": the line is taken as vector " + std::to_string(i));
      const auto& kv = setup.K[static_cast<std::size_t>(i - 1)];
      if (std::fabs(kx - kv[0]) >= 1e-4f || std::fabs(ky - kv[1]) >= 1e-4f || std::fabs(kz - kv[2]) >= 1e-4f)
        Write_Screen_Line(fortio::Format("(A,I4)", " Difference between read and supplied K-vectors: ", idx));
    }
  }
  line_no = std::max(line_no, gemlat::FindFMT_Line_Number);

  // 13. d-min.
  if (setup.Dmin > 0.001f)
    Listing(fortio::Format("(A,F10.5,A)", " => Only reflections with d > dmin: ", setup.Dmin,
                           " Angstroms are considered"));

  // The reflections.
  const bool combined = (std::abs(setup.Jbt) == 10 && setup.Isy == 2) || setup.Jbt == -6;
  const bool half_wavelength = setup.X_Lamb1_2_Refined || setup.X_Lamb1_2 > 1e-4f;
  std::vector<gemlat::Vec3f> kvecs;
  for (const auto& k : setup.K) kvecs.push_back(k);
  Reflection_Line_Reader line_reader(read_format, kinds, nvk, nreals);
  int count = 0;
  std::vector<int> rows;   // the index of each stored reflection, in order
  std::vector<int> cods;   // the cod each was read with
  Observation_Notes notes(file, "integrated intensity file");

  // Where the list ended, and why, for a list that gave no reflection.
  std::string list_end;
  int reflection_lines = 0;
  while (true) {
    const int rc = units::Read_Record(Int_Unit, line);
    if (rc > 0) reader::Unreadable_Line_Stop(Int_Unit, " Error reading the integrated intensity file ");
    if (rc != 0) {
      list_end = "line " + std::to_string(line_no) + ": the file ends there, " +
                 (reflection_lines == 0 ? std::string("after its header, with no reflection line")
                                        : "after " + Reflection_Lines(reflection_lines));
      break;
    }
    ++line_no;
    // Comments and blank lines are passed over (a blank line would read as "0 0 0", the end
    // of the list).
    const auto passed_over = [](const std::string& l) {
      return (!l.empty() && (l[0] == '!' || l[0] == '#')) || l.find_first_not_of(" \t") == std::string::npos;
    };
    if (passed_over(line)) continue;
    Refuse_Tab_Among_Columns(file, line_no, line, read_format);
    int h = 0, k = 0, l = 0, ivk = 0, cod = 0;
    float F2 = 0, sigma = 0;
    std::array<float, 6> c{};
    // A format that is no format reads no reflection (the list is then empty, and says why).
    if (!format_ok) {
      list_end = "line " + std::to_string(line_no) + ": its format " + read_format + " reads no reflection";
      break;
    }
    // The blanks and tabs after the line's last value are no field of it (a tab among its
    // columns was refused above).
    const std::string record = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    bool ok = line_reader.Read(record, h, k, l, ivk, F2, sigma, cod, c);
    if (ok && !Finite_All({F2, sigma, c[0], c[1], c[2], c[3], c[4], c[5]})) ok = false;
    // A reflection line that cannot be read is refused, naming its columns and text: the
    // list must not end there, nor a field be taken that the rule for numbers refuses.
    if (!ok) Refuse_Reflection_Line(file, line_no, line, read_format, line_reader.Status());
    if (h == 0 && k == 0 && l == 0 && ivk == 0) {
      list_end = "line " + std::to_string(line_no) + ": the reflection 0 0 0 ends the list there" +
                 (reflection_lines == 0 ? std::string(", before any reflection")
                                        : ", after " + Reflection_Lines(reflection_lines));
      break;
    }
    ++reflection_lines;
    // The observation and its deviation enter the sums squared: a value whose square no real
    // holds is refused here, not met as a Chi2 that is no finite number.
    for (const auto& [v, what] : {std::pair{F2, "intensity"}, std::pair{sigma, "standard deviation"}})
      if (!fortio::Square_Fits(v)) {
        Write_Stop_Detail(" => Line " + std::to_string(line_no) + " of the integrated intensity file " +
                          std::string(ftext::Trim(file)) + ", reflection " + std::to_string(h) + " " + std::to_string(k) +
                          " " + std::to_string(l) + ": the " + what + " " +
                          ftext::Trimmed_Both(fortio::Format("(ES12.4)", v)) + " " + std::string(fortio::Square_Too_Large_Text));
        Fail(" Error reading the integrated intensity file ");
      }
    if (ivk < 0 || ivk > static_cast<int>(setup.K.size()) || (!nvk && ivk != 0)) {
      Write_Stop_Detail(fortio::Format("(A,I8,A,I4)", " Wrong propagation vector number at line", line_no,
                                       " of " + std::string(ftext::Trim(file)) + ": ", ivk),
                        fortio::Format("(A,I8,A,I4)", " -> Line", line_no,
                                       " of the integrated intensity file " + std::string(ftext::Trim(file)) +
                                           " names propagation vector ",
                                       ivk));
      Fail(" Wrong propagation vector number in the integrated intensity file ");
    }
    if (!Reflection_Indices_Fit(h, k, l)) {
      Write_Stop_Detail(fortio::Format("(A,I8)", " Reflection indices out of range at line", line_no) + " of " +
                        std::string(ftext::Trim(file)));
      Fail(" Reflection indices out of range in the integrated intensity file ");
    }

    // 2. Scattering vector and d-min.
    gemlat::Vec3f v{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
    if (ivk != 0)
      for (int i = 0; i < 3; ++i)
        v[static_cast<std::size_t>(i)] += setup.K[static_cast<std::size_t>(ivk - 1)][static_cast<std::size_t>(i)];
    const float s = gemlat::Calc_SinTh_Lda(v, setup.Cell);
    if (setup.Dmin > 0.001f && (s <= 0.0f || setup.Dmin > 0.5f / s)) continue;

    notes.Observation(line_no, {h, k, l}, ivk, cod, c);

    // 3. Index.
    ++count;
    if (j0 + count > max_reflt - m0) Too_Many(max_reflt);
    const int n = std::max(max_reflt - j0 - count, 0) + 1;
    const int read_cod = cod;

    // 4. cod.
    if (std::abs(out.iPow) == 2 && cod == 0) cod = 1;
    else if (cod < 0 || (cod > 24 && std::abs(out.iPow) != 2)) cod = 0;

    // 5. Code, observation, text.
    Reflection_Code code = 0;
    Encode_Reflection_Code({h, k, l, 0, ph}, code);
    a.IREFS(n, p) = code;
    a.FOBS(n, p) = F2;
    a.extraSXinfo(n, p).Set(static_cast<std::size_t>(text_col) <= line.size()
                                ? std::string_view(line).substr(static_cast<std::size_t>(text_col - 1),
                                                                std::min<std::size_t>(line.size() - static_cast<std::size_t>(text_col - 1),
                                                                                      200 - static_cast<std::size_t>(text_col - 1)))
                                : std::string_view());
    a.IHKL(n, p) = ivk;
    const gemlat::Vec3i hkl{h, k, l};

    // 6. Domains, absences, half wavelength.
    if (!nvk) {
      if (!combined) {
        a.ICOD(n, p) = cod;
        if ((setup.Jbt == 0 || setup.Jbt == 10 || setup.Jbt == 4) && gemlat::Is_Hkl_Absent(hkl, setup.Group)) {
          if (setup.Time_Reversal || setup.Ireps != 0) {
            a.ICOD(n, p) = -cod;
          } else {
            Listing(fortio::Format("(A,3I4,A,I3,A)", " -> Reflection: (", h, k, l, ")  of domain ", cod,
                                   " is forbidden (excluded)"));
            a.ICOD(n, p) = 0;
          }
        }
      } else {
        a.IHKL(n, p) = 2;
        a.ICOD(n, p) = cod;
        if (gemlat::Is_Odd_Phase_Hkl(hkl, kvecs, static_cast<int>(kvecs.size()))) {
          Listing(fortio::Format("(A,3I4,A,I3,A)", " -> Reflection: (", h, k, l, ")  of domain ", cod,
                                 " is forbidden (excluded)"));
          a.ICOD(n, p) = 0;
        }
        if (setup.Mag_Group) {
          const bool nuc_absent = gemlat::Is_Hkl_Absent_In_Mag_Group(hkl, *setup.Mag_Group);
          const bool mag_absent = gemlat::Is_Magnetic_Hkl_Absent(hkl, *setup.Mag_Group);
          if (!nuc_absent && mag_absent) {
            a.IHKL(n, p) = 0;
          } else if (nuc_absent && !mag_absent) {
            a.IHKL(n, p) = 1;
            a.ICOD(n, p) = -cod;
          }
        }
      }
      // 6.3 Half-wavelength contribution (IWW holds it at the reflection's index).
      if (half_wavelength) {
        Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
        if (!iww.Allocated() || n > iww.Extent(0) || p > iww.Extent(1)) Too_Many(max_reflt);
        int v = cod;
        const gemlat::Vec3i h2{2 * h, 2 * k, 2 * l};
        if ((setup.Jbt == 0 || setup.Jbt == 10) && gemlat::Is_Hkl_Absent(h2, setup.Group)) v = 0;
        iww(n, p) = v;
      } else {
        Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
        if (iww.Allocated() && n <= iww.Extent(0) && p <= iww.Extent(1)) iww(n, p) = 0;
      }
    } else {
      a.ICOD(n, p) = cod;
    }

    // 7. sigma.
    if (sigma < 1e-8f) {
      const float used = nvk ? 0.001f : 2.0f;
      notes.Sigma_Replaced(line_no, {h, k, l}, ivk, sigma, used);
      sigma = used;
    }
    a.SIGM(n, p) = sigma;

    // 8. Counts and sums.
    if (fr) {
      const float dr = std::fabs(F2 - 1.0f);
      if (setup.Rmub * sigma <= dr && a.ICOD(n, p) != 0) {
        ++out.Nobs;
        out.SumR += F2;
        out.SumR2 += (F2 / sigma) * (F2 / sigma);
        out.All.SumF2 += dr;
        out.All.SumF2w += (dr / sigma) * (dr / sigma);
        out.Sum_Sigma2 += sigma * sigma;
      }
    } else if (setup.Rmub * sigma <= F2 && a.ICOD(n, p) != 0) {
      out.All.SumF2 += F2;
      out.All.SumF2w += (F2 / sigma) * (F2 / sigma);
      ++out.Nobs;
      out.Sum_Sigma2 += sigma * sigma;
      if (nvk) {
        Int_Sums& g = ivk == 0 ? out.Fundamental : out.Satellite;
        ++g.N;
        g.SumF2 += F2;
        g.SumF2w += (F2 / sigma) * (F2 / sigma);
      }
    }

    // 9, 10. s, the fixed contribution, the range of the pattern.
    a.REFS(n, 4, p) = s;
    if (setup.Irf == -4) {
      a.ASFA(n, p) = c[0];
      a.BSFA(n, p) = c[1];
    }
    if (!nvk && setup.Int) {
      setup.Thmin = std::min(setup.Thmin, s);
      setup.Thmax = std::max(setup.Thmax, s);
    }

    // 11. Correction terms.
    const float V = setup.Cell.Direct_Volume;
    if (std::abs(out.iPow) < 2) {
      if (fr && !nvk) {
        if (ub == 0) {
          a.GAM(n, p) = c[0];
          if (nucf == 0) {
            a.REFS(n, 1, p) = c[1]; a.REFS(n, 2, p) = c[2]; a.REFS(n, 3, p) = c[3];
          } else {
            a.REFS(n, 5, p) = c[1]; a.REFS(n, 6, p) = c[2];
            a.REFS(n, 1, p) = c[3]; a.REFS(n, 2, p) = c[4]; a.REFS(n, 3, p) = c[5];
          }
        } else {
          if (nucf == 0) {
            a.REFS(n, 1, p) = c[0]; a.REFS(n, 2, p) = c[1]; a.REFS(n, 3, p) = c[2];
          } else {
            a.REFS(n, 5, p) = c[0]; a.REFS(n, 6, p) = c[1];
            a.REFS(n, 1, p) = c[2]; a.REFS(n, 2, p) = c[3]; a.REFS(n, 3, p) = c[4];
          }
          std::array<float, 3> z{};
          for (int r = 0; r < 3; ++r)
            z[static_cast<std::size_t>(r)] = out.UB[static_cast<std::size_t>(r)][0] * h +
                                             out.UB[static_cast<std::size_t>(r)][1] * k +
                                             out.UB[static_cast<std::size_t>(r)][2] * l;
          const float zz = z[0] * z[0] + z[1] * z[1] + z[2] * z[2];
          a.GAM(n, p) = zz > 0.0f ? 1.0f - z[2] * z[2] / zz : 0.0f;
        }
      } else if (setup.Jtyp == -1) {
        const float lam = c[0];
        a.REFS(n, 5, p) = lam;
        if (!nvk) a.REFS(n, 6, p) = c[2];
        const float sth = std::sin(c[1] * 0.5f / 57.29578f);
        const float den = V * V * sth * sth;
        a.REFS(n, 1, p) = den > 0.0f ? c[3] * 1000.0f * lam * lam * lam * lam / den : 0.0f;
        const float c2 = std::cos(c[1] / 57.29578f);
        if (setup.Ext_Model == 2) {
          a.REFS(n, 2, p) = BC_Gaussian_A(c2);
          a.REFS(n, 3, p) = BC_Gaussian_B(c2);
        } else if (setup.Ext_Model == 3) {
          a.REFS(n, 2, p) = BC_Lorentzian_A(c2);
          a.REFS(n, 3, p) = BC_Lorentzian_B(c2);
        }
      } else {
        a.REFS(n, 1, p) = c[0];
        a.REFS(n, 2, p) = c[1];
        a.REFS(n, 3, p) = c[2];
      }
    }

    // 12. Extinction terms computed here.
    if (ext != 0 && setup.Jtyp != -1) {
      const Becker_Coppens_Terms t = Becker_Coppens_Terms_Of(out.Lambda, s, V, ext);
      a.REFS(n, 1, p) = t.Q;
      if (ext == 1 || ext == 2) {
        a.REFS(n, 2, p) = t.A;
        a.REFS(n, 3, p) = t.B;
      }
    }

    // 13. Powder peak clusters.
    if (std::abs(out.iPow) >= 2) {
      a.ICOD(n, p) = 1;
      if (out.iPow == 2) {
        a.MLT(n, p) = nvk ? cod : gemlat::Get_Hkl_Multiplicity(hkl, setup.Group, true);
        const float sin2 = (out.Lambda * s) * (out.Lambda * s);
        if (sin2 > 1.0f) {
          const std::string t = fortio::Format(
              "(A,3I4)", " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:", h, k, l);
          Write_Stop_Detail(t, " -> " + std::string(ftext::Adjustl(t)));
          Fail(" Error in the list of reflections ");
        }
        a.REFS(n, 1, p) = static_cast<float>(a.MLT(n, p)) *
                          Calc_Powder_LP_Absorption(setup.Jtyp, out.Cos2_Mono, out.Polarization, out.MuR, sin2,
                                                    std::sqrt(1.0f - sin2));
      } else {
        a.REFS(n, 1, p) = 1.0f;
      }
    }
    rows.push_back(n);
    cods.push_back(read_cod);
  }

  notes.Finish();

  // After the loop.
  const int N = j0 + count;
  if (max_reflt < N + m0 || m0 + max_point + N - max_reflt < setup.Npts) Too_Many(max_reflt);
  if (count == 0) {
    if (reflection_lines > 0 && setup.Dmin > 0.001f) list_end += ", none of them with d > dmin";
    Write_Stop_Detail(" No reflection read: Probably the format given in the INT file is wrong (" +
                      std::string(ftext::Trim(file)) + ", " + list_end + ")");
    Write_Stop_Detail(" The used format is: " + format);
    Write_Screen_Line(" Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
    Write_Screen_Line(" In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
    Fail(" Zero reflections!! ");
  }
  out.Phase_Reflection_Count = count;
  if (!rows.empty()) {
    out.Terms.Set = true;
    out.Terms.Cell = setup.Cell;
    out.Terms.K = setup.K;
    out.Terms.Jtyp = setup.Jtyp;
    out.Terms.First = *std::min_element(rows.begin(), rows.end());
    out.Terms.Last = *std::max_element(rows.begin(), rows.end());
  }
  Warn_Becker_Coppens_Without_Terms(setup, out, p, rows, ext, file);

  if (out.Itypdata == 1) {
    out.All.SumF = out.All.SumF2;
    out.Fundamental.SumF = out.Fundamental.SumF2;
    out.Satellite.SumF = out.Satellite.SumF2;
    for (Int_Sums* g : {&out.All, &out.Fundamental, &out.Satellite}) g->SumF2 = g->SumF2w = 0;
    out.Sum_Sigma2 = 0;
    const bool chi = setup.Rmuc > 0.9f && setup.Chi2_Intens > 0.1f;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int n = rows[r];
      const float F = a.FOBS(n, p);
      if (F < 0.0f) continue;
      const float F2 = F * F, sF2 = 2.0f * F * a.SIGM(n, p);
      a.FOBS(n, p) = F2;
      a.SIGM(n, p) = sF2;
      if (F2 < setup.Rmub * sF2 || a.ICOD(n, p) == 0) {
        const auto f = Decode_Reflection_Code(a.IREFS(n, p));
        Listing(fortio::Format("(A,3I4,A,I3,A,F6.2,A)", " -> Reflection: (", f.h, f.k, f.l, ")  of domain ", cods[r],
                               " is excluded because fobs < ", setup.Rmub, "*sigma"));
        a.ICOD(n, p) = 0;
        continue;
      }
      out.Sum_Sigma2 += static_cast<double>(sF2) * sF2;
      out.All.SumF2 += F2;
      double w = setup.Iwg == 1 ? 1.0 : static_cast<double>(sF2) * sF2;
      if (chi) w *= setup.Chi2_Intens;
      const double term = w > 0.0 ? static_cast<double>(F2) * F2 / w : 0.0;
      out.All.SumF2w += term;
      if (nvk) {
        Int_Sums& g = a.IHKL(n, p) == 0 ? out.Fundamental : out.Satellite;
        g.SumF2 += F2;
        g.SumF2w += term;
      }
    }
  } else if (out.Itypdata == 2) {
    out.All.SumF = out.All.SumF2;
  } else {
    for (const int n : rows) {
      const float F2 = a.FOBS(n, p);
      if (!(setup.Rmub * a.SIGM(n, p) <= F2 && a.ICOD(n, p) != 0)) continue;
      const double f = std::sqrt(std::max(F2, 0.0f));
      out.All.SumF += f;
      if (nvk) (a.IHKL(n, p) == 0 ? out.Fundamental : out.Satellite).SumF += f;
    }
  }

  units::Close(Int_Unit);
  // With nothing observed there is no variance to normalise by: the weights stay as they are.
  out.Mean_Variance = out.Nobs > 0 ? out.Sum_Sigma2 / out.Nobs : 1.0;
  if (setup.Iwg == 1 && out.Mean_Variance > 0.0) {
    out.All.SumF2w /= out.Mean_Variance;
    if (nvk) {
      out.Fundamental.SumF2w /= out.Mean_Variance;
      out.Satellite.SumF2w /= out.Mean_Variance;
    }
  }
  out.All.N = out.Nobs;

  Listing(fortio::Format("(A,F6.2,A)", " -> Reflections included only when F2>", setup.Rmub, "* sF2"));
  Listing(fortio::Format("(A,I7,A,I7)", " -> Nobserv (I>n*sigma): ", out.Nobs, " -> Total Number of reflections: ",
                         out.Phase_Reflection_Count));
  Listing(fortio::Format("(A,G14.6,A,G14.6,A,G14.6)", " -> SumF:", out.All.SumF, " SumF2:", out.All.SumF2,
                         " SumF2w:", out.All.SumF2w));
  Listing(" => Weighting Scheme:");
  if (setup.Iwg == 1) {
    Listing(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    Listing(fortio::Format("(A,G14.6)", "    Mean Variance for unit Weighting:", out.Mean_Variance));
  } else if (setup.Iwg == 2) {
    Listing(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    Listing(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
}

}  // namespace rivano
