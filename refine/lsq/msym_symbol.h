// The moment part of a magnetic symmetry operator as text: moments are axial vectors, so
// they transform by the rotation times its determinant times the time-inversion sign. The
// text has the form of a position operator with u, v, w in place of x, y, z ("-u,v,-w").
#pragma once

#include <string>

#include "lib/symmetry/space_group_types.h"

namespace rivano {

// Writes the moment part of op (its rotation only) with time-inversion sign theta (+1 or
// -1) into text, blank-padded or cut to the length text has on entry; an empty text
// receives the whole symbol.
void Get_Msym_Symbol(const gemlat::Sym_Oper_Type& op, int theta, std::string& text);

}  // namespace rivano
