// The simulated anomalous-difference pattern of pattern m against the reference pattern.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Simulated_Anomalous_Difference(int m, int reference, int points);

}  // namespace rivano
