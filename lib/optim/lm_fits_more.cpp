// Levenberg_Marquardt_Dif (forward differences, with its diagnostic listing) and
// Levenberg_Marquardt_Der_Tikhonov (regularised covariance).
#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/optim/lm_core.h"
#include "lib/optim/lm_fits.h"
#include "lib/optim/lsq_support.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace lsq_detail;

namespace {

// Values in the 10-wide general form, at most 100 a line.
void Write_Values(int lun, std::span<const float> v) {
  std::string text;
  fortio::Append_Records(text, "(100G10.3)", v);
  std::size_t p = 0;
  // Each record has to end in a newline: without one, find returns npos and p would wrap round to
  // 0, restarting the loop.
  while (p < text.size()) {
    const std::size_t q = text.find('\n', p);
    units::Write_Record(lun, std::string_view(text).substr(p, q - p));
    p = q + 1;
  }
}

std::string Dif_Termination_Message(int info, float chi2_initial, float tol, int ncyc) {
  const std::string ini = "Initial Chi2:" + fortio::Format("(G12.5)", chi2_initial);
  const std::string t = fortio::Format("(E12.5)", tol);
  // Codes 3, 4 and 8 differ from Termination_Message only in the blanks after the chi2 value, four
  // here against five there. The other codes go to the shared function.
  switch (info) {
    case 3:
      return ini +
             "    Convergence reached: The relative error in the sum of squares and the difference between x and the "
             "solution are both at most " +
             t;
    case 4:
    case 8:
      return ini +
             "    Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to machine "
             "precision";
    default:
      return Termination_Message(info, chi2_initial, tol, ncyc);
  }
}

}  // namespace

// Runs the same sequence as Levenberg_Marquardt_Der, with Lmdif estimating the Jacobian from extra
// model calls. The optional listing is written on both sides of the inversion, because
// Correlation_Matrix is overwritten in between.
void Levenberg_Marquardt_Dif(const std::function<void(int, int, std::span<float>, std::span<float>, int&)>& model,
                             int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
                             std::string& infout, std::span<float> residuals, std::optional<int> lun) {
  if (!Open_State_Fit(m, c, vs, chi2, infout)) return;
  const int n = c.nfree;
  std::vector<float> x(n, 0.0f), x0, pv0, fvec(m, 0.0f), sx(n, 0.0f);
  std::vector<int> ipvt(n, 0);
  Matrix<float> fjac(m, n, 0.0f);
  Select_Free(vs, n, x, x0, pv0);
  int iflag = 1;
  model(m, n, x, fvec, iflag);
  const float chi2_initial = Normalised_Chi2(Euclidean_Norm(m, fvec), m, n);
  // A limit too small for difference steps is raised, as each Jacobian costs model calls for its n
  // columns. With n = 3, a limit of 10 is below 15 and becomes 800. The change stays in the
  // caller's c and is the number shown for code 5.
  if (c.ncyc < 5 * n) c.ncyc = 200 * (n + 1);
  int info = 0, nfev = 0;
  // The two 0.0f arguments are gtol and, after the call limit, epsfcn; both tolerances before them
  // are c.tol.
  Lmdif(model, m, n, x, fvec, c.tol, c.tol, 0.0f, c.ncyc, 0.0f, 1, 100.0f, c.nprint, info, nfev, fjac, ipvt);
  chi2 = Normalised_Chi2(Euclidean_Norm(m, fvec), m, n);
  // ipvt starts as zeros, so a nonzero first entry shows that a factorisation took place.
  if (ipvt[0] != 0) {
    Curvature_From_Factors(fjac, ipvt, n);
    const std::vector<float> d = Normalise_Curvature(n, 1.0001f);
    if (lun) {
      const int u = *lun;
      units::Write_Record(u, "  Output pseudo-Jacobian for " + fortio::Format("(I5)", n) + " free parameters");
      units::Write_Record(u, "");
      std::vector<float> row(n);
      // Lists the top n x n block of the factorised fjac, with columns in pivot order. These
      // aren't the derivatives per observation, and only the part on and above the diagonal is R.
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) row[j] = fjac(i, j);
        Write_Values(u, row);
      }
      units::Write_Record(u, "");
      units::Write_Record(u, "  Diagonal of the calculated Curvature matrix for " + fortio::Format("(I5)", n) +
                                 " free parameters");
      units::Write_Record(u, "");
      for (int k = 0; k < n; ++k) row[k] = Curvature_Matrix(k, k);
      Write_Values(u, row);
      // The diagonal, already set to 1.0001, takes part in the search, so the maximum is never
      // below that.
      float hi = Correlation_Matrix(0, 0), lo = hi;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          hi = std::max(hi, Correlation_Matrix(i, j));
          lo = std::min(lo, Correlation_Matrix(i, j));
        }
      units::Write_Record(u, "  Maxvalue of Correl before inversion: " + fortio::Format("(G14.4)", hi));
      units::Write_Record(u, "  Minvalue of Correl before inversion: " + fortio::Format("(G14.4)", lo));
    }
    bool singular = false;
    Matrix<float> inv;
    Invert_Matrix(Correlation_Matrix, inv, singular);
    Correlation_Matrix = inv;
    // This part is also written after a failed inversion; the values are then what Invert_Matrix
    // left behind, not variances.
    if (lun) {
      const int u = *lun;
      std::vector<float> row(n);
      units::Write_Record(u, "");
      units::Write_Record(u, "  Diagonal of the Inverse Correlation matrix for " + fortio::Format("(I5)", n) +
                                 " free parameters");
      units::Write_Record(u, "");
      for (int k = 0; k < n; ++k) row[k] = Correlation_Matrix(k, k);
      Write_Values(u, row);
      units::Write_Record(u, "");
      units::Write_Record(u, "  Variances for " + fortio::Format("(I5)", n) + " free parameters");
      units::Write_Record(u, "");
      for (int k = 0; k < n; ++k) row[k] = Correlation_Matrix(k, k) / Curvature_Matrix(k, k);
      Write_Values(u, row);
    }
    if (singular) {
      // The LU factors of a failed inversion are no covariance: no parameter has a
      // deviation, and the message says so.
      for (float& s : sx) s = LSQ_No_Deviation;
      Set_LSQ_Error(
          " => Singular Matrix at the end of LM_Dif for calculating std deviations ... no standard deviations "
          "(given as 99999.9)!");
    } else {
      for (int k = 0; k < n; ++k) sx[k] = std::sqrt(std::fabs(Correlation_Matrix(k, k) / d[k]));
    }
  }
  Write_Back(vs, n, x, x0, pv0, sx);
  // A singular matrix doesn't affect c.reached or the termination text here. It shows only in the
  // LSQ error and in the 99999.9 deviations.
  if (info == 1 || info == 2 || info == 3 || info == 4 || info == 8) c.reached = true;
  const std::string msg = Dif_Termination_Message(info, chi2_initial, c.tol, c.ncyc);
  if (!msg.empty()) Put_LSQ_Message(infout, msg);
  if (!residuals.empty())
    for (int i = 0; i < m && i < static_cast<int>(residuals.size()); ++i) residuals[i] = fvec[i];
}

namespace {

// Inverts the curvature block with its diagonal scaled to 1 and scales back: the test for
// singularity then looks at the conditioning, not at the size of the elements.
void Invert_Scaled(const Matrix<float>& a, Matrix<float>& out, bool& singular) {
  const std::size_t n = a.rows();
  std::vector<float> s(n);
  // Scaling by s on both sides brings each positive diagonal element to 1: 1.0e6 and 1.0e-4 get
  // factors 0.001 and 100. Other elements keep factor 1, so the square root stays defined.
  for (std::size_t k = 0; k < n; ++k) s[k] = a(k, k) > 0.0f ? 1.0f / std::sqrt(a(k, k)) : 1.0f;
  Matrix<float> b(n, n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) b(i, j) = a(i, j) * s[i] * s[j];
  Matrix<float> inv;
  Invert_Matrix(b, inv, singular);
  out.resize(n, n);
  // With b = S a S, the inverse of a is S inv(b) S, so the same factors are applied again, not
  // divided out. After a failure inv is no inverse and is passed on unscaled.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) out(i, j) = singular ? inv(i, j) : inv(i, j) * s[i] * s[j];
}

}  // namespace

// Works on the caller's x in place, so there is no Select_Free or Write_Back step. A curvature
// matrix that can't be inverted is regularised and tried again before the deviations are given up.
void Levenberg_Marquardt_Der_Tikhonov(const LM_Der_Model& model, int m, LSQ_Conditions_Type& c, std::span<float> x,
                                      std::span<float> sx, float& chi2, bool /*flag*/, std::string& infout,
                                      std::span<float> residuals) {
  c.reached = false;
  chi2 = 1.0e35f;
  Put_LSQ_Message(infout, "");
  const int n = c.nfree;
  // x and sx may be longer than n but not shorter; only the first n elements of x reach the model.
  if (n < 1 || m < n || c.tol < 0.0f || static_cast<int>(x.size()) < n || static_cast<int>(sx.size()) < n) {
    Put_LSQ_Message(infout, Improper_Input_Message(n, m, c.tol));
    return;
  }
  std::vector<float> fvec(m, 0.0f);
  std::vector<int> ipvt(n, 0);
  Matrix<float> fjac(m, n, 0.0f);
  int iflag = 1;
  model(m, n, x.first(n), fvec, fjac, iflag);
  // As in the difference fit, a low limit is raised in the caller's c, here to 100 * (n + 1): 400
  // for n = 3.
  if (c.ncyc < 5 * n) c.ncyc = 100 * (n + 1);
  int info = 0, nfev = 0, njev = 0;
  Lmder(model, m, n, x.first(n), fvec, fjac, c.tol, c.tol, 0.0f, c.ncyc, 1, 100.0f, c.nprint, info, nfev, njev, ipvt);
  chi2 = Normalised_Chi2(Euclidean_Norm(m, fvec), m, n);
  // Clears the whole span, so elements past n, and all of them when nothing was factorised, end as
  // 0.
  for (float& s : sx) s = 0.0f;
  float lambda = 0.0f;
  if (ipvt[0] != 0) {
    Curvature_From_Factors(fjac, ipvt, n);
    bool singular = false;
    Invert_Scaled(Curvature_Matrix, Correlation_Matrix, singular);
    if (singular) {
      // Set before the attempts, so the failure is already recorded if none of them succeeds.
      Set_LSQ_Error(
          "Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard deviations) ...");
      // Each attempt starts from the Curvature_Matrix rebuilt by the one before, so the shifts add
      // up. If the largest singular value is 1.0e4, a zero one becomes 0.01 after the first
      // attempt and about 0.02 after the second. Curvature_Matrix keeps the raised values after
      // the fit.
      for (int attempt = 0; attempt < 4 && singular; ++attempt) {
        Matrix<float> u = Curvature_Matrix, v(n, n);
        std::vector<float> w(n);
        SVDcmp_sp(u, w, v);
        // Tying the shift to the largest singular value makes it follow the scale of the matrix.
        // Only the last shift is kept for the message, not the sum over the attempts.
        lambda = 1.0e-6f * *std::max_element(w.begin(), w.end());
        for (float& wi : w) wi += lambda;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) {
            float s = 0.0f;
            // Rebuilds U W V^T with the raised singular values; SVDcmp_sp has replaced the copy in
            // u by the left vectors.
            for (int k = 0; k < n; ++k) s += u(i, k) * w[k] * v(j, k);
            Curvature_Matrix(i, j) = s;
          }
        Invert_Scaled(Curvature_Matrix, Correlation_Matrix, singular);
        if (!singular)
          Set_LSQ_Error("Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
      }
    }
    if (singular) {
      for (int k = 0; k < n; ++k) sx[k] = LSQ_No_Deviation;
      // Only scales what the failed inversion left by its own diagonal, with 1 standing in for
      // elements that aren't positive. The result isn't a usable correlation matrix.
      std::vector<float> d(n);
      for (int k = 0; k < n; ++k) d[k] = Correlation_Matrix(k, k) > 0.0f ? Correlation_Matrix(k, k) : 1.0f;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) Correlation_Matrix(i, j) /= std::sqrt(d[i] * d[j]);
    } else {
      // The copy is needed because the loop below overwrites the diagonal: once (0, 0) has become
      // 1, element (0, 1) would be divided by the wrong number.
      const Matrix<float> C = Correlation_Matrix;
      // Chi2 widens the deviations of a poor fit but never narrows those of a good one. A variance
      // of 0.04 gives 0.3 at chi2 = 2.25, and 0.2 at chi2 = 0.5.
      for (int k = 0; k < n; ++k) sx[k] = std::sqrt(std::fabs(C(k, k)) * std::max(chi2, 1.0f));
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) Correlation_Matrix(i, j) = C(i, j) / std::sqrt(C(i, i) * C(j, j));
    }
  }
  if (info == 1 || info == 2 || info == 3 || info == 4 || info == 8) c.reached = true;
  // A value of 0 here means that no shift was applied.
  const std::string lam = "Tikhonov regularization:" + fortio::Format("(G12.5)", lambda);
  const std::string t = fortio::Format("(E12.5)", c.tol);
  std::string msg;
  switch (info) {
    case 1:
      msg = lam + "     Convergence reached: The relative error in the sum of squares is at most " + t;
      break;
    case 2:
      msg = lam + "     Convergence reached: The relative error between x and the solution is at most " + t;
      break;
    case 3:
      msg = lam +
            "     Convergence reached: The relative error in the sum of squares and the difference between x and the "
            "solution are both at most " +
            t;
      break;
    case 4:
    case 8:
      msg = lam +
            "     Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to machine "
            "precision";
      break;
    case 7:
      msg = "Convergence NOT reached: Provided tolerance " + t +
            " is too small! No further improvement in the approximate solution x seems to be possible";
      break;
    default:
      // The 0.0f for the initial chi2 can't show up in a message: only codes 1 to 4 and 8 print
      // it, and those are handled above.
      msg = Termination_Message(info, 0.0f, c.tol, c.ncyc);
  }
  if (!msg.empty()) Put_LSQ_Message(infout, msg);
  // Copies as many residuals as the shorter of the two arrays holds; an empty span means the
  // caller doesn't want them.
  if (!residuals.empty())
    for (int i = 0; i < m && i < static_cast<int>(residuals.size()); ++i) residuals[i] = fvec[i];
}

}  // namespace gemlat
