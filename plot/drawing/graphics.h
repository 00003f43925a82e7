// The plot engine of the main window: the off-screen picture, the rebuild and refresh of
// the plot, the 2D graph with its profile-file curves and reflection ticks, the title screen.
#pragma once

#include <array>
#include <string>

namespace grafel {

struct Window_State {
  float DataXmin = 0, DataXmax = 1, DataYmin = 0, DataYmax = 1;
  float ViewXmin = 0, ViewXmax = 1, ViewYmin = 0, ViewYmax = 1;
  float AxisXmin = 0, AxisXmax = 1, AxisYmin = 0, AxisYmax = 1;
  float YPrfMin = 0;
  int NTickRows = 0;
  std::array<float, 17> TickTop{}, TickBottom{};   // rows 1..16
  float TickBandBase = 0, TickBandHeight = 0, TickUnit = 0;
  int FirstShownProfile = 1, LastShownProfile = 1;
  int PlotBitmap = 0;
  float UnitXmin = 0, UnitYmin = 0, UnitXmax = 1200, UnitYmax = 800;
  float FrameXmin = 0.15f, FrameYmin = 0.15f, FrameXmax = 0.85f, FrameYmax = 0.85f;
};
Window_State& Win();

void Plot_ReMake();
void Plot_Refresh();
void Plot_Restore_Bitmap();
void Draw_Title_Screen();
void Autoscale_Y_Limits();
// The tick rows for a band of height h (rows = NTickRows).
void Layout_Tick_Rows(float h);
// The 2D graph of profiles 1..n within the limits; log draws ln of the intensities.
void plot_graph2d(int n, float x1, float x2, float y1, float y2, bool log = false);
float Get_Font_Width(int size);
float Get_Font_Height(int size);
// The kit's style flags of a preferences style index 1..9.
int Style_Flags(int index);
void Draw_Version_Label();
// The root window as drawing target in the graph's units, its plot units the last axes.
void Window_Units();

}  // namespace grafel
