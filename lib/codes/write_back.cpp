// Write-back of refined values into atom lists and non-atomic lists.
#include "lib/codes/write_back.h"

#include <algorithm>
#include <cmath>

namespace gemlat {
namespace {

// Only the first non-blank character counts, so "value" works like "v". A blank or empty mode
// means 's', and V and S are accepted in upper case. Another character is passed on unchanged and
// selects neither values nor shifts.
char Mode_Of(std::string_view mode) {
  const std::size_t b = mode.find_first_not_of(' ');
  if (b == std::string_view::npos) return 's';
  const char c = mode[b];
  return c == 'V' ? 'v' : c == 'S' ? 's' : c;
}

// Zero is valid and marks a field that is not refined. The upper limit is the smaller of count and
// capacity because code - 1 is used directly as an index into the Ref_ vectors.
bool Code_Ok(int32_t code) { return code >= 0 && code <= std::min(Ref_Count, Ref_Capacity); }

// The code must have passed Code_Ok, since the index is not checked again here. Code 0 leaves both
// value and deviation as they are. With value 0.25, sigma 0.003 and multiplier -1, mode 'v' gives
// -0.25 and -0.003.
void Apply(char mode, int32_t code, float mult, float& value, float& sigma) {
  if (code == 0) return;
  const std::size_t p = static_cast<std::size_t>(code - 1);
  if (mode == 'v') value = mult * Ref_Values[p];
  else if (mode == 's') value += mult * Ref_Shifts[p];
  // Outside the mode test, so a mode other than 'v' or 's' still refreshes the deviation.
  sigma = mult * Ref_Sigmas[p];
}

// The checking pass and the writing pass both go through this one walk, so a field added here is
// checked and written alike; one handled elsewhere would escape the check.
template <class Visit>
void For_Each_Atom_Field(Atom_List_Type& atoms, Visit visit) {
  // The count and the vector's size can differ; the smaller one keeps the index inside the vector.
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

// Works in two passes over the same fields: the first only reads the codes, the second writes.
// Joining them would leave a list partly updated when a later code is wrong, and a repeated call
// in mode "s" would add the shifts twice to the fields already done.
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
  // All codes are checked before the loop below writes the first parameter.
  for (int i = 0; i < n; ++i)
    if (!Code_Ok(list.Par[static_cast<std::size_t>(i)].Code)) return Wrong_Count();
  for (int i = 0; i < n; ++i) {
    NonAtomic_Parameter_Type& p = list.Par[static_cast<std::size_t>(i)];
    Apply(m, p.Code, p.Multiplier, p.Value, p.Sigma);
  }
}

namespace {

// Every coded field of a molecule: code, multiplier, value (atoms first).
template <class Visit>
void For_Each_Molecule_Field(Molecule_Type& m, Visit visit) {
  // The walk covers only atoms for which every one of the nine arrays has an entry. With N_Atoms 5
  // and a Biso_Param of length 3, three atoms are visited; the others are neither checked nor
  // written.
  std::size_t n = static_cast<std::size_t>(std::max(0, m.N_Atoms));
  for (std::size_t s : {m.Atom_Coords.size(), m.Coord_Codes.size(), m.Coord_Param.size(), m.Biso.size(),
                        m.Biso_Codes.size(), m.Biso_Param.size(), m.Occ.size(), m.Occ_Codes.size(), m.Occ_Param.size()})
    n = std::min(n, s);
  for (std::size_t i = 0; i < n; ++i) {
    // Mind the names: the _Param arrays are passed as the code and the _Codes arrays as the
    // multiplier, here and in all the calls below.
    for (std::size_t k = 0; k < 3; ++k) visit(m.Coord_Param[i][k], m.Coord_Codes[i][k], m.Atom_Coords[i][k]);
    visit(m.Biso_Param[i], m.Biso_Codes[i], m.Biso[i]);
    visit(m.Occ_Param[i], m.Occ_Codes[i], m.Occ[i]);
  }
  for (std::size_t k = 0; k < 3; ++k) visit(m.Centre_Param[k], m.Centre_Codes[k], m.Centre[k]);
  for (std::size_t k = 0; k < 3; ++k) visit(m.Orient_Param[k], m.Orient_Codes[k], m.Orient[k]);
  for (std::size_t k = 0; k < 6; ++k) visit(m.T_Param[k], m.T_Codes[k], m.T_Tensor[k]);
  for (std::size_t k = 0; k < 6; ++k) visit(m.L_Param[k], m.L_Codes[k], m.L_Tensor[k]);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) visit(m.S_Param[i][j], m.S_Codes[i][j], m.S_Tensor[i][j]);
}

// The counterpart of Apply for fields without a deviation. In a mode other than 'v' or 's' it
// changes nothing.
void Apply_Value(char mode, int32_t code, float mult, float& value) {
  if (code == 0) return;
  const std::size_t p = static_cast<std::size_t>(code - 1);
  if (mode == 'v') value = mult * Ref_Values[p];
  else if (mode == 's') value += mult * Ref_Shifts[p];
}

}  // namespace

void Apply_Refined_Values_Magnetic(Magnetic_Atom_List_Type& atoms, std::string_view mode,
                                   const Magnetic_Structure_Type& structure, Magnetic_Domain_Type& domains) {
  Reset_Codes_Error();
  const char m = Mode_Of(mode);
  // A prefix test, so blanks or other text after the name do not matter.
  const bool spherical = structure.Frame.rfind("Spherical_Frame", 0) == 0;
  const int na = std::clamp<int>(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
  const int nd = std::clamp(domains.Num_Domains, 0, Max_Mag_Domains);
  // With chirality each domain has two populations; without it the second column is neither
  // checked nor written.
  const int np = domains.Chirality ? 2 : 1;
  // The last propagation vector in use, counted from 1, so k - 1 is the slot. An atom with none
  // gives 0 and is passed over in both loops, which avoids an index of -1.
  auto slot = [](const Magnetic_Atom_Type& a) { return std::clamp(a.N_Sk, 0, kMax_Mag_Sk); };
  bool ok = true;
  for (int i = 0; i < na; ++i) {
    const Magnetic_Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const int k = slot(a);
    if (k == 0) continue;
    const std::size_t s = static_cast<std::size_t>(k - 1);
    for (std::size_t c = 0; c < 3; ++c) ok = ok && Code_Ok(a.Rk_Code[s][c]) && Code_Ok(a.Ik_Code[s][c]);
    ok = ok && Code_Ok(a.Mphask_Code[s]);
    for (std::size_t c = 0; c < 12; ++c) ok = ok && Code_Ok(a.Cbas_Code[s][c]);
  }
  for (int i = 0; i < nd; ++i)
    for (int j = 0; j < np; ++j)
      ok = ok && Code_Ok(static_cast<int32_t>(std::lround(domains.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)])));
  if (!ok) return Wrong_Count();
  for (int i = 0; i < na; ++i) {
    Magnetic_Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    const int k = slot(a);
    if (k == 0) continue;
    const std::size_t s = static_cast<std::size_t>(k - 1);
    // Both forms share the same codes and multipliers; the frame decides which one is written, and
    // the other keeps its old numbers.
    Vec3f& r = spherical ? a.Rk_Spher[s] : a.Rk[s];
    Vec3f& rs = spherical ? a.Rk_Spher_Std[s] : a.Rk_Std[s];
    Vec3f& im = spherical ? a.Ik_Spher[s] : a.Ik[s];
    Vec3f& is = spherical ? a.Ik_Spher_Std[s] : a.Ik_Std[s];
    for (std::size_t c = 0; c < 3; ++c) {
      // Another mode keeps the Fourier components' deviations.
      float keep_r = rs[c], keep_i = is[c];
      Apply(m, a.Rk_Code[s][c], a.Rk_Mult[s][c], r[c], rs[c]);
      Apply(m, a.Ik_Code[s][c], a.Ik_Mult[s][c], im[c], is[c]);
      if (m != 'v' && m != 's') rs[c] = keep_r, is[c] = keep_i;
    }
    // The phase and the basis coefficients have no such exception: their deviations are written in
    // every mode.
    Apply(m, a.Mphask_Code[s], a.Mphask_Mult[s], a.Mphask[s], a.Mphask_Std[s]);
    for (std::size_t c = 0; c < 12; ++c) Apply(m, a.Cbas_Code[s][c], a.Cbas_Mult[s][c], a.Cbas[s][c], a.Cbas_Std[s][c]);
  }
  for (int i = 0; i < nd; ++i)
    for (int j = 0; j < np; ++j) {
      // Must round in the same way as the check above, so that the code used as an index is the
      // one that was checked.
      const int32_t code = static_cast<int32_t>(std::lround(domains.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]));
      Apply_Value(m, code, domains.Pop_Code[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)],
                  domains.Pop[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    }
}

// A refused code anywhere, even in the S tensor that is visited last, leaves the atoms untouched
// as well.
void Apply_Refined_Values_Molecule(Molecule_Type& molecule, std::string_view mode) {
  Reset_Codes_Error();
  const char m = Mode_Of(mode);
  bool ok = true;
  For_Each_Molecule_Field(molecule, [&](int32_t code, float, float&) { ok = ok && Code_Ok(code); });
  if (!ok) return Wrong_Count();
  For_Each_Molecule_Field(molecule, [&](int32_t code, float mult, float& value) { Apply_Value(m, code, mult, value); });
}

void Apply_Refined_Values_MolCrystal(Molecular_Crystal_Type& crystal, std::string_view mode) {
  Reset_Codes_Error();
  const char m = Mode_Of(mode);
  const int nf = std::clamp<int>(crystal.N_Free, 0, static_cast<int>(crystal.Atoms.size()));
  const int nm = std::clamp<int>(crystal.N_Mol, 0, static_cast<int>(crystal.Mol.size()));
  // Every code checked before anything is written: a wrong one leaves the crystal as it was.
  bool ok = true;
  for (int i = 0; i < nf; ++i) {
    const Atom_Type& a = crystal.Atoms[static_cast<std::size_t>(i)];
    for (int32_t c : a.X_Code) ok = ok && Code_Ok(c);
    for (int32_t c : a.U_Code) ok = ok && Code_Ok(c);
    ok = ok && Code_Ok(a.Biso_Code) && Code_Ok(a.Occ_Code);
  }
  for (int q = 0; q < nm; ++q)
    For_Each_Molecule_Field(crystal.Mol[static_cast<std::size_t>(q)], [&](int32_t code, float, float&) { ok = ok && Code_Ok(code); });
  if (!ok) return Wrong_Count();
  for (int i = 0; i < nf; ++i) {
    Atom_Type& a = crystal.Atoms[static_cast<std::size_t>(i)];
    // Apply_Value is used instead of Apply, so the X_Std, Biso_Std, Occ_Std and U_Std fields of
    // free atoms keep what they held.
    for (std::size_t k = 0; k < 3; ++k) Apply_Value(m, a.X_Code[k], a.X_Mult[k], a.X[k]);
    Apply_Value(m, a.Biso_Code, a.Biso_Mult, a.Biso);
    Apply_Value(m, a.Occ_Code, a.Occ_Mult, a.Occ);
    for (std::size_t k = 0; k < 6; ++k) Apply_Value(m, a.U_Code[k], a.U_Mult[k], a.U[k]);
  }
  for (int q = 0; q < nm; ++q)
    For_Each_Molecule_Field(crystal.Mol[static_cast<std::size_t>(q)],
                            [&](int32_t code, float mult, float& value) { Apply_Value(m, code, mult, value); });
}

}  // namespace gemlat
