// Seitz symbols, magnetic operator texts, the one-operator listing line and the product of
// two operator texts.
#pragma once

#include <string>
#include <string_view>

#include "lib/math/math_types.h"

namespace gemlat {

// "(2z|1/2,0,1/2)", primed when time is -1; n is Kovalev's number of the rotation.
std::string Get_Seitz_Symbol(int n, int time, const Vec3f& t);
// "{ x, y, z|  0  1/2 1/2}"; n is the list position of the Jones-faithful texts.
std::string Get_Seitz_Xyz_Symbol(int n, const Vec3f& t);
// "(x,y,z;u,v,w)", or with mx_form "x,y,z mx,my,mz +1"; inv receives +1 or -1.
std::string Get_Shubnikov_Op_Text(const Mat3i& rot, const Mat3i& mrot, const Vec3f& tr,
                                  bool mx_form = false, int* inv = nullptr);
// Reads "u,v,w,1" ("msym"/"dsym" keywords allowed) into the moment matrix and its phase, the
// integer after the last comma read list-directed (a comma after it ends the list). A phase
// that does not read is 0; why, when given, then says why ("value 1 is a null").
void Read_Msym_Text(std::string_view text, Mat3i& mrot, int& phase, bool check = false, std::string* why = nullptr);
// The number of components the text gives before the comma of its phase: 3 for "u,v,w,1",
// 2 for "u,v,w" (whose "w" Read_Msym_Text takes as the phase, reading "v" again).
int Msym_Text_Components(std::string_view text);
// Called right after Read_Msym_Text of the same text: why the text gives no whole moment
// operator (the error the read set, or fewer than three components before the phase), or
// an empty text when it does.
std::string Msym_Text_Fault(std::string_view text);
// One operator as a listing line (and a moment line when moment_line is true).
void Write_Symop_Info(int lun, int n, const Mat3i& rot, const Vec3f& tr, float mphas, bool moment_line);
// text1 times text2 (text2 applied first), translation reduced into [0,1) unless reduce is false.
std::string Get_Symop_Product_Text(std::string_view text1, std::string_view text2, bool reduce = true);

}  // namespace gemlat
