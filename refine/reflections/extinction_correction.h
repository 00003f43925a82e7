// Extinction correction of the calculated intensity of one integrated-intensity
// reflection: Shelx-like isotropic and anisotropic models and the Becker-Coppens Gaussian
// and Lorentzian models, with the effective-moment satellite factor, the time-of-flight
// correction of the reflection and the stored factor of powder peak clusters.
#pragma once

#include <array>
#include <string>

namespace rivano {

struct Extinction_Input {
  float F = 0;                 // |F|^2 of the reflection (FF)
  float Q = 0, A = 0, B = 0;   // REFS columns 1 to 3: kinematic factor, angular coefficients
  float Tof_Correction = 0;    // REFS column 6
  bool Satellite = false;      // IHKL not 0
  int Effective_Moment_Nvk = 0;   // |Nvk| when the phase treats satellites by effective moments
  int Jtyp = 0;                // -1 time of flight; 0 and 2 X-rays
  int iPow = 0;                // |iPow| >= 2: powder peak clusters
  int Model = 0;               // 0 none, 1 isotropic, 2 BC Gaussian, 3 BC Lorentzian, 4 anisotropic
  std::array<float, 6> Ext{};  // Ext1..Ext6
  std::array<int, 6> Ext_Number{};   // parameter numbers (0: not refined)
  std::array<float, 3> H{};    // scattering vector
  float S2 = 0;                // (sin(theta)/lambda)^2
  float Lambda = 0;
};

struct Extinction_Result {
  float CORR = 1;
  // d(F CORR)/d(Ext i) for every refined Ext i (0 for the others).
  std::array<float, 6> Deriv{};
  // The isotropic model raises a negative Ext1 to 1e-5; the caller stores it back.
  bool Ext1_Raised = false;
  // Set with the message when the angle of the reflection cannot be computed.
  bool Warning = false;
  std::string Message;
};

Extinction_Result Calc_Extinction(const Extinction_Input& in);

}  // namespace rivano
