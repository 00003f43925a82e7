// The correlation report of the refined parameters at the end of a run: the pairs whose
// correlation exceeds 50 %, and with Mat 3 the inverted least-squares matrix with the final
// shifts, written to the listing (unit 7).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refine/lsq/normal_equations.h"

namespace rivano {

// The last solution of the cycles: the inverted normal matrix (row-major, np x np) and the
// shifts. The cycle loop keeps it here for the report.
struct Final_Least_Squares {
  int np = 0;
  std::vector<float> RJAC, VX;
  // The directions along which the normal matrix was singular to its rounding: their
  // parameters have no deviation or correlation in RJAC (rows and columns 0).
  std::vector<Null_Direction> Null_Directions;
};
Final_Least_Squares& Final_Solution();

void Write_Correlation_Report();

// The correlation lines of the solution s (parameter names from the run), in order.
std::vector<std::string> Correlation_Lines(const Final_Least_Squares& s, int mat);

// One warning for every pair of refined parameters of s whose correlation reaches 0.99 or
// -0.99 or beyond, with its sign: the data fix only a combination of the two, and their
// deviations mean nothing. In the order of the pairs. A correlation beyond 1 by the rounding of
// the single-precision matrix is 1; one farther beyond is reported as the fault of the matrix it
// is (here and in the correlation lines), never printed as a correlation.
// Before them, one warning for each null direction of s, naming its parameters, whose deviations
// are written as 0: the data do not fix them.
std::vector<std::string> Strong_Correlation_Warnings(const Final_Least_Squares& s);

// Those warnings of the run's last solution on the screen, in the listing and in the
// summary (whatever the correlation listing asked for).
void Write_Strong_Correlation_Warnings();

}  // namespace rivano
