// The 3D model window of Grafel: all plotted patterns as one surface (scattering variable
// across, pattern axis in depth, intensity up), turned by the mouse and the animation timer,
// smoothed by a low-pass filter, rendered through the kit's OpenGL surface and saved as a
// model file.
#pragma once

#include <array>
#include <string>
#include <vector>


namespace grafel {

// The intensity grid: nx points per pattern (contiguous) x ny patterns.
struct Model3D_Grid {
  int nx = 0, ny = 0;
  std::vector<float> z;          // z(i, j) at [(j - 1) * nx + i - 1]
  std::vector<float> x_values;   // nx
  std::vector<float> y_values;   // ny
  std::string x_caption, y_caption;
};

struct Model3D_View {
  int render_method = 4;
  float elevation = 22.5f, rotation = -45.0f, distance = 20.0f;
  float light_elevation = 45.0f, light_rotation = 0.0f, light_distance = 12.0f;
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
  std::array<float, 3> observer{}, light{};
  float field_of_view = 15.0f;   // degrees, vertical
};

// Kept for the life of the program.
extern int Model_Colour, Edge_Colour;
extern float Animation_Step;

struct Model3D {
  std::vector<float> x, y, z;                   // vertices
  std::vector<std::array<int, 5>> facets;       // 1-based, first repeated to close
  std::vector<std::string> x_labels, y_labels;  // at the rings (blank: not written)
  std::string x_caption, y_caption;             // the axes' captions (40 and 30 characters)
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f}; // the scale factors it was built with
  std::array<int, 6> materials{};
};

// Gives the model to the kit's 3D layer as its current model: the vertices and facets in
// material 1, and, for a model with axis labels, the two axis rods (material 6) with their
// rings, the labels and the captions as 3D texts; the six materials; the edge colour.
// False with a message in a build without OpenGL.
bool Model3D_To_Kit(const Model3D& m, std::string& message);

// (d cos e sin r, d sin e, d cos e cos r).
std::array<float, 3> Calc_Position(float elevation, float rotation, float distance);
void Calc_Observer_Position(Model3D_View& v);
void Calc_Light_Position(Model3D_View& v);

// Mouse drag from (x0, y0) to (x, y) in a drawing area of the given width and height.
void Drag_Model3D(Model3D_View& v, float x0, float y0, float x, float y, float width, float height);
void Wheel_Model3D(Model3D_View& v, int button);   // 4 farther, 5 nearer
void Tick_Model3D(Model3D_View& v);

// The low-pass filter: columns then rows by five-point smoothing, in place.
void Smooth_Model3D_Grid(Model3D_Grid& g);

// False with a message when the grid cannot make a surface (fewer than two points or two
// patterns, or a flat intensity).
bool Build_Model3D(const Model3D_Grid& g, const Model3D_View& v, Model3D& m, std::string& message);

// The save name: "w3d" replaces the extension after the last "."; without "." it is added.
std::string Model3D_File_Name(const std::string& chosen);
// Scale factors accepted only all within 0.2 .. 5.0.
bool Set_Model3D_Scale(Model3D_View& v, const std::array<float, 3>& s);

}  // namespace grafel

namespace grafel {

// One menu command of the 3D model window on the view (render methods, animation, filter):
// what the window must do after it.
struct Model3D_Action {
  bool redraw = false, rebuild = false, smooth = false;
  bool timer_on = false, timer_off = false;
  bool leave = false;
  std::string info;   // an information box
};
Model3D_Action Model3D_Command(int id, Model3D_View& v);

}  // namespace grafel
