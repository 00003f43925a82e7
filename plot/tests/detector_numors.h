// Single-crystal numors of our own for the detector-image window's tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "lib/instrument/tests/numor_writer.h"

namespace detector_test {

// A single-crystal numor: an omega scan of `frames` frames over an nx x ny detector, the
// counts a flat 10 + (p mod 7) with a spot of height `peak` at (sx, sy) in frame `strong`
// (half as high in the frames beside it). Each frame has its four angles (millidegrees):
// R49 writes omega first, R12 gamma, omega, chi, phi (which its reader takes as a q-scan).
struct Numor_Spec {
  std::string instrument = "R12";
  int numor = 100;
  int nx = 128, ny = 128, frames = 3;
  int sx = 40, sy = 70, strong = 2;
  double peak = 1000;
  std::string title = "Our test crystal";
};

inline void Write_Numor(const std::string& path, const Numor_Spec& s) {
  numor_test::Numor_Writer w;
  w.R(s.numor);
  std::string a1 = s.instrument;
  a1.resize(4, ' ');
  a1 += "27-Dec-26 tester    local contact ";
  w.A(a1);
  std::string a2 = s.title;
  a2.resize(72, ' ');
  a2 += "omega";
  a2.resize(80, ' ');
  w.A(a2);
  std::vector<long long> iv(31, 0);
  iv[1] = 2;
  iv[4] = 4;
  iv[6] = s.frames;
  iv[23] = s.nx * s.ny;
  w.I(iv);
  std::vector<double> f(50, 0.0);
  f[0] = 1, f[1] = 2, f[2] = 3;                        // hkl at the start of the scan
  f[3] = 0, f[4] = 0, f[5] = 15, f[6] = 30;            // phi, chi, omega, gamma
  f[8] = 0.2, f[12] = 0.2, f[16] = 0.2;                // UB
  f[17] = 1.0;                                         // wavelength
  f[21] = 1, f[22] = 2, f[23] = 3;
  w.F(f);
  for (int k = 1; k <= s.frames; ++k) {
    w.S({k, 0, 0, 0, 0, 0});
    const double omega = 1000.0 * (15.0 + 0.2 * (k - 1));
    if (s.instrument == "R49") w.F({1000.0, 5000.0, 100.0 * k, omega, 30000.0, 0.0, 0.0});
    else w.F({1000.0, 5000.0, 100.0 * k, 30000.0, omega, 0.0, 0.0});
    const double h = k == s.strong ? s.peak : std::abs(k - s.strong) == 1 ? 0.5 * s.peak : 0.0;
    std::vector<long long> c(static_cast<std::size_t>(s.nx) * s.ny);
    for (int j = 1; j <= s.ny; ++j)
      for (int i = 1; i <= s.nx; ++i) {
        const double r2 = (i - s.sx) * (i - s.sx) + (j - s.sy) * (j - s.sy);
        const std::size_t p = static_cast<std::size_t>(j - 1) * s.nx + (i - 1);
        c[p] = 10 + static_cast<long long>((p + 1) % 7) + std::llround(h * std::exp(-r2 / 18.0));
      }
    w.I(c);
  }
  w.Save(path);
}

}  // namespace detector_test
