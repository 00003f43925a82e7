// The report of the global parameters of a Laue or single-crystal pattern (type 10) after
// a cycle: the incident spectrum (Chebyshev coefficients or a histogram), the absorption
// correction and the detector efficiency. The values have been moved by the shift pass.
#pragma once

#include <vector>

#include "refine/lsq/report_common.h"
#include "refine/lsq/shift_application.h"

namespace rivano {

struct Laue_Report_Input {
  int Inc_Spect = 0, Abs_Model = 0, Det_Eff = 0, Job = 0;
  std::vector<float> Wavelength;   // of the histogram points
  Slot_Source Slots;               // the global slots of the pattern
};

Laue_Report_Input Laue_Report_From_Model(int q, const Slot_Shifts<300>& sh);
void Write_Laue_Globals_Report(const Laue_Report_Input& in, const Report_Switches& sw);

}  // namespace rivano
