#include "refine/dims/zeroed_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace {

using rivano::Zeroed_Array;

// Small blocks come from the heap, large ones are mapped: both read as zeros, keep what
// is written, copy deeply and go back to zeros on Zero().
TEST(ZeroedArray, SmallAndMappedBlocksBehaveAsZeroFilledArrays) {
  for (std::size_t n : {std::size_t{2}, std::size_t{100}, std::size_t{16383}, std::size_t{16384},
                        std::size_t{200000}}) {
    SCOPED_TRACE(n);
    Zeroed_Array<float> a(n);
    ASSERT_EQ(a.size(), n);
    float sum = 0.0f;
    for (float x : a) sum += x;
    EXPECT_EQ(sum, 0.0f);
    a[0] = 1.5f;
    a[n - 1] = 2.5f;
    Zeroed_Array<float> b = a;
    b[0] = 7.0f;
    EXPECT_EQ(a[0], 1.5f);
    EXPECT_EQ(b[n - 1], 2.5f);
    a.Zero();
    EXPECT_EQ(a.size(), n);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[n - 1], 0.0f);
    a = b;   // same length: copied in place
    EXPECT_EQ(a[0], 7.0f);
    Zeroed_Array<float> c(3);
    c = b;   // another length
    ASSERT_EQ(c.size(), n);
    EXPECT_EQ(c[n - 1], 2.5f);
    Zeroed_Array<float> d = std::move(c);
    EXPECT_EQ(d[0], 7.0f);
    EXPECT_TRUE(c.empty());
  }
  Zeroed_Array<std::array<int, 80>> rows(830);
  rows[829][79] = 4;
  EXPECT_EQ(rows[829][79], 4);
  EXPECT_EQ(rows[828][79], 0);
  Zeroed_Array<int> none(0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
}

}  // namespace
