#include "lib/symmetry/group_closure.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lib/symmetry/symmetry_support.h"

namespace gemlat::symdetail {

namespace {
int Mod_Den(int v, int den) {
  const int r = v % den;
  return r < 0 ? r + den : r;
}
}  // namespace

Exact_Lattice Standard_Lattice(char letter, int den) {
  Exact_Lattice L;
  L.letter = letter;
  L.den = den;
  const int h = den / 2, t1 = den / 3, t2 = 2 * den / 3;
  switch (letter) {
    case 'A': L.vecs = {{0, h, h}}; break;
    case 'B': L.vecs = {{h, 0, h}}; break;
    case 'C': L.vecs = {{h, h, 0}}; break;
    case 'I': L.vecs = {{h, h, h}}; break;
    case 'R': L.vecs = {{t2, t1, t1}, {t1, t2, t2}}; break;
    case 'F': L.vecs = {{0, h, h}, {h, 0, h}, {h, h, 0}}; break;
    default: L.letter = letter == 'Z' ? 'Z' : 'P'; break;
  }
  return L;
}

Vec3i Reduce_Mod(const Vec3i& t, int den) { return Vec3i{Mod_Den(t[0], den), Mod_Den(t[1], den), Mod_Den(t[2], den)}; }

bool Is_Lattice_Translation(const Vec3i& d, const Exact_Lattice& L) {
  const Vec3i m = Reduce_Mod(d, L.den);
  if (m == Vec3i{}) return true;
  return std::find(L.vecs.begin(), L.vecs.end(), m) != L.vecs.end();
}

Vec3i Canonical_Translation(const Vec3i& tin, const Exact_Lattice& L) {
  const int den = L.den, h = den / 2, t1 = den / 3, t2 = 2 * den / 3;
  Vec3i t = Reduce_Mod(tin, den);
  auto sub = [&t](int a, int b, int c) { t = Vec3i{t[0] - a, t[1] - b, t[2] - c}; };
  switch (L.letter) {
    case 'P': break;
    case 'A': if (t[1] >= h && t[2] >= h) sub(0, h, h); break;
    case 'B': if (t[0] >= h && t[2] >= h) sub(h, 0, h); break;
    case 'C': if (t[0] >= h && t[1] >= h) sub(h, h, 0); break;
    case 'I': if (t[0] >= h && t[1] >= h && t[2] >= h) sub(h, h, h); break;
    case 'R':
      if (t[0] >= t2 && t[1] >= t1 && t[2] >= t1) sub(t2, t1, t1);
      else if (t[0] >= t1 && t[1] >= t2 && t[2] >= t2) sub(t1, t2, t2);
      break;
    case 'F':
      if (t[1] >= h && t[2] >= h) sub(0, h, h);
      else if (t[1] >= h && t[0] >= h) sub(h, h, 0);
      else if (t[0] >= h && t[2] >= h) sub(h, 0, h);
      break;
    default: {
      Vec3i best = t;
      int bs = t[0] + t[1] + t[2];
      for (const Vec3i& c : L.vecs) {
        const Vec3i u = Reduce_Mod(Vec3i{t[0] - c[0], t[1] - c[1], t[2] - c[2]}, den);
        const int s = u[0] + u[1] + u[2];
        if (s < bs || (s == bs && u < best)) {
          best = u;
          bs = s;
        }
      }
      t = best;
    }
  }
  return t;
}

Seitz_Exact Seitz_Product(const Seitz_Exact& a, const Seitz_Exact& b, int den) {
  Seitz_Exact r;
  r.R = Mul(a.R, b.R);
  const Vec3i at = Mul(a.R, b.t);
  r.t = Reduce_Mod(Vec3i{at[0] + a.t[0], at[1] + a.t[1], at[2] + a.t[2]}, den);
  return r;
}

namespace {

// Index of the element with rotation R, or -1.
int Find_Rotation(const std::vector<Seitz_Exact>& table, const Mat3i& R) {
  for (std::size_t k = 0; k < table.size(); ++k)
    if (table[k].R == R) return static_cast<int>(k);
  return -1;
}

// Adds d0 and closes the vectors under addition and under the rotations of the generators
// (the lattice of a group holds R.t with t: x+1/2 with a fourfold axis along z brings
// y+1/2); stops once they pass limit (the caller then refuses the group).
void Add_Lattice_Vector(Exact_Lattice& L, const Vec3i& d0, int limit, const std::vector<Seitz_Exact>& generators) {
  std::vector<Vec3i> v = L.vecs;
  v.push_back(Reduce_Mod(d0, L.den));
  auto put = [&v, &L](const Vec3i& t) {
    const Vec3i s = Reduce_Mod(t, L.den);
    if (s != Vec3i{} && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
  };
  for (std::size_t i = 0; i < v.size() && v.size() <= static_cast<std::size_t>(limit); ++i) {
    for (const Seitz_Exact& g : generators) put(Mul(g.R, v[i]));
    for (std::size_t j = 0; j <= i; ++j) put(Vec3i{v[i][0] + v[j][0], v[i][1] + v[j][1], v[i][2] + v[j][2]});
  }
  std::vector<Vec3i> out;
  for (const Vec3i& x : v)
    if (x != Vec3i{} && std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
  L.vecs = out;
  L.letter = 'Z';
}

enum class Add_Result { Known, Added, New_Translation, Full, Too_Large };

// Rotations numbered as they are met, with their products worked out once: the closures
// of all tabulated settings use 64 matrices, multiplied over and over. A matrix past the
// numbered ones, or with an entry outside -64..63, has no number and goes the long way.
class Rotation_Numbers {
 public:
  static constexpr int kMax = 128;
  int Number(const Mat3i& R) {
    std::uint64_t code = 0;
    for (const auto& row : R)
      for (int x : row) {
        if (x < -64 || x > 63) return -1;
        code = (code << 7) | (static_cast<std::uint64_t>(x) & 127u);
      }
    // open addressing over four times the numbers there can be
    std::size_t s = static_cast<std::size_t>((code * 0x9E3779B97F4A7C15ull) >> 55);
    for (;; s = (s + 1) % kSlots) {
      if (slot_[s] < 0) break;
      if (codes_[static_cast<std::size_t>(slot_[s])] == code) return slot_[s];
    }
    if (static_cast<int>(mats_.size()) >= kMax) return -1;
    const int n = static_cast<int>(mats_.size());
    slot_[s] = static_cast<std::int16_t>(n);
    codes_.push_back(code);
    mats_.push_back(R);
    return n;
  }
  // Number of the product of rotations a and b (a after b), -1 when it has none.
  int Product(int a, int b) {
    std::int16_t& p = products_[static_cast<std::size_t>(a) * kMax + static_cast<std::size_t>(b)];
    if (p == kUnknown) {
      const int n = Number(Mul(mats_[a], mats_[b]));
      p = static_cast<std::int16_t>(n < 0 ? kNone : n);
    }
    return p == kNone ? -1 : p;
  }

 private:
  static constexpr std::int16_t kUnknown = -1, kNone = -2;
  static constexpr std::size_t kSlots = 512;   // the hash keeps 9 bits
  std::array<std::int16_t, kSlots> slot_ = [] {
    std::array<std::int16_t, kSlots> a;
    a.fill(-1);
    return a;
  }();
  std::vector<std::uint64_t> codes_;
  std::vector<Mat3i> mats_;
  std::vector<std::int16_t> products_ = std::vector<std::int16_t>(kMax * kMax, kUnknown);
};

Rotation_Numbers& Numbers() {
  thread_local Rotation_Numbers numbers;
  return numbers;
}

// The table with the numbers of its rotations beside it, and where each number stands.
struct Coded_Table {
  std::vector<Seitz_Exact>& table;
  std::vector<int> ids{};
  std::array<std::int16_t, Rotation_Numbers::kMax> where{};
  int Find(const Mat3i& R, int id) const {
    if (id >= 0) return where[id];
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (ids[k] < 0 && table[k].R == R) return static_cast<int>(k);
    return -1;
  }
  void Clear() {
    table.clear();
    ids.clear();
    where.fill(-1);
  }
  void Push(const Seitz_Exact& b, int id) {
    if (id >= 0) where[id] = static_cast<std::int16_t>(table.size());
    table.push_back(b);
    ids.push_back(id);
  }
};

Add_Result Try_Add(Coded_Table& ct, Seitz_Exact b, int id, const Exact_Lattice& L, bool allow_new,
                   int max_size, Vec3i& d) {
  std::vector<Seitz_Exact>& table = ct.table;
  const int k = ct.Find(b.R, id);
  if (k >= 0) {
    d = Vec3i{b.t[0] - table[k].t[0], b.t[1] - table[k].t[1], b.t[2] - table[k].t[2]};
    if (Is_Lattice_Translation(d, L) || !allow_new) return Add_Result::Known;
    return Add_Result::New_Translation;
  }
  if (static_cast<int>(table.size()) >= max_size) return Add_Result::Full;
  b.t = Canonical_Translation(b.t, L);
  ct.Push(b, id);
  return Add_Result::Added;
}

}  // namespace

bool Close_Group(std::vector<Seitz_Exact>& table, Exact_Lattice& L, bool allow_new, int max_size,
                 std::string& message, int max_operators) {
  const std::vector<Seitz_Exact> start = table;
  bool restart = false;
  // The table holds one element per rotation, so its size never falls when the lattice
  // grows: rotations times lattice points only rise and can be checked on the way.
  auto too_large = [&]() {
    const std::size_t points = L.vecs.size() + 1;
    if (table.size() * points <= static_cast<std::size_t>(max_operators)) return false;
    message = " The operators generate more than " + std::to_string(max_operators) + " operators (" +
              std::to_string(table.size()) + " rotations, " + std::to_string(points) + " lattice points)";
    return true;
  };
  if (allow_new) {
    // The centring given must be a lattice of the rotations: its images join it.
    for (std::size_t i = 0; i < L.vecs.size(); ++i)
      for (const Seitz_Exact& g : start) {
        const Vec3i image = Mul(g.R, L.vecs[i]);
        if (Is_Lattice_Translation(image, L)) continue;
        Add_Lattice_Vector(L, image, max_operators, start);
        if (too_large()) return false;
      }
  }
  Coded_Table ct{table};
  Rotation_Numbers& numbers = Numbers();
  // Try_Add, with a new lattice translation taken into L at once: the closure restarts
  auto add_coded = [&](const Seitz_Exact& g, int id) {
    Vec3i d{};
    Add_Result r = Try_Add(ct, g, id, L, allow_new, max_size, d);
    if (r == Add_Result::New_Translation) {
      Add_Lattice_Vector(L, d, max_operators, start);
      restart = true;
    }
    if (r != Add_Result::Known && too_large()) r = Add_Result::Too_Large;
    return r;
  };
  auto add = [&](const Seitz_Exact& g) { return add_coded(g, numbers.Number(g.R)); };
  // The product table[i].table[j]: without new translations a known rotation is all
  // there is to know, and its translation is not worked out.
  auto add_product = [&](std::size_t i, std::size_t j) {
    const int a = ct.ids[i], b = ct.ids[j];
    const int id = a >= 0 && b >= 0 ? numbers.Product(a, b) : -1;
    if (id >= 0) {
      if (!allow_new && ct.where[id] >= 0) return Add_Result::Known;
      return add_coded(Seitz_Product(table[i], table[j], L.den), id);
    }
    const Seitz_Exact p = Seitz_Product(table[i], table[j], L.den);
    return add_coded(p, numbers.Number(p.R));
  };
  for (int attempt = 0; attempt < 200; ++attempt) {
    ct.Clear();
    restart = false;
    // identity first, generators as given (repeats modulo the lattice dropped)
    for (const Seitz_Exact& g0 : start) {
      Seitz_Exact g = g0;
      g.t = Canonical_Translation(g.t, L);
      const Add_Result r = add(g);
      if (r == Add_Result::Too_Large) return false;
      if (r == Add_Result::Full) {
        message = " Dimension of Table exceeded (I)";
        return false;
      }
      if (restart) break;
    }
    if (restart) continue;
    const std::size_t ngen = table.size();
    // powers of each generator
    for (std::size_t k = 1; k < ngen && !restart; ++k) {
      Seitz_Exact b = table[k];
      for (int p = 0; p < 12; ++p) {
        b = Seitz_Product(b, table[k], L.den);
        if (b.R == table[0].R) break;
        const Add_Result r = add(b);
        if (r == Add_Result::Too_Large) return false;
        if (r == Add_Result::Full) {
          message = " Dimension of Table exceeded (I)";
          return false;
        }
        if (restart) break;
      }
      // the pure-translation part of the generator's last power
      if (!restart && allow_new && b.R == table[0].R && !Is_Lattice_Translation(b.t, L)) {
        Add_Lattice_Vector(L, b.t, max_operators, start);
        restart = true;
        if (too_large()) return false;
      }
    }
    if (restart) continue;
    // products: passes over i <= j, then every ordered pair until nothing is added. The
    // first pass over every pair follows one over i <= j that added nothing: those pairs
    // are known to give known elements again (table and lattice as they were), and only
    // the pairs j < i are worked out.
    for (int full = 0; full < 2 && !restart; ++full) {
      bool grew = true, first_full_pass = full == 1;
      while (grew && !restart) {
        grew = false;
        const std::size_t n0 = table.size();
        for (std::size_t i = 0; i < n0 && !restart; ++i)
          for (std::size_t j = full ? 0 : i; j < n0 && !restart; ++j) {
            if (first_full_pass && j >= i) break;
            const Add_Result r = add_product(i, j);
            if (r == Add_Result::Added) grew = true;
            if (r == Add_Result::Too_Large) return false;
            if (r == Add_Result::Full) {
              message = " Dimension of Table exceeded (II): " + std::string(
                  5 - std::min<std::size_t>(5, std::to_string(max_size + 1).size()), ' ') +
                  std::to_string(max_size + 1);
              return false;
            }
          }
        first_full_pass = false;
      }
    }
    if (restart) continue;
    return true;
  }
  message = " Dimension of Table exceeded (II)";
  return false;
}

bool Split_Inversion(std::vector<Seitz_Exact>& table, const Exact_Lattice& L, int& centred,
                     Vec3i& centre_2den) {
  const Mat3i minus = Neg(Identity3());
  const int k = Find_Rotation(table, minus);
  if (k < 0) return false;
  const Vec3i s = Canonical_Translation(table[k].t, L);
  if (Is_Lattice_Translation(s, L)) {
    centred = 2;
    centre_2den = Vec3i{};
  } else {
    centred = 0;
    centre_2den = s;   // s in 1/den = 2 x centre: the centre is s in 1/(2 den)
  }
  std::vector<Seitz_Exact> kept;
  for (const Seitz_Exact& w : table) {
    const Mat3i nr = Neg(w.R);
    bool partner = false;
    for (const Seitz_Exact& u : kept)
      if (u.R == nr) {
        partner = true;
        break;
      }
    if (!partner) kept.push_back(w);
  }
  table = kept;
  return true;
}

}  // namespace gemlat::symdetail
