#include "refine/profile/width_derivatives.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "lib/peaks/axial_peak_shapes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

// A reflection of a model whose widths, position and asymmetry depend on the parameters
// below the way the stored reflection derivatives describe them:
//   HG^2 = U tan^2 + W + GauSiz g + (1 - xi)^2 Hs^2 tan^2,  Hs^2 = s0 + S r,
//   HL = X tan + Y / cos + xi Hs tan,  T = T0 + Zero + c Cell,
//   A = 1 - Asy1 Fa(z) / tan,  y = Scale I Omega A.
enum P { Scale, U, W, GauSiz, Strain, Xi, X, Y, Zero, Cell, SL, DL, Asy1, NP };
constexpr float kT0 = 30.0f, kTan = 0.26794919f /* tan 15 */, kCos = 0.96592583f;
constexpr float kG = 0.3f, kS0 = 0.002f, kR = 0.8f, kC = 1.7f, kI = 250.0f;

struct Eval {
  double y;
  Width_Point p;
};

Eval Evaluate(const std::array<double, NP>& q, float x) {
  const float hs2 = static_cast<float>(kS0 + q[Strain] * kR), hs = std::sqrt(hs2);
  const float xi = static_cast<float>(q[Xi]);
  const float hg2 = static_cast<float>(q[U] * kTan * kTan + q[W] + q[GauSiz] * kG) +
                    (1 - xi) * (1 - xi) * hs2 * kTan * kTan;
  const float HG = std::sqrt(hg2);
  const float HL = static_cast<float>(q[X] * kTan + q[Y] / kCos) + xi * hs * kTan;
  const float T = static_cast<float>(kT0 + q[Zero] + kC * q[Cell]);
  float H, eta;
  Calc_TCH_Fwhm_Eta(HG, HL, H, eta);
  auto& w = Peak_Shapes().Profile_Work;
  w.Fwhm = H;
  w.Delta = x - T;
  w.Asym_Flag = true;
  float om;
  gemlat::Calc_PV_Axial_Asymmetry(eta, H, static_cast<float>(q[SL]), static_cast<float>(q[DL]), x, T,
                                  w.dOm_dT, w.dOm_dH, w.dOm_dEta, w.dOm_dSL, w.dOm_dDL, om, true,
                                  false);
  float Fa, Fb;
  Calc_Asymmetry_Functions((x - T) / H, Fa, Fb);
  const float A = 1.0f - static_cast<float>(q[Asy1]) * Fa / kTan;
  Eval e;
  e.y = q[Scale] * kI * static_cast<double>(om) * A;
  const float dam = Asymmetry_Sum_Slope((x - T) / H, static_cast<float>(q[Asy1]), 0, 0, 0, kTan, 0);
  e.p = Width_Point{HG, HL, hs, kTan, xi, static_cast<float>(e.y), om, Fa, Fb, A, dam};
  return e;
}

TEST(WidthDerivatives, AxialTchFactorsMatchCentralDifferencesOfTheCount) {
  Reset_Peak_Shapes();
  std::array<double, NP> q{};
  q[Scale] = 2.0;
  q[U] = 0.4;
  q[W] = 0.01;
  q[GauSiz] = 0.02;
  q[Strain] = 0.004;
  q[Xi] = 0.3;
  q[X] = 0.05;
  q[Y] = 0.03;
  q[Zero] = 0.0;
  q[Cell] = 0.0;
  q[SL] = 0.03;
  q[DL] = 0.012;
  q[Asy1] = 0.0;
  const std::array<Width_Factor, NP> classes = {
      Width_Factor::Intensity, Width_Factor::Gauss_Width, Width_Factor::Gauss_Width,
      Width_Factor::Gauss_Width, Width_Factor::Strain, Width_Factor::Xi, Width_Factor::X_Tan,
      Width_Factor::Lorentz, Width_Factor::Position, Width_Factor::Cell, Width_Factor::Asym_SL,
      Width_Factor::Asym_DL, Width_Factor::Asym_Fa};
  const double steps[NP] = {1e-3, 1e-3, 1e-4, 1e-3, 1e-4, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3, 1e-3};
  // With the Berar-Baldinozzi correction on, A moves with the width and the position through
  // z = Delta/H: the factors carry that term too.
  for (double asy : {0.0, 0.08}) {
  for (float x : {29.55f, 29.8f, 29.93f, 30.06f, 30.2f}) {
    SCOPED_TRACE(::testing::Message() << "x " << x << " Asy1 " << asy);
    q[Asy1] = asy;
    const Eval e = Evaluate(q, x);
    const float hs = e.p.Hs;
    const std::array<float, NP> dersto = {
        static_cast<float>(1.0 / q[Scale]), kTan * kTan, 1.0f, kG, 0.5f * kTan * kR, kTan * hs,
        1.0f, 1.0f / kCos, 1.0f, 2.0f * kC, 1.0f, 1.0f, -1.0f / kTan};
    std::array<float, NP> deriv{};
    Calc_Width_Derivatives(classes, dersto, e.p, deriv);
    std::array<double, NP> cd{};
    for (int k = 0; k < NP; ++k) {
      auto qp = q, qm = q;
      qp[k] += steps[k];
      qm[k] -= steps[k];
      cd[k] = (Evaluate(qp, x).y - Evaluate(qm, x).y) / (2 * steps[k]);
    }
    for (int k = 0; k < NP; ++k) {
      EXPECT_NEAR(deriv[static_cast<std::size_t>(k)], cd[k], 0.02 * std::abs(cd[k]) + 1e-3 * e.y)
          << "parameter " << k;
    }
  }
  }
}

TEST(WidthDerivatives, NothingAddedBelowTheProfileThreshold) {
  Reset_Peak_Shapes();
  auto& w = Peak_Shapes().Profile_Work;
  w.Fwhm = 0.1f;
  w.dOm_dT = 5.0f;
  w.Asym_Flag = true;
  const std::array<Width_Factor, 3> classes = {Width_Factor::Intensity, Width_Factor::Position,
                                               Width_Factor::Asym_Fa};
  const std::array<float, 3> dersto = {1.0f, 1.0f, 1.0f};
  std::array<float, 3> deriv = {0.5f, 0.5f, 0.5f};
  Width_Point p{0.08f, 0.03f, 0.0f, kTan, 0.0f, 1e-7f, 5e-7f, 0.2f, 0.1f, 1.0f};
  Calc_Width_Derivatives(classes, dersto, p, deriv);
  EXPECT_FLOAT_EQ(deriv[0], 0.5f + 1e-7f);  // the intensity keeps its factor 1
  EXPECT_EQ(deriv[1], 0.5f);
  EXPECT_EQ(deriv[2], 0.5f);
}

}  // namespace
}  // namespace rivano
