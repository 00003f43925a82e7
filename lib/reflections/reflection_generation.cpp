#include "lib/reflections/reflection_generation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

#include "lib/math/general_maths.h"
#include "lib/math/index_sort.h"
#include "lib/reflections/reciprocal_asu.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// An accepted index triple and its s. Sixteen bytes, as the sort moves them: the
// multiplicity, a function of the indices alone, is worked out when the list is filled.
struct Candidate {
  Vec3i hkl;
  float s;
};

// Storage of candidates that are all written before they are read: grown without the
// zeros a value-initialising resize writes over the whole of it first.
template <class T>
struct Uninitialised_Allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Uninitialised_Allocator<U>;
  };
  Uninitialised_Allocator() = default;
  template <class U>
  Uninitialised_Allocator(const Uninitialised_Allocator<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Candidates = std::vector<Candidate, Uninitialised_Allocator<Candidate>>;

// The multiplicity of the indices of a candidate; groups with a single rotation give every
// index the same one.
class Mult_Of {
 public:
  Mult_Of(const Space_Group_Type& group, bool friedel) : group_(group), friedel_(friedel) {
    const int nrot = std::min<int>(group.Num_Reduced_Ops, static_cast<int>(group.Operators.size()));
    same_ = nrot <= 1 ? Get_Hkl_Multiplicity(Vec3i{0, 0, 1}, group, friedel) : 0;
  }
  int operator()(const Vec3i& h) const { return same_ > 0 ? same_ : Get_Hkl_Multiplicity(h, group_, friedel_); }

 private:
  const Space_Group_Type& group_;
  bool friedel_;
  int same_;
};

// s of h in single precision, the terms in the documented order.
inline float S_Of(const Mat3f& g, int h, int k, int l) {
  const float hf = static_cast<float>(h), kf = static_cast<float>(k), lf = static_cast<float>(l);
  const float q = g[0][0] * hf * hf + g[1][1] * kf * kf + g[2][2] * lf * lf + 2.0f * g[0][1] * hf * kf +
                  2.0f * g[0][2] * hf * lf + 2.0f * g[1][2] * kf * lf;
  return 0.5f * std::sqrt(q);
}

struct Box {
  int H = 0, K = 0, L = 0;
  bool ok = false;
};

Box Index_Box(const Cell_Type& cell, float s_max) {
  Box b;
  if (!std::isfinite(s_max)) return b;
  const float a = cell.Lengths[0], bb = cell.Lengths[1], c = cell.Lengths[2];
  const float hf = 2.0f * a * s_max + 1.0f, kf = 2.0f * bb * s_max + 1.0f, lf = 2.0f * c * s_max + 1.0f;
  if (!(std::fabs(hf) < 1e6f && std::fabs(kf) < 1e6f && std::fabs(lf) < 1e6f)) return b;
  b.H = Nint_F(hf);
  b.K = Nint_F(kf);
  b.L = Nint_F(lf);
  b.ok = true;
  return b;
}

enum class Variant { Plain, Sorted };

// The indices l of the row (h, k) that can have s <= s_max, narrowed from [first, last];
// false when none can. q(l) = g33 l^2 + b l + c is worked out in double precision, and an
// index is left out only when q exceeds (2 s_max)^2 by far more than the rounding of its
// single-precision sum can reach, so that s of every index left out is above s_max and the
// indices that stay are tested as before. Metrics that are not positive along l keep the
// whole row.
bool L_Window(const Mat3f& g, int h, int k, float s_max, int& first, int& last) {
  const double a = g[2][2], hd = h, kd = k;
  const double b = 2.0 * static_cast<double>(g[0][2]) * hd + 2.0 * static_cast<double>(g[1][2]) * kd;
  const double c = static_cast<double>(g[0][0]) * hd * hd + static_cast<double>(g[1][1]) * kd * kd +
                   2.0 * static_cast<double>(g[0][1]) * hd * kd;
  const double t = 4.0 * static_cast<double>(s_max) * static_cast<double>(s_max);
  const double lm = std::max(std::abs(first), std::abs(last)) + 1.0;   // bounds |l|
  const double terms = std::fabs(a) * lm * lm + (std::fabs(2.0 * g[0][2] * hd) + std::fabs(2.0 * g[1][2] * kd)) * lm +
                       std::fabs(g[0][0] * hd * hd) + std::fabs(g[1][1] * kd * kd) + std::fabs(2.0 * g[0][1] * hd * kd);
  const double margin = 1e-4 * (t + terms) + 1e-30;
  if (!(a > 0.0) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(margin)) return true;
  const double disc = b * b - 4.0 * a * (c - t - margin);
  if (disc < 0.0) return false;   // q > (2 s_max)^2 all along the row
  const double r = std::sqrt(disc);
  const double l1 = (-b - r) / (2.0 * a), l2 = (-b + r) / (2.0 * a);
  const double lo = std::floor(l1) - 1.0, hi = std::ceil(l2) + 1.0;
  if (lo > first) first = lo > last ? last + 1 : static_cast<int>(lo);
  if (hi < last) last = hi < first ? first - 1 : static_cast<int>(hi);
  return first <= last;
}

// The asymmetric-unit core: candidates in loop order, at most cap of them.
Candidates Generate_Asu(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                                    float s_min, float s_max, std::size_t cap, Variant variant) {
  Candidates out;
  const Box box = Index_Box(cell, s_max);
  if (!box.ok || cap == 0 || !(s_max >= s_min)) {
    // With a cap of 0 the first accepted reflection stops the generation: nothing is kept.
    return out;
  }
  const Asu_Context ctx = Resolve_Asu_Rule(group);
  if (ctx.rule == Asu_Rule::None) return out;
  int h0 = 0, k0 = 0, l0 = 0;
  if (ctx.rhombohedral_axes) {
    h0 = -box.H;
    k0 = -box.K;
    l0 = -box.L;
  } else {
    switch (ctx.rule) {
      case Asu_Rule::Triclinic:
        h0 = -box.H;
        k0 = -box.K;
        l0 = (group.SG_Number == 1 && !friedel && variant == Variant::Sorted) ? -box.L : 0;
        break;
      case Asu_Rule::Mono_B:
      case Asu_Rule::Mono_C:
        h0 = -box.H;
        break;
      case Asu_Rule::Mono_A:
      case Asu_Rule::Trig_3:
        k0 = -box.K;
        break;
      case Asu_Rule::Trig_31m:
        l0 = -box.L;
        break;
      default:
        break;
    }
  }
  const Mat3f& g = cell.GR;
  const std::vector<Sym_Oper_Type> absence_ops = Absence_Operators(group);
  const bool any_absences = !absence_ops.empty();   // none in groups without translations
  {
    // about the lattice points in the sphere shared among the equivalents
    const double points = 4.19 * std::pow(2.0 * s_max, 3.0) * std::max(0.0f, cell.Direct_Volume);
    const double per = std::max(1, std::min<int>(group.Multiplicity, static_cast<int>(group.Operators.size())));
    out.resize(std::min<std::size_t>(cap, static_cast<std::size_t>(std::min(1.0e7, points / per * 1.1 + 64.0))));
  }
  // The terms of S_Of, each worked out as there, hoisted out of the loops they do not
  // depend on; the sum keeps its order, so s is the same to the bit.
  const float g01 = 2.0f * g[0][1], g02 = 2.0f * g[0][2], g12 = 2.0f * g[1][2];
  std::size_t n = 0;   // candidates kept in out
  // The loops with the rule of the unit worked into them (asu maps an index triple as
  // Apply_Asu_Rule does); false when the cap stopped them.
  auto run = [&](auto asu) {
    for (int h = h0; h <= box.H; ++h) {
      const float hf = static_cast<float>(h);
      const float th = g[0][0] * hf * hf, thk = g01 * hf, thl = g02 * hf;
      for (int k = k0; k <= box.K; ++k) {
        const float kf = static_cast<float>(k);
        const float tk = th + g[1][1] * kf * kf, tkh = thk * kf, tkl = g12 * kf;
        int l_first = l0, l_last = box.L;
        if (!L_Window(g, h, k, s_max, l_first, l_last)) continue;
        for (int l = l_first; l <= l_last; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const float lf = static_cast<float>(l);
          const float q = tk + g[2][2] * lf * lf + tkh + thl * lf + tkl * lf;
          const float s = 0.5f * std::sqrt(q);
          if (s > s_max || s < s_min) continue;
          const Vec3i hkl = {h, k, l};
          // the asymmetric unit first: it is a few comparisons, the absence test runs over
          // every operator, and either refusal drops the triple
          const Vec3i r = asu(hkl);
          // in scalars from here: copies of whole triples through the stack stall the step
          int u0 = r[0], u1 = r[1], u2 = r[2];
          if (u0 == 0 && u1 == 0 && u2 == 0) continue;
          if (u0 == -h && u1 == -k && u2 == -l) {
            // The Friedel mate is in the unit: it is generated on its own within the region.
            if (variant == Variant::Plain || friedel) continue;
            // without Friedel's law h and -h are kept as distinct reflections
            u0 = h;
            u1 = k;
            u2 = l;
          }
          if (any_absences && Is_Hkl_Absent(hkl, absence_ops)) continue;
          if (n >= cap) return false;
          if (n == out.size()) out.resize(2 * n + 64);
          Candidate& c = out[n++];
          c.hkl[0] = u0;
          c.hkl[1] = u1;
          c.hkl[2] = u2;
          c.s = s;
        }
      }
    }
    return true;
  };
  auto with_rule = [&run](auto rule) {
    return run([](const Vec3i& v) { return asu_detail::Rule(v, decltype(rule)::value); });
  };
  using R = Asu_Rule;
  if (ctx.rhombohedral_axes) {
    run([&ctx](const Vec3i& v) { return Apply_Asu_Rule(v, ctx); });
    out.resize(n);
    return out;
  }
  switch (ctx.rule) {
    case R::Triclinic: with_rule(std::integral_constant<R, R::Triclinic>{}); break;
    case R::Mono_A: with_rule(std::integral_constant<R, R::Mono_A>{}); break;
    case R::Mono_B: with_rule(std::integral_constant<R, R::Mono_B>{}); break;
    case R::Mono_C: with_rule(std::integral_constant<R, R::Mono_C>{}); break;
    case R::Ortho: with_rule(std::integral_constant<R, R::Ortho>{}); break;
    case R::Tetra_4m: with_rule(std::integral_constant<R, R::Tetra_4m>{}); break;
    case R::Tetra_4mmm: with_rule(std::integral_constant<R, R::Tetra_4mmm>{}); break;
    case R::Trig_3: with_rule(std::integral_constant<R, R::Trig_3>{}); break;
    case R::Trig_3m1: with_rule(std::integral_constant<R, R::Trig_3m1>{}); break;
    case R::Trig_31m: with_rule(std::integral_constant<R, R::Trig_31m>{}); break;
    case R::Hexa_6m: with_rule(std::integral_constant<R, R::Hexa_6m>{}); break;
    case R::Hexa_6mmm: with_rule(std::integral_constant<R, R::Hexa_6mmm>{}); break;
    case R::Cubic_m3: with_rule(std::integral_constant<R, R::Cubic_m3>{}); break;
    case R::Cubic_m3m: with_rule(std::integral_constant<R, R::Cubic_m3m>{}); break;
    case R::None: break;
  }
  out.resize(n);
  return out;
}

// Orders entries by increasing s with the library's index sort, as every list of the
// suite is ordered: equal values of s come out in the order that sort gives them.
template <class V>
void Sort_By_S(V& v) {
  using T = typename V::value_type;
  if (v.size() < 2) return;
  Sort_Records(std::span<T>(v), [](const T& x) { return x.s; });
}

void Order_By_S(Candidates& c, const bool* keep_order) {
  if (keep_order && *keep_order) return;
  Sort_By_S(c);
}

void S_Limits(float v1, float v2, char mode, float& s_min, float& s_max) {
  if (mode == 'r' || mode == 'R') {
    s_min = 1.0f / (2.0f * std::max(v1, v2));
    s_max = 1.0f / (2.0f * std::min(v1, v2));
  } else {
    s_min = std::min(v1, v2);
    s_max = std::max(v1, v2);
  }
}

// The whole-sphere core, candidates grown as they are accepted.
bool Generate_Sphere(const Cell_Type& cell, const Space_Group_Type& group, float s_min, float s_max,
                     std::size_t cap, const std::array<int, 3>* order, const std::array<int, 6>* limits,
                     Candidates& out) {
  out.clear();
  std::array<int, 3> ord = {3, 2, 1};
  if (order) {
    ord = *order;
    std::array<int, 3> sorted = ord;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != std::array<int, 3>{1, 2, 3}) {
      Reflections_Error = true;
      ftext::Assign(Reflections_Error_Message, " Loop order of the reflection generation is not a permutation of 1, 2, 3");
      return false;
    }
  }
  int lo[3], hi[3];
  if (limits) {
    for (int i = 0; i < 3; ++i) {
      lo[i] = (*limits)[i];
      hi[i] = (*limits)[i + 3];
    }
  } else {
    const Box box = Index_Box(cell, s_max);
    if (!box.ok) return true;
    const int m[3] = {box.H, box.K, box.L};
    for (int i = 0; i < 3; ++i) {
      lo[i] = -m[i];
      hi[i] = m[i];
    }
  }
  if (cap == 0 || !(s_max >= s_min)) return true;
  const int outer = ord[2] - 1, middle = ord[1] - 1, inner = ord[0] - 1;
  const Mat3f& g = cell.GR;
  const std::vector<Sym_Oper_Type> absence_ops = Absence_Operators(group);
  int idx[3];
  for (idx[outer] = lo[outer]; idx[outer] <= hi[outer]; ++idx[outer])
    for (idx[middle] = lo[middle]; idx[middle] <= hi[middle]; ++idx[middle])
      for (idx[inner] = lo[inner]; idx[inner] <= hi[inner]; ++idx[inner]) {
        const int h = idx[0], k = idx[1], l = idx[2];
        if (h == 0 && k == 0 && l == 0) continue;
        const float s = S_Of(g, h, k, l);
        if (s > s_max || s < s_min) continue;
        const Vec3i hkl = {h, k, l};
        if (Is_Hkl_Absent(hkl, absence_ops)) continue;
        if (out.size() >= cap) return true;
        out.push_back({hkl, s});
      }
  return true;
}

void Fill_List(const Candidates& c, const Mult_Of& mult, Reflection_List_Type& list) {
  list.Reflections.clear();
  list.Reflections.reserve(c.size());
  for (const Candidate& x : c) {
    // made in place, the fields of the candidate written over the defaults
    Reflection_Type& r = list.Reflections.emplace_back();
    r.Hkl = x.hkl;
    r.Mult = mult(x.hkl);
    r.SinTh_Lda = x.s;
  }
  list.Num_Reflections = static_cast<int>(c.size());
}

void Fill_Entries(const Candidates& c, const Mult_Of& mult, std::vector<Reflection_Entry_Type>& e) {
  for (std::size_t i = 0; i < c.size(); ++i) {
    e[i].Hkl = c[i].hkl;
    e[i].Mult = mult(c[i].hkl);
    e[i].SinTh_Lda = c[i].s;
  }
}

}  // namespace

void Generate_Reflections(const Cell_Type& cell, const Space_Group_Type& group, bool friedel, float value1,
                          float value2, int& n, std::vector<Reflection_Entry_Type>& entries) {
  std::fill(entries.begin(), entries.end(), Reflection_Entry_Type{});
  Candidates c = Generate_Asu(cell, group, friedel, std::min(value1, value2),
                                          std::max(value1, value2), entries.size(), Variant::Plain);
  Fill_Entries(c, Mult_Of(group, friedel), entries);
  n = static_cast<int>(c.size());
}

void Generate_Reflections(const Cell_Type& cell, const Space_Group_Type& group, bool friedel, float value1,
                          float value2, int max_ref, int& n, std::vector<Reflection_Entry_Type>& entries) {
  Candidates c = Generate_Asu(cell, group, friedel, std::min(value1, value2), std::max(value1, value2),
                              static_cast<std::size_t>(std::max(max_ref, 0)), Variant::Plain);
  entries.assign(c.size(), Reflection_Entry_Type{});
  Fill_Entries(c, Mult_Of(group, friedel), entries);
  n = static_cast<int>(c.size());
}

void Generate_Reflections_Sorted(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                                 float value1, float value2, char mode, int& n,
                                 std::vector<Reflection_Entry_Type>& entries, const bool* keep_order) {
  std::fill(entries.begin(), entries.end(), Reflection_Entry_Type{});
  float s_min, s_max;
  S_Limits(value1, value2, mode, s_min, s_max);
  Candidates c = Generate_Asu(cell, group, friedel, s_min, s_max, entries.size(), Variant::Sorted);
  Order_By_S(c, keep_order);
  Fill_Entries(c, Mult_Of(group, friedel), entries);
  n = static_cast<int>(c.size());
}

void Generate_Reflections_Sorted_Ext(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                                     float value1, float value2, char mode, int& n,
                                     std::vector<Reflection_Type>& refs, const bool* keep_order) {
  float s_min, s_max;
  S_Limits(value1, value2, mode, s_min, s_max);
  Candidates c = Generate_Asu(cell, group, friedel, s_min, s_max, refs.size(), Variant::Sorted);
  Order_By_S(c, keep_order);
  const Mult_Of mult(group, friedel);
  for (std::size_t i = 0; i < c.size(); ++i) {
    refs[i].Hkl = c[i].hkl;
    refs[i].Mult = mult(c[i].hkl);
    refs[i].SinTh_Lda = c[i].s;
  }
  n = static_cast<int>(c.size());
}

void Generate_Reflection_List(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                              float value1, float value2, char mode, int max_ref, Reflection_List_Type& list,
                              const bool* keep_order) {
  // emptied in place: a list filled again and again keeps its storage
  list.Num_Reflections = 0;
  list.Reflections.clear();
  float s_min, s_max;
  S_Limits(value1, value2, mode, s_min, s_max);
  Candidates c = Generate_Asu(cell, group, friedel, s_min, s_max,
                                          static_cast<std::size_t>(std::max(max_ref, 0)), Variant::Sorted);
  // the candidates are sorted whole, so the list is filled from them in order
  Order_By_S(c, keep_order);
  Fill_List(c, Mult_Of(group, friedel), list);
}

void Generate_Reflections_Full(const Cell_Type& cell, const Space_Group_Type& group, float s_min, float s_max,
                               int& n, std::vector<Reflection_Entry_Type>& entries,
                               const std::array<int, 3>* order, const std::array<int, 6>* limits) {
  std::fill(entries.begin(), entries.end(), Reflection_Entry_Type{});
  Candidates c;
  Generate_Sphere(cell, group, s_min, s_max, entries.size(), order, limits, c);
  Fill_Entries(c, Mult_Of(group, false), entries);
  n = static_cast<int>(c.size());
}

void Generate_Reflection_List_Full(const Cell_Type& cell, const Space_Group_Type& group, float s_min,
                                   float s_max, int& n, Reflection_List_Type& list,
                                   const std::array<int, 3>* order, const std::array<int, 6>* limits) {
  list = Reflection_List_Type{};
  n = 0;
  const Box box = Index_Box(cell, s_max);
  if (!box.ok) {
    Fill_List({}, Mult_Of(group, false), list);
    return;
  }
  // The cap is the size of the cell-derived box; the scratch list grows with the accepted
  // reflections instead of being sized to it.
  const std::size_t cap = static_cast<std::size_t>(2 * box.H + 1) * static_cast<std::size_t>(2 * box.K + 1) *
                          static_cast<std::size_t>(2 * box.L + 1);
  Candidates c;
  Generate_Sphere(cell, group, s_min, s_max, cap, order, limits, c);
  Fill_List(c, Mult_Of(group, false), list);
  n = list.Num_Reflections;
}

// ---------------------------------------------------------------- magnetic

namespace {

// nint(cos(2 pi x)) on the exact value: the cosine is taken to the exact multiple of 1/2
// it stands for (2-, 3-, 4- and 6-fold phases), so that screw axes do not depend on the
// rounding of x; halves go away from zero.
int Nint_Cos_2Pi(float x) {
  double c = std::cos(2.0 * M_PI * static_cast<double>(x));
  const double half = std::round(2.0 * c) / 2.0;
  if (std::fabs(c - half) < 1e-3) c = half;
  return static_cast<int>(std::round(c));
}

}  // namespace

bool Is_Magnetic_Hkl_Absent(const Vec3i& hkl, const Magnetic_Space_Group_Type& group) {
  switch (group.Magnetic_Kind) {
    case 1:
    case 3: {
      const int n = std::min<int>(group.Multip,
                                  static_cast<int>(std::min(group.Sym_Ops.size(), group.Msym_Ops.size())));
      if (n <= 0) return true;
      int sum = 0;
      for (int i = 0; i < n; ++i) {
        const Sym_Oper_Type& op = group.Sym_Ops[i];
        if (Calc_Hkl_Rotated(hkl, op.Rot) != hkl) continue;
        const float x = static_cast<float>(hkl[0]) * op.Tr[0] + static_cast<float>(hkl[1]) * op.Tr[1] +
                        static_cast<float>(hkl[2]) * op.Tr[2];
        const int j = Nint_Cos_2Pi(x);
        const Mat3i& m = group.Msym_Ops[i].Rot;
        sum += j * (m[0][0] + m[1][1] + m[2][2]);
      }
      return sum == 0;
    }
    case 2:
      return true;
    case 4: {
      const int na = std::min<int>(group.Num_aLat, static_cast<int>(group.aLatt.size()));
      if (group.Num_aLat < 1) return true;
      bool allowed = false;
      for (int j = 0; j < na; ++j) {
        const Vec3f& t = group.aLatt[j];
        const float x = static_cast<float>(hkl[0]) * t[0] + static_cast<float>(hkl[1]) * t[1] +
                        static_cast<float>(hkl[2]) * t[2];
        if (Nint_Cos_2Pi(x) == -1) allowed = true;
      }
      return !allowed;
    }
    default:
      return false;
  }
}

void Generate_Magnetic_Reflections(const Cell_Type& cell, const Magnetic_Space_Group_Type& group, float s_max,
                                   int& n, std::vector<Reflection_Entry_Type>& entries) {
  entries.clear();
  entries.shrink_to_fit();
  n = 0;
  const Box box = Index_Box(cell, s_max);
  if (!box.ok) return;
  struct Kept {
    Vec3i hkl;
    float s;
  };
  std::vector<Kept> kept;
  const bool centred = group.Num_Lat >= 2 && group.Latt.size() >= 2;
  const Vec3f t = centred ? group.Latt[1] : Vec3f{0, 0, 0};
  for (int h = -box.H; h <= box.H; ++h)
    for (int k = -box.K; k <= box.K; ++k)
      for (int l = -box.L; l <= box.L; ++l) {
        const Vec3i hkl = {h, k, l};
        if (Is_Same_Hkl(hkl, Vec3i{0, 0, 0})) continue;
        const float s = Calc_SinTh_Lda_Int(hkl, cell);
        if (s > s_max) continue;
        if (centred) {
          const float x = 2.0f * (static_cast<float>(h) * t[0] + static_cast<float>(k) * t[1] +
                                  static_cast<float>(l) * t[2]);
          if (Nint_F(x) % 2 != 0) continue;
        }
        kept.push_back({hkl, s});
      }
  Sort_By_S(kept);
  const int m = static_cast<int>(kept.size());
  std::vector<int> cls(m, 0), first, last;
  int ncls = 0;
  for (int i = 0; i < m; ++i) {
    if (cls[i] != 0) continue;
    cls[i] = ++ncls;
    first.push_back(i);
    last.push_back(i);
    for (int j = i + 1; j < m; ++j) {
      if (std::fabs(kept[i].s - kept[j].s) > 1e-6f) break;
      if (cls[j] == 0 && Is_Hkl_Equivalent_In_Mag_Group(kept[i].hkl, kept[j].hkl, group)) {
        cls[j] = ncls;
        last.back() = j;
      }
    }
  }
  for (int c = 0; c < ncls; ++c) {
    int best = first[c], best_count = -1;
    for (int i = first[c]; i <= last[c]; ++i) {
      if (cls[i] != c + 1) continue;
      const Vec3i& v = kept[i].hkl;
      const int count = (v[0] > 0) + (v[1] > 0) + (v[2] > 0);
      if (count > best_count) {
        best_count = count;
        best = i;
      }
    }
    Vec3i rep = kept[best].hkl;
    if (rep[0] < 0) rep = {-rep[0], -rep[1], -rep[2]};
    const bool nuclear_absent = Is_Hkl_Absent_In_Mag_Group(rep, group);
    const bool magnetic_absent = Is_Magnetic_Hkl_Absent(rep, group);
    if (nuclear_absent && magnetic_absent) continue;
    Reflection_Entry_Type e;
    e.Hkl = rep;
    e.SinTh_Lda = kept[best].s;
    e.Mag_Kind = nuclear_absent ? 1 : (magnetic_absent ? 0 : 2);
    e.Mult = Get_Hkl_Multiplicity_In_Mag_Group(rep, group);
    entries.push_back(e);
  }
  n = static_cast<int>(entries.size());
}

}  // namespace gemlat
