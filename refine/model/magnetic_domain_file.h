// The file of the contributions of each magnetic domain to the square of the magnetic
// interaction vector (run code + "_mdom.hkl", unit 30): its header is written at the run
// set-up; the first cycle appends one row per reflection.
#pragma once

#include <string_view>

namespace rivano {

inline constexpr int Magnetic_Domain_Unit = 30;

// Creates the file anew for phase p and writes its header; unit 30 stays open for the
// cycles. False (with a warning line on the screen and the listing) when it cannot be
// opened; the run goes on without it.
bool Write_Magnetic_Domain_File(int p, std::string_view run_code);

}  // namespace rivano
