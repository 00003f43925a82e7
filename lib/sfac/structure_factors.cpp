/*
 * Calculates structure factors for a reflection list in stages, keeping the result of each stage
 * in tables at namespace scope. Set-up sizes the tables and fills the rotated indices, translation
 * phases and scattering factors; after it come the occupancy and temperature factors, then the
 * symmetry sums per atom, and a final sum over atoms stores amplitude and phase in the
 * reflections. A later stage reads what the earlier ones left, so the order matters, and after a
 * change to a few atoms the update routine repeats just the affected stage and the final sum.
 * Because callers share the tables, two lists cannot be worked on at the same time; the worker
 * threads started here split one list by reflection and write to separate columns. Failures are
 * reported through an error flag and a message.
 */
#include "lib/sfac/structure_factors.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

#include "lib/math/general_maths.h"
#include "lib/sfac/group_sums.h"
#include "lib/sfac/phase_kernels.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// Entry points that can fail clear this flag first and set it on failure. Clearing leaves the
// message text as it was, so the message means something only while the flag is true.
bool SF_Error = false;
std::string SF_Error_Message;
bool SF_Tables_Ready = false;
// Numbers of atoms, reflections and summed operators, in this order, for which the tables were
// last set up with success.
std::array<int, 3> SF_Table_Sizes{};

// The species tables below are independent of any reflection list. Atom_Species_Index counts from
// 1, so the coefficients of atom j sit at Atom_Species_Index[j - 1] - 1 in the species vectors.
int Num_Species = 0;
std::vector<int> Atom_Species_Index;
std::vector<std::array<float, 4>> Species_A;
std::vector<std::array<float, 4>> Species_B;
std::vector<float> Species_C;
std::vector<float> Species_Z;

// One value per atom, with a meaning that depends on the radiation: f' for X-rays, the Fermi
// length for neutrons. For X-rays it is already contained in AF0 and must not be added again in
// the sums.
std::vector<float> AFP;
// f'' per atom. It does not vary with the reflection, which is why it is a vector and not a table
// like AF0.
std::vector<float> AFPP;
// Atoms run down a column and reflections across: Column(i) is the contiguous block of reflection
// i, and its entry j - 1 belongs to atom j. TOcc, Aj and Bj have the same layout.
SF_Table<float> AF0;
// HR and HTR have operators down the column in place of atoms: the rotated indices and the
// translation part of the phase, in cycles.
SF_Table<Vec3i> HR;
SF_Table<float> HTR;
// Occupancy times the isotropic temperature factor, the part that changes when an atom's Occ or
// Biso changes.
SF_Table<float> TOcc;
// Sums over the operators of the cosines (Aj) and sines (Bj) of an atom's phases, with the
// anisotropic temperature factor inside them.
SF_Table<float> Aj;
SF_Table<float> Bj;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMottBethe = 0.023934f;
// Upper limit on the ranges a list is split into; 1 keeps all work in the calling thread.
int threads = 1;
bool allocation_failed = false;   // the last list set-up could not allocate its tables

// The message is cut at 150 characters; the flag is set whatever the text.
void Set_Error(std::string_view text) {
  SF_Error = true;
  SF_Error_Message = std::string(text.substr(0, 150));
}

int Count_Of(int n) { return n < 0 ? 0 : n; }
// The smaller of the declared number and the stored length, so that loops never index past the
// vector: N_Atoms = 10 with 8 atoms stored gives 8, and a negative number gives 0.
int Atom_Count(const Atom_List_Type& atoms) {
  return std::min(Count_Of(atoms.N_Atoms), static_cast<int>(atoms.Atoms.size()));
}
// Same rule as Atom_Count. Table sizes and loop limits both come from these helpers and so agree
// with each other.
int Reflection_Count(const Reflection_List_Type& r) {
  return std::min(Count_Of(r.Num_Reflections), static_cast<int>(r.Reflections.size()));
}
// The operators the sums run over (group_sums.h).
int Operator_Count(const Space_Group_Type& g) { return sfac_detail::Summed_Operator_Count(g); }

// The first three characters of a mode after its leading blanks, in upper case; "XRA"
// when absent.
std::string Mode3(std::optional<std::string_view> mode) {
  // An absent mode means X-rays; a mode that is present but unknown is passed on as it is and
  // matches none of the callers' branches.
  if (!mode) return "XRA";
  // Leading blanks go before the cut to three characters, so "  xray" becomes "XRA".
  const std::string a = ftext::Adjustl(*mode);
  return To_Upper_Case(ftext::Fixed(a, 3));
}

// A text compared as a whole, trailing blanks ignored.
bool Is(std::optional<std::string_view> text, std::string_view word) { return ftext::Equal(*text, word); }

// The phase of an atom at x for the rotated indices h and the phase shift t.
inline float Phase_Of(const Vec3i& h, const Vec3f& x, float t) {
  // The bracket is summed in single precision and only the product with 2 pi is formed in double.
  // Operator_Terms adds the terms in the same order; keep the two alike, since a table filled by
  // one is updated through the other.
  const float bracket = static_cast<float>(h[0]) * x[0] + static_cast<float>(h[1]) * x[1] +
                        static_cast<float>(h[2]) * x[2] + t;
  return static_cast<float>(kTwoPi * static_cast<double>(bracket));
}

// The comparison is exact: any other spelling makes the atom isotropic in the sums.
inline bool Is_Aniso(const Atom_Type& a) { return a.Th_Type == "aniso"; }

// U is read in the order 11, 22, 33, 12, 13, 23. The off-diagonal terms occur twice in the
// symmetric quadratic form, hence the factors of 2. The values enter as betas, with no factor for
// the cell or for 2 pi^2.
inline float Aniso_Factor(const Atom_Type& a, float h1, float h2, float h3) {
  const auto& b = a.U;
  return std::exp(-(b[0] * h1 * h1 + b[1] * h2 * h2 + b[2] * h3 * h3 + 2.0f * b[3] * h1 * h2 +
                    2.0f * b[4] * h1 * h3 + 2.0f * b[5] * h2 * h3));
}

// Runs fn(first, last) over the reflections 1..n in contiguous ranges, one per thread.
template <class Fn>
void For_Reflections(int n, Fn fn) {
  // No more ranges than reflections, and at least one even for an empty list.
  const int t = std::clamp(threads, 1, std::max(1, n));
  // Short lists run in the caller, where starting threads would cost more than it gains. An empty
  // list calls fn(1, 0), so fn must accept a range with nothing in it.
  if (t == 1 || n < 64) {
    fn(1, n);
    return;
  }
  std::vector<std::thread> pool;
  // Rounded up so that t ranges cover the list: n = 100 with t = 3 gives chunks of 34 and the
  // ranges 1-34, 35-68 and 69-100.
  const int chunk = (n + t - 1) / t;
  for (int k = 1; k < t; ++k) {
    // Rounding up can use up the list before the last thread: n = 64 with t = 60 gives chunks of
    // 2, and from k = 32 on the range would start at 65. Such ranges start no thread.
    const int a = 1 + k * chunk, b = std::min(n, (k + 1) * chunk);
    if (a <= b) pool.emplace_back([=] { fn(a, b); });
  }
  // The caller takes the first range itself, so t ranges need t - 1 new threads.
  fn(1, std::min(n, chunk));
  // Joining before the return keeps alive what fn refers to in the caller's frame. It also means a
  // stage is complete before the next one reads its table.
  for (auto& th : pool) th.join();
}

// Keeps a table at the sizes of the lists given, so that routines called on lists of
// other sizes than those of the set-up never reach past a table.
template <class T>
void Fit(SF_Table<T>& t, int a, int b) {
  // A table that already has the right sizes keeps its contents; callers that need zeros have to
  // fill them in themselves.
  if (t.n1 != a || t.n2 != b) t.Reset(a, b);
}
// As for the tables: a change of length sets the whole vector to zero, an equal length leaves the
// values alone.
void Fit(std::vector<float>& v, int n) {
  if (static_cast<int>(v.size()) != n) v.assign(static_cast<std::size_t>(n), 0.0f);
}

// ---- listing helpers

void Line(std::optional<int> lun, const std::string& text) {
  // Without a unit nothing is written, so the builders can call this freely whether or not a
  // listing was asked for.
  if (lun) units::Write_Record(*lun, text);
}
void Empty(std::optional<int> lun, int n = 1) {
  for (int k = 0; k < n; ++k) Line(lun, "");
}

// Both sides of the species search are brought to four characters, so short symbols compare with
// their trailing blanks.
std::string Lower_Key4(std::string_view text) { return ftext::Fixed(To_Lower_Case(ftext::Fixed(text, 4)), 4); }

// The species of the X-ray table per atom: the record (1-based, 0 when missing), the
// distinct records in order of first appearance and the first atom of each.
struct Species_Match {
  // For atoms whose records are 30, 10, 30: record = {30, 10, 30}, distinct = {30, 10}, first =
  // {1, 2}. The vectors distinct and first run in parallel; record has one entry per atom.
  std::vector<int> record, distinct, first;
  int missing_atom = 0;   // first atom without a record (1-based), 0 when none
};

// Loads the form-factor table and leaves it loaded, because the results are positions in it. The
// caller frees it after its last use of those positions.
Species_Match Match_Xray_Species(const Atom_List_Type& atoms) {
  Load_Xray_Form_Factor_Table();
  const int n = Atom_Count(atoms);
  Species_Match m;
  m.record.assign(static_cast<std::size_t>(n), 0);
  for (int j = 1; j <= n; ++j) {
    const std::string key = Lower_Key4(atoms.Atoms[static_cast<std::size_t>(j - 1)].Sfac_Symbol);
    int r = 0;
    for (int k = 0; k < static_cast<int>(Xray_Form.size()); ++k)
      if (ftext::Fixed(Xray_Form[static_cast<std::size_t>(k)].Symb, 4) == key) {
        r = k + 1;
        break;
      }
    m.record[static_cast<std::size_t>(j - 1)] = r;
    // An atom without a record does not enter the distinct list, and the scan goes on, so the
    // listing still shows the species that were found.
    if (r == 0) {
      if (m.missing_atom == 0) m.missing_atom = j;
      continue;
    }
    if (std::find(m.distinct.begin(), m.distinct.end(), r) == m.distinct.end()) {
      m.distinct.push_back(r);
      m.first.push_back(j);
    }
  }
  return m;
}

void Missing_Species(const Atom_List_Type& atoms, int atom) {
  Set_Error("The Species " + Lower_Key4(atoms.Atoms[static_cast<std::size_t>(atom - 1)].Sfac_Symbol) +
            " was not found");
}

void Xray_Title(std::optional<int> lun, bool electrons) {
  Line(lun, "");
  if (electrons) {
    Line(lun, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)");
    Line(lun, "  " + std::string(78, '='));
  } else {
    Line(lun, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
    Line(lun, "  " + std::string(51, '='));
  }
  Line(lun, "");
}

// f' and f'' of each atom's element at the anode line nearest to lambda.
void Anomalous_Terms(const Atom_List_Type& atoms, std::optional<float> lambda, std::optional<int> lun) {
  // AFP and AFPP are not touched without a wavelength; after a set-up, which clears them first,
  // they are therefore zero.
  if (!lambda) {
    Line(lun, "  Missed lambda, anomalous dipersion corrections not applied   ");
    Line(lun, "  The default wavelength is that of Cu-Kalpha1 spectral line  ");
    return;
  }
  // The row of the anode table also selects the entry of Fp and Fpp in each element's record.
  const int w = Nearest_Anode_Line(*lambda);
  if (w < 0) return;   // no anode line within reach: no anomalous terms
  Load_Anomalous_Scattering_Table();
  const int n = Atom_Count(atoms);
  for (int j = 1; j <= n; ++j) {
    // The element symbol is the key here, whereas the form factors are searched by Sfac_Symbol: an
    // ion and its neutral atom can differ in f0 and share f' and f''. Atoms whose element is not
    // in the table keep the values they had.
    const std::string key = To_Lower_Case(ftext::Fixed(atoms.Atoms[static_cast<std::size_t>(j - 1)].Chem_Symbol, 2));
    for (const Anomalous_Scattering_Type& r : Anomalous_Scattering_Table)
      if (ftext::Equal(r.Symb, key)) {
        AFP[static_cast<std::size_t>(j - 1)] = r.Fp[w];
        AFPP[static_cast<std::size_t>(j - 1)] = r.Fpp[w];
        break;
      }
  }
  Free_Anomalous_Scattering_Table();
}

std::string Species_Count_Line(int n) { return fortio::Format("(A,I3)", "   Number of chemically different species: ", n); }

// Reads Xray_Form, so it must run before the table is freed.
void Xray_Species_Listing(std::optional<int> lun, const Atom_List_Type& atoms, const Species_Match& m) {
  if (!lun) return;
  Line(lun, "");
  Line(lun, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
  Line(lun, "");
  Line(lun, Species_Count_Line(static_cast<int>(m.distinct.size())));
  Line(lun, "");
  Line(lun, "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c      Dfp     Dfpp");
  for (std::size_t k = 0; k < m.distinct.size(); ++k) {
    const Xray_Form_Type& r = Xray_Form[static_cast<std::size_t>(m.distinct[k] - 1)];
    // Dfp and Dfpp come from the first atom of the species. At this point they are still the
    // tabulated values, since Build_Reflection_Tables applies its scale after the listing.
    const int j = m.first[k];
    Line(lun, fortio::Format("(5X,A7,11F9.5)", ftext::Fixed(atoms.Atoms[static_cast<std::size_t>(j - 1)].Chem_Symbol, 7),
                             r.a[0], r.b[0], r.a[1], r.b[1], r.a[2], r.b[2], r.a[3], r.b[3], r.c,
                             AFP[static_cast<std::size_t>(j - 1)], AFPP[static_cast<std::size_t>(j - 1)]));
  }
  Empty(lun, 3);
}

// c + f' + the four Gaussians, in this order, from the Gaussians' exponentials e.
inline float F0_From(const Xray_Form_Type& r, float afp, const float* e) {
  // The order of the additions is part of the result in single precision; another order can change
  // the last digits.
  float f = r.c + afp;
  for (int m = 0; m < 4; ++m) f += r.a[m] * e[m];
  return f;
}

// The position of each atom's record among the distinct records.
std::vector<int> Species_Slots(const Species_Match& m) {
  // Needs a match without missing atoms: a record of 0 would give a slot one past the last
  // species.
  std::vector<int> slot(m.record.size(), 0);
  for (std::size_t j = 0; j < m.record.size(); ++j)
    slot[j] = static_cast<int>(std::find(m.distinct.begin(), m.distinct.end(), m.record[j]) - m.distinct.begin());
  return slot;
}

// exp(-b s^2) of the four Gaussians of each distinct record: the atoms of one species
// share them.
void Species_Exponentials(const Species_Match& m, float s2, std::vector<float>& e) {
  // Four consecutive values per species, so the Gaussians of slot k start at 4 * k. Computing them
  // per species replaces 4 exponentials per atom by 4 per distinct record.
  e.resize(4 * m.distinct.size());
  for (std::size_t k = 0; k < m.distinct.size(); ++k) {
    const Xray_Form_Type& r = Xray_Form[static_cast<std::size_t>(m.distinct[k] - 1)];
    for (int q = 0; q < 4; ++q) e[4 * k + static_cast<std::size_t>(q)] = std::exp(-r.b[q] * s2);
  }
}

// The columns of AF0 from the form-factor records matched to the atoms: `value` gets the
// record of atom j, its AFP, (sin theta / lambda)^2 and the four exponentials of its species.
template <class Value>
void Fill_AF0_Columns(const Reflection_List_Type& reflections, int natoms, int nrefs, const Species_Match& m,
                      Value value) {
  // Callers check missing_atom first, because a record of 0 would index the form-factor table at
  // -1. The slots do not depend on the reflection and are worked out once.
  const std::vector<int> slot = Species_Slots(m);
  For_Reflections(nrefs, [&](int i0, int i1) {
    // Declared inside the range function so that each thread has its own buffer; it is reused from
    // one reflection to the next.
    std::vector<float> e;
    for (int i = i0; i <= i1; ++i) {
      const float s = reflections.Reflections[static_cast<std::size_t>(i - 1)].SinTh_Lda;
      const float s2 = s * s;
      Species_Exponentials(m, s2, e);
      // A range writes only the columns of its own reflections, which is why the threads need no
      // lock.
      float* col = AF0.Column(i);
      for (int j = 1; j <= natoms; ++j) {
        const Xray_Form_Type& r = Xray_Form[static_cast<std::size_t>(m.record[static_cast<std::size_t>(j - 1)] - 1)];
        col[j - 1] = value(r, AFP[static_cast<std::size_t>(j - 1)], s2,
                           &e[4 * static_cast<std::size_t>(slot[static_cast<std::size_t>(j - 1)])]);
      }
    }
  });
}

}  // namespace

// Values below 1 are taken as 1.
void Set_SF_Threads(int n) { threads = std::max(1, n); }

// Returns the 0-based row of the closest K-alpha1 wavelength; on a tie the earlier row stays. The
// result is -1 when no row lies closer than 1000, which callers must test before using it as an
// index.
int Nearest_Anode_Line(float lambda) {
  float best = 1000.0f;
  int line = -1;
  for (int k = 0; k < ANODE_WAVELENGTH_ROWS; ++k) {
    const float d = std::fabs(lambda - Anode_Wavelength_Table[k].Kalpha1);
    if (d < best) {
      best = d;
      line = k;
    }
  }
  return line;
}

// Mott-Bethe relation between the electron and the X-ray form factor. The f0 passed in may contain
// f'; the full set-up clears AFP before the electron table is built, so there it does not.
float Electron_Form_Factor(float z, float f0, float s2, const std::array<float, 4>& a, const std::array<float, 4>& b) {
  // At s2 = 0 the quotient is 0/0. Expanding the Gaussians gives f0 = z - s2 * (sum of a*b) for
  // small s2 when the a and c add up to z, so the quotient tends to the sum of a*b used below.
  if (s2 > 0.0f) return kMottBethe * (z - f0) / s2;
  float lim = 0.0f;
  for (int m = 0; m < 4; ++m) lim += a[static_cast<std::size_t>(m)] * b[static_cast<std::size_t>(m)];
  return kMottBethe * lim;
}

// ---------------------------------------------------------------- set-up

void Setup_Reflection_SF_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                                const Space_Group_Type& group, std::optional<std::string_view> mode,
                                std::optional<float> lambda, std::optional<int> lun) {
  SF_Error = false;
  // Tables of an earlier set-up are not ready for these lists until this one succeeds.
  SF_Tables_Ready = false;
  // Remembered apart from SF_Error, since Calc_Structure_Factors_Reflist stops on this kind of
  // failure alone.
  allocation_failed = false;
  const int natoms = Atom_Count(atoms), nrefs = Reflection_Count(reflections), nops = Operator_Count(group);
  // Names the table about to be allocated, so that the handlers can tell which one failed. It has
  // to be changed before each allocation, not after it.
  const char* stage = "Error on memory for AF0";
  try {
    AF0.Reset(natoms, nrefs);
    stage = "Error on memory for AFP";
    // Assigned and not just fitted: values left from an earlier wavelength or radiation must not
    // reach the new form factors.
    AFP.assign(static_cast<std::size_t>(natoms), 0.0f);
    stage = "Error on memory for AFPP";
    AFPP.assign(static_cast<std::size_t>(natoms), 0.0f);
    stage = "Error on memory for HR";
    HR.Reset(nops, nrefs);
    stage = "Error on memory for HTR";
    HTR.Reset(nops, nrefs);
    stage = "Error on memory for TOcc";
    TOcc.Reset(natoms, nrefs);
    stage = "Error in Memory for Aj(h)";
    Aj.Reset(natoms, nrefs);
    stage = "Error in Memory for Bj(h)";
    Bj.Reset(natoms, nrefs);
  } catch (const std::bad_alloc&) {
    Set_Error(stage);
    allocation_failed = true;
    return;
  } catch (const std::length_error&) {
    // A vector throws length_error, not bad_alloc, when the size asked for exceeds what it can
    // ever hold; both mean the tables are not usable.
    Set_Error(stage);
    allocation_failed = true;
    return;
  }
  Build_Reflection_Tables(reflections, atoms, group, mode, lambda, lun);
  if (!SF_Error) {
    // Set last, and only without an error, so a failed build makes the next list calculation go
    // through the set-up again.
    SF_Tables_Ready = true;
    SF_Table_Sizes = {natoms, nrefs, nops};
  }
}

void Prepare_Reflist_SF_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                               const Space_Group_Type& group, std::optional<std::string_view> mode,
                               std::optional<float> lambda, std::optional<int> lun) {
  // Aj and Bj are sized here but not summed; Fill_Aj_Bj_Tables has to follow before a sum over
  // atoms.
  Setup_Reflection_SF_Tables(reflections, atoms, group, mode, lambda, lun);
  if (!SF_Error) Fill_TOcc_Table(reflections, atoms);
}

// Prepares the per-atom and per-species values alone, for calculations that have no reflection
// list. With a mode other than the three below AFP and AFPP stay zero.
void Setup_Structure_Factor_Tables(const Atom_List_Type& atoms, std::optional<std::string_view> mode,
                                   std::optional<float> lambda, std::optional<int> lun) {
  const std::string m = Mode3(mode);
  SF_Error = false;
  const int natoms = Atom_Count(atoms);
  AFP.assign(static_cast<std::size_t>(natoms), 0.0f);
  AFPP.assign(static_cast<std::size_t>(natoms), 0.0f);
  if (m == "XRA")
    Build_Species_Xray_Tables(atoms, lambda, lun);
  else if (m == "ELE")
    Build_Species_Xray_Tables(atoms, std::nullopt, lun);
  else if (m == "NUC")
    Build_Neutron_Length_Table(atoms, lun);
}

// ---------------------------------------------------------------- per-reflection tables

void Build_Reflection_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                             const Space_Group_Type& group, std::optional<std::string_view> mode,
                             std::optional<float> lambda, std::optional<int> lun) {
  const std::string m = Mode3(mode);
  const int natoms = Atom_Count(atoms), nrefs = Reflection_Count(reflections);
  // Independent of the radiation, so it is done for any mode.
  Fill_HR_HTR_Tables(reflections, group);
  Fit(AF0, natoms, nrefs);
  Fit(AFP, natoms);
  Fit(AFPP, natoms);
  // The sums visit a reduced set of operators. What is left out enters as these constant factors,
  // multiplied once into the scattering factors and not into every sum.
  const float centre = sfac_detail::Centre_Factor(group), lattice = sfac_detail::Lattice_Factor(group);
  // With factors of 2 and 4, say, a value of 1.5 ends as 12. A table must be scaled once per fill:
  // a second pass would multiply the factors in again.
  auto scale = [&](std::vector<float>& v) {
    if (centre != 1.0f)
      for (float& x : v) x *= centre;
    if (lattice != 1.0f)
      for (float& x : v) x *= lattice;
  };
  if (m == "XRA") {
    Build_Xray_AF0_Table(reflections, atoms, lambda, lun);
    // AF0 already includes f', so scaling it covers that part. f'' multiplies the sums on its own
    // and needs the same factors; AFP is not read by the X-ray sum and is left unscaled.
    scale(AF0.v);
    scale(AFPP);
  } else if (m == "ELE") {
    Build_Electron_AF0_Table(reflections, atoms, lun);
    scale(AF0.v);
    // The electron form factors here are real. The X-ray sum is used for them too, and zeros in
    // AFPP make its imaginary part of the scattering drop out.
    std::fill(AFPP.begin(), AFPP.end(), 0.0f);
  } else if (m == "NUC" || m == "NEU") {
    Build_Neutron_Length_Table(atoms, lun);
    // For neutrons the lengths in AFP take the place of AF0, so the factors go there.
    scale(AFP);
  }
}

void Build_Xray_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                          std::optional<float> lambda, std::optional<int> lun) {
  SF_Error = false;
  const int natoms = Atom_Count(atoms), nrefs = Reflection_Count(reflections);
  Fit(AF0, natoms, nrefs);
  Fit(AFP, natoms);
  Fit(AFPP, natoms);
  const Species_Match m = Match_Xray_Species(atoms);
  Xray_Title(lun, false);
  // Must come before the columns are filled, because f' is added into every entry of AF0.
  Anomalous_Terms(atoms, lambda, lun);
  // One unknown species stops the calculation of the whole table; the first such atom is named in
  // the message.
  if (m.missing_atom) {
    Missing_Species(atoms, m.missing_atom);
  } else {
    Fill_AF0_Columns(reflections, natoms, nrefs, m, [](const Xray_Form_Type& r, float afp, float, const float* e) {
      return F0_From(r, afp, e);
    });
  }
  Xray_Species_Listing(lun, atoms, m);
  // Last step: the listing and the column fill both read the records by position.
  Free_Xray_Form_Factor_Table();
}

void Build_Electron_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                              std::optional<int> lun) {
  SF_Error = false;
  const int natoms = Atom_Count(atoms), nrefs = Reflection_Count(reflections);
  Fit(AF0, natoms, nrefs);
  Fit(AFP, natoms);
  Fit(AFPP, natoms);
  const Species_Match m = Match_Xray_Species(atoms);
  Xray_Title(lun, true);
  if (m.missing_atom) {
    Missing_Species(atoms, m.missing_atom);
  } else {
    Fill_AF0_Columns(reflections, natoms, nrefs, m, [](const Xray_Form_Type& r, float afp, float s2, const float* e) {
      const float f0 = F0_From(r, afp, e);
      // Z and the coefficients are handed over as well, for the difference z - f0 and for the
      // limit at s2 = 0.
      return Electron_Form_Factor(static_cast<float>(r.Z), f0, s2, {r.a[0], r.a[1], r.a[2], r.a[3]},
                                  {r.b[0], r.b[1], r.b[2], r.b[3]});
    });
  }
  if (lun) {
    Line(lun, "");
    Line(lun, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number ");
    Line(lun, "");
    Line(lun, Species_Count_Line(static_cast<int>(m.distinct.size())));
    Line(lun, "");
    Line(lun, "   Atom     a1       b1       a2       b2       a3       b3       a4       b4        c       Z");
    for (std::size_t k = 0; k < m.distinct.size(); ++k) {
      const Xray_Form_Type& r = Xray_Form[static_cast<std::size_t>(m.distinct[k] - 1)];
      Line(lun, fortio::Format("(5X,A7,9F9.5,I7)",
                               ftext::Fixed(atoms.Atoms[static_cast<std::size_t>(m.first[k] - 1)].Chem_Symbol, 7),
                               r.a[0], r.b[0], r.a[1], r.b[1], r.a[2], r.b[2], r.a[3], r.b[3], r.c, r.Z));
    }
    Empty(lun, 3);
  }
  // Freed after the listing, which still reads coefficients and atomic numbers.
  Free_Xray_Form_Factor_Table();
}

// The lengths go to AFP, one per atom; no reflection table is needed because they do not vary with
// the scattering angle.
void Build_Neutron_Length_Table(const Atom_List_Type& atoms, std::optional<int> lun) {
  SF_Error = false;
  Load_Element_Table();
  const int natoms = Atom_Count(atoms);
  Fit(AFP, natoms);
  std::vector<std::string> keys;
  std::vector<float> lengths;
  for (int j = 1; j <= natoms; ++j) {
    const std::string key = To_Upper_Case(ftext::Fixed(atoms.Atoms[static_cast<std::size_t>(j - 1)].Chem_Symbol, 4));
    // Zero before the call, so that a search that leaves b alone is recognised by the test below.
    float b = 0.0f;
    Get_Neutron_Scattering_Length(key, b);
    // The test is on the magnitude because Fermi lengths can be negative, as for hydrogen. A
    // length closer to zero than 1.0e-4 counts as not found, and the first such atom ends the
    // build.
    if (std::fabs(b) < 1.0e-4f) {
      Set_Error("The Fermi Length of Species " + key + " was not found");
      return;
    }
    AFP[static_cast<std::size_t>(j - 1)] = b;
    // Collects each species once, in order of appearance, for the listing; the per-atom value is
    // already stored.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(key);
      lengths.push_back(b);
    }
  }
  if (lun) {
    Line(lun, "");
    Line(lun, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
    Line(lun, "  " + std::string(51, '='));
    Line(lun, "");
    Line(lun, "  FERMI LENGTHS ");
    Line(lun, Species_Count_Line(static_cast<int>(keys.size())));
    Line(lun, "");
    Line(lun, "   Atom     Fermi Length [10^(-12) cm]");
    for (std::size_t k = 0; k < keys.size(); ++k)
      Line(lun, fortio::Format("(5X,A9,F15.6)", ftext::Fixed(keys[k], 9), lengths[k]));
    Empty(lun, 3);
  }
  Free_Element_Table();
}

void Build_Species_Xray_Tables(const Atom_List_Type& atoms, std::optional<float> lambda, std::optional<int> lun) {
  SF_Error = false;
  const int natoms = Atom_Count(atoms);
  // Zero means no species assigned, as real indices start at 1.
  Atom_Species_Index.assign(static_cast<std::size_t>(natoms), 0);
  Fit(AFP, natoms);
  Fit(AFPP, natoms);
  const Species_Match m = Match_Xray_Species(atoms);
  if (m.missing_atom) {
    Missing_Species(atoms, m.missing_atom);
    // The matching step loaded the table, so this early way out has to free it as well.
    Free_Xray_Form_Factor_Table();
    return;
  }
  for (int j = 1; j <= natoms; ++j) {
    const auto at = std::find(m.distinct.begin(), m.distinct.end(), m.record[static_cast<std::size_t>(j - 1)]);
    // The position in the distinct list plus one: atoms with records 30, 10, 30 get the indices 1,
    // 2, 1.
    Atom_Species_Index[static_cast<std::size_t>(j - 1)] = static_cast<int>(at - m.distinct.begin()) + 1;
  }
  Num_Species = static_cast<int>(m.distinct.size());
  Species_A.assign(static_cast<std::size_t>(Num_Species), {});
  Species_B.assign(static_cast<std::size_t>(Num_Species), {});
  Species_C.assign(static_cast<std::size_t>(Num_Species), 0.0f);
  Species_Z.assign(static_cast<std::size_t>(Num_Species), 0.0f);
  // The coefficients are copied because the form-factor table is freed at the end, while the
  // species vectors remain in use.
  for (int n = 0; n < Num_Species; ++n) {
    const Xray_Form_Type& r = Xray_Form[static_cast<std::size_t>(m.distinct[static_cast<std::size_t>(n)] - 1)];
    for (int k = 0; k < 4; ++k) {
      Species_A[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] = r.a[k];
      Species_B[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)] = r.b[k];
    }
    Species_C[static_cast<std::size_t>(n)] = r.c;
    Species_Z[static_cast<std::size_t>(n)] = static_cast<float>(r.Z);
  }
  Xray_Title(lun, false);
  Anomalous_Terms(atoms, lambda, lun);
  Xray_Species_Listing(lun, atoms, m);
  Free_Xray_Form_Factor_Table();
}

// ---------------------------------------------------------------- sums of a list

void Fill_HR_HTR_Tables(const Reflection_List_Type& reflections, const Space_Group_Type& group) {
  // Only the operators the sums run over are stored, taken from the front of the group's list.
  const int nrefs = Reflection_Count(reflections), nops = Operator_Count(group);
  Fit(HR, nops, nrefs);
  Fit(HTR, nops, nrefs);
  for (int i = 1; i <= nrefs; ++i) {
    const Vec3i& h = reflections.Reflections[static_cast<std::size_t>(i - 1)].Hkl;
    for (int n = 1; n <= nops; ++n) {
      const Sym_Oper_Type& op = group.Operators[static_cast<std::size_t>(n - 1)];
      // Rotating the indices once per operator lets the phase of any atom be formed from its own
      // position, with no need to generate the symmetry-related positions.
      HR(n, i) = Calc_Hkl_Rotated(h, op.Rot);
      // Uses the original indices, not the rotated ones: h.(Rx + t) = (hR).x + h.t. For h =
      // (1,0,0) and a translation of 1/2 along x the entry is 0.5, half a cycle.
      HTR(n, i) = op.Tr[0] * static_cast<float>(h[0]) + op.Tr[1] * static_cast<float>(h[1]) +
                  op.Tr[2] * static_cast<float>(h[2]);
    }
  }
}

// To be called again whenever an occupancy, a Biso or the list changes.
void Fill_TOcc_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms) {
  const int nrefs = Reflection_Count(reflections), natoms = Atom_Count(atoms);
  Fit(TOcc, natoms, nrefs);
  For_Reflections(nrefs, [&](int i0, int i1) {
    for (int i = i0; i <= i1; ++i) {
      const float s = reflections.Reflections[static_cast<std::size_t>(i - 1)].SinTh_Lda;
      const float s2 = s * s;
      float* col = TOcc.Column(i);
      for (int j = 1; j <= natoms; ++j) {
        const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j - 1)];
        // With Occ = 0.5, Biso = 1 and sin(theta)/lambda = 0.5 this is 0.5 * exp(-0.25), about
        // 0.389. It applies to anisotropic atoms too; their betas act as a further factor in Aj
        // and Bj.
        col[j - 1] = a.Occ * std::exp(-a.Biso * s2);
      }
    }
  });
}

namespace {

// Aj and Bj of atom j at reflection i from HR and HTR.
inline void Atom_Sums(const Atom_Type& a, const Vec3i* hr, const float* htr, int nops, bool centric, float& sa,
                      float& sb) {
  // Serves the update of single atoms, one atom over all operators; Column_Sums is the counterpart
  // for all atoms at once.
  sa = 0.0f;
  sb = 0.0f;
  const bool aniso = Is_Aniso(a);
  for (int n = 0; n < nops; ++n) {
    const Vec3i& h = hr[n];
    // The betas are combined with the rotated indices, so the factor differs from operator to
    // operator and cannot be taken out of the sum.
    const float t = aniso ? Aniso_Factor(a, static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2]))
                          : 1.0f;
    float sn, cs;
    sfac_kernels::Sin_Cos_Any(Phase_Of(h, a.X, htr[n]), sn, cs);
    sa += t * cs;
    // With a centre of symmetry the sines of x and -x cancel, so sb stays 0.
    if (!centric) sb += t * sn;
  }
}

// The positions of the atoms by coordinate, the anisotropic atoms and their betas: what
// the sums of one operator over all atoms read.
struct Atom_Columns {
  // One array per coordinate, so that the loops over atoms read contiguous values and can be
  // vectorised. These are copies: after atoms have moved, the columns have to be built again.
  std::vector<float> x0, x1, x2;
  std::vector<int> aniso;   // 0-based atom numbers
  explicit Atom_Columns(const Atom_List_Type& atoms, int natoms) {
    x0.resize(static_cast<std::size_t>(natoms));
    x1.resize(static_cast<std::size_t>(natoms));
    x2.resize(static_cast<std::size_t>(natoms));
    for (int j = 0; j < natoms; ++j) {
      const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
      x0[static_cast<std::size_t>(j)] = a.X[0];
      x1[static_cast<std::size_t>(j)] = a.X[1];
      x2[static_cast<std::size_t>(j)] = a.X[2];
      if (Is_Aniso(a)) aniso.push_back(j);
    }
  }
};

// The cosines and sines of one operator's phases for all atoms; true when some phase lies
// beyond the kernel's range (its entries are then evaluated again by the caller).
__attribute__((target_clones("avx2", "default"))) bool Operator_Terms(
    int natoms, const float* __restrict x0, const float* __restrict x1, const float* __restrict x2, float h0, float h1,
    float h2, float t, float* __restrict phi, float* __restrict c, float* __restrict s) {
  // Phases, sines and cosines, and the range test are kept in separate loops without branches, so
  // the compiler can vectorise them.
  for (int j = 0; j < natoms; ++j) {
    const float bracket = h0 * x0[j] + h1 * x1[j] + h2 * x2[j] + t;
    phi[j] = static_cast<float>(sfac_kernels::kTwoPi * static_cast<double>(bracket));
  }
  for (int j = 0; j < natoms; ++j) sfac_kernels::Sin_Cos(phi[j], s[j], c[j]);
  bool outside = false;
  // Gathers the test over all atoms without leaving early. The caller then repeats only the atoms
  // concerned, found from phi.
  for (int j = 0; j < natoms; ++j) outside |= sfac_kernels::Outside(phi[j]);
  return outside;
}

// target_clones builds an AVX2 and a default variant of the function, and the processor at run
// time decides which one is called.
__attribute__((target_clones("avx2", "default"))) void Add_Terms(int natoms, const float* __restrict c,
                                                                 const float* __restrict s, float* __restrict aj,
                                                                 float* __restrict bj, bool centric) {
  for (int j = 0; j < natoms; ++j) aj[j] += c[j];
  if (!centric)
    for (int j = 0; j < natoms; ++j) bj[j] += s[j];
}

// Aj and Bj of every atom at reflection i, operator by operator: for each atom the terms
// are added in operator order, as Atom_Sums adds them.
void Column_Sums(const Atom_List_Type& atoms, const Atom_Columns& cols, int natoms, const Vec3i* hr, const float* htr,
                 int nops, bool centric, float* aj, float* bj, std::vector<float>& work) {
  // One buffer cut into three blocks of natoms values: phases, cosines, sines. It belongs to the
  // calling thread and is resized, not reallocated, from reflection to reflection.
  work.resize(static_cast<std::size_t>(3 * natoms));
  float* phi = work.data();
  float* c = phi + natoms;
  float* s = c + natoms;
  // Add_Terms accumulates, so the columns have to start at zero.
  std::fill(aj, aj + natoms, 0.0f);
  std::fill(bj, bj + natoms, 0.0f);
  for (int n = 0; n < nops; ++n) {
    const Vec3i& h = hr[n];
    const float h0 = static_cast<float>(h[0]), h1 = static_cast<float>(h[1]), h2 = static_cast<float>(h[2]);
    // The fast kernel holds for a limited range of phases. Those beyond it get their entries
    // replaced by the library functions before anything else uses them.
    if (Operator_Terms(natoms, cols.x0.data(), cols.x1.data(), cols.x2.data(), h0, h1, h2, htr[n], phi, c, s))
      for (int j = 0; j < natoms; ++j)
        if (sfac_kernels::Outside(phi[j])) {
          s[j] = std::sin(phi[j]);
          c[j] = std::cos(phi[j]);
        }
    // After the replacement above, which would otherwise overwrite the factors. Isotropic atoms
    // are skipped, as their factor here is 1.
    for (int j : cols.aniso) {
      const float t = Aniso_Factor(atoms.Atoms[static_cast<std::size_t>(j)], h0, h1, h2);
      c[j] = t * c[j];
      s[j] = t * s[j];
    }
    Add_Terms(natoms, c, s, aj, bj, centric);
  }
}

}  // namespace

void Fill_Aj_Bj_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                       const Space_Group_Type& group) {
  const int nrefs = Reflection_Count(reflections), natoms = Atom_Count(atoms);
  // Never more operators than HR has rows, in case the group is not the one the tables were made
  // for.
  const int nops = std::min(Operator_Count(group), HR.n1);
  Fit(Aj, natoms, nrefs);
  Fit(Bj, natoms, nrefs);
  // Cleared first, so that the return below leaves zeros and not the sums of an earlier model.
  std::fill(Aj.v.begin(), Aj.v.end(), 0.0f);
  std::fill(Bj.v.begin(), Bj.v.end(), 0.0f);
  // The index tables must already cover the list; this routine does not build them.
  if (HR.n2 < nrefs || HTR.n2 < nrefs || HTR.n1 < nops) return;
  const bool centric = group.Centred == 2;
  // Built once and only read by the threads.
  const Atom_Columns cols(atoms, natoms);
  For_Reflections(nrefs, [&](int i0, int i1) {
    std::vector<float> work;
    for (int i = i0; i <= i1; ++i)
      Column_Sums(atoms, cols, natoms, HR.Column(i), HTR.Column(i), nops, centric, Aj.Column(i), Bj.Column(i), work);
  });
}

namespace {

void Store(Reflection_Type& r, float a, float b) {
  r.Fc = std::sqrt(a * a + b * b);
  // The angle is in degrees, and negative ones are moved up by a full turn: a = 0, b = -2 gives
  // -90, stored as 270.
  float ph = Atan2d_sp(b, a);
  if (ph < 0.0f) ph += 360.0f;
  r.Phase = ph;
  r.F_Real = a;
  r.F_Imag = b;
}

// Tables at the sizes of the lists: the sums need every table for every atom and
// reflection they visit.
bool Sum_Tables_Fit(int natoms, int nrefs, bool xray) {
  const bool common = TOcc.n1 >= natoms && TOcc.n2 >= nrefs && Aj.n1 >= natoms && Aj.n2 >= nrefs &&
                      Bj.n1 >= natoms && Bj.n2 >= nrefs;
  if (xray) return common && AF0.n1 >= natoms && AF0.n2 >= nrefs && static_cast<int>(AFPP.size()) >= natoms;
  return common && static_cast<int>(AFP.size()) >= natoms;
}

}  // namespace

// Evaluates F = sum of (f0 + f' + i f'') * TOcc * (Aj + i Bj), with f0 + f' taken from AF0. It
// serves electrons as well, whose tables have the same shape.
void Sum_Structure_Factors_Xray(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred) {
  const int nrefs = Reflection_Count(reflections), natoms = Atom_Count(atoms);
  if (!Sum_Tables_Fit(natoms, nrefs, true)) return;
  For_Reflections(nrefs, [&](int i0, int i1) {
    for (int i = i0; i <= i1; ++i) {
      const float* af0 = AF0.Column(i);
      const float* to = TOcc.Column(i);
      const float* aj = Aj.Column(i);
      const float* bj = Bj.Column(i);
      float a, b;
      if (centred == 2) {
        // Bj is zero with a centre of symmetry, so two sums do. F can still have an imaginary
        // part, which comes from f'' alone.
        float s1 = 0.0f, s2 = 0.0f;
        const float* afpp = AFPP.data();
        for (int j = 0; j < natoms; ++j) {
          s1 += af0[j] * to[j] * aj[j];
          s2 += afpp[j] * to[j] * aj[j];
        }
        a = s1;
        b = s2;
      } else {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
        const float* afpp = AFPP.data();
        for (int j = 0; j < natoms; ++j) {
          s1 += af0[j] * to[j] * aj[j];
          s2 += afpp[j] * to[j] * bj[j];
          s3 += af0[j] * to[j] * bj[j];
          s4 += afpp[j] * to[j] * aj[j];
        }
        // The product of the two complex numbers: for one atom with AF0 = 10, f'' = 1, TOcc = 1,
        // Aj = 0.5 and Bj = 0.2 the parts are 5 - 0.2 = 4.8 and 2 + 0.5 = 2.5.
        a = s1 - s2;
        b = s3 + s4;
      }
      Store(reflections.Reflections[static_cast<std::size_t>(i - 1)], a, b);
    }
  });
}

// The lengths are real, so cosines give the real part and sines the imaginary part, with no mixed
// terms.
void Sum_Structure_Factors_Neutron(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred) {
  const int nrefs = Reflection_Count(reflections), natoms = Atom_Count(atoms);
  if (!Sum_Tables_Fit(natoms, nrefs, false)) return;
  For_Reflections(nrefs, [&](int i0, int i1) {
    for (int i = i0; i <= i1; ++i) {
      const float* to = TOcc.Column(i);
      const float* aj = Aj.Column(i);
      const float* bj = Bj.Column(i);
      float a = 0.0f, b = 0.0f;
      for (int j = 0; j < natoms; ++j) a += AFP[static_cast<std::size_t>(j)] * to[j] * aj[j];
      // With a centre of symmetry b stays 0, and the phase comes out as 0 or 180.
      if (centred != 2)
        for (int j = 0; j < natoms; ++j) b += AFP[static_cast<std::size_t>(j)] * to[j] * bj[j];
      Store(reflections.Reflections[static_cast<std::size_t>(i - 1)], a, b);
    }
  });
}

void Update_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                              const Space_Group_Type& group, const std::vector<int>& atom_numbers, int count,
                              std::optional<std::string_view> mode, std::optional<std::string_view> radiation) {
  // "CO" renews the symmetry sums of the listed atoms, "TH" their occupancy and isotropic factor;
  // any other text goes straight to the final sum. The anisotropic factor is part of Aj and Bj, so
  // changed betas need "CO", not "TH".
  std::string m = "CO";
  if (mode) m = To_Upper_Case(ftext::Fixed(ftext::Adjustl(*mode), 2));
  const int nrefs = Reflection_Count(reflections), natoms = Atom_Count(atoms);
  const int nops = std::min(Operator_Count(group), HR.n1);
  // A count beyond the list of numbers is cut to its length, a negative one to zero.
  const int nlisted = std::clamp(count, 0, static_cast<int>(atom_numbers.size()));
  const bool centric = group.Centred == 2;
  // The tables must come from an earlier full calculation: nothing is resized here, and with
  // tables that are too small the update is skipped.
  const bool fit = Aj.n1 >= natoms && Aj.n2 >= nrefs && Bj.n1 >= natoms && Bj.n2 >= nrefs && TOcc.n1 >= natoms &&
                   TOcc.n2 >= nrefs && HR.n2 >= nrefs && HTR.n2 >= nrefs && HTR.n1 >= nops;
  if (fit && m == "CO") {
    for (int i = 1; i <= nrefs; ++i)
      for (int q = 0; q < nlisted; ++q) {
        const int j = atom_numbers[static_cast<std::size_t>(q)];
        // Atom numbers count from 1; those outside the list are passed over. A number given twice
        // repeats the same work with the same result, since entries are replaced and not added to.
        if (j < 1 || j > natoms) continue;
        float sa, sb;
        Atom_Sums(atoms.Atoms[static_cast<std::size_t>(j - 1)], HR.Column(i), HTR.Column(i), nops, centric, sa, sb);
        Aj(j, i) = sa;
        // Bj is left alone with a centre of symmetry, where the full fill has set it to zero.
        if (!centric) Bj(j, i) = sb;
      }
  } else if (fit && m == "TH") {
    for (int i = 1; i <= nrefs; ++i) {
      const float s = reflections.Reflections[static_cast<std::size_t>(i - 1)].SinTh_Lda;
      const float s2 = s * s;
      for (int q = 0; q < nlisted; ++q) {
        const int j = atom_numbers[static_cast<std::size_t>(q)];
        if (j < 1 || j > natoms) continue;
        const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j - 1)];
        TOcc(j, i) = a.Occ * std::exp(-a.Biso * s2);
      }
    }
  }
  // The final sum runs over all atoms, not just the listed ones, so the entries of the others must
  // still be valid. The test for an absent radiation comes first because Is reads the value
  // without checking.
  if (!radiation || Is(radiation, "XRA") || Is(radiation, "ELE"))
    Sum_Structure_Factors_Xray(reflections, atoms, group.Centred);
  else if (Is(radiation, "NUC"))
    Sum_Structure_Factors_Neutron(reflections, atoms, group.Centred);
}

void Calc_Structure_Factors_Reflist(const Atom_List_Type& atoms, const Space_Group_Type& group,
                                    Reflection_List_Type& reflections, std::optional<std::string_view> mode,
                                    std::optional<float> lambda) {
  const std::array<int, 3> sizes{Atom_Count(atoms), Reflection_Count(reflections), Operator_Count(group)};
  // Tables are reused on equal sizes alone. When the wavelength, the radiation, the indices or the
  // symmetry change and the numbers stay the same, the caller has to run the set-up first.
  if (!SF_Tables_Ready || SF_Table_Sizes != sizes) {
    Setup_Reflection_SF_Tables(reflections, atoms, group, mode, lambda);
    // Without memory the tables cannot be relied on for size, so nothing is summed. After any
    // other set-up error the calculation goes on and SF_Error stays set for the caller to test.
    if (SF_Error && allocation_failed) return;
  }
  // TOcc, Aj and Bj are renewed on each call because they follow the atoms' parameters; form
  // factors and rotated indices are kept between calls on an unchanged list.
  Fill_TOcc_Table(reflections, atoms);
  Fill_Aj_Bj_Tables(reflections, atoms, group);
  if (!mode || Is(mode, "XRA") || Is(mode, "ELE"))
    Sum_Structure_Factors_Xray(reflections, atoms, group.Centred);
  else if (Is(mode, "NUC"))
    Sum_Structure_Factors_Neutron(reflections, atoms, group.Centred);
}

// ---------------------------------------------------------------- listing

void Write_Structure_Factors_List(int lun, const Reflection_List_Type& reflections,
                                  std::optional<std::string_view> mode) {
  // An absent mode gives the X-ray title without the two blank records that precede the titles
  // otherwise.
  if (!mode) {
    units::Write_Record(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    units::Write_Record(lun, "    " + std::string(49, '='));
  } else {
    units::Write_Record(lun, "");
    units::Write_Record(lun, "");
    // The mode affects the title alone: the numbers are those stored by the last sum, whatever
    // radiation it was for. Unknown modes get the X-ray title.
    const std::string m(ftext::Trim(*mode));
    if (m == "NUC" || m == "nuc") {
      units::Write_Record(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
      units::Write_Record(lun, "    " + std::string(51, '='));
    } else if (m == "ELE" || m == "ele") {
      units::Write_Record(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)");
      units::Write_Record(lun, "    " + std::string(52, '='));
    } else {
      units::Write_Record(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
      units::Write_Record(lun, "    " + std::string(49, '='));
    }
  }
  units::Write_Record(lun, "");
  units::Write_Record(lun, "   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        "
                           "F-Imag       |Fc|^2      Num");
  units::Write_Record(lun, "");
  const int n = Reflection_Count(reflections);
  for (int i = 1; i <= n; ++i) {
    // The spacing follows from Bragg's law as 1 / (2 sin(theta)/lambda): a value of 0.25 gives
    // 2.0.
    const Reflection_Type& r = reflections.Reflections[static_cast<std::size_t>(i - 1)];
    // The 000 reflection has no d-spacing: 0 is written for it.
    const float d = r.SinTh_Lda > 0.0f ? 0.5f / r.SinTh_Lda : 0.0f;
    // |Fc|^2 is formed from the stored amplitude, and the last column is the 1-based position in
    // the list.
    units::Write_Record(lun, fortio::Format("(3I4,I5,6F14.5,F14.3,I8)", r.Hkl[0], r.Hkl[1], r.Hkl[2], r.Mult,
                                            r.SinTh_Lda, d, r.Fc, r.Phase, r.F_Real, r.F_Imag, r.Fc * r.Fc, i));
  }
}

}  // namespace gemlat
