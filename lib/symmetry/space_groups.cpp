#include "lib/symmetry/space_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "lib/symmetry/group_generation.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/hall_symbols.h"
#include "lib/symmetry/hm_symbols.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/tables/spgr_generators.h"
#include "lib/tables/spgr_settings_table.h"
#include "lib/tables/spgr_tables_error.h"
#include "lib/tables/wyckoff_table.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace symdetail;

const std::array<std::string, 8> Bravais_Texts = {
    ftext::Fixed("  P: { 000 }", 51),
    ftext::Fixed("  A: { 000;  0  1/2 1/2 }+", 51),
    ftext::Fixed("  B: { 000; 1/2  0  1/2 }+", 51),
    ftext::Fixed("  C: { 000; 1/2 1/2  0  }+", 51),
    ftext::Fixed("  I: { 000; 1/2 1/2 1/2 }+", 51),
    ftext::Fixed("  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+", 51),
    ftext::Fixed("  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+", 51),
    ftext::Fixed("  Z: { 000;  Unconventional Z-centering vectors  }+", 51)};
const std::array<std::string, 3> Centre_Texts = {"Centric (-1 not at origin)", "Acentric  ",
                                                 "Centric (-1 at origin)"};

namespace {

constexpr int kTable = 384;
constexpr int kMax_Group_Operators = 192;   // the most a space group has (48 x 4 in F m -3 m)
std::vector<Mat3i> g_rot(kTable);
std::vector<Vec3f> g_tr(kTable);

// The Hall reader clears the whole of the tables it is given; it writes at most 24
// operators, so it gets tables of 24 and its result goes to the head of the work tables
// (the rest of them is never read on these routes, as after the H-M reader).
void Read_Hall_To_Tables(int& cs, int& centred, int& li, int& nops, std::string& bravais, Vec3f& centre,
                         int& ng, std::string_view symbol) {
  thread_local std::vector<Mat3i> rot(24);
  thread_local std::vector<Vec3f> tr(24);
  Read_Hall_Symbol(cs, centred, li, nops, rot, tr, bravais, centre, ng, symbol);
  const std::size_t n = std::min({rot.size(), tr.size(), g_rot.size()});
  std::copy_n(rot.begin(), n, g_rot.begin());
  std::copy_n(tr.begin(), n, g_tr.begin());
}

const int kHallRows[7] = {211, 213, 215, 375, 429, 457, 463};

// Whether a table field, taken as len characters (cut, or padded with blanks), equals key
// (len characters); upper: the field's letters taken in upper case.
bool Same_Field(std::string_view field, std::string_view key, std::size_t len, bool upper = false) {
  if (key.size() != len) return false;
  for (std::size_t i = 0; i < len; ++i) {
    char c = i < field.size() ? field[i] : ' ';
    if (upper) c = ftext::Upper(c);
    if (c != key[i]) return false;
  }
  return true;
}

// The rows of the settings table: the loaded table's while it is loaded (a caller may have
// changed them), else the built-in rows it is loaded from, so that a setter looking up a
// symbol or two does not build all 612 rows.
int Setting_Rows() {
  return Spgr_Settings_Table.empty() ? kNum_Spgr_Settings : static_cast<int>(Spgr_Settings_Table.size());
}
std::string_view Row_HM(int r) {
  return Spgr_Settings_Table.empty() ? std::string_view(spgr_settings_detail::kSettingRows[r].hm)
                                     : std::string_view(Spgr_Settings_Table[static_cast<std::size_t>(r)].HM_Symbol);
}
std::string_view Row_Hall(int r) {
  return Spgr_Settings_Table.empty() ? std::string_view(spgr_settings_detail::kSettingRows[r].hall)
                                     : std::string_view(Spgr_Settings_Table[static_cast<std::size_t>(r)].Hall_Symbol);
}
int Row_Number(int r) {
  return Spgr_Settings_Table.empty() ? spgr_settings_detail::kSettingRows[r].number
                                     : Spgr_Settings_Table[static_cast<std::size_t>(r)].Number;
}
// Row r as the loaded table holds it (the texts blank-padded to their fields).
Spgr_Setting_Type Setting_Row(int r) {
  if (!Spgr_Settings_Table.empty()) return Spgr_Settings_Table[static_cast<std::size_t>(r)];
  const spgr_settings_detail::Spgr_Setting_Row& src = spgr_settings_detail::kSettingRows[r];
  Spgr_Setting_Type row;
  row.Number = src.number;
  row.HM_Symbol = ftext::Fixed(src.hm, kSpgr_HM_Len);
  row.Hall_Symbol = ftext::Fixed(src.hall, kSpgr_Hall_Len);
  row.Laue_Index = src.laue;
  row.Point_Group_Index = src.point_group;
  for (int k = 0; k < 6; ++k) row.Asu_Bounds[static_cast<std::size_t>(k)] = src.asu[k];
  row.Setting_Code = ftext::Fixed(src.code, kSpgr_Setting_Code_Len);
  return row;
}
// The Hall symbol of row r in a field of 20 characters.
std::string Row_Hall_20(int r) { return ftext::Fixed(ftext::Fixed(Row_Hall(r), kSpgr_Hall_Len), 20); }

// The first row of the settings table whose Hermann-Mauguin (12 characters) or Hall symbol
// (16, upper case) is the key; -1 when none. A setter looks up a symbol or two: a search
// costs less than an index of the whole table would to build.
int Find_Key(bool hall, const std::string& key) {
  const int rows = Setting_Rows();
  for (int r = 0; r < rows; ++r)
    if (hall ? Same_Field(Row_Hall(r), key, 16, true) : Same_Field(Row_HM(r), key, 12)) return r;
  return -1;
}

int Find_HM(const std::string& work) {
  const std::string key = ftext::Fixed(work, 12);
  const int r = Find_Key(false, key);
  if (r >= 0) return r;
  // a full symbol that the table knows by its short form
  const std::string shortform = ftext::Fixed(Reduce_Full_HM_Symbol(ftext::Trimmed(work)), 12);
  return shortform != key ? Find_Key(false, shortform) : -1;
}

int Find_Hall(const std::string& work) { return Find_Key(true, ftext::Fixed(work, 16)); }

// A symbol names a table row by its Hall symbol only when it fits the table's field:
// text after the first 16 characters would otherwise be dropped unread.
bool Hall_Fits_Table(std::string_view symbol) { return ftext::Trimmed(std::string(symbol)).size() <= 16; }

int Find_Number(int n) {
  const int rows = Setting_Rows();
  for (int r = 0; r < rows; ++r)
    if (Row_Number(r) == n) return r;
  return -1;
}

bool Is_Hall_Row(int r) {
  for (int k : kHallRows)
    if (r + 1 == k) return true;
  return false;
}

// The one integer of a text, when the text holds exactly one number.
bool One_Integer(const std::string& s, int& n) {
  const std::string t = ftext::Trimmed(s);
  std::size_t k = t.find_first_not_of(' ');
  if (k == std::string::npos) return false;
  const std::string u = t.substr(k);
  char* e = nullptr;
  const double v = std::strtod(u.c_str(), &e);
  if (e == u.c_str()) return false;
  while (*e == ' ') ++e;
  if (*e != '\0') return false;
  if (std::fabs(v) > 1.0e6) {
    n = v > 0 ? 1000000 : -1000000;
    return true;
  }
  n = static_cast<int>(std::lround(std::trunc(v)));
  return true;
}

// The symbol with the blanks around a setting code's colon removed.
std::string Join_Setting_Code(std::string_view symbol) {
  const std::size_t colon = symbol.find(':');
  if (colon == std::string_view::npos) return std::string(symbol);
  std::size_t a = colon, b = colon + 1;
  while (a > 0 && symbol[a - 1] == ' ') --a;
  while (b < symbol.size() && symbol[b] == ' ') ++b;
  return std::string(symbol.substr(0, a)) + ":" + std::string(symbol.substr(b));
}

void Lattice_Fields(Space_Group_Type& g, const std::string& bravais, int lattice_index) {
  g.Lattice_Letter = ftext::Fixed(Current_Lattice_Letter, 1);
  g.Bravais_Symbol = ftext::Fixed(bravais, 2);
  g.Num_Lattice = Current_Num_Lattice;
  g.Lattice_Vectors.assign(Current_Lattice_Vectors.begin(),
                           Current_Lattice_Vectors.begin() + std::clamp(Current_Num_Lattice, 0, Max_Lattice_Points));
  if (lattice_index >= 1 && lattice_index <= 8) g.Bravais_Text = Bravais_Texts[lattice_index - 1];
}

void Centre_Fields(Space_Group_Type& g, int centred, const Vec3f& centre, int nred, int ngen) {
  if (centred >= 0 && centred <= 2) Set_Fixed(g.Centre_Text, Centre_Texts[centred], Len_Centre_Text);
  g.Centred = centred;
  g.Centre_Position = centre;
  g.Num_Reduced_Ops = nred;
  g.Num_Generators = std::max(ngen, 0);
}

// The operators are distinct modulo integral translations and closed under products.
bool Is_Closed_Group(const Space_Group_Type& g) {
  using Key = std::pair<Mat3i, Vec3i>;
  auto key = [](const Sym_Oper_Type& o) {
    const Vec3f r = Reduce_Modulo_Lattice(o.Tr);
    return Key{o.Rot, Translation_Key(r)};
  };
  std::vector<Key> keys;
  keys.reserve(g.Operators.size());
  for (const Sym_Oper_Type& o : g.Operators) keys.push_back(key(o));
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
  for (const Sym_Oper_Type& a : g.Operators)
    for (const Sym_Oper_Type& b : g.Operators)
      if (!std::binary_search(keys.begin(), keys.end(), key(Multiply_Symop(a, b)))) return false;
  return true;
}

}  // namespace

namespace {

// An orbit text as the record keeps it: cut or blank-padded to 40 characters.
using Orbit_Key = std::array<char, 40>;
Orbit_Key Key40(std::string_view s) {
  Orbit_Key k;
  k.fill(' ');
  std::copy_n(s.begin(), std::min(s.size(), k.size()), k.begin());
  return k;
}

// A hash of whole words, for finding equal keys and images among many quickly: each word
// times its own odd constant, the products summed and mixed once, so that the products do
// not wait on one another. The lists compare the values themselves; the hash only spreads
// them over the slots (its top bits).
template <class T>
std::uint64_t Hash_Words(const T& x) {
  static_assert(sizeof(T) % 8 == 0 && sizeof(T) <= 64);
  static constexpr std::uint64_t kMul[8] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                                            0xD6E8FEB86659FD93ull, 0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
                                            0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull};
  const char* p = reinterpret_cast<const char*>(&x);
  std::uint64_t h = 0;
  for (std::size_t k = 0; k < sizeof(T) / 8; ++k) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * k, 8);
    h += (w ^ (w >> 32)) * kMul[k];
  }
  h ^= h >> 31;
  return h * 0xBF58476D1CE4E5B9ull;
}

// A list of values in the order they are added, found by their hashes in a table of
// slots (open addressing); past half the slots the list is looked through instead. A slot
// holds the index of its item and the round of the list it was filled in: emptying the
// list starts a new round, and slots of earlier rounds count as free.
template <class T>
struct Hashed_List {
  static constexpr std::size_t kSlots = 256;   // more than twice the operators of a group
  std::vector<T> items;
  std::vector<std::uint64_t> hashes;
  std::array<std::uint32_t, kSlots> slot{};   // round << 16 | index, round 0 never in use
  std::uint32_t round = 1;
  bool indexed = true;   // every item is in the table
  void Clear() {
    if (++round == 0x10000u) {
      slot.fill(0);
      round = 1;
    }
    indexed = true;
    items.clear();
    hashes.clear();
  }
  bool Filled(std::size_t s) const { return (slot[s] >> 16) == round; }
  bool Has(const T& x, std::uint64_t h) const {
    auto same = [&](std::size_t k) { return hashes[k] == h && std::memcmp(&items[k], &x, sizeof(T)) == 0; };
    if (!indexed) {
      for (std::size_t k = 0; k < items.size(); ++k)
        if (same(k)) return true;
      return false;
    }
    for (std::size_t s = static_cast<std::size_t>(h >> 56);; s = (s + 1) % kSlots) {
      if (!Filled(s)) return false;
      if (same(slot[s] & 0xffffu)) return true;
    }
  }
  void Add(const T& x, std::uint64_t h) {
    if (indexed && items.size() * 2 < kSlots) {
      std::size_t s = static_cast<std::size_t>(h >> 56);
      while (Filled(s)) s = (s + 1) % kSlots;
      slot[s] = round << 16 | static_cast<std::uint32_t>(items.size());
    } else {
      indexed = false;
    }
    items.push_back(x);
    hashes.push_back(h);
  }
};

// An image of the representative: the code of its linear part R.M (Linear_Codes) and its
// translation as computed, bit for bit.
struct Orbit_Image {
  std::uint64_t m = 0;
  Vec3f t{};
  std::uint32_t pad = 0;
};

// Codes of the linear parts R.M of the images of a representative with matrix M, made
// without the product: a row of M is held as one integer, its entries 7 bits apart, and
// the rows of R.M as such integers 21 bits apart, so that the code of R.M is a sum of the
// entries of R times fixed words. While every entry of R.M is below 64 in magnitude (the
// entries of M are within -9..9 and those of R within -1..1) different matrices give
// different codes.
class Linear_Codes {
 public:
  explicit Linear_Codes(const Mat3i& M) {
    ok_ = true;
    for (const auto& row : M)
      for (int x : row) ok_ = ok_ && x >= -9 && x <= 9;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        const std::int64_t w = M[k][0] + 128 * static_cast<std::int64_t>(M[k][1]) + 16384 * static_cast<std::int64_t>(M[k][2]);
        x_[i][k] = w * (std::int64_t{1} << (21 * i));
      }
  }
  bool Usable() const { return ok_; }
  // the code of R.M, when R has entries within -1..1 (false otherwise)
  bool Code(const Mat3i& R, std::uint64_t& code) const {
    std::int64_t c = 0;
    int bad = 0;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        bad |= R[i][k] + 1;
        c += R[i][k] * x_[i][k];
      }
    code = static_cast<std::uint64_t>(c);
    return (bad & ~3) == 0;
  }

 private:
  std::int64_t x_[3][3];
  bool ok_ = false;
};

struct Orbit_Work {
  Hashed_List<Orbit_Key> keys;
  Hashed_List<Orbit_Image> seen;
  Hashed_List<Orbit_Image> listed;   // images whose text is among the keys
  std::vector<std::uint64_t> key_codes;   // the linear part of each key, while they are known
  Short_Text text;
};

// The representative is read first (Read_Orbit_Start, which goes through the module's
// error state and leaves it reset), its orbit worked out after (Orbit_Keys, which touches
// no state but work): the setter reads the representatives when it sets the group and
// leaves the orbits for when they are read.
struct Orbit_Start {
  bool blank = true;   // no representative: no keys
  Orbit_Key k0{};      // its text as a 40-character field
  Mat3i Mi{};
  Vec3f p{};
};
Orbit_Start Read_Orbit_Start(std::string_view pos) {
  Orbit_Start s;
  const std::string_view p0 = ftext::Trim(pos);
  const std::size_t first = p0.find_first_not_of(' ');
  if (first == std::string_view::npos) return s;
  s.blank = false;
  // the texts are compared as the 40-character fields they become
  s.k0 = Key40(p0.substr(first));
  Read_Symop_Text(pos, 1, s.Mi, &s.p, false);
  Reset_Symmetry_Error();
  return s;
}

// What the orbits are made from: the group's operators and centring vectors.
struct Orbit_Group {
  int Num_Lattice = 0;
  int Multiplicity = 0;
  std::span<const Sym_Oper_Type> Operators;
  std::span<const Vec3f> Lattice_Vectors;
};
Orbit_Group Group_Of(const Space_Group_Type& g) {
  return {g.Num_Lattice, g.Multiplicity, g.Operators, g.Lattice_Vectors};
}

// The texts of the orbit of a representative, as 40-character keys in work.keys (none for
// a blank one).
//
// An image's text is looked for among the keys, and with the centring vectors added to its
// translation, only when a key has the same linear part. The writer gives the linear part
// of an integer matrix (entries of two digits at most) as the signed coefficients in front
// of the letters x, y, z of each comma-separated row, and the translation after the last
// letter, with no letter, comma or blank in the text of a finite translation: two texts
// that differ in the linear part are different texts. While every key is such a text of a
// known matrix, shorter than the 40 characters of a key (so that no cut shortens it), a
// linear part no key has gives a text no key has, whatever the translation, and the image
// is a new position of the orbit.
void Orbit_Keys(const Orbit_Group& spg, const Orbit_Start& start, Orbit_Work& work) {
  work.keys.Clear();
  work.seen.Clear();
  work.listed.Clear();
  work.key_codes.clear();
  if (start.blank) return;
  const Orbit_Key& k0 = start.k0;
  work.keys.Add(k0, Hash_Words(k0));
  const Mat3i& Mi = start.Mi;
  const Vec3f& p = start.p;
  const int last = spg.Num_Lattice > 0 ? spg.Multiplicity / spg.Num_Lattice : spg.Multiplicity;
  auto key_of = [&work](const Mat3i& mi, const Vec3f& t) {
    Mat3f m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(mi[i][j]);
    work.text.Clear();
    Write_Symop_Text_Real(m, t, work.text);
    return Key40(work.text.View());
  };
  auto is_short = [](const Orbit_Key& k) { return k[39] == ' '; };
  const Linear_Codes lc(Mi);
  // codes: the linear part of every key is known, the representative's own text being
  // the writer's text of what it reads as; bloom: a bit per key code
  std::uint64_t code0 = 0, bloom = 0;
  bool codes = lc.Usable() && lc.Code(Identity3(), code0) && is_short(k0) && key_of(Mi, p) == k0;
  for (int L = 1; L < spg.Num_Lattice && L < static_cast<int>(spg.Lattice_Vectors.size()); ++L)
    for (float x : spg.Lattice_Vectors[L]) codes = codes && std::isfinite(x);
  auto bit = [](std::uint64_t c) { return std::uint64_t{1} << ((c * 0x9E3779B97F4A7C15ull) >> 58); };
  auto note_key = [&](const Orbit_Key& k, bool coded, std::uint64_t c) {
    if (!codes) return;
    if (!coded || !is_short(k)) {
      codes = false;
      return;
    }
    work.key_codes.push_back(c);
    bloom |= bit(c);
  };
  if (codes) {
    work.key_codes.push_back(code0);
    bloom = bit(code0);
  }
  auto has_code = [&work, &bloom, &bit](std::uint64_t c) {
    if (!(bloom & bit(c))) return false;
    return std::find(work.key_codes.begin(), work.key_codes.end(), c) != work.key_codes.end();
  };
  for (int k = 1; k < last && k < static_cast<int>(spg.Operators.size()); ++k) {
    const Sym_Oper_Type& op = spg.Operators[k];
    // R.p + t reduced, worked out as Mul and Reduce_Modulo_Lattice do, term by term
    Vec3f pp;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      const float r = static_cast<float>(op.Rot[i][0]) * p[0] + static_cast<float>(op.Rot[i][1]) * p[1] +
                      static_cast<float>(op.Rot[i][2]) * p[2];
      const float w = (r + op.Tr[i]) + 10.0f;
      pp[i] = w - std::trunc(w);
    }
    Orbit_Image image;
    image.t = pp;
    // images are told apart by their codes when they have them; the others always get
    // their texts
    const bool coded = lc.Usable() && lc.Code(op.Rot, image.m);
    const std::uint64_t ih = coded ? Hash_Words(image) : 0;
    // R.M in integers: the products of small integers are exact in floats as well, which
    // the text is written from (a zero may lose its sign, which neither the text nor the
    // comparisons see)
    if (codes && coded && std::isfinite(pp[0]) && std::isfinite(pp[1]) && std::isfinite(pp[2]) &&
        !has_code(image.m)) {
      // a linear part no key has: a new position (and an image not met before)
      const Orbit_Key T = key_of(Mul(op.Rot, Mi), pp);
      work.keys.Add(T, Hash_Words(T));
      note_key(T, true, image.m);
      work.seen.Add(image, ih);
      work.listed.Add(image, ih);
      continue;
    }
    // An image already met, bit for bit, gives the same text and the same answer again
    // (the list only grows): only new images are written. Special positions have few.
    if (coded) {
      if (work.seen.Has(image, ih)) continue;
      work.seen.Add(image, ih);
    }
    const Mat3i Mi_p = Mul(op.Rot, Mi);
    const Orbit_Key T = key_of(Mi_p, pp);
    const std::uint64_t th = Hash_Words(T);
    if (work.keys.Has(T, th)) {
      if (coded) work.listed.Add(image, ih);
      continue;
    }
    bool found = false;
    for (int L = 1; L < spg.Num_Lattice && !found; ++L) {
      Vec3f q = pp;
      for (int i = 0; i < 3; ++i) q[i] += spg.Lattice_Vectors[L][i];
      q = Reduce_Modulo_Lattice(q);
      // a shifted image met before with its text among the keys needs no text
      Orbit_Image shifted = image;
      shifted.t = q;
      const std::uint64_t sh = coded ? Hash_Words(shifted) : 0;
      if (coded && work.listed.Has(shifted, sh)) {
        found = true;
      } else {
        const Orbit_Key S = key_of(Mi_p, q);
        if (work.keys.Has(S, Hash_Words(S))) {
          if (coded) work.listed.Add(shifted, sh);
          found = true;
        }
      }
    }
    if (found) continue;
    work.keys.Add(T, th);
    note_key(T, coded, image.m);
    if (coded) work.listed.Add(image, ih);
  }
}

Orbit_Work& Orbit_Scratch() {
  thread_local Orbit_Work work;
  return work;
}

// The orbits of a tabulated group, worked out once, when first read, from the operators and
// centring vectors the group had when it was set and the representatives read then.
class Table_Orbits final : public Wyckoff_Orbit_Source {
 public:
  explicit Table_Orbits(const Space_Group_Type& g)
      : num_lattice_(g.Num_Lattice), multiplicity_(g.Multiplicity), operators_(g.Operators),
        lattice_(g.Lattice_Vectors) {}
  std::vector<Orbit_Start> starts;   // one per orbit

  std::size_t Count() const override { return starts.size(); }
  const Wyckoff_Orbit_Type& Orbit(std::size_t k) const override {
    std::call_once(once_, [this] { Derive(); });
    return orbits_[k];
  }

 private:
  void Derive() const {
    std::vector<Wyckoff_Orbit_Type> orbits(starts.size());
    const Orbit_Group group{num_lattice_, multiplicity_, operators_, lattice_};
    Orbit_Work& work = Orbit_Scratch();
    for (std::size_t k = 0; k < starts.size(); ++k) {
      Wyckoff_Orbit_Type& o = orbits[k];
      Orbit_Keys(group, starts[k], work);
      const int n = std::min(static_cast<int>(work.keys.items.size()), Max_Wyckoff_Positions);
      // the texts of the orbit and blanks after them
      for (int j = 0; j < Max_Wyckoff_Positions; ++j) {
        std::string& t = o.Positions[j];
        if (t.size() != 40) t.assign(40, ' ');
        if (j < n) std::memcpy(t.data(), work.keys.items[j].data(), 40);
        else std::memset(t.data(), ' ', 40);
      }
      o.Num_Positions = n;
      o.Multp = num_lattice_ * n;
    }
    orbits_ = std::move(orbits);
  }

  int num_lattice_, multiplicity_;
  std::vector<Sym_Oper_Type> operators_;
  std::vector<Vec3f> lattice_;
  mutable std::once_flag once_;
  mutable std::vector<Wyckoff_Orbit_Type> orbits_;
};

// The operator texts of records cleared in this thread, empty but with their storage, for
// the next records built: a program that sets groups one after another does not allocate
// their texts again.
std::vector<std::string>& Spare_Texts() {
  thread_local std::vector<std::string> spare;
  return spare;
}
void Keep_Texts(std::vector<std::string>& texts) {
  std::vector<std::string>& spare = Spare_Texts();
  for (std::string& t : texts)
    if (spare.size() < 4 * 192) spare.push_back(std::move(t));
  texts.clear();
}
// texts becomes n strings (kept ones with what they held), every one of them written in
// full by the caller.
void Reuse_Texts(std::vector<std::string>& texts, int n) {
  std::vector<std::string>& spare = Spare_Texts();
  texts.clear();
  texts.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) {
    if (spare.empty()) {
      texts.emplace_back();
      continue;
    }
    texts.push_back(std::move(spare.back()));
    spare.pop_back();
  }
}

// The Wyckoff position texts of orbits from..26, NUL-filled in place.
void Clear_Positions(Space_Group_Type& g, int from) {
  if (!g.Wyckoff.Orbits.Held()) return;   // every orbit of the record's own reads as new
  for (int k = std::max(from, 0); k < Max_Wyckoff_Orbits; ++k) g.Wyckoff.Orbits[k].Positions.Clear();
}

// Init_Space_Group without the position texts.
void Init_Except_Positions(Space_Group_Type& g) {
  // In place, so that a record rebuilt many times keeps the storage of its texts.
  g.SG_Number = 0;
  g.HM_Symbol.assign(Len_HM_Symbol, ' ');
  g.Hall_Symbol.assign(Len_Hall_Symbol, ' ');
  g.Generalized_Hall_Symbol.assign(Len_Generalized_Hall, ' ');
  g.CrystalSys.assign(Len_CrystalSys, ' ');
  g.Laue_Class.assign(Len_Laue, ' ');
  g.Point_Group.assign(Len_Point_Group, ' ');
  g.Table_Setting.assign(Len_Table_Setting, ' ');
  g.Setting_Type.assign(Len_Setting_Type, ' ');
  g.Hexagonal_Axes = false;
  g.Lattice_Letter.assign(1, ' ');
  g.Bravais_Symbol.assign(2, ' ');
  g.Num_Lattice = 0;
  g.Lattice_Vectors.clear();
  g.Bravais_Text.assign(Len_Bravais_Text, ' ');
  g.Centre_Text.assign(Len_Centre_Text, ' ');
  g.Centred = 0;
  g.Centre_Position = Vec3f{};
  g.Num_Reduced_Ops = 0;
  g.Multiplicity = 0;
  g.Num_Generators = 0;
  g.Operators.clear();
  Keep_Texts(g.Operator_Texts);
  g.Wyckoff.Num_Orbits = 0;
  g.Wyckoff.Orbits.Drop_Source();   // orbits left to a source are never worked out
  // (a record that holds no orbits of its own reads them as new ones already)
  if (g.Wyckoff.Orbits.Held()) {
    for (Wyckoff_Orbit_Type& o : g.Wyckoff.Orbits) {
      o.Multp = 0;
      o.Site.assign(6, '\0');
      o.Num_Positions = 0;
      o.Representative.assign(40, '\0');
    }
  }
  g.Asym_Unit = {};
}

}  // namespace

void Init_Space_Group(Space_Group_Type& g) {
  Init_Except_Positions(g);
  Clear_Positions(g, 0);   // the texts the orbits hold, cleared in place
}

void Reset_Symmetry_State() {
  Reset_Symmetry_Error();
  Reset_Current_Lattice();
  Hexagonal_Setting = false;
}

void Set_SpaceGroup(std::string_view space_gen_in, Space_Group_Type& spg,
                    std::span<const std::string> gen, const int* ngen, const char* mode,
                    bool hall_flag) {
  // The position texts of the orbits the record gets are all written below: only the
  // others are cleared, on every way out.
  Init_Except_Positions(spg);
  struct Clear_Rest {
    Space_Group_Type& g;
    ~Clear_Rest() { Clear_Positions(g, g.Wyckoff.Num_Orbits); }
  } clear_rest{spg};
  Reset_Symmetry_Error();
  for (int i = 0; i < 3; ++i) spg.Asym_Unit[i][1] = 1.0f;

  // "R -3 c :R" and "R -3 c: R" name the setting "R -3 c:R", as ":2" and ":H" do
  const std::string joined = Join_Setting_Code(space_gen_in);
  const std::string_view space_gen = joined;
  std::string kind = "   ";
  std::string work = ftext::Upper(ftext::Fixed(space_gen, 20));
  int entry = -1;
  const bool have_gen = ngen != nullptr && !gen.empty();
  if (!mode) {
    int n = 0;
    if (One_Integer(work, n)) {
      if (n < 1 || n > 230) {
        Set_Symmetry_Error(" Number of Space Group out of limits");
        return;
      }
      entry = Find_Number(n);
      work = Row_Hall_20(entry);
      kind = "HAL";
    } else {
      entry = Find_HM(work);
      if (entry >= 0) {
        kind = "HMS";
        if (hall_flag || Is_Hall_Row(entry)) {
          kind = "HAL";
          work = Row_Hall_20(entry);
        }
      } else {
        entry = Hall_Fits_Table(space_gen) ? Find_Hall(ftext::Upper(ftext::Fixed(work, 16))) : -1;
        if (entry >= 0) kind = "HAL";
        else kind = have_gen ? "GEN" : "HAL";
        // "R 3 2:H", "P n n n:2": a setting suffix that the table leaves implicit names
        // the row of the bare symbol whose setting code holds it.
        const std::size_t colon = work.find(':');
        if (entry < 0 && !have_gen && colon != std::string::npos && colon > 0) {
          const std::string suffix = ftext::Trimmed(work.substr(colon + 1));
          const std::string bare = ftext::Fixed(work.substr(0, colon), 12);
          for (int r = 0; r < Setting_Rows() && !suffix.empty(); ++r)
            if (ftext::Fixed(Row_HM(r), 12) == bare &&
                ftext::Upper(Setting_Row(r).Setting_Code).find(suffix) != std::string::npos) {
              entry = r;
              kind = "HMS";
              break;
            }
        }
      }
    }
  } else {
    kind = ftext::Upper(ftext::Fixed(mode, 3));
    if (kind == "HMS") {
      entry = Find_HM(work);
      // Rows that the symbol analyser does not build correctly go through their Hall symbol.
      if (entry >= 0 && Is_Hall_Row(entry)) {
        kind = "HAL";
        work = Row_Hall_20(entry);
      }
    } else if (kind == "ITC") {
      int n = 0;
      if (One_Integer(work.substr(0, 12), n)) {
        if (n < 1 || n > 230) {
          Set_Symmetry_Error(" The number of the space group should be in the interval [1,230]");
          return;
        }
        entry = Find_Number(n);
      } else {
        entry = Find_HM(work);
      }
    } else if (kind == "HAL") {
      entry = Hall_Fits_Table(space_gen) ? Find_Hall(ftext::Upper(ftext::Fixed(work, 16))) : -1;
    }
  }

  int cs = 0, centred = 1, li = 0, nops = 0, ng = 0;
  bool itc_check_row = false;
  std::string bravais = "  ";
  Vec3f centre{};
  const int n_given = ngen ? *ngen : 0;
  if (kind == "HMS") {
    const std::size_t p = std::string(space_gen).find(':');
    if (p == std::string::npos) {
      Read_HM_Symbol(cs, centred, li, nops, g_rot, g_tr, bravais, ftext::Fixed(space_gen, 20));
    } else if (entry >= 0) {
      work = Row_Hall_20(entry);
      Read_Hall_To_Tables(cs, centred, li, nops, bravais, centre, ng, work);
      if (Symmetry_Error) return;
    } else {
      Read_HM_Symbol(cs, centred, li, nops, g_rot, g_tr, bravais,
                     ftext::Fixed(std::string(space_gen).substr(0, p), 20));
    }
    if (entry >= 0) {
      Fill_From_Settings_Row(spg, Setting_Row(entry));
      if (p != std::string::npos) {
        spg.Setting_Type = ftext::Fixed("Generated from Hall symbol", Len_Setting_Type);
      } else {
        spg.Setting_Type = ftext::Fixed("IT (Generated from Hermann-Mauguin symbol)", Len_Setting_Type);
        const int n = spg.SG_Number;
        ng = n <= 2 ? 0 : n <= 15 ? 1 : n <= 74 ? 2 : n <= 88 ? 1 : n <= 142 ? 2 : n <= 148 ? 1
           : n <= 167 ? 2 : n <= 176 ? 1 : n <= 194 ? 2 : 3;
      }
    } else {
      spg.HM_Symbol = ftext::Fixed(space_gen, Len_HM_Symbol);
      ng = 0;
      spg.Setting_Type = ftext::Fixed("IT (Generated from Hermann-Mauguin symbol)", Len_Setting_Type);
    }
  } else if (kind == "HAL") {
    // a Hall symbol found in no table row is read whole (origin shifts may run past 20)
    const std::string hall_text = entry >= 0 ? work : ftext::Upper(std::string(space_gen));
    Read_Hall_To_Tables(cs, centred, li, nops, bravais, centre, ng, hall_text);
    if (Symmetry_Error) return;
    if (entry >= 0) Fill_From_Settings_Row(spg, Setting_Row(entry));
    else spg.Hall_Symbol = ftext::Fixed(work, Len_Hall_Symbol);
    spg.Setting_Type = ftext::Fixed("Generated from Hall symbol", Len_Setting_Type);
  } else if (kind == "ITC") {
    // The tabulated generators of the standard group, completed by the generator route.
    Reset_Spgr_Tables_Error();
    std::string gtext;
    const std::string key = entry >= 0 ? std::to_string(Row_Number(entry)) : ftext::Trimmed(work);
    Get_Spgr_Generators(key, gtext);
    if (Spgr_Tables_Error) {
      Set_Symmetry_Error(" Problems in SpaceGroup: " + ftext::Trimmed(work) +
                         " => the HM symbol or the number is incorrect ");
      return;
    }
    const std::string list = ftext::Trimmed(gtext);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t e = list.find(';', start);
      pieces.push_back(list.substr(start, e == std::string::npos ? std::string::npos : e - start));
      if (e == std::string::npos) break;
      start = e + 1;
    }
    int n = 0;
    for (const std::string& piece : pieces) {
      if (ftext::Trimmed(piece).find_first_not_of(' ') == std::string::npos) continue;
      if (n >= kTable) break;
      Read_Symop_Text(ftext::Fixed(piece, 20), 1, g_rot[n], &g_tr[n]);
      if (Symmetry_Error) return;
      ++n;
    }
    std::string letter;
    Get_Group_Operators_From_Generators(cs, centred, li, n, g_rot, g_tr, bravais, centre, ng, letter);
    ng = static_cast<int>(pieces.size());
    nops = n;
    if (entry >= 0) {
      // The tabulated generators are those of the standard setting (origin choice 2, unique
      // axis b, hexagonal axes): the row that describes these operators is the one taken,
      // not merely the first row of the number.
      itc_check_row = true;
      Fill_From_Settings_Row(spg, Setting_Row(entry));
      spg.Setting_Type = ftext::Fixed("Generated from explicit IT generators", Len_Setting_Type);
    } else {
      spg.HM_Symbol = ftext::Fixed(space_gen, Len_HM_Symbol);
    }
  } else if (kind == "GEN") {
    if (!have_gen) {
      Set_Symmetry_Error(" Generators should be provided in GEN calling Set_SpaceGroup");
      return;
    }
    const int n_use = std::clamp(n_given, 0, static_cast<int>(gen.size()));
    if (n_given > static_cast<int>(gen.size()) || n_given > kTable) {
      Set_Symmetry_Error(" More generators announced than given to Set_SpaceGroup");
      return;
    }
    for (int k = 0; k < n_use; ++k) {
      bool ok = false;
      Get_Generator_Element_Type(gen[k], ok);
      if (!ok) return;
    }
    for (int k = 0; k < n_use; ++k) {
      Read_Symop_Text(gen[k], 1, g_rot[k], &g_tr[k]);
      if (Symmetry_Error) return;
    }
    int n = n_use;
    std::string letter;
    Get_Group_Operators_From_Generators(cs, centred, li, n, g_rot, g_tr, bravais, centre, ng, letter);
    nops = n;
    spg.HM_Symbol = ftext::Fixed("unknown", Len_HM_Symbol);
    spg.Setting_Type = ftext::Fixed("Non-Conventional (user-given operators)", Len_Setting_Type);
  } else if (kind == "FIX") {
    if (!have_gen) {
      Set_Symmetry_Error(" Generators should be provided if FIX option is Used");
      return;
    }
    if (n_given > static_cast<int>(gen.size()) || n_given > kTable) {
      Set_Symmetry_Error(" More operators announced than given to Set_SpaceGroup");
      return;
    }
    const int n_use = std::max(n_given, 0);
    for (int k = 0; k < n_use; ++k) {
      Read_Symop_Text(gen[k], 1, g_rot[k], &g_tr[k]);
      if (Symmetry_Error) return;
    }
    nops = n_use;
    ng = n_use - 1;
    const std::string sg = ftext::Trimmed(space_gen);
    const std::string hint = sg.empty() ? "Z" : sg.substr(sg.find_first_not_of(' '), 1);
    std::vector<Mat3i> r(g_rot.begin(), g_rot.begin() + nops);
    std::vector<Vec3f> t(g_tr.begin(), g_tr.begin() + nops);
    std::string letter;
    Get_Lattice_Type(cs, centred, li, nops, r, t, bravais, centre, letter, &hint);
    spg.HM_Symbol = ftext::Fixed("unknown", Len_HM_Symbol);
    spg.Hall_Symbol = ftext::Fixed("unknown", Len_Hall_Symbol);
    spg.Table_Setting = ftext::Fixed("Fixed symmetry operators (no info)", Len_Table_Setting);
    spg.Setting_Type = ftext::Fixed("Non-Conventional (user-given operators)", Len_Setting_Type);
  } else {
    Set_Symmetry_Error(" Problems in SpaceGroup");
    return;
  }
  // fields every route fills the same way
  if (cs >= 1 && cs <= 7) spg.CrystalSys = Crystal_System_Names[cs - 1];
  Lattice_Fields(spg, bravais, li);
  Centre_Fields(spg, centred, centre, nops, ng);

  // Completion
  if (Symmetry_Error) return;
  const int nred = spg.Num_Reduced_Ops;
  spg.Hexagonal_Axes = Is_Hexagonal_Rotation_Set(nred, std::span<const Mat3i>(g_rot.data(), nred));
  Hexagonal_Setting = spg.Hexagonal_Axes;
  const bool fix = kind == "FIX";
  if (fix) spg.Multiplicity = nred;
  else spg.Multiplicity = nred * spg.Num_Lattice * (spg.Centred == 1 ? 1 : 2);
  if (!fix && spg.Multiplicity > kMax_Group_Operators) {
    // no space group is that large: refused before the list is expanded and checked
    const int m = spg.Multiplicity;
    Init_Space_Group(spg);
    for (int i = 0; i < 3; ++i) spg.Asym_Unit[i][1] = 1.0f;
    Set_Symmetry_Error(" The operators generate more than " + std::to_string(kMax_Group_Operators) +
                       " operators (" + std::to_string(m) + ")");
    return;
  }
  spg.Operators.resize(spg.Multiplicity);
  Reuse_Texts(spg.Operator_Texts, spg.Multiplicity);
  for (int k = 0; k < nred; ++k) spg.Operators[k] = Sym_Oper_Type{g_rot[k], g_tr[k]};
  if (!fix) {
    int m = nred;
    if (spg.Centred != 1) {
      for (int k = 0; k < nred; ++k) {
        Sym_Oper_Type o{Neg(g_rot[k]), Vec3f{}};
        for (int i = 0; i < 3; ++i)
          o.Tr[i] = (spg.Centred == 0 ? 2.0f * spg.Centre_Position[i] : 0.0f) - g_tr[k][i];
        o.Tr = Reduce_Modulo_Lattice(o.Tr);
        spg.Operators[nred + k] = o;
      }
      m = 2 * nred;
    }
    for (int L = 1; L < spg.Num_Lattice; ++L)
      for (int j = 0; j < m; ++j) {
        Sym_Oper_Type o = spg.Operators[j];
        for (int i = 0; i < 3; ++i) o.Tr[i] += spg.Lattice_Vectors[L][i];
        o.Tr = Reduce_Modulo_Lattice(o.Tr);
        spg.Operators[m * L + j] = o;
      }
  }
  if (!fix && entry < 0 && !Is_Closed_Group(spg)) {
    // A symbol of no tabulated setting whose operators do not form a group (or repeat one
    // another) is refused rather than returned as some other group.
    const std::string what = ftext::Trimmed(space_gen);
    Init_Space_Group(spg);
    for (int i = 0; i < 3; ++i) spg.Asym_Unit[i][1] = 1.0f;
    Set_Symmetry_Error(" The symbol " + what + " does not give a space group: its operators do not form a group");
    return;
  }
  Short_Text text;
  for (int k = 0; k < spg.Multiplicity; ++k) {
    // the text over blanks, its first 50 characters taken whole (a shorter one blank-padded)
    text.Clear();
    std::memset(text.c.data(), ' ', Len_Operator_Text);
    Write_Symop_Text(spg.Operators[k].Rot, spg.Operators[k].Tr, text);
    std::string& t = spg.Operator_Texts[k];
    if (t.size() != Len_Operator_Text) t.assign(Len_Operator_Text, ' ');
    std::memcpy(t.data(), text.c.data(), Len_Operator_Text);
  }
  if (entry < 0) {
    Get_Laue_And_Point_Group(spg, spg.Laue_Class, spg.Point_Group);
    Reset_Symmetry_Error();
  }
  if (spg.Centred == 0) {
    // the inversion of the list: operator nred+1, or for a fixed list the last one given
    int k = nred;
    if (fix || k >= spg.Multiplicity) {
      k = -1;
      for (int j = 0; j < spg.Multiplicity; ++j)
        if (Is_Minus_Identity(spg.Operators[j].Rot)) k = j;
    }
    if (k >= 0 && k < spg.Multiplicity)
      spg.Centre_Text =
          ftext::Fixed(ftext::Trimmed(spg.Centre_Text) + "  Gen(-1):" + spg.Operator_Texts[k], Len_Centre_Text);
  }
  if (kind == "GEN") Identify_Group_From_Operators(spg);
  if (itc_check_row) {
    Space_Group_Type probe = spg;
    Identify_Group_From_Operators(probe);
    if (probe.SG_Number == spg.SG_Number && ftext::Trimmed(probe.Setting_Type) == "Tabulated Setting") {
      spg.HM_Symbol = probe.HM_Symbol;
      spg.Hall_Symbol = probe.Hall_Symbol;
      spg.Table_Setting = probe.Table_Setting;
      spg.Asym_Unit = probe.Asym_Unit;
      spg.Laue_Class = probe.Laue_Class;
      spg.Point_Group = probe.Point_Group;
    }
    Reset_Symmetry_Error();
  }
  if (!ftext::Trimmed(spg.HM_Symbol).empty()) {
    // Wyckoff positions of a tabulated symbol
    const std::string key = spg.HM_Symbol.substr(0, 12);
    // The first row of the symbol: in the Wyckoff table when it is loaded, else in the
    // built-in rows it is loaded from (the same texts, cut or padded to their fields).
    int count = -1;
    std::function<std::string(int)> orbit;
    auto find_wyckoff = [&](const std::string& k12) {
      if (Wyckoff_Table_Allocated()) {
        std::size_t wr = 0;
        while (wr < Wyckoff_Table.size() && !Same_Field(Wyckoff_Table[wr].HM_Symbol, k12, 12)) ++wr;
        if (wr < Wyckoff_Table.size()) {
          const Wyckoff_Record& w = Wyckoff_Table[wr];
          count = w.Num_Orbit;
          orbit = [&w](int k) { return w.Orbit[static_cast<std::size_t>(k)]; };
        }
      } else {
        int wr = 0;
        while (wr < kNum_Wyckoff_Rows && !Same_Field(wyckoff_detail::kWyckoffRows[wr].key, k12, 12)) ++wr;
        if (wr < kNum_Wyckoff_Rows) {
          const wyckoff_detail::Wyckoff_Row& w = wyckoff_detail::kWyckoffRows[wr];
          count = w.count;
          orbit = [&w](int k) {
            const char* text = k < w.count ? w.orbit[k] : "";
            return ftext::Fixed(text, kWyckoff_Orbit_Len);
          };
        }
      }
      return count >= 0;
    };
    const std::string hall = ftext::Upper(ftext::Fixed(spg.Hall_Symbol, 16));
    if (!find_wyckoff(key) && !ftext::Trimmed(hall).empty()) {
      // The Wyckoff table names a setting by one of its symbols ("P 21/C"); another symbol
      // of the same setting ("P 1 21/C 1") finds it through the rows of its Hall symbol.
      for (int r = 0; r < Setting_Rows(); ++r)
        if (Same_Field(Row_Hall(r), hall, 16, true) &&
            find_wyckoff(ftext::Fixed(ftext::Fixed(Row_HM(r), kSpgr_HM_Len), 12)))
          break;
    }
    if (count >= 0) {
      spg.Wyckoff.Num_Orbits = std::clamp(count, 0, Max_Wyckoff_Orbits);
      // The representatives are read now, the orbits worked out when first read.
      if (spg.Wyckoff.Num_Orbits > 0) {
        auto src = std::make_shared<Table_Orbits>(spg);
        src->starts.reserve(static_cast<std::size_t>(spg.Wyckoff.Num_Orbits));
        for (int k = 0; k < spg.Wyckoff.Num_Orbits; ++k) src->starts.push_back(Read_Orbit_Start(orbit(k)));
        spg.Wyckoff.Orbits.Defer(std::move(src));
      }
    }
    for (std::size_t k = 1; k < spg.HM_Symbol.size(); ++k) spg.HM_Symbol[k] = ftext::Lower(spg.HM_Symbol[k]);
  }
  Reset_Symmetry_Error();
}

void Get_Wyckoff_Orbit_Texts(const Space_Group_Type& spg, std::string_view pos, int& n,
                             std::vector<std::string>& texts) {
  Orbit_Work& work = Orbit_Scratch();
  Orbit_Keys(Group_Of(spg), Read_Orbit_Start(pos), work);
  texts.clear();
  texts.reserve(work.keys.items.size());
  for (const Orbit_Key& k : work.keys.items) texts.emplace_back(k.data(), k.size());
  n = static_cast<int>(texts.size());
}

namespace {

struct Writer {
  int lun;
  void Bytes(const void* p, std::size_t n) { units::Write_Bytes(lun, p, n); }
  void I(int v) { units::Write_I32(lun, v); }
  void F(float v) { units::Write_F32(lun, v); }
  void S(const std::string& s, std::size_t n) {
    std::string t = s;
    t.resize(n, ' ');
    Bytes(t.data(), n);
  }
};

struct Reader {
  int lun;
  bool ok = true;
  void Bytes(void* p, std::size_t n) {
    if (ok && units::Read_Bytes(lun, p, n) != 0) ok = false;
  }
  int I() {
    std::int32_t v = 0;
    if (ok && units::Read_I32(lun, v) != 0) ok = false;
    return v;
  }
  float F() {
    float v = 0;
    if (ok && units::Read_F32(lun, v) != 0) ok = false;
    return v;
  }
  std::string S(std::size_t n) {
    std::string t(n, ' ');
    Bytes(t.data(), n);
    return t;
  }
};

}  // namespace

void Write_SpaceGroup_Binary(const Space_Group_Type& g, int lun) {
  Writer w{lun};
  w.I(g.SG_Number);
  w.S(g.HM_Symbol, 20);
  w.S(g.Hall_Symbol, 16);
  w.S(g.CrystalSys, 12);
  w.S(g.Laue_Class, 5);
  w.S(g.Point_Group, 5);
  w.S(g.Table_Setting, 5);
  w.S(g.Setting_Type, 90);
  w.I(g.Hexagonal_Axes ? -1 : 0);
  w.S(g.Lattice_Letter, 1);
  w.S(g.Bravais_Symbol, 2);
  w.I(g.Num_Lattice);
  for (const Vec3f& v : g.Lattice_Vectors)
    for (float x : v) w.F(x);
  w.S(g.Bravais_Text, 51);
  w.S(g.Centre_Text, 80);
  w.I(g.Centred);
  for (float x : g.Centre_Position) w.F(x);
  w.I(g.Num_Reduced_Ops);
  w.I(g.Multiplicity);
  w.I(g.Num_Generators);
  for (int k = 0; k < g.Multiplicity && k < static_cast<int>(g.Operators.size()); ++k) {
    const Sym_Oper_Type& o = g.Operators[k];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) w.I(o.Rot[i][j]);
    for (float x : o.Tr) w.F(x);
    w.S(k < static_cast<int>(g.Operator_Texts.size()) ? g.Operator_Texts[k] : std::string(), 50);
  }
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 3; ++i) w.F(g.Asym_Unit[i][b]);
  w.I(g.Wyckoff.Num_Orbits);
  for (int k = 0; k < g.Wyckoff.Num_Orbits && k < Max_Wyckoff_Orbits; ++k) {
    const Wyckoff_Orbit_Type& o = g.Wyckoff.Orbits[k];
    w.I(o.Num_Positions);
    w.S(o.Representative, 40);
    for (int j = 0; j < o.Num_Positions && j < Max_Wyckoff_Positions; ++j) w.S(o.Positions[j], 40);
  }
}

void Read_SpaceGroup_Binary(Space_Group_Type& g, int lun, bool& ok) {
  Init_Space_Group(g);
  Reader r{lun};
  ok = true;
  g.SG_Number = r.I();
  g.HM_Symbol = r.S(20);
  g.Hall_Symbol = r.S(16);
  g.CrystalSys = r.S(12);
  g.Laue_Class = r.S(5);
  g.Point_Group = r.S(5);
  g.Table_Setting = r.S(5);
  g.Setting_Type = r.S(90);
  g.Hexagonal_Axes = r.I() != 0;
  g.Lattice_Letter = r.S(1);
  g.Bravais_Symbol = r.S(2);
  g.Num_Lattice = r.I();
  if (!r.ok) { ok = false; return; }
  // Counts read from a stream are checked against what a record can hold.
  if (g.Num_Lattice < 0 || g.Num_Lattice > Max_Lattice_Points) { ok = false; return; }
  g.Lattice_Vectors.assign(g.Num_Lattice, Vec3f{});
  for (Vec3f& v : g.Lattice_Vectors)
    for (float& x : v) x = r.F();
  g.Bravais_Text = r.S(51);
  g.Centre_Text = r.S(80);
  g.Centred = r.I();
  for (float& x : g.Centre_Position) x = r.F();
  g.Num_Reduced_Ops = r.I();
  g.Multiplicity = r.I();
  g.Num_Generators = r.I();
  if (!r.ok) { ok = false; return; }
  if (g.Multiplicity < 0 || g.Multiplicity > 2 * kTable) { ok = false; return; }
  g.Operators.assign(g.Multiplicity, Sym_Oper_Type{});
  g.Operator_Texts.assign(g.Multiplicity, std::string(50, ' '));
  for (int k = 0; k < g.Multiplicity; ++k) {
    Sym_Oper_Type& o = g.Operators[k];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) o.Rot[i][j] = r.I();
    for (float& x : o.Tr) x = r.F();
    g.Operator_Texts[k] = r.S(50);
    if (!r.ok) { ok = false; return; }
  }
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 3; ++i) g.Asym_Unit[i][b] = r.F();
  g.Wyckoff.Num_Orbits = r.I();
  if (!r.ok) { ok = false; return; }
  if (g.Wyckoff.Num_Orbits < 0 || g.Wyckoff.Num_Orbits > Max_Wyckoff_Orbits) {
    g.Wyckoff.Num_Orbits = 0;
    ok = false;
    return;
  }
  for (int k = 0; k < g.Wyckoff.Num_Orbits; ++k) {
    Wyckoff_Orbit_Type& o = g.Wyckoff.Orbits[k];
    o.Num_Positions = r.I();
    o.Representative = r.S(40);
    if (!r.ok || o.Num_Positions < 0 || o.Num_Positions > Max_Wyckoff_Positions) {
      o.Num_Positions = 0;
      ok = false;
      return;
    }
    for (int j = 0; j < o.Num_Positions; ++j) o.Positions[j] = r.S(40);
    if (!r.ok) { ok = false; return; }
  }
}

}  // namespace gemlat
