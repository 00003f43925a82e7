/*
 * Turns two patterns into curves free of background and of the angular intensity factor, scales
 * the first to the second, puts both on one grid and writes how they differ to a .ggf file.
 * Write_Anomalous_Difference_Plot handles the date and the file, Anomalous_Difference_Lines does
 * the numerical work, and Ggf_File_Lines only lays out finished curves as text. The intensities
 * and angles come from the shared pattern arrays, which must be filled before the call. An empty
 * list of lines means that no plot is possible, and then no file is opened.
 */
#include "refine/output/anomalous_difference_plot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/output/cif_values.h"
#include "refine/output/point_background.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/base/run_clock.h"

namespace rivano {

namespace {

// One fixed unit serves the plot file; it is closed before the open and again after the write, so
// nothing else may rely on it staying open.
constexpr int Ggf_Unit = 61;

// The message is dropped when unit 7 is not open, so the numerical part can also run without a
// listing.
void Listing_Line(const std::string& s) {
  if (units::Inquire_Unit(7).opened) units::Write_Record(7, s);
}

// A pattern number in the file names: one digit below 10, two from 10.
std::string Num(int i) { return std::to_string(i); }

}  // namespace

// The result is collected in a separate array because y is both the source curve and the
// destination: writing in place would overwrite points that later intervals still need. Fewer than
// two points leave no interval, so the n grid values are all 0. Entries of y beyond n keep their
// old values.
void Interpolate_To_Grid(int nt, std::span<const float> x, std::span<float> y, float start, float step, int n) {
  nt = std::clamp(nt, 0, static_cast<int>(std::min(x.size(), y.size())));
  n = std::clamp(n, 0, static_cast<int>(y.size()));
  std::vector<float> out(static_cast<std::size_t>(n), 0.0f);
  // The interval index only moves forward, which relies on x increasing and on step not being
  // negative. With a falling grid, earlier intervals would not be found again.
  int i = 0;   // 0-based interval i .. i+1
  for (int j = 0; j < n; ++j) {
    const float xj = start + static_cast<float>(j) * step;
    while (i + 1 < nt && !(x[static_cast<std::size_t>(i)] <= xj && xj <= x[static_cast<std::size_t>(i + 1)]) &&
           x[static_cast<std::size_t>(i + 1)] < xj)
      ++i;
    // With x = 0, 1, 2 and y = 0, 10, 30, a grid from 0.5 by 1 gives 0 + 0.5 * 10 = 5 in the first
    // interval, then 10 + 0.5 * 20 = 20 in the second. Equal x values take y0, which avoids a
    // division by zero.
    if (i + 1 < nt && x[static_cast<std::size_t>(i)] <= xj && xj <= x[static_cast<std::size_t>(i + 1)]) {
      const float x0 = x[static_cast<std::size_t>(i)], x1 = x[static_cast<std::size_t>(i + 1)];
      const float y0 = y[static_cast<std::size_t>(i)], y1 = y[static_cast<std::size_t>(i + 1)];
      out[static_cast<std::size_t>(j)] = x1 != x0 ? y0 + (xj - x0) * (y1 - y0) / (x1 - x0) : y0;
    }
  }
  std::copy(out.begin(), out.end(), y.begin());
}

// The x and y of a curve should have equal length, because the stated number of points is taken
// from x while the rows stop at the shorter of the two.
std::vector<std::string> Ggf_File_Lines(const std::string& date, const std::string& title, const std::string& x_legend,
                                        float xmin, float xmax, float ymin, float ymax, const std::vector<Ggf_Curve>& curves) {
  std::vector<std::string> o;
  o.emplace_back();
  o.push_back("# .GGF (Grafel Graphics file) created by Rivano:");
  o.push_back("# " + date);
  o.push_back("#");
  o.push_back("# X SPACE:           1  0");
  o.push_back("# MAIN LEGEND TEXT:  " + ftext::Trimmed(title));
  o.push_back("# X LEGEND TEXT   : " + x_legend);
  o.push_back("# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  o.push_back(fortio::Format("(A,4F14.6,2I4)", "# XMIN XMAX: ", xmin, xmax, xmin, xmax, 1, 1));
  o.push_back(fortio::Format("(A,4F14.6,2I4)", "# YMIN YMAX: ", ymin, ymax, ymin, ymax, 1, 1));
  for (const char* s : {"# X AND Y GRADUATIONS:   6  8  5  5",
                        "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                        "# GRID (X and Y):            0  0", "# FRAME FEATURES:           0.70    3    3    1    4    3",
                        "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                        "# X LEGEND COLOR         :  RGB(  0,  0,  0)", "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                        "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)", "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                        "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)", "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                        "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)", "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
    o.push_back(s);
  o.push_back("# NUMBER OF PATTERNS:            " + std::to_string(std::min<std::size_t>(curves.size(), 9)) +
              std::string(10, ' '));
  for (const Ggf_Curve& c : curves) {
    o.push_back("#" + std::string(128, '-'));
    o.push_back(fortio::Format("(A,I6)", "# >>>>>>>> PATTERN #: ", c.block));
    o.push_back("#        FILE NAME  : " + c.file);
    o.push_back("#            TITLE  : " + c.title);
    o.push_back(fortio::Format("(A,I10)", "#  NUMBER OF POINTS : ", static_cast<int>(c.x.size())));
    o.push_back("#            MARKER : 4");
    o.push_back("#              SIZE : " + c.size);
    o.push_back("#          RGBCOLOR : " + c.colour);
    o.push_back("#             STYLE : " + std::to_string(c.style));
    o.push_back("#         PEN WIDTH : 1");
    o.push_back("#        DATA: X Y  ");
    for (std::size_t j = 0; j < c.x.size() && j < c.y.size(); ++j) {
      std::string row;
      row.reserve(24);
      Append_F_Field(row, c.x[j], 10, 6);
      Append_F_Field(row, c.y[j], 14, 6);
      o.push_back(std::move(row));
    }
  }
  o.push_back("# END OF FILE ");
  return o;
}

// The order of the steps matters: subtraction has a meaning only once both curves share the scale
// and the grid. Pattern m is the reference, so swapping n and m changes the scale as well as the
// sign.
std::vector<std::string> Anomalous_Difference_Lines(int n, int m, int np_n, int np_m, const std::string& date) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
  struct Curve {
    std::vector<float> x, o, c;
    double sum = 0.0;
  };
  auto reduce = [&](int p, int np) {
    Curve cv;
    // The count becomes 0 for an unallocated array or a pattern beyond its second extent; the
    // curve is then empty and the check for too few points ends the work.
    np = std::clamp(np, 0, pa.Y.Allocated() && p <= pa.Y.Extent(1) ? static_cast<int>(pa.Y.Extent(0)) : 0);
    const std::vector<float> b = Get_Point_Backgrounds(p, np);
    const float zero = p <= pg.patterns ? pg.V(global_slot::Zero, p) : 0.0f;
    const float lambda = pcr::Inst(p).Lambda[0];
    const float K = pcr::Inst(p).Rpolarz;
    for (int k = 1; k <= np; ++k) {
      const float theta = (pa.TXV(k, p) - zero) / 2.0f;
      const float c = gemlat::Cosd_sp(theta), s = gemlat::Sind_sp(theta);
      // By the double-angle identity q is cos(2 theta).
      const float q = 1.0f - 2.0f * s * s;
      const float den = c * s * s;
      // A point at theta 0 (or 90) has no finite correction: it is left out.
      if (den == 0.0f || lambda == 0.0f) continue;
      // L is the Lorentz-polarization factor, (1 - K + K cos^2(2 theta)) / (2 sin^2(theta)
      // cos(theta)). For K = 0 and theta = 30 degrees it is 0.5 / (0.866 * 0.25) = 2.31, so a net
      // intensity of 231 becomes 100.
      const float L = 0.5f / den * (1.0f - K + K * q * q);
      if (L == 0.0f || !std::isfinite(L)) continue;
      // This abscissa does not depend on the wavelength, so patterns measured at different
      // wavelengths can be compared. The three vectors grow together, so a skipped point does not
      // break their pairing.
      cv.x.push_back(2.0f * s / lambda);
      cv.o.push_back((pa.Y(k, p) - b[static_cast<std::size_t>(k - 1)]) / L);
      cv.c.push_back(pa.YC(k, p) / L);
      cv.sum += cv.c.back();
    }
    return cv;
  };
  Curve a = reduce(n, np_n), r = reduce(m, np_m);
  const int N = static_cast<int>(std::max(a.x.size(), r.x.size()));
  // Two points are the least that form an interval, and they also keep N - 1 above 0 in the step.
  // A zero sum for pattern n would be a zero divisor in the scale.
  if (a.x.size() < 2 || r.x.size() < 2 || a.sum == 0.0) {
    Listing_Line(" => Anomalous difference of patterns " + Num(n) + " and " + Num(m) +
                 ": too few points or no calculated intensity to scale them; no file is written");
    return {};
  }
  // The scale comes from the calculated sums alone but is applied to the observed curve too. Sums
  // of 500 for n and 1000 for m give 2, and the curves of m stay as they are.
  const float scale = static_cast<float>(r.sum / a.sum);
  for (float& v : a.o) v *= scale;
  for (float& v : a.c) v *= scale;
  // Taking front and back as the limits needs points stored by increasing angle. Ranges of 0.1 to
  // 0.8 and 0.2 to 0.9 give 0.2 to 0.8.
  const float start = std::max(a.x.front(), r.x.front());
  const float end = std::min(a.x.back(), r.x.back());
  if (!(end > start)) {
    Listing_Line(" => Anomalous difference of patterns " + Num(n) + " and " + Num(m) + ": no common range; no file is written");
    return {};
  }
  const float step = (end - start) / static_cast<float>(N - 1);
  auto grid = [&](const std::vector<float>& x, std::vector<float> y) {
    // Interpolate_To_Grid limits its counts by the size of y, so y must hold both the source
    // points and the N grid values. It is a copy, so the reduced curve itself is not changed.
    y.resize(static_cast<std::size_t>(std::max<int>(N, static_cast<int>(y.size()))), 0.0f);
    Interpolate_To_Grid(static_cast<int>(x.size()), x, y, start, step, N);
    y.resize(static_cast<std::size_t>(N));
    return y;
  };
  const std::vector<float> on = grid(a.x, a.o), om = grid(r.x, r.o), cn = grid(a.x, a.c), cm = grid(r.x, r.c);
  std::vector<float> gx(static_cast<std::size_t>(N)), dO(gx.size()), dC(gx.size()), dd(gx.size());
  float omin = FLT_MAX, ddmin = FLT_MAX, ymax = -FLT_MAX;
  for (int j = 0; j < N; ++j) {
    const auto u = static_cast<std::size_t>(j);
    gx[u] = start + static_cast<float>(j) * step;
    dO[u] = on[u] - om[u];
    dC[u] = cn[u] - cm[u];
    omin = std::min(omin, dO[u]);
    ddmin = std::min(ddmin, dO[u] - dC[u]);
    ymax = std::max(ymax, dO[u]);
  }
  // The shift moves the zero line of the difference curve to e. With a lowest observed difference
  // of -50, e is -60, and a lowest residual of -5 puts the lower plot limit at -65.
  const float e = 1.2f * omin;
  for (int j = 0; j < N; ++j) dd[static_cast<std::size_t>(j)] = dO[static_cast<std::size_t>(j)] - dC[static_cast<std::size_t>(j)] + e;
  const std::string names =
      ftext::Trimmed(pcr::Files(n).Data_Name) + " minus " + ftext::Trimmed(pcr::Files(m).Data_Name);
  std::vector<Ggf_Curve> curves = {
      {1, " Observed: " + names, " Delta{Yobs(res)-Yobs(nres)} ", "1.0", "RGB(  0,  0,255)", 0, gx, dO},
      {2, " Calculated: " + names, " Delta{Ycal(res)-Ycal(nres)}", "0.0", "RGB(  0,  0,  0) ", 1, gx, dC},
      {3, " Difference: " + names, " Difference {Delta(obs)-Delta(cal)}", "0.0", "RGB(255,  0,  0) ", 1, gx, dd}};
  return Ggf_File_Lines(date, pcr::H().Title, "SinTheta/Lambda (1/Angtr.)", start, end, ddmin + e, ymax, curves);
}

void Write_Anomalous_Difference_Plot(int n, int m, int points_n, int points_m) {
  std::string d(10, ' '), t(10, ' ');
  Get_Date_Time_Text(d, t);
  d = ftext::Fixed(d, 10);
  t = ftext::Fixed(t, 10);
  // The pieces are cut by position from a date that starts with the year and a time that starts
  // with the hour, both without separators.
  const std::string date = d.substr(6, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 4) + "  at " + t.substr(0, 2) + ":" +
                           t.substr(2, 2) + ":" + t.substr(4, 2);
  const std::vector<std::string> lines = Anomalous_Difference_Lines(n, m, points_n, points_m, date);
  // Returning before the open with status "replace" leaves an existing plot file of that name as
  // it was.
  if (lines.empty()) return;
  const std::string name = ftext::Trimmed(Pcr_Context().Code) + "_" + Num(n) + Num(m) + ".ggf";
  units::Close(Ggf_Unit);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(Ggf_Unit, name, o) != 0) {
    Write_Screen_Line(" => The plot-graphics file " + name + " cannot be opened: it is not written");
    return;
  }
  units::Write_Records(Ggf_Unit, lines);
  units::Close(Ggf_Unit);
}

}  // namespace rivano
