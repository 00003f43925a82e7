// The bounds of the Gaussian widths' squares on the step of a cycle, on records of our own: a
// free square may fall to a quarter of itself less the square of a minor Gaussian width (and so
// cross into its clamp only where its Gaussian is a minor part of the reflection's width), the
// reach times as far where the cycles found the limits stopping steps that held; no clamped
// square may come out above four times the largest free square of its pattern; and a square
// that a short step carried back into its clamp soon after it came out is held at its edge.
// Reflections left with no width at all are lifted out of their clamp by the constant term of
// their squares.
#include "refine/lsq/width_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"

namespace rivano {
namespace {

// A pattern of one phase whose U, V, W are parameters 1, 2, 3 (V with the multiplier 2), and a
// reflection for each (square, whole width, tan theta).
struct Peak_Case {
  float square, whole, tan_theta;
};
Cycle_Pattern Pattern(const std::vector<Peak_Case>& peaks) {
  Cycle_Pattern p;
  p.Number = 1;
  p.Refined = true;
  p.Uni = 0;
  Cw_Phase ph;
  ph[Cw_Slot::U] = {0.0f, 1, 1.0f};
  ph[Cw_Slot::V] = {0.0f, 2, 2.0f};
  ph[Cw_Slot::W] = {0.0f, 3, 1.0f};
  p.Phases.push_back(ph);
  for (const Peak_Case& c : peaks) {
    Cw_Peak pk;
    pk.Computed = true;
    pk.HG2 = c.square;
    pk.HG = c.square > 0.0f ? std::sqrt(c.square) : 1.0e-10f;
    pk.H = c.whole;
    pk.Tan_Th = c.tan_theta;
    pk.Cos_Th = 1.0f / std::sqrt(1.0f + c.tan_theta * c.tan_theta);
    p.Peaks.push_back(pk);
    p.Refl.push_back(Cw_Reflection{});
  }
  return p;
}

// A step of W alone (parameter 3): every square changes by R_pr times it.
Normal_Equations Step_Of_W(float dw) {
  Normal_Equations ne;
  ne.Clear(3);
  ne.VX[2] = dw;
  return ne;
}

float Change(const Width_Edge& e, const Normal_Equations& ne) {
  float c = 0.0f;
  for (const auto& [k, f] : e.Terms) c += f * ne.VX[static_cast<std::size_t>(k - 1)];
  return c;
}

// Each row: the square before the step (the widest free square of the pattern is 0.01), the
// reflection's whole width, the step of W, and the bound the step meets (none, a lower one at
// `target`, an upper one at `target`).
TEST(Width_Edges, EachSquareMeetsItsBoundsWhereTheStepWouldCrossThem) {
  const float widest = 0.01f;
  struct Row {
    const char* name;
    float square, whole, dw;
    int sense;      // 0: no bound met, -1: lower, +1: upper
    float target;   // the change of the square the bound allows
  };
  const float minor = Minor_Gaussian * 0.2f;
  const std::vector<Row> rows = {
      {"a free square whose step stays above 0", 0.0009f, 0.2f, -0.0005f, 0, 0.0f},
      // HG 0.03 of a width of 0.2: a minor Gaussian, which may cross into its clamp as far as
      // a quarter of its square less the square of the minor part of the width.
      {"a minor Gaussian crossing a little", 0.0009f, 0.2f, -0.0009f - 0.5f * minor * minor, 0, 0.0f},
      {"a minor Gaussian crossing far", 0.0009f, 0.2f, -0.005f, -1, 0.25f * 0.0009f - minor * minor - 0.0009f},
      // HG 0.09 of a width of 0.09: the Gaussian is the whole width, and it may not cross.
      {"a Gaussian that is the whole width", 0.0081f, 0.09f, -0.02f, -1,
       0.25f * 0.0081f - Minor_Gaussian * Minor_Gaussian * 0.0081f - 0.0081f},
      // The widest free square of the pattern keeps its Gaussian: no minor part may go.
      {"the widest square", 0.04f, 0.2f, -0.05f, -1, 0.25f * 0.04f - 0.04f},
      {"a clamped square that stays clamped", -0.002f, 0.1f, 0.001f, 0, 0.0f},
      {"a clamped square freed within the cap", -0.002f, 0.1f, 0.03f, 0, 0.0f},
      {"a clamped square freed beyond the cap", -0.002f, 0.1f, 0.1f, 1, 4.0f * widest + 0.002f},
      // A free square has no cap: a peak far from its place widens as the equations ask.
      {"a free square carried beyond the cap of the clamped ones", 0.009f, 0.2f, 0.05f, 0, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<Cycle_Pattern> patterns = {Pattern({{widest, 0.2f, 0.5f}, {r.square, r.whole, 0.3f}})};
    const Normal_Equations ne = Step_Of_W(r.dw);
    const std::vector<Width_Edge> edges = Width_Edges_Crossed(patterns, ne, 1.0f, 3);
    std::vector<Width_Edge> mine;
    for (const Width_Edge& e : edges)
      if (e.Key == 10000001L) mine.push_back(e);
    if (r.sense == 0) {
      EXPECT_TRUE(mine.empty());
      continue;
    }
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].Upper, r.sense > 0);
    EXPECT_NEAR(mine[0].Target, r.target, 1.0e-7f);
    EXPECT_NEAR(Change(mine[0], ne), r.dw, 1.0e-7f);
  }
}

// The terms of a square are its derivatives by the corrections: R_pr times the multiplier times
// tan^2, tan and 1 for U, V and W.
TEST(Width_Edges, TheTermsAreTheDerivativesOfTheSquareByTheCorrections) {
  const std::vector<Cycle_Pattern> patterns = {Pattern({{0.01f, 0.2f, 0.5f}})};
  Normal_Equations ne;
  ne.Clear(3);
  ne.VX = {-0.2f, 0.0f, 0.0f};
  const std::vector<Width_Edge> edges = Width_Edges_Crossed(patterns, ne, 0.5f, 3);
  ASSERT_EQ(edges.size(), 1u);
  ASSERT_EQ(edges[0].Terms.size(), 3u);
  for (const auto& [k, f] : edges[0].Terms) {
    const float expected = k == 1 ? 0.5f * 0.25f : k == 2 ? 0.5f * 2.0f * 0.5f : 0.5f;
    EXPECT_NEAR(f, expected, 1.0e-7f) << k;
  }
}

// The reach multiplies how far a free square may fall, the widest square of its pattern
// excepted (it keeps a quarter of itself, so that the widths' terms act on some point).
TEST(Width_Edges, TheReachTakesTheFreeSquaresFartherButTheWidest) {
  const float widest = 0.01f, minor = Minor_Gaussian * 0.2f;
  const std::vector<Cycle_Pattern> patterns = {Pattern({{widest, 0.2f, 0.5f}, {0.0009f, 0.2f, 0.3f}})};
  // A step of W that takes both below the lowest they may reach at any reach tried.
  const Normal_Equations ne = Step_Of_W(-10.0f);
  for (const float reach : {1.0f, 16.0f}) {
    SCOPED_TRACE(reach);
    Width_Edge_Memory memory;
    memory.Reach = reach;
    const std::vector<Width_Edge> edges = Width_Edges_Crossed(patterns, ne, 1.0f, 3, &memory);
    ASSERT_EQ(edges.size(), 2u);
    for (const Width_Edge& e : edges) {
      EXPECT_FALSE(e.Upper);
      EXPECT_FALSE(e.At_Edge);
      if (e.Key == 10000000L)
        EXPECT_NEAR(e.Target, -0.75f * widest, 1.0e-7f);
      else
        EXPECT_NEAR(e.Target, -reach * (0.75f * 0.0009f + minor * minor), 1.0e-6f);
    }
  }
}

// The squares of reflection 1 (of a pattern whose widest square is 0.01) as the cycles find
// them, with the largest shift of each step in deviations: a square that comes back into its
// clamp within a few cycles of coming out of it, by a short step, is held at its edge until a
// step takes it deeper or it comes free; a long step holds nothing, nor does a square that went
// into its clamp without having come out.
TEST(Width_Edges, ASquareBackInItsClampSoonAfterItCameOutIsHeldAtItsEdge) {
  struct Row {
    const char* name;
    std::vector<std::pair<float, float>> notes;   // (square, step before it)
    bool held;
  };
  const std::vector<Row> rows = {
      {"into the clamp once", {{0.001f, 0.0f}, {-0.001f, 0.5f}}, false},
      {"out and back in by a short step", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {-0.0002f, 1.5f}}, true},
      {"out and back in by a step of three deviations", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {-0.0002f, 3.0f}}, true},
      {"out and back in by a long step", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {-0.0002f, 8.0f}}, false},
      {"back in four cycles after it came out", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {0.0004f, 0.5f}, {0.0003f, 0.5f},
                                                 {0.0002f, 0.5f}, {-0.0002f, 0.5f}}, true},
      {"back in five cycles after it came out", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {0.0004f, 0.5f}, {0.0003f, 0.5f},
                                                 {0.0002f, 0.5f}, {0.0001f, 0.5f}, {-0.0002f, 0.5f}}, false},
      {"held, lifted to its edge", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {-0.0002f, 0.5f}, {-1.0e-6f, 0.5f}}, true},
      {"held, then taken deeper", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {-0.0002f, 0.5f}, {-0.002f, 0.5f}}, false},
      {"held, then free", {{-0.001f, 0.0f}, {0.0005f, 0.5f}, {-0.0002f, 0.5f}, {0.0001f, 0.5f}}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Width_Edge_Memory memory;
    for (const auto& [square, step] : r.notes)
      Note_Width_Squares({Pattern({{0.01f, 0.2f, 0.5f}, {square, 0.1f, 0.3f}})}, memory, step);
    EXPECT_EQ(memory.Held.count(10000001L) > 0, r.held);
  }
  // A reflection list made anew (another number of reflections) starts afresh.
  Width_Edge_Memory memory;
  for (const float square : {-0.001f, 0.0005f, -0.0002f})
    Note_Width_Squares({Pattern({{0.01f, 0.2f, 0.5f}, {square, 0.1f, 0.3f}})}, memory, 0.5f);
  ASSERT_EQ(memory.Held.count(10000001L), 1u);
  Note_Width_Squares({Pattern({{0.01f, 0.2f, 0.5f}, {-0.0002f, 0.1f, 0.3f}, {0.002f, 0.1f, 0.4f}})}, memory, 0.5f);
  EXPECT_TRUE(memory.Held.empty());
  EXPECT_TRUE(memory.Crossed.empty());
}

// A square that a step carried across its edge, into its clamp or out of it, whatever the length
// of the step, is noted so for four cycles: a limit of one step that binds on it then is no sign
// that the values are still on their way (the cycle driver's test of convergence).
TEST(Width_Edges, ASquareThatCrossedItsEdgeIsNotedSoForAFewCycles) {
  struct Row {
    const char* name;
    std::vector<float> squares;  // noted cycle after cycle
    bool crossed;
  };
  const std::vector<Row> rows = {
      {"free all along", {0.001f, 0.0005f, 0.0002f}, false},
      {"clamped all along", {-0.001f, -0.0005f}, false},
      {"into the clamp", {0.001f, -0.001f}, true},
      {"out of it, three cycles ago", {-0.001f, 0.0005f, 0.0004f, 0.0003f, 0.0002f}, true},
      {"out of it, four cycles ago", {-0.001f, 0.0005f, 0.0004f, 0.0003f, 0.0002f, 0.0001f}, false},
      {"out and in again", {-0.001f, 0.0005f, 0.0004f, 0.0003f, 0.0002f, -0.0001f}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Width_Edge_Memory memory;
    for (const float square : r.squares)
      Note_Width_Squares({Pattern({{0.01f, 0.2f, 0.5f}, {square, 0.1f, 0.3f}})}, memory, 8.0f);
    EXPECT_EQ(memory.Crossed.count(10000001L) > 0, r.crossed);
    EXPECT_EQ(memory.Crossed.count(10000000L), 0u);
  }
}

// A held square may rise to its edge, in its clamp still, and no further: a step that would lift
// it out meets a bound of the problem (At_Edge), which the end of the run names by pattern and
// phase; a step that takes it deeper meets none. A clamped square not held may rise to the cap.
TEST(Width_Edges, AHeldSquareRisesToItsEdgeAndNoFurther) {
  const std::vector<Cycle_Pattern> patterns = {Pattern({{0.01f, 0.2f, 0.5f}, {-0.0002f, 0.1f, 0.3f}})};
  Width_Edge_Memory memory;
  memory.Held.insert(10000001L);
  const float margin = 1.0e-3f * (Minor_Gaussian * 0.1f) * (Minor_Gaussian * 0.1f);
  for (const float dw : {0.001f, -0.001f}) {
    SCOPED_TRACE(dw);
    const std::vector<Width_Edge> edges = Width_Edges_Crossed(patterns, Step_Of_W(dw), 1.0f, 3, &memory);
    if (dw < 0.0f) {
      EXPECT_TRUE(edges.empty());
      continue;
    }
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_TRUE(edges[0].Upper);
    EXPECT_TRUE(edges[0].At_Edge);
    EXPECT_NEAR(edges[0].Target, 0.0002f - margin, 1.0e-8f);
    const std::vector<Widths_At_Edge> named = Widths_Held_At_Edges(patterns, edges);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].Pattern, 1);
    EXPECT_EQ(named[0].Phase, 1);
    EXPECT_EQ(named[0].Reflections, 1);
  }
  // Not held, the same step frees it within the cap, and nothing is named.
  const std::vector<Width_Edge> free_edges = Width_Edges_Crossed(patterns, Step_Of_W(0.001f), 1.0f, 3, nullptr);
  EXPECT_TRUE(free_edges.empty());
  EXPECT_TRUE(Widths_Held_At_Edges(patterns, free_edges).empty());
}

// A reflection whose clamped Gaussian was all of its width has no peak: the lift raises W (its
// constant term) until the deepest such square comes out at a quarter of the widest square of
// the pattern, in the units of the solution (W moves by R_pr times its multiplier times it). A
// clamped square that a Lorentzian still widens is no reason to lift; nor is there a lift without
// a refined W, or where it would raise the squares by more than the widest of them.
TEST(Width_Edges, ReflectionsWithNoWidthAreLiftedByTheConstantTerm) {
  const float r_pr = 0.5f;
  const std::vector<Peak_Case> free_ones = {{0.01f, 0.1f, 0.9f}, {0.004f, 0.063f, 0.4f}};
  struct Row {
    const char* name;
    std::vector<Peak_Case> clamped;
    int w_number;
    float w_mult;
    float lift;   // the correction of W, 0 for no lift
  };
  const std::vector<Row> rows = {
      {"two reflections with no width: the deeper one sets the lift",
       {{-0.003f, 1.0e-10f, 1.2f}, {-0.001f, 1.0e-10f, 1.0f}}, 3, 1.0f, (0.25f * 0.01f + 0.003f) / r_pr},
      {"W with the multiplier 2", {{-0.003f, 1.0e-10f, 1.2f}}, 3, 2.0f, (0.25f * 0.01f + 0.003f) / (2.0f * r_pr)},
      {"a clamped Gaussian under a Lorentzian width", {{-0.02f, 0.1f, 1.2f}}, 3, 1.0f, 0.0f},
      {"a rise beyond the widest square (a term held below 0 clamps it)", {{-0.003f, 1.0e-10f, 1.2f}, {-0.009f, 1.0e-10f, 2.0f}},
       3, 1.0f, 0.0f},
      {"no width, but W is not refined", {{-0.003f, 1.0e-10f, 1.2f}}, 0, 1.0f, 0.0f},
      {"every square free", {}, 3, 1.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Peak_Case> peaks = free_ones;
    peaks.insert(peaks.end(), row.clamped.begin(), row.clamped.end());
    Cycle_Pattern p = Pattern(peaks);
    p.Phases[0][Cw_Slot::W] = {0.0f, row.w_number, row.w_mult};
    const std::vector<float> vx = Widthless_Lift({p}, r_pr, 3);
    if (row.lift == 0.0f) {
      EXPECT_TRUE(vx.empty());
      continue;
    }
    ASSERT_EQ(vx.size(), 3u);
    EXPECT_EQ(vx[0], 0.0f);
    EXPECT_EQ(vx[1], 0.0f);
    EXPECT_NEAR(vx[2], row.lift, 1.0e-6f);
    // Every square of the pattern after the lift: the deepest at the floor, none below it.
    float lowest = 1.0e30f;
    for (const Peak_Case& c : peaks) lowest = std::min(lowest, c.square + r_pr * row.w_mult * vx[2]);
    EXPECT_NEAR(lowest, 0.25f * 0.01f, 1.0e-6f);
  }
  EXPECT_TRUE(Widthless_Lift({Pattern({{0.01f, 0.1f, 0.9f}, {-0.003f, 1.0e-10f, 1.2f}})}, 0.0f, 3).empty());
}

// The reflections clamped just beyond the edge of their squares: below 0 by at most a quarter of
// the square of a minor Gaussian of their whole width (0.15 H), with a refined term; each row of
// the probe is the change of its square by the corrections (R_pr times the multiplier times the
// square's derivative by the term) that takes it just above its edge, by a thousandth of the
// square of that minor Gaussian: out of its clamp whatever the rounding of its terms.
TEST(Width_Edges, SquaresClampedJustBeyondTheirEdgeAreTheRowsOfTheProbe) {
  const float r_pr = 0.5f, whole = 0.2f, minor2 = (0.15f * 0.2f) * (0.15f * 0.2f);
  struct Row {
    const char* name;
    float square;
    int u, v, w;   // the numbers of U, V, W (0: fixed)
    bool row;      // a row of the probe
  };
  const std::vector<Row> rows = {
      {"just beyond the edge", -0.2f * minor2, 1, 2, 3, true},
      {"at the depth of a quarter", -0.249f * minor2, 1, 2, 3, true},
      {"deeper", -0.26f * minor2, 1, 2, 3, false},
      {"free", 0.001f, 1, 2, 3, false},
      {"only W refined", -0.1f * minor2, 0, 0, 3, true},
      {"no term refined", -0.1f * minor2, 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Cycle_Pattern p = Pattern({{0.01f, 0.1f, 0.9f}, {row.square, whole, 0.5f}});
    p.Phases[0][Cw_Slot::U] = {0.0f, row.u, 1.0f};
    p.Phases[0][Cw_Slot::V] = {0.0f, row.v, 2.0f};
    p.Phases[0][Cw_Slot::W] = {0.0f, row.w, 1.0f};
    const std::vector<Width_Edge> got = Shallow_Clamps({p}, r_pr, 3);
    ASSERT_EQ(got.size(), row.row ? 1u : 0u);
    if (!row.row) continue;
    EXPECT_FLOAT_EQ(got[0].Target, 1.0e-3f * minor2 - row.square);
    // The corrections that move W alone by t / R_pr, or V alone by t / (2 R_pr tan), take it there.
    Normal_Equations ne;
    ne.Clear(3);
    ne.VX[2] = -row.square / r_pr;
    EXPECT_NEAR(Change(got[0], ne), -row.square, 1.0e-9f);
    if (row.v != 0) {
      ne.VX[2] = 0.0f;
      ne.VX[1] = -row.square / (2.0f * r_pr * 0.5f);
      EXPECT_NEAR(Change(got[0], ne), -row.square, 1.0e-9f);
    }
  }
}

// A peak narrower than the step of the points where it lies falls between them: with its
// Gaussian square at its edge (U tan^2 + V tan + W near a zero, its terms cancelling) and every
// term of it refined it is told (by pattern, with the first and last position), and the lift
// asked for such peaks raises W until the square of the narrowest comes out at a quarter of the
// widest square. The step is the spacing of the points at the peak: the same peak where the
// points are closer, one outside them, or one whose W is fixed, is none of them; nor is a peak
// as narrow whose square is no difference of larger terms (coarse points, not an edge).
TEST(Width_Edges, PeaksNarrowerThanAStepAreToldAndLifted) {
  struct Row {
    const char* name;
    double position;
    int w_number;
    float u, v, w;   // the values of U, V, W (their sum at tan 0.6 is the square, 0.0009)
    int told;        // reflections told: 0 or 1 (the narrow one)
  };
  // At the edge: 0.036 - 0.1251 + 0.0900 = 0.0009, some 4 parts in 1000 of the terms' sizes.
  const float eu = 0.1f, ev = -0.2085f, ew = 0.09f;
  const std::vector<Row> rows = {
      {"narrower than the step of 0.05 where it lies", 60.0, 3, eu, ev, ew, 1},
      {"as narrow where the points are 0.01 apart", 20.0, 3, eu, ev, ew, 0},
      {"beyond the last point", 130.0, 3, eu, ev, ew, 0},
      {"W fixed", 60.0, 0, eu, ev, ew, 0},
      {"its terms all adding up (narrow against the points only)", 60.0, 3, 0.0005f, 0.0005f, 0.00042f, 0},
      {"V cancelling a part of the rest (the narrowest of real widths)", 60.0, 3, 0.02f, -0.03f, 0.0117f, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A wide peak and a narrow one (FWHM 0.03, its square just above 0).
    Cycle_Pattern p = Pattern({{0.04f, 0.2f, 0.5f}, {0.0009f, 0.03f, 0.6f}});
    p.Phases[0][Cw_Slot::U].value = row.u;
    p.Phases[0][Cw_Slot::V].value = row.v;
    p.Phases[0][Cw_Slot::W].value = row.w;
    p.Phases[0][Cw_Slot::W].number = row.w_number;
    p.Peaks[0].T_B = 40.0;
    p.Peaks[1].T_B = row.position;
    // Points 0.01 apart up to 30 degrees, 0.05 apart on to 120.
    for (double x = 10.0; x < 30.0; x += 0.01) p.x.push_back(static_cast<float>(x));
    for (double x = 30.0; x <= 120.0 + 1.0e-9; x += 0.05) p.x.push_back(static_cast<float>(x));
    const std::vector<Narrow_Peaks> told = Narrower_Than_A_Step({p});
    if (row.told == 0) {
      EXPECT_TRUE(told.empty());
      EXPECT_TRUE(Narrow_Peaks_Text({p}).empty());
      EXPECT_TRUE(Widthless_Lift({p}, 1.0f, 3, true).empty());
      continue;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Pattern, 1);
    EXPECT_EQ(told[0].Reflections, 1);
    EXPECT_DOUBLE_EQ(told[0].From, row.position);
    EXPECT_DOUBLE_EQ(told[0].To, row.position);
    EXPECT_NE(Narrow_Peaks_Text({p}).find("1 reflection(s) are narrower than one step of their pattern (1 at 2theta 60.000 in pattern 1"),
              std::string::npos);
    // No lift unless asked for narrow peaks: none has lost its width.
    EXPECT_TRUE(Widthless_Lift({p}, 1.0f, 3).empty());
    const std::vector<float> vx = Widthless_Lift({p}, 1.0f, 3, true);
    ASSERT_EQ(vx.size(), 3u);
    EXPECT_NEAR(vx[2], 0.25f * 0.04f - 0.0009f, 1.0e-7f);
  }
}

}  // namespace
}  // namespace rivano
