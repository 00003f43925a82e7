#include "lib/symmetry/group_generation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lib/symmetry/group_closure.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

// Translations are taken as fractions p/q of the cell with q up to kMax_Fraction, nearest the
// value read: within kTwelfths_Tolerance for twelfths (a decimal such as 0.33 is the third it
// stands for), within kFraction_Tolerance for the others (eighths, fifths, ...). The closure
// then counts them exactly in units of their common denominator with 12.
constexpr int kMax_Fraction = 24;
constexpr int kMax_Denominator = 5040;
constexpr double kTwelfths_Tolerance = 0.005, kFraction_Tolerance = 0.001;

// The value modulo whole cells in [0,1); one that is not a number counts as none.
double Cell_Fraction(float t) {
  double v = static_cast<double>(t);
  if (!std::isfinite(v)) return 0.0;
  v -= std::floor(v);
  return v >= 1.0 ? 0.0 : v;
}

// The denominator of the fraction a translation component stands for, 0 when none.
int Fraction_Denominator(float t) {
  const double v = Cell_Fraction(t);
  for (int q = 1; q <= kMax_Fraction; ++q) {
    const double tol = 12 % q == 0 ? kTwelfths_Tolerance : kFraction_Tolerance;
    if (std::fabs(v * q - std::round(v * q)) <= tol * q) return q;
  }
  return 0;
}

int Lcm(int a, int b) { return a / std::gcd(a, b) * b; }

}  // namespace

int Translation_Fraction_Denominator(float t) { return Fraction_Denominator(t); }

namespace {

// The common denominator (a multiple of 12) of the translations, or 0 with the error set when
// one is no such fraction.
int Common_Denominator(const std::vector<Mat3i>& rot, const std::vector<Vec3f>& tr, int n) {
  int den = 12;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < 3; ++i) {
      const int q = Fraction_Denominator(tr[k][i]);
      if (q == 0 || Lcm(den, q) > kMax_Denominator) {
        Set_Symmetry_Error(" The translation " + ftext::Trimmed_Both(Fraction_Text(tr[k][i])) + " of the operator " +
                           Get_Symop_Text(rot[k], tr[k]) + " is no fraction of the cell with a denominator up to " +
                           std::to_string(kMax_Fraction));
        return 0;
      }
      den = Lcm(den, q);
    }
  return den;
}

// A translation in units of 1/den.
Vec3i Units(const Vec3f& t, int den) {
  Vec3i u{};
  for (int i = 0; i < 3; ++i) u[i] = static_cast<int>(std::lround(Cell_Fraction(t[i]) * den)) % den;
  return u;
}
Vec3f Fraction_Of(const Vec3i& t, int den) {
  return Vec3f{static_cast<float>(t[0]) / static_cast<float>(den), static_cast<float>(t[1]) / static_cast<float>(den),
               static_cast<float>(t[2]) / static_cast<float>(den)};
}

// Whether each component of t is within kTwelfths_Tolerance of that of u/den, modulo whole
// cells.
bool Near_Units(const Vec3f& t, const Vec3i& u, int den) {
  for (int i = 0; i < 3; ++i) {
    double d = Cell_Fraction(t[i]) - static_cast<double>(u[i]) / den;
    d -= std::round(d);
    if (std::fabs(d) > kTwelfths_Tolerance) return false;
  }
  return true;
}
bool Is_Whole_Translation(const Vec3f& t) { return Near_Units(t, Vec3i{}, 1); }

// The row of Standard_Centring_Twelfths a translation (in 1/den) is, or -1.
int Centring_Row(const Vec3i& t, int den) {
  Vec3i w{};
  for (int i = 0; i < 3; ++i) {
    if ((t[i] * 12) % den != 0) return -1;
    w[i] = t[i] * 12 / den;
  }
  for (int r = 0; r < 6; ++r)
    if (Standard_Centring_Twelfths[r] == w) return r;
  return -1;
}

const char* kLetters = "ZPABCIRFZ";

}  // namespace

void Get_Group_Operators_From_Generators(int& crystal_system, int& centred, int& lattice_index,
                                         int& n, std::vector<Mat3i>& rot,
                                         std::vector<Vec3f>& tr, std::string& bravais,
                                         Vec3f& centre, int& n_gen, std::string& lattice_letter,
                                         int* n_centring, std::vector<Vec3f>* centring) {
  if (centring) centring->clear();
  crystal_system = 0;
  centred = 1;
  lattice_index = 0;
  centre = Vec3f{};
  bravais = "  ";
  lattice_letter = " ";
  Current_Num_Lattice = 0;
  Current_Lattice_Vectors.fill(Vec3f{});
  const int ng = std::clamp<int>(n, 0, static_cast<int>(std::min(rot.size(), tr.size())));

  const int den = Common_Denominator(rot, tr, ng);
  if (den == 0) return;
  std::vector<Seitz_Exact> g(ng);
  for (int k = 0; k < ng; ++k) g[k] = Seitz_Exact{rot[k], Units(tr[k], den)};
  auto skip = [](const Mat3i& r) { return Is_Zero(r) || Is_Identity(r) || Is_Minus_Identity(r); };
  // Pairs with one rotation (or opposite rotations) become a pure translation (or the
  // inversion): generator j times the inverse of generator i.
  for (int i = 0; i < ng; ++i) {
    if (skip(g[i].R)) continue;
    for (int j = i + 1; j < ng; ++j) {
      if (skip(g[j].R)) continue;
      if (g[j].R == g[i].R) {
        const Vec3i d = Reduce_Mod(Vec3i{g[j].t[0] - g[i].t[0], g[j].t[1] - g[i].t[1], g[j].t[2] - g[i].t[2]}, den);
        if (d == Vec3i{}) g[j] = Seitz_Exact{};
        else g[j] = Seitz_Exact{Identity3(), d};
      } else if (g[j].R == Neg(g[i].R)) {
        const Vec3i s = Reduce_Mod(Vec3i{g[i].t[0] + g[j].t[0], g[i].t[1] + g[j].t[1], g[i].t[2] + g[j].t[2]}, den);
        g[j] = Seitz_Exact{Neg(Identity3()), s};
      }
    }
  }
  // Pure translations: the centring vectors (taken into the unit cell).
  bool fA = false, fB = false, fC = false, fI = false, fR = false, fU = false;
  std::vector<Vec3f> pure;
  for (int i = 0; i < ng; ++i) {
    if (!Is_Identity(g[i].R)) continue;
    const Vec3i tau = Reduce_Mod(g[i].t, den);
    g[i] = Seitz_Exact{};
    if (tau == Vec3i{}) continue;
    if (static_cast<int>(pure.size()) < Max_Lattice_Points - 1) pure.push_back(Fraction_Of(tau, den));
    switch (Centring_Row(tau, den)) {
      case 0: fA = true; break;
      case 1: fB = true; break;
      case 2: fC = true; break;
      case 3: fI = true; break;
      case 4: case 5: fR = true; break;
      default: fU = true;
    }
  }
  bool fF = (static_cast<int>(fA) + fB + fC) >= 2;
  if (fF) fA = fB = fC = fI = false;
  // Centrings of two letters that make no letter together (R with any other, I with A, B,
  // C or F: x+1/2,y+1/2,z+1/2 and x+1/2,y,z+1/2 bring x,y+1/2,z) are an explicit lattice,
  // which the closure completes; a letter is never taken for both.
  if (fR && (fF || fI || fA || fB || fC)) fU = true;
  if (fI && (fF || fA || fB || fC)) fU = true;
  if (fU) fF = fA = fB = fC = fI = fR = false;
  Exact_Lattice L;
  L.den = den;
  if (fU) {
    int m = static_cast<int>(pure.size());
    lattice_letter = Get_Lattice_Letter(m, pure);
    pure.resize(m);
    lattice_index = 8;
    L.letter = 'Z';
    for (const Vec3f& v : pure) L.vecs.push_back(Units(v, den));
  } else {
    char c = 'P';
    if (fA) c = 'A';
    if (fB) c = 'B';
    if (fC) c = 'C';
    if (fI) c = 'I';
    if (fR) c = 'R';
    if (fF) c = 'F';
    lattice_letter = std::string(1, c);
    lattice_index = static_cast<int>(std::string("PABCIRF").find(c)) + 1;
    L = Standard_Lattice(c, den);
  }
  // The table: identity, then the remaining generators in their order.
  std::vector<Seitz_Exact> table{Seitz_Exact{Identity3(), Vec3i{}}};
  n_gen = 0;
  for (int i = 0; i < ng; ++i) {
    if (Is_Zero(g[i].R)) continue;
    table.push_back(Seitz_Exact{g[i].R, Reduce_Mod(g[i].t, den)});
    if (!Is_Minus_Identity(g[i].R)) ++n_gen;
  }
  const Exact_Lattice before = L;
  std::string msg;
  const bool ok = Close_Group(table, L, true, 48, msg);
  if (L.vecs != before.vecs) {
    // products gave pure translations: name the enlarged lattice
    std::vector<Vec3f> v;
    for (const Vec3i& x : L.vecs) v.push_back(Fraction_Of(x, den));
    int m = static_cast<int>(v.size());
    const std::string letter = Get_Lattice_Letter(m, v);
    v.resize(m);
    pure = v;
    lattice_letter = letter;
    lattice_index = letter == "Z" ? 8 : static_cast<int>(std::string("PABCIRF").find(letter[0])) + 1;
    fU = letter == "Z";
  }
  {
    const char c = lattice_letter[0];
    std::vector<Vec3f> vv;
    int cnt = 0;
    if (c == 'Z') {
      vv = pure;
      cnt = static_cast<int>(pure.size());
    } else {
      Set_Lattice_From_Symbol(std::string(1, c));
      for (int k = 1; k < Current_Num_Lattice; ++k) vv.push_back(Current_Lattice_Vectors[k]);
      cnt = Current_Num_Lattice - 1;
    }
    if (n_centring && centring) {
      *n_centring = cnt;
      *centring = vv;
    }
    Set_Lattice_From_Symbol(std::string(1, c), cnt, vv);
  }
  if (!ok) {
    Set_Symmetry_Error(msg);
    return;
  }
  int c2 = 1;
  Vec3i c2den{};
  if (Split_Inversion(table, L, c2, c2den)) {
    centred = c2;
    if (c2 == 0)
      for (int i = 0; i < 3; ++i) centre[i] = static_cast<float>(c2den[i]) / static_cast<float>(2 * den);
  }
  if (table.size() > 24) {
    Set_Symmetry_Error(" Dimension of Table exceeded (II): " + std::string(3, ' ') +
                       std::to_string(table.size()));
    return;
  }
  n = static_cast<int>(table.size());
  if (rot.size() < table.size()) rot.resize(table.size());
  if (tr.size() < table.size()) tr.resize(table.size());
  for (int k = 0; k < n; ++k) {
    rot[k] = table[k].R;
    tr[k] = Fraction_Of(table[k].t, den);
  }
  int code = 0;
  char fam = ' ';
  Get_Crystal_System(n, rot, code, fam);
  if (!Symmetry_Error) {
    crystal_system = code;
    bravais[0] = fam;
  }
  bravais[1] = kLetters[std::clamp(lattice_index, 0, 8)];
}

void Get_Lattice_Type(int& crystal_system, int& centred, int& lattice_index, int n,
                      const std::vector<Mat3i>& rot, const std::vector<Vec3f>& tr,
                      std::string& bravais, Vec3f& centre, std::string& lattice_letter,
                      const std::string* hint) {
  crystal_system = 0;
  centred = 1;
  lattice_index = 0;
  bravais = "  ";
  centre = Vec3f{};
  lattice_letter = (hint && !hint->empty()) ? hint->substr(0, 1) : " ";
  const int m = std::clamp<int>(n, 0, static_cast<int>(std::min(rot.size(), tr.size())));
  std::vector<Vec3f> list;
  auto add_unique = [&list](const Vec3f& t) {
    const Vec3f r = Reduce_Modulo_Lattice(t);
    if (std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]) < 0.0006f) return;
    for (const Vec3f& u : list)
      if (std::fabs(u[0] - r[0]) + std::fabs(u[1] - r[1]) + std::fabs(u[2] - r[2]) < 0.0006f) return;
    if (static_cast<int>(list.size()) < Max_Lattice_Points - 1) list.push_back(r);
  };
  if (lattice_letter == " ") {
    bool mk[8] = {false};   // A B C I R Z
    for (int i = 0; i < m; ++i) {
      if (!Is_Identity(rot[i])) continue;
      const Vec3i t24 = Units(tr[i], 24);
      const bool whole = Is_Whole_Translation(tr[i]);
      if (whole) continue;
      add_unique(tr[i]);
      const int row = Near_Units(tr[i], t24, 24) ? Centring_Row(t24, 24) : -1;
      if (row < 0) mk[5] = true;
      else mk[std::min(row, 4)] = true;
    }
    bool F = (static_cast<int>(mk[0]) + mk[1] + mk[2]) >= 2;
    if (F) mk[0] = mk[1] = mk[2] = mk[3] = false;
    lattice_index = 1;
    if (mk[0]) lattice_index = 2;
    if (mk[1]) lattice_index = 3;
    if (mk[2]) lattice_index = 4;
    if (mk[3]) lattice_index = 5;
    if (mk[4]) lattice_index = 6;
    if (F) lattice_index = 7;
    if (mk[5]) lattice_index = 8;
    lattice_letter = std::string(1, "PABCIRFZ"[lattice_index - 1]);
  } else {
    for (int i = 1; i < m; ++i)
      if (Is_Identity(rot[i])) add_unique(tr[i]);
    lattice_letter = list.empty() ? "P" : "Z";
    lattice_index = list.empty() ? 1 : 8;
  }
  Set_Lattice_From_Symbol(lattice_letter, static_cast<int>(list.size()), list);
  // An inversion at the origin anywhere in the list wins, whatever the order of the list;
  // otherwise the first inversion found places the centre.
  for (int i = 0; i < m; ++i) {
    if (!Is_Minus_Identity(rot[i])) continue;
    if (Is_Whole_Translation(tr[i])) {
      centred = 2;
      centre = Vec3f{};
      break;
    }
    if (centred == 1) {
      centred = 0;
      centre = Vec3f{0.5f * tr[i][0], 0.5f * tr[i][1], 0.5f * tr[i][2]};
    }
  }
  int code = 0;
  char fam = ' ';
  Get_Crystal_System(m, rot, code, fam);
  if (code != 0) {
    crystal_system = code;
    bravais[0] = fam;
  }
  bravais[1] = "PABCIRFZ"[lattice_index - 1];
}

}  // namespace gemlat
