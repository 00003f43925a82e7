/*
 * Finds which lengths and angles of a cell change when the coded terms of its reciprocal metric
 * are refined, and warns of those that carry no code. The cell becomes six metric terms, each
 * refined parameter becomes a direction among them, and a small step both ways, inverted back to a
 * direct cell, shows what moves. Write_Cell_Metric_Warnings decodes the code words of each pattern
 * and keeps the affected values in a shared list that Note_Moved_Cell_Values reads later, so the
 * warnings have to run first, from phase 1 upwards.
 */
#include "refine/run/cell_metric_codes.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr double kDegree = 3.14159265358979323846 / 180.0;
const char* const kNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};

using Terms = std::array<double, 6>;   // g*11, g*22, g*33, 2g*23, 2g*13, 2g*12
using Direct = std::array<double, 6>;  // a, b, c in angstroms; alpha, beta, gamma in radians

bool Terms_Of(const std::array<float, 6>& cell, Terms& t) {
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * kDegree), cb = std::cos(cell[4] * kDegree), cg = std::cos(cell[5] * kDegree);
  const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                     G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
  // Written as a negated comparison so that a NaN determinant, as well as a zero or negative one,
  // is refused before the division.
  if (!(det > 0.0) || !std::isfinite(det)) return false;
  t = {(G[1][1] * G[2][2] - G[1][2] * G[1][2]) / det, (G[0][0] * G[2][2] - G[0][2] * G[0][2]) / det,
       (G[0][0] * G[1][1] - G[0][1] * G[0][1]) / det, 2.0 * (G[0][1] * G[0][2] - G[0][0] * G[1][2]) / det,
       2.0 * (G[0][1] * G[1][2] - G[1][1] * G[0][2]) / det, 2.0 * (G[0][2] * G[1][2] - G[2][2] * G[0][1]) / det};
  return true;
}

// The direct cell of the reciprocal-metric terms (the inverse of g*).
bool Direct_Of(const Terms& t, Direct& d) {
  // The last three terms hold twice the off-diagonal elements, so they are halved to rebuild the
  // symmetric matrix.
  const double R[3][3] = {{t[0], t[5] / 2, t[4] / 2}, {t[5] / 2, t[1], t[3] / 2}, {t[4] / 2, t[3] / 2, t[2]}};
  const double c00 = R[1][1] * R[2][2] - R[1][2] * R[1][2], c11 = R[0][0] * R[2][2] - R[0][2] * R[0][2],
               c22 = R[0][0] * R[1][1] - R[0][1] * R[0][1], c12 = R[0][1] * R[0][2] - R[0][0] * R[1][2],
               c02 = R[0][1] * R[1][2] - R[1][1] * R[0][2], c01 = R[0][2] * R[1][2] - R[2][2] * R[0][1];
  const double det = R[0][0] * c00 + R[0][1] * c01 + R[0][2] * c02;
  if (!(det > 0.0) || !std::isfinite(det)) return false;
  const double g00 = c00 / det, g11 = c11 / det, g22 = c22 / det;
  // A positive determinant alone does not prove a real cell, since two negative eigenvalues also
  // give one; the squared lengths must be positive before their roots are taken.
  if (!(g00 > 0.0 && g11 > 0.0 && g22 > 0.0)) return false;
  // Rounding can push a cosine slightly past 1 in size, where acos would return NaN, hence the
  // clamp.
  d = {std::sqrt(g00), std::sqrt(g11), std::sqrt(g22), std::acos(std::clamp(c12 / det / std::sqrt(g11 * g22), -1.0, 1.0)),
       std::acos(std::clamp(c02 / det / std::sqrt(g00 * g22), -1.0, 1.0)),
       std::acos(std::clamp(c01 / det / std::sqrt(g00 * g11), -1.0, 1.0))};
  return true;
}

// Which direct values a small move of each free parameter changes: a length by more than
// 1e-9 of itself or an angle by more than 1e-9 radian, for a move of 1e-6 of the terms, is
// moved (the values a term leaves alone change by the rounding of doubles only).
std::array<bool, 6> Moved_By(const Terms& t, const std::vector<Terms>& directions) {
  std::array<bool, 6> moved{};
  const double scale = std::max({std::fabs(t[0]), std::fabs(t[1]), std::fabs(t[2])});
  for (const Terms& v : directions) {
    double size = 0.0;
    for (double x : v) size = std::max(size, std::fabs(x));
    if (size == 0.0) continue;
    // Scales the step so that the largest change of a term is 1e-6 of the largest diagonal term,
    // whatever the multipliers. With scale 0.01 and a largest multiplier of 2, eps is 5e-9 and
    // that term moves by 1e-8.
    const double eps = 1.0e-6 * scale / size;
    Terms up = t, down = t;
    for (int k = 0; k < 6; ++k) {
      up[k] += eps * v[k];
      down[k] -= eps * v[k];
    }
    Direct du{}, dd{}, d0{};
    // A direction whose steps do not lead to a valid cell marks nothing as moved.
    if (!Direct_Of(up, du) || !Direct_Of(down, dd) || !Direct_Of(t, d0)) continue;
    for (int i = 0; i < 6; ++i) {
      // Half the difference between the two steps is the first-order change; a change that is the
      // same for both signs cancels out.
      const double change = std::fabs(du[i] - dd[i]) / 2.0;
      if (change > 1.0e-9 * (i < 3 ? d0[i] : 1.0)) moved[i] = true;
    }
  }
  return moved;
}

// The directions in the terms of the parameters that refine them: one per parameter number,
// and one per value in `extra`, each on its own.
std::vector<Terms> Directions(const std::array<int, 6>& number, const std::array<float, 6>& multiplier,
                              const std::array<bool, 6>& extra) {
  std::vector<Terms> out;
  std::vector<int> seen;
  for (int k = 0; k < 6; ++k) {
    const int n = number[k];
    // Terms sharing a number move together and form one direction, taken when the number is first
    // met. Numbers {7, 7, 0, 0, 0, 0} with multipliers of 1 give the single direction (1, 1, 0, 0,
    // 0, 0).
    if (n <= 0 || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    Terms v{};
    for (int j = 0; j < 6; ++j)
      if (number[j] == n) v[j] = multiplier[j];
    out.push_back(v);
  }
  for (int k = 0; k < 6; ++k)
    if (extra[k]) {
      Terms v{};
      v[k] = 1.0;
      out.push_back(v);
    }
  return out;
}

// Joins names as in a sentence: the indices 0, 1 and 3 give "a, b and alpha", and 0 and 1 give "a
// and b".
std::string Listed(const std::vector<int>& values) {
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i)
    s += std::string(i == 0 ? "" : i + 1 == values.size() ? " and " : ", ") + kNames[values[i]];
  return s;
}

}  // namespace

std::vector<int> Uncoded_Cell_Values_That_Move(const std::array<float, 6>& cell, const std::array<int, 6>& number,
                                               const std::array<float, 6>& multiplier) {
  // A cell without a valid metric yields an empty list, so it also produces no warning.
  Terms t{};
  if (!Terms_Of(cell, t)) return {};
  const std::array<bool, 6> moved = Moved_By(t, Directions(number, multiplier, {}));
  std::vector<int> out;
  for (int i = 0; i < 6; ++i)
    if (moved[i] && number[i] <= 0) out.push_back(i);
  return out;
}

std::string Cell_Metric_Warning(int phase, int pattern, const std::array<float, 6>& cell, const std::array<int, 6>& number,
                                const std::array<float, 6>& multiplier) {
  const std::vector<int> moving = Uncoded_Cell_Values_That_Move(cell, number, multiplier);
  if (moving.empty()) return {};
  // What to code as well: the values that move, and those that coding them would move in
  // turn, until nothing fixed moves.
  Terms t{};
  // The result needs no test: moving would be empty if this conversion had failed.
  Terms_Of(cell, t);
  std::array<bool, 6> added{};
  for (int i : moving) added[static_cast<std::size_t>(i)] = true;
  // Each pass treats the values added so far as free and looks for further fixed ones that they
  // move. Entries are only ever added, so it ends after a few passes. In a monoclinic cell with
  // beta at 100 degrees, coding a alone moves c and beta, while b stays.
  for (bool more = true; more;) {
    more = false;
    const std::array<bool, 6> moved = Moved_By(t, Directions(number, multiplier, added));
    for (int i = 0; i < 6; ++i)
      if (moved[i] && number[i] <= 0 && !added[i]) more = added[i] = true;
  }
  std::vector<int> coded, to_code;
  for (int i = 0; i < 6; ++i) {
    if (number[i] > 0) coded.push_back(i);
    else if (added[i]) to_code.push_back(i);
  }
  return fortio::Format("(A,I0,A,I0,A)", " => WARNING: the cell of phase ", phase, " in pattern ", pattern,
                        " is refined through its reciprocal metric: with ") +
         Listed(coded) + " coded and " + Listed(to_code) + " not, " + Listed(moving) + (moving.size() == 1 ? " moves" : " move") +
         " too; code " + Listed(to_code) + " as well";
}

namespace {
// A cell value coded 0 that the metric moves, and the value it started from.
struct Moving_Cell_Value {
  int phase = 0, pattern = 0, index = 0;
  float start = 0.0f;
};
// Shared by the warnings and the closing notes. Entries are appended, so passing the same phase
// twice without starting again at phase 1 would list its values twice.
std::vector<Moving_Cell_Value>& Moving_Cell_Values() {
  static std::vector<Moving_Cell_Value> v;
  return v;
}
}  // namespace

void Write_Cell_Metric_Warnings(int p) {
  Pcr_Model& m = Pcr_Model_State();
  // Comes before the range test, so that the old list is dropped even when the model has no
  // phases.
  if (p == 1) Moving_Cell_Values().clear();
  if (p < 1 || p > std::min(m.Head.Nph, lim::NPHT)) return;
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  const int count = m.Head.Refined_Parameter_Count;
  const int npatt = std::clamp(m.Head.NPATT, 0, std::min(lim::NPATT, pp.patterns));
  for (int n = 1; n <= npatt; ++n) {
    const std::size_t q = static_cast<std::size_t>(n - 1);
    if (ph.Phase_Contribution[q] == 0 || m.Head.Files[q].Flag == 0) continue;
    std::array<int, 6> number{};
    std::array<float, 6> multiplier{};
    for (int k = 0; k < 6; ++k) {
      const int slot = phase_slot::Cell + k;
      const int num = pp.N(p, slot, n);
      // A number beyond the count of refined parameters refines nothing.
      if (num < 1 || num > count) continue;
      const float word = pp.C(p, slot, n);
      // The size of a code word is ten times the parameter number plus the multiplier, and its
      // sign belongs to the multiplier. The word -210.5 with number 21 leaves 0.5 and gives a
      // multiplier of -0.5.
      const float rest = std::fabs(word) - 10.0f * static_cast<float>(num);
      if (!(rest > 1.0e-4f)) continue;   // a multiplier of 0 refines nothing
      number[static_cast<std::size_t>(k)] = num;
      multiplier[static_cast<std::size_t>(k)] = word < 0.0f ? -rest : rest;
    }
    const std::string line = Cell_Metric_Warning(p, n, ph.Constrained_Cell[q], number, multiplier);
    if (line.empty()) continue;
    for (int k : Uncoded_Cell_Values_That_Move(ph.Constrained_Cell[q], number, multiplier))
      Moving_Cell_Values().push_back({p, n, k, ph.Constrained_Cell[q][static_cast<std::size_t>(k)]});
    units::Write_Record(kListing, "");
    units::Write_Record(kListing, line);
    Write_Screen_Line(line);
  }
}

}  // namespace rivano

namespace rivano {

// Adds one note for each value on the list; when no warning was given the list is empty and
// nothing is noted.
void Note_Moved_Cell_Values() {
  static constexpr std::array<const char*, 6> kName{"a", "b", "c", "alpha", "beta", "gamma"};
  for (const Moving_Cell_Value& v : Moving_Cell_Values())
    Note_Written_Value(kName[static_cast<std::size_t>(v.index)], Of_Phase_Pattern(v.phase, v.pattern),
                       "the cell is refined through its reciprocal metric, and the terms coded move this value too");
}

}  // namespace rivano
