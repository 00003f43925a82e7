// Rendering of the 3D model through the kit's OpenGL surface (fixed-function GL 1.x).
#include "plot/detector/model3d.h"
#include "plot/detector/frame_views.h"

#ifdef GRAFEL_WITH_GL
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/kit/gl/gl_surface.h"
#endif
#include <algorithm>
#include <cmath>

namespace grafel {

#ifdef GRAFEL_WITH_GL
namespace {

// Unpacks a colour held as one integer with red in the lowest byte, then green, then blue, into
// the 0 to 1 floats GL takes. For example, 255 gives (1, 0, 0) and 16711680 gives (0, 0, 1).
// Higher bits are ignored and alpha is 1.
void Colour(int c, float out[4]) {
  out[0] = static_cast<float>(c & 255) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>((c >> 16) & 255) / 255.0f;
  out[3] = 1.0f;
}

// Unit normal of one facet, from the cross product of its edges from corner 0 to corners 1 and 3.
// Corner numbers in q are 1-based, hence the minus one. Corners (0,0,0), (1,0,0), (1,0,1), (0,0,1)
// give (0,-1,0), which is turned to (0,1,0).
std::array<float, 3> Normal(const Model3D& m, const std::array<int, 5>& q) {
  auto p = [&](int k) {
    const std::size_t i = static_cast<std::size_t>(q[static_cast<std::size_t>(k)] - 1);
    return std::array<float, 3>{m.x[i], m.y[i], m.z[i]};
  };
  const auto a = p(0), b = p(1), c = p(3);
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  std::array<float, 3> nrm = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const float l = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
  // A facet without area keeps a zero normal, so it adds nothing to the sums at its vertices.
  if (l > 0) for (float& v : nrm) v /= l;
  if (nrm[1] < 0) for (float& v : nrm) v = -v;   // the surface faces up
  return nrm;
}

}  // namespace

bool Render_Model3D(const Model3D& m, const Model3D_View& v, int width, int height, kit::Image& out,
                    std::string& message) {
  // One surface serves all calls: opened by the first, resized only when the size changes,
  // otherwise just selected. GL state therefore outlives a call, and each drawing must set or
  // restore what it depends on.
  static kit::Gl_Surface surface;
  const bool ok = surface.Is_Open() ? (surface.Width() == width && surface.Height() == height
                                           ? surface.Select()
                                           : surface.Resize(width, height))
                                    : surface.Open(width, height);
  if (!ok) {
    message = surface.Message();
    return false;
  }
  glClearColor(192.0f / 255, 192.0f / 255, 192.0f / 255, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double eye = std::sqrt(static_cast<double>(v.observer[0]) * v.observer[0] +
                               static_cast<double>(v.observer[1]) * v.observer[1] +
                               static_cast<double>(v.observer[2]) * v.observer[2]);
  // The depth range grows with the distance of the eye: at 10 it runs from 0.05 to 130, at 400
  // from 2 to 1300.
  gluPerspective(30.0, static_cast<double>(width) / height, std::max(0.05, eye / 200.0), 3.0 * eye + 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(v.observer[0], v.observer[1], v.observer[2], 0, 0, 0, 0, 1, 0);
  // Per-vertex normals for Gouraud shading: the mean of the facets around each vertex.
  std::vector<std::array<float, 3>> vn(m.x.size(), {0, 0, 0});
  // Kept in the order of m.facets, so that fn[f] belongs to facet f when the quads are drawn.
  std::vector<std::array<float, 3>> fn;
  fn.reserve(m.facets.size());
  for (const auto& q : m.facets) {
    fn.push_back(Normal(m, q));
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) vn[static_cast<std::size_t>(q[static_cast<std::size_t>(k)] - 1)][static_cast<std::size_t>(c)] += fn.back()[static_cast<std::size_t>(c)];
  }
  // Methods up to 1 draw outlines, 2 fills with the plain material colour, 3 lights each facet
  // evenly, and higher ones shade smoothly across vertices.
  const bool lit = v.render_method >= 3;
  float mat[4], edge[4];
  Colour(m.materials[0], mat);
  Colour(Edge_Colour, edge);
  if (lit) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The vertex normals are sums, not means: four level facets around a vertex give length 4. GL
    // scales them to unit length here; without it the lighting would be too bright.
    glEnable(GL_NORMALIZE);
    const float pos[4] = {v.light[0], v.light[1], v.light[2], 1.0f};
    const float amb[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    // GL transforms the position by the current modelview matrix, so this must follow gluLookAt
    // for the light to stand in model coordinates.
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, mat);
    glShadeModel(v.render_method == 3 ? GL_FLAT : GL_SMOOTH);
  } else {
    glDisable(GL_LIGHTING);
  }
  auto quads = [&](bool normals) {
    glBegin(GL_QUADS);
    for (std::size_t f = 0; f < m.facets.size(); ++f) {
      // The current normal holds until replaced, so one call covers all four corners.
      if (normals && v.render_method == 3) glNormal3fv(fn[f].data());
      for (int k = 0; k < 4; ++k) {
        const std::size_t i = static_cast<std::size_t>(m.facets[f][static_cast<std::size_t>(k)] - 1);
        if (normals && v.render_method != 3) glNormal3fv(vn[i].data());
        glVertex3f(m.x[i], m.y[i], m.z[i]);
      }
    }
    glEnd();
  };
  if (v.render_method <= 1) {
    glColor4fv(mat);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    quads(false);
    // Back to filled polygons, or the next call on this surface would draw its facets as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  } else {
    glColor4fv(mat);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);
    quads(lit);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glDisable(GL_LIGHTING);
  out = surface.Read_Image();
  return true;
}
#endif

bool Render_Zone_Surface(const Zone_Surface& s, float turn_vertical, float turn_horizontal, float distance, int width,
                         int height, kit::Image& out, std::string& message) {
  // The minimum and maximum below are dereferenced, which needs at least one vertex; y and z are
  // taken to be as long as x.
  if (s.facets.empty() || s.x.empty()) {
    message = "No zone surface to draw";
    return false;
  }
  // The zone as a model: pixels across and up, counts towards the eye.
  Model3D m;
  m.x = s.x;
  m.y = s.y;
  m.z = s.z;
  // The renderer reads only the first four entries; the fifth repeats the first corner.
  for (const auto& q : s.facets) m.facets.push_back({q[0], q[1], q[2], q[3], q[0]});
  m.materials[0] = s.material_colour;
  const auto [xa, xb] = std::minmax_element(s.x.begin(), s.x.end());
  const auto [ya, yb] = std::minmax_element(s.y.begin(), s.y.end());
  const float cx = (*xa + *xb) / 2, cy = (*ya + *yb) / 2;
  Model3D_View v;
  // Centre the zone at the origin; the eye turned about the vertical, then the horizontal axis.
  for (auto& x : m.x) x -= cx;
  for (auto& y : m.y) y -= cy;
  const float dv = turn_vertical * 3.14159265f / 180, dh = turn_horizontal * 3.14159265f / 180;
  // The eye stays at the given distance from the origin whatever the angles. Distance 100 with
  // turns of 0 and 0 gives (0, 0, 100); with 90 and 30 it gives about (86.6, 50, 0).
  v.observer = {distance * std::sin(dv) * std::cos(dh), distance * std::sin(dh), distance * std::cos(dv) * std::cos(dh)};
  v.render_method = 4;
  // With the light at the eye, the parts facing the viewer are the brightest.
  v.light = v.observer;
  return Render_Model3D(m, v, width, height, out, message);
}
#ifndef GRAFEL_WITH_GL
// Keeps Render_Zone_Surface linking without OpenGL: it still prepares its model, then returns this
// failure and message with out untouched.
bool Render_Model3D(const Model3D&, const Model3D_View&, int, int, kit::Image&, std::string& message) {
  message = "OpenGL is not available in this build";
  return false;
}
#endif

}  // namespace grafel
