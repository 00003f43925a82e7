/*
 * Turns fractional coordinates into Cartesian ones with one matrix on the CPU and issues
 * immediate-mode GL calls, so a context must be current. The box is measured first, because its
 * centre and half extent set both the projection and the point the view turns about. The cell
 * edges follow unlit, then the atoms as lit spheres. No data is kept between calls, but the
 * matrices and the lighting and depth switches stay as the last frame set them.
 */
#include "tools/lumeno/scene_drawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "tools/lumeno/atom_positions.h"

namespace lumeno {
namespace {

using Mat = std::array<std::array<double, 3>, 3>;

// Columns: the cell axes in Cartesian space (a along x, b in the xy plane).
Mat Cell_Axes(const std::array<float, 6>& c) {
  const double d = 3.14159265358979 / 180.0;
  double ca = std::cos(c[3] * d), cb = std::cos(c[4] * d), cg = std::cos(c[5] * d), sg = std::sin(c[5] * d);
  // Gamma must lie strictly between 0 and 180 degrees, since sg divides. The max keeps the root
  // real when the angles fit no cell. For angles 90, 90, 120, b becomes (-0.5 b, 0.866 b, 0) and c
  // runs along z.
  double cx = cb, cy = (ca - cb * cg) / sg, cz = std::sqrt(std::max(0.0, 1 - cx * cx - cy * cy));
  return {{{c[0], c[1] * cg, c[2] * cx}, {0, c[1] * sg, c[2] * cy}, {0, 0, c[2] * cz}}};
}

std::array<double, 3> To_Cartesian(const Mat& m, double x, double y, double z) {
  return {m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
          m[2][0] * x + m[2][1] * y + m[2][2] * z};
}

}  // namespace

int Draw_Scene(const Lmv_Model& model, std::span<const gemlat::Sym_Oper_Type> ops, bool molecule_mode) {
  const Mat m = Cell_Axes(model.Cell);
  const auto& b = model.Box;
  // The box's Cartesian extent gives the projection.
  double half = 0;
  std::array<double, 3> centre = To_Cartesian(m, (b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2);
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the minimum or maximum per axis: i = 5 takes xmax, ymin, zmax.
    auto p = To_Cartesian(m, b[i & 1 ? 1 : 0], b[i & 2 ? 3 : 2], b[i & 4 ? 5 : 4]);
    double r = std::sqrt((p[0] - centre[0]) * (p[0] - centre[0]) + (p[1] - centre[1]) * (p[1] - centre[1]) +
                         (p[2] - centre[2]) * (p[2] - centre[2]));
    half = std::max(half, r);
  }
  // Keeps the glOrtho volume from collapsing when the box has no extent.
  half = std::max(half, 1.0);
  glClearColor(model.Background[0], model.Background[1], model.Background[2], 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-half, half, -half, half, -4 * half, 4 * half);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const auto& q = model.View;
  // Rounding can push q[0] past 1, where acos gives NaN.
  double s = std::clamp(static_cast<double>(q[0]), -1.0, 1.0);
  double n = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (n > 1e-8) glRotated(2 * std::acos(s) * 180 / 3.14159265358979, q[1] / n, q[2] / n, q[3] / n);
  // Issued last, so applied to vertices first: the rotation then turns about the box centre.
  glTranslated(-centre[0], -centre[1], -centre[2]);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);

  if (model.Has_Cell && !model.Cell_Hidden) {
    glDisable(GL_LIGHTING);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (int i = 0; i < 8; ++i)
      for (int k = 0; k < 3; ++k) {
        // Starting only from corners with bit k clear draws each of the 12 edges once.
        if (i & (1 << k)) continue;
        int j = i | (1 << k);
        auto p = To_Cartesian(m, i & 1, (i >> 1) & 1, (i >> 2) & 1);
        auto r = To_Cartesian(m, j & 1, (j >> 1) & 1, (j >> 2) & 1);
        glVertex3d(p[0], p[1], p[2]);
        glVertex3d(r[0], r[1], r[2]);
      }
    glEnd();
  }

  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
  // GL transforms the direction by the current modelview, so the light turns with the crystal.
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  GLUquadric* sphere = gluNewQuadric();
  int drawn = 0;
  for (const auto& a : model.Atoms) {
    if (a.Hidden) continue;
    GLfloat c[4] = {0.6f, 0.6f, 0.6f, 1};
    if (a.Has_Colour) std::copy(a.Colour.begin(), a.Colour.end(), c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    const float r = 0.5f * a.Radius;
    for (const auto& e : Expand_Atom_Positions(a.Position, ops, molecule_mode)) {
      const float eps = 1e-4f;
      // The ranges are deliberately wide and the test below trims them: e[0] = 0.9 with limits
      // -0.15 to 1.15 tries i = -2 to 1 and keeps x = -0.1 and 0.9.
      for (int i = static_cast<int>(std::floor(b[0] - e[0])); i <= static_cast<int>(std::ceil(b[1] - e[0])); ++i)
        for (int j = static_cast<int>(std::floor(b[2] - e[1])); j <= static_cast<int>(std::ceil(b[3] - e[1])); ++j)
          for (int k = static_cast<int>(std::floor(b[4] - e[2])); k <= static_cast<int>(std::ceil(b[5] - e[2])); ++k) {
            double x = e[0] + i, y = e[1] + j, z = e[2] + k;
            if (x < b[0] - eps || x > b[1] + eps || y < b[2] - eps || y > b[3] + eps || z < b[4] - eps ||
                z > b[5] + eps)
              continue;
            auto p = To_Cartesian(m, x, y, z);
            glPushMatrix();
            glTranslated(p[0], p[1], p[2]);
            gluSphere(sphere, r, 16, 12);
            glPopMatrix();
            ++drawn;
          }
    }
  }
  gluDeleteQuadric(sphere);
  return drawn;
}

}  // namespace lumeno
