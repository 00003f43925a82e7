// The report of the global parameters of a powder pattern after a cycle: zero point,
// refined wavelength and ratio, microabsorption (first piece, before the background), the
// background models, and the d-spacing conversion terms (second piece, after it). The
// values have been moved, and the working values and safeguards applied, by
// Shift_Pattern_Globals; these routines only write the listing (unit 7), the summary
// (unit 8) and the ZERO, LAMB, MICR and background records (unit 2).
#pragma once

#include "refine/lsq/report_common.h"
#include "refine/lsq/shift_application.h"

namespace rivano {

// Zero point, wavelength, ratio and microabsorption of pattern q.
void Write_Instrument_Report(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw);
// Time-of-flight dtt terms, energy StE terms or the two-theta displacement shifts.
void Write_Calibration_Report(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw);
// Background points, polynomial, Debye-like, Fourier and Chebyshev models, user-profile
// coefficients and the coefficients transforming a background read from a file.
void Write_Background_Report(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw);

// The background of pattern q is a list of points interpolated linearly (Nba >= 2, positive).
bool Background_Is_Interpolated(int q);
// The displacement shift of pattern q is in cos(2theta) (Job 1 or 3, or Iwg 3 or -2).
bool Displacement_In_Cos2Theta(int q);

}  // namespace rivano
