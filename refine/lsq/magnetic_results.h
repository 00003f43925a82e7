// Write_Magnetic_Cycle_Results: the magnetic block of the cycle report of a phase. It moves
// the phase's magnetic values (magnetic_shifts.h) and writes their report: domain
// populations, the moment table in the phase's description (user model, basis functions,
// helix, spherical or Cartesian, with the modulus of a Cartesian moment and its deviation)
// to the listing (unit 7), the summary (unit 8) and the run-parameter records (unit 2).
// The moment components it finds are kept in the magnetisation store of the phase.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/lsq/magnetic_derived.h"
#include "refine/lsq/magnetic_shifts.h"

namespace rivano {

// The magnetisation store: for each phase the moment components along a, b, c of its
// first 48 magnetic atoms, their deviations and the atoms' occupancies.
inline constexpr int Max_Magnetisation_Atoms = 48;
Magnetisation_Entry& Magnetisation_Store(int phase, int m);   // m = 1..48
void Reset_Magnetisation_Store();

// The derived quantities that follow the block (crystallographic components of a
// spherical moment, the displaced positions of a symmetry-mode phase, the moments from
// symmetry modes and the magnetisation per cell) come from magnetic_derived.h. The sums of
// the moment restraints, which the restraint step of the cycle leaves with the cycle
// driver, are written through their hook (the run driver installs it).
struct Magnetic_Report_Hooks {
  std::function<void(int phase, const Report_Switches& sw)> Moment_Restraints;
};
Magnetic_Report_Hooks& Magnetic_Hooks();

// What the block leaves for the quantities computed after it.
struct Magnetic_Report {
  Magnetic_Shifts Shifts;
  std::vector<float> Occupancy;   // per counted magnetic atom
  std::vector<float> Modulus, Modulus_Sigma;   // |M| and sM of Cartesian moments, per counted atom
};

// The magnetic block of phase `phase` (spherical: the magnetic-phase flag of the cycle
// report) with the report switches of the cycle.
Magnetic_Report Write_Magnetic_Cycle_Results(Cycle_Shift_Pass& pass, int phase, int spherical, bool listing,
                                             bool final);

// The modulus of a Cartesian moment (components along a, b, c in Bohr magnetons) in the
// cell, and its deviation from the covariance cov (3 x 3, row-major) of the components.
// negative_variance is set when the covariance gives a negative variance (its absolute
// value is used). A zero moment has deviation 0.
void Moment_Modulus(const gemlat::Cell_Type& cell, const std::array<float, 3>& angles, const std::array<float, 3>& r,
                    const std::array<float, 9>& cov, float& modulus, float& sigma, bool& negative_variance);

}  // namespace rivano
