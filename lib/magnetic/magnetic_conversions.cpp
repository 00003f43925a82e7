/*
 * Converts a magnetic group record into a magnetic structure record and provides small
 * computations on moments and form factors. The conversion checks that the group holds what the
 * requested mode needs, then copies the identification and the full operator list as a single set
 * of magnetic operators. The form label built from an ion name can be passed on to the table
 * search, which loads its table first. Induced moments are written straight into the atoms, with
 * optional printing.
 */
#include "lib/magnetic/magnetic_conversions.h"

#include <cmath>

#include "lib/magnetic/magnetic_groups.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/tensor_symmetry.h"
#include "lib/tables/scattering_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// The structure is reset first, so on an error it holds only initial values, apart from the error
// state. A mode other than MC or CC also returns at that point, without setting an error.
void Set_Magnetic_Structure_From_Group(const Magnetic_Space_Group_Type& g, std::string_view mode_in,
                                       Magnetic_Structure_Type& s) {
  s = Magnetic_Structure_Type{};
  Init_Magnetic_Structure(s);
  bool parent_known = false;
  // The matrix and origin are not used further; the call only shows whether the transformation
  // text can be read. The flag is reset before it so that an earlier failure does not count.
  if ((g.Parent_Number > 0 || ftext::Len_Trim(g.Parent_Symbol) > 0) && ftext::Len_Trim(g.Trn_From_Parent) > 0) {
    Mat3f m{};
    Vec3f o{};
    Reset_Strings_Error();
    Get_Setting_Transformation(ftext::Trim(g.Trn_From_Parent), m, o);
    parent_known = !Strings_Error;
  }
  // Case and leading blanks do not matter, and only two characters are compared: " Mc" selects the
  // magnetic cell.
  const std::string mode = ftext::Lower(ftext::Fixed(ftext::Adjustl(mode_in), 2));
  if (mode == "mc") {
    if (!g.Magnetic_Cell) {
      Set_Magnetic_Error(" The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
      return;
    }
    s.Model_Name = ftext::Fixed("Using the magnetic cell", 31);
    s.Latt = "P";
  } else if (mode == "cc") {
    if (!parent_known) {
      Set_Magnetic_Error(
          " This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
      return;
    }
    s.Model_Name = ftext::Fixed("Using the crystal cell and k-vectors ", 31);
    // The lattice letter is the first character of the parent symbol, "I" for "I4/mmm", or a blank
    // when the parent is known by number alone.
    s.Latt = std::string(1, g.Parent_Symbol.empty() ? ' ' : g.Parent_Symbol[0]);
  } else {
    return;
  }
  s.Frame = ftext::Fixed("Crystal_Frame", 15);
  s.BNS_Number = g.BNS_Number;
  s.OG_Number = g.OG_Number;
  s.BNS_Symbol = g.BNS_Symbol;
  s.OG_Symbol = g.OG_Symbol;
  s.Mag_Type = g.Magnetic_Kind;
  s.Parent_Number = g.Parent_Number;
  s.Parent_Symbol = g.Parent_Symbol;
  s.Num_Irreps = 0;
  s.Num_Msym_Sets = 1;
  // All Multip operators are carried over, centring copies included, so the centre and lattice
  // entries take their trivial values; otherwise those operators would be counted twice.
  s.Centred = 1;
  s.Mag_Centred = 1;
  s.Num_Kvec = 1;
  s.Kvec = {};
  s.Num_Lat = 1;
  s.Lat_Trans = {};
  // Entries beyond the shorter list keep the blank texts and default operators assigned below.
  const int n = std::min<int>(g.Multip, static_cast<int>(std::min(g.Msym_Ops.size(), g.Msymop_Text.size())));
  s.Num_Ops = s.Multip = g.Multip;
  s.Symop_Text.assign(static_cast<std::size_t>(std::max(g.Multip, 0)), std::string(40, ' '));
  if (!g.Sym_Ops.empty()) s.Sym_Ops = g.Sym_Ops;
  s.Msym_Ops.assign(s.Symop_Text.size(), std::vector<Magnetic_Symop_Type>(1));
  s.Msymop_Text.assign(s.Symop_Text.size(), std::vector<std::string>(1, std::string(40, ' ')));
  for (int i = 0; i < n; ++i) {
    s.Msym_Ops[i][0] = g.Msym_Ops[i];
    if (g.Mxyz_Texts) {
      std::string t;
      for (char c : g.Msymop_Text[i]) {
        // "-mx,my,mz" becomes "-u,v,w, 0.0": the m and the padding blanks go, the axes are renamed
        // and a zero phase is appended.
        if (c == 'm' || c == ' ') continue;
        t += c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
      }
      s.Msymop_Text[i][0] = ftext::Fixed(t + ", 0.0", 40);
    } else {
      s.Msymop_Text[i][0] = g.Msymop_Text[i];
    }
  }
}

void Set_Magnetic_Group_From_Structure(const Magnetic_Structure_Type&, Magnetic_Space_Group_Type& group) {
  group = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(group);
}

// Phase counts full turns, so 0.5 reverses the vector. A Phase of +1 or -1, as used for time
// reversal in the group's operators, gives a factor of 1 up to rounding; the reversal itself then
// comes from the sign in Rot.
Complex3 Apply_Magnetic_Symop(const Magnetic_Symop_Type& op, const Complex3& v) {
  const float a = 6.2831853f * op.Phase;
  const std::complex<float> ph(std::cos(a), std::sin(a));
  Complex3 w{};
  for (int i = 0; i < 3; ++i) {
    std::complex<float> s{};
    for (int j = 0; j < 3; ++j) s += static_cast<float>(op.Rot[i][j]) * v[j];
    w[i] = s * ph;
  }
  return w;
}

std::string Get_Magnetic_Form_Label(std::string_view ion) {
  std::string w = ftext::Lower(ftext::Fixed(ion, 6));
  static const char* rare[] = {"ce", "pr", "nd", "sm", "eu", "gd", "tb", "dy", "ho", "er", "tm", "yb"};
  bool re = false;
  for (const char* r : rare) re = re || w.find(r) != std::string::npos;
  std::string label;
  if (re) {
    // The charge is read from what follows the two-letter symbol: "Ce3+" gives "JCE3". Without a
    // plus sign, or when no number from 0 to 9 can be read, it is 3.
    std::string t = w.substr(2, 4);
    int charge = 3;
    const std::size_t plus = t.find('+');
    if (plus != std::string::npos) {
      t[plus] = ' ';
      int v = 0;
      charge = ftext::Len_Trim(t) && fortio::Read_List(t, v).ok() && v >= 0 && v <= 9 ? v : 3;
    }
    label = "J" + w.substr(0, 2) + std::to_string(charge);
  } else {
    // Without a plus sign the charge is 2, so "Mn" gives "MMN2". Otherwise the digit before the
    // sign is taken and blanked, so that "Fe3+" leaves "fe" and gives "MFE3".
    int charge = 2;
    const std::size_t plus = w.find('+');
    if (plus != std::string::npos) {
      w[plus] = ' ';
      charge = 3;
      if (plus >= 1) {
        if (w[plus - 1] >= '0' && w[plus - 1] <= '9') charge = w[plus - 1] - '0';
        w[plus - 1] = ' ';
      }
    }
    label = "M" + std::string(ftext::Trim(w)) + std::to_string(charge);
  }
  return ftext::Fixed(ftext::Upper(label), 6);
}

int Magnetic_Form_Factor_Index(std::string_view label) {
  Load_Magnetic_Form_Factor_Tables();
  // Cutting to four characters lets the six-character result of Get_Magnetic_Form_Label be used
  // directly.
  const std::string key = ftext::Fixed(label, 4);
  for (std::size_t k = 0; k < Magnetic_J0_Table.size(); ++k)
    if (Magnetic_J0_Table[k].Symb.substr(0, 4) == key) return static_cast<int>(k + 1);
  return 0;
}

void Calc_Induced_Moments(const Cell_Type& cell, const Space_Group_Type& group, float field, const Vec3f& direction,
                          Magnetic_Atom_List_Type& atoms, const int* unit) {
  // Only the direction matters, not its length: if (0, 0, 2) has L = 2, a field of 5 gives H = (0,
  // 0, 5). A zero length leaves H, and so the moments, at zero.
  const float L = Calc_Transformed_Length(cell.Cr_Orth_cel, direction);
  Vec3f H{};
  if (L > 0.0f)
    for (int k = 0; k < 3; ++k) H[k] = direction[k] * field / L;
  auto out = [unit](const std::string& s) { units::Write_Record(*unit, s); };
  if (unit) out(" => Applied Magnetic Field: " + fortio::Format("(3f8.4)", H[0], H[1], H[2]));
  const int na = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < na; ++i) {
    Magnetic_Atom_Type& a = atoms.Atoms[i];
    // Codes, multipliers and counter start afresh for each atom, so constraints are not numbered
    // across atoms.
    std::array<int, 6> codes = {1, 2, 3, 4, 5, 6};
    std::array<float, 6> mult = {1, 1, 1, 1, 1, 1};
    int counter = 1;
    Get_Tensor_Symmetry_Codes(a.X, a.Chi, group, counter, codes, mult);
    // Chi is stored as 11, 22, 33, 12, 13, 23. This is a reference, so the product uses the values
    // present after the symmetry call. Chi = (1, 2, 3, 0.5, 0, 0) with H = (0, 2, 0) gives M = (1,
    // 4, 0).
    const auto& c = a.Chi;
    const Vec3f M = {c[0] * H[0] + c[3] * H[1] + c[4] * H[2], c[3] * H[0] + c[1] * H[1] + c[5] * H[2],
                     c[4] * H[0] + c[5] * H[1] + c[2] * H[2]};
    // The moment is real and replaces the atom's first Fourier component; the imaginary part is
    // cleared to remove old values.
    a.Rk[0] = M;
    a.Ik[0] = {};
    if (unit) {
      out(" Atom # " + fortio::Format("(i3)", i + 1));
      out(" Chi      values: " + fortio::Format("(6f8.4)", c[0], c[1], c[2], c[3], c[4], c[5]));
      out("            Chi constraints: " +
          fortio::Format("(6i4,6f6.2)", codes[0], codes[1], codes[2], codes[3], codes[4], codes[5], mult[0], mult[1],
                         mult[2], mult[3], mult[4], mult[5]));
      out("            Induced  Moment: " + fortio::Format("(3f8.4)", M[0], M[1], M[2]));
    }
  }
}

}  // namespace gemlat
