// The current instrument of the process: the diffractometer record read from an instrument
// definition file (or one of the two built-in defaults), the current orientation (wavelength,
// UB matrix already multiplied by the setting matrix, its inverse and the setting matrix),
// and the single-crystal numor record, as the geometry routines read them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

struct Diffractometer_Type {
  std::string info = std::string(80, ' ');
  std::string name = std::string(12, ' ');
  std::string geom = std::string(15, ' ');        // contains "Laue" for a Laue instrument
  std::string bl_frame = std::string(6, ' ');
  std::string dist_units = std::string(4, ' ');
  std::string angl_units = std::string(4, ' ');
  std::string det_type = std::string(30, ' ');
  float dist_sdetr = 0;                            // sample-detector distance (DIST_DET)
  float lambda_min = 0, lambda_max = 0;            // wavelength band, angstrom
  float vert_size = 0, horiz_size = 0;             // detector size (DIM_XY)
  float anode_gap = 0, cathode_gap = 0;            // gaps between anodes and between cathodes
  int vert_pxel = 0, horiz_pxel = 0;               // detector pixels
  int geom_code = 1;                               // geometry code for the setting-angle routines
  int ipsd = 2;                                    // detector type code (DET_TYPE ... ipsd n)
  Vec3f e1_compnt = {1, 0, 0}, e2_compnt = {0, 1, 0}, e3_compnt = {0, 0, 1};   // setting vectors
  int number_ang = 0;
  std::array<std::string, 15> ang_names;
  // Angular limits per motor: [motor][0] lower, [motor][1] upper, degrees. Motor 1 is the
  // detector arm (2theta or gamma), motor 3 chi.
  std::array<std::array<float, 2>, 15> ang_limits{};
  std::array<float, 15> ang_offsets{};
  int number_disp = 0;
  std::array<std::string, 10> disp_names;
  std::array<std::array<float, 2>, 10> disp_limits{};
  std::array<float, 10> disp_offsets{};
  Vec3f det_offset = {0, 0, 0};
  // Relative pixel efficiencies, (horizontal, vertical) with the horizontal index fastest:
  // element (i, j) at [(j - 1) * det_alphas_nx + i - 1].
  std::vector<float> det_alphas;
  int det_alphas_nx = 0, det_alphas_ny = 0;
  Diffractometer_Type() {
    ang_names.fill(std::string(12, ' '));
    disp_names.fill(std::string(12, ' '));
    for (auto& l : ang_limits) l = {-360.0f, 360.0f};
  }
};

struct UB_Orientation_Type {
  bool is_set = false;
  float wavelength = 0;
  Mat3f ub{};
  Mat3f ub_inverse{};
  Mat3f setting_matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

extern Diffractometer_Type Current_Instrument;
extern bool Current_Instrument_Set;
extern UB_Orientation_Type Current_Orientation;

// Short names the geometry routines use for the same records.
extern Diffractometer_Type& Current_Instrm;
extern float& Current_Wavelength;
extern Mat3f& Current_UB;
extern Mat3f& Current_UB_Inv;
extern Mat3f& Current_Setting;

extern bool Err_Diffractometer;
extern std::string Err_Diffractometer_Mess;   // 150 characters

// Current orientation = S.UB with its inverse and the wavelength. A product whose determinant
// is below 1.0e-5 in magnitude fails with "Singular UB or Setting Matrix" and leaves the whole
// orientation as it was, its setting matrix included. The failure is reported through
// Numor_Error (and Err_Diffractometer for the geometry routines).
void Set_Current_UB_Matrix(float wave, const Mat3f& ub, const std::optional<Mat3f>& setting = std::nullopt);

// Reads an instrument definition file into Current_Instrument (failure through Numor_Error).
void Read_Current_Instrm(const std::string& filename);

// The built-in four-circle instrument, or with laue the Laue instrument (wavelength limits
// lambda_limits, by default 0.7 and 5.5).
void Set_Default_Instrument(bool laue = false, const std::optional<std::array<float, 2>>& lambda_limits = std::nullopt);

// Row layout of frame_values in the single-crystal record: 1 time, 2 monitor, 3 total counts,
// then the angles of the frame (for a "q-scan": gamma, omega, chi, phi in rows 4 to 7; for an
// omega or phi scan the scanned angle in row 4).
struct SXTAL_Numor_Type {
  std::string file_name = std::string(512, ' ');
  int numor = 0;
  int principal_angle = 0;
  int calc_angle_type = 0;
  std::string header = std::string(32, ' ');
  std::string instrument = std::string(12, ' ');
  std::string title = std::string(32, ' ');
  std::string scan_type = std::string(8, ' ');   // "omega", "phi", "q-scan"
  std::array<float, 3> hkl_min{}, hkl_max{};
  std::array<float, 5> angles{};                 // phi, chi, omega, gamma, psi, degrees
  Mat3f ub_matrix{};
  std::array<float, 3> delta_hkl{};
  std::array<float, 3> scan{};                   // start, step, width
  float preset = 0;
  float wavelength = 0;
  float header_real_30 = 0;
  float coupling_factor = 0;
  std::array<float, 5> conditions{};
  int n_pixels = 0, n_frames = 0, n_angles = 0;
  std::array<int, 11> int_values{};
  int n_header_lines = 0, n_frame_lines = 0;
  std::vector<int> selected_frames;
  // Tables, first index fastest: frame_values(row, frame) at [(frame - 1) * fv_rows + row - 1],
  // counts(pixel, frame) at [(frame - 1) * n_pixels_alloc + pixel - 1].
  std::vector<float> frame_values;
  int fv_rows = 0, fv_cols = 0;
  std::vector<float> counts;
  int counts_rows = 0, counts_cols = 0;
  bool frame_values_allocated() const { return fv_rows > 0 && fv_cols > 0; }
  bool counts_allocated() const { return counts_rows > 0 && counts_cols > 0; }
  float fv(int row, int frame) const { return frame_values[static_cast<std::size_t>(frame - 1) * fv_rows + row - 1]; }
  float& fv(int row, int frame) { return frame_values[static_cast<std::size_t>(frame - 1) * fv_rows + row - 1]; }
  float cnt(int pixel, int frame) const { return counts[static_cast<std::size_t>(frame - 1) * counts_rows + pixel - 1]; }
  float& cnt(int pixel, int frame) { return counts[static_cast<std::size_t>(frame - 1) * counts_rows + pixel - 1]; }
};

}  // namespace gemlat
