// The <j> expansion of an MPOL atom with the program's Fe3+ coefficients against an
// independent evaluation of <j0>, <j2>, <j4> of Fe3+ (values computed once and kept here).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "lib/tables/scattering_tables.h"
#include "refine/spin/multipole_form_factors.h"
#include "refine/spin/tests/spin_test_support.h"

namespace rivano {
namespace {

using spin_test::Spin_Test;

// Rows 1-97 of the three tables describe the same ion.
std::size_t Row_Of(const std::string& s) {
  for (std::size_t i = 0; i < gemlat::Magnetic_J0_Table.size(); ++i)
    if (gemlat::Magnetic_J0_Table[i].Symb == s) return i;
  return gemlat::Magnetic_J0_Table.size();
}

class Mpol_Reference : public Spin_Test {};

TEST_F(Mpol_Reference, FerricJnAgainstIndependentValues) {
  gemlat::Load_Magnetic_Form_Factor_Tables();
  std::array<float, 28> coeff{};
  const std::size_t i = Row_Of("MFE3");
  ASSERT_LT(i, gemlat::Magnetic_J2_Table.size());
  const gemlat::Magnetic_Form_Type* rows[3] = {&gemlat::Magnetic_J0_Table[i], &gemlat::Magnetic_J2_Table[i],
                                               &gemlat::Magnetic_J4_Table[i]};
  for (int g = 0; g < 3; ++g) {
    ASSERT_NE(rows[g]->Coeff[0], 0.0f) << g;
    for (int k = 0; k < 7; ++k) coeff[static_cast<std::size_t>(7 * g + k)] = rows[g]->Coeff[k];
  }
  Set_Table_Entry(coeff);
  Make_Atom(1, "MPOL");
  // Q = 4 pi sin(theta)/lambda in 1/A, then <j0>, <j2>, <j4> of Fe3+.
  struct Case {
    double Q, j0, j2, j4;
  };
  const Case cases[] = {{0.0, 0.9997, 0.0, 0.0},
                        {1.0, 0.94856872, 0.02026755, 0.00031436},
                        {2.5, 0.72704498, 0.10015812, 0.00648624},
                        {4.0, 0.46092638, 0.17290705, 0.02693243},
                        {6.0, 0.20063956, 0.19978689, 0.06493566}};
  for (const Case& c : cases) {
    const double s = c.Q / (4.0 * 3.141592653589793);
    const float s2 = static_cast<float>(s * s);
    const double want[3] = {c.j0, c.j2, c.j4};
    for (int l = 0; l < 3; ++l) {
      Set_Values(1, 19, {l == 0 ? 1.0f : 0.0f, l == 1 ? 1.0f : 0.0f, l == 2 ? 1.0f : 0.0f, 0.0f});
      float re = 0, im = 0;
      Calc_Magnetic_Jn_Integrals(1, 1, 1, s2, re, im);
      EXPECT_EQ(im, 0.0f);
      EXPECT_NEAR(re / Magnetic_Length_Factor, want[l], 2e-5) << "Q " << c.Q << " <j" << 2 * l << ">";
    }
  }
}

}  // namespace
}  // namespace rivano
