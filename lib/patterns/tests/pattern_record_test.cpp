/*
 * Checks how a pattern record is created, allocated, refused and stripped.
 * Allocate_Diffraction_Pattern sets the arrays together with their flags, and
 * Purge_Diffraction_Pattern drops some of them again according to a mode word.
 * Reset_Patterns_Error clears the shared error state so that an earlier failure does not decide a
 * check.
 */
#include <gtest/gtest.h>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/tests/patterns_test_support.h"

namespace gemlat {
namespace {

using testing_patterns::Trim;

TEST(PatternRecord, DefaultStateAndAllocation) {
  Diffraction_Pattern_Type p;
  EXPECT_TRUE(p.sigma_is_variance);
  EXPECT_FALSE(p.has_y || p.has_ycalc || p.has_background || p.has_sigma || p.constant_step);
  EXPECT_FALSE(p.x_allocated || p.y_allocated || p.ycalc_allocated || p.background_allocated ||
               p.sigma_allocated || p.point_status_allocated);
  EXPECT_EQ(p.npts, 0);
  EXPECT_EQ(p.title, std::string(180, ' '));
  EXPECT_EQ(p.file_name.size(), 512u);

  Reset_Patterns_Error();
  Allocate_Diffraction_Pattern(p, 1000);
  // Both marks lie inside the first five elements, so they would survive if the second allocation
  // merely shrank the arrays instead of refilling them.
  p.y[3] = 7.0f;
  p.point_status[2] = 0;
  Allocate_Diffraction_Pattern(p, 5);
  EXPECT_FALSE(Err_Patterns);
  ASSERT_EQ(p.npts, 5);
  for (auto* v : {&p.x, &p.y, &p.sigma, &p.ycalc, &p.background}) {
    ASSERT_EQ(v->size(), 5u);
    for (float f : *v) EXPECT_EQ(f, 0.0f);
  }
  for (int s : p.point_status) EXPECT_EQ(s, 1);
  for (int m : p.merged_count) EXPECT_EQ(m, 0);
  EXPECT_TRUE(p.has_y && p.has_ycalc && p.has_background && p.has_sigma);
  EXPECT_TRUE(p.x_allocated && p.y_allocated && p.sigma_allocated && p.point_status_allocated);
}

TEST(PatternRecord, ZeroDimensionFailsAndResetClears) {
  Diffraction_Pattern_Type p;
  Reset_Patterns_Error();
  // No count is given and npts is still 0, so the call fails and leaves the arrays empty.
  Allocate_Diffraction_Pattern(p);
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Attempt to allocate Diffraction_Pattern with 0-dimension");
  // The message is padded to a fixed 150 characters, and a reset fills it with blanks rather than
  // emptying it.
  EXPECT_EQ(Err_Patterns_Mess.size(), 150u);
  EXPECT_FALSE(p.x_allocated);
  EXPECT_TRUE(p.x.empty());
  Allocate_Diffraction_Pattern(p, -3);
  EXPECT_EQ(p.npts, -3);   // the count given stays
  Reset_Patterns_Error();
  EXPECT_FALSE(Err_Patterns);
  EXPECT_EQ(Err_Patterns_Mess, std::string(150, ' '));
}

TEST(PatternRecord, PurgeModes) {
  // The mode is compared as a whole word, ignoring case and trailing blanks: "data  " acts as
  // DATA, but DAT and DATASET match nothing and leave everything in place.
  struct Case {
    const char* mode;
    bool ycalc, background, sigma, status;   // kept
  } cases[] = {
      {"DATA", false, false, false, false}, {"data  ", false, false, false, false},
      {"DATAS", false, false, true, false}, {"rietv", true, true, true, false},
      {"GRAPH", false, false, true, true},  {"PRF", true, true, true, true},
      {"DAT", true, true, true, true},      {"DATASET", true, true, true, true},
  };
  for (const Case& c : cases) {
    Diffraction_Pattern_Type p;
    Allocate_Diffraction_Pattern(p, 4);
    Purge_Diffraction_Pattern(p, c.mode);
    // A kept array needs its allocation flag, its has flag and its four elements together.
    EXPECT_EQ(p.ycalc_allocated && p.has_ycalc && p.ycalc.size() == 4, c.ycalc) << c.mode;
    EXPECT_EQ(p.background_allocated && p.has_background && p.background.size() == 4, c.background) << c.mode;
    EXPECT_EQ(p.sigma_allocated && p.has_sigma && p.sigma.size() == 4, c.sigma) << c.mode;
    EXPECT_EQ(p.point_status_allocated && p.point_status.size() == 4, c.status) << c.mode;
    // The abscissae, intensities and merged counts stay in each mode.
    EXPECT_TRUE(p.x_allocated && p.y_allocated && p.has_y && p.x.size() == 4 && p.merged_count.size() == 4);
  }
  // Flags of arrays never allocated are still cleared.
  Diffraction_Pattern_Type q;
  q.has_ycalc = q.ycalc_allocated = true;
  Purge_Diffraction_Pattern(q, "GRAPH");
  EXPECT_FALSE(q.has_ycalc || q.ycalc_allocated);
}

}  // namespace
}  // namespace gemlat
