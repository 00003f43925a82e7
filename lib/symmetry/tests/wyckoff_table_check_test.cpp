// Every orbit text of the Wyckoff table is a special position of the group its key names,
// and the multiplicities never decrease along a row.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/wyckoff_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// A point of the position an orbit text names, with generic values of its free parameters.
Vec3f Point_Of(std::string_view text) {
  const float value[3] = {0.1371f, 0.2913f, 0.4177f};  // x, y, z
  Vec3f p{};
  std::size_t start = 0;
  for (int c = 0; c < 3; ++c) {
    const std::size_t end = c < 2 ? text.find(',', start) : text.size();
    const std::string comp(text.substr(start, end - start));
    start = end + 1;
    float v = 0.0f, sign = 1.0f, coef = 1.0f;
    for (std::size_t i = 0; i < comp.size(); ++i) {
      const char ch = comp[i];
      if (ch == '-') sign = -1.0f, coef = 1.0f;
      else if (ch == '+') sign = 1.0f, coef = 1.0f;
      else if (ch >= 'x' && ch <= 'z') v += sign * coef * value[ch - 'x'];
      else if (std::isdigit(static_cast<unsigned char>(ch))) {
        if (i + 1 < comp.size() && comp[i + 1] == '/') {
          v += sign * static_cast<float>(ch - '0') / static_cast<float>(comp[i + 2] - '0');
          i += 2;
        } else if (i + 1 < comp.size() && comp[i + 1] >= 'x') {
          coef = static_cast<float>(ch - '0');
        } else {
          v += sign * static_cast<float>(ch - '0');
        }
      }
    }
    p[c] = v;
  }
  return p;
}

TEST(WyckoffTableCheck, OrbitsAreSpecialPositionsInLetterOrder) {
  Load_Wyckoff_Table();
  int checked = 0;
  for (const Wyckoff_Record& row : Wyckoff_Table) {
    const std::string key(ftext::Trim(row.HM_Symbol));
    SCOPED_TRACE(key);
    Space_Group_Type g;
    Set_SpaceGroup(key, g);
    ASSERT_FALSE(Symmetry_Error) << ftext::Trim(Symmetry_Error_Message);
    int previous = 0;
    for (int k = 0; k < row.Num_Orbit; ++k) {
      const std::string text(ftext::Trim(row.Orbit[k]));
      const int m = Get_Site_Multiplicity(Point_Of(text), g);
      EXPECT_LT(m, g.Multiplicity) << text;
      EXPECT_GE(m, previous) << text;
      previous = m;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1500);
}

}  // namespace
}  // namespace gemlat
