#include "tools/lumeno/atom_positions.h"

#include <cmath>

namespace lumeno {
namespace {

float Reduced(float x) {
  float r = x - std::floor(x);
  return r >= 1.0f ? 0.0f : r;
}

// The distance of two fractional points over the three axes, each difference taken to
// its nearest lattice image.
float Lattice_Distance(const gemlat::Vec3f& a, const gemlat::Vec3f& b) {
  float s = 0;
  for (int i = 0; i < 3; ++i) {
    float d = a[i] - b[i];
    s += std::fabs(d - std::nearbyint(d));
  }
  return s;
}

}  // namespace

std::vector<gemlat::Vec3f> Expand_Atom_Positions(const gemlat::Vec3f& position,
                                                 std::span<const gemlat::Sym_Oper_Type> ops,
                                                 bool molecule_mode) {
  std::vector<gemlat::Vec3f> out;
  if (molecule_mode) {
    out.push_back(position);
    return out;
  }
  // The images come from the reduced site itself; only the kept values are nudged off
  // zero, so that the nudge cannot split one site into several.
  gemlat::Vec3f r{Reduced(position[0]), Reduced(position[1]), Reduced(position[2])};
  std::vector<gemlat::Vec3f> sites{r};
  if (r[0] + r[1] + r[2] < 0.0001f)
    out.push_back({0.0001f, 0.0001f, 0.0001f});
  else
    out.push_back(r);
  for (std::size_t k = 1; k < ops.size(); ++k) {
    const auto& op = ops[k];
    gemlat::Vec3f q{};
    for (int i = 0; i < 3; ++i) {
      float v = op.Tr[i];
      for (int j = 0; j < 3; ++j) v += static_cast<float>(op.Rot[i][j]) * r[j];
      q[i] = Reduced(v);
    }
    bool duplicate = false;
    for (const auto& s : sites)
      if (Lattice_Distance(q, s) < 0.0002f) {
        duplicate = true;
        break;
      }
    if (duplicate) continue;
    sites.push_back(q);
    for (float& v : q) v = std::fmax(v, 0.0001f);
    out.push_back(q);
  }
  return out;
}

}  // namespace lumeno
