#include "refine/reflections/export_files.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace rivano {
namespace {

// The two 8-column fields keep as many decimals as the value leaves room for, so that neutron
// amplitudes of about 1 and small deviations keep their digits; a reader of SHELX files
// takes the written decimal point.
TEST(Shelx_Hklf3_Line, FieldsKeepTheDigitsThatFit) {
  struct Case {
    float F, s;
    const char* line;
  };
  for (const Case& c : {Case{0.9973f, 0.0161f, "   0   1   1  0.9973  0.0161"},
                        Case{38.1459f, 0.1133f, "   0   1   1 38.1459  0.1133"},
                        Case{0.0004f, 2.9455f, "   0   1   1  0.0004  2.9455"},
                        Case{123.4567f, 12.5f, "   0   1   1 123.457 12.5000"},
                        Case{-1.5f, 1234.5f, "   0   1   1 -1.5000 1234.50"},
                        Case{99999.9f, 1.0e7f, "   0   1   1 99999.9********"}}) {
    const std::string l = Shelx_Hklf3_Line(0, 1, 1, c.F, c.s);
    EXPECT_EQ(l, c.line);
    EXPECT_EQ(l.size(), 28u);
  }
  EXPECT_EQ(Shelx_Hklf3_Line(-12, 3, 100, std::numeric_limits<float>::infinity(), 0.0f), " -12   3 100  0.0000  0.0000");
}

}  // namespace
}  // namespace rivano
