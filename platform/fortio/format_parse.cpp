// Parsing of format texts, and the cache of parsed formats.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fortio/format_program.h"
#include "platform/fortio/fortio.h"

namespace fortio::detail {
namespace {

constexpr int kMaxNumber = 1000000;   // widths, counts and repeats above this are refused
constexpr int kMaxDepth = 64;

const char kPosint[] = "Positive integer required in format";
const char kPeriod[] = "Period required in format specifier";
const char kNonneg[] = "Nonnegative width required in format";
const char kUnexpectedEnd[] = "Unexpected end of format string";
const char kBadString[] = "Unterminated character constant in format";
const char kBadHollerith[] = "Hollerith constant extends past the end of the format";
const char kZeroWidth[] = "Zero width in format descriptor";

constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

class Parser {
 public:
  Parser(std::string_view s, Program& p) : s_(s), p_(p) {}

  bool Run(std::string* message) {
    // Strip the outer parentheses when they enclose the whole text.
    std::size_t b = 0, e = s_.size();
    while (b < e && Is_Space(s_[b])) ++b;
    while (e > b && Is_Space(s_[e - 1])) --e;
    end_ = e;
    pos_ = b;
    blanks_ = Has_Blanks(s_.substr(b, e - b));
    // Room for the nodes at once: a descriptor or group takes two characters at least.
    p_.nodes.reserve(std::min<std::size_t>((e - b) / 2 + 2, 256));
    if (b < e && s_[b] == '(' && Matching_Close(b) == e - 1) {
      pos_ = b + 1;
      end_ = e - 1;
    }
    // The reversion point (the last group at the top level) and whether any descriptor is one
    // of data are noted as the nodes are added.
    p_.reversion = 0;
    p_.has_data = false;
    bool ok = List(0);
    if (ok && pos_ < end_) ok = Fail("Unexpected element ')' in format");
    if (!ok) {
      if (message) {
        *message = error_;
        *message += "\n";
        *message += std::string(s_);
        *message += "\n";
        *message += std::string(err_col_, ' ');
        *message += "^";
      }
      return false;
    }
    return true;
  }

 private:
  // Index of the ')' matching the '(' at i (respecting quotes and H), or npos.
  std::size_t Matching_Close(std::size_t i) const {
    int depth = 0;
    for (std::size_t k = i; k < end_; ++k) {
      // Eight characters at a time while none is at or below ')' (letters, digits, ',' and '.'
      // are above): the first that is, is where the scan goes on.
      while (k + 8 <= end_) {
        std::uint64_t w;
        std::memcpy(&w, s_.data() + k, 8);
        const std::uint64_t low = (w - kOnes * 0x2A) & ~w & kHigh;   // bytes below '*'
        if (low == 0) {
          k += 8;
          continue;
        }
        k += static_cast<std::size_t>(std::countr_zero(low)) / 8;
        break;
      }
      if (k >= end_) break;
      char c = s_[k];
      if (static_cast<unsigned char>(c) > ')') continue;   // none of ' " ( )
      if (c == '\'' || c == '"') {
        std::size_t j = k + 1;
        while (j < end_) {
          if (s_[j] == c) {
            if (j + 1 < end_ && s_[j + 1] == c) {
              j += 2;
              continue;
            }
            break;
          }
          ++j;
        }
        k = j;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return k;
    }
    return std::string_view::npos;
  }

  bool Fail(const char* msg) {
    if (error_.empty()) {
      error_ = msg;
      err_col_ = static_cast<int>(pos_);
    }
    return false;
  }

  // The white space std::isspace finds in the C locale (the program's locale).
  static bool Is_Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  // True when the text has a blank or a tab anywhere (eight characters at a time).
  static bool Has_Blanks(std::string_view t) {
    auto has_zero_byte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
    std::size_t k = 0;
    for (; k + 8 <= t.size(); k += 8) {
      std::uint64_t w;
      std::memcpy(&w, t.data() + k, 8);
      if (has_zero_byte(w ^ (kOnes * ' ')) || has_zero_byte(w ^ (kOnes * '\t'))) return true;
    }
    for (; k < t.size(); ++k)
      if (t[k] == ' ' || t[k] == '\t') return true;
    return false;
  }

  // Blanks are insignificant outside character constants; a format without any (most are)
  // has none to pass over.
  void Skip_Blanks() {
    if (!blanks_) return;
    while (pos_ < end_ && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool At_End() {
    Skip_Blanks();
    return pos_ >= end_;
  }
  // The letters of a format are ASCII whatever the locale: no call to the C library per character.
  char Peek() {
    Skip_Blanks();
    if (pos_ >= end_) return '\0';
    const char c = s_[pos_];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  bool Digit_Next() {
    Skip_Blanks();
    return pos_ < end_ && s_[pos_] >= '0' && s_[pos_] <= '9';
  }
  // An unsigned number (blanks inside are ignored, as in a Fortran format).
  bool Number(int& v) {
    if (!Digit_Next()) return false;
    const char* s = s_.data();
    std::size_t p = pos_;
    long long x = 0;
    do {
      x = x * 10 + (s[p] - '0');
      if (x > kMaxNumber) {
        pos_ = p;
        return Fail("Number too large in format");
      }
      ++p;
      if (blanks_)
        while (p < end_ && (s[p] == ' ' || s[p] == '\t')) ++p;
    } while (p < end_ && s[p] >= '0' && s[p] <= '9');
    pos_ = p;
    v = static_cast<int>(x);
    return true;
  }

  bool List(int depth) {
    if (depth > kMaxDepth) return Fail("Format nested too deeply");
    bool first = true;
    for (;;) {
      if (At_End()) {
        if (depth > 0) return Fail(kUnexpectedEnd);
        return true;
      }
      char c = Peek();
      if (c == ')') {
        if (depth == 0) return Fail("Unexpected element ')' in format");
        return true;
      }
      if (c == ',') {
        ++pos_;
        if (first) return Fail("Unexpected element ',' in format");
        continue;
      }
      first = false;
      if (!Item(depth)) return false;
    }
  }

  Node& Add(Op op, int column) {
    p_.nodes.emplace_back();
    Node& n = p_.nodes.back();
    n.op = op;
    n.column = column;
    if (Is_Data(op)) p_.has_data = true;
    return n;
  }

  bool Item(int depth) {
    int column = static_cast<int>(pos_);
    int count = -1;
    bool negative = false;
    char c = Peek();
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++pos_;
      if (!Digit_Next()) return Fail(kPosint);
    }
    if (Digit_Next() && !Number(count)) return false;
    if (!error_.empty()) return false;
    c = Peek();
    if (negative || c == 'P') {
      if (c != 'P') return Fail("Expected P edit descriptor in format");
      if (count < 0) return Fail("Expected P edit descriptor in format");
      ++pos_;
      Node& n = Add(Op::Scale, column);
      n.n = negative ? -count : count;
      return true;
    }
    if (c == '(') {
      if (count == 0) return Fail("Zero repeat count in format");
      ++pos_;
      int open = static_cast<int>(p_.nodes.size());
      Add(Op::Open, column).repeat = count < 0 ? 1 : count;
      if (depth == 0) p_.reversion = open;
      if (!List(depth + 1)) return false;
      if (Peek() != ')') return Fail(kUnexpectedEnd);
      ++pos_;
      int close = static_cast<int>(p_.nodes.size());
      Add(Op::Close, column).link = open;
      p_.nodes[open].link = close;
      return true;
    }
    if (c == 'H' && count >= 0) {
      ++pos_;
      if (count == 0) return Fail(kPosint);
      if (pos_ + count > end_) return Fail(kBadHollerith);
      Add(Op::Literal, column).text = std::string(s_.substr(pos_, count));
      pos_ += count;
      return true;
    }
    if (c == '\'' || c == '"') {
      if (count >= 0) return Fail("Unexpected repeat count before a character constant in format");
      return Literal(column);
    }
    if (c == 'X') {
      ++pos_;
      if (count == 0) return Fail(kPosint);
      Add(Op::X, column).n = count < 0 ? 1 : count;
      return true;
    }
    if (c == '/') {
      ++pos_;
      if (count == 0) return Fail(kPosint);
      Add(Op::Slash, column).n = count < 0 ? 1 : count;
      return true;
    }
    if (count == 0) return Fail("Zero repeat count in format");
    int repeat = count < 0 ? 1 : count;
    bool repeatable = true;
    ++pos_;   // the letter (or punctuation) now being parsed
    switch (c) {
      case ':':
        Add(Op::Colon, column);
        repeatable = false;
        break;
      case '$':
        Add(Op::Dollar, column);
        repeatable = false;
        break;
      case 'T': {
        Op op = Op::T;
        char c2 = Peek();
        if (c2 == 'L' || c2 == 'R') {
          op = c2 == 'L' ? Op::TL : Op::TR;
          ++pos_;
        }
        int n = 0;
        if (!Number(n)) return Fail(kPosint);
        if (n == 0 && op == Op::T) return Fail(kPosint);
        Add(op, column).n = n;
        repeatable = false;
        break;
      }
      case 'S': {
        char c2 = Peek();
        Op op = Op::Sign_Default;
        if (c2 == 'P') {
          op = Op::Sign_Plus;
          ++pos_;
        } else if (c2 == 'S') {
          op = Op::Sign_Suppress;
          ++pos_;
        }
        Add(op, column);
        repeatable = false;
        break;
      }
      case 'B': {
        char c2 = Peek();
        if (c2 == 'N' || c2 == 'Z') {
          ++pos_;
          Add(c2 == 'N' ? Op::Blank_Null : Op::Blank_Zero, column);
          repeatable = false;
          break;
        }
        return Int_Like(Op::B, repeat, column);
      }
      case 'I': return Int_Like(Op::I, repeat, column);
      case 'O': return Int_Like(Op::O, repeat, column);
      case 'Z': return Int_Like(Op::Z, repeat, column);
      case 'F': return Real_Like(Op::F, repeat, column);
      case 'D': return Real_Like(Op::D, repeat, column);
      case 'E': {
        char c2 = Peek();
        if (c2 == 'N') {
          ++pos_;
          return Real_Like(Op::EN, repeat, column);
        }
        if (c2 == 'S') {
          ++pos_;
          return Real_Like(Op::ES, repeat, column);
        }
        return Real_Like(Op::E, repeat, column);
      }
      case 'G': return Real_Like(Op::G, repeat, column);
      case 'A': {
        Node& n = Add(Op::A, column);
        n.repeat = repeat;
        if (Digit_Next()) {
          int w = 0;
          if (!Number(w)) return false;
          if (w == 0) return Fail(kZeroWidth);
          p_.nodes.back().w = w;
        }
        return true;
      }
      case 'L': {
        int w = 0;
        if (!Number(w)) return Fail("Positive width required in format specifier L");
        if (w == 0) return Fail(kZeroWidth);
        Node& n = Add(Op::L, column);
        n.repeat = repeat;
        n.w = w;
        return true;
      }
      default: {
        --pos_;
        std::string msg = "Unexpected element '";
        msg += s_[pos_];
        msg += "' in format";
        return Fail(msg.c_str());
      }
    }
    if (!repeatable && count >= 0) {
      pos_ = static_cast<std::size_t>(column);
      return Fail("Unexpected repeat count in format");
    }
    return true;
  }

  // A quoted constant: its text runs to the next quote (a doubled quote stands for one), taken
  // a stretch at a time.
  bool Literal(int column) {
    const char q = s_[pos_];
    ++pos_;
    std::string text;
    for (;;) {
      const void* hit = pos_ < end_ ? std::memchr(s_.data() + pos_, q, end_ - pos_) : nullptr;
      if (!hit) {
        pos_ = end_;
        return Fail(kBadString);
      }
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - s_.data());
      text.append(s_.data() + pos_, at - pos_);
      pos_ = at + 1;
      if (pos_ < end_ && s_[pos_] == q) {
        text += q;
        ++pos_;
        continue;
      }
      break;
    }
    Add(Op::Literal, column).text = std::move(text);
    return true;
  }

  bool Int_Like(Op op, int repeat, int column) {
    int w = 0;
    if (!Number(w)) return Fail(kNonneg);
    Node& n = Add(op, column);
    n.repeat = repeat;
    n.w = w;
    if (Peek() == '.') {
      ++pos_;
      int m = 0;
      if (!Number(m)) return Fail(kPosint);
      if (w != 0 && m > w) return Fail("Minimum digits exceeds field width");
      p_.nodes.back().m = m;
    }
    return true;
  }

  bool Real_Like(Op op, int repeat, int column) {
    int w = 0;
    if (!Number(w)) {
      if (op == Op::F) return Fail(kNonneg);
      return Fail("Positive width required in format");
    }
    Node& n = Add(op, column);
    n.repeat = repeat;
    n.w = w;
    if (Peek() != '.') {
      if (op == Op::G && w == 0) return true;   // G0
      return Fail(kPeriod);
    }
    ++pos_;
    int d = 0;
    if (!Number(d)) return Fail(kPosint);
    p_.nodes.back().d = d;
    if (op != Op::F && op != Op::D && Peek() == 'E') {
      ++pos_;
      int e = 0;
      if (!Number(e)) return Fail(kPosint);
      if (e == 0) return Fail(kPosint);
      p_.nodes.back().e = e;
    }
    return true;
  }

  std::string_view s_;
  Program& p_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool blanks_ = true;   // the format has blanks or tabs to pass over
  std::string error_;
  int err_col_ = 0;
};

// The parsed formats of the thread's, by their text, in a table of open addressing (an entry
// is the program, which holds its text, and the text's hash; a run of entries ends at an
// empty one), and in front of it a small table of the formats met last, one slot for each
// place a text may lie at: a statement that gives the same literal format again finds it in
// its slot with one comparison of the text (the text is compared in full, so another format
// at the same place is a miss and takes the table).
struct Cache {
  struct Entry {
    std::size_t hash = 0;
    std::shared_ptr<const Program> program;
  };
  static constexpr std::size_t kTable = 2 * Format_Cache_Limit;   // at most half full
  std::vector<Entry> table;   // made on the first format met
  std::size_t count = 0;
  static constexpr std::size_t kSlots = 128;
  std::array<std::shared_ptr<const Program>, kSlots> slots;
  static std::size_t Slot_Of(std::string_view text) {
    const auto a = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uint64_t h = (static_cast<std::uint64_t>(a) ^ (static_cast<std::uint64_t>(text.size()) << 48)) *
                            0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 57);   // 7 bits: kSlots
  }
};
static_assert(Cache::kSlots == 128);
static_assert((Cache::kTable & (Cache::kTable - 1)) == 0 && Cache::kTable > Format_Cache_Limit);

Cache& The_Cache() {
  thread_local Cache cache;
  return cache;
}

bool Same_Text(const Program& p, std::string_view text) {
  return p.text.size() == text.size() && (text.empty() || std::memcmp(p.text.data(), text.data(), text.size()) == 0);
}

// The slot of the text, holding its program (parsed now when the thread has not met it);
// an empty slot and message when the text is no format.
std::shared_ptr<const Program>* Lookup(std::string_view text, std::string* message) {
  Cache& c = The_Cache();
  std::shared_ptr<const Program>& slot = c.slots[Cache::Slot_Of(text)];
  if (slot && Same_Text(*slot, text)) [[likely]]
    return &slot;
  if (c.table.empty()) c.table.resize(Cache::kTable);
  constexpr std::size_t kMask = Cache::kTable - 1;
  const std::size_t hash = std::hash<std::string_view>{}(text);
  std::size_t i = hash & kMask;
  for (; c.table[i].program; i = (i + 1) & kMask) {
    if (c.table[i].hash == hash && Same_Text(*c.table[i].program, text)) {
      slot = c.table[i].program;
      return &slot;
    }
  }
  auto p = Parse_Format(text, message);
  if (!p) return nullptr;
  if (c.count >= Format_Cache_Limit) {   // bounded: start afresh when full
    for (Cache::Entry& e : c.table) e = Cache::Entry{};
    c.count = 0;
    i = hash & kMask;
  }
  c.table[i] = {hash, p};
  ++c.count;
  slot = std::move(p);
  return &slot;
}

}  // namespace

std::size_t Format_Cache_Size() { return The_Cache().count; }

std::shared_ptr<const Program> Parse_Format(std::string_view text, std::string* message) {
  auto p = std::make_shared<Program>();
  p->text = std::string(text);
  Parser parser(p->text, *p);
  if (!parser.Run(message)) return nullptr;
  return p;
}

std::shared_ptr<const Program> Cached_Format(std::string_view text, std::string* message) {
  auto* slot = Lookup(text, message);
  return slot ? *slot : nullptr;
}

const Program* Cached_Program(std::string_view text, std::string* message) {
  auto* slot = Lookup(text, message);
  return slot ? slot->get() : nullptr;
}

}  // namespace fortio::detail

namespace fortio {

bool Check_Format(std::string_view fmt, std::string* message) {
  std::string msg;
  bool ok = detail::Cached_Format(fmt, &msg) != nullptr;
  if (message) *message = ok ? std::string() : msg;
  return ok;
}

}  // namespace fortio
