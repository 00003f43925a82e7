// The listing of the crystallographic components of the moments' Fourier coefficients of a
// magnetic phase, built from the prepared phase; the caller writes it on the unit the run
// chose.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refine/sfac/magnetic_structure_factor.h"

namespace rivano {

// The listing of the Fourier coefficients of a phase with spherical moments, and the
// crystallographic components of the real parts of its magnetic atoms with their
// standard deviations (svalx[n] of parameter n; 0 outside the list). Every magnetic atom
// is kept, however many the phase has.
struct Moment_Fourier_Listing {
  std::vector<std::string> Lines;
  std::vector<std::array<double, 3>> Components, Sigmas;
};
Moment_Fourier_Listing Write_Moment_Fourier_Coefficients(const Strf_Mag_Phase& ph,
                                                         const std::vector<std::string>& labels,
                                                         std::span<const float> svalx);

}  // namespace rivano
