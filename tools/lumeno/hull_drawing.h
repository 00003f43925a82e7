// Issues a hull into the display list being compiled: lit faces in the polyhedron's
// colour, then, when asked, its edges as unlit lines.
#pragma once

#include <array>

#include "tools/lumeno/convex_hull.h"

namespace lumeno {

void Draw_Hull(const Hull_Drawing& hull, const std::array<float, 4>& colour, const Vec3& edge_colour,
               float edge_width);

}  // namespace lumeno
