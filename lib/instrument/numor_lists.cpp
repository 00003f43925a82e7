// Adding powder numors into a pattern.
#include "lib/instrument/numor_lists.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// Turns a list of powder numors into one diffraction pattern. Add_Powder_Numors looks at the
// instrument of the first active numor and either sums the counts cell by cell and converts the
// sum, or has the numors merged by spline interpolation onto a common angle grid. Each way starts
// from the indices Selected makes of the active flags and reports a refused list through
// Numor_Error. The sigma of a point holds a variance, which is why it is scaled by squares.
// Cell_Order, one 1-based cell number per point, must be filled before Numor_To_Pattern is asked
// for a calibrated order; a shorter one is ignored.
std::vector<int> Cell_Order;

namespace {

// Gives 0-based indices in list order. The shortest of n, the list and the flags sets the end, so
// a numor without a flag counts as inactive.
std::vector<int> Selected(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active) {
  std::vector<int> sel;
  for (int i = 0; i < n && i < static_cast<int>(numors.size()) && i < static_cast<int>(active.size()); ++i)
    if (active[static_cast<std::size_t>(i)]) sel.push_back(i);
  return sel;
}

// An empty list and a list with nothing active get different messages; Numor_Error tells the
// caller which it was.
bool Check_List(int n, const std::vector<int>& sel) {
  if (n < 1) {
    Set_Numor_Error(" Number of Numors in the List was zero!");
    return false;
  }
  if (sel.empty()) {
    Set_Numor_Error(" Number of active Numors in the List was zero!");
    return false;
  }
  return true;
}

std::string Rt(std::string_view s) { return std::string(ftext::Trim(s)); }

void Title_From(const Powder_Numor_Type& r, Diffraction_Pattern_Type& p) {
  ftext::Assign(p.title, Rt(r.title) + ", Instr: " + Rt(r.instrument) + ", Header:" + Rt(r.header));
}

void Common_Fields(const Powder_Numor_Type& r, Diffraction_Pattern_Type& p, const char* instrument) {
  ftext::Assign(p.radiation_kind, "neutrons_cw");
  ftext::Assign(p.scattering_variable, "2theta");
  // The merges pass a fixed instrument name; a null takes the one in the numor.
  ftext::Assign(p.instr, instrument ? std::string(instrument) : Rt(r.instrument));
  p.tsetting = r.conditions[0];
  p.tsample = r.conditions[2];
  p.wavelength = r.wavelength;
  p.conversion[0] = p.conversion[1] = r.wavelength;   // the plotting program's lambda1, lambda2
}

// The intensity limits over the final values (after any normalisation).
void Y_Limits(Diffraction_Pattern_Type& p) {
  // An empty pattern keeps its limits, as there would be no element to take the minimum from.
  if (p.npts < 1) return;
  p.ymin = *std::min_element(p.y.begin(), p.y.begin() + p.npts);
  p.ymax = *std::max_element(p.y.begin(), p.y.begin() + p.npts);
}

// Point q (1-based) of a merged pattern at x: the mean of the m interpolated values summed
// in y, its sigma from the weighted sum v; a point no cell reaches is 0 with sigma 1.
void Store_Merged_Point(Diffraction_Pattern_Type& p, int q, float x, double y, double v, int m) {
  const std::size_t i = static_cast<std::size_t>(q - 1);
  p.x[i] = x;
  if (m > 0) {
    p.y[i] = static_cast<float>(y / m);
    // The variance of a mean is the summed variance over m squared. Two values 100 and 120 with
    // weight 1 give y 110 and sigma 220 / 4 = 55. The absolute value is needed because a spline
    // can dip below zero.
    p.sigma[i] = static_cast<float>(std::fabs(v) / (static_cast<double>(m) * m));
  } else {
    p.y[i] = 0;
    p.sigma[i] = 1;
  }
  p.merged_count[i] = m;
}

// The fields of a merged pattern besides its points: the first numor's title and
// conditions, the instrument, the monitor it is normalised to, the summed time and the grid.
void Finish_Merged_Pattern(const Powder_Numor_Type& first, const char* instrument, float monitor, float time,
                           float xmin, float xmax, float step, Diffraction_Pattern_Type& p) {
  Title_From(first, p);
  Common_Fields(first, p, instrument);
  p.monitor = monitor;
  p.norm_monitor = monitor;
  p.counting_time = time;
  p.xmin = xmin;
  p.xmax = xmax;
  p.step = step;
  // Comes last because it scans y, which must already hold all the points.
  Y_Limits(p);
}

}  // namespace

// Adds the first frames only. sum is reset before the list is read, so it must not be one of the
// numors.
void Sum_Numors_Cells(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                      Powder_Numor_Type& sum, const Calibration_Type* cal) {
  Init_Powder_Numor(sum);
  Reset_Numor_Error();
  if (n < 1) return Set_Numor_Error(" Number of Numors in the List was zero!");
  const std::vector<int> sel = Selected(numors, n, active);
  if (sel.empty()) return Set_Numor_Error(" Number of active Numors in the List was zero!");
  const Powder_Numor_Type& f = numors[static_cast<std::size_t>(sel[0])];
  // Each numor is compared with the first active one, not with the others, so two of them may
  // differ by nearly 0.2 and still be added. The starting angle is treated alike.
  for (int k : sel)
    if (std::fabs(numors[static_cast<std::size_t>(k)].wavelength - f.wavelength) > 0.1f)
      return Set_Numor_Error("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
  for (int k : sel)
    if (std::fabs(numors[static_cast<std::size_t>(k)].scan[0] - f.scan[0]) > 0.1f)
      return Set_Numor_Error("Impossible to add the numors selected. Not all Numors have the same initial Angle!");
  // Every numor must hold the cells of the first one in its first frame: a shorter one is not
  // read past its end.
  for (int k : sel) {
    const auto& r = numors[static_cast<std::size_t>(k)];
    // A numor with more cells than the first passes; its extra cells are not used.
    if (r.counts_cols < 1 || r.counts_rows < f.n_pixels)
      return Set_Numor_Error("Impossible to add the numors selected. Not all Numors have the same number of cells!");
  }
  if (cal && cal->num_det < f.n_pixels)
    return Set_Numor_Error("Impossible to add the numors selected. The calibration has fewer cells than the numors!");
  // The copy brings the title, conditions and scan of the first numor. The counts come with it, so
  // Allocate_Counts has to follow and must leave them zero, or the first numor would be counted
  // twice.
  sum = f;
  Allocate_Counts(sum, f.n_pixels, std::max(f.n_frames, 1));
  float mon = 0, tim = 0;
  for (int k : sel) {
    const auto& r = numors[static_cast<std::size_t>(k)];
    // Monitor and time are added along with the counts, so a later normalisation divides by the
    // totals.
    mon += r.monitor;
    tim += r.time;
    sum.monitor = mon;
    sum.time = tim;
    // Each count is divided by the efficiency of its cell before it is added, so the conversion to
    // a pattern does not apply efficiencies again.
    for (int j = 1; j <= sum.n_pixels; ++j) sum.cnt(j, 1) += cal ? r.cnt(j, 1) / cal->Effic(1, j) : r.cnt(j, 1);
  }
}

// Uses cal only for the order and the positions of the cells. A numor without enough counts gives
// an empty pattern and sets no error, so npts has to be looked at.
void Numor_To_Pattern(const Powder_Numor_Type& r, Diffraction_Pattern_Type& p, const float* norm,
                      const Calibration_Type* cal, bool by_position, bool cell_order_only) {
  p = Diffraction_Pattern_Type{};
  const int npts = r.n_pixels;
  if (npts < 1 || r.counts_rows < npts || r.counts_cols < 1) return;
  Allocate_Diffraction_Pattern(p, npts);
  if (p.npts != npts) return;
  const float start = r.scan[0], step = r.scan[1];
  // Without a calibration both switches have no effect, even when Cell_Order is filled.
  const bool ordered = cal && (by_position || cell_order_only) && static_cast<int>(Cell_Order.size()) >= npts;
  for (int i = 1; i <= npts; ++i) {
    int o = i;
    // The clamp keeps a number outside 1 to npts from reading beyond the counts; it takes the
    // nearest end cell instead.
    if (ordered) o = std::clamp(Cell_Order[static_cast<std::size_t>(i - 1)], 1, npts);
    const float c = r.cnt(o, 1);
    float x = start + static_cast<float>(i - 1) * step;
    // The calibrated position, shifted by the start angle, replaces the even spacing. With
    // cell_order_only the counts are reordered but the even angles stay.
    if (ordered && by_position && static_cast<int>(cal->positions.size()) >= o) x = cal->positions[static_cast<std::size_t>(o - 1)] + start;
    p.x[static_cast<std::size_t>(i - 1)] = x;
    p.y[static_cast<std::size_t>(i - 1)] = c;
    // The variance of a count is taken as the count itself.
    p.sigma[static_cast<std::size_t>(i - 1)] = c;
  }
  Title_From(r, p);
  Common_Fields(r, p, nullptr);
  p.monitor = r.monitor;
  p.counting_time = r.time;
  p.xmin = start;
  p.xmax = p.x[static_cast<std::size_t>(npts - 1)];
  p.step = step;
  for (int i = 0; i < npts; ++i) p.merged_count[static_cast<std::size_t>(i)] = 1;
  p.norm_monitor = r.monitor;
  if (norm) {
    float factor = 1.0f;
    // A value of zero or more is a monitor to scale to, a negative one a time. With norm 1000 and
    // monitor 4000 the factor is 0.25, so a count of 200 becomes 50 and its sigma 200 * 0.0625 =
    // 12.5.
    if (*norm >= 0.0f) {
      factor = r.monitor != 0.0f ? *norm / r.monitor : 1.0f;
      p.norm_monitor = *norm;
    } else {
      // With norm -60 and time 120 the factor is 0.5, and the monitor is scaled by it as well. A
      // zero time leaves the counts unscaled.
      factor = r.time != 0.0f ? std::fabs(*norm) / r.time : 1.0f;
      p.norm_monitor = r.monitor * factor;
    }
    for (int i = 0; i < npts; ++i) {
      p.y[static_cast<std::size_t>(i)] *= factor;
      p.sigma[static_cast<std::size_t>(i)] *= factor * factor;
    }
  }
  Y_Limits(p);
}

// Treats each detector of each numor as a small scan over the frames, puts a spline through it and
// averages, at each grid angle, the splines that reach it.
void Merge_Numors_R7A(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                      Diffraction_Pattern_Type& p, const float* norm, const Calibration_Type* cal) {
  p = Diffraction_Pattern_Type{};
  Reset_Numor_Error();
  const std::vector<int> sel = Selected(numors, n, active);
  if (!Check_List(n, sel)) return;
  const Powder_Numor_Type& first = numors[static_cast<std::size_t>(sel[0])];
  // The detector count comes from the first selected numor.
  const int nd = first.n_pixels;
  for (int k : sel) {
    const auto& r = numors[static_cast<std::size_t>(k)];
    // Two frames are the least that give a step and a curve, and the calls of fv and cnt below
    // rely on these sizes.
    if (r.n_pixels != nd || r.counts_rows < nd || r.counts_cols < r.n_frames || r.fv_rows < 3 || r.fv_cols < r.n_frames ||
        r.n_frames < 2)
      return Set_Numor_Error("Impossible to merge the numors selected: not all Numors have the same detectors and two frames!");
  }
  if (nd < 1) return Set_Numor_Error("Impossible to merge the numors selected: no detector cells!");
  if (cal && (cal->num_det < nd || cal->num_cells < 1))
    return Set_Numor_Error("Impossible to merge the numors selected: the calibration has fewer detectors than the numors!");
  // Without a norm the counts are brought to the second frame value of the first numor's first
  // frame, the same value each frame is divided by below.
  const float M = norm ? *norm : first.fv(2, 1);
  // The grid step is the distance of the first two frames of the first numor, whichever way the
  // scan ran. The negated test also refuses a NaN.
  const float step = std::fabs(first.fv(3, 1) - first.fv(3, 2));
  if (!(step > 0.0f)) return Set_Numor_Error("Impossible to merge the numors selected: two frames at the same angle!");
  struct Cell {
    std::vector<float> a, c, d2;
    bool used = true;
    float w = 1.0f;
    float lo = 0.0f, hi = 0.0f;   // the range of the cell's angles, found once
  };
  std::vector<std::vector<Cell>> cells(sel.size(), std::vector<Cell>(static_cast<std::size_t>(nd)));
  float tsum = 0, xmin = 1e30f, xmax = -1e30f;
  for (std::size_t s = 0; s < sel.size(); ++s) {
    const auto& r = numors[static_cast<std::size_t>(sel[s])];
    tsum += r.time;
    for (int c = 1; c <= nd; ++c) {
      Cell& cl = cells[s][static_cast<std::size_t>(c - 1)];
      cl.used = !cal || cal->Active(1, c);
      // The calibration numbers the detectors the other way round: detector nd uses entry 1 and
      // detector 1 entry nd.
      if (cal) cl.w = 1.0f / std::fabs(cal->Effic(1, nd - c + 1));
      for (int f = 1; f <= r.n_frames; ++f) {
        const float a = r.fv(3, f);
        // Without a calibration the last detector stands at the frame's angle and the others 6
        // apart below it; with 20 detectors the first is 114 lower.
        float ang = a - 6.0f * static_cast<float>(nd - c);
        float cnt = r.cnt(c, f);
        if (cal) {
          // The first position is an offset common to all detectors; each one but the last adds
          // its own position to it.
          ang = c == nd ? a + cal->positions[0] : a + cal->positions[0] + cal->positions[static_cast<std::size_t>(nd - c)];
          cnt = cnt * M / (cal->Effic(1, nd - c + 1) * r.fv(2, f));
        }
        cl.a.push_back(ang);
        cl.c.push_back(cnt);
      }
      // A detector that is switched off gets no spline and does not widen the range of the grid.
      if (!cl.used) continue;
      cl.d2.assign(cl.a.size(), 0.0f);
      Calc_Spline_Coeffs_Secant(cl.a, cl.c, static_cast<int>(cl.a.size()), cl.d2);
      if (!cl.a.empty()) {
        // Searched rather than taken from the ends, as the angles may run down as well as up.
        const auto [lo, hi] = std::minmax_element(cl.a.begin(), cl.a.end());
        cl.lo = *lo;
        cl.hi = *hi;
      }
      for (float v : cl.a) {
        xmin = std::min(xmin, v);
        xmax = std::max(xmax, v);
      }
    }
  }
  // The start values are the wrong way round, so they stay so when no detector is in use.
  if (!(xmax >= xmin)) return Set_Numor_Error("Impossible to merge the numors selected: no cell in use!");
  const double span = (static_cast<double>(xmax) - xmin) / step;
  // The limit is tested on the double, before the conversion to int and the allocation, so a tiny
  // step cannot overflow the count. A range of 10 with step 0.05 gives 201 points.
  if (span > 1.0e7) return Set_Numor_Error("Impossible to merge the numors selected: too many points!");
  const int npts = static_cast<int>(std::lround(span)) + 1;
  Allocate_Diffraction_Pattern(p, npts);
  for (int q = 1; q <= npts; ++q) {
    // Computed from the index and not by repeated adding, so rounding errors do not pile up along
    // the grid.
    const float x = xmin + static_cast<float>(q - 1) * step;
    double y = 0, v = 0;
    int m = 0;
    for (auto& per : cells)
      for (auto& cl : per) {
        if (!cl.used) continue;
        // A spline is not followed beyond its own angles, so m differs from point to point.
        if (cl.a.empty() || x < cl.lo || x > cl.hi) continue;
        float s = 0;
        Spline_Interpolate(cl.a, cl.c, cl.d2, static_cast<int>(cl.a.size()), x, s);
        y += s;
        v += cl.w * s;
        ++m;
      }
    Store_Merged_Point(p, q, x, y, v, m);
  }
  Finish_Merged_Pattern(first, "R7A", M, tsum, xmin, xmax, step, p);
}

// Works like the R7A merge, but the curve runs along the 64 cells of a bank in the first frame's
// position, and the grid step is fixed at 0.125.
void Merge_Numors_R6(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                     Diffraction_Pattern_Type& p, const float* norm, const int* bank, const Calibration_Type* cal) {
  p = Diffraction_Pattern_Type{};
  Reset_Numor_Error();
  const std::vector<int> sel = Selected(numors, n, active);
  if (!Check_List(n, sel)) return;
  const Powder_Numor_Type& first = numors[static_cast<std::size_t>(sel[0])];
  for (int k : sel) {
    const auto& r = numors[static_cast<std::size_t>(k)];
    // A zero monitor is refused here because each count is divided by it.
    if (r.counts_rows < 64 || r.counts_cols < 9 || r.fv_rows < 3 || r.fv_cols < 1 || r.monitor == 0.0f)
      return Set_Numor_Error("Impossible to merge the numors selected: not an R6 numor of 9 banks with a monitor!");
  }
  if (cal && (cal->num_det < 9 || cal->num_cells < 64))
    return Set_Numor_Error("Impossible to merge the numors selected: the calibration has fewer cells than the numors!");
  const float M = norm ? *norm : first.monitor;
  // a, c and w run in step and hold the active cells only, so an index is not a cell number. An
  // empty a marks a bank that is not used.
  struct Bank {
    std::vector<float> a, c, d2, w;
  };
  std::vector<std::array<Bank, 9>> banks(sel.size());
  float tsum = 0, xmin = 1e30f, xmax = -1e30f;
  for (std::size_t s = 0; s < sel.size(); ++s) {
    const auto& r = numors[static_cast<std::size_t>(sel[s])];
    tsum += r.time;
    const float a1 = r.fv(3, 1);
    for (int b = 1; b <= 9; ++b) {
      Bank& bk = banks[s][static_cast<std::size_t>(b - 1)];
      for (int j = 1; j <= 64; ++j) {
        if (cal && !cal->Active(j, b)) continue;
        const float P = cal ? cal->positions[static_cast<std::size_t>(b - 1)] : 0.0f;
        // Banks start 15 apart and cells 0.125 apart. With a1 at 10 and no calibration, cell 3 of
        // bank 2 is at 10 + 15 + 0.25 = 25.25.
        bk.a.push_back(a1 + 15.0f * static_cast<float>(b - 1) + 0.125f * static_cast<float>(j - 1) + P);
        float cnt = r.cnt(j, b) * M / r.monitor;
        // The factor from the raw count to the scaled one. Times the scaled count it gives the
        // variance: 400 counts at factor 0.5 are 200, with variance 100.
        float w = M / r.monitor;
        if (cal) {
          cnt /= std::fabs(cal->Effic(j, b));
          w /= std::fabs(cal->Effic(j, b));
        }
        bk.c.push_back(cnt);
        bk.w.push_back(w);
      }
      // One cell makes no curve. Clearing a is enough, as the loop over the grid tests only that.
      if (bk.a.size() < 2) {
        bk.a.clear();
        continue;
      }
      bk.d2.assign(bk.a.size(), 0.0f);
      Calc_Spline_Coeffs_Secant(bk.a, bk.c, static_cast<int>(bk.a.size()), bk.d2);
      // The angles rise with the cell number, so the ends are the limits.
      xmin = std::min(xmin, bk.a.front());
      xmax = std::max(xmax, bk.a.back());
    }
  }
  if (!(xmax >= xmin)) return Set_Numor_Error("Impossible to merge the numors selected: no cell in use!");
  const double span = (static_cast<double>(xmax) - xmin) / 0.125;
  if (span > 1.0e7) return Set_Numor_Error("Impossible to merge the numors selected: too many points!");
  const int npts = static_cast<int>(std::lround(span)) + 1;
  Allocate_Diffraction_Pattern(p, npts);
  for (int q = 1; q <= npts; ++q) {
    const float x = xmin + static_cast<float>(q - 1) * 0.125f;
    double y = 0, v = 0;
    int m = 0;
    for (auto& per : banks)
      for (int b = 1; b <= 9; ++b) {
        // The grid was fixed from all the banks, so with one bank chosen the points outside it are
        // stored as 0 with sigma 1.
        if (bank && *bank != b) continue;
        const Bank& bk = per[static_cast<std::size_t>(b - 1)];
        if (bk.a.empty() || x < bk.a.front() || x > bk.a.back()) continue;
        // The weight is not interpolated: it is that of the cell at or below x, counted from 1,
        // hence the clamp and the step back by one.
        const int j = Locate_Real_N_At_Or_Below(bk.a, static_cast<int>(bk.a.size()), x);
        float s = 0;
        Spline_Interpolate(bk.a, bk.c, bk.d2, static_cast<int>(bk.a.size()), x, s);
        y += s;
        v += bk.w[static_cast<std::size_t>(std::clamp(j, 1, static_cast<int>(bk.w.size())) - 1)] * s;
        ++m;
      }
    Store_Merged_Point(p, q, x, y, v, m);
  }
  Finish_Merged_Pattern(first, "R6", M, tsum, xmin, xmax, 0.125f, p);
}

void Add_Powder_Numors(const std::vector<Powder_Numor_Type>& numors, int n, const std::vector<bool>& active,
                       Diffraction_Pattern_Type& pattern, const float* norm, const int* bank,
                       const Calibration_Type* cal, bool by_position, bool cell_order_only) {
  pattern = Diffraction_Pattern_Type{};
  Reset_Numor_Error();
  const std::vector<int> sel = Selected(numors, n, active);
  if (!Check_List(n, sel)) return;
  // Only the first active numor decides. Case and leading blanks do not matter, and four
  // characters are compared, so " r52" gives "R52".
  const std::string key = Rt(ftext::Upper(ftext::Adjustl(numors[static_cast<std::size_t>(sel[0])].instrument)).substr(0, 4));
  if (key.empty()) return Set_Numor_Error(" The Instrument name for the first active numor was empty!");
  if (key == "R7B" || key == "R52") {
    Powder_Numor_Type sum;
    Sum_Numors_Cells(numors, n, active, sum, cal);
    // A refused sum must not be converted; the pattern then stays empty and the error stands.
    if (!Numor_Error) Numor_To_Pattern(sum, pattern, norm, cal, by_position, cell_order_only);
  } else if (key == "R7A") {
    Merge_Numors_R7A(numors, n, active, pattern, norm, cal);
  } else if (key == "R6") {
    // Only this merge takes a bank, and only the summed instruments take the two order switches.
    // An instrument not listed sets no error and leaves a pattern without points.
    Merge_Numors_R6(numors, n, active, pattern, norm, bank, cal);
  }
  // The first and the last active numor in list order, which need not be the lowest and the
  // highest number.
  const std::string added = fortio::Format("(A,I7,A,I7)", " Numors added from ", numors[static_cast<std::size_t>(sel.front())].numor,
                                           " to ", numors[static_cast<std::size_t>(sel.back())].numor);
  ftext::Assign(pattern.title, Rt(pattern.title) + " " + Rt(ftext::Fixed(added, 50)));
}

}  // namespace gemlat
