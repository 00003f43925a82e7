// Text and operator utilities of the representation analysis: Seitz symbols with letter
// codes for fractional translations, sign and substring positions, the rewriting of the
// Fourier-coefficient expressions, and integer affine operators.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace modana {

// The eleven fractions and their letters.
inline constexpr std::array<const char*, 11> Fraction_Texts = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                               "5/6", "1/8", "3/8", "5/8", "7/8"};
inline constexpr std::array<float, 11> Fraction_Values = {0.5f,   1.0f / 3, 2.0f / 3, 0.25f,  0.75f, 1.0f / 6,
                                                          5.0f / 6, 0.125f, 0.375f,  0.625f, 0.875f};
inline constexpr std::string_view Fraction_Letters = "pqrstuvwxyz";

// {R|t} with letter codes for the translations. rot_text: the rotation text with its
// "->" (optional); element: the element symbol (optional output).
void Get_Seitz_Letter_Text(std::string_view op_text, std::string& seitz, const std::string* rot_text = nullptr,
                           std::string* element = nullptr);
// The translation code of one component of an "x,y,z" text: " 0", or sign and letter.
std::string Translation_Code(std::string_view component, bool four_chars);

// Positions (1-based) of "+" and "-" up to the last non-blank character.
void Get_Sign_Positions(std::string_view text, int& n, std::vector<int>& pos);
// Start positions (1-based, overlaps counted) of trim(sub) in text.
void Get_Substring_Positions(std::string_view text, std::string_view sub, int& n, std::vector<int>* pos = nullptr);

// A named constant common to every term of the three components taken out in front:
// " r0.u-r0.v", "-r0.w", "0" give "r0.(u-v,-w,0)". The components are changed in place
// when the constant is taken out.
std::string Factor_Common_Constant(std::array<std::string, 3>& comp);
// A real part and an imaginary part with equal or opposite vectors merged into one
// constant pair times the vector. Returns whether the text was rewritten.
bool Rewrite_Complex_Pair(std::string& c);
// The plain concatenation of the two texts, with the complex-pair rewriting.
void Join_Complex_Pair(std::string_view re_text, std::string_view im_text, std::string& out);
// Blank after the first ":", "." after the first "i".
void Rewrite_Colon_And_Imaginary(std::string& c);
// The exponential form appended after a merged pair; names/values: the constants.
void Append_Exponential_Form(std::string& c, const std::vector<std::string>& names, const std::vector<float>& values);

// ---------------------------------------------------------------- integer affine operators
// Columns of a 4 x 4 matrix, element k of the array is element k+1 of the column order:
// 0-2, 4-6, 8-10 the rotation by columns, 12-14 the translation in 1/24, 3, 7, 11 zero and 15 one.
struct Int_Seitz_Op {
  std::array<int, 16> e{};
  int R(int i, int j) const { return e[(j - 1) * 4 + (i - 1)]; }   // 1-based row, column
  int& R(int i, int j) { return e[(j - 1) * 4 + (i - 1)]; }
  int T(int i) const { return e[12 + i - 1]; }
  int& T(int i) { return e[12 + i - 1]; }
};
Int_Seitz_Op Int_Seitz_Identity();
Int_Seitz_Op Int_Seitz_Product(const Int_Seitz_Op& a, const Int_Seitz_Op& b);   // a after b, translation mod 24

// Copies operators 1..n (indices from 1 in the arrays, element 0 unused), translations into 0..23.
void Copy_Int_Seitz_Ops(const std::vector<Int_Seitz_Op>& src, std::vector<Int_Seitz_Op>& dst, int n);
// inv[j] = the inverse of ops[i].
void Invert_Int_Seitz_Op(const std::vector<Int_Seitz_Op>& ops, int i, std::vector<Int_Seitz_Op>& inv, int j);
// The generator in slot gen_slot is added at slot n and closed with the elements present.
void Close_Int_Group(std::vector<Int_Seitz_Op>& ops, int gen_slot, int& n);
// The group of the generators in slots 48, 47, ... (generator 1 in 48): slot 1 the identity,
// start[g] the slot of generator g. Returns the order (0 when the group outgrows 48).
int Generate_Int_Group(std::vector<int>& start, int n_gen, int& n, std::vector<Int_Seitz_Op>& ops);

}  // namespace modana
