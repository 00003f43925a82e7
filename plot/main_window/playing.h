// Playing the loaded profiles one after another (dialog 147) and the wavelengths of the
// spectral lines (dialog 191).
#pragma once

namespace grafel {

void Play_Profiles();
void Spectral_Lines_Settings();
void Register_Playing_Dialogs();

}  // namespace grafel
