// The flipping ratio of one reflection of a phase whose magnetic atoms carry density-model
// form factors (MULT, DIPO, QUAD, HXAP, DISP per operator; MPOL the <j> expansion): the
// nuclear and magnetic structure factors summed over the phase's reduced operators, the
// ratio I+/I- with or without the extinction factors, the values the listings keep, the
// magnetic amplitude derived back from the observed ratio, and the derivatives of the ratio
// with respect to the refined scale factor, extinction parameters and form-factor
// coefficients.
#pragma once

#include <array>
#include <span>
#include <string>

namespace rivano {

struct Multipole_Flipping_Reflection {
  int Pattern = 1, Reflection = 1, Phase = 1;
  std::array<float, 3> H{};
  float S2 = 0;
  // Per-reflection data (from the reflection arrays when Read_Reflection is set).
  int Icod = 1;
  float Q2 = 0, Fobs = 0, Sigma = 0;
  std::array<float, 2> FN_File{};                    // the file's nuclear structure factor
  std::array<float, 3> Extinction_Terms{};           // REFS 1..3
};

struct Multipole_Flipping_Value {
  double R = 1;
  double FN_re = 0, FN_im = 0, FM_re = 0, FM_im = 0;   // FM with its scale factor
  double Cell_Factor = 1;                              // NumLat c / w
  float Fhasen = 0, Alfi = 0, Beti = 0;
  std::array<float, 2> Aux{};                          // the two candidate amplitudes (Fou 6)
  bool Amplitude_Set = false;                          // Fou non-zero: Fhasen, Alfi, Beti formed
  bool Scale_Code_Bad = false;                         // the scale integer is outside 1..6
  bool Amplitude_Undefined = false;                    // Fou 6 without extinction, or A or D of 0
};

// The value for reflection r of the phase from the current model. deriv (the run's
// derivative vector, by parameter number) gets the derivatives when it is not empty and
// |Cry| < 2. Nothing is written to the shared arrays; see Store_Multipole_Flipping.
Multipole_Flipping_Value Calc_Multipole_Form_Factor(const Multipole_Flipping_Reflection& r, std::span<float> deriv);
// The same with the phase's factor to one conventional cell given: Spin_Density_Cell_Factor
// of the phase, formed once for a pass over its reflections (it depends on the phase's
// first atom alone).
Multipole_Flipping_Value Calc_Multipole_Form_Factor(const Multipole_Flipping_Reflection& r, std::span<float> deriv,
                                                    double cell_factor);

// The reflection record of slot i of pattern n, phase p from the reflection arrays.
Multipole_Flipping_Reflection Multipole_Flipping_Reflection_Of(int n, int i, int p, const std::array<float, 3>& H,
                                                               float s2);

// Keeps GGI, CCI, ASFA, BSFA, and with Fou the phase and the amplitudes of the reflection
// (the magnetic intensity, Cell_Factor^2 |FM|^2, goes to the reflections' magnetic-part
// store, which the caller keeps); the warnings of a bad scale integer and of an amplitude that
// cannot be derived are written once per phase and run.
void Store_Multipole_Flipping(const Multipole_Flipping_Reflection& r, const Multipole_Flipping_Value& v);

// A new run: the warnings may be written again.
void Reset_Multipole_Flipping_Warnings();

}  // namespace rivano
