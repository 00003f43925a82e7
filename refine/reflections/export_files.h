// The files that the reflection-list exports write: created anew (replacing an older file
// of the name) for writing, with a screen line when that fails.
#pragma once

#include <string>

namespace rivano {

// Opens the file on the unit; false (and " => Error opening the file " with the name on
// the screen) when it cannot be created.
bool Create_Export_File(int unit, const std::string& name);
// The same on the first free unit; the unit, or -1.
int Create_Export_File(const std::string& name);

// A reflection line of a SHELX HKLF 3 file: h, k, l (3I4), F and sigma(F) in the two
// 8-column fields, each with as many decimals as fit its value (a SHELX reader takes the
// written decimal point).
std::string Shelx_Hklf3_Line(int h, int k, int l, float F, float sigma_F);

}  // namespace rivano
