// Levenberg-Marquardt core with an analytic Jacobian, single precision.
#include "lib/optim/lm_core.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace {

float Norm(std::span<const float> v) { return Euclidean_Norm(static_cast<int>(v.size()), v); }

}  // namespace

// Householder QR of a, with column pivoting on request. On return the part of a above the diagonal
// is R, the part on and below it holds the reflection vectors, and the diagonal of R is in rdiag,
// so a caller must combine the two. ipvt counts columns from 1, and acnorm keeps the norms in the
// original column order.
void Qrfac(int m, int n, Matrix<float>& a, bool pivot, std::span<int> ipvt, std::span<float> rdiag,
           std::span<float> acnorm) {
  // The columns are worked on contiguously (a column-major copy) and put back at the end.
  std::vector<float> col(static_cast<std::size_t>(m) * n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) col[static_cast<std::size_t>(j) * m + i] = a(i, j);
  auto c = [&](int j) { return col.data() + static_cast<std::size_t>(j) * m; };
  auto norm_from = [&](int j, int from) { return Euclidean_Norm(m - from, std::span<const float>(c(j) + from, m - from)); };
  std::vector<float> wa(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    acnorm[j] = norm_from(j, 0);
    rdiag[j] = acnorm[j];
    // wa remembers each norm as last computed in full; rdiag is only updated from it, and the two
    // are compared below to notice lost digits.
    wa[j] = rdiag[j];
    if (pivot) ipvt[j] = j + 1;
  }
  const int minmn = std::min(m, n);
  for (int j = 0; j < minmn; ++j) {
    if (pivot) {
      int kmax = j;
      for (int k = j; k < n; ++k)
        if (rdiag[k] > rdiag[kmax]) kmax = k;
      if (kmax != j) {
        std::swap_ranges(c(j), c(j) + m, c(kmax));
        // Only the kmax entries need the values of column j, because rdiag[j] is overwritten at
        // the end of this step and wa[j] is not used again.
        rdiag[kmax] = rdiag[j];
        wa[kmax] = wa[j];
        std::swap(ipvt[j], ipvt[kmax]);
      }
    }
    float* cj = c(j);
    float ajnorm = norm_from(j, j);
    if (ajnorm == 0.0f) {
      rdiag[j] = 0.0f;
      continue;
    }
    // Giving the norm the sign of the leading element makes the scaled element non-negative, so
    // adding 1 cannot cancel. The column (3, 4) has norm 5, becomes (0.6, 0.8), then (1.6, 0.8),
    // and rdiag gets -5.
    if (cj[j] < 0.0f) ajnorm = -ajnorm;
    for (int i = j; i < m; ++i) cj[i] /= ajnorm;
    cj[j] += 1.0f;
    for (int k = j + 1; k < n; ++k) {
      float* ck = c(k);
      float sum = 0.0f;
      for (int i = j; i < m; ++i) sum += cj[i] * ck[i];
      const float temp = sum / cj[j];
      for (int i = j; i < m; ++i) ck[i] -= temp * cj[i];
      if (!pivot || rdiag[k] == 0.0f) continue;
      // Row j now belongs to R, so its element is taken out of the remaining norm without a new
      // sum: norm 5 and element 3 give t = 0.6 and a norm of 4. The max with 0 keeps rounding from
      // producing a negative root.
      const float t = ck[j] / rdiag[k];
      rdiag[k] *= std::sqrt(std::max(0.0f, 1.0f - t * t));
      const float q = rdiag[k] / wa[k];
      // Once the updated norm is tiny against the last full one, the repeated updates have lost
      // their digits, so it is computed anew from the rows below j.
      if (0.05f * (q * q) <= LSQ_Epsmch) {
        rdiag[k] = norm_from(k, j + 1);
        wa[k] = rdiag[k];
      }
    }
    rdiag[j] = -ajnorm;
  }
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = col[static_cast<std::size_t>(j) * m + i];
}

// Solves the damped problem (R, ipvt, d, qtb) by Givens rotations into x and sdiag.
void Qrsolv(int n, Matrix<float>& r, std::span<const int> ipvt, std::span<const float> diag,
            std::span<const float> qtb, std::span<float> x, std::span<float> sdiag) {
  if (n <= 0) return;
  std::vector<float> wa(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    // The work is done in a mirror of R in the lower triangle, so the upper one survives for
    // further calls with other damping. x holds the diagonal meanwhile, and it is put back at the
    // end of each column's step.
    for (int i = j; i < n; ++i) r(i, j) = r(j, i);
    x[j] = r(j, j);
    wa[j] = qtb[j];
  }
  for (int j = 0; j < n; ++j) {
    const int l = ipvt[j] - 1;
    if (diag[l] != 0.0f) {
      for (int k = j; k < n; ++k) sdiag[k] = 0.0f;
      sdiag[j] = diag[l];
      // The right-hand side that belongs to the added diagonal row; it starts at 0 and takes up
      // what the rotations move out of wa.
      float qtbpj = 0.0f;
      for (int k = j; k < n; ++k) {
        if (sdiag[k] == 0.0f) continue;
        float sn, cs;
        // Dividing by the larger of the two keeps the quotient within 1 in size. With r(k, k) = 3
        // and sdiag[k] = 4, cotan is 0.75, sn 0.8, cs 0.6, and the new diagonal is 0.6 * 3 + 0.8 *
        // 4 = 5.
        if (std::fabs(r(k, k)) < std::fabs(sdiag[k])) {
          const float cotan = r(k, k) / sdiag[k];
          sn = 0.5f / std::sqrt(0.25f + 0.25f * (cotan * cotan));
          cs = sn * cotan;
        } else {
          const float tn = sdiag[k] / r(k, k);
          cs = 0.5f / std::sqrt(0.25f + 0.25f * (tn * tn));
          sn = cs * tn;
        }
        r(k, k) = cs * r(k, k) + sn * sdiag[k];
        const float temp = cs * wa[k] + sn * qtbpj;
        qtbpj = -sn * wa[k] + cs * qtbpj;
        wa[k] = temp;
        for (int i = k + 1; i < n; ++i) {
          const float t2 = cs * r(i, k) + sn * sdiag[i];
          sdiag[i] = -sn * r(i, k) + cs * sdiag[i];
          r(i, k) = t2;
        }
      }
    }
    // sdiag receives the diagonal of the new triangular factor S, whose other elements stay,
    // transposed, in the lower triangle of r. Lmpar reads both after the call.
    sdiag[j] = r(j, j);
    r(j, j) = x[j];
  }
  // From the first zero on the diagonal onwards the unknowns are set to 0, so the back
  // substitution never divides by zero in a singular system.
  int nsing = n;
  for (int j = 0; j < n; ++j) {
    if (sdiag[j] == 0.0f && nsing == n) nsing = j;
    if (nsing < n) wa[j] = 0.0f;
  }
  for (int j = nsing - 1; j >= 0; --j) {
    float sum = 0.0f;
    for (int i = j + 1; i < nsing; ++i) sum += r(i, j) * wa[i];
    wa[j] = (wa[j] - sum) / sdiag[j];
  }
  // The solution is in pivoted order; ipvt takes it back to the order of the parameters.
  for (int j = 0; j < n; ++j) x[ipvt[j] - 1] = wa[j];
}

// Finds the damping par for which the scaled step, diag times x, has a length within 10 percent of
// delta. par also brings in the starting guess, the value from the previous call. delta must be
// above zero, since it is divided by.
void Lmpar(int n, Matrix<float>& r, std::span<const int> ipvt, std::span<const float> diag,
           std::span<const float> qtb, float delta, float& par, std::span<float> x, std::span<float> sdiag) {
  const float p1 = 0.1f, p001 = 0.001f;
  std::vector<float> wa1(static_cast<std::size_t>(n)), wa2(static_cast<std::size_t>(n));
  int nsing = n;
  for (int j = 0; j < n; ++j) {
    wa1[j] = qtb[j];
    if (r(j, j) == 0.0f && nsing == n) nsing = j;
    if (nsing < n) wa1[j] = 0.0f;
  }
  // Solves for the undamped Gauss-Newton step column by column: once an unknown is known, its
  // share is taken from all rows above it.
  for (int j = nsing - 1; j >= 0; --j) {
    wa1[j] /= r(j, j);
    const float temp = wa1[j];
    for (int i = 0; i < j; ++i) wa1[i] -= r(i, j) * temp;
  }
  for (int j = 0; j < n; ++j) x[ipvt[j] - 1] = wa1[j];

  int iter = 0;
  for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
  float dxnorm = Norm(wa2);
  float fp = dxnorm - delta;
  // An undamped step up to 1.1 times delta is accepted as it is: with delta = 1 a length of 1.05
  // returns par = 0.
  if (fp <= p1 * delta) {
    par = 0.0f;
    return;
  }
  float parl = 0.0f;
  // The lower bound is a Newton step taken from par = 0. It divides by each diagonal element of R,
  // so with a rank-deficient R the bound stays 0.
  if (nsing >= n) {
    for (int j = 0; j < n; ++j) {
      const int l = ipvt[j] - 1;
      wa1[j] = diag[l] * (wa2[l] / dxnorm);
    }
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (int i = 0; i < j; ++i) sum += r(i, j) * wa1[i];
      wa1[j] = (wa1[j] - sum) / r(j, j);
    }
    const float temp = Norm(wa1);
    parl = ((fp / delta) / temp) / temp;
  }
  // The upper bound is the length of the scaled gradient divided by delta; a zero result is
  // replaced by a tiny positive number so that the interval is not empty.
  for (int j = 0; j < n; ++j) {
    float sum = 0.0f;
    for (int i = 0; i <= j; ++i) sum += r(i, j) * qtb[i];
    wa1[j] = sum / diag[ipvt[j] - 1];
  }
  const float gnorm = Norm(wa1);
  float paru = gnorm / delta;
  if (paru == 0.0f) paru = LSQ_Dwarf / std::min(delta, p1);
  par = std::max(par, parl);
  par = std::min(par, paru);
  if (par == 0.0f) par = gnorm / dxnorm;
  for (;;) {
    ++iter;
    if (par == 0.0f) par = std::max(LSQ_Dwarf, p001 * paru);
    const float temp = std::sqrt(par);
    for (int j = 0; j < n; ++j) wa1[j] = temp * diag[j];
    Qrsolv(n, r, ipvt, wa1, qtb, x, sdiag);
    for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
    dxnorm = Norm(wa2);
    const float tmp = fp;
    fp = dxnorm - delta;
    // Three ways out: the length is within 10 percent of delta; there is no lower bound and a step
    // already too short has not grown; or ten rounds are done.
    if (std::fabs(fp) <= p1 * delta || (parl == 0.0f && fp <= tmp && tmp < 0.0f) || iter == 10) break;
    for (int j = 0; j < n; ++j) {
      const int l = ipvt[j] - 1;
      wa1[j] = diag[l] * (wa2[l] / dxnorm);
    }
    for (int j = 0; j < n; ++j) {
      // Forward substitution with the factor S that Qrsolv has just left in sdiag and in the lower
      // triangle of r.
      wa1[j] /= sdiag[j];
      const float t = wa1[j];
      for (int i = j + 1; i < n; ++i) wa1[i] -= r(i, j) * t;
    }
    const float t = Norm(wa1);
    const float parc = ((fp / delta) / t) / t;
    // More damping gives a shorter step. A step that is too long therefore makes par a lower
    // bound, and one that is too short makes it an upper bound.
    if (fp > 0.0f) parl = std::max(parl, par);
    if (fp < 0.0f) paru = std::min(paru, par);
    par = std::max(parl, par + parc);
  }
  if (iter == 0) par = 0.0f;
}

namespace {

// The trust-region iteration shared by the two cores. eval(x, fvec, iflag) gives residuals,
// jacobian(x, fvec, fjac, iflag) the Jacobian (and adds its model calls to nfev),
// progress(iflag) the report call.
template <class Eval, class Jacobian, class Progress>
void Lm_Iterate(Eval eval, Jacobian jacobian, Progress progress, int m, int n, std::span<float> x,
                std::span<float> fvec, Matrix<float>& fjac, float ftol, float xtol, float gtol, int maxfev, int mode,
                float factor, int nprint, int& info, int& nfev, int& njev, std::span<int> ipvt,
                const int* extra_calls = nullptr) {
  info = 0;
  nfev = 0;
  njev = 0;
  int iflag = 0;
  // Common exit: a negative iflag set by the model becomes info, and with nprint above 0 one last
  // report call is made, even after refused input.
  auto finish = [&]() {
    if (iflag < 0) info = iflag;
    iflag = 0;
    if (nprint > 0) progress(iflag);
  };
  // Mode 2 asks for scale factors this interface cannot receive: improper input.
  if (n <= 0 || m < n || ftol < 0.0f || xtol < 0.0f || gtol < 0.0f || maxfev <= 0 || !(factor > 0.0f) ||
      mode != 1 || static_cast<int>(x.size()) < n || static_cast<int>(fvec.size()) < m ||
      static_cast<int>(ipvt.size()) < n) {
    finish();
    return;
  }
  if (fjac.rows() != static_cast<std::size_t>(m) || fjac.cols() != static_cast<std::size_t>(n)) fjac.resize(m, n);
  std::vector<float> diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(m);
  iflag = 1;
  // iflag tells the model what is wanted: 1 residuals, 2 the Jacobian, 0 a report. The model stops
  // the fit by making it negative.
  eval(x, fvec, iflag);
  nfev = 1;
  if (iflag < 0) {
    finish();
    return;
  }
  float fnorm = Norm(fvec.first(m));
  float par = 0.0f, delta = 0.0f, xnorm = 0.0f;
  int iter = 1;
  for (;;) {
    iflag = 2;
    jacobian(x, fvec, fjac, iflag);
    ++njev;
    if (iflag < 0) break;
    if (nprint > 0) {
      iflag = 0;
      if ((iter - 1) % nprint == 0) progress(iflag);
      if (iflag < 0) break;
    }
    // wa1 receives the diagonal of R and wa2 the column norms; both are needed below before they
    // are reused as work space.
    Qrfac(m, n, fjac, true, ipvt, wa1, wa2);
    if (iter == 1) {
      for (int j = 0; j < n; ++j) {
        // The first column norms become the scale factors. A column of zeros gets 1, because Lmpar
        // divides by them.
        diag[j] = wa2[j];
        if (wa2[j] == 0.0f) diag[j] = 1.0f;
      }
      for (int j = 0; j < n; ++j) wa3[j] = diag[j] * x[j];
      xnorm = Norm(wa3);
      delta = factor * xnorm;
      // A start at the origin has no length to scale, so the radius is factor itself.
      if (delta == 0.0f) delta = factor;
    }
    for (int i = 0; i < m; ++i) wa4[i] = fvec[i];
    for (int j = 0; j < n; ++j) {
      // Applies the reflections to a copy of the residuals, giving the first n elements of Q
      // transposed times f. The vectors still lie in fjac, so the diagonal of R may go in only
      // after column j has been used.
      if (fjac(j, j) != 0.0f) {
        float sum = 0.0f;
        for (int i = j; i < m; ++i) sum += fjac(i, j) * wa4[i];
        const float temp = -sum / fjac(j, j);
        for (int i = j; i < m; ++i) wa4[i] += fjac(i, j) * temp;
      }
      fjac(j, j) = wa1[j];
      qtf[j] = wa4[j];
    }
    float gnorm = 0.0f;
    if (fnorm != 0.0f) {
      for (int j = 0; j < n; ++j) {
        const int l = ipvt[j] - 1;
        if (wa2[l] == 0.0f) continue;
        float sum = 0.0f;
        for (int i = 0; i <= j; ++i) sum += fjac(i, j) * (qtf[i] / fnorm);
        // The largest cosine between the residual vector and a Jacobian column; ipvt leads from
        // the pivoted column to its norm. It nears 0 where the residuals are orthogonal to all
        // columns, as at a minimum.
        gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
      }
    }
    if (gnorm <= gtol) {
      info = 4;
      break;
    }
    // The scale factors can only grow, so a column that shrinks for a while does not loosen the
    // limit on its parameter.
    for (int j = 0; j < n; ++j) diag[j] = std::max(diag[j], wa2[j]);
    bool stop = false;
    // Tries steps from the same Jacobian with a changing radius until one is accepted or a stop
    // applies; a new Jacobian is computed only after an accepted step.
    for (;;) {
      Lmpar(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2);
      for (int j = 0; j < n; ++j) {
        // Lmpar solves for the step that reproduces the residuals, so its negative is the one that
        // reduces them.
        wa1[j] = -wa1[j];
        wa2[j] = x[j] + wa1[j];
        wa3[j] = diag[j] * wa1[j];
      }
      const float pnorm = Norm(wa3);
      if (iter == 1) delta = std::min(delta, pnorm);
      iflag = 1;
      eval(std::span<float>(wa2), std::span<float>(wa4), iflag);
      ++nfev;
      if (iflag < 0) {
        stop = true;
        break;
      }
      const float fnorm1 = Norm(wa4);
      // If the new norm is ten times the old one or more, the quotient is not formed and the
      // reduction counts as -1, a plain failure.
      float actred = -1.0f;
      if (0.1f * fnorm1 < fnorm) {
        const float q = fnorm1 / fnorm;
        actred = 1.0f - q * q;
      }
      // Multiplies R by the step in pivoted order, which gives the length of Jacobian times step
      // without touching the full matrix.
      for (int j = 0; j < n; ++j) {
        wa3[j] = 0.0f;
        const float temp = wa1[ipvt[j] - 1];
        for (int i = 0; i <= j; ++i) wa3[i] += fjac(i, j) * temp;
      }
      const float temp1 = Norm(wa3) / fnorm;
      const float temp2 = (std::sqrt(par) * pnorm) / fnorm;
      const float prered = temp1 * temp1 + temp2 * temp2 / 0.5f;
      const float dirder = -(temp1 * temp1 + temp2 * temp2);
      const float ratio = prered != 0.0f ? actred / prered : 0.0f;
      if (ratio <= 0.25f) {
        // Shrinks the radius by a factor from 0.1 to 0.5. With actred = -0.5 and dirder = -0.5 it
        // is -0.25 / -0.75, about 0.33. par is divided by the same factor, so damping rises as the
        // radius falls.
        float temp = actred >= 0.0f ? 0.5f : 0.5f * dirder / (dirder + 0.5f * actred);
        if (0.1f * fnorm1 >= fnorm || temp < 0.1f) temp = 0.1f;
        delta = temp * std::min(delta, pnorm / 0.1f);
        par = par / temp;
      } else if (par == 0.0f || ratio >= 0.75f) {
        // A good prediction, or an undamped step, sets the radius to twice the step and halves the
        // damping. A ratio between 0.25 and 0.75 with damping in use leaves both as they are.
        delta = pnorm / 0.5f;
        par = 0.5f * par;
      }
      if (ratio >= 1.0e-4f) {
        // x and fvec change only here, so a rejected trial leaves them at the last accepted point,
        // and that is what the caller gets back.
        for (int j = 0; j < n; ++j) {
          x[j] = wa2[j];
          wa2[j] = diag[j] * x[j];
        }
        for (int i = 0; i < m; ++i) fvec[i] = wa4[i];
        xnorm = Norm(std::span<const float>(wa2));
        fnorm = fnorm1;
        ++iter;
      }
      // 1 means that actual and predicted reduction are both within ftol, 2 that the radius is
      // small against x, and 3 that both hold.
      if (std::fabs(actred) <= ftol && prered <= ftol && 0.5f * ratio <= 1.0f) info = 1;
      if (delta <= xtol * xnorm) info = 2;
      if (std::fabs(actred) <= ftol && prered <= ftol && 0.5f * ratio <= 1.0f && info == 2) info = 3;
      if (info != 0) {
        stop = true;
        break;
      }
      // The model calls of a difference Jacobian count towards the limit. Each later test
      // overwrites info, so the highest code that applies is returned.
      if (nfev + (extra_calls ? *extra_calls : 0) >= maxfev) info = 5;
      if (std::fabs(actred) <= LSQ_Epsmch && prered <= LSQ_Epsmch && 0.5f * ratio <= 1.0f) info = 6;
      if (delta <= LSQ_Epsmch * xnorm) info = 7;
      if (gnorm <= LSQ_Epsmch) info = 8;
      if (info != 0) {
        stop = true;
        break;
      }
      if (ratio >= 1.0e-4f) break;
    }
    if (stop) break;
  }
  finish();
}

}  // namespace

void Lmder(const LM_Der_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec,
           Matrix<float>& fjac, float ftol, float xtol, float gtol, int maxfev, int mode, float factor,
           int nprint, int& info, int& nfev, int& njev, std::span<int> ipvt) {
  // One model serves all three calls. During a residual call fjac already holds the factored
  // matrix needed for the next trial step, so the model must leave it alone unless iflag is 2.
  Lm_Iterate(
      [&](std::span<float> xv, std::span<float> fv, int& iflag) { fcn(m, n, xv, fv, fjac, iflag); },
      [&](std::span<float> xv, std::span<float> fv, Matrix<float>& fj, int& iflag) { fcn(m, n, xv, fv, fj, iflag); },
      [&](int& iflag) { fcn(m, n, x, fvec, fjac, iflag); }, m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, mode,
      factor, nprint, info, nfev, njev, ipvt);
}

// Forward differences, one model call for each parameter. fvec must hold the residuals at the
// present x, because they are subtracted from every column.
void Fdjac2(const LM_Dif_Model& fcn, int m, int n, std::span<float> x, std::span<const float> fvec,
            Matrix<float>& fjac, int& iflag, float epsfcn) {
  // The relative step is the root of the larger of epsfcn and the machine precision, so epsfcn = 0
  // means residuals good to full precision. A parameter at 0 gets this value as its absolute step.
  const float eps = std::sqrt(std::max(epsfcn, LSQ_Epsmch));
  if (fjac.rows() != static_cast<std::size_t>(m) || fjac.cols() != static_cast<std::size_t>(n)) fjac.resize(m, n);
  std::vector<float> wa(static_cast<std::size_t>(m));
  for (int j = 0; j < n; ++j) {
    const float temp = x[j];
    float h = eps * std::fabs(temp);
    if (h == 0.0f) h = eps;
    x[j] = temp + h;
    fcn(m, n, x, wa, iflag);
    // The parameter is restored before the stop test, so x is unchanged even if the model breaks
    // off.
    x[j] = temp;
    if (iflag < 0) return;
    for (int i = 0; i < m; ++i) fjac(i, j) = (wa[i] - fvec[i]) / h;
  }
}

void Lmdif(const LM_Dif_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec, float ftol, float xtol,
           float gtol, int maxfev, float epsfcn, int mode, float factor, int nprint, int& info, int& nfev,
           Matrix<float>& fjac, std::span<int> ipvt) {
  int njev = 0;
  int extra = 0;   // model calls of the difference Jacobians
  Lm_Iterate(
      [&](std::span<float> xv, std::span<float> fv, int& iflag) {
        fcn(m, n, xv, fv, iflag);
      },
      [&](std::span<float> xv, std::span<float> fv, Matrix<float>& fj, int& iflag) {
        Fdjac2(fcn, m, n, xv, fv, fj, iflag, epsfcn);
        extra += n;
      },
      [&](int& iflag) { fcn(m, n, x, fvec, iflag); }, m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, mode, factor,
      nprint, info, nfev, njev, ipvt, &extra);
  // The difference calls are added only now because Lm_Iterate sets nfev to 0 at its start and
  // counts just its own residual calls.
  nfev += extra;
}

void Lmder1(const LM_Der_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec, Matrix<float>& fjac,
            float tol, int nprint, int& info, std::span<int> ipvt) {
  info = 0;
  if (n <= 0 || m < n || tol < 0.0f) return;
  int nfev = 0, njev = 0;
  // Uses tol for both the reduction and the step test, a zero gradient tolerance and a limit of
  // 100 * (n + 1) calls, which is 400 for three parameters.
  Lmder(fcn, m, n, x, fvec, fjac, tol, tol, 0.0f, 100 * (n + 1), 1, 100.0f, nprint, info, nfev, njev, ipvt);
  // Code 8 is the gradient test at machine precision, so callers of the short form see it as the
  // ordinary gradient result 4.
  if (info == 8) info = 4;
}

void Lmdif1(const LM_Dif_Model& fcn, int m, int n, std::span<float> x, std::span<float> fvec, float tol, int nprint,
            int& info, std::span<int> ipvt) {
  info = 0;
  if (n <= 0 || m < n || tol < 0.0f) return;
  Matrix<float> fjac(m, n);
  int nfev = 0;
  // The limit is 200 * (n + 1), and each Jacobian uses n calls of it: three parameters allow 800
  // calls at 3 per Jacobian. The Jacobian and the call count stay local and are dropped on return.
  Lmdif(fcn, m, n, x, fvec, tol, tol, 0.0f, 200 * (n + 1), 0.0f, 1, 100.0f, nprint, info, nfev, fjac, ipvt);
  if (info == 8) info = 4;
}

}  // namespace gemlat
