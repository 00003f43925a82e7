/*
 * Sets up molecule and crystal records, keeps the library's shared error state, and supplies the
 * helpers that check and copy atoms across the parallel arrays. Initialising comes first: it gives
 * a record its blank texts and, when a count is passed, arrays of equal length. The helpers then
 * accept records in which some arrays are missing, and they never allocate or resize one.
 */
#include "lib/molecules/molecule_types.h"

#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

bool Molecules_Error = false;
std::string Molecules_Error_Message(kMolecules_Error_Message_Len, ' ');

void Reset_Molecules_Error() {
  Molecules_Error = false;
  Molecules_Error_Message.assign(kMolecules_Error_Message_Len, ' ');
}

void Set_Molecules_Error(std::string_view message) {
  Molecules_Error = true;
  // Fixing the length here keeps the message at 150 characters, the same as after a reset.
  Molecules_Error_Message = ftext::Fixed(message, kMolecules_Error_Message_Len);
}

void Init_Molecule_Record(Molecule_Type& molecule, const int* n) {
  // Assigning a fresh record drops the old arrays and clears every number and flag, so nothing
  // from earlier use survives a call that allocates no atoms.
  molecule = Molecule_Type{};
  molecule.Molecule_Name.assign(kMolecule_Name_Len, ' ');
  molecule.TypeAngles = " ";
  molecule.Coordinates_Type = " ";
  molecule.TypeThermal = "   ";
  // A null, zero or negative count stops here, leaving N_Atoms at 0 and every per-atom array
  // empty.
  if (!n || *n <= 0) return;
  const std::size_t k = static_cast<std::size_t>(*n);
  molecule.N_Atoms = *n;
  molecule.Atom_Label.assign(k, std::string(kMolecule_Label_Len, ' '));
  molecule.Atom_Species.assign(k, std::string(kMolecule_Species_Len, ' '));
  molecule.Atom_Aux_A.assign(k, 0);
  molecule.Atom_Aux_B.assign(k, Aux_Pair{});
  molecule.Atom_Coords.assign(k, Vec3f{});
  molecule.Coord_Codes.assign(k, Vec3f{});
  molecule.Coord_Param.assign(k, Vec3i{});
  molecule.Biso.assign(k, 0.0f);
  molecule.Biso_Codes.assign(k, 0.0f);
  molecule.Biso_Param.assign(k, 0);
  molecule.Occ.assign(k, 0.0f);
  molecule.Occ_Codes.assign(k, 0.0f);
  molecule.Occ_Param.assign(k, 0);
  molecule.Atom_Aux_C.assign(k, 0);
  molecule.Atom_Aux_D.assign(k, Aux_Ten{});
  molecule.Atom_Aux_E.assign(k, Aux_Ten{});
  molecule.Conn.assign(k, Vec3i{});
}

void Init_Molecular_Crystal(Molecular_Crystal_Type& crystal, const int* n_free, const int* n_mol) {
  crystal = Molecular_Crystal_Type{};
  Init_Space_Group(crystal.SpG);
  if (n_mol && *n_mol > 0) {
    crystal.N_Mol = *n_mol;
    crystal.Mol.resize(static_cast<std::size_t>(*n_mol));
    // No count is passed, so each molecule has blank texts but no atom arrays; they must be
    // allocated per molecule before atoms are stored.
    for (auto& m : crystal.Mol) Init_Molecule_Record(m);
  }
  if (n_free && *n_free > 0) {
    crystal.N_Free = *n_free;
    crystal.Atoms.resize(static_cast<std::size_t>(*n_free));
    for (auto& a : crystal.Atoms) Init_Atom(a);
  }
}

namespace {

// Applies f to each of the seventeen per-atom arrays of one record (or of two records
// side by side), so that routines that move atoms never forget one.
template <class M, class F>
void For_Each_Atom_Array(M& m, F&& f) {
  // A new per-atom array has to be added to this list, to Init_Molecule_Record and to
  // Copy_Molecule_Atom, which names the arrays itself.
  f(m.Atom_Label);
  f(m.Atom_Species);
  f(m.Atom_Aux_A);
  f(m.Atom_Aux_B);
  f(m.Atom_Coords);
  f(m.Coord_Codes);
  f(m.Coord_Param);
  f(m.Biso);
  f(m.Biso_Codes);
  f(m.Biso_Param);
  f(m.Occ);
  f(m.Occ_Codes);
  f(m.Occ_Param);
  f(m.Atom_Aux_C);
  f(m.Atom_Aux_D);
  f(m.Atom_Aux_E);
  f(m.Conn);
}

template <class V>
void Copy_Element(const V& src, std::size_t from, V& dst, std::size_t to) {
  // An empty array has size 0, so one missing on either side fails the test and the destination is
  // neither written nor grown.
  if (from < src.size() && to < dst.size()) dst[to] = src[from];
}

}  // namespace

bool Molecule_Arrays_Hold(const Molecule_Type& molecule, int n) {
  if (n <= 0) return true;
  const std::size_t k = static_cast<std::size_t>(n);
  // Coordinates are tested apart because the loop below lets empty arrays pass. For n = 5, an
  // empty Conn is accepted, but a Biso of 4 entries gives false.
  if (molecule.Atom_Coords.size() < k) return false;
  bool ok = true;
  For_Each_Atom_Array(molecule, [&](const auto& v) {
    if (!v.empty() && v.size() < k) ok = false;
  });
  return ok;
}

void Copy_Molecule_Atom(const Molecule_Type& src, int from, Molecule_Type& dst, int to) {
  // Must precede the subtraction: atom 0 would become -1 and turn into a huge unsigned index. Atom
  // 3 copied to atom 1 moves element 2 to element 0.
  if (from < 1 || to < 1) return;
  const std::size_t f = static_cast<std::size_t>(from - 1), t = static_cast<std::size_t>(to - 1);
  Copy_Element(src.Atom_Label, f, dst.Atom_Label, t);
  Copy_Element(src.Atom_Species, f, dst.Atom_Species, t);
  Copy_Element(src.Atom_Aux_A, f, dst.Atom_Aux_A, t);
  Copy_Element(src.Atom_Aux_B, f, dst.Atom_Aux_B, t);
  Copy_Element(src.Atom_Coords, f, dst.Atom_Coords, t);
  Copy_Element(src.Coord_Codes, f, dst.Coord_Codes, t);
  Copy_Element(src.Coord_Param, f, dst.Coord_Param, t);
  Copy_Element(src.Biso, f, dst.Biso, t);
  Copy_Element(src.Biso_Codes, f, dst.Biso_Codes, t);
  Copy_Element(src.Biso_Param, f, dst.Biso_Param, t);
  Copy_Element(src.Occ, f, dst.Occ, t);
  Copy_Element(src.Occ_Codes, f, dst.Occ_Codes, t);
  Copy_Element(src.Occ_Param, f, dst.Occ_Param, t);
  Copy_Element(src.Atom_Aux_C, f, dst.Atom_Aux_C, t);
  Copy_Element(src.Atom_Aux_D, f, dst.Atom_Aux_D, t);
  Copy_Element(src.Atom_Aux_E, f, dst.Atom_Aux_E, t);
  // The neighbour numbers are copied unchanged, so a caller that reorders atoms has to renumber
  // them itself. N_Atoms and Connectivity_Set of the destination are not touched either.
  Copy_Element(src.Conn, f, dst.Conn, t);
}

}  // namespace gemlat
