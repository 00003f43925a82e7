// The reflection files of sifterc: the first byte picks the kind (0 to 9) and the
// settings, the rest are its lines; what is read is then ordered and reduced with a
// trivial equivalence.
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "tools/sifterc/sifterc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  sifterc::Reduction_Options opt;
  opt.hkl_type = (data[0] & 7) + ((data[0] & 64) ? 2 : 0);
  opt.cell = {5, 6, 7, 90, 100, 90};
  opt.has_cell = true;
  opt.wave = 1.54f;
  opt.has_wave = (data[0] & 8) != 0;
  opt.has_kvec = (data[0] & 16) != 0;
  const auto lines = fuzz::Lines(fuzz::Text(data + 1, size - 1), 256);
  std::vector<sifterc::Reflection> list;
  std::ostringstream screen;
  opt.has_trans = (data[0] & 32) != 0;
  opt.trans = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  sifterc::Reflection_File_Extras extras;
  const int error = sifterc::Read_Reflection_Lines(lines, opt, list, screen, &extras);
  FUZZ_CHECK(extras.kvectors.size() <= 48);
  FUZZ_CHECK(error == 0 || error == 1);
  FUZZ_CHECK(list.size() <= static_cast<std::size_t>(sifterc::Max_Reflections));
  // Where the reading stopped: a line of the file, and the lines after it.
  FUZZ_CHECK(extras.stop_line >= 0 && static_cast<std::size_t>(extras.stop_line) <= lines.size());
  FUZZ_CHECK(extras.unread_lines >= 0 &&
             static_cast<std::size_t>(extras.unread_lines) <= lines.size() - static_cast<std::size_t>(extras.stop_line));
  FUZZ_CHECK(extras.stop_line > 0 || extras.unread_lines == 0);
  for (const auto& r : list) FUZZ_CHECK(r.intensity > 0 && r.sigma > 0);
  sifterc::Order_By_Two_Theta(list);
  const auto red = sifterc::Reduce_Equivalents(
      list, opt, [](int) { return false; },
      [&](int f, int e) { return list[f].h == list[e].h; });
  int members = 0;
  for (const auto& g : red.groups) members += g.members;
  FUZZ_CHECK(members == static_cast<int>(list.size()));
  return 0;
}
