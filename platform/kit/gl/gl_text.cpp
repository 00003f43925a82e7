/*
 * Draws text as solid letters in immediate-mode GL, from the outlines of a font file. WglTextFont
 * has to succeed first: it loads the face and sets the scale that all later calls share. For each
 * character WglTextString has FreeType walk the outline into straight-sided contours, fills them
 * once in front and once behind through the GLU tessellator, and joins the two faces with side
 * walls. Wgl_Text_Advance measures the same text without drawing. The GL calls go to the context
 * that is current, which the caller must provide.
 */
#include "platform/kit/gl/gl_text.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <vector>

namespace kit {
namespace {

using Point = std::array<double, 2>;
using Contour = std::vector<Point>;

// A face that is not null is the sign that text can be drawn; library and face are kept for the
// life of the process once loaded.
struct Text_State {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string file, message;
  double depth = 0.1;
  double scale = 1;   // font units to drawing units
};
Text_State& T() {
  static Text_State t;
  return t;
}

// Outline flattening: every curve becomes a few straight pieces.
struct Outline_Builder {
  // Points are kept in font units; the scale is applied only when vertices are sent.
  std::vector<Contour> contours;
  Point last{};
  static Point P(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }
  // Begins a new contour at the given point. Like the other callbacks it returns 0, as any other
  // value makes FreeType stop the walk.
  static int Move(const FT_Vector* to, void* u) {
    auto* b = static_cast<Outline_Builder*>(u);
    b->contours.emplace_back();
    b->last = P(to);
    b->contours.back().push_back(b->last);
    return 0;
  }
  static int Line(const FT_Vector* to, void* u) {
    auto* b = static_cast<Outline_Builder*>(u);
    if (b->contours.empty()) b->contours.emplace_back();
    b->last = P(to);
    b->contours.back().push_back(b->last);
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* b = static_cast<Outline_Builder*>(u);
    if (b->contours.empty()) b->contours.emplace_back();
    const Point p0 = b->last, p1 = P(c), p2 = P(to);
    // Starts at 1 because the start point is already in the contour. From (0,0) with control point
    // (8,8) to (16,0), step 3 has t = 0.5 and gives (8,4); step 6 gives the end point exactly.
    for (int i = 1; i <= 6; ++i) {
      const double t = i / 6.0, s = 1 - t;
      b->contours.back().push_back({s * s * p0[0] + 2 * s * t * p1[0] + t * t * p2[0],
                                    s * s * p0[1] + 2 * s * t * p1[1] + t * t * p2[1]});
    }
    b->last = p2;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* b = static_cast<Outline_Builder*>(u);
    if (b->contours.empty()) b->contours.emplace_back();
    const Point p0 = b->last, p1 = P(c1), p2 = P(c2), p3 = P(to);
    // The same scheme with eight pieces, as a cubic can bend twice.
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0, s = 1 - t;
      b->contours.back().push_back(
          {s * s * s * p0[0] + 3 * s * s * t * p1[0] + 3 * s * t * t * p2[0] + t * t * t * p3[0],
           s * s * s * p0[1] + 3 * s * s * t * p1[1] + 3 * s * t * t * p2[1] + t * t * t * p3[1]});
    }
    b->last = p3;
    return 0;
  }
};

// Vertices handed to the tessellator must live until the polygon ends.
std::deque<std::array<GLdouble, 3>>& Tess_Vertices() {
  // A deque keeps its elements in place when it grows at the end, so the pointers given to GLU
  // stay valid; a vector could move them.
  static std::deque<std::array<GLdouble, 3>> v;
  return v;
}

// The tessellator's output goes straight to GL, so Fill must not be called between glBegin and
// glEnd.
void GLAPIENTRY Tess_Begin(GLenum type) { glBegin(type); }
void GLAPIENTRY Tess_Vertex(void* v) { glVertex3dv(static_cast<const GLdouble*>(v)); }
void GLAPIENTRY Tess_End() { glEnd(); }
void GLAPIENTRY Tess_Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out) {
  // Called where contours cross and a new vertex is needed. It is stored with the others, so that
  // it too lives until the polygon ends; the weights are not needed because a vertex holds only
  // its position.
  Tess_Vertices().push_back({coords[0], coords[1], coords[2]});
  *out = Tess_Vertices().back().data();
}
void GLAPIENTRY Tess_Error(GLenum) {}

// Draws one flat face of a letter at height z; nz is 1 for the front and -1 for the back.
void Fill(const std::vector<Contour>& contours, double z, double scale, double nz) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  using Cb = void(GLAPIENTRY*)();
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Cb>(Tess_Begin));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Cb>(Tess_Vertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Cb>(Tess_End));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<Cb>(Tess_Combine));
  gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<Cb>(Tess_Error));
  // With the nonzero rule, contours running the opposite way cut holes, as in an O, while
  // overlapping parts that run the same way stay filled.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  // Gives the plane and the orientation, so that the triangles of the back face are wound the
  // other way from those of the front.
  gluTessNormal(tess, 0, 0, nz);
  glNormal3d(0, 0, nz);
  Tess_Vertices().clear();
  gluTessBeginPolygon(tess, nullptr);
  for (const Contour& c : contours) {
    // Fewer than three points enclose no area.
    if (c.size() < 3) continue;
    gluTessBeginContour(tess);
    for (const Point& p : c) {
      Tess_Vertices().push_back({p[0] * scale, p[1] * scale, z});
      // The same address serves as the coordinates to tessellate and as the data handed back to
      // Tess_Vertex.
      gluTessVertex(tess, Tess_Vertices().back().data(), Tess_Vertices().back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  // Cleared only after the polygon has ended, when GLU no longer holds the pointers.
  Tess_Vertices().clear();
}

// Sends one quad for each edge, from the front face at 0 to the back face at -depth.
void Walls(const std::vector<Contour>& contours, double depth, double scale) {
  glBegin(GL_QUADS);
  for (const Contour& c : contours)
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Point& a = c[i];
      // The remainder joins the last point to the first, so contours must not repeat their first
      // point at the end.
      const Point& b = c[(i + 1) % c.size()];
      const double dx = b[0] - a[0], dy = b[1] - a[1], n = std::hypot(dx, dy);
      // Two equal neighbours have no direction, and the normal would divide by zero. An edge of
      // (3,4) has n = 5 and the normal (0.8, -0.6, 0).
      if (n <= 0) continue;
      glNormal3d(dy / n, -dx / n, 0);
      glVertex3d(a[0] * scale, a[1] * scale, 0);
      glVertex3d(b[0] * scale, b[1] * scale, 0);
      glVertex3d(b[0] * scale, b[1] * scale, -depth);
      glVertex3d(a[0] * scale, a[1] * scale, -depth);
    }
  glEnd();
}

std::vector<std::string> Font_Candidates() {
  std::vector<std::string> c;
  // The font named in the environment comes first; an empty value counts as not set.
  if (const char* f = std::getenv("RVS_KIT_FONT"); f && *f) c.emplace_back(f);
  for (const char* f : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    c.emplace_back(f);
  return c;
}

}  // namespace

bool WglTextFont(int family, double depth) {
  (void)family;
  Text_State& t = T();
  // Set before the early return, so a later call can change the depth while the loaded face stays.
  t.depth = depth;
  t.message.clear();
  if (t.face) return true;
  // The library survives a failed font search, so another call only repeats the search.
  if (!t.library && FT_Init_FreeType(&t.library) != 0) {
    t.library = nullptr;
    t.message = "the font library cannot start";
    return false;
  }
  for (const std::string& f : Font_Candidates()) {
    // With an error code the file test does not throw; a path that cannot be examined is passed
    // over.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f, ec)) continue;
    if (FT_New_Face(t.library, f.c_str(), 0, &t.face) != 0) {
      t.face = nullptr;
      continue;
    }
    // At 100 pixels to the em and 64 units to the pixel, an em is 6400 font units. The scale set
    // below turns that into 6400 * 0.4 / 4608, about 0.56 drawing units.
    if (FT_Set_Pixel_Sizes(t.face, 0, 100) != 0) {
      FT_Done_Face(t.face);
      t.face = nullptr;
      continue;
    }
    t.file = f;
    // Capital letters about 0.4 units high (0.72 of the em in a sans-serif font), the size
    // of a label beside an arrow of a few units.
    t.scale = 0.4 / (0.72 * 100 * 64);
    return true;
  }
  t.message = "no outline font found (Liberation Sans or DejaVu Sans, or RVS_KIT_FONT)";
  return false;
}

// Draws from the current origin along x and returns the width in drawing units, 0 without a font.
double WglTextString(std::string_view text) {
  Text_State& t = T();
  if (!t.face) return 0;
  double x = 0;
  FT_Outline_Funcs funcs{};
  funcs.move_to = Outline_Builder::Move;
  funcs.line_to = Outline_Builder::Line;
  funcs.conic_to = Outline_Builder::Conic;
  funcs.cubic_to = Outline_Builder::Cubic;
  // Each byte is one character code from 0 to 255; unsigned char keeps the upper half from turning
  // negative.
  for (unsigned char ch : text) {
    // Bitmaps are refused because only outlines can be made solid, and hinting is off so that
    // shapes and advances scale evenly. A glyph that fails to load is left out and takes no width.
    if (FT_Load_Char(t.face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot g = t.face->glyph;
    if (g->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    Outline_Builder b;
    if (FT_Outline_Decompose(&g->outline, &funcs, &b) != 0) continue;
    // A closing point equal to the first is removed, since Walls and the tessellator close the
    // contour themselves.
    for (Contour& c : b.contours)
      if (c.size() > 1 && c.front() == c.back()) c.pop_back();
    // Each letter is moved by the width so far, and the caller's matrix is restored after it.
    glPushMatrix();
    glTranslated(x, 0, 0);
    Fill(b.contours, 0, t.scale, 1);
    Fill(b.contours, -t.depth, t.scale, -1);
    Walls(b.contours, t.depth, t.scale);
    glPopMatrix();
    // The advance is in the same 1/64 pixel units as the outline, so one scale serves both.
    x += static_cast<double>(g->advance.x) * t.scale;
  }
  return x;
}

double Wgl_Text_Advance(std::string_view text) {
  Text_State& t = T();
  if (!t.face) return 0;
  double x = 0;
  for (unsigned char ch : text) {
    // The load flags and skip tests match those of WglTextString and must stay so, or measured and
    // drawn widths would differ.
    if (FT_Load_Char(t.face, ch, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
    if (t.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    x += static_cast<double>(t.face->glyph->advance.x) * t.scale;
  }
  return x;
}

const std::string& Wgl_Text_Message() { return T().message; }
const std::string& Wgl_Text_Font_File() { return T().file; }

}  // namespace kit
