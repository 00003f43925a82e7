#include "plot/ops/peak_search.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace grafel {

namespace {

void Fail(Detection_Result& r, const std::string& m) {
  peaks_error = true;
  peaks_error_mess = m.substr(0, 120);
  r = Detection_Result{};
}

std::string Header(const Diffraction_Pattern_Type& p, const char* third) {
  return "! Data file: " + ftext::Trimmed(p.file_name) + "\n! Format:    " + ftext::Trimmed(p.format_label) + "\n" +
         third + "\n";
}

std::string Path(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The smoothing passes need six points; shorter vectors stay as they are.
void Smooth(std::vector<float>& v, int n, int passes) {
  if (n >= 6 && passes > 0) gemlat::Smooth_Vector(std::span<float>(v).subspan(1), n, passes);
}

}  // namespace

namespace {

// The library's cubic-spline value (the interval of the bisection, then the cubic), for the
// many evaluations on nodes already checked once: the library routine checks its nodes on
// every call, which makes a resampling of n points cost n^2. x, y, y2 are 1-based.
//
// The interval is the one the bisection finds: klo in 1..n-1 with (klo == 1 or x(klo) <= xv)
// and (klo == n-1 or xv < x(klo+1)). On strictly ascending nodes only one klo satisfies both,
// so a search that walks from the interval of the previous value (the values come in
// ascending order) finds the same interval, and the same value, in a step or two; a hint
// that does not satisfy them falls back to the bisection.
struct Spline_Walk {
  const float* x;   // 1-based views
  const float* y;
  const float* y2;
  int n;
  bool ascending;   // strictly ascending nodes: the walk may be used
  int klo = 1;

  Spline_Walk(const float* x_, const float* y_, const float* y2_, int n_) : x(x_), y(y_), y2(y2_), n(n_) {
    ascending = true;
    for (int i = 2; i <= n && ascending; ++i) ascending = x[i - 1] < x[i];
  }
  bool Holds(int k, float xv) const { return (k == 1 || x[k] <= xv) && (k == n - 1 || xv < x[k + 1]); }
  int Bisection(float xv) const {
    int lo = 1, hi = n;
    while (hi - lo > 1) {
      const int k = (hi + lo) / 2;
      if (xv < x[k]) hi = k;
      else lo = k;
    }
    return lo;
  }
  float operator()(float xv) {
    if (ascending) {
      int k = std::clamp(klo, 1, n - 1);
      for (int step = 0; step < 4 && k < n - 1 && x[k + 1] <= xv; ++step) ++k;
      klo = Holds(k, xv) ? k : Bisection(xv);
    } else {
      klo = Bisection(xv);
    }
    const int khi = klo + 1;
    const float h = x[khi] - x[klo];
    const float a = (x[khi] - xv) / h;
    const float b = (xv - x[klo]) / h;
    return a * y[klo] + b * y[khi] + ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) * (h * h) / 6.0f;
  }
};

float Spline_At(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& y2, int n, float xv) {
  Spline_Walk w(x.data(), y.data(), y2.data(), n);
  w.ascending = false;
  return w(xv);
}

// The library's first derivative of the spline (the difference of the spline values half an
// interval on each side of each node, over the interval), with the walking interval search;
// nodes the library would refuse go to the library routine itself.
void Spline_Derivative(const std::vector<float>& x, const std::vector<float>& y, int n, const std::vector<float>& y2,
                       std::vector<float>& dy) {
  bool ok = n >= 2 && x.size() > static_cast<std::size_t>(n) && y.size() > static_cast<std::size_t>(n) &&
            y2.size() > static_cast<std::size_t>(n) && dy.size() > static_cast<std::size_t>(n);
  for (int i = 2; ok && i <= n; ++i) ok = x[static_cast<std::size_t>(i)] != x[static_cast<std::size_t>(i - 1)];
  if (!ok) {
    const auto tail = [](const std::vector<float>& v) { return std::span<const float>(v).subspan(1); };
    gemlat::Spline_First_Derivative(tail(x), tail(y), n, tail(y2), std::span<float>(dy).subspan(1));
    return;
  }
  Spline_Walk hi(x.data(), y.data(), y2.data(), n), lo(x.data(), y.data(), y2.data(), n);
  for (int i = 1; i <= n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    const float h = i < n ? x[u + 1] - x[u] : x[static_cast<std::size_t>(n)] - x[static_cast<std::size_t>(n - 1)];
    const float vh = hi(x[u] + h / 2.0f);
    const float vl = lo(x[u] - h / 2.0f);
    dy[u] = (vh - vl) / h;
  }
}

// The first index j in lo..hi with X(j) > v on the ascending grid (1-based), else none_value;
// a bisection gives the same index as a scan from lo.
int First_Above(const std::vector<float>& X, int lo, int hi, float v, int none_value) {
  const auto b = X.begin() + lo, e = X.begin() + hi + 1;
  const auto it = std::upper_bound(b, e, v);
  return it == e ? none_value : static_cast<int>(it - X.begin());
}

}  // namespace

Search_Parameters& Search_Params() {
  static Search_Parameters p;
  return p;
}
bool peaks_error = false;
std::string peaks_error_mess;
std::string peaks_note;

void Find_Derivative_Peaks(const std::vector<float>& X2, const std::vector<float>& Y2, const std::vector<float>& D,
                           const std::vector<float>& S, int m, const std::vector<float>& bkg_x, int nbg,
                           std::vector<float>& P, std::vector<float>& I, int& npk) {
  const Search_Parameters& sp = Search_Params();
  // D and S are read one place beyond m (zero there).
  auto d = [&](int k) { return k >= 1 && k < static_cast<int>(D.size()) ? D[static_cast<std::size_t>(k)] : 0.0f; };
  auto s = [&](int k) { return k >= 1 && k < static_cast<int>(S.size()) ? S[static_cast<std::size_t>(k)] : 0.0f; };
  auto X = [&](int k) { return X2[static_cast<std::size_t>(k)]; };
  auto Y = [&](int k) { return Y2[static_cast<std::size_t>(k)]; };
  P.assign(1, 0.0f);
  I.assign(1, 0.0f);
  auto swing = [&](int k) {
    int a = k;
    while (a > 2 && d(a) < d(a - 1)) --a;
    int b = k + 1;
    while (b < m - 1 && d(b + 1) < d(b)) ++b;
    return d(a) - d(b);
  };
  float f = -1.0e30f;
  if (m >= 4)
    for (int k = 2; k <= m - 2; ++k)
      if (d(k) > 0 && d(k + 1) < 0) f = std::max(f, swing(k));
  for (int u = 2; u <= m - 2; ++u) {
    if (!(d(u) > 0 && d(u + 1) < 0)) continue;
    if (!(swing(u) > f * sp.peak_threshold)) continue;
    const float p = X(u) - d(u) * (X(u + 1) - X(u)) / (d(u + 1) - d(u));
    const float t = (p - X(u)) / (X(u + 1) - X(u));
    P.push_back(p);
    I.push_back(Y(u) + t * (Y(u + 1) - Y(u)));
  }
  // The noise of the derivative around the background points.
  float e = 0.0f;
  bool any = false;
  for (int b = 1; b <= nbg; ++b) {
    int q = 4;
    if (m >= 7) q = First_Above(X2, 4, m - 3, bkg_x[static_cast<std::size_t>(b)], m - 3);
    float lo = d(q - 3), hi = d(q - 3);
    for (int j = q - 3; j <= q + 3; ++j) {
      lo = std::min(lo, d(j));
      hi = std::max(hi, d(j));
    }
    e = any ? std::max(e, hi - lo) : hi - lo;
    any = true;
  }
  for (int k = 4; k <= m - 3; ++k) {
    if (!(d(k) < 0 && d(k - 3) < d(k - 2) && d(k - 2) < d(k - 1) && d(k - 1) < d(k) && d(k) > d(k + 1) &&
          d(k + 1) > d(k + 2) && d(k + 2) > d(k + 3)))
      continue;
    int j = k;
    while (j < m - 2 && !(d(j) < d(j + 1))) ++j;
    if (!(std::fabs(d(j) - d(k)) > sp.shoulder_threshold * e)) continue;
    int j2 = k;
    while (j2 < m - 2 && !(s(j2) < s(j2 + 1))) ++j2;
    P.push_back(X(j2));
    I.push_back(Y(j2));
  }
  for (int k = 4; k <= m - 3; ++k) {
    if (!(d(k) > 0 && d(k - 3) > d(k - 2) && d(k - 2) > d(k - 1) && d(k - 1) > d(k) && d(k) < d(k + 1) &&
          d(k + 1) < d(k + 2) && d(k + 2) < d(k + 3)))
      continue;
    int j = k;
    while (j > 3 && !(d(j - 1) < d(j))) --j;
    if (!(std::fabs(d(j) - d(k)) > sp.shoulder_threshold * e)) continue;
    int j2 = k;
    while (j2 > 3 && !(s(j2) < s(j2 - 1))) --j2;
    P.push_back(X(j2));
    I.push_back(Y(j2));
  }
  npk = static_cast<int>(P.size()) - 1;
  // Exchange sort by position.
  for (int i = 1; i < npk; ++i)
    for (int j = i + 1; j <= npk; ++j)
      if (P[static_cast<std::size_t>(i)] > P[static_cast<std::size_t>(j)]) {
        std::swap(P[static_cast<std::size_t>(i)], P[static_cast<std::size_t>(j)]);
        std::swap(I[static_cast<std::size_t>(i)], I[static_cast<std::size_t>(j)]);
      }
}

void Search_Peaks_And_Background(const Diffraction_Pattern_Type& pr, float xlow, float xhigh, const std::string& mode,
                                 Detection_Result& result, const std::string& xspace, const std::string& folder) {
  peaks_error = false;
  peaks_error_mess.clear();
  peaks_note.clear();
  result = Detection_Result{};
  const Search_Parameters& sp = Search_Params();
  const char* too_low = " The number of determined background points is too low, peak search impossible!";
  const int npts = std::min<int>(pr.npts, static_cast<int>(std::min(pr.x.size(), pr.y.size())));
  if (npts < 2) return Fail(result, too_low);
  // A window given right to left is the same window.
  if (xlow > xhigh) std::swap(xlow, xhigh);
  const bool sat = mode == "satellites";
  if (sat && (pr.ycalc.size() < static_cast<std::size_t>(npts) || pr.background.size() < static_cast<std::size_t>(npts)))
    return Fail(result, " The profile has no calculated pattern: satellite search impossible!");
  // 1. Range
  int t = 1;
  if (!(pr.x[0] >= xlow)) {
    t = 1;
    for (int i = 1; i <= npts; ++i)
      if (pr.x[static_cast<std::size_t>(i - 1)] >= xlow) {
        t = i;
        break;
      }
  }
  int n = 0;
  while (t + n <= npts && pr.x[static_cast<std::size_t>(t + n - 1)] <= xhigh) ++n;
  if (n < 2) return Fail(result, too_low);
  std::vector<float> xx(static_cast<std::size_t>(n) + 1), yy(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(t + i - 2);
    xx[static_cast<std::size_t>(i)] = pr.x[k];
    yy[static_cast<std::size_t>(i)] = sat ? std::max(0.0f, pr.y[k] - pr.ycalc[k] + pr.background[k]) : pr.y[k];
  }
  auto at = [](std::vector<float>& v, int i) -> float& { return v[static_cast<std::size_t>(i)]; };
  // 3. Resampling on half the mean step
  const float h = (xx[static_cast<std::size_t>(n)] - xx[1]) / static_cast<float>(n - 1) * 0.5f;
  const int M = 2 * n - 1;
  std::vector<float> c(static_cast<std::size_t>(n) + 1, 0.0f);
  const auto tail = [](std::vector<float>& v) { return std::span<float>(v).subspan(1); };
  const auto ctail = [](const std::vector<float>& v) { return std::span<const float>(v).subspan(1); };
  gemlat::Reset_Math_Error();
  gemlat::Calc_Spline_Coeffs_Secant(ctail(xx), ctail(yy), n, tail(c));
  if (gemlat::Math_Error) return Fail(result, too_low);
  std::vector<float> X2(static_cast<std::size_t>(2 * n + 2), 0.0f), Y2 = X2, D = X2, S = X2;
  Spline_Walk resample(xx.data(), yy.data(), c.data(), n);
  for (int j = 1; j <= M - 1; ++j) {
    at(X2, j) = xx[1] + static_cast<float>(j - 1) * h;
    at(Y2, j) = resample(at(X2, j));
  }
  at(X2, M) = xx[static_cast<std::size_t>(n)];
  at(Y2, M) = yy[static_cast<std::size_t>(n)];
  // 4. Derivatives
  gemlat::Calc_Spline_Coeffs_Secant(ctail(X2), ctail(Y2), M, tail(S));
  const int m = M - 1;
  Spline_Derivative(X2, Y2, m, S, D);
  Smooth(D, m, sp.smooth_iterations);
  // 5. Background points
  const int k = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
  float swing0 = -1.0e30f;
  if (m >= 3)
    for (int j = 1; j <= m - 2; ++j) swing0 = std::max(swing0, std::fabs(at(D, j) - at(D, j + 2)));
  std::vector<float> bx(1, 0.0f), by(1, 0.0f);
  int pos = 2;
  for (int a = 1; a <= k; ++a) {
    const float e = xx[1] + static_cast<float>(a) * (xx[static_cast<std::size_t>(n)] - xx[1]) / static_cast<float>(k);
    int cand = 0;
    while (pos <= n - 1 && at(xx, pos) < e) {
      if (cand == 0 || at(yy, pos) < at(yy, cand)) cand = pos;
      ++pos;
    }
    if (cand == 0) continue;
    const float d0 = at(D, 2 * cand - 2), d1 = at(D, 2 * cand - 1), d2 = at(D, 2 * cand);
    if (sp.bkg_threshold * swing0 > std::max({d0, d1, d2}) - std::min({d0, d1, d2})) {
      bx.push_back(at(xx, cand));
      by.push_back((at(yy, cand - 1) + at(yy, cand) + at(yy, cand + 1)) / 3.0f);
    }
  }
  const int nbg = static_cast<int>(bx.size()) - 1;
  if (nbg < 2) return Fail(result, too_low);
  if (mode == "background") {
    std::string text = Header(pr, "! position      background_value");
    for (int i = 1; i <= nbg; ++i) text += fortio::Format("(2F15.5)", at(bx, i), at(by, i)) + "\n";
    if (!osys::Write_File_Atomically(Path(folder, "background.xy"), text))
      return Fail(result, " Problem opening the 'background.xy' file");
    result.count = nbg;
    result.positions.assign(bx.begin() + 1, bx.end());
    result.intensities.assign(by.begin() + 1, by.end());
    return;
  }
  // 8. Peaks
  Smooth(S, m, sp.smooth_iterations);
  std::vector<float> P, I;
  int npk = 0;
  Find_Derivative_Peaks(X2, Y2, D, S, m, bx, nbg, P, I, npk);
  if (npk == 0) return Fail(result, " ! No peak detected ! ");
  // 9. Background under each peak
  std::vector<float> bc(static_cast<std::size_t>(nbg) + 1, 0.0f), B(static_cast<std::size_t>(npk) + 1, -1.0f);
  gemlat::Calc_Spline_Coeffs_Secant(ctail(bx), ctail(by), nbg, tail(bc));
  for (int i = 1; i <= npk; ++i)
    if (at(P, i) > bx[1]) at(B, i) = Spline_At(bx, by, bc, nbg, at(P, i));
  // 10. Height test
  std::vector<float> P1(1), I1(1), B1(1);
  for (int i = 1; i <= npk; ++i) {
    if (at(B, i) < 0) continue;
    int j = 4;
    if (m >= 6) j = First_Above(X2, 4, m - 1, at(P, i), m - 1);
    const float level = at(B, i) * (1.0f + sp.peak_threshold);
    bool keep = true;
    for (int q = j - 3; q <= j + 1; ++q)
      if (!(at(Y2, q) > level)) keep = false;
    if (keep) {
      P1.push_back(at(P, i));
      I1.push_back(at(I, i));
      B1.push_back(at(B, i));
    }
  }
  npk = static_cast<int>(P1.size()) - 1;
  // 11. K-alpha2 partners, read as 2theta positions: only in that x-space.
  if (sp.peak_type != 1 && npk >= 2) {
    if (xspace != "2theta") {
      peaks_note = " K-alpha2 partners are removed only in 2theta: all peaks are kept";
    } else {
      const float r = sp.peak_type == 2 ? 1.0025f : sp.peak_type == 3 ? 1.006f : 1.0022f;
      // The first peak always stays; each later one is compared with the one before it in
      // the list as it stood, dropped or not.
      std::vector<float> P2 = {0.0f, P1[1]}, I2 = {0.0f, I1[1]}, B2 = {0.0f, B1[1]};
      for (int i = 2; i <= npk; ++i) {
        const float ratio = gemlat::Sind_sp(at(P1, i) / 2) / gemlat::Sind_sp(at(P1, i - 1) / 2);
        const float net = (at(I1, i) - at(B1, i)) / (at(I1, i - 1) - at(B1, i - 1));
        if (std::fabs(ratio - r) < 0.005f && std::fabs(net - 0.5f) < 0.2f) continue;
        P2.push_back(at(P1, i));
        I2.push_back(at(I1, i));
        B2.push_back(at(B1, i));
      }
      P1.swap(P2);
      I1.swap(I2);
      B1.swap(B2);
      npk = static_cast<int>(P1.size()) - 1;
    }
  }
  if (npk == 0) return;
  std::string text = Header(pr, "! peak_position   peak_intensity   background");
  for (int i = 1; i <= npk; ++i) text += fortio::Format("(3F15.5)", at(P1, i), at(I1, i), at(B1, i)) + "\n";
  if (!osys::Write_File_Atomically(Path(folder, "peak.aps"), text))
    return Fail(result, " Problem opening the 'peak.aps' file: please check the file properties. ");
  result.count = npk;
  result.positions.assign(P1.begin() + 1, P1.end());
  result.intensities.assign(I1.begin() + 1, I1.end());
  result.backgrounds.assign(B1.begin() + 1, B1.end());
}

}  // namespace grafel
