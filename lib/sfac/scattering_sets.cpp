/*
 * Gathers the scattering constants of a structure's chemical species into one Scattering_Set_Type,
 * either from keyword lines of a file or from the library tables. The reader turns each keyword
 * line into one entry of a set. The builder finds the distinct species among the atoms, fills
 * their values from the neutron, anomalous and X-ray tables in turn, writes species numbers back
 * into the atom list, and lets an optional second set override what the tables gave. Both get
 * their parallel arrays, indexed by species, from Allocate_Scattering_Set.
 */
#include "lib/sfac/scattering_sets.h"

#include <algorithm>
#include <cmath>

#include "lib/sfac/structure_factors.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

void Line(std::optional<int> lun, const std::string& text) {
  if (lun) units::Write_Record(*lun, text);
}

int Atom_Count(const Atom_List_Type& atoms) {
  return std::clamp(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
}

// The numbers of one keyword line. Only the fields of its own kind are filled; the others stay 0,
// which Build_Scattering_Species takes as "not given".
struct Additional_Entry {
  std::string name;
  float br = 0, bi = 0, fp = 0, fpp = 0;
  float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
  float c = 0;
};

}  // namespace

// Replaces the whole set, so nothing of an earlier use lingers, and gives all arrays the same
// zero-filled length. The zeros matter: the callers write only the values they find.
void Allocate_Scattering_Set(int n, Scattering_Set_Type& set) {
  const std::size_t m = static_cast<std::size_t>(std::max(n, 0));
  set = Scattering_Set_Type{};
  set.Species_Count = n;
  set.Br.assign(m, 0.0f);
  set.Bi.assign(m, 0.0f);
  set.Dfp.assign(m, 0.0f);
  set.Dfpp.assign(m, 0.0f);
  set.Species_Symbol.assign(m, std::string(6, ' '));
  set.Xray_Coefficients.assign(m, Xray_Form_Type{});
}

// The four-Gaussian form: c plus the sum of a[i] exp(-b[i] s^2). At s = 0 it is the plain sum of
// the a's and c; at s = 0.5 a term with b = 4 is reduced by exp(-1).
float Calc_Xray_Form_Factor(float s, const float a[4], const float b[4], float c) {
  const float s2 = s * s;
  float f = c;
  for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s2);
  return f;
}

void Read_Additional_Scattering_Factors(const std::vector<std::string>& lines, Scattering_Set_Type& set, bool& ok,
                                        std::string& message, std::string_view file) {
  set = Scattering_Set_Type{};
  ok = true;
  message.clear();
  std::vector<Additional_Entry> store;
  int keyword_lines = 0;
  std::size_t at = 0;   // the number of the line looked at
  // Every refusal of a line goes through here: it empties the set, so entries read before the bad
  // line are never handed over half complete.
  auto fail = [&](const std::string& what, const std::string& text, const std::string& why = {}) {
    ok = false;
    message = what + std::string(ftext::Trim(text));
    if (!file.empty())
      message += " (line " + std::to_string(at) + " of " + std::string(file) + (why.empty() ? "" : ": " + why) + ")";
    set = Scattering_Set_Type{};
  };
  for (const std::string& raw : lines) {
    ++at;
    // The padding to at least 132 keeps the first step from cutting anything, and the leading
    // blanks go before the cut to 132. A line indented by 10 therefore keeps its characters up to
    // column 142.
    const std::string text = ftext::Fixed(ftext::Adjustl(ftext::Fixed(raw, std::max<std::size_t>(raw.size(), 132))), 132);
    const std::size_t blank = text.find(' ');
    // Only the keyword is compared in upper case. The name after it keeps its own case, which
    // matters when the builder matches it to a species symbol.
    const std::string up = To_Upper_Case(text.substr(0, 7));
    int kind = 0;
    std::size_t key = 0;
    if (up.compare(0, 2, "B_") == 0) {
      kind = 1;
      key = 2;
    } else if (up.compare(0, 5, "DELT_") == 0) {
      kind = 2;
      key = 5;
    } else if (up.compare(0, 7, "XCOEFF_") == 0) {
      kind = 3;
      key = 7;
    }
    // Lines without a keyword are passed over in silence, but they have been counted in "at", so a
    // message gives the position among all lines.
    if (kind == 0) continue;
    static const char* const what[] = {"", "Error reading scattering length on line containing: ",
                                       "Error reading anomalous scattering terms on line containing: ",
                                       "Error reading X-ray scattering coefficients on line containing: "};
    // A line with no blank among its 132 characters has no numbers after its name.
    if (blank == std::string::npos) {
      fail(what[kind], text, "no blank parts the numbers from the name");
      return;
    }
    ++keyword_lines;
    Additional_Entry e;
    // The name is what stands between keyword and first blank, held to 4 characters: "B_Mn55 0.3
    // 0" gives "Mn55". A blank straight after the keyword gives an empty name, not a refusal.
    e.name = ftext::Fixed(blank > key ? text.substr(key, blank - key) : std::string(), 4);
    const std::string_view numbers = std::string_view(text).substr(blank);
    fortio::Status st;
    if (kind == 1)
      st = fortio::Read_List(numbers, e.br, e.bi);
    else if (kind == 2)
      st = fortio::Read_List(numbers, e.fp, e.fpp);
    else
      st = fortio::Read_List(numbers, e.a[0], e.a[1], e.a[2], e.a[3], e.b[0], e.b[1], e.b[2], e.b[3], e.c);
    if (!st.ok()) {
      fail(what[kind], text, fortio::List_Failure_Why(st));
      return;
    }
    // Storing stops at the limit while reading and counting go on, so a malformed line further
    // down is still reported, and ahead of the limit message.
    if (static_cast<int>(store.size()) < Max_Additional_Factors) store.push_back(e);
  }
  if (keyword_lines > Max_Additional_Factors) {
    ok = false;
    message = fortio::Format("(A,I3,A)", "The number of additional scattering factors is limited to ",
                             Max_Additional_Factors, " !!!");
    set = Scattering_Set_Type{};
    return;
  }
  // No keyword line at all is no error: ok stays true and the set stays empty, which the builder
  // ignores because Species_Count is 0.
  if (store.empty()) return;
  Allocate_Scattering_Set(static_cast<int>(store.size()), set);
  // One species per line, without merging: a B_ line and a DELT_ line for the same name give two
  // entries. The builder applies both, each leaving the other's values alone because its own are 0
  // there.
  for (std::size_t m = 0; m < store.size(); ++m) {
    const Additional_Entry& e = store[m];
    set.Species_Symbol[m] = ftext::Fixed(e.name, 6);
    set.Br[m] = e.br;
    set.Bi[m] = e.bi;
    set.Dfp[m] = e.fp;
    set.Dfpp[m] = e.fpp;
    Xray_Form_Type& x = set.Xray_Coefficients[m];
    x.Symb = e.name;
    for (int k = 0; k < 4; ++k) {
      x.a[k] = e.a[k];
      x.b[k] = e.b[k];
    }
    x.c = e.c;
    x.Z = 0;
  }
}

// The atom list is changed as well as read. The message is written only on failure, so a caller
// must look at ok first.
void Build_Scattering_Species(Atom_List_Type& atoms, Scattering_Set_Type& species, bool& ok, std::string& message,
                              std::optional<float> lambda, std::optional<int> lun,
                              const Scattering_Set_Type* additional) {
  species = Scattering_Set_Type{};
  ok = true;
  Load_Element_Table();
  const int natoms = Atom_Count(atoms);
  std::vector<std::string> keys, first_sfac;
  std::vector<float> lengths;
  std::vector<int> atom_z(static_cast<std::size_t>(natoms), 0);
  for (int j = 0; j < natoms; ++j) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
    // The key is taken from the symbol as it came in, before the normalised form overwrites it
    // below; the neutron lookup uses this key.
    const std::string key = To_Upper_Case(ftext::Fixed(a.Chem_Symbol, 4));
    std::string chem;
    int z = 0;
    Get_Chem_Symbol(key, chem, &z);
    a.Chem_Symbol = ftext::Fixed(chem, 2);
    // The atom records carry no atomic number of their own: it is kept here for the
    // species (the last atom of a species gives its Z).
    atom_z[static_cast<std::size_t>(j)] = z;
    // The length starts at 0 and a magnitude under 1e-4 counts as not found, which ends the build.
    float b = 0.0f;
    Get_Neutron_Scattering_Length(key, b);
    if (std::fabs(b) < 1.0e-4f) {
      ok = false;
      message = "The Fermi Length of Species " + key + " was not found";
      return;
    }
    // The first atom with a new key fixes the species order and the symbol used for the X-ray
    // lookup. The three vectors grow together and share one index.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(key);
      lengths.push_back(b);
      first_sfac.push_back(a.Sfac_Symbol);
    }
  }
  Free_Element_Table();
  const int n = static_cast<int>(keys.size());
  Allocate_Scattering_Set(n, species);
  for (int k = 0; k < n; ++k) species.Br[static_cast<std::size_t>(k)] = lengths[static_cast<std::size_t>(k)];

  // Without a wavelength, without a matching anode line, or without a table row for the species,
  // the dispersion terms stay 0 and the build goes on.
  if (lambda) {
    const int w = Nearest_Anode_Line(*lambda);
    if (w >= 0) {
      Load_Anomalous_Scattering_Table();
      for (int k = 0; k < n; ++k) {
        const std::string key = To_Lower_Case(keys[static_cast<std::size_t>(k)]);
        for (const Anomalous_Scattering_Type& r : Anomalous_Scattering_Table)
          if (ftext::Equal(r.Symb, key)) {
            species.Dfp[static_cast<std::size_t>(k)] = r.Fp[w];
            species.Dfpp[static_cast<std::size_t>(k)] = r.Fpp[w];
            break;
          }
      }
      Free_Anomalous_Scattering_Table();
    }
  }

  Load_Xray_Form_Factor_Table();
  for (int k = 0; k < n; ++k) {
    std::string key = ftext::Fixed(To_Lower_Case(first_sfac[static_cast<std::size_t>(k)]), 4);
    // A symbol with a charge sign is looked up as it stands, "FE+3" as "fe+3". One without a sign
    // but longer than two characters, such as "MN55", gives way to the chemical key.
    if (key.find_first_of("+-") == std::string::npos && ftext::Len_Trim(key) > 2)
      key = ftext::Fixed(To_Lower_Case(keys[static_cast<std::size_t>(k)]), 4);
    bool found = false;
    for (const Xray_Form_Type& r : Xray_Form)
      if (ftext::Fixed(r.Symb, 4) == key) {
        species.Xray_Coefficients[static_cast<std::size_t>(k)] = r;
        found = true;
        break;
      }
    if (!found) {
      ok = false;
      message = "Error: X-ray scattering form factor coefficients not found for " + key;
      return;
    }
  }
  Free_Xray_Form_Factor_Table();

  for (int j = 0; j < natoms; ++j) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
    const std::string key = To_Upper_Case(ftext::Fixed(a.Chem_Symbol, 4));
    const auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end()) continue;
    const std::size_t k = static_cast<std::size_t>(at - keys.begin());
    // Species numbers count from 1, and Calc_Structure_Factors_Hkl_Set takes 1 off again. Z must
    // be set after the table record was copied, since the copy would overwrite it.
    a.Indices[0] = static_cast<int>(k) + 1;
    species.Xray_Coefficients[k].Z = atom_z[static_cast<std::size_t>(j)];
    species.Species_Symbol[k] = ftext::Fixed(a.Sfac_Symbol, 6);
  }

  // The overrides come last so that they win over the tables; where two entries name one species,
  // the later one wins.
  if (additional && additional->Species_Count >= 1) {
    const int na = std::min({additional->Species_Count, static_cast<int>(additional->Species_Symbol.size()),
                             static_cast<int>(additional->Br.size()), static_cast<int>(additional->Bi.size()),
                             static_cast<int>(additional->Dfp.size()), static_cast<int>(additional->Dfpp.size()),
                             static_cast<int>(additional->Xray_Coefficients.size())});
    for (int m = 0; m < na; ++m) {
      const std::size_t q = static_cast<std::size_t>(m);
      for (int k = 0; k < n; ++k) {
        const std::size_t s = static_cast<std::size_t>(k);
        // The symbols must agree in all 6 characters, case included: "Mn" does not match "MN".
        if (ftext::Fixed(additional->Species_Symbol[q], 6) != ftext::Fixed(species.Species_Symbol[s], 6)) continue;
        // A value within 1e-5 of zero means "not given", so an entry cannot set a tabulated value
        // to 0.
        if (std::fabs(additional->Br[q]) > 1.0e-5f) species.Br[s] = additional->Br[q];
        if (std::fabs(additional->Bi[q]) > 1.0e-5f) species.Bi[s] = additional->Bi[q];
        if (std::fabs(additional->Dfp[q]) > 1.0e-5f) species.Dfp[s] = additional->Dfp[q];
        if (std::fabs(additional->Dfpp[q]) > 1.0e-5f) species.Dfpp[s] = additional->Dfpp[q];
        const Xray_Form_Type& x = additional->Xray_Coefficients[q];
        // The nine coefficients are one fit and are replaced together, judged by the sum of the
        // a's. Symb and Z stay those of the table and the atoms, so the listing still shows the
        // table's symbol.
        if (std::fabs(x.a[0] + x.a[1] + x.a[2] + x.a[3]) > 1.0e-5f) {
          Xray_Form_Type& own = species.Xray_Coefficients[s];
          for (int i = 0; i < 4; ++i) {
            own.a[i] = x.a[i];
            own.b[i] = x.b[i];
          }
          own.c = x.c;
        }
      }
    }
  }

  // The set is complete here; what follows only prints it, overrides included.
  if (!lun) return;
  Line(lun, "");
  if (lambda)
    Line(lun, fortio::Format("(A,F10.6,A)", "  WAVELENGTH: ", *lambda, " Angstroms"));
  else
    Line(lun, "  WAVELENGTH NOT PROVIDED! ");
  Line(lun, "");
  Line(lun, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
  Line(lun, "  " + std::string(51, '='));
  Line(lun, "");
  Line(lun, "  FERMI LENGTHS ");
  Line(lun, fortio::Format("(A,I3)", "   Number of chemically different species: ", n));
  Line(lun, "");
  Line(lun, "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number");
  for (int k = 0; k < n; ++k) {
    const std::size_t s = static_cast<std::size_t>(k);
    Line(lun, fortio::Format("(5X,A11,2F10.6,20X,I8)", ftext::Fixed(species.Species_Symbol[s], 11), species.Br[s],
                             species.Bi[s], species.Xray_Coefficients[s].Z));
  }
  for (int k = 0; k < 3; ++k) Line(lun, "");
  Line(lun, "");
  Line(lun, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
  Line(lun, "  " + std::string(51, '='));
  Line(lun, "");
  Line(lun, "");
  Line(lun, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
  Line(lun, "");
  Line(lun, fortio::Format("(A,I3)", "   Number of chemically different species: ", n));
  Line(lun, "");
  Line(lun, " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3       a4       b4        c"
            "      Dfp     Dfpp");
  for (int k = 0; k < n; ++k) {
    const std::size_t s = static_cast<std::size_t>(k);
    const Xray_Form_Type& x = species.Xray_Coefficients[s];
    // Eleven numbers to match 11F9.5: the a, b pairs interleaved, then c, Dfp and Dfpp. A change
    // of the order needs the heading changed too.
    Line(lun, fortio::Format("(2X,A6,8X,A4,8X,11F9.5)", ftext::Fixed(species.Species_Symbol[s], 6),
                             ftext::Fixed(x.Symb, 4), x.a[0], x.b[0], x.a[1], x.b[1], x.a[2], x.b[2], x.a[3], x.b[3],
                             x.c, species.Dfp[s], species.Dfpp[s]));
  }
  for (int k = 0; k < 3; ++k) Line(lun, "");
}

}  // namespace gemlat
