// The unit-cell record and the crystal-metrics module: a cell built from its six
// parameters with every derived quantity (reciprocal cell, metric tensors, Cartesian
// frames, Busing-Levy matrix, volumes), the module error state, and small calculations
// on bare parameter arrays with the same formulas.
//
// All reals are single precision. Matrices are m[row][column]. Frame codes: 'A' or 'a'
// puts x along a with y in the ab plane; any other code, or none, puts z along c with y
// in the bc plane. The Busing-Levy matrix has one frame (x // a*, z // c) whatever the code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/math/math_types.h"

namespace gemlat {

struct Cell_Type {
  Vec3f Lengths{};                      // a, b, c (angstrom)
  Vec3f Angles{};                       // alpha, beta, gamma (degrees)
  std::array<int32_t, 6> Param_Codes{}; // a, b, c, alpha, beta, gamma
  Vec3f Lengths_Std{};
  Vec3f Angles_Std{};
  Vec3f Recip_Lengths{};                // a*, b*, c* (1/angstrom)
  Vec3f Recip_Angles{};                 // alpha*, beta*, gamma* (degrees)
  Mat3f GD{};                           // direct metric tensor
  Mat3f GR{};                           // reciprocal metric tensor
  Mat3f Cr_Orth_cel{};                  // x_cart = Cr_Orth_cel . x_frac
  Mat3f Orth_Cr_cel{};                  // its inverse
  Mat3f BL_M{};                         // Busing-Levy B: h_cart = BL_M . h
  Mat3f BL_Minv{};
  float Direct_Volume = 0.0f;
  float Recip_Volume = 0.0f;
  char Cartesian_Frame = 'C';
};

// Module error state shared by every cell operation (setter, transformations, reductions,
// lattice searches): the flag and a 150-character blank-padded message.
constexpr std::size_t kMetrics_Error_Message_Len = 150;
extern bool Metrics_Error;
extern std::string Metrics_Error_Message;

void Reset_Metrics_Error();
// Sets the flag and stores the message blank-padded (or cut) to 150 characters.
void Set_Metrics_Error(std::string_view message);

// Fills `cell` from the six parameters. `frame` selects the Cartesian frame (absent: 'C').
// Standard deviations are taken only when both arrays are given; otherwise they and the
// parameter codes are cleared. Angles below 1.0e-5 degrees are taken as 90. Reports
// " Bad cell parameters " through the module error state when the cell cannot be built
// (a singular crystal-to-orthonormal matrix, or an angle of 180 degrees or more).
void Set_Cell_From_Params(const Vec3f& lengths, const Vec3f& angles, Cell_Type& cell,
                          std::optional<char> frame = std::nullopt,
                          const Vec3f* lengths_std = nullptr, const Vec3f* angles_std = nullptr);

// True when the six parameters are a cell a user can mean: finite lengths above 0, angles
// strictly between 0 and 180 degrees (no angle taken as 90), and a volume above 3e-3 of
// a b c (angles that leave the cell flat give none, nor one the single-precision metric
// cannot resolve). Set_Cell_From_Params is looser: it serves readers that give absent
// angles as 0.
bool Cell_Params_Give_Volume(const Vec3f& lengths, const Vec3f& angles);

// Crystal-to-orthonormal matrix of the frame chosen by `frame`.
void Calc_Cr_Orth_Matrix(const Vec3f& lengths, const Vec3f& angles, Mat3f& matrix,
                         std::optional<char> frame = std::nullopt);
Mat3f Calc_Metric_Tensor(const Vec3f& lengths, const Vec3f& angles);
void Calc_Reciprocal_Cell(const Vec3f& lengths, const Vec3f& angles, Vec3f& recip_lengths,
                          Vec3f& recip_angles, float& volume, float& recip_volume);
void Calc_Volume_And_Sigma(const Vec3f& lengths, const Vec3f& angles, const Vec3f& lengths_std,
                           const Vec3f& angles_std, float& volume, float& volume_std);

}  // namespace gemlat
