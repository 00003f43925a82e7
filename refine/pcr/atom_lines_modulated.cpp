// The atom lines of modulated phases (Jbt 15 and -15): an average atom with its optional
// betas, form factor or moment, and its modulation lines, each tied to a propagation
// vector.
#include <cmath>
#include <cstdlib>

#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/atom_lines_internal.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/phase_commands.h"

namespace rivano::atoms {
namespace {

// Vectors of a phase with their opposites.
constexpr int kMaxVectorNumber = 2 * gemlat::Max_Mag_Kvec;

// Decides for reader and writer alike whether a moment block is present, so both must keep using
// it. Types 1 and 3 have one, as does a negative type such as -4; types 0, 2, 4 and 5 have none.
bool Has_Moment(int nt) { return nt != 0 && nt != 2 && nt != 4 && nt != 5; }

// The list grows on demand: setting flag 3 in a list of length 1 makes it four long, with the new
// entries 1 and 2 at 0. A negative k is ignored. The list may therefore be shorter than the number
// of vectors, and an index past its end means not used.
void Set_Flag(std::vector<int>& flags, int k) {
  if (k < 0) return;
  if (static_cast<int>(flags.size()) <= k) flags.resize(static_cast<std::size_t>(k) + 1, 0);
  flags[static_cast<std::size_t>(k)] = 1;
}

}  // namespace

// The order of blocks per atom is fixed: values, codes, then the betas, form factor or moment that
// N_type asks for, then Nki modulation lines with their codes. Write_Modulated_Atoms must put out
// the same blocks in the same order, or the file cannot be read back.
bool Read_Modulated_Atoms(int iph, int off) {
  const Phase_Record& ph = Ph(iph);
  const int layer_axis = Commands_Of(iph).Layer_Axis;
  Atom_Section_State& st = Atom_Section_Data();
  auto& modulated = st.Modulation_Vector[static_cast<std::size_t>(iph - 1)];
  // Cleared first so that a second reading of the phase does not keep flags from the one before.
  modulated.clear();
  Set_Flag(modulated, 0);
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    Atom_Record& a = Atom(g);
    std::string label(4, ' '), typ(4, ' '), line;
    fortio::Targets t(fortio::Chars{label, 4}, fortio::Chars{typ, 4}, a.Mag, a.Vek, AP().V(g, atom_slot::X),
                      AP().V(g, atom_slot::Y), AP().V(g, atom_slot::Z), AP().V(g, atom_slot::Biso),
                      AP().V(g, atom_slot::Occ), a.N_t, a.Nki);
    if (!Read_Data_Line(Atom_Number_Line("Atom Typ Mag Vek X Y Z Biso Occ N_type Nki", iph, j), "44iifffffii", t, &line)) {
      Atom_Lines_Ended(iph, ph.Nat, j, line);
      return false;
    }
    if (!Take_Atom_Line(a, iph, label, typ, line)) return false;
    // Vek stays as read here, but as an index it must name a vector the model can hold.
    if (a.Vek < 0 || a.Vek > kMaxVectorNumber) {
      Reject_Count("Propagation vector (Vek) of atom " + a.Label + ":", a.Vek, 0, kMaxVectorNumber);
      return false;
    }
    // Nki must be checked before the loop below, which uses it unchecked to index Dep, Dvek and
    // the parameter slots.
    if (a.Nki < 0 || a.Nki > kMaxModulationLines) {
      Reject_Count("Number of modulation lines (Nki) of atom " + a.Label + ":", a.Nki, 0, kMaxModulationLines);
      return false;
    }
    Value_Warnings(g, layer_axis, 0.0f);
    std::array<float, 5> c{};
    if (!Read_Data(Atom_Line("Code(X) Code(Y) Code(Z) Code(Biso) Code(Occ)", g), "fffff", c)) return false;
    for (int s = atom_slot::X; s <= atom_slot::Occ; ++s) AP().C(g, s) = c[static_cast<std::size_t>(s - atom_slot::X)];
    Mark_Used_Vector(iph, a);
    const int nt = a.N_t;
    // Type 2 has betas alone, type 4 two form-factor lines of seven slots, and type 5 those two
    // lines followed by betas.
    if (nt == 2 && !Read_Betas(g)) return false;
    if (nt == 4 || nt == 5) {
      if (!Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor), g, atom_slot::Form_Factor, 7) ||
          !Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor + 7), g, atom_slot::Form_Factor + 7, 7))
        return false;
      if (nt == 5 && !Read_Betas(g)) return false;
    }
    if (Has_Moment(nt)) {
      if (!Read_Slots(Atom_Line("M1 M2 M3 M4 M5 M6 MagPh", g), g, atom_slot::Moment, 7)) return false;
      Moment_Warning(g);
    }
    // A magnetic and anisotropic atom: its betas follow its moment, as in the other layouts.
    if (nt == 3 && !Read_Betas(g)) return false;
    for (int i = 1; i <= a.Nki; ++i) {
      const int first = 12 + 7 * (i - 1) + 7;
      std::array<float, 7> v{}, cc{};
      // References into the atom record, so the read below stores Dep and Dvek directly, while the
      // terms pass through buffers.
      int& dep = a.Dep[static_cast<std::size_t>(i - 1)];
      int& dvek = a.Dvek[static_cast<std::size_t>(i - 1)];
      const Pcr_Fields terms = Atom_Line(Numbered_Names("Term", 1, 7) + " Dep Dvek", g);
      // The owner text gains the number of the modulation line, so that a message can tell apart
      // the lines of one atom.
      Pcr_Fields term_owner = terms;
      term_owner.owner = "of modulation line " + std::to_string(i) + " " + terms.owner;
      if (!Read_Data(term_owner, "fffffffii", v, dep, dvek) ||
          !Read_Data({Codes_Of({Numbered_Names("Term", 1, 7), ""}).names, term_owner.owner}, "fffffff", cc))
        return false;
      for (int k = 0; k < 7; ++k) {
        AP().V(g, first + k) = v[static_cast<std::size_t>(k)];
        AP().C(g, first + k) = cc[static_cast<std::size_t>(k)];
      }
      // The range test has to precede Set_Flag, which would otherwise resize the list to whatever
      // number the file gave. The upper limit counts each vector and its opposite.
      if (dvek < 0 || dvek > kMaxVectorNumber) {
        Reject_Count("Propagation vector (Dvek) of a modulation line of atom " + a.Label + ":", dvek, 0, kMaxVectorNumber);
        return false;
      }
      // A line with Dep 0 does not mark its vector; vector 0 was marked before the loop.
      if (dep != 0) Set_Flag(modulated, dvek);
    }
  }
  return true;
}

// Mirrors the reader's block order, with the same N_type tests. The headings start with "!" and
// depend on Jbt alone: polar names for -15, Cartesian ones otherwise.
void Write_Modulated_Atoms(Pcr_Text& out, int iph, int off) {
  const Phase_Record& ph = Ph(iph);
  out.Line("!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki");
  out.Line("!Line below:Codes");
  if (ph.Jbt == -15) {
    out.Line("!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  Dep  Dvek");
    out.Line("!Line below:Codes");
  } else {
    out.Line("!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek");
    out.Line("!Line below:Codes ");
  }
  out.Line("!      beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
  const std::array<float, 5> f = Value_Factors(iph);
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    out.Owner(Of_Atom(a.Label, iph));
    // Vek goes out as stored, even in a phase without vectors, where the other two layouts write
    // 0. Coordinates, Biso and Occ are multiplied by the phase's factors on the way out.
    out.Put("(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)", ftext::Fixed(a.Label, 4), ftext::Fixed(a.Type, 4), a.Mag, a.Vek,
            AP().V(g, atom_slot::X) * f[0], AP().V(g, atom_slot::Y) * f[1], AP().V(g, atom_slot::Z) * f[2],
            AP().V(g, atom_slot::Biso) * f[3], AP().V(g, atom_slot::Occ) * f[4], a.N_t, a.Nki,
            ftext::Trimmed(a.Comment));
    // Codes take no factor; they are written as they are held, to two decimals.
    out.Put("(22X,5F10.2)", AP().C(g, atom_slot::X), AP().C(g, atom_slot::Y), AP().C(g, atom_slot::Z),
            AP().C(g, atom_slot::Biso), AP().C(g, atom_slot::Occ));
    const int nt = a.N_t;
    // Every block the reader takes is written, the form factor of N_type 4 and 5 and the
    // modulation lines after it included.
    if (nt == 2) Write_Slots(out, g, atom_slot::Beta, 6, "(6F10.5,A,/,6F10.2)", " <-Betas");
    // Fourteen slots in two value lines, each followed by its codes, matching the two Read_Slots
    // calls of the reader.
    if (nt == 4 || nt == 5) {
      Write_Slots(out, g, atom_slot::Form_Factor, 7, "(7F10.5,A,/,7F10.2)", " <-FormFactor");
      Write_Slots(out, g, atom_slot::Form_Factor + 7, 7, "(7F10.5,/,7F10.2)");
      if (nt == 5) Write_Slots(out, g, atom_slot::Beta, 6, "(6F10.5,A,/,6F10.2)", " <-Betas");
    }
    if (Has_Moment(nt)) Write_Slots(out, g, atom_slot::Moment, 7, "(7F10.5,A,/,7F10.2)", " <-MagPar");
    if (nt == 3) Write_Slots(out, g, atom_slot::Beta, 6, "(6F10.5,A,/,6F10.2)", " <-Betas");
    for (int i = 1; i <= a.Nki; ++i) {
      const int first = 12 + 7 * (i - 1) + 7;
      std::vector<float> v, c;
      for (int s = first; s < first + 7; ++s) {
        v.push_back(AP().V(g, s));
        c.push_back(AP().C(g, s));
      }
      // Dep and Dvek stand on the value line, after the seven terms; the codes line below has
      // seven numbers and nothing for these two.
      out.Put("(7F10.5,2I5,A)", v, a.Dep[static_cast<std::size_t>(i - 1)], a.Dvek[static_cast<std::size_t>(i - 1)], " <-DepPar");
      out.Put("(7F10.2)", c);
    }
  }
}

}  // namespace rivano::atoms
