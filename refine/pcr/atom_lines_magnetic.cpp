// The magnetic layout of the atom lines: four lines per atom, with the moment parameters
// whose meaning the phase's Jbt, Isy and Hel choose.
#include <cmath>
#include <cstdlib>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/atom_lines_internal.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/phase_commands.h"

namespace rivano::atoms {
namespace {

// Slots of the seven numbers on an atom's third and fourth lines, in file order. Reader and writer
// both go through this table, so the number read at position k is written back at position k. It
// may not hold more than seven slots, the size of the reader's buffers.
constexpr const auto& kSecondLine = atom_slot::Magnetic_Second_Line;

// The writer prints these two lines and the reader takes its field names from them, so rewording a
// column also renames the field.
struct Heading {
  const char* first;
  const char* second;
};

// The tests run from special to general: Jbt 1 with Isy -2 gets C1 to C9, and Jbt 1 with another
// Isy gets Rx to Iz. A Jbt other than 1 and -1 falls through to the last heading.
Heading Magnetic_Heading(const Phase_Record& ph) {
  if (ph.Jbt == 1 && ph.Isy == -2)
    return {"!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      C1      C2      C3",
            "!     C4     C5     C6      C7      C8      C9      MagPh"};
  if (ph.Jbt == 1)
    return {"!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz",
            "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh"};
  if (ph.Jbt == -1 && ph.Hel == 2)
    return {"!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Mr       Mi     Chi",
            "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh"};
  if (ph.Jbt == -1)
    return {"!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rm      Rphi  Rtheta",
            "!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh"};
  return {"!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Mom     Phic   Phase",
          "!   Phi & Theta  of Cone-axis + unused params"};
}

}  // namespace

// Reads values, codes, second values and second codes for atom j and stores them at atom off + j.
// The first failure ends the reading, with the earlier atoms already stored.
bool Read_Magnetic_Atoms(int iph, int off) {
  Phase_Record& ph = Ph(iph);
  const int layer_axis = Commands_Of(iph).Layer_Axis;
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    Atom_Record& a = Atom(g);
    std::string label(6, ' '), typ(4, ' '), line;
    std::array<float, 8> v{}, c{};
    std::array<float, 7> v2{}, c2{};
    fortio::Targets t(fortio::Chars{label, 6}, fortio::Chars{typ, 4}, a.Mag, a.Vek, v);
    const Heading h = Magnetic_Heading(ph);
    const std::string first = Heading_Names(h.first), second = Heading_Names(h.second);
    if (!Read_Data_Line(Atom_Number_Line(first, iph, j), "64iiffffffff", t, &line)) {
      Atom_Lines_Ended(iph, ph.Nat, j, line);
      return false;
    }
    a.Label = ftext::Trimmed(label);
    a.Type = ftext::Trimmed(typ);
    if (!Label_And_Type(a, iph)) return false;
    // This layout has no N_type column, so the type is set here instead of read.
    a.N_t = 1;
    a.Comment = Comment_Of(line);
    if (!Check_Vector(ph, a, true)) return false;
    // A codes line carries no label, type, Mag or Vek, so its names start at the fifth, X.
    if (!Read_Data(Codes_Of(Atom_Line(Names_From(first, 5), g)), "ffffffff", c) ||
        !Read_Data(Atom_Line(second, g), "fffffff", v2) || !Read_Data(Codes_Of(Atom_Line(second, g)), "fffffff", c2))
      return false;
    // Relies on X, Y, Z, Biso, Occ and the first three moment slots being consecutive: v[0] is X
    // and v[5] the first moment slot.
    for (int s = atom_slot::X; s <= atom_slot::Moment + 2; ++s) {
      AP().V(g, s) = v[static_cast<std::size_t>(s - atom_slot::X)];
      AP().C(g, s) = c[static_cast<std::size_t>(s - atom_slot::X)];
    }
    for (std::size_t k = 0; k < kSecondLine.size(); ++k) {
      AP().V(g, kSecondLine[k]) = v2[k];
      AP().C(g, kSecondLine[k]) = c2[k];
    }
    Mark_Used_Vector(iph, a);
    // The stacking axis of a layered phase is skipped because its coordinate is a length on the
    // file, not a fraction.
    Value_Warnings(g, layer_axis, -1.0f);
    // With other Jbt values these slots also hold phases and angles, to which a limit in muB does
    // not apply.
    if (ph.Jbt == 1) Moment_Warning(g);
    for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s)
      if (std::fabs(AP().V(g, s)) > 0.5f)
        Atom_Warning(" Warning!!, Some anisotropic Beta of atom ", a.Label, " exceeds 0.5!");
  }
  return true;
}

void Write_Magnetic_Atoms(Pcr_Text& out, int iph, int off) {
  const Phase_Record& ph = Ph(iph);
  const Heading h = Magnetic_Heading(ph);
  out.Line(h.first);
  out.Line(h.second);
  const std::array<float, 5> f = Value_Factors(iph);
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    out.Owner(Of_Atom(a.Label, iph));
    // Gathered in table order, which is the order the reader expects. The factors of f apply to
    // the coordinates, Biso and Occ; moments and codes go out as stored.
    std::vector<float> v2, c2;
    for (int s : kSecondLine) {
      v2.push_back(AP().V(g, s));
      c2.push_back(AP().C(g, s));
    }
    // A blank before each coordinate: a negative fraction fills its eight columns and would
    // run into the number before it.
    out.Put("(a,1x,a,i3,1x,i2,4(1x,f8.5),f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,6f8.2,f9.2)",
            ftext::Fixed(a.Label, 6), ftext::Fixed(a.Type, 4), a.Mag, ph.Nvk == 0 ? 0 : a.Vek,
            AP().V(g, atom_slot::X) * f[0], AP().V(g, atom_slot::Y) * f[1], AP().V(g, atom_slot::Z) * f[2],
            AP().V(g, atom_slot::Biso) * f[3], AP().V(g, atom_slot::Occ) * f[4], AP().V(g, atom_slot::Moment),
            AP().V(g, atom_slot::Moment + 1), AP().V(g, atom_slot::Moment + 2), ftext::Trimmed(a.Comment),
            AP().C(g, atom_slot::X), AP().C(g, atom_slot::Y), AP().C(g, atom_slot::Z), AP().C(g, atom_slot::Biso),
            AP().C(g, atom_slot::Occ), AP().C(g, atom_slot::Moment), AP().C(g, atom_slot::Moment + 1),
            AP().C(g, atom_slot::Moment + 2), v2, c2);
  }
}

}  // namespace rivano::atoms
