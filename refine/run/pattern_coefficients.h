// The lines of a powder pattern's conditions block that list refinable pattern parameters
// with their codes: microabsorption, background coefficients in the form chosen by Nba,
// and the calibration of time-of-flight and energy-dispersive data. Laue patterns (Uni 10)
// get none of them.
#pragma once

namespace rivano {

// MORE 1 or 3 with Ilo 0, 3 or -1.
void Write_Microabsorption_Lines(int n);
// By the signed Nba of the control file.
void Write_Background_Coefficient_Lines(int n);
// Uni 1 (time of flight) and Uni 2 (energy); other patterns write their displacement lines
// in the global-parameter block.
void Write_Calibration_Lines(int n);

}  // namespace rivano
