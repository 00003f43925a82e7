// The convex hull of a coordination polyhedron: the incremental (beneath-beyond) hull of
// the Cartesian positions of a centre's neighbours, as triangles with outward normals and
// the edges that are drawn (those between two triangles of different planes). A flat set
// (a square-planar centre) gives its planar hull, drawn from both sides.
//
// The hull is computed here without GL; the polyhedra code issues the faces and edges of
// the result into its display list.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "tools/lumeno/vector_quaternion.h"

namespace lumeno {

extern bool Hull_Error;
extern std::string Hull_Message;   // 120 characters, "No error in chull3D" until a failure

struct Hull_Drawing {
  std::vector<std::array<Vec3, 3>> Triangles;   // counter-clockwise seen from outside
  std::vector<Vec3> Normals;                     // (c2 - c1) x (c3 - c2), not normalised
  std::vector<std::array<Vec3, 2>> Edges;        // drawn only when asked for
  bool Planar = false;                           // a flat set: every polygon twice, both sides
};

// points: m rows (must be 3) times n columns, column after column. With edge false no edges
// are listed. On failure Hull_Error is set, Hull_Message tells why and out is empty; a flat
// set sets Hull_Error with "The Hull is coplanar." and still gives its planar hull.
void chull3D(int m, std::span<const float> points, bool edge, Hull_Drawing& out);

}  // namespace lumeno
