// Position derivatives of group atoms.
#include "refine/rigid/group_derivatives.h"

#include <cmath>

#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/rigid/rigid_groups.h"

namespace rivano {

namespace {

using gemlat::Mat3d;
using gemlat::Vec3d;

Vec3d Mul(const Mat3d& m, const Vec3d& v) {
  Vec3d r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// Widens the single-precision group matrices so that the products with the double vectors are
// formed in double precision.
Mat3d To_Double(const gemlat::Mat3f& m) {
  Mat3d r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}

Vec3d Sphere(double r, double t, double p) {
  return {r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t)};
}

// Columns: d/dr, d/dtheta, d/dphi of r (sin t cos p, sin t sin p, cos t).
Mat3d Sphere_Jacobian(double r, double t, double p) {
  const double st = std::sin(t), ct = std::cos(t), sp = std::sin(p), cp = std::cos(p);
  return {{{st * cp, r * ct * cp, -r * st * sp}, {st * sp, r * ct * sp, r * st * cp}, {ct, -r * st, 0.0}}};
}

// The column index k counts from 0: 0 to 2 are the orientation angles, 3 to 5 the internal
// coordinates.
void Set_Column(Position_Derivatives& d, int k, const Vec3d& v) {
  for (int i = 0; i < 3; ++i) d[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(i)];
}

// One matrix kept between calls, the identity until a call with kind 0, 1 or 2 replaces it.
// Through it a call with another kind depends on the atom handled before.
Mat3d& Last_Jacobian() {
  static Mat3d j{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return j;
}

}  // namespace

void Calc_Satellite_Position_Derivatives(double theta, double phi, double chi, double r, double vtheta, double vphi,
                                         Position_Derivatives& d) {
  const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  // Rz(phi).Ry(theta); the next two matrices are its element-by-element derivatives. The last row
  // of rot_p is zero because a turn about z leaves the z component alone.
  const Mat3d rot{{{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, 0.0, ct}}};
  const Mat3d rot_t{{{-st * cp, 0.0, ct * cp}, {-st * sp, 0.0, ct * sp}, {-ct, 0.0, -st}}};
  const Mat3d rot_p{{{-ct * sp, -cp, -st * sp}, {ct * cp, -sp, st * cp}, {0.0, 0.0, 0.0}}};
  // chi and vphi are turns about the same axis, so they add to one angle and chi needs no matrix
  // of its own here.
  const double a = vphi + chi;
  const Vec3d v = Sphere(r, vtheta, a);
  const Mat3d j = Sphere_Jacobian(r, vtheta, a);
  Set_Column(d, 0, Mul(rot_t, v));
  Set_Column(d, 1, Mul(rot_p, v));
  const Vec3d dv_dphi{j[0][2], j[1][2], j[2][2]};
  Set_Column(d, 2, Mul(rot, dv_dphi));   // chi enters with vphi
  for (int k = 0; k < 3; ++k) Set_Column(d, 3 + k, Mul(rot, {j[0][k], j[1][k], j[2][k]}));
}

int Calc_Group_Position_Derivatives(int group, int row, Position_Derivatives& d) {
  const Rigid_Body_State& s = Rigid_Bodies();
  const Rigid_Group_Table_Type& g = s.Groups;
  const gemlat::Vec3f& sph = s.Atom_Spherical_Coords[static_cast<std::size_t>(row - 1)];
  // The azimuth goes in without chi, which the Euler matrices of Set_Group_Frames already contain;
  // adding it here would apply it twice.
  const Vec3d v = Sphere(sph[0], sph[1], sph[2]);
  Set_Column(d, 0, Mul(To_Double(g.Group_Euler_Dtheta[group]), v));
  Set_Column(d, 1, Mul(To_Double(g.Group_Euler_Dphi[group]), v));
  Set_Column(d, 2, Mul(To_Double(g.Group_Euler_Dchi[group]), v));
  const int kind = Pcr_Model_State().Atoms[static_cast<std::size_t>(row - 1)].Mag;
  Mat3d& j = Last_Jacobian();
  if (kind == 0) {
    j = Sphere_Jacobian(sph[0], sph[1], sph[2]);
  } else if (kind == 1) {
    j = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  } else if (kind == 2) {
    // Position (rho cos p, rho sin p, z): at rho = 2, p = 0 the columns are (1, 0, 0), (0, 2, 0)
    // and (0, 0, 1).
    Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
    const double rho = ap.V(row, atom_slot::Rigid_Internal), p = ap.V(row, atom_slot::Rigid_Internal + 1);
    j = {{{std::cos(p), -rho * std::sin(p), 0}, {std::sin(p), rho * std::cos(p), 0}, {0, 0, 1}}};
  }
  const Mat3d e = To_Double(g.Group_Euler[group]);
  // With kind 1 the Jacobian is the identity, so these columns are just those of Group_Euler.
  for (int k = 0; k < 3; ++k) Set_Column(d, 3 + k, Mul(e, {j[0][k], j[1][k], j[2][k]}));
  return kind;
}

}  // namespace rivano
