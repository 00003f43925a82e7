// Levenberg_Marquardt_Der: the state-vector fit around the analytic-Jacobian core.
#include "lib/optim/lm_fits.h"

#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/optim/lm_core.h"
#include "lib/optim/lsq_support.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// An empty infout takes the length of the first text that isn't blank, while any other string
// keeps its length. Clearing with "" therefore leaves an empty string empty, so the real message
// that follows still sets the size. A caller that reuses the string for a second fit passes in a
// fixed-length one.
void Put_LSQ_Message(std::string& infout, std::string_view text) {
  if (infout.empty()) {
    infout = std::string(ftext::Trim(text));
  } else {
    ftext::Assign(infout, text);
  }
}

namespace lsq_detail {

float Normalised_Chi2(float fnorm, int m, int n) {
  if (fnorm >= 1.0e15f) return fnorm;
  return fnorm * fnorm / static_cast<float>(std::max(1, m - n));
}

std::string Improper_Input_Message(int n, int m, float tol) {
  return "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters: " +
         fortio::Format("(I5)", n) + ", number of observations: " + fortio::Format("(I5)", m) +
         ", tolerance: " + fortio::Format("(F10.7)", tol);
}

// The results are reset before the input is checked, so a rejected call leaves reached false, chi2
// at 1.0e35 and the reason in infout. Callers must return at once on false, since the arrays they
// size next rely on 1 <= n <= m.
bool Open_State_Fit(int m, LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs, float& chi2,
                    std::string& infout) {
  c.reached = false;
  chi2 = 1.0e35f;
  Put_LSQ_Message(infout, "");
  const int n = c.nfree;
  if (n < 1 || m < n || c.tol < 0.0f || n > vs.np || vs.np > LSQ_Max_Par) {
    Put_LSQ_Message(infout, Improper_Input_Message(n, m, c.tol));
    return false;
  }
  return true;
}

// The message of a core termination code; empty when none applies.
std::string Termination_Message(int info, float chi2_initial, float tol, int ncyc) {
  const std::string ini = "Initial Chi2:" + fortio::Format("(G12.5)", chi2_initial);
  const std::string t = fortio::Format("(E12.5)", tol);
  switch (info) {
    case 1:
      return ini + "     Convergence reached: The relative error in the sum of squares is at most " + t;
    case 2:
      return ini + "     Convergence reached: The relative error between x and the solution is at most " + t;
    case 3:
      return ini +
             "     Convergence reached: The relative error in the sum of squares and the difference between x and "
             "the solution are both at most " +
             t;
    // Both codes share a text because the fits pass gtol = 0, which leaves machine precision as
    // the only measure of orthogonality.
    case 4:
    case 8:
      return ini +
             "     Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to machine "
             "precision";
    case 5:
      // The number printed is the limit handed to the core, not a count of the calls made.
      return "Convergence NOT reached: Number of calls to model function with iflag=1 has reached " +
             fortio::Format("(I6)", ncyc);
    case 6:
      return "Convergence NOT reached: Provided tolerance " + t +
             " is too small! No further reduction in the sum of squares is possible";
    case 7:
      return "Convergence NOT reached: Provided tolerance " + t +
             " is too small! No further improvement in the approximate solution x is possible";
    default:
      return {};
  }
}

// Curvature_Matrix = P (R^T R) P^T from the factorised Jacobian.
void Curvature_From_Factors(const Matrix<float>& fjac, std::span<const int> ipvt, int n) {
  Matrix<float> rtr(n, n, 0.0f);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      float s = 0.0f;
      // R is upper triangular, so column i has entries only in rows 0 to i. Elements of fjac below
      // the diagonal don't belong to R and must stay out of the sum: for i = 2, j = 1 only k = 0
      // and 1 count.
      const int kmax = std::min(i, j);
      for (int k = 0; k <= kmax; ++k) s += fjac(k, i) * fjac(k, j);
      rtr(i, j) = s;
    }
  Curvature_Matrix.resize(n, n, 0.0f);
  // Undoes the column pivoting. With ipvt = {3, 1, 2}, element (0, 1) of R^T R goes to (2, 0) of
  // Curvature_Matrix. The entries must be a permutation of 1..n; an unset 0 would index -1, which
  // is why callers test ipvt[0] first.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Curvature_Matrix(ipvt[i] - 1, ipvt[j] - 1) = rtr(i, j);
}

// The free parameters of vs into x (and their names), pv0/x0 kept for numbered codes.
void Select_Free(const LSQ_State_Vector_Type& vs, int n, std::vector<float>& x, std::vector<float>& x0,
                 std::vector<float>& pv0) {
  // Without numbered codes, a nonzero code just marks a parameter as free, and x follows the order
  // of the state vector. x0 and pv0 stay empty, and Write_Back doesn't read them in this mode.
  if (!vs.numbered_codes) {
    int j = 0;
    for (int k = 0; k < vs.np && j < n; ++k) {
      if (vs.par_code[k] == 0) continue;
      x[j] = vs.par_value[k];
      Free_Par_Name[j] = ftext::Fixed(vs.par_name[k], 40);
      ++j;
    }
    return;
  }
  pv0.assign(vs.par_value.begin(), vs.par_value.begin() + vs.np);
  // Code j ties a parameter to free parameter j, and several may share one number. The first match
  // supplies the starting value and the name; the rest follow it through par_mult in Write_Back.
  for (int j = 1; j <= n; ++j)
    for (int k = 0; k < vs.np; ++k)
      if (vs.par_code[k] == j) {
        x[j - 1] = vs.par_value[k];
        Free_Par_Name[j - 1] = ftext::Fixed(vs.par_name[k], 40);
        break;
      }
  x0 = x;
}

void Write_Back(LSQ_State_Vector_Type& vs, int n, const std::vector<float>& x, const std::vector<float>& x0,
                const std::vector<float>& pv0, const std::vector<float>& sx) {
  // Must walk the parameters in the same order as Select_Free, so that x[j] returns to the entry
  // it came from. Fixed parameters keep their value and get deviation 0.
  if (!vs.numbered_codes) {
    int j = 0;
    for (int k = 0; k < vs.np; ++k) {
      if (vs.par_code[k] == 0 || j >= n) {
        vs.par_sigma[k] = 0.0f;
        continue;
      }
      vs.par_value[k] = x[j];
      vs.par_sigma[k] = sx[j];
      ++j;
    }
    return;
  }
  for (int k = 0; k < vs.np; ++k) {
    const int j = vs.par_code[k];
    if (j <= 0 || j > n) {
      vs.par_sigma[k] = 0.0f;
      continue;
    }
    // Tied parameters move by the shift of their free parameter, not to its value. With pv0 =
    // 0.25, par_mult = -1 and x going from 0.10 to 0.13, the result is 0.22.
    vs.par_value[k] = pv0[k] + vs.par_mult[k] * (x[j - 1] - x0[j - 1]);
    // The no-deviation value is copied unscaled, so it can still be recognised whatever the
    // multiplier is.
    vs.par_sigma[k] = sx[j - 1] == LSQ_No_Deviation ? LSQ_No_Deviation : vs.par_mult[k] * sx[j - 1];
  }
}

// Correlation_Matrix = the curvature matrix normalised by d (returned), diagonal set to diag.
std::vector<float> Normalise_Curvature(int n, float diag) {
  std::vector<float> d(n);
  // A diagonal element that isn't positive is replaced by 1, which keeps the square root and the
  // division below defined.
  for (int k = 0; k < n; ++k) d[k] = Curvature_Matrix(k, k) > 0.0f ? Curvature_Matrix(k, k) : 1.0f;
  Correlation_Matrix.resize(n, n, 0.0f);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Correlation_Matrix(i, j) = Curvature_Matrix(i, j) / std::sqrt(d[i] * d[j]);
  // A diagonal slightly above 1 keeps fully correlated parameters from giving an exactly singular
  // matrix: two of them with diag = 1.00001 have a determinant of about 2e-5 instead of 0.
  for (int k = 0; k < n; ++k) Correlation_Matrix(k, k) = diag;
  return d;
}

}  // namespace lsq_detail

using namespace lsq_detail;

// Copies the free parameters into x, lets the core refine them, derives deviations from the
// factorised Jacobian and writes both back to vs. Curvature_Matrix, Correlation_Matrix and
// Free_Par_Name are shared and overwritten by each fit that gets that far.
void Levenberg_Marquardt_Der(const LM_Der_Model& model, int m, LSQ_Conditions_Type& c,
                             LSQ_State_Vector_Type& vs, float& chi2, bool /*flag*/, std::string& infout,
                             std::span<float> residuals) {
  if (!Open_State_Fit(m, c, vs, chi2, infout)) return;
  const int n = c.nfree;
  std::vector<float> x(n, 0.0f), x0, pv0, fvec(m, 0.0f), sx(n, 0.0f);
  std::vector<int> ipvt(n, 0);
  Matrix<float> fjac(m, n, 0.0f);
  Select_Free(vs, n, x, x0, pv0);
  int iflag = 1;
  model(m, n, x, fvec, fjac, iflag);
  const float chi2_initial = Normalised_Chi2(Euclidean_Norm(m, fvec), m, n);

  int info = 0, nfev = 0, njev = 0;
  Lmder(model, m, n, x, fvec, fjac, c.tol, c.tol, 0.0f, c.ncyc, 1, 100.0f, c.nprint, info, nfev, njev, ipvt);
  chi2 = Normalised_Chi2(Euclidean_Norm(m, fvec), m, n);

  bool singular_message = false;
  // Without one factorised Jacobian (the pivots are set by the factorisation) there is
  // nothing to take deviations from.
  if (ipvt[0] != 0) {
    Curvature_From_Factors(fjac, ipvt, n);
    const std::vector<float> d = Normalise_Curvature(n, 1.00001f);
    bool singular = false;
    Matrix<float> inv;
    Invert_Matrix(Correlation_Matrix, inv, singular);
    Correlation_Matrix = inv;
    if (singular) {
      // No deviation exists: every free parameter gets the no-deviation value and the
      // message says why, whatever the core's termination code was.
      int bad = 0;
      // Finds the first diagonal element that isn't positive; the negated test also catches NaN.
      // The number reported counts free parameters, not positions in vs.
      for (int k = 0; k < n; ++k)
        if (!(Correlation_Matrix(k, k) > 0.0f)) {
          bad = k + 1;
          break;
        }
      Put_LSQ_Message(infout, bad > 0 ? "Final Singular Matrix!, problem with parameter #" + fortio::Format("(I3)", bad)
                                      : std::string("Final Singular Matrix!, no standard deviations could be computed"));
      // Stops the termination text from replacing the singular message, and also leaves c.reached
      // false even if the core converged.
      singular_message = true;
      Set_LSQ_Error(" Singular Matrix at the end of LM_Der for calculating std deviations ...");
      for (float& s : sx) s = LSQ_No_Deviation;
    } else {
      // Dividing by d[k] undoes the normalisation: an inverse diagonal of 1.44 with d = 4 gives
      // sqrt(0.36) = 0.6. Chi2 doesn't enter here, unlike in the Tikhonov fit.
      for (int k = 0; k < n; ++k) sx[k] = std::sqrt(std::fabs(Correlation_Matrix(k, k) / d[k]));
    }
  }
  // Runs even when no Jacobian was factorised; the deviations are then the zeros sx started with.
  Write_Back(vs, n, x, x0, pv0, sx);
  if (!singular_message) {
    if (info == 1 || info == 2 || info == 3 || info == 4 || info == 8) c.reached = true;
    const std::string msg = Termination_Message(info, chi2_initial, c.tol, c.ncyc);
    if (!msg.empty()) Put_LSQ_Message(infout, msg);
  }
  if (!residuals.empty())
    for (int i = 0; i < m && i < static_cast<int>(residuals.size()); ++i) residuals[i] = fvec[i];
}

}  // namespace gemlat
