// Classic Marquardt cycles and fits.
#include "lib/optim/marquardt_fits.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/optim/lsq_reports.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// Fits a model to observations by Marquardt's method in two forms, one whose model takes packed
// free parameters and one whose model takes a whole state vector. Both fits refuse a problem
// without spare observations, then repeat cycles that build the curvature matrix and raise the
// damping until a step no longer increases chi-square. Steps pass through the shared new values
// and shifts, where large changes may be undone, then to the listing and last into the state
// vector. After convergence, one undamped pass without a step prepares the matrices for the
// closing report.
LSQ_State_Vector_Type LSQ_Work_Vector;

namespace {

// Workspace of Marquardt_Fit_Arrays, packed in the order of Free_Indices. It has module lifetime,
// so a model must not start another array fit from inside a fit.
std::vector<float> Packed_Values(LSQ_Max_Par, 0.0f), Packed_Sigmas(LSQ_Max_Par, 0.0f);

// The place in the result is the free-parameter number used by the matrices and Free_Par_Name, and
// the entry is the index in the state vector. Codes 0, 1, 0, 2 give {1, 3}.
std::vector<int> Free_Indices(const LSQ_State_Vector_Type& vs) {
  std::vector<int> k;
  for (int i = 0; i < vs.np && i < LSQ_Max_Par; ++i)
    if (vs.par_code[i] != 0) k.push_back(i);
  return k;
}

// j counts from 1, as printed. Free_Par_Name must already hold the names of the current fit.
void Singular(int j) {
  Set_LSQ_Error(fortio::Format("(A,I5,A,A)", " => Singular matrix!!, problem with parameter no.:", j, " -> ",
                               std::string(ftext::Trim(Free_Par_Name[j - 1]))));
}

// One cycle. deriv(i, der) runs the derivative pass for observation i; trial(b) the trial
// pass at b (one call per observation inside); get(j) the current value of free parameter
// j; reset() restores the working values after a rejected trial (record family).
template <class Deriv, class Trial, class Reset>
void Cycle(int n, int nobs, std::span<const float> y, std::span<float> w, std::span<float> yc,
           const LSQ_Conditions_Type& c, std::span<const float> a_now, Deriv deriv, Trial trial, Reset reset,
           float& flambda, float& chi2, int& ifail, int& ntrials, std::vector<float>& b, std::vector<float>& sigma,
           bool& accepted, bool& tried, bool count_trials_first) {
  // On return ifail is 0 after an accepted step or an undamped pass, 1 when the trial search gave
  // up and 2 for a singular matrix. With 2, sigma has not been computed and the callers leave
  // before using it.
  ifail = 0;
  ntrials = 0;
  accepted = tried = false;
  // Each trial runs the model over all observations, so long data sets get fewer trials.
  const int maxtrial = nobs <= 2000 ? 40 : 20;
  std::vector<float> beta(n, 0.0f), der(n, 0.0f);
  Curvature_Matrix.resize(n, n, 0.0f);
  Matrix<float>& A = Curvature_Matrix;
  for (int i = 1; i <= nobs; ++i) {
    deriv(i, der);
    // With iweight 1 the caller's weights are replaced by 1/yc (yc = 4 gives 0.25) before the
    // residual uses them; a zero yc keeps its old weight. Trials do not touch w, so chi1 and chi2
    // are compared under the same weights.
    if (c.iweight == 1 && yc[i - 1] != 0.0f) w[i - 1] = 1.0f / yc[i - 1];
    const float r = (y[i - 1] - yc[i - 1]) * w[i - 1];
    for (int j = 0; j < n; ++j) {
      // beta collects w*(y - yc)*derivative, the right-hand side of the step equations. Only the
      // lower triangle of A is summed here; it is mirrored after the diagonal check.
      beta[j] += r * der[j];
      for (int k = 0; k <= j; ++k) A(j, k) += der[j] * w[i - 1] * der[k];
    }
  }
  // A vanishing diagonal means that the model does not respond to this parameter. It has to be
  // caught here, because the normalisation below divides by the roots of the diagonal.
  for (int j = 0; j < n; ++j)
    if (A(j, j) < 1.0e-30f) {
      Singular(j + 1);
      ifail = 2;
      return;
    }
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < j; ++k) A(k, j) = A(j, k);
  // This must be positive. The fits ensure it through Refuse; a direct caller of a cycle has to
  // see to it.
  const float dof = static_cast<float>(nobs - n);
  // The chi-square of the starting point has to be taken now, since the trial pass overwrites yc.
  float chi1 = 0.0f;
  for (int i = 0; i < nobs; ++i) {
    const float dd = y[i] - yc[i];
    chi1 += w[i] * (dd * dd);
  }
  chi1 /= dof;
  b.assign(n, 0.0f);
  for (int t = 1;; ++t) {
    if (count_trials_first) ++ntrials;
    Correlation_Matrix.resize(n, n, 0.0f);
    // The matrix is rebuilt for each trial because the inverse replaces it. Scaling makes the
    // diagonal 1 before damping: diagonals 4 and 9 with off-diagonal 3 give 3/6 = 0.5, and flambda
    // 0.001 gives a diagonal of 1.001.
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        Correlation_Matrix(j, k) = j == k ? 1.0f + flambda : A(j, k) / std::sqrt(A(j, j) * A(k, k));
    bool singular = false;
    Matrix<float> inv;
    Invert_Matrix(Correlation_Matrix, inv, singular);
    Correlation_Matrix = inv;
    if (singular) {
      // If no diagonal is small enough to blame, n + 1 is cut to n below so that the name lookup
      // stays in range.
      int bad = n + 1;
      for (int j = 0; j < n; ++j)
        if (Correlation_Matrix(j, j) < 1.0e-20f) {
          bad = j + 1;
          break;
        }
      Singular(std::min(bad, n));
      ifail = 2;
      return;
    }
    // The array form counts a trial after its inversion has succeeded; the record form has already
    // counted it, so a singular trial is included there.
    if (!count_trials_first) ntrials = t;
    // Damping this small asks for no step: the values stay, chi2 is that of the starting point,
    // and the inverse is effectively undamped. The fits use this for their closing pass.
    if (flambda < 1.0e-20f) {
      chi2 = chi1;
      for (int j = 0; j < n; ++j) b[j] = a_now[j];
      break;
    }
    tried = true;
    for (int j = 0; j < n; ++j) {
      float s = 0.0f;
      // Dividing by the roots of the diagonals brings the step back to parameter units. For one
      // parameter with A = 4 and beta = 2, flambda 0 gives a step of 0.5, and flambda 1 halves the
      // inverse and the step to 0.25.
      for (int k = 0; k < n; ++k) s += Correlation_Matrix(j, k) * beta[k] / std::sqrt(A(j, j) * A(k, k));
      b[j] = a_now[j] + s;
    }
    trial(b);
    chi2 = 0.0f;
    for (int i = 0; i < nobs; ++i) {
      const float dd = y[i] - yc[i];
      chi2 += w[i] * (dd * dd);
    }
    chi2 /= dof;
    // This test precedes the comparison, so the last permitted trial ends with ifail 1 whatever
    // its chi-square, and accepted stays false.
    if (t == maxtrial || flambda > 1.0e20f) {
      ifail = 1;
      break;
    }
    // An equal chi-square is accepted. Starting at 0.001, two rejections raise flambda to 0.1, and
    // the division after the loop hands 0.01 to the next cycle.
    if (chi2 > chi1) {
      flambda *= 10.0f;
      reset();
      continue;
    }
    accepted = true;
    break;
  }
  sigma.assign(n, 0.0f);
  // The inverse belongs to the normalised matrix, so dividing by A(j, j) restores the scale: 1.25
  // over 5 gives 0.5. No chi-square factor enters, and any damping of the last trial is still in
  // the inverse.
  for (int j = 0; j < n; ++j) sigma[j] = std::sqrt(std::fabs(Correlation_Matrix(j, j) / A(j, j)));
  flambda /= 10.0f;
}

// The closing messages and lines of a fit.
struct Progress {
  // When null, messages go to standard output instead of the caller's array.
  std::vector<std::string>* lines;
  // Index of the next slot to fill. It stops at the array size, after which messages are only
  // flagged in dropped.
  int m = 0;
  bool dropped = false;
  // screen matters only without an array: the fits pass false for ifail 1, whose message is then
  // recorded in the array but not shown on the console.
  void Put(const std::string& s, bool screen = true) {
    if (lines) {
      if (static_cast<std::size_t>(m) < lines->size()) {
        ftext::Assign((*lines)[m], s);
        if ((*lines)[m].empty()) (*lines)[m] = s;
        ++m;
      } else {
        dropped = true;
      }
    } else if (screen) {
      units::Write_Record(units::STDOUT_UNIT, ftext::Trim(s));
    }
  }
  // A closing line: line m + 1, the count unchanged.
  void Close(const std::string& s) {
    // As m does not move, a later Put or Close would overwrite this slot; it is meant for the last
    // message of a fit.
    if (lines) {
      if (static_cast<std::size_t>(m) < lines->size()) ftext::Assign((*lines)[m], s);
      else dropped = true;
    } else {
      units::Write_Record(units::STDOUT_UNIT, ftext::Trim(s));
    }
  }
  // A closing line that the listing also shows between blank lines.
  void Close_Framed(const std::string& s, int lun) {
    Close(s);
    units::Write_Record(lun, "");
    units::Write_Record(lun, s);
    units::Write_Record(lun, "");
  }
};

// The progress line and listing of a finished cycle; the new values become the current ones.
void End_Of_Cycle(Progress& pr, int icyc, int lun, const LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
                  float chi2, float flambda, int ntrials) {
  pr.Put(fortio::Format("(A,I5,2(A,F14.6),A,I3)", " => Cycle No.:", icyc, "  Chi2 =", chi2, "  Marquardt-Lambda: ",
                        flambda, "  Ntrials: ", ntrials));
  // The listing shows par_value as the old value, so it must come before the copy below. Runs of
  // more than 50 cycles skip it.
  if (c.ncyc <= 50) Write_Marquardt_Cycle(icyc, lun, chi2, vs);
  // Fixed parameters are copied as well, which is why the cycles must set LSQ_New_Value for them
  // too.
  for (int k = 0; k < vs.np && k < LSQ_Max_Par; ++k) vs.par_value[k] = LSQ_New_Value[k];
}

// tol is in percent, so 1e-4 stands for a relative change of 1e-6. With chi2 = 100, an old value
// of 100.00005 converges and 100.001 does not.
bool Converged(float chi2, float old, float tol) {
  const float diff = std::fabs(chi2 - old);
  // A perfect fit (chi2 0) converges when it no longer changes.
  if (chi2 == 0.0f) return diff == 0.0f;
  return 100.0f * diff / chi2 < tol;
}

// x1 and xn are the first and last observations as stored, so the printed range is the true one
// only when x is sorted.
void Header(int lun, int ncyc, int nobs, int n, float x1, float xn) {
  units::Write_Record(lun, "");
  units::Write_Record(lun, " -------------------------------------------------");
  units::Write_Record(lun, fortio::Format("(A,I3,A)", " => Marquardt Least Squares Fitting for ", ncyc, " cycles"));
  units::Write_Record(lun, " -------------------------------------------------");
  units::Write_Record(lun, "");
  units::Write_Record(lun, fortio::Format("(A,I6)", " => Number of observations   : ", nobs));
  units::Write_Record(lun, fortio::Format("(A,I6)", " => Number of free parameters: ", n));
  units::Write_Record(lun, fortio::Format("(2(A,F12.4),A)", " => Range of variable X      : (", x1, ",", xn, ")"));
}

// Equal counts are refused too, since chi-square is divided by nobs - n: 5 observations allow at
// most 4 free parameters. On refusal the fits return at once, without a closing report and with
// chi2 unset.
bool Refuse(int lun, int nobs, int n, LSQ_Conditions_Type& c) {
  if (nobs > n && n >= 1) return false;
  c.reached = false;
  const std::string msg = " => Marquardt fit refused: the number of observations (" +
                          std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(I10)", nobs)))) +
                          ") must exceed the number of free parameters (" +
                          std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(I10)", n)))) + ")";
  Set_LSQ_Error(msg);
  units::Write_Record(lun, msg);
  return true;
}

// Must run after the new values are set and before End_Of_Cycle copies them, while vs still holds
// the old ones.
void Put_Back(LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, const std::vector<int>& kf, int lun,
              std::vector<float>* packed) {
  if (!c.constr) return;
  const float limit = c.percent * 0.01f;
  bool any = false;
  for (std::size_t j = 0; j < kf.size(); ++j) {
    const int k = kf[j];
    const float old = vs.par_value[k], nw = LSQ_New_Value[k];
    // With percent 20, a move from 5 to 6.5 is 0.3 > 0.2 and is undone. Old values close to zero
    // are exempt because a relative change means nothing there.
    if (std::fabs(old) > 1.0e-7f && std::fabs(nw - old) / std::fabs(old) > limit) {
      LSQ_New_Value[k] = old;
      LSQ_Shift[k] = 0.0f;
      if (packed) (*packed)[j] = old;
      Free_Par_Name[j] = ftext::Fixed(std::string(ftext::Trim(Free_Par_Name[j])) + "-*", 40);
      any = true;
    }
  }
  if (!any) return;
  units::Write_Record(lun, "");
  units::Write_Record(lun, " => Some parameters have been restored to their initial value ");
  units::Write_Record(lun, "");
  units::Write_Record(lun, fortio::Format("(A,I2,A)", "    because of local divergence (change > ",
                                          static_cast<int>(std::lround(c.percent)), "%)"));
  units::Write_Record(lun, "    Look at the above list for parameters having a '*'");
  units::Write_Record(lun, "");
}

void Not_Converged_Tail(int lun, int n) {
  units::Write_Record(lun, "    If Chi2 is reasonably low, you may have reached the minimum");
  units::Write_Record(lun, "    within the precision of the machine.                       ");
  units::Write_Record(lun, "    Otherwise, look at the output file to search for the reason ");
  units::Write_Record(lun, "    of anomalous behaviour and try to start from new parameters");
  units::Write_Record(lun, "");
  units::Write_Record(lun, "");
  units::Write_Record(lun, " =>  Diagonal elements of LSQ-matrix before inversion");
  units::Write_Record(lun, "");
  // The inversion works on Correlation_Matrix, so the curvature matrix still holds the sums of the
  // last cycle. An entry far below the others points to a parameter that hardly affects the model.
  for (int j = 0; j < n; ++j)
    units::Write_Record(lun, fortio::Format("(A30,I3,A,I3,A,F16.6)",
                                            "    " + std::string(ftext::Trim(Free_Par_Name[j])) + "  (", j + 1, ",",
                                            j + 1, ")", j < static_cast<int>(Curvature_Matrix.rows()) ? Curvature_Matrix(j, j) : 0.0f));
}

}  // namespace

// Works on the first nfree entries of a. They change only after an accepted step, while sa is also
// written when the trials run out; a singular matrix leaves both as they were. No reset is needed,
// because trials use a separate vector.
void Marquardt_Cycle_Arrays(const Marquardt_Array_Model& model, std::span<const float> x, std::span<const float> y,
                            std::span<float> w, int nobs, const LSQ_Conditions_Type& c, std::span<float> a,
                            std::span<float> sa, float& flambda, std::span<float> yc, float& chi2, int& ifail,
                            int& ntrials) {
  const int n = c.nfree;
  std::vector<float> b, sigma;
  bool accepted = false, tried = false;
  std::vector<float> a_now(a.begin(), a.begin() + n);
  Cycle(
      n, nobs, y, w, yc, c, a_now,
      [&](int i, std::vector<float>& der) {
        // The model gets a copy of the index, so it cannot disturb the loop by changing it.
        int ii = i;
        model(ii, x[i - 1], yc[i - 1], a, der);
      },
      [&](const std::vector<float>& bv) {
        for (int i = 1; i <= nobs; ++i) {
          int ii = i;
          // The empty derivative argument tells this pass from the derivative pass: only yc is
          // needed at the trial values.
          model(ii, x[i - 1], yc[i - 1], bv, {});
        }
      },
      [] {}, flambda, chi2, ifail, ntrials, b, sigma, accepted, tried, false);
  if (ifail == 2) return;
  for (int j = 0; j < n; ++j) sa[j] = sigma[j];
  if (accepted)
    for (int j = 0; j < n; ++j) a[j] = b[j];
}

void Marquardt_Cycle_Record(const Marquardt_State_Model& model, LSQ_Data_Type& d, const LSQ_Conditions_Type& c,
                            LSQ_State_Vector_Type& vs, float& flambda, float& chi2, int& ifail, int& ntrials) {
  const int n = c.nfree;
  const std::vector<int> kf = Free_Indices(vs);
  // The model works on this copy, so rejected trials never reach the values in vs, and the reset
  // can restore it from there.
  LSQ_Work_Vector = vs;
  std::vector<float> a_now(n), b, sigma;
  for (int j = 0; j < n; ++j) a_now[j] = LSQ_Work_Vector.par_value[kf[j]];
  bool accepted = false, tried = false;
  Cycle(
      n, d.nobs, d.y, d.w, d.yc, c, a_now,
      [&](int i, std::vector<float>& der) {
        int ii = i;
        model(ii, d.x[i - 1], d.yc[i - 1], LSQ_Work_Vector, true);
        // The model must leave the derivative for each free parameter in par_aux, at its place in
        // the full vector.
        for (int j = 0; j < n; ++j) der[j] = LSQ_Work_Vector.par_aux[kf[j]];
      },
      [&](const std::vector<float>& bv) {
        for (int j = 0; j < n; ++j) LSQ_Work_Vector.par_value[kf[j]] = bv[j];
        for (int i = 1; i <= d.nobs; ++i) {
          int ii = i;
          model(ii, d.x[i - 1], d.yc[i - 1], LSQ_Work_Vector, false);
        }
      },
      [&] { LSQ_Work_Vector = vs; }, flambda, chi2, ifail, ntrials, b, sigma, accepted, tried, true);
  if (ifail == 2) return;
  int j = 0;
  for (int k = 0; k < vs.np && k < LSQ_Max_Par; ++k) {
    if (vs.par_code[k] == 0) {
      LSQ_New_Value[k] = vs.par_value[k];
      vs.par_sigma[k] = 0.0f;
      LSQ_Shift[k] = 0.0f;
      continue;
    }
    // par_value itself is left alone, so the caller can still undo large steps and list old
    // against new before taking the values over.
    const float nb = tried ? b[j] : vs.par_value[k];
    LSQ_New_Value[k] = nb;
    LSQ_Shift[k] = nb - vs.par_value[k];
    if (accepted) vs.par_sigma[k] = sigma[j];
    ++j;
  }
}

void Marquardt_Fit_Arrays(const Marquardt_Array_Model& model, std::span<const float> x, std::span<const float> y,
                          std::span<float> w, std::span<float> yc, int nobs, LSQ_Conditions_Type& c,
                          LSQ_State_Vector_Type& vs, int lun, float& chi2, std::vector<std::string>* lines) {
  c.reached = false;
  float flambda = 0.001f;
  const std::vector<int> kf = Free_Indices(vs);
  const int n = static_cast<int>(kf.size());
  nobs = std::min<int>(nobs, static_cast<int>(std::min({x.size(), y.size(), w.size(), yc.size()})));
  // The cycles read the number of free parameters from c, so it has to be set before the first
  // one.
  c.nfree = n;
  if (Refuse(lun, nobs, n, c)) return;
  Header(lun, c.ncyc, nobs, n, x[0], x[nobs - 1]);
  for (int j = 0; j < n; ++j) Free_Par_Name[j] = ftext::Fixed(vs.par_name[kf[j]], 40);
  Progress pr{lines};
  if (lines)
    for (std::string& l : *lines) l.assign(l.size(), ' ');
  // A huge start value keeps the first cycle from passing as converged, since there is no earlier
  // chi-square to compare with.
  float old = 1.0e30f;
  int ifail = 0, ntrials = 0;
  std::vector<float>& a = Packed_Values;
  std::vector<float>& sa = Packed_Sigmas;
  for (int icyc = 1; icyc <= c.ncyc; ++icyc) {
    // Reloaded on each cycle, so that the cycle starts from the values in vs, including those
    // Put_Back restored.
    for (int j = 0; j < n; ++j) a[j] = vs.par_value[kf[j]];
    Marquardt_Cycle_Arrays(model, x, y, w, nobs, c, a, sa, flambda, yc, chi2, ifail, ntrials);
    if (ifail != 0) {
      pr.Put(fortio::Format("(A,I3,A)", " => IFAIL /= 0 : ", ifail, " " + std::string(ftext::Trim(LSQ_Error_Message))),
             ifail != 1);
      // Running out of trials counts as convergence when chi-square moved by no more than 0.001
      // percent: 2.00001 after 2.0 passes, 2.001 does not.
      if (ifail == 1 && 100.0f * std::fabs(chi2 - old) / chi2 <= 0.001f) {
        c.reached = true;
        const std::string s = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";
        pr.Close_Framed(s, lun);
      } else {
        // The last trial was rejected: the report shows the accepted parameters, whose model
        // and chi-square are computed again.
        for (int j = 0; j < n; ++j) a[j] = vs.par_value[kf[j]];
        float s = 0.0f;
        for (int i = 1; i <= nobs; ++i) {
          int ii = i;
          model(ii, x[i - 1], yc[i - 1], std::span<const float>(a.data(), n), {});
          const float dd = y[i - 1] - yc[i - 1];
          s += w[i - 1] * (dd * dd);
        }
        chi2 = s / static_cast<float>(nobs - n);
        pr.Close(" => Marquardt convergence not reached (F-lambda increased too much, see output file).");
        units::Write_Record(lun, "");
        units::Write_Record(lun, " => Marquardt convergence not reached (F-lambda increased too much).");
        Not_Converged_Tail(lun, n);
      }
      break;
    }
    if (Converged(chi2, old, 1.0e-4f)) {
      const std::string s = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
      pr.Close_Framed(s, lun);
      c.reached = true;
      break;
    }
    old = chi2;
    c.reached = false;
    // Spreads the packed results over the full vector. The shift has to be formed here, while
    // par_value is still the old value.
    for (int k = 0, j = 0; k < vs.np && k < LSQ_Max_Par; ++k) {
      if (vs.par_code[k] == 0) {
        vs.par_sigma[k] = 0.0f;
        LSQ_Shift[k] = 0.0f;
        LSQ_New_Value[k] = vs.par_value[k];
        continue;
      }
      LSQ_New_Value[k] = a[j];
      vs.par_sigma[k] = sa[j];
      LSQ_Shift[k] = a[j] - vs.par_value[k];
      ++j;
    }
    Put_Back(c, vs, kf, lun, &a);
    End_Of_Cycle(pr, icyc, lun, c, vs, chi2, flambda, ntrials);
  }
  if (c.reached) {
    // Both values lie below the 1e-20 limit in Cycle, so the closing pass takes no step whichever
    // is chosen.
    flambda = flambda <= 10.0f ? 0.0f : 5.0e-21f;
    // The loop ended before copying its last step into vs, so the closing pass evaluates the
    // values of the last completed cycle, and the report shows their model and chi-square.
    for (int j = 0; j < n; ++j) a[j] = vs.par_value[kf[j]];
    Marquardt_Cycle_Arrays(model, x, y, w, nobs, c, a, sa, flambda, yc, chi2, ifail, ntrials);
    for (int k = 0, j = 0; k < vs.np && k < LSQ_Max_Par; ++k) {
      if (vs.par_code[k] == 0) {
        vs.par_sigma[k] = 0.0f;
        LSQ_New_Value[k] = vs.par_value[k];
        LSQ_Shift[k] = 0.0f;
        continue;
      }
      // Rewriting the name removes the '-*' marks of earlier cycles before the final report.
      Free_Par_Name[j] = ftext::Fixed(vs.par_name[k], 40);
      LSQ_New_Value[k] = a[j];
      vs.par_sigma[k] = sa[j];
      LSQ_Shift[k] = a[j] - vs.par_value[k];
      vs.par_value[k] = a[j];
      ++j;
    }
  }
  if (pr.dropped) units::Write_Record(lun, " => Progress lines beyond the caller's array were dropped");
  Output_Marquardt_Fit(chi2, flambda, nobs, x, y, yc, w, lun, c, vs);
}

void Marquardt_Fit_Record(const Marquardt_State_Model& model, LSQ_Data_Type& d, LSQ_Conditions_Type& c,
                          LSQ_State_Vector_Type& vs, int lun, float& chi2, std::vector<std::string>* lines) {
  c.reached = false;
  float flambda = 0.001f;
  const std::vector<int> kf = Free_Indices(vs);
  const int n = static_cast<int>(kf.size());
  const int nobs = std::min<int>(
      d.nobs, static_cast<int>(std::min({d.x.size(), d.y.size(), d.w.size(), d.yc.size()})));
  // The record cycle loops over d.nobs, so the limited count is written back to the caller's
  // record.
  d.nobs = nobs;
  c.nfree = n;
  if (Refuse(lun, nobs, n, c)) return;
  Header(lun, c.ncyc, nobs, n, d.x[0], d.x[nobs - 1]);
  for (int j = 0; j < n; ++j) Free_Par_Name[j] = ftext::Fixed(vs.par_name[kf[j]], 40);
  Progress pr{lines};
  if (lines)
    for (std::string& l : *lines) l.assign(l.size(), ' ');
  float old = 1.0e30f;
  int ifail = 0, ntrials = 0;
  for (int icyc = 1; icyc <= c.ncyc; ++icyc) {
    Marquardt_Cycle_Record(model, d, c, vs, flambda, chi2, ifail, ntrials);
    if (ifail != 0) {
      pr.Put(fortio::Format("(A,I3,A)", " => IFAIL /= 0 : ", ifail, " " + std::string(ftext::Trim(LSQ_Error_Message))),
             ifail != 1);
      if (ifail == 1 && 100.0f * std::fabs(chi2 - old) / chi2 <= 0.001f) {
        c.reached = true;
        const std::string s = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";
        pr.Close_Framed(s, lun);
      } else {
        // Only values in vs count as accepted, and the rejected trial lives in LSQ_Work_Vector.
        // Running the model on vs brings yc and chi2 back in line with the reported parameters.
        float s = 0.0f;
        for (int i = 1; i <= nobs; ++i) {
          int ii = i;
          model(ii, d.x[i - 1], d.yc[i - 1], vs, false);
          const float dd = d.y[i - 1] - d.yc[i - 1];
          s += d.w[i - 1] * (dd * dd);
        }
        chi2 = s / static_cast<float>(nobs - n);
        const std::string line = fortio::Format("(A,I5,2(A,F14.6),A,I3)", " => Marquardt convergence not reached! Cycle No.:",
                                                icyc, "  Last Chi2 =", chi2, "  Marquardt-Lambda: ", flambda, "  Ntrials: ",
                                                ntrials);
        pr.Close(line);
        units::Write_Record(lun, "");
        units::Write_Record(lun, line);
        Not_Converged_Tail(lun, n);
      }
      break;
    }
    if (Converged(chi2, old, 1.0e-4f)) {
      const std::string s = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
      pr.Close_Framed(s, lun);
      c.reached = true;
      break;
    }
    old = chi2;
    c.reached = false;
    // The cycle has already filled the new values and shifts, and there is no packed array to
    // correct.
    Put_Back(c, vs, kf, lun, nullptr);
    End_Of_Cycle(pr, icyc, lun, c, vs, chi2, flambda, ntrials);
  }
  if (c.reached) {
    flambda = flambda <= 10.0f ? 0.0f : 5.0e-21f;
    // Without a trial the new values equal those in vs and the shifts become zero, while yc, chi2
    // and the matrices are refreshed for the report.
    Marquardt_Cycle_Record(model, d, c, vs, flambda, chi2, ifail, ntrials);
  }
  if (pr.dropped) units::Write_Record(lun, " => Progress lines beyond the caller's array were dropped");
  Output_Marquardt_Fit(chi2, flambda, nobs, d.x, d.y, d.yc, d.w, lun, c, vs);
}

}  // namespace gemlat
