// Structure factors of a crystal structure for X-rays (with anomalous dispersion),
// electrons and neutrons: for a whole reflection list from tables set up once, or for one
// reflection at a time from per-species coefficients, with the derivatives of |F|^2.
//
// The module keeps its tables as process-wide state until the next set-up. Every table is
// indexed from 1 with its first index fastest, so that the entries of all atoms at one
// reflection are contiguous: AF0(j, i) is atom j at reflection i. Reals are single
// precision; the phase of an atom is 2 pi (h'.x + h.t) with the bracket in single
// precision, multiplied by 2 pi in double precision and rounded back before its cosine
// and sine.
//
// Radiation is chosen by mode texts: "XRA", "ELE" and "NUC" for the list routines (the
// set-ups take the first three characters after leading blanks, in upper case; the list
// driver and the update compare the text as passed), "X", "E" and "N" for the
// single-reflection routine.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/math/math_types.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/tables/scattering_tables.h"

namespace gemlat {

// A table of the module: n1 x n2 entries, first index fastest, both from 1.
template <class T>
struct SF_Table {
  int n1 = 0, n2 = 0;
  std::vector<T> v;
  void Reset(int a, int b) {
    n1 = a < 0 ? 0 : a;
    n2 = b < 0 ? 0 : b;
    v.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2), T{});
  }
  T& operator()(int j, int i) { return v[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1) + static_cast<std::size_t>(j - 1)]; }
  const T& operator()(int j, int i) const {
    return v[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1) + static_cast<std::size_t>(j - 1)];
  }
  T* Column(int i) { return v.data() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1); }
  const T* Column(int i) const { return v.data() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n1); }
};

// ---- module state

extern bool SF_Error;
extern std::string SF_Error_Message;   // at most 150 characters
// The reflection-list tables exist, were filled without error, and have the sizes
// SF_Table_Sizes (atoms, reflections, operators) of the lists they were made for.
extern bool SF_Tables_Ready;
extern std::array<int, 3> SF_Table_Sizes;

extern int Num_Species;
extern std::vector<int> Atom_Species_Index;            // (natoms), entry j-1 is atom j
extern std::vector<std::array<float, 4>> Species_A;    // a1..a4 of species n at [n-1]
extern std::vector<std::array<float, 4>> Species_B;    // b1..b4
extern std::vector<float> Species_C;
extern std::vector<float> Species_Z;

extern std::vector<float> AFP;     // (natoms) f' (X-rays) or the scattering length (neutrons)
extern std::vector<float> AFPP;    // (natoms) f''
extern SF_Table<float> AF0;        // (natoms, nrefs)
extern SF_Table<Vec3i> HR;         // (nops, nrefs)
extern SF_Table<float> HTR;        // (nops, nrefs)
extern SF_Table<float> TOcc;       // (natoms, nrefs)
extern SF_Table<float> Aj;         // (natoms, nrefs)
extern SF_Table<float> Bj;         // (natoms, nrefs)

// Threads over the reflections of the list sums (1 by default); each reflection is
// computed by one thread alone, so the results do not depend on the count.
void Set_SF_Threads(int n);

// ---- set-up of the tables

void Setup_Reflection_SF_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                                const Space_Group_Type& group, std::optional<std::string_view> mode = std::nullopt,
                                std::optional<float> lambda = std::nullopt, std::optional<int> lun = std::nullopt);
void Prepare_Reflist_SF_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                               const Space_Group_Type& group, std::optional<std::string_view> mode = std::nullopt,
                               std::optional<float> lambda = std::nullopt, std::optional<int> lun = std::nullopt);
void Setup_Structure_Factor_Tables(const Atom_List_Type& atoms, std::optional<std::string_view> mode = std::nullopt,
                                   std::optional<float> lambda = std::nullopt, std::optional<int> lun = std::nullopt);

// ---- per-reflection scattering tables

void Build_Reflection_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                             const Space_Group_Type& group, std::optional<std::string_view> mode = std::nullopt,
                             std::optional<float> lambda = std::nullopt, std::optional<int> lun = std::nullopt);
void Build_Xray_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                          std::optional<float> lambda = std::nullopt, std::optional<int> lun = std::nullopt);
void Build_Electron_AF0_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                              std::optional<int> lun = std::nullopt);
void Build_Neutron_Length_Table(const Atom_List_Type& atoms, std::optional<int> lun = std::nullopt);
void Build_Species_Xray_Tables(const Atom_List_Type& atoms, std::optional<float> lambda = std::nullopt,
                               std::optional<int> lun = std::nullopt);

// The Mott-Bethe electron form factor (angstrom) from the X-ray form factor f0 and the
// atomic number z at s2 = (sin(theta)/lambda)^2. At s2 = 0 the quotient has no value; the
// limit of a neutral atom, 0.023934 times the sum of a_m b_m, is taken there.
float Electron_Form_Factor(float z, float f0, float s2, const std::array<float, 4>& a, const std::array<float, 4>& b);

// Index (0 = Cr .. 4 = Ag) of the anode line nearest to lambda, -1 when none lies within
// 1000 angstroms.
int Nearest_Anode_Line(float lambda);

// ---- sums of a reflection list

void Fill_HR_HTR_Tables(const Reflection_List_Type& reflections, const Space_Group_Type& group);
void Fill_TOcc_Table(const Reflection_List_Type& reflections, const Atom_List_Type& atoms);
void Fill_Aj_Bj_Tables(const Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                       const Space_Group_Type& group);
void Sum_Structure_Factors_Xray(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred);
void Sum_Structure_Factors_Neutron(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred);
void Update_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                              const Space_Group_Type& group, const std::vector<int>& atom_numbers, int count,
                              std::optional<std::string_view> mode = std::nullopt,
                              std::optional<std::string_view> radiation = std::nullopt);
void Calc_Structure_Factors_Reflist(const Atom_List_Type& atoms, const Space_Group_Type& group,
                                    Reflection_List_Type& reflections, std::optional<std::string_view> mode = std::nullopt,
                                    std::optional<float> lambda = std::nullopt);

// The listing of a reflection list with its structure factors.
void Write_Structure_Factors_List(int lun, const Reflection_List_Type& reflections,
                                  std::optional<std::string_view> mode = std::nullopt);

}  // namespace gemlat
