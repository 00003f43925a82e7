#include "refine/profile/background_derivatives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rivano {

void Point_List_Derivatives(const Background_Model& m, std::span<const float> txv, int i,
                            std::span<float> d) {
  std::fill(d.begin(), d.end(), 0.0f);
  const int npts = static_cast<int>(txv.size());
  const int n = std::min({m.Nba, static_cast<int>(m.positions.size()), static_cast<int>(d.size())});
  if (n < 1 || i < 1 || i > npts) return;
  const std::span<const float> p = m.positions.first(static_cast<std::size_t>(n));
  auto put = [&d, n](int k, float w) {   // k 1-based; the closing point at xmax is height n
    d[static_cast<std::size_t>(std::min(k, n) - 1)] += w;
  };
  // The points up to the one nearest the first position take the first height.
  int c = 1;
  if (p[0] >= m.Xmin) {
    if (m.Constant_Step && m.Step > 0.0f) {
      const double v = static_cast<double>(p[0] - m.Xmin) / m.Step + 1.5;
      c = v >= npts ? npts : std::max(1, static_cast<int>(v));
    } else {
      c = std::max(1, static_cast<int>(std::upper_bound(txv.begin(), txv.end(), p[0]) - txv.begin()));
    }
    if (i < c) {
      put(1, 1.0f);
      return;
    }
  }
  // The positions closed by xmax when the last one is not beyond it (taken in place: this
  // runs for every point of every cycle).
  const bool closed = p[static_cast<std::size_t>(n - 1)] <= m.Xmax;
  const int nl = n + (closed ? 1 : 0);
  auto pl = [&](int j) { return j < n ? p[static_cast<std::size_t>(j)] : m.Xmax; };   // 0-based
  const float x = txv[static_cast<std::size_t>(i - 1)];
  if (nl < 2 || x >= pl(nl - 1)) {
    put(nl < 2 ? 1 : n, 1.0f);
    return;
  }
  // The first position above x closes the point's interval: k - 1 (0-based) is the first
  // index from 1 on whose position exceeds x.
  int lo = 1, hi = nl;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (x < pl(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  const int k = lo + 1;
  const float pk = pl(k - 1), pk1 = pl(k - 2);
  if (std::abs(pk - pk1) <= 1.0e-4f) {
    put(k - 1, 1.0f);
    return;
  }
  const float w = (x - pk1) / (pk - pk1);
  put(k - 1, 1.0f - w);
  put(k, w);
}

Transformed_Background_Derivatives Transformed_Background_Derivative(const Point_Background& p,
                                                                     std::span<const float> txv,
                                                                     std::span<const float> bk, int i) {
  Transformed_Background_Derivatives r;
  const int n = static_cast<int>(std::min(txv.size(), bk.size()));
  if (!p.Transformed || i < 1 || i > n) return r;
  const float x = txv[static_cast<std::size_t>(i - 1)];
  const float xp = (1.0f + p.c) * x + p.d;
  float l = 1.0f, dl = 0.0f;
  if (p.Constant_Step) {
    if (p.Step != 0.0f) {
      l = 1.0f + (xp - p.Thmin) / p.Step;
      dl = 1.0f / p.Step;
    }
  } else if (i >= 2 && x != p.Thmin) {
    l = 1.0f + static_cast<float>(i - 1) * (xp - p.Thmin) / (x - p.Thmin);
    dl = static_cast<float>(i - 1) / (x - p.Thmin);
  }
  const float lr = std::round(l);
  if (std::abs(l - lr) < 1.0e-4f) l = lr;
  float v = bk[0], slope = 0.0f;
  if (n >= 2) {
    // The interval Get_Background_At_Point interpolates in: never past the last point.
    const float lc = std::clamp(l, -1.0f, static_cast<float>(n));
    int u = static_cast<int>(lc);
    if (u > n - 1) u = n - 1;
    if (u <= 0) u = 1;
    const float b0 = bk[static_cast<std::size_t>(u - 1)], b1 = bk[static_cast<std::size_t>(u)];
    v = b0 + (b1 - b0) * (l - static_cast<float>(u));
    slope = (b1 - b0) * dl;
  }
  r.da = v;
  r.db = 1.0f;
  r.dc = p.a * slope * x;
  r.dd = p.a * slope;
  return r;
}

}  // namespace rivano
