#include "refine/run/observed_data.h"

#include "refine/dims/dimension_limits.h"
#include "refine/patterns/observed_pattern_input.h"

namespace rivano {

Intensity_Correction_Table& Intensity_Corrections(int n) {
  static std::array<Intensity_Correction_Table, NPATT> tables{};
  return tables[static_cast<std::size_t>(n - 1)];
}

void Reset_Intensity_Corrections() {
  for (int n = 1; n <= NPATT; ++n) Intensity_Corrections(n) = {};
}

bool Correction_At(const Intensity_Correction_Table&, float, float& f, float& g) {
  f = 1.0f;
  g = 0.0f;
  return true;
}

void Read_Observed_Data(int n) { Read_Intensity_Data(n); }

}  // namespace rivano
