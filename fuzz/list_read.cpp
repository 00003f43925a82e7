// List-directed input. Line 1 names the variables, one letter each: i integer, l 64-bit
// integer, s 16-bit integer, f real, d double, z complex, c CHARACTER*6, v a string that
// takes the whole value, b logical; the lines after it are the records. The numbers and
// logicals read are then written list-directed and must read back as the same values.
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/fortio/fortio.h"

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
  for (bool as_file : {false, true}) {
    fortio::String_Source src(recs);
    src.As_File(as_file);
    fortio::Status st = fortio::Read_List_Records(src, vars.view());
    FUZZ_CHECK(st.ok() == st.message.empty() || st.end_of_file());
    for (const std::string& s : c) FUZZ_CHECK(s.size() == 6);   // CHARACTER*6 stays 6 long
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
