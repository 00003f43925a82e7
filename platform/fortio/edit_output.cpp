// Output editing of numbers: the digits come from std::to_chars, which rounds the exact
// binary value correctly (ties to even), as the GNU run time's printf-based editing does.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/fortio/edit.h"
#include "platform/fortio/edit_fields.h"

namespace fortio::detail {
namespace {

// A character buffer on the stack for the usual sizes, on the heap for huge fields.
class Buf {
 public:
  char* Get(std::size_t n) {
    if (n <= sizeof(local_)) return local_;
    if (n > heap_size_) {
      heap_ = std::make_unique<char[]>(n);
      heap_size_ = n;
    }
    return heap_.get();
  }

 private:
  char local_[160];
  std::unique_ptr<char[]> heap_;
  std::size_t heap_size_ = 0;
};

// a > 0 finite, rounded to sig >= 1 significant digits: the digits go to out[0..sig) and
// the return value is e10 with a ~ 0.DDDD x 10^e10.
int Sci_Digits(double a, int sig, char* out, Buf& tmp) {
  char* b = tmp.Get(static_cast<std::size_t>(sig) + 16);
  auto r = std::to_chars(b, b + sig + 16, a, std::chars_format::scientific, sig - 1);
  const char* p = b;
  int k = 0;
  out[k++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') out[k++] = *p++;
  }
  ++p;   // 'e'
  int ex = 0;
  std::from_chars(p + (*p == '+' ? 1 : 0), r.ptr, ex);
  return ex + 1;
}

// Order of magnitude of a > 0: e10 with 10^(e10-1) <= a < 10^e10 (exactly).
int Magnitude(double a) {
  char b[40];
  auto r = std::to_chars(b, b + sizeof b, a, std::chars_format::scientific, 20);
  const char* p = static_cast<const char*>(std::memchr(b, 'e', r.ptr - b)) + 1;
  int ex = 0;
  std::from_chars(p + (*p == '+' ? 1 : 0), r.ptr, ex);
  return ex + 1;
}

void Stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }


void Edit_Nonfinite(std::string& out, double v, int w, Sign_Mode s) {
  if (std::isnan(v)) {
    if (w == 0) w = 3;
    if (w < 3) return Stars(out, w);
    out.append(static_cast<std::size_t>(w - 3), ' ');
    out += "NaN";
    return;
  }
  char sign = Sign_Char(std::signbit(v), s);
  int sl = sign ? 1 : 0;
  if (w == 0) w = 3 + sl;
  if (w < 3 + sl) return Stars(out, w);
  const char* word = w >= 8 + sl ? "Infinity" : "Inf";
  int len = static_cast<int>(std::strlen(word)) + sl;
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (sign) out += sign;
  out += word;
}

// 10^0 .. 10^22: the decimals the exact fast paths take (m x 10^22 < 2^127 for a 53-bit m).
constexpr int kMaxFastDecimals = 22;
constexpr unsigned __int128 Pow10_128(int n) {
  unsigned __int128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}
constexpr std::array<unsigned __int128, kMaxFastDecimals + 1> kPow10 = [] {
  std::array<unsigned __int128, kMaxFastDecimals + 1> t{};
  for (int i = 0; i <= kMaxFastDecimals; ++i) t[static_cast<std::size_t>(i)] = Pow10_128(i);
  return t;
}();


// a x 10^d rounded to an integer, ties to even, computed exactly from the binary value of
// a (finite, >= 0) as m x 10^d x 2^e: the digits std::to_chars gives for the same value and
// decimals. False when d is outside 0..22 or the result does not fit 64 bits.
bool Scaled_Integer(double a, int d, std::uint64_t& n) {
  if (d < 0 || d > kMaxFastDecimals) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (m == 0) {
    n = 0;
    return true;
  }
  const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow10[static_cast<std::size_t>(d)];
  if (e >= 0) {
    if (e >= 64 || (p >> (64 - e)) != 0) return false;
    n = static_cast<std::uint64_t>(p << e);
    return true;
  }
  const int sh = -e;
  if (sh >= 128) {   // p < 2^127 <= half a unit: rounds to zero
    n = 0;
    return true;
  }
  unsigned __int128 q = p >> sh;
  const unsigned __int128 r = p - (q << sh);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (sh - 1);
  if (r > half || (r == half && (q & 1) != 0)) ++q;
  if ((q >> 64) != 0) return false;
  n = static_cast<std::uint64_t>(q);
  return true;
}


// The digits of an F edit of a (finite, >= 0) with d decimals and scale factor k, as the
// integer digits (leading zeros dropped) and the d fraction digits of a x 10^k. fast: take
// the exact integer path where it applies; the result is the same either way.
struct F_Digits {
  const char* ip = "";
  int ni = 0;
  const char* fp = "";
  int nf = 0;
  char small[32];
  Buf buf;
  std::string shifted;   // only when the scale factor moves the point
};

void Make_F_Digits(F_Digits& g, double a, int d, int k, bool fast) {
  std::uint64_t n = 0;
  if (fast && k == 0 && Scaled_Integer(a, d, n)) {
    char* end = g.small + sizeof g.small;
    const int len = Put_Digits(end, n, d);
    g.ip = end - len;
    g.ni = len - d;
    g.fp = g.ip + g.ni;
    g.nf = d;
    while (g.ni > 0 && *g.ip == '0') {   // n has none, but d == 0 and n == 0 gives "0"
      ++g.ip;
      --g.ni;
    }
    return;
  }
  std::string& shifted = g.shifted;
  // The digits of shifted with the point d digits from its right end, zeros put in front
  // when it is shorter than that.
  auto point_in_shifted = [&] {
    int total = static_cast<int>(shifted.size());
    if (total < d) {
      shifted.insert(0, static_cast<std::size_t>(d - total), '0');
      total = d;
    }
    g.ip = shifted.data();
    g.ni = total - d;
    g.fp = shifted.data() + g.ni;
    g.nf = d;
  };
  int dec = d + k;
  if (dec >= 0) {
    std::size_t cap = static_cast<std::size_t>(dec) + 330;
    char* b = g.buf.Get(cap);
    auto r = std::to_chars(b, b + cap, a, std::chars_format::fixed, dec);
    int len = static_cast<int>(r.ptr - b);
    int int_len = dec > 0 ? len - dec - 1 : len;
    if (k == 0) {
      g.ip = b;
      g.ni = int_len;
      g.fp = b + int_len + 1;
      g.nf = d;
    } else {
      shifted.assign(b, static_cast<std::size_t>(int_len));
      if (dec > 0) shifted.append(b + int_len + 1, static_cast<std::size_t>(dec));
      point_in_shifted();
    }
  } else {
    // A negative scale factor larger than d: round at a power of ten left of the point.
    int e10 = Magnitude(a);
    int sig = e10 + dec;   // significant digits kept
    if (sig > 0) {
      shifted.resize(static_cast<std::size_t>(sig) + 1);
      Buf t2;
      int e2 = Sci_Digits(a, sig, shifted.data(), t2);
      shifted.resize(static_cast<std::size_t>(sig));
      if (e2 > e10) shifted.push_back('0');   // rounded up to the next power of ten
      // digits are units of 10^(-dec) of a, i.e. units of 10^(-d) of the scaled value
      point_in_shifted();
    } else {
      // Nothing of a survives but its rounding: one unit when a is above half a unit
      // (sig == 0 and a > 5 x 10^(e10-1)), else zero.
      bool up = false;
      if (sig == 0) {
        char b[48];
        auto r = std::to_chars(b, b + sizeof b, a, std::chars_format::scientific, 30);
        if (b[0] > '5') {
          up = true;
        } else if (b[0] == '5') {
          for (const char* q = b + 2; q < r.ptr && *q != 'e'; ++q)
            if (*q != '0') up = true;
        }
      }
      shifted.assign(static_cast<std::size_t>(d), '0');
      if (up) shifted.push_back('1');
      point_in_shifted();
    }
  }
  while (g.ni > 0 && *g.ip == '0') {
    ++g.ip;
    --g.ni;
  }
}

// 10^0 .. 10^22 as doubles: all exact.
constexpr std::array<double, kMaxFastDecimals + 1> kPow10_Double = [] {
  std::array<double, kMaxFastDecimals + 1> t{};
  double x = 1;
  for (int i = 0; i <= kMaxFastDecimals; ++i, x *= 10) t[static_cast<std::size_t>(i)] = x;
  return t;
}();

// The 53-bit integer m and the exponent e of a finite a > 0 = m x 2^e.
void Split_Binary(double a, std::uint64_t& m, int& e) {
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  m = bits & ((std::uint64_t{1} << 52) - 1);
  e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
}

// Is a >= 10^j, exactly (finite a > 0)? *known is false when |j| > 22: no answer.
bool At_Least_Pow10(double a, int j, bool& known) {
  known = j >= -kMaxFastDecimals && j <= kMaxFastDecimals;
  if (!known) return false;
  if (j >= 0) return a >= kPow10_Double[static_cast<std::size_t>(j)];
  std::uint64_t m;
  int e;
  Split_Binary(a, m, e);
  if (e >= 0) return true;   // a >= 1 > 10^j
  const int sh = -e;
  const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow10[static_cast<std::size_t>(-j)];
  if (sh >= 127) return false;   // p < 2^127 <= 2^sh
  return p >= (static_cast<unsigned __int128>(1) << sh);
}

// Magnitude(a) by exact comparisons with powers of ten; false outside 1e-22 .. 1e22.
bool Fast_Magnitude(double a, int& e10) {
  std::uint64_t m;
  int e;
  Split_Binary(a, m, e);
  // floor(log2 a), then floor(log10 a) or one less from it.
  const int b = 63 - __builtin_clzll(m) + e;
  const int guess = ((b * 78913) >> 18) - 1;   // floor(b log10 2) - 1
  bool known = false;
  int j = guess;
  // 10^j <= a for the guess (one below floor(log10 a) at most); step up while 10^(j+1) <= a.
  if (!At_Least_Pow10(a, j, known) || !known) {
    if (!known) return false;
    --j;
    if (!At_Least_Pow10(a, j, known) || !known) return false;
  }
  for (int step = 0; step < 3; ++step) {
    const bool above = At_Least_Pow10(a, j + 1, known);
    if (!known) return false;
    if (!above) {
      e10 = j + 1;
      return true;
    }
    ++j;
  }
  return false;
}

// Sci_Digits by exact integer arithmetic: false (nothing written) outside its range, where
// the general path takes over.
bool Fast_Sci_Digits(double a, int sig, char* out, int& e10_out) {
  if (sig < 1 || sig > 19) return false;
  int e10 = 0;
  if (!Fast_Magnitude(a, e10)) return false;
  const int q = sig - e10;   // a x 10^q has sig digits before the point
  std::uint64_t n = 0;
  if (q >= 0) {
    if (!Scaled_Integer(a, q, n)) return false;
  } else {
    const int j = -q;
    if (j > 19) return false;
    std::uint64_t m;
    int e;
    Split_Binary(a, m, e);
    const std::uint64_t p10 = static_cast<std::uint64_t>(kPow10[static_cast<std::size_t>(j)]);
    unsigned __int128 num, den;
    if (e >= 0) {
      if (e > 74) return false;
      num = static_cast<unsigned __int128>(m) << e;
      den = p10;
    } else {
      if (-e > 60) return false;
      num = m;
      den = static_cast<unsigned __int128>(p10) << -e;
    }
    unsigned __int128 quo = num / den;
    const unsigned __int128 rem = num - quo * den;
    if (2 * rem > den || (2 * rem == den && (quo & 1) != 0)) ++quo;
    if ((quo >> 64) != 0) return false;
    n = static_cast<std::uint64_t>(quo);
  }
  const std::uint64_t top = static_cast<std::uint64_t>(kPow10[static_cast<std::size_t>(sig)]);
  if (n >= top) {
    if (n != top) return false;   // cannot happen with the exact magnitude
    out[0] = '1';
    std::memset(out + 1, '0', static_cast<std::size_t>(sig - 1));
    e10_out = e10 + 1;
    return true;
  }
  char tmp[32];
  const int len = Put_Digits(tmp + sizeof tmp, n, sig);
  if (len != sig) return false;
  std::memcpy(out, tmp + sizeof tmp - len, static_cast<std::size_t>(sig));
  e10_out = e10;
  return true;
}


}  // namespace

// The usual F edit in one pass: no scale factor, a field of 1 or more characters, a finite
// value whose scaled integer fits 64 bits. False (nothing written) otherwise; the bytes are
// those of Edit_F.
bool Edit_Fixed_Into(char* field, double v, int w, int d, Sign_Mode s) {
  if (w <= 0 || static_cast<unsigned>(d) > 19) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0x7ff) return false;   // NaN and Inf
  std::uint64_t n = 0;
  const int sh = 1075 - biased;
  if (biased != 0 && sh >= 1 && sh <= 63) {
    // The commonest case, a normal value below 2^52: the scaled value m 10^d 2^-sh, with
    // its fraction of sh bits rounded to even, in one 64 x 64 bit product.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow10_64[static_cast<std::size_t>(d)];
    const unsigned __int128 q = p >> sh;
    if ((q >> 64) != 0) return false;
    n = static_cast<std::uint64_t>(q);
    const std::uint64_t mask = (std::uint64_t{1} << sh) - 1;
    const std::uint64_t r = static_cast<std::uint64_t>(p) & mask, half = std::uint64_t{1} << (sh - 1);
    if (r > half || (r == half && (n & 1) != 0)) {
      if (++n == 0) return false;
    }
  } else if ((bits << 1) == 0) {
    n = 0;   // +0 and -0
  } else if (!Scaled_Integer(std::fabs(v), d, n)) {
    return false;
  }
  Fixed_Field(field, w, d, n, Sign_Char((bits >> 63) != 0, s));
  return true;
}

bool Edit_Fixed_Fast(std::string& out, double v, int w, int d, Sign_Mode s) {
  // The field is built in a small buffer, then appended in one piece.
  char local[64];
  std::unique_ptr<char[]> wide;
  char* field = local;
  if (w > static_cast<int>(sizeof local)) {
    wide = std::make_unique<char[]>(static_cast<std::size_t>(w));
    field = wide.get();
  }
  if (!Edit_Fixed_Into(field, v, w, d, s)) return false;
  out.append(field, static_cast<std::size_t>(w));
  return true;
}

// A float is m 2^e with m below 2^24, so m 10^d stays below 2^54 for d <= 9 and the scaled
// value rounds to even in 64-bit arithmetic: the integer Edit_Fixed_Fast finds for the same
// value widened to double.
bool Edit_Fixed_Float(char* field, float v, int w, int d, bool blank, Sign_Mode s) {
  return Fixed_Float_Field(field, v, w, d, blank, s);
}

namespace {

// Fw.d with scale factor k. lead_zero_always: G0's fixed form.
void Edit_F(std::string& out, double v, int w, int d, int k, Sign_Mode s, bool fast,
            bool lead_zero_always = false) {
  if (!std::isfinite(v)) return Edit_Nonfinite(out, v, w, s);
  const bool neg = std::signbit(v);
  F_Digits g;
  Make_F_Digits(g, std::fabs(v), d, k, fast);
  const int ni = g.ni, nf = g.nf;
  bool zero = ni == 0;
  for (int j = 0; zero && j < nf; ++j) zero = g.fp[j] == '0';
  char sign = Sign_Char(neg, s);
  int sl = sign ? 1 : 0;
  if (w == 0) {
    if (zero) {
      w = d + (sl ? 2 : 1) + (d == 0 ? 1 : 0);
    } else {
      w = ni + nf + (sl ? 2 : 1);
      if (w == 1) w = 2;
    }
    if (lead_zero_always) w = ni + nf + 1 + sl + (ni == 0 ? 1 : 0);
  }
  int blanks = w - (ni + nf + 1) - sl;
  bool lead = false;
  if (ni == 0 && blanks > 0) {
    lead = true;
    --blanks;
  }
  if (blanks < 0 || w == 1 || (w == 2 && sign)) return Stars(out, w);
  // One append of the whole field, then the characters after the blanks in place.
  const std::size_t at = out.size();
  out.append(static_cast<std::size_t>(w), ' ');
  char* p = out.data() + at + blanks;
  if (sign) *p++ = sign;
  if (lead) *p++ = '0';
  std::memcpy(p, g.ip, static_cast<std::size_t>(ni));
  p += ni;
  *p++ = '.';
  std::memcpy(p, g.fp, static_cast<std::size_t>(nf));
}

// Digits of an exponent.
int Exp_Digits(int x) {
  int n = 1;
  while (x >= 10) {
    x /= 10;
    ++n;
  }
  return n;
}

// E, D, ES, EN. e < 0: the default exponent form; e == 0: as few digits as needed.
// Sci_Digits, through the exact integer path where it applies (the same digits).
int Sci_Digits_Of(double a, int sig, char* out, Buf& tmp, bool fast) {
  int e10 = 0;
  if (fast && Fast_Sci_Digits(a, sig, out, e10)) return e10;
  return Sci_Digits(a, sig, out, tmp);
}

void Edit_E(std::string& out, double v, Op op, int w, int d, int e, int k, Sign_Mode s, bool fast) {
  if (!std::isfinite(v)) return Edit_Nonfinite(out, v, w, s);
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  Buf tmp;
  int nbefore = 0, nzero = 0, nafter = 0;
  int sig;
  int ex = 0;
  bool zero = a == 0.0;
  std::string digits;
  if (op == Op::ES) {
    nbefore = 1;
    nafter = d;
    sig = d + 1;
  } else if (op == Op::EN) {
    nafter = d;
    nbefore = 1;
    sig = d + 1;
  } else if (k <= 0) {
    nzero = -k;
    nafter = d + k;
    sig = d + k;
  } else {
    nbefore = k;
    nafter = d - k + 1;
    sig = d + 1;
  }
  if (zero) {
    digits.assign(static_cast<std::size_t>(nbefore + nafter), '0');
    ex = 0;
  } else if (op == Op::EN) {
    int e10 = 0;
    if (!fast || !Fast_Magnitude(a, e10)) e10 = Magnitude(a);
    auto eng_of = [](int e10v) {
      int x = e10v - 1;
      return (x >= 0 ? x / 3 : -((-x + 2) / 3)) * 3;
    };
    int eng = eng_of(e10);
    nbefore = e10 - eng;   // 1..3
    sig = nbefore + d;
    digits.resize(static_cast<std::size_t>(sig));
    int e2 = Sci_Digits_Of(a, sig, digits.data(), tmp, fast);
    if (e2 > e10) {
      // Rounding carried into the next power of ten: the value is 10^e10 exactly.
      eng = eng_of(e2);
      nbefore = e2 - eng;
      digits.assign(static_cast<std::size_t>(nbefore + d), '0');
      digits[0] = '1';
    }
    ex = eng;
  } else {
    digits.resize(static_cast<std::size_t>(sig > 0 ? sig : 1));
    int e10 = Sci_Digits_Of(a, sig > 0 ? sig : 1, digits.data(), tmp, fast);
    if (sig <= 0) digits.clear();
    ex = op == Op::ES ? e10 - 1 : e10 - k;
  }
  // Exponent text: the letter (dropped for three-digit default exponents), the sign and
  // the digits. Its width is as large as the format asks (Ew.dEe with e up to the format
  // limit), so it is built in a string of its own.
  std::string expbuf;
  int ax = ex < 0 ? -ex : ex;
  char letter = op == Op::D ? 'D' : 'E';
  int nd = Exp_Digits(ax);
  bool fits = true;
  int width;
  if (e < 0) {
    if (ax <= 99) {
      expbuf += letter;
      width = 2;
    } else if (ax <= 999) {
      width = 3;
    } else {
      fits = false;
      width = nd;
    }
  } else if (e == 0) {
    expbuf += letter;
    width = nd;
  } else {
    expbuf += letter;
    width = e;
    if (nd > e) fits = false;
  }
  expbuf += ex < 0 ? '-' : '+';
  if (fits) {
    std::size_t first = expbuf.size();
    expbuf.append(static_cast<std::size_t>(width), '0');
    for (std::size_t j = expbuf.size(); j > first && ax > 0; --j) {
      expbuf[j - 1] = static_cast<char>('0' + ax % 10);
      ax /= 10;
    }
  }
  int elen = static_cast<int>(expbuf.size());
  if (w == 0 && e == 0 && ex == 0) elen = 0;   // E0.d writes no exponent part for 10^0
  char sign = Sign_Char(neg, s);
  int sl = sign ? 1 : 0;
  int body = nbefore + nzero + nafter + 1 + elen;
  if (w == 0) w = body + sl + (nbefore == 0 ? 1 : 0);
  int blanks = w - body - sl;
  bool lead = false;
  if (nbefore == 0 && blanks > 0) {
    lead = true;
    --blanks;
  }
  if (!fits || blanks < 0) return Stars(out, w);
  out.append(static_cast<std::size_t>(blanks), ' ');
  if (sign) out += sign;
  if (lead) out += '0';
  out.append(digits.data(), static_cast<std::size_t>(nbefore));
  out += '.';
  out.append(static_cast<std::size_t>(nzero), '0');
  out.append(digits.data() + nbefore, static_cast<std::size_t>(nafter));
  out.append(expbuf.data(), static_cast<std::size_t>(elen));
}

// 10^n by repeated multiplication in the item's precision, as the GNU run time computes it.
template <class T>
T Power_Of_Ten(int n) {
  T r = 1;
  for (int i = 0; i < (n >= 0 ? n : -n); ++i) r *= 10;
  return n >= 0 ? r : T(1) / r;
}

// The G edit decision: the number of decimals of the fixed form, or -1 for the exponent
// form. The GNU run time decides with thresholds 10^k (1 - 0.5 10^-d) computed in the
// item's own precision, and the results differ from exact rounding near them: this
// computes the same thresholds the same way.
template <class T>
int G_Decimals_T(T m, int d) {
  if (d == 0) return -1;
  if (m == 0) return d - 1;
  const T exp_d = Power_Of_Ten<T>(d);
  const T r = T(0.5);
  const T r_sc = T(1) - r / exp_d;
  const T low = static_cast<T>(0.1 * r_sc);
  if (m < low || r >= exp_d - m) return -1;
  int lo = 0, hi = d + 1, lbound = 0, ubound = d + 1, mid = 0;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    T temp = Power_Of_Ten<T>(mid - 1) * r_sc;
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      hi = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      lo = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  return d + 1 - mid;
}

int G_Decimals(double v, int d, int kind) {
  double a = std::fabs(v);
  if (kind == 4) return G_Decimals_T<float>(static_cast<float>(a), d);
  return G_Decimals_T<double>(a, d);
}

bool Scale_Error(std::string* error) {
  if (error) *error = "Scale factor out of range in format specifier 'E' or 'D'";
  return false;
}

}  // namespace

namespace {

bool Edit_Real_Path(std::string& out, double v, const Real_Spec& f, std::string* error, bool fast) {
  switch (f.op) {
    case Op::F:
      if (fast && f.scale == 0 && Edit_Fixed_Fast(out, v, f.w, f.d, f.sign)) return true;
      Edit_F(out, v, f.w, f.d, f.scale, f.sign, fast);
      return true;
    case Op::E:
    case Op::D:
      if (f.scale <= -f.d || f.scale >= f.d + 2) return Scale_Error(error);
      Edit_E(out, v, f.op, f.w, f.d, f.w == 0 && f.e < 0 ? 0 : f.e, f.scale, f.sign, fast);
      return true;
    case Op::ES:
    case Op::EN:
      Edit_E(out, v, f.op, f.w, f.d, f.w == 0 && f.e < 0 ? 0 : f.e, 0, f.sign, fast);
      return true;
    case Op::G:
      break;
    default:
      return true;
  }
  // G editing.
  int w = f.w, d = f.d, e = f.e;
  if (!std::isfinite(v)) {
    Edit_Nonfinite(out, v, w, f.sign);
    return true;
  }
  if (w == 0 && d < 0) d = f.kind == 4 ? 9 : 17;
  if (d < 0) d = 0;
  int decimals = G_Decimals(v, d, f.kind);
  if (decimals < 0) {
    if (f.scale <= -d || f.scale >= d + 2) return Scale_Error(error);
    Edit_E(out, v, Op::E, w, d, w == 0 && e < 0 ? 0 : e, f.scale, f.sign, fast);
    return true;
  }
  if (w == 0) {
    Edit_F(out, v, 0, decimals, 0, f.sign, fast, true);
    return true;
  }
  int n = e < 0 ? 4 : e + 2;
  if (n >= w) n = w - 1;
  std::size_t start = out.size();
  if (!fast || !Edit_Fixed_Fast(out, v, w - n, decimals, f.sign)) Edit_F(out, v, w - n, decimals, 0, f.sign, fast);
  if (out[start] == '*' && out.size() - start == static_cast<std::size_t>(w - n)) {
    out.resize(start);
    Stars(out, w);
    return true;
  }
  out.append(static_cast<std::size_t>(n), ' ');
  return true;
}

}  // namespace

bool Edit_Real(std::string& out, double v, const Real_Spec& f, std::string* error) {
  return Edit_Real_Path(out, v, f, error, true);
}

bool Edit_Real_General(std::string& out, double v, const Real_Spec& f, std::string* error) {
  return Edit_Real_Path(out, v, f, error, false);
}

void Edit_Integer(std::string& out, std::int64_t v, Op op, int w, int m, Sign_Mode s) {
  if (op == Op::I && m < 0 && w > 0 && w <= 32) {
    // Iw, the usual integer field: built from its right end and appended in one piece.
    char field[32];
    Integer_Field(field, v, w, s);
    out.append(field, static_cast<std::size_t>(w));
    return;
  }
  char digits[72];
  int nd = 0;
  bool neg = false;
  if (op == Op::I) {
    neg = v < 0;
    std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    auto r = std::to_chars(digits, digits + sizeof digits, u);
    nd = static_cast<int>(r.ptr - digits);
  } else {
    // Binary, octal and hexadecimal show the bits of a default (32-bit) integer when the
    // value fits one, else those of a 64-bit integer.
    std::uint64_t u = (v < 0 && v >= INT32_MIN) ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
    int base = op == Op::B ? 2 : op == Op::O ? 8 : 16;
    auto r = std::to_chars(digits, digits + sizeof digits, u, base);
    nd = static_cast<int>(r.ptr - digits);
    for (int j = 0; j < nd; ++j) digits[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[j])));
  }
  if (m == 0 && v == 0) {
    // Iw.0 writes a zero as blanks.
    out.append(static_cast<std::size_t>(w), ' ');
    return;
  }
  int zeros = m > nd ? m - nd : 0;
  char sign = op == Op::I ? Sign_Char(neg, s) : 0;
  int len = nd + zeros + (sign ? 1 : 0);
  if (w == 0) w = len;
  if (len > w) return Stars(out, w);
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (sign) out += sign;
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits, static_cast<std::size_t>(nd));
}

void Edit_List_Real(std::string& out, double v, int kind, bool complex_part) {
  // Enough digits to read the value back: the fixed form of G16.9 (kind 4) or G25.17
  // (kind 8) inside its range, else 1PE16.8E2 / 1PE25.16E3 (9 or 17 significant digits).
  int w = kind == 4 ? 16 : 25;
  int d = kind == 4 ? 9 : 17;
  int e = kind == 4 ? 2 : 3;
  if (!std::isfinite(v)) return Edit_Nonfinite(out, v, w, Sign_Mode::Default);
  int decimals = G_Decimals(v, d, kind);
  if (decimals < 0) return Edit_E(out, v, Op::E, w, complex_part ? d : d - 1, e, 1, Sign_Mode::Default, true);
  Edit_F(out, v, w - (e + 2), decimals, 0, Sign_Mode::Default, true);
  out.append(static_cast<std::size_t>(e + 2), ' ');
}

}  // namespace fortio::detail
