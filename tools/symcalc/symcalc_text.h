// Text pieces both symmetry calculators build their listings from: fixed formats, the
// operator lines with their symmetry elements, the centring-vector lines, the free-format
// reads of typed fields and the setting texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace symcalc {

// An integer in w columns, a real in w columns with d decimals (w asterisks when it does
// not fit), and text put at a column (1-based) of a line, overwriting what was there.
std::string I_Format(long long v, int w);
std::string F_Format(double v, int w, int d);
void Put_At(std::string& line, int column, std::string_view text);
// A listing line: the text trimmed, then CR LF.
void Add_Line(std::string& text, std::string_view line);
// The text cut to the longest text a calculator shows (Max_Output_Text).
std::string Cut_Output(std::string text);

// The symbol of the element of an operator text ("-x,y+1/2,-z"): the library's element with
// its location when the text is a valid operator, else its kind and "  [undet. loc.]".
std::string Operator_Element_Symbol(std::string_view op_text);
// "SymmOp   i:", the operator text from column 14, "Symbol: " and the symbol from column 45.
std::string Operator_Line(int i, std::string_view op_text, std::string_view symbol);
// "   Lattice centring vector #  k   (1/2,1/2,0)" lines for every vector after the first.
std::string Centring_Lines(const std::vector<gemlat::Vec3f>& vectors);

// n reals read in free format from the start of a typed text; false when they are not all
// there or one is not a number.
bool Read_Reals(std::string_view text, int n, std::vector<float>& values);
// The text of a typed field of the current dialog, cut to n characters.
std::string Dialog_Field(int id, std::size_t n);
// True for the standard setting: the text, blanks removed, reads "a,b,c;0,0,0" (a longer
// text such as "a,b,c;0,0,0.5" carries an origin shift and is a setting of its own).
bool Is_Standard_Setting(std::string_view setting);

}  // namespace symcalc
