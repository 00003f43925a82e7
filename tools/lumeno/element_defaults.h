// Colours and sphere radii of the elements, and the length and angles of a vector that
// orient every glyph drawn along +x.
#pragma once

#include <string>

#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/vector_quaternion.h"

namespace lumeno {

// The symbol matches exactly as written: a one-letter element as its capital followed by a
// blank or by nothing ("H", "H "), a two-letter one as "Fe" or "FE". Anything else gives
// grey (0.5, 0.5, 0.5, 1) and radius 1.
void Default_Element_Colour(const std::string& symbol, Colour4& colour);
float Default_Element_Radius(const std::string& symbol);
// (length, azimuth, elevation) in degrees; the zero vector gives (0, 0, 90).
Vec3 Vector_To_Angles(const Vec3& v);

}  // namespace lumeno
