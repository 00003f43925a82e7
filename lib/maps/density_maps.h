// Density maps: the grid convention, the module error state, statistics and interpolation,
// and the peak search.
//
// A map is an Array3<float> of extents n1, n2, n3 over one unit cell: element (i-1, j-1,
// k-1) is grid point (i, j, k) at ((i-1)/n1, (j-1)/n2, (k-1)/n3), and the grid is periodic.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "lib/cell/cell_types.h"
#include "lib/math/array3.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

extern bool Err_Maps;
extern std::string Err_Maps_Mess;   // 150 characters

void Reset_Maps_Error();

// Largest, smallest, mean and standard deviation of the map (single-precision sums in
// storage order; a variance of at most 1.0e-4 gives a deviation of 0).
void Calc_Rho_Statistics(const Array3<float>& rho, float& rho_max, float& rho_min, float& rho_mean,
                         float& rho_sigma);

float Calc_Linear_Interpolation(float t, float a, float b);
float Calc_Bilinear_Interpolation(float t, float u, float c00, float c01, float c10, float c11);
float Calc_Trilinear_Interpolation(float t, float u, float w, float c000, float c001, float c010, float c011,
                                   float c100, float c101, float c110, float c111);

// ------------------------------------------------------------------ peak search
// Peak lists are matrices of at least 4 rows (x, y, z, height) and one column per peak.

// The refined fractional position of a maximum at grid point (i, j, k), counted from 1, of
// a scaled integer map: the stationary point of a quadratic fit of ln(max(v, 1)) over the
// point and its 18 face and edge neighbours.
Vec3f Refine_Peak_Position(const Array3<int>& map, int i, int j, int k);

// Appends the peak (x, y, z, height), moved into the asymmetric unit, unless it lies within
// 0.25 A of a symmetry image of a listed peak (the nearest lattice translation counted) or
// the list has no free column.
void Add_Unique_Peak(const std::array<float, 4>& peak, const Space_Group_Type& spg, const Cell_Type& cell,
                     int& count, Matrix<float>& peaks);

// A caller's refinement of a peak: in, the position fitted around its grid maximum and the
// grid value; out, the position and height to list. False drops the peak.
using Peak_Refiner = std::function<bool(Vec3f& position, float& height)>;

// The highest maxima of the map, up to npeaks (out: the number found): grid points higher
// than their 26 neighbours, positions refined below the grid step by the fit of
// Refine_Peak_Position on the map scaled to 1000 (not rounded), heights the grid values (or
// what refine makes of them). With absolute, minima count too, by their magnitude.
void Search_Rho_Peaks(const Array3<float>& rho, const Space_Group_Type& spg, const Cell_Type& cell, int& npeaks,
                      Matrix<float>& peaks, std::optional<bool> absolute = std::nullopt,
                      const Peak_Refiner* refine = nullptr);

}  // namespace gemlat
