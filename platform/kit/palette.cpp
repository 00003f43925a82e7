// The palette of the kit: 256 numbered colours whose red, green and blue a program may set,
// chosen for drawing by their number.
#include <algorithm>
#include <array>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"

namespace kit {

namespace {

std::array<int, kPalette_Size>& Entries() {
  static std::array<int, kPalette_Size> e = [] {
    std::array<int, kPalette_Size> p{};
    Default_Palette(p);
    return p;
  }();
  return e;
}

}  // namespace

void Default_Palette(std::array<int, kPalette_Size>& p) {
  // The sixteen standard colours, then a ramp from blue through green to red.
  static const int base[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = base[i];
  for (int i = 16; i < kPalette_Size; ++i) {
    const double t = static_cast<double>(i - 16) / static_cast<double>(kPalette_Size - 17);
    const int r = static_cast<int>(255.0 * std::clamp(2.0 * t - 1.0, 0.0, 1.0));
    const int b = static_cast<int>(255.0 * std::clamp(1.0 - 2.0 * t, 0.0, 1.0));
    const int g = static_cast<int>(255.0 * (1.0 - std::abs(2.0 * t - 1.0)));
    p[static_cast<std::size_t>(i)] = (r << 16) | (g << 8) | b;
  }
}

void IGrPaletteRGB(int index, int red, int green, int blue) {
  if (index < 0 || index >= kPalette_Size || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 ||
      blue > 255) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  Entries()[static_cast<std::size_t>(index)] = (red << 16) | (green << 8) | blue;
}

int Palette_Colour(int index) {
  if (index < 0 || index >= kPalette_Size) return -1;
  return Entries()[static_cast<std::size_t>(index)];
}

void IGrColourPalette(int index) {
  const int c = Palette_Colour(index);
  if (c < 0) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  IGrColourRGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

void Palette_Reset() { Default_Palette(Entries()); }

}  // namespace kit
