// The per-pattern preparation of a phase after its report (half-width slots, reflections,
// working range, scattering species, the check of the initial magnetic form factors,
// multiplicity weighting) and the closing of the
// phase loop of the run set-up.
#pragma once

#include <array>
#include <vector>

#include "refine/dims/dimension_limits.h"

namespace rivano {

// What the preparation leaves for the profile calculation of each pattern.
struct Pattern_Profile_Setup {
  // U, V, W for the first and the second wavelength.
  std::array<std::array<float, 3>, 2> UVW{};
  float X = 0.0f, Y = 0.0f;            // Lorentzian terms of profile function 7
  float Low = 0.0f, High = 0.0f;       // working abscissa range
};

Pattern_Profile_Setup& Pattern_Profile(int n);
void Reset_Pattern_Profiles();

// Microstructure terms of the phase last prepared (overwritten pattern after pattern).
struct Microstructure_Work {
  std::array<std::array<float, 3>, 3> Matrix{};   // parameters 6-8 on the diagonal
  float P9 = 0.0f, P10 = 0.0f, P11 = 0.0f;
};
Microstructure_Work& Microstructure_Terms();

// Column of the dispersion table for a wavelength: the first K-alpha line (Cr, Fe, Cu,
// Mo, Ag) below lambda + 0.1, or 6 when none.
int Anomalous_Column_Of(float lambda);

// Working range of a pattern from its data range and excluded regions.
void Set_Working_Range(float thmin, float thmax, const float (*excluded)[2], int nex, float& low, float& high);

void Setup_Phase_Scattering(int p);

// What generating the reflection list of a pattern again changed.
struct Reflection_List_Change {
  bool Rebuilt = false;
  // By phase (phase p at [p - 1]): reflections that came into the list and that left it.
  std::array<int, NPHT> Came{}, Left{};
  // The entry of each entry of the old list in the new one (old entry e at [e - 1]; 0: it left).
  std::vector<int> New_Entry;
};

// The reflection list of pattern n generated again from the current values of the model:
// a refined cell moves reflections of a profile-matching phase across the ends of the
// pattern, where the list built at the start cell has none, or one it holds out of them. Only
// a pattern of a powder run that holds a phase refined by profile matching with free
// intensities (|Jbt| 2), every phase contributing to it with its reflections generated (Irf
// 0 or -1), is generated again. When the new list holds the reflections of the old one and no
// other, the old one is kept as it was; otherwise the free intensities of the reflections in
// both are kept, those that came in start from their estimates, and the listing and the
// screen say what changed, at cycle `cycle` (0: at the final values).
// every_phase: the list of every pattern whose phases have their reflections generated is made
// again, and a reflection of any phase that came in or left changes it at once (before a claim
// of convergence or of a best state, and at the final values: the list must be the one a
// rerun from the values written generates).
Reflection_List_Change Generate_Reflection_List_Again(int n, int cycle, bool every_phase = false);

// Laue wavelengths and the second decoding of the refinement codes. False (after the
// warning line) when the codes could not be rebuilt: the set-up then ends at once.
bool Close_Phase_Setup();

}  // namespace rivano
