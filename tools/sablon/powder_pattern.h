// The calculated powder pattern of the job: an optional supercell of randomly displaced
// atoms, the reflections up to the largest sin(theta)/lambda, their structure factors, a
// pseudo-Voigt peak per reflection, the data file and the listing.
#pragma once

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
// Fills pattern from the reflections (|F| filled). 0 done, 1 with the message when a peak
// width cannot be computed (a negative U tan^2 + V tan + W ... under the square root).
int Build_Pattern_Profile(const Pattern_Conditions_Type& c, const gemlat::Reflection_List_Type& refl,
                          gemlat::Diffraction_Pattern_Type& pattern, std::string& message);
// The whole calculation with its files. 0 done, 1 failed with the message.
int Calculate_Powder_Pattern(std::string& message);

}  // namespace sablon
