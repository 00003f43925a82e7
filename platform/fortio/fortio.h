// Fortran-style formatted and list-directed I/O on text records.
//
// A format is the text of a Fortran FORMAT, with or without its outer parentheses,
// parsed at run time and cached by its text:
//   data edit descriptors  Iw Iw.m I0  Fw.d F0.d  Ew.d Ew.dEe  ESw.d ESw.dEe  ENw.d
//                          Gw.d Gw.dEe G0  Dw.d  A Aw  Lw  (Bw Ow Zw on integers)
//   control                nX Tn TLn TRn / : kP S SP SS BN BZ $ (no advance)
//   literals               'text' "text" (doubled quote inside) and nH
//   repeat counts, nested groups, and format reversion to the last top-level group.
// Output stops at the first data descriptor, or at a colon, once no item is left.
//
// The strings written or read are plain std::string records without a line end;
// logical units (platform/units) carry records to and from files.
//
// Errors never throw: a bad format, a value that cannot be read, or too few records
// give a Status with iostat != 0 and a message in the style of the Fortran run time.
#pragma once

#include <algorithm>
#include <complex>
#include <iterator>
#include <cstring>
#include <new>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fortio {

// ------------------------------------------------------------------ status
struct Status {
  int iostat = 0;          // 0 ok; < 0 end of file (IOSTAT_END = -1) or end of record (-2); > 0 error
  std::string message;     // the run time's text for a failure, empty when ok (its first line
                           // the run time's own; a second one, when there is one, says more)
  // The field a formatted read refused: its first column in its record (1-based) and its
  // width; 0 for any other status.
  int column = 0, width = 0;
  // The variable a list-directed read stopped at (1-based): the one whose value it refused,
  // the first it found no value for, or the first the records ended before; 0 otherwise.
  int item = 0;
  bool ok() const { return iostat == 0; }
  bool end_of_file() const { return iostat == IOSTAT_END; }
  static constexpr int IOSTAT_END = -1;
  static constexpr int IOSTAT_EOR = -2;
  static constexpr int IOSTAT_BAD_FORMAT = 5001;   // format text could not be parsed
  static constexpr int IOSTAT_BAD_VALUE = 5010;    // text where a number (or logical) is expected
  static constexpr int IOSTAT_WRONG_TYPE = 5006;   // descriptor does not fit the item's type
  static constexpr int IOSTAT_NO_VALUE = 5012;     // a read of values for each variable met a null or a slash
};

// ------------------------------------------------------------------ output items
enum class Kind : unsigned char { Integer, Real4, Real8, Logical, Character, Complex4, Complex8 };

// One value to be written. Real4 and Real8 differ where Fortran's kinds differ: list-directed
// output, G0 and the digits a default exponent gets, and the choice between the fixed and the
// exponent form of G (made, as the GNU run time makes it, in the item's own precision);
// F/E/ES/EN/D format the exact binary value in either kind. Integers carry no kind: list-directed
// output gives a value that fits 32 bits the width of a default integer (I11), a larger one
// that of a 64-bit integer (I20), and B/O/Z show a negative value as 32 or 64 bits the same way.
// A, L and the numeric descriptors insist on their own type (G takes any): a mismatch gives
// IOSTAT_WRONG_TYPE with the run time's "Expected INTEGER for item 1 in formatted transfer, got
// REAL".
struct Item {
  Kind kind = Kind::Integer;
  std::int64_t i = 0;
  double re = 0.0, im = 0.0;
  bool l = false;
  std::string_view s;

  Item(int v) : kind(Kind::Integer), i(v) {}
  Item(long v) : kind(Kind::Integer), i(v) {}
  Item(long long v) : kind(Kind::Integer), i(v) {}
  Item(unsigned v) : kind(Kind::Integer), i(v) {}
  Item(unsigned long v) : kind(Kind::Integer), i(static_cast<std::int64_t>(v)) {}
  Item(unsigned long long v) : kind(Kind::Integer), i(static_cast<std::int64_t>(v)) {}
  Item(short v) : kind(Kind::Integer), i(v) {}
  Item(float v) : kind(Kind::Real4), re(v) {}
  Item(double v) : kind(Kind::Real8), re(v) {}
  Item(bool v) : kind(Kind::Logical), l(v) {}
  Item(std::string_view v) : kind(Kind::Character), s(v) {}
  Item(const std::string& v) : kind(Kind::Character), s(v) {}
  Item(const char* v) : kind(Kind::Character), s(v) {}
  Item(std::complex<float> v) : kind(Kind::Complex4), re(v.real()), im(v.imag()) {}
  Item(std::complex<double> v) : kind(Kind::Complex8), re(v.real()), im(v.imag()) {}
};

// The item list of one write statement. Arrays (std::vector, std::array, C arrays, spans)
// are written element by element, as Fortran writes a whole array. The items of a usual
// statement are held in the object itself; only a long list takes memory from the heap.
class Items {
  static_assert(std::is_trivially_copyable_v<Item> && std::is_trivially_destructible_v<Item>);

 public:
  Items() = default;
  // The items of a statement counted first: room once, then each stored through one pointer
  // (the stores of an item would otherwise make the list's own size be read again after each).
  template <class... A>
  explicit Items(const A&... a) {
    const std::size_t n = (std::size_t{0} + ... + Count(a));
    if (n > capacity_) Grow(n);
    Item* p = data_;
    (Put(p, a), ...);
    size_ = static_cast<std::size_t>(p - data_);
  }
  Items(const Items& o) { Append(o.data_, o.size_); }
  Items& operator=(const Items& o) {
    if (this != &o) {
      size_ = 0;
      Append(o.data_, o.size_);
    }
    return *this;
  }
  ~Items() { if (data_ != Local()) ::operator delete(data_); }

  // Inline at the statement: the few stores of an item rather than a call for each.
  template <class T>
  [[gnu::always_inline]] Items& Add(const T& v) {
    if constexpr (Is_One<T>()) {
      if (size_ == capacity_) [[unlikely]] Grow(size_ + 1);
      ::new (static_cast<void*>(data_ + size_)) Item(v);
      ++size_;
    } else {
      if constexpr (requires { std::size(v); }) {   // room for a sized range at once
        const std::size_t need = size_ + std::size(v);
        if (need > capacity_) Grow(need);
      }
      for (const auto& e : v) Add(e);   // a range of items
    }
    return *this;
  }
  std::span<const Item> view() const { return {data_, size_}; }

 private:
  // One item, or a range of them. A C array would otherwise decay to a pointer and be taken
  // as one logical item; a char array (a string literal) is one character item.
  template <class T>
  static constexpr bool Is_One() {
    constexpr bool c_array = std::is_array_v<T> && !std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>;
    return !c_array && std::is_convertible_v<const T&, Item>;
  }
  template <class T>
  [[gnu::always_inline]] static std::size_t Count(const T& v) {
    if constexpr (Is_One<T>()) {
      return 1;
    } else {
      using E = std::remove_cvref_t<decltype(*std::begin(v))>;
      if constexpr (Is_One<E>() && requires { std::size(v); }) {
        return std::size(v);
      } else {
        std::size_t c = 0;
        for (const auto& e : v) c += Count(e);
        return c;
      }
    }
  }
  template <class T>
  [[gnu::always_inline]] static void Put(Item*& p, const T& v) {
    if constexpr (Is_One<T>()) {
      ::new (static_cast<void*>(p++)) Item(v);
    } else {
      for (const auto& e : v) Put(p, e);
    }
  }
  static constexpr std::size_t kLocal = 32;
  Item* Local() { return reinterpret_cast<Item*>(local_); }
  [[gnu::noinline]] void Grow(std::size_t need) {
    const std::size_t cap = std::max(need, 2 * capacity_);
    Item* p = static_cast<Item*>(::operator new(cap * sizeof(Item)));
    if (size_) std::memcpy(static_cast<void*>(p), data_, size_ * sizeof(Item));
    if (data_ != Local()) ::operator delete(data_);
    data_ = p;
    capacity_ = cap;
  }
  void Append(const Item* p, std::size_t n) {
    if (size_ + n > capacity_) Grow(size_ + n);
    if (n) std::memcpy(static_cast<void*>(data_ + size_), p, n * sizeof(Item));
    size_ += n;
  }
  alignas(Item) unsigned char local_[kLocal * sizeof(Item)];
  Item* data_ = Local();
  std::size_t size_ = 0;
  std::size_t capacity_ = kLocal;
};

// ------------------------------------------------------------------ formatted output
// Formats the items with the format; one string per record ('/' and reversion start new ones).
// A '$' in the format sets *no_advance (when given), for a prompt that stays on its line.
std::vector<std::string> Write_Records(std::string_view fmt, std::span<const Item> items,
                                       Status* status = nullptr, bool* no_advance = nullptr);
// The records of lines that are read back by blanks, word by word, rather than by columns:
// as Write_Records gives them, but for a number (I, B, O, Z, F, E, EN, ES, D or G of an
// integer or a real) whose field would not be led by a blank: one that overflows its field
// (asterisks), or one that fills it where the record before its column ends in a non-blank
// (a number that starts the record needs no blank). Such a field is edited again in
// the narrowest wider field that holds the value whole with a blank before
// it, and what follows on its record moves right by as many columns. A record of numbers
// that fit keeps Write_Records' columns exactly. A form that no width mends (an exponent
// too wide for its digits) stays as first edited.
std::vector<std::string> Write_Blank_Led_Records(std::string_view fmt, std::span<const Item> items,
                                                 Status* status = nullptr);

// The same records appended to text, each ended by '\n' but for the last one of a format
// whose '$' holds it on its line (*no_advance, when given, tells which). The records are
// built in a buffer of the calling thread's that keeps its room, so a report written line
// by line into one text allocates nothing per line. On an error text is left as it was.
Status Append_Formatted(std::string& text, std::string_view fmt, std::span<const Item> items,
                        bool* no_advance = nullptr);

// One array written with a format: the records Write_Records gives for the same format with
// the values as items, appended to text, each ended by '\n'. A format that is one list of
// data descriptors and X spacings, alone or as the one group of the format (such as
// "(10F8.3)", "(8(F7.4,1X))" or "(8I10)"), edits the values straight into the text; any
// other takes the general way. On an error text is left as it was.
Status Append_Records(std::string& text, std::string_view fmt, std::span<const float> values);
Status Append_Records(std::string& text, std::string_view fmt, std::span<const int> values);

// Internal write: the records joined by '\n' (one record for most formats); those made
// before a failure when the statement fails.
std::string Format_Items(std::string_view fmt, std::span<const Item> items);
template <class... A>
std::string Format(std::string_view fmt, const A&... a) {
  Items it(a...);
  return Format_Items(fmt, it.view());
}

// List-directed output ("write(*,*)"), as the GNU run time writes it: a leading blank,
// the processor's default forms of each kind (integers I11, or I20 beyond 32 bits; reals
// G16.9 / G25.17 with 1P E forms outside the fixed range), a blank between items except
// between two character items. Like the GNU run time on files and standard output, the
// whole statement makes one record (no cut at 80 columns).
std::vector<std::string> Write_List_Records(std::span<const Item> items);
template <class... A>
std::string Format_List(const A&... a) {
  Items it(a...);
  auto recs = Write_List_Records(it.view());
  std::string out;
  for (std::size_t k = 0; k < recs.size(); ++k) {
    if (k) out += '\n';
    out += recs[k];
  }
  return out;
}

// ------------------------------------------------------------------ input targets
// A character variable of fixed length: reads cut or blank-pad to len, as Fortran does.
struct Chars {
  std::string& s;
  std::size_t len;
};

// One variable to be read into.
struct Target {
  Kind kind = Kind::Integer;
  void* p = nullptr;
  int int_bytes = 4;          // integers: 1, 2, 4 or 8
  std::size_t len = 0;        // characters: the variable's length; 0 = the field's own length

  Target(int& v) : kind(Kind::Integer), p(&v), int_bytes(sizeof(int)) {}
  Target(long& v) : kind(Kind::Integer), p(&v), int_bytes(sizeof(long)) {}
  Target(long long& v) : kind(Kind::Integer), p(&v), int_bytes(sizeof(long long)) {}
  Target(short& v) : kind(Kind::Integer), p(&v), int_bytes(sizeof(short)) {}
  Target(float& v) : kind(Kind::Real4), p(&v) {}
  Target(double& v) : kind(Kind::Real8), p(&v) {}
  Target(bool& v) : kind(Kind::Logical), p(&v) {}
  // A std::string is a character variable of its current length (a length of 0 takes
  // the whole field, or the whole value in list-directed input).
  Target(std::string& v) : kind(Kind::Character), p(&v), len(v.size()) {}
  Target(Chars c) : kind(Kind::Character), p(&c.s), len(c.len) {}
  Target(std::complex<float>& v) : kind(Kind::Complex4), p(&v) {}
  Target(std::complex<double>& v) : kind(Kind::Complex8), p(&v) {}
};

// The variable list of one read statement; arrays are read element by element.
class Targets {
 public:
  Targets() = default;
  template <class... A>
  explicit Targets(A&&... a) { (Add(std::forward<A>(a)), ...); }

  template <class T>
  Targets& Add(T&& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Chars> || std::is_same_v<U, std::string> ||
                  std::is_constructible_v<Target, T&>) {
      list_.emplace_back(v);
    } else {
      for (auto& e : v) Add(e);          // a range of variables
    }
    return *this;
  }
  std::span<Target> view() { return list_; }

 private:
  std::vector<Target> list_;
};

// Where a read takes its records from: a file through a logical unit, or the string(s) of
// an internal read.
class Record_Source {
 public:
  virtual ~Record_Source() = default;
  // Gives the next record; false at end of file.
  virtual bool Next(std::string& record) = 0;
  // Formatted input from an external file lets a comma end a logical field before its
  // width; an internal read does not. A comma in a numeric field is refused either way (the
  // rule of number_rule.h: a decimal comma would otherwise end the field and shift the rest).
  virtual bool Comma_Ends_Field() const { return true; }
  // List-directed input from the source with numbers as the Fortran run time takes them
  // (NaN, exponents without a letter) and semicolons between values, rather than by the
  // rule of the suite's files (see Read_List_Records): what a user types.
  virtual bool Fortran_List() const { return false; }
};

// Records held in memory: one string, or the elements of a character array.
class String_Source : public Record_Source {
 public:
  explicit String_Source(std::string_view one) : recs_{std::string(one)} {}
  explicit String_Source(std::vector<std::string> recs) : recs_(std::move(recs)) {}
  bool Next(std::string& record) override {
    if (pos_ >= recs_.size()) return false;
    record = recs_[pos_++];
    return true;
  }
  // An internal read by default; As_File() makes the records behave as lines of a file.
  bool Comma_Ends_Field() const override { return file_; }
  String_Source& As_File(bool on = true) {
    file_ = on;
    return *this;
  }
  bool Fortran_List() const override { return fortran_list_; }
  String_Source& As_Fortran_List(bool on = true) {
    fortran_list_ = on;
    return *this;
  }

 private:
  std::vector<std::string> recs_;
  std::size_t pos_ = 0;
  bool file_ = false;
  bool fortran_list_ = false;
};

// ------------------------------------------------------------------ formatted input
// Reads with a format: implied decimals (F5.2 reading "1234" gives 12.34), leading and
// trailing blanks ignored or trailing ones read as zeros (BZ), a blank field reads as
// zero, A/Aw cut and pad to the variable's length, '/' and reversion take further records
// from the source. A numeric field holds one number by the rule of number_rule.h or
// nothing: a tab, a comma, a blank inside the number, a sign or a point alone, NaN, an
// infinity or a value beyond the variable's precision is refused (IOSTAT_BAD_VALUE, the
// message naming the field's text), where the Fortran run time takes most of them. A
// format that names BN reads the blanks inside a number as nothing, as the run time does
// ("(BN,F6.0)" reads "1 234" as 1234): for the fixed columns whose layout says so.
Status Read_Records(Record_Source& src, std::string_view fmt, std::span<Target> vars);

// Internal read from one string.
template <class... A>
Status Read(std::string_view text, std::string_view fmt, A&&... a) {
  Targets t(std::forward<A>(a)...);
  String_Source src(text);
  return Read_Records(src, fmt, t.view());
}

// List-directed input ("read(...,*)"), as the Fortran run time reads it: values separated
// by blanks, tabs, commas or record ends, and continued on further records; r*value stands
// for r equal values and a null value (nothing between two commas, or r*) leaves its
// variable as it was; a slash ends the read, leaving the variables after it unchanged; a
// character value is a word or a quoted string. The rest of the last record read is not
// used. Each numeric value of a file is one number by the rule of number_rule.h (NaN, an
// infinity, a value beyond the variable's precision, or whatever float() refuses, is
// refused, IOSTAT_BAD_VALUE, with a message naming the item and its text), so that a
// decimal comma reads as two values: Count_List_Numbers tells a reader that a line held more
// than it read. Running out of records gives IOSTAT_END.
//
// From a source whose Fortran_List() is true (what a user types), the numbers as the run
// time takes them (NaN, Inf, 1+5), and a semicolon parts values as a comma does.
Status Read_List_Records(Record_Source& src, std::span<Target> vars);
// What a list-directed read left of its last record: the record, and its text after the last
// value taken (and after that value's separator); empty when the read ended at the end of
// its record, at a slash, or failed. A reader whose read passes over the rest of its last
// line compares the numbers of the two (Count_List_Numbers) to tell a line that holds more.
struct List_Rest {
  std::string record;
  std::string rest;
  // The values of a repeat count (r*v) the read ended inside of and did not take: the line
  // holds them though its text after the last value taken is empty (the nulls of r* count
  // only where a number follows them, as in Count_List_Numbers).
  std::size_t repeated = 0;
};
Status Read_List_Records(Record_Source& src, std::span<Target> vars, List_Rest& rest);
// The same read into an array of reals, element by element.
Status Read_List_Records(Record_Source& src, std::span<float> vars);
// What a list-directed read gave its variables: given[k] is true where variable k took a
// value of the records, false where it kept the value it had (a null, a variable after the
// slash that ended the read, or one the records ended before); slash is true when a slash
// ended the read.
struct List_Given {
  std::vector<bool> given;
  bool slash = false;
  // The first variable the read did not reach (the slash, or the end of the records, stood
  // before it): given.size() when it reached each; a variable before it without a value had
  // a null.
  std::size_t stop = 0;
  // The first variable that took no value: given.size() when each took one.
  std::size_t First_Missing() const;
};
Status Read_List_Records(Record_Source& src, std::span<Target> vars, List_Rest& rest, List_Given& given);
Status Read_List_Records(Record_Source& src, std::span<float> vars, List_Given& given);
// A list-directed read in which each variable takes a value of the records, for variables
// that hold none to keep: a null, or a slash before the last variable, is refused
// (IOSTAT_NO_VALUE, "No value for item 6 of list input" and a second line "value 6 is a
// null" or "a slash ends the values before value 6"), as a value that is no number is;
// running out of records is IOSTAT_END, its item the first variable left without a value.
Status Read_List_Each_Records(Record_Source& src, std::span<Target> vars, List_Rest* rest = nullptr);
Status Read_List_Each_Records(Record_Source& src, std::span<float> vars);
template <class... A>
Status Read_List_Each(std::string_view text, A&&... a) {
  Targets t(std::forward<A>(a)...);
  String_Source src(text);
  return Read_List_Each_Records(src, t.view());
}
template <class... A>
Status Read_List(std::string_view text, A&&... a) {
  return Read_List_Each(text, std::forward<A>(a)...);
}
// Why a list-directed read failed, in words that follow "it cannot be read (...)": what the
// rule refused ("'x' is no number"), the variable it found no value for ("value 6 is a null",
// "a slash ends the values before value 6"), "it ends before value 6" when its text ran out,
// or the run time's line.
std::string List_Failure_Why(const Status& st);
// The words of a variable a read left without a value (List_Given): "value 6 is a null",
// "a slash ends the values before value 6", "it ends before value 6"; k is 0-based, and
// name, when given, follows "value K" in parentheses ("value 6 (gamma) is a null").
std::string No_Value_Why(const List_Given& g, std::size_t k, std::string_view name = {});
// The same read of at most max_values reals into values, which grows as the items are read
// (a null item reads as 0): a count that the records do not hold sizes nothing. At the end
// of the records the values read are kept and the status is IOSTAT_END.
Status Read_List_Records(Record_Source& src, std::vector<float>& values, std::size_t max_values);

// A list-directed read of one text (a line, or a part of one), for variables that hold no
// value to keep: each must take one, and a null or a slash before the last is refused
// (Read_List_Each). Read_List_Keeping is the read of the run time, where a null and the
// variables after a slash keep the values they hold, for variables that hold values the
// reader means to keep.
template <class... A>
Status Read_List(std::string_view text, A&&... a);
template <class... A>
Status Read_List_Keeping(std::string_view text, A&&... a) {
  Targets t(std::forward<A>(a)...);
  String_Source src(text);
  return Read_List_Records(src, t.view());
}

// The values a list-directed read finds in the text, up to a slash: r*value counts r, a
// null value (",," or r*) counts one each, a quoted string one. A reader that takes fewer
// values from a line than the line holds compares the two counts (a decimal comma, "1,5",
// makes two values of one).
std::size_t Count_List_Values(std::string_view text);
// The values of the text up to its last number, ended at the first value that is no number
// by the rule (a word, a comment after the numbers): r*v counts r, a null (",," or r*)
// counts one each where a number follows it, and nulls after the last number count none. A
// reader tells a line that holds more of them than its read takes (a number after a null it
// read is one more; nulls that end the line are nothing).
std::size_t Count_List_Numbers(std::string_view text);
// The values a list-directed read finds in the text, as words (a null an empty word, r*v r
// words v, a quoted string whole with its quotes), the first `most` of them, up to a slash
// (slash: whether one ended them): for a reader that looks at the words of a line.
struct List_Words_Type {
  std::vector<std::string> words;
  bool slash = false;
};
List_Words_Type List_Words(std::string_view text, std::size_t most = 4096);
// Whether the text holds a comma between two digits ("1,5"): what a decimal comma looks like.
bool Has_Digit_Comma(std::string_view text);
// The note of a line that holds more numbers than its read takes, the rest passed over:
// "line 7 of FILE holds 9 values where 6 are read: is a decimal comma meant?" when the line
// holds a comma between digits, "...: the rest is not used" otherwise.
std::string Extra_Values_Note(std::string_view file, long long line, std::size_t held, std::size_t read,
                              bool digit_comma);
// The same note for a read that ran over several lines and left the rest of its last line
// (line `line`, List_Rest): empty when that rest holds no number. It holds the numbers of the
// line (Count_List_Numbers), of which those after the values read are not read.
std::string List_Rest_Note(std::string_view file, long long line, const List_Rest& rest);
// The lines of one file that hold more numbers than their reads take: the notes of the
// first Lines_Told are given to tell; Finish then tells how many more there were, and the
// last of them (a file of thousands of such lines gives a few notes, not thousands).
class Extra_Value_Lines {
 public:
  static constexpr int Lines_Told = 5;
  Extra_Value_Lines(std::string file, std::function<void(const std::string&)> tell)
      : file_(std::move(file)), tell_(std::move(tell)) {}
  // The line (its number, and the text its values were read from) that gave `read` values;
  // true when it holds more. A file whose layout holds `columns` numbers a line, of which the
  // read takes the first `read`, is told only for a line that holds more than its layout, or
  // a comma between digits (a decimal comma makes one number two).
  bool Line(long long line, std::string_view text, std::size_t read, std::size_t columns = 0);
  void Finish();

 private:
  std::string file_;
  std::function<void(const std::string&)> tell_;
  int count_ = 0;
  long long last_ = 0;
};
// The same read of a text with numbers as the Fortran run time takes them: for text typed
// by a user, never for the numbers of a file.
template <class... A>
Status Read_List_Fortran(std::string_view text, A&&... a) {
  Targets t(std::forward<A>(a)...);
  String_Source src(text);
  src.As_Fortran_List();
  return Read_List_Records(src, t.view());
}
// With the numbers taken so, a value for each variable (Read_List_Each): for settings a
// user writes by hand into a file in the Fortran way ("MaxPARAM = 1200,").
template <class... A>
Status Read_List_Each_Fortran(std::string_view text, A&&... a) {
  Targets t(std::forward<A>(a)...);
  String_Source src(text);
  src.As_Fortran_List();
  return Read_List_Each_Records(src, t.view());
}

// ------------------------------------------------------------------ format checking
// True when the text parses as a format; otherwise message says why.
bool Check_Format(std::string_view fmt, std::string* message = nullptr);

}  // namespace fortio
