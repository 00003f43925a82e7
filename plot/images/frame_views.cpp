/*
 * Turns the shown record or the reciprocal-space grid into the flat array Image, with its size,
 * axis lists, limits and title, and derives index windows, curves and a surface from it.
 * Build_Frame_Contour picks the source by Reciprocal_Mode and hands over to one of two builders,
 * which both end with the intensity scale. The index window, line profile and zone surface read
 * that shared state, so an image has to be built before them. Pixel (i, j), counted from 1, lies
 * at (j - 1) * Image_NX + i - 1, and its value is already on the log or root scale when one is
 * chosen.
 */
#include "plot/images/frame_views.h"

#include <algorithm>
#include <cmath>

#include "lib/maps/density_maps.h"
#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/reciprocal_grid.h"

namespace grafel {

std::string Plot_Title(120, ' ');
std::array<float, 4> Shown_Limits{};
std::array<float, 4> Zoom_Limits{};
// Point p, counted from 0, has its x at 2p and its y at 2p + 1, so point 3 uses entries 6 and 7.
std::array<float, 100> Line_Points{};
std::array<float, 50> Line_Profile{};
std::vector<float> Scan_Profile;

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A value that is not finite gives 0,
// and the clamp comes before the conversion so that the result fits an int.
int Nint(float v) {
  if (!std::isfinite(v)) return 0;
  const double d = std::clamp(static_cast<double>(v), -1.0e9, 1.0e9);
  return static_cast<int>(std::llround(d));
}

}  // namespace

void Apply_Intensity_Scale(std::vector<float>& image, int scale) {
  if (scale == 1) {
    // The threshold is 1, not 0, so that no pixel gets a negative logarithm.
    for (float& v : image) v = v >= 1.0f ? std::log(v) : 0.0f;
  } else if (scale == 2) {
    for (float& v : image) v = v > 0.0f ? std::sqrt(v) : 0.0f;
  }
}

// Every check comes before Image is touched, so a refusal leaves the previous picture and its size
// in place.
bool Sum_Frame_Image() {
  const gemlat::SXTAL_Numor_Type* r = Current_Record();
  if (!r) {
    Detector_Message(2, "No numor is shown");
    return false;
  }
  // Widened before the multiplication, so a large detector size cannot overflow an int.
  const long long pixels = static_cast<long long>(Detector_NX) * Detector_NY;
  // The record's frames must be the detector's: another size would be read past its columns.
  if (pixels < 1 || r->n_pixels != pixels || r->counts_rows < pixels || !r->counts_allocated()) {
    Detector_Message(2, "The numor's frames do not match the detector size");
    return false;
  }
  // The record's frame number may exceed the columns stored; the smaller one bounds what is read.
  const int frames = std::min(r->n_frames, r->counts_cols);
  int f1 = Current_Frame, f2 = Current_Frame;
  if (Projection_On) {
    f1 = 1;
    f2 = frames;
  }
  // Without projection f1 and f2 are equal, so these two tests bound the single frame on both
  // sides.
  if (f1 < 1 || f2 > frames) {
    Detector_Message(2, "The frame asked for is not in the numor");
    return false;
  }
  Image.assign(static_cast<std::size_t>(pixels), 0.0f);
  Image_NX = Detector_NX;
  Image_NY = Detector_NY;
  if (static_cast<int>(X_Values.size()) != Detector_NX || static_cast<int>(Y_Values.size()) != Detector_NY) {
    X_Values.resize(static_cast<std::size_t>(Detector_NX));
    Y_Values.resize(static_cast<std::size_t>(Detector_NY));
    for (int i = 0; i < Detector_NX; ++i) X_Values[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    for (int j = 0; j < Detector_NY; ++j) Y_Values[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
  }
  Plot_Limits = {1.0f, static_cast<float>(Detector_NX), 1.0f, static_cast<float>(Detector_NY)};
  // The record's pixels and frames count from 1, Image from 0, hence the p - 1.
  for (int f = f1; f <= f2; ++f)
    for (long long p = 1; p <= pixels; ++p) Image[static_cast<std::size_t>(p - 1)] += r->cnt(static_cast<int>(p), f);
  // Scaling follows the sum: two frames with 10 counts in a pixel give log 20 = 3.0, not 2 log 10
  // = 4.6.
  Apply_Intensity_Scale(Image, Intensity_Scale);
  return true;
}

// Clears the picture before it checks anything, unlike Sum_Frame_Image: after a failure Image is
// empty and its size is 0, which the window, line-profile and zone functions recognise as no
// image.
bool Build_Reciprocal_Image() {
  Image.clear();
  X_Values.clear();
  Y_Values.clear();
  int nx = 0, ny = 0, na = 0;
  const std::vector<float>*xv = nullptr, *yv = nullptr;
  // The viewed axis supplies the depth na and the other two become the picture's axes.
  // View_Along_L wins over View_Along_K, and with neither set the view is along H.
  if (View_Along_L) {
    nx = Grid_NH, ny = Grid_NK, na = Grid_NL, xv = &H_Values, yv = &K_Values;
  } else if (View_Along_K) {
    nx = Grid_NH, ny = Grid_NL, na = Grid_NK, xv = &H_Values, yv = &L_Values;
  } else {
    nx = Grid_NK, ny = Grid_NL, na = Grid_NH, xv = &K_Values, yv = &L_Values;
  }
  Image_NX = Image_NY = 0;
  if (nx < 1 || ny < 1 || na < 1) {
    Detector_Message(2, "The reciprocal-space grid is empty");
    return false;
  }
  // Current_Frame serves here as the plane number along the viewed axis, from 1 to na.
  if (!Projection_On && (Current_Frame < 1 || Current_Frame > na)) {
    Detector_Message(2, "The plane asked for is not in the reciprocal-space grid");
    return false;
  }
  // Puts the depth index a in the place of the viewed axis: in the K view cell(2, 5, 7) reads
  // Grid_Value(2, 7, 5).
  auto cell = [&](int i, int j, int a) {
    if (View_Along_L) return Grid_Value(i, j, a);
    if (View_Along_K) return Grid_Value(i, a, j);
    return Grid_Value(a, i, j);
  };
  Image.assign(static_cast<std::size_t>(nx) * ny, 0.0f);
  // A cut is a projection over one plane, a1 = a2, so both share the summing loop.
  const int a1 = Projection_On ? 1 : Current_Frame, a2 = Projection_On ? na : Current_Frame;
  for (int a = a1; a <= a2; ++a)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) Image[static_cast<std::size_t>(j - 1) * nx + (i - 1)] += cell(i, j, a);
  Image_NX = nx;
  Image_NY = ny;
  X_Values = *xv;
  Y_Values = *yv;
  Pixels_Per_Frame = nx * ny;
  // front() and back() need filled lists; nx and ny are at least 1 here, and the grid builder
  // gives the lists the grid's own sizes.
  Plot_Limits = {X_Values.front(), X_Values.back(), Y_Values.front(), Y_Values.back()};
  Apply_Intensity_Scale(Image, Intensity_Scale);
  return true;
}

// The title is written before the image is built, so after a failure it still names the view that
// was asked for.
bool Build_Frame_Contour() {
  std::string title;
  if (Reciprocal_Mode) {
    const char axis = View_Along_L ? 'L' : View_Along_K ? 'K' : 'H';
    if (Projection_On) {
      title = std::string("Reciprocal Space contour plot projection along ") + axis + ":";
    } else {
      const std::vector<float>& v = View_Along_L ? L_Values : View_Along_K ? K_Values : H_Values;
      // A plane outside the axis prints as 0.000 in the title only; Build_Reciprocal_Image then
      // refuses it.
      const float c = Current_Frame >= 1 && Current_Frame <= static_cast<int>(v.size())
                          ? v[static_cast<std::size_t>(Current_Frame - 1)]
                          : 0.0f;
      title = fortio::Format("(A,F8.3)", std::string("Reciprocal Space contour plot cut at q") + axis + ":", c);
    }
    ftext::Assign(Plot_Title, title);
    return Build_Reciprocal_Image();
  }
  if (Projection_On) {
    title = "2D contour plot of projection for all frames";
  } else {
    const gemlat::SXTAL_Numor_Type* r = Current_Record();
    // Without a record the title shows numor 0, and Sum_Frame_Image reports the missing record.
    title = fortio::Format("(A,I7,A,I3)", "2D contour plot, Numor: ", r ? r->numor : 0, "  Frame: ", Current_Frame);
  }
  ftext::Assign(Plot_Title, title);
  return Sum_Frame_Image();
}

// With no image the default window comes back, whose i2 = 0 lies below i1 = 1, so nx() and ny()
// are 0. In detector space the limits 10.4 and 20.6 give columns 10 to 21, that is nx() = 12.
Index_Window Image_Index_Window(float xmin, float xmax, float ymin, float ymax) {
  Index_Window w;
  if (Image_NX < 1 || Image_NY < 1) return w;
  if (!Reciprocal_Mode) {
    w.i1 = Nint(xmin), w.i2 = Nint(xmax), w.j1 = Nint(ymin), w.j2 = Nint(ymax);
  } else {
    w.i1 = gemlat::Locate_Real(X_Values, xmin), w.i2 = gemlat::Locate_Real(X_Values, xmax);
    w.j1 = gemlat::Locate_Real(Y_Values, ymin), w.j2 = gemlat::Locate_Real(Y_Values, ymax);
  }
  // Limits outside the image are clamped to it.
  w.i1 = std::clamp(w.i1, 1, Image_NX), w.i2 = std::clamp(w.i2, 1, Image_NX);
  w.j1 = std::clamp(w.j1, 1, Image_NY), w.j2 = std::clamp(w.j2, 1, Image_NY);
  // A zoom given backwards, say from 40 to 12, becomes 12 to 40, so nx() and ny() are at least 1
  // whenever there is an image.
  if (w.i2 < w.i1) std::swap(w.i1, w.i2);
  if (w.j2 < w.j1) std::swap(w.j1, w.j2);
  return w;
}

void Clamp_Custom_Contour(int& granularity, int& levels) {
  granularity = std::clamp(granularity, 3, 50);
  levels = std::clamp(levels, 4, 20);
  // Rounds down to a multiple of 4, so 7 becomes 4 and 19 becomes 16. The clamp before it
  // guarantees at least 4, so the result cannot reach 0.
  levels -= levels % 4;
}

// The lowest level lies one step above zmin: 0 to 100 in 4 levels gives 25, 50, 75, 100. The last
// one is set to zmax itself so that rounding cannot move it off the maximum. A count of 0 or less
// gives an empty list.
std::vector<float> Custom_Contour_Levels(float zmin, float zmax, int levels) {
  std::vector<float> v(static_cast<std::size_t>(std::max(levels, 0)));
  for (int k = 1; k <= levels; ++k)
    v[static_cast<std::size_t>(k - 1)] = k == levels ? zmax : zmin + (zmax - zmin) * static_cast<float>(k) / levels;
  return v;
}

// Four levels give "1 Min", "2", "3" and "4 Max", each brought to 8 characters.
std::vector<std::string> Custom_Contour_Key(int levels) {
  std::vector<std::string> key;
  for (int k = 1; k <= levels; ++k) {
    std::string t(ftext::Trim(ftext::Adjustl(fortio::Format("(I3)", k))));
    if (k == 1) t = "1 Min";
    else if (k == levels) t += " Max";
    key.push_back(ftext::Fixed(t, 8));
  }
  return key;
}

void Calc_Section_Profile() {
  const std::string n = ftext::Fixed(Instrument_Name, 12);
  // Both sides are brought to the same 12 characters before comparing. For another instrument the
  // function returns and both profiles keep their old contents.
  if (n != ftext::Fixed("R12", 12) && n != ftext::Fixed("R41", 12) && n != ftext::Fixed("R12new", 12)) return;
  if (View_Mode == 0) {
    const int nx = std::min(Image_NX, static_cast<int>(X_Values.size()));
    const int ny = std::min(Image_NY, static_cast<int>(Y_Values.size()));
    // A cell needs columns j and j + 1, hence two columns at least, while a single row is enough.
    // On this return Line_Profile stays as it was.
    if (nx < 2 || ny < 1 || Image.size() < static_cast<std::size_t>(Image_NX) * Image_NY) return;
    auto at = [&](int i, int j) { return Image[static_cast<std::size_t>(j - 1) * Image_NX + (i - 1)]; };
    for (int p = 0; p < 50; ++p) {
      const float x = Line_Points[static_cast<std::size_t>(2 * p)], y = Line_Points[static_cast<std::size_t>(2 * p + 1)];
      // A point outside every cell takes the nearest border cell.
      int j = nx - 1, k = 1;
      // The first match wins, so an x on the border of two cells falls in the left one with t = 1,
      // the same value as the right one with t = 0.
      for (int q = 1; q <= nx - 1; ++q)
        if (X_Values[static_cast<std::size_t>(q - 1)] <= x && x <= X_Values[static_cast<std::size_t>(q)]) {
          j = q;
          break;
        }
      if (x < X_Values.front()) j = 1;
      if (ny >= 2) {
        k = ny - 1;
        for (int q = 1; q <= ny - 1; ++q)
          if (Y_Values[static_cast<std::size_t>(q - 1)] <= y && y <= Y_Values[static_cast<std::size_t>(q)]) {
            k = q;
            break;
          }
        if (y < Y_Values.front()) k = 1;
      }
      // With a single row k1 equals k and u stays 0, so the interpolation runs along x alone.
      const int k1 = std::min(k + 1, ny);
      // The fractions within the cell: at a pixel's own column the profile takes that
      // pixel (not its left neighbour), and a reciprocal-space image's steps are honoured.
      const float xw = X_Values[static_cast<std::size_t>(j)] - X_Values[static_cast<std::size_t>(j - 1)];
      float t = xw != 0.0f ? (x - X_Values[static_cast<std::size_t>(j - 1)]) / xw : 0.0f, u = 0.0f;
      if (k1 > k) {
        const float yw = Y_Values[static_cast<std::size_t>(k1 - 1)] - Y_Values[static_cast<std::size_t>(k - 1)];
        u = yw != 0.0f ? (y - Y_Values[static_cast<std::size_t>(k - 1)]) / yw : 0.0f;
      }
      // Keeps an outside point from being extrapolated: on columns 1 to 10, x = 12 takes cell 9
      // with t = 3, which is cut to 1 and so yields column 10.
      t = std::clamp(t, 0.0f, 1.0f);
      u = std::clamp(u, 0.0f, 1.0f);
      Line_Profile[static_cast<std::size_t>(p)] =
          gemlat::Calc_Bilinear_Interpolation(t, u, at(j, k), at(j, k1), at(j + 1, k), at(j + 1, k1));
    }
    return;
  }
  const gemlat::SXTAL_Numor_Type* r = Current_Record();
  // Sized and zeroed before the record is looked at, so without a record, or for frames it lacks,
  // the curve reads 0.
  Scan_Profile.assign(static_cast<std::size_t>(std::max(Frame_Count, 0)), 0.0f);
  if (!r) return;
  const int frames = std::min({Frame_Count, r->fv_cols, r->n_frames});
  if (r->fv_rows < 3) return;
  for (int f = 1; f <= frames; ++f) {
    float v = r->fv(3, f);
    if (Intensity_Scale == 1) v = v > 0.0f ? std::log(v) : 0.0f;
    else if (Intensity_Scale == 2) v = v > 0.0f ? std::sqrt(v) : 0.0f;
    Scan_Profile[static_cast<std::size_t>(f - 1)] = v;
  }
}

// Points on the border count as inside. Each pair of limits must be ascending, or no point is
// inside.
bool Point_In_Plot(float x, float y) {
  return Shown_Limits[0] <= x && x <= Shown_Limits[1] && Shown_Limits[2] <= y && y <= Shown_Limits[3];
}

bool Build_Zone_Surface(Zone_Surface& s) {
  s = Zone_Surface{};
  // The zone is clipped to the image drawn (a reciprocal-space image has the grid's size,
  // not the detector's).
  const int i1 = std::max(1, Nint(Zoom_Limits[0])), i2 = std::min(Image_NX, Nint(Zoom_Limits[1]));
  const int j1 = std::max(1, Nint(Zoom_Limits[2])), j2 = std::min(Image_NY, Nint(Zoom_Limits[3]));
  const int dx = std::abs(i2 - i1), dy = std::abs(j2 - j1);
  // A difference of 2 is still too small, so a zone needs four columns and four rows: 1 to 3 is
  // refused, 1 to 4 accepted.
  if (i2 < i1 || j2 < j1 || dx <= 2 || dy <= 2 ||
      Image.size() < static_cast<std::size_t>(Image_NX) * static_cast<std::size_t>(Image_NY)) {
    Detector_Message(1, "You need to increase the zone to PLOT");
    return false;
  }
  for (int j = j1; j <= j2; ++j)
    for (int i = i1; i <= i2; ++i) {
      s.x.push_back(static_cast<float>(i));
      s.y.push_back(static_cast<float>(j));
      s.z.push_back(Image[static_cast<std::size_t>(j - 1) * Image_NX + (i - 1)]);
    }
  const int w = i2 - i1 + 1;
  for (int j = 0; j < j2 - j1; ++j)
    for (int i = 0; i < i2 - i1; ++i) {
      // Vertices were stored w to a row, so adding w moves one row on. With w = 4, j = 1 and i =
      // 2, a is 7 and the facet is 7, 8, 12, 11, going round the cell.
      const int a = j * w + i + 1;
      s.facets.push_back({a, a + 1, a + 1 + w, a + w});
    }
  return true;
}

}  // namespace grafel
