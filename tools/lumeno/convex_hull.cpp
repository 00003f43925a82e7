#include "tools/lumeno/convex_hull.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace lumeno {

bool Hull_Error = false;
std::string Hull_Message = [] {
  std::string m = "No error in chull3D";
  m.resize(120, ' ');
  return m;
}();

namespace {

void Fail(const std::string& text) {
  Hull_Error = true;
  Hull_Message = text;
  Hull_Message.resize(120, ' ');
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// a.(b x c) with a, b, c the corners less p: negative when p is outside a counter-clockwise face.
// Accumulated in double so that a point on the plane of a face gives 0 or a tiny value
// of either sign, not a rounding of the float products.
double Volume(const Vec3& c1, const Vec3& c2, const Vec3& c3, const Vec3& p) {
  const double ax = c1[0] - p[0], ay = c1[1] - p[1], az = c1[2] - p[2];
  const double bx = c2[0] - p[0], by = c2[1] - p[1], bz = c2[2] - p[2];
  const double cx = c3[0] - p[0], cy = c3[1] - p[1], cz = c3[2] - p[2];
  return ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
}

Vec3 Face_Normal(const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 n;
  Vec_Cross(n, Sub(b, a), Sub(c, b));
  return n;
}

struct Face {
  std::array<int, 3> v;
  bool alive = true;
};

// The edges to draw: between two faces whose unit normals differ by more than 0.01.
void Hull_Edges(const std::vector<Vec3>& p, const std::vector<Face>& faces, Hull_Drawing& out) {
  std::map<std::pair<int, int>, std::vector<Vec3>> sides;
  std::vector<std::pair<int, int>> order;
  for (const Face& f : faces) {
    if (!f.alive) continue;
    Vec3 u;
    Vec_Unit(u, Face_Normal(p[f.v[0]], p[f.v[1]], p[f.v[2]]));
    for (int e = 0; e < 3; ++e) {
      std::pair<int, int> key = std::minmax(f.v[e], f.v[(e + 1) % 3]);
      auto& list = sides[key];
      if (list.empty()) order.push_back(key);
      list.push_back(u);
    }
  }
  for (const auto& key : order) {
    const auto& n = sides[key];
    if (n.size() != 2) continue;
    const bool fold = std::fabs(n[0][0] - n[1][0]) > 0.01f || std::fabs(n[0][1] - n[1][1]) > 0.01f ||
                      std::fabs(n[0][2] - n[1][2]) > 0.01f;
    if (fold) out.Edges.push_back({p[key.first], p[key.second]});
  }
}

// The convex polygon of a flat set, in the plane of (p1, p2, p3) with normal nrm.
void Planar_Hull(const std::vector<Vec3>& p, const Vec3& nrm, bool edge, Hull_Drawing& out) {
  Vec3 u, w, nu;
  Vec_Unit(nu, nrm);
  // An in-plane axis: the longest of the directions from the first point.
  Vec3 far = {0, 0, 0};
  for (const Vec3& q : p) {
    const Vec3 d = Sub(q, p[0]);
    if (Vec_Norm(d) > Vec_Norm(far)) far = d;
  }
  Vec_Unit(u, far);
  Vec_Cross(w, nu, u);
  struct P2 {
    double x, y;
    int i;
  };
  std::vector<P2> q;
  for (int i = 0; i < static_cast<int>(p.size()); ++i) {
    const Vec3 d = Sub(p[i], p[0]);
    q.push_back({Vec_Dot(d, u), Vec_Dot(d, w), i});
  }
  std::sort(q.begin(), q.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<P2> h(2 * q.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], q[i]) <= 1.0e-9) --k;
    h[k++] = q[i];
  }
  for (std::size_t i = q.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], q[i]) <= 1.0e-9) --k;
    h[k++] = q[i];
  }
  h.resize(k > 1 ? k - 1 : k);   // counter-clockwise about nu, the first point not repeated
  out.Planar = true;
  for (std::size_t i = 1; i + 1 < h.size(); ++i) {
    const Vec3 &a = p[h[0].i], &b = p[h[i].i], &c = p[h[i + 1].i];
    out.Triangles.push_back({a, b, c});
    out.Normals.push_back(Face_Normal(a, b, c));
    out.Triangles.push_back({c, b, a});
    out.Normals.push_back(Face_Normal(c, b, a));
  }
  if (edge)
    for (std::size_t i = 0; i < h.size(); ++i) out.Edges.push_back({p[h[i].i], p[h[(i + 1) % h.size()].i]});
}

}  // namespace

void chull3D(int m, std::span<const float> points, bool edge, Hull_Drawing& out) {
  out = Hull_Drawing{};
  if (m != 3) return Fail(" Points not of dimension 3");
  Hull_Error = false;
  const int n = static_cast<int>(points.size() / 3);
  if (n <= 3) return Fail(" At least 4 points are required for 3D convex Hull");
  std::vector<Vec3> p(n);
  for (int i = 0; i < n; ++i) p[i] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};

  // The first cyclic triple that is not collinear (absolute test on the cross product).
  int i1 = -1;
  for (int i = 0; i < n && i1 < 0; ++i) {
    Vec3 c;
    Vec_Cross(c, Sub(p[(i + 1) % n], p[i]), Sub(p[(i + 2) % n], p[i]));
    if (std::fabs(c[0]) >= 1.0e-4f || std::fabs(c[1]) >= 1.0e-4f || std::fabs(c[2]) >= 1.0e-4f) i1 = i;
  }
  if (i1 < 0) return Fail("All points are collinear.");
  const int i2 = (i1 + 1) % n, i3 = (i1 + 2) % n;
  int i4 = -1;
  for (int k = 3; k < n + 3 && i4 < 0; ++k) {
    const int c = (i1 + k) % n;
    if (c == i1 || c == i2 || c == i3) continue;
    if (std::fabs(Volume(p[i1], p[i2], p[i3], p[c])) > 1.0e-5) i4 = c;
  }
  if (i4 < 0) {
    Fail("The Hull is coplanar.");
    return Planar_Hull(p, Face_Normal(p[i1], p[i2], p[i3]), edge, out);
  }
  std::vector<Face> faces;
  std::array<int, 3> base = {i1, i2, i3};
  if (Volume(p[i1], p[i2], p[i3], p[i4]) < 0) base = {i1, i3, i2};
  faces.push_back({base});
  for (int e = 0; e < 3; ++e) faces.push_back({{base[(e + 1) % 3], base[e], i4}});

  // A point sees a face when it lies outside its plane by more than a millionth of the
  // set's extent: points that differ from a plane by rounding alone (the images of one
  // site, bonds found twice) are on it. Seen by a strict test, such points make faces that
  // overlap, and the horizon of a later point then grows without end.
  double extent = 0;
  for (const Vec3& q : p)
    for (int a = 0; a < 3; ++a) extent = std::max(extent, std::fabs(static_cast<double>(q[a]) - p[0][a]));
  const double tolerance = 1.0e-6 * extent * extent * extent;
  std::vector<char> used(n, 0);
  used[i1] = used[i2] = used[i3] = used[i4] = 1;
  std::size_t alive = faces.size();
  for (int k = 1; k <= n; ++k) {
    const int q = (i4 + k) % n;
    if (used[q]) continue;
    used[q] = 1;
    std::vector<char> seen(faces.size(), 0);
    bool any = false;
    for (std::size_t f = 0; f < faces.size(); ++f)
      if (faces[f].alive && Volume(p[faces[f].v[0]], p[faces[f].v[1]], p[faces[f].v[2]], p[q]) < -tolerance) {
        seen[f] = 1;
        any = true;
      }
    if (!any) continue;   // inside the hull or on it
    // Horizon: edges of seen faces whose other side is not seen.
    std::map<std::pair<int, int>, int> directed;   // edge (a, b) -> face
    for (std::size_t f = 0; f < faces.size(); ++f)
      if (faces[f].alive)
        for (int e = 0; e < 3; ++e) directed[{faces[f].v[e], faces[f].v[(e + 1) % 3]}] = static_cast<int>(f);
    std::vector<std::pair<int, int>> horizon;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      if (!faces[f].alive || !seen[f]) continue;
      for (int e = 0; e < 3; ++e) {
        const int a = faces[f].v[e], b = faces[f].v[(e + 1) % 3];
        auto it = directed.find({b, a});
        if (it == directed.end() || !seen[it->second]) horizon.push_back({a, b});
      }
    }
    for (std::size_t f = 0; f < seen.size(); ++f)
      if (seen[f]) {
        faces[f].alive = false;
        --alive;
      }
    for (const auto& [a, b] : horizon) faces.push_back({{a, b, q}});
    alive += horizon.size();
    // A convex hull of n points has at most 2n - 4 faces: more is a hull gone wrong.
    if (alive > 2 * static_cast<std::size_t>(n)) {
      out = Hull_Drawing{};
      return Fail("The Hull cannot be built from these points.");
    }
  }
  for (const Face& f : faces) {
    if (!f.alive) continue;
    const Vec3 &a = p[f.v[0]], &b = p[f.v[1]], &c = p[f.v[2]];
    out.Triangles.push_back({a, b, c});
    out.Normals.push_back(Face_Normal(a, b, c));
  }
  if (edge) Hull_Edges(p, faces, out);
}

}  // namespace lumeno
