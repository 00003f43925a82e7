// Operator texts in the "x,y,z" notation ("-y,x-y,z+1/3"): reading and writing operators,
// real affine maps, basis changes and translations, and the symmetry codes "_n.abc".
#pragma once

#include <string>
#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Reads text from position istart (1 = the whole text) into rot (and tr when given).
// Failures (" Blank operator field", " Invalid character... c in operator string",
// " The above operator is wrong: text") set Symmetry_Error.
void Read_Symop_Text(std::string_view text, int istart, Mat3i& rot, Vec3f* tr = nullptr,
                     bool check = true);
// Convenience: the whole text into an operator.
Sym_Oper_Type Read_Symop(std::string_view text, bool check = true);

// "x,y,z"-form text of an operator, without trailing blanks.
std::string Get_Symop_Text(const Mat3i& rot, const Vec3f& tr);
// A translation component typed as a decimal: within 0.005 of a 24th as that 24th, rounded
// set when that changes it (0.33, 0.0417, 0.08333; not 0.5 or 0.125); any other value as it
// is, kept set (0.2, 0.0625, 0.32).
float Translation_Of_Decimal(double v, bool& rounded, bool& kept);
// Set by Read_Symop_Text when the text had a decimal translation it rounded (Rounded) or one
// no 24th is that near (Kept), cleared by its next call. Fractions are read as typed.
extern bool Symop_Translation_Rounded;
extern bool Symop_Translation_Kept;
inline std::string Get_Symop_Text(const Sym_Oper_Type& op) { return Get_Symop_Text(op.Rot, op.Tr); }
// Text of x -> M.x + T with fractional coefficients ("x/2+y/2,-x/2+y/2,z").
std::string Get_Symop_Text_Real(const Mat3f& m, const Vec3f& t);
// "(0,1/2,1/2; a,b,c)" (order false) or "(a,b,c; 0,1/2,1/2)" (order true).
std::string Get_Setting_String(const Mat3i& mat, const Vec3f& orig, bool order = false);
// "(0, 1/2,-1/4)".
std::string Get_Translation_Text(const Vec3f& t);
// "_2.565" -> n = 2, t = (0,1,0); blank -> n = 1, t = 0.
void Read_Symmetry_Code(std::string_view code, int& n, Vec3f& t);
// Inverse of Read_Symmetry_Code; blank for the identity without translation.
std::string Get_Symmetry_Code(int n, const Vec3f& t);

}  // namespace gemlat
