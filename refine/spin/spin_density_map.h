// The spin-density map of a phase: the magnetic structure factors of its reflections up to
// sin(theta)/lambda = 1, spread over the symmetry operators onto a reciprocal grid of powers
// of two, Fourier-transformed, and written as a binary grid for the structure viewers.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace rivano {

// One operator of the phase's full list: x' = R x + t.
struct Spin_Map_Operator {
  gemlat::Mat3i R{};
  std::array<float, 3> t{};
};

struct Spin_Map_Reflection {
  std::array<int, 3> Hkl{};
  std::complex<float> F;
};

// The nodes along each axis: the step d = min(a/Nx, b/Ny, c/Nz) of the NN_GRID values, or
// 0.2 A without them; length/d + 0.5 nodes, at least 2K + 1 for the largest index K of the
// axis, raised to a power of two from 8 on.
std::array<int, 3> Spin_Map_Grid_Size(const std::array<float, 3>& lengths, const std::array<int, 3>& nn_grid,
                                      const std::array<int, 3>& largest_index);

// The largest grid the map is made on: 2^24 nodes (the work grids then take 200 MB).
inline constexpr long long Max_Spin_Map_Nodes = 1LL << 24;

struct Spin_Map_Result {
  bool Ok = false;
  std::string Message;             // why no map was made
  std::array<int, 3> N{};
  std::vector<float> Rho;          // N1 N2 N3 values, first index fastest
};

// The map from the reflections' structure factors: every symmetry image h' = h R of a
// reflection carries F exp(-2 pi i h.t) / V at h' and its conjugate at -h', the grid is
// transformed and its real part times the number of nodes is the map. A grid larger than
// Max_Spin_Map_Nodes, or one that cannot be allocated, gives no map and a message.
Spin_Map_Result Spin_Density_Grid(const std::vector<Spin_Map_Reflection>& refl, const std::vector<Spin_Map_Operator>& ops,
                                  float volume, const std::array<int, 3>& n);

// exp(i ph) of an operator's translation in single precision, as the map spreads a
// reflection's images. A phase of zero (h.t = 0, as for every operator without a
// translation) is cos = 1 and sin = the phase itself, the bits the functions give at +-0.
inline std::complex<float> Spin_Map_Phase_Factor(double ph) {
  if (ph == 0.0) return {1.0f, static_cast<float>(ph)};
  return {static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph))};
}

// The magnetic structure factor per conventional cell of reflection h (s2 its (sin theta /
// lambda)^2) of phase `phase` for pattern `pattern`, from the atoms with a density model
// (aspherical models per operator, MPOL through its <j> expansion).
std::complex<float> Calc_Spin_Density_Strf(int pattern, int phase, const gemlat::Vec3f& h, float s2);
// The same with the phase's factor to the conventional cell given (Spin_Density_Cell_Factor
// of the phase: it depends on the phase alone, so a list of reflections takes it once).
std::complex<float> Calc_Spin_Density_Strf(int pattern, int phase, const gemlat::Vec3f& h, float s2,
                                           double cell_factor);
// The factor of phase `phase` from the structure factor of its atoms to the conventional
// cell: its lattice points and centring over its occupancy normalisation (the first atom's
// occupancy against the ratio of its site multiplicity to the group's).
double Spin_Density_Cell_Factor(int phase);

}  // namespace rivano
