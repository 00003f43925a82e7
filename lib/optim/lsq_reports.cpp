// Final reports, the Marquardt cycle listing and fit report, and the utilities.
#include "lib/optim/lsq_reports.h"

#include <algorithm>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// Prints the results of least-squares fits as text records on a unit: the strong correlations,
// then the values with their deviations and chi-square. One final report takes the caller's arrays
// and a correlation matrix in fractions; the state-vector reports derive the percentages from the
// curvature matrix and the inverse of its normalised form. Both ways rescale the shared
// Correlation_Matrix in place. The cycle listing reads the shared shifts and new values, so it
// belongs before these replace the old ones.
void Line(int lun, std::string_view s) { units::Write_Record(lun, s); }

// Halves round away from zero (2.5 gives 3, -2.5 gives -3). NaN is caught first and gives 0, and
// the clamp keeps the result within a 32-bit int.
int Nint(float v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -2.0e9f, 2.0e9f)));
}

// The correlation lines of a percentage block; |p| is compared with corrmax, the signed
// value printed, so anticorrelations are listed too.
void Correlation_Listing(int lun, int n, int corrmax, const Matrix<float>& p, std::span<const std::string> names) {
  Line(lun, "");
  Line(lun, " => Correlation Matrix: ");
  Line(lun, "");
  int count = 0;
  for (int i = 0; i + 1 < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const float v = p(i, j);
      // The comparison is strict, and negated so that NaN is skipped too. With corrmax 50, a value
      // of 50.0 is left out and -72.6 is listed as -73.
      if (!(std::fabs(v) > static_cast<float>(corrmax))) continue;
      const int shown = Nint(std::clamp(v, -100.0f, 100.0f));
      Line(lun, "    Correlation:" + fortio::Format("(I4)", shown) + " > " + fortio::Format("(I2)", corrmax) +
                    "% for parameters:   " + ftext::Adjustr(names[i]) + " & " + names[j]);
      ++count;
    }
  Line(lun, "");
  if (count > 0) {
    Line(lun, " => There are " + fortio::Format("(I3)", count) + " values of Correlation > " +
                  fortio::Format("(I2)", corrmax) + "%");
  } else {
    Line(lun, " => There is no correlations greater than " + fortio::Format("(I2)", corrmax) + "% ");
  }
}

void List_Header(int lun, std::string_view columns) {
  Line(lun, "");
  Line(lun, "");
  Line(lun, "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS");
  Line(lun, "      --------------------------------------------------------");
  Line(lun, "");
  Line(lun, "");
  Line(lun, columns);
  Line(lun, "");
}

// Correlations in percent from the inverse of the normalised curvature matrix, in place.
void Percent_From_Inverse(int n) {
  // The first pass undoes the normalisation, leaving the inverse of the curvature matrix; the
  // second divides by the roots of that inverse's own diagonal. With A diagonals 4 and 9, inverse
  // diagonals 1.25 and off-diagonal -0.5, the first gives 0.3125, 0.1389 and -0.0833, the second
  // -40.
  Matrix<float>& V = Correlation_Matrix;
  const Matrix<float>& A = Curvature_Matrix;
  for (int j = 0; j < n; ++j)
    for (int k = j; k < n; ++k) {
      V(j, k) = V(j, k) / std::sqrt(A(j, j) * A(k, k));
      V(k, j) = V(j, k);
    }
  for (int j = 0; j < n; ++j) {
    // The root is taken before the inner loop because its first pass, k = j, turns V(j, j) into
    // 100. Later diagonals are still unscaled when row j reads them, since each changes in its own
    // row.
    const float s = std::sqrt(V(j, j));
    for (int k = j; k < n; ++k) {
      V(j, k) = 100.0f * V(j, k) / (s * std::sqrt(V(k, k)));
      V(k, j) = V(j, k);
    }
  }
}

// The correlations, the final values with their deviations and the final chi-square.
void Final_Values_Listing(float chi2, int lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs) {
  const int n = std::min<int>(c.nfree, static_cast<int>(Correlation_Matrix.rows()));
  Percent_From_Inverse(n);
  Correlation_Listing(lun, n, c.corrmax, Correlation_Matrix, Free_Par_Name);
  List_Header(lun, "    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation");
  // j numbers the free parameters and k + 1 is the place in the full vector: codes 0, 3, 0, 5
  // print as 1 at No. 2 and 2 at No. 4.
  int j = 0;
  for (int k = 0; k < vs.np; ++k) {
    if (vs.par_code[k] == 0) continue;
    ++j;
    Line(lun, fortio::Format("(I5)", j) + "    " + ftext::Fixed(vs.par_name[k], 40) +
                  fortio::Format("(I6,2F20.5)", k + 1, vs.par_value[k], vs.par_sigma[k]));
  }
  Line(lun, "");
  Line(lun, " => Final value of Chi2: " + fortio::Format("(G13.5)", chi2));
}

}  // namespace

void Write_LSQ_Final_Report(float chi2, int lun, const LSQ_Conditions_Type& c, std::span<const float> v,
                            std::span<const float> sv, std::span<const std::string> names) {
  const int n = std::min<int>(c.nfree, static_cast<int>(std::min({v.size(), sv.size(), names.size()})));
  Matrix<float>& p = Correlation_Matrix;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      // The matrix must hold fractions on entry, so that 0.85 becomes 85 for the corrmax test. It
      // stays in percent afterwards, and a second call would scale it again.
      p(i, j) = 100.0f * p(i, j);
      p(j, i) = p(i, j);
    }
  Correlation_Listing(lun, n, c.corrmax, p, names);
  List_Header(lun, "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation");
  for (int i = 0; i < n; ++i)
    Line(lun, "    " + names[i] + fortio::Format("(I6,2F20.5)", i + 1, v[i], sv[i]));
  Line(lun, "");
  Line(lun, " => Final value of Chi2: " + fortio::Format("(G13.5)", chi2));
  Line(lun, " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)");
  Line(lun,
       " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to 10^-6*Maximum(Singular Value) in "
       "SVDecomposition");
  if (chi2 > 1.0f) Line(lun, " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)");
}

void Write_LSQ_Final_Report_Model(float chi2, int lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs) {
  Final_Values_Listing(chi2, lun, c, vs);
}

void Write_Marquardt_Cycle(int icyc, int lun, float chi2, const LSQ_State_Vector_Type& vs) {
  Line(lun, "");
  Line(lun, "");
  Line(lun, " => Cycle No.:" + fortio::Format("(I5)", icyc) + "  Chi2 =" + fortio::Format("(F14.6)", chi2));
  Line(lun, "");
  Line(lun, "");
  Line(lun,
       "              Name-Par       No.      Old-Value          Change        New-Value         Sigma        "
       "Change/Sigma");
  Line(lun, "");
  int j = 0;
  for (int k = 0; k < vs.np; ++k) {
    if (vs.par_code[k] == 0) continue;
    const std::string name = " " + std::string(ftext::Trim(Free_Par_Name[j]));
    const float sig = vs.par_sigma[k];
    // A deviation of zero or nearly zero gives ratio 0 instead of a division by it; a shift of
    // 0.02 with sigma 0.01 prints 2.
    const float ratio = sig > 1.0e-36f ? LSQ_Shift[k] / sig : 0.0f;
    Line(lun, fortio::Format("(A25,I6,A,5F16.6)", name, k + 1, " ", vs.par_value[k], LSQ_Shift[k], LSQ_New_Value[k],
                             sig, ratio));
    ++j;
  }
}

void Output_Marquardt_Fit(float chi2, float flambda, int nobs, std::span<const float> x, std::span<const float> y,
                          std::span<const float> yc, std::span<const float> w, int lun, const LSQ_Conditions_Type& c,
                          const LSQ_State_Vector_Type& vs, bool xyfile) {
  const int nb = std::min<int>(nobs, static_cast<int>(std::min({x.size(), y.size(), yc.size(), w.size()})));
  double sy = 0, sa = 0, sw = 0, swy2 = 0;
  for (int i = 0; i < nb; ++i) {
    sy += y[i];
    const float d = y[i] - yc[i];
    sa += std::fabs(d);
    sw += static_cast<float>(w[i] * (d * d));
    swy2 += static_cast<float>(w[i] * (y[i] * y[i]));
  }
  // The weighted factors divide by the weighted sum of y^2 (the sum of y when w = 1/y).
  const double rfact = 100.0 * sa / sy;
  // A weighted residual sum of 4 against a weighted sum of y^2 of 400 gives 10. For Rex, 104
  // points with 4 free parameters and a sum of 10000 also give 10.
  const double rwfact = 100.0 * std::sqrt(sw / swy2);
  const double rex = 100.0 * std::sqrt(static_cast<double>(static_cast<float>(nb - c.nfree)) / swy2);
  Line(lun, "");
  Line(lun, fortio::Format("(3(A,F8.3))", "  Rfact= ", static_cast<float>(rfact), "   Rwfact= ",
                           static_cast<float>(rwfact), "   Rex= ", static_cast<float>(rex)));
  Line(lun, "");
  Line(lun, "  Final value of Marquardt F-Lambda = " + fortio::Format("(F16.3)", flambda));
  Final_Values_Listing(chi2, lun, c, vs);
  if (!xyfile) return;
  // A free unit: a fixed unit number would close a file the caller has open on it.
  int u = -1;
  Get_Free_Logical_Unit(u);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (u < 0 || units::Open(u, "LM_fit.xy", o) != 0) {
    Line(lun, " => The file LM_fit.xy could not be written");
    return;
  }
  Line(u, "!        X             Y-obs          Y-calc           Sigma");
  for (int i = 0; i < nb; ++i) {
    // An observation of weight 0 has no finite sigma: it is shown as 0.
    const float sig = w[i] > 0.0f ? std::sqrt(1.0f / w[i]) : 0.0f;
    Line(u, fortio::Format("(4F16.4)", x[i], y[i], yc[i], sig));
  }
  units::Close(u);
}

// The sum stops at the shortest array, and nu must not be zero. Differences 1 and -2 with weights
// 1 and 0.5 add up to 3, which nu = 2 turns into 1.5.
float Calc_Weighted_Chi2(int nu, int n, std::span<const float> a, std::span<const float> w, std::span<const float> b) {
  float s = 0.0f;
  const int m = std::min<int>(n, static_cast<int>(std::min({a.size(), w.size(), b.size()})));
  for (int i = 0; i < m; ++i) {
    const float d = a[i] - b[i];
    s += w[i] * (d * d);
  }
  return s / static_cast<float>(nu);
}

void Apply_Box_Constraints(std::span<float> x, std::span<float> sa, bool& changed, const LSQ_Conditions_Type& c,
                           const LSQ_State_Vector_Type& vs) {
  changed = false;
  if (vs.np <= 0) return;
  const float limit = 0.01f * c.percent;
  int k = 0;
  // x, sa and Free_Par_Name are packed by free parameter (k), while the state vector and the
  // shared shifts and new values use the full index i.
  for (int i = 0; i < vs.np && i < LSQ_Max_Par; ++i) {
    if (vs.par_code[i] == 0) continue;
    if (static_cast<std::size_t>(k) >= x.size()) break;
    const float v = vs.par_value[i];
    // The change is measured against the old value, and old values within 1e-7 of zero are exempt
    // because the ratio would blow up. With percent 10, a move from 2.0 to 2.3 is 0.15 > 0.1 and
    // is undone.
    if (std::fabs(v) > 1.0e-7f && std::fabs(x[k] - v) / std::fabs(v) > limit) {
      changed = true;
      x[k] = v;
      // The padding is trimmed first, otherwise the mark would fall beyond column 40 and be cut
      // off.
      Free_Par_Name[k] = ftext::Fixed(std::string(ftext::Trim(Free_Par_Name[k])) + "-*", 40);
      LSQ_Shift[i] = 0.0f;
      if (static_cast<std::size_t>(k) < sa.size()) sa[k] = 0.0f;
      LSQ_New_Value[i] = v;
    }
    ++k;
  }
}

}  // namespace gemlat
