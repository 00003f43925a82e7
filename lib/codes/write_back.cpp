// Write-back of refined values into atom lists and non-atomic lists.
#include "lib/codes/write_back.h"

#include <algorithm>

namespace gemlat {
namespace {

char Mode_Of(std::string_view mode) {
  const std::size_t b = mode.find_first_not_of(' ');
  if (b == std::string_view::npos) return 's';
  const char c = mode[b];
  return c == 'V' ? 'v' : c == 'S' ? 's' : c;
}

bool Code_Ok(int32_t code) { return code >= 0 && code <= std::min(Ref_Count, Ref_Capacity); }

void Apply(char mode, int32_t code, float mult, float& value, float& sigma) {
  if (code == 0) return;
  const std::size_t p = static_cast<std::size_t>(code - 1);
  if (mode == 'v') value = mult * Ref_Values[p];
  else if (mode == 's') value += mult * Ref_Shifts[p];
  sigma = mult * Ref_Sigmas[p];
}

template <class Visit>
void For_Each_Atom_Field(Atom_List_Type& atoms, Visit visit) {
  const int n = std::min<int>(atoms.N_Atoms, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < 3; ++k) visit(a.X_Code[k], a.X_Mult[k], a.X[k], a.X_Std[k]);
    visit(a.Biso_Code, a.Biso_Mult, a.Biso, a.Biso_Std);
    visit(a.Occ_Code, a.Occ_Mult, a.Occ, a.Occ_Std);
    for (std::size_t k = 0; k < 6; ++k) visit(a.U_Code[k], a.U_Mult[k], a.U[k], a.U_Std[k]);
  }
}

void Wrong_Count() { Set_Codes_Error("Number of Refinable parameters is wrong"); }

}  // namespace

void Apply_Refined_Values_Atoms(Atom_List_Type& atoms, std::string_view mode) {
  Reset_Codes_Error();
  const char m = Mode_Of(mode);
  bool ok = true;
  For_Each_Atom_Field(atoms, [&](int32_t code, float, float&, float&) { ok = ok && Code_Ok(code); });
  if (!ok) return Wrong_Count();
  For_Each_Atom_Field(atoms, [&](int32_t code, float mult, float& value, float& sigma) {
    Apply(m, code, mult, value, sigma);
  });
}

void Apply_Refined_Values_NonAtomic(NonAtomic_Parameter_List_Type& list, std::string_view mode) {
  Reset_Codes_Error();
  const char m = Mode_Of(mode);
  const int n = std::min<int>(list.NPar, static_cast<int>(list.Par.size()));
  for (int i = 0; i < n; ++i)
    if (!Code_Ok(list.Par[static_cast<std::size_t>(i)].Code)) return Wrong_Count();
  for (int i = 0; i < n; ++i) {
    NonAtomic_Parameter_Type& p = list.Par[static_cast<std::size_t>(i)];
    Apply(m, p.Code, p.Multiplier, p.Value, p.Sigma);
  }
}

}  // namespace gemlat
