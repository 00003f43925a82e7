// List-directed input. Line 1 names the variables, one letter each: i integer, l 64-bit
// integer, s 16-bit integer, f real, d double, z complex, c CHARACTER*6, v a string that
// takes the whole value, b logical; the lines after it are the records. The numbers and
// logicals read are then written list-directed and must read back as the same values.
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <span>
#include <string_view>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/input.h"

namespace {

template <class T>
bool Correctly_Rounded(std::string t, T& out) {
  bool neg = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    t.erase(0, 1);
  }
  if (t.empty() || t[0] == '+' || t[0] == '-') return false;
  for (char& c : t)
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q' || c == 'E') c = 'e';
  T v{};
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  out = neg ? -v : v;
  return true;
}

void Check_Real_Word(const std::string& word) {
  for (char c : word)   // only plain decimal numbers: digits, point, sign, exponent letter
    if (!std::isdigit(static_cast<unsigned char>(c)) && std::string_view("+-.eEdDqQ").find(c) == std::string_view::npos)
      return;
  double d = 0.0;
  float f = 0.0f;
  if (fortio::detail::Parse_Real(word, 0, 0, false, true, d) == fortio::detail::Parse_Result::Ok &&
      Correctly_Rounded(word, f)) {
    const float got = static_cast<float>(d);
    FUZZ_CHECK_MSG(std::memcmp(&got, &f, sizeof f) == 0, word);
  }
  double r = 0.0;
  if (fortio::detail::Parse_Real(word, 0, 0, false, false, d) == fortio::detail::Parse_Result::Ok &&
      Correctly_Rounded(word, r))
    FUZZ_CHECK_MSG(std::memcmp(&d, &r, sizeof r) == 0, word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lines = fuzz::Lines(fuzz::Text(data, size), 24);
  if (lines.empty()) return 0;
  std::string kinds = lines[0].substr(0, 24);
  if (kinds.empty()) kinds = "ifdcb";
  // Reserved up front: the targets point into the vectors.
  std::vector<int> i;
  std::vector<long long> l;
  std::vector<short> h;
  std::vector<float> f;
  std::vector<double> d;
  std::vector<std::complex<float>> z;
  std::vector<std::string> c, v;
  std::array<bool, 24> b{};
  std::size_t nb = 0;
  for (auto* vec : {&c, &v}) vec->reserve(24);
  i.reserve(24), l.reserve(24), h.reserve(24), f.reserve(24), d.reserve(24), z.reserve(24);
  fortio::Targets vars;
  for (char k : kinds) {
    switch (k) {
      case 'i': vars.Add(i.emplace_back(-7)); break;
      case 'l': vars.Add(l.emplace_back(-7)); break;
      case 's': vars.Add(h.emplace_back(-7)); break;
      case 'f': vars.Add(f.emplace_back(-7.0f)); break;
      case 'd': vars.Add(d.emplace_back(-7.0)); break;
      case 'z': vars.Add(z.emplace_back(-7.0f, 0.0f)); break;
      case 'c': vars.Add(fortio::Chars{c.emplace_back(6, '?'), 6}); break;
      case 'v': vars.Add(v.emplace_back()); break;
      case 'b': vars.Add(b[nb++]); break;
      default: break;
    }
  }
  std::vector<std::string> recs(lines.begin() + 1, lines.end());
  // The counts of a line's values: no more numbers than values, and a read of as many reals
  // as the line holds numbers takes them all.
  for (const std::string& r : recs) {
    const std::size_t values = fortio::Count_List_Values(r), numbers = fortio::Count_List_Numbers(r);
    FUZZ_CHECK(numbers <= values);
    if (numbers > 0 && numbers <= 4096 && r.find_first_of("'\"") == std::string::npos) {
      std::vector<float> got;
      fortio::String_Source src(r);
      const fortio::Status st = fortio::Read_List_Records(src, got, numbers);
      FUZZ_CHECK(st.ok() || st.iostat == fortio::Status::IOSTAT_BAD_VALUE);
      if (st.ok()) FUZZ_CHECK(got.size() == numbers);
    }
    (void)fortio::Has_Digit_Comma(r);
    // The words of the line are its values, counted alike, up to the few asked for.
    const fortio::List_Words_Type w = fortio::List_Words(r, 64);
    FUZZ_CHECK(w.words.size() == std::min<std::size_t>(values, 64));
  }
  // A read of a value for each variable refuses what the read that keeps values leaves
  // without one, and gives the others as it does.
  for (bool as_file : {false, true}) {
    const std::size_t n = std::min<std::size_t>(kinds.size(), 12);
    std::vector<float> keep(n, -7.0f), each(n, -7.0f);
    fortio::Targets t;
    t.Add(std::span<float>(keep));
    fortio::String_Source s1(recs), s2(recs);
    s1.As_File(as_file);
    s2.As_File(as_file);
    fortio::List_Rest rest;
    fortio::List_Given given;
    const fortio::Status k = fortio::Read_List_Records(s1, t.view(), rest, given);
    const fortio::Status e = fortio::Read_List_Each_Records(s2, std::span<float>(each));
    FUZZ_CHECK(given.given.size() == n && given.stop <= n);
    if (k.ok() && given.First_Missing() == n) FUZZ_CHECK(e.ok() && std::memcmp(keep.data(), each.data(), n * sizeof(float)) == 0);
    if (k.ok() && given.First_Missing() < n) {
      FUZZ_CHECK(e.iostat == fortio::Status::IOSTAT_NO_VALUE);
      FUZZ_CHECK(!fortio::No_Value_Why(given, given.First_Missing()).empty());
    }
    if (!e.ok()) FUZZ_CHECK(!fortio::List_Failure_Why(e).empty());
  }
  // By the rule of the suite's files, then as the Fortran run time reads them (whose values
  // the round trip below writes and reads again).
  for (bool fortran : {false, true})
    for (bool as_file : {false, true}) {
      fortio::String_Source src(recs);
      src.As_File(as_file);
      src.As_Fortran_List(fortran);
      fortio::Status st = fortio::Read_List_Records(src, vars.view());
      FUZZ_CHECK(st.ok() == st.message.empty() || st.end_of_file());
      for (const std::string& s : c) FUZZ_CHECK(s.size() == 6);   // CHARACTER*6 stays 6 long
    }
  // The same records read into an array of reals in one piece give what one target per
  // real gives, bit for bit, with the same status.
  {
    const std::size_t n = kinds.size();
    std::vector<float> each(n, -7.0f), whole(n, -7.0f);
    fortio::Targets t;
    for (float& x : each) t.Add(x);
    for (bool as_file : {false, true}) {
      fortio::String_Source s1(recs), s2(recs);
      s1.As_File(as_file);
      s2.As_File(as_file);
      const fortio::Status a = fortio::Read_List_Records(s1, t.view());
      const fortio::Status w = fortio::Read_List_Records(s2, std::span<float>(whole));
      FUZZ_CHECK(a.iostat == w.iostat && a.message == w.message);
      FUZZ_CHECK(std::memcmp(each.data(), whole.data(), n * sizeof(float)) == 0);
      // Into an array that grows with the items read: the same status, at most n values,
      // each what the fixed array got (a null item gives 0 there, and keeps -7 here).
      fortio::String_Source s3(recs);
      s3.As_File(as_file);
      std::vector<float> grown;
      const fortio::Status g = fortio::Read_List_Records(s3, grown, n);
      FUZZ_CHECK(g.iostat == w.iostat && g.message == w.message);
      FUZZ_CHECK(grown.size() <= n);
      for (std::size_t k = 0; k < grown.size(); ++k)
        FUZZ_CHECK(whole[k] == -7.0f || std::memcmp(&grown[k], &whole[k], sizeof(float)) == 0);
    }
  }
  // The reals are the conversions of the values the same read gives as texts, when both
  // reads succeed (a text takes any value).
  {
    const std::size_t n = kinds.size();
    std::vector<float> reals(n, -7.0f);
    std::vector<std::string> texts(n, "unset");
    fortio::Targets tt;
    for (std::string& t : texts) tt.Add(fortio::Chars{t, 0});
    fortio::String_Source s1(recs), s2(recs);
    const fortio::Status a = fortio::Read_List_Records(s1, std::span<float>(reals));
    const fortio::Status b = fortio::Read_List_Records(s2, tt.view());
    if (a.ok() && b.ok()) {
      for (std::size_t i = 0; i < n; ++i) {
        float expect = -7.0f;
        if (texts[i] != "unset") {
          double d = 0.0;
          FUZZ_CHECK_MSG(fortio::detail::Parse_Real(texts[i], 0, 0, false, true, d) == fortio::detail::Parse_Result::Ok,
                         texts[i]);
          expect = static_cast<float>(d);
        }
        FUZZ_CHECK_MSG(std::memcmp(&reals[i], &expect, sizeof expect) == 0, texts[i]);
      }
    }
  }
  // Every blank-separated word that reads as a real in range gives the correctly rounded
  // value of its text, in single and double precision.
  for (const std::string& rec : recs) {
    std::size_t a = 0;
    while (a < rec.size()) {
      while (a < rec.size() && rec[a] == ' ') ++a;
      std::size_t b = a;
      while (b < rec.size() && rec[b] != ' ') ++b;
      if (b > a) Check_Real_Word(rec.substr(a, b - a));
      a = b;
    }
  }
  // The numbers and logicals as they now stand, written list-directed, read back the same.
  fortio::Items items;
  std::string numeric;
  std::size_t ki = 0, kl = 0, kh = 0, kf = 0, kd = 0, kz = 0, kb = 0;
  for (char k : kinds) {
    switch (k) {
      case 'i': items.Add(i[ki++]); break;
      case 'l': items.Add(l[kl++]); break;
      case 's': items.Add(h[kh++]); break;
      case 'f': items.Add(f[kf++]); break;
      case 'd': items.Add(d[kd++]); break;
      case 'z': items.Add(z[kz++]); break;
      case 'b': items.Add(b[kb++]); break;
      default: continue;
    }
    numeric += k;
  }
  if (numeric.empty()) return 0;
  std::string text = fortio::Format_List(items);
  std::vector<int> i2(ki);
  std::vector<long long> l2(kl);
  std::vector<short> h2(kh);
  std::vector<float> f2(kf);
  std::vector<double> d2(kd);
  std::vector<std::complex<float>> z2(kz);
  std::array<bool, 24> b2{};
  fortio::Targets again;
  ki = kl = kh = kf = kd = kz = kb = 0;
  for (char k : numeric) {
    switch (k) {
      case 'i': again.Add(i2[ki++]); break;
      case 'l': again.Add(l2[kl++]); break;
      case 's': again.Add(h2[kh++]); break;
      case 'f': again.Add(f2[kf++]); break;
      case 'd': again.Add(d2[kd++]); break;
      case 'z': again.Add(z2[kz++]); break;
      default: again.Add(b2[kb++]); break;
    }
  }
  fortio::String_Source back(text);
  back.As_Fortran_List();   // list-directed output, read as the run time reads it
  fortio::Status st = fortio::Read_List_Records(back, again.view());
  FUZZ_CHECK_MSG(st.ok(), text + ": " + st.message);
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  FUZZ_CHECK_MSG(i == i2 && l == l2 && h == h2 && b == b2, text);
  for (std::size_t k = 0; k < f.size(); ++k) FUZZ_CHECK_MSG(same(f[k], f2[k]), text);
  for (std::size_t k = 0; k < d.size(); ++k) FUZZ_CHECK_MSG(same(d[k], d2[k]), text);
  for (std::size_t k = 0; k < z.size(); ++k)
    FUZZ_CHECK_MSG(same(z[k].real(), z2[k].real()) && same(z[k].imag(), z2[k].imag()), text);
  return 0;
}
