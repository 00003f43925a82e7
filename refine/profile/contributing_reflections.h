// Contributing_Reflections: the background at a point of a pattern (the stored background,
// or a background read from a file and transformed on the fly) and, for one powder pattern,
// the table of the reflections whose peak windows reach each point, with the excluded
// regions and the checks that stop a run (excessive peak overlap, no reflections, an
// asymmetry or a preferred orientation refined where it cannot act), and the listing of the
// points with their reflections.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace rivano {

// What Get_Background_At_Point reads of a pattern.
struct Point_Background {
  bool Transformed = false;      // a file background (code 1, written positive)
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 0.0f;   // Back(x) = a BackRead[(1 + c) x + d] + b
  bool Constant_Step = true;
  float Thmin = 0.0f, Step = 0.0f;
};

// Background at point i (1-based) of a pattern with abscissae txv and stored background bk.
float Get_Background_At_Point(const Point_Background& p, std::span<const float> txv,
                              std::span<const float> bk, int i);

// The points (0-based, Lo to Hi; none when Lo > Hi) that a reflection's window reaches: a
// profile pass calculates the peak at those of them whose range of reflections holds it.
struct Point_Span {
  int Lo = 0, Hi = -1;
  bool Holds(int i) const { return Lo <= i && i <= Hi; }
};

// One reflection as the ordering sees it: position T (without the systematic shift), width
// H, the high-side width of the split pseudo-Voigt, the phase (1-based) and, for time of
// flight, the d-spacing and the exponential coefficients.
struct Window_Reflection {
  float T = 0.0f, H = 0.0f, H_Right = 0.0f;
  int Phase = 1;
  float d = 0.0f, Alpha = 0.0f, Beta = 0.0f;
  // Its Gaussian square clamped (below 0): the width is what else widens the peak.
  bool Clamped = false;
};

struct Window_Phase {
  int Npr = 0;
  float Zero_ph = 0.0f, SyCos_ph = 0.0f, SySin_ph = 0.0f;
};

struct Window_Pattern {
  int Uni = 0;                   // 0 2theta, 1 time of flight, 2 energy
  float Wdt = 8.0f;
  bool Constant_Step = true;
  float Thmin = 0.0f, Step = 0.0f;
  float Zero = 0.0f, SyCos = 0.0f, SySin = 0.0f;
  float Tof_Zero = 0.0f, Dtt2 = 0.0f, StE2 = 0.0f;
  std::vector<std::pair<float, float>> Excluded;   // (low, high) in the pattern's unit
  int MaxOVERL = 2024;
  // What the usage checks read: the angle below which the asymmetry acts and whether the
  // first asymmetry parameter of phase 1 is refined; per phase (index phase - 1), whether
  // its preferred orientation is refined from Pref1 = Pref2 = 0, where it has no derivative.
  float AsyLim = 0.0f;
  bool Asy1_Refined = false;
  std::vector<char> PO_Unusable;
  float Thmax = 0.0f;            // the last abscissa, for the point listing
};

// The table: for every point (0-based) its first and last reflection (0-based, -1 for
// none), and whether it is excluded. Status 0, or 1 excessive overlap (Overlap_Point and
// Overlap_Count tell where), 2 no reflection reaches any point, 3 the first asymmetry
// parameter is refined (2theta patterns) and the lowest reflection lies at or above AsyLim,
// 4 a phase (Failed_Phase) has its preferred orientation refined from zero values.
struct Contribution_Table {
  std::vector<int> First, Last;
  std::vector<char> Excluded;
  int Status = 0;
  int Overlap_Point = 0, Overlap_Count = 0;   // 1-based point
  int Failed_Phase = 0;
  bool Has(int i) const { return First[static_cast<std::size_t>(i)] >= 0 && Last[static_cast<std::size_t>(i)] >= 0; }
};

// The order of the reflections by position, equal positions keeping their order (the
// permutation: new index -> old index).
std::vector<int> Order_By_Position(std::span<const Window_Reflection> r);

// Fills the table for the reflections in their given order. A window reaching no point
// (wholly below the first or wholly above the last point) is recorded nowhere; the overlap
// check counts at each point the reflections whose windows reach it.
Contribution_Table Order_Contributing_Reflections(const Window_Pattern& p,
                                                  std::span<const Window_Phase> phases,
                                                  std::span<const Window_Reflection> r,
                                                  std::span<const float> txv);

// The listing lines and box of a failed table (status 1 to 4) for pattern n; cycle, where
// above 0, is the cycle whose calculation failed, named with the overlap.
void Report_Contribution_Failure(const Contribution_Table& t, int n, float wdt, int maxoverl,
                                 int unit, int cycle = 0);

// The listing of the points of a pattern with their background, net count, variance and
// first and last reflection (1-based; 0 and 1 for an excluded point, 0 and 0 for a point
// that no reflection reaches), after the range of the pattern. y and var may be empty (a
// pattern only calculated): their columns are then 0.
void Write_Point_Listing(const Window_Pattern& p, const Point_Background& b, const Contribution_Table& t,
                         std::span<const float> txv, std::span<const float> y, std::span<const float> var,
                         std::span<const float> bk, int unit);

}  // namespace rivano
