// The flipping ratio R = I+/I- of one reflection from its nuclear and magnetic structure
// factors FN and FM (FM with its scale factor), the magnetic interaction factor q^2, the
// polarisations p+ and p- of the two spin states and, with an extinction model, the factors
// y+, y- and y_sf; with the derivatives of R with respect to FM and to the three factors.
#pragma once

#include <array>

namespace rivano {

struct Flipping_Ratio_Input {
  float FN_re = 0, FN_im = 0, FM_re = 0, FM_im = 0;
  float Q2 = 0;                  // q^2
  float P_Plus = 1, P_Minus = 1;
  bool Extinction = false;       // Ext-Model other than 0: the factors below apply
  float Y_Plus = 1, Y_Minus = 1, Y_Sf = 1;
  std::array<float, 6> B{};      // d y(+, -, sf) / d FM (re, im), from the extinction
};

struct Flipping_Ratio_Result {
  double R = 1, I_Plus = 0, I_Minus = 0;
  double dR_dFM_re = 0, dR_dFM_im = 0;         // the dependence of y on FM included
  double dR_dY_Plus = 0, dR_dY_Minus = 0, dR_dY_Sf = 0;
};

// Without extinction I+- = |FN|^2 + q^2 |FM|^2 +- 2 p+- q^2 Re(FN* FM); with it
// I+- = c+-(|FN|^2 + q^4 |FM|^2) + 2 q^2 d+- Re + y_sf q^2 (1 - q^2) |FM|^2, c and d the
// mixtures of y+ and y- that the polarisations make. I- of 0 gives R = 1 and no derivatives.
Flipping_Ratio_Result Calc_Flipping_Ratio(const Flipping_Ratio_Input& in);

}  // namespace rivano
