// The cell metrics report of the symmetry calculators.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "lib/cell/cell_types.h"
#include "tools/symcalc/cell_metrics_report.h"
#include "tools/symcalc/symcalc_text.h"

using namespace symcalc;

// The expected values follow from a = 4: the direct metric term is 4*4 = 16, the reciprocal axis
// 1/4 = 0.25 with metric term 0.0625, the volume 64 and its reciprocal 0.015625. The texts are
// matched blank for blank, so a change in column width fails here.
TEST(Cell_Metrics, Cubic_Cell_And_Frames) {
  gemlat::Cell_Type c;
  gemlat::Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, c);
  const std::string t = Cell_Metrics_Report(c);
  // Searching backwards from position 0 can match only at the very start, so this also proves that
  // nothing precedes the heading.
  EXPECT_EQ(t.rfind(" => Direct cell parameters:\r\n         a =       4.0000      b =       4.0000      c =       4.0000\r\n", 0), 0u) << t;
  EXPECT_NE(t.find("         a*=     0.250000      b*=     0.250000      c*=     0.250000\r\n"), std::string::npos);
  EXPECT_NE(t.find("                        Direct Cell Volume =      64.0000\r\n\r\n"), std::string::npos);
  EXPECT_NE(t.find("                    Reciprocal Cell Volume =   0.01562500\r\n"), std::string::npos);
  EXPECT_NE(t.find("     16.0000      0.0000      0.0000          0.062500    0.000000    0.000000\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z\r\n"), std::string::npos);
  EXPECT_EQ(t.find(" \r\n"), std::string::npos);   // every line trimmed
  gemlat::Cell_Type a;
  // The last argument selects the other Cartesian frame, x along a; the cell above leaves it out
  // and gets z along c.
  gemlat::Set_Cell_From_Params({4, 5, 6}, {90, 100, 90}, a, 'A');
  EXPECT_NE(Cell_Metrics_Report(a).find(" =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y\r\n"), std::string::npos);
  // a volume too wide for its field
  gemlat::Cell_Type big;
  // 500 cubed is 125000000, which takes 14 characters with four decimals; the field has 12, so
  // asterisks appear.
  gemlat::Set_Cell_From_Params({500, 500, 500}, {90, 90, 90}, big);
  EXPECT_NE(Cell_Metrics_Report(big).find("Direct Cell Volume = ************"), std::string::npos);
}

TEST(Cell_Metrics, TypedParametersThatGiveNoCellAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> axes, angles;
    bool good;
  };
  // Three angles of 120 degrees make the axes coplanar: 1 - 3*0.25 + 2*(-0.125) = 0, hence no
  // volume. The last row is thin but valid, with a volume of about 64*sin(0.5) = 0.56.
  const Case cases[] = {
      {{4, 4, 4}, {90, 90, 90}, true},      {{4, 5, 6}, {60, 70, 80}, true},
      {{0, 4, 4}, {90, 90, 90}, false},     {{-4, 4, 4}, {90, 90, 90}, false},
      {{nan, 4, 4}, {90, 90, 90}, false},   {{4, 4, 4}, {0, 90, 90}, false},   // not taken as 90
      {{4, 4, 4}, {-90, 90, 90}, false},    {{4, 4, 4}, {90, 180, 90}, false},
      {{4, 4, 4}, {nan, 90, 90}, false},    {{4, 4, 4}, {120, 120, 120}, false},
      // All three angles of 1.16 degrees: flat beyond what the single-precision metric resolves.
      {{1.1556f, 1.1556f, 1.1556f}, {1.1556f, 1.1556f, 1.1556f}, false},
      {{4, 4, 4}, {90, 90, 0.5f}, true},
  };
  for (const Case& c : cases) {
    gemlat::Cell_Type cell;
    // The 7 is found in no row, so a refused case that had touched the cell would show up below.
    gemlat::Set_Cell_From_Params({7, 7, 7}, {90, 90, 90}, cell);
    const auto error = Cell_From_Typed_Parameters(c.axes, c.angles, cell);
    EXPECT_EQ(!error.has_value(), c.good) << c.axes[0] << " " << c.angles[0];
    if (error) {
      EXPECT_EQ(*error, "Bad cell parameters");
      EXPECT_EQ(cell.Lengths[0], 7.0f);   // the cell shown before stays
    } else {
      EXPECT_GT(cell.Direct_Volume, 0.0f);
    }
  }
}

TEST(Typed_Reals, EveryValueIsAFiniteNumber) {
  struct Case {
    const char* text;
    bool good;
  };
  // Blanks and commas both separate values. The words nan and inf must be refused even though a
  // number parser may accept them.
  const Case cases[] = {{"0.1 0.2 0.3", true}, {"0.1,0.2,0.3", true}, {"-1e3 0 2", true},
                        {"nan 0 0", false},    {"0 inf 0", false},      {"0 0 -inf", false},
                        {"0.1 0.2", false},    {"0.1 x 0.3", false}};
  for (const Case& c : cases) {
    std::vector<float> v;
    EXPECT_EQ(Read_Reals(c.text, 3, v), c.good) << c.text;
  }
}
