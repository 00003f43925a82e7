/*
 * Writes the atom table of one phase and, while going through the atoms, stores what depends on
 * their sites. Write_Atom_Table asks Atom_Table_Of_Phase for the kind, zeroes the normalised
 * occupations and hands over to one table writer, which calls Store_Site_Multiplicity for each
 * atom before writing its row. The magnetic rows also mark the propagation vectors in use, and the
 * rigid-body table ends by converting angles to radians, so a call changes shared state as well as
 * the listing. Phases p and atoms g count from 1 over the run, j counts within the phase, and g is
 * the phase's offset plus j.
 */
#include "refine/run/atom_tables.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/symmetry/site_symmetry.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/atom_extra_lines.h"
#include "refine/model/atom_sites.h"
#include "refine/run/site_symmetry_report.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

void Line(const std::string& text) { units::Write_Record(kListing, text); }

// These accessors turn numbers that count from 1 into vector indices and return references into
// the shared model. They check no range, so 0 must not be passed.
Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
Atom_Record& Atom(int g) { return Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)]; }
Atom_Parameter_Array& AP() { return Pcr_Model_State().Atom_Parameters; }

// Slots first to last, both included, joined without separators; the format's width alone keeps
// the columns apart.
std::string Values(int g, int first, int last, const char* fmt = "(F10.5)") {
  std::string s;
  for (int k = first; k <= last; ++k) s += fortio::Format(fmt, AP().V(g, k));
  return s;
}
std::string Codes(int g, int first, int last) {
  std::string s = "Codes: ";
  for (int k = first; k <= last; ++k) s += fortio::Format("(F10.2)", AP().C(g, k));
  return s;
}
// The label takes six characters, the gap two and the type four, so the numbers after it start at
// the same column for every atom.
std::string Label_Type(const Atom_Record& a) { return ftext::Fixed(a.Label, 6) + "  " + ftext::Fixed(a.Type, 4); }

// The propagation vector an atom of phase p points at is marked as used by the phase. A
// number outside the phase's vectors would reach past them: the run stops with a message.
void Mark_Vector(int p, const Atom_Record& a) {
  // An atom with Mag 0 is not checked, whatever its vector number.
  if (a.Mag == 0) return;
  const Phase_Record& ph = Ph(p);
  // With Minus_K 'Y' the numbers run over twice the stored vectors: Nvk = 2 allows 1 to 4.
  const int max_vek = ph.Minus_K == 'Y' ? 2 * ph.Nvk : ph.Nvk;
  // Zero stands for the first vector. The lower bound of 1 on the limit below lets this pass even
  // in a phase that has no vectors.
  const int vek = a.Vek == 0 ? 1 : a.Vek;
  if (vek < 1 || vek > std::max(max_vek, 1)) {
    Write_Stop_Detail(fortio::Format("(A,A,A,I6,A,I3)", " Propagation vector of atom ", std::string(ftext::Trim(a.Label)),
                                     ":", a.Vek, " outside 1 ..", std::max(max_vek, 1)));
    Show_Stop_Warning_Box(" Illegal propagation vector number of a magnetic atom ", true);
    // The flag below must not be touched with this number, even if control comes back from the
    // box.
    return;
  }
  auto& used = Atom_Section_Data().Used_Vector[static_cast<std::size_t>(p - 1)];
  // The list grows only as far as the highest vector met, so a reader must check its size. From
  // empty, vector 3 gives 0, 0, 1.
  if (static_cast<int>(used.size()) < vek) used.resize(static_cast<std::size_t>(vek), 0);
  used[static_cast<std::size_t>(vek - 1)] = 1;
}

void Initial_Parameters_Line() { Line(" => Initial parameters ==>"); }

enum class Magnetic_Header { Cart, Basis, Sph, Helix, Cone, None };

// The headings name the columns in the order Magnetic_Rows prints them, so the two must be changed
// together. None writes nothing, and the rows then follow without a heading.
void Write_Magnetic_Header(Magnetic_Header h) {
  switch (h) {
    case Magnetic_Header::Cart:
      Initial_Parameters_Line();
      Line(" Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr");
      Line("                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase");
      break;
    case Magnetic_Header::Basis:
      Line(" => Initial parameters (Ci-> Coefficients of basis vectors) ==>");
      Line(" Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ");
      Line("                              C4        C5        C6        C7        C8       C9     MagPhase");
      break;
    case Magnetic_Header::Sph:
      Initial_Parameters_Line();
      Line(" Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr");
      Line("                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase");
      break;
    case Magnetic_Header::Helix:
      Initial_Parameters_Line();
      Line(" Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi");
      Line("                            Phi       Theta    unused       b11       b22      b33    Mag-Phase");
      break;
    case Magnetic_Header::Cone:
      Initial_Parameters_Line();
      Line(" Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ");
      Line("                            THETA       PHI       P11       P13       P14       P15       P12");
      break;
    case Magnetic_Header::None:
      break;
  }
}

void Magnetic_Rows(int p) {
  const Phase_Record& ph = Ph(p);
  const int off = Pcr_Model_State().Atom_Offset(p);
  // All three prefixes are seven characters long, which keeps the second line's columns in place
  // whichever is chosen.
  const char* prefix = " Imm-> ";
  if (std::abs(ph.Jbt) == 5)
    prefix = "P9-15->";
  else if (ph.Isy == -2 || ph.Hel == 2)
    prefix = "       ";
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    // Only the multiplicity is stored here; the normalised occupations keep the zeros set by
    // Write_Atom_Table.
    Store_Site_Multiplicity(p, g, j, false);
    Line(Label_Type(a) + fortio::Format("(2I4)", a.Mag, a.Vek) + Values(g, 1, 8));
    Line(Codes(g, 1, 8));
    // Slot 12, the magnetic phase, is printed last, after slots 13 to 15, to stand under its
    // heading. The codes below repeat the same order.
    const std::string second = Values(g, 9, 11) + Values(g, 13, 15) + Values(g, 12, 12);
    std::string codes = "Codes: ";
    for (int s : {9, 10, 11, 13, 14, 15, 12}) codes += fortio::Format("(F10.2)", AP().C(g, s));
    Line(std::string(prefix) + "               " + second);
    Line(codes);
    // Done after the atom's lines are written, so a stop over a bad vector number leaves the
    // offending atom as the last one in the table.
    Mark_Vector(p, a);
  }
}

void Nuclear_Magnetic_Table(int p) {
  const Phase_Record& ph = Ph(p);
  const int off = Pcr_Model_State().Atom_Offset(p);
  Initial_Parameters_Line();
  Line(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult");
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    const int mult = Store_Site_Multiplicity(p, g, j, true);
    if (Pcr_Model_State().Head.Sym == 1) Write_Atom_Site_Symmetry(p, g);
    Line(Label_Type(a) + fortio::Format("(2I5)", a.Mag, a.Vek) + Values(g, 1, 5) +
         fortio::Format("(3I5)", a.N_t, a.Spc, mult));
    Line(Codes(g, 1, 5));
    Write_Atom_Extra_Lines(g, Atom_Table_Model::Nuclear_Magnetic);
  }
}

void Modulated_Table(int p) {
  const Phase_Record& ph = Ph(p);
  const int off = Pcr_Model_State().Atom_Offset(p);
  Initial_Parameters_Line();
  Line(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult ");
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    const int mult = Store_Site_Multiplicity(p, g, j, true);
    // The integers after the occupation are N_t, the number of displacement waves and the
    // multiplicity; the middle one governs how many "depla: " lines follow.
    Line(Label_Type(a) + fortio::Format("(2I5)", a.Mag, a.Vek) + Values(g, 1, 5) +
         fortio::Format("(3I5)", a.N_t, a.Nki, mult));
    Line(Codes(g, 1, 5));
    Write_Atom_Extra_Lines(g, Atom_Table_Model::Modulated);
    Write_Displacement_Waves(g);
  }
}

// The limit lines whose limits are held in radians (marked in VL_Ch).
std::vector<bool> Limits_In_Radians() {
  std::vector<bool> out;
  const Pcr_Model& m = Pcr_Model_State();
  auto& par = Dims().Arrays.Refinable_Parameters;
  const int maxp = Dims().Dimension_Limits.MaxPARAM;
  // An empty result means there are no limits to compare, and the caller's loop then does nothing.
  if (m.Head.Nre <= 0 || !par.ILI.Allocated() || !par.VL_Ch.Allocated()) return out;
  for (int l = 1; l <= std::min(m.Head.Nre, maxp); ++l) {
    const int n = par.ILI(l);
    // A limit line whose parameter number is out of range still gets an entry, false, so that
    // entry k always belongs to limit line k + 1.
    out.push_back(n >= 1 && n <= maxp && Is_True(par.VL_Ch(n)));
  }
  return out;
}

void Rigid_Body_Table(int p) {
  const Phase_Record& ph = Ph(p);
  const int off = Pcr_Model_State().Atom_Offset(p);
  Initial_Parameters_Line();
  Line(" => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
  Line("    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
  Line("    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR");
  Line("     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY");
  Line(" Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult ");
  Line("                               P9       P10       P11       P12       P13       P14       P15       P16");
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    const int mult = Store_Site_Multiplicity(p, g, j, true);
    const std::string values =
        a.Vek != 0 ? Values(g, 1, 6) + Values(g, 7, 8, "(F10.4)") : Values(g, 1, 8);
    Line(Label_Type(a) + "        " + values + fortio::Format("(2I6)", a.Spc, mult));
    Line(Codes(g, 1, 8));
    Line(" P9--> " + Values(g, 9, 16));
    // The codes stop at P15, since P16 is an indicator or connectivity and not a refined
    // parameter.
    Line(Codes(g, 9, 15));
  }
  // The group angles go to radians once per phase, the limits of the angle parameters with
  // them, and the listing says so.
  bool any_group = false;
  // The conversion waits until all rows are written, so the table shows the angles as they stood
  // on entry. A phase in which no atom has Vek of 1 or more skips it.
  for (int j = 1; j <= ph.Nat; ++j) any_group = any_group || Atom(off + j).Vek >= 1;
  if (!any_group) return;
  // This copy has to be taken before the conversion, because comparing the flags before and after
  // is how the newly converted limits are found.
  const std::vector<bool> before = Limits_In_Radians();
  Rigid_Body_Angles_To_Radians(p);
  const std::vector<bool> after = Limits_In_Radians();
  auto& par = Dims().Arrays.Refinable_Parameters;
  for (std::size_t k = 0; k < after.size() && k < before.size(); ++k) {
    if (before[k] || !after[k]) continue;
    // A true flag implies that n lies within the parameter arrays. The limits are indexed by
    // parameter n, but the step by limit line l.
    const int l = static_cast<int>(k) + 1, n = par.ILI(l);
    Line("WARNING! (Angular parameters changed internally to radians: ");
    Line(fortio::Format("(A,A,3G14.6)", "Limits and step for Simulated Annealing: ",
                        std::string(ftext::Trim(par.NAMPAR(n).View())), par.VLIM1(n), par.VLIM2(n), par.DVX(l)));
  }
}

}  // namespace

// Finds how many equivalent positions the site of atom g has in the phase's space group, and
// returns 1 when the group has no multiplicity. The result is stored by run-wide number g, the
// normalised occupation by the number j within the phase, so the latter holds one phase at a time.
int Store_Site_Multiplicity(int p, int g, int j, bool occupation) {
  const Phase_Record& ph = Ph(p);
  Atom_Site_State& s = Atom_Site_Data();
  const gemlat::Vec3f x{AP().V(g, atom_slot::X), AP().V(g, atom_slot::Y), AP().V(g, atom_slot::Z)};
  const int mult = ph.Space_Group.Multiplicity > 0 ? gemlat::Get_Site_Multiplicity(x, ph.Space_Group) : 1;
  if (g >= 1 && g <= lim::NATS) s.Mult[static_cast<std::size_t>(g - 1)] = mult;
  if (occupation && j >= 1) {
    if (static_cast<int>(s.Normalised_Occupation.size()) < j) s.Normalised_Occupation.resize(static_cast<std::size_t>(j), 0.0f);
    const int gm = ph.Space_Group.Multiplicity;
    const float site = gm > 0 ? static_cast<float>(mult) / static_cast<float>(gm) : 1.0f;
    // The occupation is divided by the site's share of the general position, so a full site gives
    // 1. With a general multiplicity of 8, a site of 4 and an occupation of 0.5, the share is 0.5
    // and the result 1.0. Without a space group the share is 1 and the occupation is kept.
    s.Normalised_Occupation[static_cast<std::size_t>(j - 1)] = site > 0.0f ? AP().V(g, atom_slot::Occ) / site : 0.0f;
  }
  return mult;
}

// One state for the whole run, created on first use; callers get a reference and change it in
// place.
Atom_Site_State& Atom_Site_Data() {
  static Atom_Site_State state;
  return state;
}

Atom_Table_Kind Atom_Table_Of_Phase(int p) {
  const Phase_Record& ph = Ph(p);
  const int jbt = ph.Jbt, ajbt = std::abs(jbt);
  // The order of the tests decides. A phase with Jbt 4 and Isy 2 gets the default table, as Isy is
  // tested before the rigid-body case, and |Jbt| 2 reaches the default only if it has atoms.
  // Whatever no test claims, such as 1, -1 or 5, is magnetic.
  if (ajbt == 3 || (ajbt == 2 && ph.Nat == 0)) return Atom_Table_Kind::None;
  if (jbt == 0 || ajbt == 2 || ajbt == 6 || ph.Isy == 2) return Atom_Table_Kind::Default;
  if (ajbt == 4) return Atom_Table_Kind::Rigid_Body;
  if (ajbt == 10) return Atom_Table_Kind::Nuclear_Magnetic;
  if (ajbt == 15) return Atom_Table_Kind::Modulated;
  return Atom_Table_Kind::Magnetic;
}

void Write_Atom_Table(int p) {
  const Phase_Record& ph = Ph(p);
  const Atom_Table_Kind kind = Atom_Table_Of_Phase(p);
  // Runs before the kind is looked at, so a phase without a table here does not inherit the
  // previous phase's values. The lower bound of 0 keeps a negative atom count from becoming a huge
  // size.
  Atom_Site_Data().Normalised_Occupation.assign(static_cast<std::size_t>(std::max(ph.Nat, 0)), 0.0f);
  switch (kind) {
    case Atom_Table_Kind::None:
    case Atom_Table_Kind::Default:
      // This leaves the function, so the multiple-cell lines are not written from here for these
      // two kinds.
      return;
    case Atom_Table_Kind::Rigid_Body:
      Rigid_Body_Table(p);
      break;
    case Atom_Table_Kind::Nuclear_Magnetic:
      Nuclear_Magnetic_Table(p);
      break;
    case Atom_Table_Kind::Modulated:
      Modulated_Table(p);
      break;
    case Atom_Table_Kind::Magnetic: {
      // The heading depends on the sign of Jbt as well: 1 gives Cartesian or basis-vector columns,
      // -1 spherical or helix ones, and 5 or -5 the cone model.
      Magnetic_Header h = Magnetic_Header::None;
      if (ph.Jbt == 1)
        h = ph.Isy == -2 ? Magnetic_Header::Basis : Magnetic_Header::Cart;
      else if (ph.Jbt == -1)
        h = ph.Hel == 2 ? Magnetic_Header::Helix : Magnetic_Header::Sph;
      else if (std::abs(ph.Jbt) == 5)
        h = Magnetic_Header::Cone;
      Write_Magnetic_Header(h);
      Magnetic_Rows(p);
      break;
    }
  }
  Write_Multiple_Cell_Transformation(p);
}

void Write_Multiple_Cell_Transformation(int p) {
  const Phase_Record& ph = Ph(p);
  if (std::abs(ph.Jdi) != 2) return;
  const Cell_Transformation& t = Atom_Section_Data().Transform[static_cast<std::size_t>(p - 1)];
  Line(" => Transformation Matrix for Multiple Cell coordinate calculations: ");
  // Only the stated convention differs between 2 and -2; the numbers below are printed as stored,
  // without transposing.
  if (ph.Jdi == 2)
    Line("    International Tables convention :   (a',b',c') = (a, b, c) . M ");
  else
    Line("    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
  for (int i = 0; i < 3; ++i) {
    const auto& r = t.M[static_cast<std::size_t>(i)];
    Line(fortio::Format("(4X,3F10.5,5X,F10.5)", r[0], r[1], r[2], t.T[static_cast<std::size_t>(i)]));
  }
}

}  // namespace rivano
