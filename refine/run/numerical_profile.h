// The numerical peak-shape table of profile function 8, read once per run from the
// numerical profile file (.shp, or global.shp) for the first pattern that uses it.
#pragma once

#include <array>

namespace rivano {

constexpr int kMaxProfilePoints = 150;
constexpr int kMaxProfileColumns = 25;

struct Numerical_Profile_Table {
  bool Read = false;                                     // read in this run
  int NP = 0, NC = 0;
  std::array<float, kMaxProfileColumns> Column{};        // one real per column
  std::array<float, kMaxProfilePoints> X{};              // abscissa of point d at [d-1]
  // Two reals per point and column: [d-1][c-1][0..1].
  std::array<std::array<std::array<float, 2>, kMaxProfileColumns>, kMaxProfilePoints> Value{};
};
Numerical_Profile_Table& Numerical_Profile();
// A new run reads the file again.
void Reset_Numerical_Profile();

// Pattern n with Npr 8: reads the file when the table has not been read in this run. A file
// that cannot be opened or read, more than 150 points or more than 25 columns stop the run.
void Read_Numerical_Profile(int n);

}  // namespace rivano
