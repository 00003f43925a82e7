/*
 * Works out what a magnetic group does to one site: its equivalent positions and moments, the
 * operators that leave it in place, and the constraints these put on its moment. The constraint
 * routine takes a ready stabiliser or builds one, then reads the ties between components from a
 * test vector summed over it. Operator 0 must be the identity, and operator numbers handed out
 * count from 1.
 */
#include "lib/magnetic/magnetic_sites.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <string>

#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace magnetic_detail;

namespace {

// The smallest of the three counts, so that an index below it is valid in both operator lists.
int Num_Operators(const Magnetic_Space_Group_Type& g) {
  return std::min<int>(g.Multip, static_cast<int>(std::min(g.Sym_Ops.size(), g.Msym_Ops.size())));
}

// The moment rotation of a Shubnikov group already carries the time inversion
// (Rot = theta det(R) R), so it alone maps the moment; multiplying by Phase again would
// leave the moments of primed operators unreversed.
Vec3f Moment_Image(const Magnetic_Symop_Type& m, const Vec3f& v) { return Mul(m.Rot, v); }

// Keeps an image when no earlier position equals it modulo a whole cell shift. The lists are not
// trimmed, so entries from mult on are zero filler. A moment list needs a moment, which is
// dereferenced.
void Orbit(const Vec3f& point, const Vec3f* moment, const Magnetic_Space_Group_Type& group, int& mult,
           std::vector<Vec3f>& positions, std::vector<Vec3f>* moments, std::vector<int>* ptr) {
  const int n = Num_Operators(group);
  positions.assign(static_cast<std::size_t>(std::max(n, 1)), Vec3f{});
  if (moments) moments->assign(positions.size(), Vec3f{});
  if (ptr) ptr->assign(positions.size(), 0);
  mult = 1;
  positions[0] = point;
  if (moments) (*moments)[0] = *moment;
  if (ptr) (*ptr)[0] = 1;
  for (int j = 1; j < n; ++j) {
    const Vec3f x = Reduce_Modulo_Lattice(Apply_Symop(group.Sym_Ops[j], point));
    bool seen = false;
    // Tested against the primitive lattice, so points related by a centring vector count as
    // separate positions.
    for (int k = 0; k < mult && !seen; ++k) seen = Is_Lattice_Vector(Sub(positions[k], x), "P");
    if (seen) continue;
    positions[mult] = x;
    // Later operators reaching the same position are skipped, so the given moment must already
    // agree with the site symmetry.
    if (moments) (*moments)[mult] = Moment_Image(group.Msym_Ops[j], *moment);
    if (ptr) (*ptr)[mult] = j + 1;
    ++mult;
  }
}

}  // namespace

void Get_Magnetic_Orbit_Positions(const Vec3f& point, const Magnetic_Space_Group_Type& group, int& mult,
                                  std::vector<Vec3f>& positions, std::vector<int>* ptr) {
  Orbit(point, nullptr, group, mult, positions, nullptr, ptr);
}

void Get_Magnetic_Orbit(const Vec3f& point, const Vec3f& moment, const Magnetic_Space_Group_Type& group, int& mult,
                        std::vector<Vec3f>& positions, std::vector<Vec3f>& moments, std::vector<int>* ptr) {
  Orbit(point, &moment, group, mult, positions, &moments, ptr);
}

// Tries the operators with the 27 cell shifts of -1 to 1 and keeps the pairs that bring the point
// back onto itself. The point has to lie in the cell: at (3,0,0) an inversion through the origin
// would need the shift (6,0,0), which is not tried.
void Get_Magnetic_Stabilizer(const Vec3f& point, const Magnetic_Space_Group_Type& group, int& order,
                             std::vector<int>& ops, std::vector<Vec3f>& translations) {
  const int n = Num_Operators(group);
  ops.assign(static_cast<std::size_t>(std::max(n, 1)) * 27, 0);
  translations.assign(ops.size(), Vec3f{});
  order = 1;
  ops[0] = 1;
  for (int t1 = -1; t1 <= 1; ++t1)
    for (int t2 = -1; t2 <= 1; ++t2)
      for (int t3 = -1; t3 <= 1; ++t3) {
        const Vec3f T{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
        for (int j = 1; j < n; ++j) {
          const Vec3f d = Sub(Add(Apply_Symop(group.Sym_Ops[j], point), T), point);
          if (Abs_Sum(d) > 0.001f) continue;
          ops[order] = j + 1;
          translations[order] = T;
          ++order;
        }
      }
  ops.resize(static_cast<std::size_t>(order));
  translations.resize(static_cast<std::size_t>(order));
}

// A code packs a parameter number and a multiplier: 21.0 is parameter 2 with multiplier 1. On
// return, components tied by symmetry share a number, and forbidden ones are zero in code and
// moment.
void Get_Magnetic_Site_Codes(const Vec3f& point, Vec3f& moment, const Magnetic_Space_Group_Type& group, int& np,
                             Vec3f& codes, const Magnetic_Stabilizer* stabilizer, const int* lun) {
  std::array<int, 3> p{};
  std::array<float, 3> mul{};
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float q = std::fabs(codes[k]) / 10.0f;
    p[k] = q < 1.0e9f ? static_cast<int>(q) : 1000000000;   // a code too large (or NaN) to be a parameter number
    mul[k] = std::fmod(codes[k], 10.0f);
    // A multiplier without a number asks for a new parameter: with np at 4, codes (1,1,1) take 5,
    // 6 and 7.
    if (p[k] < 1 && std::fabs(mul[k]) > 0.01f) p[k] = ++np;
    sum += std::fabs(codes[k]);
  }
  if (sum < 0.01f) return;

  const Vec3f x = Reduce_Modulo_Lattice(point);
  int order = 0;
  std::vector<int> ops;
  std::vector<Vec3f> trans;
  if (stabilizer) {
    order = std::min<int>(stabilizer->order, static_cast<int>(stabilizer->ops.size()));
    ops = stabilizer->ops;
  } else {
    Get_Magnetic_Stabilizer(x, group, order, ops, trans);
  }
  auto out = [lun](const std::string& s) { units::Write_Record(*lun, s); };
  if (lun) out(" => Magnetic stabilizer without identity, order:" + fortio::Format("(i3)", order));
  // No two components are equal or in a whole-number ratio, so with the identity alone all three
  // stay independent.
  const Vec3f test{17.0f, 7.0f, 5.0f};
  Vec3f mt = test;
  const int n = Num_Operators(group);
  for (int e = 1; e < order; ++e) {
    const int j = ops[e];
    if (j < 1 || j > n) continue;   // a stabiliser entry that is not an operator of the group
    const Vec3f v = Mul(group.Msym_Ops[j - 1].Rot, test);
    mt = Add(mt, v);
    if (lun)
      out("     Operator " + fortio::Format("(i2)", e + 1) + ": " + std::string(ftext::Trim(group.Symop_Text[j - 1])) + "  " +
          std::string(ftext::Trim(group.Msymop_Text[j - 1])) + fortio::Format("(3f8.1)", v[0], v[1], v[2]));
  }
  // Rounded to whole thousandths, so that the sums can be compared exactly.
  const int I[3] = {Nint(1000.0f * mt[0]), Nint(1000.0f * mt[1]), Nint(1000.0f * mt[2])};
  std::array<float, 3> w = {1.0f, 1.0f, 1.0f};
  std::array<std::string, 3> txt = {"a", "b", "c"};
  const char letter[3] = {'a', 'b', 'c'};
  auto tie = [&](int k, int l) {
    p[k] = p[l];
    moment[k] = moment[l];
  };
  auto fix = [&](int k) {
    p[k] = 0;
    moment[k] = 0.0f;
    w[k] = 0.0f;
  };
  auto texts = [&](const char* a, const char* b, const char* c) { txt = {a, b, c}; };
  const int Ix = I[0], Iy = I[1], Iz = I[2];
  // Equal sums tie components, a zero sum fixes one, opposite sums tie with a minus sign. An
  // unprimed twofold axis along z adds (-17,-7,5), giving (0,0,10): x and y are fixed and z stays
  // free.
  if (Ix == Iy && Iy == Iz) {
    if (Ix == 0) {
      fix(0), fix(1), fix(2);
      texts("0", "0", "0");
    } else {
      tie(1, 0), tie(2, 0);
      texts("a", "a", "a");
    }
  } else if (Ix == Iy) {
    tie(1, 0);
    texts("a", "a", "c");
    if (Ix == 0) {
      fix(0), fix(1);
      texts("0", "0", "c");
    } else if (Iz == 0) {
      fix(2);
      texts("a", "a", "0");
    } else if (Iz == -Ix) {
      p[2] = p[0], moment[2] = -moment[0], w[2] = -1.0f;
      texts("a", "a", "-a");
    }
  } else if (Ix == Iz) {
    tie(2, 0);
    texts("a", "b", "a");
    if (Ix == 0) {
      fix(0), fix(2);
      texts("0", "b", "0");
    } else if (Iy == 0) {
      fix(1);
      texts("a", "0", "a");
    } else if (Iy == -Ix) {
      p[1] = p[0], moment[1] = -moment[0], w[1] = -1.0f;
      texts("a", "-a", "a");
    }
  } else if (Iy == Iz) {
    tie(2, 1);
    texts("a", "b", "b");
    if (Iy == 0) {
      fix(1), fix(2);
      texts("a", "0", "0");
    } else if (Ix == 0) {
      fix(0);
      texts("0", "b", "b");
    } else if (Ix == -Iy) {
      p[0] = p[1], moment[0] = -moment[1], w[0] = -1.0f;
      texts("-b", "b", "b");
    }
  } else {
    // All three sums differ here, so at most one is zero and these lines cannot overwrite each
    // other's texts.
    if (Ix == 0) fix(0), texts("0", "b", "c");
    if (Iy == 0) fix(1), texts("a", "0", "c");
    if (Iz == 0) fix(2), texts("a", "b", "0");
    // Ties the larger component to a whole multiple of the smaller, or leaves both when the ratio
    // is not whole within 0.01. Sums (34,17,0) give r = 2: x takes y's number, weight 2 and twice
    // its moment.
    auto ratio = [&](int u, int v) {
      if (I[u] == 0 || I[v] == 0) return;
      const float r = static_cast<float>(I[u]) / static_cast<float>(I[v]);
      std::array<std::string, 3> t = {"a", "b", "c"};
      if (std::fabs(r) >= 1.0f) {
        const int nn = I[u] / I[v];
        if (std::fabs(r - static_cast<float>(nn)) >= 0.01f) return;
        p[u] = p[v], w[u] = r, moment[u] = r * moment[v];
        t[u] = fortio::Format("(i2)", nn) + letter[v];
      } else {
        const float q = 1.0f / r;
        const int nn = I[v] / I[u];
        if (std::fabs(q - static_cast<float>(nn)) >= 0.01f) return;
        p[v] = p[u], w[v] = q, moment[v] = q * moment[u];
        t[v] = fortio::Format("(i2)", nn) + letter[u];
      }
      txt = t;
    };
    ratio(0, 1);
    ratio(0, 2);
    ratio(1, 2);
  }
  for (int k = 0; k < 3; ++k) {
    if (ftext::Trim(txt[k]) == "0" || std::fabs(mul[k]) < 0.01f) {
      codes[k] = 0.0f;
    } else {
      // The incoming multiplier now lends only its sign, and the weight gives the size: parameter
      // 2 with weight 2 becomes 22, parameter 3 with weight -1 becomes -31.
      const float c = 10.0f * static_cast<float>(std::abs(p[k])) + std::fabs(w[k]);
      codes[k] = mul[k] < 0.0f ? -c : (w[k] < 0.0f ? -c : c);
    }
  }
  if (lun) {
    out(" Codes on Moments     : " + fortio::Format("(3f10.2)", codes[0], codes[1], codes[2]));
    out(" Codes and multipliers: " + ftext::Fixed(txt[0], 4) + ftext::Fixed(txt[1], 4) + ftext::Fixed(txt[2], 4) +
        fortio::Format("(3f8.3)", w[0], w[1], w[2]));
    out(" Moment_TOT vector    : " + fortio::Format("(3f8.3)", mt[0], mt[1], mt[2]));
  }
}

}  // namespace gemlat
