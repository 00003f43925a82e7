#include <gtest/gtest.h>

#include <limits>

#include "refine/reflections/reflection_code.h"

namespace rivano {
namespace {

TEST(Reflection_Code, RoundTripsEveryPhaseAndTheIndexLimits) {
  for (int phase = 1; phase <= 16; ++phase)
    for (int w : {1, 2})
      for (int h : {-128, -1, 0, 5, 127}) {
        const Reflection_Code_Fields f{h, -h / 2, 127 - (h + 128) / 2, w, phase};
        std::int32_t code = 0;
        ASSERT_TRUE(Encode_Reflection_Code(f, code));
        EXPECT_EQ(code < 0, phase > 8);
        const Reflection_Code_Fields g = Decode_Reflection_Code(code);
        EXPECT_EQ(g.h, f.h);
        EXPECT_EQ(g.k, f.k);
        EXPECT_EQ(g.l, f.l);
        EXPECT_EQ(g.wavelength, w);
        EXPECT_EQ(g.phase, phase);
      }
  // The layout itself: phase 1, wavelength 2, 1 -1 0.
  std::int32_t code = 0;
  ASSERT_TRUE(Encode_Reflection_Code({1, -1, 0, 2, 1}, code));
  EXPECT_EQ(code, (1 << 27) + (2 << 24) + (129 << 16) + (127 << 8) + 128);
  ASSERT_TRUE(Encode_Reflection_Code({1, -1, 0, 2, 9}, code));
  EXPECT_EQ(code, -((1 << 27) + (2 << 24) + (129 << 16) + (127 << 8) + 128));
}

TEST(Reflection_Code, RefusesFieldsThatDoNotFit) {
  std::int32_t code = 77;
  EXPECT_FALSE(Encode_Reflection_Code({128, 0, 0, 1, 1}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, -129, 0, 1, 1}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, 0, 0, 1, 17}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, 0, 0, 8, 1}, code));
  EXPECT_EQ(code, 77);
  // Any stored value decodes without overflow.
  const auto f = Decode_Reflection_Code(std::numeric_limits<std::int32_t>::min());
  EXPECT_GE(f.phase, 0);
}

}  // namespace
}  // namespace rivano
