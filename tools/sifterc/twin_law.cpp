// sifterc: the twin law of the TWIN block: its report, the matrices acting on the
// observed indices, and the domains that contribute to one observation.
#include <cmath>

#include "lib/cell/cell_types.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/reflections/reflections.h"
#include "platform/units/units.h"
#include "tools/sifterc/sifterc.h"

namespace sifterc {
namespace {

using M9 = std::array<float, 9>;

// Row-major product a·b. Each element is summed in double and rounded to float once, which limits
// the loss in chained products.
M9 Mul(const M9& a, const M9& b) {
  M9 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += double(a[3 * i + k]) * b[3 * k + j];
      c[3 * i + j] = static_cast<float>(s);
    }
  return c;
}

M9 Transpose(const M9& a) {
  M9 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = a[3 * j + i];
  return t;
}

M9 From_Mat(const gemlat::Mat3f& m) {
  M9 o{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) o[3 * i + j] = m[i][j];
  return o;
}

gemlat::Mat3f To_Mat(const M9& a) {
  gemlat::Mat3f m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[3 * i + j];
  return m;
}

// The inverse; zero for a singular matrix.
M9 Inverse(const M9& a) {
  M9 m = From_Mat(gemlat::Get_Inverse_Matrix3(To_Mat(a)));
  for (float& x : m) x += 0.0f;  // no negative zeros in the report
  return m;
}

std::array<float, 3> Apply(const M9& m, const std::array<float, 3>& h) {
  std::array<float, 3> o{};
  for (int i = 0; i < 3; ++i)
    o[i] = static_cast<float>(double(m[3 * i]) * h[0] + double(m[3 * i + 1]) * h[1] +
                              double(m[3 * i + 2]) * h[2]);
  return o;
}

// True when all three indices lie within eps of their nearest integers: with eps 0.1, 1.95 passes
// and 1.85 does not.
bool Integral(const std::array<float, 3>& h, float eps) {
  for (float x : h)
    if (std::fabs(x - std::round(x)) > eps) return false;
  return true;
}

void Rows(int unit, const M9& m, const char* lead = "                   ") {
  for (int i = 0; i < 3; ++i)
    units::Write(unit, "(A,3F10.5)", lead, m[3 * i], m[3 * i + 1], m[3 * i + 2]);
}

std::string Padded(std::string s, std::size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

void Explanation(int unit, int kind) {
  static const char* k1[] = {
      "         The domains contributing to an observation have indices",
      "         obtained from the input (h,k,l) by multiplying the vector",
      "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
      "         The domains contributing to each observation are those that",
      "         give integer indices (hkl)n after applying the matrix P.",
      "         The new indices are (hkl)n."};
  static const char* k2[] = {
      "         The input indices are given w.r.t. the super-lattice. It is",
      "         supposed that a sub-lattice exist and the orientation of the",
      "         superlattice could have different orientational domains.",
      "         Each domain is entered as a matrix relating the superlattice",
      "         direct cell to the parent sub-lattice."};
  static const char* k3[] = {
      "         The input indices correspond to the first domain. The orientation",
      "         of the first domain with respect to a cartesian frame is given",
      "         by the user as well as for the other domains.",
      "         Each domain is given by the orientation in the Cartesian frame",
      "         of each cell parameter a, b, c. Only the direction is needed."};
  static const char* k4[] = {
      "         The input indices correspond to the first domain. The orientation",
      "         of the n-domain (n/=1) is obtained by a rotation matrix for which",
      "         only the direction in the Busing-Levy cartesian frame attached to the",
      "         crystal and the value of the angle are given. The program calculates",
      "         the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to",
      "         all equivalent reflections plus those that have a close value of",
      "         d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may",
      "         contribute to the total intensity.",
      "          "};
  units::Write(unit, "(A)", " => Type of the twin-law:  TWIN_typ=" + std::to_string(kind) + " ");
  // Takes a bare pointer, so n must equal the number of strings in the table passed. The last line
  // has its own width because kind 3 pads it to 76 and the others to 75.
  auto put = [&](const char* const* lines, int n, std::size_t width, std::size_t last) {
    for (int i = 0; i < n; ++i)
      units::Write(unit, "(A)", Padded(lines[i], i == n - 1 ? last : width));
  };
  if (kind == 1) put(k1, 6, 70, 70);
  else if (kind == 2) put(k2, 5, 71, 71);
  else if (kind == 3) put(k3, 5, 75, 76);
  else if (kind == 4) put(k4, 9, 81, 81);
}

}  // namespace

// Reports a complete law and fills final_d and inverse, which Get_Twin_Contributions reads
// afterwards; an incomplete law is left untouched. Call it once per law: with has_trf set, each
// call multiplies ubm by trf again.
void Set_Twin_Law(Twin_Law& twin, int unit, const gemlat::Cell_Type* cell, std::ostream& screen) {
  if (!twin.complete) return;
  gemlat::Set_Math3D_Tolerance(0.001f);
  const int n = twin.n_domains;
  units::Write(unit, "(/,A)", "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
  units::Write(unit, "(A,/)", "    ------------------------------------------");
  {
    std::string name = twin.name;
    const auto e = name.find_last_not_of(' ');
    name = e == std::string::npos ? std::string() : name.substr(0, e + 1);
    units::Write(unit, "(A,A)", " => Name of the twin-law: ", name);
  }
  Explanation(unit, twin.kind);
  units::Write(unit, "(A,F6.3)", " => Epsilon for real/integer comparisons set to: ", 0.001f);
  units::Write(unit, "(A,I3)", " => Number of matrices describing the twin-law: ", n);
  if (twin.kind != 4) {
    for (int d = 0; d < n; ++d) {
      units::Write(unit, "(A,I3)", " => Input matrix for domain Number: ", d + 1);
      Rows(unit, twin.dmat[d]);
    }
  } else {
    for (int d = 1; d < n; ++d) {
      units::Write(unit, "(/,A,I3)", " => Input axis and angle for domain Number: ", d + 1);
      const auto& a = twin.axis_angle[d];
      units::Write(unit, "(A,3F10.5,A,F10.5)", "            [uvw]=[", a[0], a[1], a[2], "]   ang=",
                   a[3]);
      units::Write(unit, "(A)", "    Rotation matrix: ");
      Rows(unit, twin.dmat[d]);
    }
  }
  if (twin.has_ubm) {
    units::Write(unit, "(/,/,A)", " => Input UB-Matrix:   ");
    Rows(unit, twin.ubm);
    if (twin.has_trf) {
      // ubm is replaced before its inverse is taken, so ub_inverse and the angle test in
      // Get_Twin_Contributions both belong to the transformed axes.
      twin.ubm = Mul(twin.ubm, twin.trf);
      units::Write(unit, "(A)", " => Transformation Matrix:   ");
      Rows(unit, twin.trf);
      units::Write(unit, "(A)", " => Transformed UB-Matrix:   ");
      Rows(unit, twin.ubm);
    }
    twin.ub_inverse = Inverse(twin.ubm);
    units::Write(unit, "(A)", " => Inverse of UB-Matrix:   ");
    Rows(unit, twin.ub_inverse);
  }

  // Kind 3 needs the cell lengths and metric tensors. Without a cell the input matrices are passed
  // on unchanged with zero inverses, and final_made is still set, so later calls do use them.
  if (twin.kind == 3 && !cell) {
    screen << " => Message Error:  => Error: fow TWIN_typ=3, cell must be given!\n";
    for (int d = 0; d < n; ++d) {
      twin.final_d[d] = twin.dmat[d];
      twin.inverse[d] = M9{};
    }
    twin.final_made = true;
    return;
  }
  if (twin.kind == 4) {
    // Domain n sits rotated by R(n) in the crystal's Busing-Levy frame: its reciprocal
    // point hn lies on the observed h where R B hn = B h, so hn = B^-1 R^T B h. Without a
    // cell only the reference domain can be told.
    twin.final_d[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    twin.inverse[0] = twin.final_d[0];
    if (cell) {
      const M9 b = From_Mat(cell->BL_M), bi = Inverse(b);
      for (int d = 1; d < n; ++d) {
        // The transpose serves as the inverse of R, which holds only for a pure rotation. With
        // orthogonal axes and a half turn about c, R is diag(-1,-1,1) and B is diagonal, so
        // (1,2,3) becomes (-1,-2,3).
        twin.final_d[d] = Mul(bi, Mul(Transpose(twin.dmat[d]), b));
        twin.inverse[d] = Inverse(twin.final_d[d]);
      }
      // Set here only when a cell was given; a law still without matrices makes
      // Get_Twin_Contributions count domain 1 alone.
      twin.final_made = true;
    }
    return;
  }
  units::Write(unit, "(A)", " => Final direct and inverse matrices acting on (hkl): ");
  M9 q{}, b1{};
  // Multiplying by the inverse of the first matrix makes domain 1 the reference. With D1 =
  // diag(2,2,2) and D2 = diag(2,2,-2), domain 1 gets the identity and domain 2 gets diag(1,1,-1).
  if (twin.kind == 2 && n > 0) q = Inverse(twin.dmat[0]);
  for (int d = 0; d < n; ++d) {
    M9 dn = twin.dmat[d];
    if (twin.kind == 2) {
      dn = Mul(dn, q);
    } else if (twin.kind == 3) {
      const float len[3] = {cell->Lengths[0], cell->Lengths[1], cell->Lengths[2]};
      M9 a{};
      for (int i = 0; i < 3; ++i) {
        // Only the direction of each input row counts: it is normalised, then scaled to the cell
        // length. Row (1,1,0) with a length of 5 becomes about (3.536,3.536,0). A zero row stays
        // zero, which avoids a division by zero.
        const double r = std::sqrt(double(dn[3 * i]) * dn[3 * i] +
                                   double(dn[3 * i + 1]) * dn[3 * i + 1] +
                                   double(dn[3 * i + 2]) * dn[3 * i + 2]);
        for (int j = 0; j < 3; ++j)
          a[3 * i + j] = r > 0 ? static_cast<float>(dn[3 * i + j] / r * len[i]) : 0.0f;
      }
      const M9 gd = From_Mat(cell->GD), gr = From_Mat(cell->GR);
      // Computed for domain 1 and reused by the others, so the loop must begin at d = 0. With the
      // cell vectors as rows of A, and GR the inverse of GD = A A^T, this product is A^-1 of
      // domain 1.
      if (d == 0) b1 = Mul(Transpose(a), gr);
      // When the input directions match the cell angles, A^-1 GD reduces to A^T, so dn is A(d)
      // A(1)^-1: the identity for domain 1, and for the others the matrix that turns observed
      // indices into their own.
      dn = Mul(Transpose(Mul(Inverse(a), gd)), b1);
    }
    twin.final_d[d] = dn;
    twin.inverse[d] = Inverse(dn);
    units::Write(unit, "(A,I3)", " => Matrices for domain Number: ", d + 1);
    for (int i = 0; i < 3; ++i)
      units::Write(unit, "(A,3F10.5,A,3F10.5)", "         ", dn[3 * i], dn[3 * i + 1],
                   dn[3 * i + 2], "     ", twin.inverse[d][3 * i], twin.inverse[d][3 * i + 1],
                   twin.inverse[d][3 * i + 2]);
  }
  twin.final_made = true;
}

// Turns h into a Cartesian reciprocal vector of length 1/d and solves the Bragg condition
// sin(theta) = wave * len / 2, with angles in degrees. For wave 1 and len 1, s is 0.5, so theta is
// 30 and two_theta 60. On false, all four angles are zero.
bool Calc_Reflection_Angles(const std::array<float, 9>& ub, const std::array<float, 3>& h,
                            float wave, float& two_theta, float& omega, float& chi, float& phi,
                            int geometry, std::ostream& screen) {
  two_theta = omega = chi = phi = 0;
  std::array<float, 3> z = Apply(ub, h);
  const double len = std::sqrt(double(z[0]) * z[0] + double(z[1]) * z[1] + double(z[2]) * z[2]);
  if (len < 1e-5) return false;
  for (float& x : z) x = static_cast<float>(x / len);
  const double s = wave * 0.5 * len;
  if (s > 1.0) {
    screen << " => Message Error:  => Reciprocal vector outside resolution sphere!\n";
    return false;
  }
  const double deg = 180.0 / 3.14159265358979323846;
  const float theta = gemlat::Asind_sp(static_cast<float>(s));
  omega = theta;
  two_theta = 2 * theta;
  phi = static_cast<float>(std::atan2(z[1], z[0]) * deg);
  chi = static_cast<float>(std::atan2(z[2], std::sqrt(double(z[0]) * z[0] + double(z[1]) * z[1])) * deg);
  // The same direction reached with chi past the pole: chi 30, phi 40 becomes chi 150, phi 220,
  // and the wrap below turns that phi into -140.
  if (geometry == 2) {
    chi = 180 - chi;
    phi = phi + 180;
  }
  if (phi > 180) phi -= 360;
  if (phi < -180) phi += 360;
  if (chi > 180) chi -= 360;
  if (chi < -180) chi += 360;
  // Values just past -180 are moved up, so chi runs on through 180 towards 200 without a jump.
  // With geometry 2 a chi of -10 becomes 190, then -170, and here 190 again.
  if (chi >= -180 && chi < -160) chi += 360;
  return true;
}

// Gives for each domain the indices h takes there, with flag 1 when the domain contributes, 0 when
// it does not and -1 when group forbids the reflection. Slots past n_domains keep h and flag 0.
// eps is the caller's own and separate from the 0.001 that Set_Twin_Law prints.
void Get_Twin_Contributions(const Twin_Law& twin, const std::array<float, 3>& h, float eps,
                            std::array<std::array<float, 3>, Max_Domains>& hn,
                            std::array<int, Max_Domains>& flags, const std::array<float, 4>* angles,
                            const gemlat::Space_Group_Type* group, std::ostream& screen) {
  flags.fill(0);
  for (auto& v : hn) v = h;
  const int n = twin.n_domains;
  const M9 unit_m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Lets kind 1 work before Set_Twin_Law has run: the input matrices stand in, with the identity
  // for domain 1.
  auto final_of = [&](int d) { return twin.final_made ? twin.final_d[d] : (d == 0 ? unit_m : twin.dmat[d]); };
  if (twin.kind == 1) {
    for (int d = 0; d < n; ++d) {
      hn[d] = Apply(final_of(d), h);
      flags[d] = Integral(hn[d], eps) ? 1 : 0;
    }
  } else if (n > 0) {
    hn[0] = h;
    flags[0] = 1;
    const bool kind4_without_matrices = twin.kind == 4 && !twin.final_made;
    for (int d = n - 1; d >= 1; --d) {
      if (kind4_without_matrices) {
        hn[d] = h;
        continue;
      }
      // Kinds 2 and 3 read final_d directly, so Set_Twin_Law must have run first.
      hn[d] = Apply(twin.final_d[d], h);
      if (Integral(hn[d], eps)) {
        flags[d] = 1;
        continue;
      }
      // Domains with non-integral indices can still overlap in angle, but testing that takes a UB
      // matrix and the observed angles.
      if (!twin.has_ubm || !angles) continue;
      std::array<float, 3> r{};
      for (int i = 0; i < 3; ++i) r[i] = std::round(hn[d][i]);
      // The nearest lattice point of domain d is carried back to the frame of the observed
      // indices, since ubm applies to those. If hn is (1,0,1.9), r is (1,0,2) and hp is the
      // inverse matrix times r.
      const std::array<float, 3> hp = Apply(twin.inverse[d], r);
      float tt = 0, om = 0, ch = 0, ph = 0;
      Calc_Reflection_Angles(twin.ubm, hp, twin.wave, tt, om, ch, ph, 0, screen);
      const auto& a = *angles;
      if (std::fabs(a[0] - tt) < 0.5f && std::fabs(a[1] - om) < 0.5f &&
          std::fabs(a[2] - ch) < 0.5f && std::fabs(a[3] - ph) < 0.5f)
        flags[d] = 1;
    }
  }
  // Runs last and overrides earlier flags, so a domain set to 1 can end as -1; callers must
  // compare with 1 rather than test for nonzero.
  if (group)
    for (int d = 0; d < n; ++d)
      if (gemlat::Is_Real_Hkl_Absent({hn[d][0], hn[d][1], hn[d][2]}, *group)) flags[d] = -1;
}

}  // namespace sifterc
