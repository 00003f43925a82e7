// The parser of one option group of a FIX or VARY line, shared by the readers of every
// record kind: a blank group, a group of numbers only (bounds, step, condition for every
// atom) or labels, each a code-name prefix glued to an atom label and followed by up to
// four numbers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gemlat::code_groups {

// set(atom, code_name, lower, upper, step, condition): atom from 1, code_name 0 for the
// field of the option. label_of(k) is the label of atom k (1..n_atoms). With no atoms, a
// blank group calls set(0, ...) when call_for_none is true (and nothing otherwise). A label
// is looked for in the atoms 1..n_atoms in order, or in search_order when given.
using Set_Function = std::function<void(int, int, float, float, float, int)>;
void Parse_Group(std::string_view group, int n_atoms, const std::function<std::string(int)>& label_of,
                 bool call_for_none, const Set_Function& set, const std::vector<int>* search_order = nullptr);

}  // namespace gemlat::code_groups
