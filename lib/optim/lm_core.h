// The Levenberg-Marquardt core with an analytic Jacobian (the MINPACK LMDER scheme in
// single precision): Lmder, the parameter search Lmpar and the pivoted QR factorisation
// Qrfac. Matrices are m x n (row i, column j, counted from 0); vectors are views.
#pragma once

#include <functional>
#include <span>

#include "lib/math/math_types.h"
#include "lib/optim/lsq_types.h"

namespace gemlat {

void Lmder(const LM_Der_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec,
           Matrix<float>& fjac, float ftol, float xtol, float gtol, int maxfev, int mode, float factor,
           int nprint, int& info, int& nfev, int& njev, std::span<int> ipvt);

// The caller's model for the difference fits: (m, n, x, fvec, iflag); iflag 1 and 2 ask
// for residuals at x (2: a displaced point, fvec a work vector), 0 for a progress report.
using LM_Dif_Model = std::function<void(int m, int n, std::span<float> x, std::span<float> fvec, int& iflag)>;

// Forward-difference Jacobian at x (fvec the residuals there); x is displaced one component
// at a time and put back.
void Fdjac2(const LM_Dif_Model& fcn, int m, int n, std::span<float> x, std::span<const float> fvec,
            Matrix<float>& fjac, int& iflag, float epsfcn);

// The core with a forward-difference Jacobian; nfev counts every model call.
void Lmdif(const LM_Dif_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec, float ftol, float xtol,
           float gtol, int maxfev, float epsfcn, int mode, float factor, int nprint, int& info, int& nfev,
           Matrix<float>& fjac, std::span<int> ipvt);

// The short entries: tolerance only (info 8 reported as 4).
void Lmder1(const LM_Der_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec, Matrix<float>& fjac,
            float tol, int nprint, int& info, std::span<int> ipvt);
void Lmdif1(const LM_Dif_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec, float tol, int nprint,
            int& info, std::span<int> ipvt);

// ipvt receives 1-based column numbers.
void Qrfac(int m, int n, Matrix<float>& a, bool pivot, std::span<int> ipvt, std::span<float> rdiag,
           std::span<float> acnorm);

// The least-squares solution with a diagonal term D of an already factorised matrix
// (R, pivots, Q^T b): Givens rotations eliminate D; sdiag receives the diagonal of S.
void Qrsolv(int n, Matrix<float>& r, std::span<const int> ipvt, std::span<const float> diag,
            std::span<const float> qtb, std::span<float> x, std::span<float> sdiag);

void Lmpar(int n, Matrix<float>& r, std::span<const int> ipvt, std::span<const float> diag,
           std::span<const float> qtb, float delta, float& par, std::span<float> x, std::span<float> sdiag);

}  // namespace gemlat
