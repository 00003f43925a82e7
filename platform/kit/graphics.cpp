// Temporary: pointer conversion until the graphics core lands.
#include "platform/kit/backend.h"
namespace kit {
void Pixel_To_Units(int win, int px, int py, double& gx, double& gy) {
  Window_Info i = Window_Query(win);
  gx = px;
  gy = i.height - py - 1;
}
void Units_To_Pixel(int win, double gx, double gy, int& px, int& py) {
  Window_Info i = Window_Query(win);
  px = static_cast<int>(gx);
  py = static_cast<int>(i.height - 1 - gy);
}
}  // namespace kit
