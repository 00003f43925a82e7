/*
 * Writes two listing sections from the shared neighbour table, which must already be filled for
 * the same atom list, because nothing here computes distances. The polyhedra section filters the
 * neighbours of each atom, moves them by symmetry and translation into Cartesian space, and
 * derives centroid, volume and distortion indices from those vertices. The bond section numbers
 * the species, marks which pairs occur, then gathers, sorts and groups the distances of each pair.
 * Atom and neighbour numbers run from 1 in the table, but the vectors they index start at 0.
 */
#include "tools/valorac/polyhedra.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lib/geometry/geometry_state.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace valorac {

namespace {

using gemlat::Vec3f;

std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : s;
}
std::string I(int v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", w, v);
  return b;
}
std::string F3(const Vec3f& v, int w, int d) { return F(v[0], w, d) + F(v[1], w, d) + F(v[2], w, d); }

// Row-by-row product, used in both directions: Cr_Orth_cel takes fractional to Cartesian
// coordinates, Orth_Cr_cel brings them back.
Vec3f Mul(const gemlat::Mat3f& m, const Vec3f& x) {
  Vec3f r{};
  for (int a = 0; a < 3; ++a) r[a] = m[a][0] * x[0] + m[a][1] * x[1] + m[a][2] * x[2];
  return r;
}
float Dist(const Vec3f& a, const Vec3f& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// text placed from column col (1-based), cutting what stood there
void Place(std::string& line, std::size_t col, const std::string& text) {
  if (line.size() < col - 1) line.resize(col - 1, ' ');
  line = line.substr(0, col - 1) + text;
}

// Factor k in V = k * D^3 for the ideal polyhedron of n vertices; the table starts at n = 4, so n
// = 6 reads k[2] = 1.333333. The -1 marks a coordination without an ideal.
float Ideal_Factor(int n) {
  static const float k[] = {0.5132002f, 0.8660254f, 1.333333f, 1.58509f, 1.81571f, 2.0437f, 2.24f, 2.4f, 2.5362f};
  return (n >= 4 && n <= 12) ? k[n - 4] : -1.0f;
}

}  // namespace

void Calc_Polyhedra_Distortion(const gemlat::BVS_Atom_Set_Type& set, const gemlat::Space_Group_Type& spg,
                               const gemlat::Cell_Type& cell, int lun) {
  if (set.Natoms <= 0) return;
  auto put = [&](const std::string& s) { units::Write_Record(lun, s); };
  put("");
  put("  -----------------------------------------------");
  put("  ---- Distortion for Coordination Polyhedra ----");
  put("  -----------------------------------------------");
  put(" ");
  // The tolerance is a percentage: Tol = 30 gives f = 1.3, so radii adding up to 2.0 accept
  // neighbours up to 2.6.
  const float f = 1.0f + set.Tol / 100.0f;
  const auto& nt = gemlat::Neighbour_Table;
  for (int i = 1; i <= set.Natoms && i <= static_cast<int>(set.Atom.size()); ++i) {
    const gemlat::Atom_Type& at = set.Atom[i - 1];
    const int nc = nt.Count(i);
    // This counts all neighbours in the table, before the charge and distance filters, so the
    // coordination number printed later can be smaller than nc.
    if (nc < 3) continue;
    // A charge of zero counts as positive, here and for the neighbours; only atoms of the opposite
    // sign become vertices.
    const int sign = at.Charge >= 0 ? 1 : -1;
    const Vec3f c0 = Mul(cell.Cr_Orth_cel, at.X);
    put(" Central Atom (Fract. & Cartesian Coord.): " + std::string(ftext::Trim(at.Label)) + "     " +
        F3(at.X, 10, 4) + "     " + F3(c0, 10, 4));
    put(" Atoms around for which distances are calculated: " + I(nc, 3));
    put(" Label         Fract. Coord.          Symm. Operator             Traslation                     Ext. Coord.               Cartesian Coord.           Distance");
    // vertices grow past 12 when a polyhedron has more
    std::vector<Vec3f> vert;
    // Indices[0] numbers the species from 1; outside the radius table the radius is 0, which
    // tightens the distance limit.
    auto radius = [&](const gemlat::Atom_Type& a) {
      const int s = a.Indices[0];
      return (s >= 1 && s <= static_cast<int>(set.Radius.size())) ? set.Radius[s - 1] : 0.0f;
    };
    for (int j = 1; j <= nc; ++j) {
      const int k = nt.Neighbour_Atom(j, i);
      if (k < 1 || k > static_cast<int>(set.Atom.size())) continue;
      const gemlat::Atom_Type& nb = set.Atom[k - 1];
      const int ksign = nb.Charge >= 0 ? 1 : -1;
      if (ksign == sign) continue;
      const float d = nt.Neighbour_Distance(j, i);
      if (d > f * (radius(at) + radius(nb))) continue;
      const int op = nt.Neighbour_Operator(j, i);
      const Vec3f& t = nt.Neighbour_Translation(j, i);
      Vec3f y = nb.X;
      // The operator acts first and the translation is added after it. With an operator number out
      // of range the atom keeps its own position and is only translated.
      if (op >= 1 && op <= static_cast<int>(spg.Operators.size())) y = gemlat::Apply_Symop(spg.Operators[op - 1], nb.X);
      for (int a = 0; a < 3; ++a) y[a] += t[a];
      const Vec3f yc = Mul(cell.Cr_Orth_cel, y);
      vert.push_back(yc);
      std::string line = "   " + ftext::Fixed(nb.Label, 20);
      // Columns must be placed from left to right, since Place cuts everything from its column on.
      // Starting at column 10 leaves six characters of the label after the three blanks.
      Place(line, 10, F3(nb.X, 8, 4));
      Place(line, 38, op >= 1 && op <= static_cast<int>(spg.Operator_Texts.size())
                          ? std::string(ftext::Trim(spg.Operator_Texts[op - 1])) : std::string());
      Place(line, 57, F3(t, 9, 4));
      Place(line, 90, F3(y, 8, 4) + "     " + F3(yc, 8, 4) + "     " + F(d, 10, 4));
      put(line);
    }
    const int n = static_cast<int>(vert.size());
    put(" Coordination number: " + I(n, 3));
    const float V = gemlat::Calc_Polyhedron_Volume(n, vert, c0);
    put(" Polyhedron volume: " + F(V, 8, 3));
    Vec3f C{}, B{};
    gemlat::Calc_Polyhedron_Centroid(n, vert, C, B);
    // The error flag is read right after the centroid call. The message replaces the index lines
    // of this atom, is repeated on unit 6 if the listing is elsewhere, and the loop goes on.
    if (gemlat::Math3D_Error) {
      std::string line = "=>";
      Place(line, 10, std::string(ftext::Trim(gemlat::Math3D_Error_Message)));
      put(line);
      if (lun != 6) units::Write_Record(6, line);
      continue;
    }
    // Distances are taken from the centroid, not from the central atom, whose offset dc is
    // reported separately.
    double D = 0;
    for (const Vec3f& v : vert) D += Dist(C, v);
    D /= n;
    double ss = 0;
    for (const Vec3f& v : vert) ss += (Dist(C, v) - D) * (Dist(C, v) - D);
    // Sample deviation over n - 1: distances 2.0, 2.0, 2.1, 2.1 give D = 2.05, ss = 0.01 and sigma
    // = 0.058.
    const double sigma = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    const double dc = Dist(C, c0);
    const float kf = Ideal_Factor(n);
    // Without an ideal factor the real volume stands in, which makes the discrepancy 0. For n = 6
    // and D = 2 the ideal volume is 10.667.
    const double Vi = kf > 0 ? kf * D * D * D : V;
    std::string ms;
    gemlat::Format_Value_Sigma(static_cast<float>(D), static_cast<float>(sigma), ms);
    put(" Centroid   coordinates: " + F3(Mul(cell.Orth_Cr_cel, C), 10, 4));
    put(" Baricenter coordinates: " + F3(Mul(cell.Orth_Cr_cel, B), 10, 4));
    put(" Average distance from Centroid: " + std::string(ftext::Trim(ftext::Adjustl(ms))));
    put(" Distance of the central atom to Centroid: " + F(dc, 10, 3));
    put(" Linear eccentricity: " + F(dc / D, 10, 3));
    put(" Linear  asphericity: " + F(sigma / D, 10, 3));
    put(" Linear   sphericity: " + F(1 - sigma / D, 10, 3));
    put(" Volume of  coordination Polyhedron: " + F(V, 10, 3));
    put(" Volume of the idealized Polyhedron: " + F(Vi, 10, 3));
    // three vertices: both volumes are 0 and the discrepancy is shown as 0
    put(" Volume   discrepancy factor (v%)  : " + F(Vi != 0 ? 100 * (Vi - V) / Vi : 0.0, 10, 3));
    // Volume goes with the cube of a length: D = 2 and dc = 0.1 give 1 - 0.95^3 = 0.143. The next
    // two lines use the first-order form, three times the linear spread.
    put(" Volume eccentricity: " + F(1 - std::pow((D - dc) / D, 3), 10, 3));
    put(" Volume  asphericity: " + F(3 * sigma / D, 10, 3));
    put(" Volume   sphericity: " + F(1 - 3 * sigma / D, 10, 3));
    put(" ");
  }
}

// dmax appears only in the heading; the distances are those the table holds.
void Calc_Bonds_Distribution(const gemlat::Atom_List_Type& atoms, float dmax, int lun) {
  if (atoms.N_Atoms <= 0) return;
  auto put = [&](const std::string& s) { units::Write_Record(lun, s); };
  put("");
  put("  ---------------------------------------------");
  put("  {--- BONDS DISTRIBUTIONS (UP TO " + F(dmax, 6, 3) + " ) ---}");
  put("  ---------------------------------------------");
  std::vector<std::string> keys;
  std::vector<int> sp(atoms.N_Atoms, 0);
  for (int i = 0; i < atoms.N_Atoms; ++i) {
    const std::string key = ftext::Upper(ftext::Fixed(atoms.Atoms[i].Chem_Symbol, 2));
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) {
      // The 21st distinct symbol ends the section before any pair is listed.
      if (keys.size() == 20) {
        put("");
        put("Overflow the number of different species the program can use");
        return;
      }
      keys.push_back(key);
      it = keys.end() - 1;
    }
    sp[i] = static_cast<int>(it - keys.begin()) + 1;
  }
  const int ns = static_cast<int>(keys.size());
  const auto& nt = gemlat::Neighbour_Table;
  std::vector<int> count(static_cast<std::size_t>(ns * ns), 0);
  // Species numbers start at 1, so 0 can mark a neighbour number outside the atom list.
  auto species_of = [&](int k) { return (k >= 1 && k <= atoms.N_Atoms) ? sp[k - 1] : 0; };
  for (int i = 1; i <= atoms.N_Atoms; ++i)
    for (int j = 1; j <= nt.Count(i); ++j) {
      const int a = species_of(i), b = species_of(nt.Neighbour_Atom(j, i));
      if (a < 1 || b < 1) continue;
      // Both orders are marked in a row-major square: with ns = 3, the pair 2, 3 raises elements 5
      // and 7. Only zero or not zero matters later; the printed number comes from the distances
      // gathered.
      ++count[(a - 1) * ns + (b - 1)];
      ++count[(b - 1) * ns + (a - 1)];
    }
  for (int s1 = 1; s1 <= ns; ++s1)
    for (int s2 = 1; s2 <= ns; ++s2) {
      if (count[(s1 - 1) * ns + (s2 - 1)] == 0) continue;
      std::vector<float> d;
      for (int i = 1; i <= atoms.N_Atoms; ++i) {
        if (species_of(i) != s1) continue;
        for (int j = 1; j <= nt.Count(i); ++j) {
          if (species_of(nt.Neighbour_Atom(j, i)) != s2) continue;
          // The limit holds for one species pair, but passing it ends the whole section; blocks
          // already written stay.
          if (d.size() == 8000) {
            put("Overflow the number of distances the program can handle: " + I(8000, 6));
            put("");
            return;
          }
          d.push_back(nt.Neighbour_Distance(j, i));
        }
      }
      // The grouping below compares neighbours in the list, so it needs ascending order.
      std::stable_sort(d.begin(), d.end());
      put("");
      put(" Bond type: " + keys[s1 - 1] + " - " + keys[s2 - 1] + "      Num: " + I(static_cast<int>(d.size()), 4));
      put("  Num. Bonds         Distance");
      std::size_t g = 0;
      // A group reaches 0.001 from its first distance, not from the previous one, so close values
      // cannot chain: 2.0000 and 2.0008 share a line, 2.0015 starts another. The shortest distance
      // is printed for the group.
      while (g < d.size()) {
        std::size_t e = g + 1;
        while (e < d.size() && d[e] - d[g] <= 0.001f) ++e;
        put("   " + I(static_cast<int>(e - g), 3) + std::string(12, ' ') + F(d[g], 12, 4));
        g = e;
      }
    }
}

}  // namespace valorac
