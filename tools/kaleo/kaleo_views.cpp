/*
 * Draws the program's pictures: the start screen, a flat reciprocal-lattice plane, the 3D view and
 * a child-window map of measured intensity around one node. Set_Plot_Scale turns the extent of the
 * current points into Plot_Scale and Fit_Units, and the plane and 3D drawing multiply their
 * coordinates by that scale, so it has to run after the points change and before they are drawn.
 * The plane goes straight to the window, while the 3D picture is built in a bitmap and then copied
 * there. With a hard copy open, both draw into that instead.
 */
#include "tools/kaleo/kaleo_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflections.h"
#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/view3d.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "tools/kaleo/kaleo_state.h"

namespace kaleo {

namespace {

// The user units of the last fit, also given to the 3D picture.
double Fit_Units[4] = {0, 0, 1, 1};

// The 800 by 600 fallback keeps the size positive for the scale calculation and for creating the
// bitmap.
void Window_Pixels(int& w, int& h) {
  kit::Target_Size(kit::Target_Window, Main_Window, w, h);
  if (w <= 0 || h <= 0) {
    w = 800;
    h = 600;
  }
}

std::string Three_Integers(const Vec3i& v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%4d%4d%4d", v[0], v[1], v[2]);
  return buf;
}
// Indices of a plane node for the absence test: component View_Dir put into the layer.
Vec3i Layer_Indices(const Vec3i& h) {
  // With View_Dir 3 and Layer[2] = 2, node (1,0,0) is tested as (1,0,2). For View_Dir 4 the
  // indices are used as they are.
  Vec3i r = h;
  if (St.View_Dir >= 1 && St.View_Dir <= 3) r[St.View_Dir - 1] = St.Layer[St.View_Dir - 1];
  return r;
}

// The main window, or the hard copy while one is open (in the units of the last fit).
void Select_Drawing_Target() {
  if (kit::Hardcopy_Open()) {
    kit::IGrArea(0, 0, 1, 1);
    kit::IGrUnits(Fit_Units[0], Fit_Units[1], Fit_Units[2], Fit_Units[3]);
    return;
  }
  // No units are set on this path: the window must still have those from Set_Plot_Scale.
  kit::IGrSelect(kit::Target_Window, Main_Window);
}

// The size is half the arm length, so 4 gives a cross 8 units wide.
void Cross(double x, double y, double size) {
  kit::IGrJoin(x - size, y, x + size, y);
  kit::IGrJoin(x, y - size, x, y + size);
}

}  // namespace

// Text positions are fractions of the window, so this relies on 0..1 units being in force, as
// Clear_Plot_Window leaves them.
void Draw_Start_Screen() {
  kit::IGrSelect(kit::Target_Window, Main_Window);
  kit::IGrBackground(0);
  kit::IGrClear();
  kit::IGrColour("Yellow");
  kit::IGrCharJustify(kit::Justify_Centre);
  kit::WGrTextFont(103, 1, 0.04, 0.06);
  kit::IGrCharOut(0.5, 0.65, "Kaleo");
  kit::WGrTextFont(101, 1, 0.015, 0.03);
  kit::IGrCharOut(0.5, 0.35, "02.00  June - 2013");
  kit::WGrTextFont(101, 0, 0.015, 0.03);
}

// Finds the extent to show, then chooses units in which one unit is one window pixel and the
// picture is centred with a margin. If neither view supplies points, the View_Limits of an earlier
// call are used again.
void Set_Plot_Scale() {
  St.Plot_Scale = 1.0f;
  int wi = 0, hi = 0;
  Window_Pixels(wi, hi);
  const double w = wi, h = hi;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool have = false;
  if (St.View_2D) {
    // The reflection count also indexes Plot_Points, so the two lists must be kept row for row.
    const int n = St.Plot_Reflections.Num_Reflections;
    if (n > 0) {
      xmin = xmax = St.Plot_Points[0][0];
      ymin = ymax = St.Plot_Points[0][1];
      for (int i = 1; i < n; ++i) {
        xmin = std::min(xmin, St.Plot_Points[i][0]);
        xmax = std::max(xmax, St.Plot_Points[i][0]);
        ymin = std::min(ymin, St.Plot_Points[i][1]);
        ymax = std::max(ymax, St.Plot_Points[i][1]);
      }
      have = true;
    }
  }
  if (St.View_3D) {
    // The 3D view takes over when both flags are set: an extent found for the plane is dropped,
    // even if there are no space points to replace it.
    have = false;
    if (St.ED_Present) {
      // With electron-diffraction planes the extent is the resolution sphere, not the points:
      // D_Min 0.5 gives -2..2 on both axes.
      xmax = ymax = 1.0f / St.D_Min;
      xmin = ymin = -xmax;
      have = true;
    } else if (St.N_Space_Points > 0) {
      xmin = xmax = St.Space_Points[0][0];
      ymin = ymax = St.Space_Points[0][1];
      for (int i = 1; i < St.N_Space_Points; ++i) {
        xmin = std::min(xmin, St.Space_Points[i][0]);
        xmax = std::max(xmax, St.Space_Points[i][0]);
        ymin = std::min(ymin, St.Space_Points[i][1]);
        ymax = std::max(ymax, St.Space_Points[i][1]);
      }
      // The larger side is mirrored so that the origin falls in the middle: -0.3..0.8 becomes
      // -0.8..0.8.
      if (std::fabs(xmax) > std::fabs(xmin)) xmin = -xmax;
      else xmax = -xmin;
      if (std::fabs(ymax) > std::fabs(ymin)) ymin = -ymax;
      else ymax = -ymin;
      have = true;
    }
  }
  if (have) St.View_Limits = {xmin, xmax, ymin, ymax};
  xmin = St.View_Limits[0];
  xmax = St.View_Limits[1];
  ymin = St.View_Limits[2];
  ymax = St.View_Limits[3];
  // an empty or flat extent cannot be fitted: keep the units of the last fit
  if (!(xmax - xmin > 0) || !(ymax - ymin > 0)) return;
  // One scale serves both axes, so angles stay true, and 0.9 leaves a border. For an 800 by 600
  // window and an extent of -1..1 both ways, s = min(360, 270) = 270, the offsets are 130 and 30,
  // and the units run -400..400 and -300..300.
  const double s = std::min(0.9 * w / (xmax - xmin), 0.9 * h / (ymax - ymin));
  St.Plot_Scale = static_cast<float>(s);
  const double offx = (w - (xmax - xmin) * s) * 0.5, offy = (h - (ymax - ymin) * s) * 0.5;
  Fit_Units[0] = xmin * s - offx;
  Fit_Units[1] = ymin * s - offy;
  Fit_Units[2] = xmax * s + offx;
  Fit_Units[3] = ymax * s + offy;
  kit::IGrSelect(kit::Target_Window, Main_Window);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(Fit_Units[0], Fit_Units[1], Fit_Units[2], Fit_Units[3]);
}

// Draws the two in-plane axes in the lower left corner at their true reciprocal angle, but with
// fixed arrow lengths. It works in 0..1 units and restores the caller's units at the end, since
// the plot may still be drawn on.
void Draw_Axes_Legend() {
  double u[4];
  kit::Get_Units(u[0], u[1], u[2], u[3]);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrColour("white");
  kit::IGrCharJustify(kit::Justify_Left);
  kit::WGrTextFont(101, 3, 0.008, 0.02);
  const double x0 = 0.02, y0 = 0.02;
  const Mat3f& g = St.Cells[0].GR;
  float cosv = 0;
  std::string l1, l2;
  if (St.View_Dir >= 1 && St.View_Dir <= 3) {
    static const Vec3f e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The in-plane axes follow in cyclic order: b*, c* for View_Dir 1, then c*, a* for 2 and a*,
    // b* for 3.
    static const int first[3] = {1, 2, 0}, second[3] = {2, 0, 1};
    static const char* names[3] = {"a*", "b*", "c*"};
    const Vec3f& e1 = e[first[St.View_Dir - 1]];
    const Vec3f& e2 = e[second[St.View_Dir - 1]];
    cosv = gemlat::Metric_Scalar_R(e1, e2, g) / (gemlat::Metric_Norm_R(e1, g) * gemlat::Metric_Norm_R(e2, g));
    l1 = names[first[St.View_Dir - 1]];
    l2 = names[second[St.View_Dir - 1]];
  } else if (St.View_Dir == 4) {
    Vec3f e1{}, e2{};
    for (int i = 0; i < 3; ++i) {
      e1[i] = static_cast<float>(St.User_U1[i]);
      e2[i] = static_cast<float>(St.User_U2[i]);
    }
    cosv = gemlat::Metric_Scalar_R(e1, e2, g) / (gemlat::Metric_Norm_I(St.User_U1, g) * gemlat::Metric_Norm_I(St.User_U2, g));
    l1 = Three_Integers(St.User_U1);
    l2 = Three_Integers(St.User_U2);
    while (!l1.empty() && l1.back() == ' ') l1.pop_back();
    while (!l2.empty() && l2.back() == ' ') l2.pop_back();
  }
  // A zero-length axis makes the cosine 0/0; the finite test then leaves out the arrows and
  // labels.
  if (St.View_Dir >= 1 && St.View_Dir <= 4 && std::isfinite(cosv)) {
    kit::IGrArrow(x0, y0, x0 + 0.06, y0);
    kit::IGrCharOut(x0 + 0.06 + 0.01, y0, l1);
    // The maximum with 0 guards the root against a cosine that rounding pushed past 1. For a 60
    // degree angle the cosine is 0.5 and the second arrow ends at about (0.06, 0.089).
    const double ex = x0 + 0.08 * cosv, ey = y0 + 0.08 * std::sqrt(std::max(0.0, 1.0 - double(cosv) * cosv));
    kit::IGrArrow(x0, y0, ex, ey);
    if (St.View_Dir == 4) kit::IGrCharOut(ex, ey, l2);
    else kit::IGrCharOut(ex + 0.01, ey, l2);
  }
  kit::WGrTextFont(101, 0, 0.013333, 0.033333);
  kit::IGrUnits(u[0], u[1], u[2], u[3]);
}

// Paints in layers, later ones covering earlier ones: net, allowed nodes, origin cross,
// intensities, absences, resolution circles, then legend and title. Plot_Points must hold a row
// for each entry of Plot_Reflections.
void Plot_Reciprocal_Plane() {
  Select_Drawing_Target();
  kit::IGrBackground(0);
  kit::IGrAreaClear();
  const Mat3f& g = St.Cells[0].GR;
  const double sc = St.Plot_Scale;
  const int nodes = St.Plot_Reflections.Num_Reflections;
  // net
  if (St.Cell_Plot_Flag) {
    const float l1 = gemlat::Metric_Norm_R(St.Plane_U1, g), l2 = gemlat::Metric_Norm_R(St.Plane_U2, g);
    const float c = gemlat::Metric_Scalar_R(St.Plane_U1, St.Plane_U2, g) / (l1 * l2);
    // Enough cells to reach 1/D_Min along each axis, plus one: D_Min 1 and an axis length of 0.1
    // give 11. The cap of 500 bounds the double loop when D_Min or an axis is very small.
    const int n1 = std::min(Nint(1.0f / (St.D_Min * l1)) + 1, 500), n2 = std::min(Nint(1.0f / (St.D_Min * l2)) + 1, 500);
    // The first axis lies along x and the second at its true angle to it, both in the unscaled
    // units of Plot_Points.
    const double b1x = l1, b1y = 0, b2x = l2 * c, b2y = l2 * std::sqrt(1.0 - std::min(1.0, double(c) * c));
    kit::IGrLineType(0);
    kit::IGrLineWidth(1);
    for (int i = -n1; i <= n1; ++i)
      for (int j = -n2; j <= n2; ++j) {
        const double px = i * b1x + j * b2x, py = i * b1y + j * b2y;
        // 16711680 is 255 * 65536, pure blue, so the two edges leaving the origin stand out as the
        // axes.
        kit::IGrColourN(i == 0 && j == 0 ? 16711680 : St.Base_Colours[0]);
        // Each node draws just its edges in the positive directions, so no edge is drawn twice,
        // and the limits stop edges at the rim of the net.
        if (i < n1) kit::IGrJoin(px * sc, py * sc, (px + b1x) * sc, (py + b1y) * sc);
        if (j < n2) kit::IGrJoin(px * sc, py * sc, (px + b2x) * sc, (py + b2y) * sc);
      }
  }
  // allowed nodes and the origin cross
  kit::IGrColourN(St.Base_Colours[1]);
  kit::IGrFillPattern(kit::Fill_Solid);
  for (int i = 0; i < nodes; ++i)
    if (!gemlat::Is_Hkl_Absent(Layer_Indices(St.Plot_Reflections.Reflections[i].Hkl), St.Space_Group))
      kit::IGrCircle(St.Plot_Points[i][0] * sc, St.Plot_Points[i][1] * sc, 0.1);
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrColourN(16711680);
  Cross(0, 0, 4);
  // intensities
  const int nobs = St.Obs_Reflections.Num_Reflections;
  if (St.Show_Observed && nobs > 0) {
    auto& obs = St.Obs_Reflections.Reflections;
    // The difference is written into the observed list itself, so Aux_Real of those records is
    // overwritten when this kind is shown.
    if (St.Intensity_Kind == 2)
      for (auto& e : obs) e.Aux_Real = e.Fobs - e.Fc;
    auto value = [&](const gemlat::Reflection_Type& e) {
      return St.Intensity_Kind == 0 ? e.Fobs : St.Intensity_Kind == 1 ? e.Fc : e.Aux_Real;
    };
    // The range is taken over the whole observed list, not just the layer shown, so a colour means
    // the same intensity on each layer.
    float imin = std::numeric_limits<float>::max(), imax = -imin;
    for (int j = 0; j < nobs; ++j) {
      imin = std::min(imin, value(obs[j]));
      imax = std::max(imax, value(obs[j]));
    }
    // Radii grow in 18 equal steps up to half of Spot_Size: 0.036 gives 0.001 to 0.018, before
    // scaling.
    for (int k = 0; k < 18; ++k) St.Spot_Radii[k] = (k + 1) * (St.Spot_Size / 36.0f);
    const float w = std::fabs(imax - imin) / 18.0f;
    kit::IGrFillPattern(kit::Fill_Solid);
    const int d = St.View_Dir;
    // the nodes by the indices a record is matched on (the layer index left out for the
    // axis views), each key with its nodes in list order
    auto key = [d](const Vec3i& h) {
      Vec3i k = h;
      if (d >= 1 && d <= 3) k[d - 1] = 0;
      return k;
    };
    std::map<Vec3i, std::vector<int>> by_key;
    for (int i = 0; i < nodes; ++i) by_key[key(St.Plot_Reflections.Reflections[i].Hkl)].push_back(i);
    for (int j = 0; j < nobs; ++j) {
      const Vec3i& h = obs[j].Hkl;
      // The key drops the layer index, so the layer is checked here first. With View_Dir 3 and
      // Layer[2] = 2, record (1,0,2) goes on to match under (1,0,0), while (1,0,3) is skipped.
      if (d >= 1 && d <= 3 && h[d - 1] != St.Layer[d - 1]) continue;
      const auto it = by_key.find(key(h));
      if (it == by_key.end()) continue;
      for (int i : it->second) {
        // With values from 0 to 180, w is 10: 95 rounds to bin 10, and 4 rounds to 0 and is raised
        // to 1. When all values are equal w is 0, and bin 1 avoids the division.
        int bin = w > 0 ? Nint((value(obs[j]) - imin) / w) : 1;
        bin = std::clamp(bin, 1, 18);
        kit::IGrColourN(St.Level_Colours[bin - 1]);
        kit::IGrCircle(St.Plot_Points[i][0] * sc, St.Plot_Points[i][1] * sc, St.Spot_Radii[bin - 1] * sc);
      }
    }
    kit::IGrFillPattern(kit::Fill_Outline);
  }
  // absences
  if (St.Show_Absences) {
    kit::IGrColourN(St.Base_Colours[2]);
    for (int i = 0; i < nodes; ++i) {
      const gemlat::Reflection_Type& e = St.Plot_Reflections.Reflections[i];
      // SinTh_Lda is treated as a d-spacing in this list, here against D_Min and below against the
      // circles' D_Spacing, so larger values mean lower resolution.
      if (e.SinTh_Lda >= St.D_Min && gemlat::Is_Hkl_Absent(Layer_Indices(e.Hkl), St.Space_Group))
        kit::IGrCircle(St.Plot_Points[i][0] * sc, St.Plot_Points[i][1] * sc, 0.15 * St.Spot_Size * sc);
    }
  }
  // resolution circles (through the node nearest to each d-spacing)
  if (St.Res_Circles_On && St.N_Circles > 0 && nodes > 0) {
    for (int c = 0; c < St.N_Circles && c < 10; ++c) {
      const Circle_Entry& ce = St.Circle_List[c];
      // The negated form also skips a NaN spacing, besides unused entries and those finer than
      // D_Min.
      if (!(ce.D_Spacing >= St.D_Min)) continue;
      kit::IGrColourN(ce.Colour);
      int pick = -1;
      double best = 10000;
      for (int i = 0; i < nodes; ++i) {
        const double diff = std::fabs(double(St.Plot_Reflections.Reflections[i].SinTh_Lda) - ce.D_Spacing);
        // The first node within 0.001 ends the search; otherwise the closest one wins. The circle
        // takes that node's distance from the origin: with 2.0 asked for and nodes at 2.1 and
        // 1.95, it passes through the 1.95 node.
        if (diff <= 0.001) {
          pick = i;
          break;
        }
        if (diff < best) {
          best = diff;
          pick = i;
        }
      }
      if (pick < 0) continue;
      const Vec3f& p = St.Plot_Points[pick];
      kit::IGrCircle(0, 0, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * sc);
    }
  }
  Draw_Axes_Legend();
  // title
  if (St.View_Dir >= 1 && St.View_Dir <= 3) {
    static const char* names[3] = {"H= ", "K= ", "L= "};
    St.Plot_Title = std::string(names[St.View_Dir - 1]) + std::to_string(St.Layer[St.View_Dir - 1]);
  } else if (St.View_Dir == 4) {
    St.Plot_Title = "View [uvw]= " + ftext::Trimmed_Both(Three_Integers(St.Zone_Axis));
  }
  double u[4];
  kit::Get_Units(u[0], u[1], u[2], u[3]);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrCharJustify(kit::Justify_Right);
  kit::WGrTextFont(101, 1, 0.01, 0.03);
  kit::IGrColour("Yellow");
  kit::IGrCharOut(0.95, 0.95, St.Plot_Title);
  kit::WGrTextFont(101, 0, 0.013333, 0.033333);
  kit::IGrUnits(u[0], u[1], u[2], u[3]);
}

// Replaces the bitmap by one of the present window size. Draw_3D_Picture reuses an existing bitmap
// without checking its size, so a resized window needs this call. A failed creation leaves 0,
// which makes the next drawing try again.
void New_Plot_Bitmap() {
  if (St.Plot_Bitmap > 0) kit::WBitmapDestroy(St.Plot_Bitmap);
  int w = 0, h = 0;
  Window_Pixels(w, h);
  int handle = 0;
  kit::WBitmapCreate(handle, w, h);
  St.Plot_Bitmap = handle > 0 ? handle : 0;
}

void Plot_Reciprocal_Space_3D() {
  Draw_3D_Picture();
  // With a hard copy open the picture has already gone there, and there is no new bitmap content
  // to show.
  if (kit::Hardcopy_Open()) return;
  kit::IGrSelect(kit::Target_Window, Main_Window);
  kit::WindowSelect(Main_Window);
  kit::WBitmapPut(St.Plot_Bitmap, 0, 0);
}

// Projects along z: points and axes are used with the x and y they already have, so any turning
// must be applied to Space_Points and Free_Axes beforehand. It also updates View_Rotation, so a
// redraw changes state as well as pixels.
void Draw_3D_Picture() {
  const bool hard_copy = kit::Hardcopy_Open();
  if (!hard_copy) {
    if (St.Plot_Bitmap <= 0 || !kit::Bitmap_Exists(St.Plot_Bitmap)) New_Plot_Bitmap();
    kit::IGrSelect(kit::Target_Bitmap, St.Plot_Bitmap);
  }
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(Fit_Units[0], Fit_Units[1], Fit_Units[2], Fit_Units[3]);
  kit::IGrBackground(0);
  kit::IGrClear();
  kit::IGrColourN(16777215);
  kit::IGrFillPattern(kit::Fill_Solid);
  const double sc = St.Plot_Scale, sx = St.Centre_Shift[0], sy = St.Centre_Shift[1];
  if (St.Show_Observed) {
    const int n = std::min<int>(St.N_Space_Points, static_cast<int>(St.Space_Points.size()));
    if (n > 0) {
      float imin = std::numeric_limits<float>::max(), imax = -imin;
      // Kept between calls so that repeated redraws reuse its memory.
      static std::vector<float> depth;
      depth.resize(n);
      for (int r = 0; r < n; ++r) {
        // Points hidden below by resolution or limits still count here, so the colours do not
        // shift when those settings change.
        imin = std::min(imin, St.Space_Points[r][3]);
        imax = std::max(imax, St.Space_Points[r][3]);
        depth[r] = St.Space_Points[r][2];
      }
      const float step = std::fabs(imax - imin) / 20.0f;
      std::vector<int> index(n);
      // Spots are drawn in order of z so that overlapping ones cover each other by depth. The
      // index is 1-based, hence the -1 where it is read.
      gemlat::Sort_Real(depth, n, index);
      for (int q = 0; q < n; ++q) {
        const int r = index[q] - 1;
        const auto& p = St.Space_Points[r];
        if (St.D_Min > p[4]) continue;
        // Point_In_Limits needs an entry for each point row; it is indexed without a size check.
        if (!St.Point_In_Limits[r]) continue;
        int level = step > 0 ? Nint((p[3] - imin) / step) : 1;
        level = std::clamp(level, 1, 20);
        kit::IGrColourN(St.Level_Colours[level - 1]);
        // The shift is added before scaling, so Centre_Shift is in the units of the points, not in
        // pixels.
        kit::IGrCircle((p[0] + sx) * sc, (p[1] + sy) * sc, 0.004 * sc);
      }
    }
  }
  kit::IGrFillPattern(kit::Fill_Outline);
  auto line = [&](const Vec3f& a, const Vec3f& b) {
    kit::IGrJoin((a[0] + sx) * sc, (a[1] + sy) * sc, (b[0] + sx) * sc, (b[1] + sy) * sc);
  };
  if (St.N_Cells >= 1) {
    const Cell_Frame& f = St.Free_Axes[0];
    for (int k = 0; k < 3; ++k) {
      kit::IGrColourN(St.Cell_Axis_Colours[k][0]);
      line({0, 0, 0}, f.v[k + 1]);
    }
    // The columns of b1 are the current axes of the first cell, and View_Rotation is b1 times
    // Orient_B. While Orient_B is the identity, as after a reset, the result is simply those axes.
    Mat3f b1{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) b1[i][k] = f.v[k + 1][i];
    Mat3f vr{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float s = 0;
        for (int k = 0; k < 3; ++k) s += b1[i][k] * St.Orient_B[k][j];
        vr[i][j] = s;
      }
    St.View_Rotation = vr;
  }
  for (int c = 0; c < St.N_Cells && c < 3; ++c) {
    if (!St.Show_Cell[c]) continue;
    const Cell_Frame& f = St.Free_Axes[c];
    // Lattice point n1, n2, n3 of this cell: P(1,0,-2) is the first axis minus twice the third.
    // The frame's origin v[0] is not added.
    auto P = [&](int n1, int n2, int n3) {
      Vec3f v{};
      for (int i = 0; i < 3; ++i) v[i] = n1 * f.v[1][i] + n2 * f.v[2][i] + n3 * f.v[3][i];
      return v;
    };
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = St.Cell_Ranges[0][k][c];
      hi[k] = St.Cell_Ranges[1][k][c];
    }
    kit::IGrColourN(St.Cell_Axis_Colours[0][c]);
    // One line spans the full range along the first axis for each pair of the other two. The
    // default -3..3 gives 49 lines per direction, 147 for a cell.
    for (int n2 = lo[1]; n2 <= hi[1]; ++n2)
      for (int n3 = lo[2]; n3 <= hi[2]; ++n3) line(P(lo[0], n2, n3), P(hi[0], n2, n3));
    kit::IGrColourN(St.Cell_Axis_Colours[1][c]);
    for (int n1 = lo[0]; n1 <= hi[0]; ++n1)
      for (int n3 = lo[2]; n3 <= hi[2]; ++n3) line(P(n1, lo[1], n3), P(n1, hi[1], n3));
    kit::IGrColourN(St.Cell_Axis_Colours[2][c]);
    for (int n1 = lo[0]; n1 <= hi[0]; ++n1)
      for (int n2 = lo[1]; n2 <= hi[1]; ++n2) line(P(n1, n2, lo[2]), P(n1, n2, hi[2]));
  }
  // Later drawing calls would otherwise keep going into the bitmap.
  if (!hard_copy) kit::IGrSelect(kit::Target_Window, Main_Window);
}

// Leaves the window with 0..1 units instead of the fitted ones, so Set_Plot_Scale must run again
// before a plane is drawn.
void Clear_Plot_Window() {
  kit::IGrSelect(kit::Target_Window, Main_Window);
  kit::IGrBackground(0);
  kit::IGrClear();
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrAreaClear();
}

// Maps the measured points around one node as contours (mode 0) or as a surface (other modes), and
// returns how many points were used. The result is 0 when the child window cannot be opened or no
// point is near the node, which includes View_Dir 4, where none are collected. The child window is
// opened once and reused while its handle is kept.
int Show_Node_Intensity_Map(const int hkl[3], int mode) {
  if (St.Child_Window < 0) {
    int handle = -1;
    kit::WindowOpenChild(handle, {.title = "HKL", .width = 400, .height = 400, .flags = 65});
    St.Child_Window = handle;
  }
  if (St.Child_Window < 1) return 0;
  kit::WindowSelect(St.Child_Window);
  kit::IGrSelect(kit::Target_Window, St.Child_Window);
  kit::IGrBackground(0);
  kit::IGrClear();
  const std::string title =
      std::to_string(hkl[0]) + "  " + std::to_string(hkl[1]) + "  " + std::to_string(hkl[2]);
  kit::WindowTitle("HKL " + title.substr(0, 20));
  // the points within half a node in the plane and 0.05 across it
  std::vector<double> x, y, z;
  const int d = St.View_Dir;
  if (d >= 1 && d <= 3) {
    // The two in-plane indices are 1,2 for d = 1, 0,2 for d = 2 and 0,1 for d = 3. For d = 3 and
    // node (1,2,0), a point at (1.3, 1.8, 0.02) is kept and plotted at (1.3, 1.8), while one at l
    // = 0.1 is too far across. At most 1000 points are taken.
    const int across = d - 1, ix = d == 1 ? 1 : 0, iy = d == 3 ? 1 : 2;
    for (int p = 0; p < St.N_Ref_Points && p < static_cast<int>(St.Ref_Points.size()) && x.size() < 1000; ++p) {
      const Ref_Point& r = St.Ref_Points[p];
      const float v[3] = {r.x, r.y, r.z};
      if (std::fabs(v[across] - hkl[across]) > 0.05f) continue;
      if (std::fabs(v[ix] - hkl[ix]) > 0.5f || std::fabs(v[iy] - hkl[iy]) > 0.5f) continue;
      x.push_back(v[ix]);
      y.push_back(v[iy]);
      z.push_back(r.Intensity);
    }
  }
  kit::WindowSelect(Main_Window);
  if (x.empty()) return 0;
  const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
  const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
  const auto [zlo, zhi] = std::minmax_element(z.begin(), z.end());
  double x1 = *xlo, x2 = *xhi, y1 = *ylo, y2 = *yhi;
  const double z1 = *zlo, z2 = *zhi;
  // The points lie within half a node either way, so their spread is at most about 1 and a
  // twentieth of it about 0.05; the floor of 0.2 decides.
  const double dx = std::max(0.2, (x2 - x1) / 20), dy = std::max(0.2, (y2 - y1) / 20);
  // Points sharing one x, or a single point, would give a zero-width grid, so the range is widened
  // by half a node each way. The same is done for y.
  if (!(x2 > x1)) {
    x1 -= 0.5;
    x2 += 0.5;
  }
  if (!(y2 > y1)) {
    y1 -= 0.5;
    y2 += 0.5;
  }
  constexpr int n = 50;
  constexpr double missing = -100000.0;
  kit::IPgGridSettings(dx, dy, missing);
  std::vector<double> grid;
  kit::IPgXYZToGrid(x, y, z, n, n, x1, y1, x2, y2, grid);
  // cells without points take the lowest intensity, so that no level runs to the missing value
  for (double& v : grid)
    if (v == missing) v = z1;
  std::vector<double> gx(n), gy(n);
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the first grid line on x1 and the last, number 49, exactly on x2.
    gx[i] = x1 + (x2 - x1) * i / (n - 1);
    gy[i] = y1 + (y2 - y1) * i / (n - 1);
  }
  kit::IGrSelect(kit::Target_Window, St.Child_Window);
  kit::IGrArea(0, 0, 1, 1);
  kit::IPgArea(0.05, 0.05, 0.95, 0.95);
  kit::IPgUnits(x1, y1, x2, y2);
  // Equal intensities would give an empty z range, so the top is then set one above the bottom.
  kit::IPgUnitsZ(z1, z2 > z1 ? z2 : z1 + 1);
  if (mode == 0) {
    // ten contour levels from blue to green
    kit::IPgContourStyle(10, kit::Contour_Fine);
    kit::IPgContourColour(1, 16711680);
    kit::IPgContourColour(2, 65280);
    kit::IPgContourLevels(10);
    kit::IPgContour(gx, gy, grid);
  } else {
    // a surface of seven colour bands: red, yellow, green, blue, cyan, magenta, white
    static const int bands[7] = {255, 65535, 65280, 16711680, 16776960, 16711935, 16777215};
    kit::IPgElevation(std::clamp(St.Surface_Elevation, 0.0f, 45.0f));
    // A negative azimuth is brought round by one full turn: -30 is passed as 330.
    kit::IPgRotate(St.Surface_Azimuth < 0 ? St.Surface_Azimuth + 360 : St.Surface_Azimuth);
    kit::IPgSurfStyle(33, bands[6], bands[0], bands[3]);
    kit::IPgSurf3Data(grid, n, n);
  }
  // The child window was selected for drawing, so the main window is made current again for
  // whatever the caller draws next.
  kit::IGrSelect(kit::Target_Window, Main_Window);
  kit::WindowSelect(Main_Window);
  return static_cast<int>(x.size());
}

}  // namespace kaleo
