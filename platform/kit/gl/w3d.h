// The kit's 3D model layer: one current model of vertices, polygonal facets, numbered
// materials, surfaces of revolution and 3D texts, viewed from an observer towards the
// origin under one positional light, rendered by fixed-function OpenGL 1.x into the GL
// target selected with WglSelect (gl_target.h) or any current context, and saved as a
// `.w3d` text file.
//
// A program builds a model with W3dStart, W3dVertices, W3dMaterial / W3dMaterialN,
// W3dFacet, W3dRevolve and W3dText, then for each frame sets the observer and the light
// and calls W3dRender before WglSwapBuffers.
//
// Colours are r + 256 g + 65536 b (0..255 each). Vertex numbers are 1-based in the order
// the vertices were given, across every W3dVertices call of the model.
//
// Render methods: 0 wireframe (the facets' outlines in their material colours),
// 1 hidden lines (the facets filled with the background and outlined in the edge colour),
// 2 solid and unlit (material colours, outlined in the edge colour), 3 lit with flat
// shading (one normal per facet), 4 lit with Gouraud shading (vertex normals, the mean of
// the facets around each vertex), 5 Phong shading, drawn as 4 by this fixed-function layer.
//
// The `.w3d` file (version 2), a text file of lines, written whole (temporary file and
// rename):
//   W3D 2
//   counts <vertices> <facets> <materials> <texts>
//   background <colour>
//   edge <colour>
//   material <number> <colour>                 one line per material defined
//   v <x> <y> <z>                              one line per vertex, in order
//   f <material> <n> <i1> ... <in>             one line per facet, n from 3 to 64
//   t <material> <x> <y> <z> <height> <turn> <tilt> <justify> <text to the end of the line>
//   end
// Numbers are written with %.9g (floats round-trip); the text of a "t" line is what
// follows its eighth field and one blank. Readers skip blank lines and lines beginning with
// "#". Version 1 files ("W3D 1", then "<vertices> <facets>", a line of the colours of
// materials 1, 2, ..., the vertex lines "<x> <y> <z>" and the facet lines
// "<material> <i1> <i2> <i3> <i4>") are read as well.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct W3d_Text {
  std::string text;
  int material = 1;
  std::array<float, 3> at{};   // the anchor: the baseline's start, centre or end
  float height = 0.1f;         // capital height in model units
  float turn = 0;              // degrees about the vertical (y) axis; 0 reads along +x
  float tilt = 0;              // degrees about the text's own baseline, applied first
  int justify = 1;             // 0 left, 1 centre, 2 right (Justify_* of graphics.h)
};

struct W3d_Model {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::vector<int>> facets;    // 1-based vertex numbers
  std::vector<int> facet_material;         // per facet
  std::vector<std::pair<int, int>> materials;   // (number, colour), in the order defined
  std::vector<W3d_Text> texts;
  int room_vertices = 0, room_facets = 0;  // as started (grown when exceeded)
  int background = 192 + 256 * 192 + 65536 * 192;
  int edge = 0;
  int Material_Colour(int number) const;   // grey 128 for a material never defined
};

// ---- building the current model
// Starts a new, empty model with room for the given numbers of vertices and facets; option
// is kept for the callers' sake. The observer, the light, the background and the edge
// colour are kept.
void W3dStart(int max_vertices, int max_facets, int option = 0);
// Appends n vertices (the shortest of the three spans); returns the number of the first.
int W3dVertices(std::span<const float> x, std::span<const float> y, std::span<const float> z);
// Defines material number (1 ..) with its colour; W3dMaterialN makes a material the one of
// the facets, revolutions and texts that follow (material 1 at the start of a model).
void W3dMaterial(int number, int colour);
void W3dMaterialN(int number);
// One facet of 3 to 64 vertex numbers; a last number equal to the first (a closed outline)
// is dropped. False (nothing added, Err_Out_Of_Range) for a vertex that does not exist or
// a wrong count.
bool W3dFacet(std::span<const int> vertices);
// A surface of revolution: the profile points (radius, distance along the axis) turned in
// segments steps (3 .. 64) about the axis through origin in the direction axis; quadrilateral
// facets join neighbouring rings. False for fewer than two points, a zero axis or a
// segment count out of range.
bool W3dRevolve(std::span<const float> radius, std::span<const float> along, int segments,
                const std::array<float, 3>& origin, const std::array<float, 3>& axis);
// A 3D text in the current material (extruded outlines of the kit's font when rendered).
void W3dText(const W3d_Text& text);
// Colour of the outlines of render methods 1 and 2, and of the background of a frame.
void W3dEdgeColour(int colour);
void W3dBackground(int colour);

// ---- viewing
// The observer looks from its position at the origin, y up; the light is a point light.
// The field of view is the vertical opening of the perspective, in degrees (30 at start,
// held within 1 .. 120).
void W3dObserver(float x, float y, float z);
void W3dFieldOfView(float degrees);
void W3dLight(float x, float y, float z);
// Draws the current model (clearing the frame) into the current GL context at its
// viewport. False without a context or a model (nothing drawn).
bool W3dRender(int method);

// ---- queries and files
// 1 vertices, 2 facets, 3 room for vertices, 4 room for facets, 5 texts, 6 materials.
enum : int { W3d_Vertices = 1, W3d_Facets = 2, W3d_Max_Vertices = 3, W3d_Max_Facets = 4, W3d_Texts = 5,
             W3d_Materials = 6 };
int W3dInfo(int what);
const W3d_Model& W3d_Current();
// Writes the current model as a version 2 file; false (Err_File, the old file untouched)
// when it cannot be written.
bool W3dSave(std::string_view file);
// The text of a version 2 file of a model.
std::string W3d_Text_Of(const W3d_Model& model);
// Reads a version 1 or 2 file into model; false with a message naming the line for
// anything else (model is then empty).
bool W3d_Parse(std::string_view text, W3d_Model& model, std::string& message);
bool W3dLoad(std::string_view file, W3d_Model& model, std::string& message);
const std::string& W3d_Message();

}  // namespace kit
