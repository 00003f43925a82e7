// Run-time formats: the first line is a format, the lines after it the records of a read.
// Items of the kinds the format's descriptors ask for are written, the records are read
// with the same format, and what was read is written back with it.
#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/read_plan.h"

namespace {

enum class K { Int, Long, Float, Double, Text, Logic, Complex };

// The kinds of the data descriptors in order (letters inside quotes left out).
std::vector<K> Kinds_Of(std::string_view fmt) {
  std::vector<K> kinds;
  char quote = 0;
  bool real_toggle = false;
  for (std::size_t k = 0; k < fmt.size() && kinds.size() < 16; ++k) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(fmt[k])));
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == 'I' || c == 'B' || c == 'O' || c == 'Z') {
      kinds.push_back(kinds.size() % 3 == 2 ? K::Long : K::Int);
    } else if (c == 'F' || c == 'E' || c == 'D' || c == 'G') {
      if (c == 'E' && k > 0 && std::isdigit(static_cast<unsigned char>(fmt[k - 1]))) continue;   // Ew.dEe
      kinds.push_back((real_toggle = !real_toggle) ? K::Float : K::Double);
      if (kinds.size() % 5 == 4) kinds.back() = K::Complex;
    } else if (c == 'A') {
      kinds.push_back(K::Text);
    } else if (c == 'L') {
      kinds.push_back(K::Logic);
    }
  }
  if (kinds.empty()) kinds = {K::Int, K::Float, K::Text, K::Logic};
  return kinds;
}

void Add_Value(fortio::Items& items, K kind, std::size_t n, std::vector<std::string>& texts) {
  static const long long ints[] = {-1, 0, 123456789, INT32_MIN, 42, 1LL << 40};
  static const double reals[] = {1.0, -2.5e-300, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::infinity(), 0.1, 999.96, -0.0};
  switch (kind) {
    case K::Int: items.Add(static_cast<int>(ints[n % 5])); break;
    case K::Long: items.Add(ints[n % 6]); break;
    case K::Float: items.Add(static_cast<float>(reals[n % 8])); break;
    case K::Double: items.Add(reals[n % 8]); break;
    case K::Complex: items.Add(std::complex<double>(reals[n % 8], reals[(n + 3) % 8])); break;
    case K::Text: items.Add(std::string_view(texts.emplace_back(n % 2 ? "abc" : "a longer text"))); break;
    case K::Logic: items.Add(n % 2 == 0); break;
  }
}

// The variables of a read, of the same kinds.
struct Vars {
  std::vector<int> i;
  std::vector<long long> l;
  std::vector<float> f;
  std::vector<double> d;
  std::vector<std::complex<double>> z;
  std::vector<std::string> s;
  std::array<bool, 16> b{};   // logicals (std::vector<bool> has no references)
  std::size_t nbool = 0;
  fortio::Targets targets;
  std::vector<K> order;

  explicit Vars(const std::vector<K>& kinds) : order(kinds) {
    // Reserved up front: the targets point into the vectors.
    i.reserve(16), l.reserve(16), f.reserve(16), d.reserve(16), z.reserve(16), s.reserve(16);
    for (std::size_t n = 0; n < kinds.size(); ++n) {
      switch (kinds[n]) {
        case K::Int: targets.Add(i.emplace_back(0)); break;
        case K::Long: targets.Add(l.emplace_back(0)); break;
        case K::Float: targets.Add(f.emplace_back(0.0f)); break;
        case K::Double: targets.Add(d.emplace_back(0.0)); break;
        case K::Complex: targets.Add(z.emplace_back()); break;
        case K::Text: targets.Add(fortio::Chars{s.emplace_back(8, ' '), 8}); break;
        case K::Logic: targets.Add(b[nbool++]); break;
      }
    }
  }
  fortio::Items As_Items() const {
    fortio::Items items;
    std::size_t ni = 0, nl = 0, nf = 0, nd = 0, nz = 0, ns = 0, nb = 0;
    for (K k : order) {
      switch (k) {
        case K::Int: items.Add(i[ni++]); break;
        case K::Long: items.Add(l[nl++]); break;
        case K::Float: items.Add(f[nf++]); break;
        case K::Double: items.Add(d[nd++]); break;
        case K::Complex: items.Add(z[nz++]); break;
        case K::Text: items.Add(std::string_view(s[ns++])); break;
        case K::Logic: items.Add(b[nb++]); break;
      }
    }
    return items;
  }
};

// Integers written with a format read back as the same values with it (B, O and Z
// included), unless a field overflowed into asterisks or the format moves back over what
// it wrote. Only formats whose every data item is an integer are checked.
void Check_Integers_Read_Back(std::string_view fmt, const std::vector<K>& kinds,
                              const fortio::Items& items, const std::vector<std::string>& records) {
  for (K k : kinds)
    if (k != K::Int && k != K::Long) return;
  for (char c : fmt)
    if (std::toupper(static_cast<unsigned char>(c)) == 'T') return;   // T, TL overwrite
  for (const std::string& r : records)
    if (r.find('*') != std::string::npos) return;
  Vars back(kinds);
  fortio::String_Source src(records);
  fortio::Status st = fortio::Read_Records(src, fmt, back.targets.view());
  if (st.message == "Constant string in input format" || st.message == "Zero width in format descriptor")
    return;
  FUZZ_CHECK_MSG(st.ok(), std::string(fmt) + " reading back '" + (records.empty() ? "" : records[0]) +
                              "': " + st.message);
  std::size_t ni = 0, nl = 0;
  auto written = items.view();
  for (std::size_t n = 0; n < kinds.size(); ++n) {
    const std::int64_t w = written[n].i;
    if (kinds[n] == K::Int) {
      FUZZ_CHECK_MSG(back.i[ni++] == w, std::string(fmt) + " item " + std::to_string(n + 1));
    } else {
      // A negative value of 32 bits is shown as 32 bits (items carry no kind), which a
      // 64-bit variable reads as a positive number.
      std::int64_t got = back.l[nl++];
      if (w >= 0 || w < INT32_MIN) FUZZ_CHECK_MSG(got == w, std::string(fmt) + " item " + std::to_string(n + 1));
    }
  }
}

// An array written at once gives the records of the general path, or its error with the
// text left as it was.
template <class T>
void Check_Array_At_Once(std::string_view fmt, const std::vector<T>& values) {
  fortio::Items items(values);
  fortio::Status want_st;
  std::string want;
  for (const auto& r : fortio::Write_Records(fmt, items.view(), &want_st)) want += r + "\n";
  std::string text = "|";
  const fortio::Status st = fortio::Append_Records(text, fmt, std::span<const T>(values));
  FUZZ_CHECK_MSG(st.iostat == want_st.iostat && st.message == want_st.message, std::string(fmt));
  FUZZ_CHECK_MSG(text == (st.ok() ? "|" + want : "|"), std::string(fmt));
}

// The same values, bit for bit (a NaN read is the same NaN).
template <class T>
bool Same_Bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
bool Same_Values(const Vars& a, const Vars& b) {
  return a.i == b.i && a.l == b.l && Same_Bits(a.f, b.f) && Same_Bits(a.d, b.d) && Same_Bits(a.z, b.z) &&
         a.s == b.s && a.b == b.b;
}

// A plan made for the format, and an internal read of one record given as it stands, read
// what Read_Records reads from the same records: the same values, status and message.
void Check_Plan_Reads(const std::string& fmt, const std::vector<K>& kinds, const std::vector<std::string>& input) {
  if (input.empty()) return;
  const fortio::Read_Plan plan(fmt);
  for (bool file : {false, true}) {
    Vars general(kinds), planned(kinds);
    fortio::String_Source all(input);
    all.As_File(file);
    const fortio::Status a = fortio::Read_Records(all, fmt, general.targets.view());
    fortio::String_Source more(std::vector<std::string>(input.begin() + 1, input.end()));
    const fortio::Status b = plan.Read(input[0], planned.targets.view(), file, &more);
    FUZZ_CHECK_MSG(a.iostat == b.iostat && a.message == b.message, fmt + ": " + a.message + " / " + b.message);
    FUZZ_CHECK_MSG(Same_Values(general, planned), fmt + " reading '" + input[0] + "' with a plan");
  }
  Vars general(kinds), internal(kinds);
  fortio::String_Source one{std::string_view(input[0])};
  const fortio::Status a = fortio::Read_Records(one, fmt, general.targets.view());
  const fortio::Status b = fortio::Read_Internal(input[0], fmt, internal.targets.view());
  FUZZ_CHECK_MSG(a.iostat == b.iostat && a.message == b.message, fmt + ": " + a.message + " / " + b.message);
  FUZZ_CHECK_MSG(Same_Values(general, internal), fmt + " reading '" + input[0] + "' internally");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lines = fuzz::Lines(fuzz::Text(data, size), 16);
  if (lines.empty()) return 0;
  const std::string fmt = lines[0];
  std::string why;
  const bool accepted = fortio::Check_Format(fmt, &why);
  FUZZ_CHECK(accepted || !why.empty());

  auto kinds = Kinds_Of(fmt);
  std::vector<std::string> texts;
  texts.reserve(kinds.size());
  fortio::Items items;
  for (std::size_t n = 0; n < kinds.size(); ++n) Add_Value(items, kinds[n], n, texts);
  fortio::Status st;
  auto records = fortio::Write_Records(fmt, items.view(), &st);
  if (!accepted) {
    // A refused format writes nothing.
    FUZZ_CHECK(st.iostat == fortio::Status::IOSTAT_BAD_FORMAT);
    FUZZ_CHECK(records.empty());
  }
  if (!st.ok()) FUZZ_CHECK(st.iostat > 0 && !st.message.empty());
  if (st.ok()) Check_Integers_Read_Back(fmt, kinds, items, records);

  static const std::vector<float> reals = {1.0f, -2.5f, 1e30f, std::numeric_limits<float>::quiet_NaN(), 0.1f,
                                           999.96f, -0.0f, 12.5f, -0.00004f};
  static const std::vector<int> ints = {-1, 0, 123456789, INT32_MIN, 42, 7, -300};
  Check_Array_At_Once(fmt, reals);
  Check_Array_At_Once(fmt, ints);

  // The records of the input read with the format, then written back with it.
  Vars vars(kinds);
  std::vector<std::string> input(lines.begin() + 1, lines.end());
  fortio::String_Source src(input);
  fortio::Status rs = fortio::Read_Records(src, fmt, vars.targets.view());
  if (!accepted) FUZZ_CHECK(rs.iostat == fortio::Status::IOSTAT_BAD_FORMAT);
  if (!rs.ok()) FUZZ_CHECK(!rs.message.empty());
  for (const std::string& s : vars.s) FUZZ_CHECK(s.size() == 8);   // a CHARACTER*8 stays 8 long
  if (rs.ok()) {
    fortio::Items back = vars.As_Items();
    fortio::Status ws;
    fortio::Write_Records(fmt, back.view(), &ws);
    FUZZ_CHECK(ws.iostat != fortio::Status::IOSTAT_BAD_FORMAT);
  }

  Check_Plan_Reads(fmt, kinds, input);

  // The column count of a numeric format: 0 exactly when it reports the format unusable.
  gemlat::Reset_Strings_Error();
  int ncol = -1;
  gemlat::NumCol_from_NumFmt(fmt, ncol);
  FUZZ_CHECK(gemlat::Strings_Error == (ncol == 0));
  return 0;
}
