// The viewer's OpenGL drawing: the glyphs (sphere, bond cylinder, moment arrow, axis arrow)
// as display lists built with GLU quadrics, the display lists of the scene's objects
// (cell, axes, atoms, bonds, moments, polyhedra) compiled from the scene when one of its
// change flags is set, and one frame: projection, lamp, view and the calls of those lists.
// Issued into the current GL context (kit::WglSelect).
#pragma once

#include <array>

#include "tools/lumeno/vector_quaternion.h"

namespace lumeno {

// ---- glyph parameters
struct Glyph_Parameters {
  double Arrow_Shaft_Length = 0.7f, Sphere_Radius = 0.3f, Bond_Radius = 0.05f;
  double Arrow_Head_Radius = 0.27f, Arrow_Shaft_Radius = 0.07f;
  int Sphere_Slices = 20, Bond_Slices = 20, Bond_Stacks = 1, Arrow_Slices = 20, Arrow_Stacks = 1;
  int Saved_Sphere_Slices = 20, Saved_Bond_Slices = 20, Saved_Bond_Stacks = 1, Saved_Arrow_Slices = 20,
      Saved_Arrow_Stacks = 1;
};
Glyph_Parameters& Glyphs();
void Build_Axis_Arrow_Glyph();
void Build_Bond_Glyph();
void Build_Moment_Arrow_Glyph();
void Build_Sphere_Glyph();
void Set_Full_Quality();
void Set_Coarse_Quality();
void Set_Glyph_Quality(int q);
void Set_Arrow_Shaft_Radius(int percent);
void Set_Arrow_Head_Radius(int percent);
void Set_Arrow_Head_Length(int percent);

// ---- view state (the mouse changes it, the frame reads it)
struct View_State {
  std::array<int, 2> View_Translation{0, 0};
  float View_Zoom = 1.0f;
  int View_Width = 600, View_Height = 480;
  std::array<float, 16> View_Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // column-major
  std::array<float, 4> Lamp_Colour{0.9f, 0.9f, 0.9f, 1.0f};
  std::array<float, 4> Lamp_Position{0, 0, 50, 0};
  std::array<float, 4> Specular_Colour{1, 1, 1, 1};
  int Shininess = 80;
};
View_State& View();
void Reset_View_Matrix();
// The rotation of a unit quaternion as a column-major 4x4 matrix.
std::array<float, 16> Quaternion_To_Matrix(const Quaternion& q);
// One step of a trackball drag: the rotation from p_start to p_current.
Quaternion Trackball_Rotation(const Vec3& p_start, const Vec3& p_current);

// ---- frames
// Once per context: depth test, smooth shading, lighting, blending, normalisation.
void Init_GL_Scene();
// Draws one frame (recompiling the object lists first when the scene changed) and clears
// the scene's change flags. Returns the number of atom spheres drawn.
int Render_Frame();
// The display lists of the current context are forgotten (a new context was made).
void Forget_GL_Lists();

}  // namespace lumeno
