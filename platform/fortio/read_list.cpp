// List-directed input: values separated by blanks, tabs, commas or record ends; a slash
// ends the read; r*value and r* repeat a value or a null value; null values leave variables
// unchanged. In the suite's files each number is one token of the rule (number_rule.h); as
// the Fortran run time reads it (a source's Fortran_List(): what a user types), numbers as
// the run time takes them and a semicolon parts values too.
#include <algorithm>
#include <cctype>
#include <complex>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/fortio/input.h"
#include "platform/text/line_text.h"
#include "platform/fortio/number_rule.h"

namespace fortio {
namespace {

using detail::Parse_Result;

// Reals read into a growing array: element k exists once an item reaches it, so that the
// array holds no more than the items the records gave, at most max of them.
struct Growing_Reals {
  std::vector<float>* v;
  std::size_t max;
  std::size_t size() const { return max; }
  float& operator[](std::size_t k) const {
    if (k >= v->size()) v->resize(k + 1, 0.0f);
    return (*v)[k];
  }
};
template <class Vars>
constexpr bool kReal_Array = std::is_same_v<Vars, std::span<float>> || std::is_same_v<Vars, Growing_Reals>;

constexpr int kEnd = -1;    // no more records
constexpr int kEol = '\n';  // end of the current record
// The largest repeat count (r*value) the run time takes; one more is an overflow.
constexpr long long Max_Repeat = 200000000;

// Vars is the variable list: a span of targets, or a span of reals read element by element
// (a whole array in one read without a target per element).
template <class Vars>
class List_Reader {
 public:
  List_Reader(Record_Source& src, Vars vars) : src_(src), vars_(vars), fortran_(src.Fortran_List()) {}

  // Each variable a value of the records: a null or a slash is refused.
  void Each() { each_ = true; }
  // Which variables took a value, filled by Run.
  void Given(List_Given* g) { given_ = g; }

  // The items done: all of them after a read that ended well, those before the end of the
  // records otherwise.
  std::size_t Items_Done() const { return k_; }

  // After a read that ended well: its last record and what follows its last value there.
  void Rest(List_Rest& out) {
    out = List_Rest{};
    if (at_end_ || slash_) return;
    std::size_t p = pos_;
    if (pending_separator_) {
      while (p < rec_.size() && Blank(static_cast<unsigned char>(rec_[p]))) ++p;
      if (p < rec_.size() && Comma(static_cast<unsigned char>(rec_[p]))) ++p;
    }
    out.record = rec_;
    out.rest = p < rec_.size() ? rec_.substr(p) : std::string();
    // A repeat counts its copies left: those of r* are nulls, values only where a number
    // follows them on the line (nulls that end a line are nothing).
    if (repeat_left_ > 0 && (repeated_.type != Value::Null || Count_List_Numbers(out.rest) > 0))
      out.repeated = static_cast<std::size_t>(repeat_left_);
  }

  Status Run() {
    if (given_) {
      given_->given.assign(vars_.size(), false);
      given_->slash = false;
      given_->stop = vars_.size();
    }
    if (!Load()) return End();
    Value v;   // one for all items, so that its texts keep their storage
    for (k_ = 0; k_ < vars_.size(); ++k_) {
      if constexpr (kReal_Array<Vars>) {
        if (Short_Whole_Number()) {
          Mark_Given();
          continue;
        }
      }
      Status fast;
      if (Plain_Real(fast)) {
        if (!fast.ok()) return fast;
        Mark_Given();
        continue;
      }
      v.type = Value::Null;
      v.text.clear();
      v.imag.clear();
      Status st = Next_Value(v);
      if (!st.ok()) return st;
      if (v.type == Value::Slash) {
        slash_ = true;
        if (given_) {
          given_->slash = true;
          given_->stop = k_;
        }
        if (each_) return No_Value("a slash ends the values before value ");
        return Status{};
      }
      if (v.type == Value::Null) {
        if (each_) return No_Value("", " is a null");
        continue;
      }
      st = Store(v);
      if (!st.ok()) return st;
      Mark_Given();
      if (missing_paren_) return End();
    }
    return Status{};
  }

 private:
  struct Value {
    enum Type { Text, Quoted, Complex, Null, Slash } type = Null;
    std::string text;    // Text and Quoted; Complex: the real part
    std::string imag;    // Complex: the imaginary part
  };

  Status End() {
    Status st{Status::IOSTAT_END, "End of file"};
    st.item = static_cast<int>(k_ + 1);
    if (given_) given_->stop = std::min(k_, given_->stop);
    return st;
  }

  void Mark_Given() {
    if (given_) given_->given[k_] = true;
  }

  // The variable k_ without a value in a read that gives each one: the run time's kind of
  // line, then why.
  Status No_Value(const char* before, const char* after = "") {
    Status st = Item_Error("No value for item ", " of list input");
    st.iostat = Status::IOSTAT_NO_VALUE;
    st.message += "\n";
    st.message += before;
    if (before[0] == '\0') st.message += "value ";
    st.message += std::to_string(k_ + 1);
    st.message += after;
    return st;
  }

  // Characters across records: kEol at the end of each record, kEnd after the last.
  int Peek() {
    if (at_end_) return kEnd;
    if (pos_ < rec_.size()) return static_cast<unsigned char>(rec_[pos_]);
    return kEol;
  }
  void Get() {
    if (at_end_) return;
    if (pos_ < rec_.size()) {
      ++pos_;
      return;
    }
    pos_ = 0;
    if (!Load()) at_end_ = true;
  }
  // The next record. In a file the carriage returns that end it (a line end of another
  // system) are blanks, and one inside it is part of its token: it parts no values.
  bool Load() {
    if (!src_.Next(rec_)) return false;
    if (!fortran_)
      while (!rec_.empty() && rec_.back() == '\r') rec_.pop_back();
    return true;
  }
  bool Blank(int c) const { return c == ' ' || c == '\t' || (c == '\r' && fortran_); }
  // Blanks, tabs, commas, a slash and record ends part two values; what a user types is
  // parted by a semicolon and a carriage return too, as the run time parts it.
  bool Separator(int c) const {
    if (c == ' ' || c == '\t' || c == ',' || c == '/' || c == kEol || c == kEnd) return true;
    return fortran_ && (c == '\r' || c == ';');
  }
  bool Comma(int c) const { return c == ',' || (fortran_ && c == ';'); }

  void Skip_Blanks_And_Records() {
    while (!at_end_) {
      while (pos_ < rec_.size() && Blank(static_cast<unsigned char>(rec_[pos_]))) ++pos_;
      if (pos_ < rec_.size()) return;
      Get();   // the end of the record: on to the next one
    }
  }

  // After a value its separator is still to come: blanks (record ends count as blanks)
  // and at most one comma. It is taken when the next item is read, so that the records
  // after the last value are left alone.
  void Skip_Separator() { pending_separator_ = true; }

  // The first character of the next item: blanks and record ends skipped, and the comma
  // that ends the previous value taken.
  int Next_Item_Start() {
    Skip_Blanks_And_Records();
    int c = Peek();
    if (pending_separator_ && Comma(c)) {
      Get();   // the comma that ends the previous value
      Skip_Blanks_And_Records();
      c = Peek();
    }
    pending_separator_ = false;
    return c;
  }

  // A quoted string starting at the quote under the cursor; may continue on the next record.
  void Quoted(std::string& out) {
    int q = Peek();
    Get();
    for (;;) {
      int c = Peek();
      if (c == kEnd) return;   // the end of the file closes the string, as in the GNU run time
      if (c == kEol) {
        Get();
        continue;
      }
      Get();
      if (c == q) {
        if (Peek() == q) {
          out += static_cast<char>(q);
          Get();
          continue;
        }
        return;
      }
      out += static_cast<char>(c);
    }
  }

  // Characters up to the next separator; the end of the record is one, so the value is a
  // piece of the current record.
  void Plain(std::string& out) {
    if (at_end_) return;
    std::size_t p = pos_;
    while (p < rec_.size() && !Separator(static_cast<unsigned char>(rec_[p]))) ++p;
    out.append(rec_, pos_, p - pos_);
    pos_ = p;
  }

  // "(re, im)" with blanks and record ends allowed around the parts.
  bool Complex(Value& v) {
    Get();   // '('
    Skip_Blanks_And_Records();
    while (!Separator(Peek()) && Peek() != ')') {
      v.text += static_cast<char>(Peek());
      Get();
    }
    Skip_Blanks_And_Records();
    if (Peek() != ',') return false;
    Get();
    Skip_Blanks_And_Records();
    while (!Separator(Peek()) && Peek() != ')') {
      v.imag += static_cast<char>(Peek());
      Get();
    }
    Skip_Blanks_And_Records();
    if (Peek() == kEnd) {
      missing_paren_ = true;   // the file ended inside the value: keep it, report the end
      return true;
    }
    if (Peek() != ')') return false;
    Get();
    return true;
  }

  Status Item_Error(const char* before, const char* after) {
    std::string m = before;
    m += std::to_string(k_ + 1);
    m += after;
    Status st{Status::IOSTAT_BAD_VALUE, m};
    st.item = static_cast<int>(k_ + 1);
    return st;
  }

  // A value the rule refuses: the run time's line for the item, then its text and why.
  Status Refused(std::string_view text, Number_Verdict verdict, bool single, bool integer) {
    Status st = Bad_For_Kind();
    st.message += "\n'";
    // A control character shows as its name (a NUL byte would show as nothing, or a blank).
    for (char c : text) st.message += c == '\r' ? std::string("<CR>") : ftext::Visible(std::string_view(&c, 1));
    st.message += "' ";
    st.message += Number_Verdict_Text(verdict, single, integer);
    // A semicolon parts values where the run time takes it so, never in the suite's files.
    if (text.find(';') != std::string_view::npos) st.message += ": a semicolon parts no values (blanks or commas do)";
    return st;
  }

  Status Bad_For_Kind() {
    switch (Var(k_).kind) {
      case Kind::Integer: return Item_Error("Bad integer for item ", " in list input");
      case Kind::Logical: return Item_Error("Bad logical value while reading item ", "");
      case Kind::Complex4:
      case Kind::Complex8: return Item_Error("Bad complex floating point number for item ", "");
      default: return Item_Error("Bad real number in item ", " of list input");
    }
  }

  Status Next_Value(Value& v) {
    if (repeat_left_ > 0) {
      --repeat_left_;
      v = repeated_;
      return Status{};
    }
    int c = Next_Item_Start();
    if (c == kEnd) return End();
    if (Comma(c)) {
      Get();
      v.type = Value::Null;
      return Status{};
    }
    if (c == '/') {
      v.type = Value::Slash;
      return Status{};
    }
    // A repeat count: digits followed by '*'.
    std::size_t save = pos_;
    long long r = 0;
    bool digits = false;
    if (std::isdigit(c)) {
      std::size_t p = pos_;
      while (p < rec_.size() && std::isdigit(static_cast<unsigned char>(rec_[p]))) {
        if (r <= Max_Repeat) r = r * 10 + (rec_[p] - '0');
        ++p;
        digits = true;
      }
      if (digits && p < rec_.size() && rec_[p] == '*') {
        if (r == 0) return Item_Error("Zero repeat count in item ", " of list input");
        // A count beyond the run time's is refused, not cut to what it can count.
        if (r > Max_Repeat) return Item_Error("Repeat count overflow in item ", " of list input");
        pos_ = p + 1;
      } else {
        digits = false;
        pos_ = save;
      }
    }
    Value& one = v;
    c = Peek();
    if (digits && (Separator(c))) {
      one.type = Value::Null;   // r* : r null values
      Skip_Separator();
    } else if (c == '\'' || c == '"') {
      one.type = Value::Quoted;
      Quoted(one.text);
      Skip_Separator();
    } else if (c == '(' && (Var(k_).kind == Kind::Complex4 || Var(k_).kind == Kind::Complex8)) {
      one.type = Value::Complex;
      if (!Complex(one)) return Bad_For_Kind();
      Skip_Separator();
    } else {
      one.type = Value::Text;
      Plain(one.text);
      Skip_Separator();
    }
    if (digits) {
      repeated_ = one;
      repeat_left_ = r - 1;
    }
    return Status{};
  }

  // A plain number for a real variable, converted where it stands in the record: what
  // Next_Value and Store do with it, without the copies. False, with nothing but blanks and
  // the separator before it taken, for any other item (Next_Value then reads it).
  bool Plain_Real(Status& st) {
    const Kind kind = Var(k_).kind;
    if (repeat_left_ > 0 || (kind != Kind::Real4 && kind != Kind::Real8)) return false;
    int c = Next_Item_Start();
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    std::size_t p = pos_;
    for (; p < rec_.size() && !Separator(static_cast<unsigned char>(rec_[p])); ++p)
      if (rec_[p] == '*') return false;   // a repeat count, or no number at all
    const std::string_view text = std::string_view(rec_).substr(pos_, p - pos_);
    pos_ = p;
    Skip_Separator();
    double x = 0;
    if (!fortran_) {
      const Number_Verdict verdict = Read_Real_Token(text, kind == Kind::Real4, x);
      if (verdict != Number_Verdict::Number) {
        st = Refused(text, verdict, kind == Kind::Real4, false);
        return true;
      }
    } else if (detail::Parse_Real(text, 0, 0, false, kind == Kind::Real4, x) != Parse_Result::Ok) {
      st = Bad_For_Kind();
      return true;
    }
    const Target t = Var(k_);
    if (kind == Kind::Real4) *static_cast<float*>(t.p) = static_cast<float>(x);
    else *static_cast<double*>(t.p) = x;
    st = Status{};
    return true;
  }

  // A whole number of at most 7 digits, signed or not, ended by a blank or the end of its
  // record, for the next real of an array: the commonest item of a file of counts. Its
  // value is exact in single precision, so it is stored as the digits give it, which is
  // what the conversion of Plain_Real gives. False, with nothing but blanks and record
  // ends taken, for any other item.
  bool Short_Whole_Number() {
    if (repeat_left_ > 0 || at_end_) return false;
    const char* s = rec_.data();
    std::size_t n = rec_.size();
    std::size_t p = pos_;
    while (p < n && Blank(static_cast<unsigned char>(s[p]))) ++p;
    pos_ = p;
    if (p == n) {   // the end of the record: on to the next one that holds an item
      Skip_Blanks_And_Records();
      if (at_end_) return false;
      s = rec_.data();
      n = rec_.size();
      p = pos_;
    }
    const bool neg = s[p] == '-';
    if (neg || s[p] == '+') ++p;
    const std::size_t first = p;
    std::uint32_t m = 0;
    while (p < n && p - first < 8 && s[p] >= '0' && s[p] <= '9') m = m * 10 + static_cast<std::uint32_t>(s[p++] - '0');
    if (p == first || p - first > 7) return false;
    if (p < n && !Blank(static_cast<unsigned char>(s[p]))) return false;
    const float x = static_cast<float>(m);
    vars_[k_] = neg ? -x : x;
    pos_ = p;
    Skip_Separator();
    return true;
  }

  Status Store_Real(const std::string& text, bool single, double& out) {
    if (!fortran_) {
      const Number_Verdict verdict = Read_Real_Token(text, single, out);
      if (verdict != Number_Verdict::Number) return Refused(text, verdict, single, false);
      return Status{};
    }
    if (detail::Parse_Real(text, 0, 0, false, single, out) != Parse_Result::Ok) return Bad_For_Kind();
    return Status{};
  }

  Target Var(std::size_t k) const {
    if constexpr (kReal_Array<Vars>) return Target(vars_[k]);
    else return vars_[k];
  }

  Status Store(const Value& v) {
    Target t = Var(k_);
    switch (t.kind) {
      case Kind::Character:
        detail::Store_Chars(t, v.text);
        return Status{};
      case Kind::Integer: {
        if (v.type != Value::Text) return Bad_For_Kind();
        std::int64_t x = 0;
        if (!fortran_) {
          const Number_Verdict verdict = Read_Integer_Token(v.text, x, t.int_bytes);
          if (verdict != Number_Verdict::Number) return Refused(v.text, verdict, true, true);
          return detail::Store_Integer(t, x) == Parse_Result::Ok ? Status{} : Refused(v.text, Number_Verdict::Too_Large, true, true);
        }
        Parse_Result r = detail::Parse_Integer(v.text, x);
        if (r == Parse_Result::Ok) r = detail::Store_Integer(t, x);
        if (r == Parse_Result::Overflow) return Item_Error("Integer overflow while reading item ", "");
        if (r != Parse_Result::Ok) return Bad_For_Kind();
        return Status{};
      }
      case Kind::Real4:
      case Kind::Real8: {
        if (v.type != Value::Text) return Bad_For_Kind();
        double x = 0;
        Status st = Store_Real(v.text, t.kind == Kind::Real4, x);
        if (!st.ok()) return st;
        if (t.kind == Kind::Real4) *static_cast<float*>(t.p) = static_cast<float>(x);
        else *static_cast<double*>(t.p) = x;
        return Status{};
      }
      case Kind::Logical: {
        if (v.type != Value::Text) return Bad_For_Kind();
        std::size_t k = 0;
        if (k < v.text.size() && v.text[k] == '.') ++k;
        char c = k < v.text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(v.text[k]))) : ' ';
        if (c != 'T' && c != 'F') return Bad_For_Kind();
        *static_cast<bool*>(t.p) = c == 'T';
        return Status{};
      }
      case Kind::Complex4:
      case Kind::Complex8: {
        if (v.type != Value::Complex) return Bad_For_Kind();
        bool single = t.kind == Kind::Complex4;
        double re = 0, im = 0;
        Status st = Store_Real(v.text, single, re);
        if (st.ok()) st = Store_Real(v.imag, single, im);
        if (!st.ok()) return st;
        if (single) *static_cast<std::complex<float>*>(t.p) = {static_cast<float>(re), static_cast<float>(im)};
        else *static_cast<std::complex<double>*>(t.p) = {re, im};
        return Status{};
      }
    }
    return Status{};
  }

  Record_Source& src_;
  Vars vars_;
  std::size_t k_ = 0;
  std::string rec_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  bool missing_paren_ = false;
  bool pending_separator_ = false;
  bool slash_ = false;   // the read ended at a slash
  bool each_ = false;    // each variable a value: a null or a slash refused
  List_Given* given_ = nullptr;
  const bool fortran_;   // the Fortran run time's list-directed input, not the rule
  long long repeat_left_ = 0;
  Value repeated_;
};

}  // namespace

Status Read_List_Records(Record_Source& src, std::span<Target> vars) {
  List_Reader<std::span<Target>> r(src, vars);
  return r.Run();
}

Status Read_List_Records(Record_Source& src, std::span<Target> vars, List_Rest& rest) {
  List_Reader<std::span<Target>> r(src, vars);
  const Status st = r.Run();
  if (st.ok()) r.Rest(rest);
  else rest = List_Rest{};
  return st;
}

Status Read_List_Records(Record_Source& src, std::vector<float>& values, std::size_t max_values) {
  values.clear();
  List_Reader<Growing_Reals> r(src, Growing_Reals{&values, max_values});
  const Status st = r.Run();
  if (values.size() > r.Items_Done()) values.resize(r.Items_Done());
  return st;
}

Status Read_List_Records(Record_Source& src, std::span<float> vars) {
  List_Reader<std::span<float>> r(src, vars);
  return r.Run();
}

Status Read_List_Records(Record_Source& src, std::span<Target> vars, List_Rest& rest, List_Given& given) {
  List_Reader<std::span<Target>> r(src, vars);
  r.Given(&given);
  const Status st = r.Run();
  if (st.ok()) r.Rest(rest);
  else rest = List_Rest{};
  return st;
}

Status Read_List_Records(Record_Source& src, std::span<float> vars, List_Given& given) {
  List_Reader<std::span<float>> r(src, vars);
  r.Given(&given);
  return r.Run();
}

Status Read_List_Each_Records(Record_Source& src, std::span<Target> vars, List_Rest* rest) {
  List_Reader<std::span<Target>> r(src, vars);
  r.Each();
  const Status st = r.Run();
  if (rest) {
    if (st.ok()) r.Rest(*rest);
    else *rest = List_Rest{};
  }
  return st;
}

Status Read_List_Each_Records(Record_Source& src, std::span<float> vars) {
  List_Reader<std::span<float>> r(src, vars);
  r.Each();
  return r.Run();
}

std::size_t List_Given::First_Missing() const {
  for (std::size_t k = 0; k < given.size(); ++k)
    if (!given[k]) return k;
  return given.size();
}

std::string No_Value_Why(const List_Given& g, std::size_t k, std::string_view name) {
  std::string value = "value " + std::to_string(k + 1);
  if (!name.empty()) value += " (" + std::string(name) + ")";
  if (k < g.stop) return value + " is a null";
  if (g.slash) return "a slash ends the values before " + value;
  return "it ends before " + value;
}

std::string List_Failure_Why(const Status& st) {
  const std::string_view detail = Refusal_Detail(st);
  if (!detail.empty()) return std::string(detail);
  if (st.end_of_file() && st.item > 0) return "it ends before value " + std::to_string(st.item);
  return st.message.substr(0, st.message.find('\n'));
}

}  // namespace fortio

namespace fortio {

namespace {

// The values of a list-directed line as a read takes them, up to a slash: value(token,
// repeat) for a value (a quoted string whole, quotes and all) r times, null(count) for null
// values (nothing between two commas, or r*). False from either ends the scan. Returns
// whether a slash ended it.
template <class Value, class Null>
bool Scan_List(std::string_view t, Value value, Null null) {
  while (!t.empty() && t.back() == '\r') t.remove_suffix(1);   // the line end of another system
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto separator = [&](char c) { return blank(c) || c == ',' || c == '/'; };
  std::size_t p = 0;
  bool pending = false;   // a value stands before: the next comma is its separator
  while (p < t.size()) {
    if (blank(t[p])) {
      ++p;
      continue;
    }
    if (t[p] == '/') return true;
    if (t[p] == ',') {
      if (!pending && !null(std::size_t{1})) return false;   // nothing between two commas: a null value
      pending = false;
      ++p;
      continue;
    }
    std::size_t e = p;
    while (e < t.size() && !separator(t[e])) ++e;
    std::string_view token = t.substr(p, e - p);
    p = e;
    pending = true;
    std::size_t repeat = 1;
    const std::size_t star = token.find('*');
    if (star != std::string_view::npos) {
      std::int64_t r = 0;
      if (star > 0 && Read_Integer_Token(token.substr(0, star), r, 8) == Number_Verdict::Number && r >= 1 &&
          r <= Max_Repeat && token[0] != '+' && token[0] != '-') {
        repeat = static_cast<std::size_t>(r);
        token = token.substr(star + 1);
        if (token.empty()) {   // r* : r null values
          if (!null(repeat)) return false;
          continue;
        }
      }
    }
    if (token[0] == '\'' || token[0] == '"') {
      // A quoted string is one value, whatever it holds.
      const char q = token[0];
      const std::size_t from = static_cast<std::size_t>(token.data() - t.data());
      std::size_t close = t.find(q, from + 1);
      while (close != std::string_view::npos && close + 1 < t.size() && t[close + 1] == q) close = t.find(q, close + 2);
      const std::size_t to = close == std::string_view::npos ? t.size() : close + 1;
      token = t.substr(from, to - from);
      p = to;
    }
    if (!value(token, repeat)) return false;
  }
  return false;
}

// The values of a list-directed read of the text, as Count_List_Values and
// Count_List_Numbers count them; numbers_only ends the count at a value that is no number
// and counts the nulls only where a number follows them.
std::size_t Count_Values(std::string_view t, bool numbers_only) {
  std::size_t n = 0, nulls = 0;
  Scan_List(
      t,
      [&](std::string_view token, std::size_t repeat) {
        if (numbers_only && Number_Form(token) != Number_Verdict::Number) return false;
        n += nulls + repeat;
        nulls = 0;
        return true;
      },
      [&](std::size_t count) {
        nulls += count;
        return true;
      });
  return numbers_only ? n : n + nulls;
}

}  // namespace

List_Words_Type List_Words(std::string_view t, std::size_t most) {
  List_Words_Type out;
  const auto room = [&](std::size_t r) { return std::min(r, most - std::min(most, out.words.size())); };
  out.slash = Scan_List(
      t,
      [&](std::string_view token, std::size_t repeat) {
        out.words.insert(out.words.end(), room(repeat), std::string(token));
        return out.words.size() < most;
      },
      [&](std::size_t count) {
        out.words.insert(out.words.end(), room(count), std::string());
        return out.words.size() < most;
      });
  return out;
}

std::size_t Count_List_Values(std::string_view t) { return Count_Values(t, false); }
std::size_t Count_List_Numbers(std::string_view t) { return Count_Values(t, true); }

bool Has_Digit_Comma(std::string_view t) {
  for (std::size_t k = 1; k + 1 < t.size(); ++k)
    if (t[k] == ',' && std::isdigit(static_cast<unsigned char>(t[k - 1])) && std::isdigit(static_cast<unsigned char>(t[k + 1])))
      return true;
  return false;
}

std::string Extra_Values_Note(std::string_view file, long long line, std::size_t held, std::size_t read,
                              bool digit_comma) {
  std::string m = "line " + std::to_string(line) + " of " + std::string(file) + " holds " + std::to_string(held) +
                  " values where " + std::to_string(read) + (read == 1 ? " is read" : " are read");
  m += digit_comma ? ": is a decimal comma meant?" : ": the rest is not used";
  return m;
}

std::string List_Rest_Note(std::string_view file, long long line, const List_Rest& rest) {
  const std::size_t left = Count_List_Numbers(rest.rest) + rest.repeated;
  if (left == 0) return {};
  const std::size_t held = std::max(Count_List_Numbers(rest.record), left);
  return Extra_Values_Note(file, line, held, held - left, Has_Digit_Comma(rest.record));
}

bool Extra_Value_Lines::Line(long long line, std::string_view text, std::size_t read, std::size_t columns) {
  const std::size_t held = Count_List_Numbers(text);
  // A comma between digits is no part of the layout: what reads as a number more there may
  // be a decimal comma, and is told.
  const bool digit_comma = Has_Digit_Comma(text);
  if (held <= (digit_comma ? read : std::max(read, columns))) return false;
  if (++count_ <= Lines_Told) tell_(Extra_Values_Note(file_, line, held, read, digit_comma));
  else last_ = line;
  return true;
}

void Extra_Value_Lines::Finish() {
  if (count_ > Lines_Told)
    tell_(std::to_string(count_ - Lines_Told) + " more lines of " + file_ + " hold more values than are read, the last of them line " +
          std::to_string(last_));
  count_ = 0;
}

}  // namespace fortio
