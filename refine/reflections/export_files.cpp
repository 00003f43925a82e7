/*
 * Creates export files on numbered units, reporting a failure by return value and screen line, and
 * formats SHELX reflection lines.
 */
#include "refine/reflections/export_files.h"

#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

bool Create_Export_File(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (unit < 0 || units::Open(unit, name, o) != 0) {
    Write_Screen_Line(" => Error opening the file " + name);
    return false;
  }
  return true;
}

int Create_Export_File(const std::string& name) {
  const int u = units::Free_Unit(1, 499);
  return Create_Export_File(u, name) ? u : -1;
}

std::string Shelx_Hklf3_Line(int h, int k, int l, float F, float sigma_F) {
  auto field = [](float v) {
    if (!std::isfinite(v)) v = 0.0f;
    const float a = std::abs(v);
    // Each bound is where rounding would need another digit: 99.99995 would print as 100.0000, so
    // it drops to three decimals. Every choice leaves room for a minus sign, as in -99.9999.
    const int d = a < 99.99995f ? 4 : a < 999.9995f ? 3 : a < 9999.995f ? 2 : a < 99999.95f ? 1 : 0;
    return fortio::Format("(F8." + std::to_string(d) + ")", v);
  };
  return fortio::Format("(3I4)", h, k, l) + field(F) + field(sigma_F);
}

}  // namespace rivano
