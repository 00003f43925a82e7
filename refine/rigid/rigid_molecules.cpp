// Z-matrix molecules of rigid-body phases.
#include "refine/rigid/rigid_molecules.h"

#include <cmath>
#include <cstdlib>

#include "lib/geometry/rotations.h"
#include "lib/math/geometry_3d.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/rigid/rigid_atom_labels.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

constexpr double kDeg = 57.29577951308232;
constexpr double kRad = 0.017453292519943295;

// Atom rows count from 1 and the tables from 0, so row 1 gives index 0. Row 0 would wrap to a huge
// index, which is why Set_Zmatrix_Molecules refuses a first row below 1 before it uses this.
std::size_t Ix(int row) { return static_cast<std::size_t>(row - 1); }

// The vector code is a template because the same placement runs twice: in float for the positions
// that are stored and listed, and in double for the numerical derivatives.
template <class T>
using V3 = std::array<T, 3>;

// Takes degrees, like Cosd. The product with kRad is formed in double even for a float argument,
// and only the result is rounded to T.
template <class T>
T Sind(T a) { return static_cast<T>(std::sin(static_cast<double>(a) * kRad)); }
template <class T>
T Cosd(T a) { return static_cast<T>(std::cos(static_cast<double>(a) * kRad)); }

// The order of the operands fixes the handedness: swapping them turns the z axis built in Place
// round and with it the sign of the torsions.
template <class T>
V3<T> Cross(const V3<T>& a, const V3<T>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
template <class T>
T Norm(const V3<T>& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
template <class T>
V3<T> Sub(const V3<T>& a, const V3<T>& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Places one atom from zm = (distance, bond angle, torsion in degrees): a is the atom it is bonded
// to, b closes the angle at a, c gives the torsion about a-b. With a = (0,0,0), b = (1,0,0), c =
// (1,1,0), distance 1 and angle 90, torsion 0 gives (0,1,0), the side of c, and torsion 90 gives
// (0,0,1). It divides by the lengths of b - a and of the cross product, so a, b and c must not lie
// on a line.
template <class T>
V3<T> Place(const V3<T>& zm, const V3<T>& a, const V3<T>& b, const V3<T>& c) {
  const T d = zm[0], ct = Cosd(zm[1]), cp = Cosd(zm[2]);
  // Rounding can leave a difference that should be zero slightly negative; fabs keeps the root
  // from turning into NaN. The same holds for pc below.
  const T s2 = 1 - ct * ct, st = std::sqrt(std::fabs(s2));
  const T pa = d * ct, pb = d * st * cp;
  T pc = d * std::sqrt(std::fabs(s2 - st * st * cp * cp));
  // The root yields only the size of the out-of-plane part, distance times sin(angle) times
  // |sin(torsion)|, so its sign is put back from the torsion.
  if (zm[2] < 0) pc = -pc;
  V3<T> ex = Sub(b, a), ez = Cross(ex, Sub(c, b));
  const T nx = Norm(ex), nz = Norm(ez);
  for (int k = 0; k < 3; ++k) {
    ex[k] /= nx;
    ez[k] /= nz;
  }
  // This is the part of c - b perpendicular to the a-b axis, scaled to length 1; it has unit
  // length without a division because ez and ex are perpendicular unit vectors.
  const V3<T> ey = Cross(ez, ex);
  V3<T> x{};
  for (int k = 0; k < 3; ++k) x[k] = a[k] + pa * ex[k] + pb * ey[k] + pc * ez[k];
  return x;
}

// Molecule-frame Cartesian positions from Z-matrix values (distance, degrees) and the
// references; conn is rewritten for atoms 1-3 as the placement takes them.
template <class T>
void Zmatrix_Positions(std::vector<V3<T>>& coor, std::vector<std::array<int, 3>>& conn) {
  // Works in place: an entry of coor holds internal values until its turn and Cartesian ones
  // afterwards. Going upwards is therefore essential, as Place reads the references as finished
  // positions.
  const std::size_t n = coor.size();
  if (n >= 1) {
    coor[0] = {0, 0, 0};
    conn[0] = {0, 0, 0};
  }
  if (n >= 2) {
    // The second atom defines the x axis, so only its distance counts and its two angles are
    // dropped.
    coor[1] = {coor[1][0], 0, 0};
    conn[1] = {1, 0, 0};
  }
  if (n >= 3) {
    // The third atom lies in the xy plane. It is bonded to atom 1 if its first reference is 1;
    // with whatever other value it is taken as bonded to atom 2, and conn is rewritten to say so.
    const T d = coor[2][0], t = coor[2][1];
    if (conn[2][0] == 1) {
      conn[2] = {1, 2, 0};
      coor[2] = {d * Cosd(t), d * Sind(t), 0};
    } else {
      conn[2] = {2, 1, 0};
      // The angle is measured at atom 2, looking back to atom 1, hence its supplement. With atom 2
      // at x = 1.5, distance 1 and angle 120, the atom goes to x = 1.5 + cos 60 = 2.0, y = sin 60
      // = 0.866.
      coor[2] = {coor[1][0] + d * Cosd(T(180) - t), d * Sind(T(180) - t), 0};
    }
  }
  for (std::size_t i = 3; i < n; ++i) {
    const std::array<int, 3>& c = conn[i];
    // An atom with a zero among its references is not placed: its three values stay as they were
    // passed in.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) continue;
    coor[i] = Place(coor[i], coor[static_cast<std::size_t>(c[0] - 1)], coor[static_cast<std::size_t>(c[1] - 1)],
                    coor[static_cast<std::size_t>(c[2] - 1)]);
  }
}

// References are stored as floats in the atom parameters. A non-finite or huge value becomes
// 1000000, which avoids a conversion that int cannot hold and is then refused by the reference
// check for atoms 4 and up.
int Nint(float v) {
  if (!std::isfinite(v) || std::fabs(v) > 1.0e6f) return 1000000;
  return static_cast<int>(std::lround(v));
}

void Stop(const std::string& screen, const std::string& box) {
  Write_Stop_Detail(screen);
  Show_Stop_Warning_Box(box, true);
}

// Does nothing when unit 7 is not open, so callers need not test for the listing file themselves.
void To_Listing(const Rigid_Molecule_Type& mol) {
  if (units::Inquire_Unit(7).opened) Write_Rigid_Molecule_Info(mol, 7);
}

// The model values of a molecule in double precision: centre, angles (radians, PHI THE
// CHI), internal values (distance, degrees) and references.
struct Molecule_Values {
  V3<double> centre{}, angles{};
  std::vector<V3<double>> zm;
  std::vector<std::array<int, 3>> conn;
};

// Repeats in double the whole path from internal values to fractional positions: Z-matrix,
// rotation, Orth_Cr, centre. It must stay in step with Zmatrix_to_Cartesian_Rigid and
// Cartesian_to_Fractional_Rigid, or the derivatives no longer belong to the stored positions. It
// works on copies, since Zmatrix_Positions overwrites both of its arguments.
std::vector<V3<double>> Fractional(const Molecule_Values& v, const gemlat::Mat3f& orth_cr) {
  std::vector<V3<double>> c = v.zm;
  std::vector<std::array<int, 3>> conn = v.conn;
  Zmatrix_Positions(c, conn);
  const double a = v.angles[0], b = v.angles[1], g = v.angles[2];
  const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sg = std::sin(g), cg = std::cos(g);
  // This is Rz(phi).Ry(theta).Rz(chi), with a = phi, b = theta and g = chi in radians.
  const double e[3][3] = {{ca * cb * cg - sa * sg, -ca * cb * sg - sa * cg, ca * sb},
                          {sa * cb * cg + ca * sg, -sa * cb * sg + ca * cg, sa * sb},
                          {-sb * cg, sb * sg, cb}};
  std::vector<V3<double>> out(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    V3<double> u{};
    for (int r = 0; r < 3; ++r) u[r] = e[r][0] * c[i][0] + e[r][1] * c[i][1] + e[r][2] * c[i][2];
    for (int r = 0; r < 3; ++r)
      out[i][r] = v.centre[r] + orth_cr[r][0] * u[0] + orth_cr[r][1] * u[1] + orth_cr[r][2] * u[2];
  }
  return out;
}

}  // namespace

// The table is built on the first call and shared by the process. Set_Zmatrix_Molecules uses it
// from element 1, numbering molecules through all phases.
std::array<Rigid_Molecule_Type, Max_Rigid_Molecule_Records + 1>& Rigid_Molecules() {
  static std::array<Rigid_Molecule_Type, Max_Rigid_Molecule_Records + 1> table;
  return table;
}

// Resizes all atom arrays together so that they share one index. With n zero or negative they end
// empty and Natoms keeps the value it had. Labels are six blanks wide and species four, the widths
// of the listing columns.
void Allocate_Rigid_Molecule(Rigid_Molecule_Type& mol, int n) {
  mol.Label.clear();
  mol.Species.clear();
  mol.Coor.clear();
  mol.Biso.clear();
  mol.Occ.clear();
  mol.Conn.clear();
  if (n <= 0) return;
  const auto s = static_cast<std::size_t>(n);
  mol.Natoms = n;
  mol.Label.assign(s, std::string(6, ' '));
  mol.Species.assign(s, std::string(4, ' '));
  mol.Coor.assign(s, gemlat::Vec3f{});
  mol.Biso.assign(s, 0.0f);
  mol.Occ.assign(s, 0.0f);
  mol.Conn.assign(s, std::array<int, 3>{});
}

void Init_Rigid_Molecule(Rigid_Molecule_Type& mol, int n) {
  // Assigning a fresh record first clears what an earlier cycle left, such as the kind of
  // coordinates, tensors and orientation.
  mol = Rigid_Molecule_Type{};
  mol.Name = std::string();
  mol.Thermal_Kind = "   ";
  Allocate_Rigid_Molecule(mol, n);
}

// Leaves the positions in the molecule's own frame, without centre or orientation, and may rewrite
// Conn for the first three atoms. Coor_Kind is not tested on entry: a second call would read
// Cartesian positions as distances and angles.
void Zmatrix_to_Cartesian_Rigid(Rigid_Molecule_Type& mol) {
  std::vector<V3<float>> c(mol.Coor.begin(), mol.Coor.end());
  Zmatrix_Positions(c, mol.Conn);
  for (std::size_t i = 0; i < c.size(); ++i) mol.Coor[i] = c[i];
  mol.Coor_Kind = 'C';
}

// Expects Cartesian positions in the molecule's frame, with Euler and Centre already set. The
// rotation comes first, then the change to fractional axes, and the centre is added last because
// it is itself fractional.
void Cartesian_to_Fractional_Rigid(Rigid_Molecule_Type& mol, const gemlat::Mat3f& orth_cr) {
  for (gemlat::Vec3f& v : mol.Coor) {
    gemlat::Vec3f u{}, f{};
    for (int r = 0; r < 3; ++r) u[r] = mol.Euler[r][0] * v[0] + mol.Euler[r][1] * v[1] + mol.Euler[r][2] * v[2];
    for (int r = 0; r < 3; ++r) f[r] = orth_cr[r][0] * u[0] + orth_cr[r][1] * u[1] + orth_cr[r][2] * u[2];
    for (int r = 0; r < 3; ++r) v[r] = mol.Centre[r] + f[r];
  }
  mol.Coor_Kind = 'F';
  mol.Is_Placed = true;
}

// Builds the report as lines of text without writing them, so that the screen and a file unit get
// the same content.
std::vector<std::string> Rigid_Molecule_Info(const Rigid_Molecule_Type& mol) {
  std::vector<std::string> out;
  std::string name = mol.Name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  out.push_back("");
  out.push_back("");
  out.push_back(" =>  MOLECULE of name :  " + name);
  // The cast is needed because toupper is undefined for negative char values.
  const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(mol.Coor_Kind)));
  const char* kind = k == 'C'   ? "CARTESIAN COORDINATES"
                     : k == 'F' ? "FRACTIONAL COORDINATES"
                     : k == 'S' ? "SPHERICAL COORDINATES"
                     : k == 'Z' ? "Z-MATRIX"
                                : "UNKNOWN ";
  out.push_back(std::string("            Type of Molecular description: ") + kind);
  out.push_back(fortio::Format("(A,I3)", std::string("                          Number of atoms: "), mol.Natoms));
  out.push_back(fortio::Format("(A,3F11.5)", std::string("         Fractional coordinates of centre: "), mol.Centre[0],
                               mol.Centre[1], mol.Centre[2]));
  out.push_back(fortio::Format("(A,3F11.5,A,3F9.5,A)", std::string("   Orientation POLAR angles (PHI,THE,CHI): "),
                               mol.Orient[0], mol.Orient[1], mol.Orient[2], std::string(" (radians:"),
                               static_cast<float>(mol.Orient[0] * kRad), static_cast<float>(mol.Orient[1] * kRad),
                               static_cast<float>(mol.Orient[2] * kRad), std::string(")")));
  const std::string& th = mol.Thermal_Kind;
  // Each tensor is chosen by its letter at a fixed place: "TLS" prints all three, "T  " only the
  // first, and "ISO" none, since its letters match at no place.
  if (th.size() > 0 && th[0] == 'T')
    out.push_back(fortio::Format("(A,6F11.5)", std::string("       T-tensor (T11,T22,T33,T12,T13,T23): "), mol.T[0], mol.T[1],
                                 mol.T[2], mol.T[3], mol.T[4], mol.T[5]));
  if (th.size() > 1 && th[1] == 'L')
    out.push_back(fortio::Format("(A,6F11.5)", std::string("       L-tensor (L11,L22,L33,L12,L13,L23): "), mol.L[0], mol.L[1],
                                 mol.L[2], mol.L[3], mol.L[4], mol.L[5]));
  if (th.size() > 2 && th[2] == 'S') {
    const char* heads[3] = {"       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
                            "                            (S31,S32,S33): "};
    for (int r = 0; r < 3; ++r)
      out.push_back(fortio::Format("(A,3F11.5)", std::string(heads[r]), mol.S[r][0], mol.S[r][1], mol.S[r][2]));
  }
  const char* head = k == 'C'   ? "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "
                     : k == 'F' ? "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ "
                     : k == 'S' ? "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "
                     : k == 'Z' ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "
                                : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  out.push_back(std::string(28, ' ') + head);
  double sum[3] = {0, 0, 0};
  // The second condition keeps the loop inside the arrays if Natoms is larger than what was
  // allocated.
  for (int i = 0; i < mol.Natoms && static_cast<std::size_t>(i) < mol.Coor.size(); ++i) {
    const auto s = static_cast<std::size_t>(i);
    std::string label = mol.Label[s], species = mol.Species[s];
    label.resize(6, ' ');
    // Besides aligning the column, the padding lets a short species such as "ZE" match the
    // four-character comparison below.
    species.resize(4, ' ');
    out.push_back(std::string(28, ' ') + fortio::Format("(A,2X,A,3F12.5,3I4,2F12.5)", label, species, mol.Coor[s][0],
                                                         mol.Coor[s][1], mol.Coor[s][2], mol.Conn[s][0], mol.Conn[s][1],
                                                         mol.Conn[s][2], mol.Biso[s], mol.Occ[s]));
    if (species != "ZE  ")
      for (int c = 0; c < 3; ++c) sum[c] += mol.Coor[s][c];
  }
  // A mean is printed only for positions; averaging distances and angles would have no meaning.
  if (k == 'C' || k == 'F') {
    const double n = mol.Natoms > 0 ? mol.Natoms : 1;
    out.push_back("");
    out.push_back("");
    out.push_back(fortio::Format("(A,3F10.5)", "  => Geometrical centre of molecule ( " + name + " ):",
                                 static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)));
  }
  out.push_back("");
  out.push_back("  => Euler Matrix of molecule ( " + name + " ):");
  for (int r = 0; r < 3; ++r)
    out.push_back(std::string(28, ' ') + fortio::Format("(3F10.5)", mol.Euler[r][0], mol.Euler[r][1], mol.Euler[r][2]));
  return out;
}

void Write_Rigid_Molecule_Info(const Rigid_Molecule_Type& mol, int unit) {
  const std::vector<std::string> lines = Rigid_Molecule_Info(mol);
  // Unit 6 goes through the screen sink line by line; other units receive the lines as one batch
  // of records.
  if (unit == 6) {
    for (const std::string& l : lines) Write_Screen_Line(l);
    return;
  }
  units::Write_Records(unit, lines);
}

// Rebuilds the atom positions of a phase from its Z-matrix molecules and, if jacobian is given,
// their derivatives. A phase out of range counts as nothing to do and returns true; false means a
// molecule was refused. Molecules are finished one at a time, so those before a refused one
// already have their new positions.
bool Set_Zmatrix_Molecules(int phase, bool listing, Molecule_Jacobian* jacobian) {
  Rigid_Body_State& s = Rigid_Bodies();
  if (phase < 1 || phase > NPHT) return true;
  Pcr_Model& model = Pcr_Model_State();
  auto& ap = model.Atom_Parameters;
  s.Mol_Offset = 0;
  // Molecule numbers run on through the phases: with counts 2, 0 and 3, phase 3 starts at offset 2
  // and owns molecules 3 to 5. The counts of the earlier phases must therefore be set first.
  for (int p = 1; p < phase; ++p) s.Mol_Offset += s.Phase_Mol_Count[static_cast<std::size_t>(p)];
  s.Mol_Counter = s.Mol_Offset;
  const gemlat::Mat3f& orth_cr = Phase_Frames(phase).Orth_Cr;
  const int count = s.Phase_Mol_Count[static_cast<std::size_t>(phase)];
  for (int m = 0; m < count; ++m) {
    const int k = ++s.Mol_Counter;
    if (k < 1 || k > Max_Rigid_Molecule_Records || k > Max_Rigid_Molecules) return false;
    const int t = s.Mol_First_Atom[static_cast<std::size_t>(k)];
    const int n = s.Mol_Atom_Count[static_cast<std::size_t>(k)];
    if (t < 1 || n < 0 || t + n - 1 > NATS.Value()) return false;
    const std::string& first_label = model.Atoms[Ix(t)].Label;
    // The first three atoms define the frame of the molecule, so a smaller one could not be
    // oriented.
    if (n < 3) {
      Stop(" => The molecule of atom " + first_label + " has " + std::to_string(n) + " atoms: a Z-matrix needs three at least",
           "  Z-matrix molecule with fewer than three atoms: " + first_label);
      return false;
    }
    // The atoms of a molecule follow each other.
    for (int q = t + 1; q < t + n; ++q)
      if (s.Atom_Group[Ix(q)] != s.Atom_Group[Ix(t)]) {
        const std::string& label = model.Atoms[Ix(q)].Label;
        Stop(" => The atom " + label + " stands inside the Z-matrix molecule of atom " + first_label,
             "  Z-matrix molecule interrupted by another atom: " + label);
        return false;
      }
    // The record in the table keeps the Z-matrix form; the conversions further down act on a copy.
    Rigid_Molecule_Type& mol = Rigid_Molecules()[static_cast<std::size_t>(k)];
    // The record takes the molecule's size of this run.
    Init_Rigid_Molecule(mol, n);
    std::string prefix;
    int number = 0;
    Get_Label_Prefix_Number(first_label, prefix, number);
    s.Atom_Group_Prefix[Ix(t)] = prefix;
    s.Atom_Label_Number[Ix(t)] = number;
    mol.Name = "RGB_" + prefix;
    mol.Is_Connected = true;
    mol.Coor_Kind = 'Z';
    mol.Thermal_Kind = "ISO";
    // Centre and orientation belong to the whole molecule and are read from the row of its first
    // atom only.
    mol.Centre = {ap.V(t, atom_slot::Rigid_Origin), ap.V(t, atom_slot::Rigid_Origin + 1),
                  ap.V(t, atom_slot::Rigid_Origin + 2)};
    const float phi = ap.V(t, atom_slot::Rigid_Phi), the = ap.V(t, atom_slot::Rigid_Theta),
                chi = ap.V(t, atom_slot::Rigid_Chi);
    // Orient is kept in degrees for the listing, while the model values and the rotation matrix
    // use radians.
    mol.Orient = {static_cast<float>(phi * kDeg), static_cast<float>(the * kDeg), static_cast<float>(chi * kDeg)};
    mol.Euler = gemlat::Calc_Euler_Rotation_Matrix(phi, the, chi);
    mol.Is_Placed = true;
    Molecule_Values values;
    values.centre = {mol.Centre[0], mol.Centre[1], mol.Centre[2]};
    values.angles = {phi, the, chi};
    for (int w = 1; w <= n; ++w) {
      const int q = t + w - 1;
      const auto i = static_cast<std::size_t>(w - 1);
      mol.Label[i] = model.Atoms[Ix(q)].Label;
      mol.Species[i] = model.Atoms[Ix(q)].Type;
      // Only the second and third values are angles. They go to degrees because Place and
      // Zmatrix_Positions work with Sind and Cosd.
      mol.Coor[i] = {ap.V(q, atom_slot::Rigid_Internal),
                     static_cast<float>(ap.V(q, atom_slot::Rigid_Internal + 1) * kDeg),
                     static_cast<float>(ap.V(q, atom_slot::Rigid_Internal + 2) * kDeg)};
      mol.Biso[i] = ap.V(q, atom_slot::Biso);
      mol.Occ[i] = ap.V(q, atom_slot::Occ);
      for (int j = 0; j < 3; ++j)
        mol.Conn[i][static_cast<std::size_t>(j)] = Nint(ap.V(q, atom_slot::Zmatrix_Links + j));
      values.zm.push_back({ap.V(q, atom_slot::Rigid_Internal), ap.V(q, atom_slot::Rigid_Internal + 1) * kDeg,
                           ap.V(q, atom_slot::Rigid_Internal + 2) * kDeg});
    }
    mol.Conn[0] = {0, 0, 0};
    // Every reference is an earlier atom of the molecule, and the three references of an
    // atom placed by a torsion span a plane.
    for (int w = 4; w <= n; ++w) {
      // Atom 5 may refer to atoms 1 to 4, but not to itself or to atom 6. Zero passes here. Atoms
      // 2 and 3 are left out because Zmatrix_Positions sets their references itself.
      const auto& c = mol.Conn[static_cast<std::size_t>(w - 1)];
      const std::string& label = mol.Label[static_cast<std::size_t>(w - 1)];
      for (int r : c)
        if (r < 0 || r >= w) {
          Stop(" => The Z-matrix atom " + label + " refers to atom " + std::to_string(r) +
                   ", not an earlier atom of its molecule",
               "  Z-matrix reference to a later atom: " + label);
          return false;
        }
    }
    values.conn = mol.Conn;
    Rigid_Molecule_Type work = mol;
    if (listing) To_Listing(work);
    Zmatrix_to_Cartesian_Rigid(work);
    // The references of an atom placed by a torsion are checked on their positions.
    for (std::size_t i = 3; i < work.Coor.size(); ++i) {
      const std::array<int, 3>& c = work.Conn[i];
      if (c[0] == 0 || c[1] == 0 || c[2] == 0) continue;
      const V3<float>& a = work.Coor[static_cast<std::size_t>(c[0] - 1)];
      const V3<float>& b = work.Coor[static_cast<std::size_t>(c[1] - 1)];
      const V3<float>& d = work.Coor[static_cast<std::size_t>(c[2] - 1)];
      const V3<float> ab = Sub(b, a), bd = Sub(d, b);
      const float nab = Norm(ab), nbd = Norm(bd), ncr = Norm(Cross(ab, bd));
      // The last test compares the sine of the angle between the two reference vectors with 1e-4,
      // about 0.006 degrees, whatever their lengths. A reference named twice also ends here, as it
      // gives a zero vector or parallel ones. Writing the tests as !(x > limit) makes them catch
      // NaN as well, which a plain x <= limit would let through.
      if (!(nab > 1e-4f) || !(nbd > 1e-4f) || !(ncr > 1e-4f * nab * nbd)) {
        const std::string& label = mol.Label[i];
        Stop(" => The reference atoms of the Z-matrix atom " + label + " lie on a line: its torsion has no plane",
             "  Z-matrix references on a line: " + label);
        return false;
      }
    }
    if (listing) To_Listing(work);
    for (int w = 1; w <= n; ++w) {
      const int q = t + w - 1;
      const gemlat::Vec3f& v = work.Coor[static_cast<std::size_t>(w - 1)];
      gemlat::Vec3f u{};
      for (int r = 0; r < 3; ++r) u[r] = mol.Euler[r][0] * v[0] + mol.Euler[r][1] * v[1] + mol.Euler[r][2] * v[2];
      // The offset is the rotated vector from the centre, still Cartesian, whereas the spherical
      // coordinates below use the unrotated molecule frame. Both must be taken before
      // Cartesian_to_Fractional_Rigid overwrites work.Coor.
      s.Atom_Cartesian_Offset[Ix(q)] = u;
      float r = 0, th = 0, ph = 0;
      gemlat::Get_Spherical_Coordinates(v, r, th, ph);
      s.Atom_Spherical_Coords[Ix(q)] = {r, th, ph};
    }
    Cartesian_to_Fractional_Rigid(work, orth_cr);
    for (int w = 1; w <= n; ++w)
      for (int c = 0; c < 3; ++c) ap.V(t + w - 1, atom_slot::X + c) = work.Coor[static_cast<std::size_t>(w - 1)][c];
    if (listing) To_Listing(work);

    // Without a Jacobian the molecule is finished once its positions are written.
    if (jacobian == nullptr) continue;
    // The centre moves every atom by itself; the angles and internal values by central
    // differences of the placement in double precision (smooth in all of them).
    for (int w = 1; w <= n; ++w)
      for (int c = 0; c < 3; ++c) {
        // The fractional centre is simply added to each position, so the derivative is exactly 1
        // for the same component and 0 for the others. The key is the parameter as (row, slot),
        // with the row of the first atom.
        std::array<double, 3> e{};
        e[static_cast<std::size_t>(c)] = 1.0;
        (*jacobian)[t + w - 1][{t, 12 + c}] = e;
      }
    // Moves one parameter by +h and -h, places the whole molecule each time and divides the
    // difference by 2h. All atoms are compared because a change in one internal value also shifts
    // the later atoms built on it. Only nonzero derivatives are stored, so a missing key stands
    // for zero; entries already in the map are not cleared.
    auto differentiate = [&](int row, int slot, auto&& bump) {
      const double h = 1e-5;
      Molecule_Values up = values, down = values;
      bump(up, h);
      bump(down, -h);
      const std::vector<V3<double>> xu = Fractional(up, orth_cr), xd = Fractional(down, orth_cr);
      for (int w = 1; w <= n; ++w) {
        std::array<double, 3> d{};
        for (int c = 0; c < 3; ++c) d[static_cast<std::size_t>(c)] = (xu[static_cast<std::size_t>(w - 1)][c] - xd[static_cast<std::size_t>(w - 1)][c]) / (2 * h);
        if (d[0] != 0.0 || d[1] != 0.0 || d[2] != 0.0) (*jacobian)[t + w - 1][{row, slot}] = d;
      }
    };
    // The values hold the angles in the order phi, theta, chi, while their slots are 8, 7 and 15;
    // the pairs must not be mixed up.
    differentiate(t, 8, [](Molecule_Values& v, double h) { v.angles[0] += h; });
    differentiate(t, 7, [](Molecule_Values& v, double h) { v.angles[1] += h; });
    differentiate(t, 15, [](Molecule_Values& v, double h) { v.angles[2] += h; });
    // Atom 1 has no internal values, atom 2 a distance, atom 3 also a bond angle, and later ones a
    // torsion too. Five atoms give 4 + 3 + 2 = 9 internal parameters, which with three for the
    // centre and three angles make the 15 coordinates.
    for (int w = 2; w <= n; ++w) {
      const int q = t + w - 1;
      const auto i = static_cast<std::size_t>(w - 1);
      differentiate(q, 9, [i](Molecule_Values& v, double h) { v.zm[i][0] += h; });
      // The model holds the angles in radians, the placement in degrees.
      if (w >= 3) differentiate(q, 10, [i](Molecule_Values& v, double h) { v.zm[i][1] += h * kDeg; });
      if (w >= 4) differentiate(q, 11, [i](Molecule_Values& v, double h) { v.zm[i][2] += h * kDeg; });
    }
  }
  return true;
}

}  // namespace rivano
