/*
 * Reads the observed intensities of a pattern, divides them by a fitted correction curve when the
 * pattern asks for one, settles their variances and reports the range to the summary and listing
 * units. The coefficient tables are held here, one per pattern, and must be filled before
 * Read_Observed_Data runs for that pattern. Control goes from there to Correct_Intensities, which
 * evaluates the curve point by point through Correction_At and rewrites the shared pattern arrays
 * in place.
 */
#include "refine/run/observed_data.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dimension_limits.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/run/variance_corrections.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

std::array<Intensity_Correction_Table, NPATT>& Tables() {
  static std::array<Intensity_Correction_Table, NPATT> tables{};
  return tables;
}

// Applies the correction table of pattern n to its observations.
void Correct_Intensities(int n, int npts) {
  // Correction_At refuses a count out of range too, but silently, so the check here gives the
  // message before any point is touched. A count of 0 passes.
  const Intensity_Correction_Table& t = Intensity_Corrections(n);
  if (t.Count < 0 || t.Count > Max_Correction_Points) {
    const std::string msg = fortio::Format("(A,I0,A,I0)", " => Intensity-correction table of pattern ", n,
                                           " has a count outside 0..150: ", t.Count);
    Write_Stop_Detail(msg);
    Show_Stop_Warning_Box(" Wrong number of intensity-correction coefficients ", true);
    return;
  }
  if (t.Code == 2 && t.Count >= 4 && t.Count % 2 == 0) {
    Write_Screen_Line(fortio::Format("(A,I0,A)", " => Intensity-correction coefficient ", t.Count,
                                     " has no decay: its exponential term is not used"));
  }
  auto& arrays = Dims().Arrays.Pattern_Arrays;
  int left = 0;
  for (int i = 1; i <= npts; ++i) {
    float f = 0.0f, g = 0.0f;
    // Points where the curve cannot be evaluated are skipped and do not enter the warning's count.
    if (!Correction_At(t, arrays.TXV(i, n), f, g)) continue;
    // Dividing by such a factor would spoil the point, so its intensity and variance both stay as
    // read. A polynomial with no coefficients gives f = 0 and ends here for each point.
    if (f == 0.0f || !std::isfinite(f) || !std::isfinite(g)) {
      ++left;
      continue;
    }
    float& y = arrays.Y(i, n);
    float& var = arrays.VAR(i, n);
    // y and var refer to the arrays themselves, so the uncorrected intensity is kept for the steps
    // below. With f = 2 and g = 0, an intensity of 100 with variance 100 becomes 50 with variance
    // 25.
    const float y0 = y;
    float v = var / (f * f);
    if (y0 > 0.0f) v += g / y0;
    var = v;
    y = y0 / f;
  }
  if (left > 0) {
    const std::string msg = fortio::Format("(A,I0,A)", " => W A R N I N G : intensity correction zero or undefined at ",
                                           left, " points: left uncorrected");
    units::Write_Record(kListing, msg);
    Write_Screen_Line(msg);
  }
}

void Both(const std::string& line) {
  units::Write_Record(kSummary, line);
  units::Write_Record(kListing, line);
}

}  // namespace

// Patterns count from 1 and n is not checked. The reference is to the stored table, so changes
// made through it last until the reset.
Intensity_Correction_Table& Intensity_Corrections(int n) { return Tables()[static_cast<std::size_t>(n - 1)]; }

void Reset_Intensity_Corrections() { Tables().fill(Intensity_Correction_Table{}); }

// Gives the divisor f and its variance term g at abscissa x. When it returns false, both are 0 and
// must not be used.
bool Correction_At(const Intensity_Correction_Table& t, float x, float& f, float& g) {
  f = 0.0f;
  g = 0.0f;
  const int n = t.Count;
  if (n < 0 || n > Max_Correction_Points) return false;
  auto B = [&](int k) { return t.B[static_cast<std::size_t>(k - 1)]; };
  auto A = [&](int k) { return t.A[static_cast<std::size_t>(k - 1)]; };
  if (t.Code == 1) {
    // xp holds x to the power k-1. With B = 2, 0.5 and x = 4, f = 2 + 0.5*4 = 4.
    float xp = 1.0f;
    for (int k = 1; k <= n; ++k) {
      f += B(k) * xp;
      g += A(k) * A(k) * xp * xp;
      xp *= x;
    }
  } else if (t.Code == 2) {
    // The first three coefficients are needed together, and x = 0 would divide by zero below.
    if (n < 3 || x == 0.0f) return false;
    const float x2 = x * x;
    const float e = std::exp(-B(3) / x2);
    const float ex5 = e / (x2 * x2 * x);
    f = B(1) + B(2) * ex5;
    g = A(1) * A(1) + ex5 * ex5 * (A(2) * A(2) - A(3) * A(3) * B(2) * B(2) / x2);
    // Pairs (amplitude, decay) after the first three; a lone amplitude at the end of an
    // even count has no decay and is not used.
    for (int m = 1; 2 * m + 3 <= n; ++m) {
      // A count of 7 takes the pairs (4,5) and (6,7); a count of 6 takes only (4,5).
      const float b = B(2 * m + 2), c = B(2 * m + 3), s = A(2 * m + 2);
      const float em = std::exp(-c * x2);
      f += b * em;
      g += em * em * (s * s - x2 * b * b);
    }
  } else {
    return false;
  }
  // A variance term cannot be negative: the subtracted parts of the Maxwellian terms can
  // make it so for uncertain coefficients.
  if (g < 0.0f) g = 0.0f;
  return true;
}

void Read_Observed_Data(int n) {
  const Pattern_Files& files = pcr::Files(n);
  Pattern_Header& ph = pcr::Pat(n);
  std::string text = fortio::Format("(A,I2)", " => Reading intensity file of pattern ", n);
  text += "  ";
  text += std::string(ftext::Trim(files.Data_Name));
  if (!ftext::Trim(files.Data_Ext).empty()) text += std::string(ftext::Trim(files.Data_Ext));
  Write_Screen_Line(text);

  int nn = n;
  Read_Intensity_Data(nn);

  Observed_Pattern_Values& pv = Pattern_Readers()(n);
  const int npts = pv.NPTS;
  const Intensity_Correction_Table& t = Intensity_Corrections(n);
  // This has to follow the reading, which supplies the points, and precede the weighting choice
  // below, which may replace the variances.
  if (ph.Cor == 2 && t.Form == 2 && (t.Code == 1 || t.Code == 2) && npts >= 1) Correct_Intensities(n, npts);

  // Points without a constant step cannot go into the compact profile file (it gives the
  // range and the step only): the end of the run writes the column layout for them, which
  // carries each point's abscissa, and Prf stays as the user gave it.

  auto& arrays = Dims().Arrays.Pattern_Arrays;
  // Unit variances overwrite those just corrected, while the intensities keep their correction.
  if (ph.Iwg == 2) {
    for (int i = 1; i <= npts; ++i) arrays.VAR(i, n) = 1.0f;
  } else if (ph.Iwg == 3) {
    Read_Variance_Corrections(n, npts);
  }

  if (ph.Ste >= 2)
    units::Write_Record(kListing, fortio::Format("(A,I2)", " => The number of data points has been reduced by a factor of ", ph.Ste));

  // values2 stays empty in the angular case, where the point count shares the line with the step;
  // the other two cases give no step and put the count on a second line.
  std::string head, values, values2;
  if (ph.Uni == 1) {
    head = " ==> T.O.F. range, and number of points:";
    values = fortio::Format("(A,F14.6,A,F14.6)", "    TOFmin: ", pv.THMIN, "  TOFmax: ", pv.THMAX);
    values2 = fortio::Format("(A,I6)", "    No. of points: ", npts);
  } else if (ph.Uni == 2) {
    head = " ==> Energy range, and number of points:";
    values = fortio::Format("(A,F14.6,A,F14.6)", "   Emin: ", pv.THMIN, "  Emax: ", pv.THMAX);
    values2 = fortio::Format("(A,I6)", "    No. of points: ", npts);
  } else {
    head = " ==> Angular range, step and number of points:";
    values = fortio::Format("(A,F14.6,A,F14.6,A,F14.6,A,I6)", "     2Thmin: ", pv.THMIN, "  2Thmax: ", pv.THMAX,
                            "  Step: ", pv.STEP, "  No. of points: ", npts);
  }
  Both(head);
  for (int u : {kSummary, kListing}) {
    units::Write_Record(u, values);
    if (!values2.empty()) units::Write_Record(u, values2);
  }
}

}  // namespace rivano
