// The parser of one option group of a FIX or VARY line, shared by the readers of every
// record kind: a blank group, a group of numbers only (bounds, step, condition for every
// atom) or labels, each a code-name prefix glued to an atom label and followed by up to
// four numbers.
#pragma once

#include <array>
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

// The words of a group (at most 30) and which of them read as one number each.
struct Group_Words {
  std::array<std::string, 30> words;
  std::array<bool, 30> is_num{};
  int count = 0;
  bool any_label = false;
};
Group_Words Split_Group(std::string_view group);
// A group of numbers only: lower, upper (lower when absent), step and condition; false, with
// the codes error "Only numbers in ...", when it holds none or more than four.
bool Group_Bounds(std::string_view group, float& lower, float& upper, float& step, int& condition);
// The numbers after label word i of the group, read as Group_Bounds reads a group (absent
// ones 0).
void Label_Bounds(const Group_Words& w, int i, float& lower, float& upper, float& step, int& condition);

}  // namespace gemlat::code_groups
