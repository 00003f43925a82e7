// The refinement vectors, their allocation, appends and deletions, and the clearing of
// the codes of model records.
#include "lib/codes/refinement_vectors.h"
#include "platform/text/fixed_text.h"

#include <algorithm>

namespace gemlat {

// Holds the process-wide table of refinable parameters together with the error flag and message
// that the code readers report through. Ref_Capacity is how many entries the vectors were
// allocated for and Ref_Count how many are in use, so parameters are appended by raising the count
// and not by growing the vectors. Allocation therefore has to come before the first append, which
// otherwise fails with an error. Deletion closes the gap, and model records refer to parameters by
// number, so their codes have to follow each shift. Clearing the codes of the records is a
// separate step that leaves this table as it is.
int32_t Ref_Count = 0;
int32_t Ref_Capacity = 0;
std::vector<float> Ref_Values;
std::vector<float> Ref_Sigmas;
std::vector<std::string> Ref_Names;
std::vector<std::array<float, 3>> Ref_Bounds;
std::vector<int32_t> Ref_Conditions;
std::vector<float> Ref_Shifts;
std::vector<int32_t> Ref_Owners;
int32_t Constraint_Count = 0;

bool Codes_Error = false;
std::string Codes_Error_Message(150, ' ');

// Cutting comes first and padding second, so the result has exactly len characters: with len 5,
// "ab" gains three blanks and "abcdefg" becomes "abcde".
std::string Fixed_Text(std::string_view text, std::size_t len) {
  std::string out(text.substr(0, std::min(text.size(), len)));
  out.resize(len, ' ');
  return out;
}

void Reset_Codes_Error() {
  Codes_Error = false;
  Codes_Error_Message.assign(150, ' ');
}

// A later error replaces an earlier one, and the flag stays set until Reset_Codes_Error is called,
// so a caller has to reset before a reading it wants to judge alone.
void Set_Codes_Error(std::string_view message) {
  Codes_Error = true;
  Codes_Error_Message = Fixed_Text(message, 150);
}

void Allocate_Refinement_Vectors(int n) {
  Ref_Values.clear();
  Ref_Sigmas.clear();
  Ref_Names.clear();
  Ref_Bounds.clear();
  Ref_Conditions.clear();
  Ref_Shifts.clear();
  Ref_Owners.clear();
  Ref_Count = 0;
  if (n <= 0) {
    Ref_Capacity = 0;
    return;
  }
  const std::size_t sz = static_cast<std::size_t>(n);
  Ref_Values.assign(sz, 0.0f);
  Ref_Sigmas.assign(sz, 0.0f);
  Ref_Names.assign(sz, std::string(kRef_Name_Length, ' '));
  Ref_Bounds.assign(sz, {0.0f, 0.0f, 0.0f});
  Ref_Conditions.assign(sz, 0);
  Ref_Shifts.assign(sz, 0.0f);
  Ref_Owners.assign(sz, 0);
  Ref_Capacity = n;
}

// The range check is against the capacity and not Ref_Count, and a p outside it is ignored without
// an error.
void Set_Refinable_Entry(int p, float value, std::string_view prefix, std::string_view label,
                         float lower, float upper, float step, int condition, int owner) {
  if (p < 1 || p > Ref_Capacity) return;
  const std::size_t i = static_cast<std::size_t>(p - 1);
  // Prefix and label are joined with no blank between them and the 20-character cut is made after
  // joining, so a long prefix can push out the end of the label.
  std::string name(ftext::Trim_Both(prefix));
  name += ftext::Trim_Both(label);
  Ref_Values[i] = value;
  Ref_Names[i] = Fixed_Text(name, kRef_Name_Length);
  Ref_Bounds[i] = {lower, upper, step};
  Ref_Conditions[i] = condition;
  Ref_Owners[i] = owner;
}

int Append_Refinable_Parameter(float value, std::string_view prefix, std::string_view label,
                               float lower, float upper, float step, int condition, int owner) {
  if (Ref_Count >= Ref_Capacity) {
    Set_Codes_Error("Too many refinable parameters: the refinement vectors hold " +
                    std::to_string(Ref_Capacity));
    // 0 is also the code of an unrefined field, so the return value can't be mistaken for a
    // parameter number.
    return 0;
  }
  // The count goes up first because the new parameter's number is the new count; the capacity test
  // above ensures that this entry exists.
  ++Ref_Count;
  Set_Refinable_Entry(Ref_Count, value, prefix, label, lower, upper, step, condition, owner);
  return Ref_Count;
}

void Delete_Refinable_Parameter(int k) {
  const int n = Ref_Count;
  // The test of n against the capacity keeps the index of the last entry inside the vectors.
  if (k < 1 || k > n || n > Ref_Capacity) return;
  // Runs upwards so that each entry is read before it is overwritten. With n = 4 and k = 2, entry
  // 3 moves to 2 and entry 4 to 3, then entry 4 is blanked and the count becomes 3. With k = n the
  // loop does nothing and only the blanking remains.
  for (int i = k; i <= n - 1; ++i) {
    const std::size_t to = static_cast<std::size_t>(i - 1), from = to + 1;
    Ref_Values[to] = Ref_Values[from];
    Ref_Names[to] = Ref_Names[from];
    Ref_Bounds[to] = Ref_Bounds[from];
    Ref_Conditions[to] = Ref_Conditions[from];
    Ref_Owners[to] = Ref_Owners[from];
  }
  const std::size_t last = static_cast<std::size_t>(n - 1);
  Ref_Values[last] = 0.0f;
  Ref_Names[last].assign(kRef_Name_Length, ' ');
  Ref_Bounds[last] = {0.0f, 0.0f, 0.0f};
  Ref_Conditions[last] = 0;
  Ref_Owners[last] = 0;
  Ref_Count = n - 1;
}

// Earlier entries are discarded, and a negative n gives an empty list.
void Allocate_NonAtomic_List(NonAtomic_Parameter_List_Type& list, int n) {
  list.NPar = std::max(n, 0);
  list.Par.assign(static_cast<std::size_t>(list.NPar), NonAtomic_Parameter_Type{});
}

namespace {

void Clear_Atom_Codes(Atom_Type& a) {
  a.X_Mult = {};
  a.X_Code = {};
  a.Occ_Mult = 0.0f;
  a.Occ_Code = 0;
  a.Biso_Mult = 0.0f;
  a.Biso_Code = 0;
  a.U_Mult = {};
  a.U_Code = {};
}

void Clear_Molecule_Codes(Molecule_Type& m) {
  m.Centre_Codes = {};
  m.Centre_Param = {};
  m.Orient_Codes = {};
  m.Orient_Param = {};
  m.T_Codes = {};
  m.T_Param = {};
  m.L_Codes = {};
  m.L_Param = {};
  m.S_Codes = {};
  m.S_Param = {};
  // The per-atom arrays are zeroed element by element, which keeps their length, and over their
  // whole extent instead of up to the atom count.
  for (auto& v : m.Coord_Codes) v = {};
  for (auto& v : m.Coord_Param) v = {};
  for (auto& v : m.Biso_Codes) v = 0.0f;
  for (auto& v : m.Biso_Param) v = 0;
  for (auto& v : m.Occ_Codes) v = 0.0f;
  for (auto& v : m.Occ_Param) v = 0;
}

}  // namespace

void Clear_Refinement_Codes(Atom_List_Type* atoms, Magnetic_Atom_List_Type* mag_atoms, Magnetic_Domain_Type* domains,
                            Molecular_Crystal_Type* crystal, Molecule_Type* molecule,
                            NonAtomic_Parameter_List_Type* nonatomic) {
  if (atoms && atoms->N_Atoms > 0) {
    // The smaller of the stated count and the real size bounds the loop: a list that claims 10
    // atoms but holds 8 has 8 cleared. The other lists below are limited in the same way.
    const int n = std::min<int>(atoms->N_Atoms, static_cast<int>(atoms->Atoms.size()));
    for (int i = 0; i < n; ++i) Clear_Atom_Codes(atoms->Atoms[static_cast<std::size_t>(i)]);
  }
  if (mag_atoms && mag_atoms->N_Atoms > 0) {
    const int n = std::min<int>(mag_atoms->N_Atoms, static_cast<int>(mag_atoms->Atoms.size()));
    for (int i = 0; i < n; ++i) {
      Magnetic_Atom_Type& a = mag_atoms->Atoms[static_cast<std::size_t>(i)];
      a.Rk_Mult = {};
      a.Rk_Code = {};
      a.Ik_Mult = {};
      a.Ik_Code = {};
      a.Mphask_Mult = {};
      a.Mphask_Code = {};
      a.Cbas_Mult = {};
      a.Cbas_Code = {};
    }
  }
  // Both populations of every domain, the second whatever the chirality flag.
  if (domains && domains->Num_Domains > 0) {
    const int n = std::min<int>(domains->Num_Domains, static_cast<int>(domains->Pop_Param.size()));
    for (int i = 0; i < n; ++i) {
      domains->Pop_Param[static_cast<std::size_t>(i)] = {};
      domains->Pop_Code[static_cast<std::size_t>(i)] = {};
    }
  }
  if (crystal) {
    const int nf = std::min<int>(crystal->N_Free, static_cast<int>(crystal->Atoms.size()));
    for (int i = 0; i < nf; ++i) Clear_Atom_Codes(crystal->Atoms[static_cast<std::size_t>(i)]);
    const int nm = std::min<int>(crystal->N_Mol, static_cast<int>(crystal->Mol.size()));
    for (int i = 0; i < nm; ++i) Clear_Molecule_Codes(crystal->Mol[static_cast<std::size_t>(i)]);
  }
  if (molecule && molecule->N_Atoms > 0) Clear_Molecule_Codes(*molecule);
  // Only the code and multiplier go back to zero; name, value and sigma stay, so an entry can
  // still be found by name and refined again.
  if (nonatomic && nonatomic->NPar > 0) {
    const int n = std::min<int>(nonatomic->NPar, static_cast<int>(nonatomic->Par.size()));
    for (int i = 0; i < n; ++i) {
      nonatomic->Par[static_cast<std::size_t>(i)].Code = 0;
      nonatomic->Par[static_cast<std::size_t>(i)].Multiplier = 0.0f;
    }
  }
}

}  // namespace gemlat
