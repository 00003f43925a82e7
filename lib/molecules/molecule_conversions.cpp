/*
 * Converts a molecule between fractional (F), Cartesian (C), spherical (S) and Z-matrix (Z)
 * coordinates. Cartesian is the hub: direct conversions link it with the other three, and the
 * remaining pairs chain two of these through Run_Chain. Each conversion settles where the result
 * goes, checks the input, computes on a private copy, changes the type letter and delivers the
 * copy last, so a refused direct conversion returns before delivery. Problems are reported through
 * the shared Molecules_Error state, which the code here sets and reads but does not clear itself.
 * Cartesian_to_Zmatrix may also update its input, because it stores the connectivity there.
 */
#include "lib/molecules/molecule_conversions.h"

#include <cmath>
#include <string>
#include <string_view>

#include "lib/geometry/distances.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/molecules/molecule_connectivity.h"
#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/molecule_geometry.h"
#include "lib/molecules/zmatrix_atoms.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace mg = molecule_geometry;

namespace {

// An empty type gives '\0', which equals none of the four letters, so the type checks refuse it.
char Letter(const std::string& s) { return s.empty() ? '\0' : s[0]; }

// Entry of every conversion: the output, when given and not the molecule itself, is
// emptied before anything else; the result is where the result will go.
Molecule_Type* Start(Molecule_Type& molecule, Molecule_Type* output) {
  // Passing the molecule as its own output means conversion in place. Without this test the next
  // line would wipe the input before it is read.
  if (output == &molecule) return nullptr;
  // Cleared up front, so after a failure the output holds a default record and not an older
  // result.
  if (output) *output = Molecule_Type{};
  return output;
}

// The two opening checks of a conversion, then that the atom arrays hold the atoms
// (a record that claims more atoms than it stores is refused, never read beyond).
bool Check(const Molecule_Type& m, char letter, std::string_view routine, std::string_view type_message,
           std::string_view none_message, bool needs_conn = false) {
  // The order decides the message: a record with both a wrong type and no atoms reports the type.
  // The array check comes last because it needs a positive count.
  if (Letter(m.Coordinates_Type) != letter) {
    Set_Molecules_Error(type_message);
    return false;
  }
  if (m.N_Atoms <= 0) {
    Set_Molecules_Error(none_message);
    return false;
  }
  if (!Molecule_Arrays_Hold(m, m.N_Atoms) ||
      (needs_conn && m.Conn.size() < static_cast<std::size_t>(m.N_Atoms))) {
    Set_Molecules_Error("Error in " + std::string(routine) + ": the atom arrays hold fewer atoms than the molecule");
    return false;
  }
  return true;
}

// Moves the copy out, so it must be the last step; a null output means the result replaces the
// input.
void Deliver(Molecule_Type& work, Molecule_Type& molecule, Molecule_Type* output) {
  if (output)
    *output = std::move(work);
  else
    molecule = std::move(work);
}

// Builds the rotation matrix from the stored angles when it is not set yet, and keeps it in the
// record. Callers pass their working copy, so the matrix travels with the delivered molecule.
Mat3f Orientation(Molecule_Type& work) {
  if (!work.Euler_Matrix_Set) {
    Calc_Molecule_Rotation_Matrix(work.TypeAngles, work.Orient[0], work.Orient[1], work.Orient[2],
                                  work.Euler_Matrix);
    work.Euler_Matrix_Set = true;
  }
  return work.Euler_Matrix;
}

// Here i counts from 1, as in the connectivity; a missing label becomes blanks.
std::string Wrong_Atom_Message(std::string_view routine, const Molecule_Type& m, int i) {
  std::string label = i <= static_cast<int>(m.Atom_Label.size()) ? m.Atom_Label[i - 1] : std::string();
  return "Error in " + std::string(routine) + ": the connectivity is wrong for atom: " +
         ftext::Fixed(label, kMolecule_Label_Len);
}

// Accepts references from 1 to n. Zero, the mark for an unused reference, fails, so this suits
// atoms that need all three.
bool References_Valid(const Vec3i& c, int n) {
  for (int k : c)
    if (k < 1 || k > n) return false;
  return true;
}

// Bond angle at b of a-b-c (degrees); 0 when a or c sits on b.
float Bond_Angle(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  // Both vectors start at b. For a = (1,0,0), b = (0,0,0), c = (0,2,0) the dot product is 0 and
  // the lengths multiply to 2, giving 90 degrees.
  const Vec3f r = mg::Sub(a, b), s = mg::Sub(c, b);
  const float den = mg::Norm(r) * mg::Norm(s);
  return den > 0.0f ? Acosd_sp(mg::Dot(r, s) / den) : 0.0f;
}

// The last two texts are used only when Run_Chain tests its steps, so a chain without tests can
// leave them empty.
struct Chain_Messages {
  const char* wrong_type;
  const char* no_atoms;
  const char* fail_1;
  const char* fail_2;
};

// Two conversions in place on a private copy. With tests, a flag set after a step ends
// the chain with that step's (I)/(II) message and nothing delivered; without, the copy is
// delivered whatever the steps reported.
template <class Step1, class Step2>
void Run_Chain(Molecule_Type& molecule, Molecule_Type* output, char letter, const Chain_Messages& msg,
               bool tests, Step1 step1, Step2 step2) {
  // The steps run in place on one copy, so the second finds the type letter left by the first. The
  // size of the arrays is checked inside the steps, not here.
  output = Start(molecule, output);
  if (Letter(molecule.Coordinates_Type) != letter) {
    Set_Molecules_Error(msg.wrong_type);
    return;
  }
  if (molecule.N_Atoms <= 0) {
    Set_Molecules_Error(msg.no_atoms);
    return;
  }
  Molecule_Type work = molecule;
  step1(work);
  // The flag is only read, so one that was already set before the call also ends the chain here.
  if (tests && Molecules_Error) {
    Set_Molecules_Error(msg.fail_1);
    return;
  }
  step2(work);
  if (tests && Molecules_Error) {
    Set_Molecules_Error(msg.fail_2);
    return;
  }
  Deliver(work, molecule, output);
}

}  // namespace

// Undoes Cartesian_to_Fractional for a molecule placed in a crystal, and gives a free molecule a
// standard frame of its own.
void Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* output) {
  output = Start(molecule, output);
  if (!Check(molecule, 'F', "Fractional_to_Cartesian",
             "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
             "Error in Fractional_to_Cartesian: No atoms are defined"))
    return;
  Molecule_Type work = molecule;
  const int n = work.N_Atoms;
  if (work.Crystal_Info) {
    const Mat3f e = Orientation(work);
    for (int i = 0; i < n; ++i) {
      // The centre is subtracted while the coordinates are still fractional, the cell matrix then
      // gives crystal Cartesian axes, and the transposed rotation, which is its inverse, turns
      // these into the molecule's axes. Another order would not undo centre + Orth_Cr_cel * (E *
      // x).
      const Vec3f d = mg::Sub(work.Atom_Coords[i], work.Centre);
      work.Atom_Coords[i] = mg::MatT_Vec(e, mg::Mat_Vec(cell.Cr_Orth_cel, d));
    }
  } else {
    for (int i = 0; i < n; ++i) work.Atom_Coords[i] = mg::Mat_Vec(cell.Cr_Orth_cel, work.Atom_Coords[i]);
    // A free molecule is put in the frame of its first three atoms; one that has no such
    // frame (fewer than three atoms, or atoms on one line) is refused, not delivered.
    Fix_Orient_Cartesian(work);
    if (Molecules_Error) return;
  }
  work.Coordinates_Type = "C";
  Deliver(work, molecule, output);
}

void Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* output) {
  output = Start(molecule, output);
  if (!Check(molecule, 'S', "Spherical_to_Cartesian",
             "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
             "Error in Spherical_to_Cartesian: No atoms are defined"))
    return;
  Molecule_Type work = molecule;
  for (int i = 0; i < work.N_Atoms; ++i) {
    const Vec3f s = molecule.Atom_Coords[i];
    // Angles are in degrees, theta measured from the z axis and phi around it. For example (2, 90,
    // 0) gives (2, 0, 0).
    const float r = s[0], theta = s[1], phi = s[2];
    work.Atom_Coords[i] = {(Sind_sp(theta) * Cosd_sp(phi)) * r, (Sind_sp(theta) * Sind_sp(phi)) * r,
                           Cosd_sp(theta) * r};
  }
  work.Coordinates_Type = "C";
  Deliver(work, molecule, output);
}

// Each atom is stored as its distance, bond angle and torsion relative to earlier reference atoms.
// These numbers do not hold the molecule's place in space, so for a molecule in a crystal the
// orientation and centre are updated to carry it.
void Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* output, const Cell_Type* cell,
                          std::optional<float> dmin, std::optional<float> dmax) {
  output = Start(molecule, output);
  if (Letter(molecule.Coordinates_Type) != 'C') {
    Set_Molecules_Error("Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates");
    return;
  }
  const int n = molecule.N_Atoms;
  if (n < 1) {
    Set_Molecules_Error("Error in Cartesian_to_Zmatrix: Not atoms are defined");
    return;
  }
  if (n < 3) {
    Set_Molecules_Error("Error in Cartesian_to_Zmatrix: You need at least three atoms");
    return;
  }
  if (!Molecule_Arrays_Hold(molecule, n) || molecule.Conn.size() < static_cast<std::size_t>(n)) {
    Set_Molecules_Error("Error in Cartesian_to_Zmatrix: the atom arrays hold fewer atoms than the molecule");
    return;
  }
  // Works on the input itself, before the copy is made, because Connectivity may renumber the
  // atoms and both records must agree. The input keeps the new numbering and references even when
  // an output is given or a later step fails. The distance limits matter only in this branch.
  if (!molecule.Connectivity_Set) {
    Connectivity(molecule, dmin, dmax);
    if (Molecules_Error) {
      Set_Molecules_Error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return;
    }
    molecule.Connectivity_Set = true;
  }

  // From here on, positions are read from the input and results are written to the copy, so a
  // finished atom never disturbs the geometry of a later one.
  Molecule_Type work = molecule;
  const auto& r = molecule.Atom_Coords;
  work.Atom_Coords[0] = Vec3f{};
  work.Conn[0] = Vec3i{};
  // The second atom has a distance only; its angle and torsion are zero.
  work.Atom_Coords[1] = {Calc_Distance_Cart_Sph(r[0], r[1]), 0.0f, 0.0f};
  work.Conn[1] = {1, 0, 0};
  {
    // Atom 3 hangs on atom 1 or atom 2, and the other one closes the angle. With atoms at (0,0,0),
    // (1,0,0), (1,1,0) and a first reference of 2, the result is distance 1 and angle 90.
    const bool from_1 = molecule.Conn[2][0] == 1;
    work.Conn[2] = from_1 ? Vec3i{1, 2, 0} : Vec3i{2, 1, 0};
    const Vec3f& p1 = r[from_1 ? 0 : 1];
    const Vec3f& p2 = r[from_1 ? 1 : 0];
    work.Atom_Coords[2] = {Calc_Distance_Cart_Sph(p1, r[2]), Bond_Angle(r[2], p1, p2), 0.0f};
  }

  if (molecule.Crystal_Info) {
    // The old orientation, computed into a local when the input has none set, so the input is not
    // touched.
    const Mat3f e = molecule.Euler_Matrix_Set ? molecule.Euler_Matrix : [&] {
      Mat3f m;
      Calc_Molecule_Rotation_Matrix(molecule.TypeAngles, molecule.Orient[0], molecule.Orient[1],
                                    molecule.Orient[2], m);
      return m;
    }();
    // The new orientation needs a frame: atom 2 away from atom 1 and atom 3 off their
    // line (within 1e-5 Angstrom); without one the matrix would have no direction.
    const Vec3f d12 = mg::Sub(r[1], r[0]);
    // With d12 at unit length, the length of this cross product is the distance of atom 3 from the
    // line through atoms 1 and 2, which is what the limit is compared with.
    const Vec3f w = mg::Norm(d12) >= 1.0e-5f ? Cross_Product_sp(mg::Unit(d12), mg::Sub(r[2], r[0])) : Vec3f{};
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(mg::Norm(w) >= 1.0e-5f)) {
      Set_Molecules_Error("Error in Cartesian_to_Zmatrix: the first three atoms are on one line, no orientation");
      return;
    }
    const Vec3f e1 = mg::Unit(d12);
    const Vec3f e3 = mg::Unit(w);
    // Completes a right-handed set with e2 on the side of atom 3. This fits Zmatrix_to_Cartesian,
    // which puts atom 2 on the x axis and gives atom 3 a y of d * sin(alpha).
    const Vec3f e2 = Cross_Product_sp(e3, e1);
    Mat3f frame;
    for (int i = 0; i < 3; ++i) {
      // The new axes are the columns, so this matrix takes coordinates of the new frame to the old
      // molecular axes; multiplying by the old orientation from the left then leads on to the
      // crystal axes.
      frame[i][0] = e1[i];
      frame[i][1] = e2[i];
      frame[i][2] = e3[i];
    }
    work.Euler_Matrix = mg::Mat_Mul(e, frame);
    work.Euler_Matrix_Set = true;
    float phi, theta, chi;
    if (mg::Polar_Angles_Of_Matrix(work.Euler_Matrix, phi, theta, chi)) work.Orient = {phi, theta, chi};
    const Vec3f& x1 = r[0];
    if (cell) {
      // Atom 1 becomes the new origin: its offset, in the molecule's axes, is turned into
      // the crystal's Cartesian axes by the old orientation E and then into a fractional
      // shift of the centre.
      const Vec3f shift = mg::Mat_Vec(cell->Orth_Cr_cel, mg::Mat_Vec(e, x1));
      for (int k = 0; k < 3; ++k) work.Centre[k] = molecule.Centre[k] + shift[k];
    } else if ((x1[0] * x1[0] + x1[1] * x1[1]) + x1[2] * x1[2] > 1.0e-5f) {
      // Without a cell the offset of atom 1 cannot be made a fractional shift of the centre, so
      // only a molecule starting at the origin passes. The limit applies to the squared distance,
      // about 0.003 Angstrom.
      Set_Molecules_Error(
          "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ");
      return;
    }
  }

  for (int i = 4; i <= n; ++i) {
    const Vec3i c = molecule.Conn[i - 1];
    // Needed because connectivity already marked as set is taken over without being rebuilt, and
    // the references are used as indices just below.
    if (!References_Valid(c, n)) {
      Set_Molecules_Error(Wrong_Atom_Message("Cartesian_to_Zmatrix", molecule, i));
      return;
    }
    Cartesian_Atom_to_Zmatrix(work.Atom_Coords[i - 1], r[i - 1], r[c[0] - 1], r[c[1] - 1], r[c[2] - 1]);
  }
  work.Coordinates_Type = "Z";
  Deliver(work, molecule, output);
}

// The cell may be null and is handed to the second step. Connectivity may renumber only the
// chain's copy, so a failed chain leaves the caller's molecule as it was.
void Spherical_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* output, const Cell_Type* cell) {
  Run_Chain(molecule, output, 'S',
            {"Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
             "Error in Spherical_to_ZMatrix: No atoms are defined",
             "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!",
             "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"},
            true, [](Molecule_Type& w) { Spherical_to_Cartesian(w); },
            [cell](Molecule_Type& w) { Cartesian_to_Zmatrix(w, nullptr, cell); });
}

// Rebuilds positions in the frame where atom 1 is the origin, atom 2 lies on the x axis and atom 3
// in the xy plane. Positions replace the internal coordinates in the same array, so atoms are
// handled in rising order and an earlier reference is already Cartesian when it is read.
void Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* output) {
  output = Start(molecule, output);
  if (!Check(molecule, 'Z', "Zmatrix_to_Cartesian",
             "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
             "Error in Zmatrix_to_Cartesian: Not atoms are defined", true))
    return;
  Molecule_Type work = molecule;
  const int n = work.N_Atoms;
  auto& x = work.Atom_Coords;
  x[0] = Vec3f{};
  work.Conn[0] = Vec3i{};
  if (n >= 2) {
    // Keeps the distance alone; whatever was stored as angle or torsion is dropped.
    x[1] = {x[1][0], 0.0f, 0.0f};
    work.Conn[1] = {1, 0, 0};
  }
  if (n >= 3) {
    const float d = x[2][0], alpha = x[2][1];
    if (work.Conn[2][0] == 1) {
      work.Conn[2] = {1, 2, 0};
      x[2] = {d * Cosd_sp(alpha), d * Sind_sp(alpha), 0.0f};
    } else {
      work.Conn[2] = {2, 1, 0};
      // Seen from atom 2, atom 1 lies towards -x, so the angle from +x is 180 - alpha. With atom 2
      // at x = 1.5, d = 1 and alpha = 120, b is 60 and atom 3 lands at (2.0, 0.866, 0).
      const float b = 180.0f - alpha;
      x[2] = {x[1][0] + d * Cosd_sp(b), d * Sind_sp(b), 0.0f};
    }
  }
  for (int i = 4; i <= n; ++i) {
    const Vec3i c = work.Conn[i - 1];
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) continue;
    if (!References_Valid(c, n)) {
      Set_Molecules_Error(Wrong_Atom_Message("Zmatrix_to_Cartesian", molecule, i));
      return;
    }
    // Copied first because the same array slot receives the result.
    const Vec3f z = x[i - 1];
    Zmatrix_Atom_to_Cartesian(z, x[i - 1], x[c[0] - 1], x[c[1] - 1], x[c[2] - 1]);
  }
  work.Coordinates_Type = "C";
  Deliver(work, molecule, output);
}

void Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* output) {
  output = Start(molecule, output);
  if (!Check(molecule, 'C', "Cartesian_to_Fractional",
             "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
             "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"))
    return;
  // Centre and orientation have a meaning only for a molecule placed in a crystal, so a free one
  // is refused.
  if (!molecule.Crystal_Info) {
    Set_Molecules_Error("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    return;
  }
  Molecule_Type work = molecule;
  const Mat3f e = Orientation(work);
  for (int i = 0; i < work.N_Atoms; ++i) {
    // Rotate into the crystal axes, go to fractional, then add the centre, which is itself
    // fractional.
    const Vec3f f = mg::Mat_Vec(cell.Orth_Cr_cel, mg::Mat_Vec(e, work.Atom_Coords[i]));
    for (int k = 0; k < 3; ++k) work.Atom_Coords[i][k] = work.Centre[k] + f[k];
  }
  work.Coordinates_Type = "F";
  Deliver(work, molecule, output);
}

void Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* output) {
  output = Start(molecule, output);
  if (!Check(molecule, 'C', "Cartesian_to_Spherical",
             "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
             "Error in Cartesian_to_Spherical: No atoms are defined"))
    return;
  Molecule_Type work = molecule;
  for (int i = 0; i < work.N_Atoms; ++i) {
    float r, theta, phi;
    // "D" asks for degrees, the unit Spherical_to_Cartesian reads back.
    Get_Spherical_Coordinates(work.Atom_Coords[i], r, theta, phi, "D");
    work.Atom_Coords[i] = {r, theta, phi};
  }
  work.Coordinates_Type = "S";
  Deliver(work, molecule, output);
}

// Runs without tests, so something is delivered even when a step fails. If the first step fails,
// the second refuses the unchanged Z letter and a copy of the input results; if only the second
// fails, the result is Cartesian. Callers tell by the error state and the type letter.
void Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* output) {
  Run_Chain(molecule, output, 'Z',
            {"Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
             "Error in Zmatrix_to_Fractional: No atoms found", "", ""},
            false, [](Molecule_Type& w) { Zmatrix_to_Cartesian(w); },
            [&cell](Molecule_Type& w) { Cartesian_to_Fractional(w, cell); });
}

void Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* output) {
  Run_Chain(molecule, output, 'Z',
            {"Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
             "Error in Zmatrix_to_Spherical: No atoms found",
             "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!",
             "Error in Zmatrix_to_Spherical: Intermediate procedure fail (II)!"},
            true, [](Molecule_Type& w) { Zmatrix_to_Cartesian(w); },
            [](Molecule_Type& w) { Cartesian_to_Spherical(w); });
}

// A molecule without crystal information passes the first step and is refused by the second, so it
// ends with message (II).
void Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* output) {
  Run_Chain(molecule, output, 'S',
            {"Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
             "Error in Spherical_to_Fractional: No atoms are defined",
             "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!",
             "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
            true, [](Molecule_Type& w) { Spherical_to_Cartesian(w); },
            [&cell](Molecule_Type& w) { Cartesian_to_Fractional(w, cell); });
}

// A free molecule is moved to the frame of its first three atoms in the first step, so its
// spherical coordinates refer to that frame.
void Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* output) {
  Run_Chain(molecule, output, 'F',
            {"Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
             "Error in Fractional_to_Spherical: No atoms are defined",
             "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!",
             "Error in Fractional_to_Spherical: Intermediate procedure fail (II)!"},
            true, [&cell](Molecule_Type& w) { Fractional_to_Cartesian(w, cell); },
            [](Molecule_Type& w) { Cartesian_to_Spherical(w); });
}

// Both steps need the cell: the first to leave fractional coordinates, the second to move the
// centre to atom 1. For a placed molecule the first step also leaves the rotation matrix set, and
// the second builds on it.
void Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* output) {
  Run_Chain(molecule, output, 'F',
            {"Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
             "Error in Fractional_to_Zmatrix: No atoms are defined",
             "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!",
             "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!"},
            true, [&cell](Molecule_Type& w) { Fractional_to_Cartesian(w, cell); },
            [&cell](Molecule_Type& w) { Cartesian_to_Zmatrix(w, nullptr, &cell); });
}

}  // namespace gemlat
