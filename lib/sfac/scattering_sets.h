// Scattering sets: the neutron, anomalous-dispersion and X-ray form-factor data of each
// chemical species of a structure, from the library's tables or from the additional
// scattering-factor lines of an input file, with their listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/tables/scattering_tables.h"

namespace gemlat {

// ---- scattering sets

struct Scattering_Set_Type {
  int Species_Count = 0;
  std::vector<std::string> Species_Symbol;   // 6 characters
  std::vector<float> Br, Bi, Dfp, Dfpp;
  std::vector<Xray_Form_Type> Xray_Coefficients;
};

inline constexpr int Max_Additional_Factors = 20;

void Allocate_Scattering_Set(int n, Scattering_Set_Type& set);
// Lines as a structure file holds them (each up to 256 characters). With the name of the
// file they come from, a refusal names it and the line, and says why the line does not read.
void Read_Additional_Scattering_Factors(const std::vector<std::string>& lines, Scattering_Set_Type& set, bool& ok,
                                        std::string& message, std::string_view file = {});
float Calc_Xray_Form_Factor(float s, const float a[4], const float b[4], float c);
// Atoms gain their normalised chemical symbol and, in Indices[0], their species number.
void Build_Scattering_Species(Atom_List_Type& atoms, Scattering_Set_Type& species, bool& ok, std::string& message,
                              std::optional<float> lambda = std::nullopt, std::optional<int> lun = std::nullopt,
                              const Scattering_Set_Type* additional = nullptr);

}  // namespace gemlat
