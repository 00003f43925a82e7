// The current instrument of the process: the diffractometer record, the current wavelength
// and orientation (UB) matrix with its inverse, and the single-crystal numor record, as the
// geometry routines read them. The instrument-file reader fills the same records.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

struct Diffractometer_Type {
  int igeom = 1;                 // geometry code (GEOM): 1-4 for the setting-angle routines
  float dist_samp_detector = 0;  // sample-to-detector distance, mm (DIST_DET)
  float agap = 0, cgap = 0;      // gaps between anodes and between cathodes, mm (GAPS_DET)
  int np_horiz = 0, np_vert = 0; // pixels horizontally and vertically (DIM_XY 3, 4)
  int ipsd = 2;                  // detector type code (DET_TYPE)
  std::array<float, 3> det_offsets = {0, 0, 0};   // x, y, z offsets, mm (DET_OFF)
  // Angular limits per motor: [motor][0] lower, [motor][1] upper, degrees. Motor 1 is the
  // detector arm (2theta or gamma), motor 3 chi.
  std::vector<std::array<float, 2>> ang_limits = std::vector<std::array<float, 2>>(8, {-360.0f, 360.0f});
};

extern Diffractometer_Type Current_Instrm;
extern float Current_Wavelength;
extern Mat3f Current_UB;
extern Mat3f Current_UB_Inv;
extern Mat3f Current_Setting;

extern bool Err_Diffractometer;
extern std::string Err_Diffractometer_Mess;   // 150 characters

// Current UB = S.UB (UB without S) and its inverse, with the wavelength; a matrix whose
// determinant is below 1.0e-5 in magnitude sets the error and changes nothing.
void Set_Current_UB_Matrix(float wave, const Mat3f& ub, const std::optional<Mat3f>& setting = std::nullopt);

struct SXTAL_Numor_Type {
  std::string scantype = std::string(8, ' ');   // "omega", "phi", "q-scan"
  float phi = 0, chi = 0, omega = 0, gamma = 0; // fixed angles, degrees
  // Per-frame motor table: tmc_ang[frame][row], row 3 (0-based) the scanned angle, rows
  // 3-6 gamma, omega, chi, phi of a "q-scan" frame.
  std::vector<std::array<float, 7>> tmc_ang;
};

}  // namespace gemlat
