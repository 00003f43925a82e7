/*
 * Tests the packing of indices, wavelength and phase into one signed 64-bit code and back.
 * Decoding is not told which form was used: the sign alone marks a reduced code of phases 9 to 16.
 */
#include <gtest/gtest.h>

#include <limits>

#include "refine/reflections/reflection_code.h"

namespace rivano {
namespace {

TEST(Reflection_Code, RoundTripsEveryPhaseBothFormsAndTheIndexLimits) {
  for (bool reduced : {true, false})
    for (int phase = 1; phase <= 16; ++phase)
      for (int w : {0, 1, 2})
        for (int h : {-32768, -129, -128, -1, 0, 127, 128, 300, 32767}) {
          // k and l are derived from h to stay in range while differing from it: h = -32768 gives
          // k = 16384 and l = 32767, h = 32767 gives -16383 and 0.
          const Reflection_Code_Fields f{h, -h / 2, 32767 - (h + 32768) / 2, w, phase};
          Reflection_Code code = 0;
          ASSERT_TRUE(Encode_Reflection_Code(f, code, reduced));
          EXPECT_EQ(code < 0, reduced && phase > 8);
          const Reflection_Code_Fields g = Decode_Reflection_Code(code);
          EXPECT_EQ(g.h, f.h);
          EXPECT_EQ(g.k, f.k);
          EXPECT_EQ(g.l, f.l);
          EXPECT_EQ(g.wavelength, w);
          EXPECT_EQ(g.phase, phase);
        }
  // The layout: phase 1, wavelength 2, 1 -1 0; phase 9 is the negated code of phase 1;
  // phase 16 unreduced lies far from the sign bit.
  Reflection_Code code = 0;
  // Indices are stored with 32768 added, so 1, -1, 0 become 32769, 32767, 32768. The 64-bit
  // operands are needed because these shifts overflow an int.
  const std::int64_t c1 = (std::int64_t{1} << 51) + (std::int64_t{2} << 48) +
                          (std::int64_t{32769} << 32) + (std::int64_t{32767} << 16) + 32768;
  ASSERT_TRUE(Encode_Reflection_Code({1, -1, 0, 2, 1}, code));
  EXPECT_EQ(code, c1);
  ASSERT_TRUE(Encode_Reflection_Code({1, -1, 0, 2, 9}, code));
  EXPECT_EQ(code, -c1);
  ASSERT_TRUE(Encode_Reflection_Code({1, -1, 0, 2, 16}, code, false));
  EXPECT_EQ(code, c1 + (std::int64_t{15} << 51));
}

TEST(Reflection_Code, RefusesFieldsThatDoNotFit) {
  Reflection_Code code = 77;
  EXPECT_FALSE(Encode_Reflection_Code({32768, 0, 0, 1, 1}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, -32769, 0, 1, 1}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, 0, 0, 1, 17}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, 0, 0, 1, 0}, code));
  EXPECT_FALSE(Encode_Reflection_Code({0, 0, 0, 8, 1}, code));
  EXPECT_EQ(code, 77);
  // Any stored value decodes without overflow.
  for (Reflection_Code v : {std::numeric_limits<Reflection_Code>::min(),
                            std::numeric_limits<Reflection_Code>::max(), Reflection_Code{-1}}) {
    // The smallest value has no positive counterpart in 64 bits, so plain negation would overflow.
    const auto f = Decode_Reflection_Code(v);
    EXPECT_GE(f.phase, 0);
  }
}

}  // namespace
}  // namespace rivano
