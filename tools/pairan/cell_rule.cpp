#include "tools/pairan/cell_rule.h"

#include <algorithm>
#include <string>

#include "platform/text/fixed_text.h"

namespace pairan {

Cell_Rule Phase_Cell_Rule(const gemlat::Space_Group_Type& spg) {
  Cell_Rule r;
  auto fix = [&r](int k, float v) {
    r.source[static_cast<std::size_t>(k)] = -1;
    r.fixed[static_cast<std::size_t>(k)] = v;
  };
  auto follow_a = [&r](int k) { r.source[static_cast<std::size_t>(k)] = 0; };
  const std::string name = ftext::Trimmed_Both(spg.CrystalSys.substr(0, std::min<std::size_t>(12, spg.CrystalSys.size())));
  if (name == "Monoclinic") {
    const std::string& t = spg.Table_Setting;
    if (t.find('b') != std::string::npos) fix(3, 90.0f), fix(5, 90.0f);
    else if (t.find('c') != std::string::npos) fix(3, 90.0f), fix(4, 90.0f);
    else if (t.find('a') != std::string::npos) fix(4, 90.0f), fix(5, 90.0f);
  } else if (name == "Orthorhombic") {
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 90.0f);
  } else if (name == "Tetragonal") {
    follow_a(1);
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 90.0f);
  } else if (name == "Trigonal" || name == "Hexagonal") {
    follow_a(1);
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 120.0f);
  } else if (name == "Cubic") {
    follow_a(1), follow_a(2);
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 90.0f);
  }
  return r;
}

}  // namespace pairan
