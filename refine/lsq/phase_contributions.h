// Phase_Contributions: two services on the calculated profile of a pattern once it is
// known. Fourier_Filter_Background refines a background that no analytic model describes:
// after each cycle the residual of the fit, blanked in the excluded regions, is smoothed by
// a Fourier low-pass filter and added, doubled, to the background. Write_Phase_Contributions
// writes at the end of a run the calculated intensity that one phase alone gives at every
// point of a pattern (the .sub file), optionally on top of the background.
//
// Both work on the record of Bragg_R_Factors (the points, the reflection arrays and the
// phase values of the pattern).
#pragma once

#include <span>
#include <string>

#include "refine/lsq/bragg_r_factors.h"

namespace rivano {

// Adds the filtered residual (twice) to the pattern's BK; capacity as the cycle passes it,
// 4 (NINT(W) + points). Returns false when the filter stopped the program.
bool Fourier_Filter_Background(Rf_Pattern& p, float window, int capacity);

// The name of the contribution file: the run's code, the phase number and, for runs that
// name their files per pattern, "_" and the pattern number; extension .sub.
std::string Phase_Contribution_File_Name(const std::string& code, int phase, int pattern, bool per_pattern);

// Writes the contribution of `phase` (1-based) in pattern p to `file` on unit 23: the
// header, then the points (`Ipr` 2: the phase alone; above 2: with the background).
// With use_magnetic the reflections' Magnetic_Part is the intensity instead of FF. A file
// that cannot be opened shows the stop box; false is returned.
bool Write_Phase_Contributions(Rf_Pattern& p, int phase, bool use_magnetic, const std::string& file, int Ipr,
                               const std::string& phase_name);

}  // namespace rivano
