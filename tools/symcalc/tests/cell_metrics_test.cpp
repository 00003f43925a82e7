// The cell metrics report of the symmetry calculators.
#include <gtest/gtest.h>

#include "lib/cell/cell_types.h"
#include "tools/symcalc/cell_metrics_report.h"

using namespace symcalc;

TEST(Cell_Metrics, Cubic_Cell_And_Frames) {
  gemlat::Cell_Type c;
  gemlat::Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, c);
  const std::string t = Cell_Metrics_Report(c);
  EXPECT_EQ(t.rfind(" => Direct cell parameters:\r\n         a =       4.0000      b =       4.0000      c =       4.0000\r\n", 0), 0u) << t;
  EXPECT_NE(t.find("         a*=     0.250000      b*=     0.250000      c*=     0.250000\r\n"), std::string::npos);
  EXPECT_NE(t.find("                        Direct Cell Volume =      64.0000\r\n\r\n"), std::string::npos);
  EXPECT_NE(t.find("                    Reciprocal Cell Volume =   0.01562500\r\n"), std::string::npos);
  EXPECT_NE(t.find("     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z\r\n"), std::string::npos);
  EXPECT_EQ(t.find(" \r\n"), std::string::npos);   // every line trimmed
  gemlat::Cell_Type a;
  gemlat::Set_Cell_From_Params({4, 5, 6}, {90, 100, 90}, a, 'A');
  EXPECT_NE(Cell_Metrics_Report(a).find(" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y\r\n"), std::string::npos);
  // a volume too wide for its field
  gemlat::Cell_Type big;
  gemlat::Set_Cell_From_Params({500, 500, 500}, {90, 90, 90}, big);
  EXPECT_NE(Cell_Metrics_Report(big).find("Direct Cell Volume = ************"), std::string::npos);
}
