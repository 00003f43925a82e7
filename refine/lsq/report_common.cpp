#include "refine/lsq/report_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/units/units.h"

namespace rivano {

void Write_Out(int unit, std::string_view fmt, const fortio::Items& items) {
  units::Write_Items(unit, fmt, items.view());
}

std::string Value_With_Deviation(float value, float deviation, int w, int d, int columns) {
  d = std::clamp(d, 0, 9);
  w = std::clamp(w, d + 2, 40);
  std::string v = fortio::Format("(F" + std::to_string(w) + "." + std::to_string(d) + ")", value);
  if (v.find('*') != std::string::npos) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(value));
    v = buf;
  }
  float scale = 1.0f;
  for (int i = 0; i < d; ++i) scale *= 10.0f;
  const float units = deviation * scale;
  std::string u;
  if (std::isnan(units)) {
    u = "NaN";
  } else {
    const double t = std::trunc(static_cast<double>(units));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", t == 0.0 ? 0.0 : t);
    u = buf;
  }
  if (static_cast<int>(u.size()) < columns) u.insert(0, static_cast<std::size_t>(columns) - u.size(), ' ');
  return v + "(" + u + ")";
}

std::string Padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(text.size(), n)));
  s.resize(n, ' ');
  return s;
}

}  // namespace rivano
