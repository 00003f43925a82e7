// The observed data of a pattern: read through the pattern readers, corrected with the
// pattern's intensity-correction table, weighted, and reported with its range.
#pragma once

#include <array>

namespace rivano {

// The intensity-correction table of a pattern (its .cor file): file form 1 or 2,
// correction-function code 1 (polynomial) or 2 (Maxwellian and exponential terms), the
// count n (0..150) and the coefficients B and their standard deviations A.
struct Intensity_Correction_Table {
  int Form = 0;
  int Code = 0;
  int Count = 0;
  std::array<float, 150> B{};
  std::array<float, 150> A{};
};

inline constexpr int Max_Correction_Points = 150;

Intensity_Correction_Table& Intensity_Corrections(int n);
void Reset_Intensity_Corrections();

// Correction f and variance term g at abscissa x; false when the table cannot be used
// (count outside 0..150, an unknown code).
bool Correction_At(const Intensity_Correction_Table& t, float x, float& f, float& g);

// Reads pattern n and applies corrections and weights, then writes the range report.
void Read_Observed_Data(int n);

}  // namespace rivano
