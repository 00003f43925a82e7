// Isosurface meshes of density maps: cube configurations, edge points and the mesh of a map
// at a list of levels, as polygons by kind or as triangles.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "lib/math/array3.h"
#include "lib/math/math_types.h"

namespace gemlat {

constexpr int Max_Points = 500000;

// Entry: groups, type (1-6), 12 edge numbers.
extern std::array<std::array<int, 14>, 256> Isosurface_Table;

int Get_Cube_Index(const std::array<int, 8>& flags, bool triangles);
std::array<int, 8> Get_Cube_Corners(int index);
Vec3f Get_Cube_Edge_Midpoint(int edge);
Vec3f Get_Cube_Edge_Crossing(int edge, float level, float c1, float c2, float c3, float c4, float c5, float c6,
                             float c7, float c8);
void Init_Isosurface_Table();

// points: 4 rows (x, y, z, group type) and one column per point; nothing is stored beyond
// its columns or Max_Points. limits: x, x, y, y, z, z; steps: cube sides in grid steps.
void Calc_Isosurface_Mesh(const Array3<float>& rho, const std::array<int, 3>& ngrid, int nlevels,
                          std::span<const float> levels, std::string_view mode, std::span<int> npoints,
                          Matrix<float>& points, const std::array<float, 6>* limits = nullptr,
                          const std::array<int, 3>* steps = nullptr);

}  // namespace gemlat
