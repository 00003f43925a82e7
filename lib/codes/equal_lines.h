// EQUAL lines: fields of an atom list tied to one reference parameter.
#pragma once

#include <string_view>

#include "lib/cell/atom_types.h"

namespace gemlat {

// text is the line without its keyword: a reference name (prefix and label, Occ_Fe1),
// then tied names, each optionally followed by its multiplier.
void Read_Equal_Line(std::string_view text, Atom_List_Type& atoms);

}  // namespace gemlat
