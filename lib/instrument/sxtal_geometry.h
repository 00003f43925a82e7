// Single-crystal diffractometer geometry: goniometer rotations and vector frames,
// scattering vectors and the B matrix, four-circle setting angles.
//
// Laboratory frame: y along the incident beam, z along the omega axis, x = y x z. A vector
// h_phi of the phi-axis frame lies in the laboratory at Omega(w).Chi(c).Phi(p).h_phi.
// Angles in degrees, wavelengths in angstroms, scattering vectors in 1/angstrom without
// 2 pi. Routines return an integer error code (0 for success) where they can fail.
#pragma once

#include <array>
#include <optional>

#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace gemlat {

// ------------------------------------------------------------------ rotations and frames
float Fold_Angle(float x);
// The wrap of an angle into -180..180 (180 becomes -180, -180 becomes 180).
float Wrap_Angle(float x);
void Make_Phi_Rotation(float a, Mat3f& m);
void Make_Chi_Rotation(float a, Mat3f& m);
void Make_Psi_Rotation(float a, Mat3f& m);
void Rotate_Phi(const Vec3f& v, float phi, Vec3f& out);
void Rotate_Chi_Phi(const Vec3f& v, float chi, float phi, Vec3f& out);
void Phi_Frame_To_Lab(const Vec3f& v, float omega, float chi, float phi, Vec3f& out);
void Unrotate_Omega(const Vec3f& v, float omega, Vec3f& out);
void Unrotate_Chi_Phi(const Vec3f& v, float chi, float phi, Vec3f& out);
void Lab_To_Phi_Frame(const Vec3f& v, float omega, float chi, float phi, Vec3f& out);
void Normalize_Vector(Vec3f& v, int& ierr);
void Calc_Orthonormal_Triad(Vec3f& p, Vec3f& q, Mat3f& m, int& ierr);
void Calc_Reference_Vector(const Vec3f& v, const Mat3f& m, Vec3f& w, Vec3f& up, int& ierr);

// ------------------------------------------------------------------ scattering vectors
void Calc_Lab_Scattering_Vector(float wave, float gamma, float nu, Vec3f& z);
void Calc_Z1_Normal_Beam(float wave, float gamma, float omega, float nu, Vec3f& z);
void Calc_Z1_From_Angles(float wave, float gamma, float omega, float chi, float phi, Vec3f& z);
void Calc_Z1_From_Angles_Nu(float wave, float chi, float phi, float gamma, float omega, float nu, Vec3f& z);
void Calc_Z1_From_Four_Circle(float wave, float tth, float omega, float chi, float phi, Vec3f& z);
void Calc_D_Theta_From_Z1(float wave, const Vec3f& z, float& d, float& theta, int& ierr);
// On success ierr is left as the caller set it.
void Calc_D_Theta_From_Hkl(float wave, const Vec3f& h, const Cell_Type& cell, float& d, float& theta, int& ierr);
void Calc_B_Matrix_From_Cell(const Cell_Type& cell, Mat3f& b);

// ------------------------------------------------------------------ four-circle settings
void Calc_Chi_Phi_Of_Vector(const Vec3f& z, float& chi, float& phi);
void Calc_Bisecting_Angles(float wave, const Vec3f& z, float& tth, float& omega, float& chi, float& phi, int& ierr);
// Uses wave, ub and geom only when all three are given; geom alone replaces the current
// instrument's geometry code.
void Calc_Setting_Angles_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                             const float* wave = nullptr, const Mat3f* ub = nullptr, const int* geom = nullptr);
void Calc_Angles_Fixed_Nu(float wave, const Vec3f& z, float nu, float& chi, float& phi, float& gamma, float& omega,
                          int& ierr);
// a: tth, omega (unused), chi, phi; b: gamma, omega, nu.
void Bisecting_To_Normal_Beam(const std::array<float, 4>& a, std::array<float, 3>& b, int& ierr);
// a: gamma, omega, nu; b: tth, theta, chi, phi.
void Normal_Beam_To_Bisecting(const std::array<float, 3>& a, std::array<float, 4>& b);

}  // namespace gemlat
