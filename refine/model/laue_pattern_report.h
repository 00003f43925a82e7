// The conditions block of a Laue integrated-intensity pattern (Uni 10): its intensity
// files, the sin(theta)/lambda range, the incident-spectrum, absorption and detector-
// efficiency models with their coefficients and codes, and, for the FIXED histogram, the
// reading of the histogram file.
#pragma once

#include <vector>

namespace rivano {

struct Laue_Histogram_State {
  // Histogram_Lambdas(k, p) at [p-1][k-1]; sized for the file read, grown when a later file
  // of the run has more lines.
  std::vector<std::vector<float>> Histogram_Lambdas;
  std::vector<int> Points;   // points read, per pattern at [p-1]
};
Laue_Histogram_State& Laue_Histograms();
void Reset_Laue_Histograms();

// The block of pattern n when its Uni is 10. A histogram file that cannot be opened, or
// holds no point or more points than the pattern arrays, stops the run with a message.
void Write_Laue_Pattern_Report(int n);

}  // namespace rivano
