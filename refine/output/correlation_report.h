// The correlation report of the refined parameters at the end of a run: the pairs whose
// correlation exceeds 50 %, and with Mat 3 the inverted least-squares matrix with the final
// shifts, written to the listing (unit 7).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

// The last solution of the cycles: the inverted normal matrix (row-major, np x np) and the
// shifts. The cycle loop keeps it here for the report.
struct Final_Least_Squares {
  int np = 0;
  std::vector<float> RJAC, VX;
};
Final_Least_Squares& Final_Solution();

void Write_Correlation_Report();

// The correlation lines of the solution s (parameter names from the run), in order.
std::vector<std::string> Correlation_Lines(const Final_Least_Squares& s, int mat);

}  // namespace rivano
