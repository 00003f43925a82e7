// Symmetry element of an operator: kind, sense, intrinsic translation and location
// ("2 (0,0,1/2) 1/4,0,z", "n (1/2,1/2,0) x,y,0", "-4+ 0,0,z; 0,0,0"), and the operators of
// a built group that stand for the parts of its Hermann-Mauguin symbol.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

std::string Get_Symmetry_Element(const Mat3i& rot, const Vec3f& tr);
inline std::string Get_Symmetry_Element_Of_Op(const Sym_Oper_Type& op) {
  return Get_Symmetry_Element(op.Rot, op.Tr);
}
std::string Get_Symmetry_Element_From_Text(std::string_view text);
// "x,y,1/4" style text of a point, line or plane given as point + coef * parameter(free).
std::string Get_Element_Location_Text(const Vec3f& point, const Vec3f& coef, const Vec3i& free);
// One operator text (and its number from 1) for each part of the group's H-M symbol.
void Get_HM_Symbol_Generators(const Space_Group_Type& spg, std::vector<std::string>& gen,
                              std::vector<int>& ind, int& ngen);

}  // namespace gemlat
