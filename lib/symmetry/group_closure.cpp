#include "lib/symmetry/group_closure.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lib/symmetry/symmetry_support.h"

namespace gemlat::symdetail {

Lattice12 Standard_Lattice12(char letter) {
  Lattice12 L;
  L.letter = letter;
  switch (letter) {
    case 'A': L.vecs = {{0, 6, 6}}; break;
    case 'B': L.vecs = {{6, 0, 6}}; break;
    case 'C': L.vecs = {{6, 6, 0}}; break;
    case 'I': L.vecs = {{6, 6, 6}}; break;
    case 'R': L.vecs = {{8, 4, 4}, {4, 8, 8}}; break;
    case 'F': L.vecs = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}}; break;
    default: L.letter = letter == 'Z' ? 'Z' : 'P'; break;
  }
  return L;
}

Vec3i Mod12(const Vec3i& t) {
  return Vec3i{symdetail::Mod12(t[0]), symdetail::Mod12(t[1]), symdetail::Mod12(t[2])};
}

bool Is_Lattice12(const Vec3i& d, const Lattice12& L) {
  const Vec3i m = Mod12(d);
  if (m == Vec3i{}) return true;
  return std::find(L.vecs.begin(), L.vecs.end(), m) != L.vecs.end();
}

Vec3i Canonical12(const Vec3i& tin, const Lattice12& L) {
  Vec3i t = Mod12(tin);
  auto sub = [&t](int a, int b, int c) { t = Vec3i{t[0] - a, t[1] - b, t[2] - c}; };
  switch (L.letter) {
    case 'P': break;
    case 'A': if (t[1] >= 6 && t[2] >= 6) sub(0, 6, 6); break;
    case 'B': if (t[0] >= 6 && t[2] >= 6) sub(6, 0, 6); break;
    case 'C': if (t[0] >= 6 && t[1] >= 6) sub(6, 6, 0); break;
    case 'I': if (t[0] >= 6 && t[1] >= 6 && t[2] >= 6) sub(6, 6, 6); break;
    case 'R':
      if (t[0] >= 8 && t[1] >= 4 && t[2] >= 4) sub(8, 4, 4);
      else if (t[0] >= 4 && t[1] >= 8 && t[2] >= 8) sub(4, 8, 8);
      break;
    case 'F':
      if (t[1] >= 6 && t[2] >= 6) sub(0, 6, 6);
      else if (t[1] >= 6 && t[0] >= 6) sub(6, 6, 0);
      else if (t[0] >= 6 && t[2] >= 6) sub(6, 0, 6);
      break;
    default: {
      Vec3i best = t;
      int bs = t[0] + t[1] + t[2];
      for (const Vec3i& c : L.vecs) {
        const Vec3i u = Mod12(Vec3i{t[0] - c[0], t[1] - c[1], t[2] - c[2]});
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

Seitz12 Product12(const Seitz12& a, const Seitz12& b) {
  Seitz12 r;
  r.R = Mul(a.R, b.R);
  const Vec3i at = Mul(a.R, b.t);
  r.t = Mod12(Vec3i{at[0] + a.t[0], at[1] + a.t[1], at[2] + a.t[2]});
  return r;
}

namespace {

// Index of the element with rotation R, or -1.
int Find_Rotation(const std::vector<Seitz12>& table, const Mat3i& R) {
  for (std::size_t k = 0; k < table.size(); ++k)
    if (table[k].R == R) return static_cast<int>(k);
  return -1;
}

// Adds d0 and closes the vectors under addition; stops once they pass limit (the caller
// then refuses the group).
void Add_Lattice_Vector(Lattice12& L, const Vec3i& d0, int limit) {
  std::vector<Vec3i> v = L.vecs;
  v.push_back(Mod12(d0));
  // close under addition
  for (std::size_t i = 0; i < v.size() && v.size() <= static_cast<std::size_t>(limit); ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      const Vec3i s = Mod12(Vec3i{v[i][0] + v[j][0], v[i][1] + v[j][1], v[i][2] + v[j][2]});
      if (s != Vec3i{} && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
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
  std::vector<Seitz12>& table;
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
  void Push(const Seitz12& b, int id) {
    if (id >= 0) where[id] = static_cast<std::int16_t>(table.size());
    table.push_back(b);
    ids.push_back(id);
  }
};

Add_Result Try_Add(Coded_Table& ct, Seitz12 b, int id, const Lattice12& L, bool allow_new,
                   int max_size, Vec3i& d) {
  std::vector<Seitz12>& table = ct.table;
  const int k = ct.Find(b.R, id);
  if (k >= 0) {
    d = Vec3i{b.t[0] - table[k].t[0], b.t[1] - table[k].t[1], b.t[2] - table[k].t[2]};
    if (Is_Lattice12(d, L) || !allow_new) return Add_Result::Known;
    return Add_Result::New_Translation;
  }
  if (static_cast<int>(table.size()) >= max_size) return Add_Result::Full;
  b.t = Canonical12(b.t, L);
  ct.Push(b, id);
  return Add_Result::Added;
}

}  // namespace

bool Close_Group12(std::vector<Seitz12>& table, Lattice12& L, bool allow_new, int max_size,
                   std::string& message, int max_operators) {
  const std::vector<Seitz12> start = table;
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
  Coded_Table ct{table};
  Rotation_Numbers& numbers = Numbers();
  // Try_Add, with a new lattice translation taken into L at once: the closure restarts
  auto add_coded = [&](const Seitz12& g, int id) {
    Vec3i d{};
    Add_Result r = Try_Add(ct, g, id, L, allow_new, max_size, d);
    if (r == Add_Result::New_Translation) {
      Add_Lattice_Vector(L, d, max_operators);
      restart = true;
    }
    if (r != Add_Result::Known && too_large()) r = Add_Result::Too_Large;
    return r;
  };
  auto add = [&](const Seitz12& g) { return add_coded(g, numbers.Number(g.R)); };
  // The product table[i].table[j]: without new translations a known rotation is all
  // there is to know, and its translation is not worked out.
  auto add_product = [&](std::size_t i, std::size_t j) {
    const int a = ct.ids[i], b = ct.ids[j];
    const int id = a >= 0 && b >= 0 ? numbers.Product(a, b) : -1;
    if (id >= 0) {
      if (!allow_new && ct.where[id] >= 0) return Add_Result::Known;
      return add_coded(Product12(table[i], table[j]), id);
    }
    const Seitz12 p = Product12(table[i], table[j]);
    return add_coded(p, numbers.Number(p.R));
  };
  for (int attempt = 0; attempt < 200; ++attempt) {
    ct.Clear();
    restart = false;
    // identity first, generators as given (repeats modulo the lattice dropped)
    for (const Seitz12& g0 : start) {
      Seitz12 g = g0;
      g.t = Canonical12(g.t, L);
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
      Seitz12 b = table[k];
      for (int p = 0; p < 12; ++p) {
        b = Product12(b, table[k]);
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
      if (!restart && allow_new && b.R == table[0].R && !Is_Lattice12(b.t, L)) {
        Add_Lattice_Vector(L, b.t, max_operators);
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

bool Split_Inversion12(std::vector<Seitz12>& table, const Lattice12& L, int& centred,
                       Vec3i& centre24) {
  const Mat3i minus = Neg(Identity3());
  const int k = Find_Rotation(table, minus);
  if (k < 0) return false;
  const Vec3i s = Canonical12(table[k].t, L);
  if (Is_Lattice12(s, L)) {
    centred = 2;
    centre24 = Vec3i{};
  } else {
    centred = 0;
    centre24 = s;   // s twelfths = 2 x centre: the centre is s in 24ths
  }
  std::vector<Seitz12> kept;
  for (const Seitz12& w : table) {
    const Mat3i nr = Neg(w.R);
    bool partner = false;
    for (const Seitz12& u : kept)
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
