/*
 * Prepares the parameters needed to turn bond distances into valences for a set of charged atoms.
 * Build_Species_Table must run first: it reduces the atoms to a sorted species list, cations
 * before anions, and gives each atom its species number. Set_BVS_Table and Set_BVEL_Table then
 * fill global matrices indexed by pairs of these numbers, from internal tables and, where those
 * have gaps, from the user's lines. Both share BV_Pair_Ref, so the later call overwrites the
 * references of the earlier one. Failures go to a global flag and message, which stay set until
 * Reset_Bond_Valence_Error is called.
 */
#include "lib/geometry/bond_valence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/math/general_maths.h"
#include "lib/tables/bond_valence_tables.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

bool Bond_Valence_Error = false;
std::string Bond_Valence_Error_Message(kBond_Valence_Error_Message_Len, ' ');

// Square matrices with one row and column per species. Species numbers count from 1 and elements
// from 0, so the pair (p, q) is found at (p - 1, q - 1) and, mirrored, at (q - 1, p - 1).
Matrix<float> BVS_d0, BVS_B0;
Matrix<int32_t> BV_Pair_Ref;
Matrix<float> BVEL_Nc, BVEL_R0, BVEL_Rcut, BVEL_D0, BVEL_Rmin, BVEL_Alpha;

void Reset_Bond_Valence_Error() {
  Bond_Valence_Error = false;
  Bond_Valence_Error_Message.assign(kBond_Valence_Error_Message_Len, ' ');
}

void Set_Bond_Valence_Error(std::string_view message) {
  Bond_Valence_Error = true;
  Bond_Valence_Error_Message = ftext::Fixed(message, kBond_Valence_Error_Message_Len);
}

// ======================================================================== atom set

void Allocate_BVS_Atom_Set(int n, BVS_Atom_Set_Type& a) {
  a.Natoms = n;
  a.N_Species = a.N_Anions = a.N_Cations = 0;
  a.Tol = 20.0f;
  a.N_Atoms_UCell = 0.0f;
  // A vector that already has elements keeps its size; its first n atoms are still reinitialised
  // below.
  if (a.Atom.empty()) a.Atom.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n && i < static_cast<int>(a.Atom.size()); ++i) Init_Atom(a.Atom[i]);
}

void Deallocate_BVS_Atom_Set(BVS_Atom_Set_Type& a) {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<Atom_Type>().swap(a.Atom);
  a.Natoms = a.N_Species = a.N_Anions = a.N_Cations = 0;
}

// Builds the four-character key used to compare species. Ca with charge 2 gives "CA" and " 2"; the
// blank in front of the digit becomes the sign, so the key is "CA+2". O with -2 gives "O -2",
// which loses its inner blank and is padded to "O-2 ".
std::string Species_Key(std::string_view chem_symbol, int charge) {
  const std::string symbol = To_Upper_Case(ftext::Fixed(chem_symbol, 2));
  std::string q = charge >= -9 && charge <= 99 ? fortio::Format("(i2)", charge) : std::string("**");
  if (charge > 0) q[0] = '+';
  return ftext::Fixed(Remove_Blanks(symbol + q), 4);
}

namespace {

int Rounded_Charge(float q) { return static_cast<int>(std::lround(q)); }

// Element and charge of a species key, split at its "+" (or, without one, its "-").
void Split_Key(const std::string& key, std::string& element, int& charge) {
  // "CA+2" splits at position 2 into "CA" and 2, and "O-2 " into "O " and -2. The element is
  // padded to two characters so that it can be compared with a fixed-length symbol.
  std::size_t p = key.find('+');
  if (p == std::string::npos) p = key.find('-');
  if (p == std::string::npos) {
    element = ftext::Fixed(key, 2);
    charge = 0;
    return;
  }
  element = ftext::Fixed(key.substr(0, p), 2);
  std::string c = key.substr(p, 2);
  if (!c.empty() && c[0] == '+') c[0] = ' ';
  charge = std::atoi(c.c_str());
}

float Ion_Table_Radius(const std::string& key) {
  float r = 0.0f;
  Get_Ion_Table_Radius(key, r);
  return r;
}

}  // namespace

void Get_Ion_Table_Radius(std::string_view key, float& r) {
  r = 0.0f;
  const int n = Find_BV_Ion(key);
  if (n > 0) r = BV_Ion_Table[n - 1].radius;
  // An unknown ion and one tabulated with practically no radius both end up at 1.0, so a caller
  // cannot tell them apart from the result.
  if (r < 0.01f) r = 1.0f;
}

// Runs in stages that build on each other: occupancies, distinct species, radii, and last the
// species number of each atom. An error returns at once and leaves the later stages undone, so the
// flag has to be checked before the species data are used.
void Build_Species_Table(BVS_Atom_Set_Type& a, std::optional<int> multip, std::optional<float> tol,
                         bool switch4, bool switch5) {
  if (a.Natoms == 0) return;
  const int natoms = std::min<int>(a.Natoms, static_cast<int>(a.Atom.size()));
  if (tol) a.Tol = *tol;

  // Site occupancies. The stored occupancy of an atom on a special position is scaled by
  // its multiplicity over the number of general positions; the site occupancy undoes it.
  if (multip && *multip <= 0) {
    Set_Bond_Valence_Error(" The multiplicity of the space group must be positive");
    return;
  }
  float cell_atoms = 0.0f;
  for (int i = 0; i < natoms; ++i) {
    Atom_Type& at = a.Atom[i];
    if (multip) {
      if (at.Mult <= 0) {
        Set_Bond_Valence_Error(" The Atom " + ftext::Fixed(at.Label, 20) + "has no site multiplicity");
        return;
      }
      // With a general multiplicity of 8, an atom on a site of multiplicity 4 and a stored
      // occupancy of 0.5, f is 2 and the site occupancy becomes 1. Its deviation is scaled by the
      // same factor.
      const float f = static_cast<float>(*multip) / static_cast<float>(at.Mult);
      at.Vars[0] = at.Occ * f;
      at.Vars[1] = f * at.Occ_Std;
    } else {
      at.Vars[0] = at.Occ;
      at.Vars[1] = at.Occ_Std;
    }
    // Site occupancy times site multiplicity: the atom of the example above adds 1 x 4 = 4 atoms
    // to the cell.
    cell_atoms += at.Vars[0] * static_cast<float>(at.Mult);
  }
  a.N_Atoms_UCell = cell_atoms;

  if (switch5 && BV_Ion_Table.empty()) Init_BV_Species_Table();

  std::vector<std::string> cations, anions;
  for (int i = 0; i < natoms; ++i) {
    const Atom_Type& at = a.Atom[i];
    // The finite test comes first because rounding a NaN or an infinity has no defined result. A
    // charge such as 0.4 rounds to 0 and is refused too, since the atom could be placed neither
    // with the cations nor with the anions.
    if (!std::isfinite(at.Charge) || std::fabs(at.Charge) > 9.5f || Rounded_Charge(at.Charge) == 0) {
      Set_Bond_Valence_Error(" The Atom " + ftext::Fixed(at.Label, 20) + "has not charge");
      return;
    }
    const int q = Rounded_Charge(at.Charge);
    const std::string key = Species_Key(at.Chem_Symbol, q);
    auto& list = q > 0 ? cations : anions;
    if (std::find(list.begin(), list.end(), key) != list.end()) continue;
    // Tested before the key is added and only for keys not seen yet, so a full list still accepts
    // further atoms of known species.
    if (cations.size() + anions.size() == kMax_BV_Species) {
      Set_Bond_Valence_Error(" More than 50 different species in the atom set");
      return;
    }
    list.push_back(key);
  }
  // Each list is sorted by itself, so the numbering does not depend on the order of the atoms.
  // Cations take 1 to N_Cations and anions follow; the user-line reader and both table set-ups
  // rely on this split.
  Sort_Strings(cations);
  Sort_Strings(anions);
  a.N_Cations = static_cast<int>(cations.size());
  a.N_Anions = static_cast<int>(anions.size());
  a.N_Species = a.N_Cations + a.N_Anions;
  a.Species = cations;
  a.Species.insert(a.Species.end(), anions.begin(), anions.end());
  a.Radius.assign(a.N_Species, 0.0f);

  for (int i = 0; i < a.N_Cations; ++i) {
    const std::string& key = a.Species[i];
    std::string element;
    int v = 0;
    Split_Key(key, element, v);
    float r = 0.0f;
    // Without switch4 the ionic radius is used. With it, the covalent radius is used, or the ion
    // table's radius when switch5 is set too.
    if (!switch4)
      Get_Ionic_Radius(element, v, r);
    else if (switch5)
      r = Ion_Table_Radius(key);
    else
      Get_Covalent_Radius(element, r);
    // An element for which no usable radius was found gets 0.8 instead of a radius near zero.
    a.Radius[i] = r < 0.01f ? 0.8f : r;
  }
  for (int n = a.N_Cations; n < a.N_Species; ++n) {
    const std::string& key = a.Species[n];
    // The result counts from 1, and 0 means that the anion has no parameter column.
    const int j = Find_BV_Anion(key);
    float r = 0.0f;
    if (j > 0) {
      if (!switch4)
        r = BV_Anion_Radii[j - 1];
      else if (switch5)
        r = Ion_Table_Radius(key);
      else
        Get_Covalent_Radius(key, r);
    } else {
      // An anion outside the parameter columns still needs a radius for the bond rule.
      if (BV_Ion_Table.empty()) Init_BV_Species_Table();
      r = Ion_Table_Radius(key);
    }
    a.Radius[n] = r;
  }

  for (int i = 0; i < natoms; ++i) {
    Atom_Type& at = a.Atom[i];
    const std::string symbol = To_Upper_Case(ftext::Fixed(at.Chem_Symbol, 2));
    const int q = Rounded_Charge(at.Charge);
    // Zero stays as the mark for an atom that matches no species; otherwise the number counts from
    // 1.
    at.Indices[0] = 0;
    for (int s = 0; s < a.N_Species; ++s) {
      std::string element;
      int charge = 0;
      Split_Key(a.Species[s], element, charge);
      // Charges are compared after rounding, the same way the keys were made, so 1.9 and 2.0 on
      // the same element share a species.
      if (element == symbol && charge == q) {
        at.Indices[0] = s + 1;
        break;
      }
    }
  }
}

// ======================================================================== user lines

namespace {

// A real in free form (Fortran exponents with D accepted); false for anything else.
bool Read_Real(const std::string& word, float& value) {
  // The whole word has to be a number: "1.5D-2" reads as 0.015, while "1.5x" fails because strtod
  // stops before the end. The limit of 3.0e38 lies just under the largest float, so the cast below
  // cannot go out of range.
  std::string w(ftext::Trim(word));
  if (w.empty()) return false;
  for (char& c : w)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  const double v = std::strtod(w.c_str(), &end);
  if (end == w.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  value = static_cast<float>(v);
  return true;
}

int Find_Species(const BVS_Atom_Set_Type& a, const std::string& word) {
  // Brings the word to the form of the stored keys, so "o-2" finds "O-2 ". The number returned
  // counts from 1, and 0 means not found.
  const std::string key = To_Upper_Case(ftext::Fixed(word, 4));
  for (int s = 0; s < a.N_Species && s < static_cast<int>(a.Species.size()); ++s)
    if (a.Species[s] == key) return s + 1;
  return 0;
}

// Guards the user-line setters: if the matrices have not been made large enough for the species,
// they return without writing.
bool Sized(const Matrix<float>& m, int n) {
  return static_cast<int>(m.rows()) >= n && static_cast<int>(m.cols()) >= n;
}

// Writes both halves, so a later look-up gives the same value whichever species comes first. p and
// q count from 1.
template <class T>
void Both(Matrix<T>& m, int p, int q, T v) {
  m(p - 1, q - 1) = v;
  m(q - 1, p - 1) = v;
}

// The numbers of a user's line, words 3 on (count words): the message of the first that
// does not read, or empty.
std::string User_Line_Numbers(const std::vector<std::string>& words, int count, const std::string& line,
                              std::vector<float>& numbers) {
  numbers.clear();
  // Words 0 and 1 are the species, so numbers[0] comes from word 2. Reading stops at the first bad
  // word.
  for (int w = 2; w < count; ++w) {
    float v = 0.0f;
    if (!Read_Real(words[w], v))
      return " The value " + std::string(ftext::Trim(words[w])) + " cannot be read as a number in the line: " +
             std::string(ftext::Trim(line));
    numbers.push_back(v);
  }
  return {};
}

// The words of a user's line (count of them, at most nwords).
std::vector<std::string> User_Line_Words(const std::string& line, int nwords, std::size_t wlen, int& count) {
  std::vector<std::string> words(nwords, std::string(wlen, ' '));
  Split_Words_Quoted(line, words, count);
  // The splitter's count is capped at the number of words kept, because callers use it as the
  // limit when indexing them.
  count = std::min(count, nwords);
  return words;
}

constexpr const char* Few_BVS = "Cation-Anion D0,b parameters must be provided";
constexpr const char* Few_BVEL = "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided";

// Common part of the two user-line readers: words, species and numbers of one line.
// Returns false when the line is to be skipped or has set the error.
bool Read_User_Line(const BVS_Atom_Set_Type& a, const std::string& line, int nwords, std::size_t wlen,
                    int needed, const char* few_message, int& p, int& q, std::vector<float>& numbers,
                    int& count) {
  const std::vector<std::string> words = User_Line_Words(line, nwords, wlen, count);
  // A blank line returns false without setting the error. Callers look at the flag to tell such a
  // line, which they skip, from a faulty one, which ends the reading.
  if (count <= 0) return false;
  if (count < needed) {
    Set_Bond_Valence_Error(few_message);
    return false;
  }
  const int s1 = Find_Species(a, words[0]), s2 = Find_Species(a, words[1]);
  if (s1 == 0 || s2 == 0) {
    Set_Bond_Valence_Error("The given Cation or Anion cannot be found in the atom list");
    return false;
  }
  // Cations have the lower numbers, so sorting the two lets the user write "CA+2 O-2" or "O-2
  // CA+2" with the same result.
  p = std::min(s1, s2);
  q = std::max(s1, s2);
  // If even the smaller number lies beyond the cations, both species are anions.
  if (p > a.N_Cations) {
    Set_Bond_Valence_Error("One of the given cations is not found in the atom list");
    return false;
  }
  if (const std::string fault = User_Line_Numbers(words, count, line, numbers); !fault.empty()) {
    Set_Bond_Valence_Error(fault);
    return false;
  }
  return true;
}

}  // namespace

// Checks a line by its form alone, without an atom set, so it can run before the species are
// known. The word limits must stay equal to those the two setters pass to Read_User_Line, or a
// line accepted here could be refused there.
std::string BV_User_Line_Fault(const std::string& line, bool bvel) {
  int count = 0;
  const std::vector<std::string> words = User_Line_Words(line, bvel ? 9 : 5, bvel ? 12 : 10, count);
  if (count <= 0) return {};
  if (count < (bvel ? 8 : 3)) return bvel ? Few_BVEL : Few_BVS;
  std::vector<float> numbers;
  return User_Line_Numbers(words, count, line, numbers);
}

void Set_BVS_User_Params(const BVS_Atom_Set_Type& a, int n, std::span<const std::string> lines) {
  if (!Sized(BVS_d0, a.N_Species)) return;
  const int nl = std::min<int>(n, static_cast<int>(lines.size()));
  std::vector<float> v;
  for (int l = 0; l < nl; ++l) {
    int p = 0, q = 0, count = 0;
    if (!Read_User_Line(a, lines[l], 5, 10, 3, Few_BVS, p, q, v, count)) {
      if (Bond_Valence_Error) return;
      continue;
    }
    Both(BVS_d0, p, q, v[0]);
    // The b value is optional: with three words only d0 is replaced and B0 keeps what the matrix
    // already holds.
    if (count >= 4) Both(BVS_B0, p, q, v[1]);
    // Reference 0 is what a pair taken from a user's line carries.
    Both(BV_Pair_Ref, p, q, 0);
  }
}

void Set_BVEL_User_Params(const BVS_Atom_Set_Type& a, int n, std::span<const std::string> lines) {
  if (!Sized(BVEL_D0, a.N_Species)) return;
  const int nl = std::min<int>(n, static_cast<int>(lines.size()));
  std::vector<float> v;
  for (int l = 0; l < nl; ++l) {
    int p = 0, q = 0, count = 0;
    if (!Read_User_Line(a, lines[l], 9, 12, 8, Few_BVEL, p, q, v, count)) {
      if (Bond_Valence_Error) return;
      continue;
    }
    // The order on the line is Nc, R0, Rcut, D0, Rmin, alpha. The eight words required are the two
    // species and these six numbers, so v[5] exists once the line has been accepted.
    Both(BVEL_Nc, p, q, v[0]);
    Both(BVEL_R0, p, q, v[1]);
    Both(BVEL_Rcut, p, q, v[2]);
    Both(BVEL_D0, p, q, v[3]);
    Both(BVEL_Rmin, p, q, v[4]);
    Both(BVEL_Alpha, p, q, v[5]);
    Both(BV_Pair_Ref, p, q, 0);
  }
}

// ======================================================================== table set-up

namespace {

std::string Pair_Text(const std::string& cation, const std::string& anion_key) {
  return std::string(ftext::Trim(cation)) + "-" + ftext::Fixed(anion_key, 4);
}

void Missing_Pair_Error(const std::string& cation, const std::string& anion_key) {
  Set_Bond_Valence_Error(" Bond-Valence parameters not found for pair: " + Pair_Text(cation, anion_key));
}

struct Missing_Pair {
  int cation, anion;   // species numbers
};

// Restores from saved every element except both halves of the listed pairs.
template <class T>
void Keep_Except(const std::vector<Missing_Pair>& pairs, const Matrix<T>& saved, Matrix<T>& m) {
  for (std::size_t r = 0; r < m.rows(); ++r)
    for (std::size_t c = 0; c < m.cols(); ++c) {
      bool listed = false;
      for (const auto& p : pairs)
        listed = listed || (static_cast<int>(r) == p.cation - 1 && static_cast<int>(c) == p.anion - 1) ||
                 (static_cast<int>(c) == p.cation - 1 && static_cast<int>(r) == p.anion - 1);
      if (!listed) m(r, c) = saved(r, c);
    }
}

}  // namespace

// Fills the matrices from the internal tables, notes the pairs left without parameters, lets the
// user's lines supply those, and reports the first pair that is still empty. The error flag should
// be clear on entry: it is not reset here, and one left set would end the work as soon as the
// user's lines have been read.
void Set_BVS_Table(const BVS_Atom_Set_Type& a, std::optional<int> n_user, std::span<const std::string> lines,
                   bool soft) {
  if (a.N_Species == 0) {
    Set_Bond_Valence_Error(" The number of different species is zero, tables cannot be set");
    return;
  }
  const int ns = std::max(a.N_Species, 0);
  BVS_d0.resize(ns, ns, 0.0f);
  // 0.37 is the fill value for b, which a user line giving only d0 relies on for a cation that no
  // table knows.
  BVS_B0.resize(ns, ns, 0.37f);
  BV_Pair_Ref.resize(ns, ns, 0);
  Init_BV_Params_Table();
  if (soft) Init_Soft_BV_Table();
  // Whether n_user is present matters apart from its value. Given as 0, no line is read, but an
  // unknown cation is then reported as a missing pair at the end and not as a missing cation.
  const int nlines = n_user ? *n_user : 0;

  std::vector<Missing_Pair> missing;
  for (int i = 1; i <= a.N_Cations; ++i) {
    const std::string& key = a.Species[i - 1];
    const int rs = soft ? Find_Soft_BV(key) : 0;
    // The general table is searched only when the soft table was not requested or has no row for
    // this cation.
    const int rp = rs == 0 ? Find_BV_Params(key) : 0;
    if (rs == 0 && rp == 0) {
      if (n_user) {
        Set_BVS_User_Params(a, nlines, lines);
        if (Bond_Valence_Error) return;
        // All pairs of this cation are noted, including those the lines have just supplied; the
        // filter further down drops the latter.
        for (int j = 1; j <= a.N_Anions; ++j) missing.push_back({i, a.N_Cations + j});
        continue;
      }
      Set_Bond_Valence_Error(" Cation not found on the internal list: " + ftext::Fixed(key, 4));
      return;
    }
    for (int j = 1; j <= a.N_Anions; ++j) {
      const int n = a.N_Cations + j;
      const std::string& anion = a.Species[n - 1];
      const int k = Find_BV_Anion(anion);
      // An anion without a column is an error even when the user's lines are available.
      if (k == 0) {
        Set_Bond_Valence_Error(" Anion not found on the internal list: " + ftext::Fixed(anion, 4));
        return;
      }
      float d0, b0;
      int ref;
      bool gap;
      if (rs > 0) {
        const Soft_BV_Type& r = Soft_BV_Table[rs - 1];
        d0 = r.r0[k - 1];
        b0 = r.b[k - 1];
        ref = r.reference[k - 1];
        // One bit per anion column: for k = 3 bit 2 is tested.
        gap = (r.Missing >> (k - 1)) & 1u;
      } else {
        const BV_Params_Type& r = BV_Params_Table[rp - 1];
        d0 = r.d0[k - 1];
        b0 = r.b0[k - 1];
        ref = r.reference[k - 1];
        gap = (r.Missing >> (k - 1)) & 1u;
      }
      Both(BVS_d0, i, n, d0);
      Both(BVS_B0, i, n, b0);
      Both(BV_Pair_Ref, i, n, ref);
      if (gap || d0 <= 0.0f || b0 <= 0.0f) missing.push_back({i, n});
    }
  }
  // Not needed beyond this point: the values are in the matrices by now, and the user's lines are
  // read without the table.
  Deallocate_BVS_Table();
  if (soft) Deallocate_Soft_BVS_Table();

  // A pair left without parameters would give every bond a valence of exp(-d/B0) with
  // d0 = 0, or divide by B0 = 0: the user lines may still give it, otherwise it is reported.
  auto unset = [](const Missing_Pair& m) {
    // Written as a negated "both positive", so a NaN counts as unset as well as zero and negative
    // numbers.
    return !(BVS_d0(m.cation - 1, m.anion - 1) > 0.0f && BVS_B0(m.cation - 1, m.anion - 1) > 0.0f);
  };
  std::erase_if(missing, [&](const Missing_Pair& m) { return !unset(m); });
  if (missing.empty()) return;
  if (n_user) {
    // The lines are read again for the pairs still without parameters only; every other
    // pair keeps the value it has.
    const Matrix<float> d0 = BVS_d0, b0 = BVS_B0;
    const Matrix<int32_t> ref = BV_Pair_Ref;
    Set_BVS_User_Params(a, nlines, lines);
    if (Bond_Valence_Error) return;
    // The second reading wrote each pair named on the lines. Copying back all but the missing
    // pairs leaves their user values in place and undoes the others.
    Keep_Except(missing, d0, BVS_d0);
    Keep_Except(missing, b0, BVS_B0);
    Keep_Except(missing, ref, BV_Pair_Ref);
  }
  // Only the first pair still without parameters is reported, since the message holds one.
  for (const auto& m : missing) {
    if (!unset(m)) continue;
    Missing_Pair_Error(a.Species[m.cation - 1], a.Species[m.anion - 1]);
    return;
  }
}

// Works like Set_BVS_Table for the six other matrices. Without soft the parameters are copied from
// a table that serves O-2 alone; with soft they are computed from the soft table together with the
// properties of the two ions.
void Set_BVEL_Table(const BVS_Atom_Set_Type& a, std::optional<int> n_user, std::span<const std::string> lines,
                    bool soft) {
  if (a.N_Species == 0) {
    Set_Bond_Valence_Error(" The number of different species is zero, tables cannot be set");
    return;
  }
  const int ns = std::max(a.N_Species, 0);
  for (Matrix<float>* m : {&BVEL_Nc, &BVEL_R0, &BVEL_Rcut, &BVEL_D0, &BVEL_Rmin, &BVEL_Alpha}) m->resize(ns, ns, 0.0f);
  BV_Pair_Ref.resize(ns, ns, 0);
  const int nlines = n_user ? *n_user : 0;
  std::vector<Missing_Pair> missing;

  // Returns true when the cation may still be supplied by the user's lines. The lines themselves
  // can fail, which is why its callers test the error flag as well.
  auto missing_cation = [&](int i) {
    if (n_user) {
      Set_BVEL_User_Params(a, nlines, lines);
      for (int j = 1; j <= a.N_Anions; ++j) missing.push_back({i, a.N_Cations + j});
      return true;
    }
    Set_Bond_Valence_Error(" Cation not found on the internal list: " + ftext::Fixed(a.Species[i - 1], 4));
    return false;
  };
  auto write = [&](int i, int n, float nc, float r0, float rcut, float d0, float rmin, float alpha, int ref) {
    Both(BVEL_Nc, i, n, nc);
    Both(BVEL_R0, i, n, r0);
    Both(BVEL_Rcut, i, n, rcut);
    Both(BVEL_D0, i, n, d0);
    Both(BVEL_Rmin, i, n, rmin);
    Both(BVEL_Alpha, i, n, alpha);
    Both(BV_Pair_Ref, i, n, ref);
  };

  if (!soft) {
    Init_BVEL_Table();
    for (int i = 1; i <= a.N_Cations; ++i) {
      const int r = Find_BVEL(a.Species[i - 1]);
      if (r == 0) {
        if (!missing_cation(i) || Bond_Valence_Error) return;
        continue;
      }
      const BVEL_Type& t = BVEL_Table[r - 1];
      for (int j = 1; j <= a.N_Anions; ++j) {
        const int n = a.N_Cations + j;
        // Species keys are four characters long, so the trailing blank is needed for a match.
        if (a.Species[n - 1] != "O-2 ") {
          Set_Bond_Valence_Error(" Anion not found on the internal list: " + ftext::Fixed(a.Species[n - 1], 4));
          return;
        }
        write(i, n, t.nc, t.r0, t.rcut, t.d0, t.rmin, t.alpha, t.reference);
        // The values are written first and the pair noted afterwards, so the later test decides
        // from the matrices whether it still needs the user's line.
        if (t.Missing) missing.push_back({i, n});
      }
    }
    Deallocate_BVEL_Table();
  } else {
    Init_BV_Species_Table();
    Init_Soft_BV_Table();
    for (int i = 1; i <= a.N_Cations; ++i) {
      const std::string& key = a.Species[i - 1];
      const int rs = Find_Soft_BV(key), ri = Find_BV_Ion(key);
      // Both rows are required: the soft table gives r0, b, nc and rcut, the ion table the charge,
      // softness, quantum number and block.
      if (rs == 0 || ri == 0) {
        if (!missing_cation(i) || Bond_Valence_Error) return;
        continue;
      }
      const Soft_BV_Type& s = Soft_BV_Table[rs - 1];
      const BV_Ion_Type& cat = BV_Ion_Table[ri - 1];
      for (int j = 1; j <= a.N_Anions; ++j) {
        const int n = a.N_Cations + j;
        const std::string& anion = a.Species[n - 1];
        const int k = Find_BV_Anion(anion), rx = Find_BV_Ion(anion);
        if (k == 0 || rx == 0) {
          Set_Bond_Valence_Error(" Anion not found on the internal list: " + ftext::Fixed(anion, 4));
          return;
        }
        const BV_Ion_Type& an = BV_Ion_Table[rx - 1];
        const float r0 = s.r0[k - 1], b = s.b[k - 1];
        float nc = s.nc[k - 1];
        // A gap in the soft table is reported at once, even when the user's lines were passed. The
        // test on b also protects the division for alpha below.
        if (((s.Missing >> (k - 1)) & 1u) || r0 + b < 1.0e-5f || b <= 0.0f) {
          Missing_Pair_Error(key, BV_Anion_Keys[k - 1]);
          return;
        }
        // An nc near zero is replaced by 6, which keeps the quotient in the logarithm below
        // finite.
        if (nc < 0.1f) nc = 6.0f;
        const float alpha = 1.0f / b;
        const float va = static_cast<float>(cat.charge);
        // With va = 2, nc = 6 and b = 0.37 the logarithm is -1.099, so the last term lengthens
        // rmin by about 0.41. The first term grows with the difference in softness between the two
        // ions.
        const float rmin = r0 * (0.9185f + 0.2285f * std::fabs(cat.softness - an.softness)) - b * std::log(va / nc);
        const float p = static_cast<float>(std::abs(cat.charge * an.charge));
        const float nn = static_cast<float>(cat.principal_qn * an.principal_qn);
        // The two forms differ in how the charge product p enters, as p / 2 or as its square root.
        // They agree at p = 4, where both give 2; at p = 2 they give 1 and 1.41.
        const float d0 = cat.block <= 1 ? 14.4f * p * b * b / (2.0f * rmin * std::sqrt(nn))
                                        : 14.4f * std::sqrt(p) * b * b / (rmin * std::sqrt(nn));
        write(i, n, nc, r0, s.rcut[k - 1], d0, rmin, alpha, s.reference[k - 1]);
      }
    }
    Deallocate_Soft_BVS_Table();
    Deallocate_Ion_Table();
  }

  auto unset = [](const Missing_Pair& m) {
    // Only D0 and alpha decide whether a pair counts as set; the other four matrices are not
    // looked at.
    return !(BVEL_D0(m.cation - 1, m.anion - 1) > 0.0f && BVEL_Alpha(m.cation - 1, m.anion - 1) > 0.0f);
  };
  std::erase_if(missing, [&](const Missing_Pair& m) { return !unset(m); });
  if (missing.empty()) return;
  if (n_user) {
    std::vector<Matrix<float>> saved;
    for (Matrix<float>* m : {&BVEL_Nc, &BVEL_R0, &BVEL_Rcut, &BVEL_D0, &BVEL_Rmin, &BVEL_Alpha}) saved.push_back(*m);
    const Matrix<int32_t> ref = BV_Pair_Ref;
    Set_BVEL_User_Params(a, nlines, lines);
    if (Bond_Valence_Error) return;
    int s = 0;
    // The matrices must be listed in the same order as when they were saved, because s pairs each
    // copy with its matrix by position alone.
    for (Matrix<float>* m : {&BVEL_Nc, &BVEL_R0, &BVEL_Rcut, &BVEL_D0, &BVEL_Rmin, &BVEL_Alpha})
      Keep_Except(missing, saved[s++], *m);
    Keep_Except(missing, ref, BV_Pair_Ref);
  }
  for (const auto& m : missing) {
    if (!unset(m)) continue;
    Missing_Pair_Error(a.Species[m.cation - 1], a.Species[m.anion - 1]);
    return;
  }
}

void Calc_Bond_Valence(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s) {
  s = std::exp((d0 - d) / b0);
  sigma_s = s * sigma_d / b0;
}

}  // namespace gemlat
