// The numbered list of refinable parameters shared by every code reader of the library,
// the library's error state, and the list of named non-atomic parameters of a model.
//
// A refinable field of a model record carries an integer code (0 = not refined, else a
// parameter number 1..Ref_Count) and a real multiplier; after a fit the field is
// multiplier * Ref_Values(code). Parameter p is entry p - 1 of every vector here.
//
// All state is module-level and lives for the process; one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

inline constexpr int kRef_Name_Length = 20;

extern int32_t Ref_Count;
extern int32_t Ref_Capacity;
extern std::vector<float> Ref_Values;
extern std::vector<float> Ref_Sigmas;
extern std::vector<std::string> Ref_Names;              // 20 characters, blank-padded
extern std::vector<std::array<float, 3>> Ref_Bounds;    // lower, upper, step
extern std::vector<int32_t> Ref_Conditions;
extern std::vector<float> Ref_Shifts;
extern std::vector<int32_t> Ref_Owners;
extern int32_t Constraint_Count;

extern bool Codes_Error;
extern std::string Codes_Error_Message;   // 150 characters, blank after a reset

void Reset_Codes_Error();
// Sets the error flag and the message (cut or padded to 150 characters).
void Set_Codes_Error(std::string_view message);

// (Re)creates the vectors for n parameters, every entry zero and every name blank; n <= 0
// leaves none (capacity 0). Ref_Count is reset to 0 as well: numbers handed out before
// belong to vectors that no longer exist.
void Allocate_Refinement_Vectors(int n);

// Creates parameter Ref_Count + 1 from a field's value, the name prefix + label (cut to
// 20 characters), bounds, step, condition and owner. Returns the new number, or 0 with
// the error "Too many refinable parameters" when the vectors are full.
int Append_Refinable_Parameter(float value, std::string_view prefix, std::string_view label,
                               float lower, float upper, float step, int condition, int owner);

// Fills entry p (1..Ref_Count) of the vectors as a new parameter does.
void Set_Refinable_Entry(int p, float value, std::string_view prefix, std::string_view label,
                         float lower, float upper, float step, int condition, int owner);

// Removes parameter k (1..Ref_Count) from the vectors: later entries move down by one and
// the last one is cleared. The caller renumbers the model codes. Out-of-range k does
// nothing.
void Delete_Refinable_Parameter(int k);

// Named global parameters of a model (scale factors, cell, broadening ...).
struct NonAtomic_Parameter_Type {
  float Value = 0.0f;
  float Sigma = 0.0f;
  int32_t Code = 0;
  float Multiplier = 0.0f;
  std::string Name = std::string(kRef_Name_Length, ' ');
};

struct NonAtomic_Parameter_List_Type {
  int32_t NPar = 0;
  std::vector<NonAtomic_Parameter_Type> Par;   // entry i is Par[i - 1]
};

// Allocates n entries (value 0, code 0, multiplier 0, blank name).
void Allocate_NonAtomic_List(NonAtomic_Parameter_List_Type& list, int n);

// Zeroes every code and multiplier of the records given (null pointers are skipped):
// the atoms, the magnetic atoms, the populations of the magnetic domains, the free atoms
// and molecules of a molecular crystal, a molecule (centre, orientation, T, L, S and its
// atoms) and the non-atomic list; values are left as they are.
void Clear_Refinement_Codes(Atom_List_Type* atoms = nullptr,
                            Magnetic_Atom_List_Type* mag_atoms = nullptr,
                            Magnetic_Domain_Type* domains = nullptr,
                            Molecular_Crystal_Type* crystal = nullptr,
                            Molecule_Type* molecule = nullptr,
                            NonAtomic_Parameter_List_Type* nonatomic = nullptr);

// A text cut or blank-padded to len characters.
std::string Fixed_Text(std::string_view text, std::size_t len);

}  // namespace gemlat
