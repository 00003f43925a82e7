// FIX and VARY lines on the atoms of one crystal structure.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// The 21 code-name prefixes (six characters, blank-padded); entry k is [k - 1].
extern const std::array<std::string, 21> Atom_Code_Names;

// Reads lines first..last (1-based): FIX and VARY lines act on the atoms; EQUAL, AFIX,
// DFIX and TFIX lines go to their readers when these are installed; AEQU, DEQU, FLAT and
// TEQU lines are skipped.
void Read_Refinement_Codes(const File_Line_List_Type& lines, int first, int last,
                           Atom_List_Type& atoms, const Space_Group_Type& spg);

// At most five groups, each opened by the first occurrence of one of the option words.
void Split_Option_Groups(std::string_view text, std::vector<std::string>& groups, int& n);

// Option 1 xyz, 2 occ, 3 biso, 4 bani, 5 all, 0 the field named by each label; key
// "fix" or "var".
void Read_Fix_Vary_Group(int option, std::string_view key, std::string_view group,
                         Atom_List_Type& atoms, const Space_Group_Type& spg);

void Set_Atom_Refinement_Code(int option, std::string_view key, int atom, int code_name,
                              float lower, float upper, float step, int condition,
                              Atom_List_Type& atoms, const Space_Group_Type& spg);

// Removes parameter k from every coded field of the atom list, from the other records
// registered as code holders, and from the vectors.
void Delete_Atom_Code(int k, Atom_List_Type& atoms);

// ---------------------------------------------------------------- code holders
// Every record that holds codes (each phase's atom list, the non-atomic list ...) is
// registered by the program, so that deleting a parameter while reading one record
// renumbers them all. renumber(k) zeroes the codes equal to k (and their multipliers),
// lowers those above k, and returns whether one equalled k.
struct Code_Holder {
  const void* record = nullptr;
  std::function<bool(int)> renumber;
};
void Register_Code_Holder(const void* record, std::function<bool(int)> renumber);
void Clear_Code_Holders();
bool Code_Holder_Registered(const void* record);
void Unregister_Code_Holder(const void* record);
// Renumbers every registered holder other than self; returns whether one held k.
bool Renumber_Other_Code_Holders(int k, const void* self);

// The renumbering of an atom list and of a non-atomic list, for registration.
bool Renumber_Atom_Codes(int k, Atom_List_Type& atoms);
bool Renumber_NonAtomic_Codes(int k, NonAtomic_Parameter_List_Type& list);

}  // namespace gemlat
