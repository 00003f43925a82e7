// Lattice centring: the module's current lattice (letter, number and centring vectors),
// the standard centring translations, lattice-translation tests, and the lattice letter of
// a list of centring vectors.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr int Max_Lattice_Points = 192;

// Standard centring translations; entry 0 is the null vector.
extern const std::array<Vec3f, 2> Centring_Translations_A;
extern const std::array<Vec3f, 2> Centring_Translations_B;
extern const std::array<Vec3f, 2> Centring_Translations_C;
extern const std::array<Vec3f, 2> Centring_Translations_I;
extern const std::array<Vec3f, 3> Centring_Translations_R;
extern const std::array<Vec3f, 4> Centring_Translations_F;
// The same in twelfths: A, B, C, I, R (8,4,4), R (4,8,8).
extern const std::array<Vec3i, 6> Standard_Centring_Twelfths;

// The current lattice, set by Set_Lattice_From_Symbol.
extern std::string Current_Lattice_Letter;   // one character
extern int Current_Lattice_Number;           // P 1, A 2, B 3, C 4, I 5, R 6, F 7, Z 8
extern int Current_Num_Lattice;              // lattice points, the null vector included
extern std::array<Vec3f, Max_Lattice_Points> Current_Lattice_Vectors;

// Back to the start-up state: letter "P", one lattice point.
void Reset_Current_Lattice();

// Sets the current lattice from the first character of symbol that is neither "-" nor a
// blank; "Z" (or "X") takes the n explicit vectors. Errors through Symmetry_Error.
void Set_Lattice_From_Symbol(std::string_view symbol);
void Set_Lattice_From_Symbol(std::string_view symbol, int n, std::span<const Vec3f> vectors);

// V is a lattice translation of the lattice named by letter ("Z": the current list).
bool Is_Lattice_Vector(const Vec3f& v, std::string_view letter);
// Equal rotations and translations differing by a lattice translation of letter.
bool Is_Equivalent_Symop(const Sym_Oper_Type& a, const Sym_Oper_Type& b, std::string_view letter);
// Letter of a list of centring vectors given in twelfths ("Z" for anything unconventional).
std::string Get_Centring_Letter(int n, std::span<const Vec3f> vectors);
// As Get_Centring_Letter, unmatched vectors skipped (never "Z").
std::string Get_Centring_Letter_Known(int n, std::span<const Vec3f> vectors);

// Cleans (null and repeated vectors out), closes under addition modulo the unit lattice,
// and names the list: P, A, B, C, I, R, F or Z. n is updated; the list never grows past
// Max_Lattice_Points - 1 vectors.
std::string Get_Lattice_Letter(int& n, std::vector<Vec3f>& vectors);

// The lattice a list of operators makes, tested against the lattice letters: one rule for
// every reader of operator lists (the control file's, the CIF and SHELX readers).
//
// Translations equal modulo whole cells: the sum over the three components of each
// difference, brought within half a cell, below 0.001.
bool Same_Translation_Modulo(const Vec3f& a, const Vec3f& b);
// The lattice translations of a built group, the null one first.
std::vector<Vec3f> Lattice_Translations_Of(const Space_Group_Type& g);
// The letter (P, A, B, C, I, R or F) whose centring translations, the null one included, are
// exactly the lattice given (the null translation among it); '\0' when none is.
char Lattice_Letter_Of(std::span<const Vec3f> lattice);
// The translation of lattice that own lacks, brought by a vector of own to its shortest form
// (I b a m with a translation c/4: (0,0,0.25), not (0.5,0.5,0.75)); null when own has them all.
Vec3f Translation_Beyond(std::span<const Vec3f> lattice, std::span<const Vec3f> own);
// The operator of the list (its index) that shows a translation own lacks: a pure
// translation, the power of an operator that is one (-x,y+3/10,-z twice is y+3/5), or the
// product of an operator with an earlier one of the same rotation or, centric (the centre at
// the origin implied), of the opposite rotation. One that shows t itself first, then one
// that shows any other; -1 when none does.
int Operator_Showing_Translation(std::span<const Sym_Oper_Type> given, bool centric, const Vec3f& t,
                                 std::span<const Vec3f> own);
// "(0,0.25,0)": each component brought into [0,1), with four decimals at most.
std::string Translation_Decimal_Text(const Vec3f& t);

}  // namespace gemlat
