// The records of the optimised calculation modes of a constant-wavelength pattern (the basic
// modes 1 and 5, the pseudo-Voigt modes 10 and above), made from the general records of the
// cycle: the same refined values with their parameter numbers and multipliers, so that
// both roads read one model. What the modes hold fixed through a cycle (the intensity
// factor L of each reflection, set with the reflection list) comes with them.
#pragma once

#include <span>
#include <vector>

#include "refine/profile/basic_peaks.h"
#include "refine/profile/cw_profile.h"
#include "refine/profile/peak_positions.h"

namespace rivano {

// Which road a constant-wavelength pattern takes in the cycles by its calculation mode.
enum class Cw_Mode_Road { General, Basic, Pseudo_Voigt };
Cw_Mode_Road Road_Of_Mode(int calculation_mode);

struct Mode_Records {
  Cw_Mode_Road Road = Cw_Mode_Road::General;
  Pv_Pattern Pat;
  Pv_Profile_Pattern Point;
  std::vector<Pv_Phase> Phases;          // [phase - 1]
  std::vector<Strf_Function> Strf;       // [phase - 1]: the phase's structure factors
  // By the reflection's entry in the run's arrays: the fixed intensity factor L, the
  // intensity held by a profile-matching phase and the stored structure-factor phase.
  std::vector<float> L, FF_Held, Fhasen;
  // Left by the cycle, in the order of the pattern's reflections: the peaks, and what each
  // refined parameter acts on (by phase, and for a reflection with its own values its own).
  std::vector<Peak_Output> Peaks;
  std::vector<std::vector<Width_Factor>> Classes, Own_Classes;
};

// The pattern's values as the mode routines read them (npar refined parameters).
void Mode_Pattern_From_Cw(const Cw_Pattern& c, int npar, int job, Pv_Pattern& pat, Pv_Profile_Pattern& point);

// The profile values of a phase (scale, widths, shape, asymmetry, cell, sample terms): the
// strain, size and shift models, the structure-factor description and the corrections are
// the caller's.
void Mode_Phase_From_Cw(const Cw_Phase& c, int number, Pv_Phase& ph);

// One reflection; entry-indexed values of m are read when the entry has them.
Pv_Reflection Mode_Reflection_From_Cw(const Cw_Reflection& r, const Mode_Records& m);

}  // namespace rivano
