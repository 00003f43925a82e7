// Three reports of a phase in a pattern after a cycle: the amplitudes of its symmetry
// modes or TLS groups (pattern 1), the directions of a multi-axial March-Dollase
// preferred orientation, and the parameters of the special reflections the user selected.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/lsq/report_common.h"

namespace rivano {

struct Amplitude_Report_Input {
  Slot_Source Slots;                  // amplitude i in slot 97 + i
  int Jbt = 0;
  int N = 0;                          // amplitudes
  int Nuclear = 0;                    // the first M are nuclear
  std::vector<std::string> Names;     // 14 characters each
};
// The heads, one line per amplitude (listing: value, shift, deviation; summary: value,
// deviation and the hint for an amplitude indistinguishable from zero), the closing line.
void Write_Amplitude_Report(const Amplitude_Report_Input& in, const Report_Switches& sw);
// The hint of the summary for an amplitude with its deviation ("" when none).
const char* Amplitude_Comment(float value, float sigma);

struct Preferred_Direction {
  std::array<float, 3> hkl{};
  float R = 0.0f, R_Sigma = 0.0f, Fraction = 0.0f, Fraction_Sigma = 0.0f;
};
// Nor 2 or 3; the directions as the shift pass copied them (last fraction computed).
void Write_Multiaxial_Orientation(int nor, int steps, const std::vector<Preferred_Direction>& dirs,
                                  const Report_Switches& sw);

struct Special_Reflection {
  int h = 0, k = 0, l = 0, nvk = 0;
};
// Parameter m (1-5) of reflection j is slot b + 5 (j - 1) + m; listing only.
void Write_Special_Reflections(const std::vector<Special_Reflection>& refl, const Slot_Source& slots, int b,
                               bool tof, const Report_Switches& sw);
// The base b of the special reflections of a phase: the phase's offset plus five per
// special reflection of the phases before it in the same pattern.
int Special_Reflection_First_Slot(int phase_offset, const std::vector<int>& nsp_ref_before);

}  // namespace rivano
