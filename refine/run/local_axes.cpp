/*
 * Builds the rotation matrix of an atom's local frame from a text line of two axis numbers and
 * four atom labels. The first two atoms give the direction of one axis, the last two fix the plane
 * that holds the second, and the third is normal to that plane. Input that cannot be used leaves
 * the unit matrix and writes a warning with the line to the listing.
 */
#include "refine/run/local_axes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "lib/math/geometry_3d.h"
#include "lib/text/text_utilities.h"
#include "platform/units/units.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

// The whole word must be an integer: "+2" gives 2, while "2a" fails because the conversion stops
// before the end. The plus is skipped by hand since from_chars does not accept one.
bool Read_Int(const std::string& w, int& v) {
  const std::size_t b = w.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const std::size_t e = w.find_last_not_of(' ') + 1;
  const char* first = w.data() + b;
  if (*first == '+') ++first;
  const auto r = std::from_chars(first, w.data() + e, v);
  return r.ec == std::errc() && r.ptr == w.data() + e;
}

// Brings a label to six characters without leading blanks, so that labels from the line and from
// the atom list compare equal whatever their padding.
std::string Six(std::string s) {
  const std::size_t b = s.find_first_not_of(' ');
  s = b == std::string::npos ? std::string() : s.substr(b);
  s.resize(6, ' ');
  return s;
}

float Norm(const gemlat::Vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

gemlat::Vec3f Times(const gemlat::Mat3f& m, const gemlat::Vec3f& v) {
  gemlat::Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

}  // namespace

void Set_Local_Axes_From_Atoms(int atom_offset, int p, std::string_view line, gemlat::Mat3f& matrix,
                               int line_length) {
  // Set before any test, so that every early return leaves the unit matrix that the warning
  // announces.
  matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const std::string_view text = line.substr(0, static_cast<std::size_t>(std::clamp<int>(line_length, 0, static_cast<int>(line.size()))));
  auto unusable = [&] {
    std::string t(text);
    t.resize(t.find_last_not_of(' ') == std::string::npos ? 0 : t.find_last_not_of(' ') + 1);
    units::Write_Record(7, "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
    units::Write_Record(7, "     The input line is:" + t + " -> The rotation matrix is fixed to be the unit matrix");
  };
  if (p < 1 || p > lim::NPHT) return unusable();
  // Each call starts from its own words and points: nothing is carried over from an
  // earlier atom.
  std::array<std::string, 10> words;
  int count = 0;
  gemlat::Split_Words_Quoted(text, words, count);
  if (count < 6) return unusable();
  for (auto& w : words) w = w.substr(0, std::min<std::size_t>(w.size(), 6));
  int a = 0, b = 0;
  if (!Read_Int(words[0], a) || !Read_Int(words[1], b)) return unusable();
  if (a < 1 || a > 3 || b < 1 || b > 3 || a == b) return unusable();
  // The axis numbers sum to 6, so the remaining one follows: a = 1 and b = 3 leave c = 2.
  const int c = 6 - a - b;

  Pcr_Model& m = Pcr_Model_State();
  const int nat = m.Phases[static_cast<std::size_t>(p - 1)].Nat;
  std::array<gemlat::Vec3f, 4> P{};
  for (int e = 0; e < 4; ++e) {
    const std::string want = Six(words[static_cast<std::size_t>(2 + e)]);
    bool found = false;
    // The search stays within phase p, and the first atom with the label wins if it occurs twice.
    for (int i = 1; i <= nat && !found; ++i) {
      const int k = atom_offset + i;
      if (k < 1 || k > lim::NATS) break;
      if (Six(m.Atoms[static_cast<std::size_t>(k - 1)].Label) != want) continue;
      P[static_cast<std::size_t>(e)] = {m.Atom_Parameters.V(k, 1), m.Atom_Parameters.V(k, 2), m.Atom_Parameters.V(k, 3)};
      found = true;
    }
    if (!found) return unusable();
  }
  const gemlat::Mat3f& M = m.Phases[static_cast<std::size_t>(p - 1)].Cell.Cr_Orth_cel;
  // Differences of atom coordinates are taken first and then turned into Cartesian vectors by the
  // phase's cell matrix; lengths and cross products would be wrong on cell axes that are not
  // orthonormal.
  gemlat::Vec3f u = Times(M, {P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2]});
  const gemlat::Vec3f w = Times(M, {P[3][0] - P[2][0], P[3][1] - P[2][1], P[3][2] - P[2][2]});
  const float nu = Norm(u);
  if (nu < 1.0e-7f) return unusable();
  for (float& x : u) x /= nu;
  gemlat::Vec3f n = gemlat::Cross_Product_sp(u, w);
  const float nn = Norm(n);
  // A vanishing normal means that the second pair is parallel to the first or that its two atoms
  // coincide, so no plane is defined.
  if (nn < 1.0e-7f) return unusable();
  for (float& x : n) x /= nn;
  // Both factors are perpendicular unit vectors, so v needs no scaling. It lies in the plane of u
  // and w, on the side of w.
  const gemlat::Vec3f v = gemlat::Cross_Product_sp(n, u);
  // The axes are the columns of the matrix, each in the column of its axis number.
  for (int i = 0; i < 3; ++i) {
    matrix[i][a - 1] = u[i];
    matrix[i][b - 1] = v[i];
    matrix[i][c - 1] = n[i];
  }
}

}  // namespace rivano
