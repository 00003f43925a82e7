// Microstrain broadening of one reflection: the squared strain coefficient DST^2 that the
// peak-width code combines with the instrumental and size terms, and its derivatives with
// respect to the phase's strain coefficients.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"

namespace rivano {

// The metric coefficients as one matrix: diagonal A, B, C; (1,2) = F, (1,3) = E,
// (2,3) = D; zeros below the diagonal, so that h GR h = 1/d^2.
using Metric_Matrix = std::array<std::array<float, 3>, 3>;

// What STRAIN reads of a phase and pattern.
struct Strain_Model_Data {
  int Str = 0;            // 0 special models, 1 quartic form, 4 harmonics, else cell widths
  int Strain_Model = 0;   // Laue-class index (Str 1, 4) or special model (Str 0)
  int Laue = 0;           // 6..12: hexagonal axes
  std::array<float, 15> P{};   // Strain_Coefficients P1..P15
  gemlat::Cell_Type Cell{};    // lengths and angles, with the matrices for Str 4
  std::array<float, 3> Axial_Strain_Vector{};
  float Axial_Strain_Length2 = 0;   // |v|^2 in the reciprocal metric
  int Uni = 0;            // 0 2theta, 1 time of flight, 2 energy
  float Dtt1 = 0;         // Pattern_Dtt1
  int MaxREFLT = 0;       // 0: no check
};

inline constexpr int Strain_Derivs = 21;

// The unit factor of the pattern's abscissa.
double Strain_Scale(int uni, double dtt1);

// DST^2 in double precision with d DST^2 / d Pi in deriv (21 entries, zeroed here) when
// deriv is not null.
double Strain_Value(const Strain_Model_Data& s, const std::array<double, 3>& hkl, double M,
                    const Metric_Matrix& GR, std::array<double, Strain_Derivs>* deriv);

// The routine the reflection generators and peak routines call. A reflection number above
// MaxREFLT stops the program with "  Too many reflections passed to STRAIN!".
void STRAIN(const Strain_Model_Data& s, int iref, float h, float k, float l, float& dst2, float M,
            const Metric_Matrix& GR, std::span<float> deriv = {});

// The spherical-harmonic basis of a Laue class (the class codes of Str 4) at the unit
// vector (x, y, z) of the scattering vector: n values in Y; false for a code without one.
bool Harmonic_Basis(int model, double x, double y, double z, std::array<double, 15>& Y, int& n);

// h GR v for the metric coefficient matrix (upper triangle, off-diagonal terms halved):
// the reciprocal-metric product of a reflection with an axis vector.
double Axis_Product(const Metric_Matrix& GR, const std::array<double, 3>& h, const std::array<float, 3>& v);

// The fourth term of the trigonal quartic forms (strain models 6 and 7 of Str 1, shift
// models 106 and 107): invariant under the threefold axis.
double Trigonal_Quartic_Term(double h, double k, double l);

}  // namespace rivano
