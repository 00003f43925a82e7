#include "refine/rules/step_line.h"

#include <cmath>

namespace rivano {

namespace {

// The least part of the sum by which a step must be foreseen to lower it for its line to tell
// anything beyond the rounding.
constexpr double Telling_Fall = 1.0e-3;
// A step is lengthened only where the minimum along the last lies this much beyond it.
constexpr double Least_Gain = 1.25;

}  // namespace

Step_Line Line_Of_Step(double start, double slope, float length, int retries, bool unrelaxed) {
  if (!unrelaxed || !(start > 0.0) || !(slope > Telling_Fall * start) || !(length > 0.0f) || !std::isfinite(slope)) return {};
  return {true, start, slope, length, retries};
}

float Length_From_Last_Step(const Step_Line& line, double now) {
  if (!line.Has || !std::isfinite(now) || now >= line.Start) return 1.0f;
  const double t = line.Length;
  const double curvature = (now - line.Start + 2.0 * line.Slope * t) / (t * t);
  // The minimum along the step, in multiples of the solution: beyond the longest where the sum
  // does not bend up along it.
  const double best = curvature * Longest_Step <= line.Slope ? Longest_Step : line.Slope / curvature;
  if (!(best >= Least_Gain)) return 1.0f;
  return static_cast<float>(best < Longest_Step ? best : Longest_Step);
}

float Length_Along_The_Steps(const std::vector<float>& now, const std::vector<float>& last, double before, double after) {
  if (now.size() != last.size() || now.empty()) return 1.0f;
  if (!(before > 0.0) || !(after <= before) || !(before - after < Flat_Fall * before)) return 1.0f;
  double nn = 0.0, ll = 0.0, nl = 0.0;
  for (std::size_t k = 0; k < now.size(); ++k) {
    const double a = now[k], b = last[k];
    nn += a * a;
    ll += b * b;
    nl += a * b;
  }
  if (!(nn > 0.0) || !(ll > 0.0) || !std::isfinite(nn + ll + nl)) return 1.0f;
  if (nl < Parallel_Steps * std::sqrt(nn * ll)) return 1.0f;
  const double r = std::sqrt(nn / ll);
  if (!(r >= 0.2) || !(r < 1.0)) return 1.0f;
  const double sum = 1.0 / (1.0 - r);
  return static_cast<float>(sum < Longest_Step ? sum : Longest_Step);
}

}  // namespace rivano
