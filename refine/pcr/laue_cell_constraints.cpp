/*
 * Forces the six cell values of a phase and their refinement codes to agree with its Laue class,
 * and converts between a cell and its 1/d^2 coefficients. A caller loads the shared working cell,
 * and Apply_Laue_Cell_Constraints changes it in place together with the codes. With a counter it
 * stops there; without one it goes on to build the cell and leaves the coefficients beside it. The
 * later functions go the other way, turning coefficients back into lengths and angles and merging
 * them into the cell line.
 */
#include "refine/pcr/laue_cell_constraints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/point_groups.h"
#include "platform/fortio/fortio.h"
#include "lib/text/text_utilities.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// A multiplier-only code gets the next parameter number with multiplier 1.
void Number_Code(float& code, int& maximum_lcode) {
  // A code is 10 times the parameter number plus the multiplier, so no tens means no number yet.
  // With a maximum of 7, a code of 1.0 becomes 81; 81 itself and a code below 0.01 in size stay.
  if (static_cast<int>(code / 10.0f) == 0 && std::fabs(code) >= 0.01f) {
    ++maximum_lcode;
    code = static_cast<float>(10 * maximum_lcode + 1);
  }
}

char Unique_Axis(const std::string& setting) {
  if (setting.empty()) return ' ';
  // A leading minus is skipped, so "-b1" gives 'b'. The blank returned for no axis makes the
  // caller ask the operators instead.
  if (setting[0] == '-') return setting.size() > 1 ? setting[1] : ' ';
  return setting[0];
}

}  // namespace

Laue_Working_Cell& Working_Cell() {
  static Laue_Working_Cell w;
  return w;
}

bool Apply_Laue_Cell_Constraints(int phase, int pattern, int* maximum_lcode) {
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  std::array<float, 6>& c = Working_Cell().Cell;
  float* code[6];
  for (int k = 0; k < 6; ++k) code[k] = &pp.C(phase, phase_slot::Cell + k, pattern);
  if (maximum_lcode) Number_Code(*code[0], *maximum_lcode);
  // Taken after the numbering, so the codes tied to a below share its new number.
  const float A = *code[0];
  auto right_angles = [&](std::initializer_list<int> which) {
    for (int k : which) {
      c[static_cast<std::size_t>(k)] = 90.0f;
      *code[k] = 0.0f;
    }
  };
  switch (ph.Laue) {
    case 2:
      // The axis of the setting, else (a group no tabulated setting names, given by its
      // operators at another origin) that of its 2-fold.
      switch (const char u = Unique_Axis(ph.Table_Setting); u == 'a' || u == 'b' || u == 'c' ? u : gemlat::Twofold_Unique_Axis(ph.Space_Group)) {
        case 'b': right_angles({3, 5}); break;
        case 'c': right_angles({3, 4}); break;
        case 'a': right_angles({4, 5}); break;
        default: break;
      }
      break;
    case 3: right_angles({3, 4, 5}); break;
    case 4:
    case 5:
      c[1] = c[0];
      *code[1] = A;
      right_angles({3, 4, 5});
      break;
    case 6:
    case 7: {
      if (maximum_lcode) Number_Code(*code[3], *maximum_lcode);
      const float Al = *code[3];
      c[1] = c[2] = c[0];
      *code[1] = *code[2] = A;
      c[4] = c[5] = c[3];
      *code[4] = *code[5] = Al;
      break;
    }
    case 8: case 9: case 10: case 11: case 12:
      c[1] = c[0];
      *code[1] = A;
      right_angles({3, 4});
      c[5] = 120.0f;
      *code[5] = A;   // 2 g*12 = g*11 in the hexagonal metric
      break;
    case 13:
    case 14:
      c[1] = c[2] = c[0];
      *code[1] = *code[2] = A;
      right_angles({3, 4, 5});
      break;
    default:
      break;
  }
  if (maximum_lcode) return true;
  gemlat::Cell_Type cell;
  // Cleared first, so that the test below sees a failure of this cell and not one left from an
  // earlier call.
  gemlat::Reset_Metrics_Error();
  gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, 'A');
  if (gemlat::Metrics_Error) {
    Set_Pcr_Error({fortio::Format("(A,I3,A,I3)", " Bad cell parameters of phase", phase, " in pattern", pattern),
                   fortio::Format("(A,6F10.4)", " Cell: ", c),
                   fortio::Format("(A,I6,A)", " => Please check your input file at line: ",
                                  gemlat::FindFMT_Line_Number, " !")});
    return false;
  }
  gemlat::Mat3f& Q = Working_Cell().Q;
  Q = gemlat::Mat3f{};
  Q[0][0] = cell.GR[0][0];
  Q[1][1] = cell.GR[1][1];
  Q[2][2] = cell.GR[2][2];
  // Each cross term occurs twice in the quadratic form, as hk and kh, hence the factor 2.
  Q[0][1] = 2.0f * cell.GR[0][1];
  Q[0][2] = 2.0f * cell.GR[0][2];
  Q[1][2] = 2.0f * cell.GR[1][2];
  if (!ph.Cell_Stored) {
    ph.Cell = cell;
    ph.Cell_Stored = true;
  }
  return true;
}

const char* Cell_Value_Name(std::size_t k) {
  static constexpr std::array<const char*, 6> kNames{"a", "b", "c", "alpha", "beta", "gamma"};
  return k < kNames.size() ? kNames[k] : "";
}

std::string Cell_Value_Held_As(std::size_t k, const std::array<float, 6>& held) {
  if (k < 3) return "equal to a";
  if (held[k] == 90.0f) return "at 90 degrees";
  if (held[k] == 120.0f) return "at 120 degrees";
  return "equal to alpha";
}

int Operator_Off_Cell_Metric(std::span<const gemlat::Sym_Oper_Type> ops, const std::array<float, 6>& cell) {
  for (std::size_t k = 0; k < ops.size(); ++k)
    if (!Keeps_Cell_Metric(ops[k].Rot, cell)) return static_cast<int>(k);
  return -1;
}

bool Cell_From_Reciprocal_Terms(const std::array<float, 6>& t, std::array<float, 6>& cell) {
  // Reciprocal metric G* from the terms, in double; the direct metric is its inverse.
  const double g11 = t[0], g22 = t[1], g33 = t[2], g23 = 0.5 * t[3], g13 = 0.5 * t[4], g12 = 0.5 * t[5];
  const double c11 = g22 * g33 - g23 * g23, c22 = g11 * g33 - g13 * g13, c33 = g11 * g22 - g12 * g12;
  const double c12 = g13 * g23 - g12 * g33, c13 = g12 * g23 - g13 * g22, c23 = g12 * g13 - g11 * g23;
  const double det = g11 * c11 + g12 * c12 + g13 * c13;
  // Written as a negated test so that a NaN determinant is refused as well as a zero or negative
  // one.
  if (!(det > 0.0) || !std::isfinite(det)) return false;
  const double d11 = c11 / det, d22 = c22 / det, d33 = c33 / det;
  const double d12 = c12 / det, d13 = c13 / det, d23 = c23 / det;
  // A positive determinant is not enough: g11 = g22 = -1 with g33 = 1 gives 1, but d11 = -1 has no
  // real square root.
  if (!(d11 > 0.0 && d22 > 0.0 && d33 > 0.0)) return false;
  // Terms 0.01, 0.04, 0.25, 0, 0, 0 give det 0.0001 and d11 = 100, d22 = 25, d33 = 4: lengths 10,
  // 5 and 2 with right angles.
  const double a = std::sqrt(d11), b = std::sqrt(d22), c = std::sqrt(d33);
  constexpr double kDeg = 57.29577951308232;
  // Rounding can carry the cosine just past 1 in size, where acos would return NaN.
  auto angle = [&](double g, double u, double v) { return std::acos(std::clamp(g / (u * v), -1.0, 1.0)) * kDeg; };
  cell = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(angle(d23, b, c)),
          static_cast<float>(angle(d13, a, c)), static_cast<float>(angle(d12, a, b))};
  return true;
}

void Take_Metric_Cell(std::array<float, 6>& line, const std::array<float, 6>& metric, const std::array<bool, 6>& refined) {
  for (std::size_t i = 0; i < 6; ++i) {
    // A value that is not finite leaves the line's own value standing, even for a refined one.
    if (!std::isfinite(metric[i])) continue;
    // For a length of 10 the tolerance is 0.00004: a fixed 10 stays when the metric gives 10.00003
    // and is replaced when it gives 10.0001.
    const float tolerance = i < 3 ? 4.0e-6f * std::fabs(line[i]) : 5.0e-5f;
    if (refined[i] || std::fabs(metric[i] - line[i]) > tolerance) line[i] = metric[i];
  }
}

}  // namespace rivano
