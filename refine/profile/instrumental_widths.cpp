/*
 * Turns a pattern's resolution data into the instrumental terms of one reflection, from
 * polynomials or by linear interpolation in tables. Calc_Instrumental_Widths switches on Res and
 * overwrites just the terms its branch yields, so the caller must set the others beforehand. Table
 * reads go through Interval, which finds the row, and Value_At, which reads a column there; a
 * failed read leaves its term as it was.
 */
#include "refine/profile/instrumental_widths.h"

#include "refine/profile/peak_shapes.h"

#include <algorithm>
#include <cmath>

namespace rivano {

namespace {

// The interval of x on X: -1 below the first row, n-1 at or beyond the last, -2 when none.
int Interval(const std::vector<float>& X, float x) {
  const int n = static_cast<int>(X.size());
  if (n == 0 || std::isnan(x)) return -2;
  if (x < X[0]) return -1;
  // Taking the last row here means that a row found by the loop has a successor, which Value_At
  // reads. A one-row table acts as a constant.
  if (x >= X[static_cast<std::size_t>(n - 1)]) return n - 1;
  for (int i = 0; i + 1 < n; ++i)
    if (X[static_cast<std::size_t>(i)] <= x && x < X[static_cast<std::size_t>(i + 1)]) return i;
  return -2;
}

bool Value_At(const std::vector<float>& X, const std::vector<float>& c, int i, float x, float& v) {
  const int n = static_cast<int>(X.size());
  if (i == -2 || c.size() < X.size()) return false;
  if (i == -1) {
    v = c[0];
  } else if (i == n - 1) {
    v = c[static_cast<std::size_t>(n - 1)];
  } else {
    const std::size_t a = static_cast<std::size_t>(i);
    // Interval guarantees X[a] <= x < X[a + 1], so the divisor is above zero. With X = {10, 20}, c
    // = {1, 3} and x = 15, v is 1 + 2 * 5 / 10 = 2.
    v = c[a] + (c[a + 1] - c[a]) * (x - X[a]) / (X[a + 1] - X[a]);
  }
  return true;
}

}  // namespace

bool Resolution_Lookup(const std::vector<float>& X, const std::vector<float>& c, float x, float& v) {
  return Value_At(X, c, Interval(X, x), x, v);
}

bool Calc_Instrumental_Widths(const Resolution_Data& r, int k, float x, float a5, float a6, float a7,
                              Instrumental_Terms& t, std::string* warning) {
  const auto& p = r.UVWXYZ[k == 2 ? 1 : 0];
  const float U = p[0], V = p[1], W = p[2], X = p[3], Y = p[4], Z = p[5];
  bool clean = true;
  // Each call replaces the text, so when both the width and the mixing parameter are mended the
  // caller reads just the second message.
  auto warn = [&](const std::string& text) {
    clean = false;
    if (warning) *warning = " => " + text + " (resolution file " + r.File_Name + ")";
  };
  switch (r.Res) {
    case 1:
      t.GGI = U * a5 + V * a6 + W;
      t.CCI = X * a6 + Y / a7 + Z;
      break;
    case 2:
      t.GGI = U * a5 + V * a6 + W;
      t.CCI = (X * x + Y) * x + Z;
      break;
    case 3:
      t.GGI = (U * x + V) * x + W;
      t.CCI = (X * x + Y) * x + Z;
      break;
    case -1: {
      float H2 = U * a5 + V * a6 + W;
      // The negated test also catches NaN, which would otherwise reach the square root.
      if (!(H2 >= 0)) {
        warn("Negative squared instrumental width: zero width used");
        H2 = 0;
      }
      float eta = Y * x + X;
      if (eta > 1 || eta < 0) {
        warn("Instrumental mixing parameter outside 0..1: limited");
        eta = eta > 1 ? 1.0f : 0.0f;
      }
      float HG, HL;
      Calc_Gauss_Lorentz_Fwhm(std::sqrt(H2), eta, HG, HL);
      t.GGI = HG * HG;
      t.CCI = HL;
      break;
    }
    case 4:
    case 8: {
      const int i = Interval(r.Res_Tab_X, x);
      float g, l;
      // The G column is squared here to give GGI, whereas Interpolate_Resolution_Table stores its
      // G column unchanged.
      if (Value_At(r.Res_Tab_X, r.Res_Tab_G, i, x, g)) t.GGI = g * g;
      if (Value_At(r.Res_Tab_X, r.Res_Tab_L, i, x, l)) t.CCI = l;
      if (r.Res == 8) {
        float s, d;
        if (Value_At(r.Res_Tab_X, r.Res_Tab_SL, i, x, s)) t.SL_I = s;
        if (Value_At(r.Res_Tab_X, r.Res_Tab_DL, i, x, d)) t.DL_I = d;
      }
      // Returning here keeps the interpolated SL_I and DL_I from being overwritten by the
      // first-row constants below.
      return clean;
    }
    default:
      return clean;
  }
  if (r.Res_Has_Asym && !r.Res_Tab_SL.empty() && !r.Res_Tab_DL.empty()) {
    t.SL_I = r.Res_Tab_SL[0];
    t.DL_I = r.Res_Tab_DL[0];
  }
  return clean;
}

void Interpolate_Resolution_Table(const Resolution_Data& r, float d, Instrumental_Terms& t) {
  float v;
  if (r.Res_List_SigGam) {
    if (Resolution_Lookup(r.Res_Tab_X, r.Res_Tab_G, d, v)) t.GGI = v;
    if (Resolution_Lookup(r.Res_Tab_X, r.Res_Tab_L, d, v)) t.CCI = v;
  }
  if (r.Res_List_AlfBet) {
    if (Resolution_Lookup(r.Res_Tab_X, r.Res_Tab_Alpha, d, v)) t.ALFI = v;
    if (Resolution_Lookup(r.Res_Tab_X, r.Res_Tab_Beta, d, v)) t.BETI = v;
  }
  // The shift travels in SL_I, the field that holds an asymmetry term in Calc_Instrumental_Widths.
  if (r.Res_List_Shift && Resolution_Lookup(r.Res_Tab_X, r.Res_Tab_Shift, d, v)) t.SL_I = v;
}

}  // namespace rivano
