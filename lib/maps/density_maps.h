// Density maps: the grid convention, the module error state, statistics and interpolation,
// and the peak search.
//
// A map is an Array3<float> of extents n1, n2, n3 over one unit cell: element (i-1, j-1,
// k-1) is grid point (i, j, k) at ((i-1)/n1, (j-1)/n2, (k-1)/n3), and the grid is periodic.
#pragma once

#include <array>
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
// a scaled integer map.
Vec3f Refine_Peak_Position(const Array3<int>& map, int i, int j, int k);

// Appends the peak (x, y, z, height), moved into the asymmetric unit, unless it lies within
// 0.25 A of a symmetry image of a listed peak (the nearest lattice translation counted) or
// the list has no free column.
void Add_Unique_Peak(const std::array<float, 4>& peak, const Space_Group_Type& spg, const Cell_Type& cell,
                     int& count, Matrix<float>& peaks);

// The highest maxima of the map, up to npeaks (out: the number found). With absolute,
// minima count by their magnitude.
void Search_Rho_Peaks(const Array3<float>& rho, const Space_Group_Type& spg, const Cell_Type& cell, int& npeaks,
                      Matrix<float>& peaks, std::optional<bool> absolute = std::nullopt);

}  // namespace gemlat
