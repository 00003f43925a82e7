#include "refine/lsq/fourier_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/os/stop.h"
#include "refine/base/message_sink.h"

namespace rivano {
namespace {

// Against numpy.fft (F(j) = sum x(t) exp(+2 pi i j t / m), numpy's ifft times m).
TEST(Fourier_Transforms, RealTransformPacksTheHalfSpectrumAndInverts) {
  std::vector<float> y = {1, 2, 0, -1, 3, 0.5f, -2, 1};
  const std::vector<float> x = y;
  Real_Fft(y, 8, 1);
  const float expect[8] = {4.5f, -0.5f, 0.474874f, 1.646447f, 6.0f, 2.5f, -4.474874f, -2.353553f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(y[static_cast<std::size_t>(i)], expect[i], 1e-5) << i;
  Real_Fft(y, 8, -1);   // m/2 times the sequence
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(y[static_cast<std::size_t>(i)], 4.0f * x[static_cast<std::size_t>(i)], 1e-5) << i;
  // The complex transform and its conjugate: nn times the data; nothing for nn < 1.
  std::vector<float> c = {1, 0, 0, 1, -1, 2, 0.5f, 0};
  const std::vector<float> c0 = c;
  Complex_Fft(c, 4, 1);
  EXPECT_NEAR(c[0], 0.5f, 1e-6);
  EXPECT_NEAR(c[1], 3.0f, 1e-6);
  Complex_Fft(c, 4, -1);
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], 4.0f * c0[i], 1e-5);
  Complex_Fft(c, 0, 1);
}

TEST(Fourier_Transforms, FilterEdges) {
  // A constant: only the zero frequency survives, every value comes back halved (n 512,
  // window 10: M 1024, H 512).
  std::vector<float> y(1024, 0.0f);
  for (int i = 0; i < 512; ++i) y[static_cast<std::size_t>(i)] = 3.0f;
  ASSERT_TRUE(Fourier_Filter_Points(y, 512, 10.0f, 1024));
  for (int i = 0; i < 512; i += 37) EXPECT_NEAR(y[static_cast<std::size_t>(i)], 1.5f, 1e-4) << i;
  // Very short curves are padded to 8 points (4 transformed), never fewer.
  std::vector<float> s = {2.0f, 2.0f, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Fourier_Filter_Points(s, 2, 0.0f, 8));
  EXPECT_NEAR(s[0], 1.0f, 1e-6);
  EXPECT_NEAR(s[1], 1.0f, 1e-6);
  EXPECT_NEAR(s[2], 0.0f, 1e-6);
}

TEST(Fourier_Transforms, PaddingAboveTheCapacityStops) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  struct Stopped {};
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  std::vector<float> y(1023, 1.0f);
  // n 1000 and window 12.5: NMIN 1025, M 2048 > 1023.
  EXPECT_THROW(Fourier_Filter_Points(y, 1000, 12.5f, 1023), Stopped);
  osys::Set_Stop_Hook(nullptr);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0], "=> Too many points for Fourier filtering!");
}

}  // namespace
}  // namespace rivano
