/*
 * Checks which structure factor routines Select_Strf_Job picks for a phase, given its job codes,
 * the two reflection arguments and the road the calculation takes. A job names a first member, an
 * optional second one and whether the magnetic part is kept. One table covers the refinement road,
 * and a second test shows where the other roads choose differently for the same codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "refine/pcr/strf_dispatch.h"

namespace rivano {
namespace {

using M = Strf_Member;

TEST(StrfDispatch, JobCodeTable) {
  struct Case {
    std::string name;
    // Filled by position, with trailing codes left at their defaults. The sign of the first code
    // can matter: 6 selects Modes, while -6 selects Modes_Magnetic and keeps the magnetic part.
    Strf_Phase_Codes c;
    int ihkl;
    bool kmag;
    M first, second;
    // True in each row that has a second member, but also in two rows with a single one, so it
    // cannot be derived from second.
    bool keep;
  } cases[] = {
      {"independent atoms", {0}, 0, false, M::Nuclear, M::None, false},
      {"helix", {1, 2, 0}, 1, false, M::Magnetic_Helix, M::None, false},
      {"basis functions", {-1, 0, -2}, 1, false, M::Magnetic_Basis, M::None, false},
      {"moments", {1, 0, 0}, 1, false, M::Magnetic, M::None, false},
      {"profile matching", {2}, 0, false, M::None, M::None, false},
      {"profile matching 3", {-3}, 0, false, M::None, M::None, false},
      {"rigid bodies", {4}, 0, false, M::Rigid_Body, M::None, false},
      {"cone", {-5}, 1, false, M::Magnetic_Cone, M::None, false},
      {"modes", {6}, 0, false, M::Modes, M::None, false},
      {"magnetic modes", {-6}, 1, false, M::Modes_Magnetic, M::None, true},
      {"magnetic space group", {10, 0, 2}, 0, false, M::Nuclear_Magnetic, M::None, true},
      {"satellite of 10", {10, 2, 0, 1, 2}, 1, false, M::Magnetic_Helix, M::None, false},
      {"fundamental with k = 0 moments", {-10, 0, 0, 1, 0}, 0, false, M::Nuclear, M::Magnetic, true},
      {"fundamental with basis functions", {10, 0, -2, 1, 0}, 0, false, M::Nuclear, M::Magnetic_Basis, true},
      {"fundamental of a k phase", {10, 0, 0, 1, 1}, 0, false, M::Nuclear, M::None, false},
      {"modulated, structural vector", {15, 0, 0, 1, 1}, 1, false, M::Modulated, M::None, false},
      {"modulated, magnetic vector", {-15, 0, 0, 1, 1}, 1, true, M::Modulated, M::Magnetic, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Strf_Job j = Select_Strf_Job(k.c, k.ihkl, k.kmag, Strf_Road::Refinement);
    EXPECT_EQ(j.First, k.first);
    EXPECT_EQ(j.Second, k.second);
    EXPECT_EQ(j.Keep_Magnetic_Part, k.keep);
  }
}

// The codes {10, 0, 2} give Nuclear_Magnetic in refinement but None here, and {6} changes from
// Modes to Search_Own under annealing, whereas {4} and {-6} keep their refinement choice.
TEST(StrfDispatch, RoadsOtherThanRefinement) {
  EXPECT_EQ(Select_Strf_Job({10, 0, 2}, 0, false, Strf_Road::Energy_Dispersive).First, M::None);
  EXPECT_EQ(Select_Strf_Job({4}, 0, false, Strf_Road::Energy_Dispersive).First, M::Rigid_Body);
  EXPECT_EQ(Select_Strf_Job({6}, 0, false, Strf_Road::Annealing).First, M::Search_Own);
  Strf_Phase_Codes fr{10, 0, 2};
  // Under annealing, this flag makes the codes {10, 0, 2} select Multipole.
  fr.Flipping_Ratios = true;
  EXPECT_EQ(Select_Strf_Job(fr, 0, false, Strf_Road::Annealing).First, M::Multipole);
  EXPECT_EQ(Select_Strf_Job({-6}, 0, false, Strf_Road::Annealing).First, M::Modes_Magnetic);
}

}  // namespace
}  // namespace rivano
