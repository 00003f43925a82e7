// Reflections module: reflection records and lists, systematic absences, multiplicities,
// equivalents and the small reciprocal-space helpers that the generators and the programs
// use on single reflections.
//
// A reflection h is a row vector; its image under an operator (R, t) is h.R, component j
// being h1 R(1,j) + h2 R(2,j) + h3 R(3,j), with phase term h.t. Reals are compared with
// the absolute tolerance 2e-4 per component. All reals are single precision.
// Operator ranges of a group: the reduced set is Operators[0 .. Num_Reduced_Ops-1]
// (entry 0 the identity), all operators are Operators[0 .. Multiplicity-1].
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// ---------------------------------------------------------------- records

struct Reflection_Type {
  Vec3i Hkl{};
  int Mult = 0;
  float Fobs = 0.0f;
  float Fc = 0.0f;
  float SFobs = 0.0f;
  float SinTh_Lda = 0.0f;
  float Extra_Value = 0.0f;
  float Phase = 0.0f;     // degrees
  float F_Real = 0.0f;
  float F_Imag = 0.0f;
  float Aux_Real = 0.0f;
  float Aux_Imag = 0.0f;
};

struct Reflection_List_Type {
  int Num_Reflections = 0;
  std::vector<Reflection_Type> Reflections;   // entry i is reflection i+1
};

// Short record of the array generators. Mag_Kind (magnetic generator only): 0 nuclear and
// magnetically absent, 1 magnetic and absent for nuclear scattering, 2 both.
struct Reflection_Entry_Type {
  Vec3i Hkl{};
  int Mult = 0;
  float SinTh_Lda = 0.0f;
  int Mag_Kind = 0;
};

// ---------------------------------------------------------------- module error state

extern bool Reflections_Error;
extern std::string Reflections_Error_Message;   // 150 characters
void Reset_Reflections_Error();

// ---------------------------------------------------------------- single reflections

// True when some operator (centring and inversion included) leaves h invariant with a
// non-integer phase term.
bool Is_Hkl_Absent(const Vec3i& hkl, const Space_Group_Type& group);
// The same test over a list of operators, and the operators of a group that can make a
// reflection absent at all: those with a translation component other than 0, 1 or -1 (the
// others give every invariant reflection a whole turn). Testing h against that list gives
// the answer of Is_Hkl_Absent.
bool Is_Hkl_Absent(const Vec3i& hkl, std::span<const Sym_Oper_Type> ops);
std::vector<Sym_Oper_Type> Absence_Operators(const Space_Group_Type& group);
// Number of distinct equivalents: 2c when friedel is true or the group is centric, c the
// number of distinct images under the reduced set with h and -h counted once; for an
// acentric group without Friedel's law, the number of distinct images.
int Get_Hkl_Multiplicity(const Vec3i& hkl, const Space_Group_Type& group, bool friedel);
// h.R and mod(phase - 360 h.t + 3600, 360), h.t from the given h.
void Calc_Hkl_Rotated_Phase(const Vec3i& hkl, float phase, const Sym_Oper_Type& op, Vec3i& hkl_rot,
                            float& phase_rot);
void Calc_Real_Hkl_Rotated_Phase(const Vec3f& hkl, float phase, const Sym_Oper_Type& op,
                                 Vec3f& hkl_rot, float& phase_rot);

// ---------------------------------------------------------------- lists

// Empties the list; with n, sets Num_Reflections = n and, for n > 0, n zeroed entries.
void Reset_Reflection_List(Reflection_List_Type& list, const int* n = nullptr);
inline void Reset_Reflection_List(Reflection_List_Type& list, int n) { Reset_Reflection_List(list, &n); }
// Prints the list on a formatted unit (default 6); kind "NUC"/"nuc" gives the neutron title.
// A count larger than the array prints the entries that exist and sets the module error.
void Write_Reflection_List(const Reflection_List_Type& list, int unit = 6,
                           const std::string_view* kind = nullptr);
inline void Write_Reflection_List(const Reflection_List_Type& list, int unit, std::string_view kind) {
  Write_Reflection_List(list, unit, &kind);
}

// ---------------------------------------------------------------- helpers

// Estimated number of reflections with s up to s_max in a cell of the given volume
// (5 % margin on the outer sphere), divided by the multiplicity when given.
int Estimate_Num_Reflections(float s_max, float volume, const float* s_min = nullptr,
                             const int* mult = nullptr);
bool Is_Real_Hkl_Absent(const Vec3f& hkl, const Space_Group_Type& group);
bool Is_Hkl_Absent_In_Mag_Group(const Vec3i& hkl, const Magnetic_Space_Group_Type& group);
bool Is_Same_Vector(const Vec3f& a, const Vec3f& b);
bool Is_Same_Hkl(const Vec3i& a, const Vec3i& b);
bool Is_Hkl_Equivalent(const Vec3i& h1, const Vec3i& h2, const Space_Group_Type& group,
                       const bool* friedel = nullptr);
bool Is_Real_Hkl_Equivalent(const Vec3f& h1, const Vec3f& h2, const Space_Group_Type& group,
                            const bool* friedel = nullptr);
bool Is_Hkl_Equivalent_In_Mag_Group(const Vec3i& h1, const Vec3i& h2,
                                    const Magnetic_Space_Group_Type& group);
// x = 2 h.w with w the second vector of the list; true when nint(x) is odd (false for n < 2).
bool Is_Odd_Phase_Hkl(const Vec3i& hkl, const std::vector<Vec3f>& vectors, int n);
int Get_Real_Hkl_Multiplicity(const Vec3f& hkl, const Space_Group_Type& group, bool friedel);
int Get_Hkl_Multiplicity_In_Mag_Group(const Vec3i& hkl, const Magnetic_Space_Group_Type& group);
// The distinct equivalents of h (list grown to 2 Num_Reduced_Ops entries and cleared first);
// with friedel the list is completed with the opposites.
void Get_Equivalent_Hkl(const Vec3i& hkl, const Space_Group_Type& group, bool friedel, int& n,
                        std::vector<Vec3i>& list);
void Get_Equivalent_Real_Hkl(const Vec3f& hkl, const Space_Group_Type& group, bool friedel, int& n,
                             std::vector<Vec3f>& list);
Vec3i Calc_Hkl_Rotated(const Vec3i& hkl, const Mat3i& rot);
Vec3f Calc_Real_Hkl_Rotated(const Vec3f& hkl, const Mat3i& rot);
float Calc_SinTh_Lda(const Vec3f& hkl, const Cell_Type& cell);
float Calc_SinTh_Lda_Int(const Vec3i& hkl, const Cell_Type& cell);
// Unit vector of the reciprocal vector h in the cell's Cartesian frame; (0,0,0) for h = 0.
Vec3f Calc_Unit_Cartesian_Hkl(const Vec3f& hkl, const Cell_Type& cell);
Vec3f Calc_Unit_Cartesian_Hkl_Int(const Vec3i& hkl, const Cell_Type& cell);

// Nearest integer, halves away from zero.
int Nint_F(float x);

}  // namespace gemlat
