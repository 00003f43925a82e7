#include "lib/magnetic/magnetic_support.h"

#include "lib/symmetry/operator_symbols.h"
#include "platform/text/fixed_text.h"

namespace gemlat::magnetic_detail {

void Set_Operator_Texts(Magnetic_Space_Group_Type& g, int i, bool mx_form) {
  const std::string t = Get_Shubnikov_Op_Text(g.Sym_Ops[i].Rot, g.Msym_Ops[i].Rot, g.Sym_Ops[i].Tr, mx_form);
  std::string a, b;
  if (mx_form) {
    const std::string_view v = ftext::Trim(t);
    const std::size_t s1 = v.find(' ');
    a = std::string(v.substr(0, s1));
    if (s1 != std::string_view::npos) {
      std::string_view rest = v.substr(s1 + 1);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      b = std::string(rest.substr(0, rest.find(' ')));
    }
  } else {
    const std::size_t open = t.find('('), semi = t.find(';'), close = t.rfind(')');
    if (open != std::string::npos && semi != std::string::npos && close != std::string::npos && semi < close) {
      a = t.substr(open + 1, semi - open - 1);
      b = t.substr(semi + 1, close - semi - 1);
    }
  }
  g.Symop_Text[i] = ftext::Fixed(a, 40);
  g.Msymop_Text[i] = ftext::Fixed(b, 40);
}

void Allocate_Operators(Magnetic_Space_Group_Type& g, int n) {
  const std::size_t m = static_cast<std::size_t>(n < 0 ? 0 : n);
  g.Sym_Ops.assign(m, Sym_Oper_Type{});
  g.Msym_Ops.assign(m, Magnetic_Symop_Type{});
  g.Symop_Text.assign(m, std::string(40, ' '));
  g.Msymop_Text.assign(m, std::string(40, ' '));
}

}  // namespace gemlat::magnetic_detail
