// The 3D model handed to the kit's 3D layer (the window renders and saves it there).
#include "plot/images/model3d.h"

#ifdef GRAFEL_WITH_GL
#include "platform/kit/gl/w3d.h"
#endif
#include <algorithm>
#include <cmath>

namespace grafel {

#ifdef GRAFEL_WITH_GL
namespace {

// The profile of an axis rod of the given length: radius 0.005 with five rings of radius
// 0.025 and length 0.005 at the ends, the quarter points and the middle (20 points).
void Rod_Profile(float length, std::vector<float>& radius, std::vector<float>& along) {
  radius.clear();
  along.clear();
  constexpr float thin = 0.005f, ring = 0.025f, width = 0.005f;
  for (int q = 0; q <= 4; ++q) {
    const float c = length * static_cast<float>(q) / 4.0f;
    const float a = q == 0 ? 0.0f : q == 4 ? length - width : c - width / 2;
    for (auto [r, h] : {std::pair{thin, a}, {ring, a}, {ring, a + width}, {thin, a + width}}) {
      radius.push_back(r);
      along.push_back(h);
    }
  }
}

}  // namespace

bool Model3D_To_Kit(const Model3D& m, std::string& message) {
  (void)message;
  const int n = static_cast<int>(m.x.size());
  kit::W3dStart(3 * n, 9 * n, 30);
  kit::W3dVertices(m.x, m.y, m.z);
  kit::W3dEdgeColour(Edge_Colour);
  kit::W3dMaterialN(1);
  for (const auto& q : m.facets) kit::W3dFacet(q);
  for (int k = 0; k < 6; ++k) kit::W3dMaterial(k + 1, m.materials[static_cast<std::size_t>(k)]);
  if (m.x_labels.empty() || m.x.empty()) return true;
  // The axes beside the surface at the height of its lowest point: the scattering variable
  // along x in front of it, the patterns along z at its left, both read from the front left
  // where the view starts.
  const float sx = m.scale[0], sz = m.scale[2];
  const float base = *std::min_element(m.y.begin(), m.y.end());
  const float front = sz + 0.1f, left = -1.5f * sx - 0.1f;
  kit::W3dMaterialN(6);
  std::vector<float> radius, along;
  Rod_Profile(3.0f * sx, radius, along);
  kit::W3dRevolve(radius, along, 8, {-1.5f * sx, base, front}, {1, 0, 0});
  Rod_Profile(2.0f * sz, radius, along);
  kit::W3dRevolve(radius, along, 8, {left, base, -sz}, {0, 0, 1});
  constexpr float size = 0.15f;
  for (std::size_t q = 0; q < m.x_labels.size(); ++q) {
    const float x = -1.5f * sx + 3.0f * sx * static_cast<float>(q) / 4.0f;
    if (!m.x_labels[q].empty())
      kit::W3dText({.text = m.x_labels[q], .at = {x, base - 0.25f, front}, .height = size, .justify = 1});
  }
  if (!m.x_caption.empty())
    kit::W3dText({.text = m.x_caption, .at = {0, base - 0.5f, front}, .height = size, .justify = 1});
  for (std::size_t q = 0; q < m.y_labels.size(); ++q) {
    const float z = -sz + 2.0f * sz * static_cast<float>(q) / 4.0f;
    if (!m.y_labels[q].empty())
      kit::W3dText({.text = m.y_labels[q], .at = {left, base - 0.2f, z}, .height = 0.6f * size, .turn = -90, .justify = 1});
  }
  if (!m.y_caption.empty())
    kit::W3dText({.text = m.y_caption, .at = {left, base - 0.5f, 0}, .height = size, .turn = -90, .justify = 1});
  return true;
}

#endif

#ifndef GRAFEL_WITH_GL
bool Model3D_To_Kit(const Model3D&, std::string& message) {
  message = "OpenGL is not available in this build";
  return false;
}
#endif

}  // namespace grafel
