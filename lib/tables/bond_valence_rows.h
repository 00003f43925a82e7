// Compiled-in rows of the bond-valence tables (bond_valence_data.cpp, generated). Only
// the fill routines of bond_valence_tables.cpp read them. A set bit j of a missing mask
// marks anion column j + 1 as a pair that no source provides.
#pragma once

#include <array>
#include <cstdint>

namespace gemlat::bv_rows {

struct Ion_Row {
  int atomic_number;
  const char* symbol;
  int charge, element_valence;
  float mass;
  int principal_qn, group, block;
  float radius, softness;
};

struct Params_Row {
  const char* symbol;
  std::array<float, 14> d0, b0;
  std::array<int, 14> reference;
  std::uint16_t missing;
};

struct Soft_Row {
  const char* symbol;
  std::array<float, 14> r0, b, nc, rcut;
  std::array<int, 14> reference;
  std::uint16_t missing;
};

struct Bvel_Row {
  const char* symbol;
  float nc, r0, rcut, d0, rmin, alpha;
  int reference;
  bool missing;
};

extern const std::array<Ion_Row, 183> Ion_Rows;
extern const std::array<float, 14> Anion_Radius_Rows;
extern const std::array<const char*, 36> Reference_Rows;
extern const std::array<Params_Row, 246> Params_Rows;
extern const std::array<Soft_Row, 168> Soft_Rows;
extern const std::array<Bvel_Row, 132> Bvel_Rows;

}  // namespace gemlat::bv_rows
