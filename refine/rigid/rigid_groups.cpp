// The set-up of the rigid groups of a job-code-4 phase.
#include "refine/rigid/rigid_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "lib/geometry/rotations.h"
#include "lib/math/geometry_3d.h"
#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/rigid/rigid_atom_labels.h"
#include "refine/rigid/rigid_setup_listing.h"
#include "refine/rigid/tls_tensors.h"
#include "refine/model/phase_profile_report.h"

namespace rivano {

namespace {

using gemlat::Mat3f;
using gemlat::Vec3f;

// Whether the state may differ from a new one: set whenever a reference to it is handed
// out, cleared by a reset. A reset of a state nobody has touched since it was made or last
// reset leaves it as it is, which spares building and assigning a second large record.
bool Handed_Out = false;

// The state is built on first use. This access does not set Handed_Out, so the reset can reach the
// record without marking it as touched.
Rigid_Body_State& Storage() {
  static Rigid_Body_State s;
  return s;
}

Rigid_Body_State& State() {
  Handed_Out = true;
  return Storage();
}

// Nearest integer, halves away from zero; values that are not finite or do not fit give a
// value far outside every valid code, so the checks that follow refuse them.
int Nint(double v) {
  // A NaN is not below 0 and gives +1000000000. The bound of 1.0e9 keeps the rounded value within
  // the range of a 32-bit int.
  if (!std::isfinite(v) || std::fabs(v) > 1.0e9) return v < 0 ? -1000000000 : 1000000000;
  return static_cast<int>(std::lround(v));
}

Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// Multiplies by the transpose, which for a rotation is its inverse: it takes a Cartesian vector
// into the axes of a frame whose columns are given.
Vec3f Mat_T_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
  return r;
}

Mat3f Mat_Mul(const Mat3f& a, const Mat3f& b) {
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Mat3f Rz(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

std::string I_Field(int v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Stops the run: the screen line (when given), then the box. Returns so that the caller
// leaves the set-up when the sink declines the stop.
void Stop(const std::string& screen, const std::string& box) {
  if (!screen.empty()) Write_Stop_Detail(screen);
  Show_Stop_Warning_Box(box, true);
}

Atom_Parameter_Array& AP() { return Pcr_Model_State().Atom_Parameters; }
Vec3f Position(int row) { return {AP().V(row, atom_slot::X), AP().V(row, atom_slot::Y), AP().V(row, atom_slot::Z)}; }
void Set_Position(int row, const Vec3f& x) {
  for (int k = 0; k < 3; ++k) AP().V(row, atom_slot::X + k) = x[k];
}

// (r, theta, phi) of a Cartesian vector, radians.
Vec3f Spherical(const Vec3f& v) {
  float r = 0, t = 0, p = 0;
  gemlat::Get_Spherical_Coordinates(v, r, t, p);
  return {r, t, p};
}

}  // namespace

// Even a caller that only reads marks the state as handed out, so the next reset rebuilds it.
Rigid_Body_State& Rigid_Bodies() { return State(); }

// The record is assigned in place, so a reference obtained earlier still points to it. Take a new
// reference after a reset before writing: a write through an old one does not set the flag, and
// the next reset would then keep that value.
void Reset_Rigid_Body_State() {
  if (Handed_Out) Storage() = Rigid_Body_State{};
  Handed_Out = false;
}

// Stores the angles of group c and the matrices made from them. Group_Rot is Rz(phi).Ry(theta),
// Group_Euler is that times Rz(chi), and the three derivative matrices differentiate one factor
// each. Whoever changes an angle must come through here, or the matrices that the position
// derivatives read no longer match it.
void Set_Group_Frames(int c, float theta, float phi, float chi) {
  Rigid_Group_Table_Type& g = State().Groups;
  const float st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
  g.Group_Theta[c] = theta;
  g.Group_Phi[c] = phi;
  g.Group_Chi[c] = chi;
  // Columns (ct cp, ct sp, -st), (-sp, cp, 0), (st cp, st sp, ct).
  const Mat3f rot{{{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, 0.0f, ct}}};
  const Mat3f rot_dtheta{{{-st * cp, 0.0f, ct * cp}, {-st * sp, 0.0f, ct * sp}, {-ct, 0.0f, -st}}};
  const Mat3f rot_dphi{{{-ct * sp, -cp, -st * sp}, {ct * cp, -sp, st * cp}, {0.0f, 0.0f, 0.0f}}};
  const float sc = std::sin(chi), cc = std::cos(chi);
  const Mat3f rz = Rz(chi);
  // Rz(chi) differentiated element by element; its third row and column vanish because the z axis
  // does not move.
  const Mat3f drz{{{-sc, -cc, 0.0f}, {cc, -sc, 0.0f}, {0.0f, 0.0f, 0.0f}}};
  g.Group_Rot[c] = rot;
  g.Group_Rot_Chi[c] = rz;
  g.Group_Euler[c] = Mat_Mul(rot, rz);
  g.Group_Euler_Dtheta[c] = Mat_Mul(rot_dtheta, rz);
  g.Group_Euler_Dphi[c] = Mat_Mul(rot_dphi, rz);
  g.Group_Euler_Dchi[c] = Mat_Mul(rot, drz);
}

// Walks the atoms of the phase in row order. A label number of 1 opens a group and fixes its
// frame, and each group atom is then placed and may add to a centre of mass. Afterwards the mass
// and TLS lines are put into the listing, the phase's counts are stored and free-atom Uij are
// converted. Phases must be set up in ascending order, since the group and molecule numbers
// continue from the phases before. A stop returns at once, leaving the counts of this phase
// unstored.
void Setup_Rigid_Body_Groups(int pattern, int phase, int n_atoms, int offset, bool listing) {
  Rigid_Body_State& s = State();
  Rigid_Group_Table_Type& g = s.Groups;
  Pcr_Model& model = Pcr_Model_State();
  // A phase number out of range is ignored without a message, before it is used as an index.
  if (phase < 1 || phase > lim::NPHT) return;

  Rigid_Listing out;
  if (listing && !s.Setup_Banner_Done) {
    const std::string v = "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
    const std::string e = "    " + std::string(72, '=');
    out.Screen.insert(out.Screen.end(), {"", v, "", e});
    out.Listing.insert(out.Listing.end(), {"", v, "", e, ""});
  }
  if (listing) s.Setup_Banner_Done = true;
  // Written when the set-up ends, also when it stops on a fault.
  struct Flush_At_End {
    // Held by reference, so lines added after this point are written too. The listing is declared
    // before this object and is therefore still alive when the destructor runs.
    Rigid_Listing& l;
    bool on;
    ~Flush_At_End() {
      if (on) l.Flush();
    }
  } flush_at_end{out, listing};
  // These three lists grow together: entry b gives a group and the places in the screen and
  // listing texts where its TLS block is to be inserted.
  std::vector<std::size_t> tls_at_screen, tls_at_listing;
  std::vector<int> tls_groups;
  const int nats = NATS.Value();
  // The phase occupies rows offset + 1 to offset + n_atoms, and the last of them must still be a
  // row of the atom table.
  if (n_atoms > nats || n_atoms < 0 || offset < 0 || offset + n_atoms > nats) {
    Stop("", " Number of atoms greater than the maximum:" + I_Field(nats, 3));
    return;
  }

  // The end of each set-up stores its last group number for the phase after it. If phase 1 has
  // three groups, phase 2 starts from 3 and its first group is number 4.
  const int group_offset = phase == 1 ? 0 : s.Phase_Group_Offset[static_cast<std::size_t>(phase)];
  s.Mol_Offset = 0;
  for (int p = 1; p < phase; ++p) s.Mol_Offset += s.Phase_Mol_Count[static_cast<std::size_t>(p)];
  s.Group_Count = group_offset;
  s.Mol_Counter = s.Mol_Offset;
  // The last TLS slot used so far. It restarts for each phase, because the parameters are indexed
  // by phase, and the first option-5 group then begins at Tls_First_Slot.
  int tls_cursor = Tls_First_Slot - 1;
  bool listed = false;
  int molecules = 0;
  const Phase_Frame_Matrices& frames = Phase_Frames(phase);
  const Mat3f& cr_orth = frames.Cr_Orth;
  const Mat3f& orth_cr = frames.Orth_Cr;
  // Rows count from 1 over all phases, while the atom vectors count from 0; ix makes the step
  // between the two. With an offset of 10, atom 1 of the phase is row 11 and index 10.
  const auto row_of = [&](int k) { return offset + k; };
  const auto ix = [](int row) { return static_cast<std::size_t>(row - 1); };

  // Every label of the phase is split first, so a satellite's search for its reference and
  // a label that does not read as a number see the rows of this set-up only.
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    const std::string& label = model.Atoms[ix(i)].Label;
    std::string prefix;
    int number = 0;
    if (!Get_Label_Prefix_Number(label, prefix, number)) {
      Stop(" => The number in the label of atom " + label + " is not an integer",
           "  Invalid number in a rigid-body atom label: " + label);
      return;
    }
    s.Atom_Group_Prefix[ix(i)] = prefix;
    s.Atom_Label_Number[ix(i)] = number;
  }

  if (listing) {
    // The phase heading appears only when some group-opening atom has an option that rounds to a
    // negative number, the sign that asks for a listing.
    bool asks = false;
    for (int k = 1; k <= n_atoms; ++k)
      if (s.Atom_Label_Number[ix(row_of(k))] == 1 && Nint(AP().V(row_of(k), atom_slot::Rigid_P6)) < 0) asks = true;
    if (asks) {
      out.Both(std::string());
      out.Both("==========> Phase " + I_Field(phase, 2), " ==========> Phase " + I_Field(phase, 2));
    }
  }
  // The mass lines of option-3 groups asking for their centre of mass stand before the
  // group and atom lines; the masses are known when every atom has been placed.
  const std::size_t mass_at_listing = out.Listing.size();
  // Remembered so that the mass lines below cover the groups of this phase only.
  const int first_group = s.Group_Count + 1;
  const auto f63 = [](float v) { return fortio::Format("(F6.3)", v); };
  // Six characters wide, and blank for a row outside the table.
  const auto label_of = [&](int row) {
    std::string l = row >= 1 && row <= NATS.Value() ? model.Atoms[ix(row)].Label : std::string();
    l.resize(6, ' ');
    return l;
  };
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    const std::string& label = model.Atoms[ix(i)].Label;
    const int number = s.Atom_Label_Number[ix(i)];
    // Group 0 stands for a free atom; a group atom gets its number further down, once its label
    // prefix has been checked.
    s.Atom_Group[ix(i)] = 0;
    if (listing && number == 0 && AP().V(i, atom_slot::Rigid_P6) < 0.0f)
      out.Both(" " + label_of(i) + f63(AP().V(i, atom_slot::X)) + f63(AP().V(i, atom_slot::Y)) +
               f63(AP().V(i, atom_slot::Z)) + "  Biso:" + f63(AP().V(i, atom_slot::Biso)));
    // A free atom keeps its position. Its Cartesian vector is measured from the cell origin,
    // whereas that of a group atom is measured from the group's origin.
    if (number == 0) {
      s.Atom_Cartesian_Offset[ix(i)] = Mat_Vec(cr_orth, Position(i));
      continue;
    }
    // Only the number 1 opens a group, and the atoms after it join the group opened last. A second
    // RB1 therefore starts another group with the same name.
    if (number == 1) {
      if (s.Group_Count >= Max_Rigid_Groups) {
        Stop("", "  Number of groups greater than maximum: " + I_Field(Max_Rigid_Groups, 3));
        return;
      }
      const int c = ++s.Group_Count;
      g.Group_Name[c] = s.Atom_Group_Prefix[ix(i)];
      const float p6_read = AP().V(i, atom_slot::Rigid_P6);
      // [bound: rigid-p6]
      if (std::abs(model.Head.Cry) >= 2 && p6_read < 0.0f) {
        AP().V(i, atom_slot::Rigid_P6) = -p6_read;
        Note_Written_Value("P6", Of_Atom(label, phase), "a search lists no group, and takes the option without its sign");
      }
      const float p6 = AP().V(i, atom_slot::Rigid_P6);
      // P6 packs two numbers: the nearest integer is the option and the hundredths are IPG. So
      // -1.01 gives option -1 and IPG 1, and 2.03 gives option 2 and IPG 3. Decimals from 0.50 on
      // round to the next option: 2.60 reads as option 3 with IPG 40.
      const int opt = Nint(p6);
      if (opt < 0) listed = true;
      g.IPG[c] = std::abs(Nint((static_cast<double>(p6) - opt) * 100.0));
      // A slot may hold the values of an earlier set-up, and the mass sums below need to start
      // from zero.
      g.Group_Chi[c] = 0.0f;
      g.Group_Mass[c] = 0.0f;
      g.Group_Mass_Centre[c] = {0.0f, 0.0f, 0.0f};
      g.Group_Is_Tls[c] = 0;
      g.Group_Tls_Slot[c] = 0;
      g.Ref_Group[c] = g.Ref_Atom_1[c] = g.Ref_Atom_2[c] = 0;
      // IPG has been taken by now, so overwriting P6 with a plain 1 does not lose it for this
      // set-up.
      if (opt == 0) {
        g.Group_Option[c] = 1;
        AP().V(i, atom_slot::Rigid_P6) = 1.0f;
        Note_Written_Value("P6", Of_Atom(label, phase), "a group option of 0 is option 1");
      } else {
        g.Group_Option[c] = opt;
      }
      // The far-off value that Nint gives for an unusable P6 is refused here as well.
      if (std::abs(opt) > 5) {
        Stop(" => Group No" + I_Field(c, 2) + " unknown option", " abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
        return;
      }
      float theta = 0, phi = 0, chi = 0;
      const int option = std::abs(g.Group_Option[c]);
      // Options 1, 4 and 5 read their angles from the atom's parameters. Option 3 derives them
      // from three points, and option 2 from its reference atoms or reference group.
      if (option == 1 || option == 4 || option == 5) {
        theta = AP().V(i, atom_slot::Rigid_Theta);
        phi = AP().V(i, atom_slot::Rigid_Phi);
        chi = AP().V(i, atom_slot::Rigid_Chi);
        if (option == 5) {
          const int first = tls_cursor + 1;
          // The last slot of the block must not pass MPAR, so this is tested before any slot is
          // read.
          if (first + Tls_Block_Length - 1 > MPAR) {
            Stop("==> Dimension of MPAR = " + std::to_string(MPAR) +
                     " too low ! Dimension required : " + std::to_string(first + Tls_Block_Length - 1),
                 "Dimension out of range with TLS option");
            return;
          }
          auto& ppp = model.Phase_Pattern_Parameters;
          // Here n counts from 0 within the block: 0 to 5 are T, 6 to 11 are L and 12 to 20 are S.
          const auto v = [&](int n) { return ppp.V(phase, first + n, pattern); };
          for (int n = 0; n < 6; ++n) {
            g.Group_T[c][static_cast<std::size_t>(n)] = v(n);
            g.Group_L[c][static_cast<std::size_t>(n)] = v(6 + n);
          }
          Mat3f& sm = g.Group_S[c];
          sm[0][0] = v(12);
          sm[2][2] = v(14);
          // Diffraction data do not determine the trace of S, so it is held at zero. With 0.2 and
          // 0.1 for the outer diagonal terms the middle one is -0.3, and it is written back so
          // that the parameter agrees with the tensor.
          sm[1][1] = -(sm[0][0] + sm[2][2]);
          ppp.V(phase, first + 13, pattern) = sm[1][1];
          // S is not symmetric, so all six off-diagonal terms are read, in the order 12, 13, 23,
          // 21, 31, 32.
          sm[0][1] = v(15);
          sm[0][2] = v(16);
          sm[1][2] = v(17);
          sm[1][0] = v(18);
          sm[2][0] = v(19);
          sm[2][1] = v(20);
          tls_cursor += Tls_Block_Length;
          g.Group_Is_Tls[c] = 1;
          g.Group_Tls_Slot[c] = first;
        } else if (option == 4) {
          // Tested before the counter moves, so a refused molecule leaves the counter at the last
          // valid one.
          if (s.Mol_Counter >= Max_Rigid_Molecules) {
            Stop(" => Too many molecules: the group of atom " + label + " is molecule " +
                     std::to_string(s.Mol_Counter + 1) + ", at most " + std::to_string(Max_Rigid_Molecules),
                 "  Number of molecules greater than maximum: " + I_Field(Max_Rigid_Molecules, 3));
            return;
          }
          ++s.Mol_Counter;
          s.Mol_First_Atom[static_cast<std::size_t>(s.Mol_Counter)] = i;
          // Starts at zero because the opening atom is counted below with the others.
          s.Mol_Atom_Count[static_cast<std::size_t>(s.Mol_Counter)] = 0;
          ++molecules;
        }
      } else if (option == 3) {
        const int s2 = atom_slot::Rigid_Frame_Point_2, s3 = atom_slot::Rigid_Frame_Point_3;
        // The first point is the position of the opening atom itself; the other two come from its
        // parameter slots. All three are fractional and share p3 as the corner of the test below.
        const Vec3f p1 = Position(i), p2{AP().V(i, s2), AP().V(i, s2 + 1), AP().V(i, s2 + 2)},
                    p3{AP().V(i, s3), AP().V(i, s3 + 1), AP().V(i, s3 + 2)};
        // Coincident or collinear points leave no frame: refuse the group by its atom.
        const Vec3f a = Mat_Vec(cr_orth, Sub(p1, p3)), b = Mat_Vec(cr_orth, Sub(p2, p3));
        // The length of this cross product is na nb sin(angle), so dividing out the lengths tests
        // the sine against 1.0e-6 whatever the size of the triangle. The negated comparisons
        // refuse a NaN too.
        const Vec3f n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const float nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const float nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(na > 1.0e-6f) || !(nb > 1.0e-6f) || !(nn > 1.0e-6f * na * nb)) {
          Stop(" => The three points of group " + g.Group_Name[c] + " (atom " + label + ") define no frame",
               "  Three-point group without a frame: " + label);
          return;
        }
        Mat3f frame{};
        // The angles are passed in the order phi, theta, chi, unlike the order used elsewhere
        // here.
        gemlat::Get_Frame_Orientation_Angles(p1, p2, p3, cr_orth, phi, theta, chi, &frame);
        // There is one such matrix for all groups. It serves the atoms that follow until the next
        // three-point group replaces it, so it holds only while this group is being placed.
        s.Three_Point_Frame = frame;
        // The angles go back to the model, and P6 becomes 1 or -1, so a later set-up takes the
        // group as option 1. Group_Option still holds 3 for the rest of this pass.
        AP().V(i, atom_slot::Rigid_Theta) = theta;
        AP().V(i, atom_slot::Rigid_Phi) = phi;
        AP().V(i, atom_slot::Rigid_Chi) = chi;
        // [bound: rigid-p6]
        AP().V(i, atom_slot::Rigid_P6) = p6 >= 0.0f ? 1.0f : -1.0f;
        for (const char* what : {"P6", "THETA", "PHI", "CHI"})
          Note_Written_Value(what, Of_Atom(label, phase), "the orientation that the three points of the group give, as its angles");
      } else {   // satellite
        // For a satellite the hundredths of P6 are the number of its reference group, not a
        // request for the centre of mass.
        g.Ref_Group[c] = g.IPG[c];
        const float p16 = AP().V(i, atom_slot::Rigid_Connectivity);
        // The connectivity packs two atom rows: 12.07 names row 12 as the first reference and row
        // 7 as the second, and 12.00 has no second one.
        const int r1 = Nint(p16);
        const int r2 = Nint((static_cast<double>(p16) - r1) * 100.0);
        g.Ref_Atom_1[c] = r1;
        g.Ref_Atom_2[c] = r2;
        int count = group_offset;
        bool found = false;
        // Counting the labels numbered 1 gives the group to which row j belongs, so the first
        // reference must lie in the named group. The labels are used because Atom_Group is not yet
        // set for the rows ahead.
        for (int j = 1; j <= n_atoms; ++j) {
          if (s.Atom_Label_Number[ix(row_of(j))] == 1) ++count;
          if (count == g.Ref_Group[c] && r1 == row_of(j)) {
            found = true;
            break;
          }
        }
        // A second reference atom must be a row of the phase too (decimals of 50 or more
        // decode as a negative number).
        const bool r2_valid = r2 == 0 || (r2 > offset && r2 <= offset + n_atoms);
        if (!found || !r2_valid) {
          Write_Screen_Line(" => The satellite group No" + I_Field(c, 2) + " has not a reference group");
          Stop("   or the reference group is not correct", " Satellite group without ref. group");
          return;
        }
        // After the search count is the number of the reference group. It must be smaller than c,
        // because the angles and positions taken from it below exist only once that group has been
        // placed.
        if (c <= count) {
          Stop("", "Put Main Group before its satellites");
          return;
        }
        g.Ref_Atom_1_Pos[c] = Position(r1);
        for (int n = 0; n < 3; ++n)
          AP().V(i, atom_slot::Rigid_Origin + n) = g.Ref_Atom_1_Pos[c][static_cast<std::size_t>(n)];
        if (r2 == 0) {
          // Without a second reference atom the satellite takes over theta and phi of its
          // reference group; only chi is its own.
          theta = g.Group_Theta[g.Ref_Group[c]];
          phi = g.Group_Phi[g.Ref_Group[c]];
        } else {
          g.Ref_Atom_2_Pos[c] = Position(r2);
          // With two references the polar axis of the satellite points from the second atom to the
          // first, and the angles of that direction are theta and phi.
          const Vec3f sp = Spherical(Mat_Vec(cr_orth, Sub(Position(r1), Position(r2))));
          theta = sp[1];
          phi = sp[2];
        }
        AP().V(i, atom_slot::Rigid_Theta) = theta;
        AP().V(i, atom_slot::Rigid_Phi) = phi;
        chi = AP().V(i, atom_slot::Rigid_Chi);
      }
      // Has to come before any atom of the group is placed, since the placing reads Group_Rot and
      // Group_Chi.
      Set_Group_Frames(c, theta, phi, chi);
      g.Group_Origin[c] = option == 2
                              ? g.Ref_Atom_1_Pos[c]
                              : Vec3f{AP().V(i, atom_slot::Rigid_Origin), AP().V(i, atom_slot::Rigid_Origin + 1),
                                      AP().V(i, atom_slot::Rigid_Origin + 2)};
      // The stored option keeps its sign, and a negative one asks for the listing; the absolute
      // value selects the method.
      const int code = g.Group_Option[c];
      if (listing && code < 0) {
        if (option == 1 || option == 3 || option == 5) {
          out.Both(std::string());
          out.Both(" ==> Standard option : rigid-body group " + g.Group_Name[c] + " Nr " + I_Field(c, 2));
          if (code == -3) out.Both(" ==> Generating spherical coordinates");
        } else if (option == 2) {
          const int r2 = g.Ref_Atom_2[c] != 0 ? g.Ref_Atom_2[c] : g.Ref_Atom_1[c];
          out.Both(" ==> Satellite group " + g.Group_Name[c] + " Nr " + I_Field(c, 2) + "  -> reference atoms : (" +
                   label_of(g.Ref_Atom_1[c]) + "," + label_of(r2) + ") of group Nr " + I_Field(g.Ref_Group[c], 2));
        }
        if (code != -4) {
          const Vec3f& o = g.Group_Origin[c];
          out.Both(" " + g.Group_Name[c] + " :" + f63(o[0]) + f63(o[1]) + f63(o[2]) + "    Theta :" + f63(theta) +
                   "  Phi :" + f63(phi) + "  Chi :" + f63(chi));
        }
        if (code == -5) {
          // The TLS block goes here once the centre of mass is known.
          tls_at_screen.push_back(out.Screen.size());
          tls_at_listing.push_back(out.Listing.size());
          tls_groups.push_back(c);
        }
        if (code == -1 || code == -3 || code == -5) out.Both(" Nr   X     Y     Z     Biso      D     Alpha     Rz");
      }
    }

    // Every atom of a group, its first atom included.
    const int c = s.Group_Count;
    // The opening atom passes this test too. An atom numbered 2 or more with no group opened in
    // this phase has c equal to group_offset and is refused with an empty name.
    if (c <= group_offset || s.Atom_Group_Prefix[ix(i)] != g.Group_Name[c]) {
      const std::string name = c <= group_offset ? std::string() : g.Group_Name[c];
      Stop(" =>PB : Atoms in a group must have the same label i.e \"" + name + "\"",
           "  Atoms in a group must have the same label");
      return;
    }
    s.Atom_Group[ix(i)] = c;
    const int option = std::abs(g.Group_Option[c]);
    Vec3f& sph = s.Atom_Spherical_Coords[ix(i)];
    if (option == 3) {
      // The vector from the group origin is turned into the axes of the three-point frame, and its
      // spherical coordinates become the atom's internal parameters, replacing what was read
      // there.
      const Vec3f d = Mat_Vec(cr_orth, Sub(Position(i), g.Group_Origin[c]));
      sph = Spherical(Mat_T_Vec(s.Three_Point_Frame, d));
      for (int n = 0; n < 3; ++n) AP().V(i, atom_slot::Rigid_Internal + n) = sph[static_cast<std::size_t>(n)];
    } else if (option == 4) {
      // The atoms of a molecule are only counted here; their positions and spherical coordinates
      // are left as they are.
      ++s.Mol_Atom_Count[static_cast<std::size_t>(s.Mol_Counter)];
    } else {
      const float a = AP().V(i, atom_slot::Rigid_Internal), b = AP().V(i, atom_slot::Rigid_Internal + 1),
                  z = AP().V(i, atom_slot::Rigid_Internal + 2);
      // The three internal values are spherical, Cartesian or cylindrical according to the kind,
      // and end as (r, theta, phi). Cylindrical (1, 0, 1) gives r = 1.414, theta = pi/4 and phi =
      // 0. Another kind leaves the coordinates already stored.
      switch (model.Atoms[ix(i)].Mag) {
        case 0: sph = {a, b, z}; break;
        case 1: sph = Spherical({a, b, z}); break;
        case 2: sph = Spherical({a * std::cos(b), a * std::sin(b), z}); break;
        default: break;
      }
    }
    if (option != 4) {
      // Adding chi to the azimuth and applying Group_Rot gives the same vector as Group_Euler
      // applied to the internal one, because chi is a turn about the internal z axis.
      const float r = sph[0], t = sph[1], p = sph[2], x = g.Group_Chi[c];
      const Vec3f v{r * std::sin(t) * std::cos(x + p), r * std::sin(t) * std::sin(x + p), r * std::cos(t)};
      s.Atom_Cartesian_Offset[ix(i)] = Mat_Vec(g.Group_Rot[c], v);
      // A three-point group goes back through the same matrix that took its atoms in, without
      // adding chi.
      Vec3f w = s.Atom_Cartesian_Offset[ix(i)];
      if (option == 3)
        w = Mat_Vec(s.Three_Point_Frame, {r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t)});
      const Vec3f f = Mat_Vec(orth_cr, w);
      // This replaces the X, Y, Z that were read. Satellites further down take their origin from
      // these positions, so the main group must be complete by then.
      Set_Position(i, {f[0] + g.Group_Origin[c][0], f[1] + g.Group_Origin[c][1], f[2] + g.Group_Origin[c][2]});
    }
    const int code = g.Group_Option[c];
    if (listing && (code == -1 || code == -3 || code == -5))
      out.Both(" " + I_Field(number, 2) + f63(AP().V(i, atom_slot::X)) + f63(AP().V(i, atom_slot::Y)) +
               f63(AP().V(i, atom_slot::Z)) +
               fortio::Format("(4F8.3)", AP().V(i, atom_slot::Biso), sph[0], sph[1], sph[2]));
    if (listing && code == -2) {
      const int r1 = g.Ref_Atom_1[c], r2 = g.Ref_Atom_2[c];
      // The difference is fractional, and the matrix in the call makes the length a Cartesian one.
      const auto length = [&](int a, int b) { return gemlat::Calc_Transformed_Length(cr_orth, Sub(Position(a), Position(b))); };
      const auto zero = [&](int a, int b) {
        out.Both(" **** The distance (" + label_of(a) + ")-(" + label_of(b) + ") is zero ****");
      };
      const float d1 = length(i, r1);
      if (d1 < 1e-6f) zero(i, r1);
      const std::string head = " " + I_Field(number, 2) + f63(AP().V(i, atom_slot::X)) + f63(AP().V(i, atom_slot::Y)) +
                               f63(AP().V(i, atom_slot::Z)) + fortio::Format("(F8.3)", AP().V(i, atom_slot::Biso)) +
                               " D(" + I_Field(number, 2) + "-" + I_Field(s.Atom_Label_Number[ix(r1)], 2) +
                               ") :" + f63(d1);
      float angle = 0.0f;
      if (r2 != 0) {
        const float d2 = length(r1, r2), d3 = length(i, r2);
        if (d2 < 1e-6f) {
          out.Screen.push_back(" *** PB of distance in the main chain ***");
          zero(r2, r1);
        }
        if (d3 < 1e-6f) zero(i, r2);
        // The angle at the first reference atom, by the cosine rule: d1 = d2 = 1 and d3 = 1.414
        // give a cosine of 0 and 90 degrees. A zero side would divide by zero, and the clamp keeps
        // rounding from pushing the cosine out of the range of acos.
        if (d1 >= 1e-6f && d2 >= 1e-6f) {
          const float cosine = std::clamp((d1 * d1 + d2 * d2 - d3 * d3) / (2 * d1 * d2), -1.0f, 1.0f);
          angle = static_cast<float>(std::acos(cosine) * 57.29577951308232);
        }
      }
      // The angle text with the blank after it takes 22 characters, so the 22 blanks of the other
      // branch keep the RZ column in line. An angle of 0 counts as none.
      if (std::fabs(angle) > 1e-7f)
        out.Both(head + " (" + I_Field(number, 2) + "-" + I_Field(s.Atom_Label_Number[ix(r1)], 2) + "-" +
                 I_Field(s.Atom_Label_Number[ix(r2)], 2) + ") :" + fortio::Format("(F8.3)", angle) + " RZ:" + f63(sph[2]));
      else
        out.Both(head + std::string(22, ' ') + "RZ:" + f63(sph[2]));
    }
    // The atoms of a satellite add to the mass of its reference group. The request is therefore
    // read from that group, since the satellite's own IPG is a group number.
    const int gm = option == 2 ? g.Ref_Group[c] : c;
    if (gm >= 1 && gm <= Max_Rigid_Groups && g.IPG[gm] == 1) {
      const std::string& species = model.Atoms[ix(i)].Type;
      // An element without a table entry, such as a noble gas, stops the set-up here, but only in
      // a group that asks for its centre of mass.
      std::string symbol = Species_Mass_Symbol(species);
      float m = 0.0f;
      int not_found = 0;
      Get_Rigid_Atom_Mass(symbol, m, not_found);
      if (not_found != 0) {
        std::string code = species.substr(0, 4);
        code.resize(4, ' ');
        Stop(" => Undefined atom : " + code + " in centre of mass calculations", " Problem with IPG=1 option");
        return;
      }
      // A running weighted mean of the Cartesian offsets, so no second pass is needed. With mass 0
      // the first atom gives its own offset; carbon (12.01) at 0 followed by oxygen (16) at 1
      // gives 16 / 28.01 = 0.571.
      const float mass = g.Group_Mass[gm];
      Vec3f& centre = g.Group_Mass_Centre[gm];
      const Vec3f& off = s.Atom_Cartesian_Offset[ix(i)];
      for (int n = 0; n < 3; ++n)
        centre[static_cast<std::size_t>(n)] = (centre[static_cast<std::size_t>(n)] * mass + off[static_cast<std::size_t>(n)] * m) / (mass + m);
      g.Group_Mass[gm] = mass + m;
    }
  }
  if (listing) {
    std::vector<std::string> mass_lines;
    for (int c = first_group; c <= s.Group_Count; ++c) {
      if (std::abs(g.Group_Option[c]) != 3 || g.IPG[c] != 1) continue;
      // A local copy is turned to fractional coordinates and shifted by the origin; the stored
      // centre stays Cartesian and relative to the origin.
      Vec3f centre = Mat_Vec(orth_cr, g.Group_Mass_Centre[c]);
      for (int q = 0; q < 3; ++q) centre[q] += g.Group_Origin[c][q];
      mass_lines.push_back(std::string());
      mass_lines.push_back(" => Mass of RBG no.: " + I_Field(c, 2) + " is " + fortio::Format("(F8.1)", g.Group_Mass[c]) +
                           " atomic units");
      mass_lines.push_back(" => Fractional coordinates of the Center of Mass:" +
                           fortio::Format("(3F9.4)", centre[0], centre[1], centre[2]));
      mass_lines.push_back(std::string());
    }
    if (!mass_lines.empty()) {
      out.Listing.insert(out.Listing.begin() + static_cast<std::ptrdiff_t>(mass_at_listing), mass_lines.begin(),
                         mass_lines.end());
      // The mass lines push everything after them down, so the recorded places in the listing move
      // by as many lines. The screen text receives no mass lines and its places stay valid.
      for (std::size_t& at : tls_at_listing)
        if (at >= mass_at_listing) at += mass_lines.size();
    }
  }
  // Goes from the last group to the first, so that an insertion does not shift the places still to
  // be used. The summary lines go in at the front, which leaves them in ascending group order.
  for (std::size_t b = tls_groups.size(); b-- > 0;) {
    const int c = tls_groups[b];
    // If no centre of mass was asked for, the stored centre is zero and the block shows the
    // group's origin.
    Vec3f centre = Mat_Vec(orth_cr, g.Group_Mass_Centre[c]);
    for (int q = 0; q < 3; ++q) centre[q] += g.Group_Origin[c][q];
    std::array<std::array<float, 3>, 3> sm{};
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 3; ++q) sm[static_cast<std::size_t>(r)][static_cast<std::size_t>(q)] = g.Group_S[c][r][q];
    const auto ls = Tls_Block_Lines(g.Group_T[c], g.Group_L[c], sm, false);
    const auto ss = Tls_Block_Lines(g.Group_T[c], g.Group_L[c], sm, true);
    Rigid_Listing eigen;
    Write_Tl_Eigen_Analysis(g.Group_Name[c], g.Group_T[c], g.Group_L[c], c, s.Cycle, std::max(model.Head.NCY, 1), eigen);
    std::vector<std::string> l{" ==> TLS option: coord. of centre of mass:" + f63(centre[0]) + f63(centre[1]) + f63(centre[2]),
                               ls[0], ls[1], ls[2]};
    l.insert(l.end(), eigen.Listing.begin(), eigen.Listing.end());
    std::vector<std::string> sc{" ==> TLS option: coord. of centre of mass:" +
                                    fortio::Format("(3F7.3)", centre[0], centre[1], centre[2]),
                                ss[0], ss[1], ss[2]};
    out.Listing.insert(out.Listing.begin() + static_cast<std::ptrdiff_t>(tls_at_listing[b]), l.begin(), l.end());
    out.Screen.insert(out.Screen.begin() + static_cast<std::ptrdiff_t>(tls_at_screen[b]), sc.begin(), sc.end());
    out.Summary.insert(out.Summary.begin(), eigen.Summary.begin(), eigen.Summary.end());
  }
  // The next phase continues its group numbers from here, which is why the index is one higher
  // than for the two values below.
  s.Phase_Group_Offset[static_cast<std::size_t>(phase) + 1] = s.Group_Count;
  s.Phase_Mol_Count[static_cast<std::size_t>(phase)] = molecules;
  s.Phase_Listed[static_cast<std::size_t>(phase)] = listed;

  // Anisotropic values of free atoms given as Cartesian Uij become betas, once.
  for (int k = 1; k <= n_atoms; ++k) {
    const int i = row_of(k);
    if (s.Atom_Label_Number[ix(i)] != 0) continue;
    float sum = 0.0f;
    for (int n = 0; n < 6; ++n) sum += std::fabs(AP().V(i, atom_slot::Beta + n));
    // Atoms without anisotropic values are passed over with their flags untouched; a NaN in the
    // sum is passed over too.
    if (!(sum >= 1.0e-7f)) continue;
    const int kind = Nint(AP().V(i, atom_slot::Free_Atom_Uij));
    const bool list_betas = listing && AP().V(i, atom_slot::Free_Atom_List_Betas) < 0.0f;
    if (kind == 1) {
      const float u11 = AP().V(i, atom_slot::Beta), u22 = AP().V(i, atom_slot::Beta + 1),
                  u33 = AP().V(i, atom_slot::Beta + 2), u12 = AP().V(i, atom_slot::Beta + 3),
                  u13 = AP().V(i, atom_slot::Beta + 4), u23 = AP().V(i, atom_slot::Beta + 5);
      // The six slots stand in the order 11, 22, 33, 12, 13, 23 and are spread into a symmetric
      // matrix; the betas return to the same slots.
      const std::array<double, 6> b =
          Cartesian_U_To_Betas({{{u11, u12, u13}, {u12, u22, u23}, {u13, u23, u33}}}, orth_cr);
      for (int n = 0; n < 6; ++n) AP().V(i, atom_slot::Beta + n) = static_cast<float>(b[static_cast<std::size_t>(n)]);
      model.Head.Dum = 1;
    } else if (kind != 0) {
      Stop("Error in converting atomic temperature factors", "Parameter xl(iat,15) is 1 (Uij)");
      return;
    }
    // Clearing the flag is what makes the conversion happen once: a later set-up finds kind 0 and
    // takes the values as betas.
    AP().V(i, atom_slot::Free_Atom_Uij) = 0.0f;
    if (list_betas) {
      const std::string bt =
          " Betaij: " + fortio::Format("(6F10.5)", AP().V(i, atom_slot::Beta), AP().V(i, atom_slot::Beta + 1),
                                       AP().V(i, atom_slot::Beta + 2), AP().V(i, atom_slot::Beta + 3),
                                       AP().V(i, atom_slot::Beta + 4), AP().V(i, atom_slot::Beta + 5));
      const std::string cv = "==> Converting Uij factors into Betaij factors";
      // Values that were betas already are listed without the conversion heading.
      if (kind == 1) out.Listing.push_back(cv);
      out.Listing.push_back(bt);
      if (kind == 1) out.Screen.push_back(cv);
      out.Screen.push_back(bt);
    }
  }
}

}  // namespace rivano
