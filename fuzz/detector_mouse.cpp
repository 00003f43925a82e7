// The detector-image window's graphics pane under any sequence of mouse messages and
// tool-bar commands (the pointer anywhere, inside or outside the plot, in any button),
// over a numor of our own in detector space or a small reciprocal-space grid: the read-out
// never reads outside the image, a zoom stays within the limits shown, and the child
// windows are opened and closed through their handles. The 3D zone tool is left out: its
// window runs a message loop of its own.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/numor_records.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/images/detector_state.h"
#include "plot/images/detector_tools.h"
#include "plot/images/frame_views.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/image_windows/detector_mouse.h"
#include "plot/image_windows/detector_window.h"

namespace {

using namespace grafel;

void Set_Up(bool reciprocal, int nx_grid) {
  kit::Kit_Init();
  kit::headless::Use();
  Reset_Detector_State();
  Reset_Tool_States();
  Plot_Drawn = false;
  Dragging = false;
  Cross_Window = Zone3D_Window = -1;
  kit::Window_Spec w;
  w.width = 400;
  w.height = 300;
  kit::WindowOpenChild(Window_2D, w);
  kit::WStatusBarParts(4);
  kit::WindowOpenChild(Main_Window, w);
  Choose_Instrument(3);
  gemlat::SXTAL_Numor_Type r;
  r.numor = 7;
  r.n_pixels = 32 * 32;
  r.n_frames = 2;
  r.n_angles = 1;
  r.scan_type = "omega   ";
  r.angles = {10, 20, 5, 30, 0};
  r.wavelength = 1.0f;
  r.ub_matrix = {{{0.1f, 0, 0}, {0, 0.1f, 0.01f}, {0, 0, 0.1f}}};
  r.fv_rows = 4;
  r.fv_cols = 2;
  r.frame_values = {1, 10, 100, 5, 2, 10, 300, 6};
  r.counts_rows = r.n_pixels;
  r.counts_cols = 2;
  r.counts.resize(static_cast<std::size_t>(r.n_pixels) * 2);
  for (std::size_t k = 0; k < r.counts.size(); ++k) r.counts[k] = static_cast<float>((k * 37) % 101);
  SXTAL_Numors.assign(1, r);
  Numors_Read = 1;
  Current_Numor = 1;
  Numor_Shown = 7;
  Numors_Loaded = true;
  Frame_Count = 2;
  Current_Frame = 2;
  Set_Numor_Geometry(SXTAL_Numors[0]);
  if (reciprocal) {
    Grid_NH = nx_grid;
    Grid_NK = 3;
    Grid_NL = 2;
    H_Values.clear();
    for (int i = 0; i < nx_grid; ++i) H_Values.push_back(0.5f * static_cast<float>(i));
    K_Values = {-1, 0, 1};
    L_Values = {2, 3};
    Grid_HKL.assign(static_cast<std::size_t>(Grid_NH) * Grid_NK * Grid_NL, 1.0f);
    for (std::size_t k = 0; k < Grid_HKL.size(); ++k) Grid_HKL[k] = static_cast<float>(k % 7);
    Reciprocal_Mode = true;
    View_Along_L = true;
    Current_Frame = 1;
    Frame_Count = 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Set_Up((data[0] & 1) != 0, 2 + (data[0] >> 1) % 6);
  Redraw_2D_Views();
  for (std::size_t p = 1; p + 5 <= size; p += 5) {
    const int op = data[p] % 6, button = 1 + data[p + 1] % 5;
    // The pointer from a little outside to a little beyond the plot on both axes.
    const double fx = (data[p + 2] | (data[p + 3] << 8)) / 65535.0 * 1.4 - 0.2, fy = data[p + 4] / 255.0 * 1.4 - 0.2;
    const std::array<float, 4> shown = Shown_Limits;
    kit::Win_Message m;
    m.win = op == 4 && Cross_Window > 0 ? Cross_Window : Main_Window;
    m.value1 = button;
    kit::IGrSelect(kit::Target_Window, m.win);
    kit::Plot_To_Units(shown[0] + fx * (shown[1] - shown[0]), shown[2] + fy * (shown[3] - shown[2]), m.gx, m.gy);
    switch (op) {
      case 0: Handle_Image_Mouse(kit::Msg_Mouse_Down, m); break;
      case 1: Handle_Image_Mouse(kit::Msg_Mouse_Up, m); break;
      case 2: Handle_Image_Mouse(kit::Msg_Mouse_Move, m); break;
      case 3: {
        int id = 40181 + data[p + 1] % 10;
        if (id == 40182) id = 40189;   // the zone window's loop needs a script
        Handle_2D_Toolbar_Command(id);
        break;
      }
      case 4: Handle_Image_Mouse(kit::Msg_Mouse_Down, m); break;
      default: Redraw_2D_Views(); break;
    }
    FUZZ_CHECK(Subwindow_Kind != 2);
    FUZZ_CHECK(Cross_Window == -1 || kit::Window_Exists(Cross_Window));
    FUZZ_CHECK(Zone3D_Window == -1);
    if (View_Mode == 0 && Plot_Drawn && !Dragging && op <= 1) {
      // A zoom never goes beyond what was shown in x.
      FUZZ_CHECK(Shown_Limits[0] >= std::min(shown[0], Plot_Limits[0]) - 1e-3f);
      FUZZ_CHECK(Shown_Limits[1] <= std::max(shown[1], Plot_Limits[1]) + 1e-3f);
    }
    for (float v : Last_HKL) FUZZ_CHECK(std::isfinite(v));
  }
  Close_Cross_Window();
  return 0;
}
