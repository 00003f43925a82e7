/*
 * Draws the scene through two layers of OpenGL display lists: glyph lists of unit shapes, and
 * object lists that place, turn, scale and colour those glyphs. Render_Frame recompiles the object
 * lists when a scene flag is set or no atom list exists, then sets projection, lamp and view and
 * calls the lists. Object lists refer to glyphs by id, so rebuilding a glyph under its old id
 * changes the picture without recompiling the objects. The list ids, glyph parameters and view are
 * function-local statics shared by all the functions here, and the calls need a current GL
 * context.
 */
#include "tools/lumeno/scene_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "platform/kit/gl/gl_text.h"
#include "tools/lumeno/hull_drawing.h"
#include "tools/lumeno/scene.h"

namespace lumeno {
namespace {

// Ids of the display lists, where 0 means not built yet in this context. The first row holds the
// glyphs, the second the object lists, most of which call them. spheres keeps the count from the
// last atom compilation, so frames that compile nothing can still report it.
struct Gl_Lists {
  GLuint axis_arrow = 0, bond = 0, moment_arrow = 0, sphere = 0;
  GLuint cell = 0, axes = 0, atoms = 0, bonds = 0, mags = 0, polys = 0;
  int spheres = 0;
};
Gl_Lists& L() {
  static Gl_Lists l;
  return l;
}

// Allocates an id on first use and keeps it afterwards. glNewList on an existing id replaces its
// contents, so lists that call this id pick up the new shape the next time they run.
GLuint Reserve(GLuint& id) {
  if (id == 0) id = glGenLists(1);
  return id;
}

// The caller owns the quadric and must release it with gluDeleteQuadric. That may happen as soon
// as the list is compiled, because the list holds the generated vertices and not the quadric.
GLUquadric* New_Quadric() {
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  return q;
}

void Translate(const Vec3& v) { glTranslatef(v[0], v[1], v[2]); }

// The radius of the largest atom sphere drawn.
double Largest_Sphere() {
  // An atom's Radius is a factor on the sphere glyph, so the drawn size is the product: a Radius
  // of 2 with a glyph radius of 0.3 gives 0.6. Without visible atoms the result is 0.
  double r = 0;
  for (const auto& a : Scene().Atoms)
    if (!a.Hidden) r = std::max(r, static_cast<double>(a.Radius) * Glyphs().Sphere_Radius);
  return r;
}

// Turns the glyphs' +x axis to the direction held in angles[1] and angles[2], in degrees. GL
// applies the later call to the vertices first: the tilt about y, then the turn about z. With
// angles[2] = 90 the tilt takes +x to +z.
void Orient(const Vec3& angles) {
  glRotatef(angles[1], 0, 0, 1);
  glRotatef(-angles[2], 0, 1, 0);
}

// Rounds towards zero, so -0.5 becomes 0 and not -1. The cell loops over atoms, bonds, moments and
// polyhedra therefore start one below the truncated lower limit.
int Trunc(float v) { return static_cast<int>(std::trunc(v)); }

// A box of very many cells draws at most this many glyphs of a kind.
constexpr int Max_Drawn_Glyphs = 100000;

// Set by Init_GL_Scene and read while the axes list is compiled, so the choice between font and
// strokes is fixed in that list until it is compiled again.
bool& Text_Font_Ready() {
  static bool ready = false;
  return ready;
}

// Stroke letters for the crystal axes, in a unit square with the base line at 0.
void Draw_Letter(char c) {
  // Each letter begins as a line strip for its arc. For a and b the strip is ended and a separate
  // GL_LINES pair draws the stem, since a continued strip would join the arc to it. Any other
  // character gets the open arc of c.
  glBegin(GL_LINE_STRIP);
  const int n = 12;
  auto arc = [&](float cx, float cy, float r, float a0, float a1) {
    // Thirteen points make twelve segments, with both end angles included. For 0 to 360 degrees, i
    // = 3 lies at 90 and i = 12 falls on the start again, closing the ring.
    for (int i = 0; i <= n; ++i) {
      float a = (a0 + (a1 - a0) * static_cast<float>(i) / n) * 3.14159265f / 180.0f;
      glVertex3f(cx + r * std::cos(a), cy + r * std::sin(a), 0);
    }
  };
  if (c == 'a') {
    arc(0.3f, 0.3f, 0.3f, 0, 360);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0.6f, 0, 0);
    glVertex3f(0.6f, 0.6f, 0);
  } else if (c == 'b') {
    arc(0.3f, 0.3f, 0.3f, 0, 360);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 1, 0);
  } else {
    arc(0.3f, 0.3f, 0.3f, 45, 315);
  }
  glEnd();
}

void Draw_Arrow_Of(const Vec3& v_cart, float scale, const Colour4& colour) {
  const Vec3 a = Vector_To_Angles(v_cart);
  glPushMatrix();
  Orient(a);
  // Only the length is scaled, so long and short moments have equally thick arrows. A vector of
  // nearly no length is skipped, as it has no useful direction and would flatten the glyph; the
  // matrix is popped either way.
  if (a[0] > 0.0001f) {
    glScalef(a[0] * scale, 1, 1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glCallList(L().moment_arrow);
  }
  glPopMatrix();
}

void Compile_Cell_And_Axes() {
  const Scene_State& s = Scene();
  // Without a cell the old lists stay as they are; Render_Frame tests s.Cell before it calls them.
  if (!s.Cell) return;
  // The glyph has to exist before the glNewList calls below, because GL does not allow one list to
  // be compiled inside another. The atom, bond and moment compilers keep the same order.
  if (L().axis_arrow == 0) Build_Axis_Arrow_Glyph();
  const Vec3 O{0, 0, 0};
  auto P = [](float x, float y, float z) { return Frac_To_Cart_Point({x, y, z}); };
  const Vec3 a = P(1, 0, 0), b = P(0, 1, 0), c = P(0, 0, 1), ab = P(1, 1, 0), ac = P(1, 0, 1), bc = P(0, 1, 1),
             abc = P(1, 1, 1);
  // The two ends of each edge differ in one fractional coordinate, which gives the twelve edges of
  // the cell. The entries point at the local corners above, so the table must not outlive this
  // call.
  const Vec3* edges[12][2] = {{&O, &a},   {&O, &b},   {&O, &c},    {&a, &ab},   {&a, &ac},   {&b, &ab},
                              {&b, &bc},  {&c, &ac},  {&c, &bc},   {&ab, &abc}, {&ac, &abc}, {&bc, &abc}};
  glNewList(Reserve(L().cell), GL_COMPILE);
  glBegin(GL_LINES);
  for (auto& e : edges) {
    glVertex3fv(e[0]->data());
    glVertex3fv(e[1]->data());
  }
  glEnd();
  glEndList();

  static const Colour4 axis_colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const float L_ = s.Axes.Axes_Length;
  glNewList(Reserve(L().axes), GL_COMPILE);
  for (int x = 0; x < 3; ++x) {
    Vec3 e{0, 0, 0};
    e[static_cast<std::size_t>(x)] = L_;
    const Vec3 v = Moment_To_Cart_Vector(e);
    const Vec3 an = Vector_To_Angles(v);
    glPushMatrix();
    Orient(an);
    glScalef(an[0], 0.7f, 0.7f);
    // The arrow glyph spans -0.5 to 0.5 along x. This shift acts on the vertices before the
    // scaling above, so it moves the glyph to 0 to 1, and with an[0] = 2 the arrow then runs from
    // the origin to 2.
    glTranslatef(0.5f, 0, 0);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, axis_colours[x].data());
    glCallList(L().axis_arrow);
    glPopMatrix();
    // The letter at the end of the axis (the raw components: along the Cartesian axes), in
    // the 3D text of the kit, or drawn as strokes when no font can be read.
    glPushMatrix();
    Translate(e);
    if (x > 0) Orient(an);
    if (Text_Font_Ready()) {
      // Matte letters: their faces look at the lamp, a highlight would whiten them.
      glPushAttrib(GL_LIGHTING_BIT);
      // Material belongs to the lighting attributes, so the pop below gives the next axis arrow
      // its highlight and ambient colour back.
      const GLfloat none[4] = {0, 0, 0, 1};
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, axis_colours[x].data());
      glScalef(1.5f, 1.5f, 1.5f);
      kit::WglTextString(std::string(1, static_cast<char>('a' + x)));
      glPopAttrib();
    } else {
      glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT);
      // With lighting on, glColor would not set the colour of the strokes. The pop restores both
      // lighting and line width.
      glDisable(GL_LIGHTING);
      glColor3f(axis_colours[x][0], axis_colours[x][1], axis_colours[x][2]);
      glLineWidth(2.0f);
      glScalef(0.5f, 0.5f, 0.5f);
      Draw_Letter(static_cast<char>('a' + x));
      glPopAttrib();
    }
    glPopMatrix();
  }
  glEndList();
}

void Compile_Atoms() {
  const Scene_State& s = Scene();
  if (L().sphere == 0) Build_Sphere_Glyph();
  const auto& b = s.Box_Limits;
  int n = 0;
  glNewList(Reserve(L().atoms), GL_COMPILE);
  // Spheres are closed: their inner faces are never seen.
  glPushAttrib(GL_ENABLE_BIT);
  // The pushed enable bits end the culling with this list. The moment envelopes drawn later are
  // open surfaces that need both of their sides.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (const auto& a : s.Atoms) {
    if (a.Hidden) continue;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.Colour.data());
    auto sphere = [&](const Vec3& p) {
      // The loop over equivalent positions does not test the limit itself, so it is tested here
      // for every sphere.
      if (n >= Max_Drawn_Glyphs) return;
      glPushMatrix();
      Translate(Frac_To_Cart_Point(p));
      glScalef(a.Radius, a.Radius, a.Radius);
      glCallList(L().sphere);
      glPopMatrix();
      ++n;
    };
    // A molecule is not repeated over cells or cut by the box: each visible atom is drawn once, at
    // its first position.
    if (s.Molecule_Mode) {
      if (!a.Equiv_Positions.empty()) sphere(a.Equiv_Positions[0]);
      continue;
    }
    // The range is one cell wider than the truncated limits at both ends, and Is_Inside_Box makes
    // the real choice. With a lower limit of -0.5 the loop starts at cell -1, where an atom at 0.7
    // lands on -0.3.
    for (int i = Trunc(b[0]) - 1; i <= Trunc(b[1]) + 1 && n < Max_Drawn_Glyphs; ++i)
      for (int j = Trunc(b[2]) - 1; j <= Trunc(b[3]) + 1 && n < Max_Drawn_Glyphs; ++j)
        for (int k = Trunc(b[4]) - 1; k <= Trunc(b[5]) + 1 && n < Max_Drawn_Glyphs; ++k)
          for (const Vec3& e : a.Equiv_Positions) {
            const Vec3 p{e[0] + i, e[1] + j, e[2] + k};
            if (Is_Inside_Box(p)) sphere(p);
          }
  }
  glPopAttrib();
  glEndList();
  L().spheres = n;
}

void Compile_Bonds() {
  const Scene_State& s = Scene();
  if (L().bond == 0) Build_Bond_Glyph();
  const auto& b = s.Box_Limits;
  glNewList(Reserve(L().bonds), GL_COMPILE);
  int drawn = 0;
  for (const auto& bond_set : s.Bonds) {
    if (bond_set.Hidden) continue;
    for (const auto& bt : bond_set.Bonds)
      for (int lx = Trunc(b[0]) - 1; lx <= Trunc(b[1]) && drawn < Max_Drawn_Glyphs; ++lx)
        for (int ly = Trunc(b[2]) - 1; ly <= Trunc(b[3]) && drawn < Max_Drawn_Glyphs; ++ly)
          for (int lz = Trunc(b[4]) - 1; lz <= Trunc(b[5]) && drawn < Max_Drawn_Glyphs; ++lz)
            for (const auto& sg : bt.Segments) {
              const Vec3 p1{sg[0] + lx, sg[1] + ly, sg[2] + lz}, p2{sg[3] + lx, sg[4] + ly, sg[5] + lz};
              // A bond is drawn whole or not at all: both ends have to be inside the box.
              if (!Is_Inside_Box(p1) || !Is_Inside_Box(p2) || drawn >= Max_Drawn_Glyphs) continue;
              ++drawn;
              // Coinciding ends give no direction to turn the cylinder to.
              if (Vec_Norm({p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]}) <= 0) continue;
              const Vec3 P1 = Frac_To_Cart_Point(p1), P2 = Frac_To_Cart_Point(p2);
              const Vec3 M{(P1[0] + P2[0]) / 2, (P1[1] + P2[1]) / 2, (P1[2] + P2[2]) / 2};
              const Vec3 an = Vector_To_Angles({P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]});
              // Each half is the unit cylinder scaled to half the bond length, in the colour of
              // its own end. For ends at x = 0 and x = 2, the first half covers 0 to 1 from P1 and
              // the second 1 to 2 from M.
              for (int half = 0; half < 2; ++half) {
                glPushMatrix();
                Translate(half == 0 ? P1 : M);
                Orient(an);
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, (half == 0 ? bt.Colour1 : bt.Colour2).data());
                glScalef(0.5f * an[0], bond_set.Radius, bond_set.Radius);
                glCallList(L().bond);
                glPopMatrix();
              }
            }
  }
  glEndList();
}

// ik counts from 1. Zero or an index past the end gives the zero vector, so such a moment has
// phase 0 in every cell and repeats unchanged.
Vec3 Kvector_Of(int ik) {
  const auto& k = Scene().Model.Kvectors;
  if (ik >= 1 && ik <= static_cast<int>(k.size())) return k[static_cast<std::size_t>(ik) - 1];
  return {0, 0, 0};
}

void Compile_Mags() {
  const Scene_State& s = Scene();
  // Render_Frame calls this list in every frame, so an empty one is compiled to replace the arrows
  // of an earlier scene.
  if (s.Mags.empty()) {
    glNewList(Reserve(L().mags), GL_COMPILE);
    glEndList();
    return;
  }
  if (L().moment_arrow == 0) Build_Moment_Arrow_Glyph();
  const auto& b = s.Box_Limits;
  glNewList(Reserve(L().mags), GL_COMPILE);
  int drawn = 0;
  for (const auto& a : s.Mags) {
    if (a.Hidden) continue;
    for (std::size_t i = 0; i < a.Equiv_Positions.size(); ++i)
      for (int lx = Trunc(b[0]) - 1; lx <= Trunc(b[1]) + 1 && drawn < Max_Drawn_Glyphs; ++lx)
        for (int ly = Trunc(b[2]) - 1; ly <= Trunc(b[3]) + 1 && drawn < Max_Drawn_Glyphs; ++ly)
          for (int lz = Trunc(b[4]) - 1; lz <= Trunc(b[5]) + 1 && drawn < Max_Drawn_Glyphs; ++lz) {
            const Vec3& e = a.Equiv_Positions[i];
            const Vec3 p{e[0] + lx, e[1] + ly, e[2] + lz};
            if (!Is_Inside_Box(p)) continue;
            ++drawn;
            glPushMatrix();
            Translate(Frac_To_Cart_Point(p));
            // The phase of a moment in cell (lx, ly, lz), counted in periods. It uses the cell
            // indices and not the atom's position, which Moment_At gets through the index i. For k
            // = (0.5, 0, 0) it is 0.5 in cell lx = 1 and a full period, 1, in lx = 2.
            auto theta = [&](const Moment_Type& t) {
              const Vec3 k = Kvector_Of(t.Ik);
              return k[0] * lx + k[1] * ly + k[2] * lz;
            };
            if (!a.Grouped) {
              for (const auto& t : a.Moments)
                Draw_Arrow_Of(Moment_To_Cart_Vector(Moment_At(t, static_cast<int>(i), theta(t))), a.Scale, t.Colour);
            } else {
              // Grouped moments are added as components before the conversion to Cartesian axes
              // and give one arrow, in the colour of the first moment. White stands in for an
              // empty set, where front() must not be called.
              Vec3 v{};
              for (const auto& t : a.Moments) {
                const Vec3 m = Moment_At(t, static_cast<int>(i), theta(t));
                for (int j = 0; j < 3; ++j) v[j] += m[j];
              }
              const Colour4 c = a.Moments.empty() ? Colour4{1, 1, 1, 1} : a.Moments.front().Colour;
              Draw_Arrow_Of(Moment_To_Cart_Vector(v), a.Scale, c);
              if (a.Envelope) {
                // The surface swept by the summed moment over one period, at half scale.
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.Envelope_Colour.data());
                std::vector<Vec3> rim;
                // The 201 samples include both 0 and 1, so the last rim point closes the curve on
                // the first. The sample replaces theta, so the envelope has the same shape in
                // every cell while the arrow inside it follows the cell's phase.
                for (int j = 0; j <= 200; ++j) {
                  Vec3 w{};
                  for (const auto& t : a.Moments) {
                    const Vec3 m = Moment_At(t, static_cast<int>(i), static_cast<float>(j) / 200.0f);
                    for (int q = 0; q < 3; ++q) w[q] += m[q];
                  }
                  for (float& c2 : w) c2 *= 0.5f * a.Scale;
                  rim.push_back(Moment_To_Cart_Vector(w));
                }
                glBegin(GL_TRIANGLE_FAN);
                glVertex3f(0, 0, 0);
                for (const Vec3& r : rim) glVertex3fv(r.data());
                glEnd();
                if (a.Edge) {
                  glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT);
                  glDisable(GL_LIGHTING);
                  glLineWidth(a.Radius);
                  glColor4fv(a.Edge_Colour.data());
                  glBegin(GL_LINE_STRIP);
                  for (const Vec3& r : rim) glVertex3fv(r.data());
                  glEnd();
                  glPopAttrib();
                }
              }
            }
            glPopMatrix();
          }
  }
  glEndList();
}

void Compile_Polys() {
  const Scene_State& s = Scene();
  const auto& b = s.Box_Limits;
  glNewList(Reserve(L().polys), GL_COMPILE);
  int drawn = 0;
  for (const auto& poly_set : s.Polys) {
    if (poly_set.Hidden) continue;
    for (int i = Trunc(b[0]) - 1; i <= Trunc(b[1]) && drawn < Max_Drawn_Glyphs; ++i)
      for (int j = Trunc(b[2]) - 1; j <= Trunc(b[3]) && drawn < Max_Drawn_Glyphs; ++j)
        for (int k = Trunc(b[4]) - 1; k <= Trunc(b[5]) && drawn < Max_Drawn_Glyphs; ++k)
          for (const auto& p : poly_set.Polyhedra)
            for (std::size_t c = 0; c < p.Centres.size(); ++c) {
              // The centre alone decides whether a polyhedron is drawn; its corners may lie
              // outside the box. Hulls is read with the same index as Centres, so the two must run
              // in parallel.
              const Vec3 q{p.Centres[c][0] + i, p.Centres[c][1] + j, p.Centres[c][2] + k};
              if (!Is_Inside_Box(q)) continue;
              ++drawn;
              glPushMatrix();
              // The shift is by the cell only, without the centre, so the hull's vertices must
              // already be Cartesian positions belonging to cell 0.
              Translate(Frac_To_Cart_Point({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}));
              Draw_Hull(p.Hulls[c], p.Colour, p.Edge_Colour, p.Edge_Width);
              glPopMatrix();
            }
  }
  glEndList();
}

// Issues an arrow of total length 1 along +x, starting at offset, into the list the caller has
// open. With offset -0.5 and shaft_l 0.7 the shaft runs from -0.5 to 0.2 and the head from 0.2 to
// 0.5.
void Build_Arrow(double offset, double shaft_r, double shaft_l, double head_r, double back_r, int slices, int stacks) {
  GLUquadric* q = New_Quadric();
  glPushMatrix();
  glTranslatef(static_cast<float>(offset), 0, 0);
  glPushMatrix();
  // GLU builds cylinders along +z; this turns them to +x, the axis that Orient expects. The disks
  // take the inside orientation so that their normals point backwards, away from the tip.
  glRotatef(90, 0, 1, 0);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, back_r, slices, stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluCylinder(q, shaft_r, shaft_r, shaft_l, slices, stacks);
  glTranslatef(0, 0, static_cast<float>(shaft_l));
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, head_r, slices, stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluCylinder(q, head_r, 0.005, 1 - shaft_l, slices, stacks);
  glPopMatrix();
  glPopMatrix();
  gluDeleteQuadric(q);
}

}  // namespace

// Changing a value here has no effect on the picture until the matching Build function runs again.
Glyph_Parameters& Glyphs() {
  static Glyph_Parameters g;
  return g;
}

// The shape is fixed and takes nothing from Glyphs(), so quality changes do not rebuild it.
void Build_Axis_Arrow_Glyph() {
  glNewList(Reserve(L().axis_arrow), GL_COMPILE);
  Build_Arrow(-0.5, 0.07, 0.7, 0.27, 0.05, 15, 1);
  glEndList();
}

// The cylinder runs from 0 to 1 along x, unlike the centred axis arrow, so Compile_Bonds can place
// it by its starting point and scale x directly to a length.
void Build_Bond_Glyph() {
  const Glyph_Parameters& g = Glyphs();
  GLUquadric* q = New_Quadric();
  glNewList(Reserve(L().bond), GL_COMPILE);
  glPushMatrix();
  glRotatef(90, 0, 1, 0);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, g.Bond_Radius, g.Bond_Slices, g.Bond_Stacks);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluCylinder(q, g.Bond_Radius, g.Bond_Radius, 1.0, g.Bond_Slices, g.Bond_Stacks);
  glTranslatef(0, 0, 1);
  gluQuadricOrientation(q, GLU_INSIDE);
  gluDisk(q, 0, g.Bond_Radius, g.Bond_Slices, g.Bond_Stacks);
  glPopMatrix();
  glEndList();
  gluDeleteQuadric(q);
}

void Build_Moment_Arrow_Glyph() {
  const Glyph_Parameters& g = Glyphs();
  glNewList(Reserve(L().moment_arrow), GL_COMPILE);
  // Arrow_Offset is baked into the list, so a new offset shows after the next build of this glyph.
  Build_Arrow(Scene().Arrow_Offset, g.Arrow_Shaft_Radius, g.Arrow_Shaft_Length, g.Arrow_Head_Radius,
              g.Arrow_Shaft_Radius, g.Arrow_Slices, g.Arrow_Stacks);
  glEndList();
}

void Build_Sphere_Glyph() {
  const Glyph_Parameters& g = Glyphs();
  GLUquadric* q = New_Quadric();
  gluQuadricOrientation(q, GLU_OUTSIDE);
  glNewList(Reserve(L().sphere), GL_COMPILE);
  // One number serves as both slices and stacks, so the triangle count grows with its square.
  gluSphere(q, g.Sphere_Radius, g.Sphere_Slices, g.Sphere_Slices);
  glEndList();
  gluDeleteQuadric(q);
}

namespace {
void Rebuild_Shaped_Glyphs() {
  Build_Sphere_Glyph();
  Build_Moment_Arrow_Glyph();
  Build_Bond_Glyph();
}
}  // namespace

void Set_Full_Quality() {
  Glyph_Parameters& g = Glyphs();
  g.Sphere_Slices = g.Saved_Sphere_Slices;
  g.Bond_Slices = g.Saved_Bond_Slices;
  g.Bond_Stacks = g.Saved_Bond_Stacks;
  g.Arrow_Slices = g.Saved_Arrow_Slices;
  g.Arrow_Stacks = g.Saved_Arrow_Stacks;
  Rebuild_Shaped_Glyphs();
}

// The Saved_ values are left alone, which lets Set_Full_Quality bring back the chosen quality
// afterwards.
void Set_Coarse_Quality() {
  Glyph_Parameters& g = Glyphs();
  g.Arrow_Slices = 6;
  g.Arrow_Stacks = 1;
  // Two slices reduce the bond cylinder to a flat strip.
  g.Bond_Slices = 2;
  g.Bond_Stacks = 1;
  g.Sphere_Slices = 6;
  Rebuild_Shaped_Glyphs();
}

void Set_Glyph_Quality(int q) {
  // Values outside 6 to 60 are ignored and the old quality stays. An accepted value is also
  // written to the Saved_ fields, so it survives a change to coarse and back.
  if (q < 6 || q > 60) return;
  Glyph_Parameters& g = Glyphs();
  g.Sphere_Slices = g.Saved_Sphere_Slices = q;
  g.Bond_Slices = g.Saved_Bond_Slices = q;
  g.Arrow_Slices = g.Saved_Arrow_Slices = q;
  g.Bond_Stacks = g.Saved_Bond_Stacks;
  g.Arrow_Stacks = g.Saved_Arrow_Stacks;
  Rebuild_Shaped_Glyphs();
}

void Set_Arrow_Shaft_Radius(int p) {
  // The value is in hundredths of the glyph's unit length: 7 gives 0.07. Below 5 the call does
  // nothing.
  if (p < 5) return;
  Glyphs().Arrow_Shaft_Radius = static_cast<float>(p) / 100.0f;
  Build_Moment_Arrow_Glyph();
}

void Set_Arrow_Head_Radius(int p) {
  const float r = static_cast<float>(p) / 100.0f;
  // A head thinner than the shaft is refused: with a shaft of 0.10, a value of 8 changes nothing,
  // while 10 is accepted.
  if (p < 5 || Glyphs().Arrow_Shaft_Radius > r) return;
  Glyphs().Arrow_Head_Radius = r;
  Build_Moment_Arrow_Glyph();
}

void Set_Arrow_Head_Length(int p) {
  if (p < 5 || p > 95) return;
  // The head takes what the shaft leaves of the unit length, so a head of 30 is stored as a shaft
  // of 0.7. The limits 5 and 95 keep both parts from vanishing.
  Glyphs().Arrow_Shaft_Length = static_cast<float>(100 - p) / 100.0f;
  Build_Moment_Arrow_Glyph();
}

// ---- view
View_State& View() {
  static View_State v;
  return v;
}

void Reset_View_Matrix() { View().View_Matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

std::array<float, 16> Quaternion_To_Matrix(const Quaternion& q) {
  std::array<float, 16> m{};
  // Each unit vector is rotated, and its image becomes column c. A quarter turn about z takes x to
  // (0, 1, 0), which puts the 1 in m[1]. The translation entries stay 0.
  for (int c = 0; c < 3; ++c) {
    Vec3 e{0, 0, 0}, r{};
    e[static_cast<std::size_t>(c)] = 1;
    Rotate_By_Quaternion(r, q, e);
    for (int i = 0; i < 3; ++i) m[static_cast<std::size_t>(4 * c + i)] = r[i];
  }
  m[15] = 1;
  return m;
}

Quaternion Trackball_Rotation(const Vec3& p_start, const Vec3& p_current) {
  const float d = Vec_Norm({p_start[0] - p_current[0], p_start[1] - p_current[1], p_start[2] - p_current[2]});
  Vec3 c{}, u{};
  Vec_Cross(c, p_start, p_current);
  Vec_Unit(u, c);
  // Equal or parallel points give no rotation axis, so the step is the identity.
  if (Vec_Norm(c) == 0 || Vec_Norm(u) <= 1e-8f) return {1, 0, 0, 0};
  // h is half the rotation angle in radians, as a quaternion needs. The full angle is 112.5
  // degrees per unit of distance between the points: d = 1 gives h of about 0.98, or 56.25
  // degrees.
  const float h = d * 112.5f * 3.14159265358979f / 360.0f;
  return {std::cos(h), u[0] * std::sin(h), u[1] * std::sin(h), u[2] * std::sin(h)};
}

// ---- frames
void Init_GL_Scene() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // A new GL window starts unturned; a file opened afterwards brings its own view.
  Reset_View_Matrix();
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  // The glyphs are stretched with glScalef, which also changes their normals; without
  // renormalising, the lighting would vary with the size of each object.
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Text_Font_Ready() = kit::WglTextFont(102, 0.1);
}

// Clears the ids without deleting the lists, since they belong to the earlier context. The zero
// atoms id then makes the next Render_Frame compile everything, and the compilers rebuild the
// glyphs they need.
void Forget_GL_Lists() { L() = Gl_Lists{}; }

int Render_Frame() {
  Scene_State& s = Scene();
  View_State& v = View();
  if (s.Lists_Changed || s.Box_Changed || s.Cell_Changed || s.Symmetry_Changed || L().atoms == 0) {
    Compile_Cell_And_Axes();
    Compile_Atoms();
    Compile_Bonds();
    Compile_Mags();
    Compile_Polys();
  }
  const auto& bg = s.Background;
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glMaterialfv(GL_FRONT, GL_SPECULAR, v.Specular_Colour.data());
  glMateriali(GL_FRONT, GL_SHININESS, v.Shininess);
  // a square viewport of the longer side, centred on the shorter one whichever it is (a view
  // narrower than it is tall, as in a small window, has the box in its middle too)
  const int S = std::max(v.View_Width, v.View_Height);
  // For a 600 by 480 view S is 600 and the viewport starts 60 pixels below the window, so the
  // middle 480 rows are visible.
  glViewport(v.View_Translation[0] + (v.View_Width - S) / 2, v.View_Translation[1] + (v.View_Height - S) / 2, S, S);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The view holds the box turned any way, with the spheres at its surface, in the shorter
  // side of the window (the square viewport overhangs the longer one).
  const double aspect = static_cast<double>(std::max(1, std::min(v.View_Width, v.View_Height))) / std::max(1, S);
  // Dividing by aspect makes the shorter side hold the whole radius. At 600 by 480 aspect is 0.8,
  // so a radius of 8 gives sz = 10: the square spans 20 units and the visible height 16. The floor
  // of 1e-3 keeps glOrtho from getting an empty volume.
  const double sz = std::max(std::max(s.Box_Radius, 0.5 * s.Box_Size) + Largest_Sphere(), 1e-3) / aspect;
  const double z = v.View_Zoom;
  // A larger zoom value widens the volume and so shrinks the picture. The depth range is ten times
  // the half width, on both sides of the eye plane.
  glOrtho(-z * sz, z * sz, -z * sz, z * sz, -10 * z * sz, 10 * z * sz);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLfloat ambient[4] = {0.05f, 0.05f, 0.05f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, v.Lamp_Colour.data());
  // The position is transformed by the matrix current at this call. It is set while that is the
  // identity, so the lamp stays fixed to the viewer and does not turn with the box.
  glLightfv(GL_LIGHT0, GL_POSITION, v.Lamp_Position.data());
  const Vec3& c = s.Box_Centre;
  // Together with the three calls after the push, this maps a point p to View_Matrix * (p - c):
  // the scene turns about the box centre, which sits in the middle of the view.
  glTranslatef(-c[0], -c[1], -c[2]);
  glPushMatrix();
  glTranslatef(c[0], c[1], c[2]);
  glMultMatrixf(v.View_Matrix.data());
  glTranslatef(-c[0], -c[1], -c[2]);
  if (!s.Molecule_Mode && s.Cell) {
    if (!s.Cell->Hidden && L().cell) {
      glDisable(GL_LIGHTING);
      glLineWidth(s.Cell->Line_Width);
      glColor4fv(s.Cell->Cell_Colour.data());
      const auto& b = s.Box_Limits;
      if (s.Cell->Multiple) {
        int cells = 0;
        // Here only whole cells between the truncated limits are outlined: limits 0 and 2 give
        // cells 0 and 1. The same cell list is shifted for each.
        for (int i = Trunc(b[0]); i <= Trunc(b[1]) - 1 && cells < Max_Drawn_Glyphs; ++i)
          for (int j = Trunc(b[2]); j <= Trunc(b[3]) - 1 && cells < Max_Drawn_Glyphs; ++j)
            for (int k = Trunc(b[4]); k <= Trunc(b[5]) - 1 && cells < Max_Drawn_Glyphs; ++k, ++cells) {
              glPushMatrix();
              Translate(Frac_To_Cart_Point({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}));
              glCallList(L().cell);
              glPopMatrix();
            }
      } else {
        glCallList(L().cell);
      }
      glEnable(GL_LIGHTING);
    }
    if (!s.Axes.Hidden && L().axes) {
      glPushMatrix();
      Translate(Frac_To_Cart_Point(s.Axes.Origin));
      glCallList(L().axes);
      glPopMatrix();
    }
  }
  glCallList(L().atoms);
  glCallList(L().bonds);
  glCallList(L().mags);
  glCallList(L().polys);
  if (s.Marked_Point) {
    // The marked point: a line across the box along each axis, in the axis's colour, over
    // whatever stands in front of it.
    static const GLfloat colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::array<Vec3, 6> ends = Box_Cross_Lines(*s.Marked_Point, true, true, true);
    glDisable(GL_LIGHTING);
    // Without the depth test the lines cover what is already drawn, so this part must follow the
    // object lists.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (int a = 0; a < 3; ++a) {
      glColor3fv(colours[a]);
      for (int e = 0; e < 2; ++e) {
        // ends holds two points per axis, at 2a and 2a + 1: the line along the third axis uses
        // entries 4 and 5.
        const Vec3 q = Frac_To_Cart_Point(ends[static_cast<std::size_t>(2 * a + e)]);
        glVertex3f(q[0], q[1], q[2]);
      }
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
  }
  glPopMatrix();
  // Cleared after the lists were compiled from the current scene, so following frames reuse them
  // until a flag is set again.
  s.Symmetry_Changed = s.Box_Changed = s.Cell_Changed = s.Lists_Changed = false;
  return L().spheres;
}

}  // namespace lumeno
