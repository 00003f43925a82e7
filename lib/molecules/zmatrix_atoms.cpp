/*
 * Places an atom from distance, bond angle and torsion by building an orthonormal frame on its
 * three reference atoms, and measures the same three values back from positions.
 */
#include "lib/molecules/zmatrix_atoms.h"

#include <cmath>

#include "lib/geometry/distances.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/molecules/molecule_geometry.h"

namespace gemlat {

namespace mg = molecule_geometry;

void Zmatrix_Atom_to_Cartesian(const Vec3f& zmat, Vec3f& atom, const Vec3f& n1, const Vec3f& n2,
                               const Vec3f& n3) {
  const float d = zmat[0], theta = zmat[1], phi = zmat[2];
  const float ct = Cosd_sp(theta);
  const float st = std::sqrt(std::fabs(1.0f - ct * ct));
  const float cp = Cosd_sp(phi);
  const float sigma = phi < 0.0f ? -1.0f : 1.0f;
  const float a = d * ct;
  const float b = d * st * cp;
  // The root equals the absolute value of sin(theta) sin(phi), so the side comes from sigma alone.
  // Distance 2, angle 90 and torsion -90 give a = 0, b = 0, c = -2.
  const float c = d * std::sqrt(std::fabs((1.0f - ct * ct) - (cp * cp) * (st * st))) * sigma;
  const Vec3f u = mg::Sub(n2, n1);
  const Vec3f uh = mg::Unit(u);
  const Vec3f nh = mg::Unit(Cross_Product_sp(u, mg::Sub(n3, n2)));
  const Vec3f m = Cross_Product_sp(nh, uh);
  for (int k = 0; k < 3; ++k) atom[k] = ((n1[k] + a * uh[k]) + b * m[k]) + c * nh[k];
}

void Cartesian_Atom_to_Zmatrix(Vec3f& zmat, const Vec3f& atom, const Vec3f& n1, const Vec3f& n2,
                               const Vec3f& n3) {
  const Vec3f r = mg::Sub(atom, n1), s = mg::Sub(n2, n1);
  const float d = mg::Norm(r), ls = mg::Norm(s);
  const float angle = (d > 0.0f && ls > 0.0f) ? Acosd_sp(mg::Dot(r, s) / d / ls) : 0.0f;
  float t = Calc_Dihedral_Angle(atom, n1, n2, n3);
  // Gives the half turn one form: -179.9995 is stored as 180.
  if (std::fabs(t + 180.0f) <= 0.001f) t = 180.0f;
  zmat = {d, angle, t};
}

}  // namespace gemlat
