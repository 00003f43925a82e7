/*
 * Evaluates a polynomial times an exponential at each r that e has room for: the coefficients are
 * computed once, then one pass over the terms gives both envelope and derivative.
 */
#include "tools/pairan/size_envelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pairan {

void Size_Envelope(std::span<const float> r, float d, int n, std::span<float> e,
                   std::span<float> de) {
  std::fill(e.begin(), e.end(), 0.0f);
  std::fill(de.begin(), de.end(), 0.0f);
  if (n <= 2 || d <= 0.0f) return;
  std::vector<float> c(static_cast<std::size_t>(n - 1));
  const float fn = static_cast<float>(n);
  for (int i = 0; i <= n - 2; ++i) {
    const float fi = static_cast<float>(i);
    // For n = 3 this gives c_0 = 1 and c_1 = 0.5.
    c[static_cast<std::size_t>(i)] =
        1.0f - (fi / fn) * (1.5f - 0.5f * (fi - 1.0f) * (fi - 2.0f) /
                                       ((fn - 1.0f) * (fn - 2.0f)));
  }
  const std::size_t m = std::min(r.size(), e.size());
  for (std::size_t k = 0; k < m; ++k) {
    const float x = r[k] / d;
    float p = 0.0f, xp = 0.0f, fact = 1.0f, xi = 1.0f;
    for (int i = 0; i <= n - 2; ++i) {
      if (i > 0) {
        xi *= x;
        // The term is c_i x^i / (i-1)!, so xp sums to x P'(x), which dE/dD needs because dx/dD =
        // -x / d.
        xp += c[static_cast<std::size_t>(i)] * xi / fact;   // fact is (i-1)! here
        fact *= static_cast<float>(i);
      }
      p += c[static_cast<std::size_t>(i)] * xi / fact;
    }
    const float ex = std::exp(-x);
    e[k] = p * ex;
    if (k < de.size()) de[k] = (x * e[k] - xp * ex) / d;
  }
}

}  // namespace pairan
