// Pair kinds of every pattern and phase: names, scattering factors for the pattern's
// radiation and the normalised weights f_i f_j / <f>^2; and the scattering power of an atom.
#pragma once

#include <string_view>

namespace pairan {

// Fills Pair_Tables for every pattern and phase. False (with the message on the screen)
// for a radiation code other than 0 or 1.
bool Set_Pair_Tables();

// Atomic number (radiation 0) or coherent neutron scattering length (radiation 1) of the
// element of the label; ok false for any other radiation code.
float Scattering_Weight(int radiation, std::string_view label, bool* ok = nullptr);

}  // namespace pairan
