// What kind of scattering a phase or a pattern uses, in the run report: the data-kind text
// of a phase whose job differs from its pattern's, the electron-diffraction note, and the
// listing of scattering factors given as tables.
#pragma once

#include <string>

namespace rivano {

// When the job of phase p in pattern n differs from the pattern's, writes the phase's
// data-kind text to the listing and the summary. Returns that text (empty when none).
std::string Write_Phase_Job_Title(int p, int n);

// For a pattern with |Job| = 4: the two Mott-formula lines; the anomalous terms of the
// pattern's species are set to 0.
void Write_Electron_Diffraction_Note(int n);

// The scattering factors of pattern n given as tables for linear interpolation.
void Write_Tabulated_Scattering_Factors(int n);

}  // namespace rivano
