// Background_Models: the background of a powder pattern recomputed from its current
// coefficients at the start of every cycle (point list, polynomial around a reference
// position, Chebyshev and cosine Fourier series, Debye-like terms, user-given profiles), the
// two per-pattern flags that tell the cycle whether and how the background is refined, and
// the derivatives of the background at a point with respect to its coefficients.
#pragma once

#include <span>

namespace rivano {

// What the background step reads of one pattern. b holds b(1..300) at b[0..299] (missing
// entries count as 0); positions the point-list abscissae p(1..); profiles the user-given
// curves, curve k (1-based) at point i (1-based) at profiles[(k - 1) * npts + i - 1].
struct Background_Model {
  int Nba = 0;                 // size of the background code
  int Nba_Sign = 1;            // -1 when the code was written negative
  bool Refined_Points = false; // a height of the point list has a refinement code
  std::span<const float> b;
  std::span<const float> positions;
  float Bkpos = 40.0f;
  float Xmin = 0.0f, Step = 0.0f, Xmax = 0.0f;
  bool Constant_Step = false;
  int Uni = 0;                 // 0 2theta, 1 time of flight, 2 energy, 3 Q, 4 S
  float Lambda = 0.0f;         // first wavelength (2theta patterns)
  float Conversion = 0.0f;     // x = C d (time of flight), x d = C (energy)
  int Corrections = 0;         // additional-corrections code: 2 or 3 adds the profiles
  int Profile_Count = 0;
  std::span<const float> profiles;
  int Job = 0;                 // sign-free values below 2: a measured pattern
  float Max_Observed = 0.0f;
};

// The flags set once per run: recompute (the background depends on refined values) and
// table (the background code is 1 written positive).
void Set_Background_Flags(const Background_Model& m, bool& recompute, bool& table);

// Fills bk(1..npts) (npts = txv.size()) from the model; for a measured pattern every element
// of bk (all of it, beyond npts too) below 0 or above the largest observed count becomes 0.
void Compute_Background(const Background_Model& m, std::span<const float> txv,
                        std::span<float> bk);

// Derivatives at the abscissa x of the series background with respect to b(1..300) (d[k - 1]
// for b(k); d must hold 300 entries; entries of no term are 0): polynomial, Chebyshev,
// Fourier and the Debye-like terms (amplitudes and distances). point is the 1-based index of
// x for the user-given profiles (0: none). The point list is not covered (its derivatives
// are the interpolation weights of the point's interval).
void Background_Coefficient_Derivatives(const Background_Model& m, float x, int point,
                                        int npts, std::span<float> d);

}  // namespace rivano
