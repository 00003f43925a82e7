// Single-crystal geometry beyond the four-circle settings: normal-beam and Laue angles,
// azimuthal (psi) settings, orientation matrices from reflections, the cell of a UB matrix
// and area-detector pixels.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "lib/cell/cell_types.h"
#include "lib/cell/lattice_axes.h"
#include "lib/instrument/instrument_state.h"
#include "lib/math/math_types.h"

namespace gemlat {

// ------------------------------------------------------------------ normal beam and Laue
void Calc_Normal_Beam_Angles(float wave, const Vec3f& z, float& gamma, float& omega, float& nu, int& ierr);
void Calc_Normal_Beam_Angles_Chi_Phi(float wave, const Vec3f& z, float chi, float phi, float& gamma, float& omega,
                                     float& nu, int& ierr);
// angles: gamma, omega, nu, theta (at least four elements).
void Calc_Normal_Beam_Angles_UB(float wave, const Mat3f& ub, const Vec3f& h, int& sense, std::span<float> angles,
                                int& ierr, const Vec3f* offsets = nullptr, const int* vsign = nullptr);
// ierr is written only on failure.
void Calc_Laue_Wavelength_Angles(const Vec3f& v, float& wave, float& gamma, float& nu, int& ierr);

// ------------------------------------------------------------------ azimuth
void Calc_Angles_At_Psi(const Vec3f& hkl, const Vec3f& z, float psi, const Mat3f& ub, float& omega, float& chi,
                        float& phi, int& ierr);
void Calc_Psi_Of_Axis(const Vec3f& uvw, const Vec3f& n, float omega, float chi, float phi, const Mat3f& ub, float& psi,
                      int& ierr);
void Calc_Angles_Axis_Setting(float wave, const Vec3f& z, const Mat3f& ub, Vec3f& uvw, float& psi, float& chi,
                              float& phi, float& gamma, float& omega, float& nu, int& ierr);
// limits: [0] lower, [1] upper of omega, chi, phi. Each point is computed afresh (the
// geometry error of one point does not skip the others); fewer than two points are
// refused with a message on standard output and nothing stored.
void Calc_Psi_Scan_Angles(const Vec3f& v, float a, float psi1, float psi2, int n,
                          const std::array<std::array<float, 3>, 2>& limits, std::span<float> psi, std::span<float> om,
                          std::span<float> chi, std::span<float> ph, std::span<int> flag, Mat3f* r = nullptr);

// ------------------------------------------------------------------ UB matrices
void Calc_UB_From_Vector_Pairs(const Mat3f& b, const Vec3f& h1, const Vec3f& h2, const Vec3f& z1, const Vec3f& z2,
                               Mat3f& ub, int& ierr);
// message keeps its length (a string of length 0 receives the text without trailing blanks).
void Calc_UB_From_Two_Reflections(float wave, const Cell_Type& cell, const Vec3f& h1, const Vec3f& h2, float omega,
                                  Mat3f& ub, bool& ok, std::string& message);
void Calc_UB_From_Reflection_Plane(float wave, const Cell_Type& cell, Zone_Basis_Type& plane, const Vec3f& h,
                                   float omega, Mat3f& ub, bool& ok, std::string& message);

// ------------------------------------------------------------------ cell of a UB matrix
// The listing goes to unit when given.
void Calc_Cell_From_UB(const Mat3f& ub, std::optional<int> unit = std::nullopt,
                       std::array<float, 6>* direct = nullptr, std::array<float, 6>* reciprocal = nullptr);

// ------------------------------------------------------------------ area detectors
struct Detector_Geometry_Type {
  std::string Name = std::string(12, ' ');
  float X_Offset = 0, Z_Offset = 0, Distance = 0, Y_Offset = 0;
  float Pixel_Size_X = 0, Pixel_Size_Z = 0;
  int Num_Pixels_X = 0, Num_Pixels_Z = 0;
  int Detector_Type = 0;   // 1 curved vertically, 2 flat, 3 curved horizontally
};
struct TOF_Detector_Geometry_Type {
  float Extra_Path = 0, Distance = 0, Width = 0, Height = 0;
  float X_Offset = 0, Y_Offset = 0, Z_Offset = 0;
  float Time_Offset = 0, Time_Factor = 0;
  int Num_Pixels_X = 0, Num_Pixels_Z = 0;
};
extern Detector_Geometry_Type Detector_Geometry;
extern TOF_Detector_Geometry_Type TOF_Detector_Geometry;

// ierr -2: the record's distance, pixel pitch or pixel counts cannot serve (zero), or its
// type is not 1 to 3; nothing is computed.
void Set_Detector_Geometry(const float* dist = nullptr, const float* px_size = nullptr, const float* pz_size = nullptr,
                           const int* nx = nullptr, const int* nz = nullptr, const int* dtype = nullptr);
void Convert_Pixel_Angles(int dir, float gamma_c, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                          int& ierr);
void Convert_Pixel_Angles_Arc(int dir, float& gamma, float& nu, float& px, float& pz, int& ierr);
void Calc_Z1_From_Pixel(int row, int col, int frame, const SXTAL_Numor_Type& numor, Vec3f& z1, int* ierr = nullptr);
void Convert_Pixel_Angles_TOF(int dir, float gamma_c, float& wave, float& nu, float& gamma, float& x, float& z,
                              float& px, float& tof, float& pz, int& ierr);

}  // namespace gemlat
