#include "refine/run/final_checks.h"

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "refine/run/calculation_modes.h"

namespace rivano {

std::array<int, NPHT>& Phase_Refined_Atom_Counts() {
  static std::array<int, NPHT> counts{};
  return counts;
}

std::array<float, NPHT>& Phase_Flip_Factors() {
  static std::array<float, NPHT> factors{};
  return factors;
}

void Final_Setup_Checks() {
  gemlat::Free_Element_Table();
  gemlat::Free_Anomalous_Scattering_Table();
  gemlat::Free_Magnetic_Form_Factor_Tables();
  gemlat::Free_Xray_Form_Factor_Table();
  Calculation_Modes();
}

}  // namespace rivano
