/*
 * Gives each atom the number of a scattering species and stores the coefficients of each species
 * per pattern. Reset_Scattering_Species_Counts empties the shared table and enters the species
 * declared in the control file; Setup_Scattering_Species then runs phase by phase, starting with
 * phase 1, because later phases continue from the count left by the one before. An atom is first
 * looked up among the species already listed and only then in the library tables, so atoms with
 * the same key share one entry. A negative species number marks an object with a user-supplied
 * form factor. Interpolate_Scattering_Table reads the point tables stored by the reset.
 */
#include "refine/model/scattering_tables.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

// The order carries meaning: Object_Position returns the place from 1, and the set-up treats 1 to
// 8 as objects with a chemical species and 9 to 15 as magnetic ones. Moving a name changes the
// branch it takes.
const std::array<const char*, 15> Object_Form_Factor_Names = {
    "SPHS", "PARA", "ELLI", "CYLI", "SASH", "TORE", "SPHE", "ANOM",
    "MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

namespace {

using gemlat::To_Lower_Case;
using gemlat::To_Upper_Case;

constexpr int kListing = 7;

// Cuts or fills to exactly n characters. Species keys are compared as four-character strings, so
// "Fe" has to become "Fe  " before it can match.
std::string Pad(std::string_view s, std::size_t n = 4) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

void Listing(const std::string& line) { units::Write_Record(kListing, line); }

// The caller must have count values behind v; nothing is checked here.
std::string F94(const float* v, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += fortio::Format("(F9.4)", v[i]);
  return s;
}

// Position 1..15 of an object name, 0 when the type is none.
int Object_Position(const std::string& type4) {
  for (std::size_t k = 0; k < Object_Form_Factor_Names.size(); ++k)
    if (type4 == Object_Form_Factor_Names[k]) return static_cast<int>(k) + 1;
  return 0;
}

// The stop of an atom type without scattering data (the box ends the run).
void Not_Found(bool neutron, const std::string& what) {
  std::string text = neutron ? " => Scattering length NOT FOUND for *" + Pad(what) + " *"
                             : " => Scattering coefficients NOT FOUND for * " + what + " *";
  text = Pad(text, 80);
  const std::string t(ftext::Trim(text));
  Write_Stop_Detail(t);
  Show_Stop_Warning_Box(neutron ? " Some scattering length NOT FOUND" : " Some scattering coefficients NOT FOUND", true);
}

// Raises the species count; false (after the stop box) when the list is full.
bool Add_Species(int& n) {
  if (n >= Max_Species) {
    Write_Stop_Detail(Pad(fortio::Format("(A,I3)", " => Maximum number of chemical species: ", Max_Species), 80));
    Show_Stop_Warning_Box(" Too many chemical species", true);
    return false;
  }
  ++n;
  return true;
}

// Numbers count from 1, and 0 means not found, so the result can serve as a condition. Only the
// first n names are searched; with equal names the first one wins.
int Find_Species(const Scattering_Species_Pattern& t, int n, const std::string& key) {
  for (int j = 1; j <= n; ++j)
    if (t.Name[static_cast<std::size_t>(j - 1)] == key) return j;
  return 0;
}

// The comparison is exact, so the key must arrive four characters wide and in the case of the
// table. The callers lower it first.
const gemlat::Xray_Form_Type* Find_Xray(const std::string& key) {
  for (const auto& r : gemlat::Xray_Form)
    if (Pad(r.Symb) == key) return &r;
  return nullptr;
}

// Only the first two characters count, in upper case: "Fe3+" is looked up as "FE", so all charges
// of an element find the same row. The pointer refers to a row of the library table and is not to
// be freed.
const gemlat::Element_Info_Type* Find_Element(const std::string& key) {
  const std::string two = To_Upper_Case(Pad(key, 2));
  for (const auto& e : gemlat::Element_Table)
    if (Pad(e.Symbol, 2) == two) return &e;
  return nullptr;
}

// The magnetic form-factor tables are filled here, at the first lookup of a run, so that
// runs without magnetic atoms never fill them; every read of their rows follows a lookup.
int Find_J0(const std::string& key) {
  // The row is returned counting from 1, with 0 for no match; callers subtract 1 before indexing.
  if (gemlat::Magnetic_J0_Table.empty()) gemlat::Load_Magnetic_Form_Factor_Tables();
  for (std::size_t r = 0; r < gemlat::Magnetic_J0_Table.size(); ++r)
    if (Pad(gemlat::Magnetic_J0_Table[r].Symb) == key) return static_cast<int>(r) + 1;
  return 0;
}

// Layout of an X-ray block: a and b alternate in places 0 to 7, then c, f(0) and Z. Xray_Line
// prints the places in this order, so both must change together.
void Fill_Xray(Scattering_Species_Pattern& t, int s, const gemlat::Xray_Form_Type& x) {
  auto& b = t.Block[static_cast<std::size_t>(s - 1)];
  for (int i = 0; i < 4; ++i) {
    b[static_cast<std::size_t>(2 * i)] = x.a[i];
    b[static_cast<std::size_t>(2 * i + 1)] = x.b[i];
  }
  b[8] = x.c;
  // At s = 0 each exponential is 1, so f(0) is the plain sum of the four a and c.
  b[9] = x.a[0] + x.a[1] + x.a[2] + x.a[3] + x.c;
  b[10] = static_cast<float>(x.Z);
}

// The column picks one of five sets of dispersion terms. An atomic number or column outside the
// table gives zero for both terms instead of reading past its end.
void Fill_Anomalous(Scattering_Species_Pattern& t, int s, int z, int column) {
  float fp = 0.0f, fpp = 0.0f;
  if (z >= 1 && z <= static_cast<int>(gemlat::Anomalous_Scattering_Table.size()) && column >= 1 && column <= 5) {
    fp = gemlat::Anomalous_Scattering_Table[static_cast<std::size_t>(z - 1)].Fp[column - 1];
    fpp = gemlat::Anomalous_Scattering_Table[static_cast<std::size_t>(z - 1)].Fpp[column - 1];
  }
  t.Real_Term[static_cast<std::size_t>(s - 1)] = fp;
  t.Imag_Term[static_cast<std::size_t>(s - 1)] = fpp;
}

// Eleven block places and two dispersion terms make the 13 numbers announced by the heading line
// of the X-ray section.
void Xray_Line(const Scattering_Species_Pattern& t, int s, const std::string& name) {
  const auto& b = t.Block[static_cast<std::size_t>(s - 1)];
  float v[13];
  for (int i = 0; i < 11; ++i) v[i] = b[static_cast<std::size_t>(i)];
  v[11] = t.Real_Term[static_cast<std::size_t>(s - 1)];
  v[12] = t.Imag_Term[static_cast<std::size_t>(s - 1)];
  Listing(" " + To_Upper_Case(name) + " " + F94(v, 13));
}

// Drops the first character and keeps the next two: "MFE3" gives "FE  ". A digit in second place
// is blanked, so "MO2 " gives "O   ". The key must have at least one character.
std::string Key_Of_Magnetic_Atom(const std::string& key4) {
  std::string k = key4.substr(1, 2) + "  ";
  if (Is_Digit(k[1])) k[1] = ' ';
  return k;
}

// A copy of what the set-up needs from an atom, with the type already padded to four characters
// for the comparisons.
struct Atom_View {
  std::string type4, label;
  int N_t = 0;
};

}  // namespace

Scattering_Species_Table_Type& Scattering_Species_Table() {
  // Never destroyed: its mapped arrays go with the process.
  static Scattering_Species_Table_Type& table = *new Scattering_Species_Table_Type;
  return table;
}

void Reset_Scattering_Species_Counts() {
  Scattering_Species_Table_Type& st = Scattering_Species_Table();
  st.Pat.Reset();
  st.Scattering_Species.Zero(static_cast<std::size_t>(NATS.Value()));
  st.Magnetic_Species.Zero(static_cast<std::size_t>(NATS.Value()));
  st.Object_Count.fill(0);
  // The species declared in the control file open each pattern's list.
  const int npatt = std::min(pcr::H().NPATT, NPATT);
  for (int n = 1; n <= npatt; ++n) {
    const Pattern_Instrument& in = pcr::Inst(n);
    // A negative Nsc means that the declared species come as tables of points, otherwise as
    // coefficients.
    const bool tables = pcr::Pat(n).Nsc < 0;
    Scattering_Species_Pattern& t = st(n);
    // Declared species beyond Max_Species are left out. This loop does not set the count of the
    // pattern; the set-up learns the number of declared species from its nsc argument.
    const int count = std::min<int>(static_cast<int>(in.Scattering.size()), Max_Species);
    for (int s = 1; s <= count; ++s) {
      const Scattering_Entry& e = in.Scattering[static_cast<std::size_t>(s - 1)];
      const auto i = static_cast<std::size_t>(s - 1);
      t.Name[i] = Pad(e.Name);
      t.Kind[i] = e.Kind;
      t.Real_Term[i] = e.Dfp;
      t.Imag_Term[i] = e.Dfpp;
      if (tables) {
        // At most 60 points are taken from a table.
        const int np = std::min<int>(static_cast<int>(e.Table.size()), 60);
        // The sorting works on a copy, so the entry from the control file keeps its own order.
        std::vector<std::array<float, 2>> pts(e.Table.begin(), e.Table.begin() + np);
        // The interpolation walks the abscissae upwards: a table given out of order is
        // put in order (with a note), so that every abscissa finds its interval.
        if (!std::is_sorted(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; })) {
          // Points with the same abscissa keep the order in which they were given.
          std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
          Write_Screen_Line(fortio::Format("(A,A,A,I2)", " => Scattering table of ", Pad(e.Name),
                                           " sorted by its abscissae, pattern ", n));
        }
        t.Points[i] = np;
        for (int k = 0; k < np; ++k) {
          t.Abscissa[i][static_cast<std::size_t>(k)] = pts[static_cast<std::size_t>(k)][0];
          // For tables the block holds ordinates, not coefficients, so the sign of Nsc must be
          // known before the block is interpreted.
          t.Block[i][static_cast<std::size_t>(k)] = pts[static_cast<std::size_t>(k)][1];
        }
      } else {
        for (std::size_t k = 0; k < 9; ++k) t.Block[i][k] = e.Coeff[k];
      }
    }
  }
}

// The result comes back through f, which is set on every path: 0 for a bad pattern or species
// number or an empty table, the end ordinate outside the range, and a straight line between
// neighbours inside it.
void Interpolate_Scattering_Table(int pattern, float x, int species, float& f) {
  if (pattern < 1 || pattern > NPATT || species < 1 || species > Max_Species) {
    f = 0.0f;
    return;
  }
  const Scattering_Species_Pattern& t = Scattering_Species_Table()(pattern);
  const auto s = static_cast<std::size_t>(species - 1);
  const int n = t.Points[s];
  if (n < 1) {
    f = 0.0f;
    return;
  }
  const auto& X = t.Abscissa[s];
  const auto& Y = t.Block[s];
  // Handling both ends first also settles a table of one point, which has no interval for the
  // loop.
  if (x <= X[0]) {
    f = Y[0];
    return;
  }
  if (x >= X[static_cast<std::size_t>(n - 1)]) {
    f = Y[static_cast<std::size_t>(n - 1)];
    return;
  }
  for (int i = 0; i + 1 < n; ++i) {
    const auto a = static_cast<std::size_t>(i), b = a + 1;
    // The interval is closed on the left and open on the right, so X[b] is greater than X[a] and
    // the division below cannot be by zero, even with repeated abscissae.
    if (X[a] <= x && x < X[b]) {
      // With the points (0, 10) and (0.5, 6), x = 0.25 gives 0.25 * (-4 / 0.5) + 10 = 8.
      f = (x - X[a]) * ((Y[b] - Y[a]) / (X[b] - X[a])) + Y[a];
      return;
    }
  }
  // Only a table filled out of order gets here: the last ordinate, never a stale value.
  f = Y[static_cast<std::size_t>(n - 1)];
}

// X-rays and electrons (jtyp other than 1 and 3) need one pass over the atoms. Neutrons need up to
// two, first for scattering lengths and then for magnetic form factors, both adding to the same
// species list. The count is stored when the work is complete; the early returns follow a stop
// box.
void Setup_Scattering_Species(int pattern, int phase, int natoms, int nsc, int column, int jtyp) {
  Scattering_Species_Table_Type& st = Scattering_Species_Table();
  Scattering_Species_Pattern& t = st(pattern);
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  const int offset = m.Atom_Offset(phase);
  const int ajbt = std::abs(ph.Jbt);
  // These phases combine nuclear and magnetic scattering here and go through both neutron passes.
  // Jbt 6 with a positive sign is not among them, and |Jbt| 1 and 5 are tested separately.
  const bool magnetic_phase = ajbt == 10 || ajbt == 15 || ph.Jbt == -6;
  int& objects = st.Object_Count[static_cast<std::size_t>(phase - 1)];
  const auto pi = static_cast<std::size_t>(pattern - 1);
  // Phase 1 starts the list afresh, later phases append to it. Calling them out of order would
  // lose or reuse species numbers.
  int n = phase == 1 ? 0 : t.Count;

  auto atom = [&](int g) {
    const Atom_Record& a = m.Atoms[static_cast<std::size_t>(offset + g - 1)];
    return Atom_View{Pad(a.Type), a.Label, a.N_t};
  };
  // The explicit reference return type lets an assignment to the call write into the shared table;
  // without it the lambda would return a copy.
  auto species_of = [&](int g) -> int& {
    return st.Scattering_Species[static_cast<std::size_t>(offset + g - 1)][pi];
  };
  auto magnetic_of = [&](int g) -> int& {
    return st.Magnetic_Species[static_cast<std::size_t>(offset + g - 1)][pi];
  };
  // In a magnetic phase an atom with N_t 1 or 3 has a magnetic type name, so its chemical key is
  // derived from it: "MFE3" is looked up as "FE". The magnetic pass uses the full name.
  auto magnetic_rule = [&](const Atom_View& a, std::string& key) {
    if (magnetic_phase && (a.N_t == 1 || a.N_t == 3)) key = Key_Of_Magnetic_Atom(key);
  };

  Listing(" => Scattering coefficients from internal table");
  Listing("");

  const bool neutron = jtyp == 1 || jtyp == 3;
  if (!neutron) {
    Listing("");
    Listing(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
    Listing("");
    if (jtyp == 4) {
      Listing("    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } ");
      Listing("    for calculating Electron Diffraction Scattering Factors.");
      Listing("    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
      Listing("");
    }
    for (int g = 1; g <= natoms; ++g) {
      // Numbers 1 to nsc belong to the declared species, so with nsc 2 the first species added
      // here gets number 3. A negative nsc has no effect.
      if (n < nsc) n = nsc;
      const Atom_View a = atom(g);
      std::string key = To_Lower_Case(a.type4);
      magnetic_rule(a, key);
      // An atom whose species is already listed only takes its number, so nothing is loaded or
      // printed twice.
      if (const int j = Find_Species(t, n, key)) {
        species_of(g) = j;
        continue;
      }
      if (const gemlat::Xray_Form_Type* x = Find_Xray(key)) {
        if (!Add_Species(n)) return;
        const auto s = static_cast<std::size_t>(n - 1);
        species_of(g) = n;
        Fill_Xray(t, n, *x);
        // The stored symbol equals the key that found it, which is how the next atom of this type
        // is matched above.
        t.Name[s] = Pad(x->Symb);
        Fill_Anomalous(t, n, x->Z, column);
        // Electron scattering uses no dispersion terms. They are cleared after Fill_Anomalous has
        // set them and before the line is printed, so the listing shows the zeros.
        if (jtyp == 4) t.Real_Term[s] = t.Imag_Term[s] = 0.0f;
        Xray_Line(t, n, t.Name[s]);
        continue;
      }
      const int k = Object_Position(a.type4);
      if (k >= 1 && k <= 8) {
        ++objects;
        // The chemical species of an object comes from the first two characters of its label,
        // since its type only names the shape: label "Fe1" gives "fe  ".
        const std::string okey = To_Lower_Case(Pad(a.label, 2)) + "  ";
        const std::string object_line = " " + a.type4 + " " + "  Form-factor of an user-supplied object";
        if (const int j = Find_Species(t, n, okey)) {
          species_of(g) = -j;
          Listing(object_line);
          Listing(" => X-ray chemical Species form-factor associated to the object:");
          Xray_Line(t, j, To_Upper_Case(okey));
          continue;
        }
        if (!Add_Species(n)) return;
        const auto s = static_cast<std::size_t>(n - 1);
        // Starting values for a label that names no known species: zero coefficients and a real
        // term of 1. When a species is found, the two fill calls below overwrite them.
        t.Block[s].fill(0.0f);
        t.Real_Term[s] = 1.0f;
        t.Imag_Term[s] = 0.0f;
        const gemlat::Xray_Form_Type* x = Find_Xray(okey);
        if (x) {
          t.Name[s] = Pad(x->Symb);
          Fill_Xray(t, n, *x);
          Fill_Anomalous(t, n, x->Z, column);
        }
        // The minus sign is what distinguishes an object from an ordinary atom of the same
        // species.
        species_of(g) = -n;
        Listing(object_line);
        if (x) {
          Listing(" => X-ray chemical Species form-factor associated to the object:");
          Xray_Line(t, n, t.Name[s]);
        }
        continue;
      }
      Not_Found(false, a.type4);
      return;
    }
    // The next phase starts from this count.
    t.Count = n;
    return;
  }

  // Neutrons: magnetic-only phases have no scattering lengths of their own.
  if (ajbt != 1 && ajbt != 5) {
    Listing(" => Scattering lengths:");
    Listing("");
    for (int g = 1; g <= natoms; ++g) {
      if (n < nsc) n = nsc;
      const Atom_View a = atom(g);
      std::string key = a.type4;
      magnetic_rule(a, key);
      if (const int j = Find_Species(t, n, key)) {
        species_of(g) = j;
        continue;
      }
      if (const gemlat::Element_Info_Type* e = Find_Element(key)) {
        if (!Add_Species(n)) return;
        const auto s = static_cast<std::size_t>(n - 1);
        species_of(g) = n;
        // For neutrons the real term holds the scattering length. The name stored is the full
        // type, so two charges of one element take two entries with the same length.
        t.Real_Term[s] = e->Scattering_Length;
        t.Name[s] = key;
        Listing(" " + key + " " + fortio::Format("(F8.4)", t.Real_Term[s]));
        continue;
      }
      std::string okey = Pad(a.label, 2) + "  ";
      // A one-letter element followed by a number needs its second place blanked: label "O1"
      // becomes "O   ".
      if (Is_Digit(okey[1])) okey[1] = ' ';
      okey = To_Upper_Case(okey);
      const int k = Object_Position(a.type4);
      // A type that is neither an element nor an object name has no data and stops the run.
      if (k == 0) {
        Not_Found(true, key);
        return;
      }
      ++objects;
      const std::string object_line = " " + a.label + "   " + a.type4 + " " +
                                      (k <= 8 ? "  Form-factor of an user-supplied object"
                                              : "  User-supplied Refinable Magnetic Form-factor  ");
      const std::string fermi = k <= 8 ? " => Fermi length of the Chemical Species of the object: "
                                       : " => Associated Fermi length: ";
      if (const int j = Find_Species(t, n, okey)) {
        species_of(g) = -j;
        Listing(object_line);
        Listing(fermi + okey + fortio::Format("(F9.4)", t.Real_Term[static_cast<std::size_t>(j - 1)]));
        continue;
      }
      if (!Add_Species(n)) return;
      const auto s = static_cast<std::size_t>(n - 1);
      t.Block[s].fill(0.0f);
      t.Imag_Term[s] = 0.0f;
      const gemlat::Element_Info_Type* e = Find_Element(okey);
      if (e) {
        t.Real_Term[s] = e->Scattering_Length;
        t.Name[s] = Pad(e->Symbol, 2) + "  ";
      } else {
        // An object whose label names no element gets a scattering length of 0 and a blank name,
        // and its Fermi line is not printed.
        t.Real_Term[s] = 0.0f;
        t.Name[s] = "    ";
      }
      species_of(g) = -n;
      Listing(object_line);
      if (e) Listing(fermi + okey + fortio::Format("(F9.4)", t.Real_Term[s]));
    }
    t.Count = n;
  }
  // Magnetic-only phases go straight to their form factors.
  if (!magnetic_phase && ajbt != 1 && ajbt != 5) {
    t.Count = n;
    return;
  }

  Listing("");
  Listing(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
  Listing("");
  // The number n carries on from the scattering lengths, so in a mixed phase one atom can own two
  // entries: one in Scattering_Species and one in Magnetic_Species.
  for (int g = 1; g <= natoms; ++g) {
    if (n < nsc) n = nsc;
    const Atom_View a = atom(g);
    const std::string key = a.type4;
    if (const int j = Find_Species(t, n, key)) {
      magnetic_of(g) = j;
      continue;
    }
    if (const int r = Find_J0(key)) {
      if (!Add_Species(n)) return;
      const auto s = static_cast<std::size_t>(n - 1);
      magnetic_of(g) = n;
      // The seven coefficients fill places 0 to 6 in the order of the heading; the two scattering
      // terms are cleared because they play no part here.
      for (std::size_t i = 0; i < 7; ++i) t.Block[s][i] = gemlat::Magnetic_J0_Table[static_cast<std::size_t>(r - 1)].Coeff[i];
      t.Name[s] = key;
      t.Real_Term[s] = t.Imag_Term[s] = 0.0f;
      Listing(" " + key + " " + F94(t.Block[s].data(), 7));
      continue;
    }
    // The name of the ion is built from the label of the object: "Fe1" gives "MFE1", while a digit
    // in second place ends the name, so "O2a" gives "MO2 ".
    std::string mname = a.label.size() >= 2 && Is_Digit(a.label[1]) ? "M" + Pad(a.label, 2) + " " : "M" + Pad(a.label, 3);
    mname = To_Upper_Case(mname);
    const int k = Object_Position(a.type4);
    // Only the magnetic object types, 9 to 15, go on; a plain object or an unknown type stops the
    // run.
    if (k < 9) {
      Not_Found(false, a.type4);
      return;
    }
    ++objects;
    // The other magnetic types are counted as objects but get no species here, so their entry
    // keeps the value from the reset.
    if (a.type4 != "MPOL") continue;
    if (const int j = Find_Species(t, n, mname)) {
      magnetic_of(g) = -j;
      Listing(" => Spin component of the magnetic moment <j0> :");
      Listing(" " + t.Name[static_cast<std::size_t>(j - 1)] + " " + F94(t.Block[static_cast<std::size_t>(j - 1)].data(), 7));
      continue;
    }
    const int r = Find_J0(mname);
    if (r == 0) {
      Not_Found(false, a.type4);
      return;
    }
    if (!Add_Species(n)) return;
    const auto s = static_cast<std::size_t>(n - 1);
    magnetic_of(g) = -n;
    auto& b = t.Block[s];
    // Clearing the whole block first leaves zeros for the parts that have no table row.
    b.fill(0.0f);
    const auto ri = static_cast<std::size_t>(r - 1);
    for (std::size_t i = 0; i < 7; ++i) b[i] = gemlat::Magnetic_J0_Table[ri].Coeff[i];
    // The <j2> and <j4> tables share the row numbers of <j0> up to row 97, while <j6> begins at
    // row 59, so row 60 reads index 1 of that table. The size checks keep a shorter table from
    // being overrun.
    const bool has_j24 = r <= 97 && ri < gemlat::Magnetic_J2_Table.size() && ri < gemlat::Magnetic_J4_Table.size();
    const bool has_j6 = has_j24 && r >= 59 && static_cast<std::size_t>(r - 59) < gemlat::Magnetic_J6_Table.size();
    if (has_j24) {
      // Each part takes seven places: <j0> from 0, <j2> from 7, <j4> from 14 and <j6> from 21.
      for (std::size_t i = 0; i < 7; ++i) {
        b[7 + i] = gemlat::Magnetic_J2_Table[ri].Coeff[i];
        b[14 + i] = gemlat::Magnetic_J4_Table[ri].Coeff[i];
      }
    }
    if (has_j6)
      for (std::size_t i = 0; i < 7; ++i) b[21 + i] = gemlat::Magnetic_J6_Table[static_cast<std::size_t>(r - 59)].Coeff[i];
    // The symbol equals the name built from the label, so another MPOL object with that name
    // shares this entry.
    t.Name[s] = Pad(gemlat::Magnetic_J0_Table[ri].Symb);
    t.Real_Term[s] = t.Imag_Term[s] = 0.0f;
    Listing(" MPOL   Magnetic Form-factor of an user-supplied object");
    Listing(" " + t.Name[s] + " <j0>: " + F94(&b[0], 7));
    if (has_j24) {
      Listing(" " + t.Name[s] + " <j2>: " + F94(&b[7], 7));
      Listing(" " + t.Name[s] + " <j4>: " + F94(&b[14], 7));
    }
    if (has_j6) Listing(" " + t.Name[s] + " <j6>: " + F94(&b[21], 7));
  }
  t.Count = n;
}

// Works on a species already named in the table, both numbers counting from 1. Only the
// coefficient block and the name change, so dispersion terms entered earlier stay as they are.
void Load_Xray_Coefficients_By_Name(int species, int pattern) {
  Scattering_Species_Pattern& t = Scattering_Species_Table()(pattern);
  const auto s = static_cast<std::size_t>(species - 1);
  const std::string key = To_Lower_Case(Pad(t.Name[s]));
  if (const gemlat::Xray_Form_Type* x = Find_Xray(key)) {
    Fill_Xray(t, species, *x);
    // The name is stored in lower case, the form in which the X-ray pass of the set-up searches
    // for it.
    t.Name[s] = key;
    return;
  }
  Not_Found(false, t.Name[s]);
}

}  // namespace rivano
