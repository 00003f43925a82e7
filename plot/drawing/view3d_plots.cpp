/*
 * Draws the two spatial pictures: the profiles as curves side by side, and the contour grid as a
 * surface. Both begin with Start_Picture, which chooses the target and sets the frame, and end
 * with Put, which copies the finished bitmap to the window. While a hardcopy is open, both steps
 * leave window and bitmap alone and the drawing goes to the current target.
 */
#include "plot/drawing/view3d_plots.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"
#include "platform/kit/view3d.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/contour_map.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/state/plot_state.h"

namespace grafel {

// One set of angles for the whole program, handed out by reference so that changes last. The plot
// routines below do not read it but take their angles as arguments.
View_Angles& Angles() {
  static View_Angles a;
  return a;
}

// A type outside 1..5 is drawn like type 1.
int Surface_Style_Code(int t) {
  switch (t) {
    case 1: return 5;
    case 2: return 17;
    case 3: return 33;
    case 4: return 513;
    case 5: return 2065;
    default: return 5;
  }
}

namespace {

// Returns false only when no bitmap could be made; the caller must then leave without drawing or
// calling Put.
bool Start_Picture() {
  Window_State& w = Win();
  if (!kit::Hardcopy_Open()) {
    kit::WindowSelect(0);
    kit::IGrSelect(kit::Target_Window, 0);
    // The window state owns a single bitmap, so the old one is released before its handle is
    // overwritten.
    if (w.PlotBitmap > 0) kit::WBitmapDestroy(w.PlotBitmap);
    int width = 0, height = 0;
    kit::Target_Size(kit::Target_Window, 0, width, height);
    // Without a usable window size the preferences give the size of the picture.
    if (width < 1 || height < 1) {
      width = Prefs().Width;
      height = Prefs().Height;
    }
    kit::WBitmapCreate(w.PlotBitmap, width, height);
    if (w.PlotBitmap <= 0) {
      // Zero marks that there is no bitmap, so the next call has nothing to destroy.
      w.PlotBitmap = 0;
      return false;
    }
    kit::IGrSelect(kit::Target_Bitmap, w.PlotBitmap);
    // The new picture carries no highlighted ticks, so the records of them must go too.
    Forget_Highlights();
  }
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
  kit::IPgScale(kit::Scale_Linear, kit::Scale_Linear);
  return true;
}
void Put() {
  if (kit::Hardcopy_Open()) return;
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
  kit::WBitmapPut(Win().PlotBitmap, 0, 0);
  // Later drawing into the window then works in the graph's units again.
  Window_Units();
}

}  // namespace

void plot_graph3d(int n, float xmin, float xmax, float zmin, float zmax, double rotation, double elevation) {
  if (!Start_Picture()) return;
  const Preferences& pr = Prefs();
  kit::IGrBackground(pr.Graph3D_Background);
  kit::IGrClear();
  // The curves share the shortest length found among all x and y arrays: 600 points in one profile
  // and 480 in another give 480 for both.
  std::size_t u = std::numeric_limits<std::size_t>::max();
  for (int k = 1; k <= n; ++k) u = std::min({u, Profile(k).x.size(), Profile(k).y.size()});
  if (n < 1 || u == std::numeric_limits<std::size_t>::max()) u = 0;
  // Written as a negation, the test also catches an xmax that is not a number. Equal or reversed
  // limits become a range of 1, so 5 to 5 turns into 5 to 6.
  if (!(xmax > xmin)) xmax = xmin + 1;
  if (!(zmax > zmin)) zmax = zmin + 1;
  // the patterns by their numbers, 1 to n, along the first axis
  kit::IPgUnits(1, xmin, std::max(n, 2), xmax);
  kit::IPgUnitsZ(zmin, zmax);
  kit::IPgRotate(rotation);
  kit::IPgElevation(elevation);
  kit::IGrColourN(0);
  kit::WGrTextFont(102, 0, 0.013333, 0.04);
  kit::IPgTitle(ftext::Trimmed_Both(pr.Graph3D_Title.substr(0, 50)), 'C');
  kit::IGrColourN(0);
  kit::WGrTextFont(102, 0, 0.008, 0.024);
  kit::IPg3DScaleAngles(0, 0);
  kit::IPg3DWholeNumbers(1, true);
  kit::IPg3DAxes("NT");
  // Whole numbers are wanted for the pattern axis alone, so the setting lasts just for the drawing
  // of the axes.
  kit::IPg3DWholeNumbers(1, false);
  kit::IPg3DLabels("Patterns", ftext::Trimmed_Both(Xspace_Now().Xaxis_Caption), "Intensity (arb. units)");
  // far patterns first, so that nearer curves lie over them
  std::vector<int> order;
  for (int i = 1; i <= n; ++i) order.push_back(i);
  // The depth is taken at the start of each curve's base line. It needs the units, rotation and
  // elevation set above, so the sorting cannot move before them.
  auto depth = [&](int i) {
    double d = 0;
    kit::Point2 p;
    kit::Project3D(i, xmin, zmin, p, &d);
    return d;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth(a) > depth(b); });
  for (int i : order) {
    const auto& p = Profile(i);
    // The first coordinate is the pattern number at every point, which keeps a curve in its own
    // plane: pattern 3 with 480 points gets 480 threes.
    std::vector<double> px(u, i), py(p.x.begin(), p.x.begin() + static_cast<long>(u)),
        pz(p.y.begin(), p.y.begin() + static_cast<long>(u));
    kit::IGrColourN(Style_Of_Profile(i).Line_Colour);
    kit::IPg3DCurve(i, px, py, pz);
  }
  kit::IGrColourN(0);
  Put();
}

void plot_graph3dsurf(double rotation, double elevation) {
  if (!Start_Picture()) return;
  const Preferences& pr = Prefs();
  kit::IGrBackground(pr.Surf3D_Background);
  kit::IGrClear();
  const Contour_Grid& g = Grid();
  kit::IPgSurfStyle(Surface_Style_Code(pr.Surf3D_Graph_Type), pr.Surf3D_Lattice_Colour, pr.Surf3D_Min_Z_Colour,
                    pr.Surf3D_Max_Z_Colour);
  kit::IPgElevation(elevation);
  kit::IPgRotate(rotation);
  kit::IPgGreyShades(RGB(128, 128, 128), RGB(160, 160, 160), RGB(192, 192, 192));
  // A surface needs at least two points each way; with a smaller grid only the background and the
  // title appear. The z values must not be empty here, as their extremes are read.
  if (g.x.size() >= 2 && g.y.size() >= 2) {
    const auto [xa, xb] = std::minmax_element(g.x.begin(), g.x.end());
    const auto [ya, yb] = std::minmax_element(g.y.begin(), g.y.end());
    const auto [za, zb] = std::minmax_element(g.z.begin(), g.z.end());
    // A range without extent is widened by 1, here and for z: a flat grid at 7 is scaled from 7 to
    // 8.
    kit::IPgUnits(*xa, *ya, *xb > *xa ? *xb : *xa + 1, *yb > *ya ? *yb : *ya + 1);
    kit::IPgUnitsZ(*za, *zb > *za ? *zb : *za + 1);
    kit::IGrColourN(0);
    kit::WGrTextFont(101, 0, 0.015, 0.03);
    kit::IPg3DScaleAngles(-30, 30);
    kit::IPg3DAxes("TN");
    kit::IPgSurf3Data(g.z, static_cast<int>(g.x.size()), static_cast<int>(g.y.size()));
    kit::IGrColour("Black");
    kit::WGrTextFont(101, 0, 0.02, 0.04);
    kit::IPg3DLabels(ftext::Trimmed_Both(Xspace_Now().Xaxis_Caption), ftext::Trimmed_Both(g.caption),
                     "Intensity (arb. units)");
  }
  kit::IGrColour("Blue");
  kit::WGrTextFont(103, 0, 0.02, 0.04);
  // The cut to 50 characters comes before the trimming, so leading blanks count towards it.
  kit::IPgTitle(ftext::Trimmed_Both(pr.Surf3D_Title.substr(0, 50)), 'C');
  Put();
}

}  // namespace grafel
