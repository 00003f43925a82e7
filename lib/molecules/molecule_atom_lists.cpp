/*
 * Flattens molecules and molecular crystals into atom lists, and sums atoms into a formula and
 * weight. A molecule is copied, the copy is converted along one route picked from the wanted and
 * the present coordinate letter, and its parallel arrays are then spread over the atom records. A
 * crystal sizes one list for its free atoms and placed molecules, then sends each of these
 * molecules through that same path. The formula functions differ just in how they gather symbols;
 * the counting is shared. Failures in conversion show in the Molecules_Error flag, which is read
 * here but not cleared.
 */
#include "lib/molecules/molecule_atom_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "lib/molecules/molecule_conversions.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// Reads entry i, or the fallback when i is negative or past the end, so an atom array shorter than
// the atom count yields default values.
template <class V>
typename V::value_type At(const V& v, int i, typename V::value_type fallback = {}) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : fallback;
}

void Empty_List(Atom_List_Type& atoms) {
  Deallocate_Atom_List(atoms);
  atoms.N_Atoms = 0;
}

// Named from the present letter to the wanted one: F2C turns fractional into Cartesian.
enum class Route { None, F2C, S2C, Z2C, C2F, S2F, Z2F, C2S, F2S, Z2S, C2Z, F2Z, S2Z };

// Equal letters and unknown letters both end in None, which leaves the coordinates as stored. For
// example, want 'C' with have 'F' gives F2C, while want 'C' with have 'C' gives None.
Route Choose(char want, char have) {
  switch (want) {
    case 'C':
      return have == 'F' ? Route::F2C : have == 'S' ? Route::S2C : have == 'Z' ? Route::Z2C : Route::None;
    case 'F':
      return have == 'C' ? Route::C2F : have == 'S' ? Route::S2F : have == 'Z' ? Route::Z2F : Route::None;
    case 'S':
      return have == 'C' ? Route::C2S : have == 'F' ? Route::F2S : have == 'Z' ? Route::Z2S : Route::None;
    case 'Z':
      return have == 'C' ? Route::C2Z : have == 'F' ? Route::F2Z : have == 'S' ? Route::S2Z : Route::None;
    default:
      return Route::None;
  }
}

// Has to list each route for which Convert dereferences the cell, because the caller's null check
// rests on this answer. C2Z and S2Z are left out since they pass the pointer on and accept null.
bool Needs_Cell(Route r) {
  return r == Route::F2C || r == Route::C2F || r == Route::S2F || r == Route::Z2F || r == Route::F2S ||
         r == Route::F2Z;
}

void Convert(Molecule_Type& w, Route r, const Cell_Type* cell) {
  switch (r) {
    case Route::None: break;
    case Route::F2C: Fractional_to_Cartesian(w, *cell); break;
    case Route::S2C: Spherical_to_Cartesian(w); break;
    case Route::Z2C: Zmatrix_to_Cartesian(w); break;
    case Route::C2F: Cartesian_to_Fractional(w, *cell); break;
    case Route::S2F: Spherical_to_Fractional(w, *cell); break;
    case Route::Z2F: Zmatrix_to_Fractional(w, *cell); break;
    case Route::C2S: Cartesian_to_Spherical(w); break;
    case Route::F2S: Fractional_to_Spherical(w, *cell); break;
    case Route::Z2S: Zmatrix_to_Spherical(w); break;
    // The null second argument asks for conversion in place. The cell may be null too, but a
    // molecule placed in a crystal whose first atom is off the origin is then refused.
    case Route::C2Z: Cartesian_to_Zmatrix(w, nullptr, cell); break;
    case Route::F2Z: Fractional_to_Zmatrix(w, *cell); break;
    case Route::S2Z: Spherical_to_Zmatrix(w, nullptr, cell); break;
  }
}

}  // namespace

void Molecule_to_Atom_List(const Molecule_Type& molecule, Atom_List_Type& atoms,
                           std::optional<std::string_view> type, const Cell_Type* cell) {
  // Emptied before any check, so an early return cannot leave atoms of a former call behind.
  Empty_List(atoms);
  const int n = molecule.N_Atoms;
  if (n < 1) return;
  char want = 'F';
  if (type) {
    const std::string t = ftext::Adjustl(*type);
    // A blank type becomes ' ', which matches no route, so it means "as stored" and not the
    // default 'F'.
    want = t.empty() ? ' ' : t[0];
  }
  const char have = molecule.Coordinates_Type.empty() ? '\0' : molecule.Coordinates_Type[0];
  if (!Molecule_Arrays_Hold(molecule, n)) {
    Set_Molecules_Error("Error in Molecule_to_Atom_List: the atom arrays hold fewer atoms than the molecule");
    return;
  }
  const Route route = Choose(want, have);
  if (Needs_Cell(route) && !cell) {
    Set_Molecules_Error("You need the Cell_Type on this routine");
    return;
  }
  // The conversions work in place and may change numbering, centre and orientation as well as
  // positions, so they get a copy.
  Molecule_Type work = molecule;
  if (route != Route::None) {
    Convert(work, route, cell);
    if (Molecules_Error) return;
  }
  int status = 0;
  Allocate_Atom_List(n, atoms, &status);
  if (status != 0) {
    Empty_List(atoms);
    return;
  }
  for (int i = 0; i < n; ++i) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    // All fields are read from the copy, not from the input: a conversion to a Z-matrix may
    // renumber the atoms, and labels, species and positions must stay matched.
    a.Label = ftext::Fixed(At(work.Atom_Label, i), kMolecule_Label_Len);
    a.Sfac_Symbol = ftext::Fixed(At(work.Atom_Species, i), kMolecule_Species_Len);
    a.Chem_Symbol = "  ";
    Get_Chem_Symbol(a.Sfac_Symbol, a.Chem_Symbol);
    a.Active = true;
    a.Int_Attr = At(work.Atom_Aux_A, i);
    a.Mult = 1;
    a.X = At(work.Atom_Coords, i);
    a.X_Std = Vec3f{};
    // The names cross over here: the molecule's Codes arrays fill the Mult fields and its Param
    // arrays fill the Code fields. The same holds for occupancy and Biso below.
    a.X_Mult = At(work.Coord_Codes, i);
    a.X_Code = At(work.Coord_Param, i);
    a.Occ = At(work.Occ, i);
    a.Occ_Std = 0.0f;
    a.Occ_Mult = At(work.Occ_Codes, i);
    a.Occ_Code = At(work.Occ_Param, i);
    a.Biso = At(work.Biso, i);
    a.Biso_Std = 0.0f;
    a.Biso_Mult = At(work.Biso_Codes, i);
    a.Biso_Code = At(work.Biso_Param, i);
  }
}

void Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Type& crystal, Atom_List_Type& atoms) {
  Empty_List(atoms);
  // Counts are taken no larger than the arrays that hold them.
  const int n_free = std::clamp<int>(crystal.N_Free, 0, static_cast<int>(crystal.Atoms.size()));
  const int n_mol = std::clamp<int>(crystal.N_Mol, 0, static_cast<int>(crystal.Mol.size()));
  // One test serves both the count and the filling, so the space allocated agrees with the atoms
  // written.
  auto qualifies = [](const Molecule_Type& m) { return m.N_Atoms > 0 && m.Crystal_Info; };
  // Summed in 64 bits so that a total beyond the int range is seen by the check below, which
  // returns an empty list, instead of wrapping.
  int64_t total = n_free;
  for (int k = 0; k < n_mol; ++k)
    if (qualifies(crystal.Mol[k])) total += crystal.Mol[k].N_Atoms;
  if (total <= 0 || total > INT32_MAX) return;
  int status = 0;
  Allocate_Atom_List(static_cast<int>(total), atoms, &status);
  if (status != 0) {
    Empty_List(atoms);
    return;
  }
  for (int j = 0; j < n_free; ++j) atoms.Atoms[j] = crystal.Atoms[j];
  std::size_t fill = static_cast<std::size_t>(n_free);
  Atom_List_Type work;
  for (int k = 0; k < n_mol; ++k) {
    const Molecule_Type& m = crystal.Mol[k];
    if (!qualifies(m)) continue;
    // A molecule already in fractional coordinates takes no conversion and is copied as stored.
    Molecule_to_Atom_List(m, work, "F", &crystal.Cell);
    if (Molecules_Error) break;
    for (int i = 0; i < work.N_Atoms && fill < atoms.Atoms.size(); ++i) atoms.Atoms[fill++] = work.Atoms[i];
    Deallocate_Atom_List(work);
  }
  Deallocate_Atom_List(work);
}

namespace {

// The formula and weight of the counted symbols (two characters each, any case).
void Formula_Of(const std::vector<std::string>& symbols, std::string& formula, float* weight) {
  // Taken before the text is built, because the final line needs the caller's length to cut or pad
  // the result.
  const std::size_t len = formula.size();
  std::fill(formula.begin(), formula.end(), ' ');
  std::array<int, ELEMENT_TABLE_ROWS> count{};
  // The table has to stay loaded until the last read of a symbol or mass; both ways out of this
  // function free it.
  Load_Element_Table();
  bool any = false;
  for (const auto& s : symbols) {
    const std::string sym = To_Upper_Case(ftext::Fixed(s, 2));
    for (int j = 0; j < ELEMENT_TABLE_ROWS; ++j)
      if (Element_Table[j].Symbol == sym) {
        ++count[j];
        any = true;
        // Stops at the first matching row, so one atom adds to one count only.
        break;
      }
  }
  if (!any) {
    if (weight) *weight = 0.0f;
    Free_Element_Table();
    return;
  }
  std::string text;
  float sum = 0.0f;
  for (int j = 0; j < ELEMENT_TABLE_ROWS; ++j) {
    if (count[j] == 0) continue;
    std::string sym = Element_Table[j].Symbol;
    // Table symbols are compared in upper case but printed with a small second letter: "CL"
    // becomes "Cl", and "C " is trimmed to "C".
    sym[1] = ftext::Lower(sym[1]);
    text += std::string(ftext::Trim(sym));
    // A count above 99999 prints as five asterisks, while the weight below still uses the real
    // number.
    text += count[j] > 99999 ? std::string("*****") : std::to_string(count[j]);
    sum = sum + static_cast<float>(count[j]) * Element_Table[j].Atomic_Mass;
  }
  formula = len > 0 ? ftext::Fixed(text, len) : text;
  Free_Element_Table();
  if (weight) *weight = sum;
}

// Shortcut for input without atoms: the formula keeps its length, and the element table is not
// loaded.
void Blank_Formula(std::string& formula, float* weight) {
  std::fill(formula.begin(), formula.end(), ' ');
  if (weight) *weight = 0.0f;
}

}  // namespace

void Calc_Formula_Atom_List(const Atom_List_Type& atoms, std::string& formula, float* weight) {
  if (atoms.N_Atoms <= 0) return Blank_Formula(formula, weight);
  std::vector<std::string> symbols;
  const int n = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i) symbols.push_back(atoms.Atoms[i].Chem_Symbol);
  Formula_Of(symbols, formula, weight);
}

void Calc_Formula_Molecule(const Molecule_Type& molecule, std::string& formula, float* weight) {
  if (molecule.N_Atoms <= 0) return Blank_Formula(formula, weight);
  std::vector<std::string> symbols;
  const int n = std::min<int>(molecule.N_Atoms, static_cast<int>(molecule.Atom_Species.size()));
  for (int i = 0; i < n; ++i) {
    // Starts blank for each atom, so a symbol cannot carry over from the atom before.
    std::string sym = "  ";
    Get_Chem_Symbol(molecule.Atom_Species[i], sym);
    symbols.push_back(sym);
  }
  Formula_Of(symbols, formula, weight);
}

void Calc_Formula_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::string& formula, float* weight) {
  if (crystal.N_Free <= 0 && crystal.N_Mol <= 0) return Blank_Formula(formula, weight);
  std::vector<std::string> symbols;
  const int n_free = std::clamp<int>(crystal.N_Free, 0, static_cast<int>(crystal.Atoms.size()));
  const int n_mol = std::clamp<int>(crystal.N_Mol, 0, static_cast<int>(crystal.Mol.size()));
  for (int j = 0; j < n_free; ++j) symbols.push_back(crystal.Atoms[j].Chem_Symbol);
  for (int k = 0; k < n_mol; ++k) {
    // Molecules count here whether or not they have Crystal_Info, unlike in
    // Molecular_Crystal_to_Atom_List. A negative atom count just skips the loop.
    const Molecule_Type& m = crystal.Mol[k];
    const int n = std::min<int>(m.N_Atoms, static_cast<int>(m.Atom_Species.size()));
    for (int i = 0; i < n; ++i) symbols.push_back(m.Atom_Species[i].substr(0, 2));
  }
  Formula_Of(symbols, formula, weight);
}

}  // namespace gemlat
