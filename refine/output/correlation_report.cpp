/*
 * Turns the covariance matrix of the last least-squares solution into correlations and reports the
 * notable pairs, as lines for the listing and as warnings for near-total correlation. Both reports
 * walk the pairs i < j and get each value from Correlation_Of, so they agree on which pairs have
 * none and which lie beyond 1. The solution is one shared object, Final_Solution(), which has to
 * be filled before the two Write functions run. Parameter names come separately from the run's
 * NAMPAR, so its numbering must match the rows of the matrix.
 */
#include "refine/output/correlation_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

namespace {

constexpr int Listing = 7;

// The bounds are taken from the array itself; a number outside them gives 20 blanks, so the
// columns of a line hold even without a name.
std::string Name_Of(int k) {
  auto& rp = Dims().Arrays.Refinable_Parameters;
  if (!rp.NAMPAR.Allocated() || k < rp.NAMPAR.Lower() || k >= rp.NAMPAR.Lower() + rp.NAMPAR.Extent(0))
    return std::string(20, ' ');
  return ftext::Fixed(rp.NAMPAR(k).View(), 20);
}

// A correlation of the single-precision covariance beyond 1 by no more than this is its rounding,
// and is 1; one farther beyond is no correlation: the matrix the solution left is not a
// covariance there (the normal equations were near singular, or their inverse lost its digits).
constexpr double Correlation_Rounding = 1.0e-5;

// The correlation of parameters i and j of s, with the rounding of the matrix taken to +-1; false
// where there is none to give (a variance that is not positive, a value that is no number) or
// where it lies beyond 1 by more than the rounding (beyond: true then).
bool Correlation_Of(const Final_Least_Squares& s, int i, int j, double& c, bool& beyond) {
  const int np = s.np;
  // Reads the row-major matrix with indices from 1: for np 3, element (2,3) is at 1*3 + 2 = 5. The
  // indices are widened before the product, which keeps it out of int range limits.
  auto a = [&s, np](int r, int k) {
    return static_cast<double>(s.RJAC[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(np) + static_cast<std::size_t>(k - 1)]);
  };
  beyond = false;
  const double p = a(i, i) * a(j, j);
  // Written as a negation so that a NaN product fails too. Parameters of a null direction have
  // zero rows and columns, so their pairs end here with beyond still false and get no line.
  if (!(p > 0.0)) return false;
  // With variances 4 and 9 and a covariance of 3 this is 3 / sqrt(36) = 0.5.
  c = a(i, j) / std::sqrt(p);
  if (!std::isfinite(c)) return false;
  // A value of 1.000005 passes and is clamped to 1 below; 1.2 is refused and flagged, so that the
  // caller can report the pair instead of dropping it.
  if (std::abs(c) > 1.0 + Correlation_Rounding) {
    beyond = true;
    return false;
  }
  c = std::clamp(c, -1.0, 1.0);
  return true;
}

// The fault of a pair whose correlation lies beyond 1.
std::string Beyond_One_Line(int i, int j, double c) {
  return " => WARNING: the covariance of " + ftext::Trimmed_Both(Name_Of(i)) + " and " + ftext::Trimmed_Both(Name_Of(j)) +
         " gives a correlation of " + ftext::Trimmed_Both(fortio::Format("(F9.4)", c)) +
         ", beyond 1: the inverse of the normal matrix is no covariance there (the equations are near singular), and their "
         "deviations mean nothing";
}

}  // namespace

Final_Least_Squares& Final_Solution() {
  // Created on the first call and kept for the whole program, so the cycle loop and the reports
  // work on the same object through the reference.
  static Final_Least_Squares s;
  return s;
}

std::vector<std::string> Correlation_Lines(const Final_Least_Squares& s, int mat) {
  std::vector<std::string> out;
  const int np = s.np;
  // A pair needs two parameters, and the matrix must hold np * np values before it is indexed. The
  // empty result makes Write_Correlation_Report write nothing, also for Mat 3.
  if (np < 2 || s.RJAC.size() < static_cast<std::size_t>(np) * static_cast<std::size_t>(np)) return out;
  auto a = [&s, np](int i, int j) {
    return static_cast<double>(s.RJAC[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(np) + static_cast<std::size_t>(j - 1)]);
  };
  if (mat == 3) {
    // The row format takes the count of parameters; beyond three digits its field widens.
    std::string count = std::to_string(np);
    if (count.size() < 3) count = std::string(3 - count.size(), ' ') + count;
    // For 12 parameters the format is "(i4, 12g11.3,g14.3)": the row number, its 12 matrix
    // elements and the shift, all on one line.
    const std::string row_format = "(i4," + count + "g11.3,g14.3)";
    out.push_back("");
    out.push_back(" ==> Inverse of the LSQ matrix and final list of shifts:");
    out.push_back("");
    fortio::Items numbers;
    for (int j = 1; j <= np; ++j) numbers.Add(j);
    for (std::string& l : fortio::Write_Records("(4X,50I11)", numbers.view())) out.push_back(std::move(l));
    for (int i = 1; i <= np; ++i) {
      fortio::Items row;
      row.Add(i);
      for (int j = 1; j <= np; ++j) row.Add(static_cast<float>(a(i, j)));
      // A shift vector shorter than np shows 0 for the shifts it lacks.
      row.Add(static_cast<std::size_t>(i - 1) < s.VX.size() ? s.VX[static_cast<std::size_t>(i - 1)] : 0.0f);
      for (std::string& l : fortio::Write_Records(row_format, row.view())) out.push_back(std::move(l));
    }
  }
  out.push_back("");
  out.push_back("");
  out.push_back(" => Parameters with Correlation greater that 50% ==>");
  // Only the part above the diagonal is walked, so a pair is listed once and no parameter is
  // paired with itself.
  for (int i = 1; i < np; ++i)
    for (int j = i + 1; j <= np; ++j) {
      double cor = 0.0;
      bool beyond = false;
      if (!Correlation_Of(s, i, j, cor, beyond)) {
        // The root is valid here: beyond is set only after the product of the variances was found
        // positive and the ratio finite.
        if (beyond) out.push_back(Beyond_One_Line(i, j, a(i, j) / std::sqrt(a(i, i) * a(j, j))));
        continue;
      }
      const double c = 100.0 * cor;
      // Rounds to the nearest whole percent, halves away from zero, before the test below: 50.4
      // becomes 50 and gets no line, 50.6 becomes 51 and is listed.
      const double r = c >= 0.0 ? std::trunc(c + 0.5) : std::trunc(c - 0.5);
      if (r > static_cast<double>(std::numeric_limits<std::int32_t>::max()) ||
          r < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        continue;
      if (r <= 50.0) continue;
      // The 20-character name and the 5 characters of the arrow fill the field of 25 exactly.
      out.push_back(fortio::Format("(A,A,A,A,I4,A)", " -> Correlation of parameter: ", Name_Of(i), "      with: ",
                                   ftext::Fixed(Name_Of(j) + "  -> ", 25), static_cast<int>(r), "%"));
    }
  return out;
}

std::vector<std::string> Strong_Correlation_Warnings(const Final_Least_Squares& s) {
  std::vector<std::string> out;
  const int np = s.np;
  std::vector<std::string> names;
  // The name of parameter k sits at position k - 1 of this vector, which Null_Direction_Names
  // takes together with the direction.
  for (int k = 1; k <= np; ++k) names.push_back(Name_Of(k));
  for (const Null_Direction& d : s.Null_Directions)
    out.push_back(" => WARNING: the normal matrix is singular along a combination of " + Null_Direction_Names(names, d) +
                  ": the data fix only the combination, and their deviations are written as 0 (they are not determined),"
                  " with no correlation");
  // This test comes after the null directions, so their warnings are returned even with a single
  // parameter or an incomplete matrix.
  if (np < 2 || s.RJAC.size() < static_cast<std::size_t>(np) * static_cast<std::size_t>(np)) return out;
  auto a = [&s, np](int i, int j) {
    return static_cast<double>(s.RJAC[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(np) + static_cast<std::size_t>(j - 1)]);
  };
  for (int i = 1; i < np; ++i)
    for (int j = i + 1; j <= np; ++j) {
      double c = 0.0;
      bool beyond = false;
      if (!Correlation_Of(s, i, j, c, beyond)) {
        if (beyond) out.push_back(Beyond_One_Line(i, j, a(i, j) / std::sqrt(a(i, i) * a(j, j))));
        continue;
      }
      // Compares the unrounded size of the correlation, so -0.995 is warned of like 0.995, and the
      // text keeps the sign.
      if (std::abs(c) < 0.99) continue;
      out.push_back(" => WARNING: the correlation of " + ftext::Trimmed_Both(Name_Of(i)) + " with " +
                    ftext::Trimmed_Both(Name_Of(j)) + " is " + ftext::Trimmed_Both(fortio::Format("(F6.3)", c)) +
                    ": their deviations are not meaningful (the data fix only a combination of the two)");
    }
  return out;
}

void Write_Strong_Correlation_Warnings() {
  for (const std::string& line : Strong_Correlation_Warnings(Final_Solution())) {
    Write_Screen_Line(line);
    // The screen gets each warning, while a unit that is not open is passed over without affecting
    // the other.
    for (int unit : {Listing, 8})
      if (units::Inquire_Unit(unit).opened) units::Write_Record(unit, line);
  }
}

void Write_Correlation_Report() {
  const int mat = pcr::H().Mat;
  const std::vector<std::string> lines = Correlation_Lines(Final_Solution(), mat);
  // The lines are empty only when there is no usable matrix; a solution without strong pairs still
  // writes the heading.
  if (lines.empty() || !units::Inquire_Unit(Listing).opened) return;
  units::Write_Records(Listing, lines);
}

}  // namespace rivano
