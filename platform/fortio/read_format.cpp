// Formatted input.
#include <cctype>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

#include "platform/fortio/format_program.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/fortio_internal.h"
#include "platform/fortio/input.h"
#include "platform/fortio/number_rule.h"
#include "platform/fortio/read_plan.h"
#include "platform/text/line_text.h"

namespace fortio {
namespace {

using detail::Is_Real;
using detail::Op;
using detail::Parse_Result;
using detail::Type_Name;

Status Error(int iostat, const char* msg) { return Status{iostat, msg}; }

// The record and field buffers of the reads of one thread, kept from one read to the next
// so that a read of a line allocates nothing once they have grown to its length. A read
// started while another is under way (none is, today) finds them taken and uses its own.
struct Read_Buffers {
  std::string record, field, squeezed;
  bool taken = false;
};

Read_Buffers& Thread_Read_Buffers() {
  thread_local Read_Buffers b;
  return b;
}

// The thread's buffers when they are free, else buffers of the reader's own (in own).
Read_Buffers* Take_Buffers(std::unique_ptr<Read_Buffers>& own) {
  Read_Buffers& b = Thread_Read_Buffers();
  if (!b.taken) {
    b.taken = true;
    return &b;
  }
  own = std::make_unique<Read_Buffers>();
  return own.get();
}

// The steps of the first pass through a format, as a Walker gives them (each repetition of
// a repeated descriptor once), each with what the reader may do at it without the general
// way: a read whose items all fall in that pass reads them along the list, without
// stepping through the groups and repeat counts of the format again.
enum class Act : std::uint8_t {
  General,   // as the walker's reader does
  Skip,      // X or TR
  Int,       // I of a width: a plain decimal field into an integer read at once
  Real,      // a real descriptor of a width: a plain field into a real read at once
};
struct Flat_Step {
  const detail::Node* nd;
  Act act;
};
struct Flat_Steps {
  std::vector<Flat_Step> steps;
  std::size_t data = 0;   // data descriptors among them
};

class Reader {
 public:
  Reader(Record_Source* src, std::span<Target> vars, bool comma_ends)
      : src_(src), vars_(vars), comma_ends_(comma_ends) {}
  ~Reader() {
    if (!own_) buffers_->taken = false;
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads from the source, its first record first.
  Status Run(const detail::Program& prog) {
    if (!src_->Next(rec_)) return End();
    r_ = rec_;
    detail::Walker walker(prog);
    return Run_With(walker);
  }
  // Reads from first, then (for '/' and reversion) from the source when there is one.
  Status Run(const detail::Program& prog, std::string_view first) {
    r_ = first;
    detail::Walker walker(prog);
    return Run_With(walker);
  }
  // The same along the first pass of the format, for items that all fall in it (their
  // fields, Fields_Of, at most the data descriptors of the pass).
  Status Run(const Flat_Steps& flat, std::string_view first) {
    r_ = first;
    const std::size_t nv = vars_.size();
    for (const Flat_Step& s : flat.steps) {
      const detail::Node& nd = *s.nd;
      switch (s.act) {
        case Act::Skip:
          pos_ += static_cast<std::size_t>(nd.n);
          continue;
        case Act::Int:
          if (k_ < nv && Plain_Int_Field(nd)) continue;
          break;
        case Act::Real:
          if (k_ < nv && Plain_Real_Field(nd)) continue;
          break;
        case Act::General:
          break;
      }
      Status out;
      if (!Act_On(nd, out)) return out;
    }
    return Status{};   // every item read: the pass held them all
  }

  // The data descriptors the items take (two for a complex one).
  static std::size_t Fields_Of(std::span<const Target> vars) {
    std::size_t n = 0;
    static_assert(Kind::Complex4 > Kind::Character && Kind::Complex8 > Kind::Complex4);
    for (const Target& t : vars) n += t.kind >= Kind::Complex4;
    return vars.size() + n;
  }

 private:
  template <class W>
  Status Run_With(W& walker) {
    for (;;) {
      const detail::Node* nd = walker.Next();
      if (!nd && walker.Runaway()) return Error(Status::IOSTAT_BAD_FORMAT, detail::Walker::kRunawayMessage);
      if (!nd) {
        if (Done()) break;
        if (!consumed_) return Error(Status::IOSTAT_BAD_FORMAT, "Insufficient data descriptors in format after reversion");
        if (!New_Record()) return End();
        walker.Revert();
        consumed_ = false;
        continue;
      }
      Status out;
      if (!Act_On(*nd, out)) return out;
    }
    return Status{};
  }

  // What the reader does at one step of the format: true to go on, false when the read
  // ends there, with its status in out.
  bool Act_On(const detail::Node& nd, Status& out) {
    if (detail::Is_Data(nd.op)) {
      if (Done()) return false;
      if (!Edit(nd)) {
        out = std::move(failure_);
        return false;
      }
      Advance();
      consumed_ = true;
      return true;
    }
    switch (nd.op) {
      case Op::Colon:
        if (Done()) return false;
        break;
      case Op::Slash:
        for (int k = 0; k < nd.n; ++k)
          if (!New_Record()) {
            out = End();
            return false;
          }
        break;
      case Op::X:
      case Op::TR:
        pos_ += static_cast<std::size_t>(nd.n);
        break;
      case Op::TL:
        pos_ = pos_ > static_cast<std::size_t>(nd.n) ? pos_ - nd.n : 0;
        break;
      case Op::T:
        pos_ = static_cast<std::size_t>(nd.n - 1);
        break;
      case Op::Scale:
        scale_ = nd.n;
        break;
      case Op::Blank_Null:
        blank_zero_ = false;
        blank_null_ = true;
        break;
      case Op::Blank_Zero:
        blank_zero_ = true;
        blank_null_ = false;
        break;
      case Op::Literal:
        out = Error(Status::IOSTAT_BAD_FORMAT, "Constant string in input format");
        return false;
      default:
        break;   // sign control and '$' do nothing on input
    }
    return true;
  }

  // An I field of plain decimal digits into a default or 64-bit integer, and a plain real
  // field into a real: read at once as the general way reads them (false, nothing done, for
  // any other field or variable).
  [[gnu::always_inline]] bool Plain_Int_Field(const detail::Node& nd) {
    Target& t = vars_[k_];
    if (t.kind != Kind::Integer) return false;
    std::int64_t v = 0;
    if (!Plain_Decimal(Field_At(static_cast<std::size_t>(nd.w)), v)) return false;
    if (t.int_bytes == 4) {
      if (v < INT32_MIN || v > INT32_MAX) return false;
      *static_cast<std::int32_t*>(t.p) = static_cast<std::int32_t>(v);
    } else if (t.int_bytes == 8) {
      *static_cast<std::int64_t*>(t.p) = v;
    } else {
      return false;
    }
    pos_ += static_cast<std::size_t>(nd.w);
    ++k_;
    return true;
  }
  [[gnu::always_inline]] bool Plain_Real_Field(const detail::Node& nd) {
    Target& t = vars_[k_];
    if (t.kind != Kind::Real4 && t.kind != Kind::Real8) return false;
    double v = 0.0;
    if (!detail::Parse_Plain_Real(Field_At(static_cast<std::size_t>(nd.w)), nd.d < 0 ? 0 : nd.d, scale_,
                                  blank_zero_, t.kind == Kind::Real4, v))
      return false;
    if (t.kind == Kind::Real4) *static_cast<float*>(t.p) = static_cast<float>(v);
    else *static_cast<double*>(t.p) = v;
    pos_ += static_cast<std::size_t>(nd.w);
    ++k_;
    return true;
  }

  // Notes the failure of the field being read, for the read to give.
  bool Fail(int iostat, const char* msg) {
    failure_ = Status{iostat, msg};
    return false;
  }

  static Status End() { return Status{Status::IOSTAT_END, "End of file"}; }

  bool Done() const { return k_ >= vars_.size(); }
  void Advance() {
    Target& t = vars_[k_];
    if ((t.kind == Kind::Complex4 || t.kind == Kind::Complex8) && part_ == 0) {
      part_ = 1;
      return;
    }
    part_ = 0;
    ++k_;
  }
  bool New_Record() {
    pos_ = 0;
    if (!src_ || !src_->Next(rec_)) return false;
    r_ = rec_;
    return true;
  }

  // The characters of the next field of width w that lie inside the record (the blanks
  // that pad a short record are not part of it). logical: a comma ends the field early
  // when the source allows it, and is passed over (a comma in a numeric field stays in it,
  // and the field is refused: a decimal comma must not shift the fields after it).
  std::string_view Take(std::size_t w, bool logical) {
    std::string_view f;
    if (pos_ < r_.size()) f = r_.substr(pos_, w);
    if (logical && comma_ends_) {
      std::size_t c = f.find(',');
      if (c != std::string_view::npos) {
        pos_ += c + 1;
        return f.substr(0, c);
      }
    }
    pos_ += w;
    return f;
  }

  // The number of a numeric field: its leading blanks and its trailing ones (those that pad
  // a short record too) removed, the blanks after its first character turned into zeros
  // under BZ (except right after an exponent letter, "1.5D +3") and, where the format names
  // BN, the blanks inside it removed. A field without blanks after its leading ones is given
  // as it stands (a view of the record); another is rebuilt in the reader's buffer. Empty for
  // a blank field; false for a field the rule refuses whatever its number (a tab in it, or a
  // blank inside its number where the format names neither BN nor BZ).
  bool Squeeze(std::string_view f, std::string_view& number) {
    if (f.find('\t') != std::string_view::npos) return false;
    std::size_t b = 0;
    while (b < f.size() && f[b] == ' ') ++b;
    std::size_t k = b;
    while (k < f.size() && f[k] != ' ') ++k;
    if (k == f.size()) {
      number = f.substr(b);
      return true;
    }
    if (!blank_zero_) {
      std::size_t e = k;
      while (e < f.size() && f[e] == ' ') ++e;
      if (e == f.size() || !blank_null_) {
        number = f.substr(b, k - b);
        return e == f.size();   // blanks, then something again: two numbers, or one split
      }
      // A format that names BN reads its fields as the Fortran run time does: the blanks
      // inside the number are nothing ("1 234" is 1234).
      std::string& out = squeezed_;
      out.clear();
      for (std::size_t i = b; i < f.size(); ++i)
        if (f[i] != ' ') out += f[i];
      number = out;
      return true;
    }
    std::string& out = squeezed_;
    out.assign(f.substr(b, k - b));
    for (; k < f.size(); ++k) {
      char c = f[k];
      if (c == ' ') {
        if (!(!out.empty() && std::strchr("EeDdQq", out.back()))) out += '0';
      } else {
        out += c;
      }
    }
    number = out;
    return true;
  }

  // A numeric field the rule refuses (from column start, 0-based, w wide): the run time's
  // line, then the field's columns, its text and why.
  bool Refuse_Field(std::string_view f, std::size_t start, std::size_t w, const char* what, std::string_view why) {
    std::string m = "Bad value during ";
    m += what;
    m += " read\ncolumns ";
    m += std::to_string(start + 1);
    m += "-";
    m += std::to_string(start + w);
    m += ", '";
    m += ftext::Visible(f);
    m += "', ";
    m += why;
    failure_ = Status{Status::IOSTAT_BAD_VALUE, std::move(m), static_cast<int>(start + 1), static_cast<int>(w)};
    return false;
  }
  static std::string_view Blank_Fault(std::string_view f) {
    return f.find('\t') != std::string_view::npos ? "holds a tab, which stands for one column here"
                                                  : "holds a blank inside its number";
  }

  bool Wrong(const char* expected) {
    std::string m = "Expected ";
    m += expected;
    m += " for item ";
    m += std::to_string(k_ + 1);
    m += " in formatted transfer, got ";
    m += Type_Name(vars_[k_].kind);
    failure_ = Status{Status::IOSTAT_WRONG_TYPE, std::move(m)};
    return false;
  }

  // A decimal field as most are: leading blanks, an optional sign, at most 18 digits (no
  // overflow), then nothing or blanks that read as nothing (not under BZ). Its value in v;
  // false for any other field, which the general path reads.
  [[gnu::always_inline]] bool Plain_Decimal(std::string_view f, std::int64_t& v) const {
    const std::size_t n = f.size();
    std::size_t k = detail::Leading_Spaces(f.data(), n);
    bool neg = false;
    if (k < n && (f[k] == '+' || f[k] == '-')) {
      neg = f[k] == '-';
      ++k;
    }
    const std::size_t first = k;
    std::uint64_t u = 0;
    while (k < n && f[k] >= '0' && f[k] <= '9') u = u * 10 + static_cast<unsigned>(f[k++] - '0');
    if (k == first || k - first > 18) return false;
    if (k < n) {
      if (blank_zero_) return false;
      for (; k < n; ++k)
        if (f[k] != ' ') return false;
    }
    v = neg ? -static_cast<std::int64_t>(u) : static_cast<std::int64_t>(u);
    return true;
  }

  // The next w characters of the record, as far as it goes (no comma taken into account:
  // a field that reads as a plain number has none).
  std::string_view Field_At(std::size_t w) const {
    return pos_ < r_.size() ? r_.substr(pos_, w) : std::string_view();
  }

  bool Read_Int(std::size_t w, int base) {
    std::int64_t v = 0;
    Parse_Result r = Parse_Result::Ok;
    if (base == 10 && Plain_Decimal(Field_At(w), v)) {
      pos_ += w;
    } else {
      const std::size_t start = pos_;
      const std::string_view f = Take(w, false);
      if (base != 10 || !Plain_Decimal(f, v)) {
        std::string_view s;
        if (!Squeeze(f, s)) return Refuse_Field(f, start, w, "integer", Blank_Fault(f));
        if (!s.empty()) r = base == 10 ? detail::Parse_Integer(s, v) : detail::Parse_Based(s, base, v);
        if (r == Parse_Result::Bad) return Refuse_Field(f, start, w, "integer", "is no number");
        if (r == Parse_Result::Overflow) {
          Refuse_Field(f, start, w, "integer", "is too large for an integer");
          failure_.message.replace(0, failure_.message.find('\n'), "Value overflowed during integer read");
          failure_.iostat = 5011;
          return false;
        }
      }
    }
    if (r == Parse_Result::Ok)
      r = base == 10 ? detail::Store_Integer(vars_[k_], v) : detail::Store_Bits(vars_[k_], v);
    if (r == Parse_Result::Bad) return Fail(Status::IOSTAT_BAD_VALUE, "Bad value during integer read");
    if (r == Parse_Result::Overflow) return Fail(5011, "Value overflowed during integer read");
    return true;
  }

  bool Read_Real(std::size_t w, int d) {
    Target& t = vars_[k_];
    bool single = t.kind == Kind::Real4 || t.kind == Kind::Complex4;
    double v = 0.0;
    if (detail::Parse_Plain_Real(Field_At(w), d, scale_, blank_zero_, single, v)) {
      pos_ += w;
    } else {
      const std::size_t start = pos_;
      const std::string_view f = Take(w, false);
      if (!detail::Parse_Plain_Real(f, d, scale_, blank_zero_, single, v)) {
        std::string_view s;
        if (!Squeeze(f, s)) return Refuse_Field(f, start, w, "floating point", Blank_Fault(f));
        if (!s.empty()) {
          // The number by the rule; its value as the field's descriptor gives it (implied
          // decimals, a scale factor).
          const Number_Verdict verdict = Number_Form(s);
          if (verdict != Number_Verdict::Number) return Refuse_Field(f, start, w, "floating point", Number_Verdict_Text(verdict));
          // An exponent without a point: the descriptor's implied decimals would shift the
          // mantissa (1E39 read with F10.2 is 1E37), which float() does not.
          if (d > 0 && s.find('.') == std::string_view::npos && s.find_first_of("EeDd") != std::string_view::npos) {
            double as_written = 0;
            return Refuse_Field(f, start, w, "floating point",
                                Read_Real_Token(s, single, as_written) == Number_Verdict::Too_Large
                                    ? Number_Verdict_Text(Number_Verdict::Too_Large, single)
                                    : "has an exponent but no point, which the implied decimals of the format would shift");
          }
          if (detail::Parse_Real(s, d, scale_, false, single, v) != Parse_Result::Ok)
            return Refuse_Field(f, start, w, "floating point", "is no number");
          if (!std::isfinite(v))
            return Refuse_Field(f, start, w, "floating point", Number_Verdict_Text(Number_Verdict::Too_Large, single));
        }
      }
    }
    switch (t.kind) {
      case Kind::Real4: *static_cast<float*>(t.p) = static_cast<float>(v); break;
      case Kind::Real8: *static_cast<double*>(t.p) = v; break;
      case Kind::Complex4: {
        auto* z = static_cast<std::complex<float>*>(t.p);
        if (part_ == 0) z->real(static_cast<float>(v)); else z->imag(static_cast<float>(v));
        break;
      }
      case Kind::Complex8: {
        auto* z = static_cast<std::complex<double>*>(t.p);
        if (part_ == 0) z->real(v); else z->imag(v);
        break;
      }
      default: break;
    }
    return true;
  }

  bool Read_Logical(std::size_t w) {
    std::string_view f = Take(w, true);   // a comma may end a logical field
    std::size_t k = 0;
    while (k < f.size() && (f[k] == ' ' || f[k] == '\t')) ++k;
    if (k < f.size() && f[k] == '.') ++k;
    char c = k < f.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(f[k]))) : ' ';
    if (c != 'T' && c != 'F') return Fail(Status::IOSTAT_BAD_VALUE, "Bad value on logical read");
    *static_cast<bool*>(vars_[k_].p) = c == 'T';
    return true;
  }

  bool Read_Chars(int w) {
    Target& t = vars_[k_];
    std::size_t len = t.len;
    if (w < 0) {
      if (len == 0) {
        // A variable without a length takes the rest of the record.
        std::size_t n = pos_ < r_.size() ? r_.size() - pos_ : 0;
        detail::Store_Chars(t, Take(n, false));
        return true;
      }
      w = static_cast<int>(len);
    }
    field_.assign(Take(static_cast<std::size_t>(w), false));
    field_.resize(static_cast<std::size_t>(w), ' ');   // a short record reads as blanks
    std::string_view f = field_;
    if (len != 0 && f.size() > len) f = f.substr(f.size() - len);   // the rightmost len characters
    detail::Store_Chars(t, f);
    return true;
  }

  bool Edit(const detail::Node& nd) {
    Kind kind = vars_[k_].kind;
    if (nd.w == 0) return Fail(Status::IOSTAT_BAD_FORMAT, "Zero width in format descriptor");
    switch (nd.op) {
      case Op::I:
        if (kind != Kind::Integer) return Wrong("INTEGER");
        return Read_Int(static_cast<std::size_t>(nd.w), 10);
      case Op::B:
      case Op::O:
      case Op::Z:
        if (kind != Kind::Integer) return Wrong("INTEGER");
        return Read_Int(static_cast<std::size_t>(nd.w), nd.op == Op::B ? 2 : nd.op == Op::O ? 8 : 16);
      case Op::G:
        if (kind == Kind::Integer) return Read_Int(static_cast<std::size_t>(nd.w), 10);
        if (kind == Kind::Logical) return Read_Logical(static_cast<std::size_t>(nd.w));
        if (kind == Kind::Character) return Read_Chars(nd.w);
        [[fallthrough]];
      case Op::F:
      case Op::E:
      case Op::EN:
      case Op::ES:
      case Op::D:
        if (!Is_Real(kind)) return Wrong("REAL");
        return Read_Real(static_cast<std::size_t>(nd.w), nd.d < 0 ? 0 : nd.d);
      case Op::L:
        if (kind != Kind::Logical) return Wrong("LOGICAL");
        return Read_Logical(static_cast<std::size_t>(nd.w));
      case Op::A:
        if (kind != Kind::Character) return Wrong("CHARACTER");
        return Read_Chars(nd.w);
      default:
        return true;
    }
  }

  Status failure_;   // why the last field could not be read
  Record_Source* src_;   // further records; none when null
  std::span<Target> vars_;
  std::size_t k_ = 0;
  int part_ = 0;
  std::unique_ptr<Read_Buffers> own_;
  Read_Buffers* buffers_ = Take_Buffers(own_);
  std::string& rec_ = buffers_->record;
  std::string_view r_;   // the record being read (rec_, or a record given to the read)
  std::size_t pos_ = 0;
  std::string& field_ = buffers_->field;
  std::string& squeezed_ = buffers_->squeezed;
  int scale_ = 0;
  bool blank_zero_ = false;
  bool blank_null_ = false;   // BN named by the format: the blanks inside a number are nothing
  bool comma_ends_ = false;
  bool consumed_ = false;   // a data item taken since the format began or reverted
};

}  // namespace

struct Read_Plan::Impl {
  std::shared_ptr<const detail::Program> prog;   // null for a text that is no format
  std::string message;                           // why, then
  Flat_Steps flat;
  bool has_flat = false;   // the first pass is short enough and ends (no endless repeats)
};

Read_Plan::Read_Plan(std::string_view fmt) {
  auto impl = std::make_unique<Impl>();
  impl->prog = detail::Cached_Format(fmt, &impl->message);
  if (impl->prog) {
    // The first pass, as the reader's walker steps through it.
    constexpr std::size_t kMaxSteps = 512;
    detail::Walker walker(*impl->prog);
    bool ok = true;
    for (;;) {
      const detail::Node* nd = walker.Next();
      if (!nd) {
        ok = !walker.Runaway();
        break;
      }
      if (impl->flat.steps.size() == kMaxSteps) {
        ok = false;
        break;
      }
      Act act = Act::General;
      switch (nd->op) {
        case Op::X:
        case Op::TR: act = Act::Skip; break;
        case Op::I: act = nd->w > 0 ? Act::Int : Act::General; break;
        case Op::F:
        case Op::E:
        case Op::EN:
        case Op::ES:
        case Op::D:
        case Op::G: act = nd->w > 0 ? Act::Real : Act::General; break;
        default: break;
      }
      impl->flat.steps.push_back({nd, act});
      if (detail::Is_Data(nd->op)) ++impl->flat.data;
    }
    impl->has_flat = ok;
    if (!ok) impl->flat = Flat_Steps{};
  }
  impl_ = std::move(impl);
}

Read_Plan::~Read_Plan() = default;
Read_Plan::Read_Plan(Read_Plan&&) noexcept = default;
Read_Plan& Read_Plan::operator=(Read_Plan&&) noexcept = default;

Status Read_Plan::Read(std::string_view record, std::span<Target> vars, bool comma_ends_field,
                       Record_Source* more) const {
  const Impl& p = *impl_;
  if (!p.prog) return Status{Status::IOSTAT_BAD_FORMAT, p.message};
  Reader r(more, vars, comma_ends_field);
  // Items that end within the first pass: the list of its steps. Otherwise (no item at
  // all, or reversion to come) the walker through the format.
  if (p.has_flat && !vars.empty() && Reader::Fields_Of(vars) <= p.flat.data) return r.Run(p.flat, record);
  return r.Run(*p.prog, record);
}

Status Read_Internal(std::string_view record, std::string_view fmt, std::span<Target> vars) {
  std::string message;
  const detail::Program* prog = detail::Cached_Program(fmt, &message);
  if (!prog) return Status{Status::IOSTAT_BAD_FORMAT, message};
  Reader r(nullptr, vars, false);
  return r.Run(*prog, record);
}

Status Read_Records(Record_Source& src, std::string_view fmt, std::span<Target> vars) {
  std::string message;
  auto prog = detail::Cached_Format(fmt, &message);
  if (!prog) return Status{Status::IOSTAT_BAD_FORMAT, message};
  Reader r(&src, vars, src.Comma_Ends_Field());
  return r.Run(*prog);
}

}  // namespace fortio
