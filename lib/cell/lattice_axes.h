// Services on the lattice of a cell: its two-fold axes within an angular tolerance, the
// two shortest lattice vectors perpendicular to a zone axis, and the crystal family that
// the cell parameters show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lib/cell/cell_types.h"

namespace gemlat {

constexpr int kMax_Twofold_Axes = 12;

struct Twofold_Axes_List_Type {
  int32_t N_Axes = 0;
  float Tolerance = 3.0f;                                  // degrees
  std::array<Vec3f, kMax_Twofold_Axes> Cart_Axis{};        // Cartesian axis (angstrom)
  std::array<Vec3i, kMax_Twofold_Axes> Direct_Row{};       // [u v w]
  std::array<Vec3i, kMax_Twofold_Axes> Recip_Normal{};     // (h k l) found parallel to it
  std::array<int32_t, kMax_Twofold_Axes> Dot_Index{};      // |h.u|: 1 or 2
  std::array<float, kMax_Twofold_Axes> Deviation{};        // degrees
  std::array<float, kMax_Twofold_Axes> Axis_Length{};      // angstrom
  Vec3f Cart_A{}, Cart_B{}, Cart_C{};                      // columns of Cr_Orth_cel
};

struct Zone_Basis_Type {
  int32_t Zone_Tag = 0;
  Vec3i Zone_Axis{};
  Vec3i Basis_1{};
  Vec3i Basis_2{};
};

// Lattice rows [u v w] (components -2..2, co-prime) nearly parallel to a plane normal
// (h k l) with |h.u| = 1 or 2, one per direction, at most 12, sorted by length.
void Get_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_List_Type& axes);

// The two shortest lattice vectors x with zone_axis . x = 0: in reciprocal space (no
// longer than 1/limit) unless `direct` (no longer than limit). ok is false when fewer
// than two non-parallel vectors qualify.
void Get_Perpendicular_Basis(float limit, Vec3i zone_axis, const Cell_Type& cell, Zone_Basis_Type& basis,
                             bool& ok, bool direct = false);

// Crystal family, its one-letter symbol and the crystal system shown by exact equalities of
// the cell parameters (within 1e-4). The texts keep their lengths; on failure they stay
// blank and the metrics error is set (" Error obtaining Crystal Familiy").
void Get_Crystal_Family(const Cell_Type& cell, std::string& family, std::string& symbol, std::string& system);

}  // namespace gemlat
