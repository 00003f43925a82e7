// The rigid-body layout of the atom lines (Jbt 4 and -4): free atoms, group heads that
// carry the position and orientation of their group, and group members in internal
// coordinates, with the conversions and the degree handling of the angles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/math/geometry_3d.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/atom_lines_internal.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {

namespace {

// Decides an atom's role from its label alone: no digit 1-9 makes it free, the number 1 makes it a
// group head, and other numbered labels belong to the last head read. The reader takes DEG and
// KIND from the head into Vek and Mag, hands them to the members and carries out the conversions
// they ask for. Rigid_Body_Angles_To_Radians later scales the angles for the run and sets a flag
// for the phase; the writer tests that flag, scales them back to degrees and clears it.
// Rigid_Angle_Slots says which slots are angles, and both the values and their limits are scaled
// by its answer.
bool Digit_1_9(char c) { return c >= '1' && c <= '9'; }

// The integer a label's number gives from position p on (free format), or false.
bool Label_Number(std::string_view t, std::size_t p, int& n) {
  return fortio::Read_List(t.substr(p), n).ok();
}

}  // namespace

// The number must start at the second or third character and is read whole: C1 and CA1 are heads,
// while C12 gives 12 and is a member. If the second character is a digit 1-9 it decides alone, and
// the third is not tried.
bool Is_First_Numbered_Label(std::string_view text) {
  int n = 0;
  if (text.size() > 1 && Digit_1_9(text[1])) return Label_Number(text, 1, n) && n == 1;
  if (text.size() > 2 && Digit_1_9(text[2])) return Label_Number(text, 2, n) && n == 1;
  return false;
}

// Zero does not count as a number here, so C0 is a free atom. The digit may stand anywhere: a
// label like ABC1 is numbered, yet it is no head because its digit comes after the third
// character.
bool Is_Unnumbered_Label(std::string_view text) {
  const std::size_t n = ftext::Len_Trim(text);
  for (std::size_t k = 0; k < n; ++k)
    if (Digit_1_9(text[k])) return false;
  return true;
}

// Kinds that ask for a conversion are listed with the kind they become, so the answer describes
// the coordinates after Convert has run. Kind -20 (cylindrical to spherical) gives two angles like
// kind 0, -12 gives one like kind 2, and 1, -1 and -21 give none, being Cartesian in the end.
std::vector<int> Rigid_Angle_Slots(bool head, int kind) {
  std::vector<int> slots;
  if (head) slots = {atom_slot::Rigid_Theta, atom_slot::Rigid_Phi, atom_slot::Rigid_Chi};
  if (kind == 0 || kind == 3 || kind == -10 || kind == -20) {
    slots.push_back(atom_slot::Rigid_Internal + 1);
    slots.push_back(atom_slot::Rigid_Internal + 2);
  } else if (kind == 2 || kind == -2 || kind == -12) {
    slots.push_back(atom_slot::Rigid_Internal + 1);
  }
  return slots;
}

// Gives the phase whose rigid-group angle carries parameter number n, or 0 when n is something
// else or its angle is not held in degrees in the file sense (DEG not positive).
int Rigid_Angle_Phase(int n) {
  if (n < 1) return 0;
  Pcr_Model& m = Pcr_Model_State();
  // Before decoding, a code word holds the parameter number in its tens: 121.0 gives 12.1, cut to
  // parameter 12, and -121.0 gives the same. After decoding the number is stored directly in N.
  auto number = [&](int g, int s) {
    return Codes_Decoded ? m.Atom_Parameters.N(g, s) : static_cast<int>(std::fabs(m.Atom_Parameters.C(g, s)) / 10.0f);
  };
  for (int p = 1; p <= std::clamp(m.Head.Nph, 0, lim::NPHT); ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    const int off = m.Atom_Offset(p);
    for (int j = 1; j <= ph.Nat; ++j) {
      const int g = off + j;
      if (g < 1 || g > lim::NATS.Value()) return 0;
      for (int s = 1; s <= lim::NAT_P; ++s) {
        if (number(g, s) != n) continue;
        // The first location of the parameter: the one the searches draw and set.
        const Atom_Record& a = m.Atoms[static_cast<std::size_t>(g - 1)];
        const std::string padded = ftext::Fixed(a.Label, 8);
        // The search ends at the first match whatever it is, so a parameter first met on a free
        // atom or in another kind of phase counts as no angle, even if a rigid angle shares it
        // further on.
        if (std::abs(ph.Jbt) != 4 || a.Vek <= 0 || Is_Unnumbered_Label(padded)) return 0;
        const std::vector<int> angles = Rigid_Angle_Slots(Is_First_Numbered_Label(padded), a.Mag);
        return std::find(angles.begin(), angles.end(), s) != angles.end() ? p : 0;
      }
    }
  }
  return 0;
}

namespace atoms {
namespace {

// Degrees in one radian; multiply by it to get degrees, divide to get radians.
constexpr double kDegrees = 57.29577951308232;

// The limits of the rigid-group angles follow the angles into radians (phase iph) and back
// (every marked parameter), with their values, sigmas and steps, so that the searches draw
// within them and the cycles keep the shifts within them in the unit of the values; VL_Ch
// marks the limits held in radians. Whether a parameter is an angle is taken from the
// model, never from the name its limits line ends with.
void Convert_Angle_Limits(int iph, bool to_degrees) {
  const Pcr_Model& m = Pcr_Model_State();
  if (m.Head.Nre <= 0) return;
  Dims_State& d = Dims();
  auto& par = d.Arrays.Refinable_Parameters;
  const int maxp = d.Dimension_Limits.MaxPARAM;
  // These arrays exist only when allocated; without them there are no limits to convert and the
  // angles are converted alone.
  if (!par.ILI.Allocated() || !par.VL_Ch.Allocated() || !par.VALX.Allocated() || !par.SVALX.Allocated()) return;
  const double f = to_degrees ? kDegrees : 1.0 / kDegrees;
  auto scale = [f](float& v) { v = static_cast<float>(v * f); };
  for (int l = 1; l <= std::min(m.Head.Nre, maxp); ++l) {
    const int n = par.ILI(l);
    if (n < 1 || n > maxp) continue;
    // Going to radians takes the unmarked parameters, going back takes the marked ones. Since the
    // mark flips with each conversion, a repeated call in the same direction changes nothing.
    if (Is_True(par.VL_Ch(n)) != to_degrees) continue;   // marked: held in radians
    if (!to_degrees && Rigid_Angle_Phase(n) != iph) continue;
    scale(par.VLIM1(n));
    scale(par.VLIM2(n));
    scale(par.VALX(n));
    scale(par.SVALX(n));
    // The step is indexed by the position l in the list, unlike the limits, value and sigma, which
    // are indexed by the parameter number n.
    scale(par.DVX(l));
    par.VL_Ch(n) = To_Logical(!to_degrees);
  }
}

// KIND values that ask for a conversion, and the kind they leave.
int Kind_After(int kind) {
  switch (kind) {
    case -21: case -1: return 1;
    case -20: case -10: return 0;
    case -12: case -2: return 2;
    default: return kind;
  }
}

// Rewrites the three internal coordinates in place, passing through Cartesian x. The result is
// complete in x before a, b and c, which refer to the stored values, are overwritten. Only a DEG
// of 1 or more selects degrees; for a negative DEG both input and output angles are radians. Kinds
// 0 to 3 return with the values untouched.
void Convert(int g, int kind, int deg) {
  const std::string mode = deg >= 1 ? "D" : "";
  float& a = AP().V(g, atom_slot::Rigid_Internal);
  float& b = AP().V(g, atom_slot::Rigid_Internal + 1);
  float& c = AP().V(g, atom_slot::Rigid_Internal + 2);
  gemlat::Vec3f x{};
  switch (kind) {
    case -21: x = gemlat::Get_Cartesian_From_Cylindrical(a, b, c, mode); break;
    case -1: x = gemlat::Get_Cartesian_From_Spherical(a, b, c, mode); break;
    case -20: x = gemlat::Get_Cartesian_From_Cylindrical(a, b, c, mode); break;
    case -10: x = {a, b, c}; break;
    case -12: x = {a, b, c}; break;
    case -2: x = gemlat::Get_Cartesian_From_Spherical(a, b, c, mode); break;
    default: return;
  }
  if (kind == -21 || kind == -1) {
    a = x[0], b = x[1], c = x[2];
  } else if (kind == -20 || kind == -10) {
    gemlat::Get_Spherical_Coordinates(x, a, b, c, mode);
  } else {
    gemlat::Get_Cylindrical_Coordinates(x, a, b, c, mode);
  }
}

// Multiplies the angle slots by f, in either direction: the caller passes 1/kDegrees to go to
// radians. The kind may still be the one read from the file, provided Convert has already run.
void To_Degrees(int g, bool head, int kind, double f) {
  for (const int s : Rigid_Angle_Slots(head, kind)) AP().V(g, s) = static_cast<float>(AP().V(g, s) * f);
}

// A kind outside 0-3 is accepted only if Kind_After changes it: -20 becomes 0 and passes, -5 stays
// -5 and is refused.
bool Known_Kind(int kind) { return (kind >= 0 && kind <= 3) || Kind_After(kind) != kind; }

// Reads as many codes as the pattern has letters but stores only the first n, so that a line may
// hold more columns than this atom can refine.
bool Read_Codes(const Pcr_Fields& values, int g, int first, int n, std::string_view pattern) {
  std::vector<float> c(pattern.size());
  if (!Read_Data(Codes_Of(values), pattern, c)) return false;
  for (int k = 0; k < n; ++k) AP().C(g, first + k) = c[static_cast<std::size_t>(k)];
  return true;
}

}  // namespace

bool Read_Rigid_Body_Atoms(int iph, int off) {
  const Phase_Record& ph = Ph(iph);
  const int layer_axis = Commands_Of(iph).Layer_Axis;
  // Model index of the current group's head, 0 until one is read. A free atom in between does not
  // end the group.
  int head = 0;
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    Atom_Record& a = Atom(g);
    // Only a free atom gets a type from its P6 column below; heads and members keep 0.
    a.N_t = 0;
    std::string label(6, ' '), typ(4, ' '), line;
    std::array<float, 8> v{};
    fortio::Targets t(fortio::Chars{label, 6}, fortio::Chars{typ, 4}, v, a.Spc);
    const std::string atom_names = "Atom Typ x y z B Occ P6 THETA PHI Spc";
    if (!Read_Data_Line(Atom_Number_Line(atom_names, iph, j), "64ffffffffi", t, &line)) {
      Atom_Lines_Ended(iph, ph.Nat, j, line);
      return false;
    }
    if (!Take_Atom_Line(a, iph, label, typ, line)) return false;
    for (int s = atom_slot::X; s <= atom_slot::Rigid_Phi; ++s)
      AP().V(g, s) = v[static_cast<std::size_t>(s - atom_slot::X)];
    const std::string padded = ftext::Fixed(label, 8);
    if (Is_Unnumbered_Label(padded)) {
      a.N_t = static_cast<int>(std::lround(AP().V(g, atom_slot::Rigid_P6)));
      // With both at 0, the Convert and To_Degrees steps at the end of the loop leave a free atom
      // alone.
      a.Vek = a.Mag = 0;   // DEG and KIND
      if (!Read_Codes(Atom_Line(Names_From(atom_names, 3), g), g, atom_slot::X, 5, "ffffff")) return false;
      if (a.N_t == 2 && !Read_Betas(g)) return false;
      if (Form_Factor_Kind(a.N_t)) {
        if (!Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor), g, atom_slot::Form_Factor, 7) ||
            !Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor + 7), g, atom_slot::Form_Factor + 7, 7))
          return false;
        if (ftext::Fixed(typ, 4) == "SASH" && !Read_Sash(iph, g)) return false;
      }
      if (a.N_t == 5 && !Read_Betas(g)) return false;
    } else if (Is_First_Numbered_Label(padded)) {
      if (!Read_Codes(Atom_Line(Names_From(atom_names, 3), g), g, atom_slot::X, 8, "ffffffff")) return false;
      std::array<float, 8> w{};
      const Pcr_Fields internal = Atom_Line("r/xc/rho the/yc/phi phi/zc/z X0 Y0 Z0 CHI P16 DEG KIND", g);
      if (!Read_Data(internal, "ffffffffii", w, a.Vek, a.Mag)) return false;
      for (int s = atom_slot::Rigid_Internal; s <= atom_slot::Rigid_Connectivity; ++s)
        AP().V(g, s) = w[static_cast<std::size_t>(s - atom_slot::Rigid_Internal)];
      // Reported on the line that holds KIND, before its codes line is read.
      if (!Known_Kind(a.Mag)) {
        Reject_Count("Kind of internal coordinates (KIND) of atom " + a.Label +
                         " (0-3, or -21, -20, -12, -10, -2, -1 to convert):",
                     a.Mag, 0, 3);
        return false;
      }
      // Seven codes for eight values: the last value, the connectivity, is not given a code.
      if (!Read_Codes(internal, g, atom_slot::Rigid_Internal, 7, "fffffff")) return false;
      head = g;
    } else {
      if (head == 0) {
        Set_Pcr_Error({" The rigid-group atom " + a.Label + " stands before the first atom of its group (number 1)",
                       fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
        return false;
      }
      // Copied as the head's line gave them, sign included, so that members go through the same
      // conversion as their head.
      a.Vek = Atom(head).Vek;
      a.Mag = Atom(head).Mag;
      if (!Read_Codes(Atom_Line(Names_From(atom_names, 3), g), g, atom_slot::X, 5, "ffffffff")) return false;
      std::array<float, 8> w{};
      const Pcr_Fields internal = Atom_Line("r/xc/rho the/yc/phi phi/zc/z X0 Y0 Z0 CHI P16", g);
      // The line is read with eight columns, but only the three internal coordinates are kept; the
      // group's position and CHI belong to the head.
      if (!Read_Data(internal, "ffffffff", w)) return false;
      for (int s = atom_slot::Rigid_Internal; s <= atom_slot::Rigid_Internal + 2; ++s)
        AP().V(g, s) = w[static_cast<std::size_t>(s - atom_slot::Rigid_Internal)];
      if (!Read_Codes(internal, g, atom_slot::Rigid_Internal, 3, "fffffff")) return false;
    }
    Value_Warnings(g, layer_axis, -1.0f);
    const bool is_head = head == g;
    // Convert must come first. With DEG -1 and KIND -20 it works in radians and leaves spherical
    // angles in radians, which the next line scales: 1.5708 becomes 90. Scaling first would hand
    // Convert degrees to be taken as radians.
    Convert(g, a.Mag, a.Vek);
    if (a.Vek < 0) To_Degrees(g, is_head, a.Mag, kDegrees);
  }
  // DEG and KIND are normalised only once the whole phase is read. Doing it atom by atom would
  // show the members a head with KIND 0 instead of -10, and their coordinates would stay
  // unconverted.
  for (int j = 1; j <= ph.Nat; ++j) {
    Atom_Record& a = Atom(off + j);
    a.Vek = std::abs(a.Vek);
    a.Mag = Kind_After(a.Mag);
  }
  return true;
}

void Write_Rigid_Body_Atoms(Pcr_Text& out, int iph, int off, int& sash_written) {
  const Phase_Record& ph = Ph(iph);
  // One atom whose P6 rounds to 4 or -4 is enough to change the heading; it affects no number
  // written.
  bool zmatrix = false;
  for (int j = 1; j <= ph.Nat; ++j)
    zmatrix = zmatrix || std::abs(std::lround(AP().V(off + j, atom_slot::Rigid_P6))) == 4;
  out.Line("!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  out.Line(zmatrix ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                   : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  const std::array<float, 5> f = Value_Factors(iph);
  // A reference to the phase's flag, so that clearing it at the end of this function is seen by
  // the next conversion to radians.
  bool& radians = Atom_Section_Data().Rigid_Radians[static_cast<std::size_t>(iph - 1)];
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    out.Owner(Of_Atom(a.Label, iph));
    const std::string padded = ftext::Fixed(a.Label, 8);
    const bool free = Is_Unnumbered_Label(padded), is_head = !free && Is_First_Numbered_Label(padded);
    const int deg = a.Vek, kind = a.Mag;
    // Angles that the run set-up turned into radians go back to degrees.
    if (deg > 0 && radians && !free) {
      // This changes the model itself, not just the printed text: after writing, the values are in
      // degrees. The limits call is repeated for each such atom, but the first one clears the
      // marks and the later ones find nothing to do.
      To_Degrees(g, is_head, kind, kDegrees);
      Convert_Angle_Limits(iph, true);
    }
    auto V = [g](int s) { return AP().V(g, s); };
    auto C = [g](int s) { return AP().C(g, s); };
    const std::string label = ftext::Fixed(a.Label, 6), typ = ftext::Fixed(a.Type, 4),
                      comment = ftext::Trimmed(a.Comment);
    if (free) {
      out.Put("(A,1X,A,2X,5F9.5,20X,4I3,2X,A,/,13X,5F9.2)", label, typ, V(1) * f[0], V(2) * f[1], V(3) * f[2], V(4) * f[3],
              V(5) * f[4], a.N_t, 0, 0, a.Spc, comment, C(1), C(2), C(3), C(4), C(5));
      if (a.N_t == 2) Write_Slots(out, g, atom_slot::Beta, 6, "(4X,6F9.5,/,4X,6F9.2)");
      if (Form_Factor_Kind(a.N_t)) {
        out.Line("! Form-factor refinable parameters");
        Write_Slots(out, g, atom_slot::Form_Factor, 7, "(7F10.4,/,7F10.2)");
        Write_Slots(out, g, atom_slot::Form_Factor + 7, 7, "(7F10.4,/,7F10.2)");
        if (typ == "SASH") Write_Sash(out, iph, sash_written);
        if (a.N_t == 5)
          Write_Slots(out, g, atom_slot::Beta, 6, "(4X,5F9.5,F10.5,A,/,4X,5F9.2,F10.2)", " <- Betas 11,22,33,12,13,21");
      }
      continue;
    }
    if (is_head) {
      const char* fmt = "(a,1x,a,2x,8f9.5,i3,2x,a/13x,8f9.2/4x,8f9.5,2i6/ 4x,7f9.2)";
      // Degrees are printed with three decimals in the same width of nine: -180.00000 needs ten
      // characters and would overflow F9.5, while -180.000 fits. The kind decides which internal
      // coordinates are angles: none for 1, the second for 2, the second and third otherwise.
      if (deg > 0) {
        if (kind == 1)
          fmt = "(A,1X,A,2X,6F9.5,2F9.3,I3,2X,A,/,13X,8F9.2,/,4X,6F9.5,2F9.3,2I6,/,4X,7F9.2)";
        else if (kind == 2)
          fmt = "(A,1X,A,2X,6F9.5,2F9.3,I3,2X,A,/,13X,8F9.2,/,4X,F9.5,F9.3,4F9.5,2F9.3,2I6,/,4X,7F9.2)";
        else
          fmt = "(A,1X,A,2X,6F9.5,2F9.3,I3,2X,A,/,13X,8F9.2,/,4X,F9.5,2F9.3,3F9.5,2F9.3,2I6,/,4X,7F9.2)";
      }
      out.Put(fmt, label, typ, V(1), V(2), V(3), V(4), V(5), V(6), V(7), V(8), a.Spc, comment, C(1), C(2), C(3), C(4),
              C(5), C(6), C(7), C(8), V(9), V(10), V(11), V(12) * f[0], V(13) * f[1], V(14) * f[2], V(15) * f[3],
              V(16) * f[4], deg, kind, C(9), C(10), C(11), C(12), C(13), C(14), C(15));
      continue;
    }
    // Slots 6 to 8 of a member are written as whole numbers, where a head has P6, THETA and PHI as
    // reals.
    out.Put("(A,1X,A,2X,5F9.5,8X,3I4,7X,I3,2X,A)", label, typ, V(1), V(2), V(3), V(4), V(5),
            static_cast<int>(std::lround(V(6))), static_cast<int>(std::lround(V(7))), static_cast<int>(std::lround(V(8))),
            a.Spc, comment);
    const char* fmt = "(13X,5F9.2,/,4X,F9.5,2F9.3,/,4X,3F9.2)";
    // Cartesian coordinates and angles in radians keep five decimals.
    if (kind == 1 || deg <= 0)
      fmt = "(13X,5F9.2,/,4X,3F9.5,/,4X,3F9.2)";
    else if (kind == 2)
      fmt = "(13X,5F9.2,/,4X,F9.5,F9.3,F9.5,/,4X,3F9.2)";
    out.Put(fmt, C(1), C(2), C(3), C(4), C(5), V(9), V(10), V(11), C(9), C(10), C(11));
  }
  // Cleared only after the last atom, because each atom tests the flag before it is scaled back;
  // clearing it in the loop would leave later atoms in radians.
  radians = false;
}

}  // namespace atoms

void Rigid_Body_Angles_To_Radians(int iph) {
  using namespace atoms;
  bool& radians = Atom_Section_Data().Rigid_Radians[static_cast<std::size_t>(iph - 1)];
  // Stops a second scaling: 90 degrees is 1.5708 radians, and dividing again would give 0.0274.
  if (radians) return;
  const int off = Pcr_Model_State().Atom_Offset(iph);
  for (int j = 1; j <= Ph(iph).Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    const std::string padded = ftext::Fixed(a.Label, 8);
    // Angles given in radians (DEG 0) need no change, and free atoms have none.
    if (a.Vek > 0 && !Is_Unnumbered_Label(padded)) {
      To_Degrees(g, Is_First_Numbered_Label(padded), a.Mag, 1.0 / kDegrees);
    }
  }
  // Restricted to this phase, since the angles of other phases may still be in degrees.
  Convert_Angle_Limits(iph, false);
  radians = true;
}

}  // namespace rivano
