/*
 * Turns a space group's crystal system into a rule for the six cell entries, then applies, words
 * and checks that rule. Phase_Cell_Rule builds the Cell_Rule and the other functions read it, with
 * source telling whether an entry is free, follows another or is fixed. Cell_Fits_Rule compares a
 * cell with what Tied_Cell makes of it, so setting and checking a cell rest on one reading of the
 * rule.
 */
#include "tools/pairan/cell_rule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/fixed_text.h"

namespace pairan {

Cell_Rule Phase_Cell_Rule(const gemlat::Space_Group_Type& spg) {
  Cell_Rule r;
  auto fix = [&r](int k, float v) {
    r.source[static_cast<std::size_t>(k)] = -1;
    r.fixed[static_cast<std::size_t>(k)] = v;
  };
  auto follow = [&r](int k, int from) { r.source[static_cast<std::size_t>(k)] = from; };
  const std::string name = ftext::Trimmed_Both(spg.CrystalSys.substr(0, std::min<std::size_t>(12, spg.CrystalSys.size())));
  r.system = name;
  if (name == "Monoclinic") {
    const std::string& t = spg.Table_Setting;
    // b is looked for first, so a setting that holds both b and c counts as b. The angle of the
    // unique axis stays free: for b, alpha and gamma become 90 and beta moves. Without any of
    // these letters no entry is tied.
    if (t.find('b') != std::string::npos) fix(3, 90.0f), fix(5, 90.0f);
    else if (t.find('c') != std::string::npos) fix(3, 90.0f), fix(4, 90.0f);
    else if (t.find('a') != std::string::npos) fix(4, 90.0f), fix(5, 90.0f);
  } else if (name == "Orthorhombic") {
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 90.0f);
  } else if (name == "Tetragonal") {
    follow(1, 0);
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 90.0f);
  } else if (name == "Trigonal" && !spg.Hexagonal_Axes) {
    // Rhombohedral axes: three equal lengths at three equal angles, all free.
    r.axes = "rhombohedral axes";
    follow(1, 0), follow(2, 0);
    follow(4, 3), follow(5, 3);
  } else if (name == "Trigonal" || name == "Hexagonal") {
    if (name == "Trigonal") r.axes = "hexagonal axes";
    follow(1, 0);
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 120.0f);
  } else if (name == "Cubic") {
    follow(1, 0), follow(2, 0);
    fix(3, 90.0f), fix(4, 90.0f), fix(5, 90.0f);
  }
  return r;
}

std::array<float, 6> Tied_Cell(const Cell_Rule& rule, const std::array<float, 6>& cell) {
  std::array<float, 6> t = cell;
  for (std::size_t k = 0; k < 6; ++k) {
    const int from = rule.source[k];
    // Followers read the cell passed in, not t, so the outcome does not depend on the order of k.
    if (from < 0) t[k] = rule.fixed[k];
    else t[k] = cell[static_cast<std::size_t>(from)];
  }
  return t;
}

std::string Cell_Rule_Text(const Cell_Rule& rule) {
  static const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  // The entries that follow a free one, with it; then the fixed angles, grouped by value.
  for (int k = 0; k < 6; ++k) {
    std::string part = names[k];
    for (int j = k + 1; j < 6; ++j)
      if (rule.source[static_cast<std::size_t>(j)] == k) part += std::string(" = ") + names[j];
    // A free entry that nothing follows is left out: a tetragonal rule reads "a = b, alpha = beta
    // = gamma = 90", with no word of c.
    if (rule.source[static_cast<std::size_t>(k)] == k && part != names[k]) add(part);
  }
  std::array<bool, 6> done{};
  for (int k = 0; k < 6; ++k) {
    if (rule.source[static_cast<std::size_t>(k)] >= 0 || done[static_cast<std::size_t>(k)]) continue;
    std::string part = names[k];
    for (int j = k + 1; j < 6; ++j)
      if (rule.source[static_cast<std::size_t>(j)] < 0 && rule.fixed[static_cast<std::size_t>(j)] == rule.fixed[static_cast<std::size_t>(k)]) {
        part += std::string(" = ") + names[j];
        done[static_cast<std::size_t>(j)] = true;
      }
    add(part + " = " + std::to_string(static_cast<int>(rule.fixed[static_cast<std::size_t>(k)])));
  }
  return text;
}

bool Cell_Fits_Rule(const Cell_Rule& rule, const std::array<float, 6>& cell) {
  const std::array<float, 6> t = Tied_Cell(rule, cell);
  for (std::size_t k = 0; k < 6; ++k) {
    const double d = std::fabs(static_cast<double>(cell[k]) - t[k]);
    // Lengths below 1 get an absolute limit of 1e-4, longer ones a relative one: with b tied to a
    // = 10 the limit is 0.001, so b = 10.0005 passes and 10.002 fails.
    if (k < 3 ? d > 1.0e-4 * std::max(1.0, std::fabs(static_cast<double>(t[k]))) : d > 0.01) return false;
  }
  return true;
}

}  // namespace pairan
