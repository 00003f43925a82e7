// The mode or TLS amplitudes of a phase in the report of a cycle, read from the model and
// from what the cycle's shift pass left for the phase.
#pragma once

#include "refine/lsq/mode_report.h"
#include "refine/lsq/report_common.h"
#include "refine/lsq/shift_application.h"

namespace rivano {

// The mode or TLS amplitudes of a phase (pattern 1), before the profile header line.
void Write_Phase_Amplitudes(int phase, const Profile_Shifts& sh, const Report_Switches& sw);

}  // namespace rivano
