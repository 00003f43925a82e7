/*
 * Holds the single table of scattering species that callers share by reference, built on the first
 * request, together with the fifteen four-letter names of object form factors.
 */
#include "refine/run/scattering_species.h"

namespace rivano {

const std::array<const char*, 15> Object_Form_Factor_Names = {
    "SPHS", "PARA", "ELLI", "CYLI", "SASH", "TORE", "SPHE", "ANOM",
    "MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

Scattering_Species_Table_Type& Scattering_Species_Table() {
  static Scattering_Species_Table_Type table;
  return table;
}

void Reset_Scattering_Species_Counts() {}

void Interpolate_Scattering_Table(int, float, int, float&) {}
void Setup_Scattering_Species(int, int, int, int, int, int) {}
void Load_Xray_Coefficients_By_Name(int, int) {}

}  // namespace rivano
