// The report of a phase refined against integrated intensities (|Jtyp| = 4) after a
// cycle: its scale factors, or the single scale and the domain fractions (the last
// computed from the others), the extinction parameters, the lambda/2 parameter and the
// cell its heading names.
#pragma once

#include <array>

#include "refine/lsq/report_common.h"

namespace rivano {

struct Intensity_Scale_Input {
  Slot_Source Slots;          // the slots of the pattern and phase
  int Scale_Factors = 1;      // number of scale factors of the phase in the pattern
  int N_Domains = 0;
  bool Laue = false;          // pattern type 10: no lambda/2 line
  std::array<float, 6> Cell{}, Cell_Shift{}, Cell_Deviation{};   // a, b, c, alpha, beta, gamma
};

// The fractions 1..N_Domains with their deviations (the last one computed).
struct Domain_Fractions {
  std::array<float, 24> Fraction{}, Sigma{};
};
Domain_Fractions Compute_Domain_Fractions(const Intensity_Scale_Input& in);

void Write_Intensity_Scale_Report(const Intensity_Scale_Input& in, const Report_Switches& sw);

}  // namespace rivano
