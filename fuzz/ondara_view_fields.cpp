// Ondara's typed view fields: the three points of a plane (each a line of the input) with
// its radius, and the From and To of a sum of layers taken from the first numbers typed.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_units.h"
#include "lib/cell/cell_types.h"
#include "tools/ondara/view_dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static gemlat::Cell_Type cell;
  static bool ready = false;
  if (!ready) {
    gemlat::Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {90, 101.5f, 90}, cell);
    ready = true;
  }
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 8);
  std::array<ondara::V3, 3> p{};
  for (std::size_t i = 0; i < 3 && i < lines.size(); ++i) {
    p[i] = ondara::Point_From_Text(lines[i]);
    for (float x : p[i]) FUZZ_CHECK(std::isfinite(x));
  }
  float radius = 5;
  if (lines.size() > 3) radius = std::fabs(ondara::Point_From_Text(lines[3] + " 0 0")[0]);
  ondara::Plane_Choice c;
  std::string message;
  if (ondara::Plane_From_Points(cell, p, radius, c, message)) {
    FUZZ_CHECK(c.Plane.Phi >= 0 && c.Plane.Phi < 360.0001f);
    FUZZ_CHECK(c.Plane.Theta >= 0 && c.Plane.Theta <= 180.0001f);
    for (const auto& t : c.Text) FUZZ_CHECK(t.size() <= 40);
  } else {
    FUZZ_CHECK(!message.empty());
  }
  float ft[2] = {0, 0};
  if (size >= 8) std::memcpy(ft, data, 8);
  if (std::isfinite(ft[0]) && std::isfinite(ft[1]) && ft[0] >= -1 && ft[0] <= 1.999f && ft[1] >= -1 && ft[1] <= 1.999f) {
    ondara::Layer_Sum s;
    if (ondara::Layer_Ranges(ft[0], ft[1], s, message)) {
      FUZZ_CHECK(s.Nranges == 1 || s.Nranges == 2);
      for (int r = 0; r < s.Nranges; ++r) FUZZ_CHECK(s.Range[r][0] >= -1e-6f && s.Range[r][1] <= 1.000001f);
    } else {
      FUZZ_CHECK(!message.empty());
    }
  }
  return 0;
}
