// The agreement of the observations of one phase in a Laue pattern (Uni 10) with their
// calculated values: RF2, RF2w, RF and Chi2 (fundamental and satellite parts when the phase
// has propagation vectors), kept per pattern and phase with the single-crystal factors; in
// the final call the listing of every observation, the factor block in .out and .sum, the
// phase's profile list, the bad-reflection list (above 0.6 times the largest normalised
// difference of the listing), the Fourier lines of each group and the table of correction
// factors "correction_file.inf" sorted by wavelength.
//
// The weights are those the Laue pass minimised (scheme 2 with the same 0.01 factor); a zero
// denominator gives a factor of 0; a group's Fourier entries have no fixed limit and an
// excluded member adds none and changes none.
#pragma once

namespace rivano {

// mode 2: the statistics of a cycle; 0: the same with the factor block on the screen and in
// .out; 1: the final listing and files. cycle is for the live plot.
void Calc_Laue_R_Factors(int n, int p, int mode, int cycle);

inline constexpr const char* Laue_Correction_File = "correction_file.inf";

}  // namespace rivano
