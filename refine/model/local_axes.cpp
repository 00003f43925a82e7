/*
 * Turns a line with two axis numbers and four atom labels into a matrix whose columns are an
 * orthonormal frame fixed by the atoms' positions. The matrix starts as the unit matrix and is
 * filled only after every test has passed, so a refused line leaves it unit, with a listing
 * warning if asked for. The atoms and the cell of phase p must already be in the model, because
 * labels, coordinates and the orthogonalising matrix are taken from there.
 */
#include "refine/model/local_axes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "lib/text/text_utilities.h"
#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

// The whole word must be a number: 2.0 is refused because parsing stops at the point. The plus
// sign is skipped by hand since from_chars does not accept one.
bool Read_Int(const std::string& w, int& v) {
  const std::size_t b = w.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const std::size_t e = w.find_last_not_of(' ') + 1;
  const char* first = w.data() + b;
  if (*first == '+') ++first;
  const auto r = std::from_chars(first, w.data() + e, v);
  return r.ec == std::errc() && r.ptr == w.data() + e;
}

// Gives labels a common form, without leading blanks and exactly six characters long, so padding
// does not affect the comparison.
std::string Six(std::string s) {
  const std::size_t b = s.find_first_not_of(' ');
  s = b == std::string::npos ? std::string() : s.substr(b);
  s.resize(6, ' ');
  return s;
}

using Vec3d = std::array<double, 3>;

double Norm(const Vec3d& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3d Times(const gemlat::Mat3f& m, const gemlat::Vec3f& v) {
  Vec3d r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<double>(m[i][0]) * v[0] + static_cast<double>(m[i][1]) * v[1] + static_cast<double>(m[i][2]) * v[2];
  return r;
}

Vec3d Cross(const Vec3d& a, const Vec3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

void Set_Local_Axes_From_Atoms(int atom_offset, int p, std::string_view line, gemlat::Mat3f& matrix,
                               int line_length, bool warn) {
  matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The clamp makes a negative length an empty text and limits a long one to the line's size.
  const std::string_view text = line.substr(0, static_cast<std::size_t>(std::clamp<int>(line_length, 0, static_cast<int>(line.size()))));
  auto unusable = [&] {
    if (!warn) return;
    std::string t(text);
    t.resize(t.find_last_not_of(' ') == std::string::npos ? 0 : t.find_last_not_of(' ') + 1);
    units::Write_Record(7, "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
    // [bound: local-axes]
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
  // The axis numbers 1, 2 and 3 add up to 6, so axes 1 and 3 leave 2.
  const int c = 6 - a - b;

  Pcr_Model& m = Pcr_Model_State();
  const int nat = m.Phases[static_cast<std::size_t>(p - 1)].Nat;
  std::array<gemlat::Vec3f, 4> P{};
  for (int e = 0; e < 4; ++e) {
    const std::string want = Six(words[static_cast<std::size_t>(2 + e)]);
    bool found = false;
    // The first atom with the label wins if it occurs twice, and case matters.
    for (int i = 1; i <= nat && !found; ++i) {
      const int k = atom_offset + i;
      if (k < 1 || k > lim::NATS) break;
      if (Six(m.Atoms[static_cast<std::size_t>(k - 1)].Label) != want) continue;
      P[static_cast<std::size_t>(e)] = {m.Atom_Parameters.V(k, atom_slot::X), m.Atom_Parameters.V(k, atom_slot::Y),
                                        m.Atom_Parameters.V(k, atom_slot::Z)};
      found = true;
    }
    if (!found) return unusable();
  }
  // The frame is built in double precision: u along P0 -> P1, n normal to u and to
  // P2 -> P3, v = n x u. Two directions that are parallel (to a part in a million of the
  // second one's length, as the same two atoms named twice give) leave no normal.
  const gemlat::Mat3f& M = m.Phases[static_cast<std::size_t>(p - 1)].Cell.Cr_Orth_cel;
  Vec3d u = Times(M, {P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2]});
  const Vec3d w = Times(M, {P[3][0] - P[2][0], P[3][1] - P[2][1], P[3][2] - P[2][2]});
  const double nu = Norm(u);
  // The negated comparison also refuses a length that is not a number, which a plain less-than
  // test would let through.
  if (!(nu >= 1.0e-7)) return unusable();
  for (double& x : u) x /= nu;
  Vec3d n = Cross(u, w);
  const double nn = Norm(n);
  // As u has unit length, the length of n over that of w is the sine of the angle between them;
  // the second test therefore works for atom pairs at any distance.
  if (!(nn >= 1.0e-7) || !(nn >= 1.0e-6 * Norm(w))) return unusable();
  for (double& x : n) x /= nn;
  // n and u are perpendicular unit vectors, so v already has length 1.
  const Vec3d v = Cross(n, u);
  // With a 1 and b 3, u fills column 1, v column 3 and n column 2.
  for (int i = 0; i < 3; ++i) {
    matrix[i][a - 1] = static_cast<float>(u[i]);
    matrix[i][b - 1] = static_cast<float>(v[i]);
    matrix[i][c - 1] = static_cast<float>(n[i]);
  }
}

}  // namespace rivano
