/*
 * Sends a computed hull to OpenGL in immediate mode, faces first and then edges, so a current GL
 * context is needed.
 */
#include "tools/lumeno/hull_drawing.h"

#include <GL/gl.h>

namespace lumeno {

void Draw_Hull(const Hull_Drawing& hull, const std::array<float, 4>& colour, const Vec3& edge_colour,
               float edge_width) {
  for (std::size_t f = 0; f < hull.Triangles.size(); ++f) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glBegin(GL_TRIANGLES);
    // One normal serves all three corners, giving flat shading; Normals must run parallel to
    // Triangles.
    glNormal3fv(hull.Normals[f].data());
    for (const Vec3& v : hull.Triangles[f]) glVertex3fv(v.data());
    glEnd();
  }
  if (hull.Edges.empty()) return;
  glPushAttrib(0x0B50);
  glDisable(GL_LIGHTING);
  glLineWidth(edge_width);
  glColor3fv(edge_colour.data());
  for (const auto& e : hull.Edges) {
    glBegin(GL_LINES);
    glVertex3fv(e[0].data());
    glVertex3fv(e[1].data());
    glEnd();
  }
  glPopAttrib();
}

}  // namespace lumeno
