// The HKL generator's update on typed numbers: a window, a wavelength or time-of-flight
// constants and a cell taken from the bytes, in each x-space. It refuses with a message or
// gives markers no more than its estimate allows, each with a finite height.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/kit/headless.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/xspace.h"

namespace {
float Take(const std::uint8_t*& p, const std::uint8_t* end) {
  float v = 0;
  if (end - p >= 4) {
    std::memcpy(&v, p, 4);
    p += 4;
  }
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  kit::headless::Use();
  static bool once = false;
  if (!once) {
    Register_HKLGen_Dialogs();
    Diffraction_Pattern_Type& p = Profile(1);
    for (int i = 0; i < 200; ++i) {
      p.x.push_back(1.0f + 0.5f * static_cast<float>(i));
      p.y.push_back(10.0f);
    }
    p.npts = 200;
    once = true;
  }
  Profiles().nperfiles = 1;
  const std::uint8_t* c = data;
  const std::uint8_t* end = data + size;
  const int which = size > 0 ? data[0] % 6 : 0;
  if (size > 0) ++c;
  static const char* const spaces[6] = {"2theta", "TOF", "d-space", "q-space", "s-space", "Energy"};
  static const char* const systems[7] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                         "Hexagonal", "Cubic", ""};
  static const char* const groups[7] = {"P -1", "P 1 2/m 1", "P m m m", "P 4/m m m", "P 6/m m m", "P m -3 m", "P m m m"};
  Xspace_Now().Xspace = spaces[which];
  const float lo = Take(c, end), hi = Take(c, end);
  Lambda1(Profile(1)) = Take(c, end);
  Lambda2(Profile(1)) = Take(c, end);
  const int sys = c < end ? *c++ % 7 : 2;
  HKLGen_Model& g = HKLGen();
  g.HKLGen_Symbol = groups[sys];
  g.HKLGen_CrystalSys = systems[sys];
  for (float& v : g.HKLGen_Cell) v = Take(c, end);
  // The cell comes through the dialog as a user types it (the fields keep their ranges).
  kit::WDialogLoad(156);
  Put_Cell_HKLGen_Dialog();
  g.HKLGen_Cell = {5, 5, 5, 90, 90, 90};
  bool error = false;
  std::string msg;
  Update_HKLGen_Reflections(lo, hi, error, msg);
  if (error) {
    FUZZ_CHECK(!msg.empty());
  } else {
    FUZZ_CHECK(g.HKLGen_Nref >= 0 && static_cast<std::size_t>(g.HKLGen_Nref) == g.HKLGen_Refl.size());
    FUZZ_CHECK(g.HKLGen_Nref <= 500000);
    for (const HKLGen_Marker& m : g.HKLGen_Refl) FUZZ_CHECK(std::isfinite(m.height));
  }
  kit::WDialogUnload(156);
  return 0;
}
