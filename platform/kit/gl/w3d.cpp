/*
 * Keeps one 3D model for the process, draws it with fixed-function OpenGL, and writes it to or
 * reads it from a line-based text. Building calls append to the shared state and mark the derived
 * arrays stale. A render rebuilds those arrays when needed, sets camera and light in the current
 * context, then draws facets and texts. Vertex numbers count from 1 in the model and in the file,
 * and drop to 0-based indices where the GL arrays are made. Parsing fills a model the caller
 * supplies and leaves the shared one alone, so loading a file does not change what is drawn.
 */
#include "platform/kit/gl/w3d.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/kit/gl/gl_text.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {
namespace {

constexpr int Max_Facet_Vertices = 64;
constexpr double Pi = 3.14159265358979323846;

// What the renderer derives from the model, made again after each change.
struct Prepared {
  // Covers the shared arrays, the facet normals and the groups; the flat arrays have their own
  // flag because they are built only when flat shading is first drawn.
  bool valid = false;
  // Vertex number v starts at 3 * (v - 1).
  std::vector<float> xyz;                      // the vertices, packed
  // Sums of the unit normals of the adjoining facets, not scaled back to length 1. Lit drawing
  // therefore relies on GL_NORMALIZE.
  std::vector<float> normals;                  // vertex normals (Gouraud)
  std::vector<std::array<float, 3>> facet_normals;
  // Per material (in the order of the model's facets): quads, triangles, larger polygons.
  struct Group {
    int material = 1;
    // 0-based vertex indices, four or three per facet, in the form glDrawElements takes.
    std::vector<unsigned> quads, triangles;
    std::vector<std::size_t> polygons;         // facet indices
  };
  std::vector<Group> groups;
  // Flat shading: every facet of 3 or 4 vertices with its own copies and normal.
  bool flat_valid = false;
  // A shared vertex can carry only one normal in a GL array, so flat shading needs the vertex
  // repeated for each facet that uses it.
  std::vector<float> flat_xyz, flat_normals;
  struct Flat_Group {
    int material = 1;
    // First and count are in vertices, not floats or facets. With one quad of material 1 and one
    // triangle of material 2, the first group has quads 0 + 4 and triangles 4 + 0, the second
    // quads 4 + 0 and triangles 4 + 3.
    GLint quad_first = 0;
    GLsizei quad_count = 0;
    GLint tri_first = 0;
    GLsizei tri_count = 0;
  };
  std::vector<Flat_Group> flat_groups;
};

// The one state behind the public calls. The material here is the number given to the facets and
// texts added next. Observer, light and opening sit outside the model, so they survive W3dStart
// and are not saved.
struct W3d_State {
  W3d_Model model;
  int material = 1;
  std::array<float, 3> observer{0, 0, 20}, light{0, 8.5f, 8.5f};
  float field_of_view = 30;
  Prepared prepared;
  std::string message;
};
// Built on first use, so it is ready even when called during the start-up of other static objects.
W3d_State& S() {
  static W3d_State s;
  return s;
}

// Needed after a change to vertices or facets; without it a render would go on drawing the old
// arrays. The view, the edge and background colours and the texts are read afresh at each render
// and need no call.
void Changed() {
  S().prepared.valid = false;
  S().prepared.flat_valid = false;
}

// A colour holds red in its lowest byte, then green, then blue: 65280 is 255 * 256 and gives (0,
// 1, 0, 1).
void Colour(int c, float out[4]) {
  out[0] = static_cast<float>(c & 255) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>((c >> 16) & 255) / 255.0f;
  out[3] = 1.0f;
}

// Newell's normal of a polygon, of unit length (0 for a degenerate one).
std::array<float, 3> Polygon_Normal(const W3d_Model& m, const std::vector<int>& f) {
  // Sums over the outline's edges, so it needs no choice of three corners and copes with repeated
  // or collinear points. For the unit square (0,0) (1,0) (1,1) (0,1) at z = 0 only the edge from
  // (1,1) to (0,1) adds to n[2], (1 - 0) * (1 + 1) = 2, which gives (0, 0, 1): counter-clockwise
  // corners face the viewer. Doubles limit the cancellation between the terms.
  double n[3] = {0, 0, 0};
  for (std::size_t k = 0; k < f.size(); ++k) {
    const auto& a = m.vertices[static_cast<std::size_t>(f[k] - 1)];
    // The modulo joins the last corner to the first, which is why a facet is stored without its
    // closing repeat.
    const auto& b = m.vertices[static_cast<std::size_t>(f[(k + 1) % f.size()] - 1)];
    n[0] += (static_cast<double>(a[1]) - b[1]) * (static_cast<double>(a[2]) + b[2]);
    n[1] += (static_cast<double>(a[2]) - b[2]) * (static_cast<double>(a[0]) + b[0]);
    n[2] += (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[1]) + b[1]);
  }
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as a negation so that a NaN length also ends here instead of being divided by.
  if (!(l > 0)) return {0, 0, 0};
  return {static_cast<float>(n[0] / l), static_cast<float>(n[1] / l), static_cast<float>(n[2] / l)};
}

// Builds the arrays shared by the drawing methods in one pass over the facets. It must run before
// Draw_Facets and Prepare_Flat, which read its groups and facet normals without checking the flag.
void Prepare() {
  W3d_State& s = S();
  Prepared& p = s.prepared;
  if (p.valid) return;
  const W3d_Model& m = s.model;
  // Starting from an empty object also clears the flat arrays and their flag, so they cannot
  // outlive the geometry they came from.
  p = Prepared{};
  p.xyz.resize(m.vertices.size() * 3);
  for (std::size_t i = 0; i < m.vertices.size(); ++i)
    for (int c = 0; c < 3; ++c) p.xyz[3 * i + static_cast<std::size_t>(c)] = m.vertices[i][static_cast<std::size_t>(c)];
  p.normals.assign(m.vertices.size() * 3, 0.0f);
  p.facet_normals.resize(m.facets.size());
  std::map<int, std::size_t> group_of;
  for (std::size_t f = 0; f < m.facets.size(); ++f) {
    const auto& face = m.facets[f];
    const auto nrm = Polygon_Normal(m, face);
    p.facet_normals[f] = nrm;
    // Each facet adds its unit normal to its corners, so a small facet weighs as much as a large
    // one. A degenerate facet adds zero and does not disturb its neighbours.
    for (int v : face)
      for (int c = 0; c < 3; ++c)
        p.normals[3 * static_cast<std::size_t>(v - 1) + static_cast<std::size_t>(c)] += nrm[static_cast<std::size_t>(c)];
    const int mat = m.facet_material[f];
    // The map turns a material number into its place in groups. Groups thus stand in the order in
    // which the facets first use a material, and that is the drawing order.
    auto [it, added] = group_of.try_emplace(mat, p.groups.size());
    if (added) p.groups.push_back({.material = mat});
    Prepared::Group& g = p.groups[it->second];
    if (face.size() == 4)
      for (int v : face) g.quads.push_back(static_cast<unsigned>(v - 1));
    else if (face.size() == 3)
      for (int v : face) g.triangles.push_back(static_cast<unsigned>(v - 1));
    else
      g.polygons.push_back(f);
  }
  p.valid = true;
}

// Lays the facets out as consecutive vertex runs per material, quads before triangles, so that a
// material needs at most two draw calls. Requires Prepare to have run for the current model.
void Prepare_Flat() {
  Prepared& p = S().prepared;
  if (p.flat_valid) return;
  const W3d_Model& m = S().model;
  p.flat_xyz.clear();
  p.flat_normals.clear();
  p.flat_groups.clear();
  // Appends a facet's corners, each with the same facet normal, keeping the two arrays in step.
  auto put = [&](std::size_t f) {
    for (int v : m.facets[f]) {
      const auto& a = m.vertices[static_cast<std::size_t>(v - 1)];
      p.flat_xyz.insert(p.flat_xyz.end(), a.begin(), a.end());
      p.flat_normals.insert(p.flat_normals.end(), p.facet_normals[f].begin(), p.facet_normals[f].end());
    }
  };
  std::map<int, std::vector<std::size_t>> by_material;
  // The map sorts by material number; this list keeps the order of first use, so that flat shading
  // draws the materials in the same order as the other methods.
  std::vector<int> order;
  for (std::size_t f = 0; f < m.facets.size(); ++f) {
    auto [it, added] = by_material.try_emplace(m.facet_material[f]);
    if (added) order.push_back(m.facet_material[f]);
    it->second.push_back(f);
  }
  for (int mat : order) {
    // Facets of five or more corners enter neither run. A material that has only those still gets
    // a group, with both counts 0, and Draw_Facets takes them from the polygon lists.
    Prepared::Flat_Group g{.material = mat};
    g.quad_first = static_cast<GLint>(p.flat_xyz.size() / 3);
    for (std::size_t f : by_material[mat])
      if (m.facets[f].size() == 4) put(f);
    g.quad_count = static_cast<GLsizei>(p.flat_xyz.size() / 3) - g.quad_first;
    g.tri_first = static_cast<GLint>(p.flat_xyz.size() / 3);
    for (std::size_t f : by_material[mat])
      if (m.facets[f].size() == 3) put(f);
    g.tri_count = static_cast<GLsizei>(p.flat_xyz.size() / 3) - g.tri_first;
    p.flat_groups.push_back(g);
  }
  p.flat_valid = true;
}

void Set_Colour(int colour) {
  float c[4];
  Colour(colour, c);
  glColor4fv(c);
}

// The facets of every material; colour_override >= 0 draws them all in that colour.
void Draw_Facets(bool lit, bool flat, int colour_override) {
  const W3d_Model& m = S().model;
  Prepared& p = S().prepared;
  glEnableClientState(GL_VERTEX_ARRAY);
  // Only lit flat shading needs the repeated vertices. Unlit passes, the wireframe and the edges
  // included, use the shared arrays and send no normals.
  if (flat && lit) {
    Prepare_Flat();
    // GL keeps just the address of this memory and reads it during the draw calls, so the vectors
    // must not be changed until those are done.
    glVertexPointer(3, GL_FLOAT, 0, p.flat_xyz.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, p.flat_normals.data());
    for (const auto& g : p.flat_groups) {
      Set_Colour(colour_override >= 0 ? colour_override : m.Material_Colour(g.material));
      if (g.quad_count > 0) glDrawArrays(GL_QUADS, g.quad_first, g.quad_count);
      if (g.tri_count > 0) glDrawArrays(GL_TRIANGLES, g.tri_first, g.tri_count);
    }
  } else {
    glVertexPointer(3, GL_FLOAT, 0, p.xyz.data());
    if (lit) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, p.normals.data());
    }
    for (const auto& g : p.groups) {
      Set_Colour(colour_override >= 0 ? colour_override : m.Material_Colour(g.material));
      if (!g.quads.empty())
        glDrawElements(GL_QUADS, static_cast<GLsizei>(g.quads.size()), GL_UNSIGNED_INT, g.quads.data());
      if (!g.triangles.empty())
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.triangles.size()), GL_UNSIGNED_INT, g.triangles.data());
    }
  }
  // Switched off before the immediate-mode part and before returning, so that later drawing in
  // this context does not read these pointers. Disabling an array that was not enabled has no
  // effect.
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  // Larger polygons one by one.
  for (const auto& g : p.groups) {
    if (g.polygons.empty()) continue;
    Set_Colour(colour_override >= 0 ? colour_override : m.Material_Colour(g.material));
    for (std::size_t f : g.polygons) {
      glBegin(GL_POLYGON);
      // One normal for the whole polygon in flat shading; in smooth shading each corner sends its
      // own below.
      if (lit && flat) glNormal3fv(p.facet_normals[f].data());
      for (int v : m.facets[f]) {
        const std::size_t i = static_cast<std::size_t>(v - 1);
        if (lit && !flat) glNormal3fv(&p.normals[3 * i]);
        glVertex3fv(&p.xyz[3 * i]);
      }
      glEnd();
    }
  }
}

void Draw_Texts(bool lit) {
  const W3d_Model& m = S().model;
  // Without a readable font the texts are left out and the render still succeeds. The call also
  // sets the kit's text font and depth, which stay set for text drawn later.
  if (m.texts.empty() || !WglTextFont(102, 0.1)) return;
  if (!lit) glDisable(GL_LIGHTING);
  for (const W3d_Text& t : m.texts) {
    if (t.text.empty()) continue;
    // Measured in the font's own units, before scaling, because the shift below is applied inside
    // the scaled frame.
    const double advance = Wgl_Text_Advance(t.text);
    Set_Colour(m.Material_Colour(t.material));
    glPushMatrix();
    glTranslatef(t.at[0], t.at[1], t.at[2]);
    // GL applies the last transform first: the text is shifted, scaled, tilted about its own x
    // axis, turned about y and then moved to its place. Another order would tilt or turn it about
    // a different point.
    glRotatef(t.turn, 0, 1, 0);
    glRotatef(t.tilt, 1, 0, 0);
    // Capitals are about 0.4 units high, so a height of 0.8 gives a scale of 2. The scale also
    // lengthens the normals, which GL_NORMALIZE corrects when lit.
    const double scale = t.height / 0.4;
    glScaled(scale, scale, scale);
    // Justify 1 centres the text on its point and 2 ends it there; other values start it there. An
    // advance of 1 at scale 2 with justify 1 shifts by 0.5 text units, which is 1 model unit.
    const double shift = t.justify == 1 ? advance / 2 : t.justify == 2 ? advance : 0.0;
    glTranslated(-shift, 0, 0);
    WglTextString(t.text);
    glPopMatrix();
  }
}

bool Finite(float v) { return std::isfinite(v); }

// Nine significant digits are enough for a float to read back as the same float, so -0.9f is
// written -0.899999976 and a saved model compares equal after loading.
std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

}  // namespace

// An undefined number gives mid grey instead of an error, so facets may use a material before or
// without its definition.
int W3d_Model::Material_Colour(int number) const {
  for (const auto& [n, c] : materials)
    if (n == number) return c;
  return 128 + 256 * 128 + 65536 * 128;
}

// Empties the model but keeps its background and edge colours. The sizes are a first estimate and
// no limit: the room figures grow with the content.
void W3dStart(int max_vertices, int max_facets, int option) {
  (void)option;
  W3d_State& s = S();
  const int background = s.model.background, edge = s.model.edge;
  s.model = W3d_Model{};
  s.model.background = background;
  s.model.edge = edge;
  s.model.room_vertices = std::max(0, max_vertices);
  s.model.room_facets = std::max(0, max_facets);
  // Caps the memory claimed in advance at 2097152 vertices, however large the estimate; beyond
  // that the vector grows as usual.
  s.model.vertices.reserve(static_cast<std::size_t>(std::min(s.model.room_vertices, 1 << 21)));
  s.material = 1;
  s.message.clear();
  Changed();
}

// Returns the number of the first vertex added, counted from 1, for use in facets. The shortest of
// the three spans decides how many are added; if one is empty nothing is added and the result is
// the number the next vertex will get.
int W3dVertices(std::span<const float> x, std::span<const float> y, std::span<const float> z) {
  W3d_Model& m = S().model;
  const int first = static_cast<int>(m.vertices.size()) + 1;
  const std::size_t n = std::min({x.size(), y.size(), z.size()});
  for (std::size_t i = 0; i < n; ++i) m.vertices.push_back({x[i], y[i], z[i]});
  m.room_vertices = std::max(m.room_vertices, static_cast<int>(m.vertices.size()));
  Changed();
  return first;
}

// Redefining a number replaces its colour in place, so numbers stay unique through this call and
// facets already added take the new colour.
void W3dMaterial(int number, int colour) {
  W3d_Model& m = S().model;
  for (auto& [n, c] : m.materials)
    if (n == number) {
      c = colour;
      Changed();
      return;
    }
  m.materials.emplace_back(number, colour);
  Changed();
}

void W3dMaterialN(int number) { S().material = number; }

bool W3dFacet(std::span<const int> vertices) {
  W3d_State& s = S();
  std::vector<int> f(vertices.begin(), vertices.end());
  // Accepts a closed outline: {1, 2, 3, 4, 1} is stored as {1, 2, 3, 4}, while {1, 2, 1} shrinks
  // to two corners and is refused below. The size test keeps front() and back() off an empty list.
  if (f.size() > 1 && f.back() == f.front()) f.pop_back();
  const int nv = static_cast<int>(s.model.vertices.size());
  // The drawing code indexes the vertices without further checks and relies on this range.
  // Vertices must therefore be added before the facets that name them.
  const bool ok = f.size() >= 3 && f.size() <= Max_Facet_Vertices &&
                  std::all_of(f.begin(), f.end(), [&](int v) { return v >= 1 && v <= nv; });
  if (!ok) {
    s.message = "a facet needs 3 to 64 vertices of the model";
    Kit_Set_Error(Err_Out_Of_Range);
    return false;
  }
  // Facets and their materials are parallel lists and must grow together.
  s.model.facets.push_back(std::move(f));
  s.model.facet_material.push_back(s.material);
  s.model.room_facets = std::max(s.model.room_facets, static_cast<int>(s.model.facets.size()));
  Changed();
  return true;
}

// Makes one ring of vertices per profile point and a band of quads between neighbouring rings, in
// the current material. The ends stay open. The arguments are checked before anything is added, so
// a refused call leaves the model as it was.
bool W3dRevolve(std::span<const float> radius, std::span<const float> along, int segments,
                const std::array<float, 3>& origin, const std::array<float, 3>& axis) {
  W3d_State& s = S();
  const std::size_t n = std::min(radius.size(), along.size());
  const double al = std::sqrt(static_cast<double>(axis[0]) * axis[0] + static_cast<double>(axis[1]) * axis[1] +
                              static_cast<double>(axis[2]) * axis[2]);
  if (n < 2 || segments < 3 || segments > Max_Facet_Vertices || !(al > 0) || !std::isfinite(al)) {
    s.message = "a revolution needs two profile points, 3 to 64 segments and an axis";
    Kit_Set_Error(Err_Out_Of_Range);
    return false;
  }
  // Only the direction of the axis counts; distances come from the profile. With origin z = 3,
  // axis (0, 0, 2) and a point at 0.5 along, the ring lies at z = 3.5.
  const double a[3] = {axis[0] / al, axis[1] / al, axis[2] / al};
  // Two unit vectors across the axis.
  double u[3] = {0, 0, 0};
  // The coordinate axis least aligned with a is used for the cross product; one nearly parallel to
  // a would give a vector close to zero and a useless division by its length.
  const int least = std::fabs(a[0]) <= std::fabs(a[1]) && std::fabs(a[0]) <= std::fabs(a[2]) ? 0
                    : std::fabs(a[1]) <= std::fabs(a[2])                                    ? 1
                                                                                            : 2;
  double e[3] = {0, 0, 0};
  e[least] = 1;
  // u = a x e, then w = a x u. For a = (0, 0, 1), e is (1, 0, 0), u is (0, 1, 0) and w is (-1, 0,
  // 0), so the ring starts on +y and runs counter-clockwise seen from the tip of the axis.
  u[0] = a[1] * e[2] - a[2] * e[1];
  u[1] = a[2] * e[0] - a[0] * e[2];
  u[2] = a[0] * e[1] - a[1] * e[0];
  const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= ul;
  const double w[3] = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};
  std::vector<float> x, y, z;
  for (std::size_t k = 0; k < n; ++k)
    for (int q = 0; q < segments; ++q) {
      // A radius of 0 still yields a full ring of coincident vertices, which keeps the numbering
      // below regular.
      const double t = 2 * Pi * q / segments, c = std::cos(t) * radius[k], sn = std::sin(t) * radius[k];
      x.push_back(static_cast<float>(origin[0] + a[0] * along[k] + u[0] * c + w[0] * sn));
      y.push_back(static_cast<float>(origin[1] + a[1] * along[k] + u[1] * c + w[1] * sn));
      z.push_back(static_cast<float>(origin[2] + a[2] * along[k] + u[2] * c + w[2] * sn));
    }
  const int first = W3dVertices(x, y, z);
  for (std::size_t k = 0; k + 1 < n; ++k)
    for (int q = 0; q < segments; ++q) {
      const int r0 = first + static_cast<int>(k) * segments, r1 = r0 + segments;
      // The last step joins back to the start of its ring. With 8 segments and first = 8, step 7
      // of the lowest band gives the quad 15, 8, 16, 23.
      const int q1 = (q + 1) % segments;
      // This order makes the normals point away from the axis when the profile runs forward along
      // it.
      const int f[4] = {r0 + q, r0 + q1, r1 + q1, r1 + q};
      W3dFacet(f);
    }
  return true;
}

void W3dText(const W3d_Text& text) {
  W3d_Text t = text;
  // The current material replaces the one in the argument.
  t.material = S().material;
  S().model.texts.push_back(std::move(t));
}

void W3dEdgeColour(int colour) { S().model.edge = colour; }
void W3dBackground(int colour) { S().model.background = colour; }
void W3dObserver(float x, float y, float z) { S().observer = {x, y, z}; }
void W3dLight(float x, float y, float z) { S().light = {x, y, z}; }
void W3dFieldOfView(float degrees) {
  // A non-finite angle is ignored and the former one stays; others are limited, so 200 becomes
  // 120.
  if (std::isfinite(degrees)) S().field_of_view = std::clamp(degrees, 1.0f, 120.0f);
}

// Draws a whole frame into the current context and does not swap buffers. Method 0 or less is
// wireframe, 1 hidden lines, 2 solid with edges, 3 lit flat, 4 and above lit smooth. The matrices,
// the depth test and the light setup stay changed afterwards.
bool W3dRender(int method) {
  W3d_State& s = S();
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
    s.message = "no OpenGL target selected";
    return false;
  }
  Prepare();
  GLint vp[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, vp);
  float bg[4];
  Colour(s.model.background, bg);
  glClearColor(bg[0], bg[1], bg[2], 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const auto& o = s.observer;
  // The clipping planes follow the observer's distance to the origin, to spend depth precision
  // where the model is: at distance 20 they lie at 0.1 and 160, at 4.5 at 0.05 and 113.5.
  const double eye = std::sqrt(static_cast<double>(o[0]) * o[0] + static_cast<double>(o[1]) * o[1] +
                               static_cast<double>(o[2]) * o[2]);
  gluPerspective(s.field_of_view, static_cast<double>(vp[2]) / std::max(vp[3], 1), std::max(0.05, eye / 200.0),
                 3.0 * eye + 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Looking straight down or up, "up" is the direction away from the observer's foot.
  const bool vertical = std::fabs(o[0]) < 1e-6f && std::fabs(o[2]) < 1e-6f;
  // The usual up vector (0, 1, 0) is parallel to a vertical line of sight and would give no
  // sideways direction, so -z takes its place there.
  gluLookAt(o[0], o[1], o[2], 0, 0, 0, 0, vertical ? 0 : 1, vertical ? -1 : 0);
  // Lets the glColor calls of the drawing code set the ambient and diffuse material; with lighting
  // on they would otherwise have no effect.
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const bool lit = method >= 3;
  if (lit) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    const float pos[4] = {s.light[0], s.light[1], s.light[2], 1.0f};
    const float amb[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    const float white[4] = {1, 1, 1, 1};
    // GL transforms the position by the model view matrix of this moment. Setting it after
    // gluLookAt fixes the light in model coordinates, so it does not travel with the observer.
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    // Back faces are lit with the reversed normal, so a facet shows properly whichever way its
    // corners run; culling is off for the same reason.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glShadeModel(method == 3 ? GL_FLAT : GL_SMOOTH);
  } else {
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
  }
  if (method <= 0) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    Draw_Facets(false, false, -1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  } else {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the filled facets slightly back in depth. The edges drawn next lie in the same planes
    // and would otherwise fail GL_LESS in places and look broken.
    glPolygonOffset(1, 1);
    // For hidden lines the facets are filled in the background colour: unseen themselves, they
    // still write depth and so cover the edges behind them.
    Draw_Facets(lit, method == 3, method == 1 ? s.model.background : -1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (method <= 2) {
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      Draw_Facets(false, false, s.model.edge);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
  }
  Draw_Texts(lit);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  return true;
}

int W3dInfo(int what) {
  const W3d_Model& m = S().model;
  switch (what) {
    case W3d_Vertices: return static_cast<int>(m.vertices.size());
    case W3d_Facets: return static_cast<int>(m.facets.size());
    case W3d_Max_Vertices: return m.room_vertices;
    case W3d_Max_Facets: return m.room_facets;
    case W3d_Texts: return static_cast<int>(m.texts.size());
    case W3d_Materials: return static_cast<int>(m.materials.size());
    default: return 0;
  }
}

// Refers to the live model, so later building calls show through it, and references to its
// elements may end when vertices or facets are added.
const W3d_Model& W3d_Current() { return S().model; }

const std::string& W3d_Message() { return S().message; }

// Writes the sections in the fixed order that W3d_Parse expects, with the counts first. Materials
// and facets keep their order, so a model read back gives the same text again.
std::string W3d_Text_Of(const W3d_Model& m) {
  std::string t = "W3D 2\n";
  t += "counts " + std::to_string(m.vertices.size()) + " " + std::to_string(m.facets.size()) + " " +
       std::to_string(m.materials.size()) + " " + std::to_string(m.texts.size()) + "\n";
  t += "background " + std::to_string(m.background) + "\nedge " + std::to_string(m.edge) + "\n";
  for (const auto& [n, c] : m.materials) t += "material " + std::to_string(n) + " " + std::to_string(c) + "\n";
  for (const auto& v : m.vertices) t += "v " + Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]) + "\n";
  for (std::size_t f = 0; f < m.facets.size(); ++f) {
    t += "f " + std::to_string(m.facet_material[f]) + " " + std::to_string(m.facets[f].size());
    for (int v : m.facets[f]) t += " " + std::to_string(v);
    t += "\n";
  }
  for (const auto& x : m.texts) {
    std::string text = x.text;
    // A text takes one line of the file, so line breaks inside it become blanks; without this the
    // reader would take the remainder for another entry.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    t += "t " + std::to_string(x.material) + " " + Number(x.at[0]) + " " + Number(x.at[1]) + " " + Number(x.at[2]) +
         " " + Number(x.height) + " " + Number(x.turn) + " " + Number(x.tilt) + " " + std::to_string(x.justify) + " " +
         text + "\n";
  }
  t += "end\n";
  return t;
}

// An empty name is refused before any write. Failure sets both the message and the kit's error
// code.
bool W3dSave(std::string_view file) {
  W3d_State& s = S();
  if (file.empty() || !osys::Write_File_Atomically(file, W3d_Text_Of(s.model))) {
    s.message = "the model file cannot be written: " + std::string(file);
    Kit_Set_Error(Err_File);
    return false;
  }
  s.message.clear();
  return true;
}

namespace {

// The words of a line at blanks and tabs; rest receives what follows the first `keep` words
// and one blank.
std::vector<std::string_view> Words(std::string_view line, std::size_t keep = 0, std::string_view* rest = nullptr) {
  // The words are views into the line and last no longer than the text it came from.
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    w.push_back(line.substr(i, j - i));
    if (keep != 0 && w.size() == keep) {
      // the rest starts after exactly one blank; it may itself begin with blanks
      if (rest) *rest = j < line.size() ? line.substr(j + 1) : std::string_view{};
      return w;
    }
    i = j;
  }
  return w;
}

// The whole word must be a number: "12x" and an empty word fail. v may already hold the parsed
// number when the range test fails; the int form below writes its result only on success.
bool Int(std::string_view s, long long lo, long long hi, long long& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= lo && v <= hi;
}
bool Int(std::string_view s, long long lo, long long hi, int& v) {
  long long t = 0;
  if (!Int(s, lo, hi, t)) return false;
  v = static_cast<int>(t);
  return true;
}
bool Real(std::string_view s, float& v) {
  if (s.empty() || s.size() > 60) return false;
  const std::string t(s);
  char* end = nullptr;
  // strtod also accepts "nan", "inf" and values too large for a float, such as 1e39; the test
  // after it refuses these.
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(d) || std::fabs(d) > 3.4e38) return false;
  v = static_cast<float>(d);
  return Finite(v);
}

constexpr int Colour_Max = 0xFFFFFF;

}  // namespace

// Reads both versions strictly in order and gives either a complete model or, after a fault, an
// empty one with a message. Index ranges are checked here, since the facets do not pass through
// W3dFacet.
bool W3d_Parse(std::string_view text, W3d_Model& model, std::string& message) {
  model = W3d_Model{};
  std::vector<std::string_view> lines;
  {
    std::size_t i = 0;
    // The <= yields one last line after a final line break, and one empty line for an empty text,
    // which then ends as "empty file".
    while (i <= text.size()) {
      std::size_t j = text.find('\n', i);
      if (j == std::string_view::npos) j = text.size();
      std::string_view l = text.substr(i, j - i);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines.push_back(l);
      i = j + 1;
    }
  }
  std::size_t at = 0;
  // The next line that is not blank nor a comment.
  auto next = [&](std::string_view& l) {
    while (at < lines.size()) {
      l = lines[at++];
      // '#' marks a comment only as the first visible character, so a label that contains one is
      // kept.
      const std::size_t a = l.find_first_not_of(" \t");
      if (a == std::string_view::npos || l[a] == '#') continue;
      return true;
    }
    return false;
  };
  auto fail = [&](const std::string& why) {
    // at counts the lines taken so far, skipped ones included, so it is the number, from 1, of the
    // line last read.
    message = "w3d file, line " + std::to_string(at) + ": " + why;
    model = W3d_Model{};
    return false;
  };
  std::string_view l;
  if (!next(l)) return fail("empty file");
  const auto head = Words(l);
  if (head.size() != 2 || head[0] != "W3D" || (head[1] != "1" && head[1] != "2"))
    return fail("not a W3D model file");
  const bool v1 = head[1] == "1";
  // No count may promise more lines than the file has.
  const long long most = static_cast<long long>(lines.size());
  long long nv = 0, nf = 0, nm = 0, nt = 0;
  if (!next(l)) return fail("no counts");
  auto w = Words(l);
  if (v1) {
    if (w.size() != 2 || !Int(w[0], 0, most, nv) || !Int(w[1], 0, most, nf)) return fail("bad counts");
    if (!next(l)) return fail("no materials");
    int k = 0;
    for (std::string_view c : Words(l)) {
      int colour = 0;
      if (!Int(c, 0, Colour_Max, colour)) return fail("bad material colour");
      // Version 1 lists colours without numbers; the position gives the number, starting at 1.
      model.materials.emplace_back(++k, colour);
    }
  } else {
    if (w.size() != 5 || w[0] != "counts" || !Int(w[1], 0, most, nv) || !Int(w[2], 0, most, nf) ||
        !Int(w[3], 0, most, nm) || !Int(w[4], 0, most, nt))
      return fail("bad counts");
    for (const char* key : {"background", "edge"}) {
      if (!next(l)) return fail(std::string("no ") + key);
      w = Words(l);
      int colour = 0;
      if (w.size() != 2 || w[0] != key || !Int(w[1], 0, Colour_Max, colour)) return fail(std::string("bad ") + key);
      (key[0] == 'b' ? model.background : model.edge) = colour;
    }
    for (long long k = 0; k < nm; ++k) {
      if (!next(l)) return fail("missing material");
      w = Words(l);
      int n = 0, colour = 0;
      if (w.size() != 3 || w[0] != "material" || !Int(w[1], 1, 1000000, n) || !Int(w[2], 0, Colour_Max, colour))
        return fail("bad material");
      // Material_Colour takes the first match, so a second definition would be silently ignored if
      // it were let through.
      for (const auto& [number, c] : model.materials)
        if (number == n) return fail("material defined twice");
      model.materials.emplace_back(n, colour);
    }
  }
  model.vertices.reserve(static_cast<std::size_t>(nv));
  for (long long k = 0; k < nv; ++k) {
    if (!next(l)) return fail("missing vertex");
    w = Words(l);
    if (!v1) {
      if (w.empty() || w[0] != "v") return fail("bad vertex");
      // Dropping the tag leaves three numbers in both versions, so one check serves both.
      w.erase(w.begin());
    }
    std::array<float, 3> p{};
    if (w.size() != 3 || !Real(w[0], p[0]) || !Real(w[1], p[1]) || !Real(w[2], p[2])) return fail("bad vertex");
    model.vertices.push_back(p);
  }
  model.facets.reserve(static_cast<std::size_t>(nf));
  for (long long k = 0; k < nf; ++k) {
    if (!next(l)) return fail("missing facet");
    w = Words(l);
    int mat = 0, count = 4;
    std::size_t first = 1;
    if (v1) {
      if (w.size() != 5 || !Int(w[0], 1, 1000000, mat)) return fail("bad facet");
    } else {
      // The declared count must match the words present: "f 1 3 1 2 3" has 3 + 3 words, while "f 1
      // 4 1 2 3" is refused.
      if (w.size() < 3 || w[0] != "f" || !Int(w[1], 1, 1000000, mat) || !Int(w[2], 3, Max_Facet_Vertices, count) ||
          w.size() != static_cast<std::size_t>(count) + 3)
        return fail("bad facet");
      first = 3;
    }
    std::vector<int> face;
    for (std::size_t i = first; i < w.size(); ++i) {
      int v = 0;
      if (!Int(w[i], 1, nv, v)) return fail("facet vertex out of range");
      face.push_back(v);
    }
    // Version 1 has four numbers per facet and writes a triangle as a closed outline: "1 1 2 3 1"
    // becomes material 1 with corners 1, 2, 3.
    if (v1 && face.back() == face.front()) face.pop_back();
    model.facets.push_back(std::move(face));
    model.facet_material.push_back(mat);
  }
  for (long long k = 0; k < nt; ++k) {
    if (!next(l)) return fail("missing text");
    std::string_view rest;
    // Splits off the nine fixed fields and leaves the label whole, with its leading blanks. In
    // version 1 the count of texts stays 0 and this loop does not run.
    w = Words(l, 9, &rest);
    W3d_Text t;
    if (w.size() != 9 || w[0] != "t" || !Int(w[1], 1, 1000000, t.material) || !Real(w[2], t.at[0]) ||
        !Real(w[3], t.at[1]) || !Real(w[4], t.at[2]) || !Real(w[5], t.height) || !Real(w[6], t.turn) ||
        !Real(w[7], t.tilt) || !Int(w[8], 0, 2, t.justify))
      return fail("bad text");
    t.text = std::string(rest);
    model.texts.push_back(std::move(t));
  }
  if (!v1) {
    // The end line shows that the file was not cut short after its last entry.
    if (!next(l) || Words(l).size() != 1 || Words(l)[0] != "end") return fail("no end line");
  }
  if (next(l)) return fail("text after the model");
  model.room_vertices = static_cast<int>(model.vertices.size());
  model.room_facets = static_cast<int>(model.facets.size());
  message.clear();
  return true;
}

// Binary mode passes the bytes on unchanged; the parser itself removes a carriage return at the
// end of a line. A file that cannot be opened also leaves the model empty, as a parse fault does.
bool W3dLoad(std::string_view file, W3d_Model& model, std::string& message) {
  std::ifstream f{std::string(file), std::ios::binary};
  if (!f) {
    model = W3d_Model{};
    message = "the model file cannot be read: " + std::string(file);
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return W3d_Parse(ss.str(), model, message);
}

}  // namespace kit
