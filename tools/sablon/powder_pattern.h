// The calculated powder pattern of the job: an optional supercell of randomly displaced
// atoms, the reflections up to the largest sin(theta)/lambda, their structure factors, a
// pseudo-Voigt peak per reflection, the data file and the listing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "lib/cell/atom_types.h"
#include "lib/patterns/diffraction_patterns.h"
#include "lib/reflections/reflections.h"
#include "tools/sablon/sablon_job.h"

namespace sablon {

// The state of the last calculation.
struct Calculation_State {
  gemlat::Cell_Type Cell;              // the supercell, or the job's cell
  gemlat::Space_Group_Type Spg;
  gemlat::Atom_List_Type Atoms;
  gemlat::Reflection_List_Type Reflections;
  gemlat::Diffraction_Pattern_Type Pattern;
  float Hx = 0.0f, Hy = 0.0f, Hz = 0.0f;
};
Calculation_State& Calculation();

// The seed of the random displacements of the next supercell: by default a new one from
// the clock for every calculation; tests set a fixed one.
void Set_Supercell_Seed_Hook(std::function<std::uint32_t()> hook);

void Generate_Supercell_Atoms();
// The integrated intensity of a reflection (|F| filled): m |F|^2 / V times the Lorentz factor
// 1/(2 sin^2(theta) cos(theta)) and, for X-rays (job 0), the polarisation factor of an
// unpolarised beam (1 + cos^2(2theta))/2; neutrons take none. 0 beyond the wavelength's
// reach (sin(theta) >= 1).
float Integrated_Intensity(const Pattern_Conditions_Type& c, const gemlat::Reflection_Type& r);
// Fills pattern from the reflections (|F| filled). 0 done, 1 with the message when a peak
// width cannot be computed (a negative U tan^2 + V tan + W ... under the square root).
int Build_Pattern_Profile(const Pattern_Conditions_Type& c, const gemlat::Reflection_List_Type& refl,
                          gemlat::Diffraction_Pattern_Type& pattern, std::string& message);
// The anisotropic displacement tensor (betas 11, 22, 33, 12, 13, 23) of the image R x + t
// of an atom whose tensor is b: R b R^T.
std::array<float, 6> Rotated_Beta(const std::array<float, 6>& b, const gemlat::Mat3i& r);
// True for the space group P 1 as Set_SpaceGroup builds it (one identity operator).
bool Is_Plain_P1(const gemlat::Space_Group_Type& g);
// Structure factors of a P 1 atom list (a supercell) from tables of
// exp(2 pi i h x) per atom and axis, with the scattering tables of the last
// Setup_Structure_Factor_Tables; false (nothing changed) when they do not fit.
bool Fast_P1_Structure_Factors(const gemlat::Atom_List_Type& atoms, bool neutrons, gemlat::Reflection_List_Type& refl);
// The whole calculation with its files. 0 done, 1 failed with the message.
int Calculate_Powder_Pattern(std::string& message);

}  // namespace sablon
