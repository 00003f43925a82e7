// The generic data-file reader (.gdf) on any lines, then every chart drawn from what it
// left: the curves and points the drawing may use never exceed the arrays.
#include "fuzz/fuzz_support.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/generic/generic_plot.h"
#include "plot/state/plot_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  static bool started = false;
  if (!started) {
    kit::headless::Use();
    kit::Kit_Init();
    Set_Default_Preferences();
    started = true;
  }
  Generic_Plot_Type& g = Generic_Plot();
  const int e = Read_Generic_Data_Lines(fuzz::Lines(fuzz::Text(data, size), 400));
  FUZZ_CHECK(e == 0 || !Generic_Error().empty());
  FUZZ_CHECK(g.X.size() == static_cast<std::size_t>(g.Max_Points) * g.Curves);
  FUZZ_CHECK(g.Drawable_Curves() <= g.Curves && g.Drawable_Curves() <= Max_Generic_Curves);
  for (int n = 0; n < g.Drawable_Curves(); ++n) FUZZ_CHECK(g.Drawable_Points(n) <= g.Max_Points);
  if (e == 0) {
    FUZZ_CHECK(g.N_Plots >= 1 && g.N_Plots <= Max_Generic_Curves);
    int bmp = 0;
    kit::WBitmapCreate(bmp, 200, 120);
    kit::IGrSelect(kit::Target_Bitmap, bmp);
    for (const char* kind : {"polyl", "histo", "polar", "piech"}) {
      g.Plot_Type = kind;
      Draw_Generic_Plot();
    }
    kit::WBitmapDestroy(bmp);
  }
  Reset_Generic_Plot_Data();
  return 0;
}
