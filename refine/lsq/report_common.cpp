#include "refine/lsq/report_common.h"

#include <algorithm>

#include "platform/units/units.h"

namespace rivano {

void Write_Out(int unit, std::string_view fmt, const fortio::Items& items) {
  units::Write_Items(unit, fmt, items.view());
}

std::string Padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(text.size(), n)));
  s.resize(n, ' ');
  return s;
}

}  // namespace rivano
