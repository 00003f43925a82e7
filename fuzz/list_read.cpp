// List-directed input. Line 1 names the variables, one letter each: i integer, l 64-bit
// integer, s 16-bit integer, f real, d double, z complex, c CHARACTER*6, v a string that
// takes the whole value, b logical; the lines after it are the records.
#include <array>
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
  return 0;
}
