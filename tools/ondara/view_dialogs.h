// The dialogs of the plot window that change what is shown: the box of the map, the sum of
// layers, the plane through three points, and the colours and line types of the levels.
#pragma once

#include <array>
#include <string>

#include "tools/ondara/section_sampling.h"

namespace ondara {

// The depth ranges summed for From and To of the Adding Layers dialog: From and To as
// kept (normalised), one or two ranges, or false with the message of a sum that cannot
// be made.
struct Layer_Sum {
  float From = 0, To = 0;
  int Nranges = 1;
  std::array<std::array<float, 2>, 2> Range{};
};
bool Layer_Ranges(float from, float to, Layer_Sum& sum, std::string& message);

// The plane through three fractional points seen over a window of the given radius: its
// frame angles, window, depth and normal, and the points rewritten. False with the
// information message when the points need no plane or define none.
struct Plane_Choice {
  Plane_State Plane;
  V3 Normal{};
  std::array<std::string, 3> Text{};
};
bool Plane_From_Points(const gemlat::Cell_Type& cell, const std::array<V3, 3>& points, float radius, Plane_Choice& out,
                       std::string& message);
// The three numbers of a point field, or (0, 0, 0) unless it holds exactly three.
V3 Point_From_Text(const std::string& text);

void Register_View_Dialogs();
// The commands (they end with a redraw through the callback unless told otherwise).
void Define_Map_Limits(void (*redraw)());
void Add_Map_Layers(void (*redraw)());
void Define_Plane(void (*redraw)());
// Dialog 112: the colour set of the levels; -1 when the user set changed, else the set.
int Choose_Level_Colours();
// Dialog 117: widths and line types per level.
void Choose_Level_Types();

}  // namespace ondara
