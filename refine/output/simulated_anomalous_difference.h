// The simulated anomalous difference of a resonant pattern n against the reference pattern
// m: the calculated profile of n with the structure factors of m (the non-resonant
// profile), a non-resonant measurement drawn from it with counting noise, and the
// differences as a profile file and a plot-graphics file (the code, "_", n, m).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Simulated_Anomalous_Difference(int n, int m, int points);

// The non-resonant profile of pattern n (points values) with the squared structure factors
// of the reflections of pattern m that have the same codes.
std::vector<float> Calc_Nonresonant_Profile(int n, int m, int points);

}  // namespace rivano
