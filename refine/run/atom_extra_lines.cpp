/*
 * Writes to the listing the lines that follow an atom's table row. The numbers come from the run's
 * shared atom parameter array, in fixed slot ranges, and the atom record decides which ranges are
 * printed. Write_Atom_Extra_Lines picks the ranges by table and N_t, and only where form-factor
 * lines were printed in the default or nuclear-and-magnetic table does it go on to the harmonics
 * or density-model record that Spc points at. Write_Displacement_Waves is a separate entry for the
 * modulated table. Nothing here changes the model.
 */
#include "refine/run/atom_extra_lines.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

void Line(const std::string& text) { units::Write_Record(kListing, text); }

// A values line under its label and the codes line of the same n slots from first.
void Slots(int g, const char* label, int first, int n) {
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  std::string v = label, c = "Codes: ";
  // Both formats are ten characters wide, so under a seven-character label each code stands
  // directly below its value.
  for (int k = 0; k < n; ++k) {
    v += fortio::Format("(F10.5)", ap.V(g, first + k));
    c += fortio::Format("(F10.2)", ap.C(g, first + k));
  }
  Line(v);
  Line(c);
}

// The slot ranges follow one another: 6 to 12 magnetic, 13 to 18 betas, and from 19 on form-factor
// coefficients in blocks of seven. Two blocks end at slot 32 and five at slot 53.
void Mag_Lines(int g) { Slots(g, "Mag Par ", 6, 7); }
void Beta_Lines(int g) { Slots(g, "Betas: ", 13, 6); }
void Form_Lines(int g, int blocks) {
  for (int b = 0; b < blocks; ++b) Slots(g, "Formf: ", 19 + 7 * b, 7);
}

// Spc is the number the record is looked up by. A failed lookup is only reported in the listing,
// and the run goes on.
void Harmonics_Record(const Atom_Record& a) {
  const Sash_Record* record = Numbered_Sash_Record(a.Spc);
  if (!record) {
    Line(" => No harmonics record for atom: " + std::string(ftext::Trim(a.Label)));
    return;
  }
  const Sash_Record& r = *record;
  // The heading prints the stored number as it is, while the index loops use this clamped one, so
  // a negative or too large number cannot drive them outside the term table.
  const int n = std::clamp(r.N, 0, kMaxSashTerms);
  Line(fortio::Format("(A,A4,A,I3)", "Symmetry Adapted Spherical Harmonics: ", ftext::Fixed(r.Kind, 4),
                      "   Number of coefficients: ", r.N));
  Line("Transformation matrix to local cartesian axes: ");
  // The frame is held column by column; the report writes it row by row.
  for (int i = 0; i < 3; ++i)
    Line(fortio::Format("(3F10.5)", r.Frame[static_cast<std::size_t>(i)], r.Frame[static_cast<std::size_t>(i + 3)],
                        r.Frame[static_cast<std::size_t>(i + 6)]));
  // The kind is padded to four characters, which is why the comparison below needs the trailing
  // blank in "klj ". A ylmp term has three indices and a klj term two; another kind gets the
  // heading and the axes but no index list.
  const std::string kind = ftext::Fixed(r.Kind, 4);
  if (kind == "ylmp") {
    std::string s = "Indices of ylmp (l,m,p): ";
    for (int k = 0; k < n; ++k) {
      const auto& t = r.Terms[static_cast<std::size_t>(k)];
      s += fortio::Format("(A,3I3,A)", " (", t[0], t[1], t[2], ")");
    }
    Line(s);
  } else if (kind == "klj ") {
    std::string s = "Indices of Klj (l,j): ";
    for (int k = 0; k < n; ++k) {
      const auto& t = r.Terms[static_cast<std::size_t>(k)];
      s += fortio::Format("(A,2I3,A)", " (", t[0], t[1], ")");
    }
    Line(s);
  }
}

// Explains the coefficients rather than printing them: their values are already in the "Formf: "
// lines that the caller wrote just before. The last branch takes whatever type is left, so the
// caller must have tested the type with Is_Density_Model first.
void Density_Echo(const Atom_Record& a, const std::string& type) {
  const Local_Frame_Record* record = Numbered_Local_Frame(a.Spc);
  if (!record) {
    Line(" => No density-model record for atom: " + std::string(ftext::Trim(a.Label)));
    return;
  }
  const Local_Frame_Record& r = *record;
  const auto& e = r.Exponents;
  if (type == "MULT") {
    Line(" Scattering density approximated by multipolar development ");
    Line(" List of 32 coefficients read:");
    // The names are broken after every seventh, as the "Formf: " lines are, so row and column
    // match: Zed(1) opens the second row and is slot 19 + 7 = 26. The 32 names fill four rows and
    // four places of the fifth, hence the five blocks of MULT.
    Line("     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)");
    Line("     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)");
    Line("     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)");
    Line("     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)");
    Line("     A(41+),  A(41-), A(40+),  Zed(4)");
    Line(fortio::Format("(A,6I4)", " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):", e[0], e[1], e[2], e[3], e[4],
                        e[5]));
  } else if (type == "DIPO") {
    Line(" Scattering density from a p-orbital (l=1) ");
    Line(" List of 6+1 coefficients read:");
    Line("     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff");
    Line(fortio::Format("(A,I4)", " Radial Model (n):", e[0]));
  } else if (type == "QUAD") {
    Line(" Scattering density from a d-orbital (l=2) ");
    Line(" List of 10+1 coefficients read:");
    Line("          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)");
    Line("     Phi(21-), A(20+), Phi(20+), Zeff");
    Line(fortio::Format("(A,I4)", " Radial Model (n):", e[0]));
  } else if (type == "HXAP") {
    Line(" Scattering density from a f-orbital (l=3) ");
    Line(" List of 14+1 coefficients read:");
    Line("     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)");
    Line("     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)");
    Line("     Zeff");
    Line(fortio::Format("(A,I4)", " Radial Model (n):", e[0]));
  } else {   // DISP
    Line(" Scattering density from a hybrid sp-orbital ");
    Line(" List of 8+1 coefficients read:");
    Line("          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)");
    Line("     Phi(00+), Zeff(p),  Zeff(s)");
    Line(fortio::Format("(A,2I4)", " Radial Model (np, ns):", e[0], e[1]));
  }
  // The local axes were given either through atoms, and then the input text is echoed, or as a
  // rotation, and then its angle and axis are written.
  if (r.By_Atoms != 0) {
    Line(" Local cartesian axes obtained from the following info: ");
    Line(" -> V1 V2  Atoms 1->4 : " + std::string(ftext::Trim(r.Frame_Line)));
  } else {
    Line(" Rotation to local cartesian axes: ");
    Line(fortio::Format("(A,F10.4)", " -> Angle: ", r.Angle));
    Line(fortio::Format("(A,3F10.5)", "    -> Axis: ", r.Axis[0], r.Axis[1], r.Axis[2]));
  }
}

bool Is_Density_Model(const std::string& type) {
  return type == "MULT" || type == "DIPO" || type == "QUAD" || type == "HXAP" || type == "DISP";
}

}  // namespace

// The atom number g counts from 1 over the whole run and is not checked here, so it must belong to
// an existing atom.
void Write_Atom_Extra_Lines(int g, Atom_Table_Model table) {
  const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)];
  const std::string type = ftext::Fixed(a.Type, 4);
  bool form = false;
  switch (table) {
    case Atom_Table_Model::Default: {
      // Only this table ignores the sign of N_t: -4 prints form-factor lines here but nothing in
      // the nuclear-and-magnetic table.
      const int nt = std::abs(a.N_t);
      if (nt == 2 || nt == 5) Beta_Lines(g);
      if (nt == 4 || nt == 5) {
        Form_Lines(g, 2);
        form = true;
      }
      break;
    }
    case Atom_Table_Model::Nuclear_Magnetic:
      // The three tests are independent, so one atom can get two groups: 3 gives magnetic lines
      // and then betas, 5 gives betas and then form-factor lines.
      if (a.N_t == 1 || a.N_t == 3) Mag_Lines(g);
      if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5) Beta_Lines(g);
      if (a.N_t == 4 || a.N_t == 5) {
        Form_Lines(g, type == "MULT" ? 5 : 2);
        form = true;
      }
      break;
    case Atom_Table_Model::Modulated:
      // Any value other than 0, 2 and 4 falls through to the magnetic lines. The form flag stays
      // false in this table, so no harmonics or density record follows.
      if (a.N_t == 0) break;
      if (a.N_t == 2)
        Beta_Lines(g);
      else if (a.N_t == 4)
        Form_Lines(g, 2);
      else
        Mag_Lines(g);
      break;
  }
  if (!form) return;
  if (type == "SASH") Harmonics_Record(a);
  if (table == Atom_Table_Model::Nuclear_Magnetic && Is_Density_Model(type)) Density_Echo(a, type);
}

void Write_Displacement_Waves(int g) {
  const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)];
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  const int waves = std::clamp(a.Nki, 0, kMaxModulationLines);
  for (int w = 1; w <= waves; ++w) {
    // Seven slots per wave, starting where the form-factor coefficients also start: wave 1 reads
    // slots 19 to 25, wave 2 slots 26 to 32.
    const int first = 19 + 7 * (w - 1);
    // A wave is written whole or not at all; the first one whose seventh slot would pass the end
    // of the parameter array ends the list.
    if (first + 6 > lim::NAT_P) break;
    std::string v = "depla: ", c = "Codes: ";
    for (int k = 0; k < 7; ++k) {
      v += fortio::Format("(F10.5)", ap.V(g, first + k));
      c += fortio::Format("(F10.2)", ap.C(g, first + k));
    }
    // The two integers close the values line only, as they have no codes.
    v += fortio::Format("(2I4)", a.Dep[static_cast<std::size_t>(w - 1)], a.Dvek[static_cast<std::size_t>(w - 1)]);
    Line(v);
    Line(c);
  }
}

}  // namespace rivano
