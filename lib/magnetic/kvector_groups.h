// Propagation vectors: equivalence, k against -k, the little group G(k) and the star of k.
#pragma once

#include <array>
#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

struct Kvector_Group_Type {
  Space_Group_Type Parent_Group;
  int Num_Gk_Ops = 0;
  bool K_Equiv_Minus_K = false;
  bool Minus_K_In_Star = false;
  std::array<int, 192> Gk_Ops{};                       // operator numbers (1-based)
  std::array<std::array<int, 48>, 48> Coset_Table{};   // [row][arm], 0-based indices
  int Num_Arms = 0;
  std::array<Vec3f, 48> Arms{};
};

// k1 - k2 is a vector of the reciprocal lattice of the centred cell named by latt.
bool Is_K_Equivalent(const Vec3f& k1, const Vec3f& k2, std::string_view latt);
bool Is_K_Equiv_Minus_K(const Vec3f& k, std::string_view latt);
void Set_Kvector_Group(const Vec3f& k, const Space_Group_Type& spg, Kvector_Group_Type& gk, bool extend = false);
bool Is_In_K_Star(const Vec3f& k, const Vec3f& h, const Kvector_Group_Type& gk, const bool* minus = nullptr);
void Set_Little_Group(const Kvector_Group_Type& gk, Space_Group_Type& spg, bool extend = false);
// The report "PROPAGATION VECTOR GROUP INFORMATION" on unit lun.
void Write_Kvector_Group_Info(const Kvector_Group_Type& gk, int lun = 6);

}  // namespace gemlat
