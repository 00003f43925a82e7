// The density-map peak search, a Levenberg-Marquardt peak fit and two pattern readers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/maps/density_maps.h"
#include "lib/maps/isosurface.h"
#include "lib/optim/lm_fits.h"
#include "lib/patterns/diffraction_patterns.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"

namespace {

using namespace gemlat;

// A 128^3 map of P 21/c with 60 Gaussian atoms and their symmetry images.
Array3<float> P21c_Map(const Space_Group_Type& spg) {
  const int n = 128;
  Array3<float> rho(n, n, n, 0.0f);
  unsigned s = 12345;
  auto rnd = [&] {
    // The unsigned product wraps without error, and the fixed seed gives the same map in each run.
    // Sixteen bits divided by 65536 give a value from 0 to just below 1.
    s = s * 1103515245u + 12345u;
    return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int a = 0; a < 60; ++a) {
    // Braces evaluate their items from left to right, so the order of the random draws is fixed.
    // The factor 0.25 keeps y in the first quarter of the cell; the symmetry images fill the rest.
    const Vec3f x = {rnd(), rnd() * 0.25f, rnd()};
    const float h = 2.0f + 10.0f * rnd();
    for (int op = 0; op < spg.Multiplicity; ++op) {
      const Sym_Oper_Type& o = spg.Operators[op];
      Vec3f y{};
      for (int i = 0; i < 3; ++i) {
        y[i] = o.Tr[i];
        for (int j = 0; j < 3; ++j) y[i] += static_cast<float>(o.Rot[i][j]) * x[j];
        // Brings the image back into the cell: -0.2 becomes 0.8.
        y[i] -= std::floor(y[i]);
      }
      const int ci = static_cast<int>(y[0] * n), cj = static_cast<int>(y[1] * n), ck = static_cast<int>(y[2] * n);
      for (int di = -4; di <= 4; ++di)
        for (int dj = -4; dj <= 4; ++dj)
          for (int dk = -4; dk <= 4; ++dk) {
            // The distance uses the unwrapped grid index, so an atom near a cell face keeps its
            // shape across it; only the storage index below is wrapped. The 100 is the square of
            // the 10 A cell edge, with the axes taken as perpendicular.
            const float gx = (ci + di) / float(n) - y[0], gy = (cj + dj) / float(n) - y[1], gz = (ck + dk) / float(n) - y[2];
            const float d2 = (gx * gx + gy * gy + gz * gz) * 100.0f;
            // In C++ the remainder of a negative number is negative, hence the added n: index -3
            // becomes 125, and 130 becomes 2. Overlapping atoms add up.
            rho(((ci + di) % n + n) % n, ((cj + dj) % n + n) % n, ((ck + dk) % n + n) % n) += h * std::exp(-d2 / 0.18f);
          }
    }
  }
  return rho;
}

void BM_Peak_Search_128_P21c(benchmark::State& state) {
  Space_Group_Type spg;
  Set_SpaceGroup("P 21/c", spg);
  Cell_Type cell;
  Set_Cell_From_Params({10, 10, 10}, {90, 100, 90}, cell);
  const Array3<float> rho = P21c_Map(spg);
  Matrix<float> peaks(5, 50);
  for (auto _ : state) {
    // Set anew in each pass, to match the 50 columns of peaks.
    int n = 50;
    Search_Rho_Peaks(rho, spg, cell, n, peaks);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Peak_Search_128_P21c)->Unit(benchmark::kMillisecond);

// Six pseudo-Voigt peaks (position, height, width each) on 5000 points.
float Pv(float x, float p, float h, float w, float& dp, float& dh, float& dw) {
  // w is the full width at half height of both parts: at t = 0.5 the Gaussian and the Lorentzian
  // are each 0.5, so the result is h / 2 whatever eta is.
  const float eta = 0.5f, t = (x - p) / w, t2 = t * t;
  // The Gaussian part is 0 to single precision beyond 5 widths (the model skips its tail).
  const float g = t2 < 25.0f ? std::exp(-0.6931472f * 4.0f * t2) : 0.0f, l = 1.0f / (1.0f + 4.0f * t2);
  const float f = eta * l + (1.0f - eta) * g;
  // Derivative of the shape by t. The chain rule then gives the other two, with dt/dp = -1/w and
  // dt/dw = -t/w; the height enters linearly, so its derivative is the shape itself.
  const float dfdt = eta * (-8.0f * t * l * l) + (1.0f - eta) * (-8.0f * 0.6931472f * t * g);
  dh = f;
  dp = h * dfdt * (-1.0f / w);
  dw = h * dfdt * (-t / w);
  return h * f;
}

void BM_LM_Der_Six_PseudoVoigt(benchmark::State& state) {
  const int m = 5000, np = 18;
  std::vector<float> x(m), y(m);
  const float truth[6][3] = {{10, 100, 0.3f}, {20, 80, 0.35f}, {30, 120, 0.4f}, {40, 60, 0.3f}, {50, 90, 0.5f}, {60, 70, 0.45f}};
  // The data are the model itself with the true values, without noise, over x from 5 to just below
  // 65. The constant 5 is also fixed in the fitted model, so it is not one of the 18 parameters.
  for (int i = 0; i < m; ++i) {
    x[i] = 5.0f + 60.0f * i / m;
    float s = 5.0f, a, b, c;
    for (const auto& pk : truth) s += Pv(x[i], pk[0], pk[1], pk[2], a, b, c);
    y[i] = s;
  }
  // With iflag 1 the model fills the residuals, with 2 their derivatives. As a residual is y - s,
  // the derivatives of s are stored with a minus sign. Peak k owns columns 3k to 3k + 2, the same
  // layout as the parameter vector.
  LM_Der_Model model = [&](int mm, int, std::span<float> p, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < mm; ++i) {
      float s = 5.0f;
      for (int k = 0; k < 6; ++k) {
        float dp, dh, dw;
        s += Pv(x[i], p[3 * k], p[3 * k + 1], p[3 * k + 2], dp, dh, dw);
        if (iflag == 2) {
          j(i, 3 * k) = -dp;
          j(i, 3 * k + 1) = -dh;
          j(i, 3 * k + 2) = -dw;
        }
      }
      if (iflag == 1) f[i] = y[i] - s;
    }
  };
  for (auto _ : state) {
    LSQ_State_Vector_Type vs;
    vs.np = np;
    // Each pass starts from the same displaced values; the first peak begins at 10.05, 90 and 0.33
    // instead of 10, 100 and 0.3.
    for (int k = 0; k < 6; ++k) {
      vs.par_value[3 * k] = truth[k][0] + 0.05f;
      vs.par_value[3 * k + 1] = truth[k][1] * 0.9f;
      vs.par_value[3 * k + 2] = truth[k][2] * 1.1f;
    }
    // All 18 parameters get the code 1, in step with nfree = np.
    for (int k = 0; k < np; ++k) vs.par_code[k] = 1;
    LSQ_Conditions_Type c;
    c.nfree = np;
    c.ncyc = 200;
    c.tol = 1e-5f;
    float chi2 = 0;
    std::string msg(256, ' ');
    Levenberg_Marquardt_Der(model, m, c, vs, chi2, false, msg);
    benchmark::DoNotOptimize(chi2);
  }
}
BENCHMARK(BM_LM_Der_Six_PseudoVoigt)->Unit(benchmark::kMillisecond);

void BM_Read_XYSigma_100k(benchmark::State& state) {
  const std::string path = "/tmp/bench_xysigma_100k.xys";
  {
    // The inner block closes the stream, so the file is fully written before the first timed read.
    std::ofstream f(path);
    f << "XYDATA\nTITLE bench\nCOND\nFILE\nTEMP 300\nINTER 1 1 0 0\n";
    std::string text;
    for (int i = 0; i < 100000; ++i) {
      text += fortio::Format("(3F14.5)", 5.0f + 0.001f * i, 1000.0f + (i % 977), 30.0f + (i % 13));
      text += '\n';
    }
    f << text;
  }
  for (auto _ : state) {
    Diffraction_Pattern_Type p;
    Read_Diffraction_Pattern(path, p, "XYSIGMA");
    benchmark::DoNotOptimize(p.npts);
  }
}
BENCHMARK(BM_Read_XYSigma_100k)->Unit(benchmark::kMillisecond);

void BM_Read_Empyrean_Xrdml(benchmark::State& state) {
  // The path is built from the source folder fixed at compile time, so the data file must still be
  // there when the program runs.
  const std::string path = std::string(RVS_SOURCE_DIR) + "/lib/patterns/tests/data/empyrean.xrdml";
  for (auto _ : state) {
    Diffraction_Pattern_Type p;
    Read_Diffraction_Pattern(path, p, "PANALYTICAL");
    benchmark::DoNotOptimize(p.npts);
  }
}
BENCHMARK(BM_Read_Empyrean_Xrdml)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_Isosurface_128(benchmark::State& state) {
  const int n = 128;
  gemlat::Array3<float> rho(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        rho(i, j, k) = std::cos(6.2831853f * i / n) + std::cos(6.2831853f * j / n) + std::cos(6.2831853f * k / n);
  gemlat::Matrix<float> pts(4, gemlat::Max_Points);
  // One count for the single level passed in the call; both lengths must agree with the argument
  // 1.
  std::array<int, 1> np{};
  const float level = 1.5f;
  // Argument 0 measures polygons, argument 1 triangles.
  const char* mode = state.range(0) ? "TRIANGLES" : "POLYGONS";
  for (auto _ : state) {
    gemlat::Calc_Isosurface_Mesh(rho, {n, n, n}, 1, std::span<const float>(&level, 1), mode, np, pts);
    benchmark::DoNotOptimize(np[0]);
  }
  state.counters["points"] = np[0];
}
BENCHMARK(BM_Isosurface_128)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
