// The isosurface view of the plot window: the map cut at a level in sigma units, its
// polygons in Cartesian coordinates centred and painted by depth, turned and zoomed with
// the mouse, with the structure nodes and links of the job's .enl file drawn with it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"
#include "tools/ondara/section_sampling.h"

namespace ondara {

inline constexpr int kIso_Capacity = 500000;

struct Iso_State {
  float Iso_Sigma_Level = 1.5f;
  gemlat::Matrix<float> Iso_Points;   // 4 x capacity: x, y, z, group code
  int Iso_Npoints = 0;
  bool Iso_Cut = false;               // the surface needed more points than the capacity
  V3 Iso_Centre{};
  std::array<float, 6> Iso_Box{};
  bool Iso_Ready = false;
  std::array<float, 4> Iso_Window{0, 1, 0, 1};   // x min, x max, y min, y max
  std::array<V3, 3> Iso_Axes{V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
};
Iso_State& Iso();

// The structure nodes and links of the .enl file.
struct Structure_Nodes {
  int Nnodes = 0;
  std::vector<int> Atom;                 // atom number of each node (1-based)
  std::vector<std::vector<int>> Links;   // linked node numbers (1-based), at most 10
  std::vector<V3> Node_Frac, Node_Cart;
  V3 Node_Centre{};
  bool Show_Structure = false;
};
Structure_Nodes& Nodes();

// The nodes of the lines of an .enl file: the first line a comment, then one node per
// line (atom number, operator number, link count, linked nodes). False with a message for
// a file that names an atom, operator or node that does not exist, has more than ten
// links on a line or is not one comment line followed by node lines; a file of fewer
// than two lines gives false with an empty message (nothing to read).
bool Parse_Bond_File(const std::vector<std::string>& lines, const gemlat::Atom_List_Type& atoms,
                     const gemlat::Space_Group_Type& spg, Structure_Nodes& out, std::string& message);
// Reads Code_Name.enl of the working directory into Nodes(); a missing or short file
// leaves them as they were, a faulty one is refused with its message.
void Read_Bond_File(const std::string& file);
// Node_Cart from Node_Frac, centred on their mean.
void Centre_Structure_View();
void Rotate_Structure_View();

// The surface at the current level over the whole cell or inside Iso_Box; false when it
// was cut at the capacity (the groups found so far are kept).
bool Compute_Surface(bool in_box);
// Iso_Window from the extent of the points (with a margin of a fifth on each side or none).
void Fit_Window(bool margin);
// Paints the surface (and the structure) into the bitmap and shows it in the window.
void Draw_Isosurface(int bitmap);
// A mouse drag of (dx, dy) pixels with button 1 (turn) or 3 (turn about the view axis, zoom)
// in a window of w x h pixels.
void Iso_Drag(int button, int dx, int dy, int w, int h);

}  // namespace ondara
