// The scene built from structure files: cell and box, element defaults, bonds, polyhedra,
// magnetic moments over an orbit and their listing.
#include <gtest/gtest.h>

#include "tools/lumeno/scene.h"

namespace {

using lumeno::Scene;

TEST(Scene, Placeholder) { lumeno::Reset_Scene(); EXPECT_EQ(Scene().Spg.Multiplicity, 1); }

}  // namespace
