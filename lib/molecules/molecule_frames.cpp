/*
 * Turns three orientation angles into a rotation matrix and re-expresses a molecule in the frame
 * that three of its atoms fix. Fix_Orient_Cartesian relies on Fix_Reference to bring those atoms
 * to the head, then shifts and projects the coordinates. Both work on a copy and hand it over at
 * the end, so a failure leaves the input molecule as it was. They share the Molecules_Error state:
 * Fix_Reference clears it, which lets its caller test it straight afterwards.
 */
#include "lib/molecules/molecule_frames.h"

#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/molecules/molecule_geometry.h"

namespace gemlat {

namespace mg = molecule_geometry;

void Calc_Molecule_Rotation_Matrix(std::string_view rot_type, float ang1, float ang2, float ang3,
                                   Mat3f& mat) {
  float phi = ang1, theta = ang2, chi = ang3;
  // Euler angles (0, 0, 0) become (90, 0, -90), whose two quarter turns cancel to the identity;
  // with them bet tilts about x instead of y.
  if (!rot_type.empty() && rot_type[0] == 'E') {
    phi = ang1 + 90.0f;
    chi = ang3 - 90.0f;
  }
  const float cp = Cosd_sp(phi), sp = Sind_sp(phi);
  const float ct = Cosd_sp(theta), st = Sind_sp(theta);
  const float cc = Cosd_sp(chi), sc = Sind_sp(chi);
  mat[0][0] = cp * ct * cc - sp * sc;
  mat[0][1] = -cp * ct * sc - sp * cc;
  mat[0][2] = cp * st;
  mat[1][0] = sp * ct * cc + cp * sc;
  mat[1][1] = cp * cc - sp * ct * sc;
  mat[1][2] = sp * st;
  mat[2][0] = -st * cc;
  mat[2][1] = st * sc;
  mat[2][2] = ct;
}

namespace {

// Moves atom n to position t (t < n), atoms t .. n-1 one place up; with renumber, every
// Conn entry of the molecule follows: n becomes t, t .. n-1 one more.
void Move_Atom(Molecule_Type& m, int n, int t, bool renumber) {
  if (n == t) return;
  Molecule_Type holder;
  Init_Molecule_Record(holder, 1);
  Copy_Molecule_Atom(m, n, holder, 1);
  // Runs from the top down so that each atom is copied up before its own place is overwritten;
  // atom n is already saved in holder.
  for (int k = n - 1; k >= t; --k) Copy_Molecule_Atom(m, k, m, k + 1);
  Copy_Molecule_Atom(holder, 1, m, t);
  if (!renumber) return;
  // With n = 5 and t = 2, entry 5 becomes 2 and entries 2, 3, 4 become 3, 4, 5. Entries below t
  // stay, so a zero reference remains zero.
  for (auto& c : m.Conn)
    for (int& e : c) {
      if (e == n)
        e = t;
      else if (e >= t && e < n)
        ++e;
    }
}

}  // namespace

void Fix_Reference(Molecule_Type& molecule, Molecule_Type* new_molecule, std::optional<int> origin_atom,
                   std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom) {
  // Without this, emptying the output on the next line would wipe the input.
  if (new_molecule == &molecule) new_molecule = nullptr;
  if (new_molecule) *new_molecule = Molecule_Type{};
  int o = origin_atom.value_or(1), x = x_axis_atom.value_or(2), p = xy_plane_atom.value_or(3);
  Reset_Molecules_Error();
  if (o == x) {
    Set_Molecules_Error("The atom defining origin and X axis is the same");
    return;
  }
  if (o == p || x == p) {
    Set_Molecules_Error("The atom defining the Plane XY is equal to the origin or that define the X axis");
    return;
  }
  const int n = molecule.N_Atoms;
  // A number names an atom of the molecule, or is the position it would be moved to
  // (nothing moves then, as with the defaults on a molecule of fewer than three atoms).
  auto named = [n](int k, int target) { return k == target || (k >= 1 && k <= n); };
  if (!named(o, 1) || !named(x, 2) || !named(p, 3)) {
    Set_Molecules_Error("Error in Fix_Reference: a reference atom number is outside the molecule");
    return;
  }
  if (!Molecule_Arrays_Hold(molecule, n)) {
    Set_Molecules_Error("Error in Fix_Reference: the atom arrays hold fewer atoms than the molecule");
    return;
  }

  Molecule_Type work = molecule;
  const bool renumber = work.Connectivity_Set;
  // Each move shifts the atoms ahead of it, so the pending numbers must follow: o = 3, x = 1, p =
  // 2 gives x = 2, p = 3 after the first move, and nothing more moves. Afterwards x is at least 2
  // and p at least 3, as Move_Atom requires.
  if (o != 1) {
    Move_Atom(work, o, 1, renumber);
    if (x < o) ++x;
    if (p < o) ++p;
  }
  if (x != 2) {
    Move_Atom(work, x, 2, renumber);
    if (p < x) ++p;
  }
  Move_Atom(work, p, 3, renumber);

  if (new_molecule) {
    if (work.N_Atoms <= 0) {
      Init_Molecule_Record(*new_molecule);
      Set_Molecules_Error("Error in Fix_Reference: The optional variable was not dimensioned!");
      return;
    }
    *new_molecule = std::move(work);
  } else {
    molecule = std::move(work);
  }
}

void Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule, std::optional<int> origin_atom,
                          std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom, Mat3f* frame_matrix) {
  if (new_molecule == &molecule) new_molecule = nullptr;
  if (new_molecule) *new_molecule = Molecule_Type{};
  Molecule_Type work;
  Fix_Reference(molecule, &work, origin_atom.value_or(1), x_axis_atom.value_or(2), xy_plane_atom.value_or(3));
  if (Molecules_Error) return;
  const int n = work.N_Atoms;
  if (n < 3) {
    Set_Molecules_Error("Error in Fix_Orient_Cartesian: three atoms are needed to fix the frame");
    return;
  }
  auto& c = work.Atom_Coords;
  const Vec3f c1 = c[0];
  for (int k = 1; k < n; ++k) c[k] = mg::Sub(c[k], c1);
  c[0] = Vec3f{};
  // Atom 2 on the origin atom, or atom 3 on their line (within 1e-5), leaves no axis.
  const Vec3f w = mg::Norm(c[1]) >= 1.0e-5f ? Cross_Product_sp(mg::Unit(c[1]), c[2]) : Vec3f{};
  // Written as a negated >= so that NaN coordinates are refused too.
  if (!(mg::Norm(w) >= 1.0e-5f)) {
    Set_Molecules_Error("Error in Fix_Orient_Cartesian: the reference atoms are coincident or on one line");
    return;
  }
  const Vec3f e1 = mg::Unit(c[1]);
  const Vec3f e3 = mg::Unit(w);
  // This order makes the axes right-handed and gives atom 3 a new y equal to the length of w,
  // hence positive.
  const Vec3f e2 = Cross_Product_sp(e3, e1);
  if (frame_matrix)
    for (int i = 0; i < 3; ++i) {
      (*frame_matrix)[i][0] = e1[i];
      (*frame_matrix)[i][1] = e2[i];
      (*frame_matrix)[i][2] = e3[i];
    }
  // Projecting on the axes applies the transpose of the frame matrix, its inverse. Shifted atoms
  // (0, 2, 0) and (-1, 0, 0) become (2, 0, 0) and (0, 1, 0).
  for (int k = 1; k < n; ++k) {
    const Vec3f v = c[k];
    c[k] = {mg::Dot(e1, v), mg::Dot(e2, v), mg::Dot(e3, v)};
  }
  if (new_molecule)
    *new_molecule = std::move(work);
  else
    molecule = std::move(work);
}

}  // namespace gemlat
