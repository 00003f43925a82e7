// The Levenberg-Marquardt core with an analytic Jacobian (the MINPACK LMDER scheme in
// single precision): Lmder, the parameter search Lmpar and the pivoted QR factorisation
// Qrfac. Matrices are m x n (row i, column j, counted from 0); vectors are views.
#pragma once

#include <span>

#include "lib/math/math_types.h"
#include "lib/optim/lsq_types.h"

namespace gemlat {

void Lmder(const LM_Der_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec,
           Matrix<float>& fjac, float ftol, float xtol, float gtol, int maxfev, int mode, float factor,
           int nprint, int& info, int& nfev, int& njev, std::span<int> ipvt);

// ipvt receives 1-based column numbers.
void Qrfac(int m, int n, Matrix<float>& a, bool pivot, std::span<int> ipvt, std::span<float> rdiag,
           std::span<float> acnorm);

void Lmpar(int n, Matrix<float>& r, std::span<const int> ipvt, std::span<const float> diag,
           std::span<const float> qtb, float delta, float& par, std::span<float> x, std::span<float> sdiag);

}  // namespace gemlat
