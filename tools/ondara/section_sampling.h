// Coordinate transforms of the map views and the samplers that need more than grid points:
// planes through the map, the density under the pointer, the isosurface colour ramp.
#pragma once

#include <array>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/math/array3.h"

namespace ondara {

using V3 = std::array<float, 3>;

V3 Frac_To_Cart(const gemlat::Cell_Type& cell, const V3& x);
V3 Cart_To_Frac(const gemlat::Cell_Type& cell, const V3& c);
V3 Rotate_About_X(const V3& v, float degrees);
V3 Rotate_About_Y(const V3& v, float degrees);
V3 Rotate_About_Z(const V3& v, float degrees);

// The plane of the plot window: its box in its own frame, depth and orientation.
struct Plane_State {
  std::array<float, 4> Box{};   // h min, h max, v min, v max (angstrom)
  float Depth = 0, Phi = 0, Theta = 0;
  bool Add_Layers = false;
  float Add_From = 0, Add_To = 0;
};
V3 Cart_To_Plane(const Plane_State& p, const V3& c);
V3 Plane_To_Cart(const Plane_State& p, const V3& v);

// The 50 x 50 plane section of rho (one period of the cell), summed over the added layers.
gemlat::Array3<float> Resample_Plane_Section(const gemlat::Cell_Type& cell, const gemlat::Array3<float>& rho,
                                             const Plane_State& plane);
// 95 at the low end down to 83 at the high end (values below the low end: 95).
int Colour_Ramp_Index(float u, float low, float high);

}  // namespace ondara
