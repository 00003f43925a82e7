// Formatted input.
#include <cctype>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

#include "platform/fortio/format_program.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/fortio_internal.h"
#include "platform/fortio/input.h"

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

class Reader {
 public:
  Reader(Record_Source& src, std::span<Target> vars)
      : src_(src), vars_(vars), comma_ends_(src.Comma_Ends_Field()) {}
  ~Reader() {
    if (!own_) buffers_->taken = false;
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Status Run(const detail::Program& prog) {
    if (!src_.Next(rec_)) return End();
    detail::Walker walker(prog);
    bool consumed = false;
    for (;;) {
      const detail::Node* nd = walker.Next();
      if (!nd && walker.Runaway()) return Error(Status::IOSTAT_BAD_FORMAT, detail::Walker::kRunawayMessage);
      if (!nd) {
        if (Done()) break;
        if (!consumed) return Error(Status::IOSTAT_BAD_FORMAT, "Insufficient data descriptors in format after reversion");
        if (!New_Record()) return End();
        walker.Revert();
        consumed = false;
        continue;
      }
      if (detail::Is_Data(nd->op)) {
        if (Done()) break;
        Status st = Edit(*nd);
        if (!st.ok()) return st;
        Advance();
        consumed = true;
        continue;
      }
      switch (nd->op) {
        case Op::Colon:
          if (Done()) return Status{};
          break;
        case Op::Slash:
          for (int k = 0; k < nd->n; ++k)
            if (!New_Record()) return End();
          break;
        case Op::X:
        case Op::TR:
          pos_ += static_cast<std::size_t>(nd->n);
          break;
        case Op::TL:
          pos_ = pos_ > static_cast<std::size_t>(nd->n) ? pos_ - nd->n : 0;
          break;
        case Op::T:
          pos_ = static_cast<std::size_t>(nd->n - 1);
          break;
        case Op::Scale:
          scale_ = nd->n;
          break;
        case Op::Blank_Null:
          blank_zero_ = false;
          break;
        case Op::Blank_Zero:
          blank_zero_ = true;
          break;
        case Op::Literal:
          return Error(Status::IOSTAT_BAD_FORMAT, "Constant string in input format");
        default:
          break;   // sign control and '$' do nothing on input
      }
    }
    return Status{};
  }

 private:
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
    return src_.Next(rec_);
  }

  // The characters of the next field of width w that lie inside the record (the blanks
  // that pad a short record are not part of it). numeric: a comma ends the field early
  // when the source allows it, and is passed over.
  std::string_view Take(std::size_t w, bool numeric) {
    std::string_view r(rec_);
    std::string_view f;
    if (pos_ < r.size()) f = r.substr(pos_, w);
    if (numeric && comma_ends_) {
      std::size_t c = f.find(',');
      if (c != std::string_view::npos) {
        pos_ += c + 1;
        return f.substr(0, c);
      }
    }
    pos_ += w;
    return f;
  }

  // The field with blanks removed (BN) or turned into zeros (BZ); leading blanks are
  // always insignificant, and so are the blanks that pad a short record. A field without
  // blanks after its leading ones is given as it stands (a view of the record); another
  // is rebuilt in the reader's buffer.
  std::string_view Squeeze(std::string_view f) {
    std::size_t b = 0;
    while (b < f.size() && (f[b] == ' ' || f[b] == '\t')) ++b;
    std::size_t k = b;
    while (k < f.size() && f[k] != ' ' && f[k] != '\t') ++k;
    if (k == f.size()) return f.substr(b);
    std::string& out = squeezed_;
    out.assign(f.substr(b, k - b));
    for (; k < f.size(); ++k) {
      char c = f[k];
      if (c == ' ' || c == '\t') {
        // Under BZ a blank is a zero, except right after an exponent letter ("1.5D +3").
        if (blank_zero_ && !(!out.empty() && std::strchr("EeDdQq", out.back()))) out += '0';
      } else {
        out += c;
      }
    }
    return out;
  }

  Status Wrong(const char* expected) {
    std::string m = "Expected ";
    m += expected;
    m += " for item ";
    m += std::to_string(k_ + 1);
    m += " in formatted transfer, got ";
    m += Type_Name(vars_[k_].kind);
    return Status{Status::IOSTAT_WRONG_TYPE, m};
  }

  // A decimal field as most are: leading blanks, an optional sign, at most 18 digits (no
  // overflow), then nothing or blanks that read as nothing (not under BZ). Its value in v;
  // false for any other field, which the general path reads.
  bool Plain_Decimal(std::string_view f, std::int64_t& v) const {
    std::size_t k = 0;
    const std::size_t n = f.size();
    while (k < n && (f[k] == ' ' || f[k] == '\t')) ++k;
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
        if (f[k] != ' ' && f[k] != '\t') return false;
    }
    v = neg ? -static_cast<std::int64_t>(u) : static_cast<std::int64_t>(u);
    return true;
  }

  Status Read_Int(std::size_t w, int base) {
    const std::string_view f = Take(w, true);
    std::int64_t v = 0;
    Parse_Result r = Parse_Result::Ok;
    if (base != 10 || !Plain_Decimal(f, v)) {
      const std::string_view s = Squeeze(f);
      if (!s.empty()) r = base == 10 ? detail::Parse_Integer(s, v) : detail::Parse_Based(s, base, v);
    }
    if (r == Parse_Result::Ok)
      r = base == 10 ? detail::Store_Integer(vars_[k_], v) : detail::Store_Bits(vars_[k_], v);
    if (r == Parse_Result::Bad) return Error(Status::IOSTAT_BAD_VALUE, "Bad value during integer read");
    if (r == Parse_Result::Overflow) return Error(5011, "Value overflowed during integer read");
    return Status{};
  }

  Status Read_Real(std::size_t w, int d) {
    const std::string_view s = Squeeze(Take(w, true));
    Target& t = vars_[k_];
    bool single = t.kind == Kind::Real4 || t.kind == Kind::Complex4;
    double v = 0.0;
    if (!s.empty()) {
      if (detail::Parse_Real(s, d, scale_, true, single, v) != Parse_Result::Ok)
        return Error(Status::IOSTAT_BAD_VALUE, "Bad value during floating point read");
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
    return Status{};
  }

  Status Read_Logical(std::size_t w) {
    std::string_view f = Take(w, true);
    std::size_t k = 0;
    while (k < f.size() && (f[k] == ' ' || f[k] == '\t')) ++k;
    if (k < f.size() && f[k] == '.') ++k;
    char c = k < f.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(f[k]))) : ' ';
    if (c != 'T' && c != 'F') return Error(Status::IOSTAT_BAD_VALUE, "Bad value on logical read");
    *static_cast<bool*>(vars_[k_].p) = c == 'T';
    return Status{};
  }

  Status Read_Chars(int w) {
    Target& t = vars_[k_];
    std::size_t len = t.len;
    if (w < 0) {
      if (len == 0) {
        // A variable without a length takes the rest of the record.
        std::size_t n = pos_ < rec_.size() ? rec_.size() - pos_ : 0;
        detail::Store_Chars(t, Take(n, false));
        return Status{};
      }
      w = static_cast<int>(len);
    }
    field_.assign(Take(static_cast<std::size_t>(w), false));
    field_.resize(static_cast<std::size_t>(w), ' ');   // a short record reads as blanks
    std::string_view f = field_;
    if (len != 0 && f.size() > len) f = f.substr(f.size() - len);   // the rightmost len characters
    detail::Store_Chars(t, f);
    return Status{};
  }

  Status Edit(const detail::Node& nd) {
    Kind kind = vars_[k_].kind;
    if (nd.w == 0) return Error(Status::IOSTAT_BAD_FORMAT, "Zero width in format descriptor");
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
        return Status{};
    }
  }

  Record_Source& src_;
  std::span<Target> vars_;
  std::size_t k_ = 0;
  int part_ = 0;
  std::unique_ptr<Read_Buffers> own_;
  Read_Buffers* buffers_ = Take_Buffers(own_);
  std::string& rec_ = buffers_->record;
  std::size_t pos_ = 0;
  std::string& field_ = buffers_->field;
  std::string& squeezed_ = buffers_->squeezed;
  int scale_ = 0;
  bool blank_zero_ = false;
  bool comma_ends_ = false;
};

}  // namespace

Status Read_Records(Record_Source& src, std::string_view fmt, std::span<Target> vars) {
  std::string message;
  auto prog = detail::Cached_Format(fmt, &message);
  if (!prog) return Status{Status::IOSTAT_BAD_FORMAT, message};
  Reader r(src, vars);
  return r.Run(*prog);
}

}  // namespace fortio
